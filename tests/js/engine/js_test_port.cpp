// The engine port the tests provide: one current context, fatal errors unwinding by longjmp.
#include "js_test_port.h"

#include <csetjmp>
#include <cstdio>

// Backs the engine's port functions with globals that a test sets or reads. js_test_runs_fatal
// arms a jump target, and quoll_port_fatal stores its code and jumps there, or prints the code and
// aborts when no target is armed.
quoll_context_t *g_js_test_context = nullptr;
int g_js_test_job_notices = 0;

namespace {

std::jmp_buf *g_fatal_target = nullptr;
uint32_t g_fatal_code = 0;

} // namespace

bool js_test_runs_fatal(void (*fn)(void *), void *arg, uint32_t *code_p) {
    std::jmp_buf target;
    // The earlier target is put back on both exits, so a run nested inside fn leaves the outer one
    // armed.
    std::jmp_buf *outer = g_fatal_target;
    g_fatal_target = &target;
    if (setjmp(target) != 0) {
        g_fatal_target = outer;
        *code_p = g_fatal_code;
        return true;
    }
    fn(arg);
    g_fatal_target = outer;
    return false;
}

quoll_context_t *quoll_port_get_current_context(void) {
    return g_js_test_context;
}

void quoll_port_fatal(uint32_t code) {
    if (g_fatal_target != nullptr) {
        g_fatal_code = code;
        std::longjmp(*g_fatal_target, 1);
    }
    fprintf(stderr, "Fatal Quoll Error: %u\n", code);
    abort();
}

double quoll_port_get_current_time(void) {
    return 0.0;
}

double g_js_test_time_zone_ms = 0.0;

double quoll_port_get_local_time_zone_adjustment(double unix_ms, bool is_utc) {
    (void)unix_ms;
    (void)is_utc;
    return g_js_test_time_zone_ms;
}

void quoll_port_job_queue_not_empty(void) {
    g_js_test_job_notices++;
}

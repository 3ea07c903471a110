// Fuzzes the JavaScript interpreter: arbitrary source parsed and run in a small heap with an
// execution budget, so that every input ends quickly whatever loops or recursion it holds.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "js/engine/ecma_globals.h"
#include "js/engine/quoll.h"

namespace {

// A heap much smaller than an app's, so that running out is met often.
constexpr uint32_t kHeapSize = 32768;
// Backward jumps and calls one input may make.
constexpr uint32_t kExecBudget = 20000;

quoll_context_t *g_context = nullptr;
std::jmp_buf *g_fatal_target = nullptr;

quoll_value_t prv_print(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                        const uint32_t count) {
    // Converting the arguments runs their toString and valueOf like a real print would.
    for (uint32_t i = 0; i < count; i++) {
        quoll_value_t text = quoll_value_to_string(args[i]);
        if (quoll_value_is_error(text)) return text;
        quoll_release_value(text);
    }
    return quoll_create_undefined();
}

void prv_open_context(void) {
    g_context = quoll_create_context(
        kHeapSize, [](size_t size, void *) { return malloc(size); }, nullptr);
    if (g_context == nullptr) abort();
    quoll_init(0);
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t print = quoll_create_external_function(prv_print);
    quoll_value_t name = quoll_create_string((const uint8_t *)"print");
    quoll_release_value(quoll_set_property(global, name, print));
    quoll_release_value(name);
    quoll_release_value(print);
    quoll_release_value(global);
}

} // namespace

quoll_context_t *quoll_port_get_current_context(void) {
    return g_context;
}

void quoll_port_fatal(uint32_t code) {
    // Running out of the engine heap is an outcome the engine allows; anything else is a bug.
    if (code == ERR_OUT_OF_MEMORY && g_fatal_target != nullptr) std::longjmp(*g_fatal_target, 1);
    fprintf(stderr, "fatal engine error %u\n", code);
    abort();
}

double quoll_port_get_current_time(void) {
    return 0.0;
}

double quoll_port_get_local_time_zone_adjustment(double, bool) {
    return 0.0;
}

void quoll_port_job_queue_not_empty(void) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::jmp_buf target;
    g_fatal_target = &target;
    if (setjmp(target) != 0) {
        // The context was left mid-operation: it is dropped and the next input makes a new one.
        free(g_context);
        g_context = nullptr;
        g_fatal_target = nullptr;
        return 0;
    }
    if (g_context == nullptr) prv_open_context();
    g_context->vm_exec_budget = kExecBudget;
    quoll_value_t func = quoll_parse(nullptr, 0, data, size, 0);
    if (!quoll_value_is_error(func)) {
        quoll_value_t result = quoll_run(func);
        if (!quoll_value_is_error(result)) {
            quoll_value_t text = quoll_value_to_string(result);
            quoll_release_value(text);
        }
        quoll_release_value(result);
    }
    quoll_release_value(func);
    g_context->vm_exec_budget = 0;
    quoll_gc(0);
    g_fatal_target = nullptr;
    return 0;
}

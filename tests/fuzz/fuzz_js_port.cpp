// The engine port of the JavaScript fuzz targets: one context, out-of-memory unwinding by longjmp.
#include "fuzz_js_port.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The heap of an app's context.
constexpr uint32_t kHeapSize = 262144;

quoll_context_t *g_context = nullptr;

} // namespace

std::jmp_buf *g_fuzz_js_fatal_target = nullptr;

void fuzz_js_open_context(void) {
    if (g_context != nullptr) return;
    g_context = quoll_create_context(
        kHeapSize, [](size_t size, void *) { return malloc(size); }, nullptr);
    if (g_context == nullptr) abort();
    quoll_init(0);
}

void fuzz_js_drop_context(void) {
    free(g_context);
    g_context = nullptr;
    g_fuzz_js_fatal_target = nullptr;
}

quoll_context_t *quoll_port_get_current_context(void) {
    return g_context;
}

void quoll_port_fatal(uint32_t code) {
    // Running out of the engine heap is an outcome the engine allows; anything else is a bug.
    if (code == ERR_OUT_OF_MEMORY && g_fuzz_js_fatal_target != nullptr)
        std::longjmp(*g_fuzz_js_fatal_target, 1);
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

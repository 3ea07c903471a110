// The engine port of the engine benchmarks: one context at a time, fatal errors end the program.
#include "bench_js_port.h"

#include <cstdio>
#include <cstdlib>

namespace {
quoll_context_t *g_context = nullptr;
}

quoll_context_t *quoll_port_get_current_context(void) {
    return g_context;
}
void quoll_port_fatal(uint32_t code) {
    fprintf(stderr, "Fatal Quoll Error: %u\n", code);
    abort();
}
double quoll_port_get_current_time(void) {
    return 0;
}
double quoll_port_get_local_time_zone_adjustment(double, bool) {
    return 0;
}
void quoll_port_job_queue_not_empty(void) {}

BenchJsEngine::BenchJsEngine(uint32_t heap_size) {
    g_context = quoll_create_context(
        heap_size, [](size_t size, void *) { return malloc(size); }, nullptr);
    if (g_context == nullptr) abort();
    quoll_init(QUOLL_INIT_MEM_GC_BEFORE_LIMIT);
}

BenchJsEngine::~BenchJsEngine() {
    quoll_cleanup();
    free(g_context);
    g_context = nullptr;
}

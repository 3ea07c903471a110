// Benchmarks of byte-code snapshots of a 50 KB app script: compiling it into a snapshot (a cold
// launch), loading the snapshot back (a warm launch without running it), and loading and
// running its top level.
#include "js/engine/quoll.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The port of this program: one context, fatal errors end it.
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

namespace {

// The app's engine heap and the room the app host gives a snapshot.
constexpr size_t kHeapSize = 0x40000;
constexpr size_t kSnapshotRoom = 0x40000;
constexpr char kName[] = "./app/index.js";

struct Engine {
    Engine() {
        g_context = quoll_create_context(
            kHeapSize, [](size_t size, void *) { return malloc(size); }, nullptr);
        quoll_init(QUOLL_INIT_MEM_GC_BEFORE_LIMIT);
    }
    ~Engine() {
        quoll_cleanup();
        free(g_context);
        g_context = nullptr;
    }
};

// About 50 KB of small functions with objects and strings, like the launch benchmark's app.
std::string prv_source() {
    std::string text;
    char line[256];
    int index = 0;
    while (text.size() < 50 * 1024) {
        snprintf(line, sizeof line,
                 "function f%d(a, b) { var s = 'text %d'; if (a > b) { return a - b + s.length; }"
                 " return { x: a, y: b, label: s + %d }; }\n",
                 index, index, index);
        text += line;
        index++;
    }
    snprintf(line, sizeof line,
             "var total = 0; for (var i = 0; i < 50; i++) total += f%d(i, 3).x || 0;\n", index - 1);
    return text + line;
}

// The snapshot of the script, made in the current context; its byte length in *size.
std::vector<uint32_t> prv_snapshot(const std::string &source, size_t *size) {
    std::vector<uint32_t> buffer(kSnapshotRoom / 4);
    quoll_value_t made = quoll_generate_snapshot((const uint8_t *)kName, sizeof kName - 1,
                                                 (const uint8_t *)source.data(), source.size(), 0,
                                                 buffer.data(), kSnapshotRoom);
    if (quoll_value_is_error(made)) abort();
    *size = (size_t)quoll_get_number_value(made);
    quoll_release_value(made);
    return buffer;
}

void BM_SnapshotGenerate50K(benchmark::State &state) {
    Engine engine;
    std::string source = prv_source();
    size_t size = 0;
    for (auto _ : state) benchmark::DoNotOptimize(prv_snapshot(source, &size));
    state.counters["source_bytes"] = (double)source.size();
    state.counters["snapshot_bytes"] = (double)size;
}
BENCHMARK(BM_SnapshotGenerate50K)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLoad50K(benchmark::State &state) {
    size_t size = 0;
    std::vector<uint32_t> snapshot;
    {
        Engine engine;
        snapshot = prv_snapshot(prv_source(), &size);
    }
    for (auto _ : state) {
        // Copied into the heap and checked as the app host loads it, in a new context as at a
        // launch; only the load is timed.
        Engine engine;
        auto started = std::chrono::steady_clock::now();
        quoll_value_t function = quoll_load_function_snapshot(snapshot.data(), size, 0, 1);
        auto ended = std::chrono::steady_clock::now();
        if (quoll_value_is_error(function)) abort();
        quoll_release_value(function);
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    }
    state.counters["snapshot_bytes"] = (double)size;
}
BENCHMARK(BM_SnapshotLoad50K)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SnapshotExec50K(benchmark::State &state) {
    size_t size = 0;
    std::vector<uint32_t> snapshot;
    {
        Engine engine;
        snapshot = prv_snapshot(prv_source(), &size);
    }
    for (auto _ : state) {
        // Each run declares the script's globals afresh, as a launch does in a new context;
        // only the load and the run of the top level are timed.
        Engine engine;
        auto started = std::chrono::steady_clock::now();
        quoll_value_t result = quoll_exec_snapshot(snapshot.data(), size, 0, 1);
        auto ended = std::chrono::steady_clock::now();
        if (quoll_value_is_error(result)) abort();
        quoll_release_value(result);
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    }
}
BENCHMARK(BM_SnapshotExec50K)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

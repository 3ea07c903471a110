// Benchmarks of byte-code snapshots of a 50 KB app script: compiling it into a snapshot (a cold
// launch), loading the snapshot back (a warm launch without running it), and loading and
// running its top level.
#include "js/engine/quoll.h"

#include <benchmark/benchmark.h>

#include "bench_js_port.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The app's engine heap and the room the app host gives a snapshot.
constexpr size_t kHeapSize = 0x40000;
constexpr size_t kSnapshotRoom = 0x40000;
constexpr char kName[] = "./app/index.js";

struct Engine : BenchJsEngine {
    Engine() : BenchJsEngine(kHeapSize) {}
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

// The snapshot of the benchmark's script, made once; its byte length in *size.
std::vector<uint32_t> prv_made_snapshot(size_t *size) {
    Engine engine;
    return prv_snapshot(prv_source(), size);
}

// Times one step per iteration in a new context, as at a launch: only the step is timed.
template <typename Step> void prv_time_in_new_context(benchmark::State &state, Step step) {
    for (auto _ : state) {
        Engine engine;
        auto started = std::chrono::steady_clock::now();
        quoll_value_t result = step();
        auto ended = std::chrono::steady_clock::now();
        if (quoll_value_is_error(result)) abort();
        quoll_release_value(result);
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    }
}

// The snapshot copied into the heap and checked as the app host loads it, not run.
void BM_SnapshotLoad50K(benchmark::State &state) {
    size_t size = 0;
    std::vector<uint32_t> snapshot = prv_made_snapshot(&size);
    prv_time_in_new_context(
        state, [&] { return quoll_load_function_snapshot(snapshot.data(), size, 0, 1); });
    state.counters["snapshot_bytes"] = (double)size;
}
BENCHMARK(BM_SnapshotLoad50K)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Loaded and its top level run: each run declares the script's globals afresh.
void BM_SnapshotExec50K(benchmark::State &state) {
    size_t size = 0;
    std::vector<uint32_t> snapshot = prv_made_snapshot(&size);
    prv_time_in_new_context(state,
                            [&] { return quoll_exec_snapshot(snapshot.data(), size, 0, 1); });
}
BENCHMARK(BM_SnapshotExec50K)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

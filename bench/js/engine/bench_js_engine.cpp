// Benchmarks of the engine core: objects with properties and their collection, property lookup
// on a 50-property object, and number-to-string conversion.
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

#include <benchmark/benchmark.h>

#include "bench_js_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Engine = BenchJsEngine;

// Each name is the prefix and its index, so prefix "field" with count 8 gives "field0" to
// "field7". The caller owns one reference to each string and drops it before its engine closes.
std::vector<ecma_string_t *> prv_names(int count, const char *prefix) {
    std::vector<ecma_string_t *> names;
    char buf[32];
    for (int i = 0; i < count; i++) {
        // snprintf returns the length without the terminator, and that is the byte count the
        // string needs. Prefix and digits must stay under 32 characters, or n would reach past
        // buf.
        int n = snprintf(buf, sizeof(buf), "%s%d", prefix, i);
        names.push_back(
            ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)buf, (lit_utf8_size_t)n));
    }
    return names;
}

// 100 objects with 8 properties each, released and collected.
void BM_ObjectsWithPropertiesAndCollection(benchmark::State &state) {
    // Declared first so that it is destroyed last: the strings and objects below live in this
    // engine's heap.
    Engine engine;
    std::vector<ecma_string_t *> names = prv_names(8, "field");
    ecma_object_t *objects[100];
    for (auto _ : state) {
        for (ecma_object_t *&obj : objects) {
            obj = ecma_op_create_object_object_noarg();
            for (size_t i = 0; i < names.size(); i++)
                ecma_op_object_put(obj, names[i], ecma_make_integer_value((int)i), true);
        }
        // Drops the reference held since creation, so the collection below can free the objects.
        // Without it, 100 more would stay in the 262144-byte heap after each iteration.
        for (ecma_object_t *obj : objects) ecma_deref_object(obj);
        ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    }
    // An iteration counts as 100 items, so the rate reported is objects per second.
    state.SetItemsProcessed(state.iterations() * 100);
    for (ecma_string_t *s : names) ecma_deref_ecma_string(s);
}
BENCHMARK(BM_ObjectsWithPropertiesAndCollection);

// [[Get]] of each of 50 own properties in turn.
void BM_PropertyLookup50(benchmark::State &state) {
    Engine engine;
    std::vector<ecma_string_t *> names = prv_names(50, "prop");
    ecma_object_t *obj = ecma_op_create_object_object_noarg();
    for (size_t i = 0; i < names.size(); i++)
        ecma_op_object_put(obj, names[i], ecma_make_integer_value((int)i), true);
    // Kept across iterations and wrapped at 50, so consecutive lookups ask for different names.
    size_t i = 0;
    for (auto _ : state) {
        ecma_value_t v = ecma_op_object_get(obj, names[i]);
        benchmark::DoNotOptimize(v);
        if (++i == names.size()) i = 0;
    }
    ecma_deref_object(obj);
    for (ecma_string_t *s : names) ecma_deref_ecma_string(s);
}
BENCHMARK(BM_PropertyLookup50);

// Converts one value per iteration, going round the list. The list must not be empty, because
// values[0] is read before the wrap is checked.
void prv_number_to_string(benchmark::State &state, const std::vector<double> &values) {
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ecma_number_to_utf8_string(values[i], buf, sizeof(buf)));
        if (++i == values.size()) i = 0;
    }
}

// Includes both exponent forms of JavaScript: 1e21 is the first power of ten written that way, and
// 2.5e-7 lies below the 1e-6 limit for plain decimals.
void BM_NumberToStringTypical(benchmark::State &state) {
    prv_number_to_string(state, {0.1, 123.456, 3.14159, 0.5, 1e21, 2.5e-7, 99.99, 1234567.891});
}
BENCHMARK(BM_NumberToStringTypical);

void BM_NumberToStringRandomDoubles(benchmark::State &state) {
    // The fixed seed gives the same 1024 values on every run, which keeps the figures comparable.
    std::mt19937_64 rng(1);
    std::vector<double> values;
    while (values.size() < 1024) {
        uint64_t bits = rng();
        double d;
        memcpy(&d, &bits, sizeof(d));
        // Random bit patterns spread over the whole exponent range but can also be NaN or
        // infinite. NaN fails d == d; an infinity fails the second test, since inf - inf is NaN.
        if (d == d && d - d == 0) values.push_back(d);
    }
    prv_number_to_string(state, values);
}
BENCHMARK(BM_NumberToStringRandomDoubles);

void BM_NumberToStringIntegers(benchmark::State &state) {
    prv_number_to_string(state, {0, 7, 42, 65535, 1000000, 4294967295.0});
}
BENCHMARK(BM_NumberToStringIntegers);

} // namespace

BENCHMARK_MAIN();

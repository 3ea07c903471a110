// Fuzzes snapshot loading: any bytes as a cache file's snapshot. The header checksum is set to
// match the input first, so the structural checks of every record, table, name, literal and
// sub-function distance are what the input meets; the loaded function is not run.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "js/engine/quoll.h"

#include "fuzz_js_port.h"

namespace {

constexpr size_t kChecksumAt = 28;

uint32_t prv_checksum(const uint8_t *data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        if (i >= kChecksumAt && i < kChecksumAt + 4) continue;
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_js_open_context();
    // The engine reads the snapshot as 32-bit words: an aligned copy, as a cache buffer is.
    uint32_t *copy = (uint32_t *)malloc(size + 4);
    if (copy == nullptr) return 0;
    memcpy(copy, data, size);
    if (size >= kChecksumAt + 4) {
        uint32_t sum = prv_checksum((const uint8_t *)copy, size);
        memcpy((uint8_t *)copy + kChecksumAt, &sum, 4);
    }
    std::jmp_buf target;
    g_fuzz_js_fatal_target = &target;
    if (setjmp(target) != 0) {
        fuzz_js_drop_context();
        free(copy);
        return 0;
    }
    quoll_value_t result = quoll_load_function_snapshot(copy, size, 0, 1);
    quoll_release_value(result);
    g_fuzz_js_fatal_target = nullptr;
    free(copy);
    return 0;
}

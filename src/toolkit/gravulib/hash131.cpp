// The toolkit's x131 hash (the asset cache keys entries by the hash of their path).
#include "toolkit/gravulib/gravulib.h"

void hash131_set(uint32_t *state, uint32_t value) {
    *state = value;
}

void hash131_add(uint32_t *state, uint32_t value) {
    *state = *state * 131u + value;
}

uint32_t hash131_get(const uint32_t *state) {
    return *state;
}

uint32_t hash131_bytes(const char *text, int length) {
    if (!text || length < 1) return 0;
    uint32_t hash = 0;
    // Each byte counts as a signed 8-bit value, so bytes above 0x7f subtract.
    for (int i = 0; i < length; i++) hash = hash * 131u + (uint32_t)(int32_t)(int8_t)text[i];
    return hash;
}

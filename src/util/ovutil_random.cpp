// Random numbers on the standard library's generator, seeded once at start-up.
#include "util/ovutil_random_private.h"

#include <cstdlib>

#include "vos/ov_assert.h"

// rand() draws from 0 to 2^31 - 1 on this platform.
static constexpr uint64_t kRandRange = 1ull << 31;

int OvUtil_Random_Rand() {
    return rand();
}

int32_t OvUtil_Random_UpTo(int32_t max) {
    OV_ASSERT_FATAL(max >= 0);
    uint64_t n = (uint64_t)max + 1;
    // Draws at or above the last whole multiple of n would favour the low values: draw again.
    uint64_t limit = kRandRange - kRandRange % n;
    uint64_t draw;
    do {
        draw = (uint64_t)rand();
    } while (draw >= limit);
    return (int32_t)(draw / (kRandRange / n));
}

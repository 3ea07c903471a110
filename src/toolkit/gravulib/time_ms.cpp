// The toolkit's clocks, sleeping and rounded ratios.
#include "toolkit/gravulib/gravulib.h"

#include <sched.h>
#include <sys/time.h>

uint64_t time_ms() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_usec / 1000u;
}

int64_t time_us() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (int64_t)now.tv_sec * 1000000 + now.tv_usec;
}

int sleep_ms(int64_t ms) {
    if (ms <= 0) {
        sched_yield();
        return 0;
    }
    struct timespec wait = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
    return 0;
}

void divide_with_remainder(uint64_t a, uint64_t b, uint64_t *quotient, uint64_t *remainder) {
    *quotient = a / b;
    *remainder = a % b;
}

// (a * b) / (c * d) as a whole part and a fraction in units of 1/steps, rounded to the nearest
// unit with halves up. Refuses products or results that do not fit, and a zero divisor.
bool ratio_round(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint32_t steps, uint32_t *whole,
                 uint32_t *fraction) {
    uint64_t numerator, denominator, scaled;
    if (__builtin_mul_overflow(a, b, &numerator)) return false;
    if (__builtin_mul_overflow(c, d, &denominator) || denominator == 0 || steps == 0) return false;
    uint64_t quotient = numerator / denominator;
    uint64_t remainder = numerator % denominator;
    if (__builtin_mul_overflow(remainder, (uint64_t)steps, &scaled)) return false;
    uint64_t units = scaled / denominator;
    uint64_t left = scaled % denominator;
    if (left >= denominator - left) units++;
    if (units == steps) {
        units = 0;
        quotient++;
    }
    if (quotient > UINT32_MAX) return false;
    *whole = (uint32_t)quotient;
    *fraction = (uint32_t)units;
    return true;
}

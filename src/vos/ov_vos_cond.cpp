// The timed condition wait that fixes how every virtual-OS time-out behaves.
#include "vos/ov_vos_cond.h"

#include <cerrno>
#include <ctime>

#include "vos/ov_assert.h"

namespace {

struct timespec prv_now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

int64_t prv_ns(const struct timespec &t) {
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct timespec prv_from_ns(int64_t ns) {
    struct timespec t;
    t.tv_sec = (time_t)(ns / 1000000000LL);
    t.tv_nsec = (long)(ns % 1000000000LL);
    return t;
}

bool prv_done(const volatile uint8_t *flag, uint8_t done_value) {
    return flag && *flag == done_value;
}

} // namespace

void Ov_Vos_CondInit(pthread_cond_t *cond) {
    pthread_condattr_t attributes;
    OV_ASSERT_FATAL(pthread_condattr_init(&attributes) == 0);
    OV_ASSERT_FATAL(pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0);
    OV_ASSERT_FATAL(pthread_cond_init(cond, &attributes) == 0);
    pthread_condattr_destroy(&attributes);
}

int64_t Ov_Vos_MonotonicMs() {
    return prv_ns(prv_now()) / 1000000LL;
}

eOvStatus Ov_Vos_CondTimedWait(pthread_cond_t *cond, pthread_mutex_t *mutex, uint32_t timeout_ms,
                               const volatile uint8_t *flag, uint8_t done_value) {
    if (timeout_ms == 0) return kov_timeout;
    if (prv_done(flag, done_value)) return kov_ok;
    if (timeout_ms == kOvVosWaitForever) {
        if (!flag) {
            OV_ASSERT_FATAL(pthread_cond_wait(cond, mutex) == 0);
            return kov_ok;
        }
        while (!prv_done(flag, done_value)) {
            OV_ASSERT_FATAL(pthread_cond_wait(cond, mutex) == 0);
        }
        return kov_ok;
    }
    if (timeout_ms < kOvVosWaitGranularityMs) timeout_ms = kOvVosWaitGranularityMs;
    const int64_t granularity_ns = (int64_t)kOvVosWaitGranularityMs * 1000000LL;
    const int64_t deadline_ns = prv_ns(prv_now()) + (int64_t)timeout_ms * 1000000LL;
    const struct timespec deadline = prv_from_ns(deadline_ns);
    for (;;) {
        int rc = pthread_cond_timedwait(cond, mutex, &deadline);
        OV_ASSERT_FATAL(rc == 0 || rc == ETIMEDOUT);
        if (prv_done(flag, done_value)) return kov_ok;
        // A wake in the last few milliseconds before the deadline counts as the time-out.
        if (deadline_ns - prv_ns(prv_now()) < granularity_ns) return kov_timeout;
        // Without a flag any wake ends the wait and the caller looks at its own condition;
        // with one, a wake that left the flag unchanged waits on for the same deadline.
        if (rc == 0 && !flag) return kov_ok;
    }
}

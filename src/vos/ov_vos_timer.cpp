// Timers of the virtual OS: expiry arrives as the message {13, subtype} on the owner's queue.
//
// The table mutex comes before a queue's mutex: the timer thread posts while it holds it.
#include "vos/ov_vos_timer.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kAssertType = 11; // the timer thread's report type
constexpr int64_t kNsPerSecond = 1000000000LL;
constexpr int64_t kNsPerMs = 1000000LL;
// A timer this close to its expiry fires in the current scan.
constexpr int64_t kFireWithinNs = kNsPerMs;

struct sOvVosTimerPeriodRow {
    int64_t seconds;
    int64_t nanoseconds;
};

// By period kind, 1..10.
constexpr sOvVosTimerPeriodRow kPeriods[] = {
    {0, 0},         {86400, 0},     {60, 0},       {30, 0},       {10, 0},   {1, 0},
    {0, 500000000}, {0, 100000000}, {0, 50000000}, {0, 25000000}, {3600, 0},
};

sOvVosTimer s_timers[kOvVosTimerSlots];
uint32_t s_next_id = 1;
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t s_once = PTHREAD_ONCE_INIT;
volatile uint8_t s_stop = 0;
// The timer thread sleeps on a monotonic kernel timer set to the moment of its next scan. Arming
// a timer sets that moment earlier when it must be, without waking the thread: a timer re-armed
// after each expiry (a sampling period) costs the thread one wake-up per expiry, not two.
int s_wake_fd = -1;
// When the thread's next scan comes on the monotonic clock (INT64_MAX when none is set), so that
// arming a timer for later than that changes nothing: the scan then sees it. Monotonic, so that a
// change of the wall clock never keeps a wake-up back.
int64_t s_wait_ends_ns = 0;

void prv_init_wake_fd() {
    s_wake_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    OV_ASSERT_FATAL(s_wake_fd >= 0);
}

void prv_lock() {
    pthread_once(&s_once, prv_init_wake_fd);
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_mutex) == 0);
}

void prv_unlock() {
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_mutex) == 0);
}

int64_t prv_wall_ns() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * kNsPerSecond + now.tv_nsec;
}

int64_t prv_monotonic_ns() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * kNsPerSecond + now.tv_nsec;
}

// The thread's next scan at that monotonic time (INT64_MAX: none). Under the mutex.
void prv_scan_at(int64_t when_ns) {
    struct itimerspec setting = {};
    if (when_ns != INT64_MAX) {
        // A zero expiry would disarm the kernel timer: the earliest moment is 1 ns.
        int64_t at = when_ns > 0 ? when_ns : 1;
        setting.it_value.tv_sec = at / kNsPerSecond;
        setting.it_value.tv_nsec = at % kNsPerSecond;
    }
    OV_ASSERT_FATAL(timerfd_settime(s_wake_fd, TFD_TIMER_ABSTIME, &setting, nullptr) == 0);
    s_wait_ends_ns = when_ns;
}

// The thread scans at once. Under the mutex.
void prv_wake() {
    prv_scan_at(prv_monotonic_ns());
}

// Sleeps until the kernel timer expires; the mutex is not held meanwhile. The read blocks until
// then, and a new setting made meanwhile is the one it waits for.
void prv_sleep_until_scan() {
    prv_unlock();
    uint64_t expirations = 0;
    while (read(s_wake_fd, &expirations, sizeof expirations) < 0) OV_ASSERT_FATAL(errno == EINTR);
    prv_lock();
}

// Brings the thread's next scan forward to a timer due in delay_ns. Under the mutex.
void prv_wake_for(int64_t delay_ns) {
    int64_t due = prv_monotonic_ns() + delay_ns;
    if (due < s_wait_ends_ns) prv_scan_at(due);
}

sOvVosTimer *prv_find(uint32_t id) {
    for (auto &timer : s_timers) {
        if (timer.in_use && timer.id == id) return &timer;
    }
    return nullptr;
}

bool prv_is_armed(const sOvVosTimer &timer) {
    return timer.expiry_s != 0 || timer.expiry_ns != 0;
}

void prv_disarm(sOvVosTimer *timer) {
    timer->expiry_s = 0;
    timer->expiry_ns = 0;
}

// The next multiple of the timer's period strictly after the given time.
void prv_next_multiple(sOvVosTimer *timer, int64_t seconds, int64_t nanoseconds) {
    if (timer->period_s > 0) {
        timer->expiry_s = (seconds + timer->period_s) / timer->period_s * timer->period_s;
        timer->expiry_ns = 0;
        return;
    }
    int64_t next = (nanoseconds + timer->period_ns) / timer->period_ns * timer->period_ns;
    if (next >= kNsPerSecond) {
        timer->expiry_s = seconds + 1;
        timer->expiry_ns = 0;
    } else {
        timer->expiry_s = seconds;
        timer->expiry_ns = next;
    }
}

void prv_reschedule(sOvVosTimer *timer) {
    if (timer->daily) {
        uint32_t days_ms = 0;
        uint16_t mask = (uint16_t)timer->period_s;
        if ((mask & kOvVosDayRepeat) && Ov_Vos_TimeNextRepeatMs(mask, &days_ms) == kov_ok) {
            timer->expiry_s += days_ms / 1000;
        } else {
            prv_disarm(timer);
        }
    } else if (timer->period_s > 0 || timer->period_ns > 0) {
        prv_next_multiple(timer, timer->expiry_s, timer->expiry_ns);
    } else {
        prv_disarm(timer);
    }
}

eOvStatus prv_create(uint32_t *out_id, int32_t queue, int16_t subtype, uint8_t daily) {
    if (!out_id) return kov_invalid_param;
    prv_lock();
    for (auto &timer : s_timers) {
        if (timer.in_use) continue;
        timer = sOvVosTimer{};
        timer.in_use = 1;
        timer.id = s_next_id++;
        timer.daily = daily;
        timer.queue = queue;
        timer.subtype = subtype;
        *out_id = timer.id;
        prv_unlock();
        return kov_ok;
    }
    prv_unlock();
    return kov_invalid_handle;
}

// Runs the operation on the timer of the id under the table mutex; 7 for an unknown id.
template <typename Operation> eOvStatus prv_with_timer(uint32_t id, Operation operation) {
    prv_lock();
    sOvVosTimer *timer = prv_find(id);
    eOvStatus status = timer ? operation(timer) : kov_invalid_handle;
    prv_unlock();
    return status;
}

} // namespace

eOvStatus Ov_Vos_TimerCreate(uint32_t *out_id, int32_t queue, int16_t subtype) {
    return prv_create(out_id, queue, subtype, 0);
}

eOvStatus Ov_Vos_TimerCreateDaily(uint32_t *out_id, int32_t queue, int16_t subtype) {
    return prv_create(out_id, queue, subtype, 1);
}

eOvStatus Ov_Vos_TimerEnableRelNow(uint32_t id, uint32_t milliseconds) {
    return prv_with_timer(id, [&](sOvVosTimer *timer) {
        if (timer->daily) return kov_invalid_handle;
        int64_t expiry = prv_wall_ns() + (int64_t)milliseconds * kNsPerMs;
        timer->period_s = 0;
        timer->period_ns = 0;
        timer->expiry_s = expiry / kNsPerSecond;
        timer->expiry_ns = expiry % kNsPerSecond;
        prv_wake_for((int64_t)milliseconds * kNsPerMs);
        return kov_ok;
    });
}

eOvStatus Ov_Vos_TimerEnableRelClock(uint32_t id, uint8_t period_kind) {
    return prv_with_timer(id, [&](sOvVosTimer *timer) {
        if (timer->daily) return kov_invalid_handle;
        if (period_kind < kov_Day || period_kind > kov_Hour) return kov_invalid_param;
        timer->period_s = kPeriods[period_kind].seconds;
        timer->period_ns = kPeriods[period_kind].nanoseconds;
        int64_t now = prv_wall_ns();
        prv_next_multiple(timer, now / kNsPerSecond, now % kNsPerSecond);
        prv_wake();
        return kov_ok;
    });
}

eOvStatus Ov_Vos_TimerEnableDaily(uint32_t id, uint32_t second_of_day, uint16_t day_mask) {
    return prv_with_timer(id, [&](sOvVosTimer *timer) {
        if (!timer->daily) return kov_invalid_handle;
        timer->period_s = day_mask;
        timer->period_ns = 0;
        uint32_t expiry = 0;
        if (Ov_Vos_TimeNextDailyExpiry(second_of_day, day_mask, &expiry) != kov_ok) {
            prv_disarm(timer);
            return kov_invalid_param;
        }
        timer->expiry_s = expiry;
        timer->expiry_ns = 0;
        prv_wake();
        return kov_ok;
    });
}

eOvStatus Ov_Vos_TimerEnableTimeOfDay(uint32_t id, uint8_t hour, uint8_t minute, uint8_t second,
                                      uint16_t day_mask) {
    if (hour > 23 || minute > 59 || second > 59) return kov_invalid_param;
    return Ov_Vos_TimerEnableDaily(id, hour * 3600u + minute * 60u + second, day_mask);
}

eOvStatus Ov_Vos_TimerDisable(uint32_t id) {
    // The timer thread is not woken: at the old time it finds nothing to do.
    return prv_with_timer(id, [](sOvVosTimer *timer) {
        prv_disarm(timer);
        return kov_ok;
    });
}

eOvStatus Ov_Vos_TimerDelete(uint32_t id) {
    return prv_with_timer(id, [](sOvVosTimer *timer) {
        *timer = sOvVosTimer{};
        return kov_ok;
    });
}

bool Ov_Vos_TimerIsActive(uint32_t id) {
    return prv_with_timer(id, [](sOvVosTimer *timer) {
               return prv_is_armed(*timer) ? kov_ok : kov_fail;
           }) == kov_ok;
}

uint32_t Ov_Vos_TimerGetExpiry(uint32_t id) {
    uint32_t expiry_ms = 0;
    prv_with_timer(id, [&](sOvVosTimer *timer) {
        expiry_ms = (uint32_t)(uint64_t)(timer->expiry_s * 1000 + timer->expiry_ns / kNsPerMs);
        return kov_ok;
    });
    return expiry_ms;
}

eOvStatus Ov_Vos_TimerDisableDaily(uint32_t id) {
    return Ov_Vos_TimerDisable(id);
}
eOvStatus Ov_Vos_TimerDeleteDaily(uint32_t id) {
    return Ov_Vos_TimerDelete(id);
}
bool Ov_Vos_TimerIsActiveDaily(uint32_t id) {
    return Ov_Vos_TimerIsActive(id);
}

void Ov_VosTimers_Service(void *) {
    s_stop = 0;
    prv_lock();
    // The first pass scans at once: timers armed before the thread ran set no scan.
    prv_wake();
    for (;;) {
        prv_sleep_until_scan();
        if (s_stop) break;
        int64_t now = prv_wall_ns();
        int64_t wait_ns = -1; // -1: nothing armed
        for (auto &timer : s_timers) {
            if (!timer.in_use || !prv_is_armed(timer)) continue;
            int64_t left = timer.expiry_s * kNsPerSecond + timer.expiry_ns - now;
            if (left <= kFireWithinNs) {
                uint32_t id = timer.id;
                eOvStatus rc =
                    Ov_Vos_MsgQueueSend((uint32_t)timer.queue, kov_msg_timer, timer.subtype,
                                        Ov_Vos_TimeGetMs(), &id, sizeof id);
                // A full queue loses this expiry; the timer stays scheduled.
                if (rc != kov_ok) OV_ASSERT_REPORT(kAssertType, "kov_ok == rc");
                prv_reschedule(&timer);
                if (!prv_is_armed(timer)) continue;
                left = timer.expiry_s * kNsPerSecond + timer.expiry_ns - now;
                // A next expiry that is already due makes the thread scan again at once.
                if (left <= kFireWithinNs) left = 0;
            }
            if (wait_ns < 0 || left < wait_ns) wait_ns = left;
        }
        prv_scan_at(wait_ns < 0 ? INT64_MAX : prv_monotonic_ns() + wait_ns);
    }
    prv_unlock();
}

void Ov_VosTimers_Stop() {
    prv_lock();
    s_stop = 1;
    prv_wake();
    prv_unlock();
}

eOvStatus Ov_Vos_TimerRegisterListener(int32_t, void *, uint16_t) {
    return kov_ok;
}
eOvStatus Ov_Vos_TimerUnregisterListener(int32_t) {
    return kov_ok;
}

// Counting semaphores of the virtual OS, built on a mutex and a condition.
#include "vos/ov_vos_semaphore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"

namespace {

// Keeps a count under the semaphore's mutex: takers wait on the condition until it is above zero
// and then lower it, givers raise it and signal one waiter. Create must succeed before any other
// call, and no thread may still be using the semaphore when it is deleted. A failing lock, wait or
// signal is fatal rather than returned as a status.
void prv_lock(sOvVosSemaphore *semaphore) {
    OV_ASSERT_FATAL(pthread_mutex_lock(&semaphore->mutex) == 0);
}

void prv_unlock(sOvVosSemaphore *semaphore) {
    OV_ASSERT_FATAL(pthread_mutex_unlock(&semaphore->mutex) == 0);
}

} // namespace

eOvStatus Ov_Vos_SemaphoreCreate(sOvVosSemaphore *semaphore, const char *name,
                                 uint32_t initial_count) {
    if (!semaphore) return kov_fail;
    if (pthread_mutex_init(&semaphore->mutex, nullptr) != 0) return kov_fail;
    Ov_Vos_CondInit(&semaphore->cond);
    semaphore->name = strdup(name ? name : "");
    semaphore->count = initial_count;
    return kov_ok;
}

eOvStatus Ov_Vos_SemaphoreDelete(sOvVosSemaphore *semaphore) {
    OV_ASSERT_FATAL(semaphore);
    free(semaphore->name);
    semaphore->name = nullptr;
    int mutex_rc = pthread_mutex_destroy(&semaphore->mutex);
    int cond_rc = pthread_cond_destroy(&semaphore->cond);
    return (mutex_rc == 0 && cond_rc == 0) ? kov_ok : kov_fail;
}

eOvStatus Ov_Vos_SemaphoreTake(sOvVosSemaphore *semaphore, uint32_t timeout_ms) {
    if (!semaphore) return kov_fail;
    prv_lock(semaphore);
    eOvStatus status = kov_ok;
    if (timeout_ms == 0) {
        if (semaphore->count == 0) status = kov_unavailable;
    } else if (timeout_ms == kOvVosWaitForever) {
        while (semaphore->count == 0) {
            OV_ASSERT_FATAL(pthread_cond_wait(&semaphore->cond, &semaphore->mutex) == 0);
        }
    } else {
        if (timeout_ms < kOvVosWaitGranularityMs) timeout_ms = kOvVosWaitGranularityMs;
        struct timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeout_ms / 1000;
        deadline.tv_nsec += (long)(timeout_ms % 1000) * 1000000L;
        // The timed wait rejects nanoseconds of a full second or more, so they carry: 1500 ms
        // added at 10 s 700000000 ns gives 11 s 1200000000 ns, stored as 12 s 200000000 ns.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec++;
            deadline.tv_nsec -= 1000000000L;
        }
        // The deadline is absolute, so a spurious wake-up or a count taken by another thread does
        // not lengthen the wait.
        while (semaphore->count == 0) {
            int rc = pthread_cond_timedwait(&semaphore->cond, &semaphore->mutex, &deadline);
            if (rc == ETIMEDOUT) break;
            OV_ASSERT_FATAL(rc == 0);
        }
        // The count decides, not the time-out: a give that lands before the mutex is reacquired
        // still counts as a success.
        if (semaphore->count == 0) status = kov_timeout;
    }
    // Every path that leaves the status at 0 has seen a non-zero count under this lock, so the
    // count cannot wrap.
    if (status == kov_ok) semaphore->count--;
    prv_unlock(semaphore);
    return status;
}

eOvStatus Ov_Vos_SemaphoreGive(sOvVosSemaphore *semaphore) {
    if (!semaphore) return kov_fail;
    prv_lock(semaphore);
    semaphore->count++;
    OV_ASSERT_FATAL(pthread_cond_signal(&semaphore->cond) == 0);
    prv_unlock(semaphore);
    return kov_ok;
}

eOvStatus Ov_Vos_SemaphoreGiveMax(sOvVosSemaphore *semaphore, uint32_t ceiling) {
    if (!semaphore) return kov_fail;
    prv_lock(semaphore);
    // With a ceiling of 1, repeated gives leave at most one pending wake-up.
    if (semaphore->count < ceiling) {
        semaphore->count++;
        OV_ASSERT_FATAL(pthread_cond_signal(&semaphore->cond) == 0);
    }
    prv_unlock(semaphore);
    return kov_ok;
}

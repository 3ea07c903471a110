// Recursive mutexes of the virtual OS, with a time-out and a lock depth.
#include "vos/ov_vos_mutex.h"

#include <cerrno>
#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_thread.h"

eOvStatus Ov_Vos_MutexCreate(sOvVosMutex *mutex, const char *name) {
    OV_ASSERT_FATAL(mutex);
    memset(mutex->name, 0, sizeof mutex->name);
    // At most 19 characters are copied over the zeroed array, so a longer name is cut and still
    // terminated.
    if (name) strncpy(mutex->name, name, sizeof mutex->name - 1);
    mutex->depth = 0;
    pthread_mutexattr_t attributes;
    OV_ASSERT_FATAL(pthread_mutexattr_init(&attributes) == 0);
    OV_ASSERT_FATAL(pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0);
    OV_ASSERT_FATAL(pthread_mutex_init(&mutex->mutex, &attributes) == 0);
    pthread_mutexattr_destroy(&attributes);
    return kov_ok;
}

eOvStatus Ov_Vos_MutexDelete(sOvVosMutex *mutex) {
    OV_ASSERT_FATAL(mutex);
    pthread_mutex_destroy(&mutex->mutex);
    return kov_ok;
}

eOvStatus Ov_Vos_MutexLock(sOvVosMutex *mutex, uint32_t timeout_ms) {
    OV_ASSERT_FATAL(mutex);
    if (timeout_ms == kOvVosWaitForever) {
        if (pthread_mutex_lock(&mutex->mutex) != 0) return kov_fail;
    } else {
        // Time-out 0 becomes 5 as well, so even that call may sleep between tries. With 12 ms and
        // sleeps of exactly 5, the tries come at 0, 5 and 10; after the third only 2 ms are left
        // and the call gives up.
        if (timeout_ms < kOvVosWaitGranularityMs) timeout_ms = kOvVosWaitGranularityMs;
        const int64_t deadline = Ov_Vos_MonotonicMs() + timeout_ms;
        // Any try-lock error is retried like a busy mutex until the deadline.
        while (pthread_mutex_trylock(&mutex->mutex) != 0) {
            if (deadline - Ov_Vos_MonotonicMs() < (int64_t)kOvVosWaitGranularityMs) {
                return kov_timeout;
            }
            Ov_Vos_ThreadSleep(kOvVosWaitGranularityMs);
        }
    }
    // Counted only once the mutex is held, which is what guards depth.
    mutex->depth++;
    return kov_ok;
}

eOvStatus Ov_Vos_MutexUnlock(sOvVosMutex *mutex) {
    OV_ASSERT_FATAL(mutex);
    OV_ASSERT_FATAL(mutex->depth > 0);
    // Lowered before the unlock, because after the last level is released another thread may
    // already be counting.
    mutex->depth--;
    OV_ASSERT_FATAL(pthread_mutex_unlock(&mutex->mutex) == 0);
    return kov_ok;
}

int32_t Ov_Vos_MutexReleaseAll(sOvVosMutex *mutex) {
    if (!mutex) return 0;
    // One more level, so the depth is read while holding the mutex.
    OV_ASSERT_FATAL(pthread_mutex_lock(&mutex->mutex) == 0);
    // For a holder at depth 2 the extra lock makes three levels, and the loop below unlocks three
    // times (i = 0 to 2). The count is zeroed first so that the next holder starts from 0.
    int32_t depth = mutex->depth;
    mutex->depth = 0;
    for (int32_t i = 0; i <= depth; i++) {
        OV_ASSERT_FATAL(pthread_mutex_unlock(&mutex->mutex) == 0);
    }
    return depth;
}

// The time-out applies to each level afresh. Levels taken before a failure stay held and counted
// in depth; a count of 0 or less takes none and gives 0.
eOvStatus Ov_Vos_MutexRelock(sOvVosMutex *mutex, uint32_t timeout_ms, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        eOvStatus status = Ov_Vos_MutexLock(mutex, timeout_ms);
        if (status != kov_ok) return status;
    }
    return kov_ok;
}

void Ov_Vos_MutexMustLock(sOvVosMutex *mutex) {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(mutex, kOvVosWaitForever) == kov_ok);
}

void Ov_Vos_MutexMustUnlock(sOvVosMutex *mutex) {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(mutex) == kov_ok);
}

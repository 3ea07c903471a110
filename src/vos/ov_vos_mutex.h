// Recursive mutexes of the virtual OS, with a time-out and a lock depth.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "vos/ov_status.h"
#include "vos/ov_vos_cond.h"

constexpr size_t kOvVosMutexNameSize = 20; // 19 characters and the terminator

struct sOvVosMutex {
    pthread_mutex_t mutex; // recursive
    int32_t depth;         // how often the holder has locked it; touched only by the holder
    char name[kOvVosMutexNameSize];
};

// Copies the name, depth 0, creates the recursive mutex; 0. A null mutex is fatal.
eOvStatus Ov_Vos_MutexCreate(sOvVosMutex *mutex, const char *name);
eOvStatus Ov_Vos_MutexDelete(sOvVosMutex *mutex);
// kOvVosWaitForever blocks (3 when the lock fails); any other time-out tries until a deadline
// at least 5 ms away and gives 259 when it passes. 0 once locked.
eOvStatus Ov_Vos_MutexLock(sOvVosMutex *mutex, uint32_t timeout_ms);
// Unlocking a mutex that is not locked is fatal.
eOvStatus Ov_Vos_MutexUnlock(sOvVosMutex *mutex);
// Lock without a time-out and unlock, for a lock its holder cannot go on without: a failure
// is fatal.
void Ov_Vos_MutexMustLock(sOvVosMutex *mutex);
void Ov_Vos_MutexMustUnlock(sOvVosMutex *mutex);
// For the holder: releases every level at once and answers how many it held (0 for null).
int32_t Ov_Vos_MutexReleaseAll(sOvVosMutex *mutex);
// Takes the mutex count times again (after Ov_Vos_MutexReleaseAll), stopping at the first
// failure with its status.
eOvStatus Ov_Vos_MutexRelock(sOvVosMutex *mutex, uint32_t timeout_ms, int32_t count);

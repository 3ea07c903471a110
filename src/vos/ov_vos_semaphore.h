// Counting semaphores of the virtual OS, built on a mutex and a condition.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "vos/ov_status.h"
#include "vos/ov_vos_cond.h"

struct sOvVosSemaphore {
    char *name; // heap copy of the given text
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint64_t count;
};

// 3 for null storage or a failure to create the lock; else 0.
eOvStatus Ov_Vos_SemaphoreCreate(sOvVosSemaphore *semaphore, const char *name,
                                 uint32_t initial_count);
eOvStatus Ov_Vos_SemaphoreDelete(sOvVosSemaphore *semaphore);
// Time-out 0: 0 when one was taken, 261 at zero. Forever: waits for one. Otherwise 0 when one
// was taken before the deadline, 259 when the count was still zero then.
eOvStatus Ov_Vos_SemaphoreTake(sOvVosSemaphore *semaphore, uint32_t timeout_ms);
eOvStatus Ov_Vos_SemaphoreGive(sOvVosSemaphore *semaphore);
// Gives only while the count is below the ceiling; 0 either way.
eOvStatus Ov_Vos_SemaphoreGiveMax(sOvVosSemaphore *semaphore, uint32_t ceiling);

// Event-flag groups of the virtual OS: 32 bits on which threads wait for any or all of a set.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "vos/ov_status.h"
#include "vos/ov_vos_cond.h"

// One waiting thread; the record lives on that thread's stack while it waits.
struct sOvVosFlagsWaiter {
    sOvVosFlagsWaiter *next;
    uint8_t wait_for_all;
    uint8_t clear_on_exit;
    uint32_t bits;
    pthread_cond_t cond;
    uint32_t result; // the flags that released it, recorded by the setter
    uint8_t still_waiting;
};

struct sOvVosFlags {
    uint32_t flags;
    pthread_mutex_t mutex;
    // Waiters in arrival order.
    sOvVosFlagsWaiter *first_waiter;
    sOvVosFlagsWaiter *last_waiter;
};

// Set modes of Ov_Vos_FlagsSet.
constexpr uint8_t kOvVosFlagsAnd = 0; // flags = flags AND bits: pass the complement to clear
constexpr uint8_t kOvVosFlagsOr = 1;  // flags = flags OR bits

// Flags 0, no waiters; the name is not kept. 0.
eOvStatus Ov_Vos_FlagsCreate(sOvVosFlags *group, const char *name);
// Deleting a group that has waiters is fatal.
eOvStatus Ov_Vos_FlagsDelete(sOvVosFlags *group);
// Changes the flags, then releases every waiter whose condition the new flags meet.
eOvStatus Ov_Vos_FlagsSet(sOvVosFlags *group, uint32_t bits, uint8_t set_mode);
// 0 when all (wait_for_all) or any of the bits are set at once or before the time-out, with the
// flags of that moment in out_flags (optional); clear_on_exit then clears the waited bits.
// 259 otherwise, at once for time-out 0.
eOvStatus Ov_Vos_FlagsWait(sOvVosFlags *group, uint32_t bits, uint32_t *out_flags,
                           uint8_t wait_for_all, uint8_t clear_on_exit, uint32_t timeout_ms);

// The timed condition wait that fixes how every virtual-OS time-out behaves.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "vos/ov_status.h"

// Time-outs are in milliseconds: this value waits for ever, 0 does not wait, and any other
// time-out is raised to the granularity.
constexpr uint32_t kOvVosWaitForever = 0xFFFFFFFFu;
constexpr uint32_t kOvVosWaitGranularityMs = 5;

// Creates a condition that measures its deadlines on the monotonic clock, so a change of the
// wall clock neither shortens nor stretches a wait. A failure is fatal.
void Ov_Vos_CondInit(pthread_cond_t *cond);

// Waits on the condition (the caller holds the mutex). Time-out 0 gives 259 at once; forever
// waits until woken (or, with a flag, until the flag reaches done_value). Otherwise the wait
// ends with 0 once the flag (when given) reaches done_value, or when woken without a flag; and
// with 259 once its deadline, at least 5 ms away, is less than 5 ms away.
eOvStatus Ov_Vos_CondTimedWait(pthread_cond_t *cond, pthread_mutex_t *mutex, uint32_t timeout_ms,
                               const volatile uint8_t *flag, uint8_t done_value);

// The monotonic time in milliseconds, for deadlines.
int64_t Ov_Vos_MonotonicMs();

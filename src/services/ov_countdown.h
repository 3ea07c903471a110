// Countdown and stopwatch timers: two millisecond timers around a rollover period that run,
// pause and stop, and tell the alarm listeners when they expire.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct tOvUtilBits128;

// Timer 0 "Countdown", timer 1 "Stopwatch".
enum : uint32_t { kOvTimerCountdown = 0, kOvTimerStopwatch = 1 };
enum eOvTimerState : uint32_t {
    kOvTimerStopped = 0,
    kOvTimerPaused = 1,
    kOvTimerRunning = 2,
};

// The public timer record.
struct OvTimerInfo {
    uint32_t index;
    uint32_t state;
    uint32_t elapsed_ms;
    uint32_t rollover_ms;
    uint8_t stop;
    uint8_t notify;
};

// Each takes the alarms lock.
// Runs the timer from the start value (a running one starts over); the caller owns it. 1 for an
// index above 1, a start value not below the rollover, or a rollover above 2^31 - 1.
eOvStatus Ovpub_AlarmMgr_TimerStart(uint32_t index, uint32_t start_ms, uint32_t rollover_ms,
                                    bool stop, bool notify);
// 0; 1 for a bad index.
eOvStatus TimerStopInternal(uint32_t index);
// 0; 1 for a bad index; 7 when it is not running.
eOvStatus Ovpub_AlarmMgr_TimerPause(uint32_t index);
// Resumes a paused timer; the caller owns it. 0; 1 for a bad index; 7 when it is not paused.
eOvStatus ReprogramTimerInternal(uint32_t index);
// 0; 1 for a missing record or a bad index.
eOvStatus Ovpub_AlarmMgr_TimerGetInfo(uint32_t index, OvTimerInfo *out_info);
// 0; 1 for an index above 1.
eOvStatus Ovpub_AlarmMgr_TimerSetCurrent(uint32_t index);
// As TimerGetInfo for the current timer; 7 when the current index is invalid.
eOvStatus Ovpub_AlarmMgr_TimerGetCurrentInfo(OvTimerInfo *out_info);
// The current timer's index (the console's "lastused").
uint32_t Ovpub_AlarmMgr_TimerGetCurrent();
// "Countdown" and "Stopwatch"; "Stopped", "Paused" and "Running".
const char *Ov_Countdown_TimerName(uint32_t index);
const char *Ov_Countdown_StateName(uint32_t state);

// -- the alarm manager's side (alarms lock held)
// Gives the two timers their virtual-OS timers.
void Ov_Countdown_Setup(uint32_t countdown_timer, uint32_t stopwatch_timer);
// Handles an expiry of one of the two virtual-OS timers; false when it is neither.
bool Ov_Countdown_HandleTimer(uint32_t timer_id);
// Stops the timers whose owner app is no longer installed.
void Ov_Countdown_StopUninstalled(const tOvUtilBits128 *installed);

// Countdown and stopwatch timers: two millisecond timers around a rollover period, sharing the
// alarms lock and the service thread with the alarm manager.
#include "services/ov_countdown.h"

#include <cstdint>

#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "util/ovutil_bits.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// Runs two millisecond timers that wrap or stop at a rollover period, each backed by one
// virtual-OS timer. The public calls that change a timer take the alarms lock; start and resume
// meet in prv_resume, which dates the period start back and arms the timer for the rest of the
// period. Expiries come in through Ov_Countdown_HandleTimer, which begins the next period or
// stops, then tells the listeners if asked to. Ov_Countdown_Setup has to supply the virtual-OS
// timer ids before a timer is started.
constexpr uint32_t kNoOwner = 0;
constexpr uint32_t kMaxRollover = 0x7FFFFFFF;

// A zeroed record is a stopped timer. Its rollover of 0 is never used as a divisor, because
// elapsed time is computed only for a running timer and starting one sets the rollover first.
struct sOvCountdownTimer {
    uint32_t time;     // running: ms tick when the current period started; paused: elapsed ms
    uint32_t rollover; // ms
    uint32_t vos_timer;
    uint32_t state; // eOvTimerState
    uint8_t notify; // send a listener message at the next expiry
    uint8_t stop;   // stop at expiry instead of rolling over
    uint32_t owner; // the process that last started or resumed it; 0 = none
};

const char *const kTimerNames[kOvCountdownTimers] = {"Countdown", "Stopwatch"};
// Indexed by eOvTimerState, so the order has to follow that enum.
const char *const kStateNames[] = {"Stopped", "Paused", "Running"};

sOvCountdownTimer s_timers[kOvCountdownTimers];
// Starts at 0, which makes the countdown the current timer until another is set; starting a timer
// does not change it.
uint32_t s_current;

bool prv_valid(uint32_t index) {
    return index < kOvCountdownTimers;
}

// The modulo keeps the result below the rollover even when an expiry is handled late: 5200 ms into
// a 5000 ms period reads as 200.
uint32_t prv_elapsed_running(const sOvCountdownTimer &timer, uint32_t now) {
    return Ov_Vos_TimeDiff(now, timer.time) % timer.rollover;
}

// Arms the virtual-OS timer for what is left of the current period.
void prv_arm_rest(sOvCountdownTimer &timer, uint32_t now) {
    // Elapsed time is below the rollover, so at least 1 ms is left: 3000 ms into a 5000 ms period
    // arms 2000 ms.
    int64_t remaining = (int64_t)timer.rollover - prv_elapsed_running(timer, now);
    OV_ASSERT_FATAL(remaining >= 0);
    if (Ov_Vos_TimerEnableRelNow(timer.vos_timer, (uint32_t)remaining) != kov_ok)
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "ReprogramTimerInternal",
                   "status == kov_ok");
}

void prv_resume(sOvCountdownTimer &timer, uint32_t elapsed) {
    uint32_t now = Ov_Vos_TickGetMs();
    // Dates the start back so that the elapsed time comes out again as the distance from it: at
    // tick 10000 with 3000 ms elapsed the start is 7000. This overwrites the elapsed value a
    // paused timer keeps in the same field, hence the separate parameter.
    timer.time = now - elapsed;
    timer.state = kOvTimerRunning;
    prv_arm_rest(timer, now);
}

void prv_fill(uint32_t index, OvTimerInfo *out_info) {
    const sOvCountdownTimer &timer = s_timers[index];
    uint32_t elapsed = 0;
    switch (timer.state) {
    case kOvTimerRunning:
        elapsed = prv_elapsed_running(timer, Ov_Vos_TickGetMs());
        break;
    case kOvTimerPaused:
        elapsed = timer.time;
        break;
    case kOvTimerStopped:
        break;
    default:
        OV_ASSERT_FATAL(false);
    }
    *out_info = {index, timer.state, elapsed, timer.rollover, timer.stop, timer.notify};
}

// Takes no lock itself: TimerStopInternal takes it, and Ov_Countdown_StopUninstalled is called
// with it held. Stopping a stopped timer succeeds too.
eOvStatus prv_stop(uint32_t index) {
    if (!prv_valid(index)) return kov_invalid_param;
    sOvCountdownTimer &timer = s_timers[index];
    switch (timer.state) {
    case kOvTimerRunning:
        Ov_Vos_TimerDisable(timer.vos_timer);
        break;
    case kOvTimerPaused:
    case kOvTimerStopped:
        break;
    default:
        OV_ASSERT_FATAL(false);
    }
    timer.state = kOvTimerStopped;
    timer.owner = kNoOwner;
    return kov_ok;
}

} // namespace

eOvStatus Ovpub_AlarmMgr_TimerStart(uint32_t index, uint32_t start_ms, uint32_t rollover_ms,
                                    bool stop, bool notify) {
    // A start value below the rollover also rules out a rollover of 0, which prv_elapsed_running
    // divides by.
    if (!prv_valid(index) || start_ms >= rollover_ms || rollover_ms > kMaxRollover)
        return kov_invalid_param;
    Ov_UserAlarms_Lock();
    sOvCountdownTimer &timer = s_timers[index];
    if (timer.state == kOvTimerRunning) Ov_Vos_TimerDisable(timer.vos_timer);
    timer.rollover = rollover_ms;
    timer.stop = stop ? 1 : 0;
    timer.notify = notify ? 1 : 0;
    prv_resume(timer, start_ms);
    timer.owner = Ov_Vos_ProcessGetCurrentId();
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

eOvStatus TimerStopInternal(uint32_t index) {
    Ov_UserAlarms_Lock();
    eOvStatus status = prv_stop(index);
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus Ovpub_AlarmMgr_TimerPause(uint32_t index) {
    if (!prv_valid(index)) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    sOvCountdownTimer &timer = s_timers[index];
    eOvStatus status = kov_invalid_handle;
    if (timer.state == kOvTimerRunning) {
        if (Ov_Vos_TimerDisable(timer.vos_timer) != kov_ok)
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__,
                       "Ovpub_AlarmMgr_TimerPause", "status == kov_ok");
        // Has to run while the field still holds the start tick; from here on it holds elapsed
        // milliseconds, which ReprogramTimerInternal hands back to prv_resume.
        timer.time = prv_elapsed_running(timer, Ov_Vos_TickGetMs());
        timer.state = kOvTimerPaused;
        status = kov_ok;
    }
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus ReprogramTimerInternal(uint32_t index) {
    if (!prv_valid(index)) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    sOvCountdownTimer &timer = s_timers[index];
    eOvStatus status = kov_invalid_handle;
    if (timer.state == kOvTimerPaused) {
        prv_resume(timer, timer.time);
        // Ownership moves to whoever resumes, so removing the app that first started the timer no
        // longer stops it.
        timer.owner = Ov_Vos_ProcessGetCurrentId();
        status = kov_ok;
    }
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus Ovpub_AlarmMgr_TimerGetInfo(uint32_t index, OvTimerInfo *out_info) {
    if (!out_info || !prv_valid(index)) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    prv_fill(index, out_info);
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

eOvStatus Ovpub_AlarmMgr_TimerSetCurrent(uint32_t index) {
    if (!prv_valid(index)) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    s_current = index;
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

eOvStatus Ovpub_AlarmMgr_TimerGetCurrentInfo(OvTimerInfo *out_info) {
    if (!out_info) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    eOvStatus status = kov_invalid_handle;
    if (prv_valid(s_current)) {
        prv_fill(s_current, out_info);
        status = kov_ok;
    }
    Ov_UserAlarms_Unlock();
    return status;
}

uint32_t Ovpub_AlarmMgr_TimerGetCurrent() {
    return s_current;
}

const char *Ov_Countdown_TimerName(uint32_t index) {
    return prv_valid(index) ? kTimerNames[index] : "?";
}

const char *Ov_Countdown_StateName(uint32_t state) {
    return state < sizeof kStateNames / sizeof kStateNames[0] ? kStateNames[state] : "?";
}

void Ov_Countdown_Setup(uint32_t countdown_timer, uint32_t stopwatch_timer) {
    s_timers[kOvTimerCountdown].vos_timer = countdown_timer;
    s_timers[kOvTimerStopwatch].vos_timer = stopwatch_timer;
}

bool Ov_Countdown_HandleTimer(uint32_t timer_id) {
    for (uint32_t index = 0; index < kOvCountdownTimers; index++) {
        sOvCountdownTimer &timer = s_timers[index];
        if (timer.vos_timer != timer_id) continue;
        // An expiry that raced a stop or pause has nothing left to do.
        if (timer.state != kOvTimerRunning) return true;
        // The owner is kept here, unlike in prv_stop; a later uninstall check then just clears it.
        if (timer.stop) {
            Ov_Vos_TimerDisable(timer.vos_timer);
            timer.state = kOvTimerStopped;
        } else {
            // Advances by a whole period instead of restarting from now, so late handling does not
            // add up: a 5000 ms period begun at 1000 and handled at 6020 restarts at 6000 and arms
            // 4980 ms.
            timer.time += timer.rollover;
            prv_arm_rest(timer, Ov_Vos_TickGetMs());
        }
        if (timer.notify)
            AlarmsNotifyInternal(kOvAlarmNoticeTimerExpired, index, Ov_Vos_TimeGetUtc(nullptr));
        // Only the first expiry after a start is announced.
        timer.notify = 0;
        return true;
    }
    return false;
}

void Ov_Countdown_StopUninstalled(const tOvUtilBits128 *installed) {
    for (uint32_t index = 0; index < kOvCountdownTimers; index++) {
        uint32_t owner = s_timers[index].owner;
        if (owner == kNoOwner || Ov_AppId_IsSystem(owner)) continue;
        // The installed set has 128 bits, so the range test comes first; a non-system owner of 128
        // or more counts as not installed and its timer is stopped.
        if (owner < 128 && OvUtil_Bits128_Test(installed, owner)) continue;
        prv_stop(index);
    }
}

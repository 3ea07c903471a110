// Idle and backlight state machine: turns display events and timeout changes into display
// requests, always-on display transitions and idle timer runs, on the service thread.
#include "services/ovsys_app_idle.h"

#include <atomic>
#include <cstring>

#include "gui/ov_wm.h"
#include "host/ov_event_log.h"
#include "host/sim/ov_display_driver.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_service_thread.h"
#include "host/sim/ov_touch_driver.h"
#include "host/sim/ovsys_power_down.h"
#include "services/ov_service_display.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr uint32_t kDefaultBacklightDelayMs = 10000;
// Entering the always-on display reuses the timeout timer with this run, and its expiry dims the
// display instead of turning it off.
constexpr uint32_t kAodTimeoutMs = 1500;
constexpr uint32_t kPowerDownSlot = 2;
constexpr uint32_t kHoldSettleMs = 50;
// Each failed attempt is followed by a sleep of kAodRetryMs, so three failures hold up the service
// thread for about 60 ms.
constexpr int kAodEnterAttempts = 3;
constexpr uint32_t kAodRetryMs = 20;
// The AOD is refused while the battery is this low (0 means unknown and is allowed).
constexpr uint8_t kLowBatteryFirst = 1;
// Levels 1 to 7 refuse the always-on display; 8 is the first level that allows it.
constexpr uint8_t kLowBatteryLast = 7;
constexpr eOvStatus kWmNotReached = kov_not_ready;
// Display-off reasons handed to the display service.
constexpr uint32_t kReasonIdle = 0;
constexpr uint32_t kReasonRequest = 1;
constexpr uint32_t kReasonLargeObject = 3;
// Event-log entry of the backlight delay.
constexpr uint32_t kEventLogCategory = 14;
constexpr uint32_t kEventLogType = 42;

// The values are given by position and must follow the field order of sOvAppIdleState, so adding
// or moving a field there means changing this list too.
sOvAppIdleState s_state = {0,
                           0,
                           0,
                           0,
                           kDefaultBacklightDelayMs,
                           kDefaultBacklightDelayMs,
                           -1,
                           false,
                           false,
                           -1,
                           false,
                           false,
                           false,
                           false};
// The keep-on switch: set on the caller's thread, read by any thread.
std::atomic<bool> s_timeout_disabled{false};

// Until Init has stored a queue, requests go to the service thread's queue, so callers may post
// before that.
uint32_t prv_queue() {
    return s_state.service_queue ? s_state.service_queue : Ovsys_ServiceThread_GetQueue(0);
}

// The public calls go through here so that the display state is changed on the service thread and
// not on the caller's. A failed send is logged and returned; the event is then lost, as nothing
// sends it again.
eOvStatus prv_post(int16_t subtype, uint32_t payload, const char *func) {
    eOvStatus status =
        Ov_Vos_MsgQueueSend(prv_queue(), kov_msg_app_idle, subtype, 0, &payload, sizeof payload);
    if (status != kov_ok)
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__, func,
                   "status == kov_ok");
    return status;
}

eOvStatus prv_post_event(uint32_t event, const char *func) {
    return prv_post(kOvAppIdleDisplayEvent, event, func);
}

// A timer that cannot be set is fatal, because without it the display would not be turned off by
// itself.
void prv_arm(uint32_t timer, uint32_t ms) {
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(timer, ms) == kov_ok);
}

void prv_disarm(uint32_t timer) {
    OV_ASSERT_FATAL(Ov_Vos_TimerDisable(timer) == kov_ok);
}

// An override of -1 means none. With a timeout of 10000 and an override of 3000 the timers use
// 3000, while the stored timeout is kept for when the override goes.
uint32_t prv_effective_timeout(uint32_t timeout) {
    return s_state.override_timeout != -1 ? (uint32_t)s_state.override_timeout : timeout;
}

// Restarts both timers: the late timer after the timeout (short: 9900 ms from now).
void prv_restart(bool short_restart) {
    // In the always-on display the timeout timer is busy with the dimming run, which a restart
    // would replace with the normal timeout. Because of this check callers may ask for a restart
    // without testing the state themselves.
    if (!s_state.timers_enabled || Ov_WM_IsAodActive() || s_state.override_hold) return;
    uint32_t timeout = prv_effective_timeout(s_state.current_timeout);
    prv_arm(s_state.timeout_timer, timeout);
    // With a timeout of 10000 the late timer normally runs 19900 ms. In the short form it runs
    // 9900 ms from now, since the display has already been asked to go off and the timeout need
    // not be added.
    prv_arm(s_state.late_timer,
            short_restart ? kOvAppIdleLateExtraMs : timeout + kOvAppIdleLateExtraMs);
}

// A setting that cannot be read counts as sleep mode off.
bool prv_sleep_mode_on() {
    OvSystemSettingSleepMode mode;
    return OvSystemSettings_Get(kov_system_setting_sleepmode_enabled, &mode, sizeof mode) ==
               kov_ok &&
           mode.enabled == 1;
}

bool prv_aod_allowed() {
    uint8_t level = Ov_Battery_GetLevel();
    // Level 0 lies outside the range on purpose, so an unknown battery level does not block the
    // always-on display.
    if (level >= kLowBatteryFirst && level <= kLowBatteryLast) return false;
    if (prv_sleep_mode_on()) return false;
    uint32_t app_available = 0;
    OvSystemSettingAod aod;
    // Either setting is enough. The user's setting counts only once the system is up, while the
    // app-available setting counts before that as well; a setting that cannot be read counts as
    // off.
    bool wanted =
        (OvSystemSettings_Get(kov_system_setting_aod_app_available, &app_available,
                              sizeof app_available) == kov_ok &&
         app_available == 1) ||
        (OvSystemSettings_Get(kov_system_setting_aod_enabled, &aod, sizeof aod) == kov_ok &&
         aod.enabled == 1 && s_state.system_up);
    // A running firmware update overrules both settings.
    return wanted && !s_state.fwup_running;
}

// Answers whether the always-on display was entered.
bool prv_enter_aod() {
    eOvStatus status = Ov_WM_EnterAod();
    // Nothing has changed in these two cases, so the timers and the touch driver must be left as
    // they are. Being there already also answers false: the result means that this call made the
    // transition.
    if (status == kWmAlreadyThere || status == kWmNotReached) return false;
    prv_arm(s_state.timeout_timer, kAodTimeoutMs);
    // The late timer's job is to switch touch off, which happens right here.
    prv_disarm(s_state.late_timer);
    Ov_TouchDriver_SetEnabled(0);
    return true;
}

// The dimming is taken back before the normal display returns, so that it does not carry over.
void prv_leave_aod() {
    if (s_state.aod_dimmed) {
        s_state.aod_dimmed = false;
        Ov_ServiceDisplay_SetAodDim(false);
    }
    eOvStatus status = Ov_WM_DisplayOn();
    // Touch was switched off on entering, so it is switched on again only when the window manager
    // really made the change.
    if (status != kWmAlreadyThere && status != kWmNotReached) Ov_TouchDriver_SetEnabled(1);
}

void prv_wake(uint32_t event, bool was_on) {
    // The listener hears only of wakes from a dark display, not of each event while it is on;
    // queue 0 means nobody listens. This comes before the sleep mode check so that a raised wrist
    // is still reported.
    if (!was_on && s_state.listener_queue != 0) {
        int16_t subtype =
            event == kOvAppIdleEventWristUp ? kOvDisplayWakeWristUp : kOvDisplayWakeOther;
        Ov_Vos_MsgQueueSend(s_state.listener_queue, kOvMsgDisplayWake, subtype, Ov_Vos_TimeGetMs(),
                            nullptr, 0);
    }
    // Raising the wrist while asleep tells the listener but keeps the screen dark.
    if (event == kOvAppIdleEventWristUp && prv_sleep_mode_on()) return;
    Ov_ServiceDisplay_Enable(true, kReasonRequest);
}

// Wrist down and clock-mode press (and a large object while the AOD is allowed).
void prv_wrist_down(bool aod_allowed, bool in_aod, bool was_on) {
    if (aod_allowed) {
        // If the always-on display is already showing there is nothing to do, and its dimming run
        // goes on undisturbed.
        if (!in_aod) prv_enter_aod();
        return;
    }
    // A display that is already off must not restart the timers, or repeated wrist movements would
    // keep putting off the moment when touch is disabled.
    if (!was_on) return;
    Ov_ServiceDisplay_Enable(false, kReasonIdle);
    Ov_TouchDriver_NotifyDisplayOff(1);
    // Touch remains enabled after the display goes dark; the late timer switches it off 9900 ms
    // later unless something else happens first.
    prv_restart(true);
}

void prv_timers_off() {
    // Cleared as well as stopping the timers, because otherwise the next display event would arm
    // them again through prv_restart.
    s_state.timers_enabled = false;
    prv_disarm(s_state.timeout_timer);
    prv_disarm(s_state.late_timer);
}

void prv_timers_on(uint32_t timeout) {
    // Recorded even under an override hold, where nothing is armed. Lifting the hold comes through
    // here again and starts the timers.
    s_state.timers_enabled = true;
    if (s_state.override_hold) return;
    uint32_t effective = prv_effective_timeout(timeout);
    prv_arm(s_state.timeout_timer, effective);
    prv_arm(s_state.late_timer, effective + kOvAppIdleLateExtraMs);
}

} // namespace

// The return value tells only whether the request was queued; the display changes later, when the
// service thread handles it.
eOvStatus Ovsys_AppIdle_EnableDisplay(bool on) {
    return prv_post_event(on ? kOvAppIdleEventDisplayOn : kOvAppIdleEventDisplayOff,
                          "Ovsys_AppIdle_EnableDisplay");
}

eOvStatus Ovsys_AppIdle_ClockModePress() {
    return prv_post_event(kOvAppIdleEventClockModePress, "Ovsys_AppIdle_ClockModePress");
}

eOvStatus Ovsys_AppIdle_DoubleTap() {
    return prv_post_event(kOvAppIdleEventDoubleTap, "Ovsys_AppIdle_DoubleTap");
}

eOvStatus Ovsys_AppIdle_BacklightPoke() {
    return prv_post_event(kOvAppIdleEventBacklightPoke, "Ovsys_AppIdle_BacklightPoke");
}

eOvStatus Ovsys_AppIdle_ButtonPress() {
    return prv_post_event(kOvAppIdleEventButton, "Ovsys_AppIdle_ButtonPress");
}

eOvStatus Ovsys_AppIdle_TouchEvent() {
    return prv_post_event(kOvAppIdleEventTouch, "Ovsys_AppIdle_TouchEvent");
}

eOvStatus Ovsys_AppIdle_WristUp() {
    return prv_post_event(kOvAppIdleEventWristUp, "Ovsys_AppIdle_WristUp");
}

eOvStatus Ovsys_AppIdle_WristDown() {
    // A screen kept on stays on whatever the wrist does.
    if (s_timeout_disabled.load()) return kov_ok;
    return prv_post_event(kOvAppIdleEventWristDown, "Ovsys_AppIdle_WristDown");
}

eOvStatus Ovsys_AppIdle_SystemUp() {
    return prv_post_event(kOvAppIdleEventSystemUp, "Ovsys_AppIdle_SystemUp");
}

eOvStatus Ovsys_AppIdle_LargeObjectDetected() {
    return prv_post_event(kOvAppIdleEventLargeObject, "Ovsys_AppIdle_LargeObjectDetected");
}

eOvStatus Ovsys_AppIdle_ModifyTimeout(bool enable, uint32_t ms) {
    // Stored at once on the caller's thread, so a wrist-down call made right after this one is
    // already ignored although the message may still be waiting in the queue.
    s_timeout_disabled.store(!enable);
    if (!enable) return prv_post(kOvAppIdleTimeoutOff, (uint32_t)-1, "Ovsys_AppIdle_ModifyTimeout");
    // A time of 0 stands for the configured backlight delay: with a delay of 10000, enabling with
    // 0 posts 10000 and enabling with 3000 posts 3000.
    return prv_post(kOvAppIdleTimeoutOn, ms ? ms : s_state.backlight_delay,
                    "Ovsys_AppIdle_ModifyTimeout");
}

eOvStatus Ovsys_AppIdle_ModifyTimeoutCliOverride(bool enable, uint32_t ms) {
    // Disabling places a hold on the timers that an ordinary timeout change does not lift; only
    // the enabling form or a new Init does.
    if (!enable)
        return prv_post(kOvAppIdleOverrideOff, (uint32_t)-1,
                        "Ovsys_AppIdle_ModifyTimeoutCliOverride");
    // A time of 0 is sent as all ones, which the handler turns into -1, so it lifts the hold and
    // also removes an earlier override time.
    return prv_post(kOvAppIdleOverrideOn, ms ? ms : (uint32_t)-1,
                    "Ovsys_AppIdle_ModifyTimeoutCliOverride");
}

// The value is not sent along; the service thread reads the setting itself when it handles the
// message.
eOvStatus Ovsys_AppIdle_BacklightTimeoutSettingChanged() {
    return prv_post(kOvAppIdleBacklightDelayChanged, 0,
                    "Ovsys_AppIdle_BacklightTimeoutSettingChanged");
}

void Ovsys_AppIdle_HandleSettingChanged(uint32_t, uint32_t setting_id) {
    switch (setting_id) {
    case kov_system_setting_backlight_delay:
        Ovsys_AppIdle_BacklightTimeoutSettingChanged();
        break;
    case kov_system_setting_aod_enabled:
    case kov_system_setting_aod_app_available:
    case kov_system_setting_sleepmode_enabled:
        // All three settings feed the decision whether the always-on display is allowed, so a
        // change is answered by deciding again on the service thread.
        prv_post_event(kOvAppIdleEventReevaluateAod, "Ovsys_AppIdle_HandleSettingChanged");
        break;
    default:
        break;
    }
}

void Ovsys_AppIdle_HandleTimerAlarmMsg(uint32_t message_id) {
    switch (message_id) {
    case kOvAppIdleTimeoutTimerSubtype:
        Ovsys_AppIdle_UpdateDisplayState(kOvAppIdleEventTimeoutTimer);
        break;
    case kOvAppIdleLateTimerSubtype:
        // While a hold is set the expiry is dropped, so touch stays enabled.
        if (!s_state.hold) Ovsys_AppIdle_UpdateDisplayState(kOvAppIdleEventLateTimer);
        break;
    case kOvAppIdleReevaluateMsgId:
        Ovsys_AppIdle_UpdateDisplayState(kOvAppIdleEventReevaluateAod);
        break;
    default:
        break;
    }
}

void Ovsys_AppIdle_HandleFwUpMsg(int16_t message_class, int16_t subtype) {
    if (message_class != kOvMsgFirmwareUpdate) {
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_AppIdle_HandleFwUpMsg", "message_class == 63");
        return;
    }
    // Any other subtype ends the running state. Only the flag changes here; the next display event
    // takes it into account.
    s_state.fwup_running = subtype == 1 || subtype == 2;
}

bool Ovsys_AppIdle_IsTimeoutDisabled() {
    return s_timeout_disabled.load();
}

bool Ovsys_AppIdle_IsAodActive() {
    return Ov_WM_IsAodActive();
}

void Ovsys_AppIdle_SetDisplayListenerQueue(uint32_t queue) {
    s_state.listener_queue = queue;
}

// The previous value is returned so that a caller can restore it. Setting the hold blocks the
// caller for 50 ms, while clearing it returns at once.
bool Ovsys_AppIdle_SetHold(bool hold) {
    bool previous = s_state.hold;
    s_state.hold = hold;
    if (hold) {
        Ov_DisplayDriver_SetHold(1);
        Ov_Vos_ThreadSleep(kHoldSettleMs);
    }
    return previous;
}

// Only reads the setting and leaves the state alone; the callers store the result. The setting is
// 16 bits wide, so the longest delay is 65535 ms.
uint32_t Ovsys_AppIdle_UpdateBacklightDelay() {
    uint16_t delay = 0;
    eOvStatus ret = OvSystemSettings_Get(kov_system_setting_backlight_delay, &delay, sizeof delay);
    if (ret != kov_ok) {
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_AppIdle_UpdateBacklightDelay", "ret == kov_ok");
        return kDefaultBacklightDelayMs;
    }
    return delay;
}

void Ovsys_AppIdle_LogBacklightDelay() {
    // Bytes 0 to 3 take the tick and bytes 4 and 5 the delay; the last two stay 0. The values are
    // copied in byte by byte, as the array has no alignment guarantee for them.
    uint8_t entry[8] = {};
    uint32_t tick = Ov_Vos_TickGetMs();
    // Nothing is cut off: the delay comes either from a 16-bit setting or from the default of
    // 10000.
    uint16_t delay = (uint16_t)s_state.backlight_delay;
    memcpy(entry, &tick, sizeof tick);
    memcpy(entry + 4, &delay, sizeof delay);
    Ov_EventLog_Record(nullptr, kEventLogCategory, kEventLogType, entry, sizeof entry);
}

// Points at the live state and not at a snapshot, so the values may change while another thread is
// reading them.
const sOvAppIdleState *Ovsys_AppIdle_GetState() {
    return &s_state;
}

// The queue is stored first because later requests are posted to it. Both timers deliver to the
// same queue, which keeps expiries and posted events in one order, and they have to be created
// before they can be armed.
void Ovsys_AppIdle_Init(uint32_t queue) {
    s_state.service_queue = queue;
    s_state.backlight_delay = Ovsys_AppIdle_UpdateBacklightDelay();
    s_state.current_timeout = s_state.backlight_delay;
    s_state.timers_enabled = true;
    s_state.override_timeout = -1;
    s_state.override_hold = false;
    s_state.hold = false;
    s_state.system_up = false;
    s_timeout_disabled.store(false);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&s_state.timeout_timer, (int32_t)queue,
                                       kOvAppIdleTimeoutTimerSubtype) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&s_state.late_timer, (int32_t)queue,
                                       kOvAppIdleLateTimerSubtype) == kov_ok);
    prv_arm(s_state.timeout_timer, s_state.current_timeout);
    prv_arm(s_state.late_timer, s_state.current_timeout + kOvAppIdleLateExtraMs);
    // The power-down request then arrives on this queue as an ordinary message of this module,
    // handled in Ovsys_AppIdle_HandleAppIdleMsg.
    OV_ASSERT_FATAL(Ovsys_PowerDown_RegisterParticipant(kPowerDownSlot, (int32_t)queue,
                                                        kov_msg_app_idle, kOvAppIdlePowerDown,
                                                        &s_state.power_down_flags) == kov_ok);
}

void Ovsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t payload) {
    switch (subtype) {
    case kOvAppIdleBacklightDelayChanged:
        s_state.backlight_delay = Ovsys_AppIdle_UpdateBacklightDelay();
        // Goes through the queue as a normal timeout change, so the new delay takes effect behind
        // messages already waiting.
        prv_post(kOvAppIdleTimeoutOn, s_state.backlight_delay, "Ovsys_AppIdle_HandleAppIdleMsg");
        break;
    case kOvAppIdleOverrideOff:
        // The hold outlasts a later kOvAppIdleTimeoutOn, which then only records its timeout.
        s_state.override_hold = true;
        prv_timers_off();
        break;
    case kOvAppIdleTimeoutOff:
        prv_timers_off();
        break;
    case kOvAppIdleOverrideOn:
        s_state.override_hold = false;
        // A payload of 0xFFFFFFFF becomes -1 here and so means no override; the timers then run
        // with the current timeout.
        s_state.override_timeout = (int32_t)payload;
        prv_timers_on(s_state.current_timeout);
        break;
    case kOvAppIdleTimeoutOn:
        // Stored even while an override is in force, so that it applies as soon as the override is
        // removed.
        s_state.current_timeout = payload;
        prv_timers_on(payload);
        break;
    case kOvAppIdleDisplayEvent:
        Ovsys_AppIdle_UpdateDisplayState(payload);
        break;
    case kOvAppIdlePowerDown:
        Ov_TouchDriver_SetEnabled(0);
        // The desktop hands out no flag group (-1): nobody waits for the answer.
        break;
    default:
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_AppIdle_HandleAppIdleMsg", "0");
        break;
    }
}

void Ovsys_AppIdle_UpdateDisplayState(uint32_t event) {
    // These three are sampled once, before anything is changed. The cases below therefore decide
    // by the state the event met, for example whether the display was on before a wake.
    bool was_on = Ov_ServiceDisplay_IsDisplayOn();
    bool aod_allowed = prv_aod_allowed();
    bool in_aod = Ov_WM_IsAodActive();
    switch (event) {
    case kOvAppIdleEventDisplayOn:
    case kOvAppIdleEventWristUp:
    case kOvAppIdleEventDoubleTap:
    case kOvAppIdleEventBacklightPoke:
        // Must come before the wake, because the restart that follows does nothing while the
        // always-on display is active.
        if (in_aod) prv_leave_aod();
        prv_wake(event, was_on);
        prv_restart(false);
        break;
    case kOvAppIdleEventTouch:
        // Does not leave the always-on display: touch is switched off when that is entered.
        prv_wake(event, was_on);
        prv_restart(false);
        break;
    case kOvAppIdleEventButton:
        // A press in the AOD only brings the normal display back; the press itself goes to
        // the windows.
        if (in_aod) {
            prv_leave_aod();
        } else {
            prv_wake(event, was_on);
        }
        prv_restart(false);
        break;
    case kOvAppIdleEventDisplayOff:
        // Where the always-on display is allowed, a request to turn off ends there instead of in a
        // dark screen. The restart below then has no effect if it is active, which leaves the
        // dimming run in place.
        if (aod_allowed) {
            if (!in_aod) prv_enter_aod();
        } else {
            Ov_ServiceDisplay_Enable(false, kReasonRequest);
        }
        prv_restart(true);
        break;
    case kOvAppIdleEventLateTimer:
        // Last stage of going idle: the display went off earlier and now touch follows. In the
        // always-on display touch is already off.
        if (!in_aod) Ov_TouchDriver_SetEnabled(0);
        break;
    case kOvAppIdleEventTimeoutTimer:
        // The same timer has two meanings. With the normal display its expiry means idle and acts
        // like a lowered wrist; in the always-on display it ends the 1500 ms run and dims.
        if (in_aod) {
            s_state.aod_dimmed = true;
            Ov_ServiceDisplay_SetAodDim(true);
        } else {
            prv_wrist_down(aod_allowed, in_aod, was_on);
        }
        break;
    case kOvAppIdleEventWristDown:
    case kOvAppIdleEventClockModePress:
        prv_wrist_down(aod_allowed, in_aod, was_on);
        break;
    case kOvAppIdleEventLargeObject:
        if (aod_allowed) {
            prv_wrist_down(aod_allowed, in_aod, was_on);
        } else {
            Ov_ServiceDisplay_Enable(false, kReasonLargeObject);
            // Touch is switched off at once here, so the late timer has nothing left to do.
            prv_disarm(s_state.late_timer);
            Ov_TouchDriver_SetEnabled(0);
        }
        break;
    case kOvAppIdleEventSystemUp:
        // From now on the user's always-on setting counts in prv_aod_allowed. The value sampled
        // above is still the old one, but this case does not use it.
        s_state.system_up = true;
        prv_restart(false);
        break;
    case kOvAppIdleEventReevaluateAod:
        if (!aod_allowed && in_aod) {
            prv_leave_aod();
            // Leaving brings back the normal display, which nobody asked for, so it is turned off
            // straight away.
            Ov_ServiceDisplay_Enable(false, kReasonIdle);
        } else if (!was_on && !in_aod && aod_allowed) {
            // The display service turns the display on asynchronously: the AOD can be entered
            // once it has.
            Ov_ServiceDisplay_Enable(true, kReasonIdle);
            bool entered = false;
            // The first attempt comes at once and the next two after about 20 and 40 ms, giving
            // the display service time to finish.
            for (int attempt = 0; attempt < kAodEnterAttempts && !entered; attempt++) {
                entered = prv_enter_aod();
                if (!entered) Ov_Vos_ThreadSleep(kAodRetryMs);
            }
            // The display may have come on without the always-on display being entered, so the
            // normal timers are started to turn it off again.
            if (!entered) prv_restart(false);
        }
        break;
    default:
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_AppIdle_UpdateDisplayState", "0");
        // An unknown event is logged and still counts as activity, so the timers start over.
        prv_restart(false);
        break;
    }
}

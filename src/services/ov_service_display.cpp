// Display service: serves display on/off, brightness and power-down requests on the thread
// "Display", follows the backlight and sleep-mode settings, samples the ambient light and tells
// its listeners of every change.
#include "services/ov_service_display.h"

#include <cstring>

#include "gui/ov_wm.h"
#include "host/ov_service_sdl.h"
#include "host/sim/ov_ambient_light.h"
#include "host/sim/ov_display_driver.h"
#include "host/sim/ov_sim_display.h"
#include "host/sim/ov_touch_driver.h"
#include "host/sim/ovsys_power_down.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"
#include "vos/ovsys_init_tracking.h"
#include "vos/ovsys_resource_mgr.h"

namespace {

// Longest wait for the service lock, 30 seconds. Both the plain lock and the relock after the
// window manager's off transition treat a longer wait as fatal.
constexpr uint32_t kLockTimeoutMs = 30000;
constexpr int16_t kQueueDepth = 8;
// Must cover the uint32_t that prv_post sends and the receive loop copies out. A request with a
// wider payload needs this raised and the loop's word changed with it.
constexpr uint8_t kQueuePayload = 4;
constexpr uint32_t kInitBitDisplay = 0;
constexpr uint32_t kPowerDownSlot = 1;
constexpr uint16_t kHandleQuotaApp = 1;
constexpr uint16_t kHandleQuotaSystem = 2;
// Without a new sample the sensor is looked at again this soon.
constexpr int32_t kAmbientIdlePeriodMs = 30;
// The period Ov_AmbientLight_Read answers when sampling is to stop. It is a marker and not a
// duration, so it has to be recognised before any arithmetic on the period.
constexpr int32_t kAmbientStop = -1;
constexpr uint32_t kAmbientKickSlackMs = 10;
constexpr uint8_t kMaxPercent = 100;
// Latency marks around the display transitions.
constexpr uint32_t kMarkOnStart = 10, kMarkOnEnd = 11, kMarkOffStart = 12, kMarkOffEnd = 13;

// The forced brightness of each backlight setting: auto, dim, normal, max.
constexpr uint8_t kBacklightLevels[] = {40, 1, 40, 100};
constexpr uint8_t kSleepModeBrightness = 1;

// The display, brightness and ambient fields are written on the service thread, which other
// threads reach by posting requests. The listener slots are also changed on callers' threads,
// which is why they are touched under the lock.
sOvServiceDisplayState s_state;
// Maps listener handles to entries of s_state.listeners. The table holds pointers into that array,
// so a slot must stay in place while its handle exists.
sOvHandleTable s_table;
sOvHandleSlot s_slots[kOvDisplayListenerSlots];
bool s_table_ready;

// The lock nests: the service thread holds it around each message, and prv_notify_listeners takes
// it again inside that. Each call needs its own prv_unlock.
void prv_lock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&s_state.lock, kLockTimeoutMs) == kov_ok);
}

void prv_unlock() {
    Ov_Vos_MutexUnlock(&s_state.lock);
}

// Called from both Ov_ServiceDisplay_Init and the service thread. Whichever comes first creates
// the mutex, and the flag turns the later call into a no-op.
void prv_create_lock() {
    if (s_state.lock_created) return;
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_state.lock, "DISPSVC") == kov_ok);
    s_state.lock_created = true;
}

// Packs the argument into a 4-byte payload and queues it, so the effect comes later, when the
// service thread reaches the message. An ok status means queued, not applied. func is the public
// caller's name, so that a failure report points at the request and not at this helper.
eOvStatus prv_post(int16_t subtype, uint32_t payload, const char *func) {
    eOvStatus status =
        Ov_Vos_MsgQueueSend(s_state.queue, kov_msg_display, subtype, 0, &payload, sizeof payload);
    if (status != kov_ok)
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__, func,
                   "status == kov_ok");
    return status;
}

// Walks the slots under the lock so that none can be registered or cleared halfway through. A slot
// counts only when handle and channel are both set and its owner has enabled it. The send status
// is not looked at, so one listener's failed send does not keep the notice from the next.
void prv_notify_listeners(int16_t subtype) {
    prv_lock();
    for (const sOvDisplayListener &listener : s_state.listeners) {
        if (listener.handle > 0 && listener.channel > 0 && listener.enabled) {
            Ov_Vos_MsgChannelSend(listener.channel, kov_msg_display, subtype, Ov_Vos_TimeGetMs(),
                                  nullptr, 0);
        }
    }
    prv_unlock();
}

void prv_power_notice(int16_t subtype) {
    if (s_state.power_observer_queue != 0)
        Ov_Vos_MsgQueueSend(s_state.power_observer_queue, kOvMsgDisplayPower, subtype,
                            Ov_Vos_TimeGetMs(), nullptr, 0);
}

// The flag is set only when the driver answers ok. After a failure it stays false, and the next
// ambient update tries again.
void prv_driver_init_if_needed() {
    if (!s_state.driver_initialised) s_state.driver_initialised = Ov_DisplayDriver_Init() == kov_ok;
}

// Takes a light reading if there is one to take and, with rearm, schedules the next look. Without
// rearm the computed period is dropped and the running timer is left as it was, which is what the
// quick-view flip uses.
void prv_ambient_update(bool rearm) {
    sOvAmbientLightStatus status;
    Ov_AmbientLight_GetStatus(&status);
    int32_t period = kAmbientIdlePeriodMs;
    // ambient_reread is set when the display goes off, so the first update after it comes back
    // reads the sensor even when no new sample is flagged.
    if (status.new_sample || s_state.ambient_reread) {
        uint32_t now = Ov_Vos_TickGetMs();
        int32_t since = (int32_t)Ov_Vos_TimeDiff(now, s_state.last_touch);
        // The reader also gets the time since the last touch. A negative difference is passed as
        // 0, because the cast to unsigned would otherwise turn it into a huge age.
        period = Ov_AmbientLight_Read(status.new_sample, &status, since < 0 ? 0 : (uint32_t)since,
                                      &s_state.ambient_lux, &s_state.ambient_raw);
        s_state.ambient_reread = false;
    }
    if (rearm) {
        // A period of 0 asks for another look at once, so the timer is armed with no delay and the
        // recorded period and expiry are left alone.
        if (period == 0) {
            OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.ambient_timer, 0) == kov_ok);
        } else if (period == kAmbientStop) {
            OV_ASSERT_FATAL(Ov_Vos_TimerDisable(s_state.ambient_timer) == kov_ok);
            // Zero means no expiry is pending, and Ov_ServiceDisplay_AmbientKick then does
            // nothing.
            s_state.next_ambient_expiry = 0;
        } else {
            // The always-on display samples at half the rate.
            if (Ov_WM_IsAodActive()) period *= 2;
            // Stored after the doubling, so the kick works with the real spacing. With no new
            // sample in the always-on display, 30 ms becomes 60 and 60 is recorded.
            s_state.ambient_period = (uint32_t)period;
            OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.ambient_timer, (uint32_t)period) ==
                            kov_ok);
            s_state.next_ambient_expiry = Ov_Vos_TickGetMs() + (uint32_t)period;
        }
    }
    prv_driver_init_if_needed();
}

void prv_read_failed() {
    ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
               "Ov_ServiceDisplay_UpdateSetting", "0");
}

// Follows the sleep-mode, backlight and always-on settings.
void prv_update_setting() {
    uint16_t length = 0;
    OvSystemSettingSleepMode sleep_mode;
    bool asleep = false;
    if (Ov_SettingsMgr_Get(s_state.settings_handle, kov_system_setting_sleepmode_enabled,
                           &sleep_mode, sizeof sleep_mode, &length) == kov_ok) {
        // Sleep mode goes before the backlight setting, which is not even read while it is on. If
        // the sleep-mode read fails, asleep stays false and the backlight setting decides.
        asleep = sleep_mode.enabled == 1;
    } else {
        prv_read_failed();
    }
    if (asleep) {
        Ov_ServiceDisplay_ForceBacklightBrightness(kSleepModeBrightness);
    } else {
        uint32_t backlight = 0;
        if (Ov_SettingsMgr_Get(s_state.settings_handle, kov_system_setting_backlight, &backlight,
                               sizeof backlight, &length) == kov_ok) {
            // The levels are one byte each, so sizeof is also their count. Setting 3 posts 100
            // percent; a stored value of 4 or more is ignored and the forced level stays as it
            // was.
            if (backlight < sizeof kBacklightLevels)
                Ov_ServiceDisplay_ForceBacklightBrightness(kBacklightLevels[backlight]);
        } else {
            prv_read_failed();
        }
    }
    OvSystemSettingAod aod;
    if (Ov_SettingsMgr_Get(s_state.settings_handle, kov_system_setting_aod_enabled, &aod,
                           sizeof aod, &length) == kov_ok) {
        s_state.aod_enabled = aod.enabled != 0;
    } else {
        prv_read_failed();
    }
}

// The app's request wins over the forced level when it is brighter; 255 on both sides leaves
// the backlight automatic.
void prv_apply_brightness(int16_t subtype) {
    // While a nit level is set the percentages are only remembered. When a request sets the nits
    // back to 0, this branch runs again and restores the brightness from the two stored values.
    if (s_state.nit_override == 0) {
        uint8_t level;
        // The not-set value 255 has to be sorted out before the comparison, or it would win as the
        // largest number. With app 60 and forced 40 the level is 60, with app 20 and forced 40 it
        // is 40, and with app 255 and forced 40 it is 40.
        if (s_state.app_brightness == kOvBrightnessNotSet) {
            level = s_state.forced_brightness;
        } else if (s_state.forced_brightness == kOvBrightnessNotSet) {
            level = s_state.app_brightness;
        } else {
            level = s_state.app_brightness > s_state.forced_brightness ? s_state.app_brightness
                                                                       : s_state.forced_brightness;
        }
        Ov_Display_SetBrightnessSetting(level);
    }
    if (subtype == kOvDisplayReqForcedNits) Ov_Backlight_ApplyNits();
    prv_notify_listeners(kOvDisplayNoticeBrightness);
    if (s_state.display_on) prv_ambient_update(true);
}

// The window manager's display-off transition waits for the GUI thread, which may itself need
// this lock: it is let go meanwhile.
void prv_wm_display_off_unlocked() {
    int32_t depth = Ov_Vos_MutexReleaseAll(&s_state.lock);
    Ov_WM_DisplayOff();
    OV_ASSERT_FATAL(Ov_Vos_MutexRelock(&s_state.lock, kLockTimeoutMs, depth) == kov_ok);
}

// Runs on the service thread with the lock held. On and off requests that match the current state
// end at once, so duplicates in the queue neither repeat the hardware steps nor send a second
// notice.
void prv_handle_display_msg(int16_t subtype, uint32_t payload) {
    switch (subtype) {
    case kOvDisplayReqOn:
        if (s_state.display_on) break;
        Ov_WM_RecordLatencyMark(kMarkOnStart);
        // The window manager may have gone from off straight into the always-on display, which
        // lights the panel too: powering it must not take the screen out of that mode.
        if (!Ov_WM_IsAodActive()) Ov_WM_DisplayOn();
        Ov_DisplayDriver_SetSleep(0);
        Ov_TouchDriver_SetEnabled(0);
        Ov_TouchDriver_SetEnabled(1);
        prv_driver_init_if_needed();
        // Restarts the sampling. The timer is not stopped when the display goes off; its next
        // expiry is simply ignored, and with that the chain of re-arming ends until this call.
        prv_ambient_update(true);
        prv_power_notice(1);
        Ov_DisplayDriver_SetPower(1);
        Ov_WM_RecordLatencyMark(kMarkOnEnd);
        // Set before the notice goes out, so that a listener who asks for the state on receiving
        // it finds the new one. The off path keeps the same order.
        s_state.display_on = true;
        prv_notify_listeners(kOvDisplayNoticeState);
        break;
    case kOvDisplayReqOff:
    case kOvDisplayReqOffKeepTouch:
        if (!s_state.display_on) break;
        // The window manager finishes its off transition while the panel still has power; the
        // driver is shut down and the power cut only afterwards.
        prv_wm_display_off_unlocked();
        if (s_state.driver_initialised) {
            Ov_DisplayDriver_Deinit();
            s_state.driver_initialised = false;
        }
        Ov_WM_RecordLatencyMark(kMarkOffStart);
        Ov_DisplayDriver_SetPower(0);
        Ov_WM_RecordLatencyMark(kMarkOffEnd);
        prv_power_notice(0);
        s_state.display_on = false;
        Ov_DisplayDriver_SetSleep(1);
        // The last reading will be out of date by the time the display returns, so the next update
        // is made to read again.
        s_state.ambient_reread = true;
        if (subtype == kOvDisplayReqOff) {
            Ov_TouchDriver_SetEnabled(0);
            Ov_TouchDriver_SetEnabled(1);
        }
        Ov_TouchDriver_NotifyDisplayOff(1);
        prv_notify_listeners(kOvDisplayNoticeState);
        break;
    case kOvDisplayReqQuickviewFlip:
        prv_ambient_update(false);
        break;
    case kOvDisplayReqPowerDown:
        if (s_state.display_on) {
            prv_wm_display_off_unlocked();
            Ov_WM_RecordLatencyMark(kMarkOffStart);
            Ov_DisplayDriver_SetPower(0);
            Ov_WM_RecordLatencyMark(kMarkOffEnd);
            s_state.display_on = false;
        }
        // The desktop hands out no flag group (-1): nobody waits for the answer.
        break;
    case kOvDisplayReqAppBrightness:
        // The cast loses nothing: the posting function takes a uint8_t and has already refused 101
        // to 254.
        s_state.app_brightness = (uint8_t)payload;
        prv_apply_brightness(subtype);
        break;
    case kOvDisplayReqForcedBrightness:
        s_state.forced_brightness = (uint8_t)payload;
        prv_apply_brightness(subtype);
        break;
    case kOvDisplayReqForcedNits:
        s_state.nit_override = (uint16_t)payload;
        prv_apply_brightness(subtype);
        break;
    case kOvDisplayReqUserTouched:
        s_state.last_touch = Ov_Vos_TickGetMs();
        break;
    case kOvDisplayReqLowPowerLevel:
        Ov_DisplayDriver_SetLowPowerLevel(payload);
        break;
    default:
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ov_ServiceDisplay_HandleDisplayMsg", "0");
        break;
    }
}

// An app that ends takes its brightness request with it.
uint32_t _appExitCallback(uint32_t, void *) {
    // Posted like any other request. If the app had asked for 80 over a forced level of 40, the
    // display returns to 40 once the message is handled; without this the app's 80 would stay in
    // force after it ended.
    Ovpub_Backlight_SetBrightness(kOvBrightnessNotSet);
    return kov_ok;
}

// Nothing to release here: the slot is emptied by prv_listener_channel_closed, which also deletes
// the handle.
uint32_t prv_listener_handle_deleted(void *) {
    return kov_ok;
}

// A listener's channel closed (also when its queue went away): its slot is free again.
uint32_t prv_listener_channel_closed(void *user_data) {
    sOvDisplayListener *listener = (sOvDisplayListener *)user_data;
    prv_lock();
    // The handle must be deleted before the slot is cleared, since its number is read from the
    // slot. The owner is looked up in the table, so this does not depend on which process runs the
    // callback. During a failed registration the handle is still 0 and there is nothing to delete.
    if (listener->handle > 0)
        Ov_Handle_Delete(&s_table, listener->handle,
                         Ov_Handle_GetOwner(&s_table, listener->handle));
    *listener = sOvDisplayListener{};
    prv_unlock();
    return kov_ok;
}

// Looks the handle up for the calling process and the display handle type. Null means it did not
// resolve. Call with the lock held and use the slot only until the lock is released.
sOvDisplayListener *prv_resolve_listener(int32_t handle) {
    return (sOvDisplayListener *)Ov_Handle_GetResource(
        &s_table, handle, Ov_Vos_ProcessGetCurrentId(), kOvDisplayHandleType);
}

eOvStatus prv_set_listener_enabled(int32_t handle, uint8_t enabled) {
    prv_lock();
    sOvDisplayListener *listener = prv_resolve_listener(handle);
    if (listener) listener->enabled = enabled;
    prv_unlock();
    // After the unlock the pointer is only tested for null and no longer followed, since the slot
    // may already belong to someone else.
    return listener ? kov_ok : kov_invalid_handle;
}

} // namespace

eOvStatus Ov_ServiceDisplay_Enable(bool on, uint32_t reason) {
    // Without a display nothing is queued and the caller sees success.
    if (!Ov_ServiceSdl_IsDisplayPresent()) return kov_ok;
    int16_t subtype =
        on ? kOvDisplayReqOn : (reason == 3 ? kOvDisplayReqOffKeepTouch : kOvDisplayReqOff);
    eOvStatus status =
        Ov_Vos_MsgQueueSend(s_state.queue, kov_msg_display, subtype, 0, &reason, sizeof reason);
    // A full queue is left out of the report but still returned, so a caller that needs the change
    // has to check the status.
    if (status != kov_ok && status != kov_queue_full)
        ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ov_ServiceDisplay_Enable", "status == kov_ok || status == kov_queue_full");
    return status;
}

eOvStatus Ov_ServiceDisplay_QuickviewPreFlip() {
    if (!Ov_ServiceSdl_IsDisplayPresent()) return kov_ok;
    return prv_post(kOvDisplayReqQuickviewFlip, 0, "Ov_ServiceDisplay_QuickviewPreFlip");
}

eOvStatus Ov_ServiceDisplay_UserTouched() {
    return prv_post(kOvDisplayReqUserTouched, 0, "Ov_ServiceDisplay_UserTouched");
}

eOvStatus Ov_ServiceDisplay_ForceBacklightBrightness(uint8_t level) {
    return prv_post(kOvDisplayReqForcedBrightness, level,
                    "Ov_ServiceDisplay_ForceBacklightBrightness");
}

eOvStatus Ov_ServiceDisplay_ForceBacklightBrightnessNit(uint16_t nits) {
    return prv_post(kOvDisplayReqForcedNits, nits, "Ov_ServiceDisplay_ForceBacklightBrightnessNit");
}

eOvStatus Ovpub_Backlight_SetBrightness(uint8_t level) {
    if (level > kMaxPercent && level != kOvBrightnessNotSet) return kov_invalid_handle;
    return prv_post(kOvDisplayReqAppBrightness, level, "Ovpub_Backlight_SetBrightness");
}

eOvStatus Ov_ServiceDisplay_SetLowPowerLevel(uint32_t level) {
    if (level > 2) return kov_invalid_param;
    // The display state is checked at the time of posting. The handler passes the level on to the
    // driver without checking again.
    if (!s_state.display_on) return kOvServiceDisplayOff;
    return prv_post(kOvDisplayReqLowPowerLevel, level, "Ov_ServiceDisplay_SetLowPowerLevel");
}

eOvStatus Ov_ServiceDisplay_SetAodDim(bool dim) {
    if (!s_state.display_on) return kOvServiceDisplayOff;
    return prv_post(kOvDisplayReqLowPowerLevel, dim ? 0 : 1, "Ov_ServiceDisplay_SetAodDim");
}

bool Ov_ServiceDisplay_IsDisplayOn() {
    return s_state.display_on && !Ov_WM_IsAodActive();
}

bool Ov_ServiceDisplay_IsAodEnabled() {
    return s_state.aod_enabled;
}

bool Ov_ServiceDisplay_IsAodCapable() {
    return true;
}

void Ov_ServiceDisplay_Poke() {
    Ovsys_AppIdle_BacklightPoke();
}

eOvStatus Ov_ServiceDisplay_SetDisplay(bool on) {
    // In the always-on display Ov_ServiceDisplay_IsDisplayOn answers false although the panel is
    // lit, so a request for on still goes through to the idle logic. A request for off is always
    // forwarded.
    if (on && Ov_ServiceDisplay_IsDisplayOn()) return kov_ok;
    return Ovsys_AppIdle_EnableDisplay(on);
}

eOvStatus Ov_ServiceDisplay_SetKeepOn(bool keep) {
    // The flag is inverted on the way: keeping the display on passes false, and letting it time
    // out again passes true.
    return Ovsys_AppIdle_ModifyTimeout(!keep, 0);
}

bool Ov_ServiceDisplay_GetKeepOn() {
    return Ovsys_AppIdle_IsTimeoutDisabled();
}

eOvStatus Ov_ServiceDisplay_GetAmbientLux(int32_t *out_lux) {
    if (!out_lux) return kov_invalid_handle;
    *out_lux = s_state.ambient_lux;
    return kov_ok;
}

eOvStatus Ov_ServiceDisplay_GetAmbientPercent(uint8_t *out_percent) {
    if (!out_percent) return kov_invalid_handle;
    uint32_t raw = s_state.ambient_raw;
    // Divides by 128 and rounds to the nearest: when bit 6 is set the remainder is at least half,
    // and adding 128 raises the result by one. A raw value of 192 (1.5) gives 320 >> 7 = 2, and
    // 160 (1.25) gives 1. Raw 13000 gives 102, which the next line caps at 100.
    uint32_t percent = (raw + 2 * (raw & 64)) >> 7;
    *out_percent = (uint8_t)(percent > kMaxPercent ? kMaxPercent : percent);
    return kov_ok;
}

void Ov_ServiceDisplay_AmbientKick() {
    if (!Ov_WM_IsAodActive() || s_state.next_ambient_expiry == 0) return;
    Ov_AmbientLight_Kick();
    int32_t left = (int32_t)Ov_Vos_TimeDiff(s_state.next_ambient_expiry, Ov_Vos_TickGetMs());
    // Fires early only when the remaining time is at most half the period plus the slack. With a
    // period of 60 ms the limit is 40: at 25 ms left the timer fires now, at 50 ms it keeps its
    // schedule. An expiry already reached needs no help.
    if (left > 0 && (uint32_t)left <= s_state.ambient_period / 2 + kAmbientKickSlackMs)
        OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.ambient_timer, 0) == kov_ok);
}

int32_t Ov_ServiceDisplay_RegisterListener(uint32_t queue) {
    if (!Ov_Vos_MsgQueueIsValid(queue)) return -1;
    prv_lock();
    sOvDisplayListener *listener = nullptr;
    for (sOvDisplayListener &slot : s_state.listeners) {
        // Both fields must be 0 for a slot to be free; clearing the whole slot when its channel
        // closes brings it back to this state.
        if (slot.handle == 0 && slot.channel == 0) {
            listener = &slot;
            break;
        }
    }
    // Stays 0 on each failure below, while an invalid queue has already answered -1.
    int32_t result = 0;
    if (listener) {
        // The channel is opened first, with the slot as its callback argument, so that from here
        // on a closing channel can find and clear the slot.
        int32_t channel =
            Ov_Vos_MsgChannelOpen(queue, kov_msg_display, prv_listener_channel_closed, listener);
        if (channel > 0) {
            tOvHandle handle =
                Ov_Handle_Create(&s_table, listener, Ov_Vos_ProcessGetCurrentId(),
                                 kOvDisplayHandleType, 0, prv_listener_handle_deleted);
            if (handle > 0) {
                // The slot is filled only when channel and handle both exist, so a half-made
                // registration never receives notices.
                listener->handle = handle;
                listener->channel = channel;
                listener->enabled = 0;
                result = handle;
            } else {
                // No handle could be made, so the channel is closed again; otherwise it would stay
                // open with no slot recording it.
                OV_ASSERT_FATAL(Ov_Vos_MsgChannelClose(channel) == kov_ok);
            }
        }
    }
    prv_unlock();
    return result;
}

eOvStatus Ov_ServiceDisplay_EnableListener(int32_t handle) {
    return prv_set_listener_enabled(handle, 1);
}

eOvStatus Ov_ServiceDisplay_DisableListener(int32_t handle) {
    return prv_set_listener_enabled(handle, 0);
}

eOvStatus Ov_ServiceDisplay_UnregisterListener(int32_t handle) {
    prv_lock();
    sOvDisplayListener *listener = prv_resolve_listener(handle);
    int32_t channel = listener ? listener->channel : 0;
    // Closing the channel is enough: its close callback deletes the handle and empties the slot.
    // The lock nests, so that callback can take it again from here.
    if (channel > 0) Ov_Vos_MsgChannelClose(channel);
    prv_unlock();
    return listener ? kov_ok : kov_invalid_handle;
}

void Ov_ServiceDisplay_SetPowerObserverQueue(uint32_t queue) {
    s_state.power_observer_queue = queue;
}

void Ov_ServiceDisplay_Init() {
    prv_create_lock();
    // The table is set up once. Initialising it again would drop the handles already given out.
    if (s_table_ready) return;
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_table, s_slots, kOvDisplayListenerSlots, kHandleQuotaApp,
                                   kHandleQuotaSystem, 0, "Disp") == kov_ok);
    s_table_ready = true;
}

void Ov_ServiceDisplay_Thread(void *) {
    Ov_DisplayDriver_SetSleep(0);
    // Both levels start as not set, because a zeroed field would count as a request for 0 percent.
    s_state.app_brightness = kOvBrightnessNotSet;
    s_state.forced_brightness = kOvBrightnessNotSet;
    s_state.display_on = Ov_ServiceSdl_IsDisplayPresent();

    prv_create_lock();
    int32_t queue = Ov_Vos_MsgQueueCreate("dispsvQ", kQueueDepth, kQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    // The queue has to exist before the timer, the power-down registration and the settings store,
    // which are all given it to post to.
    s_state.queue = (uint32_t)queue;
    OV_ASSERT_FATAL(
        Ov_Vos_TimerCreate(&s_state.ambient_timer, queue, kOvDisplayAmbientTimerSubtype) == kov_ok);
    OV_ASSERT_FATAL(Ovsys_ResourceMgr_Register_Global(_appExitCallback, nullptr) == kov_ok);
    OV_ASSERT_FATAL(Ovsys_PowerDown_RegisterParticipant(kPowerDownSlot, queue, kov_msg_display,
                                                        kOvDisplayReqPowerDown,
                                                        &s_state.power_down_flags) == kov_ok);
    s_state.settings_handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, (uint32_t)queue);
    OV_ASSERT_FATAL(s_state.settings_handle > 0);

    // Marked done only after the queue, timer and registrations exist, so the services waiting on
    // this bit can post requests straight away. The wait that follows holds the first settings
    // read until the others are ready too.
    Ovsys_InitTracking_MarkDone(kInitBitDisplay);
    Ovsys_InitTracking_WaitAll();

    // The brightness this posts waits in the queue and is applied in the first rounds of the loop
    // below.
    prv_update_setting();
    if (s_state.display_on) prv_driver_init_if_needed();
    prv_ambient_update(true);

    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kQueuePayload] = {};
        eOvStatus status = Ov_Vos_MsgQueueReceive(s_state.queue, -1, &type, &subtype, &value,
                                                  payload, sizeof payload, &length);
        // A failed receive ends the thread, and with it the handling of requests.
        if (status != kov_ok) return;
        uint32_t word = 0;
        // Copies no more than the four bytes of the word; a message without a payload, such as a
        // timer expiry, leaves it 0.
        memcpy(&word, payload, length < sizeof word ? length : sizeof word);
        // Held for the whole message, so callers' threads see the listener slots either before or
        // after it. The one exception is the window manager's off transition, which lets go of the
        // lock for a while.
        prv_lock();
        switch (type) {
        case kov_msg_setting_changed:
            prv_update_setting();
            break;
        case kov_msg_display:
            prv_handle_display_msg(subtype, word);
            break;
        case kov_msg_timer:
            if (subtype == kOvDisplayAmbientTimerSubtype) {
                // With the display off the expiry is dropped and the timer not armed again, so
                // sampling rests until the next on request.
                if (s_state.display_on) prv_ambient_update(true);
            } else {
                ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                           "Ov_ServiceDisplay_HandleTimerMsg", "0");
            }
            break;
        default:
            ASSERT_Log(kOvServiceDisplayAssertType, OV_HERE(), __FILE__, __LINE__,
                       "Ov_ServiceDisplay_thread", "0");
            break;
        }
        prv_unlock();
        Ov_Vos_ThreadKeepAlive();
    }
}

const sOvServiceDisplayState *Ov_ServiceDisplay_GetState() {
    return &s_state;
}

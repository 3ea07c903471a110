// The settings scheduler: sleep mode on during its scheduled hours and the always-on display on
// outside its off hours, with user overrides that last until the next boundary.
#include "sysapps/settings_scheduler_private.h"

#include <atomic>

#include "sysapps/switcher_popup_request.h"
#include "sysapps/switcher_settings.h"
#include "sysapps/switcher_store.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr uint32_t kSettingSleep = 45, kSettingAod = 36;
constexpr int32_t kSecondsPerDay = 86400;
constexpr uint8_t kPopupAodOffHours = 28;
constexpr uint32_t kLogLevel = 10;
constexpr uint32_t kNoBoundary = UINT32_MAX;

std::atomic<int32_t> s_test_time_of_day{-1};

uint32_t prv_now() {
    int32_t fixed = s_test_time_of_day.load();
    if (fixed >= 0) return static_cast<uint32_t>(fixed);
    return Ov_Vos_TimeGetLocalSeconds(nullptr) % kSecondsPerDay;
}

#define prv_log(...) Ov_DebugLog_Log(kLogLevel, __VA_ARGS__)

tSettingsSchedule prv_read_schedule(uint32_t index) {
    tSettingsSchedule s{};
    uint32_t a = 0, b = 0;
    if (index == kSettingsScheduleSleep) {
        s.setting_id = kSettingSleep;
        s.enabled = Switcher_Settings_GetSleepSchedule(&a, &b);
    } else {
        // The on-hours run from the end of the off hours to their start.
        s.setting_id = kSettingAod;
        s.enabled = Switcher_Settings_GetAodOnHours(&a, &b);
    }
    s.start = a;
    s.end = b;
    return s;
}

bool prv_same(const tSettingsSchedule &a, const tSettingsSchedule &b) {
    return a.enabled == b.enabled && a.start == b.start && a.end == b.end;
}

bool prv_inside(const tSettingsSchedule &s, uint32_t t) {
    if (!s.enabled) return false;
    // Off hours that start where they end are empty: the always-on display stays on all day.
    // A sleep schedule of no length never holds.
    if (s.start == s.end) return s.setting_id == kSettingAod;
    if (s.start < s.end) return s.start <= t && t < s.end;
    return t >= s.start || (s.end != 0 && t < s.end);
}

// Seconds from `from` until `to` on the clock face of a day; 0 counts unless `skip_zero`.
int32_t prv_until(uint32_t to, uint32_t from, bool skip_zero) {
    int32_t d = static_cast<int32_t>(to) - static_cast<int32_t>(from);
    if (d < 0 || (skip_zero && d == 0)) d += kSecondsPerDay;
    return d;
}

void prv_log_schedule(const tSettingsSchedule &s) {
    prv_log("Schedule: setting %d enabled %d start %d end %d", (int)s.setting_id, (int)s.enabled,
            (int)s.start, (int)s.end);
}

// The nearest boundary of the enabled schedules after `from`; its distance in seconds, or -1.
int32_t prv_next_boundary(tSettingsScheduler *r, uint32_t from, bool skip_zero) {
    int32_t best = -1;
    r->next_boundary = kNoBoundary;
    for (const tSettingsSchedule &s : r->schedules) {
        if (!s.enabled) continue;
        prv_log_schedule(s);
        for (uint32_t t : {s.start, s.end}) {
            int32_t d = prv_until(t, from, skip_zero);
            if (best < 0 || d < best) {
                best = d;
                r->next_boundary = t;
            }
        }
    }
    return best;
}

eOvStatus prv_apply_all(tSettingsScheduler *r, uint32_t now) {
    eOvStatus first_error = kov_ok;
    for (uint32_t i = 0; i < kSettingsSchedulerCount; ++i) {
        const tSettingsSchedule &s = r->schedules[i];
        if (!s.enabled) continue;
        eOvStatus rc =
            settings_scheduler_ApplyState(s.setting_id, &r->set_by[i], prv_inside(s, now), false);
        if (rc != kov_ok && first_error == kov_ok) first_error = rc;
    }
    return first_error;
}

eOvStatus prv_arm(uint32_t timer, int32_t seconds, const char *format) {
    prv_log(format, (int)seconds);
    return Ov_Vos_TimerEnableRelNow(timer, static_cast<uint32_t>(seconds) * 1000u);
}

void prv_save_states(const tSettingsScheduler *r) {
    SwitcherStore_Set(kSwitcherStoreSchedulerSetBy, r->set_by, sizeof r->set_by);
}

eOvStatus prv_apply_aod(uint32_t *set_by, bool wanted, bool at_boundary) {
    bool current = Switcher_Settings_IsAodOn();
    if (current == wanted) {
        prv_log("Schedule %d already in correct state", (int)kSettingAod);
        if (wanted && *set_by == kSetByUser) {
            prv_log("Schedule %d set by user determination cleared", (int)kSettingAod);
            *set_by = kSetByScheduler;
        }
        return kov_ok;
    }
    eOvStatus rc = kov_ok;
    bool wrote = false;
    if (*set_by == kSetByUser) {
        prv_log("AOD setting NOT CHANGED (locked by user)");
    } else {
        rc = Switcher_Settings_SetAod(wanted ? 1 : 0);
        wrote = true;
        prv_log("Schedule %d changed AOD setting to %s", (int)kSettingAod, wanted ? "ON" : "OFF");
    }
    uint8_t shown = 1;
    if (!wanted && at_boundary &&
        SwitcherStore_Get(kSwitcherStoreAodOffHoursShown, &shown, 1) == kov_ok && shown == 0) {
        prv_log("settings scheduler: show AOD off hour popup");
        Switcher_RequestPopup(nullptr, kPopupAodOffHours, 0, kSwitcherPopupDefaultPriority,
                              nullptr);
        shown = 1;
        SwitcherStore_Set(kSwitcherStoreAodOffHoursShown, &shown, 1);
    }
    if (rc != kov_ok) return rc;
    if (wrote) *set_by = kSetByScheduling;
    return kov_ok;
}

eOvStatus prv_apply_sleep(uint32_t *set_by, bool wanted, bool at_boundary) {
    bool current = Switcher_Settings_IsSleepModeOn();
    if (current == wanted) {
        prv_log("Schedule %d already in correct state", (int)kSettingSleep);
        if (*set_by == kSetByUser) {
            prv_log("Schedule %d set by user determination cleared", (int)kSettingSleep);
            *set_by = kSetByScheduler;
        }
        return kov_ok;
    }
    if (!at_boundary && *set_by == kSetByUser) {
        prv_log("Schedule %d change ignored as last changed by user and not boundary.",
                (int)kSettingSleep);
        return kov_ok;
    }
    if (!wanted) {
        prv_log("settings scheduler: turn sleep mode off");
    } else {
        prv_log("settings scheduler: turn sleep mode on");
        if (Switcher_Settings_IsTheaterModeOn()) {
            prv_log("settings scheduler: turn theater mode off");
            Switcher_Settings_SetTheaterMode(0);
        }
    }
    eOvStatus rc = Switcher_Settings_SetSleepMode(wanted ? 1 : 0);
    if (rc != kov_ok) return rc;
    *set_by = kSetByScheduling;
    return kov_ok;
}

void prv_check(const tSettingsScheduler *r) {
    OV_ASSERT_FATAL(r != nullptr && r->initialised);
}

} // namespace

void settings_scheduler_SetTimeOfDayForTest(int32_t seconds) {
    s_test_time_of_day.store(seconds);
}

eOvStatus settings_scheduler_ApplyState(uint32_t setting_id, uint32_t *set_by, bool wanted_on,
                                        bool at_boundary) {
    if (!set_by) return kov_invalid_param;
    if (setting_id == kSettingAod) return prv_apply_aod(set_by, wanted_on, at_boundary);
    if (setting_id == kSettingSleep) return prv_apply_sleep(set_by, wanted_on, at_boundary);
    return kov_fail;
}

eOvStatus settings_scheduler_Initialize(uint32_t timer, tSettingsScheduler *record) {
    OV_ASSERT_FATAL(record != nullptr);
    prv_log("settings_scheduler_Initialize");
    for (uint32_t i = 0; i < kSettingsSchedulerCount; ++i)
        record->schedules[i] = prv_read_schedule(i);
    if (SwitcherStore_Get(kSwitcherStoreSchedulerSetBy, record->set_by, sizeof record->set_by) !=
        kov_ok) {
        record->set_by[0] = record->set_by[1] = kSetByScheduler;
    }
    if (!Switcher_Settings_IsAodOn() && record->set_by[kSettingsScheduleAod] == kSetByScheduling)
        record->set_by[kSettingsScheduleAod] = kSetByUser;
    record->count = kSettingsSchedulerCount;
    record->initialised = 1;
    return settings_scheduler_HandleTimeChange(timer, record);
}

eOvStatus settings_scheduler_HandleTimeChange(uint32_t timer, tSettingsScheduler *record) {
    prv_log("settings_scheduler_HandleTimeChange");
    prv_check(record);
    uint32_t now = prv_now();
    int32_t seconds = prv_next_boundary(record, now, false);
    eOvStatus rc = kov_ok;
    if (seconds >= 0) rc = prv_arm(timer, seconds, "Next expiration after %d seconds");
    if (rc == kov_ok) rc = prv_apply_all(record, now);
    prv_save_states(record);
    return rc;
}

eOvStatus settings_scheduler_HandleTimerExpiration(uint32_t timer, tSettingsScheduler *record) {
    prv_log("settings_scheduler_HandleTimerExpiration");
    prv_check(record);
    uint32_t boundary = record->next_boundary;
    eOvStatus apply_error = kov_ok;
    for (uint32_t i = 0; i < kSettingsSchedulerCount; ++i) {
        const tSettingsSchedule &s = record->schedules[i];
        if (!s.enabled || (boundary != s.start && boundary != s.end)) continue;
        // A schedule whose start is its end wants what its empty interval means all day.
        bool on = s.start == s.end ? prv_inside(s, boundary) : boundary == s.start;
        eOvStatus rc = settings_scheduler_ApplyState(s.setting_id, &record->set_by[i], on, true);
        if (rc != kov_ok) {
            prv_log("Failed to change a setting");
            if (apply_error == kov_ok) apply_error = rc;
        }
    }
    eOvStatus rc = apply_error;
    if (boundary != kNoBoundary) {
        int32_t seconds = prv_next_boundary(record, boundary, true);
        if (seconds >= 0) {
            // The expiry may be handled late, even past midnight: count what has passed since
            // the boundary on the clock face, never below 0.
            int32_t passed = static_cast<int32_t>(prv_now()) - static_cast<int32_t>(boundary);
            if (passed < -kSecondsPerDay / 2) passed += kSecondsPerDay;
            if (passed < 0) passed = 0;
            int32_t left = seconds > passed ? seconds - passed : 0;
            rc = prv_arm(timer, left, "Next expiration after %d seconds");
        }
    }
    prv_save_states(record);
    return rc;
}

eOvStatus settings_scheduler_HandleSettingsChange(uint32_t setting_id, uint32_t timer,
                                                  tSettingsScheduler *record) {
    prv_log("settings_scheduler_HandleSettingsChange");
    prv_check(record);
    uint32_t index;
    if (setting_id == kSettingSleep)
        index = kSettingsScheduleSleep;
    else if (setting_id == kSettingAod)
        index = kSettingsScheduleAod;
    else
        return kov_ok;
    uint32_t now = prv_now();
    tSettingsSchedule fresh = prv_read_schedule(index);
    tSettingsSchedule &s = record->schedules[index];
    eOvStatus rc = kov_ok;
    if (!prv_same(s, fresh)) {
        bool was_inside = prv_inside(s, now), is_inside = prv_inside(fresh, now);
        s = fresh;
        if (was_inside != is_inside && s.enabled)
            rc = settings_scheduler_ApplyState(s.setting_id, &record->set_by[index], is_inside,
                                               false);
        int32_t seconds = prv_next_boundary(record, now, false);
        if (seconds >= 0) {
            eOvStatus armed = prv_arm(timer, seconds, "Expiration after %d seconds");
            if (rc == kov_ok) rc = armed;
            eOvStatus applied = prv_apply_all(record, now);
            if (rc == kov_ok) rc = applied;
        } else if (Ov_Vos_TimerIsActive(timer)) {
            prv_log("Disabling timer");
            Ov_Vos_TimerDisable(timer);
        }
    } else if (record->set_by[index] != kSetByScheduling) {
        prv_log("Schedule %d set by user", (int)setting_id);
        if (index == kSettingsScheduleAod) {
            bool locked = !Switcher_Settings_IsAodOn() && prv_inside(s, now);
            record->set_by[index] = locked ? kSetByUser : kSetByScheduler;
            prv_log("AOD Setting is %s",
                    locked ? "LOCKED (off-hours will have no effect)" : "NOT LOCKED");
        } else {
            record->set_by[index] = kSetByUser;
        }
    } else {
        prv_log("Schedule %d set by scheduler", (int)setting_id);
        record->set_by[index] = kSetByScheduler;
    }
    prv_save_states(record);
    return rc;
}

// Alarm manager: triggers, snoozes, dismisses and re-announces the alarms of the alarm table on
// the service thread, registers smart-wake windows, and tells its listeners of every change.
#include "services/ov_alarm_mgr.h"

#include <algorithm>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "host/sim/ov_smart_wake.h"
#include "services/ov_countdown.h"
#include "util/ovutil_bits.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// Keeps the alarms going from two stores: the alarm table behind Ov_UserAlarms_*, and s_state,
// which holds the timers, the listeners and the detached snooze alarm. Most public calls take the
// table lock, resolve an id with prv_find and hand over to the internal helpers; timer messages
// and time changes enter through Ov_AlarmMgr_driver_service. prv_recalc_alarm_timer arms one timer
// for the nearest expiry, and when it runs out prv_check_due triggers what is due and arms again.
// Table changes come back through prv_list_changed, which re-arms unless s_state.recalculating is
// set. Ov_AlarmMgr_Init has to run first, since it creates the timers and registers that callback.
constexpr uint32_t kNoticeSize = sizeof(sOvAlarmMgrNotice);
constexpr uint32_t kMaxClassicAlarms = 8;
// Applies to each type other than classic separately, see prv_type_limit.
constexpr uint32_t kMaxAlertsPerType = 3;
constexpr uint32_t kFailsafeWindowS = 1800; // a ringing alarm is dismissed after 30 minutes
// Slack in seconds past the armed expiry before the failsafe concludes that the timer message did
// not come.
constexpr uint32_t kLateArmedS = 5;
// Upper bound for manual snoozes too, which do not count against an alarm's own snooze_num.
constexpr uint8_t kMaxSnoozes = 255;
// Delay before the window check runs again after the smart wake algorithm refused a request.
constexpr uint32_t kSmartWakeRetryMs = 1000;
// The window check looks at no more than this many classic alarms, the soonest ones.
constexpr uint32_t kSmartWakeCandidates = 8;
// A virtual-OS timer counts milliseconds in 32 bits: an alarm further ahead than this is armed
// for this long first and looked at again then.
constexpr uint32_t kMaxArmS = 86400;
// Bounds the due-alarm walks: each round moves strictly forward in time.
constexpr uint32_t kMaxRounds = 4 * 7 * kOvAlarmMaxEntries;

// Shared by the public calls and the service thread. The helpers below read and write it without
// locking, so their callers must hold Ov_UserAlarms_Lock.
sOvAlarmMgrState s_state;

uint32_t prv_now() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

// The low word of an id is the entry's idlo and the high word its revision idhi. The detached
// alarm keeps idlo at 0, so the low word alone tells it from a table entry; the id 0 passes this
// test as well and has to be refused separately.
bool prv_is_detached(uint64_t id) {
    return (uint32_t)id == 0;
}

uint64_t prv_detached_id() {
    return Ov_UserAlarms_IdOf(&s_state.detached);
}

// Makes the ids handed out so far for the detached alarm invalid, because prv_find compares the
// whole id. Send a notice that should carry the old id before calling this.
void prv_raise_detached_revision() {
    s_state.detached.idhi++;
}

// Takes 0 for Sunday: (0 + 6) % 7 = 6 picks the last name, while Monday, 1, gives 7 % 7 = 0, the
// first.
const char *prv_weekday_name(uint32_t day_from_sunday) {
    // Day names count from Monday.
    return Ov_UserAlarms_DayName((day_from_sunday + 6) % 7);
}

// Copies an entry into the public form. The detached flag matters just for the remaining snooze
// time, which is kept in a different place for the detached alarm.
void prv_fill_info(const OvAlarmEntry *entry, bool detached, OvAlarmInfo *info) {
    uint32_t now = prv_now();
    info->alarm_id = Ov_UserAlarms_IdOf(entry);
    // time_enabled packs the time above bit 0 and the enabled flag in bit 0: a time of 25200 that
    // is enabled is stored as 50401.
    info->time = entry->time_enabled >> 1;
    info->day_flags = entry->day_flags;
    info->snooze_sec = entry->snooze_sec;
    info->snooze_max = entry->snooze_num;
    info->enabled = entry->time_enabled & 1;
    info->unix_time = entry->unix_time;
    info->type = entry->alert_type;
    info->smart_wake_mins = entry->smart_wake_mins;
    info->ringing = entry->alert_state;
    if (entry->snz_count == 0) {
        // A marker of its own, because 0 already means a snooze that has run out.
        info->snooze_remaining = kOvAlarmNotSnoozed;
    } else if (entry->unix_time != 0) {
        // Snoozing a dated alarm moves its unix_time to the end of the snooze, so the difference
        // is what remains. The comparison keeps the unsigned subtraction from wrapping once that
        // time has passed.
        info->snooze_remaining = (uint16_t)(entry->unix_time > now ? entry->unix_time - now : 0);
    } else if (detached && Ov_Alarms_EntryEnabled(&s_state.detached) && s_state.snooze_end > now) {
        // The detached copy has no unix_time; its end is in s_state.snooze_end, and its enabled
        // bit is set while the snooze is running.
        info->snooze_remaining = (uint16_t)(s_state.snooze_end - now);
    } else {
        info->snooze_remaining = 0;
    }
    info->snoozes = entry->snz_count;
    info->auto_snoozes = entry->snz_auto;
    info->creation_ts = entry->creation_ts;
    info->smart_woken = entry->is_smart_wake;
}

// The alarm an id names: the detached snooze alarm (low word 0, the whole id matching) or a
// table entry. 0, 1 for an unknown id, 20 for a stale revision.
eOvStatus prv_find(uint64_t *id, bool check_revision, OvAlarmEntry **out_entry,
                   bool *out_detached) {
    *out_entry = nullptr;
    *out_detached = false;
    // An outdated detached id is reported as unknown, not as stale. The id 0 is refused explicitly
    // because the detached alarm's own id is 0 until its revision is first raised.
    if (prv_is_detached(*id)) {
        if (*id != prv_detached_id() || *id == 0) return kov_invalid_param;
        *out_entry = &s_state.detached;
        *out_detached = true;
        return kov_ok;
    }
    // The lookup works on a copy, which comes back as 0 when no such alarm exists. That separates
    // an unknown id, where the caller's id is cleared too, from one with an outdated revision,
    // where the caller's id is left alone.
    uint64_t wanted = *id;
    OvAlarmEntry *entry = Ov_UserAlarms_FindById(&wanted, check_revision);
    if (!entry) {
        if (wanted == 0) {
            *id = 0;
            return kov_invalid_param;
        }
        return kov_alarm_stale_id;
    }
    *out_entry = entry;
    return kov_ok;
}

// Changes to table entries are made on a copy and stored here, so that they pass through the table
// code and reach prv_list_changed. Callers go on using the entry pointer afterwards but read its
// id again, as the id they held may be outdated.
void prv_store(OvAlarmEntry *entry, const OvAlarmEntry &updated) {
    OV_ASSERT_FATAL(Ov_UserAlarms_SetAlarm(entry->index, &updated, prv_now()) == kov_ok);
}

// A slot value of 0 means free, so a low word of 0 would match an empty slot; callers must not
// pass it.
bool prv_smart_registered(uint32_t low, uint32_t *out_slot) {
    for (uint32_t i = 0; i < kOvAlarmSmartWakeSlots; i++) {
        if (s_state.smart_slots[i] == low) {
            if (out_slot) *out_slot = i;
            return true;
        }
    }
    return false;
}

// Forgets the registration on this side only. The algorithm is not told, but a callback that still
// arrives finds no slot and is ignored by Ov_AlarmMgr_SmartAlarmCallback.
void prv_clear_smart_registration(const OvAlarmEntry *entry) {
    uint32_t slot = 0;
    if (entry->idlo == 0 || !prv_smart_registered(entry->idlo, &slot)) return;
    s_state.smart_slots[slot] = 0;
    Ov_DebugLog_Log(kov_log_info, "%s: Clearing alarm_id %16.16llx from smart wake algo.",
                    "prv_ClearSmartWakeRegistrationIfNeeded",
                    (unsigned long long)Ov_UserAlarms_IdOf(entry));
}

// Removes a table entry or switches the detached alarm off, and clears the caller's id. After a
// table deletion the entry pointer must not be used again, since later entries move up by one
// position.
eOvStatus prv_alarm_mgr_delete(uint64_t *id, OvAlarmEntry *entry, bool detached) {
    Ov_DebugLog_Log(kov_log_info, "%s: alarm_id %16.16llx deleted.", "prv_alarm_mgr_delete",
                    (unsigned long long)*id);
    if (detached) {
        if (Ov_Vos_TimerIsActive(s_state.snooze_timer)) Ov_Vos_TimerDisable(s_state.snooze_timer);
        s_state.detached.time_enabled &= ~1u;
        s_state.detached.alert_state = 0;
        // The notice goes out before the revision is raised, so listeners receive the id they
        // already know; from then on that id no longer resolves.
        AlarmsNotifyInternal(kOvAlarmNoticeChanged, prv_detached_id(), 0);
        prv_raise_detached_revision();
    } else {
        OV_ASSERT_FATAL(Ov_UserAlarms_DeleteAt(entry->index, prv_now()) == kov_ok);
        Ov_UserAlarms_Save();
    }
    *id = 0;
    return kov_ok;
}

// Ends the ringing in one of three ways: a smart-woken alarm just goes quiet, a one-off is
// deleted, and the others stay in the table for their next time. kov_alarm_deleted is a regular
// outcome here and tells the caller that the entry is gone.
eOvStatus prv_alarm_mgr_dismiss(uint64_t *id, OvAlarmEntry *entry, bool detached) {
    if (!entry->alert_state) return kov_alarm_not_ringing;
    // is_smart_wake stays set on purpose: for a repeating alarm it tells AlarmTriggeredInternal at
    // the real time that the user has already been woken, so that it does not ring twice for one
    // occurrence.
    if (!detached && entry->is_smart_wake) {
        OvAlarmEntry updated = *entry;
        updated.alert_state = 0;
        prv_store(entry, updated);
        *id = Ov_UserAlarms_IdOf(entry);
        return kov_ok;
    }
    // The detached copy and a dated alarm without repeat days have no further occurrence, so
    // nothing is left to keep.
    if (detached || (entry->unix_time != 0 && !Ov_Alarms_EntryRepeats(entry))) {
        prv_alarm_mgr_delete(id, entry, detached);
        return kov_alarm_deleted;
    }
    Ov_DebugLog_Log(kov_log_info, "%s: alarm_id %16.16llx dismissed.", "prv_alarm_mgr_dismiss",
                    (unsigned long long)*id);
    uint32_t now = prv_now();
    OvAlarmEntry updated = *entry;
    updated.alert_state = 0;
    // Both snooze counters start afresh, so the next occurrence has its full number of automatic
    // snoozes again.
    updated.snz_auto = 0;
    updated.snz_count = 0;
    if (updated.unix_time != 0) {
        // A dated alarm that repeats carries its next date itself, so the date has to be moved
        // past now; otherwise it would still name the occurrence just dismissed.
        updated.unix_time = Ov_UserAlarms_NextOccurrence(entry, now);
        updated.creation_ts = 0;
    } else {
        updated.creation_ts = now;
    }
    prv_store(entry, updated);
    *id = Ov_UserAlarms_IdOf(entry);
    Ov_UserAlarms_Save();
    return kov_ok;
}

// Handles one alarm whose time has come, or which the smart wake algorithm wants to ring early. It
// may be called again for an alarm that is already ringing; that sends no second triggered notice.
void AlarmTriggeredInternal(uint32_t position, uint32_t time, bool by_smart_wake) {
    OvAlarmEntry *entry = Ov_UserAlarms_GetAt(position);
    if (!entry) {
        OV_LOGE("%s retrieval of alarm at index:%d failed!", "AlarmTriggeredInternal",
                (int)position);
        return;
    }
    // Done ahead of the early returns, so a registration ends with the first trigger of either
    // kind and a late callback for it is ignored.
    prv_clear_smart_registration(entry);
    OvAlarmEntry updated = *entry;
    if (entry->alert_state) {
        // The real trigger after a smart wake-up: it keeps ringing, now as itself.
        if (entry->is_smart_wake && !by_smart_wake) {
            // With the flag cleared, a later dismissal takes the normal path and moves the alarm
            // to its next occurrence instead of merely silencing it.
            updated.is_smart_wake = 0;
            prv_store(entry, updated);
        }
        return;
    }
    // Example: an alarm for 7:00 rang at 6:40 and was dismissed at 6:41. It is quiet but still
    // flagged, so at 7:00 it is moved on to its next day without ringing.
    if (entry->is_smart_wake && Ov_Alarms_EntryRepeats(entry)) {
        if (by_smart_wake) return;
        // Woken early and already dismissed: the real time only moves it to its next day.
        updated.alert_state = 1;
        // prv_alarm_mgr_dismiss refuses an entry that is not ringing and takes the short path for
        // a smart-woken one, so both fields are set to get the full dismissal.
        updated.is_smart_wake = 0;
        prv_store(entry, updated);
        uint64_t id = Ov_UserAlarms_IdOf(entry);
        prv_alarm_mgr_dismiss(&id, entry, false);
        return;
    }
    updated.alert_state = 1;
    updated.is_smart_wake = by_smart_wake ? 1 : 0;
    // A time-of-day alarm without repeat days switches itself off as it rings, but stays in the
    // table and can be enabled again.
    if (updated.unix_time == 0 && !Ov_Alarms_EntryRepeats(&updated)) updated.time_enabled &= ~1u;
    prv_store(entry, updated);
    Ov_UserAlarms_Save();
    // Read after the store, so that listeners get an id that resolves to the entry as it is now.
    uint64_t id = Ov_UserAlarms_IdOf(entry);
    Ov_DebugLog_Log(kov_log_info,
                    "%s: Notifying alarm_id: %16.16llx at index %d triggered at %u, "
                    "is_smart_wake:%u.",
                    "AlarmTriggeredInternal", (unsigned long long)id, (int)position, (unsigned)time,
                    (unsigned)updated.is_smart_wake);
    AlarmsNotifyInternal(kOvAlarmNoticeTriggered, id, time);
}

void prv_recalc_alarm_timer(uint32_t from);

// Triggers every alarm due between the processed-up-to time and now, then (with recalculate)
// arms the timer for the next one. Answers now.
uint32_t prv_check_due(bool recalculate) {
    // The triggers below store entries, and each store calls prv_list_changed. The flag keeps
    // those calls from starting a recalculation in the middle of this walk.
    s_state.recalculating = true;
    uint32_t now = prv_now();
    uint32_t processed = Ov_UserAlarms_GetProcessedUpTo();
    // 0 means that there is no mark to search from. A mark ahead of now, as after the clock was
    // set back, also skips the walk; prv_restart pulls the mark back for that case.
    if (processed != 0 && processed <= now) {
        uint32_t from = processed;
        OvAlarmNext next;
        for (uint32_t round = 0; round < kMaxRounds; round++) {
            // Finds the nearest expiry after the given time together with a mask of the positions
            // that share it. With the mark at 1000, now 1200 and alarms at 1060 and 1150, two
            // rounds trigger them in order and the third finds nothing due.
            if (Ov_UserAlarms_FindNext(from, 0, &next, false) != kov_ok || next.expiry > now) break;
            for (uint32_t position = 0; position < kOvAlarmMaxEntries; position++) {
                // Bit n stands for table position n, so a mask of 5 triggers positions 0 and 2. A
                // trigger does not delete entries, which keeps the positions valid through the
                // loop.
                if (next.mask & (1u << position))
                    AlarmTriggeredInternal(position, next.expiry, false);
            }
            from = next.expiry;
        }
        // What was triggered is handled: the next search starts after it.
        if (from != processed) Ov_UserAlarms_MarkProcessedUpTo(from);
    }
    if (recalculate) prv_recalc_alarm_timer(now);
    s_state.recalculating = false;
    return now;
}

void prv_alarm_mgr_smart_wake_check(uint32_t now);

// Looks for the next expiry from the given time and arms next_timer for it. Expiries that turn out
// to be due are triggered first and the search is repeated, so the loop ends with a future alarm
// armed or with the timer off.
void prv_recalc_alarm_timer(uint32_t from) {
    uint32_t a = from;
    for (uint32_t round = 0; round < kMaxRounds; round++) {
        uint32_t processed = Ov_UserAlarms_GetProcessedUpTo();
        // Starts from the earlier of the two times, so an alarm between the processed mark and the
        // given time is not passed over.
        uint32_t start = processed != 0 && processed <= a ? processed : a;
        OvAlarmNext next;
        if (Ov_UserAlarms_FindNext(start, 0, &next, false) != kov_ok) {
            Ov_DebugLog_Log(kov_log_info, "No upcoming alarms. Disabling alarm");
            Ov_Vos_TimerDisable(s_state.next_timer);
            Ov_UserAlarms_MarkProcessedUpTo(0);
            s_state.last_armed = 0;
            break;
        }
        uint32_t now = prv_now();
        if (next.expiry > now) {
            // The nearest expiry is still ahead, so everything up to now counts as handled.
            Ov_UserAlarms_SetProcessedUpTo(now);
            // Each table change leads here, so a timer already running for the same expiry is left
            // alone. Code that needs it armed again regardless first sets last_armed to 0, as
            // prv_restart does.
            if (next.expiry != s_state.last_armed) {
                s_state.last_armed = next.expiry;
                Ov_DebugLog_Log(kov_log_info,
                                "%s: Vos timer set to %d sec from now for next alarm: %u:%02u %s, "
                                "ts:%u.",
                                "prv_recalc_alarm_timer", (int)(next.expiry - now),
                                (unsigned)(next.seconds_of_day / 3600),
                                (unsigned)(next.seconds_of_day / 60 % 60),
                                prv_weekday_name(next.day_index), (unsigned)next.expiry);
                uint32_t ahead = next.expiry - now;
                // An alarm three days ahead, 259200 seconds, is armed for 86400. When that runs
                // out nothing is due, and the recalculation arms the next stretch.
                if (ahead > kMaxArmS) ahead = kMaxArmS;
                OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_state.next_timer, ahead * 1000) ==
                                kov_ok);
            }
            break;
        }
        // Due already: handle it, then look again from now.
        Ov_UserAlarms_MarkProcessedUpTo(next.expiry - 1);
        // prv_check_due leaves the flag false, yet this function may itself be running inside an
        // outer prv_check_due that still needs it set.
        bool was_recalculating = s_state.recalculating;
        // Called with false so that the two functions do not recurse into each other. The mark was
        // just put one second before the expiry, and because the search looks strictly after the
        // mark, the alarm is found.
        prv_check_due(false);
        s_state.recalculating = was_recalculating;
        a = now;
    }
    // Smart wake windows depend on the same table and clock, so they are looked at again after
    // each recalculation.
    prv_alarm_mgr_smart_wake_check(prv_now());
    Ov_UserAlarms_Save();
}

// Every change of the table re-arms the timer (unless a recalculation runs) and is announced.
void prv_list_changed(uint32_t, uint32_t, const uint64_t *alarm_id) {
    if (!s_state.recalculating) prv_recalc_alarm_timer(prv_now());
    // Sent even while a recalculation is running, when just the re-arming is held back. A change
    // that names no alarm is announced with id 0.
    AlarmsNotifyInternal(kOvAlarmNoticeChanged, alarm_id ? *alarm_id : 0, 0);
}

// Runs when a listener's channel closes. user_data is the address of its slot in
// s_state.listeners, as passed by Ovpub_AlarmMgr_Register; writing 0 there frees the slot for
// another listener.
uint32_t prv_listener_closed(void *user_data) {
    int32_t *slot = (int32_t *)user_data;
    Ov_UserAlarms_Lock();
    *slot = 0;
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

// Brings everything in line with the wall clock, at start-up and after each time change.
void prv_restart() {
    Ov_DebugLog_Log(kov_log_info, "Restarting alarms");
    // The running timer was set for a span measured by the old clock. Clearing this makes the
    // recalculation arm it again even if the next expiry is the same.
    s_state.last_armed = 0;
    uint32_t now = prv_now();
    uint32_t processed = Ov_UserAlarms_GetProcessedUpTo();
    // A clock set back pulls the mark back to now, so that coming alarms are not taken for
    // handled. A clock set forward leaves the mark, so alarms in the skipped span are triggered
    // below.
    Ov_UserAlarms_SetProcessedUpTo(processed < now ? processed : now);
    prv_check_due(true);
    if (Ov_Alarms_EntryEnabled(&s_state.detached) && Ov_Vos_TimerIsActive(s_state.snooze_timer)) {
        // A snooze lasts a span of time and not until a clock time, so its end is worked out again
        // from what the timer has left: 240000 ms left puts it at now + 240. The difference is
        // taken as signed, so an overdue timer counts as 0.
        int32_t left_ms = (int32_t)Ov_Vos_TimeDiff(Ov_Vos_TimerGetExpiry(s_state.snooze_timer),
                                                   Ov_Vos_TimeGetMs());
        s_state.snooze_end = prv_now() + (left_ms > 0 ? (uint32_t)left_ms / 1000 : 0);
    }
}

void prv_snooze_expired() {
    // An expiry message can still be waiting in the queue after the snooze was deleted; it is
    // dropped here.
    if (!Ov_Alarms_EntryEnabled(&s_state.detached) || s_state.snooze_end == 0) return;
    uint32_t now = prv_now();
    if (s_state.snooze_end > now) {
        // The timer ran ahead of the wall clock's second: look again when the end is reached.
        Ov_Vos_TimerEnableRelNow(s_state.snooze_timer, (s_state.snooze_end - now) * 1000);
        return;
    }
    // While ringing, the detached alarm has its enabled bit off and alert_state at 1; while
    // waiting it is the other way round.
    s_state.detached.time_enabled &= ~1u;
    s_state.detached.alert_state = 1;
    // The change is announced under the old id, then the revision is raised and the trigger is
    // sent under the new one. Listeners have to use the new id to snooze or dismiss.
    AlarmsNotifyInternal(kOvAlarmNoticeChanged, prv_detached_id(), 0);
    prv_raise_detached_revision();
    uint64_t id = prv_detached_id();
    AlarmsNotifyInternal(kOvAlarmNoticeTriggered, id, now);
    s_state.snooze_end = 0;
    Ov_DebugLog_Log(kov_log_info, "%s: Notifying system that alarm_id: %16.16llx triggered at %u.",
                    "SnoozeExpired", (unsigned long long)id, (unsigned)now);
}

// Repeats the triggered notice for an alarm that is already ringing and changes no state.
void prv_announce(uint64_t id, uint32_t time) {
    Ov_DebugLog_Log(kov_log_info, "%s: alarm_id %16.16llx expired msg sent.",
                    "prv_alarm_mgr_failsafe_timer_expired", (unsigned long long)id);
    AlarmsNotifyInternal(kOvAlarmNoticeTriggered, id, time);
}

// Runs on the minute timer. It announces ringing alarms again in case a notice was lost, ends
// time-of-day alarms that rang too long, and checks that the next-alarm timer did fire.
void prv_alarm_mgr_failsafe_timer_expired() {
    uint32_t now = prv_now();
    // While the detached alarm rings, the ringing table entries are not announced or timed out.
    if (s_state.detached.alert_state) {
        prv_announce(prv_detached_id(), 0);
    } else {
        // The position is advanced inside the loop, since a dismissal may remove the entry at it.
        for (uint32_t position = 0; position < Ov_UserAlarms_GetCount();) {
            OvAlarmEntry *entry = Ov_UserAlarms_GetAt(position);
            if (!entry->alert_state) {
                position++;
                continue;
            }
            uint64_t id = Ov_UserAlarms_IdOf(entry);
            // Dated alarms are announced again without the 30-minute limit.
            if (entry->unix_time != 0) {
                prv_announce(id, entry->unix_time);
                position++;
                continue;
            }
            // Searching from 30 minutes back tells how long the alarm has rung. For a daily 7:00
            // alarm at 7:20 the search from 6:50 finds today's 7:00, so it is announced; at 7:31
            // the search from 7:01 finds tomorrow's, so it is dismissed.
            uint32_t occurrence = Ov_UserAlarms_NextOccurrence(entry, now - kFailsafeWindowS);
            if (occurrence <= now) {
                prv_announce(id, occurrence);
                position++;
                continue;
            }
            Ov_DebugLog_Log(kov_log_warning,
                            "%s: alarm_id %16.16llx dismissed as >30 mins expired.",
                            "prv_alarm_mgr_failsafe_timer_expired", (unsigned long long)id);
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__,
                       "prv_alarm_mgr_failsafe_timer_expired", "false");
            uint32_t count = Ov_UserAlarms_GetCount();
            prv_alarm_mgr_dismiss(&id, entry, false);
            // A dismissal that deleted the entry moved the next one into this position.
            if (Ov_UserAlarms_GetCount() == count) position++;
        }
    }
    // An armed expiry more than five seconds in the past means that its timer message was not
    // handled; the check then does that work late and arms the timer anew.
    if (s_state.last_armed != 0 && s_state.last_armed + kLateArmedS < now) {
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__,
                   "prv_alarm_mgr_failsafe_timer_expired", "last_armed + 5 >= now");
        prv_check_due(true);
    }
}

// Position and expiry are sorted as a pair so that the table itself keeps its order.
struct sOvSmartCandidate {
    uint32_t position;
    uint32_t expiry;
};

// Registers the alarms whose smart wake window is open now and arms smart_timer for the start of
// the nearest window ahead. It can be run at any time, as alarms already registered are skipped.
void prv_alarm_mgr_smart_wake_check(uint32_t now) {
    sOvSmartCandidate candidates[kOvAlarmMaxEntries];
    uint32_t count = 0;
    for (uint32_t position = 0; position < Ov_UserAlarms_GetCount(); position++) {
        const OvAlarmEntry *entry = Ov_UserAlarms_GetAt(position);
        uint32_t expiry = 0;
        if (entry->alert_type != kOvAlarmTypeClassic ||
            !Ov_UserAlarms_NextExpiryOf(entry, now, 0, true, &expiry))
            continue;
        candidates[count++] = {position, expiry};
    }
    // The stable sort keeps alarms with the same expiry in table order.
    std::stable_sort(
        candidates, candidates + count,
        [](const sOvSmartCandidate &a, const sOvSmartCandidate &b) { return a.expiry < b.expiry; });
    if (count > kSmartWakeCandidates) count = kSmartWakeCandidates;
    bool have_window = false;
    uint32_t earliest = 0;
    // The index is lowered in the condition, so the walk goes from the latest candidate to the
    // soonest and an empty list runs no round.
    for (uint32_t i = count; i-- > 0;) {
        const OvAlarmEntry *entry = Ov_UserAlarms_GetAt(candidates[i].position);
        // An alarm that was already woken early must not be registered again for the same
        // occurrence.
        if (!Ov_Alarms_EntryEnabled(entry) || entry->smart_wake_mins == 0 || entry->is_smart_wake)
            continue;
        uint32_t occurrence = Ov_UserAlarms_NextOccurrence(entry, now);
        // For an alarm at 7:00 with smart_wake_mins 30 the window opens at 6:30 and closes just
        // before 7:00.
        uint32_t window_start = occurrence - (uint32_t)entry->smart_wake_mins * 60;
        if (now >= window_start && now < occurrence) {
            if (prv_smart_registered(entry->idlo, nullptr)) continue;
            if (Ov_SmartWake_Request(entry->idlo, entry->smart_wake_mins,
                                     Ov_AlarmMgr_SmartAlarmCallback) != kov_ok) {
                // smart_timer now serves the retry, so the function leaves before the code below
                // could set it for a later window. The retry repeats the whole check.
                Ov_Vos_TimerEnableRelNow(s_state.smart_timer, kSmartWakeRetryMs);
                return;
            }
            Ov_DebugLog_Log(kov_log_info, "%s: Registered alarm_id %16.16llx with smart wake algo.",
                            "prv_DoSmartWakeRegistrationIfNeeded",
                            (unsigned long long)Ov_UserAlarms_IdOf(entry));
            for (uint32_t &slot : s_state.smart_slots) {
                if (slot == 0) {
                    // The low word is kept because the callback names the alarm by it, and it does
                    // not depend on the revision.
                    slot = entry->idlo;
                    break;
                }
            }
        } else {
            if (window_start > now && (!have_window || window_start < earliest)) {
                have_window = true;
                earliest = window_start;
            }
            // Outside its window an alarm holds no registration, for example after its time was
            // edited.
            prv_clear_smart_registration(entry);
        }
    }
    if (have_window) {
        uint32_t seconds = earliest - now;
        if (seconds < 1) seconds = 1;
        Ov_DebugLog_Log(kov_log_info,
                        "%s: Vos timer set to %d sec from now for next smart alarm window start at "
                        "ts:%u.",
                        "prv_alarm_mgr_smart_wake_check", (int)seconds, (unsigned)earliest);
        Ov_Vos_TimerEnableRelNow(s_state.smart_timer, seconds * 1000);
    } else if (Ov_Vos_TimerIsActive(s_state.smart_timer)) {
        Ov_DebugLog_Log(kov_log_info, "No upcoming smart alarm windows. Disabling Vos timer");
        Ov_Vos_TimerDisable(s_state.smart_timer);
    }
}

// Snoozes a ringing alarm in one of three ways: the detached alarm is started again in place, a
// dated entry has its date moved, and a time-of-day entry moves on while a detached copy takes
// over the snooze. An alarm with no snoozes left is dismissed instead.
eOvStatus AlarmSnoozeInternal(uint64_t *id, bool automatic) {
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(id, true, &entry, &detached);
    if (status != kov_ok) return status;
    Ov_DebugLog_Log(kov_log_info, "%s: alarm_id: %16.16llx at index %d snoozed.",
                    "AlarmSnoozeInternal", (unsigned long long)*id, (int)entry->index);
    if (!entry->alert_state) return kov_alarm_not_ringing;
    // Only automatic snoozes use up snooze_num. With snooze_num 3, three automatic ones pass and
    // the fourth, 3 + 1 > 3, dismisses the alarm. A snooze_num of 0 dismisses at the first attempt
    // of either kind.
    if ((uint32_t)entry->snz_auto + (automatic ? 1 : 0) > entry->snooze_num ||
        entry->snooze_num == 0 || entry->snz_count >= kMaxSnoozes) {
        prv_alarm_mgr_dismiss(id, entry, detached);
        // Returned whenever the snooze became a dismissal, even if the entry itself stays in the
        // table for its next occurrence.
        return kov_alarm_deleted;
    }
    uint32_t now = prv_now();
    if (detached) {
        // Listeners hear of the change under the old id before it becomes invalid. The caller's id
        // is cleared; Ovpub_AlarmMgr_GetActiveAlarm gives the new one.
        AlarmsNotifyInternal(kOvAlarmNoticeChanged, prv_detached_id(), 0);
        prv_raise_detached_revision();
        *id = 0;
    } else {
        if (entry->alert_type > kOvAlarmTypeAlert) return kov_alarm_cannot_snooze;
        if (entry->unix_time != 0) {
            OvAlarmEntry updated = *entry;
            updated.snz_count++;
            if (automatic) updated.snz_auto++;
            // The dated entry itself carries the end of the snooze, so the normal next-alarm timer
            // rings it again and the snooze is saved with the table.
            updated.unix_time = now + updated.snooze_sec;
            updated.alert_state = 0;
            prv_store(entry, updated);
            Ov_UserAlarms_Save();
            *id = Ov_UserAlarms_IdOf(entry);
            return kov_ok;
        }
        // A time-of-day alarm moves on to its next occurrence; a detached copy rings again
        // after the snooze.
        uint32_t previous_revision = s_state.detached.idhi;
        // Copied before the dismissal, which clears the ringing state and counters and may move or
        // delete the entry.
        OvAlarmEntry copy = *entry;
        prv_alarm_mgr_dismiss(id, entry, false);
        // There is one detached alarm, so a snooze still waiting there is replaced.
        s_state.detached = copy;
        s_state.detached.idlo = 0;
        // The assignment above overwrote the revision with that of the table entry. Continuing
        // from the saved one keeps ids of the earlier detached alarm from matching the new one.
        s_state.detached.idhi = previous_revision + 1;
        // The copy counts its own snoozes from 0; the step shared with the detached case below
        // makes this the first.
        s_state.detached.snz_count = 0;
        s_state.detached.snz_auto = 0;
        s_state.detached.is_smart_wake = 0;
        s_state.detached.smart_wake_mins = 0;
    }
    OvAlarmEntry &snoozed = s_state.detached;
    Ov_DebugLog_Log(kov_log_info, "%s: alarm_id %16.16llx snoozed.", "AlarmSnoozeInternal",
                    (unsigned long long)prv_detached_id());
    snoozed.alert_state = 0;
    snoozed.time_enabled |= 1u;
    snoozed.snz_count++;
    if (automatic) snoozed.snz_auto++;
    // The end is kept in wall-clock seconds for the remaining time and for the check in
    // prv_snooze_expired, while the timer runs in milliseconds.
    s_state.snooze_end = now + snoozed.snooze_sec;
    if (Ov_Vos_TimerEnableRelNow(s_state.snooze_timer, (uint32_t)snoozed.snooze_sec * 1000) !=
        kov_ok)
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "AlarmSnoozeInternal",
                   "status == kov_ok");
    return kov_ok;
}

// The entries of one type, for the limits per type.
uint32_t prv_count_type(uint32_t type) {
    uint32_t count = 0;
    for (uint32_t position = 0; position < Ov_UserAlarms_GetCount(); position++) {
        if (Ov_UserAlarms_GetAt(position)->alert_type == type) count++;
    }
    return count;
}

uint32_t prv_type_limit(uint32_t type) {
    return type == kOvAlarmTypeClassic ? kMaxClassicAlarms : kMaxAlertsPerType;
}

// Takes over just the fields a caller may set. Id, ringing state and snooze counters keep the
// values already in the entry, so an edit has to start from a copy of the stored one.
void prv_entry_from_info(const OvAlarmInfo *info, OvAlarmEntry *entry) {
    entry->time_enabled = (info->time << 1) | (info->enabled ? 1u : 0u);
    entry->day_flags = (uint8_t)info->day_flags;
    entry->snooze_sec = info->snooze_sec;
    entry->snooze_num = info->snooze_max;
    entry->unix_time = info->unix_time;
    entry->alert_type = info->type;
    entry->smart_wake_mins = info->smart_wake_mins;
}

bool prv_type_matches(uint32_t filter, uint32_t type) {
    if (filter == kOvAlarmTypeAll) return true;
    // A range test, so it relies on the order of the type values from alert to timer.
    if (filter == kOvAlarmTypeAllAlerts)
        return type >= kOvAlarmTypeAlert && type <= kOvAlarmTypeTimer;
    return type == filter;
}

} // namespace

// Sends one message to each open listener channel; a slot of 0 is free. A failed send is logged
// and the remaining listeners still get theirs.
void AlarmsNotifyInternal(int16_t subtype, uint64_t alarm_id, uint32_t time) {
    for (int32_t channel : s_state.listeners) {
        if (channel == 0) continue;
        sOvAlarmMgrNotice notice = {(uint32_t)channel, 0, alarm_id, time, 0};
        eOvStatus status = Ov_Vos_MsgChannelSend(channel, kov_msg_alarm_mgr, subtype,
                                                 Ov_Vos_TimeGetMs(), &notice, sizeof notice);
        if (status != kov_ok)
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "AlarmsNotifyInternal",
                       "status == kov_ok");
    }
}

// Answers the channel, which is above 0, or -1 when the queue cannot be used or the channel does
// not open, or -2 when all listener slots are taken.
int32_t Ovpub_AlarmMgr_Register(uint32_t queue) {
    if (!Ov_Vos_MsgQueueCanAccess(queue, Ov_Vos_ProcessGetCurrentId()) ||
        Ov_Vos_MsgQueueGetMaxPayload(queue) < kNoticeSize)
        return -1;
    Ov_UserAlarms_Lock();
    int32_t result = -2;
    for (int32_t &slot : s_state.listeners) {
        if (slot != 0) continue;
        int32_t channel =
            Ov_Vos_MsgChannelOpen(queue, kov_msg_alarm_mgr, prv_listener_closed, &slot);
        if (channel > 0) slot = channel;
        result = channel > 0 ? channel : -1;
        break;
    }
    Ov_UserAlarms_Unlock();
    return result;
}

eOvStatus Ovpub_AlarmMgr_Unregister(int32_t channel) {
    // The slot is not cleared here; the close callback given at registration does that.
    return Ov_Vos_MsgChannelClose(channel);
}

bool Ovpub_AlarmMgr_IsValidChannel(int32_t channel) {
    return Ov_Vos_MsgChannelIsValid(channel, kov_msg_alarm_mgr);
}

// Creates an alarm for kOvAlarmNewId, otherwise replaces the settings of the named one. On success
// info is filled again from the table, so the caller has the current id.
eOvStatus Ovpub_AlarmMgr_SetAlarm(OvAlarmInfo *info) {
    if (!info) return kov_invalid_param;
    if (info->type > kOvAlarmTypeTimer) return kov_alarm_not_ringing;
    // An alarm that may be snoozed needs a snooze length; with 0 seconds it would be due again at
    // once.
    if ((info->type == kOvAlarmTypeClassic || info->type == kOvAlarmTypeAlert) &&
        info->snooze_max > 0 && info->snooze_sec == 0)
        return kov_alarm_not_ringing;
    Ov_UserAlarms_Lock();
    uint32_t now = prv_now();
    eOvStatus status = kov_ok;
    uint32_t position = 0;
    if (info->alarm_id == kOvAlarmNewId) {
        if (prv_count_type(info->type) >= prv_type_limit(info->type)) {
            Ov_UserAlarms_Unlock();
            return kov_alarm_no_room;
        }
        OvAlarmEntry entry = {};
        prv_entry_from_info(info, &entry);
        if (info->creation_ts != 0)
            Ov_DebugLog_Log(kov_log_debug, "WITH_DESIGNER: COPY CREATION TIMESTAMP [%d] ALSO",
                            (int)info->creation_ts);
        if (Ov_UserAlarms_SetNew(&entry, now) != kov_ok) status = kov_alarm_table_error;
        // A new entry is appended, so it is the last one. The position is used only if the store
        // succeeded.
        position = Ov_UserAlarms_GetCount() - 1;
    } else {
        uint64_t id = info->alarm_id;
        OvAlarmEntry *stored = Ov_UserAlarms_FindById(&id, true);
        if (!stored) {
            // Passes the lookup's verdict back: 0 when the alarm does not exist, otherwise the id
            // was merely outdated.
            info->alarm_id = id;
            Ov_UserAlarms_Unlock();
            return id == 0 ? kov_invalid_param : kov_alarm_stale_id;
        }
        // The limit counts only when the type changes. With eight classic alarms stored, each can
        // still be edited as a classic alarm.
        if (stored->alert_type != info->type &&
            prv_count_type(info->type) >= prv_type_limit(info->type)) {
            Ov_UserAlarms_Unlock();
            return kov_alarm_no_room;
        }
        OvAlarmEntry entry = *stored;
        prv_entry_from_info(info, &entry);
        if (info->unix_time == 0) entry.creation_ts = now;
        position = stored->index;
        if (Ov_UserAlarms_SetAlarm(position, &entry, now) != kov_ok) status = kov_alarm_table_error;
    }
    if (status == kov_ok) {
        Ov_UserAlarms_Save();
        OvAlarmEntry *entry = Ov_UserAlarms_GetAt(position);
        OV_ASSERT_FATAL(entry != nullptr);
        prv_fill_info(entry, false, info);
        // A date already in the past rings at once. If the store already led to the trigger,
        // AlarmTriggeredInternal finds the alarm ringing and sends no second notice. The info is
        // filled again to show the ringing state.
        if (entry->unix_time != 0 && entry->unix_time < now) {
            AlarmTriggeredInternal(position, entry->unix_time, false);
            prv_fill_info(Ov_UserAlarms_GetAt(position), false, info);
        }
    }
    Ov_UserAlarms_Unlock();
    return status;
}

// Without alarm_id the id is taken from out_info. The revision is not checked, so an outdated id
// still finds its alarm and the answer carries the current one.
eOvStatus Ovpub_AlarmMgr_GetAlarm(const uint64_t *alarm_id, OvAlarmInfo *out_info) {
    if (!out_info) return kov_invalid_param;
    uint64_t id = alarm_id ? *alarm_id : out_info->alarm_id;
    Ov_UserAlarms_Lock();
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(&id, false, &entry, &detached);
    if (status == kov_ok) prv_fill_info(entry, detached, out_info);
    Ov_UserAlarms_Unlock();
    return status == kov_ok ? kov_ok : kov_invalid_param;
}

// Reports the detached alarm even when none is snoozed or ringing, so callers have to look at the
// enabled and ringing fields.
eOvStatus Ovpub_AlarmMgr_GetActiveAlarm(OvAlarmInfo *out_info) {
    if (!out_info) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    prv_fill_info(&s_state.detached, true, out_info);
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

namespace {

// Token and message are looked up by table index, so the detached alarm is refused. An outdated
// revision is accepted.
eOvStatus prv_get_text(const uint64_t *alarm_id, bool token, uint16_t buffer_size, void *buffer,
                       uint16_t *out_length) {
    if (!alarm_id || prv_is_detached(*alarm_id)) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    uint64_t id = *alarm_id;
    OvAlarmEntry *entry = Ov_UserAlarms_FindById(&id, false);
    eOvStatus status = kov_invalid_param;
    if (entry) {
        status = token ? Ov_UserAlarms_GetToken(entry->index, buffer_size, buffer, out_length)
                       : Ov_UserAlarms_GetMessage(entry->index, buffer_size, buffer, out_length);
    }
    Ov_UserAlarms_Unlock();
    return status;
}

} // namespace

eOvStatus Ovpub_AlarmMgr_GetToken(const uint64_t *alarm_id, uint16_t buffer_size, void *buffer,
                                  uint16_t *out_length) {
    return prv_get_text(alarm_id, true, buffer_size, buffer, out_length);
}

eOvStatus Ovpub_AlarmMgr_GetMessage(const uint64_t *alarm_id, uint16_t buffer_size, void *buffer,
                                    uint16_t *out_length) {
    return prv_get_text(alarm_id, false, buffer_size, buffer, out_length);
}

// Lists dated alarms whose time has passed first, oldest first, then the others by their next
// expiry.
eOvStatus Ovpub_AlarmMgr_Enumerate(uint32_t type_filter, uint32_t maximum, uint64_t *out_ids,
                                   uint32_t *out_count) {
    if (!out_ids || !out_count) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    uint32_t now = prv_now();
    struct sOvListed {
        uint32_t position;
        uint32_t key;
    };
    sOvListed past[kOvAlarmMaxEntries], future[kOvAlarmMaxEntries];
    uint32_t past_count = 0, future_count = 0;
    for (uint32_t position = 0; position < Ov_UserAlarms_GetCount(); position++) {
        const OvAlarmEntry *entry = Ov_UserAlarms_GetAt(position);
        if (!prv_type_matches(type_filter, entry->alert_type)) continue;
        if (entry->unix_time != 0 && entry->unix_time <= now) {
            past[past_count++] = {position, entry->unix_time};
            continue;
        }
        // The largest key places an entry without a coming expiry, such as a disabled one, after
        // the rest.
        uint32_t expiry = 0xFFFFFFFF;
        // The search looks strictly after the given time, so starting one second earlier includes
        // an alarm due right now.
        Ov_UserAlarms_NextExpiryOf(entry, now - 1, 0, true, &expiry);
        future[future_count++] = {position, expiry};
    }
    auto by_key = [](const sOvListed &a, const sOvListed &b) { return a.key < b.key; };
    std::stable_sort(past, past + past_count, by_key);
    std::stable_sort(future, future + future_count, by_key);
    uint32_t count = 0;
    // Both loops share one count, so past alarms use up the maximum first. The count handed back
    // is the number of ids written, not the number that matched.
    for (uint32_t i = 0; i < past_count && count < maximum; i++)
        out_ids[count++] = Ov_UserAlarms_IdOf(Ov_UserAlarms_GetAt(past[i].position));
    for (uint32_t i = 0; i < future_count && count < maximum; i++)
        out_ids[count++] = Ov_UserAlarms_IdOf(Ov_UserAlarms_GetAt(future[i].position));
    *out_count = count;
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

eOvStatus Ovpub_AlarmMgr_SetEnabled(uint64_t *alarm_id, bool enable) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(alarm_id, true, &entry, &detached);
    // Switching off a ringing alarm dismisses it first. If that deleted it, kov_alarm_deleted
    // skips the block below and is returned to the caller.
    if (status == kov_ok && entry->alert_state && !enable) {
        status = prv_alarm_mgr_dismiss(alarm_id, entry, detached);
        if (status == kov_ok && !detached) {
            uint64_t id = *alarm_id;
            // The dismissal changed the entry, so it is looked up again by its new id before it is
            // switched off.
            entry = Ov_UserAlarms_FindById(&id, false);
        }
    }
    if (status == kov_ok) {
        uint32_t position = detached ? s_state.detached.index : entry->index;
        OvAlarmEntry *target = Ov_UserAlarms_GetAt(position);
        if (!target) {
            status = kov_invalid_param;
        } else if (Ov_UserAlarms_SetEnabledAt(position, enable, prv_now()) != kov_ok) {
            status = kov_alarm_not_ringing;
        } else {
            Ov_UserAlarms_Save();
            if (!detached) *alarm_id = Ov_UserAlarms_IdOf(target);
        }
    }
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus Ovpub_AlarmMgr_SetMsgAndToken(uint64_t *alarm_id, const void *message,
                                        uint16_t message_length, const void *token,
                                        uint16_t token_length) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(alarm_id, true, &entry, &detached);
    if (status == kov_ok && detached) status = kov_invalid_param;
    if (status == kov_ok) {
        if (Ov_UserAlarms_SetMsgAndToken(entry->index, message, message_length, token,
                                         token_length) != kov_ok)
            status = kov_alarm_table_error;
        Ov_UserAlarms_Save();
        *alarm_id = Ov_UserAlarms_IdOf(entry);
    }
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus Ovpub_AlarmMgr_Delete(uint64_t *alarm_id) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(alarm_id, true, &entry, &detached);
    if (status == kov_ok) status = prv_alarm_mgr_delete(alarm_id, entry, detached);
    Ov_UserAlarms_Unlock();
    return status;
}

// kov_alarm_deleted also means success: the alarm was a one-off and is gone. In the other
// successful case the id is updated to the current one.
eOvStatus Ovpub_AlarmMgr_Dismiss(uint64_t *alarm_id) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    OvAlarmEntry *entry = nullptr;
    bool detached = false;
    eOvStatus status = prv_find(alarm_id, true, &entry, &detached);
    if (status == kov_ok) status = prv_alarm_mgr_dismiss(alarm_id, entry, detached);
    Ov_UserAlarms_Unlock();
    return status;
}

eOvStatus Ovpub_AlarmMgr_Snooze(uint64_t *alarm_id) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    eOvStatus status = AlarmSnoozeInternal(alarm_id, false);
    Ov_UserAlarms_Unlock();
    return status;
}

// Differs from a manual snooze in that it counts against the alarm's snooze_num.
eOvStatus Ovpub_AlarmMgr_AutoSnooze(uint64_t *alarm_id) {
    if (!alarm_id) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    eOvStatus status = AlarmSnoozeInternal(alarm_id, true);
    Ov_UserAlarms_Unlock();
    return status;
}

// The order matters: the timers have to exist before prv_restart arms them, and the countdown code
// needs its two timers before it is asked to stop any.
eOvStatus Ov_AlarmMgr_Init(uint32_t, uint32_t queue) {
    Ov_UserAlarms_Lock();
    s_state.queue = queue;
    OV_ASSERT_FATAL(Ov_UserAlarms_RegisterListCallback(prv_list_changed) == kov_ok);
    // Time changes arrive as class 22, subtype 24; the desktop clock announces none.
    OV_ASSERT_FATAL(Ov_Vos_TimerRegisterListener((int32_t)queue, nullptr, kov_msg_alarm_trigger) ==
                    kov_ok);
    OV_ASSERT_FATAL(Ovsys_Appmgr_RegisterListener(queue) == kov_ok);
    s_state.detached = OvAlarmEntry{};
    // The detached alarm starts out empty with id 0, which prv_find refuses, so it cannot be named
    // until a first snooze.
    s_state.detached.slot = kOvAlarmNoSlot;
    uint32_t *timers[] = {&s_state.snooze_timer,        &s_state.next_timer,
                          &s_state.failsafe_timer,      &s_state.smart_timer,
                          &s_state.countdown_timers[0], &s_state.countdown_timers[1]};
    // All the timers post the same message type to one queue; Ov_AlarmMgr_driver_service tells
    // them apart by the handle in the payload.
    for (uint32_t *timer : timers)
        OV_ASSERT_FATAL(Ov_Vos_TimerCreate(timer, (int32_t)queue, kov_msg_alarm_timer) == kov_ok);
    Ov_Countdown_Setup(s_state.countdown_timers[0], s_state.countdown_timers[1]);
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelClock(s_state.failsafe_timer, kov_Minute) == kov_ok);
    // Triggers alarms that became due since the saved processed mark and arms the timer for the
    // next.
    prv_restart();
    tOvUtilBits128 installed;
    Ovsys_Appmgr_GetInstalledApps(&installed);
    Ov_Countdown_StopUninstalled(&installed);
    Ov_UserAlarms_Clean();
    Ov_UserAlarms_Save();
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

// Handles one message from the service queue with the table lock held throughout, so the helpers
// it calls need no locking of their own.
void Ov_AlarmMgr_driver_service(int16_t type, int16_t subtype, uint32_t, const uint8_t *payload) {
    Ov_UserAlarms_Lock();
    if (type == kov_msg_alarm_event && subtype == kov_msg_alarm_trigger) {
        prv_restart();
    } else if (type == kov_msg_timer && subtype == kov_msg_alarm_timer && payload) {
        uint32_t timer = 0;
        // Copied bytewise because the payload is a plain byte pointer without guaranteed
        // alignment.
        memcpy(&timer, payload, sizeof timer);
        if (timer == s_state.next_timer) {
            // The one-shot timer has run out: nothing is armed now, whatever comes next.
            s_state.last_armed = 0;
            prv_check_due(true);
            s_state.next_timer_count++;
        } else if (timer == s_state.snooze_timer) {
            prv_snooze_expired();
        } else if (timer == s_state.failsafe_timer) {
            prv_alarm_mgr_failsafe_timer_expired();
        } else if (timer == s_state.smart_timer) {
            prv_alarm_mgr_smart_wake_check(prv_now());
        } else if (!Ov_Countdown_HandleTimer(timer)) {
            ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__,
                       "Ov_AlarmMgr_driver_service", "false");
        }
    } else {
        ASSERT_Log(kOvAlarmAssertType, OV_HERE(), __FILE__, __LINE__, "Ov_AlarmMgr_driver_service",
                   "false");
    }
    Ov_UserAlarms_Unlock();
}

void Ov_AlarmMgr_SmartAlarmCallback(uint32_t alarm_id) {
    Ov_UserAlarms_Lock();
    // Only the low word is known here, so the id has no revision and the lookup must not check it.
    uint64_t id = alarm_id;
    OvAlarmEntry *entry = Ov_UserAlarms_FindById(&id, false);
    if (entry) {
        // The registration may have been dropped since the request, for instance because the alarm
        // was moved or has already rung.
        if (!prv_smart_registered(entry->idlo, nullptr)) {
            Ov_DebugLog_Log(
                kov_log_info, "%s: alarm_id %16.16llx callback by smart wake algo ignored.",
                "Ov_AlarmMgr_SmartAlarmCallback", (unsigned long long)Ov_UserAlarms_IdOf(entry));
        } else {
            Ov_DebugLog_Log(kov_log_info, "%s: alarm_id %16.16llx triggered by smart wake algo.",
                            "Ov_AlarmMgr_SmartAlarmCallback",
                            (unsigned long long)Ov_UserAlarms_IdOf(entry));
            // The trigger clears the registration first, so a second callback for the same request
            // is ignored.
            AlarmTriggeredInternal(entry->index, prv_now(), true);
        }
    }
    Ov_UserAlarms_Unlock();
}

// Reads and resets the count under one lock, so that an expiry in between is not lost.
eOvStatus Ov_AlarmMgr_TakeTimerCount(OvAlarmTimerCount *out_count) {
    if (!out_count) return kov_invalid_param;
    Ov_UserAlarms_Lock();
    out_count->next_alarm_expiries = s_state.next_timer_count;
    s_state.next_timer_count = 0;
    Ov_UserAlarms_Unlock();
    return kov_ok;
}

// Hands out the live state, not a copy, so its values can change while they are read unless the
// caller holds Ov_UserAlarms_Lock.
const sOvAlarmMgrState *Ov_AlarmMgr_GetState() {
    return &s_state;
}

// Alarm manager: makes the alarm table ring. It keeps the timers of the next due alarm, the
// snooze, the failsafe re-announcement and smart wake on the service thread, and tells up to
// four listener queues of every change, trigger and countdown-timer expiry.
#pragma once

#include <cstdint>

#include "services/ov_alarms.h"
#include "vos/ov_status.h"

// Listener messages: class 31 with a 24-byte payload (sOvAlarmMgrNotice), value = ms time.
enum : int16_t {
    kOvAlarmNoticeChanged = 0,      // added, updated, deleted, dismissed or snoozed
    kOvAlarmNoticeTriggered = 1,    // time: the trigger time
    kOvAlarmNoticeTimerExpired = 2, // id: the countdown-timer index; time: now
};
struct sOvAlarmMgrNotice {
    uint32_t channel; // the receiving listener's own channel handle
    uint32_t reserved;
    uint64_t alarm_id;
    uint32_t time;
    uint32_t reserved2;
};
static_assert(sizeof(sOvAlarmMgrNotice) == 24, "alarm notices are 24 bytes");

// The public alarm record.
struct OvAlarmInfo {
    uint64_t alarm_id; // all ones: a new alarm (for Ovpub_AlarmMgr_SetAlarm)
    uint32_t time;     // local seconds of the day
    uint16_t day_flags;
    uint16_t snooze_sec;
    uint8_t snooze_max; // automatic snoozes
    uint8_t enabled;
    uint32_t unix_time; // absolute expiry, UTC seconds; 0 = none
    uint32_t type;
    uint8_t smart_wake_mins;
    uint8_t ringing;
    uint16_t snooze_remaining; // seconds; 0xFFFF when not snoozed
    uint16_t snoozes;
    uint16_t auto_snoozes;
    uint32_t creation_ts;
    uint8_t smart_woken;
};
constexpr uint64_t kOvAlarmNewId = 0xFFFFFFFFFFFFFFFFull;
constexpr uint16_t kOvAlarmNotSnoozed = 0xFFFF;

// Result codes of the public functions.
constexpr eOvStatus kov_alarm_no_room = kov_no_mem;               // 2: no room for that type
constexpr eOvStatus kov_alarm_table_error = kov_fail;             // 3
constexpr eOvStatus kov_alarm_cannot_snooze = kov_invalid_handle; // 7
constexpr eOvStatus kov_alarm_deleted = (eOvStatus)8;             // a one-time alert, or the snooze
constexpr eOvStatus kov_alarm_not_ringing = kov_not_ready;        // 18; also an invalid record
constexpr eOvStatus kov_alarm_stale_id = (eOvStatus)20;           // the revision differs

// The module code of the alarms' assertion reports (manager, user alarms, countdowns).
constexpr uint32_t kOvAlarmAssertType = 17;
constexpr uint32_t kOvAlarmListenerSlots = 4;
constexpr uint32_t kOvAlarmSmartWakeSlots = 8;
constexpr uint32_t kOvCountdownTimers = 2;

// The manager's record, under the alarms lock.
struct sOvAlarmMgrState {
    // The detached snooze alarm: a time-of-day alarm while it is snoozed. Its enabled bit says
    // the snooze runs, its ringing flag that it rings again after it.
    OvAlarmEntry detached;
    uint32_t snooze_end; // UTC seconds
    uint32_t queue;
    uint32_t snooze_timer;
    uint32_t next_timer;
    uint32_t failsafe_timer;
    uint32_t smart_timer;
    uint32_t countdown_timers[kOvCountdownTimers];
    uint32_t last_armed; // UTC seconds; 0 = none
    bool recalculating;
    uint32_t smart_slots[kOvAlarmSmartWakeSlots]; // alarm id low words; 0 = free
    int32_t listeners[kOvAlarmListenerSlots];     // channels; 0 = free
    uint32_t next_timer_count;
};

struct OvAlarmTimerCount {
    uint32_t next_alarm_expiries;
};

// -- listeners
// A class-31 channel (> 0); -1 when the caller may not use the queue or its payloads are
// shorter than 24 bytes; -2 when all four slots are in use.
int32_t Ovpub_AlarmMgr_Register(uint32_t queue);
eOvStatus Ovpub_AlarmMgr_Unregister(int32_t channel);
bool Ovpub_AlarmMgr_IsValidChannel(int32_t channel);

// -- alarms: each takes the alarms lock. Ids are passed by pointer and written back after the
// change (0 when the alarm is gone).
// A new alarm (id all ones) or a change of one; on success the info is refilled.
eOvStatus Ovpub_AlarmMgr_SetAlarm(OvAlarmInfo *info);
// With no id pointer the info's own id is looked up; the revision is not checked.
eOvStatus Ovpub_AlarmMgr_GetAlarm(const uint64_t *alarm_id, OvAlarmInfo *out_info);
// The detached snooze alarm; 1 for no output.
eOvStatus Ovpub_AlarmMgr_GetActiveAlarm(OvAlarmInfo *out_info);
eOvStatus Ovpub_AlarmMgr_GetToken(const uint64_t *alarm_id, uint16_t buffer_size, void *buffer,
                                  uint16_t *out_length);
eOvStatus Ovpub_AlarmMgr_GetMessage(const uint64_t *alarm_id, uint16_t buffer_size, void *buffer,
                                    uint16_t *out_length);
// Type filter 6 all, 5 the alert types, else that type: first the absolute expiries up to now in
// expiry order, then everything by its next expiry.
eOvStatus Ovpub_AlarmMgr_Enumerate(uint32_t type_filter, uint32_t maximum, uint64_t *out_ids,
                                   uint32_t *out_count);
eOvStatus Ovpub_AlarmMgr_SetEnabled(uint64_t *alarm_id, bool enable);
eOvStatus Ovpub_AlarmMgr_SetMsgAndToken(uint64_t *alarm_id, const void *message,
                                        uint16_t message_length, const void *token,
                                        uint16_t token_length);
eOvStatus Ovpub_AlarmMgr_Delete(uint64_t *alarm_id);
eOvStatus Ovpub_AlarmMgr_Dismiss(uint64_t *alarm_id);
eOvStatus Ovpub_AlarmMgr_Snooze(uint64_t *alarm_id);
eOvStatus Ovpub_AlarmMgr_AutoSnooze(uint64_t *alarm_id);

// -- service thread
// Registers with the table, the time service and the app manager, creates the six timers on
// the queue (subtype 23) with the failsafe every minute, restarts the alarms and removes what
// belongs to uninstalled apps. Failures are fatal.
eOvStatus Ov_AlarmMgr_Init(uint32_t ignored, uint32_t queue);
// A timer expiry (13, 23; payload = timer id) or a time change (22, 24).
void Ov_AlarmMgr_driver_service(int16_t type, int16_t subtype, uint32_t value,
                                const uint8_t *payload);
// The smart-wake service's callback for an alarm id low word.
void Ov_AlarmMgr_SmartAlarmCallback(uint32_t alarm_id);
// The number of next-alarm timer expiries since the last call.
eOvStatus Ov_AlarmMgr_TakeTimerCount(OvAlarmTimerCount *out_count);
// Sends a listener message to every listener (under the alarms lock).
void AlarmsNotifyInternal(int16_t subtype, uint64_t alarm_id, uint32_t time);
// Lets tests and dumps read the manager's record.
const sOvAlarmMgrState *Ov_AlarmMgr_GetState();

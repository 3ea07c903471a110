// The alarm manager over the real alarm table and virtual-OS timers: the test serves the service
// queue as the service thread does and listens on a queue of its own for the manager's notices.
#include <cstdlib>
#include <ctime>
#include <vector>

#include "appmgmt/ovsys_app_mgr.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "svc_test_support.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

using svctest::Msg;
using svctest::Queue;

namespace {

// POSIX counts the offset westwards, so "OVT-3" means three hours ahead of UTC. As a static
// initialiser it runs before the tests do, so the manager's first conversion of a time of day
// already uses this zone.
const bool s_zone = [] {
    setenv("TZ", "OVT-3", 1);
    tzset();
    return true;
}();

// Created once in SetUp and shared by the tests, so its registration holds one listener place for
// the whole run. Notices left by one test would be counted by the next, which is why the tests
// empty the queue first.
Queue *s_listener;

// The order matters: the alarm table must be up before the manager that works on it, and the
// manager must be initialised before a listener can register.
struct AlarmMgrEnvironment : ::testing::Environment {
    void SetUp() override {
        Ovsys_Appmgr_Init();
        Ov_Alarms_Init();
        ASSERT_EQ(Ov_AlarmMgr_Init(0, svctest::service_queue()), kov_ok);
        s_listener = new Queue(48, 64);
        ASSERT_GT(Ovpub_AlarmMgr_Register(s_listener->handle()), 0);
    }
};
// The && skips the registration if install() fails. GoogleTest takes ownership of the environment
// object, so nothing here deletes it.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new AlarmMgrEnvironment) != nullptr;

uint32_t now() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

// The service thread's part: the manager's timers; everything else is dropped.
void serve(int32_t timeout_ms = 0) {
    Msg m;
    while (svctest::receive(svctest::service_queue(), timeout_ms, &m)) {
        if (m.type == kov_msg_timer && m.subtype == kov_msg_alarm_timer)
            Ov_AlarmMgr_driver_service(m.type, m.subtype, m.value, m.payload.data());
        // The caller's timeout applies to the first message alone; after that the loop takes what
        // is already queued and ends as soon as the queue is empty.
        timeout_ms = 0;
    }
}

// Delivers an expiry by calling the driver directly, without the queue or any waiting. The payload
// is the timer's id, read from the address of the parameter, so it is valid during this call.
void fire(uint32_t timer) {
    Ov_AlarmMgr_driver_service(kov_msg_timer, kov_msg_alarm_timer, 0, (const uint8_t *)&timer);
}

std::vector<sOvAlarmMgrNotice> notices(int16_t subtype) {
    std::vector<sOvAlarmMgrNotice> found;
    // This empties the listener's queue, so notices of other subtypes are checked for type and
    // size and then dropped. A test that needs two subtypes can't call this once for each.
    for (const Msg &m : s_listener->drain()) {
        EXPECT_EQ(m.type, kov_msg_alarm_mgr);
        EXPECT_EQ(m.payload.size(), sizeof(sOvAlarmMgrNotice));
        if (m.subtype == subtype) found.push_back(m.as<sOvAlarmMgrNotice>());
    }
    return found;
}

// Waits (bounded) for the next notice of a subtype while serving the service queue.
bool await_notice(int16_t subtype, sOvAlarmMgrNotice *out, int timeout_ms = 5000) {
    return svctest::eventually(
        [subtype, out] {
            // Timer messages are acted on only when the test takes them off the service queue.
            // Without this call the awaited alarm would expire but its notice would never be sent.
            serve(5);
            Msg m;
            while (s_listener->next(&m, 0)) {
                // Notices of other subtypes that arrive first are discarded while waiting.
                if (m.subtype == subtype) {
                    *out = m.as<sOvAlarmMgrNotice>();
                    return true;
                }
            }
            return false;
        },
        timeout_ms);
}

// kOvAlarmNewId makes SetAlarm add an alarm instead of changing one. In the day flags 0x80 means
// repeating and the low seven bits are the days from Monday, so 0x81 is each Monday. An alert uses
// unix_time (UTC seconds), a classic alarm the local seconds of the day.
OvAlarmInfo info_of(uint32_t type, uint32_t time_of_day, uint16_t days, uint32_t unix_time = 0) {
    OvAlarmInfo info = {};
    info.alarm_id = kOvAlarmNewId;
    info.type = type;
    info.time = time_of_day;
    info.day_flags = days;
    info.enabled = 1;
    info.unix_time = unix_time;
    return info;
}

// The info is passed by value, so SetAlarm writes the new id into this copy. The caller's record
// keeps kOvAlarmNewId and can be added again as a further alarm.
uint64_t add(OvAlarmInfo info) {
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&info), kov_ok);
    return info.alarm_id;
}

OvAlarmEntry *entry_of(uint64_t id) {
    // With false the revision half of the id is ignored, so an id from before a change still finds
    // its entry. The pointer leads into the live table, where a deletion moves later entries down.
    return Ov_UserAlarms_FindById(&id, false);
}

// As if the alarm had rung at its time: the manager's own trigger needs the clock to get there.
void make_ringing(uint64_t id) {
    // Only the state changes: no notice is sent and the revision stays, so the caller's id remains
    // current. The id must belong to a table entry, as the result of the look-up is used directly.
    Ov_UserAlarms_Lock();
    entry_of(id)->alert_state = 1;
    Ov_UserAlarms_Unlock();
}

void delete_everything() {
    // The ids are collected before the first deletion. Deleting by id is unaffected by the entries
    // that move down in the meantime.
    uint64_t ids[kOvAlarmMaxEntries] = {};
    uint32_t count = 0;
    ASSERT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeAll, kOvAlarmMaxEntries, ids, &count), kov_ok);
    for (uint32_t i = 0; i < count; i++) EXPECT_EQ(Ovpub_AlarmMgr_Delete(&ids[i]), kov_ok);
    // The copy made by snoozing a time-of-day alarm lives outside the table under an id of its
    // own, so it is looked up and deleted separately.
    OvAlarmInfo active;
    Ovpub_AlarmMgr_GetActiveAlarm(&active);
    if (active.enabled || active.ringing) Ovpub_AlarmMgr_Delete(&active.alarm_id);
    // Timer messages still queued are served first, because serving them can send notices; the
    // drain after it then removes those too.
    serve();
    s_listener->drain();
}

} // namespace

TEST(AlarmMgr, AnAlertWithItsTimeAlreadyPastRingsAtOnceAndIsDeletedOnDismissal) {
    delete_everything();
    uint32_t past = now() - 60;
    OvAlarmInfo info = info_of(kOvAlarmTypeAlert, 0, 0, past);
    ASSERT_EQ(Ovpub_AlarmMgr_SetAlarm(&info), kov_ok);
    // The service queue has not been served yet, so the ringing state and the notice come from
    // SetAlarm itself and not from a timer message.
    EXPECT_EQ(info.ringing, 1);
    std::vector<sOvAlarmMgrNotice> triggered = notices(kOvAlarmNoticeTriggered);
    ASSERT_EQ(triggered.size(), 1u);
    EXPECT_EQ(triggered[0].alarm_id, info.alarm_id);
    EXPECT_EQ(triggered[0].time, past);
    EXPECT_EQ(triggered[0].channel, (uint32_t)Ov_AlarmMgr_GetState()->listeners[0]);

    uint64_t id = info.alarm_id;
    // A one-time alert has no further occurrence, so dismissing it deletes it. The call also
    // zeroes the caller's id, which is why the id is copied again from info before the look-up.
    EXPECT_EQ(Ovpub_AlarmMgr_Dismiss(&id), kov_alarm_deleted);
    EXPECT_EQ(id, 0u);
    id = info.alarm_id;
    OvAlarmInfo gone;
    EXPECT_EQ(Ovpub_AlarmMgr_GetAlarm(&id, &gone), kov_invalid_param);
}

// A stored record whose position points outside the table once aborted the simulator when its
// ringing alarm was dismissed: the next start repairs it and the dismissal works.
TEST(AlarmMgr, ARingingAlarmWithADamagedStoredPositionCanBeDismissedAfterARestart) {
    delete_everything();
    uint64_t id = add(info_of(kOvAlarmTypeClassic, 7 * 3600, 0xFF));
    make_ringing(id);
    Ov_UserAlarms_Lock();
    // The table holds one entry, so 0 is its only valid position. Saving and reading back sends
    // the bad value through the store as a restart would.
    Ov_UserAlarms_GetAt(0)->index = 200;
    ASSERT_EQ(Ov_UserAlarms_Save(), kov_ok);
    // What the next start does with the stored table.
    ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
    // Validate returns true when it had to change something, so this also proves that the damage
    // was seen.
    EXPECT_TRUE(Ov_UserAlarms_Validate());
    Ov_UserAlarms_Unlock();

    // 0xFF includes the repeat bit, so the alarm stays in the table and the answer is kov_ok,
    // where a one-time alert gives kov_alarm_deleted.
    EXPECT_EQ(Ovpub_AlarmMgr_Dismiss(&id), kov_ok);
    OvAlarmInfo info;
    ASSERT_EQ(Ovpub_AlarmMgr_GetAlarm(&id, &info), kov_ok);
    EXPECT_EQ(info.ringing, 0);
    delete_everything();
}

TEST(AlarmMgr, AnAlarmRingsWhenItsTimeComes) {
    delete_everything();
    uint32_t soon = now() + 1;
    uint64_t id = add(info_of(kOvAlarmTypeTimer, 0, 0, soon));
    // last_armed holds the expiry in UTC seconds that the timer was set for, and 0 when nothing is
    // due.
    EXPECT_EQ(Ov_AlarmMgr_GetState()->last_armed, soon);
    sOvAlarmMgrNotice notice = {};
    ASSERT_TRUE(await_notice(kOvAlarmNoticeTriggered, &notice));
    // The low half of an id names the alarm and the high half is its revision. Ringing may change
    // the revision, so just the low halves are compared.
    EXPECT_EQ((uint32_t)notice.alarm_id, (uint32_t)id);
    EXPECT_EQ(notice.time, soon);
    OvAlarmInfo info;
    ASSERT_EQ(Ovpub_AlarmMgr_GetAlarm(&notice.alarm_id, &info), kov_ok);
    EXPECT_EQ(info.ringing, 1);
    OvAlarmTimerCount count = {};
    ASSERT_EQ(Ov_AlarmMgr_TakeTimerCount(&count), kov_ok);
    EXPECT_GE(count.next_alarm_expiries, 1u);
    // Nothing else is due: the timer is off.
    EXPECT_EQ(Ov_AlarmMgr_GetState()->last_armed, 0u);
    delete_everything();
}

TEST(AlarmMgr, AnAlertMonthsAheadIsArmedADayAtATime) {
    delete_everything();
    // 90 days are 7,776,000,000 ms, while 32 bits end at 4,294,967,295 ms, a little under 50 days.
    uint32_t far = now() + 90 * 86400; // beyond what 32 bits of milliseconds reach
    add(info_of(kOvAlarmTypeAlert, 0, 0, far));
    uint32_t timer = Ov_AlarmMgr_GetState()->next_timer;
    auto left_ms = [timer] {
        // The difference is cut to 32 bits and read as signed, so it stays right when the
        // millisecond counter wraps: an expiry of 5 at time 0xFFFFFFFB gives 10.
        return (int64_t)(int32_t)(Ov_Vos_TimerGetExpiry(timer) - Ov_Vos_TimeGetMs());
    };
    ASSERT_TRUE(Ov_Vos_TimerIsActive(timer));
    EXPECT_NEAR((double)left_ms(), 86400000.0, 5000);
    // When that day is over the manager looks again and arms the next day.
    Ov_Vos_TimerDisable(timer);
    fire(timer);
    EXPECT_TRUE(Ov_Vos_TimerIsActive(timer));
    EXPECT_NEAR((double)left_ms(), 86400000.0, 5000);
    // last_armed keeps the alert's real expiry although the timer itself runs for one day.
    EXPECT_EQ(Ov_AlarmMgr_GetState()->last_armed, far);
    EXPECT_TRUE(notices(kOvAlarmNoticeTriggered).empty());
    delete_everything();
}

TEST(AlarmMgr, EachTypeHasItsLimitAndRecordsAreChecked) {
    delete_everything();
    for (int i = 0; i < 8; i++) add(info_of(kOvAlarmTypeClassic, 3600 * (i + 1), 0x81));
    OvAlarmInfo ninth = info_of(kOvAlarmTypeClassic, 60, 0x81);
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&ninth), kov_alarm_no_room);
    for (int i = 0; i < 3; i++) add(info_of(kOvAlarmTypeReminder, 0, 0, now() + 3600 * (i + 1)));
    OvAlarmInfo fourth = info_of(kOvAlarmTypeReminder, 0, 0, now() + 99999);
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&fourth), kov_alarm_no_room);
    OvAlarmInfo alert = info_of(kOvAlarmTypeAlert, 0, 0, now() + 99999);
    // This alert still fits, which shows that the refusals above came from the limits of eight
    // classic alarms and three reminders and not from a full table.
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&alert), kov_ok);
    // Changing an alert into a fourth reminder is refused too.
    alert.type = kOvAlarmTypeReminder;
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&alert), kov_alarm_no_room);

    OvAlarmInfo bad = info_of(4, 0, 0x81);
    // A record that fails the checks, here by its type, is answered with kov_alarm_not_ringing.
    // The next case fails because it allows two snoozes but has a snooze length of zero.
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&bad), kov_alarm_not_ringing);
    OvAlarmInfo no_length = info_of(kOvAlarmTypeAlert, 0, 0, now() + 60);
    no_length.snooze_max = 2;
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&no_length), kov_alarm_not_ringing);
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(nullptr), kov_invalid_param);
    delete_everything();
}

TEST(AlarmMgr, IdsCarryARevisionSoStaleIdsAreRefused) {
    delete_everything();
    OvAlarmInfo info = info_of(kOvAlarmTypeClassic, 6 * 3600, 0x9F);
    ASSERT_EQ(Ovpub_AlarmMgr_SetAlarm(&info), kov_ok);
    uint64_t first = info.alarm_id;
    info.snooze_sec = 120;
    ASSERT_EQ(Ovpub_AlarmMgr_SetAlarm(&info), kov_ok);
    // A change keeps the low 32 bits and raises the high 32: an alarm 5 at revision 1 is
    // 0x100000005 and becomes 0x200000005. SetAlarm writes the new id back into info.
    EXPECT_EQ((uint32_t)info.alarm_id, (uint32_t)first);
    EXPECT_GT(info.alarm_id >> 32, first >> 32);
    EXPECT_EQ(info.snooze_sec, 120);

    uint64_t stale = first;
    EXPECT_EQ(Ovpub_AlarmMgr_SetEnabled(&stale, false), kov_alarm_stale_id);
    EXPECT_EQ(Ovpub_AlarmMgr_Delete(&stale), kov_alarm_stale_id);
    uint64_t unknown = 999;
    EXPECT_EQ(Ovpub_AlarmMgr_Dismiss(&unknown), kov_invalid_param);
    // An unknown id is zeroed, so a caller can tell it from a stale one by more than the status.
    EXPECT_EQ(unknown, 0u);
    OvAlarmInfo stale_info = info;
    stale_info.alarm_id = first;
    EXPECT_EQ(Ovpub_AlarmMgr_SetAlarm(&stale_info), kov_alarm_stale_id);
    // Look-ups do not check the revision.
    OvAlarmInfo read;
    EXPECT_EQ(Ovpub_AlarmMgr_GetAlarm(&first, &read), kov_ok);
    // The look-up returns the current id, so the holder of a stale one can get a usable id this
    // way.
    EXPECT_EQ(read.alarm_id, info.alarm_id);

    uint64_t id = info.alarm_id;
    EXPECT_EQ(Ovpub_AlarmMgr_SetEnabled(&id, false), kov_ok);
    // SetEnabled writes the raised revision into the caller's id, so the same variable can be used
    // for the next call.
    EXPECT_GT(id >> 32, info.alarm_id >> 32);
    EXPECT_EQ(Ovpub_AlarmMgr_SetEnabled(&id, false), kov_alarm_not_ringing);
    EXPECT_EQ(Ov_AlarmMgr_GetState()->last_armed, 0u); // nothing enabled is due
    EXPECT_EQ(Ovpub_AlarmMgr_SetEnabled(&id, true), kov_ok);
    // Four calls succeeded: the addition, the change, the disabling and the enabling. The refused
    // calls are not relied on for notices, and three is the least the test accepts.
    EXPECT_NE(Ov_AlarmMgr_GetState()->last_armed, 0u);
    // Every change reached the listener.
    EXPECT_GE(notices(kOvAlarmNoticeChanged).size(), 3u);
    delete_everything();
}

TEST(AlarmMgr, SnoozingATimeOfDayAlarmMovesItOnAndRingsADetachedCopy) {
    delete_everything();
    OvAlarmInfo info = info_of(kOvAlarmTypeClassic, 7 * 3600, 0x80 | 0x7F);
    // One second keeps the wait for the second ringing short.
    info.snooze_sec = 1;
    info.snooze_max = 3;
    uint64_t id = add(info);
    make_ringing(id);
    s_listener->drain();

    ASSERT_EQ(Ovpub_AlarmMgr_Snooze(&id), kov_ok);
    const OvAlarmEntry *entry = entry_of(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->alert_state, 0);
    // The snooze is counted on the detached copy, which shows 1 below, so the table entry starts
    // its next occurrence with a count of 0.
    EXPECT_EQ(entry->snz_count, 0);
    // The next occurrence is scheduled at once.
    EXPECT_EQ(Ov_AlarmMgr_GetState()->last_armed, Ov_UserAlarms_NextOccurrence(entry, now()));
    OvAlarmInfo active;
    ASSERT_EQ(Ovpub_AlarmMgr_GetActiveAlarm(&active), kov_ok);
    // A low half of 0 marks the detached copy. Numbers in the table start at 1, so the two kinds
    // of id can't be confused; the high half is not zero, so the id as a whole isn't empty.
    EXPECT_EQ((uint32_t)active.alarm_id, 0u);
    EXPECT_NE(active.alarm_id, 0u);
    EXPECT_EQ(active.ringing, 0);
    EXPECT_EQ(active.enabled, 1);
    EXPECT_EQ(active.snoozes, 1);
    EXPECT_LE(active.snooze_remaining, 1);

    sOvAlarmMgrNotice notice = {};
    ASSERT_TRUE(await_notice(kOvAlarmNoticeTriggered, &notice));
    EXPECT_EQ((uint32_t)notice.alarm_id, 0u);
    ASSERT_EQ(Ovpub_AlarmMgr_GetActiveAlarm(&active), kov_ok);
    EXPECT_EQ(active.ringing, 1);
    EXPECT_EQ(active.alarm_id, notice.alarm_id);
    EXPECT_EQ(Ovpub_AlarmMgr_GetAlarm(&notice.alarm_id, &active), kov_ok);
    uint64_t detached = notice.alarm_id;
    // The token look-up works on table entries, so it refuses the id of the copy although GetAlarm
    // accepts it.
    EXPECT_EQ(Ovpub_AlarmMgr_GetToken(&detached, 8, nullptr, nullptr), kov_invalid_param);
    // Dismissing the ringing copy deletes it; the table entry stays.
    EXPECT_EQ(Ovpub_AlarmMgr_Dismiss(&detached), kov_alarm_deleted);
    ASSERT_EQ(Ovpub_AlarmMgr_GetActiveAlarm(&active), kov_ok);
    // With no active alarm the call still returns kov_ok, and both flags at 0 say that there is
    // none. delete_everything relies on this.
    EXPECT_EQ(active.ringing, 0);
    EXPECT_EQ(active.enabled, 0);
    EXPECT_NE(entry_of(id), nullptr);
    delete_everything();
}

TEST(AlarmMgr, AutomaticSnoozesStopAtTheMaximumAndOnlyAlertsWithATimeSnooze) {
    delete_everything();
    OvAlarmInfo info = info_of(kOvAlarmTypeAlert, 0, 0, now() + 3600);
    info.snooze_sec = 300;
    info.snooze_max = 2;
    uint64_t id = add(info);
    EXPECT_EQ(Ovpub_AlarmMgr_AutoSnooze(&id), kov_alarm_not_ringing);
    for (int round = 1; round <= 2; round++) {
        // The snooze ends the ringing, so each round has to start it again; otherwise AutoSnooze
        // would refuse as it did above.
        make_ringing(id);
        // Read before the call, so the new expiry can't be earlier than this plus 300: with 1000
        // here it is at least 1300, or a second more if the clock ticks in between.
        uint32_t before = now();
        ASSERT_EQ(Ovpub_AlarmMgr_AutoSnooze(&id), kov_ok);
        OvAlarmInfo snoozed;
        ASSERT_EQ(Ovpub_AlarmMgr_GetAlarm(&id, &snoozed), kov_ok);
        EXPECT_EQ(snoozed.auto_snoozes, round);
        EXPECT_EQ(snoozed.ringing, 0);
        EXPECT_GE(snoozed.unix_time, before + 300);
        EXPECT_LE(snoozed.snooze_remaining, 300);
    }
    make_ringing(id);
    // Both automatic snoozes are used up, so the third request ends the one-time alert: it is
    // deleted and its id zeroed.
    EXPECT_EQ(Ovpub_AlarmMgr_AutoSnooze(&id), kov_alarm_deleted);
    EXPECT_EQ(id, 0u);

    // A reminder cannot be snoozed; a manual snooze of an alert counts no automatic one.
    uint64_t reminder = add(info_of(kOvAlarmTypeReminder, 0, 0, now() + 3600));
    OvAlarmInfo reminder_info;
    Ovpub_AlarmMgr_GetAlarm(&reminder, &reminder_info);
    // With a valid count and length, the refusal below can only come from the type.
    reminder_info.snooze_max = 1;
    reminder_info.snooze_sec = 60;
    ASSERT_EQ(Ovpub_AlarmMgr_SetAlarm(&reminder_info), kov_ok);
    reminder = reminder_info.alarm_id;
    make_ringing(reminder);
    EXPECT_EQ(Ovpub_AlarmMgr_Snooze(&reminder), kov_alarm_cannot_snooze);
    uint64_t alert = add(info);
    make_ringing(alert);
    ASSERT_EQ(Ovpub_AlarmMgr_Snooze(&alert), kov_ok);
    OvAlarmInfo alert_info;
    ASSERT_EQ(Ovpub_AlarmMgr_GetAlarm(&alert, &alert_info), kov_ok);
    EXPECT_EQ(alert_info.snoozes, 1);
    EXPECT_EQ(alert_info.auto_snoozes, 0);
    // Disabling a ringing alert dismisses it, which deletes a one-time alert.
    make_ringing(alert);
    EXPECT_EQ(Ovpub_AlarmMgr_SetEnabled(&alert, false), kov_alarm_deleted);
    delete_everything();
}

TEST(AlarmMgr, TheFailsafeReannouncesRingingAlarmsAndDismissesThemAfterHalfAnHour) {
    delete_everything();
    uint32_t now_of_day = Ov_UserAlarms_SecondsOfDay(now());
    // A day is added before subtracting so that the unsigned value can't fall below zero just
    // after midnight: 00:05 is 300, and 300 + 86400 - 600 = 86100, which is 23:55 the day before.
    uint32_t ten_ago = (now_of_day + 86400 - 600) % 86400;
    // 31 minutes is just over the half hour after which the failsafe gives up, while ten minutes
    // is well inside it.
    uint32_t late = (now_of_day + 86400 - 31 * 60) % 86400;
    uint64_t recent = add(info_of(kOvAlarmTypeClassic, ten_ago, 0x80 | 0x7F));
    uint64_t old = add(info_of(kOvAlarmTypeClassic, late, 0x80 | 0x7F));
    make_ringing(recent);
    make_ringing(old);
    s_listener->drain();

    fire(Ov_AlarmMgr_GetState()->failsafe_timer);
    std::vector<sOvAlarmMgrNotice> announced = notices(kOvAlarmNoticeTriggered);
    // A single notice means that the older alarm was dismissed without being announced once more.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ((uint32_t)announced[0].alarm_id, (uint32_t)recent);
    // The notice carries the time at which the alarm was due, not the time of the repeated
    // announcement.
    EXPECT_EQ(Ov_UserAlarms_SecondsOfDay(announced[0].time), ten_ago);
    EXPECT_EQ(entry_of(old)->alert_state, 0);
    EXPECT_EQ(entry_of(recent)->alert_state, 1);
    // A minute later it is announced again.
    fire(Ov_AlarmMgr_GetState()->failsafe_timer);
    EXPECT_EQ(notices(kOvAlarmNoticeTriggered).size(), 1u);
    delete_everything();
}

TEST(AlarmMgr, EnumerationListsDueAlertsFirstThenByNextExpiry) {
    delete_everything();
    uint32_t t = now();
    uint64_t later_alert = add(info_of(kOvAlarmTypeAlert, 0, 0, t + 7200));
    uint64_t classic =
        add(info_of(kOvAlarmTypeClassic, Ov_UserAlarms_SecondsOfDay(t + 3600), 0x80 | 0x7F));
    uint64_t due_second = add(info_of(kOvAlarmTypeTimer, 0, 0, t - 100));
    // The alarms are added out of order, with the earlier of the two due timers last, so listing
    // them in table order would fail. Expected are t-200, t-100, t+3600 and t+7200.
    uint64_t due_first = add(info_of(kOvAlarmTypeTimer, 0, 0, t - 200));
    uint64_t ids[8] = {};
    uint32_t count = 0;
    ASSERT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeAll, 8, ids, &count), kov_ok);
    ASSERT_EQ(count, 4u);
    auto low = [](uint64_t id) { return (uint32_t)id; };
    EXPECT_EQ(low(ids[0]), low(due_first));
    EXPECT_EQ(low(ids[1]), low(due_second));
    EXPECT_EQ(low(ids[2]), low(classic));
    EXPECT_EQ(low(ids[3]), low(later_alert));
    ASSERT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeAllAlerts, 8, ids, &count), kov_ok);
    // The two timers and the alert count as alerts; the classic alarm is left out.
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeClassic, 8, ids, &count), kov_ok);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(low(ids[0]), low(classic));
    ASSERT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeAll, 2, ids, &count), kov_ok);
    // The count is what was written to the array, here its size of 2, and not the four alarms that
    // exist.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Ovpub_AlarmMgr_Enumerate(kOvAlarmTypeAll, 2, nullptr, &count), kov_invalid_param);
    delete_everything();
}

TEST(AlarmMgr, AlertsCarryATokenAndAMessage) {
    delete_everything();
    uint64_t id = add(info_of(kOvAlarmTypeAlert, 0, 0, now() + 3600));
    // The lengths 7 and 5 leave out the terminator; reading the text back adds it.
    ASSERT_EQ(Ovpub_AlarmMgr_SetMsgAndToken(&id, "Meeting", 7, "id-42", 5), kov_ok);
    char text[16] = {};
    uint16_t length = 0;
    EXPECT_EQ(Ovpub_AlarmMgr_GetMessage(&id, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "Meeting");
    EXPECT_EQ(Ovpub_AlarmMgr_GetToken(&id, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "id-42");
    uint64_t classic = add(info_of(kOvAlarmTypeClassic, 3600, 0x81));
    EXPECT_EQ(Ovpub_AlarmMgr_SetMsgAndToken(&classic, "x", 1, nullptr, 0), kov_alarm_table_error);
    delete_everything();
}

TEST(AlarmMgr, ListenersNeedRoomyQueuesAndAreLimitedToFour) {
    Queue narrow(16);
    EXPECT_EQ(Ovpub_AlarmMgr_Register(narrow.handle()), -1);
    std::vector<Queue *> queues;
    std::vector<int32_t> channels;
    // s_listener already holds one of the four places, so three more fill them.
    for (int i = 0; i < 3; i++) {
        queues.push_back(new Queue);
        channels.push_back(Ovpub_AlarmMgr_Register(queues.back()->handle()));
        EXPECT_GT(channels.back(), 0);
    }
    Queue fifth;
    // The two refusals differ: -1 is for a queue that doesn't qualify, -2 for no free place.
    EXPECT_EQ(Ovpub_AlarmMgr_Register(fifth.handle()), -2);
    EXPECT_TRUE(Ovpub_AlarmMgr_IsValidChannel(channels[0]));
    EXPECT_EQ(Ovpub_AlarmMgr_Unregister(channels[0]), kov_ok);
    EXPECT_FALSE(Ovpub_AlarmMgr_IsValidChannel(channels[0]));
    int32_t again = Ovpub_AlarmMgr_Register(fifth.handle());
    EXPECT_GT(again, 0);
    Ovpub_AlarmMgr_Unregister(again);
    // A listener whose queue goes away frees its place.
    for (size_t i = 1; i < queues.size(); i++) delete queues[i];
    delete queues[0];
    for (int i = 0; i < 3; i++) {
        Queue extra;
        int32_t channel = Ovpub_AlarmMgr_Register(extra.handle());
        EXPECT_GT(channel, 0);
        Ovpub_AlarmMgr_Unregister(channel);
    }
}

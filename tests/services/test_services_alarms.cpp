// The alarm table on a real store 112: the stored formats (version 5, and the migration of
// versions 4 and 1), positions and the app map, tokens and messages, validation, the clean-up
// of uninstalled apps, and the next-expiry search in local time.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "appmgmt/ovsys_app_mgr.h"
#include "services/ov_alarms.h"
#include "svc_test_support.h"
#include "vos/ov_vos_time.h"

namespace {

// Local time three hours ahead of UTC, without daylight saving, so that local and UTC days
// differ.
const bool s_zone = [] {
    // The offset has to agree with kLocalOffset below, since local_time does its own conversion
    // while the alarm code uses the zone. The last argument replaces a TZ already set in the
    // environment.
    setenv("TZ", "OVT-3", 1);
    tzset();
    return true;
}();

// The table is started without the alarm manager, so what the tests see comes from the table code
// and no timer changes entries behind them.
struct AlarmsEnvironment : ::testing::Environment {
    void SetUp() override {
        Ovsys_Appmgr_Init();
        Ov_Alarms_Init();
    }
};
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new AlarmsEnvironment) != nullptr;

constexpr uint32_t kLocalOffset = 3 * 3600;

// 2024-01-01 was a Monday: UTC seconds of a local time on that week's day (0 = Monday).
uint32_t local_time(uint32_t day, uint32_t hour, uint32_t minute = 0) {
    uint32_t seconds = 0;
    Ov_Vos_TimeFromDate(2024, 1, 1, 0, 0, 0, &seconds);
    // local_time(0, 7) is Monday 07:00, which is 04:00 UTC, so 14400 seconds are added to the
    // base. Days past 6 run on into the next week: day 7 is the following Monday.
    return seconds + day * 86400 + hour * 3600 + minute * 60 - kLocalOffset;
}

// Holds the table lock for a scope. A failed ASSERT returns from the test at once, and the
// destructor still releases the lock for the tests after it.
struct Locked {
    Locked() { Ov_UserAlarms_Lock(); }
    ~Locked() { Ov_UserAlarms_Unlock(); }
};

// The store is opened and closed on each call, so the alarm code finds the data as if left by an
// earlier run. The function returns nothing because ASSERT macros need a void function.
void write_key(uint16_t key, const void *data, uint32_t length) {
    int32_t store = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &store), 0u);
    ASSERT_EQ(Ov_Kv_Write(store, key, length, data), 0u);
    Ov_Kv_Close(store);
}

void delete_key(uint16_t key) {
    int32_t store = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &store), 0u);
    // The result is ignored, since a key that was not there is just as good.
    Ov_Kv_Delete(store, key);
    Ov_Kv_Close(store);
}

uint16_t stored_length(uint16_t key) {
    int32_t store = 0;
    // EXPECT and not ASSERT, because this function returns a value. A result of 0 means that the
    // key couldn't be read.
    EXPECT_EQ(Ov_Kv_Open(112, &store), 0u);
    // The largest table, 17 header bytes and 17 entries of 39, takes 680 bytes and fits.
    std::vector<uint8_t> buffer(1024);
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(store, key, (uint16_t)buffer.size(), &length, buffer.data());
    Ov_Kv_Close(store);
    return status == 0 ? length : 0;
}

// An empty table, saved.
void empty_table() {
    // The lock is taken and released in here, so the tests call this before they take their own.
    Locked lock;
    Ov_UserAlarms_Clear(0);
    // Clearing is followed by an import of a copy with its counters reset. Ids therefore start at
    // 1 in each test, which the checks on idlo depend on.
    OvAlarmTable table = *Ov_UserAlarms_GetTable();
    table.slot_bitmap = 0;
    table.next_id = 1;
    table.processed_up_to = 0;
    Ov_UserAlarms_ImportTable(&table, 0);
    Ov_UserAlarms_Save();
}

OvAlarmEntry entry(uint32_t seconds_of_day, uint8_t days, uint32_t type = kOvAlarmTypeClassic,
                   bool enabled = true) {
    OvAlarmEntry e = {};
    // The seconds sit above the enabled flag in bit 0: 07:00 is 25200, stored as 50401 when
    // enabled and 50400 when not.
    e.time_enabled = seconds_of_day << 1 | (enabled ? 1u : 0u);
    e.day_flags = days;
    e.alert_type = type;
    return e;
}

struct Notice {
    uint32_t kind;
    uint64_t id;
};
// The callback takes no context pointer from the test, so it collects here. Tests clear the list
// after registering and unregister at the end, or later tests would add to it.
std::vector<Notice> s_notices;
void prv_list_callback(uint32_t, uint32_t kind, const uint64_t *id) {
    s_notices.push_back({kind, id ? *id : 0});
}

} // namespace

TEST(AlarmTable, AVersion1RecordBecomesVersion5WithFreshIds) {
    // u32 processed-up-to, u8 count, then 8-byte entries; padded to an even length.
    uint8_t v1[30] = {};
    // Three entries from offset 5 end at byte 29, and one byte of padding makes 30. The alarms
    // ring at 06:00, 07:00 and 08:00 with day flags 0x81, 0x82 and 0x84.
    v1[4] = 3;
    for (uint8_t i = 0; i < 3; i++) {
        OvAlarmEntry old = entry((6 + i) * 3600, (uint8_t)(0x80 | (1 << i)));
        old.snooze_sec = 300;
        old.snooze_num = 2;
        // The old entry has the layout of the first 8 bytes of the current one. It starts at an
        // odd offset, so it is copied as bytes.
        memcpy(v1 + 5 + i * 8, &old, 8);
    }
    write_key(kOvAlarmTableKey, v1, sizeof v1);
    // Its app map: u8 count, then 8-byte entries from offset 4.
    uint8_t map[68] = {3};
    for (uint8_t i = 0; i < 3; i++) {
        // The third alarm belongs to app 5 and the others to 112, so a mix-up of the map's rows
        // would show.
        OvAlarmAppMapEntry mapped = {i, {0, 0, 0}, i == 2 ? 5u : 112u};
        memcpy(map + 4 + i * 8, &mapped, 8);
    }
    write_key(kOvAlarmAppMapKey, map, sizeof map);

    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
    const OvAlarmTable *table = Ov_UserAlarms_GetTable();
    EXPECT_EQ(table->magic, kOvAlarmMagic);
    EXPECT_EQ(table->version, 5);
    ASSERT_EQ(table->count, 3);
    // The ids 1 to 3 were given out during the migration, so 4 is the next. Each starts at
    // revision 1.
    EXPECT_EQ(table->next_id, 4u);
    for (uint32_t i = 0; i < 3; i++) {
        const OvAlarmEntry &e = table->entries[i];
        EXPECT_EQ(e.idlo, i + 1);
        EXPECT_EQ(e.idhi, 1u);
        EXPECT_EQ(e.index, i);
        EXPECT_EQ(e.slot, kOvAlarmNoSlot);
        EXPECT_EQ(e.time_enabled >> 1, (6 + i) * 3600);
        EXPECT_EQ(e.snooze_sec, 300);
        EXPECT_EQ(e.day_flags, 0x80 | (1 << i));
    }
    const OvAlarmAppMap *app_map = Ov_UserAlarms_GetAppMap();
    ASSERT_EQ(app_map->count, 3);
    EXPECT_EQ(app_map->entries[2].app_id, 5u);
    EXPECT_EQ(app_map->entries[2].position, 2);
    // Validation then gives them creation times, and the migrated table is stored as version 5.
    EXPECT_TRUE(Ov_UserAlarms_Validate());
    EXPECT_NE(table->entries[0].creation_ts, 0u);
    EXPECT_EQ(Ov_UserAlarms_Save(), kov_ok);
    // 17 + 3 * 39 = 134 bytes; an odd total would be padded by one byte.
    EXPECT_EQ(stored_length(kOvAlarmTableKey), 17 + 3 * 39); // already even
    EXPECT_EQ(stored_length(kOvAlarmAppMapKey), 4 + 3 * 8);
    ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_GetCount(), 3u);
    // The table that was read back needs no repair, so the migration and validation are complete
    // after one pass.
    EXPECT_FALSE(Ov_UserAlarms_Validate());
}

TEST(AlarmTable, AVersion4RecordKeepsItsIdsAndGainsEmptySmartWakeFields) {
    // 17 + 2 * 37 is 91, and the extra byte makes the record's length even.
    uint8_t v4[17 + 2 * 37 + 1] = {};
    OvAlarmTable header = {};
    header.processed_up_to = 1234;
    header.magic = kOvAlarmMagic;
    header.version = 4;
    header.slot_bitmap = 0x3;
    header.next_id = 40;
    header.count = 2;
    // The 17 header bytes are the same in versions 4 and 5, so the current struct can be used to
    // write the old one.
    memcpy(v4, &header, 17);
    for (uint32_t i = 0; i < 2; i++) {
        OvAlarmEntry old = entry(8 * 3600, 0x9F, kOvAlarmTypeAlert);
        // The ids are 30 and 31 with 40 as the next, values a fresh numbering would not give, so
        // the test can tell kept ids from new ones.
        old.idlo = 30 + i;
        old.idhi = 7;
        old.index = (uint8_t)i;
        old.slot = (uint8_t)i;
        old.creation_ts = 99;
        // An old entry is the current one without its last two bytes, which are the smart-wake
        // fields that must read as 0.
        memcpy(v4 + 17 + i * 37, &old, 37);
    }
    write_key(kOvAlarmTableKey, v4, sizeof v4);
    delete_key(kOvAlarmAppMapKey);

    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
    const OvAlarmTable *table = Ov_UserAlarms_GetTable();
    EXPECT_EQ(table->version, 5);
    EXPECT_EQ(table->processed_up_to, 1234u);
    EXPECT_EQ(table->next_id, 40u);
    EXPECT_EQ(table->slot_bitmap, 0x3u);
    ASSERT_EQ(table->count, 2);
    EXPECT_EQ(table->entries[1].idlo, 31u);
    EXPECT_EQ(table->entries[1].idhi, 7u);
    EXPECT_EQ(table->entries[1].creation_ts, 99u);
    EXPECT_EQ(table->entries[1].is_smart_wake, 0);
    EXPECT_EQ(table->entries[1].smart_wake_mins, 0);
    // Without a stored app map the read still succeeds and leaves an empty one.
    EXPECT_EQ(Ov_UserAlarms_GetAppMap()->count, 0);
}

TEST(AlarmTable, UnreadableOrInvalidStoredTablesArePurged) {
    struct Case {
        const char *what;
        uint8_t byte5;
        uint8_t version;
        uint8_t count;
    };
    const Case cases[] = {
        {"version 5 with 18 entries", 0xAA, 5, 18},
        {"version 4 with 18 entries", 0xAA, 4, 18},
        {"unknown version", 0xAA, 6, 1},
        {"version 1 with 9 entries", 0x00, 0, 9},
        {"no record", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 680 bytes are exactly a full table of 17 entries. A count of 18 would reach to 719, past
        // the end of the record.
        uint8_t record[680] = {};
        record[4] = 0x00;
        record[5] = c.byte5;
        record[6] = c.version;
        record[16] = c.count;
        // A record without 0xAA in byte 5 is read as version 1, whose count is in byte 4 and not
        // in byte 16.
        if (c.byte5 != 0xAA) record[4] = c.count;
        if (c.byte5 == 0 && c.count == 0) {
            delete_key(kOvAlarmTableKey);
        } else {
            write_key(kOvAlarmTableKey, record, sizeof record);
        }
        // The lock lasts for one round of the loop, so the next record is written without it.
        Locked lock;
        // A bad or absent record is no error for the caller: the result is kov_ok with an empty
        // version 5 table whose ids start at 1 again.
        ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
        const OvAlarmTable *table = Ov_UserAlarms_GetTable();
        EXPECT_EQ(table->version, 5);
        EXPECT_EQ(table->magic, kOvAlarmMagic);
        EXPECT_EQ(table->count, 0);
        EXPECT_EQ(table->next_id, 1u);
    }
}

TEST(AlarmTable, DeletingMovesLaterEntriesDownAndFixesTheAppMap) {
    empty_table();
    const uint8_t apps[] = {112, 7, 9};
    for (uint8_t app : apps) {
        // The owner of a new alarm is the app that is running, so each entry is added as a
        // different app. The lock is taken inside, for that one addition.
        svctest::run_as(app, [] {
            Locked lock;
            OvAlarmEntry e = entry(6 * 3600, 0x9F, kOvAlarmTypeAlert);
            ASSERT_EQ(Ov_UserAlarms_SetNew(&e, 100), kov_ok);
        });
    }
    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_SetMsgAndToken(0, "first", 5, "t0", 2), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_SetMsgAndToken(2, "third", 5, nullptr, 0), kov_ok);
    // Noted before the deletion, because the entry moves to position 1 while its slot must stay
    // the same.
    uint8_t slot_of_third = Ov_UserAlarms_GetAt(2)->slot;
    uint64_t first_id = Ov_UserAlarms_IdOf(Ov_UserAlarms_GetAt(0));
    // Registered after the additions, so the single notice expected below is the one for the
    // deletion.
    ASSERT_EQ(Ov_UserAlarms_RegisterListCallback(prv_list_callback), kov_ok);
    s_notices.clear();

    ASSERT_EQ(Ov_UserAlarms_DeleteAt(0, 200), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_GetCount(), 2u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->idlo, 2u);
    // The stored index is rewritten when an entry moves, so it keeps matching the entry's place in
    // the table.
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->index, 0);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->idlo, 3u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->index, 1);
    EXPECT_EQ(Ov_UserAlarms_GetAt(2), nullptr);
    const OvAlarmAppMap *map = Ov_UserAlarms_GetAppMap();
    ASSERT_EQ(map->count, 2);
    // The row of app 112 is gone, the later rows moved up, and their positions went from 1 and 2
    // to 0 and 1. The row left over is marked as having no position.
    EXPECT_EQ(map->entries[0].position, 0);
    EXPECT_EQ(map->entries[0].app_id, 7u);
    EXPECT_EQ(map->entries[1].position, 1);
    EXPECT_EQ(map->entries[1].app_id, 9u);
    EXPECT_EQ(map->entries[2].position, kOvAlarmNoPosition);
    // The first entry's slot is free again; the third keeps its message.
    EXPECT_EQ(Ov_UserAlarms_GetTable()->slot_bitmap, 1u << slot_of_third);
    char text[8] = {};
    uint16_t length = 0;
    // Texts are found through the slot and not the position, so the moved entry still leads to its
    // message.
    EXPECT_EQ(Ov_UserAlarms_GetMessage(1, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "third");
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0].kind, kOvAlarmListDeleted);
    EXPECT_EQ(s_notices[0].id, first_id);
    // Two entries remain, so position 2 is now past the end.
    EXPECT_EQ(Ov_UserAlarms_DeleteAt(2, 0), kov_fail);
    Ov_UserAlarms_UnregisterListCallback(prv_list_callback);
}

TEST(AlarmTable, TokensAndMessagesKeepTheirWholeTextInTheirSlots) {
    empty_table();
    Locked lock;
    OvAlarmEntry alert = entry(0, 0, kOvAlarmTypeReminder);
    // This expiry doesn't fit a signed 32-bit number, so the time has to be treated as unsigned
    // throughout.
    alert.unix_time = 4000000000u;
    ASSERT_EQ(Ov_UserAlarms_SetNew(&alert, 100), kov_ok);
    uint16_t length = 0;
    EXPECT_EQ(Ov_UserAlarms_GetToken(0, 0, nullptr, &length), (eOvStatus)kov_kv_key_not_found);
    EXPECT_EQ(length, 0);

    uint32_t revision = Ov_UserAlarms_GetAt(0)->idhi;
    ASSERT_EQ(Ov_UserAlarms_SetMsgAndToken(0, "Take a pill", 11, "abc", 3), kov_ok);
    // Setting both texts raises the revision by two, so an id taken before the call is stale
    // afterwards.
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->idhi, revision + 2);
    // Without a buffer: the stored length. An odd length loses nothing.
    EXPECT_EQ(Ov_UserAlarms_GetMessage(0, 0, nullptr, &length),
              (eOvStatus)kov_kv_more_data_than_allocated);
    EXPECT_EQ(length, 11);
    char text[32] = {};
    EXPECT_EQ(Ov_UserAlarms_GetMessage(0, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "Take a pill");
    EXPECT_EQ(length, 12); // the terminator counts
    EXPECT_EQ(Ov_UserAlarms_GetToken(0, sizeof text, text, &length), kov_ok);
    EXPECT_STREQ(text, "abc");
    // A buffer too short gets the text cut and terminated in its last byte.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(Ov_UserAlarms_GetMessage(0, sizeof small, small, &length),
              (eOvStatus)kov_kv_more_data_than_allocated);
    EXPECT_STREQ(small, "Take");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(Ov_UserAlarms_GetMessage(1, sizeof text, text, &length), kov_invalid_param);

    // A classic alarm is no alert: refused, though the slot it was given stays taken.
    OvAlarmEntry classic = entry(7 * 3600, 0x81);
    // This entry is at position 1, which did not exist for the call above. The type is checked
    // after the slot has been given out, hence the two checks that follow.
    ASSERT_EQ(Ov_UserAlarms_SetNew(&classic, 100), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_SetMsgAndToken(1, "no", 2, nullptr, 0), kov_fail);
    EXPECT_NE(Ov_UserAlarms_GetAt(1)->slot, kOvAlarmNoSlot);
}

TEST(AlarmTable, WhenEveryTokenSlotIsTakenTheRequestFails) {
    empty_table();
    Locked lock;
    OvAlarmTable table = *Ov_UserAlarms_GetTable();
    // Sets one bit for each slot; with four slots it would be 16 - 1 = 15. The import puts the
    // table into this state without storing any texts.
    table.slot_bitmap = (1u << kOvAlarmSlotCount) - 1;
    table.count = 1;
    table.entries[0] = entry(0, 0, kOvAlarmTypeTimer);
    table.entries[0].idlo = 1;
    table.entries[0].slot = kOvAlarmNoSlot;
    ASSERT_EQ(Ov_UserAlarms_ImportTable(&table, 0), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_SetMsgAndToken(0, "late", 4, nullptr, 0), kov_no_mem);
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->slot, kOvAlarmNoSlot);
    // One more than the 17 entries a table can hold, so the import refuses it. A null table gets a
    // different status, kov_fail.
    table.count = 18;
    EXPECT_EQ(Ov_UserAlarms_ImportTable(&table, 0), kov_invalid_param);
    EXPECT_EQ(Ov_UserAlarms_ImportTable(nullptr, 0), kov_fail);
}

TEST(AlarmTable, NewEntriesChangesAndLimits) {
    empty_table();
    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_RegisterListCallback(prv_list_callback), kov_ok);
    s_notices.clear();
    // Repeating, but with no day chosen, so it could never ring.
    OvAlarmEntry bad = entry(7 * 3600, 0x80);
    EXPECT_EQ(Ov_UserAlarms_SetNew(&bad, 100), kov_fail);
    // An absolute expiry gives the time of day in local time.
    OvAlarmEntry timed = entry(0, 0, kOvAlarmTypeTimer);
    // Wednesday 21:30 local time is 18:30 UTC, so a time of day worked out in UTC would fail the
    // check of 77400 seconds.
    timed.unix_time = local_time(2, 21, 30);
    // Ringing state and snooze count belong to a running alarm; SetNew must reset them whatever
    // the caller passes in.
    timed.alert_state = 1;
    timed.snz_count = 4;
    ASSERT_EQ(Ov_UserAlarms_SetNew(&timed, 500), kov_ok);
    const OvAlarmEntry *stored = Ov_UserAlarms_GetAt(0);
    EXPECT_EQ(stored->time_enabled >> 1, 21u * 3600 + 30 * 60);
    EXPECT_EQ(stored->alert_state, 0);
    EXPECT_EQ(stored->snz_count, 0);
    EXPECT_EQ(stored->creation_ts, 500u);
    EXPECT_EQ(stored->idhi, 1u);
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0].kind, kOvAlarmListAdded);

    // An unchanged entry changes nothing; a change raises the revision; enabling sets the
    // creation time.
    OvAlarmEntry same = *stored;
    ASSERT_EQ(Ov_UserAlarms_SetAlarm(0, &same, 600), kov_ok);
    EXPECT_EQ(stored->idhi, 1u);
    same.snooze_sec = 60;
    ASSERT_EQ(Ov_UserAlarms_SetAlarm(0, &same, 600), kov_ok);
    EXPECT_EQ(stored->idhi, 2u);
    EXPECT_EQ(Ov_UserAlarms_SetEnabledAt(0, false, 700), kov_ok);
    // Disabling it a second time fails and leaves the revision alone. The revisions run 1 when
    // added, 2 for the snooze length, 3 when disabled and 4 when enabled.
    EXPECT_EQ(Ov_UserAlarms_SetEnabledAt(0, false, 700), kov_fail);
    EXPECT_EQ(Ov_UserAlarms_SetEnabledAt(0, true, 800), kov_ok);
    EXPECT_EQ(stored->creation_ts, 800u);
    EXPECT_EQ(stored->idhi, 4u);
    EXPECT_EQ(Ov_UserAlarms_SetEnabledAt(3, true, 800), kov_fail);
    // One notice for the addition and one for each of the three real changes; the unchanged entry
    // and the refused calls sent none.
    EXPECT_EQ(s_notices.size(), 4u);

    // Revision-checked look-ups.
    uint64_t id = Ov_UserAlarms_IdOf(stored);
    EXPECT_EQ(Ov_UserAlarms_FindById(&id, true), stored);
    // Taking 1 from the high half turns revision 4 into 3 and leaves the alarm's number alone.
    uint64_t stale = id - ((uint64_t)1 << 32);
    EXPECT_EQ(Ov_UserAlarms_FindById(&stale, true), nullptr);
    // A stale id is left as it was and an unknown one is set to 0. This lets a caller tell the two
    // apart when both return null.
    EXPECT_NE(stale, 0u);
    EXPECT_EQ(Ov_UserAlarms_FindById(&stale, false), stored);
    uint64_t unknown = 77;
    EXPECT_EQ(Ov_UserAlarms_FindById(&unknown, false), nullptr);
    EXPECT_EQ(unknown, 0u);

    // Starts at 1 because the table already holds one entry, so the loop ends with it exactly
    // full.
    for (uint32_t i = 1; i < kOvAlarmMaxEntries; i++) {
        OvAlarmEntry e = entry(i * 60, 0x81);
        ASSERT_EQ(Ov_UserAlarms_SetNew(&e, 100), kov_ok);
    }
    OvAlarmEntry extra = entry(0, 0x81);
    EXPECT_EQ(Ov_UserAlarms_SetNew(&extra, 100), kov_invalid_param);
    Ov_UserAlarms_UnregisterListCallback(prv_list_callback);
    EXPECT_EQ(Ov_UserAlarms_UnregisterListCallback(prv_list_callback), kov_no_mem);
}

TEST(AlarmTable, ValidationDropsRepeatsWithoutDaysAndStrayOneTimeDays) {
    empty_table();
    Locked lock;
    // SetNew would refuse such entries, so they are put in by importing a whole table.
    OvAlarmTable table = *Ov_UserAlarms_GetTable();
    table.count = 3;
    table.entries[0] = entry(3600, 0x80); // repeating, no day
    table.entries[1] = entry(7200, 0x05); // one-time with stray days
    table.entries[2] = entry(9000, 0x01);
    for (uint8_t i = 0; i < 3; i++) {
        table.entries[i].idlo = i + 1;
        table.entries[i].index = i;
        table.entries[i].slot = kOvAlarmNoSlot;
        // Validate fills in a missing creation time, so one is set here to leave the day flags as
        // the only thing to repair.
        table.entries[i].creation_ts = 10;
    }
    ASSERT_EQ(Ov_UserAlarms_ImportTable(&table, 0), kov_ok);
    EXPECT_TRUE(Ov_UserAlarms_Validate());
    ASSERT_EQ(Ov_UserAlarms_GetCount(), 2u);
    // The repeat without days was removed and the second entry took its place. 0x05 lacks the
    // repeat bit, so its days are cleared and the alarm itself is kept.
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->idlo, 2u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->day_flags, 0);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->day_flags, 0);
    // A second pass finds nothing to change, so validation settles in one run.
    EXPECT_FALSE(Ov_UserAlarms_Validate());
}

// A damaged stored table must never index past the table, the slots or the token keys: a
// position of 200 once aborted the simulator when the alarm was dismissed.
TEST(AlarmTable, StoredPositionsSlotsAndMapEntriesOutsideTheTableAreRepaired) {
    OvAlarmTable stored = {};
    stored.magic = kOvAlarmMagic;
    stored.version = 5;
    stored.next_id = 4;
    stored.count = 3;
    stored.slot_bitmap = 0xFFF00008; // stray bits beyond the slots, and slot 3
    // Just the middle entry has the right position; one is outside the table and one belongs to
    // another entry.
    const uint8_t positions[] = {200, 1, 0};
    const uint8_t slots[] = {3, 3, 40}; // slot 3 twice, then one past the slots
    for (uint8_t i = 0; i < 3; i++) {
        stored.entries[i] = entry((7 + i) * 3600, 0x81, kOvAlarmTypeAlert);
        stored.entries[i].idlo = i + 1u;
        stored.entries[i].idhi = 1;
        stored.entries[i].index = positions[i];
        stored.entries[i].slot = slots[i];
        stored.entries[i].token_length = 4;
        stored.entries[i].creation_ts = 10;
    }
    // Rounds up to an even length: 134 + 1 is 135, and clearing the lowest bit gives 134 again,
    // while 135 would become 136.
    write_key(kOvAlarmTableKey, &stored, (17 + 3 * 39 + 1) & ~1u);
    OvAlarmAppMap map = {};
    map.count = 3;
    map.entries[0] = {0, {0, 0, 0}, 112};
    map.entries[1] = {9, {0, 0, 0}, 112}; // beyond the table
    map.entries[2] = {0, {0, 0, 0}, 5};   // a second owner of position 0
    write_key(kOvAlarmAppMapKey, &map, 4 + 3 * 8);

    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_Read(), kov_ok);
    EXPECT_TRUE(Ov_UserAlarms_Validate());
    const OvAlarmTable *table = Ov_UserAlarms_GetTable();
    ASSERT_EQ(table->count, 3);
    // The first entry to claim slot 3 keeps it. The second would share its texts and the third
    // points past the slots, so both lose their slot and with it their token length.
    const uint8_t kept_slots[] = {3, kOvAlarmNoSlot, kOvAlarmNoSlot};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(table->entries[i].index, i);
        EXPECT_EQ(table->entries[i].slot, kept_slots[i]) << i;
        EXPECT_EQ(table->entries[i].token_length, i == 0 ? 4 : 0) << i;
    }
    // The bitmap is brought into line with the slots still in use, which drops the stray high
    // bits.
    EXPECT_EQ(table->slot_bitmap, 1u << 3);
    const OvAlarmAppMap *app_map = Ov_UserAlarms_GetAppMap();
    EXPECT_EQ(app_map->entries[0].position, 0);
    EXPECT_EQ(app_map->entries[1].position, kOvAlarmNoPosition);
    // The first row for a position wins, so app 112 stays the owner and the row of app 5 is
    // dropped.
    EXPECT_EQ(app_map->entries[2].position, kOvAlarmNoPosition);
    EXPECT_FALSE(Ov_UserAlarms_Validate());

    // The repaired entries work by their positions, the last one included.
    EXPECT_EQ(Ov_UserAlarms_SetEnabledAt(2, false, 100), kov_ok);
    EXPECT_EQ(Ov_UserAlarms_DeleteAt(0, 100), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_GetCount(), 2u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->idlo, 3u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->index, 1);
    // The deleted entry held slot 3, the last one in use, so its bit is cleared as well.
    EXPECT_EQ(table->slot_bitmap, 0u);
}

TEST(AlarmTable, CleanRemovesTheAlarmsOfAppsThatAreNotInstalled) {
    empty_table();
    // 33 is the one that is not installed. It is placed in the middle, so its removal also has to
    // move an entry and its row in the app map.
    for (uint8_t app : {112, 33, 114}) {
        svctest::run_as(app, [] {
            Locked lock;
            OvAlarmEntry e = entry(6 * 3600, 0x81);
            ASSERT_EQ(Ov_UserAlarms_SetNew(&e, 100), kov_ok);
        });
    }
    Locked lock;
    ASSERT_EQ(Ov_UserAlarms_Clean(), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_GetCount(), 2u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->idlo, 1u);
    EXPECT_EQ(Ov_UserAlarms_GetAt(1)->idlo, 3u);
    EXPECT_EQ(Ov_UserAlarms_GetAppMap()->count, 2);
    EXPECT_EQ(Ov_UserAlarms_GetAppMap()->entries[1].app_id, 114u);
}

TEST(AlarmTable, FindNextWorksInLocalTimeOverTheWeek) {
    empty_table();
    Locked lock;
    const uint32_t monday_7 = local_time(0, 7);
    OvAlarmEntry monday = entry(7 * 3600, 0x80 | 0x01); // repeating Mondays 07:00
    // The creation time is a day before the first occurrence, so it doesn't rule that occurrence
    // out.
    ASSERT_EQ(Ov_UserAlarms_SetNew(&monday, monday_7 - 86400), kov_ok);
    OvAlarmNext next = {};
    // Asked at Monday 07:00 itself: the following Monday.
    ASSERT_EQ(Ov_UserAlarms_FindNext(monday_7, 0, &next, false), kov_ok);
    EXPECT_EQ(next.expiry, monday_7 + 7 * 86400);
    EXPECT_EQ(next.seconds_of_day, 7u * 3600);
    // The day index and the day flags count differently: Monday is bit 0 of the flags but index 1,
    // and Sunday is bit 6 (0x40) but index 0.
    EXPECT_EQ(next.day_index, 1u); // Monday, counted from Sunday
    // Bit n of the mask stands for the entry at position n.
    EXPECT_EQ(next.mask, 1u);
    ASSERT_EQ(Ov_UserAlarms_FindNext(monday_7 - 1, 0, &next, false), kov_ok);
    EXPECT_EQ(next.expiry, monday_7);

    // A Sunday 23:30 and a Saturday alarm: Sunday is the week's first day.
    OvAlarmEntry sunday = entry(23 * 3600 + 1800, 0x80 | 0x40);
    ASSERT_EQ(Ov_UserAlarms_SetNew(&sunday, monday_7 - 86400), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_FindNext(local_time(6, 12), 0, &next, false), kov_ok);
    EXPECT_EQ(next.expiry, local_time(6, 23, 30));
    EXPECT_EQ(next.day_index, 0u);
    EXPECT_EQ(next.mask, 2u);

    // Two alarms at the same time come back in one mask; disabled ones only when asked.
    OvAlarmEntry twin = entry(7 * 3600, 0x80 | 0x01 | 0x04);
    // The twin is at position 2 and the disabled alarm at 3. From Monday 05:00 the enabled ones
    // give 07:00 with mask 1 + 4 = 5, and with disabled ones included it is 06:00 with mask 8.
    ASSERT_EQ(Ov_UserAlarms_SetNew(&twin, monday_7 - 86400), kov_ok);
    OvAlarmEntry off = entry(6 * 3600, 0x80 | 0x7F, kOvAlarmTypeClassic, false);
    ASSERT_EQ(Ov_UserAlarms_SetNew(&off, monday_7 - 86400), kov_ok);
    ASSERT_EQ(Ov_UserAlarms_FindNext(local_time(0, 5), 0, &next, false), kov_ok);
    EXPECT_EQ(next.expiry, monday_7);
    EXPECT_EQ(next.mask, (1u << 0) | (1u << 2));
    ASSERT_EQ(Ov_UserAlarms_FindNext(local_time(0, 5), 0, &next, true), kov_ok);
    EXPECT_EQ(next.expiry, local_time(0, 6));
    EXPECT_EQ(next.mask, 1u << 3);

    // An occurrence before the creation time is not due.
    OvAlarmEntry fresh = entry(8 * 3600, 0x80 | 0x01);
    ASSERT_EQ(Ov_UserAlarms_SetNew(&fresh, local_time(0, 9)), kov_ok);
    uint32_t expiry = 0;
    ASSERT_TRUE(
        Ov_UserAlarms_NextExpiryOf(Ov_UserAlarms_GetAt(4), local_time(0, 9), 0, false, &expiry));
    EXPECT_EQ(expiry, local_time(7, 8));

    // With a limit only absolute expiries count, and only up to the limit.
    OvAlarmEntry alert = entry(0, 0, kOvAlarmTypeAlert);
    alert.unix_time = local_time(1, 10);
    ASSERT_EQ(Ov_UserAlarms_SetNew(&alert, 100), kov_ok);
    // The limit leaves out the weekly alarms, so the alert at position 5 is found alone at Tuesday
    // 10:00.
    ASSERT_EQ(Ov_UserAlarms_FindNext(local_time(1, 0), local_time(1, 12), &next, false), kov_ok);
    EXPECT_EQ(next.expiry, local_time(1, 10));
    EXPECT_EQ(next.mask, 1u << 5);
    EXPECT_EQ(Ov_UserAlarms_FindNext(local_time(1, 0), local_time(1, 9), &next, false), kov_no_mem);
    // The search looks strictly after the given time, so an alert due at that very moment isn't
    // found. kov_no_mem is the answer for no result.
    EXPECT_EQ(Ov_UserAlarms_FindNext(local_time(1, 10), local_time(2, 0), &next, false),
              kov_no_mem);
}

TEST(AlarmTable, NextOccurrenceAndProcessedUpTo) {
    empty_table();
    Locked lock;
    EXPECT_EQ(Ov_UserAlarms_SecondsOfDay(local_time(3, 22, 15)), 22u * 3600 + 15 * 60);
    // No day flags: any day will do, so the result is today or tomorrow depending on the time.
    OvAlarmEntry daily = entry(7 * 3600, 0);
    EXPECT_EQ(Ov_UserAlarms_NextOccurrence(&daily, local_time(2, 6)), local_time(2, 7));
    // Unlike FindNext, this includes the given moment: asked at 07:00 it answers 07:00 of the same
    // day.
    EXPECT_EQ(Ov_UserAlarms_NextOccurrence(&daily, local_time(2, 7)), local_time(2, 7));
    EXPECT_EQ(Ov_UserAlarms_NextOccurrence(&daily, local_time(2, 8)), local_time(3, 7));
    OvAlarmEntry weekends = entry(7 * 3600, 0x80 | 0x20 | 0x40); // Saturday, Sunday
    EXPECT_EQ(Ov_UserAlarms_NextOccurrence(&weekends, local_time(2, 8)), local_time(5, 7));
    // From Sunday 08:00 both weekend days are over, so the search goes on into the next week, to
    // Saturday on day 12.
    EXPECT_EQ(Ov_UserAlarms_NextOccurrence(&weekends, local_time(6, 8)), local_time(12, 7));

    OvAlarmEntry e = entry(7 * 3600, 0x81);
    ASSERT_EQ(Ov_UserAlarms_SetNew(&e, 5000), kov_ok);
    Ov_UserAlarms_SetProcessedUpTo(4000);
    EXPECT_EQ(Ov_UserAlarms_GetProcessedUpTo(), 4000u);
    // The processed time went back from before the creation time of 5000, so the creation time is
    // lowered to 4000 with it. Otherwise occurrences between the two would count as before the
    // creation and not be due.
    EXPECT_EQ(Ov_UserAlarms_GetAt(0)->creation_ts, 4000u);
    EXPECT_TRUE(Ov_UserAlarms_AnyEnabled());
    EXPECT_STREQ(Ov_UserAlarms_TypeName(kOvAlarmTypeTimer), "alert_timer");
    // The names follow the order of the day flags, Monday first, so 6 is Sunday, whereas day_index
    // has Sunday at 0.
    EXPECT_STREQ(Ov_UserAlarms_DayName(6), "sun");
}

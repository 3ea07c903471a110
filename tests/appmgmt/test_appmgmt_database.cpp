// The installed-app database: record layouts in store 114, lookups and old records, id
// allocation, display names by locale, listeners, start-up repair, and persistence across a
// restart of the process.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt_test_support.h"
#include "services/settings/ov_system_settings.h"
#include "support/capture.h"
#include "vfs/ovutil_filesystem_sim.h"

using apptest::Listener;

namespace {

// The system is installed while static objects are initialised, ahead of the fixture's first
// SetUp.
const bool s_ready = apptest::install_system();

constexpr const char *kUuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
// The code holds ASCII letters from the top byte down: 65 6E is "en", and a zero lower half means
// the language without a country. In kEnGb the lower half is 67 62, "gb".
constexpr OvLocaleCode kEn = 0x656E0000;
constexpr OvLocaleCode kEnGb = 0x656E6762;

class Database : public ::testing::Test {
  protected:
    // Every test of this fixture starts from a fresh database, so ids and records can be reused
    // between tests. Tests that need several clean starts call the same helper again themselves.
    void SetUp() override { apptest::fresh_database(); }
};

// The length is only known after a read, so the whole value is fetched into a buffer of the
// largest record size. It starts at 0, which is what the caller sees if the read reports nothing.
uint16_t record_length(uint32_t id, uint16_t property) {
    uint8_t buffer[kOvKvMaxRecordLength];
    uint16_t length = 0;
    Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(id, property), sizeof buffer, &length,
               buffer);
    return length;
}

// Registers an id by hand, as an install would have left it.
void register_id(uint32_t id, bool builtin = false) {
    // The set bit and the count must change together, because start-up corrects a count that does
    // not match the set. Registering an id twice would count it twice. Names, UUIDs and other
    // records are not written here; each test adds those it needs.
    OvAppmgrInfo info = apptest::info();
    OvUtil_Bits128_SetBit(&info.registered, id);
    info.app_count++;
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(id, builtin), kov_ok);
}

TEST_F(Database, TextRecordsAreEvenAndBounded) {
    // "four" needs 5 bytes with its terminator and is padded to 6, while "two" needs exactly 4 and
    // gets no padding. Writing the shorter name second also shows that a record shrinks with its
    // text.
    ASSERT_EQ(Ovsys_Appmgr_SetName(3, "four"), kov_ok);
    EXPECT_EQ(record_length(3, kOvAppPropName), 6u) << "name, terminator, pad byte";
    ASSERT_EQ(Ovsys_Appmgr_SetName(3, "two"), kov_ok);
    EXPECT_EQ(record_length(3, kOvAppPropName), 4u);
    EXPECT_EQ(Ovsys_Appmgr_SetName(3, std::string(33, 'n').c_str()), kov_invalid_param);
    EXPECT_EQ(Ovsys_Appmgr_SetIconFile(3, std::string(130, 'i').c_str()), kov_invalid_param);
    EXPECT_EQ(Ovsys_Appmgr_SetWipeColor(3, "#0123456789"), kov_invalid_param);
    // A 32-character name is stored whole and read back cut to 30.
    ASSERT_EQ(Ovsys_Appmgr_SetName(3, std::string(32, 'n').c_str()), kov_ok);
    char name[kOvAppmgrNameSize];
    ASSERT_EQ(Ovsys_Appmgr_GetName(3, name), kov_ok);
    EXPECT_EQ(std::string(name), std::string(30, 'n'));
    // The short name is a "Q" followed by the first six letters, here "Calend". With the
    // terminator this fills the eight bytes exactly.
    char short_name[8];
    ASSERT_EQ(Ovsys_Appmgr_SetName(3, "Calendar"), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_GetShortName(3, short_name), kov_ok);
    EXPECT_STREQ(short_name, "QCalend");
    // Bad ids are refused by every per-app operation.
    for (uint32_t id : {0u, 127u, 200u})
        EXPECT_EQ(Ovsys_Appmgr_GetName(id, name), kov_invalid_param);
}

TEST_F(Database, LookupsOfTheSystemAndOfOldRecords) {
    OvUuid uuid, system;
    // Ids in the system's range share one UUID: 120 gives it, but looking it up answers 112. The
    // way from id to UUID and back therefore does not always return to the same id.
    OvUtil_AppUuid_FromBuiltinId(1, &system);
    ASSERT_EQ(Ovsys_Appmgr_GetAppUuid(120, &uuid), kov_ok);
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&uuid, &system));
    uint32_t id = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetLocalIdByUuid(&system, &id), kov_ok);
    EXPECT_EQ(id, 112u);
    // An all-zero UUID stands for no app. It can be neither looked up nor stored, so it can never
    // match an id by accident.
    OvUuid zero = {};
    EXPECT_EQ(Ovsys_Appmgr_GetLocalIdByUuid(&zero, &id), kov_invalid_handle);
    EXPECT_EQ(Ovsys_Appmgr_SetUuid(4, &zero), kov_invalid_handle);

    // An old record: a built-in id instead of a UUID, a version instead of a build id.
    uint32_t builtin_id = 0x4242;
    ASSERT_EQ(Ov_Kv_Write(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(4, kOvAppPropBuiltinId),
                          sizeof builtin_id, &builtin_id),
              kov_ok);
    // The build id is put together from the version, with the first number above bit 32, the
    // second above bit 16 and the third at the bottom: 1, 2, 3 becomes 0x0000000100020003.
    OvAppVersion version = {1, 2, 3};
    ASSERT_EQ(Ovsys_Appmgr_SetVersion(4, &version), kov_ok);
    register_id(4);
    ASSERT_EQ(Ovsys_Appmgr_GetAppUuid(4, &uuid), kov_ok);
    OvUuid expected;
    OvUtil_AppUuid_FromBuiltinId(0x4242, &expected);
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&uuid, &expected));
    uint64_t build_id = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetBuildId(4, &build_id), kov_ok);
    EXPECT_EQ(build_id, 0x0000000100020003ull);
    ASSERT_EQ(Ovsys_Appmgr_GetLocalIdByUuid(&expected, &id), kov_ok);
    EXPECT_EQ(id, 4u);
    OvAppKey key;
    ASSERT_EQ(Ovsys_Appmgr_GetAppKeyWithSideloadBit(4, &key), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_GetLocalIdByAppKey(&key, &id), kov_ok);
    EXPECT_EQ(id, 4u);
    // Changing the lowest bit of the build id is enough to miss, so a key matches only when UUID
    // and build id both agree. The failed lookup also overwrites the id, which held 4 until then,
    // so a caller cannot go on with an old result.
    key.build_id ^= 1;
    EXPECT_EQ(Ovsys_Appmgr_GetLocalIdByAppKey(&key, &id), kov_invalid_handle);
    EXPECT_EQ(id, kOvAppIdNone);
    ASSERT_EQ(Ovsys_Appmgr_SetName(4, "Old"), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_GetLocalIdByName("Old", &id), kov_ok);
    EXPECT_EQ(id, 4u);
    // Names are compared with their case: "Old" is found and "old" is not.
    EXPECT_EQ(Ovsys_Appmgr_GetLocalIdByName("old", &id), kOvAppmgrNotInstalled);
}

TEST_F(Database, FortyAppsLeaveNoIdToAllocate) {
    uint32_t id = 0;
    ASSERT_EQ(Ovsys_Appmgr_AllocateLocalId(&id), kov_ok);
    EXPECT_EQ(id, 1u);
    for (uint32_t i = 1; i <= 40; i++) register_id(i);
    EXPECT_EQ(Ovsys_Appmgr_AllocateLocalId(&id), kOvAppmgrNoFreeId);
    EXPECT_EQ(id, kOvAppIdNone) << "ids 41 to 110 are free, but forty apps are the most";
    // A built-in app does not count.
    ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(40, 1), kov_ok);
    // With id 40 marked as built-in only 39 apps count towards the limit. Its id remains taken, so
    // the next free one is 41.
    ASSERT_EQ(Ovsys_Appmgr_AllocateLocalId(&id), kov_ok);
    EXPECT_EQ(id, 41u);
}

TEST_F(Database, DisplayNamesByLocale) {
    // The language entry is deliberately first in the list. A lookup that stopped at the first
    // usable entry would return "English" for kEnGb as well.
    ASSERT_EQ(Ovsys_Appmgr_AppendDisplayNameByLocale(6, kEn, "English"), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_AppendDisplayNameByLocale(6, kEnGb, "British"), kov_ok);
    EXPECT_EQ(Ovsys_Appmgr_AppendDisplayNameByLocale(6, kEnGb, ""), kov_invalid_handle);
    char name[kOvAppmgrNameSize];
    ASSERT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(6, kOvLocaleEnUs, name), kov_ok);
    EXPECT_STREQ(name, "English") << "the language alone stands in";
    ASSERT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(6, kEnGb, name), kov_ok);
    EXPECT_STREQ(name, "British") << "an exact entry wins even behind the language's";
    EXPECT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(6, 0x66726672, name), kOvAppmgrPropertyMissing);
    OvDisplayNameHeader header;
    uint16_t length = 0;
    ASSERT_EQ(Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(),
                         Ovsys_Appmgr_Key(6, kOvAppPropDisplayNameHeader), sizeof header, &length,
                         &header),
              kov_ok);
    EXPECT_EQ(header.signature, 0x2E5D94u);
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(header.count, 2u);
    // Each entry is 12 bytes followed by the letters of its name, without a terminator. "English"
    // and "British" have 7 letters each, so two entries make 38 bytes.
    EXPECT_EQ(header.data_size, 12u + 7 + 12 + 7);
    EXPECT_EQ(record_length(6, kOvAppPropDisplayNames), 38u);
    // A damaged entry is refused rather than read past.
    uint8_t data[38];
    Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(6, kOvAppPropDisplayNames), sizeof data,
               &length, data);
    // The exact match is the second entry, and the lookup has to step over the first to reach it.
    // A name length of 200 would carry it far beyond the 38 bytes of the record, so the answer is
    // an error and not a missing name.
    data[4] = 200; // the first name's length
    Ov_Kv_Write(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(6, kOvAppPropDisplayNames), sizeof data,
                data);
    EXPECT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(6, kEnGb, name), kov_invalid_handle);
    ASSERT_EQ(Ovsys_Appmgr_DeleteDisplayNames(6), kov_ok);
    EXPECT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(6, kEnGb, name), kOvAppmgrPropertyMissing);
    EXPECT_EQ(Ovsys_Appmgr_DeleteDisplayNames(6), kov_ok) << "missing counts as deleted";

    // The display name follows the watch's locale setting.
    ASSERT_EQ(Ovsys_Appmgr_SetName(6, "Plain"), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_AppendDisplayNameByLocale(6, kOvLocaleEnUs, "American"), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_AppendDisplayNameByLocale(6, 0x64650000, "Deutsch"), kov_ok);
    // "dede" has no entry of its own and takes the name for "de". "frfr" matches nothing, so the
    // app's plain name is used. kOvLocaleEnUs is an exact match. The last row leaves the setting
    // at kOvLocaleEnUs.
    const struct {
        OvLocaleCode setting;
        const char *expected;
    } locales[] = {{0x64656465, "Deutsch"}, {0x66726672, "Plain"}, {kOvLocaleEnUs, "American"}};
    for (const auto &locale : locales) {
        ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_locale, &locale.setting, 4), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_GetDisplayName(6, name), kov_ok);
        EXPECT_STREQ(name, locale.expected) << std::hex << locale.setting;
    }
}

TEST_F(Database, LocaleSupport) {
    // kEnGb is the sixth code. With five codes to a chunk, the first chunk ends just before it, so
    // a search that read only one chunk would miss it.
    OvLocaleCode codes[7] = {1, 2, 3, 4, 5, kEnGb, 7};
    ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(8, 0), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetLocaleList(8, 7, codes), kov_ok);
    bool supported = false;
    ASSERT_EQ(Ovsys_Appmgr_SupportsLocale(8, kEnGb, &supported), kov_ok);
    EXPECT_TRUE(supported) << "found in the second chunk of five";
    ASSERT_EQ(Ovsys_Appmgr_SupportsLocale(8, kOvLocaleEnUs, &supported), kov_ok);
    EXPECT_FALSE(supported);
    // The flag overrides the list: the same locale that was just refused is now supported. It has
    // to be cleared again below, or the app would not count as incompatible.
    ASSERT_EQ(Ovsys_Appmgr_SetLocaleIndependent(8, 1), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SupportsLocale(8, kOvLocaleEnUs, &supported), kov_ok);
    EXPECT_TRUE(supported);

    // An installed app without the current locale is incompatible and goes.
    ASSERT_EQ(Ovsys_Appmgr_SetLocaleIndependent(8, 0), kov_ok);
    OvUuid uuid = apptest::uuid_of(kUuid);
    ASSERT_EQ(Ovsys_Appmgr_SetUuid(8, &uuid), kov_ok);
    register_id(8);
    ASSERT_EQ(Ovsys_Appmgr_RemoveIncompatibleApps(), kov_ok);
    EXPECT_FALSE(Ovsys_Appmgr_IsAppInstalled(8));
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(111)) << "built-in apps stay";
}

TEST_F(Database, ListenersAndTheSwitchersAnswer) {
    EXPECT_EQ(Ovsys_Appmgr_RegisterListener(0), kov_invalid_param);
    std::vector<uint32_t> queues;
    for (int i = 0; i < 4; i++) {
        char name[16];
        snprintf(name, sizeof name, "Lsn%d", i);
        int32_t queue = Ov_Vos_MsgQueueCreate(name, 4, sizeof(OvAppEvent));
        ASSERT_GT(queue, 0);
        queues.push_back((uint32_t)queue);
    }
    // The switcher holds one of the four slots from start-up on.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Ovsys_Appmgr_RegisterListener(queues[i]), kov_ok);
    // The table is full at this point, so kov_ok is only possible if the queue is recognised and
    // takes no second slot.
    EXPECT_EQ(Ovsys_Appmgr_RegisterListener(queues[0]), kov_ok) << "registered already";
    EXPECT_EQ(Ovsys_Appmgr_RegisterListener(queues[3]), kov_no_mem);
    // All four queues are unregistered, including the last, which never got a slot; that has no
    // effect on the others. Each queue leaves the listener table before it is deleted, so no event
    // is sent to a queue that is gone.
    for (uint32_t queue : queues) Ovsys_Appmgr_UnregisterListener(queue);
    EXPECT_EQ(Ovsys_Appmgr_RegisterListener(queues[3]), kov_ok) << "the slots are free again";
    Ovsys_Appmgr_UnregisterListener(queues[3]);
    for (uint32_t queue : queues) Ov_Vos_MsgQueueDelete(queue);

    // The switcher answers the waiting event; every listener sees it.
    Listener listener;
    Ovsys_Appmgr_NotifyAppListChanged();
    auto events = listener.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, kOvAppmgrEventListChanged);
    EXPECT_EQ(events[0].app_id, kOvAppIdNone);
}

// Listeners that never answer (the alarm manager, the control server) must not hold the caller
// for ever, and an answer that comes after its wait ended answers nothing later.
TEST_F(Database, AnUnansweredWaitEndsAndItsLateAnswerIsDropped) {
    // The switcher is the listener that answers. With it unregistered, the notification still
    // reaches the other listener but nobody replies, and the wait has to run out.
    uint32_t switcher = 0;
    ASSERT_EQ(Switcher_GetQueueHandle(&switcher), kov_ok);
    Ovsys_Appmgr_UnregisterListener(switcher);
    {
        Listener silent;
        auto started = std::chrono::steady_clock::now();
        Ovsys_Appmgr_NotifyAppListChanged();
        // The wait lasts about five seconds, and the bound leaves 100 ms for timer inaccuracy. The
        // event must have been delivered all the same.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4900));
        EXPECT_EQ(Listener::codes(silent.take()), std::vector<int16_t>{kOvAppmgrEventListChanged});
    }
    // The late answer; then the switcher is back and a removal waits for its own answer.
    ASSERT_EQ(Ov_Vos_MsgQueueSend(Ovsys_Appmgr_GetQueue(), kOvAppmgrAnswerType,
                                  kOvAppmgrEventListChanged, 0, nullptr, 0),
              kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_RegisterListener(switcher), kov_ok);
    Listener listener;
    // Two waits follow, one for the removal and one for the list change. If the leftover answer
    // upset either of them, it would last its full time and push the total over the bound.
    auto started = std::chrono::steady_clock::now();
    // Id 9 is not registered in this test. Removing it still succeeds and sends the full series of
    // removal events.
    EXPECT_EQ(Ovsys_Appmgr_RemoveApp(9), kov_ok);
    Ovsys_Appmgr_NotifyAppListChanged();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4900))
        << "both waits took the switcher's answers";
    EXPECT_EQ(Listener::codes(listener.take()),
              (std::vector<int16_t>{kOvAppmgrEventRemoving, kOvAppmgrEventRemovalPending,
                                    kOvAppmgrEventRemoved, kOvAppmgrEventListChanged}));
}

TEST_F(Database, StartUpRepairsAnOutdatedOrHalfDoneDatabase) {
    // A pending id (an install cut short) with its folder.
    OvAppmgrInfo info = apptest::info();
    // An install cut short leaves its id both pending and registered, with some files and records
    // behind. Start-up must undo all of it, so each of these traces is created here and checked
    // afterwards.
    OvUtil_Bits128_SetBit(&info.pending, 9);
    OvUtil_Bits128_SetBit(&info.registered, 9);
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    ASSERT_EQ(OvUtil_File_MkdirP("/system/apps/9/assets/", 0), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetName(9, "half"), kov_ok);
    // A second call in the same process plays the part of a restart. The header has to be read
    // again afterwards, because the local copy still shows the state before the repair.
    Ovsys_Appmgr_Init();
    info = apptest::info();
    EXPECT_FALSE(OvUtil_Bits128_Test(&info.registered, 9));
    EXPECT_FALSE(OvUtil_Bits128_Test(&info.pending, 9));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/9")));
    char name[kOvAppmgrNameSize];
    EXPECT_EQ(Ovsys_Appmgr_GetName(9, name), kOvAppmgrPropertyMissing);

    // A header of version 4 starts everything again: version 5, only the built-in app.
    ASSERT_EQ(Ovsys_Appmgr_SetName(10, "stale"), kov_ok);
    info.version = 4;
    OvUtil_Bits128_SetBit(&info.registered, 10);
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    // Removing the folder makes sure that the one found at the end was created by this start and
    // was not left over.
    ovtest::remove_tree(ovtest::host("apps"));
    Ovsys_Appmgr_Init();
    info = apptest::info();
    EXPECT_EQ(info.version, 5);
    EXPECT_EQ(OvUtil_Bits128_Count(&info.registered), 1u);
    EXPECT_TRUE(OvUtil_Bits128_Test(&info.registered, 111));
    // The built-in app is included in app_count, although it does not count towards the forty that
    // limit allocation.
    EXPECT_EQ(info.app_count, 1u);
    EXPECT_EQ(OvUtil_Bits128_Count(&info.pending), 0u);
    EXPECT_EQ(Ovsys_Appmgr_GetName(10, name), kOvAppmgrPropertyMissing);
    EXPECT_TRUE(ovtest::is_folder(ovtest::host("apps")));

    // A miscounted header gets its count from the registered set.
    info.app_count = 17;
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    Ovsys_Appmgr_Init();
    EXPECT_EQ(apptest::info().app_count, 1u);
}

TEST_F(Database, AFreshDatabaseIsBuiltWithoutAnAssertionReport) {
    // Clearing the ids one by one meets empty slots only, and a later start finds nothing to
    // repair: neither says a word on the terminal where the reports are written. Each start runs
    // in a child process, whose standard error is that terminal.
    OvAppmgrInfo info = apptest::info();
    // The old version makes the first start rebuild everything. The second start is in another
    // process and meets the result through the store's file, so it covers the case where nothing
    // needs repair.
    info.version = 4;
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    for (const char *start : {"first", "second"}) {
        ovtest::Captured run = ovtest::run_captured([] { Ovsys_Appmgr_Init(); });
        ASSERT_TRUE(run.exited_ok()) << start << ": " << run.err;
        EXPECT_EQ(run.err.find("ASSERT"), std::string::npos) << start << ": " << run.err;
    }
    Ovsys_Appmgr_Init();
    EXPECT_EQ(apptest::info().version, 5);
}

void patch_store(long at, const void *bytes, size_t length) {
    // The bytes go straight into the store's file, past the key-value functions, because those
    // would write a consistent slot. Opening with "rb+" keeps the rest of the file and fails if
    // there is none.
    FILE *raw = fopen(ovtest::host("Resources/lattix_em_kv_114.bin").c_str(), "rb+");
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(fseek(raw, at, SEEK_SET), 0);
    ASSERT_EQ(fwrite(bytes, 1, length, raw), length);
    // Closing flushes the buffered bytes, so the damage is in the file before the store is read
    // again. An error in that last write shows up only here.
    ASSERT_EQ(fclose(raw), 0);
}

// A header that cannot be used, however it came to be so, starts the database again as an
// outdated one does: the start goes on, every app is removed with its data, and one warning says
// so and names the apps. A header of a new watch that never held an app starts without a word.
TEST_F(Database, StartUpRebuildsAnUnusableHeaderAndSaysWhatWasLost) {
    constexpr const char *kLostUuid = "12121212-3434-4565-8787-909090909090";
    // Slots lie one after another in key order, so a slot starts at its key times the slot size.
    // It begins with a length word, and the value follows after kOvKvSlotHeaderSize bytes. The
    // damage functions below aim at one or the other.
    const long header = (long)kOvAppmgrInfoKey * kOvKvSlotSize;
    struct Case {
        const char *name;
        // These functions capture the header's offset, which a plain function pointer could not
        // do.
        std::function<void()> damage;
        const char *said; // "" for nothing
    } cases[] = {
        {"a length word beyond the slot",
         [&] {
             uint16_t word = 28192;
             patch_store(header, &word, sizeof word);
         },
         "its header (key 0x1FFF) is damaged (longer than its 52 bytes)"},
        {"a record cut to 20 bytes",
         [&] {
             uint16_t word = 20;
             patch_store(header, &word, sizeof word);
         },
         "its header (key 0x1FFF) is damaged (20 of its 52 bytes)"},
        {"an older layout",
         [&] {
             uint16_t version = 4;
             patch_store(header + kOvKvSlotHeaderSize, &version, sizeof version);
         },
         "its header (key 0x1FFF) is of version 4, not 5"},
        {"no header at all",
         [&] { ASSERT_EQ(Ov_Kv_Delete(Ovsys_Appmgr_GetKvStore(), kOvAppmgrInfoKey), kov_ok); },
         "its header (key 0x1FFF) is missing"},
    };
    for (const Case &c : cases) {
        // The last round left its own rebuilt database behind, so each case starts afresh and
        // installs a real app. Without an app there would be nothing to lose and, as the end of
        // the test shows, no warning.
        apptest::fresh_database();
        apptest::Bundle bundle = apptest::make_bundle(
            "lost", {{"manifest.json", apptest::manifest(kLostUuid, "7", "", "Lost one")},
                     {"main.js", "// lost"}});
        ASSERT_EQ(apptest::install(bundle), kov_ok) << c.name;
        uint32_t id = apptest::id_of(kLostUuid);
        // The file is checked before the damage, so that its absence afterwards proves a removal
        // and not a failed install.
        ASSERT_TRUE(ovtest::exists(ovtest::host("apps/" + std::to_string(id) + "/assets/main.js")));
        c.damage();
        apptest::settle_listeners();
        testing::internal::CaptureStdout();
        Ovsys_Appmgr_Init();
        std::string out = testing::internal::GetCapturedStdout();
        size_t line = out.find(std::string("] App database (store 114): ") + c.said);
        ASSERT_NE(line, std::string::npos) << c.name << ": " << out;
        // The message is found first, then the start of its line by going back to the newline
        // before it, or to the start of the output if there is none. That is where the level mark
        // "[W]" must stand.
        size_t start = out.rfind('\n', line);
        start = start == std::string::npos ? 0 : start + 1;
        EXPECT_EQ(out.compare(start, 3, "[W]"), 0) << c.name << ": " << out;
        EXPECT_NE(out.find("; it is rebuilt empty, and every app is removed with its data: 1 app "
                           "(Lost one (id " +
                               std::to_string(id) + "))",
                           line),
                  std::string::npos)
            << c.name << ": " << out;
        OvAppmgrInfo info = apptest::info();
        EXPECT_EQ(info.version, kOvAppmgrInfoVersion) << c.name;
        EXPECT_EQ(OvUtil_Bits128_Count(&info.registered), 1u) << c.name; // the built-in app
        EXPECT_FALSE(ovtest::exists(ovtest::host("apps/" + std::to_string(id)))) << c.name;
        EXPECT_EQ(apptest::id_of(kLostUuid), kOvAppIdNone) << c.name;
    }
    // The database of a new watch: no header and no app.
    apptest::fresh_database();
    // The header is missing just as in the last case above, but no app is installed. The silence
    // therefore depends on the absence of apps, not on the kind of damage.
    ASSERT_EQ(Ov_Kv_Delete(Ovsys_Appmgr_GetKvStore(), kOvAppmgrInfoKey), kov_ok);
    testing::internal::CaptureStdout();
    Ovsys_Appmgr_Init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("App database"), std::string::npos) << out;
    EXPECT_EQ(apptest::info().version, kOvAppmgrInfoVersion);
}

TEST_F(Database, SideloadPolicyStartsAtItsDefault) {
    Ov_Kv_Delete(Ovsys_Appmgr_GetKvStore(), kOvAppmgrSideloadKey);
    uint16_t flags = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetSideloadFlags(&flags), kov_ok);
    EXPECT_EQ(flags, kOvSideloadDefault);
    ASSERT_EQ(Ovsys_Appmgr_SetSideloadFlags(kOvSideloadAod), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_GetSideloadFlags(&flags), kov_ok);
    EXPECT_EQ(flags, kOvSideloadAod);
    // A damaged word is set to the default, and the log says so.
    uint16_t word = 28192;
    patch_store((long)kOvAppmgrSideloadKey * kOvKvSlotSize, &word, sizeof word);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Ovsys_Appmgr_GetSideloadFlags(&flags), kov_ok);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(flags, kOvSideloadDefault);
    EXPECT_NE(out.find("App database (store 114): the sideload policy (key 0x1FFE) is damaged "
                       "(status 770, 2 bytes); it is set to its default 6"),
              std::string::npos)
        << out;
    // The first read wrote the default back, so a second one finds a good record and prints
    // nothing. If the repair were not stored, every read would log the message again.
    testing::internal::CaptureStdout();
    ASSERT_EQ(Ovsys_Appmgr_GetSideloadFlags(&flags), kov_ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Ovsys_Appmgr_SetSideloadFlags(kOvSideloadDefault);
}

TEST_F(Database, TheSystemHoldsEveryPermission) {
    OvPermissionRecord record;
    // No record was written for 115, so this one is supplied for ids of the system. Even a
    // permission number as high as 200 is granted, while permission 0 is refused below, even to
    // the system.
    ASSERT_EQ(Ovsys_Appmgr_GetPermissions(115, &record), kov_ok);
    EXPECT_EQ(record.version, 1u);
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(115, 200));
    EXPECT_TRUE(Ovsys_Appmgr_CallerHasPermission(46)) << "the test runs as the system";
    EXPECT_FALSE(Ovsys_Appmgr_CallerHasPermission(0));
    // One requested id is turned into two records: the permissions granted and the requests
    // themselves. App 12 is never registered here, so these checks depend on its records alone and
    // not on its being installed.
    uint32_t ids[] = {kOvPermissionLocation};
    OvRequestedPermissions requested;
    Ovsys_Permission_BuildRecords(1, ids, &record, &requested);
    ASSERT_EQ(Ovsys_Appmgr_SetPermissions(12, &record), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetRequestedPermissions(12, &requested), kov_ok);
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(12, 15));
    EXPECT_FALSE(Ovsys_Appmgr_AppHasPermission(12, 46));
    EXPECT_TRUE(Ovsys_Appmgr_AppRequested(12, kOvPermissionLocation));
    EXPECT_FALSE(Ovsys_Appmgr_AppRequested(12, 0));
    EXPECT_FALSE(Ovsys_Appmgr_AppHasPermission(13, 15)) << "no record, no permission";
}

TEST_F(Database, ForEachInstalledAppHandsOutEveryInstalledApp) {
    OvUuid uuid = apptest::uuid_of(kUuid);
    ASSERT_EQ(Ovsys_Appmgr_SetUuid(5, &uuid), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetBuildId(5, 99), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetName(5, "Five"), kov_ok);
    OvAppVersion version = {0, 0, 0};
    ASSERT_EQ(Ovsys_Appmgr_SetVersion(5, &version), kov_ok);
    // The sideload mark is bit 63 of the second build id only. The plain build id stays 99, so the
    // two fields must not be mixed up when keys are compared.
    ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(5, 1), kov_ok);
    register_id(5);
    std::vector<OvsysAppInfo> seen;
    // A lambda without captures can be passed as a plain callback, so the vector travels through
    // user_data. Each record is copied out, and nothing depends on the pointer after the callback
    // returns.
    auto collect = [](const OvsysAppInfo *info, void *user_data) {
        ((std::vector<OvsysAppInfo> *)user_data)->push_back(*info);
        return kov_ok;
    };
    ASSERT_EQ(Ovsys_Appmgr_ForEachInstalledApp(collect, &seen), kov_ok);
    // The two apps are the one registered here and the built-in 111, in order of id. App 5 has no
    // translations and no permission record. It is still handed out, with its plain name as
    // display name and a zero permission version.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].app_id, 5u);
    EXPECT_STREQ(seen[0].name, "Five");
    EXPECT_STREQ(seen[0].display_name, "Five");
    EXPECT_EQ(seen[0].build_id, 99u);
    EXPECT_EQ(seen[0].build_id_sideload, 99u | (1ull << 63));
    EXPECT_EQ(seen[0].permissions.version, 0u) << "no record";
    EXPECT_EQ(seen[1].app_id, 111u);
    EXPECT_EQ(seen[1].builtin, 1);
    // A status other than kov_ok stops the walk and comes back to the caller unchanged. The cast
    // gives the lambda the return type that the callback needs.
    auto stop = [](const OvsysAppInfo *, void *) { return (eOvStatus)5; };
    EXPECT_EQ(Ovsys_Appmgr_ForEachInstalledApp(stop, nullptr), (eOvStatus)5);
}

// The database lives in store 114: a process that installed an app ends, and a new start finds
// it with all its records.
TEST(Restart, TheDatabasePersistsInStore114) {
    constexpr const char *kRestartUuid = "99999999-8888-7777-6666-555555555555";
    apptest::fresh_database();
    apptest::Bundle bundle = apptest::make_bundle(
        "restart", {{"manifest.json", apptest::manifest(kRestartUuid, "0x2a",
                                                        "\"i18n\":{\"fr\":{\"name\":\"Survie\"}}")},
                    {"main.js", "// survives"}});
    // A forked child inherits unwritten output buffers, and the same text could then be printed by
    // both processes. Flushing first leaves nothing to duplicate.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips exit handlers and static destructors. It
    // therefore ends without running the clean-up that belongs to the parent, and its exit code
    // carries the install's result.
    if (child == 0) _exit(apptest::install(bundle) == kov_ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first life installs";

    Ovsys_Appmgr_Init(); // the second life starts from the store alone
    uint32_t id = apptest::id_of(kRestartUuid);
    // In a fresh database the lowest free id is 1. The file path and the slot checked below rely
    // on it.
    ASSERT_EQ(id, 1u);
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(id));
    char name[kOvAppmgrNameSize];
    ASSERT_EQ(Ovsys_Appmgr_GetName(id, name), kov_ok);
    EXPECT_STREQ(name, "Demo");
    ASSERT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(id, 0x66720000, name), kov_ok);
    EXPECT_STREQ(name, "Survie");
    uint64_t build_id = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetBuildId(id, &build_id), kov_ok);
    // The manifest gave the build id as "0x2a", which is 42 in decimal.
    EXPECT_EQ(build_id, 42u);
    EXPECT_EQ(ovtest::read_file(ovtest::host("apps/1/assets/main.js")), "// survives");
    // The records are in the store's file: key (1 << 6) | 1 holds the name.
    std::string file = ovtest::read_file(ovtest::host("Resources/lattix_em_kv_114.bin"));
    // For app 1 the key is 65, so its slot starts at 65 slot sizes into the file. The size is
    // checked first because substr throws when its start lies beyond the end.
    size_t slot = (size_t)Ovsys_Appmgr_Key(1, kOvAppPropName) * kOvKvSlotSize;
    ASSERT_GT(file.size(), slot + 10);
    // The explicit length of 5 keeps the terminator in the expected string, so the comparison
    // covers the zero byte stored after the name.
    EXPECT_EQ(file.substr(slot + kOvKvSlotHeaderSize, 5), std::string("Demo\0", 5));
}

} // namespace

// Permissions: records built from permission names, their validation, rule-driven migration and
// the start-up pass; and the migration of old app metadata with store 122 as its backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt_test_support.h"

namespace {

// This initializer runs install_system during static initialisation, before RUN_ALL_TESTS, so no
// test here has to call it.
const bool s_ready = apptest::install_system();

// The bits come out in ascending order, so every list compared with this result must be sorted
// too.
std::vector<uint32_t> bits_of(const OvPermissionRecord &record) {
    std::vector<uint32_t> bits;
    for (uint32_t bit = 0; bit < 256; bit++) {
        if (OvUtil_Bits256_Test(&record.bits, bit)) bits.push_back(bit);
    }
    return bits;
}

TEST(Permissions, RecordsFromNames) {
    // These bits are in the record whatever ids are passed, even for an empty or refused list.
    const std::vector<uint32_t> defaults = {7,  8,  12, 16, 17, 18, 19, 29,
                                            35, 36, 37, 38, 40, 41, 44};
    // extra_bits are added to the defaults, while ids is what the requested set must hold.
    // run_background and access_internet add no extra bit, yet ids 5 and 6 are still recorded.
    // Naming access_location twice leaves one id 4, because the ids end up in a bit set.
    // Access_Location finds nothing because names are matched with their case.
    const struct {
        std::vector<const char *> names;
        std::vector<uint32_t> extra_bits;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{"access_activity"}, {10, 24}, {2}},
        {{"run_background", "access_internet"}, {}, {5, 6}},
        {{"access_location", "access_location"}, {15}, {4}},
        {{"access_exercise", "access_aod"}, {3, 30, 49}, {8, 11}},
        {{"unknown", "Access_Location"}, {}, {}},
    };
    for (const auto &c : cases) {
        std::vector<uint32_t> ids;
        for (const char *name : c.names) {
            uint32_t id = Ovsys_Permission_IdFromName(name);
            // Id 0 means the name is not known. In the last case both names are dropped, so
            // BuildRecords gets a count of 0 and a data pointer that may be null.
            if (id) ids.push_back(id);
        }
        OvPermissionRecord record;
        OvRequestedPermissions requested;
        Ovsys_Permission_BuildRecords((uint32_t)ids.size(), ids.data(), &record, &requested);
        std::vector<uint32_t> expected = defaults;
        expected.insert(expected.end(), c.extra_bits.begin(), c.extra_bits.end());
        // Extra bits can fall below the defaults: 3 from the access_exercise case has to move in
        // front of 7 to match bits_of.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(bits_of(record), expected) << c.names[0];
        EXPECT_EQ(record.version, 1u);
        std::vector<uint32_t> requested_ids;
        for (uint32_t id = 0; id < 256; id++) {
            if (OvUtil_Bits256_Test(&requested.ids, id)) requested_ids.push_back(id);
        }
        EXPECT_EQ(requested_ids, c.ids) << c.names[0];
        EXPECT_TRUE(Ovsys_Permission_InternalBitsAllowed(1, &record));
        EXPECT_TRUE(Ovsys_Permission_RequestedIdsValid(1, &requested));
    }
    // More than eleven ids: the grant list is ignored, the defaults stay.
    uint32_t twelve[12] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 1, 2};
    OvPermissionRecord record;
    OvRequestedPermissions requested;
    // The limit applies to the entries passed, not to distinct ids: 1 and 2 occur twice here, so
    // only ten ids differ, and the list is still ignored.
    Ovsys_Permission_BuildRecords(12, twelve, &record, &requested);
    EXPECT_EQ(bits_of(record), defaults);
    EXPECT_EQ(OvUtil_Bits256_Count(&requested.ids), 0u);
    EXPECT_EQ(Ovsys_Permission_IdFromName(""), 0u);
}

TEST(Permissions, ValidationRefusesForeignBitsAndIds) {
    uint32_t bits[] = {7, 2}; // 2 is no bit a manifest may hold
    OvPermissionRecord record;
    // RecordFromBits sets just the listed bits and adds no defaults. Bit 7 is a default and passes
    // the check above, so the refusal below is down to bit 2 alone.
    Ovsys_Permission_RecordFromBits(&record, bits, 2);
    EXPECT_FALSE(Ovsys_Permission_InternalBitsAllowed(1, &record));
    // The first argument switches the check on; with 0 the same record passes.
    EXPECT_TRUE(Ovsys_Permission_InternalBitsAllowed(0, &record)) << "unchecked";
    OvRequestedPermissions requested;
    Ovsys_Permission_InitRequested(&requested);
    // Id 11 passes in the test above, so 12 lies just past the highest id seen to be accepted.
    OvUtil_Bits256_SetBit(&requested.ids, 12);
    EXPECT_FALSE(Ovsys_Permission_RequestedIdsValid(1, &requested));
    EXPECT_FALSE(Ovsys_Permission_HasBit(&record, 0));
    EXPECT_TRUE(Ovsys_Permission_IsOldVersion(1));
    EXPECT_FALSE(Ovsys_Permission_IsOldVersion(2));
}

TEST(Permissions, MigrationRulesRunPerVersion) {
    using R = OvPermissionRule;
    // A test guards only the change right after it. Flag 0 on a test asks for the bit, 1 asks that
    // none of the listed bits is set; on a change, 0 sets and 1 clears. Zeros fill unused places
    // and do not touch bit 0.
    const R step0[] = {
        // Records holding bit 9 lose bit 15.
        {Ovsys_Permission_RuleOp(kOvPermissionRuleTest, 0), {9, 0, 0, 0, 0}},
        {Ovsys_Permission_RuleOp(kOvPermissionRuleChange, 1), {15, 0, 0, 0, 0}},
        // Records holding neither 20 nor 21 gain 50 and 51.
        {Ovsys_Permission_RuleOp(kOvPermissionRuleTest, 1), {20, 21, 0, 0, 0}},
        {Ovsys_Permission_RuleOp(kOvPermissionRuleChange, 0), {50, 51, 0, 0, 0}},
        // Unconditional.
        {Ovsys_Permission_RuleOp(kOvPermissionRuleChange, 0), {60, 0, 0, 0, 0}},
    };
    // The 5 is the number of rules in step0 and must change together with that array.
    const OvPermissionRuleStep table[] = {{0, 5, step0}};
    // Take {9, 15, 20}: 9 is present, so 15 is cleared; 20 is present, so 50 and 51 are skipped;
    // 60 is set regardless. With {15} the first test fails and 15 stays.
    const struct {
        std::vector<uint32_t> before;
        std::vector<uint32_t> after;
    } cases[] = {
        {{9, 15}, {9, 50, 51, 60}},
        {{15}, {15, 50, 51, 60}},
        {{9, 15, 20}, {9, 20, 60}},
    };
    for (const auto &c : cases) {
        OvPermissionRecord record;
        Ovsys_Permission_RecordFromBits(&record, c.before.data(), (uint32_t)c.before.size());
        // Version 0 puts the record behind the target, otherwise the rules would not run.
        record.version = 0;
        ASSERT_EQ(Ovsys_Permission_Migrate(table, 1, &record), kov_ok);
        EXPECT_EQ(record.version, 1u);
        EXPECT_EQ(bits_of(record), c.after);
    }
    // A record at the target already, or no table, is left as it is.
    OvPermissionRecord record;
    Ovsys_Permission_InitRecord(&record);
    OvUtil_Bits256_SetBit(&record.bits, 9);
    OvUtil_Bits256_SetBit(&record.bits, 15);
    ASSERT_EQ(Ovsys_Permission_Migrate(table, 1, &record), kov_ok);
    // Had the rules run, bit 9 would have cost the record bit 15, and 50, 51 and 60 would have
    // appeared.
    EXPECT_EQ(bits_of(record), (std::vector<uint32_t>{9, 15}));
    record.version = 0;
    OvPermissionRecord copy;
    // Without a table the call still succeeds and copies the record, leaving its version at 0.
    ASSERT_TRUE(Ovsys_Permission_MigrateTo(&copy, 1, &record));
    EXPECT_EQ(copy.version, 0u) << "this system defines no table";
    EXPECT_EQ(bits_of(copy), (std::vector<uint32_t>{9, 15}));
}

TEST(Permissions, TheStartUpPassKeepsAnOldRecordAsItIs) {
    apptest::fresh_database();
    OvAppmgrInfo info = apptest::info();
    // The registered bit, the builtin entry and the version 0 record are all written before Init,
    // so the start-up pass meets an app with an old record.
    OvUtil_Bits128_SetBit(&info.registered, 7);
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(7, 0), kov_ok);
    OvPermissionRecord record;
    uint32_t bits[] = {9};
    Ovsys_Permission_RecordFromBits(&record, bits, 1);
    record.version = 0;
    ASSERT_EQ(Ovsys_Appmgr_SetPermissions(7, &record), kov_ok);
    Ovsys_Appmgr_Init();
    OvPermissionRecord after;
    ASSERT_EQ(Ovsys_Appmgr_GetPermissions(7, &after), kov_ok);
    EXPECT_EQ(after.version, 0u);
    EXPECT_TRUE(Ovsys_Permission_HasBit(&after, 9));
    // An installed app without a record does not stop the start-up.
    OvUtil_Bits128_SetBit(&info.registered, 8);
    // info still carries bit 7, so this write leaves both apps registered.
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(8, 0), kov_ok);
    Ovsys_Appmgr_Init();
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(8));
    // A missing record reads as permission refused, even for bit 9, which app 7 holds.
    EXPECT_FALSE(Ovsys_Appmgr_AppHasPermission(8, 9));
}

// -- the old metadata layout

constexpr uint32_t kApp = 5;

// ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the calling
// test is marked failed but carries on.
void write_key(int32_t store, uint32_t id, uint16_t property, const void *data, uint32_t length) {
    ASSERT_EQ(Ov_Kv_Write(store, Ovsys_Appmgr_Key(id, property), length, data), kov_ok);
}

// An old name record: four names of 32 bytes.
std::string name_record(std::vector<std::string> names) {
    // Name i starts at byte i * 32 and is padded with zeros. Pass at most four names, each shorter
    // than 32 bytes, so that a terminator remains and the record stays 128 bytes long.
    std::string record(128, '\0');
    for (size_t i = 0; i < names.size(); i++) record.replace(i * 32, names[i].size(), names[i]);
    return record;
}

// The stored value is a 4-byte count followed by that many 4-byte codes. A failed read gives an
// empty list, which then fails the caller's comparison.
std::vector<OvLocaleCode> locale_list(uint32_t id) {
    uint8_t record[kOvKvMaxRecordLength];
    uint16_t length = 0;
    if (Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(id, kOvAppPropLocales),
                   sizeof record, &length, record) != kov_ok)
        return {};
    uint32_t count = 0;
    memcpy(&count, record, 4);
    std::vector<OvLocaleCode> codes(count);
    memcpy(codes.data(), record + 4, count * 4);
    return codes;
}

std::string display_name(uint32_t id, OvLocaleCode code) {
    char name[kOvAppmgrNameSize] = "";
    // Any error becomes "(none)", so a mismatch shows up as readable text.
    return Ovsys_Appmgr_GetDisplayNameByLocale(id, code, name) == kov_ok ? name : "(none)";
}

// Each test starts with a fresh database, app 5 entered in it and store 122 open. TearDown runs
// even if SetUp stops early, so backup_ needs a defined starting value.
class Metadata : public ::testing::Test {
  protected:
    void SetUp() override {
        apptest::fresh_database();
        ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(kApp, 0), kov_ok);
        ASSERT_EQ(Ov_Kv_Open(122, &backup_), kov_ok);
    }
    void TearDown() override { Ov_Kv_Close(backup_); }
    int32_t backup_ = 0;
};

TEST_F(Metadata, AMaskAndPackedNamesBecomeALocaleList) {
    // Bits 1 and 3 are set. Names are packed in the order of the set bits, so de_de takes the
    // second slot, not slot 3.
    uint32_t mask = 0x0000000A; // fr_fr and de_de
    write_key(Ovsys_Appmgr_GetKvStore(), kApp, 14, &mask, 4);
    std::string record = name_record({"Montre", "Uhr"});
    write_key(Ovsys_Appmgr_GetKvStore(), kApp, 15, record.data(), 128);
    ASSERT_EQ(Ovsys_Appmgr_MigrateDisplayNames(kApp), kov_ok);
    // A locale code is four ASCII letters, language then country, with the first letter in the
    // highest byte: 0x66726672 reads "frfr".
    EXPECT_EQ(locale_list(kApp), (std::vector<OvLocaleCode>{0x66726672, 0x64656465}));
    EXPECT_EQ(display_name(kApp, 0x66726672), "Montre");
    EXPECT_EQ(display_name(kApp, 0x64656465), "Uhr");
    // The backup is gone once the conversion is done; a second run changes nothing.
    uint8_t probe[4];
    uint16_t length = 0;
    for (uint16_t key = 14; key <= 17; key++)
        EXPECT_EQ(Ov_Kv_Read(backup_, Ovsys_Appmgr_Key(kApp, key), sizeof probe, &length, probe),
                  kOvAppmgrPropertyMissing)
            << key;
    ASSERT_EQ(Ovsys_Appmgr_MigrateDisplayNames(kApp), kov_ok);
    // A second run must not append the same locales again.
    EXPECT_EQ(locale_list(kApp).size(), 2u);
    EXPECT_EQ(display_name(kApp, 0x64656465), "Uhr");
}

TEST_F(Metadata, WithoutAMaskOnlyEnglishHasAName) {
    // With no mask, slot 0 goes to en_us and the name in slot 1 is dropped.
    std::string record = name_record({"Watch", "ignored"});
    write_key(Ovsys_Appmgr_GetKvStore(), kApp, 15, record.data(), 128);
    ASSERT_EQ(Ovsys_Appmgr_MigrateDisplayNames(kApp), kov_ok);
    EXPECT_EQ(locale_list(kApp), (std::vector<OvLocaleCode>{kOvLocaleEnUs}));
    EXPECT_EQ(display_name(kApp, kOvLocaleEnUs), "Watch");
}

TEST_F(Metadata, ABackupLeftBehindIsRestoredFirst) {
    // An earlier conversion stopped half-way: store 122 holds the old keys and the marker.
    uint32_t mask = 0x00000401; // en_us and zh_tw
    std::string record = name_record({"Clock", "Zhong"});
    write_key(backup_, kApp, 14, &mask, 4);
    write_key(backup_, kApp, 15, record.data(), 128);
    // A marker holding 0 is enough to trigger the restore.
    uint16_t marker = 0;
    write_key(backup_, kApp, 17, &marker, 2);
    std::string damaged(128, 'x');
    write_key(Ovsys_Appmgr_GetKvStore(), kApp, 15, damaged.data(), 128);
    // Converted as it stands, the main store would give fr_fr alone with a name made of x. Getting
    // en_us and zh_tw proves that the backup replaced both keys before the conversion.
    uint32_t other_mask = 0x2;
    write_key(Ovsys_Appmgr_GetKvStore(), kApp, 14, &other_mask, 4);
    ASSERT_EQ(Ovsys_Appmgr_MigrateDisplayNames(kApp), kov_ok);
    // Mask 0x401 has bits 0 and 10 set, so "Clock" belongs to en_us and "Zhong" to zh_tw.
    EXPECT_EQ(locale_list(kApp), (std::vector<OvLocaleCode>{kOvLocaleEnUs, 0x7a687477}));
    EXPECT_EQ(display_name(kApp, 0x7a687477), "Zhong");
}

// The index equals the bit number in the old mask: de_de is 3 here and bit 3 in 0x0000000A. An
// exact match wins, as zh-cn gives 5, and only then does the language decide. An unknown language
// gives 0, the same as en_us, so callers cannot tell the two apart.
TEST(OldLocales, IndexesOfTheOldTable) {
    const struct {
        OvLocaleCode code;
        uint32_t index;
    } cases[] = {
        {0x7a687477, 10}, // zh-tw
        {0x7a68636e, 5},  // zh-cn
        {0x7a68686b, 10}, // zh-hk: the last entry of its language
        {0x656e4742, 0},  // en-GB: the country compared in lower case, then en_us
        {0x78780000, 0},  // a language the table lacks
        {0x64656465, 3},
    };
    for (const auto &c : cases) EXPECT_EQ(Ovsys_Appmgr_OldLocaleIndex(c.code), c.index) << c.code;
}

} // namespace

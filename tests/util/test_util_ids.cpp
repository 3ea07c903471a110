// UUIDs and built-in app ids, the app manager's lookups, CRC-16, CRC-32 and the version record.
#include <gtest/gtest.h>

#include <string>

#include "appmgmt/ovsys_app_mgr.h"
#include "host/ov_kv.h"
#include "util/file/ovutil_crc_file.h"
#include "util/ovutil_crc.h"
#include "util/ovutil_uuid.h"
#include "util/ovutil_version.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"

namespace {

// Initialised before the tests run, so the app manager and file tests below find the file system
// root in place.
const bool s_installed = ovtest::install_vfs_root();

TEST(Uuid, TextFormRoundTrip) {
    OvUuid uuid;
    ASSERT_EQ(OvUtil_AppUuid_FromBuiltinId(0x74, &uuid), kov_ok);
    char text[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&uuid, text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The id fills the first group in hexadecimal; the digits after the prefix are left unchecked.
    EXPECT_EQ(std::string(text).rfind("00000074-0000-4000-80", 0), 0u) << text;
    EXPECT_EQ(strlen(text), 36u);
    uint32_t id = 0;
    EXPECT_EQ(OvUtil_AppUuid_GetBuiltinId(&uuid, &id), kov_ok);
    EXPECT_EQ(id, 0x74u);

    OvUuid parsed;
    EXPECT_TRUE(OvUtil_Uuid_FromString(text, &parsed));
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&parsed, &uuid));
    // A null UUID still yields text, a fixed placeholder, so the call can be used in log output
    // without a check.
    OvUtil_Uuid_ToString(nullptr, text);
    EXPECT_STREQ(text, "(NULL PTR)");
}

TEST(Uuid, ParsingTakesExactly32Digits) {
    const struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"0123456789ABCDEFfedcba9876543210", true},
        {"--01234567-89ab-cdef-fedc-ba98-7654-3210-", true}, // hyphens anywhere
        {"0123456789abcdeffedcba987654321", false},          // 31 digits
        {"0123456789abcdeffedcba98765432100", false},        // 33 digits
        {"0123456789abcdeffedcba987654321g", false},
        {"", false},
    };
    for (const auto &c : cases) {
        OvUuid uuid;
        // Filled with a pattern that is not zero, so a refused text passes only if the parser
        // clears the output itself.
        memset(&uuid, 0xAA, sizeof uuid);
        EXPECT_EQ(OvUtil_Uuid_FromString(c.text, &uuid), c.ok) << c.text;
        if (c.ok) {
            // Two digits make a byte, the high one first: the text starts with "01" and ends with
            // "10". The first row also mixes upper and lower case.
            EXPECT_EQ(uuid.bytes[0], 0x01);
            EXPECT_EQ(uuid.bytes[15], 0x10);
        } else {
            EXPECT_TRUE(OvUtil_Uuid_IsNullOrZero(&uuid)) << c.text;
        }
    }
    OvUuid uuid;
    // A null text clears the output too; the IsSet check below depends on it, as nothing else has
    // written to this UUID.
    EXPECT_FALSE(OvUtil_Uuid_FromString(nullptr, &uuid));
    EXPECT_TRUE(OvUtil_Uuid_IsNullOrZero(nullptr));
    EXPECT_FALSE(OvUtil_Uuid_IsSet(&uuid));
    // One byte other than zero, wherever it stands, makes a UUID count as set.
    uuid.bytes[9] = 1;
    EXPECT_TRUE(OvUtil_Uuid_IsSet(&uuid));
    EXPECT_FALSE(OvUtil_Uuid_IsEqual(&uuid, nullptr));
}

// A registered table of lookups; the forwarders hand back exactly what it answers.
eOvStatus prv_fake_uuid(uint32_t local_id, OvUuid *out) {
    // Knows only local id 7. The 768 for other ids differs from the forwarder's own
    // kov_not_supported, so the test can tell whose answer came back.
    if (local_id != 7) return (eOvStatus)768;
    return OvUtil_AppUuid_FromBuiltinId(99, out);
}
// Ignores the UUID and answers 42 to show that the call arrived.
eOvStatus prv_fake_local_id(const OvUuid *, uint32_t *out) {
    *out = 42;
    return kov_ok;
}

TEST(AppUuid, ForwardsToTheRegisteredLookups) {
    OvUuid uuid;
    uint32_t id = 0;
    // The registered table is shared by the whole process, so the test first clears it to see the
    // answer given without one.
    OvUtil_AppUuid_RegisterLookups(nullptr);
    EXPECT_EQ(OvUtil_AppUuid_FromLocalId(7, &uuid), kov_not_supported);
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(&uuid, &id), kov_not_supported);

    // Static, so the table stays valid for as long as it is registered.
    static const sOvUtilAppUuidLookups lookups = {prv_fake_uuid, prv_fake_local_id};
    OvUtil_AppUuid_RegisterLookups(&lookups);
    ASSERT_EQ(OvUtil_AppUuid_FromLocalId(7, &uuid), kov_ok);
    // The built-in id is stored high byte first in bytes 0 to 3, so a small id such as 99 lands in
    // byte 3.
    EXPECT_EQ(uuid.bytes[3], 99);
    EXPECT_EQ(OvUtil_AppUuid_FromLocalId(8, &uuid), (eOvStatus)768);
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(&uuid, &id), kov_ok);
    EXPECT_EQ(id, 42u);
    // Takes the fake table out again, so that no later test gets its answers.
    OvUtil_AppUuid_RegisterLookups(nullptr);
}

// The app manager registers its lookups when it starts (on its store, as the start-up has it).
TEST(AppUuid, TheAppManagerAnswersOnceStarted) {
    // The order matters: the key-value store has to be up before the app manager that starts on
    // it.
    Ov_Vos_Init();
    Ov_Kv_Init();
    Ovsys_Appmgr_Init();
    OvUuid uuid, system;
    OvUtil_AppUuid_FromBuiltinId(1, &system); // the fixed system UUID
    // These three local ids share the one system UUID, so the mapping cannot be reversed exactly:
    // the lookup back from that UUID below gives 112, the lowest of them.
    for (uint32_t id : {112u, 120u, 126u}) {
        ASSERT_EQ(OvUtil_AppUuid_FromLocalId(id, &uuid), kov_ok) << id;
        EXPECT_TRUE(OvUtil_Uuid_IsEqual(&uuid, &system)) << id;
    }
    EXPECT_EQ(OvUtil_AppUuid_FromLocalId(5, &uuid), (eOvStatus)768); // no app: no UUID record
    // 0 and 200 are refused as ids, while 5 above is an acceptable id that has no record. Callers
    // can tell the two cases apart by the status.
    EXPECT_EQ(OvUtil_AppUuid_FromLocalId(0, &uuid), kov_invalid_param);
    EXPECT_EQ(OvUtil_AppUuid_FromLocalId(200, &uuid), kov_invalid_param);

    uint32_t id = 0;
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(&system, &id), kov_ok);
    EXPECT_EQ(id, 112u);
    // Three kinds of failure follow, each with its own status: an all-zero UUID, a proper UUID
    // that no app has (1280), and a null pointer.
    OvUuid zero = {};
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(&zero, &id), kov_invalid_handle);
    OvUtil_AppUuid_FromBuiltinId(7, &uuid);
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(&uuid, &id), (eOvStatus)1280);
    EXPECT_EQ(OvUtil_AppUuid_ToLocalId(nullptr, &id), kov_invalid_param);
    OvUtil_AppUuid_RegisterLookups(nullptr);
}

TEST(Crc, CheckValues) {
    // The halves start at 1, so the zero read below shows that Init resets both.
    uint8_t high = 1, low = 1;
    OvUtil_Crc16_Init(&high, &low);
    EXPECT_EQ(OvUtil_Crc16_Get(high, low), 0);
    // The last two arguments are offset and length: the two x characters are skipped and only
    // "abc" is counted.
    OvUtil_Crc16_Update(&high, &low, "xxabc", 2, 3);
    EXPECT_EQ(OvUtil_Crc16_Get(high, low), 0x9DD6);
    OvUtil_Crc16_Init(&high, &low);
    OvUtil_Crc16_Update(&high, &low, "123456789", 0, 9);
    EXPECT_EQ(OvUtil_Crc16_Get(high, low), 0x31C3); // the XMODEM check value
    // Two nibble steps make one byte.
    OvUtil_Crc16_Init(&high, &low);
    // The high nibble goes first: "a" is 0x61, so 6 and then 1. The other order would give a
    // different checksum.
    OvUtil_Crc16_UpdateNibble(&high, &low, 0x6);
    OvUtil_Crc16_UpdateNibble(&high, &low, 0x1);
    // Zero in both halves is the state Init leaves, so this pair can start without calling it.
    uint8_t byte_high = 0, byte_low = 0;
    OvUtil_Crc16_Update(&byte_high, &byte_low, "a", 0, 1);
    EXPECT_EQ(OvUtil_Crc16_Get(high, low), OvUtil_Crc16_Get(byte_high, byte_low));

    EXPECT_EQ(OvUtil_Crc32(3, "abc"), 0xAD13F0CAu);
    // The checksum of no data is not 0. The empty file in the next test must give this same value.
    EXPECT_EQ(OvUtil_Crc32(0, ""), 0xC704DD7Bu);
    uint32_t crc = OvUtil_Crc32_Update(12345, 1, "a", false); // a fresh start ignores crc
    // With true the sum goes on from the value passed in. The result of each update serves both as
    // the finished checksum and as the state for the next piece, so "a" and then "bc" equals "abc"
    // in one call.
    EXPECT_EQ(OvUtil_Crc32_Update(crc, 2, "bc", true), 0xAD13F0CAu);
}

TEST(Crc, WholeFilesAcrossBlocks) {
    std::string content;
    // The cast keeps the low byte, so i = 37 gives 259 and is stored as 3. The content starts with
    // a zero byte and runs through all 256 values, which would expose code that treats it as text.
    for (int i = 0; i < 1000; i++) content += (char)(i * 7);
    // Written under its host path and read back below under its path in the virtual file system,
    // where /private stands for apps/112/private.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/112/private/data/crc.bin"), content));
    uint32_t crc = 0;
    EXPECT_TRUE(OvUtil_Crc32_File("/private/data/crc.bin", &crc));
    EXPECT_EQ(crc, OvUtil_Crc32((uint32_t)content.size(), content.data()));

    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/112/private/data/empty.bin"), ""));
    EXPECT_TRUE(OvUtil_Crc32_File("/private/data/empty.bin", &crc));
    EXPECT_EQ(crc, 0xC704DD7Bu);
    // Set to 1 so that the 0 after the failed call must have been written by it.
    crc = 1;
    EXPECT_FALSE(OvUtil_Crc32_File("/private/data/none.bin", &crc));
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(OvUtil_Crc32_File(nullptr, &crc));
}

TEST(Version, DefaultOverrideAndText) {
    char text[32];
    // The override is global state; a null pointer removes it, so the test starts from the default
    // whatever ran before.
    OvUtil_Version_SetOverride(nullptr);
    EXPECT_TRUE(OvUtil_Version_ToStringFull(text, sizeof text));
    EXPECT_STREQ(text, "35.255.1.1207");
    EXPECT_TRUE(OvUtil_Version_ToString(text, sizeof text));
    EXPECT_STREQ(text, "255.1.1207");
    // The text has 10 characters and needs 11 bytes with its terminator.
    EXPECT_FALSE(OvUtil_Version_ToString(text, 10)); // one character short

    // The override replaces the last three numbers only: the leading 35 of the full text stays.
    // 65535 is the largest 16-bit number and gives the patch its longest text.
    const sOvUtilVersion override = {2, 10, 65535};
    OvUtil_Version_SetOverride(&override);
    sOvUtilVersion version;
    OvUtil_Version_Get(&version);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 10);
    EXPECT_EQ(version.patch, 65535);
    EXPECT_TRUE(OvUtil_Version_ToStringFull(text, sizeof text));
    EXPECT_STREQ(text, "35.2.10.65535");
    // Puts the default back, both to check that it returns and to leave it for later tests.
    OvUtil_Version_SetOverride(nullptr);
    OvUtil_Version_Get(&version);
    EXPECT_EQ(version.major, 255);
}

} // namespace

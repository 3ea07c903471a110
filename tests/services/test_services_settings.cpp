// System settings on a real store 112: definitions and validators, the stored records, the
// API's change announcements, the settings manager's clients and notices, reset and the import
// of the older firmware's packed record.
#include <cstring>
#include <vector>

#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "svc_test_support.h"
#include "vos/ov_vos_time.h"

using svctest::Msg;
using svctest::Queue;

namespace {

// googletest sets environments up in the order they were added, before the first test, so the
// settings manager is initialised once for the whole run and the tests share its state. That is
// why most of them begin with fresh_settings.
struct SettingsEnvironment : ::testing::Environment {
    void SetUp() override { Ov_SettingsMgr_Init(); }
};
// The && fixes the order: svctest::install runs first, and the environment is added only when it
// returned true. googletest takes ownership of the environment, so nothing here deletes it.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new SettingsEnvironment) != nullptr;

// How far before the present a default is dated when a first read creates it. The first-read test
// subtracts this from its clock readings.
constexpr uint32_t kDefaultAge = 0x3FFFFFFF;

// The code is the four letters in lower case, the first in the top byte and the underscore left
// out: "en_US" gives 0x656E7573, the bytes e, n, u, s. The status is ignored, and code starts at 0
// so that the result is defined even when the conversion writes nothing.
uint32_t packed(const char *text) {
    uint32_t code = 0;
    OvSystemSettings_TextToLocale(text, &code);
    return code;
}

// Copies the raw bytes in memory order, so values of different types can be compared as vectors
// and multi-byte numbers appear low byte first.
std::vector<uint8_t> bytes_of(const void *data, size_t size) {
    return std::vector<uint8_t>((const uint8_t *)data, (const uint8_t *)data + size);
}
// Takes a reference so that an array keeps its full size: two uint32_t words give 8 bytes, not the
// size of a pointer.
template <typename T> std::vector<uint8_t> bytes_of(const T &value) {
    return bytes_of(&value, sizeof value);
}

// Sizes the buffer from the definition, because Get refuses a length other than the setting's own.
// The call is not a pure read: on a fresh store it also writes the default record, so a test that
// wants to see an absent record must look with stored_record first.
std::vector<uint8_t> read_setting(uint32_t id) {
    std::vector<uint8_t> value(OvSystemSettings_GetSize(id));
    EXPECT_EQ(OvSystemSettings_Get((OvSystemSettingId)id, value.data(), (uint32_t)value.size()),
              kov_ok);
    return value;
}

// A record of store 112; empty when there is none.
std::vector<uint8_t> stored_key(uint16_t key, uint16_t *out_length = nullptr) {
    // Goes to the key-value store directly and not through the settings API, whose read would
    // create the missing record. The checks are EXPECT because ASSERT can't be used in a function
    // that returns a value.
    int32_t store = 0;
    EXPECT_EQ(Ov_Kv_Open(112, &store), 0u);
    std::vector<uint8_t> record(128);
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(store, key, (uint16_t)record.size(), &length, record.data());
    Ov_Kv_Close(store);
    // Any status other than 0 gives an empty vector and length 0; otherwise the 128-byte buffer is
    // cut to the length the store reported.
    record.resize(status == 0 ? length : 0);
    if (out_length) *out_length = status == 0 ? length : 0;
    return record;
}

// The stored record of a setting: u32 timestamp, then the value.
std::vector<uint8_t> stored_record(uint32_t id, uint16_t *out_length = nullptr) {
    // Records lie at consecutive keys, one per id. Id 0 is at key 704, which is why the damage
    // test can write 704 and read it back here as setting 0.
    return stored_key((uint16_t)(kOvSettingsFirstKey + id), out_length);
}

// Bypasses the validators, so tests can plant records that Put would refuse. An ASSERT failing
// here returns from this helper only; the calling test goes on.
void write_record(uint16_t key, const void *data, uint32_t length) {
    int32_t store = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &store), 0u);
    ASSERT_EQ(Ov_Kv_Write(store, key, length, data), 0u);
    Ov_Kv_Close(store);
}

// Every setting back to its default, the image emptied and no announcement left queued.
void fresh_settings() {
    // The reset comes first, and the records are forgotten after it, so the store ends without
    // setting records and the next read of a setting has to create its default again.
    ASSERT_EQ(OvSystemSettings_Reset(), kov_ok);
    Ov_SettingsMgr_Lock();
    // The index is a position in the definition table, not an id: the table holds id 30 between 11
    // and 12, for example. The lock is held across all the storage-layer calls, which are made
    // here without the API around them.
    for (uint32_t i = 0; i < kOvSystemSettingCount; i++)
        OvSystemSettings_StoreForget(OvSystemSettings_GetDefinitionAt(i));
    // Without this a later read could be answered from RAM, and a record planted with write_record
    // would not be looked at.
    OvSystemSettings_StoreClearImage();
    Ov_SettingsMgr_Unlock();
    svctest::drain(svctest::service_queue());
}

// Returns the ids in order of arrival, so a caller can check the sequence as well as the set. It
// empties the queue and checks that every message in it is a change notice with a 2-byte id.
std::vector<uint16_t> setting_notices(Queue &queue) {
    std::vector<uint16_t> ids;
    for (const Msg &m : queue.drain()) {
        EXPECT_EQ(m.type, kov_msg_setting_changed);
        EXPECT_EQ(m.subtype, 0);
        EXPECT_EQ(m.payload.size(), 2u);
        ids.push_back(m.as<uint16_t>());
    }
    return ids;
}

} // namespace

TEST(SystemSettings, DefinitionsGiveSizesNamesAndDefaults) {
    fresh_settings();
    struct Row {
        uint32_t id;
        uint32_t size;
        std::vector<uint8_t> default_bytes;
    };
    // The offset in minutes sits in the high 16 bits: -480 is 0xFE20 as 16 bits, which gives
    // 0xFE200000.
    uint32_t tz = (uint32_t)(uint16_t)-480 << 16;
    // Ten 32-bit words make the 40 bytes expected for setting 36. The times are seconds of the
    // day: 82800 is 23:00 and 25200 is 07:00, so the default span crosses midnight and its end is
    // smaller than its start.
    OvSystemSettingAod aod = {0, 0, 1, 1, 5, 3, 1, 82800, 25200, 1};
    OvSystemSettingSleepMode sleep = {0, 0, 0, 82800, 25200};
    uint32_t notifications[2] = {1, 3}, va[2] = {1, 0};
    uint8_t uuid[16] = {}, snore[4] = {0, 0, 0, 1};
    uint16_t delay = 10000, group = 3;
    auto u32 = [](uint32_t v) { return bytes_of(v); };
    const Row rows[] = {
        {0, 4, bytes_of(tz)},
        {1, 4, u32(0x656E7573)},
        {2, 4, u32(0)},
        {3, 4, u32(0)},
        {6, 4, u32(4)},
        {7, 4, u32(3)},
        {8, 2, bytes_of(group)},
        {11, 4, u32(1)},
        {12, 4, u32(0)},
        {13, 2, bytes_of(delay)},
        {15, 4, u32(1)},
        {17, 8, bytes_of(notifications)},
        {18, 4, u32(2)},
        {21, 4, u32(1)},
        {24, 4, u32(1)},
        {33, 4, u32(0)},
        {34, 16, bytes_of(uuid)},
        {35, 16, bytes_of(uuid)},
        {36, 40, bytes_of(aod)},
        {40, 4, u32(2)},
        {41, 4, u32(1)},
        {42, 4, bytes_of(snore)},
        {45, 20, bytes_of(sleep)},
        {46, 8, bytes_of(va)},
        {47, 4, u32(0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(OvSystemSettings_GetSize(row.id), row.size);
        EXPECT_EQ(read_setting(row.id), row.default_bytes);
    }
    // The rows cover only some of the ids; the sum also catches a size change in one of the
    // others. The total of 272 is the value part of the 464 image bytes checked further down.
    uint32_t total = 0;
    for (uint32_t id = 0; id < kOvSystemSettingCount; id++) total += OvSystemSettings_GetSize(id);
    EXPECT_EQ(total, 272u);
    // Ids run from 0 to 47, so 48 is the first unknown one: its size is 0 and its definition null.
    EXPECT_EQ(OvSystemSettings_GetSize(48), 0u);
    EXPECT_EQ(OvSystemSettings_FindDefinition(48), nullptr);
    // Setting 33 exists, with a size of 4, but has no name. A null name therefore does not mean an
    // unknown id.
    EXPECT_EQ(OvSystemSettings_GetName(33), nullptr);
    EXPECT_STREQ(OvSystemSettings_GetName(13), "backlight_delay");
    EXPECT_EQ(OvSystemSettings_FindByName("groupSize"), 8);
    EXPECT_EQ(OvSystemSettings_FindByName("nothing"), -1);
}

TEST(SystemSettings, ValidatorsAcceptOnlyTheirRanges) {
    fresh_settings();
    struct Case {
        uint32_t id;
        std::vector<uint8_t> value;
        bool accepted;
    };
    auto u16 = [](uint16_t v) { return bytes_of(v); };
    auto u32 = [](uint32_t v) { return bytes_of(v); };
    // Builds the value as two 16-bit words with the minutes second, which puts them in the high
    // half of the little-endian 32-bit setting.
    auto zone = [](int16_t minutes) {
        uint16_t words[2] = {0, (uint16_t)minutes};
        return bytes_of(words);
    };
    auto pair = [](uint32_t a, uint32_t b) {
        uint32_t words[2] = {a, b};
        return bytes_of(words);
    };
    // The parameters are the words this test varies; the rest are fixed at accepted values, so a
    // refusal can be traced to the word that was changed.
    auto aod = [](uint32_t kind, uint32_t level, uint32_t other, uint32_t start) {
        OvSystemSettingAod value = {1, kind, 1, level, other, 3, 1, start, 25200, 1};
        return bytes_of(value);
    };
    auto sleep = [](uint32_t flag, uint32_t end) {
        OvSystemSettingSleepMode value = {1, 1, flag, 3600, end};
        return bytes_of(value);
    };
    uint8_t uuid[16] = {1};
    uint8_t zero_uuid[16] = {};
    // Most limits are tried on both sides: 5000 and 4999, 60000 and 60001, or 840 and 841 minutes,
    // which is 14 hours. The first varied word of setting 36 does not follow a plain range, since
    // 4 is accepted and 2 is not.
    const Case cases[] = {
        {13, u16(5000), true},
        {13, u16(60000), true},
        {13, u16(4999), false},
        {13, u16(60001), false},
        {8, u16(9), true},
        {8, u16(10), false},
        {0, zone(840), true},
        {0, zone(-840), true},
        {0, zone(841), false},
        {0, zone(-841), false},
        {1, u32(packed("fr_FR")), true},
        {1, u32(packed("zh_TW")), true},
        {1, u32(packed("en_GB")), false},
        {17, pair(1, 7), true},
        {17, pair(2, 0), false},
        {17, pair(0, 8), false},
        {34, bytes_of(uuid), true},
        {35, bytes_of(zero_uuid), false},
        {36, aod(4, 2, 3, 0), true},
        {36, aod(2, 2, 3, 0), false},
        {36, aod(0, 3, 3, 0), false},
        {36, aod(0, 1, 6, 0), false},
        {36, aod(0, 1, 2, 86400), false},
        {42, u32(0xFFFFFFFF), true},
        {45, sleep(1, 86399), true},
        {45, sleep(2, 0), false},
        {45, sleep(0, 86400), false},
        {46, pair(0, 1), true},
        {46, pair(1, 2), false},
        {47, u32(65535), true},
        {47, u32(65536), false},
        {38, u32(11), true},
        {38, u32(12), false},
        {3, u32(2), true},
        {3, u32(3), false},
    };
    // Accepted values stay in place for the cases that follow, so the value is read anew before
    // each Put. After 60000 is accepted for setting 13, the refused 4999 must leave 60000 there,
    // not the default.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> before = read_setting(c.id);
        eOvStatus status =
            OvSystemSettings_Put((OvSystemSettingId)c.id, c.value.data(), (uint32_t)c.value.size());
        EXPECT_EQ(status, c.accepted ? kov_ok : kov_invalid_param);
        EXPECT_EQ(read_setting(c.id), c.accepted ? c.value : before);
    }
    // Unknown ids and wrong lengths are refused before any validator.
    uint32_t word = 0;
    EXPECT_EQ(OvSystemSettings_Put(48, &word, 4), kov_invalid_param);
    // Setting 13 is 2 bytes long, so a length of 4 is refused for writing and for reading alike.
    EXPECT_EQ(OvSystemSettings_Put(13, &word, 4), kov_invalid_param);
    EXPECT_EQ(OvSystemSettings_Get(13, &word, 4), kov_invalid_param);
    EXPECT_EQ(OvSystemSettings_Get(2, nullptr, 4), kov_invalid_param);
}

TEST(SystemSettings, FirstReadOfAFreshStoreWritesTheDatedBackDefault) {
    fresh_settings();
    uint16_t length = 0;
    // This has to look at the store before read_setting does, because that read creates the
    // record.
    EXPECT_TRUE(stored_record(13, &length).empty());
    // The clock is read before and after the call, as it may advance in between; the stored
    // timestamp must then lie between the two readings less kDefaultAge. A default dated this far
    // back gives way to any write with a later date.
    uint32_t before = Ov_Vos_TimeGetUtc(nullptr);
    EXPECT_EQ(read_setting(13), bytes_of((uint16_t)10000));
    uint32_t after = Ov_Vos_TimeGetUtc(nullptr);

    std::vector<uint8_t> record = stored_record(13, &length);
    ASSERT_EQ(length, 6); // timestamp and a 2-byte value
    uint32_t timestamp = 0;
    memcpy(&timestamp, record.data(), 4);
    EXPECT_GE(timestamp, before - kDefaultAge);
    EXPECT_LE(timestamp, after - kDefaultAge);
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 4, record.end()), bytes_of((uint16_t)10000));
    // A 40-byte setting is stored as 44 bytes.
    read_setting(36);
    stored_record(36, &length);
    EXPECT_EQ(length, 44);
}

TEST(SystemSettings, DamagedStoredRecordsAreReplacedByTheDefault) {
    struct Case {
        const char *what;
        std::vector<uint8_t> record;
    };
    // The first four bytes are the timestamp, 1; the last two are 0x0384, which is 900 and beyond
    // the limit of 840.
    uint8_t far_zone[8] = {1, 0, 0, 0, 0, 0, 0x84, 0x03}; // +900 minutes
    // Six bytes, where setting 0 needs eight: four for the timestamp and four for the value.
    uint8_t short_record[6] = {1, 0, 0, 0, 2, 0};
    uint8_t good_zone[8] = {1, 0, 0, 0, 0, 0, 0x3C, 0x00}; // +60 minutes
    const Case cases[] = {
        {"offset beyond 840 minutes", bytes_of(far_zone)},
        {"wrong length", bytes_of(short_record)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the image emptied, or the read would not reach the record planted below.
        fresh_settings();
        write_record(704, c.record.data(), (uint32_t)c.record.size());
        uint32_t tz = 0;
        // This one read does both things under test: it returns the default, and it writes the
        // default over the damaged record, which the lines below confirm in the store.
        ASSERT_EQ(OvSystemSettings_Get(0, &tz, 4), kov_ok);
        EXPECT_EQ((int16_t)(tz >> 16), -480);
        uint16_t length = 0;
        std::vector<uint8_t> stored = stored_record(0, &length);
        ASSERT_EQ(length, 8);
        EXPECT_EQ(stored[6] | stored[7] << 8, (uint16_t)-480);
    }
    // A whole and valid record is taken as it stands.
    fresh_settings();
    // The timestamp of 1 is the proof that this record was used: a default put in its place would
    // carry a date near the present less kDefaultAge.
    write_record(704, good_zone, sizeof good_zone);
    uint32_t tz = 0, timestamp = 0;
    ASSERT_EQ(OvSystemSettings_GetWithTimestamp(0, &tz, 4, &timestamp), kov_ok);
    EXPECT_EQ((int16_t)(tz >> 16), 60);
    EXPECT_EQ(timestamp, 1u);
}

TEST(SystemSettings, OnlyRealChangesAreAnnouncedAndDatedWritesMustBeNewer) {
    fresh_settings();
    uint32_t metric = 1;
    // Setting 2 has the default 0, so writing 1 is a real change and posts one message whose word
    // is the setting's id.
    ASSERT_EQ(OvSystemSettings_Put(2, &metric, 4), kov_ok);
    std::vector<Msg> posted = svctest::drain(svctest::service_queue());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kov_msg_setting_set);
    EXPECT_EQ(posted[0].subtype, 0);
    EXPECT_EQ(posted[0].word(), 2u);

    // The same value again: success, nothing announced, only the timestamp moves.
    uint32_t stamp = 0;
    ASSERT_EQ(OvSystemSettings_GetWithTimestamp(2, &metric, 4, &stamp), kov_ok);
    ASSERT_EQ(OvSystemSettings_PutWithTimestamp(2, &metric, 4, stamp + 100), kov_ok);
    EXPECT_TRUE(svctest::drain(svctest::service_queue()).empty());
    uint32_t moved = 0;
    ASSERT_EQ(OvSystemSettings_GetWithTimestamp(2, &metric, 4, &moved), kov_ok);
    EXPECT_EQ(moved, stamp + 100);
    std::vector<uint8_t> record = stored_record(2);
    uint32_t stored_stamp = 0;
    memcpy(&stored_stamp, record.data(), 4);
    EXPECT_EQ(stored_stamp, stamp + 100);
    // The storage layer itself tells an unchanged write apart.
    Ov_SettingsMgr_Lock();
    // The storage calls are made under the manager's lock, as in fresh_settings. Both report an
    // unchanged value, but the second still moves the stored date to moved + 1.
    EXPECT_EQ(OvSystemSettings_StoreWrite(OvSystemSettings_FindDefinition(2), &metric, moved),
              kov_settings_unchanged);
    EXPECT_EQ(OvSystemSettings_StoreWrite(OvSystemSettings_FindDefinition(2), &metric, moved + 1),
              kov_settings_unchanged);
    Ov_SettingsMgr_Unlock();
    EXPECT_TRUE(svctest::drain(svctest::service_queue()).empty());

    // Dated writes: equal or older timestamps change nothing.
    uint32_t us = 0;
    // This equals the date left by the second storage write above, so the first attempt below is
    // the case of equal timestamps, which is refused just like an older one.
    uint32_t now_stamp = moved + 1;
    EXPECT_EQ(OvSystemSettings_PutWithTimestamp(2, &us, 4, now_stamp),
              kov_settings_timestamp_older);
    EXPECT_EQ(OvSystemSettings_PutWithTimestamp(2, &us, 4, now_stamp - 50),
              kov_settings_timestamp_older);
    // PutIfNewer reports success where PutWithTimestamp reports an older date. The value is still
    // 1 afterwards, so kov_ok here does not mean that anything was written.
    EXPECT_EQ(OvSystemSettings_PutIfNewer(2, &us, 4, now_stamp - 50), kov_ok);
    EXPECT_EQ(read_setting(2), bytes_of((uint32_t)1));
    EXPECT_EQ(OvSystemSettings_PutWithTimestamp(2, &us, 4, now_stamp + 1), kov_ok);
    EXPECT_EQ(read_setting(2), bytes_of((uint32_t)0));
    posted = svctest::drain(svctest::service_queue());
    // Of the four attempts to write 0, only the last changed the value, so one message is
    // expected.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].word(), 2u);
}

TEST(SystemSettings, PrimitiveAccessKeepsToOneTwoAndFourByteSettings) {
    fresh_settings();
    EXPECT_EQ(OvSystemSettings_Get_Primitive(8), 3u);
    EXPECT_EQ(OvSystemSettings_Get_Primitive(13), 10000u);
    // A setting of 40 bytes and an unknown id both give 0xFFFFFFFF, so this result alone does not
    // tell them apart.
    EXPECT_EQ(OvSystemSettings_Get_Primitive(36), 0xFFFFFFFFu);
    EXPECT_EQ(OvSystemSettings_Get_Primitive(60), 0xFFFFFFFFu);
    // Only the low 16 bits count for a 2-byte setting, and they are validated after the cut:
    // 0x11000 becomes 0x1000, which is 4096 and below the minimum of 5000.
    EXPECT_EQ(OvSystemSettings_Put_Primitive(13, 0x11000), kov_invalid_param); // 0x1000 < 5000
    EXPECT_EQ(OvSystemSettings_Put_Primitive(13, 0x13A98), kov_ok);            // low half 15000
    EXPECT_EQ(OvSystemSettings_Get_Primitive(13), 15000u);
    EXPECT_EQ(OvSystemSettings_Put_Primitive(36, 1), kov_ok); // another size: nothing written
    EXPECT_EQ(read_setting(36)[0], 0);
    EXPECT_EQ(OvSystemSettings_Put_Primitive(60, 1), kov_invalid_param);
    EXPECT_FALSE(OvSystemSettings_IsDeveloper());
    // The developer check follows setting 32, so it turns true as soon as the write succeeds.
    EXPECT_EQ(OvSystemSettings_Put_Primitive(32, 1), kov_ok);
    EXPECT_TRUE(OvSystemSettings_IsDeveloper());
    svctest::drain(svctest::service_queue());
}

TEST(SystemSettings, AllSettingsTogetherFillTheImageExactly) {
    fresh_settings();
    // An empty image already counts 2 bytes as used, so offsets start at 2.
    EXPECT_EQ(OvSystemSettings_StoreGetNextFree(), 2u);
    // Any order of first use: backwards through the table, then everything again.
    for (uint32_t i = kOvSystemSettingCount; i-- > 0;)
        read_setting(OvSystemSettings_GetDefinitionAt(i)->id);
    // The 48 settings hold 272 bytes of values, and 4 more bytes for each add 192, together 464. A
    // new setting or a changed size changes this number and the total of 272 above.
    EXPECT_EQ(OvSystemSettings_StoreGetNextFree(), 2u + 464u);
    // A second read takes no further room: space is claimed at first use only.
    for (uint32_t id = 0; id < kOvSystemSettingCount; id++) read_setting(id);
    EXPECT_EQ(OvSystemSettings_StoreGetNextFree(), 2u + 464u);
}

TEST(SystemSettings, LocaleCodesAndTheirText) {
    // Five characters and the terminator.
    char text[6] = {};
    ASSERT_EQ(OvSystemSettings_LocaleToText(0x656E7573, text), kov_ok);
    EXPECT_STREQ(text, "en_US");
    EXPECT_EQ(packed("de_DE"), 0x64656465u);
    EXPECT_EQ(packed("pt_br"), packed("pt_BR"));
    EXPECT_EQ(OvSystemSettings_LocaleToText(0, nullptr), kov_invalid_param);
    EXPECT_EQ(OvSystemSettings_TextToLocale(nullptr, nullptr), kov_invalid_param);
}

TEST(SettingsManager, ClientsGetAndSetThroughTheirHandles) {
    fresh_settings();
    int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    ASSERT_GT(handle, 0);
    uint32_t value = 7;
    // Starts at 99 so that the checks show Get writing it: 4 on success, and 0 when the buffer is
    // too small.
    uint16_t length = 99;
    EXPECT_EQ(Ov_SettingsMgr_Get(handle, 6, &value, 4, &length), kov_ok);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Ov_SettingsMgr_Get(handle, 6, &value, 2, &length), kov_invalid_param);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Ov_SettingsMgr_Get(handle, 60, &value, 4, &length), kov_invalid_param);
    value = 1;
    // A setter of its own for setting 37; the value is read back through the general API to show
    // that both reach the same setting.
    EXPECT_EQ(Ov_SettingsMgr_SetAodAppAvailable(handle, &value, 4), kov_ok);
    EXPECT_EQ(read_setting(37), bytes_of((uint32_t)1));
    value = 5;
    EXPECT_EQ(Ov_SettingsMgr_Set(handle, 37, &value, 4), kov_invalid_param);
    EXPECT_TRUE(Ov_SettingsMgr_IsValidHandle(handle));
    EXPECT_EQ(Ov_SettingsMgr_OpB(handle, 0), (eOvStatus)12);

    EXPECT_EQ(Ov_SettingsMgr_Close(handle), kov_ok);
    EXPECT_FALSE(Ov_SettingsMgr_IsValidHandle(handle));
    // After closing, Get and Set answer kov_not_found while a second Close answers
    // kov_invalid_handle, so callers can't test for one code alone.
    EXPECT_EQ(Ov_SettingsMgr_Get(handle, 6, &value, 4, &length), kov_not_found);
    EXPECT_EQ(Ov_SettingsMgr_Set(handle, 6, &value, 4), kov_not_found);
    EXPECT_EQ(Ov_SettingsMgr_Close(handle), kov_invalid_handle);
    svctest::drain(svctest::service_queue());
}

TEST(SettingsManager, OpeningIsLimitedByRecordsStoreTypeAndCaller) {
    std::vector<int32_t> handles;
    // Ten clients can be open at once. The eleventh gets 0, not a negative code, so a caller must
    // test for a handle greater than 0.
    for (int i = 0; i < 10; i++) {
        int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
        ASSERT_GT(handle, 0);
        handles.push_back(handle);
    }
    EXPECT_EQ(Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0), 0);
    // The records have to be given back here, or the openings below would fail for want of a
    // record and not for the reason being tested.
    for (int32_t handle : handles) EXPECT_EQ(Ov_SettingsMgr_Close(handle), kov_ok);

    EXPECT_EQ(Ov_SettingsMgr_Open(kOvSettingsStoreApp, 0), -9);
    EXPECT_EQ(Ov_SettingsMgr_Open(7, 0), -1);
    int32_t from_app = 0;
    // The same store type fails with another code depending on the caller: -9 above, outside an
    // app, and -1 here as app 5.
    svctest::run_as(5, [&from_app] { from_app = Ov_SettingsMgr_Open(kOvSettingsStoreApp, 0); });
    EXPECT_EQ(from_app, -1);
    // An app may hold two system-store clients, and only its own.
    int32_t app_handles[3] = {};
    svctest::run_as(5, [&app_handles] {
        for (int32_t &handle : app_handles) handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    });
    EXPECT_GT(app_handles[0], 0);
    EXPECT_GT(app_handles[1], 0);
    // Eight of the ten records are still free at this point, so the refusal comes from the limit
    // of two per app.
    EXPECT_LT(app_handles[2], 0);
    uint32_t value = 0;
    uint16_t length = 0;
    EXPECT_EQ(Ov_SettingsMgr_Get(app_handles[0], 6, &value, 4, &length), kov_ok); // system passes
    svctest::run_as(6, [&] {
        // For another app a live handle looks just like a closed one: kov_not_found.
        EXPECT_EQ(Ov_SettingsMgr_Get(app_handles[0], 6, &value, 4, &length), kov_not_found);
    });
    svctest::run_as(5, [&app_handles] {
        EXPECT_EQ(Ov_SettingsMgr_Close(app_handles[0]), kov_ok);
        EXPECT_EQ(Ov_SettingsMgr_Close(app_handles[1]), kov_ok);
    });
    // An app may not subscribe another app's queue.
    int32_t foreign_queue = 0, refused = 0;
    // Created while running as app 6, so that the queue belongs to that app when app 5 tries to
    // subscribe it.
    svctest::run_as(6, [&foreign_queue] { foreign_queue = Ov_Vos_MsgQueueCreate("appq6", 4, 8); });
    ASSERT_GT(foreign_queue, 0);
    svctest::run_as(5,
                    [&] { refused = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, foreign_queue); });
    EXPECT_EQ(refused, -6);
    Ov_Vos_MsgQueueDelete((uint32_t)foreign_queue);
    // Every record is free again.
    int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    EXPECT_GT(handle, 0);
    Ov_SettingsMgr_Close(handle);
}

TEST(SettingsManager, SubscribedClientsHearOfEveryChange) {
    fresh_settings();
    Queue subscriber;
    int32_t subscribed = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, subscriber.handle());
    int32_t silent = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, 0);
    ASSERT_GT(subscribed, 0);
    ASSERT_GT(silent, 0);

    uint32_t value = 1;
    // The change is made through the other client, so the notice shows that a subscriber hears of
    // changes it did not make itself.
    ASSERT_EQ(Ov_SettingsMgr_Set(silent, 5, &value, 4), kov_ok);
    // The service thread turns the announcement into the clients' notices.
    std::vector<Msg> posted = svctest::drain(svctest::service_queue());
    ASSERT_EQ(posted.size(), 1u);
    // The test plays the service thread's part: it takes the posted id and calls NotifyChanged
    // itself. Without this call the subscriber would receive nothing.
    Ov_SettingsMgr_NotifyChanged((uint16_t)posted[0].word());
    std::vector<Msg> notices = subscriber.drain();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, kov_msg_setting_changed);
    EXPECT_EQ(notices[0].value, 0u);
    EXPECT_EQ(notices[0].as<uint16_t>(), 5);

    Ov_SettingsMgr_Close(subscribed);
    // Closing the handle also ends the subscription: the queue still exists, yet no notice
    // arrives.
    Ov_SettingsMgr_NotifyChanged(5);
    EXPECT_TRUE(subscriber.drain().empty());
    Ov_SettingsMgr_Close(silent);

    // A subscriber whose queue goes away is unsubscribed; its handle stays usable.
    int32_t orphan = 0;
    {
        Queue gone;
        orphan = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, gone.handle());
        ASSERT_GT(orphan, 0);
    }
    // The queue went with the block above. This call meets the dead queue and must leave the
    // client itself open. The Get that follows also shows that the length pointer may be null.
    Ov_SettingsMgr_NotifyChanged(5);
    EXPECT_EQ(Ov_SettingsMgr_Get(orphan, 5, &value, 4, nullptr), kov_ok);
    EXPECT_EQ(Ov_SettingsMgr_Close(orphan), kov_ok);
}

TEST(SettingsManager, ResetAnnouncesEverySettingInTableOrderAndRestoresDefaults) {
    // The reset delivers 48 notices, one per setting, before the test takes any out, so the queue
    // needs room for all of them at once.
    Queue subscriber(48, 64);
    int32_t handle = Ov_SettingsMgr_Open(kOvSettingsStoreSystem, subscriber.handle());
    ASSERT_GT(handle, 0);
    uint32_t changed = 1;
    ASSERT_EQ(OvSystemSettings_Put(4, &changed, 4), kov_ok);
    uint16_t delay = 30000;
    ASSERT_EQ(OvSystemSettings_Put(13, &delay, 2), kov_ok);
    // Removes the messages of the two writes above, so that the empty queue checked at the end
    // speaks for the reset alone.
    svctest::drain(svctest::service_queue());

    ASSERT_EQ(OvSystemSettings_Reset(), kov_ok);
    std::vector<uint16_t> ids = setting_notices(subscriber);
    // The order of the definition table, which differs from id order in several places: 30 follows
    // 11, 33 follows 18, and 43 and 44 come before 39. Moving a table entry means changing this
    // list.
    std::vector<uint16_t> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      30, 12, 13, 14, 15, 16, 17, 18, 33, 19, 20, 21,
                                      22, 23, 29, 24, 25, 26, 27, 28, 31, 32, 34, 35,
                                      36, 37, 38, 43, 44, 39, 40, 41, 42, 45, 46, 47};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(read_setting(4), bytes_of((uint32_t)0));
    EXPECT_EQ(read_setting(13), bytes_of((uint16_t)10000));
    // A reset notifies the clients directly and, unlike Put, posts nothing to the service queue.
    EXPECT_TRUE(svctest::drain(svctest::service_queue()).empty());
    Ov_SettingsMgr_Close(handle);
}

TEST(SettingsManager, OlderFirmwareRecordIsImportedOnceAndDeleted) {
    // A function, so that the same record can be built again at the end to compare with the
    // export.
    auto legacy = [] {
        OvSystemSettingsLegacyRecord record = {};
        record.flags0 = 1 | (2 << 1) | (1 << 4) | (0 << 6) | (1 << 7); // vibe, normal, bt 1
        // These dates are later than those of the defaults, which are dated far back, so the
        // imported values win over them.
        record.ts_vibe = record.ts_backlight = record.ts_bt_classic = 2000000000u;
        record.ts_wrist_flip = record.ts_chatter = 2000000000u;
        record.backlight_delay = 20000;
        record.time_zone_low = 0;
        record.time_zone_high = 120;
        // Several small fields packed into one word, 0x64CB in all. The fields at bits 2, 5 and 12
        // hold 2, and settings 3, 6 and 8 are expected to read 2 after the import.
        record.format_flags =
            1 | (1 << 1) | (2 << 2) | (2 << 5) | (1 << 7) | (1 << 10) | (2 << 12) | (1 << 14);
        memcpy(record.locale, "fr_FR", 5);
        record.feature_flags = 1 | (1 << 1) | (1 << 2) | (1 << 4);
        record.ts_notifications = record.ts_payments = 2000000000u;
        record.user_selected_clockface[0] = 0x11;
        record.ts_user_selected_clockface = 2000000000u;
        record.active_clockface[15] = 0x22;
        return record;
    };
    struct Case {
        const char *what;
        uint16_t backlight_delay;
        uint32_t locale;
    };
    const Case cases[] = {
        {"every field valid", 20000, packed("fr_FR")},
        // The delay write fails, so the locale is not taken; the fields after it still are.
        {"a field out of range", 100, 0x656E7573},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the second case from defaults; otherwise the fr_FR imported by the first would
        // still be there and hide that the locale was skipped.
        fresh_settings();
        OvSystemSettingsLegacyRecord record = legacy();
        record.backlight_delay = c.backlight_delay;
        write_record(263, &record, sizeof record);
        // Called directly, because the manager was initialised once for the whole run, before this
        // record existed.
        OvSystemSettings_MigrateLegacy();

        EXPECT_EQ(OvSystemSettings_Get_Primitive(1), c.locale);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(11), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(12), 2u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(14), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(16), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(0) >> 16, 120u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(2), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(5), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(6), 2u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(8), 2u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(7), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(9), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(3), 2u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(4), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(10), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(19), 1u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(31), 0u);
        EXPECT_EQ(OvSystemSettings_Get_Primitive(32), 1u);
        uint32_t notifications[2] = {}, stamp = 0;
        ASSERT_EQ(OvSystemSettings_GetWithTimestamp(17, notifications, 8, &stamp), kov_ok);
        EXPECT_EQ(notifications[0], 1u);
        // The default for this word is 3, so the 0 shows that the setting came from the record.
        EXPECT_EQ(notifications[1], 0u);
        EXPECT_EQ(stamp, 2000000000u);
        EXPECT_EQ(read_setting(34)[0], 0x11);
        EXPECT_EQ(read_setting(35)[15], 0x22);
        // The record is deleted in the second case too, where one of its fields was refused, so a
        // partial import is not tried again.
        EXPECT_TRUE(stored_key(kOvSettingsLegacyKey).empty());
    }
    // What was imported exports back into the same fields.
    OvSystemSettingsLegacyRecord exported;
    // Exports the state left by the second case, in which the delay and the locale were refused.
    // The delay is therefore not compared, and the locale is expected to be en_US and not the
    // fr_FR of the record.
    ASSERT_EQ(OvSystemSettings_ExportLegacy(&exported), kov_ok);
    OvSystemSettingsLegacyRecord expected = legacy();
    EXPECT_EQ(exported.flags0, expected.flags0);
    EXPECT_EQ(exported.format_flags, expected.format_flags);
    EXPECT_EQ(exported.time_zone_high, 120);
    EXPECT_EQ(exported.ts_vibe, 2000000000u);
    EXPECT_EQ(memcmp(exported.locale, "en_US", 5), 0);
    svctest::drain(svctest::service_queue());
}

// System setting definitions and their storage: a RAM image filled on first use and written
// through, record by record, to store 112.
#include <cstring>

#include "host/ov_kv.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// Every record is a u32 change timestamp and the value, padded to an even length: the store
// takes only even lengths.
constexpr uint32_t kTimestampSize = 4;
// The image holds all 48 records (464 bytes) after its first two bytes, which stay unused so
// that offset 0 can mean "not loaded".
constexpr uint32_t kImageSize = 472;
constexpr uint32_t kImageFirstOffset = 2;
// An allocation may start no later than this. With the 48 records in place the next free offset is
// 2 + 464 = 466, so a further allocation is refused.
constexpr uint32_t kImageLastStart = 465;
// A default written at first use is dated this far back, so that any later dated write counts
// as newer.
constexpr uint32_t kDefaultAge = 0x3FFFFFFF;

// The limits are 14 hours either side of UTC.
constexpr int16_t kTimeZoneMinMinutes = -840;
constexpr int16_t kTimeZoneMaxMinutes = 840;
// The last second of a day, 24 * 3600 - 1.
constexpr uint32_t kSecondsPerDayLast = 86399;

// Declared ahead because the definition table below stores pointers to these validators.
bool _ValPrimitive(const OvSystemSettingDef *def, const void *value);
bool _ValTimeZone(const OvSystemSettingDef *def, const void *value);
bool _ValLocale(const OvSystemSettingDef *def, const void *value);
bool _ValNotifications(const OvSystemSettingDef *def, const void *value);
bool _ValUuid(const OvSystemSettingDef *def, const void *value);
bool _ValAod(const OvSystemSettingDef *def, const void *value);
bool _ValAlways(const OvSystemSettingDef *def, const void *value);
bool _ValSleepMode(const OvSystemSettingDef *def, const void *value);
bool _ValVaStatus(const OvSystemSettingDef *def, const void *value);

// Packs a size for a default held in the row itself: size 4 gives 8, with bit 0 clear.
constexpr uint16_t prv_size_inline(uint32_t size) {
    return (uint16_t)(size << 1);
}
// Packs a size for a default held elsewhere: size 16 gives 33. Shifting right by one gives back
// 16, and the set bit 0 tells prv_default_bytes to follow the pointer.
constexpr uint16_t prv_size_ref(uint32_t size) {
    return (uint16_t)((size << 1) | 1);
}

constexpr uint8_t kDefaultUuid[16] = {};
// The default schedule runs from 82800 (23:00) to 25200 (07:00), across midnight. The two levels
// are 1 and 5, since the validator refuses equal ones. The table keeps a pointer to this object,
// so it must have static lifetime.
constexpr OvSystemSettingAod kDefaultAod = {0, 0, 1, 1, 5, 3, 1, 82800, 25200, 1};
constexpr OvSystemSettingSleepMode kDefaultSleepMode = {0, 0, 0, 82800, 25200};

// Time zone: u16 0, then i16 -480 minutes.
constexpr uint64_t kDefaultTimeZone = (uint64_t)(uint16_t)-480 << 16;
constexpr uint64_t kDefaultLocale = 0x656E7573; // "en_US"
// The first word, 1, lies in the low half and the second, 3, in the high half, which puts them in
// that order in little-endian memory.
constexpr uint64_t kDefaultNotifications = 1 | (uint64_t)3 << 32;
constexpr uint64_t kDefaultSnoreDetect = 0x01000000; // bytes 00 00 00 01
constexpr uint64_t kDefaultVaStatus = 1;

// The default must fit in eight bytes. The minimum and maximum matter to _ValPrimitive only; the
// other validators ignore them.
#define OV_SETTING(id, size, validator, value, minimum, maximum)                                   \
    { id, prv_size_inline(size), validator, {.inline_value = (value)}, minimum, maximum }
// For defaults larger than eight bytes. The row keeps just the address.
#define OV_SETTING_REF(id, size, validator, pointer)                                               \
    { id, prv_size_ref(size), validator, {.reference = (pointer)}, 0, 0 }

// In the order in which a reset announces the settings.
const OvSystemSettingDef s_definitions[kOvSystemSettingCount] = {
    OV_SETTING(0, 4, _ValTimeZone, kDefaultTimeZone, 0, 0),
    OV_SETTING(1, 4, _ValLocale, kDefaultLocale, 0, 0),
    OV_SETTING(2, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(3, 4, _ValPrimitive, 0, 0, 2),
    OV_SETTING(4, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(5, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(6, 4, _ValPrimitive, 4, 0, 4),
    OV_SETTING(7, 4, _ValPrimitive, 3, 0, 4),
    OV_SETTING(8, 2, _ValPrimitive, 3, 0, 9),
    OV_SETTING(9, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(10, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(11, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(30, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(12, 4, _ValPrimitive, 0, 0, 3),
    OV_SETTING(13, 2, _ValPrimitive, 10000, 5000, 60000),
    OV_SETTING(14, 4, _ValPrimitive, 0, 0, 2),
    OV_SETTING(15, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(16, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(17, 8, _ValNotifications, kDefaultNotifications, 0, 0),
    OV_SETTING(18, 4, _ValPrimitive, 2, 0, 2),
    OV_SETTING(33, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(19, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(20, 4, _ValPrimitive, 0, 0, 2),
    OV_SETTING(21, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(22, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(23, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(29, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(24, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(25, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(26, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(27, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(28, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(31, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(32, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING_REF(34, 16, _ValUuid, kDefaultUuid),
    OV_SETTING_REF(35, 16, _ValUuid, kDefaultUuid),
    OV_SETTING_REF(36, 40, _ValAod, &kDefaultAod),
    OV_SETTING(37, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(38, 4, _ValPrimitive, 0, 0, 11),
    OV_SETTING(43, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(44, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(39, 4, _ValPrimitive, 0, 0, 1),
    OV_SETTING(40, 4, _ValPrimitive, 2, 0, 2),
    OV_SETTING(41, 4, _ValPrimitive, 1, 0, 1),
    OV_SETTING(42, 4, _ValAlways, kDefaultSnoreDetect, 0, 0),
    OV_SETTING_REF(45, 20, _ValSleepMode, &kDefaultSleepMode),
    OV_SETTING(46, 8, _ValVaStatus, kDefaultVaStatus, 0, 0),
    OV_SETTING(47, 4, _ValPrimitive, 0, 0, 65535),
};

#undef OV_SETTING
#undef OV_SETTING_REF

// For the console's listing and lookup by name; id 33 has none.
const char *const s_names[kOvSystemSettingCount] = {
    "time_zone",
    "locale",
    "measurementType",
    "weightUnits",
    "volumeUnits",
    "clockType",
    "decimalSeparator",
    "groupSeparator",
    "groupSize",
    "dateTimeFormat",
    "firstDayOfWeek",
    "vibe",
    "backlight",
    "backlight_delay",
    "bt_classic",
    "wrist_flip",
    "chatter",
    "notifications",
    "hrm",
    "payments",
    "device_lock",
    "glonass",
    "airplane_mode",
    "exerciseStatus",
    "autoRun",
    "runTile",
    "runDetectFirstUse",
    "musicTrackTimer",
    "runGps",
    "relaxStatus",
    "vibeStrength",
    "disableLiveData",
    "isDeveloper",
    nullptr,
    "user_selected_clockface",
    "active_clockface",
    "aod_enabled",
    "aod_app_available",
    "mode_btn_long_press",
    "voice_assistant_dnd_enabled",
    "voice_reply",
    "microphone_enabled",
    "snore_detect",
    "dnd_enabled",
    "exercise_dnd_enabled",
    "sleepmode_enabled",
    "va_status",
    "exercise_shortcut",
};

// The 18 locales the watch offers, as packed codes.
constexpr uint32_t prv_locale(const char (&text)[6]) {
    // Builds the same code as OvSystemSettings_TextToLocale, but at compile time, where tolower
    // cannot be used. Setting bit 0x20 turns an ASCII capital into its small letter: U, 0x55,
    // becomes 0x75. The array type makes a text of another length fail to compile.
    return (uint32_t)(uint8_t)text[0] << 24 | (uint32_t)(uint8_t)text[1] << 16 |
           (uint32_t)(uint8_t)(text[3] | 0x20) << 8 | (uint32_t)(uint8_t)(text[4] | 0x20);
}
// _ValLocale accepts exactly these codes, so a new language must be added here before it can be
// stored.
const uint32_t s_locales[] = {
    prv_locale("da_DK"), prv_locale("de_DE"), prv_locale("en_US"), prv_locale("es_ES"),
    prv_locale("fi_FI"), prv_locale("fr_FR"), prv_locale("id_ID"), prv_locale("it_IT"),
    prv_locale("ja_JP"), prv_locale("ko_KR"), prv_locale("nl_NL"), prv_locale("no_NO"),
    prv_locale("pt_BR"), prv_locale("ro_RO"), prv_locale("ru_RU"), prv_locale("sv_SE"),
    prv_locale("zh_CN"), prv_locale("zh_TW"),
};

// The RAM image: one record per loaded setting, placed in the order of first use.
uint8_t s_image[kImageSize];
// A nonzero offset means that the record in the image is complete. Whoever allocates a place must
// therefore fill it before the settings lock is released.
uint16_t s_offsets[kOvSystemSettingCount]; // by id; 0 = not loaded
// Grows by the length of each record that is placed and goes back only when the whole image is
// cleared.
uint32_t s_next_free = kImageFirstOffset;
int32_t s_store; // store 112 while open, else 0

uint32_t prv_size(const OvSystemSettingDef *def) {
    return def->size_word >> 1;
}

// Adds the timestamp and rounds up to an even number. A 2-byte value gives 6, a 4-byte value 8,
// and a 1-byte value would give 6 with one byte of padding.
uint32_t prv_record_length(const OvSystemSettingDef *def) {
    return (prv_size(def) + kTimestampSize + 1) & ~1u;
}

// For an inline default the bytes are read straight from the 64-bit number. On a little-endian
// machine its low bytes come first, so a 2-byte 10000 is found at the start.
const uint8_t *prv_default_bytes(const OvSystemSettingDef *def) {
    if (def->size_word & 1) return (const uint8_t *)def->default_value.reference;
    return (const uint8_t *)&def->default_value.inline_value;
}

// Copies the word instead of casting the pointer, because a caller's buffer or a record in the
// image need not be aligned for 32-bit access.
uint32_t prv_word(const void *value, uint32_t index) {
    uint32_t word = 0;
    memcpy(&word, (const uint8_t *)value + index * 4, sizeof word);
    return word;
}

// The id sets the key, not the position in the table, so reordering the table leaves stored
// records where they are. Setting 18 is at key 722.
uint16_t prv_key(const OvSystemSettingDef *def) {
    return (uint16_t)(kOvSettingsFirstKey + def->id);
}

// Widens the value to an unsigned 32-bit number and checks it against the row's range, both ends
// included. A negative number written to a 4-byte setting appears as a very large one, so -1
// becomes 0xFFFFFFFF and is refused.
bool _ValPrimitive(const OvSystemSettingDef *def, const void *value) {
    uint32_t number = 0;
    switch (prv_size(def)) {
    case 4:
        number = prv_word(value, 0);
        break;
    case 2: {
        uint16_t half = 0;
        memcpy(&half, value, sizeof half);
        number = half;
        break;
    }
    case 1:
        number = *(const uint8_t *)value;
        break;
    // Reached only if a row pairs this validator with a size other than 1, 2 or 4, which is a
    // mistake in the table and not in the value.
    default:
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__, "_ValPrimitive",
                   "false");
        return false;
    }
    return number >= def->minimum && number <= def->maximum;
}

// Checks the signed minutes in bytes 2 and 3; bytes 0 and 1 are accepted as they come.
bool _ValTimeZone(const OvSystemSettingDef *, const void *value) {
    int16_t minutes = 0;
    memcpy(&minutes, (const uint8_t *)value + 2, sizeof minutes);
    return minutes >= kTimeZoneMinMinutes && minutes <= kTimeZoneMaxMinutes;
}

bool _ValLocale(const OvSystemSettingDef *, const void *value) {
    uint32_t code = prv_word(value, 0);
    for (uint32_t locale : s_locales) {
        if (locale == code) return true;
    }
    return false;
}

// The first word is a switch, the second a number from 0 to 7.
bool _ValNotifications(const OvSystemSettingDef *, const void *value) {
    return prv_word(value, 0) <= 1 && prv_word(value, 1) <= 7;
}

bool _ValUuid(const OvSystemSettingDef *, const void *value) {
    return memcmp(value, kDefaultUuid, sizeof kDefaultUuid) != 0;
}

// Checks the fields together, since the two levels must differ as well as lie in 1..5. The
// schedule's start may be later than its end, as in the default, which runs past midnight.
bool _ValAod(const OvSystemSettingDef *, const void *value) {
    OvSystemSettingAod aod;
    memcpy(&aod, value, sizeof aod);
    return aod.enabled <= 1 && (aod.clock_kind == 0 || aod.clock_kind == 4) && aod.flag2 <= 1 &&
           aod.level >= 1 && aod.level <= 5 && aod.level_other >= 1 && aod.level_other <= 5 &&
           aod.level_other != aod.level && aod.mode <= 3 && aod.schedule_enabled <= 1 &&
           aod.schedule_start <= kSecondsPerDayLast && aod.schedule_end <= kSecondsPerDayLast &&
           aod.flag9 <= 1;
}

// For a setting whose four bytes have no range to check.
bool _ValAlways(const OvSystemSettingDef *, const void *) {
    return true;
}

// As for the always-on display, the two times are checked one by one and not against each other,
// so a schedule across midnight is accepted.
bool _ValSleepMode(const OvSystemSettingDef *, const void *value) {
    OvSystemSettingSleepMode mode;
    memcpy(&mode, value, sizeof mode);
    return mode.enabled <= 1 && mode.schedule_enabled <= 1 && mode.flag <= 1 &&
           mode.schedule_start <= kSecondsPerDayLast && mode.schedule_end <= kSecondsPerDayLast;
}

bool _ValVaStatus(const OvSystemSettingDef *, const void *value) {
    return prv_word(value, 0) <= 1 && prv_word(value, 1) <= 1;
}

// Hands out the next free place in the image and marks the setting as loaded at once. The bytes
// there may be left over from before a reset, so the caller has to fill or clear them.
eOvStatus _allocate(const OvSystemSettingDef *def) {
    if (s_next_free > kImageLastStart) {
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__, "_allocate",
                   "false");
        return kov_no_mem;
    }
    s_offsets[def->id] = (uint16_t)s_next_free;
    s_next_free += prv_record_length(def);
    return kov_ok;
}

// Valid only once the setting has an offset. With offset 0 it would point at the start of the
// image, which belongs to no record.
uint8_t *prv_record(const OvSystemSettingDef *def) {
    return s_image + s_offsets[def->id];
}

// What is wrong with a stored record that was not taken.
const char *prv_damage(uint32_t read_status, bool whole_length) {
    if (read_status == kov_ok) return whole_length ? "a value it never takes" : "too short";
    if (read_status == kov_kv_more_data_than_allocated) return "too long";
    return "unreadable";
}

// Loads a setting that is not in the image yet: the stored record when it is whole and valid,
// else the default, which then replaces the stored record.
eOvStatus _kvGet(const OvSystemSettingDef *def) {
    // The place is reserved first because the store reads straight into the image. If there is no
    // room the setting stays unloaded and the caller gets the error.
    eOvStatus status = _allocate(def);
    if (status != kov_ok) return status;
    uint8_t *record = prv_record(def);
    uint32_t length = prv_record_length(def);
    if (s_store != 0) {
        uint16_t read = 0;
        uint32_t result = Ov_Kv_Read(s_store, prv_key(def), (uint16_t)length, &read, record);
        // The validator also runs on data from the store, so a record written under a different
        // range cannot reach the readers. The length must match exactly, since a short read would
        // leave part of the value undefined.
        if (result == kov_ok && read == length && def->validator(def, record + kTimestampSize))
            return kov_ok;
        // A missing or overlong record is expected now and then and raises no assertion. Other
        // read errors do, and then still fall through to the default.
        if (result != kov_ok && result != kov_kv_key_not_found &&
            result != kov_kv_more_data_than_allocated) {
            ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__, "_kvGet",
                       "false");
        }
        // A setting never stored takes its default as a matter of course; one whose stored
        // record is damaged loses what the user chose, and the log says so.
        if (result != kov_kv_key_not_found) {
            const char *name = OvSystemSettings_GetName(def->id);
            OV_LOGW("System store %d: setting %s (id %u, key %u) is damaged (%s, status %u, %u of "
                    "%u bytes); it is reset to its default",
                    (int)kOvSettingsStoreId, name ? name : "(unnamed)", (unsigned)def->id,
                    (unsigned)prv_key(def), prv_damage(result, read == length), (unsigned)result,
                    (unsigned)read, (unsigned)length);
        }
    } else {
        // With the store closed the default goes into the image alone, so the caller still gets a
        // value. The missing store is reported.
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__, "_kvGet",
                   "s_store != 0");
    }
    // A failed or refused read may have left bytes here, and an odd-sized value would leave a
    // padding byte. Clearing first keeps both out of the stored record.
    memset(record, 0, length);
    // With the clock at 1700000000 the default is dated 626258177. The subtraction is unsigned, so
    // a clock that reads less than the age wraps round.
    uint32_t timestamp = Ov_Vos_TimeGetUtc(nullptr) - kDefaultAge;
    memcpy(record, &timestamp, sizeof timestamp);
    memcpy(record + kTimestampSize, prv_default_bytes(def), prv_size(def));
    if (s_store != 0) {
        // The result is ignored, because often there is no old record to delete.
        Ov_Kv_Delete(s_store, prv_key(def));
        // A failed write is reported but does not fail the load: the default is already in the
        // image and can be used.
        if (Ov_Kv_Write(s_store, prv_key(def), length, record) != kov_ok)
            ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__, "_kvGet",
                       "false");
    }
    return kov_ok;
}

} // namespace

// Searches row by row because the table is in announcement order and cannot be indexed by id.
// Position 12, for example, holds id 30.
const OvSystemSettingDef *OvSystemSettings_FindDefinition(uint32_t id) {
    if (id >= kOvSystemSettingCount) return nullptr;
    for (const OvSystemSettingDef &def : s_definitions) {
        if (def.id == id) return &def;
    }
    return nullptr;
}

// Takes a position and not an id: the two differ from position 12 onwards. Use it to walk the
// settings in reset order.
const OvSystemSettingDef *OvSystemSettings_GetDefinitionAt(uint32_t position) {
    return position < kOvSystemSettingCount ? &s_definitions[position] : nullptr;
}

uint32_t OvSystemSettings_GetSize(uint32_t id) {
    const OvSystemSettingDef *def = OvSystemSettings_FindDefinition(id);
    return def ? prv_size(def) : 0;
}

// The names, unlike the definitions, are in id order and can be indexed directly.
const char *OvSystemSettings_GetName(uint32_t id) {
    return id < kOvSystemSettingCount ? s_names[id] : nullptr;
}

int32_t OvSystemSettings_FindByName(const char *name) {
    if (!name) return -1;
    for (uint32_t id = 0; id < kOvSystemSettingCount; id++) {
        // Id 33 has a null name, which must be skipped before strcmp. The match is exact,
        // including upper and lower case.
        if (s_names[id] && strcmp(s_names[id], name) == 0) return (int32_t)id;
    }
    return -1;
}

eOvStatus OvSystemSettings_StoreRead(const OvSystemSettingDef *def, void *value,
                                     uint32_t *out_timestamp) {
    // The first use loads the setting, which can write a default to the store. Later reads are
    // served from the image.
    if (s_offsets[def->id] == 0) {
        eOvStatus status = _kvGet(def);
        if (status != kov_ok) return status;
    }
    const uint8_t *record = prv_record(def);
    // Copies the value without its padding. The caller's buffer must hold the full size, which the
    // public functions check beforehand.
    if (value) memcpy(value, record + kTimestampSize, prv_size(def));
    if (out_timestamp) memcpy(out_timestamp, record, sizeof *out_timestamp);
    return kov_ok;
}

eOvStatus OvSystemSettings_StoreWrite(const OvSystemSettingDef *def, const void *value,
                                      uint32_t timestamp) {
    // The value is checked before the image or the store is touched, so a refused value leaves
    // both as they were.
    if (!def->validator(def, value)) {
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "OvSystemSettings_StoreWrite", "false");
        return kov_invalid_param;
    }
    if (s_store == 0) {
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "OvSystemSettings_StoreWrite", "s_store != 0");
        return kov_settings_store_closed;
    }
    eOvStatus result = kov_ok;
    if (s_offsets[def->id] != 0) {
        const uint8_t *record = prv_record(def);
        uint32_t stored_timestamp = 0;
        memcpy(&stored_timestamp, record, sizeof stored_timestamp);
        // Only the value is compared here; the timestamp decides between two cases. If it is equal
        // too, there is nothing to write. If it differs, the record is still written, so that
        // later dated writes are compared with the new date.
        if (memcmp(record + kTimestampSize, value, prv_size(def)) == 0) {
            if (stored_timestamp == timestamp) return kov_settings_unchanged;
            // Remembered until the end, so that the caller learns that only the date moved and
            // announces nothing.
            result = kov_settings_unchanged;
        }
    } else {
        // The whole record is about to be replaced, so it is not read from the store first. With
        // nothing to compare against, a successful write then counts as a change.
        eOvStatus status = _allocate(def);
        if (status != kov_ok) return status;
        memset(prv_record(def), 0, prv_record_length(def));
    }
    uint8_t *record = prv_record(def);
    memcpy(record, &timestamp, sizeof timestamp);
    memcpy(record + kTimestampSize, value, prv_size(def));
    uint32_t status = Ov_Kv_Write(s_store, prv_key(def), prv_record_length(def), record);
    // A store error takes precedence over the unchanged result.
    if (status != kov_ok) return (eOvStatus)status;
    return result;
}

void OvSystemSettings_StoreOpen() {
    int32_t handle = 0;
    OV_ASSERT_FATAL(Ov_Kv_Open(kOvSettingsStoreId, &handle) == kov_ok);
    // From here on a nonzero handle is the sign that the store is open, which the load and write
    // paths test.
    s_store = handle;
}

// The image is kept, so settings already loaded can still be read after closing, while writes are
// refused. Closing twice does no harm, because the handle is zeroed.
void OvSystemSettings_StoreClose() {
    if (s_store != 0) Ov_Kv_Close(s_store);
    s_store = 0;
}

eOvStatus OvSystemSettings_StoreForget(const OvSystemSettingDef *def) {
    // The setting is forgotten even if the store is closed or the delete fails. Its old place in
    // the image stays taken until StoreClearImage runs, which is why a reset clears the image
    // after forgetting the settings.
    s_offsets[def->id] = 0;
    if (s_store == 0) return kov_settings_store_closed;
    return (eOvStatus)Ov_Kv_Delete(s_store, prv_key(def));
}

// The record bytes stay behind, but with the offsets at 0 nothing refers to them. Offsets and next
// free position must be reset together, or new records would overlap ones still in use.
void OvSystemSettings_StoreClearImage() {
    memset(s_offsets, 0, sizeof s_offsets);
    s_next_free = kImageFirstOffset;
}

// Shows how full the image is: with the 48 settings loaded once it answers 466. Like the other
// storage functions it relies on the caller's lock.
uint32_t OvSystemSettings_StoreGetNextFree() {
    return s_next_free;
}

// System settings: the 48 setting definitions, their stored form in store 112, and the plain
// functions by setting id that any thread calls to read and change them.
#pragma once

#include <cstdint>

#include "host/ov_kv.h"
#include "vos/ov_status.h"

// The id of a system setting, 0 to 47.
typedef uint16_t OvSystemSettingId;

enum : OvSystemSettingId {
    kov_system_setting_time_zone = 0,
    kov_system_setting_locale = 1,
    kov_system_setting_measurementType = 2,
    kov_system_setting_weightUnits = 3,
    kov_system_setting_volumeUnits = 4,
    kov_system_setting_clockType = 5,
    kov_system_setting_decimalSeparator = 6,
    kov_system_setting_groupSeparator = 7,
    kov_system_setting_groupSize = 8,
    kov_system_setting_dateTimeFormat = 9,
    kov_system_setting_firstDayOfWeek = 10,
    kov_system_setting_vibe = 11,
    kov_system_setting_backlight = 12,
    kov_system_setting_backlight_delay = 13,
    kov_system_setting_bt_classic = 14,
    kov_system_setting_wrist_flip = 15,
    kov_system_setting_chatter = 16,
    kov_system_setting_notifications = 17,
    kov_system_setting_hrm = 18,
    kov_system_setting_payments = 19,
    kov_system_setting_device_lock = 20,
    kov_system_setting_glonass = 21,
    kov_system_setting_airplane_mode = 22,
    kov_system_setting_exerciseStatus = 23,
    kov_system_setting_autoRun = 24,
    kov_system_setting_runTile = 25,
    kov_system_setting_runDetectFirstUse = 26,
    kov_system_setting_musicTrackTimer = 27,
    kov_system_setting_runGps = 28,
    kov_system_setting_relaxStatus = 29,
    kov_system_setting_vibeStrength = 30,
    kov_system_setting_disableLiveData = 31,
    kov_system_setting_isDeveloper = 32,
    // Id 33 has a definition but no name.
    kov_system_setting_user_selected_clockface = 34,
    kov_system_setting_active_clockface = 35,
    kov_system_setting_aod_enabled = 36,
    kov_system_setting_aod_app_available = 37,
    kov_system_setting_mode_btn_long_press = 38,
    kov_system_setting_voice_assistant_dnd_enabled = 39,
    kov_system_setting_voice_reply = 40,
    kov_system_setting_microphone_enabled = 41,
    kov_system_setting_snore_detect = 42,
    kov_system_setting_dnd_enabled = 43,
    kov_system_setting_exercise_dnd_enabled = 44,
    kov_system_setting_sleepmode_enabled = 45,
    kov_system_setting_va_status = 46,
    kov_system_setting_exercise_shortcut = 47,
};
constexpr uint32_t kOvSystemSettingCount = 48;
// The system settings' type in assertion reports.
constexpr uint32_t kOvSystemSettingsAssertType = 6;

// Status codes of the settings (from 832).
constexpr eOvStatus kov_settings_timestamp_older = (eOvStatus)832; // a stored change is newer
constexpr eOvStatus kov_settings_unchanged = (eOvStatus)833;       // the value was stored already
constexpr eOvStatus kov_settings_store_closed = (eOvStatus)16;     // store 112 is not open

// Settings live in store 112, one record per setting at key 704 + id.
constexpr int32_t kOvSettingsStoreId = kOvKvSystemStore;
constexpr uint16_t kOvSettingsFirstKey = 704;

struct OvSystemSettingDef;
// Answers true to accept the candidate value (size bytes from the definition).
typedef bool (*tOvSystemSettingValidator)(const OvSystemSettingDef *def, const void *value);

// One row of the static definition table.
struct OvSystemSettingDef {
    uint32_t id;
    uint16_t size_word; // size in bytes << 1; bit 0: the default is held by reference
    tOvSystemSettingValidator validator;
    union {
        uint64_t inline_value; // little-endian bytes of a default of up to eight bytes
        const void *reference;
    } default_value;
    uint32_t minimum; // the integer validator's range
    uint32_t maximum;
};

// The always-on display (id 36): ten words.
struct OvSystemSettingAod {
    uint32_t enabled;
    uint32_t clock_kind; // 0 digital, 4 analog
    uint32_t flag2;
    uint32_t level;
    uint32_t level_other; // differs from level
    uint32_t mode;
    uint32_t schedule_enabled;
    uint32_t schedule_start; // seconds of the day
    uint32_t schedule_end;
    uint32_t flag9;
};
static_assert(sizeof(OvSystemSettingAod) == 40, "aod_enabled is ten words");

// Sleep mode (id 45): five words.
struct OvSystemSettingSleepMode {
    uint32_t enabled;
    uint32_t schedule_enabled;
    uint32_t flag;
    uint32_t schedule_start; // seconds of the day
    uint32_t schedule_end;
};
static_assert(sizeof(OvSystemSettingSleepMode) == 20, "sleepmode_enabled is five words");

// -- definitions (any thread; the table is constant)

// The row of an id; null for an id outside 0..47.
const OvSystemSettingDef *OvSystemSettings_FindDefinition(uint32_t id);
// The row at a position of the table (0..47, in the order in which a reset announces them);
// null past the end.
const OvSystemSettingDef *OvSystemSettings_GetDefinitionAt(uint32_t position);
// The size in bytes; 0 for an unknown id.
uint32_t OvSystemSettings_GetSize(uint32_t id);
// The setting's name for listings; null for id 33 and unknown ids.
const char *OvSystemSettings_GetName(uint32_t id);
// The id of a name; -1 when no setting has it.
int32_t OvSystemSettings_FindByName(const char *name);

// -- storage (the caller holds the settings lock)

// Copies the value and/or its change timestamp (either may be null), loading the setting from
// the store (or its default) on first use. 0, or 2 when the image has no room.
eOvStatus OvSystemSettings_StoreRead(const OvSystemSettingDef *def, void *value,
                                     uint32_t *out_timestamp);
// 0; 833 when value and timestamp were stored already (a new timestamp alone is still written);
// 1 for a value the validator refuses; 16 when the store is not open; 2 when the image has no
// room; the store's status when the write fails (the image keeps the new value).
eOvStatus OvSystemSettings_StoreWrite(const OvSystemSettingDef *def, const void *value,
                                      uint32_t timestamp);
// Opens store 112 (a failure is fatal) and closes it.
void OvSystemSettings_StoreOpen();
void OvSystemSettings_StoreClose();
// Deletes the setting's record from the store and forgets it in the image; the store's status
// (768 when there was no record).
eOvStatus OvSystemSettings_StoreForget(const OvSystemSettingDef *def);
// Empties the image: every setting loads again on its next use.
void OvSystemSettings_StoreClearImage();
// The image's next free offset (2 when empty).
uint32_t OvSystemSettings_StoreGetNextFree();

// -- system settings API (any thread; each takes the settings lock)

// 1 for an unknown id, a missing buffer or a length other than the setting's size; else the
// value and 0.
eOvStatus OvSystemSettings_Get(OvSystemSettingId id, void *value, uint32_t length);
eOvStatus OvSystemSettings_GetWithTimestamp(OvSystemSettingId id, void *value, uint32_t length,
                                            uint32_t *out_timestamp);
// Writes with the current UTC seconds as timestamp. 0 (also when the value was stored
// already: then nothing is announced), 1 for a bad id, length or value, or the store's status.
// A real change is announced to the service thread (message 79) and applies its side effects.
eOvStatus OvSystemSettings_Put(OvSystemSettingId id, const void *value, uint32_t length);
// As Put with the given timestamp, which must be strictly later than the stored one: else 832
// and nothing changes.
eOvStatus OvSystemSettings_PutWithTimestamp(OvSystemSettingId id, const void *value,
                                            uint32_t length, uint32_t timestamp);
// As PutWithTimestamp, with 832 answered as 0.
eOvStatus OvSystemSettings_PutIfNewer(OvSystemSettingId id, const void *value, uint32_t length,
                                      uint32_t timestamp);
// The value of a 1-, 2- or 4-byte setting, zero-extended; 0xFFFFFFFF (reported) for an unknown
// id, another size or a failed read.
uint32_t OvSystemSettings_Get_Primitive(OvSystemSettingId id);
// Writes the low 4, 2 or 1 bytes through Put; 1 for an unknown id; 0 without writing for a
// setting of another size.
eOvStatus OvSystemSettings_Put_Primitive(OvSystemSettingId id, int32_t value);
// Deletes every stored setting and announces each id, in table order, to the settings
// clients; afterwards every setting reads as its default. 0.
eOvStatus OvSystemSettings_Reset();

// The packed locale code (language letters in the two high bytes, country letters in the low
// two, all lower case) and its five-character text "ll_CC" (no terminator). 1 for a missing
// argument.
eOvStatus OvSystemSettings_LocaleToText(uint32_t code, char *out_text);
eOvStatus OvSystemSettings_TextToLocale(const char *text, uint32_t *out_code);
bool OvSystemSettings_IsLiveDataDisabled();
bool OvSystemSettings_IsDeveloper();

// The packed settings record of the older firmware: store 112, key 263.
struct __attribute__((packed)) OvSystemSettingsLegacyRecord {
    uint16_t flags0; // bit 0 vibe, 1-3 backlight, 4-5 bt_classic, 6 wrist_flip, 7 chatter
    uint8_t unused[24];
    uint32_t ts_vibe;
    uint32_t ts_backlight;
    uint32_t ts_bt_classic;
    uint32_t ts_wrist_flip;
    uint32_t ts_chatter;
    uint16_t backlight_delay;
    uint16_t time_zone_low;  // time_zone bytes 0-1
    uint16_t time_zone_high; // time_zone bytes 2-3: the offset in minutes
    // bit 0 measurementType, 1 clockType, 2-4 decimalSeparator, 5-6 groupSize, 7-9
    // groupSeparator, 10-11 dateTimeFormat, 12-13 weightUnits, 14-15 volumeUnits
    uint16_t format_flags;
    char locale[5]; // "ll_CC"
    // bit 0 notifications word 0, 1 firstDayOfWeek, 2 payments, 3 disableLiveData, 4 isDeveloper
    uint8_t feature_flags;
    uint32_t ts_notifications;
    uint32_t ts_payments;
    uint8_t user_selected_clockface[16];
    uint32_t ts_user_selected_clockface;
    uint8_t active_clockface[16];
};
static_assert(sizeof(OvSystemSettingsLegacyRecord) == 104, "the legacy record is 104 bytes");
constexpr uint16_t kOvSettingsLegacyKey = 263;

// Fills the legacy record from the current settings; 3 when a read failed, else 0.
eOvStatus OvSystemSettings_ExportLegacy(OvSystemSettingsLegacyRecord *record);
// Writes the record's fields into the settings; 3 when a write failed, else 0.
eOvStatus OvSystemSettings_ImportLegacy(const OvSystemSettingsLegacyRecord *record);
// Imports a stored legacy record once and deletes it (run by the settings manager's start).
void OvSystemSettings_MigrateLegacy();

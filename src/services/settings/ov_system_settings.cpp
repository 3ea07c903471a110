// System settings API: reads and changes by setting id, change announcements and side effects,
// reset, and the import of an older firmware's packed settings record.
#include "services/settings/ov_system_settings.h"

#include <cctype>
#include <cstring>

#include "host/ov_kv.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_service_thread.h"
#include "services/settings/ov_settings_mgr.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int16_t kSettingSetSubtype = 0;
constexpr uint32_t kSecondsPerMinute = 60;

// The length must equal the setting's size because the storage functions copy that full size
// without looking at the buffer. A 4-byte setting called with length 2 is refused here and nothing
// is copied. The table is constant, so this check can run before the lock is taken.
const OvSystemSettingDef *prv_checked(OvSystemSettingId id, const void *value, uint32_t length) {
    const OvSystemSettingDef *def = OvSystemSettings_FindDefinition(id);
    if (!def || !value || length != OvSystemSettings_GetSize(id)) return nullptr;
    return def;
}

// Side effects of a change; the settings lock is held.
void prv_apply_side_effects(OvSystemSettingId id) {
    // The value is read back through the storage functions instead of being passed in. Put, which
    // has just stored it, and Reset, which has just dropped it, can therefore share this code.
    // After a reset the read loads the default. OvSystemSettings_Get is not used because it would
    // take the lock that the caller holds.
    switch (id) {
    case kov_system_setting_time_zone: {
        uint8_t value[4] = {};
        if (OvSystemSettings_StoreRead(OvSystemSettings_FindDefinition(id), value, nullptr) !=
            kov_ok)
            return;
        int16_t minutes = 0;
        // The offset is a signed 16-bit number in bytes 2 and 3 of the value; the clock takes
        // seconds. The default of -480 minutes becomes -480 * 60 = -28800. The casts keep the
        // multiplication signed, since kSecondsPerMinute is unsigned.
        memcpy(&minutes, value + 2, sizeof minutes);
        Ov_Vos_TimeSetTzOffset((int32_t)minutes * (int32_t)kSecondsPerMinute, 0);
        break;
    }
    case kov_system_setting_bt_classic: {
        // Read so that it is loaded; the desktop has no classic Bluetooth to switch.
        uint32_t value = 0;
        OvSystemSettings_StoreRead(OvSystemSettings_FindDefinition(id), &value, nullptr);
        break;
    }
    case kov_system_setting_hrm: {
        uint32_t value = 0;
        if (OvSystemSettings_StoreRead(OvSystemSettings_FindDefinition(id), &value, nullptr) ==
            kov_ok)
            Ov_HeartRate_ApplySetting((uint8_t)value);
        break;
    }
    default:
        break;
    }
}

// A real change: the service thread announces it to the settings clients (message 79 becomes
// class 60). While the service queue does not exist yet (during start-up) nobody is told.
void prv_announce(OvSystemSettingId id) {
    // The queue is looked up for each change, so announcements begin with the first change made
    // after the queue exists.
    uint32_t queue = Ovsys_ServiceThread_GetQueue(0);
    uint32_t payload = id;
    if (queue != 0)
        Ov_Vos_MsgQueueSend(queue, kov_msg_setting_set, kSettingSetSubtype, 0, &payload,
                            sizeof payload);
    // Side effects run here on the calling thread, still under the lock, whether or not a message
    // was sent. A setting changed during start-up therefore still takes effect.
    prv_apply_side_effects(id);
}

// The write of Put and PutWithTimestamp once the lock is held.
eOvStatus prv_write_locked(const OvSystemSettingDef *def, const void *value, uint32_t timestamp) {
    eOvStatus status = OvSystemSettings_StoreWrite(def, value, timestamp);
    // An unchanged value counts as success but ends here, so writing the same value again sends no
    // message and repeats no side effect. The store has already taken a new timestamp by then, if
    // there was one.
    if (status == kov_settings_unchanged) return kov_ok;
    if (status != kov_ok) return status;
    prv_announce((OvSystemSettingId)def->id);
    return kov_ok;
}

// Takes count bits of word, starting at bit first. With word 0xD5, first 1 and count 3, the shift
// gives 0x6A and the mask 7 leaves 2. The count must stay below 32, or the shift that builds the
// mask is undefined.
uint32_t prv_bits(uint32_t word, uint32_t first, uint32_t count) {
    return (word >> first) & ((1u << count) - 1);
}

} // namespace

eOvStatus OvSystemSettings_Get(OvSystemSettingId id, void *value, uint32_t length) {
    return OvSystemSettings_GetWithTimestamp(id, value, length, nullptr);
}

// The first read of a setting is more than a copy: it loads the record and may write a default
// back to the store. Readers therefore need the settings lock just as writers do.
eOvStatus OvSystemSettings_GetWithTimestamp(OvSystemSettingId id, void *value, uint32_t length,
                                            uint32_t *out_timestamp) {
    const OvSystemSettingDef *def = prv_checked(id, value, length);
    if (!def) return kov_invalid_param;
    Ov_SettingsMgr_Lock();
    eOvStatus status = OvSystemSettings_StoreRead(def, value, out_timestamp);
    Ov_SettingsMgr_Unlock();
    return status;
}

eOvStatus OvSystemSettings_Put(OvSystemSettingId id, const void *value, uint32_t length) {
    const OvSystemSettingDef *def = prv_checked(id, value, length);
    if (!def) return kov_invalid_param;
    Ov_SettingsMgr_Lock();
    // Put does not compare timestamps, so it replaces the stored value even if that one carries a
    // later date. The clock is read with the lock held, after waiting for other writers.
    eOvStatus status = prv_write_locked(def, value, Ov_Vos_TimeGetUtc(nullptr));
    Ov_SettingsMgr_Unlock();
    return status;
}

eOvStatus OvSystemSettings_PutWithTimestamp(OvSystemSettingId id, const void *value,
                                            uint32_t length, uint32_t timestamp) {
    const OvSystemSettingDef *def = prv_checked(id, value, length);
    if (!def) return kov_invalid_param;
    Ov_SettingsMgr_Lock();
    uint32_t stored = 0;
    // Reads the timestamp alone. This also loads a setting that is not in the image yet, so the
    // comparison has a date to work with: the stored one, or the backdated one of a default.
    eOvStatus status = OvSystemSettings_StoreRead(def, nullptr, &stored);
    if (status == kov_ok) {
        // Comparison and write share one hold of the lock, so no other writer can slip a newer
        // value in between. An equal timestamp is refused too, so sending the same dated change
        // twice applies it once.
        status = Ov_Vos_TimeGt(timestamp, stored) ? prv_write_locked(def, value, timestamp)
                                                  : kov_settings_timestamp_older;
    }
    Ov_SettingsMgr_Unlock();
    return status;
}

eOvStatus OvSystemSettings_PutIfNewer(OvSystemSettingId id, const void *value, uint32_t length,
                                      uint32_t timestamp) {
    eOvStatus status = OvSystemSettings_PutWithTimestamp(id, value, length, timestamp);
    // For callers to whom losing against a newer value is a normal outcome. Other failures, such
    // as a bad length or a refused value, still come through.
    return status == kov_settings_timestamp_older ? kov_ok : status;
}

uint32_t OvSystemSettings_Get_Primitive(OvSystemSettingId id) {
    uint32_t size = OvSystemSettings_GetSize(id);
    // The size decides whether the value fits the 32-bit result. An unknown id has size 0 and so
    // ends here as well.
    if (size != 1 && size != 2 && size != 4) {
        ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "OvSystemSettings_Get_Primitive", "false");
        return 0xFFFFFFFF;
    }
    uint32_t value = 0; // little-endian: the low bytes take a shorter value
    if (OvSystemSettings_Get(id, &value, size) != kov_ok) return 0xFFFFFFFF;
    return value;
}

// The low bytes of value are passed on by address, which relies on little-endian order. Higher
// bytes are cut off before validation: 70000 (0x11170) for the 2-byte backlight_delay arrives as
// 0x1170 = 4464, which is below the minimum of 5000 and is refused.
eOvStatus OvSystemSettings_Put_Primitive(OvSystemSettingId id, int32_t value) {
    uint32_t size = OvSystemSettings_GetSize(id);
    if (size == 0) return kov_invalid_param;
    if (size != 1 && size != 2 && size != 4) return kov_ok;
    return OvSystemSettings_Put(id, &value, size);
}

// Works in two passes. The first deletes the records and empties the image under a single lock, so
// no reader meets a half-cleared set. The second announces the ids one by one.
eOvStatus OvSystemSettings_Reset() {
    Ov_SettingsMgr_Lock();
    for (uint32_t position = 0; position < kOvSystemSettingCount; position++) {
        eOvStatus status = OvSystemSettings_StoreForget(OvSystemSettings_GetDefinitionAt(position));
        // A missing record is normal here, because a setting that was never used has nothing in
        // the store. Other failures are reported, but the loop goes on to the remaining settings.
        if (status != kov_ok && status != (eOvStatus)kov_kv_key_not_found) {
            ASSERT_Log(kOvSystemSettingsAssertType, OV_HERE(), __FILE__, __LINE__,
                       "OvSystemSettings_Reset",
                       "status == kov_ok || status == kov_kv_key_not_found");
        }
    }
    // StoreForget marks records as not loaded but does not give back their room in the image.
    // Clearing it returns the next free offset to the start, so that the defaults can be loaded
    // again.
    OvSystemSettings_StoreClearImage();
    Ov_SettingsMgr_Unlock();
    for (uint32_t position = 0; position < kOvSystemSettingCount; position++) {
        OvSystemSettingId id = (OvSystemSettingId)OvSystemSettings_GetDefinitionAt(position)->id;
        // The lock is taken afresh for each id, which lets other threads in between two
        // announcements. They may already read or write settings that have not been announced yet.
        Ov_SettingsMgr_Lock();
        Ov_SettingsMgr_NotifyChanged(id);
        // For the time zone, classic Bluetooth and heart-rate settings this read loads the default
        // again and writes it to the store. The others wait for their next use.
        prv_apply_side_effects(id);
        Ov_SettingsMgr_Unlock();
    }
    return kov_ok;
}

// Writes exactly five characters, so a caller who wants a C string must add the terminator. The
// code 0x656E7573 holds the letters e, n, u, s and gives en_US.
eOvStatus OvSystemSettings_LocaleToText(uint32_t code, char *out_text) {
    if (!out_text) return kov_invalid_param;
    out_text[0] = (char)(code >> 24);
    out_text[1] = (char)(code >> 16);
    out_text[2] = '_';
    // The cast to unsigned char keeps the low eight bits and gives toupper an argument in its
    // permitted range; a negative char would be undefined there.
    out_text[3] = (char)toupper((unsigned char)(code >> 8));
    out_text[4] = (char)toupper((unsigned char)code);
    return kov_ok;
}

// Reads characters 0, 1, 3 and 4, so the text needs at least five characters. The separator is not
// checked and the language letters keep their case. Whether the locale is one on offer is decided
// later by the setting's validator.
eOvStatus OvSystemSettings_TextToLocale(const char *text, uint32_t *out_code) {
    if (!text || !out_code) return kov_invalid_param;
    *out_code = (uint32_t)(uint8_t)text[0] << 24 | (uint32_t)(uint8_t)text[1] << 16 |
                (uint32_t)(uint8_t)tolower((unsigned char)text[3]) << 8 |
                (uint32_t)(uint8_t)tolower((unsigned char)text[4]);
    return kov_ok;
}

bool OvSystemSettings_IsLiveDataDisabled() {
    // The comparison with 1 matters: a failed read answers 0xFFFFFFFF, which is nonzero but counts
    // as false here.
    return OvSystemSettings_Get_Primitive(kov_system_setting_disableLiveData) == 1;
}

bool OvSystemSettings_IsDeveloper() {
    return OvSystemSettings_Get_Primitive(kov_system_setting_isDeveloper) == 1;
}

eOvStatus OvSystemSettings_ExportLegacy(OvSystemSettingsLegacyRecord *record) {
    if (!record) return kov_invalid_param;
    memset(record, 0, sizeof *record);
    bool failed = false;
    // Reads one setting of up to four bytes and remembers a failure without stopping, so the rest
    // of the record is still filled. A failed read normally leaves 0 for both value and timestamp.
    // Larger settings need their own buffers and are read separately below.
    auto read = [&failed](OvSystemSettingId id, uint32_t *out_timestamp) {
        uint32_t value = 0;
        uint32_t timestamp = 0;
        if (OvSystemSettings_GetWithTimestamp(id, &value, OvSystemSettings_GetSize(id),
                                              &timestamp) != kov_ok)
            failed = true;
        if (out_timestamp) *out_timestamp = timestamp;
        return value;
    };
    uint32_t ts = 0;
    uint16_t flags0 = 0;
    // Each field is masked to its width before it is shifted, so that it cannot spill into its
    // neighbour. Vibe 1, backlight 2, bt_classic 1, wrist_flip 1 and chatter 1 give 1 + 4 + 16 +
    // 64 + 128 = 0xD5. Import must use the same positions.
    flags0 |= (uint16_t)(read(kov_system_setting_vibe, &ts) & 1);
    // The timestamp is copied out at once, because the next read overwrites ts.
    record->ts_vibe = ts;
    flags0 |= (uint16_t)((read(kov_system_setting_backlight, &ts) & 7) << 1);
    record->ts_backlight = ts;
    flags0 |= (uint16_t)((read(kov_system_setting_bt_classic, &ts) & 3) << 4);
    record->ts_bt_classic = ts;
    flags0 |= (uint16_t)((read(kov_system_setting_wrist_flip, &ts) & 1) << 6);
    record->ts_wrist_flip = ts;
    flags0 |= (uint16_t)((read(kov_system_setting_chatter, &ts) & 1) << 7);
    record->ts_chatter = ts;
    record->flags0 = flags0;
    record->backlight_delay = (uint16_t)read(kov_system_setting_backlight_delay, nullptr);
    uint32_t zone = read(kov_system_setting_time_zone, nullptr);
    // The four value bytes are split into two halves. The default of -480 minutes reads as
    // 0xFE200000, so the low half is 0 and the high half is 0xFE20, the signed offset.
    record->time_zone_low = (uint16_t)zone;
    record->time_zone_high = (uint16_t)(zone >> 16);
    uint32_t format = 0;
    // With the defaults decimalSeparator 4, groupSize 3 and groupSeparator 3, and 0 for the
    // others, this adds 16 + 96 + 384 = 0x1F0.
    format |= (read(kov_system_setting_measurementType, nullptr) & 1) << 0;
    format |= (read(kov_system_setting_clockType, nullptr) & 1) << 1;
    format |= (read(kov_system_setting_decimalSeparator, nullptr) & 7) << 2;
    format |= (read(kov_system_setting_groupSize, nullptr) & 3) << 5;
    format |= (read(kov_system_setting_groupSeparator, nullptr) & 7) << 7;
    format |= (read(kov_system_setting_dateTimeFormat, nullptr) & 3) << 10;
    format |= (read(kov_system_setting_weightUnits, nullptr) & 3) << 12;
    format |= (read(kov_system_setting_volumeUnits, nullptr) & 3) << 14;
    record->format_flags = (uint16_t)format;
    OvSystemSettings_LocaleToText(read(kov_system_setting_locale, nullptr), record->locale);
    uint32_t notifications[2] = {};
    if (OvSystemSettings_GetWithTimestamp(kov_system_setting_notifications, notifications,
                                          sizeof notifications, &ts) != kov_ok)
        failed = true;
    record->ts_notifications = ts;
    uint32_t features = notifications[0] & 1;
    features |= (read(kov_system_setting_firstDayOfWeek, nullptr) & 1) << 1;
    features |= (read(kov_system_setting_payments, &ts) & 1) << 2;
    record->ts_payments = ts;
    features |= (read(kov_system_setting_disableLiveData, nullptr) & 1) << 3;
    features |= (read(kov_system_setting_isDeveloper, nullptr) & 1) << 4;
    record->feature_flags = (uint8_t)features;
    if (OvSystemSettings_GetWithTimestamp(kov_system_setting_user_selected_clockface,
                                          record->user_selected_clockface,
                                          sizeof record->user_selected_clockface, &ts) != kov_ok)
        failed = true;
    record->ts_user_selected_clockface = ts;
    if (OvSystemSettings_Get(kov_system_setting_active_clockface, record->active_clockface,
                             sizeof record->active_clockface) != kov_ok)
        failed = true;
    return failed ? kov_fail : kov_ok;
}

// Each field is written through the public functions, so it is validated, stored and announced
// like any other change. The lock is held for one setting at a time, and a refused field does not
// undo those written before it.
eOvStatus OvSystemSettings_ImportLegacy(const OvSystemSettingsLegacyRecord *record) {
    if (!record) return kov_invalid_param;
    OvSystemSettingsLegacyRecord r;
    memcpy(&r, record, sizeof r);
    bool all_ok = true;
    // An older dated write (832) is no failure: the newer value stays.
    auto dated = [&all_ok](OvSystemSettingId id, uint32_t value, uint32_t timestamp) {
        eOvStatus status = OvSystemSettings_PutWithTimestamp(id, &value, sizeof value, timestamp);
        if (status != kov_ok && status != kov_settings_timestamp_older) all_ok = false;
    };
    // For settings without a timestamp in the record. They are dated now and replace what is
    // stored. For a 2-byte setting the low two bytes of value are taken.
    auto put = [&all_ok](OvSystemSettingId id, uint32_t value) {
        if (OvSystemSettings_Put(id, &value, OvSystemSettings_GetSize(id)) != kov_ok)
            all_ok = false;
    };
    dated(kov_system_setting_vibe, prv_bits(r.flags0, 0, 1), r.ts_vibe);
    dated(kov_system_setting_backlight, prv_bits(r.flags0, 1, 3), r.ts_backlight);
    dated(kov_system_setting_bt_classic, prv_bits(r.flags0, 4, 2), r.ts_bt_classic);
    dated(kov_system_setting_wrist_flip, prv_bits(r.flags0, 6, 1), r.ts_wrist_flip);
    dated(kov_system_setting_chatter, prv_bits(r.flags0, 7, 1), r.ts_chatter);
    put(kov_system_setting_backlight_delay, r.backlight_delay);
    put(kov_system_setting_time_zone, (uint32_t)r.time_zone_low | (uint32_t)r.time_zone_high << 16);
    put(kov_system_setting_measurementType, prv_bits(r.format_flags, 0, 1));
    put(kov_system_setting_clockType, prv_bits(r.format_flags, 1, 1));
    put(kov_system_setting_decimalSeparator, prv_bits(r.format_flags, 2, 3));
    put(kov_system_setting_groupSize, prv_bits(r.format_flags, 5, 2));
    put(kov_system_setting_groupSeparator, prv_bits(r.format_flags, 7, 3));
    put(kov_system_setting_dateTimeFormat, prv_bits(r.format_flags, 10, 2));
    put(kov_system_setting_weightUnits, prv_bits(r.format_flags, 12, 2));
    put(kov_system_setting_volumeUnits, prv_bits(r.format_flags, 14, 2));
    put(kov_system_setting_disableLiveData, prv_bits(r.feature_flags, 3, 1));
    put(kov_system_setting_isDeveloper, prv_bits(r.feature_flags, 4, 1));
    {
        // The record holds just the first word of this setting, so the second is written as 0.
        uint32_t notifications[2] = {prv_bits(r.feature_flags, 0, 1), 0};
        eOvStatus status =
            OvSystemSettings_PutWithTimestamp(kov_system_setting_notifications, notifications,
                                              sizeof notifications, r.ts_notifications);
        if (status != kov_ok && status != kov_settings_timestamp_older) all_ok = false;
    }
    put(kov_system_setting_firstDayOfWeek, prv_bits(r.feature_flags, 1, 1));
    dated(kov_system_setting_payments, prv_bits(r.feature_flags, 2, 1), r.ts_payments);
    // The locale is taken only from a record whose other fields all went in.
    if (all_ok) {
        uint32_t code = 0;
        OvSystemSettings_TextToLocale(r.locale, &code);
        put(kov_system_setting_locale, code);
    }
    {
        eOvStatus status = OvSystemSettings_PutWithTimestamp(
            kov_system_setting_user_selected_clockface, r.user_selected_clockface,
            sizeof r.user_selected_clockface, r.ts_user_selected_clockface);
        if (status != kov_ok && status != kov_settings_timestamp_older) all_ok = false;
    }
    if (OvSystemSettings_Put(kov_system_setting_active_clockface, r.active_clockface,
                             sizeof r.active_clockface) != kov_ok)
        all_ok = false;
    return all_ok ? kov_ok : kov_fail;
}

// Must run after StoreOpen. The handle opened here serves the old record alone, while the imported
// settings are written through the storage layer's own handle and would be refused without it.
void OvSystemSettings_MigrateLegacy() {
    int32_t store = 0;
    if (Ov_Kv_Open(kOvSettingsStoreId, &store) != kov_ok) return;
    OvSystemSettingsLegacyRecord record;
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(store, kOvSettingsLegacyKey, sizeof record, &length, &record);
    // A record that can be read but has another length is not imported, because its fields could
    // not be trusted to lie at the expected offsets. It is logged below, whereas a missing record
    // passes silently.
    if (status == kov_ok && length == sizeof record) {
        OvSystemSettings_ImportLegacy(&record);
    } else if (status != kov_kv_key_not_found) {
        OV_LOGW("System store %d: the older firmware's settings record (key %u) is damaged "
                "(status %u, %u bytes); it is dropped, and the settings it held keep their "
                "values",
                (int)kOvSettingsStoreId, (unsigned)kOvSettingsLegacyKey, (unsigned)status,
                (unsigned)length);
    }
    // The record is deleted whatever the outcome, even if some fields were refused. Otherwise the
    // next start would import it again and its undated fields would overwrite changes made since.
    Ov_Kv_Delete(store, kOvSettingsLegacyKey);
    Ov_Kv_Close(store);
}

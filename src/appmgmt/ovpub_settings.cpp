// System settings offered to apps: a few settings by id and the number separators as characters.
#include "appmgmt/ovpub_settings.h"

#include "services/settings/ov_system_settings.h"

namespace {

// Serves app requests for system settings by forwarding them to OvSystemSettings_Get. The fixed-id
// getters and the by-id getter share one helper that also fills in the out length, while the two
// separator getters read a 32-bit value and turn it into a character. Ids 6 to 9 have getters of
// their own but are refused by the by-id call.
enum : uint16_t {
    kSettingMeasurementType = 2,
    kSettingClockType = 5,
    kSettingDecimalSeparator = 6,
    kSettingGroupSeparator = 7,
    kSettingGroupSize = 8,
    kSettingDateTimeFormat = 9,
    kSettingFirstDayOfWeek = 10,
};

// The settings that apps may read by id.
const uint32_t kReadableIds[] = {1, 2, 3, 4, 5, 10, 11, 22, 32};

// Indexed by the stored setting value, so the order matters: a stored 3 gives the comma.
const char kSeparators[] = {'\0', ' ', '\'', ',', '.'};

// On success the reported length is the length the caller asked for, not one the settings service
// returned.
eOvStatus prv_get(uint16_t id, void *buffer, uint32_t length, uint32_t *out_length) {
    eOvStatus status = OvSystemSettings_Get(id, buffer, length);
    if (out_length) *out_length = status == kov_ok ? length : 0;
    return status;
}

// Null outputs are refused before anything is written. The character is stored alone, with no
// terminator after it.
eOvStatus prv_separator(uint16_t id, char *out_char, uint32_t *out_length) {
    if (!out_char || !out_length) return kov_invalid_param;
    uint32_t value = 0;
    eOvStatus status = OvSystemSettings_Get(id, &value, sizeof value);
    if (status != kov_ok) {
        *out_length = 0;
        return status;
    }
    *out_char = value < sizeof kSeparators ? kSeparators[value] : ' ';
    *out_length = 1;
    return kov_ok;
}

} // namespace

eOvStatus Ovpub_Settings_GetMeasurementType(void *buffer, uint32_t length, uint32_t *out_length) {
    return prv_get(kSettingMeasurementType, buffer, length, out_length);
}
eOvStatus Ovpub_Settings_GetClockType(void *buffer, uint32_t length, uint32_t *out_length) {
    return prv_get(kSettingClockType, buffer, length, out_length);
}
eOvStatus Ovpub_Settings_GetGroupSize(void *buffer, uint32_t length, uint32_t *out_length) {
    return prv_get(kSettingGroupSize, buffer, length, out_length);
}
eOvStatus Ovpub_Settings_GetDateTimeFormat(void *buffer, uint32_t length, uint32_t *out_length) {
    return prv_get(kSettingDateTimeFormat, buffer, length, out_length);
}
eOvStatus Ovpub_Settings_GetFirstDayOfWeek(void *buffer, uint32_t length, uint32_t *out_length) {
    return prv_get(kSettingFirstDayOfWeek, buffer, length, out_length);
}

eOvStatus Ovpub_Settings_Get(uint32_t id, void *buffer, uint32_t length, uint32_t *out_length) {
    // The full 32-bit id is compared before it is narrowed, so 65538 is refused rather than
    // wrapping to id 2.
    for (uint32_t readable : kReadableIds) {
        if (readable == id) return prv_get((uint16_t)id, buffer, length, out_length);
    }
    if (out_length) *out_length = 0;
    return kov_not_permitted;
}

eOvStatus Ovpub_Settings_GetDecimalSeparatorChar(char *out_char, uint32_t, uint32_t *out_length) {
    return prv_separator(kSettingDecimalSeparator, out_char, out_length);
}

eOvStatus Ovpub_Settings_GetGroupSeparatorChar(char *out_char, uint32_t, uint32_t *out_length) {
    return prv_separator(kSettingGroupSeparator, out_char, out_length);
}

eOvStatus Ovpub_Settings_Unsupported() {
    return kov_not_supported;
}

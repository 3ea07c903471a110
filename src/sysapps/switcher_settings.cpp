// The switcher's typed reads and writes of the system settings it and the popups care about,
// over its settings snapshot.
#include "sysapps/switcher_settings.h"

#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "host/sim/ov_sim_bt_audio.h"
#include "services/settings/ov_settings_mgr.h"
#include "sysapps/lib/ov_lib_sys_settings.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"

namespace {

// Used for writes only; reads go through the snapshot.
enum : uint16_t {
    kSettingWristFlip = 15,
    kSettingNotifications = 17,
    kSettingDeviceLock = 20,
    kSettingAod = 36,
    kSettingDnd = 43,
    kSettingSleepMode = 45,
};
// Byte offsets inside the always-on display and sleep-mode settings.
constexpr uint32_t kAodOffHoursEnabled = 24, kAodOffHoursStart = 28, kAodOffHoursEnd = 32;
// In both settings the word at offset 0 is the mode's own switch, so sleep mode can be off while
// its schedule is enabled.
constexpr uint32_t kSleepScheduleEnabled = 4, kSleepScheduleStart = 12, kSleepScheduleEnd = 16;
// The app that a swipe up opens: the built-in app of this id.
constexpr uint32_t kSwipeUpBuiltinId = 0x1405;

// The switcher's one snapshot, on the system app's thread.
tOvLibSysSettings s_snapshot;

// Copies bytes because the array need not be aligned for a 32-bit load. There is no bounds check:
// offset 28 reads bytes 28 to 31, which the array must hold.
uint32_t prv_word(const uint8_t *bytes, uint32_t offset) {
    uint32_t word;
    memcpy(&word, bytes + offset, sizeof word);
    return word;
}

// Uses the snapshot's handle, so Switcher_Settings_Open has to come first. The new value is not
// stored in the snapshot here.
eOvStatus prv_set(uint16_t id, const void *value, uint16_t length) {
    return Ov_SettingsMgr_Set(Ovapps_Lib_SysSettingsGetHandle(&s_snapshot), id, value, length);
}

// Writes a multi-word setting with its first word replaced.
template <size_t N>
eOvStatus prv_set_first_word(uint16_t id, const uint8_t (&current)[N], uint32_t first) {
    // N is deduced from the snapshot's array, so the copy and the write both cover the whole
    // field.
    uint8_t value[N];
    // The write carries all N bytes, so the other words must go along: switching the always-on
    // display off keeps its off-hours at 24, 28 and 32. They are as recent as the snapshot.
    memcpy(value, current, N);
    memcpy(value, &first, sizeof first);
    return prv_set(id, value, N);
}

} // namespace

void Switcher_Settings_Open(AppCommon *context) {
    Ovapps_Lib_SysSettingsInit(context, &s_snapshot);
}

void Switcher_Settings_Close() {
    Ovapps_Lib_SysSettingsDeinit(&s_snapshot);
}

uint32_t Switcher_Settings_HandleMessage(AppCommon *context, int16_t type, int16_t subtype,
                                         const void *payload) {
    return Ovapps_Lib_SysSettingsHandleMessage(context, type, subtype, payload, &s_snapshot);
}

bool Switcher_Settings_IsScreenWakeOn() {
    // Only mode 1 counts as on, though the setter passes any mode through.
    return Ovapps_Lib_SysSettingsGetWristFlip(&s_snapshot) == 1;
}

eOvStatus Switcher_Settings_SetScreenWake(uint32_t mode) {
    return prv_set(kSettingWristFlip, &mode, sizeof mode);
}

bool Switcher_Settings_IsNotificationsOn() {
    // Exactly 1 is on here, while the always-on display and sleep mode take any nonzero word as
    // on.
    return prv_word(s_snapshot.notifications, 0) == 1;
}

eOvStatus Switcher_Settings_SetNotifications(uint32_t on) {
    return prv_set_first_word(kSettingNotifications, s_snapshot.notifications, on);
}

bool Switcher_Settings_IsAudioDeviceConnected() {
    sOvBtAudioDevice device;
    return Ov_BtAudio_GetConnectedDevice(&device) == kov_ok;
}

bool Switcher_Settings_HasAudioDevices() {
    sOvBtAudioDevice devices[kOvBtMaxDevices];
    // Goes in as the array's capacity and comes back as the number of devices listed; success with
    // 0 devices still gives false.
    uint32_t count = kOvBtMaxDevices;
    return Ov_BtAudio_ListDevices(devices, &count) == kov_ok && count != 0;
}

uint32_t Switcher_Settings_GetDeviceLock() {
    return Ovapps_Lib_SysSettingsGetDeviceLock(&s_snapshot);
}

eOvStatus Switcher_Settings_EnableDeviceLock() {
    uint32_t on = 1;
    return prv_set(kSettingDeviceLock, &on, sizeof on);
}

bool Switcher_Settings_IsExerciseActive() {
    return Ovapps_Lib_SysSettingsGetExerciseStatus(&s_snapshot) == 1;
}

bool Switcher_Settings_IsAodOn() {
    return prv_word(s_snapshot.aod, 0) != 0;
}

eOvStatus Switcher_Settings_SetAod(uint32_t on) {
    return prv_set_first_word(kSettingAod, s_snapshot.aod, on);
}

bool Switcher_Settings_GetAodOnHours(uint32_t *out_from, uint32_t *out_to) {
    // The on-hours are the complement of the stored off-hours, hence the swap: off from 22 to 6
    // gives from 6 and to 22. Both are filled even when the result is false, and a null pointer is
    // skipped.
    if (out_from) *out_from = prv_word(s_snapshot.aod, kAodOffHoursEnd);
    if (out_to) *out_to = prv_word(s_snapshot.aod, kAodOffHoursStart);
    return prv_word(s_snapshot.aod, kAodOffHoursEnabled) != 0;
}

bool Switcher_Settings_IsSleepModeOn() {
    return prv_word(s_snapshot.sleep_mode, 0) != 0;
}

eOvStatus Switcher_Settings_SetSleepMode(uint32_t on) {
    return prv_set_first_word(kSettingSleepMode, s_snapshot.sleep_mode, on);
}

bool Switcher_Settings_GetSleepSchedule(uint32_t *out_start, uint32_t *out_end) {
    // Start and end come out as stored, without the swap made for the on-hours, and also when the
    // schedule is disabled.
    if (out_start) *out_start = prv_word(s_snapshot.sleep_mode, kSleepScheduleStart);
    if (out_end) *out_end = prv_word(s_snapshot.sleep_mode, kSleepScheduleEnd);
    return prv_word(s_snapshot.sleep_mode, kSleepScheduleEnabled) != 0;
}

bool Switcher_Settings_IsTheaterModeOn() {
    return false; // the watch has no theater mode
}

eOvStatus Switcher_Settings_SetTheaterMode(uint32_t) {
    return kov_not_supported;
}

bool Switcher_Settings_IsDndOn() {
    return Ovapps_Lib_SysSettingsGetDnd(&s_snapshot) != 0;
}

eOvStatus Switcher_Settings_SetDnd(uint32_t on) {
    return prv_set(kSettingDnd, &on, sizeof on);
}

// Local ids are looked up at each call: the built-in number becomes a UUID, which the app manager
// maps to a local id. If either step fails the answer is false, so the initial 0 is never compared
// with app_id.
bool Switcher_Settings_IsSwipeUpApp(uint32_t app_id) {
    OvUuid uuid;
    uint32_t local_id = 0;
    if (OvUtil_AppUuid_FromBuiltinId(kSwipeUpBuiltinId, &uuid) != kov_ok) return false;
    return Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &local_id) == kov_ok && local_id == app_id;
}

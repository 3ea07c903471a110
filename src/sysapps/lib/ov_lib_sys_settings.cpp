// System settings snapshot: the owner's copy of the settings the system screens read often,
// kept current from the setting-changed messages of its queue.
#include "sysapps/lib/ov_lib_sys_settings.h"

#include <cstddef>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "services/settings/ov_settings_mgr.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint16_t kHighestSettingId = 48;

struct sField {
    uint16_t id;
    size_t offset;
    uint16_t width;
};

#define OV_FIELD(id, member)                                                                       \
    { id, offsetof(tOvLibSysSettings, member), sizeof(tOvLibSysSettings::member) }

// In the order init reads them.
const sField kFields[] = {
    OV_FIELD(22, airplane_mode),
    OV_FIELD(12, backlight),
    OV_FIELD(13, backlight_delay),
    OV_FIELD(14, bt_classic),
    OV_FIELD(20, device_lock),
    OV_FIELD(21, glonass),
    OV_FIELD(18, hrm),
    OV_FIELD(17, notifications),
    OV_FIELD(15, wrist_flip),
    OV_FIELD(8, group_size),
    OV_FIELD(2, measurement_type),
    OV_FIELD(7, group_separator),
    OV_FIELD(6, decimal_separator),
    OV_FIELD(10, first_day_of_week),
    OV_FIELD(5, clock_type),
    OV_FIELD(23, exercise_status),
    OV_FIELD(24, auto_run),
    OV_FIELD(26, run_detect_first_use),
    OV_FIELD(28, run_gps),
    OV_FIELD(9, date_time_format),
    OV_FIELD(30, vibe_strength),
    OV_FIELD(38, mode_btn_long_press),
    OV_FIELD(36, aod),
    OV_FIELD(39, voice_assistant_dnd),
    OV_FIELD(41, microphone),
    OV_FIELD(45, sleep_mode),
    OV_FIELD(43, dnd),
    OV_FIELD(44, exercise_dnd),
};

#undef OV_FIELD

const char kSeparators[] = {'\0', ' ', '\'', ',', '.'};

// A short read leaves the field as it was and is logged: a store without the value must not
// end the program.
void prv_read(tOvLibSysSettings *s, const sField &f) {
    uint8_t value[40];
    uint16_t length = 0;
    eOvStatus rc = Ov_SettingsMgr_Get(s->settings_handle, f.id, value, f.width, &length);
    if (rc != kov_ok || length != f.width) {
        OV_LOGW("System settings: setting %u read %u of %u bytes (status %d); kept as it was",
                (unsigned)f.id, (unsigned)length, (unsigned)f.width, (int)rc);
        return;
    }
    memcpy(reinterpret_cast<uint8_t *>(s) + f.offset, value, f.width);
}

char prv_separator(uint32_t code) {
    return code < sizeof kSeparators ? kSeparators[code] : ' ';
}

const tOvLibSysSettings *prv_checked(const tOvLibSysSettings *s) {
    OV_ASSERT_FATAL(s != nullptr);
    return s;
}

} // namespace

uint32_t Ovapps_Lib_SysSettingsInit(AppCommon *owner, tOvLibSysSettings *settings) {
    OV_ASSERT_FATAL(owner != nullptr && settings != nullptr);
    settings->settings_handle = Ov_Gui_App_GetSettingsHandle(owner);
    for (const sField &f : kFields) prv_read(settings, f);
    return 0;
}

uint32_t Ovapps_Lib_SysSettingsDeinit(tOvLibSysSettings *settings) {
    prv_checked(settings);
    return 0;
}

uint32_t Ovapps_Lib_SysSettingsHandleMessage(AppCommon *, int16_t type, int16_t subtype,
                                             const void *payload, tOvLibSysSettings *settings) {
    OV_ASSERT_FATAL(settings != nullptr);
    if (type != kov_msg_setting_changed || subtype != 0 || !payload) return kOvMsgNotConsumed;
    uint16_t id;
    memcpy(&id, payload, sizeof id);
    if (id > kHighestSettingId) {
        OV_LOGW("System settings: change notice for unknown setting %u ignored", (unsigned)id);
        return kOvMsgNotConsumed;
    }
    for (const sField &f : kFields) {
        if (f.id == id) prv_read(settings, f);
    }
    return kOvMsgNotConsumed;
}

int32_t Ovapps_Lib_SysSettingsGetHandle(const tOvLibSysSettings *settings) {
    OV_ASSERT_FATAL(prv_checked(settings)->settings_handle > 0);
    return settings->settings_handle;
}

uint32_t Ovapps_Lib_SysSettingsGetMeasurementType(const tOvLibSysSettings *s) {
    return prv_checked(s)->measurement_type;
}
uint16_t Ovapps_Lib_SysSettingsGetGroupSize(const tOvLibSysSettings *s) {
    return prv_checked(s)->group_size;
}
char Ovapps_Lib_SysSettingsGetGroupSeparator(const tOvLibSysSettings *s) {
    return prv_separator(prv_checked(s)->group_separator);
}
char Ovapps_Lib_SysSettingsGetDecimalSeparator(const tOvLibSysSettings *s) {
    return prv_separator(prv_checked(s)->decimal_separator);
}
uint32_t Ovapps_Lib_SysSettingsGetAirplaneMode(const tOvLibSysSettings *s) {
    return prv_checked(s)->airplane_mode;
}
uint32_t Ovapps_Lib_SysSettingsGetBacklight(const tOvLibSysSettings *s) {
    return prv_checked(s)->backlight;
}
bool Ovapps_Lib_SysSettingsGetAod(const tOvLibSysSettings *s, void *out) {
    OV_ASSERT_FATAL(out != nullptr);
    memcpy(out, prv_checked(s)->aod, sizeof s->aod);
    return true;
}
uint16_t Ovapps_Lib_SysSettingsGetBacklightDelay(const tOvLibSysSettings *s) {
    return prv_checked(s)->backlight_delay;
}
uint32_t Ovapps_Lib_SysSettingsGetBtClassic(const tOvLibSysSettings *s) {
    return prv_checked(s)->bt_classic;
}
uint32_t Ovapps_Lib_SysSettingsGetDeviceLock(const tOvLibSysSettings *s) {
    return prv_checked(s)->device_lock;
}
uint32_t Ovapps_Lib_SysSettingsGetVibeStrength(const tOvLibSysSettings *s) {
    return prv_checked(s)->vibe_strength;
}
uint32_t Ovapps_Lib_SysSettingsGetModeButtonLongPress(const tOvLibSysSettings *s) {
    return prv_checked(s)->mode_btn_long_press;
}
uint32_t Ovapps_Lib_SysSettingsGetGlonass(const tOvLibSysSettings *s) {
    return prv_checked(s)->glonass;
}
uint32_t Ovapps_Lib_SysSettingsGetHrm(const tOvLibSysSettings *s) {
    return prv_checked(s)->hrm;
}
uint32_t Ovapps_Lib_SysSettingsGetWristFlip(const tOvLibSysSettings *s) {
    return prv_checked(s)->wrist_flip;
}
uint32_t Ovapps_Lib_SysSettingsGetFirstDayOfWeek(const tOvLibSysSettings *s) {
    return prv_checked(s)->first_day_of_week;
}
uint32_t Ovapps_Lib_SysSettingsGetClockType(const tOvLibSysSettings *s) {
    return prv_checked(s)->clock_type;
}
uint32_t Ovapps_Lib_SysSettingsGetDateTimeFormat(const tOvLibSysSettings *s) {
    return prv_checked(s)->date_time_format;
}
bool Ovapps_Lib_SysSettingsGetNotifications(const tOvLibSysSettings *s, void *out) {
    OV_ASSERT_FATAL(out != nullptr);
    memcpy(out, prv_checked(s)->notifications, sizeof s->notifications);
    return true;
}
uint32_t Ovapps_Lib_SysSettingsGetExerciseStatus(const tOvLibSysSettings *s) {
    return prv_checked(s)->exercise_status;
}
uint32_t Ovapps_Lib_SysSettingsGetAutoRun(const tOvLibSysSettings *s) {
    return prv_checked(s)->auto_run;
}
uint32_t Ovapps_Lib_SysSettingsGetRunDetectFirstUse(const tOvLibSysSettings *s) {
    return prv_checked(s)->run_detect_first_use;
}
uint32_t Ovapps_Lib_SysSettingsGetRunGps(const tOvLibSysSettings *s) {
    return prv_checked(s)->run_gps;
}
uint32_t Ovapps_Lib_SysSettingsGetVoiceAssistantDnd(const tOvLibSysSettings *s) {
    return prv_checked(s)->voice_assistant_dnd;
}
bool Ovapps_Lib_SysSettingsGetSleepMode(const tOvLibSysSettings *s, void *out) {
    OV_ASSERT_FATAL(out != nullptr);
    memcpy(out, prv_checked(s)->sleep_mode, sizeof s->sleep_mode);
    return true;
}
uint32_t Ovapps_Lib_SysSettingsGetMicrophone(const tOvLibSysSettings *s) {
    return prv_checked(s)->microphone;
}
uint32_t Ovapps_Lib_SysSettingsGetDnd(const tOvLibSysSettings *s) {
    return prv_checked(s)->dnd;
}
uint32_t Ovapps_Lib_SysSettingsGetExerciseDnd(const tOvLibSysSettings *s) {
    return prv_checked(s)->exercise_dnd;
}

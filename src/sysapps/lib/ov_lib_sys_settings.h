// System settings snapshot: the owner's copy of the settings the system screens read often,
// kept current from the setting-changed messages of its queue.
#pragma once

#include <cstdint>

struct AppCommon;

struct tOvLibSysSettings {
    uint32_t airplane_mode;        // 22
    uint32_t backlight;            // 12
    uint16_t backlight_delay;      // 13
    uint32_t bt_classic;           // 14
    uint32_t device_lock;          // 20
    uint32_t glonass;              // 21
    uint32_t hrm;                  // 18
    uint8_t notifications[8];      // 17: first u32 1 when on
    uint32_t wrist_flip;           // 15
    uint16_t group_size;           // 8
    uint32_t measurement_type;     // 2
    uint32_t group_separator;      // 7: separator code
    uint32_t decimal_separator;    // 6: separator code
    uint32_t first_day_of_week;    // 10
    uint32_t clock_type;           // 5
    uint32_t date_time_format;     // 9
    uint32_t exercise_status;      // 23
    uint32_t auto_run;             // 24
    uint32_t run_detect_first_use; // 26
    uint32_t run_gps;              // 28
    uint32_t vibe_strength;        // 30
    uint8_t aod[40];               // 36: first u32 on/off, then the schedule
    uint32_t mode_btn_long_press;  // 38
    uint32_t voice_assistant_dnd;  // 39
    uint32_t microphone;           // 41
    uint32_t dnd;                  // 43
    uint32_t exercise_dnd;         // 44
    uint8_t sleep_mode[20];        // 45: first u32 on/off, then the schedule
    int32_t settings_handle;       // the owner's settings-manager client, positive once filled
};

uint32_t Ovapps_Lib_SysSettingsInit(AppCommon *owner, tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsDeinit(tOvLibSysSettings *settings);
// Always 12 (not consumed), so the owner passes the message on.
uint32_t Ovapps_Lib_SysSettingsHandleMessage(AppCommon *context, int16_t type, int16_t subtype,
                                             const void *payload, tOvLibSysSettings *settings);
int32_t Ovapps_Lib_SysSettingsGetHandle(const tOvLibSysSettings *settings);

uint32_t Ovapps_Lib_SysSettingsGetMeasurementType(const tOvLibSysSettings *settings);
uint16_t Ovapps_Lib_SysSettingsGetGroupSize(const tOvLibSysSettings *settings);
char Ovapps_Lib_SysSettingsGetGroupSeparator(const tOvLibSysSettings *settings);
char Ovapps_Lib_SysSettingsGetDecimalSeparator(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetAirplaneMode(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetBacklight(const tOvLibSysSettings *settings);
bool Ovapps_Lib_SysSettingsGetAod(const tOvLibSysSettings *settings, void *out_40_bytes);
uint16_t Ovapps_Lib_SysSettingsGetBacklightDelay(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetBtClassic(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetDeviceLock(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetVibeStrength(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetModeButtonLongPress(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetGlonass(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetHrm(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetWristFlip(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetFirstDayOfWeek(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetClockType(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetDateTimeFormat(const tOvLibSysSettings *settings);
bool Ovapps_Lib_SysSettingsGetNotifications(const tOvLibSysSettings *settings, void *out_8_bytes);
uint32_t Ovapps_Lib_SysSettingsGetExerciseStatus(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetAutoRun(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetRunDetectFirstUse(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetRunGps(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetVoiceAssistantDnd(const tOvLibSysSettings *settings);
bool Ovapps_Lib_SysSettingsGetSleepMode(const tOvLibSysSettings *settings, void *out_20_bytes);
uint32_t Ovapps_Lib_SysSettingsGetMicrophone(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetDnd(const tOvLibSysSettings *settings);
uint32_t Ovapps_Lib_SysSettingsGetExerciseDnd(const tOvLibSysSettings *settings);

// The device API modules that require() hands to apps, and the app host's calls into them.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// State slots of the modules.
enum : uint32_t {
    kOvJsStateAppbit = 1,
    kOvJsStateClock = 3,
    kOvJsStateDevice = 5,
    kOvJsStateHaptics = 14,
    kOvJsStatePower = 20,
    kOvJsStateDisplay = 7,
    kOvJsStateUserActivity = 30,
    kOvJsStateUserProfile = 31,
    kOvJsStateUserSettings = 32,
};

void Ov_JsAPI_Appbit_Init();
void Ov_JsAPI_Appbit_Deinit();
quoll_value_t Ov_JsAPI_Appbit_Get();
// "unload" on the app object, before the modules are torn down.
void Ov_JsAPI_Appbit_OnUnload();

void Ov_JsAPI_Clock_Init();
void Ov_JsAPI_Clock_Deinit();
quoll_value_t Ov_JsAPI_Clock_Get();
// A tick of the UTC second: from the clock timer, or forced at start and resume.
void Ov_JsAPI_Clock_Tick(uint32_t second, bool force);
// An expiry of the clock's timer: a tick for the wall-clock boundary the timer expired at.
void Ov_JsAPI_Clock_OnTimer();

void Ov_JsAPI_Device_Init();
void Ov_JsAPI_Device_Deinit();
quoll_value_t Ov_JsAPI_Device_Get();

void Ov_JsAPI_Haptics_Init();
void Ov_JsAPI_Haptics_Deinit();
quoll_value_t Ov_JsAPI_Haptics_Get();

void Ov_JsAPI_Power_Init();
void Ov_JsAPI_Power_Deinit();
quoll_value_t Ov_JsAPI_Power_Get();
void Ov_JsAPI_Power_OnChargerChanged();
void Ov_JsAPI_Power_OnBatteryChanged();

// Sensor modules (the Sensor base class is in ov_jsapi_sensor_private.h).
void Ov_JsAPI_Accelerometer_Init();
void Ov_JsAPI_Accelerometer_Deinit();
quoll_value_t Ov_JsAPI_Accelerometer_Get();
void Ov_JsAPI_Gyroscope_Init();
void Ov_JsAPI_Gyroscope_Deinit();
quoll_value_t Ov_JsAPI_Gyroscope_Get();
void Ov_JsAPI_Orientation_Init();
void Ov_JsAPI_Orientation_Deinit();
quoll_value_t Ov_JsAPI_Orientation_Get();
void Ov_JsAPI_Barometer_Init();
void Ov_JsAPI_Barometer_Deinit();
quoll_value_t Ov_JsAPI_Barometer_Get();
void Ov_JsAPI_HeartRate_Init();
void Ov_JsAPI_HeartRate_Deinit();
quoll_value_t Ov_JsAPI_HeartRate_Get();
void Ov_JsAPI_BodyPresence_Init();
void Ov_JsAPI_BodyPresence_Deinit();
quoll_value_t Ov_JsAPI_BodyPresence_Get();
// A body-presence notice of the service: on or off the wrist.
void Ov_JsAPI_BodyPresence_OnChange(bool present);
void Ov_JsAPI_Ppg_Init();
void Ov_JsAPI_Ppg_Deinit();
quoll_value_t Ov_JsAPI_Ppg_Get();

// Sensor ports the app host drives.
bool Ov_Tolvaport_Barometer_Start(int32_t frequency);
void Ov_Tolvaport_Barometer_Stop();
// The sampling timer's expiry: asks the altimeter for a sample.
void Ov_Tolvaport_Barometer_OnTimer();
void Ov_Tolvaport_Barometer_Read(float *out_pressure, float *out_timestamp);
// The period kind of the sampling timer for a frequency.
uint32_t Ov_Tolvaport_Barometer_TimerPeriodKind(int32_t frequency);
bool Ov_Tolvaport_HeartRate_Start();
void Ov_Tolvaport_HeartRate_Stop();
void Ov_Tolvaport_BodyPresence_Start();
void Ov_Tolvaport_BodyPresence_Stop();
void Ov_Tolvaport_BodyPresence_Notify();
bool Ov_Tolvaport_Ppg_Start();
void Ov_Tolvaport_Ppg_Stop();
// One message of the PPG library: a header and the channel records.
void Ov_Tolvaport_Ppg_OnMessage(const void *block);

void Ov_JsAPI_Display_Init();
void Ov_JsAPI_Display_Deinit();
quoll_value_t Ov_JsAPI_Display_Get();
// The display service reported a display transition.
void Ov_JsAPI_Display_OnChange();
// The window manager entered or left the always-on display.
void Ov_JsAPI_Display_OnAodTransition();
// The always-on display setting changed.
void Ov_JsAPI_Display_OnAodSettingChanged();
// Whether the display counts as on for the app (the app's AOD counts as on).
bool Ov_JsAPI_Display_IsOnForApp();
// The display listener of the app's queue, shared by the display and clock modules.
void Ov_Tolvaport_Display_Register();
void Ov_Tolvaport_Display_Unregister();
bool Ov_Tolvaport_Display_IsOn();
void Ov_Tolvaport_Display_SetOn(bool on);
bool Ov_Tolvaport_Display_IsAutoOff();
void Ov_Tolvaport_Display_Poke();
// A fraction 0..1 of full brightness; with an always-on display the nearest named level.
void Ov_Tolvaport_Display_SetBrightness(double fraction);
// 0 dim, 1 normal, 2 max.
void Ov_Tolvaport_Display_SetBrightnessLevel(uint32_t level);
void Ov_Tolvaport_Display_ResetBrightness();
bool Ov_Tolvaport_Display_IsAodActive();
bool Ov_Tolvaport_Display_IsAodEnabled();
bool Ov_Tolvaport_Display_IsAodAvailable();
// The app's request for the always-on display (system setting 37).
bool Ov_Tolvaport_Display_GetAppAod();
void Ov_Tolvaport_Display_SetAppAod(bool request);
// The app's whole window is drawn again (now, or with the next animation frame).
void Ov_Tolvaport_Display_Invalidate();
void Ov_Tolvaport_Display_RequestFrame();

void Ov_JsAPI_UserProfile_Init();
void Ov_JsAPI_UserProfile_Deinit();
quoll_value_t Ov_JsAPI_UserProfile_Get();
void Ov_JsAPI_UserSettings_Init();
void Ov_JsAPI_UserSettings_Deinit();
quoll_value_t Ov_JsAPI_UserSettings_Get();

void Ov_JsAPI_UserActivity_Init();
void Ov_JsAPI_UserActivity_Deinit();
quoll_value_t Ov_JsAPI_UserActivity_Get();
// A goal was met: "reachgoal" on the goals object.
void Ov_JsAPI_UserActivity_OnGoalReached();

// Whether the running app holds the permission of a port index (0 activity .. 9 AOD).
enum : uint32_t {
    kOvJsPermActivity = 0,
    kOvJsPermUserProfile = 1,
    kOvJsPermHeartRate = 2,
    kOvJsPermLocation = 3,
    kOvJsPermInternet = 4,
    kOvJsPermBackground = 5,
    kOvJsPermExercise = 6,
    kOvJsPermRawPpg = 7,
    kOvJsPermMic = 8,
    kOvJsPermAod = 9,
};
bool Ov_Tolvaport_HasPermission(uint32_t index);

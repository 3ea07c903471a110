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

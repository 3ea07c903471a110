// The switcher's typed reads and writes of the system settings it and the popups care about,
// over its settings snapshot.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct AppCommon;

void Switcher_Settings_Open(AppCommon *context);
void Switcher_Settings_Close();
// Always 12: the message goes on to the switcher's own handling.
uint32_t Switcher_Settings_HandleMessage(AppCommon *context, int16_t type, int16_t subtype,
                                         const void *payload);
bool Switcher_Settings_IsScreenWakeOn();
eOvStatus Switcher_Settings_SetScreenWake(uint32_t mode);
bool Switcher_Settings_IsNotificationsOn();
eOvStatus Switcher_Settings_SetNotifications(uint32_t on);
bool Switcher_Settings_IsAudioDeviceConnected();
bool Switcher_Settings_HasAudioDevices();
uint32_t Switcher_Settings_GetDeviceLock();
eOvStatus Switcher_Settings_EnableDeviceLock();
bool Switcher_Settings_IsExerciseActive();
bool Switcher_Settings_IsAodOn();
eOvStatus Switcher_Settings_SetAod(uint32_t on);
// The hours the always-on display is on (from the off-hours' end to their start); the result
// tells whether off-hours are enabled.
bool Switcher_Settings_GetAodOnHours(uint32_t *out_from, uint32_t *out_to);
bool Switcher_Settings_IsSleepModeOn();
eOvStatus Switcher_Settings_SetSleepMode(uint32_t on);
bool Switcher_Settings_GetSleepSchedule(uint32_t *out_start, uint32_t *out_end);
bool Switcher_Settings_IsTheaterModeOn();
eOvStatus Switcher_Settings_SetTheaterMode(uint32_t on);
bool Switcher_Settings_IsDndOn();
eOvStatus Switcher_Settings_SetDnd(uint32_t on);
bool Switcher_Settings_IsSwipeUpApp(uint32_t app_id);

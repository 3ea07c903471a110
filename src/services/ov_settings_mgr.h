// Settings manager: the stored system settings and their subscribed clients.
#pragma once

#include <cstdint>

// Creates the settings lock, the client table and the stored settings; failures are fatal.
void Ov_SettingsMgr_Init();
// Tells every subscribed settings client that a setting changed (message class 60).
void Ov_SettingsMgr_NotifyChanged(uint16_t setting_id);

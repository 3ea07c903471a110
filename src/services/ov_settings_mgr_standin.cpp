// Stands in for the settings manager until it is built: no stored settings, no clients to tell.
#include "services/ov_settings_mgr.h"

void Ov_SettingsMgr_Init() {}

void Ov_SettingsMgr_NotifyChanged(uint16_t) {}

// The switcher's system string table as the rest of the system queries it.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The text of a system string id, or null.
const char *Switcher_I18n_GetSystemText(uint32_t string_id);
// The string id of a key text "_name", or -1.
int32_t Switcher_I18n_FindStringIdByKey(const char *key);
// 0 and the id's maximum text length, 1 when the table lacks it.
eOvStatus Switcher_I18n_GetMaxLength(uint32_t string_id, uint32_t *out_length);
// 38, whatever locale is loaded.
uint32_t Switcher_I18n_GetSysStringCount();

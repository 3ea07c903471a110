// The switcher's two text tables: the system table (the system's date, time and service texts,
// read from every thread) and the switcher's own table (the texts of the system app's views).
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The largest table file each accepts, and the strings each is made for; the counts answer the
// same whatever locale is loaded.
constexpr uint32_t kSwitcherSystemStringCount = 38;
constexpr uint64_t kSwitcherSystemTableSize = 3608;
constexpr uint32_t kSwitcherStringCount = 211;
constexpr uint64_t kSwitcherTableSize = 18099;

// Installs a loaded table block (none clears it: lookups then answer none, -1 or 1).
void Switcher_I18n_SetSystemTable(const uint8_t *table);
void Switcher_I18n_SetTable(const uint8_t *table);

// The string id of a key text "_name", or -1.
int32_t Switcher_I18n_GetSystemStringId(const char *key);
int32_t Switcher_I18n_GetStringId(const char *key);
// The text of a string id, or none.
const char *Switcher_I18n_GetSystemText(uint32_t string_id);
const char *Switcher_I18n_GetText(uint32_t string_id);
// 0 and the id's maximum text length over all locales; 1 when the table lacks it.
eOvStatus Switcher_I18n_GetSystemTextMaxLength(uint32_t string_id, uint16_t *out_length);
eOvStatus Switcher_I18n_GetTextMaxLength(uint32_t string_id, uint16_t *out_length);
uint32_t Switcher_I18n_GetSystemStringCount();
uint32_t Switcher_I18n_GetStringCount();
uint64_t Switcher_I18n_GetSystemTableSize();
uint64_t Switcher_I18n_GetTableSize();

// The system-locale text functions of the services reach the system table through these.
int32_t Switcher_I18n_FindStringIdByKey(const char *key);
eOvStatus Switcher_I18n_GetMaxLength(uint32_t string_id, uint32_t *out_length);
uint32_t Switcher_I18n_GetSysStringCount();

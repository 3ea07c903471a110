// Localisation forwarding: locale codes, system texts and app string tables for the system
// services, the GUI core, the app manager and the system apps, passed on to the toolkit's string
// tables and to the switcher, which owns the system string table.
#pragma once

#include <cstdint>

#include "toolkit/i18n/uifwk_i18n.h"
#include "vos/ov_status.h"

// ---- the system string table the switcher installed, as the toolkit reads it

// Copies the system text of an id with its length: 0; 1 when the table lacks the id; 2 when
// text and terminator do not fit (the length is set all the same).
eOvStatus Ov_I18n_SysLocaleGetText(uint32_t string_id, char *buffer, uint32_t size,
                                   int32_t *out_length);
// The text inside the system string table, or null.
const char *Ov_I18n_SysText(uint32_t string_id);
// 0; 7 when the table lacks the id; 2 when the text filled the buffer and was cut there (its
// last byte forced to zero).
eOvStatus Ov_I18n_SysTextCopy(uint32_t string_id, uint64_t size, char *buffer);
// The key of a named reference ("_name") in the system table, -1 when it has none.
int32_t Ov_I18n_SysTextKeyByName(const char *reference);
// 0 and the entry's maximum length; 1 when the table is missing, empty or lacks the id.
eOvStatus Ov_I18n_SysTextMaxLength(uint32_t string_id, uint32_t *out_length);

// ---- through the switcher

const char *Ov_I18n_SysLocaleGetTextPtr(uint32_t string_id);
// Copies the system text of a string id; 0, 7 when the id has no text, 2 when the text was cut
// to size - 1 characters and terminated.
eOvStatus Ov_I18n_SysLocaleCopyText(uint32_t string_id, uint32_t size, char *buffer);
// The string id of a key text "_name", -1 when the table has none.
int32_t Ov_I18n_SysLocaleFindId(const char *key);
eOvStatus Ov_I18n_SysLocaleGetMaxLength(uint32_t string_id, uint32_t *out_length);
// The number of system strings (38); the second entry point serves the toolkit.
uint32_t Ov_I18n_SysStringCount();
uint32_t Ov_I18n_SysStringCountToolkit();

// ---- the toolkit's string tables

// The packed code of the locale setting, en-US when it is not one of the supported locales.
uint32_t Ov_I18n_GetCurrentLocaleCode();
int Ov_I18n_GetMaxLength(const Uifwk_I18n_Table *table, uint32_t string_id, uint32_t *out_length);
const char *Ov_I18n_GetLocaleTableEntry(const Uifwk_I18n_Table *table, uint32_t string_id);
int32_t Ov_I18n_FindStringIdByKey(const Uifwk_I18n_Table *table, const char *key);
bool Ov_I18n_IsInList(uint32_t value, const Uifwk_I18n_LocaleList *list);
int Ov_I18n_GetText(const Uifwk_I18n_Table *table, int32_t *length, uint64_t size, char *text);
int Ov_I18n_GetTextMaxLength(const Uifwk_I18n_Table *table, int32_t *length, const char *reference);

// ---- locale codes and language-table rows, through the app support library

struct tOvLibLocaleEntry;
// "%c%c_%c%c" of the code's four letters into 6 bytes; 1 for no buffer.
eOvStatus Ov_I18n_LocaleCodeToText(uint32_t code, char *buffer);
// The row for the current locale (exact code first, then the same language), or null.
const tOvLibLocaleEntry *Ov_I18n_LocaleFindEntry(uint32_t count, const tOvLibLocaleEntry *entries,
                                                 uint32_t *out_code);
// 0, or 7 when the string table is malformed.
eOvStatus Ov_I18n_ValidateTable(const uint8_t *table, uint32_t size);

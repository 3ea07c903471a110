// The switcher's two text tables and their lookups: the blocks are loaded by the switcher and
// installed here; every lookup goes to the toolkit's table lookups on the installed block.
#include "sysapps/i18n/switcher_i18n.h"

#include <atomic>

#include "toolkit/i18n/uifwk_i18n.h"

namespace {

// The system table is the toolkit's system table (the clock faces' date and time names come
// from it too), installed on the system app's thread and read from every thread; the
// switcher's own table is read on the system app's thread only.
std::atomic<const Uifwk_I18n_Table *> s_table{nullptr};

const Uifwk_I18n_Table *prv_system_table() {
    return Uifwk_I18n_SysLocaleGetTable();
}

eOvStatus prv_max_length(const Uifwk_I18n_Table *table, uint32_t string_id, uint16_t *out_length) {
    uint32_t length = 0;
    // 1: the id is not in the table (or no table is installed).
    if (!table || Uifwk_I18n_GetMaxLength(table, string_id, &length) != 0) return kov_invalid_param;
    if (out_length) *out_length = (uint16_t)(length > 0xFFFF ? 0xFFFF : length);
    return kov_ok;
}

} // namespace

void Switcher_I18n_SetSystemTable(const uint8_t *table) {
    Uifwk_I18n_SysLocaleSetTable((const Uifwk_I18n_Table *)table);
}

void Switcher_I18n_SetTable(const uint8_t *table) {
    s_table.store((const Uifwk_I18n_Table *)table);
}

int32_t Switcher_I18n_GetSystemStringId(const char *key) {
    const Uifwk_I18n_Table *table = prv_system_table();
    return table && key ? Uifwk_I18n_GetKey(table, key) : -1;
}

int32_t Switcher_I18n_GetStringId(const char *key) {
    const Uifwk_I18n_Table *table = s_table.load();
    return table && key ? Uifwk_I18n_GetKey(table, key) : -1;
}

const char *Switcher_I18n_GetSystemText(uint32_t string_id) {
    const Uifwk_I18n_Table *table = prv_system_table();
    return table ? Uifwk_I18n_GetLocaleString(table, string_id) : nullptr;
}

const char *Switcher_I18n_GetText(uint32_t string_id) {
    const Uifwk_I18n_Table *table = s_table.load();
    return table ? Uifwk_I18n_GetLocaleString(table, string_id) : nullptr;
}

eOvStatus Switcher_I18n_GetSystemTextMaxLength(uint32_t string_id, uint16_t *out_length) {
    return prv_max_length(prv_system_table(), string_id, out_length);
}

eOvStatus Switcher_I18n_GetTextMaxLength(uint32_t string_id, uint16_t *out_length) {
    return prv_max_length(s_table.load(), string_id, out_length);
}

uint32_t Switcher_I18n_GetSystemStringCount() {
    return kSwitcherSystemStringCount;
}

uint32_t Switcher_I18n_GetStringCount() {
    return kSwitcherStringCount;
}

uint64_t Switcher_I18n_GetSystemTableSize() {
    return kSwitcherSystemTableSize;
}

uint64_t Switcher_I18n_GetTableSize() {
    return kSwitcherTableSize;
}

int32_t Switcher_I18n_FindStringIdByKey(const char *key) {
    return Switcher_I18n_GetSystemStringId(key);
}

eOvStatus Switcher_I18n_GetMaxLength(uint32_t string_id, uint32_t *out_length) {
    uint16_t length = 0;
    eOvStatus status = Switcher_I18n_GetSystemTextMaxLength(string_id, &length);
    if (status == kov_ok && out_length) *out_length = length;
    return status;
}

uint32_t Switcher_I18n_GetSysStringCount() {
    return kSwitcherSystemStringCount;
}

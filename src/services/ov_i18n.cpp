// Localisation forwarding: each call passes its arguments on to the toolkit's string tables or
// to the switcher and returns what they answer.
#include "services/ov_i18n.h"

#include <cstring>

#include "sysapps/i18n/switcher_i18n.h"
#include "sysapps/locale/ov_apps_lib_locale_entries.h"

namespace {

// Copies as much of the text as the buffer holds, always terminated.
eOvStatus prv_copy(const char *text, uint64_t size, char *buffer) {
    // A missing text is reported before the buffer is looked at, so it gives kov_invalid_handle
    // even when the buffer is missing as well.
    if (!text) return kov_invalid_handle;
    // A size of 0 has to be turned away here, since size - 1 below would wrap to a huge copy
    // length.
    if (!buffer || size == 0) return kov_no_mem;
    size_t length = strlen(text);
    // Equality counts as too long because the terminator needs a byte: a 5-character text in a
    // 5-byte buffer is cut to 4 characters with kov_no_mem, while 6 bytes hold it whole.
    if (length >= size) {
        memcpy(buffer, text, size - 1);
        buffer[size - 1] = 0;
        return kov_no_mem;
    }
    memcpy(buffer, text, length + 1);
    return kov_ok;
}

} // namespace

eOvStatus Ov_I18n_SysLocaleGetText(uint32_t string_id, char *buffer, uint32_t size,
                                   int32_t *out_length) {
    uint32_t length = 0;
    int status = Uifwk_I18n_SysLocaleGetText(string_id, buffer, size, &length);
    // When the table lacks the id, the caller's length is left untouched; after a text that did
    // not fit it is still set, so the caller can size a new buffer.
    if (out_length && status != 1) *out_length = (int32_t)length;
    return (eOvStatus)status;
}

const char *Ov_I18n_SysText(uint32_t string_id) {
    // Fetches the system table on each call instead of keeping a pointer, so no copy held here can
    // go stale.
    return Uifwk_I18n_GetLocaleString(Uifwk_I18n_SysLocaleGetTable(), string_id);
}

eOvStatus Ov_I18n_SysTextCopy(uint32_t string_id, uint64_t size, char *buffer) {
    // Shares prv_copy with Ov_I18n_SysLocaleCopyText, so both report missing and cut texts alike;
    // they differ in where the text comes from, here the toolkit's lookup and there the switcher.
    return prv_copy(Ov_I18n_SysText(string_id), size, buffer);
}

int32_t Ov_I18n_SysTextKeyByName(const char *reference) {
    return Uifwk_I18n_GetKey(Uifwk_I18n_SysLocaleGetTable(), reference);
}

eOvStatus Ov_I18n_SysTextMaxLength(uint32_t string_id, uint32_t *out_length) {
    // The toolkit's int result is cast unchanged, so its numbers have to agree with eOvStatus.
    return (eOvStatus)Uifwk_I18n_GetMaxLength(Uifwk_I18n_SysLocaleGetTable(), string_id,
                                              out_length);
}

const char *Ov_I18n_SysLocaleGetTextPtr(uint32_t string_id) {
    return Switcher_I18n_GetSystemText(string_id);
}

eOvStatus Ov_I18n_SysLocaleCopyText(uint32_t string_id, uint32_t size, char *buffer) {
    return prv_copy(Switcher_I18n_GetSystemText(string_id), size, buffer);
}

int32_t Ov_I18n_SysLocaleFindId(const char *key) {
    return Switcher_I18n_FindStringIdByKey(key);
}

eOvStatus Ov_I18n_SysLocaleGetMaxLength(uint32_t string_id, uint32_t *out_length) {
    return Switcher_I18n_GetMaxLength(string_id, out_length);
}

uint32_t Ov_I18n_SysStringCount() {
    return Switcher_I18n_GetSysStringCount();
}

uint32_t Ov_I18n_SysStringCountToolkit() {
    // Gives the same count as Ov_I18n_SysStringCount; a change to one has to be made in the other
    // to keep them equal.
    return Switcher_I18n_GetSysStringCount();
}

uint32_t Ov_I18n_GetCurrentLocaleCode() {
    return Uifwk_I18n_SysLocaleGet();
}

int Ov_I18n_GetMaxLength(const Uifwk_I18n_Table *table, uint32_t string_id, uint32_t *out_length) {
    return Uifwk_I18n_GetMaxLength(table, string_id, out_length);
}

const char *Ov_I18n_GetLocaleTableEntry(const Uifwk_I18n_Table *table, uint32_t string_id) {
    // Works on the table the caller passes, whereas Ov_I18n_SysText makes the same lookup in the
    // system table.
    return Uifwk_I18n_GetLocaleString(table, string_id);
}

int32_t Ov_I18n_FindStringIdByKey(const Uifwk_I18n_Table *table, const char *key) {
    return Uifwk_I18n_GetKey(table, key);
}

bool Ov_I18n_IsInList(uint32_t value, const Uifwk_I18n_LocaleList *list) {
    return Uifwk_I18n_LocaleListHas(value, list);
}

int Ov_I18n_GetText(const Uifwk_I18n_Table *table, int32_t *length, uint64_t size, char *text) {
    return Uifwk_I18n_GetText(table, length, size, text);
}

int Ov_I18n_GetTextMaxLength(const Uifwk_I18n_Table *table, int32_t *length,
                             const char *reference) {
    return Uifwk_I18n_GetTextMaxLength(table, length, reference);
}

eOvStatus Ov_I18n_LocaleCodeToText(uint32_t code, char *buffer) {
    // No size is passed along, so the caller has to provide the full 6 bytes.
    return Ovapps_Lib_LocaleCodeToText(code, buffer);
}

const tOvLibLocaleEntry *Ov_I18n_LocaleFindEntry(uint32_t count, const tOvLibLocaleEntry *entries,
                                                 uint32_t *out_code) {
    return Ovapps_Lib_LocaleFindEntry(count, entries, out_code);
}

eOvStatus Ov_I18n_ValidateTable(const uint8_t *table, uint32_t size) {
    return Ovapps_Lib_LocaleCheckLangTable(table, size);
}

// Locale formatting: the locale's code text, the choice of a table row for the current locale
// and the check of a language table. A library of their own: the localisation forwarding of the
// system services, below the system apps, reaches them.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "sysapps/locale/ov_apps_lib_locale_entries.h"
#include "toolkit/glue/ov_gui_glue.h"

namespace {

constexpr uint32_t kMaxEntriesSearched = 255;

bool prv_same_letters(const char *name, uint32_t code, bool with_region) {
    if (!name || strnlen(name, 5) < (with_region ? 5u : 2u)) return false;
    char lang0 = static_cast<char>(code >> 24), lang1 = static_cast<char>(code >> 16);
    char reg0 = static_cast<char>(code >> 8), reg1 = static_cast<char>(code);
    auto eq = [](char a, char b) {
        return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
    };
    if (!eq(name[0], lang0) || !eq(name[1], lang1)) return false;
    return !with_region || (eq(name[3], reg0) && eq(name[4], reg1));
}

} // namespace

eOvStatus Ovapps_Lib_LocaleCodeToText(uint32_t code, char *buffer) {
    if (!buffer) return kov_invalid_param;
    snprintf(buffer, 6, "%c%c_%c%c", static_cast<char>(code >> 24), static_cast<char>(code >> 16),
             static_cast<char>(code >> 8), static_cast<char>(code));
    return kov_ok;
}

const tOvLibLocaleEntry *
Ovapps_Lib_LocaleFindEntry(uint32_t count, const tOvLibLocaleEntry *entries, uint32_t *out_code) {
    uint32_t code = Ov_Gui_Glue_SysLocaleGet();
    if (out_code) *out_code = code;
    if (count == 0 || !entries) return nullptr;
    if (count > kMaxEntriesSearched) count = kMaxEntriesSearched;
    auto filled = [](const tOvLibLocaleEntry &e) { return e.size != 0 && e.path != nullptr; };
    for (uint32_t i = 0; i < count; ++i) {
        if (!prv_same_letters(entries[i].locale, code, true)) continue;
        if (filled(entries[i])) return &entries[i];
        break;
    }
    // The first row of the same language decides; an empty one means no table.
    for (uint32_t i = 0; i < count; ++i) {
        if (prv_same_letters(entries[i].locale, code, false))
            return filled(entries[i]) ? &entries[i] : nullptr;
    }
    return nullptr;
}

eOvStatus Ovapps_Lib_LocaleCheckLangTable(const uint8_t *table, size_t size) {
    if (!table || size < 4) return kov_invalid_handle;
    size_t count = static_cast<size_t>(table[0]) | static_cast<size_t>(table[1]) << 8;
    if (4 + count * 8 > size) return kov_invalid_handle;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *entry = table + 4 + i * 8;
        size_t offset = static_cast<size_t>(entry[4]) | static_cast<size_t>(entry[5]) << 8;
        if (offset + count * 8 + 6 >= size) return kov_invalid_handle;
    }
    return table[size - 1] == 0 ? kov_ok : kov_invalid_handle;
}

// Locale formatting: the locale's code text, the choice of a language-table row for the current
// locale and the check of a language table. A library of their own (ov_sysapps_locale): the
// localisation forwarding of the system services, below the system apps, reaches them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/ov_status.h"

// One row of a language-table list: the locale name ("en_US": language letters 0-1, region
// letters 3-4) and the table's size and path, both needed for the row to count.
struct tOvLibLocaleEntry {
    const char *locale;
    uint32_t size;
    const char *path;
};

eOvStatus Ovapps_Lib_LocaleCodeToText(uint32_t code, char *buffer);
const tOvLibLocaleEntry *
Ovapps_Lib_LocaleFindEntry(uint32_t count, const tOvLibLocaleEntry *entries, uint32_t *out_code);
eOvStatus Ovapps_Lib_LocaleCheckLangTable(const uint8_t *table, size_t size);

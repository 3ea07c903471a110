// Localised string tables: the key checksum, table lookups and the two text-reference forms.
#include "toolkit/i18n/uifwk_i18n.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

// Assertion reports of the toolkit's localisation carry the toolkit's type code.
constexpr const char *kSourceFile = "uifwk_i18n";

// Words are summed in blocks short enough that the 32-bit sums cannot overflow before folding.
constexpr uint32_t kChecksumBlockWords = 358;

// An image with 3 entries has its texts at 4 + 8 x 3 + 2 = 30 bytes from the table start; the
// lookups add each entry's offset to that.
constexpr size_t kHeaderBytes = 4;
constexpr size_t kEntryBytes = 8;
constexpr size_t kStringAreaGap = 2;

// The position in this list is the index that Uifwk_I18n_SupportedLocale takes. Each name must
// keep its letters at positions 0, 1, 3 and 4, because the packing reads just those.
const char *const kLocaleNames[kUifwkLocaleCount] = {
    "ro_ro", "ru_ru", "ko_kr", "pt_br", "fr_fr", "zh_cn", "fi_fi", "id_id", "da_dk",
    "zh_tw", "it_it", "sv_se", "no_no", "ja_jp", "nl_nl", "en_us", "de_de", "es_es",
};

void prv_log(uint32_t line, const char *function) {
    ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, line, function, "false");
}

// Put together byte by byte, so the host's byte order and the alignment of the address do not
// matter: 0x34, 0x12 gives 0x1234.
uint16_t prv_u16(const uint8_t *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t prv_u32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The index counts from zero and is not checked here; the search keeps it below the table's count.
const uint8_t *prv_entry(const Uifwk_I18n_Table *table, uint32_t index) {
    return (const uint8_t *)table + kHeaderBytes + kEntryBytes * index;
}

// Binary search over the sorted keys; answers the entry or null (a miss is logged).
const uint8_t *prv_get_locale_table_entry(const Uifwk_I18n_Table *table, uint32_t key) {
    // The bounds count from 1 so that the unsigned upper bound can fall to 0 without wrapping. For
    // a key below the first entry the search reaches mid 1, sets hi to 0 and ends. A count of 0
    // skips the loop and is reported as a miss.
    uint32_t lo = 1, hi = table->count;
    while (lo <= hi) {
        uint32_t mid = (lo + hi) / 2;
        const uint8_t *entry = prv_entry(table, mid - 1);
        uint32_t entry_key = prv_u32(entry);
        if (key < entry_key) {
            hi = mid - 1;
        } else if (key > entry_key) {
            lo = mid + 1;
        } else {
            return entry;
        }
    }
    prv_log(__LINE__, "prv_get_locale_table_entry");
    return nullptr;
}

// The entry must belong to this same table, as its offset is relative to the table's own text
// area. The result points into the image and lives as long as the image does.
const char *prv_entry_text(const Uifwk_I18n_Table *table, const uint8_t *entry) {
    size_t area = kHeaderBytes + kEntryBytes * table->count + kStringAreaGap;
    return (const char *)table + area + prv_u16(entry + 4);
}

bool prv_usable(const Uifwk_I18n_Table *table) {
    return table && table->count != 0;
}

// The numeric value of a reference: a resolved one is read as hex, a named one becomes twice
// its app key, or twice its system key plus one. False when the name is in neither table.
bool prv_reference_value(const Uifwk_I18n_Table *table, const char *reference, uint32_t *value,
                         const char *function) {
    // The digits are taken as they stand and no table is asked, so a caller still has to look the
    // entry up. A mark with no digits after it reads as 0.
    if (reference[0] == kUifwkI18nResolvedMark) {
        *value = (uint32_t)strtoul(reference + 1, nullptr, 16);
        return true;
    }
    // The app table is asked before the system table, so an app text hides a system text of the
    // same name. Key 5 becomes 10 here, while system key 5 becomes 11 below; the lowest bit later
    // tells which table to use.
    int32_t key = Uifwk_I18n_GetKey(table, reference);
    if (key >= 0) {
        *value = 2u * (uint32_t)key;
        return true;
    }
    int32_t system_key = Ov_Gui_Glue_SysTextKeyByName(reference);
    if (system_key == -1) {
        prv_log(__LINE__, function);
        return false;
    }
    *value = 2u * (uint32_t)system_key + 1;
    return true;
}

} // namespace

const char *const *Uifwk_I18n_SupportedLocaleNames() {
    return kLocaleNames;
}

// Index 0, "ro_ro", packs to 0x726F726F. An index past the list gives 0, which equals no packed
// name.
uint32_t Uifwk_I18n_SupportedLocale(uint32_t index) {
    if (index >= kUifwkLocaleCount) return 0;
    const char *n = kLocaleNames[index];
    return Uifwk_I18n_PackLocale(n[0], n[1], n[3], n[4]);
}

bool Uifwk_I18n_IsSupportedLocale(uint32_t code) {
    for (uint32_t i = 0; i < kUifwkLocaleCount; i++) {
        if (Uifwk_I18n_SupportedLocale(i) == code) return true;
    }
    return false;
}

// Two running sums are folded to 16 bits each and joined, the second in the upper half. For "ab",
// sum1 becomes 0xFFFF + 0x6162 = 0x16161 and sum2 0x26160; both fold to 0x6162, giving 0x61626162.
uint32_t name_key_checksum(const char *bytes, uint32_t length) {
    // Bytes are read as signed, so those from 0x80 up are sign-extended before they are added.
    // Reading them unsigned would give other keys for names outside ASCII.
    const int8_t *p = (const int8_t *)bytes;
    uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    // An odd first byte goes into sum1 alone; the rest is then read as big-endian pairs.
    if (length & 1) {
        sum1 += (uint32_t)(int32_t)*p++;
    }
    uint32_t words = length / 2;
    while (words > 0) {
        uint32_t block = words < kChecksumBlockWords ? words : kChecksumBlockWords;
        words -= block;
        for (uint32_t i = 0; i < block; i++, p += 2) {
            uint32_t word = (uint32_t)(int32_t)p[0] << 8 | (uint32_t)(int32_t)p[1];
            sum1 += word;
            sum2 += sum1;
        }
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    }
    // Adds the two halves of sum2 within the upper 16 bits; the mask then drops what is left
    // below.
    uint32_t high = ((sum2 << 16) + sum2) & 0xFFFF0000u;
    uint32_t low = (sum1 & 0xFFFF) + (sum1 >> 16);
    return high | low;
}

int32_t Uifwk_I18n_GetKey(const Uifwk_I18n_Table *table, const char *reference) {
    if (!prv_usable(table) || !reference || reference[0] != kUifwkI18nNamedMark) return -1;
    size_t length = strlen(reference + 1);
    if (length == 0) return -1;
    // With 30 bits the key stays non-negative, so -1 is free to mean failure, and twice the key
    // plus one still fits in 32 bits.
    uint32_t key = name_key_checksum(reference + 1, (uint32_t)length) & kUifwkI18nKeyMask;
    if (!prv_get_locale_table_entry(table, key)) return -1;
    return (int32_t)key;
}

const char *Uifwk_I18n_GetLocaleString(const Uifwk_I18n_Table *table, uint32_t key) {
    if (!prv_usable(table)) return nullptr;
    const uint8_t *entry = prv_get_locale_table_entry(table, key);
    return entry ? prv_entry_text(table, entry) : nullptr;
}

// The out length is written on success alone, so a caller's earlier value survives a failure.
int Uifwk_I18n_GetMaxLength(const Uifwk_I18n_Table *table, uint32_t key, uint32_t *out_length) {
    if (!prv_usable(table)) return 1;
    const uint8_t *entry = prv_get_locale_table_entry(table, key);
    if (!entry) return 1;
    if (out_length) *out_length = prv_u16(entry + 6);
    return 0;
}

// Going from a name to its text takes two calls: "_name" first becomes "~" with hex digits, and a
// second call turns that into the text. On entry the length is that of the reference; on success
// it is that of the new content without the terminator.
int Uifwk_I18n_GetText(const Uifwk_I18n_Table *table, int32_t *length, uint64_t size,
                       char *buffer) {
    if (!length || !buffer) return 1;
    if (buffer[0] != kUifwkI18nResolvedMark && buffer[0] != kUifwkI18nNamedMark) return 1;
    if (*length <= 1) return 1;
    // A reference longer than its buffer means the caller's bookkeeping is broken.
    OV_ASSERT_FATAL((uint64_t)*length <= size);

    if (buffer[0] == kUifwkI18nResolvedMark) {
        uint32_t value = (uint32_t)strtoul(buffer + 1, nullptr, 16);
        // An odd value belongs to the system table: 11 stands for system key 5. On an error the
        // length is left alone.
        if (value & 1) {
            uint32_t error = Ov_Gui_Glue_SysTextCopy((value - 1) / 2, size, buffer);
            if (error) return (int)error;
            *length = (int32_t)strlen(buffer);
            return 0;
        }
        if (!prv_usable(table)) return 7;
        const uint8_t *entry = prv_get_locale_table_entry(table, value / 2);
        if (!entry) return 7;
        const char *text = prv_entry_text(table, entry);
        size_t text_length = strlen(text);
        *length = (int32_t)text_length;
        // The length has already been set, so a caller that gets 2 knows the text needs that many
        // bytes plus one. The buffer still holds the reference and can be used for another try.
        if (size < text_length + 1) {
            prv_log(__LINE__, "Uifwk_I18n_GetText");
            return 2;
        }
        memcpy(buffer, text, text_length + 1);
        return 0;
    }

    uint32_t value = 0;
    if (!prv_reference_value(table, buffer, &value, "Uifwk_I18n_GetText")) return 1;
    // Room for the longest form is asked for even when the value is short, and the length then
    // reports that size, terminator included.
    if (size < kUifwkI18nResolvedSize) {
        prv_log(__LINE__, "Uifwk_I18n_GetText");
        *length = (int32_t)kUifwkI18nResolvedSize;
        return 2;
    }
    char resolved[kUifwkI18nResolvedSize];
    // A value of 11 is written as "~b"; the largest takes nine characters and the terminator.
    snprintf(resolved, sizeof resolved, "%c%x", kUifwkI18nResolvedMark, value);
    resolved[kUifwkI18nResolvedSize - 1] = 0;
    size_t resolved_length = strlen(resolved);
    memcpy(buffer, resolved, resolved_length + 1);
    *length = (int32_t)resolved_length;
    return 0;
}

int Uifwk_I18n_GetTextMaxLength(const Uifwk_I18n_Table *table, int32_t *length,
                                const char *reference) {
    if (!length || !reference) return 1;
    if (reference[0] != kUifwkI18nResolvedMark && reference[0] != kUifwkI18nNamedMark) return 1;
    if (*length < 2) return 1;
    uint32_t value = 0;
    if (!prv_reference_value(table, reference, &value, "Uifwk_I18n_GetTextMaxLength")) return 1;
    // The result is raised to at least 10 so that a buffer of that size can also hold the
    // intermediate "~" form: a maximum of 4 gives 10, one of 40 stays 40.
    uint32_t maximum = 0;
    if (value & 1) {
        uint32_t error = Ov_Gui_Glue_SysTextMaxLength(value / 2, &maximum);
        if (error) return (int)error;
    } else {
        // A missing table answers 7 while an empty one or an absent entry answers 1, unlike
        // Uifwk_I18n_GetText, which answers 7 for all three.
        if (!table) return 7;
        if (table->count == 0) return 1;
        const uint8_t *entry = prv_get_locale_table_entry(table, value / 2);
        if (!entry) return 1;
        maximum = prv_u16(entry + 6);
    }
    *length = (int32_t)(maximum < kUifwkI18nResolvedSize ? kUifwkI18nResolvedSize : maximum);
    return 0;
}

// Localised string tables: keys of text names, lookups, text references and the locale codes.
#pragma once

#include <cstdint>

struct svgml;

// A loaded string table: the file's bytes unchanged (little-endian). After this header come
// `count` entries {u32 key, u16 offset, u16 maximum length} sorted by key, two spare bytes, and
// the zero-terminated UTF-8 texts; entry i's text starts at 6 + 8 x count + offset.
struct Uifwk_I18n_Table {
    uint16_t count;
    uint16_t reserved;
};

// A list of packed locale codes, as the app manager passes it.
struct Uifwk_I18n_LocaleList {
    uint32_t count;
    const uint32_t *codes;
};

// Keys of named texts are 30 bits.
constexpr uint32_t kUifwkI18nKeyMask = 0x3FFFFFFF;
// A resolved reference ("~" and up to eight hex digits) and its terminator fit in this.
constexpr uint32_t kUifwkI18nResolvedSize = 10;
constexpr char kUifwkI18nResolvedMark = '~';
constexpr char kUifwkI18nNamedMark = '_';

// Packed locale codes: language and country letters in lower case, first letter highest.
constexpr uint32_t Uifwk_I18n_PackLocale(char l1, char l2, char c1, char c2) {
    return (uint32_t)(uint8_t)l1 << 24 | (uint32_t)(uint8_t)l2 << 16 | (uint32_t)(uint8_t)c1 << 8 |
           (uint32_t)(uint8_t)c2;
}
constexpr uint32_t kUifwkLocaleEnUs = Uifwk_I18n_PackLocale('e', 'n', 'u', 's');
constexpr uint32_t kUifwkLocaleDeDe = Uifwk_I18n_PackLocale('d', 'e', 'd', 'e');
constexpr uint32_t kUifwkLocaleJaJp = Uifwk_I18n_PackLocale('j', 'a', 'j', 'p');
constexpr uint32_t kUifwkLocaleKoKr = Uifwk_I18n_PackLocale('k', 'o', 'k', 'r');
constexpr uint32_t kUifwkLocaleZhCn = Uifwk_I18n_PackLocale('z', 'h', 'c', 'n');
constexpr uint32_t kUifwkLocaleZhTw = Uifwk_I18n_PackLocale('z', 'h', 't', 'w');
constexpr uint32_t kUifwkLocaleRuRu = Uifwk_I18n_PackLocale('r', 'u', 'r', 'u');

// The 18 supported locales, in the switcher's order ("ro_ro" ... "es_es").
constexpr uint32_t kUifwkLocaleCount = 18;
const char *const *Uifwk_I18n_SupportedLocaleNames();
uint32_t Uifwk_I18n_SupportedLocale(uint32_t index);
bool Uifwk_I18n_IsSupportedLocale(uint32_t code);

// The 32-bit Fletcher-style checksum of a byte string (also the font engine's name hash).
uint32_t name_key_checksum(const char *bytes, uint32_t length);

// The key of a named reference ("_" and the name) when the table has it; -1 otherwise.
int32_t Uifwk_I18n_GetKey(const Uifwk_I18n_Table *table, const char *reference);
// The entry's text inside the table image, or null.
const char *Uifwk_I18n_GetLocaleString(const Uifwk_I18n_Table *table, uint32_t key);
// 0 and the entry's maximum length; 1 when the table is missing, empty or lacks the key.
int Uifwk_I18n_GetMaxLength(const Uifwk_I18n_Table *table, uint32_t key, uint32_t *out_length);
// Resolves the reference held in the buffer in place: a name becomes "~" and its value, a value
// becomes its text. 0; 1 bad reference or unknown name; 2 buffer too small; 7 no such entry or
// no table; or the system table's error.
int Uifwk_I18n_GetText(const Uifwk_I18n_Table *table, int32_t *length, uint64_t size, char *buffer);
// The largest length the reference's text can have, never below 10.
int Uifwk_I18n_GetTextMaxLength(const Uifwk_I18n_Table *table, int32_t *length,
                                const char *reference);

// The system string table that the switcher installs for the whole system (null: none).
void Uifwk_I18n_SysLocaleSetTable(const Uifwk_I18n_Table *table);
const Uifwk_I18n_Table *Uifwk_I18n_SysLocaleGetTable();
// Copies the system text of an id: 0; 1 when the system table lacks it; 2 when text and
// terminator do not fit (the out length is set to the text's length in either of 0 and 2).
int Uifwk_I18n_SysLocaleGetText(uint32_t id, char *buffer, uint64_t size, uint32_t *out_length);
// The current locale when it is one of the 18 supported ones, else en_US.
uint32_t Uifwk_I18n_SysLocaleGet();
bool Uifwk_I18n_LocaleListHas(uint32_t code, const Uifwk_I18n_LocaleList *list);

// The app table of the instance that owns the view; -1 (or 0 for the maximum) on any failure.
int32_t Uifwk_I18n_GetViewText(svgml *view, int32_t length, uint64_t size, char *buffer);
int32_t Uifwk_I18n_GetViewTextMaxLength(svgml *view, int32_t length, const char *reference);

// The built-in font table: font files, alias family names and the per-locale rows.
#include "toolkit/font/ov_gui_font_table_private.h"

namespace {

// Serves fixed, read-only tables that tell the font code which files to load and which family
// stands in for each alias in a given locale. A locale reaches the lookups as a packed 32-bit
// number; prv_row packs each row's tag the same way and compares, and the row found supplies both
// the families and the fallback files. Family arrays are parallel to the alias names, so one index
// serves both. The getters hand out pointers into static arrays with no null at the end, so
// callers need the count to know where to stop.
const char *const kFontFiles[kOvFontFileCount] = {
    "./Resources/fonts/AkzidenzGroteskBE-Ex.ttf",  "././Resources/fonts/Barlow-Bold.ttf",
    "././Resources/fonts/Barlow-Medium.ttf",       "././Resources/fonts/Barlow-Regular.ttf",
    "././Resources/fonts/Barlow-Thin.ttf",         "./Resources/fonts/BebasNeue-Book.ttf",
    "./Resources/fonts/BebasNeue-Light.ttf",       "./Resources/fonts/Colfax-Black.ttf",
    "./Resources/fonts/Colfax-Bold.ttf",           "./Resources/fonts/Colfax-Light.ttf",
    "./Resources/fonts/Colfax-Medium.ttf",         "./Resources/fonts/Colfax-Regular.ttf",
    "./Resources/fonts/Colfax-Thin.ttf",           "./Resources/fonts/Fabrikat-Black.ttf",
    "./Resources/fonts/Fabrikat-Bold.ttf",         "./Resources/fonts/Fabrikat-Regular.ttf",
    "./Resources/fonts/OrvekGothicAK-Regular.ttf", "./Resources/fonts/Pictaro.ttf",
    "./Resources/fonts/NotoSansCJK-Light.ttf",     "./Resources/fonts/NotoSansCJKjp-Light.ttf",
    "./Resources/fonts/NotoSansCJKkr-Light.ttf",   "./Resources/fonts/NotoSansCJKsc-Light.ttf",
    "./Resources/fonts/NotoSansCJKtc-Light.ttf",   "./Resources/fonts/OpenSans-Bold.ttf",
    "./Resources/fonts/OpenSans-Light.ttf",        "./Resources/fonts/OpenSans-Regular.ttf",
    "./Resources/fonts/Marivo-Bold.ttf",           "./Resources/fonts/Marivo-Bold-Condensed.ttf",
    "./Resources/fonts/Marivo-Bold-Italic.ttf",    "./Resources/fonts/Marivo-Book.ttf",
    "./Resources/fonts/Marivo-Book-Condensed.ttf", "./Resources/fonts/Marivo-Book-Italic.ttf",
    "./Resources/fonts/Marivo-Condensed.ttf",      "./Resources/fonts/Marivo-Italic.ttf",
    "./Resources/fonts/Marivo-Regular.ttf",        "./Resources/fonts/MarivoSharp-Bold.ttf",
    "./Resources/fonts/MarivoSharp-Book.ttf",      "./Resources/fonts/MarivoSharp-Regular.ttf",
    "./Resources/fonts/Tungsten-Medium.ttf",       "./Resources/fonts/VinylOT-Regular.ttf",
    "./Resources/fonts/Welcome-Light.ttf",
};

// The position is the key: entry i here is answered by entry i of a locale's family array. Index
// 3, "System-Sharp", gives "MarivoSharp-Regular" in the Latin rows and "OpenSans-Regular" in the
// Russian one, so reordering this list means reordering all six family arrays too.
const char *const kAliasNames[kOvFontAliasCount] = {
    "System-Light", "System-Regular", "System-Bold", "System-Sharp", "System-SharpBold",
};

// Sizes the array and fills fallback_count in the rows, so the two change together when a fallback
// file is added.
constexpr uint32_t kFallbackCount = 2;
const char *const kFallbacks[kFallbackCount] = {
    "./Resources/fonts/NotoSansCJK-Light.ttf",
    "./Resources/fonts/Pictaro.ttf",
};

const char *const kLatinFamilies[kOvFontAliasCount] = {
    "Marivo-Book", "Marivo-Regular", "Marivo-Bold", "MarivoSharp-Regular", "MarivoSharp-Bold",
};
// The file table holds just a Light face for this script, so all five aliases land on it and
// weight and sharpness make no difference. The Japanese, Korean and Traditional Chinese arrays
// follow the same pattern.
const char *const kScFamilies[kOvFontAliasCount] = {
    "NotoSansCJKsc-Light", "NotoSansCJKsc-Light", "NotoSansCJKsc-Light",
    "NotoSansCJKsc-Light", "NotoSansCJKsc-Light",
};
const char *const kJpFamilies[kOvFontAliasCount] = {
    "NotoSansCJKjp-Light", "NotoSansCJKjp-Light", "NotoSansCJKjp-Light",
    "NotoSansCJKjp-Light", "NotoSansCJKjp-Light",
};
const char *const kKrFamilies[kOvFontAliasCount] = {
    "NotoSansCJKkr-Light", "NotoSansCJKkr-Light", "NotoSansCJKkr-Light",
    "NotoSansCJKkr-Light", "NotoSansCJKkr-Light",
};
const char *const kTcFamilies[kOvFontAliasCount] = {
    "NotoSansCJKtc-Light", "NotoSansCJKtc-Light", "NotoSansCJKtc-Light",
    "NotoSansCJKtc-Light", "NotoSansCJKtc-Light",
};
const char *const kRuFamilies[kOvFontAliasCount] = {
    "OpenSans-Light", "OpenSans-Regular", "OpenSans-Bold", "OpenSans-Regular", "OpenSans-Bold",
};

// Rows share the arrays they point to, so editing kLatinFamilies changes every locale that uses
// it.
struct LocaleRow {
    // Must point to kOvFontAliasCount entries, since the getter reports that constant and the row
    // carries no count of its own.
    const char *const *families;
    const char *const *fallbacks;
    const char *tag;
    uint32_t fallback_count;
};

// Scanned in this order.
const LocaleRow kLocaleRows[kOvFontLocaleRowCount] = {
    {kLatinFamilies, kFallbacks, "en_us", kFallbackCount},
    {kLatinFamilies, kFallbacks, "fr_fr", kFallbackCount},
    {kLatinFamilies, kFallbacks, "it_it", kFallbackCount},
    {kLatinFamilies, kFallbacks, "de_de", kFallbackCount},
    {kLatinFamilies, kFallbacks, "es_es", kFallbackCount},
    {kScFamilies, kFallbacks, "zh_cn", kFallbackCount},
    {kJpFamilies, kFallbacks, "ja_jp", kFallbackCount},
    {kKrFamilies, kFallbacks, "ko_kr", kFallbackCount},
    {kLatinFamilies, kFallbacks, "sv_se", kFallbackCount},
    {kLatinFamilies, kFallbacks, "nl_nl", kFallbackCount},
    {kTcFamilies, kFallbacks, "zh_tw", kFallbackCount},
    {kLatinFamilies, kFallbacks, "fi_fi", kFallbackCount},
    {kLatinFamilies, kFallbacks, "da_dk", kFallbackCount},
    {kLatinFamilies, kFallbacks, "no_no", kFallbackCount},
    {kRuFamilies, kFallbacks, "ru_ru", kFallbackCount},
    {kLatinFamilies, kFallbacks, "ro_ro", kFallbackCount},
    {kLatinFamilies, kFallbacks, "id_id", kFallbackCount},
    {kLatinFamilies, kFallbacks, "pt_br", kFallbackCount},
};

// Tags pack their letters 0, 1, 3 and 4 (skipping the underscore).
uint32_t prv_tag_id(const char *tag) {
    // "en_us" becomes 0x656E7573. The uint8_t casts keep a char with its high bit set from
    // sign-extending over the other letters. The tag needs at least five characters.
    return (uint32_t)(uint8_t)tag[0] << 24 | (uint32_t)(uint8_t)tag[1] << 16 |
           (uint32_t)(uint8_t)tag[3] << 8 | (uint32_t)(uint8_t)tag[4];
}

// The match is exact, so letter case counts: a locale packed from "EN_US" (0x454E5553) finds no
// row. There is no default row either; callers get null and choose what to do.
const LocaleRow *prv_row(uint32_t locale) {
    for (const LocaleRow &row : kLocaleRows) {
        if (prv_tag_id(row.tag) == locale) return &row;
    }
    return nullptr;
}

} // namespace

const char *const *Ov_Gui_FontTable_GetFontFiles(uint32_t *out_count) {
    if (out_count) *out_count = kOvFontFileCount;
    return kFontFiles;
}

const char *const *Ov_Gui_FontTable_GetAliasNames(uint32_t *out_count) {
    if (out_count) *out_count = kOvFontAliasCount;
    return kAliasNames;
}

const char *const *Ov_Gui_FontTable_GetLocaleFamilies(uint32_t locale, uint32_t *out_count) {
    const LocaleRow *row = prv_row(locale);
    // A missing row sets the count to 0 as well as returning null, so a loop driven by the count
    // alone does not touch the null pointer.
    if (out_count) *out_count = row ? kOvFontAliasCount : 0;
    return row ? row->families : nullptr;
}

const char *const *Ov_Gui_FontTable_GetLocaleFallbacks(uint32_t locale, uint32_t *out_count) {
    const LocaleRow *row = prv_row(locale);
    if (out_count) *out_count = row ? row->fallback_count : 0;
    return row ? row->fallbacks : nullptr;
}

// The built-in font table: the font files under ./Resources/fonts/, the five alias family names
// and, per locale, the families that replace them and the fallback files.
#pragma once

#include <cstdint>

constexpr uint32_t kOvFontFileCount = 41;
constexpr uint32_t kOvFontAliasCount = 5;
constexpr uint32_t kOvFontLocaleRowCount = 18;

// The 41 font file paths, in table order.
const char *const *Ov_Gui_FontTable_GetFontFiles(uint32_t *out_count);
// "System-Light", "System-Regular", "System-Bold", "System-Sharp", "System-SharpBold".
const char *const *Ov_Gui_FontTable_GetAliasNames(uint32_t *out_count);
// The locale row's five families for the aliases (count 5), or null (count 0) without a row.
const char *const *Ov_Gui_FontTable_GetLocaleFamilies(uint32_t locale, uint32_t *out_count);
// The locale row's fallback files and their count, or null (count 0) without a row.
const char *const *Ov_Gui_FontTable_GetLocaleFallbacks(uint32_t locale, uint32_t *out_count);

// The toolkit's font back end: faces chosen by family and weight, metrics, kerning, text
// measuring and fitting, and glyph drawing through the graphics context's bitmap blitter.
#pragma once

#include <cstdint>

struct GravuGraphics;

// Flag bits of a font request.
enum : int32_t {
    kOvLattixFontBold = 1 << 0,
    kOvLattixFontLight = 1 << 1,
};

// Creates the context's font state with its glyph and kerning caches (capacities from the app
// context): 0, 22 without an app context, 12 without memory.
int Ov_Gui_LattixFont_ContextInit(GravuGraphics *graphics);
void Ov_Gui_LattixFont_ContextDeinit(GravuGraphics *graphics);

// Selects the face of the family for the size and flags: the font generation (never 0), or 0
// when nothing matches or the size cannot be had.
uint16_t Ov_Gui_LattixFont_Select(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags);
void Ov_Gui_LattixFont_GetMetrics(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags, int32_t *out_line_height, int32_t *out_ascender,
                                  int32_t *out_descender);
int32_t Ov_Gui_LattixFont_GetLineHeight(GravuGraphics *graphics, const char *family, int32_t size,
                                        int32_t flags);
// Kerning in pixels at the selected size.
int32_t Ov_Gui_LattixFont_GetKerning(GravuGraphics *graphics, uint16_t font, uint32_t left,
                                     uint32_t right);
// Advance, left bearing and ink width of a code point at the selected size (zeros for the
// zero-width code points).
void Ov_Gui_LattixFont_GetGlyphMetrics(GravuGraphics *graphics, uint16_t font, uint32_t code_point,
                                       int32_t *out_advance, int32_t *out_left, int32_t *out_width);
// The ink width of a UTF-8 text; the pen's advance goes to out_advance.
int32_t Ov_Gui_LattixFont_MeasureText(GravuGraphics *graphics, const char *family, int32_t size,
                                      int32_t flags, int32_t letter_spacing, int32_t count,
                                      const char *text, int32_t *out_advance);
int32_t Ov_Gui_LattixFont_MeasureTextRange(GravuGraphics *graphics, const char *family,
                                           int32_t size, int32_t flags, int32_t letter_spacing,
                                           int32_t start, int32_t count, int32_t total,
                                           const char *text, int32_t *out_advance);
// The bytes of the range that fit the maximum width, with the used and the full width.
int32_t Ov_Gui_LattixFont_FitText(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags, int32_t letter_spacing, int32_t max_width,
                                  int32_t *out_used, int32_t *out_full, int32_t start,
                                  int32_t count, int32_t total, const char *text);
// A soft hyphen shows as '-' at the end of a line and as nothing elsewhere.
uint32_t Ov_Gui_LattixFont_MapSoftHyphen(uint32_t code_point, bool last);
int32_t Ov_Gui_LattixFont_GetRequestedSize(GravuGraphics *graphics, uint16_t font);
// Draws one glyph with its pen at (x, y) on the baseline, scaled; 0 or the blitter's error.
int Ov_Gui_LattixFont_DrawGlyph(GravuGraphics *graphics, int32_t x, int32_t y, uint32_t color,
                                int32_t brightness, uint16_t font, float scale,
                                uint32_t code_point);
// True for the code points that are never drawn and measure as nothing.
bool Ov_Gui_LattixFont_IsZeroWidth(uint32_t code_point);

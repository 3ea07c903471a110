// UTF-8 text runs of the graphics context: glyphs placed along the pen with kerning and letter
// spacing, left to right or right to left, with an optional underline.
#include <cmath>

#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/graphics_private.h"

namespace {

constexpr uint32_t kSoftHyphen = 0xad;
// Five flag bits, all set. graphics_draw_text_run refuses a negative value or any value above
// this.
constexpr int kMaxFlags = 31;

// The next code point from the byte at *at: continuation bytes (0x80-0xbf) extend it.
uint32_t prv_next_code_point(const char *text, int length, int *at) {
    const uint8_t *s = (const uint8_t *)text;
    // The caller must ensure *at < length. At least one byte is consumed on every call, so a loop
    // over the text moves on even through malformed input.
    uint8_t lead = s[(*at)++];
    uint32_t cp;
    int extra;
    if (lead < 0x80) {
        cp = lead, extra = 0;
    } else if (lead >= 0xf0) {
        cp = lead & 0x07, extra = 3;
    } else if (lead >= 0xe0) {
        cp = lead & 0x0f, extra = 2;
    } else if (lead >= 0xc0) {
        cp = lead & 0x1f, extra = 1;
    } else {
        // A stray continuation byte stands as a code point of its own, made of its low six bits.
        cp = lead & 0x3f, extra = 0;
    }
    // A sequence cut short by the end of the text or by another lead byte yields the bits gathered
    // so far, and the interrupting byte is left for the next call. The bytes c2 ad give 0x02 << 6
    // | 0x2d = 0xad, the soft hyphen.
    while (extra-- > 0 && *at < length && (s[*at] & 0xc0) == 0x80)
        cp = cp << 6 | (s[(*at)++] & 0x3f);
    return cp;
}

} // namespace

int graphics_draw_text_run(GravuGraphics *graphics, int x, int y, uint32_t color,
                           int32_t brightness, const char *family, int size, int flags,
                           int letter_spacing, int length, const char *text) {
    if (!graphics || flags < 0 || flags > kMaxFlags) return graphics_fail(kGravuInvalid);
    // The hit test asks for text boxes instead of glyph outlines.
    if (graphics->pick || !text || length <= 0) return 0;
    uint16_t font = Ov_Gui_LattixFont_Select(graphics, family ? family : "", size,
                                             flags & (kGravuTextBold | kGravuTextLight));
    if (font == 0) return 0;
    int32_t requested = Ov_Gui_LattixFont_GetRequestedSize(graphics, font);
    // The pen runs in units of the font's requested size, and s turns them into pixels. With size
    // 24 and a requested size of 12, s is 2 and x = 100 starts the pen at 50. Letter spacing is
    // added in the same units, so it is scaled too.
    float s = requested > 0 ? (float)size / (float)requested : 1.0f;
    bool rtl = (flags & kGravuTextRightToLeft) != 0;
    int32_t start = (int32_t)lroundf(x / s);
    int32_t baseline = (int32_t)lroundf(y / s);
    int32_t pen = start;
    uint32_t previous = 0;
    bool any = false;
    for (int at = 0; at < length && text[at];) {
        uint32_t cp = prv_next_code_point(text, length, &at);
        if (cp == kSoftHyphen) {
            bool last = at >= length || text[at] == 0;
            cp = Ov_Gui_LattixFont_MapSoftHyphen(cp, last);
            // A dropped hyphen leaves previous alone, so the letters on either side of it are
            // kerned as neighbours.
            if (cp == 0) continue;
        }
        any = true;
        int32_t advance = 0, left = 0, width = 0;
        Ov_Gui_LattixFont_GetGlyphMetrics(graphics, font, cp, &advance, &left, &width);
        if (!rtl) {
            int32_t k = previous ? Ov_Gui_LattixFont_GetKerning(graphics, font, previous, cp) : 0;
            Ov_Gui_LattixFont_DrawGlyph(graphics, pen + k, baseline, color, brightness, font, s,
                                        cp);
            pen += k + letter_spacing + advance;
        } else {
            // The new glyph stands to the left of the previous one, so the pair is passed in
            // visual order, the reverse of the call above.
            int32_t k = previous ? Ov_Gui_LattixFont_GetKerning(graphics, font, cp, previous) : 0;
            // The glyph is drawn from its left edge, so the pen has to move back by the advance
            // before drawing, not after.
            pen -= k + advance;
            Ov_Gui_LattixFont_DrawGlyph(graphics, pen, baseline, color, brightness, font, s, cp);
            pen -= letter_spacing;
        }
        previous = cp;
    }
    int32_t units = 0;
    // The spacing after the last glyph is taken off. Two unkerned glyphs of advance 10 with
    // spacing 2 move the pen by 24 and measure 22. Without the any test, an empty run would
    // measure minus one spacing.
    if (any) units = rtl ? start - letter_spacing - pen + 1 : pen - letter_spacing - start;
    int32_t pixels = (int32_t)lroundf(s * units);
    if ((flags & kGravuTextUnderline) && pixels > 0) {
        int thickness = (flags & kGravuTextBold) ? 2 : 1;
        graphics_fill_rect(graphics, rtl ? x - pixels : x, y + 2, 0, 0, pixels, thickness, color,
                           brightness);
    }
    // The sign gives the direction: a right-to-left run extends left of x and returns a negative
    // width.
    return rtl ? -pixels : pixels;
}

int graphics_draw_text_range(GravuGraphics *graphics, int x, int y, uint32_t color,
                             int32_t brightness, const char *family, int size, int flags,
                             int letter_spacing, int offset, int length, int total,
                             const char *text) {
    if (!text || offset < 0 || length < 0 || offset + length > total)
        return graphics_fail(kGravuInvalid);
    // offset and length count bytes, so offset should fall on the first byte of a character. A
    // zero byte still ends the run early.
    return graphics_draw_text_run(graphics, x, y, color, brightness, family, size, flags,
                                  letter_spacing, length, text + offset);
}

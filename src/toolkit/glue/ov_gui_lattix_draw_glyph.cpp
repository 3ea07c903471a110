// The toolkit's font back end: per graphics context a selected face with its metrics and the
// app's glyph and kerning caches; text measuring and fitting with kerning and letter spacing,
// soft hyphens and zero-width code points; glyph drawing through the bitmap blitter.
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"

#include <cstring>

#include "toolkit/font/ov_gui_font_app_private.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/i18n/uifwk_utf8.h"
#include "vos/ov_assert.h"

namespace {

// Keeps one selected face per graphics context, named by a generation number, and measures and
// draws with it. Calls that take a family run Ov_Gui_LattixFont_Select before they read the shared
// LattixFontState, so measuring a text can also change the context's selection. Calls that take a
// font number check it through prv_current, which turns down a number from before the last change
// of face. A change of size alone keeps the number, so a font value held by a caller then measures
// and draws at the new size. Ov_Gui_LattixFont_ContextInit has to succeed before a selection can
// work.
constexpr uint32_t kSoftHyphen = 0x00AD;
// Select hands these two fixed values to the matcher, so only the family and the weight flags
// decide which face is taken.
constexpr uint32_t kFaceStyle = 0;
constexpr uint32_t kFaceWidth = 5;
// Slanted faces lean out of their advance by this share of the line height.
constexpr int32_t kItalicExtraPercent = 18;

// Hangs on graphics->font_state from ContextInit to ContextDeinit and owns both caches and the
// open face.
struct LattixFontState {
    OvGlyphCache *glyphs;
    OvKernCache *kerning;
    // Goes up with a change of face, not of size, and skips 0 when it wraps, which leaves 0 free
    // as the failure result of Select.
    uint16_t generation; // 0: nothing selected
    // The size last asked for, cut to 16 bits. It is put back to 0 when the metrics call fails, so
    // the next request for the same size is tried again instead of being taken as already done.
    uint16_t requested_size;
    // Above 0 while a face is open; the release paths test for that.
    tOvHandle face;
    uint32_t face_id;
    OvFontMetrics metrics;
};

struct ZeroWidthRange {
    uint32_t first, last;
};

// Both ends of a range belong to it. The soft hyphen is listed, so code that wants it to take up
// room must turn it into '-' before asking for metrics.
const ZeroWidthRange kZeroWidth[] = {
    {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x1806, 0x1806}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x206F}, {0xFE0E, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x1F3FB, 0x1F3FF},
};

GravuInstance *prv_instance(GravuGraphics *graphics) {
    return graphics ? graphics->instance : nullptr;
}

LattixFontState *prv_state(GravuGraphics *graphics) {
    return graphics ? (LattixFontState *)graphics->font_state : nullptr;
}

// The state when the font generation is the current one; else 22 is reported.
LattixFontState *prv_current(GravuGraphics *graphics, uint16_t font) {
    LattixFontState *state = prv_state(graphics);
    // Font 0 needs its own test: with nothing selected the state's generation is 0 as well and
    // would match it.
    if (!state || font == 0 || state->generation != font) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return nullptr;
    }
    return state;
}

// Callback for the two caches. Their user pointer is the instance given at creation, so cache
// memory comes from the glue's allocator for that instance.
void *prv_alloc(void *user, int alloc_class, size_t size) {
    return Ov_Gui_Glue_Alloc((GravuInstance *)user, alloc_class, size);
}

void prv_free(void *user, void *block) {
    Ov_Gui_Glue_Free((GravuInstance *)user, block);
}

// Bold wins when both bits are set: flags 3 give 700.
uint32_t prv_weight(int32_t flags) {
    if (flags & kOvLattixFontBold) return 700;
    if (flags & kOvLattixFontLight) return 300;
    return 400;
}

// Looks the glyph up at the face's actual size, which can differ from the requested one. The
// numbers in the record refer to its own size field, and callers have to scale them. Null means
// there is nothing to measure or draw.
const OvGlyph *prv_glyph(LattixFontState *state, uint32_t code_point) {
    const OvGlyph *glyph = nullptr;
    if (Ov_Gui_FontGlyphCacheGet(state->glyphs, state->face, state->face_id,
                                 state->metrics.actual_size, code_point, &glyph) != 0) {
        return nullptr;
    }
    return glyph;
}

// Adding a half before the cast rounds a non-negative product to the nearest pixel: 25 at factor
// 0.5 is 12.5 and becomes 13.
int32_t prv_scaled(int32_t value, float factor) {
    return (int32_t)((float)value * factor + 0.5f);
}

void prv_metrics(GravuGraphics *graphics, LattixFontState *state, uint32_t code_point,
                 int32_t *advance, int32_t *left, int32_t *width) {
    *advance = *left = *width = 0;
    // The outputs are already zero here, so a zero-width code point costs no cache lookup and
    // measures the same as a missing glyph.
    if (Ov_Gui_LattixFont_IsZeroWidth(code_point)) return;
    (void)graphics;
    const OvGlyph *glyph = prv_glyph(state, code_point);
    if (!glyph) return;
    *advance = glyph->advance;
    *left = glyph->left;
    *width = glyph->width;
    // The test for 0 also guards the division below. With a requested size of 20 and a glyph of
    // size 40 the factor is 0.5, and an advance of 30 becomes 15.
    if (glyph->size != 0 && glyph->size != state->requested_size) {
        float factor = (float)state->requested_size / (float)glyph->size;
        *advance = prv_scaled(*advance, factor);
        *left = prv_scaled(*left, factor);
        *width = prv_scaled(*width, factor);
    }
}

int32_t prv_kerning(LattixFontState *state, uint32_t left, uint32_t right) {
    // The status of the lookup is not looked at; starting from 0 makes a lookup that writes
    // nothing count as no kerning.
    int32_t kerning = 0;
    Ov_Gui_FontKernCacheGet(state->kerning, state->face, state->face_id, state->metrics.actual_size,
                            left, right, &kerning);
    return kerning;
}

bool prv_range_ok(int32_t start, int32_t count, int32_t total, const char *text) {
    // The casts limit the values to the positive 16-bit range: 40000 turns negative and is
    // refused.
    if ((int16_t)start < 0 || (int16_t)count < 0 || (int16_t)total < 0 || !text) return false;
    // A start at the very end is refused even for an empty range, except in an empty text: start 5
    // of total 5 fails, start 0 of total 0 passes.
    if (start > 0 && start >= total) return false;
    return start + count <= total;
}

// The next code point of the range, or 0 at its end or at a byte that starts no character.
uint32_t prv_next(const char *text, int32_t *position, int32_t end) {
    if (*position >= end) return 0;
    uint32_t length = 0;
    uint32_t code_point = uifwk_utf8_decode_length(text + *position, &length);
    // A character cut off by the end of the range is not consumed. Three bytes starting at
    // position 4 with end 6 would reach 7, so the result is 0 and the position stays 4.
    if (length == 0 || *position + (int32_t)length > end) return 0;
    *position += (int32_t)length;
    return code_point;
}

} // namespace

// prv_metrics and DrawGlyph ask this before they touch the glyph cache, so the face needs no glyph
// for such a code point.
bool Ov_Gui_LattixFont_IsZeroWidth(uint32_t code_point) {
    for (const ZeroWidthRange &range : kZeroWidth) {
        if (code_point >= range.first && code_point <= range.last) return true;
    }
    return false;
}

int Ov_Gui_LattixFont_ContextInit(GravuGraphics *graphics) {
    GravuInstance *instance = prv_instance(graphics);
    if (!gravu_instance_valid(instance) || !instance->app_context) return kGravuInvalid;
    sOvGuiLattixCtx *ctx = (sOvGuiLattixCtx *)instance->app_context;
    LattixFontState *state =
        (LattixFontState *)Ov_Gui_Glue_AllocArray(instance, 1, sizeof(LattixFontState));
    if (!state) return kGravuNoMemory;
    // A capacity of 0 in the app context means the default; the same holds for the kerning cache.
    uint64_t glyph_capacity =
        ctx->glyph_capacity ? ctx->glyph_capacity : kOvGuiLattixDefaultGlyphCapacity;
    uint64_t kern_capacity =
        ctx->kern_capacity ? ctx->kern_capacity : kOvGuiLattixDefaultKernCapacity;
    state->glyphs =
        Ov_Gui_FontGlyphCacheCreate((uint32_t)glyph_capacity, instance, kOvFontCacheRecordClass,
                                    kOvFontCacheDataClass, prv_alloc, prv_free);
    state->kerning = Ov_Gui_FontKernCacheCreate((uint32_t)kern_capacity, instance,
                                                kOvFontCacheRecordClass, prv_alloc, prv_free);
    // Either cache may be the one that failed, so both are given back along with the state. The
    // context's font_state is set only after this point and stays as it was on failure.
    if (!state->glyphs || !state->kerning) {
        Ov_Gui_FontGlyphCacheDestroy(state->glyphs);
        Ov_Gui_FontKernCacheDestroy(state->kerning);
        Ov_Gui_Glue_Free(instance, state);
        return kGravuNoMemory;
    }
    graphics->font_state = state;
    return 0;
}

void Ov_Gui_LattixFont_ContextDeinit(GravuGraphics *graphics) {
    LattixFontState *state = prv_state(graphics);
    // Covers a context whose init failed or that was already taken down, since font_state is
    // cleared at the end.
    if (!state) return;
    if (state->face > 0) Ovpub_Font_FaceRelease(state->face);
    // The state holds the pointers to both caches, so they have to go before it is freed.
    Ov_Gui_FontGlyphCacheDestroy(state->glyphs);
    Ov_Gui_FontKernCacheDestroy(state->kerning);
    Ov_Gui_Glue_Free(prv_instance(graphics), state);
    graphics->font_state = nullptr;
}

uint16_t Ov_Gui_LattixFont_Select(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags) {
    LattixFontState *state = prv_state(graphics);
    if (!state) return 0;
    uint32_t face_id = 0;
    // Without a match the function leaves before changing the state, so the earlier selection and
    // its font number stay valid.
    if (Ov_Gui_FontMatch(family, kFaceStyle, prv_weight(flags), kFaceWidth, &face_id) != 0)
        return 0;
    // Only a different face, or the first selection, opens a handle and takes a new generation.
    // Bold and light requests that match the same face id share one generation.
    if (state->generation == 0 || state->face_id != face_id) {
        if (state->face > 0) Ovpub_Font_FaceRelease(state->face);
        state->face = Ov_Gui_FontOpen(face_id);
        // A face that matched must open; anything else means the handle table is exhausted.
        OV_ASSERT_FATAL(state->face > 0);
        state->face_id = face_id;
        // 0xFFFF is followed by 1, because 0 would read as nothing selected.
        state->generation = (uint16_t)(state->generation == 0xFFFF ? 1 : state->generation + 1);
        state->requested_size = 0;
        // Size 0 picks the face alone: the caller gets a font number, but no metrics are loaded
        // for it.
        if (size == 0) return state->generation;
    } else if (state->requested_size == (uint16_t)size) {
        return state->generation;
    }
    state->requested_size = (uint16_t)size;
    uint32_t status = Ov_Gui_FontGetMetrics(state->face, (uint16_t)size, &state->metrics);
    if (status != 0) {
        // Forgetting the size keeps the shortcut above from reporting success for metrics that
        // were not loaded.
        state->requested_size = 0;
        glue_error((int)status, kGravuNoCallerTag);
        return 0;
    }
    return state->generation;
}

void Ov_Gui_LattixFont_GetMetrics(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags, int32_t *out_line_height, int32_t *out_ascender,
                                  int32_t *out_descender) {
    int32_t line_height = 0, ascender = 0, descender = 0;
    // This changes the context's selection as a side effect. When it fails, the zeros set above
    // are what the caller receives.
    if (Ov_Gui_LattixFont_Select(graphics, family, size, flags) != 0) {
        LattixFontState *state = prv_state(graphics);
        line_height = state->metrics.line_height;
        ascender = state->metrics.ascender;
        descender = state->metrics.descender;
    }
    if (out_line_height) *out_line_height = line_height;
    if (out_ascender) *out_ascender = ascender;
    if (out_descender) *out_descender = descender;
}

int32_t Ov_Gui_LattixFont_GetLineHeight(GravuGraphics *graphics, const char *family, int32_t size,
                                        int32_t flags) {
    int32_t line_height = 0;
    Ov_Gui_LattixFont_GetMetrics(graphics, family, size, flags, &line_height, nullptr, nullptr);
    return line_height;
}

int32_t Ov_Gui_LattixFont_GetKerning(GravuGraphics *graphics, uint16_t font, uint32_t left,
                                     uint32_t right) {
    LattixFontState *state = prv_current(graphics, font);
    return state ? prv_kerning(state, left, right) : 0;
}

void Ov_Gui_LattixFont_GetGlyphMetrics(GravuGraphics *graphics, uint16_t font, uint32_t code_point,
                                       int32_t *out_advance, int32_t *out_left,
                                       int32_t *out_width) {
    int32_t advance = 0, left = 0, width = 0;
    LattixFontState *state = prv_current(graphics, font);
    // A stale font number skips this, so the outputs that were asked for are still written, as
    // zeros.
    if (state) prv_metrics(graphics, state, code_point, &advance, &left, &width);
    if (out_advance) *out_advance = advance;
    if (out_left) *out_left = left;
    if (out_width) *out_width = width;
}

// Walks the text one code point ahead, because a soft hyphen shows only when nothing follows it.
// The pen collects kerning, advance and letter spacing, while ink marks the right edge of the last
// glyph with a width, so trailing spaces widen the advance but not the result.
int32_t Ov_Gui_LattixFont_MeasureText(GravuGraphics *graphics, const char *family, int32_t size,
                                      int32_t flags, int32_t letter_spacing, int32_t count,
                                      const char *text, int32_t *out_advance) {
    if (!text || count <= 0) {
        // An empty range sets the advance to 0; a null text leaves the caller's value untouched.
        if (out_advance && text) *out_advance = 0;
        return 0;
    }
    if (Ov_Gui_LattixFont_Select(graphics, family, size, flags) == 0) return 0;
    LattixFontState *state = prv_state(graphics);
    int32_t pen = 0, ink = 0, position = 0;
    uint32_t previous = 0;
    uint32_t current = prv_next(text, &position, count);
    while (current != 0) {
        uint32_t next = prv_next(text, &position, count);
        if (current == kSoftHyphen) {
            // Shown only at the end of the range, as a hyphen.
            if (next != 0) {
                // previous keeps the last visible code point, so kerning works across the hidden
                // hyphen: in a, U+00AD, b the pair is a and b.
                current = next;
                continue;
            }
            // Needed before prv_metrics, which gives zeros for U+00AD itself.
            current = '-';
        }
        int32_t kerning = previous ? prv_kerning(state, previous, current) : 0;
        int32_t advance = 0, left = 0, width = 0;
        prv_metrics(graphics, state, current, &advance, &left, &width);
        // Ink ends at the glyph's right edge but not beyond its advance. Take two glyphs with
        // advance 10, left 1 and width 8, spacing 2 and no kerning: ink is 9 after the first and
        // 12 + 9 = 21 after the second.
        if (width != 0) ink = pen + kerning + (advance < left + width ? advance : left + width);
        // Spacing is added after the last code point too, so in that example the pen ends at 24.
        pen = pen + kerning + letter_spacing + advance;
        previous = current;
        current = next;
    }
    if (ink != 0) {
        OvFontInfo info = {};
        if (Ov_Gui_FontGetInfo(state->face, &info) == 0 && info.style != kOvFontStyleNormal) {
            // The integer division rounds down: a line height of 20 adds 3 pixels to both widths.
            int32_t extra = state->metrics.line_height * kItalicExtraPercent / 100;
            ink += extra;
            pen += extra;
        }
    }
    if (out_advance) *out_advance = pen;
    return ink;
}

int32_t Ov_Gui_LattixFont_MeasureTextRange(GravuGraphics *graphics, const char *family,
                                           int32_t size, int32_t flags, int32_t letter_spacing,
                                           int32_t start, int32_t count, int32_t total,
                                           const char *text, int32_t *out_advance) {
    // A bad range measures nothing; its error goes to the glue's hook.
    if (!prv_range_ok(start, count, total, text)) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return 0;
    }
    // Measuring sees the range as a text of its own, so a soft hyphen as its last character counts
    // as '-' even when more text follows in the full string.
    return Ov_Gui_LattixFont_MeasureText(graphics, family, size, flags, letter_spacing, count,
                                         text + start, out_advance);
}

// Adds code points until the next one would pass max_width and returns the bytes taken, so the cut
// falls between characters. Unlike MeasureText it gives a soft hyphen no advance.
int32_t Ov_Gui_LattixFont_FitText(GravuGraphics *graphics, const char *family, int32_t size,
                                  int32_t flags, int32_t letter_spacing, int32_t max_width,
                                  int32_t *out_used, int32_t *out_full, int32_t start,
                                  int32_t count, int32_t total, const char *text) {
    // Cleared first so that the early returns below leave defined values.
    if (out_used) *out_used = 0;
    if (out_full) *out_full = 0;
    if (!prv_range_ok(start, count, total, text)) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return 0;
    }
    if (Ov_Gui_LattixFont_Select(graphics, family, size, flags) == 0) return 0;
    LattixFontState *state = prv_state(graphics);
    // Negative spacing counts as none here, while MeasureText applies it.
    if (letter_spacing < 0) letter_spacing = 0;
    int32_t pen = 0, blank = 0, taken = 0, position = start;
    int32_t end = start + count;
    uint32_t previous = 0;
    for (;;) {
        int32_t before = position;
        uint32_t c = prv_next(text, &position, end);
        if (c == 0) break;
        int32_t advance = 0, left = 0, width = 0;
        prv_metrics(graphics, state, c, &advance, &left, &width);
        int32_t kerning = previous ? prv_kerning(state, previous, c) : 0;
        // The spacing behind this code point is left out, so a last glyph that fills max_width
        // exactly still fits.
        int32_t total_width = pen + kerning + advance;
        int32_t gap = advance - left - width;
        blank = gap > 0 ? gap : 0;
        if (max_width < total_width) {
            position = before;
            break;
        }
        pen = total_width + letter_spacing;
        taken = position - start;
        previous = c;
    }
    // The spacing after the last glyph is taken off again. If two glyphs with advance 10, left 1
    // and width 8 fit with spacing 2, the pen is 24 and the blank 1, so full is 22 and used is 21.
    int32_t b = pen == blank ? pen : pen - letter_spacing;
    if (out_used) *out_used = b - blank;
    if (out_full) *out_full = b == blank ? 0 : b;
    return taken < count ? taken : count;
}

// DrawGlyph skips U+00AD as zero width, so a caller that wants the hyphen drawn at a line end has
// to pass on the '-' returned here.
uint32_t Ov_Gui_LattixFont_MapSoftHyphen(uint32_t code_point, bool last) {
    if (code_point != kSoftHyphen) return code_point;
    return last ? '-' : 0;
}

// 0 comes back for a stale font number, and also for a face selected without a size.
int32_t Ov_Gui_LattixFont_GetRequestedSize(GravuGraphics *graphics, uint16_t font) {
    LattixFontState *state = prv_current(graphics, font);
    return state ? state->requested_size : 0;
}

int Ov_Gui_LattixFont_DrawGlyph(GravuGraphics *graphics, int32_t x, int32_t y, uint32_t color,
                                int32_t brightness, uint16_t font, float scale,
                                uint32_t code_point) {
    // Tested before the font number, so a zero-width code point succeeds even with a stale font.
    if (Ov_Gui_LattixFont_IsZeroWidth(code_point)) return 0;
    LattixFontState *state = prv_current(graphics, font);
    if (!state) return kGravuInvalid;
    const OvGlyph *glyph = prv_glyph(state, code_point);
    // A glyph without pixels counts as drawn. The size test also keeps the next line from dividing
    // by 0.
    if (!glyph || glyph->size == 0 || !glyph->data) return 0;
    float factor = (float)state->requested_size / (float)glyph->size * scale;
    // Glyphs go through slot 0 of the texture cache, uploaded every time.
    constexpr int kGlyphSlot = -1;
    // top is the distance from the baseline up to the bitmap's first row, hence the minus. Offsets
    // are cut to whole pixels while the drawn size is rounded: at factor 0.5 a left of 3 moves the
    // glyph by 1, and a width of 25 is drawn 13 wide.
    return graphics_draw_bitmap(graphics, x + (int32_t)((float)glyph->left * factor),
                                y - (int32_t)((float)glyph->top * factor),
                                prv_scaled(glyph->width, factor), prv_scaled(glyph->rows, factor),
                                color, brightness, kGlyphSlot, 0, glyph->format, 0, 0, 0, 0, 0,
                                glyph->width, glyph->rows, (int32_t)glyph->length, glyph->data);
}

// Text elements of the renderer: font fitting of one-line `text` elements, line layout of
// `textArea` boxes with their line tables, and drawing both.
#include <algorithm>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/graphics_private.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/i18n/next_line_length_private.h"

namespace {

// Used by fit_text when the step is 0 or negative, which includes the 0 that prv_settings supplies
// when neither element nor level names one.
constexpr int32_t kDefaultStep = 4;
// An unset `width` leaves a `text` unbounded.
constexpr int32_t kUnbounded = 32767;
constexpr const char kEllipsis[] = "\xe2\x80\xa6";
// Byte count without the terminating zero, as the measuring and drawing calls take it.
constexpr int kEllipsisBytes = 3;
constexpr uint32_t kTableKeyFactor = 131;
// Key of a table that has just been reset. A real box could produce the same key, so a lookup also
// checks that the stored height is not 0x8000.
constexpr uint32_t kTableNoKey = 0x80000000u;
// Layout in bytes: 0 key, 4 block height, 6 bytes laid out, 8 capacity in lines, 10 lines stored;
// from 12 on, two bytes per line with its byte count.
constexpr int kTableHeader = 12;

// Two values mean "not given": 0x8000 and 0xc000. The cast matters, because a negative int16_t
// would never compare equal to these positive constants.
bool prv_given16(int16_t v) {
    return (uint16_t)v != 0x8000 && (uint16_t)v != 0xc000;
}

// The overflow mode a line is cut with: `ellipsis`, else `clip` (also when none is given).
char prv_overflow_mode(uint8_t overflow) {
    return overflow == kGravuKwEllipsis ? (char)kGravuKwEllipsis : (char)kGravuKwClip;
}

// The text settings of an element with its unset and inherited values taken from the level.
struct Settings {
    // Borrowed from the style or the level, not copied, so the settings must not outlive them.
    const char *family;
    int32_t size, min_size, step, line_increment, letter_spacing, flags;
};

Settings prv_settings(GravuRenderer *renderer, const GravuTextStyle *style) {
    const GravuRenderLevel *level = renderer_level(renderer);
    Settings s;
    // An empty family counts as missing. After the next line the pointer is never null, though it
    // may point to an empty string.
    s.family = (style->family && style->family[0]) ? style->family : level->font_family;
    if (!s.family) s.family = "";
    s.size = prv_given16(style->size) ? style->size : (int16_t)level->font_size;
    if (prv_given16(style->min_size)) {
        s.min_size = style->min_size;
    } else if (level->min_font_size != 0x8000) {
        s.min_size = (int16_t)level->min_font_size;
    } else {
        // Without a minimum anywhere the minimum equals the size, which makes fit_text keep the
        // size instead of shrinking the text.
        s.min_size = s.size;
    }
    if (prv_given16(style->step)) {
        s.step = style->step;
    } else {
        s.step = level->font_step != 0x8000 ? (int16_t)level->font_step : 0;
    }
    if (prv_given16(style->line_increment)) {
        s.line_increment = style->line_increment;
    } else {
        // The unset value is passed on deliberately: the text area replaces it by the font's line
        // height, which is not known here.
        s.line_increment =
            level->line_increment != 0x8000 ? (int16_t)level->line_increment : (int32_t)kGravuUnset;
    }
    // Letter spacing has no fallback in the level; if it is not given it is 0.
    s.letter_spacing = prv_given16(style->letter_spacing) ? style->letter_spacing : 0;
    s.flags = renderer_text_style_flags(level->text_flags, style->weight, style->decoration,
                                        style->writing);
    return s;
}

bool prv_hidden(GravuRenderer *renderer, const GravuPaint *paint) {
    uint8_t display = paint->display;
    if ((display & 0xbf) == kGravuKwUnset) display = renderer_level(renderer)->display;
    return display == kGravuKwNone;
}

int32_t prv_measure(GravuRenderer *renderer, const Settings &s, int32_t size, int32_t offset,
                    int32_t count, int32_t total, const char *text, int32_t *advance) {
    *advance = 0;
    return Ov_Gui_LattixFont_MeasureTextRange(renderer->graphics, s.family, size, s.flags,
                                              s.letter_spacing, offset, count, total, text,
                                              advance);
}

// Returns the advance rather than the measured width, since callers add it to the advance of the
// line before it.
int32_t prv_ellipsis_width(GravuRenderer *renderer, const Settings &s, int32_t size) {
    int32_t advance = 0;
    Ov_Gui_LattixFont_MeasureText(renderer->graphics, s.family, size, s.flags, s.letter_spacing,
                                  kEllipsisBytes, kEllipsis, &advance);
    return advance;
}

// Copies the bytes because the table is a plain byte buffer that need not be aligned for 16-bit
// access. Callers cast to int16_t where a negative value has a meaning.
uint16_t prv_get16(const uint8_t *table, int pos) {
    uint16_t v;
    memcpy(&v, table + pos, 2);
    return v;
}

void prv_set16(uint8_t *table, int pos, int32_t v) {
    uint16_t u = (uint16_t)v;
    memcpy(table + pos, &u, 2);
}

// Skips the spaces after a line and at most one newline, the one that ended it. In "ab  \n\ncd",
// starting at 2, it stops at 5, and the second newline remains to form an empty line.
bool prv_skip_space(const char *text, int32_t length, int32_t *at) {
    while (*at < length && text[*at] == ' ') (*at)++;
    if (*at < length && text[*at] == '\n') {
        (*at)++;
        return true;
    }
    return false;
}

} // namespace

// The top bit is masked off, so an unset row count of 0x8000 gives size 0, that is, no table.
// Three rows need 2 * 3 + 12 = 18 bytes.
uint32_t line_table_size(int16_t rows) {
    int32_t n = rows & 0x7fff;
    return n == 0 ? 0u : (uint32_t)(2 * n + kTableHeader);
}

// Has to run on a new buffer before layout_text_lines sees it, as that function reads the capacity
// from the table. The buffer must hold line_table_size(rows) bytes for the same rows. Run it again
// when the text or font changes, because the key covers only the box size.
void reset_line_table(uint8_t *table, int16_t rows) {
    int32_t n = rows & 0x7fff;
    if (!table || n == 0) return;
    uint32_t key = kTableNoKey;
    memcpy(table, &key, 4);
    prv_set16(table, 4, 0x8000);
    prv_set16(table, 6, 0x8000);
    prv_set16(table, 8, n);
    // Read as int16_t this is negative, which the text area takes as no stored lines.
    prv_set16(table, 10, 0x8000);
    for (int32_t i = 0; i < n; i++) prv_set16(table, kTableHeader + 2 * i, 0x8000);
}

int fit_text(GravuRenderer *renderer, int32_t *out_width, int32_t *out_advance,
             int32_t *in_out_size, int32_t max_width, const char *family, int32_t size,
             int32_t min_size, int32_t step, int32_t flags, int32_t letter_spacing, int32_t offset,
             int32_t length, int32_t total, const char *text) {
    *out_width = 0;
    *out_advance = 0;
    // The size is left as the caller set it on this path; only the width and advance are zeroed.
    if (max_width <= 0 || length == 0) return kGravuOk;
    if (step <= 0) step = kDefaultStep;
    // A minimum that is unset, not positive or above the size is replaced by the size, which rules
    // out shrinking.
    if (min_size == kGravuUnset16 || min_size <= 0 || min_size > size) min_size = size;
    GravuGraphics *g = renderer->graphics;
    auto measure = [&](int32_t at_size, int32_t *advance) {
        *advance = 0;
        return Ov_Gui_LattixFont_MeasureTextRange(g, family, at_size, flags, letter_spacing, offset,
                                                  length, total, text, advance);
    };
    int32_t advance = 0;
    int32_t width = measure(size, &advance);
    if (width <= max_width || min_size >= size) {
        *out_width = width, *out_advance = advance, *in_out_size = size;
        return kGravuOk;
    }
    // Sizes on the grid size - k x step, no smaller than the minimum; widths grow with the size,
    // so the largest that fits is found by bisection, starting from the proportional estimate.
    int32_t k_max = (size - min_size) / step;
    int32_t lo = 1, hi = k_max; // the answer lies in [lo, hi], or nothing fits
    int32_t best_k = -1, best_width = 0, best_advance = 0;
    // Assumes that width is proportional to size. Size 30 measuring 200 for a limit of 150
    // suggests 22, so d is 8 and the first probe is 2 steps, again size 22. The width exceeds a
    // positive limit here, so the division is never by zero.
    int32_t d = size - (int32_t)((int64_t)size * max_width / width);
    // hi is 0 when the range is smaller than one step. std::clamp needs ordered bounds, hence the
    // inner max; the loop is then skipped and the minimum size is used.
    int32_t probe = std::clamp(d / step, lo, std::max(lo, hi));
    while (lo <= hi) {
        int32_t a = 0;
        int32_t w = measure(size - probe * step, &a);
        // More steps mean a smaller size. After a fit the search goes on with fewer steps, so the
        // last one recorded is the largest size found to fit.
        if (w <= max_width) {
            best_k = probe, best_width = w, best_advance = a;
            hi = probe - 1;
        } else {
            lo = probe + 1;
        }
        probe = lo + (hi - lo) / 2;
    }
    if (best_k < 0) {
        // Nothing fits: the minimum size, which the drawing clips or ends with an ellipsis.
        int32_t a = 0;
        *out_width = measure(min_size, &a);
        *out_advance = a;
        *in_out_size = min_size;
        return kGravuOk;
    }
    *out_width = best_width, *out_advance = best_advance, *in_out_size = size - best_k * step;
    return kGravuOk;
}

int renderer_draw_text(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y, int32_t width,
                       int32_t height, const GravuPaint *paint, const GravuTextStyle *style,
                       GravuTextFit *fit, int32_t length, const char *text) {
    if (prv_hidden(renderer, paint) || length < 1 || !text) return kGravuOk;
    GravuRenderLevel *level = renderer_level(renderer);
    GravuGraphics *g = renderer->graphics;
    bool pick = renderer->flags & kGravuRendererPick;
    Settings s = prv_settings(renderer, style);
    bool rtl = s.flags & kGravuTextRightToLeft;
    bool bounded = !length_is_unset(width);
    int32_t max_width = bounded ? std::max(0, length_resolve(width, level->width)) : kUnbounded;

    int32_t size = s.size, fitted_width = 0, advance = 0;
    // A pick pass needs only the box, so a bounded text skips the measuring. The made-up values
    // are not stored in the fit, because the pick branch returns before that.
    if (pick && bounded) {
        fitted_width = max_width;
        advance = max_width;
    } else if (!fit || fit->size == kGravuUnset16 || fit->width == kGravuUnset16 ||
               fit->advance == kGravuUnset16) {
        fit_text(renderer, &fitted_width, &advance, &size, max_width, s.family, s.size, s.min_size,
                 s.step, s.flags, s.letter_spacing, 0, length, length, text);
    } else {
        // The stored fit is used without comparing text, style or width. Whoever changes one of
        // these must set a field of the fit back to unset to have it measured again.
        size = fit->size, fitted_width = fit->width, advance = fit->advance;
    }
    int32_t shown_bytes = length, shown_width = fitted_width;
    bool cut = false;
    // Still too wide at the fitted size, so the text is cut to the bytes that fit the limit. The
    // cut flag is set only if bytes were really left out.
    if (max_width < fitted_width) {
        int32_t ellipsis_advance = 0;
        fit_text_with_ellipsis(g, &shown_width, &ellipsis_advance, &shown_bytes, max_width,
                               s.family, size, s.flags, s.letter_spacing,
                               prv_overflow_mode(style->overflow), 0, length, length, text);
        cut = shown_bytes < length;
    }
    int32_t line_height = 0, ascender = 0, descender = 0;
    Ov_Gui_LattixFont_GetMetrics(g, s.family, size, s.flags, &line_height, &ascender, &descender);
    int32_t h =
        length_is_unset(height) ? line_height : std::max(0, length_resolve(height, level->height));

    if (!length_is_relative(x)) level->running_x = 0;
    if (!length_is_relative(y)) level->running_y = 0;
    int32_t X = level->running_x + length_resolve(x, level->width);
    int32_t baseline;
    // With a level height of 40, a line height of 20 and size 16, the text layout flag gives (40 -
    // 20) / 2 + 16 = 26; without it the baseline is 30 plus the descender as the font reports it.
    if (length_is_unset(y)) {
        // The line is centred in the level.
        baseline = test_instance_flag(renderer->instance, kGravuFlagTextLayout)
                       ? (level->height - line_height) / 2 + size
                       : (line_height + level->height) / 2 + descender;
    } else {
        baseline = level->running_y + length_resolve(y, level->height);
    }
    uint32_t color = renderer_resolve_color(renderer, paint->visibility, paint->opacity,
                                            paint->fill, paint->fill_opacity);
    int32_t brightness = renderer_resolve_brightness(renderer, paint->brightness);
    // A bounded text moves the flow by its full width even if the text is shorter; an unbounded
    // one moves it by its advance.
    int32_t box = bounded ? max_width : advance;
    // X is still the anchor point here and not yet the start of the text, so this must stay ahead
    // of the shift further down. Right-to-left text mirrors the direction: X 10 and box 50 with a
    // start anchor give 61, or -41 when mirrored. Other anchor values leave running_x as it is.
    switch (style->anchor) {
    case kGravuKwStart:
    case kGravuKwUnset:
        level->running_x = rtl ? X - box - 1 : X + box + 1;
        break;
    case kGravuKwMiddle:
        level->running_x = rtl ? X - box / 2 : X + (box + 1) / 2;
        break;
    case kGravuKwEnd:
        level->running_x = rtl ? X + box : X - box;
        break;
    default:
        break;
    }
    level->running_y = baseline + h;
    // From here on only painting is left; the flow has moved already, so each early return keeps
    // later elements in place.
    if (size == 0 || max_width == 0 || h == 0 || shown_bytes == 0) return kGravuOk;
    // Moves X from the anchor to where drawing starts, the left end or, for right-to-left text,
    // the right end. The middle anchor rounds up when going left: a shown width of 51 shifts by
    // 26, or by 25 when mirrored.
    if (style->anchor == kGravuKwEnd) X = rtl ? X + advance : X - advance;
    if (style->anchor == kGravuKwMiddle) X = rtl ? X + shown_width / 2 : X - (shown_width + 1) / 2;
    if (!renderer_layer_matches(renderer, layer)) return kGravuOk;
    int32_t cull_width = bounded ? max_width : shown_width;
    if (graphics_is_culled(g, X, baseline - size, cull_width, h)) return kGravuOk;
    if (pick) {
        // Right-to-left text extends to the left of X, so the rectangle starts one shown width
        // earlier.
        return graphics_fill_rect(g, rtl ? X - shown_width : X, baseline - size, 0, 0, cull_width,
                                  h, color, brightness) == 0
                   ? kGravuOk
                   : kGravuInvalid;
    }
    // The returned distance is the offset at which the ellipsis continues the text.
    int drawn = graphics_draw_text_range(g, X, baseline, color, brightness, s.family, size, s.flags,
                                         s.letter_spacing, 0, shown_bytes, length, text);
    if (style->overflow == kGravuKwEllipsis && cut) {
        graphics_draw_text_run(g, X + drawn, baseline, color, brightness, s.family, size, s.flags,
                               s.letter_spacing, kEllipsisBytes, kEllipsis);
    }
    // Stored only after a real draw. Hidden, culled, skipped and picked texts leave the fit as it
    // was.
    if (fit) {
        fit->size = (int16_t)size;
        fit->width = (int16_t)fitted_width;
        fit->advance = (int16_t)advance;
    }
    return kGravuOk;
}

// Breaks the text into lines and returns the height of the block, the bottom of its last line.
// With first baseline 16, descender 4 and increment 20, three lines end at 60. A line table is
// optional; it keeps the byte count of each line and makes a repeated call for the same box return
// at once.
int32_t layout_text_lines(GravuRenderer *renderer, int32_t *out_block_height, int32_t *out_bytes,
                          int32_t width, int32_t height, const char *family, int32_t size,
                          int32_t flags, int32_t letter_spacing, uint8_t overflow,
                          int32_t first_baseline, int32_t descender, int32_t line_increment,
                          int32_t rows, int32_t length, const char *text, uint8_t *line_table) {
    *out_block_height = 0;
    *out_bytes = 0;
    if (length <= 0 || !text) return 0;
    // A box 200 wide and 100 high has the key 100 + 200 * 131 = 26300. Text, font and spacing are
    // not part of it.
    uint32_t key = (uint32_t)height + (uint32_t)width * kTableKeyFactor;
    int32_t capacity = 0;
    if (line_table) {
        uint32_t stored;
        memcpy(&stored, line_table, 4);
        if (stored == key && prv_get16(line_table, 4) != 0x8000) {
            *out_block_height = (int16_t)prv_get16(line_table, 4);
            *out_bytes = (int16_t)prv_get16(line_table, 6);
            return *out_block_height;
        }
        // On a miss the table is claimed for the new box and its line count cleared before lines
        // are added. The capacity is kept from the reset.
        memcpy(line_table, &key, 4);
        capacity = (int16_t)prv_get16(line_table, 8);
        prv_set16(line_table, 10, 0);
    }
    bool unbounded_height = height == kGravuUnset;
    bool unlimited_rows = rows == kGravuUnset16 || rows <= 0;
    // y is the bottom of the line about to be placed, so comparing it with the height tells
    // whether the whole line fits.
    int32_t y = first_baseline + descender;
    int32_t at = 0, index = 0;
    while (at < length && (unbounded_height || y <= height) && (unlimited_rows || index < rows)) {
        int32_t entry;
        // A newline at the start of a line is an empty line of one byte. The newline that ends a
        // line with text is skipped further down and adds no line.
        if (text[at] == '\n') {
            entry = 1;
            at++;
        } else {
            // Only the last line that can be shown uses the overflow mode of the element; earlier
            // lines are clipped, since their text continues on the next one.
            bool last_row = !unlimited_rows && index + 1 >= rows;
            bool next_fits = unbounded_height || y + line_increment <= height;
            char mode = (last_row || !next_fits) ? prv_overflow_mode(overflow) : (char)kGravuKwClip;
            entry = next_line_length(renderer->graphics, width, family, size, flags, letter_spacing,
                                     mode, at, length - at, length, text);
            // Nothing fits in the width; stopping here avoids a loop that makes no progress.
            if (entry <= 0) break;
            at += entry;
            // The skipped spaces and newline are not part of the stored entry, so a reader of the
            // table has to skip them in the same way.
            prv_skip_space(text, length, &at);
        }
        // Lines beyond the capacity still count for the height but are not stored; the text area
        // measures them again when drawing.
        if (line_table && index < capacity) {
            prv_set16(line_table, kTableHeader + 2 * index, entry);
            prv_set16(line_table, 10, index + 1);
        }
        index++;
        y += line_increment;
    }
    *out_block_height = index > 0 ? y - line_increment : 0;
    *out_bytes = at;
    if (line_table) {
        // Written last, because a height other than 0x8000 is what marks the table as complete for
        // its key.
        prv_set16(line_table, 4, *out_block_height);
        prv_set16(line_table, 6, *out_bytes);
    }
    return *out_block_height;
}

int renderer_draw_text_area(GravuRenderer *renderer, int16_t layer, int32_t x, int32_t y,
                            int32_t width, int32_t height, const GravuPaint *paint,
                            const GravuTextStyle *style, const GravuTextArea *area, int32_t length,
                            const char *text, uint8_t *line_table) {
    if (prv_hidden(renderer, paint)) return kGravuOk;
    GravuRenderLevel *level = renderer_level(renderer);
    GravuGraphics *g = renderer->graphics;
    bool pick = renderer->flags & kGravuRendererPick;
    Settings s = prv_settings(renderer, style);
    bool rtl = s.flags & kGravuTextRightToLeft;
    int32_t px, py;
    if (!length_is_relative(x)) level->running_x = 0;
    if (!length_is_relative(y)) level->running_y = 0;
    px = level->running_x + length_resolve(x, level->width);
    py = level->running_y + length_resolve(y, level->height);
    int32_t W = std::max(
        0, length_resolve(length_is_unset(width) ? kGravuLengthFull : width, level->width));
    int32_t H = std::max(
        0, length_resolve(length_is_unset(height) ? kGravuLengthFull : height, level->height));
    // The flow moves by the box, not by the text in it, and does so even for an empty text.
    level->running_x = px + W;
    level->running_y = py + H;
    if (W == 0 || H == 0 || length <= 0 || !text) return kGravuOk;
    if (graphics_is_culled(g, px, py, W, H)) return kGravuOk;
    // Kept as a flag instead of returning, so that outside a pick pass the lines are still laid
    // out and the line table is filled when this layer is not drawn.
    bool layer_ok = renderer_layer_matches(renderer, layer);
    uint32_t color = renderer_resolve_color(renderer, paint->visibility, paint->opacity,
                                            paint->fill, paint->fill_opacity);
    int32_t brightness = renderer_resolve_brightness(renderer, paint->brightness);
    if (pick) {
        if (layer_ok) graphics_fill_rect(g, px, py, 0, 0, W, H, color, brightness);
        return kGravuOk;
    }
    int32_t line_height = 0, ascender = 0, descender = 0;
    Ov_Gui_LattixFont_GetMetrics(g, s.family, s.size, s.flags, &line_height, &ascender, &descender);
    // Only the distance below the baseline matters here, whichever sign the font reports.
    int32_t d = std::abs(descender);
    bool text_layout = test_instance_flag(renderer->instance, kGravuFlagTextLayout) != 0;
    // A given baseline is used as it is, except that with the text layout flag one smaller than
    // the font size is replaced. The default for a line height of 20 and a descender of -4 is 16.
    int32_t b = (!prv_given16(area->baseline) || (text_layout && area->baseline < s.size))
                    ? line_height - d
                    : area->baseline;
    // Not even the first line fits in the box.
    if (H < b + d) return kGravuOk;
    int32_t increment = s.line_increment == kGravuUnset ? line_height : s.line_increment;
    bool unlimited_rows = area->rows == kGravuUnset16 || area->rows <= 0;
    // The layout always starts at the unshifted baseline; b may be moved below by the vertical
    // alignment.
    const int32_t first_baseline = b;
    int32_t block = 0, laid_bytes = 0;
    bool block_known = false;
    auto lay_out = [&] {
        layout_text_lines(renderer, &block, &laid_bytes, W, H, s.family, s.size, s.flags,
                          s.letter_spacing, (uint8_t)prv_overflow_mode(style->overflow),
                          first_baseline, d, increment, area->rows, length, text, line_table);
        block_known = true;
    };
    // With a table the layout runs each time, which costs little when the key matches. Without one
    // it is needed only to align the block, whose height must be known first.
    if (line_table) lay_out();
    if (area->display_align == kGravuKwCenter || area->display_align == kGravuKwAfter) {
        if (!block_known) lay_out();
        // With H 100, block 60 and b 16, centring gives 20 + 16 = 36 and bottom alignment 100 + 16
        // - 60 = 56.
        int32_t moved = area->display_align == kGravuKwCenter ? (H - block) / 2 + b : H + b - block;
        // A block taller than the box would move above its top; it starts at the first baseline
        // instead.
        b = std::max(moved, first_baseline);
        if (H < b + d) return kGravuOk;
    }
    int32_t known = 0;
    if (line_table) {
        uint32_t key;
        memcpy(&key, line_table, 4);
        // Stored lines count only if they were made for this box size; a negative count means
        // none.
        if (key == (uint32_t)H + (uint32_t)W * kTableKeyFactor) {
            int16_t k = (int16_t)prv_get16(line_table, 10);
            known = k < 0 ? 0 : k;
        }
    }
    bool clip_valid = level->flags & kGravuLevelClipValid;
    int32_t at = 0, index = 0, accumulated = 0;
    const int32_t ellipsis_width = prv_ellipsis_width(renderer, s, s.size);
    while (at < length) {
        // Empty lines made by newlines.
        while (at < length && text[at] == '\n' && (unlimited_rows || index < area->rows)) {
            accumulated += increment;
            index++;
            at++;
        }
        if (at >= length || (!unlimited_rows && index >= area->rows)) break;
        int32_t baseline = b + accumulated;
        // The bottom of the line would leave the box, so drawing stops here.
        if (baseline + d > H) break;
        int32_t top = py + baseline - ascender;
        if (clip_valid && top >= level->clip_bottom) break;
        bool last_row = !unlimited_rows && index + 1 >= area->rows;
        bool last_fitting = baseline + increment + d > H;
        char mode =
            (last_row || last_fitting) ? prv_overflow_mode(style->overflow) : (char)kGravuKwClip;
        int32_t count;
        // Lines the table does not hold are measured now, with the overflow mode of this position.
        if (line_table && index < known) {
            count = (int16_t)prv_get16(line_table, kTableHeader + 2 * index);
        } else {
            count = next_line_length(g, W, s.family, s.size, s.flags, s.letter_spacing, mode, at,
                                     length - at, length, text);
        }
        // A line that takes no bytes would never end the text.
        if (count <= 0 || at + count > length) return graphics_fail(kGravuInvalid);
        // Trailing spaces are left out so that they do not push a centred or end-aligned line
        // aside.
        int32_t shown = count;
        while (shown > 0 && text[at + shown - 1] == ' ') shown--;
        int32_t next = at + count;
        prv_skip_space(text, length, &next);
        // The ellipsis appears only if text remains after the skipped spaces and newline.
        bool cut = mode == (char)kGravuKwEllipsis && next < length;
        // A line above the clip is not drawn but still advances the position, since the lines
        // after it depend on it.
        bool above_clip = clip_valid && py + baseline + d <= level->clip_top;
        if (!above_clip && shown > 0 && layer_ok) {
            int32_t advance = 0;
            prv_measure(renderer, s, s.size, at, shown, length, text, &advance);
            // The ellipsis counts in the alignment, so the line and its ellipsis together meet the
            // edge or the centre.
            int32_t line_width = advance + (cut ? ellipsis_width : 0);
            int32_t lx;
            // lx is the left end of the line, or the right end for right-to-left text. With W 100
            // and a line of 40, the end anchor gives px + 60, or px + 40 mirrored; the middle
            // anchor gives px + 30, or px + 70.
            switch (style->anchor) {
            case kGravuKwEnd:
                lx = rtl ? px + line_width : px + W - line_width;
                break;
            case kGravuKwMiddle:
                lx = rtl ? px + (line_width + W) / 2 : px + (W + 1 - line_width) / 2;
                break;
            default:
                lx = rtl ? px + W : px;
                break;
            }
            int drawn =
                graphics_draw_text_range(g, lx, py + baseline, color, brightness, s.family, s.size,
                                         s.flags, s.letter_spacing, at, shown, length, text);
            if (cut) {
                graphics_draw_text_run(g, lx + drawn, py + baseline, color, brightness, s.family,
                                       s.size, s.flags, s.letter_spacing, kEllipsisBytes,
                                       kEllipsis);
            }
        }
        // Continues after the skipped spaces and newline, the same place from which the layout
        // counted its next line.
        at = next;
        accumulated += increment;
        index++;
    }
    return kGravuOk;
}

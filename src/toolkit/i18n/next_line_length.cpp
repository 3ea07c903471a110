// Line breaking of UTF-8 text within a width: character classes, the break rules with the
// kinsoku tables of Japanese and Chinese, dashes in European locales, Korean spacing, soft
// hyphens and katakana runs; and the fitting of a text that ends in an ellipsis.
#include "toolkit/i18n/next_line_length_private.h"

#include <algorithm>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/i18n/uifwk_utf8.h"

namespace {

constexpr uint32_t kSoftHyphen = 0x00AD;
// Any negative width makes find_line_break measure the hyphen at the first soft hyphen it meets.
constexpr int32_t kHyphenUnknown = -1;
const char kEllipsis[] = "\xE2\x80\xA6";
constexpr int32_t kEllipsisBytes = 3;

// The binary search needs each table in ascending order, so a new entry must go in its sorted
// place. Larger code points are refused before the cast, or 0x1000A would be cut to 0x000A and
// pass for a line feed.
template <size_t N> bool prv_in(const uint16_t (&table)[N], uint32_t code_point) {
    if (code_point > 0xFFFF) return false;
    return std::binary_search(table, table + N, (uint16_t)code_point);
}

const uint16_t kMandatory[] = {0x000A, 0x000B, 0x000C, 0x000D, 0x0085, 0x2028, 0x2029};
const uint16_t kDash[] = {0x002D, 0x058A, 0x2E10, 0x2E17, 0x2E1A, 0x2E40, 0x30A0, 0xFE63, 0xFF0D};
const uint16_t kBreakSpace[] = {0x0009, 0x0020, 0x180E, 0x2000, 0x2001, 0x2002,
                                0x2003, 0x2004, 0x2005, 0x2006, 0x2008, 0x2009,
                                0x200A, 0x200B, 0x200C, 0x200D, 0x205F};
const uint16_t kGlue[] = {0x00A0, 0x2007, 0x202F, 0x2060, 0xFEFF};
const uint16_t kInseparable[] = {0x2014, 0x2025, 0x2026, 0x3033, 0x3034, 0x3035};
// prv_may_break consults the three not-at-end tables together whatever the locale, so an entry
// added for one language forbids the break in all of them.
const uint16_t kJaNotAtEnd[] = {0x0028, 0x005B, 0x00AB, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
                                0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301D, 0xFF5B, 0xFF5F};
const uint16_t kScNotAtEnd[] = {0x0024, 0x0028, 0x002A, 0x002C, 0x00A3, 0x00A5, 0x00B7,
                                0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                                0x3014, 0x3016, 0x301D, 0xFE57, 0xFE59, 0xFE5B, 0xFF04,
                                0xFF08, 0xFF0E, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5};
const uint16_t kTcNotAtEnd[] = {0x0028, 0x005B, 0x007B, 0x00A3, 0x00A5, 0x2018, 0x201C,
                                0x2035, 0x3005, 0x3007, 0x3009, 0x300B, 0x300D, 0x3014,
                                0x301D, 0xFE34, 0xFE36, 0xFE38, 0xFE3A, 0xFE3C, 0xFE3E,
                                0xFE40, 0xFE42, 0xFE57, 0xFE59, 0xFE5B, 0xFF08, 0xFF5B};
// The not-at-start tables are likewise applied together and not chosen by locale.
const uint16_t kJaNotAtStart[] = {
    0x0021, 0x0028, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x00BB, 0x2010, 0x2013, 0x2019,
    0x201D, 0x203C, 0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F,
    0x3011, 0x3015, 0x3017, 0x3019, 0x301C, 0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
    0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7,
    0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE,
    0x31F0, 0x31F1, 0x31F2, 0x31F3, 0x31F4, 0x31F5, 0x31F6, 0x31F7, 0x31F8, 0x31F9, 0x31FA, 0x31FB,
    0x31FC, 0x31FD, 0x31FE, 0x31FF, 0xFF09, 0xFF3D, 0xFF5D, 0xFF60};
const uint16_t kScNotAtStart[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D, 0x007D,
    0x00A2, 0x00A8, 0x00B0, 0x00B7, 0x02C7, 0x02C9, 0x2015, 0x2016, 0x2019, 0x201D, 0x201E,
    0x201F, 0x2020, 0x2021, 0x203A, 0x2103, 0x2236, 0x3001, 0x3002, 0x3003, 0x3006, 0x3008,
    0x300A, 0x300C, 0x300E, 0x3015, 0x3017, 0x301E, 0xFE35, 0xFE39, 0xFE3D, 0xFE3F, 0xFE43,
    0xFE58, 0xFE5A, 0xFE5C, 0xFF01, 0xFF02, 0xFF05, 0xFF07, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A,
    0xFF1B, 0xFF1F, 0xFF3D, 0xFF40, 0xFF5C, 0xFF5D, 0xFF5E};
const uint16_t kTcNotAtStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00B7,
    0x2013, 0x2014, 0x2019, 0x201D, 0x201E, 0x2020, 0x2022, 0x2025, 0x2027, 0x2574, 0x3001,
    0x3002, 0x3006, 0x3008, 0x300A, 0x300C, 0x300E, 0x3015, 0x301E, 0xFE30, 0xFE31, 0xFE32,
    0xFE33, 0xFE35, 0xFE37, 0xFE39, 0xFE3B, 0xFE3D, 0xFE3F, 0xFE41, 0xFE43, 0xFE4F, 0xFE50,
    0xFE51, 0xFE52, 0xFE53, 0xFE54, 0xFE55, 0xFE56, 0xFE58, 0xFE5A, 0xFE5C, 0xFF01, 0xFF09,
    0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5C, 0xFF5D, 0xFF64};

// Locales that may break a line right after a dash.
const uint32_t kDashLocales[] = {
    Uifwk_I18n_PackLocale('d', 'a', 'd', 'k'), Uifwk_I18n_PackLocale('d', 'e', 'd', 'e'),
    Uifwk_I18n_PackLocale('f', 'i', 'f', 'i'), Uifwk_I18n_PackLocale('f', 'r', 'f', 'r'),
    Uifwk_I18n_PackLocale('i', 'd', 'i', 'd'), Uifwk_I18n_PackLocale('n', 'l', 'n', 'l'),
    Uifwk_I18n_PackLocale('n', 'o', 'n', 'o'), Uifwk_I18n_PackLocale('p', 't', 'b', 'r'),
    Uifwk_I18n_PackLocale('r', 'o', 'r', 'o'), Uifwk_I18n_PackLocale('s', 'v', 's', 'e'),
};

bool prv_between(uint32_t c, uint32_t first, uint32_t last) {
    return c >= first && c <= last;
}

// ASCII punctuation and the inseparable marks. prv_may_break refuses a break on either side of
// these, except where its dash and space rules have already allowed one.
bool prv_break_punctuation(uint32_t c) {
    return prv_between(c, 0x21, 0x2F) || prv_between(c, 0x3A, 0x40) || prv_between(c, 0x5B, 0x60) ||
           prv_between(c, 0x7B, 0x7E) || prv_in(kInseparable, c);
}

// Digits, letters of the Latin, Greek, Cyrillic and Hebrew ranges, superscripts and subscripts.
// Two neighbours from this class stay on one line. The curly single quotes belong to it, so an
// apostrophe does not split a word.
bool prv_word(uint32_t c) {
    return prv_between(c, '0', '9') || prv_between(c, 'A', 'Z') || prv_between(c, 'a', 'z') ||
           c == 0xA1 || c == 0xB2 || c == 0xB3 || c == 0xB9 || prv_between(c, 0xBF, 0xF6) ||
           prv_between(c, 0xF8, 0x24F) || prv_between(c, 0x370, 0x52F) ||
           prv_between(c, 0x590, 0x5FF) || c == 0x2018 || c == 0x2019 || c == 0x2070 ||
           c == 0x2071 || prv_between(c, 0x2074, 0x208E) || prv_between(c, 0x2090, 0x209C);
}

// Covers the main katakana block and its phonetic extensions, so that both count as one run.
bool prv_katakana(uint32_t c) {
    return prv_between(c, 0x30A0, 0x30FF) || prv_between(c, 0x31F0, 0x31FF);
}

// Compares the whole packed value, so another country with the same language does not match.
bool prv_dash_locale(uint32_t locale) {
    for (uint32_t l : kDashLocales) {
        if (l == locale) return true;
    }
    return false;
}

// Whether a line may end between p and c; the first rule that applies settles it.
bool prv_may_break(uint32_t locale, uint32_t p, uint32_t c) {
    // This must come before the punctuation rule: the ASCII hyphen is also in the range 0x21 to
    // 0x2F and would be refused there.
    if (prv_dash_locale(locale) && prv_in(kDash, p)) return true;
    // Allows a break before the first space of a run, even after punctuation. Between two spaces
    // this rule does not apply.
    if (prv_in(kBreakSpace, c) && !prv_in(kBreakSpace, p)) return true;
    if (prv_break_punctuation(p)) return false;
    if (prv_break_punctuation(c) || prv_in(kGlue, c)) return false;
    // Glue characters hold on to both neighbours: the line above covers glue as c, this one covers
    // it as p.
    if (prv_in(kGlue, p) || prv_in(kJaNotAtEnd, p) || prv_in(kScNotAtEnd, p) ||
        prv_in(kTcNotAtEnd, p)) {
        return false;
    }
    if (prv_in(kJaNotAtStart, c) || prv_in(kScNotAtStart, c)) return false;
    // Korean keeps its words together and breaks only at spaces and soft hyphens.
    if (prv_in(kTcNotAtStart, c) || locale == kUifwkLocaleKoKr) return false;
    // Keeps words and numbers whole, so "ab" never splits between its letters here.
    if (prv_word(p) && prv_word(c)) return false;
    // In locales outside the list a dash is tied to both sides. In the listed ones only the side
    // before the dash gets this far.
    if (prv_in(kDash, p) || prv_in(kDash, c)) return false;
    // A katakana run is kept whole, but a break is allowed where it ends. Entering a run from
    // another script falls through to the last line.
    if (prv_katakana(p)) return !prv_katakana(c);
    // What remains may break, for example between two ideographs or after a space before a letter.
    return true;
}

// The glue is asked for a locale only when the instance is valid and has an app context; otherwise
// the rules of kUifwkLocaleEnUs apply.
uint32_t prv_locale(GravuGraphics *graphics) {
    GravuInstance *instance = graphics ? graphics->instance : nullptr;
    if (!gravu_instance_valid(instance) || !instance->app_context) return kUifwkLocaleEnUs;
    return Ov_Gui_Glue_GetLocale(instance);
}

} // namespace

bool uifwk_is_mandatory_break(uint32_t code_point) {
    return prv_in(kMandatory, code_point);
}

// Adds up glyph advances and remembers the latest allowed break. With advances of 10, no spacing
// or kerning and a width of 45, "ab cd" allows breaks at 2 and 3 and overflows at 4, so the
// outputs are 3 and 4. Without outputs it is a yes or no question and returns at the first
// opportunity.
bool find_line_break(int32_t max_width, GravuGraphics *graphics, uint16_t font,
                     int32_t letter_spacing, uint32_t locale, int32_t start, int32_t count,
                     const char *text, int32_t *out_break, int32_t *out_overflow,
                     int32_t *in_out_hyphen_width) {
    // Both pointers are needed; giving only one counts as giving none.
    bool outputs = out_break && out_overflow;
    int32_t end = start + count;
    int32_t position = start;
    int32_t opportunity = -1;
    uint32_t previous = 0;
    int32_t width = 0, gap = 0;
    auto finish = [&](int32_t brk, int32_t overflow, bool answer) {
        if (outputs) {
            *out_break = brk;
            *out_overflow = overflow;
        }
        return answer;
    };
    while (position < end) {
        uint32_t length = 0;
        uint32_t c = uifwk_utf8_decode_length(text + position, &length);
        // A character that decodes to no length, or that reaches past the range, ends the walk as
        // a success with both outputs at its first byte.
        if (length == 0 || position + (int32_t)length > end)
            return finish(position, position, true);
        int32_t kerning = previous ? Ov_Gui_LattixFont_GetKerning(graphics, font, previous, c) : 0;
        int32_t advance = 0, left = 0, ink = 0;
        Ov_Gui_LattixFont_GetGlyphMetrics(graphics, font, c, &advance, &left, &ink);
        int32_t needed;
        if (c == kSoftHyphen) {
            // The hyphen is measured once and handed back through the pointer, so a later call
            // with the same font can reuse it. Its left bearing is taken off only when that leaves
            // a positive width.
            if (*in_out_hyphen_width < 0) {
                int32_t hyphen_advance = 0, hyphen_left = 0, hyphen_ink = 0;
                Ov_Gui_LattixFont_GetGlyphMetrics(graphics, font, '-', &hyphen_advance,
                                                  &hyphen_left, &hyphen_ink);
                *in_out_hyphen_width =
                    hyphen_left < hyphen_advance ? hyphen_advance - hyphen_left : hyphen_advance;
            }
            // Breaking here would show a hyphen, so its width must fit as well, after the blank to
            // the right of the last glyph.
            needed = width + gap + *in_out_hyphen_width;
            if (needed <= max_width) {
                // The break falls after the soft hyphen, so its bytes stay with the line they end.
                opportunity = position + (int32_t)length;
                if (!outputs) return true;
            }
        } else {
            needed = width + letter_spacing + kerning + advance;
            // A break before the first character would make an empty line.
            if (previous && width <= max_width && prv_may_break(locale, previous, c)) {
                // Later opportunities replace earlier ones, which makes the line as long as the
                // rules allow.
                opportunity = position;
                if (!outputs) return true;
            }
        }
        if (max_width < needed) {
            if (opportunity >= 0) return finish(opportunity, position, true);
            // With no opportunity, both outputs give the first character that did not fit, which
            // lets the caller split the word there.
            return finish(position, position, false);
        }
        position += (int32_t)length;
        // A soft hyphen adds no width and does not become the previous character, so kerning and
        // the break rules treat the letters around it as neighbours.
        if (c == kSoftHyphen) continue;
        previous = c;
        width = needed;
        int32_t blank = advance - left - ink;
        // The blank between a glyph's ink and the end of its advance, never negative; a glyph
        // without ink, such as a space, has none.
        gap = ink == 0 ? 0 : (blank > 0 ? blank : 0);
    }
    // Both outputs at the end tell next_line_length that the whole range fits.
    return finish(end, end, true);
}

// Fits the text at full width first and looks at the ellipsis only if some bytes are left over.
// The results stay zero when count is 0 or the ellipsis is not narrower than the width.
int fit_text_with_ellipsis(GravuGraphics *graphics, int32_t *out_width, int32_t *out_advance,
                           int32_t *out_bytes, int32_t max_width, const char *family, int32_t size,
                           int32_t flags, int32_t letter_spacing, char mode, int32_t start,
                           int32_t count, int32_t total, const char *text) {
    int32_t width = 0, advance = 0, bytes = 0;
    if (count != 0) {
        int32_t used = 0, full = 0;
        int32_t n = Ov_Gui_LattixFont_FitText(graphics, family, size, flags, letter_spacing,
                                              max_width, &used, &full, start, count, total, text);
        if (n == count) {
            width = used;
            advance = full;
            bytes = n;
        } else if (mode == kOvLineModeEllipsis) {
            int32_t ellipsis_advance = 0;
            int32_t ellipsis =
                Ov_Gui_LattixFont_MeasureText(graphics, family, size, flags, letter_spacing,
                                              kEllipsisBytes, kEllipsis, &ellipsis_advance);
            // An ellipsis exactly as wide as the line is refused too, as it would leave no room
            // for text.
            if (ellipsis < max_width) {
                int32_t used2 = 0, full2 = 0;
                // The second fit runs in the reduced width: with 100 available and an ellipsis of
                // 12 the text gets 88, and if it uses 80 the total is 92.
                bytes = Ov_Gui_LattixFont_FitText(graphics, family, size, flags, letter_spacing,
                                                  max_width - ellipsis, &used2, &full2, start,
                                                  count, total, text);
                width = ellipsis + used2;
                // The ellipsis starts where the fitted text's used width ends, so its own advance
                // is added to that.
                advance = used2 + ellipsis_advance;
            }
        } else {
            width = used;
            advance = used;
            bytes = n;
        }
    }
    if (out_width) *out_width = width;
    if (out_advance) *out_advance = advance;
    if (out_bytes) *out_bytes = bytes;
    return 0;
}

// Cuts the range at the first mandatory break, then either fits it with an ellipsis or searches
// for a break. The result is a byte count relative to start, whereas find_line_break works with
// offsets into the whole text.
int32_t next_line_length(GravuGraphics *graphics, int32_t max_width, const char *family,
                         int32_t size, int32_t flags, int32_t letter_spacing, char mode,
                         int32_t start, int32_t remaining, int32_t total, const char *text) {
    if (remaining == 0 || total == 0 || !text) return 0;
    // The range must lie inside total; a bad one is reported and gives an empty line.
    if (start < 0 || remaining < 0 || total < start + remaining) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return 0;
    }
    int32_t run = remaining;
    for (int32_t i = start; i < start + remaining; i++) {
        if (uifwk_is_mandatory_break(uifwk_utf8_decode(text + i))) {
            // The break character itself is not counted: "AB" before a line feed gives a run of 2,
            // and a range that begins with one gives 0.
            run = i - start;
            break;
        }
    }
    if (mode == kOvLineModeEllipsis) {
        int32_t bytes = 0;
        // The returned bytes exclude the ellipsis, and neither the locale nor the break rules play
        // a part in this mode.
        fit_text_with_ellipsis(graphics, nullptr, nullptr, &bytes, max_width, family, size, flags,
                               letter_spacing, mode, start, run, total, text);
        return bytes;
    }
    uint32_t locale = prv_locale(graphics);
    uint16_t font = Ov_Gui_LattixFont_Select(graphics, family, size, flags);
    if (font == 0) return 0;
    int32_t brk = 0, overflow = 0, hyphen = kHyphenUnknown;
    bool found = find_line_break(max_width, graphics, font, letter_spacing, locale, start, run,
                                 text, &brk, &overflow, &hyphen);
    // No break was possible, so the line is cut at the first character that did not fit. This is 0
    // when even the first one is too wide.
    if (!found) return overflow - start;
    // The overflow position reaches the end of the run only when everything fitted.
    if (overflow == start + run) return run;
    // A word that cannot fit a line of its own is split where this line is full.
    int32_t rest = start + remaining - brk;
    // Asks whether the text after the break fits a line or can itself be broken. With room for ten
    // equal-width characters, "go home again" breaks after 8 bytes because "again" fits the next
    // line. "go incomprehensible" does not pass, so 10 bytes are returned and the line is filled
    // with "go incompr".
    if (!find_line_break(max_width, graphics, font, letter_spacing, locale, brk, rest, text,
                         nullptr, nullptr, &hyphen)) {
        return overflow - start;
    }
    return brk - start;
}

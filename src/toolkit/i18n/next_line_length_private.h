// Line breaking and ellipsis fitting of UTF-8 text within a width, with break rules per locale.
#pragma once

#include <cstdint>

struct GravuGraphics;

// Mode character of a one-line text that ends in an ellipsis when it does not fit.
constexpr char kOvLineModeEllipsis = 'S';

// The bytes from start that form the next line (0 when nothing can be placed).
int32_t next_line_length(GravuGraphics *graphics, int32_t max_width, const char *family,
                         int32_t size, int32_t flags, int32_t letter_spacing, char mode,
                         int32_t start, int32_t remaining, int32_t total, const char *text);
// Walks the range until it overflows the width: true when it fits whole or a break opportunity
// was found (the outputs, when given, hold the break and overflow positions); false when it
// overflowed with no opportunity. The hyphen width (-1: not known yet) is kept between calls.
bool find_line_break(int32_t max_width, GravuGraphics *graphics, uint16_t font,
                     int32_t letter_spacing, uint32_t locale, int32_t start, int32_t count,
                     const char *text, int32_t *out_break, int32_t *out_overflow,
                     int32_t *in_out_hyphen_width);
// What to draw of a range that may have to end in an ellipsis: the width, the pen's advance
// and the bytes (the caller draws those bytes, then the ellipsis in mode 'S'). Always 0.
int fit_text_with_ellipsis(GravuGraphics *graphics, int32_t *out_width, int32_t *out_advance,
                           int32_t *out_bytes, int32_t max_width, const char *family, int32_t size,
                           int32_t flags, int32_t letter_spacing, char mode, int32_t start,
                           int32_t count, int32_t total, const char *text);
// Character classes of the break rules (code points above U+FFFF are in none).
bool uifwk_is_mandatory_break(uint32_t code_point);

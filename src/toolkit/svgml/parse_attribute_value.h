// The value types of attributes: their sizes and special values, the parsers that turn markup
// text into field bytes and the formatters that turn field bytes back into text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/svgml/svgml.h"

// The largest value any type takes (a transform).
constexpr size_t kSvgmlValueBufferSize = 40;

// One row of the value type table.
struct SvgmlValueType {
    uint8_t size;
    const void *unset; // null when the type has no such value
    const void *inherit;
    const void *none;
    const char *error; // reported when a text does not parse; null: no report
};
const SvgmlValueType *value_type_row(uint32_t type);
uint32_t value_type_size(uint32_t type);
bool value_is_unset(uint32_t type, const void *value);
// Writes the type's unset value (for "value": a null text pointer).
void value_set_unset(uint32_t type, void *value);

// Parses the text of an attribute of an element (0: none) into the buffer: 0 or a status
// (2 the element lacks the attribute, 22 invalid, 45 unterminated name, 84 buffer too small).
// White space of the markup's values: space, tab, line feed and carriage return.
bool value_is_space(char c);

int parse_attribute_value(svgml *view, int32_t element, GravuAttributeCode code, const char *text,
                          int length, void *out, size_t capacity);
// The text form of a value: 0, 84 when cut, 22 for a bad type or code.
int attribute_value_to_text(svgml *view, int32_t element, GravuAttributeCode code,
                            const void *value, char *buffer, size_t size);

// Reports an attribute error while the view is being read (state bit 2) and returns the status;
// a non-zero status becomes the document's parse error when none is set. A negative detail
// length means the detail is a whole string.
int report_attribute_error(svgml *view, uint16_t element_name, int status, const char *message,
                           const char *detail, int detail_length);

// Type parsers (view, text, length, out) answer 0, 22 or 45; formatters (view, value, buffer,
// size) answer 0 or 84.
int parse_enum_value(svgml *view, const char *text, int length, void *out);
int parse_short_value(svgml *view, const char *text, int length, void *out);
int parse_int_value(svgml *view, const char *text, int length, void *out);
int parse_event_value(svgml *view, const char *text, int length, void *out);
int parse_color_value(svgml *view, const char *text, int length, void *out);
int parse_fixed_value(svgml *view, const char *text, int length, void *out);
int parse_length_value(svgml *view, const char *text, int length, void *out);
int parse_name_value(svgml *view, const char *text, int length, void *out);
int parse_duration_value(svgml *view, const char *text, int length, void *out);
int parse_event_set_value(svgml *view, const char *text, int length, void *out);
int parse_keycode_value(svgml *view, const char *text, int length, void *out);
int parse_translate_value(svgml *view, const char *text, int length, void *out);
int parse_rotate_value(svgml *view, const char *text, int length, void *out);
int parse_scale_value(svgml *view, const char *text, int length, void *out);
int parse_transform_value(svgml *view, const char *text, int length, void *out);
int parse_easing_value(svgml *view, const char *text, int length, void *out);
int parse_shortfixed_value(svgml *view, const char *text, int length, void *out);
int parse_trigger_value(svgml *view, const char *text, int length, void *out);
int parse_type_value(svgml *view, const char *text, int length, void *out);
int format_value(svgml *view, uint32_t type, const void *value, char *buffer, size_t size);
int format_length_value(int32_t length, char *buffer, size_t size);
int format_event_set_value(uint32_t set, char *buffer, size_t size);

// An easing text as four 16.16 control values (0x80000000 for unset ones), for the system apps.
int parse_easing(const char *text, int32_t *x1, int32_t *y1, int32_t *x2, int32_t *y2);

// Text helpers shared with the writer: a value / scale with the given decimals, and the same
// with trailing zeros and a trailing "." removed.
void format_decimal(char *out, size_t size, int64_t value, int64_t scale, int decimals);
void format_trimmed(char *out, size_t size, int64_t value, int64_t scale, int decimals);

// Style rules: `style` records with compiled selectors and declarations, matching and applying
// them to elements without overriding attributes already set, and the getters of an element's
// effective (inherited) text style.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Layout of the `style` record.
enum : uint32_t {
    kStyleSelector = 14,
    kStyleWordBytes = 16,
    kStyleStringBytes = 18,
    kStyleSpecificity = 20,
    kStyleDeclarations = 22,
    kStyleFlags = 23,
    kStyleNext = 24,
    kStyleArea = 28,
};
// A declaration whose name is not in the attribute table carries this bit and the position of
// its name in the string area.
constexpr uint32_t kStyleNamedSlot = 0x80000000u;

int parse_selector(svgml *view, int32_t style, const char *text, int length);
// Makes room for extra bytes of words or text (slack is added when the record grows); with 0
// the record is trimmed to what it holds. 0 or 22.
int size_style_record(svgml *view, int32_t style, uint32_t extra);
// Adds a declaration slot for an attribute name (in the table or not): 0 or 22.
int add_style_declaration(svgml *view, int32_t style, const char *name);
// Stores the value text in the last declaration slot: 0 or a status.
int set_style_declaration_value(svgml *view, int32_t style, const char *text, int length);
int apply_styles(svgml *view, GravuHandle element);
// The index-th declaration (0 first): its name, and its value type and value (text for values
// kept as text, as type "value").
int get_style_declaration(const uint8_t *style, int index, const char **out_name,
                          uint32_t *out_type, uint32_t *out_value, const char **out_text);
const char *style_selector_text(svgml *view, const uint8_t *style);

// Effective text style of an element, up through the parents that carry a text style.
const char *get_font_family(svgml *view, int32_t element);
int32_t get_font_size(svgml *view, int32_t element);
int32_t get_min_font_size(svgml *view, int32_t element);
int32_t get_font_step_size(svgml *view, int32_t element);
int32_t get_line_increment(svgml *view, int32_t element);
int32_t get_font_weight(svgml *view, int32_t element);
int32_t get_text_style_flags(svgml *view, int32_t element);
int32_t get_letter_spacing(svgml *view, int32_t element);

// Measurements of a `text` element with its effective style: width, advance, vertical offset,
// the font size used and the bytes that fit. 22 for another kind or without a renderer.
int get_text_metrics(svgml *view, int32_t element, int32_t *out_width, int32_t *out_advance,
                     int32_t *out_vertical_offset, int32_t *out_size, int32_t *out_bytes);
// The layout of a `textArea` within its box (or the wrap width when given): the line
// increment, the width laid out in, the block height and the bytes laid out (the answer).
int32_t get_text_layout(svgml *view, int32_t element, int32_t *out_line_height, int32_t *out_width,
                        int32_t *out_height, int32_t wrap_width, uint32_t flags);

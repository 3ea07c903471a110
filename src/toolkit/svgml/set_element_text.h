// Element texts: the inline UTF-8 buffers of `text` and `textArea` records, cut without
// splitting a character, grown while the view may be edited, localised through the app's
// string tables, and texts with character entities decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Text fields of a text record (`text` or `textArea`).
bool is_text_kind(GravuElementCode code);
uint32_t text_buffer_position(GravuElementCode code);
int16_t text_capacity(const uint8_t *record);
int16_t text_length(const uint8_t *record);
char *text_buffer(uint8_t *record);
bool text_is_unset(const uint8_t *record);
// The record size a text record needs for a capacity (and, for a textArea, its row cache).
uint32_t text_record_size(const uint8_t *record, int32_t capacity);

// Sets the text of a `text` or `textArea` (a null text stores the unset text): 0, 84 when the
// text was cut, or an error.
int set_element_text(svgml *view, int32_t element, const char *text, int32_t length,
                     uint16_t element_name);
int resize_text_buffer(svgml *view, int32_t element, int32_t capacity);
int localise_element_text(svgml *view, int32_t element);
// Cuts a text to fit its capacity at a character boundary: 0, 84 when cut, 22 for a broken
// UTF-8 sequence at the cut.
int fit_text_length(svgml *view, char *text, int32_t *length, int32_t capacity,
                    uint16_t element_name);
// The position of a `textArea`'s line table in its record, 0 when it has none.
uint32_t line_table_address(const uint8_t *record);
// Sets up a `textArea`'s line table again for its `cached-rows` (flag and reset values).
void reset_text_line_table(uint8_t *record);
// The layout caches of a text record become "not measured".
void drop_text_layout(uint8_t *record);
const char *resolve_text_ref(svgml *view, uint32_t reference);
// Copies a text decoding character entities: the output length, or -1.
int32_t decode_entities(svgml *view, char *out, int32_t capacity, const char *text, int32_t length);
// Encodes a code point as UTF-8 (1 to 6 bytes); the byte count.
int encode_utf8(uint32_t code, char *out);

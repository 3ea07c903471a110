// Character classes and case conversion of UTF-16 code units.
#pragma once

#include "js/engine/ecma_globals.h"

// Room for the longest case mapping of one code unit.
constexpr uint32_t LIT_MAXIMUM_OTHER_CASE_LENGTH = 3;

bool lit_char_is_white_space(ecma_char_t c);
bool lit_char_is_line_terminator(ecma_char_t c);
bool lit_char_is_identifier_start_character(ecma_char_t c);
bool lit_char_is_identifier_part_character(ecma_char_t c);
// The same tests on UTF-8 text; a four-byte sequence is never part of an identifier.
bool lit_char_is_identifier_start(const lit_utf8_byte_t *src_p);
bool lit_char_is_identifier_part(const lit_utf8_byte_t *src_p);
bool lit_char_is_octal_digit(ecma_char_t c);
bool lit_char_is_decimal_digit(ecma_char_t c);
bool lit_char_is_hex_digit(ecma_char_t c);
uint32_t lit_char_hex_to_int(ecma_char_t c);
bool lit_char_is_word_char(ecma_char_t c);
bool lit_read_code_unit_from_hex(const lit_utf8_byte_t *buf_p, lit_utf8_size_t number_of_characters,
                                 ecma_char_t *out_code_unit_p);
// Writes the mapping (one to three code units) and returns how many were written.
uint32_t lit_char_to_upper_case(ecma_char_t c, ecma_char_t *output_buffer_p, uint32_t buffer_size);
uint32_t lit_char_to_lower_case(ecma_char_t c, ecma_char_t *output_buffer_p, uint32_t buffer_size);

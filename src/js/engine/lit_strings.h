// UTF-8 and CESU-8 text: validation, code units and points, counting, conversion, hashing.
#pragma once

#include "js/engine/ecma_globals.h"

constexpr ecma_char_t LIT_UTF16_HIGH_SURROGATE_MIN = 0xd800;
constexpr ecma_char_t LIT_UTF16_HIGH_SURROGATE_MAX = 0xdbff;
constexpr ecma_char_t LIT_UTF16_LOW_SURROGATE_MIN = 0xdc00;
constexpr ecma_char_t LIT_UTF16_LOW_SURROGATE_MAX = 0xdfff;
constexpr lit_code_point_t LIT_UNICODE_CODE_POINT_MAX = 0x10ffff;
// Bytes of the longest CESU-8 code unit, and of a code point written as a surrogate pair.
constexpr uint32_t LIT_CESU8_MAX_BYTES_IN_CODE_UNIT = 3;
constexpr uint32_t LIT_CESU8_MAX_BYTES_IN_CODE_POINT = 6;
constexpr uint32_t LIT_UTF8_MAX_BYTES_IN_CODE_POINT = 4;

inline bool lit_is_code_point_utf16_high_surrogate(lit_code_point_t cp) {
    return cp >= LIT_UTF16_HIGH_SURROGATE_MIN && cp <= LIT_UTF16_HIGH_SURROGATE_MAX;
}
inline bool lit_is_code_point_utf16_low_surrogate(lit_code_point_t cp) {
    return cp >= LIT_UTF16_LOW_SURROGATE_MIN && cp <= LIT_UTF16_LOW_SURROGATE_MAX;
}
inline lit_code_point_t lit_convert_surrogate_pair_to_code_point(ecma_char_t high,
                                                                 ecma_char_t low) {
    return ((lit_code_point_t)(high - LIT_UTF16_HIGH_SURROGATE_MIN) << 10) +
           (lit_code_point_t)(low - LIT_UTF16_LOW_SURROGATE_MIN) + 0x10000u;
}

bool lit_is_valid_utf8_string(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);
bool lit_is_valid_cesu8_string(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);

// Length of a CESU-8 sequence by its lead byte (one, two or three).
lit_utf8_size_t lit_get_unicode_char_size_by_utf8_first_byte(lit_utf8_byte_t first_byte);
// Bytes that a code unit takes in CESU-8.
lit_utf8_size_t lit_code_unit_size(ecma_char_t code_unit);

ecma_char_t lit_utf8_read_next(const lit_utf8_byte_t **cursor_p);
ecma_char_t lit_utf8_read_prev(const lit_utf8_byte_t **cursor_p);
ecma_char_t lit_utf8_peek_next(const lit_utf8_byte_t *ptr);
ecma_char_t lit_utf8_peek_prev(const lit_utf8_byte_t *ptr);
void lit_utf8_incr(const lit_utf8_byte_t **cursor_p);
void lit_utf8_decr(const lit_utf8_byte_t **cursor_p);
ecma_char_t lit_cesu8_read_code_unit(const lit_utf8_byte_t *ptr, lit_utf8_size_t *size_p);
// Reads one UTF-8 code point (one to four bytes); returns the bytes read.
lit_utf8_size_t lit_read_code_point_from_utf8(const lit_utf8_byte_t *ptr, lit_utf8_size_t size,
                                              lit_code_point_t *cp_p);

lit_utf8_size_t lit_code_unit_to_utf8(ecma_char_t code_unit, lit_utf8_byte_t *buf);
lit_utf8_size_t lit_code_point_to_cesu8(lit_code_point_t cp, lit_utf8_byte_t *buf);
lit_utf8_size_t lit_code_point_to_utf8(lit_code_point_t cp, lit_utf8_byte_t *buf);

// Code units of a CESU-8 string (one per sequence).
lit_utf8_size_t lit_utf8_string_length(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);
// Code points of a CESU-8 string: a surrogate pair counts once.
lit_utf8_size_t lit_get_utf8_length_of_cesu8_string(const lit_utf8_byte_t *bytes,
                                                    lit_utf8_size_t size);
// UTF-8 size of a CESU-8 string: a surrogate pair takes four bytes instead of six.
lit_utf8_size_t lit_get_utf8_size_of_cesu8_string(const lit_utf8_byte_t *bytes,
                                                  lit_utf8_size_t size);
// Copies whole characters that fit, each surrogate pair as one four-byte sequence.
lit_utf8_size_t lit_convert_cesu8_string_to_utf8_string(const lit_utf8_byte_t *cesu8,
                                                        lit_utf8_size_t cesu8_size,
                                                        lit_utf8_byte_t *buf,
                                                        lit_utf8_size_t buf_size);
// Number of four-byte sequences in UTF-8 text.
lit_utf8_size_t lit_count_utf8_four_byte_sequences(const lit_utf8_byte_t *bytes,
                                                   lit_utf8_size_t size);

// True when string 1 sorts before string 2 by code units (a proper prefix is less).
bool lit_compare_utf8_strings_relational(const lit_utf8_byte_t *s1, lit_utf8_size_t size1,
                                         const lit_utf8_byte_t *s2, lit_utf8_size_t size2);

// The low 16 bits of FNV-1a over the bytes, continued from a previous hash.
uint16_t lit_utf8_string_hash_combine(uint16_t hash, const lit_utf8_byte_t *bytes,
                                      lit_utf8_size_t size);
uint16_t lit_utf8_string_calc_hash(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);

// Engine strings: direct and heap forms, canonical creation, counting, copying and comparison.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_magic.h"

// Direct strings: (payload << 5) | (kind << 3) | 5, the same word as their value.
constexpr uintptr_t ECMA_DIRECT_STRING_SHIFT = 5;
inline ecma_string_t *ecma_create_direct_string(ecma_direct_string_type_t kind, uint32_t payload) {
    return (ecma_string_t *)(((uintptr_t)payload << ECMA_DIRECT_STRING_SHIFT) |
                             ((uintptr_t)kind << 3) | 5u);
}
inline ecma_direct_string_type_t ecma_get_direct_string_type(const ecma_string_t *s) {
    return (ecma_direct_string_type_t)(((uintptr_t)s >> 3) & 3u);
}
inline uint32_t ecma_get_direct_string_value(const ecma_string_t *s) {
    return (uint32_t)((uintptr_t)s >> ECMA_DIRECT_STRING_SHIFT);
}
inline ecma_string_container_t ecma_string_get_container(const ecma_string_t *s) {
    return (ecma_string_container_t)(s->refs_and_container & ECMA_STRING_CONTAINER_MASK);
}

// Flags of ecma_string_get_chars.
enum : uint8_t {
    ECMA_STRING_FLAG_IS_ASCII = 0x1,
    ECMA_STRING_FLAG_MUST_BE_FREED = 0x2,
};

// Digits of the largest unsigned 32-bit number.
constexpr uint32_t ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32 = 10;

ecma_string_t *ecma_get_magic_string(lit_magic_string_id_t id);
ecma_string_t *ecma_new_ecma_string_from_magic_string_ex_id(uint32_t id);
ecma_string_t *ecma_new_ecma_string_from_utf8(const lit_utf8_byte_t *bytes, lit_utf8_size_t size);
ecma_string_t *ecma_new_ecma_string_from_utf8_converted_to_cesu8(const lit_utf8_byte_t *bytes,
                                                                 lit_utf8_size_t size);
ecma_string_t *ecma_new_ecma_string_from_uint32(uint32_t value);
ecma_string_t *ecma_new_ecma_length_string_from_uint32(uint32_t value); // value <= 65535
ecma_string_t *ecma_new_ecma_string_from_number(double num);
ecma_string_t *ecma_new_ecma_string_from_code_unit(ecma_char_t code_unit);

ecma_string_t *ecma_append_chars_to_string(ecma_string_t *string_p, const lit_utf8_byte_t *bytes,
                                           lit_utf8_size_t size, lit_utf8_size_t length);
ecma_string_t *ecma_append_magic_string_to_string(ecma_string_t *string_p,
                                                  lit_magic_string_id_t id);
ecma_string_t *ecma_concat_ecma_strings(ecma_string_t *first_p, ecma_string_t *second_p);
ecma_string_t *ecma_concat_ecma_strings_list(ecma_string_t **acc_p, ...);
ecma_string_t *ecma_string_substr(ecma_string_t *string_p, uint32_t start, uint32_t end);
ecma_string_t *ecma_string_trim(ecma_string_t *string_p);

// The CESU-8 bytes of a string. Number strings are written into a new heap buffer of exactly
// their digit count (flag 0x2: free it with qmem_heap_free_block and the size); flag 0x1, when
// the caller sets it, stays set only for ASCII text.
const lit_utf8_byte_t *ecma_string_get_chars(const ecma_string_t *string_p, lit_utf8_size_t *size_p,
                                             uint8_t *flags_p);
void ecma_string_free_chars(const lit_utf8_byte_t *chars_p, lit_utf8_size_t size, uint8_t flags);
// As above, writing number strings into a caller's buffer of at least 10 bytes instead.
const lit_utf8_byte_t *ecma_string_get_chars_buf(const ecma_string_t *string_p,
                                                 lit_utf8_size_t *size_p, lit_utf8_byte_t *buf);

lit_utf8_size_t ecma_string_get_size(const ecma_string_t *string_p);
lit_utf8_size_t ecma_string_get_length(const ecma_string_t *string_p);
lit_utf8_size_t ecma_string_get_utf8_size(const ecma_string_t *string_p);
lit_utf8_size_t ecma_string_get_utf8_length(const ecma_string_t *string_p);
// The caller sizes the buffer for the whole string.
lit_utf8_size_t ecma_string_copy_to_cesu8_buffer(const ecma_string_t *string_p,
                                                 lit_utf8_byte_t *buf, lit_utf8_size_t size);
lit_utf8_size_t ecma_string_copy_to_utf8_buffer(const ecma_string_t *string_p, lit_utf8_byte_t *buf,
                                                lit_utf8_size_t size);
lit_utf8_size_t ecma_substring_copy_to_cesu8_buffer(const ecma_string_t *string_p, uint32_t start,
                                                    uint32_t end, lit_utf8_byte_t *buf,
                                                    lit_utf8_size_t size);
lit_utf8_size_t ecma_substring_copy_to_utf8_buffer(const ecma_string_t *string_p, uint32_t start,
                                                   uint32_t end, lit_utf8_byte_t *buf,
                                                   lit_utf8_size_t size);
ecma_char_t ecma_string_get_char_at_pos(const ecma_string_t *string_p, uint32_t pos);

double ecma_string_to_number(const ecma_string_t *string_p);
uint32_t ecma_string_get_array_index(const ecma_string_t *string_p);
lit_magic_string_id_t ecma_get_string_magic(const ecma_string_t *string_p);
uint16_t ecma_string_hash(const ecma_string_t *string_p);
bool ecma_string_is_empty(const ecma_string_t *string_p);
bool ecma_string_is_length(const ecma_string_t *string_p);
bool ecma_compare_ecma_string_to_magic_id(const ecma_string_t *string_p, lit_magic_string_id_t id);

bool ecma_compare_ecma_strings(const ecma_string_t *a, const ecma_string_t *b);
bool ecma_compare_ecma_non_direct_strings(const ecma_string_t *a, const ecma_string_t *b);
bool ecma_compare_ecma_strings_relational(const ecma_string_t *a, const ecma_string_t *b);
// The code-unit order of two strings: below 0, 0 or above 0.
int32_t ecma_compare_ecma_strings_order(const ecma_string_t *a, const ecma_string_t *b);

// Property names: a 16-bit value plus a 2-bit name type; a record gains one reference.
uint8_t ecma_string_to_property_name(ecma_string_t *string_p, uint16_t *name_cp_p);

uint32_t ecma_uint32_digit_count(uint32_t value);
size_t ecma_string_record_size(const ecma_string_t *string_p);

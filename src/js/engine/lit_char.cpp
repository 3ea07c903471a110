// Character classes and case conversion of UTF-16 code units.
#include "js/engine/lit_char.h"

#include "js/engine/lit_strings.h"

namespace {

// Case mapping that yields several code units; only the first count entries of result are
// meaningful, at most three.
struct lit_case_multi_t {
    uint16_t code_unit;
    uint8_t count;
    uint16_t result[3];
};

#include "js/engine/lit_unicode_tables.inc"

// Binary search over pairs of first code unit and length, so the table must be sorted and its
// ranges must not overlap. A pair {0x100, 3} matches 0x100 to 0x102; the end is computed in 32
// bits, so a range reaching 0xffff does not wrap.
template <size_t N> bool prv_search_ranges(const uint16_t (&ranges)[N][2], ecma_char_t c) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < ranges[mid][0])
            hi = mid;
        else if (c >= (uint32_t)ranges[mid][0] + ranges[mid][1])
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

template <size_t N> bool prv_search_chars(const uint16_t (&chars)[N], ecma_char_t c) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < chars[mid])
            hi = mid;
        else if (c > chars[mid])
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

// Looks in the multi-unit table first by linear scan, then in singles by binary search, which
// needs singles sorted by source unit. Returns the number of units written. The single-unit paths
// ignore size, so out must hold at least one unit.
template <size_t NS, size_t NM>
uint32_t prv_convert_case(const uint16_t (&singles)[NS][2], const lit_case_multi_t (&multi)[NM],
                          ecma_char_t c, ecma_char_t *out, uint32_t size) {
    for (size_t i = 0; i < NM; i++) {
        if (multi[i].code_unit == c) {
            uint32_t n = multi[i].count;
            // A short buffer truncates the expansion: a three-unit result with size 2 writes two
            // units and returns 2.
            if (n > size) n = size;
            for (uint32_t k = 0; k < n; k++) out[k] = multi[i].result[k];
            return n;
        }
    }
    size_t lo = 0, hi = NS;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < singles[mid][0])
            hi = mid;
        else if (c > singles[mid][0])
            lo = mid + 1;
        else {
            out[0] = singles[mid][1];
            return 1;
        }
    }
    out[0] = c;
    return 1;
}

inline bool prv_is_ascii_letter(ecma_char_t c) {
    // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 0x61, while '[' (0x5b)
    // becomes 0x7b, just past 'z', and is rejected.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

} // namespace

bool lit_char_is_white_space(ecma_char_t c) {
    // 0x0a and 0x0d are left out because lit_char_is_line_terminator handles them.
    if (c < 0x80) return c == 0x09 || c == 0x0b || c == 0x0c || c == 0x20;
    return c == 0xa0 || c == 0x1680 || c == 0x180e || (c >= 0x2000 && c <= 0x200b) || c == 0x202f ||
           c == 0x205f || c == 0x3000 || c == 0xfeff;
}

bool lit_char_is_line_terminator(ecma_char_t c) {
    return c == 0x0a || c == 0x0d || c == 0x2028 || c == 0x2029;
}

bool lit_char_is_identifier_start_character(ecma_char_t c) {
    if (c < 0x80) return prv_is_ascii_letter(c) || c == '$' || c == '_';
    return prv_search_ranges(lit_unicode_letter_ranges, c) ||
           prv_search_chars(lit_unicode_letter_chars, c);
}

bool lit_char_is_identifier_part_character(ecma_char_t c) {
    if (c < 0x80)
        return prv_is_ascii_letter(c) || c == '$' || c == '_' || lit_char_is_decimal_digit(c);
    return lit_char_is_identifier_start_character(c) ||
           prv_search_ranges(lit_unicode_id_part_ranges, c) ||
           prv_search_chars(lit_unicode_id_part_chars, c);
}

bool lit_char_is_identifier_start(const lit_utf8_byte_t *src_p) {
    // A lead byte of the form 11110xxx starts a four-byte UTF-8 sequence, whose code point does
    // not fit in one UTF-16 unit, so it is rejected before decoding.
    if ((*src_p & 0xf8) == 0xf0) return false;
    return lit_char_is_identifier_start_character(lit_utf8_peek_next(src_p));
}

bool lit_char_is_identifier_part(const lit_utf8_byte_t *src_p) {
    if ((*src_p & 0xf8) == 0xf0) return false;
    return lit_char_is_identifier_part_character(lit_utf8_peek_next(src_p));
}

bool lit_char_is_octal_digit(ecma_char_t c) {
    return c >= '0' && c <= '7';
}

bool lit_char_is_decimal_digit(ecma_char_t c) {
    return c >= '0' && c <= '9';
}

bool lit_char_is_hex_digit(ecma_char_t c) {
    return lit_char_is_decimal_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The caller must have checked the digit, since nothing is validated here. Testing from the
// highest range down makes one comparison per range enough: 'f' gives 102 - 87 = 15, 'A' gives 65
// - 55 = 10.
uint32_t lit_char_hex_to_int(ecma_char_t c) {
    if (c >= 'a') return (uint32_t)c - 87;
    if (c >= 'A') return (uint32_t)c - 55;
    return (uint32_t)c - 48;
}

bool lit_char_is_word_char(ecma_char_t c) {
    return prv_is_ascii_letter(c) || lit_char_is_decimal_digit(c) || c == '_';
}

// Stops at the first byte that is not a hex digit and then leaves the output untouched. Zero
// characters succeed with value 0.
bool lit_read_code_unit_from_hex(const lit_utf8_byte_t *buf_p, lit_utf8_size_t number_of_characters,
                                 ecma_char_t *out_code_unit_p) {
    ecma_char_t value = 0;
    for (lit_utf8_size_t i = 0; i < number_of_characters; i++) {
        if (!lit_char_is_hex_digit(buf_p[i])) return false;
        // Each digit shifts the earlier ones up four bits: "00e9" goes 0, 0, 0xe, 0xe9. Beyond
        // four digits, the cast drops the highest bits.
        value = (ecma_char_t)((value << 4) | lit_char_hex_to_int(buf_p[i]));
    }
    *out_code_unit_p = value;
    return true;
}

// Returns the count of units written, which can exceed one outside ASCII. The ASCII path never
// reads buffer_size, so room for one unit is required.
uint32_t lit_char_to_upper_case(ecma_char_t c, ecma_char_t *output_buffer_p, uint32_t buffer_size) {
    if (c < 0x80) {
        output_buffer_p[0] = (c >= 'a' && c <= 'z') ? (ecma_char_t)(c - 32) : c;
        return 1;
    }
    return prv_convert_case(lit_unicode_to_upper_singles, lit_unicode_to_upper_multi, c,
                            output_buffer_p, buffer_size);
}

uint32_t lit_char_to_lower_case(ecma_char_t c, ecma_char_t *output_buffer_p, uint32_t buffer_size) {
    if (c < 0x80) {
        output_buffer_p[0] = (c >= 'A' && c <= 'Z') ? (ecma_char_t)(c + 32) : c;
        return 1;
    }
    return prv_convert_case(lit_unicode_to_lower_singles, lit_unicode_to_lower_multi, c,
                            output_buffer_p, buffer_size);
}

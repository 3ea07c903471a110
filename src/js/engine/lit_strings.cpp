// UTF-8 and CESU-8 text: validation, code units and points, counting, conversion, hashing.
#include "js/engine/lit_strings.h"

#include <cstring>

namespace {

// The standard 32-bit FNV-1a start value. Hashing keeps only its low 16 bits, 0x9dc5.
constexpr uint32_t LIT_FNV_OFFSET_BASIS = 2166136261u;
// Modulo 65536 this multiplier acts as 403, the part that affects the 16-bit result.
constexpr uint32_t LIT_FNV_PRIME = 16777619u;

// Matches bytes 0x80 to 0xbf, which never start a character. This lets lit_utf8_decr find a
// character's start when moving backwards.
inline bool prv_is_continuation(lit_utf8_byte_t b) {
    return (b & 0xc0) == 0x80;
}

} // namespace

// Decodes each sequence and rejects stray continuation bytes, truncated or overlong sequences,
// code points that are too large, and surrogate pairs written as two sequences. Empty text is
// valid.
bool lit_is_valid_utf8_string(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    const lit_utf8_byte_t *end = bytes + size;
    bool prev_was_high_surrogate = false;
    while (bytes < end) {
        lit_utf8_byte_t c = *bytes++;
        if (c < 0x80) {
            // The flag concerns directly adjacent sequences only, so a high and a low surrogate
            // with an ASCII character between them are two tolerated lone ones.
            prev_was_high_surrogate = false;
            continue;
        }
        uint32_t extra;
        // min is the smallest code point that needs this many bytes. It exposes overlong forms: C0
        // 80 decodes to 0, below 0x80, and is rejected.
        lit_code_point_t cp, min;
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
            min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
            min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Must precede the loop, which reads extra bytes without checking for the end.
        if ((lit_utf8_size_t)(end - bytes) < extra) return false;
        for (uint32_t i = 0; i < extra; i++) {
            if (!prv_is_continuation(bytes[i])) return false;
            cp = (cp << 6) | (bytes[i] & 0x3f);
        }
        bytes += extra;
        // The upper limit matters for four-byte sequences: F4 90 80 80 has a valid shape but
        // decodes to 0x110000.
        if (cp < min || cp > LIT_UNICODE_CODE_POINT_MAX) return false;
        // A pair of encoded surrogates belongs in CESU-8, not UTF-8; a lone one is tolerated.
        bool is_high = lit_is_code_point_utf16_high_surrogate(cp);
        // ED A0 BD alone passes, but followed by ED B8 80 it is rejected, since that pair must be
        // written as F0 9F 98 80.
        if (prev_was_high_surrogate && lit_is_code_point_utf16_low_surrogate(cp)) return false;
        prev_was_high_surrogate = is_high;
    }
    return true;
}

// Differs from the UTF-8 check in two ways: four-byte sequences are refused, and surrogates are
// accepted in any arrangement, as each sequence stands for one code unit.
bool lit_is_valid_cesu8_string(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    const lit_utf8_byte_t *end = bytes + size;
    while (bytes < end) {
        lit_utf8_byte_t c = *bytes++;
        if (c < 0x80) continue;
        uint32_t extra;
        lit_code_point_t cp, min;
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
            min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
            min = 0x800;
        } else {
            return false;
        }
        if ((lit_utf8_size_t)(end - bytes) < extra) return false;
        for (uint32_t i = 0; i < extra; i++) {
            if (!prv_is_continuation(bytes[i])) return false;
            cp = (cp << 6) | (bytes[i] & 0x3f);
        }
        bytes += extra;
        // No upper limit is needed, because three bytes carry at most 16 bits.
        if (cp < min) return false;
    }
    return true;
}

// Expects the first byte of a CESU-8 character; whatever is not a one- or two-byte lead counts as
// 3.
lit_utf8_size_t lit_get_unicode_char_size_by_utf8_first_byte(lit_utf8_byte_t first_byte) {
    if (first_byte < 0x80) return 1;
    if ((first_byte & 0xe0) == 0xc0) return 2;
    return 3;
}

lit_utf8_size_t lit_code_unit_size(ecma_char_t code_unit) {
    if (code_unit < 0x80) return 1;
    if (code_unit < 0x800) return 2;
    return 3;
}

// Reads up to three bytes with no end check or validation, so ptr must be at a complete CESU-8
// sequence. E2 82 AC gives 0x2000 | 0x80 | 0x2c = 0x20ac.
ecma_char_t lit_cesu8_read_code_unit(const lit_utf8_byte_t *ptr, lit_utf8_size_t *size_p) {
    lit_utf8_byte_t c = ptr[0];
    if (c < 0x80) {
        *size_p = 1;
        return c;
    }
    if ((c & 0xe0) == 0xc0) {
        *size_p = 2;
        return (ecma_char_t)(((c & 0x1f) << 6) | (ptr[1] & 0x3f));
    }
    *size_p = 3;
    return (ecma_char_t)(((c & 0x0f) << 12) | ((ptr[1] & 0x3f) << 6) | (ptr[2] & 0x3f));
}

ecma_char_t lit_utf8_read_next(const lit_utf8_byte_t **cursor_p) {
    lit_utf8_size_t size;
    ecma_char_t ch = lit_cesu8_read_code_unit(*cursor_p, &size);
    *cursor_p += size;
    return ch;
}

// Must not be called at the start of the text: the loop steps back before its first test and stops
// only at a byte that begins a character.
void lit_utf8_decr(const lit_utf8_byte_t **cursor_p) {
    const lit_utf8_byte_t *p = *cursor_p;
    do {
        p--;
    } while (prv_is_continuation(*p));
    *cursor_p = p;
}

void lit_utf8_incr(const lit_utf8_byte_t **cursor_p) {
    *cursor_p += lit_get_unicode_char_size_by_utf8_first_byte(**cursor_p);
}

// Leaves the cursor on the character it returns, so repeated calls walk backwards through the
// text.
ecma_char_t lit_utf8_read_prev(const lit_utf8_byte_t **cursor_p) {
    lit_utf8_decr(cursor_p);
    lit_utf8_size_t size;
    return lit_cesu8_read_code_unit(*cursor_p, &size);
}

ecma_char_t lit_utf8_peek_next(const lit_utf8_byte_t *ptr) {
    lit_utf8_size_t size;
    return lit_cesu8_read_code_unit(ptr, &size);
}

// ptr is a local copy, so the caller's position does not move.
ecma_char_t lit_utf8_peek_prev(const lit_utf8_byte_t *ptr) {
    return lit_utf8_read_prev(&ptr);
}

// Returns the number of bytes used. A CESU-8 surrogate pair is not joined here: the result is its
// first half, with a size of 3.
lit_utf8_size_t lit_read_code_point_from_utf8(const lit_utf8_byte_t *ptr, lit_utf8_size_t size,
                                              lit_code_point_t *cp_p) {
    lit_utf8_byte_t c = ptr[0];
    if ((c & 0xf8) == 0xf0 && size >= 4) {
        *cp_p = ((lit_code_point_t)(c & 0x07) << 18) | ((lit_code_point_t)(ptr[1] & 0x3f) << 12) |
                ((lit_code_point_t)(ptr[2] & 0x3f) << 6) | (ptr[3] & 0x3f);
        return 4;
    }
    lit_utf8_size_t n;
    *cp_p = lit_cesu8_read_code_unit(ptr, &n);
    return n;
}

// Needs room for three bytes. Surrogates are encoded like other units, which is what makes the
// output CESU-8.
lit_utf8_size_t lit_code_unit_to_utf8(ecma_char_t cu, lit_utf8_byte_t *buf) {
    if (cu < 0x80) {
        buf[0] = (lit_utf8_byte_t)cu;
        return 1;
    }
    if (cu < 0x800) {
        buf[0] = (lit_utf8_byte_t)(0xc0 | (cu >> 6));
        buf[1] = (lit_utf8_byte_t)(0x80 | (cu & 0x3f));
        return 2;
    }
    buf[0] = (lit_utf8_byte_t)(0xe0 | (cu >> 12));
    buf[1] = (lit_utf8_byte_t)(0x80 | ((cu >> 6) & 0x3f));
    buf[2] = (lit_utf8_byte_t)(0x80 | (cu & 0x3f));
    return 3;
}

// Needs room for six bytes, as a code point above 0xffff becomes two three-byte surrogates.
lit_utf8_size_t lit_code_point_to_cesu8(lit_code_point_t cp, lit_utf8_byte_t *buf) {
    if (cp <= 0xffff) return lit_code_unit_to_utf8((ecma_char_t)cp, buf);
    // The remaining 20 bits are divided into two halves of ten: 0x1f600 leaves 0xf600, giving
    // 0xd83d and 0xde00.
    cp -= 0x10000;
    lit_utf8_size_t n =
        lit_code_unit_to_utf8((ecma_char_t)(LIT_UTF16_HIGH_SURROGATE_MIN + (cp >> 10)), buf);
    return n + lit_code_unit_to_utf8((ecma_char_t)(LIT_UTF16_LOW_SURROGATE_MIN + (cp & 0x3ff)),
                                     buf + n);
}

lit_utf8_size_t lit_code_point_to_utf8(lit_code_point_t cp, lit_utf8_byte_t *buf) {
    if (cp <= 0xffff) return lit_code_unit_to_utf8((ecma_char_t)cp, buf);
    buf[0] = (lit_utf8_byte_t)(0xf0 | (cp >> 18));
    buf[1] = (lit_utf8_byte_t)(0x80 | ((cp >> 12) & 0x3f));
    buf[2] = (lit_utf8_byte_t)(0x80 | ((cp >> 6) & 0x3f));
    buf[3] = (lit_utf8_byte_t)(0x80 | (cp & 0x3f));
    return 4;
}

// Counts UTF-16 code units, so a surrogate pair adds 2. The text must be valid CESU-8.
lit_utf8_size_t lit_utf8_string_length(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    lit_utf8_size_t length = 0;
    const lit_utf8_byte_t *end = bytes + size;
    while (bytes < end) {
        lit_utf8_byte_t c = *bytes;
        if (c < 0x80)
            bytes += 1;
        else if (c >= 0xc0 && c <= 0xdf)
            bytes += 2;
        else
            bytes += 3;
        length++;
    }
    return length;
}

namespace {

// Walks CESU-8 text and reports each surrogate pair once; returns code points and UTF-8 size.
void prv_measure_as_utf8(const lit_utf8_byte_t *bytes, lit_utf8_size_t size,
                         lit_utf8_size_t *points_p, lit_utf8_size_t *utf8_size_p) {
    const lit_utf8_byte_t *end = bytes + size;
    lit_utf8_size_t points = 0, utf8_size = 0;
    while (bytes < end) {
        lit_utf8_size_t n;
        ecma_char_t cu = lit_cesu8_read_code_unit(bytes, &n);
        // The end is tested before the next unit is read, so a high surrogate that closes the text
        // counts as a lone one.
        if (lit_is_code_point_utf16_high_surrogate(cu) && bytes + n < end) {
            lit_utf8_size_t n2;
            ecma_char_t next = lit_cesu8_read_code_unit(bytes + n, &n2);
            if (lit_is_code_point_utf16_low_surrogate(next)) {
                bytes += n + n2;
                points++;
                // A pair takes six bytes in CESU-8 but four in UTF-8. The letter "a" plus one pair
                // measures 7 bytes, 2 points and a UTF-8 size of 5.
                utf8_size += 4;
                continue;
            }
        }
        bytes += n;
        points++;
        utf8_size += n;
    }
    *points_p = points;
    *utf8_size_p = utf8_size;
}

} // namespace

lit_utf8_size_t lit_get_utf8_length_of_cesu8_string(const lit_utf8_byte_t *bytes,
                                                    lit_utf8_size_t size) {
    lit_utf8_size_t points, utf8_size;
    prv_measure_as_utf8(bytes, size, &points, &utf8_size);
    return points;
}

lit_utf8_size_t lit_get_utf8_size_of_cesu8_string(const lit_utf8_byte_t *bytes,
                                                  lit_utf8_size_t size) {
    lit_utf8_size_t points, utf8_size;
    prv_measure_as_utf8(bytes, size, &points, &utf8_size);
    return utf8_size;
}

// Returns the bytes written and adds no terminating zero. A lone surrogate is copied as its three
// bytes.
lit_utf8_size_t lit_convert_cesu8_string_to_utf8_string(const lit_utf8_byte_t *cesu8,
                                                        lit_utf8_size_t cesu8_size,
                                                        lit_utf8_byte_t *buf,
                                                        lit_utf8_size_t buf_size) {
    const lit_utf8_byte_t *end = cesu8 + cesu8_size;
    lit_utf8_size_t written = 0;
    while (cesu8 < end) {
        lit_utf8_size_t n;
        ecma_char_t cu = lit_cesu8_read_code_unit(cesu8, &n);
        lit_utf8_byte_t tmp[LIT_UTF8_MAX_BYTES_IN_CODE_POINT];
        lit_utf8_size_t out = 0;
        lit_utf8_size_t consumed = n;
        if (lit_is_code_point_utf16_high_surrogate(cu) && cesu8 + n < end) {
            lit_utf8_size_t n2;
            ecma_char_t next = lit_cesu8_read_code_unit(cesu8 + n, &n2);
            if (lit_is_code_point_utf16_low_surrogate(next)) {
                out =
                    lit_code_point_to_utf8(lit_convert_surrogate_pair_to_code_point(cu, next), tmp);
                consumed = n + n2;
            }
        }
        // Zero still means that no pair was joined, since a joined one sets out to 4.
        if (out == 0) {
            memcpy(tmp, cesu8, n);
            out = n;
        }
        // Stops before a character that does not fit whole: "a" plus a pair with a 4-byte buffer
        // writes 1 byte.
        if (written + out > buf_size) break;
        memcpy(buf + written, tmp, out);
        written += out;
        cesu8 += consumed;
    }
    return written;
}

// Counts lead bytes only. In valid UTF-8, each such sequence grows by two bytes when turned into
// CESU-8.
lit_utf8_size_t lit_count_utf8_four_byte_sequences(const lit_utf8_byte_t *bytes,
                                                   lit_utf8_size_t size) {
    lit_utf8_size_t count = 0;
    for (lit_utf8_size_t i = 0; i < size; i++) {
        if ((bytes[i] & 0xf8) == 0xf0) count++;
    }
    return count;
}

bool lit_compare_utf8_strings_relational(const lit_utf8_byte_t *s1, lit_utf8_size_t size1,
                                         const lit_utf8_byte_t *s2, lit_utf8_size_t size2) {
    // CESU-8 keeps the order of code units under a byte-wise comparison.
    lit_utf8_size_t common = size1 < size2 ? size1 : size2;
    int cmp = common == 0 ? 0 : memcmp(s1, s2, common);
    if (cmp != 0) return cmp < 0;
    // With equal common bytes the shorter text comes first; identical texts give false.
    return size1 < size2;
}

// Continuing the hash of "ab" over "c" equals hashing "abc" in one go. Empty input returns the
// hash unchanged.
uint16_t lit_utf8_string_hash_combine(uint16_t hash, const lit_utf8_byte_t *bytes,
                                      lit_utf8_size_t size) {
    // The low 16 bits of FNV-1a depend only on the low 16 bits of the running value, so the
    // stored 16-bit hash can be continued over appended bytes.
    uint32_t h = hash;
    for (lit_utf8_size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= LIT_FNV_PRIME;
    }
    return (uint16_t)h;
}

// For "a", 0x9dc5 ^ 0x61 is 0x9da4, and multiplying by the prime leaves 0x292c in the low 16 bits.
uint16_t lit_utf8_string_calc_hash(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    return lit_utf8_string_hash_combine((uint16_t)LIT_FNV_OFFSET_BASIS, bytes, size);
}

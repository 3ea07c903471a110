// Engine strings: direct and heap forms, canonical creation, counting, copying and comparison.
#include "js/engine/ecma_string.h"

#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"
#include "js/engine/qmem_heap.h"

#include <cstdarg>
#include <cstring>

namespace {

// Builds, reads, joins and compares the engine's strings, which are either direct words holding a
// type and a value or reference-counted records and descriptors in memory. Creation from text runs
// a fixed order of tests (built-in magic, decimal uint32, ex magic, then a record) so that one
// text has one form; equality, index and magic lookups rely on this and look at the form instead
// of the text. Readers get their bytes through ecma_string_get_chars_buf, which hides the form and
// renders numbers into the caller's buffer. Text is CESU-8, with size in bytes and length in code
// units, so equal size and length mean ASCII. Appending takes over the caller's reference to the
// first string.
constexpr uint32_t ECMA_SHORT_STRING_HEADER = sizeof(ecma_string_t);
constexpr uint32_t ECMA_LONG_STRING_HEADER = sizeof(ecma_long_string_t);
// Largest size the 16-bit size field of a short record can hold. The length in code units is at
// most the size, so it fits its own 16-bit field too.
constexpr uint32_t ECMA_SHORT_STRING_MAX_SIZE = 65535;

// The text lies directly behind the header. The string must be a short heap record, as the other
// forms keep no text at this offset.
inline const lit_utf8_byte_t *prv_short_chars(const ecma_string_t *s) {
    return (const lit_utf8_byte_t *)s + ECMA_SHORT_STRING_HEADER;
}
// A long record has its length field between the common header and the text, so its text starts
// further in than that of a short one.
inline const lit_utf8_byte_t *prv_long_chars(const ecma_string_t *s) {
    return (const lit_utf8_byte_t *)s + ECMA_LONG_STRING_HEADER;
}

// The number of a canonical decimal text of 0 to 4294967295, or false.
bool prv_parse_array_index_text(const lit_utf8_byte_t *bytes, lit_utf8_size_t size,
                                uint32_t *value_p) {
    // Refusing over-long text first leaves a single digit position at which the loop below can
    // overflow.
    if (size == 0 || size > ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32) return false;
    // A leading zero is canonical in "0" alone. "07" must stay ordinary text, since turning it
    // into the number 7 would make it equal to "7".
    if (bytes[0] == '0') {
        if (size != 1) return false;
        *value_p = 0;
        return true;
    }
    uint32_t value = 0;
    for (lit_utf8_size_t i = 0; i < size; i++) {
        if (!lit_char_is_decimal_digit(bytes[i])) return false;
        uint32_t digit = bytes[i] - '0';
        // Tests the last possible digit before adding it, because value * 10 + digit would wrap in
        // 32 bits. With 429496729 read so far, a 5 gives 4294967295 and passes, while a 6 is
        // refused.
        if (i == ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32 - 1 &&
            (value > 429496729u || (value == 429496729u && digit > 5))) {
            return false;
        }
        value = value * 10 + digit;
    }
    *value_p = value;
    return true;
}

// Makes a fixed-size pool chunk for a number or ex magic id too large for a direct string. The new
// string starts with one reference, owned by the caller; count and container share one 16-bit
// field. The hash must be the value-derived one that ecma_string_hash gives the direct form, not a
// hash of the text.
ecma_string_t *prv_alloc_descriptor(ecma_string_container_t container, uint16_t hash,
                                    uint32_t value) {
    ecma_string_t *s = (ecma_string_t *)qmem_alloc_pool_chunk(QMEM_STATS_STRING);
    s->refs_and_container = (uint16_t)(ECMA_STRING_REF_ONE | container);
    s->hash = hash;
    s->u.value = value;
    return s;
}

// A record for text that is none of the canonical direct or descriptor forms.
ecma_string_t *prv_new_record(const lit_utf8_byte_t *bytes, lit_utf8_size_t size,
                              lit_utf8_size_t length, uint16_t hash) {
    // The size alone picks the layout: 65535 bytes make a short record, 65536 a long one. Equality
    // depends on this, as it treats records of different containers as different text.
    if (size <= ECMA_SHORT_STRING_MAX_SIZE) {
        ecma_string_t *s =
            (ecma_string_t *)qmem_alloc_block(ECMA_SHORT_STRING_HEADER + size, QMEM_STATS_STRING);
        s->refs_and_container =
            (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_UTF8_STRING);
        s->hash = hash;
        s->u.short_str.size = (uint16_t)size;
        s->u.short_str.length = (uint16_t)length;
        memcpy((lit_utf8_byte_t *)s + ECMA_SHORT_STRING_HEADER, bytes, size);
        return s;
    }
    ecma_long_string_t *ls =
        (ecma_long_string_t *)qmem_alloc_block(ECMA_LONG_STRING_HEADER + size, QMEM_STATS_STRING);
    ls->header.refs_and_container =
        (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING);
    ls->header.hash = hash;
    // A long record keeps its byte size in the header's value, where a short one packs size and
    // length into the same union.
    ls->header.u.value = size;
    ls->length = length;
    memcpy((lit_utf8_byte_t *)ls + ECMA_LONG_STRING_HEADER, bytes, size);
    return &ls->header;
}

// The canonical string of non-empty text that is known not to be a built-in magic string.
// The canonical string of a text that is no built-in magic string, whose hash is known.
ecma_string_t *prv_new_string_not_magic(const lit_utf8_byte_t *bytes, lit_utf8_size_t size,
                                        uint16_t hash) {
    uint32_t index;
    // Digits come before the ex table, so an index text becomes a number string even if the ex
    // table holds the same text. ecma_string_get_array_index recognises number forms and nothing
    // else.
    if (prv_parse_array_index_text(bytes, size, &index))
        return ecma_new_ecma_string_from_uint32(index);
    uint32_t ex_id = lit_is_ex_utf8_string_magic(bytes, size);
    // An id at or above the table's count means that the text was not found.
    if (ex_id < lit_get_magic_string_ex_count())
        return ecma_new_ecma_string_from_magic_string_ex_id(ex_id);
    // The code units are counted only here, so text that ends in one of the forms above avoids
    // that walk.
    return prv_new_record(bytes, size, lit_utf8_string_length(bytes, size), hash);
}

// Size of a string record's block.
size_t prv_record_size(const ecma_string_t *s) {
    // The result must match the block as it was allocated or last grown, because freeing passes it
    // back to the heap. It is read from the record's own fields, so those have to be kept in step
    // with the block.
    switch (ecma_string_get_container(s)) {
    case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
        return ECMA_SHORT_STRING_HEADER + s->u.short_str.size;
    case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
        return ECMA_LONG_STRING_HEADER + s->u.value;
    default:
        return sizeof(ecma_string_t);
    }
}

} // namespace

// The string must not be a direct one: the container is read from memory that a direct string does
// not have.
size_t ecma_string_record_size(const ecma_string_t *string_p) {
    return prv_record_size(string_p);
}

// Gives the size of a number string without rendering it. For 4567 the second branch sets 3 digits
// and threshold 100, and since 4567 is at least 1000 the result is 4. Zero takes the first branch
// and counts as one digit.
uint32_t ecma_uint32_digit_count(uint32_t value) {
    // Start from 1, 3, 5, 7 or 9 digits at the thresholds and add one above ten times it.
    uint32_t digits, threshold;
    if (value < 100) {
        digits = 1;
        threshold = 1;
    } else if (value < 10000) {
        digits = 3;
        threshold = 100;
    } else if (value < 1000000) {
        digits = 5;
        threshold = 10000;
    } else if (value < 100000000) {
        digits = 7;
        threshold = 1000000;
    } else {
        digits = 9;
        threshold = 100000000;
    }
    // The largest product is 1000000000, which still fits in 32 bits. An exact power counts as the
    // longer number: 1000 has 4 digits.
    if (value >= threshold * 10u) digits++;
    return digits;
}

ecma_string_t *ecma_get_magic_string(lit_magic_string_id_t id) {
    return ecma_create_direct_string(ECMA_DIRECT_STRING_MAGIC, id);
}

// Ids that fit are stored in the word itself, larger ones in a descriptor. The hash is offset by
// LIT_MAGIC_STRING__NONE just as ecma_string_hash does for the direct form, which places ex ids
// after the built-in ones.
ecma_string_t *ecma_new_ecma_string_from_magic_string_ex_id(uint32_t id) {
    if (id <= ECMA_DIRECT_STRING_MAX_IMM)
        return ecma_create_direct_string(ECMA_DIRECT_STRING_MAGIC_EX, id);
    return prv_alloc_descriptor(ECMA_STRING_CONTAINER_MAGIC_STRING_EX,
                                (uint16_t)(id + LIT_MAGIC_STRING__NONE), id);
}

// One value must take the same form each time, or ecma_compare_ecma_strings would call two equal
// numbers different. The descriptor's hash is the low 16 bits: 70000 gives 4464.
ecma_string_t *ecma_new_ecma_string_from_uint32(uint32_t value) {
    if (value <= ECMA_DIRECT_STRING_MAX_IMM)
        return ecma_create_direct_string(ECMA_DIRECT_STRING_UINT, value);
    return prv_alloc_descriptor(ECMA_STRING_CONTAINER_UINT32_IN_DESC, (uint16_t)value, value);
}

ecma_string_t *ecma_new_ecma_length_string_from_uint32(uint32_t value) {
    return ecma_create_direct_string(ECMA_DIRECT_STRING_UINT, value);
}

// Takes CESU-8 text and returns a string the caller owns a reference to. "42" becomes a number
// string, while "042" fails the number test and goes on to the ex table and then to a record. The
// bytes are copied if a record is made, so the caller's buffer may be temporary.
ecma_string_t *ecma_new_ecma_string_from_utf8(const lit_utf8_byte_t *bytes, lit_utf8_size_t size) {
    // The hash, which a record needs anyway, rules most texts out of the magic strings.
    uint16_t hash = lit_utf8_string_calc_hash(bytes, size);
    if (lit_magic_string_hash_may_match(hash)) {
        lit_magic_string_id_t id = lit_is_utf8_string_magic(bytes, size);
        if (id != LIT_MAGIC_STRING__NONE) return ecma_get_magic_string(id);
    }
    return prv_new_string_not_magic(bytes, size, hash);
}

// Takes UTF-8, where characters above U+FFFF use four bytes, and writes the CESU-8 form straight
// into a new record, which spares a temporary buffer. Without such characters the two encodings
// agree, and the normal canonical path is used.
ecma_string_t *ecma_new_ecma_string_from_utf8_converted_to_cesu8(const lit_utf8_byte_t *bytes,
                                                                 lit_utf8_size_t size) {
    lit_utf8_size_t four_byte = lit_count_utf8_four_byte_sequences(bytes, size);
    if (four_byte == 0) return ecma_new_ecma_string_from_utf8(bytes, size);

    // Each four-byte character becomes a surrogate pair: two more bytes, two code units.
    lit_utf8_size_t cesu_size = size + 2 * four_byte;
    ecma_string_t *s;
    lit_utf8_byte_t *out;
    // The choice rests on the converted size, not the input size. An input of 65534 bytes with one
    // four-byte character grows to 65536 and so needs a long record.
    if (cesu_size <= ECMA_SHORT_STRING_MAX_SIZE) {
        s = (ecma_string_t *)qmem_alloc_block(ECMA_SHORT_STRING_HEADER + cesu_size,
                                              QMEM_STATS_STRING);
        s->refs_and_container =
            (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_UTF8_STRING);
        s->u.short_str.size = (uint16_t)cesu_size;
        out = (lit_utf8_byte_t *)s + ECMA_SHORT_STRING_HEADER;
    } else {
        ecma_long_string_t *ls = (ecma_long_string_t *)qmem_alloc_block(
            ECMA_LONG_STRING_HEADER + cesu_size, QMEM_STATS_STRING);
        s = &ls->header;
        s->refs_and_container =
            (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING);
        s->u.value = cesu_size;
        out = (lit_utf8_byte_t *)s + ECMA_LONG_STRING_HEADER;
    }
    const lit_utf8_byte_t *p = bytes, *end = bytes + size;
    lit_utf8_size_t pos = 0;
    while (p < end) {
        // The lead byte 11110xxx starts a four-byte sequence. The remaining-length test stops a
        // sequence cut off at the end from being decoded; its bytes are copied as they are. The
        // block was sized from lit_count_utf8_four_byte_sequences, so this loop must convert no
        // more sequences than that function counted.
        if ((*p & 0xf8) == 0xf0 && end - p >= 4) {
            lit_code_point_t cp;
            p += lit_read_code_point_from_utf8(p, (lit_utf8_size_t)(end - p), &cp);
            pos += lit_code_point_to_cesu8(cp, out + pos);
        } else {
            // Sequences of one to three bytes are the same in both encodings, so they can be moved
            // a byte at a time.
            out[pos++] = *p++;
        }
    }
    // Length and hash describe the converted text, so they can be filled in only after the loop.
    // The container was set at allocation and tells here which length field to use.
    lit_utf8_size_t length = lit_utf8_string_length(out, pos);
    if (ecma_string_get_container(s) == ECMA_STRING_CONTAINER_HEAP_UTF8_STRING)
        s->u.short_str.length = (uint16_t)length;
    else
        ((ecma_long_string_t *)s)->length = length;
    s->hash = lit_utf8_string_calc_hash(out, pos);
    return s;
}

// Whole numbers from 0 to 4294967295 skip formatting and become number strings. The other results
// are a magic string for NaN and the infinities, or a record with the printed text, such as "1.5".
ecma_string_t *ecma_new_ecma_string_from_number(double num) {
    // The range test comes before the cast, since converting an out-of-range double to uint32_t is
    // undefined in C++. NaN fails the first comparison, and 1.5 fails the last because it casts to
    // 1.
    if (num >= 0 && num <= 4294967295.0 && (double)(uint32_t)num == num) {
        // Negative zero passes num >= 0, so its sign is tested apart.
        if (num != 0.0 || !ecma_number_is_negative(num))
            return ecma_new_ecma_string_from_uint32((uint32_t)num);
    }
    if (ecma_number_is_nan(num)) return ecma_get_magic_string(LIT_MAGIC_STRING_NaN);
    if (ecma_number_is_infinity(num)) {
        return ecma_get_magic_string(num < 0 ? LIT_MAGIC_STRING__NEGATIVE_INFINITY_UL
                                             : LIT_MAGIC_STRING_Infinity);
    }
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_NUMBER];
    lit_utf8_size_t size = ecma_number_to_utf8_string(num, buf, sizeof(buf));
    // -0 prints as "0"; any other text is ASCII, so size and length are equal.
    if (size == 1 && buf[0] == '0') return ecma_new_ecma_string_from_uint32(0);
    return prv_new_record(buf, size, size, lit_utf8_string_calc_hash(buf, size));
}

// Goes through the general creation path, so a single character is canonical as well: the unit for
// '7' gives the number string 7, not a one-byte record.
ecma_string_t *ecma_new_ecma_string_from_code_unit(ecma_char_t code_unit) {
    lit_utf8_byte_t buf[LIT_CESU8_MAX_BYTES_IN_CODE_UNIT];
    lit_utf8_size_t size = lit_code_unit_to_utf8(code_unit, buf);
    return ecma_new_ecma_string_from_utf8(buf, size);
}

// The last reference is gone: the record is freed (without the mark of a literal, which only
// the context's end frees).
void ecma_destroy_ecma_string(ecma_string_t *string_p) {
    qmem_set_owner_mark(quoll_port_get_current_context(), string_p, false);
    switch (ecma_string_get_container(string_p)) {
    case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
    case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
        // The size argument is read from the record before the block is released. It is right for
        // appended strings too, because in-place growth updates the stored size.
        qmem_free_block(string_p, prv_record_size(string_p), QMEM_STATS_STRING);
        break;
    case ECMA_STRING_LITERAL_NUMBER:
        // Here the value field is an engine value owned by the string. It has to be released
        // first, while the chunk that holds it can still be read.
        ecma_free_value(string_p->u.value);
        qmem_free_pool_chunk(string_p, QMEM_STATS_STRING);
        break;
    default:
        qmem_free_pool_chunk(string_p, QMEM_STATS_STRING);
        break;
    }
}

// Returns the text and its byte size without allocating. The buffer must have room for
// ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32 bytes and is written for number strings alone; then the
// result equals buf and lasts as long as buf does. For heap records the result points into the
// record, so the caller must keep the string alive while using it. Use the size to find the end:
// records store no terminator.
const lit_utf8_byte_t *ecma_string_get_chars_buf(const ecma_string_t *s, lit_utf8_size_t *size_p,
                                                 lit_utf8_byte_t *buf) {
    if (ecma_is_direct_string(s)) {
        uint32_t value = ecma_get_direct_string_value(s);
        switch (ecma_get_direct_string_type(s)) {
        case ECMA_DIRECT_STRING_MAGIC:
            *size_p = lit_get_magic_string_size((lit_magic_string_id_t)value);
            return lit_get_magic_string_utf8((lit_magic_string_id_t)value);
        case ECMA_DIRECT_STRING_MAGIC_EX:
            *size_p = lit_get_magic_string_ex_size(value);
            return lit_get_magic_string_ex_utf8(value);
        default:
            *size_p = ecma_uint32_to_utf8_string(value, buf, ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32);
            return buf;
        }
    }
    switch (ecma_string_get_container(s)) {
    case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
        *size_p = s->u.short_str.size;
        return prv_short_chars(s);
    case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
        *size_p = s->u.value;
        return prv_long_chars(s);
    case ECMA_STRING_CONTAINER_MAGIC_STRING_EX:
        *size_p = lit_get_magic_string_ex_size(s->u.value);
        return lit_get_magic_string_ex_utf8(s->u.value);
    default:
        *size_p = ecma_uint32_to_utf8_string(s->u.value, buf, ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32);
        return buf;
    }
}

// Like ecma_string_get_chars_buf, but for callers without a buffer of their own. The flags go both
// ways: ECMA_STRING_FLAG_MUST_BE_FREED is added when the text was copied to the heap, and a caller
// that sets ECMA_STRING_FLAG_IS_ASCII beforehand finds it cleared if the text is not ASCII.
const lit_utf8_byte_t *ecma_string_get_chars(const ecma_string_t *s, lit_utf8_size_t *size_p,
                                             uint8_t *flags_p) {
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, size_p, buf);
    // A number was rendered into the local buffer, which ends with this call, so the digits move
    // to a heap block the caller must release.
    if (chars == buf) {
        lit_utf8_byte_t *copy = (lit_utf8_byte_t *)qmem_heap_alloc_block(*size_p);
        memcpy(copy, buf, *size_p);
        chars = copy;
        *flags_p |= ECMA_STRING_FLAG_MUST_BE_FREED;
    }
    if ((*flags_p & ECMA_STRING_FLAG_IS_ASCII) && ecma_string_get_length(s) != *size_p) {
        *flags_p &= (uint8_t)~ECMA_STRING_FLAG_IS_ASCII;
    }
    return chars;
}

// Pairs with ecma_string_get_chars and needs the same size and flags it gave back. Without the
// flag the characters belong to the string or a magic table and are left alone.
void ecma_string_free_chars(const lit_utf8_byte_t *chars_p, lit_utf8_size_t size, uint8_t flags) {
    if (flags & ECMA_STRING_FLAG_MUST_BE_FREED) qmem_heap_free_block((void *)chars_p, size);
}

// Size in bytes of the CESU-8 text. Number strings are counted with ecma_uint32_digit_count, so
// nothing is rendered.
lit_utf8_size_t ecma_string_get_size(const ecma_string_t *s) {
    if (ecma_is_direct_string(s)) {
        uint32_t value = ecma_get_direct_string_value(s);
        switch (ecma_get_direct_string_type(s)) {
        case ECMA_DIRECT_STRING_MAGIC:
            return lit_get_magic_string_size((lit_magic_string_id_t)value);
        case ECMA_DIRECT_STRING_MAGIC_EX:
            return lit_get_magic_string_ex_size(value);
        default:
            return ecma_uint32_digit_count(value);
        }
    }
    switch (ecma_string_get_container(s)) {
    case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
        return s->u.short_str.size;
    case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
        return s->u.value;
    case ECMA_STRING_CONTAINER_MAGIC_STRING_EX:
        return lit_get_magic_string_ex_size(s->u.value);
    default:
        return ecma_uint32_digit_count(s->u.value);
    }
}

// Length in UTF-16 code units. Records store it, and for numbers it is the digit count.
lit_utf8_size_t ecma_string_get_length(const ecma_string_t *s) {
    if (!ecma_is_direct_string(s)) {
        switch (ecma_string_get_container(s)) {
        case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
            return s->u.short_str.length;
        case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
            return ((const ecma_long_string_t *)s)->length;
        case ECMA_STRING_CONTAINER_UINT32_IN_DESC:
            return ecma_uint32_digit_count(s->u.value);
        default:
            break;
        }
    } else if (ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_UINT) {
        return ecma_uint32_digit_count(ecma_get_direct_string_value(s));
    }
    // Magic strings of both kinds arrive here; no length is read for them, so the text is walked
    // on each call.
    lit_utf8_size_t size;
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, buf);
    return lit_utf8_string_length(chars, size);
}

// Size the text would have in UTF-8. A surrogate pair takes six bytes in CESU-8 and four in UTF-8,
// so only non-ASCII text needs the walk.
lit_utf8_size_t ecma_string_get_utf8_size(const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, buf);
    if (ecma_string_get_length(s) == size) return size;
    return lit_get_utf8_size_of_cesu8_string(chars, size);
}

// Counts characters as UTF-8 would, with a surrogate pair as one: a string of one such pair has
// length 2 here in ecma_string_get_length, but UTF-8 length 1.
lit_utf8_size_t ecma_string_get_utf8_length(const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t buf[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, buf);
    lit_utf8_size_t length = ecma_string_get_length(s);
    if (length == size) return size;
    return lit_get_utf8_length_of_cesu8_string(chars, size);
}

// Writes at most size bytes, adds no terminator and returns the number written.
// ecma_string_get_size tells how much room the whole text needs.
lit_utf8_size_t ecma_string_copy_to_cesu8_buffer(const ecma_string_t *s, lit_utf8_byte_t *buf,
                                                 lit_utf8_size_t size) {
    lit_utf8_size_t str_size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &str_size, tmp);
    if (str_size > size) str_size = size;
    memcpy(buf, chars, str_size);
    return str_size;
}

// The size limits the UTF-8 output, not the stored text; ecma_string_get_utf8_size gives the room
// needed for all of it.
lit_utf8_size_t ecma_string_copy_to_utf8_buffer(const ecma_string_t *s, lit_utf8_byte_t *buf,
                                                lit_utf8_size_t size) {
    lit_utf8_size_t str_size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &str_size, tmp);
    if (ecma_string_get_length(s) == str_size) {
        // ASCII text is the same in both encodings.
        if (str_size > size) str_size = size;
        memcpy(buf, chars, str_size);
        return str_size;
    }
    return lit_convert_cesu8_string_to_utf8_string(chars, str_size, buf, size);
}

namespace {

// Finds the byte range of code units [start, end) in CESU-8 text.
void prv_code_unit_range(const lit_utf8_byte_t *chars, lit_utf8_size_t size, uint32_t start,
                         uint32_t end, const lit_utf8_byte_t **from_p,
                         const lit_utf8_byte_t **to_p) {
    // Walks from the front, because code units take one to three bytes. In "aéb", units [1, 2)
    // give byte offsets 1 and 3. Both walks stop at the end of the text, so a start beyond it
    // yields an empty range.
    const lit_utf8_byte_t *p = chars, *limit = chars + size;
    uint32_t pos = 0;
    while (pos < start && p < limit) {
        lit_utf8_incr(&p);
        pos++;
    }
    *from_p = p;
    while (pos < end && p < limit) {
        lit_utf8_incr(&p);
        pos++;
    }
    *to_p = p;
}

} // namespace

// Start and end count code units, with end exclusive, while size counts bytes. For a text of 5
// units, [2, 9) is cut to [2, 5), and an empty or reversed range writes nothing.
lit_utf8_size_t ecma_substring_copy_to_cesu8_buffer(const ecma_string_t *s, uint32_t start,
                                                    uint32_t end, lit_utf8_byte_t *buf,
                                                    lit_utf8_size_t size) {
    lit_utf8_size_t length = ecma_string_get_length(s);
    if (end > length) end = length;
    if (start >= end) return 0;
    lit_utf8_size_t str_size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &str_size, tmp);
    const lit_utf8_byte_t *from, *to;
    prv_code_unit_range(chars, str_size, start, end, &from, &to);
    // Only whole code units that fit.
    lit_utf8_size_t written = 0;
    while (from < to) {
        lit_utf8_size_t n = lit_get_unicode_char_size_by_utf8_first_byte(*from);
        // Stops ahead of a unit that would be split. With 4 bytes of room and two three-byte
        // units, one is written and the result is 3.
        if (written + n > size) break;
        memcpy(buf + written, from, n);
        written += n;
        from += n;
    }
    return written;
}

// Cuts the range by code units in the stored text first and converts afterwards, because start and
// end do not count UTF-8 characters.
lit_utf8_size_t ecma_substring_copy_to_utf8_buffer(const ecma_string_t *s, uint32_t start,
                                                   uint32_t end, lit_utf8_byte_t *buf,
                                                   lit_utf8_size_t size) {
    lit_utf8_size_t length = ecma_string_get_length(s);
    if (end > length) end = length;
    if (start >= end) return 0;
    lit_utf8_size_t str_size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &str_size, tmp);
    const lit_utf8_byte_t *from, *to;
    prv_code_unit_range(chars, str_size, start, end, &from, &to);
    return lit_convert_cesu8_string_to_utf8_string(from, (lit_utf8_size_t)(to - from), buf, size);
}

// The position must be below ecma_string_get_length. ASCII text is indexed directly, other text is
// walked from the front, so a loop over all positions of a long non-ASCII string takes quadratic
// time.
ecma_char_t ecma_string_get_char_at_pos(const ecma_string_t *s, uint32_t pos) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    if (ecma_string_get_length(s) == size) return chars[pos];
    const lit_utf8_byte_t *p = chars;
    for (uint32_t i = 0; i < pos; i++) lit_utf8_incr(&p);
    return lit_utf8_peek_next(p);
}

// Joins bytes to the end of a string and takes over the caller's reference to string_p: use the
// returned string afterwards, not the old pointer. The length must be the number of code units in
// the bytes, as it is added to the stored length unchecked. The result goes through the same order
// of forms as ecma_new_ecma_string_from_utf8.
ecma_string_t *ecma_append_chars_to_string(ecma_string_t *string_p, const lit_utf8_byte_t *bytes,
                                           lit_utf8_size_t size, lit_utf8_size_t length) {
    if (size == 0) return string_p;
    lit_utf8_size_t first_size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *first = ecma_string_get_chars_buf(string_p, &first_size, tmp);
    // The sum is formed in 64 bits, since sizes are 32 bits wide and would wrap to a small block.
    if ((uint64_t)first_size + size > 0xffffffffu) quoll_fatal(ERR_OUT_OF_MEMORY);
    lit_utf8_size_t joined_size = first_size + size;

    // The joined text's hash continues the first part's over the appended bytes.
    uint16_t hash = ecma_string_hash(string_p);
    // Direct strings and descriptors have hashes derived from their value, not their text, so the
    // text hash is computed afresh. The test relies on the two record containers coming first in
    // the enum.
    if (ecma_is_direct_string(string_p) ||
        ecma_string_get_container(string_p) > ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING)
        hash = lit_utf8_string_calc_hash(first, first_size);
    // The result must equal the hash of the whole joined text, because equality rejects two
    // records as soon as their hashes differ.
    hash = lit_utf8_string_hash_combine(hash, bytes, size);

    ecma_string_t *result = nullptr;
    lit_magic_string_id_t id = LIT_MAGIC_STRING__NONE;
    // The pair lookup compares both pieces where they lie, so no joined copy is needed to find a
    // magic string.
    if (lit_magic_string_hash_may_match(hash))
        id = lit_is_utf8_string_pair_magic(first, first_size, bytes, size);
    if (id != LIT_MAGIC_STRING__NONE) {
        // The first part equals tmp exactly when it is a number string. "12" and "3" give the
        // number 123; "0" and "1" give "01", which is refused for its leading zero and stays text.
        result = ecma_get_magic_string(id);
    } else if (joined_size <= ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32 && first == tmp) {
        // A number string followed by digits may still be a number string.
        lit_utf8_byte_t joined[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
        memcpy(joined, first, first_size);
        memcpy(joined + first_size, bytes, size);
        uint32_t index;
        if (prv_parse_array_index_text(joined, joined_size, &index))
            result = ecma_new_ecma_string_from_uint32(index);
    }
    if (result == nullptr) {
        uint32_t ex_id = lit_is_ex_utf8_string_pair_magic(first, first_size, bytes, size);
        if (ex_id < lit_get_magic_string_ex_count())
            result = ecma_new_ecma_string_from_magic_string_ex_id(ex_id);
    }
    if (result == nullptr && !ecma_is_direct_string(string_p) &&
        (string_p->refs_and_container & ~ECMA_STRING_CONTAINER_MASK) == ECMA_STRING_REF_ONE) {
        // The caller's reference is the only one: nothing else can see the string change, and
        // its block grows in place when the heap has room right behind it.
        ecma_string_container_t container = ecma_string_get_container(string_p);
        // A short record that would pass 65535 bytes cannot grow in place, as the long layout has
        // a different header. It falls through to the new block below, as does any record whose
        // block cannot be extended.
        if (container == ECMA_STRING_CONTAINER_HEAP_UTF8_STRING &&
            joined_size <= ECMA_SHORT_STRING_MAX_SIZE &&
            qmem_grow_block(string_p, ECMA_SHORT_STRING_HEADER + first_size,
                            ECMA_SHORT_STRING_HEADER + joined_size, QMEM_STATS_STRING)) {
            string_p->u.short_str.size = (uint16_t)joined_size;
            string_p->u.short_str.length = (uint16_t)(string_p->u.short_str.length + length);
            result = string_p;
        } else if (container == ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING &&
                   qmem_grow_block(string_p, ECMA_LONG_STRING_HEADER + first_size,
                                   ECMA_LONG_STRING_HEADER + joined_size, QMEM_STATS_STRING)) {
            string_p->u.value = joined_size;
            ((ecma_long_string_t *)string_p)->length += length;
            result = string_p;
        }
        if (result != nullptr) {
            string_p->hash = hash;
            // The first part already lies at the right place in the grown block, so only the new
            // bytes are copied behind it.
            memcpy((lit_utf8_byte_t *)first + first_size, bytes, size);
            // Returns without releasing a reference, because the caller's own one now stands for
            // the result.
            return result;
        }
    }
    // Allocates the joined text at its final size and fills it in two copies. The original string
    // stays unchanged for its other holders.
    if (result == nullptr) {
        lit_utf8_size_t first_length = ecma_string_get_length(string_p);
        lit_utf8_size_t joined_length = first_length + length;
        ecma_string_t *s;
        lit_utf8_byte_t *out;
        if (joined_size <= ECMA_SHORT_STRING_MAX_SIZE) {
            s = (ecma_string_t *)qmem_alloc_block(ECMA_SHORT_STRING_HEADER + joined_size,
                                                  QMEM_STATS_STRING);
            s->refs_and_container =
                (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_UTF8_STRING);
            s->u.short_str.size = (uint16_t)joined_size;
            s->u.short_str.length = (uint16_t)joined_length;
            out = (lit_utf8_byte_t *)s + ECMA_SHORT_STRING_HEADER;
        } else {
            ecma_long_string_t *ls = (ecma_long_string_t *)qmem_alloc_block(
                ECMA_LONG_STRING_HEADER + joined_size, QMEM_STATS_STRING);
            s = &ls->header;
            s->refs_and_container =
                (uint16_t)(ECMA_STRING_REF_ONE | ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING);
            s->u.value = joined_size;
            ls->length = joined_length;
            out = (lit_utf8_byte_t *)s + ECMA_LONG_STRING_HEADER;
        }
        s->hash = hash;
        memcpy(out, first, first_size);
        memcpy(out + first_size, bytes, size);
        result = s;
    }
    // Must follow the copies: first may point into string_p, and this can drop the last reference
    // to it.
    ecma_deref_ecma_string(string_p);
    return result;
}

// An empty string yields the direct magic string itself. The byte size is also passed as the
// length, which relies on the magic text having one byte per code unit.
ecma_string_t *ecma_append_magic_string_to_string(ecma_string_t *string_p,
                                                  lit_magic_string_id_t id) {
    if (ecma_string_is_empty(string_p)) return ecma_get_magic_string(id);
    lit_utf8_size_t size = lit_get_magic_string_size(id);
    return ecma_append_chars_to_string(string_p, lit_get_magic_string_utf8(id), size, size);
}

// Takes over the reference to first_p but only borrows second_p, so the caller still has to
// release the second string.
ecma_string_t *ecma_concat_ecma_strings(ecma_string_t *first_p, ecma_string_t *second_p) {
    // The result is second_p itself, which needs a reference of its own for the caller. This also
    // keeps the canonical form: an empty string joined with "7" stays the number string 7.
    if (ecma_string_is_empty(first_p)) {
        ecma_ref_ecma_string(second_p);
        return second_p;
    }
    if (ecma_string_is_empty(second_p)) return first_p;
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(second_p, &size, tmp);
    return ecma_append_chars_to_string(first_p, chars, size, ecma_string_get_length(second_p));
}

// Appends each string in turn to the accumulator and stores the result back, as each join uses up
// the previous reference. The arguments are only borrowed. The list must end in a null pointer,
// which is the loop's sole way out.
ecma_string_t *ecma_concat_ecma_strings_list(ecma_string_t **acc_p, ...) {
    va_list args;
    va_start(args, acc_p);
    for (;;) {
        ecma_string_t *next = va_arg(args, ecma_string_t *);
        if (next == nullptr) break;
        *acc_p = ecma_concat_ecma_strings(*acc_p, next);
    }
    va_end(args);
    return *acc_p;
}

// Returns a new reference to code units [start, end), with end cut to the length: units 1 to 9 of
// "abc" give "bc". An empty or reversed range gives the empty magic string. The part is created
// afresh from its text, so digits cut out of a longer text become a number string.
ecma_string_t *ecma_string_substr(ecma_string_t *s, uint32_t start, uint32_t end) {
    lit_utf8_size_t length = ecma_string_get_length(s);
    if (end > length) end = length;
    if (start >= end) return ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    // One byte per code unit: the range needs no walk.
    if (size == length) return ecma_new_ecma_string_from_utf8(chars + start, end - start);
    const lit_utf8_byte_t *from, *to;
    prv_code_unit_range(chars, size, start, end, &from, &to);
    return ecma_new_ecma_string_from_utf8(from, (lit_utf8_size_t)(to - from));
}

// Returns a reference the caller must release, either to a new string or to the same one if there
// was nothing to remove.
ecma_string_t *ecma_string_trim(ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    const lit_utf8_byte_t *p = chars, *end = chars + size;
    while (p < end) {
        ecma_char_t c = lit_utf8_peek_next(p);
        if (!lit_char_is_white_space(c) && !lit_char_is_line_terminator(c)) break;
        lit_utf8_incr(&p);
    }
    // Steps back through a copy, so end moves only once the unit before it is known to be blank.
    // The bound p stops the walk for text that is all blank, where the first loop has already
    // reached the end.
    while (end > p) {
        const lit_utf8_byte_t *prev = end;
        ecma_char_t c = lit_utf8_read_prev(&prev);
        if (!lit_char_is_white_space(c) && !lit_char_is_line_terminator(c)) break;
        end = prev;
    }
    if (p == chars && end == chars + size) {
        ecma_ref_ecma_string(s);
        return s;
    }
    return ecma_new_ecma_string_from_utf8(p, (lit_utf8_size_t)(end - p));
}

// Number strings give their value without being printed and parsed again. Empty text converts to
// 0, as ECMAScript requires.
double ecma_string_to_number(const ecma_string_t *s) {
    if (ecma_is_direct_string(s)) {
        if (ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_UINT)
            return ecma_get_direct_string_value(s);
    } else if (ecma_string_get_container(s) == ECMA_STRING_CONTAINER_UINT32_IN_DESC) {
        return s->u.value;
    }
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    if (size == 0) return 0.0;
    return ecma_utf8_string_to_number(chars, size);
}

// Needs no parsing, because creation turns canonical index text into a number form. A heap record
// is therefore reported as no index without a look at its text.
uint32_t ecma_string_get_array_index(const ecma_string_t *s) {
    if (ecma_is_direct_string(s)) {
        if (ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_UINT)
            return ecma_get_direct_string_value(s);
        return ECMA_STRING_NOT_ARRAY_INDEX;
    }
    if (ecma_string_get_container(s) == ECMA_STRING_CONTAINER_UINT32_IN_DESC) return s->u.value;
    return ECMA_STRING_NOT_ARRAY_INDEX;
}

// Reads the id from the word alone. This works because creation gives built-in magic text its
// direct form, so other forms cannot hold it.
lit_magic_string_id_t ecma_get_string_magic(const ecma_string_t *s) {
    if (ecma_is_direct_string(s) && ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_MAGIC)
        return (lit_magic_string_id_t)ecma_get_direct_string_value(s);
    return LIT_MAGIC_STRING__NONE;
}

// Direct strings compute the same hash their descriptor forms store, so a value hashes alike on
// either side of the direct limit. Only records carry a hash of their text, so equal hashes are a
// hint and never proof of equality.
uint16_t ecma_string_hash(const ecma_string_t *s) {
    if (ecma_is_direct_string(s)) {
        uint32_t value = ecma_get_direct_string_value(s);
        if (ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_MAGIC_EX)
            return (uint16_t)(value + LIT_MAGIC_STRING__NONE);
        return (uint16_t)value;
    }
    return s->hash;
}

// A comparison of words is enough here and in the next two functions, since a direct magic string
// is the same word each time it is made.
bool ecma_string_is_empty(const ecma_string_t *s) {
    return s == ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
}

bool ecma_string_is_length(const ecma_string_t *s) {
    return s == ecma_get_magic_string(LIT_MAGIC_STRING_length);
}

bool ecma_compare_ecma_string_to_magic_id(const ecma_string_t *s, lit_magic_string_id_t id) {
    return s == ecma_get_magic_string(id);
}

// Both strings must be non-direct, as their headers are read at once. The cheap tests come first,
// and text is compared only after hash, container and size agree.
bool ecma_compare_ecma_non_direct_strings(const ecma_string_t *a, const ecma_string_t *b) {
    if (a == b) return true;
    if (a->hash != b->hash) return false;
    ecma_string_container_t container = ecma_string_get_container(a);
    if (container != ecma_string_get_container(b)) return false;
    switch (container) {
    case ECMA_STRING_CONTAINER_HEAP_UTF8_STRING:
        return a->u.short_str.size == b->u.short_str.size &&
               memcmp(prv_short_chars(a), prv_short_chars(b), a->u.short_str.size) == 0;
    case ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING:
        return a->u.value == b->u.value &&
               memcmp(prv_long_chars(a), prv_long_chars(b), a->u.value) == 0;
    // Descriptors are fully described by their value once the containers match.
    default:
        return a->u.value == b->u.value;
    }
}

bool ecma_compare_ecma_strings(const ecma_string_t *a, const ecma_string_t *b) {
    if (a == b) return true;
    // Canonical forms: a direct string equals only the identical word.
    if (ecma_is_direct_string(a) || ecma_is_direct_string(b)) return false;
    return ecma_compare_ecma_non_direct_strings(a, b);
}

bool ecma_compare_ecma_strings_relational(const ecma_string_t *a, const ecma_string_t *b) {
    return ecma_compare_ecma_strings_order(a, b) < 0;
}

// Gives a negative, zero or positive result by code units. Number strings are ordered as text:
// "10" comes before "9", with '1' minus '9' giving -8.
int32_t ecma_compare_ecma_strings_order(const ecma_string_t *a, const ecma_string_t *b) {
    if (a == b) return 0;
    lit_utf8_size_t size_a, size_b;
    // Two buffers are needed because both strings may be numbers, and the second would otherwise
    // overwrite the first.
    lit_utf8_byte_t tmp_a[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32],
        tmp_b[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars_a, *chars_b;
    if (!ecma_is_direct_string(a) && !ecma_is_direct_string(b) &&
        ecma_string_get_container(a) == ECMA_STRING_CONTAINER_HEAP_UTF8_STRING &&
        ecma_string_get_container(b) == ECMA_STRING_CONTAINER_HEAP_UTF8_STRING) {
        // The commonest pair: two short heap strings, read in place.
        chars_a = prv_short_chars(a);
        size_a = a->u.short_str.size;
        chars_b = prv_short_chars(b);
        size_b = b->u.short_str.size;
    } else {
        chars_a = ecma_string_get_chars_buf(a, &size_a, tmp_a);
        chars_b = ecma_string_get_chars_buf(b, &size_b, tmp_b);
    }
    // CESU-8 keeps the order of code units under a byte-wise comparison. Short strings, the
    // usual sort keys, are compared in place; memcmp pays off on longer ones.
    lit_utf8_size_t common = size_a < size_b ? size_a : size_b;
    if (common > 16) {
        int cmp = memcmp(chars_a, chars_b, common);
        if (cmp != 0) return cmp;
    } else {
        for (lit_utf8_size_t i = 0; i < common; i++)
            if (chars_a[i] != chars_b[i]) return (int32_t)chars_a[i] - (int32_t)chars_b[i];
    }
    // All common bytes match, so the shorter text comes first: "ab" before "abc".
    return size_a < size_b ? -1 : size_a > size_b ? 1 : 0;
}

// Splits a string into the type and 16-bit value under which a property stores its name. Direct
// strings are kept by value and need no reference.
uint8_t ecma_string_to_property_name(ecma_string_t *s, uint16_t *name_cp_p) {
    if (ecma_is_direct_string(s)) {
        *name_cp_p = (uint16_t)ecma_get_direct_string_value(s);
        return (uint8_t)ecma_get_direct_string_type(s);
    }
    // The compressed pointer keeps the string reachable from the property, so it needs its own
    // reference, which has to be released when the name is dropped.
    ecma_ref_ecma_string(s);
    *name_cp_p = qmem_compress_pointer(s);
    return ECMA_DIRECT_STRING_PTR;
}

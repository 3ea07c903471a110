// The routines of the global object: eval, the number tests and the number parsers.
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"
#include "js/engine/vm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The text of a routine's first argument as bytes with leading white space skipped.
struct prv_text_t {
    ecma_value_t str;
    const lit_utf8_byte_t *chars;
    lit_utf8_size_t size;
    uint8_t flags;
};

ecma_value_t prv_get_text(ecma_value_t arg, prv_text_t *text) {
    text->str = ecma_op_to_string(arg);
    if (ecma_is_value_error(text->str)) return text->str;
    text->flags = 0;
    text->chars =
        ecma_string_get_chars(ecma_get_string_from_value(text->str), &text->size, &text->flags);
    return ECMA_VALUE_EMPTY;
}

void prv_free_text(prv_text_t *text) {
    ecma_string_free_chars(text->chars, text->size, text->flags);
    ecma_free_value(text->str);
}

// Skips leading white space and line terminators, the non-ASCII ones included.
lit_utf8_size_t prv_skip_space(const lit_utf8_byte_t *p, lit_utf8_size_t size) {
    const lit_utf8_byte_t *cursor = p;
    while (cursor < p + size) {
        const lit_utf8_byte_t *next = cursor;
        ecma_char_t c = lit_utf8_read_next(&next);
        if (!lit_char_is_white_space(c) && !lit_char_is_line_terminator(c)) break;
        cursor = next;
    }
    return (lit_utf8_size_t)(cursor - p);
}

ecma_value_t prv_parse_int(ecma_value_t string_arg, ecma_value_t radix_arg) {
    prv_text_t text;
    ecma_value_t status = prv_get_text(string_arg, &text);
    if (ecma_is_value_error(status)) return status;
    double radix_number;
    status = ecma_get_number(radix_arg, &radix_number);
    if (ecma_is_value_error(status)) {
        prv_free_text(&text);
        return status;
    }
    int32_t radix = ecma_number_to_int32(radix_number);
    const lit_utf8_byte_t *p = text.chars;
    lit_utf8_size_t i = prv_skip_space(p, text.size), end = text.size;
    bool negative = false;
    if (i < end && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    bool strip_prefix = true;
    if (radix != 0) {
        if (radix < 2 || radix > 36) {
            prv_free_text(&text);
            return ecma_make_nan_value();
        }
        if (radix != 16) strip_prefix = false;
    } else {
        radix = 10;
    }
    if (strip_prefix && i + 1 < end && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X')) {
        i += 2;
        radix = 16;
    }
    double value = 0;
    lit_utf8_size_t digits = 0;
    for (; i < end; i++, digits++) {
        int d;
        lit_utf8_byte_t c = p[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        else
            break;
        if (d >= radix) break;
        value = value * radix + d;
    }
    prv_free_text(&text);
    if (digits == 0) return ecma_make_nan_value();
    return ecma_make_number_value(negative ? -value : value);
}

ecma_value_t prv_parse_float(ecma_value_t arg) {
    prv_text_t text;
    ecma_value_t status = prv_get_text(arg, &text);
    if (ecma_is_value_error(status)) return status;
    const lit_utf8_byte_t *p = text.chars;
    lit_utf8_size_t i = prv_skip_space(p, text.size), end = text.size, start = i;
    if (i < end && (p[i] == '+' || p[i] == '-')) i++;
    double result;
    if (end - i >= 8 && memcmp(p + i, "Infinity", 8) == 0) {
        result = p[start] == '-' ? -INFINITY : INFINITY;
    } else {
        lit_utf8_size_t digits = 0;
        while (i < end && p[i] >= '0' && p[i] <= '9') i++, digits++;
        if (i < end && p[i] == '.') {
            i++;
            while (i < end && p[i] >= '0' && p[i] <= '9') i++, digits++;
        }
        if (digits > 0 && i < end && (p[i] == 'e' || p[i] == 'E')) {
            lit_utf8_size_t e = i + 1;
            if (e < end && (p[e] == '+' || p[e] == '-')) e++;
            if (e < end && p[e] >= '0' && p[e] <= '9') {
                while (e < end && p[e] >= '0' && p[e] <= '9') e++;
                i = e;
            }
        }
        if (digits == 0) {
            prv_free_text(&text);
            return ecma_make_nan_value();
        }
        result = ecma_utf8_string_to_number(p + start, i - start);
    }
    prv_free_text(&text);
    return ecma_make_number_value(result);
}

} // namespace

ecma_value_t ecma_builtin_global_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    ecma_value_t arg0 = builtin_arg(args, count, 0);
    switch (id) {
    case 60: { // eval
        uint32_t opts = vm_is_direct_eval_form_call() ? (uint32_t)VM_RUN_DIRECT_EVAL : 0u;
        return ecma_op_eval(arg0, opts);
    }
    case 61:
        return prv_parse_float(arg0);
    case 62:
    case 63: {
        double n;
        ecma_value_t status = ecma_get_number(arg0, &n);
        if (ecma_is_value_error(status)) return status;
        return ecma_make_boolean_value(id == 62 ? std::isnan(n) : std::isfinite(n));
    }
    case 68:
        return prv_parse_int(arg0, builtin_arg(args, count, 1));
    default: // the URI and escape routines
        return ecma_builtin_global_uri_dispatch(id, arg0);
    }
}

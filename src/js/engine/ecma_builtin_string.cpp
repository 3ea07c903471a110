// The String built-ins: String.fromCharCode and the routines of String.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_magic.h"
#include "js/engine/lit_strings.h"
#include "js/engine/re_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Ids for the prototype dispatcher. Each locale variant shares a case with its plain routine, and
// STRING_TRIM is reached through the default, so an id added without a case would trim.
enum : uint16_t {
    STRING_TO_STRING = 60,
    STRING_VALUE_OF,
    STRING_CONCAT,
    STRING_SLICE,
    STRING_INDEX_OF,
    STRING_LAST_INDEX_OF,
    STRING_CHAR_AT,
    STRING_CHAR_CODE_AT,
    STRING_LOCALE_COMPARE,
    STRING_MATCH,
    STRING_REPLACE,
    STRING_SEARCH,
    STRING_SPLIT,
    STRING_SUBSTRING,
    STRING_TO_LOWER_CASE,
    STRING_TO_LOCALE_LOWER_CASE,
    STRING_TO_UPPER_CASE,
    STRING_TO_LOCALE_UPPER_CASE,
    STRING_TRIM,
    STRING_SUBSTR,
};

// Leaves the enclosing function with the error if expr fails. It frees nothing on the way out, so
// it may be used only where the function holds no reference or open builder yet. A successful
// value is dropped without being freed, so expr must be a call whose success value owns nothing.
#define TRY(expr)                                                                                  \
    do {                                                                                           \
        ecma_value_t try_result_ = (expr);                                                         \
        if (ecma_is_value_error(try_result_)) return try_result_;                                  \
    } while (0)

typedef std::vector<ecma_char_t> units_t;

// The code units of a string.
units_t prv_units(const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    // The characters may be written into tmp and not lie in the string itself, so tmp has to live
    // as long as chars is read.
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    const lit_utf8_byte_t *end = chars + size;
    units_t units;
    // Size counts bytes and length counts code units, so the two agree only when each unit takes
    // one byte.
    if (ecma_string_get_length(s) == size) {
        // ASCII text: every byte is a code unit.
        units.assign(chars, end);
        return units;
    }
    // A code unit takes at least one byte, so the byte size is enough room and the vector does not
    // grow while it is filled.
    units.reserve(size);
    while (chars < end) units.push_back(lit_utf8_read_next(&chars));
    return units;
}

// The CESU-8 bytes of a string, held for the scope.
struct prv_bytes_t {
    // The pointer may refer to this object's own tmp. A copy of the struct would still point into
    // the original, so it is used as a local and not copied or returned.
    const lit_utf8_byte_t *chars;
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    explicit prv_bytes_t(const ecma_string_t *s) {
        chars = ecma_string_get_chars_buf(s, &size, tmp);
    }
};

bool prv_is_ascii(const ecma_string_t *s) {
    return ecma_string_get_size(s) == ecma_string_get_length(s);
}

// First byte position at or after from where the needle's bytes occur, or -1.
int64_t prv_find_bytes(const lit_utf8_byte_t *hay, uint32_t hay_size, const lit_utf8_byte_t *needle,
                       uint32_t needle_size, uint32_t from) {
    // This guard keeps the unsigned subtraction below from wrapping. The needle must not be empty,
    // since its first byte is read; both callers deal with an empty one beforehand.
    if (needle_size > hay_size) return -1;
    for (uint32_t p = from; p + needle_size <= hay_size; p++) {
        // The scan for the first byte covers only positions where the whole needle still fits. For
        // "nan" in "banana" from 0 it looks at four bytes, finds 'n' at 2, and the comparison
        // confirms it. After a mismatch the loop goes on one byte past the hit.
        const void *hit = memchr(hay + p, needle[0], hay_size - needle_size + 1 - p);
        if (hit == nullptr) return -1;
        p = (uint32_t)((const lit_utf8_byte_t *)hit - hay);
        if (memcmp(hay + p, needle, needle_size) == 0) return p;
    }
    return -1;
}

ecma_value_t prv_bytes_value(const lit_utf8_byte_t *from, const lit_utf8_byte_t *to) {
    return ecma_make_string_value(
        ecma_new_ecma_string_from_utf8(from, (lit_utf8_size_t)(to - from)));
}

ecma_value_t prv_substr_value(ecma_string_t *s, uint32_t start, uint32_t end) {
    return ecma_make_string_value(ecma_string_substr(s, start, end));
}

// normalise(x, n): NaN and negatives 0, +Infinity n, else min(n, ToUint32(x)).
uint32_t prv_normalise(double x, uint32_t n) {
    if (std::isnan(x) || x <= 0) return 0;
    if (std::isinf(x)) return n;
    // Comparing with n before the conversion matters for large numbers: 4294967297 would wrap to 1
    // in ToUint32, but is cut to n here. A fraction is dropped, so 2.7 with n of 5 gives 2.
    return x >= (double)n ? n : std::min(n, ecma_number_to_uint32(x));
}

// First position at or after from where t matches s, or -1.
int64_t prv_find(const units_t &s, const units_t &t, uint32_t from) {
    // Works on code units, for strings that may not be ASCII. An empty t matches at from itself as
    // long as from is within s, which is how replacing an empty string inserts at the front.
    if (t.size() > s.size()) return -1;
    for (size_t p = from; p + t.size() <= s.size(); p++)
        if (std::equal(t.begin(), t.end(), s.begin() + (ptrdiff_t)p)) return (int64_t)p;
    return -1;
}

// Serves indexOf and lastIndexOf. The search string is converted before the position, and a
// position that fails to convert has to release it. The byte search is taken for a forward search
// in ASCII text; other calls compare code units.
ecma_value_t prv_index_of(bool last, ecma_string_t *s, const ecma_value_t *args, uint32_t count) {
    ecma_value_t t_value = ecma_op_to_string(builtin_arg(args, count, 0));
    if (ecma_is_value_error(t_value)) return t_value;
    double pos;
    ecma_value_t status = ecma_get_number(builtin_arg(args, count, 1), &pos);
    if (ecma_is_value_error(status)) {
        ecma_free_value(t_value);
        return status;
    }
    ecma_string_t *t = ecma_get_string_from_value(t_value);
    if (!last && prv_is_ascii(s) && prv_is_ascii(t)) {
        // ASCII text: code units are bytes, so the search runs on the bytes in place.
        prv_bytes_t sb(s), tb(t);
        uint32_t len = sb.size;
        uint32_t start = std::isnan(pos) ? 0 : prv_normalise(pos, len);
        ecma_free_value(t_value);
        if (tb.size > sb.size) return ecma_make_integer_value(-1);
        if (tb.size == 0) return ecma_make_uint32_value(start);
        int64_t at = prv_find_bytes(sb.chars, sb.size, tb.chars, tb.size, start);
        return ecma_make_number_value((double)at);
    }
    units_t su = prv_units(s), tu = prv_units(t);
    ecma_free_value(t_value);
    uint32_t len = (uint32_t)su.size();
    // A position that is NaN, as a missing one is, means the opposite end for each direction: the
    // start for indexOf, the end for lastIndexOf.
    uint32_t start = std::isnan(pos) ? (last ? len : 0) : prv_normalise(pos, len);
    if (tu.size() > su.size()) return ecma_make_integer_value(-1);
    if (!last) {
        if (tu.empty()) return ecma_make_uint32_value(start);
        return ecma_make_number_value((double)prv_find(su, tu, start));
    }
    // The last place where t still fits bounds the start, so std::equal stays inside su. For
    // "abcabc" and "abc" without a position, start is 6, p becomes 3, and the match is found
    // there.
    uint32_t p = std::min(start, (uint32_t)(su.size() - tu.size()));
    for (;; p--) {
        if (std::equal(tu.begin(), tu.end(), su.begin() + p)) return ecma_make_uint32_value(p);
        // The test for zero comes before the decrement, since p is unsigned and would wrap to a
        // huge index.
        if (p == 0) break;
    }
    return ecma_make_integer_value(-1);
}

ecma_value_t prv_case(bool upper, ecma_string_t *s) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    prv_bytes_t bytes(s);
    if (ecma_string_get_length(s) == bytes.size) {
        // ASCII text maps byte to byte, a chunk at a time.
        lit_utf8_byte_t chunk[256];
        // Collecting the bytes in a chunk saves a builder call for each character. A string of 600
        // bytes is appended as 256, 256 and 88.
        for (lit_utf8_size_t done = 0; done < bytes.size;) {
            lit_utf8_size_t n = bytes.size - done < sizeof chunk ? bytes.size - done : sizeof chunk;
            for (lit_utf8_size_t i = 0; i < n; i++) {
                lit_utf8_byte_t c = bytes.chars[done + i];
                if (upper && c >= 'a' && c <= 'z') c = (lit_utf8_byte_t)(c - 'a' + 'A');
                if (!upper && c >= 'A' && c <= 'Z') c = (lit_utf8_byte_t)(c - 'A' + 'a');
                chunk[i] = c;
            }
            ecma_string_builder_append_bytes(&b, chunk, n);
            done += n;
        }
        return ecma_string_builder_finish(&b);
    }
    units_t su = prv_units(s);
    for (ecma_char_t c : su) {
        ecma_char_t out[LIT_MAXIMUM_OTHER_CASE_LENGTH];
        uint32_t n = 1;
        // Surrogates are copied unchanged. The string is handled one code unit at a time, and half
        // of a pair has no case mapping of its own.
        if (c >= 0xd800 && c <= 0xdfff)
            out[0] = c;
        else
            n = upper ? lit_char_to_upper_case(c, out, LIT_MAXIMUM_OTHER_CASE_LENGTH)
                      : lit_char_to_lower_case(c, out, LIT_MAXIMUM_OTHER_CASE_LENGTH);
        // A mapping may yield more than one unit, as the Unicode upper case "SS" of 'ß' does, so
        // the result can be longer than the input.
        for (uint32_t i = 0; i < n; i++) ecma_string_builder_append_code_unit(&b, out[i]);
    }
    return ecma_string_builder_finish(&b);
}

// The arguments are converted from left to right and appended as they come, so "a".concat(1, null)
// gives "a1null". If a conversion throws, the later arguments are not converted and the partial
// text is discarded.
ecma_value_t prv_concat(ecma_string_t *s, const ecma_value_t *args, uint32_t count) {
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    ecma_string_builder_append_string(&b, s);
    for (uint32_t i = 0; i < count; i++) {
        ecma_value_t v = ecma_op_to_string(args[i]);
        if (ecma_is_value_error(v)) {
            ecma_string_builder_free(&b);
            return v;
        }
        ecma_string_builder_append_string(&b, ecma_get_string_from_value(v));
        ecma_free_value(v);
    }
    return ecma_string_builder_finish(&b);
}

// Covers slice, substring and substr, which differ in how they read their two numbers. TRY is
// allowed here because the dispatcher owns s and frees its value after the return.
ecma_value_t prv_slice_like(uint16_t id, ecma_string_t *s, const ecma_value_t *args,
                            uint32_t count) {
    uint32_t len = ecma_string_get_length(s);
    double a, e;
    TRY(ecma_get_number(builtin_arg(args, count, 0), &a));
    // The second argument is read as args[1] only when it is not undefined. A missing end or
    // length means the rest of the string.
    bool end_undefined = ecma_is_value_undefined(builtin_arg(args, count, 1));
    if (id == STRING_SUBSTR) {
        // Both arguments go through ToInteger first, as ES5.1 B.2.3 says: substr(-1.5) on a
        // three-unit string starts at 2.
        a = std::isnan(a) ? 0 : std::trunc(a);
        // Infinity stands for a missing length and is cut down below to what remains after first.
        double l = INFINITY;
        if (!end_undefined) {
            TRY(ecma_get_number(args[1], &l));
            l = std::isnan(l) ? 0 : std::trunc(l);
        }
        if (a < 0) a = std::max((double)len + a, 0.0);
        uint32_t first = prv_normalise(a, len);
        // The count is limited to the units left after first, so first + n can't pass the end.
        // With a length of 10 from position 1 of a five-unit string, n is 4 and the end is 5. A
        // negative length becomes 0.
        uint32_t n = prv_normalise(std::min(std::max(l, 0.0), (double)(len - first)), len);
        return prv_substr_value(s, first, first + n);
    }
    if (!end_undefined) TRY(ecma_get_number(args[1], &e));
    if (id == STRING_SLICE) {
        // Slice counts negative positions from the end and hands the two bounds on in the order
        // given.
        uint32_t from = ecma_builtin_helper_relative_index(a, len);
        uint32_t to = end_undefined ? len : ecma_builtin_helper_relative_index(e, len);
        return prv_substr_value(s, from, to);
    }
    // Substring turns negative positions into 0 and swaps bounds that are the wrong way round:
    // substring(4, 1) of "hello" takes units 1 to 4 and gives "ell".
    uint32_t x = prv_normalise(a, len), y = end_undefined ? len : prv_normalise(e, len);
    return prv_substr_value(s, std::min(x, y), std::max(x, y));
}

// Shared by charAt and charCodeAt. It converts the receiver itself, and the dispatcher calls it
// before its own conversion.
ecma_value_t prv_char_at(bool code, ecma_value_t this_arg, const ecma_value_t *args,
                         uint32_t count) {
    TRY(ecma_op_check_object_coercible(this_arg));
    double pos;
    TRY(ecma_get_number(builtin_arg(args, count, 0), &pos));
    ecma_value_t sv = ecma_op_to_string(this_arg);
    if (ecma_is_value_error(sv)) return sv;
    ecma_string_t *s = ecma_get_string_from_value(sv);
    uint32_t len = ecma_string_get_length(s);
    ecma_value_t result;
    // A NaN position counts as 0, but needs a non-empty string to find a unit there. The cast
    // drops a fraction, so position 1.9 reads unit 1.
    if ((pos >= 0 && pos < len) || (std::isnan(pos) && len > 0)) {
        ecma_char_t c = ecma_string_get_char_at_pos(s, std::isnan(pos) ? 0 : (uint32_t)pos);
        result = code ? ecma_make_uint32_value(c)
                      : ecma_make_string_value(ecma_new_ecma_string_from_code_unit(c));
    } else {
        // Outside the string the two routines differ: charCodeAt gives NaN and charAt the empty
        // string. Neither raises an error.
        result =
            code ? ecma_make_nan_value() : ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    }
    ecma_free_value(sv);
    return result;
}

bool prv_is_regexp(ecma_value_t v) {
    return ecma_is_value_object(v) &&
           ecma_object_class_is(ecma_get_object_from_value(v), LIT_MAGIC_STRING_RegExp);
}

// The RegExp object of match and search: the argument itself, or new RegExp(argument).
ecma_value_t prv_to_regexp(ecma_value_t arg) {
    if (prv_is_regexp(arg)) return ecma_copy_value(arg);
    ecma_string_t *pattern;
    TRY(ecma_regexp_read_pattern_str_helper(arg, &pattern));
    ecma_value_t re = ecma_op_create_regexp_object(pattern, nullptr);
    ecma_deref_ecma_string(pattern);
    return re;
}

bool prv_global_flag(ecma_object_t *re) {
    ecma_value_t g = ecma_op_object_get_by_magic_id(re, LIT_MAGIC_STRING_global);
    bool global = ecma_is_value_true(g);
    ecma_free_value(g);
    return global;
}

// Success is turned into the empty value after the put result has been freed, which is what lets
// prv_replace wrap this call in TRY.
ecma_value_t prv_put_last_index(ecma_object_t *re, double value) {
    ecma_value_t v = ecma_make_number_value(value);
    ecma_value_t r =
        ecma_op_object_put(re, ecma_get_magic_string(LIT_MAGIC_STRING_lastIndex), v, true);
    ecma_free_value(v);
    if (ecma_is_value_error(r)) return r;
    ecma_free_value(r);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_search(ecma_value_t sv, ecma_value_t arg) {
    ecma_value_t re = prv_to_regexp(arg);
    if (ecma_is_value_error(re)) return re;
    ecma_regexp_match_t match;
    // The matcher is called with true here and with false in prv_match, whose loop depends on
    // lastIndex moving from match to match. A search needs one match only.
    ecma_value_t m = ecma_regexp_exec_match(re, sv, true, 0, &match);
    ecma_free_value(re);
    if (ecma_is_value_error(m)) return m;
    if (ecma_is_value_null(m)) return ecma_make_integer_value(-1);
    // The match holds plain positions, so it can still be read after the RegExp has been freed.
    // The first capture entry is where the whole match starts.
    return ecma_make_uint32_value(match.captures[0]);
}

// Without the global flag the result is that of a single exec. With it, the RegExp is matched
// again and again, its lastIndex carrying the position, and the matched texts are collected
// without their captures.
ecma_value_t prv_match(ecma_value_t sv, ecma_value_t arg) {
    ecma_value_t re_value = prv_to_regexp(arg);
    if (ecma_is_value_error(re_value)) return re_value;
    ecma_object_t *re = ecma_get_object_from_value(re_value);
    if (!prv_global_flag(re)) {
        ecma_value_t m = ecma_regexp_exec_helper(re_value, sv, false);
        ecma_free_value(re_value);
        return m;
    }
    ecma_value_t status = prv_put_last_index(re, 0);
    // The array is created at the first match, so a string without one yields null and not an
    // empty array.
    ecma_value_t a_value = ECMA_VALUE_NULL;
    double previous = 0;
    uint32_t n = 0;
    while (!ecma_is_value_error(status)) {
        ecma_regexp_match_t match;
        ecma_value_t m = ecma_regexp_exec_match(re_value, sv, false, 0, &match);
        if (ecma_is_value_error(m)) {
            status = m;
            break;
        }
        if (ecma_is_value_null(m)) break;
        // Element 0 of the result array, taken before anything else can match.
        ecma_value_t e0 = ecma_regexp_match_capture(ecma_get_string_from_value(sv), &match, 0);
        double current = 0;
        ecma_value_t li = ecma_op_object_get_by_magic_id(re, LIT_MAGIC_STRING_lastIndex);
        status = ecma_is_value_error(li) ? li : ecma_get_number(li, &current);
        ecma_free_value(li);
        if (!ecma_is_value_error(status)) {
            if (current == previous) {
                status = prv_put_last_index(re, current + 1);
                previous = current + 1;
            } else {
                previous = current;
            }
        }
        if (!ecma_is_value_error(status) && ecma_is_value_null(a_value)) {
            a_value = ecma_builtin_helper_new_array();
            if (ecma_is_value_error(a_value)) status = a_value;
        }
        if (!ecma_is_value_error(status))
            status = ecma_builtin_helper_define_index(ecma_get_object_from_value(a_value), n++, e0);
        ecma_free_value(e0);
    }
    ecma_free_value(re_value);
    if (ecma_is_value_error(status)) {
        // If creating the array failed, a_value is the error marker itself and there is no array
        // to release.
        if (ecma_is_value_error(a_value)) return status;
        ecma_free_value(a_value);
        return status;
    }
    return a_value;
}

// Expands the dollar patterns of a replacement string for one match.
// captures holds the match's m1 elements (the matched text first), strings or undefined.
void prv_expand(ecma_string_builder_t *b, const units_t &rep, ecma_string_t *s, uint32_t start,
                uint32_t end, const ecma_value_t *captures, uint32_t m1) {
    size_t len = rep.size();
    auto append_capture = [&](uint32_t i) {
        // A group that took no part in the match is undefined and adds nothing to the output.
        if (ecma_is_value_string(captures[i]))
            ecma_string_builder_append_string(b, ecma_get_string_from_value(captures[i]));
    };
    for (size_t i = 0; i < len; i++) {
        ecma_char_t c = rep[i];
        // A dollar sign at the very end has nothing to introduce and is copied like an ordinary
        // character.
        if (c != '$' || i + 1 >= len) {
            ecma_string_builder_append_code_unit(b, c);
            continue;
        }
        ecma_char_t d = rep[i + 1];
        if (d == '$') {
            ecma_string_builder_append_code_unit(b, '$');
            i++;
        } else if (d == '&') {
            append_capture(0);
            i++;
        } else if (d == '`') {
            // The text before the match comes from the original string and not from the output
            // built so far. Replacing "b" in "abc" with "[$`$']" gives "a[ac]c".
            ecma_string_t *part = ecma_string_substr(s, 0, start);
            ecma_string_builder_append_string(b, part);
            ecma_deref_ecma_string(part);
            i++;
        } else if (d == '\'') {
            ecma_string_t *part = ecma_string_substr(s, end, ecma_string_get_length(s));
            ecma_string_builder_append_string(b, part);
            ecma_deref_ecma_string(part);
            i++;
        } else if (d >= '0' && d <= '9') {
            // One digit or two may name a capture. With two groups m1 is 3, so "$12" is capture 1
            // followed by a literal "2"; with twelve groups m1 is 13 and it is capture 12.
            uint32_t n = d - '0';
            bool two = i + 2 < len && rep[i + 2] >= '0' && rep[i + 2] <= '9';
            uint32_t nn = two ? n * 10 + (rep[i + 2] - '0') : 0;
            // No such capture exists. Only the dollar sign is written and i stays on it, so the
            // digit follows as ordinary text in the next round.
            if (n >= m1) {
                ecma_string_builder_append_code_unit(b, '$');
            } else if (n == 0) {
                // A leading zero is valid only in front of a second digit that makes an existing
                // number: "$01" is capture 1, while "$0" is copied as it stands.
                if (two && nn >= 1 && nn < m1) {
                    append_capture(nn);
                    i += 2;
                } else {
                    ecma_string_builder_append_code_unit(b, '$');
                }
            } else if (m1 > 10 && two && nn < m1) {
                append_capture(nn);
                i += 2;
            } else {
                append_capture(n);
                i++;
            }
        } else {
            ecma_string_builder_append_code_unit(b, '$');
        }
    }
}

// Replaces one match, or each match of a global RegExp. Both arguments are converted before the
// first match. The output grows as the text between matches plus the replacement, with last
// marking how much of s has been consumed, and the tail is added at the end.
ecma_value_t prv_replace(ecma_value_t sv, const ecma_value_t *args, uint32_t count) {
    ecma_string_t *s = ecma_get_string_from_value(sv);
    uint32_t len = ecma_string_get_length(s);
    ecma_value_t search = builtin_arg(args, count, 0);
    ecma_value_t replace = builtin_arg(args, count, 1);
    bool is_regexp = prv_is_regexp(search), global = false;
    ecma_value_t search_str = ECMA_VALUE_UNDEFINED;
    if (is_regexp) {
        global = prv_global_flag(ecma_get_object_from_value(search));
        // Leaving through TRY is fine at this point, because nothing has been acquired that would
        // need to be freed.
        if (global) TRY(prv_put_last_index(ecma_get_object_from_value(search), 0));
    } else {
        search_str = ecma_op_to_string(search);
        if (ecma_is_value_error(search_str)) return search_str;
    }
    bool callable = ecma_op_is_callable(replace);
    ecma_value_t rep_str = ECMA_VALUE_UNDEFINED;
    if (!callable) {
        rep_str = ecma_op_to_string(replace);
        if (ecma_is_value_error(rep_str)) {
            ecma_free_value(search_str);
            return rep_str;
        }
    }
    units_t rep = callable ? units_t() : prv_units(ecma_get_string_from_value(rep_str));
    units_t su, tu;
    // The code units of the subject are needed only by prv_find; RegExp matching works on sv
    // directly.
    if (!is_regexp) {
        su = prv_units(s);
        tu = prv_units(ecma_get_string_from_value(search_str));
    }
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    ecma_value_t status = ECMA_VALUE_EMPTY;
    uint32_t last = 0;
    std::vector<ecma_value_t> elements;
    // A replacement without '$' needs no captures: the matches are taken as bare ranges.
    bool plain =
        is_regexp && !callable && std::find(rep.begin(), rep.end(), (ecma_char_t)'$') == rep.end();
    for (;;) {
        ecma_value_t m;
        uint32_t start, end;
        if (plain) {
            m = ecma_regexp_exec_positions(search, sv, &start, &end);
            if (ecma_is_value_error(m)) {
                status = m;
                break;
            }
            if (ecma_is_value_null(m)) break;
            ecma_string_t *part = ecma_string_substr(s, last, start);
            ecma_string_builder_append_string(&b, part);
            ecma_deref_ecma_string(part);
            // Passing null for the captures is possible because rep has no dollar sign here, and
            // prv_expand reads them only after one.
            prv_expand(&b, rep, s, start, end, nullptr, 0);
            last = end;
            if (!global) break;
            if (end == start) {
                if (end >= len) break;
                status = prv_put_last_index(ecma_get_object_from_value(search), end + 1);
                if (ecma_is_value_error(status)) break;
            }
            continue;
        }
        // The match's elements (the matched text, then each capture, undefined for a group
        // that took no part), taken from the match at once: a replacement function may match
        // again.
        elements.clear();
        if (is_regexp) {
            ecma_regexp_match_t match;
            m = ecma_regexp_exec_match(search, sv, false, 0, &match);
            if (ecma_is_value_error(m)) {
                status = m;
                break;
            }
            if (ecma_is_value_null(m)) break;
            start = match.captures[0];
            end = match.captures[1];
            for (uint32_t i = 0; i < match.groups; i++)
                elements.push_back(ecma_regexp_match_capture(s, &match, i));
        } else {
            // A string pattern is searched once from the start. Since global stays false for it,
            // the loop ends after the first replacement.
            int64_t p = prv_find(su, tu, 0);
            if (p < 0) break;
            start = (uint32_t)p;
            end = start + (uint32_t)tu.size();
            elements.push_back(ecma_copy_value(search_str));
        }
        ecma_string_t *part = ecma_string_substr(s, last, start);
        ecma_string_builder_append_string(&b, part);
        ecma_deref_ecma_string(part);
        // The count is taken before the extra arguments are added, so it covers the matched text
        // and the captures alone.
        uint32_t m1 = (uint32_t)elements.size();
        if (callable) {
            // The function receives the matched text, the captures, the position and the whole
            // string. For /b/ on "abc" the arguments are "b", 1 and "abc".
            elements.push_back(ecma_make_uint32_value(start));
            elements.push_back(sv);
            ecma_value_t r = ecma_builtin_helper_call(replace, ECMA_VALUE_UNDEFINED,
                                                      elements.data(), (uint32_t)elements.size());
            // The last element is the caller's sv, borrowed for the call, so it is taken off
            // before the loop below frees the rest. The position stays in and is freed with them.
            elements.pop_back();
            ecma_value_t rs = ecma_is_value_error(r) ? r : ecma_op_to_string(r);
            // The function's result is released once its text has been made. On an error undefined
            // is passed in its place, so the marker kept in rs stays untouched.
            ecma_free_value(ecma_is_value_error(r) ? ECMA_VALUE_UNDEFINED : r);
            if (ecma_is_value_error(rs)) {
                status = rs;
            } else {
                ecma_string_builder_append_string(&b, ecma_get_string_from_value(rs));
                ecma_free_value(rs);
            }
        } else {
            prv_expand(&b, rep, s, start, end, elements.data(), m1);
        }
        for (ecma_value_t v : elements) ecma_free_value(v);
        if (ecma_is_value_error(status)) break;
        last = end;
        if (!global) break;
        if (end == start) {
            if (end >= len) break;
            status = prv_put_last_index(ecma_get_object_from_value(search), end + 1);
            if (ecma_is_value_error(status)) break;
        }
    }
    ecma_free_value(search_str);
    ecma_free_value(rep_str);
    if (ecma_is_value_error(status)) {
        ecma_string_builder_free(&b);
        return status;
    }
    // If nothing matched, last is still 0 and the tail is the whole string.
    ecma_string_t *rest = ecma_string_substr(s, last, len);
    ecma_string_builder_append_string(&b, rest);
    ecma_deref_ecma_string(rest);
    return ecma_string_builder_finish(&b);
}

// Splitting by a string runs on the CESU-8 bytes: a separator's first byte is never a
// continuation byte, so every byte match lies on a code-unit boundary and is a code-unit match.
ecma_value_t prv_split_by_string(ecma_object_t *a, ecma_string_t *s, ecma_string_t *sep,
                                 uint32_t lim) {
    prv_bytes_t sb(s), tb(sep);
    const lit_utf8_byte_t *p = sb.chars, *end = sb.chars + sb.size;
    uint32_t n = 0;
    ecma_value_t status = ECMA_VALUE_EMPTY;
    if (tb.size == 0) {
        // Every code unit is a piece of its own.
        while (p < end && n < lim && !ecma_is_value_error(status)) {
            const lit_utf8_byte_t *next = p;
            lit_utf8_incr(&next);
            ecma_value_t piece = prv_bytes_value(p, next);
            status = ecma_builtin_helper_define_index(a, n++, piece);
            ecma_free_value(piece);
            p = next;
        }
        return status;
    }
    for (;;) {
        // The search resumes right behind the previous separator, so separators don't overlap:
        // "aaa" split by "aa" gives an empty piece and "a".
        int64_t at = prv_find_bytes(sb.chars, sb.size, tb.chars, tb.size, (uint32_t)(p - sb.chars));
        if (at < 0) break;
        ecma_value_t piece = prv_bytes_value(p, sb.chars + at);
        status = ecma_builtin_helper_define_index(a, n++, piece);
        ecma_free_value(piece);
        // Reaching the limit drops the remainder: "a,b,c" with a limit of 2 gives "a" and "b", not
        // "b,c".
        if (ecma_is_value_error(status) || n == lim) return status;
        p = sb.chars + at + tb.size;
    }
    // What follows the last separator is a piece even when it is empty, so "a," gives "a" and an
    // empty string. Without any separator this is the whole string.
    ecma_value_t piece = prv_bytes_value(p, end);
    status = ecma_builtin_helper_define_index(a, n, piece);
    ecma_free_value(piece);
    return status;
}

// Handles the special cases first (limit 0, no separator, empty subject), then leaves string
// separators to prv_split_by_string and runs RegExp separators itself. The new array is returned
// to the caller on success and released on each error path after its creation.
ecma_value_t prv_split(ecma_value_t sv, const ecma_value_t *args, uint32_t count) {
    ecma_string_t *s = ecma_get_string_from_value(sv);
    ecma_value_t separator = builtin_arg(args, count, 0);
    ecma_value_t limit = builtin_arg(args, count, 1);
    uint32_t lim = 4294967295u;
    if (!ecma_is_value_undefined(limit)) {
        double l;
        TRY(ecma_get_number(limit, &l));
        // ToUint32 wraps negative limits, so -1 becomes 4294967295, the same as no limit.
        lim = ecma_number_to_uint32(l);
    }
    ecma_value_t a_value = ecma_builtin_helper_new_array();
    if (ecma_is_value_error(a_value)) return a_value;
    ecma_object_t *a = ecma_get_object_from_value(a_value);
    if (lim == 0) return a_value;
    // Without a separator the result is an array holding the whole string as its one element.
    if (ecma_is_value_undefined(separator)) {
        ecma_value_t r = ecma_builtin_helper_define_index(a, 0, sv);
        if (ecma_is_value_error(r)) {
            ecma_deref_object(a);
            return r;
        }
        return a_value;
    }
    bool is_regexp = prv_is_regexp(separator);
    ecma_value_t sep_str = ECMA_VALUE_UNDEFINED;
    if (!is_regexp) {
        sep_str = ecma_op_to_string(separator);
        if (ecma_is_value_error(sep_str)) {
            ecma_deref_object(a);
            return sep_str;
        }
    }
    uint32_t len = ecma_string_get_length(s);
    ecma_value_t status = ECMA_VALUE_EMPTY;
    // An empty subject gives an empty array if the separator can match nothing, and otherwise one
    // empty string. So splitting "" by "" gives no elements, and splitting it by "," gives one.
    if (len == 0) {
        bool define = false;
        if (is_regexp) {
            ecma_value_t m = ecma_regexp_exec_helper(separator, sv, true);
            if (ecma_is_value_error(m))
                status = m;
            else
                define = ecma_is_value_null(m);
            ecma_free_value(m);
        } else {
            define = !ecma_string_is_empty(ecma_get_string_from_value(sep_str));
        }
        if (define) status = ecma_builtin_helper_define_index(a, 0, sv);
        ecma_free_value(sep_str);
        if (ecma_is_value_error(status)) {
            ecma_deref_object(a);
            return status;
        }
        return a_value;
    }
    if (!is_regexp) {
        status = prv_split_by_string(a, s, ecma_get_string_from_value(sep_str), lim);
        ecma_free_value(sep_str);
        if (ecma_is_value_error(status)) {
            ecma_deref_object(a);
            return status;
        }
        return a_value;
    }
    uint32_t p = 0, q = 0, n = 0;
    bool at_limit = false, last_empty = false;
    std::vector<ecma_value_t> captures;
    while (q < len && !ecma_is_value_error(status)) {
        // The match on S[q, len), as exec on that part would find it.
        ecma_regexp_match_t match;
        ecma_value_t m = ecma_regexp_exec_match(separator, sv, true, q, &match);
        if (ecma_is_value_error(m)) {
            status = m;
            break;
        }
        if (ecma_is_value_null(m)) break;
        // The matcher reports positions relative to q, so q is added back: with q at 2 and a match
        // start of 1, i is 3.
        uint32_t i = q + match.captures[0];
        uint32_t k = match.captures[1] - match.captures[0];
        // A match that begins at the end of the string has no text behind it and separates
        // nothing.
        if (i >= len) break;
        captures.clear();
        for (uint32_t c = 1; c < match.groups; c++)
            captures.push_back(ecma_regexp_match_capture(s, &match, c));
        // An empty match cuts one code unit after q and the scan moves on by one.
        ecma_value_t piece = prv_substr_value(s, p, k == 0 ? q + 1 : i);
        status = ecma_builtin_helper_define_index(a, n++, piece);
        ecma_free_value(piece);
        if (n == lim) at_limit = true;
        for (ecma_value_t v : captures) {
            if (!ecma_is_value_error(status)) status = ecma_builtin_helper_define_index(a, n++, v);
            // The loop runs on after a failed store, because the captures not yet stored still
            // have to be freed.
            ecma_free_value(v);
        }
        if (at_limit) break;
        p = k == 0 ? q + 1 : i + k;
        q = p;
        last_empty = k == 0;
    }
    if (!ecma_is_value_error(status) && !at_limit && !last_empty) {
        ecma_value_t piece = prv_substr_value(s, p, len);
        status = ecma_builtin_helper_define_index(a, n, piece);
        ecma_free_value(piece);
    }
    ecma_free_value(sep_str);
    if (ecma_is_value_error(status)) {
        ecma_deref_object(a);
        return status;
    }
    return a_value;
}

} // namespace

ecma_value_t ecma_builtin_string_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count) {
    (void)id; // fromCharCode is the only routine
    (void)this_arg;
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    for (uint32_t i = 0; i < count; i++) {
        double n;
        ecma_value_t status = ecma_get_number(args[i], &n);
        if (ecma_is_value_error(status)) {
            ecma_string_builder_free(&b);
            return status;
        }
        // The low 16 bits are kept, so 65601 gives the same character as 65, "A", and -1 gives the
        // unit 0xffff. Without arguments the result is the empty string.
        ecma_string_builder_append_code_unit(&b, (ecma_char_t)(ecma_number_to_uint32(n) & 0xffff));
    }
    return ecma_string_builder_finish(&b);
}

ecma_value_t ecma_builtin_string_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count) {
    // These two accept a string or a String wrapper and must not convert, so they are handled
    // before the general conversion of the receiver.
    if (id == STRING_TO_STRING || id == STRING_VALUE_OF) {
        if (ecma_is_value_string(this_arg)) return ecma_copy_value(this_arg);
        ecma_value_t v = ecma_builtin_helper_wrapper_value(this_arg, LIT_MAGIC_STRING_String);
        // The wrapped string still belongs to the wrapper object, so the caller gets a reference
        // of its own.
        if (!ecma_is_value_empty(v)) return ecma_copy_value(v);
        return ecma_raise_type_error("Argument 'this' is not a String or a String object.");
    }
    if (id == STRING_CHAR_AT || id == STRING_CHAR_CODE_AT)
        return prv_char_at(id == STRING_CHAR_CODE_AT, this_arg, args, count);
    TRY(ecma_op_check_object_coercible(this_arg));
    // From here on sv holds the receiver's text and s is borrowed from it. The routines below must
    // not free either, since the single release after the switch serves success and failure alike.
    ecma_value_t sv = ecma_op_to_string(this_arg);
    if (ecma_is_value_error(sv)) return sv;
    ecma_string_t *s = ecma_get_string_from_value(sv);
    ecma_value_t result;
    switch (id) {
    case STRING_CONCAT:
        result = prv_concat(s, args, count);
        break;
    case STRING_SLICE:
    case STRING_SUBSTRING:
    case STRING_SUBSTR:
        result = prv_slice_like(id, s, args, count);
        break;
    case STRING_INDEX_OF:
    case STRING_LAST_INDEX_OF:
        result = prv_index_of(id == STRING_LAST_INDEX_OF, s, args, count);
        break;
    case STRING_LOCALE_COMPARE: {
        // The variable first holds the converted argument and afterwards the number. No locale is
        // consulted: a smaller receiver gives -1, an equal one 0, and anything else 1.
        result = ecma_op_to_string(builtin_arg(args, count, 0));
        if (!ecma_is_value_error(result)) {
            ecma_string_t *t = ecma_get_string_from_value(result);
            int32_t c = ecma_compare_ecma_strings_relational(s, t) ? -1
                        : ecma_compare_ecma_strings(s, t)          ? 0
                                                                   : 1;
            ecma_free_value(result);
            result = ecma_make_integer_value(c);
        }
        break;
    }
    case STRING_MATCH:
        result = prv_match(sv, builtin_arg(args, count, 0));
        break;
    case STRING_REPLACE:
        result = prv_replace(sv, args, count);
        break;
    case STRING_SEARCH:
        result = prv_search(sv, builtin_arg(args, count, 0));
        break;
    case STRING_SPLIT:
        result = prv_split(sv, args, count);
        break;
    case STRING_TO_LOWER_CASE:
    case STRING_TO_LOCALE_LOWER_CASE:
        result = prv_case(false, s);
        break;
    case STRING_TO_UPPER_CASE:
    case STRING_TO_LOCALE_UPPER_CASE:
        result = prv_case(true, s);
        break;
    default: // trim
        result = ecma_make_string_value(ecma_string_trim(s));
        break;
    }
    ecma_free_value(sv);
    return result;
}

// The Array built-ins: Array.isArray and the generic routines of Array.prototype.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"
#include "js/engine/vm.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The first id equals ECMA_BUILTIN_ROUTINE_ID_START and the rest count up from it, so
// ARRAY_REDUCE_RIGHT is 80. Inserting a name in the middle renumbers those after it, and whatever
// supplies ids to the dispatcher has to agree with this order.
enum : uint16_t {
    ARRAY_TO_STRING = 60,
    ARRAY_TO_LOCALE_STRING,
    ARRAY_CONCAT,
    ARRAY_JOIN,
    ARRAY_POP,
    ARRAY_PUSH,
    ARRAY_REVERSE,
    ARRAY_SHIFT,
    ARRAY_SLICE,
    ARRAY_SORT,
    ARRAY_SPLICE,
    ARRAY_UNSHIFT,
    ARRAY_INDEX_OF,
    ARRAY_LAST_INDEX_OF,
    ARRAY_EVERY,
    ARRAY_SOME,
    ARRAY_FOR_EACH,
    ARRAY_MAP,
    ARRAY_FILTER,
    ARRAY_REDUCE,
    ARRAY_REDUCE_RIGHT,
};

// Shared by prv_iterate and prv_reduce, so both report a bad callback with the same text.
const char kCallbackNotCallable[] = "Callback function is not callable.";

// Leaves the enclosing function at once on an error, with no cleanup, so it belongs where no
// reference or buffer is held yet. A successful result is dropped without being freed, which suits
// calls that return a plain status.
#define TRY(expr)                                                                                  \
    do {                                                                                           \
        ecma_value_t try_result_ = (expr);                                                         \
        if (ecma_is_value_error(try_result_)) return try_result_;                                  \
    } while (0)

// Moves element from to index to (put when present, else delete): the step of shift, unshift
// and splice.
ecma_value_t prv_move(ecma_object_t *o, double from, double to) {
    ecma_value_t has = ecma_builtin_helper_has_index(o, from);
    if (ecma_is_value_error(has)) return has;
    // A hole moves as a hole: when the source index is absent the destination is deleted, not set
    // to undefined. Without this, shift, unshift and splice would fill sparse arrays with real
    // undefined elements.
    if (ecma_is_value_false(has)) return ecma_builtin_helper_delete_index(o, to);
    ecma_value_t v = ecma_builtin_helper_get_index(o, from);
    if (ecma_is_value_error(v)) return v;
    ecma_value_t r = ecma_builtin_helper_put_index(o, to, v);
    // The value read above is owned here and is released whether or not the put succeeded; r
    // carries the outcome to the caller.
    ecma_free_value(v);
    return r;
}

// Object.prototype.toString (its routine 60) on the value.
ecma_value_t prv_object_to_string(ecma_value_t this_arg) {
    return ecma_builtin_object_prototype_dispatch(60, this_arg, nullptr, 0);
}

// Builds the joined string in one builder. The separator is converted before the length is looked
// at, so a separator whose conversion throws does so even for an empty array. From then on sep is
// a held reference that each exit has to release.
ecma_value_t prv_join(ecma_object_t *o, uint32_t len, ecma_value_t separator) {
    ecma_string_t *sep;
    if (ecma_is_value_undefined(separator)) {
        sep = ecma_get_magic_string(LIT_MAGIC_STRING__COMMA_CHAR);
    } else {
        ecma_value_t s = ecma_op_to_string(separator);
        if (ecma_is_value_error(s)) return s;
        // No extra reference is taken: sep stands for the one that s holds, so the later deref of
        // sep is what releases s.
        sep = ecma_get_string_from_value(s);
    }
    if (len == 0) {
        ecma_deref_ecma_string(sep);
        return ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    }
    // Nested arrays join through their own toString: the native depth bound turns a deep or
    // cyclic structure into a RangeError instead of exhausting the stack.
    if (!ecma_op_enter_native_call()) {
        ecma_deref_ecma_string(sep);
        return ECMA_VALUE_ERROR;
    }
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    ecma_value_t result = ECMA_VALUE_EMPTY;
    for (uint32_t k = 0; k < len; k++) {
        if (k > 0) ecma_string_builder_append_string(&b, sep);
        // An overflow ends the loop with result still empty, so the builder goes on to
        // ecma_string_builder_finish rather than down the error path.
        if (b.overflow) break;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) {
            result = v;
            break;
        }
        // Such an element adds no text, but its separator is already in the builder: [1, null, 2]
        // gives "1,,2". Nothing needs freeing, since undefined and null hold no reference.
        if (ecma_is_value_undefined(v) || ecma_is_value_null(v)) continue;
        ecma_value_t s = ecma_op_to_string(v);
        ecma_free_value(v);
        if (ecma_is_value_error(s)) {
            result = s;
            break;
        }
        ecma_string_builder_append_string(&b, ecma_get_string_from_value(s));
        ecma_free_value(s);
    }
    // Failures inside the loop break instead of returning, so that this call pairs with the enter
    // above on each path. A return from within the loop would leave the native depth count one too
    // high.
    ecma_op_leave_native_call();
    ecma_deref_ecma_string(sep);
    if (ecma_is_value_error(result)) {
        ecma_string_builder_free(&b);
        return result;
    }
    return ecma_string_builder_finish(&b);
}

// Has the shape of prv_join, with a fixed comma and with each element's own toLocaleString method
// supplying the text. The depth bound is entered here too, because a nested array's method can
// lead back into this function.
ecma_value_t prv_to_locale_string(ecma_object_t *o, uint32_t len) {
    if (len == 0) return ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    if (!ecma_op_enter_native_call()) return ECMA_VALUE_ERROR;
    ecma_string_builder_t b;
    ecma_string_builder_init(&b);
    ecma_value_t result = ECMA_VALUE_EMPTY;
    for (uint32_t k = 0; k < len && !b.overflow; k++) {
        if (k > 0) ecma_string_builder_append_ascii(&b, ",");
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) {
            result = v;
            break;
        }
        if (ecma_is_value_undefined(v) || ecma_is_value_null(v)) continue;
        // The method is looked up on an object, so a primitive such as a number is wrapped first.
        // That wrapper is also the this value of the call and must live until the call is over.
        ecma_value_t obj = ecma_op_to_object(v);
        ecma_free_value(v);
        if (ecma_is_value_error(obj)) {
            result = obj;
            break;
        }
        ecma_value_t f = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(obj),
                                                        LIT_MAGIC_STRING_toLocaleString);
        // r starts as the lookup result, so a failed lookup skips the call and reaches the shared
        // error check below, after obj has been released.
        ecma_value_t r = f;
        if (!ecma_is_value_error(f)) {
            if (!ecma_op_is_callable(f))
                r = ecma_raise_type_error("'toLocaleString' is missing or not a function.");
            else
                r = ecma_builtin_helper_call(f, obj, nullptr, 0);
            ecma_free_value(f);
        }
        ecma_free_value(obj);
        if (ecma_is_value_error(r)) {
            result = r;
            break;
        }
        // The method may return any type, so its result is converted as well. r is released before
        // the check because s no longer depends on it.
        ecma_value_t s = ecma_op_to_string(r);
        ecma_free_value(r);
        if (ecma_is_value_error(s)) {
            result = s;
            break;
        }
        ecma_string_builder_append_string(&b, ecma_get_string_from_value(s));
        ecma_free_value(s);
    }
    ecma_op_leave_native_call();
    if (ecma_is_value_error(result)) {
        ecma_string_builder_free(&b);
        return result;
    }
    return ecma_string_builder_finish(&b);
}

// Appends the object itself and then the arguments to a new array, spreading those that are arrays
// and adding others as single elements. Holes are not copied but still count: [1,,2] joined with 5
// puts 5 at index 3 and sets the length to 4.
ecma_value_t prv_concat(ecma_object_t *o, const ecma_value_t *args, uint32_t count) {
    ecma_value_t a_value = ecma_builtin_helper_new_array();
    if (ecma_is_value_error(a_value)) return a_value;
    ecma_object_t *a = ecma_get_object_from_value(a_value);
    // The next free index is a double because several long arrays together can pass the 32-bit
    // range, where a uint32_t would wrap and overwrite the first elements.
    double n = 0;
    ecma_value_t status = ECMA_VALUE_EMPTY;
    for (uint32_t i = 0; i <= count && !ecma_is_value_error(status); i++) {
        // Round 0 takes the this object and round i takes args[i - 1], which is why the loop runs
        // to count inclusive. The item is borrowed in both cases and is not freed.
        ecma_value_t item = i == 0 ? ecma_make_object_value(o) : args[i - 1];
        if (ecma_builtin_helper_is_array(item)) {
            ecma_object_t *e = ecma_get_object_from_value(item);
            uint32_t len = 0;
            status = ecma_builtin_helper_get_length(e, &len);
            for (uint32_t k = 0; k < len && !ecma_is_value_error(status); k++) {
                status = ecma_builtin_helper_has_index(e, k);
                // Covers both a hole and a failed check. On an error the continue returns to the
                // loop condition, which sees the error in status and stops.
                if (!ecma_is_value_true(status)) continue;
                ecma_value_t v = ecma_builtin_helper_get_index(e, k);
                if (ecma_is_value_error(v)) {
                    status = v;
                    break;
                }
                status = ecma_builtin_helper_define_index(a, n + k, v);
                ecma_free_value(v);
            }
            n += len;
        } else {
            status = ecma_builtin_helper_define_index(a, n, item);
            n++;
        }
    }
    // Defining elements does not account for holes at the end, so the length is put explicitly.
    // Concatenating an empty array with a hole-only array of length 3 has to give length 3 though
    // no element was defined.
    if (!ecma_is_value_error(status)) status = ecma_builtin_helper_put_length(a, n);
    if (ecma_is_value_error(status)) {
        ecma_deref_object(a);
        return status;
    }
    return a_value;
}

ecma_value_t prv_pop(ecma_object_t *o, uint32_t len) {
    if (len == 0) {
        // The length is written even when there is nothing to pop, so an array-like object without
        // a usable length ends up with length 0.
        TRY(ecma_builtin_helper_put_length(o, 0));
        return ECMA_VALUE_UNDEFINED;
    }
    // The element is read before it is deleted and is then owned here. If the delete or the length
    // update fails it has to be freed, because the error is returned in its place.
    ecma_value_t v = ecma_builtin_helper_get_index(o, len - 1);
    if (ecma_is_value_error(v)) return v;
    ecma_value_t r = ecma_builtin_helper_delete_index(o, len - 1);
    if (!ecma_is_value_error(r)) r = ecma_builtin_helper_put_length(o, len - 1);
    if (ecma_is_value_error(r)) {
        ecma_free_value(v);
        return r;
    }
    return v;
}

ecma_value_t prv_push(ecma_object_t *o, uint32_t len, const ecma_value_t *args, uint32_t count) {
    // Counting in double keeps the index exact past 32 bits: with len 4294967295 and one argument
    // n becomes 4294967296 instead of wrapping to 0. The elements are put first and the length
    // last, so a failed put leaves the earlier ones in place.
    double n = len;
    for (uint32_t i = 0; i < count; i++, n++) TRY(ecma_builtin_helper_put_index(o, n, args[i]));
    TRY(ecma_builtin_helper_put_length(o, n));
    return ecma_make_number_value(n);
}

// Swaps pairs from both ends toward the middle. With len 5 middle is 2, so the pairs are 0 with 4
// and 1 with 3, and index 2 stays put. A len of 0 or 1 gives no rounds, so len - 1 - lower cannot
// wrap.
ecma_value_t prv_reverse(ecma_object_t *o, uint32_t len, ecma_value_t this_arg) {
    uint32_t middle = len / 2;
    for (uint32_t lower = 0; lower < middle; lower++) {
        uint32_t upper = len - 1 - lower;
        ecma_value_t lower_status = ecma_builtin_helper_has_index(o, lower);
        if (ecma_is_value_error(lower_status)) return lower_status;
        ecma_value_t upper_status = ecma_builtin_helper_has_index(o, upper);
        if (ecma_is_value_error(upper_status)) return upper_status;
        bool has_lower = ecma_is_value_true(lower_status);
        bool has_upper = ecma_is_value_true(upper_status);
        // Both start as undefined so that the two frees at the end of the round are valid even
        // when one side was a hole and was not read.
        ecma_value_t lv = ECMA_VALUE_UNDEFINED, uv = ECMA_VALUE_UNDEFINED;
        if (has_lower) {
            lv = ecma_builtin_helper_get_index(o, lower);
            if (ecma_is_value_error(lv)) return lv;
        }
        if (has_upper) {
            uv = ecma_builtin_helper_get_index(o, upper);
            if (ecma_is_value_error(uv)) {
                ecma_free_value(lv);
                return uv;
            }
        }
        ecma_value_t r = ECMA_VALUE_EMPTY;
        if (has_lower && has_upper) {
            r = ecma_builtin_helper_put_index(o, lower, uv);
            if (!ecma_is_value_error(r)) r = ecma_builtin_helper_put_index(o, upper, lv);
        } else if (has_upper) {
            r = ecma_builtin_helper_put_index(o, lower, uv);
            if (!ecma_is_value_error(r)) r = ecma_builtin_helper_delete_index(o, upper);
        } else if (has_lower) {
            r = ecma_builtin_helper_delete_index(o, lower);
            if (!ecma_is_value_error(r)) r = ecma_builtin_helper_put_index(o, upper, lv);
        }
        ecma_free_value(lv);
        ecma_free_value(uv);
        if (ecma_is_value_error(r)) return r;
    }
    // The dispatcher passes the converted object here, not the raw this value. The copy gives the
    // result a reference of its own, which outlives the dispatcher's release of the object.
    return ecma_copy_value(this_arg);
}

ecma_value_t prv_shift(ecma_object_t *o, uint32_t len) {
    if (len == 0) {
        TRY(ecma_builtin_helper_put_length(o, 0));
        return ECMA_VALUE_UNDEFINED;
    }
    ecma_value_t first = ecma_builtin_helper_get_index(o, 0);
    if (ecma_is_value_error(first)) return first;
    ecma_value_t r = ECMA_VALUE_EMPTY;
    // Moves upward so that each element is read before its slot is overwritten. For [a, b, c] it
    // moves 1 to 0 and 2 to 1; index 2 is then deleted and the length becomes 2.
    for (uint32_t k = 1; k < len && !ecma_is_value_error(r); k++) r = prv_move(o, k, k - 1);
    if (!ecma_is_value_error(r)) r = ecma_builtin_helper_delete_index(o, len - 1);
    if (!ecma_is_value_error(r)) r = ecma_builtin_helper_put_length(o, len - 1);
    if (ecma_is_value_error(r)) {
        ecma_free_value(first);
        return r;
    }
    return first;
}

// Copies the present elements [from, to) of o into a new array starting at index 0.
ecma_value_t prv_copy_range(ecma_object_t *o, uint32_t from, uint32_t to) {
    ecma_value_t a_value = ecma_builtin_helper_new_array();
    if (ecma_is_value_error(a_value)) return a_value;
    ecma_object_t *a = ecma_get_object_from_value(a_value);
    for (uint32_t k = from; k < to; k++) {
        ecma_value_t has = ecma_builtin_helper_has_index(o, k);
        if (ecma_is_value_error(has)) {
            ecma_deref_object(a);
            return has;
        }
        if (ecma_is_value_false(has)) continue;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        ecma_value_t r = v;
        if (!ecma_is_value_error(v)) {
            // Indices are rebased to the start of the range: copying [2, 5) fills 0 to 2. A range
            // with from at or above to runs no round and yields an empty array, which slice relies
            // on when its end lies before its start.
            r = ecma_builtin_helper_define_index(a, k - from, v);
            ecma_free_value(v);
        }
        if (ecma_is_value_error(r)) {
            ecma_deref_object(a);
            return r;
        }
    }
    return a_value;
}

ecma_value_t prv_number_arg(const ecma_value_t *args, uint32_t count, uint32_t i, double *out) {
    return ecma_get_number(builtin_arg(args, count, i), out);
}

// Start is converted before end, and an end that is undefined means len. Both conversions can run
// script, but len was read earlier and is not read again.
ecma_value_t prv_slice(ecma_object_t *o, uint32_t len, const ecma_value_t *args, uint32_t count) {
    double start, end;
    TRY(prv_number_arg(args, count, 0, &start));
    uint32_t first = ecma_builtin_helper_relative_index(start, len);
    uint32_t final = len;
    if (!ecma_is_value_undefined(builtin_arg(args, count, 1))) {
        TRY(prv_number_arg(args, count, 1, &end));
        final = ecma_builtin_helper_relative_index(end, len);
    }
    return prv_copy_range(o, first, final);
}

// Removes del elements from start, puts the arguments after the second in their place and returns
// the removed ones as a new array. With no arguments nothing is removed; with one, everything from
// start to the end goes.
ecma_value_t prv_splice(ecma_object_t *o, uint32_t len, const ecma_value_t *args, uint32_t count) {
    uint32_t start = 0, del = 0;
    if (count > 0) {
        double s;
        TRY(prv_number_arg(args, count, 0, &s));
        start = ecma_builtin_helper_relative_index(s, len);
        if (count == 1) {
            del = len - start;
        } else {
            double d;
            TRY(prv_number_arg(args, count, 1, &d));
            if (std::isnan(d) || d < 0)
                del = 0;
            else if (std::isinf(d))
                del = len;
            else
                del = ecma_number_to_uint32(d);
            // Keeps start + del within len, so neither that sum nor len - del can wrap in the
            // unsigned arithmetic below. It depends on start being at most len.
            del = std::min(del, len - start);
        }
    }
    // The removed elements are copied out before any move, since the moves overwrite them. From
    // here a_value is owned, so later failures are gathered in r instead of using TRY.
    ecma_value_t a_value = prv_copy_range(o, start, start + del);
    if (ecma_is_value_error(a_value)) return a_value;
    uint32_t items = count > 2 ? count - 2 : 0;
    ecma_value_t r = ECMA_VALUE_EMPTY;
    // Shrinking moves the tail left in ascending order, then deletes the leftover end. With len 5,
    // start 1, del 3 and one new item, 4 moves to 2, indices 4 and 3 are deleted, and the length
    // becomes 3.
    if (items < del) {
        for (uint32_t k = start; k < len - del && !ecma_is_value_error(r); k++)
            r = prv_move(o, (double)k + del, (double)k + items);
        for (double k = len; k > (double)len - del + items && !ecma_is_value_error(r); k--)
            r = ecma_builtin_helper_delete_index(o, k - 1);
    } else if (items > del) {
        // Growing moves the tail right from the top down, so no source is overwritten before it is
        // read. With len 4, start 1, del 1 and three items, 3 moves to 5 and 2 to 4, leaving 1 to
        // 3 free for the items.
        for (double k = (double)len - del; k > start && !ecma_is_value_error(r); k--)
            r = prv_move(o, k + del - 1, k + items - 1);
    }
    for (uint32_t i = 0; i < items && !ecma_is_value_error(r); i++)
        r = ecma_builtin_helper_put_index(o, (double)start + i, args[i + 2]);
    // Put even when the counts match and nothing moved. The sum is done in double because the new
    // length may exceed 32 bits.
    if (!ecma_is_value_error(r)) r = ecma_builtin_helper_put_length(o, (double)len - del + items);
    if (ecma_is_value_error(r)) {
        ecma_free_value(a_value);
        return r;
    }
    return a_value;
}

ecma_value_t prv_unshift(ecma_object_t *o, uint32_t len, const ecma_value_t *args, uint32_t count) {
    // A length past 2^32-1 would be refused by the final put anyway; refusing it first saves
    // moving up to four billion elements before the error.
    if ((double)len + count > 4294967295.0) return ecma_raise_range_error("Invalid array length.");
    // Runs from the last element down, as upward moves would overwrite elements not yet moved. For
    // two elements and two arguments, 1 moves to 3 and then 0 to 2, which frees 0 and 1 for the
    // arguments.
    for (double k = len; k > 0; k--) TRY(prv_move(o, k - 1, k + count - 1));
    for (uint32_t i = 0; i < count; i++) TRY(ecma_builtin_helper_put_index(o, i, args[i]));
    double n = (double)len + count;
    TRY(ecma_builtin_helper_put_length(o, n));
    return ecma_make_number_value(n);
}

ecma_value_t prv_index_of(ecma_object_t *o, uint32_t len, const ecma_value_t *args,
                          uint32_t count) {
    // Returns before the start index is converted, so an empty array causes no conversion and none
    // of its side effects.
    if (len == 0) return ecma_make_integer_value(-1);
    double from;
    TRY(prv_number_arg(args, count, 1, &from));
    ecma_value_t search = builtin_arg(args, count, 0);
    for (uint32_t k = ecma_builtin_helper_relative_index(from, len); k < len; k++) {
        ecma_value_t has = ecma_builtin_helper_has_index(o, k);
        if (ecma_is_value_error(has)) return has;
        // Holes are skipped rather than read as undefined, so searching for undefined finds a
        // stored undefined but not a gap.
        if (ecma_is_value_false(has)) continue;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) return v;
        // Strict equality converts neither side, so 1 does not match "1", and NaN is not found
        // even when present.
        bool equal = ecma_op_strict_equality_compare(search, v);
        ecma_free_value(v);
        if (equal) return ecma_make_uint32_value(k);
    }
    return ecma_make_integer_value(-1);
}

ecma_value_t prv_last_index_of(ecma_object_t *o, uint32_t len, const ecma_value_t *args,
                               uint32_t count) {
    if (len == 0) return ecma_make_integer_value(-1);
    // A double so that the downward loop can reach -1 and stop; an unsigned counter would wrap at
    // 0 and the test k >= 0 would hold forever.
    double k = (double)len - 1;
    // Tests the argument count, not the value. Leaving the index out starts at the last element,
    // while passing undefined explicitly converts to NaN and checks index 0 alone.
    if (count > 1) {
        double n;
        TRY(prv_number_arg(args, count, 1, &n));
        if (std::isnan(n)) {
            k = 0;
        } else if (std::isinf(n)) {
            // Negative infinity lies before the first element, so nothing can match. Positive
            // infinity keeps the starting k of len - 1.
            if (n < 0) return ecma_make_integer_value(-1);
        } else {
            int32_t i = ecma_number_to_int32(n);
            if (i < 0) {
                // Widened to 64 bits before negating, because the smallest int32_t has no positive
                // counterpart. With len 5, an index of -6 returns -1 here, while -5 gives k = 0.
                if ((double)-(int64_t)i > len) return ecma_make_integer_value(-1);
                k = (double)len + i;
            } else {
                k = std::min((double)len - 1, (double)i);
            }
        }
    }
    ecma_value_t search = builtin_arg(args, count, 0);
    for (; k >= 0; k--) {
        ecma_value_t has = ecma_builtin_helper_has_index(o, k);
        if (ecma_is_value_error(has)) return has;
        if (ecma_is_value_false(has)) continue;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) return v;
        bool equal = ecma_op_strict_equality_compare(search, v);
        ecma_free_value(v);
        if (equal) return ecma_make_number_value(k);
    }
    return ecma_make_integer_value(-1);
}

// every, some, forEach, map and filter: one walk over the present elements.
ecma_value_t prv_iterate(uint16_t id, ecma_object_t *o, uint32_t len, const ecma_value_t *args,
                         uint32_t count) {
    ecma_value_t callback = builtin_arg(args, count, 0);
    // Checked before the result array is created, so this error has nothing to release. It applies
    // to an empty array as well.
    if (!ecma_op_is_callable(callback)) return ecma_raise_type_error(kCallbackNotCallable);
    ecma_value_t this_arg = builtin_arg(args, count, 1);
    ecma_value_t a_value = ECMA_VALUE_UNDEFINED;
    if (id == ARRAY_MAP || id == ARRAY_FILTER) {
        a_value = ecma_builtin_helper_new_array();
        if (ecma_is_value_error(a_value)) return a_value;
    }
    ecma_object_t *a =
        id == ARRAY_MAP || id == ARRAY_FILTER ? ecma_get_object_from_value(a_value) : nullptr;
    ecma_value_t result = ECMA_VALUE_EMPTY;
    // The next free index of filter's result. It advances per kept element, so the result is
    // packed even if the source has holes.
    uint32_t to = 0;
    for (uint32_t k = 0; k < len; k++) {
        // Presence is tested afresh on each round because the callback may change the object. An
        // element deleted before its turn is skipped, and one added at or past the initial len is
        // not visited.
        ecma_value_t has = ecma_builtin_helper_has_index(o, k);
        if (ecma_is_value_error(has)) {
            result = has;
            break;
        }
        if (ecma_is_value_false(has)) continue;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) {
            result = v;
            break;
        }
        // Ownership is mixed: v and the index value are released here after the call, while the
        // last entry borrows o, which the dispatcher keeps alive.
        ecma_value_t call_args[3] = {v, ecma_make_uint32_value(k), ecma_make_object_value(o)};
        ecma_value_t r = ecma_builtin_helper_call(callback, this_arg, call_args, 3);
        ecma_free_value(call_args[1]);
        if (ecma_is_value_error(r)) {
            ecma_free_value(v);
            result = r;
            break;
        }
        bool truth = ecma_op_to_boolean(r);
        ecma_value_t status = ECMA_VALUE_EMPTY;
        // map stores at the source index, so holes stay holes; filter stores the element itself,
        // not the callback's answer. Both happen before r and v are freed.
        if (id == ARRAY_MAP) status = ecma_builtin_helper_define_index(a, k, r);
        if (id == ARRAY_FILTER && truth) status = ecma_builtin_helper_define_index(a, to++, v);
        ecma_free_value(r);
        ecma_free_value(v);
        if (ecma_is_value_error(status)) {
            result = status;
            break;
        }
        if (id == ARRAY_EVERY && !truth) {
            result = ECMA_VALUE_FALSE;
            break;
        }
        if (id == ARRAY_SOME && truth) {
            result = ECMA_VALUE_TRUE;
            break;
        }
    }
    // Trailing holes define nothing, so map sets the length itself: mapping a hole-only array of
    // length 3 still gives length 3.
    if (!ecma_is_value_error(result) && id == ARRAY_MAP)
        result = ecma_builtin_helper_put_length(a, len);
    if (ecma_is_value_error(result)) {
        if (a != nullptr) ecma_deref_object(a);
        return result;
    }
    switch (id) {
    case ARRAY_EVERY:
        // An empty result means the walk ended without an early stop. So every answers true and
        // some answers false when no element decided it, including for an empty array.
        return ecma_is_value_empty(result) ? ECMA_VALUE_TRUE : result;
    case ARRAY_SOME:
        return ecma_is_value_empty(result) ? ECMA_VALUE_FALSE : result;
    case ARRAY_FOR_EACH:
        return ECMA_VALUE_UNDEFINED;
    default:
        return a_value;
    }
}

// Folds the present elements into acc, from either end. With no initial value the first present
// element seeds acc and the walk starts after it: summing [1, 2, 3] takes acc from 1 to 3 to 6 in
// two calls.
ecma_value_t prv_reduce(bool right, ecma_object_t *o, uint32_t len, const ecma_value_t *args,
                        uint32_t count) {
    ecma_value_t callback = builtin_arg(args, count, 0);
    if (!ecma_op_is_callable(callback)) return ecma_raise_type_error(kCallbackNotCallable);
    // An initial value passed explicitly is used even when it is undefined.
    if (len == 0 && count < 2) return ecma_raise_type_error("Initial value cannot be undefined.");
    // Double, so that the walk from the right can step to -1 and fail in_range instead of
    // wrapping.
    double k = right ? (double)len - 1 : 0;
    double step = right ? -1 : 1;
    auto in_range = [&](double i) { return right ? i >= 0 : i < len; };
    ecma_value_t acc;
    if (count >= 2) {
        acc = ecma_copy_value(args[1]);
    } else {
        while (in_range(k)) {
            ecma_value_t has = ecma_builtin_helper_has_index(o, k);
            if (ecma_is_value_error(has)) return has;
            if (ecma_is_value_true(has)) break;
            k += step;
        }
        // Reached when the length is above zero but all the indices are holes, so there is no
        // element to start from.
        if (!in_range(k)) return ecma_raise_type_error("Missing array element.");
        acc = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(acc)) return acc;
        k += step;
    }
    for (; in_range(k); k += step) {
        ecma_value_t has = ecma_builtin_helper_has_index(o, k);
        if (ecma_is_value_error(has)) {
            ecma_free_value(acc);
            return has;
        }
        if (ecma_is_value_false(has)) continue;
        ecma_value_t v = ecma_builtin_helper_get_index(o, k);
        if (ecma_is_value_error(v)) {
            ecma_free_value(acc);
            return v;
        }
        ecma_value_t call_args[4] = {acc, v, ecma_make_number_value(k), ecma_make_object_value(o)};
        ecma_value_t r = ecma_builtin_helper_call(callback, ECMA_VALUE_UNDEFINED, call_args, 4);
        ecma_free_value(call_args[2]);
        ecma_free_value(v);
        // The old accumulator is released right after the call, before the error check. The error
        // return then has nothing left to free, and on success acc takes over the reference in r.
        ecma_free_value(acc);
        if (ecma_is_value_error(r)) return r;
        acc = r;
    }
    return acc;
}

// SortCompare: the comparison number of two values, or the error marker.
ecma_value_t prv_sort_compare(ecma_value_t x, ecma_value_t y, ecma_value_t comparefn) {
    bool xu = ecma_is_value_undefined(x), yu = ecma_is_value_undefined(y);
    // Undefined sorts after all other values and the compare function is not asked. Two undefined
    // values count as equal.
    if (xu || yu) return ecma_make_integer_value(xu && yu ? 0 : xu ? 1 : -1);
    if (ecma_is_value_undefined(comparefn)) {
        if (ecma_is_value_string(x) && ecma_is_value_string(y)) {
            // Two strings need no conversion.
            int32_t order = ecma_compare_ecma_strings_order(ecma_get_string_from_value(x),
                                                            ecma_get_string_from_value(y));
            return ecma_make_integer_value(order < 0 ? -1 : order > 0 ? 1 : 0);
        }
        // The default order compares text, not numbers: 10 sorts before 9 because "10" is less
        // than "9". The conversions may run script and fail, so xs has to be freed if ys cannot be
        // made.
        ecma_value_t xs = ecma_op_to_string(x);
        if (ecma_is_value_error(xs)) return xs;
        ecma_value_t ys = ecma_op_to_string(y);
        if (ecma_is_value_error(ys)) {
            ecma_free_value(xs);
            return ys;
        }
        int32_t order = ecma_compare_ecma_strings_order(ecma_get_string_from_value(xs),
                                                        ecma_get_string_from_value(ys));
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
        ecma_free_value(xs);
        ecma_free_value(ys);
        return ecma_make_integer_value(order);
    }
    ecma_value_t call_args[2] = {x, y};
    ecma_value_t r = ecma_builtin_helper_call(comparefn, ECMA_VALUE_UNDEFINED, call_args, 2);
    if (ecma_is_value_error(r) || ecma_is_value_number(r)) return r;
    double order;
    ecma_value_t status = ecma_get_number(r, &order);
    ecma_free_value(r);
    if (ecma_is_value_error(status)) return status;
    return ecma_make_number_value(order);
}

// SortCompare with a compare function, called through a call prepared once for the whole sort
// (the comparisons are most of a sort's work): the order, or the error marker.
__attribute__((always_inline)) inline ecma_value_t
prv_sort_compare_call(ecma_op_repeated_call_t *call_p, ecma_value_t x, ecma_value_t y,
                      double *order_p) {
    bool xu = ecma_is_value_undefined(x), yu = ecma_is_value_undefined(y);
    // Same rule as in prv_sort_compare, so undefined values end up last without the prepared call
    // being made.
    if (xu || yu) {
        *order_p = xu && yu ? 0 : xu ? 1 : -1;
        return ECMA_VALUE_EMPTY;
    }
    ecma_value_t call_args[2] = {x, y};
    ecma_value_t r = ecma_op_function_repeated_call(call_p, call_args, 2);
    if (ecma_is_value_error(r)) return r;
    // Integer answers take a short path that needs neither conversion nor a free. Other results go
    // through ecma_get_number, which writes the order itself and whose status tells whether it
    // failed.
    if (ecma_is_value_integer_number(r)) {
        *order_p = ecma_get_integer_from_value(r);
        return ECMA_VALUE_EMPTY;
    }
    ecma_value_t status = ecma_get_number(r, order_p);
    ecma_free_value(r);
    return status;
}

// The own elements below len of an array, each index with its value (not copied), in the
// order of the property list; false when one of them is an accessor, whose getter must run
// in index order through [[Get]].
bool prv_collect_data_elements(ecma_object_t *o, uint32_t len,
                               std::vector<std::pair<uint32_t, ecma_value_t>> *elements) {
    return ecma_for_each_named_property(
        o, [&](ecma_property_t prop, ecma_property_pair_t *pair, uint32_t i) {
            ecma_string_t *name = ecma_string_from_property_name(prop, pair->names_cp[i]);
            uint32_t index = ecma_string_get_array_index(name);
            ecma_deref_ecma_string(name);
            // This single range test does the filtering; returning true goes on to the next
            // property, while false ends the walk.
            if (index >= len) return true;
            if (ecma_property_get_type(prop) == ECMA_PROPERTY_TYPE_NAMEDACCESSOR) return false;
            // The value is borrowed from the property, so the list holds good only while the array
            // is unchanged. prv_sort copies the values before the comparator can run.
            elements->push_back({index, pair->values[i]});
            return true;
        });
}

// Works in four steps: find the own indices below len, copy their values into a buffer, heap-sort
// the buffer, then write it back from index 0 and delete what is left over. An error skips the
// remaining steps but still passes through the cleanup at the end.
ecma_value_t prv_sort(ecma_value_t this_arg, const ecma_value_t *args, uint32_t count) {
    ecma_value_t comparefn = builtin_arg(args, count, 0);
    if (!ecma_is_value_undefined(comparefn) && !ecma_op_is_callable(comparefn))
        return ecma_raise_type_error("Compare function is not callable.");
    ecma_value_t o_value = ecma_op_to_object(this_arg);
    if (ecma_is_value_error(o_value)) return o_value;
    ecma_object_t *o = ecma_get_object_from_value(o_value);
    uint32_t len = 0;
    ecma_value_t status = ecma_builtin_helper_get_length(o, &len);
    if (ecma_is_value_error(status)) {
        ecma_deref_object(o);
        return status;
    }
    // Only the own index properties are visited, so a huge sparse length costs nothing; the
    // values are copied out first, so a comparator that changes the array cannot disturb the
    // buffer being sorted.
    std::vector<std::pair<uint32_t, ecma_value_t>> elements;
    // Direct reading is for real arrays without accessor elements. If the collection stops at an
    // accessor, the partly filled list is ignored and the other branch gathers the indices anew
    // from the property names.
    bool read_all = ecma_get_object_type(o) == ECMA_OBJECT_TYPE_ARRAY &&
                    prv_collect_data_elements(o, len, &elements);
    std::vector<uint32_t> indices;
    if (read_all) {
        // The property list need not be in index order, so the pairs are sorted by index. That
        // fixes the order in which values enter the buffer.
        std::sort(elements.begin(), elements.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        indices.reserve(elements.size());
        for (const auto &element : elements) indices.push_back(element.first);
    } else {
        ecma_collection_header_t *names = ecma_op_object_get_property_names(o, 0);
        for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
             item = ecma_collection_iterator_next(item)) {
            uint32_t index = ecma_string_get_array_index(ecma_get_string_from_value(*item));
            if (index < len) indices.push_back(index);
        }
        ecma_free_values_collection(names, 0);
        std::sort(indices.begin(), indices.end());
    }
    uint32_t n = (uint32_t)indices.size();
    // The extra slot keeps the size above zero when there are no elements. The same size has to be
    // passed when the block is freed.
    size_t buf_size = ((size_t)n + 1) * sizeof(ecma_value_t);
    ecma_value_t *buf = (ecma_value_t *)qmem_heap_alloc_block(buf_size);
    // Counts the slots that were filled. If a read fails partway, the cleanup frees exactly those
    // values and does not touch the uninitialised rest.
    uint32_t read = 0;
    for (; read < n; read++) {
        ecma_value_t v;
        if (read_all) {
            // Each element read counts against the execution budget, as a [[Get]] does.
            v = vm_spend_exec_budget() ? ecma_copy_value(elements[read].second) : ECMA_VALUE_ERROR;
        } else {
            // Goes through the general lookup because a getter may have to run. The getter can
            // change the object, but the list of indices was fixed beforehand.
            v = ecma_builtin_helper_get_index(o, indices[read]);
        }
        if (ecma_is_value_error(v)) {
            status = v;
            break;
        }
        buf[read] = v;
    }
    // The sort helpers take the last index, n - 1, which would wrap for an empty buffer. One
    // element needs no sorting.
    if (!ecma_is_value_error(status) && n >= 2) {
        if (ecma_is_value_undefined(comparefn)) {
            status =
                ecma_builtin_helper_array_heap_sort_helper(buf, n - 1, comparefn, prv_sort_compare);
        } else {
            ecma_op_repeated_call_t call;
            ecma_op_function_repeated_call_init(&call, ecma_get_object_from_value(comparefn),
                                                ECMA_VALUE_UNDEFINED);
            status = ecma_builtin_helper_heap_sort(
                buf, n - 1, [&](ecma_value_t x, ecma_value_t y, double *order_p) {
                    return prv_sort_compare_call(&call, x, y, order_p);
                });
            // Runs after a failed sort as well, since the error is only held in status. The
            // prepared call is thus released before the write-back begins.
            ecma_op_function_repeated_call_free(&call);
        }
    }
    for (uint32_t j = 0; j < n && !ecma_is_value_error(status); j++)
        status = ecma_builtin_helper_put_index(o, j, buf[j]);
    // Holes move to the end: the own indices at n and above that were collected go away.
    for (uint32_t j = 0; j < n && !ecma_is_value_error(status); j++)
        if (indices[j] >= n) status = ecma_builtin_helper_delete_index(o, indices[j]);
    for (uint32_t j = 0; j < read; j++) ecma_free_value(buf[j]);
    qmem_heap_free_block(buf, buf_size);
    ecma_deref_object(o);
    if (ecma_is_value_error(status)) return status;
    return ecma_copy_value(this_arg);
}

} // namespace

ecma_value_t ecma_builtin_array_dispatch(uint16_t id, ecma_value_t this_arg,
                                         const ecma_value_t *args, uint32_t count) {
    (void)this_arg;
    (void)id; // isArray is the only routine
    return ecma_make_boolean_value(ecma_builtin_helper_is_array(builtin_arg(args, count, 0)));
}

ecma_value_t ecma_builtin_array_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                   const ecma_value_t *args, uint32_t count) {
    // Handled first because prv_sort checks the compare function before it converts the this
    // value, and it reads the length itself.
    if (id == ARRAY_SORT) return prv_sort(this_arg, args, count);
    // This reference keeps the object alive for the whole routine, even if script drops its other
    // references. Each exit after the conversion succeeds has to release it.
    ecma_value_t o_value = ecma_op_to_object(this_arg);
    if (ecma_is_value_error(o_value)) return o_value;
    ecma_object_t *o = ecma_get_object_from_value(o_value);
    ecma_value_t result;
    // Calls whatever join the object has, so a replaced join changes toString too. If there is
    // none to call, the result is that of Object.prototype.toString. The length is not read here,
    // since join does that.
    if (id == ARRAY_TO_STRING) {
        ecma_value_t join = ecma_op_object_get_by_magic_id(o, LIT_MAGIC_STRING_join);
        if (ecma_is_value_error(join) || !ecma_op_is_callable(join)) {
            result = ecma_is_value_error(join) ? join : prv_object_to_string(this_arg);
            ecma_free_value(join);
        } else {
            result = ecma_builtin_helper_call(join, this_arg, nullptr, 0);
            ecma_free_value(join);
        }
        ecma_deref_object(o);
        return result;
    }
    // Runs before the shared length read because prv_concat asks for the length of each array it
    // spreads, and an object that is not an array is added whole without its length being read.
    if (id == ARRAY_CONCAT) {
        result = prv_concat(o, args, count);
        ecma_deref_object(o);
        return result;
    }
    uint32_t len = 0;
    // The length is read once, and the routines below work with that number even if a getter or
    // callback changes the object meanwhile.
    result = ecma_builtin_helper_get_length(o, &len);
    if (ecma_is_value_error(result)) {
        ecma_deref_object(o);
        return result;
    }
    switch (id) {
    case ARRAY_TO_LOCALE_STRING:
        result = prv_to_locale_string(o, len);
        break;
    case ARRAY_JOIN:
        result = prv_join(o, len, builtin_arg(args, count, 0));
        break;
    case ARRAY_POP:
        result = prv_pop(o, len);
        break;
    case ARRAY_PUSH:
        result = prv_push(o, len, args, count);
        break;
    case ARRAY_REVERSE:
        result = prv_reverse(o, len, o_value);
        break;
    case ARRAY_SHIFT:
        result = prv_shift(o, len);
        break;
    case ARRAY_SLICE:
        result = prv_slice(o, len, args, count);
        break;
    case ARRAY_SPLICE:
        result = prv_splice(o, len, args, count);
        break;
    case ARRAY_UNSHIFT:
        result = prv_unshift(o, len, args, count);
        break;
    case ARRAY_INDEX_OF:
        result = prv_index_of(o, len, args, count);
        break;
    case ARRAY_LAST_INDEX_OF:
        result = prv_last_index_of(o, len, args, count);
        break;
    case ARRAY_REDUCE:
    case ARRAY_REDUCE_RIGHT:
        result = prv_reduce(id == ARRAY_REDUCE_RIGHT, o, len, args, count);
        break;
    default:
        // Takes every, some, forEach, map and filter, which prv_iterate tells apart by id. A new
        // routine needs its own case above, or it would be run as one of these walks.
        result = prv_iterate(id, o, len, args, count);
        break;
    }
    ecma_deref_object(o);
    return result;
}

// Shared steps of the generic built-ins: lengths, element access, string building, heap sort.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_value.h"

// ToUint32(ToNumber([[Get]](obj, "length"))) into *len_p; the empty value or the error marker.
ecma_value_t ecma_builtin_helper_get_length(ecma_object_t *obj, uint32_t *len_p);
// The element steps of the generic built-ins spend the execution budget: a loop over a huge
// sparse length is bounded like a script loop.
// [[Get]] of the index name (a double so that lengths past 2^32-1 still name a property).
ecma_value_t ecma_builtin_helper_get_index(ecma_object_t *obj, double index);
// [[HasProperty]] of the index name: true, false, or the error marker once the budget is spent.
ecma_value_t ecma_builtin_helper_has_index(ecma_object_t *obj, double index);
// [[Put]] with the throwing flag; the empty value or the error marker. The value is not taken.
ecma_value_t ecma_builtin_helper_put_index(ecma_object_t *obj, double index, ecma_value_t value);
// [[Put]] of "length" with the throwing flag.
ecma_value_t ecma_builtin_helper_put_length(ecma_object_t *obj, double length);
// [[Delete]] with the throwing flag; the empty value or the error marker.
ecma_value_t ecma_builtin_helper_delete_index(ecma_object_t *obj, double index);
// Defines a writable, enumerable, configurable data property at the index.
ecma_value_t ecma_builtin_helper_define_index(ecma_object_t *obj, double index, ecma_value_t value);
// The relative index of a number for a length (slice, splice, indexOf).
uint32_t ecma_builtin_helper_relative_index(double x, uint32_t length);
// A new empty array object, or the error marker.
ecma_value_t ecma_builtin_helper_new_array(void);
// Calls a callable value; arguments and this are not taken.
ecma_value_t ecma_builtin_helper_call(ecma_value_t func, ecma_value_t this_arg,
                                      const ecma_value_t *args, uint32_t count);
// A new string value from UTF-8 bytes (converted to the engine's CESU-8).
ecma_value_t ecma_builtin_helper_string_value(const char *text, size_t size);

// Builds a string's CESU-8 bytes; grows no larger than the engine heap could ever hold.
struct ecma_string_builder_t {
    lit_utf8_byte_t *buf;
    uint32_t size;
    uint32_t capacity;
    bool overflow; // a piece did not fit: the result is a RangeError
};
void ecma_string_builder_init(ecma_string_builder_t *b);
// Grows the buffer for the bytes (or marks the overflow) and appends them.
void ecma_string_builder_append_bytes_slow(ecma_string_builder_t *b, const lit_utf8_byte_t *bytes,
                                           uint32_t size);
// Appends that fit the buffer, most of them, are copied inline.
inline void ecma_string_builder_append_bytes(ecma_string_builder_t *b, const lit_utf8_byte_t *bytes,
                                             uint32_t size) {
    if (size <= b->capacity - b->size && !b->overflow) {
        for (uint32_t i = 0; i < size; i++) b->buf[b->size + i] = bytes[i];
        b->size += size;
        return;
    }
    ecma_string_builder_append_bytes_slow(b, bytes, size);
}
void ecma_string_builder_append_string(ecma_string_builder_t *b, const ecma_string_t *s);
void ecma_string_builder_append_ascii(ecma_string_builder_t *b, const char *text);
void ecma_string_builder_append_code_unit(ecma_string_builder_t *b, ecma_char_t unit);
// The string value made (the builder is freed), or a RangeError when it overflowed.
ecma_value_t ecma_string_builder_finish(ecma_string_builder_t *b);
void ecma_string_builder_free(ecma_string_builder_t *b);
// In-place heap sort (not stable) of items[0..last] shared by the sorting built-ins: compare(a,
// b, &order) sets order below, at or above 0 and returns the empty value or the error marker.
// After an error no further comparison is made and the error is returned, the items left partly
// sorted.
template <typename T, typename Compare>
ecma_value_t ecma_builtin_helper_heap_sort(T *items, uint32_t last, Compare compare) {
    // Sift down from i over items[0..bound]: the held item sinks below every larger child.
    auto sift_down = [&](uint32_t i, uint32_t bound) -> ecma_value_t {
        T held = items[i];
        uint64_t child = 2 * (uint64_t)i + 1;
        while (child <= bound) {
            double order;
            if (child < bound) {
                ecma_value_t status = compare(items[child], items[child + 1], &order);
                if (ecma_is_value_error(status)) {
                    items[(child - 1) / 2] = held;
                    return status;
                }
                if (order < 0) child++;
            }
            ecma_value_t status = compare(items[child], held, &order);
            if (ecma_is_value_error(status)) {
                items[(child - 1) / 2] = held;
                return status;
            }
            if (order <= 0) break;
            items[(child - 1) / 2] = items[child];
            child = 2 * child + 1;
        }
        items[(child - 1) / 2] = held;
        return ECMA_VALUE_EMPTY;
    };
    for (uint32_t i = last / 2 + 1; i-- > 0;) {
        ecma_value_t status = sift_down(i, last);
        if (ecma_is_value_error(status)) return status;
    }
    for (uint32_t end = last; end >= 1; end--) {
        T top = items[0];
        items[0] = items[end];
        items[end] = top;
        if (end > 1) {
            ecma_value_t status = sift_down(0, end - 1);
            if (ecma_is_value_error(status)) return status;
        }
    }
    return ECMA_VALUE_EMPTY;
}

// The compare operation of the value sort: the number order of two values (a new number value)
// or the error marker.
typedef ecma_value_t (*ecma_builtin_helper_sort_compare_t)(ecma_value_t lhs, ecma_value_t rhs,
                                                           ecma_value_t compare_func);
// The heap sort over values[0..last] with a compare operation and its compare function value.
ecma_value_t ecma_builtin_helper_array_heap_sort_helper(ecma_value_t *values, uint32_t last,
                                                        ecma_value_t compare_func,
                                                        ecma_builtin_helper_sort_compare_t compare);

// Whether the value is an array object (class "Array").
bool ecma_builtin_helper_is_array(ecma_value_t value);
// The primitive value (not copied) of a wrapper object of the class, or empty when the value
// is not one.
ecma_value_t ecma_builtin_helper_wrapper_value(ecma_value_t value, lit_magic_string_id_t class_id);

// Shared steps of the generic built-ins: lengths, element access, string building, heap sort.
#include "js/engine/ecma_builtin_helpers.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_magic.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/vm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the built-ins their common steps: reading, writing, defining and deleting elements by
// numeric index, converting lengths and relative indices, sorting values, and building strings
// piece by piece. The element functions turn the index into a temporary property name, run the
// object operation, release the name, and mostly reduce the outcome to the empty value or the
// error marker. The string builder collects bytes in a host buffer outside the engine heap. Its
// failures are remembered in a flag rather than reported by the appends, and finish turns them
// into a RangeError, so a caller may append without checking.
ecma_string_t *prv_index_name(double index) {
    // The range is tested before the cast, since converting an out-of-range double to uint32_t is
    // undefined. NaN fails the comparisons and, like 4294967296, takes its name from the number
    // conversion.
    if (index >= 0 && index <= 4294967295.0 && index == std::floor(index))
        return ecma_new_ecma_string_from_uint32((uint32_t)index);
    return ecma_new_ecma_string_from_number(index);
}

// Drops the operation's result value, so callers have nothing to free on success.
ecma_value_t prv_status(ecma_value_t result) {
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

} // namespace

ecma_value_t ecma_builtin_helper_get_length(ecma_object_t *obj, uint32_t *len_p) {
    // An array's length is its own property, always a uint32 and never an accessor.
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARRAY) {
        *len_p = ((ecma_array_object_t *)obj)->length;
        return ECMA_VALUE_EMPTY;
    }
    // The lookup may run a getter and the conversion below may run script, so either can fail. The
    // length value is freed before the status is tested, which covers both outcomes.
    ecma_value_t len = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_length);
    if (ecma_is_value_error(len)) return len;
    double num = 0;
    ecma_value_t status = ecma_get_number(len, &num);
    ecma_free_value(len);
    if (ecma_is_value_error(status)) return status;
    *len_p = ecma_number_to_uint32(num);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t ecma_builtin_helper_get_index(ecma_object_t *obj, double index) {
    // Comes before the name is created, so a spent budget leaves nothing to release.
    if (!vm_spend_exec_budget()) return ECMA_VALUE_ERROR;
    ecma_string_t *name = prv_index_name(index);
    ecma_value_t value = ecma_op_object_get(obj, name);
    ecma_deref_ecma_string(name);
    return value;
}

ecma_value_t ecma_builtin_helper_has_index(ecma_object_t *obj, double index) {
    if (!vm_spend_exec_budget()) return ECMA_VALUE_ERROR;
    ecma_string_t *name = prv_index_name(index);
    bool has = ecma_op_object_has_property(obj, name);
    ecma_deref_ecma_string(name);
    return ecma_make_boolean_value(has);
}

ecma_value_t ecma_builtin_helper_put_index(ecma_object_t *obj, double index, ecma_value_t value) {
    ecma_string_t *name = prv_index_name(index);
    ecma_value_t result = ecma_op_object_put(obj, name, value, true);
    ecma_deref_ecma_string(name);
    return prv_status(result);
}

ecma_value_t ecma_builtin_helper_put_length(ecma_object_t *obj, double length) {
    // An array whose writable length already is the value (a push, whose element store moved
    // it) keeps it as the store would.
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARRAY) {
        const ecma_array_object_t *arr = (const ecma_array_object_t *)obj;
        // The comparison is made in doubles, so 4294967296 cannot pass for a wrapped length of 0.
        // A length that is not writable goes on to the put, where the throwing flag applies.
        if (ecma_is_property_writable(arr->length_prop) && length == (double)arr->length &&
            arr->length <= (uint32_t)ECMA_INTEGER_NUMBER_MAX)
            return ECMA_VALUE_EMPTY;
    }
    ecma_value_t len = ecma_make_number_value(length);
    ecma_value_t result =
        ecma_op_object_put(obj, ecma_get_magic_string(LIT_MAGIC_STRING_length), len, true);
    ecma_free_value(len);
    return prv_status(result);
}

ecma_value_t ecma_builtin_helper_delete_index(ecma_object_t *obj, double index) {
    ecma_string_t *name = prv_index_name(index);
    ecma_value_t result = ecma_op_object_delete(obj, name, true);
    ecma_deref_ecma_string(name);
    return prv_status(result);
}

// Defines the element instead of putting it, so no inherited setter runs. In the flags, each
// DEFINED bit says that an attribute is given and its partner bit sets it to true.
ecma_value_t ecma_builtin_helper_define_index(ecma_object_t *obj, double index,
                                              ecma_value_t value) {
    ecma_string_t *name = prv_index_name(index);
    ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
    desc.flags = (uint16_t)(ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED |
                            ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE_DEFINED |
                            ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE_DEFINED |
                            ECMA_PROP_IS_CONFIGURABLE);
    desc.value = value;
    ecma_value_t result = ecma_op_object_define_own_property(obj, name, &desc, true);
    ecma_deref_ecma_string(name);
    return prv_status(result);
}

// Counts a negative number back from the end and keeps the result within 0 and length. For length
// 5, -2 gives 3, -7 gives 0 and 9 gives 5.
uint32_t ecma_builtin_helper_relative_index(double x, uint32_t length) {
    if (std::isnan(x) || x == 0) return 0;
    if (std::isinf(x)) return x < 0 ? 0 : length;
    if (x < 0) {
        // Tested before the conversion because ToUint32 wraps at 2^32 and the subtraction would
        // run below zero.
        if (-x > (double)length) return 0;
        return length - ecma_number_to_uint32(-x);
    }
    if (x > (double)length) return length;
    return ecma_number_to_uint32(x);
}

ecma_value_t ecma_builtin_helper_new_array(void) {
    return ecma_op_create_array_object(nullptr, 0, false);
}

// The caller must have checked that func is callable; its object is taken here without a test.
ecma_value_t ecma_builtin_helper_call(ecma_value_t func, ecma_value_t this_arg,
                                      const ecma_value_t *args, uint32_t count) {
    return ecma_op_function_call(ecma_get_object_from_value(func), this_arg, args, count);
}

// Adapts a compare operation that returns a number value to the double that the heap sort expects.
// Since last is an index and not a count, there must be at least one value: a count of 0 less one
// would wrap.
ecma_value_t
ecma_builtin_helper_array_heap_sort_helper(ecma_value_t *values, uint32_t last,
                                           ecma_value_t compare_func,
                                           ecma_builtin_helper_sort_compare_t compare) {
    return ecma_builtin_helper_heap_sort(
        values, last, [&](ecma_value_t a, ecma_value_t b, double *order_p) -> ecma_value_t {
            // The order value belongs to this wrapper and is freed once its number has been read.
            ecma_value_t order = compare(a, b, compare_func);
            if (ecma_is_value_error(order)) return order;
            *order_p = ecma_get_number_from_value(order);
            ecma_free_value(order);
            return ECMA_VALUE_EMPTY;
        });
}

ecma_value_t ecma_builtin_helper_string_value(const char *text, size_t size) {
    return ecma_make_string_value(ecma_new_ecma_string_from_utf8_converted_to_cesu8(
        (const lit_utf8_byte_t *)text, (lit_utf8_size_t)size));
}

// Bytes a string record adds to its text, rounded up generously.
constexpr size_t ECMA_STRING_BUILDER_HEADER_ROOM = 32;
// Below this size the heap's own low-memory handling is left to deal with the allocation.
constexpr uint32_t ECMA_STRING_BUILDER_PROBE_MIN = 4096;

void ecma_string_builder_init(ecma_string_builder_t *b) {
    // With no capacity the first non-empty append takes the slow path, which allocates.
    b->buf = nullptr;
    b->size = 0;
    b->capacity = 0;
    b->overflow = false;
}

// The bytes must not point into the builder's own buffer, because realloc may move it before they
// are copied.
void ecma_string_builder_append_bytes_slow(ecma_string_builder_t *b, const lit_utf8_byte_t *bytes,
                                           uint32_t size) {
    // The overflow flag stays set until the builder is freed, so later pieces are ignored and no
    // text with a gap can come out.
    if (b->overflow || size == 0) return;
    // Added in 64 bits, so two large sizes cannot wrap to a small one.
    uint64_t need = (uint64_t)b->size + size;
    // A string longer than the whole heap could never be stored; stop before the host copy
    // grows without bound. The buffer never grows past that bound either, so the inline appends
    // cannot pass it.
    uint32_t bound = QUOLL_CONTEXT(heap_size);
    if (need > bound) {
        b->overflow = true;
        return;
    }
    if (need > b->capacity) {
        // Doubling keeps the number of reallocations low: from an empty buffer a need of 100 gives
        // 128. Cutting back to the bound still leaves room, as need was checked against it.
        uint64_t cap = b->capacity < 64 ? 64 : (uint64_t)b->capacity * 2;
        while (cap < need) cap *= 2;
        if (cap > bound) cap = bound;
        lit_utf8_byte_t *grown = (lit_utf8_byte_t *)realloc(b->buf, (size_t)cap);
        if (grown == nullptr) {
            // A failed realloc leaves the old buffer valid and still owned by the builder, to be
            // released by the free.
            b->overflow = true;
            return;
        }
        b->buf = grown;
        b->capacity = (uint32_t)cap;
    }
    memcpy(b->buf + b->size, bytes, size);
    b->size = (uint32_t)need;
}

void ecma_string_builder_append_string(ecma_string_builder_t *b, const ecma_string_t *s) {
    lit_utf8_size_t size;
    lit_utf8_byte_t tmp[ECMA_MAX_CHARS_IN_STRINGIFIED_UINT32];
    const lit_utf8_byte_t *chars = ecma_string_get_chars_buf(s, &size, tmp);
    ecma_string_builder_append_bytes(b, chars, size);
}

// Measured with strlen, so this cannot append a zero byte; the code unit append can.
void ecma_string_builder_append_ascii(ecma_string_builder_t *b, const char *text) {
    ecma_string_builder_append_bytes(b, (const lit_utf8_byte_t *)text, (uint32_t)strlen(text));
}

// Surrogates are encoded one by one in three bytes, as CESU-8 wants: 0xD83D becomes ED A0 BD, and
// a full pair takes six bytes.
void ecma_string_builder_append_code_unit(ecma_string_builder_t *b, ecma_char_t unit) {
    lit_utf8_byte_t bytes[3];
    uint32_t n;
    if (unit < 0x80) {
        bytes[0] = (lit_utf8_byte_t)unit;
        n = 1;
    } else if (unit < 0x800) {
        bytes[0] = (lit_utf8_byte_t)(0xc0 | (unit >> 6));
        bytes[1] = (lit_utf8_byte_t)(0x80 | (unit & 0x3f));
        n = 2;
    } else {
        bytes[0] = (lit_utf8_byte_t)(0xe0 | (unit >> 12));
        bytes[1] = (lit_utf8_byte_t)(0x80 | ((unit >> 6) & 0x3f));
        bytes[2] = (lit_utf8_byte_t)(0x80 | (unit & 0x3f));
        n = 3;
    }
    ecma_string_builder_append_bytes(b, bytes, n);
}

// Uses up the builder on each path, leaving it empty, so a further free by the caller does no
// harm.
ecma_value_t ecma_string_builder_finish(ecma_string_builder_t *b) {
    if (b->overflow) {
        ecma_string_builder_free(b);
        return ecma_raise_range_error("Invalid string length.");
    }
    // A result that the heap cannot hold is a RangeError rather than the fatal out-of-memory
    // end the allocator would take: probe for the room (with the record header) first.
    const size_t probe_size = (size_t)b->size + ECMA_STRING_BUILDER_HEADER_ROOM;
    // For small results b itself serves as a non-null marker that no probe was made. The null test
    // below then means only a failed probe, and the marker is never handed to the heap's free.
    void *probe = b->size > ECMA_STRING_BUILDER_PROBE_MIN
                      ? qmem_heap_alloc_block_null_on_error(probe_size)
                      : (void *)b;
    if (probe == nullptr) {
        ecma_string_builder_free(b);
        return ecma_raise_range_error("Invalid string length.");
    }
    // Released at once, so that the string creation next can use the room just found.
    if (probe != (void *)b) qmem_heap_free_block(probe, probe_size);
    ecma_string_t *s = ecma_new_ecma_string_from_utf8(b->buf, b->size);
    ecma_string_builder_free(b);
    return ecma_make_string_value(s);
}

// Resetting the fields makes a second free harmless and lets the builder be used again.
void ecma_string_builder_free(ecma_string_builder_t *b) {
    free(b->buf);
    ecma_string_builder_init(b);
}

bool ecma_builtin_helper_is_array(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_get_object_type(ecma_get_object_from_value(value)) == ECMA_OBJECT_TYPE_ARRAY;
}

ecma_value_t ecma_builtin_helper_wrapper_value(ecma_value_t value, lit_magic_string_id_t class_id) {
    if (!ecma_is_value_object(value)) return ECMA_VALUE_EMPTY;
    ecma_object_t *obj = ecma_get_object_from_value(value);
    if (!ecma_object_class_is(obj, class_id)) return ECMA_VALUE_EMPTY;
    // The cast holds only after the class test. The object keeps its reference, so a caller that
    // needs the value for longer must copy it.
    return ((ecma_class_object_t *)obj)->value;
}

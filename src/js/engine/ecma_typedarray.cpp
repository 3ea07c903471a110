// Typed arrays: views of ArrayBuffer bytes as elements of nine kinds, their creation, element
// conversion, index access and the in-place operations of their prototype.
#include "js/engine/ecma_typedarray.h"

#include "js/engine/ecma_arraybuffer.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_helpers.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"

#include <cmath>
#include <cstring>
#include <vector>

// Implements typed arrays as views that read and write ArrayBuffer bytes as numbers. Creation
// paths end in prv_new_view, which records the buffer, element shift and class id, and for a
// partial view also its offset and length. Reads and writes by value turn an element into a double
// and back, with the class id choosing the conversion; copies within one kind, reversing and
// filtering move raw bytes instead. Calls that can run script report failure as an error value,
// which is checked before their output is used. Values made for a script call are freed after it,
// while the array itself is passed without taking a reference.
const ecma_typedarray_kind_t ecma_typedarray_kinds[ECMA_TYPEDARRAY_KIND_COUNT] = {
    {LIT_MAGIC_STRING_Int8Array, 0, 19, 48, 3},
    {LIT_MAGIC_STRING_Uint8Array, 0, 20, 49, 1},
    {LIT_MAGIC_STRING_Int16Array, 1, 21, 50, 5},
    {LIT_MAGIC_STRING_Uint16Array, 1, 22, 51, 4},
    {LIT_MAGIC_STRING_Int32Array, 2, 23, 52, 7},
    {LIT_MAGIC_STRING_Uint32Array, 2, 24, 53, 6},
    {LIT_MAGIC_STRING_Float32Array, 2, 25, 54, 8},
    {LIT_MAGIC_STRING_Float64Array, 3, 26, 55, 9},
    {LIT_MAGIC_STRING_Uint8ClampedArray, 0, 27, 56, 2},
};

namespace {

// Byte lengths from this value on are refused.
constexpr uint64_t ECMA_TYPEDARRAY_MAX_BYTE_LENGTH = 4294967273ull;

// An element in native byte order; views of external bytes need not be aligned.
template <typename T> double prv_load(const uint8_t *element_p) {
    // A double holds the value of each kind exactly, 32-bit integers and floats included, so one
    // number type can carry elements through copying, sorting and callbacks without loss.
    T value;
    memcpy(&value, element_p, sizeof(value));
    return (double)value;
}

// A plain cast with no check: the fields mean something only when the object is a typed array, or,
// for the type field alone, some pseudo array.
ecma_typedarray_object_t *prv_record(ecma_object_t *obj) {
    return (ecma_typedarray_object_t *)obj;
}

// The first test keeps length << shift from wrapping in 32 bits, which the creating code relies on
// when it sizes the buffer. The second applies the byte limit. With shift 3, a length of 536870909
// gives 4294967272 bytes and fits, while 536870910 gives 4294967280 and is refused.
bool prv_length_fits(uint32_t length, uint8_t shift) {
    return length <= (UINT32_MAX >> shift) &&
           ((uint64_t)length << shift) < ECMA_TYPEDARRAY_MAX_BYTE_LENGTH;
}

ecma_value_t prv_too_big(void) {
    return ecma_raise_range_error("Maximum typedarray size is reached.");
}

// A view of the buffer; the buffer keeps the reference its holder gave it.
ecma_object_t *prv_new_view(ecma_object_t *proto_p, uint8_t shift, uint16_t class_id,
                            ecma_object_t *buffer_p, uint32_t byte_offset, uint32_t length) {
    // A view that starts at byte 0 and spans as many whole elements as the buffer holds needs no
    // stored offset or length, so it gets the smaller record. A 10-byte buffer with shift 2 and
    // length 2 counts as whole, because 10 >> 2 is 2 and the getter repeats the same shift.
    bool whole = byte_offset == 0 && length == (ecma_arraybuffer_get_length(buffer_p) >> shift);
    size_t size =
        whole ? sizeof(ecma_typedarray_object_t) : sizeof(ecma_extended_typedarray_object_t);
    ecma_object_t *obj = ecma_create_object(proto_p, size, ECMA_OBJECT_TYPE_PSEUDO_ARRAY);
    ecma_typedarray_object_t *record_p = prv_record(obj);
    // The type tells the getters whether the extended fields exist. It must agree with the size
    // allocated above, or they would read past the record.
    record_p->type = whole ? ECMA_TYPEDARRAY_WHOLE_BUFFER : ECMA_TYPEDARRAY_WITH_INFO;
    record_p->element_size_shift = shift;
    record_p->class_id = class_id;
    // No reference is taken here, so a caller that created the buffer drops its own reference
    // after this call, and a caller that was handed the buffer leaves the count alone.
    record_p->buffer = ecma_make_object_value(buffer_p);
    if (!whole) {
        ecma_extended_typedarray_object_t *extended_p = (ecma_extended_typedarray_object_t *)obj;
        extended_p->byte_offset = byte_offset;
        extended_p->array_length = length;
    }
    return obj;
}

// The relative index of a value converted by ToNumber, or the conversion's error.
ecma_value_t prv_relative(ecma_value_t value, uint32_t length, uint32_t default_index,
                          uint32_t *out_p) {
    // Undefined is handled before ToNumber, which would turn it into NaN and lose the default.
    // That default is 0 for a start and the full length for an end. On an error the output stays
    // unset, so callers must test the result before using it.
    if (ecma_is_value_undefined(value)) {
        *out_p = default_index;
        return ECMA_VALUE_EMPTY;
    }
    double number;
    ecma_value_t result = ecma_get_number(value, &number);
    if (ecma_is_value_error(result)) return result;
    *out_p = ecma_arraybuffer_relative_index(number, length);
    return ECMA_VALUE_EMPTY;
}

// The class id must be one from the kinds table, since the lookup result is used without a null
// check. The caller owns a reference to the returned prototype and drops it when done.
ecma_object_t *prv_kind_prototype(uint16_t class_id) {
    return ecma_builtin_get(
        (ecma_builtin_id_t)ecma_typedarray_kind_by_class(class_id)->prototype_id);
}

// Copies count elements of a source typed array into the target at target_index, converting
// when the kinds differ. The source bytes are copied first when both share a buffer.
void prv_copy_elements(ecma_object_t *target_p, uint32_t target_index, ecma_object_t *source_p,
                       uint32_t count) {
    // Neither array is checked against count here: callers make sure that the source has count
    // elements and that the target has room for them from target_index on.
    uint16_t target_class = ecma_typedarray_get_class_id(target_p);
    uint16_t source_class = ecma_typedarray_get_class_id(source_p);
    uint8_t target_shift = ecma_typedarray_get_element_size_shift(target_p);
    uint8_t source_shift = ecma_typedarray_get_element_size_shift(source_p);
    uint8_t *to_p = ecma_typedarray_get_buffer(target_p) + ((size_t)target_index << target_shift);
    const uint8_t *from_p = ecma_typedarray_get_buffer(source_p);
    // Elements of the same kind need no conversion, so the bytes move as a block. Both views may
    // lie over one buffer, and memmove keeps overlapping ranges correct where memcpy would not.
    if (target_class == source_class) {
        memmove(to_p, from_p, (size_t)count << source_shift);
        return;
    }
    std::vector<uint8_t> copy;
    // Converting in place could overwrite source elements before they are read. With a Uint8
    // source and a Uint16 target both starting at byte 0, writing target element 0 covers source
    // elements 0 and 1, so element 1 would be lost without the copy.
    if (ecma_typedarray_get_arraybuffer(target_p) == ecma_typedarray_get_arraybuffer(source_p)) {
        copy.assign(from_p, from_p + ((size_t)count << source_shift));
        from_p = copy.data();
    }
    for (uint32_t i = 0; i < count; i++) {
        double value =
            ecma_get_typedarray_element(from_p + ((size_t)i << source_shift), source_class);
        ecma_set_typedarray_element(to_p + ((size_t)i << target_shift), value, target_class);
    }
}

// The "length" of an array-like object through ToNumber.
ecma_value_t prv_array_like_length(ecma_object_t *obj, double *length_p) {
    // Reading the property and converting it can both fail, and either error goes back to the
    // caller. The number is passed on raw, possibly NaN, negative or fractional, and each caller
    // applies its own rule to it. The property value is freed after conversion on both outcomes.
    ecma_value_t length = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_length);
    if (ecma_is_value_error(length)) return length;
    ecma_value_t result = ecma_get_number(length, length_p);
    ecma_free_value(length);
    return result;
}

// Default order: numeric, NaN last.
int prv_default_compare(double left, double right) {
    // NaN has to be tested explicitly because every ordered comparison with it is false. So (NaN,
    // 1) gives 1, (1, NaN) gives -1, and (-0, 0) gives 0 because the two zeros compare equal.
    if (ecma_number_is_nan(left)) return 1;
    if (left < right || ecma_number_is_nan(right)) return -1;
    if (left > right) return 1;
    return 0;
}

// Compares two elements: the default numeric order, or the compare function's answer as a
// number; the empty value or the error marker.
ecma_value_t prv_compare(ecma_object_t *compare_p, double left, double right, double *order_p) {
    // An empty return value means that order_p has been set. After an error it has not been, and
    // the sort must stop.
    if (compare_p == nullptr) {
        *order_p = prv_default_compare(left, right);
        return ECMA_VALUE_EMPTY;
    }
    // The two numbers are boxed for the call and released right after it, before the result is
    // examined, so the error path leaks nothing.
    ecma_value_t args[2] = {ecma_make_number_value(left), ecma_make_number_value(right)};
    ecma_value_t result = ecma_op_function_call(compare_p, ECMA_VALUE_UNDEFINED, args, 2);
    ecma_free_value(args[0]);
    ecma_free_value(args[1]);
    if (ecma_is_value_error(result)) return result;
    double order;
    // The answer may be any script value, so it goes through ToNumber, which can itself fail. A
    // NaN answer, such as from a function that returns nothing, counts as equal.
    ecma_value_t converted = ecma_get_number(result, &order);
    ecma_free_value(result);
    if (ecma_is_value_error(converted)) return converted;
    *order_p = ecma_number_is_nan(order) ? 0 : order;
    return ECMA_VALUE_EMPTY;
}

} // namespace

// Returns null for a class id outside the table; the entry found belongs to the static table and
// is not freed.
const ecma_typedarray_kind_t *ecma_typedarray_kind_by_class(uint16_t class_id) {
    for (const ecma_typedarray_kind_t &kind : ecma_typedarray_kinds) {
        if (kind.class_id == class_id) return &kind;
    }
    return nullptr;
}

bool ecma_object_is_typedarray(ecma_object_t *obj) {
    // Lexical environments are ruled out first, because the object type is meaningful only for
    // real objects. Other pseudo arrays share the object type, so the record's own type field
    // makes the final decision.
    if (ecma_is_lexical_environment(obj) ||
        ecma_get_object_type(obj) != ECMA_OBJECT_TYPE_PSEUDO_ARRAY)
        return false;
    uint8_t type = prv_record(obj)->type;
    return type == ECMA_TYPEDARRAY_WHOLE_BUFFER || type == ECMA_TYPEDARRAY_WITH_INFO;
}

bool ecma_is_typedarray(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_object_is_typedarray(ecma_get_object_from_value(value));
}

// Gives the same size that prv_new_view allocated, so the two must change together. The object
// must already be known to be a typed array.
size_t ecma_typedarray_object_size(ecma_object_t *obj) {
    return prv_record(obj)->type == ECMA_TYPEDARRAY_WITH_INFO
               ? sizeof(ecma_extended_typedarray_object_t)
               : sizeof(ecma_typedarray_object_t);
}

// The returned buffer is borrowed from the view: no reference is added, and callers here do not
// release it.
ecma_object_t *ecma_typedarray_get_arraybuffer(ecma_object_t *typedarray_p) {
    return ecma_get_object_from_value(prv_record(typedarray_p)->buffer);
}

uint8_t ecma_typedarray_get_element_size_shift(ecma_object_t *typedarray_p) {
    return prv_record(typedarray_p)->element_size_shift;
}

uint16_t ecma_typedarray_get_class_id(ecma_object_t *typedarray_p) {
    return prv_record(typedarray_p)->class_id;
}

// A partial view stores its element count. A whole-buffer view derives it from the byte length,
// rounding down: 16 bytes with shift 2 are 4 elements.
uint32_t ecma_typedarray_get_length(ecma_object_t *typedarray_p) {
    ecma_typedarray_object_t *record_p = prv_record(typedarray_p);
    if (record_p->type == ECMA_TYPEDARRAY_WITH_INFO)
        return ((ecma_extended_typedarray_object_t *)typedarray_p)->array_length;
    return ecma_arraybuffer_get_length(ecma_typedarray_get_arraybuffer(typedarray_p)) >>
           record_p->element_size_shift;
}

// The offset is in bytes, not elements, and a whole-buffer view has none stored because it starts
// at 0.
uint32_t ecma_typedarray_get_offset(ecma_object_t *typedarray_p) {
    if (prv_record(typedarray_p)->type == ECMA_TYPEDARRAY_WITH_INFO)
        return ((ecma_extended_typedarray_object_t *)typedarray_p)->byte_offset;
    return 0;
}

// Points at element 0 of the view, with the byte offset already added. Callers add only index <<
// shift; adding the view's offset again would address the wrong bytes.
uint8_t *ecma_typedarray_get_buffer(ecma_object_t *typedarray_p) {
    return ecma_arraybuffer_get_buffer(ecma_typedarray_get_arraybuffer(typedarray_p)) +
           ecma_typedarray_get_offset(typedarray_p);
}

// Reads one element without a bounds check, so the caller must have checked the index. Class ids
// not listed are read as 8-byte doubles, which is the Float64 case.
double ecma_get_typedarray_element(const uint8_t *element_p, uint16_t class_id) {
    switch (class_id) {
    case LIT_MAGIC_STRING_Int8Array:
        return prv_load<int8_t>(element_p);
    case LIT_MAGIC_STRING_Uint8Array:
    case LIT_MAGIC_STRING_Uint8ClampedArray:
        return prv_load<uint8_t>(element_p);
    case LIT_MAGIC_STRING_Int16Array:
        return prv_load<int16_t>(element_p);
    case LIT_MAGIC_STRING_Uint16Array:
        return prv_load<uint16_t>(element_p);
    case LIT_MAGIC_STRING_Int32Array:
        return prv_load<int32_t>(element_p);
    case LIT_MAGIC_STRING_Uint32Array:
        return prv_load<uint32_t>(element_p);
    case LIT_MAGIC_STRING_Float32Array:
        return prv_load<float>(element_p);
    default:
        return prv_load<double>(element_p);
    }
}

// Converts the number to the kind's storage form and writes exactly one element. The pointer must
// already be in range. Floats and the clamped kind are finished in the first switch, because the
// modular conversion below would be wrong for them.
void ecma_set_typedarray_element(uint8_t *element_p, double value, uint16_t class_id) {
    switch (class_id) {
    case LIT_MAGIC_STRING_Float32Array: {
        float v = (float)value;
        memcpy(element_p, &v, sizeof(v));
        return;
    }
    case LIT_MAGIC_STRING_Float64Array:
        memcpy(element_p, &value, sizeof(value));
        return;
    case LIT_MAGIC_STRING_Uint8ClampedArray: {
        uint8_t v;
        // Written as a negated comparison so that NaN, for which value > 0 is false, takes this
        // branch along with zero and negative numbers.
        if (!(value > 0)) {
            v = 0; // also NaN
        } else if (value > 255) {
            v = 255;
        } else {
            // Rounding half to even.
            double n = std::trunc(value);
            // The value is above 0 and at most 255 here. 2.5 lies exactly halfway with n = 2,
            // which is even, so it stays 2; 3.5 has n = 3, which is odd, and becomes 4; 2.6 is
            // past the half and becomes 3.
            if (value > n + 0.5 || (value == n + 0.5 && std::fmod(n, 2) != 0)) n += 1;
            v = (uint8_t)n;
        }
        element_p[0] = v;
        return;
    }
    default:
        break;
    }
    // The modular integer conversions: the low bits of ToUint32.
    uint32_t bits = ecma_number_to_uint32(value);
    // Signed and unsigned kinds of one width store the same bits and differ only when read back.
    // 300 becomes 44 in 8 bits, and -1 becomes 255 in a Uint8Array but reads as -1 from an
    // Int8Array.
    switch (class_id) {
    case LIT_MAGIC_STRING_Int8Array:
    case LIT_MAGIC_STRING_Uint8Array:
        element_p[0] = (uint8_t)bits;
        return;
    case LIT_MAGIC_STRING_Int16Array:
    case LIT_MAGIC_STRING_Uint16Array: {
        uint16_t v = (uint16_t)bits;
        memcpy(element_p, &v, sizeof(v));
        return;
    }
    default:
        memcpy(element_p, &bits, sizeof(bits));
        return;
    }
}

ecma_value_t ecma_typedarray_create_object_with_length(uint32_t length, ecma_object_t *proto_p,
                                                       uint8_t shift, uint16_t class_id) {
    // This check must come before the shift below, which is done in 32 bits and could wrap for a
    // large length.
    if (!prv_length_fits(length, shift)) return prv_too_big();
    ecma_object_t *buffer_p = ecma_arraybuffer_new_object(length << shift);
    ecma_object_t *obj = prv_new_view(proto_p, shift, class_id, buffer_p, 0, length);
    // The creation reference is held until the view has stored the buffer, then dropped; from here
    // on the buffer is reached through the view.
    ecma_deref_object(buffer_p);
    return ecma_make_object_value(obj);
}

// Chooses by the first argument: none gives an empty array, a non-object is a length, a typed
// array is copied, an ArrayBuffer is viewed in place, and other objects are read as array-likes.
// The new array shares memory with the argument only in the ArrayBuffer case.
ecma_value_t ecma_op_create_typedarray(const ecma_value_t *args, uint32_t count,
                                       ecma_object_t *proto_p, uint8_t shift, uint16_t class_id) {
    if (count == 0) return ecma_typedarray_create_object_with_length(0, proto_p, shift, class_id);
    ecma_value_t first = args[0];
    if (!ecma_is_value_object(first)) {
        if (ecma_is_value_undefined(first))
            return ecma_raise_type_error("length argument is undefined");
        double number;
        ecma_value_t result = ecma_get_number(first, &number);
        if (ecma_is_value_error(result)) return result;
        uint32_t length = ecma_number_to_uint32(number);
        // The round trip accepts only whole numbers from 0 to 4294967295. 3.5 comes back as 3, -1
        // as 4294967295 and NaN as 0; each differs from the input and is refused.
        if ((double)length != number) return ecma_raise_range_error("Invalid typedarray length.");
        return ecma_typedarray_create_object_with_length(length, proto_p, shift, class_id);
    }
    ecma_object_t *obj = ecma_get_object_from_value(first);
    // Tested before the array-like path so that elements are copied straight from the bytes,
    // without property lookups. The new array has its own buffer, even when the kinds match.
    if (ecma_object_is_typedarray(obj)) {
        uint32_t length = ecma_typedarray_get_length(obj);
        ecma_value_t result =
            ecma_typedarray_create_object_with_length(length, proto_p, shift, class_id);
        if (!ecma_is_value_error(result))
            prv_copy_elements(ecma_get_object_from_value(result), 0, obj, length);
        return result;
    }
    if (!ecma_is_arraybuffer(first))
        return ecma_op_typedarray_from(first, ECMA_VALUE_UNDEFINED, ECMA_VALUE_UNDEFINED, proto_p,
                                       shift, class_id);

    uint32_t buffer_length = ecma_arraybuffer_get_length(obj);
    uint32_t element_size = 1u << shift;
    double offset_number;
    ecma_value_t result =
        ecma_get_number(count > 1 ? args[1] : ECMA_VALUE_UNDEFINED, &offset_number);
    if (ecma_is_value_error(result)) return result;
    // A missing offset arrives as undefined, becomes NaN and then 0. The offset must be a multiple
    // of the element size, so 6 is refused for 4-byte elements. An offset whose 32-bit form reads
    // as negative is refused too, which covers -8 as well as 2147483648.
    uint32_t offset = ecma_number_to_uint32(offset_number);
    if (ecma_number_to_int32(offset_number) < 0 || offset % element_size != 0)
        return ecma_raise_range_error("Invalid offset.");
    uint32_t length;
    // Without a length the view runs to the end of the buffer, which must then hold a whole number
    // of elements. 16 bytes with offset 4 and shift 2 give 3 elements. The offset is compared
    // before the subtraction so that the subtraction can't wrap.
    if (count < 3 || ecma_is_value_undefined(args[2])) {
        if (buffer_length % element_size != 0 || buffer_length < offset)
            return ecma_raise_range_error("Invalid length.");
        length = (buffer_length - offset) >> shift;
    } else {
        double length_number;
        result = ecma_get_number(args[2], &length_number);
        if (ecma_is_value_error(result)) return result;
        // A negative length is treated as 0 instead of raising an error.
        int32_t signed_length = ecma_number_to_int32(length_number);
        length = signed_length < 0 ? 0 : (uint32_t)signed_length;
        if (length > (UINT32_MAX >> shift)) return prv_too_big();
        // The end is computed in 64 bits, since offset plus byte length can exceed 32 bits and a
        // wrapped sum could pass the test. Ending exactly at the buffer's end is allowed.
        if ((uint64_t)offset + ((uint64_t)length << shift) > buffer_length)
            return ecma_raise_range_error("Invalid length.");
    }
    return ecma_make_object_value(prv_new_view(proto_p, shift, class_id, obj, offset, length));
}

// Reads length and then the indexed properties of any value convertible to an object, passes them
// through the optional map function and stores them in a new array. map_fn must be undefined or a
// function object, because it is unpacked here without a check. On failure the partly filled array
// is dropped and the error returned.
ecma_value_t ecma_op_typedarray_from(ecma_value_t source, ecma_value_t map_fn,
                                     ecma_value_t this_arg, ecma_object_t *proto_p, uint8_t shift,
                                     uint16_t class_id) {
    ecma_value_t object = ecma_op_to_object(source);
    if (ecma_is_value_error(object)) return object;
    ecma_object_t *source_p = ecma_get_object_from_value(object);
    double length_number;
    ecma_value_t result = prv_array_like_length(source_p, &length_number);
    if (ecma_is_value_error(result)) {
        ecma_deref_object(source_p);
        return result;
    }
    // A missing or NaN length becomes 0 and gives an empty array. Fractions are cut off, unlike in
    // the constructor's numeric length.
    uint32_t length = ecma_number_to_uint32(length_number);
    ecma_value_t array =
        ecma_typedarray_create_object_with_length(length, proto_p, shift, class_id);
    if (ecma_is_value_error(array)) {
        ecma_deref_object(source_p);
        return array;
    }
    ecma_object_t *array_p = ecma_get_object_from_value(array);
    ecma_object_t *map_p =
        ecma_is_value_undefined(map_fn) ? nullptr : ecma_get_object_from_value(map_fn);
    ecma_value_t error = ECMA_VALUE_EMPTY;
    for (uint32_t i = 0; i < length && !ecma_is_value_error(error); i++) {
        ecma_string_t *name_p = ecma_new_ecma_string_from_uint32(i);
        ecma_value_t value = ecma_op_object_find(source_p, name_p);
        ecma_deref_ecma_string(name_p);
        if (ecma_is_value_error(value)) {
            error = value;
            break;
        }
        if (!ecma_is_value_found(value)) continue; // an absent element stays 0
        if (map_p != nullptr) {
            // The mapped value replaces the found one, which is freed on both paths. After this
            // block exactly one value is owned, and it is freed once the store has been tried.
            ecma_value_t call_args[2] = {value, ecma_make_uint32_value(i)};
            ecma_value_t mapped = ecma_op_function_call(map_p, this_arg, call_args, 2);
            ecma_free_value(call_args[1]);
            ecma_free_value(value);
            if (ecma_is_value_error(mapped)) {
                error = mapped;
                break;
            }
            value = mapped;
        }
        // A false return means the value could not be converted to a number. The store has already
        // cleared the pending error, so a new one is raised here, and the loop condition then ends
        // the loop.
        if (!ecma_op_typedarray_set_index_prop(array_p, i, value))
            error = ecma_raise_type_error("Invalid argument type.");
        ecma_free_value(value);
    }
    ecma_deref_object(source_p);
    if (ecma_is_value_error(error)) {
        ecma_deref_object(array_p);
        return error;
    }
    return array;
}

// The arguments themselves are the elements: the array is sized from their count first and filled
// in order. If a conversion fails, the array is released and the conversion's own error is
// returned.
ecma_value_t ecma_op_typedarray_of(const ecma_value_t *args, uint32_t count, ecma_object_t *proto_p,
                                   uint8_t shift, uint16_t class_id) {
    ecma_value_t array = ecma_typedarray_create_object_with_length(count, proto_p, shift, class_id);
    if (ecma_is_value_error(array)) return array;
    ecma_object_t *array_p = ecma_get_object_from_value(array);
    uint8_t *data_p = ecma_typedarray_get_buffer(array_p);
    for (uint32_t i = 0; i < count; i++) {
        double number;
        ecma_value_t result = ecma_get_number(args[i], &number);
        if (ecma_is_value_error(result)) {
            ecma_deref_object(array_p);
            return result;
        }
        ecma_set_typedarray_element(data_p + ((size_t)i << shift), number, class_id);
    }
    return array;
}

// An index at or past the length yields undefined, not an error. Otherwise the result is a new
// number value that the caller must free.
ecma_value_t ecma_op_typedarray_get_index_prop(ecma_object_t *typedarray_p, uint32_t index) {
    if (index >= ecma_typedarray_get_length(typedarray_p)) return ECMA_VALUE_UNDEFINED;
    uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
    return ecma_make_number_value(ecma_get_typedarray_element(
        ecma_typedarray_get_buffer(typedarray_p) + ((size_t)index << shift),
        ecma_typedarray_get_class_id(typedarray_p)));
}

// Returns false both for an index outside the array and for a value that ToNumber rejects. The
// conversion's error is cleared in the second case, so a caller that wants an exception must raise
// its own.
bool ecma_op_typedarray_set_index_prop(ecma_object_t *typedarray_p, uint32_t index,
                                       ecma_value_t value) {
    if (index >= ecma_typedarray_get_length(typedarray_p)) return false;
    double number;
    if (ecma_is_value_error(ecma_get_number(value, &number))) {
        ecma_free_pending_error();
        return false;
    }
    uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
    ecma_set_typedarray_element(ecma_typedarray_get_buffer(typedarray_p) + ((size_t)index << shift),
                                number, ecma_typedarray_get_class_id(typedarray_p));
    return true;
}

// Elements behave as writable, enumerable, non-configurable data properties. A descriptor that
// asks for an accessor or for another attribute value is refused, while attributes it leaves
// undefined are accepted. Without a value it succeeds and changes nothing.
bool ecma_op_typedarray_define_index_prop(ecma_object_t *typedarray_p, uint32_t index,
                                          const ecma_property_descriptor_t *desc_p) {
    if (index >= ecma_typedarray_get_length(typedarray_p)) return false;
    uint16_t flags = desc_p->flags;
    if (flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) return false;
    if ((flags & ECMA_PROP_IS_CONFIGURABLE_DEFINED) && (flags & ECMA_PROP_IS_CONFIGURABLE))
        return false;
    if ((flags & ECMA_PROP_IS_ENUMERABLE_DEFINED) && !(flags & ECMA_PROP_IS_ENUMERABLE))
        return false;
    if ((flags & ECMA_PROP_IS_WRITABLE_DEFINED) && !(flags & ECMA_PROP_IS_WRITABLE)) return false;
    if (flags & ECMA_PROP_IS_VALUE_DEFINED)
        return ecma_op_typedarray_set_index_prop(typedarray_p, index, desc_p->value);
    return true;
}

// Makes a second view of the same buffer, so writes through either one show in the other. An end
// at or before the start gives an empty view.
ecma_value_t ecma_op_typedarray_subarray(ecma_object_t *typedarray_p, ecma_value_t begin,
                                         ecma_value_t end) {
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    uint32_t first, final;
    ecma_value_t result = prv_relative(begin, length, 0, &first);
    if (!ecma_is_value_error(result)) result = prv_relative(end, length, length, &final);
    if (ecma_is_value_error(result)) return result;
    uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
    uint16_t class_id = ecma_typedarray_get_class_id(typedarray_p);
    uint32_t count = final > first ? final - first : 0;
    // The start is turned into a byte offset within the buffer, so this view's own offset is
    // added. For 4-byte elements, start 2 and end 7 in a view at offset 16 give byte offset 24 and
    // count 5. The buffer value is borrowed, so only the two numbers are freed later.
    ecma_value_t args[3] = {
        prv_record(typedarray_p)->buffer,
        ecma_make_uint32_value((first << shift) + ecma_typedarray_get_offset(typedarray_p)),
        ecma_make_uint32_value(count)};
    ecma_object_t *proto_p = prv_kind_prototype(class_id);
    result = ecma_op_create_typedarray(args, 3, proto_p, shift, class_id);
    ecma_deref_object(proto_p);
    ecma_free_value(args[1]);
    ecma_free_value(args[2]);
    return result;
}

ecma_value_t ecma_op_typedarray_set(ecma_object_t *typedarray_p, ecma_value_t source,
                                    ecma_value_t offset) {
    double offset_number;
    ecma_value_t result = ecma_get_number(offset, &offset_number);
    if (ecma_is_value_error(result)) return result;
    // A missing offset converts to NaN and means 0. Values between -1 and 0 are accepted as well
    // and truncate to 0.
    if (ecma_number_is_nan(offset_number)) offset_number = 0;
    if (offset_number <= -1 || offset_number >= 4294967295.5)
        return ecma_raise_range_error("Invalid offset");
    uint32_t target_offset = ecma_number_to_uint32(offset_number);
    uint32_t target_length = ecma_typedarray_get_length(typedarray_p);

    if (ecma_is_typedarray(source)) {
        ecma_object_t *source_p = ecma_get_object_from_value(source);
        uint32_t source_length = ecma_typedarray_get_length(source_p);
        // The sum is taken in 64 bits so that a large offset can't wrap and pass the check.
        // Nothing has been written when this error is raised.
        if ((uint64_t)source_length + target_offset > target_length)
            return ecma_raise_range_error("Invalid range of index");
        // An array set into itself can pass the range check only with offset 0, where each element
        // would be copied onto itself, so the copy is skipped.
        if (source_p != typedarray_p)
            prv_copy_elements(typedarray_p, target_offset, source_p, source_length);
        return ECMA_VALUE_UNDEFINED;
    }

    ecma_value_t object = ecma_op_to_object(source);
    if (ecma_is_value_error(object)) return object;
    ecma_object_t *source_p = ecma_get_object_from_value(object);
    double length_number;
    result = prv_array_like_length(source_p, &length_number);
    if (!ecma_is_value_error(result)) {
        // A NaN or negative length counts as 0, but a fractional one is refused by the next test:
        // 2.5 comes back as 2 and doesn't match.
        if (ecma_number_is_nan(length_number) || length_number <= 0) length_number = 0;
        uint32_t source_length = ecma_number_to_uint32(length_number);
        if ((double)source_length != length_number) {
            result = ecma_raise_range_error("Invalid source length");
        } else if ((uint64_t)source_length + target_offset > target_length) {
            result = ecma_raise_range_error("Invalid range of index");
        } else {
            // Elements are written one by one as they are read, so an error partway leaves the
            // earlier ones stored. Each read or conversion can run script, and the buffer address
            // is therefore fetched again for each write.
            for (uint32_t i = 0; i < source_length; i++) {
                ecma_string_t *name_p = ecma_new_ecma_string_from_uint32(i);
                ecma_value_t value = ecma_op_object_get(source_p, name_p);
                ecma_deref_ecma_string(name_p);
                if (ecma_is_value_error(value)) {
                    result = value;
                    break;
                }
                double number;
                // An absent element reads as undefined and converts to NaN, which integer kinds
                // store as 0 and float kinds as NaN. This differs from ecma_op_typedarray_from,
                // which skips absent elements.
                result = ecma_get_number(value, &number);
                ecma_free_value(value);
                if (ecma_is_value_error(result)) break;
                uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
                ecma_set_typedarray_element(ecma_typedarray_get_buffer(typedarray_p) +
                                                ((size_t)(target_offset + i) << shift),
                                            number, ecma_typedarray_get_class_id(typedarray_p));
            }
        }
    }
    // Both the success and the error paths of the loop arrive here, so the reference from the
    // object conversion is released exactly once.
    ecma_deref_object(source_p);
    return ecma_is_value_error(result) ? result : ECMA_VALUE_UNDEFINED;
}

ecma_value_t ecma_op_typedarray_fill(ecma_object_t *typedarray_p, ecma_value_t value,
                                     ecma_value_t begin, ecma_value_t end) {
    // The fill value is converted once, before the bounds, so a failing conversion of any of the
    // three leaves the array unchanged. A start at or past the end fills nothing.
    double number;
    ecma_value_t result = ecma_get_number(value, &number);
    if (ecma_is_value_error(result)) return result;
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    uint32_t first, final;
    result = prv_relative(begin, length, 0, &first);
    if (!ecma_is_value_error(result)) result = prv_relative(end, length, length, &final);
    if (ecma_is_value_error(result)) return result;
    uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
    uint16_t class_id = ecma_typedarray_get_class_id(typedarray_p);
    uint8_t *data_p = ecma_typedarray_get_buffer(typedarray_p);
    for (uint32_t i = first; i < final; i++)
        ecma_set_typedarray_element(data_p + ((size_t)i << shift), number, class_id);
    // The array itself is the result, and the caller will release the returned value, so it needs
    // a reference of its own.
    ecma_ref_object(typedarray_p);
    return ecma_make_object_value(typedarray_p);
}

ecma_value_t ecma_op_typedarray_reverse(ecma_object_t *typedarray_p) {
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    size_t size = (size_t)1 << ecma_typedarray_get_element_size_shift(typedarray_p);
    uint8_t *data_p = ecma_typedarray_get_buffer(typedarray_p);
    // high is one past the upper element. With length 5 the pairs are (0, 4) and (1, 3), and the
    // loop stops at low 2, high 3 with the middle element untouched. Comparing low + 1 with high
    // also handles length 0 without subtracting from it.
    for (uint32_t low = 0, high = length; low + 1 < high; low++, high--) {
        // Eight bytes hold an element of the widest kind, Float64. Swapping raw bytes needs no
        // conversion and works for each kind.
        uint8_t swap[8];
        uint8_t *a_p = data_p + low * size;
        uint8_t *b_p = data_p + (high - 1) * size;
        memcpy(swap, a_p, size);
        memcpy(a_p, b_p, size);
        memcpy(b_p, swap, size);
    }
    ecma_ref_object(typedarray_p);
    return ecma_make_object_value(typedarray_p);
}

ecma_value_t ecma_op_typedarray_sort(ecma_object_t *typedarray_p, ecma_value_t compare_fn) {
    ecma_object_t *compare_p = nullptr;
    if (!ecma_is_value_undefined(compare_fn)) {
        // The function is checked before any element is read, so a wrong argument fails even for
        // an empty array.
        if (!ecma_op_is_callable(compare_fn))
            return ecma_raise_type_error("Compare function is not callable.");
        compare_p = ecma_get_object_from_value(compare_fn);
    }
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    uint8_t shift = ecma_typedarray_get_element_size_shift(typedarray_p);
    uint16_t class_id = ecma_typedarray_get_class_id(typedarray_p);
    std::vector<double> values(length);
    const uint8_t *data_p = ecma_typedarray_get_buffer(typedarray_p);
    for (uint32_t i = 0; i < length; i++)
        values[i] = ecma_get_typedarray_element(data_p + ((size_t)i << shift), class_id);

    // The elements are sorted as numbers outside the engine heap; a failed comparison leaves
    // the typed array as it was.
    if (length >= 2) {
        // The sort takes the last index, not the count, so the length test above also keeps length
        // - 1 from wrapping for an empty array.
        ecma_value_t status = ecma_builtin_helper_heap_sort(
            values.data(), length - 1, [compare_p](double a, double b, double *order_p) {
                return prv_compare(compare_p, a, b, order_p);
            });
        if (ecma_is_value_error(status)) return status;
    }

    // The address is fetched again because the compare function may have run script since the
    // first read. Storing the sorted numbers replaces whatever that function wrote to these
    // elements meanwhile.
    uint8_t *out_p = ecma_typedarray_get_buffer(typedarray_p);
    for (uint32_t i = 0; i < length; i++)
        ecma_set_typedarray_element(out_p + ((size_t)i << shift), values[i], class_id);
    ecma_ref_object(typedarray_p);
    return ecma_make_object_value(typedarray_p);
}

// Appends the index names in ascending order, "0" up to length - 1. The local reference to each
// name is dropped after the append.
void ecma_op_typedarray_list_lazy_property_names(ecma_object_t *typedarray_p,
                                                 ecma_collection_header_t *main_p) {
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    for (uint32_t i = 0; i < length; i++) {
        ecma_string_t *name_p = ecma_new_ecma_string_from_uint32(i);
        ecma_append_to_values_collection(main_p, ecma_make_string_value(name_p), 0);
        ecma_deref_ecma_string(name_p);
    }
}

// Makes an array of the same kind as the given one but with the prototype found through its
// constructor property. The constructor is never called; only its prototype property is read.
// Elements of the result start as a new buffer's contents and are filled by the caller.
ecma_value_t ecma_op_create_typedarray_with_type_and_length(ecma_object_t *typedarray_p,
                                                            uint32_t length) {
    ecma_value_t constructor =
        ecma_op_object_get_by_magic_id(typedarray_p, LIT_MAGIC_STRING_constructor);
    // An error from reading the property must be cleared before the type error is raised in its
    // place. The marker itself holds nothing to free, hence the second check below.
    if (ecma_is_value_error(constructor)) ecma_free_pending_error();
    if (ecma_is_value_error(constructor) || !ecma_is_constructor(constructor)) {
        if (!ecma_is_value_error(constructor)) ecma_free_value(constructor);
        return ecma_raise_type_error("object.constructor is not a constructor.");
    }
    ecma_value_t prototype = ecma_op_object_get_by_magic_id(ecma_get_object_from_value(constructor),
                                                            LIT_MAGIC_STRING_prototype);
    ecma_free_value(constructor);
    if (ecma_is_value_error(prototype)) return prototype;
    uint16_t class_id = ecma_typedarray_get_class_id(typedarray_p);
    ecma_object_t *default_p = prv_kind_prototype(class_id);
    ecma_value_t result = ecma_typedarray_create_object_with_length(
        length, default_p, ecma_typedarray_get_element_size_shift(typedarray_p), class_id);
    ecma_deref_object(default_p);
    // The array starts with the kind's built-in prototype and keeps it when the constructor's
    // prototype property is not an object.
    if (!ecma_is_value_error(result) && ecma_is_value_object(prototype))
        ecma_set_object_prototype(ecma_get_object_from_value(result),
                                  ecma_get_object_from_value(prototype));
    ecma_free_value(prototype);
    return result;
}

namespace {

// Calls the callback with (value, index, array) for element i.
ecma_value_t prv_call_for_element(ecma_object_t *typedarray_p, ecma_object_t *callback_p,
                                  ecma_value_t this_arg, uint32_t index) {
    // The element is read at call time, so a callback sees changes that earlier callbacks made.
    // The array argument adds no reference and is left out of the frees. The result belongs to the
    // caller.
    ecma_value_t args[3] = {ecma_op_typedarray_get_index_prop(typedarray_p, index),
                            ecma_make_uint32_value(index), ecma_make_object_value(typedarray_p)};
    ecma_value_t result = ecma_op_function_call(callback_p, this_arg, args, 3);
    ecma_free_value(args[0]);
    ecma_free_value(args[1]);
    return result;
}

// Null means that the type error has already been raised, so callers just return the error marker.
// The returned function is borrowed from the argument.
ecma_object_t *prv_callback(ecma_value_t callback) {
    if (!ecma_op_is_callable(callback)) {
        ecma_raise_type_error("Callback function is not callable.");
        return nullptr;
    }
    return ecma_get_object_from_value(callback);
}

} // namespace

ecma_value_t ecma_op_typedarray_iterate(ecma_object_t *typedarray_p, ecma_typedarray_iterate_t mode,
                                        ecma_value_t callback, ecma_value_t this_arg) {
    ecma_object_t *callback_p = prv_callback(callback);
    if (callback_p == nullptr) return ECMA_VALUE_ERROR;
    // The length is read once, before the first call, and fixes how many elements are visited.
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    for (uint32_t i = 0; i < length; i++) {
        ecma_value_t result = prv_call_for_element(typedarray_p, callback_p, this_arg, i);
        if (ecma_is_value_error(result)) return result;
        bool truthy = ecma_op_to_boolean(result);
        ecma_free_value(result);
        // Both modes stop at the first deciding element. The result has already been reduced to a
        // boolean and freed, so returning early leaks nothing.
        if (mode == ECMA_TYPEDARRAY_EVERY && !truthy) return ECMA_VALUE_FALSE;
        if (mode == ECMA_TYPEDARRAY_SOME && truthy) return ECMA_VALUE_TRUE;
    }
    if (mode == ECMA_TYPEDARRAY_FOR_EACH) return ECMA_VALUE_UNDEFINED;
    // Reaching the end means that no element decided the outcome: true for every and false for
    // some, which is also the answer for an empty array.
    return ecma_make_boolean_value(mode == ECMA_TYPEDARRAY_EVERY);
}

ecma_value_t ecma_op_typedarray_map(ecma_object_t *typedarray_p, ecma_value_t callback,
                                    ecma_value_t this_arg) {
    ecma_object_t *callback_p = prv_callback(callback);
    if (callback_p == nullptr) return ECMA_VALUE_ERROR;
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    // The result array is created before the first callback, so a constructor problem is reported
    // without calling the callback at all.
    ecma_value_t mapped = ecma_op_create_typedarray_with_type_and_length(typedarray_p, length);
    if (ecma_is_value_error(mapped)) return mapped;
    ecma_object_t *mapped_p = ecma_get_object_from_value(mapped);
    for (uint32_t i = 0; i < length; i++) {
        ecma_value_t result = prv_call_for_element(typedarray_p, callback_p, this_arg, i);
        if (ecma_is_value_error(result)) {
            ecma_deref_object(mapped_p);
            return result;
        }
        // Storing converts the callback's answer to this array's kind: 300 returned for a
        // Uint8Array is kept as 44. The index is in range, so a false return points to a failed
        // conversion, whose error was cleared and is replaced below.
        bool stored = ecma_op_typedarray_set_index_prop(mapped_p, i, result);
        ecma_free_value(result);
        if (!stored) {
            ecma_deref_object(mapped_p);
            return ecma_raise_type_error("error in typedarray set");
        }
    }
    return mapped;
}

ecma_value_t ecma_op_typedarray_filter(ecma_object_t *typedarray_p, ecma_value_t callback,
                                       ecma_value_t this_arg) {
    ecma_object_t *callback_p = prv_callback(callback);
    if (callback_p == nullptr) return ECMA_VALUE_ERROR;
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    size_t size = (size_t)1 << ecma_typedarray_get_element_size_shift(typedarray_p);
    // The number of kept elements is known only after the last callback, so their bytes are
    // gathered outside the engine heap and the result array is created afterwards.
    std::vector<uint8_t> kept;
    for (uint32_t i = 0; i < length; i++) {
        ecma_value_t result = prv_call_for_element(typedarray_p, callback_p, this_arg, i);
        if (ecma_is_value_error(result)) return result;
        bool keep = ecma_op_to_boolean(result);
        ecma_free_value(result);
        if (!keep) continue;
        // The bytes are taken after the callback has returned, so if it changed its own element,
        // the new content is kept. The address is looked up each time for the same reason.
        const uint8_t *element_p = ecma_typedarray_get_buffer(typedarray_p) + i * size;
        kept.insert(kept.end(), element_p, element_p + size);
    }
    uint32_t count = (uint32_t)(kept.size() / size);
    ecma_value_t filtered = ecma_op_create_typedarray_with_type_and_length(typedarray_p, count);
    // The result has the same kind, so raw bytes can be copied without conversion. An empty result
    // skips the copy, since an empty vector may have no storage to point at.
    if (!ecma_is_value_error(filtered) && count > 0)
        memcpy(ecma_typedarray_get_buffer(ecma_get_object_from_value(filtered)), kept.data(),
               kept.size());
    return filtered;
}

ecma_value_t ecma_op_typedarray_reduce(ecma_object_t *typedarray_p, ecma_value_t callback,
                                       ecma_value_t initial, bool from_right) {
    ecma_object_t *callback_p = prv_callback(callback);
    if (callback_p == nullptr) return ECMA_VALUE_ERROR;
    uint32_t length = ecma_typedarray_get_length(typedarray_p);
    // An empty array never calls the callback: it returns a copy of the initial value, or fails if
    // there is none.
    if (length == 0) {
        if (ecma_is_value_undefined(initial))
            return ecma_raise_type_error("Initial value cannot be undefined.");
        return ecma_copy_value(initial);
    }
    uint32_t visited = 0;
    ecma_value_t accumulator;
    // Without an initial value the first element in visiting order becomes the accumulator and
    // counts as visited. A one-element array then returns that element without a call.
    if (ecma_is_value_undefined(initial)) {
        accumulator = ecma_op_typedarray_get_index_prop(typedarray_p, from_right ? length - 1 : 0);
        visited = 1;
    } else {
        accumulator = ecma_copy_value(initial);
    }
    for (; visited < length; visited++) {
        // visited counts steps, not positions. For length 4 from the right without an initial
        // value, the accumulator starts as element 3 and the indexes that follow are 2, 1 and 0.
        uint32_t index = from_right ? length - 1 - visited : visited;
        ecma_value_t args[4] = {accumulator, ecma_op_typedarray_get_index_prop(typedarray_p, index),
                                ecma_make_uint32_value(index),
                                ecma_make_object_value(typedarray_p)};
        ecma_value_t result = ecma_op_function_call(callback_p, ECMA_VALUE_UNDEFINED, args, 4);
        // The old accumulator is released after each call and the result takes its place, so
        // exactly one is owned between steps. After an error there is nothing left to free.
        ecma_free_value(args[0]);
        ecma_free_value(args[1]);
        ecma_free_value(args[2]);
        if (ecma_is_value_error(result)) return result;
        accumulator = result;
    }
    return accumulator;
}

// Typed arrays: views of ArrayBuffer bytes as elements of nine kinds, their creation, element
// conversion, index access and the in-place operations of their prototype.
#pragma once

#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_globals.h"

// Sub-kinds (the byte after the object header): a view of the whole buffer, or one with its own
// byte offset and element length.
enum : uint8_t {
    ECMA_TYPEDARRAY_WHOLE_BUFFER = 1,
    ECMA_TYPEDARRAY_WITH_INFO = 2,
};

// A typed array: a pseudo-array object. The ArrayBuffer is held without a reference; the
// collector's marking keeps it alive.
struct ecma_typedarray_object_t {
    ecma_object_t header;
    uint8_t type;
    uint8_t element_size_shift;
    uint16_t class_id; // the kind's name
    ecma_value_t buffer;
};
struct ecma_extended_typedarray_object_t {
    ecma_typedarray_object_t base;
    uint32_t byte_offset;
    uint32_t array_length;
};

// The nine kinds, by class id: element size shift, constructor and prototype built-in ids and
// the public API's kind code.
struct ecma_typedarray_kind_t {
    uint16_t class_id;
    uint8_t shift;
    uint8_t constructor_id;
    uint8_t prototype_id;
    uint8_t api_code;
};
constexpr uint32_t ECMA_TYPEDARRAY_KIND_COUNT = 9;
extern const ecma_typedarray_kind_t ecma_typedarray_kinds[ECMA_TYPEDARRAY_KIND_COUNT];
// The kind of a class id, or null.
const ecma_typedarray_kind_t *ecma_typedarray_kind_by_class(uint16_t class_id);

bool ecma_is_typedarray(ecma_value_t value);
bool ecma_object_is_typedarray(ecma_object_t *obj);
// The object size of a typed array (for the heap's release of the object).
size_t ecma_typedarray_object_size(ecma_object_t *obj);
ecma_object_t *ecma_typedarray_get_arraybuffer(ecma_object_t *typedarray_p);
uint8_t ecma_typedarray_get_element_size_shift(ecma_object_t *typedarray_p);
uint32_t ecma_typedarray_get_length(ecma_object_t *typedarray_p);
uint32_t ecma_typedarray_get_offset(ecma_object_t *typedarray_p);
uint8_t *ecma_typedarray_get_buffer(ecma_object_t *typedarray_p);
uint16_t ecma_typedarray_get_class_id(ecma_object_t *typedarray_p);

// Element conversion of a kind: load as a double, store with the kind's conversion.
double ecma_get_typedarray_element(const uint8_t *element_p, uint16_t class_id);
void ecma_set_typedarray_element(uint8_t *element_p, double value, uint16_t class_id);

// A new typed array (one reference) over a new zeroed buffer, or RangeError "Maximum typedarray
// size is reached.".
ecma_value_t ecma_typedarray_create_object_with_length(uint32_t length, ecma_object_t *proto_p,
                                                       uint8_t shift, uint16_t class_id);
// The constructor step: no arguments, a length, a typed array, an ArrayBuffer with offset and
// length, or an array-like object.
ecma_value_t ecma_op_create_typedarray(const ecma_value_t *args, uint32_t count,
                                       ecma_object_t *proto_p, uint8_t shift, uint16_t class_id);
// From an array-like source, each element passed through map_fn (undefined for none) with
// this_arg.
ecma_value_t ecma_op_typedarray_from(ecma_value_t source, ecma_value_t map_fn,
                                     ecma_value_t this_arg, ecma_object_t *proto_p, uint8_t shift,
                                     uint16_t class_id);
// %TypedArray%.of for a kind: a new typed array holding the arguments converted by ToNumber.
ecma_value_t ecma_op_typedarray_of(const ecma_value_t *args, uint32_t count, ecma_object_t *proto_p,
                                   uint8_t shift, uint16_t class_id);

// Index access of the object layer.
ecma_value_t ecma_op_typedarray_get_index_prop(ecma_object_t *typedarray_p, uint32_t index);
bool ecma_op_typedarray_set_index_prop(ecma_object_t *typedarray_p, uint32_t index,
                                       ecma_value_t value);
bool ecma_op_typedarray_define_index_prop(ecma_object_t *typedarray_p, uint32_t index,
                                          const ecma_property_descriptor_t *desc_p);

// Appends the index names 0 to length-1 to the collection (property listing).
void ecma_op_typedarray_list_lazy_property_names(ecma_object_t *typedarray_p,
                                                 ecma_collection_header_t *main_p);
// A new typed array of the existing one's kind and the length, with the prototype of the
// existing array's "constructor" when that is an object; TypeError "object.constructor is not a
// constructor." when "constructor" is not a constructor.
ecma_value_t ecma_op_create_typedarray_with_type_and_length(ecma_object_t *typedarray_p,
                                                            uint32_t length);

// The callback routines of the prototype; each requires a callable callback ("Callback function
// is not callable."), called with this_arg and (value, index, array).
typedef enum {
    ECMA_TYPEDARRAY_EVERY,
    ECMA_TYPEDARRAY_SOME,
    ECMA_TYPEDARRAY_FOR_EACH,
} ecma_typedarray_iterate_t;
ecma_value_t ecma_op_typedarray_iterate(ecma_object_t *typedarray_p, ecma_typedarray_iterate_t mode,
                                        ecma_value_t callback, ecma_value_t this_arg);
ecma_value_t ecma_op_typedarray_map(ecma_object_t *typedarray_p, ecma_value_t callback,
                                    ecma_value_t this_arg);
ecma_value_t ecma_op_typedarray_filter(ecma_object_t *typedarray_p, ecma_value_t callback,
                                       ecma_value_t this_arg);
// reduce and reduceRight: the callback gets (accumulator, value, index, array) with this
// undefined; an undefined initial value takes the first visited element.
ecma_value_t ecma_op_typedarray_reduce(ecma_object_t *typedarray_p, ecma_value_t callback,
                                       ecma_value_t initial, bool from_right);

// The in-place and view operations of the prototype, on a typed array this.
// subarray: a new same-kind view of [begin, end) over the same buffer.
ecma_value_t ecma_op_typedarray_subarray(ecma_object_t *typedarray_p, ecma_value_t begin,
                                         ecma_value_t end);
// set: copies a typed array or an array-like source in at the offset; undefined or an error.
ecma_value_t ecma_op_typedarray_set(ecma_object_t *typedarray_p, ecma_value_t source,
                                    ecma_value_t offset);
// fill: stores ToNumber(value) into [begin, end); returns a new reference to the array.
ecma_value_t ecma_op_typedarray_fill(ecma_object_t *typedarray_p, ecma_value_t value,
                                     ecma_value_t begin, ecma_value_t end);
// reverse: swaps the elements in place; returns a new reference to the array.
ecma_value_t ecma_op_typedarray_reverse(ecma_object_t *typedarray_p);
// sort: numeric with NaN last, or by compare_fn (undefined for none); a new reference to the
// array, or the error (the array is then unchanged).
ecma_value_t ecma_op_typedarray_sort(ecma_object_t *typedarray_p, ecma_value_t compare_fn);

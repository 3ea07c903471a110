// Shared steps of the generic built-ins: lengths, element access by index and relative indices.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_value.h"

// ToUint32(ToNumber([[Get]](obj, "length"))) into *len_p; the empty value or the error marker.
ecma_value_t ecma_builtin_helper_get_length(ecma_object_t *obj, uint32_t *len_p);
// [[Get]] of the index name (a double so that lengths past 2^32-1 still name a property).
ecma_value_t ecma_builtin_helper_get_index(ecma_object_t *obj, double index);
// [[HasProperty]] of the index name.
bool ecma_builtin_helper_has_index(ecma_object_t *obj, double index);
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
void ecma_string_builder_append_bytes(ecma_string_builder_t *b, const lit_utf8_byte_t *bytes,
                                      uint32_t size);
void ecma_string_builder_append_string(ecma_string_builder_t *b, const ecma_string_t *s);
void ecma_string_builder_append_ascii(ecma_string_builder_t *b, const char *text);
void ecma_string_builder_append_code_unit(ecma_string_builder_t *b, ecma_char_t unit);
// The string value made (the builder is freed), or a RangeError when it overflowed.
ecma_value_t ecma_string_builder_finish(ecma_string_builder_t *b);
void ecma_string_builder_free(ecma_string_builder_t *b);
// Whether the value is an array object (class "Array").
bool ecma_builtin_helper_is_array(ecma_value_t value);
// The primitive value (not copied) of a wrapper object of the class, or empty when the value
// is not one.
ecma_value_t ecma_builtin_helper_wrapper_value(ecma_value_t value, lit_magic_string_id_t class_id);

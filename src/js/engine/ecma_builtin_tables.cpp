// The built-in catalogue: property tables, call and construct handlers and routine dispatchers.
//
// The tables of the core families that come later (Array, String, Number, Math, Date, JSON,
// RegExp, ArrayBuffer, typed arrays, Promise, Map) hold their constructor, prototype and
// length rows; their remaining rows and routines join with those families.
#include "js/engine/ecma_builtin_tables.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/lit_magic.h"

#include <cmath>
#include <limits>

namespace {

// Attribute bytes for the rows below. A_WC is two bits: 0x10 for writable, which lastIndex in the
// RegExp prototype table uses alone, and 0x04 for configurable.
constexpr uint8_t A0 = 0x00;   // read-only, not enumerable, not configurable
constexpr uint8_t A_WC = 0x14; // writable and configurable

// The value field depends on the row kind; here it is the id of another built-in, which is that
// built-in's position in builtin_catalogue_tables. The name is pasted with ##, so the argument is
// not macro-expanded first, and C++ keywords such as delete and catch work as property names.
#define ROW_OBJ(name, id, attr)                                                                    \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_OBJECT, attr, id }
// Holds small integers directly. Values from 256 to 268 are instead indexes for
// builtin_number_constant, because a double does not fit in a row: 259 stands for pi, for example.
// A plain number of 256 or more can therefore not be written with this macro.
#define ROW_NUM(name, n, attr)                                                                     \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_NUMBER, attr, n }
// Both the property name and its value are magic string ids. The attributes are fixed to writable
// and configurable, so a read-only string has to be spelled out as a raw row, as the typed array
// and RegExp prototype tables do.
#define ROW_STR(name, str)                                                                         \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_STRING, A_WC, LIT_MAGIC_STRING_##str }
#define ROW_SIMPLE(name, v)                                                                        \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_SIMPLE, A0, v }
// Packs the routine id and the function's length into 16 bits, with the length in the low four. Id
// 73 with length 2 gives 73 * 16 + 2 = 1170. The length must stay within 0 to 15, or it spills
// into the id, and the id must stay below 4096, because the cast would silently drop the higher
// bits.
#define ROW_FN(name, id, len)                                                                      \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_ROUTINE, A_WC, (uint16_t)(((id) << 4) | (len)) }
// The id is stored unshifted, unlike in ROW_FN, since a getter has no length to pack. Getter ids
// share one number range with the routines of the same object, so within a table the two must not
// collide.
#define ROW_GETTER(name, id)                                                                       \
    { LIT_MAGIC_STRING_##name, BUILTIN_ROW_GETTER, A0, id }
// Sentinel that ends each table. ecma_builtin_table_row_count stops at this name and has no other
// bound, so a table without it would be read past its end.
#define ROW_END                                                                                    \
    { LIT_MAGIC_STRING__NONE, 0, 0, 0 }
// For constructors that have no routines of their own. The proto argument must name the prototype
// whose constructor row points back: prv_error is entry 9 and names 39, and entry 39,
// prv_error_prototype, names 9.
#define CTOR_TABLE(var, len, proto)                                                                \
    const builtin_prop_row var[] = {ROW_NUM(length, len, A0), ROW_OBJ(prototype, proto, A0),       \
                                    ROW_END}
#define PROTO_TABLE(var, ctor)                                                                     \
    const builtin_prop_row var[] = {ROW_OBJ(constructor, ctor, A_WC), ROW_END}

// Routine ids in these tables start at 60, one past 59, the position of the last built-in in the
// catalogue. They are local to their object: 60 is getPrototypeOf here but toString in the next
// table, so an id means something only together with the dispatcher in the same object's slot.
const builtin_prop_row prv_object[] = {
    ROW_NUM(length, 1, A0),
    ROW_OBJ(prototype, 30, A0),
    ROW_FN(getPrototypeOf, 60, 1),
    ROW_FN(getOwnPropertyNames, 61, 1),
    ROW_FN(seal, 62, 1),
    ROW_FN(freeze, 63, 1),
    ROW_FN(preventExtensions, 64, 1),
    ROW_FN(isSealed, 65, 1),
    ROW_FN(isFrozen, 66, 1),
    ROW_FN(isExtensible, 67, 1),
    ROW_FN(keys, 68, 1),
    ROW_FN(getOwnPropertyDescriptor, 69, 2),
    ROW_FN(create, 70, 2),
    ROW_FN(defineProperties, 71, 2),
    ROW_FN(defineProperty, 72, 3),
    ROW_FN(setPrototypeOf, 73, 2),
    ROW_END,
};
const builtin_prop_row prv_object_prototype[] = {
    ROW_OBJ(constructor, 0, A_WC),
    ROW_FN(toString, 60, 0),
    ROW_FN(valueOf, 61, 0),
    ROW_FN(toLocaleString, 62, 0),
    ROW_FN(hasOwnProperty, 63, 1),
    ROW_FN(isPrototypeOf, 64, 1),
    ROW_FN(propertyIsEnumerable, 65, 1),
    ROW_END,
};
// Function.prototype is itself callable, which is why it sits at position 5 among the first thirty
// built-ins, has a length row and owns entries in the call and construct handler tables.
const builtin_prop_row prv_function_prototype[] = {
    ROW_OBJ(constructor, 6, A_WC),
    ROW_NUM(length, 0, A0),
    ROW_FN(toString, 60, 0),
    ROW_FN(apply, 61, 2),
    ROW_FN(call, 62, 1),
    ROW_FN(bind, 63, 1),
    ROW_END,
};
const builtin_prop_row prv_function[] = {ROW_OBJ(prototype, 5, A0), ROW_NUM(length, 1, A0),
                                         ROW_END};
const builtin_prop_row prv_thrower[] = {ROW_NUM(length, 0, A0), ROW_END};
// The stack getter and toString sit only here. The prototypes of the specific error types hold
// just constructor, name and message, and get the rest by inheriting from Error.prototype.
const builtin_prop_row prv_error_prototype[] = {
    ROW_OBJ(constructor, 9, A_WC), ROW_STR(name, Error),    ROW_STR(message, _EMPTY),
    ROW_GETTER(stack, 60),         ROW_FN(toString, 61, 0), ROW_END,
};
// The second parameter is called text rather than name so that ROW_STR(name, text) still produces
// the property called name. These objects have no routine rows and their dispatcher slots hold
// prv_trap, so adding a routine or getter here also means replacing that slot.
#define NATIVE_ERROR_PROTO(var, ctor, text)                                                        \
    const builtin_prop_row var[] = {ROW_OBJ(constructor, ctor, A_WC), ROW_STR(name, text),         \
                                    ROW_STR(message, _EMPTY), ROW_END}
NATIVE_ERROR_PROTO(prv_eval_error_prototype, 10, EvalError);
NATIVE_ERROR_PROTO(prv_range_error_prototype, 11, RangeError);
NATIVE_ERROR_PROTO(prv_reference_error_prototype, 12, ReferenceError);
NATIVE_ERROR_PROTO(prv_syntax_error_prototype, 13, SyntaxError);
NATIVE_ERROR_PROTO(prv_type_error_prototype, 14, TypeError);
NATIVE_ERROR_PROTO(prv_uri_error_prototype, 15, URIError);

const builtin_prop_row prv_array[] = {ROW_NUM(length, 1, A0), ROW_OBJ(prototype, 31, A0),
                                      ROW_FN(isArray, 60, 1), ROW_END};
const builtin_prop_row prv_string[] = {ROW_NUM(length, 1, A0), ROW_OBJ(prototype, 32, A0),
                                       ROW_FN(fromCharCode, 60, 1), ROW_END};
CTOR_TABLE(prv_boolean, 1, 33);
// The values from 256 up are resolved by builtin_number_constant: 256 and 257 are the largest and
// the smallest positive double, and 266 to 268 are NaN, plus infinity and minus infinity. The
// length row, with value 1, is a plain number.
const builtin_prop_row prv_number[] = {
    ROW_NUM(length, 1, A0),
    ROW_NUM(NaN, 266, A0),
    ROW_NUM(MAX_VALUE, 256, A0),
    ROW_NUM(MIN_VALUE, 257, A0),
    ROW_NUM(POSITIVE_INFINITY, 267, A0),
    ROW_NUM(NEGATIVE_INFINITY, 268, A0),
    ROW_OBJ(prototype, 34, A0),
    ROW_END,
};
const builtin_prop_row prv_date[] = {ROW_NUM(length, 7, A0), ROW_OBJ(prototype, 37, A0),
                                     ROW_FN(parse, 60, 1),   ROW_FN(UTC, 61, 7),
                                     ROW_FN(now, 62, 0),     ROW_END};
CTOR_TABLE(prv_regexp, 2, 38);
// The seven error constructors, at 9 to 15, pair with prototypes exactly thirty positions later,
// at 39 to 45. Inserting a built-in between the two groups shifts the ids in both directions.
CTOR_TABLE(prv_error, 1, 39);
CTOR_TABLE(prv_eval_error, 1, 40);
CTOR_TABLE(prv_range_error, 1, 41);
CTOR_TABLE(prv_reference_error, 1, 42);
CTOR_TABLE(prv_syntax_error, 1, 43);
CTOR_TABLE(prv_type_error, 1, 44);
CTOR_TABLE(prv_uri_error, 1, 45);
const builtin_prop_row prv_arraybuffer[] = {
    ROW_NUM(length, 1, A0),
    ROW_OBJ(prototype, 46, A0),
    ROW_FN(isView, 60, 1),
    ROW_END,
};
const builtin_prop_row prv_promise[] = {
    ROW_NUM(length, 1, A0),
    ROW_OBJ(prototype, 57, A0),
    ROW_FN(reject, 60, 1),
    ROW_FN(resolve, 61, 1),
    ROW_FN(race, 62, 1),
    ROW_FN(all, 63, 1),
    ROW_END,
};
CTOR_TABLE(prv_map, 0, 58);
// The shared parent of the concrete typed array constructors. It has no row in the global table,
// so scripts reach it by walking up from a constructor such as Int8Array. The name row is written
// out by hand because ROW_STR would make it writable and configurable.
const builtin_prop_row prv_typedarray[] = {
    ROW_NUM(length, 3, A0),
    {LIT_MAGIC_STRING_name, BUILTIN_ROW_STRING, A0, LIT_MAGIC_STRING_TypedArray},
    ROW_OBJ(prototype, 47, A0),
    ROW_FN(from, 60, 1),
    ROW_FN(of, 61, 0),
    ROW_END};
// LIT_MAGIC_STRING_name is a single token, so the macro parameter name is not substituted there
// and it stays the id of the property "name". Only the pasted LIT_MAGIC_STRING_##name becomes,
// say, LIT_MAGIC_STRING_Int8Array.
#define TYPED_TABLE(var, bytes, name, proto)                                                       \
    const builtin_prop_row var[] = {                                                               \
        ROW_NUM(length, 3, A0),                                                                    \
        ROW_NUM(BYTES_PER_ELEMENT, bytes, A0),                                                     \
        {LIT_MAGIC_STRING_name, BUILTIN_ROW_STRING, A0, LIT_MAGIC_STRING_##name},                  \
        ROW_OBJ(prototype, proto, A0),                                                             \
        ROW_END}
// Constructor ids 19 to 27 pair with prototype ids 48 to 56, a distance of 29. The element size is
// given again in the matching TYPED_PROTO_TABLE line, and the two must agree.
TYPED_TABLE(prv_int8, 1, Int8Array, 48);
TYPED_TABLE(prv_uint8, 1, Uint8Array, 49);
TYPED_TABLE(prv_int16, 2, Int16Array, 50);
TYPED_TABLE(prv_uint16, 2, Uint16Array, 51);
TYPED_TABLE(prv_int32, 4, Int32Array, 52);
TYPED_TABLE(prv_uint32, 4, Uint32Array, 53);
TYPED_TABLE(prv_float32, 4, Float32Array, 54);
TYPED_TABLE(prv_float64, 8, Float64Array, 55);
TYPED_TABLE(prv_uint8clamped, 1, Uint8ClampedArray, 56);

// Array.prototype and String.prototype carry no "length" row: their own virtual length
// always answers first, and a row would list the name twice.
const builtin_prop_row prv_array_prototype[] = {
    ROW_OBJ(constructor, 1, A_WC),
    ROW_FN(toString, 60, 0),
    ROW_FN(toLocaleString, 61, 0),
    ROW_FN(concat, 62, 1),
    ROW_FN(join, 63, 1),
    ROW_FN(pop, 64, 0),
    ROW_FN(push, 65, 1),
    ROW_FN(reverse, 66, 0),
    ROW_FN(shift, 67, 0),
    ROW_FN(slice, 68, 2),
    ROW_FN(sort, 69, 1),
    ROW_FN(splice, 70, 2),
    ROW_FN(unshift, 71, 1),
    ROW_FN(indexOf, 72, 1),
    ROW_FN(lastIndexOf, 73, 1),
    ROW_FN(every, 74, 1),
    ROW_FN(some, 75, 1),
    ROW_FN(forEach, 76, 1),
    ROW_FN(map, 77, 1),
    ROW_FN(filter, 78, 1),
    ROW_FN(reduce, 79, 1),
    ROW_FN(reduceRight, 80, 1),
    ROW_END,
};
// The last argument of each row is the length property a script sees, not a limit on arguments:
// concat reports 1 yet accepts any number. The locale variants of the case routines have ids of
// their own (75 and 77), unlike the locale variants in the Date table.
const builtin_prop_row prv_string_prototype[] = {
    ROW_OBJ(constructor, 2, A_WC),
    ROW_FN(toString, 60, 0),
    ROW_FN(valueOf, 61, 0),
    ROW_FN(concat, 62, 1),
    ROW_FN(slice, 63, 2),
    ROW_FN(indexOf, 64, 1),
    ROW_FN(lastIndexOf, 65, 1),
    ROW_FN(charAt, 66, 1),
    ROW_FN(charCodeAt, 67, 1),
    ROW_FN(localeCompare, 68, 1),
    ROW_FN(match, 69, 1),
    ROW_FN(replace, 70, 2),
    ROW_FN(search, 71, 1),
    ROW_FN(split, 72, 2),
    ROW_FN(substring, 73, 2),
    ROW_FN(toLowerCase, 74, 0),
    ROW_FN(toLocaleLowerCase, 75, 0),
    ROW_FN(toUpperCase, 76, 0),
    ROW_FN(toLocaleUpperCase, 77, 0),
    ROW_FN(trim, 78, 0),
    ROW_FN(substr, 79, 2),
    ROW_END,
};
// toString and valueOf work on the primitive held by the wrapper object, so this prototype needs a
// real dispatcher although the Boolean constructor, which has no routines, uses prv_trap.
const builtin_prop_row prv_boolean_prototype[] = {
    ROW_OBJ(constructor, 3, A_WC), ROW_FN(toString, 60, 0), ROW_FN(valueOf, 61, 0), ROW_END};
const builtin_prop_row prv_number_prototype[] = {
    ROW_OBJ(constructor, 4, A_WC), ROW_FN(toString, 60, 1),
    ROW_FN(valueOf, 61, 0),        ROW_FN(toLocaleString, 62, 0),
    ROW_FN(toFixed, 63, 1),        ROW_FN(toExponential, 64, 1),
    ROW_FN(toPrecision, 65, 1),    ROW_END,
};
// Ids are grouped by argument count rather than by row order: 60 to 72 take one argument, 73 and
// 74 (atan2 and pow) take two, 75 and 76 (max and min) take any number, and 77 (random) takes
// none. A routine added in alphabetical place must not disturb that numbering.
const builtin_prop_row prv_math[] = {
    ROW_NUM(E, 258, A0),       ROW_NUM(LN10, 260, A0),   ROW_NUM(LN2, 261, A0),
    ROW_NUM(LOG2E, 262, A0),   ROW_NUM(LOG10E, 263, A0), ROW_NUM(PI, 259, A0),
    ROW_NUM(SQRT1_2, 265, A0), ROW_NUM(SQRT2, 264, A0),  ROW_FN(abs, 60, 1),
    ROW_FN(acos, 61, 1),       ROW_FN(asin, 62, 1),      ROW_FN(atan, 63, 1),
    ROW_FN(atan2, 73, 2),      ROW_FN(ceil, 64, 1),      ROW_FN(cos, 65, 1),
    ROW_FN(exp, 66, 1),        ROW_FN(floor, 67, 1),     ROW_FN(log, 68, 1),
    ROW_FN(max, 75, 2),        ROW_FN(min, 76, 2),       ROW_FN(pow, 74, 2),
    ROW_FN(random, 77, 0),     ROW_FN(round, 69, 1),     ROW_FN(sin, 70, 1),
    ROW_FN(sqrt, 71, 1),       ROW_FN(tan, 72, 1),       ROW_END,
};
// Several names share one id and so run the same routine: toLocaleString is toString (96), getTime
// is valueOf (101) and toGMTString is toUTCString (99). For the calendar and clock fields, the
// even id is the local-time form and the next odd id the UTC form, as in getHours 70 and
// getUTCHours 71, or setHours 88 and setUTCHours 89. Keep that pairing when adding ids; 63, 78 and
// 83 are unused.
const builtin_prop_row prv_date_prototype[] = {
    ROW_OBJ(constructor, 7, A_WC),
    ROW_FN(toString, 96, 0),
    ROW_FN(toDateString, 97, 0),
    ROW_FN(toTimeString, 98, 0),
    ROW_FN(toLocaleString, 96, 0),
    ROW_FN(toLocaleDateString, 97, 0),
    ROW_FN(toLocaleTimeString, 98, 0),
    ROW_FN(valueOf, 101, 0),
    ROW_FN(getTime, 101, 0),
    ROW_FN(getFullYear, 60, 0),
    ROW_FN(getUTCFullYear, 61, 0),
    ROW_FN(getMonth, 64, 0),
    ROW_FN(getUTCMonth, 65, 0),
    ROW_FN(getDate, 66, 0),
    ROW_FN(getUTCDate, 67, 0),
    ROW_FN(getDay, 68, 0),
    ROW_FN(getUTCDay, 69, 0),
    ROW_FN(getHours, 70, 0),
    ROW_FN(getUTCHours, 71, 0),
    ROW_FN(getMinutes, 72, 0),
    ROW_FN(getUTCMinutes, 73, 0),
    ROW_FN(getSeconds, 74, 0),
    ROW_FN(getUTCSeconds, 75, 0),
    ROW_FN(getMilliseconds, 76, 0),
    ROW_FN(getUTCMilliseconds, 77, 0),
    ROW_FN(getTimezoneOffset, 79, 0),
    ROW_FN(setTime, 102, 1),
    ROW_FN(setMilliseconds, 94, 1),
    ROW_FN(setUTCMilliseconds, 95, 1),
    ROW_FN(setSeconds, 92, 2),
    ROW_FN(setUTCSeconds, 93, 2),
    ROW_FN(setMinutes, 90, 3),
    ROW_FN(setUTCMinutes, 91, 3),
    ROW_FN(setHours, 88, 4),
    ROW_FN(setUTCHours, 89, 4),
    ROW_FN(setDate, 86, 1),
    ROW_FN(setUTCDate, 87, 1),
    ROW_FN(setMonth, 84, 2),
    ROW_FN(setUTCMonth, 85, 2),
    ROW_FN(setFullYear, 80, 3),
    ROW_FN(setUTCFullYear, 81, 3),
    ROW_FN(toUTCString, 99, 0),
    ROW_FN(toISOString, 100, 0),
    ROW_FN(toJSON, 103, 1),
    ROW_FN(getYear, 62, 0),
    ROW_FN(setYear, 82, 1),
    ROW_FN(toGMTString, 99, 0),
    ROW_END,
};
// The prototype carries its own source, flag and lastIndex properties, as a regular expression
// object does. The flags are read-only, while lastIndex has the writable bit alone, so it can be
// assigned but neither deleted nor enumerated.
const builtin_prop_row prv_regexp_prototype[] = {
    ROW_OBJ(constructor, 8, A_WC),
    {LIT_MAGIC_STRING_source, BUILTIN_ROW_STRING, A0, LIT_MAGIC_STRING__EMPTY_NON_CAPTURE_GROUP},
    ROW_SIMPLE(global, ECMA_VALUE_FALSE),
    ROW_SIMPLE(ignoreCase, ECMA_VALUE_FALSE),
    ROW_SIMPLE(multiline, ECMA_VALUE_FALSE),
    ROW_NUM(lastIndex, 0, 0x10 /* writable only */),
    ROW_FN(compile, 60, 1),
    ROW_FN(exec, 61, 1),
    ROW_FN(test, 62, 1),
    ROW_FN(toString, 63, 0),
    ROW_END,
};
const builtin_prop_row prv_arraybuffer_prototype[] = {
    ROW_OBJ(constructor, 17, A_WC),
    ROW_GETTER(byteLength, 60),
    ROW_FN(slice, 61, 2),
    ROW_END,
};
// Typed array methods live once on this shared prototype, and the nine concrete prototypes inherit
// them. The first four ids, 60 to 63, are getters and the routines continue from 64 in the same
// sequence.
const builtin_prop_row prv_typedarray_prototype[] = {
    ROW_OBJ(constructor, 18, A_WC),
    ROW_GETTER(buffer, 60),
    ROW_GETTER(byteLength, 61),
    ROW_GETTER(byteOffset, 62),
    ROW_GETTER(length, 63),
    ROW_FN(toString, 64, 0),
    ROW_FN(join, 65, 1),
    ROW_FN(every, 66, 1),
    ROW_FN(some, 67, 1),
    ROW_FN(forEach, 68, 1),
    ROW_FN(map, 69, 1),
    ROW_FN(reduce, 70, 1),
    ROW_FN(reduceRight, 71, 1),
    ROW_FN(filter, 72, 1),
    ROW_FN(reverse, 73, 0),
    ROW_FN(set, 74, 1),
    ROW_FN(subarray, 75, 2),
    ROW_FN(fill, 76, 1),
    ROW_FN(sort, 77, 1),
    ROW_END,
};
// Only the constructor link and the element size differ between the concrete prototypes, so these
// are their only rows. Their dispatcher slots hold prv_trap for that reason.
#define TYPED_PROTO_TABLE(var, ctor, bytes)                                                        \
    const builtin_prop_row var[] = {ROW_OBJ(constructor, ctor, A_WC),                              \
                                    ROW_NUM(BYTES_PER_ELEMENT, bytes, A0), ROW_END}
TYPED_PROTO_TABLE(prv_int8_prototype, 19, 1);
TYPED_PROTO_TABLE(prv_uint8_prototype, 20, 1);
TYPED_PROTO_TABLE(prv_int16_prototype, 21, 2);
TYPED_PROTO_TABLE(prv_uint16_prototype, 22, 2);
TYPED_PROTO_TABLE(prv_int32_prototype, 23, 4);
TYPED_PROTO_TABLE(prv_uint32_prototype, 24, 4);
TYPED_PROTO_TABLE(prv_float32_prototype, 25, 4);
TYPED_PROTO_TABLE(prv_float64_prototype, 26, 8);
TYPED_PROTO_TABLE(prv_uint8clamped_prototype, 27, 1);
const builtin_prop_row prv_promise_prototype[] = {
    ROW_OBJ(constructor, 28, A_WC),
    ROW_NUM(length, 1, 0x10 /* writable only */),
    ROW_FN(then, 60, 2),
    ROW_FN(catch, 61, 1),
    ROW_END,
};
// The size getter takes id 65, directly after the routines 60 to 64, because both kinds draw on
// the same numbers.
const builtin_prop_row prv_map_prototype[] = {
    ROW_OBJ(constructor, 29, A_WC),
    ROW_STR(name, Map),
    ROW_FN(clear, 60, 0),
    ROW_FN(delete, 61, 1),
    ROW_FN(get, 62, 1),
    ROW_FN(has, 63, 1),
    ROW_FN(set, 64, 2),
    ROW_GETTER(size, 65),
    ROW_END,
};
// JSON and Math are plain objects, not functions. They have no constructor, prototype or length
// rows, and their ids, 36 and 35, lie beyond the thirty entries of the handler tables.
const builtin_prop_row prv_json[] = {ROW_FN(parse, 60, 2), ROW_FN(stringify, 61, 3), ROW_END};

// Properties of the global object, the last entry of the catalogue. Of the callable built-ins 0 to
// 29, three have no name here: Function.prototype (5), the thrower (16) and the typed array parent
// (18). undefined, NaN and Infinity are read-only, whereas scripts may replace or delete the
// constructors and functions.
const builtin_prop_row prv_global[] = {
    ROW_SIMPLE(undefined, ECMA_VALUE_UNDEFINED),
    ROW_NUM(NaN, 266, A0),
    ROW_NUM(Infinity, 267, A0),
    ROW_OBJ(Object, 0, A_WC),
    ROW_OBJ(Function, 6, A_WC),
    ROW_OBJ(Array, 1, A_WC),
    ROW_OBJ(String, 2, A_WC),
    ROW_OBJ(Boolean, 3, A_WC),
    ROW_OBJ(Number, 4, A_WC),
    ROW_OBJ(Date, 7, A_WC),
    ROW_OBJ(RegExp, 8, A_WC),
    ROW_OBJ(Error, 9, A_WC),
    ROW_OBJ(EvalError, 10, A_WC),
    ROW_OBJ(RangeError, 11, A_WC),
    ROW_OBJ(ReferenceError, 12, A_WC),
    ROW_OBJ(SyntaxError, 13, A_WC),
    ROW_OBJ(TypeError, 14, A_WC),
    ROW_OBJ(URIError, 15, A_WC),
    ROW_OBJ(Math, 35, A_WC),
    ROW_OBJ(JSON, 36, A_WC),
    ROW_OBJ(ArrayBuffer, 17, A_WC),
    ROW_OBJ(Int8Array, 19, A_WC),
    ROW_OBJ(Uint8Array, 20, A_WC),
    ROW_OBJ(Int16Array, 21, A_WC),
    ROW_OBJ(Uint16Array, 22, A_WC),
    ROW_OBJ(Int32Array, 23, A_WC),
    ROW_OBJ(Uint32Array, 24, A_WC),
    ROW_OBJ(Float32Array, 25, A_WC),
    ROW_OBJ(Float64Array, 26, A_WC),
    ROW_OBJ(Uint8ClampedArray, 27, A_WC),
    ROW_OBJ(Promise, 28, A_WC),
    ROW_OBJ(Map, 29, A_WC),
    ROW_FN(eval, 60, 1),
    ROW_FN(parseFloat, 61, 1),
    ROW_FN(isNaN, 62, 1),
    ROW_FN(isFinite, 63, 1),
    ROW_FN(decodeURI, 64, 1),
    ROW_FN(decodeURIComponent, 65, 1),
    ROW_FN(encodeURI, 66, 1),
    ROW_FN(encodeURIComponent, 67, 1),
    ROW_FN(parseInt, 68, 2),
    ROW_FN(escape, 69, 1),
    ROW_FN(unescape, 70, 1),
    ROW_END,
};

// ---- Handlers of the constructors ----

ecma_value_t prv_array_call(const ecma_value_t *args, uint32_t count) {
    // Also installed as the construct handler, since in ECMAScript Array(...) and new Array(...)
    // give the same result.
    return ecma_op_create_array_object(args, count, true);
}

ecma_value_t prv_string_call(const ecma_value_t *args, uint32_t count) {
    // No argument has to be told apart from an explicit undefined: String() is the empty string,
    // but String(undefined) is "undefined". Reading a missing argument as undefined would lose
    // that difference.
    if (count == 0) return ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    return ecma_op_to_string(args[0]);
}

ecma_value_t prv_string_construct(const ecma_value_t *args, uint32_t count) {
    // The count goes along with the arguments so that the callee can still tell new String() from
    // new String(undefined).
    return ecma_op_create_string_object(args, count);
}

ecma_value_t prv_boolean_call(const ecma_value_t *args, uint32_t count) {
    // Needs no count check, unlike the String and Number handlers: Boolean() and
    // Boolean(undefined) are both false.
    return ecma_make_boolean_value(ecma_op_to_boolean(builtin_arg(args, count, 0)));
}

ecma_value_t prv_boolean_construct(const ecma_value_t *args, uint32_t count) {
    return ecma_make_object_value(ecma_op_create_boolean_object(builtin_arg(args, count, 0)));
}

ecma_value_t prv_number_call(const ecma_value_t *args, uint32_t count) {
    // Number() is 0 while Number(undefined) is NaN, so the empty call must be answered before any
    // conversion.
    if (count == 0) return ecma_make_integer_value(0);
    return ecma_op_to_number(args[0]);
}

ecma_value_t prv_number_construct(const ecma_value_t *args, uint32_t count) {
    // Same distinction as in prv_number_call, here for the wrapped value: new Number() holds 0,
    // new Number(undefined) holds NaN.
    if (count == 0) return ecma_op_create_number_object(ecma_make_integer_value(0));
    return ecma_op_create_number_object(args[0]);
}

// A handler receives only the arguments, not which built-in was called. The template parameter
// bakes the id into a separate function for each constructor, so the number must equal the slot it
// is placed in: prv_typedarray_call<19> belongs in entry 19, Int8Array.
template <uint32_t id> ecma_value_t prv_typedarray_call(const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    return ecma_builtin_typedarray_call_by_id(id);
}

template <uint32_t id>
ecma_value_t prv_typedarray_construct(const ecma_value_t *args, uint32_t count) {
    // The id tells the shared routine which element type to build; as above, it must match the
    // slot in builtin_construct_handlers.
    return ecma_builtin_typedarray_construct_by_id(args, count, id);
}

// One instance per error kind, used in both handler tables, because in ECMAScript calling an error
// constructor without new also creates an error object.
template <uint32_t kind> ecma_value_t prv_error_call(const ecma_value_t *args, uint32_t count) {
    return ecma_builtin_error_call(kind, args, count);
}

// Built-ins without routine rows: nothing can reach their dispatcher.
ecma_value_t prv_trap(uint16_t id, ecma_value_t this_arg, const ecma_value_t *args,
                      uint32_t count) {
    (void)id;
    (void)this_arg;
    (void)args;
    (void)count;
    // Reached only if a routine or getter row was added to a table whose dispatcher slot still
    // holds prv_trap. Nothing is returned after this call, so it must not come back.
    quoll_fatal(ERR_FAILED_INTERNAL_ASSERTION);
}

} // namespace

// The position in this list is the built-in's id, and the numbers in the ROW_OBJ rows above rely
// on it: prv_object is 0, prv_object_prototype 30, prv_global 59. Moving or inserting an entry
// means renumbering those rows, the template ids and the tables below. Should the list be shorter
// than the declared size, the compiler fills the remaining slots with null without complaint.
const builtin_prop_row *const builtin_catalogue_tables[ECMA_BUILTIN_ID__COUNT] = {
    prv_object,
    prv_array,
    prv_string,
    prv_boolean,
    prv_number,
    prv_function_prototype,
    prv_function,
    prv_date,
    prv_regexp,
    prv_error,
    prv_eval_error,
    prv_range_error,
    prv_reference_error,
    prv_syntax_error,
    prv_type_error,
    prv_uri_error,
    prv_thrower,
    prv_arraybuffer,
    prv_typedarray,
    prv_int8,
    prv_uint8,
    prv_int16,
    prv_uint16,
    prv_int32,
    prv_uint32,
    prv_float32,
    prv_float64,
    prv_uint8clamped,
    prv_promise,
    prv_map,
    prv_object_prototype,
    prv_array_prototype,
    prv_string_prototype,
    prv_boolean_prototype,
    prv_number_prototype,
    prv_math,
    prv_json,
    prv_date_prototype,
    prv_regexp_prototype,
    prv_error_prototype,
    prv_eval_error_prototype,
    prv_range_error_prototype,
    prv_reference_error_prototype,
    prv_syntax_error_prototype,
    prv_type_error_prototype,
    prv_uri_error_prototype,
    prv_arraybuffer_prototype,
    prv_typedarray_prototype,
    prv_int8_prototype,
    prv_uint8_prototype,
    prv_int16_prototype,
    prv_uint16_prototype,
    prv_int32_prototype,
    prv_uint32_prototype,
    prv_float32_prototype,
    prv_float64_prototype,
    prv_uint8clamped_prototype,
    prv_promise_prototype,
    prv_map_prototype,
    prv_global,
};

// Indexed directly by built-in id, which works because everything callable comes first in the
// catalogue, at 0 to 29. A new constructor has to join that block and get an entry in this table
// and the next.
const builtin_call_handler builtin_call_handlers[30] = {
    ecma_builtin_object_call,
    prv_array_call,
    prv_string_call,
    prv_boolean_call,
    prv_number_call,
    ecma_builtin_function_prototype_call,
    ecma_builtin_function_call,
    ecma_builtin_date_call, // Date
    ecma_builtin_regexp_call,
    prv_error_call<QUOLL_ERROR_COMMON>,
    prv_error_call<QUOLL_ERROR_EVAL>,
    prv_error_call<QUOLL_ERROR_RANGE>,
    prv_error_call<QUOLL_ERROR_REFERENCE>,
    prv_error_call<QUOLL_ERROR_SYNTAX>,
    prv_error_call<QUOLL_ERROR_TYPE>,
    prv_error_call<QUOLL_ERROR_URI>,
    ecma_builtin_thrower_call,
    ecma_builtin_arraybuffer_call,
    ecma_builtin_typedarray_intrinsic_call,
    prv_typedarray_call<19>,
    prv_typedarray_call<20>,
    prv_typedarray_call<21>,
    prv_typedarray_call<22>,
    prv_typedarray_call<23>,
    prv_typedarray_call<24>,
    prv_typedarray_call<25>,
    prv_typedarray_call<26>,
    prv_typedarray_call<27>,
    ecma_builtin_promise_call,
    ecma_builtin_map_call,
};

// Same order as the call table. Array, Function, RegExp, the error types and the thrower use one
// handler for both tables; the others differ, since String(1) gives a primitive and new String(1)
// an object.
const builtin_call_handler builtin_construct_handlers[30] = {
    ecma_builtin_object_construct,
    prv_array_call,
    prv_string_construct,
    prv_boolean_construct,
    prv_number_construct,
    ecma_builtin_function_prototype_construct,
    ecma_builtin_function_call,
    ecma_builtin_date_construct,
    ecma_builtin_regexp_call,
    prv_error_call<QUOLL_ERROR_COMMON>,
    prv_error_call<QUOLL_ERROR_EVAL>,
    prv_error_call<QUOLL_ERROR_RANGE>,
    prv_error_call<QUOLL_ERROR_REFERENCE>,
    prv_error_call<QUOLL_ERROR_SYNTAX>,
    prv_error_call<QUOLL_ERROR_TYPE>,
    prv_error_call<QUOLL_ERROR_URI>,
    ecma_builtin_thrower_call,
    ecma_builtin_arraybuffer_construct,
    ecma_builtin_typedarray_intrinsic_construct,
    prv_typedarray_construct<19>,
    prv_typedarray_construct<20>,
    prv_typedarray_construct<21>,
    prv_typedarray_construct<22>,
    prv_typedarray_construct<23>,
    prv_typedarray_construct<24>,
    prv_typedarray_construct<25>,
    prv_typedarray_construct<26>,
    prv_typedarray_construct<27>,
    ecma_builtin_promise_construct,
    ecma_builtin_map_construct,
};

// Covers the whole catalogue rather than the callable part, as prototypes and plain objects have
// routines too. Each object with a routine or getter row needs its own dispatcher at its id; for
// instance, entry 59 serves the global functions. The long runs of prv_trap are easy to miscount,
// and a slip by one sends routine ids to the wrong object.
const builtin_routine_dispatcher builtin_routine_dispatchers[ECMA_BUILTIN_ID__COUNT] = {
    ecma_builtin_object_dispatch,
    ecma_builtin_array_dispatch,
    ecma_builtin_string_dispatch,
    prv_trap,
    prv_trap,
    ecma_builtin_function_prototype_dispatch,
    prv_trap,
    ecma_builtin_date_dispatch,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    ecma_builtin_arraybuffer_dispatch,
    ecma_builtin_typedarray_dispatch_routine,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    ecma_builtin_promise_dispatch,
    prv_trap,
    ecma_builtin_object_prototype_dispatch,
    ecma_builtin_array_prototype_dispatch,
    ecma_builtin_string_prototype_dispatch,
    ecma_builtin_boolean_prototype_dispatch,
    ecma_builtin_number_prototype_dispatch,
    ecma_builtin_math_dispatch,
    ecma_builtin_json_dispatch,
    ecma_builtin_date_prototype_dispatch,
    ecma_builtin_regexp_prototype_dispatch,
    ecma_builtin_error_prototype_dispatch,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    ecma_builtin_arraybuffer_prototype_dispatch,
    ecma_builtin_typedarray_prototype_dispatch_routine,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    prv_trap,
    ecma_builtin_promise_prototype_dispatch,
    ecma_builtin_map_prototype_dispatch,
    ecma_builtin_global_dispatch,
};

// Counts rows by walking to the sentinel, which is not included: the thrower gives 1 and JSON
// gives 2. The id is used unchecked as an index, so it must be a valid catalogue position. The
// walk is repeated on each call, as nothing is cached.
uint32_t ecma_builtin_table_row_count(uint32_t id) {
    uint32_t n = 0;
    while (builtin_catalogue_tables[id][n].name != LIT_MAGIC_STRING__NONE) n++;
    return n;
}

double builtin_number_constant(uint16_t index) {
    // The order is fixed by the indexes written in the Number, Math and global tables: entry 0
    // answers 256 and entry 12 answers 268. New constants belong at the end, or those rows would
    // pick up the wrong values.
    static const double constants[] = {
        1.7976931348623157e308,
        5e-324,
        2.718281828459045,
        3.141592653589793,
        2.302585092994046,
        0.6931471805599453,
        1.4426950408889634,
        0.4342944819032518,
        1.4142135623730951,
        0.7071067811865476,
        std::numeric_limits<double>::quiet_NaN(),
        HUGE_VAL,
        -HUGE_VAL,
    };
    // Unsigned arithmetic lets one comparison reject both sides. Index 259 becomes 3, which is pi;
    // 269 becomes 13, one past the end; 255 wraps round to 4294967295. The last two both yield
    // 0.0, so a wrong index gives a zero rather than an error.
    uint32_t i = (uint32_t)index - 256;
    return i < sizeof(constants) / sizeof(constants[0]) ? constants[i] : 0.0;
}

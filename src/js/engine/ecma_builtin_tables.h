// The built-in catalogue: property tables, call and construct handlers and routine dispatchers.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_value.h"

// Row kinds of a property table.
enum : uint8_t {
    BUILTIN_ROW_SIMPLE = 0,
    BUILTIN_ROW_NUMBER = 1,
    BUILTIN_ROW_STRING = 2,
    BUILTIN_ROW_OBJECT = 3,
    BUILTIN_ROW_ROUTINE = 4,
    BUILTIN_ROW_ACCESSOR = 5,
    BUILTIN_ROW_GETTER = 6,
};

#pragma pack(push, 1)
// The fields add up to 2 + 1 + 1 + 2 = 6 bytes. Packing also lowers the alignment of the struct to
// 1, so a row may start at an odd address, and a plain uint16_t pointer to name or value must not
// be assumed aligned.
struct builtin_prop_row {
    uint16_t name; // magic-string id; LIT_MAGIC_STRING__NONE ends the table
    // One of the BUILTIN_ROW_ kinds; it decides how the value field is to be read.
    uint8_t kind;
    uint8_t attributes;
    // Sixteen bits hold neither a double nor a pointer, so a number row refers to a constant such
    // as NaN by its index (266), and builtin_number_constant turns that index into the double.
    uint16_t value;
};
#pragma pack(pop)
// Stops the build when a field is added or widened, since the tables are laid out for six-byte
// rows.
static_assert(sizeof(builtin_prop_row) == 6, "property table row layout");

// A handler sees the arguments alone: no this value and no builtin id. A function that needs to
// know which builtin was called, such as ecma_builtin_error_call with its kind or
// ecma_builtin_typedarray_construct_by_id with its id, does not fit this type and can't be stored
// in the handler arrays directly. Failure is reported through the returned value, which callers
// test with ecma_is_value_error.
typedef ecma_value_t (*builtin_call_handler)(const ecma_value_t *args, uint32_t count);
// Routine ids are local to one builtin. The typed-array code, for example, uses 60 for from on the
// intrinsic and 60 again for buffer on the prototype, so an id means something only together with
// the dispatcher it is passed to.
typedef ecma_value_t (*builtin_routine_dispatcher)(uint16_t routine_id, ecma_value_t this_arg,
                                                   const ecma_value_t *args, uint32_t count);

// One table pointer per builtin id. No row count is stored, so a walk over a table has to stop at
// the row whose name is LIT_MAGIC_STRING__NONE.
extern const builtin_prop_row *const builtin_catalogue_tables[ECMA_BUILTIN_ID__COUNT];
// The bound here is the literal 30 and not ECMA_BUILTIN_ID__COUNT, so an index that is in range
// for the property tables or the dispatchers has to be checked against 30 before it is used here.
extern const builtin_call_handler builtin_call_handlers[30];
// Same bound and same signature as the call handlers. Calling and constructing are kept apart
// because a builtin may treat them differently: the typed-array constructors raise a TypeError
// when called but create an array when constructed.
extern const builtin_call_handler builtin_construct_handlers[30];
// Sized by builtin id like the property tables, so both can be indexed with the same id.
extern const builtin_routine_dispatcher builtin_routine_dispatchers[ECMA_BUILTIN_ID__COUNT];

// Number constants 256 and up of the number rows; 266 is NaN.
constexpr uint16_t BUILTIN_NUMBER_NAN = 266;
// Takes the index as stored in a number row and returns a plain double; wrapping it in an
// ecma_value_t is left to the caller.
double builtin_number_constant(uint16_t index);

// Argument i of a routine, undefined when absent.
inline ecma_value_t builtin_arg(const ecma_value_t *args, uint32_t count, uint32_t i) {
    // With count 1, i = 0 gives args[0] and i = 2 gives undefined. The array is not touched when i
    // is out of range, so args may be null when count is 0. The result is the caller's own
    // argument with no reference added, so it must not be freed by the routine that reads it.
    return i < count ? args[i] : (ecma_value_t)ECMA_VALUE_UNDEFINED;
}

// The family handlers and dispatchers.
ecma_value_t ecma_builtin_object_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_object_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_object_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_object_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_function_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_function_prototype_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_function_prototype_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_function_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                      const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_thrower_call(const ecma_value_t *args, uint32_t count);
// The extra kind argument selects the error type, so one function can serve several error
// constructors.
ecma_value_t ecma_builtin_error_call(uint32_t kind, const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_error_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                   const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_global_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_array_dispatch(uint16_t id, ecma_value_t this_arg,
                                         const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_array_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                   const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_string_dispatch(uint16_t id, ecma_value_t this_arg,
                                          const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_string_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_number_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_boolean_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                     const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_math_dispatch(uint16_t id, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count);
// A Math routine on arguments that are all numbers, as the dispatcher computes it (no
// conversion, nothing that could run code): false for any other arguments and for random.
bool ecma_builtin_math_on_numbers(uint16_t id, const ecma_value_t *args, uint32_t count,
                                  double *result_p);
ecma_value_t ecma_builtin_json_dispatch(uint16_t id, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_date_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_date_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_date_dispatch(uint16_t id, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_date_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                  const ecma_value_t *args, uint32_t count);
// decodeURI, decodeURIComponent, encodeURI, encodeURIComponent, escape and unescape (64 to 70).
ecma_value_t ecma_builtin_global_uri_dispatch(uint16_t id, ecma_value_t arg);
// RegExp, Map, ArrayBuffer, Promise and the typed arrays.
ecma_value_t ecma_builtin_regexp_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_regexp_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                    const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_map_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_map_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_map_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                 const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_arraybuffer_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_arraybuffer_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_arraybuffer_dispatch(uint16_t id, ecma_value_t this_arg,
                                               const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_arraybuffer_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                         const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_promise_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_promise_construct(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_promise_dispatch(uint16_t id, ecma_value_t this_arg,
                                           const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_promise_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                     const ecma_value_t *args, uint32_t count);
// A range test on the id alone; it does not look at any object.
bool ecma_builtin_typedarray_is_constructor_id(uint32_t id);
// Takes no arguments because the outcome does not depend on them: it raises a TypeError whose text
// is chosen by the id.
ecma_value_t ecma_builtin_typedarray_call_by_id(uint32_t id);
// The constructor step for the kind of a constructor id (Int8Array for any other id).
ecma_value_t ecma_builtin_typedarray_construct_by_id(const ecma_value_t *args, uint32_t count,
                                                     uint32_t id);
// This and the construct step below raise a TypeError whatever the arguments are.
ecma_value_t ecma_builtin_typedarray_intrinsic_call(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_typedarray_intrinsic_construct(const ecma_value_t *args, uint32_t count);
// Serves the from and of routines of the intrinsic; here this_arg is the constructor that the new
// array is made for, not an array.
ecma_value_t ecma_builtin_typedarray_dispatch_routine(uint16_t id, ecma_value_t this_arg,
                                                      const ecma_value_t *args, uint32_t count);
// Serves the accessors as well as the methods of the prototype: buffer, byteLength, byteOffset and
// length arrive as routine ids like join or map do.
ecma_value_t ecma_builtin_typedarray_prototype_dispatch_routine(uint16_t id, ecma_value_t this_arg,
                                                                const ecma_value_t *args,
                                                                uint32_t count);

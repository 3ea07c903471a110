// Built-in objects: per-context instances created on first use, and call dispatch.
#pragma once

#include "js/engine/ecma_globals.h"

typedef enum {
    ECMA_BUILTIN_ID_OBJECT = 0,
    ECMA_BUILTIN_ID_ARRAY = 1,
    ECMA_BUILTIN_ID_STRING = 2,
    ECMA_BUILTIN_ID_BOOLEAN = 3,
    ECMA_BUILTIN_ID_NUMBER = 4,
    ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE = 5,
    ECMA_BUILTIN_ID_FUNCTION = 6,
    ECMA_BUILTIN_ID_DATE = 7,
    ECMA_BUILTIN_ID_REGEXP = 8,
    ECMA_BUILTIN_ID_ERROR = 9,
    ECMA_BUILTIN_ID_EVAL_ERROR = 10,
    ECMA_BUILTIN_ID_RANGE_ERROR = 11,
    ECMA_BUILTIN_ID_REFERENCE_ERROR = 12,
    ECMA_BUILTIN_ID_SYNTAX_ERROR = 13,
    ECMA_BUILTIN_ID_TYPE_ERROR = 14,
    ECMA_BUILTIN_ID_URI_ERROR = 15,
    ECMA_BUILTIN_ID_TYPE_ERROR_THROWER = 16,
    ECMA_BUILTIN_ID_ARRAYBUFFER = 17,
    ECMA_BUILTIN_ID_TYPEDARRAY = 18,
    ECMA_BUILTIN_ID_INT8ARRAY = 19,
    ECMA_BUILTIN_ID_UINT8CLAMPEDARRAY = 27,
    ECMA_BUILTIN_ID_PROMISE = 28,
    ECMA_BUILTIN_ID_MAP = 29,
    ECMA_BUILTIN_ID_OBJECT_PROTOTYPE = 30,
    ECMA_BUILTIN_ID_ARRAY_PROTOTYPE = 31,
    ECMA_BUILTIN_ID_STRING_PROTOTYPE = 32,
    ECMA_BUILTIN_ID_BOOLEAN_PROTOTYPE = 33,
    ECMA_BUILTIN_ID_NUMBER_PROTOTYPE = 34,
    ECMA_BUILTIN_ID_MATH = 35,
    ECMA_BUILTIN_ID_JSON = 36,
    ECMA_BUILTIN_ID_DATE_PROTOTYPE = 37,
    ECMA_BUILTIN_ID_REGEXP_PROTOTYPE = 38,
    ECMA_BUILTIN_ID_ERROR_PROTOTYPE = 39,
    ECMA_BUILTIN_ID_EVAL_ERROR_PROTOTYPE = 40,
    ECMA_BUILTIN_ID_URI_ERROR_PROTOTYPE = 45,
    ECMA_BUILTIN_ID_ARRAYBUFFER_PROTOTYPE = 46,
    ECMA_BUILTIN_ID_TYPEDARRAY_PROTOTYPE = 47,
    ECMA_BUILTIN_ID_PROMISE_PROTOTYPE = 57,
    ECMA_BUILTIN_ID_MAP_PROTOTYPE = 58,
    ECMA_BUILTIN_ID_GLOBAL = 59,
    ECMA_BUILTIN_ID__COUNT_ = 60,
} ecma_builtin_id_t;

// Ids 0 to 29 are function built-ins; routine ids start here.
constexpr uint16_t ECMA_BUILTIN_ROUTINE_ID_START = 60;
constexpr uint8_t ECMA_BUILTIN_FUNCTION_COUNT = 30;

// The built-in with one more reference (the caller releases it), created on first use.
ecma_object_t *ecma_builtin_get(ecma_builtin_id_t id);
bool ecma_builtin_is(ecma_object_t *obj, ecma_builtin_id_t id);
ecma_object_t *ecma_builtin_get_global(void);
void ecma_builtin_finalize_all(void);
bool ecma_builtin_function_is_routine(ecma_object_t *obj);
// Creates a built-in property on first lookup; none when the name is not one of its own.
ecma_property_t *ecma_builtin_try_to_instantiate_property(ecma_object_t *obj,
                                                          ecma_string_t *name_p);
ecma_value_t ecma_builtin_dispatch_call(ecma_object_t *obj, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_builtin_dispatch_construct(ecma_object_t *obj, const ecma_value_t *args,
                                             uint32_t count);
struct ecma_collection_header_t;
// Appends the names of the table rows not yet created (a routine: "length").
void ecma_builtin_list_lazy_names(ecma_object_t *obj, ecma_collection_header_t *out);
// The number of rows of a built-in's property table.
uint32_t ecma_builtin_table_row_count(uint32_t id);

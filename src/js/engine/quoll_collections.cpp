// Arrays and construction of the public interface: what the app runtime's modules need beyond
// plain objects and calls.
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/quoll.h"

namespace {

ecma_value_t prv_api_result(ecma_value_t value) {
    if (ecma_is_value_error(value)) return ecma_create_error_reference_from_context();
    return value;
}

ecma_value_t prv_type_error(const char *message) {
    ecma_raise_type_error(message);
    return ecma_create_error_reference_from_context();
}

} // namespace

quoll_value_t quoll_create_array(uint32_t length) {
    ecma_value_t argument = ecma_make_uint32_value(length);
    ecma_value_t array = ecma_op_create_array_object(&argument, 1, true);
    ecma_free_value(argument);
    return prv_api_result(array);
}

uint32_t quoll_get_array_length(const quoll_value_t value) {
    if (!ecma_is_value_object(value)) return 0;
    ecma_object_t *obj = ecma_get_object_from_value(value);
    if (ecma_get_object_type(obj) != ECMA_OBJECT_TYPE_ARRAY) return 0;
    ecma_value_t length = ecma_op_object_get_by_magic_id(obj, LIT_MAGIC_STRING_length);
    uint32_t result =
        ecma_is_value_number(length) ? (uint32_t)ecma_get_number_from_value(length) : 0;
    ecma_free_value(length);
    return result;
}

quoll_value_t quoll_get_property_by_index(const quoll_value_t obj_val, uint32_t index) {
    if (!ecma_is_value_object(obj_val)) return prv_type_error("wrong type of argument");
    ecma_string_t *name = ecma_new_ecma_string_from_uint32(index);
    ecma_value_t result = ecma_op_object_get(ecma_get_object_from_value(obj_val), name);
    ecma_deref_ecma_string(name);
    return prv_api_result(result);
}

quoll_value_t quoll_set_property_by_index(const quoll_value_t obj_val, uint32_t index,
                                          const quoll_value_t value_to_set) {
    if (!ecma_is_value_object(obj_val) || quoll_value_is_error(value_to_set))
        return prv_type_error("wrong type of argument");
    ecma_string_t *name = ecma_new_ecma_string_from_uint32(index);
    ecma_value_t result =
        ecma_op_object_put(ecma_get_object_from_value(obj_val), name, value_to_set, true);
    ecma_deref_ecma_string(name);
    return prv_api_result(result);
}

quoll_value_t quoll_construct_object(const quoll_value_t func_obj_val, const quoll_value_t args_p[],
                                     uint32_t args_count) {
    if (!ecma_is_constructor(func_obj_val)) return prv_type_error("wrong type of argument");
    return prv_api_result(ecma_op_function_construct(ecma_get_object_from_value(func_obj_val),
                                                     ECMA_VALUE_UNDEFINED, args_p, args_count));
}

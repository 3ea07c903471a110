// Object and function calls of the public interface: the global object, plain objects,
// native functions, property access and calls.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/quoll.h"

quoll_value_t quoll_get_global_object(void) {
    return ecma_make_object_value(ecma_builtin_get(ECMA_BUILTIN_ID_GLOBAL));
}

quoll_value_t quoll_create_object(void) {
    return ecma_make_object_value(ecma_op_create_object_object_noarg());
}

quoll_value_t quoll_create_external_function(quoll_external_handler_t handler) {
    return ecma_make_object_value(ecma_op_create_external_function_object(handler));
}

quoll_value_t quoll_get_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val) {
    if (!ecma_is_value_object(obj_val) || !ecma_is_value_string(prop_name_val))
        return ecma_api_type_error("wrong type of argument");
    return ecma_api_result(ecma_op_object_get(ecma_get_object_from_value(obj_val),
                                              ecma_get_string_from_value(prop_name_val)));
}

quoll_value_t quoll_set_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val,
                                 const quoll_value_t value_to_set) {
    if (!ecma_is_value_object(obj_val) || !ecma_is_value_string(prop_name_val) ||
        quoll_value_is_error(value_to_set))
        return ecma_api_type_error("wrong type of argument");
    return ecma_api_result(ecma_op_object_put(ecma_get_object_from_value(obj_val),
                                              ecma_get_string_from_value(prop_name_val),
                                              value_to_set, true));
}

quoll_value_t quoll_call_function(const quoll_value_t func_obj_val, const quoll_value_t this_val,
                                  const quoll_value_t args_p[], uint32_t args_count) {
    if (!ecma_op_is_callable(func_obj_val)) return ecma_api_type_error("wrong type of argument");
    for (uint32_t i = 0; i < args_count; i++) {
        if (quoll_value_is_error(args_p[i])) return ecma_api_type_error("wrong type of argument");
    }
    return ecma_api_result(ecma_op_function_call(ecma_get_object_from_value(func_obj_val), this_val,
                                                 args_p, args_count));
}

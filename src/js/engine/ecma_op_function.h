// Function objects: the callable test, native (external) functions and [[Call]].
#pragma once

#include "js/engine/ecma_globals.h"

bool ecma_op_object_is_callable(ecma_object_t *obj);
bool ecma_op_is_callable(ecma_value_t value);
bool ecma_is_constructor(ecma_value_t value);
ecma_object_t *ecma_op_create_external_function_object(quoll_external_handler_t handler);
// [[Call]]: the result, or the error marker with the exception pending.
ecma_value_t ecma_op_function_call(ecma_object_t *func_obj, ecma_value_t this_arg,
                                   const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_op_function_has_instance(ecma_object_t *func_obj, ecma_value_t value);
ecma_property_t *ecma_op_external_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                            ecma_string_t *name_p);

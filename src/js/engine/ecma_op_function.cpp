// Function objects: the callable test, native (external) functions and [[Call]].
//
// Script, bound and arrow functions join this module with the interpreter; native functions
// made by the host and the built-in functions are callable now.
#include "js/engine/ecma_op_function.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

bool ecma_op_object_is_callable(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) return false;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return true;
    default:
        return false;
    }
}

bool ecma_op_is_callable(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_op_object_is_callable(ecma_get_object_from_value(value));
}

bool ecma_is_constructor(ecma_value_t value) {
    if (!ecma_is_value_object(value)) return false;
    ecma_object_t *obj = ecma_get_object_from_value(value);
    if (ecma_is_lexical_environment(obj)) return false;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
        return !ecma_get_object_is_builtin(obj) || !ecma_builtin_function_is_routine(obj);
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
        return true;
    default:
        return false;
    }
}

ecma_object_t *ecma_op_create_external_function_object(quoll_external_handler_t handler) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
    ecma_object_t *obj = ecma_create_object(proto, sizeof(ecma_external_function_t),
                                            ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION);
    ecma_deref_object(proto);
    ((ecma_external_function_t *)obj)->handler = handler;
    return obj;
}

ecma_value_t ecma_op_function_call(ecma_object_t *func_obj, ecma_value_t this_arg,
                                   const ecma_value_t *args, uint32_t count) {
    switch (ecma_get_object_type(func_obj)) {
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION: {
        quoll_external_handler_t handler = ((ecma_external_function_t *)func_obj)->handler;
        ecma_value_t result = handler(ecma_make_object_value(func_obj), this_arg, args, count);
        if (ecma_is_value_error_reference(result)) {
            // A host error comes back into the engine as the pending exception (or abort).
            ecma_raise_error_from_error_reference(result);
            return ECMA_VALUE_ERROR;
        }
        return result;
    }
    case ECMA_OBJECT_TYPE_FUNCTION:
        if (ecma_get_object_is_builtin(func_obj))
            return ecma_builtin_dispatch_call(func_obj, this_arg, args, count);
        break;
    default:
        break;
    }
    // Script, bound and arrow functions run in the interpreter, which joins the engine later.
    quoll_fatal(ERR_FAILED_INTERNAL_ASSERTION);
}

ecma_value_t ecma_op_function_has_instance(ecma_object_t *func_obj, ecma_value_t value) {
    if (!ecma_is_value_object(value)) return ECMA_VALUE_FALSE;
    ecma_value_t proto = ecma_op_object_get_by_magic_id(func_obj, LIT_MAGIC_STRING_prototype);
    if (ecma_is_value_error(proto)) return proto;
    if (!ecma_is_value_object(proto)) {
        ecma_free_value(proto);
        return ecma_raise_type_error("Object expected.");
    }
    ecma_object_t *proto_obj = ecma_get_object_from_value(proto);
    ecma_value_t result = ECMA_VALUE_FALSE;
    for (ecma_object_t *p = ecma_get_object_prototype(ecma_get_object_from_value(value));
         p != nullptr; p = ecma_get_object_prototype(p)) {
        if (p == proto_obj) {
            result = ECMA_VALUE_TRUE;
            break;
        }
    }
    ecma_free_value(proto);
    return result;
}

ecma_property_t *ecma_op_external_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                            ecma_string_t *name_p) {
    if (!ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_prototype)) return nullptr;
    ecma_property_t *prop;
    ecma_create_named_data_property(obj, name_p, ECMA_PROPERTY_FLAG_WRITABLE, &prop);
    return prop;
}

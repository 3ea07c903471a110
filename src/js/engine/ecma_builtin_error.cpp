// The error constructors and Error.prototype: toString and the stack accessor.
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

ecma_value_t ecma_builtin_error_call(uint32_t kind, const ecma_value_t *args, uint32_t count) {
    if (count > 0 && !ecma_is_value_undefined(args[0])) {
        ecma_value_t msg = ecma_op_to_string(args[0]);
        if (ecma_is_value_error(msg)) return msg;
        ecma_object_t *obj = ecma_new_standard_error_with_message((quoll_error_t)kind,
                                                                  ecma_get_string_from_value(msg));
        ecma_free_value(msg);
        return ecma_make_object_value(obj);
    }
    return ecma_make_object_value(ecma_new_standard_error((quoll_error_t)kind));
}

namespace {

// name or message of an error for toString: the default when undefined, else ToString.
ecma_value_t prv_read_text(ecma_object_t *obj, lit_magic_string_id_t id,
                           lit_magic_string_id_t fallback) {
    ecma_value_t value = ecma_op_object_get_by_magic_id(obj, id);
    if (ecma_is_value_error(value)) return value;
    if (ecma_is_value_undefined(value)) return ecma_make_magic_string_value(fallback);
    ecma_value_t text = ecma_op_to_string(value);
    ecma_free_value(value);
    return text;
}

} // namespace

ecma_value_t ecma_builtin_error_prototype_dispatch(uint16_t id, ecma_value_t this_arg,
                                                   const ecma_value_t *args, uint32_t count) {
    (void)args;
    (void)count;
    if (id == 60) { // the stack getter
        if (!ecma_is_value_object(this_arg)) return ECMA_VALUE_UNDEFINED;
        return ecma_error_backtrace_to_text(ecma_get_object_from_value(this_arg));
    }
    if (!ecma_is_value_object(this_arg))
        return ecma_raise_type_error("Argument 'this' is not an object.");
    ecma_object_t *obj = ecma_get_object_from_value(this_arg);
    ecma_value_t name = prv_read_text(obj, LIT_MAGIC_STRING_name, LIT_MAGIC_STRING_Error);
    if (ecma_is_value_error(name)) return name;
    ecma_value_t msg = prv_read_text(obj, LIT_MAGIC_STRING_message, LIT_MAGIC_STRING__EMPTY);
    if (ecma_is_value_error(msg)) {
        ecma_free_value(name);
        return msg;
    }
    ecma_string_t *name_p = ecma_get_string_from_value(name);
    ecma_string_t *msg_p = ecma_get_string_from_value(msg);
    if (ecma_string_is_empty(name_p)) {
        ecma_free_value(name);
        return msg;
    }
    if (ecma_string_is_empty(msg_p)) {
        ecma_free_value(msg);
        return name;
    }
    ecma_string_t *text = ecma_append_chars_to_string(name_p, (const lit_utf8_byte_t *)": ", 2, 2);
    text = ecma_concat_ecma_strings(text, msg_p);
    ecma_free_value(msg);
    return ecma_make_string_value(text);
}

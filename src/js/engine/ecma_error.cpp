// Standard error objects and raising exceptions into the context.
#include "js/engine/ecma_error.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_string.h"

#include <cstring>

namespace {

ecma_builtin_id_t prv_prototype_of(quoll_error_t kind) {
    return (ecma_builtin_id_t)(ECMA_BUILTIN_ID_ERROR_PROTOTYPE + (kind - QUOLL_ERROR_COMMON));
}

} // namespace

ecma_object_t *ecma_new_standard_error(quoll_error_t kind) {
    ecma_object_t *proto = ecma_builtin_get(prv_prototype_of(kind));
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto);
    ecma_class_object_t *cls = (ecma_class_object_t *)obj;
    cls->class_id = LIT_MAGIC_STRING_Error;
    cls->extra_info = 0;
    cls->value = ECMA_VALUE_UNDEFINED;
    // The location properties and the backtrace come from the interpreter's frames.
    return obj;
}

ecma_object_t *ecma_new_standard_error_with_message(quoll_error_t kind, ecma_string_t *message_p) {
    ecma_object_t *obj = ecma_new_standard_error(kind);
    ecma_value_t *value_p =
        ecma_create_named_data_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_message),
                                        ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
    ecma_ref_ecma_string(message_p);
    *value_p = ecma_make_string_value(message_p);
    return obj;
}

quoll_error_t ecma_get_error_type(ecma_object_t *obj) {
    ecma_object_t *proto = ecma_get_object_prototype(obj);
    if (proto == nullptr) return QUOLL_ERROR_NONE;
    for (uint32_t kind = QUOLL_ERROR_COMMON; kind <= QUOLL_ERROR_URI; kind++) {
        if (ecma_builtin_is(proto, prv_prototype_of((quoll_error_t)kind)))
            return (quoll_error_t)kind;
    }
    return QUOLL_ERROR_NONE;
}

ecma_value_t ecma_raise_value(ecma_value_t value, bool is_exception) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ctx->error_value = value;
    if (is_exception)
        ctx->status_flags |= ECMA_STATUS_EXCEPTION;
    else
        ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
    return ECMA_VALUE_ERROR;
}

ecma_value_t ecma_raise_standard_error(quoll_error_t kind, const char *message) {
    ecma_object_t *obj;
    if (message == nullptr || message[0] == '\0') {
        obj = ecma_new_standard_error(kind);
    } else {
        ecma_string_t *msg = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)message,
                                                            (lit_utf8_size_t)strlen(message));
        obj = ecma_new_standard_error_with_message(kind, msg);
        ecma_deref_ecma_string(msg);
    }
    return ecma_raise_value(ecma_make_object_value(obj), true);
}

ecma_value_t ecma_raise_type_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_TYPE, message);
}

ecma_value_t ecma_raise_range_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_RANGE, message);
}

ecma_value_t ecma_raise_reference_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_REFERENCE, message);
}

ecma_value_t ecma_raise_syntax_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_SYNTAX, message);
}

ecma_value_t ecma_raise_uri_error(const char *message) {
    return ecma_raise_standard_error(QUOLL_ERROR_URI, message);
}

void ecma_free_pending_error(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ecma_free_value(ctx->error_value);
    ctx->error_value = ECMA_VALUE_UNDEFINED;
    ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
}

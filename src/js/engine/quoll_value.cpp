// Public value interface: create, test, convert, copy and release values.
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_strings.h"

#include <cstring>

namespace {

const char *const prv_error_flag_message = "argument cannot have an error flag";

ecma_value_t prv_error_flag_error(void) {
    ecma_raise_type_error(prv_error_flag_message);
    return ecma_create_error_reference_from_context();
}

// An engine result for the host: the error marker becomes an error reference.
} // namespace

quoll_value_t quoll_acquire_value(quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) {
        ecma_ref_error_reference(ecma_get_error_reference_from_value(value));
        return value;
    }
    return ecma_copy_value(value);
}

void quoll_release_value(quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) {
        ecma_deref_error_reference(ecma_get_error_reference_from_value(value));
        return;
    }
    ecma_free_value(value);
}

bool quoll_value_is_undefined(const quoll_value_t value) {
    return ecma_is_value_undefined(value);
}
bool quoll_value_is_null(const quoll_value_t value) {
    return ecma_is_value_null(value);
}
bool quoll_value_is_boolean(const quoll_value_t value) {
    return ecma_is_value_boolean(value);
}
bool quoll_value_is_number(const quoll_value_t value) {
    return ecma_is_value_number(value);
}
bool quoll_value_is_string(const quoll_value_t value) {
    return ecma_is_value_string(value);
}
bool quoll_value_is_object(const quoll_value_t value) {
    return ecma_is_value_object(value);
}
bool quoll_value_is_error(const quoll_value_t value) {
    return ecma_is_value_error_reference(value);
}

bool quoll_value_is_abort(const quoll_value_t value) {
    return ecma_is_value_error_reference(value) && ecma_error_reference_is_abort(value);
}

bool quoll_value_is_array(const quoll_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_get_object_type(ecma_get_object_from_value(value)) == ECMA_OBJECT_TYPE_ARRAY;
}

bool quoll_value_is_function(const quoll_value_t value) {
    return ecma_op_is_callable(value);
}
bool quoll_value_is_constructor(const quoll_value_t value) {
    return ecma_is_constructor(value);
}

quoll_type_t quoll_value_get_type(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return QUOLL_TYPE_ERROR;
    if (ecma_is_value_null(value)) return QUOLL_TYPE_NULL;
    switch (ecma_get_typeof_class(value)) {
    case ECMA_TYPEOF_UNDEFINED:
        return QUOLL_TYPE_UNDEFINED;
    case ECMA_TYPEOF_BOOLEAN:
        return QUOLL_TYPE_BOOLEAN;
    case ECMA_TYPEOF_NUMBER:
        return QUOLL_TYPE_NUMBER;
    case ECMA_TYPEOF_STRING:
        return QUOLL_TYPE_STRING;
    case ECMA_TYPEOF_FUNCTION:
        return QUOLL_TYPE_FUNCTION;
    default:
        return QUOLL_TYPE_OBJECT;
    }
}

bool quoll_get_boolean_value(const quoll_value_t value) {
    return ecma_is_value_true(value);
}

double quoll_get_number_value(const quoll_value_t value) {
    return ecma_is_value_number(value) ? ecma_get_number_from_value(value) : 0.0;
}

bool quoll_value_to_boolean(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return false;
    return ecma_op_to_boolean(value);
}

quoll_value_t quoll_value_to_number(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return prv_error_flag_error();
    return ecma_api_result(ecma_op_to_number(value));
}

quoll_value_t quoll_value_to_object(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return prv_error_flag_error();
    return ecma_api_result(ecma_op_to_object(value));
}

quoll_value_t quoll_value_to_primitive(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return prv_error_flag_error();
    return ecma_api_result(ecma_op_to_primitive(value, ECMA_PREFERRED_TYPE_NO));
}

quoll_value_t quoll_value_to_string(const quoll_value_t value) {
    if (ecma_is_value_error_reference(value)) return prv_error_flag_error();
    return ecma_api_result(ecma_op_to_string(value));
}

quoll_value_t quoll_create_undefined(void) {
    return ECMA_VALUE_UNDEFINED;
}
quoll_value_t quoll_create_null(void) {
    return ECMA_VALUE_NULL;
}
quoll_value_t quoll_create_boolean(bool value) {
    return ecma_make_boolean_value(value);
}
quoll_value_t quoll_create_number(double value) {
    return ecma_make_number_value(value);
}

quoll_value_t quoll_create_number_infinity(bool sign) {
    return ecma_make_number_value(sign ? -__builtin_inf() : __builtin_inf());
}

quoll_value_t quoll_create_number_nan(void) {
    return ecma_make_nan_value();
}

quoll_value_t quoll_create_string(const uint8_t *str_p) {
    return quoll_create_string_sz(str_p, strlen((const char *)str_p));
}

quoll_value_t quoll_create_string_sz(const uint8_t *str_p, size_t str_size) {
    return ecma_make_string_value(ecma_new_ecma_string_from_utf8(str_p, (lit_utf8_size_t)str_size));
}

quoll_value_t quoll_create_string_from_utf8(const uint8_t *str_p) {
    return quoll_create_string_sz_from_utf8(str_p, strlen((const char *)str_p));
}

quoll_value_t quoll_create_string_sz_from_utf8(const uint8_t *str_p, size_t str_size) {
    return ecma_make_string_value(
        ecma_new_ecma_string_from_utf8_converted_to_cesu8(str_p, (lit_utf8_size_t)str_size));
}

uint32_t quoll_get_builtin_magic_string_count(void) {
    return LIT_MAGIC_STRING__COUNT;
}

quoll_value_t quoll_create_builtin_magic_string(uint32_t id) {
    return ecma_make_string_value(ecma_get_magic_string((lit_magic_string_id_t)id));
}

quoll_value_t quoll_create_external_magic_string(uint32_t id) {
    return ecma_make_string_value(ecma_new_ecma_string_from_magic_string_ex_id(id));
}

uint32_t quoll_get_builtin_magic_string_id(const quoll_value_t value) {
    if (!ecma_is_value_string(value)) return LIT_MAGIC_STRING__COUNT;
    lit_magic_string_id_t id = ecma_get_string_magic(ecma_get_string_from_value(value));
    return id < LIT_MAGIC_STRING__COUNT ? (uint32_t)id : (uint32_t)LIT_MAGIC_STRING__COUNT;
}

uint32_t quoll_find_external_magic_string(const uint8_t *bytes_p, uint32_t size) {
    return lit_is_ex_utf8_string_magic(bytes_p, size);
}

uint32_t quoll_get_string_size(const quoll_value_t value) {
    if (!ecma_is_value_string(value)) return 0;
    return ecma_string_get_size(ecma_get_string_from_value(value));
}

uint32_t quoll_get_utf8_string_size(const quoll_value_t value) {
    if (!ecma_is_value_string(value)) return 0;
    return ecma_string_get_utf8_size(ecma_get_string_from_value(value));
}

uint32_t quoll_get_string_length(const quoll_value_t value) {
    if (!ecma_is_value_string(value)) return 0;
    return ecma_string_get_length(ecma_get_string_from_value(value));
}

uint32_t quoll_get_utf8_string_length(const quoll_value_t value) {
    if (!ecma_is_value_string(value)) return 0;
    return ecma_string_get_utf8_length(ecma_get_string_from_value(value));
}

uint32_t quoll_string_to_char_buffer(const quoll_value_t value, uint8_t *buffer_p,
                                     uint32_t buffer_size) {
    if (!ecma_is_value_string(value) || buffer_p == nullptr) return 0;
    ecma_string_t *s = ecma_get_string_from_value(value);
    if (ecma_string_get_size(s) > buffer_size) return 0;
    return ecma_string_copy_to_cesu8_buffer(s, buffer_p, buffer_size);
}

uint32_t quoll_string_to_utf8_char_buffer(const quoll_value_t value, uint8_t *buffer_p,
                                          uint32_t buffer_size) {
    if (!ecma_is_value_string(value) || buffer_p == nullptr) return 0;
    ecma_string_t *s = ecma_get_string_from_value(value);
    if (ecma_string_get_utf8_size(s) > buffer_size) return 0;
    return ecma_string_copy_to_utf8_buffer(s, buffer_p, buffer_size);
}

uint32_t quoll_substring_to_char_buffer(const quoll_value_t value, uint32_t start_pos,
                                        uint32_t end_pos, uint8_t *buffer_p, uint32_t buffer_size) {
    if (!ecma_is_value_string(value) || buffer_p == nullptr) return 0;
    return ecma_substring_copy_to_cesu8_buffer(ecma_get_string_from_value(value), start_pos,
                                               end_pos, buffer_p, buffer_size);
}

uint32_t quoll_substring_to_utf8_char_buffer(const quoll_value_t value, uint32_t start_pos,
                                             uint32_t end_pos, uint8_t *buffer_p,
                                             uint32_t buffer_size) {
    if (!ecma_is_value_string(value) || buffer_p == nullptr) return 0;
    return ecma_substring_copy_to_utf8_buffer(ecma_get_string_from_value(value), start_pos, end_pos,
                                              buffer_p, buffer_size);
}

quoll_value_t quoll_create_error(quoll_error_t error_type, const uint8_t *message_p) {
    return quoll_create_error_sz(error_type, message_p,
                                 message_p == nullptr ? 0 : strlen((const char *)message_p));
}

quoll_value_t quoll_create_error_sz(quoll_error_t error_type, const uint8_t *message_p,
                                    size_t message_size) {
    if (error_type < QUOLL_ERROR_COMMON || error_type > QUOLL_ERROR_URI)
        error_type = QUOLL_ERROR_COMMON;
    ecma_object_t *obj;
    if (message_p == nullptr || message_size == 0) {
        obj = ecma_new_standard_error(error_type);
    } else {
        ecma_string_t *msg =
            ecma_new_ecma_string_from_utf8(message_p, (lit_utf8_size_t)message_size);
        obj = ecma_new_standard_error_with_message(error_type, msg);
        ecma_deref_ecma_string(msg);
    }
    return ecma_create_error_object_reference(obj);
}

quoll_value_t quoll_create_error_from_value(quoll_value_t value, bool take) {
    if (ecma_is_value_error_reference(value)) {
        if (!ecma_error_reference_is_abort(value)) {
            if (!take) ecma_ref_error_reference(ecma_get_error_reference_from_value(value));
            return value;
        }
        ecma_value_t held =
            take ? ecma_clear_error_reference(value, false)
                 : ecma_copy_value(ecma_get_error_reference_from_value(value)->value);
        return ecma_create_error_reference(held, true);
    }
    return ecma_create_error_reference(take ? value : ecma_copy_value(value), true);
}

quoll_value_t quoll_create_abort_from_value(quoll_value_t value, bool take) {
    if (ecma_is_value_error_reference(value)) {
        if (ecma_error_reference_is_abort(value)) {
            if (!take) ecma_ref_error_reference(ecma_get_error_reference_from_value(value));
            return value;
        }
        ecma_value_t held =
            take ? ecma_clear_error_reference(value, false)
                 : ecma_copy_value(ecma_get_error_reference_from_value(value)->value);
        return ecma_create_error_reference(held, false);
    }
    return ecma_create_error_reference(take ? value : ecma_copy_value(value), false);
}

quoll_value_t quoll_get_value_from_error(quoll_value_t value, bool release) {
    if (!ecma_is_value_error_reference(value)) return release ? value : ecma_copy_value(value);
    ecma_value_t held = ecma_copy_value(ecma_get_error_reference_from_value(value)->value);
    if (release) ecma_deref_error_reference(ecma_get_error_reference_from_value(value));
    return held;
}

quoll_error_t quoll_get_error_type(quoll_value_t value) {
    ecma_value_t held = value;
    if (ecma_is_value_error_reference(value))
        held = ecma_get_error_reference_from_value(value)->value;
    if (!ecma_is_value_object(held)) return QUOLL_ERROR_NONE;
    ecma_object_t *obj = ecma_get_object_from_value(held);
    if (!ecma_object_class_is(obj, LIT_MAGIC_STRING_Error)) return QUOLL_ERROR_NONE;
    return ecma_get_error_type(obj);
}

bool quoll_is_valid_utf8_string(const uint8_t *bytes_p, size_t size) {
    return lit_is_valid_utf8_string(bytes_p, (lit_utf8_size_t)size);
}

bool quoll_is_valid_cesu8_string(const uint8_t *bytes_p, size_t size) {
    return lit_is_valid_cesu8_string(bytes_p, (lit_utf8_size_t)size);
}

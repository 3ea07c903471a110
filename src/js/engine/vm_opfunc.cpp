// Operator services of the interpreter: arithmetic, addition, relations, in, instanceof,
// typeof, property keys and the property read and write of references.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/vm.h"

#include <cmath>

ecma_value_t opfunc_arithmetic(uint32_t op, ecma_value_t left, ecma_value_t right) {
    double a, b;
    ecma_value_t status = ecma_get_number(left, &a);
    if (ecma_is_value_error(status)) return status;
    status = ecma_get_number(right, &b);
    if (ecma_is_value_error(status)) return status;
    switch (op) {
    case 0:
        return ecma_make_number_value(a - b);
    case 1:
        return ecma_make_number_value(a * b);
    case 2:
        return ecma_make_number_value(a / b);
    default:
        return ecma_make_number_value(ecma_op_number_remainder(a, b));
    }
}

ecma_value_t opfunc_addition(ecma_value_t left, ecma_value_t right) {
    // A string joined with a string or a direct integer: both are their own primitives, and
    // their conversions make the same strings in the same order without the primitives'
    // copies and releases.
    if ((ecma_is_value_string(left) &&
         (ecma_is_value_string(right) || ecma_is_value_integer_number(right))) ||
        (ecma_is_value_integer_number(left) && ecma_is_value_string(right))) {
        ecma_value_t sl = ecma_op_to_string(left);
        ecma_value_t sr = ecma_op_to_string(right);
        ecma_string_t *joined = ecma_concat_ecma_strings(ecma_get_string_from_value(sl),
                                                         ecma_get_string_from_value(sr));
        ecma_free_value(sr);
        return ecma_make_string_value(joined);
    }
    ecma_value_t pl = ecma_op_to_primitive(left, ECMA_PREFERRED_TYPE_NO);
    if (ecma_is_value_error(pl)) return pl;
    ecma_value_t pr = ecma_op_to_primitive(right, ECMA_PREFERRED_TYPE_NO);
    if (ecma_is_value_error(pr)) {
        ecma_free_value(pl);
        return pr;
    }
    ecma_value_t result;
    if (ecma_is_value_string(pl) || ecma_is_value_string(pr)) {
        ecma_value_t sl = ecma_op_to_string(pl);
        ecma_value_t sr = ecma_op_to_string(pr);
        // Primitives always convert.
        ecma_string_t *joined = ecma_concat_ecma_strings(ecma_get_string_from_value(sl),
                                                         ecma_get_string_from_value(sr));
        ecma_free_value(sr);
        result = ecma_make_string_value(joined);
    } else {
        double a, b;
        ecma_get_number(pl, &a);
        ecma_get_number(pr, &b);
        result = ecma_make_number_value(a + b);
    }
    ecma_free_value(pl);
    ecma_free_value(pr);
    return result;
}

ecma_value_t opfunc_addition_to_own_string(ecma_value_t left, ecma_value_t right) {
    if (!ecma_is_value_string(right) && !ecma_is_value_integer_number(right)) {
        // Any other right operand takes the general addition, and the left string goes.
        ecma_value_t result = opfunc_addition(left, right);
        ecma_free_value(left);
        return result;
    }
    ecma_value_t sr = ecma_op_to_string(right);
    ecma_string_t *joined =
        ecma_concat_ecma_strings(ecma_get_string_from_value(left), ecma_get_string_from_value(sr));
    ecma_free_value(sr);
    return ecma_make_string_value(joined);
}

ecma_value_t opfunc_relation(ecma_value_t left, ecma_value_t right, bool left_first, bool invert) {
    ecma_value_t result = ecma_op_abstract_relational_compare(left, right, left_first);
    if (ecma_is_value_error(result)) return result;
    if (ecma_is_value_undefined(result)) return ECMA_VALUE_FALSE;
    if (invert) return ecma_make_boolean_value(!ecma_is_value_true(result));
    return result;
}

ecma_value_t opfunc_instanceof(ecma_value_t left, ecma_value_t right) {
    if (!ecma_is_value_object(right))
        return ecma_raise_type_error("Expected an object in 'instanceof' check.");
    return ecma_op_object_has_instance(ecma_get_object_from_value(right), left);
}

ecma_value_t opfunc_in(ecma_value_t left, ecma_value_t right) {
    if (!ecma_is_value_object(right))
        return ecma_raise_type_error("Expected an object in 'in' check.");
    ecma_value_t key = ecma_op_to_property_key(left);
    if (ecma_is_value_error(key)) return key;
    bool has = ecma_op_object_has_property(ecma_get_object_from_value(right),
                                           ecma_get_string_from_value(key));
    ecma_free_value(key);
    return ecma_make_boolean_value(has);
}

ecma_value_t opfunc_unary_operation(ecma_value_t value, bool is_plus) {
    double n;
    ecma_value_t status = ecma_get_number(value, &n);
    if (ecma_is_value_error(status)) return status;
    return ecma_make_number_value(is_plus ? n : -n);
}

ecma_value_t opfunc_typeof(ecma_value_t value) {
    static const lit_magic_string_id_t names[] = {
        LIT_MAGIC_STRING_undefined, LIT_MAGIC_STRING_object, LIT_MAGIC_STRING_boolean,
        LIT_MAGIC_STRING_number,    LIT_MAGIC_STRING_string, LIT_MAGIC_STRING_function,
    };
    return ecma_make_magic_string_value(names[ecma_get_typeof_class(value)]);
}

ecma_value_t ecma_op_to_property_key(ecma_value_t value) {
    if (ecma_is_value_string(value)) return ecma_copy_value(value);
    if (ecma_is_value_integer_number(value) && ecma_get_integer_from_value(value) >= 0)
        return ecma_make_string_value(
            ecma_new_ecma_string_from_uint32((uint32_t)ecma_get_integer_from_value(value)));
    return ecma_op_to_string(value);
}

namespace {

// The text of a value for an error message; a failing conversion gives a fixed text.
ecma_string_t *prv_message_text(ecma_value_t value) {
    if (ecma_is_value_object(value)) return ecma_get_magic_string(LIT_MAGIC_STRING_object);
    ecma_value_t str = ecma_op_to_string(value);
    if (ecma_is_value_error(str)) {
        ecma_free_pending_error();
        return ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    }
    return ecma_get_string_from_value(str);
}

} // namespace

ecma_value_t ecma_raise_standard_error_with_format(quoll_error_t kind, const char *format,
                                                   ecma_value_t first, ecma_value_t second) {
    ecma_string_t *msg = ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY);
    ecma_value_t args[2] = {first, second};
    uint32_t next = 0;
    const char *chunk = format;
    for (const char *p = format;; p++) {
        if (*p == '%' || *p == '\0') {
            msg = ecma_append_chars_to_string(msg, (const lit_utf8_byte_t *)chunk,
                                              (lit_utf8_size_t)(p - chunk),
                                              (lit_utf8_size_t)(p - chunk));
            if (*p == '\0') break;
            if (next < 2) {
                ecma_string_t *text = prv_message_text(args[next++]);
                msg = ecma_concat_ecma_strings(msg, text);
                ecma_deref_ecma_string(text);
            }
            chunk = p + 1;
        }
    }
    ecma_object_t *err = ecma_new_standard_error_with_message(kind, msg);
    ecma_deref_ecma_string(msg);
    return ecma_raise_value(ecma_make_object_value(err), true);
}

QUOLL_HOT ecma_value_t vm_op_get_value(ecma_value_t base, ecma_value_t name) {
    if (ecma_is_value_object(base)) {
        ecma_object_t *obj = ecma_get_object_from_value(base);
        if (ecma_is_value_integer_number(name)) {
            int32_t index = ecma_get_integer_from_value(name);
            if (index >= 0 && index <= (int32_t)ECMA_DIRECT_STRING_MAX_IMM)
                return ecma_op_object_get(obj, ecma_new_ecma_string_from_uint32((uint32_t)index));
        } else if (ecma_is_value_string(name)) {
            return ecma_op_object_get(obj, ecma_get_string_from_value(name));
        }
    }
    if (ecma_is_value_undefined(base) || ecma_is_value_null(base))
        return ecma_raise_standard_error_with_format(QUOLL_ERROR_TYPE,
                                                     "Cannot read property '%' of %", name, base);
    ecma_value_t key = ecma_op_to_property_key(name);
    if (ecma_is_value_error(key)) return key;
    ecma_string_t *key_p = ecma_get_string_from_value(key);
    ecma_value_t result = ecma_op_get_value_object_base(base, key_p);
    ecma_free_value(key);
    return result;
}

ecma_value_t vm_op_set_value(ecma_value_t base, ecma_value_t name, ecma_value_t value,
                             bool is_strict) {
    ecma_value_t obj_value;
    if (ecma_is_value_object(base)) {
        obj_value = ecma_copy_value(base);
    } else {
        obj_value = ecma_op_to_object(base);
        if (ecma_is_value_error(obj_value)) {
            ecma_free_pending_error();
            return ecma_raise_standard_error_with_format(
                QUOLL_ERROR_TYPE, "Cannot set property '%' of %", name, base);
        }
    }
    ecma_value_t key = ecma_op_to_property_key(name);
    if (ecma_is_value_error(key)) {
        ecma_free_value(obj_value);
        return key;
    }
    ecma_object_t *obj = ecma_get_object_from_value(obj_value);
    ecma_string_t *key_p = ecma_get_string_from_value(key);
    ecma_value_t result;
    if (ecma_is_lexical_environment(obj)) {
        result = ecma_op_set_mutable_binding(obj, key_p, value, is_strict);
    } else {
        result = ecma_op_object_put(obj, key_p, value, is_strict);
    }
    ecma_free_value(key);
    ecma_free_value(obj_value);
    if (ecma_is_value_error(result)) return result;
    ecma_free_value(result);
    return ECMA_VALUE_EMPTY;
}

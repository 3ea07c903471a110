// Type conversion and comparison: ToPrimitive, ToNumber, ToString, ToObject, equality.
#include "js/engine/ecma_op_conversion.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

namespace {

// Makes the object around a primitive. The wrapper takes over the reference in value, so callers
// pass a copy or a freshly made value and do not free it afterwards.
ecma_object_t *prv_new_wrapper(ecma_builtin_id_t proto_id, lit_magic_string_id_t class_id,
                               ecma_value_t value) {
    ecma_object_t *proto = ecma_builtin_get(proto_id);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto);
    ecma_class_object_t *cls = (ecma_class_object_t *)obj;
    cls->class_id = class_id;
    cls->extra_info = 0;
    cls->value = value;
    return obj;
}

// Reads one descriptor field; not-found when the object has no such property.
ecma_value_t prv_get_field(ecma_object_t *obj, lit_magic_string_id_t id) {
    // Searches the prototype chain as well as the object, as a script lookup would, and may run a
    // getter. The caller tells error, found and not-found apart and frees a found value.
    return ecma_op_object_find(obj, ecma_get_magic_string(id));
}

// Stores a value as an ordinary configurable, enumerable and writable property. Non-object values
// are copied, so the caller keeps its own reference.
void prv_define_plain(ecma_object_t *obj, lit_magic_string_id_t id, ecma_value_t value) {
    ecma_value_t *value_p = ecma_create_named_data_property(
        obj, ecma_get_magic_string(id), ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
    *value_p = ecma_copy_value_if_not_object(value);
}

} // namespace

// Returns a value the caller must free in both cases: an object's default value, which may run
// script and fail, or a copy of the primitive.
ecma_value_t ecma_op_to_primitive(ecma_value_t value, uint32_t preferred_type) {
    if (ecma_is_value_object(value))
        return ecma_op_object_default_value(ecma_get_object_from_value(value), preferred_type);
    return ecma_copy_value(value);
}

bool ecma_op_to_boolean(ecma_value_t value) {
    // Among the simple values just true counts as true, so undefined, null and false all end here.
    if (ecma_is_value_simple(value)) return ecma_is_value_true(value);
    if (ecma_is_value_integer_number(value)) return value != ecma_make_integer_value(0);
    if (ecma_is_value_float_number(value)) {
        double num = ecma_get_float_from_value(value);
        // NaN and both zeros are false; -0.0 compares equal to 0.0, so it needs no test of its
        // own.
        return !ecma_number_is_nan(num) && num != 0.0;
    }
    if (ecma_is_value_string(value))
        return !ecma_string_is_empty(ecma_get_string_from_value(value));
    return true;
}

// Writes the number through number_p and reports success with the empty value, which needs no
// freeing. On an error number_p is left unwritten, so callers must test the status before using
// it.
ecma_value_t ecma_get_number(ecma_value_t value, double *number_p) {
    if (ecma_is_value_number(value)) {
        *number_p = ecma_get_number_from_value(value);
        return ECMA_VALUE_EMPTY;
    }
    if (ecma_is_value_string(value)) {
        *number_p = ecma_string_to_number(ecma_get_string_from_value(value));
        return ECMA_VALUE_EMPTY;
    }
    if (ecma_is_value_object(value)) {
        // An object is first reduced to a primitive with the number hint, then converted by a
        // second pass through this method. The primitive is a temporary owned here and is freed
        // whether or not that pass succeeds.
        ecma_value_t primitive = ecma_op_to_primitive(value, ECMA_PREFERRED_TYPE_NUMBER);
        if (ecma_is_value_error(primitive)) return primitive;
        ecma_value_t status = ecma_get_number(primitive, number_p);
        ecma_free_value(primitive);
        return status;
    }
    if (ecma_is_value_undefined(value))
        *number_p = ecma_number_make_nan();
    else
        *number_p = ecma_is_value_true(value) ? 1.0 : 0.0; // null and false are 0
    return ECMA_VALUE_EMPTY;
}

// A number is returned as a copy, keeping its representation; other values go through
// ecma_get_number and are made into a new number value. The caller frees the result either way.
ecma_value_t ecma_op_to_number(ecma_value_t value) {
    if (ecma_is_value_number(value)) return ecma_copy_value(value);
    double num;
    ecma_value_t status = ecma_get_number(value, &num);
    if (ecma_is_value_error(status)) return status;
    return ecma_make_number_value(num);
}

ecma_value_t ecma_op_to_string(ecma_value_t value) {
    if (ecma_is_value_string(value)) {
        // The same string is handed back with one more reference, so the caller can free the
        // result without caring whether a new string was made.
        ecma_ref_ecma_string(ecma_get_string_from_value(value));
        return value;
    }
    if (ecma_is_value_integer_number(value)) {
        int32_t n = ecma_get_integer_from_value(value);
        // Non-negative integers take the direct uint32 route; negative ones go through the general
        // number formatter, since the uint32 form has no sign.
        if (n >= 0) return ecma_make_string_value(ecma_new_ecma_string_from_uint32((uint32_t)n));
        return ecma_make_string_value(ecma_new_ecma_string_from_number((double)n));
    }
    if (ecma_is_value_float_number(value))
        return ecma_make_string_value(
            ecma_new_ecma_string_from_number(ecma_get_float_from_value(value)));
    if (ecma_is_value_object(value)) {
        // The string hint matters for objects that define both conversions. The primitive that
        // comes back may be a number or a boolean, hence the second pass.
        ecma_value_t primitive = ecma_op_to_primitive(value, ECMA_PREFERRED_TYPE_STRING);
        if (ecma_is_value_error(primitive)) return primitive;
        ecma_value_t result = ecma_op_to_string(primitive);
        ecma_free_value(primitive);
        return result;
    }
    lit_magic_string_id_t id;
    if (ecma_is_value_undefined(value))
        id = LIT_MAGIC_STRING_undefined;
    else if (ecma_is_value_null(value))
        id = LIT_MAGIC_STRING_null;
    else
        id = ecma_is_value_true(value) ? LIT_MAGIC_STRING_true : LIT_MAGIC_STRING_false;
    return ecma_make_magic_string_value(id);
}

// The caller owns the result: an object comes back as a copy of its value, a primitive inside a
// new wrapper. Numbers and strings are copied first because the wrapper keeps its own reference.
// Undefined and null have no wrapper and raise a type error.
ecma_value_t ecma_op_to_object(ecma_value_t value) {
    if (ecma_is_value_object(value)) return ecma_copy_value(value);
    if (ecma_is_value_number(value))
        return ecma_make_object_value(prv_new_wrapper(
            ECMA_BUILTIN_ID_NUMBER_PROTOTYPE, LIT_MAGIC_STRING_Number, ecma_copy_value(value)));
    if (ecma_is_value_string(value))
        return ecma_make_object_value(prv_new_wrapper(
            ECMA_BUILTIN_ID_STRING_PROTOTYPE, LIT_MAGIC_STRING_String, ecma_copy_value(value)));
    if (ecma_is_value_boolean(value))
        return ecma_make_object_value(
            prv_new_wrapper(ECMA_BUILTIN_ID_BOOLEAN_PROTOTYPE, LIT_MAGIC_STRING_Boolean, value));
    return ecma_raise_type_error("Argument cannot be converted to an object.");
}

// Applies the same test for undefined and null as ecma_op_to_object but allocates no wrapper, for
// code that needs just the check. Success is the empty value.
ecma_value_t ecma_op_check_object_coercible(ecma_value_t value) {
    if (ecma_is_value_undefined(value) || ecma_is_value_null(value))
        return ecma_raise_type_error("Argument cannot be converted to an object.");
    return ECMA_VALUE_EMPTY;
}

// Differs from strict equality in two cases: NaN is the same value as NaN, and 0 is not the same
// value as -0. Neither operand is converted.
bool ecma_op_same_value(ecma_value_t x, ecma_value_t y) {
    if (ecma_is_value_number(x) || ecma_is_value_number(y)) {
        // A number has two representations, integer and heap double, so both sides are compared as
        // doubles rather than word by word.
        if (!ecma_is_value_number(x) || !ecma_is_value_number(y)) return false;
        double a = ecma_get_number_from_value(x), b = ecma_get_number_from_value(y);
        if (ecma_number_is_nan(a) || ecma_number_is_nan(b))
            return ecma_number_is_nan(a) && ecma_number_is_nan(b);
        // The == operator cannot tell the zeros apart, so their signs are compared: 0 against -0
        // gives false.
        if (a == 0.0 && b == 0.0) return ecma_number_is_negative(a) == ecma_number_is_negative(b);
        return a == b;
    }
    if (ecma_is_value_string(x) && ecma_is_value_string(y))
        return ecma_compare_ecma_strings(ecma_get_string_from_value(x),
                                         ecma_get_string_from_value(y));
    return x == y;
}

// Cannot fail, because the boolean conversion runs no script; that is why it returns a bare object
// while the number and string versions return a value that may be an error.
ecma_object_t *ecma_op_create_boolean_object(ecma_value_t value) {
    return prv_new_wrapper(ECMA_BUILTIN_ID_BOOLEAN_PROTOTYPE, LIT_MAGIC_STRING_Boolean,
                           ecma_make_boolean_value(ecma_op_to_boolean(value)));
}

ecma_value_t ecma_op_create_number_object(ecma_value_t value) {
    ecma_value_t num = ecma_op_to_number(value);
    // A failed conversion is passed on before any wrapper is made. Otherwise the wrapper takes
    // over the reference in num.
    if (ecma_is_value_error(num)) return num;
    return ecma_make_object_value(
        prv_new_wrapper(ECMA_BUILTIN_ID_NUMBER_PROTOTYPE, LIT_MAGIC_STRING_Number, num));
}

ecma_value_t ecma_op_create_string_object(const ecma_value_t *args, uint32_t count) {
    ecma_value_t str = ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
    // No argument and an undefined argument differ: new String() wraps the empty magic string,
    // while new String(undefined) wraps "undefined".
    if (count > 0) {
        str = ecma_op_to_string(args[0]);
        if (ecma_is_value_error(str)) return str;
    }
    return ecma_make_object_value(
        prv_new_wrapper(ECMA_BUILTIN_ID_STRING_PROTOTYPE, LIT_MAGIC_STRING_String, str));
}

// Turns an internal descriptor into a script object with four properties, and the caller owns the
// new object. The prv_define_plain helper copies what it stores, so the descriptor keeps its own
// references.
ecma_object_t *ecma_op_from_property_descriptor(const ecma_property_descriptor_t *d) {
    ecma_object_t *obj = ecma_op_create_object_object_noarg();
    // Either value or writable marks a data descriptor. Otherwise get and set are written, with
    // undefined for an accessor that is null.
    if (d->flags & (ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED)) {
        prv_define_plain(obj, LIT_MAGIC_STRING_value, d->value);
        prv_define_plain(obj, LIT_MAGIC_STRING_writable,
                         ecma_make_boolean_value((d->flags & ECMA_PROP_IS_WRITABLE) != 0));
    } else {
        prv_define_plain(obj, LIT_MAGIC_STRING_get,
                         d->get_p ? ecma_make_object_value(d->get_p) : ECMA_VALUE_UNDEFINED);
        prv_define_plain(obj, LIT_MAGIC_STRING_set,
                         d->set_p ? ecma_make_object_value(d->set_p) : ECMA_VALUE_UNDEFINED);
    }
    prv_define_plain(obj, LIT_MAGIC_STRING_enumerable,
                     ecma_make_boolean_value((d->flags & ECMA_PROP_IS_ENUMERABLE) != 0));
    prv_define_plain(obj, LIT_MAGIC_STRING_configurable,
                     ecma_make_boolean_value((d->flags & ECMA_PROP_IS_CONFIGURABLE) != 0));
    return obj;
}

// Reads the six possible fields of a script object into out_p. Each read can run a getter, so
// their order is visible to scripts. On success out_p owns references to the value and accessors
// and must be released by the caller; on failure it is set to an empty descriptor.
ecma_value_t ecma_op_to_property_descriptor(ecma_value_t value, ecma_property_descriptor_t *out_p) {
    if (!ecma_is_value_object(value)) return ecma_raise_type_error("Expected an object.");
    ecma_object_t *obj = ecma_get_object_from_value(value);
    // Built in a local and copied out at the end, so out_p does not receive a half-filled
    // descriptor.
    ecma_property_descriptor_t d = ecma_make_empty_property_descriptor();

    struct prv_bool_field_t {
        lit_magic_string_id_t id;
        uint16_t defined;
        uint16_t set;
    };
    static const prv_bool_field_t bool_fields[2] = {
        {LIT_MAGIC_STRING_enumerable, ECMA_PROP_IS_ENUMERABLE_DEFINED, ECMA_PROP_IS_ENUMERABLE},
        {LIT_MAGIC_STRING_configurable, ECMA_PROP_IS_CONFIGURABLE_DEFINED,
         ECMA_PROP_IS_CONFIGURABLE},
    };
    for (const prv_bool_field_t &field : bool_fields) {
        ecma_value_t v = prv_get_field(obj, field.id);
        if (ecma_is_value_error(v)) goto fail;
        if (ecma_is_value_found(v)) {
            // Presence and value are separate bits: {enumerable: false} sets just the defined bit,
            // while a missing field sets neither. Code that merges descriptors needs that
            // difference.
            d.flags |= field.defined;
            if (ecma_op_to_boolean(v)) d.flags |= field.set;
            ecma_free_value(v);
        }
    }
    {
        ecma_value_t v = prv_get_field(obj, LIT_MAGIC_STRING_value);
        if (ecma_is_value_error(v)) goto fail;
        if (ecma_is_value_found(v)) {
            d.flags |= ECMA_PROP_IS_VALUE_DEFINED;
            // The reference moves into the descriptor rather than being freed, unlike the flag
            // fields, so a later failure releases it through the fail label.
            d.value = v;
        }
        v = prv_get_field(obj, LIT_MAGIC_STRING_writable);
        if (ecma_is_value_error(v)) goto fail;
        if (ecma_is_value_found(v)) {
            d.flags |= ECMA_PROP_IS_WRITABLE_DEFINED;
            if (ecma_op_to_boolean(v)) d.flags |= ECMA_PROP_IS_WRITABLE;
            ecma_free_value(v);
        }
    }
    for (int i = 0; i < 2; i++) {
        lit_magic_string_id_t id = i == 0 ? LIT_MAGIC_STRING_get : LIT_MAGIC_STRING_set;
        ecma_value_t v = prv_get_field(obj, id);
        if (ecma_is_value_error(v)) goto fail;
        if (!ecma_is_value_found(v)) continue;
        // Undefined is a valid accessor and means there is none; other values that cannot be
        // called are refused. The rejected value is freed here because the descriptor does not
        // hold it yet.
        if (!ecma_op_is_callable(v) && !ecma_is_value_undefined(v)) {
            ecma_free_value(v);
            ecma_raise_type_error("Expected a function.");
            goto fail;
        }
        // The descriptor keeps the reference that came with v, which is why v is not freed on this
        // path. Null together with the defined bit records an explicit undefined.
        ecma_object_t *fn = ecma_is_value_undefined(v) ? nullptr : ecma_get_object_from_value(v);
        if (i == 0) {
            d.flags |= ECMA_PROP_IS_GET_DEFINED;
            d.get_p = fn;
        } else {
            d.flags |= ECMA_PROP_IS_SET_DEFINED;
            d.set_p = fn;
        }
    }
    // A descriptor is either an accessor or a data one. The check waits until all fields are read,
    // so an error thrown by a getter comes before this one.
    if ((d.flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) &&
        (d.flags & (ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED))) {
        ecma_raise_type_error("Accessors cannot be writable.");
        goto fail;
    }
    *out_p = d;
    return ECMA_VALUE_EMPTY;

fail:
    // Common exit for each failure once reading has begun: it releases the value and accessors
    // collected so far. The exception is already pending by then.
    ecma_free_property_descriptor(&d);
    *out_p = ecma_make_empty_property_descriptor();
    return ECMA_VALUE_ERROR;
}

// Compares without conversion or script, so it cannot fail. The first branch settles direct values
// and objects; what passes it is heap data, which has to be compared by content.
bool ecma_op_strict_equality_compare(ecma_value_t x, ecma_value_t y) {
    if (ecma_is_value_direct(x) || ecma_is_value_direct(y) || ecma_is_value_object(x) ||
        ecma_is_value_object(y)) {
        // 0 against a heap double compares numerically, so 0 === -0.
        if (ecma_is_value_integer_number(x) && ecma_is_value_float_number(y))
            return (double)ecma_get_integer_from_value(x) == ecma_get_float_from_value(y);
        if (ecma_is_value_float_number(x) && ecma_is_value_integer_number(y))
            return ecma_get_float_from_value(x) == (double)ecma_get_integer_from_value(y);
        // Object identity and equal direct values both show as equal words. The mixed pairs of
        // integer and heap double were taken out above because their words differ even when the
        // numbers match.
        return x == y;
    }
    if (ecma_is_value_string(x) && ecma_is_value_string(y))
        return ecma_compare_ecma_strings(ecma_get_string_from_value(x),
                                         ecma_get_string_from_value(y));
    if (ecma_is_value_float_number(x) && ecma_is_value_float_number(y))
        return ecma_get_float_from_value(x) == ecma_get_float_from_value(y);
    return false;
}

// Tries the comparisons that need no conversion first, then reduces one operand at a time and
// calls itself with the result. Conversion of an object can run script, so the result may be an
// error as well as true or false.
ecma_value_t ecma_op_abstract_equality_compare(ecma_value_t x, ecma_value_t y) {
    // Identical words are equal, except a heap double compared with itself: it may be NaN.
    if (x == y && !ecma_is_value_float_number(x)) return ECMA_VALUE_TRUE;
    if (ecma_is_value_number(x) && ecma_is_value_number(y))
        return ecma_make_boolean_value(ecma_get_number_from_value(x) ==
                                       ecma_get_number_from_value(y));
    if (ecma_is_value_string(x) && ecma_is_value_string(y))
        return ecma_make_boolean_value(ecma_compare_ecma_strings(ecma_get_string_from_value(x),
                                                                 ecma_get_string_from_value(y)));
    bool x_nullish = ecma_is_value_undefined(x) || ecma_is_value_null(x);
    bool y_nullish = ecma_is_value_undefined(y) || ecma_is_value_null(y);
    // Undefined and null equal each other and nothing else, so null == 0 is false. This has to
    // come before the conversions below, which would turn null into 0.
    if (x_nullish || y_nullish) return ecma_make_boolean_value(x_nullish && y_nullish);
    if (ecma_is_value_number(x) && ecma_is_value_string(y))
        return ecma_make_boolean_value(ecma_get_number_from_value(x) ==
                                       ecma_string_to_number(ecma_get_string_from_value(y)));
    if (ecma_is_value_string(x) && ecma_is_value_number(y))
        return ecma_make_boolean_value(ecma_string_to_number(ecma_get_string_from_value(x)) ==
                                       ecma_get_number_from_value(y));
    // A boolean becomes 1 or 0 before the next round: true == "1" turns into 1 == "1", the string
    // is read as 1, and the result is true.
    if (ecma_is_value_boolean(x))
        return ecma_op_abstract_equality_compare(
            ecma_make_integer_value(ecma_is_value_true(x) ? 1 : 0), y);
    if (ecma_is_value_boolean(y))
        return ecma_op_abstract_equality_compare(
            x, ecma_make_integer_value(ecma_is_value_true(y) ? 1 : 0));
    // Just one side may be an object here. Two different objects are not converted and fall
    // through to false.
    if (ecma_is_value_object(x) && !ecma_is_value_object(y)) {
        ecma_value_t px = ecma_op_to_primitive(x, ECMA_PREFERRED_TYPE_NO);
        if (ecma_is_value_error(px)) return px;
        ecma_value_t result = ecma_op_abstract_equality_compare(px, y);
        ecma_free_value(px);
        return result;
    }
    if (ecma_is_value_object(y) && !ecma_is_value_object(x)) {
        ecma_value_t py = ecma_op_to_primitive(y, ECMA_PREFERRED_TYPE_NO);
        if (ecma_is_value_error(py)) return py;
        ecma_value_t result = ecma_op_abstract_equality_compare(x, py);
        ecma_free_value(py);
        return result;
    }
    return ECMA_VALUE_FALSE;
}

// Computes x < y when left_first is set and y < x otherwise. For 5 > 3 the caller passes 5, 3 and
// false, so 3 < 5 is tested. The result is true, false, undefined for a NaN operand, or an error.
ecma_value_t ecma_op_abstract_relational_compare(ecma_value_t x, ecma_value_t y, bool left_first) {
    // Two strings are their own primitives: they compare at once.
    if (ecma_is_value_string(x) && ecma_is_value_string(y)) {
        ecma_value_t lhs = left_first ? x : y;
        ecma_value_t rhs = left_first ? y : x;
        return ecma_make_boolean_value(ecma_compare_ecma_strings_relational(
            ecma_get_string_from_value(lhs), ecma_get_string_from_value(rhs)));
    }
    // x is always converted first: the caller passes the operands in source order.
    ecma_value_t px = ecma_op_to_primitive(x, ECMA_PREFERRED_TYPE_NUMBER);
    if (ecma_is_value_error(px)) return px;
    ecma_value_t py = ecma_op_to_primitive(y, ECMA_PREFERRED_TYPE_NUMBER);
    if (ecma_is_value_error(py)) {
        // The first primitive is already owned when the second conversion fails, so it must be
        // released before leaving.
        ecma_free_value(px);
        return py;
    }
    // The swap is done after both conversions, which keeps their visible order apart from the
    // direction of the comparison.
    ecma_value_t lhs = left_first ? px : py;
    ecma_value_t rhs = left_first ? py : px;
    ecma_value_t result;
    // Strings are compared as text when both sides are strings; one number is enough to make it
    // numeric. So "10" < "9" is true, but "10" < 9 is false.
    if (ecma_is_value_string(lhs) && ecma_is_value_string(rhs)) {
        result = ecma_make_boolean_value(ecma_compare_ecma_strings_relational(
            ecma_get_string_from_value(lhs), ecma_get_string_from_value(rhs)));
    } else {
        double a, b;
        ecma_get_number(lhs, &a); // primitives: ToNumber cannot fail
        ecma_get_number(rhs, &b);
        if (ecma_number_is_nan(a) || ecma_number_is_nan(b))
            result = ECMA_VALUE_UNDEFINED;
        else
            result = ecma_make_boolean_value(a < b);
    }
    ecma_free_value(px);
    ecma_free_value(py);
    return result;
}

// The remainder takes the sign of the left operand, as in C's fmod. NaN operands, an infinite left
// side or a zero divisor give NaN.
double ecma_op_number_remainder(double left, double right) {
    if (ecma_number_is_nan(left) || ecma_number_is_nan(right) || ecma_number_is_infinity(left) ||
        right == 0.0)
        return ecma_number_make_nan();
    // Returning left itself keeps the sign of a zero, so -0 % 5 stays -0, and 5 % Infinity is 5.
    if (ecma_number_is_infinity(right) || left == 0.0) return left;
    return ecma_number_calc_remainder(left, right);
}

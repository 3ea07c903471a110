// Array objects: creation, the virtual "length" and the array [[DefineOwnProperty]].
#include "js/engine/ecma_op_array.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"

#include <cstring>

namespace {

// Builds an array with its length already set but no element properties, so each index below
// length starts as a hole. The lookup's reference to the prototype is held across the creation and
// given back right after it.
ecma_object_t *prv_new_array(uint32_t length) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_ARRAY_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_array_object_t), ECMA_OBJECT_TYPE_ARRAY);
    ecma_deref_object(proto);
    ecma_array_object_t *arr = (ecma_array_object_t *)obj;
    arr->length = length;
    // The length has no entry among the named properties; this byte carries its attributes. Its
    // writable bit is cleared by ecma_op_array_object_set_length, and nothing here sets it again.
    arr->length_prop = ECMA_PROPERTY_TYPE_VIRTUAL | ECMA_PROPERTY_FLAG_WRITABLE;
    memset(arr->unused, 0, sizeof(arr->unused));
    return obj;
}

ecma_value_t prv_array_from_list(const ecma_value_t *args, uint32_t count) {
    ecma_object_t *obj = prv_new_array(count);
    for (uint32_t i = 0; i < count; i++) {
        // A hole gets no property but still counts in the length: for [1,,3] count is 3,
        // properties 0 and 2 are created and length stays 3.
        if (ecma_is_value_array_hole(args[i])) continue;
        ecma_string_t *name = ecma_new_ecma_string_from_uint32(i);
        ecma_value_t *value_p = ecma_create_named_data_property(
            obj, name, ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
        *value_p = ecma_copy_value_if_not_object(args[i]);
        ecma_deref_ecma_string(name);
    }
    return ecma_make_object_value(obj);
}

} // namespace

ecma_value_t ecma_op_create_array_object(const ecma_value_t *args, uint32_t count,
                                         bool is_treat_single_arg_as_length) {
    // One numeric argument is a length, any other argument list is the elements: 3 gives three
    // holes, while the string "3" gives one element.
    if (is_treat_single_arg_as_length && count == 1 && ecma_is_value_number(args[0])) {
        double num = ecma_get_number_from_value(args[0]);
        uint32_t length = ecma_number_to_uint32(num);
        // The round trip through uint32 rejects whatever is not a whole number in range: 1.5
        // becomes 1, -1 becomes 4294967295 and NaN equals nothing, so all three raise the range
        // error.
        if ((double)length != num) return ecma_raise_range_error("Invalid array length.");
        return ecma_make_object_value(prv_new_array(length));
    }
    return prv_array_from_list(args, count);
}

ecma_value_t ecma_op_create_array_object_from_list(const ecma_value_t *args, uint32_t count) {
    return prv_array_from_list(args, count);
}

ecma_value_t ecma_op_array_object_set_length(ecma_object_t *obj, ecma_value_t new_value,
                                             uint32_t flags) {
    bool is_throw = (flags & ECMA_ARRAY_SET_LENGTH_FLAG_IS_THROW) != 0;
    double num;
    ecma_value_t status = ecma_get_number(new_value, &num);
    if (ecma_is_value_error(status)) return status;
    if (ecma_is_value_object(new_value)) {
        // ToUint32 and ToNumber each convert the value; the second result is the one used.
        status = ecma_get_number(new_value, &num);
        if (ecma_is_value_error(status)) return status;
    }
    uint32_t new_length = ecma_number_to_uint32(num);
    if ((double)new_length != num) return ecma_raise_range_error("Invalid array length.");
    // A refusal decided by the caller waits until the value is converted and checked, so a
    // conversion error or a range error takes precedence over it.
    if (flags & ECMA_ARRAY_SET_LENGTH_FLAG_REJECT) return ecma_reject(is_throw);

    ecma_array_object_t *arr = (ecma_array_object_t *)obj;
    bool writable_defined = (flags & ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE_DEFINED) != 0;
    bool writable_value = (flags & ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE) != 0;
    // Read after the conversions on purpose: converting an object can run script, and that script
    // may change this very array's length.
    uint32_t old_length = arr->length;

    if (new_length == old_length) {
        if (!writable_defined) return ECMA_VALUE_TRUE;
        // An unchanged length may still be made read-only. Asking for writable on a length that is
        // already read-only is refused below.
        if (!writable_value) {
            arr->length_prop &= (uint8_t)~ECMA_PROPERTY_FLAG_WRITABLE;
            return ECMA_VALUE_TRUE;
        }
        return ecma_is_property_writable(arr->length_prop) ? ECMA_VALUE_TRUE
                                                           : ecma_reject(is_throw);
    }
    if (!ecma_is_property_writable(arr->length_prop)) return ecma_reject(is_throw);
    uint32_t reached = new_length;
    // Shrinking deletes elements first and may stop early. If 2 is wanted from 10 but 5 comes
    // back, length becomes 5, the writable bit is still cleared when asked for, and the call is
    // refused.
    if (new_length < old_length)
        reached = ecma_delete_array_properties(obj, new_length, old_length);
    arr->length = reached;
    if (writable_defined && !writable_value)
        arr->length_prop &= (uint8_t)~ECMA_PROPERTY_FLAG_WRITABLE;
    return reached == new_length ? ECMA_VALUE_TRUE : ecma_reject(is_throw);
}

ecma_value_t ecma_op_array_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                      const ecma_property_descriptor_t *d,
                                                      bool is_throw) {
    ecma_array_object_t *arr = (ecma_array_object_t *)obj;
    if (ecma_string_is_length(name_p)) {
        uint32_t flags = is_throw ? (uint32_t)ECMA_ARRAY_SET_LENGTH_FLAG_IS_THROW : 0u;
        // The length is a data property that is neither enumerable nor configurable, so accessors
        // or a true value for either attribute are refused. An explicit false matches and passes.
        if ((d->flags & (ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED)) ||
            ((d->flags & ECMA_PROP_IS_ENUMERABLE_DEFINED) &&
             (d->flags & ECMA_PROP_IS_ENUMERABLE)) ||
            ((d->flags & ECMA_PROP_IS_CONFIGURABLE_DEFINED) &&
             (d->flags & ECMA_PROP_IS_CONFIGURABLE))) {
            flags |= ECMA_ARRAY_SET_LENGTH_FLAG_REJECT;
        }
        if (d->flags & ECMA_PROP_IS_WRITABLE_DEFINED)
            flags |= ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE_DEFINED;
        if (d->flags & ECMA_PROP_IS_WRITABLE) flags |= ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE;
        if (d->flags & ECMA_PROP_IS_VALUE_DEFINED)
            return ecma_op_array_object_set_length(obj, d->value, flags);
        // With no value given, the current length is passed back in, so the equal-length branch
        // handles just the writable attribute.
        ecma_value_t current = ecma_make_uint32_value(arr->length);
        ecma_value_t result = ecma_op_array_object_set_length(obj, current, flags);
        ecma_free_value(current);
        return result;
    }
    uint32_t index = ecma_string_get_array_index(name_p);
    if (index == ECMA_STRING_NOT_ARRAY_INDEX)
        return ecma_op_general_object_define_own_property(obj, name_p, d, is_throw);
    // Adding an element at or past the end would have to grow the length, which a read-only length
    // forbids. Elements below it can still be defined.
    if (index >= arr->length && !ecma_is_property_writable(arr->length_prop))
        return ecma_reject(is_throw);
    // Called without throwing, so that a refusal comes back as false and is reported below
    // according to is_throw.
    ecma_value_t result = ecma_op_general_object_define_own_property(obj, name_p, d, false);
    if (ecma_is_value_error(result)) return result;
    if (ecma_is_value_false(result)) return ecma_reject(is_throw);
    // The length grows after the definition has succeeded, so a refused element leaves it alone.
    // Defining index 7 on an array of length 3 makes it 8.
    if (index >= arr->length) arr->length = index + 1;
    return ECMA_VALUE_TRUE;
}

// The 32-bit value word: construction of numbers, copy and release rules.
#include "js/engine/ecma_value.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_string.h"

#include <cstring>

ecma_value_t ecma_make_nan_value(void) {
    double nan;
    uint64_t bits = ECMA_NUMBER_NAN_BITS;
    memcpy(&nan, &bits, sizeof(nan));
    return ecma_make_float_value(nan);
}

ecma_value_t ecma_make_int32_value(int32_t n) {
    if (n >= ECMA_INTEGER_NUMBER_MIN && n <= ECMA_INTEGER_NUMBER_MAX)
        return ecma_make_integer_value(n);
    return ecma_make_float_value((double)n);
}

ecma_value_t ecma_make_uint32_value(uint32_t n) {
    if (n <= (uint32_t)ECMA_INTEGER_NUMBER_MAX) return ecma_make_integer_value((int32_t)n);
    return ecma_make_float_value((double)n);
}

ecma_value_t ecma_make_magic_string_value(lit_magic_string_id_t id) {
    return ecma_make_string_value(ecma_get_magic_string(id));
}

void ecma_value_assign_value(ecma_value_t *slot_p, ecma_value_t v) {
    if (ecma_is_value_float_number(*slot_p) && ecma_is_value_float_number(v)) {
        *ecma_get_float_pointer_from_value(*slot_p) = ecma_get_float_from_value(v);
        return;
    }
    ecma_free_value_if_not_object(*slot_p);
    *slot_p = ecma_copy_value_if_not_object(v);
}

ecma_typeof_t ecma_get_typeof_class(ecma_value_t v) {
    if (ecma_is_value_undefined(v)) return ECMA_TYPEOF_UNDEFINED;
    if (ecma_is_value_boolean(v)) return ECMA_TYPEOF_BOOLEAN;
    if (ecma_is_value_number(v)) return ECMA_TYPEOF_NUMBER;
    if (ecma_is_value_string(v)) return ECMA_TYPEOF_STRING;
    if (ecma_is_value_object(v) && ecma_op_is_callable(v)) return ECMA_TYPEOF_FUNCTION;
    return ECMA_TYPEOF_OBJECT;
}

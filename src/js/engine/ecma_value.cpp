// The 32-bit value word: construction of numbers, copy and release rules.
#include "js/engine/ecma_value.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_string.h"

#include <cstring>

double *ecma_alloc_number(void) {
    return (double *)qmem_alloc_pool_chunk(QMEM_STATS_NONE);
}

void ecma_dealloc_number(double *p) {
    qmem_free_pool_chunk(p, QMEM_STATS_NONE);
}

ecma_value_t ecma_make_float_value(double n) {
    double *p = ecma_alloc_number();
    *p = n;
    return ecma_make_pointer_to_value(p, ECMA_TYPE_FLOAT);
}

ecma_value_t ecma_make_nan_value(void) {
    double nan;
    uint64_t bits = ECMA_NUMBER_NAN_BITS;
    memcpy(&nan, &bits, sizeof(nan));
    return ecma_make_float_value(nan);
}

ecma_value_t ecma_make_number_value(double n) {
    // A direct integer when the double is integral, in range and not negative zero.
    if (n >= (double)ECMA_INTEGER_NUMBER_MIN && n <= (double)ECMA_INTEGER_NUMBER_MAX) {
        int32_t i = (int32_t)n;
        if ((double)i == n) {
            uint64_t bits;
            memcpy(&bits, &n, sizeof(bits));
            if (i != 0 || bits == 0) return ecma_make_integer_value(i);
        }
    }
    return ecma_make_float_value(n);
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

double ecma_get_float_from_value(ecma_value_t v) {
    return *ecma_get_float_pointer_from_value(v);
}

double ecma_get_number_from_value(ecma_value_t v) {
    if (ecma_is_value_integer_number(v)) return (double)ecma_get_integer_from_value(v);
    return ecma_get_float_from_value(v);
}

ecma_value_t ecma_copy_value(ecma_value_t v) {
    switch (ecma_get_value_type_field(v)) {
    case ECMA_TYPE_STRING:
        ecma_ref_ecma_string(ecma_get_string_from_value(v));
        return v;
    case ECMA_TYPE_FLOAT:
        // Numbers are never shared: a copy is a new block.
        return ecma_make_float_value(ecma_get_float_from_value(v));
    case ECMA_TYPE_OBJECT:
        ecma_ref_object(ecma_get_object_from_value(v));
        return v;
    default:
        return v;
    }
}

ecma_value_t ecma_fast_copy_value(ecma_value_t v) {
    return ecma_is_value_direct(v) ? v : ecma_copy_value(v);
}

ecma_value_t ecma_copy_value_if_not_object(ecma_value_t v) {
    return ecma_is_value_object(v) ? v : ecma_copy_value(v);
}

void ecma_free_number(ecma_value_t v) {
    ecma_dealloc_number(ecma_get_float_pointer_from_value(v));
}

void ecma_free_value(ecma_value_t v) {
    switch (ecma_get_value_type_field(v)) {
    case ECMA_TYPE_STRING:
        ecma_deref_ecma_string(ecma_get_string_from_value(v));
        break;
    case ECMA_TYPE_FLOAT:
        ecma_free_number(v);
        break;
    case ECMA_TYPE_OBJECT:
        ecma_deref_object(ecma_get_object_from_value(v));
        break;
    default:
        break;
    }
}

void ecma_fast_free_value(ecma_value_t v) {
    if (!ecma_is_value_direct(v)) ecma_free_value(v);
}

void ecma_free_value_if_not_object(ecma_value_t v) {
    if (!ecma_is_value_object(v)) ecma_free_value(v);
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

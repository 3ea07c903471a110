// Error references: reference-counted boxes that carry an exception or abort across the API.
#include "js/engine/ecma_error_ref.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_value.h"

ecma_value_t ecma_create_error_reference(ecma_value_t value, bool is_exception) {
    ecma_error_reference_t *ref = (ecma_error_reference_t *)qmem_alloc_pool_chunk(QMEM_STATS_NONE);
    ref->refs_and_flags = ECMA_ERROR_REF_ONE | (is_exception ? 0u : ECMA_ERROR_REF_ABORT);
    ref->value = value;
    return ((ecma_value_t)qmem_compress_pointer(ref) << 3) | 7u;
}

ecma_value_t ecma_create_error_reference_from_context(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    bool is_exception = (ctx->status_flags & ECMA_STATUS_EXCEPTION) != 0;
    ecma_value_t value = ctx->error_value;
    ctx->error_value = ECMA_VALUE_UNDEFINED;
    ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
    return ecma_create_error_reference(value, is_exception);
}

ecma_value_t ecma_create_error_object_reference(ecma_object_t *obj) {
    return ecma_create_error_reference(ecma_make_object_value(obj), true);
}

void ecma_ref_error_reference(ecma_error_reference_t *ref_p) {
    if (ref_p->refs_and_flags >= ECMA_ERROR_MAX_REF) quoll_fatal(ERR_REF_COUNT_LIMIT);
    ref_p->refs_and_flags += ECMA_ERROR_REF_ONE;
}

void ecma_deref_error_reference(ecma_error_reference_t *ref_p) {
    ref_p->refs_and_flags -= ECMA_ERROR_REF_ONE;
    if (ref_p->refs_and_flags >= ECMA_ERROR_REF_ONE) return;
    ecma_free_value(ref_p->value);
    qmem_free_pool_chunk(ref_p, QMEM_STATS_NONE);
}

bool ecma_error_reference_is_abort(ecma_value_t v) {
    return (ecma_get_error_reference_from_value(v)->refs_and_flags & ECMA_ERROR_REF_ABORT) != 0;
}

ecma_value_t ecma_clear_error_reference(ecma_value_t v, bool restore_status) {
    ecma_error_reference_t *ref = ecma_get_error_reference_from_value(v);
    if (restore_status) {
        quoll_context_t *ctx = quoll_port_get_current_context();
        if (ref->refs_and_flags & ECMA_ERROR_REF_ABORT)
            ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
        else
            ctx->status_flags |= ECMA_STATUS_EXCEPTION;
    }
    if (ref->refs_and_flags >= 2 * ECMA_ERROR_REF_ONE) {
        ref->refs_and_flags -= ECMA_ERROR_REF_ONE;
        return ecma_copy_value(ref->value);
    }
    ecma_value_t value = ref->value;
    qmem_free_pool_chunk(ref, QMEM_STATS_NONE);
    return value;
}

void ecma_raise_error_from_error_reference(ecma_value_t v) {
    bool is_exception = !ecma_error_reference_is_abort(v);
    ecma_value_t value = ecma_clear_error_reference(v, false);
    ecma_raise_value(value, is_exception);
}

ecma_value_t ecma_api_result(ecma_value_t value) {
    if (ecma_is_value_error(value)) return ecma_create_error_reference_from_context();
    return value;
}

ecma_value_t ecma_api_type_error(const char *message) {
    ecma_raise_type_error(message);
    return ecma_create_error_reference_from_context();
}

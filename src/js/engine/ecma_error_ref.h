// Error references: reference-counted boxes that carry an exception or abort across the API.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/qmem_heap.h"

struct ecma_error_reference_t {
    uint32_t refs_and_flags; // bit 0 abort; the count in steps of 2
    ecma_value_t value;
};

constexpr uint32_t ECMA_ERROR_REF_ABORT = 0x1u;
constexpr uint32_t ECMA_ERROR_REF_ONE = 2u;
constexpr uint32_t ECMA_ERROR_MAX_REF = 0xfffffffeu;

inline ecma_error_reference_t *ecma_get_error_reference_from_value(ecma_value_t v) {
    return (ecma_error_reference_t *)qmem_decompress_pointer((qmem_cpointer_t)(v >> 3));
}

// The value passes into the new record.
ecma_value_t ecma_create_error_reference(ecma_value_t value, bool is_exception);
// The context's pending error, taken out of the context.
ecma_value_t ecma_create_error_reference_from_context(void);
ecma_value_t ecma_create_error_object_reference(ecma_object_t *obj);
void ecma_ref_error_reference(ecma_error_reference_t *ref_p);
void ecma_deref_error_reference(ecma_error_reference_t *ref_p);
bool ecma_error_reference_is_abort(ecma_value_t v);
// The held value (a copy while other references remain; the record loses one reference).
// With restore set, the context's exception flag follows the record's kind.
ecma_value_t ecma_clear_error_reference(ecma_value_t v, bool restore_status);
// Takes an error reference back into the context as its pending error.
void ecma_raise_error_from_error_reference(ecma_value_t v);
// What an API call hands back: an error value becomes a reference to the context's pending error.
ecma_value_t ecma_api_result(ecma_value_t value);
// Raises a TypeError and hands it back as an API call does.
ecma_value_t ecma_api_type_error(const char *message);

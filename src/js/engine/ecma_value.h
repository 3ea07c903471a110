// The 32-bit value word: encoding, tests, construction, copy and release.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/qmem_heap.h"

// Type tags (bits 0-2).
enum : uint32_t {
    ECMA_TYPE_DIRECT = 0,
    ECMA_TYPE_STRING = 1,
    ECMA_TYPE_FLOAT = 2,
    ECMA_TYPE_OBJECT = 3,
    ECMA_TYPE_DIRECT_STRING = 5,
    ECMA_TYPE_ERROR = 7,
    ECMA_TYPE_POINTER = 7,
    ECMA_VALUE_TYPE_MASK = 7,
    ECMA_VALUE_SHIFT = 3,
    ECMA_DIRECT_SHIFT = 4,
    ECMA_DIRECT_TYPE_MASK = 0xf,
    ECMA_DIRECT_TYPE_INTEGER_VALUE = 0,
    ECMA_DIRECT_TYPE_SIMPLE_VALUE = 8,
};

// Simple values: word = n x 16 + 8.
enum : ecma_value_t {
    ECMA_VALUE_EMPTY = 8,
    ECMA_VALUE_ERROR = 24,
    ECMA_VALUE_FALSE = 40,
    ECMA_VALUE_TRUE = 56,
    ECMA_VALUE_UNDEFINED = 72,
    ECMA_VALUE_NULL = 88,
    ECMA_VALUE_ARRAY_HOLE = 104,
    ECMA_VALUE_NOT_FOUND = 120,
    ECMA_VALUE_IMPLICIT_CONSTRUCTOR = 152,
    ECMA_VALUE_NULL_POINTER = 7,
};

constexpr int32_t ECMA_INTEGER_NUMBER_MAX = 134217727;
constexpr int32_t ECMA_INTEGER_NUMBER_MIN = -134217728;

// The NaN that the engine makes.
constexpr uint64_t ECMA_NUMBER_NAN_BITS = 0x7ff0000000000001ull;

inline uint32_t ecma_get_value_type_field(ecma_value_t v) {
    return v & ECMA_VALUE_TYPE_MASK;
}
inline bool ecma_is_value_direct(ecma_value_t v) {
    return (v & ECMA_VALUE_TYPE_MASK) == ECMA_TYPE_DIRECT;
}
inline bool ecma_is_value_simple(ecma_value_t v) {
    return (v & ECMA_DIRECT_TYPE_MASK) == ECMA_DIRECT_TYPE_SIMPLE_VALUE;
}
inline bool ecma_is_value_empty(ecma_value_t v) {
    return v == ECMA_VALUE_EMPTY;
}
inline bool ecma_is_value_undefined(ecma_value_t v) {
    return v == ECMA_VALUE_UNDEFINED;
}
inline bool ecma_is_value_null(ecma_value_t v) {
    return v == ECMA_VALUE_NULL;
}
inline bool ecma_is_value_boolean(ecma_value_t v) {
    return (v | 16u) == ECMA_VALUE_TRUE;
}
inline bool ecma_is_value_true(ecma_value_t v) {
    return v == ECMA_VALUE_TRUE;
}
inline bool ecma_is_value_false(ecma_value_t v) {
    return v == ECMA_VALUE_FALSE;
}
inline bool ecma_is_value_found(ecma_value_t v) {
    return v != ECMA_VALUE_NOT_FOUND;
}
inline bool ecma_is_value_array_hole(ecma_value_t v) {
    return v == ECMA_VALUE_ARRAY_HOLE;
}
inline bool ecma_is_value_integer_number(ecma_value_t v) {
    return (v & ECMA_DIRECT_TYPE_MASK) == ECMA_DIRECT_TYPE_INTEGER_VALUE;
}
inline bool ecma_are_values_integer_numbers(ecma_value_t a, ecma_value_t b) {
    return ((a | b) & ECMA_DIRECT_TYPE_MASK) == ECMA_DIRECT_TYPE_INTEGER_VALUE;
}
inline bool ecma_is_value_float_number(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_FLOAT;
}
inline bool ecma_is_value_number(ecma_value_t v) {
    return ecma_is_value_integer_number(v) || ecma_is_value_float_number(v);
}
inline bool ecma_is_value_string(ecma_value_t v) {
    return (v & 3u) == ECMA_TYPE_STRING; // tags 1 and 5
}
inline bool ecma_is_value_heap_string(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_STRING;
}
inline bool ecma_is_value_direct_string(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_DIRECT_STRING;
}
inline bool ecma_is_value_object(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_OBJECT;
}
inline bool ecma_is_value_error_reference(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_ERROR;
}
inline bool ecma_is_value_pointer(ecma_value_t v) {
    return ecma_get_value_type_field(v) == ECMA_TYPE_POINTER;
}
inline bool ecma_is_value_error(ecma_value_t v) {
    return v == ECMA_VALUE_ERROR;
}

inline ecma_value_t ecma_make_boolean_value(bool b) {
    return b ? ECMA_VALUE_TRUE : ECMA_VALUE_FALSE;
}
inline ecma_value_t ecma_make_integer_value(int32_t n) {
    return (ecma_value_t)((uint32_t)n << ECMA_DIRECT_SHIFT);
}
inline int32_t ecma_get_integer_from_value(ecma_value_t v) {
    return (int32_t)v >> ECMA_DIRECT_SHIFT;
}

inline ecma_value_t ecma_make_pointer_to_value(const void *ptr, uint32_t tag) {
    return ((ecma_value_t)qmem_compress_pointer(ptr) << ECMA_VALUE_SHIFT) | tag;
}
inline void *ecma_get_pointer_from_tagged_value(ecma_value_t v) {
    return qmem_decompress_pointer((qmem_cpointer_t)(v >> ECMA_VALUE_SHIFT));
}
// The block of a string, number or object word, which is never null: the heap start plus the
// word with its tag cleared (the word is the compressed pointer above the 3-bit tag, and a
// heap unit is 8 bytes).
static_assert(ECMA_VALUE_SHIFT == QMEM_ALIGNMENT_LOG && sizeof(qmem_cpointer_t) == 2);
inline void *ecma_get_block_from_value(ecma_value_t v) {
    return QUOLL_CONTEXT(heap_p) + (v & ~(ecma_value_t)ECMA_VALUE_TYPE_MASK);
}

inline ecma_value_t ecma_make_object_value(const ecma_object_t *obj) {
    return ecma_make_pointer_to_value(obj, ECMA_TYPE_OBJECT);
}
inline ecma_object_t *ecma_get_object_from_value(ecma_value_t v) {
    return (ecma_object_t *)ecma_get_block_from_value(v);
}
inline ecma_value_t ecma_make_pointer_value(const void *ptr) {
    return ecma_make_pointer_to_value(ptr, ECMA_TYPE_POINTER);
}
inline void *ecma_get_pointer_from_value(ecma_value_t v) {
    return ecma_get_pointer_from_tagged_value(v);
}

// Engine strings: a direct string is its own word; a record is a compressed pointer with tag 1.
inline bool ecma_is_direct_string(const ecma_string_t *s) {
    return ((uintptr_t)s & 1u) != 0;
}
inline ecma_value_t ecma_make_string_value(const ecma_string_t *s) {
    if (ecma_is_direct_string(s)) return (ecma_value_t)(uintptr_t)s;
    return ecma_make_pointer_to_value(s, ECMA_TYPE_STRING);
}
inline ecma_string_t *ecma_get_string_from_value(ecma_value_t v) {
    if (ecma_is_value_direct_string(v)) return (ecma_string_t *)(uintptr_t)v;
    return (ecma_string_t *)ecma_get_block_from_value(v);
}

inline double *ecma_get_float_pointer_from_value(ecma_value_t v) {
    return (double *)ecma_get_block_from_value(v);
}

// Reference counts of strings and objects (the string module and the collector own them).
// A string can be held by far more values and property names than its count can hold (one
// text stored in every element of a long array, one name shared by thousands of objects): a
// count that reaches the limit stays there, and the string then lives as long as the context.
// Counting is inline, as strings are copied and released on almost every instruction.
void ecma_destroy_ecma_string(ecma_string_t *string_p);
inline void ecma_ref_ecma_string(ecma_string_t *string_p) {
    if (ecma_is_direct_string(string_p)) return;
    if ((string_p->refs_and_container & ~ECMA_STRING_CONTAINER_MASK) >= ECMA_STRING_MAX_REF) return;
    string_p->refs_and_container = (uint16_t)(string_p->refs_and_container + ECMA_STRING_REF_ONE);
}
inline void ecma_deref_ecma_string(ecma_string_t *string_p) {
    if (ecma_is_direct_string(string_p)) return;
    uint32_t refs = string_p->refs_and_container & ~ECMA_STRING_CONTAINER_MASK;
    if (refs >= ECMA_STRING_MAX_REF) return;
    string_p->refs_and_container = (uint16_t)(string_p->refs_and_container - ECMA_STRING_REF_ONE);
    if (refs == ECMA_STRING_REF_ONE) ecma_destroy_ecma_string(string_p);
}
__attribute__((always_inline)) inline void ecma_ref_object(ecma_object_t *obj) {
    if (__builtin_expect(obj->type_flags_refs >= ECMA_OBJECT_MAX_REF, 0))
        quoll_fatal(ERR_REF_COUNT_LIMIT);
    obj->type_flags_refs = (uint16_t)(obj->type_flags_refs + ECMA_OBJECT_REF_ONE);
}
inline void ecma_deref_object(ecma_object_t *obj) {
    obj->type_flags_refs = (uint16_t)(obj->type_flags_refs - ECMA_OBJECT_REF_ONE);
}

// Numbers that are no direct integer live in an 8-byte chunk of their own; these run for
// nearly every arithmetic result, so they are inline.
inline double *ecma_alloc_number(void) {
    return (double *)qmem_alloc_pool_chunk(QMEM_STATS_NONE);
}
inline void ecma_dealloc_number(double *p) {
    qmem_free_pool_chunk(p, QMEM_STATS_NONE);
}
inline ecma_value_t ecma_make_float_value(double n) {
    double *p = ecma_alloc_number();
    *p = n;
    return ecma_make_pointer_to_value(p, ECMA_TYPE_FLOAT);
}
inline double ecma_get_float_from_value(ecma_value_t v) {
    return *ecma_get_float_pointer_from_value(v);
}
inline double ecma_get_number_from_value(ecma_value_t v) {
    if (ecma_is_value_integer_number(v)) return (double)ecma_get_integer_from_value(v);
    return ecma_get_float_from_value(v);
}
// A direct integer when the double is integral, in range and not negative zero.
inline ecma_value_t ecma_make_number_value(double n) {
    if (n >= (double)ECMA_INTEGER_NUMBER_MIN && n <= (double)ECMA_INTEGER_NUMBER_MAX) {
        int32_t i = (int32_t)n;
        if ((double)i == n && (i != 0 || !__builtin_signbit(n))) return ecma_make_integer_value(i);
    }
    return ecma_make_float_value(n);
}
ecma_value_t ecma_make_int32_value(int32_t n);
ecma_value_t ecma_make_uint32_value(uint32_t n);
ecma_value_t ecma_make_nan_value(void);
ecma_value_t ecma_make_magic_string_value(lit_magic_string_id_t id);

// Inline wherever it is used: most copies are a count raised in place.
__attribute__((always_inline)) inline ecma_value_t ecma_copy_value(ecma_value_t v) {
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
inline ecma_value_t ecma_fast_copy_value(ecma_value_t v) {
    return ecma_is_value_direct(v) ? v : ecma_copy_value(v);
}
inline ecma_value_t ecma_copy_value_if_not_object(ecma_value_t v) {
    return ecma_is_value_object(v) ? v : ecma_copy_value(v);
}
inline void ecma_free_number(ecma_value_t v) {
    ecma_dealloc_number(ecma_get_float_pointer_from_value(v));
}
inline void ecma_free_value(ecma_value_t v) {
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
inline void ecma_fast_free_value(ecma_value_t v) {
    if (!ecma_is_value_direct(v)) ecma_free_value(v);
}
inline void ecma_free_value_if_not_object(ecma_value_t v) {
    if (!ecma_is_value_object(v)) ecma_free_value(v);
}
void ecma_value_assign_value(ecma_value_t *slot_p, ecma_value_t v);

// The value helpers for a caller that holds the current context already: the interpreter loop
// runs them on almost every instruction, and finding the context through the port each time
// costs a call and the registers it clobbers.
// Only strings, numbers and objects in blocks come here, and no block starts at the heap's first
// unit (the free-list head lies there): their compressed pointer is never 0, so it is widened
// without the null test. The word is the 16-bit compressed pointer above the tag, and a unit is
// as many bytes as the tag has values: clearing the tag leaves the block's offset.
inline void *ecma_get_pointer_from_tagged_value(const quoll_context_t *ctx, ecma_value_t v) {
    return ctx->heap_p + (v & ~(ecma_value_t)ECMA_VALUE_TYPE_MASK);
}
inline ecma_object_t *ecma_get_object_from_value(const quoll_context_t *ctx, ecma_value_t v) {
    return (ecma_object_t *)ecma_get_pointer_from_tagged_value(ctx, v);
}
inline ecma_value_t ecma_make_object_value(const quoll_context_t *ctx, const ecma_object_t *obj) {
    return ((ecma_value_t)qmem_compress_pointer(ctx, obj) << ECMA_VALUE_SHIFT) | ECMA_TYPE_OBJECT;
}
inline ecma_string_t *ecma_get_string_from_value(const quoll_context_t *ctx, ecma_value_t v) {
    if (ecma_is_value_direct_string(v)) return (ecma_string_t *)(uintptr_t)v;
    return (ecma_string_t *)ecma_get_pointer_from_tagged_value(ctx, v);
}
inline double ecma_get_float_from_value(const quoll_context_t *ctx, ecma_value_t v) {
    return *(double *)ecma_get_pointer_from_tagged_value(ctx, v);
}
inline double ecma_get_number_from_value(const quoll_context_t *ctx, ecma_value_t v) {
    if (ecma_is_value_integer_number(v)) return (double)ecma_get_integer_from_value(v);
    return ecma_get_float_from_value(ctx, v);
}
inline ecma_value_t ecma_make_float_value(quoll_context_t *ctx, double n) {
    double *p = (double *)qmem_alloc_pool_chunk(ctx, QMEM_STATS_NONE);
    *p = n;
    // The chunk is never null (running out of heap ends the run): its offset is the word.
    return (ecma_value_t)((uint8_t *)p - ctx->heap_p) | ECMA_TYPE_FLOAT;
}
inline ecma_value_t ecma_make_number_value(quoll_context_t *ctx, double n) {
    if (n >= (double)ECMA_INTEGER_NUMBER_MIN && n <= (double)ECMA_INTEGER_NUMBER_MAX) {
        int32_t i = (int32_t)n;
        if ((double)i == n && (i != 0 || !__builtin_signbit(n))) return ecma_make_integer_value(i);
    }
    return ecma_make_float_value(ctx, n);
}
__attribute__((always_inline)) inline ecma_value_t ecma_copy_value(quoll_context_t *ctx,
                                                                   ecma_value_t v) {
    switch (ecma_get_value_type_field(v)) {
    case ECMA_TYPE_STRING:
        ecma_ref_ecma_string(ecma_get_string_from_value(ctx, v));
        return v;
    case ECMA_TYPE_FLOAT:
        return ecma_make_float_value(ctx, ecma_get_float_from_value(ctx, v));
    case ECMA_TYPE_OBJECT:
        ecma_ref_object(ecma_get_object_from_value(ctx, v));
        return v;
    default:
        return v;
    }
}
inline void ecma_free_value(quoll_context_t *ctx, ecma_value_t v) {
    switch (ecma_get_value_type_field(v)) {
    case ECMA_TYPE_STRING:
        ecma_deref_ecma_string(ecma_get_string_from_value(ctx, v));
        break;
    case ECMA_TYPE_FLOAT:
        qmem_free_pool_chunk(ctx, ecma_get_pointer_from_tagged_value(ctx, v), QMEM_STATS_NONE);
        break;
    case ECMA_TYPE_OBJECT:
        ecma_deref_object(ecma_get_object_from_value(ctx, v));
        break;
    default:
        break;
    }
}

inline void ecma_check_value_type_is_spec_defined(ecma_value_t v) {
    (void)v;
}

// typeof classes.
typedef enum {
    ECMA_TYPEOF_UNDEFINED,
    ECMA_TYPEOF_OBJECT,
    ECMA_TYPEOF_BOOLEAN,
    ECMA_TYPEOF_NUMBER,
    ECMA_TYPEOF_STRING,
    ECMA_TYPEOF_FUNCTION,
} ecma_typeof_t;
ecma_typeof_t ecma_get_typeof_class(ecma_value_t v);

// Engine heap: first-fit free list, 8-byte pool, compressed pointers and statistics.
#pragma once

#include "js/engine/ecma_globals.h"

// Statistics categories of the allocations by kind.
typedef enum {
    QMEM_STATS_NONE = 0,
    QMEM_STATS_BYTE_CODE,
    QMEM_STATS_STRING,
    QMEM_STATS_OBJECT,
    QMEM_STATS_PROPERTY,
} qmem_stats_category_t;

constexpr uint32_t QMEM_ALIGNMENT = 8;
constexpr uint32_t QMEM_ALIGNMENT_LOG = 3;
// The collection limit moves in steps of this size.
constexpr size_t QMEM_HEAP_LIMIT_STEP = 8192;
constexpr uint32_t QMEM_HEAP_END_OF_LIST = 0xffffffffu;

inline size_t qmem_align(size_t size) {
    return (size + QMEM_ALIGNMENT - 1) & ~size_t(QMEM_ALIGNMENT - 1);
}

void qmem_heap_init(void);
void qmem_heap_finalize(void);

void *qmem_heap_alloc_block(size_t size);
void *qmem_heap_alloc_block_null_on_error(size_t size);
void qmem_heap_free_block(void *ptr, size_t size);
size_t qmem_heap_allocated_block_size(const void *ptr);

void *qmem_pools_alloc(size_t size);
void qmem_pools_free(void *ptr, size_t size);
void qmem_pools_collect_empty(void);
// Between these calls (they nest) heap blocks freed are only put aside; the outermost end frees
// them all in address order, which keeps a collection's many frees from walking the list each.
void qmem_heap_defer_frees_begin(void);
void qmem_heap_defer_frees_end(void);

void qmem_run_free_unused_memory_callbacks(qmem_free_unused_memory_severity_t severity);

void qmem_stats_allocate(qmem_stats_category_t category, size_t size);
void qmem_stats_free(qmem_stats_category_t category, size_t size);
void qmem_stats_allocate_byte_code_bytes(size_t size);

// The counter of a statistics category and its peak (null for none).
inline size_t *qmem_stats_counter(qmem_heap_stats_t *stats, qmem_stats_category_t category,
                                  size_t **peak_pp) {
    switch (category) {
    case QMEM_STATS_BYTE_CODE:
        *peak_pp = &stats->peak_byte_code_bytes;
        return &stats->byte_code_bytes;
    case QMEM_STATS_STRING:
        *peak_pp = &stats->peak_string_bytes;
        return &stats->string_bytes;
    case QMEM_STATS_OBJECT:
        *peak_pp = &stats->peak_object_bytes;
        return &stats->object_bytes;
    case QMEM_STATS_PROPERTY:
        *peak_pp = &stats->peak_property_bytes;
        return &stats->property_bytes;
    case QMEM_STATS_NONE:
        break;
    }
    *peak_pp = nullptr;
    return nullptr;
}

// Allocation by kind: each keeps its statistics category. The 8-byte chunks (numbers, string
// and object headers) are the most frequent blocks by far: taking one from the pool and giving
// it back are inline.
void *qmem_alloc_pool_chunk_slow(quoll_context_t *ctx, qmem_stats_category_t category);
// A caller that holds the current context already (the interpreter loop) passes it: no call
// to the port to find it.
inline void *qmem_alloc_pool_chunk(quoll_context_t *ctx, qmem_stats_category_t category) {
    void *chunk = ctx->qmem_pool_8_p;
    if (chunk == nullptr) return qmem_alloc_pool_chunk_slow(ctx, category);
    ctx->qmem_pool_8_p = *(void **)chunk;
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(&ctx->qmem_heap_stats, category, &peak_p);
    if (counter_p != nullptr) {
        *counter_p += QMEM_ALIGNMENT;
        if (*counter_p > *peak_p) *peak_p = *counter_p;
    }
    return chunk;
}
inline void qmem_free_pool_chunk(quoll_context_t *ctx, void *ptr, qmem_stats_category_t category) {
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(&ctx->qmem_heap_stats, category, &peak_p);
    if (counter_p != nullptr) *counter_p -= QMEM_ALIGNMENT;
    *(void **)ptr = ctx->qmem_pool_8_p;
    ctx->qmem_pool_8_p = ptr;
}
inline void *qmem_alloc_pool_chunk(qmem_stats_category_t category) {
    return qmem_alloc_pool_chunk(quoll_port_get_current_context(), category);
}
inline void qmem_free_pool_chunk(void *ptr, qmem_stats_category_t category) {
    qmem_free_pool_chunk(quoll_port_get_current_context(), ptr, category);
}
void *qmem_alloc_block(size_t size, qmem_stats_category_t category);
// Grows an allocated block of size bytes to new_size in place, taking the front of the free
// region that starts right behind it; false, with nothing changed, when there is none with room.
// The block is then freed with the new size.
bool qmem_grow_block(void *ptr, size_t size, size_t new_size, qmem_stats_category_t category);
void qmem_free_block(void *ptr, size_t size, qmem_stats_category_t category);

// A mark that a block's owner keeps on it beside the allocator's own bits in the map byte of
// the block's first unit (block ends in bit 0, frees put off in bit 1). The literal storage
// marks the strings it holds for the context's life; the owner clears it before the free.
constexpr uint8_t QMEM_MAP_OWNER_MARK = 4u;
inline void qmem_set_owner_mark(quoll_context_t *ctx, const void *ptr, bool set) {
    uint8_t *byte =
        &ctx->qmem_alloc_end_map[((const uint8_t *)ptr - ctx->heap_p) >> QMEM_ALIGNMENT_LOG];
    *byte = set ? (uint8_t)(*byte | QMEM_MAP_OWNER_MARK) : (uint8_t)(*byte & ~QMEM_MAP_OWNER_MARK);
}
inline bool qmem_has_owner_mark(const quoll_context_t *ctx, const void *ptr) {
    return (ctx->qmem_alloc_end_map[((const uint8_t *)ptr - ctx->heap_p) >> QMEM_ALIGNMENT_LOG] &
            QMEM_MAP_OWNER_MARK) != 0;
}

// Compressed pointers: distance from the heap start in 8-byte units; 0 is null.
inline qmem_cpointer_t qmem_compress_pointer(const void *ptr) {
    if (ptr == nullptr) return 0;
    return (qmem_cpointer_t)(((const uint8_t *)ptr - QUOLL_CONTEXT(heap_p)) >> QMEM_ALIGNMENT_LOG);
}
inline void *qmem_decompress_pointer(qmem_cpointer_t cp) {
    if (cp == 0) return nullptr;
    return QUOLL_CONTEXT(heap_p) + ((size_t)cp << QMEM_ALIGNMENT_LOG);
}
inline qmem_cpointer_t qmem_compress_pointer(const quoll_context_t *ctx, const void *ptr) {
    if (ptr == nullptr) return 0;
    return (qmem_cpointer_t)(((const uint8_t *)ptr - ctx->heap_p) >> QMEM_ALIGNMENT_LOG);
}
inline void *qmem_decompress_pointer(const quoll_context_t *ctx, qmem_cpointer_t cp) {
    if (cp == 0) return nullptr;
    return ctx->heap_p + ((size_t)cp << QMEM_ALIGNMENT_LOG);
}
template <typename T> inline T *qmem_get_pointer(qmem_cpointer_t cp) {
    return (T *)qmem_decompress_pointer(cp);
}

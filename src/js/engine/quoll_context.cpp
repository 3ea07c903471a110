// Engine context: creation, initialisation, clean-up, per-context data and statistics.
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_jobqueue.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/vm.h"

#include <cstring>

namespace {

// The smallest heap a context may have.
constexpr uint32_t QUOLL_MIN_HEAP_SIZE = 1024;

// Feature ids that this engine builds in (8 snapshot saving, 9 snapshot execution, ...).
constexpr uint32_t QUOLL_FEATURES_ENABLED = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) |
                                            (1u << 5) | (1u << 8) | (1u << 9) | (1u << 12) |
                                            (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16);

inline void *prv_context_data_of(quoll_context_data_header_t *node) {
    return node + 1;
}

} // namespace

quoll_context_t *quoll_create_context(uint32_t heap_size, quoll_context_alloc_t alloc,
                                      void *user_data) {
    uint64_t rounded = ((uint64_t)heap_size + 7u) & ~(uint64_t)7u;
    // The allocation-end map has room for 256 KB; a larger heap could not be walked.
    if (rounded < QUOLL_MIN_HEAP_SIZE || rounded > QMEM_HEAP_MAX_SIZE) return nullptr;
    size_t total = (size_t)rounded + sizeof(quoll_context_t) + QMEM_ALIGNMENT;
    uint8_t *block = (uint8_t *)alloc(total, user_data);
    if (block == nullptr) return nullptr;
    memset(block, 0, total);
    quoll_context_t *ctx = (quoll_context_t *)block;
    uintptr_t heap = ((uintptr_t)(block + sizeof(quoll_context_t)) + QMEM_ALIGNMENT - 1) &
                     ~(uintptr_t)(QMEM_ALIGNMENT - 1);
    ctx->heap_p = (uint8_t *)heap;
    ctx->heap_size = (uint32_t)rounded;
    return ctx;
}

void quoll_init(uint32_t flags) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    const size_t keep = offsetof(quoll_context_t, builtin_objects);
    memset((uint8_t *)ctx + keep, 0, sizeof(quoll_context_t) - keep);
    ctx->init_flags = flags;
    ctx->status_flags |= ECMA_STATUS_API_AVAILABLE;
    ctx->error_value = ECMA_VALUE_UNDEFINED;
    qmem_heap_init();
    ecma_init_global_lex_env();
    qmem_register_free_unused_memory_callback(ecma_free_unused_memory);
    ctx->ecma_prop_hashmap_alloc_state = 0;
    ctx->status_flags &= ~ECMA_STATUS_HIGH_SEV_GC;
    ecma_job_queue_init();
    vm_clear_stop_request();
}

void quoll_add_init_flags(uint32_t flags) {
    quoll_port_get_current_context()->init_flags |= flags;
}

void quoll_request_stop(void) {
    vm_request_stop();
}

void quoll_cleanup(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    for (quoll_context_data_header_t *node = ctx->context_data_p; node != nullptr;
         node = node->next_p) {
        if (node->manager_p->deinit_cb != nullptr)
            node->manager_p->deinit_cb(prv_context_data_of(node));
    }
    ecma_free_all_enqueued_jobs();

    qmem_unregister_free_unused_memory_callback(ecma_free_unused_memory);
    ecma_finalize_global_lex_env();
    ecma_builtin_finalize_all();
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    ecma_finalize_lit_storage();

    ctx->status_flags &= ~ECMA_STATUS_API_AVAILABLE;
    quoll_context_data_header_t *node = ctx->context_data_p;
    while (node != nullptr) {
        quoll_context_data_header_t *next = node->next_p;
        if (node->manager_p->finalize_cb != nullptr)
            node->manager_p->finalize_cb(prv_context_data_of(node));
        qmem_heap_free_block(node,
                             sizeof(quoll_context_data_header_t) + node->manager_p->bytes_needed);
        node = next;
    }
    ctx->context_data_p = nullptr;
    qmem_heap_finalize();
}

void *quoll_get_context_data(const quoll_context_data_manager_t *manager_p) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    for (quoll_context_data_header_t *node = ctx->context_data_p; node != nullptr;
         node = node->next_p) {
        if (node->manager_p == manager_p) return prv_context_data_of(node);
    }
    quoll_context_data_header_t *node = (quoll_context_data_header_t *)qmem_heap_alloc_block(
        sizeof(quoll_context_data_header_t) + manager_p->bytes_needed);
    node->manager_p = manager_p;
    node->next_p = ctx->context_data_p;
    ctx->context_data_p = node;
    void *data = prv_context_data_of(node);
    memset(data, 0, manager_p->bytes_needed);
    if (manager_p->init_cb != nullptr) manager_p->init_cb(data);
    return data;
}

void quoll_gc(uint32_t mode) {
    ecma_gc_run(mode == 0 ? QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW
                          : QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH);
    // The chunks the collection put back into the small-block pools return to the heap, so the
    // host's statistics show the memory the collection reclaimed.
    qmem_pools_collect_empty();
}

bool quoll_get_memory_stats(quoll_heap_stats_t *out_stats_p) {
    if (out_stats_p == nullptr) return false;
    const qmem_heap_stats_t *stats = &QUOLL_CONTEXT(qmem_heap_stats);
    memset(out_stats_p, 0, sizeof(*out_stats_p));
    out_stats_p->version = 1;
    out_stats_p->size = stats->size;
    out_stats_p->allocated_bytes = stats->allocated_bytes;
    out_stats_p->peak_allocated_bytes = stats->peak_allocated_bytes;
    return true;
}

bool quoll_is_feature_enabled(uint32_t feature) {
    return feature < 32 && ((QUOLL_FEATURES_ENABLED >> feature) & 1u);
}

quoll_value_t quoll_run_all_enqueued_jobs(void) {
    ecma_value_t result = ecma_process_all_enqueued_jobs();
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    return result;
}

quoll_value_t quoll_run_one_enqueued_job(void) {
    ecma_value_t result = ecma_process_one_enqueued_job();
    if (ecma_is_value_error(result)) return ecma_create_error_reference_from_context();
    return result;
}

bool quoll_has_enqueued_jobs(void) {
    return ecma_job_queue_is_not_empty();
}

void quoll_fatal(uint32_t code) {
    quoll_port_fatal(code);
}

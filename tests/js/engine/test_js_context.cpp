// Engine context: creation limits, lifecycle, per-context data, statistics and features.
#include "js_test_port.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/qmem_heap.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_jobqueue.h"
#include "js/engine/ecma_value.h"

#include <vector>

namespace {

// Three jobs: a result, a thrown 2, and a 3 that only runs on the second pass.
void prv_queue_jobs(void) {
    ecma_enqueue_job([](ecma_value_t arg) { return arg; }, ecma_make_number_value(1.5));
    ecma_enqueue_job([](ecma_value_t arg) { return ecma_raise_value(arg, true); },
                     ecma_make_integer_value(2));
    ecma_enqueue_job([](ecma_value_t arg) { return arg; }, ecma_make_integer_value(3));
}

struct AllocRecord {
    std::vector<size_t> sizes;
    size_t offset = 0; // misalign the returned block by this many bytes
    std::vector<void *> blocks;
};

void *prv_recording_alloc(size_t size, void *user) {
    AllocRecord *rec = (AllocRecord *)user;
    rec->sizes.push_back(size);
    uint8_t *raw = (uint8_t *)malloc(size + 16);
    rec->blocks.push_back(raw);
    return raw + rec->offset;
}

void prv_free_all(AllocRecord *rec) {
    for (void *p : rec->blocks) free(p);
    rec->blocks.clear();
}

TEST(JsContext, CreationRoundsAndRefusesSizes) {
    struct Case {
        uint32_t heap_size;
        bool accepted;
        uint32_t stored;
    } cases[] = {
        {1016, false, 0},
        {1017, true, 1024},
        {1024, true, 1024},
        {262144, true, 262144},
        // The allocation-end map covers 256 KB; a larger heap is refused.
        {262145, false, 0},
        {524288, false, 0},
        {0xfffffffcu, false, 0},
    };
    for (const Case &c : cases) {
        AllocRecord rec;
        quoll_context_t *ctx = quoll_create_context(c.heap_size, prv_recording_alloc, &rec);
        EXPECT_EQ(ctx != nullptr, c.accepted) << c.heap_size;
        if (c.accepted) {
            ASSERT_EQ(rec.sizes.size(), 1u);
            EXPECT_EQ(rec.sizes[0], c.stored + sizeof(quoll_context_t) + 8);
            EXPECT_EQ(ctx->heap_size, c.stored);
        } else {
            EXPECT_TRUE(rec.sizes.empty()) << "refused sizes must not reach the allocator";
        }
        prv_free_all(&rec);
    }
}

// The record holds 8-byte fields, so the block itself comes 8-aligned; the heap behind it must
// stay aligned and inside the block for either placement of the block within 16 bytes.
TEST(JsContext, HeapIsAlignedAndInsideTheBlock) {
    for (size_t offset : {0, 8}) {
        AllocRecord rec;
        rec.offset = offset;
        quoll_context_t *ctx = quoll_create_context(4096, prv_recording_alloc, &rec);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ((uintptr_t)ctx->heap_p % 8, 0u);
        EXPECT_GE(ctx->heap_p, (uint8_t *)ctx + sizeof(quoll_context_t));
        EXPECT_LE(ctx->heap_p + ctx->heap_size, (uint8_t *)ctx + rec.sizes[0]);
        prv_free_all(&rec);
    }
}

TEST(JsContext, FailingAllocatorGivesNull) {
    EXPECT_EQ(quoll_create_context(
                  4096, [](size_t, void *) -> void * { return nullptr; }, nullptr),
              nullptr);
}

class JsContextTest : public JsEngineTest {};

int g_init_calls, g_deinit_calls, g_finalize_calls;

void prv_init(void *data) {
    g_init_calls++;
    *(uint32_t *)data = 0xabcd;
}
void prv_deinit(void *) {
    g_deinit_calls++;
}
void prv_finalize(void *) {
    g_finalize_calls++;
}

TEST_F(JsContextTest, ContextDataIsCreatedOnceAndReleasedAtCleanup) {
    static const quoll_context_data_manager_t manager = {prv_init, prv_deinit, prv_finalize, 16};
    g_init_calls = g_deinit_calls = g_finalize_calls = 0;
    quoll_heap_stats_t before, after;
    quoll_get_memory_stats(&before);
    void *first = quoll_get_context_data(&manager);
    void *second = quoll_get_context_data(&manager);
    quoll_get_memory_stats(&after);
    EXPECT_EQ(first, second);
    EXPECT_EQ(g_init_calls, 1);
    EXPECT_EQ(*(uint32_t *)first, 0xabcdu);
    // One node: the two-pointer header and the 16 data bytes, from the engine heap.
    EXPECT_EQ(after.allocated_bytes - before.allocated_bytes, 16 + 2 * sizeof(void *));
    Close();
    EXPECT_EQ(g_deinit_calls, 1);
    EXPECT_EQ(g_finalize_calls, 1);
}

TEST_F(JsContextTest, StatisticsAfterInit) {
    quoll_heap_stats_t stats;
    EXPECT_FALSE(quoll_get_memory_stats(nullptr));
    ASSERT_TRUE(quoll_get_memory_stats(&stats));
    EXPECT_EQ(stats.version, 1u);
    EXPECT_EQ(stats.size, kHeapSize - 8);
    // Initialisation allocates the global object (24 bytes with its built-in fields and two
    // words of instantiation bits for its 44 table rows), its prototype Object.prototype (16)
    // and the global environment (8).
    EXPECT_EQ(stats.allocated_bytes, 48u);
    for (size_t r : stats.reserved) EXPECT_EQ(r, 0u);
    EXPECT_NE(ecma_get_global_environment(), nullptr);
    EXPECT_NE(ctx_->status_flags & ECMA_STATUS_API_AVAILABLE, 0u);
}

TEST_F(JsContextTest, FeatureIds) {
    for (uint32_t id = 0; id < 40; id++) {
        bool expected = id == 1 || id == 2 || id == 3 || id == 4 || id == 5 || id == 8 || id == 9 ||
                        (id >= 12 && id <= 16);
        EXPECT_EQ(quoll_is_feature_enabled(id), expected) << id;
    }
}

TEST_F(JsContextTest, CleanupReleasesEverythingAndInitWorksAgain) {
    quoll_value_t s = quoll_create_string((const uint8_t *)"kept by no one after release");
    quoll_release_value(s);
    quoll_value_t n = quoll_create_number(1.5);
    quoll_release_value(n);
    quoll_cleanup();
    EXPECT_EQ(ctx_->status_flags & ECMA_STATUS_API_AVAILABLE, 0u);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u) << "clean-up leaves nothing allocated";
    EXPECT_EQ(ctx_->heap_size, kHeapSize);
    quoll_init(0);
    quoll_value_t again = quoll_create_string((const uint8_t *)"second life");
    EXPECT_EQ(quoll_get_string_size(again), 11u);
    quoll_release_value(again);
}

TEST_F(JsContextTest, JobQueueRunsInOrderAndStopsAtAnError) {
    // Jobs are the engine's own records; the promise machinery queues them later.
    g_js_test_job_notices = 0;
    prv_queue_jobs();
    EXPECT_EQ(g_js_test_job_notices, 1) << "only the first job of an empty queue notifies";
    quoll_value_t result = quoll_run_all_enqueued_jobs();
    ASSERT_TRUE(quoll_value_is_error(result));
    quoll_value_t thrown = quoll_get_value_from_error(result, true);
    EXPECT_EQ(quoll_get_number_value(thrown), 2.0);
    quoll_release_value(thrown);
    // The job after the failing one stays queued and runs next.
    result = quoll_run_all_enqueued_jobs();
    EXPECT_EQ(quoll_get_number_value(result), 3.0);
    quoll_release_value(result);
}

} // namespace

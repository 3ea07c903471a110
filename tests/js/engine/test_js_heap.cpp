// Engine heap: block sizes, merging, the collection limit, the end map and out-of-memory passes.
#include "js_test_port.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/qmem_heap.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Frees a random block of the live list (the last one takes its place) and answers it.
template <typename Block>
std::pair<Block, size_t> prv_free_random(std::vector<std::pair<Block, size_t>> &live,
                                         std::mt19937 &rng) {
    size_t pick = rng() % live.size();
    std::pair<Block, size_t> taken = live[pick];
    live[pick] = live.back();
    live.pop_back();
    qmem_heap_free_block(taken.first, taken.second);
    return taken;
}

// A heap reset to one free region after the context is initialised, so that block counts are
// exact; the engine objects made by initialisation are gone, so the block is only freed.
class JsHeapTest : public JsEngineTest {
  protected:
    void SetUp() override {
        Open(kHeapSize, QUOLL_INIT_MEM_GC_BEFORE_LIMIT);
        qmem_heap_init();
        ctx_->qmem_heap_allocated_size = 0;
        ctx_->qmem_heap_stats = qmem_heap_stats_t{};
        ctx_->qmem_heap_stats.size = kHeapSize - 8;
        ctx_->qmem_pool_8_p = nullptr;
        qmem_register_free_unused_memory_callback(nullptr);
    }
    void TearDown() override { Abandon(); }

    // The free list as (offset, size) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> FreeList() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        qmem_heap_free_t *head = (qmem_heap_free_t *)ctx_->heap_p;
        for (uint32_t off = head->next_offset; off != 0xffffffffu;) {
            qmem_heap_free_t *r = (qmem_heap_free_t *)(ctx_->heap_p + 8 + off);
            out.emplace_back(off, r->size);
            off = r->next_offset;
        }
        return out;
    }
};

std::vector<int> g_passes;

void prv_record_pass(qmem_free_unused_memory_severity_t severity) {
    g_passes.push_back((int)severity);
}

TEST_F(JsHeapTest, OneByteTakesEightAndCountsSevenAsWaste) {
    void *p = qmem_heap_alloc_block(1);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 8u);
    EXPECT_EQ(ctx_->qmem_heap_stats.waste_bytes, 7u);
    EXPECT_EQ(qmem_heap_allocated_block_size(p), 8u);
    EXPECT_EQ(qmem_heap_alloc_block(0), nullptr);
    qmem_heap_free_block(p, 1);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u);
    EXPECT_EQ(ctx_->qmem_heap_stats.waste_bytes, 0u);
}

TEST_F(JsHeapTest, NeighboursMergeInEitherOrder) {
    for (int order = 0; order < 2; order++) {
        void *a = qmem_heap_alloc_block(24);
        void *b = qmem_heap_alloc_block(40);
        void *guard = qmem_heap_alloc_block(8);
        qmem_heap_free_block(order == 0 ? a : b, order == 0 ? 24 : 40);
        qmem_heap_free_block(order == 0 ? b : a, order == 0 ? 40 : 24);
        auto list = FreeList();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], std::make_pair(0u, 64u));
        qmem_heap_free_block(guard, 8);
        EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));
    }
}

TEST_F(JsHeapTest, FreeingEverythingInAnyOrderRestoresOneRegion) {
    std::mt19937 rng(7);
    std::vector<std::pair<void *, size_t>> blocks;
    size_t expected = 0;
    for (int i = 0; i < 400; i++) {
        size_t size = 1 + rng() % 300;
        void *p = qmem_heap_alloc_block(size);
        EXPECT_EQ(qmem_heap_allocated_block_size(p), qmem_align(size));
        blocks.emplace_back(p, size);
        expected += qmem_align(size);
    }
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, expected);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (auto &b : blocks) qmem_heap_free_block(b.first, b.second);
    EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u);
    EXPECT_EQ(ctx_->qmem_heap_stats.alloc_count, 400u);
    EXPECT_EQ(ctx_->qmem_heap_stats.free_count, 400u);
}

// A block grows in place only into a free region that starts right behind it, by the front of
// that region; the end map, the statistics and a later free see the grown size.
TEST_F(JsHeapTest, BlocksGrowInPlaceIntoTheRoomBehindThem) {
    uint8_t *a = (uint8_t *)qmem_heap_alloc_block(20);
    void *b = qmem_heap_alloc_block(16);
    void *c = qmem_heap_alloc_block(8);
    const uint32_t a_offset = (uint32_t)(a - ctx_->heap_p - 8);
    EXPECT_FALSE(qmem_grow_block(a, 20, 30, QMEM_STATS_NONE)); // b lies behind it
    EXPECT_TRUE(qmem_grow_block(a, 20, 24, QMEM_STATS_NONE));  // within its 24 bytes
    EXPECT_EQ(ctx_->qmem_heap_stats.waste_bytes, 0u);
    qmem_heap_free_block(b, 16);
    EXPECT_TRUE(qmem_grow_block(a, 24, 32, QMEM_STATS_NONE));
    EXPECT_EQ(qmem_heap_allocated_block_size(a), 32u);
    ASSERT_GE(FreeList().size(), 1u);
    EXPECT_EQ(FreeList()[0], std::make_pair(a_offset + 32, 8u));
    EXPECT_FALSE(qmem_grow_block(a, 32, 48, QMEM_STATS_NONE)); // 8 bytes, then c
    EXPECT_TRUE(qmem_grow_block(a, 32, 40, QMEM_STATS_NONE));  // the whole rest
    EXPECT_EQ(FreeList()[0].first, a_offset + 48);             // the region behind c
    EXPECT_TRUE(qmem_grow_block(c, 8, 1000, QMEM_STATS_NONE));
    EXPECT_EQ(qmem_heap_allocated_block_size(c), 1000u);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 40u + 1000u);
    EXPECT_EQ(ctx_->qmem_heap_allocated_size, 40u + 1000u);
    qmem_heap_free_block(a, 40);
    qmem_heap_free_block(c, 1000);
    EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u);
}

TEST_F(JsHeapTest, CollectionLimitMovesInSteps) {
    void *base = qmem_heap_alloc_block(4000);
    EXPECT_EQ(ctx_->qmem_heap_limit, 8192u);
    void *big = qmem_heap_alloc_block(20000);
    EXPECT_EQ(ctx_->qmem_heap_limit, 24576u);
    qmem_heap_free_block(big, 20000);
    EXPECT_EQ(ctx_->qmem_heap_limit, 8192u);
    qmem_heap_free_block(base, 4000);
    EXPECT_EQ(ctx_->qmem_heap_limit, 0u);
    void *one = qmem_heap_alloc_block(8);
    EXPECT_EQ(ctx_->qmem_heap_limit, 8192u);
    qmem_heap_free_block(one, 8);
}

TEST_F(JsHeapTest, BlockEndingAtHeapEndMarksTheExtraMapByte) {
    void *all = qmem_heap_alloc_block(kHeapSize - 8);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ctx_->qmem_alloc_end_map[kHeapSize / 8] & 1u, 1u);
    EXPECT_EQ(qmem_heap_allocated_block_size(all), kHeapSize - 8);
    qmem_heap_free_block(all, kHeapSize - 8);
    EXPECT_EQ(ctx_->qmem_alloc_end_map[kHeapSize / 8] & 1u, 0u);
}

TEST_F(JsHeapTest, PoolChunksComeBackAtCollectEmpty) {
    void *a = qmem_pools_alloc(8);
    void *b = qmem_pools_alloc(8);
    qmem_pools_free(a, 8);
    EXPECT_EQ(qmem_pools_alloc(8), a) << "a freed chunk is reused first";
    qmem_pools_free(a, 8);
    qmem_pools_free(b, 8);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 16u) << "pooled chunks stay allocated";
    qmem_pools_collect_empty();
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u);
}

// Frees put off during a sweep, and pool chunks collected at once, go back in address order:
// the list that results must be the one that freeing each block at once gives, the map and the
// statistics must be back to their plain state, and an allocation meanwhile must see the blocks.
TEST_F(JsHeapTest, PutOffFreesLeaveTheListAsImmediateFreesDo) {
    std::mt19937 rng(11);
    std::vector<std::pair<void *, size_t>> blocks;
    for (int i = 0; i < 600; i++) {
        size_t size = 1 + rng() % 60;
        blocks.emplace_back(qmem_heap_alloc_block(size), size);
    }
    std::shuffle(blocks.begin(), blocks.end(), rng);
    std::vector<std::pair<void *, size_t>> kept(blocks.begin(), blocks.begin() + 200);
    std::vector<std::pair<void *, size_t>> gone(blocks.begin() + 200, blocks.end());
    std::vector<uint8_t> map_before;

    qmem_heap_stats_t stats_immediate{};
    std::vector<std::pair<uint32_t, uint32_t>> immediate;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) qmem_heap_defer_frees_begin();
        for (auto &[p, size] : gone) qmem_heap_free_block(p, size);
        if (pass == 0) {
            immediate = FreeList();
            stats_immediate = ctx_->qmem_heap_stats;
            map_before.assign(ctx_->qmem_alloc_end_map,
                              ctx_->qmem_alloc_end_map + QMEM_ALLOC_END_MAP_SIZE);
            // Take the same blocks again (first fit hands the same places back in this order).
            for (auto &[p, size] : gone) p = qmem_heap_alloc_block(size);
            continue;
        }
        EXPECT_NE(FreeList(), immediate) << "nothing is freed before the sweep ends";
        qmem_heap_defer_frees_end();
    }
    EXPECT_EQ(FreeList(), immediate);
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, stats_immediate.allocated_bytes);
    EXPECT_EQ(ctx_->qmem_heap_stats.waste_bytes, stats_immediate.waste_bytes);
    EXPECT_TRUE(std::equal(map_before.begin(), map_before.end(), ctx_->qmem_alloc_end_map));

    // An allocation inside a batch first frees what the batch holds.
    qmem_heap_defer_frees_begin();
    for (auto &[p, size] : kept) qmem_heap_free_block(p, size);
    void *whole = qmem_heap_alloc_block_null_on_error(kHeapSize - 8);
    EXPECT_NE(whole, nullptr);
    qmem_heap_free_block(whole, kHeapSize - 8);
    qmem_heap_defer_frees_end();
    EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));

    // Pool chunks freed in any order come back as one region.
    std::vector<void *> chunks;
    for (int i = 0; i < 300; i++) chunks.push_back(qmem_pools_alloc(8));
    std::shuffle(chunks.begin(), chunks.end(), rng);
    for (void *chunk : chunks) qmem_pools_free(chunk, 8);
    qmem_pools_collect_empty();
    EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, 0u);
}

// A sorted list of free (offset, size) regions, first fit from the lowest address and merged
// with both neighbours on free: what the heap must hand out, block for block.
struct RefHeap {
    std::vector<std::pair<uint32_t, uint32_t>> regions;

    uint32_t Alloc(uint32_t size) {
        for (size_t i = 0; i < regions.size(); i++) {
            auto &[offset, free] = regions[i];
            if (free < size) continue;
            uint32_t at = offset;
            if (free == size) {
                regions.erase(regions.begin() + (long)i);
            } else {
                offset += size;
                free -= size;
            }
            return at;
        }
        return UINT32_MAX;
    }
    void Free(uint32_t offset, uint32_t size) {
        auto it = std::lower_bound(regions.begin(), regions.end(), std::make_pair(offset, 0u));
        it = regions.insert(it, {offset, size});
        if (it + 1 != regions.end() && it->first + it->second == (it + 1)->first) {
            it->second += (it + 1)->second;
            regions.erase(it + 1);
        }
        if (it != regions.begin() && (it - 1)->first + (it - 1)->second == it->first) {
            (it - 1)->second += it->second;
            regions.erase(it);
        }
    }
};

// Random allocations (mostly small, some large enough to need a search past many small holes)
// and frees in random order, with the heap run close to full: every block must be where the
// plain first-fit list puts it, and the free list must match after each step.
TEST_F(JsHeapTest, BlocksGoWhereFirstFitPutsThem) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        qmem_heap_init();
        ctx_->qmem_heap_allocated_size = 0;
        RefHeap ref{{{0u, kHeapSize - 8}}};
        std::mt19937 rng(seed);
        std::vector<std::pair<uint8_t *, size_t>> live;
        for (int step = 0; step < 20000; step++) {
            bool alloc = live.empty() || rng() % 100 < 55;
            if (alloc) {
                size_t size = rng() % 4 == 0 ? 1 + rng() % 3000 : 1 + rng() % 40;
                uint8_t *p = (uint8_t *)qmem_heap_alloc_block_null_on_error(size);
                uint32_t expected = ref.Alloc((uint32_t)qmem_align(size));
                if (expected == UINT32_MAX) {
                    ASSERT_EQ(p, nullptr) << "seed " << seed << " step " << step;
                    continue;
                }
                ASSERT_EQ(p, ctx_->heap_p + 8 + expected) << "seed " << seed << " step " << step;
                live.emplace_back(p, size);
            } else {
                auto [p, size] = prv_free_random(live, rng);
                ref.Free((uint32_t)(p - ctx_->heap_p - 8), (uint32_t)qmem_align(size));
            }
            if (step % 64 == 0) {
                ASSERT_EQ(FreeList(), ref.regions) << "seed " << seed;
            }
        }
        for (auto &[p, size] : live) qmem_heap_free_block(p, size);
        EXPECT_EQ(FreeList(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize - 8}}));
    }
}

// A large batch of put-off frees rebuilds the index at its end: the allocations that follow
// must still go where the plain first-fit list puts them, the larger blocks first so that they
// need the index to pass over the small holes.
TEST_F(JsHeapTest, FirstFitFollowsTheListAfterABatchOfPutOffFrees) {
    std::mt19937 rng(5);
    std::vector<std::pair<void *, size_t>> blocks;
    for (int i = 0; i < 1500; i++) {
        size_t size = rng() % 5 == 0 ? 100 + rng() % 900 : 1 + rng() % 40;
        void *p = qmem_heap_alloc_block_null_on_error(size);
        if (p == nullptr) break;
        blocks.emplace_back(p, size);
    }
    std::shuffle(blocks.begin(), blocks.end(), rng);
    qmem_heap_defer_frees_begin();
    for (size_t i = 0; i < blocks.size() * 2 / 3; i++)
        qmem_heap_free_block(blocks[i].first, blocks[i].second);
    qmem_heap_defer_frees_end();

    RefHeap ref{FreeList()};
    std::vector<size_t> sizes;
    for (int i = 0; i < 400; i++) sizes.push_back(1 + rng() % 1200);
    std::sort(sizes.begin(), sizes.end(), std::greater<size_t>());
    for (size_t size : sizes) {
        uint8_t *p = (uint8_t *)qmem_heap_alloc_block_null_on_error(size);
        uint32_t expected = ref.Alloc((uint32_t)qmem_align(size));
        if (expected == UINT32_MAX) {
            ASSERT_EQ(p, nullptr) << "size " << size;
            continue;
        }
        ASSERT_EQ(p, ctx_->heap_p + 8 + expected) << "size " << size;
    }
    EXPECT_EQ(FreeList(), ref.regions);
}

// Everything of the heap's state that an allocation changes, for comparing two runs.
struct HeapState {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    uint32_t skip;
    size_t limit, allocated;
    size_t counts[6];
    size_t map_hash;
    bool operator==(const HeapState &) const = default;
};

// Random blocks of the sizes records have (mostly 8 and 16 bytes, with strings and code between),
// some frees put off in batches, run close to full: allocating by kind (pool chunks with an empty
// pool, records with their categories) must leave the heap exactly as the general path does.
TEST_F(JsHeapTest, AllocationByKindLeavesTheHeapAsTheGeneralPathDoes) {
    auto state = [this]() {
        const qmem_heap_stats_t &st = ctx_->qmem_heap_stats;
        return HeapState{FreeList(),
                         (uint32_t)((uint8_t *)ctx_->qmem_free_skip_p - ctx_->heap_p),
                         ctx_->qmem_heap_limit,
                         ctx_->qmem_heap_allocated_size,
                         {st.allocated_bytes, st.peak_allocated_bytes, st.waste_bytes,
                          st.peak_waste_bytes, st.alloc_count, st.alloc_iter_count},
                         std::hash<std::string_view>()(std::string_view(
                             (const char *)ctx_->qmem_alloc_end_map, QMEM_ALLOC_END_MAP_SIZE))};
    };
    std::vector<HeapState> runs[2];
    for (int by_kind = 0; by_kind < 2; by_kind++) {
        qmem_heap_init();
        ctx_->qmem_heap_allocated_size = 0;
        ctx_->qmem_heap_stats = qmem_heap_stats_t{};
        std::mt19937 rng(3);
        std::vector<std::pair<void *, size_t>> live;
        bool deferring = false;
        for (int step = 0; step < 12000; step++) {
            uint32_t roll = rng() % 100;
            if (roll < 2) {
                if (deferring)
                    qmem_heap_defer_frees_end();
                else
                    qmem_heap_defer_frees_begin();
                deferring = !deferring;
            } else if (live.empty() || roll < 55) {
                uint32_t pick = rng() % 10;
                size_t size = pick < 5 ? 8 : pick < 8 ? 16 : 1 + rng() % 200;
                void *p;
                if (!by_kind)
                    p = qmem_heap_alloc_block_null_on_error(size);
                else if (size == 8)
                    p = qmem_alloc_pool_chunk(ctx_, QMEM_STATS_OBJECT);
                else
                    p = qmem_alloc_block(size, QMEM_STATS_PROPERTY);
                live.emplace_back(p, size);
            } else {
                prv_free_random(live, rng);
            }
            // Close to full, the blocks go back until a quarter of the heap is free again.
            while (ctx_->qmem_heap_allocated_size > kHeapSize * 3 / 4) {
                qmem_heap_free_block(live.back().first, live.back().second);
                live.pop_back();
            }
            runs[by_kind].push_back(state());
        }
        if (deferring) qmem_heap_defer_frees_end();
        for (auto &[p, size] : live) qmem_heap_free_block(p, size);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t step = 0; step < runs[0].size(); step++)
        ASSERT_TRUE(runs[0][step] == runs[1][step]) << "step " << step;
}

// Fills the heap so that the free list is empty.
void prv_fill_heap(void) {
    while (qmem_heap_alloc_block_null_on_error(4096) != nullptr) {
    }
    while (qmem_heap_alloc_block_null_on_error(8) != nullptr) {
    }
}

TEST_F(JsHeapTest, ExhaustedHeapRunsLowLowHighBeforeGivingNull) {
    prv_fill_heap();
    qmem_register_free_unused_memory_callback(prv_record_pass);
    g_passes.clear();
    EXPECT_EQ(qmem_heap_alloc_block_null_on_error(16), nullptr);
    // The limit pass (init flag 0x20), then the two passes of a failed attempt.
    EXPECT_EQ(g_passes, (std::vector<int>{0, 0, 1}));
}

TEST_F(JsHeapTest, ExhaustedHeapIsFatalAfterThePasses) {
    prv_fill_heap();
    qmem_register_free_unused_memory_callback(prv_record_pass);
    g_passes.clear();
    uint32_t code = 0;
    bool fatal = js_test_runs_fatal([](void *) { qmem_heap_alloc_block(16); }, nullptr, &code);
    EXPECT_TRUE(fatal);
    EXPECT_EQ(code, (uint32_t)ERR_OUT_OF_MEMORY);
    EXPECT_EQ(g_passes, (std::vector<int>{0, 0, 1}));
}

TEST_F(JsEngineTest, FirstRegistrationReturnsTheEngineRoutine) {
    qmem_free_unused_memory_callback_t engine =
        qmem_register_free_unused_memory_callback(prv_record_pass);
    EXPECT_EQ(engine, ecma_free_unused_memory);
    EXPECT_EQ(qmem_register_free_unused_memory_callback(engine), prv_record_pass);
}

} // namespace

// The per-app toolkit pools: how the context is carved, first-fit blocks, splitting, merging,
// falling back to the next pool, resizing in place and by moving, and the use counters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "toolkit/glue/ov_gui_lattix_mem_private.h"

namespace {

class LattixMemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        large.assign(65536, 0xAA);
        tail.assign(4096 + 1, 0);
        OvGui_LattixCtx_Init(&ctx, 10, 0, 0, nullptr, tail.size() - 1, tail.data() + 1,
                             large.size(), large.data(), 9, 7);
    }
    sOvGuiLattixPool *pool(int index) { return &ctx.pools[index]; }
    alignas(8) sOvGuiLattixCtx ctx{};
    std::vector<uint8_t> large, tail;
};

TEST_F(LattixMemTest, ContextIsCarvedIntoFourPools) {
    EXPECT_EQ(ctx.pools[0].size, 0u);
    EXPECT_EQ(ctx.pools[1].size, 4096u - 3); // the tail starts on a 4-byte boundary
    EXPECT_EQ(ctx.pools[2].size, 65536u - 7000);
    EXPECT_EQ(ctx.pools[3].size, 7000u); // 10 glyphs x 700 bytes
    EXPECT_EQ(ctx.glyph_capacity, 10u);
    EXPECT_EQ(ctx.kern_capacity, 200u); // the default
    EXPECT_EQ(ctx.app_queue, 9);
    EXPECT_EQ(ctx.process_id, 7u);
}

TEST_F(LattixMemTest, BlocksAreFirstFitSplitAndMerged) {
    void *one = OvGui_LattixMem_Alloc(1, pool(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(OvGui_LattixMem_BlockSize(one), 40u); // a 1-byte request takes a 40-byte block
    EXPECT_EQ(ctx.pool_in_use[1], 40u);
    EXPECT_EQ(OvGui_LattixMem_Alloc(0, pool(1)), nullptr);

    void *a = OvGui_LattixMem_Alloc(100, pool(1));
    void *b = OvGui_LattixMem_Alloc(100, pool(1));
    void *c = OvGui_LattixMem_Alloc(100, pool(1));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ((uint8_t *)b - (uint8_t *)a, 136); // (100 + 39) rounded down to 8
    OvGui_LattixMem_Free(a);
    OvGui_LattixMem_Free(b);
    // The two freed neighbours merged: a block of both fits where a was.
    void *ab = OvGui_LattixMem_Alloc(200, pool(1));
    EXPECT_EQ(ab, a);
    EXPECT_EQ(ctx.pool_peak[1], 40u + 3 * 136);
    OvGui_LattixMem_Free(ab);
    OvGui_LattixMem_Free(c);
    OvGui_LattixMem_Free(one);
    EXPECT_EQ(ctx.pool_in_use[1], 0u);
    // Everything merged back into one block.
    EXPECT_NE(OvGui_LattixMem_Alloc(4000, pool(1)), nullptr);
}

TEST_F(LattixMemTest, PoolsFallBackUpToPoolTwoButTheGlyphPoolDoesNot) {
    void *from_empty = OvGui_LattixMem_Alloc(64, pool(0));
    ASSERT_NE(from_empty, nullptr);
    EXPECT_EQ(ctx.pool_in_use[1], 96u); // (64 + 39) rounded down to 8
    void *big = OvGui_LattixMem_Alloc(20000, pool(1));
    ASSERT_NE(big, nullptr);
    EXPECT_GT(ctx.pool_in_use[2], 20000u);
    EXPECT_EQ(OvGui_LattixMem_Alloc(8000, pool(3)), nullptr); // larger than the glyph pool
    EXPECT_NE(OvGui_LattixMem_Alloc(6000, pool(3)), nullptr);
    void *zeroed = OvGui_LattixMem_Calloc(10, 10, pool(2));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::vector<uint8_t>((uint8_t *)zeroed, (uint8_t *)zeroed + 100),
              std::vector<uint8_t>(100, 0));
    EXPECT_EQ(OvGui_LattixMem_Calloc(0, 10, pool(2)), nullptr);
}

TEST_F(LattixMemTest, ResizingInPlaceAndByMoving) {
    uint8_t *a = (uint8_t *)OvGui_LattixMem_Alloc(200, pool(1));
    ASSERT_NE(a, nullptr);
    memset(a, 7, 200);
    // At most 32 bytes smaller: kept as it is.
    EXPECT_EQ(OvGui_LattixMem_Realloc(a, 180, pool(1)), a);
    EXPECT_EQ(OvGui_LattixMem_BlockSize(a), 232u);
    // Smaller: split in place, the tail freed.
    EXPECT_EQ(OvGui_LattixMem_Realloc(a, 50, pool(1)), a);
    EXPECT_EQ(OvGui_LattixMem_BlockSize(a), 88u);
    EXPECT_EQ(ctx.pool_in_use[1], 88u);
    // Larger with free space behind it: grown in place.
    EXPECT_EQ(OvGui_LattixMem_Realloc(a, 300, pool(1)), a);
    EXPECT_EQ(OvGui_LattixMem_BlockSize(a), 336u);
    // Blocked by a neighbour: moved, contents kept.
    void *neighbour = OvGui_LattixMem_Alloc(16, pool(1));
    ASSERT_EQ((uint8_t *)neighbour, a + 336);
    uint8_t *moved = (uint8_t *)OvGui_LattixMem_Realloc(a, 1000, pool(1));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(std::vector<uint8_t>(moved, moved + 50), std::vector<uint8_t>(50, 7));
    EXPECT_EQ(ctx.pool_in_use[1], 1032u + 48u);
    // Nothing large enough anywhere: the old block stays.
    EXPECT_EQ(OvGui_LattixMem_Realloc(moved, 1 << 20, pool(1)), nullptr);
    EXPECT_EQ(OvGui_LattixMem_BlockSize(moved), 1032u);
}

} // namespace

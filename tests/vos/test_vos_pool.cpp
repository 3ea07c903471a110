// Byte pools with a budget, block pools, and the start-up of the virtual OS tables.
#include <gtest/gtest.h>

#include <cstring>

#include "vos/ov_handle.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_pool.h"
#include "vos/ov_vos_queue.h"

// Byte pools are checked against their budget, block pools for the size of their blocks, and
// start-up for the limits of the two handle tables. Both free calls take only the block, so
// callers never name the pool again. The last test expects queue creation to fail before
// Ov_Vos_Init, so it must run before anything else brings the virtual OS up.
TEST(VosPool, BytePoolKeepsToItsBudget) {
    sOvVosBytePool pool;
    ASSERT_EQ(Ov_Vos_BytePoolCreate(&pool, "budget", nullptr, 100), kov_ok);
    void *first = Ov_Vos_BytePoolAllocate(&pool, 60);
    ASSERT_NE(first, nullptr);
    memset(first, 0xAB, 60);
    EXPECT_EQ(pool.in_use, 60);
    EXPECT_EQ(Ov_Vos_BytePoolAllocate(&pool, 60), nullptr);
    void *rest = Ov_Vos_BytePoolAllocate(&pool, 40);
    EXPECT_NE(rest, nullptr);
    // All 100 bytes are in use. The huge size below would wrap the sum to 91, which a plain
    // comparison with 100 would accept.
    EXPECT_EQ(Ov_Vos_BytePoolAllocate(&pool, 1), nullptr);
    // A size that would wrap the sum around is refused, not let through.
    EXPECT_EQ(Ov_Vos_BytePoolAllocate(&pool, UINT64_MAX - 8), nullptr);
    Ov_Vos_BytePoolFree(first);
    Ov_Vos_BytePoolFree(nullptr);
    EXPECT_EQ(pool.in_use, 40);
    void *again = Ov_Vos_BytePoolAllocate(&pool, 60);
    EXPECT_NE(again, nullptr);
    Ov_Vos_BytePoolFree(again);
    Ov_Vos_BytePoolFree(rest);
    EXPECT_EQ(pool.in_use, 0);

    sOvVosBytePool system;
    Ov_Vos_BytePoolCreate(&system, "byte pool 0", nullptr, 0xFFFFFFFF);
    void *block = Ov_Vos_BytePoolAllocate(&system, 1 << 20);
    EXPECT_NE(block, nullptr);
    // With 1 MiB in use the sum is 0x1000FFFFF; cut to 32 bits it would be 0xFFFFF and pass.
    EXPECT_EQ(Ov_Vos_BytePoolAllocate(&system, 0xFFFFFFFFull), nullptr); // over the total
    Ov_Vos_BytePoolFree(block);
}

TEST(VosPool, BlockPoolGivesBlocksOfItsSize) {
    sOvVosBlockPool pool;
    ASSERT_EQ(Ov_Vos_BlockPoolCreate(&pool, "blocks", nullptr, 693), kov_ok);
    void *block = Ov_Vos_BlockPoolAllocate(&pool);
    ASSERT_NE(block, nullptr);
    memset(block, 0, 693);
    EXPECT_EQ(Ov_Vos_BlockPoolFree(block), kov_ok);
}

TEST(VosInit, CreatesTheQueueAndChannelTables) {
    EXPECT_LT(Ov_Vos_MsgQueueCreate("before_init", 2, 4), 0);
    Ov_Vos_Init();
    sOvHandleTable *queues = Ov_Vos_MsgQueueTable();
    sOvHandleTable *channels = Ov_Vos_MsgChannelTable();
    EXPECT_STREQ(queues->name, "MQueue");
    EXPECT_EQ(queues->slot_count, 33);
    // With this quota an app's second queue is refused.
    EXPECT_EQ(queues->quota_app, 1);
    EXPECT_EQ(queues->quota_system, 33);
    EXPECT_STREQ(channels->name, "Chan");
    EXPECT_EQ(channels->slot_count, 80);
    EXPECT_EQ(channels->quota_app, 20);
    EXPECT_EQ(channels->quota_system, 80);
    int32_t queue = Ov_Vos_MsgQueueCreate("after_init", 2, 4);
    EXPECT_GT(queue, 0);
    Ov_Vos_MsgQueueDelete(queue);
}

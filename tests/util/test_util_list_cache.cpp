// Intrusive lists and the sorted cache with least-recently-used eviction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "util/ovutil_cache.h"
#include "util/ovutil_list.h"

namespace {

// The node has to stay the first field, because a node pointer is cast back to its record. The key
// follows it directly, and the sorted insert is handed nothing but the node to find it.
struct Record {
    sOvUtilListNode node;
    uintptr_t key;
};

// Strictly greater, so equal keys answer false. Used as the order of a list, it gives ascending
// keys.
bool prv_greater(uintptr_t a, uintptr_t b) {
    return a > b;
}

// Next moves the node pointer in place. Any status but kov_ok ends the loop, so a damaged list
// shows up as missing keys and not as an error.
std::vector<uintptr_t> prv_keys(const sOvUtilList *list) {
    std::vector<uintptr_t> keys;
    sOvUtilListNode *node = nullptr;
    for (eOvStatus rc = OvUtil_List_First(list, &node); rc == kov_ok;
         rc = OvUtil_List_Next(list, &node))
        keys.push_back(((Record *)node)->key);
    return keys;
}

TEST(List, OneNodeAndBack) {
    sOvUtilList list;
    // No comparison function is needed as long as nodes are only added at the tail.
    OvUtil_List_Init(&list, nullptr);
    sOvUtilListNode *node = nullptr;
    EXPECT_EQ(OvUtil_List_First(&list, &node), kov_end_of_list);
    EXPECT_EQ(node, nullptr);

    // Null links mark a node that is in no list. The second insert below is refused because the
    // first one filled them.
    Record one = {{nullptr, nullptr}, 1};
    ASSERT_EQ(OvUtil_List_InsertTail(&list, &one.node), kov_ok);
    EXPECT_EQ(OvUtil_List_InsertTail(&list, &one.node), kov_invalid_param); // already linked
    ASSERT_EQ(OvUtil_List_First(&list, &node), kov_ok);
    EXPECT_EQ(node, &one.node);
    ASSERT_EQ(OvUtil_List_Last(&list, &node), kov_ok);
    EXPECT_EQ(node, &one.node);
    // Stepping past the last node reports the end and also clears the pointer, so no stale node is
    // left to use.
    EXPECT_EQ(OvUtil_List_Next(&list, &node), kov_end_of_list);
    EXPECT_EQ(node, nullptr);

    EXPECT_EQ(OvUtil_List_Remove(&one.node), kov_ok);
    // The second removal can be refused only because the first one reset the links of the node.
    EXPECT_EQ(OvUtil_List_Remove(&one.node), kov_invalid_param);
    // The list is a ring through its head, and an empty one has a head that points at itself in
    // both directions.
    EXPECT_EQ(list.links.next, &list.links);
    EXPECT_EQ(list.links.prev, &list.links);

    // A head with one null link cannot be part of a ring, and the insert reports that instead of
    // following it.
    sOvUtilList broken = {{&list.links, nullptr}, nullptr};
    Record two = {{nullptr, nullptr}, 2};
    EXPECT_EQ(OvUtil_List_InsertTail(&broken, &two.node), kov_list_corrupt);
}

TEST(List, SortedInsertFrontAndMoves) {
    sOvUtilList list;
    OvUtil_List_Init(&list, prv_greater);
    Record records[] = {{{}, 5}, {{}, 1}, {{}, 3}, {{}, 3}};
    for (Record &r : records) ASSERT_EQ(OvUtil_List_InsertSorted(&list, &r.node), kov_ok);
    EXPECT_EQ(prv_keys(&list), (std::vector<uintptr_t>{1, 3, 3, 5}));
    // An equal key goes in front of the one already listed.
    sOvUtilListNode *second = list.links.next->next;
    EXPECT_EQ(second, &records[3].node);

    // Moving to the front ignores the sort order, so 5 now stands before 1. The list does not sort
    // itself again.
    EXPECT_EQ(OvUtil_List_MoveToFront(&list, &records[0].node), kov_ok);
    EXPECT_EQ(prv_keys(&list), (std::vector<uintptr_t>{5, 1, 3, 3}));
    Record front = {{}, 9};
    // Inserting after the head makes the node the first one, again without comparing keys.
    EXPECT_EQ(OvUtil_List_InsertAfter(&list.links, &front.node), kov_ok);
    EXPECT_EQ(prv_keys(&list), (std::vector<uintptr_t>{9, 5, 1, 3, 3}));
    sOvUtilListNode *node = &records[1].node;
    EXPECT_EQ(OvUtil_List_Prev(&list, &node), kov_ok);
    EXPECT_EQ(node, &records[0].node);
    Record loose = {{}, 0};
    EXPECT_EQ(OvUtil_List_MoveToFront(&list, &loose.node), kov_invalid_param);
}

// The cache under test counts its allocations and can be told to refuse evictions.
struct CacheFixture : testing::Test {
    struct Entry {
        uint32_t key;
        uint32_t payload;
    };
    // Goes up with each allocation and down with each release, so it must be back at 0 once the
    // cache is destroyed.
    int live_allocations = 0;
    bool refuse = false;
    std::vector<uint32_t> evicted;
    sOvUtilCache *cache = nullptr;

    static void *Allocate(void *context, void *, size_t size) {
        ((CacheFixture *)context)->live_allocations++;
        return malloc(size);
    }
    static void Free(void *context, void *pointer) {
        ((CacheFixture *)context)->live_allocations--;
        free(pointer);
    }
    static uint32_t Evict(void *context, void *data) {
        CacheFixture *self = (CacheFixture *)context;
        // Refusing leaves the record of evicted keys untouched, so a test can tell a refused
        // eviction from a completed one.
        if (self->refuse) return kOvUtilCacheEvictionRefused;
        self->evicted.push_back(((Entry *)data)->key);
        return kov_ok;
    }
    // Only the key is compared, which lets a probe with any payload find an entry. Subtracting
    // instead would wrap for unsigned keys and give the wrong sign.
    static int Compare(const void *a, const void *b) {
        uint32_t x = ((const Entry *)a)->key, y = ((const Entry *)b)->key;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    void SetUp() override {
        // Four entries per block and at most two blocks make room for 8 entries. The fixture is
        // passed twice, once as context for the allocator and once for the eviction callback.
        ASSERT_EQ(OvUtil_Cache_Create(sizeof(Entry), 4, 2, this, nullptr, Allocate, Free, this,
                                      Evict, Compare, &cache),
                  kov_ok);
    }
    void TearDown() override {
        if (cache) {
            // Destroy evicts what is left and stops at a refusal, so a test that ended while
            // refusing would otherwise leave its allocations behind.
            refuse = false;
            EXPECT_EQ(OvUtil_Cache_Destroy(cache), kov_ok);
        }
        EXPECT_EQ(live_allocations, 0);
    }
    void Insert(uint32_t key) {
        Entry entry = {key, key * 10};
        // The entry passed in is a local, yet tests read entries long after this returns, so the
        // cache has to hold its own copy.
        Entry *stored = (Entry *)OvUtil_Cache_Insert(cache, &entry);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->payload, key * 10);
    }
    // A hit also makes the entry the most recently used, so calling this changes which entry is
    // evicted next.
    bool Has(uint32_t key) {
        Entry probe = {key, 0};
        void *data = nullptr;
        return OvUtil_Cache_Find(cache, &probe, &data) == kov_ok && ((Entry *)data)->key == key;
    }
    std::vector<uint32_t> SortedKeys() {
        std::vector<uint32_t> keys;
        // The pointers run through the blocks in sorted order: with four per block, position 5 is
        // pointer 1 of block 1. Blocks before the last must therefore be full.
        for (uint32_t i = 0; i < cache->count; i++) {
            sOvUtilListNode *entry =
                cache->blocks[i / cache->entries_per_block].pointers[i % cache->entries_per_block];
            // The data of an entry lies directly behind its list node.
            keys.push_back(((Entry *)(entry + 1))->key);
        }
        return keys;
    }
};

TEST_F(CacheFixture, EntriesStaySortedAcrossBlocks) {
    for (uint32_t key : {50u, 10u, 30u, 70u, 20u, 60u}) Insert(key);
    EXPECT_EQ(cache->block_count, 2u);
    EXPECT_EQ(SortedKeys(), (std::vector<uint32_t>{10, 20, 30, 50, 60, 70}));
    for (uint32_t key : {10u, 20u, 30u, 50u, 60u, 70u}) EXPECT_TRUE(Has(key)) << key;
    EXPECT_FALSE(Has(40));
    Entry probe = {40, 0};
    // Starts out non-null so that the check below proves a miss clears it.
    void *data = &probe;
    EXPECT_EQ(OvUtil_Cache_Find(cache, &probe, &data), kov_not_found);
    EXPECT_EQ(data, nullptr);
}

TEST_F(CacheFixture, TheNinthInsertEvictsTheLeastRecentlyUsed) {
    for (uint32_t key = 1; key <= 8; key++) Insert(key);
    EXPECT_EQ(OvUtil_Cache_AddBlock(cache), kov_no_mem); // at the maximum
    EXPECT_TRUE(Has(1));                                 // 1 becomes the most recent
    // All 8 places are taken, so this insert has to evict. Key 1 was just looked up, which leaves
    // 2 as the oldest.
    Insert(9);
    EXPECT_EQ(evicted, (std::vector<uint32_t>{2}));
    EXPECT_TRUE(Has(1));
    EXPECT_FALSE(Has(2));
    EXPECT_EQ(SortedKeys(), (std::vector<uint32_t>{1, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(CacheFixture, RefusedEvictionsKeepEverything) {
    for (uint32_t key : {5u, 1u, 3u}) Insert(key);
    refuse = true;
    // With every entry refused, EvictOne finds no candidate and says so, while Destroy passes the
    // refusal on to its caller.
    EXPECT_EQ(OvUtil_Cache_EvictOne(cache), kov_not_found);
    EXPECT_EQ(OvUtil_Cache_Destroy(cache), kOvUtilCacheEvictionRefused);
    EXPECT_EQ(SortedKeys(), (std::vector<uint32_t>{1, 3, 5}));
    // Evicting from the middle keeps the rest sorted and findable.
    refuse = false;
    // The insert order was 5, 1, 3. Looking up 1 and then 5 leaves 3 as the oldest, and 3 is the
    // middle of the sorted order.
    EXPECT_TRUE(Has(1));
    EXPECT_TRUE(Has(5));
    EXPECT_EQ(OvUtil_Cache_EvictOne(cache), kov_ok);
    EXPECT_EQ(evicted, (std::vector<uint32_t>{3}));
    EXPECT_EQ(SortedKeys(), (std::vector<uint32_t>{1, 5}));
    EXPECT_TRUE(Has(5));
}

TEST(Cache, CreateFailsCleanlyWithoutMemory) {
    struct Budget {
        int left;
        int live;
    } budget = {2, 0};
    auto allocate = [](void *context, void *, size_t size) -> void * {
        Budget *b = (Budget *)context;
        // Calls one and two see 2 and 1 and succeed; the third sees 0 and fails. Only successful
        // calls raise live.
        if (b->left-- <= 0) return nullptr;
        b->live++;
        return malloc(size);
    };
    auto release = [](void *context, void *pointer) {
        ((Budget *)context)->live--;
        free(pointer);
    };
    auto compare = [](const void *, const void *) { return 0; };
    // The cache record and the block table come out of the budget; the first block does not.
    sOvUtilCache *cache = (sOvUtilCache *)1;
    EXPECT_EQ(OvUtil_Cache_Create(8, 4, 2, &budget, nullptr, allocate, release, nullptr, nullptr,
                                  compare, &cache),
              kov_no_mem);
    EXPECT_EQ(cache, nullptr);
    // Both allocations that had succeeded must be given back by the failing call itself, since the
    // caller gets no cache to destroy.
    EXPECT_EQ(budget.live, 0);
}

} // namespace

// Cache of fixed-size entries kept sorted by key, with least-recently-used eviction.
#include "util/ovutil_cache.h"

#include <cstring>

#include "vos/ov_assert.h"

// The data follows the entry's list node; entries are spaced so that every data starts aligned.
static constexpr size_t kEntryAlignment = alignof(max_align_t);
// The entry count is a u16.
static constexpr uint32_t kCacheMaxEntries = 0xFFFF;

// Distance from one entry to the next: node plus data, rounded up to the alignment. With an
// alignment of 16, a raw size of 36 becomes 48.
static size_t prv_cache_stride(const sOvUtilCache *cache) {
    size_t raw = sizeof(sOvUtilListNode) + cache->entry_size;
    return (raw + kEntryAlignment - 1) / kEntryAlignment * kEntryAlignment;
}

static void *prv_cache_data(sOvUtilListNode *entry) {
    return (void *)(entry + 1);
}

// Gives the address of the slot, so callers can also store into it. With 8 entries per block,
// index 19 is position 3 of block 2. The block must already exist, because index is not checked
// here.
static sOvUtilListNode **prv_cache_slot(sOvUtilCache *cache, uint32_t index) {
    return &cache->blocks[index / cache->entries_per_block]
                .pointers[index % cache->entries_per_block];
}

static sOvUtilListNode *prv_cache_at(sOvUtilCache *cache, uint32_t index) {
    sOvUtilListNode *entry = *prv_cache_slot(cache, index);
    OV_ASSERT_FATAL(entry != nullptr); // the sorted range has no holes
    return entry;
}

// 0 and the key's index, or 14 and the last index probed, next to which the key belongs.
static eOvStatus prv_cache_find_index(sOvUtilCache *cache, const void *key, uint32_t *out_index) {
    // A repeated lookup of the same key costs one comparison. last_hit is only a hint: it is
    // checked against count and compared with the key before it is believed.
    if (cache->last_hit < cache->count &&
        cache->compare(prv_cache_data(prv_cache_at(cache, cache->last_hit)), key) == 0) {
        *out_index = cache->last_hit;
        return kov_ok;
    }
    // The bounds are signed because high falls to -1 when the cache is empty or the key sorts
    // before the first entry.
    int32_t low = 0, high = (int32_t)cache->count - 1;
    // Stays 0 for an empty cache, which is where the first entry belongs.
    uint32_t probe = 0;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        probe = (uint32_t)middle;
        int order = cache->compare(key, prv_cache_data(prv_cache_at(cache, probe)));
        if (order == 0) {
            cache->last_hit = (uint16_t)probe;
            *out_index = probe;
            return kov_ok;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    *out_index = probe;
    // With keys 10, 20 and 30, a search for 25 ends at index 2, its place, but a search for 35
    // also ends at 2, one short of its place. An insert must therefore still settle on which side
    // the key goes.
    return kov_not_found;
}

// Obtains the cache, then the block table, then the first block, and on failure frees what the
// earlier steps obtained. out_cache stays null until everything has succeeded.
eOvStatus OvUtil_Cache_Create(uint32_t entry_size, uint16_t entries_per_block, uint8_t max_blocks,
                              void *allocator_context, void *allocator_argument,
                              tOvUtilCacheAllocate allocate, tOvUtilCacheFree free,
                              void *evict_context, tOvUtilCacheEvict evict,
                              tOvUtilCacheCompare compare, sOvUtilCache **out_cache) {
    // evict is not checked, because it may be null: every entry can then be evicted.
    OV_ASSERT_FATAL(allocate != nullptr && free != nullptr && allocator_context != nullptr);
    OV_ASSERT_FATAL(max_blocks != 0 && entries_per_block != 0 && compare != nullptr);
    // Keeps count and last_hit, both 16 bits wide, able to hold their values.
    OV_ASSERT_FATAL((uint32_t)entries_per_block * max_blocks <= kCacheMaxEntries);
    OV_ASSERT_FATAL(out_cache != nullptr);
    *out_cache = nullptr;
    sOvUtilCache *cache =
        (sOvUtilCache *)allocate(allocator_context, allocator_argument, sizeof(sOvUtilCache));
    if (!cache) return kov_no_mem;
    memset(cache, 0, sizeof *cache);
    cache->allocator_context = allocator_context;
    cache->allocator_argument = allocator_argument;
    cache->allocate = allocate;
    cache->free = free;
    cache->evict_context = evict_context;
    cache->evict = evict;
    cache->compare = compare;
    cache->entries_per_block = entries_per_block;
    cache->max_blocks = max_blocks;
    cache->entry_size = entry_size;
    // Both lists must be ready before the first block is added, since that puts its entries on
    // free_list.
    OvUtil_List_Init(&cache->free_list, nullptr);
    OvUtil_List_Init(&cache->lru_list, nullptr);
    size_t table_size = sizeof(sOvUtilCacheBlock) * max_blocks;
    cache->blocks =
        (sOvUtilCacheBlock *)allocate(allocator_context, allocator_argument, table_size);
    if (!cache->blocks) {
        free(allocator_context, cache);
        return kov_no_mem;
    }
    memset(cache->blocks, 0, table_size);
    if (OvUtil_Cache_AddBlock(cache) != kov_ok) {
        free(allocator_context, cache->blocks);
        free(allocator_context, cache);
        return kov_no_mem;
    }
    *out_cache = cache;
    return kov_ok;
}

eOvStatus OvUtil_Cache_AddBlock(sOvUtilCache *cache) {
    OV_ASSERT_FATAL(cache != nullptr);
    if (cache->block_count >= cache->max_blocks) return kov_no_mem;
    sOvUtilCacheBlock *block = &cache->blocks[cache->block_count];
    size_t pointers_size = sizeof(sOvUtilListNode *) * cache->entries_per_block;
    block->pointers = (sOvUtilListNode **)cache->allocate(cache->allocator_context,
                                                          cache->allocator_argument, pointers_size);
    if (!block->pointers) return kov_no_mem;
    // Slots beyond the sorted range hold null, which prv_cache_at relies on to detect a bad index.
    memset(block->pointers, 0, pointers_size);
    size_t stride = prv_cache_stride(cache);
    size_t storage_size = stride * cache->entries_per_block;
    block->storage = (uint8_t *)cache->allocate(cache->allocator_context, cache->allocator_argument,
                                                storage_size);
    if (!block->storage) {
        // Reported like a failed pointer array, so that an insert can fall back to eviction.
        cache->free(cache->allocator_context, block->pointers);
        block->pointers = nullptr;
        return kov_no_mem;
    }
    memset(block->storage, 0, storage_size);
    for (uint32_t i = 0; i < cache->entries_per_block; i++) {
        sOvUtilListNode *entry = (sOvUtilListNode *)(block->storage + i * stride);
        OvUtil_List_InsertTail(&cache->free_list, entry);
    }
    // Counted only once both arrays exist, so a failed attempt leaves the cache as it was and a
    // later call can use the same table slot.
    cache->block_count++;
    return kov_ok;
}

void *OvUtil_Cache_Insert(sOvUtilCache *cache, const void *data) {
    OV_ASSERT_FATAL(cache != nullptr && data != nullptr);
    // Every slot is taken, so free_list is empty as well. Growing is tried first; eviction follows
    // only at the block limit or when allocation fails.
    if (cache->count == (uint32_t)cache->block_count * cache->entries_per_block) {
        bool grown = cache->block_count < cache->max_blocks && OvUtil_Cache_AddBlock(cache) == 0;
        if (!grown) OV_ASSERT_FATAL(OvUtil_Cache_EvictOne(cache) == kov_ok);
    }
    sOvUtilListNode *entry = nullptr;
    OV_ASSERT_FATAL(OvUtil_List_First(&cache->free_list, &entry) == kov_ok);
    OvUtil_List_Remove(entry);
    OvUtil_List_InsertAfter(&cache->lru_list.links, entry);
    void *stored = prv_cache_data(entry);
    // The data must be in place before the search, which takes the stored copy as its key. The
    // entry is not in the sorted array yet, so it cannot find itself.
    memcpy(stored, data, cache->entry_size);

    uint32_t index = 0;
    // The caller looks a key up before inserting it, so a duplicate is a programming error.
    OV_ASSERT_FATAL(prv_cache_find_index(cache, stored, &index) == kov_not_found);
    // Moves one step on when the last probe sorts before the new key. The test is for exactly 1,
    // so compare must not answer with other positive numbers.
    while (index < cache->count &&
           cache->compare(prv_cache_data(prv_cache_at(cache, index)), stored) != 1)
        index++;
    // Shifts from the end downwards, so that no pointer is overwritten before it has been moved.
    // The slot at count exists because room was made above.
    for (uint32_t i = cache->count; i > index; i--)
        *prv_cache_slot(cache, i) = *prv_cache_slot(cache, i - 1);
    *prv_cache_slot(cache, index) = entry;
    cache->count++;
    cache->last_hit = (uint16_t)index;
    return stored;
}

eOvStatus OvUtil_Cache_Find(sOvUtilCache *cache, const void *key, void **out_data) {
    OV_ASSERT_FATAL(cache != nullptr && key != nullptr);
    if (out_data) *out_data = nullptr;
    uint32_t index = 0;
    if (prv_cache_find_index(cache, key, &index) != kov_ok) return kov_not_found;
    sOvUtilListNode *entry = prv_cache_at(cache, index);
    // Changes only the order of eviction; the entry's memory and its place in the sorted array
    // stay the same.
    OvUtil_List_MoveToFront(&cache->lru_list, entry);
    if (out_data) *out_data = prv_cache_data(entry);
    return kov_ok;
}

eOvStatus OvUtil_Cache_EvictOne(sOvUtilCache *cache) {
    OV_ASSERT_FATAL(cache != nullptr);
    if (cache->count == 0) return kov_not_found;
    sOvUtilListNode *entry = nullptr;
    if (OvUtil_List_Last(&cache->lru_list, &entry) != kov_ok) return kov_not_found;
    // Walks from the least recently used entry towards the most recent until one is let go. Any
    // answer other than the refusal counts as consent.
    while (entry && cache->evict &&
           cache->evict(cache->evict_context, prv_cache_data(entry)) == kOvUtilCacheEvictionRefused)
        OvUtil_List_Prev(&cache->lru_list, &entry);
    if (!entry) return kov_not_found;

    uint32_t index = 0;
    // The slot is found again by key, so the evict callback must leave the key unchanged, and the
    // data may be wiped only after this search.
    OV_ASSERT_FATAL(prv_cache_find_index(cache, prv_cache_data(entry), &index) == kov_ok);
    OvUtil_List_Remove(entry);
    OvUtil_List_InsertTail(&cache->free_list, entry);
    // The storage is reused: a pointer that Insert or Find returned for this entry now sees zeros,
    // and later another entry's data.
    memset(prv_cache_data(entry), 0, cache->entry_size);
    if (cache->last_hit > index)
        cache->last_hit--;
    else if (cache->last_hit == index)
        cache->last_hit = 0;
    // Closes the gap from the front, since each pointer moves down by one; the slot left over at
    // the end is then set to null.
    for (uint32_t i = index; i + 1 < cache->count; i++)
        *prv_cache_slot(cache, i) = *prv_cache_slot(cache, i + 1);
    *prv_cache_slot(cache, cache->count - 1u) = nullptr;
    cache->count--;
    return kov_ok;
}

eOvStatus OvUtil_Cache_Destroy(sOvUtilCache *cache) {
    if (!cache) return kov_invalid_param;
    // Goes through eviction rather than freeing directly, so that the callback is asked about each
    // entry before its memory goes.
    while (cache->count > 0) {
        if (OvUtil_Cache_EvictOne(cache) != kov_ok) return kOvUtilCacheEvictionRefused;
    }
    // Freed from the inside out: the arrays are reached through the table, and the table and the
    // allocator through the cache, which therefore goes last.
    for (uint32_t i = 0; i < cache->block_count; i++) {
        cache->free(cache->allocator_context, cache->blocks[i].pointers);
        cache->free(cache->allocator_context, cache->blocks[i].storage);
    }
    cache->free(cache->allocator_context, cache->blocks);
    cache->free(cache->allocator_context, cache);
    return kov_ok;
}

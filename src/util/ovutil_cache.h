// Cache of fixed-size entries kept sorted by key, with least-recently-used eviction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/ovutil_list.h"
#include "vos/ov_status.h"

typedef void *(*tOvUtilCacheAllocate)(void *context, void *argument, size_t size);
typedef void (*tOvUtilCacheFree)(void *context, void *pointer);
// Asked before an entry is evicted; kOvUtilCacheEvictionRefused keeps the entry.
constexpr eOvStatus kOvUtilCacheEvictionRefused = kov_in_use;
typedef uint32_t (*tOvUtilCacheEvict)(void *context, void *data);
// -1, 0 or 1 when a sorts before, equal to or after b (entry data, compared by key).
typedef int (*tOvUtilCacheCompare)(const void *a, const void *b);

// One block: entries_per_block entry pointers (its share of the sorted array) and the entries.
struct sOvUtilCacheBlock {
    sOvUtilListNode **pointers;
    uint8_t *storage;
};

// Each entry is a list node followed by the caller's data of entry_size bytes. The blocks'
// pointer arrays, read one after another, form one array sorted by key: index i lives in block
// i / entries_per_block at position i mod entries_per_block.
struct sOvUtilCache {
    void *allocator_context;
    void *allocator_argument;
    tOvUtilCacheAllocate allocate;
    tOvUtilCacheFree free;
    void *evict_context;
    tOvUtilCacheEvict evict;
    tOvUtilCacheCompare compare;
    uint16_t entries_per_block;
    uint8_t max_blocks;
    uint32_t entry_size;
    sOvUtilCacheBlock *blocks;
    sOvUtilList free_list;
    sOvUtilList lru_list; // most recently used first
    uint16_t count;
    uint16_t last_hit;
    uint8_t block_count;
};

// Allocates the cache, its block table and its first block; 2 when memory runs out (nothing is
// left allocated). Missing callbacks, a null allocator context, 0 blocks or 0 entries per block,
// or more than 65535 entries in all are fatal assertions.
eOvStatus OvUtil_Cache_Create(uint32_t entry_size, uint16_t entries_per_block, uint8_t max_blocks,
                              void *allocator_context, void *allocator_argument,
                              tOvUtilCacheAllocate allocate, tOvUtilCacheFree free,
                              void *evict_context, tOvUtilCacheEvict evict,
                              tOvUtilCacheCompare compare, sOvUtilCache **out_cache);
// Stores a copy of entry_size bytes of data at its sorted place and answers the stored copy. A
// full cache grows by a block or evicts; a key already present is a fatal assertion.
void *OvUtil_Cache_Insert(sOvUtilCache *cache, const void *data);
// 0 and the stored data (now most recently used), or 14 and null.
eOvStatus OvUtil_Cache_Find(sOvUtilCache *cache, const void *key, void **out_data);
// Evicts the least recently used entry that the evict callback lets go; 14 when there is none.
eOvStatus OvUtil_Cache_EvictOne(sOvUtilCache *cache);
// Evicts every entry and frees everything; kOvUtilCacheEvictionRefused (only the evicted entries
// gone) when one refuses.
eOvStatus OvUtil_Cache_Destroy(sOvUtilCache *cache);
// One more block; 2 at the maximum or when memory runs out.
eOvStatus OvUtil_Cache_AddBlock(sOvUtilCache *cache);

// The per-app toolkit memory pools: first-fit allocation from an address-ordered free list,
// splitting, merging of neighbours on release and growing in place.
#include "toolkit/glue/ov_gui_lattix_mem_private.h"

#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

// Carves blocks out of pools that belong to one context, with the bookkeeping kept inside the pool
// memory itself. A stretch of memory is either a free block on its pool's list or a UsedHeader
// followed by the payload, and prv_take and prv_insert_free turn one into the other. The header
// names the pool a block came from, so release and resizing work from the payload pointer alone.
// InitPool has to run on a pool before its first allocation. The code takes no lock, so calls on
// the pools of one context must not overlap.
constexpr uint32_t kBlockMarker = 0xCAFECAFE;
constexpr uint64_t kAlign = 8;
// A request this small counts as the smallest block when a block is resized.
constexpr size_t kReallocMinimumRequest = 9;

// What stands in front of every payload: the owning pool, the block's size, the marker and a
// pointer back to the block's start.
struct UsedHeader {
    sOvGuiLattixPool *pool;
    uint64_t size;
    uint32_t marker;
    uint32_t reserved;
    // Has to stay the last field: prv_header finds the header by reading the pointer directly in
    // front of the payload.
    void *self;
};
static_assert(sizeof(UsedHeader) == 32, "a block's header is 32 bytes");

// The overhead of 39 is the 32-byte header plus 7 for rounding up: 1 to 8 bytes take 40, 9 bytes
// take 48, 100 bytes take 136.
uint64_t prv_block_size(size_t size) {
    return ((uint64_t)size + kOvGuiLattixBlockOverhead) & ~(kAlign - 1);
}

UsedHeader *prv_header(const void *payload) {
    void *self = *(void *const *)((const uint8_t *)payload - sizeof(void *));
    UsedHeader *header = (UsedHeader *)self;
    // A payload whose header does not lead back to a pool of its context is not ours.
    OV_ASSERT_FATAL(header && header->self == self && header->marker == kBlockMarker);
    sOvGuiLattixPool *pool = header->pool;
    // The pool must sit in its owner's array at its own index, so only blocks from pools set up
    // with a context can be released, resized or asked for their size.
    OV_ASSERT_FATAL(pool && pool->index >= 0 && (uint32_t)pool->index < kOvGuiLattixPoolCount &&
                    pool->owner && &pool->owner->pools[pool->index] == pool);
    return header;
}

// Counts whole blocks, headers included. The peak only rises until InitPool clears it.
void prv_count(sOvGuiLattixPool *pool, int64_t delta) {
    sOvGuiLattixCtx *ctx = pool->owner;
    if (!ctx) return;
    uint32_t &in_use = ctx->pool_in_use[pool->index];
    in_use = (uint32_t)((int64_t)in_use + delta);
    if (in_use > ctx->pool_peak[pool->index]) ctx->pool_peak[pool->index] = in_use;
}

// Puts a free block back in address order and merges it with the neighbours it touches.
void prv_insert_free(sOvGuiLattixPool *pool, void *start, uint64_t size) {
    sOvGuiLattixFreeBlock *block = (sOvGuiLattixFreeBlock *)start;
    block->size = size;
    sOvGuiLattixFreeBlock *previous = nullptr, *next = pool->first_free;
    while (next && next < block) {
        previous = next;
        next = next->next;
    }
    block->next = next;
    // The following block is merged first, so the previous one then absorbs the joined size.
    // Releasing 64 to 128 between free blocks 0 to 64 and 128 to 192 leaves a single block of 192
    // bytes.
    if (next && (uint8_t *)block + block->size == (uint8_t *)next) {
        block->size += next->size;
        block->next = next->next;
    }
    if (previous && (uint8_t *)previous + previous->size == (uint8_t *)block) {
        previous->size += block->size;
        previous->next = block->next;
    } else if (previous) {
        previous->next = block;
    } else {
        pool->first_free = block;
    }
}

void *prv_take(sOvGuiLattixPool *pool, uint64_t need) {
    sOvGuiLattixFreeBlock **link = &pool->first_free;
    for (sOvGuiLattixFreeBlock *block = *link; block; link = &block->next, block = *link) {
        if (block->size < need) continue;
        uint64_t size = block->size;
        // A small remainder stays with the block. From 128 free bytes, a need of 80 splits off 48,
        // but a need of 88 would leave 40, so the whole 128 are handed out and recorded.
        if (size - need > kOvGuiLattixSplitMinimum) {
            sOvGuiLattixFreeBlock *rest = (sOvGuiLattixFreeBlock *)((uint8_t *)block + need);
            rest->next = block->next;
            rest->size = size - need;
            *link = rest;
            size = need;
        } else {
            *link = block->next;
        }
        // The header overwrites the free block's own fields, so its size and link have to be read
        // before this.
        UsedHeader *header = (UsedHeader *)block;
        header->pool = pool;
        header->size = size;
        header->marker = kBlockMarker;
        header->reserved = 0;
        header->self = header;
        prv_count(pool, (int64_t)size);
        return (uint8_t *)header + sizeof(UsedHeader);
    }
    return nullptr;
}

} // namespace

void OvGui_LattixMem_InitPool(sOvGuiLattixPool *pool, sOvGuiLattixCtx *context, uint32_t index,
                              void *block, uint64_t size) {
    OV_ASSERT_FATAL(pool && index < kOvGuiLattixPoolCount);
    OV_ASSERT_FATAL(((uintptr_t)block & 3) == 0);
    OV_ASSERT_FATAL(block || size == 0);
    pool->index = (int8_t)index;
    pool->owner = context;
    pool->first_free = nullptr;
    pool->size = size;
    if (context) {
        context->pool_in_use[index] = 0;
        context->pool_peak[index] = 0;
    }
    // Headers hold pointers and 64-bit sizes, so the free space starts on an 8-byte boundary.
    uintptr_t start = ((uintptr_t)block + kAlign - 1) & ~(uintptr_t)(kAlign - 1);
    // A block at 0x1004 with 1000 bytes starts at 0x1008: 4 bytes are skipped and 992 are usable.
    uint64_t skipped = start - (uintptr_t)block;
    // Too little room for one header and 8 payload bytes leaves the pool empty but valid;
    // allocations from it find nothing.
    if (!block || size < skipped + sizeof(UsedHeader) + kAlign) return;
    uint64_t usable = (size - skipped) & ~(kAlign - 1);
    pool->first_free = (sOvGuiLattixFreeBlock *)start;
    pool->first_free->next = nullptr;
    pool->first_free->size = usable;
}

void *OvGui_LattixMem_Alloc(size_t size, sOvGuiLattixPool *pool) {
    if (size == 0 || !pool) return nullptr;
    OV_ASSERT_FATAL(pool->index >= 0 && (uint32_t)pool->index < kOvGuiLattixPoolCount);
    uint64_t need = prv_block_size(size);
    void *payload = prv_take(pool, need);
    // The glyph pool neither borrows from other pools nor lends to them. A block taken from a
    // later pool carries that pool in its header and goes back there on release.
    if (payload || pool->index == (int8_t)kOvGuiLattixGlyphPool || !pool->owner) return payload;
    for (uint32_t next = (uint32_t)pool->index + 1; !payload && next < kOvGuiLattixGlyphPool;
         next++) {
        payload = prv_take(&pool->owner->pools[next], need);
    }
    return payload;
}

void *OvGui_LattixMem_Calloc(size_t count, size_t size, sOvGuiLattixPool *pool) {
    OV_ASSERT_FATAL(pool);
    if (count == 0 || size == 0) return nullptr;
    // Keeps the product below from wrapping to a small size.
    if (size > SIZE_MAX / count) return nullptr;
    void *payload = OvGui_LattixMem_Alloc(count * size, pool);
    if (payload) memset(payload, 0, count * size);
    return payload;
}

void OvGui_LattixMem_Free(void *block) {
    if (!block) return;
    UsedHeader *header = prv_header(block);
    sOvGuiLattixPool *pool = header->pool;
    uint64_t size = header->size;
    // Wiping the marker and the back pointer makes a second release of the same payload fail in
    // prv_header, as long as the memory has not been handed out again.
    header->marker = 0;
    header->self = nullptr;
    prv_count(pool, -(int64_t)size);
    prv_insert_free(pool, header, size);
}

// Can exceed the rounded request, because an unsplit remainder belongs to the block.
uint64_t OvGui_LattixMem_BlockSize(const void *block) {
    return block ? prv_header(block)->size : 0;
}

// Tries to keep the block in place, then to grow it into its neighbour, and moves it last. Size 0
// does not release: the block shrinks to 40 bytes and stays with the caller.
void *OvGui_LattixMem_Realloc(void *block, size_t size, sOvGuiLattixPool *pool) {
    if (!block) return OvGui_LattixMem_Alloc(size, pool);
    UsedHeader *header = prv_header(block);
    sOvGuiLattixPool *own = header->pool;
    uint64_t need = size < kReallocMinimumRequest ? kOvGuiLattixSplitMinimum : prv_block_size(size);
    uint64_t current = header->size;
    // Up to 32 spare bytes are not worth cutting off. A block of 136 stays whole for 72 bytes,
    // which need 104, but is cut for 64 bytes, which need 96.
    if (current >= need && current - need <= sizeof(UsedHeader)) return block;
    if (need < current) {
        header->size = need;
        prv_count(own, -(int64_t)(current - need));
        prv_insert_free(own, (uint8_t *)header + need, current - need);
        return block;
    }
    // Grow into the free block right behind this one when it is large enough.
    uint8_t *end = (uint8_t *)header + current;
    sOvGuiLattixFreeBlock **link = &own->first_free;
    while (*link && (uint8_t *)*link < end) link = &(*link)->next;
    sOvGuiLattixFreeBlock *following = *link;
    if (following && (uint8_t *)following == end && current + following->size >= need) {
        // The neighbour leaves the list before its tail is put back, since the two overlap. A
        // block of 40 that needs 136, with 160 free behind it, joins to 200 and returns 64.
        uint64_t joined = current + following->size;
        *link = following->next;
        if (joined - need > kOvGuiLattixSplitMinimum) {
            header->size = need;
            prv_insert_free(own, (uint8_t *)header + need, joined - need);
        } else {
            header->size = joined;
        }
        prv_count(own, (int64_t)(header->size - current));
        return block;
    }
    // The pool argument matters only here; resizing in place stays in the block's own pool.
    void *moved = OvGui_LattixMem_Alloc(size, pool ? pool : own);
    if (!moved) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__,
                   "(NULL != block)");
        // The old block is untouched and still belongs to the caller.
        return nullptr;
    }
    uint64_t old_payload = current - sizeof(UsedHeader);
    memcpy(moved, block, old_payload < size ? old_payload : size);
    OvGui_LattixMem_Free(block);
    return moved;
}

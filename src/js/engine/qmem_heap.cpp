// Engine heap: first-fit free list with a free-region index, 8-byte pool, compressed pointers and
// statistics.
#include "js/engine/qmem_heap.h"

#include <cstdint>
#include <cstring>

namespace {

inline uint8_t *prv_area(const quoll_context_t *ctx) {
    return ctx->heap_p + QMEM_ALIGNMENT;
}

inline qmem_heap_free_t *prv_list_head(const quoll_context_t *ctx) {
    return (qmem_heap_free_t *)ctx->heap_p;
}

inline qmem_heap_free_t *prv_region_at(const quoll_context_t *ctx, uint32_t offset) {
    return (qmem_heap_free_t *)(prv_area(ctx) + offset);
}

inline uint32_t prv_offset_of(const quoll_context_t *ctx, const void *ptr) {
    return (uint32_t)((const uint8_t *)ptr - prv_area(ctx));
}

inline void prv_raise_peak(size_t value, size_t *peak_p) {
    if (value > *peak_p) *peak_p = value;
}

inline void prv_mark_block_end(quoll_context_t *ctx, const uint8_t *end_p, bool set) {
    size_t unit = (size_t)(end_p - ctx->heap_p) >> QMEM_ALIGNMENT_LOG;
    uint8_t *map = ctx->qmem_alloc_end_map;
    if (set)
        map[unit] |= 1u;
    else
        map[unit] &= (uint8_t)~1u;
}

// Moves the collection limit up in whole steps until the allocated size lies below it.
inline void prv_raise_limit(quoll_context_t *ctx) {
    while (ctx->qmem_heap_allocated_size >= ctx->qmem_heap_limit)
        ctx->qmem_heap_limit += QMEM_HEAP_LIMIT_STEP;
}

void prv_flush_deferred(quoll_context_t *ctx);

// ---- Free-region index ----

constexpr uint32_t kGroupUnits = QMEM_FREE_INDEX_GROUP_UNITS;
constexpr uint32_t kGroups = QMEM_FREE_INDEX_GROUPS;

inline uint32_t prv_unit_of(uint32_t offset) {
    return offset >> QMEM_ALIGNMENT_LOG;
}

inline uint32_t prv_group_of(uint32_t offset) {
    return prv_unit_of(offset) / kGroupUnits;
}

inline uint32_t prv_unit_offset(uint32_t unit) {
    return unit << QMEM_ALIGNMENT_LOG;
}

// Sets a group's leaf and carries the change up the tree as far as it changes a node.
void prv_index_set_leaf(qmem_free_index_t *index, uint32_t group, uint32_t largest) {
    uint32_t node = kGroups + group;
    index->largest[node] = largest;
    for (node /= 2; node >= 1; node /= 2) {
        uint32_t up = index->largest[2 * node] > index->largest[2 * node + 1]
                          ? index->largest[2 * node]
                          : index->largest[2 * node + 1];
        if (index->largest[node] == up) break;
        index->largest[node] = up;
    }
}

// Recomputes the largest region starting in a group from its regions.
void prv_index_refresh(quoll_context_t *ctx, uint32_t group) {
    qmem_free_index_t *index = &ctx->qmem_free_index;
    uint32_t largest = 0;
    for (uint64_t bits = index->starts[group]; bits != 0; bits &= bits - 1) {
        uint32_t unit = group * kGroupUnits + (uint32_t)__builtin_ctzll(bits);
        uint32_t size = prv_region_at(ctx, prv_unit_offset(unit))->size;
        if (size > largest) largest = size;
    }
    prv_index_set_leaf(index, group, largest);
}

// A region starting in the group now has this size (it is new or grew). A larger figure only
// climbs the tree while it is above what a node holds already.
inline void prv_index_grown(quoll_context_t *ctx, uint32_t offset, uint32_t size) {
    qmem_free_index_t *index = &ctx->qmem_free_index;
    uint32_t node = kGroups + prv_group_of(offset);
    while (node >= 1 && index->largest[node] < size) {
        index->largest[node] = size;
        node /= 2;
    }
}

// A region starting in the group is gone or smaller. A leaf may stay above the group's largest
// region (the search puts it right when it finds no fit there), so only an emptied group is
// set at once.
inline void prv_index_shrunk(quoll_context_t *ctx, uint32_t offset) {
    qmem_free_index_t *index = &ctx->qmem_free_index;
    uint32_t group = prv_group_of(offset);
    if (index->starts[group] == 0 && index->largest[kGroups + group] != 0)
        prv_index_set_leaf(index, group, 0);
}

inline void prv_index_mark(quoll_context_t *ctx, uint32_t offset, bool set) {
    qmem_free_index_t *index = &ctx->qmem_free_index;
    uint32_t unit = prv_unit_of(offset);
    uint32_t group = unit / kGroupUnits;
    uint64_t bit = 1ull << (unit % kGroupUnits);
    uint64_t used_bit = 1ull << (group % 64);
    if (set) {
        index->starts[group] |= bit;
        index->groups_used[group / 64] |= used_bit;
    } else {
        index->starts[group] &= ~bit;
        if (index->starts[group] == 0) index->groups_used[group / 64] &= ~used_bit;
    }
}

// The offset of the lowest-addressed region of at least size bytes, or the end marker. Every
// leaf is at least its group's largest region, so no group left of the one found can hold a
// fit; a group that holds none after all gets its exact leaf and the search goes on.
uint32_t prv_index_first_fit(quoll_context_t *ctx, uint32_t size) {
    qmem_free_index_t *index = &ctx->qmem_free_index;
    while (index->largest[1] >= size) {
        uint32_t node = 1;
        while (node < kGroups) {
            node *= 2;
            if (index->largest[node] < size) node++;
        }
        uint32_t group = node - kGroups;
        for (uint64_t bits = index->starts[group]; bits != 0; bits &= bits - 1) {
            uint32_t offset =
                prv_unit_offset(group * kGroupUnits + (uint32_t)__builtin_ctzll(bits));
            if (prv_region_at(ctx, offset)->size >= size) return offset;
        }
        prv_index_refresh(ctx, group);
    }
    return QMEM_HEAP_END_OF_LIST;
}

// The region that precedes an area offset in the list: the highest-addressed region starting
// below it, or the list head.
qmem_heap_free_t *prv_index_predecessor(quoll_context_t *ctx, uint32_t offset) {
    const qmem_free_index_t *index = &ctx->qmem_free_index;
    uint32_t unit = prv_unit_of(offset);
    uint32_t group = unit / kGroupUnits;
    uint64_t below = index->starts[group] & ((1ull << (unit % kGroupUnits)) - 1);
    if (below == 0) {
        // The nearest lower group holding a start, found through the group bits.
        uint32_t word = group / 64;
        uint64_t used = index->groups_used[word] & ((1ull << (group % 64)) - 1);
        while (used == 0) {
            if (word == 0) return prv_list_head(ctx);
            used = index->groups_used[--word];
        }
        group = word * 64 + 63 - (uint32_t)__builtin_clzll(used);
        below = index->starts[group];
    }
    uint32_t found = group * kGroupUnits + 63 - (uint32_t)__builtin_clzll(below);
    return prv_region_at(ctx, prv_unit_offset(found));
}

void prv_index_reset(quoll_context_t *ctx) {
    memset(&ctx->qmem_free_index, 0, sizeof(ctx->qmem_free_index));
    prv_index_mark(ctx, 0, true);
    prv_index_grown(ctx, 0, prv_region_at(ctx, 0)->size);
}

// ---- Allocation and free ----

// Takes a block of size bytes from the front of the region at offset, whose predecessor in
// the list is prev.
QUOLL_HOT uint8_t *prv_take_from_region(quoll_context_t *ctx, qmem_heap_free_t *prev,
                                        uint32_t offset, uint32_t size) {
    qmem_heap_free_t *region = prv_region_at(ctx, offset);
    uint8_t *block = (uint8_t *)region;
    const uint32_t old_size = region->size;
    prv_index_mark(ctx, offset, false);
    if (old_size > size) {
        qmem_heap_free_t *rest = (qmem_heap_free_t *)(block + size);
        rest->next_offset = region->next_offset;
        rest->size = old_size - size;
        prev->next_offset = offset + size;
        prv_index_mark(ctx, offset + size, true);
        prv_index_shrunk(ctx, offset);
        prv_index_grown(ctx, offset + size, old_size - size);
    } else {
        prev->next_offset = region->next_offset;
        prv_index_shrunk(ctx, offset);
    }
    ctx->qmem_heap_allocated_size += size;
    return block;
}

// Whether size bytes can come off the front of the first region (at offset) by moving only its
// start bit: the region is larger, and its remainder starts in the same index group.
__attribute__((always_inline)) inline bool prv_front_splits(const qmem_heap_free_t *first,
                                                            uint32_t offset, uint32_t size) {
    const uint32_t unit = prv_unit_of(offset);
    return first->size > size && unit % kGroupUnits + (size >> QMEM_ALIGNMENT_LOG) < kGroupUnits;
}

// Takes size bytes off the front of the first region; answers the remainder, which the list
// head now points to.
__attribute__((always_inline)) inline qmem_heap_free_t *
prv_split_front(quoll_context_t *ctx, qmem_heap_free_t *head, qmem_heap_free_t *first,
                uint32_t offset, uint32_t size) {
    const uint32_t unit = prv_unit_of(offset);
    const uint32_t units = size >> QMEM_ALIGNMENT_LOG;
    qmem_heap_free_t *rest = (qmem_heap_free_t *)((uint8_t *)first + size);
    rest->next_offset = first->next_offset;
    rest->size = first->size - size;
    head->next_offset = offset + size;
    ctx->qmem_free_index.starts[unit / kGroupUnits] ^=
        (1ull << (unit % kGroupUnits)) | (1ull << (unit % kGroupUnits + units));
    ctx->qmem_heap_allocated_size += size;
    return rest;
}

// Takes size bytes from the front of the first region. The common case, a larger region whose
// remainder starts in the same index group, only moves the region's start bit: the group still
// holds a start, and its leaf stays at least the region's new size.
inline uint8_t *prv_take_from_first(quoll_context_t *ctx, qmem_heap_free_t *head,
                                    qmem_heap_free_t *first, uint32_t size) {
    const uint32_t offset = head->next_offset;
    if (!prv_front_splits(first, offset, size))
        return prv_take_from_region(ctx, head, offset, size);
    prv_split_front(ctx, head, first, offset, size);
    return (uint8_t *)first;
}

QUOLL_HOT void *prv_alloc_raw(quoll_context_t *ctx, size_t size) {
    // Blocks put aside by a sweep are freed before anything is taken from the list.
    if (ctx->qmem_deferred_free_offset != QMEM_HEAP_END_OF_LIST) prv_flush_deferred(ctx);
    qmem_heap_stats_t *stats = &ctx->qmem_heap_stats;
    qmem_heap_free_t *head = prv_list_head(ctx);
    const uint32_t required = (uint32_t)qmem_align(size);
    uint8_t *block = nullptr;

    if (required == QMEM_ALIGNMENT && head->next_offset != QMEM_HEAP_END_OF_LIST) {
        // The 8-byte case takes the front of the first region.
        qmem_heap_free_t *first = prv_region_at(ctx, head->next_offset);
        stats->alloc_iter_count++;
        block = prv_take_from_first(ctx, head, first, required);
        if (ctx->qmem_free_skip_p == first) {
            ctx->qmem_free_skip_p = head->next_offset == QMEM_HEAP_END_OF_LIST
                                        ? head
                                        : prv_region_at(ctx, head->next_offset);
        }
    } else if (head->next_offset != QMEM_HEAP_END_OF_LIST &&
               prv_region_at(ctx, head->next_offset)->size >= required) {
        // The first region fits: it is the lowest-addressed fit, found without the index.
        stats->alloc_iter_count++;
        block = prv_take_from_first(ctx, head, prv_region_at(ctx, head->next_offset), required);
        ctx->qmem_free_skip_p = head;
    } else {
        // First fit: the index finds the lowest-addressed region that is large enough.
        uint32_t offset = prv_index_first_fit(ctx, required);
        stats->alloc_iter_count++;
        if (offset != QMEM_HEAP_END_OF_LIST) {
            qmem_heap_free_t *prev = prv_index_predecessor(ctx, offset);
            block = prv_take_from_region(ctx, prev, offset, required);
            ctx->qmem_free_skip_p = prev;
        }
    }

    prv_raise_limit(ctx);
    if (block == nullptr) return nullptr;

    stats->allocated_bytes += required;
    stats->waste_bytes += required - size;
    stats->alloc_count++;
    prv_raise_peak(stats->allocated_bytes, &stats->peak_allocated_bytes);
    prv_raise_peak(stats->waste_bytes, &stats->peak_waste_bytes);
    prv_mark_block_end(ctx, block + required, true);
    return block;
}

// The commonest allocation, taken inline: nothing is put off, no collection is due before the
// limit, and the first region is larger than the block with its remainder starting in the same
// index group. The list, the index, the skip pointer, the limit and the statistics end as the
// general path leaves them. Null when that path must run.
inline void *prv_alloc_front(quoll_context_t *ctx, size_t size) {
    qmem_heap_free_t *head = prv_list_head(ctx);
    const uint32_t offset = head->next_offset;
    if (ctx->qmem_deferred_free_offset != QMEM_HEAP_END_OF_LIST || offset == QMEM_HEAP_END_OF_LIST)
        return nullptr;
    if ((ctx->init_flags & QUOLL_INIT_MEM_GC_BEFORE_LIMIT) &&
        ctx->qmem_heap_allocated_size + size >= ctx->qmem_heap_limit)
        return nullptr;
    const uint32_t required = (uint32_t)qmem_align(size);
    qmem_heap_free_t *first = prv_region_at(ctx, offset);
    if (size == 0 || !prv_front_splits(first, offset, required)) return nullptr;
    qmem_heap_free_t *rest = prv_split_front(ctx, head, first, offset, required);
    // An 8-byte block moves the skip pointer only off the region it split; a larger one that
    // the first region holds leaves it at the list head.
    if (required != QMEM_ALIGNMENT)
        ctx->qmem_free_skip_p = head;
    else if (ctx->qmem_free_skip_p == first)
        ctx->qmem_free_skip_p = rest;
    prv_raise_limit(ctx);
    qmem_heap_stats_t *stats = &ctx->qmem_heap_stats;
    stats->alloc_iter_count++;
    stats->allocated_bytes += required;
    stats->waste_bytes += required - size;
    stats->alloc_count++;
    prv_raise_peak(stats->allocated_bytes, &stats->peak_allocated_bytes);
    prv_raise_peak(stats->waste_bytes, &stats->peak_waste_bytes);
    prv_mark_block_end(ctx, (uint8_t *)first + required, true);
    return first;
}

QUOLL_HOT void *prv_alloc_with_gc(quoll_context_t *ctx, size_t size, bool ret_null_on_error) {
    if (size == 0) return nullptr;
    if ((ctx->init_flags & QUOLL_INIT_MEM_GC_BEFORE_LIMIT) &&
        ctx->qmem_heap_allocated_size + size >= ctx->qmem_heap_limit) {
        qmem_run_free_unused_memory_callbacks(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    }
    void *block = prv_alloc_raw(ctx, size);
    if (block != nullptr) return block;
    // Out of room: a low pass, then a high pass, retrying after each.
    qmem_run_free_unused_memory_callbacks(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    block = prv_alloc_raw(ctx, size);
    if (block != nullptr) return block;
    qmem_run_free_unused_memory_callbacks(QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH);
    block = prv_alloc_raw(ctx, size);
    if (block != nullptr || ret_null_on_error) return block;
    quoll_fatal(ERR_OUT_OF_MEMORY);
}

// Gives a stretch of the area back to the list after its predecessor prev (the highest region
// starting below it, or the list head): merged with prev and with the region after it when
// they touch, and the skip pointer left at prev. The region that holds the stretch is returned.
// With climb clear only the group's leaf of the index learns the new size, and the caller
// rebuilds the tree above the leaves.
QUOLL_HOT qmem_heap_free_t *prv_free_stretch_after(quoll_context_t *ctx, qmem_heap_free_t *prev,
                                                   uint8_t *block, uint32_t size_aligned,
                                                   bool climb) {
    qmem_heap_free_t *head = prv_list_head(ctx);
    const uint32_t block_offset = prv_offset_of(ctx, block);
    qmem_heap_free_t *region;
    if (prev != head && (uint8_t *)prev + prev->size == block) {
        prev->size += size_aligned;
        region = prev;
    } else {
        region = (qmem_heap_free_t *)block;
        region->next_offset = prev->next_offset;
        region->size = size_aligned;
        prev->next_offset = block_offset;
        prv_index_mark(ctx, block_offset, true);
    }
    if (region->next_offset != QMEM_HEAP_END_OF_LIST &&
        (uint8_t *)region + region->size == (uint8_t *)prv_region_at(ctx, region->next_offset)) {
        uint32_t next_offset = region->next_offset;
        qmem_heap_free_t *next = prv_region_at(ctx, next_offset);
        region->size += next->size;
        region->next_offset = next->next_offset;
        prv_index_mark(ctx, next_offset, false);
        if (climb) {
            prv_index_shrunk(ctx, next_offset);
        } else if (ctx->qmem_free_index.starts[prv_group_of(next_offset)] == 0) {
            ctx->qmem_free_index.largest[kGroups + prv_group_of(next_offset)] = 0;
        }
    }
    const uint32_t region_offset = prv_offset_of(ctx, region);
    if (climb) {
        prv_index_grown(ctx, region_offset, region->size);
    } else {
        uint32_t *leaf = &ctx->qmem_free_index.largest[kGroups + prv_group_of(region_offset)];
        if (*leaf < region->size) *leaf = region->size;
    }
    ctx->qmem_free_skip_p = prev;

    ctx->qmem_heap_allocated_size -= size_aligned;
    while (ctx->qmem_heap_allocated_size + QMEM_HEAP_LIMIT_STEP <= ctx->qmem_heap_limit)
        ctx->qmem_heap_limit -= QMEM_HEAP_LIMIT_STEP;
    return region;
}

// The list is sorted by address: the predecessor is the highest region below the block.
void prv_free_stretch(quoll_context_t *ctx, uint8_t *block, uint32_t size_aligned) {
    qmem_heap_free_t *prev = prv_index_predecessor(ctx, prv_offset_of(ctx, block));
    prv_free_stretch_after(ctx, prev, block, size_aligned, true);
}

// Sets every inner node of the index tree from its two children.
void prv_index_rebuild_tree(quoll_context_t *ctx) {
    uint32_t *largest = ctx->qmem_free_index.largest;
    for (uint32_t node = kGroups - 1; node >= 1; node--) {
        uint32_t a = largest[2 * node], b = largest[2 * node + 1];
        largest[node] = a > b ? a : b;
    }
}

// Counts one free; above_skip tells whether the block lies above the skip pointer.
inline void prv_count_free(quoll_context_t *ctx, bool above_skip, uint32_t size_aligned,
                           size_t size) {
    qmem_heap_stats_t *stats = &ctx->qmem_heap_stats;
    stats->free_iter_count++;
    if (above_skip)
        stats->skip_count++;
    else
        stats->nonskip_count++;
    stats->free_count++;
    stats->allocated_bytes -= size_aligned;
    stats->waste_bytes -= size_aligned - size;
}

void prv_free_now(quoll_context_t *ctx, void *ptr, size_t size) {
    uint8_t *block = (uint8_t *)ptr;
    const uint32_t size_aligned = (uint32_t)qmem_align(size);
    prv_count_free(ctx, block > (uint8_t *)ctx->qmem_free_skip_p, size_aligned, size);
    prv_free_stretch(ctx, block, size_aligned);
    prv_mark_block_end(ctx, block + size_aligned, false);
}

// A block whose free is put off: the next record's area offset and the size it was asked with.
struct prv_deferred_t {
    uint32_t next_offset;
    uint32_t size;
};

inline prv_deferred_t *prv_deferred_at(const quoll_context_t *ctx, uint32_t offset) {
    return (prv_deferred_t *)(prv_area(ctx) + offset);
}

void prv_defer_free(quoll_context_t *ctx, void *ptr, size_t size) {
    prv_deferred_t *record = (prv_deferred_t *)ptr;
    record->next_offset = ctx->qmem_deferred_free_offset;
    record->size = (uint32_t)size;
    ctx->qmem_deferred_free_offset = prv_offset_of(ctx, ptr);
}

// The first unit from `from` on whose map byte has the pending bit, or a unit above `high`;
// eight bytes of the map are tested at a time.
inline size_t prv_next_pending(const uint8_t *map, size_t from, size_t high) {
    constexpr uint64_t kPendingWord = 0x0202020202020202ull;
    size_t unit = from;
    while (unit <= high && (unit & 7u) != 0) {
        if (map[unit] & 2u) return unit;
        unit++;
    }
    while (unit + 8 <= QMEM_ALLOC_END_MAP_SIZE && unit <= high) {
        uint64_t word;
        memcpy(&word, map + unit, sizeof word);
        word &= kPendingWord;
        if (word != 0) return unit + ((uint32_t)__builtin_ctzll(word) >> 3);
        unit += 8;
    }
    for (; unit <= high; unit++) {
        if (map[unit] & 2u) return unit;
    }
    return high + 1;
}

// Frees the put-off blocks in address order: each walk then starts where the last one ended, so
// the whole batch costs one pass over the free list instead of one walk per block, and the list
// that results is the same as freeing them one by one. The order comes from marking each block's
// first unit in bit 1 of the allocation-end map and reading the map upwards; the bits are gone
// again when this returns.
// From this many put-off blocks on, rebuilding the index tree once costs less than carrying
// each stretch's size up the tree.
constexpr uint32_t kFlushRebuildCount = 256;

constexpr uint8_t kPending = 2u;

// Frees the blocks whose first units carry the pending bit in the map, between units low and
// high, count of them, each holding its put-off record.
void prv_free_pending(quoll_context_t *ctx, size_t low, size_t high, uint32_t count);

QUOLL_HOT void prv_flush_deferred(quoll_context_t *ctx) {
    uint8_t *map = ctx->qmem_alloc_end_map;
    size_t low = SIZE_MAX, high = 0;
    uint32_t count = 0;
    for (uint32_t offset = ctx->qmem_deferred_free_offset; offset != QMEM_HEAP_END_OF_LIST;) {
        size_t unit = (offset >> QMEM_ALIGNMENT_LOG) + 1;
        count++;
        map[unit] |= kPending;
        if (unit < low) low = unit;
        if (unit > high) high = unit;
        offset = prv_deferred_at(ctx, offset)->next_offset;
    }
    ctx->qmem_deferred_free_offset = QMEM_HEAP_END_OF_LIST;
    if (low > high) return;
    prv_free_pending(ctx, low, high, count);
}

QUOLL_HOT void prv_free_pending(quoll_context_t *ctx, size_t low, size_t high, uint32_t count) {
    uint8_t *map = ctx->qmem_alloc_end_map;
    // The batch is in address order, so each stretch's predecessor is found by walking on from
    // the one before; a large batch leaves the index tree to one rebuild at the end.
    const bool climb = count < kFlushRebuildCount;
    qmem_heap_free_t *prev =
        prv_index_predecessor(ctx, (uint32_t)((low - 1) << QMEM_ALIGNMENT_LOG));
    qmem_heap_stats_t *stats = &ctx->qmem_heap_stats;
    for (size_t unit = low; unit <= high;) {
        if (!(map[unit] & kPending)) {
            unit = prv_next_pending(map, unit + 1, high);
            if (unit > high) break;
        }
        // A run of put-off blocks that touch one another goes back to the list as one stretch,
        // which leaves the list as freeing them one by one would. Freed one by one, every block
        // of the run after the first would lie above the skip pointer that the one before it
        // left.
        uint8_t *run = ctx->heap_p + unit * QMEM_ALIGNMENT;
        uint32_t run_size = 0, run_blocks = 0;
        size_t run_waste = 0;
        while (unit <= high && (map[unit] & kPending)) {
            map[unit] = (uint8_t)(map[unit] & ~kPending);
            const size_t size = ((prv_deferred_t *)(ctx->heap_p + unit * QMEM_ALIGNMENT))->size;
            const uint32_t size_aligned = (uint32_t)qmem_align(size);
            run_size += size_aligned;
            run_waste += size_aligned - size;
            run_blocks++;
            unit += size_aligned >> QMEM_ALIGNMENT_LOG;
            map[unit] &= (uint8_t)~1u;
        }
        if (run > (uint8_t *)ctx->qmem_free_skip_p) {
            stats->skip_count += run_blocks;
        } else {
            stats->skip_count += run_blocks - 1;
            stats->nonskip_count++;
        }
        stats->free_iter_count += run_blocks;
        stats->free_count += run_blocks;
        stats->allocated_bytes -= run_size;
        stats->waste_bytes -= run_waste;
        const uint32_t run_offset = prv_offset_of(ctx, run);
        while (prev->next_offset != QMEM_HEAP_END_OF_LIST && prev->next_offset < run_offset)
            prev = prv_region_at(ctx, prev->next_offset);
        prev = prv_free_stretch_after(ctx, prev, run, run_size, climb);
    }
    if (!climb) prv_index_rebuild_tree(ctx);
}
size_t *prv_category_counter(qmem_stats_category_t category, size_t **peak_pp) {
    return qmem_stats_counter(&QUOLL_CONTEXT(qmem_heap_stats), category, peak_pp);
}

} // namespace

void qmem_heap_init(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    qmem_heap_free_t *head = prv_list_head(ctx);
    qmem_heap_free_t *region = prv_region_at(ctx, 0);
    region->next_offset = QMEM_HEAP_END_OF_LIST;
    region->size = ctx->heap_size - QMEM_ALIGNMENT;
    head->next_offset = 0;
    head->size = 0;
    ctx->qmem_free_skip_p = head;
    ctx->qmem_deferred_free_offset = QMEM_HEAP_END_OF_LIST;
    ctx->qmem_defer_free_depth = 0;
    ctx->qmem_heap_limit = QMEM_HEAP_LIMIT_STEP;
    memset(ctx->qmem_alloc_end_map, 0, sizeof(ctx->qmem_alloc_end_map));
    ctx->qmem_heap_stats.size = ctx->heap_size - QMEM_ALIGNMENT;
    prv_index_reset(ctx);
}

void qmem_heap_finalize(void) {
    qmem_pools_collect_empty();
    // Init flag 0x4 asks for a statistics report; this build prints none.
}

void *qmem_heap_alloc_block(size_t size) {
    return prv_alloc_with_gc(quoll_port_get_current_context(), size, false);
}

void *qmem_heap_alloc_block_null_on_error(size_t size) {
    return prv_alloc_with_gc(quoll_port_get_current_context(), size, true);
}

void qmem_heap_free_block(void *ptr, size_t size) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    if (ctx->qmem_defer_free_depth > 0 && size > 0) {
        prv_defer_free(ctx, ptr, size);
        return;
    }
    prv_free_now(ctx, ptr, size);
}

size_t qmem_heap_allocated_block_size(const void *ptr) {
    const uint8_t *block = (const uint8_t *)ptr;
    const uint8_t *heap = QUOLL_CONTEXT(heap_p);
    if (block < heap + QMEM_ALIGNMENT) return 0;
    const uint8_t *heap_end = heap + QUOLL_CONTEXT(heap_size);
    const uint8_t *map = QUOLL_CONTEXT(qmem_alloc_end_map);
    for (size_t k = 1;; k++) {
        const uint8_t *end = block + QMEM_ALIGNMENT * k;
        if (end > heap_end || (map[(size_t)(end - heap) >> QMEM_ALIGNMENT_LOG] & 1u)) {
            return QMEM_ALIGNMENT * k;
        }
    }
}

void *qmem_pools_alloc(size_t size) {
    (void)size;
    quoll_context_t *ctx = quoll_port_get_current_context();
    if (ctx->qmem_pool_8_p != nullptr) {
        void *chunk = ctx->qmem_pool_8_p;
        ctx->qmem_pool_8_p = *(void **)chunk;
        return chunk;
    }
    return qmem_heap_alloc_block(QMEM_ALIGNMENT);
}

void qmem_pools_free(void *ptr, size_t size) {
    (void)size;
    quoll_context_t *ctx = quoll_port_get_current_context();
    *(void **)ptr = ctx->qmem_pool_8_p;
    ctx->qmem_pool_8_p = ptr;
}

QUOLL_HOT void qmem_pools_collect_empty(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    // The pool is in the order of its frees; the chunks go back to the list in address order.
    // With no frees put off (none are outside a sweep), each chunk is marked pending in the map
    // at once instead of being linked into the put-off list first.
    if (ctx->qmem_defer_free_depth == 0 &&
        ctx->qmem_deferred_free_offset == QMEM_HEAP_END_OF_LIST) {
        uint8_t *map = ctx->qmem_alloc_end_map;
        size_t low = SIZE_MAX, high = 0;
        uint32_t count = 0;
        while (ctx->qmem_pool_8_p != nullptr) {
            void *chunk = ctx->qmem_pool_8_p;
            ctx->qmem_pool_8_p = *(void **)chunk;
            ((prv_deferred_t *)chunk)->size = QMEM_ALIGNMENT;
            size_t unit = ((size_t)((uint8_t *)chunk - ctx->heap_p) >> QMEM_ALIGNMENT_LOG);
            count++;
            map[unit] |= kPending;
            if (unit < low) low = unit;
            if (unit > high) high = unit;
        }
        if (low <= high) prv_free_pending(ctx, low, high, count);
        return;
    }
    while (ctx->qmem_pool_8_p != nullptr) {
        void *chunk = ctx->qmem_pool_8_p;
        ctx->qmem_pool_8_p = *(void **)chunk;
        prv_defer_free(ctx, chunk, QMEM_ALIGNMENT);
    }
    if (ctx->qmem_defer_free_depth == 0) prv_flush_deferred(ctx);
}

void qmem_heap_defer_frees_begin(void) {
    QUOLL_CONTEXT(qmem_defer_free_depth)++;
}

void qmem_heap_defer_frees_end(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    if (--ctx->qmem_defer_free_depth == 0 &&
        ctx->qmem_deferred_free_offset != QMEM_HEAP_END_OF_LIST)
        prv_flush_deferred(ctx);
}

void qmem_run_free_unused_memory_callbacks(qmem_free_unused_memory_severity_t severity) {
    qmem_free_unused_memory_callback_t callback = QUOLL_CONTEXT(free_unused_memory_cb);
    if (callback != nullptr) callback(severity);
    qmem_pools_collect_empty();
}

qmem_free_unused_memory_callback_t
qmem_register_free_unused_memory_callback(qmem_free_unused_memory_callback_t callback) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    qmem_free_unused_memory_callback_t previous = ctx->free_unused_memory_cb;
    ctx->free_unused_memory_cb = callback;
    return previous;
}

void qmem_unregister_free_unused_memory_callback(qmem_free_unused_memory_callback_t callback) {
    (void)callback;
    QUOLL_CONTEXT(free_unused_memory_cb) = nullptr;
}

void qmem_stats_allocate(qmem_stats_category_t category, size_t size) {
    size_t *peak_p;
    size_t *counter_p = prv_category_counter(category, &peak_p);
    if (counter_p == nullptr) return;
    *counter_p += size;
    prv_raise_peak(*counter_p, peak_p);
}

void qmem_stats_free(qmem_stats_category_t category, size_t size) {
    size_t *peak_p;
    size_t *counter_p = prv_category_counter(category, &peak_p);
    if (counter_p != nullptr) *counter_p -= size;
}

void qmem_stats_allocate_byte_code_bytes(size_t size) {
    qmem_stats_allocate(QMEM_STATS_BYTE_CODE, size);
}

// The pool is empty: the chunk comes from the heap, which may collect garbage first. This runs
// for every chunk taken after a collection has emptied the pool, so it goes to the heap at once.
QUOLL_HOT void *qmem_alloc_pool_chunk_slow(quoll_context_t *ctx, qmem_stats_category_t category) {
    void *chunk = prv_alloc_front(ctx, QMEM_ALIGNMENT);
    if (chunk == nullptr) chunk = prv_alloc_with_gc(ctx, QMEM_ALIGNMENT, false);
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(&ctx->qmem_heap_stats, category, &peak_p);
    if (counter_p != nullptr) {
        *counter_p += QMEM_ALIGNMENT;
        prv_raise_peak(*counter_p, peak_p);
    }
    return chunk;
}

// Property pairs and other records of a kind are allocated and freed by the hundred thousand:
// the context is found once for the block and its statistics.
QUOLL_HOT void *qmem_alloc_block(size_t size, qmem_stats_category_t category) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    void *block = prv_alloc_front(ctx, size);
    if (block == nullptr) block = prv_alloc_with_gc(ctx, size, false);
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(&ctx->qmem_heap_stats, category, &peak_p);
    if (counter_p != nullptr) {
        *counter_p += size;
        prv_raise_peak(*counter_p, peak_p);
    }
    return block;
}

bool qmem_grow_block(void *ptr, size_t size, size_t new_size, qmem_stats_category_t category) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    const uint32_t old_aligned = (uint32_t)qmem_align(size);
    const uint32_t new_aligned = (uint32_t)qmem_align(new_size);
    if (new_size < size || ctx->qmem_deferred_free_offset != QMEM_HEAP_END_OF_LIST) return false;
    const uint32_t more = new_aligned - old_aligned;
    if (more != 0) {
        // Where an allocation would run a collection first, the ordinary path runs it.
        if ((ctx->init_flags & QUOLL_INIT_MEM_GC_BEFORE_LIMIT) &&
            ctx->qmem_heap_allocated_size + more >= ctx->qmem_heap_limit)
            return false;
        const uint32_t end_offset = prv_offset_of(ctx, (uint8_t *)ptr + old_aligned);
        const uint32_t unit = prv_unit_of(end_offset);
        if (end_offset >= ctx->heap_size - QMEM_ALIGNMENT ||
            !(ctx->qmem_free_index.starts[unit / kGroupUnits] & (1ull << (unit % kGroupUnits))))
            return false;
        qmem_heap_free_t *region = prv_region_at(ctx, end_offset);
        if (region->size < more) return false;
        qmem_heap_free_t *prev = prv_index_predecessor(ctx, end_offset);
        if (ctx->qmem_free_skip_p == region) ctx->qmem_free_skip_p = prev;
        prv_take_from_region(ctx, prev, end_offset, more);
        prv_raise_limit(ctx);
        prv_mark_block_end(ctx, (uint8_t *)ptr + old_aligned, false);
        prv_mark_block_end(ctx, (uint8_t *)ptr + new_aligned, true);
    }
    qmem_heap_stats_t *stats = &ctx->qmem_heap_stats;
    stats->allocated_bytes += more;
    stats->waste_bytes = stats->waste_bytes + (new_aligned - new_size) - (old_aligned - size);
    prv_raise_peak(stats->allocated_bytes, &stats->peak_allocated_bytes);
    prv_raise_peak(stats->waste_bytes, &stats->peak_waste_bytes);
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(stats, category, &peak_p);
    if (counter_p != nullptr) {
        *counter_p += new_size - size;
        prv_raise_peak(*counter_p, peak_p);
    }
    return true;
}

QUOLL_HOT void qmem_free_block(void *ptr, size_t size, qmem_stats_category_t category) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    size_t *peak_p;
    size_t *counter_p = qmem_stats_counter(&ctx->qmem_heap_stats, category, &peak_p);
    if (counter_p != nullptr) *counter_p -= size;
    if (ctx->qmem_defer_free_depth > 0 && size > 0) {
        prv_defer_free(ctx, ptr, size);
        return;
    }
    prv_free_now(ctx, ptr, size);
}

void *quoll_heap_alloc(size_t size) {
    return qmem_heap_alloc_block_null_on_error(size);
}

void quoll_heap_free(void *mem_p, size_t size) {
    qmem_heap_free_block(mem_p, size);
}

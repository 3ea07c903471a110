// Property hashmap: an open-addressing index at the head of a long property list.
#include "js/engine/ecma_property_hashmap.h"

#include "js/engine/ecma_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/qmem_heap.h"

namespace {

// Probe steps by the low three bits of the hash; all odd, so a probe visits every slot.
const uint8_t ecma_property_hashmap_steps[8] = {3, 5, 7, 11, 13, 17, 19, 23};

// Capacities start here and only double, so they stay powers of two. The index masks, the bit
// count in prv_start_index and the division by 8 for the bit bytes all depend on that.
constexpr uint32_t ECMA_PROPERTY_HASHMAP_MIN_CAPACITY = 32;
constexpr uint32_t ECMA_PROPERTY_HASHMAP_MAX_DIRECT_CAPACITY = 65536;

// One block holds the header, then one compressed pair pointer per slot, then one bit per slot.
inline qmem_cpointer_t *prv_pairs(ecma_property_hashmap_t *h) {
    return (qmem_cpointer_t *)(h + 1);
}

inline uint8_t *prv_bits(ecma_property_hashmap_t *h) {
    return (uint8_t *)(prv_pairs(h) + h->max_property_count);
}

// The bit's meaning depends on the pointer. With a pointer, it tells which of the pair's two
// properties the slot stands for. With a null pointer, 0 means never used and 1 means deleted.
inline bool prv_bit(ecma_property_hashmap_t *h, uint32_t i) {
    return (prv_bits(h)[i >> 3] >> (i & 7)) & 1u;
}

inline void prv_set_bit(ecma_property_hashmap_t *h, uint32_t i, bool value) {
    uint8_t mask = (uint8_t)(1u << (i & 7));
    if (value)
        prv_bits(h)[i >> 3] |= mask;
    else
        prv_bits(h)[i >> 3] &= (uint8_t)~mask;
}

// The first slot of a name's probe path. The hash is spread over the whole table first: array
// index names hash to their own values, and taken as they stand they would fill one run of
// neighbouring slots that every other name's probe then has to walk across.
inline uint32_t prv_start_index(ecma_property_hashmap_t *h, uint32_t hash) {
    // The product wraps at 32 bits and its top bits give the slot. With 32 slots, hashes 1, 2 and
    // 3 start at slots 19, 7 and 27.
    uint32_t bits = (uint32_t)__builtin_ctz(h->max_property_count);
    return (uint32_t)((hash * 2654435769u) >> (32 - bits));
}

inline uint32_t prv_step(uint32_t hash) {
    return ecma_property_hashmap_steps[hash & 7];
}

// Valid only while the list is headed by a hashmap, which is not checked here.
inline ecma_property_hashmap_t *prv_hashmap_of(ecma_object_t *obj) {
    return (ecma_property_hashmap_t *)ecma_get_property_list(obj);
}

// Puts one slot into the first empty entry of its probe path (never used or deleted).
void prv_place(ecma_property_hashmap_t *h, uint32_t hash, ecma_property_pair_t *pair_p,
               uint32_t index, bool count) {
    // The loop ends only at an empty slot, so the table must have one.
    uint32_t mask = h->max_property_count - 1;
    uint32_t i = prv_start_index(h, hash);
    uint32_t step = prv_step(hash);
    qmem_cpointer_t *pairs = prv_pairs(h);
    while (pairs[i] != 0) i = (i + step) & mask;
    // The bit is read before it is overwritten below: filling a deleted slot uses up a free slot
    // but not a never-used one. Creation passes false because it sets both counts in advance.
    if (count) {
        if (!prv_bit(h, i)) h->null_count--;
        h->unused_count--;
    }
    pairs[i] = qmem_compress_pointer(pair_p);
    prv_set_bit(h, i, index != 0);
}

} // namespace

size_t ecma_property_hashmap_size(uint32_t capacity) {
    return sizeof(ecma_property_hashmap_t) + capacity * sizeof(qmem_cpointer_t) + capacity / 8;
}

void ecma_property_hashmap_create(ecma_object_t *obj) {
    // Every early return in this function leaves the object with its plain list, since the index
    // only speeds up lookups.
    if (QUOLL_CONTEXT(ecma_prop_hashmap_alloc_state) != 0) return;
    ecma_property_header_t *list = ecma_get_property_list(obj);
    if (list == nullptr || ecma_property_list_has_hashmap(list)) return;

    uint32_t count = 0;
    for (ecma_property_header_t *p = list; p != nullptr;
         p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        for (int i = 0; i < 2; i++) {
            // A pair has two property places, and one of them may be empty, so places are counted
            // rather than pairs.
            if (ecma_property_get_type(p->types[i]) != ECMA_PROPERTY_TYPE_SPECIAL) count++;
        }
    }
    if (count < ECMA_PROPERTY_HASHMAP_MINIMUM_SIZE) return;

    // Leaves about a third of the slots free: 21 properties need 31 and fit in 32, while 22 need
    // 33 and get 64.
    uint32_t capacity = ECMA_PROPERTY_HASHMAP_MIN_CAPACITY;
    while (capacity < count + count / 2) capacity <<= 1;
    size_t size = ecma_property_hashmap_size(capacity);
    ecma_property_hashmap_t *h =
        (ecma_property_hashmap_t *)qmem_heap_alloc_block_null_on_error(size);
    if (h == nullptr) return;
    qmem_stats_allocate(QMEM_STATS_PROPERTY, size);

    uint8_t shift = 0;
    // Stays 0 up to 65536 slots; 131072 slots give 1.
    for (uint32_t c = capacity; c > ECMA_PROPERTY_HASHMAP_MAX_DIRECT_CAPACITY; c >>= 1) shift++;
    h->header.types[0] = ECMA_PROPERTY_TYPE_SPECIAL;
    h->header.types[1] = shift;
    // The old list hangs behind the hashmap, so walking the list and freeing the hashmap can both
    // still reach it.
    h->header.next_property_cp = obj->u1_cp;
    h->max_property_count = capacity;
    h->null_count = capacity - count;
    h->unused_count = capacity - count;
    qmem_cpointer_t *pairs = prv_pairs(h);
    // The new block's contents are not relied on. Both pointer and bit must be zero for a slot to
    // count as never used, which is what stops a probe.
    for (uint32_t i = 0; i < capacity; i++) pairs[i] = 0;
    uint8_t *bits = prv_bits(h);
    for (uint32_t i = 0; i < capacity / 8; i++) bits[i] = 0;

    for (ecma_property_header_t *p = list; p != nullptr;
         p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            if (ecma_property_get_type(pair->types[i]) == ECMA_PROPERTY_TYPE_SPECIAL) continue;
            uint32_t hash = ecma_string_get_property_name_hash(pair->types[i], pair->names_cp[i]);
            prv_place(h, hash, pair, i, false);
        }
    }
    // Linked in only once it is complete.
    obj->u1_cp = qmem_compress_pointer(h);
}

void ecma_property_hashmap_free(ecma_object_t *obj) {
    ecma_property_hashmap_t *h = prv_hashmap_of(obj);
    // The plain list becomes the head again before the block that points to it is released.
    obj->u1_cp = h->header.next_property_cp;
    size_t size = ecma_property_hashmap_size(h->max_property_count);
    qmem_free_block(h, size, QMEM_STATS_PROPERTY);
}

// The pair must already be in the object's list, because the rebuild below finds the new property
// only by walking that list.
void ecma_property_hashmap_insert(ecma_object_t *obj, ecma_string_t *name_p,
                                  ecma_property_pair_t *pair_p, uint32_t index) {
    ecma_property_hashmap_t *h = prv_hashmap_of(obj);
    if (h->null_count < h->max_property_count / 8) {
        // Too few never-used entries keep probes short: index the list (with the new
        // property) afresh.
        ecma_property_hashmap_free(obj);
        // This may leave no hashmap at all, if there are now too few properties or no memory.
        ecma_property_hashmap_create(obj);
        return;
    }
    prv_place(h, ecma_string_hash(name_p), pair_p, index, true);
}

ecma_property_hashmap_delete_status
ecma_property_hashmap_delete(ecma_object_t *obj, uint16_t name_cp, ecma_property_t *prop_p) {
    ecma_property_hashmap_t *h = prv_hashmap_of(obj);
    h->unused_count++;
    // With 32 slots this happens at 25 free ones. The entry has not been removed yet, so the
    // caller must drop or rebuild the table before the next lookup.
    if (h->unused_count > h->max_property_count / 4 * 3)
        return ECMA_PROPERTY_HASHMAP_DELETE_RECREATE_HASHMAP;

    // The hash comes from the property's type and name, so both must still be intact when this is
    // called.
    uint32_t hash = ecma_string_get_property_name_hash(*prop_p, name_cp);
    uint32_t mask = h->max_property_count - 1;
    uint32_t i = prv_start_index(h, hash);
    uint32_t step = prv_step(hash);
    qmem_cpointer_t *pairs = prv_pairs(h);
    ecma_property_pair_t *pair = ecma_property_pair_of(prop_p);
    qmem_cpointer_t pair_cp = qmem_compress_pointer(pair);
    uint32_t index = ecma_property_slot_index(prop_p);
    for (;;) {
        // Two properties of one pair share the same pointer, and only the bit tells them apart.
        if (pairs[i] == pair_cp && prv_bit(h, i) == (index != 0)) {
            pairs[i] = 0;
            // Marks the slot as deleted, not never used. Otherwise probes for names placed beyond
            // it would stop here and miss them.
            prv_set_bit(h, i, true);
            return ECMA_PROPERTY_HASHMAP_DELETE_HAS_HASHMAP;
        }
        if (pairs[i] == 0 && !prv_bit(h, i)) return ECMA_PROPERTY_HASHMAP_DELETE_HAS_HASHMAP;
        i = (i + step) & mask;
    }
}

// A miss ends only at a never-used slot. Insertion keeps some of these by rebuilding when they
// fall below an eighth of the capacity.
ecma_property_t *ecma_property_hashmap_find(ecma_property_hashmap_t *h, ecma_string_t *name_p) {
    uint32_t hash = ecma_string_hash(name_p);
    uint32_t mask = h->max_property_count - 1;
    uint32_t i = prv_start_index(h, hash);
    uint32_t step = prv_step(hash);
    qmem_cpointer_t *pairs = prv_pairs(h);
    for (;;) {
        // A deleted slot is stepped over, because the name may have been placed further along the
        // path.
        if (pairs[i] == 0) {
            if (!prv_bit(h, i)) return nullptr;
        } else {
            ecma_property_pair_t *pair = qmem_get_pointer<ecma_property_pair_t>(pairs[i]);
            uint32_t index = prv_bit(h, i) ? 1 : 0;
            // Different names can share a path, so the name itself is compared before the slot is
            // accepted.
            if (ecma_string_compare_to_property_name(pair->types[index], pair->names_cp[index],
                                                     name_p))
                return &pair->types[index];
        }
        i = (i + step) & mask;
    }
}

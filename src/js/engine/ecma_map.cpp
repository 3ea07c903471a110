// Map objects: an insertion-ordered key/value store with a hash index beside it, keys compared
// by SameValueZero.
//
// The entries stay in the order they were set: a new key is appended, a deleted one leaves a
// hole that a later compaction closes, keeping the order of the rest. The index (bucket heads
// and a link per entry) only finds entries, so a lookup costs the same at 16 entries as at
// thousands, and the store never grows by copying itself: it adds segments.
#include "js/engine/ecma_map.h"

#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t ECMA_MAP_SEGMENT_LOG = 2;
static_assert(ECMA_MAP_SEGMENT_ENTRIES == 1u << ECMA_MAP_SEGMENT_LOG);
constexpr uint32_t ECMA_MAP_PAGE_LOG = 5;
static_assert(ECMA_MAP_PAGE_ELEMENTS == 1u << ECMA_MAP_PAGE_LOG);
constexpr uint32_t ECMA_MAP_FIRST_TABLE_LOG = 2;
// Entry numbers are u16 and count from 1: the heap can never hold more entries than that.
static_assert(QMEM_HEAP_MAX_SIZE / sizeof(ecma_map_entry_t) < 0xFFFFu);

ecma_map_storage_t *prv_storage(ecma_object_t *map_p) {
    return (ecma_map_storage_t *)ecma_get_pointer_from_value(((ecma_class_object_t *)map_p)->value);
}

inline uint8_t *prv_block(const uint8_t *heap_p, qmem_cpointer_t cp) {
    return (uint8_t *)heap_p + ((size_t)cp << QMEM_ALIGNMENT_LOG);
}

// The bytes of a segment of that many entries: the entries, then their links.
size_t prv_segment_size(uint32_t capacity) {
    return qmem_align((size_t)capacity * (sizeof(ecma_map_entry_t) + sizeof(uint16_t)));
}

// Tables: up to a page, one block of 2^log u16 (never fewer than four); past it, a directory of
// 2^(log - page log) page pointers and the pages.
size_t prv_u16_block_size(uint32_t elements) {
    return qmem_align((size_t)(elements < 4 ? 4 : elements) * sizeof(uint16_t));
}

// A table of the store: its block and its length's logarithm.
struct ecma_map_table_t {
    qmem_cpointer_t &root_cp;
    uint8_t &log;
};
ecma_map_table_t prv_segments(ecma_map_storage_t *storage_p) {
    return {storage_p->segments_cp, storage_p->segments_log};
}
ecma_map_table_t prv_buckets(ecma_map_storage_t *storage_p) {
    return {storage_p->buckets_cp, storage_p->buckets_log};
}

inline uint16_t *prv_table_slot(const uint8_t *heap_p, qmem_cpointer_t root_cp, uint32_t log,
                                uint32_t i) {
    uint16_t *root_p = (uint16_t *)prv_block(heap_p, root_cp);
    if (log <= ECMA_MAP_PAGE_LOG) return root_p + i;
    return (uint16_t *)prv_block(heap_p, root_p[i >> ECMA_MAP_PAGE_LOG]) +
           (i & (ECMA_MAP_PAGE_ELEMENTS - 1));
}
inline uint16_t *prv_table_slot(const uint8_t *heap_p, const ecma_map_table_t *table_p,
                                uint32_t i) {
    return prv_table_slot(heap_p, table_p->root_cp, table_p->log, i);
}
inline uint16_t *prv_segment_slot(const uint8_t *heap_p, const ecma_map_storage_t *storage_p,
                                  uint32_t i) {
    return prv_table_slot(heap_p, storage_p->segments_cp, storage_p->segments_log, i);
}
inline uint16_t *prv_bucket_slot(const uint8_t *heap_p, const ecma_map_storage_t *storage_p,
                                 uint32_t i) {
    return prv_table_slot(heap_p, storage_p->buckets_cp, storage_p->buckets_log, i);
}

uint16_t *prv_alloc_u16_block(uint32_t elements, bool zero) {
    size_t size = prv_u16_block_size(elements);
    uint16_t *block_p = (uint16_t *)qmem_alloc_block(size, QMEM_STATS_OBJECT);
    if (zero) memset(block_p, 0, size);
    return block_p;
}

// Doubles the table (or makes it, with 2^ECMA_MAP_FIRST_TABLE_LOG elements); new elements are
// zero when asked. A collection that an allocation runs sees the table as it was until the
// last step.
void prv_table_grow(ecma_map_table_t table, bool zero) {
    ecma_map_table_t *table_p = &table;
    if (table_p->root_cp == 0) {
        table_p->root_cp =
            qmem_compress_pointer(prv_alloc_u16_block(1u << ECMA_MAP_FIRST_TABLE_LOG, zero));
        table_p->log = (uint8_t)ECMA_MAP_FIRST_TABLE_LOG;
        return;
    }
    uint32_t old_size = 1u << table_p->log;
    uint16_t *old_p = qmem_get_pointer<uint16_t>(table_p->root_cp);
    if (table_p->log < ECMA_MAP_PAGE_LOG) {
        uint16_t *block_p = prv_alloc_u16_block(2 * old_size, zero);
        memcpy(block_p, old_p, old_size * sizeof(uint16_t));
        table_p->root_cp = qmem_compress_pointer(block_p);
        table_p->log++;
        qmem_free_block(old_p, prv_u16_block_size(old_size), QMEM_STATS_OBJECT);
        return;
    }
    // A directory twice as long, with new pages for its second half.
    uint32_t old_pages = table_p->log == ECMA_MAP_PAGE_LOG ? 1 : old_size >> ECMA_MAP_PAGE_LOG;
    uint16_t *directory_p = prv_alloc_u16_block(2 * old_pages, false);
    if (table_p->log == ECMA_MAP_PAGE_LOG)
        directory_p[0] = table_p->root_cp; // the one block becomes the first page
    else
        memcpy(directory_p, old_p, old_pages * sizeof(uint16_t));
    for (uint32_t page = old_pages; page < 2 * old_pages; page++) {
        // Until the table takes the new directory, it is the only thing that holds these.
        directory_p[page] =
            qmem_compress_pointer(prv_alloc_u16_block(ECMA_MAP_PAGE_ELEMENTS, zero));
    }
    if (table_p->log > ECMA_MAP_PAGE_LOG)
        qmem_free_block(old_p, prv_u16_block_size(old_pages), QMEM_STATS_OBJECT);
    table_p->root_cp = qmem_compress_pointer(directory_p);
    table_p->log++;
}

void prv_table_free(ecma_map_table_t table) {
    ecma_map_table_t *table_p = &table;
    if (table_p->root_cp == 0) return;
    uint16_t *root_p = qmem_get_pointer<uint16_t>(table_p->root_cp);
    uint32_t size = 1u << table_p->log;
    if (table_p->log <= ECMA_MAP_PAGE_LOG) {
        qmem_free_block(root_p, prv_u16_block_size(size), QMEM_STATS_OBJECT);
    } else {
        uint32_t pages = size >> ECMA_MAP_PAGE_LOG;
        for (uint32_t page = 0; page < pages; page++)
            qmem_free_block(qmem_get_pointer<uint16_t>(root_p[page]),
                            prv_u16_block_size(ECMA_MAP_PAGE_ELEMENTS), QMEM_STATS_OBJECT);
        qmem_free_block(root_p, prv_u16_block_size(pages), QMEM_STATS_OBJECT);
    }
    table_p->root_cp = 0;
    table_p->log = 0;
}

uint32_t prv_first_capacity(const ecma_map_storage_t *storage_p) {
    return storage_p->first_segment_cp == 0 ? 0 : 1u << storage_p->first_segment_log;
}

// Entries there is room for: the first segment alone, or every segment of the table.
uint32_t prv_capacity(const ecma_map_storage_t *storage_p) {
    if (storage_p->segments_count == 0) return prv_first_capacity(storage_p);
    return (uint32_t)storage_p->segments_count << ECMA_MAP_SEGMENT_LOG;
}

uint8_t *prv_segment(const uint8_t *heap_p, const ecma_map_storage_t *storage_p, uint32_t index) {
    if (index == 0) return prv_block(heap_p, storage_p->first_segment_cp);
    return prv_block(heap_p, *prv_segment_slot(heap_p, storage_p, index));
}

// Where entry i and its link lie.
struct ecma_map_place_t {
    ecma_map_entry_t *entry_p;
    uint16_t *link_p;
};

inline ecma_map_place_t prv_place(const uint8_t *heap_p, const ecma_map_storage_t *storage_p,
                                  uint32_t i) {
    uint32_t segment = i >> ECMA_MAP_SEGMENT_LOG;
    uint32_t offset = i & (ECMA_MAP_SEGMENT_ENTRIES - 1);
    uint32_t capacity = storage_p->segments_count == 0 ? 1u << storage_p->first_segment_log
                                                       : ECMA_MAP_SEGMENT_ENTRIES;
    uint8_t *segment_p = prv_segment(heap_p, storage_p, segment);
    return {(ecma_map_entry_t *)segment_p + offset,
            (uint16_t *)(segment_p + capacity * sizeof(ecma_map_entry_t)) + offset};
}
ecma_map_place_t prv_place(const ecma_map_storage_t *storage_p, uint32_t i) {
    return prv_place(QUOLL_CONTEXT(heap_p), storage_p, i);
}

// A hash that agrees with SameValueZero: strings by their text's hash (equal texts have equal
// hashes, whichever form holds them), numbers by value (-0 as +0, every NaN alike, an integral
// double as the integer), anything else by identity; mixed so that its low bits, which pick the
// bucket, depend on all of it.
uint32_t prv_hash(ecma_value_t key) {
    uint32_t h;
    if (ecma_is_value_string(key)) {
        h = 0x9e37u ^ ecma_string_hash(ecma_get_string_from_value(key));
    } else if (ecma_is_value_integer_number(key)) {
        h = (uint32_t)ecma_get_integer_from_value(key);
    } else if (ecma_is_value_float_number(key)) {
        double d = ecma_get_float_from_value(key);
        if (std::isnan(d)) {
            h = 0x7ff80000u;
        } else if (d >= (double)ECMA_INTEGER_NUMBER_MIN && d <= (double)ECMA_INTEGER_NUMBER_MAX &&
                   d == (double)(int32_t)d) {
            h = (uint32_t)(int32_t)d; // -0 lands here as 0
        } else {
            uint64_t bits;
            memcpy(&bits, &d, sizeof(bits));
            h = (uint32_t)bits ^ (uint32_t)(bits >> 32);
        }
    } else {
        h = key;
    }
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

inline uint16_t *prv_head(const uint8_t *heap_p, const ecma_map_storage_t *storage_p,
                          uint32_t hash) {
    return prv_bucket_slot(heap_p, storage_p, hash & ((1u << storage_p->buckets_log) - 1));
}

// The Map behind this, or null with the TypeError raised.
ecma_object_t *prv_this_map(ecma_value_t this_arg) {
    if (ecma_is_map(this_arg)) return ecma_get_object_from_value(this_arg);
    ecma_raise_type_error("Expected a Map object.");
    return nullptr;
}

// SameValueZero: strings by content, numbers by value with NaN equal to NaN and +0 to -0,
// everything else by identity.
bool prv_same_value_zero_slow(ecma_value_t x, ecma_value_t y) {
    if (ecma_is_value_number(x) && ecma_is_value_number(y)) {
        double a = ecma_get_number_from_value(x);
        double b = ecma_get_number_from_value(y);
        return a == b || (ecma_number_is_nan(a) && ecma_number_is_nan(b));
    }
    if (ecma_is_value_string(x) && ecma_is_value_string(y))
        return ecma_compare_ecma_strings(ecma_get_string_from_value(x),
                                         ecma_get_string_from_value(y));
    return false;
}
// The same word, or two words that may hold equal values in other forms: two heap strings, or
// two numbers of which one at least is a heap number.
inline bool prv_same_value_zero(ecma_value_t x, ecma_value_t y) {
    if (x == y) return true;
    if (ecma_is_value_heap_string(x)) {
        // Two texts of different hashes differ: most keys of one chain are told apart here.
        return ecma_is_value_heap_string(y) &&
               ecma_get_string_from_value(x)->hash == ecma_get_string_from_value(y)->hash &&
               prv_same_value_zero_slow(x, y);
    }
    if (ecma_is_value_float_number(x) || ecma_is_value_float_number(y))
        return prv_same_value_zero_slow(x, y);
    return false;
}

// The entry number (from 0) of key, or -1; *previous_p gets the entry before it in its bucket's
// chain (-1 when it heads the chain).
int32_t prv_find(const ecma_map_storage_t *storage_p, ecma_value_t key, int32_t *previous_p) {
    const uint8_t *heap_p = QUOLL_CONTEXT(heap_p);
    *previous_p = -1;
    if (storage_p->buckets_cp == 0) {
        for (uint32_t i = 0; i < storage_p->used; i++) {
            ecma_value_t entry_key = prv_place(heap_p, storage_p, i).entry_p->key;
            if (!ecma_is_value_array_hole(entry_key) && prv_same_value_zero(entry_key, key))
                return (int32_t)i;
        }
        return -1;
    }
    uint16_t next = *prv_head(heap_p, storage_p, prv_hash(key));
    while (next != 0) {
        uint32_t i = next - 1u;
        ecma_map_place_t place = prv_place(heap_p, storage_p, i);
        if (prv_same_value_zero(place.entry_p->key, key)) return (int32_t)i;
        *previous_p = (int32_t)i;
        next = *place.link_p;
    }
    return -1;
}

// Puts entry i at the head of its bucket's chain.
void prv_link(const uint8_t *heap_p, ecma_map_storage_t *storage_p, uint32_t i) {
    ecma_map_place_t place = prv_place(heap_p, storage_p, i);
    uint16_t *head_p = prv_head(heap_p, storage_p, prv_hash(place.entry_p->key));
    *place.link_p = *head_p;
    *head_p = (uint16_t)(i + 1);
}

// Empties every chain and links the live entries anew (their numbers have changed).
void prv_relink_all(ecma_map_storage_t *storage_p) {
    const uint8_t *heap_p = QUOLL_CONTEXT(heap_p);
    uint32_t buckets = 1u << storage_p->buckets_log;
    for (uint32_t b = 0; b < buckets; b++) *prv_bucket_slot(heap_p, storage_p, b) = 0;
    for (uint32_t i = 0; i < storage_p->used; i++) {
        if (!ecma_is_value_array_hole(prv_place(heap_p, storage_p, i).entry_p->key))
            prv_link(heap_p, storage_p, i);
    }
}

// Keeps the index up with the entries written: made once they pass the entries walked, and
// doubled (each chain split between its bucket and the new one) whenever the load passes
// ECMA_MAP_BUCKET_LOAD.
void prv_grow_index(ecma_map_storage_t *storage_p) {
    if (storage_p->used <= ECMA_MAP_LINEAR_ENTRIES) return;
    if (storage_p->buckets_cp == 0) {
        prv_table_grow(prv_buckets(storage_p), true);
        prv_relink_all(storage_p);
        return;
    }
    uint32_t buckets = 1u << storage_p->buckets_log;
    if (storage_p->used <= ECMA_MAP_BUCKET_LOAD * buckets) return;
    prv_table_grow(prv_buckets(storage_p), true);
    const uint8_t *heap_p = QUOLL_CONTEXT(heap_p);
    for (uint32_t b = 0; b < buckets; b++) {
        uint16_t *head_p = prv_bucket_slot(heap_p, storage_p, b);
        uint16_t *high_p = prv_bucket_slot(heap_p, storage_p, b + buckets);
        uint16_t next = *head_p;
        *head_p = 0;
        while (next != 0) {
            ecma_map_place_t place = prv_place(heap_p, storage_p, next - 1u);
            uint16_t after = *place.link_p;
            uint16_t *to_p = (prv_hash(place.entry_p->key) & buckets) ? high_p : head_p;
            *place.link_p = *to_p;
            *to_p = next;
            next = after;
        }
    }
}

void prv_free_segments(ecma_map_storage_t *storage_p, uint32_t from) {
    const uint8_t *heap_p = QUOLL_CONTEXT(heap_p);
    for (uint32_t s = from; s < storage_p->segments_count; s++)
        qmem_free_block(prv_segment(heap_p, storage_p, s),
                        prv_segment_size(ECMA_MAP_SEGMENT_ENTRIES), QMEM_STATS_OBJECT);
    if (from > 1) {
        storage_p->segments_count = (uint16_t)from;
        return;
    }
    // One segment left (or none): the table goes, the first segment stands alone again.
    prv_table_free(prv_segments(storage_p));
    storage_p->segments_count = 0;
    if (from == 0) storage_p->first_segment_cp = 0;
}

// Releases every entry and frees every block but the header.
void prv_free_all(ecma_map_storage_t *storage_p) {
    for (uint32_t i = 0; i < storage_p->used; i++) {
        ecma_map_entry_t *entry_p = prv_place(storage_p, i).entry_p;
        if (ecma_is_value_array_hole(entry_p->key)) continue;
        ecma_free_value_if_not_object(entry_p->key);
        ecma_free_value_if_not_object(entry_p->value);
    }
    prv_table_free(prv_buckets(storage_p));
    if (storage_p->segments_count != 0) {
        prv_free_segments(storage_p, 0);
    } else if (storage_p->first_segment_cp != 0) {
        qmem_free_block(prv_segment(QUOLL_CONTEXT(heap_p), storage_p, 0),
                        prv_segment_size(prv_first_capacity(storage_p)), QMEM_STATS_OBJECT);
    }
    memset(storage_p, 0, sizeof(*storage_p));
}

// Closes the holes of deleted entries, keeping the order of the rest, frees the segments no
// longer needed and links the entries anew under their new numbers.
void prv_compact(ecma_map_storage_t *storage_p) {
    const uint8_t *heap_p = QUOLL_CONTEXT(heap_p);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < storage_p->used; i++) {
        ecma_map_entry_t *entry_p = prv_place(heap_p, storage_p, i).entry_p;
        if (ecma_is_value_array_hole(entry_p->key)) continue;
        if (kept != i) *prv_place(heap_p, storage_p, kept).entry_p = *entry_p;
        kept++;
    }
    storage_p->used = (uint16_t)kept;
    if (storage_p->segments_count != 0) {
        uint32_t needed = (kept + ECMA_MAP_SEGMENT_ENTRIES - 1) >> ECMA_MAP_SEGMENT_LOG;
        if (needed < 1) needed = 1;
        if (needed < storage_p->segments_count) prv_free_segments(storage_p, needed);
    }
    if (storage_p->buckets_cp != 0) prv_relink_all(storage_p);
}

// Makes room for one more entry at the end: the first segment doubles (moved) until it is a
// whole segment, then segments are added; a store with enough holes is compacted instead.
void prv_make_room(ecma_map_storage_t *storage_p) {
    if (storage_p->used < prv_capacity(storage_p)) return;
    uint32_t holes = (uint32_t)storage_p->used - storage_p->size;
    if (holes != 0 && holes * 32 >= storage_p->used) {
        prv_compact(storage_p);
        if (storage_p->used < prv_capacity(storage_p)) return;
    }
    uint32_t first = prv_first_capacity(storage_p);
    if (storage_p->segments_count == 0 && first < ECMA_MAP_SEGMENT_ENTRIES) {
        uint32_t capacity = first == 0 ? ECMA_MAP_FIRST_SEGMENT_ENTRIES : 2 * first;
        uint8_t *segment_p =
            (uint8_t *)qmem_alloc_block(prv_segment_size(capacity), QMEM_STATS_OBJECT);
        if (first != 0) {
            uint8_t *old_p = prv_segment(QUOLL_CONTEXT(heap_p), storage_p, 0);
            memcpy(segment_p, old_p, first * sizeof(ecma_map_entry_t));
            memcpy(segment_p + capacity * sizeof(ecma_map_entry_t),
                   old_p + first * sizeof(ecma_map_entry_t), first * sizeof(uint16_t));
            qmem_free_block(old_p, prv_segment_size(first), QMEM_STATS_OBJECT);
        }
        storage_p->first_segment_cp = qmem_compress_pointer(segment_p);
        uint32_t log = 0;
        while ((1u << log) < capacity) log++;
        storage_p->first_segment_log = (uint8_t)log;
        return;
    }
    // A whole segment more, in the table (made, or doubled, first).
    uint32_t count = storage_p->segments_count == 0 ? 1 : storage_p->segments_count;
    if (storage_p->segments_cp == 0 || count + 1 > (1u << storage_p->segments_log)) {
        prv_table_grow(prv_segments(storage_p), false);
        if (count == 1)
            *prv_segment_slot(QUOLL_CONTEXT(heap_p), storage_p, 0) = storage_p->first_segment_cp;
    }
    uint8_t *segment_p =
        (uint8_t *)qmem_alloc_block(prv_segment_size(ECMA_MAP_SEGMENT_ENTRIES), QMEM_STATS_OBJECT);
    *prv_segment_slot(QUOLL_CONTEXT(heap_p), storage_p, count) = qmem_compress_pointer(segment_p);
    storage_p->segments_count = (uint16_t)(count + 1);
}

} // namespace

ecma_value_t ecma_op_map_create(void) {
    ecma_object_t *proto_p = ecma_builtin_get(ECMA_BUILTIN_ID_MAP_PROTOTYPE);
    ecma_object_t *map_p =
        ecma_create_object(proto_p, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto_p);
    ecma_map_storage_t *storage_p =
        (ecma_map_storage_t *)qmem_alloc_block(sizeof(ecma_map_storage_t), QMEM_STATS_OBJECT);
    memset(storage_p, 0, sizeof(*storage_p));
    ecma_class_object_t *class_p = (ecma_class_object_t *)map_p;
    class_p->class_id = LIT_MAGIC_STRING_Map;
    class_p->extra_info = 0;
    class_p->value = ecma_make_pointer_value(storage_p);
    return ecma_make_object_value(map_p);
}

bool ecma_is_map(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_object_class_is(ecma_get_object_from_value(value), LIT_MAGIC_STRING_Map);
}

ecma_value_t ecma_op_map_size(ecma_value_t this_arg) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    return ecma_make_uint32_value(prv_storage(map_p)->size);
}

ecma_value_t ecma_op_map_get(ecma_value_t this_arg, ecma_value_t key) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    int32_t previous;
    int32_t i = prv_find(storage_p, key, &previous);
    if (i < 0) return ECMA_VALUE_UNDEFINED;
    return ecma_copy_value(prv_place(storage_p, (uint32_t)i).entry_p->value);
}

ecma_value_t ecma_op_map_has(ecma_value_t this_arg, ecma_value_t key) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    int32_t previous;
    return ecma_make_boolean_value(prv_find(prv_storage(map_p), key, &previous) >= 0);
}

ecma_value_t ecma_op_map_set(ecma_value_t this_arg, ecma_value_t key, ecma_value_t value) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    int32_t previous;
    int32_t found = prv_find(storage_p, key, &previous);
    if (found >= 0) {
        ecma_map_entry_t *entry_p = prv_place(storage_p, (uint32_t)found).entry_p;
        ecma_value_t old = entry_p->value;
        entry_p->value = ecma_copy_value_if_not_object(value);
        ecma_free_value_if_not_object(old);
        ecma_ref_object(map_p);
        return this_arg;
    }
    // Room first: it may allocate, and a collection it runs walks the entries as they stand.
    prv_make_room(storage_p);
    uint32_t i = storage_p->used;
    ecma_map_place_t place = prv_place(storage_p, i);
    place.entry_p->key = ecma_copy_value_if_not_object(key);
    place.entry_p->value = ecma_copy_value_if_not_object(value);
    *place.link_p = 0;
    storage_p->used = (uint16_t)(i + 1);
    storage_p->size++;
    if (storage_p->buckets_cp != 0) prv_link(QUOLL_CONTEXT(heap_p), storage_p, i);
    prv_grow_index(storage_p);
    ecma_ref_object(map_p);
    return this_arg;
}

ecma_value_t ecma_op_map_delete(ecma_value_t this_arg, ecma_value_t key) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    int32_t previous;
    int32_t found = prv_find(storage_p, key, &previous);
    if (found < 0) return ECMA_VALUE_FALSE;
    ecma_map_place_t place = prv_place(storage_p, (uint32_t)found);
    if (storage_p->buckets_cp != 0) {
        // Out of its bucket's chain.
        if (previous < 0)
            *prv_head(QUOLL_CONTEXT(heap_p), storage_p, prv_hash(key)) = *place.link_p;
        else
            *prv_place(storage_p, (uint32_t)previous).link_p = *place.link_p;
    }
    ecma_free_value_if_not_object(place.entry_p->key);
    ecma_free_value_if_not_object(place.entry_p->value);
    place.entry_p->key = ECMA_VALUE_ARRAY_HOLE;
    place.entry_p->value = ECMA_VALUE_ARRAY_HOLE;
    storage_p->size--;
    if (storage_p->size == 0) {
        prv_free_all(storage_p);
        return ECMA_VALUE_TRUE;
    }
    // Holes at the end are simply given back to the segments; a store with more holes than
    // entries is compacted.
    while (ecma_is_value_array_hole(prv_place(storage_p, storage_p->used - 1u).entry_p->key))
        storage_p->used--;
    uint32_t holes = (uint32_t)storage_p->used - storage_p->size;
    if (holes > ECMA_MAP_SEGMENT_ENTRIES && holes > storage_p->size) prv_compact(storage_p);
    return ECMA_VALUE_TRUE;
}

ecma_value_t ecma_op_map_clear(ecma_value_t this_arg) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    prv_free_all(prv_storage(map_p));
    return ECMA_VALUE_UNDEFINED;
}

void ecma_op_map_free_entries(ecma_object_t *map_p) {
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    if (storage_p == nullptr) return;
    prv_free_all(storage_p);
    qmem_free_block(storage_p, sizeof(ecma_map_storage_t), QMEM_STATS_OBJECT);
    ((ecma_class_object_t *)map_p)->value = ecma_make_pointer_value(nullptr);
}

void ecma_op_map_visit_values(ecma_object_t *map_p, void (*visit)(ecma_value_t value)) {
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    if (storage_p == nullptr) return;
    for (uint32_t i = 0; i < storage_p->used; i++) {
        const ecma_map_entry_t *entry_p = prv_place(storage_p, i).entry_p;
        if (ecma_is_value_array_hole(entry_p->key)) continue;
        visit(entry_p->key);
        visit(entry_p->value);
    }
}

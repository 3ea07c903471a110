// Map objects: an insertion-ordered key/value store with a hash index beside it, keys compared
// by SameValueZero.
#pragma once

#include "js/engine/ecma_globals.h"

// The entries, in insertion order, live in segments of ECMA_MAP_SEGMENT_ENTRIES; the first
// segment starts with room for two and doubles up to that. A segment holds the entries' key and
// value words, then one u16 link per entry: the next entry of the same hash bucket, counted from
// 1 (0 ends the chain). A deleted entry keeps its place with the array hole as its key until
// the store is compacted. Every block of the store is small (a segment is 80 bytes, the tables
// are paged in 64-byte pages), so that a heap whose free room lies in many small holes still
// takes it.
constexpr uint32_t ECMA_MAP_SEGMENT_ENTRIES = 4;
constexpr uint32_t ECMA_MAP_FIRST_SEGMENT_ENTRIES = 2;
// Up to this many entries a lookup walks them; past it a hash index leads to the entry, with at
// most ECMA_MAP_BUCKET_LOAD entries per bucket on average.
constexpr uint32_t ECMA_MAP_LINEAR_ENTRIES = 8;
constexpr uint32_t ECMA_MAP_BUCKET_LOAD = 8;
// The segment table and the bucket heads are arrays of u16 that grow by doubling: up to a page
// of this many they are one block, past it a directory of such pages.
constexpr uint32_t ECMA_MAP_PAGE_ELEMENTS = 32;

struct ecma_map_entry_t {
    ecma_value_t key;
    ecma_value_t value;
};

// The store of a Map (the Map object, a class object of class "Map", holds it as a pointer value
// in its value slot): the live entry count, the entries written (deleted ones included), the
// first segment (alone, or the first of the segment table once there are more), the segments
// allocated, then the segment table and the bucket heads (u16 entry numbers counted from 1,
// once there are more than ECMA_MAP_LINEAR_ENTRIES entries). Each table is a growing array of
// u16 kept by its block (the array itself, or the directory of its pages) and its length as a
// power of two.
struct ecma_map_storage_t {
    uint16_t size;
    uint16_t used;
    qmem_cpointer_t first_segment_cp;
    uint16_t segments_count; // segments in the table (0 while the first stands alone)
    qmem_cpointer_t segments_cp;
    qmem_cpointer_t buckets_cp;
    uint8_t segments_log;
    uint8_t buckets_log;
    uint8_t first_segment_log; // the first segment has room for 2^this entries
    uint8_t reserved;
};
static_assert(sizeof(ecma_map_storage_t) == 16, "Map store header");

// A new empty Map (prototype Map.prototype) with one reference.
ecma_value_t ecma_op_map_create(void);
bool ecma_is_map(ecma_value_t value);

// Each checks this first: TypeError "Expected a Map object." when it is not a Map.
ecma_value_t ecma_op_map_size(ecma_value_t this_arg);
// A copy of the stored value (release it), or undefined.
ecma_value_t ecma_op_map_get(ecma_value_t this_arg, ecma_value_t key);
ecma_value_t ecma_op_map_has(ecma_value_t this_arg, ecma_value_t key);
// Stores a copy of the value (objects without a reference) and returns a new reference to the map.
ecma_value_t ecma_op_map_set(ecma_value_t this_arg, ecma_value_t key, ecma_value_t value);
ecma_value_t ecma_op_map_delete(ecma_value_t this_arg, ecma_value_t key);
ecma_value_t ecma_op_map_clear(ecma_value_t this_arg);

// For the garbage collector: releases every entry, every block and the store of a dead Map.
void ecma_op_map_free_entries(ecma_object_t *map_p);
// For the garbage collector's marking and the heap walker: calls visit with the key and then the
// value of every entry, in insertion order.
void ecma_op_map_visit_values(ecma_object_t *map_p, void (*visit)(ecma_value_t value));

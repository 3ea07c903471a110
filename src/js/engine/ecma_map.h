// Map objects: an insertion-ordered key/value store in chunks of value slots, keys compared by
// SameValueZero.
#pragma once

#include "js/engine/ecma_globals.h"

// A chunk: three data slots and a link to the next chunk. A free data slot holds the array hole;
// an entry is a key slot followed by a value slot, and may straddle two chunks.
constexpr uint32_t ECMA_MAP_CHUNK_DATA_SLOTS = 3;
struct ecma_map_chunk_t {
    ecma_value_t slots[ECMA_MAP_CHUNK_DATA_SLOTS + 1];
};

// The store of a Map: its live entry count and the first and last chunk (none when empty). The
// Map object (a class object of class "Map") holds it as a pointer value in its value slot.
struct ecma_map_storage_t {
    uint32_t size;
    qmem_cpointer_t first_chunk_cp;
    qmem_cpointer_t last_chunk_cp;
};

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

// For the garbage collector: releases every entry, every chunk and the store of a dead Map.
void ecma_op_map_free_entries(ecma_object_t *map_p);
// For the garbage collector's marking: calls visit with every key and value held by a Map.
void ecma_op_map_visit_values(ecma_object_t *map_p, void (*visit)(ecma_value_t value));

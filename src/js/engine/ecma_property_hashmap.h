// Property hashmap: an open-addressing index at the head of a long property list.
#pragma once

#include "js/engine/ecma_globals.h"

// Hashmap header; the pair pointers and the slot bits follow it.
struct ecma_property_hashmap_t {
    ecma_property_header_t header; // types[0] is 0, types[1] the shift
    uint32_t max_property_count;   // capacity
    uint32_t null_count;           // never-used slots
    uint32_t unused_count;         // free slots (never used or deleted)
};

// Lists shorter than this many named properties are never indexed.
constexpr uint32_t ECMA_PROPERTY_HASHMAP_MINIMUM_SIZE = 16;
// Pairs walked before a lookup asks for an index.
constexpr uint32_t ECMA_PROPERTY_HASHMAP_WALK_LIMIT = 16;

typedef enum {
    ECMA_PROPERTY_HASHMAP_DELETE_NO_HASHMAP,
    ECMA_PROPERTY_HASHMAP_DELETE_HAS_HASHMAP,
    ECMA_PROPERTY_HASHMAP_DELETE_RECREATE_HASHMAP,
} ecma_property_hashmap_delete_status;

inline bool ecma_property_list_has_hashmap(const ecma_property_header_t *list_p) {
    return list_p != nullptr && list_p->types[0] == ECMA_PROPERTY_TYPE_SPECIAL;
}

size_t ecma_property_hashmap_size(uint32_t capacity);
void ecma_property_hashmap_create(ecma_object_t *obj);
void ecma_property_hashmap_free(ecma_object_t *obj);
void ecma_property_hashmap_insert(ecma_object_t *obj, ecma_string_t *name_p,
                                  ecma_property_pair_t *pair_p, uint32_t index);
ecma_property_hashmap_delete_status
ecma_property_hashmap_delete(ecma_object_t *obj, uint16_t name_cp, ecma_property_t *prop_p);
ecma_property_t *ecma_property_hashmap_find(ecma_property_hashmap_t *hashmap_p,
                                            ecma_string_t *name_p);

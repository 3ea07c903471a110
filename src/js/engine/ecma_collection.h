// Value collections: a header and chunks of five values with a link slot.
#pragma once

#include "js/engine/ecma_globals.h"

// Header from the 8-byte pool: first chunk, last chunk and the item count.
struct ecma_collection_header_t {
    qmem_cpointer_t first_chunk_cp;
    qmem_cpointer_t last_chunk_cp;
    uint32_t item_count;
};

constexpr uint32_t ECMA_COLLECTION_CHUNK_ITEMS = 5;

// Append and free flags.
enum : uint32_t {
    ECMA_COLLECTION_NO_REF_OBJECTS = 1u,
    ECMA_COLLECTION_NO_COPY = 2u,
};

ecma_collection_header_t *ecma_new_values_collection(void);
void ecma_append_to_values_collection(ecma_collection_header_t *header_p, ecma_value_t value,
                                      uint32_t flags);
void ecma_free_values_collection(ecma_collection_header_t *header_p, uint32_t flags);
ecma_value_t *ecma_collection_iterator_init(ecma_collection_header_t *header_p);
ecma_value_t *ecma_collection_iterator_next(ecma_value_t *item_p);

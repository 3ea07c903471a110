// Value collections: a header and chunks of five values with a link slot.
#include "js/engine/ecma_collection.h"

#include "js/engine/ecma_value.h"

namespace {

// Keeps a growing list of values in a chain of fixed-size chunks, filled at the tail and read from
// the head. Append finds its slot from the item count, and release uses the same count to tell
// used slots from unused ones. The last word of a chunk links to the next as a pointer value, so
// iteration needs only the current item's address. Release must get the flags used for appending,
// since they decide which references the collection holds.
constexpr size_t ECMA_COLLECTION_CHUNK_SIZE =
    (ECMA_COLLECTION_CHUNK_ITEMS + 1) * sizeof(ecma_value_t);

} // namespace

ecma_collection_header_t *ecma_new_values_collection(void) {
    ecma_collection_header_t *h =
        (ecma_collection_header_t *)qmem_alloc_pool_chunk(QMEM_STATS_NONE);
    h->first_chunk_cp = 0;
    h->last_chunk_cp = 0;
    h->item_count = 0;
    return h;
}

void ecma_append_to_values_collection(ecma_collection_header_t *h, ecma_value_t value,
                                      uint32_t flags) {
    if (!(flags & ECMA_COLLECTION_NO_COPY)) {
        value = (flags & ECMA_COLLECTION_NO_REF_OBJECTS) ? ecma_copy_value_if_not_object(value)
                                                         : ecma_copy_value(value);
    }
    // With 7 items the next goes to slot 2 of the tail chunk; with 5 or 10 the slot is 0 and a new
    // chunk is needed.
    uint32_t slot = h->item_count % ECMA_COLLECTION_CHUNK_ITEMS;
    ecma_value_t *chunk;
    if (slot == 0) {
        chunk = (ecma_value_t *)qmem_heap_alloc_block(ECMA_COLLECTION_CHUNK_SIZE);
        // Empty slots stop the iterator in a partly filled chunk, so an item must be neither
        // ECMA_VALUE_EMPTY nor a pointer value.
        for (uint32_t i = 0; i < ECMA_COLLECTION_CHUNK_ITEMS; i++) chunk[i] = ECMA_VALUE_EMPTY;
        chunk[ECMA_COLLECTION_CHUNK_ITEMS] = ecma_make_pointer_value(nullptr);
        if (h->last_chunk_cp == 0)
            h->first_chunk_cp = qmem_compress_pointer(chunk);
        else
            qmem_get_pointer<ecma_value_t>(h->last_chunk_cp)[ECMA_COLLECTION_CHUNK_ITEMS] =
                ecma_make_pointer_value(chunk);
        h->last_chunk_cp = qmem_compress_pointer(chunk);
    } else {
        chunk = qmem_get_pointer<ecma_value_t>(h->last_chunk_cp);
    }
    chunk[slot] = value;
    h->item_count++;
}

void ecma_free_values_collection(ecma_collection_header_t *h, uint32_t flags) {
    ecma_value_t *chunk = qmem_get_pointer<ecma_value_t>(h->first_chunk_cp);
    uint32_t remaining = h->item_count;
    while (chunk != nullptr) {
        for (uint32_t i = 0; i < ECMA_COLLECTION_CHUNK_ITEMS && remaining > 0; i++, remaining--) {
            if (flags & ECMA_COLLECTION_NO_COPY) continue;
            if (flags & ECMA_COLLECTION_NO_REF_OBJECTS)
                ecma_free_value_if_not_object(chunk[i]);
            else
                ecma_free_value(chunk[i]);
        }
        // The link lies inside the chunk, so it is read before the block is freed.
        ecma_value_t *next =
            (ecma_value_t *)ecma_get_pointer_from_value(chunk[ECMA_COLLECTION_CHUNK_ITEMS]);
        qmem_heap_free_block(chunk, ECMA_COLLECTION_CHUNK_SIZE);
        chunk = next;
    }
    qmem_free_pool_chunk(h, QMEM_STATS_NONE);
}

ecma_value_t *ecma_collection_iterator_init(ecma_collection_header_t *h) {
    if (h == nullptr || h->item_count == 0) return nullptr;
    return qmem_get_pointer<ecma_value_t>(h->first_chunk_cp);
}

// From the fifth item the next slot is the link, which leads to the following chunk or, when null,
// ends the walk.
ecma_value_t *ecma_collection_iterator_next(ecma_value_t *item_p) {
    ecma_value_t *next = item_p + 1;
    // The slot after an item is either the next item, the link, or an unused (empty) slot.
    if (ecma_is_value_pointer(*next)) next = (ecma_value_t *)ecma_get_pointer_from_value(*next);
    if (next == nullptr || *next == ECMA_VALUE_EMPTY) return nullptr;
    return next;
}

// Literal storage: the context's shared string and number constants, and their snapshot area.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_globals.h"

// One chunk of a literal list: the next chunk and three record slots, compressed (0: none).
struct ecma_lit_storage_item_t {
    qmem_cpointer_t next_cp;
    qmem_cpointer_t values[3];
};
constexpr uint32_t ECMA_LIT_STORAGE_VALUE_COUNT = 3;

// One row of the map the snapshot writer uses to replace literals by their offset words.
struct lit_mem_to_snapshot_id_map_entry_t {
    ecma_value_t literal_id;
    ecma_value_t literal_offset;
};

// Offset words of the snapshot literal area: (offset << 4) | 7, bit 3 set for numbers.
constexpr uint32_t ECMA_SNAPSHOT_LITERAL_SHIFT = 4;
constexpr uint32_t ECMA_SNAPSHOT_LITERAL_TAG = 7;
constexpr uint32_t ECMA_SNAPSHOT_LITERAL_IS_NUMBER = 8;
// Area entries are padded to even lengths.
constexpr uint32_t ECMA_SNAPSHOT_LITERAL_ALIGNMENT = 2;

// The canonical string value of CESU-8 text; the storage keeps the reference, the caller gets none.
ecma_value_t ecma_find_or_create_literal_string(const lit_utf8_byte_t *chars_p,
                                                lit_utf8_size_t size);
// The canonical number value (direct integers as they are); the caller gets no reference.
ecma_value_t ecma_find_or_create_literal_number(double number);
// Releases every stored literal and the chunks (context teardown).
void ecma_finalize_lit_storage(void);

// Adds a string or heap number to the collection once; other values are skipped.
void ecma_save_literals_append_value(ecma_value_t value, ecma_collection_header_t *lit_pool_p);
// Adds the literals that a function record and its nested functions use.
void ecma_save_literals_add_compiled_code(const ecma_compiled_code_t *code_p,
                                          ecma_collection_header_t *lit_pool_p);
// Writes the literal area at the write offset (4-byte aligned) and hands out the literal map
// (count rows, freed by the caller with qmem_heap_free_block). The collection is always released.
// False, with the offset unchanged, when the area does not fit.
bool ecma_save_literals_for_snapshot(ecma_collection_header_t *lit_pool_p, uint32_t *buffer_p,
                                     size_t buffer_size, size_t *in_out_buffer_offset_p,
                                     lit_mem_to_snapshot_id_map_entry_t **out_map_p,
                                     uint32_t *out_map_len_p);
// The literal an offset word names in a snapshot's literal area.
ecma_value_t ecma_snapshot_get_literal(const uint8_t *literal_base_p, ecma_value_t literal_value);

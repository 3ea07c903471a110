// Literal storage: the context's shared string and number constants, and their snapshot area.
#include "js/engine/ecma_literal_storage.h"

#include "js/engine/ecma_number.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cstring>

namespace {

// The type word of a stored number record: one reference (8) in container 4.
constexpr uint16_t ECMA_LIT_NUMBER_RECORD_TYPE = ECMA_STRING_REF_ONE | ECMA_STRING_LITERAL_NUMBER;
// Offsets of the literal area are shifted into 28 bits of the offset word.
constexpr size_t ECMA_SNAPSHOT_LITERAL_AREA_MAX = (UINT32_MAX >> ECMA_SNAPSHOT_LITERAL_SHIFT);

ecma_lit_storage_item_t **prv_list_head(bool numbers) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    return (ecma_lit_storage_item_t **)(numbers ? &ctx->number_list_first_p
                                                : &ctx->string_list_first_p);
}

// Stores a record in the first empty slot met by the search, else in a new chunk at the head.
void prv_store(bool numbers, qmem_cpointer_t *empty_slot_p, ecma_string_t *record_p) {
    if (empty_slot_p != nullptr) {
        *empty_slot_p = qmem_compress_pointer(record_p);
        return;
    }
    ecma_lit_storage_item_t **head_p = prv_list_head(numbers);
    ecma_lit_storage_item_t *item =
        (ecma_lit_storage_item_t *)qmem_alloc_pool_chunk(QMEM_STATS_NONE);
    item->next_cp = qmem_compress_pointer(*head_p);
    item->values[0] = qmem_compress_pointer(record_p);
    item->values[1] = 0;
    item->values[2] = 0;
    *head_p = item;
}

// Walks the items of a collection by count (the collection's own iterator stops at empty
// values, which never occur here, but counting needs no assumption).
template <typename F> void prv_for_each_value(ecma_collection_header_t *pool_p, F fn) {
    ecma_value_t *chunk = qmem_get_pointer<ecma_value_t>(pool_p->first_chunk_cp);
    uint32_t remaining = pool_p->item_count;
    while (chunk != nullptr && remaining > 0) {
        for (uint32_t i = 0; i < ECMA_COLLECTION_CHUNK_ITEMS && remaining > 0; i++, remaining--)
            fn(chunk[i]);
        chunk = (ecma_value_t *)ecma_get_pointer_from_value(chunk[ECMA_COLLECTION_CHUNK_ITEMS]);
    }
}

uint32_t prv_area_entry_size(ecma_value_t value) {
    if (ecma_is_value_float_number(value)) return (uint32_t)sizeof(double);
    uint32_t size = ecma_string_get_size(ecma_get_string_from_value(value));
    return (uint32_t)((sizeof(uint16_t) + size + ECMA_SNAPSHOT_LITERAL_ALIGNMENT - 1) &
                      ~(size_t)(ECMA_SNAPSHOT_LITERAL_ALIGNMENT - 1));
}

} // namespace

ecma_value_t ecma_find_or_create_literal_string(const lit_utf8_byte_t *chars_p,
                                                lit_utf8_size_t size) {
    ecma_string_t *string_p = ecma_new_ecma_string_from_utf8(chars_p, size);
    if (ecma_is_direct_string(string_p)) return ecma_make_string_value(string_p);

    qmem_cpointer_t *empty_slot_p = nullptr;
    for (ecma_lit_storage_item_t *item = *prv_list_head(false); item != nullptr;
         item = qmem_get_pointer<ecma_lit_storage_item_t>(item->next_cp)) {
        for (uint32_t i = 0; i < ECMA_LIT_STORAGE_VALUE_COUNT; i++) {
            if (item->values[i] == 0) {
                if (empty_slot_p == nullptr) empty_slot_p = &item->values[i];
                continue;
            }
            ecma_string_t *stored_p = qmem_get_pointer<ecma_string_t>(item->values[i]);
            if (ecma_compare_ecma_non_direct_strings(stored_p, string_p)) {
                ecma_deref_ecma_string(string_p);
                return ecma_make_string_value(stored_p);
            }
        }
    }
    prv_store(false, empty_slot_p, string_p);
    // The string lives as long as the context: lookups may remember its absence.
    qmem_set_owner_mark(quoll_port_get_current_context(), string_p, true);
    return ecma_make_string_value(string_p);
}

ecma_value_t ecma_find_or_create_literal_number(double number) {
    ecma_value_t value = ecma_make_number_value(number);
    if (ecma_is_value_integer_number(value)) return value;

    qmem_cpointer_t *empty_slot_p = nullptr;
    for (ecma_lit_storage_item_t *item = *prv_list_head(true); item != nullptr;
         item = qmem_get_pointer<ecma_lit_storage_item_t>(item->next_cp)) {
        for (uint32_t i = 0; i < ECMA_LIT_STORAGE_VALUE_COUNT; i++) {
            if (item->values[i] == 0) {
                if (empty_slot_p == nullptr) empty_slot_p = &item->values[i];
                continue;
            }
            ecma_string_t *record_p = qmem_get_pointer<ecma_string_t>(item->values[i]);
            // Equal doubles only: a NaN never matches, so each NaN literal is stored anew.
            if (ecma_get_float_from_value(record_p->u.value) == number) {
                ecma_free_value(value);
                return record_p->u.value;
            }
        }
    }
    ecma_string_t *record_p = (ecma_string_t *)qmem_alloc_pool_chunk(QMEM_STATS_STRING);
    record_p->refs_and_container = ECMA_LIT_NUMBER_RECORD_TYPE;
    record_p->hash = 0;
    record_p->u.value = value;
    prv_store(true, empty_slot_p, record_p);
    return value;
}

void ecma_finalize_lit_storage(void) {
    for (int numbers = 0; numbers < 2; numbers++) {
        ecma_lit_storage_item_t **head_p = prv_list_head(numbers != 0);
        ecma_lit_storage_item_t *item = *head_p;
        while (item != nullptr) {
            for (uint32_t i = 0; i < ECMA_LIT_STORAGE_VALUE_COUNT; i++) {
                if (item->values[i] != 0)
                    ecma_deref_ecma_string(qmem_get_pointer<ecma_string_t>(item->values[i]));
            }
            ecma_lit_storage_item_t *next =
                qmem_get_pointer<ecma_lit_storage_item_t>(item->next_cp);
            qmem_free_pool_chunk(item, QMEM_STATS_NONE);
            item = next;
        }
        *head_p = nullptr;
    }
}

void ecma_save_literals_append_value(ecma_value_t value, ecma_collection_header_t *lit_pool_p) {
    // Direct strings are kept too: they become text entries of the area.
    if (!ecma_is_value_string(value) && !ecma_is_value_float_number(value)) return;
    // Stored literals are canonical, so equal literals have equal value words.
    bool found = false;
    prv_for_each_value(lit_pool_p, [&](ecma_value_t item) { found = found || item == value; });
    if (!found) ecma_append_to_values_collection(lit_pool_p, value, ECMA_COLLECTION_NO_COPY);
}

void ecma_save_literals_add_compiled_code(const ecma_compiled_code_t *code_p,
                                          ecma_collection_header_t *lit_pool_p) {
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code_p, &args);
    const ecma_value_t *table = ecma_compiled_code_literal_table(code_p);
    const uint32_t const_end = (uint32_t)(args.const_literal_end - args.register_end);
    const uint32_t literal_end = (uint32_t)(args.literal_end - args.register_end);

    uint32_t argument_end = 0;
    if ((code_p->status_flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) &&
        !(code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE)) {
        argument_end = args.argument_end;
    }
    // Only value entries are read: a table can be shorter than the argument count, and its
    // function entries are compressed pointers, not values.
    uint32_t leading = argument_end < const_end ? argument_end : const_end;
    for (uint32_t i = 0; i < leading; i++) ecma_save_literals_append_value(table[i], lit_pool_p);
    for (uint32_t i = 0; i < const_end; i++) ecma_save_literals_append_value(table[i], lit_pool_p);

    for (uint32_t i = const_end; i < literal_end; i++) {
        const ecma_compiled_code_t *child_p =
            qmem_get_pointer<const ecma_compiled_code_t>((qmem_cpointer_t)table[i]);
        if (child_p != nullptr && child_p != code_p &&
            (child_p->status_flags & CBC_CODE_FLAGS_FUNCTION)) {
            ecma_save_literals_add_compiled_code(child_p, lit_pool_p);
        }
    }

    if (argument_end != 0) {
        const uint8_t *end_p = (const uint8_t *)code_p + ((size_t)code_p->size << 3);
        const ecma_value_t *names = (const ecma_value_t *)end_p - argument_end;
        for (uint32_t i = 0; i < argument_end; i++)
            ecma_save_literals_append_value(names[i], lit_pool_p);
    }
}

bool ecma_save_literals_for_snapshot(ecma_collection_header_t *lit_pool_p, uint32_t *buffer_p,
                                     size_t buffer_size, size_t *in_out_buffer_offset_p,
                                     lit_mem_to_snapshot_id_map_entry_t **out_map_p,
                                     uint32_t *out_map_len_p) {
    *out_map_p = nullptr;
    *out_map_len_p = 0;
    size_t room = buffer_size > *in_out_buffer_offset_p ? buffer_size - *in_out_buffer_offset_p : 0;
    if (room > ECMA_SNAPSHOT_LITERAL_AREA_MAX) room = ECMA_SNAPSHOT_LITERAL_AREA_MAX;

    size_t total = 0;
    bool fits = true;
    prv_for_each_value(lit_pool_p, [&](ecma_value_t value) {
        total += prv_area_entry_size(value);
        if (total > room) fits = false;
    });
    if (!fits) {
        ecma_free_values_collection(lit_pool_p, ECMA_COLLECTION_NO_COPY);
        return false;
    }

    uint32_t count = lit_pool_p->item_count;
    if (count > 0) {
        lit_mem_to_snapshot_id_map_entry_t *map_p =
            (lit_mem_to_snapshot_id_map_entry_t *)qmem_heap_alloc_block(
                count * sizeof(lit_mem_to_snapshot_id_map_entry_t));
        uint8_t *dest_p = (uint8_t *)buffer_p + *in_out_buffer_offset_p;
        uint32_t offset = 0;
        lit_mem_to_snapshot_id_map_entry_t *row_p = map_p;
        prv_for_each_value(lit_pool_p, [&](ecma_value_t value) {
            row_p->literal_id = value;
            row_p->literal_offset =
                (offset << ECMA_SNAPSHOT_LITERAL_SHIFT) | ECMA_SNAPSHOT_LITERAL_TAG;
            uint32_t entry_size = prv_area_entry_size(value);
            if (ecma_is_value_float_number(value)) {
                row_p->literal_offset |= ECMA_SNAPSHOT_LITERAL_IS_NUMBER;
                double number = ecma_get_float_from_value(value);
                memcpy(dest_p + offset, &number, sizeof(number));
            } else {
                ecma_string_t *string_p = ecma_get_string_from_value(value);
                lit_utf8_size_t size = ecma_string_get_size(string_p);
                uint16_t size16 = (uint16_t)size;
                memcpy(dest_p + offset, &size16, sizeof(size16));
                ecma_string_copy_to_cesu8_buffer(string_p, dest_p + offset + sizeof(size16), size);
                // The padding byte of an odd-sized text is cleared.
                if (entry_size > sizeof(size16) + size) dest_p[offset + sizeof(size16) + size] = 0;
            }
            offset += entry_size;
            row_p++;
        });
        *out_map_p = map_p;
        *out_map_len_p = count;
    }
    *in_out_buffer_offset_p += total;
    ecma_free_values_collection(lit_pool_p, ECMA_COLLECTION_NO_COPY);
    return true;
}

ecma_value_t ecma_snapshot_get_literal(const uint8_t *literal_base_p, ecma_value_t literal_value) {
    const uint8_t *entry_p = literal_base_p + (literal_value >> ECMA_SNAPSHOT_LITERAL_SHIFT);
    if (literal_value & ECMA_SNAPSHOT_LITERAL_IS_NUMBER) {
        double number;
        memcpy(&number, entry_p, sizeof(number));
        return ecma_find_or_create_literal_number(number);
    }
    uint16_t size;
    memcpy(&size, entry_p, sizeof(size));
    return ecma_find_or_create_literal_string(entry_p + sizeof(size), size);
}

// Map objects: an insertion-ordered key/value store in chunks of value slots, keys compared by
// SameValueZero.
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

namespace {

constexpr uint32_t ECMA_MAP_LINK_SLOT = ECMA_MAP_CHUNK_DATA_SLOTS;

ecma_map_storage_t *prv_storage(ecma_object_t *map_p) {
    return (ecma_map_storage_t *)ecma_get_pointer_from_value(((ecma_class_object_t *)map_p)->value);
}

ecma_map_chunk_t *prv_chunk(qmem_cpointer_t cp) {
    return qmem_get_pointer<ecma_map_chunk_t>(cp);
}

ecma_map_chunk_t *prv_next_chunk(const ecma_map_chunk_t *chunk_p) {
    return (ecma_map_chunk_t *)ecma_get_pointer_from_value(chunk_p->slots[ECMA_MAP_LINK_SLOT]);
}

ecma_map_chunk_t *prv_new_chunk(void) {
    ecma_map_chunk_t *chunk_p =
        (ecma_map_chunk_t *)qmem_alloc_block(sizeof(ecma_map_chunk_t), QMEM_STATS_OBJECT);
    for (uint32_t i = 0; i < ECMA_MAP_CHUNK_DATA_SLOTS; i++)
        chunk_p->slots[i] = ECMA_VALUE_ARRAY_HOLE;
    chunk_p->slots[ECMA_MAP_LINK_SLOT] = ecma_make_pointer_value(nullptr);
    return chunk_p;
}

// The Map behind this, or null with the TypeError raised.
ecma_object_t *prv_this_map(ecma_value_t this_arg) {
    if (ecma_is_map(this_arg)) return ecma_get_object_from_value(this_arg);
    ecma_raise_type_error("Expected a Map object.");
    return nullptr;
}

// SameValueZero: strings by content, numbers by value with NaN equal to NaN and +0 to -0,
// everything else by identity.
bool prv_same_value_zero(ecma_value_t x, ecma_value_t y) {
    if (x == y) return true;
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

// Walks the data slots in order: the next used slot after (chunk, index), or false at the end.
struct ecma_map_cursor_t {
    ecma_map_chunk_t *chunk_p;
    uint32_t index;
};

bool prv_next_used(ecma_map_cursor_t *cursor_p) {
    while (cursor_p->chunk_p != nullptr) {
        if (++cursor_p->index >= ECMA_MAP_CHUNK_DATA_SLOTS) {
            cursor_p->chunk_p = prv_next_chunk(cursor_p->chunk_p);
            cursor_p->index = 0;
            if (cursor_p->chunk_p == nullptr) return false;
        }
        if (!ecma_is_value_array_hole(cursor_p->chunk_p->slots[cursor_p->index])) return true;
    }
    return false;
}

ecma_map_cursor_t prv_first_cursor(ecma_map_storage_t *storage_p) {
    // One before the first slot, so that the first step lands on slot 0.
    return {prv_chunk(storage_p->first_chunk_cp), (uint32_t)-1};
}

// The key slot and value slot of the entry for key, or false when there is none.
bool prv_find(ecma_map_storage_t *storage_p, ecma_value_t key, ecma_value_t **key_slot_pp,
              ecma_value_t **value_slot_pp) {
    ecma_map_cursor_t cursor = prv_first_cursor(storage_p);
    while (prv_next_used(&cursor)) {
        ecma_value_t *key_slot_p = &cursor.chunk_p->slots[cursor.index];
        if (!prv_next_used(&cursor)) return false;
        if (prv_same_value_zero(*key_slot_p, key)) {
            *key_slot_pp = key_slot_p;
            *value_slot_pp = &cursor.chunk_p->slots[cursor.index];
            return true;
        }
    }
    return false;
}

void prv_append_chunk(ecma_map_storage_t *storage_p) {
    ecma_map_chunk_t *chunk_p = prv_new_chunk();
    ecma_map_chunk_t *last_p = prv_chunk(storage_p->last_chunk_cp);
    if (last_p == nullptr)
        storage_p->first_chunk_cp = qmem_compress_pointer(chunk_p);
    else
        last_p->slots[ECMA_MAP_LINK_SLOT] = ecma_make_pointer_value(chunk_p);
    storage_p->last_chunk_cp = qmem_compress_pointer(chunk_p);
}

void prv_free_all(ecma_map_storage_t *storage_p) {
    ecma_map_chunk_t *chunk_p = prv_chunk(storage_p->first_chunk_cp);
    while (chunk_p != nullptr) {
        ecma_map_chunk_t *next_p = prv_next_chunk(chunk_p);
        for (uint32_t i = 0; i < ECMA_MAP_CHUNK_DATA_SLOTS; i++)
            ecma_free_value_if_not_object(chunk_p->slots[i]);
        qmem_free_block(chunk_p, sizeof(ecma_map_chunk_t), QMEM_STATS_OBJECT);
        chunk_p = next_p;
    }
    storage_p->size = 0;
    storage_p->first_chunk_cp = 0;
    storage_p->last_chunk_cp = 0;
}

// Unlinks and frees every chunk whose data slots are all free.
void prv_drop_empty_chunks(ecma_map_storage_t *storage_p) {
    ecma_map_chunk_t *prev_p = nullptr;
    ecma_map_chunk_t *chunk_p = prv_chunk(storage_p->first_chunk_cp);
    while (chunk_p != nullptr) {
        ecma_map_chunk_t *next_p = prv_next_chunk(chunk_p);
        bool empty = true;
        for (uint32_t i = 0; i < ECMA_MAP_CHUNK_DATA_SLOTS; i++)
            empty = empty && ecma_is_value_array_hole(chunk_p->slots[i]);
        if (!empty) {
            prev_p = chunk_p;
            chunk_p = next_p;
            continue;
        }
        if (prev_p == nullptr)
            storage_p->first_chunk_cp = qmem_compress_pointer(next_p);
        else
            prev_p->slots[ECMA_MAP_LINK_SLOT] = ecma_make_pointer_value(next_p);
        if (next_p == nullptr) storage_p->last_chunk_cp = qmem_compress_pointer(prev_p);
        qmem_free_block(chunk_p, sizeof(ecma_map_chunk_t), QMEM_STATS_OBJECT);
        chunk_p = next_p;
    }
}

} // namespace

ecma_value_t ecma_op_map_create(void) {
    ecma_object_t *proto_p = ecma_builtin_get(ECMA_BUILTIN_ID_MAP_PROTOTYPE);
    ecma_object_t *map_p =
        ecma_create_object(proto_p, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
    ecma_deref_object(proto_p);
    ecma_map_storage_t *storage_p =
        (ecma_map_storage_t *)qmem_alloc_block(sizeof(ecma_map_storage_t), QMEM_STATS_OBJECT);
    storage_p->size = 0;
    storage_p->first_chunk_cp = 0;
    storage_p->last_chunk_cp = 0;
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
    ecma_value_t *key_slot_p, *value_slot_p;
    if (!prv_find(prv_storage(map_p), key, &key_slot_p, &value_slot_p)) return ECMA_VALUE_UNDEFINED;
    return ecma_copy_value(*value_slot_p);
}

ecma_value_t ecma_op_map_has(ecma_value_t this_arg, ecma_value_t key) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_value_t *key_slot_p, *value_slot_p;
    return ecma_make_boolean_value(prv_find(prv_storage(map_p), key, &key_slot_p, &value_slot_p));
}

ecma_value_t ecma_op_map_set(ecma_value_t this_arg, ecma_value_t key, ecma_value_t value) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    ecma_value_t *key_slot_p, *value_slot_p;
    if (prv_find(storage_p, key, &key_slot_p, &value_slot_p)) {
        ecma_value_t old = *value_slot_p;
        *value_slot_p = ecma_copy_value_if_not_object(value);
        ecma_free_value_if_not_object(old);
        ecma_ref_object(map_p);
        return this_arg;
    }
    // Entries always go after the last used slot; freed slots in the middle stay free.
    ecma_map_chunk_t *last_p = prv_chunk(storage_p->last_chunk_cp);
    uint32_t free_from = ECMA_MAP_CHUNK_DATA_SLOTS;
    while (last_p != nullptr && free_from > 0 &&
           ecma_is_value_array_hole(last_p->slots[free_from - 1]))
        free_from--;
    ecma_value_t *new_key_p, *new_value_p;
    if (last_p != nullptr && free_from <= 1) {
        new_key_p = &last_p->slots[free_from];
        new_value_p = &last_p->slots[free_from + 1];
    } else if (last_p != nullptr && free_from == 2) {
        new_key_p = &last_p->slots[2];
        prv_append_chunk(storage_p);
        new_value_p = &prv_chunk(storage_p->last_chunk_cp)->slots[0];
    } else {
        prv_append_chunk(storage_p);
        ecma_map_chunk_t *chunk_p = prv_chunk(storage_p->last_chunk_cp);
        new_key_p = &chunk_p->slots[0];
        new_value_p = &chunk_p->slots[1];
    }
    *new_key_p = ecma_copy_value_if_not_object(key);
    *new_value_p = ecma_copy_value_if_not_object(value);
    storage_p->size++;
    ecma_ref_object(map_p);
    return this_arg;
}

ecma_value_t ecma_op_map_delete(ecma_value_t this_arg, ecma_value_t key) {
    ecma_object_t *map_p = prv_this_map(this_arg);
    if (map_p == nullptr) return ECMA_VALUE_ERROR;
    ecma_map_storage_t *storage_p = prv_storage(map_p);
    ecma_value_t *key_slot_p, *value_slot_p;
    if (!prv_find(storage_p, key, &key_slot_p, &value_slot_p)) return ECMA_VALUE_FALSE;
    ecma_free_value_if_not_object(*key_slot_p);
    ecma_free_value_if_not_object(*value_slot_p);
    *key_slot_p = ECMA_VALUE_ARRAY_HOLE;
    *value_slot_p = ECMA_VALUE_ARRAY_HOLE;
    storage_p->size--;
    prv_drop_empty_chunks(storage_p);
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
    for (ecma_map_chunk_t *chunk_p = prv_chunk(storage_p->first_chunk_cp); chunk_p != nullptr;
         chunk_p = prv_next_chunk(chunk_p)) {
        for (uint32_t i = 0; i < ECMA_MAP_CHUNK_DATA_SLOTS; i++) {
            if (!ecma_is_value_array_hole(chunk_p->slots[i])) visit(chunk_p->slots[i]);
        }
    }
}

// Objects, lexical environments, property pairs and property descriptors.
#include "js/engine/ecma_object.h"

#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_typedarray.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"

#include <cstring>

namespace {

constexpr size_t ECMA_OBJECT_HEADER_SIZE = sizeof(ecma_object_t);

inline ecma_property_header_t *prv_next(const ecma_property_header_t *p) {
    return qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
}

// The first property pair of a list, behind the hashmap when there is one.
inline ecma_property_header_t *prv_first_pair(ecma_object_t *obj) {
    ecma_property_header_t *list = ecma_get_property_list(obj);
    if (ecma_property_list_has_hashmap(list)) return prv_next(list);
    return list;
}

inline void prv_mark_free(ecma_property_pair_t *pair, uint32_t index) {
    pair->types[index] = ECMA_PROPERTY_TYPE_DELETED;
    pair->names_cp[index] = LIT_INTERNAL_MAGIC_STRING_DELETED;
    pair->values[index] = ECMA_VALUE_UNDEFINED;
}

// Puts a lookup into the first slot of its set, the one there before moving to the second
// (and the second's leaving the cache): the set then keeps its two latest lookups. A first
// slot that was forgotten takes it without a move.
inline void prv_lookup_cache_insert(quoll_context_t *ctx, ecma_lookup_cache_entry_t *set,
                                    const ecma_object_t *obj, const ecma_string_t *name_p,
                                    ecma_property_t *prop) {
    if (set[0].obj_cp != 0) set[1] = set[0];
    set[0].obj_cp = ecma_lookup_object_cp(ctx, obj);
    uint32_t name = ecma_lookup_name_word(ctx, name_p);
    if (prop == nullptr) {
        set[0].pair_cp = 0;
    } else {
        // A property is a type byte of a pair, and pairs are 8-byte aligned.
        uintptr_t index = (uintptr_t)prop & 1u;
        set[0].pair_cp = qmem_compress_pointer(ctx, prop - index);
        if (index != 0) name |= ECMA_LOOKUP_CACHE_SLOT_BIT;
    }
    set[0].name = name;
}

void prv_lookup_cache_store(quoll_context_t *ctx, ecma_lookup_cache_entry_t *set,
                            const ecma_object_t *obj, const ecma_string_t *name_p,
                            ecma_property_t *prop);

QUOLL_HOT ecma_property_t *prv_create_property(ecma_object_t *obj, ecma_string_t *name_p,
                                               uint8_t type_and_flags, ecma_value_t value) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    const bool first_property = obj->u1_cp == 0;
    ecma_property_header_t *list =
        (ecma_property_header_t *)qmem_decompress_pointer(ctx, obj->u1_cp);
    bool has_hashmap = ecma_property_list_has_hashmap(list);
    ecma_property_header_t *first = has_hashmap ? prv_next(list) : list;
    ecma_property_pair_t *pair;
    uint32_t index;

    if (first != nullptr && first->types[0] == ECMA_PROPERTY_TYPE_DELETED) {
        pair = (ecma_property_pair_t *)first;
        index = 0;
    } else {
        pair = (ecma_property_pair_t *)qmem_alloc_block(sizeof(ecma_property_pair_t),
                                                        QMEM_STATS_PROPERTY);
        // The allocation may have run a collection, which drops property hashmaps: the list
        // head is read again.
        list = (ecma_property_header_t *)qmem_decompress_pointer(ctx, obj->u1_cp);
        has_hashmap = ecma_property_list_has_hashmap(list);
        first = has_hashmap ? prv_next(list) : list;
        prv_mark_free(pair, 0);
        pair->next_property_cp = qmem_compress_pointer(ctx, first);
        index = 1;
        if (has_hashmap)
            list->next_property_cp = qmem_compress_pointer(ctx, pair);
        else
            obj->u1_cp = qmem_compress_pointer(ctx, pair);
    }
    // The name is stored as a direct string's kind and payload, or as a compressed pointer to
    // the string record, which gains a reference.
    uint8_t name_type;
    uint16_t name_cp;
    if (ecma_is_direct_string(name_p)) {
        name_type = (uint8_t)ecma_get_direct_string_type(name_p);
        name_cp = (uint16_t)ecma_get_direct_string_value(name_p);
    } else {
        ecma_ref_ecma_string(name_p);
        name_type = ECMA_DIRECT_STRING_PTR;
        name_cp = qmem_compress_pointer(ctx, name_p);
    }
    pair->types[index] = (uint8_t)(type_and_flags | (name_type << ECMA_PROPERTY_NAME_TYPE_SHIFT));
    pair->names_cp[index] = name_cp;
    pair->values[index] = value;
    if (has_hashmap) ecma_property_hashmap_insert(obj, name_p, pair, index);
    ecma_fresh_filter_t *filter = ecma_fresh_filter_slot(ctx, obj);
    if (first_property) {
        filter->obj_p = obj;
        filter->names = ecma_fresh_filter_bit(name_p);
        filter->made = 1;
    } else if (filter->obj_p == obj) {
        filter->names |= ecma_fresh_filter_bit(name_p);
        filter->made++;
    }
    // A remembered absence of this name ends here, under this name or another of the same
    // text: the object's entries of the set are forgotten, and the set remembers the new
    // property, which the reads that follow a property's creation then find at once. The
    // property holds the very name asked for, as a cached lookup must, unless a direct name
    // was longer than the 16 bits a property keeps.
    ecma_lookup_cache_entry_t *set = ecma_lookup_cache_slot(ctx, obj, name_p);
    qmem_cpointer_t obj_cp = ecma_lookup_object_cp(ctx, obj);
    for (uint32_t way = 0; way < ECMA_LOOKUP_CACHE_WAYS; way++) {
        if (set[way].obj_cp == obj_cp) set[way].obj_cp = 0;
    }
    if (!ecma_is_direct_string(name_p) || ecma_get_direct_string_value(name_p) <= 0xffffu)
        prv_lookup_cache_insert(ctx, set, obj, name_p, &pair->types[index]);
    return &pair->types[index];
}

inline uint32_t prv_accessor_pack(ecma_object_t *get_p, ecma_object_t *set_p) {
    return (uint32_t)qmem_compress_pointer(get_p) | ((uint32_t)qmem_compress_pointer(set_p) << 16);
}

} // namespace

QUOLL_HOT ecma_object_t *ecma_create_object(ecma_object_t *prototype_p, size_t ext_size,
                                            ecma_object_type_t type) {
    ecma_object_t *obj;
    if (ext_size == 0)
        obj = (ecma_object_t *)qmem_alloc_pool_chunk(QMEM_STATS_OBJECT);
    else
        obj = (ecma_object_t *)qmem_alloc_block(ext_size, QMEM_STATS_OBJECT);
    obj->type_flags_refs = (uint16_t)(type | ECMA_OBJECT_FLAG_EXTENSIBLE);
    obj->u1_cp = 0;
    obj->u2_cp = qmem_compress_pointer(prototype_p);
    ecma_init_gc_info(obj);
    return obj;
}

ecma_object_t *ecma_create_decl_lex_env(ecma_object_t *outer_p) {
    ecma_object_t *env = (ecma_object_t *)qmem_alloc_pool_chunk(QMEM_STATS_OBJECT);
    env->type_flags_refs =
        (uint16_t)(ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV);
    env->u1_cp = 0;
    env->u2_cp = qmem_compress_pointer(outer_p);
    ecma_init_gc_info(env);
    return env;
}

ecma_object_t *ecma_create_object_lex_env(ecma_object_t *outer_p, ecma_object_t *binding_p,
                                          ecma_object_type_t type) {
    ecma_object_t *env = (ecma_object_t *)qmem_alloc_pool_chunk(QMEM_STATS_OBJECT);
    env->type_flags_refs = (uint16_t)(type | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV);
    env->u1_cp = qmem_compress_pointer(binding_p);
    env->u2_cp = qmem_compress_pointer(outer_p);
    ecma_init_gc_info(env);
    return env;
}

ecma_built_in_props_t *ecma_get_built_in_props(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj) || !ecma_get_object_is_builtin(obj)) return nullptr;
    uint8_t *base = (uint8_t *)obj + ECMA_OBJECT_HEADER_SIZE;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_CLASS:
        base = (uint8_t *)obj + sizeof(ecma_class_object_t);
        break;
    case ECMA_OBJECT_TYPE_ARRAY:
        base = (uint8_t *)obj + sizeof(ecma_array_object_t);
        break;
    default:
        break;
    }
    return (ecma_built_in_props_t *)base;
}

uint8_t ecma_get_object_builtin_id(ecma_object_t *obj) {
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    return props == nullptr ? (uint8_t)ECMA_BUILTIN_ID__COUNT : props->id;
}

QUOLL_HOT size_t ecma_object_get_size(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) return ECMA_OBJECT_HEADER_SIZE;
    size_t base;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_CLASS:
        base = sizeof(ecma_class_object_t);
        break;
    case ECMA_OBJECT_TYPE_ARRAY:
        base = sizeof(ecma_array_object_t);
        break;
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
        base = sizeof(ecma_external_function_t);
        break;
    case ECMA_OBJECT_TYPE_PSEUDO_ARRAY:
        base = ecma_object_is_typedarray(obj)     ? ecma_typedarray_object_size(obj)
               : ecma_op_is_mapped_arguments(obj) ? ecma_op_arguments_object_size(obj)
                                                  : ECMA_OBJECT_HEADER_SIZE;
        break;
    case ECMA_OBJECT_TYPE_FUNCTION:
        base = ecma_get_object_is_builtin(obj) ? ECMA_OBJECT_HEADER_SIZE
                                               : sizeof(ecma_script_function_t);
        break;
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        base = sizeof(ecma_arrow_function_t);
        break;
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
        base = sizeof(ecma_bound_function_t) +
               ((ecma_bound_function_t *)obj)->args_count * sizeof(ecma_value_t);
        break;
    default:
        base = ECMA_OBJECT_HEADER_SIZE;
        break;
    }
    if (ecma_get_object_is_builtin(obj)) {
        ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
        bool two_words = (props->length_and_bitset_size >> ECMA_BUILT_IN_BITSET_SHIFT) & 1u;
        base += two_words ? sizeof(ecma_built_in_props_t) + sizeof(uint32_t)
                          : sizeof(ecma_built_in_props_t);
    }
    return base == ECMA_OBJECT_HEADER_SIZE ? 0 : qmem_align(base);
}

void ecma_set_property_writable_attr(ecma_property_t *prop_p, bool value) {
    *prop_p = value ? (uint8_t)(*prop_p | ECMA_PROPERTY_FLAG_WRITABLE)
                    : (uint8_t)(*prop_p & ~ECMA_PROPERTY_FLAG_WRITABLE);
}

void ecma_set_property_enumerable_attr(ecma_property_t *prop_p, bool value) {
    *prop_p = value ? (uint8_t)(*prop_p | ECMA_PROPERTY_FLAG_ENUMERABLE)
                    : (uint8_t)(*prop_p & ~ECMA_PROPERTY_FLAG_ENUMERABLE);
}

void ecma_set_property_configurable_attr(ecma_property_t *prop_p, bool value) {
    *prop_p = value ? (uint8_t)(*prop_p | ECMA_PROPERTY_FLAG_CONFIGURABLE)
                    : (uint8_t)(*prop_p & ~ECMA_PROPERTY_FLAG_CONFIGURABLE);
}

QUOLL_HOT ecma_value_t *ecma_create_named_data_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                        uint8_t flags,
                                                        ecma_property_t **out_prop_p) {
    uint8_t type = (uint8_t)(ECMA_PROPERTY_TYPE_NAMEDDATA |
                             (flags & ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE));
    ecma_property_t *prop = prv_create_property(obj, name_p, type, ECMA_VALUE_UNDEFINED);
    if (out_prop_p != nullptr) *out_prop_p = prop;
    return ecma_property_value_ptr(prop);
}

ecma_value_t *ecma_create_named_accessor_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                  ecma_object_t *get_p, ecma_object_t *set_p,
                                                  uint8_t flags, ecma_property_t **out_prop_p) {
    uint8_t type =
        (uint8_t)(ECMA_PROPERTY_TYPE_NAMEDACCESSOR |
                  (flags & (ECMA_PROPERTY_FLAG_CONFIGURABLE | ECMA_PROPERTY_FLAG_ENUMERABLE)));
    ecma_property_t *prop = prv_create_property(obj, name_p, type, prv_accessor_pack(get_p, set_p));
    if (out_prop_p != nullptr) *out_prop_p = prop;
    return ecma_property_value_ptr(prop);
}

namespace {

// Walks a property list for a name. A slot matches when its name kind and 16-bit name are the
// ones asked (free slots name an internal id that no lookup asks for, and the hashmap is never
// walked); for a heap name, a slot naming another heap string of the same hash is compared by
// text, since two records may hold one text. The pairs walked are counted into *walked_p.
ecma_property_t *prv_walk_list(uint8_t *heap_p, ecma_property_header_t *p, ecma_string_t *name_p,
                               uint32_t *walked_p) {
    const bool direct = ecma_is_direct_string(name_p);
    const uint8_t want_type = direct ? (uint8_t)ecma_get_direct_string_type(name_p) : 0;
    const uint16_t want_cp = direct
                                 ? (uint16_t)ecma_get_direct_string_value(name_p)
                                 : (uint16_t)(((uint8_t *)name_p - heap_p) >> QMEM_ALIGNMENT_LOG);
    uint32_t walked = 0;
    for (;;) {
        walked++;
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            const uint8_t type = pair->types[i];
            if ((type >> ECMA_PROPERTY_NAME_TYPE_SHIFT) != want_type) continue;
            if (pair->names_cp[i] == want_cp) {
                *walked_p = walked;
                return &pair->types[i];
            }
            if (!direct) {
                const ecma_string_t *prop_name =
                    (const ecma_string_t *)(heap_p +
                                            ((size_t)pair->names_cp[i] << QMEM_ALIGNMENT_LOG));
                if (prop_name->hash == name_p->hash &&
                    ecma_compare_ecma_non_direct_strings(prop_name, name_p)) {
                    *walked_p = walked;
                    return &pair->types[i];
                }
            }
        }
        if (p->next_property_cp == 0) break;
        p = (ecma_property_header_t *)(heap_p +
                                       ((size_t)p->next_property_cp << QMEM_ALIGNMENT_LOG));
    }
    *walked_p = walked;
    return nullptr;
}

// Looks the name up in the object's property list (through its hashmap when it has one).
ecma_property_t *prv_find_named_property(quoll_context_t *ctx, ecma_object_t *obj,
                                         ecma_property_header_t *list, ecma_string_t *name_p) {
    if (ecma_property_list_has_hashmap(list)) {
        return ecma_property_hashmap_find((ecma_property_hashmap_t *)list, name_p);
    }
    uint32_t pairs_walked;
    ecma_property_t *found = prv_walk_list(ctx->heap_p, list, name_p, &pairs_walked);
    // A long walk makes the next lookup use an index.
    if (pairs_walked > ECMA_PROPERTY_HASHMAP_WALK_LIMIT ||
        (found == nullptr && pairs_walked >= ECMA_PROPERTY_HASHMAP_WALK_LIMIT)) {
        ecma_property_hashmap_create(obj);
    }
    return found;
}

// Remembers a lookup when the property stores the very name asked for: the property then holds
// that string, so no other string can take its address while the entry is valid.
void prv_lookup_cache_store(quoll_context_t *ctx, ecma_lookup_cache_entry_t *set,
                            const ecma_object_t *obj, const ecma_string_t *name_p,
                            ecma_property_t *prop) {
    // A property is a type byte of a pair, and pairs are 8-byte aligned.
    uint32_t index = (uint32_t)((uintptr_t)prop & 1u);
    const ecma_property_pair_t *pair = (const ecma_property_pair_t *)(prop - index);
    uint8_t name_type = (uint8_t)(*prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT);
    if (!ecma_is_direct_string(name_p)) {
        if (name_type != ECMA_DIRECT_STRING_PTR ||
            ctx->heap_p + ((size_t)pair->names_cp[index] << QMEM_ALIGNMENT_LOG) !=
                (const uint8_t *)name_p)
            return;
    } else if (ecma_create_direct_string((ecma_direct_string_type_t)name_type,
                                         pair->names_cp[index]) != name_p) {
        // Freeing the property finds the entry again from the name it stores.
        return;
    }
    prv_lookup_cache_insert(ctx, set, obj, name_p, prop);
}

// Remembers that the object has no stored property of the name. The entry holds no reference
// on the name, so only names that outlive every entry are remembered: the direct strings, and
// the literals, which the literal storage holds for the context's life. A name built while
// running may be freed and another take its address.
void prv_lookup_cache_store_absent(quoll_context_t *ctx, ecma_lookup_cache_entry_t *set,
                                   const ecma_object_t *obj, const ecma_string_t *name_p) {
    if (ecma_is_direct_string(name_p)) {
        // Stored names keep 16 bits of payload: a longer one is not remembered.
        if (ecma_get_direct_string_value(name_p) > 0xffffu) return;
    } else if (!qmem_has_owner_mark(ctx, name_p)) {
        return;
    }
    ctx->ecma_lookup_cache_has_absent = true;
    prv_lookup_cache_insert(ctx, set, obj, name_p, nullptr);
}

} // namespace

QUOLL_HOT ecma_property_t *ecma_find_named_property_uncached(quoll_context_t *ctx,
                                                             ecma_object_t *obj,
                                                             ecma_string_t *name_p,
                                                             ecma_lookup_cache_entry_t *set) {
    // An object without properties (a built-in prototype that no script touched) is
    // remembered as lacking the name too, as it is passed on many a prototype walk.
    ecma_property_t *found = nullptr;
    if (obj->u1_cp != 0) {
        ecma_property_header_t *list =
            (ecma_property_header_t *)(ctx->heap_p + ((size_t)obj->u1_cp << QMEM_ALIGNMENT_LOG));
        found = prv_find_named_property(ctx, obj, list, name_p);
    }
    if (found != nullptr)
        prv_lookup_cache_store(ctx, set, obj, name_p, found);
    else
        prv_lookup_cache_store_absent(ctx, set, obj, name_p);
    return found;
}

void ecma_lookup_cache_forget_absent(quoll_context_t *ctx) {
    if (!ctx->ecma_lookup_cache_has_absent) return;
    for (ecma_lookup_cache_entry_t &entry : ctx->ecma_lookup_cache) {
        if (entry.pair_cp == 0) entry.obj_cp = 0;
    }
    ctx->ecma_lookup_cache_has_absent = false;
}

void ecma_lookup_cache_forget_all(quoll_context_t *ctx) {
    memset(ctx->ecma_lookup_cache, 0, sizeof ctx->ecma_lookup_cache);
    ctx->ecma_lookup_cache_has_absent = false;
}

ecma_value_t *ecma_get_named_data_property(ecma_object_t *obj, ecma_string_t *name_p) {
    ecma_property_t *prop = ecma_find_named_property(obj, name_p);
    return prop == nullptr ? nullptr : ecma_property_value_ptr(prop);
}

void ecma_named_data_property_assign_value(ecma_object_t *obj, ecma_value_t *value_p,
                                           ecma_value_t value) {
    (void)obj;
    ecma_value_assign_value(value_p, value);
}

ecma_object_t *ecma_get_named_accessor_property_getter(const ecma_value_t *value_p) {
    return qmem_get_pointer<ecma_object_t>((qmem_cpointer_t)(*value_p & 0xffffu));
}

ecma_object_t *ecma_get_named_accessor_property_setter(const ecma_value_t *value_p) {
    return qmem_get_pointer<ecma_object_t>((qmem_cpointer_t)(*value_p >> 16));
}

void ecma_set_named_accessor_property_getter(ecma_object_t *obj, ecma_value_t *value_p,
                                             ecma_object_t *get_p) {
    (void)obj;
    *value_p = (*value_p & 0xffff0000u) | qmem_compress_pointer(get_p);
}

void ecma_set_named_accessor_property_setter(ecma_object_t *obj, ecma_value_t *value_p,
                                             ecma_object_t *set_p) {
    (void)obj;
    *value_p = (*value_p & 0xffffu) | ((uint32_t)qmem_compress_pointer(set_p) << 16);
}

void ecma_convert_named_property(ecma_property_t *prop_p, bool to_accessor) {
    ecma_value_t *value_p = ecma_property_value_ptr(prop_p);
    constexpr uint8_t name_type_bits = (uint8_t)(3u << ECMA_PROPERTY_NAME_TYPE_SHIFT);
    uint8_t kept = (uint8_t)(*prop_p & (name_type_bits | ECMA_PROPERTY_FLAG_CONFIGURABLE |
                                        ECMA_PROPERTY_FLAG_ENUMERABLE));
    if (to_accessor) {
        ecma_free_value_if_not_object(*value_p);
        *value_p = 0; // neither getter nor setter
        *prop_p = (uint8_t)(kept | ECMA_PROPERTY_TYPE_NAMEDACCESSOR);
    } else {
        *value_p = ECMA_VALUE_UNDEFINED;
        *prop_p = (uint8_t)(kept | ECMA_PROPERTY_TYPE_NAMEDDATA);
    }
}

void ecma_free_property(ecma_object_t *obj, ecma_property_pair_t *pair, uint32_t index) {
    // A remembered lookup of this property was stored under its owner and the very name the
    // property holds, so it can only sit in that one set: forget it there.
    quoll_context_t *ctx = quoll_port_get_current_context();
    uint8_t type = pair->types[index];
    uint8_t name_type = (uint8_t)(type >> ECMA_PROPERTY_NAME_TYPE_SHIFT);
    const ecma_string_t *name_p =
        name_type == ECMA_DIRECT_STRING_PTR
            ? (const ecma_string_t *)(ctx->heap_p +
                                      ((size_t)pair->names_cp[index] << QMEM_ALIGNMENT_LOG))
            : ecma_create_direct_string((ecma_direct_string_type_t)name_type,
                                        pair->names_cp[index]);
    ecma_lookup_cache_entry_t *set = ecma_lookup_cache_slot(ctx, obj, name_p);
    for (uint32_t way = 0; way < ECMA_LOOKUP_CACHE_WAYS; way++) {
        if (set[way].obj_cp != 0 &&
            ecma_lookup_cache_property(ctx, &set[way]) == &pair->types[index])
            set[way].obj_cp = 0;
    }
    if (ctx->global_env_p != nullptr && obj == ecma_get_lex_env_binding_object(ctx->global_env_p))
        memset(ctx->vm_global_cache, 0, sizeof(ctx->vm_global_cache));
    if (ecma_property_get_type(type) == ECMA_PROPERTY_TYPE_NAMEDDATA)
        ecma_free_value_if_not_object(pair->values[index]);
    if ((type >> ECMA_PROPERTY_NAME_TYPE_SHIFT) == ECMA_DIRECT_STRING_PTR) {
        ecma_deref_ecma_string(qmem_get_pointer<ecma_string_t>(pair->names_cp[index]));
    }
    prv_mark_free(pair, index);
}

QUOLL_HOT void ecma_free_swept_property(quoll_context_t *ctx, ecma_property_pair_t *pair,
                                        uint32_t index) {
    uint8_t type = pair->types[index];
    if (ecma_property_get_type(type) == ECMA_PROPERTY_TYPE_NAMEDDATA &&
        !ecma_is_value_object(pair->values[index]))
        ecma_free_value(ctx, pair->values[index]);
    if ((type >> ECMA_PROPERTY_NAME_TYPE_SHIFT) == ECMA_DIRECT_STRING_PTR) {
        ecma_deref_ecma_string(
            (ecma_string_t *)qmem_decompress_pointer(ctx, pair->names_cp[index]));
    }
    prv_mark_free(pair, index);
}

void ecma_delete_property(ecma_object_t *obj, ecma_value_t *value_p) {
    ecma_property_header_t *list = ecma_get_property_list(obj);
    bool has_hashmap = ecma_property_list_has_hashmap(list);
    ecma_property_header_t *prev = has_hashmap ? list : nullptr;
    bool recreate = false;
    for (ecma_property_header_t *p = has_hashmap ? prv_next(list) : list; p != nullptr;
         prev = p, p = prv_next(p)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            if (&pair->values[i] != value_p) continue;
            if (has_hashmap) {
                recreate = ecma_property_hashmap_delete(obj, pair->names_cp[i], &pair->types[i]) ==
                           ECMA_PROPERTY_HASHMAP_DELETE_RECREATE_HASHMAP;
            }
            ecma_free_property(obj, pair, i);
            if (pair->types[1 - i] == ECMA_PROPERTY_TYPE_DELETED) {
                if (prev == nullptr)
                    obj->u1_cp = pair->next_property_cp;
                else
                    prev->next_property_cp = pair->next_property_cp;
                qmem_free_block(pair, sizeof(ecma_property_pair_t), QMEM_STATS_PROPERTY);
            }
            if (recreate) {
                ecma_property_hashmap_free(obj);
                ecma_property_hashmap_create(obj);
            }
            return;
        }
    }
}

uint32_t ecma_delete_array_properties(ecma_object_t *obj, uint32_t new_length,
                                      uint32_t old_length) {
    uint32_t result = new_length;
    // Non-configurable elements in the removed range keep the array at least that long.
    for (ecma_property_header_t *p = prv_first_pair(obj); p != nullptr; p = prv_next(p)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t type = pair->types[i];
            if (ecma_property_get_type(type) == ECMA_PROPERTY_TYPE_SPECIAL ||
                ecma_is_property_configurable(type))
                continue;
            uint32_t index = ecma_string_get_property_index(type, pair->names_cp[i]);
            if (index != ECMA_STRING_NOT_ARRAY_INDEX && index >= result && index < old_length) {
                result = index + 1;
                if (result == old_length) return old_length;
            }
        }
    }
    // Delete the configurable elements in [result, old_length).
    ecma_property_header_t *p = prv_first_pair(obj);
    while (p != nullptr) {
        ecma_property_header_t *next = prv_next(p);
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t type = pair->types[i];
            if (ecma_property_get_type(type) == ECMA_PROPERTY_TYPE_SPECIAL) continue;
            uint32_t index = ecma_string_get_property_index(type, pair->names_cp[i]);
            if (index != ECMA_STRING_NOT_ARRAY_INDEX && index >= result && index < old_length) {
                // Deleting may free this pair (or rebuild the hashmap); the next element is
                // already known, and a freed pair's other slot was free.
                bool other_free = pair->types[1 - i] == ECMA_PROPERTY_TYPE_DELETED;
                ecma_delete_property(obj, &pair->values[i]);
                if (other_free) break;
            }
        }
        p = next;
    }
    return result;
}

ecma_string_t *ecma_string_from_property_name(ecma_property_t prop, uint16_t name_cp) {
    uint8_t name_type = (uint8_t)(prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT);
    if (name_type != ECMA_DIRECT_STRING_PTR)
        return ecma_create_direct_string((ecma_direct_string_type_t)name_type, name_cp);
    ecma_string_t *s = qmem_get_pointer<ecma_string_t>(name_cp);
    ecma_ref_ecma_string(s);
    return s;
}

uint16_t ecma_string_get_property_name_hash(ecma_property_t prop, uint16_t name_cp) {
    switch (prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT) {
    case ECMA_DIRECT_STRING_MAGIC_EX:
        return (uint16_t)(name_cp + LIT_MAGIC_STRING__NONE);
    case ECMA_DIRECT_STRING_MAGIC:
    case ECMA_DIRECT_STRING_UINT:
        return name_cp;
    default:
        return qmem_get_pointer<ecma_string_t>(name_cp)->hash;
    }
}

uint32_t ecma_string_get_property_index(ecma_property_t prop, uint16_t name_cp) {
    switch (prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT) {
    case ECMA_DIRECT_STRING_UINT:
        return name_cp;
    case ECMA_DIRECT_STRING_PTR:
        return ecma_string_get_array_index(qmem_get_pointer<ecma_string_t>(name_cp));
    default:
        return ECMA_STRING_NOT_ARRAY_INDEX;
    }
}

bool ecma_string_compare_to_property_name(ecma_property_t prop, uint16_t name_cp,
                                          const ecma_string_t *str_p) {
    uint8_t name_type = (uint8_t)(prop >> ECMA_PROPERTY_NAME_TYPE_SHIFT);
    if (name_type != ECMA_DIRECT_STRING_PTR) {
        return ecma_create_direct_string((ecma_direct_string_type_t)name_type, name_cp) == str_p;
    }
    if (ecma_is_direct_string(str_p)) return false;
    return ecma_compare_ecma_non_direct_strings(qmem_get_pointer<ecma_string_t>(name_cp), str_p);
}

ecma_property_descriptor_t ecma_make_empty_property_descriptor(void) {
    ecma_property_descriptor_t desc;
    desc.flags = 0;
    desc.value = ECMA_VALUE_UNDEFINED;
    desc.get_p = nullptr;
    desc.set_p = nullptr;
    return desc;
}

void ecma_free_property_descriptor(ecma_property_descriptor_t *desc_p) {
    if (desc_p->flags & ECMA_PROP_IS_VALUE_DEFINED) ecma_free_value(desc_p->value);
    if ((desc_p->flags & ECMA_PROP_IS_GET_DEFINED) && desc_p->get_p != nullptr)
        ecma_deref_object(desc_p->get_p);
    if ((desc_p->flags & ECMA_PROP_IS_SET_DEFINED) && desc_p->set_p != nullptr)
        ecma_deref_object(desc_p->set_p);
    *desc_p = ecma_make_empty_property_descriptor();
}

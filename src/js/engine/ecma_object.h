// Objects, lexical environments, property pairs and property descriptors.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_value.h"

// ---- Objects and environments ----
ecma_object_t *ecma_create_object(ecma_object_t *prototype_p, size_t ext_size,
                                  ecma_object_type_t type);
ecma_object_t *ecma_create_decl_lex_env(ecma_object_t *outer_p);
ecma_object_t *ecma_create_object_lex_env(ecma_object_t *outer_p, ecma_object_t *binding_p,
                                          ecma_object_type_t type);

inline bool ecma_is_lexical_environment(const ecma_object_t *obj) {
    return (obj->type_flags_refs &
            (ECMA_OBJECT_TYPE_MASK | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV)) >
           ECMA_LEXICAL_ENVIRONMENT_TYPE_START;
}
inline ecma_object_type_t ecma_get_object_type(const ecma_object_t *obj) {
    return (ecma_object_type_t)(obj->type_flags_refs & ECMA_OBJECT_TYPE_MASK);
}
inline ecma_object_type_t ecma_get_lex_env_type(const ecma_object_t *env) {
    return (ecma_object_type_t)(env->type_flags_refs & ECMA_OBJECT_TYPE_MASK);
}
inline bool ecma_get_object_extensible(const ecma_object_t *obj) {
    return (obj->type_flags_refs & ECMA_OBJECT_FLAG_EXTENSIBLE) != 0;
}
inline void ecma_set_object_extensible(ecma_object_t *obj, bool extensible) {
    if (extensible)
        obj->type_flags_refs |= ECMA_OBJECT_FLAG_EXTENSIBLE;
    else
        obj->type_flags_refs &= (uint16_t)~ECMA_OBJECT_FLAG_EXTENSIBLE;
}
inline bool ecma_get_object_is_builtin(const ecma_object_t *obj) {
    return (obj->type_flags_refs & ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV) != 0;
}
inline void ecma_set_object_is_builtin(ecma_object_t *obj) {
    obj->type_flags_refs |= ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV;
}
inline ecma_object_t *ecma_get_object_prototype(const ecma_object_t *obj) {
    return qmem_get_pointer<ecma_object_t>(obj->u2_cp);
}
inline void ecma_set_object_prototype(ecma_object_t *obj, const ecma_object_t *proto_p) {
    obj->u2_cp = qmem_compress_pointer(proto_p);
}
inline ecma_object_t *ecma_get_lex_env_outer_reference(const ecma_object_t *env) {
    return qmem_get_pointer<ecma_object_t>(env->u2_cp);
}
inline ecma_object_t *ecma_get_lex_env_binding_object(const ecma_object_t *env) {
    return qmem_get_pointer<ecma_object_t>(env->u1_cp);
}
inline ecma_property_header_t *ecma_get_property_list(const ecma_object_t *obj) {
    return qmem_get_pointer<ecma_property_header_t>(obj->u1_cp);
}

// The built-in extension of a built-in object, or null.
ecma_built_in_props_t *ecma_get_built_in_props(ecma_object_t *obj);
// The built-in id, 60 when the object is not a built-in.
uint8_t ecma_get_object_builtin_id(ecma_object_t *obj);
// Size of the object's block, by kind.
size_t ecma_object_get_size(ecma_object_t *obj);

// ---- Properties ----
inline uint8_t ecma_property_get_type(ecma_property_t prop) {
    return prop & ECMA_PROPERTY_TYPE_MASK;
}
inline bool ecma_is_property_configurable(ecma_property_t p) {
    return (p & ECMA_PROPERTY_FLAG_CONFIGURABLE) != 0;
}
inline bool ecma_is_property_enumerable(ecma_property_t p) {
    return (p & ECMA_PROPERTY_FLAG_ENUMERABLE) != 0;
}
inline bool ecma_is_property_writable(ecma_property_t p) {
    return (p & ECMA_PROPERTY_FLAG_WRITABLE) != 0;
}
void ecma_set_property_writable_attr(ecma_property_t *prop_p, bool value);
void ecma_set_property_enumerable_attr(ecma_property_t *prop_p, bool value);
void ecma_set_property_configurable_attr(ecma_property_t *prop_p, bool value);

// The value word of a slot lies at its type byte address plus 7, rounded down to 4.
inline ecma_value_t *ecma_property_value_ptr(ecma_property_t *prop_p) {
    return (ecma_value_t *)(((uintptr_t)prop_p + 7) & ~(uintptr_t)3);
}
inline ecma_property_pair_t *ecma_property_pair_of(ecma_property_t *prop_p) {
    return (ecma_property_pair_t *)((uintptr_t)prop_p & ~(uintptr_t)1);
}
inline uint32_t ecma_property_slot_index(ecma_property_t *prop_p) {
    return (uint32_t)((uintptr_t)prop_p & 1u);
}

ecma_value_t *ecma_create_named_data_property(ecma_object_t *obj, ecma_string_t *name_p,
                                              uint8_t flags, ecma_property_t **out_prop_p);
ecma_value_t *ecma_create_named_accessor_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                  ecma_object_t *get_p, ecma_object_t *set_p,
                                                  uint8_t flags, ecma_property_t **out_prop_p);
// A name's hash as the cache sets are chosen by it: heap names by their text's hash, so that
// names of the same text share the set.
inline uint32_t ecma_lookup_name_key(const ecma_string_t *name_p) {
    return ((uintptr_t)name_p & 1u) ? (uint32_t)(uintptr_t)name_p : (uint32_t)name_p->hash;
}
// A name as an entry holds it: a direct string's word, or a heap name's offset in the heap.
inline uint32_t ecma_lookup_name_word(const quoll_context_t *ctx, const ecma_string_t *name_p) {
    return ((uintptr_t)name_p & 1u) ? (uint32_t)(uintptr_t)name_p
                                    : (uint32_t)((const uint8_t *)name_p - ctx->heap_p);
}
inline qmem_cpointer_t ecma_lookup_object_cp(const quoll_context_t *ctx, const ecma_object_t *obj) {
    return (qmem_cpointer_t)(((const uint8_t *)obj - ctx->heap_p) >> QMEM_ALIGNMENT_LOG);
}
// The cache set of an object and a name (its first slot).
inline ecma_lookup_cache_entry_t *ecma_lookup_cache_slot(quoll_context_t *ctx,
                                                         const ecma_object_t *obj,
                                                         const ecma_string_t *name_p) {
    static_assert(ECMA_LOOKUP_CACHE_WAYS == 2);
    uint32_t key = (uint32_t)ecma_lookup_object_cp(ctx, obj) * 0x9e3779b1u +
                   ecma_lookup_name_key(name_p) * 0x85ebca77u;
    return &ctx->ecma_lookup_cache[(key >> (32 - ECMA_LOOKUP_CACHE_LOG)) & ~1u];
}
// The entry of the set that remembers this very lookup, or null.
__attribute__((always_inline)) inline ecma_lookup_cache_entry_t *
ecma_lookup_cache_hit(quoll_context_t *ctx, ecma_lookup_cache_entry_t *set,
                      const ecma_object_t *obj, const ecma_string_t *name_p) {
    qmem_cpointer_t obj_cp = ecma_lookup_object_cp(ctx, obj);
    uint32_t name = ecma_lookup_name_word(ctx, name_p);
    if (set[0].obj_cp == obj_cp && (set[0].name & ~ECMA_LOOKUP_CACHE_SLOT_BIT) == name)
        return &set[0];
    if (set[1].obj_cp == obj_cp && (set[1].name & ~ECMA_LOOKUP_CACHE_SLOT_BIT) == name)
        return &set[1];
    return nullptr;
}
// The property a hit remembers, or null when it remembers the name absent.
inline ecma_property_t *ecma_lookup_cache_property(const quoll_context_t *ctx,
                                                   const ecma_lookup_cache_entry_t *entry) {
    if (entry->pair_cp == 0) return nullptr;
    return (ecma_property_t *)(ctx->heap_p + ((size_t)entry->pair_cp << QMEM_ALIGNMENT_LOG)) +
           ((entry->name & ECMA_LOOKUP_CACHE_SLOT_BIT) != 0);
}
// The name filter slot of an object being filled, and the bit of a name in it.
inline ecma_fresh_filter_t *ecma_fresh_filter_slot(quoll_context_t *ctx, const ecma_object_t *obj) {
    return &ctx->ecma_fresh_filters[((uintptr_t)obj >> 3) & (ECMA_FRESH_FILTER_SIZE - 1)];
}
inline uint32_t ecma_fresh_filter_bit(const ecma_string_t *name_p) {
    return 1u << ((ecma_lookup_name_key(name_p) * 0x9e3779b1u) >> 27);
}
// Whether the object's filter proves that it has no property of the name. It serves only while
// the object has made fewer properties than the walk that builds a hashmap: its list is then
// too short for a lookup to build one, so answering without the lookup changes nothing else.
inline bool ecma_fresh_filter_lacks(quoll_context_t *ctx, const ecma_object_t *obj,
                                    const ecma_string_t *name_p) {
    const ecma_fresh_filter_t *filter = ecma_fresh_filter_slot(ctx, obj);
    return filter->obj_p == obj && filter->made < ECMA_PROPERTY_HASHMAP_WALK_LIMIT &&
           (filter->names & ecma_fresh_filter_bit(name_p)) == 0;
}
// Looks the name up in the object's list when no entry of its cache set remembers it.
ecma_property_t *ecma_find_named_property_uncached(quoll_context_t *ctx, ecma_object_t *obj,
                                                   ecma_string_t *name_p,
                                                   ecma_lookup_cache_entry_t *set);
// The object's own stored property of the name (not the lazily made or virtual ones), or
// null. Most lookups are answered by the cache, inline.
inline ecma_property_t *ecma_find_named_property(quoll_context_t *ctx, ecma_object_t *obj,
                                                 ecma_string_t *name_p) {
    ecma_lookup_cache_entry_t *set = ecma_lookup_cache_slot(ctx, obj, name_p);
    if (ecma_lookup_cache_entry_t *entry = ecma_lookup_cache_hit(ctx, set, obj, name_p))
        return ecma_lookup_cache_property(ctx, entry);
    return ecma_find_named_property_uncached(ctx, obj, name_p, set);
}
inline ecma_property_t *ecma_find_named_property(ecma_object_t *obj, ecma_string_t *name_p) {
    return ecma_find_named_property(quoll_port_get_current_context(), obj, name_p);
}
// Forgets the absent entries: called after a sweep, which may free objects they name.
void ecma_lookup_cache_forget_absent(quoll_context_t *ctx);
// Forgets every entry: called after a sweep that freed objects.
void ecma_lookup_cache_forget_all(quoll_context_t *ctx);
ecma_value_t *ecma_get_named_data_property(ecma_object_t *obj, ecma_string_t *name_p);
void ecma_named_data_property_assign_value(ecma_object_t *obj, ecma_value_t *value_p,
                                           ecma_value_t value);
ecma_object_t *ecma_get_named_accessor_property_getter(const ecma_value_t *value_p);
ecma_object_t *ecma_get_named_accessor_property_setter(const ecma_value_t *value_p);
void ecma_set_named_accessor_property_getter(ecma_object_t *obj, ecma_value_t *value_p,
                                             ecma_object_t *get_p);
void ecma_set_named_accessor_property_setter(ecma_object_t *obj, ecma_value_t *value_p,
                                             ecma_object_t *set_p);
void ecma_delete_property(ecma_object_t *obj, ecma_value_t *value_p);
uint32_t ecma_delete_array_properties(ecma_object_t *obj, uint32_t new_length, uint32_t old_length);
// Turns a data property into an accessor without getter or setter (its value released), or an
// accessor into a data property holding undefined, in its own slot: the name keeps its place
// in the key order, and only configurable and enumerable carry over.
void ecma_convert_named_property(ecma_property_t *prop_p, bool to_accessor);
// Releases a slot's name and, for data, its value, and marks it free.
void ecma_free_property(ecma_object_t *obj, ecma_property_pair_t *pair_p, uint32_t index);
// The same for a sweep, which frees whole objects and forgets every remembered lookup once at
// its end (ecma_lookup_cache_forget_all) instead of one entry per property.
void ecma_free_swept_property(quoll_context_t *ctx, ecma_property_pair_t *pair_p, uint32_t index);

// The name held by a slot as an engine string with one reference (direct strings unchanged).
ecma_string_t *ecma_string_from_property_name(ecma_property_t prop, uint16_t name_cp);

// Calls visit(prop, pair, index) for every named data or accessor slot of the object's own
// property list, in list order (the hashmap at its head skipped); a visit that answers false
// ends the walk, which then answers false.
template <typename Visit> bool ecma_for_each_named_property(const ecma_object_t *obj, Visit visit) {
    ecma_property_header_t *p = ecma_get_property_list(obj);
    if (ecma_property_list_has_hashmap(p))
        p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
    for (; p != nullptr; p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t kind = ecma_property_get_type(pair->types[i]);
            if (kind != ECMA_PROPERTY_TYPE_NAMEDDATA && kind != ECMA_PROPERTY_TYPE_NAMEDACCESSOR)
                continue;
            if (!visit(pair->types[i], pair, i)) return false;
        }
    }
    return true;
}
uint16_t ecma_string_get_property_name_hash(ecma_property_t prop, uint16_t name_cp);
uint32_t ecma_string_get_property_index(ecma_property_t prop, uint16_t name_cp);
bool ecma_string_compare_to_property_name(ecma_property_t prop, uint16_t name_cp,
                                          const ecma_string_t *str_p);

// ---- Property descriptors ----
ecma_property_descriptor_t ecma_make_empty_property_descriptor(void);
void ecma_free_property_descriptor(ecma_property_descriptor_t *desc_p);

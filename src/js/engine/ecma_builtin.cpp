// Built-in objects: per-context instances created on first use, lazily created properties and
// call dispatch.
//
// Each built-in is described by one row of the list below (kind, prototype, extensibility and
// primitive value). Its properties come from the per-object tables of the catalogue.
#include "js/engine/ecma_builtin.h"

#include "js/engine/ecma_builtin_tables.h"

#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_string.h"

#include <cstring>

namespace {

typedef enum {
    PRV_KIND_FUNCTION,
    PRV_KIND_GENERAL,
    PRV_KIND_ARRAY,
    PRV_KIND_CLASS,
} prv_builtin_kind_t;

struct prv_builtin_row_t {
    uint8_t kind;
    uint8_t prototype_id; // ECMA_BUILTIN_ID__COUNT for none
    uint8_t extensible;
    uint16_t class_id; // class objects: the class name's magic-string id
};

constexpr uint8_t PRV_NONE = ECMA_BUILTIN_ID__COUNT;

#define PRV_FUNC(proto)                                                                            \
    { PRV_KIND_FUNCTION, proto, 1, 0 }
#define PRV_OBJ(proto)                                                                             \
    { PRV_KIND_GENERAL, proto, 1, 0 }

const prv_builtin_row_t ecma_builtin_rows[ECMA_BUILTIN_ID__COUNT] = {
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5),  // 0-4
    PRV_FUNC(30), // 5 Function.prototype
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5), // 6-8
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5),
    PRV_FUNC(5), // 9-13
    PRV_FUNC(5),
    PRV_FUNC(5),                  // 14-15
    {PRV_KIND_FUNCTION, 5, 0, 0}, // 16 thrower
    PRV_FUNC(5),
    PRV_FUNC(5), // 17-18
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18),
    PRV_FUNC(18), // 19-27
    PRV_FUNC(5),
    PRV_FUNC(5),                                       // 28-29
    PRV_OBJ(PRV_NONE),                                 // 30 Object.prototype
    {PRV_KIND_ARRAY, 30, 1, 0},                        // 31 Array.prototype
    {PRV_KIND_CLASS, 30, 1, LIT_MAGIC_STRING_String},  // 32
    {PRV_KIND_CLASS, 30, 1, LIT_MAGIC_STRING_Boolean}, // 33
    {PRV_KIND_CLASS, 30, 1, LIT_MAGIC_STRING_Number},  // 34
    PRV_OBJ(30),
    PRV_OBJ(30),                                      // 35 Math, 36 JSON
    {PRV_KIND_CLASS, 30, 1, LIT_MAGIC_STRING_Date},   // 37
    {PRV_KIND_CLASS, 30, 1, LIT_MAGIC_STRING_RegExp}, // 38
    PRV_OBJ(30),                                      // 39 Error.prototype
    PRV_OBJ(39),
    PRV_OBJ(39),
    PRV_OBJ(39),
    PRV_OBJ(39),
    PRV_OBJ(39),
    PRV_OBJ(39), // 40-45
    PRV_OBJ(30),
    PRV_OBJ(30), // 46-47
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47),
    PRV_OBJ(47), // 48-56
    PRV_OBJ(30),
    PRV_OBJ(30),
    PRV_OBJ(30), // 57-59
};

#undef PRV_FUNC
#undef PRV_OBJ

ecma_object_t *prv_instantiate(uint8_t id) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    const prv_builtin_row_t *row = &ecma_builtin_rows[id];
    ecma_object_t *proto = nullptr;
    if (row->prototype_id != PRV_NONE) {
        proto = ctx->builtin_objects[row->prototype_id];
        if (proto == nullptr) proto = prv_instantiate(row->prototype_id);
    }
    ecma_object_t *obj;
    // Tables of more than 32 rows keep a second word of instantiation bits.
    bool two_words = ecma_builtin_table_row_count(id) > 32;
    size_t ext = sizeof(ecma_built_in_props_t) + (two_words ? sizeof(uint32_t) : 0);
    switch (row->kind) {
    case PRV_KIND_ARRAY: {
        obj = ecma_create_object(proto, sizeof(ecma_array_object_t) + ext, ECMA_OBJECT_TYPE_ARRAY);
        ecma_array_object_t *arr = (ecma_array_object_t *)obj;
        arr->length = 0;
        arr->length_prop = ECMA_PROPERTY_TYPE_VIRTUAL | ECMA_PROPERTY_FLAG_WRITABLE;
        memset(arr->unused, 0, sizeof(arr->unused));
        break;
    }
    case PRV_KIND_CLASS: {
        obj = ecma_create_object(proto, sizeof(ecma_class_object_t) + ext, ECMA_OBJECT_TYPE_CLASS);
        ecma_class_object_t *cls = (ecma_class_object_t *)obj;
        cls->class_id = row->class_id;
        cls->extra_info = 0;
        switch (row->class_id) {
        case LIT_MAGIC_STRING_String:
            cls->value = ecma_make_magic_string_value(LIT_MAGIC_STRING__EMPTY);
            break;
        case LIT_MAGIC_STRING_Boolean:
            cls->value = ECMA_VALUE_FALSE;
            break;
        case LIT_MAGIC_STRING_Number:
            cls->value = ecma_make_integer_value(0);
            break;
        case LIT_MAGIC_STRING_Date:
            cls->value = ecma_make_nan_value();
            break;
        default:
            cls->value = ECMA_VALUE_EMPTY; // RegExp.prototype: no compiled pattern
            break;
        }
        break;
    }
    case PRV_KIND_FUNCTION:
        obj = ecma_create_object(proto, sizeof(ecma_object_t) + ext, ECMA_OBJECT_TYPE_FUNCTION);
        break;
    default:
        obj = ecma_create_object(proto, sizeof(ecma_object_t) + ext, ECMA_OBJECT_TYPE_GENERAL);
        break;
    }
    ecma_set_object_is_builtin(obj);
    if (!row->extensible) ecma_set_object_extensible(obj, false);
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    props->id = id;
    props->length_and_bitset_size = two_words ? (uint8_t)(1u << ECMA_BUILT_IN_BITSET_SHIFT) : 0;
    props->routine_id = id;
    props->instantiated_bitset[0] = 0;
    if (two_words) props->instantiated_bitset[1] = 0;
    ctx->builtin_objects[id] = obj; // the slot owns the creation reference
    return obj;
}

} // namespace

ecma_object_t *ecma_builtin_get(ecma_builtin_id_t id) {
    ecma_object_t *obj = QUOLL_CONTEXT(builtin_objects)[id];
    if (obj == nullptr) obj = prv_instantiate((uint8_t)id);
    ecma_ref_object(obj);
    return obj;
}

bool ecma_builtin_is(ecma_object_t *obj, ecma_builtin_id_t id) {
    return obj != nullptr && QUOLL_CONTEXT(builtin_objects)[id] == obj;
}

ecma_object_t *ecma_builtin_get_global(void) {
    return QUOLL_CONTEXT(builtin_objects)[ECMA_BUILTIN_ID_GLOBAL];
}

void ecma_builtin_finalize_all(void) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    for (uint32_t id = 0; id < ECMA_BUILTIN_ID__COUNT; id++) {
        if (ctx->builtin_objects[id] != nullptr) {
            ecma_deref_object(ctx->builtin_objects[id]);
            ctx->builtin_objects[id] = nullptr;
        }
    }
}

bool ecma_builtin_function_is_routine(ecma_object_t *obj) {
    return ecma_get_built_in_props(obj)->routine_id >= ECMA_BUILTIN_ROUTINE_ID_START;
}

namespace {

ecma_object_t *prv_new_routine(uint8_t owner, uint16_t routine_id, uint8_t length) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
    ecma_object_t *obj = ecma_create_object(
        proto, sizeof(ecma_object_t) + sizeof(ecma_built_in_props_t), ECMA_OBJECT_TYPE_FUNCTION);
    ecma_deref_object(proto);
    ecma_set_object_is_builtin(obj);
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    props->id = owner;
    props->length_and_bitset_size = (uint8_t)(length & 0x1f);
    props->routine_id = routine_id;
    props->instantiated_bitset[0] = 0;
    return obj;
}

inline bool prv_bit_is_set(ecma_built_in_props_t *props, uint32_t row) {
    return (props->instantiated_bitset[row >> 5] >> (row & 31)) & 1u;
}

inline void prv_set_bit(ecma_built_in_props_t *props, uint32_t row) {
    props->instantiated_bitset[row >> 5] |= 1u << (row & 31);
}

} // namespace

ecma_property_t *ecma_builtin_try_to_instantiate_property(ecma_object_t *obj,
                                                          ecma_string_t *name_p) {
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    if (props->routine_id >= ECMA_BUILTIN_ROUTINE_ID_START) {
        // A routine knows only its length.
        if (!ecma_string_is_length(name_p)) return nullptr;
        if (props->instantiated_bitset[0] & 1u) return nullptr;
        props->instantiated_bitset[0] |= 1u;
        ecma_property_t *prop;
        ecma_value_t *value_p = ecma_create_named_data_property(obj, name_p, 0, &prop);
        *value_p = ecma_make_integer_value(props->length_and_bitset_size & 0x1f);
        return prop;
    }
    lit_magic_string_id_t magic = ecma_get_string_magic(name_p);
    if (magic == LIT_MAGIC_STRING__NONE) return nullptr;
    const builtin_prop_row *rows = builtin_catalogue_tables[props->id];
    uint32_t row = 0;
    for (; rows[row].name != LIT_MAGIC_STRING__NONE; row++) {
        if (rows[row].name == magic) break;
    }
    if (rows[row].name == LIT_MAGIC_STRING__NONE) return nullptr;
    // A built-in property that was deleted stays deleted.
    if (prv_bit_is_set(props, row)) return nullptr;
    prv_set_bit(props, row);
    const builtin_prop_row *r = &rows[row];
    ecma_property_t *prop;
    if (r->kind == BUILTIN_ROW_ACCESSOR || r->kind == BUILTIN_ROW_GETTER) {
        uint16_t getter_id = r->kind == BUILTIN_ROW_ACCESSOR ? (uint16_t)(r->value >> 8) : r->value;
        ecma_object_t *getter = prv_new_routine(props->id, getter_id, 0);
        ecma_object_t *setter = nullptr;
        if (r->kind == BUILTIN_ROW_ACCESSOR)
            setter = prv_new_routine(props->id, (uint16_t)(r->value & 0xff), 1);
        ecma_create_named_accessor_property(obj, name_p, getter, setter, r->attributes, &prop);
        ecma_deref_object(getter);
        if (setter != nullptr) ecma_deref_object(setter);
        return prop;
    }
    ecma_value_t *value_p = ecma_create_named_data_property(obj, name_p, r->attributes, &prop);
    switch (r->kind) {
    case BUILTIN_ROW_SIMPLE:
        *value_p = r->value;
        break;
    case BUILTIN_ROW_NUMBER:
        if (r->value < 256)
            *value_p = ecma_make_integer_value(r->value);
        else if (r->value == BUILTIN_NUMBER_NAN)
            *value_p = ecma_make_nan_value();
        else
            *value_p = ecma_make_number_value(builtin_number_constant(r->value));
        break;
    case BUILTIN_ROW_STRING:
        *value_p = ecma_make_magic_string_value(r->value);
        break;
    case BUILTIN_ROW_OBJECT: {
        ecma_object_t *target = ecma_builtin_get((ecma_builtin_id_t)r->value);
        *value_p = ecma_make_object_value(target);
        ecma_deref_object(target);
        break;
    }
    default: { // routine
        ecma_object_t *routine =
            prv_new_routine(props->id, (uint16_t)(r->value >> 4), (uint8_t)(r->value & 0xf));
        *value_p = ecma_make_object_value(routine);
        ecma_deref_object(routine);
        break;
    }
    }
    return prop;
}

void ecma_builtin_list_lazy_names(ecma_object_t *obj, ecma_collection_header_t *out) {
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    if (props->routine_id >= ECMA_BUILTIN_ROUTINE_ID_START) {
        if (!(props->instantiated_bitset[0] & 1u))
            ecma_append_to_values_collection(
                out, ecma_make_magic_string_value(LIT_MAGIC_STRING_length), 0);
        return;
    }
    const builtin_prop_row *rows = builtin_catalogue_tables[props->id];
    for (uint32_t row = 0; rows[row].name != LIT_MAGIC_STRING__NONE; row++) {
        // Rows already created are listed with the object's own properties.
        if (!prv_bit_is_set(props, row))
            ecma_append_to_values_collection(out, ecma_make_magic_string_value(rows[row].name), 0);
    }
}

ecma_value_t ecma_builtin_dispatch_call(ecma_object_t *obj, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count) {
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    if (props->routine_id < ECMA_BUILTIN_ROUTINE_ID_START)
        return builtin_call_handlers[props->routine_id](args, count);
    return builtin_routine_dispatchers[props->id](props->routine_id, this_arg, args, count);
}

ecma_value_t ecma_builtin_dispatch_construct(ecma_object_t *obj, const ecma_value_t *args,
                                             uint32_t count) {
    ecma_built_in_props_t *props = ecma_get_built_in_props(obj);
    return builtin_construct_handlers[props->routine_id](args, count);
}

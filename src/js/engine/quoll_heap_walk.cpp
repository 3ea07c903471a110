// The heap graph walk for developer tools: every live object and every string it refers to as a
// node, and every reference between them (prototype, properties, scopes, bound parts) as an edge.
#include <unordered_set>
#include <vector>

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_map.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/quoll.h"

namespace {

enum : uint32_t {
    kNodeHidden = 0,
    kNodeArray = 1,
    kNodeString = 2,
    kNodeObject = 3,
    kNodeClosure = 6,
    kNodeNative = 7,
};

enum : uint32_t {
    kEdgeLexEnv = 1,
    kEdgePrototype = 2,
    kEdgeBind = 3,
    kEdgeThis = 4,
    kEdgeBindArgs = 5,
    kEdgeProperty = 7,
    kEdgePropertyGet = 9,
    kEdgePropertySet = 10,
    kEdgeMapElement = 14,
    kEdgeScope = 15,
};

// Heap nodes are named by their compressed pointer (below 0x10000); strings that live in the
// value word itself get ids with the top bit set, so the two ranges never meet.
constexpr uint32_t kDirectStringIdBit = 0x80000000u;

struct Walk {
    quoll_heap_node_cb_t on_node;
    quoll_heap_edge_cb_t on_edge;
    void *user;
    std::unordered_set<uint32_t> strings_seen;
};

uint32_t prv_object_id(const ecma_object_t *obj) {
    return qmem_compress_pointer(obj);
}

uint32_t prv_string_id(ecma_string_t *string) {
    if (ecma_is_direct_string(string))
        return kDirectStringIdBit | (uint32_t)((uintptr_t)string >> 3);
    return qmem_compress_pointer(string);
}

// Reports a string once, as a node whose name is its text.
uint32_t prv_string_node(Walk *walk, ecma_string_t *string) {
    uint32_t id = prv_string_id(string);
    if (!walk->strings_seen.insert(id).second) return id;
    ecma_value_t value = ecma_make_string_value(string);
    walk->on_node(id, kNodeString, ecma_string_get_size(string), value, quoll_create_undefined(), 0,
                  0, 0, walk->user);
    return id;
}

void prv_edge_to_object(Walk *walk, uint32_t from, const ecma_object_t *to, uint32_t kind) {
    if (to) walk->on_edge(from, prv_object_id(to), kind, quoll_create_undefined(), 0, walk->user);
}

// An edge to a value: objects and strings are nodes; numbers and other direct values are not.
void prv_edge_to_value(Walk *walk, uint32_t from, ecma_value_t value, uint32_t kind,
                       ecma_string_t *name) {
    uint32_t to = 0;
    if (ecma_is_value_object(value)) {
        to = prv_object_id(ecma_get_object_from_value(value));
    } else if (ecma_is_value_string(value)) {
        to = prv_string_node(walk, ecma_get_string_from_value(value));
    } else {
        return;
    }
    if (name) {
        uint32_t name_id = prv_string_node(walk, name);
        walk->on_edge(from, to, kind, ecma_make_string_value(name), name_id, walk->user);
    } else {
        walk->on_edge(from, to, kind, quoll_create_undefined(), 0, walk->user);
    }
}

// A Map holds its keys and values outside its properties; the visit callback takes no user
// data, so the walk of the map being visited is kept here.
thread_local Walk *tl_map_walk = nullptr;
thread_local uint32_t tl_map_from = 0;

void prv_map_value(ecma_value_t value) {
    prv_edge_to_value(tl_map_walk, tl_map_from, value, kEdgeMapElement, nullptr);
}

void prv_map_entries(Walk *walk, ecma_object_t *obj) {
    tl_map_walk = walk;
    tl_map_from = prv_object_id(obj);
    ecma_op_map_visit_values(obj, prv_map_value);
    tl_map_walk = nullptr;
}

void prv_properties(Walk *walk, ecma_object_t *obj) {
    uint32_t from = prv_object_id(obj);
    ecma_property_header_t *p = ecma_get_property_list(obj);
    if (ecma_property_list_has_hashmap(p))
        p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
    for (; p != nullptr; p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t type = ecma_property_get_type(pair->types[i]);
            if (type != ECMA_PROPERTY_TYPE_NAMEDDATA && type != ECMA_PROPERTY_TYPE_NAMEDACCESSOR)
                continue;
            ecma_string_t *name = ecma_string_from_property_name(pair->types[i], pair->names_cp[i]);
            if (type == ECMA_PROPERTY_TYPE_NAMEDDATA) {
                prv_edge_to_value(walk, from, pair->values[i], kEdgeProperty, name);
            } else {
                ecma_object_t *get = ecma_get_named_accessor_property_getter(&pair->values[i]);
                ecma_object_t *set = ecma_get_named_accessor_property_setter(&pair->values[i]);
                if (get)
                    prv_edge_to_value(walk, from, ecma_make_object_value(get), kEdgePropertyGet,
                                      name);
                if (set)
                    prv_edge_to_value(walk, from, ecma_make_object_value(set), kEdgePropertySet,
                                      name);
            }
            ecma_deref_ecma_string(name);
        }
    }
}

uint32_t prv_node_kind(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) return kNodeHidden;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_ARRAY:
        return kNodeArray;
    case ECMA_OBJECT_TYPE_FUNCTION:
        return ecma_get_object_is_builtin(obj) ? kNodeNative : kNodeClosure;
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return kNodeClosure;
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
        return kNodeNative;
    default:
        return kNodeObject;
    }
}

const ecma_compiled_code_t *prv_code_of(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) return nullptr;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
        return ecma_get_object_is_builtin(obj) ? nullptr : ((ecma_script_function_t *)obj)->code_p;
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return ((ecma_arrow_function_t *)obj)->code_p;
    default:
        return nullptr;
    }
}

// A function's own "name" data property when it is a string; undefined otherwise.
ecma_value_t prv_function_name(ecma_object_t *obj) {
    ecma_value_t *slot =
        ecma_get_named_data_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_name));
    if (slot && ecma_is_value_string(*slot)) return *slot;
    return quoll_create_undefined();
}

void prv_node(Walk *walk, ecma_object_t *obj) {
    uint32_t id = prv_object_id(obj);
    uint32_t kind = prv_node_kind(obj);
    uint32_t size = ecma_is_lexical_environment(obj) ? sizeof(ecma_object_t)
                                                     : (uint32_t)ecma_object_get_size(obj);
    if (size == 0) size = sizeof(ecma_object_t);
    const ecma_compiled_code_t *code = prv_code_of(obj);
    ecma_value_t name = kind == kNodeClosure || kind == kNodeNative ? prv_function_name(obj)
                                                                    : quoll_create_undefined();
    if (code && code->resource_name_p) {
        uint32_t source_id = prv_string_node(walk, code->resource_name_p);
        uint32_t line = code->line_info_count ? code->line_info_p[0].line : 0;
        uint32_t column = code->line_info_count ? code->line_info_p[0].column : 0;
        walk->on_node(id, kind, size, name, ecma_make_string_value(code->resource_name_p),
                      source_id, line, column, walk->user);
    } else {
        walk->on_node(id, kind, size, name, quoll_create_undefined(), 0, 0, 0, walk->user);
    }
    if (ecma_is_value_string(name)) prv_string_node(walk, ecma_get_string_from_value(name));
}

void prv_edges(Walk *walk, ecma_object_t *obj) {
    uint32_t from = prv_object_id(obj);
    if (ecma_is_lexical_environment(obj)) {
        prv_edge_to_object(walk, from, ecma_get_lex_env_outer_reference(obj), kEdgeScope);
        if (ecma_get_lex_env_type(obj) != ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
            prv_edge_to_object(walk, from, ecma_get_lex_env_binding_object(obj), kEdgeBind);
            return;
        }
        prv_properties(walk, obj);
        return;
    }
    prv_edge_to_object(walk, from, ecma_get_object_prototype(obj), kEdgePrototype);
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
        if (!ecma_get_object_is_builtin(obj))
            prv_edge_to_object(
                walk, from,
                qmem_get_pointer<ecma_object_t>(((ecma_script_function_t *)obj)->scope_cp),
                kEdgeLexEnv);
        break;
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION: {
        ecma_arrow_function_t *arrow = (ecma_arrow_function_t *)obj;
        prv_edge_to_object(walk, from, qmem_get_pointer<ecma_object_t>(arrow->scope_cp),
                           kEdgeLexEnv);
        prv_edge_to_value(walk, from, arrow->this_binding, kEdgeThis, nullptr);
        break;
    }
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION: {
        ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
        prv_edge_to_object(walk, from, qmem_get_pointer<ecma_object_t>(bound->target_cp),
                           kEdgeBind);
        prv_edge_to_value(walk, from, bound->bound_this, kEdgeThis, nullptr);
        ecma_value_t *args = (ecma_value_t *)(bound + 1);
        for (uint32_t i = 0; i < bound->args_count; i++)
            prv_edge_to_value(walk, from, args[i], kEdgeBindArgs, nullptr);
        break;
    }
    case ECMA_OBJECT_TYPE_CLASS:
        if (((ecma_class_object_t *)obj)->class_id == LIT_MAGIC_STRING_Map)
            prv_map_entries(walk, obj);
        break;
    default:
        break;
    }
    prv_properties(walk, obj);
}

} // namespace

void quoll_walk_heap_graph(quoll_heap_node_cb_t on_node, quoll_heap_edge_cb_t on_edge,
                           void *user_p) {
    if (!on_node || !on_edge) return;
    quoll_context_t *ctx = quoll_port_get_current_context();
    Walk walk = {on_node, on_edge, user_p, {}};
    // Nodes first, so that every edge refers to a node the reader has already met.
    std::vector<ecma_object_t *> objects;
    for (ecma_object_t *obj = ctx->ecma_gc_objects_p; obj != nullptr;
         obj = qmem_get_pointer<ecma_object_t>(obj->gc_next_cp))
        objects.push_back(obj);
    for (ecma_object_t *obj : objects) prv_node(&walk, obj);
    for (ecma_object_t *obj : objects) prv_edges(&walk, obj);
}

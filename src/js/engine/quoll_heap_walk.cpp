// The heap graph walk for developer tools: every live object, its properties, prototypes, scopes
// and internal links, the compiled code functions hold, the literal storage, the magic strings
// and the running code, reported as nodes and the edges between them.
#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_map.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_promise.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_typedarray.h"
#include "js/engine/ecma_value.h"
#include "js/engine/quoll.h"
#include "js/engine/vm.h"

namespace {

// What the engine-level walk reports: the kind of the node reached.
enum : uint32_t {
    kEngineObject = 1,
    kEngineString = 2,
    kEnginePropertyPair = 3,
    kEngineLiteralItem = 4,
    kEngineCode = 5,
    kEngineLineTable = 6,
};

// The kinds the host sees.
enum : uint32_t {
    kNodeHidden = 0,
    kNodeArray = 1,
    kNodeString = 2,
    kNodeObject = 3,
    kNodeCode = 4,
    kNodeSourceMap = 5,
    kNodeClosure = 6,
    kNodeNative = 7,
};

enum : uint32_t {
    kEdgeRoot = 0,
    kEdgeLexEnv = 1,
    kEdgePrototype = 2,
    kEdgeBind = 3,
    kEdgeThis = 4,
    kEdgeBindArgs = 5,
    kEdgeElement = 6,
    kEdgeProperty = 7,
    kEdgePropertyName = 8,
    kEdgePropertyGet = 9,
    kEdgePropertySet = 10,
    kEdgePromiseResult = 11,
    kEdgePromiseFulfil = 12,
    kEdgePromiseReject = 13,
    kEdgeMapElement = 14,
    kEdgeScope = 15,
};

// Magic property names from this id on mark internal slots (deleted ones, native pointers):
// nothing a script can see is behind them.
constexpr uint32_t kFirstHiddenMagicName = LIT_INTERNAL_MAGIC_STRING_DELETED;
// Line tables shorter than one entry describe no position.
constexpr size_t kLineEntryBytes = 6;
// Nested functions are followed at most this deep (the parser nests far less).
constexpr uint32_t kMaxCodeDepth = 256;

typedef void (*prv_handler_t)(const void *from, const void *to, uint32_t kind, uint32_t edge,
                              ecma_string_t *name, void *data);

struct EngineWalk {
    prv_handler_t handler;
    void *data;
};

void prv_report(const EngineWalk *w, const void *from, const void *to, uint32_t kind, uint32_t edge,
                ecma_string_t *name = nullptr) {
    w->handler(from, to, kind, edge, name, w->data);
}

// An edge to a value that is a node: objects and strings; other values are not reported.
void prv_report_value(const EngineWalk *w, const void *from, ecma_value_t value, uint32_t edge,
                      ecma_string_t *name = nullptr) {
    if (ecma_is_value_object(value))
        prv_report(w, from, ecma_get_object_from_value(value), kEngineObject, edge, name);
    else if (ecma_is_value_string(value))
        prv_report(w, from, ecma_get_string_from_value(value), kEngineString, edge, name);
}

void prv_report_object(const EngineWalk *w, const void *from, ecma_value_t value, uint32_t edge) {
    if (ecma_is_value_object(value))
        prv_report(w, from, ecma_get_object_from_value(value), kEngineObject, edge);
}

// A compiled code's parts: its resource name, its line table and its nested records.
void prv_code_parts(const EngineWalk *w, const ecma_compiled_code_t *code, uint32_t depth) {
    if (!(code->status_flags & CBC_CODE_FLAGS_FUNCTION) || depth > kMaxCodeDepth) return;
    if (code->resource_name_p != nullptr)
        prv_report(w, code, code->resource_name_p, kEngineString, kEdgeRoot);
    if (code->line_info_count != 0 && code->line_info_size >= kLineEntryBytes)
        prv_report(w, code, code->line_info_p, kEngineLineTable, kEdgeRoot);
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code, &args);
    const ecma_value_t *table = ecma_compiled_code_literal_table(code);
    for (uint32_t i = args.const_literal_end; i < args.literal_end; i++) {
        const ecma_compiled_code_t *child = qmem_get_pointer<const ecma_compiled_code_t>(
            (qmem_cpointer_t)table[i - args.register_end]);
        if (child == nullptr || child == code) continue;
        prv_report(w, code, child, kEngineCode, kEdgeRoot);
        prv_code_parts(w, child, depth + 1);
    }
}

const ecma_compiled_code_t *prv_script_code(const ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) return nullptr;
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_FUNCTION && !ecma_get_object_is_builtin(obj))
        return ((const ecma_script_function_t *)obj)->code_p;
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARROW_FUNCTION)
        return ((const ecma_arrow_function_t *)obj)->code_p;
    return nullptr;
}

// A Map holds its keys and values outside its properties; the visit callback takes no user
// data, so the walk and the map being visited are kept here.
thread_local const EngineWalk *tl_map_walk = nullptr;
thread_local const ecma_object_t *tl_map = nullptr;

void prv_map_value(ecma_value_t value) {
    prv_report_value(tl_map_walk, tl_map, value, kEdgeMapElement);
}

void prv_properties(const EngineWalk *w, ecma_object_t *obj) {
    ecma_property_header_t *p = ecma_get_property_list(obj);
    if (p != nullptr && ecma_property_list_has_hashmap(p))
        p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
    for (; p != nullptr; p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        prv_report(w, obj, pair, kEnginePropertyPair, kEdgeRoot);
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t name_type = (uint8_t)(pair->types[i] >> ECMA_PROPERTY_NAME_TYPE_SHIFT);
            uint32_t direct = pair->names_cp[i];
            if (name_type == ECMA_DIRECT_STRING_MAGIC && direct >= kFirstHiddenMagicName) continue;
            uint8_t type = ecma_property_get_type(pair->types[i]);
            if (type != ECMA_PROPERTY_TYPE_NAMEDDATA && type != ECMA_PROPERTY_TYPE_NAMEDACCESSOR)
                continue;
            // Names the engine keeps for itself (the magic ids past the built-in strings) have
            // no text: their values are reported without a name.
            ecma_string_t *name = nullptr;
            if (name_type != ECMA_DIRECT_STRING_MAGIC || direct < LIT_MAGIC_STRING__COUNT) {
                name = ecma_string_from_property_name(pair->types[i], pair->names_cp[i]);
                prv_report(w, pair, name, kEngineString, kEdgePropertyName);
            }
            if (type == ECMA_PROPERTY_TYPE_NAMEDACCESSOR) {
                ecma_object_t *get = ecma_get_named_accessor_property_getter(&pair->values[i]);
                ecma_object_t *set = ecma_get_named_accessor_property_setter(&pair->values[i]);
                if (get) prv_report(w, obj, get, kEngineObject, kEdgePropertyGet, name);
                if (set) prv_report(w, obj, set, kEngineObject, kEdgePropertySet, name);
            } else {
                prv_report_value(w, obj, pair->values[i], kEdgeProperty, name);
            }
            if (name) ecma_deref_ecma_string(name);
        }
    }
}

// The links an object has by its kind.
void prv_internal_links(const EngineWalk *w, ecma_object_t *obj) {
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_CLASS: {
        ecma_class_object_t *cls = (ecma_class_object_t *)obj;
        if (cls->class_id == LIT_MAGIC_STRING_Map) {
            tl_map_walk = w;
            tl_map = obj;
            ecma_op_map_visit_values(obj, prv_map_value);
            tl_map_walk = nullptr;
        } else if (cls->class_id == LIT_MAGIC_STRING_Promise) {
            prv_report_object(w, obj, ecma_promise_get_hidden(obj, ECMA_PROMISE_HIDDEN_RESULT),
                              kEdgePromiseResult);
            prv_report_object(w, obj, ecma_promise_get_hidden(obj, ECMA_PROMISE_HIDDEN_FULFIL),
                              kEdgePromiseFulfil);
            prv_report_object(w, obj, ecma_promise_get_hidden(obj, ECMA_PROMISE_HIDDEN_REJECTS),
                              kEdgePromiseReject);
        }
        break;
    }
    case ECMA_OBJECT_TYPE_FUNCTION:
        if (!ecma_get_object_is_builtin(obj)) {
            ecma_object_t *scope =
                qmem_get_pointer<ecma_object_t>(((ecma_script_function_t *)obj)->scope_cp);
            if (scope) prv_report(w, obj, scope, kEngineObject, kEdgeScope);
        }
        break;
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION: {
        ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
        ecma_object_t *target = qmem_get_pointer<ecma_object_t>(bound->target_cp);
        if (target) prv_report(w, obj, target, kEngineObject, kEdgeBind);
        if (bound->args_count > 0) {
            const ecma_value_t *args = (const ecma_value_t *)(bound + 1);
            for (uint32_t i = 0; i < bound->args_count; i++)
                prv_report_object(w, obj, args[i], kEdgeBindArgs);
        } else {
            prv_report_object(w, obj, bound->bound_this, kEdgeThis);
        }
        break;
    }
    case ECMA_OBJECT_TYPE_PSEUDO_ARRAY: {
        if (ecma_op_is_mapped_arguments(obj)) {
            ecma_object_t *env =
                qmem_get_pointer<ecma_object_t>(((ecma_mapped_arguments_t *)obj)->lex_env_cp);
            if (env) prv_report(w, obj, env, kEngineObject, kEdgeLexEnv);
        } else if (ecma_object_is_typedarray(obj)) {
            prv_report_object(w, obj, ((ecma_typedarray_object_t *)obj)->buffer, kEdgeElement);
        }
        break;
    }
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION: {
        ecma_arrow_function_t *arrow = (ecma_arrow_function_t *)obj;
        ecma_object_t *scope = qmem_get_pointer<ecma_object_t>(arrow->scope_cp);
        if (scope) prv_report(w, obj, scope, kEngineObject, kEdgeScope);
        prv_report_object(w, obj, arrow->this_binding, kEdgeThis);
        break;
    }
    default:
        break;
    }
}

void prv_walk_object(const EngineWalk *w, ecma_object_t *obj) {
    prv_report(w, nullptr, obj, kEngineObject, kEdgeRoot);
    const ecma_compiled_code_t *code = prv_script_code(obj);
    if (code != nullptr) {
        prv_report(w, obj, code, kEngineCode, kEdgeRoot);
        prv_code_parts(w, code, 0);
    }
    if (ecma_is_lexical_environment(obj)) {
        ecma_object_t *outer = ecma_get_lex_env_outer_reference(obj);
        if (outer) prv_report(w, obj, outer, kEngineObject, kEdgeLexEnv);
        if (ecma_get_lex_env_type(obj) != ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
            ecma_object_t *bound = ecma_get_lex_env_binding_object(obj);
            if (bound) prv_report(w, obj, bound, kEngineObject, kEdgeBind);
            return;
        }
    } else {
        ecma_object_t *proto = ecma_get_object_prototype(obj);
        if (proto) prv_report(w, obj, proto, kEngineObject, kEdgePrototype);
        prv_internal_links(w, obj);
    }
    prv_properties(w, obj);
}

void prv_walk_literal_list(const EngineWalk *w, void *first, bool strings) {
    for (ecma_lit_storage_item_t *item = (ecma_lit_storage_item_t *)first; item != nullptr;
         item = qmem_get_pointer<ecma_lit_storage_item_t>(item->next_cp)) {
        prv_report(w, nullptr, item, kEngineLiteralItem, kEdgeRoot);
        if (!strings) continue;
        for (uint32_t i = 0; i < ECMA_LIT_STORAGE_VALUE_COUNT; i++) {
            ecma_string_t *s = qmem_get_pointer<ecma_string_t>(item->values[i]);
            if (s) prv_report(w, nullptr, s, kEngineString, kEdgeRoot);
        }
    }
}

// The engine-level walk, in a fixed order: objects (in the collector's list order), the literal
// storage, the built-in and the host's magic strings, and the outermost running code.
void prv_walk_heap(prv_handler_t handler, void *data) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    EngineWalk w = {handler, data};
    for (ecma_object_t *obj = ctx->ecma_gc_objects_p; obj != nullptr;
         obj = qmem_get_pointer<ecma_object_t>(obj->gc_next_cp))
        prv_walk_object(&w, obj);
    prv_walk_literal_list(&w, ctx->string_list_first_p, true);
    prv_walk_literal_list(&w, ctx->number_list_first_p, false);
    for (uint32_t id = 0; id < LIT_MAGIC_STRING__COUNT; id++)
        prv_report(&w, nullptr, ecma_get_magic_string((lit_magic_string_id_t)id), kEngineString,
                   kEdgeRoot);
    for (uint32_t id = 0; id < lit_get_magic_string_ex_count(); id++)
        prv_report(&w, nullptr, ecma_create_direct_string(ECMA_DIRECT_STRING_MAGIC_EX, id),
                   kEngineString, kEdgeRoot);
    const vm_frame_ctx_t *frame = (const vm_frame_ctx_t *)ctx->vm_top_context_p;
    while (frame != nullptr && frame->prev_context_p != nullptr) frame = frame->prev_context_p;
    if (frame != nullptr) {
        prv_report(&w, nullptr, frame->bytecode_header_p, kEngineCode, kEdgeRoot);
        prv_code_parts(&w, frame->bytecode_header_p, 0);
    }
}

// ---- the host's view of the reports

struct HostWalk {
    quoll_heap_node_cb_t on_node;
    quoll_heap_edge_cb_t on_edge;
    void *user;
};

bool prv_in_heap(const void *p) {
    const uint8_t *at = (const uint8_t *)p;
    const uint8_t *heap = QUOLL_CONTEXT(heap_p);
    return at >= heap && at < heap + QUOLL_CONTEXT(heap_size);
}

// Strings are named by their value; every other node by its compressed pointer, shifted and
// tagged so that the two never meet.
uint32_t prv_node_id(const void *node, uint32_t kind) {
    if (kind == kEngineString) return ecma_make_string_value((const ecma_string_t *)node);
    if (!prv_in_heap(node)) return 3u;
    return ((uint32_t)qmem_compress_pointer(node) << 3) + 3u;
}

// The public kind of an object and, for classes, its class name.
uint32_t prv_object_kind(const ecma_object_t *obj, ecma_value_t *name) {
    if (ecma_is_lexical_environment(obj)) return kNodeHidden;
    bool builtin = ecma_get_object_is_builtin(obj);
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_CLASS: {
        uint16_t class_id = ((const ecma_class_object_t *)obj)->class_id;
        if (class_id < LIT_MAGIC_STRING__COUNT)
            *name = ecma_make_string_value(ecma_get_magic_string((lit_magic_string_id_t)class_id));
        return kNodeObject;
    }
    case ECMA_OBJECT_TYPE_FUNCTION:
        return builtin ? kNodeNative : kNodeClosure;
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
        return kNodeNative;
    case ECMA_OBJECT_TYPE_ARRAY:
    case ECMA_OBJECT_TYPE_PSEUDO_ARRAY:
        return kNodeArray;
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return kNodeClosure;
    default:
        return builtin ? kNodeObject : kNodeHidden;
    }
}

void prv_host_report(const void *from, const void *to, uint32_t kind, uint32_t edge,
                     ecma_string_t *edge_name, void *data) {
    const HostWalk *walk = (const HostWalk *)data;
    uint32_t size = prv_in_heap(to) ? (uint32_t)qmem_heap_allocated_block_size(to) : 0;
    ecma_value_t name = ECMA_VALUE_UNDEFINED;
    ecma_value_t source = ECMA_VALUE_UNDEFINED;
    uint32_t source_id = 0, line = 0, column = 0;
    uint32_t public_kind = kNodeHidden;
    switch (kind) {
    case kEngineObject: {
        const ecma_object_t *obj = (const ecma_object_t *)to;
        public_kind = prv_object_kind(obj, &name);
        const ecma_compiled_code_t *code = prv_script_code(obj);
        if (code != nullptr && (code->status_flags & CBC_CODE_FLAGS_FUNCTION) &&
            code->resource_name_p != nullptr) {
            source = ecma_make_string_value(code->resource_name_p);
            source_id = source;
            if (code->line_info_count != 0) {
                line = code->line_info_p[0].line;
                column = code->line_info_p[0].column;
            }
        }
        break;
    }
    case kEngineString:
        public_kind = kNodeString;
        name = ecma_make_string_value((const ecma_string_t *)to);
        break;
    case kEngineCode:
        public_kind = kNodeCode;
        break;
    case kEngineLineTable:
        public_kind = kNodeSourceMap;
        break;
    default:
        break;
    }
    uint32_t to_id = prv_node_id(to, kind);
    walk->on_node(to_id, public_kind, size, name, source, source_id, line, column, walk->user);
    if (from == nullptr) return;
    // Edges start at objects, property pairs and compiled code, never at strings.
    uint32_t from_id = prv_node_id(from, kEngineObject);
    if (edge_name != nullptr) {
        ecma_value_t edge_value = ecma_make_string_value(edge_name);
        walk->on_edge(from_id, to_id, edge, edge_value, edge_value, walk->user);
    } else {
        walk->on_edge(from_id, to_id, edge, ECMA_VALUE_UNDEFINED, 0, walk->user);
    }
}

} // namespace

void quoll_walk_heap_graph(quoll_heap_node_cb_t on_node, quoll_heap_edge_cb_t on_edge,
                           void *user_p) {
    if (!on_node || !on_edge) return;
    HostWalk walk = {on_node, on_edge, user_p};
    prv_walk_heap(prv_host_report, &walk);
}

// Garbage collection of objects and environments, reference counts and the low-memory routine.
//
// The roots are the objects with a non-zero reference count (holders outside the object graph:
// the host, the interpreter's stack, the context's own pointers). Links inside the graph are not
// counted; the collector follows them.
#include "js/engine/ecma_gc.h"

#include "js/engine/ecma_arraybuffer.h"
#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_map.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_property_hashmap.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_typedarray.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/re_compiler.h"
#include "js/engine/re_object.h"

namespace {

// The hashmap allocation state runs from 0 (hashmaps allowed) to 4.
constexpr uint8_t ECMA_PROP_HASHMAP_ALLOC_MAX = 4;
// A low-severity request collects only when this many objects per new object exist.
constexpr size_t ECMA_GC_NEW_OBJECTS_SHARE = 16;

inline ecma_object_t *prv_next(const ecma_object_t *obj) {
    return qmem_get_pointer<ecma_object_t>(obj->gc_next_cp);
}

inline bool prv_is_marked_or_referenced(const ecma_object_t *obj) {
    return obj->type_flags_refs >= ECMA_OBJECT_REF_ONE;
}

// Objects marked but not yet scanned wait here, so that marking costs one visit per object
// instead of one pass over the unmarked objects per level of depth. It is bounded and lives
// on the native stack of the collection; objects that do not fit are found again by passes
// over the unmarked list, as marking is idempotent.
constexpr uint32_t ECMA_GC_MARK_STACK_SIZE = 256;

struct ecma_gc_mark_stack_t {
    ecma_object_t *items[ECMA_GC_MARK_STACK_SIZE];
    uint32_t count;
    bool overflow;
};

// The mark stack of the running collection (map values are visited through a plain callback).
thread_local ecma_gc_mark_stack_t *tl_mark_stack_p = nullptr;

// Marks a reachable object as visited unless it already carries a reference or a mark.
inline void prv_set_visited(ecma_object_t *obj) {
    if (obj != nullptr && obj->type_flags_refs < ECMA_OBJECT_REF_ONE) {
        obj->type_flags_refs |= ECMA_OBJECT_REF_ONE;
        ecma_gc_mark_stack_t *stack = tl_mark_stack_p;
        if (stack->count < ECMA_GC_MARK_STACK_SIZE)
            stack->items[stack->count++] = obj;
        else
            stack->overflow = true;
    }
}

void prv_mark_value(ecma_value_t value) {
    if (ecma_is_value_object(value)) prv_set_visited(ecma_get_object_from_value(value));
}

void prv_mark_properties(ecma_object_t *obj) {
    ecma_property_header_t *p = ecma_get_property_list(obj);
    if (ecma_property_list_has_hashmap(p))
        p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
    for (; p != nullptr; p = qmem_get_pointer<ecma_property_header_t>(p->next_property_cp)) {
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            switch (ecma_property_get_type(pair->types[i])) {
            case ECMA_PROPERTY_TYPE_NAMEDDATA:
                prv_mark_value(pair->values[i]);
                break;
            case ECMA_PROPERTY_TYPE_NAMEDACCESSOR:
                prv_set_visited(ecma_get_named_accessor_property_getter(&pair->values[i]));
                prv_set_visited(ecma_get_named_accessor_property_setter(&pair->values[i]));
                break;
            default:
                break;
            }
        }
    }
}

void prv_mark_object(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj)) {
        prv_set_visited(ecma_get_lex_env_outer_reference(obj));
        if (ecma_get_lex_env_type(obj) != ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
            prv_set_visited(ecma_get_lex_env_binding_object(obj));
            return;
        }
        prv_mark_properties(obj);
        return;
    }
    prv_set_visited(ecma_get_object_prototype(obj));
    // Kinds that hold further objects outside their properties (maps, promises, typed arrays)
    // add them here as they are built.
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
        if (!ecma_get_object_is_builtin(obj))
            prv_set_visited(
                qmem_get_pointer<ecma_object_t>(((ecma_script_function_t *)obj)->scope_cp));
        break;
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION: {
        ecma_arrow_function_t *arrow = (ecma_arrow_function_t *)obj;
        prv_set_visited(qmem_get_pointer<ecma_object_t>(arrow->scope_cp));
        prv_mark_value(arrow->this_binding);
        break;
    }
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION: {
        ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
        prv_set_visited(qmem_get_pointer<ecma_object_t>(bound->target_cp));
        prv_mark_value(bound->bound_this);
        ecma_value_t *args = (ecma_value_t *)(bound + 1);
        for (uint32_t i = 0; i < bound->args_count; i++) prv_mark_value(args[i]);
        break;
    }
    case ECMA_OBJECT_TYPE_PSEUDO_ARRAY:
        // A typed array holds its ArrayBuffer without a reference, mapped arguments their
        // function environment.
        if (ecma_object_is_typedarray(obj))
            prv_mark_value(((ecma_typedarray_object_t *)obj)->buffer);
        else if (ecma_op_is_mapped_arguments(obj))
            prv_set_visited(ecma_op_arguments_environment(obj));
        break;
    case ECMA_OBJECT_TYPE_CLASS:
        // A Map holds its keys and values without references.
        if (((ecma_class_object_t *)obj)->class_id == LIT_MAGIC_STRING_Map)
            ecma_op_map_visit_values(obj, prv_mark_value);
        prv_mark_value(((ecma_class_object_t *)obj)->value);
        break;
    default:
        break;
    }
    prv_mark_properties(obj);
}

// Scans the objects waiting on the mark stack, and those their scans push, until none is left.
void prv_drain_mark_stack(ecma_gc_mark_stack_t *stack) {
    while (stack->count > 0) prv_mark_object(stack->items[--stack->count]);
}

void prv_free_properties(quoll_context_t *ctx, ecma_object_t *obj) {
    ecma_property_header_t *p = ecma_get_property_list(obj);
    if (ecma_property_list_has_hashmap(p)) {
        ecma_property_hashmap_free(obj);
        p = ecma_get_property_list(obj);
    }
    while (p != nullptr) {
        ecma_property_header_t *next =
            qmem_get_pointer<ecma_property_header_t>(p->next_property_cp);
        ecma_property_pair_t *pair = (ecma_property_pair_t *)p;
        for (uint32_t i = 0; i < 2; i++) {
            if (ecma_property_get_type(pair->types[i]) != ECMA_PROPERTY_TYPE_SPECIAL)
                ecma_free_swept_property(ctx, pair, i);
        }
        qmem_free_block(pair, sizeof(ecma_property_pair_t), QMEM_STATS_PROPERTY);
        p = next;
    }
    obj->u1_cp = 0;
}

void prv_free_object(ecma_object_t *obj) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    bool is_env = ecma_is_lexical_environment(obj);
    if (!is_env && ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_CLASS &&
        ((ecma_class_object_t *)obj)->class_id == LIT_MAGIC_STRING_Error) {
        ecma_value_t *backtrace_p = ecma_get_named_data_property(
            obj, ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_ERROR_BACKTRACE));
        if (backtrace_p != nullptr) ecma_error_free_backtrace(backtrace_p);
    }
    if (!is_env || ecma_get_lex_env_type(obj) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE)
        prv_free_properties(ctx, obj);
    ctx->ecma_gc_objects_number--;

    if (!is_env && ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_CLASS) {
        // Primitive wrappers own their value; other classes keep no value that needs releasing.
        ecma_class_object_t *cls = (ecma_class_object_t *)obj;
        switch (cls->class_id) {
        case LIT_MAGIC_STRING_Number:
        case LIT_MAGIC_STRING_String:
        case LIT_MAGIC_STRING_Date:
            ecma_free_value(cls->value);
            break;
        case LIT_MAGIC_STRING_Map:
            ecma_op_map_free_entries(obj);
            break;
        case LIT_MAGIC_STRING_RegExp:
            ecma_regexp_free_bytecode(obj);
            break;
        case LIT_MAGIC_STRING_ArrayBuffer:
            ecma_arraybuffer_free_storage(obj);
            break;
        default:
            break;
        }
    }

    if (!is_env) {
        switch (ecma_get_object_type(obj)) {
        case ECMA_OBJECT_TYPE_FUNCTION:
            if (!ecma_get_object_is_builtin(obj))
                ecma_bytecode_deref(
                    (ecma_compiled_code_t *)((ecma_script_function_t *)obj)->code_p);
            break;
        case ECMA_OBJECT_TYPE_ARROW_FUNCTION: {
            ecma_arrow_function_t *arrow = (ecma_arrow_function_t *)obj;
            ecma_free_value_if_not_object(arrow->this_binding);
            ecma_bytecode_deref((ecma_compiled_code_t *)arrow->code_p);
            break;
        }
        case ECMA_OBJECT_TYPE_PSEUDO_ARRAY:
            if (ecma_op_is_mapped_arguments(obj)) ecma_op_arguments_free_names(obj);
            break;
        case ECMA_OBJECT_TYPE_BOUND_FUNCTION: {
            ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
            ecma_free_value_if_not_object(bound->bound_this);
            ecma_value_t *args = (ecma_value_t *)(bound + 1);
            for (uint32_t i = 0; i < bound->args_count; i++) ecma_free_value_if_not_object(args[i]);
            break;
        }
        default:
            break;
        }
    }
    size_t size = is_env ? 0 : ecma_object_get_size(obj);
    if (size == 0)
        qmem_free_pool_chunk(obj, QMEM_STATS_OBJECT);
    else
        qmem_free_block(obj, size, QMEM_STATS_OBJECT);
}

void prv_drop_hashmap(ecma_object_t *obj) {
    if (ecma_is_lexical_environment(obj) &&
        ecma_get_lex_env_type(obj) != ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE)
        return;
    if (ecma_property_list_has_hashmap(ecma_get_property_list(obj)))
        ecma_property_hashmap_free(obj);
}

} // namespace

void ecma_init_gc_info(ecma_object_t *obj) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    obj->type_flags_refs = (uint16_t)(obj->type_flags_refs | ECMA_OBJECT_REF_ONE);
    ctx->ecma_gc_objects_number++;
    ctx->ecma_gc_new_objects++;
    obj->gc_next_cp = qmem_compress_pointer(ctx->ecma_gc_objects_p);
    ctx->ecma_gc_objects_p = obj;
}

uint32_t ecma_object_get_ref_count(const ecma_object_t *obj) {
    return obj->type_flags_refs / ECMA_OBJECT_REF_ONE;
}

QUOLL_HOT void ecma_gc_run(qmem_free_unused_memory_severity_t severity) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    ctx->ecma_gc_new_objects = 0;

    // Roots (referenced objects) move to the black list; the rest stay white, in order.
    ecma_object_t *white_head = nullptr, *white_tail = nullptr;
    ecma_object_t *black = nullptr;
    for (ecma_object_t *obj = ctx->ecma_gc_objects_p; obj != nullptr;) {
        ecma_object_t *next = prv_next(obj);
        if (prv_is_marked_or_referenced(obj)) {
            obj->gc_next_cp = qmem_compress_pointer(black);
            black = obj;
        } else {
            obj->gc_next_cp = 0;
            if (white_tail == nullptr)
                white_head = obj;
            else
                white_tail->gc_next_cp = qmem_compress_pointer(obj);
            white_tail = obj;
        }
        obj = next;
    }
    ecma_object_t *roots = black;
    ecma_gc_mark_stack_t stack;
    stack.count = 0;
    stack.overflow = false;
    tl_mark_stack_p = &stack;
    for (ecma_object_t *obj = roots; obj != nullptr; obj = prv_next(obj)) {
        prv_mark_object(obj);
        prv_drain_mark_stack(&stack);
    }

    // Marked objects leave the white list for the black one. Only when the mark stack ran over
    // can a marked object still hold unmarked ones: such passes scan what they move and repeat
    // until one moves nothing; the native stack stays flat however deep the graph is.
    bool rescan = stack.overflow;
    bool moved;
    do {
        moved = false;
        stack.overflow = false;
        ecma_object_t *prev = nullptr;
        for (ecma_object_t *obj = white_head; obj != nullptr;) {
            ecma_object_t *next = prv_next(obj);
            if (prv_is_marked_or_referenced(obj)) {
                if (prev == nullptr)
                    white_head = next;
                else
                    prev->gc_next_cp = qmem_compress_pointer(next);
                obj->gc_next_cp = qmem_compress_pointer(black);
                black = obj;
                if (rescan) {
                    prv_mark_object(obj);
                    prv_drain_mark_stack(&stack);
                    moved = true;
                }
            } else {
                prev = obj;
            }
            obj = next;
        }
        rescan = stack.overflow;
    } while (moved);
    tl_mark_stack_p = nullptr;

    // The sweep frees in list order, which is no address order: the blocks go back together.
    qmem_heap_defer_frees_begin();
    for (ecma_object_t *obj = white_head; obj != nullptr;) {
        ecma_object_t *next = prv_next(obj);
        prv_free_object(obj);
        obj = next;
    }
    // The freed objects' properties are forgotten by the lookup cache all at once: clearing it
    // costs less than finding the entry of each property, and the live objects' entries come
    // back on their next lookups.
    if (white_head != nullptr)
        ecma_lookup_cache_forget_all(ctx);
    else
        ecma_lookup_cache_forget_absent(ctx);
    qmem_heap_defer_frees_end();

    // The objects marked during the passes lie in front of the roots: drop their marks.
    for (ecma_object_t *obj = black; obj != roots; obj = prv_next(obj)) {
        obj->type_flags_refs = (uint16_t)(obj->type_flags_refs - ECMA_OBJECT_REF_ONE);
    }
    if (severity == QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH) {
        for (ecma_object_t *obj = black; obj != nullptr; obj = prv_next(obj)) prv_drop_hashmap(obj);
    }
    ctx->ecma_gc_objects_p = black;
    // Compiled regular expressions that only the cache still holds are released.
    re_cache_gc();
}

void ecma_free_unused_memory(qmem_free_unused_memory_severity_t severity) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    if (severity == QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW) {
        if (ctx->ecma_prop_hashmap_alloc_state > 0) ctx->ecma_prop_hashmap_alloc_state--;
        ctx->status_flags &= ~ECMA_STATUS_HIGH_SEV_GC;
        if (ctx->ecma_gc_new_objects * ECMA_GC_NEW_OBJECTS_SHARE > ctx->ecma_gc_objects_number)
            ecma_gc_run(severity);
        return;
    }
    if (ctx->status_flags & ECMA_STATUS_HIGH_SEV_GC) {
        ctx->ecma_prop_hashmap_alloc_state = ECMA_PROP_HASHMAP_ALLOC_MAX;
    } else if (ctx->ecma_prop_hashmap_alloc_state < ECMA_PROP_HASHMAP_ALLOC_MAX) {
        ctx->ecma_prop_hashmap_alloc_state++;
        ctx->status_flags |= ECMA_STATUS_HIGH_SEV_GC;
    }
    ecma_gc_run(severity);
}

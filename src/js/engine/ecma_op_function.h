// Function objects: creation, [[Call]], [[Construct]], [[HasInstance]] and arguments objects.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_globals.h"
#include "js/engine/ecma_value.h"
#include "js/engine/vm.h"

// Lexical environments are never callable; of the object kinds, the four function kinds are.
inline bool ecma_op_object_is_callable(ecma_object_t *obj) {
    uint16_t bits = obj->type_flags_refs;
    if ((bits & (ECMA_OBJECT_TYPE_MASK | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV)) >
        ECMA_LEXICAL_ENVIRONMENT_TYPE_START)
        return false;
    constexpr uint32_t kFunctionKinds =
        (1u << ECMA_OBJECT_TYPE_FUNCTION) | (1u << ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION) |
        (1u << ECMA_OBJECT_TYPE_BOUND_FUNCTION) | (1u << ECMA_OBJECT_TYPE_ARROW_FUNCTION);
    return ((kFunctionKinds >> (bits & ECMA_OBJECT_TYPE_MASK)) & 1u) != 0;
}
inline bool ecma_op_is_callable(ecma_value_t value) {
    return ecma_is_value_object(value) &&
           ecma_op_object_is_callable(ecma_get_object_from_value(value));
}
bool ecma_is_constructor(ecma_value_t value);
bool ecma_op_function_has_bytecode_kind(ecma_object_type_t kind);

ecma_object_t *ecma_op_create_external_function_object(quoll_external_handler_t handler);
// A script function closing over the scope; the record gains one reference.
ecma_object_t *ecma_op_create_function_object(ecma_object_t *scope_p,
                                              const ecma_compiled_code_t *code_p);
// An arrow function closing over the scope and a copy of the this value.
ecma_object_t *ecma_op_create_arrow_function_object(ecma_object_t *scope_p,
                                                    const ecma_compiled_code_t *code_p,
                                                    ecma_value_t this_binding);
// A bound function: the target, the bound this and the bound arguments (copied).
ecma_object_t *ecma_op_create_bound_function_object(ecma_object_t *target_p,
                                                    ecma_value_t bound_this,
                                                    const ecma_value_t *args, uint32_t count);
const ecma_compiled_code_t *ecma_op_function_get_compiled_code(ecma_object_t *func_obj);
ecma_object_t *ecma_op_function_get_scope(ecma_object_t *func_obj);

// Whether a function's code needs a lexical environment of its own for each call, examined
// once per heap record and kept in its flags (the examination is out of line).
bool ecma_op_code_examine_env_use(const ecma_compiled_code_t *code_p);
inline bool ecma_op_code_needs_own_env(const ecma_compiled_code_t *code_p) {
    uint16_t flags = code_p->status_flags;
    if (flags & CBC_CODE_FLAGS_LEXICAL_ENV_NOT_NEEDED) return false;
    if (flags & CBC_CODE_FLAGS_ENV_USE_KNOWN) return !(flags & CBC_CODE_FLAGS_ENV_UNUSED);
    return ecma_op_code_examine_env_use(code_p);
}

// [[Call]]: the result, or the error marker with the exception pending.
ecma_value_t ecma_op_function_call(ecma_object_t *func_obj, ecma_value_t this_arg,
                                   const ecma_value_t *args, uint32_t count);
// The call of a script or arrow function (not a built-in one): as ecma_op_function_call, without
// the dispatch on the function kind.
ecma_value_t ecma_op_function_call_script(quoll_context_t *ctx, ecma_object_t *func_obj,
                                          ecma_value_t this_arg, const ecma_value_t *args,
                                          uint32_t count);
// Calls of one function with one this value made again and again by native code (a sort's
// compare function): the this binding, the scope and the frame layout of a script function that
// needs no environment of its own are worked out once, and its nesting level is counted once
// for all the calls. Other functions are called through ecma_op_function_call each time.
struct ecma_op_repeated_call_t {
    ecma_object_t *func_obj;
    ecma_value_t this_arg;     // as the caller gave it (the caller keeps it alive)
    ecma_value_t this_binding; // a reference of its own when prepared
    ecma_object_t *env_p;      // referenced when prepared
    bool prepared;
    bool entered; // the nesting level is counted
    vm_repeat_t repeat;
};
void ecma_op_function_repeated_call_init(ecma_op_repeated_call_t *call_p, ecma_object_t *func_obj,
                                         ecma_value_t this_arg);
void ecma_op_function_repeated_call_free(ecma_op_repeated_call_t *call_p);
// [[Construct]]; an undefined receiver means a plain new, otherwise the this being built.
ecma_value_t ecma_op_function_construct(ecma_object_t *func_obj, ecma_value_t this_arg,
                                        const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_op_function_has_instance(ecma_object_t *func_obj, ecma_value_t value);

ecma_property_t *ecma_op_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                   ecma_string_t *name_p);
ecma_property_t *ecma_op_external_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                            ecma_string_t *name_p);
ecma_property_t *ecma_op_bound_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                         ecma_string_t *name_p);
// The resource name of a script function's code, set by the host (a new engine string).
ecma_string_t *ecma_op_function_set_resource_name(ecma_object_t *func_obj, const uint8_t *name_p,
                                                  uint32_t length);
ecma_string_t *ecma_op_function_get_resource_name(ecma_object_t *func_obj);
// The formal parameter count a script or arrow function answers as its "length".
uint32_t ecma_op_function_formal_count(ecma_object_t *obj);

// Binds the arguments object of a call in its function environment.
void ecma_op_create_arguments_object(ecma_object_t *func_obj, ecma_object_t *env_p,
                                     const ecma_value_t *args, uint32_t count,
                                     const ecma_compiled_code_t *code_p);

// Mapped arguments: whether an object is one, the environment binding a mapped index reads
// and writes (null when the name is not mapped), and unmapping an index.
bool ecma_op_is_mapped_arguments(ecma_object_t *obj);
ecma_value_t *ecma_op_arguments_binding(ecma_object_t *obj, ecma_string_t *name_p,
                                        uint32_t *index_p);
void ecma_op_arguments_unmap(ecma_object_t *obj, uint32_t index);
size_t ecma_op_arguments_object_size(ecma_object_t *obj);
// The collector's part: the environment is marked, the names released.
ecma_object_t *ecma_op_arguments_environment(ecma_object_t *obj);
void ecma_op_arguments_free_names(ecma_object_t *obj);

// The placeholder constructor of a class without a parent and without its own constructor.
quoll_value_t ecma_op_implicit_constructor_handler(const quoll_value_t function_obj,
                                                   const quoll_value_t this_val,
                                                   const quoll_value_t args_p[],
                                                   const uint32_t args_count);

// Class-constructor this binding, kept in the constructor's function environment.
bool ecma_op_class_this_binding_is_bound(ecma_object_t *env_p);
ecma_value_t ecma_op_class_this_binding_get(ecma_object_t *env_p);
void ecma_op_class_this_binding_set(ecma_object_t *env_p, ecma_value_t this_value, bool bound);
// The parent class: the bound object of the nearest super-class environment, or null.
ecma_object_t *ecma_op_class_find_parent(ecma_object_t *env_p);
void ecma_op_set_prototype_from(ecma_object_t *obj, ecma_object_t *source_p);

// Native recursion bound: every nested run of script or native code enters and leaves here.
bool ecma_op_enter_native_call(void);

// Nested runs of script and native code. Each level costs native stack (an interpreter frame
// with its registers, or a native handler); both the count and the stack actually used are
// bounded so that a runaway script raises a RangeError long before the thread's stack ends.
// Every level may also hold up to three references on one object (a recursing function as
// callee, this and argument): the count stays below a third of the object reference limit
// (1023), so that recursion ends in the RangeError and never in a reference-count overflow.
constexpr uint32_t ECMA_MAX_CALL_DEPTH = 320;
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t ECMA_MAX_NATIVE_STACK_BYTES = 3u * 1024u * 1024u;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uintptr_t ECMA_MAX_NATIVE_STACK_BYTES = 3u * 1024u * 1024u;
#else
constexpr uintptr_t ECMA_MAX_NATIVE_STACK_BYTES = 768u * 1024u;
#endif
#else
constexpr uintptr_t ECMA_MAX_NATIVE_STACK_BYTES = 768u * 1024u;
#endif

// Raises the RangeError of a nesting too deep; false.
bool ecma_op_raise_call_too_deep(void);
// ecma_op_enter_native_call for a caller that holds the current context: the interpreter
// enters one level for every call, so the check is inline.
inline bool ecma_op_enter_native_call_in(quoll_context_t *ctx) {
    // The stack position is checked on every entry: a deep chain of native frames between
    // two counted levels still cannot pass the byte bound unnoticed.
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    if (ctx->vm_call_depth == 0) ctx->vm_stack_base = here;
    uintptr_t used = ctx->vm_stack_base > here ? ctx->vm_stack_base - here : 0;
    if (ctx->vm_call_depth >= ECMA_MAX_CALL_DEPTH || used > ECMA_MAX_NATIVE_STACK_BYTES)
        return ecma_op_raise_call_too_deep();
    ctx->vm_call_depth++;
    return true;
}

// [[Call]] with the prepared function and this value.
inline ecma_value_t ecma_op_function_repeated_call(ecma_op_repeated_call_t *call_p,
                                                   const ecma_value_t *args, uint32_t count) {
    if (!call_p->prepared)
        return ecma_op_function_call(call_p->func_obj, call_p->this_arg, args, count);
    if (!call_p->entered) {
        if (!ecma_op_enter_native_call()) return ECMA_VALUE_ERROR;
        call_p->entered = true;
    }
    return vm_repeat_run(&call_p->repeat, args, count);
}
void ecma_op_leave_native_call(void);

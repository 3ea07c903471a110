// Function objects: creation, [[Call]], [[Construct]], [[HasInstance]] and arguments objects.
#include "js/engine/ecma_op_function.h"

#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_error_ref.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/vm.h"

#include <alloca.h>

namespace {

// A plain cast with no type check: the object must be a script function, since arrow functions
// have a different record with their own code and scope fields.
inline ecma_script_function_t *prv_script(ecma_object_t *obj) {
    return (ecma_script_function_t *)obj;
}

ecma_string_t *prv_class_this_name(void) {
    return ecma_get_magic_string(LIT_INTERNAL_MAGIC_STRING_CLASS_THIS_BINDING);
}

// The function environment of a class constructor that holds the this binding, or null.
ecma_property_t *prv_find_class_this(ecma_object_t *env_p) {
    // Walks outwards and stops at the nearest declarative environment that has the binding.
    // Environments of other types are passed over because they have no named properties of their
    // own to search.
    for (; env_p != nullptr; env_p = ecma_get_lex_env_outer_reference(env_p)) {
        if (ecma_get_lex_env_type(env_p) != ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) continue;
        ecma_property_t *prop = ecma_find_named_property(env_p, prv_class_this_name());
        if (prop != nullptr) return prop;
    }
    return nullptr;
}

// Whether a function's code uses a lexical environment of its own. The parser asks for one
// for every function body; a body that declares no name outside its registers, makes no
// closure, has no arguments object and runs no eval can run in the scope it closes over
// without any observable difference, and its calls then allocate nothing. Anything that the
// scan does not recognise counts as a use.
bool prv_code_uses_env(const ecma_compiled_code_t *code_p) {
    uint16_t flags = code_p->status_flags;
    // These kinds are settled by their flags without scanning. Arguments objects and the class
    // this binding are stored in the function's own environment.
    if (flags & (CBC_CODE_FLAGS_ARGUMENTS_NEEDED | CBC_CODE_FLAGS_CLASS_CONSTRUCTOR |
                 CBC_CODE_FLAGS_STATIC_FUNCTION))
        return true;
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    // Literals past the constants are enough to count as a use, so such code is settled without
    // reading its instructions.
    if (header.const_literal_end < header.literal_end) return true;
    const uint8_t *pc = ecma_compiled_code_byte_code(code_p);
    // The record's size is kept in units of eight bytes: a size of 5 puts the end 40 bytes after
    // the start of the record.
    const uint8_t *end = (const uint8_t *)code_p + ((size_t)code_p->size << 3);
    bool full = (flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) != 0;
    // A literal index takes one byte below this limit and two from it upwards. The encoding flag
    // selects the limit, and a wrong one would make the scan lose its place among the
    // instructions.
    uint32_t limit = full ? CBC_FULL_LITERAL_ENCODING_LIMIT : CBC_SMALL_LITERAL_ENCODING_LIMIT;
    while (pc < end) {
        uint32_t opcode = *pc++;
        uint8_t op_flags;
        uint32_t branch_length;
        if (opcode == CBC_EXT_OPCODE) {
            // A lone zero byte at the very end is the record's padding, not an instruction.
            if (pc >= end) break;
            uint32_t ext = *pc++;
            if (ext == CBC_EXT_NOP) continue; // the record's zero padding
            // Class eval and the three opcodes from the with-context one onwards reach names
            // through an environment, so they count as uses. An extended opcode beyond the known
            // range does too, since its length cannot be looked up.
            if (ext >= CBC_EXT_END || ext == CBC_EXT_CLASS_EVAL ||
                (ext >= CBC_EXT_WITH_CREATE_CONTEXT && ext < CBC_EXT_WITH_CREATE_CONTEXT + 3))
                return true;
            op_flags = cbc_ext_flags[ext];
            // The low two bits of a branch opcode give the number of offset bytes after it, so a
            // value of 2 there means two bytes to skip.
            branch_length = ext & 3u;
        } else {
            if (opcode >= CBC_END || opcode == CBC_EVAL || opcode == CBC_DEFINE_VARS ||
                opcode == CBC_SET_BYTECODE_PTR)
                return true;
            op_flags = cbc_flags[opcode];
            branch_length = opcode & 3u;
            if (opcode == CBC_INITIALIZE_VAR || opcode == CBC_INITIALIZE_VARS) {
                // A target outside the registers is a name bound in the environment.
                const uint8_t *p = pc;
                // The initializers need their own decoding because the number of operands depends
                // on the range: first 2 and last 4 are followed by three value indices. The single
                // form has one target and one value.
                uint32_t first = ecma_compiled_code_read_literal_index(code_p, &p);
                uint32_t last = opcode == CBC_INITIALIZE_VARS
                                    ? ecma_compiled_code_read_literal_index(code_p, &p)
                                    : first;
                // Targets are in ascending order, so testing the last is enough to find one
                // outside the registers.
                if (last >= header.register_end) return true;
                for (uint32_t i = first; i <= last; i++)
                    ecma_compiled_code_read_literal_index(code_p, &p);
                pc = p;
                continue;
            }
        }
        // Operands must be stepped over exactly, in the order literals, byte argument, branch
        // offset. Otherwise an operand byte would be read as an opcode.
        uint32_t literals = cbc_literal_operand_count(op_flags);
        for (uint32_t i = 0; i < literals; i++) {
            // Running out of bytes in the middle of an instruction is treated as a use, the answer
            // that keeps the separate environment.
            if (pc >= end) return true;
            pc += *pc >= limit ? 2 : 1;
        }
        if (op_flags & CBC_HAS_BYTE_ARG) pc++;
        if (op_flags & CBC_HAS_BRANCH_ARG) pc += branch_length;
    }
    return false;
}

// Runs a script or arrow function's code in a fresh function environment.
QUOLL_HOT ecma_value_t prv_call_bytecode(quoll_context_t *ctx, ecma_object_t *func_obj,
                                         ecma_value_t this_arg, const ecma_value_t *args,
                                         uint32_t count, bool is_construct) {
    // Arrow and script functions keep code and scope at different places in their records, so the
    // kind decides which cast is valid.
    bool is_arrow = ecma_get_object_type(func_obj) == ECMA_OBJECT_TYPE_ARROW_FUNCTION;
    const ecma_compiled_code_t *code_p;
    qmem_cpointer_t scope_cp;
    if (is_arrow) {
        code_p = ((ecma_arrow_function_t *)func_obj)->code_p;
        scope_cp = ((ecma_arrow_function_t *)func_obj)->scope_cp;
    } else {
        code_p = prv_script(func_obj)->code_p;
        scope_cp = prv_script(func_obj)->scope_cp;
    }
    // Decompresses the scope pointer with the context already at hand: zero stands for null,
    // anything else is an offset from the heap start in alignment units.
    ecma_object_t *scope_p =
        scope_cp == 0 ? nullptr
                      : (ecma_object_t *)(ctx->heap_p + ((size_t)scope_cp << QMEM_ALIGNMENT_LOG));
    uint16_t flags = code_p->status_flags;
    // Checked before any reference is taken, so this early return has nothing to release.
    if ((flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) && !is_construct)
        return ecma_raise_type_error("Class constructor cannot be invoked without 'new'.");

    ecma_value_t this_binding;
    // An arrow function uses the this it captured at creation and ignores this_arg. Each branch
    // leaves this_binding with a reference of its own, which is freed after the run.
    if (is_arrow) {
        this_binding = ecma_copy_value(ctx, ((ecma_arrow_function_t *)func_obj)->this_binding);
    } else if ((flags & CBC_CODE_FLAGS_STRICT_MODE) || ecma_is_value_object(this_arg)) {
        // An object is its own this in sloppy code too (ToObject gives it back).
        this_binding = ecma_copy_value(ctx, this_arg);
    } else if (ecma_is_value_undefined(this_arg) || ecma_is_value_null(this_arg)) {
        // Sloppy code called with undefined or null sees the global object. The object is read
        // straight from the context, so a reference is added to match the free at the end.
        ecma_object_t *global = ctx->builtin_objects[ECMA_BUILTIN_ID_GLOBAL];
        ecma_ref_object(global);
        this_binding = ecma_make_object_value(ctx, global);
    } else {
        // A primitive this in sloppy code gets a new wrapper, so two calls on the same primitive
        // see two different objects.
        this_binding = ecma_op_to_object(this_arg);
        if (ecma_is_value_error(this_binding)) return this_binding;
    }

    ecma_object_t *env_p = scope_p;
    // Code that needs no environment of its own runs directly in the scope it closes over, and the
    // call allocates none.
    bool own_env = ecma_op_code_needs_own_env(code_p);
    if (own_env) {
        env_p = ecma_create_decl_lex_env(scope_p);
        // An arrow function gets no arguments object of its own. For other functions it is bound
        // in the new environment before the code starts, because the body may use the name from
        // its first instruction.
        if ((flags & CBC_CODE_FLAGS_ARGUMENTS_NEEDED) && !is_arrow)
            ecma_op_create_arguments_object(func_obj, env_p, args, count, code_p);
        if (flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) {
            // A derived class binds this only when its super constructor has run.
            bool derived = ecma_op_class_find_parent(scope_p) != nullptr;
            ecma_op_class_this_binding_set(env_p, this_binding, !derived);
        }
    } else {
        // Adds a reference to the shared scope so that the release after the run is right on both
        // paths.
        ecma_ref_object(env_p);
    }
    // The callee is handed over through the context, and a nested call overwrites it, so it is set
    // immediately before the run.
    ctx->vm_callee_p = func_obj;
    ecma_value_t result = vm_run_in(ctx, code_p, this_binding, env_p, 0, args, count);
    // The environment and this are released whether the run returned a value or an error; the
    // result has its own reference and is passed on unchanged.
    ecma_deref_object(env_p);
    ecma_free_value(ctx, this_binding);
    return result;
}

} // namespace

// Runs the scan and records its answer in the code's flags, so that later calls can test a bit
// instead of scanning. Functions created from the same code share the answer.
bool ecma_op_code_examine_env_use(const ecma_compiled_code_t *code_p) {
    uint16_t flags = code_p->status_flags;
    bool uses = prv_code_uses_env(code_p);
    // The flags of static code are left untouched. The scan returns true for it from the flags
    // alone, so repeating it costs little.
    if (!(flags & CBC_CODE_FLAGS_STATIC_FUNCTION)) {
        ((ecma_compiled_code_t *)code_p)->status_flags =
            (uint16_t)(flags | CBC_CODE_FLAGS_ENV_USE_KNOWN |
                       (uses ? 0 : CBC_CODE_FLAGS_ENV_UNUSED));
    }
    return uses;
}

bool ecma_op_enter_native_call(void) {
    return ecma_op_enter_native_call_in(quoll_port_get_current_context());
}

// Returns false after raising, so a depth check can return this call directly and its caller sees
// both the refusal and the pending exception.
bool ecma_op_raise_call_too_deep(void) {
    ecma_raise_range_error("Maximum call stack size exceeded.");
    return false;
}

// Undoes one successful enter. It must not follow a refused one, or the depth count would drift;
// ecma_op_function_construct therefore leaves just on the branch that entered.
void ecma_op_leave_native_call(void) {
    QUOLL_CONTEXT(vm_call_depth)--;
}

bool ecma_op_function_has_bytecode_kind(ecma_object_type_t kind) {
    return kind == ECMA_OBJECT_TYPE_FUNCTION || kind == ECMA_OBJECT_TYPE_ARROW_FUNCTION;
}

// Tells whether new may be tried on a value. Arrow functions and ordinary objects fall to the
// default and give false, as do built-in routines.
QUOLL_HOT bool ecma_is_constructor(ecma_value_t value) {
    if (!ecma_is_value_object(value)) return false;
    ecma_object_t *obj = ecma_get_object_from_value(value);
    // Environments share the object representation but have no object type, so they are excluded
    // before the type is read.
    if (ecma_is_lexical_environment(obj)) return false;
    switch (ecma_get_object_type(obj)) {
    case ECMA_OBJECT_TYPE_FUNCTION:
        return !ecma_get_object_is_builtin(obj) || !ecma_builtin_function_is_routine(obj);
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION:
    // A bound function answers yes without a look at its target. The construct path unwraps it and
    // applies its own checks to the target.
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION:
        return true;
    default:
        return false;
    }
}

// Wraps a host callback in a function object. The caller owns the returned reference; the one to
// the prototype was needed just for the creation.
ecma_object_t *ecma_op_create_external_function_object(quoll_external_handler_t handler) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
    ecma_object_t *obj = ecma_create_object(proto, sizeof(ecma_external_function_t),
                                            ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION);
    ecma_deref_object(proto);
    ((ecma_external_function_t *)obj)->handler = handler;
    return obj;
}

// Makes a closure from compiled code and the environment it was created in. The prototype property
// is not made here but on first lookup, which keeps creation cheap for functions that are not used
// with new.
ecma_object_t *ecma_op_create_function_object(ecma_object_t *scope_p,
                                              const ecma_compiled_code_t *code_p) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_script_function_t), ECMA_OBJECT_TYPE_FUNCTION);
    ecma_deref_object(proto);
    ecma_script_function_t *func = prv_script(obj);
    // Stored as a compressed pointer and without taking a counted reference here.
    func->scope_cp = qmem_compress_pointer(scope_p);
    func->unused[0] = func->unused[1] = func->unused[2] = 0;
    // Each function object holds its own reference to the code, so the code outlives whatever
    // created the function.
    ecma_bytecode_ref((ecma_compiled_code_t *)code_p);
    func->code_p = code_p;
    return obj;
}

ecma_object_t *ecma_op_create_arrow_function_object(ecma_object_t *scope_p,
                                                    const ecma_compiled_code_t *code_p,
                                                    ecma_value_t this_binding) {
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_FUNCTION_PROTOTYPE);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_arrow_function_t), ECMA_OBJECT_TYPE_ARROW_FUNCTION);
    ecma_deref_object(proto);
    ecma_arrow_function_t *arrow = (ecma_arrow_function_t *)obj;
    // The this value is fixed now and reused by each later call. A non-object is copied; an object
    // is stored without a counted reference.
    arrow->this_binding = ecma_copy_value_if_not_object(this_binding);
    arrow->scope_cp = qmem_compress_pointer(scope_p);
    arrow->unused = 0;
    ecma_bytecode_ref((ecma_compiled_code_t *)code_p);
    arrow->code_p = code_p;
    return obj;
}

// The bound arguments are stored directly behind the fixed record, so the allocation grows with
// count: two arguments need the record plus two values. The new function takes its prototype from
// the target rather than the built-in function prototype.
ecma_object_t *ecma_op_create_bound_function_object(ecma_object_t *target_p,
                                                    ecma_value_t bound_this,
                                                    const ecma_value_t *args, uint32_t count) {
    ecma_object_t *proto = ecma_get_object_prototype(target_p);
    ecma_object_t *obj =
        ecma_create_object(proto, sizeof(ecma_bound_function_t) + count * sizeof(ecma_value_t),
                           ECMA_OBJECT_TYPE_BOUND_FUNCTION);
    ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
    bound->target_cp = qmem_compress_pointer(target_p);
    bound->args_count = (uint16_t)count;
    // Besides an ordinary this, the field can hold the implicit constructor marker, which the call
    // and construct paths test before using it as a value.
    bound->bound_this = ecma_copy_value_if_not_object(bound_this);
    ecma_value_t *slots = (ecma_value_t *)(bound + 1);
    for (uint32_t i = 0; i < count; i++) slots[i] = ecma_copy_value_if_not_object(args[i]);
    return obj;
}

// The object must be a script or arrow function; other kinds have no code field at either place.
// The pointer is borrowed from the function, so no reference is added.
const ecma_compiled_code_t *ecma_op_function_get_compiled_code(ecma_object_t *func_obj) {
    if (ecma_get_object_type(func_obj) == ECMA_OBJECT_TYPE_ARROW_FUNCTION)
        return ((ecma_arrow_function_t *)func_obj)->code_p;
    return prv_script(func_obj)->code_p;
}

// Same precondition as for the code. The result is borrowed and may be null, which
// ecma_op_function_repeated_call_init checks for.
ecma_object_t *ecma_op_function_get_scope(ecma_object_t *func_obj) {
    if (ecma_get_object_type(func_obj) == ECMA_OBJECT_TYPE_ARROW_FUNCTION)
        return qmem_get_pointer<ecma_object_t>(((ecma_arrow_function_t *)func_obj)->scope_cp);
    return qmem_get_pointer<ecma_object_t>(prv_script(func_obj)->scope_cp);
}

namespace {

// Dispatches on the kind of function once the caller has counted the call depth. The is_construct
// flag lets class constructors and implicit constructor bindings refuse an ordinary call.
QUOLL_HOT ecma_value_t prv_call(ecma_object_t *func_obj, ecma_value_t this_arg,
                                const ecma_value_t *args, uint32_t count, bool is_construct) {
    switch (ecma_get_object_type(func_obj)) {
    case ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION: {
        quoll_external_handler_t handler = ((ecma_external_function_t *)func_obj)->handler;
        // The host receives the function, this and the arguments as borrowed values and returns a
        // value that the engine then owns.
        ecma_value_t result = handler(ecma_make_object_value(func_obj), this_arg, args, count);
        if (ecma_is_value_error_reference(result)) {
            // A host error comes back into the engine as the pending exception (or abort).
            ecma_raise_error_from_error_reference(result);
            return ECMA_VALUE_ERROR;
        }
        return result;
    }
    case ECMA_OBJECT_TYPE_FUNCTION:
        if (ecma_get_object_is_builtin(func_obj))
            return ecma_builtin_dispatch_call(func_obj, this_arg, args, count);
        return prv_call_bytecode(quoll_port_get_current_context(), func_obj, this_arg, args, count,
                                 is_construct);
    case ECMA_OBJECT_TYPE_ARROW_FUNCTION:
        return prv_call_bytecode(quoll_port_get_current_context(), func_obj, this_arg, args, count,
                                 false);
    case ECMA_OBJECT_TYPE_BOUND_FUNCTION: {
        ecma_bound_function_t *bound = (ecma_bound_function_t *)func_obj;
        ecma_object_t *target = qmem_get_pointer<ecma_object_t>(bound->target_cp);
        // The marker stands for a class constructor that was not written out. Construction is
        // passed on to the parent with the same this object, so the parent initializes the
        // instance that already exists.
        if (bound->bound_this == ECMA_VALUE_IMPLICIT_CONSTRUCTOR) {
            if (!is_construct)
                return ecma_raise_type_error("Class constructor cannot be invoked without 'new'.");
            return ecma_op_function_construct(target, this_arg, args, count);
        }
        uint32_t total = bound->args_count + count;
        // Joins bound and given arguments on the stack; one spare element keeps the request above
        // zero bytes. The values are borrowed for the duration of the call, so nothing is copied
        // or freed.
        ecma_value_t *all = (ecma_value_t *)alloca((total + 1) * sizeof(ecma_value_t));
        ecma_value_t *bound_args = (ecma_value_t *)(bound + 1);
        for (uint32_t i = 0; i < bound->args_count; i++) all[i] = bound_args[i];
        for (uint32_t i = 0; i < count; i++) all[bound->args_count + i] = args[i];
        // The target may itself be bound, in which case the joining repeats. With g = f.bind(a, 1)
        // and h = g.bind(b, 2), calling h(3) passes 2, 3 to g and then 1, 2, 3 to f with this a,
        // so the first binding of this wins.
        return ecma_op_function_call(target, bound->bound_this, all, total);
    }
    default:
        return ecma_raise_type_error("Expected a function.");
    }
}

} // namespace

// A direct entry for callers that already know the function is a script or arrow function and have
// the context at hand. There is no type check, so another kind must not be passed.
QUOLL_HOT ecma_value_t ecma_op_function_call_script(quoll_context_t *ctx, ecma_object_t *func_obj,
                                                    ecma_value_t this_arg, const ecma_value_t *args,
                                                    uint32_t count) {
    return prv_call_bytecode(ctx, func_obj, this_arg, args, count, false);
}

ecma_value_t ecma_op_function_call(ecma_object_t *func_obj, ecma_value_t this_arg,
                                   const ecma_value_t *args, uint32_t count) {
    // Script code counts its nesting when the interpreter runs it; native code here.
    ecma_object_type_t type = ecma_get_object_type(func_obj);
    // Bytecode functions go straight to their runner, skipping the depth count and the second
    // dispatch on the type.
    if (type == ECMA_OBJECT_TYPE_ARROW_FUNCTION ||
        (type == ECMA_OBJECT_TYPE_FUNCTION && !ecma_get_object_is_builtin(func_obj)))
        return prv_call_bytecode(quoll_port_get_current_context(), func_obj, this_arg, args, count,
                                 false);
    quoll_context_t *ctx = quoll_port_get_current_context();
    // The exception for too deep nesting is already pending when this refuses, so the marker alone
    // is returned and the depth is not decremented.
    if (!ecma_op_enter_native_call_in(ctx)) return ECMA_VALUE_ERROR;
    ecma_value_t result = prv_call(func_obj, this_arg, args, count, false);
    ctx->vm_call_depth--;
    return result;
}

// Does once the work that would be the same for each call, choosing this and the environment, and
// keeps it for a series of calls. Where that is not possible prepared stays false and the caller
// has to use the ordinary call. The function and this_arg are stored without references, so the
// caller must keep them alive.
void ecma_op_function_repeated_call_init(ecma_op_repeated_call_t *call_p, ecma_object_t *func_obj,
                                         ecma_value_t this_arg) {
    call_p->func_obj = func_obj;
    call_p->this_arg = this_arg;
    call_p->this_binding = ECMA_VALUE_UNDEFINED;
    call_p->env_p = nullptr;
    // Both flags start false so that the free method is valid after any early return below.
    call_p->prepared = false;
    call_p->entered = false;
    ecma_object_type_t type = ecma_get_object_type(func_obj);
    if (type != ECMA_OBJECT_TYPE_ARROW_FUNCTION &&
        (type != ECMA_OBJECT_TYPE_FUNCTION || ecma_get_object_is_builtin(func_obj)))
        return;
    bool is_arrow = type == ECMA_OBJECT_TYPE_ARROW_FUNCTION;
    const ecma_compiled_code_t *code_p = ecma_op_function_get_compiled_code(func_obj);
    uint16_t flags = code_p->status_flags;
    // Class constructors refuse the call and a function environment is made for each call:
    // both take the ordinary path.
    if ((flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) || ecma_op_code_needs_own_env(code_p)) return;
    ecma_value_t this_binding;
    // Picks this by the same rules as prv_call_bytecode; the two must stay in step, or a repeated
    // call would see a different this from a single one.
    if (is_arrow) {
        this_binding = ecma_copy_value(((ecma_arrow_function_t *)func_obj)->this_binding);
    } else if (flags & CBC_CODE_FLAGS_STRICT_MODE) {
        this_binding = ecma_copy_value(this_arg);
    } else if (ecma_is_value_undefined(this_arg) || ecma_is_value_null(this_arg)) {
        ecma_object_t *global = QUOLL_CONTEXT(builtin_objects)[ECMA_BUILTIN_ID_GLOBAL];
        ecma_ref_object(global);
        this_binding = ecma_make_object_value(global);
    } else if (ecma_is_value_object(this_arg)) {
        this_binding = ecma_copy_value(this_arg);
    } else {
        // A primitive this gets a new wrapper object on every call.
        return;
    }
    ecma_object_t *env_p = ecma_op_function_get_scope(func_obj);
    if (env_p == nullptr) {
        ecma_free_value(this_binding);
        return;
    }
    // The prepared state holds its own references to the environment and this, and prepared is set
    // once both are stored.
    ecma_ref_object(env_p);
    call_p->this_binding = this_binding;
    call_p->env_p = env_p;
    call_p->prepared = true;
    vm_repeat_init(&call_p->repeat, code_p, func_obj, this_binding, env_p);
}

// Must be called once when the series ends. It gives back the call depth if the series had
// entered, and releases this and the environment if they were prepared.
void ecma_op_function_repeated_call_free(ecma_op_repeated_call_t *call_p) {
    if (call_p->entered) ecma_op_leave_native_call();
    if (call_p->prepared) {
        ecma_free_value(call_p->this_binding);
        ecma_deref_object(call_p->env_p);
    }
}

// Creates an object and runs the constructor on it. An undefined this_arg means a plain new, for
// which the object is made here; otherwise this_arg is the object to initialize. The caller owns
// the result.
QUOLL_HOT ecma_value_t ecma_op_function_construct(ecma_object_t *func_obj, ecma_value_t this_arg,
                                                  const ecma_value_t *args, uint32_t count) {
    // Bound functions: the bound arguments go first; the bound this is not used.
    ecma_value_t *joined = nullptr;
    uint32_t joined_size = 0;
    // Unwraps from the outside in, putting each layer's arguments in front: new on f.bind(x,
    // 1).bind(y, 2) with 3 builds 2, 3 and then 1, 2, 3. A layer without arguments needs no new
    // array.
    while (ecma_get_object_type(func_obj) == ECMA_OBJECT_TYPE_BOUND_FUNCTION) {
        ecma_bound_function_t *bound = (ecma_bound_function_t *)func_obj;
        // An implicit class constructor is not an ordinary binding. It is kept so that the new
        // object takes its prototype from the class rather than from the parent.
        if (bound->bound_this == ECMA_VALUE_IMPLICIT_CONSTRUCTOR) break;
        if (bound->args_count > 0) {
            uint32_t total = bound->args_count + count;
            ecma_value_t *all = (ecma_value_t *)qmem_heap_alloc_block(total * sizeof(ecma_value_t));
            ecma_value_t *bound_args = (ecma_value_t *)(bound + 1);
            for (uint32_t i = 0; i < bound->args_count; i++) all[i] = bound_args[i];
            for (uint32_t i = 0; i < count; i++) all[bound->args_count + i] = args[i];
            // Freed after the copy, because args may still point into the earlier array.
            if (joined != nullptr) qmem_heap_free_block(joined, joined_size);
            joined = all;
            joined_size = total * sizeof(ecma_value_t);
            args = all;
            count = total;
        }
        func_obj = qmem_get_pointer<ecma_object_t>(bound->target_cp);
    }
    ecma_value_t result;
    ecma_object_type_t type = ecma_get_object_type(func_obj);
    if (type == ECMA_OBJECT_TYPE_FUNCTION && ecma_get_object_is_builtin(func_obj)) {
        if (ecma_builtin_function_is_routine(func_obj)) {
            result = ecma_raise_type_error("Built-in routines have no constructor.");
        } else {
            result = ecma_builtin_dispatch_construct(func_obj, args, count);
            // A built-in makes its own object and does not fill in the one passed. When an
            // instance was supplied, its prototype is carried over, so the result still belongs to
            // the derived class.
            if (ecma_is_value_object(result) && ecma_is_value_object(this_arg))
                ecma_op_set_prototype_from(ecma_get_object_from_value(result),
                                           ecma_get_object_from_value(this_arg));
        }
    } else if (type == ECMA_OBJECT_TYPE_ARROW_FUNCTION) {
        result = ecma_raise_type_error("Arrow functions have no constructor.");
    } else if (type != ECMA_OBJECT_TYPE_FUNCTION && // a script function always is one
               !ecma_is_constructor(ecma_make_object_value(func_obj))) {
        result = ecma_raise_type_error("Expected a constructor.");
    } else {
        ecma_value_t this_obj;
        // A script function's prototype, once made, is a stored data property: an object
        // there is the new object's prototype at once, without a [[Get]] and a copy.
        ecma_property_t *proto_prop =
            type == ECMA_OBJECT_TYPE_FUNCTION && ecma_is_value_undefined(this_arg)
                ? ecma_find_named_property(func_obj,
                                           ecma_get_magic_string(LIT_MAGIC_STRING_prototype))
                : nullptr;
        // The shortcut needs a stored data property holding an object. A prototype that is not
        // made yet, or holds something else, takes the general path below.
        if (proto_prop != nullptr &&
            ecma_property_get_type(*proto_prop) == ECMA_PROPERTY_TYPE_NAMEDDATA &&
            ecma_is_value_object(*ecma_property_value_ptr(proto_prop))) {
            this_obj = ecma_make_object_value(ecma_op_create_object_object_noarg_and_set_prototype(
                ecma_get_object_from_value(*ecma_property_value_ptr(proto_prop))));
        } else if (ecma_is_value_undefined(this_arg)) {
            ecma_value_t proto =
                ecma_op_object_get_by_magic_id(func_obj, LIT_MAGIC_STRING_prototype);
            if (ecma_is_value_error(proto)) {
                // This return skips the common exit, so the joined arguments have to be freed here
                // as well.
                if (joined != nullptr) qmem_heap_free_block(joined, joined_size);
                return proto;
            }
            ecma_object_t *new_obj;
            if (ecma_is_value_object(proto)) {
                new_obj = ecma_op_create_object_object_noarg_and_set_prototype(
                    ecma_get_object_from_value(proto));
            } else {
                // A prototype property that is not an object is ignored and the instance becomes a
                // plain object.
                new_obj = ecma_op_create_object_object_noarg();
            }
            ecma_free_value(proto);
            this_obj = ecma_make_object_value(new_obj);
        } else {
            this_obj = ecma_copy_value(this_arg);
        }
        if (!ecma_op_enter_native_call()) {
            result = ECMA_VALUE_ERROR;
        } else {
            if (type == ECMA_OBJECT_TYPE_BOUND_FUNCTION) {
                ecma_object_t *target =
                    qmem_get_pointer<ecma_object_t>(((ecma_bound_function_t *)func_obj)->target_cp);
                // The parent is constructed on the same instance. It normally returns its own
                // reference to that object, so the one in this_obj is freed below.
                result = ecma_op_function_construct(target, this_obj, args, count);
            } else if (type == ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION &&
                       ((ecma_external_function_t *)func_obj)->handler ==
                           ecma_op_implicit_constructor_handler) {
                // An implicit constructor without a parent has nothing to run. The call is
                // skipped, since the handler itself does nothing but raise an error, and undefined
                // makes the new object the result.
                result = ECMA_VALUE_UNDEFINED;
            } else {
                result = prv_call(func_obj, this_obj, args, count, true);
            }
            ecma_op_leave_native_call();
        }
        if (ecma_is_value_error(result)) {
            // After an error the instance is dropped and the error passed on.
            ecma_free_value(this_obj);
        } else if (ecma_is_value_object(result)) {
            // An object returned by the constructor replaces the instance; any other return value
            // is discarded below and the instance is the result.
            ecma_free_value(this_obj);
        } else {
            ecma_free_value(result);
            result = this_obj;
        }
    }
    // The joined array holds borrowed values, so just the block is freed and not the values in it.
    if (joined != nullptr) qmem_heap_free_block(joined, joined_size);
    return result;
}

ecma_value_t ecma_op_function_has_instance(ecma_object_t *func_obj, ecma_value_t value) {
    // A bound function is judged by its target, so x instanceof f.bind(a) gives the same answer as
    // x instanceof f.
    while (ecma_get_object_type(func_obj) == ECMA_OBJECT_TYPE_BOUND_FUNCTION)
        func_obj = qmem_get_pointer<ecma_object_t>(((ecma_bound_function_t *)func_obj)->target_cp);
    // Answered before the prototype is read, so a primitive gives false without running a getter
    // or raising the type error below.
    if (!ecma_is_value_object(value)) return ECMA_VALUE_FALSE;
    ecma_value_t proto = ecma_op_object_get_by_magic_id(func_obj, LIT_MAGIC_STRING_prototype);
    if (ecma_is_value_error(proto)) return proto;
    if (!ecma_is_value_object(proto)) {
        ecma_free_value(proto);
        return ecma_raise_type_error("Object expected.");
    }
    ecma_object_t *proto_obj = ecma_get_object_from_value(proto);
    ecma_value_t result = ECMA_VALUE_FALSE;
    // The walk starts at the value's prototype, not at the value, so F.prototype is not an
    // instance of F through itself. The reference in proto is held until the walk ends, which
    // keeps the object compared against alive.
    for (ecma_object_t *p = ecma_get_object_prototype(ecma_get_object_from_value(value));
         p != nullptr; p = ecma_get_object_prototype(p)) {
        if (p == proto_obj) {
            result = ECMA_VALUE_TRUE;
            break;
        }
    }
    ecma_free_value(proto);
    return result;
}

// Reads the number of declared parameters from the code header, so the object must be a script or
// arrow function.
uint32_t ecma_op_function_formal_count(ecma_object_t *obj) {
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(ecma_op_function_get_compiled_code(obj), &args);
    return args.argument_end;
}

// Creates certain own properties when they are first looked up. It returns the new property, or
// null when the name is not one of them, and must not be called for a property that already
// exists.
ecma_property_t *ecma_op_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                   ecma_string_t *name_p) {
    if (ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_prototype)) {
        // Function and prototype object refer to each other: constructor points back to the
        // function and is not enumerable. The prototype property itself is writable but neither
        // enumerable nor configurable.
        ecma_object_t *proto = ecma_op_create_object_object_noarg();
        ecma_value_t *ctor_p = ecma_create_named_data_property(
            proto, ecma_get_magic_string(LIT_MAGIC_STRING_constructor),
            ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
        *ctor_p = ecma_make_object_value(obj);
        ecma_property_t *prop;
        ecma_value_t *value_p =
            ecma_create_named_data_property(obj, name_p, ECMA_PROPERTY_FLAG_WRITABLE, &prop);
        *value_p = ecma_make_object_value(proto);
        // Released after the property is stored; from then on the function's property is what
        // keeps the prototype object reachable.
        ecma_deref_object(proto);
        return prop;
    }
    const ecma_compiled_code_t *code_p = ecma_op_function_get_compiled_code(obj);
    // In strict code caller and arguments become accessors whose getter and setter are the
    // built-in thrower. In sloppy code these names give null here.
    if ((code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE) &&
        (ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_caller) ||
         ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_arguments))) {
        ecma_object_t *thrower = ecma_builtin_get(ECMA_BUILTIN_ID_TYPE_ERROR_THROWER);
        ecma_property_t *prop;
        ecma_create_named_accessor_property(obj, name_p, thrower, thrower, 0, &prop);
        ecma_deref_object(thrower);
        return prop;
    }
    return nullptr;
}

ecma_property_t *ecma_op_external_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                            ecma_string_t *name_p) {
    if (!ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_prototype)) return nullptr;
    ecma_property_t *prop;
    // Just the property is made, with no value written here. No prototype object is allocated; a
    // host can assign one later because the property is writable.
    ecma_create_named_data_property(obj, name_p, ECMA_PROPERTY_FLAG_WRITABLE, &prop);
    return prop;
}

ecma_property_t *ecma_op_bound_function_try_to_lazy_instantiate_property(ecma_object_t *obj,
                                                                         ecma_string_t *name_p) {
    ecma_bound_function_t *bound = (ecma_bound_function_t *)obj;
    // The length is the target's length minus the bound arguments, but at least 0: 3 with one
    // bound argument gives 2, while 1 with three gives 0. The property has no attributes set, so
    // it cannot be written, listed or reconfigured.
    if (ecma_string_is_length(name_p)) {
        ecma_object_t *target = qmem_get_pointer<ecma_object_t>(bound->target_cp);
        int32_t length = 0;
        if (ecma_object_get_class_name(target) == LIT_MAGIC_STRING_Function) {
            ecma_value_t target_length =
                ecma_op_object_get_by_magic_id(target, LIT_MAGIC_STRING_length);
            if (ecma_is_value_error(target_length)) {
                // Reading the target's length can run a getter. An error there is dropped and the
                // length stays 0, because the lookup that led here has no way to report it.
                ecma_free_pending_error();
            } else {
                if (ecma_is_value_number(target_length))
                    length = (int32_t)ecma_get_number_from_value(target_length) -
                             (int32_t)bound->args_count;
                ecma_free_value(target_length);
            }
        }
        if (length < 0) length = 0;
        ecma_property_t *prop;
        ecma_value_t *value_p = ecma_create_named_data_property(obj, name_p, 0, &prop);
        *value_p = ecma_make_integer_value(length);
        return prop;
    }
    if (ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_name)) {
        // "bound " and the target's name when that is a string (nothing after the space when it
        // is not, or reading it throws); configurable only.
        ecma_object_t *target = qmem_get_pointer<ecma_object_t>(bound->target_cp);
        ecma_value_t target_name = ecma_op_object_get_by_magic_id(target, LIT_MAGIC_STRING_name);
        if (ecma_is_value_error(target_name)) {
            ecma_free_pending_error();
            target_name = ECMA_VALUE_UNDEFINED;
        }
        // A target called "add" gives "bound add".
        ecma_string_t *text = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)"bound ", 6);
        if (ecma_is_value_string(target_name)) {
            text = ecma_concat_ecma_strings(text, ecma_get_string_from_value(target_name));
        }
        ecma_free_value(target_name);
        ecma_property_t *prop;
        ecma_value_t *value_p =
            ecma_create_named_data_property(obj, name_p, ECMA_PROPERTY_FLAG_CONFIGURABLE, &prop);
        *value_p = ecma_make_string_value(text);
        // The reference in text has passed to the property, so it is not released here.
        return prop;
    }
    // Unlike for script functions, these two throw for each bound function, whether or not the
    // target is strict.
    if (ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_caller) ||
        ecma_compare_ecma_string_to_magic_id(name_p, LIT_MAGIC_STRING_arguments)) {
        ecma_object_t *thrower = ecma_builtin_get(ECMA_BUILTIN_ID_TYPE_ERROR_THROWER);
        ecma_property_t *prop;
        ecma_create_named_accessor_property(obj, name_p, thrower, thrower, 0, &prop);
        ecma_deref_object(thrower);
        return prop;
    }
    return nullptr;
}

namespace {

// The names lie directly behind the fixed record, one per mapped position. An empty entry means
// that the position is not tied to a parameter.
inline ecma_value_t *prv_arguments_names(ecma_object_t *obj) {
    return (ecma_value_t *)((ecma_mapped_arguments_t *)obj + 1);
}

// The parameter names of a function, by position: the declaration prologue copies each
// parameter register into the environment binding of its name.
uint32_t prv_parameter_names(const ecma_compiled_code_t *code_p, ecma_value_t *names,
                             uint32_t count) {
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    // Shifted back by the register count so that an operand can index it directly: with 4
    // registers, operand 6 is table entry 2. An operand below register_end must not be used with
    // it.
    const ecma_value_t *literals = ecma_compiled_code_literal_table(code_p) - header.register_end;
    const uint8_t *pc = ecma_compiled_code_byte_code(code_p);
    for (uint32_t i = 0; i < count; i++) names[i] = ECMA_VALUE_EMPTY;
    uint32_t found = 0;
    // Just the run of declaration opcodes at the start is read; the first other opcode ends the
    // search.
    while (*pc == CBC_DEFINE_VARS || *pc == CBC_INITIALIZE_VAR || *pc == CBC_INITIALIZE_VARS) {
        uint8_t opcode = *pc++;
        uint32_t first = ecma_compiled_code_read_literal_index(code_p, &pc);
        // This opcode has a single operand and copies no value, so it says nothing about
        // parameters, but its operand still has to be consumed.
        if (opcode == CBC_DEFINE_VARS) continue;
        uint32_t last = opcode == CBC_INITIALIZE_VARS
                            ? ecma_compiled_code_read_literal_index(code_p, &pc)
                            : first;
        for (uint32_t target = first; target <= last; target++) {
            uint32_t value = ecma_compiled_code_read_literal_index(code_p, &pc);
            // A value below count is a parameter register, and the range test makes sure that the
            // target is an identifier. Other initializations, such as those from constants, are
            // passed over.
            if (value < count && target >= header.register_end && target < header.ident_end) {
                names[value] = literals[target];
                found = value + 1 > found ? value + 1 : found;
            }
        }
    }
    return found;
}

} // namespace

// Builds the arguments object and binds it in the function's environment, which then keeps it
// alive. Sloppy calls with mapped parameters get a record linked to that environment; other calls
// get a plain object of class Arguments.
void ecma_op_create_arguments_object(ecma_object_t *func_obj, ecma_object_t *env_p,
                                     const ecma_value_t *args, uint32_t count,
                                     const ecma_compiled_code_t *code_p) {
    bool is_strict = (code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE) != 0;
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    ecma_object_t *proto = ecma_builtin_get(ECMA_BUILTIN_ID_OBJECT_PROTOTYPE);
    ecma_object_t *obj;
    // Non-strict code with parameters maps the indices given to the call onto the parameters.
    uint32_t mapped = count < header.argument_end ? count : header.argument_end;
    if (!is_strict && mapped > 0) {
        obj = ecma_create_object(proto,
                                 sizeof(ecma_mapped_arguments_t) + mapped * sizeof(ecma_value_t),
                                 ECMA_OBJECT_TYPE_PSEUDO_ARRAY);
        ecma_mapped_arguments_t *record = (ecma_mapped_arguments_t *)obj;
        record->pseudo_array_type = ECMA_PSEUDO_ARRAY_ARGUMENTS;
        record->unused = 0;
        record->mapped_count = (uint16_t)mapped;
        record->lex_env_cp = qmem_compress_pointer(env_p);
        record->unused2 = 0;
        ecma_value_t *names = prv_arguments_names(obj);
        prv_parameter_names(code_p, names, mapped);
        for (uint32_t i = 0; i < mapped; i++) {
            // A repeated parameter name maps only its last position.
            for (uint32_t j = i + 1; j < mapped; j++) {
                // For function (a, a) both entries hold the same name, so position 0 is emptied
                // and position 1 stays linked, matching the binding that the name refers to in the
                // body.
                if (names[i] != ECMA_VALUE_EMPTY && names[j] == names[i])
                    names[i] = ECMA_VALUE_EMPTY;
            }
            // The names were borrowed from the code's literals. Taking a reference here pairs with
            // the release in ecma_op_arguments_unmap.
            if (names[i] != ECMA_VALUE_EMPTY)
                ecma_ref_ecma_string(ecma_get_string_from_value(names[i]));
        }
    } else {
        obj = ecma_create_object(proto, sizeof(ecma_class_object_t), ECMA_OBJECT_TYPE_CLASS);
        ecma_class_object_t *cls = (ecma_class_object_t *)obj;
        cls->class_id = LIT_MAGIC_STRING_Arguments;
        cls->extra_info = 0;
        cls->value = ECMA_VALUE_UNDEFINED;
    }
    ecma_deref_object(proto);

    // Each argument is stored as an ordinary property, including those past the last parameter and
    // those that are mapped. Non-object values are copied, so the caller keeps its references.
    for (uint32_t i = 0; i < count; i++) {
        ecma_string_t *index = ecma_new_ecma_string_from_uint32(i);
        ecma_value_t *value_p = ecma_create_named_data_property(
            obj, index, ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
        *value_p = ecma_copy_value_if_not_object(args[i]);
        ecma_deref_ecma_string(index);
    }
    ecma_value_t *length_p =
        ecma_create_named_data_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_length),
                                        ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
    *length_p = ecma_make_uint32_value(count);

    ecma_string_t *arguments_name = ecma_get_magic_string(LIT_MAGIC_STRING_arguments);
    if (is_strict) {
        ecma_object_t *thrower = ecma_builtin_get(ECMA_BUILTIN_ID_TYPE_ERROR_THROWER);
        // Strict code may not reach the function through its arguments, so callee and caller raise
        // a type error when read or written.
        ecma_create_named_accessor_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_callee),
                                            thrower, thrower, 0, nullptr);
        ecma_create_named_accessor_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_caller),
                                            thrower, thrower, 0, nullptr);
        ecma_deref_object(thrower);
        // Strict code cannot assign to the name arguments, hence an immutable binding; the sloppy
        // branch makes one that can be assigned.
        ecma_op_create_immutable_binding(env_p, arguments_name, ecma_make_object_value(obj));
    } else {
        ecma_value_t *callee_p =
            ecma_create_named_data_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_callee),
                                            ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
        *callee_p = ecma_make_object_value(func_obj);
        ecma_op_create_mutable_binding(env_p, arguments_name, false);
        ecma_op_set_mutable_binding(env_p, arguments_name, ecma_make_object_value(obj), false);
    }
    // The creation reference is given back after the binding holds the object, not before.
    ecma_deref_object(obj);
}

bool ecma_op_is_mapped_arguments(ecma_object_t *obj) {
    // The environment test comes first because an environment has no object type to read. Plain
    // Arguments objects from strict calls give false, so the mapping methods below must not be
    // used on them.
    return !ecma_is_lexical_environment(obj) &&
           ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_PSEUDO_ARRAY &&
           ((ecma_mapped_arguments_t *)obj)->pseudo_array_type == ECMA_PSEUDO_ARRAY_ARGUMENTS;
}

// Finds the parameter slot behind an index, so that reading or writing through it also affects the
// named parameter. Null means that the index has no link and the object's own property counts. The
// object must be a mapped one, as nothing here checks it.
ecma_value_t *ecma_op_arguments_binding(ecma_object_t *obj, ecma_string_t *name_p,
                                        uint32_t *index_p) {
    ecma_mapped_arguments_t *record = (ecma_mapped_arguments_t *)obj;
    uint32_t index = ecma_string_get_array_index(name_p);
    if (index == ECMA_STRING_NOT_ARRAY_INDEX || index >= record->mapped_count) return nullptr;
    ecma_value_t name = prv_arguments_names(obj)[index];
    if (name == ECMA_VALUE_EMPTY) return nullptr;
    ecma_object_t *env = qmem_get_pointer<ecma_object_t>(record->lex_env_cp);
    ecma_value_t *slot = ecma_get_named_data_property(env, ecma_get_string_from_value(name));
    // The index is reported just along with a slot; on a null result index_p keeps its old
    // content.
    if (slot != nullptr && index_p != nullptr) *index_p = index;
    return slot;
}

// Cuts the link between one index and its parameter. The index must be below the mapped count;
// repeating the call for the same index does nothing, so the name is released once.
void ecma_op_arguments_unmap(ecma_object_t *obj, uint32_t index) {
    ecma_value_t *names = prv_arguments_names(obj);
    if (names[index] == ECMA_VALUE_EMPTY) return;
    ecma_deref_ecma_string(ecma_get_string_from_value(names[index]));
    names[index] = ECMA_VALUE_EMPTY;
}

size_t ecma_op_arguments_object_size(ecma_object_t *obj) {
    // Must match the size used at creation. Unmapping empties entries but leaves mapped_count
    // alone, so the result stays right for the object's whole life.
    return sizeof(ecma_mapped_arguments_t) +
           ((ecma_mapped_arguments_t *)obj)->mapped_count * sizeof(ecma_value_t);
}

// Returns the environment without adding a reference; the object must be a mapped one.
ecma_object_t *ecma_op_arguments_environment(ecma_object_t *obj) {
    return qmem_get_pointer<ecma_object_t>(((ecma_mapped_arguments_t *)obj)->lex_env_cp);
}

void ecma_op_arguments_free_names(ecma_object_t *obj) {
    // Releases the names that are still linked. Entries already unmapped are skipped, and
    // afterwards each entry is empty.
    for (uint32_t i = 0; i < ((ecma_mapped_arguments_t *)obj)->mapped_count; i++)
        ecma_op_arguments_unmap(obj, i);
}

// Stands in as the handler of a class constructor that was not written out and has no parent. The
// construct path recognizes its address and does not call it, so it runs for a call without new.
quoll_value_t ecma_op_implicit_constructor_handler(const quoll_value_t function_obj,
                                                   const quoll_value_t this_val,
                                                   const quoll_value_t args_p[],
                                                   const uint32_t args_count) {
    (void)function_obj;
    (void)this_val;
    (void)args_p;
    (void)args_count;
    ecma_raise_type_error("Class constructor cannot be invoked without 'new'.");
    // A host handler reports failure as an error reference rather than a pending exception. The
    // reference is turned back into an exception in prv_call.
    return ecma_create_error_reference_from_context();
}

bool ecma_op_class_this_binding_is_bound(ecma_object_t *env_p) {
    ecma_property_t *prop = prv_find_class_this(env_p);
    // The binding may exist and still be pending, which is the state of a derived class before its
    // super constructor has run, so existence alone is not enough.
    return prop != nullptr && ecma_is_property_writable(*prop);
}

// Returns a copy that the caller frees, or undefined when no binding is found. It does not look at
// the pending state; callers that care ask ecma_op_class_this_binding_is_bound first.
ecma_value_t ecma_op_class_this_binding_get(ecma_object_t *env_p) {
    ecma_property_t *prop = prv_find_class_this(env_p);
    if (prop == nullptr) return ECMA_VALUE_UNDEFINED;
    return ecma_copy_value(*ecma_property_value_ptr(prop));
}

void ecma_op_class_this_binding_set(ecma_object_t *env_p, ecma_value_t this_value, bool bound) {
    // The writable bit tells a bound binding from a pending one.
    ecma_property_t *prop = prv_find_class_this(env_p);
    // With no binding found, one is created in env_p itself. Later calls assign to the binding
    // that the search finds and update its state.
    if (prop == nullptr) {
        ecma_value_t *value_p = ecma_create_named_data_property(
            env_p, prv_class_this_name(), bound ? ECMA_PROPERTY_FLAG_WRITABLE : 0, &prop);
        *value_p = ecma_copy_value_if_not_object(this_value);
        return;
    }
    ecma_named_data_property_assign_value(env_p, ecma_property_value_ptr(prop), this_value);
    ecma_set_property_writable_attr(prop, bound);
}

// Finds the object held by the nearest enclosing super environment, or null when there is none.
// The construct and this handling use that to tell a derived class. No reference is added.
ecma_object_t *ecma_op_class_find_parent(ecma_object_t *env_p) {
    for (; env_p != nullptr; env_p = ecma_get_lex_env_outer_reference(env_p)) {
        if (ecma_get_lex_env_type(env_p) == ECMA_LEXICAL_ENVIRONMENT_SUPER_OBJECT_BOUND)
            return ecma_get_lex_env_binding_object(env_p);
    }
    return nullptr;
}

// Copies the prototype link from one object to another; the source itself does not become the
// prototype.
void ecma_op_set_prototype_from(ecma_object_t *obj, ecma_object_t *source_p) {
    ecma_set_object_prototype(obj, ecma_get_object_prototype(source_p));
}

ecma_string_t *ecma_op_function_set_resource_name(ecma_object_t *func_obj, const uint8_t *name_p,
                                                  uint32_t length) {
    // The name is stored in the compiled code, not in the function object, so functions made from
    // the same code all show the new name.
    ecma_compiled_code_t *code_p =
        (ecma_compiled_code_t *)ecma_op_function_get_compiled_code(func_obj);
    // The record holds one reference; an earlier name is given back first.
    if (code_p->resource_name_p != nullptr) ecma_deref_ecma_string(code_p->resource_name_p);
    return ecma_compiled_code_set_resource_name(code_p, name_p, length);
}

ecma_string_t *ecma_op_function_get_resource_name(ecma_object_t *func_obj) {
    // Borrowed from the compiled code without a new reference; it stops being valid when a new
    // name is set.
    return ecma_op_function_get_compiled_code(func_obj)->resource_name_p;
}

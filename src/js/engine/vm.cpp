// The byte-code interpreter: frames, the dispatch loop and the run entry points.
//
// One decode word per opcode says how its operands are fetched, which handler group runs it
// and where its result goes; the handlers of a group are shared by all its opcode forms.
#include "js/engine/vm.h"

#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_builtin.h"
#include "js/engine/ecma_builtin_tables.h"
#include "js/engine/ecma_collection.h"
#include "js/engine/ecma_error.h"
#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_lex_env.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_op_conversion.h"
#include "js/engine/ecma_op_function.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/parser.h"
#include "js/engine/re_object.h"

#include <alloca.h>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace {

// Only heap strings, numbers and objects (tags 1 to 3) carry references; every other value
// word is copied and dropped as it is, without a call.
// Both are on almost every instruction's path: they are kept inline whatever the size of the
// interpreter loop, and only a number's copy (a new block) or a last release leaves it.
__attribute__((always_inline)) inline bool prv_is_counted(ecma_value_t v) {
    return (uint32_t)(v & ECMA_VALUE_TYPE_MASK) - 1u < 3u;
}
__attribute__((always_inline)) inline void prv_free(ecma_value_t v) {
    if (prv_is_counted(v)) ecma_free_value(v);
}
__attribute__((always_inline)) inline ecma_value_t prv_copy(ecma_value_t v) {
    switch (ecma_get_value_type_field(v)) {
    case ECMA_TYPE_STRING:
        ecma_ref_ecma_string(ecma_get_string_from_value(v));
        return v;
    case ECMA_TYPE_OBJECT:
        ecma_ref_object(ecma_get_object_from_value(v));
        return v;
    case ECMA_TYPE_FLOAT:
        return ecma_copy_value(v);
    default:
        return v;
    }
}

// The same with the current context at hand, for the interpreter loop.
__attribute__((always_inline)) inline void prv_free(quoll_context_t *ctx, ecma_value_t v) {
    if (prv_is_counted(v)) ecma_free_value(ctx, v);
}
__attribute__((always_inline)) inline ecma_value_t prv_copy(quoll_context_t *ctx, ecma_value_t v) {
    return prv_is_counted(v) ? ecma_copy_value(ctx, v) : v;
}

// ToBoolean without a call for the values that decide most conditions: the simple values,
// direct integers and objects.
__attribute__((always_inline)) inline bool prv_to_boolean(ecma_value_t v) {
    if (ecma_is_value_simple(v)) return ecma_is_value_true(v);
    if (ecma_is_value_integer_number(v)) return v != ecma_make_integer_value(0);
    if (ecma_is_value_object(v)) return true;
    return ecma_op_to_boolean(v);
}

// ---- Decode table ----

enum : uint16_t {
    VM_OC_POP = 0,
    VM_OC_POP_BLOCK = 1,
    VM_OC_PUSH = 2,
    VM_OC_PUSH_TWO = 3,
    VM_OC_PUSH_THREE = 4,
    VM_OC_PUSH_UNDEFINED = 5,
    VM_OC_PUSH_TRUE = 6,
    VM_OC_PUSH_FALSE = 7,
    VM_OC_PUSH_NULL = 8,
    VM_OC_PUSH_THIS = 9,
    VM_OC_PUSH_0 = 10,
    VM_OC_PUSH_POS_BYTE = 11,
    VM_OC_PUSH_NEG_BYTE = 12,
    VM_OC_PUSH_LIT_0 = 13,
    VM_OC_PUSH_LIT_POS_BYTE = 14,
    VM_OC_PUSH_LIT_NEG_BYTE = 15,
    VM_OC_PUSH_OBJECT = 16,
    VM_OC_SET_PROPERTY = 17,
    VM_OC_SET_COMPUTED_PROPERTY = 18,
    VM_OC_SET_GETTER = 19,
    VM_OC_SET_SETTER = 20,
    VM_OC_PUSH_UNDEFINED_BASE = 21,
    VM_OC_PUSH_ARRAY = 22,
    VM_OC_PUSH_ELISON = 23,
    VM_OC_APPEND_ARRAY = 24,
    VM_OC_IDENT_REFERENCE = 25,
    VM_OC_PROP_REFERENCE = 26,
    VM_OC_PROP_GET = 27,
    VM_OC_PROP_PRE_INCR = 28,
    VM_OC_PROP_PRE_DECR = 29,
    VM_OC_PROP_POST_INCR = 30,
    VM_OC_PROP_POST_DECR = 31,
    VM_OC_PRE_INCR = 32,
    VM_OC_PRE_DECR = 33,
    VM_OC_POST_INCR = 34,
    VM_OC_POST_DECR = 35,
    VM_OC_PROP_DELETE = 36,
    VM_OC_DELETE = 37,
    VM_OC_ASSIGN = 38,
    VM_OC_ASSIGN_PROP = 39,
    VM_OC_ASSIGN_PROP_THIS = 40,
    VM_OC_RET = 41,
    VM_OC_THROW = 42,
    VM_OC_THROW_REFERENCE_ERROR = 43,
    VM_OC_EVAL = 44,
    VM_OC_CALL = 45,
    VM_OC_NEW = 46,
    VM_OC_JUMP = 47,
    VM_OC_BRANCH_IF_STRICT_EQUAL = 48,
    VM_OC_BRANCH_IF_TRUE = 49,
    VM_OC_BRANCH_IF_FALSE = 50,
    VM_OC_BRANCH_IF_LOGICAL_TRUE = 51,
    VM_OC_BRANCH_IF_LOGICAL_FALSE = 52,
    VM_OC_PLUS = 53,
    VM_OC_MINUS = 54,
    VM_OC_NOT = 55,
    VM_OC_BIT_NOT = 56,
    VM_OC_VOID = 57,
    VM_OC_TYPEOF_IDENT = 58,
    VM_OC_TYPEOF = 59,
    VM_OC_ADD = 60,
    VM_OC_SUB = 61,
    VM_OC_MUL = 62,
    VM_OC_DIV = 63,
    VM_OC_MOD = 64,
    VM_OC_EQUAL = 65,
    VM_OC_NOT_EQUAL = 66,
    VM_OC_STRICT_EQUAL = 67,
    VM_OC_STRICT_NOT_EQUAL = 68,
    VM_OC_LESS = 69,
    VM_OC_GREATER = 70,
    VM_OC_LESS_EQUAL = 71,
    VM_OC_GREATER_EQUAL = 72,
    VM_OC_IN = 73,
    VM_OC_INSTANCEOF = 74,
    VM_OC_BIT_OR = 75,
    VM_OC_BIT_XOR = 76,
    VM_OC_BIT_AND = 77,
    VM_OC_LEFT_SHIFT = 78,
    VM_OC_RIGHT_SHIFT = 79,
    VM_OC_UNS_RIGHT_SHIFT = 80,
    VM_OC_WITH = 81,
    VM_OC_FOR_IN_CREATE_CONTEXT = 82,
    VM_OC_FOR_IN_GET_NEXT = 83,
    VM_OC_FOR_IN_HAS_NEXT = 84,
    VM_OC_TRY = 85,
    VM_OC_CATCH = 86,
    VM_OC_FINALLY = 87,
    VM_OC_CONTEXT_END = 88,
    VM_OC_JUMP_AND_EXIT_CONTEXT = 89,
    VM_OC_CLASS_HERITAGE = 90,
    VM_OC_CLASS_INHERITANCE = 91,
    VM_OC_PUSH_IMPLICIT_CTOR = 92,
    VM_OC_SET_CLASS_CONSTRUCTOR = 93,
    VM_OC_INHERIT_IMPLICIT_CTOR = 94,
    VM_OC_CLASS_EXPR_CONTEXT_END = 95,
    VM_OC_CLASS_EVAL = 96,
    VM_OC_SUPER_CALL = 97,
    VM_OC_SUPER_RECEIVER = 98,
    VM_OC_PUSH_SUPER = 99,
    VM_OC_PUSH_SUPER_PROTOTYPE = 100,
    VM_OC_PUSH_CONSTRUCTOR_THIS = 101,
    VM_OC_CONSTRUCTOR_RET = 102,
    VM_OC_STATEMENT_MARK_A = 103,
    VM_OC_STATEMENT_MARK_B = 104,
    VM_OC_NONE = 105,
};

constexpr uint16_t VM_OC_GROUP_MASK = 0x7f;
constexpr uint32_t VM_OC_GET_SHIFT = 7;
enum : uint16_t {
    VM_OC_GET_NONE = 0,
    VM_OC_GET_BRANCH = 1,
    VM_OC_GET_STACK = 2,
    VM_OC_GET_STACK_STACK = 3,
    VM_OC_GET_LITERAL = 4,
    VM_OC_GET_LITERAL_LITERAL = 5,
    VM_OC_GET_STACK_LITERAL = 6,
    VM_OC_GET_THIS_LITERAL = 7,
};
constexpr uint16_t VM_OC_PUT_IDENT = 1u << 10;
constexpr uint16_t VM_OC_PUT_REFERENCE = 1u << 11;
constexpr uint16_t VM_OC_PUT_STACK = 1u << 12;
constexpr uint16_t VM_OC_PUT_BLOCK = 1u << 13;
constexpr uint16_t VM_OC_BACKWARD_BRANCH = 1u << 14;
constexpr uint16_t VM_OC_NON_STATIC = 1u << 14;

constexpr uint16_t prv_w(uint16_t group, uint16_t get, uint16_t put = 0) {
    return (uint16_t)(group | (get << VM_OC_GET_SHIFT) | put);
}

constexpr uint32_t VM_DECODE_COUNT = CBC_OPCODE_COUNT + CBC_EXT_OPCODE_COUNT;
constexpr uint32_t VM_EXT = CBC_OPCODE_COUNT;

// Short names of the operand fetches and result places the opcode list's rows use.
constexpr uint16_t VM_GET_NONE = VM_OC_GET_NONE, VM_GET_B = VM_OC_GET_BRANCH,
                   VM_GET_S = VM_OC_GET_STACK, VM_GET_SS = VM_OC_GET_STACK_STACK,
                   VM_GET_L = VM_OC_GET_LITERAL, VM_GET_LL = VM_OC_GET_LITERAL_LITERAL,
                   VM_GET_SL = VM_OC_GET_STACK_LITERAL, VM_GET_TL = VM_OC_GET_THIS_LITERAL;
constexpr uint16_t VM_PUT_NONE = 0, VM_PUT_STACK = VM_OC_PUT_STACK, VM_PUT_BLOCK = VM_OC_PUT_BLOCK,
                   VM_PUT_IDENT = VM_OC_PUT_IDENT,
                   VM_PUT_IDENT_STACK = VM_OC_PUT_IDENT | VM_OC_PUT_STACK,
                   VM_PUT_IDENT_BLOCK = VM_OC_PUT_IDENT | VM_OC_PUT_BLOCK,
                   VM_PUT_REF = VM_OC_PUT_REFERENCE,
                   VM_PUT_REF_STACK = VM_OC_PUT_REFERENCE | VM_OC_PUT_STACK,
                   VM_PUT_REF_BLOCK = VM_OC_PUT_REFERENCE | VM_OC_PUT_BLOCK,
                   VM_PUT_BACKWARD = VM_OC_BACKWARD_BRANCH, VM_PUT_NON_STATIC = VM_OC_NON_STATIC;

// The basic opcodes' words, then the extended ones', as the list gives them.
constexpr uint16_t vm_decode_words[] = {
#define CBC_OP(id, operands, stack, group, get, put, fast)                                         \
    prv_w(VM_OC_##group, VM_GET_##get, VM_PUT_##put),
#define CBC_EXT_OP(id, operands, stack, group, get, put)                                           \
    prv_w(VM_OC_##group, VM_GET_##get, VM_PUT_##put),
#include "js/engine/cbc_opcode_list.inc"
};
static_assert(sizeof(vm_decode_words) / sizeof(vm_decode_words[0]) == VM_DECODE_COUNT);

constexpr std::array<uint16_t, VM_DECODE_COUNT> prv_build_decode_table() {
    std::array<uint16_t, VM_DECODE_COUNT> t{};
    for (uint32_t i = 0; i < VM_DECODE_COUNT; i++) t[i] = vm_decode_words[i];
    return t;
}

constexpr std::array<uint16_t, VM_DECODE_COUNT> vm_decode_table = prv_build_decode_table();

// The instructions vm_loop runs on its fast path, by kind: a dense switch over the kinds
// compiles to one indirect jump, where a switch over the opcodes themselves becomes a chain of
// comparisons.
enum : uint8_t {
    VM_FAST_NONE,
    VM_FAST_STATEMENT_MARK,
    VM_FAST_PUSH_LITERAL,
    VM_FAST_JUMP_FORWARD,
    VM_FAST_BRANCH_FORWARD,
    VM_FAST_ASSIGN_SET_IDENT,
    VM_FAST_INCR_DECR_IDENT,
    VM_FAST_BINARY,
    VM_FAST_BINARY_LITERAL,
    VM_FAST_BINARY_TWO_LITERALS,
    VM_FAST_RETURN,
    VM_FAST_PROP_GET,
    VM_FAST_PROP_REFERENCE,
    VM_FAST_ASSIGN_PROP,
    VM_FAST_CALL,
    VM_FAST_NEW,
    VM_FAST_PUSH_VALUE,
    VM_FAST_PUSH_LITERALS,
    VM_FAST_BRANCH_BACKWARD,
    VM_FAST_BRANCH_LOGICAL,
    VM_FAST_LOGICAL_NOT,
    VM_FAST_ASSIGN_REFERENCE,
    VM_FAST_COUNT,
};

// The kinds by opcode, as the list gives them; the byte values past the last opcode have none.
constexpr uint8_t vm_fast_kinds[] = {
#define CBC_OP(id, operands, stack, group, get, put, fast) VM_FAST_##fast,
#include "js/engine/cbc_opcode_list.inc"
};
static_assert(sizeof(vm_fast_kinds) == CBC_OPCODE_COUNT && CBC_OPCODE_COUNT <= 256);

constexpr std::array<uint8_t, 256> prv_build_fast_table() {
    std::array<uint8_t, 256> t{};
    for (uint32_t op = 0; op < CBC_OPCODE_COUNT; op++) t[op] = vm_fast_kinds[op];
    return t;
}

constexpr std::array<uint8_t, 256> vm_fast_table = prv_build_fast_table();

// A few rows as they read before the tables came from the list, one per way a row can slip: a
// family's later form, an extended row, a branch form, a row the interpreter never runs.
static_assert(vm_decode_table[CBC_ADD_TWO_LITERALS] ==
              prv_w(VM_OC_ADD, VM_OC_GET_LITERAL_LITERAL, VM_OC_PUT_STACK));
static_assert(vm_decode_table[CBC_POST_DECR_IDENT_BLOCK] ==
              prv_w(VM_OC_POST_DECR, VM_OC_GET_LITERAL, VM_OC_PUT_IDENT | VM_OC_PUT_BLOCK));
static_assert(vm_decode_table[VM_EXT + CBC_EXT_SET_STATIC_PROPERTY_LITERAL] ==
              prv_w(VM_OC_SET_PROPERTY, VM_OC_GET_LITERAL_LITERAL));
static_assert(vm_decode_table[VM_EXT + CBC_EXT_BRANCH_IF_FOR_IN_HAS_NEXT_3] ==
              prv_w(VM_OC_FOR_IN_HAS_NEXT, VM_OC_GET_BRANCH, VM_OC_BACKWARD_BRANCH));
static_assert(vm_decode_table[VM_EXT + CBC_EXT_BIT_XOR_TO_REFERENCE_RIGHT_LITERAL_BLOCK] ==
              prv_w(VM_OC_BIT_XOR, VM_OC_GET_STACK_LITERAL, VM_OC_PUT_REFERENCE | VM_OC_PUT_BLOCK));
static_assert(vm_decode_table[CBC_DEFINE_VARS] == VM_OC_NONE &&
              vm_decode_table[VM_EXT + CBC_EXT_END] == VM_OC_NONE);
static_assert(vm_fast_table[CBC_JUMP_FORWARD] == VM_FAST_JUMP_FORWARD &&
              vm_fast_table[CBC_JUMP_FORWARD_2] == VM_FAST_NONE &&
              vm_fast_table[CBC_JUMP_BACKWARD_3] == VM_FAST_BRANCH_BACKWARD);
static_assert(vm_fast_table[CBC_CALL2_PROP_BLOCK] == VM_FAST_CALL &&
              vm_fast_table[CBC_IN] == VM_FAST_NONE && vm_fast_table[CBC_END] == VM_FAST_NONE);

// The call opcodes from CBC_CALL on come in four groups of six (the argument count in a byte
// operand, then none, one and two arguments), each a plain and a property call that leave
// their result nowhere, on the stack or as the block result. The short path reads all of that
// from one byte per opcode.
enum : uint8_t {
    VM_CALL_COUNT_MASK = 0x3,
    VM_CALL_COUNT_IN_BYTE = 0x3,
    VM_CALL_PROP = 0x4,
    VM_CALL_PUSH_RESULT = 0x8,
    VM_CALL_BLOCK_RESULT = 0x10,
};

constexpr std::array<uint8_t, 24> prv_build_call_shapes() {
    std::array<uint8_t, 24> t{};
    for (uint32_t i = 0; i < 24; i++) {
        uint32_t group = i / 6, form = i % 6;
        uint32_t shape = group == 0 ? (uint32_t)VM_CALL_COUNT_IN_BYTE : group - 1;
        if (form >= 3) shape |= VM_CALL_PROP;
        if (form % 3 == 1) shape |= VM_CALL_PUSH_RESULT;
        if (form % 3 == 2) shape |= VM_CALL_BLOCK_RESULT;
        t[i] = (uint8_t)shape;
    }
    return t;
}

constexpr std::array<uint8_t, 24> vm_call_shapes = prv_build_call_shapes();
static_assert(CBC_CALL0 == CBC_CALL + 6 && CBC_CALL2 + 6 == CBC_CALL + 24);

// ---- Frames and contexts ----

// Identifier references to registers carry this marker as their base.
constexpr ecma_value_t VM_REGISTER_MARKER = 136;

enum : uint32_t {
    VM_CONTEXT_FINALLY_JUMP = 0,
    VM_CONTEXT_FINALLY_THROW = 1,
    VM_CONTEXT_FINALLY_RETURN = 2,
    VM_CONTEXT_TRY = 3,
    VM_CONTEXT_CATCH = 4,
    VM_CONTEXT_WITH = 5,
    VM_CONTEXT_SUPER_CLASS = 6,
    VM_CONTEXT_FOR_IN = 7,
};
constexpr uint32_t VM_CONTEXT_TYPE_MASK = 0xf;
constexpr uint32_t VM_CONTEXT_OFFSET_SHIFT = 4;

inline ecma_value_t prv_context_word(uint32_t type, uint32_t end_offset) {
    return (end_offset << VM_CONTEXT_OFFSET_SHIFT) | type;
}
inline uint32_t prv_context_type(ecma_value_t word) {
    return word & VM_CONTEXT_TYPE_MASK;
}
inline uint32_t prv_context_end(ecma_value_t word) {
    return word >> VM_CONTEXT_OFFSET_SHIFT;
}
inline uint32_t prv_context_slots(uint32_t type) {
    return type == VM_CONTEXT_FOR_IN ? 4 : (type >= VM_CONTEXT_WITH ? 1 : 2);
}

// The names a for-in loop visits: a heap block {count, names...}.
struct vm_for_in_list_t {
    uint32_t count;
    uint32_t unused;
};
inline ecma_value_t *prv_for_in_names(vm_for_in_list_t *list) {
    return (ecma_value_t *)(list + 1);
}
inline size_t prv_for_in_size(uint32_t count) {
    return sizeof(vm_for_in_list_t) + count * sizeof(ecma_value_t);
}

struct vm_code_info_t {
    uint16_t register_end;
    uint16_t ident_end;
    uint16_t const_literal_end;
    bool is_strict;
};

inline void prv_code_info(const vm_frame_ctx_t *frame, vm_code_info_t *info) {
    info->register_end = frame->register_end;
    info->ident_end = frame->ident_end;
    info->const_literal_end = frame->const_literal_end;
    info->is_strict = frame->is_strict != 0;
}

// Registers hold references: the old value is released, the new one copied.
inline void prv_assign_register(ecma_value_t *slot_p, ecma_value_t value) {
    ecma_value_t old = *slot_p;
    *slot_p = prv_copy(value);
    prv_free(old);
}

// Reads one literal-index operand in the small or the full encoding its record uses.
inline uint32_t prv_read_index_enc(bool full, const uint8_t **pc) {
    const uint8_t *p = *pc;
    uint32_t index = *p++;
    // Below the full encoding's limit a byte is the index in both encodings: most records
    // have fewer literals than that, and their reads test nothing else.
    static_assert(CBC_FULL_LITERAL_ENCODING_LIMIT < CBC_SMALL_LITERAL_ENCODING_LIMIT);
    if (index >= CBC_FULL_LITERAL_ENCODING_LIMIT) {
        if (full)
            index = ((index << 8) | *p++) - CBC_FULL_LITERAL_ENCODING_DELTA;
        else if (index >= CBC_SMALL_LITERAL_ENCODING_LIMIT)
            index = ((index << 8) | *p++) - CBC_SMALL_LITERAL_ENCODING_DELTA;
    }
    *pc = p;
    return index;
}
inline uint32_t prv_read_index(const ecma_compiled_code_t *code_p, const uint8_t **pc) {
    return prv_read_index_enc((code_p->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) != 0,
                              pc);
}

// The child record a function literal names.
const ecma_compiled_code_t *prv_child_code(const ecma_compiled_code_t *code_p, ecma_value_t entry) {
    if (code_p->status_flags & CBC_CODE_FLAGS_STATIC_FUNCTION)
        return (const ecma_compiled_code_t *)((const uint8_t *)code_p + entry);
    return qmem_get_pointer<ecma_compiled_code_t>((qmem_cpointer_t)entry);
}

} // namespace

// The object of a function or regular-expression literal.
ecma_value_t vm_construct_literal_object(vm_frame_ctx_t *frame, ecma_value_t entry) {
    ecma_compiled_code_t *child =
        (ecma_compiled_code_t *)prv_child_code(frame->bytecode_header_p, entry);
    // A regular-expression literal: a new RegExp object over its compiled record.
    if (!(child->status_flags & CBC_CODE_FLAGS_FUNCTION))
        return ecma_op_create_regexp_object_from_bytecode((const re_compiled_code_t *)child);
    if (child->resource_name_p == nullptr &&
        !(child->status_flags & CBC_CODE_FLAGS_STATIC_FUNCTION)) {
        ecma_string_t *name = nullptr;
        for (vm_frame_ctx_t *f = frame; f != nullptr && name == nullptr; f = f->prev_context_p)
            name = f->bytecode_header_p->resource_name_p;
        if (name == nullptr) name = ecma_get_magic_string(LIT_MAGIC_STRING__ANONYMOUS);
        ecma_ref_ecma_string(name);
        child->resource_name_p = name;
    }
    ecma_object_t *obj;
    if (child->status_flags & CBC_CODE_FLAGS_ARROW_FUNCTION)
        obj = ecma_op_create_arrow_function_object(frame->lex_env_p, child, frame->this_binding);
    else
        obj = ecma_op_create_function_object(frame->lex_env_p, child);
    return ecma_make_object_value(obj);
}

namespace {

// The global object's own stored property of a variable's name, or null; the ones read last
// come from their own cache.
inline ecma_property_t *prv_global_property(quoll_context_t *ctx, ecma_string_t *name_p) {
    uint32_t name_word = ecma_lookup_name_word(ctx, name_p);
    vm_global_cache_entry_t *entry =
        &ctx->vm_global_cache[(name_word * 0x9e3779b1u) >> (32 - VM_GLOBAL_CACHE_LOG)];
    if (entry->name == name_word && entry->prop_offset != 0)
        return (ecma_property_t *)(ctx->heap_p + entry->prop_offset);
    ecma_property_t *prop =
        ecma_find_named_property(ctx, ecma_get_lex_env_binding_object(ctx->global_env_p), name_p);
    // Only names that no free can give to another string are kept: the direct ones and the
    // literals, which the literal storage holds for the context's life (as an identifier's
    // name always is).
    if (prop != nullptr && (ecma_is_direct_string(name_p) || qmem_has_owner_mark(ctx, name_p)))
        *entry = {name_word, (uint32_t)((uint8_t *)prop - ctx->heap_p)};
    return prop;
}

// Reads one literal operand that is no register: a name resolved, a constant copied or a
// function or regular expression made. Out of line: the interpreter reads such operands in
// many places, and a copy of this at each would leave less of its frequent paths in the
// instruction cache.
__attribute__((noinline)) ecma_value_t
prv_get_literal_slow(vm_frame_ctx_t *frame, const vm_code_info_t *info, uint32_t index) {
    ecma_value_t entry = frame->literal_start_p[index];
    if (index < info->ident_end)
        return ecma_op_resolve_reference_value(frame->lex_env_p, ecma_get_string_from_value(entry));
    if (index < info->const_literal_end) return prv_copy(entry);
    return vm_construct_literal_object(frame, entry);
}

// Reads one literal operand's value (a new reference), or the error marker.
__attribute__((always_inline)) inline ecma_value_t
prv_get_literal(vm_frame_ctx_t *frame, const vm_code_info_t *info, uint32_t index) {
    if (index < info->register_end) return prv_copy(frame->registers_p[index]);
    return prv_get_literal_slow(frame, info, index);
}

// Reads one literal operand for an operator that only looks at it: a register or a constant is
// lent as it stands (no copy, so a number needs no new block) and its bit is set in *lent_p;
// any other operand is a new reference as from prv_get_literal.
inline ecma_value_t prv_peek_literal(vm_frame_ctx_t *frame, const vm_code_info_t *info,
                                     uint32_t index, uint32_t *lent_p, uint32_t bit) {
    if (index < info->register_end) {
        *lent_p |= bit;
        return frame->registers_p[index];
    }
    if (index >= info->ident_end && index < info->const_literal_end) {
        *lent_p |= bit;
        return frame->literal_start_p[index];
    }
    return prv_get_literal_slow(frame, info, index);
}

// The operator groups whose handlers only read their operands (they never keep or release
// them), so literal operands can be lent to them.
constexpr bool prv_group_reads_only(uint16_t group) {
    return (group >= VM_OC_ADD && group <= VM_OC_UNS_RIGHT_SHIFT);
}

// Writes an identifier (register or name) with the code's strictness.
ecma_value_t prv_put_ident(vm_frame_ctx_t *frame, const vm_code_info_t *info, uint32_t index,
                           ecma_value_t value) {
    if (index < info->register_end) {
        prv_assign_register(&frame->registers_p[index], value);
        return ECMA_VALUE_EMPTY;
    }
    ecma_string_t *name = ecma_get_string_from_value(frame->literal_start_p[index]);
    // The common case first: the nearest binding is a writable stored data property of a
    // declarative environment or of an object environment's object (global variables).
    for (ecma_object_t *env = frame->lex_env_p; env != nullptr;
         env = ecma_get_lex_env_outer_reference(env)) {
        ecma_object_type_t type = ecma_get_lex_env_type(env);
        if (type == ECMA_LEXICAL_ENVIRONMENT_SUPER_OBJECT_BOUND) continue;
        ecma_object_t *holder = type == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE
                                    ? env
                                    : ecma_get_lex_env_binding_object(env);
        ecma_property_t *prop = ecma_find_named_property(holder, name);
        if (prop == nullptr) {
            if (type == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) continue;
            break; // the object may still have the name through a prototype or a getter
        }
        if (ecma_property_get_type(*prop) != ECMA_PROPERTY_TYPE_NAMEDDATA ||
            !ecma_is_property_writable(*prop))
            break;
        ecma_named_data_property_assign_value(holder, ecma_property_value_ptr(prop), value);
        return ECMA_VALUE_EMPTY;
    }
    ecma_object_t *base = ecma_op_resolve_reference_base(frame->lex_env_p, name);
    return ecma_op_put_value_lex_env_base(base, name, info->is_strict, value);
}

// Writes [base, name] of a reference; base and name are released.
ecma_value_t prv_put_reference(vm_frame_ctx_t *frame, ecma_value_t base, ecma_value_t name,
                               ecma_value_t value, bool is_strict) {
    if (base == VM_REGISTER_MARKER) {
        prv_assign_register(&frame->registers_p[ecma_get_integer_from_value(name)], value);
        return ECMA_VALUE_EMPTY;
    }
    ecma_value_t result;
    if (ecma_is_value_object(base) && ecma_is_value_string(name)) {
        // Identifier references and property writes with a string name need no conversion.
        ecma_object_t *obj = ecma_get_object_from_value(base);
        ecma_string_t *name_p = ecma_get_string_from_value(name);
        if (ecma_is_lexical_environment(obj)) {
            result = ecma_op_set_mutable_binding(obj, name_p, value, is_strict);
        } else {
            result = ecma_op_object_put(obj, name_p, value, is_strict);
            if (!ecma_is_value_error(result)) {
                prv_free(result);
                result = ECMA_VALUE_EMPTY;
            }
        }
    } else {
        result = vm_op_set_value(base, name, value, is_strict);
    }
    prv_free(base);
    prv_free(name);
    return result;
}

// Reads a big-endian branch offset of 1 to 3 bytes.
inline uint32_t prv_read_branch(const uint8_t **pc, uint32_t length) {
    uint32_t offset = 0;
    for (uint32_t i = 0; i < length; i++) offset = (offset << 8) | *(*pc)++;
    return offset;
}

// Decodes the branch target of the CATCH, FINALLY or CONTEXT_END instruction at an offset.
struct vm_instr_info_t {
    bool is_catch;
    bool is_finally;
    uint32_t target; // branch target offset
    const uint8_t *next_p;
};

vm_instr_info_t prv_decode_context_instr(const uint8_t *start, uint32_t offset) {
    vm_instr_info_t info = {false, false, 0, nullptr};
    const uint8_t *p = start + offset;
    if (p[0] != CBC_EXT_OPCODE) {
        info.next_p = p + 1;
        return info;
    }
    uint8_t ext = p[1];
    const uint8_t *q = p + 2;
    uint32_t branch = prv_read_branch(&q, ext & 3u);
    info.is_catch = ext >= CBC_EXT_CATCH && ext < CBC_EXT_CATCH + 3;
    info.is_finally = ext >= CBC_EXT_FINALLY && ext < CBC_EXT_FINALLY + 3;
    info.target = offset + branch;
    info.next_p = q;
    return info;
}

void prv_free_for_in(ecma_value_t *slots) {
    // slots: [object, index, list]
    vm_for_in_list_t *list =
        qmem_get_pointer<vm_for_in_list_t>((qmem_cpointer_t)ecma_get_integer_from_value(slots[2]));
    uint32_t index = (uint32_t)ecma_get_integer_from_value(slots[1]);
    ecma_value_t *names = prv_for_in_names(list);
    for (uint32_t i = index; i < list->count; i++) prv_free(names[i]);
    qmem_heap_free_block(list, prv_for_in_size(list->count));
    prv_free(slots[0]);
}

// Removes the innermost context entry, releasing what it holds.
void prv_context_abort(vm_frame_ctx_t *frame, ecma_value_t **stack_top_p) {
    ecma_value_t *top = *stack_top_p;
    uint32_t type = prv_context_type(top[-1]);
    uint32_t slots = prv_context_slots(type);
    switch (type) {
    case VM_CONTEXT_FOR_IN:
        prv_free_for_in(top - 4);
        break;
    case VM_CONTEXT_FINALLY_THROW:
    case VM_CONTEXT_FINALLY_RETURN:
        prv_free(top[-2]);
        break;
    case VM_CONTEXT_CATCH:
    case VM_CONTEXT_WITH:
    case VM_CONTEXT_SUPER_CLASS: {
        ecma_object_t *env = frame->lex_env_p;
        frame->lex_env_p = ecma_get_lex_env_outer_reference(env);
        ecma_deref_object(env);
        break;
    }
    default:
        break;
    }
    *stack_top_p = top - slots;
    frame->context_depth = (uint16_t)(frame->context_depth - slots);
}

enum : uint32_t {
    VM_FIND_JUMP = 0,
    VM_FIND_THROW = 1,
    VM_FIND_RETURN = 2,
};

// Leaves contexts for a jump, throw or return until a catch or finally block takes over.
bool prv_find_finally(vm_frame_ctx_t *frame, ecma_value_t **stack_top_p, uint32_t kind,
                      uint32_t target) {
    const uint8_t *start = frame->byte_code_start_p;
    while (frame->context_depth > 0) {
        ecma_value_t *top = *stack_top_p;
        ecma_value_t word = top[-1];
        uint32_t type = prv_context_type(word);
        uint32_t end = prv_context_end(word);
        if (kind == VM_FIND_JUMP && end > target) return false;
        if (type != VM_CONTEXT_TRY && type != VM_CONTEXT_CATCH) {
            prv_context_abort(frame, stack_top_p);
            continue;
        }
        if (kind == VM_FIND_JUMP && end == target) return false;
        vm_instr_info_t at;
        if (type == VM_CONTEXT_TRY) {
            vm_instr_info_t ctx_instr = prv_decode_context_instr(start, end);
            if (ctx_instr.is_catch) {
                if (kind == VM_FIND_THROW) {
                    top[-1] = prv_context_word(VM_CONTEXT_CATCH, ctx_instr.target);
                    frame->byte_code_p = ctx_instr.next_p;
                    return true;
                }
                at = prv_decode_context_instr(start, ctx_instr.target);
            } else {
                at = ctx_instr;
            }
        } else {
            ecma_object_t *env = frame->lex_env_p;
            frame->lex_env_p = ecma_get_lex_env_outer_reference(env);
            ecma_deref_object(env);
            at = prv_decode_context_instr(start, end);
        }
        if (!at.is_finally) {
            *stack_top_p = top - 2;
            frame->context_depth = (uint16_t)(frame->context_depth - 2);
            continue;
        }
        top[-1] = prv_context_word(kind, at.target);
        top[-2] = ECMA_VALUE_UNDEFINED;
        frame->byte_code_p = at.next_p;
        return true;
    }
    return false;
}

// Collects the enumerable names of an object and its prototypes for a for-in loop.
vm_for_in_list_t *prv_for_in_collect(ecma_object_t *obj);

} // namespace

namespace {

vm_for_in_list_t *prv_for_in_collect(ecma_object_t *obj) {
    ecma_collection_header_t *names =
        ecma_op_object_get_property_names(obj, ECMA_LIST_PROTOTYPE_CHAIN);
    uint32_t count = names->item_count;
    vm_for_in_list_t *list = nullptr;
    if (count > 0) {
        list = (vm_for_in_list_t *)qmem_heap_alloc_block(prv_for_in_size(count));
        list->count = count;
        list->unused = 0;
        ecma_value_t *out = prv_for_in_names(list);
        uint32_t i = 0;
        // The names move into the list with their references.
        for (ecma_value_t *item = ecma_collection_iterator_init(names); item != nullptr;
             item = ecma_collection_iterator_next(item))
            out[i++] = *item;
    }
    ecma_free_values_collection(names, ECMA_COLLECTION_NO_COPY);
    return list;
}

// Set by another thread to end whatever script runs (a host abandoning an app that hangs).
std::atomic<bool> g_stop_requested{false};

bool prv_abort_run(const char *text) {
    ecma_raise_value(ecma_make_string_value(ecma_new_ecma_string_from_utf8(
                         (const lit_utf8_byte_t *)text, (lit_utf8_size_t)strlen(text))),
                     false);
    return false;
}

// Counts one backward jump or call against the execution budget; false once it is spent or a
// stop was requested, with an abort pending that no script can catch.
inline bool prv_spend_budget(quoll_context_t *ctx) {
    if (g_stop_requested.load(std::memory_order_relaxed))
        return prv_abort_run("Execution stopped.");
    if (ctx->vm_exec_budget == 0 || --ctx->vm_exec_budget != 0) return true;
    // Stays spent: every later jump and call is refused too.
    ctx->vm_exec_budget = 1;
    return prv_abort_run("Execution budget exhausted.");
}

// Integer fast paths produce a value word from an int64 result.
inline ecma_value_t prv_int_result(int64_t n) {
    if (n >= ECMA_INTEGER_NUMBER_MIN && n <= ECMA_INTEGER_NUMBER_MAX)
        return ecma_make_integer_value((int32_t)n);
    return ecma_make_number_value((double)n);
}

ecma_value_t prv_bitwise(uint16_t group, ecma_value_t left, ecma_value_t right) {
    if (ecma_are_values_integer_numbers(left, right)) {
        int32_t a = ecma_get_integer_from_value(left), b = ecma_get_integer_from_value(right);
        switch (group) {
        case VM_OC_BIT_OR:
            return left | right;
        case VM_OC_BIT_XOR:
            return left ^ right;
        case VM_OC_BIT_AND:
            return left & right;
        case VM_OC_LEFT_SHIFT:
            return ecma_make_int32_value((int32_t)((uint32_t)a << (b & 31)));
        case VM_OC_RIGHT_SHIFT:
            return ecma_make_integer_value(a >> (b & 31));
        default:
            return ecma_make_uint32_value((uint32_t)a >> (b & 31));
        }
    }
    double da, db;
    ecma_value_t status = ecma_get_number(left, &da);
    if (ecma_is_value_error(status)) return status;
    status = ecma_get_number(right, &db);
    if (ecma_is_value_error(status)) return status;
    int32_t a = ecma_number_to_int32(da);
    uint32_t b = ecma_number_to_uint32(db);
    switch (group) {
    case VM_OC_BIT_OR:
        return ecma_make_int32_value(a | (int32_t)b);
    case VM_OC_BIT_XOR:
        return ecma_make_int32_value(a ^ (int32_t)b);
    case VM_OC_BIT_AND:
        return ecma_make_int32_value(a & (int32_t)b);
    case VM_OC_LEFT_SHIFT:
        return ecma_make_int32_value((int32_t)((uint32_t)a << (b & 31)));
    case VM_OC_RIGHT_SHIFT:
        return ecma_make_int32_value(a >> (b & 31));
    default:
        return ecma_make_uint32_value(ecma_number_to_uint32(da) >> (b & 31));
    }
}

ecma_value_t prv_binary(uint16_t group, ecma_value_t left, ecma_value_t right) {
    switch (group) {
    case VM_OC_ADD:
        if (ecma_are_values_integer_numbers(left, right))
            return prv_int_result((int64_t)ecma_get_integer_from_value(left) +
                                  ecma_get_integer_from_value(right));
        if (ecma_is_value_number(left) && ecma_is_value_number(right))
            return ecma_make_number_value(ecma_get_number_from_value(left) +
                                          ecma_get_number_from_value(right));
        return opfunc_addition(left, right);
    case VM_OC_SUB:
        if (ecma_are_values_integer_numbers(left, right))
            return prv_int_result((int64_t)ecma_get_integer_from_value(left) -
                                  ecma_get_integer_from_value(right));
        if (ecma_is_value_number(left) && ecma_is_value_number(right))
            return ecma_make_number_value(ecma_get_number_from_value(left) -
                                          ecma_get_number_from_value(right));
        return opfunc_arithmetic(0, left, right);
    case VM_OC_MUL:
        if (ecma_are_values_integer_numbers(left, right)) {
            int32_t a = ecma_get_integer_from_value(left), b = ecma_get_integer_from_value(right);
            // Small non-zero factors stay integers; a zero factor may need the sign of -0.
            if (a != 0 && b != 0 && a >= -11585 && a <= 11585 && b >= -11585 && b <= 11585)
                return prv_int_result((int64_t)a * b);
            return ecma_make_number_value((double)a * (double)b);
        }
        if (ecma_is_value_number(left) && ecma_is_value_number(right))
            return ecma_make_number_value(ecma_get_number_from_value(left) *
                                          ecma_get_number_from_value(right));
        return opfunc_arithmetic(1, left, right);
    case VM_OC_DIV:
        return opfunc_arithmetic(2, left, right);
    case VM_OC_MOD:
        if (ecma_are_values_integer_numbers(left, right)) {
            int32_t a = ecma_get_integer_from_value(left), b = ecma_get_integer_from_value(right);
            if (b != 0) {
                int32_t r = a % b;
                if (a >= 0 || r != 0) return ecma_make_integer_value(r);
            }
        }
        return opfunc_arithmetic(3, left, right);
    case VM_OC_EQUAL:
    case VM_OC_NOT_EQUAL: {
        ecma_value_t r = ecma_op_abstract_equality_compare(left, right);
        if (ecma_is_value_error(r)) return r;
        return group == VM_OC_EQUAL ? r : ecma_make_boolean_value(!ecma_is_value_true(r));
    }
    case VM_OC_STRICT_EQUAL:
        return ecma_make_boolean_value(ecma_op_strict_equality_compare(left, right));
    case VM_OC_STRICT_NOT_EQUAL:
        return ecma_make_boolean_value(!ecma_op_strict_equality_compare(left, right));
    case VM_OC_LESS:
    case VM_OC_GREATER:
    case VM_OC_LESS_EQUAL:
    case VM_OC_GREATER_EQUAL: {
        if (ecma_are_values_integer_numbers(left, right)) {
            int32_t a = (int32_t)left, b = (int32_t)right;
            bool r = group == VM_OC_LESS         ? a < b
                     : group == VM_OC_GREATER    ? a > b
                     : group == VM_OC_LESS_EQUAL ? a <= b
                                                 : a >= b;
            return ecma_make_boolean_value(r);
        }
        if (ecma_is_value_number(left) && ecma_is_value_number(right)) {
            double a = ecma_get_number_from_value(left), b = ecma_get_number_from_value(right);
            bool r = group == VM_OC_LESS         ? a < b
                     : group == VM_OC_GREATER    ? a > b
                     : group == VM_OC_LESS_EQUAL ? a <= b
                                                 : a >= b;
            return ecma_make_boolean_value(r);
        }
        switch (group) {
        case VM_OC_LESS:
            return opfunc_relation(left, right, true, false);
        case VM_OC_GREATER:
            return opfunc_relation(left, right, false, false);
        case VM_OC_LESS_EQUAL: {
            // a <= b is !(b < a), undefined counting as false.
            ecma_value_t r = ecma_op_abstract_relational_compare(left, right, false);
            if (ecma_is_value_error(r)) return r;
            return ecma_make_boolean_value(ecma_is_value_false(r));
        }
        default: {
            ecma_value_t r = ecma_op_abstract_relational_compare(left, right, true);
            if (ecma_is_value_error(r)) return r;
            return ecma_make_boolean_value(ecma_is_value_false(r));
        }
        }
    }
    case VM_OC_IN:
        return opfunc_in(left, right);
    case VM_OC_INSTANCEOF:
        return opfunc_instanceof(left, right);
    default:
        return prv_bitwise(group, left, right);
    }
}

// The increment and decrement of a value: the new value, and the old one as a number.
ecma_value_t prv_incr_decr(ecma_value_t value, bool is_incr, ecma_value_t *old_p) {
    if (ecma_is_value_integer_number(value)) {
        int32_t n = ecma_get_integer_from_value(value);
        *old_p = value;
        return prv_int_result((int64_t)n + (is_incr ? 1 : -1));
    }
    double n;
    ecma_value_t status = ecma_get_number(value, &n);
    if (ecma_is_value_error(status)) return status;
    *old_p = ecma_make_number_value(n);
    return ecma_make_number_value(is_incr ? n + 1.0 : n - 1.0);
}

// Defines an own data property on a literal object or class (operator groups 17 and 18).
ecma_value_t prv_define_property(ecma_object_t *obj, ecma_value_t name, ecma_value_t value,
                                 bool is_static) {
    ecma_value_t key = ecma_op_to_property_key(name);
    if (ecma_is_value_error(key)) return key;
    ecma_string_t *key_p = ecma_get_string_from_value(key);
    if (is_static && ecma_compare_ecma_string_to_magic_id(key_p, LIT_MAGIC_STRING_prototype)) {
        prv_free(key);
        return ecma_raise_type_error("prototype property of a class is non-configurable");
    }
    ecma_property_t *prop = ecma_find_named_property(obj, key_p);
    if (prop != nullptr && ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA) {
        ecma_named_data_property_assign_value(obj, ecma_property_value_ptr(prop), value);
    } else {
        if (prop != nullptr) ecma_delete_property(obj, ecma_property_value_ptr(prop));
        if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARRAY) {
            ecma_property_descriptor_t desc = ecma_make_empty_property_descriptor();
            desc.flags = ECMA_PROP_IS_VALUE_DEFINED | ECMA_PROP_IS_WRITABLE_DEFINED |
                         ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE_DEFINED |
                         ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE_DEFINED |
                         ECMA_PROP_IS_CONFIGURABLE;
            desc.value = value;
            prv_free(ecma_op_object_define_own_property(obj, key_p, &desc, false));
        } else {
            ecma_value_t *value_p = ecma_create_named_data_property(
                obj, key_p, ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
            *value_p = ecma_copy_value_if_not_object(value);
        }
    }
    prv_free(key);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_define_accessor(ecma_object_t *obj, ecma_value_t name, ecma_value_t func,
                                 bool is_getter, bool is_static) {
    ecma_value_t key = ecma_op_to_property_key(name);
    if (ecma_is_value_error(key)) return key;
    ecma_string_t *key_p = ecma_get_string_from_value(key);
    if (is_static && ecma_compare_ecma_string_to_magic_id(key_p, LIT_MAGIC_STRING_prototype)) {
        prv_free(key);
        return ecma_raise_type_error("prototype property of a class is non-configurable");
    }
    ecma_object_t *fn = ecma_get_object_from_value(func);
    ecma_property_t *prop = ecma_find_named_property(obj, key_p);
    if (prop != nullptr && ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDACCESSOR) {
        if (is_getter)
            ecma_set_named_accessor_property_getter(obj, ecma_property_value_ptr(prop), fn);
        else
            ecma_set_named_accessor_property_setter(obj, ecma_property_value_ptr(prop), fn);
    } else {
        if (prop != nullptr) ecma_delete_property(obj, ecma_property_value_ptr(prop));
        ecma_create_named_accessor_property(
            obj, key_p, is_getter ? fn : nullptr, is_getter ? nullptr : fn,
            ECMA_PROPERTY_FLAG_CONFIGURABLE | ECMA_PROPERTY_FLAG_ENUMERABLE, nullptr);
    }
    prv_free(key);
    return ECMA_VALUE_EMPTY;
}

} // namespace

namespace {

void prv_perform_call(quoll_context_t *ctx, vm_frame_ctx_t *frame);

// Leaves an instruction's result where it asks: on the stack, as the block result, or
// nowhere; the new stack top is returned.
__attribute__((always_inline)) inline ecma_value_t *
prv_put_result(quoll_context_t *ctx, vm_frame_ctx_t *frame, ecma_value_t *stack_top,
               ecma_value_t value, bool push, bool block) {
    if (push) {
        *stack_top++ = value;
    } else if (block) {
        prv_free(ctx, frame->block_result);
        frame->block_result = value;
    } else {
        prv_free(ctx, value);
    }
    return stack_top;
}
bool prv_call_fast(quoll_context_t *ctx, ecma_value_t func, ecma_value_t this_value,
                   ecma_value_t *args, uint32_t count, ecma_value_t *result_p);
bool prv_construct_fast(quoll_context_t *ctx, ecma_value_t ctor, ecma_value_t *args, uint32_t count,
                        ecma_value_t *result_p);

// A register or constant literal operand as it stands (no reference taken); false for the
// operands that need resolving (identifiers) or making (function and regular-expression
// literals).
inline bool prv_plain_operand(const vm_frame_ctx_t *frame, const vm_code_info_t *info,
                              uint32_t index, ecma_value_t *value_p) {
    if (index < info->register_end) {
        *value_p = frame->registers_p[index];
        return true;
    }
    if (index >= info->ident_end && index < info->const_literal_end) {
        *value_p = frame->literal_start_p[index];
        return true;
    }
    return false;
}

// The value slot of an identifier's nearest binding when that is a stored data property of a
// declarative environment or of an object environment's object (a global variable): reading
// it then runs nothing, and writing a writable one is SetMutableBinding's whole work. Null
// leaves any other binding (an accessor, a prototype's property, none at all) to the general
// path.
__attribute__((noinline)) ecma_value_t *prv_ident_slot(quoll_context_t *ctx,
                                                       const vm_frame_ctx_t *frame,
                                                       ecma_value_t name, bool *writable_p) {
    ecma_string_t *name_p = ecma_get_string_from_value(ctx, name);
    ecma_property_t *prop = nullptr;
    if (frame->lex_env_p == ctx->global_env_p) {
        // Code without an environment of its own reads the global object's variables.
        prop = prv_global_property(ctx, name_p);
    } else {
        for (ecma_object_t *env = frame->lex_env_p; env != nullptr;
             env = (ecma_object_t *)qmem_decompress_pointer(ctx, env->u2_cp)) {
            ecma_object_type_t type = ecma_get_lex_env_type(env);
            if (type == ECMA_LEXICAL_ENVIRONMENT_SUPER_OBJECT_BOUND) continue;
            bool declarative = type == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE;
            ecma_object_t *holder = declarative ? env : ecma_get_lex_env_binding_object(env);
            prop = ecma_find_named_property(ctx, holder, name_p);
            if (prop != nullptr || !declarative) break;
        }
    }
    if (prop == nullptr || ecma_property_get_type(*prop) != ECMA_PROPERTY_TYPE_NAMEDDATA)
        return nullptr;
    *writable_p = ecma_is_property_writable(*prop);
    return ecma_property_value_ptr(prop);
}

// The value of an identifier operand as it stands (no reference taken); see prv_ident_slot.
inline bool prv_peek_ident(quoll_context_t *ctx, const vm_frame_ctx_t *frame, ecma_value_t name,
                           ecma_value_t *value_p) {
    bool writable;
    ecma_value_t *slot = prv_ident_slot(ctx, frame, name, &writable);
    if (slot == nullptr) return false;
    *value_p = *slot;
    return true;
}

// A literal operand as it stands (no reference taken): a register, a constant, or a number
// that prv_peek_ident reads. For operators that only read their operands and run no code on
// the operands they accept.
__attribute__((always_inline)) inline bool prv_peek_operand(quoll_context_t *ctx,
                                                            const vm_frame_ctx_t *frame,
                                                            const vm_code_info_t *info,
                                                            uint32_t index, ecma_value_t *value_p) {
    if (prv_plain_operand(frame, info, index, value_p)) return true;
    // Only numbers: the fast operators would hand any other identifier value to the general
    // path anyway.
    return index < info->ident_end &&
           prv_peek_ident(ctx, frame, frame->literal_start_p[index], value_p) &&
           ecma_is_value_number(*value_p);
}

// A computed property name that needs no conversion that could allocate or run code: a string,
// or an integer from 0 to 65535, which is turned into its direct string in place.
__attribute__((always_inline)) inline bool prv_fast_name(ecma_value_t *name_p) {
    ecma_value_t name = *name_p;
    if (ecma_is_value_string(name)) return true;
    if (!ecma_is_value_integer_number(name)) return false;
    int32_t index = ecma_get_integer_from_value(name);
    if (index < 0 || index > (int32_t)ECMA_DIRECT_STRING_MAX_IMM) return false;
    *name_p =
        ecma_make_string_value(ecma_create_direct_string(ECMA_DIRECT_STRING_UINT, (uint32_t)index));
    return true;
}

// A literal operand as it stands (no reference taken): a register, a constant, or any value
// that prv_peek_ident reads.
inline bool prv_peek_operand_any(quoll_context_t *ctx, const vm_frame_ctx_t *frame,
                                 const vm_code_info_t *info, uint32_t index,
                                 ecma_value_t *value_p) {
    if (prv_plain_operand(frame, info, index, value_p)) return true;
    return index < info->ident_end &&
           prv_peek_ident(ctx, frame, frame->literal_start_p[index], value_p);
}

// [[Put]] of the value on the stack top into an object's property by name: the value is the
// statement's own, so the object may keep it instead of a copy, which leaves undefined in its
// slot. False with the error pending; the stack keeps its values for the caller to release.
__attribute__((always_inline)) inline bool prv_put_stack_top(quoll_context_t *ctx,
                                                             ecma_value_t base, ecma_value_t name,
                                                             ecma_value_t *stack_top,
                                                             bool is_strict) {
    bool taken;
    ecma_value_t status = ecma_op_object_put_take(ecma_get_object_from_value(ctx, base),
                                                  ecma_get_string_from_value(ctx, name),
                                                  stack_top[-1], is_strict, &taken);
    if (taken) stack_top[-1] = ECMA_VALUE_UNDEFINED;
    if (ecma_is_value_error(status)) return false;
    prv_free(ctx, status);
    return true;
}

// The base and constant name of a fast property read: the base is this, the value on the stack
// or a register or constant operand; false leaves any other base or name to the general path.
// The operands are read from *pc_p, which is moved past them.
__attribute__((always_inline)) inline bool
prv_fast_prop_operands(const vm_frame_ctx_t *frame, const vm_code_info_t *info, bool full,
                       bool from_this, bool from_stack, const ecma_value_t *stack_top,
                       const uint8_t **pc_p, ecma_value_t *base_p, ecma_value_t *name_p) {
    if (from_this)
        *base_p = frame->this_binding;
    else if (from_stack)
        *base_p = stack_top[-1];
    else if (!prv_plain_operand(frame, info, prv_read_index_enc(full, pc_p), base_p))
        return false;
    uint32_t index = prv_read_index_enc(full, pc_p);
    if (index < info->ident_end || index >= info->const_literal_end) {
        // A register may hold a computed name (an index, mostly).
        if (index >= info->register_end) return false;
        *name_p = frame->registers_p[index];
        return ecma_is_value_object(*base_p) && prv_fast_name(name_p);
    }
    *name_p = frame->literal_start_p[index];
    return ecma_is_value_object(*base_p) && ecma_is_value_string(*name_p);
}

// [[Get]] of a constant name, answered inline for an array's length and when the lookup cache
// knows every object on the way: a stored data property of the object, or of a prototype reached
// through plain script objects and class objects that the cache knows lack the name. Anything else
// (a miss, an accessor, a built-in, a function or an array on the way, the end of the chain) asks
// ecma_op_object_get from the start; the walk here only reads, so that gives the same value.
__attribute__((always_inline)) inline ecma_value_t
prv_get_named(quoll_context_t *ctx, ecma_object_t *obj, ecma_string_t *name_p) {
    ecma_object_t *at = obj;
    for (uint32_t depth = 0; depth < ECMA_PROPERTY_SEARCH_DEPTH; depth++) {
        const ecma_lookup_cache_entry_t *entry =
            ecma_lookup_cache_hit(ctx, ecma_lookup_cache_slot(ctx, at, name_p), at, name_p);
        if (entry == nullptr) break;
        ecma_object_type_t type = ecma_get_object_type(at);
        ecma_property_t *prop = ecma_lookup_cache_property(ctx, entry);
        if (prop != nullptr) {
            if (type == ECMA_OBJECT_TYPE_PSEUDO_ARRAY ||
                ecma_property_get_type(*prop) != ECMA_PROPERTY_TYPE_NAMEDDATA)
                break;
            return prv_copy(ctx, *ecma_property_value_ptr(prop));
        }
        // A class object but a String wrapper (a Map whose method is read, a Date) has no own
        // property that is not stored, either.
        if ((type != ECMA_OBJECT_TYPE_GENERAL &&
             (type != ECMA_OBJECT_TYPE_CLASS ||
              ((ecma_class_object_t *)at)->class_id == LIT_MAGIC_STRING_String)) ||
            ecma_get_object_is_builtin(at) || at->u2_cp == 0)
            break;
        at = (ecma_object_t *)qmem_decompress_pointer(ctx, at->u2_cp);
    }
    // An array's length is its own virtual property, read where the array keeps it.
    if (ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_ARRAY &&
        name_p == ecma_create_direct_string(ECMA_DIRECT_STRING_MAGIC, LIT_MAGIC_STRING_length)) {
        uint32_t length = ((ecma_array_object_t *)obj)->length;
        if (length <= (uint32_t)ECMA_INTEGER_NUMBER_MAX)
            return ecma_make_integer_value((int32_t)length);
        return ecma_make_float_value(ctx, (double)length);
    }
    return ecma_op_object_get(obj, name_p);
}

// A number result: a direct integer when it is one, else a block. The spare, a heap number of
// the caller's that is released right after (or the empty value), takes the result in its own
// block, which spares a block taken and one given back: numbers are never shared, so nothing
// else sees the block change.
inline ecma_value_t prv_number_result(quoll_context_t *ctx, double n, ecma_value_t spare) {
    if (n >= (double)ECMA_INTEGER_NUMBER_MIN && n <= (double)ECMA_INTEGER_NUMBER_MAX) {
        int32_t i = (int32_t)n;
        if ((double)i == n && (i != 0 || !__builtin_signbit(n))) return ecma_make_integer_value(i);
    }
    if (ecma_is_value_float_number(spare)) {
        *(double *)ecma_get_pointer_from_tagged_value(ctx, spare) = n;
        return spare;
    }
    return ecma_make_float_value(ctx, n);
}

// An integer sum or difference as a direct integer; false when it leaves the direct range.
inline bool prv_direct_int_result(int64_t n, ecma_value_t *out) {
    if (n < ECMA_INTEGER_NUMBER_MIN || n > ECMA_INTEGER_NUMBER_MAX) return false;
    *out = ecma_make_integer_value((int32_t)n);
    return true;
}

// ToInt32 of a double: at once for the integral values of the 32-bit ranges, which is what
// bitwise code meets, else the general conversion (which gives the same for those).
inline int32_t prv_to_int32(double d) {
    if (d >= -2147483648.0 && d <= 4294967295.0) {
        int64_t i = (int64_t)d;
        if ((double)i == d) return (int32_t)(uint32_t)i;
    }
    return ecma_number_to_int32(d);
}

// A bitwise operator's 32-bit result on integers: a direct integer when it is one; false
// leaves a larger one to the double path, which has the context at hand for its block.
inline bool prv_int_bitwise_result(int64_t n, ecma_value_t *out) {
    if (n < ECMA_INTEGER_NUMBER_MIN || n > ECMA_INTEGER_NUMBER_MAX) return false;
    *out = ecma_make_integer_value((int32_t)n);
    return true;
}

// The bitwise operators and shifts on the 32-bit conversions of two numbers, of which one at
// least is in a block: the result may take the spare's block. Kept apart from the double
// arithmetic, which it would otherwise slow down.
QUOLL_HOT __attribute__((noinline)) bool prv_number_bitwise(quoll_context_t *ctx, uint32_t base,
                                                            double x, double y, ecma_value_t spare,
                                                            ecma_value_t *out) {
    int32_t a = prv_to_int32(x), b = prv_to_int32(y);
    double n;
    switch (base) {
    case CBC_BIT_AND:
        n = a & b;
        break;
    case CBC_BIT_OR:
        n = a | b;
        break;
    case CBC_BIT_XOR:
        n = a ^ b;
        break;
    case CBC_LEFT_SHIFT:
        n = (int32_t)((uint32_t)a << (b & 31));
        break;
    case CBC_RIGHT_SHIFT:
        n = a >> (b & 31);
        break;
    default:
        n = (uint32_t)a >> (b & 31);
        break;
    }
    *out = prv_number_result(ctx, n, spare);
    return true;
}

// One binary operator on two integers (T int32_t: direct integers, whose words a and b are) or
// two doubles, written once for both: the relational and equality operators compare alike;
// addition and subtraction of integers give an integer while it stays direct, the bitwise
// and, or and exclusive or of integers combine their words, the shifts work on the 32-bit
// conversions, and double arithmetic gives a number result that may take the spare's block.
// False leaves the operator to the general path.
template <typename T>
__attribute__((always_inline)) inline bool prv_binary_op(quoll_context_t *ctx, uint32_t base, T x,
                                                         T y, ecma_value_t a, ecma_value_t b,
                                                         ecma_value_t spare, ecma_value_t *out) {
    constexpr bool kInt = std::is_same_v<T, int32_t>;
    switch (base) {
    case CBC_ADD:
        if constexpr (kInt) return prv_direct_int_result((int64_t)x + y, out);
        *out = prv_number_result(ctx, x + y, spare);
        return true;
    case CBC_SUBTRACT:
        if constexpr (kInt) return prv_direct_int_result((int64_t)x - y, out);
        *out = prv_number_result(ctx, x - y, spare);
        return true;
    case CBC_MULTIPLY:
        if constexpr (kInt) return false;
        *out = prv_number_result(ctx, x * y, spare);
        return true;
    case CBC_DIVIDE:
        if constexpr (kInt) return false;
        *out = prv_number_result(ctx, x / y, spare);
        return true;
    case CBC_LESS:
        *out = ecma_make_boolean_value(x < y);
        return true;
    case CBC_GREATER:
        *out = ecma_make_boolean_value(x > y);
        return true;
    case CBC_LESS_EQUAL:
        *out = ecma_make_boolean_value(x <= y);
        return true;
    case CBC_GREATER_EQUAL:
        *out = ecma_make_boolean_value(x >= y);
        return true;
    case CBC_EQUAL:
    case CBC_STRICT_EQUAL:
        *out = ecma_make_boolean_value(x == y);
        return true;
    case CBC_NOT_EQUAL:
    case CBC_STRICT_NOT_EQUAL:
        *out = ecma_make_boolean_value(x != y);
        return true;
    case CBC_MODULO:
        // An integer remainder that needs no sign of -0; the others as doubles.
        if constexpr (kInt) {
            if (y == 0) return false;
            int32_t r = x % y;
            if (x < 0 && r == 0) return false;
            *out = ecma_make_integer_value(r);
        } else {
            *out = prv_number_result(ctx, ecma_op_number_remainder(x, y), spare);
        }
        return true;
    case CBC_BIT_AND:
    case CBC_BIT_OR:
    case CBC_BIT_XOR:
        if constexpr (kInt) {
            // Direct integers' words combine as their values do; the tag bits stay clear.
            *out = base == CBC_BIT_AND ? a & b : base == CBC_BIT_OR ? a | b : a ^ b;
            return true;
        }
        return prv_number_bitwise(ctx, base, x, y, spare, out);
    case CBC_LEFT_SHIFT:
    case CBC_RIGHT_SHIFT:
    case CBC_UNS_RIGHT_SHIFT:
        if constexpr (kInt) {
            uint32_t by = (uint32_t)y & 31;
            int64_t n = base == CBC_LEFT_SHIFT    ? (int32_t)((uint32_t)x << by)
                        : base == CBC_RIGHT_SHIFT ? x >> by
                                                  : (int64_t)((uint32_t)x >> by);
            return prv_int_bitwise_result(n, out);
        }
        return prv_number_bitwise(ctx, base, x, y, spare, out);
    default:
        return false;
    }
}

// Binary operators on two direct integers that give a direct value without a conversion or a
// heap number; false leaves the operation to the general path.
__attribute__((always_inline)) inline bool prv_int_binary(uint32_t base, ecma_value_t a,
                                                          ecma_value_t b, ecma_value_t *out) {
    if (!ecma_are_values_integer_numbers(a, b)) return false;
    return prv_binary_op<int32_t>(nullptr, base, ecma_get_integer_from_value(a),
                                  ecma_get_integer_from_value(b), a, b, ECMA_VALUE_EMPTY, out);
}

// Arithmetic and comparisons of two numbers of which one at least is in a block: the same
// double operations and results as the general path, without its decoding. Kept out of the
// interpreter loop, whose integer paths it would otherwise slow down. A result that is the
// spare (see prv_number_result) must not be released with the operands.
QUOLL_HOT __attribute__((noinline)) bool prv_number_binary_slow(quoll_context_t *ctx, uint32_t base,
                                                                ecma_value_t a, ecma_value_t b,
                                                                ecma_value_t spare,
                                                                ecma_value_t *out) {
    return prv_binary_op<double>(ctx, base, ecma_get_number_from_value(ctx, a),
                                 ecma_get_number_from_value(ctx, b), a, b, spare, out);
}
inline bool prv_number_binary(quoll_context_t *ctx, uint32_t base, ecma_value_t a, ecma_value_t b,
                              ecma_value_t spare, ecma_value_t *out) {
    if (!ecma_is_value_number(a) || !ecma_is_value_number(b)) return false;
    return prv_number_binary_slow(ctx, base, a, b, spare, out);
}

// Strict (in)equality of two values that are equal exactly when their words are: objects,
// direct integers and the simple values (null, undefined, booleans). Numbers in blocks and
// strings compare by content and are left to the general path.
inline bool prv_identity_compare(uint32_t base, ecma_value_t a, ecma_value_t b, ecma_value_t *out) {
    if (base != CBC_STRICT_EQUAL && base != CBC_STRICT_NOT_EQUAL) return false;
    uint32_t ta = ecma_get_value_type_field(a), tb = ecma_get_value_type_field(b);
    if ((ta != ECMA_TYPE_DIRECT && ta != ECMA_TYPE_OBJECT) ||
        (tb != ECMA_TYPE_DIRECT && tb != ECMA_TYPE_OBJECT))
        return false;
    *out = ecma_make_boolean_value((a == b) == (base == CBC_STRICT_EQUAL));
    return true;
}

// The relational operators on two strings, which are their own primitives: the code-unit order
// at once, without the general path's conversions (a comparator ordering by a name, say).
QUOLL_HOT __attribute__((noinline)) bool prv_string_relation(const quoll_context_t *ctx,
                                                             uint32_t base, ecma_value_t a,
                                                             ecma_value_t b, ecma_value_t *out) {
    if (!ecma_is_value_string(a) || !ecma_is_value_string(b)) return false;
    if (base != CBC_LESS && base != CBC_GREATER && base != CBC_LESS_EQUAL &&
        base != CBC_GREATER_EQUAL)
        return false;
    int32_t order = ecma_compare_ecma_strings_order(ecma_get_string_from_value(ctx, a),
                                                    ecma_get_string_from_value(ctx, b));
    bool truth = base == CBC_LESS         ? order < 0
                 : base == CBC_GREATER    ? order > 0
                 : base == CBC_LESS_EQUAL ? order <= 0
                                          : order >= 0;
    *out = ecma_make_boolean_value(truth);
    return true;
}

// Runs instructions until the function completes or throws out.
QUOLL_HOT ecma_value_t vm_loop(quoll_context_t *ctx, vm_frame_ctx_t *frame) {
    const ecma_compiled_code_t *code_p = frame->bytecode_header_p;
    vm_code_info_t info;
    prv_code_info(frame, &info);
    const bool is_strict = info.is_strict;
    ecma_value_t *const registers = frame->registers_p;
    ecma_value_t *stack_top = frame->stack_top_p;
    const uint8_t *pc = frame->byte_code_p;
    const uint8_t *const start = frame->byte_code_start_p;
    const bool full = frame->full_literal_encoding != 0;
    // Bit 1 and 2: left and right are lent (see prv_peek_literal) and must not be released.
    uint32_t lent = 0;

    ecma_value_t result = ECMA_VALUE_EMPTY;
    ecma_value_t left = ECMA_VALUE_EMPTY, right = ECMA_VALUE_EMPTY;
    const uint8_t *instr;
    uint32_t opcode;
    uint16_t dw;
    uint32_t last_index = 0;

    // The short paths jump straight from one to the next: each ends with a dispatch of its own,
    // whose branch the processor predicts from that instruction's successors alone. The table
    // holds each opcode's path itself, so that a dispatch reads one entry.
#define VM_OP_LABEL(op)                                                                            \
    (vm_fast_table[op] == VM_FAST_STATEMENT_MARK        ? &&fast_statement_mark                    \
     : vm_fast_table[op] == VM_FAST_PUSH_LITERAL        ? &&fast_push_literal                      \
     : vm_fast_table[op] == VM_FAST_JUMP_FORWARD        ? &&fast_jump_forward                      \
     : vm_fast_table[op] == VM_FAST_BRANCH_FORWARD      ? &&fast_branch_forward                    \
     : vm_fast_table[op] == VM_FAST_ASSIGN_SET_IDENT    ? &&fast_assign_set_ident                  \
     : vm_fast_table[op] == VM_FAST_INCR_DECR_IDENT     ? &&fast_incr_decr_ident                   \
     : vm_fast_table[op] == VM_FAST_BINARY              ? &&fast_binary                            \
     : vm_fast_table[op] == VM_FAST_BINARY_LITERAL      ? &&fast_binary_literal                    \
     : vm_fast_table[op] == VM_FAST_BINARY_TWO_LITERALS ? &&fast_binary_two_literals               \
     : vm_fast_table[op] == VM_FAST_RETURN              ? &&fast_return                            \
     : vm_fast_table[op] == VM_FAST_PROP_GET            ? &&fast_prop_get                          \
     : vm_fast_table[op] == VM_FAST_PROP_REFERENCE      ? &&fast_prop_reference                    \
     : vm_fast_table[op] == VM_FAST_ASSIGN_PROP         ? &&fast_assign_prop                       \
     : vm_fast_table[op] == VM_FAST_CALL                ? &&fast_call                              \
     : vm_fast_table[op] == VM_FAST_NEW                 ? &&fast_new                               \
     : vm_fast_table[op] == VM_FAST_PUSH_VALUE          ? &&fast_push_value                        \
     : vm_fast_table[op] == VM_FAST_PUSH_LITERALS       ? &&fast_push_literals                     \
     : vm_fast_table[op] == VM_FAST_BRANCH_BACKWARD     ? &&fast_branch_backward                   \
     : vm_fast_table[op] == VM_FAST_BRANCH_LOGICAL      ? &&fast_branch_logical                    \
     : vm_fast_table[op] == VM_FAST_LOGICAL_NOT         ? &&fast_logical_not                       \
     : vm_fast_table[op] == VM_FAST_ASSIGN_REFERENCE    ? &&fast_assign_reference                  \
                                                        : &&fast_none)
#define VM_OP_LABELS4(op)                                                                          \
    VM_OP_LABEL(op), VM_OP_LABEL(op + 1), VM_OP_LABEL(op + 2), VM_OP_LABEL(op + 3)
#define VM_OP_LABELS16(op)                                                                         \
    VM_OP_LABELS4(op), VM_OP_LABELS4(op + 4), VM_OP_LABELS4(op + 8), VM_OP_LABELS4(op + 12)
#define VM_OP_LABELS64(op)                                                                         \
    VM_OP_LABELS16(op), VM_OP_LABELS16(op + 16), VM_OP_LABELS16(op + 32), VM_OP_LABELS16(op + 48)
    static void *const kOpLabels[256] = {VM_OP_LABELS64(0), VM_OP_LABELS64(64), VM_OP_LABELS64(128),
                                         VM_OP_LABELS64(192)};
    static_assert(VM_FAST_COUNT == 22, "every fast kind has its row in VM_OP_LABEL");
#undef VM_OP_LABELS64
#undef VM_OP_LABELS16
#undef VM_OP_LABELS4
#undef VM_OP_LABEL
#define VM_FAST_DISPATCH()                                                                         \
    do {                                                                                           \
        instr = pc;                                                                                \
        opcode = *pc++;                                                                            \
        goto *kOpLabels[opcode];                                                                   \
    } while (0)

    for (;;) {
        instr = pc;
        opcode = *pc++;
        // The most frequent instructions on their commonest operands (registers, constants,
        // direct integers and booleans) run here; every other case falls through unchanged to
        // the general decode below.
        goto *kOpLabels[opcode];
    fast_statement_mark:
        frame->byte_code_p = instr;
        VM_FAST_DISPATCH();
    fast_push_literal : {
        const uint8_t *p = pc;
        uint32_t index = prv_read_index_enc(full, &p);
        ecma_value_t v;
        if (prv_plain_operand(frame, &info, index, &v)) {
            v = prv_copy(ctx, v);
        } else if (index < info.ident_end) {
            v = ecma_op_resolve_reference_value(
                frame->lex_env_p, ecma_get_string_from_value(ctx, frame->literal_start_p[index]));
            if (ecma_is_value_error(v)) {
                // The operands of the instruction before were handed on already.
                left = right = result = ECMA_VALUE_EMPTY;
                lent = 0;
                goto error;
            }
        } else {
            goto fast_none;
        }
        *stack_top++ = v;
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_jump_forward:
        pc = instr + *pc;
        VM_FAST_DISPATCH();
    fast_branch_forward : {
        // A condition that is a simple value, a direct integer or an object (a list's next
        // node, say); strings and numbers in blocks take the general path.
        ecma_value_t v = stack_top[-1];
        if (!ecma_is_value_simple(v) && !ecma_is_value_integer_number(v) &&
            !ecma_is_value_object(v))
            goto fast_none;
        stack_top--;
        bool truth = prv_to_boolean(v);
        prv_free(ctx, v);
        if (truth == (opcode == CBC_BRANCH_IF_TRUE_FORWARD))
            pc = instr + *pc;
        else
            pc++;
        VM_FAST_DISPATCH();
    }
    fast_assign_set_ident : {
        const uint8_t *p = pc;
        uint32_t index = prv_read_index_enc(full, &p);
        if (index >= info.register_end) {
            // A variable of an environment or the global object, written in place when its
            // binding is a writable stored data property.
            bool writable;
            ecma_value_t *slot;
            if (index >= info.ident_end ||
                (slot = prv_ident_slot(ctx, frame, frame->literal_start_p[index], &writable)) ==
                    nullptr ||
                !writable)
                goto fast_none;
            ecma_value_t v = *--stack_top;
            ecma_value_assign_value(slot, v);
            prv_free(ctx, v);
            pc = p;
            VM_FAST_DISPATCH();
        }
        ecma_value_t old = registers[index];
        registers[index] = *--stack_top;
        prv_free(ctx, old);
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_incr_decr_ident : {
        // A counter in a register, as a statement of its own or with its old or new value
        // pushed (an index i++ or a count --n).
        const uint8_t *p = pc;
        uint32_t index = prv_read_index_enc(full, &p);
        ecma_value_t *slot;
        if (index < info.register_end) {
            slot = &registers[index];
        } else {
            // A counter in an environment or the global object, as prv_ident_slot finds it.
            bool writable;
            if (index >= info.ident_end ||
                (slot = prv_ident_slot(ctx, frame, frame->literal_start_p[index], &writable)) ==
                    nullptr ||
                !writable)
                goto fast_none;
        }
        ecma_value_t v = *slot;
        if (!ecma_is_value_integer_number(v)) goto fast_none;
        uint32_t form = opcode - CBC_UNARY_LVALUE_WITH_IDENT;
        bool push = (form - CBC_PRE_INCR) % 6 == CBC_PUSH_RESULT_OFFSET;
        if (push) form -= CBC_PUSH_RESULT_OFFSET;
        bool incr = form == CBC_POST_INCR || form == CBC_PRE_INCR;
        int32_t n = ecma_get_integer_from_value(v) + (incr ? 1 : -1);
        if (n < ECMA_INTEGER_NUMBER_MIN || n > ECMA_INTEGER_NUMBER_MAX) goto fast_none;
        *slot = ecma_make_integer_value(n);
        if (push) *stack_top++ = (form == CBC_POST_INCR || form == CBC_POST_DECR) ? v : *slot;
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_push_value:
        switch (opcode) {
        case CBC_PUSH_UNDEFINED:
            *stack_top++ = ECMA_VALUE_UNDEFINED;
            break;
        case CBC_PUSH_TRUE:
            *stack_top++ = ECMA_VALUE_TRUE;
            break;
        case CBC_PUSH_FALSE:
            *stack_top++ = ECMA_VALUE_FALSE;
            break;
        case CBC_PUSH_NULL:
            *stack_top++ = ECMA_VALUE_NULL;
            break;
        case CBC_PUSH_THIS:
            *stack_top++ = prv_copy(ctx, frame->this_binding);
            break;
        case CBC_PUSH_NUMBER_0:
            *stack_top++ = ecma_make_integer_value(0);
            break;
        case CBC_PUSH_NUMBER_POS_BYTE:
            *stack_top++ = ecma_make_integer_value(*pc++ + 1);
            break;
        default:
            *stack_top++ = ecma_make_integer_value(-(*pc++ + 1));
            break;
        }
        VM_FAST_DISPATCH();
    fast_push_literals : {
        // Two or three operands (this first for PUSH_THIS_LITERAL) of registers, constants
        // and names that resolve; anything else takes the general path before a push.
        const uint8_t *p = pc;
        uint32_t count = opcode == CBC_PUSH_THREE_LITERALS ? 3 : 2;
        ecma_value_t values[3];
        uint32_t first = 0;
        if (opcode == CBC_PUSH_THIS_LITERAL) {
            values[0] = frame->this_binding;
            first = 1;
        }
        for (uint32_t i = first; i < count; i++) {
            uint32_t index = prv_read_index_enc(full, &p);
            if (!prv_plain_operand(frame, &info, index, &values[i]) &&
                (index >= info.ident_end ||
                 !prv_peek_ident(ctx, frame, frame->literal_start_p[index], &values[i])))
                goto fast_none;
        }
        for (uint32_t i = 0; i < count; i++) *stack_top++ = prv_copy(ctx, values[i]);
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_branch_backward : {
        // A loop's jump back, on its condition unless it is a plain jump: a taken branch
        // spends the execution budget as the general path does.
        const uint8_t *p = pc;
        uint32_t offset = prv_read_branch(&p, opcode & 3u);
        bool taken = true;
        if (opcode >= CBC_BRANCH_IF_TRUE_BACKWARD) {
            ecma_value_t v = *--stack_top;
            taken = prv_to_boolean(v) == (opcode < CBC_BRANCH_IF_TRUE_BACKWARD + 3);
            prv_free(ctx, v);
        }
        if (!taken) {
            pc = p;
            VM_FAST_DISPATCH();
        }
        if (!prv_spend_budget(ctx)) {
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        pc = instr - offset;
        VM_FAST_DISPATCH();
    }
    fast_branch_logical : {
        // && and ||: a branch keeps the value as the expression's, else it is dropped.
        const uint8_t *p = pc;
        uint32_t offset = prv_read_branch(&p, opcode & 3u);
        ecma_value_t v = stack_top[-1];
        if (prv_to_boolean(v) == (opcode < CBC_BRANCH_IF_LOGICAL_FALSE)) {
            pc = instr + offset;
        } else {
            stack_top--;
            prv_free(ctx, v);
            pc = p;
        }
        VM_FAST_DISPATCH();
    }
    fast_logical_not : {
        ecma_value_t v = stack_top[-1];
        stack_top[-1] = ecma_make_boolean_value(!prv_to_boolean(v));
        prv_free(ctx, v);
        VM_FAST_DISPATCH();
    }
    fast_assign_reference : {
        // A statement storing a value into an object's property of a computed name: the
        // object's [[Put]] at once. Identifier references, registers and other names take the
        // general path.
        ecma_value_t base = stack_top[-3], name = stack_top[-2];
        if (!ecma_is_value_object(base) ||
            ecma_is_lexical_environment(ecma_get_object_from_value(ctx, base)) ||
            !prv_fast_name(&name))
            goto fast_none;
        if (!prv_put_stack_top(ctx, base, name, stack_top, is_strict)) {
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        prv_free(ctx, *--stack_top);
        prv_free(ctx, *--stack_top);
        prv_free(ctx, *--stack_top);
        VM_FAST_DISPATCH();
    }
    fast_binary : {
        ecma_value_t a = stack_top[-2], b = stack_top[-1], r;
        if (!prv_int_binary(opcode, a, b, &r)) {
            // Both operands are the stack's own: either may take a number result.
            if (!prv_number_binary(ctx, opcode, a, b, ecma_is_value_float_number(a) ? a : b, &r) &&
                !prv_identity_compare(opcode, a, b, &r) &&
                !prv_string_relation(ctx, opcode, a, b, &r))
                goto fast_none;
            if (r != a) prv_free(ctx, a);
            if (r != b) prv_free(ctx, b);
        }
        stack_top[-2] = r;
        stack_top--;
        VM_FAST_DISPATCH();
    }
    fast_binary_literal : {
        const uint8_t *p = pc;
        ecma_value_t a = stack_top[-1], b, r;
        uint32_t base = opcode - CBC_BINARY_WITH_LITERAL;
        // Strings (a concatenation, say) take the general path before any operand is read.
        if (ecma_is_value_string(a)) goto fast_none;
        if (!prv_peek_operand(ctx, frame, &info, prv_read_index_enc(full, &p), &b)) goto fast_none;
        if (!prv_int_binary(base, a, b, &r)) {
            // Only the stack operand is owned here; the literal is a register's or a
            // constant's.
            if (!prv_number_binary(ctx, base, a, b, a, &r) && !prv_identity_compare(base, a, b, &r))
                goto fast_none;
            if (r != a) prv_free(ctx, a);
        }
        stack_top[-1] = r;
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_binary_two_literals : {
        const uint8_t *p = pc;
        ecma_value_t a, b, r;
        uint32_t first = prv_read_index_enc(full, &p), second = prv_read_index_enc(full, &p);
        if (!prv_peek_operand(ctx, frame, &info, first, &a) || ecma_is_value_string(a) ||
            !prv_peek_operand(ctx, frame, &info, second, &b))
            goto fast_none;
        uint32_t base = opcode - CBC_BINARY_WITH_TWO_LITERALS;
        if (!prv_int_binary(base, a, b, &r) &&
            !prv_number_binary(ctx, base, a, b, ECMA_VALUE_EMPTY, &r))
            goto fast_none;
        // A loop's condition drives its backward branch at once, as the general path does.
        uint8_t next = *p;
        if (next >= CBC_BRANCH_IF_TRUE_BACKWARD && next < CBC_BRANCH_IF_TRUE_BACKWARD + 3) {
            const uint8_t *branch_instr = p++;
            uint32_t offset = prv_read_branch(&p, next & 3u);
            bool truth = prv_to_boolean(r);
            prv_free(ctx, r);
            if (truth) {
                if (!prv_spend_budget(ctx)) {
                    instr = branch_instr;
                    left = right = result = ECMA_VALUE_EMPTY;
                    lent = 0;
                    goto error;
                }
                p = branch_instr - offset;
            }
            pc = p;
            VM_FAST_DISPATCH();
        }
        *stack_top++ = r;
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_prop_get : {
        // A constant name read from an object (this, the value on the stack, or a register
        // or constant): the object's [[Get]] at once, without taking and dropping
        // references on the operands. Any other base or name takes the general path.
        const uint8_t *p = pc;
        ecma_value_t base, name;
        if (opcode == CBC_PUSH_PROP_LITERAL_LITERAL) {
            // The commonest read, a constant name of an object in a register (a parameter's
            // field): operands below the full encoding's limit are one byte in either encoding.
            uint32_t base_index = pc[0], name_index = pc[1];
            if (base_index < CBC_FULL_LITERAL_ENCODING_LIMIT && base_index < info.register_end &&
                name_index < CBC_FULL_LITERAL_ENCODING_LIMIT && name_index >= info.ident_end &&
                name_index < info.const_literal_end) {
                base = registers[base_index];
                name = frame->literal_start_p[name_index];
                if (ecma_is_value_object(base) && ecma_is_value_string(name)) {
                    ecma_value_t v = prv_get_named(ctx, ecma_get_object_from_value(ctx, base),
                                                   ecma_get_string_from_value(ctx, name));
                    if (ecma_is_value_error(v)) {
                        left = right = result = ECMA_VALUE_EMPTY;
                        lent = 0;
                        goto error;
                    }
                    *stack_top++ = v;
                    pc += 2;
                    VM_FAST_DISPATCH();
                }
            }
        }
        if (opcode == CBC_PUSH_PROP) {
            // Both on the stack: the value takes their place.
            base = stack_top[-2];
            name = stack_top[-1];
            if (!ecma_is_value_object(base) || !prv_fast_name(&name)) goto fast_none;
            ecma_value_t v = prv_get_named(ctx, ecma_get_object_from_value(ctx, base),
                                           ecma_get_string_from_value(ctx, name));
            if (ecma_is_value_error(v)) {
                left = right = result = ECMA_VALUE_EMPTY;
                lent = 0;
                goto error;
            }
            prv_free(ctx, *--stack_top);
            prv_free(ctx, base);
            stack_top[-1] = v;
            VM_FAST_DISPATCH();
        }
        if (!prv_fast_prop_operands(frame, &info, full, opcode == CBC_PUSH_PROP_THIS_LITERAL,
                                    opcode == CBC_PUSH_PROP_LITERAL, stack_top, &p, &base, &name)) {
            if (opcode != CBC_PUSH_PROP_LITERAL_LITERAL) goto fast_none;
            // Variables of an environment or the global object for the base or the name
            // (global code's o[k]): held for the read, whose getters may assign them.
            p = pc;
            if (!prv_peek_operand_any(ctx, frame, &info, prv_read_index_enc(full, &p), &base) ||
                !prv_peek_operand_any(ctx, frame, &info, prv_read_index_enc(full, &p), &name) ||
                !ecma_is_value_object(base) || !prv_fast_name(&name))
                goto fast_none;
            base = prv_copy(ctx, base);
            name = prv_copy(ctx, name);
            ecma_value_t v = prv_get_named(ctx, ecma_get_object_from_value(ctx, base),
                                           ecma_get_string_from_value(ctx, name));
            prv_free(ctx, base);
            prv_free(ctx, name);
            if (ecma_is_value_error(v)) {
                left = right = result = ECMA_VALUE_EMPTY;
                lent = 0;
                goto error;
            }
            *stack_top++ = v;
            pc = p;
            VM_FAST_DISPATCH();
        }
        ecma_value_t v = prv_get_named(ctx, ecma_get_object_from_value(ctx, base),
                                       ecma_get_string_from_value(ctx, name));
        if (ecma_is_value_error(v)) {
            // A value-stack base is released with the rest of the stack.
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        if (opcode == CBC_PUSH_PROP_LITERAL) {
            stack_top[-1] = v;
            prv_free(ctx, base);
        } else {
            *stack_top++ = v;
        }
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_prop_reference : {
        // The same read for a call or an update: the base and the name stay on the stack
        // under the value.
        const uint8_t *p = pc;
        ecma_value_t base, name;
        if (!prv_fast_prop_operands(
                frame, &info, full, opcode == CBC_PUSH_PROP_THIS_LITERAL_REFERENCE,
                opcode == CBC_PUSH_PROP_LITERAL_REFERENCE, stack_top, &p, &base, &name))
            goto fast_none;
        ecma_value_t v = prv_get_named(ctx, ecma_get_object_from_value(ctx, base),
                                       ecma_get_string_from_value(ctx, name));
        if (ecma_is_value_error(v)) {
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        // A method called at once without arguments on this or a register or constant, which
        // keep the object alive through the call: called from here, without the base and the
        // name on the stack (see fast_call). A callee that cannot be called leaves the call
        // to its own instruction.
        if (opcode != CBC_PUSH_PROP_LITERAL_REFERENCE && *p >= CBC_CALL0_PROP &&
            *p < CBC_CALL0_PROP + 3) {
            frame->byte_code_p = p;
            ecma_value_t r;
            if (prv_call_fast(ctx, v, base, stack_top, 0, &r)) {
                ctx->status_flags &= ~ECMA_STATUS_DIRECT_EVAL;
                prv_free(ctx, v);
                if (ecma_is_value_error(r)) {
                    instr = p;
                    left = right = result = ECMA_VALUE_EMPTY;
                    lent = 0;
                    goto error;
                }
                uint32_t shape = vm_call_shapes[*p - CBC_CALL];
                stack_top = prv_put_result(ctx, frame, stack_top, r, shape & VM_CALL_PUSH_RESULT,
                                           shape & VM_CALL_BLOCK_RESULT);
                pc = p + 1;
                VM_FAST_DISPATCH();
            }
        }
        if (opcode != CBC_PUSH_PROP_LITERAL_REFERENCE) *stack_top++ = prv_copy(ctx, base);
        *stack_top++ = prv_copy(ctx, name);
        *stack_top++ = v;
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_assign_prop : {
        // A statement that stores the value on the stack under a constant name of an
        // object (this, or the object under the value): the object's [[Put]] at once.
        const uint8_t *p = pc;
        uint32_t index = prv_read_index_enc(full, &p);
        if (index < info.ident_end || index >= info.const_literal_end) goto fast_none;
        ecma_value_t name = frame->literal_start_p[index];
        bool on_this = opcode == CBC_ASSIGN_PROP_THIS_LITERAL;
        ecma_value_t base = on_this ? frame->this_binding : stack_top[-2];
        if (!ecma_is_value_object(base) || !ecma_is_value_string(name) ||
            ecma_is_lexical_environment(ecma_get_object_from_value(ctx, base)))
            goto fast_none;
        if (!prv_put_stack_top(ctx, base, name, stack_top, is_strict)) {
            // The value (and the object) are released with the rest of the stack.
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        prv_free(ctx, *--stack_top);
        if (!on_this) prv_free(ctx, *--stack_top);
        pc = p;
        VM_FAST_DISPATCH();
    }
    fast_return : {
        // A return outside every try, catch and finally block hands its value straight
        // back; the value stack holds nothing else the caller needs.
        if (frame->context_depth != 0) goto fast_none;
        ecma_value_t v;
        if (opcode == CBC_RETURN) {
            v = *--stack_top;
        } else if (opcode == CBC_RETURN_WITH_BLOCK) {
            v = frame->block_result;
            frame->block_result = ECMA_VALUE_UNDEFINED;
        } else {
            const uint8_t *p = pc;
            if (!prv_plain_operand(frame, &info, prv_read_index_enc(full, &p), &v)) goto fast_none;
            v = prv_copy(ctx, v);
        }
        ecma_value_t *base = registers + info.register_end;
        while (stack_top > base) prv_free(ctx, *--stack_top);
        prv_free(ctx, frame->block_result);
        frame->block_result = ECMA_VALUE_UNDEFINED;
        frame->stack_top_p = stack_top;
        return v;
    }
    fast_call : {
        // A call whose this is none or the base value of its reference: run from here (see
        // prv_call_fast), and its result stored as the call form asks. A callee that cannot
        // be called, and a this that an environment or a register gives, take the general
        // path.
        uint32_t shape = vm_call_shapes[opcode - CBC_CALL];
        uint32_t count = (shape & VM_CALL_COUNT_MASK) == VM_CALL_COUNT_IN_BYTE
                             ? *pc
                             : shape & VM_CALL_COUNT_MASK;
        ecma_value_t *args = stack_top - count;
        ecma_value_t *lowest = args - 1;
        ecma_value_t this_value = ECMA_VALUE_UNDEFINED;
        if (shape & VM_CALL_PROP) {
            // [base, name, function, arguments...]
            lowest = args - 3;
            this_value = lowest[0];
            if (this_value == VM_REGISTER_MARKER ||
                (ecma_is_value_object(this_value) &&
                 ecma_is_lexical_environment(ecma_get_object_from_value(ctx, this_value))))
                goto fast_none;
        }
        frame->byte_code_p = instr;
        ecma_value_t r;
        if (!prv_call_fast(ctx, args[-1], this_value, args, count, &r)) goto fast_none;
        ctx->status_flags &= ~ECMA_STATUS_DIRECT_EVAL;
        while (stack_top > lowest) prv_free(ctx, *--stack_top);
        if (ecma_is_value_error(r)) {
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        if (opcode < CBC_CALL0) pc++;
        stack_top = prv_put_result(ctx, frame, stack_top, r, shape & VM_CALL_PUSH_RESULT,
                                   shape & VM_CALL_BLOCK_RESULT);
        VM_FAST_DISPATCH();
    }
    fast_new : {
        // A construct with a plain script constructor (see prv_construct_fast) runs from
        // here; any other takes the general path.
        uint32_t count = opcode == CBC_NEW ? *pc : opcode - CBC_NEW0;
        ecma_value_t *args = stack_top - count;
        frame->byte_code_p = instr;
        ecma_value_t r;
        if (!prv_construct_fast(ctx, args[-1], args, count, &r)) goto fast_none;
        while (stack_top > args - 1) prv_free(ctx, *--stack_top);
        if (ecma_is_value_error(r)) {
            left = right = result = ECMA_VALUE_EMPTY;
            lent = 0;
            goto error;
        }
        if (opcode == CBC_NEW) pc++;
        *stack_top++ = r;
        VM_FAST_DISPATCH();
    }
    fast_none:
        if (opcode == CBC_EXT_OPCODE) opcode = VM_EXT + *pc++;
        dw = vm_decode_table[opcode];
        left = ECMA_VALUE_EMPTY;
        right = ECMA_VALUE_EMPTY;
        result = ECMA_VALUE_EMPTY;
        lent = 0;
        {
            uint32_t branch_target = 0;
            switch ((dw >> VM_OC_GET_SHIFT) & 7u) {
            case VM_OC_GET_BRANCH: {
                uint32_t length = (opcode < VM_EXT ? opcode : opcode - VM_EXT) & 3u;
                uint32_t offset = prv_read_branch(&pc, length);
                uint32_t here = (uint32_t)(instr - start);
                branch_target = (dw & VM_OC_BACKWARD_BRANCH) ? here - offset : here + offset;
                break;
            }
            case VM_OC_GET_STACK:
                left = *--stack_top;
                break;
            case VM_OC_GET_STACK_STACK:
                right = *--stack_top;
                left = *--stack_top;
                break;
            case VM_OC_GET_LITERAL:
                last_index = prv_read_index_enc(full, &pc);
                left = prv_group_reads_only(dw & VM_OC_GROUP_MASK)
                           ? prv_peek_literal(frame, &info, last_index, &lent, 1)
                           : prv_get_literal(frame, &info, last_index);
                if (ecma_is_value_error(left)) {
                    left = ECMA_VALUE_EMPTY;
                    goto error;
                }
                break;
            case VM_OC_GET_LITERAL_LITERAL:
                if (prv_group_reads_only(dw & VM_OC_GROUP_MASK)) {
                    left = prv_peek_literal(frame, &info, prv_read_index_enc(full, &pc), &lent, 1);
                    if (ecma_is_value_error(left)) {
                        left = ECMA_VALUE_EMPTY;
                        goto error;
                    }
                    right = prv_peek_literal(frame, &info, prv_read_index_enc(full, &pc), &lent, 2);
                    if (ecma_is_value_error(right)) {
                        right = ECMA_VALUE_EMPTY;
                        goto error;
                    }
                    break;
                }
                left = prv_get_literal(frame, &info, prv_read_index_enc(full, &pc));
                if (ecma_is_value_error(left)) {
                    left = ECMA_VALUE_EMPTY;
                    goto error;
                }
                right = prv_get_literal(frame, &info, prv_read_index_enc(full, &pc));
                if (ecma_is_value_error(right)) {
                    right = ECMA_VALUE_EMPTY;
                    goto error;
                }
                break;
            case VM_OC_GET_STACK_LITERAL:
                left = *--stack_top;
                right =
                    prv_group_reads_only(dw & VM_OC_GROUP_MASK)
                        ? prv_peek_literal(frame, &info, prv_read_index_enc(full, &pc), &lent, 2)
                        : prv_get_literal(frame, &info, prv_read_index_enc(full, &pc));
                if (ecma_is_value_error(right)) {
                    right = ECMA_VALUE_EMPTY;
                    goto error;
                }
                break;
            case VM_OC_GET_THIS_LITERAL:
                left = prv_copy(ctx, frame->this_binding);
                right = prv_get_literal(frame, &info, prv_read_index_enc(full, &pc));
                if (ecma_is_value_error(right)) {
                    right = ECMA_VALUE_EMPTY;
                    goto error;
                }
                break;
            default:
                break;
            }

            uint16_t group = dw & VM_OC_GROUP_MASK;
            switch (group) {
            case VM_OC_POP:
                prv_free(ctx, left);
                left = ECMA_VALUE_EMPTY;
                continue;
            case VM_OC_POP_BLOCK:
                prv_free(ctx, frame->block_result);
                frame->block_result = left;
                left = ECMA_VALUE_EMPTY;
                continue;
            case VM_OC_PUSH:
                *stack_top++ = left;
                continue;
            case VM_OC_PUSH_TWO:
                *stack_top++ = left;
                *stack_top++ = right;
                continue;
            case VM_OC_PUSH_THREE: {
                *stack_top++ = left;
                *stack_top++ = right;
                ecma_value_t third = prv_get_literal(frame, &info, prv_read_index_enc(full, &pc));
                left = right = ECMA_VALUE_EMPTY;
                if (ecma_is_value_error(third)) goto error;
                *stack_top++ = third;
                continue;
            }
            case VM_OC_PUSH_UNDEFINED:
                *stack_top++ = ECMA_VALUE_UNDEFINED;
                continue;
            case VM_OC_PUSH_TRUE:
                *stack_top++ = ECMA_VALUE_TRUE;
                continue;
            case VM_OC_PUSH_FALSE:
                *stack_top++ = ECMA_VALUE_FALSE;
                continue;
            case VM_OC_PUSH_NULL:
                *stack_top++ = ECMA_VALUE_NULL;
                continue;
            case VM_OC_PUSH_THIS:
                *stack_top++ = prv_copy(ctx, frame->this_binding);
                continue;
            case VM_OC_PUSH_0:
                *stack_top++ = ecma_make_integer_value(0);
                continue;
            case VM_OC_PUSH_POS_BYTE:
                *stack_top++ = ecma_make_integer_value(*pc++ + 1);
                continue;
            case VM_OC_PUSH_NEG_BYTE:
                *stack_top++ = ecma_make_integer_value(-(*pc++ + 1));
                continue;
            case VM_OC_PUSH_LIT_0:
                *stack_top++ = left;
                *stack_top++ = ecma_make_integer_value(0);
                continue;
            case VM_OC_PUSH_LIT_POS_BYTE:
                *stack_top++ = left;
                *stack_top++ = ecma_make_integer_value(*pc++ + 1);
                continue;
            case VM_OC_PUSH_LIT_NEG_BYTE:
                *stack_top++ = left;
                *stack_top++ = ecma_make_integer_value(-(*pc++ + 1));
                continue;
            case VM_OC_PUSH_OBJECT:
                result = ecma_make_object_value(ctx, ecma_op_create_object_object_noarg());
                break;
            case VM_OC_SET_PROPERTY:
            case VM_OC_SET_COMPUTED_PROPERTY: {
                bool non_static = (dw & VM_OC_NON_STATIC) != 0;
                ecma_object_t *obj =
                    ecma_get_object_from_value(ctx, stack_top[non_static ? -1 : -2]);
                ecma_value_t value = group == VM_OC_SET_PROPERTY ? left : right;
                ecma_value_t name = group == VM_OC_SET_PROPERTY ? right : left;
                result = prv_define_property(obj, name, value, !non_static);
                if (ecma_is_value_error(result)) goto error;
                result = ECMA_VALUE_EMPTY;
                break;
            }
            case VM_OC_SET_GETTER:
            case VM_OC_SET_SETTER: {
                bool non_static = (dw & VM_OC_NON_STATIC) != 0;
                ecma_object_t *obj =
                    ecma_get_object_from_value(ctx, stack_top[non_static ? -1 : -2]);
                result =
                    prv_define_accessor(obj, left, right, group == VM_OC_SET_GETTER, !non_static);
                if (ecma_is_value_error(result)) goto error;
                result = ECMA_VALUE_EMPTY;
                break;
            }
            case VM_OC_PUSH_UNDEFINED_BASE:
                stack_top[0] = stack_top[-1];
                stack_top[-1] = ECMA_VALUE_UNDEFINED;
                stack_top++;
                continue;
            case VM_OC_PUSH_ARRAY:
                result = ecma_op_create_array_object(nullptr, 0, false);
                break;
            case VM_OC_PUSH_ELISON:
                *stack_top++ = ECMA_VALUE_ARRAY_HOLE;
                continue;
            case VM_OC_APPEND_ARRAY: {
                uint32_t n = *pc++;
                stack_top -= n;
                ecma_object_t *arr = ecma_get_object_from_value(ctx, stack_top[-1]);
                uint32_t length = ((ecma_array_object_t *)arr)->length;
                for (uint32_t i = 0; i < n; i++) {
                    ecma_value_t v = stack_top[i];
                    if (ecma_is_value_array_hole(v)) continue;
                    ecma_string_t *index = ecma_new_ecma_string_from_uint32(length + i);
                    ecma_value_t *value_p = ecma_create_named_data_property(
                        arr, index, ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
                    *value_p = v;
                    if (ecma_is_value_object(v))
                        ecma_deref_object(ecma_get_object_from_value(ctx, v));
                    ecma_deref_ecma_string(index);
                }
                ((ecma_array_object_t *)arr)->length = length + n;
                continue;
            }
            case VM_OC_IDENT_REFERENCE: {
                uint32_t index = prv_read_index_enc(full, &pc);
                if (index < info.register_end) {
                    *stack_top++ = VM_REGISTER_MARKER;
                    *stack_top++ = ecma_make_integer_value((int32_t)index);
                    *stack_top++ = prv_copy(ctx, registers[index]);
                    continue;
                }
                ecma_string_t *name =
                    ecma_get_string_from_value(ctx, frame->literal_start_p[index]);
                ecma_object_t *base = ecma_op_resolve_reference_base(frame->lex_env_p, name);
                if (base == nullptr) {
                    ecma_raise_not_defined(name);
                    goto error;
                }
                ecma_value_t value = ecma_op_get_binding_value(base, name, is_strict);
                if (ecma_is_value_error(value)) goto error;
                ecma_ref_object(base);
                *stack_top++ = ecma_make_object_value(ctx, base);
                *stack_top++ = prv_copy(ctx, frame->literal_start_p[index]);
                *stack_top++ = value;
                continue;
            }
            case VM_OC_PROP_REFERENCE:
                if (opcode == CBC_PUSH_PROP_REFERENCE) {
                    left = prv_copy(ctx, stack_top[-2]);
                    right = prv_copy(ctx, stack_top[-1]);
                } else if (opcode == CBC_PUSH_PROP_LITERAL_REFERENCE) {
                    // The base is already on the stack: [base], literal name.
                    right = left;
                    left = prv_copy(ctx, stack_top[-1]);
                    *stack_top++ = prv_copy(ctx, right);
                } else {
                    *stack_top++ = prv_copy(ctx, left);
                    *stack_top++ = prv_copy(ctx, right);
                }
                [[fallthrough]];
            case VM_OC_PROP_GET:
                result = vm_op_get_value(left, right);
                if (ecma_is_value_error(result)) goto error;
                break;
            case VM_OC_PROP_PRE_INCR:
            case VM_OC_PROP_PRE_DECR:
            case VM_OC_PROP_POST_INCR:
            case VM_OC_PROP_POST_DECR:
            case VM_OC_PRE_INCR:
            case VM_OC_PRE_DECR:
            case VM_OC_POST_INCR:
            case VM_OC_POST_DECR: {
                bool is_prop = group < VM_OC_PRE_INCR;
                uint16_t op = is_prop ? (uint16_t)(group + 4) : group;
                ecma_value_t value;
                if (is_prop) {
                    value = vm_op_get_value(left, right);
                    if (ecma_is_value_error(value)) goto error;
                } else {
                    value = left;
                    left = ECMA_VALUE_EMPTY;
                }
                ecma_value_t old_value = ECMA_VALUE_EMPTY;
                ecma_value_t new_value =
                    prv_incr_decr(value, op == VM_OC_PRE_INCR || op == VM_OC_POST_INCR, &old_value);
                prv_free(ctx, value);
                if (ecma_is_value_error(new_value)) goto error;
                ecma_value_t status;
                if (is_prop) {
                    status = prv_put_reference(frame, left, right, new_value, is_strict);
                    left = right = ECMA_VALUE_EMPTY;
                } else {
                    status = prv_put_ident(frame, &info, last_index, new_value);
                }
                bool is_post = op == VM_OC_POST_INCR || op == VM_OC_POST_DECR;
                if (ecma_is_value_error(status)) {
                    prv_free(ctx, new_value);
                    prv_free(ctx, old_value);
                    goto error;
                }
                if (is_post) {
                    prv_free(ctx, new_value);
                    result = old_value;
                } else {
                    prv_free(ctx, old_value);
                    result = new_value;
                }
                stack_top = prv_put_result(ctx, frame, stack_top, result, dw & VM_OC_PUT_STACK,
                                           dw & VM_OC_PUT_BLOCK);
                result = ECMA_VALUE_EMPTY;
                continue;
            }
            case VM_OC_PROP_DELETE: {
                if (ecma_is_value_undefined(left)) {
                    result = ECMA_VALUE_TRUE;
                    break;
                }
                if (ecma_is_value_null(left)) {
                    ecma_raise_type_error("Cannot convert undefined or null to object");
                    goto error;
                }
                ecma_value_t key = ecma_op_to_property_key(right);
                if (ecma_is_value_error(key)) goto error;
                ecma_value_t obj = ecma_op_to_object(left);
                if (ecma_is_value_error(obj)) {
                    prv_free(ctx, key);
                    goto error;
                }
                result = ecma_op_object_delete(ecma_get_object_from_value(ctx, obj),
                                               ecma_get_string_from_value(ctx, key), is_strict);
                prv_free(ctx, obj);
                prv_free(ctx, key);
                if (ecma_is_value_error(result)) goto error;
                break;
            }
            case VM_OC_DELETE: {
                uint32_t index = prv_read_index_enc(full, &pc);
                if (index < info.register_end) {
                    result = ECMA_VALUE_FALSE;
                    break;
                }
                ecma_string_t *name =
                    ecma_get_string_from_value(ctx, frame->literal_start_p[index]);
                ecma_object_t *base = ecma_op_resolve_reference_base(frame->lex_env_p, name);
                if (base == nullptr) {
                    result = ECMA_VALUE_TRUE;
                    break;
                }
                result = ecma_op_delete_binding(base, name);
                if (ecma_is_value_error(result)) goto error;
                break;
            }
            case VM_OC_ASSIGN:
                result = left;
                left = ECMA_VALUE_EMPTY;
                break;
            case VM_OC_ASSIGN_PROP:
                // [object] and the popped value: the name takes the value's place.
                *stack_top++ = right;
                result = left;
                left = right = ECMA_VALUE_EMPTY;
                break;
            case VM_OC_ASSIGN_PROP_THIS:
                *stack_top++ = prv_copy(ctx, frame->this_binding);
                *stack_top++ = right;
                result = left;
                left = right = ECMA_VALUE_EMPTY;
                break;
            case VM_OC_RET:
                if (opcode == CBC_RETURN_WITH_BLOCK) {
                    result = frame->block_result;
                    frame->block_result = ECMA_VALUE_UNDEFINED;
                } else {
                    result = left;
                    left = ECMA_VALUE_EMPTY;
                }
                goto do_return;
            case VM_OC_THROW:
                ecma_raise_value(left, true);
                left = ECMA_VALUE_EMPTY;
                goto error;
            case VM_OC_THROW_REFERENCE_ERROR:
                ecma_raise_reference_error("Undefined reference.");
                goto error;
            case VM_OC_EVAL:
                ctx->status_flags |= ECMA_STATUS_DIRECT_EVAL;
                continue;
            case VM_OC_CALL:
            case VM_OC_NEW:
            case VM_OC_SUPER_CALL:
                // The call runs from here; its result replaces the callee and arguments.
                frame->call_operation = group == VM_OC_CALL ? 1 : (group == VM_OC_NEW ? 3 : 2);
                frame->byte_code_p = instr;
                frame->stack_top_p = stack_top;
                prv_perform_call(ctx, frame);
                frame->call_operation = 0;
                stack_top = frame->stack_top_p;
                if ((opcode >= CBC_CALL && opcode < CBC_CALL + 6) || opcode == CBC_NEW ||
                    (opcode >= VM_EXT + CBC_EXT_SUPER_CALL &&
                     opcode < VM_EXT + CBC_EXT_SUPER_CALL + 3))
                    pc++;
                result = *--stack_top;
                if (ecma_is_value_error(result)) {
                    result = ECMA_VALUE_EMPTY;
                    goto error;
                }
                goto store;
            case VM_OC_JUMP:
                if ((dw & VM_OC_BACKWARD_BRANCH) && !prv_spend_budget(ctx)) goto error;
                pc = start + branch_target;
                continue;
            case VM_OC_BRANCH_IF_STRICT_EQUAL: {
                ecma_value_t value = *--stack_top;
                bool equal = ecma_op_strict_equality_compare(value, stack_top[-1]);
                prv_free(ctx, value);
                if (equal) {
                    prv_free(ctx, *--stack_top);
                    pc = start + branch_target;
                }
                continue;
            }
            case VM_OC_BRANCH_IF_TRUE:
            case VM_OC_BRANCH_IF_FALSE: {
                ecma_value_t value = *--stack_top;
                bool truth = prv_to_boolean(value);
                prv_free(ctx, value);
                if (truth == (group == VM_OC_BRANCH_IF_TRUE)) {
                    if ((dw & VM_OC_BACKWARD_BRANCH) && !prv_spend_budget(ctx)) goto error;
                    pc = start + branch_target;
                }
                continue;
            }
            case VM_OC_BRANCH_IF_LOGICAL_TRUE:
            case VM_OC_BRANCH_IF_LOGICAL_FALSE: {
                bool truth = prv_to_boolean(stack_top[-1]);
                if (truth == (group == VM_OC_BRANCH_IF_LOGICAL_TRUE)) {
                    pc = start + branch_target;
                } else {
                    prv_free(ctx, *--stack_top);
                }
                continue;
            }
            case VM_OC_PLUS:
            case VM_OC_MINUS:
                if (ecma_is_value_integer_number(left)) {
                    if (group == VM_OC_PLUS) {
                        result = left;
                    } else if (left == ecma_make_integer_value(0)) {
                        result = ecma_make_number_value(ctx, -0.0);
                    } else {
                        result = prv_int_result(-(int64_t)ecma_get_integer_from_value(left));
                    }
                    left = ECMA_VALUE_EMPTY;
                    break;
                }
                result = opfunc_unary_operation(left, group == VM_OC_PLUS);
                if (ecma_is_value_error(result)) goto error;
                break;
            case VM_OC_NOT:
                result = ecma_make_boolean_value(!prv_to_boolean(left));
                break;
            case VM_OC_BIT_NOT:
                if (ecma_is_value_integer_number(left)) {
                    result = ecma_make_integer_value(~ecma_get_integer_from_value(left));
                    break;
                }
                {
                    double n;
                    ecma_value_t status = ecma_get_number(left, &n);
                    if (ecma_is_value_error(status)) goto error;
                    result = ecma_make_int32_value(~ecma_number_to_int32(n));
                }
                break;
            case VM_OC_VOID:
                result = ECMA_VALUE_UNDEFINED;
                break;
            case VM_OC_TYPEOF_IDENT: {
                uint32_t index = prv_read_index_enc(full, &pc);
                ecma_value_t value;
                if (index < info.register_end) {
                    value = prv_copy(ctx, registers[index]);
                } else {
                    ecma_string_t *name =
                        ecma_get_string_from_value(ctx, frame->literal_start_p[index]);
                    ecma_object_t *base = ecma_op_resolve_reference_base(frame->lex_env_p, name);
                    if (base == nullptr) {
                        value = ECMA_VALUE_UNDEFINED;
                    } else {
                        value = ecma_op_get_binding_value(base, name, false);
                        if (ecma_is_value_error(value)) goto error;
                    }
                }
                result = opfunc_typeof(value);
                prv_free(ctx, value);
                break;
            }
            case VM_OC_TYPEOF:
                result = opfunc_typeof(left);
                break;
            case VM_OC_ADD:
                // A string of the stack's own (a partial concatenation) is handed over: it is
                // then not released with the operands.
                if (!(lent & 1) && ecma_is_value_heap_string(left)) {
                    result = opfunc_addition_to_own_string(left, right);
                    lent |= 1;
                    if (ecma_is_value_error(result)) goto error;
                    break;
                }
                [[fallthrough]];
            case VM_OC_SUB:
            case VM_OC_MUL:
            case VM_OC_DIV:
            case VM_OC_MOD:
            case VM_OC_EQUAL:
            case VM_OC_NOT_EQUAL:
            case VM_OC_STRICT_EQUAL:
            case VM_OC_STRICT_NOT_EQUAL:
            case VM_OC_GREATER:
            case VM_OC_LESS_EQUAL:
            case VM_OC_GREATER_EQUAL:
            case VM_OC_IN:
            case VM_OC_INSTANCEOF:
            case VM_OC_BIT_OR:
            case VM_OC_BIT_XOR:
            case VM_OC_BIT_AND:
            case VM_OC_LEFT_SHIFT:
            case VM_OC_RIGHT_SHIFT:
            case VM_OC_UNS_RIGHT_SHIFT:
                result = prv_binary(group, left, right);
                if (ecma_is_value_error(result)) goto error;
                break;
            case VM_OC_LESS:
                if (ecma_are_values_integer_numbers(left, right)) {
                    bool less = (int32_t)left < (int32_t)right;
                    // A counted loop's condition drives its backward branch directly.
                    uint8_t next = *pc;
                    if (next >= CBC_BRANCH_IF_TRUE_BACKWARD &&
                        next < CBC_BRANCH_IF_TRUE_BACKWARD + 3) {
                        const uint8_t *branch_instr = pc;
                        pc++;
                        uint32_t offset = prv_read_branch(&pc, next & 3u);
                        if (less) {
                            if (!prv_spend_budget(ctx)) goto error;
                            pc = branch_instr - offset;
                        }
                        continue;
                    }
                    result = ecma_make_boolean_value(less);
                    break;
                }
                result = prv_binary(group, left, right);
                if (ecma_is_value_error(result)) goto error;
                break;
            case VM_OC_WITH: {
                ecma_value_t value = *--stack_top;
                ecma_value_t obj = ecma_op_to_object(value);
                prv_free(ctx, value);
                if (ecma_is_value_error(obj)) goto error;
                ecma_object_t *env = ecma_create_object_lex_env(
                    frame->lex_env_p, ecma_get_object_from_value(ctx, obj),
                    ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND);
                prv_free(ctx, obj);
                frame->lex_env_p = env;
                *stack_top++ = prv_context_word(VM_CONTEXT_WITH, branch_target);
                frame->context_depth++;
                continue;
            }
            case VM_OC_FOR_IN_CREATE_CONTEXT: {
                ecma_value_t value = *--stack_top;
                if (ecma_is_value_undefined(value) || ecma_is_value_null(value)) {
                    pc = start + branch_target;
                    continue;
                }
                ecma_value_t obj = ecma_op_to_object(value);
                prv_free(ctx, value);
                if (ecma_is_value_error(obj)) goto error;
                vm_for_in_list_t *list = prv_for_in_collect(ecma_get_object_from_value(ctx, obj));
                if (list == nullptr) {
                    prv_free(ctx, obj);
                    pc = start + branch_target;
                    continue;
                }
                *stack_top++ = obj;
                *stack_top++ = ecma_make_integer_value(0);
                *stack_top++ = ecma_make_integer_value(qmem_compress_pointer(list));
                *stack_top++ = prv_context_word(VM_CONTEXT_FOR_IN, branch_target);
                frame->context_depth = (uint16_t)(frame->context_depth + 4);
                continue;
            }
            case VM_OC_FOR_IN_GET_NEXT: {
                ecma_value_t *slots = registers + info.register_end + frame->context_depth - 4;
                vm_for_in_list_t *list = qmem_get_pointer<vm_for_in_list_t>(
                    (qmem_cpointer_t)ecma_get_integer_from_value(slots[2]));
                int32_t index = ecma_get_integer_from_value(slots[1]);
                *stack_top++ = prv_for_in_names(list)[index];
                slots[1] = ecma_make_integer_value(index + 1);
                continue;
            }
            case VM_OC_FOR_IN_HAS_NEXT: {
                ecma_value_t *slots = registers + info.register_end + frame->context_depth - 4;
                vm_for_in_list_t *list = qmem_get_pointer<vm_for_in_list_t>(
                    (qmem_cpointer_t)ecma_get_integer_from_value(slots[2]));
                ecma_object_t *obj = ecma_get_object_from_value(ctx, slots[0]);
                uint32_t index = (uint32_t)ecma_get_integer_from_value(slots[1]);
                bool found = false;
                while (index < list->count) {
                    ecma_value_t name = prv_for_in_names(list)[index];
                    if (ecma_op_object_has_property(obj, ecma_get_string_from_value(ctx, name))) {
                        found = true;
                        break;
                    }
                    prv_free(ctx, name);
                    index++;
                }
                slots[1] = ecma_make_integer_value((int32_t)index);
                if (found) {
                    if (!prv_spend_budget(ctx)) goto error;
                    pc = start + branch_target;
                    continue;
                }
                stack_top = slots + 4;
                prv_context_abort(frame, &stack_top);
                continue;
            }
            case VM_OC_TRY:
                *stack_top++ = ECMA_VALUE_UNDEFINED;
                *stack_top++ = prv_context_word(VM_CONTEXT_TRY, branch_target);
                frame->context_depth = (uint16_t)(frame->context_depth + 2);
                continue;
            case VM_OC_CATCH:
                pc = start + branch_target;
                continue;
            case VM_OC_FINALLY: {
                ecma_value_t *top = stack_top;
                if (prv_context_type(top[-1]) == VM_CONTEXT_CATCH) {
                    ecma_object_t *env = frame->lex_env_p;
                    frame->lex_env_p = ecma_get_lex_env_outer_reference(env);
                    ecma_deref_object(env);
                }
                top[-1] = prv_context_word(VM_CONTEXT_FINALLY_JUMP, branch_target);
                top[-2] = (ecma_value_t)branch_target;
                continue;
            }
            case VM_OC_CONTEXT_END: {
                ecma_value_t word = stack_top[-1];
                switch (prv_context_type(word)) {
                case VM_CONTEXT_FINALLY_RETURN:
                    result = stack_top[-2];
                    stack_top -= 2;
                    frame->context_depth = (uint16_t)(frame->context_depth - 2);
                    goto do_return;
                case VM_CONTEXT_FINALLY_THROW:
                    ecma_raise_value(stack_top[-2], true);
                    stack_top -= 2;
                    frame->context_depth = (uint16_t)(frame->context_depth - 2);
                    goto error;
                case VM_CONTEXT_FINALLY_JUMP: {
                    uint32_t target = stack_top[-2];
                    stack_top -= 2;
                    frame->context_depth = (uint16_t)(frame->context_depth - 2);
                    if (prv_find_finally(frame, &stack_top, VM_FIND_JUMP, target)) {
                        stack_top[-2] = target;
                        pc = frame->byte_code_p;
                    } else {
                        pc = start + target;
                    }
                    continue;
                }
                default:
                    prv_context_abort(frame, &stack_top);
                    continue;
                }
            }
            case VM_OC_JUMP_AND_EXIT_CONTEXT:
                if (prv_find_finally(frame, &stack_top, VM_FIND_JUMP, branch_target)) {
                    stack_top[-2] = branch_target;
                    pc = frame->byte_code_p;
                } else {
                    pc = start + branch_target;
                }
                continue;
            case VM_OC_CLASS_HERITAGE: {
                ecma_value_t heritage = *--stack_top;
                ecma_object_t *parent;
                if (ecma_is_value_null(heritage)) {
                    parent = ecma_create_object(nullptr, 0, ECMA_OBJECT_TYPE_GENERAL);
                } else {
                    ecma_value_t obj = ecma_op_to_object(heritage);
                    if (ecma_is_value_error(obj)) {
                        ecma_free_pending_error();
                        obj = ECMA_VALUE_UNDEFINED;
                    }
                    if (!ecma_is_constructor(obj)) {
                        prv_free(ctx, obj);
                        prv_free(ctx, heritage);
                        ecma_raise_type_error(
                            "Value provided by class extends is not an object or null.");
                        goto error;
                    }
                    parent = ecma_get_object_from_value(ctx, obj);
                }
                prv_free(ctx, heritage);
                ecma_object_t *env = ecma_create_object_lex_env(
                    frame->lex_env_p, parent, ECMA_LEXICAL_ENVIRONMENT_SUPER_OBJECT_BOUND);
                ecma_deref_object(parent);
                frame->lex_env_p = env;
                *stack_top++ = prv_context_word(VM_CONTEXT_SUPER_CLASS, branch_target);
                frame->context_depth++;
                continue;
            }
            case VM_OC_CLASS_INHERITANCE: {
                ecma_object_t *ctor = ecma_get_object_from_value(ctx, stack_top[-2]);
                ecma_object_t *proto = ecma_get_object_from_value(ctx, stack_top[-1]);
                ecma_value_t *ctor_p = ecma_create_named_data_property(
                    proto, ecma_get_magic_string(LIT_MAGIC_STRING_constructor),
                    ECMA_PROPERTY_CONFIGURABLE_WRITABLE, nullptr);
                *ctor_p = ecma_make_object_value(ctx, ctor);
                ecma_object_t *parent = ecma_op_class_find_parent(frame->lex_env_p);
                if (parent != nullptr && ecma_get_object_prototype(parent) != nullptr) {
                    ecma_value_t parent_proto =
                        ecma_op_object_get_by_magic_id(parent, LIT_MAGIC_STRING_prototype);
                    if (ecma_is_value_error(parent_proto)) {
                        ecma_free_pending_error();
                    } else if (ecma_is_value_object(parent_proto)) {
                        ecma_set_object_prototype(proto,
                                                  ecma_get_object_from_value(ctx, parent_proto));
                        ecma_set_object_prototype(ctor, parent);
                        prv_free(ctx, parent_proto);
                    } else if (ecma_get_object_type(parent) == ECMA_OBJECT_TYPE_BOUND_FUNCTION) {
                        prv_free(ctx, parent_proto);
                        ecma_raise_type_error(
                            "Class extends value does not have valid prototype property.");
                        goto error;
                    } else {
                        prv_free(ctx, parent_proto);
                    }
                }
                continue;
            }
            case VM_OC_PUSH_IMPLICIT_CTOR:
                result = ecma_make_object_value(ctx, ecma_op_create_external_function_object(
                                                         ecma_op_implicit_constructor_handler));
                break;
            case VM_OC_SET_CLASS_CONSTRUCTOR: {
                uint32_t index = prv_read_index_enc(full, &pc);
                const ecma_compiled_code_t *child =
                    prv_child_code(code_p, frame->literal_start_p[index]);
                ecma_object_t *func = ecma_op_create_function_object(frame->lex_env_p, child);
                ((ecma_compiled_code_t *)child)->status_flags |= CBC_CODE_FLAGS_CLASS_CONSTRUCTOR;
                prv_free(ctx, stack_top[-2]);
                stack_top[-2] = ecma_make_object_value(ctx, func);
                continue;
            }
            case VM_OC_INHERIT_IMPLICIT_CTOR: {
                ecma_object_t *parent = ecma_op_class_find_parent(frame->lex_env_p);
                if (parent == nullptr) continue;
                ecma_object_t *bound = ecma_op_create_bound_function_object(
                    parent, ECMA_VALUE_IMPLICIT_CONSTRUCTOR, nullptr, 0);
                ecma_set_object_prototype(
                    bound,
                    ecma_get_object_prototype(ecma_get_object_from_value(ctx, stack_top[-2])));
                prv_free(ctx, stack_top[-2]);
                stack_top[-2] = ecma_make_object_value(ctx, bound);
                continue;
            }
            case VM_OC_CLASS_EXPR_CONTEXT_END: {
                ecma_value_t top = *--stack_top;
                prv_context_abort(frame, &stack_top);
                *stack_top++ = top;
                continue;
            }
            case VM_OC_CLASS_EVAL:
                ctx->status_flags = (ctx->status_flags & 0x00ffffffu) | ECMA_STATUS_DIRECT_EVAL |
                                    ((uint32_t)*pc++ << 24);
                continue;
            case VM_OC_SUPER_RECEIVER: {
                ecma_value_t *slot = opcode == VM_EXT + CBC_EXT_SUPER_CALL_RECEIVER
                                         ? &stack_top[-3]
                                         : &stack_top[-1];
                ecma_value_t this_value = ecma_op_class_this_binding_get(frame->lex_env_p);
                if (ecma_is_value_undefined(this_value))
                    this_value = prv_copy(ctx, frame->this_binding);
                prv_free(ctx, *slot);
                *slot = this_value;
                continue;
            }
            case VM_OC_PUSH_SUPER:
            case VM_OC_PUSH_SUPER_PROTOTYPE: {
                ecma_object_t *parent = ecma_op_class_find_parent(frame->lex_env_p);
                bool bound = ecma_op_class_this_binding_is_bound(frame->lex_env_p);
                if (opcode == VM_EXT + CBC_EXT_PUSH_SUPER_CONSTRUCTOR && bound) {
                    ecma_raise_reference_error("Super constructor may only be called once.");
                    goto error;
                }
                if (opcode == VM_EXT + CBC_EXT_PUSH_CONSTRUCTOR_SUPER_PROTOTYPE && !bound) {
                    ecma_raise_reference_error(
                        "Must call super constructor in derived class before accessing 'super'.");
                    goto error;
                }
                if (parent == nullptr) {
                    ecma_raise_reference_error("Undefined reference.");
                    goto error;
                }
                if (group == VM_OC_PUSH_SUPER) {
                    ecma_ref_object(parent);
                    *stack_top++ = ecma_make_object_value(ctx, parent);
                } else {
                    ecma_value_t proto =
                        ecma_op_object_get_by_magic_id(parent, LIT_MAGIC_STRING_prototype);
                    if (ecma_is_value_error(proto)) goto error;
                    *stack_top++ = proto;
                }
                continue;
            }
            case VM_OC_PUSH_CONSTRUCTOR_THIS:
                if (!ecma_op_class_this_binding_is_bound(frame->lex_env_p)) {
                    ecma_raise_reference_error("Must call super constructor in derived class "
                                               "before accessing 'this' or returning from it.");
                    goto error;
                }
                result = ecma_op_class_this_binding_get(frame->lex_env_p);
                break;
            case VM_OC_CONSTRUCTOR_RET:
                if (ecma_is_value_object(left)) {
                    result = left;
                    left = ECMA_VALUE_EMPTY;
                    goto do_return;
                }
                if (!ecma_is_value_undefined(left)) {
                    ecma_raise_type_error("Derived constructors may only return object or "
                                          "undefined.");
                    goto error;
                }
                if (!ecma_op_class_this_binding_is_bound(frame->lex_env_p)) {
                    ecma_raise_reference_error("Must call super constructor in derived class "
                                               "before returning from derived constructor");
                    goto error;
                }
                result = ecma_op_class_this_binding_get(frame->lex_env_p);
                goto do_return;
            case VM_OC_STATEMENT_MARK_A:
            case VM_OC_STATEMENT_MARK_B:
                frame->byte_code_p = instr;
                continue;
            default:
                // Prologue opcodes out of place, reserved and end markers.
                quoll_fatal(ERR_DISABLED_BYTE_CODE);
            }
        }
        if (lent & 1) left = ECMA_VALUE_EMPTY;
        if (lent & 2) right = ECMA_VALUE_EMPTY;
        prv_free(ctx, left);
        prv_free(ctx, right);
        left = right = ECMA_VALUE_EMPTY;

    store:
        if (dw & VM_OC_PUT_IDENT) {
            uint32_t index = prv_read_index_enc(full, &pc);
            if (index < info.register_end && !(dw & (VM_OC_PUT_STACK | VM_OC_PUT_BLOCK))) {
                // The result goes nowhere else: it moves into the register without a copy.
                ecma_value_t old = registers[index];
                registers[index] = result;
                prv_free(ctx, old);
                result = ECMA_VALUE_EMPTY;
                continue;
            }
            ecma_value_t status = prv_put_ident(frame, &info, index, result);
            if (ecma_is_value_error(status)) {
                prv_free(ctx, result);
                result = ECMA_VALUE_EMPTY;
                goto error;
            }
        } else if (dw & VM_OC_PUT_REFERENCE) {
            ecma_value_t name = *--stack_top;
            ecma_value_t base = *--stack_top;
            ecma_value_t status = prv_put_reference(frame, base, name, result, is_strict);
            if (ecma_is_value_error(status)) {
                prv_free(ctx, result);
                result = ECMA_VALUE_EMPTY;
                goto error;
            }
        }
        stack_top = prv_put_result(ctx, frame, stack_top, result, dw & VM_OC_PUT_STACK,
                                   dw & VM_OC_PUT_BLOCK);
        result = ECMA_VALUE_EMPTY;
        continue;

    do_return:
        if (lent & 1) left = ECMA_VALUE_EMPTY;
        if (lent & 2) right = ECMA_VALUE_EMPTY;
        lent = 0;
        prv_free(ctx, left);
        prv_free(ctx, right);
        left = right = ECMA_VALUE_EMPTY;
        {
            ecma_value_t *context_top = registers + info.register_end + frame->context_depth;
            while (stack_top > context_top) prv_free(ctx, *--stack_top);
        }
        if (frame->context_depth == 0 || !prv_find_finally(frame, &stack_top, VM_FIND_RETURN, 0)) {
            prv_free(ctx, frame->block_result);
            frame->block_result = ECMA_VALUE_UNDEFINED;
            frame->stack_top_p = stack_top;
            return result;
        }
        stack_top[-2] = result;
        pc = frame->byte_code_p;
        continue;

    error:
        if (lent & 1) left = ECMA_VALUE_EMPTY;
        if (lent & 2) right = ECMA_VALUE_EMPTY;
        lent = 0;
        prv_free(ctx, left);
        prv_free(ctx, right);
        left = right = ECMA_VALUE_EMPTY;
        {
            ecma_value_t *context_top = registers + info.register_end + frame->context_depth;
            while (stack_top > context_top) prv_free(ctx, *--stack_top);
        }
        frame->byte_code_p = instr;
        if (frame->context_depth == 0) {
            frame->stack_top_p = stack_top;
            return ECMA_VALUE_ERROR;
        }
        if (!(ctx->status_flags & ECMA_STATUS_EXCEPTION)) {
            while (frame->context_depth > 0) prv_context_abort(frame, &stack_top);
            frame->stack_top_p = stack_top;
            return ECMA_VALUE_ERROR;
        }
        if (!prv_find_finally(frame, &stack_top, VM_FIND_THROW, 0)) {
            frame->stack_top_p = stack_top;
            return ECMA_VALUE_ERROR;
        }
        {
            ecma_value_t exception = ctx->error_value;
            ctx->error_value = ECMA_VALUE_UNDEFINED;
            ctx->status_flags &= ~ECMA_STATUS_EXCEPTION;
            pc = frame->byte_code_p;
            if (prv_context_type(stack_top[-1]) == VM_CONTEXT_CATCH) {
                // The catch block starts by storing the exception into its parameter.
                const uint8_t *p = pc;
                uint32_t store_op = *p++;
                if (store_op == CBC_EXT_OPCODE) store_op = VM_EXT + *p++;
                uint32_t param = prv_read_index_enc(full, &p);
                ecma_object_t *env = ecma_create_decl_lex_env(frame->lex_env_p);
                if (param >= info.register_end && param < info.ident_end)
                    ecma_op_create_mutable_binding(
                        env, ecma_get_string_from_value(ctx, frame->literal_start_p[param]), false);
                frame->lex_env_p = env;
                *stack_top++ = exception;
            } else {
                stack_top[-2] = exception;
            }
        }
        continue;
    }
}

#undef VM_FAST_DISPATCH

// Declares a variable of the frame's code in its environment unless a binding of the name is
// there. Eval code run by a named function expression may declare the function's own name,
// the one immutable binding of a declarative environment that sloppy eval code can reach: its
// variable hides that name, so the binding becomes a deletable variable holding undefined.
void prv_declare_var(vm_frame_ctx_t *frame, ecma_string_t *name) {
    ecma_object_t *env = frame->lex_env_p;
    if (frame->is_eval_code && ecma_get_lex_env_type(env) == ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE) {
        ecma_property_t *prop = ecma_find_named_property(env, name);
        if (prop != nullptr && ecma_property_get_type(*prop) == ECMA_PROPERTY_TYPE_NAMEDDATA &&
            !ecma_is_property_writable(*prop)) {
            ecma_named_data_property_assign_value(env, ecma_property_value_ptr(prop),
                                                  ECMA_VALUE_UNDEFINED);
            ecma_set_property_writable_attr(prop, true);
            ecma_set_property_configurable_attr(prop, true);
            return;
        }
    }
    if (ecma_op_has_binding(env, name)) return;
    ecma_value_t status = ecma_op_create_mutable_binding(env, name, frame->is_eval_code);
    if (ecma_is_value_error(status)) ecma_free_pending_error();
}

// Runs the declaration prologue: variables, functions and parameters copied into names.
void prv_prologue(vm_frame_ctx_t *frame, const vm_code_info_t *info, ecma_object_t *callee_p) {
    const ecma_compiled_code_t *code_p = frame->bytecode_header_p;
    const uint8_t *pc = frame->byte_code_p;
    for (;;) {
        uint8_t opcode = *pc;
        if (opcode == CBC_DEFINE_VARS) {
            pc++;
            uint32_t last = prv_read_index(code_p, &pc);
            for (uint32_t i = info->register_end; i <= last; i++) {
                prv_declare_var(frame, ecma_get_string_from_value(frame->literal_start_p[i]));
            }
        } else if (opcode == CBC_INITIALIZE_VAR || opcode == CBC_INITIALIZE_VARS) {
            pc++;
            uint32_t first = prv_read_index(code_p, &pc);
            uint32_t last = opcode == CBC_INITIALIZE_VARS ? prv_read_index(code_p, &pc) : first;
            for (uint32_t i = first; i <= last; i++) {
                uint32_t value_index = prv_read_index(code_p, &pc);
                ecma_value_t value;
                bool is_self = false;
                if (value_index < info->register_end) {
                    value = prv_copy(frame->registers_p[value_index]);
                } else if (value_index >= info->const_literal_end) {
                    ecma_value_t entry = frame->literal_start_p[value_index];
                    is_self = prv_child_code(code_p, entry) == code_p;
                    if (is_self) {
                        // A named function expression names itself: its own object is the
                        // callee, found as the immutable binding made by the call.
                        value = ECMA_VALUE_EMPTY;
                    } else {
                        value = vm_construct_literal_object(frame, entry);
                    }
                } else {
                    value = prv_get_literal(frame, info, value_index);
                    if (ecma_is_value_error(value)) {
                        ecma_free_pending_error();
                        value = ECMA_VALUE_UNDEFINED;
                    }
                }
                if (i < info->register_end) {
                    prv_assign_register(&frame->registers_p[i], value);
                    prv_free(value);
                    continue;
                }
                ecma_string_t *name = ecma_get_string_from_value(frame->literal_start_p[i]);
                if (is_self) {
                    if (callee_p != nullptr && !ecma_op_has_binding(frame->lex_env_p, name))
                        ecma_op_create_immutable_binding(frame->lex_env_p, name,
                                                         ecma_make_object_value(callee_p));
                    continue;
                }
                prv_declare_var(frame, name);
                ecma_value_t status =
                    ecma_op_set_mutable_binding(frame->lex_env_p, name, value, info->is_strict);
                if (ecma_is_value_error(status)) ecma_free_pending_error();
                prv_free(value);
            }
        } else if (opcode == CBC_SET_BYTECODE_PTR) {
            pc++;
            const uint8_t *target;
            memcpy(&target, pc, sizeof(target));
            pc = target;
            frame->byte_code_start_p = target;
        } else {
            break;
        }
    }
    frame->byte_code_p = pc;
}

// A script function, which is always a constructor: answered without the general test, which
// finds the context again.
inline bool prv_is_script_constructor(quoll_context_t *ctx, ecma_value_t value) {
    if (!ecma_is_value_object(value)) return false;
    ecma_object_t *obj = ecma_get_object_from_value(ctx, value);
    return !ecma_is_lexical_environment(obj) &&
           ecma_get_object_type(obj) == ECMA_OBJECT_TYPE_FUNCTION &&
           !ecma_get_object_is_builtin(obj);
}

// Performs the call, construct or super call that vm_loop handed over.
QUOLL_HOT void prv_perform_call(quoll_context_t *ctx, vm_frame_ctx_t *frame) {
    const uint8_t *pc = frame->byte_code_p;
    uint32_t opcode = *pc++;
    if (opcode == CBC_EXT_OPCODE) opcode = VM_EXT + *pc++;
    ecma_value_t *stack_top = frame->stack_top_p;
    ecma_value_t result;
    if (frame->call_operation == 1) {
        uint32_t count = opcode < CBC_CALL0 ? *pc : (opcode - CBC_CALL0) / 6;
        bool is_prop = ((opcode - CBC_CALL) % 6) >= 3;
        ecma_value_t *args = stack_top - count;
        ecma_value_t func = args[-1];
        ecma_value_t *lowest = args - 1;
        ecma_value_t this_value = ECMA_VALUE_UNDEFINED;
        bool release_this = false;
        if (is_prop) {
            lowest = args - 3;
            ecma_value_t base = lowest[0];
            if (base == VM_REGISTER_MARKER) {
                lowest[1] = ECMA_VALUE_UNDEFINED;
            } else if (ecma_is_value_object(base) &&
                       ecma_is_lexical_environment(ecma_get_object_from_value(ctx, base))) {
                this_value = ecma_op_implicit_this_value(ecma_get_object_from_value(ctx, base));
                release_this = true;
            } else {
                this_value = base;
            }
        }
        if (!ecma_is_value_object(func) ||
            !ecma_op_object_is_callable(ecma_get_object_from_value(ctx, func))) {
            result = ecma_raise_type_error("Expected a function.");
        } else {
            ecma_object_t *func_obj = ecma_get_object_from_value(ctx, func);
            ecma_object_type_t type = ecma_get_object_type(func_obj);
            if (type == ECMA_OBJECT_TYPE_ARROW_FUNCTION ||
                (type == ECMA_OBJECT_TYPE_FUNCTION && !ecma_get_object_is_builtin(func_obj))) {
                if (count != 0) ctx->vm_handed_args_p = args;
                result = ecma_op_function_call_script(ctx, func_obj, this_value, args, count);
                ctx->vm_handed_args_p = nullptr;
            } else
                result = ecma_op_function_call(func_obj, this_value, args, count);
        }
        ctx->status_flags &= ~ECMA_STATUS_DIRECT_EVAL;
        if (release_this) prv_free(ctx, this_value);
        for (ecma_value_t *p = lowest; p < stack_top; p++) prv_free(ctx, *p);
        *lowest = result;
        frame->stack_top_p = lowest + 1;
    } else if (frame->call_operation == 3) {
        uint32_t count = opcode == CBC_NEW ? *pc : opcode - CBC_NEW0;
        ecma_value_t *args = stack_top - count;
        ecma_value_t ctor = args[-1];
        if (!prv_is_script_constructor(ctx, ctor) && !ecma_is_constructor(ctor)) {
            result = ecma_raise_type_error("Expected a constructor.");
        } else {
            // A script constructor takes its arguments as a call does; a built-in, bound or
            // host constructor is given them to read.
            ecma_object_t *ctor_obj = ecma_get_object_from_value(ctx, ctor);
            if (count != 0 && ecma_get_object_type(ctor_obj) == ECMA_OBJECT_TYPE_FUNCTION &&
                !ecma_get_object_is_builtin(ctor_obj))
                ctx->vm_handed_args_p = args;
            result = ecma_op_function_construct(ctor_obj, ECMA_VALUE_UNDEFINED, args, count);
            ctx->vm_handed_args_p = nullptr;
        }
        for (ecma_value_t *p = args - 1; p < stack_top; p++) prv_free(ctx, *p);
        args[-1] = result;
        frame->stack_top_p = args;
    } else {
        uint32_t count = *pc;
        ecma_value_t *args = stack_top - count;
        ecma_value_t parent = args[-1];
        if (!ecma_is_constructor(parent)) {
            result = ecma_raise_type_error("Class extends value is not a constructor.");
        } else {
            ecma_value_t this_value = ecma_op_class_this_binding_get(frame->lex_env_p);
            result = ecma_op_function_construct(ecma_get_object_from_value(ctx, parent), this_value,
                                                args, count);
            if (ecma_is_value_object(result)) {
                if (result != this_value && ecma_is_value_object(this_value))
                    ecma_op_set_prototype_from(ecma_get_object_from_value(ctx, result),
                                               ecma_get_object_from_value(ctx, this_value));
                ecma_op_class_this_binding_set(frame->lex_env_p, result, true);
                prv_assign_register(&frame->this_binding, result);
            }
            prv_free(ctx, this_value);
        }
        for (ecma_value_t *p = args - 1; p < stack_top; p++) prv_free(ctx, *p);
        args[-1] = result;
        frame->stack_top_p = args;
        // The super call's result is taken like that of a call.
    }
}

inline __attribute__((always_inline)) ecma_value_t
vm_execute(quoll_context_t *ctx, vm_frame_ctx_t *frame, uint32_t argument_end,
           const ecma_value_t *args, uint32_t count) {
    vm_code_info_t info;
    prv_code_info(frame, &info);
    uint32_t register_end = info.register_end;
    uint32_t filled = count < argument_end ? count : argument_end;
    ecma_value_t *registers = frame->registers_p;
    if (filled != 0) {
        ecma_value_t *handed = ctx->vm_handed_args_p;
        if (handed == args) {
            // The caller's own slots: the values move, which spares a copy (a new block for a
            // number) and its release when the caller drops its arguments.
            ctx->vm_handed_args_p = nullptr;
            for (uint32_t i = 0; i < filled; i++) {
                registers[i] = handed[i];
                handed[i] = ECMA_VALUE_UNDEFINED;
            }
        } else {
            for (uint32_t i = 0; i < filled; i++) registers[i] = prv_copy(ctx, args[i]);
        }
    }
    for (uint32_t i = filled; i < register_end; i++) registers[i] = ECMA_VALUE_UNDEFINED;
    frame->stack_top_p = registers + register_end;
    ctx->status_flags &= ~ECMA_STATUS_DIRECT_EVAL;
    frame->prev_context_p = (vm_frame_ctx_t *)ctx->vm_top_context_p;
    ctx->vm_top_context_p = frame;
    ecma_object_t *callee_p = ctx->vm_callee_p;
    ctx->vm_callee_p = nullptr;
    // Most functions begin with a statement: the prologue is looked for only when the code
    // begins with one of its instructions.
    uint8_t first = *frame->byte_code_p;
    if (first == CBC_DEFINE_VARS || first == CBC_INITIALIZE_VAR || first == CBC_INITIALIZE_VARS ||
        first == CBC_SET_BYTECODE_PTR)
        prv_prologue(frame, &info, callee_p);

    ecma_value_t result = vm_loop(ctx, frame);
    for (uint32_t i = 0; i < register_end; i++) prv_free(ctx, registers[i]);
    prv_free(ctx, frame->block_result);
    ctx->vm_top_context_p = frame->prev_context_p;
    return result;
}

// Fills every field of a frame but its registers.
inline __attribute__((always_inline)) void
prv_frame_init(vm_frame_ctx_t *frame, const ecma_compiled_code_t *code_p,
               const cbc_arguments_t &header, ecma_value_t this_binding, ecma_object_t *lex_env_p,
               uint32_t flags) {
    const ecma_value_t *literal_table = ecma_compiled_code_literal_table(code_p);
    frame->bytecode_header_p = code_p;
    frame->byte_code_p =
        (const uint8_t *)(literal_table + (header.literal_end - header.register_end));
    frame->byte_code_start_p = (const uint8_t *)code_p;
    frame->registers_p = nullptr;
    frame->stack_top_p = nullptr;
    frame->literal_start_p = literal_table - header.register_end;
    frame->lex_env_p = lex_env_p;
    frame->prev_context_p = nullptr;
    frame->this_binding = this_binding;
    frame->block_result = ECMA_VALUE_UNDEFINED;
    frame->context_depth = 0;
    frame->is_eval_code = (flags & VM_RUN_DIRECT_EVAL) ? 1 : 0;
    frame->call_operation = 0;
    frame->register_end = header.register_end;
    frame->ident_end = header.ident_end;
    frame->const_literal_end = header.const_literal_end;
    frame->is_strict = (code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE) ? 1 : 0;
    frame->full_literal_encoding =
        (code_p->status_flags & CBC_CODE_FLAGS_FULL_LITERAL_ENCODING) ? 1 : 0;
}

// Registers and value stack of a frame: never empty, so that alloca gets a real size.
inline uint32_t prv_frame_slots(const cbc_arguments_t &header) {
    uint32_t slots = (uint32_t)header.register_end + header.stack_limit;
    return slots == 0 ? 1 : slots;
}

// Runs a call of a script function whose code runs in the scope it closes over (no environment
// of its own, no arguments object, no class constructor), with an object or nothing as this:
// the frame is laid out here, without the general call's dispatch on the kind of function and
// of this, and the arguments move from the caller's slots into the registers. The caller's
// slots keep the function, its scope and this alive for the call, so that none of them takes
// a reference of its own.
inline __attribute__((always_inline)) ecma_value_t
prv_call_plain(quoll_context_t *ctx, ecma_object_t *func_obj, const ecma_compiled_code_t *code_p,
               ecma_object_t *env_p, ecma_value_t this_value, ecma_value_t *args, uint32_t count) {
    // Sloppy code sees the global object for a missing this; the context holds it for ever.
    if (!ecma_is_value_object(this_value) && !(code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE))
        this_value = ecma_make_object_value(ctx, ctx->builtin_objects[ECMA_BUILTIN_ID_GLOBAL]);
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    if (!prv_spend_budget(ctx) || !ecma_op_enter_native_call_in(ctx)) return ECMA_VALUE_ERROR;
    vm_frame_ctx_t frame;
    prv_frame_init(&frame, code_p, header, this_value, env_p, 0);
    frame.registers_p = (ecma_value_t *)alloca(prv_frame_slots(header) * sizeof(ecma_value_t));
    ctx->vm_callee_p = func_obj;
    if (count != 0) ctx->vm_handed_args_p = args;
    ecma_value_t result = vm_execute(ctx, &frame, header.argument_end, args, count);
    ctx->vm_handed_args_p = nullptr;
    ctx->vm_call_depth--;
    return result;
}

// The scope a script function runs in when prv_call_plain can run it (not a class
// constructor, no environment of its own); null for any other.
inline ecma_object_t *prv_plain_scope(quoll_context_t *ctx, const ecma_script_function_t *script) {
    const ecma_compiled_code_t *code_p = script->code_p;
    if ((code_p->status_flags & CBC_CODE_FLAGS_CLASS_CONSTRUCTOR) ||
        ecma_op_code_needs_own_env(code_p))
        return nullptr;
    return (ecma_object_t *)qmem_decompress_pointer(ctx, script->scope_cp);
}

// A built-in called: straight to its dispatcher, as [[Call]] would go. A Math routine on
// numbers runs here at once, its result in the block of a number argument the caller would
// drop (the argument's slot is then left undefined).
__attribute__((noinline)) ecma_value_t prv_call_builtin(quoll_context_t *ctx,
                                                        ecma_object_t *func_obj,
                                                        ecma_value_t this_value, ecma_value_t *args,
                                                        uint32_t count) {
    const ecma_built_in_props_t *props =
        (const ecma_built_in_props_t *)((const uint8_t *)func_obj + sizeof(ecma_object_t));
    double n;
    if (props->id == ECMA_BUILTIN_ID_MATH && props->routine_id >= ECMA_BUILTIN_ROUTINE_ID_START &&
        ecma_builtin_math_on_numbers(props->routine_id, args, count, &n)) {
        ecma_value_t spare = ECMA_VALUE_EMPTY;
        for (uint32_t i = 0; i < count; i++) {
            if (ecma_is_value_float_number(args[i])) {
                spare = args[i];
                break;
            }
        }
        ecma_value_t result = prv_number_result(ctx, n, spare);
        if (result == spare) {
            for (uint32_t i = 0; i < count; i++)
                if (args[i] == spare) args[i] = ECMA_VALUE_UNDEFINED;
        }
        return result;
    }
    if (!ecma_op_enter_native_call_in(ctx)) return ECMA_VALUE_ERROR;
    ecma_value_t result = ecma_builtin_dispatch_call(func_obj, this_value, args, count);
    ctx->vm_call_depth--;
    return result;
}

// Runs a call that vm_loop found with its this value: a plain script function (see
// prv_call_plain) at once, another script or arrow function with its arguments handed over from
// the caller's slots, and any other callable through [[Call]]. False, with nothing done, when
// the callee cannot be called.
QUOLL_HOT __attribute__((noinline)) bool prv_call_fast(quoll_context_t *ctx, ecma_value_t func,
                                                       ecma_value_t this_value, ecma_value_t *args,
                                                       uint32_t count, ecma_value_t *result_p) {
    if (!ecma_is_value_object(func)) return false;
    ecma_object_t *func_obj = ecma_get_object_from_value(ctx, func);
    uint32_t kind = func_obj->type_flags_refs &
                    (ECMA_OBJECT_TYPE_MASK | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV);
    if (kind == ECMA_OBJECT_TYPE_FUNCTION) {
        const ecma_script_function_t *script = (const ecma_script_function_t *)func_obj;
        ecma_object_t *env_p = nullptr;
        if ((ecma_is_value_object(this_value) || ecma_is_value_undefined(this_value)) &&
            (env_p = prv_plain_scope(ctx, script)) != nullptr) {
            *result_p =
                prv_call_plain(ctx, func_obj, script->code_p, env_p, this_value, args, count);
            return true;
        }
    } else if (kind == (ECMA_OBJECT_TYPE_FUNCTION | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV)) {
        *result_p = prv_call_builtin(ctx, func_obj, this_value, args, count);
        return true;
    } else if (kind != ECMA_OBJECT_TYPE_ARROW_FUNCTION) {
        if (!ecma_op_object_is_callable(func_obj)) return false;
        *result_p = ecma_op_function_call(func_obj, this_value, args, count);
        return true;
    }
    if (count != 0) ctx->vm_handed_args_p = args;
    *result_p = ecma_op_function_call_script(ctx, func_obj, this_value, args, count);
    ctx->vm_handed_args_p = nullptr;
    return true;
}

// Runs a construct with a script function that prv_call_plain can run, whose prototype
// property is stored and holds an object: the new object gets that prototype, and the
// function runs on it as [[Construct]] runs it (two nesting levels, the construct's and the
// call's). False, with nothing done, for any other constructor.
QUOLL_HOT __attribute__((noinline)) bool prv_construct_fast(quoll_context_t *ctx, ecma_value_t ctor,
                                                            ecma_value_t *args, uint32_t count,
                                                            ecma_value_t *result_p) {
    if (!ecma_is_value_object(ctor)) return false;
    ecma_object_t *func_obj = ecma_get_object_from_value(ctx, ctor);
    uint32_t kind = func_obj->type_flags_refs &
                    (ECMA_OBJECT_TYPE_MASK | ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV);
    if (kind != ECMA_OBJECT_TYPE_FUNCTION) return false;
    const ecma_script_function_t *script = (const ecma_script_function_t *)func_obj;
    ecma_object_t *env_p = prv_plain_scope(ctx, script);
    if (env_p == nullptr) return false;
    ecma_property_t *proto_prop =
        ecma_find_named_property(ctx, func_obj, ecma_get_magic_string(LIT_MAGIC_STRING_prototype));
    if (proto_prop == nullptr ||
        ecma_property_get_type(*proto_prop) != ECMA_PROPERTY_TYPE_NAMEDDATA ||
        !ecma_is_value_object(*ecma_property_value_ptr(proto_prop)))
        return false;
    ecma_object_t *this_obj = ecma_op_create_object_object_noarg_and_set_prototype(
        ecma_get_object_from_value(ctx, *ecma_property_value_ptr(proto_prop)));
    ecma_value_t this_value = ecma_make_object_value(ctx, this_obj);
    ecma_value_t result;
    if (!ecma_op_enter_native_call_in(ctx)) {
        result = ECMA_VALUE_ERROR;
    } else {
        result = prv_call_plain(ctx, func_obj, script->code_p, env_p, this_value, args, count);
        ctx->vm_call_depth--;
    }
    if (ecma_is_value_error(result) || ecma_is_value_object(result)) {
        ecma_deref_object(this_obj);
    } else {
        prv_free(ctx, result);
        result = this_value;
    }
    *result_p = result;
    return true;
}

} // namespace

ecma_value_t vm_run(const ecma_compiled_code_t *code_p, ecma_value_t this_binding,
                    ecma_object_t *lex_env_p, uint32_t flags, const ecma_value_t *args,
                    uint32_t count) {
    return vm_run_in(quoll_port_get_current_context(), code_p, this_binding, lex_env_p, flags, args,
                     count);
}

QUOLL_HOT ecma_value_t vm_run_in(quoll_context_t *ctx, const ecma_compiled_code_t *code_p,
                                 ecma_value_t this_binding, ecma_object_t *lex_env_p,
                                 uint32_t flags, const ecma_value_t *args, uint32_t count) {
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    uint32_t slots = prv_frame_slots(header);
    if (!prv_spend_budget(ctx) || !ecma_op_enter_native_call_in(ctx)) return ECMA_VALUE_ERROR;
    vm_frame_ctx_t frame;
    prv_frame_init(&frame, code_p, header, this_binding, lex_env_p, flags);
    frame.registers_p = (ecma_value_t *)alloca(slots * sizeof(ecma_value_t));
    ecma_value_t result = vm_execute(ctx, &frame, header.argument_end, args, count);
    ctx->vm_call_depth--;
    return result;
}

void vm_repeat_init(vm_repeat_t *repeat_p, const ecma_compiled_code_t *code_p,
                    ecma_object_t *callee_p, ecma_value_t this_binding, ecma_object_t *lex_env_p) {
    cbc_arguments_t header;
    ecma_compiled_code_get_arguments(code_p, &header);
    prv_frame_init(&repeat_p->frame, code_p, header, this_binding, lex_env_p, 0);
    repeat_p->ctx = quoll_port_get_current_context();
    repeat_p->callee_p = callee_p;
    repeat_p->slots = prv_frame_slots(header);
    repeat_p->argument_end = header.argument_end;
}

ecma_value_t vm_repeat_run(const vm_repeat_t *repeat_p, const ecma_value_t *args, uint32_t count) {
    quoll_context_t *ctx = repeat_p->ctx;
    if (!prv_spend_budget(ctx)) return ECMA_VALUE_ERROR;
    vm_frame_ctx_t frame = repeat_p->frame;
    frame.registers_p = (ecma_value_t *)alloca(repeat_p->slots * sizeof(ecma_value_t));
    ctx->vm_callee_p = repeat_p->callee_p;
    return vm_execute(ctx, &frame, repeat_p->argument_end, args, count);
}

ecma_value_t vm_run_global(const ecma_compiled_code_t *code_p) {
    ecma_object_t *global = ecma_builtin_get(ECMA_BUILTIN_ID_GLOBAL);
    ecma_value_t result = vm_run(code_p, ecma_make_object_value(global),
                                 ecma_get_global_environment(), 0, nullptr, 0);
    ecma_deref_object(global);
    return result;
}

ecma_value_t vm_run_eval(ecma_compiled_code_t *code_p, uint32_t parse_opts) {
    quoll_context_t *ctx = quoll_port_get_current_context();
    vm_frame_ctx_t *current = (vm_frame_ctx_t *)ctx->vm_top_context_p;
    ecma_value_t this_binding;
    ecma_object_t *env;
    if ((parse_opts & VM_RUN_DIRECT_EVAL) && current != nullptr) {
        this_binding = prv_copy(current->this_binding);
        env = current->lex_env_p;
    } else {
        ecma_object_t *global = ecma_builtin_get(ECMA_BUILTIN_ID_GLOBAL);
        this_binding = ecma_make_object_value(global);
        env = ecma_get_global_environment();
    }
    ecma_ref_object(env);
    if (code_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE) {
        ecma_object_t *strict_env = ecma_create_decl_lex_env(env);
        ecma_deref_object(env);
        env = strict_env;
    }
    ecma_value_t result =
        vm_run(code_p, this_binding, env, parse_opts & VM_RUN_DIRECT_EVAL, nullptr, 0);
    ecma_deref_object(env);
    prv_free(this_binding);
    if (!(code_p->status_flags & CBC_CODE_FLAGS_STATIC_FUNCTION)) ecma_bytecode_deref(code_p);
    return result;
}

bool vm_spend_exec_budget(void) {
    return prv_spend_budget(quoll_port_get_current_context());
}

void vm_request_stop(void) {
    g_stop_requested.store(true, std::memory_order_relaxed);
}

void vm_clear_stop_request(void) {
    g_stop_requested.store(false, std::memory_order_relaxed);
}

bool vm_is_strict_mode(void) {
    vm_frame_ctx_t *frame = (vm_frame_ctx_t *)QUOLL_CONTEXT(vm_top_context_p);
    return frame != nullptr &&
           (frame->bytecode_header_p->status_flags & CBC_CODE_FLAGS_STRICT_MODE) != 0;
}

bool vm_is_direct_eval_form_call(void) {
    return (QUOLL_CONTEXT(status_flags) & ECMA_STATUS_DIRECT_EVAL) != 0;
}

void vm_frame_get_location(const vm_frame_ctx_t *frame_p, uint32_t *line_p, uint32_t *column_p) {
    const ecma_compiled_code_t *code_p = frame_p->bytecode_header_p;
    uint32_t offset = (uint32_t)(frame_p->byte_code_p - (const uint8_t *)code_p);
    if (!vm_code_find_location(code_p, offset, line_p, column_p)) {
        *line_p = 0;
        *column_p = 0;
    }
}

ecma_value_t ecma_op_eval_chars_buffer(const lit_utf8_byte_t *source_p, size_t size,
                                       uint32_t parse_opts) {
    ecma_compiled_code_t *code_p = nullptr;
    uint32_t opts = parse_opts;
    if ((parse_opts & VM_RUN_DIRECT_EVAL) && vm_is_strict_mode()) opts |= PARSER_OPTION_STRICT_MODE;
    ecma_value_t status =
        parser_parse_script(nullptr, 0, source_p, size, opts & PARSER_OPTION_STRICT_MODE, &code_p);
    if (ecma_is_value_error(status)) return status;
    return vm_run_eval(code_p, parse_opts);
}

ecma_value_t ecma_op_eval(ecma_value_t source, uint32_t parse_opts) {
    if (!ecma_is_value_string(source)) return prv_copy(source);
    lit_utf8_size_t size;
    uint8_t flags = 0;
    const lit_utf8_byte_t *chars =
        ecma_string_get_chars(ecma_get_string_from_value(source), &size, &flags);
    ecma_value_t result = ecma_op_eval_chars_buffer(chars, size, parse_opts);
    ecma_string_free_chars(chars, size, flags);
    return result;
}

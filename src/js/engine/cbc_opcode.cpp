// Byte-code opcodes: the operand and stack-effect flag tables and the opcode names.
#include "js/engine/cbc_opcode.h"

namespace {

// The operand kinds of the list's rows.
constexpr uint8_t CBC_ARGS_NONE = 0;
constexpr uint8_t CBC_ARGS_LIT = CBC_HAS_LITERAL_ARG;
constexpr uint8_t CBC_ARGS_LIT2 = CBC_HAS_LITERAL_ARG | CBC_HAS_LITERAL_ARG2;
constexpr uint8_t CBC_ARGS_LIT3 = CBC_HAS_LITERAL_ARG2;
constexpr uint8_t CBC_ARGS_BYTE = CBC_HAS_BYTE_ARG;
constexpr uint8_t CBC_ARGS_LIT_BYTE = CBC_HAS_LITERAL_ARG | CBC_HAS_BYTE_ARG;
constexpr uint8_t CBC_ARGS_POP_BYTE = CBC_HAS_BYTE_ARG | CBC_POP_STACK_BYTE_ARG;
constexpr uint8_t CBC_ARGS_BRANCH = CBC_HAS_BRANCH_ARG;
constexpr uint8_t CBC_ARGS_BRANCH_FWD = CBC_HAS_BRANCH_ARG | CBC_FORWARD_BRANCH_ARG;

// Flag bytes: bits 0-4 the operands, bits 5-7 the stack effect plus its base.
constexpr uint8_t prv_flags(uint8_t operands, int32_t stack) {
    uint32_t effect = (uint32_t)(stack + CBC_STACK_ADJUST_BASE);
    return (uint8_t)(operands | effect << CBC_STACK_ADJUST_SHIFT);
}

} // namespace

constexpr uint8_t cbc_flags[] = {
#define CBC_OP(id, operands, stack, ...) prv_flags(CBC_ARGS_##operands, stack),
#include "js/engine/cbc_opcode_list.inc"
};

constexpr uint8_t cbc_ext_flags[] = {
#define CBC_EXT_OP(id, operands, stack, ...) prv_flags(CBC_ARGS_##operands, stack),
#include "js/engine/cbc_opcode_list.inc"
};

constexpr const char *cbc_names[] = {
#define CBC_OP(id, ...) #id,
#define CBC_OP_FORM(id, n, ...) #id,
#include "js/engine/cbc_opcode_list.inc"
};

constexpr const char *cbc_ext_names[] = {
#define CBC_EXT_OP(id, ...) #id,
#define CBC_EXT_OP_FORM(id, n, ...) #id,
#define CBC_EXT_OP_AS(id, name, ...) name,
#include "js/engine/cbc_opcode_list.inc"
};

namespace {

// A branch's three forms are one opcode: consecutive from a value whose low bits are 1, with
// one flag byte, so that the low bits of any of them are its offset length.
constexpr bool prv_branch_forms_line_up(const uint8_t *flags, uint32_t count) {
    for (uint32_t op = 0; op < count; op++) {
        if (!(flags[op] & CBC_HAS_BRANCH_ARG)) continue;
        uint32_t length = cbc_branch_offset_length((uint16_t)op);
        if (length == 0 || flags[op - length + 1] != flags[op]) return false;
        if (length == 1 && (op + 2 >= count || flags[op + 2] != flags[op])) return false;
    }
    return true;
}

// Every row's stack effect, basic and extended, to check that each fits its three bits.
constexpr int32_t prv_stack_effects[] = {
#define CBC_OP(id, operands, stack, ...) stack,
#define CBC_EXT_OP(id, operands, stack, ...) stack,
#include "js/engine/cbc_opcode_list.inc"
};

constexpr bool prv_stack_effects_fit() {
    constexpr int32_t kMost = (int32_t)(0xffu >> CBC_STACK_ADJUST_SHIFT) - CBC_STACK_ADJUST_BASE;
    for (int32_t stack : prv_stack_effects)
        if (stack < -CBC_STACK_ADJUST_BASE || stack > kMost) return false;
    return true;
}

// FNV-1a over every opcode's name and flag byte, basic then extended.
constexpr uint32_t prv_fold(uint32_t hash, uint8_t byte) {
    return (hash ^ byte) * 16777619u;
}
constexpr uint32_t prv_layout_fingerprint() {
    uint32_t hash = 2166136261u;
    for (uint32_t op = 0; op < CBC_OPCODE_COUNT; op++) {
        for (const char *c = cbc_names[op]; *c; c++) hash = prv_fold(hash, (uint8_t)*c);
        hash = prv_fold(hash, cbc_flags[op]);
    }
    for (uint32_t op = 0; op < CBC_EXT_OPCODE_COUNT; op++) {
        for (const char *c = cbc_ext_names[op]; *c; c++) hash = prv_fold(hash, (uint8_t)*c);
        hash = prv_fold(hash, cbc_ext_flags[op]);
    }
    return hash;
}

} // namespace

// Every table names exactly its opcode range; a missing row would shift the rest.
static_assert(sizeof(cbc_flags) == CBC_OPCODE_COUNT);
static_assert(sizeof(cbc_ext_flags) == CBC_EXT_OPCODE_COUNT);
static_assert(sizeof(cbc_names) / sizeof(cbc_names[0]) == CBC_OPCODE_COUNT);
static_assert(sizeof(cbc_ext_names) / sizeof(cbc_ext_names[0]) == CBC_EXT_OPCODE_COUNT);
static_assert(prv_branch_forms_line_up(cbc_flags, CBC_OPCODE_COUNT));
static_assert(prv_branch_forms_line_up(cbc_ext_flags, CBC_EXT_OPCODE_COUNT));
static_assert(prv_stack_effects_fit());

// A few values and flags that compiled code and the parser's arithmetic on the families rely on.
static_assert(CBC_PUSH_LITERAL == 40 && CBC_BIT_OR == 87 && CBC_MODULO == 147);
static_assert(CBC_CALL == 176 && CBC_ASSIGN == 200 && CBC_ADD_TO_REFERENCE == 215);
static_assert(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_0 == 28 && CBC_EXT_SUPER_CALL == 48);
static_assert(CBC_EXT_ADD_TO_REFERENCE_PUSH_RESULT == 59 && CBC_EXT_ADD_TO_REFERENCE_BLOCK == 81);
static_assert(CBC_ADD_TWO_LITERALS == CBC_ADD + CBC_BINARY_WITH_TWO_LITERALS);
static_assert(CBC_POST_DECR_IDENT_PUSH_RESULT ==
              CBC_POST_DECR + CBC_UNARY_LVALUE_WITH_IDENT + CBC_PUSH_RESULT_OFFSET);
static_assert(cbc_flags[CBC_JUMP_FORWARD] == 0x98 && cbc_flags[CBC_PUSH_THREE_LITERALS] == 0xe2);
static_assert(cbc_flags[CBC_CALL2_PROP] == 0x00 && cbc_ext_flags[CBC_EXT_CLASS_EVAL] == 0x84);

// Compiled code and stored snapshots are written in this numbering and these operands: a row
// added, moved or changed changes the fingerprint, and must change the snapshot version too.
static_assert(prv_layout_fingerprint() == 0x0a223f98u);

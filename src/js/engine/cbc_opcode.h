// Byte-code opcodes: numbering, operand and stack-effect flags, and their names.
#pragma once

#include <cstdint>

// The opcode values: each row's position in the list, basic and extended apart. Branch opcodes
// come in three consecutive forms for a 1-, 2- or 3-byte offset; the plain names are the 1-byte
// forms, the others end in _2 and _3.
namespace cbc_opcode_position {
enum : uint16_t {
#define CBC_OP(id, ...) at_##id,
#include "js/engine/cbc_opcode_list.inc"
    count
};
} // namespace cbc_opcode_position

namespace cbc_ext_opcode_position {
enum : uint16_t {
#define CBC_EXT_OP(id, ...) at_##id,
#include "js/engine/cbc_opcode_list.inc"
    count
};
} // namespace cbc_ext_opcode_position

#define CBC_OP(id, ...) constexpr uint16_t CBC_##id = cbc_opcode_position::at_##id;
#define CBC_EXT_OP(id, ...) constexpr uint16_t CBC_EXT_##id = cbc_ext_opcode_position::at_##id;
#include "js/engine/cbc_opcode_list.inc"

constexpr uint32_t CBC_OPCODE_COUNT = cbc_opcode_position::count;
constexpr uint32_t CBC_EXT_OPCODE_COUNT = cbc_ext_opcode_position::count;
// Compiled code and snapshots hold these values; a basic opcode is one byte.
static_assert(CBC_OPCODE_COUNT == 238 && CBC_EXT_OPCODE_COUNT == 104);
static_assert(CBC_END == 237 && CBC_EXT_END == 103);

// Offsets inside the opcode families.
constexpr uint16_t CBC_BINARY_WITH_LITERAL = 1;      // binary operator with a literal right operand
constexpr uint16_t CBC_BINARY_WITH_TWO_LITERALS = 2; // binary operator with both operands literals
constexpr uint16_t CBC_UNARY_WITH_LITERAL = 1;       // unary operator on a literal
constexpr uint16_t CBC_UNARY_LVALUE_WITH_IDENT =
    3;                                          // increment and decrement forms on an identifier
constexpr uint16_t CBC_PUSH_RESULT_OFFSET = 1;  // the form that pushes the result
constexpr uint16_t CBC_BLOCK_RESULT_OFFSET = 2; // the form that stores the block result

// Operand and stack-effect flags of one opcode.
constexpr uint8_t CBC_HAS_LITERAL_ARG = 0x01;
// A second literal; without the first flag the opcode has three literal operands.
constexpr uint8_t CBC_HAS_LITERAL_ARG2 = 0x02;
constexpr uint8_t CBC_HAS_BYTE_ARG = 0x04;
constexpr uint8_t CBC_HAS_BRANCH_ARG = 0x08;
// With a branch: the branch is forward. With a byte operand: it counts further popped values.
constexpr uint8_t CBC_FORWARD_BRANCH_ARG = 0x10;
constexpr uint8_t CBC_POP_STACK_BYTE_ARG = 0x10;

constexpr uint32_t CBC_STACK_ADJUST_SHIFT = 5;
constexpr int32_t CBC_STACK_ADJUST_BASE = 4;

extern const uint8_t cbc_flags[CBC_OPCODE_COUNT];
extern const uint8_t cbc_ext_flags[CBC_EXT_OPCODE_COUNT];
extern const char *const cbc_names[CBC_OPCODE_COUNT];
extern const char *const cbc_ext_names[CBC_EXT_OPCODE_COUNT];

inline int32_t cbc_stack_adjust_value(uint8_t flags) {
    return (int32_t)(flags >> CBC_STACK_ADJUST_SHIFT) - CBC_STACK_ADJUST_BASE;
}
inline bool cbc_branch_is_forward(uint8_t flags) {
    return (flags & (CBC_HAS_BRANCH_ARG | CBC_FORWARD_BRANCH_ARG)) ==
           (CBC_HAS_BRANCH_ARG | CBC_FORWARD_BRANCH_ARG);
}
// Offset bytes of a branch opcode: its low two bits (1, 2 or 3).
constexpr uint32_t cbc_branch_offset_length(uint16_t opcode) {
    return opcode & 0x3u;
}
// Number of literal operands an opcode's flags call for.
inline uint32_t cbc_literal_operand_count(uint8_t flags) {
    if (flags & CBC_HAS_LITERAL_ARG2) return (flags & CBC_HAS_LITERAL_ARG) ? 2 : 3;
    return (flags & CBC_HAS_LITERAL_ARG) ? 1 : 0;
}

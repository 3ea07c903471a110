// Byte-code opcodes: numbering, operand and stack-effect flags, and their names.
#pragma once

#include <cstdint>

// Basic opcodes (one byte). Branch opcodes come in three consecutive forms for a 1-, 2- or
// 3-byte offset; the names below are the 1-byte forms.
constexpr uint16_t CBC_EXT_OPCODE = 0;
constexpr uint16_t CBC_JUMP_FORWARD = 1;
constexpr uint16_t CBC_POP = 4;
constexpr uint16_t CBC_JUMP_BACKWARD = 5;
constexpr uint16_t CBC_POP_BLOCK = 8;
constexpr uint16_t CBC_BRANCH_IF_TRUE_FORWARD = 9;
constexpr uint16_t CBC_THROW = 12;
constexpr uint16_t CBC_BRANCH_IF_TRUE_BACKWARD = 13;
constexpr uint16_t CBC_CONTEXT_END = 16;
constexpr uint16_t CBC_BRANCH_IF_FALSE_FORWARD = 17;
constexpr uint16_t CBC_CREATE_OBJECT = 20;
constexpr uint16_t CBC_BRANCH_IF_FALSE_BACKWARD = 21;
constexpr uint16_t CBC_SET_PROPERTY = 24;
constexpr uint16_t CBC_JUMP_FORWARD_EXIT_CONTEXT = 25;
constexpr uint16_t CBC_CREATE_ARRAY = 28;
constexpr uint16_t CBC_BRANCH_IF_LOGICAL_TRUE = 29;
constexpr uint16_t CBC_ARRAY_APPEND = 32;
constexpr uint16_t CBC_BRANCH_IF_LOGICAL_FALSE = 33;
constexpr uint16_t CBC_PUSH_ELISION = 36;
constexpr uint16_t CBC_BRANCH_IF_STRICT_EQUAL = 37;
constexpr uint16_t CBC_PUSH_LITERAL = 40;
constexpr uint16_t CBC_PUSH_TWO_LITERALS = 41;
constexpr uint16_t CBC_PUSH_THREE_LITERALS = 42;
constexpr uint16_t CBC_PUSH_UNDEFINED = 43;
constexpr uint16_t CBC_PUSH_TRUE = 44;
constexpr uint16_t CBC_PUSH_FALSE = 45;
constexpr uint16_t CBC_PUSH_NULL = 46;
constexpr uint16_t CBC_PUSH_THIS = 47;
constexpr uint16_t CBC_PUSH_THIS_LITERAL = 48;
constexpr uint16_t CBC_PUSH_NUMBER_0 = 49;
constexpr uint16_t CBC_PUSH_NUMBER_POS_BYTE = 50;
constexpr uint16_t CBC_PUSH_NUMBER_NEG_BYTE = 51;
constexpr uint16_t CBC_PUSH_PROP = 52;
constexpr uint16_t CBC_PUSH_PROP_LITERAL = 53;
constexpr uint16_t CBC_PUSH_PROP_LITERAL_LITERAL = 54;
constexpr uint16_t CBC_PUSH_PROP_THIS_LITERAL = 55;
constexpr uint16_t CBC_PUSH_IDENT_REFERENCE = 56;
constexpr uint16_t CBC_PUSH_PROP_REFERENCE = 57;
constexpr uint16_t CBC_PUSH_PROP_LITERAL_REFERENCE = 58;
constexpr uint16_t CBC_PUSH_PROP_LITERAL_LITERAL_REFERENCE = 59;
constexpr uint16_t CBC_PUSH_PROP_THIS_LITERAL_REFERENCE = 60;
constexpr uint16_t CBC_NEW = 61;
constexpr uint16_t CBC_NEW0 = 62;
constexpr uint16_t CBC_NEW1 = 63;
constexpr uint16_t CBC_EVAL = 64;
constexpr uint16_t CBC_DEFINE_VARS = 65;
constexpr uint16_t CBC_INITIALIZE_VAR = 66;
constexpr uint16_t CBC_INITIALIZE_VARS = 67;
constexpr uint16_t CBC_SET_BYTECODE_PTR = 68;
constexpr uint16_t CBC_RETURN = 69;
constexpr uint16_t CBC_RETURN_WITH_BLOCK = 70;
constexpr uint16_t CBC_RETURN_WITH_LITERAL = 71;
constexpr uint16_t CBC_SET_LITERAL_PROPERTY = 72;
constexpr uint16_t CBC_STATEMENT_MARK_A = 73;
constexpr uint16_t CBC_STATEMENT_MARK_B = 74;
constexpr uint16_t CBC_PLUS = 75;
constexpr uint16_t CBC_NEGATE = 77;
constexpr uint16_t CBC_LOGICAL_NOT = 79;
constexpr uint16_t CBC_LOGICAL_NOT_LITERAL = 80;
constexpr uint16_t CBC_BIT_NOT = 81;
constexpr uint16_t CBC_VOID = 83;
constexpr uint16_t CBC_TYPEOF = 85;
constexpr uint16_t CBC_TYPEOF_IDENT = 86;
constexpr uint16_t CBC_BIT_OR = 87;
constexpr uint16_t CBC_BIT_XOR = 90;
constexpr uint16_t CBC_BIT_AND = 93;
constexpr uint16_t CBC_EQUAL = 96;
constexpr uint16_t CBC_NOT_EQUAL = 99;
constexpr uint16_t CBC_STRICT_EQUAL = 102;
constexpr uint16_t CBC_STRICT_NOT_EQUAL = 105;
constexpr uint16_t CBC_LESS = 108;
constexpr uint16_t CBC_GREATER = 111;
constexpr uint16_t CBC_LESS_EQUAL = 114;
constexpr uint16_t CBC_GREATER_EQUAL = 117;
constexpr uint16_t CBC_IN = 120;
constexpr uint16_t CBC_INSTANCEOF = 123;
constexpr uint16_t CBC_LEFT_SHIFT = 126;
constexpr uint16_t CBC_RIGHT_SHIFT = 129;
constexpr uint16_t CBC_UNS_RIGHT_SHIFT = 132;
constexpr uint16_t CBC_ADD = 135;
constexpr uint16_t CBC_SUBTRACT = 138;
constexpr uint16_t CBC_MULTIPLY = 141;
constexpr uint16_t CBC_DIVIDE = 144;
constexpr uint16_t CBC_MODULO = 147;
constexpr uint16_t CBC_DELETE_PUSH_RESULT = 150;
constexpr uint16_t CBC_DELETE_IDENT_PUSH_RESULT = 151;
constexpr uint16_t CBC_PRE_INCR = 152;
constexpr uint16_t CBC_PRE_DECR = 158;
constexpr uint16_t CBC_POST_INCR = 164;
constexpr uint16_t CBC_POST_DECR = 170;
constexpr uint16_t CBC_CALL = 176;
constexpr uint16_t CBC_CALL_PROP = 179;
constexpr uint16_t CBC_CALL0 = 182;
constexpr uint16_t CBC_CALL0_PROP = 185;
constexpr uint16_t CBC_CALL1 = 188;
constexpr uint16_t CBC_CALL2 = 194;
constexpr uint16_t CBC_CALL2_PROP = 197;
constexpr uint16_t CBC_ASSIGN = 200;
constexpr uint16_t CBC_ASSIGN_SET_IDENT = 203;
constexpr uint16_t CBC_ASSIGN_LITERAL_SET_IDENT = 206;
constexpr uint16_t CBC_ASSIGN_PROP_LITERAL = 209;
constexpr uint16_t CBC_ASSIGN_PROP_THIS_LITERAL = 212;
constexpr uint16_t CBC_ADD_TO_REFERENCE = 215;
constexpr uint16_t CBC_BIT_XOR_TO_REFERENCE = 235;
constexpr uint16_t CBC_END = 237;

// Offsets inside the opcode families.
constexpr uint16_t CBC_BINARY_WITH_LITERAL = 1;      // binary operator with a literal right operand
constexpr uint16_t CBC_BINARY_WITH_TWO_LITERALS = 2; // binary operator with both operands literals
constexpr uint16_t CBC_UNARY_WITH_LITERAL = 1;       // unary operator on a literal
constexpr uint16_t CBC_UNARY_LVALUE_WITH_IDENT =
    3;                                          // increment and decrement forms on an identifier
constexpr uint16_t CBC_PUSH_RESULT_OFFSET = 1;  // the form that pushes the result
constexpr uint16_t CBC_BLOCK_RESULT_OFFSET = 2; // the form that stores the block result

// Extended opcodes, written after the prefix byte 0.
constexpr uint16_t CBC_EXT_NOP = 0;
constexpr uint16_t CBC_EXT_WITH_CREATE_CONTEXT = 1;
constexpr uint16_t CBC_EXT_FOR_IN_GET_NEXT = 4;
constexpr uint16_t CBC_EXT_FOR_IN_CREATE_CONTEXT = 5;
constexpr uint16_t CBC_EXT_SET_GETTER = 8;
constexpr uint16_t CBC_EXT_BRANCH_IF_FOR_IN_HAS_NEXT = 9;
constexpr uint16_t CBC_EXT_SET_SETTER = 12;
constexpr uint16_t CBC_EXT_TRY_CREATE_CONTEXT = 13;
constexpr uint16_t CBC_EXT_THROW_REFERENCE_ERROR = 16;
constexpr uint16_t CBC_EXT_CATCH = 17;
constexpr uint16_t CBC_EXT_PUSH_UNDEFINED_BASE = 20;
constexpr uint16_t CBC_EXT_FINALLY = 21;
constexpr uint16_t CBC_EXT_CLASS_EXPR_CONTEXT_END = 24;
constexpr uint16_t CBC_EXT_SUPER_CLASS_CREATE_CONTEXT = 25;
constexpr uint16_t CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_0 = 28;
constexpr uint16_t CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_POS_BYTE = 29;
constexpr uint16_t CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_NEG_BYTE = 30;
constexpr uint16_t CBC_EXT_SET_COMPUTED_PROPERTY = 33;
constexpr uint16_t CBC_EXT_SET_COMPUTED_PROPERTY_LITERAL = 34;
constexpr uint16_t CBC_EXT_SET_COMPUTED_GETTER = 35;
constexpr uint16_t CBC_EXT_SET_COMPUTED_SETTER = 36;
constexpr uint16_t CBC_EXT_SET_STATIC_PROPERTY_LITERAL = 37;
constexpr uint16_t CBC_EXT_SET_STATIC_COMPUTED_PROPERTY_LITERAL = 38;
constexpr uint16_t CBC_EXT_SET_STATIC_GETTER = 39;
constexpr uint16_t CBC_EXT_SET_STATIC_SETTER = 40;
constexpr uint16_t CBC_EXT_SET_STATIC_COMPUTED_GETTER = 41;
constexpr uint16_t CBC_EXT_SET_STATIC_COMPUTED_SETTER = 42;
constexpr uint16_t CBC_EXT_INHERIT_CLASS = 43;
constexpr uint16_t CBC_EXT_PUSH_IMPLICIT_CONSTRUCTOR = 44;
constexpr uint16_t CBC_EXT_INHERIT_IMPLICIT_CONSTRUCTOR = 45;
constexpr uint16_t CBC_EXT_SET_CLASS_CONSTRUCTOR = 46;
constexpr uint16_t CBC_EXT_CLASS_EVAL = 47;
constexpr uint16_t CBC_EXT_SUPER_CALL = 48;
constexpr uint16_t CBC_EXT_PUSH_SUPER_CONSTRUCTOR = 51;
constexpr uint16_t CBC_EXT_PUSH_CONSTRUCTOR_SUPER_PROTOTYPE = 52;
constexpr uint16_t CBC_EXT_PUSH_SUPER_PROTOTYPE = 53;
constexpr uint16_t CBC_EXT_PUSH_SUPER = 54;
constexpr uint16_t CBC_EXT_PUSH_CONSTRUCTOR_THIS = 55;
constexpr uint16_t CBC_EXT_SUPER_CALL_RECEIVER = 56;
constexpr uint16_t CBC_EXT_SUPER_REFERENCE_RECEIVER = 57;
constexpr uint16_t CBC_EXT_CONSTRUCTOR_RETURN = 58;
constexpr uint16_t CBC_EXT_ADD_TO_REFERENCE_PUSH_RESULT = 59;
constexpr uint16_t CBC_EXT_ADD_TO_REFERENCE_BLOCK = 81;
constexpr uint16_t CBC_EXT_END = 103;

constexpr uint32_t CBC_OPCODE_COUNT = 238;
constexpr uint32_t CBC_EXT_OPCODE_COUNT = 104;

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
inline uint32_t cbc_branch_offset_length(uint16_t opcode) {
    return opcode & 0x3u;
}
// Number of literal operands an opcode's flags call for.
inline uint32_t cbc_literal_operand_count(uint8_t flags) {
    if (flags & CBC_HAS_LITERAL_ARG2) return (flags & CBC_HAS_LITERAL_ARG) ? 2 : 3;
    return (flags & CBC_HAS_LITERAL_ARG) ? 1 : 0;
}

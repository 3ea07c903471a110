// Regular-expression byte code: opcodes, the growing code buffer and the operand readers.
#pragma once

#include "js/engine/ecma_globals.h"

#include <cstring>

// One opcode byte, then its operands; u32 values and u16 characters are stored unaligned in
// native byte order. Offsets count bytes.
typedef enum : uint8_t {
    RE_OP_EOF = 0,
    RE_OP_CAPTURE_GROUP_START = 1,
    RE_OP_CAPTURE_GREEDY_ZERO_GROUP_START = 2,
    RE_OP_CAPTURE_NON_GREEDY_ZERO_GROUP_START = 3,
    RE_OP_CAPTURE_GREEDY_GROUP_END = 4,
    RE_OP_CAPTURE_NON_GREEDY_GROUP_END = 5,
    RE_OP_NON_CAPTURE_GROUP_START = 6,
    RE_OP_NON_CAPTURE_GREEDY_ZERO_GROUP_START = 7,
    RE_OP_NON_CAPTURE_NON_GREEDY_ZERO_GROUP_START = 8,
    RE_OP_NON_CAPTURE_GREEDY_GROUP_END = 9,
    RE_OP_NON_CAPTURE_NON_GREEDY_GROUP_END = 10,
    RE_OP_MATCH = 11,
    RE_OP_CHAR = 12,
    RE_OP_SAVE_AT_START = 13,
    RE_OP_SAVE_AND_MATCH = 14,
    RE_OP_PERIOD = 15,
    RE_OP_ALTERNATIVE = 16,
    RE_OP_GREEDY_ITERATOR = 17,
    RE_OP_NON_GREEDY_ITERATOR = 18,
    RE_OP_ASSERT_START = 19,
    RE_OP_ASSERT_END = 20,
    RE_OP_ASSERT_WORD_BOUNDARY = 21,
    RE_OP_ASSERT_NOT_WORD_BOUNDARY = 22,
    RE_OP_LOOKAHEAD_POS = 23,
    RE_OP_LOOKAHEAD_NEG = 24,
    RE_OP_BACKREFERENCE = 25,
    RE_OP_CHAR_CLASS = 26,
    RE_OP_INV_CHAR_CLASS = 27,
} re_opcode_t;

// A class (opcodes 26 and 27) is its opcode, a u32 count of ranges, the ranges as pairs of u16
// first and last character, then a table of the ASCII characters it matches (bit c % 8 of byte
// c / 8; under ignore case the table holds what the class matches with case folded).
constexpr uint32_t RE_CLASS_ASCII_TABLE_SIZE = 16;

// Group start opcodes (1-3 capturing, 6-8 not) and group end opcodes (4-5, 9-10).
inline bool re_opcode_is_group_start(uint8_t opcode) {
    return (opcode >= RE_OP_CAPTURE_GROUP_START &&
            opcode <= RE_OP_CAPTURE_NON_GREEDY_ZERO_GROUP_START) ||
           (opcode >= RE_OP_NON_CAPTURE_GROUP_START &&
            opcode <= RE_OP_NON_CAPTURE_NON_GREEDY_ZERO_GROUP_START);
}
inline bool re_opcode_is_group_end(uint8_t opcode) {
    return opcode == RE_OP_CAPTURE_GREEDY_GROUP_END ||
           opcode == RE_OP_CAPTURE_NON_GREEDY_GROUP_END ||
           opcode == RE_OP_NON_CAPTURE_GREEDY_GROUP_END ||
           opcode == RE_OP_NON_CAPTURE_NON_GREEDY_GROUP_END;
}
inline bool re_opcode_is_capturing_group(uint8_t opcode) {
    return opcode >= RE_OP_CAPTURE_GROUP_START && opcode <= RE_OP_CAPTURE_NON_GREEDY_GROUP_END;
}

// A maximum of this value means no upper bound.
constexpr uint32_t RE_ITERATOR_INFINITE = 0xFFFFFFFFu;
// The buffer grows by this much whenever an append or insert does not fit.
constexpr uint32_t RE_BYTECODE_GROW_SIZE = 256;

// The code buffer on the engine heap: start, capacity end, write position.
struct re_bytecode_ctx_t {
    uint8_t *block_start_p;
    uint8_t *block_end_p;
    uint8_t *current_p;
};

// Every append and insert returns false when the buffer cannot grow (the heap is exhausted or
// the code would exceed what a record can hold); the buffer then stays as it was.
bool re_append_opcode(re_bytecode_ctx_t *bc_p, re_opcode_t opcode);
bool re_append_u32(re_bytecode_ctx_t *bc_p, uint32_t value);
bool re_append_char(re_bytecode_ctx_t *bc_p, ecma_char_t c);
bool re_insert_opcode(re_bytecode_ctx_t *bc_p, uint32_t offset, re_opcode_t opcode);
bool re_insert_u32(re_bytecode_ctx_t *bc_p, uint32_t offset, uint32_t value);
bool re_bytecode_insert(re_bytecode_ctx_t *bc_p, uint32_t offset, const void *bytes, size_t length);
uint32_t re_bytecode_length(const re_bytecode_ctx_t *bc_p);
// Moves the code into a block of its own length (rounded up to the heap's unit), so that a
// finished record keeps none of the room the buffer grew by; the buffer stays as it was when
// the heap has no such block.
void re_bytecode_shrink(re_bytecode_ctx_t *bc_p);
void re_bytecode_free(re_bytecode_ctx_t *bc_p);

// Readers that advance the position. The matcher reads an operand or two for every step it
// takes, so they are inline.
inline re_opcode_t re_get_opcode(const uint8_t **bc_p) {
    return (re_opcode_t) * (*bc_p)++;
}
inline ecma_char_t re_get_u16(const uint8_t **bc_p) {
    ecma_char_t c;
    memcpy(&c, *bc_p, sizeof(c));
    *bc_p += sizeof(c);
    return c;
}
inline uint32_t re_get_u32(const uint8_t **bc_p) {
    uint32_t value;
    memcpy(&value, *bc_p, sizeof(value));
    *bc_p += sizeof(value);
    return value;
}

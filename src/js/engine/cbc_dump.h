// Text dump of compiled-code records: header, literal table, byte code and line-info table.
#pragma once

#include "js/engine/ecma_bytecode.h"

// Receives the dump one line at a time (without the line end).
typedef void (*cbc_dump_writer_t)(void *user_p, const char *line);

// Sections of the dump.
enum : uint32_t {
    CBC_DUMP_HEADER = 0x01,    // "code size=... flags=... stack_limit=..."
    CBC_DUMP_LITERALS = 0x02,  // "literal <index> <kind> <value>"
    CBC_DUMP_CODE = 0x04,      // one instruction a line: the opcode name and its operands
    CBC_DUMP_OFFSETS = 0x08,   // each instruction prefixed with its offset in the record
    CBC_DUMP_LINE_INFO = 0x10, // "line <offset> <line>:<column>"
    CBC_DUMP_CHILDREN = 0x20,  // the nested functions after the record, each in braces
    CBC_DUMP_ALL = 0x3f,
};

// Instruction lines: "NAME", then literal operands as their indexes, a byte operand as its
// number, and a branch as "->" and the target's offset from the record start.
void cbc_dump_compiled_code(const ecma_compiled_code_t *code_p, uint32_t sections,
                            cbc_dump_writer_t writer, void *user_p);

// Compiled-code records: layout, argument header, literal table, reference counts, resource name.
#pragma once

#include "js/engine/ecma_globals.h"

// One statement start of a function: byte offset from the record start, source line, column.
struct sOvLineInfoEntry {
    uint16_t offset;
    uint16_t line;
    uint16_t column;
};

// The header every compiled function or regular expression starts with; snapshots copy it
// field by field, so the offsets are fixed (40 bytes).
struct ecma_compiled_code_t {
    uint16_t size; // the whole record in 8-byte units
    uint16_t refs;
    uint16_t status_flags;
    uint16_t padding;
    uint64_t line_info_count;
    uint64_t line_info_size; // allocation size handed back to parser_line_info_free_table
    sOvLineInfoEntry *line_info_p;
    ecma_string_t *resource_name_p; // one reference held, or null
};
typedef ecma_compiled_code_t sOvCompiledCode;

// The argument header of a function, narrow form (header ends at 48).
struct cbc_uint8_arguments_t {
    ecma_compiled_code_t header;
    uint8_t stack_limit;
    uint8_t argument_end;
    uint8_t register_end;
    uint8_t ident_end;
    uint8_t const_literal_end;
    uint8_t literal_end;
};

// The wide form (status flag 0x0004; header ends at 56).
struct cbc_uint16_arguments_t {
    ecma_compiled_code_t header;
    uint16_t stack_limit;
    uint16_t argument_end;
    uint16_t register_end;
    uint16_t ident_end;
    uint16_t const_literal_end;
    uint16_t literal_end;
};

static_assert(sizeof(ecma_compiled_code_t) == 40, "compiled-code header layout");
static_assert(sizeof(cbc_uint8_arguments_t) == 48, "narrow argument header layout");
static_assert(sizeof(cbc_uint16_arguments_t) == 56, "wide argument header layout");

// Status flags of a record.
enum : uint16_t {
    CBC_CODE_FLAGS_FUNCTION = 0x0001,
    CBC_CODE_FLAGS_FULL_LITERAL_ENCODING = 0x0002,
    CBC_CODE_FLAGS_UINT16_ARGUMENTS = 0x0004,
    CBC_CODE_FLAGS_STRICT_MODE = 0x0008,
    CBC_CODE_FLAGS_ARGUMENTS_NEEDED = 0x0010,
    CBC_CODE_FLAGS_LEXICAL_ENV_NOT_NEEDED = 0x0020,
    CBC_CODE_FLAGS_ARROW_FUNCTION = 0x0040,
    CBC_CODE_FLAGS_STATIC_FUNCTION = 0x0080,
    CBC_CODE_FLAGS_CLASS_CONSTRUCTOR = 0x0200,
    // Kept by the function-call code on heap records: whether the byte code was examined for
    // a use of its own lexical environment, and whether it makes none.
    CBC_CODE_FLAGS_ENV_USE_KNOWN = 0x0400,
    CBC_CODE_FLAGS_ENV_UNUSED = 0x0800,
};

// A record's size field counts 8-byte units.
constexpr uint32_t CBC_MAXIMUM_RECORD_SIZE = 65535u * 8u;
// Reference counts stop here; one more is a fatal error.
constexpr uint16_t CBC_MAXIMUM_REF_COUNT = 65535;

// Literal-index encodings: narrow (indexes up to 510) and full (up to 32767).
constexpr uint32_t CBC_SMALL_LITERAL_ENCODING_LIMIT = 255;
constexpr uint32_t CBC_SMALL_LITERAL_ENCODING_DELTA = 0xfe01;
constexpr uint32_t CBC_FULL_LITERAL_ENCODING_LIMIT = 128;
constexpr uint32_t CBC_FULL_LITERAL_ENCODING_DELTA = 0x8000;

// The six fields of the argument header, whichever form the record has.
struct cbc_arguments_t {
    uint16_t stack_limit;
    uint16_t argument_end;
    uint16_t register_end;
    uint16_t ident_end;
    uint16_t const_literal_end;
    uint16_t literal_end;
};

// The header readers run on every call of a function: they are inline.
inline void ecma_compiled_code_get_arguments(const ecma_compiled_code_t *code_p,
                                             cbc_arguments_t *args_p) {
    if (code_p->status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS) {
        const cbc_uint16_arguments_t *a = (const cbc_uint16_arguments_t *)code_p;
        *args_p = {a->stack_limit, a->argument_end,      a->register_end,
                   a->ident_end,   a->const_literal_end, a->literal_end};
    } else {
        const cbc_uint8_arguments_t *a = (const cbc_uint8_arguments_t *)code_p;
        *args_p = {a->stack_limit, a->argument_end,      a->register_end,
                   a->ident_end,   a->const_literal_end, a->literal_end};
    }
}
inline size_t ecma_compiled_code_header_size(const ecma_compiled_code_t *code_p) {
    return (code_p->status_flags & CBC_CODE_FLAGS_UINT16_ARGUMENTS) ? sizeof(cbc_uint16_arguments_t)
                                                                    : sizeof(cbc_uint8_arguments_t);
}
// The literal table: one value word per index from register end up to literal end.
inline ecma_value_t *ecma_compiled_code_literal_table(const ecma_compiled_code_t *code_p) {
    return (ecma_value_t *)((uint8_t *)code_p + ecma_compiled_code_header_size(code_p));
}
// The first byte code instruction (the declaration prologue, if any).
inline const uint8_t *ecma_compiled_code_byte_code(const ecma_compiled_code_t *code_p) {
    cbc_arguments_t args;
    ecma_compiled_code_get_arguments(code_p, &args);
    return (const uint8_t *)(ecma_compiled_code_literal_table(code_p) +
                             (args.literal_end - args.register_end));
}
// Reads one literal-index operand with the record's encoding and advances the cursor.
uint16_t ecma_compiled_code_read_literal_index(const ecma_compiled_code_t *code_p,
                                               const uint8_t **cursor_p);

void ecma_bytecode_ref(ecma_compiled_code_t *code_p);
void ecma_bytecode_deref(ecma_compiled_code_t *code_p);

ecma_string_t *ecma_compiled_code_get_resource_name(const ecma_compiled_code_t *code_p);
ecma_string_t *ecma_compiled_code_set_resource_name(ecma_compiled_code_t *code_p,
                                                    const lit_utf8_byte_t *name_p,
                                                    lit_utf8_size_t length);

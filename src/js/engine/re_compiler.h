// Regular-expression compiler: compiled regular-expression records and their compilation.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_globals.h"

// Regular-expression flags, kept in the record's status field.
enum : uint16_t {
    RE_FLAG_GLOBAL = 0x2,
    RE_FLAG_IGNORE_CASE = 0x4,
    RE_FLAG_MULTILINE = 0x8,
};

// A compiled regular expression: a compiled-code record with the function flag clear.
struct re_compiled_code_t {
    ecma_compiled_code_t header;
    ecma_value_t pattern; // engine string value, one reference held
    uint32_t captures_count;
    uint32_t non_captures_count;
    uint32_t padding;
};
static_assert(sizeof(re_compiled_code_t) == 56, "regular-expression record layout");

// Compiles a pattern with its flags into a new record (reference count 1) stored in *out_p;
// returns an empty value, or the error marker with a SyntaxError pending.
ecma_value_t re_compile_bytecode(const re_compiled_code_t **out_p, ecma_string_t *pattern_p,
                                 uint16_t flags);

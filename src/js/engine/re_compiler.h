// Regular-expression compiler: compiled regular-expression records, their compilation and cache.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_globals.h"

// Regular-expression flags, kept in the record's status field.
enum : uint16_t {
    RE_FLAG_GLOBAL = 0x2,
    RE_FLAG_IGNORE_CASE = 0x4,
    RE_FLAG_MULTILINE = 0x8,
};
// The bits of the status field that take part in a cache comparison.
constexpr uint16_t RE_FLAGS_CACHE_MASK = 0x3F;

// Groups nest at most this deep: the compiler recurses once per level, and a script must not be
// able to exhaust the native stack with a pattern.
constexpr uint32_t RE_MAX_GROUP_DEPTH = 512;

// A compiled regular expression: a compiled-code record with the function flag clear.
struct re_compiled_code_t {
    ecma_compiled_code_t header;
    ecma_value_t pattern;    // engine string value, one reference held
    uint32_t captures_count; // 2 x capturing groups, group 0 (the whole match) included
    uint32_t non_captures_count;
    // Where what the compiler works out for the matcher lies, counted from the program's start:
    // behind the program's end (see re_matcher.h).
    uint32_t notes_offset;
};
static_assert(sizeof(re_compiled_code_t) == 56, "regular-expression record layout");

// The program of a record: right after the header.
inline const uint8_t *re_compiled_code_program(const re_compiled_code_t *code_p) {
    return (const uint8_t *)(code_p + 1);
}

// Compiles a pattern with its flags, or finds it in the cache, and stores the record in *out_p
// with one reference for the caller; returns an empty value, or the error marker with the error
// pending (SyntaxError for an invalid pattern, RangeError when the pattern is too deep or too
// large to compile) and *out_p null.
ecma_value_t re_compile_bytecode(const re_compiled_code_t **out_p, ecma_string_t *pattern_p,
                                 uint16_t flags);
// Parses a flags text: "g", "i" and "m", each at most once; anything else is a SyntaxError.
ecma_value_t re_parse_regexp_flags(ecma_string_t *flags_p, uint16_t *out_p);
// Frees every cached record that only the cache still holds.
void re_cache_gc(void);

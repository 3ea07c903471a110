// RegExp objects: creation, their own properties and the exec core with "lastIndex".
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/re_compiler.h"

// A new RegExp object (prototype RegExp.prototype) for the pattern and the flags text (none for
// no flags), compiled through the cache; or the error marker with the flags' SyntaxError or the
// compiler's error pending (the half-built object is dropped).
ecma_value_t ecma_op_create_regexp_object(ecma_string_t *pattern_p, ecma_string_t *flags_p);
// A RegExp object over an existing record (a regular-expression literal), taking one reference.
ecma_value_t ecma_op_create_regexp_object_from_bytecode(const re_compiled_code_t *code_p);
// Defines or overwrites "source", "global", "ignoreCase", "multiline" and "lastIndex" (0).
void re_initialize_props(ecma_object_t *obj, ecma_string_t *source_p, uint16_t flags);
// The pattern text of a RegExp argument: "(?:)" for undefined or an empty text, else ToString.
// Returns the empty value with *out_p referenced, or the conversion's error marker.
ecma_value_t ecma_regexp_read_pattern_str_helper(ecma_value_t pattern, ecma_string_t **out_p);

// The record a RegExp object holds, or null (RegExp.prototype, or not a RegExp object).
const re_compiled_code_t *ecma_regexp_get_bytecode(ecma_object_t *obj);
// Makes the object hold the record (taking one reference) and releases the one it held.
void ecma_regexp_set_bytecode(ecma_object_t *obj, const re_compiled_code_t *code_p);
// For the garbage collector: releases the record of a dead RegExp object.
void ecma_regexp_free_bytecode(ecma_object_t *obj);

// The exec core: a global pattern (unless ignore_global) starts at "lastIndex" and updates it.
// Returns the result array (with "index" and "input"), null, or the error marker: TypeError
// "Incompatible type" for an object without a record, conversion errors of "lastIndex", and the
// matcher's RangeError when its backtracking stacks run out.
ecma_value_t ecma_regexp_exec_helper(ecma_value_t regexp, ecma_value_t input, bool ignore_global);
// A match's saved positions: 2 per capturing group (group 0 first), RE_POSITION_UNSET for a
// group that took no part, counted from the subject's code unit from. They stay valid until
// the next match runs.
struct ecma_regexp_match_t {
    const uint32_t *captures;
    uint32_t groups; // capturing groups, group 0 included
    uint32_t from;
};
// The exec core without the result array, with the same lastIndex reads and writes: the match
// runs on the subject's code units from the unit from on, as on a subject of its own (a global
// pattern's lastIndex counts from there too). Returns true with *match_p filled, null, or the
// error marker.
ecma_value_t ecma_regexp_exec_match(ecma_value_t regexp, ecma_value_t input, bool ignore_global,
                                    uint32_t from, ecma_regexp_match_t *match_p);
// The text of a group of the last match on the input string (a new string value), or undefined
// for a group that took no part.
ecma_value_t ecma_regexp_match_capture(ecma_string_t *input_p, const ecma_regexp_match_t *match_p,
                                       uint32_t group);
// The result array of the last match on the input string: the match and each capture,
// "index" (the match's start, counted as its positions are) and "input".
ecma_value_t ecma_regexp_match_array(ecma_string_t *input_p, const ecma_regexp_match_t *match_p);
// The same match with the same lastIndex reads and writes, without the result array: true with
// the matched range in *start_p and *end_p, null, or the error marker.
ecma_value_t ecma_regexp_exec_positions(ecma_value_t regexp, ecma_value_t input, uint32_t *start_p,
                                        uint32_t *end_p);
// Defines "index" and "input" (writable, enumerable, configurable) and sets "length".
void re_set_result_array_properties(ecma_object_t *array_p, ecma_string_t *input_p,
                                    uint32_t capture_count, uint32_t index);

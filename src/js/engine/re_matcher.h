// Regular-expression matcher: the backtracking interpreter of compiled regular expressions.
#pragma once

#include "js/engine/ecma_globals.h"
#include "js/engine/re_compiler.h"

#include <vector>

// A saved position that is not set (a group that took no part in the match).
constexpr uint32_t RE_POSITION_UNSET = 0xFFFFFFFFu;
// The matcher keeps its choice points and undo records on the native heap, bounded by this many
// entries each (about 20 MB): deeper backtracking ends the match with a RangeError.
constexpr uint32_t RE_MAX_BACKTRACK_ENTRIES = 1u << 20;
// A step budget of zero sets no limit.
constexpr uint64_t RE_STEP_BUDGET_NONE = 0;

// A point the matcher can return to; its kind says how to resume there.
struct re_choice_t {
    const uint8_t *pc;
    uint32_t position;
    uint32_t trail_length; // undo records to keep when resuming here
    uint32_t aux;
    uint8_t kind;
};

// The old value of one saved position or counter.
struct re_undo_t {
    uint32_t slot;
    uint32_t value;
};

// Where a match can begin, worked out once by the compiler: a pattern that starts with ^ (not
// multiline) only at the subject's start, and one that must begin with one of a set of
// characters only where the subject has one of them. Non-ASCII characters are always tried.
struct re_start_notes_t {
    uint8_t anchored;
    uint8_t filtered;
    uint8_t ascii[16]; // when filtered: bit c % 8 of byte c / 8 set when c can begin a match
};

// The notes behind a program: the start notes, then two u32 per group (capturing groups first,
// group 0 included): the first and one past the last capturing group nested in it.
inline const re_start_notes_t *re_start_notes(const uint8_t *program_p, uint32_t notes_offset) {
    return (const re_start_notes_t *)(program_p + notes_offset);
}
inline const uint8_t *re_nested_captures(const uint8_t *program_p, uint32_t notes_offset) {
    return program_p + notes_offset + sizeof(re_start_notes_t);
}
// Works out the notes of a finished program (the record's counts and flags given) into out_p,
// which has room for sizeof(re_start_notes_t) + 8 bytes per group.
void re_write_notes(const uint8_t *program_p, uint32_t captures_count, uint32_t non_captures_count,
                    uint16_t flags, uint8_t *out_p);

// Fills the ASCII table of a class whose ranges are written (pc: the class's count field).
void re_class_ascii_table(const uint8_t *pc, bool ignore_case, uint8_t *table_p);

// What one run of the matcher works on.
struct re_matcher_ctx_t {
    const ecma_char_t *input_p; // the subject's UTF-16 code units
    uint32_t input_length;
    uint32_t captures_count; // saved positions of capturing groups (2 each, group 0 included)
    uint32_t non_captures_count;
    uint16_t flags; // the record's flags; the caller may clear the global flag
    // Saved positions: 2 per capturing group, then one per non-capturing group; then the
    // iteration counters: one per capturing group, then one per non-capturing group.
    uint32_t *state_p;
    uint64_t step_budget; // instructions and backtracks allowed, RE_STEP_BUDGET_NONE for no limit
    uint64_t steps;
    // Work stacks, kept between runs so that trying every start index allocates once.
    std::vector<re_choice_t> choices;
    std::vector<re_undo_t> trail;
    std::vector<uint32_t> lookaheads; // indexes of the choices of the active lookaheads
    // For each group (capturing ones first): the first and one past the last capturing group
    // nested in it, cleared at each of its iterations (two unaligned u32 per group, from the
    // record's notes).
    const uint8_t *nested_captures_p;
};

// Case folding for ignore-case matching.
ecma_char_t re_canonicalize(ecma_char_t c, bool ignore_case);
// The UTF-16 code units of an engine string.
void re_string_to_code_units(const ecma_string_t *string_p, std::vector<ecma_char_t> *out_p);

// Runs the program from the byte-code position at the input position over saved positions and
// counters the caller has reset, with the choice, undo and lookahead stacks empty. Returns true (a
// match, with its end in *end_p and the saved positions filled), false (no match; the saved
// positions are then unspecified) or the error marker with a RangeError pending when the
// backtracking stacks or the step budget ran out.
ecma_value_t re_match_regexp(re_matcher_ctx_t *ctx_p, const uint8_t *bc_p, uint32_t position,
                             uint32_t *end_p);

// The exec core without objects: tries the record at every index from start to the subject's
// end where a match can begin and stops at the first match. The saved positions of the match,
// 2 per capturing group (group 0 first), are left in *captures_pp, which stays valid until the
// next match. Returns true, false or the error marker as re_match_regexp does.
ecma_value_t re_exec_code_units_in_place(const re_compiled_code_t *code_p,
                                         const ecma_char_t *input_p, uint32_t input_length,
                                         uint32_t start, const uint32_t **captures_pp,
                                         uint64_t step_budget);
// The same with the saved positions copied into *captures_p.
ecma_value_t re_exec_code_units(const re_compiled_code_t *code_p, const ecma_char_t *input_p,
                                uint32_t input_length, uint32_t start,
                                std::vector<uint32_t> *captures_p, uint64_t step_budget);

// The byte-code interpreter: frames, the dispatch loop and the run entry points.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_globals.h"

// The frame record of one running function, on the native stack of its run.
struct vm_frame_ctx_t {
    const ecma_compiled_code_t *bytecode_header_p;
    const uint8_t *byte_code_p;          // current position (saved at statement marks and calls)
    const uint8_t *byte_code_start_p;    // base of every context offset
    ecma_value_t *registers_p;           // registers, then the value stack
    ecma_value_t *stack_top_p;           // saved across call hand-offs
    const ecma_value_t *literal_start_p; // address of literal index 0
    ecma_object_t *lex_env_p;
    vm_frame_ctx_t *prev_context_p;
    ecma_value_t this_binding;
    ecma_value_t block_result;
    uint16_t context_depth;
    uint8_t is_eval_code;
    uint8_t call_operation;
    // The literal ranges of the code, read once from its argument header.
    uint16_t register_end;
    uint16_t ident_end;
    uint16_t const_literal_end;
    uint8_t is_strict;
    uint8_t full_literal_encoding;
};

// Flags of vm_run.
enum : uint32_t {
    VM_RUN_DIRECT_EVAL = 0x2u,
};

// Runs code with this value and environment; the arguments fill the first registers.
ecma_value_t vm_run(const ecma_compiled_code_t *code_p, ecma_value_t this_binding,
                    ecma_object_t *lex_env_p, uint32_t flags, const ecma_value_t *args,
                    uint32_t count);
// The frame of one function that native code runs again and again with the same this value
// and environment (a sort's compare function): laid out once, copied for each run.
struct vm_repeat_t {
    vm_frame_ctx_t frame; // every field but the registers, which each run gets afresh
    quoll_context_t *ctx;
    ecma_object_t *callee_p;
    uint32_t slots;
    uint16_t argument_end;
};
// Lays out the frame; the caller keeps this value, environment and callee alive meanwhile.
void vm_repeat_init(vm_repeat_t *repeat_p, const ecma_compiled_code_t *code_p,
                    ecma_object_t *callee_p, ecma_value_t this_binding, ecma_object_t *lex_env_p);
// One run, as vm_run does it, except that the caller has counted the nesting level already
// (every run starts from the same native frame).
ecma_value_t vm_repeat_run(const vm_repeat_t *repeat_p, const ecma_value_t *args, uint32_t count);
// vm_run for a caller that holds the current context.
ecma_value_t vm_run_in(quoll_context_t *ctx, const ecma_compiled_code_t *code_p,
                       ecma_value_t this_binding, ecma_object_t *lex_env_p, uint32_t flags,
                       const ecma_value_t *args, uint32_t count);
// Global code: this is the global object, the environment the global environment.
ecma_value_t vm_run_global(const ecma_compiled_code_t *code_p);
// Eval code; the reference to the code is dropped afterwards.
ecma_value_t vm_run_eval(ecma_compiled_code_t *code_p, uint32_t parse_opts);

// Counts one unit of work against the execution budget (backward jumps, calls and the steps of
// native loops over array-likes); false once it is spent, with the abort pending.
bool vm_spend_exec_budget(void);
// A stop request from any thread: every run aborts at its next unit of work, as when its budget
// is spent, until the request is cleared (quoll_init clears it).
void vm_request_stop(void);
void vm_clear_stop_request(void);

bool vm_is_strict_mode(void);
bool vm_is_direct_eval_form_call(void);

// The source position of a frame (line 0 when the code has no line information).
void vm_frame_get_location(const vm_frame_ctx_t *frame_p, uint32_t *line_p, uint32_t *column_p);

// The line-information entry that covers a byte-code offset of the code: of the entries at or
// below it the one with the largest offset (the earliest of equal ones), else the first entry;
// false when the code has no entries.
bool vm_code_find_location(const ecma_compiled_code_t *code_p, uint32_t offset, uint32_t *line_p,
                           uint32_t *column_p);
// The number of script frames running (0 when none).
uint32_t vm_get_frame_count(void);
// The resource name (one reference more; the nearest outer frame's name when the frame's code
// has none, else "<anonymous>"), line and column of the frame index steps out from the innermost.
// False for a negative index, past the outermost frame, or without line information. Every
// output may be null.
bool vm_get_frame_location(int32_t index, ecma_string_t **name_pp, uint32_t *line_p,
                           uint32_t *column_p);

// Parses and runs eval code from a string (option bit 1: direct eval).
ecma_value_t ecma_op_eval(ecma_value_t source, uint32_t parse_opts);
ecma_value_t ecma_op_eval_chars_buffer(const lit_utf8_byte_t *source_p, size_t size,
                                       uint32_t parse_opts);

// Operator services of the interpreter: a value, or the error marker.
ecma_value_t opfunc_addition(ecma_value_t left, ecma_value_t right);
// The same for a string left, whose reference the caller hands over (also when the addition
// fails): with a string or direct integer right, a string that nothing else holds may then
// grow in place.
ecma_value_t opfunc_addition_to_own_string(ecma_value_t left, ecma_value_t right);
ecma_value_t opfunc_arithmetic(uint32_t op, ecma_value_t left, ecma_value_t right);
ecma_value_t opfunc_relation(ecma_value_t left, ecma_value_t right, bool left_first, bool invert);
ecma_value_t opfunc_instanceof(ecma_value_t left, ecma_value_t right);
ecma_value_t opfunc_in(ecma_value_t left, ecma_value_t right);
ecma_value_t opfunc_unary_operation(ecma_value_t value, bool is_plus);
ecma_value_t opfunc_typeof(ecma_value_t value);
// The property key of a value (a string with its own reference), or the error marker.
ecma_value_t ecma_op_to_property_key(ecma_value_t value);
// GetValue of base[name] for any base; TypeError for undefined and null bases.
ecma_value_t vm_op_get_value(ecma_value_t base, ecma_value_t name);
// PutValue of base[name]; a value word or the error marker.
ecma_value_t vm_op_set_value(ecma_value_t base, ecma_value_t name, ecma_value_t value,
                             bool is_strict);

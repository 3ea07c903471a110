// The parse entry: source text to a compiled-code record, or a SyntaxError with its location.
#include "js/engine/parser_internal.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_value.h"

#include <cstdio>
#include <cstring>

namespace {

const char *const k_error_messages[] = {
    "No error.",
    "Out of memory.",
    "Maximum number of literals reached.",
    "Maximum number of function arguments reached.",
    "Maximum function stack size reached.",
    "Maximum number of registers is reached.",
    "Invalid (unexpected) character.",
    "Invalid hexadecimal digit.",
    "Invalid escape sequence.",
    "Invalid unicode escape sequence.",
    "Character cannot be start of an identifier.",
    "Character cannot be part of an identifier.",
    "Invalid number.",
    "Missing exponent part.",
    "Identifier cannot start after a number.",
    "Invalid regular expression.",
    "Unknown regexp flag.",
    "Duplicated regexp flag.",
    "Regexp is not supported in the selected profile.",
    "Identifier is too long.",
    "String is too long.",
    "Number is too long.",
    "Regexp is too long.",
    "Unterminated multiline comment.",
    "Unterminated string literal.",
    "Unterminated regexp literal.",
    "Newline is not allowed in strings or regexps.",
    "Octal numbers are not allowed in strict mode.",
    "Octal escape sequences are not allowed in strict mode.",
    "Identifier name is reserved in strict mode.",
    "Eval is not allowed to be used here in strict mode.",
    "Arguments is not allowed to be used here in strict mode.",
    "Deleting identifier is not allowed in strict mode.",
    "Eval cannot be assigned to in strict mode.",
    "Arguments cannot be assigned to in strict mode.",
    "With statement not allowed in strict mode.",
    "Multiple default cases are not allowed.",
    "Default statement must be in a switch block.",
    "Case statement must be in a switch block.",
    "Multiple constructors are not allowed.",
    "Class constructor may not be an accessor.",
    "Classes may not have a static property called 'prototype'.",
    "Super is not allowed to be used here.",
    "Expected '(' token.",
    "Expected '{' token.",
    "Expected ')' token.",
    "Expected ']' token.",
    "Expected '}' token.",
    "Expected ':' token.",
    "Expected ':' token for ?: conditional expression.",
    "Expected ';' token.",
    "Expected 'in' token.",
    "While expected for do-while loop.",
    "Catch or finally block expected.",
    "Expected ',' or ']' after an array item.",
    "Expected ',' or '}' after a property definition.",
    "Identifier expected.",
    "Expression expected.",
    "Primary expression expected.",
    "Statement expected.",
    "Property identifier expected.",
    "Expected argument list.",
    "Property getters must have no arguments.",
    "Property setters must have one argument.",
    "Invalid expression.",
    "Invalid switch body.",
    "Break statement must be inside a loop or switch.",
    "Labeled statement targeted by a break not found.",
    "Continue statement must be inside a loop.",
    "Labeled statement targeted by a continue not found.",
    "Return statement must be inside a function body.",
    "Unexpected '}' token.",
    "Duplicated label.",
    "Duplicated function argument names are not allowed here.",
    "Property of object literal redefined.",
    "Non-strict argument definition.",
};
static_assert(sizeof(k_error_messages) / sizeof(k_error_messages[0]) ==
              PARSER_ERR_NON_STRICT_ARG_DEFINITION + 1);

// Pool entries of 16 bytes, 7 to a page.
constexpr uint32_t PARSER_LITERAL_POOL_ITEMS_PER_PAGE = 7;
// The stack bottom: a byte no statement or scanner entry uses.
constexpr uint8_t PARSER_STACK_BOTTOM_MARK = 255;
// Room for the SyntaxError text: the longest message and two 10-digit numbers.
constexpr size_t PARSER_ERROR_TEXT_SIZE = 160;

} // namespace

const char *parser_error_to_string(uint32_t error) {
    if (error > PARSER_ERR_NON_STRICT_ARG_DEFINITION) return k_error_messages[0];
    return k_error_messages[error];
}

namespace {

struct prv_parse_args_t {
    const uint8_t *arg_list_p;
    const uint8_t *source_p;
    size_t source_size;
};

// Runs the parse under the recovery point of parser_raise_error; false when it unwound. The
// context belongs to the caller's frame, so its contents stay valid across the unwinding.
bool prv_parse_guarded(parser_context_t *context_p, const prv_parse_args_t *args_p,
                       ecma_compiled_code_t **code_pp) {
    if (setjmp(context_p->try_buffer) != 0) return false;
    parser_stack_push_uint8(context_p, PARSER_STACK_BOTTOM_MARK);
    lexer_next_token(context_p);
    if (args_p->arg_list_p != nullptr) {
        parser_parse_function_arguments(context_p, LEXER_EOS);
        // The body is a source of its own, counted from line 1 again.
        context_p->source_p = args_p->source_p;
        context_p->source_end_p = args_p->source_p + args_p->source_size;
        context_p->source_start_p = args_p->source_p;
        context_p->line = 1;
        context_p->column = 1;
        context_p->token.flags = 0;
        lexer_next_token(context_p);
    }
    parser_parse_statements(context_p);
    *code_pp = parser_post_processing(context_p);
    return true;
}

} // namespace

ecma_compiled_code_t *parser_parse_source(const uint8_t *arg_list_p, size_t arg_list_size,
                                          const uint8_t *source_p, size_t source_size,
                                          uint32_t parse_opts,
                                          parser_error_location_t *error_location_p) {
    parser_context_t context;
    memset(&context, 0, sizeof(context));
    context.error = PARSER_ERR_NO_ERROR;

    if (arg_list_p == nullptr) {
        context.status_flags =
            PARSER_NO_REG_STORE | PARSER_LEXICAL_ENV_NEEDED | PARSER_ARGUMENTS_NOT_NEEDED;
        context.source_p = source_p;
        context.source_end_p = source_p + source_size;
    } else {
        context.status_flags = PARSER_IS_FUNCTION;
        context.source_p = arg_list_p;
        context.source_end_p = arg_list_p + arg_list_size;
    }
    context.source_start_p = context.source_p;
    if (parse_opts & PARSER_OPTION_STRICT_MODE) context.status_flags |= PARSER_IS_STRICT;
    if (parse_opts & PARSER_OPTION_CLASS_CONSTRUCTOR)
        context.status_flags |= PARSER_CLASS_CONSTRUCTOR;
    if (parse_opts & PARSER_OPTION_CLASS_HAS_SUPER) context.status_flags |= PARSER_CLASS_HAS_SUPER;
    context.line = 1;
    context.column = 1;
    context.last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
    parser_cbc_stream_init(&context.byte_code);
    parser_list_init(&context.literal_pool, sizeof(lexer_literal_t),
                     PARSER_LITERAL_POOL_ITEMS_PER_PAGE);
    parser_stack_init(&context);

    if (error_location_p != nullptr) *error_location_p = {PARSER_ERR_NO_ERROR, 0, 0};

    prv_parse_args_t args = {arg_list_p, source_p, source_size};
    ecma_compiled_code_t *compiled_code_p = nullptr;
    if (prv_parse_guarded(&context, &args, &compiled_code_p)) {
        parser_list_free(&context.literal_pool);
    } else {
        if (context.last_statement.current_p != nullptr) parser_free_jumps(context.last_statement);
        if (context.allocated_buffer_p != nullptr) {
            parser_free_local(context.allocated_buffer_p, context.allocated_buffer_size);
            context.allocated_buffer_p = nullptr;
        }
        if (error_location_p != nullptr)
            *error_location_p = {context.error, context.token.line, context.token.column};
        parser_free_literals(&context.literal_pool);
        parser_cbc_stream_free(&context.byte_code);
        compiled_code_p = nullptr;
    }
    parser_stack_free(&context);
    return compiled_code_p;
}

ecma_value_t parser_parse_script(const uint8_t *arg_list_p, size_t arg_list_size,
                                 const uint8_t *source_p, size_t source_size, uint32_t parse_opts,
                                 ecma_compiled_code_t **bytecode_data_p) {
    parser_error_location_t location;
    *bytecode_data_p = parser_parse_source(arg_list_p, arg_list_size, source_p, source_size,
                                           parse_opts, &location);
    if (*bytecode_data_p != nullptr) return ECMA_VALUE_TRUE;

    if (location.error == PARSER_ERR_OUT_OF_MEMORY) {
        // No error object can be made without memory: the exception is the null value.
        return ecma_raise_value(ECMA_VALUE_NULL, true);
    }
    char text[PARSER_ERROR_TEXT_SIZE];
    snprintf(text, sizeof(text), "%s [line: %u, column: %u]",
             parser_error_to_string(location.error), (unsigned)location.line,
             (unsigned)location.column);
    return ecma_raise_syntax_error(text);
}

// The JavaScript parser's entry points, its error codes and the line-info table release.
#pragma once

#include "js/engine/ecma_bytecode.h"
#include "js/engine/ecma_globals.h"

// Parser errors; parser_error_to_string gives each one's message.
typedef enum {
    PARSER_ERR_NO_ERROR = 0,
    PARSER_ERR_OUT_OF_MEMORY = 1,
    PARSER_ERR_LITERAL_LIMIT_REACHED = 2,
    PARSER_ERR_ARGUMENT_LIMIT_REACHED = 3,
    PARSER_ERR_STACK_LIMIT_REACHED = 4,
    PARSER_ERR_REGISTER_LIMIT_REACHED = 5,
    PARSER_ERR_INVALID_CHARACTER = 6,
    PARSER_ERR_INVALID_HEX_DIGIT = 7,
    PARSER_ERR_INVALID_ESCAPE_SEQUENCE = 8,
    PARSER_ERR_INVALID_UNICODE_ESCAPE_SEQUENCE = 9,
    PARSER_ERR_INVALID_IDENTIFIER_START = 10,
    PARSER_ERR_INVALID_IDENTIFIER_PART = 11,
    PARSER_ERR_INVALID_NUMBER = 12,
    PARSER_ERR_MISSING_EXPONENT = 13,
    PARSER_ERR_IDENTIFIER_AFTER_NUMBER = 14,
    PARSER_ERR_INVALID_REGEXP = 15,
    PARSER_ERR_UNKNOWN_REGEXP_FLAG = 16,
    PARSER_ERR_DUPLICATED_REGEXP_FLAG = 17,
    PARSER_ERR_UNSUPPORTED_REGEXP = 18,
    PARSER_ERR_IDENTIFIER_TOO_LONG = 19,
    PARSER_ERR_STRING_TOO_LONG = 20,
    PARSER_ERR_NUMBER_TOO_LONG = 21,
    PARSER_ERR_REGEXP_TOO_LONG = 22,
    PARSER_ERR_UNTERMINATED_MULTILINE_COMMENT = 23,
    PARSER_ERR_UNTERMINATED_STRING = 24,
    PARSER_ERR_UNTERMINATED_REGEXP = 25,
    PARSER_ERR_NEWLINE_NOT_ALLOWED = 26,
    PARSER_ERR_OCTAL_NUMBER_NOT_ALLOWED = 27,
    PARSER_ERR_OCTAL_ESCAPE_NOT_ALLOWED = 28,
    PARSER_ERR_STRICT_IDENT_NOT_ALLOWED = 29,
    PARSER_ERR_EVAL_NOT_ALLOWED = 30,
    PARSER_ERR_ARGUMENTS_NOT_ALLOWED = 31,
    PARSER_ERR_DELETE_IDENT_NOT_ALLOWED = 32,
    PARSER_ERR_EVAL_CANNOT_ASSIGNED = 33,
    PARSER_ERR_ARGUMENTS_CANNOT_ASSIGNED = 34,
    PARSER_ERR_WITH_NOT_ALLOWED = 35,
    PARSER_ERR_MULTIPLE_DEFAULTS_NOT_ALLOWED = 36,
    PARSER_ERR_DEFAULT_NOT_IN_SWITCH = 37,
    PARSER_ERR_CASE_NOT_IN_SWITCH = 38,
    PARSER_ERR_MULTIPLE_CLASS_CONSTRUCTORS = 39,
    PARSER_ERR_CLASS_CONSTRUCTOR_AS_ACCESSOR = 40,
    PARSER_ERR_CLASS_STATIC_PROTOTYPE = 41,
    PARSER_ERR_UNEXPECTED_SUPER_REFERENCE = 42,
    PARSER_ERR_LEFT_PAREN_EXPECTED = 43,
    PARSER_ERR_LEFT_BRACE_EXPECTED = 44,
    PARSER_ERR_RIGHT_PAREN_EXPECTED = 45,
    PARSER_ERR_RIGHT_SQUARE_EXPECTED = 46,
    PARSER_ERR_RIGHT_BRACE_EXPECTED = 47,
    PARSER_ERR_COLON_EXPECTED = 48,
    PARSER_ERR_COLON_FOR_CONDITIONAL_EXPECTED = 49,
    PARSER_ERR_SEMICOLON_EXPECTED = 50,
    PARSER_ERR_IN_EXPECTED = 51,
    PARSER_ERR_WHILE_EXPECTED = 52,
    PARSER_ERR_CATCH_FINALLY_EXPECTED = 53,
    PARSER_ERR_ARRAY_ITEM_SEPARATOR_EXPECTED = 54,
    PARSER_ERR_OBJECT_ITEM_SEPARATOR_EXPECTED = 55,
    PARSER_ERR_IDENTIFIER_EXPECTED = 56,
    PARSER_ERR_EXPRESSION_EXPECTED = 57,
    PARSER_ERR_PRIMARY_EXP_EXPECTED = 58,
    PARSER_ERR_STATEMENT_EXPECTED = 59,
    PARSER_ERR_PROPERTY_IDENTIFIER_EXPECTED = 60,
    PARSER_ERR_ARGUMENT_LIST_EXPECTED = 61,
    PARSER_ERR_NO_ARGUMENTS_EXPECTED = 62,
    PARSER_ERR_ONE_ARGUMENT_EXPECTED = 63,
    PARSER_ERR_INVALID_EXPRESSION = 64,
    PARSER_ERR_INVALID_SWITCH = 65,
    PARSER_ERR_INVALID_BREAK = 66,
    PARSER_ERR_INVALID_BREAK_LABEL = 67,
    PARSER_ERR_INVALID_CONTINUE = 68,
    PARSER_ERR_INVALID_CONTINUE_LABEL = 69,
    PARSER_ERR_INVALID_RETURN = 70,
    PARSER_ERR_INVALID_RIGHT_BRACE = 71,
    PARSER_ERR_DUPLICATED_LABEL = 72,
    PARSER_ERR_DUPLICATED_ARGUMENT_NAMES = 73,
    PARSER_ERR_OBJECT_PROPERTY_REDEFINED = 74,
    PARSER_ERR_NON_STRICT_ARG_DEFINITION = 75,
} parser_error_t;

// Parse options of parser_parse_script.
enum : uint32_t {
    PARSER_OPTION_STRICT_MODE = 0x1u,
    PARSER_OPTION_CLASS_CONSTRUCTOR = 0x4u, // code parsed inside a class constructor (eval)
    PARSER_OPTION_CLASS_HAS_SUPER = 0x8u,   // code parsed inside a class with a heritage (eval)
};

// Where a failed parse stopped.
struct parser_error_location_t {
    uint32_t error; // parser_error_t
    uint32_t line;
    uint32_t column;
};

// Compiles a script (no parameter text) or a function whose parameters are the comma-separated
// parameter text and whose body is the source. On success stores the top record (reference
// count 1) and returns true; on failure returns the error marker with a SyntaxError pending
// ("% [line: %, column: %]"), or with the null value pending when the heap ran out.
ecma_value_t parser_parse_script(const uint8_t *arg_list_p, size_t arg_list_size,
                                 const uint8_t *source_p, size_t source_size, uint32_t parse_opts,
                                 ecma_compiled_code_t **bytecode_data_p);
// The same without an exception: the record, or null with the error location filled in.
ecma_compiled_code_t *parser_parse_source(const uint8_t *arg_list_p, size_t arg_list_size,
                                          const uint8_t *source_p, size_t source_size,
                                          uint32_t parse_opts,
                                          parser_error_location_t *error_location_p);

const char *parser_error_to_string(uint32_t error);

// Releases a record's line-info table (the allocation size is the one stored in the record).
void parser_line_info_free_table(sOvLineInfoEntry *table_p, size_t size);

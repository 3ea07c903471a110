// Parse-time state of the JavaScript parser: context, pages, lists, stack, tokens and literals.
#pragma once

#include "js/engine/cbc_opcode.h"
#include "js/engine/ecma_bytecode.h"
#include "js/engine/parser.h"

#include <csetjmp>
#include <cstddef>

// ---- Pages, the byte-code stream, paged lists and the parser stack ----

// Every parser page carries the line-info entries of the statements that start on it.
struct sOvParserPage {
    uint16_t line_info_count;
    uint16_t line_info_capacity; // bytes
    sOvLineInfoEntry *line_info_p;
    sOvParserPage *next_p;
    // The data area follows the header; the allocation size decides its length.
};
constexpr size_t PARSER_PAGE_HEADER_SIZE = sizeof(sOvParserPage);
inline uint8_t *parser_page_bytes(sOvParserPage *page_p) {
    return (uint8_t *)page_p + PARSER_PAGE_HEADER_SIZE;
}

// The byte-code stream's pages hold 40 data bytes; the branch records' 7-bit position field
// and the per-page line-info counts depend on it.
constexpr uint32_t PARSER_CBC_STREAM_PAGE_SIZE = 40;
// The parser stack's pages hold 104 bytes.
constexpr uint32_t PARSER_STACK_PAGE_SIZE = 104;

struct parser_mem_data_t {
    sOvParserPage *first_p;
    sOvParserPage *last_p;
    uint32_t last_position;
};

struct parser_list_t {
    parser_mem_data_t data;
    uint32_t page_size; // data bytes of a page
    uint32_t item_size;
    uint32_t item_count; // items per page
};

struct parser_list_iterator_t {
    parser_list_t *list_p;
    sOvParserPage *current_p;
    uint32_t current_position;
};

struct parser_stack_t {
    sOvParserPage *first_p; // top page; next_p leads to the page below
    uint32_t last_position;
    sOvParserPage *free_page_p;
};

struct parser_stack_iterator_t {
    sOvParserPage *current_p;
    uint32_t current_position;
};

// A forward branch whose placeholder still waits for its target: the page holding the first
// offset byte and {position in the page (bits 0-6), continue mark (bit 7), code size (8-31)}.
struct parser_branch_t {
    sOvParserPage *page_p;
    uint32_t offset;
};
constexpr uint32_t PARSER_BRANCH_POSITION_MASK = 0x7f;
constexpr uint32_t PARSER_BRANCH_CONTINUE_MARK = 0x80;

struct parser_branch_node_t {
    parser_branch_node_t *next_p;
    parser_branch_t branch;
};

// ---- Tokens and literals ----

typedef enum : uint8_t {
    LEXER_EOS = 0,
    LEXER_LITERAL = 1,
    LEXER_KEYW_THIS = 2,
    LEXER_LIT_TRUE = 3,
    LEXER_LIT_FALSE = 4,
    LEXER_LIT_NULL = 5,
    LEXER_TEMPLATE_LITERAL = 6,
    LEXER_PLUS = 7,
    LEXER_NEGATE = 8,
    LEXER_LOGICAL_NOT = 9,
    LEXER_BIT_NOT = 10,
    LEXER_KEYW_VOID = 11,
    LEXER_KEYW_TYPEOF = 12,
    LEXER_KEYW_DELETE = 13,
    LEXER_INCREASE = 14,
    LEXER_DECREASE = 15,
    LEXER_ASSIGN = 16,
    LEXER_ASSIGN_ADD = 17,
    LEXER_ASSIGN_SUBTRACT = 18,
    LEXER_ASSIGN_MULTIPLY = 19,
    LEXER_ASSIGN_DIVIDE = 20,
    LEXER_ASSIGN_MODULO = 21,
    LEXER_ASSIGN_LEFT_SHIFT = 22,
    LEXER_ASSIGN_RIGHT_SHIFT = 23,
    LEXER_ASSIGN_UNS_RIGHT_SHIFT = 24,
    LEXER_ASSIGN_BIT_AND = 25,
    LEXER_ASSIGN_BIT_OR = 26,
    LEXER_ASSIGN_BIT_XOR = 27,
    LEXER_QUESTION_MARK = 28,
    LEXER_LOGICAL_OR = 29,
    LEXER_LOGICAL_AND = 30,
    LEXER_BIT_OR = 31,
    LEXER_BIT_XOR = 32,
    LEXER_BIT_AND = 33,
    LEXER_EQUAL = 34,
    LEXER_NOT_EQUAL = 35,
    LEXER_STRICT_EQUAL = 36,
    LEXER_STRICT_NOT_EQUAL = 37,
    LEXER_LESS = 38,
    LEXER_GREATER = 39,
    LEXER_LESS_EQUAL = 40,
    LEXER_GREATER_EQUAL = 41,
    LEXER_KEYW_IN = 42,
    LEXER_KEYW_INSTANCEOF = 43,
    LEXER_LEFT_SHIFT = 44,
    LEXER_RIGHT_SHIFT = 45,
    LEXER_UNS_RIGHT_SHIFT = 46,
    LEXER_ADD = 47,
    LEXER_SUBTRACT = 48,
    LEXER_MULTIPLY = 49,
    LEXER_DIVIDE = 50,
    LEXER_MODULO = 51,
    LEXER_LEFT_BRACE = 52,
    LEXER_LEFT_PAREN = 53,
    LEXER_LEFT_SQUARE = 54,
    LEXER_RIGHT_BRACE = 55,
    LEXER_RIGHT_PAREN = 56,
    LEXER_RIGHT_SQUARE = 57,
    LEXER_DOT = 58,
    LEXER_SEMICOLON = 59,
    LEXER_COLON = 60,
    LEXER_COMMA = 61,
    LEXER_ARROW = 62,
    LEXER_KEYW_BREAK = 63,
    LEXER_KEYW_DO = 64,
    LEXER_KEYW_CASE = 65,
    LEXER_KEYW_ELSE = 66,
    LEXER_KEYW_NEW = 67,
    LEXER_KEYW_VAR = 68,
    LEXER_KEYW_CATCH = 69,
    LEXER_KEYW_FINALLY = 70,
    LEXER_KEYW_RETURN = 71,
    LEXER_KEYW_CONTINUE = 72,
    LEXER_KEYW_FOR = 73,
    LEXER_KEYW_SWITCH = 74,
    LEXER_KEYW_WHILE = 75,
    LEXER_KEYW_DEBUGGER = 76,
    LEXER_KEYW_FUNCTION = 77,
    LEXER_KEYW_WITH = 78,
    LEXER_KEYW_DEFAULT = 79,
    LEXER_KEYW_IF = 80,
    LEXER_KEYW_THROW = 81,
    LEXER_KEYW_TRY = 82,
    // Parser-internal tokens, never produced from text.
    LEXER_EXPRESSION_START = 83,
    LEXER_PROPERTY_GETTER = 84,
    LEXER_PROPERTY_SETTER = 85,
    LEXER_COMMA_SEP_LIST = 86,
    LEXER_SCAN_SWITCH = 87,
    LEXER_CLASS_CONSTRUCTOR = 88,
    LEXER_KEYW_CLASS = 89,
    LEXER_KEYW_EXTENDS = 90,
    LEXER_KEYW_SUPER = 91,
    LEXER_KEYW_CONST = 92,
    LEXER_KEYW_EXPORT = 93,
    LEXER_KEYW_IMPORT = 94,
    LEXER_KEYW_ENUM = 95,
    LEXER_KEYW_AWAIT = 96,
    // Strict-mode reserved words.
    LEXER_KEYW_IMPLEMENTS = 97,
    LEXER_KEYW_PRIVATE = 98,
    LEXER_KEYW_PUBLIC = 99,
    LEXER_KEYW_INTERFACE = 100,
    LEXER_KEYW_PACKAGE = 101,
    LEXER_KEYW_PROTECTED = 102,
    LEXER_KEYW_STATIC = 103,
    LEXER_KEYW_LET = 104,
    LEXER_KEYW_YIELD = 105,
} lexer_token_type_t;

constexpr uint8_t LEXER_FIRST_BINARY_OP = LEXER_ASSIGN;
constexpr uint8_t LEXER_FIRST_FUTURE_STRICT_RESERVED_WORD = LEXER_KEYW_IMPLEMENTS;

inline bool lexer_is_unary_op_token(uint8_t t) {
    return t >= LEXER_PLUS && t <= LEXER_DECREASE;
}
inline bool lexer_is_unary_lvalue_op_token(uint8_t t) {
    return t >= LEXER_KEYW_DELETE && t <= LEXER_DECREASE;
}
inline bool lexer_is_binary_op_token(uint8_t t) {
    return t >= LEXER_ASSIGN && t <= LEXER_MODULO;
}
inline bool lexer_is_binary_lvalue_token(uint8_t t) {
    return t >= LEXER_ASSIGN && t <= LEXER_ASSIGN_BIT_XOR;
}

// Literal kinds of a literal location and of pool entries.
typedef enum : uint8_t {
    LEXER_IDENT_LITERAL = 0,
    LEXER_STRING_LITERAL = 1,
    LEXER_NUMBER_LITERAL = 2,
    LEXER_FUNCTION_LITERAL = 3,
    LEXER_REGEXP_LITERAL = 4,
    LEXER_UNUSED_LITERAL = 5,
} lexer_literal_type_t;

// Number kinds kept in the token's extra value.
enum : uint8_t {
    LEXER_NUMBER_DECIMAL = 0,
    LEXER_NUMBER_HEXADECIMAL = 1,
    LEXER_NUMBER_OCTAL = 2,
};

// Token flags.
enum : uint8_t {
    LEXER_WAS_NEWLINE = 0x01,
    LEXER_NO_SKIP_SPACES = 0x02,
    // A look-ahead skipped a line terminator after the current token; it becomes the next
    // token's newline flag.
    LEXER_NEWLINE_AHEAD = 0x04,
};

// Special-name marks of the current literal.
enum : uint8_t {
    LEXER_LITERAL_OBJECT_ANY = 0,
    LEXER_LITERAL_OBJECT_EVAL = 1,
    LEXER_LITERAL_OBJECT_ARGUMENTS = 2,
};

// Literal pool entry flags.
enum : uint8_t {
    LEXER_FLAG_VAR = 0x01,
    LEXER_FLAG_NO_REG_STORE = 0x02,
    LEXER_FLAG_INITIALIZED = 0x04,
    LEXER_FLAG_FUNCTION_NAME = 0x08,
    LEXER_FLAG_FUNCTION_ARGUMENT = 0x10,
    LEXER_FLAG_UNUSED_IDENT = 0x20,
    LEXER_FLAG_SOURCE_PTR = 0x40,
    LEXER_FLAG_LATE_INIT = 0x80,
};

struct lexer_lit_location_t {
    const uint8_t *char_p;
    uint16_t length; // of the decoded text, in CESU-8 bytes
    uint8_t type;
    uint8_t has_escape;
};

struct lexer_token_t {
    uint8_t type;
    uint8_t literal_is_reserved;
    uint8_t extra_value;
    uint8_t flags;
    uint32_t line;
    uint32_t column;
    lexer_lit_location_t lit_location;
};

// A literal pool entry (16 bytes).
struct sOvLexerLiteral {
    union {
        const uint8_t *char_p;
        ecma_value_t value;
        ecma_compiled_code_t *bytecode_p;
        uint32_t source_data; // late init: (length << 20) | bytes before the source end
    } u;
    union {
        uint16_t length;
        uint16_t index;
    } prop;
    uint8_t type;
    uint8_t status_flags;
    uint8_t post_class; // where post-processing places the literal (parser_post.cpp)
};
typedef sOvLexerLiteral lexer_literal_t;
static_assert(sizeof(sOvLexerLiteral) == 16, "literal pool entries take 16 bytes");

struct lexer_lit_object_t {
    lexer_literal_t *literal_p;
    uint16_t index;
    uint8_t type;
};

// A source range saved by the pre-scanner and compiled later.
struct lexer_range_t {
    const uint8_t *source_p;
    const uint8_t *source_end_p;
    uint32_t line;
    uint32_t column;
};

// The pending opcode that the next emission may merge with.
struct cbc_argument_t {
    uint16_t literal_index;
    uint16_t value; // second literal or byte operand
    uint16_t third_literal_index;
    uint8_t literal_type;
    uint8_t literal_object_type;
};

// ---- Function status flags ----

enum : uint32_t {
    PARSER_IS_STRICT = 0x1u,
    PARSER_IS_FUNCTION = 0x2u,
    PARSER_IS_CLOSURE = 0x4u, // body in braces
    PARSER_IS_FUNC_EXPRESSION = 0x8u,
    PARSER_IS_PROPERTY_GETTER = 0x10u,
    PARSER_IS_PROPERTY_SETTER = 0x20u,
    PARSER_NAMED_FUNCTION_EXP = 0x40u,
    PARSER_HAS_NON_STRICT_ARG = 0x80u,
    PARSER_ARGUMENTS_NEEDED = 0x100u,
    PARSER_ARGUMENTS_NOT_NEEDED = 0x200u,
    PARSER_LEXICAL_ENV_NEEDED = 0x400u,
    PARSER_NO_REG_STORE = 0x800u,
    PARSER_INSIDE_WITH = 0x1000u,
    PARSER_RESOLVE_BASE_FOR_CALLS = 0x2000u,
    PARSER_HAS_INITIALIZED_VARS = 0x4000u,
    PARSER_HAS_LATE_LIT_INIT = 0x8000u,
    PARSER_NO_END_LABEL = 0x10000u, // code follows the last branch target
    PARSER_IS_ARROW_FUNCTION = 0x40000u,
    PARSER_ARROW_PARSE_ARGS = 0x80000u,
    PARSER_CLASS_CONSTRUCTOR = 0x100000u,
    PARSER_CLASS_HAS_SUPER = 0x200000u,
    PARSER_CLASS_STATIC_FUNCTION = 0x400000u,
    PARSER_CLASS_SUPER_PROP_REFERENCE = 0x800000u,
};

// Expression options.
enum : uint32_t {
    PARSE_EXPR = 0x0u,
    PARSE_EXPR_STATEMENT = 0x1u,
    PARSE_EXPR_BLOCK = 0x2u,
    PARSE_EXPR_NO_COMMA = 0x4u,
    PARSE_EXPR_HAS_LITERAL = 0x8u,
};

// Modes of lexer_expect_object_literal_id.
enum : uint8_t {
    LEXER_OBJ_IDENT_OBJECT = 0,
    LEXER_OBJ_IDENT_CLASS = 1,
    LEXER_OBJ_IDENT_AFTER_STATIC = 2,
    LEXER_OBJ_IDENT_ONLY_NAME = 3, // the name after get or set
};

// ---- Limits ----

constexpr uint32_t PARSER_MAXIMUM_NUMBER_OF_LITERALS = 32767;
constexpr uint32_t PARSER_MAXIMUM_NUMBER_OF_REGISTERS = 256;
constexpr uint32_t PARSER_MAXIMUM_IDENT_LENGTH = 255;
constexpr uint32_t PARSER_MAXIMUM_STRING_LENGTH = 65535;
constexpr uint32_t PARSER_MAXIMUM_STACK_LIMIT = 1024;
constexpr uint32_t PARSER_MAXIMUM_CALL_ARGUMENTS = 255;
// Array literals append their items in batches of this size.
constexpr uint32_t PARSER_ARRAY_APPEND_BATCH = 64;
// Nested expressions, functions and classes recurse on the native stack; deeper nesting is
// refused before the stack runs out.
constexpr uint32_t PARSER_MAXIMUM_NESTING_DEPTH = 256;
// Inline small integers: 0 to 256.
constexpr uint32_t CBC_PUSH_NUMBER_BYTE_RANGE_END = 256;

constexpr uint16_t PARSER_CBC_UNAVAILABLE = 0xffffu;
constexpr uint16_t PARSER_INVALID_LITERAL_INDEX = 0xffffu;
// Internal numbering of extended opcodes.
constexpr uint16_t PARSER_EXT_OPCODE_BASE = 256;
inline uint16_t parser_to_ext_opcode(uint16_t opcode) {
    return (uint16_t)(opcode + PARSER_EXT_OPCODE_BASE);
}
inline bool parser_is_basic_opcode(uint16_t opcode) {
    return opcode < PARSER_EXT_OPCODE_BASE;
}

// Context slots that statement contexts take on the operand stack.
constexpr uint16_t PARSER_WITH_CONTEXT_STACK_ALLOCATION = 1;
constexpr uint16_t PARSER_SUPER_CLASS_CONTEXT_STACK_ALLOCATION = 1;
constexpr uint16_t PARSER_FOR_IN_CONTEXT_STACK_ALLOCATION = 4;
constexpr uint16_t PARSER_TRY_CONTEXT_STACK_ALLOCATION = 2;

// ---- Statement stack entries ----

typedef enum : uint8_t {
    PARSER_STATEMENT_START = 0,
    PARSER_STATEMENT_BLOCK = 1,
    PARSER_STATEMENT_LABEL = 2,
    PARSER_STATEMENT_IF = 3,
    PARSER_STATEMENT_ELSE = 4,
    PARSER_STATEMENT_SWITCH = 5,
    PARSER_STATEMENT_SWITCH_NO_DEFAULT = 6,
    PARSER_STATEMENT_DO_WHILE = 7,
    PARSER_STATEMENT_WHILE = 8,
    PARSER_STATEMENT_FOR = 9,
    PARSER_STATEMENT_FOR_IN = 10,
    PARSER_STATEMENT_WITH = 11,
    PARSER_STATEMENT_TRY = 12,
} parser_statement_type_t;

// The data below each statement entry's type byte. Loops and switches keep their break and
// continue list (parser_loop_statement_t) right below the type byte.
struct parser_loop_statement_t {
    parser_branch_node_t *branch_list_p;
};
struct parser_label_statement_t {
    lexer_lit_location_t label_ident;
    parser_branch_node_t *break_list_p;
};
struct parser_if_else_statement_t {
    parser_branch_t branch;
};
struct parser_switch_statement_t {
    parser_branch_t default_branch;
    parser_branch_node_t *branch_list_p; // case branches still waiting for their clause
};
struct parser_do_while_statement_t {
    uint32_t start_offset;
};
struct parser_while_statement_t {
    parser_branch_t branch;
    lexer_range_t condition_range;
    uint32_t start_offset;
};
struct parser_for_statement_t {
    parser_branch_t branch;
    lexer_range_t condition_range;
    lexer_range_t expression_range;
    uint32_t start_offset;
};
struct parser_for_in_statement_t {
    parser_branch_t branch;
    uint32_t start_offset;
};
struct parser_with_statement_t {
    parser_branch_t branch;
};
// Clause kinds of a try entry.
enum : uint32_t {
    PARSER_TRY_BLOCK = 0,
    PARSER_CATCH_BLOCK = 1,
    PARSER_FINALLY_BLOCK = 2,
};
struct parser_try_statement_t {
    uint32_t type;
    parser_branch_t branch;
};

// ---- Saved function state and the context ----

struct parser_saved_context_t {
    uint32_t status_flags;
    uint16_t stack_depth;
    uint16_t stack_limit;
    parser_saved_context_t *prev_context_p;
    parser_stack_iterator_t last_statement;
    uint16_t argument_count;
    uint16_t register_count;
    uint16_t literal_count;
    parser_mem_data_t byte_code;
    uint32_t byte_code_size;
    parser_mem_data_t literal_pool_data;
};

// Where the pre-scanner found the end of a statement block: a later scan of the same block
// (a switch nested in a switch pre-scans its body again) jumps over it, which keeps the
// pre-scanning of nested switches linear in the source size.
struct parser_scan_block_end_t {
    const uint8_t *start_p; // just after the opening brace
    const uint8_t *end_p;   // just after the closing brace
    uint32_t line;
    uint32_t column;
};
constexpr uint32_t PARSER_SCAN_BLOCK_CACHE_SIZE = 128;

struct sOvParserContext {
    std::jmp_buf try_buffer; // recovery point of parser_raise_error
    uint32_t error;
    uint8_t *allocated_buffer_p; // temporary decoded text
    uint32_t allocated_buffer_size;
    parser_scan_block_end_t scan_block_ends[PARSER_SCAN_BLOCK_CACHE_SIZE];
    uint32_t status_flags;
    uint16_t stack_depth;
    uint16_t stack_limit;
    parser_saved_context_t *last_context_p;
    parser_stack_iterator_t last_statement;

    lexer_token_t token;
    lexer_lit_object_t lit_object;
    uint32_t last_line_info_line;

    const uint8_t *source_start_p; // start of the text being lexed (for late literals)
    const uint8_t *source_p;
    const uint8_t *source_end_p;
    uint32_t line;
    uint32_t column;

    uint16_t last_cbc_opcode;
    cbc_argument_t last_cbc;

    uint16_t argument_count;
    uint16_t register_count;
    uint16_t literal_count;

    parser_mem_data_t byte_code;
    uint32_t byte_code_size;
    parser_list_t literal_pool;
    parser_stack_t stack;
    uint8_t stack_top_uint8;

    uint32_t nesting_depth;
};
typedef sOvParserContext parser_context_t;

// ---- Memory (parser_mem.cpp) ----

void *parser_malloc(parser_context_t *context_p, size_t size);
void parser_free(void *ptr, size_t size);
void *parser_malloc_local(parser_context_t *context_p, size_t size);
void parser_free_local(void *ptr, size_t size);
sOvParserPage *parser_page_alloc(parser_context_t *context_p, uint32_t data_size);
void parser_page_free(sOvParserPage *page_p, uint32_t data_size);

void parser_cbc_stream_init(parser_mem_data_t *data_p);
void parser_cbc_stream_free(parser_mem_data_t *data_p);
void parser_cbc_stream_alloc_page(parser_context_t *context_p, parser_mem_data_t *data_p);

void parser_list_init(parser_list_t *list_p, uint32_t item_size, uint32_t item_count);
void parser_list_free(parser_list_t *list_p);
void parser_list_reset(parser_list_t *list_p);
void *parser_list_append(parser_context_t *context_p, parser_list_t *list_p);
void *parser_list_get(parser_list_t *list_p, size_t index);
void parser_list_iterator_init(parser_list_t *list_p, parser_list_iterator_t *iterator_p);
void *parser_list_iterator_next(parser_list_iterator_t *iterator_p);

void parser_stack_init(parser_context_t *context_p);
void parser_stack_free(parser_context_t *context_p);
void parser_stack_push_uint8(parser_context_t *context_p, uint8_t uint8_value);
void parser_stack_pop_uint8(parser_context_t *context_p);
void parser_stack_change_last_uint8(parser_context_t *context_p, uint8_t new_value);
void parser_stack_push_uint16(parser_context_t *context_p, uint16_t uint16_value);
uint16_t parser_stack_pop_uint16(parser_context_t *context_p);
void parser_stack_push(parser_context_t *context_p, const void *data_p, uint32_t length);
void parser_stack_pop(parser_context_t *context_p, void *data_p, uint32_t length);
void parser_stack_iterator_init(parser_context_t *context_p, parser_stack_iterator_t *iterator);
uint8_t parser_stack_iterator_read_uint8(parser_stack_iterator_t *iterator);
void parser_stack_iterator_skip(parser_stack_iterator_t *iterator, size_t length);
void parser_stack_iterator_read(parser_stack_iterator_t *iterator, void *data_p, size_t length);
void parser_stack_iterator_write(parser_stack_iterator_t *iterator, const void *data_p,
                                 size_t length);

// Bytes a statement entry takes on the parser stack, its type byte included.
uint32_t parser_statement_length(uint8_t type);
void parser_free_jumps(parser_stack_iterator_t iterator);
void lexer_free_literal(lexer_literal_t *literal_p);
void parser_free_literals(parser_list_t *literal_pool_p);
[[noreturn]] void parser_raise_error(parser_context_t *context_p, parser_error_t error);
// A broken internal invariant: the engine stops through the fatal path.
void parser_assert(bool condition);

// ---- Byte-code emission (parser_emit.cpp) ----

void parser_flush_cbc(parser_context_t *context_p);
void parser_emit_cbc(parser_context_t *context_p, uint16_t opcode);
void parser_emit_cbc_literal(parser_context_t *context_p, uint16_t opcode, uint16_t literal_index);
void parser_emit_cbc_literal_from_token(parser_context_t *context_p, uint16_t opcode);
void parser_emit_cbc_call(parser_context_t *context_p, uint16_t opcode, size_t call_arguments);
void parser_emit_cbc_push_number(parser_context_t *context_p, bool is_negative_number);
void parser_emit_cbc_forward_branch(parser_context_t *context_p, uint16_t opcode,
                                    parser_branch_t *branch_p);
parser_branch_node_t *parser_emit_cbc_forward_branch_item(parser_context_t *context_p,
                                                          uint16_t opcode,
                                                          parser_branch_node_t *next_p);
void parser_emit_cbc_backward_branch(parser_context_t *context_p, uint16_t opcode, uint32_t offset);
void parser_set_branch_to_current_position(parser_context_t *context_p, parser_branch_t *branch_p);
void parser_set_breaks_to_current_position(parser_context_t *context_p,
                                           parser_branch_node_t *current_p);
void parser_set_continues_to_current_position(parser_context_t *context_p,
                                              parser_branch_node_t *current_p);
// Pending-opcode form changes.
bool parser_is_no_result_opcode(uint16_t opcode);
uint16_t parser_to_push_result_opcode(uint16_t opcode);
uint16_t parser_to_block_opcode(uint16_t opcode);
void parser_push_result(parser_context_t *context_p);

// ---- Lexer (lexer.cpp) ----

void lexer_next_token(parser_context_t *context_p);
void lexer_skip_spaces(parser_context_t *context_p);
void lexer_skip_empty_statements(parser_context_t *context_p);
bool lexer_check_next_character(parser_context_t *context_p, uint8_t character);
void lexer_consume_next_character(parser_context_t *context_p);
uint8_t lexer_check_arrow(parser_context_t *context_p);
void lexer_parse_string(parser_context_t *context_p);
void lexer_expect_identifier(parser_context_t *context_p, uint8_t literal_type);
void lexer_scan_identifier(parser_context_t *context_p, bool property_mode);
void lexer_expect_object_literal_id(parser_context_t *context_p, uint8_t mode);
void lexer_construct_literal_object(parser_context_t *context_p,
                                    const lexer_lit_location_t *literal_p, uint8_t literal_type);
bool lexer_construct_number_object(parser_context_t *context_p, bool push_number_allowed,
                                   bool is_negative_number);
void lexer_convert_push_number_to_push_literal(parser_context_t *context_p);
uint16_t lexer_construct_function_object(parser_context_t *context_p, uint32_t extra_status_flags);
void lexer_construct_regexp_object(parser_context_t *context_p, bool parse_only);
bool lexer_compare_raw_identifier_to_current(parser_context_t *context_p, const char *word);
bool lexer_compare_identifier_to_current(parser_context_t *context_p,
                                         const lexer_lit_location_t *left_p);
// The decoded bytes of a literal location (into a caller's buffer of location length bytes).
void lexer_decode_literal_text(const lexer_lit_location_t *location_p, uint8_t *destination_p);
// Whether the current template segment is followed by a substitution.
bool lexer_template_has_substitution(parser_context_t *context_p);

// ---- Parsers ----

void parser_parse_expression(parser_context_t *context_p, uint32_t options);
void parser_parse_statements(parser_context_t *context_p);
void parser_parse_var_statement(parser_context_t *context_p);
void parser_parse_function_arguments(parser_context_t *context_p, uint8_t end_type);
void parser_emit_unary_lvalue_opcode(parser_context_t *context_p, uint16_t opcode);
ecma_compiled_code_t *parser_parse_function(parser_context_t *context_p, uint32_t status_flags);
ecma_compiled_code_t *parser_parse_arrow_function(parser_context_t *context_p,
                                                  uint32_t status_flags);
void parser_parse_class(parser_context_t *context_p, bool is_statement);
void parser_scan_until(parser_context_t *context_p, lexer_range_t *range_p, uint8_t end_type);
ecma_compiled_code_t *parser_post_processing(parser_context_t *context_p);
// Nested constructs recurse; each level is counted against the nesting limit.
void parser_enter_nesting(parser_context_t *context_p);
void parser_leave_nesting(parser_context_t *context_p);

// ---- Line info (parser_post.cpp) ----

void parser_line_info_append(parser_context_t *context_p, uint32_t line, uint32_t column);
void parser_line_info_grow(parser_context_t *context_p, sOvParserPage *page_p);
sOvLineInfoEntry *parser_line_info_alloc_table(uint32_t count, size_t *size_p);

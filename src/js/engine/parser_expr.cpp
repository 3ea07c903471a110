// The expression parser: one pass from tokens to byte code, operators waiting on the stack.
#include "js/engine/parser_internal.h"

namespace {

// Precedence of the binary operator tokens 16 (=) to 51 (%).
const uint8_t k_binary_precedence[] = {
    3,  3,  3,  3,  3,  3,  3, 3, 3, 3, 3, 3, // = and the compound assignments
    4,                                        // ?
    5,                                        // ||
    6,                                        // &&
    7,                                        // |
    8,                                        // ^
    9,                                        // &
    10, 10, 10, 10,                           // == != === !==
    11, 11, 11, 11, 11, 11,                   // < > <= >= in instanceof
    12, 12, 12,                               // << >> >>>
    13, 13,                                   // + -
    14, 14, 14,                               // * / %
};
// The table is indexed with the token value minus the first binary operator, so its rows must stay
// in token order. This check catches a wrong length but not a swapped row. With 16 for = and 47
// for +, the + row is index 31, which holds 13.
static_assert(sizeof(k_binary_precedence) == LEXER_MODULO - LEXER_ASSIGN + 1);

// Class status bits handed to a direct eval inside a class constructor.
constexpr uint32_t PARSER_CLASS_EVAL_SHIFT = 18;

// These four forms end with a plain literal push, so the literal fields of last_cbc describe the
// operand pushed last. Code that rewrites that operand tests this first, since those fields mean
// something else under other opcodes.
inline bool prv_is_push_literals_with_this(uint16_t opcode) {
    return opcode == CBC_PUSH_LITERAL || opcode == CBC_PUSH_TWO_LITERALS ||
           opcode == CBC_PUSH_THREE_LITERALS || opcode == CBC_PUSH_THIS_LITERAL;
}

// A range test, so the property read opcodes must stay contiguous between these two ends. Callers
// also add a fixed distance to move from a read to its reference form, which needs both groups in
// the same order.
inline bool prv_is_push_prop(uint16_t opcode) {
    return opcode >= CBC_PUSH_PROP && opcode <= CBC_PUSH_PROP_THIS_LITERAL;
}

// Covers two ranges: the plain small number pushes and the extended ones that push a literal and a
// number together. Operators have no form for an embedded number, so callers turn such a push into
// a literal push before they try to merge with it.
inline bool prv_is_push_number(uint16_t opcode) {
    return (opcode >= CBC_PUSH_NUMBER_0 && opcode <= CBC_PUSH_NUMBER_NEG_BYTE) ||
           (opcode >= parser_to_ext_opcode(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_0) &&
            opcode <= parser_to_ext_opcode(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_NEG_BYTE));
}

// Tells whether the value just pushed is a super base. The postfix code uses it to keep
// PARSER_CLASS_SUPER_PROP_REFERENCE for the access directly on super and to clear it for later
// ones: in super.a.b the second dot sees a property read, so b is an ordinary property.
inline bool prv_is_super_push(uint16_t opcode) {
    return opcode >= parser_to_ext_opcode(CBC_EXT_PUSH_CONSTRUCTOR_SUPER_PROTOTYPE) &&
           opcode <= parser_to_ext_opcode(CBC_EXT_PUSH_SUPER);
}

// The last pushed literal is an identifier (the only kind an assignment can target).
inline bool prv_last_is_identifier(parser_context_t *context_p) {
    return prv_is_push_literals_with_this(context_p->last_cbc_opcode) &&
           context_p->last_cbc.literal_type == LEXER_IDENT_LITERAL;
}

// Callers must have found an identifier with prv_last_is_identifier first, because
// literal_object_type says nothing about a target otherwise. In strict mode eval and arguments
// raise an error while parsing; sloppy code passes through unchanged.
void prv_check_invalid_assign(parser_context_t *context_p) {
    if (!(context_p->status_flags & PARSER_IS_STRICT)) return;
    if (context_p->last_cbc.literal_object_type == LEXER_LITERAL_OBJECT_EVAL)
        parser_raise_error(context_p, PARSER_ERR_EVAL_CANNOT_ASSIGNED);
    if (context_p->last_cbc.literal_object_type == LEXER_LITERAL_OBJECT_ARGUMENTS)
        parser_raise_error(context_p, PARSER_ERR_ARGUMENTS_CANNOT_ASSIGNED);
}

// Takes the last literal of the pending push out and emits opcode with it.
void prv_emit_ident_reference(parser_context_t *context_p, uint16_t opcode) {
    uint16_t literal_index;
    switch (context_p->last_cbc_opcode) {
    // A lone literal already sits in literal_index, where the new opcode expects it, so changing
    // the opcode is enough.
    case CBC_PUSH_LITERAL:
        context_p->last_cbc_opcode = opcode;
        return;
    case CBC_PUSH_TWO_LITERALS:
        context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        // The second literal of a merged push lives in value and the third in third_literal_index;
        // literal_index keeps the first. The indexes must be read before the emit below reuses
        // last_cbc.
        literal_index = context_p->last_cbc.value;
        break;
    case CBC_PUSH_THIS_LITERAL:
        context_p->last_cbc_opcode = CBC_PUSH_THIS;
        literal_index = context_p->last_cbc.literal_index;
        break;
    default:
        parser_assert(context_p->last_cbc_opcode == CBC_PUSH_THREE_LITERALS);
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
        literal_index = context_p->last_cbc.third_literal_index;
        break;
    }
    parser_emit_cbc_literal(context_p, opcode, literal_index);
}

// The pending property read of a super base becomes a read of this (for stores).
void prv_emit_super_reference_receiver(parser_context_t *context_p) {
    uint16_t name_index = context_p->last_cbc.literal_index;
    uint8_t name_type = context_p->last_cbc.literal_type;
    context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
    parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_SUPER_REFERENCE_RECEIVER));
    parser_emit_cbc_literal(context_p, CBC_PUSH_PROP_LITERAL, name_index);
    context_p->last_cbc.literal_type = name_type;
    // The base is no longer super from here on, so a later call or store must not apply the
    // receiver change a second time.
    context_p->status_flags &= ~PARSER_CLASS_SUPER_PROP_REFERENCE;
}

// Expects the literal object for the current token to have been built already, as it reads
// lit_object.index. Consecutive pushes grow in place: a gives CBC_PUSH_LITERAL, then b makes it
// CBC_PUSH_TWO_LITERALS with b in value, then c CBC_PUSH_THREE_LITERALS. A fourth literal starts a
// new push.
void prv_push_literal_from_token(parser_context_t *context_p) {
    uint16_t opcode = context_p->last_cbc_opcode;
    if (opcode == CBC_PUSH_LITERAL) {
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
        context_p->last_cbc.value = context_p->lit_object.index;
    } else if (opcode == CBC_PUSH_TWO_LITERALS) {
        context_p->last_cbc_opcode = CBC_PUSH_THREE_LITERALS;
        context_p->last_cbc.third_literal_index = context_p->lit_object.index;
    } else {
        uint16_t push = CBC_PUSH_LITERAL;
        // A pending push of this is withdrawn and emitted again together with the literal as one
        // opcode.
        if (opcode == CBC_PUSH_THIS) {
            context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
            push = CBC_PUSH_THIS_LITERAL;
        }
        parser_emit_cbc_literal_from_token(context_p, push);
        return;
    }
    // The type fields must follow the newest literal, because the checks for identifiers, eval and
    // arguments look at the last operand, not at the first one of a merged push.
    context_p->last_cbc.literal_type = context_p->token.lit_location.type;
    context_p->last_cbc.literal_object_type = context_p->lit_object.type;
}

// A binary operator in the form its pending operands allow.
void prv_emit_binary(parser_context_t *context_p, uint16_t opcode) {
    if (prv_is_push_number(context_p->last_cbc_opcode))
        lexer_convert_push_number_to_push_literal(context_p);
    if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
        context_p->last_cbc_opcode = (uint16_t)(opcode + CBC_BINARY_WITH_LITERAL);
    } else if (context_p->last_cbc_opcode == CBC_PUSH_TWO_LITERALS) {
        context_p->last_cbc_opcode = (uint16_t)(opcode + CBC_BINARY_WITH_TWO_LITERALS);
    } else {
        parser_emit_cbc(context_p, opcode);
    }
}

// Builds the function and leaves its literal as the last operand pushed. The pending literals are
// taken back before the function is constructed, since last_cbc must be empty when that returns,
// and then pushed again with the function as second or third literal. In f(a, function () {}) the
// literals f and a merge with the function into one push.
void prv_parse_function_expression(parser_context_t *context_p, uint32_t status_flags) {
    int literals = 0;
    uint16_t literal1 = 0, literal2 = 0;
    // A pending push of one or two literals merges with the function literal.
    if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
        literals = 1;
        literal1 = context_p->last_cbc.literal_index;
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
    } else if (context_p->last_cbc_opcode == CBC_PUSH_TWO_LITERALS) {
        literals = 2;
        literal1 = context_p->last_cbc.literal_index;
        literal2 = context_p->last_cbc.value;
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
    }

    uint16_t function_index = lexer_construct_function_object(context_p, status_flags);
    parser_assert(context_p->last_cbc_opcode == PARSER_CBC_UNAVAILABLE);

    if (literals == 1) {
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
        context_p->last_cbc.literal_index = literal1;
        context_p->last_cbc.value = function_index;
    } else if (literals == 2) {
        context_p->last_cbc_opcode = CBC_PUSH_THREE_LITERALS;
        context_p->last_cbc.literal_index = literal1;
        context_p->last_cbc.value = literal2;
        context_p->last_cbc.third_literal_index = function_index;
    } else {
        parser_emit_cbc_literal(context_p, CBC_PUSH_LITERAL, function_index);
    }
    // Marks the operand as a function, so that a following assignment, typeof or ++ does not take
    // stale type fields for an identifier.
    context_p->last_cbc.literal_type = LEXER_FUNCTION_LITERAL;
    context_p->last_cbc.literal_object_type = LEXER_LITERAL_OBJECT_ANY;
}

// Items are pushed and appended to the array in groups of at most PARSER_ARRAY_APPEND_BATCH, which
// bounds the stack depth a long literal needs. Returns with the closing bracket as the current
// token; the caller reads the next one.
void prv_parse_array_literal(parser_context_t *context_p) {
    uint32_t pushed_items = 0;
    parser_emit_cbc(context_p, CBC_CREATE_ARRAY);
    lexer_next_token(context_p);
    while (true) {
        if (context_p->token.type == LEXER_RIGHT_SQUARE) {
            // The count is zero for an empty literal, or when the last item has just completed a
            // batch; no append is emitted then.
            if (pushed_items > 0) parser_emit_cbc_call(context_p, CBC_ARRAY_APPEND, pushed_items);
            return;
        }
        // A comma where an item should start is a hole and counts as an item, while the comma
        // after an item is consumed with it. So [1,,2] has three items, [1,] has one and [,] has a
        // single hole.
        pushed_items++;
        if (context_p->token.type == LEXER_COMMA) {
            parser_emit_cbc(context_p, CBC_PUSH_ELISION);
            lexer_next_token(context_p);
        } else {
            parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
            if (context_p->token.type == LEXER_COMMA)
                lexer_next_token(context_p);
            else if (context_p->token.type != LEXER_RIGHT_SQUARE)
                parser_raise_error(context_p, PARSER_ERR_ARRAY_ITEM_SEPARATOR_EXPECTED);
        }
        if (pushed_items >= PARSER_ARRAY_APPEND_BATCH) {
            parser_emit_cbc_call(context_p, CBC_ARRAY_APPEND, pushed_items);
            pushed_items = 0;
        }
    }
}

// The object stays on the stack while each round adds one property to it. A right square bracket
// as the name token marks a computed name, whose value is taken from the stack, so no name index
// is used then. Returns with the closing brace as the current token; a comma before that brace is
// accepted because the name is looked for again at the top of the loop.
void prv_parse_object_literal(parser_context_t *context_p) {
    parser_emit_cbc(context_p, CBC_CREATE_OBJECT);
    while (true) {
        lexer_expect_object_literal_id(context_p, LEXER_OBJ_IDENT_OBJECT);
        uint8_t type = context_p->token.type;
        if (type == LEXER_RIGHT_BRACE) return;

        if (type == LEXER_PROPERTY_GETTER || type == LEXER_PROPERTY_SETTER) {
            bool is_getter = type == LEXER_PROPERTY_GETTER;
            uint32_t status_flags =
                PARSER_IS_FUNCTION | PARSER_IS_CLOSURE |
                (is_getter ? PARSER_IS_PROPERTY_GETTER : PARSER_IS_PROPERTY_SETTER);
            lexer_expect_object_literal_id(context_p, LEXER_OBJ_IDENT_ONLY_NAME);
            bool computed = context_p->token.type == LEXER_RIGHT_SQUARE;
            // The index is copied now because parsing the function body uses lit_object for its
            // own literals.
            uint16_t name_index = context_p->lit_object.index;
            uint16_t function_index = lexer_construct_function_object(context_p, status_flags);
            if (computed) {
                parser_emit_cbc_literal(context_p,
                                        parser_to_ext_opcode(is_getter
                                                                 ? CBC_EXT_SET_COMPUTED_GETTER
                                                                 : CBC_EXT_SET_COMPUTED_SETTER),
                                        function_index);
            } else {
                parser_emit_cbc_literal(
                    context_p,
                    parser_to_ext_opcode(is_getter ? CBC_EXT_SET_GETTER : CBC_EXT_SET_SETTER),
                    name_index);
                // Accessors keep the name in literal_index and the function in value.
                // CBC_SET_LITERAL_PROPERTY below uses the reverse layout: the property value in
                // literal_index and the name in value.
                context_p->last_cbc.value = function_index;
            }
            lexer_next_token(context_p);
        } else {
            bool computed = type == LEXER_RIGHT_SQUARE;
            // Saved before the value is parsed, since each literal in the value replaces
            // lit_object.
            uint16_t name_index = context_p->lit_object.index;
            if (lexer_check_next_character(context_p, '(')) {
                // A method: a function value under the name.
                uint16_t function_index = lexer_construct_function_object(
                    context_p, PARSER_IS_FUNCTION | PARSER_IS_CLOSURE);
                if (computed) {
                    parser_emit_cbc_literal(
                        context_p, parser_to_ext_opcode(CBC_EXT_SET_COMPUTED_PROPERTY_LITERAL),
                        function_index);
                } else {
                    parser_emit_cbc_literal(context_p, CBC_SET_LITERAL_PROPERTY, function_index);
                    context_p->last_cbc.value = name_index;
                }
                lexer_next_token(context_p);
            } else {
                lexer_next_token(context_p);
                if (context_p->token.type != LEXER_COLON)
                    parser_raise_error(context_p, PARSER_ERR_COLON_EXPECTED);
                lexer_next_token(context_p);
                parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
                // A value that is a single literal needs no push of its own: the pending push
                // turns into the opcode that sets the property. Its literal_index already holds
                // the value, so the name goes into value. Anything else, including a small number
                // push, is left on the stack for the general form.
                bool literal_value = context_p->last_cbc_opcode == CBC_PUSH_LITERAL;
                if (computed) {
                    if (literal_value)
                        context_p->last_cbc_opcode =
                            parser_to_ext_opcode(CBC_EXT_SET_COMPUTED_PROPERTY_LITERAL);
                    else
                        parser_emit_cbc(context_p,
                                        parser_to_ext_opcode(CBC_EXT_SET_COMPUTED_PROPERTY));
                } else if (literal_value) {
                    context_p->last_cbc_opcode = CBC_SET_LITERAL_PROPERTY;
                    context_p->last_cbc.value = name_index;
                } else {
                    parser_emit_cbc_literal(context_p, CBC_SET_PROPERTY, name_index);
                }
            }
        }

        if (context_p->token.type == LEXER_RIGHT_BRACE) return;
        if (context_p->token.type != LEXER_COMMA)
            parser_raise_error(context_p, PARSER_ERR_OBJECT_ITEM_SEPARATOR_EXPECTED);
    }
}

// Builds a string literal from the current template segment and pushes it like any other literal,
// so it can merge with pushes that are still pending.
void prv_push_template_segment(parser_context_t *context_p) {
    lexer_construct_literal_object(context_p, &context_p->token.lit_location, LEXER_STRING_LITERAL);
    prv_push_literal_from_token(context_p);
}

// A template literal: its segments and substitutions joined with additions, so that the
// result is always a string. Ends with the token after the template read.
void prv_parse_template_literal(parser_context_t *context_p) {
    // A template without substitutions is one string push, even when the text is empty, so the
    // expression still has a value.
    if (!lexer_template_has_substitution(context_p)) {
        prv_push_template_segment(context_p);
        lexer_next_token(context_p);
        return;
    }
    bool first_item = true;
    // An empty leading segment is skipped, which leaves first_item set. For `${a}${b}` the code
    // pushes a, adds the empty segment that follows it, and then adds b; that one addition makes
    // the running value a string before b joins it.
    if (context_p->token.lit_location.length > 0) {
        prv_push_template_segment(context_p);
        first_item = false;
    }
    lexer_next_token(context_p);
    while (true) {
        parser_parse_expression(context_p, PARSE_EXPR);
        if (context_p->token.type != LEXER_RIGHT_BRACE)
            parser_raise_error(context_p, PARSER_ERR_RIGHT_BRACE_EXPECTED);
        // Joins the running string with the substitution just parsed. For the first substitution
        // after an empty leading segment there is nothing on the left yet, so no addition is
        // emitted.
        if (!first_item) prv_emit_binary(context_p, CBC_ADD);

        // The closing brace opens the next segment.
        parser_assert(!(context_p->token.flags & LEXER_NO_SKIP_SPACES) &&
                      context_p->source_p[-1] == '}');
        // The brace was read as an ordinary token, so the lexer steps back onto it to scan the
        // following text as a template segment. The column moves back with the pointer, or
        // positions in later errors would be off by one. The assertion above makes sure that no
        // character beyond the brace has been consumed.
        context_p->source_p--;
        context_p->column--;
        lexer_parse_string(context_p);
        // An empty segment between or after substitutions adds nothing and is dropped, except
        // right after the first item, where its addition is what turns the value into a string.
        if (first_item || context_p->token.lit_location.length > 0) {
            prv_push_template_segment(context_p);
            prv_emit_binary(context_p, CBC_ADD);
        }
        first_item = false;
        if (!lexer_template_has_substitution(context_p)) break;
        lexer_next_token(context_p);
    }
    lexer_next_token(context_p);
}

// Looks ahead from ( for "( ) =>" or "( ident, ... ) =>"; the lexer position is restored.
// Looking ahead over "= value" after a parameter name: true when an assignment followed, with
// the comma or closing parenthesis that ends the value as the current token.
bool prv_skip_default_value(parser_context_t *context_p) {
    // The current token is the parameter name, so this reads the one after it. Callers must
    // restore the lexer position themselves, on failure too.
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_ASSIGN) return false;
    // Counts open brackets of the three kinds together, so a comma or parenthesis inside the value
    // does not end it. In (a = [1, 2], b) the comma in the array is met at depth 1 and skipped;
    // the one before b is met at depth 0 and ends the value.
    uint32_t depth = 0;
    while (true) {
        lexer_next_token(context_p);
        switch (context_p->token.type) {
        case LEXER_LEFT_PAREN:
        case LEXER_LEFT_SQUARE:
        case LEXER_LEFT_BRACE:
            depth++;
            break;
        case LEXER_RIGHT_SQUARE:
        case LEXER_RIGHT_BRACE:
            if (depth == 0) return false;
            depth--;
            break;
        case LEXER_RIGHT_PAREN:
            if (depth == 0) return true;
            depth--;
            break;
        case LEXER_COMMA:
            if (depth == 0) return true;
            break;
        case LEXER_EOS:
            return false;
        default:
            break;
        }
    }
}

// Scans the tokens after the opening parenthesis without emitting code, then puts the source
// pointer, line, column and token back, so the real parse starts from the same place whatever the
// answer. All four have to be restored together, or the token and the source position would no
// longer match.
bool prv_is_arrow_parameter_list(parser_context_t *context_p) {
    const uint8_t *source_p = context_p->source_p;
    uint32_t line = context_p->line, column = context_p->column;
    lexer_token_t token = context_p->token;
    bool result = false;

    lexer_next_token(context_p);
    if (context_p->token.type == LEXER_RIGHT_PAREN) {
        result = lexer_check_arrow(context_p) == LEXER_ARROW;
    } else {
        while (context_p->token.type == LEXER_LITERAL &&
               context_p->token.lit_location.type == LEXER_IDENT_LITERAL) {
            uint8_t next = lexer_check_arrow(context_p);
            if (next == LEXER_COMMA) {
                // The check peeks without moving, so two steps are needed: one onto the comma and
                // one onto the next name. For (a, b) => the loop sees a with a comma, moves to b,
                // sees the closing parenthesis, steps onto it and finds the arrow.
                lexer_next_token(context_p);
                lexer_next_token(context_p);
                continue;
            }
            // LEXER_EOS from the check stands for a following token that is none of the expected
            // ones. For (a + b) the token after a is no assignment, so the helper returns false,
            // the loop ends and the parenthesis is parsed as a group.
            if (next == LEXER_EOS && prv_skip_default_value(context_p)) {
                // A parameter with a default value: after it a comma or the closing parenthesis.
                if (context_p->token.type == LEXER_COMMA) {
                    lexer_next_token(context_p);
                    continue;
                }
                result = context_p->token.type == LEXER_RIGHT_PAREN &&
                         lexer_check_arrow(context_p) == LEXER_ARROW;
                break;
            }
            if (next == LEXER_RIGHT_PAREN) {
                lexer_next_token(context_p);
                result = lexer_check_arrow(context_p) == LEXER_ARROW;
            }
            break;
        }
    }

    context_p->source_p = source_p;
    context_p->line = line;
    context_p->column = column;
    context_p->token = token;
    return result;
}

// An arrow function cannot be the operand of new.
void prv_check_arrow_position(parser_context_t *context_p) {
    if (context_p->stack_top_uint8 == LEXER_KEYW_NEW)
        parser_raise_error(context_p, PARSER_ERR_PRIMARY_EXP_EXPECTED);
}

// Prefix operators and the primary expression. Returns true for an arrow function, after
// which no postfix part follows (the token after the function is current).
bool prv_parse_unary_expression(parser_context_t *context_p, size_t *grouping_level_p) {
    bool new_was_seen = false;
    while (true) {
        // The lexer gives + and - as binary operators. In operand position they are renamed to
        // their unary tokens, which is what goes on the stack and what the unary reduction later
        // computes its opcodes from.
        uint8_t type = context_p->token.type;
        if (type == LEXER_ADD) type = context_p->token.type = LEXER_PLUS;
        if (type == LEXER_SUBTRACT) type = context_p->token.type = LEXER_NEGATE;

        if (type == LEXER_LEFT_PAREN) {
            if (prv_is_arrow_parameter_list(context_p)) {
                prv_check_arrow_position(context_p);
                prv_parse_function_expression(context_p, PARSER_IS_FUNCTION |
                                                             PARSER_IS_ARROW_FUNCTION |
                                                             PARSER_ARROW_PARSE_ARGS);
                return true;
            }
            (*grouping_level_p)++;
            // Inside the parentheses a new operand begins, so prefix operators are allowed again:
            // new (-x) parses, while new -x leaves the loop at the minus and ends in the primary
            // expression error.
            new_was_seen = false;
        } else if (type == LEXER_KEYW_NEW) {
            // No unary operator may follow new.
            new_was_seen = true;
        } else if (new_was_seen || !lexer_is_unary_op_token(type)) {
            break;
        }
        // Prefix operators, new and opening parentheses wait on the parser stack until their
        // operand is complete. The innermost one is on top, so it is applied first.
        parser_stack_push_uint8(context_p, type);
        lexer_next_token(context_p);
    }

    // Most cases leave the last token of the primary current, and the read after the switch moves
    // past it. A case that has already read the next token must return directly, or that token
    // would be lost.
    switch (context_p->token.type) {
    case LEXER_LITERAL: {
        uint8_t kind = context_p->token.lit_location.type;
        // The arrow is looked for before a literal is built for the name, since the name is then
        // the parameter of the new function and not an operand here.
        if (kind == LEXER_IDENT_LITERAL && lexer_check_arrow(context_p) == LEXER_ARROW) {
            prv_check_arrow_position(context_p);
            prv_parse_function_expression(context_p, PARSER_IS_FUNCTION | PARSER_IS_ARROW_FUNCTION);
            return true;
        }
        if (kind == LEXER_NUMBER_LITERAL) {
            // Unary plus and minus right before a number fold into it.
            bool is_negative = false;
            // The signs are popped, so no opcode is emitted for them later. For - -5 the flag
            // flips twice and the number stays positive; for +-5 it flips once.
            while (context_p->stack_top_uint8 == LEXER_PLUS ||
                   context_p->stack_top_uint8 == LEXER_NEGATE) {
                if (context_p->stack_top_uint8 == LEXER_NEGATE) is_negative = !is_negative;
                parser_stack_pop_uint8(context_p);
            }
            // A true result means the value fits in a number push opcode, so no literal is pushed.
            // Otherwise the number was built as a literal and takes the common path below, with
            // the sign already in it.
            if (lexer_construct_number_object(context_p, true, is_negative)) {
                parser_emit_cbc_push_number(context_p, is_negative);
                break;
            }
        } else {
            lexer_construct_literal_object(context_p, &context_p->token.lit_location, kind);
        }
        prv_push_literal_from_token(context_p);
        break;
    }
    case LEXER_TEMPLATE_LITERAL:
        prv_parse_template_literal(context_p);
        return false;
    case LEXER_KEYW_FUNCTION:
        prv_parse_function_expression(context_p, PARSER_IS_FUNCTION | PARSER_IS_CLOSURE |
                                                     PARSER_IS_FUNC_EXPRESSION);
        break;
    case LEXER_LEFT_BRACE:
        prv_parse_object_literal(context_p);
        break;
    case LEXER_LEFT_SQUARE:
        prv_parse_array_literal(context_p);
        break;
    // Where an operand is expected, / cannot be a division, so it starts a regular expression. The
    // same holds for /=, which is then a pattern that begins with an equals sign.
    case LEXER_DIVIDE:
    case LEXER_ASSIGN_DIVIDE:
        lexer_construct_regexp_object(context_p, false);
        prv_push_literal_from_token(context_p);
        break;
    case LEXER_KEYW_THIS:
        // Both flags together mean the constructor of a class with a superclass, where this has no
        // value until super() has returned. It gets its own opcode there, which also keeps it out
        // of the merged forms built on CBC_PUSH_THIS.
        if ((context_p->status_flags & (PARSER_CLASS_CONSTRUCTOR | PARSER_CLASS_HAS_SUPER)) ==
            (PARSER_CLASS_CONSTRUCTOR | PARSER_CLASS_HAS_SUPER))
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_PUSH_CONSTRUCTOR_THIS));
        else
            parser_emit_cbc(context_p, CBC_PUSH_THIS);
        break;
    case LEXER_LIT_TRUE:
        parser_emit_cbc(context_p, CBC_PUSH_TRUE);
        break;
    case LEXER_LIT_FALSE:
        parser_emit_cbc(context_p, CBC_PUSH_FALSE);
        break;
    case LEXER_LIT_NULL:
        parser_emit_cbc(context_p, CBC_PUSH_NULL);
        break;
    case LEXER_KEYW_CLASS:
        parser_parse_class(context_p, false);
        break;
    case LEXER_KEYW_SUPER: {
        uint32_t status = context_p->status_flags;
        // Arrow functions inherit the class flags of the code around them, so a super
        // reference outside any class is refused for them too.
        if ((lexer_check_next_character(context_p, '.') ||
             lexer_check_next_character(context_p, '[')) &&
            (status & PARSER_CLASS_HAS_SUPER)) {
            // The base depends on the kind of method: static methods look names up on the
            // superclass itself, instance methods on its prototype, and constructors have a
            // separate opcode for the prototype. The flag set below tells later calls and stores
            // that their receiver is this and not that base.
            uint16_t opcode =
                (status & PARSER_CLASS_CONSTRUCTOR)       ? CBC_EXT_PUSH_CONSTRUCTOR_SUPER_PROTOTYPE
                : (status & PARSER_CLASS_STATIC_FUNCTION) ? CBC_EXT_PUSH_SUPER
                                                          : CBC_EXT_PUSH_SUPER_PROTOTYPE;
            parser_emit_cbc(context_p, parser_to_ext_opcode(opcode));
            context_p->status_flags |= PARSER_CLASS_SUPER_PROP_REFERENCE;
            break;
        }
        if (lexer_check_next_character(context_p, '(') && (status & PARSER_CLASS_HAS_SUPER) &&
            (status & (PARSER_IS_ARROW_FUNCTION | PARSER_CLASS_CONSTRUCTOR))) {
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_PUSH_SUPER_CONSTRUCTOR));
            break;
        }
        // There is no break here: the error call does not return, otherwise the case would run on
        // into the default one.
        parser_raise_error(context_p, PARSER_ERR_UNEXPECTED_SUPER_REFERENCE);
    }
    default:
        parser_raise_error(context_p, PARSER_ERR_PRIMARY_EXP_EXPECTED);
    }
    lexer_next_token(context_p);
    return false;
}

// The callee is pushed first, then the arguments, then the call opcode. The form of the call is
// chosen from the pending opcode before the arguments are parsed, because their code replaces
// last_cbc. Starts at the opening parenthesis and ends with the token after the closing one as
// current.
void prv_parse_call(parser_context_t *context_p) {
    size_t call_arguments = 0;
    uint16_t opcode = CBC_CALL;
    bool is_eval = false;

    parser_push_result(context_p);
    // The first argument list belongs to the innermost waiting new. In new a.b(1)(2) the first
    // pair of parentheses takes new off the stack, so the second is an ordinary call of the
    // result. In new eval(x) the name is not examined, so that is no direct eval.
    if (context_p->stack_top_uint8 == LEXER_KEYW_NEW) {
        parser_stack_pop_uint8(context_p);
        opcode = CBC_NEW;
    } else {
        uint16_t last = context_p->last_cbc_opcode;
        // The push of `eval` may have merged with the previous operand's push; the literal
        // kinds always describe the last literal pushed.
        if (prv_last_is_identifier(context_p) &&
            context_p->last_cbc.literal_object_type == LEXER_LITERAL_OBJECT_EVAL)
            is_eval = true;
        if (prv_is_push_prop(last)) {
            opcode = CBC_CALL_PROP;
            // The read becomes its reference form, which keeps the object for use as the receiver
            // of the call. The property opcodes shift by the same distance, so their order must
            // match in both ranges.
            context_p->last_cbc_opcode =
                (uint16_t)(last + (CBC_PUSH_PROP_REFERENCE - CBC_PUSH_PROP));
            if (context_p->status_flags & PARSER_CLASS_SUPER_PROP_REFERENCE) {
                // A method of super runs with this as its receiver.
                parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_SUPER_CALL_RECEIVER));
                context_p->status_flags &= ~PARSER_CLASS_SUPER_PROP_REFERENCE;
            }
        } else if (last == parser_to_ext_opcode(CBC_EXT_PUSH_SUPER_CONSTRUCTOR)) {
            opcode = parser_to_ext_opcode(CBC_EXT_SUPER_CALL);
        } else if ((context_p->status_flags &
                    (PARSER_INSIDE_WITH | PARSER_RESOLVE_BASE_FOR_CALLS)) &&
                   prv_last_is_identifier(context_p)) {
            // The base object of the name is the receiver of the call.
            opcode = CBC_CALL_PROP;
            prv_emit_ident_reference(context_p, CBC_PUSH_IDENT_REFERENCE);
        }
    }

    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_RIGHT_PAREN) {
        while (true) {
            if (++call_arguments > PARSER_MAXIMUM_CALL_ARGUMENTS)
                parser_raise_error(context_p, PARSER_ERR_ARGUMENT_LIMIT_REACHED);
            parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
            if (context_p->token.type != LEXER_COMMA) break;
            lexer_next_token(context_p);
        }
        if (context_p->token.type != LEXER_RIGHT_PAREN)
            parser_raise_error(context_p, PARSER_ERR_RIGHT_PAREN_EXPECTED);
    }
    lexer_next_token(context_p);

    if (is_eval) {
        // Code run by a direct eval can reach the variables of the function around it by name, so
        // they have to stay in a real environment and not in registers, and arguments must exist.
        context_p->status_flags |=
            PARSER_ARGUMENTS_NEEDED | PARSER_LEXICAL_ENV_NEEDED | PARSER_NO_REG_STORE;
        const uint32_t derived = PARSER_CLASS_CONSTRUCTOR | PARSER_CLASS_HAS_SUPER;
        if ((context_p->status_flags & derived) == derived) {
            // The two class flags are shifted down to a small number that travels as the operand
            // of the opcode, so that the evaluated code can use super and this as the constructor
            // does. The shift must match the position of these flags in status_flags.
            parser_emit_cbc_call(context_p, parser_to_ext_opcode(CBC_EXT_CLASS_EVAL),
                                 (context_p->status_flags & derived) >> PARSER_CLASS_EVAL_SHIFT);
        } else {
            parser_emit_cbc(context_p, CBC_EVAL);
        }
    }

    if (opcode == CBC_NEW) {
        // Zero or one argument is encoded in the opcode itself: new A(x) gives CBC_NEW0 + 1.
        // Larger counts are written as an operand.
        if (call_arguments <= 1)
            parser_emit_cbc(context_p, (uint16_t)(CBC_NEW0 + call_arguments));
        else
            parser_emit_cbc_call(context_p, CBC_NEW, call_arguments);
    } else if (opcode == parser_to_ext_opcode(CBC_EXT_SUPER_CALL)) {
        parser_emit_cbc_call(context_p, opcode, call_arguments);
    } else if (call_arguments <= 2) {
        uint16_t base = opcode == CBC_CALL ? CBC_CALL0 : CBC_CALL0_PROP;
        // Short calls lie six opcodes apart per argument. f(a, b) gives CBC_CALL0 + 12 and o.f(a)
        // gives CBC_CALL0_PROP + 6; three or more arguments use the form with an explicit count.
        parser_emit_cbc(context_p, (uint16_t)(base + call_arguments * 6));
    } else {
        parser_emit_cbc_call(context_p, opcode, call_arguments);
    }
}

// The postfix part of an operand: member accesses, calls, new without arguments, ++ and --.
void prv_process_postfix(parser_context_t *context_p) {
    while (true) {
        switch (context_p->token.type) {
        case LEXER_DOT: {
            parser_push_result(context_p);
            if (!prv_is_super_push(context_p->last_cbc_opcode))
                context_p->status_flags &= ~PARSER_CLASS_SUPER_PROP_REFERENCE;
            lexer_expect_identifier(context_p, LEXER_STRING_LITERAL);
            // A base that is one pending literal merges with the name into a single opcode: a.b
            // keeps a in literal_index and puts b in value. The type fields switch to the name, a
            // plain string, so the result is not mistaken for an identifier that could be
            // assigned.
            if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
                context_p->last_cbc_opcode = CBC_PUSH_PROP_LITERAL_LITERAL;
                context_p->last_cbc.value = context_p->lit_object.index;
                context_p->last_cbc.literal_type = LEXER_STRING_LITERAL;
                context_p->last_cbc.literal_object_type = LEXER_LITERAL_OBJECT_ANY;
            } else if (context_p->last_cbc_opcode == CBC_PUSH_THIS) {
                context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
                parser_emit_cbc_literal_from_token(context_p, CBC_PUSH_PROP_THIS_LITERAL);
            } else {
                parser_emit_cbc_literal_from_token(context_p, CBC_PUSH_PROP_LITERAL);
            }
            lexer_next_token(context_p);
            continue;
        }
        case LEXER_LEFT_SQUARE: {
            parser_push_result(context_p);
            if (!prv_is_super_push(context_p->last_cbc_opcode))
                context_p->status_flags &= ~PARSER_CLASS_SUPER_PROP_REFERENCE;
            lexer_next_token(context_p);
            parser_parse_expression(context_p, PARSE_EXPR);
            if (context_p->token.type != LEXER_RIGHT_SQUARE)
                parser_raise_error(context_p, PARSER_ERR_RIGHT_SQUARE_EXPECTED);
            lexer_next_token(context_p);
            // The index may have merged with the push of the base. For a[b] both wait in one
            // CBC_PUSH_TWO_LITERALS, which turns into a single property read. A number is
            // converted first so that a[0] can use the same forms. With three literals pending the
            // default case reads the object and the key from the stack.
            if (prv_is_push_number(context_p->last_cbc_opcode))
                lexer_convert_push_number_to_push_literal(context_p);
            switch (context_p->last_cbc_opcode) {
            case CBC_PUSH_LITERAL:
                context_p->last_cbc_opcode = CBC_PUSH_PROP_LITERAL;
                break;
            case CBC_PUSH_TWO_LITERALS:
                context_p->last_cbc_opcode = CBC_PUSH_PROP_LITERAL_LITERAL;
                break;
            case CBC_PUSH_THIS_LITERAL:
                context_p->last_cbc_opcode = CBC_PUSH_PROP_THIS_LITERAL;
                break;
            default:
                parser_emit_cbc(context_p, CBC_PUSH_PROP);
                break;
            }
            continue;
        }
        case LEXER_LEFT_PAREN:
            prv_parse_call(context_p);
            continue;
        default:
            // No argument list followed, so new is applied without arguments. The loop then
            // continues, because another new may be waiting below, as in new new A.
            if (context_p->stack_top_uint8 == LEXER_KEYW_NEW) {
                parser_push_result(context_p);
                parser_emit_cbc(context_p, CBC_NEW0);
                parser_stack_pop_uint8(context_p);
                continue;
            }
            // A line break before ++ or -- ends the expression, so the operator belongs to the
            // next statement as a prefix.
            if (!(context_p->token.flags & LEXER_WAS_NEWLINE) &&
                (context_p->token.type == LEXER_INCREASE ||
                 context_p->token.type == LEXER_DECREASE)) {
                uint16_t opcode =
                    context_p->token.type == LEXER_INCREASE ? CBC_POST_INCR : CBC_POST_DECR;
                parser_push_result(context_p);
                parser_emit_unary_lvalue_opcode(context_p, opcode);
                lexer_next_token(context_p);
            }
            return;
        }
    }
}

// The prefix operators waiting on the stack, innermost first.
void prv_process_unary_operators(parser_context_t *context_p) {
    while (lexer_is_unary_op_token(context_p->stack_top_uint8)) {
        uint8_t token = context_p->stack_top_uint8;
        parser_push_result(context_p);
        parser_stack_pop_uint8(context_p);

        if (lexer_is_unary_lvalue_op_token(token)) {
            // The prefix opcodes are computed from the token: ++ gives CBC_PRE_INCR itself and the
            // token after it lies six opcodes further. Token and opcode order must therefore
            // change together.
            uint16_t opcode = token == LEXER_KEYW_DELETE
                                  ? CBC_DELETE_PUSH_RESULT
                                  : (uint16_t)((token - LEXER_INCREASE) * 6 + CBC_PRE_INCR);
            parser_emit_unary_lvalue_opcode(context_p, opcode);
            continue;
        }
        // Here the opcodes are two apart, which leaves room for the form that takes its operand as
        // a literal. Unary plus maps to CBC_PLUS, the next token to CBC_PLUS + 2.
        uint16_t opcode = (uint16_t)((token - LEXER_PLUS) * 2 + CBC_PLUS);
        if (opcode == CBC_TYPEOF) {
            // typeof of a name never throws for an undeclared one: the name is taken out of any
            // pending multi-literal push (a call's callee and first argument merge into one).
            if (prv_last_is_identifier(context_p))
                prv_emit_ident_reference(context_p, CBC_TYPEOF_IDENT);
            else
                parser_emit_cbc(context_p, opcode);
        } else if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
            context_p->last_cbc_opcode = (uint16_t)(opcode + CBC_UNARY_WITH_LITERAL);
        } else {
            parser_emit_cbc(context_p, opcode);
        }
    }
}

// Turns the pending read of the left side into a delayed store. The parser stack receives the
// literal index when there is one, then the store opcode, then LEXER_ASSIGN;
// prv_process_binary_opcodes pops them in reverse. The opcode is kept in one byte, so the store
// opcodes used here must be below 256.
void prv_append_binary_single_assignment_token(parser_context_t *context_p) {
    uint16_t assign_opcode = CBC_ASSIGN;
    uint16_t literal_index = PARSER_INVALID_LITERAL_INDEX;
    uint16_t last = context_p->last_cbc_opcode;

    if (last == CBC_PUSH_PROP_LITERAL &&
        (context_p->status_flags & PARSER_CLASS_SUPER_PROP_REFERENCE)) {
        // A store into a property of super stores into this.
        prv_emit_super_reference_receiver(context_p);
    }

    if (prv_last_is_identifier(context_p)) {
        prv_check_invalid_assign(context_p);
        switch (last) {
        case CBC_PUSH_LITERAL:
            literal_index = context_p->last_cbc.literal_index;
            // The target is not read at all: its push is withdrawn and the name waits on the
            // parser stack until the value has been computed. In the merged cases just the target
            // is removed, so operands before it are still pushed.
            context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
            break;
        case CBC_PUSH_TWO_LITERALS:
            literal_index = context_p->last_cbc.value;
            context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
            break;
        case CBC_PUSH_THIS_LITERAL:
            literal_index = context_p->last_cbc.literal_index;
            context_p->last_cbc_opcode = CBC_PUSH_THIS;
            parser_flush_cbc(context_p);
            break;
        default:
            literal_index = context_p->last_cbc.third_literal_index;
            context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
            break;
        }
        assign_opcode = CBC_ASSIGN_SET_IDENT;
    } else if (context_p->last_cbc_opcode == CBC_PUSH_PROP) {
        // The object and the key are already on the stack, so dropping the read leaves what
        // CBC_ASSIGN needs below the value.
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
    } else if (context_p->last_cbc_opcode == CBC_PUSH_PROP_LITERAL) {
        // A name that is an identifier is read before the value is computed.
        if (context_p->last_cbc.literal_type != LEXER_IDENT_LITERAL) {
            literal_index = context_p->last_cbc.literal_index;
            assign_opcode = CBC_ASSIGN_PROP_LITERAL;
            context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        } else {
            context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        }
    } else if (context_p->last_cbc_opcode == CBC_PUSH_PROP_LITERAL_LITERAL) {
        // For o.p = v the read of o.p becomes a push of o and p, and CBC_ASSIGN finds object, name
        // and value on the stack.
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
    } else if (context_p->last_cbc_opcode == CBC_PUSH_PROP_THIS_LITERAL) {
        if (context_p->last_cbc.literal_type != LEXER_IDENT_LITERAL) {
            literal_index = context_p->last_cbc.literal_index;
            assign_opcode = CBC_ASSIGN_PROP_THIS_LITERAL;
            context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        } else {
            context_p->last_cbc_opcode = CBC_PUSH_THIS_LITERAL;
        }
    } else {
        // Not a reference: the code throws a ReferenceError when it runs.
        parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_THROW_REFERENCE_ERROR));
    }

    if (literal_index != PARSER_INVALID_LITERAL_INDEX)
        parser_stack_push_uint16(context_p, literal_index);
    parser_stack_push_uint8(context_p, (uint8_t)assign_opcode);
    parser_stack_push_uint8(context_p, LEXER_ASSIGN);
}

// Called with a binary operator as the current token, after the operators that bind tighter have
// been reduced. It prepares the left operand and leaves the operator on the parser stack for the
// reduction that follows the right operand.
void prv_append_binary_token(parser_context_t *context_p) {
    uint8_t token = context_p->token.type;
    parser_push_result(context_p);

    if (token == LEXER_ASSIGN) {
        prv_append_binary_single_assignment_token(context_p);
        return;
    }
    if (lexer_is_binary_lvalue_token(token)) {
        if (context_p->last_cbc_opcode == CBC_PUSH_PROP_LITERAL &&
            (context_p->status_flags & PARSER_CLASS_SUPER_PROP_REFERENCE))
            prv_emit_super_reference_receiver(context_p);
        if (prv_last_is_identifier(context_p)) {
            prv_check_invalid_assign(context_p);
            // A compound assignment reads and then stores, so the plain read becomes a reference
            // form that keeps the target for the store. For a += b the name a is pushed this way
            // before b is parsed.
            prv_emit_ident_reference(context_p, CBC_PUSH_IDENT_REFERENCE);
        } else if (prv_is_push_prop(context_p->last_cbc_opcode)) {
            context_p->last_cbc_opcode =
                (uint16_t)(context_p->last_cbc_opcode + (CBC_PUSH_PROP_REFERENCE - CBC_PUSH_PROP));
        } else {
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_THROW_REFERENCE_ERROR));
            parser_emit_cbc(context_p, CBC_PUSH_PROP_REFERENCE);
        }
    } else if (token == LEXER_LOGICAL_OR || token == LEXER_LOGICAL_AND) {
        parser_branch_t branch;
        // The jump must be emitted before the right operand so that it can skip it. Its record
        // goes on the parser stack below the operator token and is taken out when the operator is
        // reduced.
        parser_emit_cbc_forward_branch(context_p,
                                       token == LEXER_LOGICAL_OR ? CBC_BRANCH_IF_LOGICAL_TRUE
                                                                 : CBC_BRANCH_IF_LOGICAL_FALSE,
                                       &branch);
        parser_stack_push(context_p, &branch, sizeof(branch));
    }
    parser_stack_push_uint8(context_p, token);
}

// Reduces waiting operators whose precedence is at least the threshold. In a * b + c the
// multiplication, 14, is reduced when + brings 13; in a + b * c the addition, 13, stays below the
// threshold 14 and waits. Entries that are not binary operators stop the loop, which keeps a
// reduction inside its group or nested expression.
void prv_process_binary_opcodes(parser_context_t *context_p, uint8_t min_prec_threshold) {
    while (true) {
        uint8_t token = context_p->stack_top_uint8;
        // Left-to-right operators reduce at equal precedence; assignments and the logical
        // operators compare with one more, so they group to the right.
        if (!lexer_is_binary_op_token(token) ||
            k_binary_precedence[token - LEXER_FIRST_BINARY_OP] < min_prec_threshold)
            return;

        parser_push_result(context_p);
        parser_stack_pop_uint8(context_p);
        uint16_t opcode;

        if (token == LEXER_ASSIGN) {
            opcode = context_p->stack_top_uint8;
            parser_stack_pop_uint8(context_p);
            // The opcode's own flag decides whether an index lies below it on the parser stack. It
            // must agree with what prv_append_binary_single_assignment_token pushed, or the stack
            // goes out of step.
            if (cbc_flags[opcode] & CBC_HAS_LITERAL_ARG) {
                uint16_t index = parser_stack_pop_uint16(context_p);
                if (opcode == CBC_ASSIGN_SET_IDENT &&
                    context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
                    // For a = b the pending push of b becomes the whole assignment, with b in
                    // literal_index and the target a in value.
                    context_p->last_cbc_opcode = CBC_ASSIGN_LITERAL_SET_IDENT;
                    context_p->last_cbc.value = index;
                    continue;
                }
                parser_emit_cbc_literal(context_p, opcode, index);
                continue;
            }
        } else if (lexer_is_binary_lvalue_token(token)) {
            // Compound assignments have two opcodes per token, a plain one and one with a literal
            // operand. Token 17, the first after =, gives 215. The formula ties the token order to
            // the opcode order.
            opcode = (uint16_t)(2 * token + 181);
            if (prv_is_push_number(context_p->last_cbc_opcode))
                lexer_convert_push_number_to_push_literal(context_p);
            if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
                context_p->last_cbc_opcode = (uint16_t)(opcode + CBC_BINARY_WITH_LITERAL);
                continue;
            }
        } else if (token == LEXER_LOGICAL_OR || token == LEXER_LOGICAL_AND) {
            parser_branch_t branch;
            // Both outcomes meet here: either the jump skipped the right operand and left the
            // first value on the stack, or the right operand has just been computed.
            parser_stack_pop(context_p, &branch, sizeof(branch));
            parser_set_branch_to_current_position(context_p, &branch);
            continue;
        } else {
            // Plain binary operators have three opcodes each, for no, one or two literal operands.
            // Token 31, |, gives 87 and token 47, +, gives 135.
            prv_emit_binary(context_p, (uint16_t)(3 * token - 6));
            continue;
        }
        parser_emit_cbc(context_p, opcode);
    }
}

// Called at the question mark, after operators that bind tighter have been reduced. The code runs
// the condition, a jump to the second value, the first value, a jump to the end and the second
// value. Both values are parsed with PARSE_EXPR_NO_COMMA, so in a ? b : c, d the comma ends the
// expression, and a nested conditional after the colon groups to the right.
void prv_process_ternary_expression(parser_context_t *context_p) {
    uint16_t opcode = CBC_BRANCH_IF_FALSE_FORWARD;
    parser_branch_t cond_branch, uncond_branch;

    parser_push_result(context_p);
    // A condition that ends with ! branches on the opposite value instead.
    if (context_p->last_cbc_opcode == CBC_LOGICAL_NOT) {
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        opcode = CBC_BRANCH_IF_TRUE_FORWARD;
    } else if (context_p->last_cbc_opcode == CBC_LOGICAL_NOT_LITERAL) {
        context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        opcode = CBC_BRANCH_IF_TRUE_FORWARD;
    }
    parser_emit_cbc_forward_branch(context_p, opcode, &cond_branch);

    lexer_next_token(context_p);
    parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
    parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &uncond_branch);
    // The condition's jump lands behind the unconditional one, at the start of the second value.
    parser_set_branch_to_current_position(context_p, &cond_branch);

    // Only one of the two branches runs: the first one's value is not on the stack here.
    parser_assert(context_p->stack_depth > 0);
    context_p->stack_depth--;

    if (context_p->token.type != LEXER_COLON)
        parser_raise_error(context_p, PARSER_ERR_COLON_FOR_CONDITIONAL_EXPECTED);
    lexer_next_token(context_p);
    parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
    parser_set_branch_to_current_position(context_p, &uncond_branch);
    // The value may come from either branch, so no later opcode may merge with it.
    parser_flush_cbc(context_p);
}

} // namespace

// Applies ++, -- or delete to the operand that was just read. The read is undone so that the
// object and the name are available to the operator: for ++a.b, CBC_PUSH_PROP_LITERAL_LITERAL
// becomes a push of a and b. Callers must have called parser_push_result first.
void parser_emit_unary_lvalue_opcode(parser_context_t *context_p, uint16_t opcode) {
    if (prv_last_is_identifier(context_p)) {
        uint16_t unary_opcode;
        if (opcode == CBC_DELETE_PUSH_RESULT) {
            if (context_p->status_flags & PARSER_IS_STRICT)
                parser_raise_error(context_p, PARSER_ERR_DELETE_IDENT_NOT_ALLOWED);
            // Deleting a name works on the environment at run time, so the function has to keep
            // one.
            context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
            unary_opcode = CBC_DELETE_IDENT_PUSH_RESULT;
        } else {
            prv_check_invalid_assign(context_p);
            unary_opcode = (uint16_t)(opcode + CBC_UNARY_LVALUE_WITH_IDENT);
        }
        prv_emit_ident_reference(context_p, unary_opcode);
        return;
    }
    switch (context_p->last_cbc_opcode) {
    case CBC_PUSH_PROP:
        // The object and the name already lie on the stack.
        context_p->last_cbc_opcode = opcode;
        return;
    case CBC_PUSH_PROP_LITERAL:
        context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        break;
    case CBC_PUSH_PROP_LITERAL_LITERAL:
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
        break;
    case CBC_PUSH_PROP_THIS_LITERAL:
        context_p->last_cbc_opcode = CBC_PUSH_THIS_LITERAL;
        break;
    default:
        if (opcode == CBC_DELETE_PUSH_RESULT) {
            // delete of a value that is not a reference gives true.
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_PUSH_UNDEFINED_BASE));
        } else {
            // ++ and -- on something that is no reference fail when the code runs, not while it is
            // parsed.
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_THROW_REFERENCE_ERROR));
        }
        break;
    }
    parser_emit_cbc(context_p, opcode);
}

void parser_enter_nesting(parser_context_t *context_p) {
    // The depth is raised before the test, so a depth of exactly PARSER_MAXIMUM_NESTING_DEPTH
    // passes and the next level raises. This bounds the native recursion of the parser. Each
    // successful call needs a matching parser_leave_nesting.
    if (++context_p->nesting_depth > PARSER_MAXIMUM_NESTING_DEPTH)
        parser_raise_error(context_p, PARSER_ERR_STACK_LIMIT_REACHED);
}

void parser_leave_nesting(parser_context_t *context_p) {
    context_p->nesting_depth--;
}

// Alternates between reading one operand and handling the token after it. Parentheses do not
// recurse, they are counted in grouping_level, while arguments, indexes and conditional branches
// call this function again. On return the first token that is not part of the expression is
// current.
void parser_parse_expression(parser_context_t *context_p, uint32_t options) {
    size_t grouping_level = 0;
    uint64_t comma_groups = 0; // bit n: the group at nesting level n holds a comma
    parser_enter_nesting(context_p);
    // The marker separates this expression from the operators of an outer one on the shared parser
    // stack. The reductions stop at it, so an argument cannot complete the operators around its
    // call.
    parser_stack_push_uint8(context_p, LEXER_EXPRESSION_START);

    // With PARSE_EXPR_HAS_LITERAL the caller has pushed the first operand already and the token
    // after it is current, so the first round starts at the postfix part.
    bool operand_parsed = (options & PARSE_EXPR_HAS_LITERAL) != 0;
    while (true) {
        if (operand_parsed) {
            operand_parsed = false;
            prv_process_postfix(context_p);
        } else if (!prv_parse_unary_expression(context_p, &grouping_level)) {
            prv_process_postfix(context_p);
        }
        prv_process_unary_operators(context_p);

        while (true) {
            uint8_t type = context_p->token.type;
            // A token that is no binary operator keeps the threshold at 0, which reduces
            // everything back to the nearest parenthesis or the start marker.
            uint8_t min_prec_threshold = 0;
            if (lexer_is_binary_op_token(type)) {
                min_prec_threshold = k_binary_precedence[type - LEXER_FIRST_BINARY_OP];
                if (lexer_is_binary_lvalue_token(type) || type == LEXER_LOGICAL_OR ||
                    type == LEXER_LOGICAL_AND)
                    min_prec_threshold++;
            }
            prv_process_binary_opcodes(context_p, min_prec_threshold);

            // A closing parenthesis with no open group belongs to the construct around the
            // expression, such as a call, and ends the parse.
            if (type == LEXER_RIGHT_PAREN && grouping_level > 0 &&
                context_p->stack_top_uint8 == LEXER_LEFT_PAREN) {
                parser_stack_pop_uint8(context_p);
                // A group ending in a comma expression is a value, not a reference: calling
                // it is neither a direct eval nor a method call.
                uint64_t level_bit = 1ull << ((grouping_level - 1) & 63u);
                if (comma_groups & level_bit) {
                    // Flushing removes the last opcode from view, so (0, o.f)() finds no property
                    // read to take a receiver from and (0, eval)(x) finds no name.
                    parser_push_result(context_p);
                    parser_flush_cbc(context_p);
                    comma_groups &= ~level_bit;
                }
                grouping_level--;
                lexer_next_token(context_p);
                // The closed group is an operand like any other, so member accesses, calls and the
                // prefix operators in front of the parenthesis apply now. In new (a.b)(c), new is
                // on top of the stack again and takes the arguments.
                prv_process_postfix(context_p);
                prv_process_unary_operators(context_p);
                continue;
            }
            if (type == LEXER_QUESTION_MARK) {
                prv_process_ternary_expression(context_p);
                continue;
            }
            break;
        }

        uint8_t type = context_p->token.type;
        if (lexer_is_binary_op_token(type)) {
            prv_append_binary_token(context_p);
            lexer_next_token(context_p);
            continue;
        }
        // PARSE_EXPR_NO_COMMA stops at a comma outside parentheses, while one inside a group is
        // still an operator: f((a, b), c) has two arguments.
        if (type == LEXER_COMMA && (!(options & PARSE_EXPR_NO_COMMA) || grouping_level > 0)) {
            // The value before the comma is dropped. An opcode that still has its form without a
            // result has left nothing on the stack, so a pop there would remove a value of
            // something else.
            if (!parser_is_no_result_opcode(context_p->last_cbc_opcode))
                parser_emit_cbc(context_p, CBC_POP);
            if (grouping_level > 0) comma_groups |= 1ull << ((grouping_level - 1) & 63u);
            lexer_next_token(context_p);
            continue;
        }
        if (grouping_level > 0) parser_raise_error(context_p, PARSER_ERR_RIGHT_PAREN_EXPECTED);
        break;
    }

    parser_assert(context_p->stack_top_uint8 == LEXER_EXPRESSION_START);
    parser_stack_pop_uint8(context_p);

    // What happens to the final value depends on its use. A statement discards it, a block stores
    // it as the block's result, and otherwise it is left on the stack for the caller. Opcodes
    // without a result need no pop, and have their own block form.
    if (options & PARSE_EXPR_STATEMENT) {
        if (!parser_is_no_result_opcode(context_p->last_cbc_opcode))
            parser_emit_cbc(context_p, CBC_POP);
    } else if (options & PARSE_EXPR_BLOCK) {
        if (parser_is_no_result_opcode(context_p->last_cbc_opcode))
            context_p->last_cbc_opcode = parser_to_block_opcode(context_p->last_cbc_opcode);
        else
            parser_emit_cbc(context_p, CBC_POP_BLOCK);
    } else {
        parser_push_result(context_p);
    }
    parser_leave_nesting(context_p);
}

// The pre-scanner: skips an expression or a switch body without emitting code, so that loop
// conditions and case labels can be compiled out of source order.
#include "js/engine/parser_internal.h"

namespace {

// What the scanner expects next.
enum prv_scan_mode_t {
    SCAN_MODE_PRIMARY,      // an operand
    SCAN_MODE_POST_PRIMARY, // the postfix part of an operand
    SCAN_MODE_END,          // an operator, or the end of the expression
    SCAN_MODE_STATEMENT,    // the start of a statement
    SCAN_MODE_PROPERTY,     // a property definition of an object literal
    SCAN_MODE_CLASS_MEMBER, // a member of a class body
};

// The scanner's own nesting entries on the parser stack.
enum : uint8_t {
    // Marks the depth at which parser_scan_until started. It stays at the bottom for the whole
    // scan, and an end token counts only while it is on top, so a ) or : inside nested brackets
    // does not stop the scan.
    SCAN_STACK_HEAD = 200,
    // There is one entry for each bracket and context pair, because the closing token alone does
    // not say what follows: a ) may end a grouping, a statement head or a parameter list, and
    // prv_scan_end picks the next mode from the entry.
    SCAN_STACK_PAREN_EXPRESSION,
    SCAN_STACK_PAREN_STATEMENT, // the head of if, while, for, with, switch, catch
    SCAN_STACK_PAREN_ARGS_STATEMENT,
    SCAN_STACK_PAREN_ARGS_EXPRESSION,
    SCAN_STACK_PAREN_ARGS_PROPERTY,
    SCAN_STACK_PAREN_ARGS_CLASS,
    SCAN_STACK_SQUARE,
    SCAN_STACK_SQUARE_PROPERTY,
    SCAN_STACK_SQUARE_CLASS,
    SCAN_STACK_OBJECT_LITERAL,
    // The entries from here to SCAN_STACK_BLOCK_CLASS_MEMBER must stay contiguous, since
    // prv_in_statement_context tests them as a range. A new kind of body that holds statements
    // belongs between the two.
    SCAN_STACK_BLOCK_STATEMENT,
    SCAN_STACK_BLOCK_FUNCTION_STATEMENT,
    SCAN_STACK_BLOCK_FUNCTION_EXPRESSION,
    SCAN_STACK_BLOCK_ARROW,
    SCAN_STACK_BLOCK_PROPERTY,
    SCAN_STACK_BLOCK_CLASS_MEMBER,
    SCAN_STACK_COLON_EXPRESSION, // ? waiting for :
    SCAN_STACK_COLON_STATEMENT,  // case waiting for :
    SCAN_STACK_TEMPLATE,
    // On the stack from extends until the { of the class body, which prv_scan_end then swaps for
    // the matching class entry.
    SCAN_STACK_HERITAGE_STATEMENT,
    SCAN_STACK_HERITAGE_EXPRESSION,
    SCAN_STACK_CLASS_STATEMENT,
    SCAN_STACK_CLASS_EXPRESSION,
};

// The nesting lives on the parser's own stack and the position in the lexer state, so the scanner
// itself adds just the mode. Each handler looks at the current token and either consumes it or
// changes the mode and leaves it for the next handler.
struct prv_scanner_t {
    parser_context_t *context_p;
    prv_scan_mode_t mode;
    bool switch_mode; // scanning statements up to the next case, default or }
};

uint8_t prv_top(prv_scanner_t *s) {
    return s->context_p->stack_top_uint8;
}

// Tells whether a finished expression may be followed by a new statement. Directly inside
// brackets, an object literal or a pending ?: the answer is no, even if a function body lies
// further out. At the head entry it depends on what the caller asked for.
bool prv_in_statement_context(prv_scanner_t *s) {
    uint8_t top = prv_top(s);
    if (top == SCAN_STACK_HEAD) return s->switch_mode;
    return top >= SCAN_STACK_BLOCK_STATEMENT && top <= SCAN_STACK_BLOCK_CLASS_MEMBER;
}

void prv_next(prv_scanner_t *s) {
    lexer_next_token(s->context_p);
}

void prv_push(prv_scanner_t *s, uint8_t entry) {
    parser_stack_push_uint8(s->context_p, entry);
}

void prv_pop(prv_scanner_t *s) {
    parser_stack_pop_uint8(s->context_p);
}

[[noreturn]] void prv_error(prv_scanner_t *s, parser_error_t error) {
    parser_raise_error(s->context_p, error);
}

// The token type alone is not enough, because other literals share LEXER_LITERAL with names; the
// literal's own type tells them apart.
bool prv_token_is_identifier(parser_context_t *context_p) {
    return context_p->token.type == LEXER_LITERAL &&
           context_p->token.lit_location.type == LEXER_IDENT_LITERAL;
}

// After a parameter list's (: the parameters, then the body.
void prv_open_parameters(prv_scanner_t *s, uint8_t entry) {
    if (s->context_p->token.type != LEXER_LEFT_PAREN)
        prv_error(s, PARSER_ERR_ARGUMENT_LIST_EXPECTED);
    // Parameters are scanned as ordinary comma-separated operands. For (a, b) the modes run from
    // an operand through its postfix part to the comma and back, until ) in the end mode finds
    // this entry and calls prv_close_parameters.
    prv_push(s, entry);
    s->mode = SCAN_MODE_PRIMARY;
    prv_next(s);
}

// A class after its keyword: the optional name, the heritage, then the body.
void prv_scan_class(prv_scanner_t *s, bool is_statement) {
    prv_next(s);
    if (prv_token_is_identifier(s->context_p)) prv_next(s);
    if (s->context_p->token.type == LEXER_KEYW_EXTENDS) {
        // The heritage is a full expression, so the class body cannot be opened yet. The entry
        // also remembers whether the class is a statement or an operand until the body starts.
        prv_push(s, is_statement ? SCAN_STACK_HERITAGE_STATEMENT : SCAN_STACK_HERITAGE_EXPRESSION);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    }
    if (s->context_p->token.type != LEXER_LEFT_BRACE) prv_error(s, PARSER_ERR_LEFT_BRACE_EXPECTED);
    prv_push(s, is_statement ? SCAN_STACK_CLASS_STATEMENT : SCAN_STACK_CLASS_EXPRESSION);
    s->mode = SCAN_MODE_CLASS_MEMBER;
    // Member names are read with lexer_scan_identifier instead of prv_next. The same holds
    // wherever the property or class member mode is entered, because both handlers expect a token
    // read that way.
    lexer_scan_identifier(s->context_p, true);
}

// A name of an object literal or class member (after get or set too): what follows it.
void prv_after_member_name(prv_scanner_t *s, bool in_class, bool accessor) {
    parser_context_t *context_p = s->context_p;
    if (context_p->token.type == LEXER_LEFT_SQUARE) {
        // A computed name such as [a + b] is an expression of its own. What may follow its ] is
        // settled in prv_scan_end, which tells an object literal from a class by this entry.
        prv_push(s, in_class ? SCAN_STACK_SQUARE_CLASS : SCAN_STACK_SQUARE_PROPERTY);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    }
    if (context_p->token.type != LEXER_LITERAL)
        prv_error(s, PARSER_ERR_PROPERTY_IDENTIFIER_EXPECTED);
    prv_next(s);
    // A colon introduces a value only for a plain object literal property. Class members and
    // accessors must go on to a parameter list, and so must a property without a colon, otherwise
    // an error is raised.
    if (!in_class && !accessor && context_p->token.type == LEXER_COLON) {
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    }
    if (context_p->token.type != LEXER_LEFT_PAREN)
        prv_error(s, in_class || accessor ? PARSER_ERR_ARGUMENT_LIST_EXPECTED
                                          : PARSER_ERR_COLON_EXPECTED);
    prv_open_parameters(s, in_class ? SCAN_STACK_PAREN_ARGS_CLASS : SCAN_STACK_PAREN_ARGS_PROPERTY);
}

void prv_scan_property(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    uint8_t type = context_p->token.type;
    // Reached for {} and after a trailing comma, as in {a: 1,}. Without the comma, the brace
    // arrives in the end mode and prv_scan_end closes the literal instead.
    if (type == LEXER_RIGHT_BRACE) {
        if (prv_top(s) != SCAN_STACK_OBJECT_LITERAL) prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
        prv_pop(s);
        s->mode = SCAN_MODE_POST_PRIMARY;
        prv_next(s);
        return;
    }
    if (type == LEXER_PROPERTY_GETTER || type == LEXER_PROPERTY_SETTER) {
        lexer_scan_identifier(context_p, false);
        prv_after_member_name(s, false, true);
        return;
    }
    prv_after_member_name(s, false, false);
}

void prv_scan_class_member(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    uint8_t type = context_p->token.type;
    // Stray semicolons between members are skipped and the mode stays the same.
    if (type == LEXER_SEMICOLON) {
        lexer_scan_identifier(context_p, true);
        return;
    }
    if (type == LEXER_RIGHT_BRACE) {
        uint8_t top = prv_top(s);
        if (top != SCAN_STACK_CLASS_STATEMENT && top != SCAN_STACK_CLASS_EXPRESSION)
            prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
        prv_pop(s);
        // A class statement is followed by a new statement, while a class expression is an operand
        // that can still be called or accessed.
        s->mode = top == SCAN_STACK_CLASS_STATEMENT ? SCAN_MODE_STATEMENT : SCAN_MODE_POST_PRIMARY;
        prv_next(s);
        return;
    }
    // In static foo() {} the word is a modifier and is dropped, so the next round sees foo as the
    // member. In static() {} it is the method's own name, which the check for ( detects.
    if (type == LEXER_LITERAL && lexer_compare_raw_identifier_to_current(context_p, "static") &&
        !lexer_check_next_character(context_p, '(')) {
        lexer_scan_identifier(context_p, true);
        return;
    }
    if (type == LEXER_PROPERTY_GETTER || type == LEXER_PROPERTY_SETTER) {
        lexer_scan_identifier(context_p, false);
        prv_after_member_name(s, true, true);
        return;
    }
    prv_after_member_name(s, true, false);
}

void prv_scan_primary(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    switch (context_p->token.type) {
    case LEXER_ADD:
    case LEXER_SUBTRACT:
    case LEXER_LOGICAL_NOT:
    case LEXER_BIT_NOT:
    case LEXER_KEYW_VOID:
    case LEXER_KEYW_TYPEOF:
    case LEXER_KEYW_DELETE:
    case LEXER_INCREASE:
    case LEXER_DECREASE:
    case LEXER_KEYW_NEW:
        // The mode stays as it is, so prefixes can be chained, as in !-a. The arguments of new
        // Foo(1) need no special case: they are taken like those of a call after the operand Foo.
        prv_next(s);
        return;
    case LEXER_LEFT_PAREN:
        // This entry serves groupings and arrow function parameters alike. They need not be told
        // apart here, because the => is handled after the closing ).
        prv_push(s, SCAN_STACK_PAREN_EXPRESSION);
        prv_next(s);
        return;
    case LEXER_LEFT_SQUARE:
        prv_push(s, SCAN_STACK_SQUARE);
        prv_next(s);
        return;
    case LEXER_LEFT_BRACE:
        // A { in operand position is an object literal; the same token in prv_scan_statement opens
        // a block. Keeping the mode exact is what separates the two.
        prv_push(s, SCAN_STACK_OBJECT_LITERAL);
        s->mode = SCAN_MODE_PROPERTY;
        lexer_scan_identifier(context_p, true);
        return;
    case LEXER_DIVIDE:
    case LEXER_ASSIGN_DIVIDE:
        // Where an operand is expected, / or /= cannot be a division, so it begins a regular
        // expression. The lexer must take in the whole literal before the next token is read, or
        // its content would be scanned as code.
        lexer_construct_regexp_object(context_p, true);
        s->mode = SCAN_MODE_POST_PRIMARY;
        prv_next(s);
        return;
    case LEXER_KEYW_FUNCTION:
        prv_next(s);
        if (prv_token_is_identifier(context_p)) prv_next(s);
        prv_open_parameters(s, SCAN_STACK_PAREN_ARGS_EXPRESSION);
        return;
    case LEXER_KEYW_CLASS:
        prv_scan_class(s, false);
        return;
    case LEXER_LITERAL:
    case LEXER_KEYW_THIS:
    case LEXER_LIT_TRUE:
    case LEXER_LIT_FALSE:
    case LEXER_LIT_NULL:
    case LEXER_KEYW_SUPER:
        s->mode = SCAN_MODE_POST_PRIMARY;
        prv_next(s);
        return;
    case LEXER_TEMPLATE_LITERAL:
        if (lexer_template_has_substitution(context_p)) {
            // The mode stays SCAN_MODE_PRIMARY, so the substitution is scanned as an expression.
            // Its closing } is recognised by this entry in prv_scan_end.
            prv_push(s, SCAN_STACK_TEMPLATE);
        } else {
            s->mode = SCAN_MODE_POST_PRIMARY;
        }
        prv_next(s);
        return;
    case LEXER_COMMA:
        // A hole of an array literal.
        if (prv_top(s) == SCAN_STACK_SQUARE) {
            prv_next(s);
            return;
        }
        break;
    case LEXER_SEMICOLON:
        // The empty parts of a for head.
        if (prv_top(s) == SCAN_STACK_PAREN_STATEMENT) {
            prv_next(s);
            return;
        }
        break;
    case LEXER_KEYW_VAR:
        if (prv_top(s) == SCAN_STACK_PAREN_STATEMENT) {
            prv_next(s);
            return;
        }
        break;
    case LEXER_RIGHT_PAREN:
    case LEXER_RIGHT_SQUARE:
    case LEXER_RIGHT_BRACE:
        // Empty argument lists, [] and the like close in the end mode.
        s->mode = SCAN_MODE_END;
        return;
    default:
        break;
    }
    // The semicolon is not consumed, so prv_scan_statement sees it next and steps over it.
    if (prv_in_statement_context(s) && context_p->token.type == LEXER_SEMICOLON) {
        s->mode = SCAN_MODE_STATEMENT;
        return;
    }
    prv_error(s, PARSER_ERR_PRIMARY_EXP_EXPECTED);
}

void prv_scan_post_primary(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    switch (context_p->token.type) {
    case LEXER_DOT:
        // Names after a dot are read by lexer_scan_identifier, since JavaScript allows reserved
        // words there, as in a.if.
        lexer_scan_identifier(context_p, false);
        if (!prv_token_is_identifier(context_p)) prv_error(s, PARSER_ERR_IDENTIFIER_EXPECTED);
        prv_next(s);
        return;
    case LEXER_LEFT_SQUARE:
        prv_push(s, SCAN_STACK_SQUARE);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_LEFT_PAREN:
        // Call arguments share the entry of a grouping, because after either ) the result is an
        // operand that can take more postfix parts, as in f(1)(2).
        prv_push(s, SCAN_STACK_PAREN_EXPRESSION);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_INCREASE:
    case LEXER_DECREASE:
        // JavaScript allows no line break before a postfix ++ or --. After one, the operand ends
        // here and the token is left for prv_scan_end.
        if (!(context_p->token.flags & LEXER_WAS_NEWLINE)) {
            prv_next(s);
            return;
        }
        break;
    default:
        break;
    }
    // The token is not consumed: prv_scan_end examines the same one as an operator or terminator.
    s->mode = SCAN_MODE_END;
}

// The closing ) of a parameter list: the body follows.
void prv_close_parameters(prv_scanner_t *s, uint8_t body_entry) {
    // The parameter entry is replaced by one for the body, so the stack does not grow. The body
    // entry carries on the function's context and decides the mode after the closing }.
    prv_pop(s);
    prv_next(s);
    if (s->context_p->token.type != LEXER_LEFT_BRACE) prv_error(s, PARSER_ERR_LEFT_BRACE_EXPECTED);
    prv_push(s, body_entry);
    s->mode = SCAN_MODE_STATEMENT;
    prv_next(s);
}

void prv_scan_end(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    uint8_t type = context_p->token.type;
    uint8_t top = prv_top(s);

    if (type == LEXER_QUESTION_MARK) {
        // Each ? pushes one entry and each matching : pops one, so a ? b ? c : d : e pairs up from
        // the inside out. While the entry is on top, a colon cannot be mistaken for a label or the
        // end of the scan.
        prv_push(s, SCAN_STACK_COLON_EXPRESSION);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    }
    if (lexer_is_binary_op_token(type)) {
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    }

    switch (type) {
    case LEXER_COLON:
        if (top == SCAN_STACK_COLON_EXPRESSION) {
            prv_pop(s);
            s->mode = SCAN_MODE_PRIMARY;
        } else if (top == SCAN_STACK_COLON_STATEMENT) {
            prv_pop(s);
            s->mode = SCAN_MODE_STATEMENT;
        } else if (prv_in_statement_context(s)) {
            s->mode = SCAN_MODE_STATEMENT; // a label
        } else {
            prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
        }
        prv_next(s);
        return;
    case LEXER_COMMA:
        // In an object literal a comma leads to another property name, not to an operand. A comma
        // inside a nested call or array has its own entry on top and takes the path below.
        if (top == SCAN_STACK_OBJECT_LITERAL) {
            s->mode = SCAN_MODE_PROPERTY;
            lexer_scan_identifier(context_p, true);
            return;
        }
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_RIGHT_PAREN:
        switch (top) {
        case SCAN_STACK_PAREN_EXPRESSION:
            prv_pop(s);
            s->mode = SCAN_MODE_POST_PRIMARY;
            prv_next(s);
            return;
        case SCAN_STACK_PAREN_STATEMENT:
            // The body of the if or loop is simply the next statement, so no entry is kept for it.
            // This also covers the semicolon after do ... while (x).
            prv_pop(s);
            s->mode = SCAN_MODE_STATEMENT;
            prv_next(s);
            return;
        case SCAN_STACK_PAREN_ARGS_STATEMENT:
            prv_close_parameters(s, SCAN_STACK_BLOCK_FUNCTION_STATEMENT);
            return;
        case SCAN_STACK_PAREN_ARGS_EXPRESSION:
            prv_close_parameters(s, SCAN_STACK_BLOCK_FUNCTION_EXPRESSION);
            return;
        case SCAN_STACK_PAREN_ARGS_PROPERTY:
            prv_close_parameters(s, SCAN_STACK_BLOCK_PROPERTY);
            return;
        case SCAN_STACK_PAREN_ARGS_CLASS:
            prv_close_parameters(s, SCAN_STACK_BLOCK_CLASS_MEMBER);
            return;
        default:
            prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
        }
    case LEXER_RIGHT_SQUARE:
        if (top == SCAN_STACK_SQUARE) {
            prv_pop(s);
            s->mode = SCAN_MODE_POST_PRIMARY;
            prv_next(s);
            return;
        }
        // The local top still holds the entry after prv_pop and is used below to choose between
        // the object literal and class rules. In both a ( begins a method; a colon is accepted
        // just for the object literal.
        if (top == SCAN_STACK_SQUARE_PROPERTY || top == SCAN_STACK_SQUARE_CLASS) {
            prv_pop(s);
            prv_next(s);
            if (top == SCAN_STACK_SQUARE_PROPERTY && context_p->token.type == LEXER_COLON) {
                s->mode = SCAN_MODE_PRIMARY;
                prv_next(s);
                return;
            }
            if (context_p->token.type != LEXER_LEFT_PAREN)
                prv_error(s, top == SCAN_STACK_SQUARE_CLASS ? PARSER_ERR_ARGUMENT_LIST_EXPECTED
                                                            : PARSER_ERR_COLON_EXPECTED);
            prv_open_parameters(s, top == SCAN_STACK_SQUARE_CLASS ? SCAN_STACK_PAREN_ARGS_CLASS
                                                                  : SCAN_STACK_PAREN_ARGS_PROPERTY);
            return;
        }
        prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
    case LEXER_RIGHT_BRACE:
        if (top == SCAN_STACK_OBJECT_LITERAL) {
            prv_pop(s);
            s->mode = SCAN_MODE_POST_PRIMARY;
            prv_next(s);
            return;
        }
        if (top == SCAN_STACK_TEMPLATE) {
            prv_pop(s);
            // The closing brace opens the next template segment.
            parser_assert(!(context_p->token.flags & LEXER_NO_SKIP_SPACES) &&
                          context_p->source_p[-1] == '}');
            // The } has already been read as a token, so the lexer is moved back by one character
            // and parses from the brace onwards as template text. For `a${b}c${d}` the segment
            // }c${ has a substitution again and pushes a new entry, while the last one ends the
            // operand.
            context_p->source_p--;
            context_p->column--;
            lexer_parse_string(context_p);
            if (lexer_template_has_substitution(context_p)) {
                prv_push(s, SCAN_STACK_TEMPLATE);
                s->mode = SCAN_MODE_PRIMARY;
            } else {
                s->mode = SCAN_MODE_POST_PRIMARY;
            }
            prv_next(s);
            return;
        }
        if (prv_in_statement_context(s)) {
            // The last statement of a block may lack its semicolon, as in { a }. The brace is kept
            // as the current token so that prv_scan_statement, or the end check in
            // parser_scan_until, can handle it.
            s->mode = SCAN_MODE_STATEMENT;
            return;
        }
        prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
    case LEXER_ARROW:
        prv_next(s);
        // A { after => opens a function body. It has to be caught here, since the primary mode
        // would take it for an object literal. An expression body needs no entry and continues at
        // the current level.
        if (context_p->token.type == LEXER_LEFT_BRACE) {
            prv_push(s, SCAN_STACK_BLOCK_ARROW);
            s->mode = SCAN_MODE_STATEMENT;
            prv_next(s);
        } else {
            s->mode = SCAN_MODE_PRIMARY;
        }
        return;
    case LEXER_LEFT_BRACE:
        // After a complete heritage expression the { opens the class body. A { directly after
        // extends is still an operand and never gets here with the heritage entry on top.
        if (top == SCAN_STACK_HERITAGE_STATEMENT || top == SCAN_STACK_HERITAGE_EXPRESSION) {
            prv_pop(s);
            prv_push(s, top == SCAN_STACK_HERITAGE_STATEMENT ? SCAN_STACK_CLASS_STATEMENT
                                                             : SCAN_STACK_CLASS_EXPRESSION);
            s->mode = SCAN_MODE_CLASS_MEMBER;
            lexer_scan_identifier(context_p, true);
            return;
        }
        break;
    case LEXER_SEMICOLON:
        if (top == SCAN_STACK_PAREN_STATEMENT) {
            s->mode = SCAN_MODE_PRIMARY;
            prv_next(s);
            return;
        }
        if (prv_in_statement_context(s)) {
            s->mode = SCAN_MODE_STATEMENT;
            prv_next(s);
            return;
        }
        prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
    default:
        break;
    }
    // Any other token starts a new statement (automatic semicolon insertion) or, inside an
    // expression, a new operand; the parser itself decides later whether that is valid.
    s->mode = prv_in_statement_context(s) ? SCAN_MODE_STATEMENT : SCAN_MODE_PRIMARY;
    // Without this check, the brace in (a {b: 1}) would be scanned as an object literal following
    // a with no operator between them.
    if (s->mode == SCAN_MODE_PRIMARY && type == LEXER_LEFT_BRACE)
        prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
}

// Maps a block start to one slot of a fixed-size table. Two blocks can share a slot, in which case
// the later one overwrites the earlier, so a reader must compare start_p before using the entry. A
// mismatch costs just a new scan.
inline parser_scan_block_end_t *prv_block_end_slot(parser_context_t *context_p,
                                                   const uint8_t *start_p) {
    uintptr_t key = (uintptr_t)start_p;
    return &context_p->scan_block_ends[(key ^ (key >> 7)) % PARSER_SCAN_BLOCK_CACHE_SIZE];
}

void prv_scan_statement(prv_scanner_t *s) {
    parser_context_t *context_p = s->context_p;
    switch (context_p->token.type) {
    case LEXER_LEFT_BRACE: {
        // A block scanned before is passed over whole: its content scans the same way from
        // any statement position.
        const uint8_t *start_p = context_p->source_p;
        parser_scan_block_end_t *known = prv_block_end_slot(context_p, start_p);
        if (known->start_p == start_p) {
            // Source pointer, line and column move together to just after the closing brace;
            // leaving one behind would give later tokens a wrong position.
            context_p->source_p = known->end_p;
            context_p->line = known->line;
            context_p->column = known->column;
            prv_next(s);
            return;
        }
        // The start pointer goes below the entry byte, because prv_top must find the entry on top.
        // The closing brace pops them in the reverse order.
        parser_stack_push(context_p, &start_p, sizeof(start_p));
        prv_push(s, SCAN_STACK_BLOCK_STATEMENT);
        prv_next(s);
        return;
    }
    case LEXER_RIGHT_BRACE:
        switch (prv_top(s)) {
        case SCAN_STACK_BLOCK_STATEMENT: {
            prv_pop(s);
            const uint8_t *start_p;
            parser_stack_pop(context_p, &start_p, sizeof(start_p));
            // The end is recorded before prv_next, while the position is still directly behind the
            // }. Only blocks closed properly reach this point, so an aborted scan stores nothing
            // for its open blocks.
            parser_scan_block_end_t *slot = prv_block_end_slot(context_p, start_p);
            *slot = {start_p, context_p->source_p, context_p->line, context_p->column};
            prv_next(s);
            return;
        }
        case SCAN_STACK_BLOCK_FUNCTION_STATEMENT:
            prv_pop(s);
            prv_next(s);
            return;
        case SCAN_STACK_BLOCK_FUNCTION_EXPRESSION:
            prv_pop(s);
            // A function expression can be called or accessed at once, as in function() {}().
            s->mode = SCAN_MODE_POST_PRIMARY;
            prv_next(s);
            return;
        case SCAN_STACK_BLOCK_ARROW:
        case SCAN_STACK_BLOCK_PROPERTY:
            prv_pop(s);
            // Neither an arrow function with a block body nor a method takes a postfix part, so an
            // operator, comma or closing bracket is expected next.
            s->mode = SCAN_MODE_END;
            prv_next(s);
            return;
        case SCAN_STACK_BLOCK_CLASS_MEMBER:
            prv_pop(s);
            s->mode = SCAN_MODE_CLASS_MEMBER;
            lexer_scan_identifier(context_p, true);
            return;
        default:
            prv_error(s, PARSER_ERR_INVALID_EXPRESSION);
        }
    case LEXER_SEMICOLON:
    case LEXER_KEYW_DO:
    case LEXER_KEYW_ELSE:
    case LEXER_KEYW_TRY:
    case LEXER_KEYW_FINALLY:
    case LEXER_KEYW_DEBUGGER:
        // These words have no head of their own. They are stepped over, and what follows is
        // scanned as a separate statement.
        prv_next(s);
        return;
    case LEXER_KEYW_IF:
    case LEXER_KEYW_WHILE:
    case LEXER_KEYW_WITH:
    case LEXER_KEYW_SWITCH:
    case LEXER_KEYW_CATCH:
    case LEXER_KEYW_FOR:
        prv_next(s);
        if (context_p->token.type != LEXER_LEFT_PAREN) prv_error(s, PARSER_ERR_LEFT_PAREN_EXPECTED);
        // For a switch the head is followed by its {, which is scanned as an ordinary block. That
        // is why case and default are handled as statements below.
        prv_push(s, SCAN_STACK_PAREN_STATEMENT);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_KEYW_VAR:
    case LEXER_KEYW_THROW:
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_KEYW_RETURN:
        prv_next(s);
        // A line break ends the return statement, so the next token starts a new one. Otherwise
        // the operand mode is needed: in return {a: 1} the brace would be scanned as a block in
        // the statement mode.
        if (!(context_p->token.flags & LEXER_WAS_NEWLINE) &&
            context_p->token.type != LEXER_SEMICOLON &&
            context_p->token.type != LEXER_RIGHT_BRACE && context_p->token.type != LEXER_EOS)
            s->mode = SCAN_MODE_PRIMARY;
        return;
    case LEXER_KEYW_BREAK:
    case LEXER_KEYW_CONTINUE:
        prv_next(s);
        // A label counts only on the same line; after a line break the name begins the next
        // statement.
        if (!(context_p->token.flags & LEXER_WAS_NEWLINE) && prv_token_is_identifier(context_p))
            prv_next(s);
        return;
    case LEXER_KEYW_CASE:
        // In case a ? b : c: the first colon pops the entry of the ?, and the second one finds
        // this entry and returns to the statement mode.
        prv_push(s, SCAN_STACK_COLON_STATEMENT);
        s->mode = SCAN_MODE_PRIMARY;
        prv_next(s);
        return;
    case LEXER_KEYW_DEFAULT:
        prv_next(s);
        if (context_p->token.type != LEXER_COLON) prv_error(s, PARSER_ERR_COLON_EXPECTED);
        prv_next(s);
        return;
    case LEXER_KEYW_FUNCTION:
        prv_next(s);
        if (prv_token_is_identifier(context_p)) prv_next(s);
        prv_open_parameters(s, SCAN_STACK_PAREN_ARGS_STATEMENT);
        return;
    case LEXER_KEYW_CLASS:
        prv_scan_class(s, true);
        return;
    default:
        // The token is kept and scanned again as the start of an expression. A label takes this
        // path too: its name is an operand and its colon is recognised in prv_scan_end.
        s->mode = SCAN_MODE_PRIMARY;
        return;
    }
}

} // namespace

// Scans from the current position until end_type appears outside all nesting, and leaves that end
// token as the current one. The optional range_p receives the start position and the source end.
// The stack is back at its former depth on return; malformed input raises an error instead.
void parser_scan_until(parser_context_t *context_p, lexer_range_t *range_p, uint8_t end_type) {
    lexer_range_t unused_range;
    if (range_p == nullptr) range_p = &unused_range;
    range_p->source_p = context_p->source_p;
    range_p->source_end_p = context_p->source_p;
    range_p->line = context_p->line;
    range_p->column = context_p->column;

    prv_scanner_t scanner = {context_p, SCAN_MODE_PRIMARY, false};
    uint8_t end_type_b = end_type;
    if (end_type == LEXER_KEYW_CASE) {
        // A switch body: statements up to the next case, default or the closing brace,
        // starting at the current token.
        scanner.switch_mode = true;
        scanner.mode = SCAN_MODE_STATEMENT;
    } else {
        lexer_next_token(context_p);
        // A for head is not yet known to be for-in or a plain for, so the scan stops at whichever
        // of in and ; comes first. The var is dropped here because prv_scan_primary accepts it
        // only below SCAN_STACK_PAREN_STATEMENT, not at the head entry.
        if (end_type == LEXER_KEYW_IN) {
            end_type_b = LEXER_SEMICOLON;
            if (context_p->token.type == LEXER_KEYW_VAR) lexer_next_token(context_p);
        }
    }

    parser_stack_push_uint8(context_p, SCAN_STACK_HEAD);
    while (true) {
        uint8_t type = context_p->token.type;
        // Running out of source is an error in any mode, so the handlers need no check for it and
        // the loop cannot go on past the end.
        if (type == LEXER_EOS) parser_raise_error(context_p, PARSER_ERR_EXPRESSION_EXPECTED);

        if (context_p->stack_top_uint8 == SCAN_STACK_HEAD) {
            bool done;
            if (scanner.switch_mode) {
                // The statement mode is required so that the current statement is finished first.
                // For a } the brace arrives in the end mode, prv_scan_end switches the mode
                // without consuming it, and the next round stops here.
                done = scanner.mode == SCAN_MODE_STATEMENT &&
                       (type == LEXER_KEYW_CASE || type == LEXER_KEYW_DEFAULT ||
                        type == LEXER_RIGHT_BRACE);
            } else {
                done =
                    scanner.mode != SCAN_MODE_STATEMENT && (type == end_type || type == end_type_b);
            }
            if (done) {
                // The range ends before the end token (in is the only two-byte one).
                range_p->source_end_p = context_p->source_p - (type == LEXER_KEYW_IN ? 2 : 1);
                parser_stack_pop_uint8(context_p);
                return;
            }
        }

        switch (scanner.mode) {
        case SCAN_MODE_PRIMARY:
            prv_scan_primary(&scanner);
            break;
        case SCAN_MODE_POST_PRIMARY:
            prv_scan_post_primary(&scanner);
            break;
        case SCAN_MODE_END:
            prv_scan_end(&scanner);
            break;
        case SCAN_MODE_STATEMENT:
            prv_scan_statement(&scanner);
            break;
        case SCAN_MODE_PROPERTY:
            prv_scan_property(&scanner);
            break;
        case SCAN_MODE_CLASS_MEMBER:
            prv_scan_class_member(&scanner);
            break;
        }
    }
}

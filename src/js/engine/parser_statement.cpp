// The statement parser: statement lists, control flow as branches, functions and classes.
#include "js/engine/parser_internal.h"

#include "js/engine/qmem_heap.h"

#include <cstring>

namespace {

// Statements that need a statement of their own after them (a } there is an error).
bool prv_is_single_statement_owner(uint8_t type) {
    // A } right after one of these leaves the owner without a body, as in { if (a) }, and
    // parser_parse_statements raises an error for it. PARSER_STATEMENT_BLOCK, TRY and the two
    // switch types are absent because a } is what closes them.
    return type == PARSER_STATEMENT_LABEL || type == PARSER_STATEMENT_IF ||
           type == PARSER_STATEMENT_ELSE || type == PARSER_STATEMENT_DO_WHILE ||
           type == PARSER_STATEMENT_WHILE || type == PARSER_STATEMENT_FOR ||
           type == PARSER_STATEMENT_FOR_IN || type == PARSER_STATEMENT_WITH;
}

// Both tests here and in prv_is_continue_target compare against a range, so they depend on the
// enum keeping the loop types together from PARSER_STATEMENT_DO_WHILE to PARSER_STATEMENT_FOR_IN.
// A new statement type placed between those two would be taken for a loop, and break would then
// read a parser_loop_statement_t from its stack entry.
bool prv_is_break_target(uint8_t type) {
    return type == PARSER_STATEMENT_SWITCH || type == PARSER_STATEMENT_SWITCH_NO_DEFAULT ||
           (type >= PARSER_STATEMENT_DO_WHILE && type <= PARSER_STATEMENT_FOR_IN);
}

// The switch types are left out, so a continue inside a switch walks past it to the enclosing
// loop, while a break stops at the switch.
bool prv_is_continue_target(uint8_t type) {
    return type >= PARSER_STATEMENT_DO_WHILE && type <= PARSER_STATEMENT_FOR_IN;
}

// Statements whose context a jump out of them has to leave.
bool prv_is_context_statement(uint8_t type) {
    // The jump helpers test this for each entry they walk over. One hit is enough to turn the
    // plain forward jump into CBC_JUMP_FORWARD_EXIT_CONTEXT, and the choice is not undone further
    // out.
    return type == PARSER_STATEMENT_FOR_IN || type == PARSER_STATEMENT_WITH ||
           type == PARSER_STATEMENT_TRY;
}

// Records where the lexer will read next, which is behind the current token. The token itself is
// not part of the range: a caller that has to resume on the same token copies context_p->token as
// well.
void prv_save_range(parser_context_t *context_p, lexer_range_t *range_p) {
    range_p->source_p = context_p->source_p;
    range_p->source_end_p = context_p->source_end_p;
    range_p->line = context_p->line;
    range_p->column = context_p->column;
}

// Moves the lexer without reading a token, so context_p->token is stale until the caller calls
// lexer_next_token or puts a saved token back. The restored source_end_p makes the lexer report
// LEXER_EOS at the end of the range, which is how a saved loop condition is known to have been
// read completely.
void prv_set_range(parser_context_t *context_p, const lexer_range_t *range_p) {
    context_p->source_p = range_p->source_p;
    context_p->source_end_p = range_p->source_end_p;
    context_p->line = range_p->line;
    context_p->column = range_p->column;
    // The newline flag belongs to the token at the old position and must not influence the first
    // token of the range. Code that restores a saved token does so after this call, because the
    // flags would be lost otherwise.
    context_p->token.flags = 0;
}

// Parks the state of the enclosing function in saved_p and leaves context_p ready for a nested
// one. The record lives in the caller's stack frame and is linked through last_context_p, so it
// has to stay valid until prv_restore_context unlinks it. The two calls must be paired, innermost
// first.
void prv_save_context(parser_context_t *context_p, parser_saved_context_t *saved_p) {
    // An instruction still held in last_cbc would belong to the outer function but be written into
    // the stream of the inner one, so it has to be flushed before the switch.
    parser_assert(context_p->last_cbc_opcode == PARSER_CBC_UNAVAILABLE);
    saved_p->status_flags = context_p->status_flags;
    saved_p->stack_depth = context_p->stack_depth;
    saved_p->stack_limit = context_p->stack_limit;
    saved_p->prev_context_p = context_p->last_context_p;
    saved_p->last_statement = context_p->last_statement;
    saved_p->argument_count = context_p->argument_count;
    saved_p->register_count = context_p->register_count;
    saved_p->literal_count = context_p->literal_count;
    saved_p->byte_code = context_p->byte_code;
    saved_p->byte_code_size = context_p->byte_code_size;
    // The saved record now holds the outer literal pages. The pool is reset below rather than
    // freed, so pointers to outer literals, such as the one prv_parse_function_statement keeps
    // over a nested parse, still refer to the same entries.
    saved_p->literal_pool_data = context_p->literal_pool.data;

    // Strictness is the one property a nested function inherits here. Anything else, such as
    // PARSER_CLASS_HAS_SUPER for an arrow function, must be added by the caller after this call.
    context_p->status_flags &= PARSER_IS_STRICT;
    context_p->stack_depth = 0;
    context_p->stack_limit = 0;
    context_p->last_context_p = saved_p;
    // The inner function has no statement entry yet. parser_parse_statements sets this when it
    // pushes PARSER_STATEMENT_START and clears it again when the body is complete.
    context_p->last_statement.current_p = nullptr;
    context_p->argument_count = 0;
    context_p->register_count = 0;
    context_p->literal_count = 0;
    parser_cbc_stream_init(&context_p->byte_code);
    context_p->byte_code_size = 0;
    parser_list_reset(&context_p->literal_pool);
}

// The inner literal pool is freed first, since the assignment at the end overwrites its data with
// the outer pool. parser_post_processing therefore has to run before this call, while the literals
// and the byte code of the inner function are still in context_p.
void prv_restore_context(parser_context_t *context_p, parser_saved_context_t *saved_p) {
    parser_list_free(&context_p->literal_pool);
    parser_assert(context_p->last_cbc_opcode == PARSER_CBC_UNAVAILABLE);
    context_p->status_flags = saved_p->status_flags;
    context_p->stack_depth = saved_p->stack_depth;
    context_p->stack_limit = saved_p->stack_limit;
    context_p->last_context_p = saved_p->prev_context_p;
    context_p->last_statement = saved_p->last_statement;
    context_p->argument_count = saved_p->argument_count;
    context_p->register_count = saved_p->register_count;
    context_p->literal_count = saved_p->literal_count;
    context_p->byte_code = saved_p->byte_code;
    context_p->byte_code_size = saved_p->byte_code_size;
    context_p->literal_pool.data = saved_p->literal_pool_data;
}

// ( expression ) of if, while, with, switch and do-while.
void prv_parse_enclosed_expr(parser_context_t *context_p) {
    // On entry the current token is the keyword itself. On return it is the token after the
    // closing parenthesis, which is the start of the body for if and with, the { for switch, and
    // whatever follows the statement for do-while.
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_LEFT_PAREN)
        parser_raise_error(context_p, PARSER_ERR_LEFT_PAREN_EXPECTED);
    lexer_next_token(context_p);
    // The expression may end with an instruction that is still pending in last_cbc.
    // prv_loop_branch_opcode uses that for do-while, so nothing here flushes it.
    parser_parse_expression(context_p, PARSE_EXPR);
    if (context_p->token.type != LEXER_RIGHT_PAREN)
        parser_raise_error(context_p, PARSER_ERR_RIGHT_PAREN_EXPECTED);
    lexer_next_token(context_p);
}

// The statement-start line entry: each statement, or only the first on its line when the
// engine asks for one entry per line.
void prv_emit_line_info(parser_context_t *context_p, uint32_t line, uint32_t column, bool always) {
    // With the per-line option, a(); b(); on one line gives an entry for a() and none for b(),
    // because the line equals last_line_info_line. Passing true for always skips that test, and
    // the entry still updates the remembered line.
    bool per_line = (QUOLL_CONTEXT(init_flags) & QUOLL_INIT_LINE_INFO_PER_LINE) != 0;
    if (!always && per_line && line == context_p->last_line_info_line) return;
    parser_line_info_append(context_p, line, column);
    parser_emit_cbc(context_p, CBC_STATEMENT_MARK_B);
    // The mark is written out at once, so the instructions of the statement cannot be merged with
    // it and the recorded position comes before all of them.
    parser_flush_cbc(context_p);
    context_p->last_line_info_line = line;
}

// The opcode that ends a derived-class constructor: it returns its this value.
void prv_emit_derived_constructor_return(parser_context_t *context_p) {
    // Used both for a return without a value and for falling off the end of the body. A return
    // with a value goes through CBC_EXT_CONSTRUCTOR_RETURN instead.
    parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_PUSH_CONSTRUCTOR_THIS));
    parser_emit_cbc(context_p, CBC_RETURN);
}

// Both bits are required. A method of a derived class carries PARSER_CLASS_HAS_SUPER alone, and
// the constructor of a class without extends carries PARSER_CLASS_CONSTRUCTOR alone; neither gets
// the special return.
bool prv_is_derived_constructor(parser_context_t *context_p) {
    const uint32_t derived = PARSER_CLASS_CONSTRUCTOR | PARSER_CLASS_HAS_SUPER;
    return (context_p->status_flags & derived) == derived;
}

// Declares the current identifier literal as a variable of the function being parsed. A named
// function expression's own name is hidden by a variable of the same name: that variable is
// then an ordinary one, undefined until assigned, instead of the name bound to the function.
void prv_declare_var_literal(parser_context_t *context_p) {
    lexer_literal_t *literal_p = context_p->lit_object.literal_p;
    if (literal_p->status_flags & LEXER_FLAG_FUNCTION_NAME) {
        literal_p->status_flags &= (uint8_t) ~(LEXER_FLAG_FUNCTION_NAME | LEXER_FLAG_INITIALIZED);
        // The function-wide flag goes together with the literal's flag. Leaving it set would still
        // announce a self-name binding that no literal stands for any more.
        context_p->status_flags &= ~PARSER_NAMED_FUNCTION_EXP;
    }
    literal_p->status_flags |= LEXER_FLAG_VAR;
}

// Compiles a function declaration into a pair of neighbouring literals: the name, and right after
// it the function. That adjacency is the invariant of this method, because a later declaration of
// the same name finds the function at index + 1. No instruction is emitted here. On return the
// current token is the one after the closing brace of the body.
void prv_parse_function_statement(parser_context_t *context_p) {
    lexer_expect_identifier(context_p, LEXER_IDENT_LITERAL);
    // A declared function named arguments takes the place of the arguments object in the enclosing
    // function, so context_p is marked before the nested parse starts.
    if (context_p->lit_object.type == LEXER_LITERAL_OBJECT_ARGUMENTS)
        context_p->status_flags |= PARSER_ARGUMENTS_NOT_NEEDED;

    lexer_literal_t *name_p = context_p->lit_object.literal_p;
    uint32_t status_flags = PARSER_IS_FUNCTION | PARSER_IS_CLOSURE;
    // A name with a special meaning, such as arguments, is legal in sloppy code and refused in
    // strict code. The nested parse knows whether its body turns strict only after the prologue,
    // so the fact is passed down as a flag and checked there.
    if (context_p->lit_object.type != LEXER_LITERAL_OBJECT_ANY)
        status_flags |= PARSER_HAS_NON_STRICT_ARG;

    // INITIALIZED without the other two flags means that an earlier declaration in this function
    // has already built the pair. With function f(){} function f(){} the second one comes here,
    // and the literal count does not grow.
    if ((name_p->status_flags & LEXER_FLAG_INITIALIZED) &&
        !(name_p->status_flags & (LEXER_FLAG_FUNCTION_NAME | LEXER_FLAG_FUNCTION_ARGUMENT))) {
        // A later declaration of the same name replaces the function of the earlier one,
        // which is always the literal right after the name.
        lexer_literal_t *function_p = (lexer_literal_t *)parser_list_get(
            &context_p->literal_pool, (size_t)context_p->lit_object.index + 1);
        parser_assert(function_p->type == LEXER_FUNCTION_LITERAL);
        if (context_p->status_flags & (PARSER_RESOLVE_BASE_FOR_CALLS | PARSER_INSIDE_WITH))
            status_flags |= PARSER_RESOLVE_BASE_FOR_CALLS;
        // The new body is compiled before the old byte code is released. If the parse raises an
        // error, the literal still holds a valid reference that the cleanup can drop.
        ecma_compiled_code_t *code_p = parser_parse_function(context_p, status_flags);
        ecma_bytecode_deref(function_p->u.bytecode_p);
        function_p->u.bytecode_p = code_p;
        lexer_next_token(context_p);
        return;
    }

    // The adjacency can be had for free when the name is the last literal: with 5 literals and the
    // name at index 4, the function literal becomes index 5. A name that was used earlier, as in
    // f(); function f(){}, is usually followed by other literals and takes the slower path below.
    if (!(name_p->status_flags &
          (LEXER_FLAG_INITIALIZED | LEXER_FLAG_FUNCTION_NAME | LEXER_FLAG_FUNCTION_ARGUMENT)) &&
        (uint32_t)context_p->lit_object.index + 1 == context_p->literal_count) {
        // The usual case: the name is the newest literal and the function follows it.
        name_p->status_flags |= LEXER_FLAG_VAR | LEXER_FLAG_INITIALIZED;
        lexer_construct_function_object(context_p, status_flags);
        lexer_next_token(context_p);
        return;
    }

    // The name is copied to the end of the pool so that the function literal can follow it;
    // the old entry forwards byte-code references to the copy.
    if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
        parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
    // The limit is tested before the append, so literal_count stays within bounds. The function
    // literal that follows goes through lexer_construct_function_object.
    lexer_literal_t *copy_p =
        (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
    *copy_p = *name_p;
    // FUNCTION_NAME and FUNCTION_ARGUMENT are left out of the copy, which is an ordinary
    // initialised variable. The flag describing where the characters live and the one forbidding a
    // register are properties of the name, so they move along.
    copy_p->status_flags =
        (uint8_t)((name_p->status_flags & (LEXER_FLAG_SOURCE_PTR | LEXER_FLAG_NO_REG_STORE)) |
                  LEXER_FLAG_VAR | LEXER_FLAG_INITIALIZED);
    uint16_t copy_index = context_p->literal_count++;

    // This test has to come before the flags of the old entry are masked below.
    if (name_p->status_flags & LEXER_FLAG_FUNCTION_NAME)
        context_p->status_flags &= ~PARSER_NAMED_FUNCTION_EXP;
    name_p->type = LEXER_UNUSED_LITERAL;
    // The argument flag stays on the unused entry, so the position in the parameter list is still
    // marked as a parameter. In function g(a){ function a(){} } the entry of the parameter a
    // remains and forwards to the copy.
    name_p->status_flags &= LEXER_FLAG_FUNCTION_ARGUMENT;
    name_p->prop.index = copy_index;

    lexer_construct_function_object(context_p, status_flags);
    lexer_next_token(context_p);
}

// Each statement entry is pushed as its data first and its type byte last. The type is therefore
// on top in stack_top_uint8, and code that walks the stack reads the type before it knows how much
// data lies below. The branch is left open here and closed by prv_parse_if_statement_end.
void prv_parse_if_statement_start(parser_context_t *context_p) {
    parser_if_else_statement_t if_statement;
    prv_parse_enclosed_expr(context_p);
    parser_emit_cbc_forward_branch(context_p, CBC_BRANCH_IF_FALSE_FORWARD, &if_statement.branch);
    parser_stack_push(context_p, &if_statement, sizeof(if_statement));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_IF);
    // last_statement must follow each push and pop of a statement entry, since it is the point
    // from which pending branch lists are found again when an error unwinds the parser.
    parser_stack_iterator_init(context_p, &context_p->last_statement);
}

// Closes an if entry, or turns it into an else entry when else follows (true then).
bool prv_parse_if_statement_end(parser_context_t *context_p) {
    parser_if_else_statement_t if_statement, else_statement;
    if (context_p->token.type != LEXER_KEYW_ELSE) {
        parser_stack_pop_uint8(context_p);
        parser_stack_pop(context_p, &if_statement, sizeof(if_statement));
        parser_stack_iterator_init(context_p, &context_p->last_statement);
        parser_set_branch_to_current_position(context_p, &if_statement.branch);
        return false;
    }
    // The entry is rewritten in place rather than popped and pushed: if and else use the same
    // structure, so the type byte and the branch can be replaced without moving anything.
    parser_stack_change_last_uint8(context_p, PARSER_STATEMENT_ELSE);
    parser_stack_iterator_t iterator;
    parser_stack_iterator_init(context_p, &iterator);
    // The 1 skips the type byte. Reading does not advance the iterator, which is why the write
    // further down replaces the same bytes that were read here.
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &if_statement, sizeof(if_statement));
    // The jump over the else part must be emitted before the false branch is resolved. For if (a)
    // b; else c; the false branch then lands behind that jump, at c, and the end of b jumps past
    // c. In the other order a false condition would land on the jump and skip c too.
    parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &else_statement.branch);
    parser_set_branch_to_current_position(context_p, &if_statement.branch);
    parser_stack_iterator_write(&iterator, &else_statement, sizeof(else_statement));
    lexer_next_token(context_p);
    return true;
}

void prv_parse_with_statement_start(parser_context_t *context_p) {
    if (context_p->status_flags & PARSER_IS_STRICT)
        parser_raise_error(context_p, PARSER_ERR_WITH_NOT_ALLOWED);
    parser_with_statement_t with_statement;
    prv_parse_enclosed_expr(context_p);
    // The flags are raised after the object expression, because that expression is evaluated
    // outside the new scope. Names in the body may be properties of the object, so they need an
    // environment to be looked up in.
    context_p->status_flags |= PARSER_INSIDE_WITH | PARSER_LEXICAL_ENV_NEEDED;
    parser_emit_cbc_forward_branch(context_p, parser_to_ext_opcode(CBC_EXT_WITH_CREATE_CONTEXT),
                                   &with_statement.branch);
    parser_stack_push(context_p, &with_statement, sizeof(with_statement));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_WITH);
    parser_stack_iterator_init(context_p, &context_p->last_statement);
}

// Runs after the body has been compiled. The context data leaves the modelled stack,
// CBC_CONTEXT_END is emitted, and the branch taken by the instruction that created the context is
// bound behind it.
void prv_parse_with_statement_end(parser_context_t *context_p) {
    parser_with_statement_t with_statement;
    parser_stack_pop_uint8(context_p);
    parser_stack_pop(context_p, &with_statement, sizeof(with_statement));
    parser_stack_iterator_init(context_p, &context_p->last_statement);

    // The pending instruction was generated with the context still on the stack, so it has to be
    // written before stack_depth is lowered.
    parser_flush_cbc(context_p);
    context_p->stack_depth -= PARSER_WITH_CONTEXT_STACK_ALLOCATION;
    parser_emit_cbc(context_p, CBC_CONTEXT_END);
    parser_set_branch_to_current_position(context_p, &with_statement.branch);

    // Names stay out of registers while another with statement encloses this one.
    parser_stack_iterator_t iterator;
    parser_stack_iterator_init(context_p, &iterator);
    // Walks outwards from the new top. Meeting PARSER_STATEMENT_START means that no with is left
    // in this function, and the flag is cleared. In with (a) { with (b) {} x; } the end of the
    // inner with finds the outer entry, so x is still compiled as inside a with.
    while (true) {
        uint8_t type = parser_stack_iterator_read_uint8(&iterator);
        if (type == PARSER_STATEMENT_START) {
            context_p->status_flags &= ~PARSER_INSIDE_WITH;
            return;
        }
        if (type == PARSER_STATEMENT_WITH) return;
        parser_stack_iterator_skip(&iterator, parser_statement_length(type));
    }
}

// The backward branch of a loop condition: a condition that ends with ! branches while false
// (the ! is dropped), the literal true always jumps.
uint16_t prv_loop_branch_opcode(parser_context_t *context_p) {
    // This works on the instruction that is still pending, so it must be called directly after the
    // condition is parsed and before a flush. For while (!x) the negation disappears and the loop
    // repeats while x is false; for while (true) the push disappears as well and nothing is
    // tested.
    switch (context_p->last_cbc_opcode) {
    case CBC_LOGICAL_NOT:
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        return CBC_BRANCH_IF_FALSE_BACKWARD;
    case CBC_LOGICAL_NOT_LITERAL:
        // The combined instruction pushed a literal and negated it. The push is still needed, so
        // the opcode is reduced to the plain push and the literal index in last_cbc stays valid.
        context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        return CBC_BRANCH_IF_FALSE_BACKWARD;
    case CBC_PUSH_TRUE:
        context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        return CBC_JUMP_BACKWARD;
    default:
        return CBC_BRANCH_IF_TRUE_BACKWARD;
    }
}

// Called by prv_consume_last_statement when the body is complete, so the current token has to be
// the while keyword. The body was emitted first and start_offset marks its beginning; one backward
// branch closes the loop.
void prv_parse_do_while_statement_end(parser_context_t *context_p) {
    if (context_p->token.type != LEXER_KEYW_WHILE)
        parser_raise_error(context_p, PARSER_ERR_WHILE_EXPECTED);

    parser_stack_iterator_t iterator;
    parser_loop_statement_t loop;
    parser_do_while_statement_t do_while_statement;
    // A loop entry is laid out, from the top down, as one type byte, the parser_loop_statement_t,
    // and the data of the particular loop. Keeping the common part directly below the type lets
    // break and continue reach the list without knowing which loop it is.
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
    parser_stack_iterator_skip(&iterator, sizeof(loop));
    parser_stack_iterator_read(&iterator, &do_while_statement, sizeof(do_while_statement));

    // A continue in a do-while goes to the condition, not to the start of the body, so the marked
    // branches are resolved before the condition is compiled.
    parser_set_continues_to_current_position(context_p, loop.branch_list_p);
    prv_parse_enclosed_expr(context_p);

    parser_emit_cbc_backward_branch(context_p, prv_loop_branch_opcode(context_p),
                                    do_while_statement.start_offset);

    // parser_statement_length counts the type byte too, so one pop removes the whole entry. It
    // happens after the condition, so an error in there can still reach the branch list through
    // the stack.
    parser_stack_pop(context_p, nullptr, parser_statement_length(PARSER_STATEMENT_DO_WHILE));
    parser_stack_iterator_init(context_p, &context_p->last_statement);
    // What is left in the list are the breaks, and they land behind the backward branch.
    parser_set_breaks_to_current_position(context_p, loop.branch_list_p);
}

// For while (a) b; the emitted order is: jump to the condition, b, a, branch back to b if true.
// Each further round costs one branch. The text of the condition is skipped now and remembered as
// a range that prv_parse_while_statement_end compiles later.
void prv_parse_while_statement_start(parser_context_t *context_p) {
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_LEFT_PAREN)
        parser_raise_error(context_p, PARSER_ERR_LEFT_PAREN_EXPECTED);

    parser_while_statement_t while_statement;
    parser_loop_statement_t loop;
    loop.branch_list_p = nullptr;
    // The condition is compiled after the body: the loop starts with a jump to it.
    parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &while_statement.branch);
    // Taken after the entry jump, so the backward branch leads to the body and not to the jump in
    // front of it.
    while_statement.start_offset = context_p->byte_code_size;
    // Finds the closing parenthesis of the head without generating code and records what lies
    // before it. The next token read is then the first one of the body.
    parser_scan_until(context_p, &while_statement.condition_range, LEXER_RIGHT_PAREN);
    lexer_next_token(context_p);

    parser_stack_push(context_p, &while_statement, sizeof(while_statement));
    parser_stack_push(context_p, &loop, sizeof(loop));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_WHILE);
    parser_stack_iterator_init(context_p, &context_p->last_statement);
}

// The loop condition of a while or for: compiled from its saved range; a backward branch.
void prv_emit_loop_condition(parser_context_t *context_p, const lexer_range_t *range_p,
                             uint32_t start_offset, bool may_be_empty) {
    // The lexer is left at the end of the range, so the caller has to save its position and token
    // beforehand and restore both afterwards.
    prv_set_range(context_p, range_p);
    lexer_next_token(context_p);
    // The choice for a missing condition, as in for (;;): nothing is pushed and the loop jumps
    // back unconditionally.
    uint16_t opcode = CBC_JUMP_BACKWARD;
    // Only a for loop may leave its condition out.
    if (context_p->token.type != LEXER_EOS || !may_be_empty) {
        parser_parse_expression(context_p, PARSE_EXPR);
        if (context_p->token.type != LEXER_EOS)
            parser_raise_error(context_p, PARSER_ERR_INVALID_EXPRESSION);
        opcode = prv_loop_branch_opcode(context_p);
    }
    parser_emit_cbc_backward_branch(context_p, opcode, start_offset);
}

void prv_parse_while_statement_end(parser_context_t *context_p) {
    parser_stack_iterator_t iterator;
    parser_loop_statement_t loop;
    parser_while_statement_t while_statement;
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
    parser_stack_iterator_skip(&iterator, sizeof(loop));
    parser_stack_iterator_read(&iterator, &while_statement, sizeof(while_statement));

    lexer_range_t range;
    // The token after the body has already been read when the loop is closed. Position and token
    // are both kept, because compiling the condition moves the lexer back to the head of the loop.
    prv_save_range(context_p, &range);
    lexer_token_t current_token = context_p->token;

    // The entry jump and the continues share one target, the start of the condition, since a while
    // loop has no update step in between.
    parser_set_branch_to_current_position(context_p, &while_statement.branch);
    parser_set_continues_to_current_position(context_p, loop.branch_list_p);
    // The entry stays on the stack while the condition is compiled, so that an error there
    // still frees its break list.
    prv_emit_loop_condition(context_p, &while_statement.condition_range,
                            while_statement.start_offset, false);

    parser_stack_pop(context_p, nullptr, parser_statement_length(PARSER_STATEMENT_WHILE));
    parser_stack_iterator_init(context_p, &context_p->last_statement);
    parser_set_breaks_to_current_position(context_p, loop.branch_list_p);

    prv_set_range(context_p, &range);
    // Restored after prv_set_range, which clears the token flags. The newline flag of this token
    // is still needed, for example to decide whether a semicolon may be missing.
    context_p->token = current_token;
}

// Scans the head first to find out which of the two forms it is: the scan stops at in for a for-in
// loop. Both forms then go back to the start of the head and parse it properly. On return the
// entry is on the stack and the current token is the first one of the body.
void prv_parse_for_statement_start(parser_context_t *context_p) {
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_LEFT_PAREN)
        parser_raise_error(context_p, PARSER_ERR_LEFT_PAREN_EXPECTED);

    lexer_range_t start_range;
    parser_scan_until(context_p, &start_range, LEXER_KEYW_IN);
    parser_loop_statement_t loop;
    loop.branch_list_p = nullptr;

    if (context_p->token.type == LEXER_KEYW_IN) {
        parser_for_in_statement_t for_in_statement;
        // The object comes first; the name target is compiled inside the loop.
        lexer_next_token(context_p);
        parser_parse_expression(context_p, PARSE_EXPR);
        if (context_p->token.type != LEXER_RIGHT_PAREN)
            parser_raise_error(context_p, PARSER_ERR_RIGHT_PAREN_EXPECTED);

        parser_emit_cbc_forward_branch(context_p,
                                       parser_to_ext_opcode(CBC_EXT_FOR_IN_CREATE_CONTEXT),
                                       &for_in_statement.branch);
        // The loop starts at the code that fetches the next name and stores it, so that code runs
        // again in each round. The object expression lies before this offset and is evaluated
        // once.
        for_in_statement.start_offset = context_p->byte_code_size;

        lexer_range_t range;
        // The current token is the closing parenthesis, so the saved position is the start of the
        // body. The lexer is then limited to the text in front of in, and the end of the target
        // shows up as LEXER_EOS.
        prv_save_range(context_p, &range);
        prv_set_range(context_p, &start_range);
        lexer_next_token(context_p);

        if (context_p->token.type == LEXER_KEYW_VAR) {
            lexer_expect_identifier(context_p, LEXER_IDENT_LITERAL);
            // The index is copied because an initialiser parsed below may replace lit_object with
            // other literals.
            uint16_t literal_index = context_p->lit_object.index;
            prv_declare_var_literal(context_p);
            lexer_next_token(context_p);
            if (context_p->token.type == LEXER_ASSIGN) {
                // The initialiser is compiled but jumped over: it never runs.
                parser_branch_t branch;
                parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &branch);
                lexer_next_token(context_p);
                parser_parse_expression(context_p, PARSE_EXPR_STATEMENT | PARSE_EXPR_NO_COMMA);
                parser_set_branch_to_current_position(context_p, &branch);
            }
            parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_FOR_IN_GET_NEXT));
            parser_emit_cbc_literal(context_p, CBC_ASSIGN_SET_IDENT, literal_index);
        } else {
            parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
            // The target was parsed as if it were to be read, so the pending instruction is a push
            // of its value. The cases below take the reading part back and keep what is needed to
            // store: nothing for a plain variable, the object for a literal property name, and
            // object and property for the rest.
            uint16_t last = context_p->last_cbc_opcode;
            if (last == CBC_PUSH_LITERAL &&
                context_p->last_cbc.literal_type == LEXER_IDENT_LITERAL) {
                uint16_t literal_index = context_p->last_cbc.literal_index;
                context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
                parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_FOR_IN_GET_NEXT));
                parser_emit_cbc_literal(context_p, CBC_ASSIGN_SET_IDENT, literal_index);
            } else if (last == CBC_PUSH_PROP_LITERAL &&
                       context_p->last_cbc.literal_type != LEXER_IDENT_LITERAL) {
                uint16_t literal_index = context_p->last_cbc.literal_index;
                context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
                parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_FOR_IN_GET_NEXT));
                parser_emit_cbc_literal(context_p, CBC_ASSIGN_PROP_LITERAL, literal_index);
            } else {
                // In these cases both parts of the reference are pushed and the read is removed.
                // The fetched name goes on top of them, giving the operand order object, property,
                // value that CBC_ASSIGN is emitted for.
                if (last == CBC_PUSH_PROP) {
                    context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
                } else if (last == CBC_PUSH_PROP_LITERAL) {
                    context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
                } else if (last == CBC_PUSH_PROP_LITERAL_LITERAL) {
                    context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
                } else if (last == CBC_PUSH_PROP_THIS_LITERAL) {
                    context_p->last_cbc_opcode = CBC_PUSH_THIS_LITERAL;
                } else {
                    // Not a reference: the loop throws a ReferenceError when it runs.
                    parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_THROW_REFERENCE_ERROR));
                }
                parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_FOR_IN_GET_NEXT));
                parser_emit_cbc(context_p, CBC_ASSIGN);
            }
        }
        // Tokens left over between the target and in make the head invalid, as in for (a b in c).
        if (context_p->token.type != LEXER_EOS)
            parser_raise_error(context_p, PARSER_ERR_IN_EXPECTED);
        // The target code is written out before the lexer goes on to the body, so no instruction
        // of the body can be merged with the store.
        parser_flush_cbc(context_p);
        prv_set_range(context_p, &range);
        lexer_next_token(context_p);

        parser_stack_push(context_p, &for_in_statement, sizeof(for_in_statement));
        parser_stack_push(context_p, &loop, sizeof(loop));
        parser_stack_push_uint8(context_p, PARSER_STATEMENT_FOR_IN);
        parser_stack_iterator_init(context_p, &context_p->last_statement);
        return;
    }

    // for (init; condition; update): the initialiser is compiled now.
    context_p->source_p = start_range.source_p;
    context_p->line = start_range.line;
    context_p->column = start_range.column;
    context_p->token.flags = 0;
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_SEMICOLON) {
        if (context_p->token.type == LEXER_KEYW_VAR)
            parser_parse_var_statement(context_p);
        else
            parser_parse_expression(context_p, PARSE_EXPR_STATEMENT);
        if (context_p->token.type != LEXER_SEMICOLON)
            parser_raise_error(context_p, PARSER_ERR_SEMICOLON_EXPECTED);
    }

    parser_for_statement_t for_statement;
    // For for (i = 0; i < 3; i++) f(i); the order in the byte code is: i = 0, jump to the test,
    // f(i), i++, the test, branch back to f(i) if true. The test and the update are skipped now
    // and compiled from their ranges when the body is done.
    parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &for_statement.branch);
    for_statement.start_offset = context_p->byte_code_size;
    // The two scans depend on each other: the first ends at the second semicolon of the head, and
    // the next one starts there and ends at the closing parenthesis. Either range may be empty.
    parser_scan_until(context_p, &for_statement.condition_range, LEXER_SEMICOLON);
    parser_scan_until(context_p, &for_statement.expression_range, LEXER_RIGHT_PAREN);
    lexer_next_token(context_p);

    parser_stack_push(context_p, &for_statement, sizeof(for_statement));
    parser_stack_push(context_p, &loop, sizeof(loop));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_FOR);
    parser_stack_iterator_init(context_p, &context_p->last_statement);
}

void prv_parse_for_statement_end(parser_context_t *context_p) {
    parser_stack_iterator_t iterator;
    parser_loop_statement_t loop;
    parser_for_statement_t for_statement;
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
    parser_stack_iterator_skip(&iterator, sizeof(loop));
    parser_stack_iterator_read(&iterator, &for_statement, sizeof(for_statement));

    lexer_range_t range;
    prv_save_range(context_p, &range);
    lexer_token_t current_token = context_p->token;

    // Continues run the update expression, then the condition.
    parser_set_continues_to_current_position(context_p, loop.branch_list_p);
    // An empty range yields LEXER_EOS at once and no update is emitted. The result of the
    // expression is not used, which is why it is parsed as a statement.
    prv_set_range(context_p, &for_statement.expression_range);
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_EOS) {
        parser_parse_expression(context_p, PARSE_EXPR_STATEMENT);
        if (context_p->token.type != LEXER_EOS)
            parser_raise_error(context_p, PARSER_ERR_INVALID_EXPRESSION);
    }
    parser_set_branch_to_current_position(context_p, &for_statement.branch);
    prv_emit_loop_condition(context_p, &for_statement.condition_range, for_statement.start_offset,
                            true);

    // Popped once both saved expressions are compiled; until then an error in either of them still
    // finds the branch list on the stack.
    parser_stack_pop(context_p, nullptr, parser_statement_length(PARSER_STATEMENT_FOR));
    parser_stack_iterator_init(context_p, &context_p->last_statement);
    parser_set_breaks_to_current_position(context_p, loop.branch_list_p);

    prv_set_range(context_p, &range);
    context_p->token = current_token;
}

// Unlike the other loops, this one has no saved expression to compile at its end, so the entry can
// be popped first.
void prv_parse_for_in_statement_end(parser_context_t *context_p) {
    parser_for_in_statement_t for_in_statement;
    parser_loop_statement_t loop;
    parser_stack_pop_uint8(context_p);
    parser_stack_pop(context_p, &loop, sizeof(loop));
    parser_stack_pop(context_p, &for_in_statement, sizeof(for_in_statement));
    parser_stack_iterator_init(context_p, &context_p->last_statement);

    parser_set_continues_to_current_position(context_p, loop.branch_list_p);
    parser_flush_cbc(context_p);
    // Lowered before the has-next branch is emitted. When the loop runs out of names, the code
    // after it continues with the context data gone.
    context_p->stack_depth -= PARSER_FOR_IN_CONTEXT_STACK_ALLOCATION;
    parser_emit_cbc_backward_branch(context_p,
                                    parser_to_ext_opcode(CBC_EXT_BRANCH_IF_FOR_IN_HAS_NEXT),
                                    for_in_statement.start_offset);
    // A break out of a for-in was emitted as a jump that leaves the context, and the branch of the
    // instruction that created the context is for an object without names. Both therefore arrive
    // here, where the context no longer exists.
    parser_set_breaks_to_current_position(context_p, loop.branch_list_p);
    parser_set_branch_to_current_position(context_p, &for_in_statement.branch);
}

// A case that the switch head will compare: its strict-equality branch.
void prv_emit_case_branch(parser_context_t *context_p, parser_stack_iterator_t *iterator_p,
                          parser_branch_node_t **last_case_pp, bool is_last) {
    // Appends to the end of the list, because prv_parse_case_statement later takes branches from
    // the front and relies on source order. last_case_pp remembers the tail; it is null for the
    // first case, whose node goes into the switch entry on the stack.
    parser_branch_node_t *new_case_p;
    if (is_last) {
        // The last comparison consumes the switch value on both paths.
        parser_emit_cbc(context_p, CBC_STRICT_EQUAL);
        new_case_p =
            parser_emit_cbc_forward_branch_item(context_p, CBC_BRANCH_IF_TRUE_FORWARD, nullptr);
    } else {
        // Used while another case follows. The switch value has to stay on the stack for the next
        // comparison if this one fails.
        new_case_p =
            parser_emit_cbc_forward_branch_item(context_p, CBC_BRANCH_IF_STRICT_EQUAL, nullptr);
    }
    if (*last_case_pp == nullptr) {
        parser_switch_statement_t switch_statement;
        parser_stack_iterator_read(iterator_p, &switch_statement, sizeof(switch_statement));
        switch_statement.branch_list_p = new_case_p;
        parser_stack_iterator_write(iterator_p, &switch_statement, sizeof(switch_statement));
    } else {
        (*last_case_pp)->next_p = new_case_p;
    }
    *last_case_pp = new_case_p;
}

// Compiles a switch in two passes over its body. This method makes the first one: it scans for the
// case labels and emits all comparisons, then a jump for the case where none matches. The
// statement loop makes the second pass over the same text and binds each branch when it meets the
// label again.
void prv_parse_switch_statement_start(parser_context_t *context_p) {
    prv_parse_enclosed_expr(context_p);
    if (context_p->token.type != LEXER_LEFT_BRACE)
        parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);

    lexer_range_t body_range;
    // Saved while the current token is the {, so the range begins with the first token of the
    // body. The second pass starts from here.
    prv_save_range(context_p, &body_range);
    lexer_next_token(context_p);

    if (context_p->token.type == LEXER_RIGHT_BRACE) {
        // An empty body: the value is dropped and the braces close like a block.
        parser_emit_cbc(context_p, CBC_POP);
        parser_flush_cbc(context_p);
        // The current token is still the }, and the statement loop closes a plain block with it. A
        // switch entry is not needed, since an empty body has neither branches nor breaks.
        parser_stack_push_uint8(context_p, PARSER_STATEMENT_BLOCK);
        parser_stack_iterator_init(context_p, &context_p->last_statement);
        return;
    }
    if (context_p->token.type != LEXER_KEYW_CASE && context_p->token.type != LEXER_KEYW_DEFAULT)
        parser_raise_error(context_p, PARSER_ERR_INVALID_SWITCH);

    // The entry is on the stack from now on, so that an error frees the case branches.
    parser_switch_statement_t switch_statement;
    switch_statement.branch_list_p = nullptr;
    parser_loop_statement_t loop;
    loop.branch_list_p = nullptr;
    parser_stack_push(context_p, &switch_statement, sizeof(switch_statement));
    parser_stack_iterator_t iterator;
    // Set up after the switch data is pushed and before the loop part goes on top, so it points
    // straight at the parser_switch_statement_t. It can be read and written through this iterator
    // without skipping anything, while the later handlers start from the top and have to skip the
    // type and the loop part.
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_push(context_p, &loop, sizeof(loop));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_SWITCH);
    // The error unwinding starts from the last statement: the pre-scan's case branches must
    // be reachable from there as soon as they exist.
    parser_stack_iterator_init(context_p, &context_p->last_statement);

    bool default_found = false;
    // True while a case expression is on the stack without its comparison. For case 1: case 2: the
    // first is compared with CBC_BRANCH_IF_STRICT_EQUAL when the second label is found, and the
    // second with CBC_STRICT_EQUAL and a branch when the } is found.
    bool case_pending = false;
    parser_branch_node_t *last_case_p = nullptr;
    while (true) {
        parser_scan_until(context_p, nullptr, LEXER_KEYW_CASE);
        if (context_p->token.type == LEXER_KEYW_DEFAULT) {
            if (default_found)
                parser_raise_error(context_p, PARSER_ERR_MULTIPLE_DEFAULTS_NOT_ALLOWED);
            lexer_next_token(context_p);
            if (context_p->token.type != LEXER_COLON)
                parser_raise_error(context_p, PARSER_ERR_COLON_EXPECTED);
            default_found = true;
            lexer_next_token(context_p);
            // case_pending is left alone here. A default between two cases does not count as a
            // case, so the question whether another comparison follows stays open.
            continue;
        }
        // The comparison of the previous case is emitted once it is known whether another
        // case follows.
        bool at_end = context_p->token.type == LEXER_RIGHT_BRACE;
        if (case_pending) prv_emit_case_branch(context_p, &iterator, &last_case_p, at_end);
        if (at_end) break;

        lexer_next_token(context_p);
        parser_parse_expression(context_p, PARSE_EXPR);
        if (context_p->token.type != LEXER_COLON)
            parser_raise_error(context_p, PARSER_ERR_COLON_EXPECTED);
        case_pending = true;
        lexer_next_token(context_p);
    }

    if (last_case_p == nullptr) {
        // Only a default clause: nothing compares the value.
        parser_emit_cbc(context_p, CBC_POP);
    }
    parser_stack_iterator_read(&iterator, &switch_statement, sizeof(switch_statement));
    // Reached when no comparison matched. The target is the default clause or, without one, the
    // end of the switch; which of them applies is recorded in the type byte below. The entry is
    // read again first, because the first case branch was stored in it after the local variable
    // was set.
    parser_emit_cbc_forward_branch(context_p, CBC_JUMP_FORWARD, &switch_statement.default_branch);
    parser_stack_iterator_write(&iterator, &switch_statement, sizeof(switch_statement));
    if (!default_found)
        parser_stack_change_last_uint8(context_p, PARSER_STATEMENT_SWITCH_NO_DEFAULT);
    parser_stack_iterator_init(context_p, &context_p->last_statement);

    // The clauses are compiled in order from the start of the body.
    prv_set_range(context_p, &body_range);
    lexer_next_token(context_p);
}

bool prv_top_is_switch(parser_context_t *context_p) {
    return context_p->stack_top_uint8 == PARSER_STATEMENT_SWITCH ||
           context_p->stack_top_uint8 == PARSER_STATEMENT_SWITCH_NO_DEFAULT;
}

// The label expression was compiled in the first pass, so here it is only skipped up to the colon.
// The branch at the front of the list belongs to this label, since both passes meet the labels in
// the same order.
void prv_parse_case_statement(parser_context_t *context_p) {
    if (!prv_top_is_switch(context_p)) parser_raise_error(context_p, PARSER_ERR_CASE_NOT_IN_SWITCH);
    parser_scan_until(context_p, nullptr, LEXER_COLON);
    lexer_next_token(context_p);

    parser_stack_iterator_t iterator;
    parser_switch_statement_t switch_statement;
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1 + sizeof(parser_loop_statement_t));
    parser_stack_iterator_read(&iterator, &switch_statement, sizeof(switch_statement));
    parser_branch_node_t *branch_p = switch_statement.branch_list_p;
    if (branch_p == nullptr) parser_raise_error(context_p, PARSER_ERR_CASE_NOT_IN_SWITCH);
    // The node is unlinked on the stack before it is freed. The entry must not point to a freed
    // node if a later statement raises an error.
    switch_statement.branch_list_p = branch_p->next_p;
    parser_stack_iterator_write(&iterator, &switch_statement, sizeof(switch_statement));
    parser_set_branch_to_current_position(context_p, &branch_p->branch);
    parser_free(branch_p, sizeof(parser_branch_node_t));
}

void prv_parse_default_statement(parser_context_t *context_p) {
    // Accepts PARSER_STATEMENT_SWITCH alone. The first pass has changed the type to
    // PARSER_STATEMENT_SWITCH_NO_DEFAULT when it met no default label, so a switch of that type
    // has no clause to bind.
    if (context_p->stack_top_uint8 != PARSER_STATEMENT_SWITCH)
        parser_raise_error(context_p, PARSER_ERR_DEFAULT_NOT_IN_SWITCH);
    lexer_next_token(context_p);
    if (context_p->token.type != LEXER_COLON)
        parser_raise_error(context_p, PARSER_ERR_COLON_EXPECTED);
    lexer_next_token(context_p);

    parser_stack_iterator_t iterator;
    parser_switch_statement_t switch_statement;
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1 + sizeof(parser_loop_statement_t));
    parser_stack_iterator_read(&iterator, &switch_statement, sizeof(switch_statement));
    parser_set_branch_to_current_position(context_p, &switch_statement.default_branch);
}

void prv_parse_switch_statement_end(parser_context_t *context_p) {
    bool has_default = context_p->stack_top_uint8 == PARSER_STATEMENT_SWITCH;
    parser_loop_statement_t loop;
    parser_switch_statement_t switch_statement;
    parser_stack_pop_uint8(context_p);
    parser_stack_pop(context_p, &loop, sizeof(loop));
    parser_stack_pop(context_p, &switch_statement, sizeof(switch_statement));
    parser_stack_iterator_init(context_p, &context_p->last_statement);
    // The first pass adds one node for each case and prv_parse_case_statement removes one for each
    // case, so the list is empty once the body has been read completely.
    parser_assert(switch_statement.branch_list_p == nullptr);
    // With a default clause the branch was bound when the clause was met. Without it, a value that
    // matches nothing continues here, at the same place as the breaks.
    if (!has_default)
        parser_set_branch_to_current_position(context_p, &switch_statement.default_branch);
    parser_set_breaks_to_current_position(context_p, loop.branch_list_p);
}

// Called at the } of each of the blocks of a try statement. One stack entry serves all of them:
// its type moves from PARSER_TRY_BLOCK to PARSER_CATCH_BLOCK or PARSER_FINALLY_BLOCK and its
// branch is replaced each time. The entry is popped when no further clause can follow.
void prv_parse_try_statement_end(parser_context_t *context_p) {
    parser_try_statement_t try_statement;
    parser_stack_iterator_t iterator;
    parser_stack_iterator_init(context_p, &iterator);
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &try_statement, sizeof(try_statement));
    lexer_next_token(context_p);

    // The end of a finally block is the end of the statement. CBC_CONTEXT_END is emitted first and
    // the branch of the finally instruction is bound behind it.
    if (try_statement.type == PARSER_FINALLY_BLOCK) {
        parser_flush_cbc(context_p);
        context_p->stack_depth -= PARSER_TRY_CONTEXT_STACK_ALLOCATION;
        parser_emit_cbc(context_p, CBC_CONTEXT_END);
        parser_set_branch_to_current_position(context_p, &try_statement.branch);
    } else {
        // The branch of the try (or catch) block ends at the next clause.
        parser_set_branch_to_current_position(context_p, &try_statement.branch);
        if (try_statement.type == PARSER_CATCH_BLOCK) {
            // A catch without finally is complete. Setting the type to PARSER_FINALLY_BLOCK emits
            // no finally code; it sends control into the common exit below, which pops the entry.
            if (context_p->token.type != LEXER_KEYW_FINALLY) {
                context_p->stack_depth -= PARSER_TRY_CONTEXT_STACK_ALLOCATION;
                parser_emit_cbc(context_p, CBC_CONTEXT_END);
                parser_flush_cbc(context_p);
                try_statement.type = PARSER_FINALLY_BLOCK;
            }
        } else if (context_p->token.type != LEXER_KEYW_CATCH &&
                   context_p->token.type != LEXER_KEYW_FINALLY) {
            parser_raise_error(context_p, PARSER_ERR_CATCH_FINALLY_EXPECTED);
        }
    }

    if (try_statement.type == PARSER_FINALLY_BLOCK) {
        parser_stack_pop(context_p, nullptr, parser_statement_length(PARSER_STATEMENT_TRY));
        parser_stack_iterator_init(context_p, &context_p->last_statement);
        return;
    }

    if (context_p->token.type == LEXER_KEYW_CATCH) {
        lexer_next_token(context_p);
        if (context_p->token.type != LEXER_LEFT_PAREN)
            parser_raise_error(context_p, PARSER_ERR_LEFT_PAREN_EXPECTED);
        lexer_expect_identifier(context_p, LEXER_IDENT_LITERAL);
        // Copied before more tokens are read, because lit_object describes the literal that was
        // looked up last.
        uint16_t literal_index = context_p->lit_object.index;
        // The parameter is stored by name in an environment, so the literal must not be given a
        // register, and the function has to have an environment.
        context_p->lit_object.literal_p->status_flags |= LEXER_FLAG_NO_REG_STORE;
        context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
        lexer_next_token(context_p);
        if (context_p->token.type != LEXER_RIGHT_PAREN)
            parser_raise_error(context_p, PARSER_ERR_RIGHT_PAREN_EXPECTED);
        lexer_next_token(context_p);
        if (context_p->token.type != LEXER_LEFT_BRACE)
            parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);
        try_statement.type = PARSER_CATCH_BLOCK;
        parser_emit_cbc_forward_branch(context_p, parser_to_ext_opcode(CBC_EXT_CATCH),
                                       &try_statement.branch);
        // The first instruction of the block stores the caught value into the parameter.
        parser_emit_cbc_literal(context_p, CBC_ASSIGN_SET_IDENT, literal_index);
        parser_flush_cbc(context_p);
    } else {
        lexer_next_token(context_p);
        if (context_p->token.type != LEXER_LEFT_BRACE)
            parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);
        try_statement.type = PARSER_FINALLY_BLOCK;
        parser_emit_cbc_forward_branch(context_p, parser_to_ext_opcode(CBC_EXT_FINALLY),
                                       &try_statement.branch);
    }
    lexer_next_token(context_p);
    // The iterator still points at the data below the type byte, as the entry was neither popped
    // nor moved. The updated type and branch are what the next } will read.
    parser_stack_iterator_write(&iterator, &try_statement, sizeof(try_statement));
}

// The current token is the label name, and the caller consumes the colon afterwards. The walk to
// PARSER_STATEMENT_START compares the name with the enclosing labels, so a: a: x; is refused,
// while a nested function may use the name again because its walk stops at its own start entry.
void prv_parse_label(parser_context_t *context_p) {
    parser_stack_iterator_t iterator;
    parser_label_statement_t label_statement;
    parser_stack_iterator_init(context_p, &iterator);
    while (true) {
        uint8_t type = parser_stack_iterator_read_uint8(&iterator);
        if (type == PARSER_STATEMENT_START) break;
        if (type == PARSER_STATEMENT_LABEL) {
            parser_stack_iterator_skip(&iterator, 1);
            parser_stack_iterator_read(&iterator, &label_statement, sizeof(label_statement));
            parser_stack_iterator_skip(&iterator, sizeof(label_statement));
            if (lexer_compare_identifier_to_current(context_p, &label_statement.label_ident))
                parser_raise_error(context_p, PARSER_ERR_DUPLICATED_LABEL);
        } else {
            parser_stack_iterator_skip(&iterator, parser_statement_length(type));
        }
    }
    label_statement.label_ident = context_p->token.lit_location;
    label_statement.break_list_p = nullptr;
    parser_stack_push(context_p, &label_statement, sizeof(label_statement));
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_LABEL);
    parser_stack_iterator_init(context_p, &context_p->last_statement);
}

// A name on the next line is not an operand: break followed by a newline and a is a plain break
// and then a statement a.
bool prv_has_label_operand(parser_context_t *context_p) {
    return !(context_p->token.flags & LEXER_WAS_NEWLINE) &&
           context_p->token.type == LEXER_LITERAL &&
           context_p->token.lit_location.type == LEXER_IDENT_LITERAL;
}

void prv_parse_break_statement(parser_context_t *context_p) {
    parser_stack_iterator_t iterator;
    uint16_t opcode = CBC_JUMP_FORWARD;
    // The token is read before the operand test. Without a label it is already the token that ends
    // the statement, so the unlabelled path below reads no further one.
    lexer_next_token(context_p);
    parser_stack_iterator_init(context_p, &iterator);

    if (prv_has_label_operand(context_p)) {
        while (true) {
            uint8_t type = parser_stack_iterator_read_uint8(&iterator);
            if (type == PARSER_STATEMENT_START)
                parser_raise_error(context_p, PARSER_ERR_INVALID_BREAK_LABEL);
            // Tested on the way out, so for a: { with (o) { break a; } } the with entry switches
            // the opcode before the label is reached. A plain jump there would leave the context
            // data on the stack.
            if (prv_is_context_statement(type)) opcode = CBC_JUMP_FORWARD_EXIT_CONTEXT;
            if (type == PARSER_STATEMENT_LABEL) {
                parser_label_statement_t label_statement;
                parser_stack_iterator_skip(&iterator, 1);
                parser_stack_iterator_read(&iterator, &label_statement, sizeof(label_statement));
                if (lexer_compare_identifier_to_current(context_p, &label_statement.label_ident)) {
                    // The new branch is put in front of the list, and the changed head has to be
                    // written back to the stack entry. Its target is filled in when
                    // prv_consume_last_statement closes the label.
                    label_statement.break_list_p = parser_emit_cbc_forward_branch_item(
                        context_p, opcode, label_statement.break_list_p);
                    parser_stack_iterator_write(&iterator, &label_statement,
                                                sizeof(label_statement));
                    lexer_next_token(context_p);
                    return;
                }
                parser_stack_iterator_skip(&iterator, sizeof(label_statement));
            } else {
                parser_stack_iterator_skip(&iterator, parser_statement_length(type));
            }
        }
    }

    while (true) {
        uint8_t type = parser_stack_iterator_read_uint8(&iterator);
        if (type == PARSER_STATEMENT_START) parser_raise_error(context_p, PARSER_ERR_INVALID_BREAK);
        // This comes before the target test, so breaking a for-in loop counts the loop's own
        // context as one to leave. prv_parse_continue_statement uses the opposite order.
        if (prv_is_context_statement(type)) opcode = CBC_JUMP_FORWARD_EXIT_CONTEXT;
        if (prv_is_break_target(type)) {
            parser_loop_statement_t loop;
            parser_stack_iterator_skip(&iterator, 1);
            parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
            loop.branch_list_p =
                parser_emit_cbc_forward_branch_item(context_p, opcode, loop.branch_list_p);
            parser_stack_iterator_write(&iterator, &loop, sizeof(loop));
            return;
        }
        parser_stack_iterator_skip(&iterator, parser_statement_length(type));
    }
}

// Stores the branch in the same list the breaks use and marks it. The mark lets the end of the
// loop resolve the continues first and the breaks later, at a different position.
void prv_add_continue(parser_context_t *context_p, parser_stack_iterator_t *loop_iterator_p,
                      uint16_t opcode) {
    parser_loop_statement_t loop;
    // Works on a copy, so the caller's iterator stays at the type byte of the loop.
    parser_stack_iterator_t iterator = *loop_iterator_p;
    parser_stack_iterator_skip(&iterator, 1);
    parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
    loop.branch_list_p = parser_emit_cbc_forward_branch_item(context_p, opcode, loop.branch_list_p);
    loop.branch_list_p->branch.offset |= PARSER_BRANCH_CONTINUE_MARK;
    parser_stack_iterator_write(&iterator, &loop, sizeof(loop));
}

void prv_parse_continue_statement(parser_context_t *context_p) {
    parser_stack_iterator_t iterator;
    uint16_t opcode = CBC_JUMP_FORWARD;
    lexer_next_token(context_p);
    parser_stack_iterator_init(context_p, &iterator);

    if (prv_has_label_operand(context_p)) {
        // A label counts only when it labels the loop right below it.
        parser_stack_iterator_t loop_iterator = iterator; // set again before any use
        bool have_loop = false;
        uint16_t loop_opcode = CBC_JUMP_FORWARD;
        while (true) {
            uint8_t type = parser_stack_iterator_read_uint8(&iterator);
            if (type == PARSER_STATEMENT_START)
                parser_raise_error(context_p, PARSER_ERR_INVALID_CONTINUE_LABEL);
            if (type == PARSER_STATEMENT_LABEL && have_loop) {
                parser_label_statement_t label_statement;
                parser_stack_iterator_t label_iterator = iterator;
                parser_stack_iterator_skip(&label_iterator, 1);
                parser_stack_iterator_read(&label_iterator, &label_statement,
                                           sizeof(label_statement));
                if (lexer_compare_identifier_to_current(context_p, &label_statement.label_ident)) {
                    prv_add_continue(context_p, &loop_iterator, loop_opcode);
                    lexer_next_token(context_p);
                    return;
                }
                parser_stack_iterator_skip(&iterator, parser_statement_length(type));
                // Leaves have_loop set, so that several labels in a row all belong to the same
                // loop.
                continue;
            }
            if (prv_is_continue_target(type)) {
                loop_iterator = iterator;
                have_loop = true;
                // The loop's own context is not left by continuing it.
                loop_opcode = opcode;
            } else {
                // Any other entry between loop and label breaks the connection. In a: { for (;;)
                // continue a; } the block comes first, the label no longer matches, and the walk
                // ends at the start entry with an error.
                have_loop = false;
            }
            if (prv_is_context_statement(type)) opcode = CBC_JUMP_FORWARD_EXIT_CONTEXT;
            parser_stack_iterator_skip(&iterator, parser_statement_length(type));
        }
    }

    while (true) {
        uint8_t type = parser_stack_iterator_read_uint8(&iterator);
        if (type == PARSER_STATEMENT_START)
            parser_raise_error(context_p, PARSER_ERR_INVALID_CONTINUE);
        // The target test precedes the context test: continuing a for-in loop keeps its context,
        // and only contexts entered inside the loop body change the opcode.
        if (prv_is_continue_target(type)) {
            prv_add_continue(context_p, &iterator, opcode);
            return;
        }
        if (prv_is_context_statement(type)) opcode = CBC_JUMP_FORWARD_EXIT_CONTEXT;
        parser_stack_iterator_skip(&iterator, parser_statement_length(type));
    }
}

void prv_parse_return_statement(parser_context_t *context_p) {
    if (!(context_p->status_flags & PARSER_IS_FUNCTION))
        parser_raise_error(context_p, PARSER_ERR_INVALID_RETURN);
    lexer_next_token(context_p);
    // A newline after return ends the statement, so an expression on the next line is a statement
    // of its own and the function returns without a value.
    if ((context_p->token.flags & LEXER_WAS_NEWLINE) || context_p->token.type == LEXER_SEMICOLON ||
        context_p->token.type == LEXER_RIGHT_BRACE || context_p->token.type == LEXER_EOS) {
        if (prv_is_derived_constructor(context_p))
            prv_emit_derived_constructor_return(context_p);
        else
            parser_emit_cbc(context_p, CBC_RETURN_WITH_BLOCK);
        return;
    }
    parser_parse_expression(context_p, PARSE_EXPR);
    if (prv_is_derived_constructor(context_p)) {
        parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_CONSTRUCTOR_RETURN));
    } else if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
        context_p->last_cbc_opcode = CBC_RETURN_WITH_LITERAL;
    } else {
        parser_emit_cbc(context_p, CBC_RETURN);
    }
}

// The text has to match exactly, so a string written with an escape does not count even if it
// denotes the same characters. The length is tested first, which keeps memcmp inside the literal.
bool prv_string_is_use_strict(parser_context_t *context_p) {
    const lexer_lit_location_t *location_p = &context_p->token.lit_location;
    return location_p->length == 10 && !location_p->has_escape &&
           memcmp(location_p->char_p, "use strict", 10) == 0;
}

// Whether the token after a prologue string ends the directive (else the string starts an
// expression statement).
bool prv_string_is_directive(parser_context_t *context_p) {
    uint8_t type = context_p->token.type;
    // These tokens continue the expression even on a new line, so they are tested before the
    // newline flag: "use strict" followed by a line with + x is an addition and not a directive.
    if (lexer_is_binary_op_token(type) || type == LEXER_LEFT_PAREN || type == LEXER_LEFT_SQUARE ||
        type == LEXER_DOT)
        return false;
    return (context_p->token.flags & LEXER_WAS_NEWLINE) || type == LEXER_SEMICOLON ||
           type == LEXER_RIGHT_BRACE || type == LEXER_EOS;
}

// Consumes the leading string statements of a body and turns strict mode on. A string that turns
// out to begin an expression has already been read by then, so the method pushes it and hands the
// rest over to parser_parse_statements through LEXER_EXPRESSION_START.
void prv_parse_directive_prologue(parser_context_t *context_p) {
    while (context_p->token.type == LEXER_LITERAL &&
           context_p->token.lit_location.type == LEXER_STRING_LITERAL) {
        bool strict_set = false;
        // The flag is raised before the next token is read, so that token is already scanned under
        // strict rules. strict_set records that it was this string that changed the mode, so the
        // undo below cannot cancel strictness inherited from outside.
        if (prv_string_is_use_strict(context_p) && !(context_p->status_flags & PARSER_IS_STRICT)) {
            strict_set = true;
            context_p->status_flags |= PARSER_IS_STRICT;
        }
        // Reading the next token overwrites context_p->token, so the location and position of the
        // string are copied first.
        lexer_lit_location_t lit_location = context_p->token.lit_location;
        uint32_t line = context_p->token.line, column = context_p->token.column;
        lexer_next_token(context_p);

        if (!prv_string_is_directive(context_p)) {
            if (strict_set) context_p->status_flags &= ~PARSER_IS_STRICT;
            // The string starts an expression statement; its entry is always recorded.
            prv_emit_line_info(context_p, line, column, true);
            lexer_construct_literal_object(context_p, &lit_location, LEXER_STRING_LITERAL);
            parser_emit_cbc_literal(context_p, CBC_PUSH_LITERAL, context_p->lit_object.index);
            context_p->last_cbc.literal_type = LEXER_STRING_LITERAL;
            // The real token is parked; the statement loop continues the expression.
            context_p->token.extra_value = context_p->token.type;
            context_p->token.type = LEXER_EXPRESSION_START;
            break;
        }
        if ((context_p->status_flags & (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG)) ==
            (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG))
            parser_raise_error(context_p, PARSER_ERR_NON_STRICT_ARG_DEFINITION);
        if (context_p->token.type == LEXER_SEMICOLON) lexer_next_token(context_p);

        // In script and eval code the last directive is the completion value.
        if (!(context_p->status_flags & PARSER_IS_FUNCTION) &&
            (context_p->token.type != LEXER_LITERAL ||
             context_p->token.lit_location.type != LEXER_STRING_LITERAL)) {
            lexer_construct_literal_object(context_p, &lit_location, LEXER_STRING_LITERAL);
            parser_emit_cbc_literal(context_p, CBC_PUSH_LITERAL, context_p->lit_object.index);
            parser_emit_cbc(context_p, CBC_POP_BLOCK);
            parser_flush_cbc(context_p);
        }
    }
    // Repeats the test for bodies without a directive of their own. A function nested in strict
    // code inherits the flag through prv_save_context, and its parameters have been parsed by now,
    // so function f(a, a){} is refused there.
    if ((context_p->status_flags & (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG)) ==
        (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG))
        parser_raise_error(context_p, PARSER_ERR_NON_STRICT_ARG_DEFINITION);
}

// Closes the statements that the last statement completed.
void prv_consume_last_statement(parser_context_t *context_p) {
    // One finished statement can complete several owners, so the loop goes on until the top entry
    // is one that needs more input. In while (a) if (b) c; the end of c closes the if and then the
    // while. Blocks, switches, try and the start entry are closed by a } and end the loop.
    while (true) {
        switch (context_p->stack_top_uint8) {
        case PARSER_STATEMENT_LABEL: {
            parser_label_statement_t label;
            parser_stack_pop_uint8(context_p);
            parser_stack_pop(context_p, &label, sizeof(label));
            parser_stack_iterator_init(context_p, &context_p->last_statement);
            // The breaks to a label land behind the labelled statement, whatever kind of statement
            // it is.
            parser_set_breaks_to_current_position(context_p, label.break_list_p);
            continue;
        }
        case PARSER_STATEMENT_IF:
            // True means that an else part was opened, which needs a statement before anything
            // further out can close. As the innermost if is on top, it takes the else: in if (a)
            // if (b) x; else y; the else belongs to b.
            if (prv_parse_if_statement_end(context_p)) return;
            continue;
        case PARSER_STATEMENT_ELSE: {
            parser_if_else_statement_t else_statement;
            parser_stack_pop_uint8(context_p);
            parser_stack_pop(context_p, &else_statement, sizeof(else_statement));
            parser_stack_iterator_init(context_p, &context_p->last_statement);
            parser_set_branch_to_current_position(context_p, &else_statement.branch);
            continue;
        }
        case PARSER_STATEMENT_DO_WHILE:
            prv_parse_do_while_statement_end(context_p);
            // The semicolon after the condition is optional, even when the next statement stands
            // on the same line.
            if (context_p->token.type == LEXER_SEMICOLON) lexer_next_token(context_p);
            continue;
        case PARSER_STATEMENT_WHILE:
            prv_parse_while_statement_end(context_p);
            continue;
        case PARSER_STATEMENT_FOR:
            prv_parse_for_statement_end(context_p);
            continue;
        case PARSER_STATEMENT_FOR_IN:
            prv_parse_for_in_statement_end(context_p);
            continue;
        case PARSER_STATEMENT_WITH:
            prv_parse_with_statement_end(context_p);
            continue;
        default:
            return;
        }
    }
}

// Statements that get no line-info entry of their own.
bool prv_statement_has_line_info(uint8_t type) {
    // A var statement records an entry for each variable with an initialiser itself, and a string
    // that starts an expression has been recorded by the directive prologue. The remaining types
    // listed are structural tokens or declarations.
    return type != LEXER_SEMICOLON && type != LEXER_LEFT_BRACE && type != LEXER_RIGHT_BRACE &&
           type != LEXER_KEYW_VAR && type != LEXER_KEYW_FUNCTION && type != LEXER_KEYW_CASE &&
           type != LEXER_KEYW_DEFAULT && type != LEXER_EXPRESSION_START && type != LEXER_EOS;
}

// Class members up to the closing brace; answers whether an explicit constructor was found.
bool prv_parse_class_body(parser_context_t *context_p) {
    // Reads one member per round. The emitted instructions work on the two values that
    // parser_parse_class has pushed, the constructor and the prototype object. static takes a
    // round of its own: it sets is_static, and the next member uses and clears it.
    bool constructor_found = false;
    const uint32_t heritage = context_p->status_flags & PARSER_CLASS_HAS_SUPER;
    bool is_static = false;

    while (true) {
        // Empty statements may stand between members, but not between static and the name it
        // applies to.
        if (!is_static) lexer_skip_empty_statements(context_p);
        lexer_expect_object_literal_id(context_p, is_static ? LEXER_OBJ_IDENT_AFTER_STATIC
                                                            : LEXER_OBJ_IDENT_CLASS);
        uint8_t type = context_p->token.type;
        if (type == LEXER_RIGHT_BRACE) {
            if (is_static) parser_raise_error(context_p, PARSER_ERR_PROPERTY_IDENTIFIER_EXPECTED);
            return constructor_found;
        }
        if (type == LEXER_KEYW_STATIC) {
            is_static = true;
            continue;
        }

        if (type == LEXER_PROPERTY_GETTER || type == LEXER_PROPERTY_SETTER) {
            bool is_getter = type == LEXER_PROPERTY_GETTER;
            uint32_t status_flags =
                PARSER_IS_FUNCTION | PARSER_IS_CLOSURE |
                (is_getter ? PARSER_IS_PROPERTY_GETTER : PARSER_IS_PROPERTY_SETTER);
            lexer_expect_object_literal_id(context_p, LEXER_OBJ_IDENT_ONLY_NAME);
            // A computed name ends with ] and its value is on the stack at run time. The name
            // checks below are therefore made for names that are known while parsing, and the
            // computed forms use instructions without a name literal.
            bool computed = context_p->token.type == LEXER_RIGHT_SQUARE;
            if (!computed) {
                if (!is_static && lexer_compare_raw_identifier_to_current(context_p, "constructor"))
                    parser_raise_error(context_p, PARSER_ERR_CLASS_CONSTRUCTOR_AS_ACCESSOR);
                if (is_static && lexer_compare_raw_identifier_to_current(context_p, "prototype"))
                    parser_raise_error(context_p, PARSER_ERR_CLASS_STATIC_PROTOTYPE);
            }
            // Taken before the function is constructed, which makes a new literal of its own.
            uint16_t name_index = context_p->lit_object.index;
            uint16_t function_index = lexer_construct_function_object(context_p, status_flags);
            if (computed) {
                uint16_t opcode = is_static ? (is_getter ? CBC_EXT_SET_STATIC_COMPUTED_GETTER
                                                         : CBC_EXT_SET_STATIC_COMPUTED_SETTER)
                                            : (is_getter ? CBC_EXT_SET_COMPUTED_GETTER
                                                         : CBC_EXT_SET_COMPUTED_SETTER);
                parser_emit_cbc_literal(context_p, parser_to_ext_opcode(opcode), function_index);
            } else {
                uint16_t opcode =
                    is_static ? (is_getter ? CBC_EXT_SET_STATIC_GETTER : CBC_EXT_SET_STATIC_SETTER)
                              : (is_getter ? CBC_EXT_SET_GETTER : CBC_EXT_SET_SETTER);
                parser_emit_cbc_literal(context_p, parser_to_ext_opcode(opcode), name_index);
                // These instructions need two literals. For accessors the first is the name and
                // the extra value is the function; the method instructions further down take them
                // the other way round, so the two emitters cannot be merged without care.
                context_p->last_cbc.value = function_index;
            }
            is_static = false;
            continue;
        }

        if (type == LEXER_CLASS_CONSTRUCTOR) {
            if (constructor_found)
                parser_raise_error(context_p, PARSER_ERR_MULTIPLE_CLASS_CONSTRUCTORS);
            constructor_found = true;
            // heritage passes the extends state of the class into the constructor. Both flags
            // together make prv_is_derived_constructor answer true in the nested parse, which
            // selects the special return instructions.
            uint32_t status_flags =
                PARSER_IS_FUNCTION | PARSER_IS_CLOSURE | PARSER_CLASS_CONSTRUCTOR | heritage;
            if (heritage) status_flags |= PARSER_LEXICAL_ENV_NEEDED;
            uint16_t function_index = lexer_construct_function_object(context_p, status_flags);
            parser_emit_cbc_literal(context_p, parser_to_ext_opcode(CBC_EXT_SET_CLASS_CONSTRUCTOR),
                                    function_index);
            continue;
        }

        bool computed = type == LEXER_RIGHT_SQUARE;
        if (!computed && is_static &&
            lexer_compare_raw_identifier_to_current(context_p, "prototype"))
            parser_raise_error(context_p, PARSER_ERR_CLASS_STATIC_PROTOTYPE);
        uint16_t name_index = context_p->lit_object.index;
        uint32_t status_flags = PARSER_IS_FUNCTION | PARSER_IS_CLOSURE | heritage |
                                (is_static ? (uint32_t)PARSER_CLASS_STATIC_FUNCTION : 0u);
        uint16_t function_index = lexer_construct_function_object(context_p, status_flags);
        if (computed) {
            parser_emit_cbc_literal(
                context_p,
                parser_to_ext_opcode(is_static ? CBC_EXT_SET_STATIC_COMPUTED_PROPERTY_LITERAL
                                               : CBC_EXT_SET_COMPUTED_PROPERTY_LITERAL),
                function_index);
        } else {
            parser_emit_cbc_literal(context_p,
                                    is_static
                                        ? parser_to_ext_opcode(CBC_EXT_SET_STATIC_PROPERTY_LITERAL)
                                        : CBC_SET_LITERAL_PROPERTY,
                                    function_index);
            context_p->last_cbc.value = name_index;
        }
        is_static = false;
    }
}

} // namespace

// Parses a parameter list up to end_type without consuming that token. The current token on entry
// is the first one of the list. A closing parenthesis ends an ordinary list, and LEXER_ARROW
// serves the arrow function whose parameter has no parentheses. Default values are compiled on the
// spot, so their code runs before the body.
void parser_parse_function_arguments(parser_context_t *context_p, uint8_t end_type) {
    bool duplicated_names = false;
    bool initializer_found = false;

    if (context_p->token.type != end_type) {
        while (true) {
            if (context_p->token.type != LEXER_LITERAL ||
                context_p->token.lit_location.type != LEXER_IDENT_LITERAL)
                parser_raise_error(context_p, PARSER_ERR_IDENTIFIER_EXPECTED);
            // Comparing the count before and after the lookup tells whether the literal was
            // created just now. A new literal cannot be a repetition of an earlier parameter.
            uint16_t literal_count = context_p->literal_count;
            lexer_construct_literal_object(context_p, &context_p->token.lit_location,
                                           LEXER_IDENT_LITERAL);
            lexer_literal_t *literal_p = context_p->lit_object.literal_p;
            // Names that strict code refuses are only reported once the body turns strict. A
            // name is repeated only when an earlier parameter has it: a default value may have
            // met the name first.
            bool is_repeated = literal_count == context_p->literal_count &&
                               (literal_p->status_flags & LEXER_FLAG_FUNCTION_ARGUMENT) != 0;
            if (is_repeated || context_p->token.literal_is_reserved ||
                context_p->lit_object.type != LEXER_LITERAL_OBJECT_ANY)
                context_p->status_flags |= PARSER_HAS_NON_STRICT_ARG;
            // A parameter named arguments hides the arguments object. A default value parsed
            // earlier may already have asked for the object, so the request is withdrawn as well
            // as the creation suppressed.
            if (context_p->lit_object.type == LEXER_LITERAL_OBJECT_ARGUMENTS) {
                literal_p->status_flags &= (uint8_t)~LEXER_FLAG_NO_REG_STORE;
                context_p->status_flags |= PARSER_ARGUMENTS_NOT_NEEDED;
                context_p->status_flags &= ~PARSER_ARGUMENTS_NEEDED;
            }

            if (literal_p->status_flags &
                (LEXER_FLAG_FUNCTION_ARGUMENT | LEXER_FLAG_FUNCTION_NAME)) {
                // A repeated parameter wins over the earlier one, and a parameter over the
                // function's own name: the old entry becomes a placeholder forwarding to a
                // copy at the end of the pool.
                bool repeated = (literal_p->status_flags & LEXER_FLAG_FUNCTION_ARGUMENT) != 0;
                if (repeated) {
                    // Repeated names and default values exclude each other in either order. This
                    // catches function f(a = 1, a){}; the test at the = sign catches function f(a,
                    // a = 1){}.
                    if (initializer_found)
                        parser_raise_error(context_p, PARSER_ERR_DUPLICATED_ARGUMENT_NAMES);
                    duplicated_names = true;
                } else {
                    context_p->status_flags &= ~PARSER_NAMED_FUNCTION_EXP;
                }
                if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
                    parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
                lexer_literal_t *copy_p =
                    (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
                *copy_p = *literal_p;
                copy_p->status_flags =
                    (uint8_t)((literal_p->status_flags &
                               (LEXER_FLAG_SOURCE_PTR | LEXER_FLAG_NO_REG_STORE)) |
                              LEXER_FLAG_VAR | LEXER_FLAG_FUNCTION_ARGUMENT);
                uint16_t copy_index = context_p->literal_count++;
                literal_p->type = LEXER_UNUSED_LITERAL;
                // For function f(a, a){} the first a becomes an unused entry that keeps its
                // argument flag, so the first position still counts, and the copy is the a that
                // the body sees. The function's own name has no position in the list, so its entry
                // keeps no flag.
                literal_p->status_flags = repeated ? LEXER_FLAG_FUNCTION_ARGUMENT : 0;
                literal_p->prop.index = copy_index;
                // lit_object is redirected to the copy, since argument_index is taken from it
                // below and a default value has to be stored into the live entry.
                context_p->lit_object.literal_p = copy_p;
                context_p->lit_object.index = copy_index;
            } else {
                literal_p->status_flags |= LEXER_FLAG_VAR | LEXER_FLAG_FUNCTION_ARGUMENT;
            }

            context_p->argument_count++;
            // The count is raised first and then compared, so the largest accepted number of
            // parameters is one less than the constant.
            if (context_p->argument_count >= PARSER_MAXIMUM_NUMBER_OF_REGISTERS)
                parser_raise_error(context_p, PARSER_ERR_REGISTER_LIMIT_REACHED);

            uint16_t argument_index = context_p->lit_object.index;
            lexer_next_token(context_p);
            if (context_p->token.type == LEXER_ASSIGN) {
                if (duplicated_names)
                    parser_raise_error(context_p, PARSER_ERR_DUPLICATED_ARGUMENT_NAMES);
                initializer_found = true;
                // if (parameter === undefined) parameter = value
                parser_branch_t skip_branch;
                parser_emit_cbc_literal(context_p, CBC_PUSH_LITERAL, argument_index);
                parser_emit_cbc(context_p, CBC_PUSH_UNDEFINED);
                parser_emit_cbc(context_p, CBC_STRICT_EQUAL);
                parser_emit_cbc_forward_branch(context_p, CBC_BRANCH_IF_FALSE_FORWARD,
                                               &skip_branch);
                lexer_next_token(context_p);
                parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
                // If the default is a single literal, push and assignment become one instruction:
                // the literal index is already there and the target goes into the extra value.
                if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
                    context_p->last_cbc_opcode = CBC_ASSIGN_LITERAL_SET_IDENT;
                    context_p->last_cbc.value = argument_index;
                } else {
                    parser_emit_cbc_literal(context_p, CBC_ASSIGN_SET_IDENT, argument_index);
                }
                parser_set_branch_to_current_position(context_p, &skip_branch);
            }
            if (context_p->token.type != LEXER_COMMA) break;
            lexer_next_token(context_p);
        }
        if (context_p->token.type != end_type)
            parser_raise_error(context_p, end_type == LEXER_RIGHT_PAREN
                                              ? PARSER_ERR_RIGHT_PAREN_EXPECTED
                                              : PARSER_ERR_IDENTIFIER_EXPECTED);
    }
    // The parameters occupy the first registers, so the function starts with as many registers as
    // it has parameters.
    context_p->register_count = context_p->argument_count;
}

// The current token on entry is var, and in later rounds the comma. The method stops at the first
// token that does not belong to the list and leaves it to the caller, which lets the for statement
// check for its own semicolon.
void parser_parse_var_statement(parser_context_t *context_p) {
    while (true) {
        lexer_expect_identifier(context_p, LEXER_IDENT_LITERAL);
        prv_declare_var_literal(context_p);
        uint16_t literal_index = context_p->lit_object.index;
        uint8_t literal_object_type = context_p->lit_object.type;
        // The position of the name is kept, because the token is replaced before it is known
        // whether an initialiser follows. A variable without one generates no code and gets no
        // entry.
        uint32_t line = context_p->token.line, column = context_p->token.column;
        lexer_next_token(context_p);
        if (context_p->token.type == LEXER_ASSIGN) {
            prv_emit_line_info(context_p, line, column, false);
            // The name is pushed as the left operand, and PARSE_EXPR_HAS_LITERAL tells the
            // expression parser to continue from there. The variable is thus assigned by the
            // normal code for x = value. The type fields are filled in by hand so that the pending
            // push is recognised as an identifier.
            parser_emit_cbc_literal(context_p, CBC_PUSH_LITERAL, literal_index);
            context_p->last_cbc.literal_type = LEXER_IDENT_LITERAL;
            context_p->last_cbc.literal_object_type = literal_object_type;
            parser_parse_expression(context_p, PARSE_EXPR_STATEMENT | PARSE_EXPR_NO_COMMA |
                                                   PARSE_EXPR_HAS_LITERAL);
        }
        if (context_p->token.type != LEXER_COMMA) return;
    }
}

// The main loop for scripts, eval code and function bodies. Nesting is kept on the parser stack
// and not in C++ recursion: a compound statement pushes an entry and continues, and its body is
// handled by the following rounds. The current token must be the first one of the body.
void parser_parse_statements(parser_context_t *context_p) {
    // The start entry is the floor of this body. Every walk for a label or a jump target stops at
    // it, so a nested function cannot break out of a loop around it.
    parser_stack_push_uint8(context_p, PARSER_STATEMENT_START);
    parser_stack_iterator_init(context_p, &context_p->last_statement);
    // Reset so that the line remembered from other code does not suppress the first entry of this
    // body.
    context_p->last_line_info_line = 0;
    context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;

    prv_parse_directive_prologue(context_p);

    // Reaching the end of the source is not enough while an entry is still open. The loop then
    // runs once more, and the LEXER_EOS case reports the missing statement or brace.
    while (context_p->token.type != LEXER_EOS ||
           context_p->stack_top_uint8 != PARSER_STATEMENT_START) {
        uint8_t type = context_p->token.type;
        if (prv_statement_has_line_info(type))
            prv_emit_line_info(context_p, context_p->token.line, context_p->token.column, false);

        // Simple statements leave the switch with break and go through the terminator checks
        // below. Those that opened an entry use continue, because their body has not been read
        // yet. Declarations of classes and functions need no semicolon, but may complete an
        // enclosing if or loop.
        bool consume_only = false;
        switch (type) {
        case LEXER_EOS:
            // A body still open at the end of the source.
            parser_raise_error(context_p, PARSER_ERR_STATEMENT_EXPECTED);
        // An empty statement does nothing here; the terminator check below consumes the semicolon,
        // and the enclosing statements are closed after that.
        case LEXER_SEMICOLON:
            break;
        case LEXER_RIGHT_BRACE:
            if (prv_is_single_statement_owner(context_p->stack_top_uint8))
                parser_raise_error(context_p, PARSER_ERR_STATEMENT_EXPECTED);
            break;
        case LEXER_LEFT_BRACE:
            parser_stack_push_uint8(context_p, PARSER_STATEMENT_BLOCK);
            parser_stack_iterator_init(context_p, &context_p->last_statement);
            lexer_next_token(context_p);
            continue;
        case LEXER_KEYW_VAR:
            parser_parse_var_statement(context_p);
            break;
        case LEXER_KEYW_CLASS:
            parser_parse_class(context_p, true);
            lexer_next_token(context_p);
            consume_only = true;
            break;
        case LEXER_KEYW_FUNCTION:
            prv_parse_function_statement(context_p);
            consume_only = true;
            break;
        case LEXER_KEYW_IF:
            prv_parse_if_statement_start(context_p);
            continue;
        case LEXER_KEYW_SWITCH:
            prv_parse_switch_statement_start(context_p);
            continue;
        case LEXER_KEYW_DO: {
            parser_do_while_statement_t do_while_statement;
            parser_loop_statement_t loop;
            // start_offset is read from byte_code_size, which does not include a pending
            // instruction. The other loops emit a branch before they read it, but do has none.
            parser_flush_cbc(context_p);
            do_while_statement.start_offset = context_p->byte_code_size;
            loop.branch_list_p = nullptr;
            parser_stack_push(context_p, &do_while_statement, sizeof(do_while_statement));
            parser_stack_push(context_p, &loop, sizeof(loop));
            parser_stack_push_uint8(context_p, PARSER_STATEMENT_DO_WHILE);
            parser_stack_iterator_init(context_p, &context_p->last_statement);
            lexer_next_token(context_p);
            continue;
        }
        case LEXER_KEYW_WHILE:
            prv_parse_while_statement_start(context_p);
            continue;
        case LEXER_KEYW_FOR:
            prv_parse_for_statement_start(context_p);
            continue;
        case LEXER_KEYW_WITH:
            prv_parse_with_statement_start(context_p);
            continue;
        case LEXER_KEYW_TRY: {
            parser_try_statement_t try_statement;
            lexer_next_token(context_p);
            if (context_p->token.type != LEXER_LEFT_BRACE)
                parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);
            // The context is created ahead of the block, with a branch that
            // prv_parse_try_statement_end binds to the first clause.
            parser_emit_cbc_forward_branch(
                context_p, parser_to_ext_opcode(CBC_EXT_TRY_CREATE_CONTEXT), &try_statement.branch);
            try_statement.type = PARSER_TRY_BLOCK;
            parser_stack_push(context_p, &try_statement, sizeof(try_statement));
            parser_stack_push_uint8(context_p, PARSER_STATEMENT_TRY);
            parser_stack_iterator_init(context_p, &context_p->last_statement);
            lexer_next_token(context_p);
            continue;
        }
        case LEXER_KEYW_DEFAULT:
            prv_parse_default_statement(context_p);
            continue;
        case LEXER_KEYW_CASE:
            prv_parse_case_statement(context_p);
            continue;
        case LEXER_KEYW_BREAK:
            prv_parse_break_statement(context_p);
            break;
        case LEXER_KEYW_CONTINUE:
            prv_parse_continue_statement(context_p);
            break;
        case LEXER_KEYW_THROW:
            lexer_next_token(context_p);
            if (context_p->token.flags & LEXER_WAS_NEWLINE)
                parser_raise_error(context_p, PARSER_ERR_EXPRESSION_EXPECTED);
            parser_parse_expression(context_p, PARSE_EXPR);
            parser_emit_cbc(context_p, CBC_THROW);
            break;
        case LEXER_KEYW_RETURN:
            prv_parse_return_statement(context_p);
            break;
        case LEXER_KEYW_DEBUGGER:
            lexer_next_token(context_p);
            break;
        case LEXER_EXPRESSION_START:
            // An expression statement that began with an already pushed string.
            context_p->token.type = context_p->token.extra_value;
            parser_parse_expression(context_p, ((context_p->status_flags & PARSER_IS_FUNCTION)
                                                    ? PARSE_EXPR_STATEMENT
                                                    : PARSE_EXPR_BLOCK) |
                                                   PARSE_EXPR_HAS_LITERAL);
            break;
        case LEXER_LITERAL:
            // An identifier followed by a colon is a label. The colon is looked up in the source
            // without reading a token, so an ordinary expression can fall through to the default
            // case with its first token untouched.
            if (context_p->token.lit_location.type == LEXER_IDENT_LITERAL &&
                lexer_check_next_character(context_p, ':')) {
                prv_parse_label(context_p);
                lexer_consume_next_character(context_p);
                lexer_next_token(context_p);
                continue;
            }
            [[fallthrough]];
        default:
            // Outside a function the value of an expression statement is the completion value of
            // the code, so it is parsed with PARSE_EXPR_BLOCK. Inside a function nobody can
            // observe it.
            parser_parse_expression(context_p, (context_p->status_flags & PARSER_IS_FUNCTION)
                                                   ? PARSE_EXPR_STATEMENT
                                                   : PARSE_EXPR_BLOCK);
            break;
        }

        if (!consume_only) {
            parser_flush_cbc(context_p);
            // A } also ends the statement before it, so { a } needs no semicolon. If the top is an
            // if or a loop, as in { if (x) a }, nothing matches here: the if is closed below, and
            // the next round meets the same } with the block on top.
            if (context_p->token.type == LEXER_RIGHT_BRACE) {
                uint8_t top = context_p->stack_top_uint8;
                if (top == PARSER_STATEMENT_BLOCK) {
                    parser_stack_pop_uint8(context_p);
                    parser_stack_iterator_init(context_p, &context_p->last_statement);
                    lexer_next_token(context_p);
                } else if (top == PARSER_STATEMENT_SWITCH ||
                           top == PARSER_STATEMENT_SWITCH_NO_DEFAULT) {
                    prv_parse_switch_statement_end(context_p);
                    lexer_next_token(context_p);
                } else if (top == PARSER_STATEMENT_TRY) {
                    // This handler reads the token after the } itself, since it has to know
                    // whether catch or finally follows. If another clause was opened, the entry
                    // stays on the stack and prv_consume_last_statement stops at it.
                    prv_parse_try_statement_end(context_p);
                } else if (top == PARSER_STATEMENT_START) {
                    if (context_p->status_flags & PARSER_IS_CLOSURE) {
                        // The end of a function body; its } belongs to the enclosing code.
                        if (prv_is_derived_constructor(context_p)) {
                            prv_emit_derived_constructor_return(context_p);
                            parser_flush_cbc(context_p);
                        }
                        // The return leaves } as the current token. prv_parse_function_statement
                        // and the arrow function parser read on from there.
                        parser_stack_pop_uint8(context_p);
                        context_p->last_statement.current_p = nullptr;
                        return;
                    }
                    parser_raise_error(context_p, PARSER_ERR_INVALID_RIGHT_BRACE);
                }
            } else if (context_p->token.type == LEXER_SEMICOLON) {
                lexer_next_token(context_p);
            } else if (context_p->token.type != LEXER_EOS &&
                       !(context_p->token.flags & LEXER_WAS_NEWLINE)) {
                // Two statements on one line without a separator, as in a b, end up here. A
                // newline in front of the next token or the end of the source stands in for the
                // semicolon.
                parser_raise_error(context_p, PARSER_ERR_SEMICOLON_EXPECTED);
            }
        }
        prv_consume_last_statement(context_p);
    }

    parser_stack_pop_uint8(context_p);
    context_p->last_statement.current_p = nullptr;
    // PARSER_IS_CLOSURE means that the body has to end with its own }. Coming here means that the
    // source ended first.
    if (context_p->status_flags & PARSER_IS_CLOSURE)
        parser_raise_error(context_p, PARSER_ERR_STATEMENT_EXPECTED);
}

// Compiles a nested function and returns its byte code, leaving context_p as it was apart from the
// lexer position. The caller has consumed a declared or member name already; the optional name of
// a function expression is read here. The current token on return is the closing } of the body,
// and the caller moves past it.
ecma_compiled_code_t *parser_parse_function(parser_context_t *context_p, uint32_t status_flags) {
    parser_saved_context_t saved_context;
    parser_enter_nesting(context_p);
    prv_save_context(context_p, &saved_context);
    context_p->status_flags |= status_flags;

    lexer_next_token(context_p);
    // For a function expression the name is looked up after the context switch, so its literal
    // belongs to the inner function. A declared name belongs to the enclosing one.
    if ((status_flags & PARSER_IS_FUNC_EXPRESSION) && context_p->token.type == LEXER_LITERAL &&
        context_p->token.lit_location.type == LEXER_IDENT_LITERAL) {
        lexer_construct_literal_object(context_p, &context_p->token.lit_location,
                                       LEXER_IDENT_LITERAL);
        if (context_p->lit_object.type != LEXER_LITERAL_OBJECT_ANY ||
            context_p->token.literal_is_reserved)
            context_p->status_flags |= PARSER_HAS_NON_STRICT_ARG;
        // The name of a named function expression is bound to the function itself inside it
        // (a function named arguments gets no such binding).
        if (context_p->lit_object.type != LEXER_LITERAL_OBJECT_ARGUMENTS) {
            context_p->lit_object.literal_p->status_flags |=
                LEXER_FLAG_VAR | LEXER_FLAG_INITIALIZED | LEXER_FLAG_FUNCTION_NAME |
                LEXER_FLAG_NO_REG_STORE;
            context_p->status_flags |= PARSER_NAMED_FUNCTION_EXP;
        }
        lexer_next_token(context_p);
    }

    if (context_p->token.type != LEXER_LEFT_PAREN)
        parser_raise_error(context_p, PARSER_ERR_ARGUMENT_LIST_EXPECTED);
    lexer_next_token(context_p);
    parser_parse_function_arguments(context_p, LEXER_RIGHT_PAREN);
    lexer_next_token(context_p);

    // The number of parameters is fixed for accessors: get x(a){} and set x(){} are both refused.
    // The test has to wait until the whole list has been counted.
    if ((context_p->status_flags & PARSER_IS_PROPERTY_GETTER) && context_p->argument_count != 0)
        parser_raise_error(context_p, PARSER_ERR_NO_ARGUMENTS_EXPECTED);
    if ((context_p->status_flags & PARSER_IS_PROPERTY_SETTER) && context_p->argument_count != 1)
        parser_raise_error(context_p, PARSER_ERR_ONE_ARGUMENT_EXPECTED);
    if (prv_is_derived_constructor(context_p)) context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;

    if (context_p->token.type != LEXER_LEFT_BRACE)
        parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);
    lexer_next_token(context_p);
    parser_parse_statements(context_p);

    // Uses the literals, counters and byte code of the inner function, so it has to run before the
    // outer state is put back.
    ecma_compiled_code_t *code_p = parser_post_processing(context_p);
    prv_restore_context(context_p, &saved_context);
    parser_leave_nesting(context_p);
    return code_p;
}

// Starts with the current token on the ( or on the single parameter name, as it does not read a
// keyword first. On return the token after the whole function is current, for both kinds of body,
// so the enclosing expression can go on directly.
ecma_compiled_code_t *parser_parse_arrow_function(parser_context_t *context_p,
                                                  uint32_t status_flags) {
    parser_saved_context_t saved_context;
    parser_enter_nesting(context_p);
    prv_save_context(context_p, &saved_context);
    context_p->status_flags |= status_flags | PARSER_ARGUMENTS_NOT_NEEDED;
    // prv_save_context has cleared this flag, but an arrow function shares super with the code
    // around it, so it is taken back from the saved flags. PARSER_CLASS_CONSTRUCTOR is not taken
    // over, hence a return inside the arrow is an ordinary one.
    context_p->status_flags |= saved_context.status_flags & PARSER_CLASS_HAS_SUPER;

    if (context_p->token.type == LEXER_LEFT_PAREN) {
        lexer_next_token(context_p);
        parser_parse_function_arguments(context_p, LEXER_RIGHT_PAREN);
        lexer_next_token(context_p);
    } else {
        parser_parse_function_arguments(context_p, LEXER_ARROW);
    }
    if (context_p->token.type != LEXER_ARROW)
        parser_raise_error(context_p, PARSER_ERR_INVALID_EXPRESSION);
    lexer_next_token(context_p);

    if (context_p->token.type == LEXER_LEFT_BRACE) {
        lexer_next_token(context_p);
        // Set for a body in braces alone, because the flag makes parser_parse_statements insist on
        // the closing }. An expression body has none.
        context_p->status_flags |= PARSER_IS_CLOSURE;
        parser_parse_statements(context_p);
        // Unlike other functions, an arrow function consumes its closing brace.
        lexer_next_token(context_p);
    } else {
        // An expression body has no directive prologue, where this test is made for other
        // functions. It matters when the surrounding code is strict, as in (a, a) => a.
        if ((context_p->status_flags & (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG)) ==
            (PARSER_IS_STRICT | PARSER_HAS_NON_STRICT_ARG))
            parser_raise_error(context_p, PARSER_ERR_NON_STRICT_ARG_DEFINITION);
        parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
        if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL)
            context_p->last_cbc_opcode = CBC_RETURN_WITH_LITERAL;
        else
            parser_emit_cbc(context_p, CBC_RETURN);
        parser_flush_cbc(context_p);
    }

    ecma_compiled_code_t *code_p = parser_post_processing(context_p);
    prv_restore_context(context_p, &saved_context);
    parser_leave_nesting(context_p);
    return code_p;
}

// Compiles a class statement or expression. The constructor and the prototype object are pushed,
// the members are added to them, and storing the prototype leaves the constructor as the value. A
// statement assigns it to the class name; an expression leaves it on the stack. The current token
// on return is the closing }.
void parser_parse_class(parser_context_t *context_p, bool is_statement) {
    parser_enter_nesting(context_p);
    uint16_t class_ident_index = PARSER_INVALID_LITERAL_INDEX;
    if (is_statement) {
        lexer_expect_identifier(context_p, LEXER_IDENT_LITERAL);
        class_ident_index = context_p->lit_object.index;
        prv_declare_var_literal(context_p);
        lexer_next_token(context_p);
    } else {
        lexer_next_token(context_p);
        // The name of a class expression is not bound.
        if (context_p->token.type == LEXER_LITERAL &&
            context_p->token.lit_location.type == LEXER_IDENT_LITERAL)
            lexer_next_token(context_p);
    }

    // Both flags are changed for the body and have to return to the state of the surrounding code,
    // not simply be cleared: the class may stand in strict code or inside a member of another
    // derived class.
    const uint32_t saved_flags =
        context_p->status_flags & (PARSER_IS_STRICT | PARSER_CLASS_HAS_SUPER);
    // A class body is strict code.
    context_p->status_flags |= PARSER_IS_STRICT;
    // Cleared so that a class without extends nested in a derived class does not treat its own
    // members as having a super class.
    context_p->status_flags &= ~PARSER_CLASS_HAS_SUPER;

    parser_with_statement_t heritage_context;
    bool has_heritage = false;
    if (context_p->token.type == LEXER_KEYW_EXTENDS) {
        lexer_next_token(context_p);
        // Parsed before the flag is set, as the expression after extends is not yet part of the
        // derived class.
        parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
        context_p->status_flags |= PARSER_CLASS_HAS_SUPER;
        parser_emit_cbc_forward_branch(context_p,
                                       parser_to_ext_opcode(CBC_EXT_SUPER_CLASS_CREATE_CONTEXT),
                                       &heritage_context.branch);
        parser_stack_push(context_p, &heritage_context, sizeof(heritage_context));
        // The context of the super class is entered under the with type, so code that walks the
        // stack knows the length of the entry, and its branch is kept there while the members are
        // parsed.
        parser_stack_push_uint8(context_p, PARSER_STATEMENT_WITH);
        has_heritage = true;
    }
    if (context_p->token.type != LEXER_LEFT_BRACE)
        parser_raise_error(context_p, PARSER_ERR_LEFT_BRACE_EXPECTED);

    // The implicit constructor is pushed before the body is read, since it is not known yet
    // whether an explicit one follows. CBC_EXT_SET_CLASS_CONSTRUCTOR supplies the explicit
    // function when the body has one.
    parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_PUSH_IMPLICIT_CONSTRUCTOR));
    parser_emit_cbc(context_p, CBC_CREATE_OBJECT);
    bool constructor_found = prv_parse_class_body(context_p);
    parser_flush_cbc(context_p);

    if (has_heritage && !constructor_found)
        parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_INHERIT_IMPLICIT_CONSTRUCTOR));
    if (has_heritage) parser_emit_cbc(context_p, parser_to_ext_opcode(CBC_EXT_INHERIT_CLASS));

    // The prototype object becomes the constructor's "prototype" property.
    lexer_lit_location_t prototype_location = {(const uint8_t *)"prototype", 9,
                                               LEXER_STRING_LITERAL, 0};
    lexer_construct_literal_object(context_p, &prototype_location, LEXER_STRING_LITERAL);
    parser_emit_cbc_literal(context_p, CBC_SET_PROPERTY, context_p->lit_object.index);

    // The assignment has to come before the context ends, because the value lies above the context
    // data on the stack. It also uses the value up, whereas an expression still has it there,
    // which is why two different instructions end the context below.
    if (is_statement) parser_emit_cbc_literal(context_p, CBC_ASSIGN_SET_IDENT, class_ident_index);

    if (has_heritage) {
        parser_stack_pop_uint8(context_p);
        parser_stack_pop(context_p, &heritage_context, sizeof(heritage_context));
        parser_flush_cbc(context_p);
        context_p->stack_depth -= PARSER_SUPER_CLASS_CONTEXT_STACK_ALLOCATION;
        parser_emit_cbc(context_p, is_statement
                                       ? CBC_CONTEXT_END
                                       : parser_to_ext_opcode(CBC_EXT_CLASS_EXPR_CONTEXT_END));
        parser_set_branch_to_current_position(context_p, &heritage_context.branch);
    }
    parser_flush_cbc(context_p);

    // Clearing first and then adding the saved bits restores both flags exactly, whichever of them
    // the body had set.
    context_p->status_flags &= ~(PARSER_IS_STRICT | PARSER_CLASS_HAS_SUPER);
    context_p->status_flags |= saved_flags;
    parser_leave_nesting(context_p);
}

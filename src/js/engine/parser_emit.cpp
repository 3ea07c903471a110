// Byte-code emission: the pending opcode, operands, branches and their patching.
#include "js/engine/parser_internal.h"

namespace {

void prv_append_byte(parser_context_t *context_p, uint8_t byte) {
    parser_mem_data_t *stream_p = &context_p->byte_code;
    if (stream_p->last_position >= PARSER_CBC_STREAM_PAGE_SIZE)
        parser_cbc_stream_alloc_page(context_p, stream_p);
    parser_page_bytes(stream_p->last_p)[stream_p->last_position++] = byte;
}

uint8_t prv_flags_of(uint16_t opcode) {
    return parser_is_basic_opcode(opcode) ? cbc_flags[opcode]
                                          : cbc_ext_flags[opcode - PARSER_EXT_OPCODE_BASE];
}

void prv_adjust_stack_depth(parser_context_t *context_p, int32_t delta) {
    int32_t depth = (int32_t)context_p->stack_depth + delta;
    parser_assert(depth >= 0);
    context_p->stack_depth = (uint16_t)depth;
}

void prv_check_stack_limit(parser_context_t *context_p) {
    if (context_p->stack_depth > context_p->stack_limit) {
        context_p->stack_limit = context_p->stack_depth;
        if (context_p->stack_limit > PARSER_MAXIMUM_STACK_LIMIT)
            parser_raise_error(context_p, PARSER_ERR_STACK_LIMIT_REACHED);
    }
}

// Writes the opcode byte(s) and applies its stack effect; returns its flags.
uint8_t prv_write_opcode(parser_context_t *context_p, uint16_t opcode, uint16_t written) {
    uint8_t flags = prv_flags_of(opcode);
    if (parser_is_basic_opcode(opcode)) {
        prv_append_byte(context_p, (uint8_t)written);
        context_p->byte_code_size++;
    } else {
        prv_append_byte(context_p, CBC_EXT_OPCODE);
        prv_append_byte(context_p, (uint8_t)(written - PARSER_EXT_OPCODE_BASE));
        context_p->byte_code_size += 2;
    }
    prv_adjust_stack_depth(context_p, cbc_stack_adjust_value(flags));
    return flags;
}

void prv_append_literal_index(parser_context_t *context_p, uint16_t index) {
    prv_append_byte(context_p, (uint8_t)(index & 0xff));
    prv_append_byte(context_p, (uint8_t)(index >> 8));
    context_p->byte_code_size += 2;
}

// The stack-effect field cannot express the five slots a two-argument property call
// consumes; the one missing is taken off here so that the depth stays exact.
bool prv_is_call2_prop(uint16_t opcode) {
    return opcode >= CBC_CALL2_PROP && opcode <= CBC_CALL2_PROP + 2;
}

// Post-increments and -decrements that push their result, and stores into a property of
// this, use one stack slot beyond the operands they find.
bool prv_needs_extra_slot(uint16_t opcode) {
    return opcode == CBC_POST_INCR + CBC_PUSH_RESULT_OFFSET ||
           opcode == CBC_POST_INCR + CBC_UNARY_LVALUE_WITH_IDENT + CBC_PUSH_RESULT_OFFSET ||
           opcode == CBC_POST_DECR + CBC_PUSH_RESULT_OFFSET ||
           opcode == CBC_POST_DECR + CBC_UNARY_LVALUE_WITH_IDENT + CBC_PUSH_RESULT_OFFSET ||
           (opcode >= CBC_ASSIGN_PROP_THIS_LITERAL && opcode <= CBC_ASSIGN_PROP_THIS_LITERAL + 2);
}

} // namespace

void parser_flush_cbc(parser_context_t *context_p) {
    uint16_t opcode = context_p->last_cbc_opcode;
    if (opcode == PARSER_CBC_UNAVAILABLE) return;
    context_p->status_flags |= PARSER_NO_END_LABEL;

    uint16_t depth_before = context_p->stack_depth;
    uint8_t flags = prv_write_opcode(context_p, opcode, opcode);
    if (flags & (CBC_HAS_LITERAL_ARG | CBC_HAS_LITERAL_ARG2))
        prv_append_literal_index(context_p, context_p->last_cbc.literal_index);
    if (flags & CBC_HAS_LITERAL_ARG2) {
        prv_append_literal_index(context_p, context_p->last_cbc.value);
        if (!(flags & CBC_HAS_LITERAL_ARG))
            prv_append_literal_index(context_p, context_p->last_cbc.third_literal_index);
    }
    if (flags & CBC_HAS_BYTE_ARG) {
        uint8_t byte = (uint8_t)context_p->last_cbc.value;
        if (flags & CBC_POP_STACK_BYTE_ARG) prv_adjust_stack_depth(context_p, -(int32_t)byte);
        prv_append_byte(context_p, byte);
        context_p->byte_code_size++;
    }
    if (prv_is_call2_prop(opcode)) prv_adjust_stack_depth(context_p, -1);
    prv_check_stack_limit(context_p);
    if (prv_needs_extra_slot(opcode) && depth_before + 1u > context_p->stack_limit) {
        context_p->stack_limit = (uint16_t)(depth_before + 1);
        if (context_p->stack_limit > PARSER_MAXIMUM_STACK_LIMIT)
            parser_raise_error(context_p, PARSER_ERR_STACK_LIMIT_REACHED);
    }
    context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
}

void parser_emit_cbc(parser_context_t *context_p, uint16_t opcode) {
    parser_flush_cbc(context_p);
    context_p->last_cbc_opcode = opcode;
}

void parser_emit_cbc_literal(parser_context_t *context_p, uint16_t opcode, uint16_t literal_index) {
    parser_flush_cbc(context_p);
    context_p->last_cbc_opcode = opcode;
    context_p->last_cbc.literal_index = literal_index;
    context_p->last_cbc.literal_type = LEXER_UNUSED_LITERAL;
    context_p->last_cbc.literal_object_type = LEXER_LITERAL_OBJECT_ANY;
}

void parser_emit_cbc_literal_from_token(parser_context_t *context_p, uint16_t opcode) {
    parser_flush_cbc(context_p);
    context_p->last_cbc_opcode = opcode;
    context_p->last_cbc.literal_index = context_p->lit_object.index;
    context_p->last_cbc.literal_type = context_p->token.lit_location.type;
    context_p->last_cbc.literal_object_type = context_p->lit_object.type;
}

void parser_emit_cbc_call(parser_context_t *context_p, uint16_t opcode, size_t call_arguments) {
    parser_flush_cbc(context_p);
    context_p->last_cbc_opcode = opcode;
    context_p->last_cbc.value = (uint16_t)call_arguments;
}

void parser_emit_cbc_push_number(parser_context_t *context_p, bool is_negative_number) {
    uint16_t value = context_p->lit_object.index;
    uint16_t lit_value = PARSER_INVALID_LITERAL_INDEX;

    if (context_p->last_cbc_opcode != PARSER_CBC_UNAVAILABLE) {
        if (context_p->last_cbc_opcode == CBC_PUSH_LITERAL) {
            lit_value = context_p->last_cbc.literal_index;
            context_p->last_cbc_opcode = PARSER_CBC_UNAVAILABLE;
        } else {
            // The earlier literals of a multi-literal push are written on their own and the
            // last one merges with the number.
            if (context_p->last_cbc_opcode == CBC_PUSH_TWO_LITERALS) {
                context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
                lit_value = context_p->last_cbc.value;
            } else if (context_p->last_cbc_opcode == CBC_PUSH_THREE_LITERALS) {
                context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
                lit_value = context_p->last_cbc.third_literal_index;
            }
            parser_flush_cbc(context_p);
        }
    }

    uint16_t opcode;
    if (value == 0) {
        opcode = lit_value == PARSER_INVALID_LITERAL_INDEX
                     ? CBC_PUSH_NUMBER_0
                     : parser_to_ext_opcode(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_0);
    } else if (lit_value == PARSER_INVALID_LITERAL_INDEX) {
        opcode = is_negative_number ? CBC_PUSH_NUMBER_NEG_BYTE : CBC_PUSH_NUMBER_POS_BYTE;
    } else {
        opcode =
            parser_to_ext_opcode(is_negative_number ? CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_NEG_BYTE
                                                    : CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_POS_BYTE);
    }
    context_p->last_cbc_opcode = opcode;
    context_p->last_cbc.literal_index = lit_value;
    context_p->last_cbc.value = (uint16_t)(value - 1);
    context_p->last_cbc.literal_type = LEXER_NUMBER_LITERAL;
    context_p->last_cbc.literal_object_type = LEXER_LITERAL_OBJECT_ANY;
}

void parser_emit_cbc_forward_branch(parser_context_t *context_p, uint16_t opcode,
                                    parser_branch_t *branch_p) {
    parser_flush_cbc(context_p);
    context_p->status_flags |= PARSER_NO_END_LABEL;
    uint32_t start = context_p->byte_code_size;
    uint8_t flags = prv_write_opcode(context_p, opcode, (uint16_t)(opcode + 2));
    parser_assert(cbc_branch_is_forward(flags));
    // The placeholder's first byte: its page and position are known once it is written.
    prv_append_byte(context_p, 0);
    branch_p->page_p = context_p->byte_code.last_p;
    branch_p->offset = (context_p->byte_code.last_position - 1) | (start << 8);
    prv_append_byte(context_p, 0);
    prv_append_byte(context_p, 0);
    context_p->byte_code_size += 3;
    prv_check_stack_limit(context_p);
}

parser_branch_node_t *parser_emit_cbc_forward_branch_item(parser_context_t *context_p,
                                                          uint16_t opcode,
                                                          parser_branch_node_t *next_p) {
    // The node is allocated first: a failure then leaves no placeholder unreferenced.
    parser_branch_node_t *node_p =
        (parser_branch_node_t *)parser_malloc(context_p, sizeof(parser_branch_node_t));
    node_p->next_p = next_p;
    parser_emit_cbc_forward_branch(context_p, opcode, &node_p->branch);
    return node_p;
}

void parser_emit_cbc_backward_branch(parser_context_t *context_p, uint16_t opcode,
                                     uint32_t offset) {
    parser_flush_cbc(context_p);
    context_p->status_flags |= PARSER_NO_END_LABEL;
    uint32_t distance = context_p->byte_code_size - offset;
    uint32_t length = distance > 65535 ? 3 : (distance > 255 ? 2 : 1);
    uint8_t flags = prv_write_opcode(context_p, opcode, (uint16_t)(opcode + length - 1));
    parser_assert((flags & CBC_HAS_BRANCH_ARG) && !cbc_branch_is_forward(flags));
    if (length == 3) prv_append_byte(context_p, (uint8_t)(distance >> 16));
    if (length >= 2) prv_append_byte(context_p, (uint8_t)(distance >> 8));
    prv_append_byte(context_p, (uint8_t)distance);
    context_p->byte_code_size += length;
}

void parser_set_branch_to_current_position(parser_context_t *context_p, parser_branch_t *branch_p) {
    parser_flush_cbc(context_p);
    context_p->status_flags &= ~PARSER_NO_END_LABEL;
    uint32_t delta = context_p->byte_code_size - (branch_p->offset >> 8);
    sOvParserPage *page_p = branch_p->page_p;
    uint32_t position = branch_p->offset & PARSER_BRANCH_POSITION_MASK;
    const uint8_t bytes[3] = {(uint8_t)(delta >> 16), (uint8_t)(delta >> 8), (uint8_t)delta};
    for (uint32_t i = 0; i < 3; i++) {
        if (position >= PARSER_CBC_STREAM_PAGE_SIZE) {
            page_p = page_p->next_p;
            position = 0;
        }
        parser_page_bytes(page_p)[position++] = bytes[i];
    }
}

void parser_set_breaks_to_current_position(parser_context_t *context_p,
                                           parser_branch_node_t *current_p) {
    while (current_p != nullptr) {
        parser_branch_node_t *next_p = current_p->next_p;
        if (!(current_p->branch.offset & PARSER_BRANCH_CONTINUE_MARK))
            parser_set_branch_to_current_position(context_p, &current_p->branch);
        parser_free(current_p, sizeof(parser_branch_node_t));
        current_p = next_p;
    }
}

void parser_set_continues_to_current_position(parser_context_t *context_p,
                                              parser_branch_node_t *current_p) {
    for (; current_p != nullptr; current_p = current_p->next_p) {
        if (current_p->branch.offset & PARSER_BRANCH_CONTINUE_MARK)
            parser_set_branch_to_current_position(context_p, &current_p->branch);
    }
}

bool parser_is_no_result_opcode(uint16_t opcode) {
    if (opcode >= CBC_PRE_INCR && opcode < CBC_ADD_TO_REFERENCE)
        return (opcode - CBC_PRE_INCR) % 3 == 0;
    if (opcode >= CBC_ADD_TO_REFERENCE && opcode < CBC_END) return true;
    return opcode == parser_to_ext_opcode(CBC_EXT_SUPER_CALL);
}

uint16_t parser_to_push_result_opcode(uint16_t opcode) {
    if (opcode >= CBC_ADD_TO_REFERENCE && opcode < CBC_END)
        return parser_to_ext_opcode(
            (uint16_t)(CBC_EXT_ADD_TO_REFERENCE_PUSH_RESULT + (opcode - CBC_ADD_TO_REFERENCE)));
    return (uint16_t)(opcode + CBC_PUSH_RESULT_OFFSET);
}

uint16_t parser_to_block_opcode(uint16_t opcode) {
    if (opcode >= CBC_ADD_TO_REFERENCE && opcode < CBC_END)
        return parser_to_ext_opcode(
            (uint16_t)(CBC_EXT_ADD_TO_REFERENCE_BLOCK + (opcode - CBC_ADD_TO_REFERENCE)));
    return (uint16_t)(opcode + CBC_BLOCK_RESULT_OFFSET);
}

void parser_push_result(parser_context_t *context_p) {
    uint16_t opcode = context_p->last_cbc_opcode;
    if (!parser_is_no_result_opcode(opcode)) return;
    context_p->last_cbc_opcode = parser_to_push_result_opcode(opcode);
    parser_flush_cbc(context_p);
}

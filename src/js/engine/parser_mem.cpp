// Parser memory: engine-heap pages for the byte-code stream, paged lists and the parser stack,
// and the error unwinding that releases all of it.
#include "js/engine/parser_internal.h"

#include "js/engine/qmem_heap.h"

#include <cstring>

namespace {

// Frees a page together with its line-info array.
void prv_free_page(sOvParserPage *page_p, uint32_t data_size) {
    // line_info_capacity is a byte count, not a number of entries, so it can be handed to the heap
    // as the block size. The array has to go first, because its pointer and its size are stored in
    // the header of the page that is released after it.
    if (page_p->line_info_p != nullptr) {
        qmem_heap_free_block(page_p->line_info_p, page_p->line_info_capacity);
        page_p->line_info_p = nullptr;
    }
    qmem_heap_free_block(page_p, PARSER_PAGE_HEADER_SIZE + data_size);
}

// data_size must be the value the pages were allocated with, as the block size is worked out from
// it again. A null chain does nothing.
void prv_free_page_chain(sOvParserPage *page_p, uint32_t data_size) {
    while (page_p != nullptr) {
        sOvParserPage *next_p = page_p->next_p;
        prv_free_page(page_p, data_size);
        page_p = next_p;
    }
}

void prv_free_branch_list(parser_branch_node_t *node_p) {
    while (node_p != nullptr) {
        parser_branch_node_t *next_p = node_p->next_p;
        parser_free(node_p, sizeof(parser_branch_node_t));
        node_p = next_p;
    }
}

// The top page emptied: the page below becomes the top, the emptied one the spare.
void prv_stack_drop_top_page(parser_context_t *context_p) {
    parser_stack_t *stack_p = &context_p->stack;
    sOvParserPage *page_p = stack_p->first_p;
    stack_p->first_p = page_p->next_p;
    // The page below was full when a newer page was put on top of it, so its fill position is the
    // page size. If no page is left, first_p is null and this same value gives the empty state of
    // parser_stack_init, where the next push takes a page.
    stack_p->last_position = PARSER_STACK_PAGE_SIZE;
    // One spare page is kept so that pushes and pops around a page boundary do not allocate and
    // free a page each time. A second emptied page goes back to the heap.
    if (stack_p->free_page_p == nullptr) {
        page_p->next_p = nullptr;
        stack_p->free_page_p = page_p;
    } else {
        prv_free_page(page_p, PARSER_STACK_PAGE_SIZE);
    }
}

// The spare page is used before the heap is asked. Allocation can leave through
// parser_raise_error, so the stack fields change after it and still describe the old stack if it
// fails.
void prv_stack_new_top_page(parser_context_t *context_p) {
    parser_stack_t *stack_p = &context_p->stack;
    sOvParserPage *page_p = stack_p->free_page_p;
    if (page_p != nullptr) {
        stack_p->free_page_p = nullptr;
    } else {
        page_p = parser_page_alloc(context_p, PARSER_STACK_PAGE_SIZE);
    }
    page_p->next_p = stack_p->first_p;
    stack_p->first_p = page_p;
    stack_p->last_position = 0;
}

// stack_top_uint8 mirrors the top byte, so readers need not look into the page; an empty stack
// gives 0. last_position is at least 1 when there is a page, since a pop that empties a page drops
// it before calling this.
void prv_stack_update_top_byte(parser_context_t *context_p) {
    parser_stack_t *stack_p = &context_p->stack;
    context_p->stack_top_uint8 =
        stack_p->first_p != nullptr
            ? parser_page_bytes(stack_p->first_p)[stack_p->last_position - 1]
            : 0;
}

} // namespace

// ---- Allocation ----

void *parser_malloc(parser_context_t *context_p, size_t size) {
    // A failed allocation ends in parser_raise_error, which jumps away, so callers get a block and
    // need no null check. A caller that holds memory the unwinding does not know of must use the
    // null-returning heap call instead and release that memory itself.
    void *block = qmem_heap_alloc_block_null_on_error(size);
    if (block == nullptr) parser_raise_error(context_p, PARSER_ERR_OUT_OF_MEMORY);
    return block;
}

// size must be the size the block was allocated with, which is why owners keep a length or
// capacity beside the pointer.
void parser_free(void *ptr, size_t size) {
    qmem_heap_free_block(ptr, size);
}

void *parser_malloc_local(parser_context_t *context_p, size_t size) {
    (void)context_p;
    // Temporary text buffers take the engine's fatal out-of-memory path.
    return qmem_heap_alloc_block(size);
}

void parser_free_local(void *ptr, size_t size) {
    qmem_heap_free_block(ptr, size);
}

// data_size leaves out the header, and the same value is needed again to free the page. The header
// is initialised here, the data bytes are not.
sOvParserPage *parser_page_alloc(parser_context_t *context_p, uint32_t data_size) {
    sOvParserPage *page_p =
        (sOvParserPage *)parser_malloc(context_p, PARSER_PAGE_HEADER_SIZE + data_size);
    page_p->line_info_count = 0;
    page_p->line_info_capacity = 0;
    page_p->line_info_p = nullptr;
    page_p->next_p = nullptr;
    return page_p;
}

void parser_page_free(sOvParserPage *page_p, uint32_t data_size) {
    prv_free_page(page_p, data_size);
}

// ---- Byte-code stream ----

void parser_cbc_stream_init(parser_mem_data_t *data_p) {
    data_p->first_p = nullptr;
    data_p->last_p = nullptr;
    // An empty stream looks like one whose last page is full, so a test of the position against
    // the page size asks for the first page just as for a later one.
    data_p->last_position = PARSER_CBC_STREAM_PAGE_SIZE;
}

void parser_cbc_stream_free(parser_mem_data_t *data_p) {
    prv_free_page_chain(data_p->first_p, PARSER_CBC_STREAM_PAGE_SIZE);
    parser_cbc_stream_init(data_p);
}

// The page is allocated before the links are touched: if that raises an error, the chain is still
// whole for the code that frees it. Line entries appended from now on are attached to this new
// page.
void parser_cbc_stream_alloc_page(parser_context_t *context_p, parser_mem_data_t *data_p) {
    sOvParserPage *page_p = parser_page_alloc(context_p, PARSER_CBC_STREAM_PAGE_SIZE);
    if (data_p->last_p != nullptr)
        data_p->last_p->next_p = page_p;
    else
        data_p->first_p = page_p;
    data_p->last_p = page_p;
    data_p->last_position = 0;
}

// ---- Paged lists ----

void parser_list_init(parser_list_t *list_p, uint32_t item_size, uint32_t item_count) {
    // The item size is rounded up so that items placed at multiples of it keep the heap's
    // alignment. item_count is the number of items in one page, not a limit for the list, and
    // page_size is an exact multiple of item_size, so a page fills without a rest.
    item_size = (uint32_t)qmem_align(item_size);
    list_p->item_size = item_size;
    list_p->item_count = item_count;
    list_p->page_size = item_size * item_count;
    parser_list_reset(list_p);
}

void parser_list_free(parser_list_t *list_p) {
    prv_free_page_chain(list_p->data.first_p, list_p->page_size);
    parser_list_reset(list_p);
}

// The pages are forgotten, not freed, so they must have been freed or handed to another owner
// before.
void parser_list_reset(parser_list_t *list_p) {
    list_p->data.first_p = nullptr;
    list_p->data.last_p = nullptr;
    list_p->data.last_position = list_p->page_size;
}

void *parser_list_append(parser_context_t *context_p, parser_list_t *list_p) {
    parser_mem_data_t *data_p = &list_p->data;
    // An empty list has last_position equal to page_size, so this test also covers the first
    // append. The slot returned is not cleared and the caller has to fill it; existing pages do
    // not move, so pointers to earlier items stay valid.
    if (data_p->last_position + list_p->item_size > list_p->page_size) {
        sOvParserPage *page_p = parser_page_alloc(context_p, list_p->page_size);
        if (data_p->last_p != nullptr)
            data_p->last_p->next_p = page_p;
        else
            data_p->first_p = page_p;
        data_p->last_p = page_p;
        data_p->last_position = 0;
    }
    void *item_p = parser_page_bytes(data_p->last_p) + data_p->last_position;
    data_p->last_position += list_p->item_size;
    return item_p;
}

void *parser_list_get(parser_list_t *list_p, size_t index) {
    sOvParserPage *page_p = list_p->data.first_p;
    // Whole pages are skipped first. With 64 items in a page, index 130 becomes 66, then 2, and
    // ends at the third item of the third page. The index must belong to an appended item, as the
    // end of the chain is not tested.
    while (index >= list_p->item_count) {
        page_p = page_p->next_p;
        index -= list_p->item_count;
    }
    return parser_page_bytes(page_p) + index * list_p->item_size;
}

void parser_list_iterator_init(parser_list_t *list_p, parser_list_iterator_t *iterator_p) {
    iterator_p->list_p = list_p;
    iterator_p->current_p = list_p->data.first_p;
    iterator_p->current_position = 0;
}

void *parser_list_iterator_next(parser_list_iterator_t *iterator_p) {
    parser_list_t *list_p = iterator_p->list_p;
    sOvParserPage *page_p = iterator_p->current_p;
    if (page_p == nullptr) return nullptr;
    // The last page ends at last_position, since it may be partly filled; the pages before it are
    // full and end at page_size.
    if (page_p == list_p->data.last_p &&
        iterator_p->current_position >= list_p->data.last_position) {
        return nullptr;
    }
    void *item_p = parser_page_bytes(page_p) + iterator_p->current_position;
    iterator_p->current_position += list_p->item_size;
    // Stepping on as soon as an earlier page is used up keeps the position on an existing item. On
    // the last page it stays at the end, where the test above gives null.
    if (page_p != list_p->data.last_p && iterator_p->current_position >= list_p->page_size) {
        iterator_p->current_p = page_p->next_p;
        iterator_p->current_position = 0;
    }
    return item_p;
}

// ---- Parser stack ----

void parser_stack_init(parser_context_t *context_p) {
    context_p->stack.first_p = nullptr;
    context_p->stack.last_position = PARSER_STACK_PAGE_SIZE;
    context_p->stack.free_page_p = nullptr;
    context_p->stack_top_uint8 = 0;
}

void parser_stack_free(parser_context_t *context_p) {
    prv_free_page_chain(context_p->stack.first_p, PARSER_STACK_PAGE_SIZE);
    // The spare page is not part of the chain and has to be released on its own.
    if (context_p->stack.free_page_p != nullptr)
        prv_free_page(context_p->stack.free_page_p, PARSER_STACK_PAGE_SIZE);
    parser_stack_init(context_p);
}

void parser_stack_push_uint8(parser_context_t *context_p, uint8_t uint8_value) {
    parser_stack_t *stack_p = &context_p->stack;
    if (stack_p->last_position >= PARSER_STACK_PAGE_SIZE) prv_stack_new_top_page(context_p);
    parser_page_bytes(stack_p->first_p)[stack_p->last_position++] = uint8_value;
    context_p->stack_top_uint8 = uint8_value;
}

// The stack must not be empty. A page is dropped with its last byte, which keeps the rule that the
// top page holds at least one byte; the accesses at last_position - 1 rely on it.
void parser_stack_pop_uint8(parser_context_t *context_p) {
    parser_stack_t *stack_p = &context_p->stack;
    stack_p->last_position--;
    if (stack_p->last_position == 0) prv_stack_drop_top_page(context_p);
    prv_stack_update_top_byte(context_p);
}

void parser_stack_change_last_uint8(parser_context_t *context_p, uint8_t new_value) {
    parser_stack_t *stack_p = &context_p->stack;
    parser_page_bytes(stack_p->first_p)[stack_p->last_position - 1] = new_value;
    context_p->stack_top_uint8 = new_value;
}

// The high byte goes first, so the low byte ends on top: 0x1234 pushes 0x12, then 0x34, and
// parser_stack_pop_uint16 takes 0x34 as the low half. Going byte by byte lets the halves lie on
// different pages.
void parser_stack_push_uint16(parser_context_t *context_p, uint16_t uint16_value) {
    parser_stack_push_uint8(context_p, (uint8_t)(uint16_value >> 8));
    parser_stack_push_uint8(context_p, (uint8_t)uint16_value);
}

uint16_t parser_stack_pop_uint16(parser_context_t *context_p) {
    uint16_t low = context_p->stack_top_uint8;
    parser_stack_pop_uint8(context_p);
    uint16_t high = context_p->stack_top_uint8;
    parser_stack_pop_uint8(context_p);
    return (uint16_t)((high << 8) | low);
}

// Bytes keep their memory order, so the last byte of the data ends on top. A block may be split:
// with 3 bytes of room, 8 bytes are stored as 3 at the end of this page and 5 at the start of the
// next.
void parser_stack_push(parser_context_t *context_p, const void *data_p, uint32_t length) {
    parser_stack_t *stack_p = &context_p->stack;
    const uint8_t *src_p = (const uint8_t *)data_p;
    while (length > 0) {
        if (stack_p->last_position >= PARSER_STACK_PAGE_SIZE) prv_stack_new_top_page(context_p);
        uint32_t room = PARSER_STACK_PAGE_SIZE - stack_p->last_position;
        uint32_t part = length < room ? length : room;
        memcpy(parser_page_bytes(stack_p->first_p) + stack_p->last_position, src_p, part);
        stack_p->last_position += part;
        src_p += part;
        length -= part;
    }
    prv_stack_update_top_byte(context_p);
}

void parser_stack_pop(parser_context_t *context_p, void *data_p, uint32_t length) {
    parser_stack_t *stack_p = &context_p->stack;
    // The copy has to come before the bytes are dropped, because dropping can free the page they
    // are on. A null data_p just discards them; length must not exceed what the stack holds.
    if (data_p != nullptr) {
        parser_stack_iterator_t iterator;
        parser_stack_iterator_init(context_p, &iterator);
        parser_stack_iterator_read(&iterator, data_p, length);
    }
    while (length > 0) {
        uint32_t part = length < stack_p->last_position ? length : stack_p->last_position;
        stack_p->last_position -= part;
        length -= part;
        if (stack_p->last_position == 0) prv_stack_drop_top_page(context_p);
    }
    prv_stack_update_top_byte(context_p);
}

// Like last_position, current_position is one past the byte that is read next, and it falls on the
// way to older bytes. The iterator holds a bare page pointer, so it must not be used after its
// page has been dropped.
void parser_stack_iterator_init(parser_context_t *context_p, parser_stack_iterator_t *iterator) {
    iterator->current_p = context_p->stack.first_p;
    iterator->current_position = context_p->stack.last_position;
}

uint8_t parser_stack_iterator_read_uint8(parser_stack_iterator_t *iterator) {
    return parser_page_bytes(iterator->current_p)[iterator->current_position - 1];
}

void parser_stack_iterator_skip(parser_stack_iterator_t *iterator, size_t length) {
    // With >= a skip that ends exactly at the start of a page moves to the page below: at position
    // 3, skipping 3 gives that page at its full size. So the position is not left at 0, and
    // skipping the whole stack leaves current_p null.
    while (length >= iterator->current_position) {
        length -= iterator->current_position;
        iterator->current_p = iterator->current_p->next_p;
        iterator->current_position = PARSER_STACK_PAGE_SIZE;
        if (iterator->current_p == nullptr) return;
    }
    iterator->current_position -= (uint32_t)length;
}

// Copies the bytes that end at the iterator's position without moving it, so callers skip
// afterwards. At position 3, a read of 8 has lower = 5: five bytes from the end of the page below,
// then three from the start of this one. The block may span two pages at most.
void parser_stack_iterator_read(parser_stack_iterator_t *iterator, void *data_p, size_t length) {
    uint8_t *dst_p = (uint8_t *)data_p;
    sOvParserPage *page_p = iterator->current_p;
    size_t position = iterator->current_position;
    if (length <= position) {
        memcpy(dst_p, parser_page_bytes(page_p) + position - length, length);
        return;
    }
    // The deeper part lies at the end of the page below.
    size_t lower = length - position;
    memcpy(dst_p, parser_page_bytes(page_p->next_p) + PARSER_STACK_PAGE_SIZE - lower, lower);
    memcpy(dst_p + lower, parser_page_bytes(page_p), position);
}

// Overwrites an entry in place, split in the same way as a read. stack_top_uint8 is not refreshed,
// so a new top byte belongs to parser_stack_change_last_uint8.
void parser_stack_iterator_write(parser_stack_iterator_t *iterator, const void *data_p,
                                 size_t length) {
    const uint8_t *src_p = (const uint8_t *)data_p;
    sOvParserPage *page_p = iterator->current_p;
    size_t position = iterator->current_position;
    if (length <= position) {
        memcpy(parser_page_bytes(page_p) + position - length, src_p, length);
        return;
    }
    size_t lower = length - position;
    memcpy(parser_page_bytes(page_p->next_p) + PARSER_STACK_PAGE_SIZE - lower, src_p, lower);
    memcpy(parser_page_bytes(page_p), src_p + lower, position);
}

// ---- Statement entries and error unwinding ----

uint32_t parser_statement_length(uint8_t type) {
    // Lengths count the type byte on top and the structs below it. Loops and switches have the
    // loop struct directly under the type byte, so parser_free_jumps can read it without knowing
    // the rest. A type not listed is the type byte alone.
    const uint32_t loop = sizeof(parser_loop_statement_t);
    switch (type) {
    case PARSER_STATEMENT_LABEL:
        return 1 + sizeof(parser_label_statement_t);
    case PARSER_STATEMENT_IF:
    case PARSER_STATEMENT_ELSE:
        return 1 + sizeof(parser_if_else_statement_t);
    case PARSER_STATEMENT_SWITCH:
    case PARSER_STATEMENT_SWITCH_NO_DEFAULT:
        return 1 + loop + sizeof(parser_switch_statement_t);
    case PARSER_STATEMENT_DO_WHILE:
        return 1 + loop + sizeof(parser_do_while_statement_t);
    case PARSER_STATEMENT_WHILE:
        return 1 + loop + sizeof(parser_while_statement_t);
    case PARSER_STATEMENT_FOR:
        return 1 + loop + sizeof(parser_for_statement_t);
    case PARSER_STATEMENT_FOR_IN:
        return 1 + loop + sizeof(parser_for_in_statement_t);
    case PARSER_STATEMENT_WITH:
        return 1 + sizeof(parser_with_statement_t);
    case PARSER_STATEMENT_TRY:
        return 1 + sizeof(parser_try_statement_t);
    default:
        return 1;
    }
}

// Goes from the innermost statement outwards to PARSER_STATEMENT_START, reading without popping.
// The iterator is passed by value, so the caller's copy stays put. A length that differs from what
// was pushed would make the next type byte a random one.
void parser_free_jumps(parser_stack_iterator_t iterator) {
    while (true) {
        uint8_t type = parser_stack_iterator_read_uint8(&iterator);
        switch (type) {
        case PARSER_STATEMENT_START:
            return;
        case PARSER_STATEMENT_LABEL: {
            parser_label_statement_t label;
            parser_stack_iterator_skip(&iterator, 1);
            parser_stack_iterator_read(&iterator, &label, sizeof(label));
            parser_stack_iterator_skip(&iterator, sizeof(label));
            prv_free_branch_list(label.break_list_p);
            break;
        }
        case PARSER_STATEMENT_SWITCH:
        case PARSER_STATEMENT_SWITCH_NO_DEFAULT: {
            parser_loop_statement_t loop;
            parser_switch_statement_t switch_statement;
            // The type byte is skipped first so that the read ends just below it. The loop part
            // lies nearer the top than the switch part, and each has a branch list of its own to
            // free.
            parser_stack_iterator_skip(&iterator, 1);
            parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
            parser_stack_iterator_skip(&iterator, sizeof(loop));
            parser_stack_iterator_read(&iterator, &switch_statement, sizeof(switch_statement));
            parser_stack_iterator_skip(&iterator, sizeof(switch_statement));
            prv_free_branch_list(switch_statement.branch_list_p);
            prv_free_branch_list(loop.branch_list_p);
            break;
        }
        case PARSER_STATEMENT_DO_WHILE:
        case PARSER_STATEMENT_WHILE:
        case PARSER_STATEMENT_FOR:
        case PARSER_STATEMENT_FOR_IN: {
            parser_loop_statement_t loop;
            parser_stack_iterator_skip(&iterator, 1);
            parser_stack_iterator_read(&iterator, &loop, sizeof(loop));
            // The type byte is already skipped, so the remainder is the full length minus 1: the
            // loop struct and the part special to this type.
            parser_stack_iterator_skip(&iterator, parser_statement_length(type) - 1);
            prv_free_branch_list(loop.branch_list_p);
            break;
        }
        default:
            parser_stack_iterator_skip(&iterator, parser_statement_length(type));
            break;
        }
    }
}

// LEXER_FLAG_SOURCE_PTR marks text the entry does not own, which must not be freed here. Function
// and regular-expression entries give up one reference to their compiled code.
void lexer_free_literal(lexer_literal_t *literal_p) {
    switch (literal_p->type) {
    case LEXER_IDENT_LITERAL:
    case LEXER_STRING_LITERAL:
        if (!(literal_p->status_flags & LEXER_FLAG_SOURCE_PTR) && literal_p->prop.length > 0)
            parser_free((void *)literal_p->u.char_p, literal_p->prop.length);
        break;
    case LEXER_FUNCTION_LITERAL:
    case LEXER_REGEXP_LITERAL:
        ecma_bytecode_deref(literal_p->u.bytecode_p);
        break;
    default:
        break;
    }
}

void parser_free_literals(parser_list_t *literal_pool_p) {
    parser_list_iterator_t iterator;
    parser_list_iterator_init(literal_pool_p, &iterator);
    lexer_literal_t *literal_p;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr)
        lexer_free_literal(literal_p);
    parser_list_free(literal_pool_p);
}

// Unwinds the enclosing functions from the innermost outwards and then jumps to try_buffer, so it
// does not return. The parser stack must still exist at this point, because parser_free_jumps
// reads the saved statements from it.
void parser_raise_error(parser_context_t *context_p, parser_error_t error) {
    parser_saved_context_t *saved_context_p = context_p->last_context_p;
    while (saved_context_p != nullptr) {
        parser_cbc_stream_free(&saved_context_p->byte_code);
        // The inner pool is not needed any more; the saved one takes its place, and the
        // parse entry frees the last pool left.
        parser_free_literals(&context_p->literal_pool);
        // Just the page data changes hands; the item and page sizes in the context's list are
        // reused for each saved pool.
        context_p->literal_pool.data = saved_context_p->literal_pool_data;
        if (saved_context_p->last_statement.current_p != nullptr)
            parser_free_jumps(saved_context_p->last_statement);
        saved_context_p = saved_context_p->prev_context_p;
    }
    context_p->last_context_p = nullptr;
    context_p->error = error;
    std::longjmp(context_p->try_buffer, 1);
}

// A failed check stops the engine instead of unwinding the parse, so it is meant for broken
// internal rules and not for errors in a script.
void parser_assert(bool condition) {
    if (!condition) quoll_fatal(ERR_FAILED_INTERNAL_ASSERTION);
}

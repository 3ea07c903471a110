// Post-processing: one function's literal pool and paged byte code become its compiled-code
// record, with renumbered literals, short operands and its line-info table.
#include "js/engine/parser_internal.h"

#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_value.h"
#include "js/engine/qmem_heap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Where post-processing places a literal (kept in the entry's post_class field).
enum : uint8_t {
    // Zero is also what prv_copy_identifiers gives a new entry until prv_classify_literals sets
    // its class.
    POST_DROPPED = 0,     // an unused identifier, or a placeholder that forwards references
    POST_ARG_REGISTER,    // a parameter in its register
    POST_ARG_ENVIRONMENT, // a parameter also copied into the environment at entry
    POST_ARG_PLACEHOLDER, // a superseded parameter: its register only
    POST_REG_VAR,
    POST_REG_FUNCTION, // a function declaration kept in a register
    POST_ENV_VAR,
    POST_ENV_FUNCTION, // a function declaration in the environment
    POST_SELF_NAME,    // the own name of a named function expression
    POST_IDENT,        // a name resolved through the environment chain
    POST_CONST,        // a string or number
    POST_FUNCTION,     // a function or regular-expression literal
};

// Late strings are recorded in 32 bits: a length below 4095 and a distance below 0xfffff.
constexpr uint32_t PARSER_LATE_INIT_MAX_LENGTH = 4095;
// Both a limit and a mask: the low 20 bits of a late string's record hold its distance back from
// the end of the source, the 12 bits above them its length.
constexpr uint32_t PARSER_LATE_INIT_MAX_DISTANCE = 0xfffff;
constexpr uint32_t PARSER_LATE_INIT_LENGTH_SHIFT = 20;
// Literal counts from this one on need the full encoding.
constexpr uint32_t PARSER_FULL_ENCODING_LITERAL_COUNT = 511;
// Line entries have 16-bit fields; larger values are cut to this one instead of wrapping round to
// a small, wrong number.
constexpr uint16_t PARSER_LINE_INFO_MAX = 65535;

// The index is the position in the pool at parse time, not the final index that prop.index holds
// after classification.
lexer_literal_t *prv_literal(parser_context_t *context_p, uint16_t index) {
    return (lexer_literal_t *)parser_list_get(&context_p->literal_pool, index);
}

// The final index of a parse-time literal index; placeholders forward to their replacement.
uint16_t prv_final_index(parser_context_t *context_p, uint16_t index) {
    // Valid once prv_classify_literals has set the indexes. An unused entry keeps prop.index as a
    // link to another pool position: if entry 4 forwards to entry 9, and 9 was given final index
    // 6, the result for 4 is 6. A dropped identifier has no final index, so code that refers to
    // one is a fatal error.
    lexer_literal_t *literal_p = prv_literal(context_p, index);
    while (literal_p->type == LEXER_UNUSED_LITERAL)
        literal_p = prv_literal(context_p, literal_p->prop.index);
    parser_assert(literal_p->post_class != POST_DROPPED);
    return literal_p->prop.index;
}

// The length is passed in because prop.length shares its storage with prop.index and may be
// overwritten by now. Setting the flag also stops lexer_free_literal from taking a value stored
// later in the same union for owned text.
void prv_free_text(lexer_literal_t *literal_p, uint32_t length) {
    if (!(literal_p->status_flags & LEXER_FLAG_SOURCE_PTR) && length > 0)
        parser_free((void *)literal_p->u.char_p, length);
    // Nothing of the entry is owned any more, also if an error unwinds the parse.
    literal_p->status_flags |= LEXER_FLAG_SOURCE_PTR;
}

// Identifiers an inner function uses without declaring them: the parent keeps them out of
// registers (it may declare them later), or learns them as names used only by inner code.
void prv_copy_identifiers(parser_context_t *context_p) {
    parser_saved_context_t *parent_p = context_p->last_context_p;
    if (parent_p == nullptr || !(parent_p->status_flags & PARSER_IS_FUNCTION)) return;
    // With this flag prv_classify_literals puts none of the parent's names into registers beyond
    // the parameters' own, so marking single names would add nothing.
    if (context_p->status_flags & PARSER_NO_REG_STORE) {
        parent_p->status_flags |= PARSER_NO_REG_STORE;
        return;
    }
    // The parent's pool exists just as saved page data. Copying the current list supplies the item
    // and page sizes, which are the same for both pools, and the data is then swapped for the
    // parent's.
    parser_list_t parent_pool = context_p->literal_pool;
    parent_pool.data = parent_p->literal_pool_data;
    const bool is_arrow = (context_p->status_flags & PARSER_IS_ARROW_FUNCTION) != 0;

    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        // Names declared in this function are its own business. An entry marked as unused is not
        // skipped: a name learned from a still deeper function has to travel on to the next
        // parent.
        if (literal_p->type != LEXER_IDENT_LITERAL || (literal_p->status_flags & LEXER_FLAG_VAR))
            continue;
        const uint8_t *char_p = literal_p->u.char_p;
        uint16_t length = literal_p->prop.length;

        // An arrow function has no arguments object of its own: it uses the parent's.
        if (is_arrow && length == 9 && memcmp(char_p, "arguments", 9) == 0 &&
            !(parent_p->status_flags & PARSER_ARGUMENTS_NOT_NEEDED))
            parent_p->status_flags |= PARSER_ARGUMENTS_NEEDED | PARSER_LEXICAL_ENV_NEEDED;

        parser_list_iterator_t parent_iterator;
        parser_list_iterator_init(&parent_pool, &parent_iterator);
        lexer_literal_t *parent_literal_p;
        while ((parent_literal_p =
                    (lexer_literal_t *)parser_list_iterator_next(&parent_iterator)) != nullptr) {
            if (parent_literal_p->type == LEXER_IDENT_LITERAL &&
                parent_literal_p->prop.length == length &&
                memcmp(parent_literal_p->u.char_p, char_p, length) == 0) {
                // Inner code reaches the name through the environment, so the parent must not keep
                // it in a register, where that lookup would not find it.
                parent_literal_p->status_flags |= LEXER_FLAG_NO_REG_STORE;
                break;
            }
        }
        // The search leaves parent_literal_p null when it runs through the whole pool, so a
        // non-null pointer means the name was found and marked.
        if (parent_literal_p != nullptr) continue;

        if (parent_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
            parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
        parent_literal_p = (lexer_literal_t *)parser_list_append(context_p, &parent_pool);
        // Appending may have changed the last page and its position in the local copy. The saved
        // data is updated at once, so that the later steps and the unwinding see the new entry.
        parent_p->literal_pool_data = parent_pool.data;
        parent_literal_p->u.char_p = char_p;
        parent_literal_p->prop.length = length;
        parent_literal_p->type = LEXER_IDENT_LITERAL;
        // The ownership bit is taken over as it is, so text that was owned stays owned, now by the
        // parent. Being marked as unused, the entry gets no final index if the parent's own code
        // does not need the name.
        parent_literal_p->status_flags =
            (uint8_t)((literal_p->status_flags & LEXER_FLAG_SOURCE_PTR) | LEXER_FLAG_NO_REG_STORE |
                      LEXER_FLAG_UNUSED_IDENT);
        parent_literal_p->post_class = 0;
        parent_p->literal_count++;
        // The parent owns the text now.
        literal_p->status_flags |= LEXER_FLAG_SOURCE_PTR;
    }
}

// A walker over the parse-time byte code.
struct prv_cursor_t {
    sOvParserPage *page_p;
    uint32_t position;
    uint32_t offset; // parse-time offset of the next byte
};

uint8_t *prv_cursor_byte(prv_cursor_t *cursor) {
    // The step to the next page is made before a read, not after one. Code that ends exactly at
    // the end of the last page therefore does not follow a null link. Instructions may cross
    // pages, so their bytes are fetched one at a time.
    if (cursor->position >= PARSER_CBC_STREAM_PAGE_SIZE) {
        cursor->page_p = cursor->page_p->next_p;
        cursor->position = 0;
    }
    return parser_page_bytes(cursor->page_p) + cursor->position;
}

uint8_t prv_cursor_read(prv_cursor_t *cursor) {
    uint8_t byte = *prv_cursor_byte(cursor);
    cursor->position++;
    cursor->offset++;
    return byte;
}

// One parse-time instruction.
struct prv_instruction_t {
    // All offsets are counted from this one, so a branch distance includes the instruction's own
    // opcode bytes, with the extension prefix if there is one.
    uint32_t start;    // parse-time offset
    uint8_t *opcode_p; // its (last) opcode byte in the stream
    uint16_t opcode;   // internal numbering (extended opcodes from 256)
    uint8_t flags;
    uint32_t literal_count;
    // The first literal_count entries are set. Likewise byte_arg and the branch fields have a
    // value only if the flags say the instruction has them.
    uint16_t literals[3];
    uint8_t byte_arg;
    uint32_t branch_offset; // parse-time distance
    uint32_t branch_target; // parse-time offset of the target
    uint32_t parse_length;  // of the offset bytes
};

// Decodes one instruction and leaves the cursor at the next. The size, position and copy passes
// all go through here, so they agree on where instructions begin.
void prv_read_instruction(prv_cursor_t *cursor, prv_instruction_t *ins) {
    ins->start = cursor->offset;
    ins->opcode_p = prv_cursor_byte(cursor);
    uint8_t byte = prv_cursor_read(cursor);
    if (byte == CBC_EXT_OPCODE) {
        ins->opcode_p = prv_cursor_byte(cursor);
        uint8_t ext = prv_cursor_read(cursor);
        ins->opcode = (uint16_t)(PARSER_EXT_OPCODE_BASE + ext);
        ins->flags = cbc_ext_flags[ext];
    } else {
        ins->opcode = byte;
        ins->flags = cbc_flags[byte];
    }
    ins->literal_count = cbc_literal_operand_count(ins->flags);
    for (uint32_t i = 0; i < ins->literal_count; i++) {
        // Literal indexes are stored with the low byte first, as 0x2c 0x01 for 300, while the
        // branch offsets below have the high byte first.
        uint8_t low = prv_cursor_read(cursor);
        uint8_t high = prv_cursor_read(cursor);
        ins->literals[i] = (uint16_t)(low | (high << 8));
    }
    if (ins->flags & CBC_HAS_BYTE_ARG) ins->byte_arg = prv_cursor_read(cursor);
    if (ins->flags & CBC_HAS_BRANCH_ARG) {
        // Forward branches always carry three bytes while parsing.
        ins->parse_length = cbc_branch_is_forward(ins->flags)
                                ? 3
                                : cbc_branch_offset_length((uint16_t)(ins->opcode & 0xff));
        uint32_t value = 0;
        for (uint32_t i = 0; i < ins->parse_length; i++)
            value = (value << 8) | prv_cursor_read(cursor);
        ins->branch_offset = value;
        // The distance is unsigned and the flags give its direction: a forward branch at 40 with
        // the bytes 00 01 04 has distance 260 and target 300.
        ins->branch_target =
            cbc_branch_is_forward(ins->flags) ? ins->start + value : ins->start - value;
    }
}

bool prv_is_removed_jump(const prv_instruction_t *ins) {
    // The parser writes forward branches in their 3-byte form only; a 1-byte form marks a
    // jump to the next instruction that is dropped.
    return ins->opcode == CBC_JUMP_FORWARD;
}

// A distance of 0 still takes one byte: 255 needs one, 256 two and 65536 three.
uint32_t prv_offset_bytes(uint32_t value) {
    return value > 0xffff ? 3 : (value > 0xff ? 2 : 1);
}

// Offsets of the branch targets: parse-time offsets, sorted, with their final positions.
struct prv_targets_t {
    // The capacity counts pairs, so the block is capacity * 8 bytes. The final offsets are filled
    // in by prv_position_pass, which also sorts the pairs for the binary search.
    uint32_t *items_p; // pairs {parse offset, final offset}
    uint32_t count;
    uint32_t capacity;
};

int prv_compare_targets(const void *a, const void *b) {
    // The first word of a pair is the parse-time offset. The values are compared rather than
    // subtracted, since an unsigned difference may not fit into the int result.
    uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

struct prv_post_t {
    parser_context_t *context_p;
    uint32_t one_byte_limit; // largest index written in one byte
    bool full_encoding;
    // This array lies on the engine heap and is unknown to the parser context, so
    // parser_raise_error does not release it. Once targets have been added, errors have to go
    // through prv_fail.
    prv_targets_t targets;
    uint8_t *record_p;
};

// Frees the target array before the jump. Other blocks held outside the context, such as the
// line-info table, must have been released by the caller.
[[noreturn]] void prv_fail(prv_post_t *post, parser_error_t error) {
    if (post->targets.items_p != nullptr)
        qmem_heap_free_block(post->targets.items_p, post->targets.capacity * 8);
    post->targets.items_p = nullptr;
    parser_raise_error(post->context_p, error);
}

void prv_add_target(prv_post_t *post, uint32_t target) {
    prv_targets_t *t = &post->targets;
    if (t->count == t->capacity) {
        uint32_t capacity = t->capacity == 0 ? 8 : t->capacity * 2;
        // The null-returning allocation is needed here: parser_malloc would jump away on failure
        // and leave the old array behind. The capacity goes 8, 16, 32 and so on, and the old block
        // is freed after its pairs are copied.
        uint32_t *items_p = (uint32_t *)qmem_heap_alloc_block_null_on_error(capacity * 8);
        if (items_p == nullptr) prv_fail(post, PARSER_ERR_OUT_OF_MEMORY);
        if (t->items_p != nullptr) {
            memcpy(items_p, t->items_p, t->count * 8);
            qmem_heap_free_block(t->items_p, t->capacity * 8);
        }
        t->items_p = items_p;
        t->capacity = capacity;
    }
    t->items_p[t->count * 2] = target;
    t->items_p[t->count * 2 + 1] = 0;
    t->count++;
}

// Needs the sorted pairs with positions from prv_position_pass. If a target is listed several
// times, whichever copy the search hits has the same position. A target that was not collected is
// a fatal error.
uint32_t prv_target_position(prv_post_t *post, uint32_t target) {
    uint32_t lo = 0, hi = post->targets.count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        uint32_t value = post->targets.items_p[mid * 2];
        if (value == target) return post->targets.items_p[mid * 2 + 1];
        if (value < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    parser_assert(false);
    return 0;
}

// Has to match what prv_write_index writes, because the size of the record is fixed before a byte
// of it is written.
uint32_t prv_index_size(prv_post_t *post, uint16_t index) {
    return index > post->one_byte_limit ? 2 : 1;
}

// In the full encoding the top bit of the first byte marks a two-byte index: 300 is 0x012c and
// becomes 0x81 0x2c, so indexes must stay below 0x8000. The small encoding writes 0xff and then
// the distance above its limit; it is used for fewer than 511 literals, so the highest index it
// meets is 509.
uint8_t *prv_write_index(prv_post_t *post, uint8_t *dst_p, uint16_t index) {
    if (index <= post->one_byte_limit) {
        *dst_p++ = (uint8_t)index;
    } else if (post->full_encoding) {
        *dst_p++ = (uint8_t)((index >> 8) | 0x80);
        *dst_p++ = (uint8_t)(index & 0xff);
    } else {
        *dst_p++ = 0xff;
        *dst_p++ = (uint8_t)(index - CBC_SMALL_LITERAL_ENCODING_LIMIT);
    }
    return dst_p;
}

// Final size of a parse-time instruction (0 for a removed jump).
uint32_t prv_final_length(prv_post_t *post, const prv_instruction_t *ins) {
    if (prv_is_removed_jump(ins)) return 0;
    // Both counts are fixed before the final distances are known. A literal operand takes two
    // bytes at parse time and one or two afterwards, so code can shrink but not grow.
    uint32_t length = parser_is_basic_opcode(ins->opcode) ? 1 : 2;
    for (uint32_t i = 0; i < ins->literal_count; i++)
        length += prv_index_size(post, prv_final_index(post->context_p, ins->literals[i]));
    if (ins->flags & CBC_HAS_BYTE_ARG) length++;
    if (ins->flags & CBC_HAS_BRANCH_ARG) {
        // A final offset is never longer than the parse-time one, so this many bytes hold it.
        length += cbc_branch_is_forward(ins->flags) ? prv_offset_bytes(ins->branch_offset)
                                                    : ins->parse_length;
    }
    return length;
}

bool prv_is_return(uint16_t opcode) {
    // The range test relies on the plain return opcodes being numbered without a gap.
    return (opcode >= CBC_RETURN && opcode <= CBC_RETURN_WITH_LITERAL) ||
           opcode == parser_to_ext_opcode(CBC_EXT_CONSTRUCTOR_RETURN);
}

struct prv_layout_t {
    // The ends are exclusive, and each group starts where the one before it stops. Two register
    // parameters, one register variable, one uninitialised and one initialised variable, one
    // identifier, two constants and one function give 2, 3, 4, 5, 6, 8 and, for literal_end, 9.
    uint16_t argument_end;
    uint16_t register_end;
    uint16_t uninitialized_end;
    uint16_t initialized_end;
    uint16_t ident_end;
    uint16_t const_literal_end;
    uint16_t self_index; // PARSER_INVALID_LITERAL_INDEX when none
    uint16_t literal_end;
};

// The declaration prologue; writes it when dst_p is set and returns its size.
uint32_t prv_emit_prologue(prv_post_t *post, const prv_layout_t *layout, uint8_t *dst_p) {
    // Called twice with the same layout: with a null dst_p to learn the size, then to write. Both
    // runs take the same path and differ just in the stores, which keeps the reserved space exact.
    parser_context_t *context_p = post->context_p;
    uint32_t size = 0;
    auto put_opcode = [&](uint8_t opcode) {
        if (dst_p) *dst_p++ = opcode;
        size++;
    };
    auto put_index = [&](uint16_t index) {
        if (dst_p) dst_p = prv_write_index(post, dst_p, index);
        size += prv_index_size(post, index);
    };

    // The range starts at register_end, so its last index is enough as operand. With register_end
    // 3 and uninitialized_end 6, the operand is 5.
    if (layout->uninitialized_end > layout->register_end) {
        put_opcode(CBC_DEFINE_VARS);
        put_index((uint16_t)(layout->uninitialized_end - 1));
    }
    // The first and last index are followed by one value index for each variable of the range,
    // written by phase 0 below.
    if (layout->initialized_end > layout->uninitialized_end) {
        put_opcode(CBC_INITIALIZE_VARS);
        put_index(layout->uninitialized_end);
        put_index((uint16_t)(layout->initialized_end - 1));
    }

    // The values of the initialised variables (in their index order), then the function
    // declarations that live in registers.
    for (int phase = 0; phase < 2; phase++) {
        uint16_t argument_position = 0;
        parser_list_iterator_t iterator;
        parser_list_iterator_init(&context_p->literal_pool, &iterator);
        lexer_literal_t *literal_p;
        uint16_t index = 0;
        while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
            uint8_t post_class = literal_p->post_class;
            // The values carry no target index, so their order is what pairs them with variables.
            // Phase 0 covers exactly the classes counted in initialized_count, in the pool order
            // in which prv_classify_literals numbers them.
            if (phase == 0) {
                // A parameter's value arrives in the register of its position, so that register is
                // the source for its copy in the environment.
                if (post_class == POST_ARG_ENVIRONMENT) put_index(argument_position);
                // The function literal of a declaration is expected in the pool entry right after
                // the name; prv_final_index follows it if that entry forwards to another.
                if (post_class == POST_ENV_FUNCTION)
                    put_index(prv_final_index(context_p, (uint16_t)(index + 1)));
                if (post_class == POST_SELF_NAME) put_index(layout->self_index);
            } else if (post_class == POST_REG_FUNCTION) {
                put_opcode(CBC_INITIALIZE_VAR);
                put_index(literal_p->prop.index);
                put_index(prv_final_index(context_p, (uint16_t)(index + 1)));
            }
            // Superseded parameters are counted too: they still take up a register, and leaving
            // them out would shift the registers of the parameters after them.
            if (post_class == POST_ARG_REGISTER || post_class == POST_ARG_ENVIRONMENT ||
                post_class == POST_ARG_PLACEHOLDER)
                argument_position++;
            index++;
        }
    }
    return size;
}

// Classifies every literal and turns texts into literal-storage strings (or late ones);
// fills in the index layout.
void prv_classify_literals(parser_context_t *context_p, prv_layout_t *layout,
                           bool mapped_arguments) {
    // Registers start after all the parameters, because a parameter copied into the environment
    // keeps its register as well.
    uint32_t register_count = context_p->argument_count;
    uint32_t uninitialized_count = 0, initialized_count = 0, ident_count = 0, const_count = 0;
    uint32_t function_count = 0;
    bool has_self = false;
    const bool no_registers = (context_p->status_flags & PARSER_NO_REG_STORE) != 0;

    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        uint8_t flags = literal_p->status_flags;
        uint8_t post_class = POST_DROPPED;
        switch (literal_p->type) {
        case LEXER_IDENT_LITERAL:
            // The order of these tests matters: an unused name is dropped whatever its other flags
            // say, and a parameter is recognised before the general rule for variables.
            if (flags & LEXER_FLAG_UNUSED_IDENT) {
                post_class = POST_DROPPED;
            } else if (!(flags & LEXER_FLAG_VAR)) {
                post_class = POST_IDENT;
                ident_count++;
            } else if (flags & LEXER_FLAG_FUNCTION_ARGUMENT) {
                // With a mapped arguments object each parameter has to live in the environment,
                // also if no inner function uses it.
                if (mapped_arguments || no_registers || (flags & LEXER_FLAG_NO_REG_STORE)) {
                    post_class = POST_ARG_ENVIRONMENT;
                    initialized_count++;
                    context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
                } else {
                    post_class = POST_ARG_REGISTER;
                }
            } else if (flags & LEXER_FLAG_FUNCTION_NAME) {
                post_class = POST_SELF_NAME;
                initialized_count++;
                has_self = true;
                context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
            } else if (!no_registers && !(flags & LEXER_FLAG_NO_REG_STORE) &&
                       register_count < PARSER_MAXIMUM_NUMBER_OF_REGISTERS) {
                post_class = (flags & LEXER_FLAG_INITIALIZED) ? POST_REG_FUNCTION : POST_REG_VAR;
                register_count++;
            } else {
                context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
                if (flags & LEXER_FLAG_INITIALIZED) {
                    post_class = POST_ENV_FUNCTION;
                    initialized_count++;
                } else {
                    post_class = POST_ENV_VAR;
                    uninitialized_count++;
                }
            }
            break;
        case LEXER_STRING_LITERAL:
        case LEXER_NUMBER_LITERAL:
            post_class = POST_CONST;
            const_count++;
            break;
        case LEXER_FUNCTION_LITERAL:
        case LEXER_REGEXP_LITERAL:
            post_class = POST_FUNCTION;
            function_count++;
            break;
        // A superseded parameter keeps its place among the arguments; other unused entries get
        // neither a register nor an index.
        default:
            post_class =
                (flags & LEXER_FLAG_FUNCTION_ARGUMENT) ? POST_ARG_PLACEHOLDER : POST_DROPPED;
            break;
        }
        literal_p->post_class = post_class;
    }

    // The sum is made in 32 bits and checked before it is narrowed to the 16-bit layout fields.
    // The own-name function takes two places: its variable in the initialised group and a literal
    // slot holding the function itself.
    uint32_t literal_end = register_count + uninitialized_count + initialized_count + ident_count +
                           const_count + (has_self ? 1 : 0) + function_count;
    if (literal_end > PARSER_MAXIMUM_NUMBER_OF_LITERALS)
        parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);

    layout->argument_end = context_p->argument_count;
    layout->register_end = (uint16_t)register_count;
    layout->uninitialized_end = (uint16_t)(register_count + uninitialized_count);
    layout->initialized_end = (uint16_t)(layout->uninitialized_end + initialized_count);
    layout->ident_end = (uint16_t)(layout->initialized_end + ident_count);
    layout->const_literal_end = (uint16_t)(layout->ident_end + const_count);
    layout->self_index = has_self ? layout->const_literal_end : PARSER_INVALID_LITERAL_INDEX;
    layout->literal_end = (uint16_t)literal_end;

    // Second pass: the indexes, each group in pool order.
    uint16_t argument_position = 0;
    uint16_t register_index = context_p->argument_count;
    uint16_t uninitialized_index = layout->register_end;
    uint16_t initialized_index = layout->uninitialized_end;
    uint16_t ident_index = layout->initialized_end;
    uint16_t const_index = layout->ident_end;
    // One slot is left free for the function's reference to itself, which lies between the
    // constants and the function literals.
    uint16_t function_index = (uint16_t)(layout->const_literal_end + (has_self ? 1 : 0));

    const uint8_t *source_start_p = context_p->source_start_p;
    const uint8_t *source_end_p = context_p->source_end_p;

    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        // The text's length shares its field with the index set below.
        const uint8_t *char_p = literal_p->u.char_p;
        uint32_t length = literal_p->prop.length;
        bool needs_name = false;
        switch (literal_p->post_class) {
        case POST_ARG_REGISTER:
            literal_p->prop.index = argument_position++;
            break;
        case POST_ARG_ENVIRONMENT:
            argument_position++;
            literal_p->prop.index = initialized_index++;
            needs_name = true;
            break;
        // prop.index is left alone on purpose: it still links to the replacing entry, and
        // prv_final_index follows it later.
        case POST_ARG_PLACEHOLDER:
            argument_position++;
            break;
        // Registers are addressed by number, so these names are no longer needed and their text is
        // freed below.
        case POST_REG_VAR:
        case POST_REG_FUNCTION:
            literal_p->prop.index = register_index++;
            break;
        case POST_ENV_VAR:
            literal_p->prop.index = uninitialized_index++;
            needs_name = true;
            break;
        case POST_ENV_FUNCTION:
        case POST_SELF_NAME:
            literal_p->prop.index = initialized_index++;
            needs_name = true;
            break;
        case POST_IDENT:
            literal_p->prop.index = ident_index++;
            needs_name = true;
            break;
        case POST_CONST:
            literal_p->prop.index = const_index++;
            needs_name = literal_p->type == LEXER_STRING_LITERAL;
            break;
        case POST_FUNCTION:
            literal_p->prop.index = function_index++;
            break;
        default:
            break;
        }

        // For entries without text the length read above has no meaning, and it must not reach the
        // code that frees or records text.
        if (literal_p->type != LEXER_IDENT_LITERAL && literal_p->type != LEXER_STRING_LITERAL)
            continue;
        if (!needs_name) {
            prv_free_text(literal_p, length);
            continue;
        }
        // Text that lies in the source becomes a string only after the parser's memory is
        // released, which keeps the peak heap use of a parse lower.
        if ((literal_p->status_flags & LEXER_FLAG_SOURCE_PTR) &&
            length < PARSER_LATE_INIT_MAX_LENGTH && char_p >= source_start_p &&
            char_p < source_end_p &&
            (uint32_t)(source_end_p - char_p) < PARSER_LATE_INIT_MAX_DISTANCE) {
            // A name of length 3 that starts 100 bytes before the end of the source becomes
            // 0x300064. The record replaces the pointer in the union.
            literal_p->u.source_data =
                (length << PARSER_LATE_INIT_LENGTH_SHIFT) | (uint32_t)(source_end_p - char_p);
            literal_p->status_flags |= LEXER_FLAG_LATE_INIT;
            context_p->status_flags |= PARSER_HAS_LATE_LIT_INIT;
            continue;
        }
        // The string is made before the text is freed, since the text is its input, and the value
        // is stored last, as it overwrites the pointer that the freeing needs.
        ecma_value_t value = ecma_find_or_create_literal_string(char_p, length);
        prv_free_text(literal_p, length);
        literal_p->u.value = value;
    }
}

// Walks the code once: final sizes, removable jumps, the branch targets and the last opcode.
uint32_t prv_size_pass(prv_post_t *post, uint16_t *last_opcode_p) {
    parser_context_t *context_p = post->context_p;
    prv_cursor_t cursor = {context_p->byte_code.first_p, 0, 0};
    uint32_t size = 0;
    *last_opcode_p = PARSER_CBC_UNAVAILABLE;
    while (cursor.offset < context_p->byte_code_size) {
        prv_instruction_t ins;
        prv_read_instruction(&cursor, &ins);
        // A jump has one opcode byte and three offset bytes, so a distance of 4 leads to the very
        // next instruction. The mark is written into the stream itself, which is how the later
        // passes know to leave the jump out.
        if (ins.opcode == CBC_JUMP_FORWARD + 2 && ins.branch_offset == 4) {
            *ins.opcode_p = CBC_JUMP_FORWARD;
            ins.opcode = CBC_JUMP_FORWARD;
        }
        // A removed jump needs no target. Another branch may still lead to it; as it has length 0,
        // that branch lands on the instruction after it.
        if ((ins.flags & CBC_HAS_BRANCH_ARG) && !prv_is_removed_jump(&ins))
            prv_add_target(post, ins.branch_target);
        size += prv_final_length(post, &ins);
        *last_opcode_p = ins.opcode;
    }
    return size;
}

// Gives every branch target its final offset (relative to the first code byte).
void prv_position_pass(prv_post_t *post) {
    parser_context_t *context_p = post->context_p;
    prv_targets_t *t = &post->targets;
    if (t->count == 0) return;
    qsort(t->items_p, t->count, 8, prv_compare_targets);
    // Duplicates sort together; each copy gets the same position.
    prv_cursor_t cursor = {context_p->byte_code.first_p, 0, 0};
    uint32_t position = 0;
    uint32_t next = 0;
    while (true) {
        // Several pairs can have the same target, so the loop takes all of them. It runs before
        // the end test because a branch may lead to the end of the code, which is no instruction
        // but still needs a position.
        while (next < t->count && t->items_p[next * 2] == cursor.offset) {
            t->items_p[next * 2 + 1] = position;
            next++;
        }
        if (cursor.offset >= context_p->byte_code_size) break;
        prv_instruction_t ins;
        prv_read_instruction(&cursor, &ins);
        position += prv_final_length(post, &ins);
    }
    // A target inside an instruction would stop the matching and leave pairs over, which is caught
    // here.
    parser_assert(next == t->count);
}

// Copies the code; returns the end of what it wrote.
uint8_t *prv_copy_pass(prv_post_t *post, uint8_t *dst_p, sOvLineInfoEntry *line_info_p,
                       uint32_t line_info_count) {
    parser_context_t *context_p = post->context_p;
    prv_cursor_t cursor = {context_p->byte_code.first_p, 0, 0};
    uint8_t *const code_start_p = dst_p;
    uint32_t line_info_index = 0;
    while (cursor.offset < context_p->byte_code_size) {
        prv_instruction_t ins;
        prv_read_instruction(&cursor, &ins);
        if (prv_is_removed_jump(&ins)) continue;

        uint8_t *instruction_p = dst_p;
        uint16_t opcode = ins.opcode;
        uint32_t offset_length = 0;
        uint32_t final_offset = 0;
        // The offset length must be chosen as in prv_final_length, from the parse-time distance,
        // even if the final one would fit into fewer bytes. The low two bits of the opcode carry
        // that length.
        if (ins.flags & CBC_HAS_BRANCH_ARG) {
            bool forward = cbc_branch_is_forward(ins.flags);
            offset_length = forward ? prv_offset_bytes(ins.branch_offset) : ins.parse_length;
            // The opcode names the length of its offset.
            opcode = (uint16_t)((opcode & ~3u) | offset_length);
            // Target positions count from the first code byte after the prologue, so the
            // instruction's own place has to be measured from there too.
            uint32_t here = (uint32_t)(instruction_p - code_start_p);
            uint32_t target = prv_target_position(post, ins.branch_target);
            final_offset = forward ? target - here : here - target;
            parser_assert(prv_offset_bytes(final_offset) <= offset_length);
        }
        if (parser_is_basic_opcode(opcode)) {
            *dst_p++ = (uint8_t)opcode;
        } else {
            *dst_p++ = CBC_EXT_OPCODE;
            *dst_p++ = (uint8_t)(opcode - PARSER_EXT_OPCODE_BASE);
        }
        // Line entries and statement marks are paired by order alone. The stored offset counts
        // from the start of the record, unlike branch positions, and is cut to 65535 in a large
        // one.
        if (opcode == CBC_STATEMENT_MARK_B && line_info_index < line_info_count) {
            size_t offset = (size_t)(instruction_p - post->record_p);
            line_info_p[line_info_index++].offset =
                (uint16_t)(offset > PARSER_LINE_INFO_MAX ? PARSER_LINE_INFO_MAX : offset);
        }
        for (uint32_t i = 0; i < ins.literal_count; i++)
            dst_p = prv_write_index(post, dst_p, prv_final_index(context_p, ins.literals[i]));
        if (ins.flags & CBC_HAS_BYTE_ARG) *dst_p++ = ins.byte_arg;
        // The high byte comes first, and a short distance is padded: 250 in two bytes is written
        // as 0x00 0xfa.
        for (uint32_t i = offset_length; i > 0; i--)
            *dst_p++ = (uint8_t)(final_offset >> (8 * (i - 1)));
    }
    return dst_p;
}

} // namespace

// ---- Line info ----

void parser_line_info_grow(parser_context_t *context_p, sOvParserPage *page_p) {
    // Capacities are in bytes. The first array has room for 8 entries; later each existing slot
    // yields 12 bytes, which means growth as long as an entry is smaller than that. If the
    // allocation raises an error, the old array is still attached to its page and is freed with
    // it.
    uint32_t old_capacity = page_p->line_info_capacity;
    uint32_t capacity = old_capacity < sizeof(sOvLineInfoEntry)
                            ? 8 * sizeof(sOvLineInfoEntry)
                            : (uint32_t)qmem_align((old_capacity / sizeof(sOvLineInfoEntry)) * 12);
    sOvLineInfoEntry *entries_p = (sOvLineInfoEntry *)parser_malloc(context_p, capacity);
    if (page_p->line_info_p != nullptr) {
        memcpy(entries_p, page_p->line_info_p, page_p->line_info_count * sizeof(sOvLineInfoEntry));
        parser_free(page_p->line_info_p, old_capacity);
    }
    page_p->line_info_p = entries_p;
    page_p->line_info_capacity = (uint16_t)capacity;
}

void parser_line_info_append(parser_context_t *context_p, uint32_t line, uint32_t column) {
    parser_mem_data_t *stream_p = &context_p->byte_code;
    // A position can be recorded before the first byte of code, when there is no page to attach it
    // to.
    if (stream_p->last_p == nullptr) parser_cbc_stream_alloc_page(context_p, stream_p);
    sOvParserPage *page_p = stream_p->last_p;
    if (page_p->line_info_count >= page_p->line_info_capacity / sizeof(sOvLineInfoEntry))
        parser_line_info_grow(context_p, page_p);
    // The offset stays 0 until prv_copy_pass knows where the statement mark ends up. Entries are
    // matched by order, so it does not matter which page holds the mark itself.
    sOvLineInfoEntry *entry_p = &page_p->line_info_p[page_p->line_info_count++];
    // Lines and columns beyond 16 bits are kept at the largest value.
    entry_p->offset = 0;
    entry_p->line = (uint16_t)(line > PARSER_LINE_INFO_MAX ? PARSER_LINE_INFO_MAX : line);
    entry_p->column = (uint16_t)(column > PARSER_LINE_INFO_MAX ? PARSER_LINE_INFO_MAX : column);
}

// Returns null on failure instead of raising an error, because the caller has other memory to
// release first. The rounded size is handed back, as it is needed again to free the table.
sOvLineInfoEntry *parser_line_info_alloc_table(uint32_t count, size_t *size_p) {
    size_t size = qmem_align((size_t)count * sizeof(sOvLineInfoEntry));
    *size_p = size;
    return (sOvLineInfoEntry *)qmem_heap_alloc_block_null_on_error(size);
}

void parser_line_info_free_table(sOvLineInfoEntry *table_p, size_t size) {
    qmem_heap_free_block(table_p, size);
}

// ---- Post-processing ----

ecma_compiled_code_t *parser_post_processing(parser_context_t *context_p) {
    // Every value a function's code pushes is consumed by its end; a depth left over would
    // mean the stack limit given to the interpreter is not the real one.
    parser_assert(context_p->stack_depth == 0);
    // An early check with the register count known so far; it is repeated after classification,
    // which settles the real number of registers.
    if ((uint32_t)context_p->stack_limit + context_p->register_count > PARSER_MAXIMUM_STACK_LIMIT)
        parser_raise_error(context_p, PARSER_ERR_STACK_LIMIT_REACHED);

    // This has to come before the classification, which overwrites the names and lengths that are
    // compared with the parent's.
    prv_copy_identifiers(context_p);

    // These flags must be settled before the literals are classified. A veto on the arguments
    // object wins over a request, and an object that is needed forces an environment; outside
    // strict mode it is also mapped, which moves the parameters there.
    if (context_p->status_flags & PARSER_ARGUMENTS_NOT_NEEDED)
        context_p->status_flags &= ~PARSER_ARGUMENTS_NEEDED;
    if (context_p->status_flags & PARSER_ARGUMENTS_NEEDED)
        context_p->status_flags |= PARSER_LEXICAL_ENV_NEEDED;
    const bool mapped_arguments = (context_p->status_flags & PARSER_ARGUMENTS_NEEDED) &&
                                  !(context_p->status_flags & PARSER_IS_STRICT);

    prv_layout_t layout;
    prv_classify_literals(context_p, &layout, mapped_arguments);
    // No target array exists yet, so the error can be raised directly here; from the size pass on,
    // prv_fail has to be used.
    if ((uint32_t)context_p->stack_limit + layout.register_end > PARSER_MAXIMUM_STACK_LIMIT)
        parser_raise_error(context_p, PARSER_ERR_STACK_LIMIT_REACHED);

    prv_post_t post = {};
    post.context_p = context_p;
    // The encoding depends on the total number of literals, so it must be fixed before an
    // instruction or the prologue is measured.
    post.full_encoding = layout.literal_end >= PARSER_FULL_ENCODING_LITERAL_COUNT;
    post.one_byte_limit = post.full_encoding ? CBC_FULL_LITERAL_ENCODING_LIMIT - 1
                                             : CBC_SMALL_LITERAL_ENCODING_LIMIT - 1;

    uint16_t last_opcode;
    // The order is fixed: the size pass removes jumps and collects targets, the position pass
    // sorts and places them, and the copy pass looks them up.
    uint32_t code_size = prv_size_pass(&post, &last_opcode);
    prv_position_pass(&post);
    uint32_t prologue_size = prv_emit_prologue(&post, &layout, nullptr);
    // A closing return can be left out if the code ends in one and PARSER_NO_END_LABEL is set.
    // Otherwise a branch to the end of the code could find no instruction there.
    bool needs_final_return =
        !(prv_is_return(last_opcode) && (context_p->status_flags & PARSER_NO_END_LABEL));

    // One value that does not fit into a byte is enough to switch all the header fields to 16
    // bits. The ends not tested here cannot exceed literal_end.
    bool wide =
        context_p->stack_limit >= 256 || layout.register_end >= 256 || layout.literal_end >= 256;
    size_t header_size = wide ? sizeof(cbc_uint16_arguments_t) : sizeof(cbc_uint8_arguments_t);
    // The table starts at register_end, as registers have no literal entry; that is why
    // register_end is subtracted from the index whenever the table is accessed.
    size_t table_size = (size_t)(layout.literal_end - layout.register_end) * sizeof(ecma_value_t);
    size_t names_size = mapped_arguments ? (size_t)layout.argument_end * sizeof(ecma_value_t) : 0;
    size_t body_size =
        header_size + table_size + prologue_size + code_size + (needs_final_return ? 1 : 0);
    // Rounding up puts the padding between the code and the parameter names, which are found from
    // the end. With an alignment of 8, a body of 61 bytes and 8 bytes of names give a record of
    // 72, with the names at 64.
    size_t record_size = qmem_align(body_size + names_size);
    if (record_size > CBC_MAXIMUM_RECORD_SIZE) prv_fail(&post, PARSER_ERR_OUT_OF_MEMORY);

    uint32_t line_info_count = 0;
    for (sOvParserPage *page_p = context_p->byte_code.first_p; page_p != nullptr;
         page_p = page_p->next_p)
        line_info_count += page_p->line_info_count;
    sOvLineInfoEntry *line_info_p = nullptr;
    size_t line_info_size = 0;
    if (line_info_count > 0) {
        line_info_p = parser_line_info_alloc_table(line_info_count, &line_info_size);
        if (line_info_p == nullptr) prv_fail(&post, PARSER_ERR_OUT_OF_MEMORY);
    }
    uint8_t *record_p = (uint8_t *)qmem_heap_alloc_block_null_on_error(record_size);
    if (record_p == nullptr) {
        // prv_fail knows the target array but not this table, so the table has to be freed before
        // the jump.
        if (line_info_p != nullptr) parser_line_info_free_table(line_info_p, line_info_size);
        prv_fail(&post, PARSER_ERR_OUT_OF_MEMORY);
    }
    qmem_stats_allocate_byte_code_bytes(record_size);
    memset(record_p, 0, record_size);
    // prv_copy_pass needs the start of the record to compute the offsets of the line entries.
    post.record_p = record_p;

    // Header.
    ecma_compiled_code_t *code_p = (ecma_compiled_code_t *)record_p;
    // The size is kept in units of the heap alignment to fit 16 bits, which is exact because
    // record_size was rounded up.
    code_p->size = (uint16_t)(record_size >> QMEM_ALIGNMENT_LOG);
    code_p->refs = 1;
    uint16_t code_flags = CBC_CODE_FLAGS_FUNCTION;
    uint32_t status = context_p->status_flags;
    if (post.full_encoding) code_flags |= CBC_CODE_FLAGS_FULL_LITERAL_ENCODING;
    if (wide) code_flags |= CBC_CODE_FLAGS_UINT16_ARGUMENTS;
    if (status & PARSER_IS_STRICT) code_flags |= CBC_CODE_FLAGS_STRICT_MODE;
    if (status & PARSER_ARGUMENTS_NEEDED) code_flags |= CBC_CODE_FLAGS_ARGUMENTS_NEEDED;
    // The flag is inverted: it is set when the function can run without an environment of its own.
    if (!(status & PARSER_LEXICAL_ENV_NEEDED)) code_flags |= CBC_CODE_FLAGS_LEXICAL_ENV_NOT_NEEDED;
    if (status & PARSER_IS_ARROW_FUNCTION) code_flags |= CBC_CODE_FLAGS_ARROW_FUNCTION;
    if ((status & PARSER_CLASS_CONSTRUCTOR) && (status & PARSER_IS_FUNCTION))
        code_flags |= CBC_CODE_FLAGS_CLASS_CONSTRUCTOR;
    code_p->status_flags = code_flags;
    code_p->line_info_count = line_info_count;
    code_p->line_info_size = line_info_size;
    code_p->line_info_p = line_info_p;
    code_p->resource_name_p = nullptr;
    if (wide) {
        cbc_uint16_arguments_t *args = (cbc_uint16_arguments_t *)record_p;
        args->stack_limit = context_p->stack_limit;
        args->argument_end = layout.argument_end;
        args->register_end = layout.register_end;
        args->ident_end = layout.ident_end;
        args->const_literal_end = layout.const_literal_end;
        args->literal_end = layout.literal_end;
    } else {
        cbc_uint8_arguments_t *args = (cbc_uint8_arguments_t *)record_p;
        args->stack_limit = (uint8_t)context_p->stack_limit;
        args->argument_end = (uint8_t)layout.argument_end;
        args->register_end = (uint8_t)layout.register_end;
        args->ident_end = (uint8_t)layout.ident_end;
        args->const_literal_end = (uint8_t)layout.const_literal_end;
        args->literal_end = (uint8_t)layout.literal_end;
    }

    // The parse-time line entries, page by page: their order is the order of the statement
    // marks in the code.
    uint32_t copied = 0;
    for (sOvParserPage *page_p = context_p->byte_code.first_p; page_p != nullptr;
         page_p = page_p->next_p) {
        if (page_p->line_info_count == 0) continue;
        // The entries must be in the table before prv_copy_pass runs, because it fills in their
        // offsets there.
        memcpy(line_info_p + copied, page_p->line_info_p,
               page_p->line_info_count * sizeof(sOvLineInfoEntry));
        copied += page_p->line_info_count;
    }

    // Prologue and code.
    uint8_t *dst_p = record_p + header_size + table_size;
    prv_emit_prologue(&post, &layout, dst_p);
    // The prologue writer moves its own copy of dst_p, so the pointer is advanced here by the size
    // measured before.
    dst_p += prologue_size;
    dst_p = prv_copy_pass(&post, dst_p, line_info_p, line_info_count);
    if (needs_final_return) *dst_p++ = CBC_RETURN_WITH_BLOCK;
    // Compares the measured size with what was really written. A change to one of the length
    // functions without its writer shows up here.
    parser_assert((size_t)(dst_p - record_p) == body_size);

    if (post.targets.items_p != nullptr)
        qmem_heap_free_block(post.targets.items_p, post.targets.capacity * 8);
    parser_cbc_stream_free(&context_p->byte_code);
    context_p->byte_code_size = 0;

    // Late strings, now that the byte-code pages are released; then the literal table and
    // the parameter names of a mapped arguments object.
    ecma_value_t *table_p = (ecma_value_t *)(record_p + header_size);
    ecma_value_t *names_p =
        mapped_arguments ? (ecma_value_t *)(record_p + record_size - names_size) : nullptr;
    const uint8_t *source_end_p = context_p->source_end_p;
    uint16_t argument_position = 0;
    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        if (literal_p->status_flags & LEXER_FLAG_LATE_INIT) {
            uint32_t data = literal_p->u.source_data;
            // Undoes the packing of prv_classify_literals: 0x300064 gives distance 100 and length
            // 3. The source text must still be in memory.
            const uint8_t *char_p = source_end_p - (data & PARSER_LATE_INIT_MAX_DISTANCE);
            literal_p->u.value =
                ecma_find_or_create_literal_string(char_p, data >> PARSER_LATE_INIT_LENGTH_SHIFT);
            literal_p->status_flags &= (uint8_t)~LEXER_FLAG_LATE_INIT;
        }
        uint8_t post_class = literal_p->post_class;
        if (post_class == POST_ARG_REGISTER || post_class == POST_ARG_ENVIRONMENT ||
            post_class == POST_ARG_PLACEHOLDER) {
            // The names exist for a mapped arguments object, where the parameters live in the
            // environment and so have string values. A superseded parameter gets an empty entry,
            // which keeps the later names at their positions.
            if (names_p != nullptr)
                names_p[argument_position] =
                    post_class == POST_ARG_PLACEHOLDER ? ECMA_VALUE_EMPTY : literal_p->u.value;
            argument_position++;
        }
        // These classes have no slot in the table; a register index lies below register_end and
        // would lead in front of it.
        if (post_class == POST_DROPPED || post_class == POST_ARG_REGISTER ||
            post_class == POST_ARG_PLACEHOLDER || post_class == POST_REG_VAR ||
            post_class == POST_REG_FUNCTION)
            continue;
        // Functions and regular expressions are stored as compressed pointers to their compiled
        // code, the other literals as their value.
        ecma_value_t entry = post_class == POST_FUNCTION
                                 ? (ecma_value_t)qmem_compress_pointer(literal_p->u.bytecode_p)
                                 : literal_p->u.value;
        table_p[literal_p->prop.index - layout.register_end] = entry;
    }
    // The record refers to itself here without raising refs, which stays at the 1 handed to the
    // caller; a counted reference would keep the record from reaching zero.
    if (layout.self_index != PARSER_INVALID_LITERAL_INDEX)
        table_p[layout.self_index - layout.register_end] = qmem_compress_pointer(record_p);

    return code_p;
}

// Regular-expression matcher: a backtracking interpreter with explicit choice and undo stacks.
//
// Every place the match may later return to is a choice on the choice stack; every change to a
// saved position or counter is recorded on the undo trail while a choice exists. Failing pops the
// top choice, undoes the trail down to its length and resumes there. The native stack stays flat
// however long the subject or deep the pattern is, and both stacks are bounded.
#include "js/engine/re_matcher.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"
#include "js/engine/re_bytecode.h"

#include <algorithm>
#include <cstring>

namespace {

typedef enum : uint8_t {
    RE_CHOICE_ALTERNATIVE,   // pc: the length field of the next alternative
    RE_CHOICE_CONTINUE,      // pc: where to go on
    RE_CHOICE_ITERATE,       // pc: a group's alternatives; aux: group index and capturing bit
    RE_CHOICE_ENTER_GROUP,   // as RE_CHOICE_ITERATE, entering the group afresh
    RE_CHOICE_GREEDY_STEP,   // pc: the iterator; aux: the lowest position to step back to
    RE_CHOICE_LAZY_STEP,     // pc: the iterator; aux: atoms matched so far
    RE_CHOICE_LOOKAHEAD_POS, // pc: the code after the body
    RE_CHOICE_LOOKAHEAD_NEG,
} re_choice_kind_t;

constexpr uint32_t RE_CAPTURING_BIT = 0x80000000u;

bool prv_class_contains(const uint8_t *pc, ecma_char_t c) {
    uint32_t count = re_get_u32(&pc);
    for (uint32_t i = 0; i < count; i++) {
        ecma_char_t from = re_get_u16(&pc);
        ecma_char_t to = re_get_u16(&pc);
        if (c >= from && c <= to) return true;
    }
    return false;
}

// Under ignore case a class matches a character when the character, its canonical form or
// its lower-case form lies in a range, so that [a-z] matches "K" and [Z-a] matches "z".
bool prv_class_matches_by_ranges(const uint8_t *pc, ecma_char_t c, bool ignore_case) {
    if (prv_class_contains(pc, c)) return true;
    if (!ignore_case) return false;
    ecma_char_t canonical = re_canonicalize(c, true);
    if (canonical != c && prv_class_contains(pc, canonical)) return true;
    ecma_char_t lower[LIT_MAXIMUM_OTHER_CASE_LENGTH];
    return lit_char_to_lower_case(c, lower, LIT_MAXIMUM_OTHER_CASE_LENGTH) == 1 && lower[0] != c &&
           prv_class_contains(pc, lower[0]);
}

// The class at pc (its count field) against c: an ASCII character by the class's table of
// them, any other by its ranges.
inline bool prv_class_matches(const uint8_t *pc, ecma_char_t c, bool ignore_case) {
    if (c >= 128) return prv_class_matches_by_ranges(pc, c, ignore_case);
    uint32_t count;
    memcpy(&count, pc, sizeof(count));
    const uint8_t *ascii_p = pc + sizeof(uint32_t) + (size_t)count * 2 * sizeof(ecma_char_t);
    return (ascii_p[c >> 3] & (1u << (c & 7))) != 0;
}

// A one-character atom (character, period or class) at pc against c.
inline bool prv_atom_matches(const uint8_t *pc, ecma_char_t c, bool ignore_case) {
    re_opcode_t opcode = re_get_opcode(&pc);
    switch (opcode) {
    case RE_OP_CHAR:
        return re_canonicalize(c, ignore_case) == re_get_u16(&pc);
    case RE_OP_PERIOD:
        return !lit_char_is_line_terminator(c);
    case RE_OP_CHAR_CLASS:
        return prv_class_matches(pc, c, ignore_case);
    case RE_OP_INV_CHAR_CLASS:
        return !prv_class_matches(pc, c, ignore_case);
    default:
        return false;
    }
}

// Slots of the state array.
struct re_layout_t {
    uint32_t captures;     // saved positions of capturing groups
    uint32_t non_captures; // saved positions of non-capturing groups
    uint32_t capture_counters;
};

class re_matcher_run_t {
  public:
    explicit re_matcher_run_t(re_matcher_ctx_t *ctx_p) : ctx_p_(ctx_p) {
        layout_.captures = ctx_p->captures_count;
        layout_.non_captures = ctx_p->non_captures_count;
        layout_.capture_counters = ctx_p->captures_count / 2;
        ignore_case_ = (ctx_p->flags & RE_FLAG_IGNORE_CASE) != 0;
        multiline_ = (ctx_p->flags & RE_FLAG_MULTILINE) != 0;
    }

    ecma_value_t run(const uint8_t *pc, uint32_t position, uint32_t *end_p);

  private:
    uint32_t start_slot(uint32_t index, bool capturing) const {
        return capturing ? 2 * index : layout_.captures + index;
    }
    uint32_t group_key(uint32_t index, bool capturing) const {
        return capturing ? index : layout_.capture_counters + index;
    }
    uint32_t counter_slot(uint32_t index, bool capturing) const {
        uint32_t base = layout_.captures + layout_.non_captures;
        return capturing ? base + index : base + layout_.capture_counters + index;
    }
    // Inline: most writes happen before any choice exists and need no undo record.
    __attribute__((always_inline)) bool set(uint32_t slot, uint32_t value) {
        uint32_t *state_p = ctx_p_->state_p;
        if (!ctx_p_->choices.empty() && state_p[slot] != value && !record(slot)) return false;
        state_p[slot] = value;
        return true;
    }
    __attribute__((noinline)) bool record(uint32_t slot) {
        if (ctx_p_->trail.size() >= RE_MAX_BACKTRACK_ENTRIES) return false;
        ctx_p_->trail.push_back({slot, ctx_p_->state_p[slot]});
        return true;
    }
    bool push(re_choice_kind_t kind, const uint8_t *pc, uint32_t position, uint32_t aux) {
        if (ctx_p_->choices.size() >= RE_MAX_BACKTRACK_ENTRIES) return false;
        ctx_p_->choices.push_back({pc, position, (uint32_t)ctx_p_->trail.size(), aux, kind});
        return true;
    }
    void undo_to(uint32_t length) {
        while (ctx_p_->trail.size() > length) {
            const re_undo_t &undo = ctx_p_->trail.back();
            ctx_p_->state_p[undo.slot] = undo.value;
            ctx_p_->trail.pop_back();
        }
    }
    // Enters the alternatives list at pc: a choice for the next alternative, then the first.
    bool enter_alternatives(const uint8_t **pc_p, uint32_t position) {
        const uint8_t *pc = *pc_p;
        uint32_t length = re_get_u32(&pc);
        const uint8_t *next_p = pc + length;
        if (*next_p == RE_OP_ALTERNATIVE && !push(RE_CHOICE_ALTERNATIVE, next_p + 1, position, 0))
            return false;
        *pc_p = pc;
        return true;
    }
    // Starts one iteration of a group whose alternatives are at alternatives_p.
    bool start_iteration(const uint8_t **pc_p, const uint8_t *alternatives_p, uint32_t aux,
                         uint32_t position) {
        bool capturing = (aux & RE_CAPTURING_BIT) != 0;
        uint32_t index = aux & ~RE_CAPTURING_BIT;
        if (!set(start_slot(index, capturing), position)) return false;
        // The group's capture of this iteration is not known until the iteration ends, and the
        // groups nested in it capture nothing of this iteration yet.
        if (capturing && !set(2 * index + 1, RE_POSITION_UNSET)) return false;
        uint32_t nested[2];
        memcpy(nested, ctx_p_->nested_captures_p + 8 * group_key(index, capturing), sizeof(nested));
        for (uint32_t group = nested[0]; group < nested[1]; group++) {
            if (!set(2 * group, RE_POSITION_UNSET) || !set(2 * group + 1, RE_POSITION_UNSET))
                return false;
        }
        *pc_p = alternatives_p;
        return enter_alternatives(pc_p, position);
    }
    bool enter_group(const uint8_t **pc_p, const uint8_t *alternatives_p, uint32_t aux,
                     uint32_t position) {
        bool capturing = (aux & RE_CAPTURING_BIT) != 0;
        if (!set(counter_slot(aux & ~RE_CAPTURING_BIT, capturing), 0)) return false;
        return start_iteration(pc_p, alternatives_p, aux, position);
    }
    bool atom_matches(const uint8_t *pc, ecma_char_t c) const {
        return prv_atom_matches(pc, c, ignore_case_);
    }
    bool is_word_char_at(uint32_t position) const {
        return position < ctx_p_->input_length && lit_char_is_word_char(ctx_p_->input_p[position]);
    }

    re_matcher_ctx_t *ctx_p_;
    re_layout_t layout_;
    bool ignore_case_;
    bool multiline_;
};

// Fills the nested-capture ranges of every group (2 per group, zeroed by the caller) by one walk
// over the program: capturing groups are numbered in the order their start opcodes appear.
void prv_find_nested_captures(uint32_t capture_groups, uint32_t *nested_p, const uint8_t *pc) {
    uint32_t next_capture = 1;
    while (true) {
        re_opcode_t opcode = re_get_opcode(&pc);
        if (opcode == RE_OP_EOF) return;
        if (re_opcode_is_group_start(opcode) || re_opcode_is_group_end(opcode)) {
            bool capturing = re_opcode_is_capturing_group(opcode);
            uint32_t index = re_get_u32(&pc);
            uint32_t key = capturing ? index : capture_groups + index;
            if (re_opcode_is_group_end(opcode)) {
                nested_p[2 * key + 1] = next_capture;
                pc += 3 * sizeof(uint32_t); // min, max, back offset
                continue;
            }
            if (capturing) next_capture = index + 1;
            nested_p[2 * key] = next_capture;
            bool skippable =
                opcode != RE_OP_CAPTURE_GROUP_START && opcode != RE_OP_NON_CAPTURE_GROUP_START;
            pc += (skippable ? 4 : 0) + 4; // skip offset, alternatives length
            continue;
        }
        switch (opcode) {
        case RE_OP_CHAR:
            pc += sizeof(ecma_char_t);
            break;
        case RE_OP_SAVE_AT_START:
        case RE_OP_ALTERNATIVE:
        case RE_OP_LOOKAHEAD_POS:
        case RE_OP_LOOKAHEAD_NEG:
        case RE_OP_BACKREFERENCE:
            pc += sizeof(uint32_t);
            break;
        case RE_OP_GREEDY_ITERATOR:
        case RE_OP_NON_GREEDY_ITERATOR:
            pc += 3 * sizeof(uint32_t);
            break;
        case RE_OP_CHAR_CLASS:
        case RE_OP_INV_CHAR_CLASS: {
            uint32_t count = re_get_u32(&pc);
            pc += (size_t)count * 2 * sizeof(ecma_char_t) + RE_CLASS_ASCII_TABLE_SIZE;
            break;
        }
        default:
            break;
        }
    }
}

ecma_value_t prv_stack_exhausted(void) {
    return ecma_raise_range_error("RegExp backtracking limit reached.");
}

// Skips an alternatives list at pc (its length field) and returns what follows it.
const uint8_t *prv_skip_alternatives(const uint8_t *pc) {
    while (true) {
        uint32_t length = re_get_u32(&pc);
        pc += length;
        if (*pc != RE_OP_ALTERNATIVE) return pc;
        pc++;
    }
}

ecma_value_t re_matcher_run_t::run(const uint8_t *pc, uint32_t position, uint32_t *end_p) {
    re_matcher_ctx_t *ctx_p = ctx_p_;
    const ecma_char_t *input_p = ctx_p->input_p;
    const uint32_t length = ctx_p->input_length;
    uint32_t *state_p = ctx_p->state_p;
    ctx_p->choices.clear();
    ctx_p->trail.clear();
    ctx_p->lookaheads.clear();

    while (true) {
        if (ctx_p->step_budget != RE_STEP_BUDGET_NONE && ++ctx_p->steps > ctx_p->step_budget)
            return ecma_raise_range_error("RegExp step budget exhausted.");
        bool ok = true;
        const uint8_t *op_p = pc;
        re_opcode_t opcode = re_get_opcode(&pc);
        switch (opcode) {
        case RE_OP_EOF:
        case RE_OP_SAVE_AND_MATCH:
            state_p[1] = position;
            *end_p = position;
            return ECMA_VALUE_TRUE;
        case RE_OP_SAVE_AT_START:
            ok = set(0, position);
            if (ok && !enter_alternatives(&pc, position)) return prv_stack_exhausted();
            break;
        case RE_OP_ALTERNATIVE:
            // The alternative just run is done: the remaining ones are skipped.
            pc = prv_skip_alternatives(pc);
            break;
        case RE_OP_MATCH: {
            // The end of a lookahead body: the body matched once and is never re-entered.
            if (ctx_p->lookaheads.empty()) {
                ok = false;
                break;
            }
            uint32_t index = ctx_p->lookaheads.back();
            ctx_p->lookaheads.pop_back();
            re_choice_t choice = ctx_p->choices[index];
            ctx_p->choices.resize(index);
            if (choice.kind == RE_CHOICE_LOOKAHEAD_NEG) {
                ok = false;
                break;
            }
            pc = choice.pc;
            position = choice.position;
            break;
        }
        case RE_OP_CHAR:
        case RE_OP_PERIOD:
        case RE_OP_CHAR_CLASS:
        case RE_OP_INV_CHAR_CLASS:
            if (position >= length || !atom_matches(op_p, input_p[position])) {
                ok = false;
                break;
            }
            position++;
            if (opcode == RE_OP_CHAR) {
                pc += sizeof(ecma_char_t);
            } else if (opcode != RE_OP_PERIOD) {
                uint32_t count = re_get_u32(&pc);
                pc += (size_t)count * 2 * sizeof(ecma_char_t) + RE_CLASS_ASCII_TABLE_SIZE;
            }
            break;
        case RE_OP_ASSERT_START:
            ok =
                position == 0 || (multiline_ && lit_char_is_line_terminator(input_p[position - 1]));
            break;
        case RE_OP_ASSERT_END:
            ok = position == length ||
                 (multiline_ && lit_char_is_line_terminator(input_p[position]));
            break;
        case RE_OP_ASSERT_WORD_BOUNDARY:
        case RE_OP_ASSERT_NOT_WORD_BOUNDARY: {
            bool before = position > 0 && is_word_char_at(position - 1);
            bool boundary = before != is_word_char_at(position);
            ok = boundary == (opcode == RE_OP_ASSERT_WORD_BOUNDARY);
            break;
        }
        case RE_OP_LOOKAHEAD_POS:
        case RE_OP_LOOKAHEAD_NEG: {
            const uint8_t *after_p = prv_skip_alternatives(pc) + 1; // past the closing match
            re_choice_kind_t kind =
                opcode == RE_OP_LOOKAHEAD_POS ? RE_CHOICE_LOOKAHEAD_POS : RE_CHOICE_LOOKAHEAD_NEG;
            if (!push(kind, after_p, position, 0)) return prv_stack_exhausted();
            ctx_p->lookaheads.push_back((uint32_t)ctx_p->choices.size() - 1);
            if (!enter_alternatives(&pc, position)) return prv_stack_exhausted();
            break;
        }
        case RE_OP_BACKREFERENCE: {
            uint32_t group = re_get_u32(&pc);
            uint32_t start = state_p[2 * group];
            uint32_t end = state_p[2 * group + 1];
            // An unset or empty capture matches the empty string.
            if (start == RE_POSITION_UNSET || end == RE_POSITION_UNSET || end <= start) break;
            uint32_t size = end - start;
            if (size > length - position) {
                ok = false;
                break;
            }
            for (uint32_t i = 0; i < size && ok; i++) {
                ok = re_canonicalize(input_p[start + i], ignore_case_) ==
                     re_canonicalize(input_p[position + i], ignore_case_);
            }
            if (ok) position += size;
            break;
        }
        case RE_OP_CAPTURE_GROUP_START:
        case RE_OP_CAPTURE_GREEDY_ZERO_GROUP_START:
        case RE_OP_CAPTURE_NON_GREEDY_ZERO_GROUP_START:
        case RE_OP_NON_CAPTURE_GROUP_START:
        case RE_OP_NON_CAPTURE_GREEDY_ZERO_GROUP_START:
        case RE_OP_NON_CAPTURE_NON_GREEDY_ZERO_GROUP_START: {
            bool capturing = re_opcode_is_capturing_group(opcode);
            uint32_t aux = re_get_u32(&pc) | (capturing ? RE_CAPTURING_BIT : 0);
            if (opcode == RE_OP_CAPTURE_GROUP_START || opcode == RE_OP_NON_CAPTURE_GROUP_START) {
                if (!enter_group(&pc, pc, aux, position)) return prv_stack_exhausted();
                break;
            }
            uint32_t skip = re_get_u32(&pc);
            const uint8_t *after_p = pc + skip;
            bool greedy = opcode == RE_OP_CAPTURE_GREEDY_ZERO_GROUP_START ||
                          opcode == RE_OP_NON_CAPTURE_GREEDY_ZERO_GROUP_START;
            if (greedy) {
                if (!push(RE_CHOICE_CONTINUE, after_p, position, 0) ||
                    !enter_group(&pc, pc, aux, position))
                    return prv_stack_exhausted();
            } else {
                if (!push(RE_CHOICE_ENTER_GROUP, pc, position, aux)) return prv_stack_exhausted();
                pc = after_p;
            }
            break;
        }
        case RE_OP_CAPTURE_GREEDY_GROUP_END:
        case RE_OP_CAPTURE_NON_GREEDY_GROUP_END:
        case RE_OP_NON_CAPTURE_GREEDY_GROUP_END:
        case RE_OP_NON_CAPTURE_NON_GREEDY_GROUP_END: {
            bool capturing = re_opcode_is_capturing_group(opcode);
            bool greedy = opcode == RE_OP_CAPTURE_GREEDY_GROUP_END ||
                          opcode == RE_OP_NON_CAPTURE_GREEDY_GROUP_END;
            uint32_t index = re_get_u32(&pc);
            uint32_t min = re_get_u32(&pc);
            uint32_t max = re_get_u32(&pc);
            uint32_t back = re_get_u32(&pc);
            const uint8_t *alternatives_p = pc - back;
            uint32_t aux = index | (capturing ? RE_CAPTURING_BIT : 0);
            uint32_t counter = state_p[counter_slot(index, capturing)];
            // An empty iteration beyond the minimum would loop for ever: it is refused. So is
            // an iteration beyond the maximum (a group quantified {0} is never entered).
            if (counter >= max ||
                (counter >= min && position == state_p[start_slot(index, capturing)])) {
                ok = false;
                break;
            }
            counter++;
            if (!set(counter_slot(index, capturing), counter) ||
                !set(capturing ? 2 * index + 1 : start_slot(index, false), position))
                return prv_stack_exhausted();
            if (counter < min) {
                if (!start_iteration(&pc, alternatives_p, aux, position))
                    return prv_stack_exhausted();
            } else if (counter >= max) {
                // pc is already past the group.
            } else if (greedy) {
                if (!push(RE_CHOICE_CONTINUE, pc, position, 0) ||
                    !start_iteration(&pc, alternatives_p, aux, position))
                    return prv_stack_exhausted();
            } else if (!push(RE_CHOICE_ITERATE, alternatives_p, position, aux)) {
                return prv_stack_exhausted();
            }
            break;
        }
        case RE_OP_GREEDY_ITERATOR:
        case RE_OP_NON_GREEDY_ITERATOR: {
            uint32_t min = re_get_u32(&pc);
            uint32_t max = re_get_u32(&pc);
            uint32_t atom_length = re_get_u32(&pc);
            const uint8_t *atom_p = pc;
            pc += atom_length;
            uint32_t count = 0;
            uint32_t at = position;
            if (opcode == RE_OP_GREEDY_ITERATOR) {
                while (count < max && at < length && atom_matches(atom_p, input_p[at])) {
                    at++;
                    count++;
                }
                if (count < min) {
                    ok = false;
                    break;
                }
                if (count > min && !push(RE_CHOICE_GREEDY_STEP, op_p, at, position + min))
                    return prv_stack_exhausted();
            } else {
                while (count < min && at < length && atom_matches(atom_p, input_p[at])) {
                    at++;
                    count++;
                }
                if (count < min) {
                    ok = false;
                    break;
                }
                if (count < max && !push(RE_CHOICE_LAZY_STEP, op_p, at, count))
                    return prv_stack_exhausted();
            }
            position = at;
            break;
        }
        default:
            ok = false;
            break;
        }
        if (ok) continue;

        // Failure: resume at the most recent choice that can still offer something.
        bool resumed = false;
        while (!resumed) {
            if (ctx_p->choices.empty()) return ECMA_VALUE_FALSE;
            re_choice_t *choice_p = &ctx_p->choices.back();
            undo_to(choice_p->trail_length);
            re_choice_t choice = *choice_p;
            resumed = true;
            switch ((re_choice_kind_t)choice.kind) {
            case RE_CHOICE_ALTERNATIVE:
                ctx_p->choices.pop_back();
                position = choice.position;
                pc = choice.pc;
                if (!enter_alternatives(&pc, position)) return prv_stack_exhausted();
                break;
            case RE_CHOICE_CONTINUE:
                ctx_p->choices.pop_back();
                position = choice.position;
                pc = choice.pc;
                break;
            case RE_CHOICE_ITERATE:
            case RE_CHOICE_ENTER_GROUP:
                ctx_p->choices.pop_back();
                position = choice.position;
                if (!(choice.kind == RE_CHOICE_ITERATE
                          ? start_iteration(&pc, choice.pc, choice.aux, position)
                          : enter_group(&pc, choice.pc, choice.aux, position)))
                    return prv_stack_exhausted();
                break;
            case RE_CHOICE_GREEDY_STEP: {
                // One atom fewer; the entry stays until the minimum is reached.
                position = --choice_p->position;
                if (position == choice.aux) ctx_p->choices.pop_back();
                const uint8_t *iter_p = choice.pc + 1 + 2 * sizeof(uint32_t);
                uint32_t atom_length = re_get_u32(&iter_p);
                pc = iter_p + atom_length;
                break;
            }
            case RE_CHOICE_LAZY_STEP: {
                const uint8_t *iter_p = choice.pc + 1 + sizeof(uint32_t);
                uint32_t max = re_get_u32(&iter_p);
                uint32_t atom_length = re_get_u32(&iter_p);
                if (choice.position >= length || !atom_matches(iter_p, input_p[choice.position])) {
                    ctx_p->choices.pop_back();
                    resumed = false;
                    break;
                }
                position = ++choice_p->position;
                if (++choice_p->aux >= max) ctx_p->choices.pop_back();
                pc = iter_p + atom_length;
                break;
            }
            case RE_CHOICE_LOOKAHEAD_POS:
            case RE_CHOICE_LOOKAHEAD_NEG:
                // The body found no match: a negative lookahead succeeds.
                ctx_p->choices.pop_back();
                ctx_p->lookaheads.pop_back();
                if (choice.kind == RE_CHOICE_LOOKAHEAD_POS) {
                    resumed = false;
                    break;
                }
                position = choice.position;
                pc = choice.pc;
                break;
            }
        }
    }
}

} // namespace

ecma_char_t re_canonicalize(ecma_char_t c, bool ignore_case) {
    if (!ignore_case) return c;
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? (ecma_char_t)(c - ('a' - 'A')) : c;
    ecma_char_t upper[LIT_MAXIMUM_OTHER_CASE_LENGTH];
    if (lit_char_to_upper_case(c, upper, LIT_MAXIMUM_OTHER_CASE_LENGTH) == 1 && upper[0] >= 0x80)
        return upper[0];
    return c;
}

void re_string_to_code_units(const ecma_string_t *string_p, std::vector<ecma_char_t> *out_p) {
    lit_utf8_size_t size;
    uint8_t flags = 0;
    const lit_utf8_byte_t *chars_p = ecma_string_get_chars(string_p, &size, &flags);
    out_p->clear();
    out_p->reserve(size);
    const lit_utf8_byte_t *cursor_p = chars_p;
    const lit_utf8_byte_t *end_p = chars_p + size;
    while (cursor_p < end_p) out_p->push_back(lit_utf8_read_next(&cursor_p));
    ecma_string_free_chars(chars_p, size, flags);
}

ecma_value_t re_match_regexp(re_matcher_ctx_t *ctx_p, const uint8_t *bc_p, uint32_t position,
                             uint32_t *end_p) {
    re_matcher_run_t run(ctx_p);
    return run.run(bc_p, position, end_p);
}

namespace {

// Adds to the set the ASCII characters that the one-character atom at pc matches.
void prv_add_atom_to_start_set(const uint8_t *pc, bool ignore_case, re_start_notes_t *notes_p) {
    for (ecma_char_t c = 0; c < 128; c++) {
        if (prv_atom_matches(pc, c, ignore_case))
            notes_p->ascii[c >> 3] |= (uint8_t)(1u << (c & 7));
    }
}

// The length of a one-character atom at pc (its opcode included).
uint32_t prv_atom_length(const uint8_t *pc) {
    switch (*pc) {
    case RE_OP_CHAR:
        return 1 + sizeof(ecma_char_t);
    case RE_OP_CHAR_CLASS:
    case RE_OP_INV_CHAR_CLASS: {
        const uint8_t *count_p = pc + 1;
        return 1 + sizeof(uint32_t) + re_get_u32(&count_p) * 2 * sizeof(ecma_char_t) +
               RE_CLASS_ASCII_TABLE_SIZE;
    }
    default:
        return 1;
    }
}

// Works out where a match can begin by walking the program from its start along the one path
// every match takes: zero-width assertions are passed over, a group of one alternative entered
// at least once is stepped into, and optional atoms (an iterator of minimum 0) add their
// characters and the walk goes on; the first atom that must match ends the walk with the set
// found. Anything else (alternatives, optional groups, lookaheads, backreferences, a possibly
// empty match) leaves the set open.
void prv_find_start_notes(const uint8_t *pc, uint16_t flags, re_start_notes_t *notes_p) {
    memset(notes_p, 0, sizeof(*notes_p));
    bool ignore_case = (flags & RE_FLAG_IGNORE_CASE) != 0;
    if (*pc != RE_OP_SAVE_AT_START) return;
    pc++;
    uint32_t length = re_get_u32(&pc);
    if (pc[length] == RE_OP_ALTERNATIVE) return;
    bool first = true;
    while (true) {
        re_opcode_t opcode = (re_opcode_t)*pc;
        switch (opcode) {
        case RE_OP_ASSERT_START:
            if (first && !(flags & RE_FLAG_MULTILINE)) notes_p->anchored = 1;
            pc++;
            continue;
        case RE_OP_ASSERT_END:
        case RE_OP_ASSERT_WORD_BOUNDARY:
        case RE_OP_ASSERT_NOT_WORD_BOUNDARY:
            pc++;
            first = false;
            continue;
        case RE_OP_CAPTURE_GROUP_START:
        case RE_OP_NON_CAPTURE_GROUP_START: {
            pc += 1 + sizeof(uint32_t); // the group index
            length = re_get_u32(&pc);
            if (pc[length] == RE_OP_ALTERNATIVE) {
                memset(notes_p->ascii, 0, sizeof(notes_p->ascii));
                return;
            }
            first = false;
            continue;
        }
        case RE_OP_CHAR:
        case RE_OP_PERIOD:
        case RE_OP_CHAR_CLASS:
        case RE_OP_INV_CHAR_CLASS:
            prv_add_atom_to_start_set(pc, ignore_case, notes_p);
            notes_p->filtered = 1;
            return;
        case RE_OP_GREEDY_ITERATOR:
        case RE_OP_NON_GREEDY_ITERATOR: {
            pc++;
            uint32_t min = re_get_u32(&pc);
            pc += sizeof(uint32_t); // max
            uint32_t atom_length = re_get_u32(&pc);
            if (atom_length != prv_atom_length(pc)) break;
            prv_add_atom_to_start_set(pc, ignore_case, notes_p);
            if (min > 0) {
                notes_p->filtered = 1;
                return;
            }
            pc += atom_length;
            first = false;
            continue;
        }
        default:
            break;
        }
        memset(notes_p->ascii, 0, sizeof(notes_p->ascii));
        return;
    }
}

// What one exec works with, kept from run to run so that a match allocates nothing once the
// stacks have grown to what the patterns need. The matcher runs no script, so one run never
// starts inside another.
struct re_exec_scratch_t {
    re_matcher_ctx_t ctx;
    std::vector<uint32_t> state;
};
thread_local re_exec_scratch_t re_exec_scratch;

inline bool prv_may_begin(const re_start_notes_t *notes_p, ecma_char_t c) {
    return c >= 128 || (notes_p->ascii[c >> 3] & (1u << (c & 7))) != 0;
}

} // namespace

void re_class_ascii_table(const uint8_t *pc, bool ignore_case, uint8_t *table_p) {
    memset(table_p, 0, RE_CLASS_ASCII_TABLE_SIZE);
    for (ecma_char_t c = 0; c < 128; c++) {
        if (prv_class_matches_by_ranges(pc, c, ignore_case))
            table_p[c >> 3] = (uint8_t)(table_p[c >> 3] | (1u << (c & 7)));
    }
}

void re_write_notes(const uint8_t *program_p, uint32_t captures_count, uint32_t non_captures_count,
                    uint16_t flags, uint8_t *out_p) {
    re_start_notes_t notes;
    prv_find_start_notes(program_p, flags, &notes);
    memcpy(out_p, &notes, sizeof(notes));
    uint32_t groups = captures_count / 2 + non_captures_count;
    std::vector<uint32_t> nested(2 * (size_t)groups, 0);
    prv_find_nested_captures(captures_count / 2, nested.data(), program_p);
    if (groups != 0) memcpy(out_p + sizeof(notes), nested.data(), nested.size() * sizeof(uint32_t));
}

ecma_value_t re_exec_code_units_in_place(const re_compiled_code_t *code_p,
                                         const ecma_char_t *input_p, uint32_t input_length,
                                         uint32_t start, const uint32_t **captures_pp,
                                         uint64_t step_budget) {
    re_exec_scratch_t &scratch = re_exec_scratch;
    re_matcher_ctx_t &ctx = scratch.ctx;
    ctx.input_p = input_p;
    ctx.input_length = input_length;
    ctx.captures_count = code_p->captures_count;
    ctx.non_captures_count = code_p->non_captures_count;
    ctx.flags = code_p->header.status_flags;
    ctx.step_budget = step_budget;
    ctx.steps = 0;
    const uint8_t *program_p = re_compiled_code_program(code_p);
    ctx.nested_captures_p = re_nested_captures(program_p, code_p->notes_offset);
    const re_start_notes_t *notes_p = re_start_notes(program_p, code_p->notes_offset);
    uint32_t positions = ctx.captures_count + ctx.non_captures_count;
    uint32_t counters = ctx.captures_count / 2 + ctx.non_captures_count;
    if (scratch.state.size() < positions + counters) scratch.state.resize(positions + counters);
    uint32_t *state_p = scratch.state.data();
    ctx.state_p = state_p;
    uint32_t last = input_length;
    if (notes_p->anchored) {
        // Only the subject's start can begin a match.
        if (start > 0) return ECMA_VALUE_FALSE;
        last = 0;
    }
    for (uint32_t index = start; index <= last; index++) {
        if (notes_p->filtered) {
            while (index < input_length && !prv_may_begin(notes_p, input_p[index])) index++;
            if (index >= input_length) break;
        }
        // A few slots each: plain stores cost less than the library's fill.
        for (uint32_t i = 0; i < positions; i++) state_p[i] = RE_POSITION_UNSET;
        for (uint32_t i = positions; i < positions + counters; i++) state_p[i] = 0;
        uint32_t end;
        ecma_value_t result = re_match_regexp(&ctx, program_p, index, &end);
        if (ecma_is_value_false(result)) continue;
        *captures_pp = state_p;
        return result;
    }
    return ECMA_VALUE_FALSE;
}

ecma_value_t re_exec_code_units(const re_compiled_code_t *code_p, const ecma_char_t *input_p,
                                uint32_t input_length, uint32_t start,
                                std::vector<uint32_t> *captures_p, uint64_t step_budget) {
    const uint32_t *captures = nullptr;
    ecma_value_t result =
        re_exec_code_units_in_place(code_p, input_p, input_length, start, &captures, step_budget);
    if (ecma_is_value_true(result)) captures_p->assign(captures, captures + code_p->captures_count);
    return result;
}

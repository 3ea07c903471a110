// Regular-expression compiler: a one-pass recursive parser writing matcher byte code, and the
// cache of compiled records.
#include "js/engine/re_compiler.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_string.h"
#include "js/engine/ecma_value.h"
#include "js/engine/lit_char.h"
#include "js/engine/qmem_heap.h"
#include "js/engine/re_bytecode.h"
#include "js/engine/re_matcher.h"

#include <cstring>
#include <vector>

namespace {

// Quantifiers have no token of their own: they are read together with the atom before them, so one
// that turns up where a token should start is an error.
typedef enum {
    RE_TOK_EOF,
    RE_TOK_CHAR,
    RE_TOK_PERIOD,
    RE_TOK_ALTERNATIVE,
    RE_TOK_ASSERT_START,
    RE_TOK_ASSERT_END,
    RE_TOK_ASSERT_WORD_BOUNDARY,
    RE_TOK_ASSERT_NOT_WORD_BOUNDARY,
    RE_TOK_START_CAPTURE_GROUP,
    RE_TOK_START_NON_CAPTURE_GROUP,
    RE_TOK_START_POS_LOOKAHEAD,
    RE_TOK_START_NEG_LOOKAHEAD,
    RE_TOK_END_GROUP,
    RE_TOK_BACKREFERENCE,
    RE_TOK_CLASS_ESCAPE, // value: the escape letter (d D s S w W)
    RE_TOK_START_CHAR_CLASS,
    RE_TOK_START_INV_CHAR_CLASS,
} re_token_type_t;

// The current token with the quantifier that follows an atom.
struct re_token_t {
    re_token_type_t type;
    // The character, the group number of a backreference or the letter of a class escape; 0 for
    // the other types.
    uint32_t value;
    // The quantifier fields belong to the atom only once re_parse_iterator has run for it; until
    // then they hold what an earlier atom left.
    uint32_t qmin;
    uint32_t qmax;
    bool greedy;
};

// State of one compilation. Positions in the code are kept as offsets into bc, because each append
// or insert may move the block.
struct re_compiler_ctx_t {
    const ecma_char_t *input_start_p;
    const ecma_char_t *input_curr_p;
    const ecma_char_t *input_end_p;
    int32_t groups_count;    // capturing groups of the whole pattern, -1 until counted
    // Starts at 1, so the count before an increment is the index of the next capturing group.
    uint32_t captures_count; // group 0 included
    // Lookaheads and backreferences count here too, because each is wrapped in a non-capturing
    // group of its own.
    uint32_t non_captures_count;
    // Compared with captures_count once the whole pattern is parsed, since a reference may stand
    // before its group.
    uint32_t highest_backref;
    // Groups and lookaheads open at the moment; bounds the recursion of the parser.
    uint32_t depth;
    uint16_t flags;
    re_token_t token;
    re_bytecode_ctx_t bc;
};

// ---- errors ----

ecma_value_t prv_syntax_error(const char *message) {
    // The parse functions hand the returned error value straight up, and the buffer is released in
    // one place, re_compile_bytecode.
    return ecma_raise_syntax_error(message);
}

// Stands for every failed append or insert: the buffer reports just false, so an exhausted heap
// and a program over the record limit end in the same error.
ecma_value_t prv_too_large(void) {
    return ecma_raise_range_error("RegExp too large.");
}

// ---- class escape ranges ----

struct re_range_t {
    // Both ends are inclusive.
    ecma_char_t from;
    ecma_char_t to;
};

constexpr re_range_t RE_RANGES_DIGIT[] = {{0x30, 0x39}};
// The negated escapes need range tables of their own: in a class such as [\Da] the ranges of \D
// are joined with other items, which an inverting opcode for the whole class could not express.
// Each table is the exact complement of its partner over 0 to 0xFFFF, so a change to one must be
// mirrored in the other.
constexpr re_range_t RE_RANGES_NOT_DIGIT[] = {{0, 0x2F}, {0x3A, 0xFFFF}};
constexpr re_range_t RE_RANGES_WORD[] = {{0x30, 0x39}, {0x41, 0x5A}, {0x5F, 0x5F}, {0x61, 0x7A}};
constexpr re_range_t RE_RANGES_NOT_WORD[] = {
    {0, 0x2F}, {0x3A, 0x40}, {0x5B, 0x5E}, {0x60, 0x60}, {0x7B, 0xFFFF}};
constexpr re_range_t RE_RANGES_SPACE[] = {{0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},
                                          {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200A},
                                          {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                          {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
constexpr re_range_t RE_RANGES_NOT_SPACE[] = {{0, 0x08},        {0x0E, 0x1F},     {0x21, 0x9F},
                                              {0xA1, 0x167F},   {0x1681, 0x180D}, {0x180F, 0x1FFF},
                                              {0x200B, 0x2027}, {0x202A, 0x202E}, {0x2030, 0x205E},
                                              {0x2060, 0x2FFF}, {0x3001, 0xFEFE}, {0xFF00, 0xFFFF}};

struct re_class_escape_t {
    ecma_char_t letter;
    const re_range_t *ranges;
    uint32_t count;
};

// Takes the count from the array itself, so a table can grow without a second edit. The argument
// must be an array, not a pointer, for sizeof to work.
#define RE_CLASS_ESCAPE(letter, table)                                                             \
    { letter, table, sizeof(table) / sizeof(table[0]) }
constexpr re_class_escape_t RE_CLASS_ESCAPES[] = {
    RE_CLASS_ESCAPE('d', RE_RANGES_DIGIT), RE_CLASS_ESCAPE('D', RE_RANGES_NOT_DIGIT),
    RE_CLASS_ESCAPE('w', RE_RANGES_WORD),  RE_CLASS_ESCAPE('W', RE_RANGES_NOT_WORD),
    RE_CLASS_ESCAPE('s', RE_RANGES_SPACE), RE_CLASS_ESCAPE('S', RE_RANGES_NOT_SPACE),
};
#undef RE_CLASS_ESCAPE

// Returns null for a letter that is no class escape; prv_parse_class_atom relies on that to tell
// \d from an ordinary escaped character.
const re_class_escape_t *prv_find_class_escape(ecma_char_t letter) {
    for (const re_class_escape_t &escape : RE_CLASS_ESCAPES) {
        if (escape.letter == letter) return &escape;
    }
    return nullptr;
}

// ---- cursor helpers ----

bool prv_at_end(const re_compiler_ctx_t *ctx_p) {
    return ctx_p->input_curr_p >= ctx_p->input_end_p;
}

// The control escapes \f \n \r \t \v, inside classes and out.
bool prv_control_escape(ecma_char_t letter, ecma_char_t *out_p) {
    // The two strings pair up by position: 'r' is at index 2 and so is the carriage return. An
    // entry added to one needs its partner at the same place in the other.
    static const char RE_CONTROL_LETTERS[] = "fnrtv";
    static const char RE_CONTROL_CHARS[] = "\f\n\r\t\v";
    for (uint32_t i = 0; RE_CONTROL_LETTERS[i] != '\0'; i++) {
        if (letter == (ecma_char_t)RE_CONTROL_LETTERS[i]) {
            *out_p = (ecma_char_t)RE_CONTROL_CHARS[i];
            return true;
        }
    }
    return false;
}

// ASCII only, as \c takes no other letters.
bool prv_is_ascii_letter(ecma_char_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads exactly `digits` hex digits after the cursor into *out_p; the cursor moves only on success.
bool prv_read_hex(re_compiler_ctx_t *ctx_p, uint32_t digits, ecma_char_t *out_p) {
    // Checked before the loop, which then can index `digits` units without running past the end.
    if (ctx_p->input_end_p - ctx_p->input_curr_p < (ptrdiff_t)digits) return false;
    uint32_t value = 0;
    for (uint32_t i = 0; i < digits; i++) {
        ecma_char_t c = ctx_p->input_curr_p[i];
        if (!lit_char_is_hex_digit(c)) return false;
        // "0041" runs through 0, 0, 4 and 0x41. With at most four digits the value fits a code
        // unit.
        value = (value << 4) | lit_char_hex_to_int(c);
    }
    ctx_p->input_curr_p += digits;
    *out_p = (ecma_char_t)value;
    return true;
}

// An octal escape of up to three digits starting at the cursor (which holds an octal digit); the
// value stays within one byte, so "\400" is "\40" followed by "0".
ecma_char_t re_parse_octal(re_compiler_ctx_t *ctx_p) {
    // "\377" goes 3, 31, 255 and uses all three digits. Two digits reach at most 63, so the
    // one-byte limit can stop only the third, which then stays at the cursor as the next
    // character.
    uint32_t value = 0;
    for (uint32_t i = 0; i < 3 && !prv_at_end(ctx_p); i++) {
        ecma_char_t c = *ctx_p->input_curr_p;
        if (!lit_char_is_octal_digit(c)) break;
        uint32_t next = value * 8 + (uint32_t)(c - '0');
        if (next > 0xFF) break;
        value = next;
        ctx_p->input_curr_p++;
    }
    return (ecma_char_t)value;
}

// Counts the capturing groups of the whole pattern: every "(" not followed by "?", outside
// classes, escapes skipped.
void prv_count_groups(re_compiler_ctx_t *ctx_p) {
    // Runs at the first decimal escape, and at most once per pattern. It has to look ahead over
    // the whole source because in "\1(a)" the reference comes before its group. For
    // "(a)(?:b)[(]\((c)" the result is 2: the second parenthesis is followed by "?", the third is
    // in a class and the fourth is escaped.
    int32_t count = 0;
    bool in_class = false;
    for (const ecma_char_t *p = ctx_p->input_start_p; p < ctx_p->input_end_p; p++) {
        if (*p == '\\') {
            // Steps over the escaped character, so that "\(" opens no group and "\]" closes no
            // class.
            p++;
        } else if (in_class) {
            if (*p == ']') in_class = false;
        } else if (*p == '[') {
            in_class = true;
        } else if (*p == '(' && (p + 1 >= ctx_p->input_end_p || p[1] != '?')) {
            count++;
        }
    }
    ctx_p->groups_count = count;
}

// ---- quantifiers ----

// A braced quantifier at the cursor ("{"): {n}, {n,} or {n,m}. Returns false for anything else,
// leaving the cursor where it was: such a brace is an ordinary character.
bool prv_parse_brace_quantifier(re_compiler_ctx_t *ctx_p, uint32_t *min_p, uint32_t *max_p) {
    // Digits beyond this many make the brace a character; values saturate at no upper bound.
    constexpr uint32_t RE_QUANTIFIER_MAX_DIGITS = 19;
    // Reads with a pointer of its own, so that each false return leaves the cursor on the brace.
    const ecma_char_t *p = ctx_p->input_curr_p + 1;
    uint32_t values[2] = {0, 0};
    uint32_t digits[2] = {0, 0};
    uint32_t part = 0;
    while (true) {
        if (p >= ctx_p->input_end_p) return false;
        ecma_char_t c = *p++;
        if (c >= '0' && c <= '9') {
            // Leading zeros count as digits too.
            if (++digits[part] > RE_QUANTIFIER_MAX_DIGITS) return false;
            // Widened to 64 bits because a saturated value times ten no longer fits 32. Once
            // saturated, a value stays so for any further digits.
            uint64_t next = (uint64_t)values[part] * 10 + (uint64_t)(c - '0');
            values[part] = next >= RE_ITERATOR_INFINITE ? RE_ITERATOR_INFINITE : (uint32_t)next;
        } else if (c == ',') {
            // Turns down "{,5}" and "{1,2,3}", which are then read as plain characters.
            if (part == 1 || digits[0] == 0) return false;
            part = 1;
        } else if (c == '}') {
            if (digits[0] == 0) return false;
            break;
        } else {
            return false;
        }
    }
    *min_p = values[0];
    *max_p = part == 0 ? values[0] : (digits[1] == 0 ? RE_ITERATOR_INFINITE : values[1]);
    // Reached only with a complete quantifier: {3} gives 3 and 3, {2,5} gives 2 and 5, {2,} gives
    // 2 and no upper bound. A minimum above the maximum passes here and is refused when the code
    // for the quantifier is written.
    ctx_p->input_curr_p = p;
    return true;
}

// The optional quantifier after an atom, stored in the token (1, 1 when there is none).
void re_parse_iterator(re_compiler_ctx_t *ctx_p) {
    // Call it when the cursor is right behind the atom and before re_insert_simple_iterator or
    // re_insert_into_group, which take the quantifier from the token.
    re_token_t *token_p = &ctx_p->token;
    token_p->qmin = 1;
    token_p->qmax = 1;
    token_p->greedy = true;
    if (prv_at_end(ctx_p)) return;
    switch (*ctx_p->input_curr_p) {
    case '*':
        token_p->qmin = 0;
        token_p->qmax = RE_ITERATOR_INFINITE;
        ctx_p->input_curr_p++;
        break;
    case '+':
        token_p->qmax = RE_ITERATOR_INFINITE;
        ctx_p->input_curr_p++;
        break;
    case '?':
        token_p->qmin = 0;
        ctx_p->input_curr_p++;
        break;
    case '{':
        // A brace that is no quantifier leaves 1 and 1 in place; the next token then reads it as a
        // character, so "a{x" is four tokens' worth of source with three characters after "a" read
        // singly.
        if (!prv_parse_brace_quantifier(ctx_p, &token_p->qmin, &token_p->qmax)) return;
        break;
    default:
        return;
    }
    if (!prv_at_end(ctx_p) && *ctx_p->input_curr_p == '?') {
        token_p->greedy = false;
        ctx_p->input_curr_p++;
    }
}

// ---- tokens ----

ecma_value_t re_parse_next_token(re_compiler_ctx_t *ctx_p) {
    // Reads one token and leaves the cursor behind it. A quantifier after an atom stays unread,
    // because the atom's code is written first.
    re_token_t *token_p = &ctx_p->token;
    token_p->value = 0;
    if (prv_at_end(ctx_p)) {
        token_p->type = RE_TOK_EOF;
        return ECMA_VALUE_EMPTY;
    }
    ecma_char_t c = *ctx_p->input_curr_p++;
    switch (c) {
    case '^':
        token_p->type = RE_TOK_ASSERT_START;
        return ECMA_VALUE_EMPTY;
    case '$':
        token_p->type = RE_TOK_ASSERT_END;
        return ECMA_VALUE_EMPTY;
    case '|':
        token_p->type = RE_TOK_ALTERNATIVE;
        return ECMA_VALUE_EMPTY;
    case '.':
        token_p->type = RE_TOK_PERIOD;
        return ECMA_VALUE_EMPTY;
    case ')':
        token_p->type = RE_TOK_END_GROUP;
        return ECMA_VALUE_EMPTY;
    case '(':
        if (prv_at_end(ctx_p)) return prv_syntax_error("Unterminated group");
        // Any "(" without "?" captures; the cursor stays on the first character of the body.
        if (*ctx_p->input_curr_p != '?') {
            token_p->type = RE_TOK_START_CAPTURE_GROUP;
            return ECMA_VALUE_EMPTY;
        }
        ctx_p->input_curr_p++;
        if (prv_at_end(ctx_p)) return prv_syntax_error("Invalid group");
        switch (*ctx_p->input_curr_p++) {
        case ':':
            token_p->type = RE_TOK_START_NON_CAPTURE_GROUP;
            return ECMA_VALUE_EMPTY;
        case '=':
            token_p->type = RE_TOK_START_POS_LOOKAHEAD;
            return ECMA_VALUE_EMPTY;
        case '!':
            token_p->type = RE_TOK_START_NEG_LOOKAHEAD;
            return ECMA_VALUE_EMPTY;
        default:
            return prv_syntax_error("Invalid group");
        }
    case '[':
        if (prv_at_end(ctx_p)) return prv_syntax_error("invalid character class");
        token_p->type = RE_TOK_START_CHAR_CLASS;
        if (*ctx_p->input_curr_p == '^') {
            token_p->type = RE_TOK_START_INV_CHAR_CLASS;
            ctx_p->input_curr_p++;
        }
        return ECMA_VALUE_EMPTY;
    // An atom takes its own quantifier, so one met here has nothing to repeat, as in "*a", "a**"
    // or "^*".
    case '*':
    case '+':
    case '?':
        return prv_syntax_error("Invalid RegExp token.");
    case '{': {
        // prv_parse_brace_quantifier expects the cursor on the brace, so step back first. If it
        // finds a full quantifier, as the second one in "a{2}{3}", there is no atom for it;
        // otherwise "{" is a character and the cursor moves past it again.
        ctx_p->input_curr_p--;
        uint32_t min, max;
        if (prv_parse_brace_quantifier(ctx_p, &min, &max))
            return prv_syntax_error("Invalid RegExp token.");
        ctx_p->input_curr_p++;
        token_p->type = RE_TOK_CHAR;
        token_p->value = c;
        return ECMA_VALUE_EMPTY;
    }
    case '\\':
        break;
    default:
        token_p->type = RE_TOK_CHAR;
        token_p->value = c;
        return ECMA_VALUE_EMPTY;
    }

    // Escapes.
    if (prv_at_end(ctx_p)) return prv_syntax_error("invalid regular experssion");
    // The default for escapes; the cases below that mean something else overwrite it.
    token_p->type = RE_TOK_CHAR;
    c = *ctx_p->input_curr_p++;
    ecma_char_t control;
    if (prv_control_escape(c, &control)) {
        token_p->value = control;
        return ECMA_VALUE_EMPTY;
    }
    switch (c) {
    case 'b':
        token_p->type = RE_TOK_ASSERT_WORD_BOUNDARY;
        return ECMA_VALUE_EMPTY;
    case 'B':
        token_p->type = RE_TOK_ASSERT_NOT_WORD_BOUNDARY;
        return ECMA_VALUE_EMPTY;
    case 'd':
    case 'D':
    case 's':
    case 'S':
    case 'w':
    case 'W':
        token_p->type = RE_TOK_CLASS_ESCAPE;
        // Only the letter is kept; prv_emit_atom looks up the ranges.
        token_p->value = c;
        return ECMA_VALUE_EMPTY;
    case 'c':
        if (!prv_at_end(ctx_p) && prv_is_ascii_letter(*ctx_p->input_curr_p)) {
            // Upper and lower case give the same control character: 'J' is 74 and 'j' is 106, both
            // 10 modulo 32.
            token_p->value = (uint32_t)(*ctx_p->input_curr_p++ % 32);
        } else {
            // Not a control escape: the backslash stands for itself and "c" is read again.
            token_p->value = '\\';
            ctx_p->input_curr_p--;
        }
        return ECMA_VALUE_EMPTY;
    case 'x':
    case 'u': {
        ecma_char_t value;
        // Without enough hex digits the escape is just its letter: "\x4g" yields "x", and "4" and
        // "g" follow as ordinary characters.
        token_p->value = prv_read_hex(ctx_p, c == 'x' ? 2 : 4, &value) ? value : c;
        return ECMA_VALUE_EMPTY;
    }
    case '0':
        // "\0" is the null character only when no digit follows; "\01" is refused.
        if (!prv_at_end(ctx_p) && lit_char_is_decimal_digit(*ctx_p->input_curr_p))
            return prv_syntax_error("RegExp escape pattern error.");
        token_p->value = 0;
        return ECMA_VALUE_EMPTY;
    default:
        break;
    }
    // Other characters stand for themselves, which is how "\." and "\(" become literals.
    if (c < '1' || c > '9') {
        token_p->value = c;
        return ECMA_VALUE_EMPTY;
    }

    // A decimal escape: a backreference when it names one of the pattern's groups; otherwise,
    // as browsers read it, an octal escape or the digit itself.
    constexpr uint32_t RE_DECIMAL_ESCAPE_MAX_DIGITS = 9;
    if (ctx_p->groups_count < 0) prv_count_groups(ctx_p);
    // The first digit has already been consumed, so go back to it; the same position is needed
    // again if the number turns out to be no reference.
    const ecma_char_t *digits_p = ctx_p->input_curr_p - 1;
    uint32_t number = 0;
    uint32_t digits = 0;
    const ecma_char_t *p = digits_p;
    while (p < ctx_p->input_end_p && lit_char_is_decimal_digit(*p)) {
        // Nine digits give at most 999999999, so the sum below cannot overflow 32 bits.
        if (++digits > RE_DECIMAL_ESCAPE_MAX_DIGITS)
            return prv_syntax_error("RegExp escape error: decimal escape too long.");
        number = number * 10 + (uint32_t)(*p - '0');
        p++;
    }
    if (number <= (uint32_t)ctx_p->groups_count) {
        ctx_p->input_curr_p = p;
        token_p->type = RE_TOK_BACKREFERENCE;
        token_p->value = number;
        return ECMA_VALUE_EMPTY;
    }
    // Read the digits afresh. With one group in the pattern, "\12" is no reference and becomes
    // octal 12, character 10; "\18" becomes character 1 followed by "8"; "\8" is the digit "8".
    ctx_p->input_curr_p = digits_p;
    if (lit_char_is_octal_digit(*digits_p)) {
        token_p->value = re_parse_octal(ctx_p);
    } else {
        token_p->value = *ctx_p->input_curr_p++;
    }
    return ECMA_VALUE_EMPTY;
}

// ---- character classes ----

typedef ecma_value_t (*re_char_class_callback_t)(re_compiler_ctx_t *ctx_p, ecma_char_t from,
                                                 ecma_char_t to, uint32_t *count_p);

// The callback that writes ranges to the code buffer. It counts pairs, not characters, and a
// single character arrives as a pair with equal ends. A half-written pair after a failure does not
// matter, because the whole compilation then fails.
ecma_value_t re_append_char_class_range(re_compiler_ctx_t *ctx_p, ecma_char_t from, ecma_char_t to,
                                        uint32_t *count_p) {
    if (!re_append_char(&ctx_p->bc, from) || !re_append_char(&ctx_p->bc, to))
        return prv_too_large();
    (*count_p)++;
    return ECMA_VALUE_EMPTY;
}

// Feeds each range of the escape to the callback, as if it had been spelled out in the brackets.
ecma_value_t prv_append_class_escape(re_compiler_ctx_t *ctx_p, const re_class_escape_t *escape_p,
                                     re_char_class_callback_t append, uint32_t *count_p) {
    for (uint32_t i = 0; i < escape_p->count; i++) {
        ecma_value_t result =
            append(ctx_p, escape_p->ranges[i].from, escape_p->ranges[i].to, count_p);
        if (ecma_is_value_error(result)) return result;
    }
    return ECMA_VALUE_EMPTY;
}

// One item of a class at the cursor: a character (*escape_pp null) or a class escape.
ecma_value_t prv_parse_class_atom(re_compiler_ctx_t *ctx_p, ecma_char_t *char_p,
                                  const re_class_escape_t **escape_pp, const char *end_message) {
    *escape_pp = nullptr;
    // The message comes from the caller because running out of source means different things for
    // the first item and for the one after "-".
    if (prv_at_end(ctx_p)) return prv_syntax_error(end_message);
    ecma_char_t c = *ctx_p->input_curr_p++;
    // Only the backslash is special here: ".", "(" and "[" are plain characters in a class. The
    // caller deals with "]" and "-".
    if (c != '\\') {
        *char_p = c;
        return ECMA_VALUE_EMPTY;
    }
    if (prv_at_end(ctx_p))
        return prv_syntax_error("invalid character class, end of string after '\\'");
    c = *ctx_p->input_curr_p++;
    if (prv_control_escape(c, char_p)) return ECMA_VALUE_EMPTY;
    switch (c) {
    // In a class "\b" is the backspace character, not the word boundary it is outside.
    case 'b':
        *char_p = 8;
        return ECMA_VALUE_EMPTY;
    // Digits are accepted besides letters here: "\c1" is 49 modulo 32, character 17.
    case 'c':
        if (!prv_at_end(ctx_p) && (prv_is_ascii_letter(*ctx_p->input_curr_p) ||
                                   lit_char_is_decimal_digit(*ctx_p->input_curr_p))) {
            *char_p = (ecma_char_t)(*ctx_p->input_curr_p++ % 32);
        } else {
            *char_p = 'c';
        }
        return ECMA_VALUE_EMPTY;
    case 'x':
    case 'u':
        if (!prv_read_hex(ctx_p, c == 'x' ? 2 : 4, char_p)) *char_p = c;
        return ECMA_VALUE_EMPTY;
    default:
        break;
    }
    // There are no backreferences in a class, so "\1" is character 1. The step back lets
    // re_parse_octal see the first digit; "\8" and "\9" are not octal and stand for themselves.
    if (lit_char_is_octal_digit(c)) {
        ctx_p->input_curr_p--;
        *char_p = re_parse_octal(ctx_p);
        return ECMA_VALUE_EMPTY;
    }
    *escape_pp = prv_find_class_escape(c);
    *char_p = c;
    // For "\d" both outputs are set, so callers must look at the escape before the character. For
    // "\-" or "\]" the escape is null and the character counts.
    return ECMA_VALUE_EMPTY;
}

// The items of a class up to its "]" (the cursor is after "[" or "[^"), or the ranges of a class
// escape outside brackets (escape_p set); each range goes to the callback.
ecma_value_t re_parse_char_class(re_compiler_ctx_t *ctx_p, const re_class_escape_t *escape_p,
                                 re_char_class_callback_t append, uint32_t *count_p) {
    // An escape outside brackets has no "]" to search for.
    if (escape_p != nullptr) return prv_append_class_escape(ctx_p, escape_p, append, count_p);
    constexpr const char *RE_CLASS_END = "invalid character class, end of string";
    while (true) {
        if (prv_at_end(ctx_p)) return prv_syntax_error(RE_CLASS_END);
        // Also closes a class whose first item would be "]": "[]" and "[^]" end with a count of 0.
        if (*ctx_p->input_curr_p == ']') {
            ctx_p->input_curr_p++;
            return ECMA_VALUE_EMPTY;
        }
        ecma_char_t from;
        const re_class_escape_t *from_escape_p;
        ecma_value_t result = prv_parse_class_atom(ctx_p, &from, &from_escape_p, RE_CLASS_END);
        if (ecma_is_value_error(result)) return result;

        // A range needs a "-" that is not the last item and two characters around it.
        bool is_range =
            ctx_p->input_end_p - ctx_p->input_curr_p >= 1 && *ctx_p->input_curr_p == '-' &&
            (ctx_p->input_curr_p + 1 >= ctx_p->input_end_p || ctx_p->input_curr_p[1] != ']');
        // In "[a-]" the "-" stands before the "]", so "a" goes out alone and "-" is read as an
        // item in the next round. A "-" at the very end of the pattern does count as a range, so
        // that reading its second item reports the error that names the "-".
        if (!is_range) {
            result = from_escape_p != nullptr
                         ? prv_append_class_escape(ctx_p, from_escape_p, append, count_p)
                         : append(ctx_p, from, from, count_p);
            if (ecma_is_value_error(result)) return result;
            continue;
        }
        ctx_p->input_curr_p++;
        ecma_char_t to;
        const re_class_escape_t *to_escape_p;
        result = prv_parse_class_atom(ctx_p, &to, &to_escape_p,
                                      "invalid character class, end of string after '-'");
        if (ecma_is_value_error(result)) return result;
        if (from_escape_p != nullptr || to_escape_p != nullptr) {
            // A class escape cannot bound a range: both items and the "-" stand for themselves.
            result = from_escape_p != nullptr
                         ? prv_append_class_escape(ctx_p, from_escape_p, append, count_p)
                         : append(ctx_p, from, from, count_p);
            // "[\d-z]" therefore yields three ranges: the digits, "-" and "z".
            if (!ecma_is_value_error(result)) result = append(ctx_p, '-', '-', count_p);
            if (!ecma_is_value_error(result))
                result = to_escape_p != nullptr
                             ? prv_append_class_escape(ctx_p, to_escape_p, append, count_p)
                             : append(ctx_p, to, to, count_p);
            if (ecma_is_value_error(result)) return result;
            continue;
        }
        // Equal ends are fine: "[a-a]" is one character.
        if (from > to) return prv_syntax_error("invalid character class, wrong order");
        result = append(ctx_p, from, to, count_p);
        if (ecma_is_value_error(result)) return result;
    }
}

// ---- code generation ----

// Wraps the code from atom start a in an iterator when the quantifier asks for one.
ecma_value_t re_insert_simple_iterator(re_compiler_ctx_t *ctx_p, uint32_t atom_start) {
    const re_token_t *token_p = &ctx_p->token;
    // Without a quantifier, or with {1}, the atom runs as it stands and costs no extra code.
    if (token_p->qmin == 1 && token_p->qmax == 1) return ECMA_VALUE_EMPTY;
    if (token_p->qmin > token_p->qmax)
        return prv_syntax_error("RegExp quantifier error: min > max.");
    re_bytecode_ctx_t *bc_p = &ctx_p->bc;
    // Ends the atom's code and must come before the measurement, since the stored length includes
    // this byte.
    if (!re_append_opcode(bc_p, RE_OP_MATCH)) return prv_too_large();
    uint32_t atom_length = re_bytecode_length(bc_p) - atom_start;
    // Everything goes in at the same offset, so the fields are inserted last to first and end up
    // as opcode, min, max, length, atom. For "a*" that is 17, 0, no upper bound, 4, then the three
    // bytes of the character and the match opcode: 17 bytes in all.
    if (!re_insert_u32(bc_p, atom_start, atom_length) ||
        !re_insert_u32(bc_p, atom_start, token_p->qmax) ||
        !re_insert_u32(bc_p, atom_start, token_p->qmin) ||
        !re_insert_opcode(bc_p, atom_start,
                          token_p->greedy ? RE_OP_GREEDY_ITERATOR : RE_OP_NON_GREEDY_ITERATOR))
        return prv_too_large();
    return ECMA_VALUE_EMPTY;
}

// Turns the alternatives list written from group start g into a group with the quantifier just
// read: start opcode, index, [skip offset], alternatives, end opcode, index, min, max, back offset.
ecma_value_t re_insert_into_group(re_compiler_ctx_t *ctx_p, uint32_t group_start, uint32_t index,
                                  bool is_capturing) {
    const re_token_t *token_p = &ctx_p->token;
    // Groups do not pass through re_insert_simple_iterator, so the order of the bounds is checked
    // here as well.
    if (token_p->qmin > token_p->qmax)
        return prv_syntax_error("RegExp quantifier error: min > max.");
    re_opcode_t start_opcode, end_opcode;
    if (is_capturing) {
        // A minimum of zero needs a start opcode of its own, because only those opcodes are
        // followed by a skip offset. It also has to tell greedy from non-greedy, a choice the
        // other start opcodes leave to the end opcode.
        start_opcode = token_p->qmin > 0 ? RE_OP_CAPTURE_GROUP_START
                       : token_p->greedy ? RE_OP_CAPTURE_GREEDY_ZERO_GROUP_START
                                         : RE_OP_CAPTURE_NON_GREEDY_ZERO_GROUP_START;
        end_opcode =
            token_p->greedy ? RE_OP_CAPTURE_GREEDY_GROUP_END : RE_OP_CAPTURE_NON_GREEDY_GROUP_END;
    } else {
        start_opcode = token_p->qmin > 0 ? RE_OP_NON_CAPTURE_GROUP_START
                       : token_p->greedy ? RE_OP_NON_CAPTURE_GREEDY_ZERO_GROUP_START
                                         : RE_OP_NON_CAPTURE_NON_GREEDY_ZERO_GROUP_START;
        end_opcode = token_p->greedy ? RE_OP_NON_CAPTURE_GREEDY_GROUP_END
                                     : RE_OP_NON_CAPTURE_NON_GREEDY_GROUP_END;
    }
    re_bytecode_ctx_t *bc_p = &ctx_p->bc;
    constexpr uint32_t RE_GROUP_HEAD_SIZE = 5; // start opcode and index
    // The index goes in before the opcode because both use the same offset. Inner groups that are
    // already finished move along unharmed: their offsets are relative and do not reach across the
    // insertion point.
    if (!re_insert_u32(bc_p, group_start, index) ||
        !re_insert_opcode(bc_p, group_start, start_opcode) || !re_append_opcode(bc_p, end_opcode) ||
        !re_append_u32(bc_p, index) || !re_append_u32(bc_p, token_p->qmin) ||
        !re_append_u32(bc_p, token_p->qmax))
        return prv_too_large();
    // The back offset leads from just after itself to the group's alternatives.
    uint32_t back = re_bytecode_length(bc_p) + 4 - (group_start + RE_GROUP_HEAD_SIZE);
    // The 4 added above is this field, not yet written. For "(a)", counted from the group start,
    // the head takes 5 bytes, the alternative 7 and the end fields 13, so back is 25 + 4 - 5 = 24.
    // Once written, the code ends at 29, and 29 - 24 = 5 is where the alternatives start.
    if (!re_append_u32(bc_p, back)) return prv_too_large();
    if (token_p->qmin == 0) {
        // The skip offset leads from just after itself to the code after the group.
        uint32_t skip = re_bytecode_length(bc_p) - (group_start + RE_GROUP_HEAD_SIZE);
        // Must come last. It moves the alternatives and the end of the group by the same 4 bytes,
        // so the back offset stays right. For "(a)*" skip is 29 - 5 = 24; the field then ends at
        // 9, and 9 + 24 = 33 is the new end of the group.
        if (!re_insert_u32(bc_p, group_start + RE_GROUP_HEAD_SIZE, skip)) return prv_too_large();
    }
    return ECMA_VALUE_EMPTY;
}

// Inserts the length of the alternative written since alt_start in front of it.
bool prv_close_alternative(re_compiler_ctx_t *ctx_p, uint32_t alt_start) {
    // The length is measured before the insert, so it does not count its own four bytes; an empty
    // alternative gets 0. Lookaheads and backreferences use this too, to form a list with one
    // alternative.
    return re_insert_u32(&ctx_p->bc, alt_start, re_bytecode_length(&ctx_p->bc) - alt_start);
}

// Declared ahead because the parser is recursive: this function calls prv_emit_atom, which comes
// back here through prv_parse_group_body.
ecma_value_t re_parse_alternative(re_compiler_ctx_t *ctx_p, bool expect_eof);

// A group body or lookahead body: the alternatives up to ")", then the quantifier after it.
ecma_value_t prv_parse_group_body(re_compiler_ctx_t *ctx_p) {
    // Each level of nesting uses native stack, so the depth is capped before descending. Exactly
    // RE_MAX_GROUP_DEPTH levels are still accepted.
    if (++ctx_p->depth > RE_MAX_GROUP_DEPTH)
        return ecma_raise_range_error("RegExp too deeply nested.");
    ecma_value_t result = re_parse_alternative(ctx_p, false);
    ctx_p->depth--;
    if (ecma_is_value_error(result)) return result;
    // Only now, since the body has been using the same token. From here to re_insert_into_group no
    // other token may be read, or the group's quantifier is lost.
    re_parse_iterator(ctx_p);
    return ECMA_VALUE_EMPTY;
}

ecma_value_t prv_emit_atom(re_compiler_ctx_t *ctx_p) {
    re_bytecode_ctx_t *bc_p = &ctx_p->bc;
    re_token_t *token_p = &ctx_p->token;
    // Where the atom's code begins. Lengths, iterators and group heads are inserted here later; an
    // offset survives the moves of the buffer.
    uint32_t start = re_bytecode_length(bc_p);
    bool ignore_case = (ctx_p->flags & RE_FLAG_IGNORE_CASE) != 0;
    switch (token_p->type) {
    case RE_TOK_CHAR:
        if (!re_append_opcode(bc_p, RE_OP_CHAR) ||
            !re_append_char(bc_p, re_canonicalize((ecma_char_t)token_p->value, ignore_case)))
            return prv_too_large();
        // The atom's code is already written when its quantifier is read, which is why the
        // iterator is inserted in front of it afterwards.
        re_parse_iterator(ctx_p);
        return re_insert_simple_iterator(ctx_p, start);
    case RE_TOK_PERIOD:
        if (!re_append_opcode(bc_p, RE_OP_PERIOD)) return prv_too_large();
        re_parse_iterator(ctx_p);
        return re_insert_simple_iterator(ctx_p, start);
    case RE_TOK_CLASS_ESCAPE:
    case RE_TOK_START_CHAR_CLASS:
    case RE_TOK_START_INV_CHAR_CLASS: {
        // A class escape outside brackets uses the plain class opcode, even \D, \S and \W, whose
        // tables already hold the complement.
        re_opcode_t opcode =
            token_p->type == RE_TOK_START_INV_CHAR_CLASS ? RE_OP_INV_CHAR_CLASS : RE_OP_CHAR_CLASS;
        if (!re_append_opcode(bc_p, opcode)) return prv_too_large();
        const re_class_escape_t *escape_p = token_p->type == RE_TOK_CLASS_ESCAPE
                                                ? prv_find_class_escape((ecma_char_t)token_p->value)
                                                : nullptr;
        uint32_t count = 0;
        ecma_value_t result =
            re_parse_char_class(ctx_p, escape_p, re_append_char_class_range, &count);
        if (ecma_is_value_error(result)) return result;
        // The number of ranges is known only now, so it is slipped in between the opcode and the
        // ranges.
        if (!re_insert_u32(bc_p, start + 1, count)) return prv_too_large();
        uint8_t table[RE_CLASS_ASCII_TABLE_SIZE];
        // Reads the class from its count onwards, so the count must be in place. The address is
        // computed after that insert, which may have moved the block, and the table is built in a
        // local array because adding it may move the block again.
        re_class_ascii_table(bc_p->block_start_p + start + 1, ignore_case, table);
        // Inserting at the end appends. "\d" now takes 1 + 4 + 4 + 16 = 25 bytes.
        if (!re_bytecode_insert(bc_p, re_bytecode_length(bc_p), table, sizeof(table)))
            return prv_too_large();
        re_parse_iterator(ctx_p);
        return re_insert_simple_iterator(ctx_p, start);
    }
    case RE_TOK_START_CAPTURE_GROUP: {
        // Taken before the body is parsed, so groups are numbered by their opening parenthesis: in
        // "((a)b)" the outer one is 1 and the inner one 2.
        uint32_t index = ctx_p->captures_count++;
        ecma_value_t result = prv_parse_group_body(ctx_p);
        if (ecma_is_value_error(result)) return result;
        return re_insert_into_group(ctx_p, start, index, true);
    }
    case RE_TOK_START_NON_CAPTURE_GROUP: {
        // Non-capturing groups are numbered apart from the capturing ones, starting at 0.
        uint32_t index = ctx_p->non_captures_count++;
        ecma_value_t result = prv_parse_group_body(ctx_p);
        if (ecma_is_value_error(result)) return result;
        return re_insert_into_group(ctx_p, start, index, false);
    }
    case RE_TOK_START_POS_LOOKAHEAD:
    case RE_TOK_START_NEG_LOOKAHEAD: {
        // The lookahead is the only alternative of a non-capturing group, so it may be quantified.
        uint32_t index = ctx_p->non_captures_count++;
        // Chosen before the body is parsed, which overwrites the token's type.
        re_opcode_t opcode =
            token_p->type == RE_TOK_START_POS_LOOKAHEAD ? RE_OP_LOOKAHEAD_POS : RE_OP_LOOKAHEAD_NEG;
        if (!re_append_opcode(bc_p, opcode)) return prv_too_large();
        ecma_value_t result = prv_parse_group_body(ctx_p);
        if (ecma_is_value_error(result)) return result;
        // Gives a list with one alternative: its length, the lookahead opcode, the alternatives of
        // the body and the match opcode that ends them. The quantifier read after the ")" is still
        // in the token for the group around it.
        if (!re_append_opcode(bc_p, RE_OP_MATCH) || !prv_close_alternative(ctx_p, start))
            return prv_too_large();
        return re_insert_into_group(ctx_p, start, index, false);
    }
    case RE_TOK_BACKREFERENCE: {
        // A reference becomes the single alternative of a non-capturing group, so "\1*" is
        // repeated by the group opcodes and needs no iterator.
        uint32_t index = ctx_p->non_captures_count++;
        if (token_p->value > ctx_p->highest_backref) ctx_p->highest_backref = token_p->value;
        if (!re_append_opcode(bc_p, RE_OP_BACKREFERENCE) || !re_append_u32(bc_p, token_p->value) ||
            !prv_close_alternative(ctx_p, start))
            return prv_too_large();
        re_parse_iterator(ctx_p);
        return re_insert_into_group(ctx_p, start, index, false);
    }
    // The caller handles the remaining token types itself, so this is reached only if a type is
    // added without a case.
    default:
        return prv_syntax_error("Unexpected RegExp token.");
    }
}

// An alternatives list: u32 length and code of the first alternative, then for each further one
// opcode 16, u32 length and code. Ends at the pattern end (top level) or at ")" (inside a group).
ecma_value_t re_parse_alternative(re_compiler_ctx_t *ctx_p, bool expect_eof) {
    re_bytecode_ctx_t *bc_p = &ctx_p->bc;
    // Start of the current alternative; its length goes in here when it closes.
    uint32_t alt_start = re_bytecode_length(bc_p);
    while (true) {
        ecma_value_t result = re_parse_next_token(ctx_p);
        if (ecma_is_value_error(result)) return result;
        // Means no assertion; no assertion token maps to this opcode.
        re_opcode_t assertion = RE_OP_EOF;
        switch (ctx_p->token.type) {
        case RE_TOK_EOF:
            // The two ends are not interchangeable: the pattern end inside a group is an unclosed
            // "(", and a ")" at the top level has no partner.
            if (!expect_eof) return prv_syntax_error("Unexpected end of pattern.");
            return prv_close_alternative(ctx_p, alt_start) ? ECMA_VALUE_EMPTY : prv_too_large();
        case RE_TOK_END_GROUP:
            if (expect_eof) return prv_syntax_error("Unexpected end of paren.");
            return prv_close_alternative(ctx_p, alt_start) ? ECMA_VALUE_EMPTY : prv_too_large();
        case RE_TOK_ALTERNATIVE:
            if (!prv_close_alternative(ctx_p, alt_start) ||
                !re_append_opcode(bc_p, RE_OP_ALTERNATIVE))
                return prv_too_large();
            // Taken after the opcode, so that the next length lands between the opcode and the
            // code. "a|b" gives length 3, the character "a", opcode 16, length 3, the character
            // "b".
            alt_start = re_bytecode_length(bc_p);
            continue;
        case RE_TOK_ASSERT_START:
            assertion = RE_OP_ASSERT_START;
            break;
        case RE_TOK_ASSERT_END:
            assertion = RE_OP_ASSERT_END;
            break;
        case RE_TOK_ASSERT_WORD_BOUNDARY:
            assertion = RE_OP_ASSERT_WORD_BOUNDARY;
            break;
        case RE_TOK_ASSERT_NOT_WORD_BOUNDARY:
            assertion = RE_OP_ASSERT_NOT_WORD_BOUNDARY;
            break;
        default:
            break;
        }
        if (assertion != RE_OP_EOF) {
            // No quantifier is read after an assertion, so in "^*" the "*" becomes the next token
            // and is refused.
            if (!re_append_opcode(bc_p, assertion)) return prv_too_large();
            continue;
        }
        result = prv_emit_atom(ctx_p);
        if (ecma_is_value_error(result)) return result;
    }
}

// Builds the whole record in one block: header, program, then the matcher's notes. On error the
// code written so far stays in bc for the caller to free.
ecma_value_t prv_compile(re_compiler_ctx_t *ctx_p, ecma_string_t *pattern_p) {
    re_bytecode_ctx_t *bc_p = &ctx_p->bc;
    if (!re_append_opcode(bc_p, RE_OP_SAVE_AT_START)) return prv_too_large();
    ecma_value_t result = re_parse_alternative(ctx_p, true);
    if (ecma_is_value_error(result)) return result;
    // Group 0 is in the count, so references from 1 to count - 1 are valid. Without references the
    // highest is 0 and the test passes.
    if (ctx_p->highest_backref >= ctx_p->captures_count)
        return prv_syntax_error("Invalid backreference.\n");
    if (!re_append_opcode(bc_p, RE_OP_SAVE_AND_MATCH) || !re_append_opcode(bc_p, RE_OP_EOF))
        return prv_too_large();
    // Room for the matcher's notes behind the program, filled in once the record is complete.
    uint32_t notes_offset = re_bytecode_length(bc_p);
    uint32_t groups = ctx_p->captures_count + ctx_p->non_captures_count;
    // Two u32 for each group of either kind, group 0 included, behind the fixed part: "(a)" has 2
    // groups and so 16 bytes. The vector starts out zeroed.
    std::vector<uint8_t> notes(sizeof(re_start_notes_t) + 2 * sizeof(uint32_t) * (size_t)groups);
    if (!re_bytecode_insert(bc_p, notes_offset, notes.data(), notes.size())) return prv_too_large();

    re_compiled_code_t header;
    memset(&header, 0, sizeof(header));
    // The header goes in last, in front of the program. notes_offset counts from the start of the
    // program, so it stays valid.
    if (!re_bytecode_insert(bc_p, 0, &header, sizeof(header))) return prv_too_large();
    // May move the block, so pointers into the record are taken only after it. From here on
    // nothing returns an error.
    re_bytecode_shrink(bc_p);
    re_compiled_code_t *code_p = (re_compiled_code_t *)bc_p->block_start_p;
    size_t capacity = (size_t)(bc_p->block_end_p - bc_p->block_start_p);
    // The size of the block, not of the code, in heap units; a shrink that found no memory leaves
    // it larger than the code needs.
    code_p->header.size = (uint16_t)(capacity >> QMEM_ALIGNMENT_LOG);
    // This reference belongs to the caller of re_compile_bytecode; the cache adds its own.
    code_p->header.refs = 1;
    code_p->header.status_flags = ctx_p->flags;
    // The record keeps the pattern string alive. Taken after the last step that can fail, so the
    // error path has no string to release.
    ecma_ref_ecma_string(pattern_p);
    code_p->pattern = ecma_make_string_value(pattern_p);
    // Twice the context's count: "(a)" has groups 0 and 1 and stores 4. The non-capturing count is
    // stored as it is.
    code_p->captures_count = 2 * ctx_p->captures_count;
    code_p->non_captures_count = ctx_p->non_captures_count;
    code_p->notes_offset = notes_offset;
    uint8_t *program_p = (uint8_t *)(code_p + 1);
    // Written in place, now that the block no longer moves and the counts are set.
    re_write_notes(program_p, code_p->captures_count, code_p->non_captures_count, ctx_p->flags,
                   program_p + notes_offset);
    return ECMA_VALUE_EMPTY;
}

} // namespace

ecma_value_t re_compile_bytecode(const re_compiled_code_t **out_p, ecma_string_t *pattern_p,
                                 uint16_t flags) {
    // Returns a shared record for the pattern, from the cache or freshly compiled. On success the
    // caller owns one reference; on error *out_p stays null and the cache is unchanged by this
    // function.
    quoll_context_t *context_p = quoll_port_get_current_context();
    *out_p = nullptr;
    // RE_CACHE_SIZE, one past the last index, means no empty slot was seen.
    uint32_t empty_slot = RE_CACHE_SIZE;
    for (uint32_t i = 0; i < RE_CACHE_SIZE; i++) {
        re_compiled_code_t *cached_p = (re_compiled_code_t *)context_p->re_cache[i];
        if (cached_p == nullptr) {
            empty_slot = i;
            // Keep looking: a later slot may still hold the pattern.
            continue;
        }
        // Only the flags in the mask have to agree, so a hit may have been compiled with other
        // flags outside it.
        if ((cached_p->header.status_flags & RE_FLAGS_CACHE_MASK) ==
                (flags & RE_FLAGS_CACHE_MASK) &&
            ecma_compare_ecma_strings(ecma_get_string_from_value(cached_p->pattern), pattern_p)) {
            ecma_bytecode_ref(&cached_p->header);
            *out_p = cached_p;
            return ECMA_VALUE_EMPTY;
        }
    }

    // Reused scratch: an out-of-memory end inside the compiler unwinds past this frame, so the
    // code units must not live in a buffer that only this frame would free.
    static thread_local std::vector<ecma_char_t> pattern;
    pattern.clear();
    re_string_to_code_units(pattern_p, &pattern);
    re_compiler_ctx_t ctx;
    // Also gives bc null pointers, which the buffer code takes as an empty buffer with no
    // capacity.
    memset(&ctx, 0, sizeof(ctx));
    ctx.input_start_p = pattern.data();
    ctx.input_curr_p = pattern.data();
    ctx.input_end_p = pattern.data() + pattern.size();
    ctx.groups_count = -1;
    ctx.captures_count = 1;
    ctx.flags = flags;
    ecma_value_t result = prv_compile(&ctx, pattern_p);
    if (ecma_is_value_error(result)) {
        re_bytecode_free(&ctx.bc);
        return result;
    }
    // The block now belongs to the record, so bc must not be freed on this path.
    re_compiled_code_t *code_p = (re_compiled_code_t *)ctx.bc.block_start_p;
    qmem_stats_allocate_byte_code_bytes((size_t)code_p->header.size << QMEM_ALIGNMENT_LOG);

    // Compilation may have run the collector, which only ever empties slots.
    uint32_t slot = empty_slot;
    // The size test comes first because it keeps the index in range. When every slot was taken,
    // slots are replaced in turn, starting again at 0 after the last.
    if (slot == RE_CACHE_SIZE || context_p->re_cache[slot] != nullptr) {
        if (context_p->re_cache_idx >= RE_CACHE_SIZE) context_p->re_cache_idx = 0;
        slot = context_p->re_cache_idx++;
        re_compiled_code_t *old_p = (re_compiled_code_t *)context_p->re_cache[slot];
        // Emptied before the reference is dropped, so the cache does not point to a record that
        // may be freed. Anyone else holding a reference keeps the old record alive.
        context_p->re_cache[slot] = nullptr;
        if (old_p != nullptr) ecma_bytecode_deref(&old_p->header);
    }
    // The second reference, for the cache.
    ecma_bytecode_ref(&code_p->header);
    context_p->re_cache[slot] = code_p;
    *out_p = code_p;
    return ECMA_VALUE_EMPTY;
}

ecma_value_t re_parse_regexp_flags(ecma_string_t *flags_p, uint16_t *out_p) {
    static thread_local std::vector<ecma_char_t> text; // reused scratch, as for the pattern
    text.clear();
    re_string_to_code_units(flags_p, &text);
    // An empty flags string gives 0.
    uint16_t flags = 0;
    for (ecma_char_t c : text) {
        uint16_t flag = c == 'g'   ? RE_FLAG_GLOBAL
                        : c == 'i' ? RE_FLAG_IGNORE_CASE
                        : c == 'm' ? RE_FLAG_MULTILINE
                                   : 0;
        // Unknown letters map to 0 and are refused, as is a repeated flag: "gi" passes, "gg" does
        // not. *out_p is written only on success.
        if (flag == 0 || (flags & flag) != 0) return prv_syntax_error("Invalid RegExp flags.");
        flags |= flag;
    }
    *out_p = flags;
    return ECMA_VALUE_EMPTY;
}

void re_cache_gc(void) {
    quoll_context_t *context_p = quoll_port_get_current_context();
    for (uint32_t i = 0; i < RE_CACHE_SIZE; i++) {
        re_compiled_code_t *cached_p = (re_compiled_code_t *)context_p->re_cache[i];
        // A count of 1 means only the cache still holds the record. Records in use elsewhere stay,
        // as dropping them would free nothing and lose a possible hit.
        if (cached_p == nullptr || cached_p->header.refs != 1) continue;
        context_p->re_cache[i] = nullptr;
        ecma_bytecode_deref(&cached_p->header);
    }
}

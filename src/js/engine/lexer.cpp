// The lexer: tokens of the source text, literal locations, and the parser's literal pool.
#include "js/engine/parser_internal.h"

#include "js/engine/ecma_error.h"
#include "js/engine/ecma_literal_storage.h"
#include "js/engine/ecma_number.h"
#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_strings.h"
#include "js/engine/re_compiler.h"

#include <cstring>

namespace {

// Larger than any code point, so the callers that test cp <= 0xffff also reject undecodable input
// without a separate check.
constexpr uint32_t PRV_INVALID_CHARACTER = 0xffffffffu;
// Decoded literal texts up to this size use a buffer on the native stack.
constexpr uint32_t LEXER_LOCAL_BUFFER_SIZE = 48;

// One row of a keyword table: the spelling and the token type it produces. The length is not
// stored, because the words are grouped by length; a null text ends the table.
struct prv_keyword_t {
    const char *text;
    uint8_t type;
};

// Words must sit in the table for their exact byte length. The lookup compares that many bytes
// without looking at a terminator, so a word in the wrong table would be misread.
const prv_keyword_t k_keywords_2[] = {
    {"do", LEXER_KEYW_DO}, {"if", LEXER_KEYW_IF}, {"in", LEXER_KEYW_IN}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_3[] = {{"for", LEXER_KEYW_FOR}, {"let", LEXER_KEYW_LET},
                                      {"new", LEXER_KEYW_NEW}, {"try", LEXER_KEYW_TRY},
                                      {"var", LEXER_KEYW_VAR}, {nullptr, LEXER_EOS}};
// The words null and true, like false in the next table, are found by the keyword lookup too but
// yield LEXER_LIT_ token types.
const prv_keyword_t k_keywords_4[] = {
    {"case", LEXER_KEYW_CASE}, {"else", LEXER_KEYW_ELSE}, {"enum", LEXER_KEYW_ENUM},
    {"null", LEXER_LIT_NULL},  {"this", LEXER_KEYW_THIS}, {"true", LEXER_LIT_TRUE},
    {"void", LEXER_KEYW_VOID}, {"with", LEXER_KEYW_WITH}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_5[] = {
    {"await", LEXER_KEYW_AWAIT}, {"break", LEXER_KEYW_BREAK}, {"catch", LEXER_KEYW_CATCH},
    {"class", LEXER_KEYW_CLASS}, {"const", LEXER_KEYW_CONST}, {"false", LEXER_LIT_FALSE},
    {"super", LEXER_KEYW_SUPER}, {"throw", LEXER_KEYW_THROW}, {"while", LEXER_KEYW_WHILE},
    {"yield", LEXER_KEYW_YIELD}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_6[] = {
    {"delete", LEXER_KEYW_DELETE}, {"export", LEXER_KEYW_EXPORT}, {"import", LEXER_KEYW_IMPORT},
    {"public", LEXER_KEYW_PUBLIC}, {"return", LEXER_KEYW_RETURN}, {"static", LEXER_KEYW_STATIC},
    {"switch", LEXER_KEYW_SWITCH}, {"typeof", LEXER_KEYW_TYPEOF}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_7[] = {
    {"default", LEXER_KEYW_DEFAULT}, {"extends", LEXER_KEYW_EXTENDS},
    {"finally", LEXER_KEYW_FINALLY}, {"package", LEXER_KEYW_PACKAGE},
    {"private", LEXER_KEYW_PRIVATE}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_8[] = {{"continue", LEXER_KEYW_CONTINUE},
                                      {"debugger", LEXER_KEYW_DEBUGGER},
                                      {"function", LEXER_KEYW_FUNCTION},
                                      {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_9[] = {
    {"interface", LEXER_KEYW_INTERFACE}, {"protected", LEXER_KEYW_PROTECTED}, {nullptr, LEXER_EOS}};
const prv_keyword_t k_keywords_10[] = {{"implements", LEXER_KEYW_IMPLEMENTS},
                                       {"instanceof", LEXER_KEYW_INSTANCEOF},
                                       {nullptr, LEXER_EOS}};

// Indexed by word length minus 2, so "do" is searched in entry 0 and "instanceof" in entry 8. The
// order here and the 2 to 10 length test in prv_parse_identifier must change together.
const prv_keyword_t *const k_keyword_lists[] = {k_keywords_2, k_keywords_3, k_keywords_4,
                                                k_keywords_5, k_keywords_6, k_keywords_7,
                                                k_keywords_8, k_keywords_9, k_keywords_10};

// Columns count from 1 and tab stops lie at 1, 9, 17 and so on. Column 1 gives (8 & ~7) + 1 = 9,
// column 8 gives (15 & ~7) + 1 = 9, and column 9 gives (16 & ~7) + 1 = 17.
inline uint32_t prv_align_column_to_tab(uint32_t column) {
    return ((column + 7) & ~7u) + 1;
}

inline bool prv_is_continuation(uint8_t byte) {
    return (byte & 0xc0) == 0x80;
}

// Decodes one well-formed UTF-8 (or CESU-8) character without reading past the end.
uint32_t prv_decode_char(const uint8_t *p, const uint8_t *end_p, uint32_t *size_p) {
    // The first byte is read before any length test, so p must be below end_p. On failure the size
    // stays 1, which lets a loop that steps over an undecodable byte still make progress.
    uint8_t c = p[0];
    size_t avail = (size_t)(end_p - p);
    *size_p = 1;
    if (c < 0x80) return c;
    if ((c & 0xe0) == 0xc0) {
        // Lead bytes 0xc0 and 0xc1 could only spell values below 0x80, which must use their
        // one-byte form.
        if (c < 0xc2 || avail < 2 || !prv_is_continuation(p[1])) return PRV_INVALID_CHARACTER;
        *size_p = 2;
        return ((uint32_t)(c & 0x1f) << 6) | (p[1] & 0x3f);
    }
    if ((c & 0xf0) == 0xe0) {
        if (avail < 3 || !prv_is_continuation(p[1]) || !prv_is_continuation(p[2]))
            return PRV_INVALID_CHARACTER;
        // Example: the bytes e2 80 a8 give 0x2000 | 0 | 0x28 = 0x2028.
        uint32_t cp = ((uint32_t)(c & 0x0f) << 12) | ((uint32_t)(p[1] & 0x3f) << 6) | (p[2] & 0x3f);
        // Rejects values that fit a shorter sequence. Surrogates, 0xd800 to 0xdfff, are let
        // through, since CESU-8 stores a supplementary character as two of them.
        if (cp < 0x800) return PRV_INVALID_CHARACTER;
        *size_p = 3;
        return cp;
    }
    if ((c & 0xf8) == 0xf0) {
        if (avail < 4 || !prv_is_continuation(p[1]) || !prv_is_continuation(p[2]) ||
            !prv_is_continuation(p[3]))
            return PRV_INVALID_CHARACTER;
        uint32_t cp = ((uint32_t)(c & 0x07) << 18) | ((uint32_t)(p[1] & 0x3f) << 12) |
                      ((uint32_t)(p[2] & 0x3f) << 6) | (p[3] & 0x3f);
        // Four bytes are valid just for supplementary code points: smaller values have a shorter
        // form, and values above the maximum do not exist.
        if (cp < 0x10000 || cp > LIT_UNICODE_CODE_POINT_MAX) return PRV_INVALID_CHARACTER;
        *size_p = 4;
        return cp;
    }
    return PRV_INVALID_CHARACTER;
}

// Matches the three-byte forms of U+2028 and U+2029, which JavaScript treats as line terminators.
// The length test comes first, so p may sit at or near the end of the source.
inline bool prv_is_ls_ps(const uint8_t *p, const uint8_t *end_p) {
    return end_p - p >= 3 && p[0] == 0xe2 && p[1] == 0x80 && (p[2] == 0xa8 || p[2] == 0xa9);
}

// Whether the source at p starts an identifier (a backslash counts: it begins an escape).
bool prv_is_identifier_start(const uint8_t *p, const uint8_t *end_p) {
    if (p >= end_p) return false;
    if (*p == '\\') return true;
    uint32_t size;
    uint32_t cp = prv_decode_char(p, end_p, &size);
    // The range test has to come before the cast, which would otherwise cut a larger code point,
    // or the invalid marker, down to an unrelated 16-bit character.
    return cp <= 0xffff && lit_char_is_identifier_start_character((ecma_char_t)cp);
}

// The counterpart of prv_is_identifier_start for later characters. Returning false at the end of
// the source is what ends the loop in prv_parse_identifier there.
bool prv_is_identifier_part(const uint8_t *p, const uint8_t *end_p) {
    if (p >= end_p) return false;
    if (*p == '\\') return true;
    uint32_t size;
    uint32_t cp = prv_decode_char(p, end_p, &size);
    return cp <= 0xffff && lit_char_is_identifier_part_character((ecma_char_t)cp);
}

// Moves the token position to the given place before raising, for errors that belong to a spot
// other than the token's start, such as an escape inside a string. Callers rely on it not
// returning and carry on as if the check had passed.
[[noreturn]] void prv_raise_at(parser_context_t *context_p, parser_error_t error, uint32_t line,
                               uint32_t column) {
    context_p->token.line = line;
    context_p->token.column = column;
    parser_raise_error(context_p, error);
}

// Skips white space, line terminators and comments; answers whether a line ended.
bool prv_skip_spaces(parser_context_t *context_p) {
    // One loop serves all three modes. A case that consumes input ends in continue; a case that
    // breaks out of the switch leaves the character to the code after it, which stops in plain
    // mode and steps over it in a comment.
    enum { SKIP_SPACES, SKIP_SINGLE_LINE_COMMENT, SKIP_MULTI_LINE_COMMENT } mode = SKIP_SPACES;
    const uint8_t *end_p = context_p->source_end_p;
    bool newline = false;
    uint32_t comment_line = 0, comment_column = 0;

    while (true) {
        const uint8_t *p = context_p->source_p;
        // An unclosed block comment is reported where it opened, not at the end of the source. A
        // single-line comment may end with the source.
        if (p >= end_p) {
            if (mode == SKIP_MULTI_LINE_COMMENT)
                prv_raise_at(context_p, PARSER_ERR_UNTERMINATED_MULTILINE_COMMENT, comment_line,
                             comment_column);
            return newline;
        }
        switch (p[0]) {
        case '\r':
        case '\n':
            // A CR LF pair is consumed as one terminator, so it adds one line and not two.
            context_p->source_p += (p[0] == '\r' && p + 1 < end_p && p[1] == '\n') ? 2 : 1;
            context_p->line++;
            context_p->column = 1;
            // Set inside block comments as well: a comment that spans lines counts as a line end
            // for the token after it.
            newline = true;
            if (mode == SKIP_SINGLE_LINE_COMMENT) mode = SKIP_SPACES;
            continue;
        case '\v':
        case '\f':
        case ' ':
            context_p->source_p++;
            context_p->column++;
            continue;
        case '\t':
            context_p->source_p++;
            context_p->column = prv_align_column_to_tab(context_p->column);
            continue;
        case '/':
            if (mode == SKIP_SPACES && p + 1 < end_p && (p[1] == '*' || p[1] == '/')) {
                if (p[1] == '*') {
                    mode = SKIP_MULTI_LINE_COMMENT;
                    comment_line = context_p->line;
                    comment_column = context_p->column;
                } else {
                    mode = SKIP_SINGLE_LINE_COMMENT;
                }
                context_p->source_p += 2;
                context_p->column += 2;
                continue;
            }
            break;
        case '*':
            if (mode == SKIP_MULTI_LINE_COMMENT && p + 1 < end_p && p[1] == '/') {
                mode = SKIP_SPACES;
                context_p->source_p += 2;
                context_p->column += 2;
                continue;
            }
            break;
        case 0xc2:
            if (p + 1 < end_p && p[1] == 0xa0) { // U+00A0
                context_p->source_p += 2;
                context_p->column++;
                continue;
            }
            break;
        case 0xe2:
            if (prv_is_ls_ps(p, end_p)) { // U+2028, U+2029
                context_p->source_p += 3;
                context_p->line++;
                context_p->column = 1;
                newline = true;
                // These terminators close a single-line comment just as CR and LF do, while a
                // block comment goes on.
                if (mode == SKIP_SINGLE_LINE_COMMENT) mode = SKIP_SPACES;
                continue;
            }
            [[fallthrough]];
        case 0xe1:
        case 0xe3: {
            // The other Unicode space separators: U+1680, U+180E, U+2000 to U+200A, U+202F,
            // U+205F and U+3000.
            uint32_t size;
            // Reached from 0xe2 by fallthrough once U+2028 and U+2029 are ruled out, so the
            // characters accepted here move the column and not the line.
            uint32_t cp = prv_decode_char(p, end_p, &size);
            if (cp <= 0xffff && lit_char_is_white_space((ecma_char_t)cp)) {
                context_p->source_p += size;
                context_p->column++;
                continue;
            }
            break;
        }
        case 0xef:
            if (p + 2 < end_p && p[1] == 0xbb && p[2] == 0xbf) { // U+FEFF
                context_p->source_p += 3;
                context_p->column++;
                continue;
            }
            break;
        default:
            break;
        }
        // In plain mode an unconsumed character is the start of a token, and the cursor stays on
        // it.
        if (mode == SKIP_SPACES) return newline;
        // Inside a comment every character advances one column, whatever its byte length.
        uint32_t size;
        // The result is ignored because comment text need not be valid. An undecodable byte has
        // size 1, so the loop still advances.
        prv_decode_char(p, end_p, &size);
        context_p->source_p += size;
        context_p->column++;
    }
}

// Starts a token: skips spaces unless a look-ahead already did, and records the position.
void prv_begin_token(parser_context_t *context_p) {
    uint8_t flags;
    // A look-ahead may already have moved the cursor over the spaces, and skipping again would
    // find none and lose the line end it saw. LEXER_NEWLINE_AHEAD therefore becomes
    // LEXER_WAS_NEWLINE of the token now starting.
    if (context_p->token.flags & LEXER_NO_SKIP_SPACES) {
        flags = (context_p->token.flags & LEXER_NEWLINE_AHEAD) ? LEXER_WAS_NEWLINE : 0;
    } else {
        flags = prv_skip_spaces(context_p) ? LEXER_WAS_NEWLINE : 0;
    }
    // Overwriting the whole set also drops LEXER_NO_SKIP_SPACES, so the following token skips its
    // own spaces again.
    context_p->token.flags = flags;
    context_p->token.line = context_p->line;
    context_p->token.column = context_p->column;
}

// Answers 0 past the end, which matches no punctuator. A zero byte in the source looks the same,
// so callers that must tell the two apart compare the cursor with the end themselves.
uint8_t prv_peek(parser_context_t *context_p, size_t offset) {
    const uint8_t *p = context_p->source_p + offset;
    return p < context_p->source_end_p ? *p : 0;
}

// Reads n hex digits as one code unit, or raises 8 at the given position.
ecma_char_t prv_hex_to_character(parser_context_t *context_p, const uint8_t *text_p, uint32_t n,
                                 uint32_t line, uint32_t column) {
    ecma_char_t value = 0;
    // The full digit count is checked before the first read, so a truncated escape at the end of
    // the source raises the same error as a wrong digit.
    if (context_p->source_end_p - text_p < (ptrdiff_t)n)
        prv_raise_at(context_p, PARSER_ERR_INVALID_ESCAPE_SEQUENCE, line, column);
    for (uint32_t i = 0; i < n; i++) {
        if (!lit_char_is_hex_digit(text_p[i]))
            prv_raise_at(context_p, PARSER_ERR_INVALID_ESCAPE_SEQUENCE, line, column);
        // Each digit shifts the earlier ones up by four bits: 0041 runs through 0, 0, 4 and 0x41.
        // Four digits fill one 16-bit code unit, so callers must not ask for more.
        value = (ecma_char_t)((value << 4) | lit_char_hex_to_int(text_p[i]));
    }
    return value;
}

// The cursor must be on a character that prv_is_identifier_start accepts, because the loop
// consumes the first one before testing. The length counts decoded bytes while the location points
// at the raw source, so the two agree only when has_escape is false. The context's cursor moves at
// the end, after the checks have passed.
void prv_parse_identifier(parser_context_t *context_p, bool check_keywords) {
    const uint8_t *source_p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    const uint8_t *ident_start_p = source_p;
    uint32_t column = context_p->column;
    size_t length = 0;
    bool has_escape = false;

    context_p->token.type = LEXER_LITERAL;
    context_p->token.literal_is_reserved = 0;

    do {
        if (*source_p == '\\') {
            has_escape = true;
            // Only the six-byte form, a backslash, u and four hex digits, is accepted. The test on
            // the remaining length comes first, so source_p[1] is read within the source.
            if (end_p - source_p < 6 || source_p[1] != 'u')
                prv_raise_at(context_p, PARSER_ERR_INVALID_UNICODE_ESCAPE_SEQUENCE, context_p->line,
                             column);
            ecma_char_t character =
                prv_hex_to_character(context_p, source_p + 2, 4, context_p->line, column);
            // An escape cannot bring in a character that would be illegal when written directly.
            // Nothing measured yet means this is the first character, for which the stricter start
            // rule applies.
            if (length == 0 ? !lit_char_is_identifier_start_character(character)
                            : !lit_char_is_identifier_part_character(character)) {
                prv_raise_at(context_p,
                             length == 0 ? PARSER_ERR_INVALID_IDENTIFIER_START
                                         : PARSER_ERR_INVALID_IDENTIFIER_PART,
                             context_p->line, column);
            }
            length += lit_code_unit_size(character);
            source_p += 6;
            column += 6;
            // In a do-while loop this jumps to the condition, so the character after the escape is
            // still tested.
            continue;
        }
        uint32_t size;
        prv_decode_char(source_p, end_p, &size);
        source_p += size;
        length += size;
        column++;
    } while (prv_is_identifier_part(source_p, end_p));

    // The limit keeps the length within the 16-bit field and within the fixed buffers of
    // lexer_compare_identifier_to_current.
    if (length > PARSER_MAXIMUM_IDENT_LENGTH)
        parser_raise_error(context_p, PARSER_ERR_IDENTIFIER_TOO_LONG);

    // A word spelled with an escape stays an identifier here. Leaving escapes out also makes the
    // byte comparison valid, since only then is the decoded length the raw length. Words outside 2
    // to 10 bytes have no table.
    if (check_keywords && !has_escape && length >= 2 && length <= 10) {
        for (const prv_keyword_t *kw = k_keyword_lists[length - 2]; kw->text != nullptr; kw++) {
            if (memcmp(ident_start_p, kw->text, length) != 0) continue;
            // Depends on the order of the token types: words from this value upward are errors in
            // strict mode, but elsewhere stay ordinary identifiers marked with
            // literal_is_reserved.
            if (kw->type >= LEXER_FIRST_FUTURE_STRICT_RESERVED_WORD) {
                if (context_p->status_flags & PARSER_IS_STRICT)
                    parser_raise_error(context_p, PARSER_ERR_STRICT_IDENT_NOT_ALLOWED);
                context_p->token.literal_is_reserved = 1;
            } else {
                context_p->token.type = kw->type;
            }
            break;
        }
    }

    // Filled in for keyword tokens too, so the spelling of a keyword remains available through the
    // location.
    context_p->token.lit_location.char_p = ident_start_p;
    context_p->token.lit_location.length = (uint16_t)length;
    context_p->token.lit_location.type = LEXER_IDENT_LITERAL;
    context_p->token.lit_location.has_escape = has_escape;
    context_p->source_p = source_p;
    context_p->column = column;
}

// Measures a number without computing it: the location gets the raw text and extra_value tells
// lexer_construct_number_object how to convert it. The cursor must be on a digit, or on a dot
// followed by a digit.
void prv_parse_number(parser_context_t *context_p) {
    const uint8_t *source_p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    bool can_be_float = false;

    context_p->token.type = LEXER_LITERAL;
    context_p->token.literal_is_reserved = 0;
    context_p->token.extra_value = LEXER_NUMBER_DECIMAL;
    context_p->token.lit_location.char_p = source_p;
    context_p->token.lit_location.type = LEXER_NUMBER_LITERAL;
    context_p->token.lit_location.has_escape = 0;

    auto is_digit = [&](const uint8_t *p) { return p < end_p && *p >= '0' && *p <= '9'; };

    // Setting bit 0x20 folds X to x, so both spellings of the prefix match; the exponent test
    // further down does the same for E.
    if (source_p[0] == '0' && source_p + 1 < end_p && (source_p[1] | 0x20) == 'x') {
        context_p->token.extra_value = LEXER_NUMBER_HEXADECIMAL;
        source_p += 2;
        if (source_p >= end_p || !lit_char_is_hex_digit(*source_p))
            parser_raise_error(context_p, PARSER_ERR_INVALID_HEX_DIGIT);
        while (source_p < end_p && lit_char_is_hex_digit(*source_p)) source_p++;
    } else if (source_p[0] == '0' && is_digit(source_p + 1)) {
        // A leading zero followed by a digit means octal, so 08 and 09 fail at once. This check
        // runs before the strict mode one and so decides which error is reported.
        if (source_p[1] >= '8') parser_raise_error(context_p, PARSER_ERR_INVALID_NUMBER);
        context_p->token.extra_value = LEXER_NUMBER_OCTAL;
        if (context_p->status_flags & PARSER_IS_STRICT)
            parser_raise_error(context_p, PARSER_ERR_OCTAL_NUMBER_NOT_ALLOWED);
        source_p++;
        while (source_p < end_p && *source_p >= '0' && *source_p <= '7') source_p++;
        // The octal loop stops at 8 or 9; in 0178 it stops at the 8, and the whole number is
        // rejected instead of being split into 017 and 8.
        if (is_digit(source_p)) parser_raise_error(context_p, PARSER_ERR_INVALID_NUMBER);
    } else {
        while (is_digit(source_p)) source_p++;
        can_be_float = true;
    }

    if (can_be_float) {
        // For .5 the integer loop has consumed nothing and the dot is taken here. Digits after the
        // dot are optional too, so 1. is a complete number.
        if (source_p < end_p && *source_p == '.') {
            source_p++;
            while (is_digit(source_p)) source_p++;
        }
        if (source_p < end_p && (*source_p | 0x20) == 'e') {
            source_p++;
            if (source_p < end_p && (*source_p == '+' || *source_p == '-')) source_p++;
            // Once e is seen the exponent must have a digit: 1e5 and 1e+5 pass, while 1e and 1e+
            // are errors.
            if (!is_digit(source_p)) parser_raise_error(context_p, PARSER_ERR_MISSING_EXPONENT);
            while (is_digit(source_p)) source_p++;
        }
    }

    // A number must not run straight into a name, so 3in is an error and not the number 3 followed
    // by the keyword in.
    if (prv_is_identifier_start(source_p, end_p))
        parser_raise_error(context_p, PARSER_ERR_IDENTIFIER_AFTER_NUMBER);

    size_t length = (size_t)(source_p - context_p->source_p);
    if (length > PARSER_MAXIMUM_IDENT_LENGTH)
        parser_raise_error(context_p, PARSER_ERR_NUMBER_TOO_LONG);

    context_p->token.lit_location.length = (uint16_t)length;
    // Everything accepted above is ASCII, so the byte length is also the number of columns.
    context_p->column += (uint32_t)length;
    context_p->source_p = source_p;
}

// One punctuator at the cursor: its token type and byte length (0 when none matches).
uint8_t prv_punctuator(parser_context_t *context_p, uint32_t *length_p) {
    // The longest match wins: each case tests its longer forms before settling for one byte.
    // Reading ahead near the end of the source gives 0, so the shorter form is chosen there.
    uint8_t c = prv_peek(context_p, 0);
    uint8_t c1 = prv_peek(context_p, 1);
    uint8_t c2 = prv_peek(context_p, 2);
    *length_p = 1;
    switch (c) {
    case '{':
        return LEXER_LEFT_BRACE;
    case '(':
        return LEXER_LEFT_PAREN;
    case '[':
        return LEXER_LEFT_SQUARE;
    case '}':
        return LEXER_RIGHT_BRACE;
    case ')':
        return LEXER_RIGHT_PAREN;
    case ']':
        return LEXER_RIGHT_SQUARE;
    case ';':
        return LEXER_SEMICOLON;
    case ',':
        return LEXER_COMMA;
    case ':':
        return LEXER_COLON;
    case '?':
        return LEXER_QUESTION_MARK;
    case '~':
        return LEXER_BIT_NOT;
    case '.':
        return LEXER_DOT;
    case '<':
        if (c1 == '<') {
            *length_p = c2 == '=' ? 3 : 2;
            return c2 == '=' ? LEXER_ASSIGN_LEFT_SHIFT : LEXER_LEFT_SHIFT;
        }
        if (c1 == '=') {
            *length_p = 2;
            return LEXER_LESS_EQUAL;
        }
        return LEXER_LESS;
    case '>':
        if (c1 == '>') {
            if (c2 == '>') {
                // A fourth byte matters only for this family. Thus >>>= has length 4, >>> has 3,
                // >>= has 3 and >> has 2.
                bool assign = prv_peek(context_p, 3) == '=';
                *length_p = assign ? 4 : 3;
                return assign ? LEXER_ASSIGN_UNS_RIGHT_SHIFT : LEXER_UNS_RIGHT_SHIFT;
            }
            *length_p = c2 == '=' ? 3 : 2;
            return c2 == '=' ? LEXER_ASSIGN_RIGHT_SHIFT : LEXER_RIGHT_SHIFT;
        }
        if (c1 == '=') {
            *length_p = 2;
            return LEXER_GREATER_EQUAL;
        }
        return LEXER_GREATER;
    case '=':
        if (c1 == '=') {
            *length_p = c2 == '=' ? 3 : 2;
            return c2 == '=' ? LEXER_STRICT_EQUAL : LEXER_EQUAL;
        }
        if (c1 == '>') {
            *length_p = 2;
            return LEXER_ARROW;
        }
        return LEXER_ASSIGN;
    case '!':
        if (c1 == '=') {
            *length_p = c2 == '=' ? 3 : 2;
            return c2 == '=' ? LEXER_STRICT_NOT_EQUAL : LEXER_NOT_EQUAL;
        }
        return LEXER_LOGICAL_NOT;
    case '+':
    case '-':
        if (c1 == c) {
            *length_p = 2;
            return c == '+' ? LEXER_INCREASE : LEXER_DECREASE;
        }
        if (c1 == '=') {
            *length_p = 2;
            return c == '+' ? LEXER_ASSIGN_ADD : LEXER_ASSIGN_SUBTRACT;
        }
        return c == '+' ? LEXER_ADD : LEXER_SUBTRACT;
    // A slash is reported as a division here whatever its context. When the parser wants an
    // expression instead, lexer_construct_regexp_object picks up after the LEXER_DIVIDE or
    // LEXER_ASSIGN_DIVIDE token.
    case '*':
    case '/':
    case '%':
    case '^':
        if (c1 == '=') {
            *length_p = 2;
            return c == '*'   ? LEXER_ASSIGN_MULTIPLY
                   : c == '/' ? LEXER_ASSIGN_DIVIDE
                   : c == '%' ? LEXER_ASSIGN_MODULO
                              : LEXER_ASSIGN_BIT_XOR;
        }
        return c == '*'   ? LEXER_MULTIPLY
               : c == '/' ? LEXER_DIVIDE
               : c == '%' ? LEXER_MODULO
                          : LEXER_BIT_XOR;
    case '&':
    case '|':
        if (c1 == c) {
            *length_p = 2;
            return c == '&' ? LEXER_LOGICAL_AND : LEXER_LOGICAL_OR;
        }
        if (c1 == '=') {
            *length_p = 2;
            return c == '&' ? LEXER_ASSIGN_BIT_AND : LEXER_ASSIGN_BIT_OR;
        }
        return c == '&' ? LEXER_BIT_AND : LEXER_BIT_OR;
    // A length of 0 is the failure signal, which prv_scan_token turns into an error; the type
    // returned with it is not used there.
    default:
        *length_p = 0;
        return LEXER_EOS;
    }
}

// Reads the token at the cursor (spaces already skipped).
void prv_scan_token(parser_context_t *context_p) {
    const uint8_t *p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    if (p >= end_p) {
        context_p->token.type = LEXER_EOS;
        return;
    }
    uint8_t c = p[0];
    if (prv_is_identifier_start(p, end_p)) {
        prv_parse_identifier(context_p, true);
        return;
    }
    // Must come before the punctuators, or .5 would be read as a dot followed by the number 5.
    if ((c >= '0' && c <= '9') || (c == '.' && p + 1 < end_p && p[1] >= '0' && p[1] <= '9')) {
        prv_parse_number(context_p);
        return;
    }
    // A closing brace is not in this test and becomes a punctuator. To continue a template after a
    // substitution, lexer_parse_string has to be called directly with the cursor on that brace.
    if (c == '"' || c == '\'' || c == '`') {
        lexer_parse_string(context_p);
        return;
    }
    uint32_t length;
    uint8_t type = prv_punctuator(context_p, &length);
    if (length == 0) parser_raise_error(context_p, PARSER_ERR_INVALID_CHARACTER);
    context_p->token.type = type;
    context_p->source_p += length;
    context_p->column += length;
}

// Whether the identifier get or set at the current token names an accessor: it does unless
// what follows makes it a plain property name.
uint8_t prv_accessor_token(parser_context_t *context_p) {
    // Both words have three bytes, so other lengths leave early without moving the cursor over the
    // spaces that follow.
    if (context_p->token.lit_location.length != 3 || context_p->token.lit_location.has_escape)
        return LEXER_EOS;
    uint8_t type = LEXER_EOS;
    if (lexer_compare_raw_identifier_to_current(context_p, "get"))
        type = LEXER_PROPERTY_GETTER;
    else if (lexer_compare_raw_identifier_to_current(context_p, "set"))
        type = LEXER_PROPERTY_SETTER;
    if (type == LEXER_EOS) return LEXER_EOS;
    // Skipping sets LEXER_NO_SKIP_SPACES, so a line end found here is still passed on to the next
    // token.
    lexer_skip_spaces(context_p);
    uint8_t next = prv_peek(context_p, 0);
    // In {get: 1}, {get() {}}, {get, x} and {get} the word is the property's own name. In {get x()
    // {}} the next character is x, so it announces an accessor.
    if (context_p->source_p >= context_p->source_end_p || next == ':' || next == '(' ||
        next == ',' || next == '}')
        return LEXER_EOS;
    return type;
}

// Appends one code unit in its UTF-8 form and moves the caller's pointer past it. There is no
// bounds check: room for the bytes comes from the length measured earlier.
void prv_write_code_unit(uint8_t **dst_pp, ecma_char_t code_unit) {
    *dst_pp += lit_code_unit_to_utf8(code_unit, *dst_pp);
}

} // namespace

// ---- Tokens ----

void lexer_next_token(parser_context_t *context_p) {
    prv_begin_token(context_p);
    prv_scan_token(context_p);
}

// Moves the cursor to the next token without starting it, so the current token keeps its type,
// position and literal. Repeated calls do nothing because of the flag, which also protects a
// recorded line end from being lost.
void lexer_skip_spaces(parser_context_t *context_p) {
    if (context_p->token.flags & LEXER_NO_SKIP_SPACES) return;
    bool newline = prv_skip_spaces(context_p);
    context_p->token.flags |= LEXER_NO_SKIP_SPACES;
    if (newline) context_p->token.flags |= LEXER_NEWLINE_AHEAD;
}

// Consumes semicolons without producing tokens, so the current token stays as it was. It returns
// with the spaces after the last semicolon skipped; a line end seen before a semicolon is
// forgotten when that semicolon is consumed.
void lexer_skip_empty_statements(parser_context_t *context_p) {
    lexer_skip_spaces(context_p);
    while (context_p->source_p < context_p->source_end_p && *context_p->source_p == ';') {
        lexer_consume_next_character(context_p);
        lexer_skip_spaces(context_p);
    }
}

// Consumes spaces but not the character itself. A caller that accepts the match follows with
// lexer_consume_next_character.
bool lexer_check_next_character(parser_context_t *context_p, uint8_t character) {
    lexer_skip_spaces(context_p);
    return context_p->source_p < context_p->source_end_p && *context_p->source_p == character;
}

// The cursor must be on a one-byte character that is not a line terminator or a tab: neither the
// end of the source nor line changes are handled. The flags are cleared because they describe the
// gap before this character, not the one after it.
void lexer_consume_next_character(parser_context_t *context_p) {
    context_p->source_p++;
    context_p->column++;
    context_p->token.flags &= (uint8_t) ~(LEXER_NO_SKIP_SPACES | LEXER_NEWLINE_AHEAD);
}

// Tells what may follow an arrow function parameter without consuming it: a comma, a closing
// parenthesis or an arrow. LEXER_EOS stands for anything else, not just for the end of the source.
uint8_t lexer_check_arrow(parser_context_t *context_p) {
    lexer_skip_spaces(context_p);
    if (context_p->source_p >= context_p->source_end_p) return LEXER_EOS;
    switch (*context_p->source_p) {
    case ',':
        return LEXER_COMMA;
    case ')':
        return LEXER_RIGHT_PAREN;
    case '=':
        // JavaScript forbids a line end between the parameters and the arrow, so an arrow on a new
        // line is not recognised.
        if (prv_peek(context_p, 1) == '>' && !(context_p->token.flags & LEXER_NEWLINE_AHEAD))
            return LEXER_ARROW;
        return LEXER_EOS;
    default:
        return LEXER_EOS;
    }
}

// Checks and measures a string or one piece of a template without decoding it. The cursor must be
// on the opening quote, the backtick or the brace that closes a substitution. The length is the
// size after decoding and must match what lexer_decode_literal_text writes for every kind of
// escape, because callers size their buffers from it.
void lexer_parse_string(parser_context_t *context_p) {
    const uint8_t *source_p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    uint8_t str_end = *source_p;
    bool is_template = str_end == '`' || str_end == '}';
    // A piece that starts at the brace closing a substitution still ends at a backtick or at the
    // next substitution.
    if (str_end == '}') str_end = '`';
    // The scan works on local copies of the position, and the context is updated at the end.
    // Errors raised without a position therefore still refer to the token's start.
    uint32_t line = context_p->line;
    uint32_t column = context_p->column + 1;
    source_p++;
    const uint8_t *string_start_p = source_p;
    size_t length = 0;
    bool has_escape = false;
    const bool strict = (context_p->status_flags & PARSER_IS_STRICT) != 0;

    while (true) {
        if (source_p >= end_p) parser_raise_error(context_p, PARSER_ERR_UNTERMINATED_STRING);
        uint8_t c = *source_p;
        if (c == str_end) {
            source_p++;
            column++;
            break;
        }
        // Ends this piece just past the opening brace, which is the byte that
        // lexer_template_has_substitution looks for.
        if (is_template && c == '$' && source_p + 1 < end_p && source_p[1] == '{') {
            source_p += 2;
            column += 2;
            break;
        }
        if (c == '\\') {
            uint32_t escape_line = line, escape_column = column;
            source_p++;
            column++;
            if (source_p >= end_p) parser_raise_error(context_p, PARSER_ERR_UNTERMINATED_STRING);
            // Also set for a line continuation: it adds no bytes to the length, but the raw text
            // still differs from the value.
            has_escape = true;
            c = *source_p;
            // A line continuation contributes nothing.
            if (c == '\r' || c == '\n') {
                source_p += (c == '\r' && source_p + 1 < end_p && source_p[1] == '\n') ? 2 : 1;
                line++;
                column = 1;
                continue;
            }
            if (prv_is_ls_ps(source_p, end_p)) {
                source_p += 3;
                line++;
                column = 1;
                continue;
            }
            // A lone \0 is a NUL character, stored in one byte and allowed in strict mode as well.
            // With a digit after it, as in \01, it is left to the octal rule.
            if (c == '0' && !(source_p + 1 < end_p && source_p[1] >= '0' && source_p[1] <= '9')) {
                length++;
                source_p++;
                column++;
                continue;
            }
            if (c >= '0' && c <= '7') {
                if (strict)
                    prv_raise_at(context_p, PARSER_ERR_OCTAL_ESCAPE_NOT_ALLOWED, escape_line,
                                 escape_column);
                uint32_t value = (uint32_t)(c - '0');
                // Two more digits may follow only a first digit of 0 to 3, which keeps the value
                // within 0377, or 255. So \101 is one character, while \477 is \47 followed by a
                // plain 7.
                uint32_t more = c <= '3' ? 2 : 1;
                source_p++;
                column++;
                while (more-- > 0 && source_p < end_p && *source_p >= '0' && *source_p <= '7') {
                    value = value * 8 + (uint32_t)(*source_p - '0');
                    source_p++;
                    column++;
                }
                // Example: \101 runs through 1, 8 and 65, which takes one byte; \351 gives 233,
                // which takes two.
                length += value < 0x80 ? 1 : 2;
                continue;
            }
            if (c == 'x' || c == 'u') {
                uint32_t digits = c == 'x' ? 2 : 4;
                // The digits are validated here, which is why the decoder can ignore the result of
                // its own hex conversion.
                ecma_char_t code_unit = prv_hex_to_character(context_p, source_p + 1, digits,
                                                             escape_line, escape_column);
                length += lit_code_unit_size(code_unit);
                source_p += 1 + digits;
                column += 1 + digits;
                continue;
            }
            // Any other escaped character stands for itself (the single-letter escapes are
            // one byte, like the letter).
        } else if (c == '\r' || c == '\n' || prv_is_ls_ps(source_p, end_p)) {
            if (!is_template) prv_raise_at(context_p, PARSER_ERR_NEWLINE_NOT_ALLOWED, line, column);
            // A template keeps its line terminators, a CR LF pair as two characters.
            uint32_t size = (c == '\r' && source_p + 1 < end_p && source_p[1] == '\n') ? 2
                            : (c == '\r' || c == '\n')                                 ? 1
                                                                                       : 3;
            source_p += size;
            length += size;
            line++;
            column = 1;
            continue;
        } else if (c == '\t') {
            source_p++;
            length++;
            column = prv_align_column_to_tab(column);
            continue;
        }
        uint32_t size;
        uint32_t cp = prv_decode_char(source_p, end_p, &size);
        // Bytes that are not well-formed characters are refused at this point, so the decoder
        // meets only sequences that this scan accepted.
        if (cp == PRV_INVALID_CHARACTER)
            prv_raise_at(context_p, PARSER_ERR_INVALID_CHARACTER, line, column);
        if (size == 4) {
            // Stored as a surrogate pair: two 3-byte sequences.
            length += LIT_CESU8_MAX_BYTES_IN_CODE_POINT;
            // There may be no backslash at all, but the stored form differs from the four source
            // bytes. The flag forces the decoding path and keeps the raw text from being compared
            // or used directly.
            has_escape = true;
        } else {
            length += size;
        }
        source_p += size;
        column++;
    }

    // Must precede the cast below, which would silently cut a longer length to 16 bits.
    if (length > PARSER_MAXIMUM_STRING_LENGTH)
        parser_raise_error(context_p, PARSER_ERR_STRING_TOO_LONG);

    context_p->token.type = is_template ? LEXER_TEMPLATE_LITERAL : LEXER_LITERAL;
    context_p->token.literal_is_reserved = 0;
    context_p->token.lit_location.char_p = string_start_p;
    context_p->token.lit_location.length = (uint16_t)length;
    context_p->token.lit_location.type = LEXER_STRING_LITERAL;
    context_p->token.lit_location.has_escape = has_escape;
    context_p->source_p = source_p;
    context_p->line = line;
    context_p->column = column;
}

// Valid right after lexer_parse_string, while the cursor still stands directly behind the piece:
// the last byte consumed is either the brace of a substitution or the closing backtick. Skipping
// spaces first would make it look at the wrong byte.
bool lexer_template_has_substitution(parser_context_t *context_p) {
    return context_p->source_p[-1] == '{';
}

void lexer_expect_identifier(parser_context_t *context_p, uint8_t literal_type) {
    prv_begin_token(context_p);
    if (prv_is_identifier_start(context_p->source_p, context_p->source_end_p)) {
        // A request for a string literal means a property name, where keywords are allowed. For
        // other types a keyword gets its own token type, misses the test below and ends in the
        // identifier error.
        prv_parse_identifier(context_p, literal_type != LEXER_STRING_LITERAL);
        if (context_p->token.type == LEXER_LITERAL) {
            lexer_construct_literal_object(context_p, &context_p->token.lit_location, literal_type);
            // Strict mode forbids binding eval and arguments. The check follows the construction
            // because that is what classifies the name in lit_object.type.
            if (literal_type == LEXER_IDENT_LITERAL &&
                (context_p->status_flags & PARSER_IS_STRICT) &&
                context_p->lit_object.type != LEXER_LITERAL_OBJECT_ANY) {
                parser_raise_error(context_p,
                                   context_p->lit_object.type == LEXER_LITERAL_OBJECT_EVAL
                                       ? PARSER_ERR_EVAL_NOT_ALLOWED
                                       : PARSER_ERR_ARGUMENTS_NOT_ALLOWED);
            }
            context_p->token.lit_location.type = literal_type;
            return;
        }
    }
    parser_raise_error(context_p, PARSER_ERR_IDENTIFIER_EXPECTED);
}

// Reads a name without keyword lookup and without adding it to the literal pool, so a caller that
// wants a pool entry must construct it. Anything else is scanned as an ordinary token; the spaces
// are already skipped by then.
void lexer_scan_identifier(parser_context_t *context_p, bool property_mode) {
    prv_begin_token(context_p);
    if (!prv_is_identifier_start(context_p->source_p, context_p->source_end_p)) {
        prv_scan_token(context_p);
        return;
    }
    prv_parse_identifier(context_p, false);
    if (property_mode) {
        uint8_t accessor = prv_accessor_token(context_p);
        if (accessor != LEXER_EOS) context_p->token.type = accessor;
    }
}

void lexer_expect_object_literal_id(parser_context_t *context_p, uint8_t mode) {
    prv_begin_token(context_p);
    const uint8_t *p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    if (p >= end_p) parser_raise_error(context_p, PARSER_ERR_PROPERTY_IDENTIFIER_EXPECTED);

    if (prv_is_identifier_start(p, end_p)) {
        prv_parse_identifier(context_p, false);
        // In name-only mode get and set are plain names. In the other modes an accessor returns
        // before any literal is made, since the real property name is still to be read.
        if (mode != LEXER_OBJ_IDENT_ONLY_NAME) {
            uint8_t accessor = prv_accessor_token(context_p);
            if (accessor != LEXER_EOS) {
                context_p->token.type = accessor;
                return;
            }
        }
        if (mode == LEXER_OBJ_IDENT_CLASS) {
            // A class member written static() is a method with that name; otherwise the word is a
            // modifier and the member's name follows it.
            if (lexer_compare_raw_identifier_to_current(context_p, "static") &&
                !lexer_check_next_character(context_p, '(')) {
                context_p->token.type = LEXER_KEYW_STATIC;
                return;
            }
            if (lexer_compare_raw_identifier_to_current(context_p, "constructor")) {
                context_p->token.type = LEXER_CLASS_CONSTRUCTOR;
                return;
            }
        }
        // Property names go into the pool as strings, not as identifiers, so keywords are usable
        // and the name is not treated as a variable reference.
        lexer_construct_literal_object(context_p, &context_p->token.lit_location,
                                       LEXER_STRING_LITERAL);
        return;
    }
    if (*p == '"' || *p == '\'') {
        lexer_parse_string(context_p);
        // A quoted "constructor" names the class constructor just as the bare word does, and no
        // pool entry is made for it.
        if (mode == LEXER_OBJ_IDENT_CLASS &&
            lexer_compare_raw_identifier_to_current(context_p, "constructor")) {
            context_p->token.type = LEXER_CLASS_CONSTRUCTOR;
            return;
        }
        lexer_construct_literal_object(context_p, &context_p->token.lit_location,
                                       LEXER_STRING_LITERAL);
        return;
    }
    // A computed name: the whole expression is parsed here, and on return the current token is the
    // closing square bracket rather than a literal.
    if (*p == '[') {
        context_p->source_p++;
        context_p->column++;
        lexer_next_token(context_p);
        parser_parse_expression(context_p, PARSE_EXPR_NO_COMMA);
        if (context_p->token.type != LEXER_RIGHT_SQUARE)
            parser_raise_error(context_p, PARSER_ERR_RIGHT_SQUARE_EXPECTED);
        return;
    }
    // A closing brace ends the member list, which is possible in these two modes only. In the
    // others it falls through to the error at the end.
    if (*p == '}' && (mode == LEXER_OBJ_IDENT_OBJECT || mode == LEXER_OBJ_IDENT_CLASS)) {
        context_p->token.type = LEXER_RIGHT_BRACE;
        context_p->source_p++;
        context_p->column++;
        return;
    }
    const uint8_t *digit_p = (*p == '.') ? p + 1 : p;
    if (digit_p < end_p && *digit_p >= '0' && *digit_p <= '9') {
        prv_parse_number(context_p);
        // The small number shortcut is switched off because a property name needs a real pool
        // entry in lit_object.
        lexer_construct_number_object(context_p, false, false);
        return;
    }
    parser_raise_error(context_p, PARSER_ERR_PROPERTY_IDENTIFIER_EXPECTED);
}

bool lexer_compare_raw_identifier_to_current(parser_context_t *context_p, const char *word) {
    const lexer_lit_location_t *location_p = &context_p->token.lit_location;
    size_t length = strlen(word);
    // Compares raw bytes, so the token must still be a literal without escapes; a word already
    // turned into a keyword token does not match. The length test precedes the byte comparison,
    // keeping it inside the token's text.
    return context_p->token.type == LEXER_LITERAL &&
           (location_p->type == LEXER_IDENT_LITERAL || location_p->type == LEXER_STRING_LITERAL) &&
           !location_p->has_escape && location_p->length == length &&
           memcmp(location_p->char_p, word, length) == 0;
}

bool lexer_compare_identifier_to_current(parser_context_t *context_p,
                                         const lexer_lit_location_t *left_p) {
    const lexer_lit_location_t *right_p = &context_p->token.lit_location;
    // These are decoded lengths, so a difference settles the answer even when one side contains
    // escapes.
    if (left_p->length != right_p->length) return false;
    if (!left_p->has_escape && !right_p->has_escape)
        return memcmp(left_p->char_p, right_p->char_p, left_p->length) == 0;
    // Identifiers are at most 255 bytes long.
    uint8_t left[PARSER_MAXIMUM_IDENT_LENGTH + 1], right[PARSER_MAXIMUM_IDENT_LENGTH + 1];
    lexer_decode_literal_text(left_p, left);
    lexer_decode_literal_text(right_p, right);
    return memcmp(left, right, left_p->length) == 0;
}

// Writes exactly the number of bytes that the measuring scan counted, with no terminator. The loop
// is driven by the output and not by a closing quote, so each branch must produce what
// lexer_parse_string or prv_parse_identifier added to the length.
void lexer_decode_literal_text(const lexer_lit_location_t *location_p, uint8_t *destination_p) {
    const uint8_t *src_p = location_p->char_p;
    uint8_t *dst_p = destination_p;
    uint8_t *const dst_end_p = destination_p + location_p->length;
    // The text was checked when it was measured; every sequence here is well formed.
    const uint8_t *const src_end_p = src_p + 6 * (size_t)location_p->length + 8;

    while (dst_p < dst_end_p) {
        uint8_t c = *src_p;
        if (c != '\\') {
            uint32_t size;
            uint32_t cp = prv_decode_char(src_p, src_end_p, &size);
            // A supplementary character becomes a surrogate pair: U+1F600 is written as d83d and
            // de00, six bytes from four.
            if (size == 4) {
                dst_p += lit_code_point_to_cesu8(cp, dst_p);
            } else {
                memcpy(dst_p, src_p, size);
                dst_p += size;
            }
            src_p += size;
            continue;
        }
        c = src_p[1];
        src_p += 2;
        switch (c) {
        case '\r':
            // A line continuation writes nothing, and the LF of a CR LF pair must go with it or it
            // would show up in the text.
            if (*src_p == '\n') src_p++;
            continue;
        case '\n':
            continue;
        case 'b':
            *dst_p++ = '\b';
            continue;
        case 'f':
            *dst_p++ = '\f';
            continue;
        case 'n':
            *dst_p++ = '\n';
            continue;
        case 'r':
            *dst_p++ = '\r';
            continue;
        case 't':
            *dst_p++ = '\t';
            continue;
        case 'v':
            *dst_p++ = '\v';
            continue;
        case 'x':
        case 'u': {
            uint32_t digits = c == 'x' ? 2 : 4;
            ecma_char_t code_unit = 0;
            lit_read_code_unit_from_hex(src_p, digits, &code_unit);
            src_p += digits;
            prv_write_code_unit(&dst_p, code_unit);
            continue;
        }
        default:
            break;
        }
        // The second and third bytes of U+2028 or U+2029 remain to be skipped, since the first was
        // consumed with the backslash. This too is a line continuation.
        if (c == 0xe2 && src_p[0] == 0x80 && (src_p[1] == 0xa8 || src_p[1] == 0xa9)) {
            src_p += 2;
            continue;
        }
        if (c >= '0' && c <= '7') {
            uint32_t value = (uint32_t)(c - '0');
            // A NUL escape: \0 not followed by a digit.
            if (!(c == '0' && !(*src_p >= '0' && *src_p <= '9'))) {
                uint32_t more = c <= '3' ? 2 : 1;
                // Takes the same number of digits as the measuring scan. In \1012 the digits 101
                // give 65 and the 2 is copied as an ordinary character on the next pass.
                while (more-- > 0 && *src_p >= '0' && *src_p <= '7')
                    value = value * 8 + (uint32_t)(*src_p++ - '0');
            }
            prv_write_code_unit(&dst_p, (ecma_char_t)value);
            continue;
        }
        // Any other escaped character stands for itself.
        src_p--;
        uint32_t size;
        // The step back puts the cursor on the escaped character's first byte, so a multi-byte
        // character after a backslash is copied whole.
        uint32_t cp = prv_decode_char(src_p, src_end_p, &size);
        if (size == 4) {
            dst_p += lit_code_point_to_cesu8(cp, dst_p);
        } else {
            memcpy(dst_p, src_p, size);
            dst_p += size;
        }
        src_p += size;
    }
}

// ---- Literal pool ----

void lexer_construct_literal_object(parser_context_t *context_p,
                                    const lexer_lit_location_t *location_p, uint8_t literal_type) {
    // Finds or adds the pool entry for this text and reports it through lit_object. Text without
    // escapes is used directly from the source; other text is decoded first, because entries are
    // matched by their decoded bytes.
    const uint8_t *char_p = location_p->char_p;
    uint32_t length = location_p->length;
    uint8_t local_buffer[LEXER_LOCAL_BUFFER_SIZE];
    bool decoded = location_p->has_escape && length > 0;

    if (decoded) {
        uint8_t *buffer_p = local_buffer;
        // Longer text needs an allocated buffer. Its address and size are kept in the context
        // because an error raised below does not come back to the release near the end of this
        // function.
        if (length > LEXER_LOCAL_BUFFER_SIZE) {
            uint32_t size = (uint32_t)qmem_align(length);
            buffer_p = (uint8_t *)parser_malloc_local(context_p, size);
            context_p->allocated_buffer_p = buffer_p;
            context_p->allocated_buffer_size = size;
        }
        lexer_decode_literal_text(location_p, buffer_p);
        char_p = buffer_p;
    }

    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    // The index of a literal is its position in the list, counted during the walk. Removing or
    // reordering entries would break indexes that were already handed out.
    uint16_t index = 0;
    bool found = false;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        // The type is part of the key, so the same text used as an identifier and as a string has
        // two entries.
        if (literal_p->type == literal_type && literal_p->prop.length == length &&
            memcmp(literal_p->u.char_p, char_p, length) == 0) {
            literal_p->status_flags &= (uint8_t)~LEXER_FLAG_UNUSED_IDENT;
            found = true;
            break;
        }
        index++;
    }

    if (!found) {
        // Tested before the append, so a full pool raises an error without gaining an entry that
        // has no index.
        if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
            parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
        // The pool entry exists before the decoded copy is made, so that running out of
        // memory for the copy leaves nothing the error unwinding cannot reach.
        literal_p = (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
        literal_p->u.char_p = char_p;
        literal_p->prop.length = (uint16_t)length;
        literal_p->type = literal_type;
        // The flag says the entry does not own its text. That holds for source text and, for
        // decoded text, until the heap copy is in place; clearing it earlier would pass off the
        // temporary buffer as owned memory.
        literal_p->status_flags = LEXER_FLAG_SOURCE_PTR;
        literal_p->post_class = 0;
        if (decoded) {
            // Decoded text is copied to the heap; plain text stays in the source.
            uint8_t *copy_p = (uint8_t *)parser_malloc(context_p, length);
            memcpy(copy_p, char_p, length);
            literal_p->u.char_p = copy_p;
            literal_p->status_flags = 0;
        }
        // The count before the increment is the position of the entry just appended.
        index = context_p->literal_count++;
    }

    if (context_p->allocated_buffer_p != nullptr) {
        parser_free_local(context_p->allocated_buffer_p, context_p->allocated_buffer_size);
        context_p->allocated_buffer_p = nullptr;
    }

    context_p->lit_object.literal_p = literal_p;
    context_p->lit_object.index = index;
    context_p->lit_object.type = LEXER_LITERAL_OBJECT_ANY;

    // The rest concerns variable names only; a string with the text eval or arguments has no
    // special meaning.
    if (literal_type != LEXER_IDENT_LITERAL) return;
    // Inside a with block a name may refer to a property of the scope object, so the identifier is
    // marked against register storage.
    if (context_p->status_flags & PARSER_INSIDE_WITH)
        literal_p->status_flags |= LEXER_FLAG_NO_REG_STORE;
    // Reads the text through the entry and not through char_p, which may point into the buffer
    // released just above.
    if (length == 9 && memcmp(literal_p->u.char_p, "arguments", 9) == 0) {
        context_p->lit_object.type = LEXER_LITERAL_OBJECT_ARGUMENTS;
        // Merely naming arguments makes the function request the object and a lexical environment,
        // unless its flags say that it is not needed.
        if (!(context_p->status_flags & PARSER_ARGUMENTS_NOT_NEEDED)) {
            context_p->status_flags |= PARSER_ARGUMENTS_NEEDED | PARSER_LEXICAL_ENV_NEEDED;
            literal_p->status_flags |= LEXER_FLAG_NO_REG_STORE;
        }
    } else if (length == 4 && memcmp(literal_p->u.char_p, "eval", 4) == 0) {
        context_p->lit_object.type = LEXER_LITERAL_OBJECT_EVAL;
    }
}

// Converts the current number token. A true result means the value is small enough to be embedded
// in an instruction: lit_object.index holds the number itself and the pool is not touched. A false
// result means lit_object names a pool entry.
bool lexer_construct_number_object(parser_context_t *context_p, bool push_number_allowed,
                                   bool is_negative_number) {
    const lexer_lit_location_t *location_p = &context_p->token.lit_location;
    double number;
    if (context_p->token.extra_value == LEXER_NUMBER_OCTAL) {
        number = 0;
        // Starts after the leading zero: 017 runs through 1 and then 1 * 8 + 7 = 15.
        for (uint32_t i = 1; i < location_p->length; i++)
            number = number * 8 + (double)(location_p->char_p[i] - '0');
    } else {
        number = ecma_utf8_string_to_number(location_p->char_p, location_p->length);
    }

    // The range tests must precede the cast, which is undefined for a double outside the target
    // type. Comparing with the cast value then rejects fractions such as 1.5. Negative zero goes
    // to the pool, because the integer form cannot carry its sign. For other negative numbers the
    // index is the magnitude and the sign is left to the caller.
    if (push_number_allowed && number >= 0 && number <= CBC_PUSH_NUMBER_BYTE_RANGE_END &&
        number == (double)(uint32_t)number && !(number == 0 && is_negative_number)) {
        context_p->lit_object.index = (uint16_t)number;
        return true;
    }

    if (is_negative_number) number = -number;
    ecma_value_t value = ecma_find_or_create_literal_number(number);

    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    uint16_t index = 0;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        // Compares engine values and not doubles, so finding a repeated number depends on equal
        // numbers yielding the same value from the call above.
        if (literal_p->type == LEXER_NUMBER_LITERAL && literal_p->u.value == value) {
            context_p->lit_object.literal_p = literal_p;
            context_p->lit_object.index = index;
            context_p->lit_object.type = LEXER_LITERAL_OBJECT_ANY;
            return false;
        }
        index++;
    }

    if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
        parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
    literal_p = (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
    literal_p->u.value = value;
    literal_p->prop.length = 0;
    literal_p->type = LEXER_NUMBER_LITERAL;
    literal_p->status_flags = 0;
    literal_p->post_class = 0;
    context_p->lit_object.literal_p = literal_p;
    context_p->lit_object.index = context_p->literal_count++;
    context_p->lit_object.type = LEXER_LITERAL_OBJECT_ANY;
    return false;
}

// Rewrites the pending instruction, which must be a number push, into one that pushes a pool
// literal. An opcode not matched by the first two tests is taken as a negative number without a
// further check.
void lexer_convert_push_number_to_push_literal(parser_context_t *context_p) {
    uint16_t opcode = context_p->last_cbc_opcode;
    // An extended opcode here already combines a literal push with the number push, so the result
    // must push two literals.
    bool two_literals = !parser_is_basic_opcode(opcode);
    int32_t value;
    if (opcode == CBC_PUSH_NUMBER_0 ||
        opcode == parser_to_ext_opcode(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_0)) {
        value = 0;
    } else if (opcode == CBC_PUSH_NUMBER_POS_BYTE ||
               opcode == parser_to_ext_opcode(CBC_EXT_PUSH_LITERAL_PUSH_NUMBER_POS_BYTE)) {
        // Zero has its own opcode, so the operand is stored reduced by one: 0 stands for 1 and 9
        // for 10. The negative form below mirrors this, with 0 for -1 and 9 for -10.
        value = (int32_t)context_p->last_cbc.value + 1;
    } else {
        value = -(int32_t)context_p->last_cbc.value - 1;
    }
    ecma_value_t literal_value = ecma_make_integer_value(value);

    parser_list_iterator_t iterator;
    parser_list_iterator_init(&context_p->literal_pool, &iterator);
    lexer_literal_t *literal_p;
    uint16_t index = 0;
    while ((literal_p = (lexer_literal_t *)parser_list_iterator_next(&iterator)) != nullptr) {
        if (literal_p->type == LEXER_NUMBER_LITERAL && literal_p->u.value == literal_value) break;
        index++;
    }
    // The walk ends with a null pointer when nothing matched, and only then is a new entry made
    // and the index replaced.
    if (literal_p == nullptr) {
        if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
            parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
        literal_p = (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
        literal_p->u.value = literal_value;
        literal_p->prop.length = 0;
        literal_p->type = LEXER_NUMBER_LITERAL;
        literal_p->status_flags = 0;
        literal_p->post_class = 0;
        index = context_p->literal_count++;
    }

    if (two_literals) {
        context_p->last_cbc_opcode = CBC_PUSH_TWO_LITERALS;
        // The number's index goes into value as the second operand; literal_index is left alone
        // and keeps the first literal.
        context_p->last_cbc.value = index;
    } else {
        context_p->last_cbc_opcode = CBC_PUSH_LITERAL;
        context_p->last_cbc.literal_index = index;
    }
    context_p->last_cbc.literal_type = LEXER_NUMBER_LITERAL;
    context_p->last_cbc.literal_object_type = LEXER_LITERAL_OBJECT_ANY;
}

uint16_t lexer_construct_function_object(parser_context_t *context_p, uint32_t extra_status_flags) {
    if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
        parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
    // A function nested in a with block, or in code that already resolves bases for calls,
    // inherits that need, so it passes down through all nesting levels.
    if (context_p->status_flags & (PARSER_RESOLVE_BASE_FOR_CALLS | PARSER_INSIDE_WITH))
        extra_status_flags |= PARSER_RESOLVE_BASE_FOR_CALLS;

    // A placeholder holds the slot while the function is parsed.
    lexer_literal_t *literal_p =
        (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
    literal_p->u.bytecode_p = nullptr;
    literal_p->prop.index = 0;
    literal_p->type = LEXER_UNUSED_LITERAL;
    literal_p->status_flags = 0;
    literal_p->post_class = 0;
    // The slot's index is fixed before the nested parse, and the caller gets it as the return
    // value; lit_object is not set here.
    uint16_t result_index = context_p->literal_count++;

    // The nested parse works on the same context, so the instruction still pending for the outer
    // function has to be written out first.
    parser_flush_cbc(context_p);
    ecma_compiled_code_t *code_p = (extra_status_flags & PARSER_IS_ARROW_FUNCTION)
                                       ? parser_parse_arrow_function(context_p, extra_status_flags)
                                       : parser_parse_function(context_p, extra_status_flags);
    // The pointer was taken before the nested parse, so this relies on pool entries keeping their
    // address while the list grows. The type changes only now, when there is bytecode to go with
    // it.
    literal_p->u.bytecode_p = code_p;
    literal_p->type = LEXER_FUNCTION_LITERAL;
    return result_index;
}

// Called when a division token turns out to start a regular expression, with the cursor just
// behind that token. With parse_only set, the body and flags are checked and the cursor moves on,
// but the pattern is not compiled and nothing enters the pool.
void lexer_construct_regexp_object(parser_context_t *context_p, bool parse_only) {
    const uint8_t *source_p = context_p->source_p;
    const uint8_t *end_p = context_p->source_end_p;
    uint32_t column = context_p->column;
    const uint8_t *regex_start_p = source_p;
    bool in_class = false;

    // A /= token gives its = back to the body.
    if (context_p->token.type == LEXER_ASSIGN_DIVIDE) regex_start_p--;

    const uint8_t *regex_end_p;
    while (true) {
        if (source_p >= end_p) parser_raise_error(context_p, PARSER_ERR_UNTERMINATED_REGEXP);
        uint8_t c = *source_p;
        // A slash inside a character class is ordinary text, so /[/]/ ends at its last slash.
        if (!in_class && c == '/') {
            regex_end_p = source_p;
            source_p++;
            column++;
            break;
        }
        if (c == '\r' || c == '\n' || prv_is_ls_ps(source_p, end_p))
            parser_raise_error(context_p, PARSER_ERR_NEWLINE_NOT_ALLOWED);
        if (c == '\t') {
            source_p++;
            column = prv_align_column_to_tab(column);
            continue;
        }
        if (c == '[') in_class = true;
        if (c == ']') in_class = false;
        if (c == '\\') {
            if (source_p + 1 >= end_p)
                parser_raise_error(context_p, PARSER_ERR_UNTERMINATED_REGEXP);
            // A backslash escapes the next character unless it is a control character or a
            // line terminator; those are checked on their own.
            const uint8_t *next_p = source_p + 1;
            // Stepping onto the escaped character lets the decoding below consume it, so in \/ the
            // slash does not end the body and in \[ the bracket does not open a class. Otherwise
            // only the backslash is consumed, and the next pass applies its own rule, such as the
            // error for a line terminator.
            if (*next_p >= 0x20 && *next_p != '\r' && *next_p != '\n' &&
                !prv_is_ls_ps(next_p, end_p)) {
                source_p++;
                column++;
            }
        }
        uint32_t size;
        if (prv_decode_char(source_p, end_p, &size) == PRV_INVALID_CHARACTER)
            parser_raise_error(context_p, PARSER_ERR_INVALID_CHARACTER);
        source_p += size;
        column++;
    }

    uint16_t flags = 0;
    while (source_p < end_p) {
        uint16_t flag = *source_p == 'g'   ? RE_FLAG_GLOBAL
                        : *source_p == 'i' ? RE_FLAG_IGNORE_CASE
                        : *source_p == 'm' ? RE_FLAG_MULTILINE
                                           : 0;
        // The first character that is not a known flag ends the loop. If it could belong to an
        // identifier, as in /a/x, the test below reports an unknown flag.
        if (flag == 0) break;
        if (flags & flag) parser_raise_error(context_p, PARSER_ERR_DUPLICATED_REGEXP_FLAG);
        flags |= flag;
        source_p++;
        column++;
    }
    if (source_p < end_p && prv_is_identifier_part(source_p, end_p))
        parser_raise_error(context_p, PARSER_ERR_UNKNOWN_REGEXP_FLAG);

    // Excludes the closing slash. For /=a/ the start was moved back by one, so the pattern is "=a"
    // with length 2.
    size_t length = (size_t)(regex_end_p - regex_start_p);
    if (length > PARSER_MAXIMUM_STRING_LENGTH)
        parser_raise_error(context_p, PARSER_ERR_REGEXP_TOO_LONG);

    context_p->source_p = source_p;
    context_p->column = column;
    if (parse_only) return;

    if (context_p->literal_count >= PARSER_MAXIMUM_NUMBER_OF_LITERALS)
        parser_raise_error(context_p, PARSER_ERR_LITERAL_LIMIT_REACHED);
    lexer_literal_t *literal_p =
        (lexer_literal_t *)parser_list_append(context_p, &context_p->literal_pool);
    literal_p->u.bytecode_p = nullptr;
    literal_p->prop.length = (uint16_t)length;
    // The entry stays an unused literal without bytecode until compilation succeeds, so an error
    // on the way leaves no half-built regular expression in the pool.
    literal_p->type = LEXER_UNUSED_LITERAL;
    literal_p->status_flags = 0;
    literal_p->post_class = 0;
    uint16_t index = context_p->literal_count++;

    ecma_string_t *pattern_p =
        lit_is_valid_utf8_string(regex_start_p, (lit_utf8_size_t)length)
            ? ecma_new_ecma_string_from_utf8(regex_start_p, (lit_utf8_size_t)length)
            : ecma_new_ecma_string_from_utf8_converted_to_cesu8(regex_start_p,
                                                                (lit_utf8_size_t)length);
    const re_compiled_code_t *re_code_p = nullptr;
    ecma_value_t completion = re_compile_bytecode(&re_code_p, pattern_p, flags);
    // Released before the result is examined, so that the error path, which does not return, gives
    // up the string as well.
    ecma_deref_ecma_string(pattern_p);
    if (ecma_is_value_error(completion)) {
        // The compiler's own error is dropped for the parser's message.
        ecma_free_pending_error();
        parser_raise_error(context_p, PARSER_ERR_INVALID_REGEXP);
    }
    ecma_free_value(completion);

    literal_p->type = LEXER_REGEXP_LITERAL;
    literal_p->u.bytecode_p = (ecma_compiled_code_t *)re_code_p;
    // The current token was a division; from here on it reads as a literal, so the parser can
    // treat it like any other value.
    context_p->token.type = LEXER_LITERAL;
    context_p->token.literal_is_reserved = 0;
    context_p->token.lit_location.type = LEXER_REGEXP_LITERAL;
    context_p->lit_object.literal_p = literal_p;
    context_p->lit_object.index = index;
    context_p->lit_object.type = LEXER_LITERAL_OBJECT_ANY;
}

// The lexer: tokens and their positions, literal texts and lengths, and lexical errors.
#include "js_parser_helpers.h"

#include <vector>

namespace {

// What the tests compare of a lexer token: its type, its 1-based line and column, and whether a
// line break came before it. Other token flags and the literal data are not compared here, so
// tests that need them read harness_.ctx.token instead.
struct Token {
    uint8_t type;
    uint32_t line;
    uint32_t column;
    bool newline;
    bool operator==(const Token &o) const {
        return type == o.type && line == o.line && column == o.column && newline == o.newline;
    }
};

// GoogleTest prints tokens with this when a comparison fails. The cast matters because a uint8_t
// would be streamed as a character rather than as a number.
std::ostream &operator<<(std::ostream &os, const Token &t) {
    return os << "{" << (int)t.type << " " << t.line << ":" << t.column << (t.newline ? " nl" : "")
              << "}";
}

class JsLexerTest : public JsEngineTest {
  protected:
    // The harness is released first, while the engine that the base class then tears down is still
    // up.
    void TearDown() override {
        harness_.Free();
        JsEngineTest::TearDown();
    }
    // All tokens of a text up to the end (or up to an error, returned in *error_p).
    std::vector<Token> Tokens(const std::string &text, uint32_t status = 0,
                              uint32_t *error_p = nullptr) {
        // Free comes before Init so that one test can lex many texts in turn. On the first call
        // the harness has never been initialised, so Free has to accept the value-initialised
        // state too.
        harness_.Free();
        harness_.Init(text, status);
        std::vector<Token> tokens;
        // Run gives 0 when the lambda reaches the end of the text, otherwise the lexer's error
        // code. The vector lives outside the lambda, so tokens read before an error are still
        // returned.
        uint32_t error = harness_.Run([&] {
            while (true) {
                lexer_next_token(&harness_.ctx);
                const lexer_token_t &t = harness_.ctx.token;
                // The end token is not stored, so an empty text gives an empty list. After a run
                // without error it is, however, the token left in harness_.ctx.
                if (t.type == LEXER_EOS) break;
                tokens.push_back({t.type, t.line, t.column, (t.flags & LEXER_WAS_NEWLINE) != 0});
            }
        });
        // Without error_p the error code is dropped and a failed text shows only as a shorter
        // list.
        if (error_p != nullptr) *error_p = error;
        return tokens;
    }
    // The first token's literal location.
    lexer_lit_location_t Literal(const std::string &text) {
        harness_.Free();
        harness_.Init(text);
        // Reads one token only, so whatever follows the literal in the text is not checked. The
        // harness stays initialised until the next Free.
        EXPECT_EQ(harness_.Run([&] { lexer_next_token(&harness_.ctx); }), 0u) << text;
        return harness_.ctx.token.lit_location;
    }
    JsParserHarness harness_{};
};

// In the first text the two-byte character takes column 6 alone, which puts b at 11; counting
// bytes would give 12. In the second, x follows a tab from column 1 and lands on 9, while abcdefgh
// fills columns 1 to 8, so the tab at 9 moves y to 17. The newline flag belongs to the first token
// after a break, which is why y does not have it.
TEST_F(JsLexerTest, PositionsCountCharactersTabsAndLineTerminators) {
    // A multi-byte character in a comment counts one column.
    EXPECT_EQ(Tokens("a /* \xc3\xa9 */ b"),
              (std::vector<Token>{{LEXER_LITERAL, 1, 1, false}, {LEXER_LITERAL, 1, 11, false}}));
    // Tab stops are 1, 9, 17, ...
    EXPECT_EQ(Tokens("\tx\nabcdefgh\ty"), (std::vector<Token>{{LEXER_LITERAL, 1, 9, false},
                                                              {LEXER_LITERAL, 2, 1, true},
                                                              {LEXER_LITERAL, 2, 17, false}}));
    // CR LF counts once; U+2028 ends a line and a // comment.
    EXPECT_EQ(Tokens("a\r\nb // c\xe2\x80\xa8 d"),
              (std::vector<Token>{{LEXER_LITERAL, 1, 1, false},
                                  {LEXER_LITERAL, 2, 1, true},
                                  {LEXER_LITERAL, 3, 2, true}}));
    // U+00A0 and the byte order mark are white space of one column.
    EXPECT_EQ(Tokens("\xef\xbb\xbf\xc2\xa0x"), (std::vector<Token>{{LEXER_LITERAL, 1, 3, false}}));
}

// Spaces keep the punctuators apart, so each must come out as one token: >>>= must not split into
// >>> and =, nor !== into != and =. An error would cut the list short and fail the comparison as
// well.
TEST_F(JsLexerTest, PunctuatorsMatchLongestFirst) {
    std::vector<Token> tokens = Tokens(">>>= >>> >>= >> >= > !== != ! === == => = <<= += ++ &&");
    std::vector<uint8_t> types;
    for (const Token &t : tokens) types.push_back(t.type);
    EXPECT_EQ(types,
              (std::vector<uint8_t>{LEXER_ASSIGN_UNS_RIGHT_SHIFT, LEXER_UNS_RIGHT_SHIFT,
                                    LEXER_ASSIGN_RIGHT_SHIFT, LEXER_RIGHT_SHIFT,
                                    LEXER_GREATER_EQUAL, LEXER_GREATER, LEXER_STRICT_NOT_EQUAL,
                                    LEXER_NOT_EQUAL, LEXER_LOGICAL_NOT, LEXER_STRICT_EQUAL,
                                    LEXER_EQUAL, LEXER_ARROW, LEXER_ASSIGN, LEXER_ASSIGN_LEFT_SHIFT,
                                    LEXER_ASSIGN_ADD, LEXER_INCREASE, LEXER_LOGICAL_AND}));
}

TEST_F(JsLexerTest, KeywordsReservedWordsAndEscapedIdentifiers) {
    // For rows with an error, type and reserved are not looked at, and LEXER_EOS merely fills the
    // field. The same word static is a literal marked as reserved in sloppy code but an error
    // under PARSER_IS_STRICT. In the escape rows, 0030 is the digit 0, which cannot start a name,
    // and 002e is a full stop, which cannot continue one.
    struct Case {
        const char *text;
        uint32_t status;
        uint8_t type;
        bool reserved;
        uint32_t error;
    } cases[] = {
        {"instanceof", 0, LEXER_KEYW_INSTANCEOF, false, 0},
        {"do", 0, LEXER_KEYW_DO, false, 0},
        {"class", 0, LEXER_KEYW_CLASS, false, 0},
        {"undefined", 0, LEXER_LITERAL, false, 0},
        {"static", 0, LEXER_LITERAL, true, 0},
        {"yield", 0, LEXER_LITERAL, true, 0},
        {"static", PARSER_IS_STRICT, LEXER_EOS, false, PARSER_ERR_STRICT_IDENT_NOT_ALLOWED},
        // An escaped keyword is a plain identifier.
        {"\\u0069f", 0, LEXER_LITERAL, false, 0},
        {"\\u0030x", 0, LEXER_EOS, false, PARSER_ERR_INVALID_IDENTIFIER_START},
        {"x\\u002e", 0, LEXER_EOS, false, PARSER_ERR_INVALID_IDENTIFIER_PART},
        {"x\\x41", 0, LEXER_EOS, false, PARSER_ERR_INVALID_UNICODE_ESCAPE_SEQUENCE},
        {"x\\u00g1", 0, LEXER_EOS, false, PARSER_ERR_INVALID_ESCAPE_SEQUENCE},
    };
    for (const Case &c : cases) {
        uint32_t error = 0;
        std::vector<Token> tokens = Tokens(c.text, c.status, &error);
        EXPECT_EQ(error, c.error) << c.text;
        if (c.error != 0) continue;
        // Must stop the test on a mismatch, as tokens[0] is read next.
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].type, c.type) << c.text;
        // Tokens has already read on to the end token here, so this relies on the lexer leaving
        // literal_is_reserved as the word before it set it.
        EXPECT_EQ(harness_.ctx.token.literal_is_reserved != 0, c.reserved) << c.text;
    }
    // The length is that of the decoded name: seven source characters spell the two bytes of "if".
    lexer_lit_location_t escaped = Literal("\\u0069f");
    EXPECT_EQ(escaped.length, 2);
    EXPECT_TRUE(escaped.has_escape);
    // The name is one character over the limit and fails as the first token, so nothing is
    // collected. The error code itself is checked in LexicalErrorsAndWhereTheyAreReported.
    EXPECT_EQ(Tokens(std::string(256, 'x'), 0, nullptr).size(), 0u);
}

TEST_F(JsLexerTest, StringLengthsCountDecodedCesu8Bytes) {
    // The escape column is true when the decoded bytes differ from the source bytes, not just when
    // there is a backslash: the raw 4-byte character has none, yet it is stored as two surrogates
    // of three bytes each, giving 6.
    struct Case {
        const char *text;
        uint16_t length;
        bool escape;
    } cases[] = {
        {"\"abc\"", 3, false},
        {"'\\u00e9'", 2, true},
        {"\"\xf0\x9f\x98\x80\"", 6, true}, // a 4-byte character becomes a surrogate pair
        {"\"\\x41\\n\"", 2, true},
        {"\"a\\\nb\"", 2, true}, // a line continuation adds nothing
        {"\"\\101\"", 1, true},  // octal escape in sloppy code
        {"\"\\0\"", 1, true},
        {"`a\r\nb`", 4, false}, // a template keeps CR LF as two characters
    };
    for (const Case &c : cases) {
        lexer_lit_location_t location = Literal(c.text);
        EXPECT_EQ(location.length, c.length) << c.text;
        EXPECT_EQ(location.has_escape != 0, c.escape) << c.text;
    }
    // The decoded text of an escaped string.
    lexer_lit_location_t location = Literal("'\\x41\\u00e9\\101\\t'");
    // The text decodes to five bytes: A, two for U+00E9, A and a tab. The string below is built
    // from location.length, so no terminating zero is needed.
    uint8_t decoded[8];
    lexer_decode_literal_text(&location, decoded);
    // The expected literal is split after \xa9 because the A that follows is a hex digit and would
    // otherwise be taken into the escape.
    EXPECT_EQ(std::string((const char *)decoded, location.length), "A\xc3\xa9"
                                                                   "A\t");
}

TEST_F(JsLexerTest, LexicalErrorsAndWhereTheyAreReported) {
    // Line and column are where the token position stands after the error. Faults inside a string
    // point at the offending character, as in "  '\xZ1'", where the quote is at 3 and the
    // backslash at 4. Unterminated strings and comments, bad numbers and overlong literals point
    // at their first character.
    struct Case {
        // A std::string, since the overlong rows are built by repeating a character.
        std::string text;
        uint32_t status;
        uint32_t error;
        uint32_t line;
        uint32_t column;
    } cases[] = {
        {"x /* open", 0, PARSER_ERR_UNTERMINATED_MULTILINE_COMMENT, 1, 3},
        {"x\n    'open", 0, PARSER_ERR_UNTERMINATED_STRING, 2, 5},
        {"'a\nb'", 0, PARSER_ERR_NEWLINE_NOT_ALLOWED, 1, 3},
        {"  '\\xZ1'", 0, PARSER_ERR_INVALID_ESCAPE_SEQUENCE, 1, 4},
        {"#", 0, PARSER_ERR_INVALID_CHARACTER, 1, 1},
        {"'\xff'", 0, PARSER_ERR_INVALID_CHARACTER, 1, 2},
        {"0x", 0, PARSER_ERR_INVALID_HEX_DIGIT, 1, 1},
        {"09", 0, PARSER_ERR_INVALID_NUMBER, 1, 1},
        {"018", 0, PARSER_ERR_INVALID_NUMBER, 1, 1},
        {"1e+", 0, PARSER_ERR_MISSING_EXPONENT, 1, 1},
        {"3in", 0, PARSER_ERR_IDENTIFIER_AFTER_NUMBER, 1, 1},
        {"010", PARSER_IS_STRICT, PARSER_ERR_OCTAL_NUMBER_NOT_ALLOWED, 1, 1},
        {"'\\101'", PARSER_IS_STRICT, PARSER_ERR_OCTAL_ESCAPE_NOT_ALLOWED, 1, 2},
        {std::string(256, 'i'), 0, PARSER_ERR_IDENTIFIER_TOO_LONG, 1, 1},
        {std::string(256, '1'), 0, PARSER_ERR_NUMBER_TOO_LONG, 1, 1},
        {"'" + std::string(65536, 's') + "'", 0, PARSER_ERR_STRING_TOO_LONG, 1, 1},
    };
    for (const Case &c : cases) {
        uint32_t error = 0;
        Tokens(c.text, c.status, &error);
        // Messages show at most 20 characters of the text, as the longest row has more than 65000.
        EXPECT_EQ(error, c.error) << c.text.substr(0, 20);
        EXPECT_EQ(harness_.ctx.token.line, c.line) << c.text.substr(0, 20);
        EXPECT_EQ(harness_.ctx.token.column, c.column) << c.text.substr(0, 20);
    }
    // A 255-character number is still a number.
    uint32_t error = 1;
    // The variable starts at 1, so the check passes only if Tokens really stores 0.
    Tokens(std::string(255, '1'), 0, &error);
    EXPECT_EQ(error, 0u);
}

TEST_F(JsLexerTest, RegularExpressionLiteralsInTheParser) {
    // A slash opens a pattern or divides depending on what stands before it, so these rows go
    // through the parser. In the first row the slash inside the brackets does not end the pattern.
    // Each error row is reported at the opening slash, even where the flags or the line break are
    // at fault.
    struct Case {
        const char *source;
        std::string code;
    } cases[] = {
        {"x = /[/]/g;",
         "STATEMENT_MARK_B\nASSIGN_LITERAL_SET_IDENT_BLOCK 1 0\nRETURN_WITH_BLOCK\n"},
        {"x /= 2;",
         "STATEMENT_MARK_B\nPUSH_IDENT_REFERENCE 0\nDIVIDE_TO_REFERENCE_RIGHT_LITERAL_BLOCK 1\n"
         "RETURN_WITH_BLOCK\n"},
        {"/a/gg", "ERROR 17 1:1"},
        {"/a/x", "ERROR 16 1:1"},
        {"/a", "ERROR 25 1:1"},
        {"/a\n/", "ERROR 26 1:1"},
    };
    for (const Case &c : cases) EXPECT_EQ(js_code(c.source), c.code) << c.source;

    // The body keeps a /= token's = and the flags land in the record.
    ecma_compiled_code_t *code = js_parse("x = /=a\\//im;");
    ASSERT_NE(code, nullptr);
    std::string dump = js_dump(code, CBC_DUMP_LITERALS | CBC_DUMP_CHILDREN);
    // The dump writes a backslash as \x5c, so the escaped slash is kept in the pattern with its
    // backslash and does not end it. A failure here does not leave the test, so the code is still
    // released below.
    EXPECT_NE(dump.find("regexp flags=0x000c pattern=\"=a\\x5c/\""), std::string::npos) << dump;
    ecma_bytecode_deref(code);
}

TEST_F(JsLexerTest, ArrowsNeedTheirArrowOnTheSameLine) {
    EXPECT_EQ(js_code("x\n=> 1"), "ERROR 58 2:1");
    EXPECT_NE(js_code("f = x => 1").find("ASSIGN_LITERAL_SET_IDENT_BLOCK"), std::string::npos);
}

TEST_F(JsLexerTest, AccessorNamesInObjectLiterals) {
    // get followed by : is a property named get; get followed by a name is a getter.
    EXPECT_EQ(js_code("o = { get: 1 };"),
              "STATEMENT_MARK_B\nCREATE_OBJECT\nPUSH_NUMBER_POS_BYTE 0\nSET_PROPERTY 1\n"
              "ASSIGN_SET_IDENT_BLOCK 0\nRETURN_WITH_BLOCK\n");
    EXPECT_EQ(js_code("o = { get x() { return 1; } };"),
              "STATEMENT_MARK_B\nCREATE_OBJECT\nSET_GETTER 1 2\nASSIGN_SET_IDENT_BLOCK 0\n"
              "RETURN_WITH_BLOCK\n");
    // Parameter counts are reported once the list is closed: column 16 here, and 15 for the
    // setter, is the opening brace of the body.
    EXPECT_EQ(js_code("o = { get x(a) {} };"), "ERROR 62 1:16");
    EXPECT_EQ(js_code("o = { set x() {} };"), "ERROR 63 1:15");
    // This and the next two rows point at the token that does not fit: the 1 where a colon is due,
    // the b where a comma is due, and the comma where a name is due.
    EXPECT_EQ(js_code("o = { a 1 };"), "ERROR 48 1:9");
    EXPECT_EQ(js_code("o = { a: 1 b: 2 };"), "ERROR 55 1:12");
    EXPECT_EQ(js_code("o = { , };"), "ERROR 60 1:7");
}

} // namespace

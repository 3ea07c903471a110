// Regular expressions: compilation, the cache, matching (captures, case folding, anchors,
// back-references, lookahead, classes), the compiler's errors and the matcher's limits.
#include "js_test_objects.h"

#include "js/engine/parser.h"
#include "js/engine/re_bytecode.h"
#include "js/engine/re_compiler.h"
#include "js/engine/re_matcher.h"

#include <string>
#include <vector>

namespace {

// UTF-16 code units of BMP-only UTF-8 text.
std::vector<ecma_char_t> Units(const std::string &utf8) {
    std::vector<ecma_char_t> out;
    for (size_t i = 0; i < utf8.size();) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // pass the ASCII test below.
        uint8_t c = (uint8_t)utf8[i];
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            // For example 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9. The following byte is read
            // without a check, so the text must be whole, well-formed UTF-8.
            out.push_back((ecma_char_t)(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
            i += 2;
        } else {
            // Any other lead byte is taken as the start of three bytes: 0xE2 0x84 0xAA gives
            // 0x2000 | 0x100 | 0x2A = 0x212A, the Kelvin sign. A four-byte sequence would be
            // decoded wrongly, hence the limit to the BMP.
            out.push_back((ecma_char_t)(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) |
                                        (utf8[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return out;
}

// The reverse of Units, used to print captures. Units are encoded one at a time, so a surrogate
// pair would come out as two three-byte sequences, not as one character.
std::string Utf8(const ecma_char_t *units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; i++) {
        ecma_char_t c = units[i];
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Drives the regexp compiler and matcher directly, without running scripts. Match does a whole
// round of compile, run and release for the tables of cases; tests that run a record more than
// once or look at its reference count use Compile, Exec and Release themselves. Errors come back
// as text, so a table can compare them like any other result.
class JsRegExpTest : public JsObjectTest {
  protected:
    uint16_t Flags(const char *text) {
        uint16_t flags = 0;
        EXPECT_FALSE(ecma_is_value_error(re_parse_regexp_flags(Name(text), &flags))) << text;
        return flags;
    }
    // The record of a pattern, or null with the error's kind and message in *error_p.
    const re_compiled_code_t *Compile(const std::string &pattern, uint16_t flags,
                                      std::string *error_p = nullptr) {
        // Starts as null so that the check in the error branch shows a failed compile hands out no
        // record.
        const re_compiled_code_t *code_p = nullptr;
        ecma_string_t *pattern_p = ecma_new_ecma_string_from_utf8(
            (const lit_utf8_byte_t *)pattern.data(), (lit_utf8_size_t)pattern.size());
        ecma_value_t result = re_compile_bytecode(&code_p, pattern_p, flags);
        // Dropped before the result is looked at, so success and failure both give the string
        // back.
        ecma_deref_ecma_string(pattern_p);
        if (ecma_is_value_error(result)) {
            EXPECT_EQ(code_p, nullptr);
            // The kind is read while the error is still pending in the context, so it comes before
            // TakeErrorMessage. It has its own statement because the operands of + may be
            // evaluated in either order.
            std::string kind = ErrorKind();
            std::string message = TakeErrorMessage();
            if (error_p != nullptr) *error_p = kind + ": " + message;
            return nullptr;
        }
        // The caller now owns one reference and must give it back with Release, or the record
        // outlives the test's use of it.
        return code_p;
    }
    std::string ErrorKind() {
        // A thrown value that is not an object has no error type to ask for.
        if (!ecma_is_value_object(ctx_->error_value)) return "?";
        switch (ecma_get_error_type(ecma_get_object_from_value(ctx_->error_value))) {
        case QUOLL_ERROR_SYNTAX:
            return "SyntaxError";
        case QUOLL_ERROR_RANGE:
            return "RangeError";
        default:
            return "Error";
        }
    }
    // Runs a match and describes it: "null", "<index> [captures]" with undefined groups written
    // as undefined, or "<kind>: <message>" for an error.
    std::string Exec(const re_compiled_code_t *code_p, const std::vector<ecma_char_t> &subject,
                     uint32_t start = 0, uint64_t budget = RE_STEP_BUDGET_NONE) {
        // Filled with pairs of start and end indexes into the subject: pair 0 is the whole match,
        // pair n is group n.
        std::vector<uint32_t> captures;
        ecma_value_t result = re_exec_code_units(code_p, subject.data(), (uint32_t)subject.size(),
                                                 start, &captures, budget);
        if (ecma_is_value_error(result)) {
            std::string kind = ErrorKind();
            return kind + ": " + TakeErrorMessage();
        }
        // False means that no start index matched; it is not an error, and captures must not be
        // read then.
        if (ecma_is_value_false(result)) return "null";
        std::string out = std::to_string(captures[0]) + " [";
        for (size_t i = 0; i < captures.size(); i += 2) {
            if (i > 0) out += ", ";
            // Tested before the subtraction below, which would give a meaningless length for an
            // unset end. For /(a)|b/ on "b" the pairs are 0,1 and unset,unset, which print as 0
            // ["b", undefined].
            if (captures[i] == RE_POSITION_UNSET || captures[i + 1] == RE_POSITION_UNSET) {
                out += "undefined";
            } else {
                out +=
                    "\"" + Utf8(subject.data() + captures[i], captures[i + 1] - captures[i]) + "\"";
            }
        }
        return out + "]";
    }
    std::string Match(const std::string &pattern, const char *flags, const std::string &subject) {
        std::string error;
        const re_compiled_code_t *code_p = Compile(pattern, Flags(flags), &error);
        // The error text stands in for the match result, so a pattern that unexpectedly fails to
        // compile shows its reason in the failed comparison.
        if (code_p == nullptr) return error;
        std::string out = Exec(code_p, Units(subject));
        // Gives back only this call's reference. The cache has its own, so a later case with the
        // same pattern and flags may get the same record again.
        ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
        return out;
    }
    void Release(const re_compiled_code_t *code_p) {
        ecma_bytecode_deref((ecma_compiled_code_t *)&code_p->header);
    }
};

// One row of a table: expected has the form Exec returns, the index and then the whole match and
// its groups. The fields are C strings, so a subject holding a NUL cannot be written here and is
// tested separately.
struct MatchCase {
    const char *pattern;
    const char *flags;
    const char *subject;
    const char *expected;
};

TEST_F(JsRegExpTest, MatchesCapturesAndUndefinedGroups) {
    // In the case with (z), the starred group matches "aac", "bbbc" and "ac" in turn. The third
    // round has no b, so group 4 ends undefined although the second round had set it to "bbb".
    // Alternatives are tried in written order, not by length: a|ab|abc takes "a" from "abc", while
    // (a|ab)(c|bcd)(d*) keeps "a" because bcd can follow it.
    const MatchCase cases[] = {
        {"a", "", "bab", "1 [\"a\"]"},
        {"", "", "abc", "0 [\"\"]"},
        {"(a)|b", "", "b", "0 [\"b\", undefined]"},
        // The group's only iteration is empty and refused, so it takes no part.
        {"(a*)*", "", "b", "0 [\"\", undefined]"},
        {"(a*)+", "", "b", "0 [\"\", \"\"]"},
        {"(a)(b)?c", "", "xac", "1 [\"ac\", \"a\", undefined]"},
        {"(?:ab)+", "", "ababa", "0 [\"abab\"]"},
        {"(ab)+", "", "ababa", "0 [\"abab\", \"ab\"]"},
        // Captures inside a quantified group are cleared at each iteration.
        {"((a)|b)+", "", "ab", "0 [\"ab\", \"b\", undefined]"},
        {"(z)((a+)?(b+)?(c))*", "", "zaacbbbcac",
         "0 [\"zaacbbbcac\", \"z\", \"ac\", \"a\", undefined, \"c\"]"},
        {"a|ab|abc", "", "abc", "0 [\"a\"]"},
        {"(a|ab)(c|bcd)(d*)", "", "abcd", "0 [\"abcd\", \"a\", \"bcd\", \"\"]"},
        {"x(?:y|z)*w", "", "xyzzyw", "0 [\"xyzzyw\"]"},
        {"no", "", "yes", "null"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected) << "/" << c.pattern << "/";
}

TEST_F(JsRegExpTest, QuantifiersGreedyLazyAndBraces) {
    // The leftmost start wins over the shortest text, so a*?b on "aaab" still begins at 0 and
    // takes all four characters. In (a{1,2}?)+?c the inner group takes one a per round, three
    // rounds in all, and keeps the last "a". A repeat count of 99999999999999 must not wrap to a
    // small number, or "aa" could match.
    const MatchCase cases[] = {
        {"a{2,3}", "", "aaaa", "0 [\"aaa\"]"},
        {"a{2,3}?", "", "aaaa", "0 [\"aa\"]"},
        {"a{2}", "", "a aa", "2 [\"aa\"]"},
        {"a{2,}", "", "aaaaa", "0 [\"aaaaa\"]"},
        {"a*?b", "", "aaab", "0 [\"aaab\"]"},
        {"a+?", "", "aaa", "0 [\"a\"]"},
        {"a??b", "", "ab", "0 [\"ab\"]"},
        {"(a+?)(b*)", "", "aab", "0 [\"a\", \"a\", \"\"]"},
        {"(a{1,2}?)+?c", "", "aaac", "0 [\"aaac\", \"a\"]"},
        {"(?:ab){2}", "", "abab", "0 [\"abab\"]"},
        {"(?:ab)*?c", "", "ababc", "0 [\"ababc\"]"},
        {"(ab){0,1}?c", "", "abc", "0 [\"abc\", \"ab\"]"},
        {"<(.+?)>", "", "<a><b>", "0 [\"<a>\", \"a\"]"},
        {"<(.+)>", "", "<a><b>", "0 [\"<a><b>\", \"a><b\"]"},
        // A brace that does not start a quantifier is an ordinary character.
        {"a{", "", "a{", "0 [\"a{\"]"},
        {"a{,2}", "", "a{,2}", "0 [\"a{,2}\"]"},
        {"a{1,2,3}", "", "a{1,2,3}", "0 [\"a{1,2,3}\"]"},
        {"{+", "", "{{", "0 [\"{{\"]"},
        {"x}", "", "x}", "0 [\"x}\"]"},
        {"a{99999999999999}", "", "aa", "null"},
        // Lookaheads may be quantified.
        {"(?=a)*a", "", "a", "0 [\"a\"]"},
        {"(?:)*x", "", "x", "0 [\"x\"]"},
        {"(a){0}b", "", "ab", "1 [\"b\", undefined]"},
        {"a{0}b", "", "ab", "1 [\"b\"]"},
        {"(?:a|ab)*c", "", "abc", "0 [\"abc\"]"},
        {"(a*?)*b", "", "aab", "0 [\"aab\", \"a\"]"},
        {"(a|)+b", "", "aab", "0 [\"aab\", \"a\"]"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected) << "/" << c.pattern << "/";
}

TEST_F(JsRegExpTest, AnchorsBoundariesAndCaseFolding) {
    // CR and LF each end a line, so in "a\r\n" the empty line lies between them, at index 2. With
    // the i flag the subject and the class are both folded: z matches [Z-a] because Z is in the
    // range, and [^a-z] passes over Q to find "1" at index 1.
    const MatchCase cases[] = {
        {"^b", "m", "a\nb", "2 [\"b\"]"},
        {"^b", "", "a\nb", "null"},
        {"a$", "m", "a\nb", "0 [\"a\"]"},
        {"a$", "", "a\nb", "null"},
        {"^$", "m", "a\r\n", "2 [\"\"]"},
        {"^b", "m",
         "a\xE2\x80\xA8"
         "b",
         "2 [\"b\"]"},
        {"\\bx", "", "x", "0 [\"x\"]"},
        {"\\Bx", "", "x ax", "3 [\"x\"]"},
        {"o\\b", "", "foo bar", "2 [\"o\"]"},
        {"\\b", "", "", "null"},
        {"a.c", "", "a\nc abc", "4 [\"abc\"]"},
        {"(A)\\1", "i", "Aa", "0 [\"Aa\", \"A\"]"},
        {"(a)\\1", "", "aA", "null"},
        {"abc", "i", "xAbC", "1 [\"AbC\"]"},
        {"[a-z]+", "i", "12KaY!", "2 [\"KaY\"]"},
        {"[Z-a]", "i", "z", "0 [\"z\"]"},
        {"[^a-z]", "i", "Q1", "1 [\"1\"]"},
        // Characters above 127 fold to their upper-case form when it is not ASCII.
        {"\xC3\xA9t\xC3\xA9", "i", "\xC3\x89T\xC3\x89", "0 [\"\xC3\x89T\xC3\x89\"]"},
        {"\xCF\x80", "i", "\xCE\xA0", "0 [\"\xCE\xA0\"]"},
        // U+017F folds to "S" only by a rule that maps to ASCII, which is not applied.
        {"s", "i", "\xC5\xBF", "null"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected)
            << "/" << c.pattern << "/" << c.flags;
}

// The matcher passes over the start indexes where no match can begin: a pattern anchored at
// the start, or one whose first character must come from a set. Each case here is one the
// passing over could get wrong: optional atoms before the first one that must match, groups,
// assertions, case folding (the Kelvin sign folds into [a-z]), and patterns that may match
// the empty string or begin in several ways, which must try every index.
TEST_F(JsRegExpTest, OnlyIndexesWhereAMatchCanBeginAreTried) {
    // The set of first characters must hold those of an optional atom and of what follows it: \s*,
    // begins at the space in "a ," and at the comma where there is no space. A pattern with an
    // empty alternative, such as ^|b, has no such set and matches at 0.
    const MatchCase cases[] = {
        {"(\\d\\d):(\\d\\d)", "", "at 12:05", "3 [\"12:05\", \"12\", \"05\"]"},
        {"-?\\d+", "", "x-12", "1 [\"-12\"]"},
        {"-?\\d+", "", "x 12", "2 [\"12\"]"},
        {"a*b", "", "xxb", "2 [\"b\"]"},
        {"a{0}b", "", "ab", "1 [\"b\"]"},
        {"(?:ab)+c", "", "abxababc", "3 [\"ababc\"]"},
        {"(a?)b", "", "xb", "1 [\"b\", \"\"]"},
        {"(a|b)c", "", "xbc", "1 [\"bc\", \"b\"]"},
        {"\\bfoo", "", "xfoo foo", "5 [\"foo\"]"},
        {"\\Boo", "", "oo foo", "4 [\"oo\"]"},
        {"#([0-9a-f]{3}){1,2}\\b", "i", "x #A0B1C2", "2 [\"#A0B1C2\", \"1C2\"]"},
        {"[a-z]+", "i", "1\xE2\x84\xAA", "1 [\"\xE2\x84\xAA\"]"},
        {"K", "i", "xk", "1 [\"k\"]"},
        {"^abc", "", "abc", "0 [\"abc\"]"},
        {"^abc", "", "xabc", "null"},
        {"^b", "m", "a\nb", "2 [\"b\"]"},
        {"^|b", "", "ab", "0 [\"\"]"},
        {"x?", "", "abc", "0 [\"\"]"},
        {"$", "", "ab", "2 [\"\"]"},
        {"(?=b)\\w", "", "ab", "1 [\"b\"]"},
        {"\\s*,", "", "a ,", "1 [\" ,\"]"},
        {".", "", "\n\xC3\xA9", "1 [\"\xC3\xA9\"]"},
        {"\\d", "", "abc", "null"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected)
            << "/" << c.pattern << "/" << c.flags;
    // A start index past the subject's start rules an anchored pattern out at once.
    const re_compiled_code_t *anchored = Compile("^a", 0);
    ASSERT_NE(anchored, nullptr);
    EXPECT_EQ(Exec(anchored, Units("aa"), 0), "0 [\"a\"]");
    // The second "a" is where the search starts but not where the subject starts, and without the
    // m flag ^ holds only at index 0.
    EXPECT_EQ(Exec(anchored, Units("aa"), 1), "null");
    Release(anchored);
}

TEST_F(JsRegExpTest, BackreferencesAndLookahead) {
    // In (?=(a+))a*b\1 on "baaabac" the lookahead captures "aaa" at index 1, and the matcher does
    // not go back into it for a shorter capture. "aaa" does not follow the b, so index 1 fails,
    // index 2 fails the same way with "aa", and index 3 succeeds with "a". A group inside a
    // negative lookahead is unset afterwards, so a later \2 matches the empty string.
    const MatchCase cases[] = {
        {"(a)\\1", "", "xaa", "1 [\"aa\", \"a\"]"},
        {"(a|b)\\1+", "", "abbb", "1 [\"bbb\", \"b\"]"},
        // An unset or empty capture matches the empty string.
        {"\\1(a)", "", "a", "0 [\"a\", \"a\"]"},
        {"(a)|\\1b", "", "b", "0 [\"b\", undefined]"},
        {"()\\1x", "", "x", "0 [\"x\", \"\"]"},
        // A number above the group count is an octal escape, or the digit itself.
        {"\\2(a)", "",
         "\x02"
         "a",
         "0 [\"\x02"
         "a\", \"a\"]"},
        {"(a)\\2", "", "a\x02", "0 [\"a\x02\", \"a\"]"},
        {"\\101", "", "A", "0 [\"A\"]"},
        {"\\8", "", "8", "0 [\"8\"]"},
        {"(?=(a+))a*b\\1", "", "baaabac", "3 [\"aba\", \"a\"]"},
        {"(?=(a+))", "", "baaabac", "1 [\"\", \"aaa\"]"},
        {"(?!a)\\w", "", "ab", "1 [\"b\"]"},
        {"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", "baaabaac",
         "0 [\"baaabaac\", \"ba\", undefined, \"abaac\"]"},
        {"a(?=b|c)", "", "ad ac", "3 [\"a\"]"},
        {"(?!)", "", "a", "null"},
        {"(?=)", "", "a", "0 [\"\"]"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected) << "/" << c.pattern << "/";
    // The text "\0" is a NUL character.
    std::vector<ecma_char_t> nul = {'x', 0};
    const re_compiled_code_t *code_p = Compile("\\0", 0);
    ASSERT_NE(code_p, nullptr);
    // Built by count because a "\0" literal would end at its first character and add nothing to
    // the expected text.
    EXPECT_EQ(Exec(code_p, nul), "1 [\"" + std::string(1, '\0') + "\"]");
    Release(code_p);
}

TEST_F(JsRegExpTest, CharacterClassesAndEscapes) {
    // In [a-c-e] the second dash follows a finished range and so stands for itself, which leaves
    // out the d of "d-eab". [\d-z] treats its dash the same way, as \d cannot be the end of a
    // range. []a] is an empty class followed by "a]", so it never matches. \c1 is a control
    // character only inside a class: '1' is 0x31, and its low five bits give 0x11.
    const MatchCase cases[] = {
        {"[^\\d\\s]+", "", "12 ab3", "3 [\"ab\"]"},
        {"[\\w-]+", "", "!a-b_c!", "1 [\"a-b_c\"]"},
        {"[-a]+", "", "x-a-", "1 [\"-a-\"]"},
        {"[a-c-e]+", "", "d-eab", "1 [\"-eab\"]"},
        {"[\\d-z]+", "", "x-5z", "1 [\"-5z\"]"},
        {"[]a]", "", "a", "null"},
        {"[^]", "", "\n", "0 [\"\n\"]"},
        {"[\\b]", "", "a\x08", "1 [\"\x08\"]"},
        {"[\\c1]", "", "\x11", "0 [\"\x11\"]"},
        {"[\\c]+", "", "\\c", "1 [\"c\"]"},
        {"[\\x41-\\u0043]+", "", "xABCD", "1 [\"ABC\"]"},
        {"[\\101]", "", "A", "0 [\"A\"]"},
        {"[\\]]", "", "]", "0 [\"]\"]"},
        {"\\d+\\D", "", "a12b", "1 [\"12b\"]"},
        {"\\s+", "",
         "a \t\xC2\xA0\xE3\x80\x80"
         "b",
         "1 [\" \t\xC2\xA0\xE3\x80\x80\"]"},
        {"\\S\\W", "", " a!", "1 [\"a!\"]"},
        {"\\c1", "", "\\c1", "0 [\"\\c1\"]"},
        {"\\cJ", "", "\n", "0 [\"\n\"]"},
        {"\\x41\\u0042\\x4", "", "ABx4", "0 [\"ABx4\"]"},
        {"\\u00e9", "", "\xC3\xA9", "0 [\"\xC3\xA9\"]"},
        {"\\f\\n\\r\\t\\v", "", "\f\n\r\t\v", "0 [\"\f\n\r\t\v\"]"},
        {"\\/\\.\\*", "", "/.*", "0 [\"/.*\"]"},
        {".", "", "\xE2\x80\xA9", "null"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Match(c.pattern, c.flags, c.subject), c.expected) << "/" << c.pattern << "/";
}

TEST_F(JsRegExpTest, StartIndexAndEmptyMatchAtTheEnd) {
    const re_compiled_code_t *code_p = Compile("a|$", 0);
    ASSERT_NE(code_p, nullptr);
    std::vector<ecma_char_t> subject = Units("bab");
    EXPECT_EQ(Exec(code_p, subject, 0), "1 [\"a\"]");
    // No "a" is left from index 2 on, so the second alternative matches the empty string at the
    // end, index 3.
    EXPECT_EQ(Exec(code_p, subject, 2), "3 [\"\"]");
    // A start equal to the subject's length is valid, since an empty match can still begin there.
    EXPECT_EQ(Exec(code_p, subject, 3), "3 [\"\"]");
    // One past the end gives no match, neither an error nor a read beyond the subject.
    EXPECT_EQ(Exec(code_p, subject, 4), "null");
    Release(code_p);
}

TEST_F(JsRegExpTest, InvalidPatternsAndFlags) {
    // The messages are compared in full, so a change of wording in the compiler has to be made
    // here too. A brace quantifier with nothing before it, as in {1}, is an error, while a brace
    // that forms no quantifier, as in a{, is accepted by the quantifier test above.
    const struct {
        const char *pattern;
        const char *error;
    } cases[] = {
        {"a{2,1}", "SyntaxError: RegExp quantifier error: min > max."},
        {"(a){2,1}", "SyntaxError: RegExp quantifier error: min > max."},
        {"{1}", "SyntaxError: Invalid RegExp token."},
        {"a|{1,}", "SyntaxError: Invalid RegExp token."},
        {"*a", "SyntaxError: Invalid RegExp token."},
        {"a**", "SyntaxError: Invalid RegExp token."},
        {"^*", "SyntaxError: Invalid RegExp token."},
        {"(a", "SyntaxError: Unexpected end of pattern."},
        {"a)", "SyntaxError: Unexpected end of paren."},
        {"(", "SyntaxError: Unterminated group"},
        {"(?a)", "SyntaxError: Invalid group"},
        {"(?", "SyntaxError: Invalid group"},
        {"[", "SyntaxError: invalid character class"},
        {"[a", "SyntaxError: invalid character class, end of string"},
        {"[a-", "SyntaxError: invalid character class, end of string after '-'"},
        {"[a\\", "SyntaxError: invalid character class, end of string after '\\'"},
        {"[z-a]", "SyntaxError: invalid character class, wrong order"},
        {"a\\", "SyntaxError: invalid regular experssion"},
        {"\\01", "SyntaxError: RegExp escape pattern error."},
        {"(a)\\1234567890", "SyntaxError: RegExp escape error: decimal escape too long."},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(Compile(c.pattern, 0, &error), nullptr) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
    // Nothing failed is cached.
    for (void *slot : ctx_->re_cache) EXPECT_EQ(slot, nullptr);

    const struct {
        const char *text;
        bool valid;
        uint16_t flags;
    } flag_cases[] = {
        {"", true, 0},
        {"gim", true, RE_FLAG_GLOBAL | RE_FLAG_IGNORE_CASE | RE_FLAG_MULTILINE},
        {"mi", true, RE_FLAG_IGNORE_CASE | RE_FLAG_MULTILINE},
        {"gg", false, 0},
        {"x", false, 0},
        {"G", false, 0},
    };
    for (const auto &c : flag_cases) {
        // A starting value no case expects shows that the parser writes the result itself, even
        // the 0 for an empty text.
        uint16_t flags = 0xFFFF;
        ecma_value_t result = re_parse_regexp_flags(Name(c.text), &flags);
        EXPECT_EQ(!ecma_is_value_error(result), c.valid) << c.text;
        // The flags are compared only after success; what a failed parse leaves in them is not
        // laid down here.
        if (c.valid) {
            EXPECT_EQ(flags, c.flags) << c.text;
        } else {
            std::string kind = ErrorKind();
            EXPECT_EQ(kind + ": " + TakeErrorMessage(), "SyntaxError: Invalid RegExp flags.");
        }
    }
}

TEST_F(JsRegExpTest, RecordLayoutAndCache) {
    const re_compiled_code_t *first = Compile("(a)(?:b)\\1", RE_FLAG_GLOBAL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->header.status_flags & CBC_CODE_FLAGS_FUNCTION, 0);
    // The flags word holds just the pattern's own flags. The function bit is clear, which tells
    // this record from a script function's code under the same kind of header.
    EXPECT_EQ(first->header.status_flags, RE_FLAG_GLOBAL);
    // Two positions for the whole match and two for group 1; (?:b) and the back-reference add
    // none.
    EXPECT_EQ(first->captures_count, 4u);
    EXPECT_EQ(first->non_captures_count, 2u); // the group and the back-reference wrapper
    EXPECT_EQ(re_compiled_code_program(first)[0], RE_OP_SAVE_AT_START);
    EXPECT_EQ(first->header.refs, 2); // the caller's and the cache's

    // The same pattern and flags give the same record; other flags another one.
    const re_compiled_code_t *again = Compile("(a)(?:b)\\1", RE_FLAG_GLOBAL);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->header.refs, 3);
    const re_compiled_code_t *other = Compile("(a)(?:b)\\1", RE_FLAG_IGNORE_CASE);
    // The flags are part of the cache's key, as the same text compiles to a different program when
    // case is ignored.
    EXPECT_NE(other, first);
    // Takes the shared record back from three references to two: the one in first and the cache's.
    Release(again);

    // Eight slots, then round-robin replacement from the first slot.
    std::vector<const re_compiled_code_t *> held = {first, other};
    // With first in slot 0 and other in slot 1, these six fill slots 2 to 7. They stay referenced
    // in held, so the collection below cannot drop them yet.
    for (int i = 0; i < 6; i++) held.push_back(Compile("p" + std::to_string(i), 0));
    for (void *slot : ctx_->re_cache) EXPECT_NE(slot, nullptr);
    // Noted before the next two compiles replace them, so that their counts can be checked
    // afterwards.
    const re_compiled_code_t *in_slot0 = (const re_compiled_code_t *)ctx_->re_cache[0];
    const re_compiled_code_t *in_slot1 = (const re_compiled_code_t *)ctx_->re_cache[1];
    const re_compiled_code_t *ninth = Compile("ninth", 0);
    EXPECT_EQ(ctx_->re_cache[0], ninth);
    const re_compiled_code_t *tenth = Compile("tenth", 0);
    EXPECT_EQ(ctx_->re_cache[1], tenth);
    // A replaced record lives on with its holder's reference.
    EXPECT_EQ(in_slot0->header.refs, 1);
    EXPECT_EQ(in_slot1->header.refs, 1);
    // Being replaced in the cache must not harm a record in use, so the first one is run once
    // more.
    EXPECT_EQ(Exec(first, Units("aba")), "0 [\"aba\", \"a\"]");

    // The collector drops only what nothing but the cache holds.
    re_cache_gc();
    // All eight records still have a holder outside the cache, so none may go.
    for (void *slot : ctx_->re_cache) EXPECT_NE(slot, nullptr);
    // The first two are no longer in the cache, so this frees them at once; the other six live on
    // with the cache's reference alone.
    for (const re_compiled_code_t *code_p : held) Release(code_p);
    Release(ninth);
    ecma_gc_run(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    // Only the tenth, in slot 1, still has an outside holder when the collector runs; the other
    // seven slots are emptied.
    for (uint32_t i = 0; i < RE_CACHE_SIZE; i++) EXPECT_EQ(ctx_->re_cache[i] != nullptr, i == 1);
    Release(tenth);
}

TEST_F(JsRegExpTest, ScriptLiteralsCompileThroughTheCache) {
    parser_error_location_t location;
    // The length is passed separately, 16 bytes here, and must change together with the source
    // text.
    ecma_compiled_code_t *code_p =
        parser_parse_source(nullptr, 0, (const uint8_t *)"var r = /a+b/gi;", 16, 0, &location);
    ASSERT_NE(code_p, nullptr);
    const re_compiled_code_t *cached = Compile("a+b", RE_FLAG_GLOBAL | RE_FLAG_IGNORE_CASE);
    // The same text and flags lead to the record the parser made for the literal, so a script and
    // a direct compile share one program.
    EXPECT_EQ(cached->header.refs, 3); // the script's literal, the cache and this test
    Release(cached);
    // Freeing the script's code also has to give back the reference its literal holds.
    ecma_bytecode_deref(code_p);

    // A bad literal fails the parse of the whole script, before anything runs, and is reported
    // through the location's error code.
    EXPECT_EQ(parser_parse_source(nullptr, 0, (const uint8_t *)"/(a/", 4, 0, &location), nullptr);
    EXPECT_EQ(location.error, PARSER_ERR_INVALID_REGEXP);
}

// Hostile patterns and subjects end in a result or a catchable error, never in a crash.
TEST_F(JsRegExpTest, HostileInputsAreBounded) {
    // One iteration per character: the matcher's stacks live on the native heap.
    std::vector<ecma_char_t> many_a(50000, 'a');
    // Each round of the group matches one character, so the subject asks for 50000 rounds, each
    // with state to return to.
    const re_compiled_code_t *code_p = Compile("(a)*", 0);
    ASSERT_NE(code_p, nullptr);
    // Only the start of the text is compared, as the rest holds the whole 50000-character match.
    EXPECT_EQ(Exec(code_p, many_a).substr(0, 3), "0 [");
    std::vector<uint32_t> captures;
    ASSERT_TRUE(ecma_is_value_true(
        re_exec_code_units(code_p, many_a.data(), 50000, 0, &captures, RE_STEP_BUDGET_NONE)));
    EXPECT_EQ(captures[1], 50000u);
    // The group keeps its last round only, the character from 49999 to 50000.
    EXPECT_EQ(captures[2], 49999u);
    Release(code_p);

    // Quadratic backtracking finishes, and a step budget stops it early.
    std::vector<ecma_char_t> ab;
    // Alternating a and b with no c: from each start the loop runs to the end and then backs out.
    // That is 2000 + 1999 + ... + 1 rounds, about two million, so a budget of 100000 runs out long
    // before the search is done.
    for (int i = 0; i < 2000; i++) ab.push_back(i % 2 ? 'b' : 'a');
    code_p = Compile("(a|b)*c", 0);
    ASSERT_NE(code_p, nullptr);
    EXPECT_EQ(Exec(code_p, ab), "null");
    EXPECT_EQ(Exec(code_p, ab, 0, 100000), "RangeError: RegExp step budget exhausted.");
    Release(code_p);

    // Backtracking deeper than the stacks allow is a RangeError.
    std::vector<ecma_char_t> huge(RE_MAX_BACKTRACK_ENTRIES, 'a');
    code_p = Compile("(?:a|b)*$x", 0);
    ASSERT_NE(code_p, nullptr);
    EXPECT_EQ(Exec(code_p, huge), "RangeError: RegExp backtracking limit reached.");
    Release(code_p);

    // Catastrophic nesting of quantifiers is slow but stoppable.
    std::vector<ecma_char_t> almost(30, 'a');
    almost.push_back('b');
    code_p = Compile("(a*)*c", 0);
    ASSERT_NE(code_p, nullptr);
    EXPECT_EQ(Exec(code_p, almost, 0, 1000000), "RangeError: RegExp step budget exhausted.");
    Release(code_p);

    // Nesting is bounded at compile time.
    std::string deep(10000, '(');
    deep += "a" + std::string(10000, ')');
    std::string error;
    EXPECT_EQ(Compile(deep, 0, &error), nullptr);
    EXPECT_EQ(error, "RangeError: RegExp too deeply nested.");
    // Exactly the deepest nesting allowed, to show that the limit itself still compiles and only
    // more is refused.
    std::string ok(RE_MAX_GROUP_DEPTH, '(');
    ok += "a" + std::string(RE_MAX_GROUP_DEPTH, ')');
    code_p = Compile(ok, 0);
    ASSERT_NE(code_p, nullptr);
    // A start and an end for each nested group and for the whole match.
    EXPECT_EQ(code_p->captures_count, 2 * (RE_MAX_GROUP_DEPTH + 1));
    // The remaining text is the same "a" repeated for each group, so the first seven characters
    // are enough.
    EXPECT_EQ(Exec(code_p, Units("xa")).substr(0, 7), "1 [\"a\",");
    Release(code_p);

    // Code that would not fit the heap is a RangeError, not a fatal error.
    std::string wide;
    // The groups stand side by side, 96000 characters of pattern in all, so the size limit is
    // reached and not the nesting limit.
    for (int i = 0; i < 12000; i++) wide += "(?:a|b)?";
    EXPECT_EQ(Compile(wide, 0, &error), nullptr);
    EXPECT_EQ(error, "RangeError: RegExp too large.");
}

} // namespace

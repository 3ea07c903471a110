// String toolkit and UTF-8: copies, numbers as text, hexadecimal, upper-casing, search, CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "util/ovutil_random_private.h"
#include "util/ovutil_string.h"
#include "util/ovutil_utf8.h"

namespace {

TEST(StringCopy, CopiesAreCutAndTerminated) {
    char four[4];
    EXPECT_EQ(OvUtil_String_Copy(four, "abcdef", sizeof four), 6u);
    EXPECT_STREQ(four, "abc");
    EXPECT_EQ(OvUtil_String_Copy(nullptr, "abc", 4), 3u);

    char padded[5];
    memset(padded, 'x', sizeof padded);
    EXPECT_TRUE(OvUtil_String_CopyPadded(padded, "ab", sizeof padded));
    EXPECT_EQ(memcmp(padded, "ab\0\0\0", 5), 0);
    EXPECT_FALSE(OvUtil_String_CopyPadded(four, "abcdef", sizeof four));
    EXPECT_EQ(memcmp(four, "abc", 4), 0);
    EXPECT_TRUE(OvUtil_String_CopyPadded(nullptr, nullptr, 0));

    // Whole UTF-8 sequences only: the two bytes of é do not fit after "a" in 3 bytes.
    char three[3];
    EXPECT_EQ(OvUtil_Utf8_CopyWhole(three, "a\xC3\xA9", sizeof three), 2u);
    EXPECT_STREQ(three, "a");
    char eight[8];
    EXPECT_EQ(OvUtil_Utf8_CopyWhole(eight, "a\xC3\xA9z", sizeof eight), 5u);
    EXPECT_STREQ(eight, "a\xC3\xA9z");
    EXPECT_EQ(OvUtil_Utf8_CopyWhole(eight, "a\x80z", sizeof eight), 2u);
    EXPECT_STREQ(eight, "a");
    EXPECT_EQ(OvUtil_Utf8_CopyWhole(eight, "x", 0), 0u);
}

TEST(StringCopy, InPlaceEdits) {
    char text[] = "abc";
    OvUtil_String_Reverse(text, 3);
    EXPECT_STREQ(text, "cba");
    char nuls[] = {'a', 0, 'b', 0, 'c'};
    OvUtil_String_NulsToSpaces(nuls, 4);
    EXPECT_EQ(std::string(nuls, 5), std::string("a b c"));
    char trailing[] = "word ";
    OvUtil_String_TrimSpaceAt(trailing, 5);
    EXPECT_STREQ(trailing, "word");
    OvUtil_String_TrimSpaceAt(trailing, 4);
    EXPECT_STREQ(trailing, "word");
}

struct FormatIntCase {
    uint32_t value;
    uint8_t size;
    uint8_t base;
    bool is_signed;
    bool pad;
    const char *expected; // null: the call fails
};

TEST(StringNumbers, FormatIntTable) {
    const FormatIntCase cases[] = {
        {(uint32_t)-42, 6, 10, true, true, "-0042"},
        {(uint32_t)-42, 8, 10, true, false, "-42"},
        {(uint32_t)-42, 3, 10, true, false, nullptr}, // no place for the sign
        {123, 3, 10, false, false, nullptr},
        {255, 3, 16, false, false, "FF"},
        {255, 2, 16, false, false, nullptr},
        {(uint32_t)-5, 9, 16, true, false, "FFFFFFFB"}, // hexadecimal is always unsigned
        {0, 4, 10, false, false, "0"},
        {7, 4, 10, false, true, "007"},
        {0x80000000u, 12, 10, true, false, "-2147483648"},
        {0xFFFFFFFFu, 11, 10, false, false, "4294967295"},
        {5, 8, 8, false, false, nullptr}, // only bases 10 and 16
        {5, 1, 10, false, false, nullptr},
    };
    for (const FormatIntCase &c : cases) {
        char buffer[16];
        memset(buffer, 'x', sizeof buffer);
        char *end = OvUtil_String_FormatInt(c.value, buffer, c.size, c.base, c.is_signed, c.pad);
        SCOPED_TRACE(testing::Message() << c.value << " size " << (int)c.size);
        if (c.expected) {
            ASSERT_NE(end, nullptr);
            EXPECT_STREQ(buffer, c.expected);
            EXPECT_EQ(end, buffer + strlen(c.expected));
        } else {
            EXPECT_EQ(end, nullptr);
            if (c.size >= 2) {
                EXPECT_NE(memchr(buffer, 0, c.size), nullptr);
            }
        }
    }
}

struct FormatFloatCase {
    uint32_t size;
    uint32_t decimals;
    float value;
    const char *expected; // "" with result 0: does not fit
};

TEST(StringNumbers, FormatFloatTable) {
    const FormatFloatCase cases[] = {
        {16, 2, 3.14159f, "3.14"},
        {16, 6, 1.5f, "1.500000"},      // six fraction digits exceed 65535
        {16, 2, 70000.25f, "70000.25"}, // and so does the integer part
        {16, 1, 2.3f, "2.3"},           // truncation works on the digits the value was written with
        {16, 2, 0.29f, "0.29"},
        {16, 1, -2.3f, "-2.3"},
        {16, 2, -0.5f, "-0.50"},
        {16, 0, 12.9f, "12"},
        {16, 3, 0.0005f, "0.000"},
        {16, 9, 0.125f, "0.125000000"},
        {32, 2, 1e10f, "10000000000.00"},
        {7, 2, 123.45f, "123.45"}, // exactly fits with its terminator
        {6, 2, 123.45f, ""},
        {2, 0, 12.0f, ""},
        {16, 10, 1.0f, ""}, // at most nine decimals
        {16, 2, NAN, ""},
        {16, 2, INFINITY, ""},
    };
    for (const FormatFloatCase &c : cases) {
        char buffer[32];
        memset(buffer, 'x', sizeof buffer);
        uint32_t length = OvUtil_String_FormatFloat(buffer, c.size, c.decimals, c.value);
        SCOPED_TRACE(testing::Message() << c.value << " decimals " << c.decimals);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(length, strlen(c.expected));
    }
}

TEST(StringNumbers, Parsing) {
    EXPECT_EQ(OvUtil_String_ParseUint("12345", 3, 10), 123u);
    EXPECT_EQ(OvUtil_String_ParseUint("12", 3, 10), 0u);
    EXPECT_EQ(OvUtil_String_ParseUint("ff", 2, 16), 255u);
    EXPECT_EQ(OvUtil_String_ParseUint("12345678901", 11, 10), 0u);

    struct {
        const char *text;
        eOvStatus status;
        int64_t value;
    } longs[] = {{"0x1F", kov_ok, 31},
                 {"-010", kov_ok, -8},
                 {"  42z", kov_ok, 42},
                 {"abc", kov_invalid_handle, 0},
                 {"99999999999999999999", kov_invalid_handle, 0}};
    for (const auto &c : longs) {
        int64_t value = -1;
        EXPECT_EQ(OvUtil_String_ParseLong(c.text, &value), c.status) << c.text;
        if (c.status == kov_ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int64_t value;
    EXPECT_EQ(OvUtil_String_ParseLong(nullptr, &value), kov_invalid_param);
}

TEST(StringNumbers, Hexadecimal) {
    const uint8_t data[] = {0x0A, 0xFF, 0x10};
    char hex[7];
    EXPECT_EQ(OvUtil_String_BytesToHex(data, 3, hex, sizeof hex), 0);
    EXPECT_STREQ(hex, "0AFF10");
    EXPECT_EQ(OvUtil_String_BytesToHex(data, 3, hex, 6), -1);

    uint8_t bytes[4] = {};
    EXPECT_EQ(OvUtil_String_HexToBytes("0A1b", bytes, 4), 2u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x1B);
    EXPECT_EQ(OvUtil_String_HexToBytesReversed("0A1B", bytes, 4), 2u);
    EXPECT_EQ(bytes[0], 0x1B);
    EXPECT_EQ(bytes[1], 0x0A);
    EXPECT_EQ(OvUtil_String_HexToBytes("0A1", bytes, 4), 0u);    // odd length
    EXPECT_EQ(OvUtil_String_HexToBytes("0A1B0C", bytes, 2), 0u); // longer than the buffer
    EXPECT_EQ(OvUtil_String_HexToBytes("0G", bytes, 4), 0u);     // not a digit
}

TEST(Utf8, SequenceLengthDecodeAndEncode) {
    const struct {
        uint8_t lead;
        uint8_t length;
    } leads[] = {{0x41, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2}, {0xE2, 3},
                 {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const auto &c : leads)
        EXPECT_EQ(OvUtil_Utf8_SequenceLength(c.lead), c.length) << (int)c.lead;

    const struct {
        const char *text;
        uint32_t code_point;
    } decoded[] = {{"A", 0x41},
                   {"\xC3\xA9", 0xE9},
                   {"\xE2\x82\xAC", 0x20AC},
                   {"\xF0\x9F\x98\x80", 0x1F600},
                   {"\xE2\x82\x41", 0}, // the third byte is no continuation byte
                   {"\xE2\x82", 0},     // the text ends inside the sequence
                   {"\x80", 0},
                   {"\xFE", 0}};
    for (const auto &c : decoded) EXPECT_EQ(OvUtil_Utf8_Decode(c.text), c.code_point) << c.text;
    EXPECT_EQ(OvUtil_Utf8_Decode(nullptr), 0u);

    const struct {
        uint32_t code_point;
        uint8_t size;
        const char *bytes; // "" : nothing written
    } encoded[] = {{0x41, 4, "A"},
                   {0xE9, 4, "\xC3\xA9"},
                   {0x20AC, 4, "\xE2\x82\xAC"},
                   {0x20AC, 2, ""},
                   {0x1F600, 4, "\xF0\x9F\x98\x80"},
                   {0x200000, 8, ""}};
    for (const auto &c : encoded) {
        char out[8] = {};
        uint8_t written = OvUtil_Utf8_Encode(c.code_point, out, c.size);
        EXPECT_EQ(written, strlen(c.bytes)) << c.code_point;
        EXPECT_EQ(std::string(out, written), c.bytes) << c.code_point;
    }
}

TEST(Utf8, UpperCasingLatin) {
    char word[] = "cr\xC3\xA8me \xC3\xB7 \xC3\xBF";
    OvUtil_String_ToUpperLatin(word, (uint32_t)strlen(word));
    // è becomes È; the division sign and ÿ (outside the range) stay.
    EXPECT_STREQ(word, "CR\xC3\x88ME \xC3\xB7 \xC3\xBF");

    // Bytes that lead no sequence are stepped over one by one, so the walk ends.
    char broken[] = "\x80\xFE"
                    "a\xC3";
    OvUtil_String_ToUpperLatin(broken, (uint32_t)strlen(broken));
    EXPECT_STREQ(broken, "\x80\xFE"
                         "A\xC3");
    char three_byte[] = "\xE2\x82\xAC"
                        "b";
    OvUtil_String_ToUpperLatin(three_byte, 4);
    EXPECT_STREQ(three_byte, "\xE2\x82\xAC"
                             "B");

    char e_acute[] = "\xC3\xA9";
    EXPECT_EQ(OvUtil_String_ToUpperLatinChar(e_acute), 0x89);
    EXPECT_STREQ(e_acute, "\xC3\x89");
    char b[] = "b";
    EXPECT_EQ(OvUtil_String_ToUpperLatinChar(b), 'B');
}

TEST(StringSearch, BothSearchesAgree) {
    const struct {
        const char *text;
        size_t count;
        const char *pattern;
        int expected; // offset, -1 for none
    } cases[] = {{"hello world", 11, "world", 6},
                 {"hello world", 10, "world", -1},
                 {"hello", 5, "", 0},
                 {"abc", 10, "c", 2},
                 {"abc", 10, "cd", -1},
                 {"aab", 3, "ab", 1},
                 {"", 4, "a", -1}};
    for (const auto &c : cases) {
        for (auto find : {OvUtil_String_FindN, OvUtil_String_FindNAlt}) {
            const char *hit = find(c.text, c.count, c.pattern);
            EXPECT_EQ(hit ? (int)(hit - c.text) : -1, c.expected)
                << c.text << " / " << c.pattern << " in " << c.count;
        }
    }
}

TEST(StringSearch, EscapeCharWithinItsSize) {
    char quotes[16] = "a'b'";
    EXPECT_EQ(OvUtil_String_EscapeChar(quotes, '\'', sizeof quotes), kov_ok);
    EXPECT_STREQ(quotes, "a\\'b\\'");
    char cut[5] = "ab'c";
    EXPECT_EQ(OvUtil_String_EscapeChar(cut, '\'', sizeof cut), kov_ok);
    EXPECT_STREQ(cut, "ab\\'");
    // No backslash is left in front of the terminator.
    char last[5] = "abc'";
    EXPECT_EQ(OvUtil_String_EscapeChar(last, '\'', sizeof last), kov_ok);
    EXPECT_STREQ(last, "abc");
    EXPECT_EQ(OvUtil_String_EscapeChar(nullptr, '\'', 4), kov_invalid_param);
}

TEST(StringSearch, CsvQuoting) {
    EXPECT_TRUE(OvUtil_String_NeedsCsvQuote("a,b"));
    EXPECT_TRUE(OvUtil_String_NeedsCsvQuote("line\n"));
    EXPECT_FALSE(OvUtil_String_NeedsCsvQuote("plain"));
    EXPECT_EQ(OvUtil_String_CsvQuotedLength("a\"b"), 7u);
    EXPECT_EQ(OvUtil_String_CsvQuotedLength("plain"), 6u);
    char field[8];
    EXPECT_EQ(OvUtil_String_CsvQuote("a\"b", field, 7), kov_ok);
    EXPECT_STREQ(field, "\"a\"\"b\"");
    EXPECT_EQ(OvUtil_String_CsvQuote("a\"b", field, 6), kov_buffer_too_small);
    EXPECT_EQ(OvUtil_String_CsvQuote("plain", field, 8), kov_nothing_to_do);
    EXPECT_EQ(OvUtil_String_CsvQuote(nullptr, field, 8), kov_invalid_param);
}

TEST(Random, UpToStaysInRangeAndReachesEveryValue) {
    srand(1234);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; i++) {
        int32_t value = OvUtil_Random_UpTo(5);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 5);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(OvUtil_Random_UpTo(0), 0);
    int32_t wide = OvUtil_Random_UpTo(INT32_MAX);
    EXPECT_GE(wide, 0);
}

} // namespace

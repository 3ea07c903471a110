// UTF-8 helpers: sequence lengths, decoding with overlong and broken forms, encoding, copies and
// truncation at whole characters, and Latin upper-casing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/i18n/uifwk_utf8.h"

namespace {

TEST(Utf8, DecodeRefusesBrokenAndOverlongForms) {
    struct Case {
        const char *text;
        uint32_t code_point;
        uint32_t length;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x80\xA6", 0x2026, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0, 0},     // overlong zero
        {"\xE0\x80\xAF", 0, 0}, // overlong slash
        {"\xF0\x80\x80\xAF", 0, 0},
        {"\xC3", 0, 0}, // cut short
        {"\x80", 0, 0}, // a continuation byte in lead position
        {"\xF8\x88\x80\x80\x80", 0, 0},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        uint32_t length = 99;
        EXPECT_EQ(uifwk_utf8_decode_length(c.text, &length), c.code_point) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(uifwk_utf8_decode(c.text), c.code_point);
    }
    EXPECT_EQ(uifwk_utf8_sequence_length(0), 0u);
    EXPECT_EQ(uifwk_utf8_sequence_length(0xBF), 0u);
    EXPECT_EQ(uifwk_utf8_sequence_length(0xF4), 4u);
}

TEST(Utf8, EncodeNeedsRoom) {
    char out[4];
    EXPECT_EQ(uifwk_utf8_encode(0x2026, out, 3), 3u);
    EXPECT_EQ(memcmp(out, "\xE2\x80\xA6", 3), 0);
    EXPECT_EQ(uifwk_utf8_encode(0x2026, out, 2), 0u);
    EXPECT_EQ(uifwk_utf8_encode(0x41, out, 0), 0u);
    EXPECT_EQ(uifwk_utf8_encode(0x200000, out, 4), 0u);
}

TEST(Utf8, CopiesAndTruncationKeepWholeCharacters) {
    char out[8];
    EXPECT_EQ(uifwk_utf8_copy_truncated(out, "ab\xC3\xA9", 4), 3u); // the two-byte é does not fit
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(uifwk_utf8_copy_truncated(out, "ab", 0), 0u);

    struct Case {
        const char *text;
        uint32_t budget, count;
        bool with_flag;
        uint32_t bytes;
        bool cut;
    } cases[] = {
        {"ab\xC3\xA9", 3, 99, false, 2, false}, // é at the budget's edge is not split
        {"abcdef", 5, 99, true, 2, true},       // room for the ellipsis
        {"abcdef", 99, 3, true, 2, true},       // the ellipsis takes a character's place
        {"abc", 99, 3, true, 3, false},         // fits exactly
        {"abcdef", 2, 99, true, 0, false},      // a budget below the ellipsis
        {"abcdef", 4, 99, true, 1, true},
        {"abc\xFF"
         "def",
         99, 99, false, 3, false},
        {"", 5, 5, true, 0, false},
    };
    for (const Case &c : cases) {
        bool cut = !c.cut;
        uint32_t bytes = truncate_utf8(c.text, c.budget, c.count, c.with_flag ? &cut : nullptr);
        EXPECT_EQ(bytes, c.bytes) << c.text << " " << c.budget << " " << c.count;
        if (c.with_flag) {
            EXPECT_EQ(cut, c.cut) << c.text << " " << c.budget;
        }
    }
}

TEST(Utf8, UpperCasesLatinLettersOnly) {
    std::string text = "abc \xC3\xA9\xC3\xB7\xC3\xBF z1";
    uifwk_utf8_upper(text.data(), (uint16_t)text.size());
    EXPECT_EQ(text, "ABC \xC3\x89\xC3\xB7\xC3\xBF Z1"); // ÷ and ÿ stay
    char first[] = "\xC3\xA0la";
    uifwk_utf8_upper_first(first);
    EXPECT_STREQ(first, "\xC3\x80la");
    char broken[] = "ab\x80"
                    "cd";
    uifwk_utf8_upper(broken, 5); // stops at the byte that starts no character
    EXPECT_STREQ(broken, "AB\x80"
                         "cd");
}

} // namespace

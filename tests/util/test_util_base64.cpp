// Base64: in-place decoding and appending to a continuous encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/ovutil_base64.h"

namespace {

TEST(Base64, DecodeInPlace) {
    const struct {
        const char *text;
        const char *decoded; // null: invalid
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFucw==", "Mans"},
        {"TQ=a", nullptr},
        {"T===", nullptr},
        {"TQ==TWFu", nullptr}, // padding before the end
        {"TWF", nullptr},      // not whole groups
        {"TW u", nullptr},
        {"TW\nu", nullptr},
        {"", nullptr},
        // Groups before the last: decoded whole, and refused for any byte outside the alphabet.
        {"TWFuTWE=", "ManMa"},
        {"TWF\xC3TWFu", nullptr},
        {"TWFuTW-u", nullptr},
    };
    for (const auto &c : cases) {
        std::string buffer = c.text;
        uint32_t count = OvUtil_Base64_DecodeInPlace(buffer.data(), buffer.size());
        if (c.decoded) {
            EXPECT_EQ(count, strlen(c.decoded)) << c.text;
            EXPECT_EQ(buffer.substr(0, count), c.decoded) << c.text;
        } else {
            EXPECT_EQ(count, 0u) << c.text;
        }
    }
    // A terminator inside the given length makes the text invalid.
    char embedded[] = "TW\0u";
    EXPECT_EQ(OvUtil_Base64_DecodeInPlace(embedded, 4), 0u);
}

TEST(Base64, DecodesEveryByteValue) {
    std::string text = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v"
                       "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f"
                       "YGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6P"
                       "kJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
                       "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v"
                       "8PHy8/T19vf4+fr7/P3+/w==";
    ASSERT_EQ(OvUtil_Base64_DecodeInPlace(text.data(), text.size()), 256u);
    for (int i = 0; i < 256; i++) ASSERT_EQ((uint8_t)text[i], i);
}

TEST(Base64, AppendedPiecesFormOneEncoding) {
    char buffer[32] = {};
    size_t added = 99;
    ASSERT_EQ(OvUtil_Base64_Append(buffer, sizeof buffer, buffer, &added, "M", 1), 0);
    EXPECT_STREQ(buffer, "TQ==");
    EXPECT_EQ(added, 4u);
    char *cursor = buffer + 4;
    ASSERT_EQ(OvUtil_Base64_Append(buffer, sizeof buffer, cursor, &added, "an", 2), 0);
    EXPECT_STREQ(buffer, "TWFu");
    EXPECT_EQ(added, 0u);
    ASSERT_EQ(OvUtil_Base64_Append(buffer, sizeof buffer, cursor, &added, "s", 1), 0);
    EXPECT_STREQ(buffer, "TWFucw==");
    EXPECT_EQ(added, 4u);
    cursor += added;
    // A two-byte tail takes one byte; the rest goes on after the cursor.
    ASSERT_EQ(OvUtil_Base64_Append(buffer, sizeof buffer, cursor, &added, "pqrs", 4), 0);
    EXPECT_STREQ(buffer, "TWFuc3BxcnM=");
    EXPECT_EQ(added, 4u);
    cursor += added;
    ASSERT_EQ(OvUtil_Base64_Append(buffer, sizeof buffer, cursor, &added, "", 0), 0);
    EXPECT_EQ(added, 0u);
    std::string expected = "Manspqrs";
    std::string copy = buffer;
    ASSERT_EQ(OvUtil_Base64_DecodeInPlace(copy.data(), copy.size()), expected.size());
    EXPECT_EQ(copy.substr(0, expected.size()), expected);
}

TEST(Base64, AppendRefusesBeforeChangingAnything) {
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    size_t added = 99;
    // Six bytes need eight characters: seven characters of room is too little.
    EXPECT_EQ(OvUtil_Base64_Append(buffer, 7, buffer, &added, "abcdef", 6), -42);
    EXPECT_EQ(added, 0u);
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'x'));
    // The encoder also writes a terminator: eight characters of room is still too little.
    EXPECT_EQ(OvUtil_Base64_Append(buffer, 8, buffer, &added, "abcdef", 6), -42);
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'x'));
    EXPECT_EQ(OvUtil_Base64_Append(buffer, 9, buffer, &added, "abcdef", 6), 0);
    EXPECT_STREQ(buffer, "YWJjZGVm");

    // A padded tail that the new bytes fill needs the room check too.
    char tail[6] = "TQ==";
    EXPECT_EQ(OvUtil_Base64_Append(tail, 4, tail + 4, &added, "an", 2), -42);
    EXPECT_STREQ(tail, "TQ==");
}

} // namespace

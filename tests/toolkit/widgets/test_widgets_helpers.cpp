// The helpers the widget classes share: UTF-8 characters measured and moved whole from one end
// of a buffer to the other.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/widgets/gravu_widgets.h"

namespace {

// "a", "é" (2 bytes), "€" (3 bytes) and "😀" (4 bytes).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(WidgetUtf8, CharacterLengthForwardAndBack) {
    const char *text = kMixed.data();
    const int32_t size = (int32_t)kMixed.size();
    EXPECT_EQ(utf8_char_length(text, size), 1);
    EXPECT_EQ(utf8_char_length(text + 1, size - 1), 2);
    EXPECT_EQ(utf8_char_length(text + 3, size - 3), 3);
    EXPECT_EQ(utf8_char_length(text + 6, size - 6), 4);
    // Backwards: the character that ends right before the position.
    EXPECT_EQ(utf8_char_length(text + size, -size), 4);
    EXPECT_EQ(utf8_char_length(text + 6, -6), 3);
    EXPECT_EQ(utf8_char_length(text + 3, -3), 2);
    EXPECT_EQ(utf8_char_length(text + 1, -1), 1);
}

TEST(WidgetUtf8, BrokenOrCutSequencesHaveNoLength) {
    const std::string continuation = "\x82\xAC";
    const std::string cut = "\xE2\x82";
    const std::string stray_lead = "ab\xC3";
    EXPECT_EQ(utf8_char_length(continuation.data(), 2), 0);
    // The sequence needs three bytes; only two may be read.
    EXPECT_EQ(utf8_char_length(cut.data(), 2), 0);
    EXPECT_EQ(utf8_char_length(cut.data() + 2, -2), 0);
    EXPECT_EQ(utf8_char_length(stray_lead.data() + 3, -3), 0);
    EXPECT_EQ(utf8_char_length(kMixed.data(), 0), 0);
    EXPECT_EQ(utf8_char_length(nullptr, 4), 0);
    // Five continuation bytes before the end: no lead within a character's reach.
    const std::string tail = "a\x80\x80\x80\x80\x80";
    EXPECT_EQ(utf8_char_length(tail.data() + tail.size(), -(int32_t)tail.size()), 0);
}

TEST(WidgetUtf8, RotationsMoveOneWholeCharacter) {
    std::string text = kMixed;
    ASSERT_EQ(utf8_rotate_first_to_end(text.data(), (int32_t)text.size()), 0);
    EXPECT_EQ(text, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                    "a");
    ASSERT_EQ(utf8_rotate_first_to_end(text.data(), (int32_t)text.size()), 0);
    EXPECT_EQ(text, "\xE2\x82\xAC\xF0\x9F\x98\x80"
                    "a\xC3\xA9");
    text = kMixed;
    ASSERT_EQ(utf8_rotate_last_to_front(text.data(), (int32_t)text.size()), 0);
    EXPECT_EQ(text, "\xF0\x9F\x98\x80"
                    "a\xC3\xA9\xE2\x82\xAC");
    // One character alone goes round to where it was.
    std::string one = "\xE2\x82\xAC";
    ASSERT_EQ(utf8_rotate_last_to_front(one.data(), 3), 0);
    EXPECT_EQ(one, "\xE2\x82\xAC");
}

TEST(WidgetUtf8, BrokenEndsAreRefusedAndLeftAlone) {
    std::string text = "\x82"
                       "abc";
    EXPECT_EQ(utf8_rotate_first_to_end(text.data(), (int32_t)text.size()), 22);
    EXPECT_EQ(text, "\x82"
                    "abc");
    text = "abc\xE2\x82";
    EXPECT_EQ(utf8_rotate_last_to_front(text.data(), (int32_t)text.size()), 22);
    EXPECT_EQ(text, "abc\xE2\x82");
    EXPECT_EQ(utf8_rotate_first_to_end(text.data(), 0), 22);
    EXPECT_EQ(utf8_rotate_last_to_front(nullptr, 3), 22);
}

} // namespace

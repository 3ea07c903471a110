// JSON writer: whole texts, the sticky failure at every buffer size, the kept closing room, the
// cut string, groups taken back, and string bodies written in parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/ovutil_json_writer.h"

namespace {

// One text touching every kind of piece; answers what Finish gave (empty for null).
std::string prv_write_all(char *buffer, size_t size, bool *out_ok) {
    sOvJsonWriter w;
    OvUtil_JsonWriter_Start(&w, buffer, size);
    OvUtil_JsonWriter_Object(&w, nullptr, false);
    OvUtil_JsonWriter_String(&w, "name", "a \"b\"\n", false);
    OvUtil_JsonWriter_Int(&w, "i", -7, true);
    OvUtil_JsonWriter_Uint(&w, "u", 4000000000u, true);
    OvUtil_JsonWriter_Double(&w, "d", 0.5, true);
    OvUtil_JsonWriter_Bool(&w, "b", false, true);
    OvUtil_JsonWriter_Raw(&w, "raw", "{\"x\":[]}", true);
    OvUtil_JsonWriter_Array(&w, "list", true);
    OvUtil_JsonWriter_ArrayString(&w, "one", false);
    OvUtil_JsonWriter_Object(&w, nullptr, true);
    OvUtil_JsonWriter_ObjectEnd(&w);
    OvUtil_JsonWriter_ArrayEnd(&w);
    // Short pieces after a long one: once the long one failed they must not slip in.
    OvUtil_JsonWriter_String(&w, "long", std::string(40, 'z').c_str(), true);
    OvUtil_JsonWriter_Int(&w, "n", 1, true);
    OvUtil_JsonWriter_ObjectEnd(&w);
    const char *text = OvUtil_JsonWriter_Finish(&w, "test text");
    *out_ok = text != nullptr;
    return text ? std::string(text) : std::string();
}

const std::string kWholeText = "{\"name\":\"a \\\"b\\\"\\n\",\"i\":-7,\"u\":4000000000,\"d\":0.5,"
                               "\"b\":false,\"raw\":{\"x\":[]},\"list\":[\"one\",{}],\"long\":\"" +
                               std::string(40, 'z') + "\",\"n\":1}";

TEST(JsonWriter, ATextIsWholeOrNothingAtEverySize) {
    for (size_t size = 0; size <= kWholeText.size() + 4; size++) {
        std::vector<char> buffer(size + 1, '#');
        bool ok = false;
        std::string text = prv_write_all(size ? buffer.data() : nullptr, size, &ok);
        SCOPED_TRACE("size " + std::to_string(size));
        if (size > kWholeText.size()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(text, kWholeText);
        } else {
            // Never a cut text: the buffer is left empty for a caller that sends it anyway.
            EXPECT_FALSE(ok);
            if (size > 0) {
                EXPECT_EQ(buffer[0], '\0');
            }
        }
        EXPECT_EQ(buffer[size], '#'); // nothing past the buffer
    }
}

TEST(JsonWriter, ALaterPieceThatWouldFitIsSkippedAfterAFailure) {
    char buffer[16];
    sOvJsonWriter w;
    OvUtil_JsonWriter_Start(&w, buffer, sizeof buffer);
    OvUtil_JsonWriter_Object(&w, nullptr, false);
    OvUtil_JsonWriter_String(&w, "k", "far too long for this", false);
    EXPECT_FALSE(OvUtil_JsonWriter_Ok(&w));
    OvUtil_JsonWriter_ObjectEnd(&w);
    OvUtil_JsonWriter_Text(&w, "}");
    EXPECT_STREQ(buffer, "{");
    EXPECT_EQ(OvUtil_JsonWriter_Length(&w), 1u);
    EXPECT_EQ(OvUtil_JsonWriter_Finish(&w, nullptr), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(JsonWriter, KeptRoomHoldsTheClosingOfACutString) {
    const std::string long_text(100, 'x');
    for (size_t size : {24u, 25u, 40u}) {
        std::vector<char> buffer(size);
        sOvJsonWriter w;
        OvUtil_JsonWriter_Start(&w, buffer.data(), size);
        OvUtil_JsonWriter_Object(&w, nullptr, false);
        OvUtil_JsonWriter_Array(&w, "m", false);
        OvUtil_JsonWriter_Keep(&w, 2);
        OvUtil_JsonWriter_ArrayStringCut(&w, long_text.c_str(), false);
        OvUtil_JsonWriter_Keep(&w, 0);
        OvUtil_JsonWriter_ArrayEnd(&w);
        OvUtil_JsonWriter_ObjectEnd(&w);
        const char *text = OvUtil_JsonWriter_Finish(&w, "cut");
        ASSERT_NE(text, nullptr) << size;
        // The buffer is filled exactly, and the text still closes.
        EXPECT_EQ(strlen(text), size - 1);
        EXPECT_EQ(std::string(text), "{\"m\":[\"" + std::string(size - 11, 'x') + "\"]}");
    }
    // Kept room also bounds whole pieces; with nothing left even the quotes fail.
    char small[8];
    sOvJsonWriter w;
    OvUtil_JsonWriter_Start(&w, small, sizeof small);
    OvUtil_JsonWriter_Keep(&w, 6);
    OvUtil_JsonWriter_ArrayStringCut(&w, "abc", false);
    EXPECT_FALSE(OvUtil_JsonWriter_Ok(&w));
}

TEST(JsonWriter, RewindTakesBackAGroupAndItsFailure) {
    char buffer[32];
    sOvJsonWriter w;
    OvUtil_JsonWriter_Start(&w, buffer, sizeof buffer);
    OvUtil_JsonWriter_Array(&w, nullptr, false);
    OvUtil_JsonWriter_ArrayString(&w, "a", false);
    size_t mark = OvUtil_JsonWriter_Length(&w);
    OvUtil_JsonWriter_Object(&w, nullptr, true);
    OvUtil_JsonWriter_String(&w, "s", std::string(40, 'y').c_str(), false);
    EXPECT_FALSE(OvUtil_JsonWriter_Ok(&w));
    OvUtil_JsonWriter_Rewind(&w, mark);
    EXPECT_TRUE(OvUtil_JsonWriter_Ok(&w));
    OvUtil_JsonWriter_ArrayEnd(&w);
    EXPECT_STREQ(OvUtil_JsonWriter_Finish(&w, "group"), "[\"a\"]");
}

TEST(JsonWriter, StringBodiesInParts) {
    char buffer[64];
    sOvJsonWriter w;
    OvUtil_JsonWriter_Start(&w, buffer, sizeof buffer);
    OvUtil_JsonWriter_Raw(&w, "data", "\"", false);
    OvUtil_JsonWriter_Escaped(&w, "");
    OvUtil_JsonWriter_Escaped(&w, "a\tb");
    OvUtil_JsonWriter_Text(&w, "\",");
    EXPECT_STREQ(OvUtil_JsonWriter_Finish(&w, "parts"), "\"data\":\"a\\tb\",");

    // Base64 continues the text before it: the parts decode as one.
    OvUtil_JsonWriter_Start(&w, buffer, sizeof buffer);
    OvUtil_JsonWriter_Text(&w, "\"");
    OvUtil_JsonWriter_Base64(&w, "ab", 2);
    OvUtil_JsonWriter_Base64(&w, "cd", 2);
    OvUtil_JsonWriter_Text(&w, "\"");
    EXPECT_STREQ(OvUtil_JsonWriter_Finish(&w, "base64"), "\"YWJjZA==\"");

    OvUtil_JsonWriter_Start(&w, buffer, 8);
    OvUtil_JsonWriter_Base64(&w, "abcdef", 6); // 8 characters and the terminator
    EXPECT_FALSE(OvUtil_JsonWriter_Ok(&w));
    OvUtil_JsonWriter_Start(&w, nullptr, 8);
    EXPECT_FALSE(OvUtil_JsonWriter_Ok(&w));
}

} // namespace

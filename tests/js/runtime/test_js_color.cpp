// Colour texts of the script API: names, "#hex" forms and what they are refused for.
#include <gtest/gtest.h>

#include "js/runtime/ov_jsapi_color_private.h"

namespace {

// Hex digits are read as red, green, blue, alpha, while the result holds alpha in its top byte. A
// short form doubles each digit, so "#F008" is red FF with alpha 88, giving 0x88FF0000. With zero
// alpha the whole result is 0, as "#F000" shows.
TEST(JsColorParse, NamesAndHexFormsGiveTheirColours) {
    const struct {
        const char *text;
        uint32_t argb;
    } cases[] = {
        {"#F00", 0xFFFF0000},
        {"#f00", 0xFFFF0000},
        {"#F008", 0x88FF0000},
        {"#F000", 0},
        {"#FF000080", 0x80FF0000},
        {"#FF000000", 0},
        {"#00fF00", 0xFF00FF00},
        {"red", 0xFFFF0000},
        {"rebeccapurple", 0xFF663399},
        {"grey", 0xFF808080},
        {"gray", 0xFF808080},
        {"transparent", 0},
        {"clear", 0},
        {"inherit", 0xC0000000},
        {"ov-red", 0xFFF83C40},
        {"device-blue", 0xFF61C2F2},
        {"yellowgreen", 0xFF9ACD32},
        {"aliceblue", 0xFFF0F8FF},
    };
    for (const auto &c : cases) {
        // The nonzero start value proves that a result of 0 was written by the parser.
        uint32_t argb = 0x12345678;
        EXPECT_TRUE(Ov_JsAPI_Color_Parse(c.text, &argb)) << c.text;
        EXPECT_EQ(argb, c.argb) << c.text;
    }
}

TEST(JsColorParse, OtherTextsAreRefused) {
    // Names must match in case, although hex digits need not, and 5, 7 or 9 digits are refused.
    for (const char *text : {"Red", "rgb(255,0,0)", "#FF000", "#FF00000", "#GG0000", "#", "",
                             "FF0000", "#FF0000 ", "ov-Red", "#FFFFFFFFF"}) {
        uint32_t argb = 0;
        EXPECT_FALSE(Ov_JsAPI_Color_Parse(text, &argb)) << text;
    }
}

} // namespace

// Lengths as the system widget classes resolve them: the toolkit's parser writes each one, and
// its signed pixel and percentage parts come back against the parent's extent.
#include <gtest/gtest.h>

#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/svgml/parse_attribute_value.h"

namespace {

TEST(WidgetLengths, BothPartsResolveWithTheirSigns) {
    const struct {
        const char *text;
        int32_t extent, pixels;
    } cases[] = {
        {"0", 300, 0},           {"0%", 300, 0},
        {"50%", 300, 150},       {"100%", 300, 300},
        {"-10%", 300, -30},      {"-100%", 300, -300},
        {"100% - 10", 300, 290}, {"40 - 10%", 300, 10},
        {"-50% + 20", 64, -12},  {"2047%", 300, 6141},
        {"-2047%", 300, -6141},  {"32767", 300, 32767},
        {"-32767", 300, -32767}, {"-1%", 50, 0},
        {"-3%", 50, -1},         {"-2047% - 32767", 100, -34814},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int32_t length = 0;
        ASSERT_EQ(parse_length_value(nullptr, c.text, -1, &length), 0);
        EXPECT_EQ(sw_resolve(length, c.extent), c.pixels);
    }
    // Made by the widgets themselves, and unset.
    EXPECT_EQ(sw_resolve(sw_length(-10, 5), 300), -25);
    EXPECT_EQ(sw_resolve(sw_length(-2047, 0), 100), -2047);
    EXPECT_EQ(sw_resolve(sw_length(2047, -1), 100), 2046);
    EXPECT_EQ(sw_resolve(kSvgmlNone, 300), 0);
}

} // namespace

// Value types: markup text into field bytes and back, with the reports a read makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;
using svgmltest::reports;

// Runs the value parser on one text at a time, compares the raw bytes it stores, and prints them
// back to text. Most tests are tables of input, status, stored value and printed form. The fixture
// keeps a view in the parsing state, because reports and the document's read error are produced
// only then. Both outlast a single call, so tests clear them where an earlier failure could
// satisfy or hide a later check. The last test works on packed event sets alone and needs no view.
class SvgmlValues : public MarkupTest {
  protected:
    void SetUp() override {
        MarkupTest::SetUp();
        view = create_view(instance, "/private/data/v.gui", 300, 300, 0, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
        // Reports are made while a view is being read.
        view->state |= kStateParsing;
    }
    // The length -1 stands for the whole text. The capacity passed is kSvgmlValueBufferSize
    // whatever out points to, so a caller with a smaller variable relies on the type writing no
    // more than fits.
    int parse(uint32_t code, const char *text, void *out) {
        return parse_attribute_value(view, 0, code, text, -1, out, kSvgmlValueBufferSize);
    }
    // Returning a std::string copies the characters out of the local buffer before it goes away.
    std::string text(uint32_t code, const void *value) {
        char buffer[128];
        attribute_value_to_text(view, 0, code, value, buffer, sizeof buffer);
        return buffer;
    }
    svgml *view = nullptr;
};

// A code holds the attribute in its low byte and the value type above it. The shift binds tighter
// than the bitwise or, so no parentheses are needed.
constexpr uint32_t kColor = kAttrFill | kGravuTypeColor << 8;
constexpr uint32_t kLength = kAttrX | kGravuTypeLength << 8;
constexpr uint32_t kDur = kAttrDur | kGravuTypeDuration << 8;
constexpr uint32_t kInt = kAttrValue | kGravuTypeInt << 8;
constexpr uint32_t kShort = kAttrLayer | kGravuTypeShort << 8;
constexpr uint32_t kFixed = kAttrFrom | kGravuTypeFixed << 8;
constexpr uint32_t kShortFixed = kAttrOpacity | kGravuTypeShortFixed << 8;
constexpr uint32_t kEnum = kAttrDisplay | kGravuTypeEnum << 8;
constexpr uint32_t kKey = kAttrKey | kGravuTypeKeycode << 8;
constexpr uint32_t kEventSet = kAttrBegin | kGravuTypeEventSet << 8;
// This has the same attribute as kEventSet and another type, so the type part alone selects
// between a plain set and a set with a time offset.
constexpr uint32_t kTrigger = kAttrBegin | kGravuTypeTrigger << 8;
constexpr uint32_t kTransform = kAttrTransform | kGravuTypeTransform << 8;
constexpr uint32_t kEasing = kAttrEasing | kGravuTypeEasing << 8;
// Filter, repeat count and layer share the short type but accept different words and ranges:
// -32767 is a valid layer, while -1 is refused as a repeat count. The attribute part of the code
// matters too.
constexpr uint32_t kFilter = kAttrFilter | kGravuTypeShort << 8;
constexpr uint32_t kRepeat = kAttrRepeatCount | kGravuTypeShort << 8;

// Four-byte values: the text, the status, the value, and the text it prints back as.
TEST_F(SvgmlValues, FourByteTypes) {
    struct Case {
        uint32_t code;
        const char *in;
        int status;
        // Colors keep red in the low byte, so #123456 is stored as 0x00563412. Lengths keep the
        // percentage in the upper half and a signed offset in the lower: 50%-10 gives 0x0032 and
        // 0xfff6. A '$' adds 0x20000000, so $+25%-3 becomes 0x2019fffd. Durations are
        // milliseconds, with seconds assumed when no unit is given. Fixed values have 16 fraction
        // bits and are truncated: 0.123456 x 65536 is 8090.8, stored as 8090.
        uint32_t value;
        // Printing normalizes: rgb(255,0,0) and +F800 both come back as "red", and events come
        // back in ascending code order however they were written.
        const char *out;
    } cases[] = {
        {kColor, "rgb(255,0,0)", 0, 0x000000ff, "red"},
        {kColor, "rgb(256,0,0)", 22, 0, nullptr},
        {kColor, "rgb(-1,0,0)", 22, 0, nullptr},
        {kColor, "+F800", 0, 0x000000ff, "red"},
        {kColor, "+07E0", 0, 0x0000ff00, "lime"},
        {kColor, "#0000FF", 0, 0x00ff0000, "blue"},
        {kColor, "#123456", 0, 0x00563412, "#123456"},
        {kColor, "none", 0, 0xe0000000, "none"},
        {kColor, "inherit", 0, 0xc0000000, "inherit"},
        {kColor, "ov-slate", 0, 0x00b59070, "ov-slate"},
        {kColor, "#12345", 22, 0, nullptr},
        {kLength, "50%-10", 0, 0x0032fff6, "50% - 10"},
        {kLength, " 12 ", 0, 12, "12"},
        {kLength, "-4", 0, 0x0000fffc, "-4"},
        {kLength, "50%", 0, 0x00320000, "50%"},
        {kLength, "$", 0, 0x20000000, "$"},
        {kLength, "$+10", 0, 0x2000000a, "$ + 10"},
        {kLength, "$+25%-3", 0, 0x2019fffd, "$ + 25% - 3"},
        {kLength, "-$", 0, 0, "0"},
        {kLength, "inherit", 0, 0x40000000, "inherit"},
        {kLength, "10 20", 22, 0, nullptr},
        {kLength, "10.5", 22, 0, nullptr},
        {kLength, "none", 22, 0, nullptr},
        {kLength, "5-", 22, 0, nullptr},
        {kLength, "32768", 22, 0, nullptr},
        {kDur, "1.5s", 0, 1500, "1.5"},
        {kDur, "1.5", 0, 1500, "1.5"},
        {kDur, "1500ms", 0, 1500, "1.5"},
        {kDur, "1.5ms", 0, 1, "0.001"},
        {kDur, "2", 0, 2000, "2"},
        {kDur, "-1s", 22, 0, nullptr},
        {kDur, "2h", 22, 0, nullptr},
        {kInt, "99999999999", 22, 0, nullptr},
        {kInt, "-2147483648", 22, 0, nullptr},
        {kInt, "-2147483647", 0, 0x80000001, "-2147483647"},
        {kInt, "+", 22, 0, nullptr},
        {kFixed, "1.5", 0, 0x18000, "1.5"},
        {kFixed, "-2", 0, 0xfffe0000, "-2"},
        {kFixed, "0.123456", 0, 8090, "0.123"},
        {kEventSet, "click;load", 0, 10 | 35 << 6, "click;load"},
        {kEventSet, "load ; click", 0, 10 | 35 << 6, "click;load"},
        {kEventSet, "setvalue", 22, 0, nullptr},
    };
    for (const Case &c : cases) {
        uint8_t value[kSvgmlValueBufferSize] = {};
        EXPECT_EQ(parse(c.code, c.in, value), c.status) << c.in;
        // A refused input has a null out, and comparing a std::string with a null pointer is
        // undefined.
        if (c.status != 0) continue;
        EXPECT_EQ(svgml_u32(value, 0), c.value) << c.in;
        EXPECT_EQ(text(c.code, value), c.out) << c.in;
    }
}

TEST_F(SvgmlValues, TwoAndOneByteTypes) {
    struct Case {
        uint32_t code;
        const char *in;
        int status;
        // Short fixed values have 8 fraction bits, so 1.25 is 320. Keys may be hexadecimal: #1b is
        // 0x1b. For ctrl+m the value is 0x0d, the control code of m, plus 0x2000. Filter names
        // each add a bit, and the two listed make 5; an empty list is valid and gives 0.
        uint16_t value;
        const char *out;
    } cases[] = {
        {kShort, "-32767", 0, 0x8001, "-32767"},
        {kShort, "32768", 22, 0, nullptr},
        {kShortFixed, "0.5", 0, 128, "0.5"},
        {kShortFixed, "1.25", 0, 320, "1.25"},
        {kShortFixed, "inherit", 0, 0xc000, "inherit"},
        {kKey, "#1b", 0, 0x1b, "cancel"},
        {kKey, "a", 0, 'a', "a"},
        {kKey, "ctrl+m", 0, 0x200d, "continue"},
        {kKey, "#9999", 0, 0x9999, "#9999"},
        {kKey, "ab", 22, 0, nullptr},
        {kFilter, "none", 0, 0xe000, "none"},
        {kFilter, "image-dither, subpixel-position", 0, 5, "image-dither, subpixel-position"},
        {kFilter, "", 0, 0, ""},
        {kFilter, "blur", 22, 0x8000, nullptr},
        {kRepeat, "indefinite", 0, 0x7fff, "indefinite"},
        {kRepeat, "+3", 0, 3, "3"},
        {kRepeat, "-1", 22, 0x8000, nullptr},
    };
    for (const Case &c : cases) {
        uint8_t value[kSvgmlValueBufferSize] = {};
        EXPECT_EQ(parse(c.code, c.in, value), c.status) << c.in;
        // The bytes are checked after a failure too. The buffer starts as zeros: 32768 and "ab"
        // leave 0 there, while a bad filter or repeat count leaves 0x8000.
        EXPECT_EQ(svgml_u16(value, 0), c.value) << c.in;
        if (c.status == 0) {
            EXPECT_EQ(text(c.code, value), c.out) << c.in;
        }
    }
    // An enum takes one byte, so a single variable is enough here.
    uint8_t keyword = 0;
    EXPECT_EQ(parse(kEnum, "none", &keyword), 0);
    EXPECT_EQ(keyword, 0xe0);
    EXPECT_EQ(parse(kEnum, "bold", &keyword), 0);
    EXPECT_EQ(text(kEnum, &keyword), "bold");
    EXPECT_EQ(parse(kEnum, "indefinite", &keyword), 22); // a keyword beyond the enum range
}

TEST_F(SvgmlValues, ArraysReportTheirCounts) {
    uint8_t value[kSvgmlValueBufferSize];
    EXPECT_EQ(parse(kColor, "rgb(1,2)", value), 22);
    // Either wording passes: the report may quote the whole value or just the part between the
    // parentheses.
    EXPECT_TRUE(reported("Too few entries in array 'rgb(1,2)'") ||
                reported("Too few entries in array '1,2'"));
    EXPECT_EQ(parse(kColor, "rgb(10,20,30,40)", value), 22);
    EXPECT_TRUE(reported("Too many entries in array"));
    EXPECT_EQ(parse(kColor, "rgb(1,2,3", value), 22);
    EXPECT_TRUE(reported("Missing ')' in value"));
    // The text starts like rgb but an x stands where the parenthesis belongs, which gives the
    // specific report and the general color one.
    EXPECT_EQ(parse(kColor, "rgbx1,2,3)", value), 22);
    EXPECT_TRUE(reported("Missing '(' in value"));
    EXPECT_TRUE(reported("Invalid color value"));
}

TEST_F(SvgmlValues, TransformsAndEasings) {
    uint8_t value[kSvgmlValueBufferSize];
    ASSERT_EQ(parse(kTransform, "translate(10,5%) rotate(45) scale(2)", value), 0);
    EXPECT_EQ(svgml_i32(value, 0), 10);
    // Translations use the length layout, so 5% is 5 in the upper half.
    EXPECT_EQ(svgml_i32(value, 4), 0x50000);
    // Angles and scales have 16 fraction bits. A plain rotate(45) turns about z, so the axis entry
    // at 24 is 1.0.
    EXPECT_EQ(svgml_i32(value, 12), 45 << 16);
    EXPECT_EQ(svgml_i32(value, 24), 0x10000); // axis z
    EXPECT_EQ(svgml_i32(value, 28), 2 << 16);
    // A single scale argument is repeated: the entries at 28 and 36 are both 2.
    EXPECT_EQ(svgml_i32(value, 36), 2 << 16);
    EXPECT_EQ(text(kTransform, value), "translate(10,5%) rotate(45) scale(2)");
    reports().clear();
    // The expected order is translate, rotate, scale. Another order is reported, yet the value is
    // still accepted with status 0.
    ASSERT_EQ(parse(kTransform, "rotate(45) translate(10)", value), 0);
    EXPECT_TRUE(reported("Invalid transform order"));
    EXPECT_EQ(view->doc->read_error, 0); // a warning only
    EXPECT_EQ(parse(kTransform, "skew(5)", value), 22);
    EXPECT_TRUE(reported("Invalid transform type"));
    EXPECT_EQ(parse(kTransform, "rotate(1,2)", value), 22);

    ASSERT_EQ(parse(kEasing, "ease-in-out", value), 0);
    EXPECT_EQ(svgml_i16(value, 0), 107); // 0.42 x 256, truncated
    // Offset 4 is the third of four 16-bit numbers, x2: 0.58 x 256 is 148.48, cut to 148.
    EXPECT_EQ(svgml_i16(value, 4), 148);
    ASSERT_EQ(parse(kEasing, "cubic-bezier(0.5,0,0.25,1)", value), 0);
    EXPECT_EQ(text(kEasing, value), "cubic-bezier(0.5,0,0.25,1)");
    reports().clear();
    EXPECT_EQ(parse(kEasing, "ov-ease-inxx", value), 22); // twelve characters, no such curve
    // A word that names no curve is tried as a function call next, hence the complaint about a
    // parenthesis.
    EXPECT_TRUE(reported("Missing '(' in value"));
    int32_t x1, y1, x2, y2;
    ASSERT_EQ(parse_easing("ease", &x1, &y1, &x2, &y2), 0);
    // This call returns 16 fraction bits instead of the 8 stored in a field: 64 << 8 is 0.25 and
    // 256 << 8 is 1.0.
    EXPECT_EQ(x1, 64 << 8);
    EXPECT_EQ(y2, 256 << 8);
}

// A trigger is an event set followed by an offset in milliseconds, and the offset applies to the
// set as a whole. A bare time such as 0.5s means load, code 35, plus 500, and prints without the
// event name. Only a plus may introduce the offset, and empty text is refused.
TEST_F(SvgmlValues, AnimationTriggers) {
    struct Case {
        const char *in;
        int status;
        uint32_t set;
        int32_t offset;
        const char *out;
    } cases[] = {
        {"0.5s", 0, 35, 500, "0.5"},
        {"click+2", 0, 10, 2000, "click+2"},
        {"click", 0, 10, 0, "click"},
        {"click;load+0.25", 0, 10 | 35 << 6, 250, "click;load+0.25"},
        {"click-2", 22, 0, 0, nullptr},
        {"click 2", 22, 0, 0, nullptr},
        {"", 22, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        uint8_t value[kSvgmlValueBufferSize] = {};
        EXPECT_EQ(parse(kTrigger, c.in, value), c.status) << c.in;
        if (c.status != 0) continue;
        EXPECT_EQ(svgml_u32(value, 0), c.set) << c.in;
        EXPECT_EQ(svgml_i32(value, 4), c.offset) << c.in;
        EXPECT_EQ(text(kTrigger, value), c.out) << c.in;
    }
    uint8_t value[kSvgmlValueBufferSize];
    reports().clear();
    // Six distinct events are one too many: at six bits each, a 32-bit set has room for five.
    EXPECT_EQ(parse(kEventSet, "click;load;keyup;keydown;focusin;focusout", value), 22);
    EXPECT_TRUE(reported("Too many events in eventset"));
}

TEST_F(SvgmlValues, NamesAndErrorsSetTheParseError) {
    uint8_t value[kSvgmlValueBufferSize];
    ASSERT_EQ(parse(kAttrClass | kGravuTypeName << 8, "big", value), 0);
    EXPECT_STREQ(get_name_string(view, svgml_u16(value, 0)), "big");
    // A name must end at its length.
    EXPECT_EQ(parse_attribute_value(view, 0, kAttrClass | kGravuTypeName << 8, "bigger", 3, value,
                                    sizeof value),
              45);
    EXPECT_EQ(view->doc->read_error, 45); // the first status reported stays
    // The first error sticks, so it has to be reset before the next status can show.
    view->doc->read_error = 0;
    EXPECT_EQ(parse(kColor, "nocolour", value), 22);
    EXPECT_EQ(view->doc->read_error, 22);
    // A color needs four bytes; a capacity of three is refused with a status of its own.
    EXPECT_EQ(parse_attribute_value(view, 0, kColor, "red", -1, value, 3), 84);
    // Outside a read nothing is reported, the status is returned all the same.
    view->state &= ~kStateParsing;
    reports().clear();
    EXPECT_EQ(parse(kColor, "nocolour", value), 22);
    EXPECT_TRUE(reports().empty());
}

TEST(SvgmlEventSets, AddContainAndIterate) {
    uint32_t set = 0;
    // Adding 3 a second time succeeds and changes nothing, so the set ends up with three codes.
    for (uint32_t code : {5u, 3u, 9u, 3u}) EXPECT_EQ(event_set_add(&set, code), 0);
    uint32_t cursor, seen[3], n = 0;
    // Codes come out in ascending order whatever the order of adding, and 0 ends the loop.
    for (uint32_t c = event_set_begin(set, &cursor); c; c = event_set_next(set, &cursor))
        seen[n++] = c;
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(seen[0], 3u);
    EXPECT_EQ(seen[2], 9u);
    EXPECT_EQ(event_set_add(&set, 1), 0);
    EXPECT_EQ(event_set_add(&set, 2), 0);
    // The set now holds 1, 2, 3, 5 and 9, which fills its five places.
    EXPECT_EQ(event_set_add(&set, 4), 22); // full
    // 64 does not fit in six bits, where the highest code is 63.
    EXPECT_EQ(event_set_add(&set, 64), 22);
    EXPECT_TRUE(event_set_contains(set, 9));
    EXPECT_FALSE(event_set_contains(set, 4));
    // Code 0 is accepted even though all five places are taken, and it then counts as contained.
    EXPECT_EQ(event_set_add(&set, 0), 0);
    EXPECT_TRUE(event_set_contains(set, 0));
}

} // namespace

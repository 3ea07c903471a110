// Attribute access and element texts: descriptors per record kind, typed get and set with their
// rules, listing, and texts cut at character boundaries, grown, localised and decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;
using svgmltest::reports;

// Reads and writes element attributes through typed calls, through text and by name, and then
// works on the buffer that holds an element's text. Tests parse a small document, look up an
// element's offset and pass view, offset and attribute code to the functions. A setter returns 0
// on success, 22 when it refuses the request and 84 when something is too long. Records are
// fetched again from the view for each check, so a record that has grown is read in its present
// state.
class SvgmlAttributes : public MarkupTest {};

TEST_F(SvgmlAttributes, TypedAccessChecksTypes) {
    svgml *view = parse("<svg id='s'><rect id='r' x='4'/><image id='i'/></svg>");
    int32_t r = find(view, "r"), i = find(view, "i");
    EXPECT_EQ(get_attribute_length(view, r, kAttrX), 4);
    // A colour cannot be written to a length attribute, and the refused call leaves the old value
    // in place.
    EXPECT_EQ(set_attribute_color(view, r, kAttrX, 0xff), 22);
    EXPECT_EQ(get_attribute_length(view, r, kAttrX), 4);
    // A percentage sits in the upper 16 bits: 0x32 is 50, so this is 50%. In the same way 0x640000
    // below is 100%.
    EXPECT_EQ(set_attribute_length(view, r, kAttrWidth, 0x320000), 0);
    EXPECT_EQ(text_of(view, "r", kAttrWidth), "50%");
    EXPECT_EQ(set_attribute_length(view, r, kAttrCx, 1), 22); // no such attribute on a rect
    EXPECT_EQ(set_attribute_text(view, r, kAttrCx, "1", 1), 22);
    // An inherited length is not allowed: it becomes 100%.
    EXPECT_EQ(set_attribute_length(view, r, kAttrX, kSvgmlLengthInherit), 0);
    EXPECT_EQ(get_attribute_length(view, r, kAttrX), 0x640000);
    // Texts: unset gives no pointer, an empty text a pointer to "".
    EXPECT_EQ(get_attribute_value(view, i, kAttrHref), nullptr);
    EXPECT_EQ(set_attribute_value(view, i, kAttrHref, ""), 0);
    ASSERT_NE(get_attribute_value(view, i, kAttrHref), nullptr);
    EXPECT_STREQ(get_attribute_value(view, i, kAttrHref), "");
    // A value that is too long is refused with 84.
    EXPECT_EQ(set_attribute_value(view, i, kAttrHref, std::string(96, 'h').c_str()), 84);
    EXPECT_EQ(attribute_is_unset(view, r, kAttrRx), 1);
    EXPECT_EQ(attribute_is_unset(view, r, kAttrWidth), 0);
    // Resetting brings the attribute back to unset, the same state as rx, which the markup never
    // gave.
    EXPECT_EQ(reset_attribute(view, r, kAttrWidth), 0);
    EXPECT_EQ(attribute_is_unset(view, r, kAttrWidth), 1);
}

TEST_F(SvgmlAttributes, InheritedLengthIsReportedWhileReading) {
    parse("<svg id='s'><rect id='r' x='inherit'/></svg>");
    // The typed setter replaces an inherited length and returns 0, but the same value in markup
    // also leads to an error line on the console.
    EXPECT_TRUE(reported("Invalid value 'inherit'"));
}

TEST_F(SvgmlAttributes, ListingFollowsTheGroups) {
    svgml *view = parse("<svg id='s'><text id='t'>x</text></svg>");
    uint64_t codes[64];
    uint32_t count;
    ASSERT_EQ(list_attributes(view, find(view, "t"), codes, 64, &count), 0);
    EXPECT_EQ(count, 36u);
    EXPECT_EQ(code_id((uint32_t)codes[0]), kAttrId);
    EXPECT_EQ(code_id((uint32_t)codes[3]), kAttrType);
    EXPECT_EQ(code_id((uint32_t)codes[35]), kAttrTextBuffer);
    // With too little room the list is cut: the call returns 84 and the count is the number of
    // codes written, not the 36 that exist.
    EXPECT_EQ(list_attributes(view, find(view, "t"), codes, 10, &count), 84);
    EXPECT_EQ(count, 10u);
}

// On an svg element with a type, value-synonym is accepted and its number is read back through the
// plain value attribute. A canvas does not know the name, so its value stays unset and an error is
// reported.
TEST_F(SvgmlAttributes, ValueSynonymOfTypedContainers) {
    svgml *view = parse("<svg id='s'><svg id='u' type='button' value-synonym='7'/>"
                        "<canvas id='c' value-synonym='3'/></svg>");
    EXPECT_EQ(get_attribute_int(view, find(view, "u"), kAttrValue), 7);
    EXPECT_EQ(get_attribute_int(view, find(view, "c"), kAttrValue), (int32_t)kSvgmlUnset32);
    EXPECT_TRUE(reported("Unknown attribute 'value-synonym'"));
    GravuAttributeCode synonym =
        lookup_attribute_for_element(view, find(view, "u"), "value-synonym");
    // The name has a code of its own, distinct from the value attribute it fills, so it can be
    // turned back into the same name.
    EXPECT_EQ(code_id(synonym), kAttrValueSynonym);
    EXPECT_STREQ(attribute_name(view, find(view, "u"), synonym), "value-synonym");
}

// Texts are rebuilt from the stored values, not kept from the source, so '$+5' comes back with
// blanks around the plus. An attribute that was never set prints as "undefined".
TEST_F(SvgmlAttributes, AttributeTextsPrintBack) {
    svgml *view = parse("<svg id='s'><rect id='r' x='$+5' fill='ov-mint' layer='-3' "
                        "shortcut='ctrl+a' focusable='true'/></svg>");
    EXPECT_EQ(text_of(view, "r", kAttrX), "$ + 5");
    EXPECT_EQ(text_of(view, "r", kAttrFill), "ov-mint");
    EXPECT_EQ(text_of(view, "r", kAttrLayer), "-3");
    EXPECT_EQ(text_of(view, "r", kAttrShortcut), "ctrl+a");
    EXPECT_EQ(text_of(view, "r", kAttrFocusable), "true");
    EXPECT_EQ(text_of(view, "r", kAttrOpacity), "undefined");
}

TEST_F(SvgmlAttributes, TextsAreCutAtCharacterBoundaries) {
    svgml *view = parse("<svg id='s'><text id='t' text-length='7'>1234567</text></svg>");
    int32_t t = find(view, "t");
    // A text-length of 7 gives 8 bytes, one of them for the terminator.
    ASSERT_EQ(text_capacity(element(view, "t")), 8);
    // Outside a read the buffer cannot grow: 10 bytes keep 7.
    EXPECT_EQ(set_element_text(view, t, "abcdefghij", 10, 0), 84);
    EXPECT_STREQ(text_buffer(element(view, "t")), "abcdefg");
    // Six ASCII bytes and a three-byte character: the character does not fit and goes.
    EXPECT_EQ(set_element_text(view, t, "abcdef\xe2\x82\xac", 9, 0), 84);
    EXPECT_STREQ(text_buffer(element(view, "t")), "abcdef");
    EXPECT_EQ(text_length(element(view, "t")), 6);
    // Two leading underscores are stored as one.
    EXPECT_EQ(set_element_text(view, t, "__x", 3, 0), 0);
    EXPECT_STREQ(text_buffer(element(view, "t")), "_x");
    // A null text makes the element's text unset.
    EXPECT_EQ(set_element_text(view, t, nullptr, 0, 0), 0);
    EXPECT_TRUE(text_is_unset(element(view, "t")));
}

TEST_F(SvgmlAttributes, TextBuffersGrowWhileEditableAndShrinkWithACut) {
    svgml *view = parse("<svg id='s'><text id='t'>abc\xc3\xa9</text></svg>");
    int32_t t = find(view, "t");
    view->state |= kStateLoading;
    // Has to follow the change of state, so that the view's flags match it. Together the two lines
    // put the view back into loading, where text buffers may grow.
    update_view_flags(view);
    std::string longer(300, 'z');
    ASSERT_EQ(set_element_text(view, t, longer.c_str(), (int32_t)longer.size(), 0), 0);
    EXPECT_EQ(text_length(element(view, "t")), 300);
    // 301 is the 300 bytes of text plus the terminator.
    EXPECT_GE(element_record_size(element(view, "t")), 98 + 301);
    ASSERT_EQ(set_element_text(view, t, "abc\xc3\xa9", 5, 0), 0);
    // Shrinking below the length cuts the text; the two-byte character does not fit in 4.
    EXPECT_EQ(resize_text_buffer(view, t, 5), 84);
    EXPECT_STREQ(text_buffer(element(view, "t")), "abc");
    EXPECT_EQ(resize_text_buffer(view, t, 0), 22);
}

TEST_F(SvgmlAttributes, EntitiesAreDecodedForWidgets) {
    svgml *view = parse("<svg id='s'/>");
    // Named, decimal and hexadecimal references are decoded: 8364 is U+20AC, which takes three
    // bytes in UTF-8. An unknown name, an overlong one or a lone ampersand is copied unchanged.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a&amp;b", "a&b"},
        {"a&nosuch;b", "a&nosuch;b"},
        {"&#8364;", "\xe2\x82\xac"},
        {"&#x41;&#65;", "AA"},
        {"&lt;&gt;", "<>"},
        {"& alone", "& alone"},
        {"&toolongname;", "&toolongname;"},
    };
    for (const Case &c : cases) {
        char out[32];
        int32_t n = decode_entities(view, out, sizeof out, c.in, (int32_t)strlen(c.in));
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, (int32_t)strlen(c.out)) << c.in;
    }
    char small[4];
    // The result counts bytes without the terminator: a buffer of 4 takes 3. With no room even for
    // the terminator the call returns -1.
    EXPECT_EQ(decode_entities(view, small, sizeof small, "abcdef", 6), 3);
    EXPECT_EQ(decode_entities(view, small, 0, "a", 1), -1);
}

} // namespace

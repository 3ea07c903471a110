// Style rules: selectors, matching order and specificity, application to unset attributes only,
// restyling on a change of class, and the effective text style of an element.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;
using svgmltest::reports;

// Each test parses a small markup string into a view and reads the outcome back by element id,
// mostly as attribute text. Rules are style elements inside the markup, so one parse covers
// reading the rules, matching them and filling attributes. Rules that fail, or are too many, show
// up in the shared report list as well as in the tree. The later tests go past parsing: they
// change a class on a live view, read a rule's stored declarations, and ask for text styles
// resolved through the ancestors.
class SvgmlStyles : public MarkupTest {};

// The id rule stands first and the class rule last, so red can win only by weight, not by
// position. The losing rule still supplies layer, which the id rule leaves unset. The class list
// 'b a' also shows that a class selector matches a name that is not the first in the list.
TEST_F(SvgmlStyles, IdRulesOutrankClassRules) {
    svgml *view = parse("<svg id='s'>"
                        "<style selector='#x' fill='red' opacity='0.5'/>"
                        "<style selector='.a' fill='blue' layer='3'/>"
                        "<rect id='x' class='b a'/></svg>");
    EXPECT_EQ(text_of(view, "x", kAttrFill), "red");
    EXPECT_EQ(text_of(view, "x", kAttrOpacity), "0.5");
    EXPECT_EQ(text_of(view, "x", kAttrLayer), "3");
}

TEST_F(SvgmlStyles, LaterRuleOfEqualWeightWinsAndMarkupWinsOverRules) {
    svgml *view = parse("<svg id='s'>"
                        "<style selector='.a' fill='red'/>"
                        "<style selector='.a' fill='green' visibility='hidden'/>"
                        "<rect id='r' class='a'/><rect id='own' class='a' fill='white'/></svg>");
    EXPECT_EQ(text_of(view, "r", kAttrFill), "green");
    EXPECT_EQ(text_of(view, "r", kAttrVisibility), "hidden");
    // The element's own fill is already set when rules are applied, so neither rule may replace
    // it.
    EXPECT_EQ(text_of(view, "own", kAttrFill), "white");
}

// Both rects carry the same classes and differ only in depth, so any difference in the results
// comes from the combinator.
TEST_F(SvgmlStyles, ChildAndDescendantCombinators) {
    svgml *view =
        parse("<svg id='s'>"
              "<style selector='g > .a' fill='red'/>"
              "<style selector='g .b' opacity='0.5'/>"
              "<style selector='svg rect' layer='7'/>"
              "<g id='g'><rect id='child' class='a b'/>"
              "<section id='sec'><rect id='grandchild' class='a b'/></section></g></svg>");
    EXPECT_EQ(text_of(view, "child", kAttrFill), "red");
    EXPECT_EQ(text_of(view, "child", kAttrOpacity), "0.5");
    // The parent of grandchild is the section, not the g, so 'g > .a' fails here. The text
    // "undefined" stands for an attribute that neither markup nor a rule has set.
    EXPECT_EQ(text_of(view, "grandchild", kAttrFill), "undefined");
    // A descendant selector may skip levels: the g is two steps up and still counts.
    EXPECT_EQ(text_of(view, "grandchild", kAttrOpacity), "0.5");
    EXPECT_EQ(text_of(view, "grandchild", kAttrLayer), "7");
}

TEST_F(SvgmlStyles, SelectorErrorsDropTheRule) {
    struct Case {
        const char *selector;
        const char *message;
    } cases[] = {
        {"a + b", "Unsupported selector combinator"},
        {"g > > .a", "Multiple combinators between selectors"},
        {"g >", "Missing simple selector after combinator"},
        {"#", "Empty simple selector"},
        {"g:hover", "Selector has illegal character"},
        {"blob", "Unknown element"},
    };
    // The list is cleared for each case because the 'selector' report is the same in every one; a
    // leftover from the case before would satisfy the check.
    for (const Case &c : cases) {
        reports().clear();
        svgml *view = parse(std::string("<svg id='s'><style selector='") + c.selector +
                            "' fill='red'/><rect id='r'/></svg>");
        EXPECT_TRUE(reported(c.message)) << c.selector;
        EXPECT_TRUE(reported("Undefined attribute 'selector'")) << c.selector;
        // The two elements left are the svg and the rect. A rule whose selector fails is removed
        // from the tree, not kept as a rule that matches nothing.
        EXPECT_EQ(count_elements(view), 2) << c.selector; // the rule is gone
    }
}

// One element takes at most ten matching rules. With eleven, i = 10 is matched first and i = 0
// falls outside the limit, so the limit costs the weakest rule and not the strongest.
TEST_F(SvgmlStyles, ElevenMatchingRulesApplyTen) {
    std::string text = "<svg id='s'>";
    // Rule i sets layer i only when it is applied; each one also sets a name of its own.
    for (int i = 0; i < 11; i++) {
        text += "<style selector='rect' layer='" + std::to_string(i) + "' font-family='f" +
                std::to_string(i) + "'/>";
    }
    text += "<rect id='r'/></svg>";
    svgml *view = parse(text);
    EXPECT_TRUE(reported("Too many matching styles"));
    // The layer value alone could not show the limit, since rule 10 would win with or without rule
    // 0; the count of match reports does.
    EXPECT_EQ(count_reports("Info: matched style with selector"), 10);
    // The latest rules are matched first; the oldest one is left out.
    EXPECT_EQ(text_of(view, "r", kAttrLayer), "10");
}

TEST_F(SvgmlStyles, StyledAttributesAreMarkedAndTakenBackOnAClassChange) {
    svgml *view = parse("<svg id='s'><style selector='.hot' fill='red'/>"
                        "<style selector='.cold' fill='blue'/>"
                        "<g id='g' class='hot'><g id='inner' class='hot'>"
                        "<rect id='r' class='hot' opacity='0.25'/></g></g></svg>");
    EXPECT_EQ(text_of(view, "r", kAttrFill), "red");
    uint8_t *r = element(view, "r");
    // The styled mark tells a value that came from a rule from one written in the markup. Fill
    // came from '.hot', opacity from the rect itself, and only the first kind may be withdrawn
    // when the class changes.
    EXPECT_TRUE(attribute_styled(r, lookup_element_attribute(r, kAttrFill)));
    EXPECT_FALSE(attribute_styled(r, lookup_element_attribute(r, kAttrOpacity)));
    // A script changes the class of the inner group: it and its rect are styled again.
    uint16_t cold = add_name(view, "cold");
    // A class is stored as a name number, so "cold" has to be added to the view's names before it
    // can be set.
    ASSERT_EQ(set_attribute_name(view, find(view, "inner"), kAttrClass, cold), 0);
    EXPECT_EQ(text_of(view, "inner", kAttrFill), "blue");
    EXPECT_EQ(text_of(view, "r", kAttrFill), "red"); // its own class is still hot
    EXPECT_EQ(text_of(view, "g", kAttrFill), "red");
    ASSERT_EQ(set_attribute_name(view, find(view, "r"), kAttrClass, cold), 0);
    // The red from '.hot' has to be withdrawn first: rules fill unset attributes only, so a
    // leftover red would keep blue out.
    EXPECT_EQ(text_of(view, "r", kAttrFill), "blue");
    // Opacity carries no styled mark and therefore survives the restyling.
    EXPECT_EQ(text_of(view, "r", kAttrOpacity), "0.25");
}

// Declarations are read by index in markup order. The selector is not counted among them, so index
// 0 is fill, and index 3, one past the last, returns 22.
TEST_F(SvgmlStyles, StyleSheetRulesAndDeclarations) {
    svgml *view = parse("<svg id='s'><style selector='.k' fill='red' my-data='x1' "
                        "transform='scale(2)'/><g id='g' class='k'/></svg>");
    int32_t style = find_next_element(view, kSvgmlNone, kSvgmlNone, kElemStyle, 0);
    ASSERT_NE(style, kSvgmlNone);
    uint8_t *record = get_element(view, style, kElemStyle);
    const char *name, *text;
    uint32_t type, value;
    ASSERT_EQ(get_style_declaration(record, 0, &name, &type, &value, &text), 0);
    EXPECT_STREQ(name, "fill");
    // Red sits in the lowest byte of a stored color.
    EXPECT_EQ(value, 0x000000ffu);
    ASSERT_EQ(get_style_declaration(record, 1, &name, &type, &value, &text), 0);
    EXPECT_STREQ(name, "my-data");
    EXPECT_STREQ(text, "x1");
    ASSERT_EQ(get_style_declaration(record, 2, &name, &type, &value, &text), 0);
    // A transform is handed out as its source text, and the same text comes back from the element
    // that the rule styled.
    EXPECT_EQ(type, (uint32_t)kGravuTypeValue);
    EXPECT_STREQ(text, "scale(2)");
    EXPECT_EQ(get_style_declaration(record, 3, &name, &type, &value, &text), 22);
    EXPECT_EQ(text_of(view, "g", kAttrTransform), "scale(2)");
    // Only the report matters here, so the returned view is dropped.
    parse("<svg id='s'><style selector='.k' id='no'/></svg>");
    EXPECT_TRUE(reported("Cannot style attribute 'id'"));
}

TEST_F(SvgmlStyles, EffectiveTextStyle) {
    svgml *view = parse("<svg id='s' font-family='Barlow'><g id='g' font-size='20' "
                        "font-weight='bold' text-decoration='underline'>"
                        "<text id='t' writing-mode='rl'>a</text>"
                        "<text id='u' font-size='inherit' font-weight='light'>b</text></g>"
                        "<text id='plain'>c</text></svg>");
    // The text has no size of its own and takes 20 from the group; for 'u' an explicit 'inherit'
    // resolves to the same value.
    EXPECT_EQ(get_font_size(view, find(view, "t")), 20);
    EXPECT_EQ(get_font_size(view, find(view, "u")), 20);
    EXPECT_EQ(get_font_size(view, find(view, "plain")), 32);
    EXPECT_STREQ(get_font_family(view, find(view, "t")), "Barlow");
    EXPECT_EQ(get_font_weight(view, find(view, "plain")), 0x4c);
    // Bold and underline come from the group, the writing mode from the text itself. For 'u' the
    // own weight replaces the inherited bold, giving 2, while the underline, 8, is still
    // inherited.
    EXPECT_EQ(get_text_style_flags(view, find(view, "t")), 1 | 8 | 16);
    EXPECT_EQ(get_text_style_flags(view, find(view, "u")), 2 | 8);
    EXPECT_EQ(get_letter_spacing(view, find(view, "t")), 0);
    // With no minimum set on the text or its ancestors, the caller gets the unset marker and has
    // to test for it before using the number as a size.
    EXPECT_EQ(get_min_font_size(view, find(view, "t")), (int32_t)kSvgmlUnset16);
    EXPECT_EQ(get_font_size(view, find(view, "s")), 32);
    svgml *rects = parse("<svg id='s'><rect id='r'/></svg>");
    EXPECT_EQ(get_font_size(rects, find(rects, "r")), 22); // no text style on a rect
}

} // namespace

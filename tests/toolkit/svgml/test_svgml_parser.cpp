// The markup parser and element completion: the state machine over pieces of any size, entities,
// comments, error recovery with the path and line of every report, and what completing a start
// tag does (names, data blocks, animations, `set`, `use`, masks, text buffers).
#include <gtest/gtest.h>

#include <string>

#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;
using svgmltest::reports;

// Feeds markup to the parser and checks the finished records together with the reports it gave on
// the way. A test parses a document, looks elements up by name, and reads attributes back as text
// or straight from positions in the record. Recovery matters as much as success: a refused element
// should vanish without taking its neighbours or its content along. Reports pile up within a test,
// so one that needs a clean list clears it before the next parse.
class SvgmlParser : public MarkupTest {
  protected:
    std::string text(svgml *view, const char *name) {
        // The string is built from the stored length, so a wrong text_length shows up even when
        // the buffer holds the right characters.
        uint8_t *record = element(view, name);
        return record ? std::string(text_buffer(record), (size_t)text_length(record)) : "<none>";
    }
};

// The sample packs awkward spots close together: both kinds of quotes, two attributes with no
// space between them, markup characters in a comment, and an entity without its semicolon. Each is
// a place where a piece of input may end.
const char *const kSample =
    "<?xml version='1.0'?>\n"
    "<svg id='main' width='300' height='300'>\n"
    "  <!-- a comment with <tags> & entities -->\n"
    "  <g id='group' fill=\"#102030\" transform='translate(10,20)'>\n"
    "    <rect id='r1' x='1'y='2' width='50%-10' height='10'/>\n"
    "    <text id='t' x='5' font-size='20'>  Tom &amp; Jerry &#65;&#x42; &lt done  </text>\n"
    "  </g>\n"
    "  <circle id='c' cx='1' cy='2' r='3'/>\n"
    "</svg>\n";

TEST_F(SvgmlParser, PiecesOfAnySizeGiveTheSameDocument) {
    svgml *whole = parse(kSample);
    // The documents are compared through the markup written back from them, which covers the
    // elements and attribute values at once.
    std::string expected = markup(whole);
    svgml *bytewise = parse_bytewise(kSample);
    EXPECT_EQ(markup(bytewise), expected);
    EXPECT_EQ(count_elements(bytewise), count_elements(whole));
    EXPECT_EQ(text(whole, "t"), "Tom & Jerry AB <done"); // the entity takes the space
    // Lengths are printed in one fixed form, so the spaces around the minus come from the writer
    // and not from the source.
    EXPECT_EQ(text_of(whole, "r1", kAttrWidth), "50% - 10");
    EXPECT_EQ(text_of(whole, "r1", kAttrY), "2");
    EXPECT_EQ(text_of(whole, "group", kAttrFill), "#102030");
    EXPECT_EQ(count_reports("Bad SVGML"), 2); // once per parse, for the declaration
}

TEST_F(SvgmlParser, EntitiesInTextAndValues) {
    struct Case {
        const char *markup;
        const char *text;
    } cases[] = {
        {"&amp;", "&"},
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&lt x", "<x"},
        {"&foo;", "?"},
        {"&&amp;", "&&"},
        {"&#8364;", "\xe2\x82\xac"},
        {"a & b", "a & b"},
        {"&nbsp;", "\xc2\xa0"},
    };
    for (const Case &c : cases) {
        std::string source = std::string("<svg id='s'><text id='t'>") + c.markup + "</text></svg>";
        EXPECT_EQ(text(parse(source), "t"), c.text) << c.markup;
    }
    svgml *view = parse("<svg id='s'><image id='i' href='a&amp;b&#47;c.png'/></svg>");
    EXPECT_EQ(text_of(view, "i", kAttrHref), "a&b/c.png");
}

TEST_F(SvgmlParser, ErrorsRecoverAndCarryTheLine) {
    // Each faulty tag stands on its own line, counted from 1 at the svg tag, so a report with a
    // wrong line number can be told from a missing one.
    svgml *view = parse("<svg id='s'>\n"
                        "<rect id='a' x=1/>\n"
                        "<rect id='b' foo='1' foo:bar='2'/>\n"
                        "<foo id='f'><rect id='inside'/></foo>\n"
                        "<text id='t'>abc</text >\n"
                        "</svg>");
    EXPECT_EQ(line_of("Bad SVGML"), 2);
    EXPECT_EQ(line_of("Unknown attribute 'foo'"), 3);
    // An attribute with a prefix is passed over silently, whereas the plain unknown `foo` beside
    // it is reported.
    EXPECT_FALSE(reported("foo:bar"));
    EXPECT_EQ(line_of("Unknown element 'foo'"), 4);
    EXPECT_TRUE(reported("Unclosed element"));
    for (const svgmltest::Report &r : reports()) {
        if (r.text.find("Bad SVGML") != std::string::npos) {
            EXPECT_EQ(r.source, "/private/data/t.gui");
        }
    }
    EXPECT_EQ(find(view, "a"), kSvgmlNone); // the element of the broken tag is gone
    // An unknown attribute costs only itself; its element stays.
    EXPECT_NE(find(view, "b"), kSvgmlNone);
    // The children of an unknown element belong to its parent.
    int32_t inside = find(view, "inside");
    ASSERT_NE(inside, kSvgmlNone);
    EXPECT_EQ(get_parent_offset(view, inside), view->first);
    // The error code stays set although parsing went on to the end and left a usable document.
    EXPECT_EQ(view->doc->read_error, 22);
}

TEST_F(SvgmlParser, ContentOfARemovedElementStaysInItsParent) {
    // A use without a symbol and a canvas with a refused data size are removed; their end tags
    // end their content and leave the svg open for the elements after them.
    svgml *view = parse("<svg id='s'><use id='u'><rect id='r'/><g id='g'><circle id='c'/></g>"
                        "</use><rect id='after'/><canvas id='big' data-size='400'>"
                        "<rect id='in'/></canvas><rect id='last'/></svg>");
    EXPECT_TRUE(reported("Undefined attribute 'href'"));
    EXPECT_TRUE(reported("Invalid value 'data-size'"));
    EXPECT_FALSE(reported("Unclosed element"));
    EXPECT_FALSE(reported("Illegal"));
    EXPECT_EQ(find(view, "u"), kSvgmlNone);
    EXPECT_EQ(find(view, "big"), kSvgmlNone);
    for (const char *name : {"r", "g", "after", "in", "last"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(find(view, name), kSvgmlNone);
        EXPECT_EQ(get_parent_offset(view, find(view, name)), view->first);
    }
    // Only the direct content of a removed element moves up to the svg. The circle keeps its own
    // parent, the group.
    EXPECT_EQ(get_parent_offset(view, find(view, "c")), find(view, "g"));
    // The subtree size of the root must shrink with each removed record, or it would reach past
    // the end of the view.
    EXPECT_EQ(element_subtree(get_element(view, view->first, 0)),
              (uint32_t)(view->end - view->first));
}

TEST_F(SvgmlParser, TextOutsideTextElementsIsDropped) {
    svgml *view = parse("<svg id='s'>loose text<text id='t'>\n  kept \n</text>more</svg>");
    // White space at both ends of the text is trimmed, line breaks included.
    EXPECT_EQ(text(view, "t"), "kept");
    EXPECT_EQ(count_elements(view), 2);
}

TEST_F(SvgmlParser, TopLevelElementsAreNamed) {
    svgml *view = parse("<svg/>");
    EXPECT_STREQ(element_lookup_name(view, get_element(view, view->first, 0)), "unnamed");
    EXPECT_TRUE(reported("Unnamed top-level element"));
    // Without clearing, the report of the first parse would still be in the list and the check
    // below would fail.
    reports().clear();
    set_instance_flag(instance, kGravuFlagScript, true);
    parse("<svg/>");
    EXPECT_FALSE(reported("Unnamed top-level element"));
    parse("<rect id='x'/>");
    EXPECT_TRUE(reported("Illegal top-level element"));
}

TEST_F(SvgmlParser, ContainerDataBlocks) {
    svgml *view = parse("<svg id='s'><canvas id='u344' data-size='344'/><canvas id='u345' "
                        "data-size='345'/><canvas id='neg' data-size='-4'/><canvas id='c'/>"
                        "<use id='u' data-size='8'/></svg>");
    uint8_t *record = element(view, "u344");
    ASSERT_NE(record, nullptr);
    // A canvas without data takes 104 bytes, as `c` shows below, so 344 bytes of data give 104 +
    // 344 = 448.
    EXPECT_EQ(element_record_size(record), 448);
    // The last word of the block is at 340, since 340 + 4 = 344; finding it unset shows the block
    // is filled to its end.
    EXPECT_EQ(svgml_u32(record, kPosDataBlock + 340), kSvgmlUnset32);
    // 344 is accepted and 345 is not. A refused size removes the whole element, not just the
    // attribute.
    EXPECT_EQ(find(view, "u345"), kSvgmlNone);
    EXPECT_EQ(find(view, "neg"), kSvgmlNone);
    EXPECT_EQ(element_record_size(element(view, "c")), 104);
    EXPECT_TRUE(reported("Invalid value 'data-size'"));
    EXPECT_EQ(find(view, "u"), kSvgmlNone); // a use needs a symbol
    EXPECT_TRUE(reported("Undefined attribute 'href'"));
}

TEST_F(SvgmlParser, AnimationsTakeTheKindOfTheirAttribute) {
    // The same tag becomes a different element code depending on the type the named attribute has
    // in the parent: opacity gives a short fixed number, width a length, fill a colour.
    svgml *view = parse("<svg id='s'><rect id='r'>"
                        "<animate id='a1' attributeName='opacity' to='0.5'/>"
                        "<animate id='a2' attributeName='width' from='0' to='10'/>"
                        "<animate id='a3' attributeName='fill' to='red'/>"
                        "<animate id='a4' attributeName='cx'/>"
                        "<animate id='a5' attributeName='x' attributeName='y'/>"
                        "</rect><g id='g'><animate id='a6' attributeName='transform'/>"
                        "<animateTransform id='a7' attributeType='scale' to='2'/></g></svg>");
    uint8_t *a1 = element(view, "a1");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(element_code(a1), (uint32_t)kElemAnimateShortFixed);
    EXPECT_EQ(element_record_size(a1), 96);
    // The opacity of 0.5 is stored with 8 fraction bits: 0.5 * 256 = 128.
    EXPECT_EQ(svgml_i16(a1, 86), 128);
    // The target is the position of the animated attribute within the parent's record.
    EXPECT_EQ(svgml_u32(a1, kPosTarget), (uint32_t)kPosOpacity);
    EXPECT_EQ(element_code(element(view, "a2")), (uint32_t)kElemAnimateLength);
    EXPECT_EQ(element_code(element(view, "a3")), (uint32_t)kElemAnimateColor);
    EXPECT_EQ(find(view, "a4"), kSvgmlNone); // a rect has no cx
    EXPECT_TRUE(reported("Unknown attribute 'cx'"));
    EXPECT_TRUE(reported("Duplicate set for attribute 'attributeName'"));
    // A transform needs animateTransform, whose attributeType selects the part; with `scale` the
    // target lies 28 bytes into the transform.
    EXPECT_TRUE(reported("Cannot animate datatype 'transform'"));
    uint8_t *a7 = element(view, "a7");
    ASSERT_NE(a7, nullptr);
    EXPECT_EQ(element_code(a7), (uint32_t)kElemAnimateScale);
    EXPECT_EQ(svgml_u32(a7, kPosTarget), (uint32_t)kPosTransform + 28);
    // Scale values carry 16 fraction bits, so 2 is stored as 2 << 16 = 131072.
    EXPECT_EQ(svgml_i32(a7, 96), 2 << 16);
}

TEST_F(SvgmlParser, SetAppliesItsValueAndDisappears) {
    svgml *view = parse("<svg id='s'><rect id='r' x='1'/><set href='#r' attributeName='x' "
                        "to='25'/><set href='#nothing' attributeName='x' to='3'/></svg>");
    EXPECT_EQ(text_of(view, "r", kAttrX), "25");
    // Only the svg and the rect are left: a `set` leaves no record, whether or not its target was
    // found.
    EXPECT_EQ(count_elements(view), 2);
    EXPECT_TRUE(reported("Could not find element '#nothing'"));
}

TEST_F(SvgmlParser, UseCopiesASymbolOfTheSameDocument) {
    svgml *view = parse("<svg id='s'><symbol id='icon' fill='red' opacity='0.5'>"
                        "<rect id='part' width='4'/></symbol>"
                        "<use id='u' href='#icon' fill='blue'/>"
                        "<use id='v' href='#icon'/><use id='w' href='#missing'/></svg>");
    int32_t u = find(view, "u");
    ASSERT_NE(u, kSvgmlNone);
    // The use's own attribute wins over the symbol's, and the ones it does not give, like the
    // opacity, come from the symbol.
    EXPECT_EQ(text_of(view, "u", kAttrFill), "blue");
    EXPECT_EQ(text_of(view, "v", kAttrFill), "red");
    EXPECT_EQ(text_of(view, "u", kAttrOpacity), "0.5");
    // The symbol's child now lives in the use, and a search inside the symbol finds nothing.
    int32_t part = find_element_in_subtree(view, u, 0, kFindDescendants, 0, "part");
    ASSERT_NE(part, kSvgmlNone);
    EXPECT_EQ(get_parent_offset(view, part), u);
    EXPECT_EQ(find(view, "w"), kSvgmlNone);
    EXPECT_TRUE(reported("Could not find symbol '#missing'"));
}

TEST_F(SvgmlParser, MasksBecomePrivateCopies) {
    svgml *view = parse("<svg id='s'><mask id='m'><rect id='mr'/></mask>"
                        "<rect id='r' mask='m'/><rect id='q' mask='none-such'/></svg>");
    int32_t r = find(view, "r");
    uint8_t *record = get_element(view, r, 0);
    // A subtree larger than the record proves there is a child. Without one, the offset read next
    // would belong to the following sibling, q.
    ASSERT_LT(element_record_size(record), element_subtree(record));
    uint8_t *child = get_element(view, r + element_record_size(record), 0);
    EXPECT_EQ(element_code(child), (uint32_t)kElemUseMask);
    EXPECT_STREQ(element_lookup_name(view, child), "m");
    EXPECT_EQ(element_parent(child), r);
    EXPECT_TRUE(reported("Could not find mask 'none-such'"));
    // A mask that cannot be found costs only the reference, which becomes 0; the rect itself
    // stays.
    EXPECT_EQ(svgml_u16(element(view, "q"), kPosMask), 0);
}

TEST_F(SvgmlParser, TrefNamesItsText) {
    svgml *view = parse("<svg id='s'><text id='t'>hi</text><tref id='x' href='#t'/>"
                        "<rect id='r'/><tref id='y' href='#r'/></svg>");
    // The reference is resolved to the offset of the text element during parsing. One that leads
    // to something other than a text, like r, removes the tref.
    EXPECT_EQ(svgml_i32(element(view, "x"), kPosTrefTarget), find(view, "t"));
    EXPECT_EQ(find(view, "y"), kSvgmlNone);
    EXPECT_TRUE(reported("Deprecated element 'tref'"));
}

TEST_F(SvgmlParser, TextBuffersAndLengths) {
    svgml *view = parse("<svg id='s'><text id='t' text-length='40'>short</text>"
                        "<textArea id='a' cached-rows='3'>one two three</textArea></svg>");
    uint8_t *t = element(view, "t");
    // text-length sets the room for later texts, not the length of this one: 40 characters need at
    // least 41 bytes with the terminator.
    EXPECT_GE(text_capacity(t), 41);
    EXPECT_EQ(text(view, "t"), "short");
    uint8_t *a = element(view, "a");
    EXPECT_EQ(element_code(a), (uint32_t)kElemTextArea);
    // Only the address of the line table is checked, since its value differs from run to run.
    EXPECT_NE(line_table_address(a), 0u);
    EXPECT_EQ(text(view, "a"), "one two three");
    EXPECT_EQ(text_of(view, "a", kAttrCachedRows), "3");
}

TEST_F(SvgmlParser, ApplyStyleAndNamespaces) {
    svgml *view = parse("<svg id='s' ns='n1'><g id='g' apply-style='at-load'>"
                        "<rect id='r'/></g><rect id='x' apply-style='sometimes'/>"
                        "<rect id='y' apply-style='bold'/></svg>");
    EXPECT_EQ(element_apply_style(element(view, "g")), kApplyAtLoad);
    EXPECT_EQ(element_apply_style(element(view, "r")), kApplyAtLoad); // from its parent
    // The two refusals differ: `sometimes` is no known enum word at all, while `bold` is one that
    // apply-style does not accept.
    EXPECT_TRUE(reported("Invalid enum value 'sometimes'"));
    EXPECT_TRUE(reported("Invalid value 'bold'"));
    // The namespace is given on the svg alone and reaches the rect through the group in between,
    // as a 16-bit name reference in the record.
    EXPECT_STREQ(get_name_string(view, svgml_u16(element(view, "r"), kPosNs)), "n1");
}

TEST_F(SvgmlParser, DeepNestingStopsPushingStatesButParses) {
    // An entity inside a comment inside a tag: each opener pushes while there is room.
    std::string text = "<svg id='s'>";
    // All forty groups are open at the same time before the first end tag arrives, and the closing
    // tags must then match them one by one.
    for (int i = 0; i < 40; i++) text += "<g id='g" + std::to_string(i) + "'>";
    for (int i = 0; i < 40; i++) text += "</g>";
    text += "</svg>";
    svgml *view = parse(text);
    // Forty groups and the svg make 41, so no level was dropped, and the zero error code shows the
    // depth is not treated as a fault.
    EXPECT_EQ(count_elements(view), 41);
    EXPECT_EQ(view->doc->read_error, 0);
}

} // namespace

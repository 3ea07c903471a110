// The markup writer: element lines and nesting, attribute order and wrapping, value texts, text
// escapes, and output that reads back into the same document.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;

class SvgmlWriter : public MarkupTest {};

TEST_F(SvgmlWriter, NestedElementsOnTheirOwnLines) {
    svgml *view = parse("<svg id='s' width='300' height='300'><rect id='r' x='1' y='2'/></svg>");
    EXPECT_EQ(markup(view), "<svg id='s' width='300' height='300'>\n"
                            "  <rect id='r' x='1' y='2'/>\n"
                            "</svg>\n");
}

TEST_F(SvgmlWriter, LongAttributeListsWrapUnderTheFirstAttribute) {
    svgml *view = parse("<svg id='s'><rect id='r' ns='n' class='c' focusable='true' "
                        "cursor='pointer' fill='#123456' x='3' dur='1.5'/></svg>");
    std::string text = markup(view);
    EXPECT_NE(text.find("  <rect id='r' ns='n' class='c'\n"
                        "        focusable='true' cursor='pointer' fill='#123456' x='3'/>"),
              std::string::npos)
        << text;
}

TEST_F(SvgmlWriter, ValueTexts) {
    svgml *view = parse("<svg id='s'><g id='g' transform='translate(10,5%) rotate(45) scale(2)'>"
                        "<animate id='a' attributeName='opacity' dur='1500ms' begin='click+0.5' "
                        "repeatCount='indefinite' to='0.5'/></g>"
                        "<rect id='red' fill='red' filter='image-dither'/>"
                        "<keymap id='k' key='a' code='#1234'/></svg>");
    std::string text = markup(view);
    EXPECT_NE(text.find("transform='translate(10,5%,0) rotate(45.00,0.00,0.00,1.00) "
                        "scale(2.00,2.00,2.00)'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("attributeName='opacity' begin='click+0.5' dur='1.500' "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("repeatCount='indefinite'"), std::string::npos) << text;
    EXPECT_NE(text.find("to='0.50'"), std::string::npos) << text;
    EXPECT_NE(text.find("filter='image-dither' fill='red'"), std::string::npos) << text;
    EXPECT_NE(text.find("key='a' code='#1234'"), std::string::npos) << text; // as it reads
}

TEST_F(SvgmlWriter, TextsAreEscaped) {
    svgml *view =
        parse("<svg id='s'><text id='t'>a&amp;b &lt; \xc3\xa9\xe2\x82\xac'q</text></svg>");
    std::string text = markup(view);
    EXPECT_NE(text.find("text-buffer='a&amp;b < &eacute;&#x20AC;&apos;q'"), std::string::npos)
        << text;
}

TEST_F(SvgmlWriter, ReadOnlyAndEmptyViewsPrintNothing) {
    svgml *view = parse("<svg id='s'/>", kOpenReadOnly);
    char buffer[64] = "x";
    EXPECT_EQ(write_svgml_to_string(buffer, sizeof buffer, view, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "");
    svgml *empty = create_view(instance, "/private/data/e.gui", 1, 1, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    loose.push_back(empty);
    EXPECT_EQ(write_svgml_to_string(buffer, sizeof buffer, empty, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(SvgmlWriter, OutputReadsBackIntoTheSameDocument) {
    svgml *first = parse("<svg id='s' viewport-fill='black'><style selector='.a' fill='red'/>"
                         "<g id='g' class='a' opacity='0.5'>"
                         "<text id='t' x='$+4' font-size='20'>two words</text>"
                         "<circle id='c' cx='5' cy='6' r='7'/></g>"
                         "<image id='i' href='img/a.png' load='sync'/></svg>");
    std::string text = markup(first);
    svgml *second = parse(text);
    EXPECT_EQ(markup(second), text);
    EXPECT_EQ(count_elements(second), count_elements(first));
    // A part of the document alone.
    char buffer[512];
    ASSERT_EQ(write_svgml_to_string(buffer, sizeof buffer, first, find(first, "c"), 0, 0), 0);
    EXPECT_STREQ(buffer, "<circle id='c' cx='5' cy='6' r='7'/>\n");
    // A small target keeps what fits, terminated.
    char small[10];
    ASSERT_EQ(write_svgml_to_string(small, sizeof small, first, 0, 0, 0), 0);
    EXPECT_STREQ(small, "<svg id='");
}

} // namespace

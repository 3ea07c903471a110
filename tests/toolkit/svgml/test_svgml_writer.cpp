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
    // Each level is indented by two spaces, and an element without children closes in its own tag.
    EXPECT_EQ(markup(view), "<svg id='s' width='300' height='300'>\n"
                            "  <rect id='r' x='1' y='2'/>\n"
                            "</svg>\n");
}

TEST_F(SvgmlWriter, LongAttributeListsWrapUnderTheFirstAttribute) {
    // The dur attribute is in the input on purpose: a rect has no place for it, so it is missing
    // from the expected text.
    svgml *view = parse("<svg id='s'><rect id='r' ns='n' class='c' focusable='true' "
                        "cursor='pointer' fill='#123456' x='3' dur='1.5'/></svg>");
    std::string text = markup(view);
    // The second line starts under the first attribute: two spaces of nesting plus the six
    // characters of "<rect " make eight.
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
    // Short forms come back in full. The translation gains a z of 0, the rotation its z axis, and
    // the single scale factor is repeated for all three axes.
    EXPECT_NE(text.find("transform='translate(10,5%,0) rotate(45.00,0.00,0.00,1.00) "
                        "scale(2.00,2.00,2.00)'"),
              std::string::npos)
        << text;
    // Attributes come out in the writer's order and not the source's, so begin stands before dur
    // here. The 1500ms are written as seconds with three decimals.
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
    // The text is written as an attribute in single quotes, so an apostrophe has to be escaped
    // while a plain < may stay. The bytes c3 a9 are U+00E9, which has an entity name; e2 82 ac are
    // U+20AC, written as a hexadecimal reference.
    EXPECT_NE(text.find("text-buffer='a&amp;b < &eacute;&#x20AC;&apos;q'"), std::string::npos)
        << text;
}

TEST_F(SvgmlWriter, ReadOnlyAndEmptyViewsPrintNothing) {
    svgml *view = parse("<svg id='s'/>", kOpenReadOnly);
    // The buffer starts out non-empty, so the empty string below proves that the writer terminated
    // it even with nothing to write.
    char buffer[64] = "x";
    EXPECT_EQ(write_svgml_to_string(buffer, sizeof buffer, view, 0, 0, 0), 0);
    EXPECT_STREQ(buffer, "");
    // This view was created but never read, so it has no document content. That counts as success
    // with no output, not as an error.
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
    // Equal text alone would not show a record that the writer leaves out both times, so the
    // element counts are compared as well.
    EXPECT_EQ(markup(second), text);
    EXPECT_EQ(count_elements(second), count_elements(first));
    // A part of the document alone.
    char buffer[512];
    // A non-zero element limits the output to that element and its children, while 0 stands for
    // the whole document. The circle is nested two levels deep but is written without indentation.
    ASSERT_EQ(write_svgml_to_string(buffer, sizeof buffer, first, find(first, "c"), 0, 0), 0);
    EXPECT_STREQ(buffer, "<circle id='c' cx='5' cy='6' r='7'/>\n");
    // A small target keeps what fits, terminated.
    char small[10];
    // Ten bytes hold nine characters and the terminator. Cutting the output short still returns 0,
    // so the status does not tell a caller that text was lost.
    ASSERT_EQ(write_svgml_to_string(small, sizeof small, first, 0, 0, 0), 0);
    EXPECT_STREQ(small, "<svg id='");
}

} // namespace

namespace {

using svgmltest::MarkupTest;

class SvgmlWriterUse : public MarkupTest {
  protected:
    // Writes the view, reads the text back into a new view on top and checks that it holds the
    // same records and writes the same text; returns the text.
    std::string round_trip(svgml *first, const char *path) {
        std::string text = markup(first);
        // The reports are shared and pile up from one read to the next, so they are emptied here
        // to judge only the reading back.
        svgmltest::reports().clear();
        // The copy goes on top of the list, so the views whose symbols the first one used are
        // below it too and its references resolve the same way.
        svgml *second = stacked(text, 0, path);
        EXPECT_TRUE(svgmltest::reports().empty()) << svgmltest::reports().front().text << "\n"
                                                  << text;
        EXPECT_EQ(markup(second), text);
        EXPECT_EQ(count_elements(second), count_elements(first));
        return text;
    }
    // A view read on top of the instance's views, where symbol references look below it.
    svgml *stacked(const std::string &text, uint32_t flags, const char *path) {
        svgml *view = create_view(instance, path, 300, 300, flags, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
        if (!view) return nullptr;
        // A view created into an empty list is already its head and must not be linked above
        // itself. The linking comes before parsing, because references to symbols are looked up in
        // the views below while the markup is read.
        if (view != instance->view_list) link_view_above(view, top_view(instance->view_list));
        // The parser state has to exist before the first byte is parsed and must last until
        // finish_parse has run.
        create_parser_state(view);
        parse_svgml(view, (int32_t)text.size(), text.c_str());
        finish_parse(view);
        free_parser_state(view);
        return view;
    }
};

TEST_F(SvgmlWriterUse, UseElementsNameTheirSymbolInsteadOfItsCopies) {
    // The two symbols share the id of their rect and their fill, so the writer can't tell them
    // apart by those. The second use has a child of its own beside the copied ones.
    svgml *first = parse("<svg id='s'><defs><symbol id='sym' fill='red' width='40'>"
                         "<rect id='r' width='10' height='10'/><text id='t'>hi</text></symbol>"
                         "<symbol id='other' fill='red'><rect id='r' width='10'/></symbol>"
                         "</defs><use id='u1' href='#sym' x='5'/>"
                         "<use id='u2' href='#sym' fill='blue'><circle id='c' r='3'/></use>"
                         "<use id='u3' href='#other'/></svg>");
    std::string text = round_trip(first, "/private/data/t2.gui");
    // The attributes that the use took from its symbol, fill and width, are written out, but the
    // copied rect and text are not: reading the href makes them again.
    EXPECT_NE(text.find("<use id='u1' fill='red' x='5' width='40'\n"
                        "       href='#sym'/>"),
              std::string::npos)
        << text;
    // Only the use's own child is written between its tags. If the copies were written as well,
    // they would be there twice after reading back and the counts in round_trip would differ.
    EXPECT_NE(text.find("href='#sym'>\n    <circle id='c' r='3'/>\n  </use>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("href='#other'/>"), std::string::npos) << text;
}

TEST_F(SvgmlWriterUse, SymbolsOfOtherViewsMasksAndWidgetData) {
    stacked("<svg id='base'/>", 0, "/private/data/base.gui");
    // This view must be stacked before the one that refers to it. The reference names it by its
    // file name alone, without the "parts" folder.
    stacked("<symbol id='btn' data-size='16' fill='navy'><rect id='face' width='20'/></symbol>",
            kOpenDefinitions, "/private/data/parts/defs.gui");
    svgml *first =
        stacked("<svg id='s'><defs><mask id='m'><rect id='hole' width='5'/></mask></defs>"
                "<use id='b' href='defs.gui#btn'/>"
                "<svg id='w' data-size='8'/>"
                "<rect id='masked' mask='m' width='9'/></svg>",
                0, "/private/data/t.gui");
    // The reading of the first view is checked here because round_trip clears the reports before
    // it reads the copy.
    ASSERT_TRUE(svgmltest::reports().empty()) << svgmltest::reports().front().text;
    std::string text = round_trip(first, "/private/data/t2.gui");
    EXPECT_NE(text.find("href='defs.gui#btn'/>"), std::string::npos) << text;
    // The symbol's data size comes back with it; an element's own one is written.
    EXPECT_EQ(text.find("data-size='16'"), std::string::npos) << text;
    EXPECT_NE(text.find("<svg id='w' data-size='8'/>"), std::string::npos) << text;
    // The mask's private copy is made again from the attribute, not written.
    EXPECT_EQ(text.find("usemask"), std::string::npos) << text;
    EXPECT_NE(text.find("<rect id='masked' mask='m' width='9'/>"), std::string::npos) << text;
}

} // namespace

// The text resize row in a live view: texts that fit, a priority-1 text shrinking before a
// priority-2 one, clipping and hiding at the right edge, the collapse of a row without
// resizable width, the change tolerance and the eight-text limit.
#include <algorithm>

#include "sysapps/widgets/system_widget_view.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"

namespace {

using syswidgets::SystemView;

class WidgetTextResize : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(TextResizeWidget_Register(instance), 0);
        ASSERT_EQ(open("text_resize.gui"), 0);
        settle();
    }
    int32_t applied(const char *id) { return svgml_i16(ev_record(view, find(id)), kPosFitSize); }
    int32_t width(const char *id) { return length(id, kAttrWidth); }
    int32_t measure(const char *text, int32_t size) {
        int32_t advance = 0;
        return Ov_Gui_LattixFont_MeasureText(get_graphics(instance), "Barlow-Bold", size, 0, 0,
                                             (int32_t)strlen(text), text, &advance);
    }
    void set_text(const char *id, const char *text) {
        ASSERT_EQ(gravuSetElementText(view, find(id), kSvgmlNone, text), 0);
        settle();
    }
};

TEST_F(WidgetTextResize, TextsThatFitKeepTheirSizes) {
    for (const char *id : {"f1", "f2", "f3"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(applied(id), 12);
        EXPECT_TRUE(displayed(id));
    }
    EXPECT_EQ(width("f1"), measure("ab", 12));
    EXPECT_EQ(width("f2"), measure("cd", 12));
}

TEST_F(WidgetTextResize, PriorityOneShrinksFirstThenPriorityTwo) {
    // The fixed texts, the gap before "B" and the priority-2 text at full size leave this much.
    int32_t room = 64 - measure("A", 12) - measure("B", 12) - 2 - measure("S", 16);
    struct Case {
        const char *text;
        bool first_at_minimum, second_shrunk;
    } cases[] = {{"Names", false, false}, {"Much longer names", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        set_text("s2", c.text);
        ASSERT_GT(measure(c.text, 16), room); // each needs shrinking
        // The first fits at some size above the minimum, the second not even at the minimum.
        ASSERT_EQ(measure(c.text, 8) > room, c.first_at_minimum);
        EXPECT_LT(applied("s2"), 16);
        EXPECT_EQ(applied("s2") == 8, c.first_at_minimum);
        EXPECT_EQ(applied("s4") < 16, c.second_shrunk);
        if (!c.first_at_minimum) {
            EXPECT_LE(width("s2"), room);
        }
        EXPECT_EQ(applied("s1"), 12);
        EXPECT_EQ(applied("s3"), 12);
    }
}

TEST_F(WidgetTextResize, TheTextAtTheEdgeIsClippedAndLaterOnesHidden) {
    int32_t first = measure("AAAA", 12);
    ASSERT_LT(first, 40);
    ASSERT_GT(first + measure("BBBB", 12), 40);
    EXPECT_EQ(width("c1"), first);
    EXPECT_EQ(width("c2"), 40 - first);
    EXPECT_TRUE(displayed("c1"));
    EXPECT_TRUE(displayed("c2"));
    EXPECT_FALSE(displayed("c3"));
}

TEST_F(WidgetTextResize, ARowWithoutResizableWidthCollapses) {
    EXPECT_EQ(length("collapsed", kAttrX), 1);
    // Rows with a priority text of some width do not.
    EXPECT_EQ(length("f2", kAttrX) & 0xffff, 0);
}

TEST_F(WidgetTextResize, AChangeWithinTheToleranceKeepsTheLayout) {
    int32_t before = width("o2");
    set_text("o2", "Names");
    // Within 50 pixels: the slot keeps its width.
    EXPECT_EQ(width("o2"), before);
    // Without a tolerance every change measures again.
    set_text("s2", "N");
    EXPECT_EQ(width("s2"), measure("N", 16));
    EXPECT_EQ(applied("s2"), 16);
}

TEST_F(WidgetTextResize, ANinthTextIsLeftAlone) {
    EXPECT_EQ(applied("n8"), 12);
    EXPECT_EQ(width("n9"), kSvgmlNone);
    EXPECT_EQ(width("n8"), measure("i", 12));
}

} // namespace

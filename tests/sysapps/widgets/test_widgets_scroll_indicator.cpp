// Scroll observers in a live view: the pagination dots and their highlight, and the combo
// button's cogs placed by the cog tracker, from scroll records as scrolling containers send them.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::pct_px;
using syswidgets::SystemView;

class WidgetScrollIndicator : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("scroll.gui"), 0);
        settle();
    }
    int scroll(const char *target, int32_t position, int32_t page, int32_t content,
               uint32_t tag = kGravuScrollTag) {
        GravuScrollValue record{tag, position, page, content};
        return gravuSendWidgetEvent(view, find(target), kEvSetValue, 1, 0, (intptr_t)&record);
    }
    int32_t value(const char *name) { return ev_value(view, find(name)); }
};

TEST_F(WidgetScrollIndicator, DotsAreCentredAndTheHighlightFollowsThePosition) {
    // Before any record: no dots and no highlight.
    EXPECT_FALSE(displayed("d1"));
    EXPECT_FALSE(displayed("hl"));
    struct Case {
        int32_t position, highlight_x;
    } cases[] = {
        {0, -20},  // over the first dot
        {32, -16}, // half a page: half a dot width to the right
        {160, 0},  // two and a half pages: between the third and the fourth dot
        {256, 12}, // the last page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(scroll("dots", c.position, 64, 320), 0);
        EXPECT_EQ(length("hl", kAttrX), pct_px(50, c.highlight_x));
        EXPECT_TRUE(displayed("hl"));
        EXPECT_EQ(value("dots"), 5 << 16 | c.position);
    }
    for (const char *dot : {"d1", "d2", "d3", "d4", "d5"}) EXPECT_TRUE(displayed(dot)) << dot;
    // Five dots of 8 pixels: the row starts 20 pixels left of the middle, the others follow.
    EXPECT_EQ(length("d1", kAttrX), pct_px(50, -20));
    EXPECT_EQ(length("d2", kAttrX), kSvgmlLengthRelative);
    settle();
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "sysapps/scroll_indicator_5"), "");
}

TEST_F(WidgetScrollIndicator, OnePageAndFewerPagesAndBadRecords) {
    ASSERT_EQ(scroll("dots", 0, 64, 320), 0);
    // A position change alone does not lay the dots out again.
    ASSERT_EQ(set_attribute_length(view, find("d2"), kAttrX, 3), 0);
    ASSERT_EQ(scroll("dots", 64, 64, 320), 0);
    EXPECT_EQ(length("d2", kAttrX), 3);
    // Three pages: two dots hidden, the row re-centred.
    ASSERT_EQ(scroll("dots", 0, 64, 150), 0);
    EXPECT_TRUE(displayed("d3"));
    EXPECT_FALSE(displayed("d4"));
    EXPECT_EQ(length("d1", kAttrX), pct_px(50, -12));
    // Content that fits one page: no dots in mode 0.
    ASSERT_EQ(scroll("dots", 0, 64, 60), 0);
    EXPECT_FALSE(displayed("d1"));
    EXPECT_FALSE(displayed("hl"));
    EXPECT_EQ(value("dots"), 0);
    // Mode 1 shows the single dot, sized from the page extent.
    ASSERT_EQ(scroll("sized", 0, 64, 60), 0);
    EXPECT_TRUE(displayed("s1"));
    EXPECT_FALSE(displayed("s2"));
    EXPECT_EQ(length("s1", kAttrWidth), 64);
    EXPECT_EQ(length("shl", kAttrWidth), 64);
    // A record with another tag (or none) is refused and changes nothing.
    ASSERT_EQ(scroll("dots", 64, 64, 320), 0);
    EXPECT_EQ(scroll("dots", 0, 64, 64, 0x10011), 22);
    EXPECT_EQ(gravuSendWidgetEvent(view, find("dots"), kEvSetValue, 1, 0, 0), 22);
    EXPECT_EQ(value("dots"), 5 << 16 | 64);
}

TEST_F(WidgetScrollIndicator, CogsSlideTurnAndFadeWithTheScrollPosition) {
    struct Case {
        const char *what;
        int32_t position, page, content;
        int32_t outer_x, outer_y, inner_x;
        int16_t outer_opacity, inner_opacity;
        int32_t rotation; // of the outer cog, 16.16 degrees
    } cases[] = {
        {"page boundary: start of the range", 0, 100, 300, 0, 0, 2, 256, 256, -360 << 16},
        {"half a page", 150, 100, 300, 20, 5, 22, 256, 128, -180 << 16},
        {"overscroll at the top", -10, 100, 300, 4, 1, 6, 0, 230, -117964 * 180},
        {"past the end", 250, 100, 300, 20, 5, 22, 256, 0, -180 << 16},
        {"no page extent: end of the range", 50, 0, 300, 40, 10, 42, 256, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(scroll("tracker", c.position, c.page, c.content), 0);
        EXPECT_EQ(length("cog-outer", kAttrX), c.outer_x);
        EXPECT_EQ(length("cog-outer", kAttrY), c.outer_y);
        int32_t inner = gravuFindElement(view, find("combo"), kFindDescendants, "cog-inner");
        EXPECT_EQ(get_attribute_length(view, inner, kAttrX), c.inner_x);
        EXPECT_EQ(svgml_i16(ev_record(view, find("cog-outer")), kPosOpacity), c.outer_opacity);
        EXPECT_EQ(svgml_i16(ev_record(view, inner), kPosOpacity), c.inner_opacity);
        EXPECT_EQ(svgml_i32(ev_record(view, find("cog-rotate")), kPosTransform + 12), c.rotation);
    }
    EXPECT_EQ(scroll("tracker", 0, 100, 300, 0x10011), 22);
}

} // namespace

// The baseview's backgrounds, which scroll slower than the content, and the anchor that keeps
// the item at the viewport start in place when an item before it changes length, in a bounded
// and in a cyclic list.
#include <cstring>

#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

class BaseviewScenery : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("parallax.gui"), 0);
    }
    int32_t show(const char *name) {
        for (const char *other : {"list", "ring"})
            svgml_set_u8(get_element(view, find(other), 0), kPosDisplay,
                         strcmp(other, name) == 0 ? 0x02 : 0xe0);
        return find(name);
    }
    int32_t y_of(const char *name) {
        return (int16_t)(svgml_i32(get_element(view, find(name), 0), kPosBoxY) & 0xffff);
    }
    // Gives an item a new height and tells its list, as a resized item does.
    void resize(int32_t list, const char *item, int32_t height) {
        svgml_set_u32(get_element(view, find(item), 0), kPosBoxHeight, (uint32_t)height);
        send_event(view, find(item), list, now(), kEvSetSize, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    }
};

TEST_F(BaseviewScenery, BackgroundsFollowTheContentSlower) {
    int32_t list = show("list");
    struct Case {
        int32_t index;
        int32_t offset; // of the content
        int32_t sky;    // 28 extra pixels over 56 of content: half the content's movement
        int32_t hills;  // a quarter of it, rounded
    };
    for (const Case &c : {Case{0, 0, 0, 0}, Case{2, -40, -20, -9}, Case{5, -56, -28, -13}}) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(gravuSetWidgetValue(view, list, c.index, 2), 0);
        EXPECT_EQ(y_of("item0"), c.offset);
        EXPECT_EQ(y_of("sky"), c.sky);
        EXPECT_EQ(y_of("hills"), c.hills);
    }
    // At the end of the content the background's end meets the viewport's end.
    EXPECT_EQ(y_of("sky") + 92, 64);
}

TEST_F(BaseviewScenery, AnchoredItemsStayWhereTheyAreDrawn) {
    struct Case {
        const char *list;
        int32_t index;
        const char *target, *grown, *before;
        int32_t before_y;
    };
    // item1 grows to 40 before item2 at the start; r1 before r3, r2 between them.
    for (const Case &c : {Case{"list", 2, "item2", "item1", "item1", -40},
                          Case{"ring", 3, "r3", "r1", "r2", -20}}) {
        SCOPED_TRACE(c.list);
        int32_t list = show(c.list);
        ASSERT_EQ(gravuSetWidgetValue(view, list, c.index, 2), 0);
        ASSERT_EQ(y_of(c.target), 0);
        resize(list, c.grown, 40);
        EXPECT_EQ(y_of(c.target), 0);
        EXPECT_EQ(y_of(c.before), c.before_y);
    }
}

} // namespace

// The checkbox tile's height and checked state, and the tumbler's leading zeroes, in a live view.
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

// Runs the two widgets on one page, tiles.gui, and drives them with the events they react to, then
// reads back a height, a value, a pixel or a text. The base set-up runs first, both widget classes
// are registered before the page is opened, and settle() finishes the start-up work before a test
// begins.
class WidgetTiles : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(CheckboxTileWidget_Register(instance), 0);
        ASSERT_EQ(TumblerViewWidget_Register(instance), 0);
        ASSERT_EQ(open("tiles.gui"), 0);
        settle();
    }
};

// The tile is 36 taller than its content with a floor of 88: 60 gives 96, while 40 would give 76
// and is raised to 88. The case 52 meets the floor exactly and, coming after 60, shows the tile
// shrinking again.
TEST_F(WidgetTiles, ATileFollowsItsContentButIsNeverShorterThanARow) {
    const struct { int32_t content, tile; } cases[] = {{40, 88}, {60, 96}, {52, 88}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        set_attribute_length(view, find("content"), kAttrHeight, c.content);
        EXPECT_EQ(send_event(view, find("content"), find("tile"), now(), kEvSetSize, 0, 0, 0), 0);
        EXPECT_EQ(length("tile", kAttrHeight), c.tile);
    }
}

TEST_F(WidgetTiles, ATapChecksAndUnchecksAndTheChildrenFollow) {
    // Before the first tap the value need not be 0, only different from 1.
    EXPECT_NE(ev_value(view, find("tile")), 1);
    EXPECT_EQ(gravuSendWidgetEvent(view, find("tile"), kEvClick, 0, 0, 0), 0);
    settle();
    EXPECT_EQ(ev_value(view, find("tile")), 1);
    EXPECT_EQ(gfxtest::screen_pixel(frame(), 5, 5), 0xff00ff00u);
    EXPECT_EQ(gravuSendWidgetEvent(view, find("tile"), kEvClick, 0, 0, 0), 0);
    settle();
    EXPECT_EQ(ev_value(view, find("tile")), 0);
    EXPECT_EQ(gfxtest::screen_pixel(frame(), 5, 5), 0xff0000ffu); // red, in the frame's order
}

TEST_F(WidgetTiles, TumblerItemsArePaddedUpToTheLimit) {
    EXPECT_EQ(send_event(view, find("item"), find("tumbler"), now(), kEvChange, 0, 0, 0), 0);
    EXPECT_EQ(text_of("leading-zeroes"), "0");
    ASSERT_EQ(sw_set_text(view, find("tumbler"), find("value"), now(), "12"), 0);
    // Emptied by hand, so the next check shows that the two-digit "12" gets no zero written.
    ASSERT_EQ(sw_set_text(view, find("tumbler"), find("leading-zeroes"), now(), ""), 0);
    EXPECT_EQ(send_event(view, find("item"), find("tumbler"), now(), kEvChange, 0, 0, 0), 0);
    EXPECT_EQ(text_of("leading-zeroes"), "");
    // Limits outside 1 to 4 turn padding off.
    ASSERT_EQ(TumblerViewWidget_SetLeadingZeroLimit(view, find("tumbler"), 5), 0);
    ASSERT_EQ(sw_set_text(view, find("tumbler"), find("value"), now(), "3"), 0);
    EXPECT_EQ(send_event(view, find("item"), find("tumbler"), now(), kEvChange, 0, 0, 0), 0);
    EXPECT_EQ(text_of("leading-zeroes"), "");
    // With a limit of 4, the single digit "3" gets three zeroes.
    ASSERT_EQ(TumblerViewWidget_SetLeadingZeroLimit(view, find("tumbler"), 4), 0);
    EXPECT_EQ(send_event(view, find("item"), find("tumbler"), now(), kEvChange, 0, 0, 0), 0);
    EXPECT_EQ(text_of("leading-zeroes"), "000");
    EXPECT_NE(TumblerViewWidget_SetLeadingZeroLimit(view, find("item"), 2), 0);
}

} // namespace

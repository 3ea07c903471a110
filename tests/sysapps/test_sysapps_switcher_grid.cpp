// The switcher's app grid in a live view: tiles laid out four to a page, a long-press drag that
// swaps the tile under the dragged one, the order list after the drop and the reorder notices.
#include <string>
#include <vector>

#include "sysapps/switcher_grid.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

std::vector<int32_t> &notices() {
    static std::vector<int32_t> seen;
    return seen;
}

int record_notice(svgml *, int32_t, int32_t, int64_t, int32_t code, intptr_t, intptr_t, intptr_t) {
    notices().push_back(code);
    return 0;
}

class SwitcherGrid : public livetest::LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        notices().clear();
        ASSERT_EQ(SwitcherGrid_RegisterWidgets(instance), 0);
        ASSERT_EQ(open("grid.gui"), 0);
        grid = find("grid");
    }
    // Five tiles with the values 11 to 15, bound to the scroller and laid out.
    void fill(int count = 5) {
        for (int i = 0; i < count; i++) {
            int32_t tile = SwitcherGrid_AddItem(view, grid, "p", "t");
            ASSERT_NE(tile, 0);
            ev_set_value(view, tile, 11 + i);
        }
        ASSERT_EQ(
            SwitcherGrid_Init(view, grid, find("scroller"), find("content"), record_notice, 0), 0);
        ASSERT_EQ(SwitcherGrid_Layout(view, grid), 0);
    }
    std::vector<int32_t> order() {
        std::vector<int32_t> values;
        for (int32_t t = SwitcherGrid_GetFirstItem(view, grid); t;
             t = SwitcherGrid_GetNextItem(view, grid, t))
            values.push_back(ev_value(view, t));
        return values;
    }
    std::pair<int32_t, int32_t> position(const char *name) {
        int32_t x = 0, y = 0;
        gravuGetPosition(view, find(name), &x, &y);
        return {(int16_t)(x & 0xffff), (int16_t)(y & 0xffff)};
    }
    int32_t grid = 0;
};

TEST_F(SwitcherGrid, FiveTilesMakeTwoPagesInSlotOrder) {
    fill();
    EXPECT_EQ(order(), (std::vector<int32_t>{11, 12, 13, 14, 15}));
    struct Case {
        const char *tile;
        int32_t x, y;
    } cases[] = {{"t-1", 2, 2}, {"t-2", 34, 2}, {"t-3", 2, 34}, {"t-4", 34, 34}, {"t-5", 66, 2}};
    for (const Case &c : cases) EXPECT_EQ(position(c.tile), std::make_pair(c.x, c.y)) << c.tile;
    int32_t w = 0, h = 0;
    gravuGetSize(view, grid, &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(SwitcherGrid_FindItemByValue(view, grid, 15), find("t-5"));
    EXPECT_EQ(SwitcherGrid_FindItemByValue(view, grid, 99), 0);
    EXPECT_EQ(SwitcherGrid_ItemAt(view, grid, 70, 5), find("t-5"));
    // The second page's other quadrants hold nothing.
    EXPECT_EQ(SwitcherGrid_ItemAt(view, grid, 100, 5), 0);
    EXPECT_FALSE(ev_displayed(view, find("t-6")));
}

TEST_F(SwitcherGrid, DragSwapsTheTileUnderThePointerAndDropSendsTheNewOrder) {
    fill();
    ASSERT_EQ(SwitcherGrid_LongPress(view, grid, 0, 40, 10, kPhaseLongFired), 0);
    EXPECT_TRUE(SwitcherGrid_IsReordering(view, grid));
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvEnable}));
    // Over the bottom-left tile: it moves up into the dragged tile's place.
    ASSERT_EQ(SwitcherGrid_LongPress(view, grid, 0, 10, 40, kPhaseLongMove), 0);
    EXPECT_EQ(position("t-3"), std::make_pair(34, 2));
    ASSERT_EQ(SwitcherGrid_LongPress(view, grid, 0, 10, 40, kPhaseLongRelease), 0);
    EXPECT_FALSE(SwitcherGrid_IsReordering(view, grid));
    EXPECT_EQ(notices(), (std::vector<int32_t>{kEvEnable, kEvDisable}));
    EXPECT_EQ(order(), (std::vector<int32_t>{11, 13, 12, 14, 15}));
    EXPECT_EQ(position("t-2"), std::make_pair(2, 34));
}

TEST_F(SwitcherGrid, LongPressOnNothingStartsNoReorder) {
    fill();
    for (auto point : {std::make_pair(100, 10), std::make_pair(300, 10), std::make_pair(10, 80),
                       std::make_pair(-5, 10)}) {
        EXPECT_EQ(SwitcherGrid_LongPress(view, grid, 0, point.first, point.second, kPhaseLongFired),
                  0);
        EXPECT_FALSE(SwitcherGrid_IsReordering(view, grid));
    }
    // A move or release without a pick-up changes nothing.
    SwitcherGrid_LongPress(view, grid, 0, 10, 40, kPhaseLongMove);
    SwitcherGrid_LongPress(view, grid, 0, 10, 40, kPhaseLongRelease);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(order(), (std::vector<int32_t>{11, 12, 13, 14, 15}));
}

TEST_F(SwitcherGrid, MarkupMistakesAreRefused) {
    // A grid whose declared data size is not its record's takes no part.
    EXPECT_EQ(SwitcherGrid_AddItem(view, find("badgrid"), "p", "t"), 0);
    EXPECT_EQ(SwitcherGrid_GetFirstItem(view, find("badgrid")), 0);
    // No more tiles than the markup declares: the seventh is refused.
    fill(6);
    EXPECT_EQ(SwitcherGrid_AddItem(view, grid, "p", "t"), 0);
}

TEST(SwitcherWipeColour, TextFormsGiveTheFillColour) {
    struct Case {
        const char *text;
        uint32_t colour;
    } cases[] = {{"#112233", 0x332211}, {"#123", 0x123},   {nullptr, 0x00AA00},
                 {"112233", 0x00AA00},  {"#zz", 0x00AA00}, {"#", 0x00AA00}};
    for (const Case &c : cases)
        EXPECT_EQ(Switcher_ParseWipeColour(c.text), c.colour) << (c.text ? c.text : "null");
}

} // namespace

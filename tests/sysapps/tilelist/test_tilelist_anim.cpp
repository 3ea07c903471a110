// Tile animations in a live view: hides and shows that grow, shrink, scale and fade after their
// delay, at once with option 2 or without a group, removals, moves, and requests held back by a
// reorder drag until the drop.
#include "sysapps/tilelist/tilelist_view.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/svgml/find_element_in_subtree.h"

namespace {

using tiletest::TileView;

class TileListAnim : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        open_list("anim.gui", "anim");
    }
    int32_t group(const char *tile) {
        return find_element_in_subtree(view, find(tile), 0, kFindDescendants, kElemG, "transform");
    }
    int32_t scale(const char *tile) {
        return svgml_i32(ev_record(view, group(tile)), kPosTransform + 28);
    }
    int32_t opacity(const char *tile) {
        return svgml_u16(ev_record(view, group(tile)), kPosOpacity);
    }
};

TEST_F(TileListAnim, AHideShrinksAndFadesAfterItsDelay) {
    int32_t s1 = find("s1");
    ASSERT_EQ(TileListWidget_HideItem(view, list, s1, kTileListOptKeepView), 0);
    advance(260); // still in the 267 ms delay
    EXPECT_EQ(y_of("s2"), 40);
    EXPECT_EQ(scale("s1"), 65536);
    advance(257); // half way through the 500 ms curves
    int32_t mid = y_of("s2");
    EXPECT_GT(mid, 20);
    EXPECT_LT(mid, 40);
    EXPECT_LT(scale("s1"), 65536);
    EXPECT_GT(scale("s1"), 55705);
    settle();
    EXPECT_FALSE(ev_displayed(view, s1));
    EXPECT_EQ(scale("s1"), 55705);
    EXPECT_EQ(opacity("s1"), 0);
    EXPECT_EQ(y_of("s2"), 20);
    // The hidden tile keeps its place and index.
    EXPECT_EQ(TileListWidget_GetItemAtIndex(view, list, 1), s1);
    // Shown again at once: full height, scale and opacity in the same layout.
    ASSERT_EQ(TileListWidget_ShowItem(view, list, s1, 1, kTileListOptNoAnim | kTileListOptKeepView),
              0);
    EXPECT_TRUE(ev_displayed(view, s1));
    EXPECT_EQ(scale("s1"), 65536);
    EXPECT_EQ(opacity("s1"), 256);
    EXPECT_EQ(y_of("s2"), 40);
}

TEST_F(TileListAnim, AShowDuringAHideTurnsBackFromWhereItIs) {
    int32_t s1 = find("s1");
    ASSERT_EQ(TileListWidget_HideItem(view, list, s1, kTileListOptKeepView), 0);
    advance(367);
    int32_t at = y_of("s2");
    ASSERT_LT(at, 40);
    ASSERT_EQ(TileListWidget_ShowItem(view, list, s1, 1, kTileListOptKeepView), 0);
    advance(200); // the show's own delay holds the values
    EXPECT_EQ(y_of("s2"), at);
    settle();
    EXPECT_EQ(y_of("s2"), 40);
    EXPECT_EQ(scale("s1"), 65536);
}

TEST_F(TileListAnim, WithoutAGroupOrForAHiddenTileItHappensAtOnce) {
    int32_t plain = find("plain");
    ASSERT_EQ(TileListWidget_HideItem(view, list, plain, kTileListOptKeepView), 0);
    EXPECT_FALSE(ev_displayed(view, plain));
    // Removing a tile that is already hidden completes at once.
    EXPECT_EQ(TileListWidget_GetLength(view, list), 5);
    ASSERT_EQ(TileListWidget_RemoveItem(view, list, plain, 0), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 4);
    EXPECT_EQ(TileListWidget_FindItemByName(view, list, "plain", nullptr), 0);
    EXPECT_EQ(TileListWidget_RemoveItem(view, list, plain, 0), 22);
}

TEST_F(TileListAnim, RemovingAnimatesAndInsertingMoves) {
    int32_t s0 = find("s0");
    ASSERT_EQ(TileListWidget_RemoveItem(view, list, s0, kTileListOptKeepView), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 4);
    EXPECT_EQ(TileListWidget_GetFirstItem(view, list, nullptr), find("s1"));
    settle();
    EXPECT_EQ(y_of("s1"), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"s1", "s2", "s3", "plain"}));
    // The order file follows the change of the tile set.
    EXPECT_EQ(device_file("/private/data/anim-order.csv"), "s1,s2,s3,plain");
    // A tile that is already in the list moves without changing the count.
    ASSERT_EQ(TileListWidget_InsertItem(view, list, find("s3"), 0, 1, kTileListOptNoAnim), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"s3", "s1", "s2", "plain"}));
    EXPECT_EQ(TileListWidget_GetLength(view, list), 4);
    EXPECT_EQ(y_of("s3"), 0);
    remove_device_file("/private/data/anim-order.csv");
}

TEST_F(TileListAnim, RequestsDuringADragWaitForTheDrop) {
    remove_device_file("/private/data/anim-order.csv");
    down(30, 10); // s0
    advance(kLongPressMs + 20);
    ASSERT_NE(TileListWidget_GetDraggedItem(view, list, nullptr), 0);
    advance(300);
    // The lifted tile slid right; the others faded to 75%.
    EXPECT_EQ(svgml_i32(ev_record(view, group("s0")), kPosTransform) & 0xffff, 45);
    EXPECT_EQ(opacity("s2"), 192);
    ASSERT_EQ(TileListWidget_HideItem(view, list, find("s3"), kTileListOptKeepView), 0);
    advance(600);
    EXPECT_TRUE(ev_displayed(view, find("s3")));
    up(30, 10);
    settle();
    EXPECT_FALSE(ev_displayed(view, find("s3")));
    EXPECT_EQ(opacity("s2"), 256);
    EXPECT_EQ(svgml_i32(ev_record(view, group("s0")), kPosTransform) & 0xffff, 0);
    remove_device_file("/private/data/anim-order.csv");
}

} // namespace

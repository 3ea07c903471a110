// Virtual tile lists in a live view: the realized window over a pool of eight tiles, recycling
// with the too-small-pool warnings, opening on the last entries, index insertions and removals
// inside and outside the window, and a client that answers no tile.
#include <map>

#include "sysapps/tilelist/tilelist_view.h"

namespace {

using tiletest::TileView;

// What the client shows: the index each tile was configured for.
std::map<int32_t, int32_t> &shown() {
    static std::map<int32_t, int32_t> m;
    return m;
}
bool &answer() {
    static bool a = true;
    return a;
}

int configure(svgml *, int32_t tile, int32_t index, uint64_t) {
    shown()[tile] = index;
    return 0;
}
int provide(svgml *view, int32_t list, int32_t index, uint64_t) {
    if (!answer()) return 0;
    return TileListWidget_ProvidePoolTile(view, list, index, "row", configure, 0);
}

class TileListVirtual : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        shown().clear();
        answer() = true;
        open_list("virtual.gui", "feed");
    }
    // The indexes of the realized tiles in chain order.
    std::vector<int32_t> realized() {
        std::vector<int32_t> out;
        int32_t index = 0;
        for (int32_t t = TileListWidget_GetFirstItem(view, list, &index); t;
             t = TileListWidget_GetNextItem(view, list, t))
            out.push_back(shown()[t]);
        return out;
    }
    int32_t tile_of(int32_t index) { return TileListWidget_GetItemAtIndex(view, list, index); }
    int32_t y_at(int32_t index) {
        return (int16_t)(get_attribute_length(view, tile_of(index), kAttrY) & 0xffff);
    }
};

TEST_F(TileListVirtual, TheWindowCoversTheViewportAndAMarginBelow) {
    ASSERT_EQ(TileListWidget_SetVirtualLength(view, list, 100, 0, provide, 0), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 100);
    // 64 pixels of viewport and 64 of margin: indexes 0 to 6 (down to 140).
    EXPECT_EQ(realized(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    int32_t base = -1, count = -1;
    ASSERT_EQ(TileListWidget_GetRealizedRange(view, list, &base, &count), 0);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(y_at(3), 60);
    EXPECT_FALSE(data()->flags & kTileListReorder);
    EXPECT_EQ(TileListWidget_SetVirtualLength(view, list, 10, 0, nullptr, 0), 22);
}

TEST_F(TileListVirtual, ScrollingRecyclesAndATooSmallPoolShrinksTheMargin) {
    ASSERT_EQ(TileListWidget_SetVirtualLength(view, list, 100, 0, provide, 0), 0);
    // Obtaining only names the spare tile: it stays in the pool until it is inserted, and an
    // index appended far below the window realizes nothing.
    int32_t spare = TileListWidget_ObtainTile(view, list, "row");
    ASSERT_NE(spare, 0);
    ASSERT_EQ(TileListWidget_InsertIndex(view, list, 100, kTileListOptKeepView), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 101);
    EXPECT_EQ(TileListWidget_ObtainTile(view, list, "row"), spare);
    // Scrolled down by 60: index 7 takes the spare, index 8 must recycle index 0, which is
    // only 40 pixels above the viewport.
    std::string log = gfxtest::capture_terminal_log([&] {
        tOvTileListPosition p{3, 0, {0, 0}};
        ASSERT_EQ(TileListWidget_SetPosition(view, list, &p), 0);
    });
    EXPECT_NE(log.find("WARNING: Tile List Widget: Wanted 64 pixels outside of view, but only had "
                       "tiles for 40 pixels"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The client should reserve more tiles for pool 'row'"), std::string::npos);
    EXPECT_EQ(data()->margin, 40);
    int32_t base = -1, count = -1;
    ASSERT_EQ(TileListWidget_GetRealizedRange(view, list, &base, &count), 0);
    EXPECT_EQ(base, 1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(realized().back(), 8);
    EXPECT_EQ(y_at(3), 0);
}

TEST_F(TileListVirtual, OpeningAtTheEndShowsTheLastEntriesAtTheBottom) {
    ASSERT_EQ(TileListWidget_SetVirtualLength(view, list, 100, 100, provide, 0), 0);
    EXPECT_EQ(realized().back(), 99);
    EXPECT_EQ(y_at(99), 44);
    int32_t first = -1, last = -1;
    ASSERT_EQ(TileListWidget_GetVisibleRange(view, list, &first, &last), 0);
    EXPECT_EQ(last, 99);
    EXPECT_EQ(first, 96);
}

TEST_F(TileListVirtual, IndexInsertionsAndRemovals) {
    ASSERT_EQ(TileListWidget_SetVirtualLength(view, list, 20, 0, provide, 0), 0);
    // Outside the window only the length and the indexes move.
    ASSERT_EQ(TileListWidget_InsertIndex(view, list, 15, kTileListOptKeepView), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 21);
    ASSERT_EQ(TileListWidget_RemoveIndex(view, list, 15, kTileListOptKeepView), 0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 20);
    EXPECT_EQ(realized(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // Inside the window a new tile is realized in place (at once here).
    ASSERT_EQ(TileListWidget_InsertIndex(view, list, 2, kTileListOptKeepView | kTileListOptNoAnim),
              0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 21);
    EXPECT_EQ(shown()[tile_of(2)], 2);
    EXPECT_EQ(y_at(2), 40);
    EXPECT_EQ(y_at(3), 60);
    // Removing it again at once hands the tile back to the pool.
    int32_t inserted = tile_of(2);
    ASSERT_EQ(TileListWidget_RemoveIndex(view, list, 2, kTileListOptKeepView | kTileListOptNoAnim),
              0);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 20);
    EXPECT_EQ(TileListWidget_ObtainTile(view, list, "row"), inserted);
    // A client that has no tile for an inserted index: 13, the length still grows.
    answer() = false;
    EXPECT_EQ(TileListWidget_InsertIndex(view, list, 1, kTileListOptKeepView), 13);
    EXPECT_EQ(TileListWidget_GetLength(view, list), 21);
    // Bad arguments.
    EXPECT_EQ(TileListWidget_InsertIndex(view, list, -1, 0), 22);
    EXPECT_EQ(TileListWidget_RemoveIndex(view, list, 21, 0), 22);
    EXPECT_EQ(TileListWidget_ProvidePoolTile(view, list, 3, "row", configure, 0), 22);
}

TEST_F(TileListVirtual, AnAnimatedRemovalFinishesWhenItsTileIsNeeded) {
    ASSERT_EQ(TileListWidget_SetVirtualLength(view, list, 20, 0, provide, 0), 0);
    int32_t spare = TileListWidget_ObtainTile(view, list, "row");
    ASSERT_NE(spare, 0);
    ASSERT_EQ(TileListWidget_InsertItem(view, list, spare, 7, 1,
                                        kTileListOptKeepView | kTileListOptNoAnim),
              0);
    int32_t going = tile_of(3);
    ASSERT_EQ(TileListWidget_RemoveIndex(view, list, 3, kTileListOptKeepView), 0);
    EXPECT_TRUE(ev_displayed(view, going)); // still fading out
    EXPECT_EQ(TileListWidget_ObtainTile(view, list, "row"), going);
    EXPECT_FALSE(ev_displayed(view, going));
}

} // namespace

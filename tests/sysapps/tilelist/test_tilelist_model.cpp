// The tile list's markup contract in a live view: the data-size check, the configuration
// `var` elements and their defaults, which elements are tiles, the start index, the walks and
// lookups of the operations, and where events of a tile's children go.
#include "sysapps/tilelist/tilelist_view.h"

namespace {

using livetest::app_events;
using tiletest::TileView;

// Adds nothing to the base; it only gives these tests their own suite name. The view, the list and
// the helpers come from TileView.
class TileListModel : public TileView {};

// The failure shows in two ways: lookups and counts answer 0, as for an empty list, while
// operations that return a status answer 22.
TEST_F(TileListModel, AWrongDataSizeFailsEveryOperation) {
    open_list("list.gui", "bad");
    std::string log = gfxtest::capture_terminal_log([&] {
        EXPECT_EQ(TileListWidget_GetLength(view, list), 0);
        EXPECT_EQ(TileListWidget_GetItemAtIndex(view, list, 0), 0);
        EXPECT_EQ(TileListWidget_Redraw(view, list), 22);
        // Index 0 is used because a negative index is refused with 22 as well and would hide the
        // reason under test.
        tOvTileListPosition p{0, 0, {0, 0}};
        EXPECT_EQ(TileListWidget_SetPosition(view, list, &p), 22);
    });
    EXPECT_NE(log.find("ERROR: Tile List: element has data size 340, structure requires 344"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("TileList data size is incorrect."), std::string::npos) << log;
    // Not a list at all: a tile of the other list.
    EXPECT_EQ(TileListWidget_GetLength(view, find("t0")), 0);
}

TEST_F(TileListModel, ConfigurationAndDefaults) {
    open_list("list.gui", "news");
    tOvTileListData *d = data();
    // The mask keeps only the configurable bits, since the same word also holds state that changes
    // while the list runs, such as pressed or ticking.
    EXPECT_EQ(d->flags & (kTileListReorder | kTileListPeek | kTileListAlign),
              kTileListReorder | kTileListPeek);
    EXPECT_EQ(d->max_velocity, 0);
    EXPECT_EQ(d->sep_top, 0);
    EXPECT_EQ(d->sep_bottom, 0);
    EXPECT_EQ(d->first_pool, kSvgmlNone);

    // Swaps in a fresh view within one test. The pair keeps the framework's own SetUp and TearDown
    // balanced, and d belongs to the old view, so it must be fetched again after the new list
    // opens.
    TearDown();
    SetUp();
    open_list("config.gui", "cfg");
    d = data();
    EXPECT_EQ(d->flags & (kTileListReorder | kTileListPeek | kTileListAlign), kTileListAlign);
    EXPECT_EQ(d->max_velocity, 500);
    EXPECT_EQ(d->sep_top, 2);
    EXPECT_EQ(d->sep_bottom, 3);
}

TEST_F(TileListModel, TilesAreFoundInGroupsButNotInsideTiles) {
    open_list("config.gui", "cfg");
    // inner-owner takes index 3 as one tile; the tile nested in it is neither listed nor counted,
    // so p4 keeps index 4.
    EXPECT_EQ(order(), (std::vector<std::string>{"p0", "p1", "p2", "inner-owner", "p4", "p5"}));
    EXPECT_EQ(TileListWidget_GetLength(view, list), 6);
    int32_t index = -1;
    EXPECT_EQ(TileListWidget_FindItemByName(view, list, "p4", &index), find("p4"));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(TileListWidget_FindItemByName(view, list, "nested", &index), 0);
    // A failed lookup also overwrites the index, which still held 4 from the search before.
    EXPECT_EQ(index, kSvgmlNone);
    EXPECT_EQ(TileListWidget_GetItemAtIndex(view, list, 2), find("p2"));
    EXPECT_EQ(TileListWidget_GetItemAtIndex(view, list, 6), 0);
    EXPECT_EQ(TileListWidget_GetNextItem(view, list, find("p5")), 0);
    // 0 stands both for the end of the list and for an element that is not one of its tiles, so a
    // caller cannot tell the two apart from this result.
    EXPECT_EQ(TileListWidget_GetNextItem(view, list, find("nested")), 0);
    EXPECT_EQ(TileListWidget_GetDraggedItem(view, list, &index), 0);
}

TEST_F(TileListModel, FromAnElementToItsListAndTile) {
    open_list("config.gui", "cfg");
    int32_t found = 0, tile = 0, index = -1;
    ASSERT_EQ(TileListWidget_FindFromElement(view, &found, &tile, &index, find("inner-rect")), 0);
    EXPECT_EQ(found, list);
    EXPECT_EQ(tile, find("inner-owner"));
    EXPECT_EQ(index, 3);
    // The outermost tile on the way up counts, not the nested one.
    ASSERT_EQ(TileListWidget_FindFromElement(view, &found, &tile, &index, find("nested")), 0);
    EXPECT_EQ(tile, find("inner-owner"));
    EXPECT_EQ(TileListWidget_GetIndexFromElement(view, list, find("p2")), 2);
    EXPECT_EQ(TileListWidget_GetIndexFromElement(view, list, find("o0-rect")), kSvgmlNone);
    // Starting from no element is not an error: the status is still 0, and callers must look at
    // the found list instead. The variables held the previous result, so these checks also prove
    // that they are reset.
    ASSERT_EQ(TileListWidget_FindFromElement(view, &found, &tile, &index, 0), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(index, kSvgmlNone);
}

TEST_F(TileListModel, TheStartIndexIsClamped) {
    struct Row {
        const char *fixture, *list, *tile;
    } rows[] = {{"order.gui", "abc", "c"}, {"config.gui", "cfg", "p0"}};
    // One row for each end of the range: abc opens on its last tile, cfg on its first. The start
    // position belongs to loading, so each row needs a new view.
    for (const Row &row : rows) {
        TearDown();
        SetUp();
        open_list(row.fixture, row.list);
        int32_t tile = 0;
        // The widget's value is read back as the tile element, not as its index.
        ASSERT_EQ(gravuGetWidgetValue(view, list, &tile), 0);
        EXPECT_EQ(tile, find(row.tile)) << row.fixture;
    }
}

TEST_F(TileListModel, EventsOfATilesChildrenPassTheList) {
    open_list("config.gui", "cfg");
    ASSERT_EQ(
        send_event(view, find("inner-rect"), find("inner-owner"), now(), kEvActivate, 0, 0, 0), 0);
    // The event is aimed inside a tile, so finding it among the application's events shows that
    // the list let it through.
    bool reached = false;
    for (const livetest::Seen &s : app_events())
        if (s.code == kEvActivate) reached = true;
    EXPECT_TRUE(reached);
    // The list did not take it as its own: nothing scrolled or changed state.
    EXPECT_EQ(data()->flags & (kTileListPressed | kTileListSpring), 0u);
}

} // namespace

namespace {

TEST_F(TileListModel, ATileTakesTheHeightOfItsContent) {
    open_list("auto.gui", "auto");
    EXPECT_EQ(y_of("after"), 20);
    // Only the content changes size here; the test then sends an animation end for the box around
    // it. The box must take over the 35, and the tile below must move from 20 to 35 with it.
    ASSERT_EQ(set_attribute_length(view, find("content"), kAttrHeight, 35), 0);
    ASSERT_EQ(send_event(view, kEvSystem, find("box"), now(), kEvAnimationEnd, 0, 0, 0), 0);
    EXPECT_EQ(get_attribute_length(view, find("box"), kAttrHeight), 35);
    EXPECT_EQ(y_of("after"), 35);
}

} // namespace

// Tile list layout and scrolling in a live view: the spring's course over fixed times, drags,
// taps, sideways swipes, a release far from its press, flings with a speed cap and tile
// alignment, the edges, the centre events, positions, and the frame of a scrolled list against
// its reference image.
#include <cmath>

#include "sysapps/tilelist/tilelist_view.h"
#include "sysapps/widgets/system_widgets.h"

namespace {

using livetest::app_events;
using tiletest::TileView;

TEST(TileListSpring, CriticallyDampedCourse) {
    struct Row {
        int64_t ms;
        int32_t x;
    } rows[] = {{0, 100}, {100, 54}, {200, 18}, {300, 5}, {470, 1}, {480, 0}};
    for (const Row &row : rows) {
        int32_t x = -1, v = -1;
        TileListWidget_SpringAt(100, 0, row.ms, &x, &v);
        EXPECT_EQ(x, row.x) << row.ms;
        if (row.ms == 480) {
            EXPECT_EQ(v, 0);
        }
        if (row.ms == 470) {
            EXPECT_NE(v, 0);
        }
    }
    // A start velocity carries it past its target before it comes back.
    int32_t x = 0, v = 0;
    TileListWidget_SpringAt(0, 1024, 64, &x, &v);
    EXPECT_GT(x, 0);
}

class TileListScroll : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        open_list("list.gui", "news");
    }
};

TEST_F(TileListScroll, LoadLaysTheTilesOutTopDown) {
    for (int i = 0; i < 10; i++) EXPECT_EQ(y_of(("t" + std::to_string(i)).c_str()), 20 * i) << i;
    EXPECT_EQ(TileListWidget_GetLength(view, list), 10);
    int32_t first = -1, last = -1;
    ASSERT_EQ(TileListWidget_GetVisibleRange(view, list, &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
}

// Tile heights with a negative percentage of the list's height (100): 30, 20, 30 and 50.
class TileListSignedHeights : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        open_list("signed.gui", "signed");
    }
};

TEST_F(TileListSignedHeights, TilesStackOnTheirResolvedHeights) {
    const int32_t tops[] = {0, 30, 50, 80};
    for (int i = 0; i < 4; i++) EXPECT_EQ(y_of(("s" + std::to_string(i)).c_str()), tops[i]) << i;
    int32_t first = -1, last = -1;
    ASSERT_EQ(TileListWidget_GetVisibleRange(view, list, &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    // At the end the last tile's bottom stands on the list's bottom.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 3, 2), 0);
    EXPECT_EQ(y_of("s3"), 50);
    EXPECT_EQ(y_of("s0"), -30);
}

TEST_F(TileListScroll, AnimatedScrollFollowsTheSpring) {
    // Index 5 lies 100 pixels down: the spring carries the content from there.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 5, 0), 0);
    struct Row {
        int64_t after;
        int32_t y;
    } rows[] = {{100, 54}, {100, 18}, {100, 5}};
    for (const Row &row : rows) {
        advance(row.after);
        EXPECT_EQ(y_of("t5"), row.y);
    }
    advance(170); // 470 ms: still moving
    EXPECT_TRUE(data()->flags & kTileListSpring);
    advance(10); // 480 ms: at rest, ticking ends
    EXPECT_EQ(y_of("t5"), 0);
    EXPECT_FALSE(data()->flags & kTileListSpring);
    EXPECT_FALSE(data()->flags & kTileListTicking);
    int32_t tile = 0;
    ASSERT_EQ(gravuGetWidgetValue(view, list, &tile), 0);
    EXPECT_EQ(tile, find("t5"));
}

TEST_F(TileListScroll, TapsDragsAndSidewaysSwipes) {
    // 15 pixels and a release: a tap, nothing moves.
    down(30, 40);
    advance(20);
    drag(30, 25);
    advance(20);
    up(30, 25);
    settle();
    EXPECT_EQ(y_of("t0"), 0);
    // 25 pixels: the first 20 are absorbed, the content follows by 5.
    down(30, 50);
    advance(20);
    drag(30, 25);
    EXPECT_EQ(y_of("t0"), -5);
    advance(20);
    drag(30, 15);
    EXPECT_EQ(y_of("t0"), -15);
    advance(500);
    up(30, 15);
    settle();
    EXPECT_EQ(y_of("t0"), -15);
    // 25 pixels sideways first: the rest of the gesture is someone else's.
    down(10, 40);
    advance(20);
    drag(35, 40);
    advance(20);
    drag(35, 10);
    EXPECT_EQ(y_of("t0"), -15);
    up(35, 10);
    settle();
    EXPECT_EQ(y_of("t0"), -15);
}

// A press and a release with no move the list saw between them (a quick finger, whose moves
// the window manager hands on once a frame, or a move that landed on something over the list):
// the travel still scrolls, and a quick one flings on.
TEST_F(TileListScroll, AReleaseFarFromThePressIsTheDragItsMovesWouldHaveMade) {
    // Slow: 30 pixels in 400 ms (short of a long press), the first 20 absorbed as by a move, too
    // slow to fling.
    down(30, 60);
    advance(400);
    up(30, 30);
    settle();
    EXPECT_EQ(y_of("t0"), -10);
    // Quick: the same travel in 40 ms carries on past it.
    down(30, 60);
    advance(40);
    up(30, 20);
    settle();
    EXPECT_LT(y_of("t0"), -40);
    int32_t after_fling = y_of("t0");
    // Within the slop, or further sideways than down: nothing moves.
    down(30, 40);
    advance(40);
    up(30, 25);
    settle();
    down(10, 40);
    advance(40);
    up(60, 20);
    settle();
    EXPECT_EQ(y_of("t0"), after_fling);
}

std::vector<int32_t> &overscrolls() {
    static std::vector<int32_t> seen;
    return seen;
}
bool &consume_overscroll() {
    static bool consume = false;
    return consume;
}
void record_overscroll(svgml *, int32_t, int32_t, int32_t, int32_t amount, int32_t *consume) {
    overscrolls().push_back(amount);
    *consume = consume_overscroll() ? 1 : 0;
}

TEST_F(TileListScroll, TheContentNeverPassesItsEnds) {
    overscrolls().clear();
    consume_overscroll() = false;
    ASSERT_EQ(TileListWidget_SetOverscrollCallback(view, list, record_overscroll), 0);
    // Pulled down at the top: the content stays, the client hears how far the finger pulled.
    down(30, 10);
    advance(20);
    drag(30, 34);
    advance(20);
    drag(30, 44);
    EXPECT_EQ(y_of("t0"), 0);
    ASSERT_FALSE(overscrolls().empty());
    EXPECT_EQ(overscrolls().back(), -14);
    EXPECT_TRUE(data()->flags & kTileListGrab);
    // A client that consumes the overscroll takes the gesture over.
    consume_overscroll() = true;
    advance(20);
    drag(30, 50);
    EXPECT_FALSE(data()->flags & kTileListGrab);
    up(30, 50);
    settle();
    EXPECT_EQ(y_of("t0"), 0);
    // Past the end: the last tile's bottom stays on the list's bottom.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 9, 2), 0);
    EXPECT_EQ(y_of("t9"), 44);
}

TEST_F(TileListScroll, AFlingTravelsOnAndStops) {
    down(30, 60);
    for (int y = 52; y >= 20; y -= 8) {
        advance(10);
        drag(30, y);
    }
    int32_t at_release = y_of("t0");
    up(30, 20);
    settle();
    EXPECT_LT(y_of("t0"), at_release - 20);
    EXPECT_GE(y_of("t9"), 44); // never past the end
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "sysapps/tilelist_flung"), "");
}

TEST_F(TileListScroll, TapRevealsAPartlyHiddenTile) {
    // t3 spans 60..80 of a 64-pixel list: a tap glides it up until its bottom meets the edge.
    tap(30, 62);
    settle();
    EXPECT_EQ(y_of("t3"), 44);
}

TEST_F(TileListScroll, CentreEventsFollowTheMiddleTile) {
    ASSERT_EQ(gravuSetWidgetValue(view, list, 4, 2), 0);
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    std::vector<std::string> seen;
    for (const livetest::Seen &s : app_events())
        if (s.code == kEvForward || s.code == kEvBackward) seen.push_back(s.text());
    EXPECT_EQ(seen, (std::vector<std::string>{"news 28 4 5 7", "news 29 2 3 5"}));
}

TEST_F(TileListScroll, PositionsAreSetAndRead) {
    tOvTileListPosition p{3, -20, {0, 0}};
    ASSERT_EQ(TileListWidget_SetPosition(view, list, &p), 0);
    EXPECT_EQ(y_of("t3"), -20);
    tOvTileListPosition got{};
    ASSERT_EQ(TileListWidget_GetPosition(view, list, &got), 0);
    EXPECT_EQ(got.index, 3);
    EXPECT_EQ(got.offset, -20);
    EXPECT_EQ(got.spare[0], kSvgmlNone);
    p = {-1, 0, {0, 0}};
    EXPECT_EQ(TileListWidget_SetPosition(view, list, &p), 22);
    // While a gesture holds the list, the position stays with the finger.
    down(30, 50);
    advance(20);
    drag(30, 20);
    p = {1, 0, {0, 0}};
    EXPECT_EQ(TileListWidget_SetPosition(view, list, &p), 22);
    up(30, 20);
}

TEST_F(TileListScroll, TheScrolledFrame) {
    tOvTileListPosition p{2, 10, {0, 0}};
    ASSERT_EQ(TileListWidget_SetPosition(view, list, &p), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::screen_pixel(f, 10, 12), 0xffff0000u); // t2 (blue) from y 10
    EXPECT_EQ(gfxtest::compare_with_reference(f, "sysapps/tilelist_scrolled"), "");
}

} // namespace

namespace {

class TileListConfigured : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        open_list("config.gui", "cfg");
    }
};

class TileListSnap : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        open_list("align.gui", "snap");
    }
};

TEST_F(TileListSnap, AFastFlingIsCappedAndStopsOnATileEdge) {
    down(30, 60);
    for (int y = 48; y >= 12; y -= 12) {
        advance(10);
        drag(30, y);
    }
    int32_t at_release = y_of("q0");
    up(30, 12);
    // 500 pixels per 1024 ms at most, whatever the finger did: 108 pixels of travel, then
    // snapped to a tile edge.
    EXPECT_EQ(data()->spring_v, -500);
    settle();
    int32_t y = y_of("q0");
    EXPECT_EQ(y % 30, 0) << y;
    EXPECT_LE(y, at_release - 108 + 15);
    EXPECT_GE(y, at_release - 108 - 30);
}

TEST_F(TileListConfigured, TapsDoNotPeekWhenPeekIsOff) {
    // The first separator (2 pixels) hides above the top edge: p2 spans 58..88.
    EXPECT_EQ(y_of("p0"), -2);
    EXPECT_EQ(y_of("p2"), 58);
    tap(30, 62);
    settle();
    EXPECT_EQ(y_of("p2"), 58);
}

TEST_F(TileListSnap, ContentShorterThanTheListStaysTopAligned) {
    TearDown();
    TileView::SetUp();
    open_list("order.gui", "abc");
    down(30, 50);
    for (int y = 40; y >= 10; y -= 10) {
        advance(30);
        drag(30, y);
    }
    up(30, 10);
    settle();
    EXPECT_EQ(y_of("a"), 0);
    EXPECT_EQ(y_of("c"), 40);
}

} // namespace

namespace {

// Tiles whose rows take the press themselves, as the notification centre's swipe rows do.
class TileListSwipeRows : public TileView {
  protected:
    void SetUp() override {
        TileView::SetUp();
        ASSERT_EQ(SwipeRightWidget_Register(instance), 0);
        open_list("swipe_rows.gui", "rows");
    }
    int32_t row_x(const char *row) {
        return (int16_t)(get_attribute_length(view, find(row), kAttrX) & 0xffff);
    }
    void drag_by(int x, int y, int dx, int dy) {
        down(x, y);
        for (int step = 1; step <= 5; step++) {
            advance(20);
            drag(x + dx * step / 5, y + dy * step / 5);
        }
        advance(20);
        up(x + dx, y + dy);
        settle();
    }
};

// A vertical drag that starts on a row scrolls the list; the row stays in its place.
TEST_F(TileListSwipeRows, AVerticalDragOnARowScrollsTheList) {
    drag_by(30, 50, 0, -40);
    EXPECT_LT(y_of("t0"), 0);
    EXPECT_EQ(row_x("r1"), 0);
    // And back down: the first tile leads again.
    drag_by(30, 20, 0, 50);
    EXPECT_EQ(y_of("t0"), 0);
}

// A drag to the right is the row's: it follows the finger, and the list does not move.
TEST_F(TileListSwipeRows, ASidewaysDragMovesOnlyTheRow) {
    down(10, 40);
    for (int step = 1; step <= 5; step++) {
        advance(20);
        drag(10 + 8 * step, 40);
    }
    EXPECT_GT(row_x("r1"), 0);
    EXPECT_EQ(y_of("t0"), 0);
    up(50, 40);
}

} // namespace

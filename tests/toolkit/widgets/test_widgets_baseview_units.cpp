// The baseview's headers and units: sticky headers pushed out by the next header, an animated
// header told when it scrolls past the start, highlight events, a cyclic list that turns the
// short way round, a pager whose units are pages of one viewport, and a sideways pager whose
// flings turn one page at a time.
#include <algorithm>

#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

class WidgetBaseviewUnits : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("headers.gui"), 0);
        app_events().clear();
    }
    // Shows only the named list, so that the drags reach it.
    int32_t show(const char *name) {
        for (const char *other : {"list", "ring", "pager"})
            svgml_set_u8(get_element(view, find(other), 0), kPosDisplay,
                         strcmp(other, name) == 0 ? 0x02 : 0xe0);
        return find(name);
    }
    int32_t y_of(const char *item) {
        return (int16_t)(svgml_i32(get_element(view, find(item), 0), kPosBoxY) & 0xffff);
    }
    uint32_t data_of(const char *item) {
        return svgml_u32(get_element(view, find(item), 0), kPosDataBlock);
    }
    int32_t value(int32_t list) {
        int32_t v = -1;
        EXPECT_EQ(gravuGetWidgetValue(view, list, &v), 0);
        return v;
    }
    void settle(int32_t list) {
        for (int i = 0; i < 300 && gravuIsBaseviewIdle(view, list) == 0; i++) advance(10);
    }
    // A slow drag along y (no fling), released after the pointer came to rest.
    void slow_drag(int x, int from, int to) {
        down(x, from);
        int step = to < from ? -4 : 4;
        for (int y = from + step; (step < 0) ? y >= to : y <= to; y += step) {
            advance(40);
            drag(x, y);
        }
        drag(x, to);
        advance(300);
        up(x, to);
    }
};

TEST_F(WidgetBaseviewUnits, HeadersStickAndTheNextHeaderPushesThemOut) {
    int32_t list = find("list");
    // Units: h0 0..10, i0 10..30, i1 30..50, h1 50..60, i2, i3, i4 60..120. An item snaps
    // below its header, so that the header keeps its room.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    EXPECT_EQ(value(list), 2);
    EXPECT_EQ(y_of("i1"), 10);
    EXPECT_EQ(y_of("i0"), -10);
    EXPECT_EQ(y_of("h0"), 0); // stuck at the start
    EXPECT_EQ(y_of("h1"), 30);
    // Dragged further up, h1 comes near the top and then pushes h0 out.
    show("list");
    down(30, 50);
    for (int y = 46; y >= 15; y -= 3) {
        advance(40);
        drag(30, y);
    }
    drag(30, 15); // 35 pixels up, 15 of them after the drag started: offset -35
    EXPECT_EQ(y_of("h1"), 15);
    EXPECT_EQ(y_of("h0"), 0);
    drag(30, 8); // offset -42: h1 at 8 pushes h0 to -2
    EXPECT_EQ(y_of("h1"), 8);
    EXPECT_EQ(y_of("h0"), -2);
    advance(300);
    up(30, 8);
    settle(list);
    // At the second header the first one has been pushed out by its whole length.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 3, 2), 0);
    EXPECT_EQ(y_of("h1"), 0);
    EXPECT_EQ(y_of("h0"), -10);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::screen_pixel(f, 10, 5), 0xff00ffffu);  // h1 (yellow) at the top
    EXPECT_EQ(gfxtest::screen_pixel(f, 10, 15), 0xffff0000u); // i2 (blue) below it
}

TEST_F(WidgetBaseviewUnits, TheAnchorKeepsItsItemInPlaceWhenUnitsBeforeItGrow) {
    int32_t list = find("list");
    auto grow = [&](const char *name, int32_t height) {
        svgml_set_u32(get_element(view, find(name), 0), kPosBoxHeight, (uint32_t)height);
        EXPECT_EQ(send_event(view, kEvSystem, list, now(), kEvSetSize, 0, 0, 0), 0);
    };
    // After setvalue the item at the viewport start (i0, drawn at -10..10) is the anchor.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    EXPECT_EQ(data_of("i0") & 0x24u, 0x24u);
    grow("h0", 30);
    EXPECT_EQ(y_of("i0"), -10);
    EXPECT_EQ(y_of("i1"), 10);
    // A press anchors the item under the finger instead; it stays under it while i0 grows.
    show("list");
    down(30, 20); // i1
    EXPECT_EQ(data_of("i1") & 0x24u, 0x4u);
    EXPECT_EQ(data_of("i0") & 0x24u, 0u);
    grow("i0", 40);
    EXPECT_EQ(y_of("i1"), 10);
    EXPECT_EQ(y_of("i0"), -30);
    up(30, 20);
}

TEST_F(WidgetBaseviewUnits, TheAnimatedHeaderIsToldWhenItsPlaceChangesSides) {
    int32_t list = find("list");
    // At load it was at the start: told once (disable), then not again while it stays there.
    EXPECT_EQ(data_of("ah") & 3u, 0u);
    ASSERT_EQ(gravuSetWidgetValue(view, list, 0, 2), 0);
    EXPECT_TRUE(app_texts(kEvSetState).empty());
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    EXPECT_EQ(data_of("ah") & 3u, 1u);
    ASSERT_EQ(gravuSetWidgetValue(view, list, 4, 2), 0);
    ASSERT_EQ(gravuSetWidgetValue(view, list, 0, 2), 0);
    EXPECT_EQ(data_of("ah") & 3u, 0u);
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"ah 55 - 2 26", "ah 55 - 2 27"}));
}

TEST_F(WidgetBaseviewUnits, TheUnitAtTheFocusLineIsHighlighted) {
    int32_t list = find("list");
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    EXPECT_EQ(data_of("i1") & 2u, 2u);
    EXPECT_EQ(data_of("h0") & 2u, 0u);
    // i1 takes its events itself (system-events all) and still runs its own highlight
    // animation: green turns white.
    advance(30);
    EXPECT_EQ(gfxtest::screen_pixel(frame(), 10, 20), 0xffffffffu);
    // Index 5 (i3) is limited by the content end, so i2 (index 4) lies at the focus line.
    app_events().clear();
    ASSERT_EQ(gravuSetWidgetValue(view, list, 5, 2), 0);
    EXPECT_EQ(data_of("i1") & 2u, 0u);
    EXPECT_EQ(data_of("i2") & 2u, 2u);
    // The old item and the new one are told, and the list's parent gets the index.
    std::vector<std::string> seen = app_texts(kEvHighlight), lost = app_texts(kEvUnhighlight);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"i2 22 0 2 0", "list 22 0 2 4"}));
    EXPECT_EQ(lost, (std::vector<std::string>{"i1 23 0 2 0"}));
}

TEST_F(WidgetBaseviewUnits, ACyclicListWrapsAndTurnsTheShortWayRound) {
    int32_t ring = show("ring");
    // Five items of 20 in 64 pixels: at the last item the first ones follow it again.
    ASSERT_EQ(gravuSetWidgetValue(view, ring, 4, 2), 0);
    EXPECT_EQ(y_of("r4"), 0);
    EXPECT_EQ(y_of("r0"), 20);
    EXPECT_EQ(y_of("r1"), 40);
    EXPECT_EQ(value(ring), 4);
    // From 4 to 0 it moves one item forward, not four back: r0 comes up from below.
    ASSERT_EQ(gravuSetWidgetValue(view, ring, 0, 0), 0);
    advance(30);
    int32_t moving = y_of("r0");
    EXPECT_GT(moving, 0);
    EXPECT_LT(moving, 20);
    settle(ring);
    EXPECT_EQ(y_of("r0"), 0);
    EXPECT_EQ(y_of("r4"), 80);
    // Dragged 45 pixels down (25 after the drag started) past the start: the last item
    // snaps in at the top.
    slow_drag(30, 10, 55);
    settle(ring);
    EXPECT_EQ(value(ring), 4);
    EXPECT_EQ(y_of("r4"), 0);
    EXPECT_EQ(y_of("r0"), 20);
    // An index out of range is taken round the ring.
    ASSERT_EQ(gravuSetWidgetValue(view, ring, 7, 2), 0);
    EXPECT_EQ(value(ring), 2);
    EXPECT_EQ(y_of("r2"), 0);
}

TEST_F(WidgetBaseviewUnits, APagerCountsPagesOfOneViewport) {
    int32_t pager = show("pager");
    // 120 pixels in pages of 64: the page ends where an item would cross it (60), so there are
    // two pages and the second one is limited by the content end.
    ASSERT_EQ(gravuSetWidgetValue(view, pager, 1, 2), 0);
    EXPECT_EQ(value(pager), 1);
    EXPECT_EQ(y_of("p0"), -56);
    ASSERT_EQ(gravuSetWidgetValue(view, pager, 5, 2), 0);
    EXPECT_EQ(value(pager), 1); // only two pages
    ASSERT_EQ(gravuSetWidgetValue(view, pager, 0, 2), 0);
    EXPECT_EQ(y_of("p0"), 0);
    // A slow drag of more than half a page (36 pixels after the drag started) moves to the
    // next page.
    slow_drag(30, 60, 4);
    settle(pager);
    EXPECT_EQ(value(pager), 1);
    EXPECT_EQ(y_of("p0"), -56);
}

// Three pages side by side whose flings step one page in their direction.
class WidgetBaseviewFlingPages : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("pages.gui"), 0);
        pages = find("pages");
    }
    int32_t page() {
        int32_t v = -1;
        EXPECT_EQ(gravuGetWidgetValue(view, pages, &v), 0);
        return v;
    }
    // A quick flick of 40 pixels along x, lifted while the finger still moves.
    void flick(int from, int to) {
        down(from, 32);
        for (int step = 1; step <= 5; step++) {
            advance(10);
            drag(from + (to - from) * step / 5, 32);
        }
        up(to, 32);
        for (int i = 0; i < 300 && gravuIsBaseviewIdle(view, pages) == 0; i++) advance(10);
    }
    int32_t pages = 0;
};

TEST_F(WidgetBaseviewFlingPages, AFlickTurnsToTheNeighbourPageInItsDirection) {
    struct Case {
        int32_t start, from, to, expected;
    };
    // Leftward flicks go forward, rightward ones back; the ends stay where they are.
    const Case cases[] = {
        {0, 50, 10, 1}, {1, 50, 10, 2}, {2, 50, 10, 2},
        {2, 10, 50, 1}, {1, 10, 50, 0}, {0, 10, 50, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(gravuSetWidgetValue(view, pages, c.start, 2), 0);
        flick(c.from, c.to);
        EXPECT_EQ(page(), c.expected)
            << "from page " << c.start << ", " << c.from << " to " << c.to;
        EXPECT_EQ((int16_t)(svgml_i32(get_element(view, find("q0"), 0), kPosBoxX) & 0xffff),
                  -64 * c.expected);
    }
}

} // namespace

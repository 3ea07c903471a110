// The dynamic resize container and the swipe-right row in a live view: sizing to the content
// and freezing, and the row's tap, vertical drag, slow and fast releases and its left limit.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::widget_events;
using syswidgets::SystemView;

class WidgetResizeSwipe : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(DynamicResizeWidget_Register(instance), 0);
        ASSERT_EQ(SwipeRightWidget_Register(instance), 0);
        ASSERT_EQ(open("resize_swipe.gui"), 0);
        settle();
        widget_events().clear();
        app_events_clear();
    }
    void app_events_clear() { livetest::app_events().clear(); }
    int32_t row_x() { return (int16_t)(length("row", kAttrX) & 0xffff); }
    // What reached the row's parent: clicks and collapses.
    std::vector<std::string> parent_heard() {
        std::vector<std::string> out;
        for (const livetest::Seen &s : widget_events())
            if (s.who == "holder" && (s.code == kEvClick || s.code == kEvCollapse))
                out.push_back(s.text());
        return out;
    }
    // A drag from (x, 20) to the right by `distance`: past the slop at once (before a long
    // press), then in steps of `step` pixels every `ms`, a still pause of `pause` ms and the
    // release.
    void swipe(int x, int distance, int step, int ms, int pause) {
        down(x, 20);
        advance(10);
        for (int done = 10; done <= 30 && done < distance; done += 10) {
            drag(x + done, 20);
            advance(10);
        }
        for (int done = 30 + step; done <= distance; done += step) {
            drag(x + done, 20);
            advance(ms);
        }
        advance(pause);
        up(x + distance, 20);
        advance(20);
    }
};

TEST_F(WidgetResizeSwipe, ATapReachesTheParentAsAClick) {
    down(30, 20);
    advance(50);
    up(30, 20);
    settle();
    EXPECT_EQ(parent_heard(), std::vector<std::string>{"holder 10 30 20 1"});
    EXPECT_EQ(row_x(), 0);
}

TEST_F(WidgetResizeSwipe, AVerticalDragLeavesTheRowInPlace) {
    down(30, 5);
    advance(50);
    drag(32, 20);
    advance(50);
    drag(34, 35);
    advance(50);
    drag(60, 36); // sideways after the press was dropped: the row stays
    advance(50);
    up(60, 36);
    settle();
    EXPECT_EQ(row_x(), 0);
    EXPECT_TRUE(parent_heard().empty());
}

TEST_F(WidgetResizeSwipe, SlowReleasesSpringBackBelowHalfAndDismissAbove) {
    struct Case {
        int distance; // the row's offset is the distance less the 20-pixel slop
        bool dismissed;
    } cases[] = {{160, false}, {180, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        widget_events().clear();
        app_events_clear();
        swipe(2, c.distance, 4, 200, 400);
        if (c.dismissed) {
            EXPECT_EQ(parent_heard(), std::vector<std::string>{"holder 25 - - -"});
            EXPECT_EQ(row_x(), c.distance - 20);
            set_attribute_length(view, find("row"), kAttrX, 0);
        } else {
            EXPECT_TRUE(parent_heard().empty());
            settle();
            settle();
            // Back through the markup's expand animation, whose end the app hears of.
            EXPECT_EQ(row_x(), 0);
            EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
        }
    }
}

TEST_F(WidgetResizeSwipe, AShortFastFlickDismissesAndTheRowStopsAtItsPlace) {
    swipe(2, 60, 20, 10, 0);
    EXPECT_EQ(parent_heard(), std::vector<std::string>{"holder 25 - - -"});
    set_attribute_length(view, find("row"), kAttrX, 0);
    settle();
    // Dragged right and back past the start: the row stays at 0 and follows from there.
    widget_events().clear();
    down(20, 20);
    advance(100);
    drag(50, 20);
    advance(100);
    EXPECT_EQ(row_x(), 10);
    drag(5, 20);
    advance(100);
    EXPECT_EQ(row_x(), 0);
    drag(12, 20);
    advance(100);
    EXPECT_EQ(row_x(), 7);
    advance(500);
    up(12, 20);
    settle();
    EXPECT_EQ(row_x(), 0); // a small offset snaps back at once
    EXPECT_TRUE(parent_heard().empty());
}

TEST_F(WidgetResizeSwipe, AFrozenContainerIgnoresSetsizeUntilEnabled) {
    ASSERT_EQ(gravuSendWidgetEvent(view, find("dyn"), kEvSetSize, kEvUnset, kEvUnset, kEvUnset), 0);
    settle();
    EXPECT_EQ(length("dyn", kAttrWidth), 20);
    EXPECT_EQ(length("dyn", kAttrHeight), 10);
    bool told = false;
    for (const livetest::Seen &s : widget_events())
        told |= s.who == "dyn-holder" && s.code == kEvSetSize;
    EXPECT_TRUE(told);
    ASSERT_EQ(gravuSetWidgetState(view, find("dyn"), kEvDisable, 0), 0);
    set_attribute_length(view, find("content"), kAttrWidth, 30);
    ASSERT_EQ(gravuSendWidgetEvent(view, find("dyn"), kEvSetSize, kEvUnset, kEvUnset, kEvUnset), 0);
    EXPECT_EQ(length("dyn", kAttrWidth), 20);
    ASSERT_EQ(gravuSetWidgetState(view, find("dyn"), kEvEnable, 0), 0);
    EXPECT_EQ(length("dyn", kAttrWidth), 30);
}

} // namespace

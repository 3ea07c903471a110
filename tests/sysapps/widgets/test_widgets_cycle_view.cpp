// The cycle view in a live view: activations move forward one item with the spring, the index
// wraps, a setvalue never moves backwards, hollow items do not count, and selection reports.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::app_events;
using syswidgets::SystemView;

class WidgetCycleView : public SystemView {
  protected:
    virtual const char *Markup() { return "cycle.gui"; }
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open(Markup()), 0);
        settle();
        app_events().clear();
    }
    int32_t index() {
        int32_t value = -1;
        EXPECT_EQ(gravuGetWidgetValue(view, find("cycle"), &value), 0);
        return value;
    }
    int32_t top(const char *item) { return length(item, kAttrY); }
    // The colour in the middle of the screen.
    uint32_t middle() { return gfxtest::screen_pixel(frame(), 32, 32); }
    // The indexes the cycle view reported selected, in order.
    std::vector<std::string> selects() {
        std::vector<std::string> out;
        for (const livetest::Seen &s : app_events())
            if (s.code == kEvSelect && s.who == "cycle") out.push_back(std::to_string(s.a3));
        return out;
    }
};

// Items that give no height are as high as the cycle view (an unset height is 100%).
class WidgetCycleViewUnsized : public WidgetCycleView {
  protected:
    const char *Markup() override { return "cycle_unsized.gui"; }
};

TEST_F(WidgetCycleViewUnsized, ItemsWithoutAHeightAreSelected) {
    for (int step = 1; step <= 2; step++) {
        ASSERT_EQ(gravuSendWidgetEvent(view, find("cycle"), kEvActivate, 0, 0, 0), 0);
        advance(1600);
    }
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(middle(), 0xff0000ffu); // red
    EXPECT_EQ(selects(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(WidgetCycleView, ActivationsMoveForwardAndWrap) {
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(top("item0"), 0);
    EXPECT_EQ(middle(), 0xff0000ffu);                                   // red
    const uint32_t colours[] = {0xff00ff00u, 0xffff0000u, 0xff0000ffu}; // green, blue, red
    for (int step = 1; step <= 3; step++) {
        SCOPED_TRACE(step);
        ASSERT_EQ(gravuSendWidgetEvent(view, find("cycle"), kEvActivate, 0, 0, 0), 0);
        advance(100);
        // On its way: the next item is not yet in place.
        EXPECT_NE(top(step == 3 ? "item0" : step == 1 ? "item1" : "item2"), 0);
        if (step == 1) {
            EXPECT_EQ(gfxtest::compare_with_reference(frame(), "sysapps/cycle_view_moving"), "");
        }
        advance(1500);
        EXPECT_EQ(index(), step % 3);
        EXPECT_EQ(middle(), colours[step - 1]);
    }
    // Each change of the item under the middle line was reported once, with its index.
    EXPECT_EQ(selects(), (std::vector<std::string>{"1", "2", "0"}));
}

TEST_F(WidgetCycleView, SetValueMovesOnlyForwardAndJumpsOnRequest) {
    ASSERT_EQ(gravuSetWidgetValue(view, find("cycle"), 2, 2), 0); // jump
    EXPECT_EQ(index(), 2);
    EXPECT_EQ(top("item2"), 0);
    // Back to 0 goes forward through index 3, animated.
    ASSERT_EQ(gravuSetWidgetValue(view, find("cycle"), 0, 0), 0);
    advance(100);
    EXPECT_NE(top("item0"), 0);
    advance(1500);
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(top("item0"), 0);
    // The hollow item is hidden and never placed on screen.
    EXPECT_FALSE(displayed("hollow"));
}

} // namespace

// Choice and gesture buttons in a live view: radio groups, the delay button, the command
// button's on/off state and the swipe-back button that drags its parent off to the right.
#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

class WidgetChoices : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("choices.gui"), 0);
        app_events().clear();
    }
    int32_t value(const char *name) {
        int32_t v = -1;
        EXPECT_EQ(gravuGetWidgetValue(view, find(name), &v), 0);
        return v;
    }
    int32_t page_x() {
        return (int16_t)(svgml_u32(get_element(view, find("page"), 0), kPosBoxX) & 0xffff);
    }
};

TEST_F(WidgetChoices, SelectingARadioButtonClearsItsGroupButNotNestedOnes) {
    tap(20, 8);
    EXPECT_EQ(value("r2"), 1);
    EXPECT_EQ(value("r1"), 0);
    EXPECT_EQ(value("r3"), 1); // inside an element with system-events all
    // Tapping a selected radio button keeps it selected.
    tap(20, 8);
    EXPECT_EQ(value("r2"), 1);
}

TEST_F(WidgetChoices, RadioButtonsTakingTheirOwnEventsStillClearEachOther) {
    ASSERT_EQ(gravuSetWidgetValue(view, find("o2"), 1, 0), 0);
    EXPECT_EQ(value("o2"), 1);
    EXPECT_EQ(value("o1"), 0);
    EXPECT_EQ(value("r1"), 1); // another parent's group
}

TEST_F(WidgetChoices, ADelayButtonActivatesAfterItsDelay) {
    tap(8, 24);
    advance(400);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    advance(150);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"later 17 0 0 0"}));
}

TEST_F(WidgetChoices, ACommandButtonStartsInItsMarkupStateAndAnnouncesChanges) {
    EXPECT_EQ(value("mode"), 1);
    // Setvalue with argument 2 bit 0 announces the change as setstate unselected.
    ASSERT_EQ(gravuSetWidgetValue(view, find("mode"), 0, 1), 0);
    EXPECT_EQ(value("mode"), 0);
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"mode 55 - - 21"}));
    tap(24, 24);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"mode 17 24 24 0"}));
}

TEST_F(WidgetChoices, SwipeBackSpringsBackOrGoesBack) {
    // 30 pixels slowly: the page follows and springs back.
    down(5, 48);
    for (int x = 9; x <= 35; x += 2) {
        advance(60);
        drag(x, 48);
    }
    EXPECT_GT(page_x(), 0);
    advance(200);
    up(35, 48);
    advance(1000);
    EXPECT_EQ(page_x(), 0);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    // A flick to the right slides it off and then activates.
    down(5, 48);
    for (int x : {15, 27, 39, 51, 63}) {
        advance(10);
        drag(x, 48);
    }
    up(63, 48);
    advance(1000);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
    // The page rests a full width to the right; put back, a slow drag past half the width goes
    // back too.
    EXPECT_EQ((svgml_u32(get_element(view, find("page"), 0), kPosBoxX) >> 16) & 0xfff, 100u);
    ASSERT_EQ(gravuSetPosition(view, find("page"), 0, 32), 0);
    app_events().clear();
    down(1, 48);
    for (int x = 3; x <= 63; x += 2) {
        advance(60);
        drag(x, 48);
    }
    advance(200);
    up(63, 48);
    advance(1000);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
    // Never left of its start.
    down(40, 48);
    for (int x = 36; x >= 0; x -= 4) {
        advance(20);
        drag(x, 48);
        EXPECT_GE(page_x(), 0);
    }
    up(0, 48);
}

} // namespace

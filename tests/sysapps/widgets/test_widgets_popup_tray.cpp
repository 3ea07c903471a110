// The popup tray in a live view, driven by touches through the glue: released drags settle open
// or closed by where a fling would carry them, sideways swipes leave it alone, travel time
// follows the distance, and arrivals are reported once.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::app_events;
using syswidgets::SystemView;

class WidgetPopupTray : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(PopupTrayWidget_Register(instance), 0);
        ASSERT_EQ(open("tray.gui"), 0);
        settle();
        app_events().clear();
    }
    int32_t content_y() { return (int16_t)(length("content", kAttrY) & 0xffff); }
    // The arrivals the tray reported to the application, in order.
    std::vector<int32_t> arrivals() {
        std::vector<int32_t> out;
        for (const livetest::Seen &s : app_events())
            if (s.who == "tray" &&
                (s.code == kEvSelect || s.code == kEvUnselect || s.code == kEvCustom))
                out.push_back(s.code);
        return out;
    }
    // Pulls the closed tray a quarter open: past the touch slop, then 16 pixels of travel.
    void pull_quarter() {
        down(32, 2);
        advance(10);
        drag(32, 12);
        advance(10);
        drag(32, 26);
        advance(10);
        drag(32, 30);
        advance(10);
        drag(32, 46);
        ASSERT_EQ(content_y(), -48);
    }
    int state(int32_t target, int32_t flags) {
        return gravuSetWidgetState(view, find("tray"), target, flags);
    }
};

TEST_F(WidgetPopupTray, StartsClosedAboveTheScreen) {
    EXPECT_EQ(content_y(), -64);
    int32_t mode = -1;
    ASSERT_EQ(gravuGetWidgetMode(view, find("tray"), &mode), 0);
    EXPECT_EQ(mode, 1);
}

TEST_F(WidgetPopupTray, SlowReleaseAtAQuarterCloses) {
    pull_quarter();
    // The finger rests before lifting: no velocity.
    for (int i = 0; i < 6; i++) {
        advance(100);
        drag(32, 46);
    }
    up(32, 46);
    advance(600);
    EXPECT_EQ(content_y(), -64);
    EXPECT_EQ(arrivals(), (std::vector<int32_t>{kEvUnselect}));
}

TEST_F(WidgetPopupTray, FlingTowardOpenFromAQuarterOpens) {
    pull_quarter();
    for (int y = 48; y <= 56; y += 4) {
        advance(10);
        drag(32, y);
    }
    up(32, 56);
    advance(600);
    EXPECT_EQ(content_y(), 0);
    EXPECT_EQ(arrivals(), (std::vector<int32_t>{kEvSelect}));
}

TEST_F(WidgetPopupTray, SidewaysSwipeDoesNotMoveIt) {
    down(5, 5);
    advance(10);
    drag(35, 12);
    advance(10);
    drag(50, 40);
    up(50, 40);
    advance(600);
    EXPECT_EQ(content_y(), -64);
    EXPECT_TRUE(arrivals().empty());
}

TEST_F(WidgetPopupTray, AnOpenTrayPulledFurtherStaysOpen) {
    ASSERT_EQ(state(kEvSelect, 0x40), 0);
    advance(600);
    ASSERT_EQ(content_y(), 0);
    app_events().clear();
    down(32, 4);
    for (int y = 14; y <= 54; y += 10) {
        advance(10);
        drag(32, y);
    }
    up(32, 54);
    advance(600);
    EXPECT_EQ(content_y(), 0);
    // The press was reported; the release settles the tray where it is: open.
    bool pressed = false;
    for (const livetest::Seen &s : app_events())
        pressed |= s.who == "tray" && s.code == kEvMouseDown;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(arrivals(), (std::vector<int32_t>{kEvSelect}));
}

TEST_F(WidgetPopupTray, TravelTimeFollowsTheDistance) {
    // Full height takes 500 ms, half of it 250 ms; a jump request arrives at once.
    struct Case {
        bool half;
        int32_t flags;
        int64_t not_yet, arrived;
    } cases[] = {{false, 0, 480, 520}, {true, 0, 230, 270}, {true, 2, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.not_yet);
        if (c.half) {
            ASSERT_EQ(PopupTrayWidget_SetContent(view, find("tray"), find("half")), 0);
        }
        advance(600);
        app_events().clear();
        ASSERT_EQ(state(kEvSelect, c.flags), 0);
        advance(c.not_yet);
        if (c.not_yet > 0) {
            EXPECT_TRUE(arrivals().empty());
        }
        advance(c.arrived - c.not_yet);
        EXPECT_EQ(arrivals(), (std::vector<int32_t>{kEvSelect}));
        EXPECT_EQ(content_y(), 0);
        ASSERT_EQ(state(kEvUnselect, 0x40), 0);
        advance(600);
    }
}

TEST_F(WidgetPopupTray, NoStateAnimationsOnRequest) {
    // The marker inside the content fades in on the open state, unless suppressed.
    ASSERT_EQ(state(kEvSelect, 0x40), 0);
    advance(600);
    EXPECT_EQ(gfxtest::screen_pixel(frame(), 4, 4), 0xffff0000u); // blue content, no marker
    ASSERT_EQ(state(kEvUnselect, 0x40), 0);
    advance(600);
    ASSERT_EQ(state(kEvSelect, 0), 0);
    advance(600);
    EXPECT_EQ(gfxtest::screen_pixel(frame(), 4, 4), 0xff0000ffu); // red marker
}

TEST_F(WidgetPopupTray, ExpandedTargetAndVariables) {
    ASSERT_EQ(PopupTrayWidget_SetContent(view, find("tray"), find("half")), 0);
    // Open becomes expanded once expanding is allowed; the expanded offset from the top is the
    // group's own offset (0 here).
    ASSERT_EQ(state(kEvSelect, 0x10), 0);
    advance(600);
    EXPECT_EQ(arrivals(), (std::vector<int32_t>{kEvCustom}));
    EXPECT_EQ(PopupTrayWidget_GetVarValue(view, find("tray"), "separator-height-bottom"), 7);
    EXPECT_EQ(PopupTrayWidget_GetVarValue(view, find("tray"), "missing"), kSvgmlNone);
    EXPECT_EQ(PopupTrayWidget_GetVarValue(view, 0, "missing"), kSvgmlNone);
}

TEST_F(WidgetPopupTray, RefusesWrongElements) {
    EXPECT_EQ(gravuSetWidgetState(view, find("wrong-size"), kEvSelect, 0), 22);
    EXPECT_EQ(PopupTrayWidget_SetContent(view, find("wrong-size"), find("content2")), 22);
    EXPECT_EQ(PopupTrayWidget_SetContent(view, find("tray"), find("marker")), 22);
}

} // namespace

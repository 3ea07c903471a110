// The small classes in a live view: the tap button's drag rule, the combo button's disabled
// keys, the spinner's animation fan-out, the pairing digits, the text toggle and the
// application popup's self-activation, and the circle wipe.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::app_events;
using syswidgets::SystemView;

class WidgetSmall : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("small.gui"), 0);
        settle();
        app_events().clear();
    }
};

TEST_F(WidgetSmall, TapButtonDraggedFurtherThan20PixelsDoesNotClick) {
    struct Case {
        int dx, dy;
        size_t activations;
    } cases[] = {{20, 0, 1}, {21, 0, 0}, {0, 20, 1}, {-21, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx * 100 + c.dy);
        app_events().clear();
        down(30, 5);
        advance(20);
        drag(30 + c.dx, 5 + c.dy);
        advance(20);
        up(30 + c.dx, 5 + c.dy);
        advance(20);
        EXPECT_EQ(app_texts(kEvActivate).size(), c.activations);
    }
}

TEST_F(WidgetSmall, SpinnerAnimatesOnlyTheChildrenThatTakeTheState) {
    EXPECT_EQ(gravuSendWidgetEvent(view, find("spin"), kEvEnable, 0, 0, 0), 0);
    settle();
    gfxtest::Image image = frame();
    EXPECT_EQ(gfxtest::screen_pixel(image, 8, 40), 0xff00ff00u);  // the taker
    EXPECT_EQ(gfxtest::screen_pixel(image, 24, 40), 0xff000000u); // the bystander
    // Other events are ignored; an event from inside goes on to the parent.
    EXPECT_EQ(gravuSendWidgetEvent(view, find("spin"), kEvActivate, 0, 0, 0), 0);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    EXPECT_EQ(send_event(view, find("taker"), find("spin"), now(), kEvActivate, 0, 0, 0), 0);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
}

TEST_F(WidgetSmall, PairingDigitsAndTextToggle) {
    ASSERT_EQ(gravuSetWidgetValue(view, find("pairing"), 42, 0), 0);
    EXPECT_EQ(text_of("digit0"), "0");
    EXPECT_EQ(text_of("digit1"), "0");
    EXPECT_EQ(text_of("digit2"), "4");
    EXPECT_EQ(text_of("digit3"), "2");
    // The first text lands in "value-2"; a new one moves the old one to "value-1".
    ASSERT_EQ(gravuSetWidgetText(view, find("toggle"), kSvgmlNone, "Play"), 0);
    EXPECT_EQ(text_of("value-2"), "Play");
    ASSERT_EQ(gravuSetWidgetText(view, find("toggle"), kSvgmlNone, "Pause"), 0);
    EXPECT_EQ(text_of("value-1"), "Play");
    EXPECT_EQ(text_of("value-2"), "Pause");
    // The text it already shows changes nothing.
    ASSERT_EQ(gravuSetWidgetText(view, find("toggle"), kSvgmlNone, "Pause"), 0);
    EXPECT_EQ(text_of("value-1"), "Play");
    char buffer[16];
    int32_t length = 0;
    ASSERT_EQ(gravuGetWidgetText(view, find("toggle"), sizeof buffer, &length, buffer), 0);
    EXPECT_STREQ(buffer, "Pause");
    EXPECT_EQ(length, 5);
}

TEST_F(WidgetSmall, ApplicationPopupActivatesItselfAfter6000Ms) {
    EXPECT_EQ(ev_value(view, find("popup")), 6000);
    advance(5900);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    advance(200);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
}

class WidgetComboKeys : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("scroll.gui"), 0);
        settle();
    }
};

TEST_F(WidgetComboKeys, DisabledComboButtonDropsSelectKeysButNotTaps) {
    int32_t combo = find("combo");
    EXPECT_EQ(ev_mode(view, combo), 1);
    key(kKeyTab);
    ASSERT_EQ(view->doc->remembered[kRememberFocus], combo);
    app_events().clear();
    key(kKeyEnter);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
    ASSERT_EQ(gravuSendWidgetEvent(view, combo, kEvDisable, 0, 0, 0), 0);
    EXPECT_EQ(ev_mode(view, combo), 2);
    app_events().clear();
    key(kKeyEnter);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    tap(10, 40);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
    ASSERT_EQ(gravuSendWidgetEvent(view, combo, kEvEnable, 0, 0, 0), 0);
    app_events().clear();
    key(kKeyEnter);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
}

class WidgetCircleWipe : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("wipe.gui"), 0);
        settle();
    }
};

TEST_F(WidgetCircleWipe, SetValueMovesTheCircleAndIterationsRecolourIt) {
    ASSERT_EQ(gravuSetWidgetValue(view, find("wipe"), 10 << 16 | 20, 0), 0);
    EXPECT_EQ(length("circle", kAttrCx), 10);
    EXPECT_EQ(length("circle", kAttrCy), 20);
    // An animation iteration of a child: the view's fill at 50 %, red 200 -> 100 and so on.
    ASSERT_EQ(send_event(view, find("pulse"), find("wipe"), now(), kEvAnimationIteration, 0, 0, 0),
              0);
    uint32_t fill = svgml_u32(ev_record(view, find("circle")), kPosFill);
    uint32_t own = svgml_u32(ev_record(view, find("wipe")), kPosFill);
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_EQ((fill >> shift) & 0xff, ((own >> shift) & 0xff) / 2) << shift;
    EXPECT_EQ(fill >> 24, 0u);
    EXPECT_EQ(fill & 0xffffff, 0x193264u); // blue 25, green 50, red 100
    // An animation end from inside reaches the parent with the child's id.
    app_events().clear();
    ASSERT_EQ(send_event(view, find("pulse"), find("wipe"), now(), kEvAnimationEnd, 0, 0, 0), 0);
    ASSERT_EQ(app_texts(kEvAnimationEnd).size(), 1u);
}

} // namespace

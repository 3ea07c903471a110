// The baseview in a live view: a bounded vertical list that snaps to its items, moved by
// setvalue at once and with its spring, by drags and flings, with selection and indicators.
#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

class WidgetBaseview : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("list.gui"), 0);
        list = find("list");
        app_events().clear();
    }
    int32_t y_of(const char *item) {
        return (int16_t)(svgml_i32(get_element(view, find(item), 0), kPosBoxY) & 0xffff);
    }
    int32_t value() {
        int32_t v = -1;
        EXPECT_EQ(gravuGetWidgetValue(view, list, &v), 0);
        return v;
    }
    // Runs the spring's ticks until the lists rest (bounded).
    void settle() {
        for (int i = 0; i < 300 && (gravuIsBaseviewIdle(view, list) == 0 ||
                                    gravuIsBaseviewIdle(view, find("pull")) == 0);
             i++)
            advance(10);
    }
    int32_t list = 0;
};

TEST_F(WidgetBaseview, WrongDataSizesAndModesAreRefused) {
    std::string log = gfxtest::capture_terminal_log([&] {
        EXPECT_EQ(send_event(view, kEvSystem, find("small"), now(), kEvSelect, 0, 0, 0), 22);
    });
    EXPECT_NE(log.find("baseview: expected data size 128, have 64"), std::string::npos);
    EXPECT_EQ(gravuIsBaseviewIdle(view, find("small")), 22);
    EXPECT_EQ(send_event(view, kEvSystem, find("badmode"), now(), kEvLoad, 0, 0, 1), 22);
}

TEST_F(WidgetBaseview, SetValueAtOnceAndWithTheSpring) {
    EXPECT_EQ(y_of("item0"), 0);
    ASSERT_EQ(gravuSetWidgetValue(view, list, 2, 2), 0);
    EXPECT_EQ(value(), 2);
    EXPECT_EQ(y_of("item2"), 0);
    EXPECT_EQ(gravuIsBaseviewIdle(view, list), 1);
    // The list reports the index; the named item reports its own selection.
    EXPECT_EQ(app_texts(kEvSelect), (std::vector<std::string>{"list 20 0 0 2", "item2 20 0 0 0"}));
    // Without flag 2 a spring carries it there in 10 ms ticks.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 0, 0), 0);
    EXPECT_EQ(gravuIsBaseviewIdle(view, list), 0);
    EXPECT_EQ(y_of("item2"), 0); // still drawn where it was
    advance(30);
    int32_t moving = y_of("item0");
    EXPECT_LT(moving, 0);
    EXPECT_GT(moving, -40);
    settle();
    EXPECT_EQ(gravuIsBaseviewIdle(view, list), 1);
    EXPECT_EQ(y_of("item0"), 0);
    // The last items cannot scroll past the end: 6 items of 20 in 64 pixels.
    ASSERT_EQ(gravuSetWidgetValue(view, list, 5, 2), 0);
    EXPECT_EQ(y_of("item5"), 44);
}

TEST_F(WidgetBaseview, DragsScrollAndSnapWhileTapsDoNot) {
    // 19 pixels is a tap: nothing moves.
    down(30, 40);
    drag(30, 30);
    drag(30, 21);
    up(30, 21);
    settle();
    EXPECT_EQ(y_of("item0"), 0);
    // A slow drag of 50 pixels up moves the list and it snaps to an item.
    down(30, 60);
    for (int y = 58; y >= 10; y -= 4) {
        advance(40);
        drag(30, y);
    }
    EXPECT_EQ(gravuIsBaseviewIdle(view, list), 0);
    advance(200);
    up(30, 10);
    settle();
    int32_t top = y_of("item0");
    EXPECT_LE(top, -20);
    EXPECT_EQ(top % 20, 0) << top;
    EXPECT_EQ(value(), -top / 20);
}

TEST_F(WidgetBaseview, APullCommandArmsAndActivatesOnRelease) {
    // Shown as the only list, so that the drags reach it.
    int32_t pull = find("pull");
    ev_set_value(view, pull, 0);
    svgml_set_u8(get_element(view, find("list"), 0), kPosDisplay, 0xe0);
    svgml_set_u8(get_element(view, pull, 0), kPosDisplay, 0x02);
    down(30, 10);
    for (int y = 12; y <= 44; y += 2) {
        advance(40);
        drag(30, y);
    }
    // 34 pixels down, 14 of them after the drag started: the command shows 14 of its 20 pixels.
    EXPECT_EQ(app_texts(kEvEnable), (std::vector<std::string>{"refresh 26 0 0 0"}));
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    advance(300);
    up(30, 44);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"refresh 17 0 0 0"}));
    settle();
}

// The indicators fade in when the list starts moving and out once it rests.
TEST_F(WidgetBaseview, IndicatorsAreShownWhileTheListMovesAndHiddenWhenItStops) {
    ASSERT_EQ(gravuSetWidgetValue(view, list, 3, 0), 0);
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"bar 55 - 0 26"}));
    app_events().clear();
    settle();
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"bar 55 - 0 27"}));
    app_events().clear();
    // A press shows them, a tap's release with nothing to move hides them again.
    down(30, 40);
    up(30, 40);
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"bar 55 - 0 26", "bar 55 - 0 27"}));
}

// With "scroll-indicator-range-min" the indicators stay hidden until the list has scrolled past
// that item.
TEST_F(WidgetBaseview, IndicatorsWaitForTheRangeMinimumItem) {
    int32_t ranged = find("ranged");
    ASSERT_EQ(gravuSetWidgetValue(view, ranged, 1, 0), 0);
    EXPECT_TRUE(app_texts(kEvSetState).empty()) << "20 pixels, before item 2";
    for (int i = 0; i < 300 && gravuIsBaseviewIdle(view, ranged) == 0; i++) advance(10);
    ASSERT_EQ(gravuSetWidgetValue(view, ranged, 3, 0), 0);
    for (int i = 0; i < 300 && gravuIsBaseviewIdle(view, ranged) == 0; i++) advance(10);
    EXPECT_EQ(app_texts(kEvSetState),
              (std::vector<std::string>{"rbar 55 - 0 26", "rbar 55 - 0 27"}));
}

TEST_F(WidgetBaseview, TheListAfterScrolling) {
    ASSERT_EQ(gravuSetWidgetValue(view, list, 1, 2), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::screen_pixel(f, 10, 5), 0xff008000u); // item1 (green) at the top
    EXPECT_EQ(gfxtest::compare_with_reference(f, "widgets_baseview"), "");
}

} // namespace

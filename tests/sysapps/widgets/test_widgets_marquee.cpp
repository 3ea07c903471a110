// The marquee text in a live view: texts that fit stand still, long texts scroll after a pause
// at the default or given speed and loop, static texts and stopped marquees never move.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

constexpr const char *kLong = "A title far too long to fit";

class WidgetMarquee : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("marquee.gui"), 0);
        settle();
    }
    int32_t child(const char *widget, const char *name) {
        return gravuFindElement(view, find(widget), kFindDescendants, name);
    }
    // The group's horizontal translation in pixels.
    int32_t offset(const char *widget) {
        return (int16_t)(svgml_u32(ev_record(view, child(widget, "group")), kPosTransform) &
                         0xffff);
    }
    bool shown(const char *widget, const char *name) {
        return ev_displayed(view, child(widget, name));
    }
};

TEST_F(WidgetMarquee, ATextThatFitsShowsNoCopyAndNeverMoves) {
    EXPECT_FALSE(shown("marquee", "copy"));
    EXPECT_FALSE(shown("marquee", "separator"));
    advance(1000);
    EXPECT_EQ(offset("marquee"), 0);
}

TEST_F(WidgetMarquee, ALongTextScrollsAfterAPauseAndLoops) {
    ASSERT_EQ(MarqueeTextWidget_SetText(view, find("marquee"), kSvgmlNone, kLong, false), 0);
    EXPECT_TRUE(shown("marquee", "copy"));
    EXPECT_TRUE(shown("marquee", "separator"));
    EXPECT_EQ(text_of("copy"), kLong);
    advance(390);
    EXPECT_EQ(offset("marquee"), 0); // the pause before the text moves
    advance(20);                     // the first tick starts the pass
    advance(500);                    // 120 pixels per second
    EXPECT_NEAR(offset("marquee"), -60, 2);
    EXPECT_EQ(offset("marquee") % 2, 0);
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "sysapps/marquee_scrolled"), "");
    // The same text again does not restart the pass.
    ASSERT_EQ(MarqueeTextWidget_SetText(view, find("marquee"), kSvgmlNone, kLong, false), 0);
    EXPECT_NEAR(offset("marquee"), -60, 2);
    // The pass never goes further than the text and its separator, then starts again; the
    // separator and the copy follow the text, so the loop joins where the text began.
    int32_t text_width = get_attribute_length(view, child("marquee", "text"), kAttrWidth);
    ASSERT_GT(text_width, 64);
    EXPECT_EQ(get_attribute_length(view, child("marquee", "separator"), kAttrX), text_width);
    EXPECT_EQ(get_attribute_length(view, child("marquee", "copy"), kAttrX), text_width + 10);
    int32_t least = 0;
    bool wrapped = false;
    for (int i = 0; i < 400; i++) {
        int32_t before = offset("marquee");
        advance(20);
        least = std::min(least, offset("marquee"));
        wrapped |= offset("marquee") > before + 10;
    }
    // (even pixel steps may round the last one a pixel past the end)
    EXPECT_GE(least, -(text_width + 10) - 1);
    EXPECT_TRUE(wrapped);
}

TEST_F(WidgetMarquee, StoppedAndStaticMarqueesStayStill) {
    // Mode 1 keeps the long text still until it is started; a speed below 1 means 120.
    advance(1000);
    EXPECT_EQ(offset("still"), 0);
    EXPECT_TRUE(shown("still", "copy"));
    ASSERT_EQ(MarqueeTextWidget_StartScroll(view, find("still")), 0);
    advance(910);
    EXPECT_NEAR(offset("still"), -60, 2);
    // A static text is cut with an ellipsis at the widget's width and cannot be started.
    ASSERT_EQ(MarqueeTextWidget_SetText(view, find("marquee"), kSvgmlNone, kLong, true), 0);
    ASSERT_EQ(MarqueeTextWidget_StartScroll(view, find("marquee")), 0);
    advance(1000);
    EXPECT_EQ(offset("marquee"), 0);
    EXPECT_EQ(get_attribute_length(view, child("marquee", "text"), kAttrWidth), 0x640000);
}

TEST_F(WidgetMarquee, StoppingAMarqueeLeavesItsContainerAsItWas) {
    // The stop is passed on as the marquee's own notice, not as a state for the container.
    livetest::app_events().clear();
    ASSERT_EQ(MarqueeTextWidget_SetText(view, find("held"), kSvgmlNone, kLong, true), 0);
    advance(100);
    EXPECT_EQ(app_texts(kEvSetState), (std::vector<std::string>{"held 55 - 0 27"}));
}

} // namespace

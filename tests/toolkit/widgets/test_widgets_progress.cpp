// Progress bars and page indicators in a live view: values clamped when shown, arcs drawn as
// the remaining part, collapse at 100, the dot a scroll position selects, and the frame.
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

class WidgetProgress : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("progress.gui"), 0);
    }
    int32_t rect_percent() {
        return (get_attribute_length(view, find("progress-rect"), kAttrWidth) >> 16) & 0xfff;
    }
    int32_t sweep() {
        char text[32] = {0};
        get_attribute_text(view, find("progress-arc"), kAttrSweepAngle, text, sizeof text);
        return atoi(text);
    }
    int32_t value(const char *name) {
        int32_t v = 0;
        EXPECT_EQ(gravuGetWidgetValue(view, find(name), &v), 0);
        return v;
    }
};

TEST_F(WidgetProgress, ValuesAreStoredAsGivenAndShownClamped) {
    // The load showed the markup's values.
    EXPECT_EQ(rect_percent(), 25);
    struct Case {
        int32_t value, stored, shown;
    } cases[] = {{60, 60, 60}, {150, 150, 100}, {-20, -20, 0}, {100, 100, 100}, {0, 0, 0}};
    for (const Case &c : cases) {
        ASSERT_EQ(gravuSetWidgetValue(view, find("bar"), c.value, 0), 0);
        EXPECT_EQ(value("bar"), c.stored) << c.value;
        EXPECT_EQ(rect_percent(), c.shown) << c.value;
    }
}

TEST_F(WidgetProgress, ArcsShowTheRemainingPartCounterClockwise) {
    // Mode 22: the ones digit 2 draws (v x 360 - 36000) / 100.
    EXPECT_EQ(sweep(), -180);
    ASSERT_EQ(gravuSetWidgetValue(view, find("ring"), 150, 0), 0);
    EXPECT_EQ(sweep(), 0);
    EXPECT_EQ(value("ring"), 150);
    ASSERT_EQ(gravuSetWidgetValue(view, find("ring"), 25, 0), 0);
    EXPECT_EQ(sweep(), -270);
}

TEST_F(WidgetProgress, PageDotsFollowTheScrollPosition) {
    struct Case {
        const char *indicator;
        int32_t position, visible, total, selected;
    } cases[] = {
        {"dots", 250, 100, 500, 2},  {"dots", 1000, 100, 1100, 4}, {"dots", 0, 100, 500, 0},
        {"three", 0, 100, 900, 0},   {"three", 350, 100, 900, 1},  {"three", 700, 100, 900, 1},
        {"three", 820, 100, 900, 2},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(send_setvalue_record(view, kEvApplication, find(c.indicator), now(), c.position,
                                       c.visible, c.total, 0),
                  0);
        // The indicator keeps the selected dot in its value attribute.
        EXPECT_EQ(ev_value(view, find(c.indicator)), c.selected)
            << c.indicator << " " << c.position;
    }
    // Anything but the scroll record is refused.
    EXPECT_EQ(gravuSetWidgetValue(view, find("dots"), 3, 0), 22);
}

TEST_F(WidgetProgress, TheFrameShowsBarAndArc) {
    ASSERT_EQ(gravuSetWidgetValue(view, find("bar"), 75, 0), 0);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::screen_pixel(f, 40, 8), 0xff00ff00u);
    EXPECT_EQ(gfxtest::screen_pixel(f, 60, 8), 0xff000000u);
    EXPECT_EQ(gfxtest::compare_with_reference(f, "widgets_progress"), "");
}

} // namespace

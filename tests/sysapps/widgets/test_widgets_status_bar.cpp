// The status bar in a live view: the mode icons and the battery gauge, full and charging marks
// driven by the packed status word, and the frame of a bar showing 94 %.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::widget_events;
using syswidgets::SystemView;

constexpr uint32_t kIcons = 1, kBattery = 2;
constexpr uint32_t kDnd = 1, kTheatre = 4, kNotifs = 16;

uint32_t status_word(uint32_t valid, uint32_t icons, uint32_t percent, uint32_t charge) {
    return valid | icons << 2 | charge << 10 | percent << 14;
}

class WidgetStatusBar : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("status_bar.gui"), 0);
        settle();
        widget_events().clear();
    }
    int set(const char *bar, uint32_t word) {
        int status = gravuSetWidgetValue(view, find(bar), (int32_t)word, 0);
        settle();
        return status;
    }
    // Opacity of an element after its animations ran, 1/256 units.
    int opacity(const char *name) {
        int32_t element = gravuFindElement(view, find("bar"), kFindDescendants, name);
        return svgml_i16(ev_record(view, element), kPosOpacity);
    }
    int sent_to(const char *who, int32_t code) {
        int n = 0;
        for (const livetest::Seen &s : widget_events()) n += s.who == who && s.code == code;
        return n;
    }
};

TEST_F(WidgetStatusBar, IconBitsShowTheirIconsOnlyWhenTheyChange) {
    ASSERT_EQ(set("bar", status_word(kIcons, kDnd | kTheatre, 50, 0)), 0);
    EXPECT_EQ(opacity("icon-dnd"), 256);
    EXPECT_EQ(opacity("icon-sleep"), 0);
    EXPECT_EQ(opacity("icon-theatre"), 256);
    EXPECT_EQ(opacity("icon-notifs"), 0);
    EXPECT_EQ(sent_to("icon-container", kEvSetSize), 1);
    // The battery fields were not flagged valid: nothing of the battery changed.
    EXPECT_EQ(text_of("percent"), "----");
    // The same icon bits again restart nothing.
    ASSERT_EQ(set("bar", status_word(kIcons, kDnd | kTheatre, 0, 0)), 0);
    EXPECT_EQ(sent_to("icon-container", kEvSetSize), 1);
    ASSERT_EQ(set("bar", status_word(kIcons, kNotifs, 0, 0)), 0);
    EXPECT_EQ(opacity("icon-dnd"), 0);
    EXPECT_EQ(opacity("icon-notifs"), 256);
    EXPECT_EQ(sent_to("icon-container", kEvSetSize), 2);
    // The unset word is refused.
    EXPECT_EQ(gravuSetWidgetValue(view, find("bar"), (int32_t)0x80000000, 0), 22);
}

TEST_F(WidgetStatusBar, BatteryPercentAndChargeChooseGaugeFullOrCharging) {
    struct Case {
        uint32_t percent, charge;
        const char *text;
        int gauge, full, charging, date;
    } cases[] = {
        {94, 0, "94%", 256, 0, 0, 0},
        {95, 0, "95%", 0, 256, 0, 0},
        {40, 1, "40%", 0, 0, 256, 0},
        {100, 0, "100%", 0, 256, 0, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(set("bar", status_word(kBattery, 0, c.percent, c.charge)), 0);
        EXPECT_EQ(text_of("percent"), c.text);
        // The gauge's bar turns lime while it is shown.
        EXPECT_EQ(gfxtest::screen_pixel(frame(), 50, 16), c.gauge ? 0xff00ff00u : 0xff000000u);
        EXPECT_EQ(opacity("battery-full"), c.full);
        EXPECT_EQ(opacity("battery-charging"), c.charging);
        EXPECT_EQ(opacity("date-text"), c.date);
    }
    // Only the gauge case handed the percent to the gauge.
    EXPECT_EQ(widget_texts(kEvSetValue), (std::vector<std::string>{"battery-indicator 56 0 0 94"}));
    // Only the battery changed: the icons were never applied by these words.
    EXPECT_EQ(sent_to("icon-container", kEvSetSize), 0);
    // The same percent and charge state again do nothing.
    widget_events().clear();
    ASSERT_EQ(set("bar", status_word(kBattery, 0, 100, 0)), 0);
    ASSERT_EQ(set("bar", status_word(kBattery, 0, 94, 0)), 0);
    ASSERT_EQ(set("bar", status_word(kBattery, 0, 94, 0)), 0);
    EXPECT_EQ(widget_texts(kEvSetValue), (std::vector<std::string>{"battery-indicator 56 0 0 94"}));
}

TEST_F(WidgetStatusBar, ABarWithoutBatteryModeNeverShowsTheBattery) {
    ASSERT_EQ(set("quiet", status_word(kIcons | kBattery, 0, 50, 0)), 0);
    int32_t percent = gravuFindElement(view, find("quiet"), kFindDescendants, "percent");
    uint8_t *rec = ev_record(view, percent);
    EXPECT_TRUE(text_is_unset(rec) || text_length(rec) == 0);
    EXPECT_TRUE(widget_texts(kEvSetValue).empty());
}

TEST_F(WidgetStatusBar, FrameShowsTheGaugeAndPercent) {
    ASSERT_EQ(set("bar", status_word(kIcons | kBattery, kDnd, 94, 0)), 0);
    gfxtest::Image image = frame();
    EXPECT_EQ(gfxtest::screen_pixel(image, 50, 16), 0xff00ff00u); // the gauge
    EXPECT_EQ(gfxtest::compare_with_reference(image, "sysapps/status_bar_94"), "");
}

} // namespace

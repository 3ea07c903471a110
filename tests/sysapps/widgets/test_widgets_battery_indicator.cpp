// The battery indicator in a live view: the percentage text, the bar width and the charge
// state handed to its sprite, from the simulated battery's level and the charger state.
#include "host/sim/ov_sim_battery.h"
#include "sysapps/widgets/system_widget_view.h"

namespace {

using livetest::widget_events;
using syswidgets::SystemView;

class WidgetBatteryIndicator : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("battery.gui"), 0);
        settle();
        widget_events().clear();
    }
    // A battery or charger change as the library hands it to the widget.
    int changed(uint32_t level, int32_t charger) {
        EXPECT_EQ(Ov_Battery_SetLevel(level), kov_ok);
        return gravuSendWidgetEvent(view, find("battery"), kEvSetValue, level, charger, 0);
    }
};

TEST_F(WidgetBatteryIndicator, LevelAndChargerChooseTextBarAndState) {
    struct Case {
        uint32_t level;
        int32_t charger;
        const char *text;
        int32_t bar;
        const char *sprite; // the charge state the sprite receives ("" when unchanged)
        const char *image;  // the reference image of the frame, if any
    } cases[] = {
        {16, 0, "16%", 4, "sprite-image 56 0 0 0", "sysapps/battery_indicator_16"},     // low
        {17, 0, "17%", 4, "sprite-image 56 0 0 1", nullptr},                            // normal
        {99, 1, "99%", 24, "sprite-image 56 0 0 2", nullptr},                           // charging
        {100, 1, "100%", 25, "sprite-image 56 0 0 3", "sysapps/battery_indicator_100"}, // charged
        {5, 0, "5%", 2, "sprite-image 56 0 0 0", nullptr},
        {11, 0, "11%", 2, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        widget_events().clear();
        ASSERT_EQ(changed(c.level, c.charger), 0);
        EXPECT_EQ(text_of("battery"), c.text);
        EXPECT_EQ(length("sprite-container", kAttrWidth), c.bar);
        std::vector<std::string> expected;
        if (*c.sprite) expected.push_back(c.sprite);
        EXPECT_EQ(widget_texts(kEvSetValue), expected);
        if (c.image) {
            EXPECT_EQ(gfxtest::compare_with_reference(frame(), c.image), "");
        }
    }
}

TEST_F(WidgetBatteryIndicator, WrongDataSizeIsRefused) {
    EXPECT_EQ(gravuSendWidgetEvent(view, find("bad"), kEvSetValue, 50, 0, 0), 22);
}

} // namespace

// Buttons in a live view: push, check and long-press buttons reached by taps and keys, with the
// activate commands and state changes the app sees and the frame after a change.
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

class WidgetButtons : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("buttons.gui"), 0);
    }
};

TEST_F(WidgetButtons, TapActivatesWithTheCommandOfTheId) {
    tap(10, 10);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"ok-command 17 10 10 4"}));
    // A tap that starts on the button and ends elsewhere is no click.
    app_events().clear();
    down(10, 10);
    up(50, 10);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
}

TEST_F(WidgetButtons, EnterOnTheFocusedButtonActivatesAndIsConsumed) {
    key(kKeyTab);
    EXPECT_EQ(view->doc->remembered[kRememberFocus], find("ok-command"));
    app_events().clear();
    key(kKeyEnter);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"ok-command 17 - - 4"}));
    // The consumed key never reaches the app as a keypress; a letter does.
    EXPECT_TRUE(app_texts(kEvKeyPress).empty());
    key('x');
    EXPECT_EQ(app_texts(kEvKeyPress), (std::vector<std::string>{"SYS 4 120 - 120"}));
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
}

TEST_F(WidgetButtons, CheckButtonTogglesAndShowsItsMark) {
    int32_t check = find("check");
    int32_t value = -1;
    ASSERT_EQ(gravuGetWidgetValue(view, check, &value), 0);
    EXPECT_EQ(value, 0);
    gfxtest::Image before = frame();
    EXPECT_EQ(gfxtest::screen_pixel(before, 48, 16), 0xffff0000u); // blue box, no mark
    tap(48, 16);
    advance(50);
    ASSERT_EQ(gravuGetWidgetValue(view, check, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(app_texts(kEvSelect), (std::vector<std::string>{"check 20 0 0 0"}));
    gfxtest::Image after = frame();
    EXPECT_EQ(gfxtest::screen_pixel(after, 48, 16), 0xffffffffu); // the white mark
    EXPECT_EQ(gfxtest::compare_with_reference(after, "widgets_buttons_checked"), "");
    // Setting the value it has announces nothing; setting the other one does.
    app_events().clear();
    ASSERT_EQ(gravuSetWidgetValue(view, check, 1, 0), 0);
    EXPECT_TRUE(app_texts(kEvSelect).empty());
    ASSERT_EQ(gravuSetWidgetValue(view, check, 0, 0), 0);
    EXPECT_EQ(app_texts(kEvUnselect), (std::vector<std::string>{"check 21 0 0 0"}));
}

TEST_F(WidgetButtons, LongPressButtonActivatesOnlyWhenTheLongPressFires) {
    tap(10, 48);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    down(10, 48);
    advance(499);
    EXPECT_TRUE(app_texts(kEvActivate).empty());
    advance(20);
    EXPECT_EQ(app_texts(kEvActivate), (std::vector<std::string>{"hold 17 0 0 0"}));
    advance(300);
    up(10, 48);
    EXPECT_EQ(app_texts(kEvActivate).size(), 1u);
    EXPECT_TRUE(app_texts(kEvClick).empty());
}

} // namespace

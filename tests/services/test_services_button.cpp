// The button service over the simulated button lines: debounce, hold, the two hooks and the
// debounce timer, with the test serving the service queue as the service thread does.
#include <vector>

#include "host/sim/ov_drivers_button.h"
#include "services/ov_service_button.h"
#include "svc_test_support.h"
#include "vos/ov_vos_timer.h"

using svctest::Msg;

namespace {

std::vector<WM_ButtonCode> s_first, s_second;

eOvStatus prv_first_hook(WM_ButtonCode code) {
    s_first.push_back(code);
    return kov_ok;
}
eOvStatus prv_second_hook(WM_ButtonCode code) {
    s_second.push_back(code);
    return kov_ok;
}
eOvStatus prv_third_hook(WM_ButtonCode) {
    ADD_FAILURE() << "a third hook was called";
    return kov_ok;
}

struct ButtonEnvironment : ::testing::Environment {
    void SetUp() override {
        Ov_ServiceButton_Init(kOvAppIdSystem, svctest::service_queue());
        ASSERT_EQ(Ov_ServiceButton_RegisterHook(prv_first_hook), kov_ok);
        ASSERT_EQ(Ov_ServiceButton_RegisterHook(prv_second_hook), kov_ok);
    }
};
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new ButtonEnvironment) != nullptr;

// Serves the next message of the service queue: a driver report or the debounce timer.
bool serve_next(int32_t timeout_ms = 2000) {
    Msg m;
    if (!svctest::receive(svctest::service_queue(), timeout_ms, &m)) return false;
    EXPECT_TRUE(m.type == kov_msg_button ||
                (m.type == kov_msg_timer && m.subtype == kov_msg_button_timer));
    Ov_ServiceButton_HandleMessage(m.type, m.subtype, m.value,
                                   m.payload.empty() ? nullptr : m.payload.data());
    return true;
}

bool timer_running() {
    return Ov_Vos_TimerIsActive(Ov_ServiceButton_GetState()->timer);
}

std::vector<WM_ButtonCode> take_events() {
    EXPECT_EQ(s_first, s_second); // both hooks hear every event, in the same order
    std::vector<WM_ButtonCode> events = s_first;
    s_first.clear();
    s_second.clear();
    return events;
}

using Events = std::vector<WM_ButtonCode>;

} // namespace

TEST(ButtonService, ABounceShorterThanTheDebounceTimeIsNoPress) {
    Ov_Drivers_Button_SetPressed(0, 1);
    Ov_Drivers_Button_SetPressed(0, 0);
    ASSERT_TRUE(serve_next());
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(Ov_ServiceButton_GetState()->buttons[0].state, kOvButtonStateIdle);
    // The debounce timer still looks once more, finds every button idle and stops.
    ASSERT_TRUE(serve_next());
    EXPECT_TRUE(take_events().empty());
    EXPECT_FALSE(timer_running());
}

TEST(ButtonService, AShortPressIsPressClickRelease) {
    uint16_t clicks = Ov_ServiceButton_GetState()->clicks[1];
    Ov_Drivers_Button_SetPressed(1, 1);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(Ov_ServiceButton_GetState()->buttons[1].state, kOvButtonStateDebouncing);
    EXPECT_TRUE(timer_running());
    ASSERT_TRUE(serve_next()); // the debounce time is over
    EXPECT_EQ(take_events(), (Events{1 | kOvButtonPressed}));
    EXPECT_TRUE(timer_running()); // waiting for the hold time

    Ov_Drivers_Button_SetPressed(1, 0);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{1 | kOvButtonClicked, 1 | kOvButtonReleased}));
    EXPECT_FALSE(timer_running());
    EXPECT_EQ(Ov_ServiceButton_GetState()->clicks[1], clicks + 1);
}

TEST(ButtonService, HoldingPastTheHoldTimeIsPressHoldReleaseWithoutAClick) {
    uint16_t clicks = Ov_ServiceButton_GetState()->clicks[2];
    uint16_t holds = Ov_ServiceButton_GetState()->holds[2];
    Ov_Drivers_Button_SetPressed(2, 1);
    ASSERT_TRUE(serve_next());
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{2 | kOvButtonPressed}));
    // The timer comes back until 500 ms have passed since the press.
    while (Ov_ServiceButton_GetState()->buttons[2].state == kOvButtonStatePressed)
        ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{2 | kOvButtonHeld}));
    EXPECT_EQ(Ov_ServiceButton_GetState()->buttons[2].state, kOvButtonStateHeld);
    EXPECT_EQ(Ov_ServiceButton_GetState()->holds[2], holds + 1);

    Ov_Drivers_Button_SetPressed(2, 0);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{2 | kOvButtonReleased}));
    EXPECT_EQ(Ov_ServiceButton_GetState()->clicks[2], clicks);
    EXPECT_FALSE(timer_running());
}

TEST(ButtonService, ReportsForAButtonAlreadyFollowedAreIgnored) {
    Ov_Drivers_Button_SetPressed(0, 1);
    ASSERT_TRUE(serve_next());
    Ov_ServiceButton_DriverCallback(0); // while debouncing
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(Ov_ServiceButton_GetState()->buttons[0].state, kOvButtonStateDebouncing);
    EXPECT_TRUE(take_events().empty());
    while (Ov_ServiceButton_GetState()->buttons[0].state == kOvButtonStateDebouncing)
        ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{kOvButtonPressed}));
    Ov_ServiceButton_DriverCallback(0); // while pressed
    ASSERT_TRUE(serve_next());
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(Ov_ServiceButton_GetState()->buttons[0].state, kOvButtonStatePressed);

    // Two buttons at once are followed separately; the report of button 0's release finds it
    // idle already, and its debounce sees the line up: no second event.
    Ov_Drivers_Button_SetPressed(1, 1);
    Ov_Drivers_Button_SetPressed(0, 0);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{kOvButtonClicked, kOvButtonReleased}));
    ASSERT_TRUE(serve_next());
    EXPECT_TRUE(take_events().empty());
    while (Ov_ServiceButton_GetState()->buttons[1].state == kOvButtonStateDebouncing)
        ASSERT_TRUE(serve_next());
    Ov_Drivers_Button_SetPressed(1, 0);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(),
              (Events{1 | kOvButtonPressed, 1 | kOvButtonClicked, 1 | kOvButtonReleased}));
    EXPECT_FALSE(timer_running());
}

TEST(ButtonService, AThirdHookIsRefused) {
    EXPECT_EQ(Ov_ServiceButton_RegisterHook(prv_third_hook), kov_fail);
    Ov_Drivers_Button_SetPressed(0, 1);
    ASSERT_TRUE(serve_next());
    ASSERT_TRUE(serve_next());
    Ov_Drivers_Button_SetPressed(0, 0);
    ASSERT_TRUE(serve_next());
    EXPECT_EQ(take_events(), (Events{kOvButtonPressed, kOvButtonClicked, kOvButtonReleased}));
}

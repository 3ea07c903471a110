// The idle state machine and the display service together: the display thread runs for real,
// the test serves the service queue as the service thread does, and a display listener and a
// wake-notice queue show what reached the display.
#include <cstring>
#include <vector>

#include "gui/ov_wm.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_display.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "svc_test_support.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

using svctest::Msg;
using svctest::Queue;

namespace {

Queue *s_listener_queue; // display notices (class 45)
Queue *s_wake_queue;     // wake notices (class 76)
int32_t s_listener;

struct DisplayEnvironment : ::testing::Environment {
    void SetUp() override {
        Ov_SettingsMgr_Init();
        Ov_ServiceDisplay_Init();
        static const sOvVosThreadDesc display = {
            0, "Display", Ov_ServiceDisplay_Thread, 0, 0, kOvAppIdSystem, 1};
        ASSERT_EQ(Ov_Vos_ThreadCreate(&display, nullptr, nullptr), kov_ok);
        for (uint32_t bit = 1; bit < kOvInitBitCount; bit++) Ovsys_InitTracking_MarkDone(bit);
        ASSERT_EQ(Ovsys_InitTracking_WaitAllTimeout(10000), kov_ok);
        // The test thread is the service thread.
        Ovsys_AppIdle_Init(svctest::service_queue());
        s_listener_queue = new Queue(48, 64);
        s_wake_queue = new Queue;
        ASSERT_TRUE(svctest::eventually([] {
            s_listener = Ov_ServiceDisplay_RegisterListener(s_listener_queue->handle());
            return s_listener > 0;
        }));
        ASSERT_EQ(Ov_ServiceDisplay_EnableListener(s_listener), kov_ok);
        Ovsys_AppIdle_SetDisplayListenerQueue(s_wake_queue->handle());
    }
};
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new DisplayEnvironment) != nullptr;

// One pass of the service thread over what is queued: the idle state machine's messages and the
// settings announcements; the idle timers' expiries are not routed on the desktop.
void serve() {
    Msg m;
    while (svctest::receive(svctest::service_queue(), 0, &m)) {
        if (m.type == kov_msg_app_idle) {
            Ovsys_AppIdle_HandleAppIdleMsg(m.subtype, m.word());
        } else if (m.type == kov_msg_setting_set) {
            Ov_SettingsMgr_NotifyChanged((uint16_t)m.word());
        }
    }
}

uint16_t nit_override() {
    return __atomic_load_n(&Ov_ServiceDisplay_GetState()->nit_override, __ATOMIC_ACQUIRE);
}

// Waits until the display thread has handled everything posted so far: a nit override of its
// own goes last and is taken back (the thread stores the override as it handles the request).
// Twice, so that requests the thread posted to itself meanwhile are handled too. Answers the
// notices sent until then.
std::vector<Msg> settle() {
    static uint16_t marker = 1000;
    for (int round = 0; round < 2; round++) {
        marker = (uint16_t)(marker + 1 == 0 ? 1000 : marker + 1);
        uint16_t wanted = marker;
        EXPECT_EQ(Ov_ServiceDisplay_ForceBacklightBrightnessNit(wanted), kov_ok);
        EXPECT_TRUE(svctest::eventually([wanted] { return nit_override() == wanted; }));
        EXPECT_EQ(Ov_ServiceDisplay_ForceBacklightBrightnessNit(0), kov_ok);
        EXPECT_TRUE(svctest::eventually([] { return nit_override() == 0; }));
    }
    std::vector<Msg> notices = s_listener_queue->drain();
    for (const Msg &m : notices) EXPECT_EQ(m.type, kov_msg_display);
    return notices;
}

int state_notices(const std::vector<Msg> &notices) {
    int count = 0;
    for (const Msg &m : notices) count += m.subtype == kOvDisplayNoticeState;
    return count;
}

void put_setting(uint32_t id, const void *value, uint32_t size) {
    ASSERT_EQ(OvSystemSettings_Put((OvSystemSettingId)id, value, size), kov_ok);
    serve();
}

void set_sleep_mode(bool on) {
    OvSystemSettingSleepMode mode = {on ? 1u : 0u, 0, 0, 82800, 25200};
    put_setting(kov_system_setting_sleepmode_enabled, &mode, sizeof mode);
}

void set_aod_setting(bool on) {
    OvSystemSettingAod aod = {on ? 1u : 0u, 0, 1, 1, 5, 3, 1, 82800, 25200, 1};
    put_setting(kov_system_setting_aod_enabled, &aod, sizeof aod);
}

// Back to a lit display, no always-on display, nothing pending.
void reset_display() {
    set_sleep_mode(false);
    set_aod_setting(false);
    uint32_t zero = 0;
    put_setting(kov_system_setting_aod_app_available, &zero, 4);
    Ov_Battery_SetLevel(50);
    Ovsys_AppIdle_ModifyTimeout(true, 0);
    Ovsys_AppIdle_EnableDisplay(true);
    serve();
    settle();
    s_wake_queue->drain();
    ASSERT_FALSE(Ov_WM_IsAodActive());
    ASSERT_TRUE(Ov_ServiceDisplay_IsDisplayOn());
}

void display_off() {
    Ovsys_AppIdle_EnableDisplay(false);
    serve();
    EXPECT_EQ(state_notices(settle()), 1);
    ASSERT_FALSE(Ov_ServiceDisplay_IsDisplayOn());
}

// A timer's time left is read a moment after it was armed; a busy machine may stall in between.
constexpr int32_t kTimerSlackMs = 1000;

// The timeout timer runs out at about now + ms.
void expect_timeout_in(uint32_t ms) {
    const sOvAppIdleState *idle = Ovsys_AppIdle_GetState();
    ASSERT_TRUE(Ov_Vos_TimerIsActive(idle->timeout_timer));
    int32_t left = (int32_t)(Ov_Vos_TimerGetExpiry(idle->timeout_timer) - Ov_Vos_TimeGetMs());
    EXPECT_NEAR(left, (int32_t)ms, kTimerSlackMs);
}

int32_t late_timer_left() {
    const sOvAppIdleState *idle = Ovsys_AppIdle_GetState();
    return (int32_t)(Ov_Vos_TimerGetExpiry(idle->late_timer) - Ov_Vos_TimeGetMs());
}

} // namespace

TEST(DisplayService, BacklightLevelIsTheBrighterOfAppAndForcedRequests) {
    reset_display();
    struct Case {
        uint8_t app;
        uint8_t forced;
        uint8_t level;
    };
    const Case cases[] = {
        {30, 40, 40}, {70, 40, 70}, {255, 255, 255}, {255, 40, 40}, {30, 255, 30}, {100, 1, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.app << "/" << (int)c.forced);
        EXPECT_EQ(Ovpub_Backlight_SetBrightness(c.app), kov_ok);
        EXPECT_EQ(Ov_ServiceDisplay_ForceBacklightBrightness(c.forced), kov_ok);
        EXPECT_EQ(state_notices(settle()), 0);
        EXPECT_EQ(Ov_Display_GetBrightnessSetting(), c.level);
    }
    // A level above 100 other than 255 is refused and posts nothing.
    EXPECT_EQ(Ovpub_Backlight_SetBrightness(101), kov_invalid_handle);
    // With a nit override the level stays, but the listeners still hear of the request.
    EXPECT_EQ(Ov_ServiceDisplay_ForceBacklightBrightnessNit(300), kov_ok);
    ASSERT_TRUE(svctest::eventually([] { return nit_override() == 300; }));
    s_listener_queue->drain();
    EXPECT_EQ(Ovpub_Backlight_SetBrightness(5), kov_ok);
    Msg m;
    ASSERT_TRUE(s_listener_queue->next(&m));
    EXPECT_EQ(m.subtype, kOvDisplayNoticeBrightness);
    EXPECT_EQ(Ov_ServiceDisplay_GetState()->app_brightness, 5);
    EXPECT_EQ(Ov_Display_GetBrightnessSetting(), 100);
    // 255 ends the app's request.
    EXPECT_EQ(Ovpub_Backlight_SetBrightness(255), kov_ok);
    settle();
    EXPECT_EQ(Ov_ServiceDisplay_GetState()->app_brightness, 255);
}

TEST(DisplayService, BacklightAndSleepModeSettingsForceTheLevel) {
    reset_display();
    Ovpub_Backlight_SetBrightness(255);
    struct Case {
        uint32_t backlight;
        bool asleep;
        uint8_t level;
    };
    const Case cases[] = {
        {0, false, 40}, {1, false, 1}, {2, false, 40}, {3, false, 100}, {3, true, 1}, {0, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.backlight << (c.asleep ? " asleep" : ""));
        put_setting(kov_system_setting_backlight, &c.backlight, 4);
        set_sleep_mode(c.asleep);
        // The display follows every change; an unchanged value is not announced, so the
        // service is told once more as the service thread would for any change.
        Ov_SettingsMgr_NotifyChanged(kov_system_setting_backlight);
        settle();
        EXPECT_EQ(Ov_Display_GetBrightnessSetting(), c.level);
    }
    set_sleep_mode(false);
    uint32_t automatic = 0;
    put_setting(kov_system_setting_backlight, &automatic, 4);
    settle();
}

TEST(DisplayService, ListenersAreLimitedAndHearNothingUntilEnabled) {
    reset_display();
    EXPECT_EQ(Ov_ServiceDisplay_RegisterListener(0), -1);
    Queue second;
    int32_t handle = Ov_ServiceDisplay_RegisterListener(second.handle());
    ASSERT_GT(handle, 0);
    Queue third;
    EXPECT_EQ(Ov_ServiceDisplay_RegisterListener(third.handle()), 0);

    Ov_ServiceDisplay_ForceBacklightBrightness(40);
    settle();
    EXPECT_TRUE(second.drain().empty());
    ASSERT_EQ(Ov_ServiceDisplay_EnableListener(handle), kov_ok);
    Ov_ServiceDisplay_ForceBacklightBrightness(40);
    settle();
    EXPECT_FALSE(second.drain().empty());
    EXPECT_EQ(Ov_ServiceDisplay_EnableListener(handle + 1000), kov_invalid_handle);
    // Another app cannot change this listener.
    svctest::run_as(
        9, [handle] { EXPECT_EQ(Ov_ServiceDisplay_DisableListener(handle), kov_invalid_handle); });

    ASSERT_EQ(Ov_ServiceDisplay_UnregisterListener(handle), kov_ok);
    EXPECT_EQ(Ov_ServiceDisplay_EnableListener(handle), kov_invalid_handle);
    int32_t again = Ov_ServiceDisplay_RegisterListener(third.handle());
    EXPECT_GT(again, 0);
    Ov_ServiceDisplay_UnregisterListener(again);
}

TEST(DisplayService, OnWhileOnAndOffWhileOffChangeNothing) {
    reset_display();
    EXPECT_EQ(Ov_ServiceDisplay_Enable(true, 1), kov_ok);
    EXPECT_EQ(state_notices(settle()), 0);

    EXPECT_EQ(Ov_ServiceDisplay_Enable(false, 1), kov_ok);
    EXPECT_EQ(state_notices(settle()), 1);
    EXPECT_FALSE(Ov_ServiceDisplay_IsDisplayOn());
    EXPECT_EQ(Ov_ServiceDisplay_SetAodDim(true), (eOvStatus)15);
    EXPECT_EQ(Ov_ServiceDisplay_Enable(false, 3), kov_ok);
    EXPECT_EQ(state_notices(settle()), 0);

    EXPECT_EQ(Ov_ServiceDisplay_Enable(true, 1), kov_ok);
    EXPECT_EQ(state_notices(settle()), 1);
    EXPECT_TRUE(Ov_ServiceDisplay_IsDisplayOn());
    EXPECT_EQ(Ov_ServiceDisplay_SetLowPowerLevel(3), kov_invalid_param);
    EXPECT_EQ(Ov_ServiceDisplay_SetLowPowerLevel(2), kov_ok);
    settle();
}

TEST(AppIdle, WristDownIsIgnoredWhileTheDisplayIsKeptOn) {
    reset_display();
    EXPECT_EQ(Ov_ServiceDisplay_SetKeepOn(true), kov_ok);
    EXPECT_TRUE(Ov_ServiceDisplay_GetKeepOn());
    serve();
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ovsys_AppIdle_GetState()->timeout_timer));
    EXPECT_EQ(Ovsys_AppIdle_WristDown(), kov_ok);
    EXPECT_TRUE(svctest::drain(svctest::service_queue()).empty());

    EXPECT_EQ(Ov_ServiceDisplay_SetKeepOn(false), kov_ok);
    EXPECT_FALSE(Ov_ServiceDisplay_GetKeepOn());
    serve();
    // Without the AOD, wrist down turns the display off and restarts the timers short.
    EXPECT_EQ(Ovsys_AppIdle_WristDown(), kov_ok);
    serve();
    EXPECT_EQ(state_notices(settle()), 1);
    EXPECT_FALSE(Ov_ServiceDisplay_IsDisplayOn());
    expect_timeout_in(10000);
    EXPECT_NEAR(late_timer_left(), 9900, kTimerSlackMs);
}

TEST(AppIdle, WristUpWhileAsleepTellsTheListenerButKeepsTheDisplayDark) {
    reset_display();
    display_off();
    set_sleep_mode(true);
    settle();
    EXPECT_EQ(Ovsys_AppIdle_WristUp(), kov_ok);
    serve();
    Msg wake;
    ASSERT_TRUE(s_wake_queue->next(&wake, 1000));
    EXPECT_EQ(wake.type, kOvMsgDisplayWake);
    EXPECT_EQ(wake.subtype, kOvDisplayWakeWristUp);
    EXPECT_EQ(state_notices(settle()), 0);
    EXPECT_FALSE(Ov_ServiceDisplay_IsDisplayOn());
    expect_timeout_in(10000);
    EXPECT_NEAR(late_timer_left(), 19900, kTimerSlackMs);

    // Awake again: a touch wakes the display with the other notice.
    set_sleep_mode(false);
    EXPECT_EQ(Ovsys_AppIdle_TouchEvent(), kov_ok);
    serve();
    ASSERT_TRUE(s_wake_queue->next(&wake, 1000));
    EXPECT_EQ(wake.subtype, kOvDisplayWakeOther);
    EXPECT_EQ(state_notices(settle()), 1);
    EXPECT_TRUE(Ov_ServiceDisplay_IsDisplayOn());
}

TEST(AppIdle, LowBatteryRefusesTheAlwaysOnDisplay) {
    reset_display();
    set_aod_setting(true);
    Ovsys_AppIdle_SystemUp();
    serve();
    struct Case {
        uint8_t battery;
        bool aod;
    };
    const Case cases[] = {{5, false}, {1, false}, {7, false}, {0, true}, {8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.battery);
        reset_display();
        set_aod_setting(true);
        Ov_Battery_SetLevel(c.battery);
        EXPECT_EQ(Ovsys_AppIdle_WristDown(), kov_ok);
        serve();
        std::vector<Msg> notices = settle();
        EXPECT_EQ(Ov_WM_IsAodActive(), c.aod);
        EXPECT_EQ(state_notices(notices), c.aod ? 0 : 1);
        if (c.aod) {
            // In the AOD the timeout timer only dims it.
            expect_timeout_in(1500);
            EXPECT_FALSE(Ov_Vos_TimerIsActive(Ovsys_AppIdle_GetState()->late_timer));
        }
    }
    reset_display();
}

TEST(AppIdle, ButtonInTheAodLeavesItWithoutWaking) {
    reset_display();
    set_aod_setting(true);
    Ovsys_AppIdle_SystemUp();
    Ovsys_AppIdle_WristDown();
    serve();
    settle();
    ASSERT_TRUE(Ov_WM_IsAodActive());
    s_wake_queue->drain();

    EXPECT_EQ(Ovsys_AppIdle_ButtonPress(), kov_ok);
    serve();
    EXPECT_FALSE(Ov_WM_IsAodActive());
    EXPECT_EQ(state_notices(settle()), 0);
    EXPECT_TRUE(s_wake_queue->drain().empty());
    EXPECT_TRUE(Ov_ServiceDisplay_IsDisplayOn());
    expect_timeout_in(10000);
    EXPECT_NEAR(late_timer_left(), 19900, kTimerSlackMs);

    // A wrist up in the AOD leaves it and wakes, with the notice of a display that was dark.
    Ovsys_AppIdle_WristDown();
    serve();
    ASSERT_TRUE(Ov_WM_IsAodActive());
    Ovsys_AppIdle_WristUp();
    serve();
    EXPECT_FALSE(Ov_WM_IsAodActive());
    Msg wake;
    ASSERT_TRUE(s_wake_queue->next(&wake, 1000));
    EXPECT_EQ(wake.subtype, kOvDisplayWakeWristUp);
    settle();
    reset_display();
}

TEST(AppIdle, TimeoutChangesArmTheTimersWithTheDelayOrTheOverride) {
    reset_display();
    Ovsys_AppIdle_ModifyTimeout(true, 0);
    serve();
    EXPECT_EQ(Ovsys_AppIdle_GetState()->current_timeout, 10000u);
    expect_timeout_in(10000);
    EXPECT_NEAR(late_timer_left(), 19900, kTimerSlackMs);

    Ovsys_AppIdle_ModifyTimeout(true, 3000);
    serve();
    expect_timeout_in(3000);
    Ovsys_AppIdle_ModifyTimeoutCliOverride(true, 20000);
    serve();
    expect_timeout_in(20000);
    EXPECT_NEAR(late_timer_left(), 29900, kTimerSlackMs);
    // Events restart with the override too.
    Ovsys_AppIdle_TouchEvent();
    serve();
    expect_timeout_in(20000);
    // Override off holds the timers until an override comes back.
    Ovsys_AppIdle_ModifyTimeoutCliOverride(false, 0);
    serve();
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ovsys_AppIdle_GetState()->timeout_timer));
    Ovsys_AppIdle_TouchEvent();
    serve();
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ovsys_AppIdle_GetState()->timeout_timer));
    Ovsys_AppIdle_ModifyTimeoutCliOverride(true, 0); // no override timeout
    serve();
    expect_timeout_in(3000);
    // A new backlight delay is read again and applied.
    uint16_t delay = 15000;
    put_setting(kov_system_setting_backlight_delay, &delay, 2);
    Ovsys_AppIdle_HandleSettingChanged(0, kov_system_setting_backlight_delay);
    serve();
    expect_timeout_in(15000);
    delay = 10000;
    put_setting(kov_system_setting_backlight_delay, &delay, 2);
    Ovsys_AppIdle_BacklightTimeoutSettingChanged();
    serve();
    expect_timeout_in(10000);
    settle();
}

TEST(AppIdle, ReevaluatingLightsADarkDisplayIntoTheAod) {
    reset_display();
    display_off();
    uint32_t available = 1;
    put_setting(kov_system_setting_aod_app_available, &available, 4);
    settle();
    Ovsys_AppIdle_HandleSettingChanged(0, kov_system_setting_aod_app_available);
    serve();
    EXPECT_TRUE(Ov_WM_IsAodActive());
    EXPECT_EQ(state_notices(settle()), 1);

    // Taken back: the AOD is left and the display goes dark.
    available = 0;
    put_setting(kov_system_setting_aod_app_available, &available, 4);
    Ovsys_AppIdle_HandleTimerAlarmMsg(kOvAppIdleReevaluateMsgId);
    EXPECT_FALSE(Ov_WM_IsAodActive());
    EXPECT_EQ(state_notices(settle()), 1);
    EXPECT_FALSE(Ov_ServiceDisplay_IsDisplayOn());
    reset_display();
}

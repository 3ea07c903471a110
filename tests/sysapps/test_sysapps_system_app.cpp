// The switcher's own steps on a started popup manager: setting 17 applied (a failed read falls
// back to the setting's default), the calibration reminder's timers and requests, the debug
// commands' answers, and the simulator's wallet keys on the simulated wallet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/ovgui_popupmgr.h"
#include "host/sim/ov_sim_config.h"
#include "host/sim/ov_sim_pay.h"
#include "support/capture.h"
#include "sysapps/switcher_popup_request.h"
#include "sysapps/switcher_private.h"
#include "sysapps_lib_support.h"
#include "vos/ov_vos_timer.h"

namespace {

const bool s_ready = libtest::install();

struct Request {
    uint8_t target, value, priority;
};
std::vector<Request> s_requests;
std::vector<std::pair<uint32_t, bool>> s_charger;
std::vector<bool> s_mode_hold;

uint32_t prv_request(void *, uint8_t target, uint8_t value, uint8_t priority, void *) {
    s_requests.push_back({target, value, priority});
    return 0;
}

// The switcher's host: a context with a queue and a toolkit instance, and the popup manager
// started on it (once for the program, as on the watch).
class SystemApp : public ::testing::Test {
  protected:
    static libtest::App *host() {
        static libtest::App *app = [] {
            auto *a = new libtest::App;
            a->context.window = 1;
            EXPECT_EQ(Ovgui_Popupmgr_Init(&a->context), 0u);
            return a;
        }();
        return app;
    }
    void SetUp() override {
        host();
        s_requests.clear();
        s_charger.clear();
        s_mode_hold.clear();
        Switcher_SetPopupRequestHook(prv_request);
        Switcher_SetPopupDebugHooks(
            [](uint32_t state, bool force) {
                s_charger.push_back({state, force});
            },
            [](bool on) {
                s_mode_hold.push_back(on);
                return 0u;
            });
        Ovgui_Popupmgr_SetAppRunning(0);
        Ovgui_Popupmgr_SetSleepDetected(0);
        data = {};
        data.calibration.startup_timer = -1;
    }
    void TearDown() override {
        Switcher_SetPopupRequestHook(nullptr);
        Switcher_SetPopupDebugHooks(nullptr, nullptr);
    }
    bool state(uint32_t bit) { return (Ovgui_Popupmgr_GetState() & bit) != 0; }
    tOvSwitcherAppData data;
};

constexpr uint32_t kNotificationsOff[2] = {0, 0};
constexpr uint32_t kNotifDisabled = 1u << 12, kSuppressExercise = 1u << 13,
                   kSuppressSleep = 1u << 14;

TEST_F(SystemApp, SettingSeventeenReachesThePopupManagerAndAFailedReadTakesTheDefault) {
    struct Case {
        eOvStatus status;
        uint32_t words[2];
        bool disabled, exercise, sleep;
    } cases[] = {
        {kov_ok, {0, 0}, true, false, false},
        {kov_ok, {1, 1}, false, true, false},
        {kov_ok, {1, 2}, false, false, true},
        {kov_fail, {0, 0}, false, true, true}, // on, suppressed in exercise and sleep
    };
    for (const Case &c : cases) {
        Switcher_ApplyNotificationWords(c.status, c.words);
        EXPECT_EQ(state(kNotifDisabled), c.disabled) << c.status;
        EXPECT_EQ(state(kSuppressExercise), c.exercise) << c.status;
        EXPECT_EQ(state(kSuppressSleep), c.sleep) << c.status;
    }
    ovtest::Captured out =
        ovtest::run_captured([] { Switcher_ApplyNotificationWords(kov_fail, kNotificationsOff); });
    EXPECT_NE(out.out.find("setting 17 could not be read (status 3); its default applies"),
              std::string::npos)
        << out.out;
}

TEST_F(SystemApp, TheCalibrationReminderAsksAtTheStartUpTimerAndWaitsForSleepAndApps) {
    const uint32_t queue = host()->context.queue;
    // Nothing in the way: the daily timer is armed and the popup is asked for.
    prv_CalibrationHandleStartupTimer(&data, queue);
    ASSERT_NE(data.calibration.daily_timer, 0xFFFFFFFFu);
    EXPECT_TRUE(Ov_Vos_TimerIsActiveDaily(data.calibration.daily_timer));
    ASSERT_EQ(s_requests.size(), 1u);
    EXPECT_EQ(s_requests[0].target, 15);
    EXPECT_EQ(s_requests[0].priority, kSwitcherPopupDefaultPriority);
    // An app runs: the reminder waits; asleep: it is dropped.
    Ovgui_Popupmgr_SetAppRunning(1);
    prv_CalibrationHandleDailyTimer(&data);
    EXPECT_EQ(data.calibration.deferred, 1);
    Ovgui_Popupmgr_SetSleepDetected(1);
    prv_CalibrationHandleDailyTimer(&data);
    EXPECT_EQ(data.calibration.deferred, 0);
    EXPECT_EQ(s_requests.size(), 1u);
    // A deferred reminder after the app has ended: the detector of the simulator reports the
    // watch calibrated, so nothing more is asked.
    Ovgui_Popupmgr_SetSleepDetected(0);
    prv_CalibrationHandleDailyTimer(&data);
    Ovgui_Popupmgr_SetAppRunning(0);
    prv_CalibrationAppEnded(&data);
    EXPECT_EQ(data.calibration.calibrated, 1);
    EXPECT_EQ(s_requests.size(), 1u);
    // A calibration done ends the daily timer.
    uint32_t daily = data.calibration.daily_timer;
    prv_CalibrationHandleSuccess(&host()->context, &data);
    EXPECT_FALSE(Ov_Vos_TimerIsActiveDaily(daily));
    EXPECT_EQ(Ov_Vos_TimerDeleteDaily(daily), kov_invalid_handle);
}

TEST_F(SystemApp, ACalibratedWatchArmsNoReminder) {
    prv_CalibrationInit(&host()->context, &data, host()->context.queue);
    EXPECT_EQ(data.calibration.calibrated, 1);
    EXPECT_EQ(data.calibration.startup_timer, -1);
    EXPECT_EQ(data.calibration.daily_timer, 0xFFFFFFFFu);
}

sSwitcherDebugResult prv_command(AppCommon *context, uint32_t command, uint8_t argument,
                                 uint8_t flag, uint64_t value = 0) {
    sSwitcherDebugCommand c = {command, argument, flag, {0, 0}, value};
    sSwitcherDebugResult result;
    memset(&result, 0xAB, sizeof result);
    Switcher_RunDebugCommand(context, &c, &result);
    return result;
}

TEST_F(SystemApp, DebugCommandsSetThePopupManagerAndAnswerWithTheirStatus) {
    AppCommon *context = &host()->context;
    const uint32_t on[2] = {1, 0};
    Switcher_ApplyNotificationWords(kov_ok, on); // every state below starts clear
    struct Case {
        uint32_t command;
        uint8_t argument, flag;
        uint32_t bit; // the state bit the command sets, 0 for none
        uint32_t status;
    } cases[] = {
        {7, 0, 1, 1u << 3, 0},                                             // off-wrist
        {9, 0, 1, 1u << 5, 0},                                             // exercise in progress
        {10, 0, 1, 1u << 6, 0},                                            // relax in progress
        {11, 0, 1, 1u << 7, 0},                                            // app running
        {12, 0, 1, 1u << 8, 0},                                            // sleep detected
        {14, 0, 1, 1u << 12, 0},                                           // notifications disabled
        {15, 0, 1, 1u << 13, 0}, {16, 0, 1, 1u << 14, 0}, {8, 4, 0, 0, 1}, // no charger state 4
        {8, 9, 0, 0, 1},         {20, 0, 0, 0, 18},                        // unknown
        {255, 0, 0, 0, 18},
    };
    for (const Case &c : cases) {
        sSwitcherDebugResult r = prv_command(context, c.command, c.argument, c.flag);
        EXPECT_EQ(r.status, c.status) << c.command;
        if (c.bit) {
            EXPECT_TRUE(state(c.bit)) << c.command;
            prv_command(context, c.command, 0, 0);
            EXPECT_FALSE(state(c.bit)) << c.command;
        }
    }
    EXPECT_TRUE(s_charger.empty()); // state 4 and above change nothing
    EXPECT_EQ(prv_command(context, 8, 2, 0).status, 0u);
    ASSERT_EQ(s_charger.size(), 1u);
    EXPECT_EQ(s_charger[0].first, 2u);
    EXPECT_TRUE(s_charger[0].second); // forced
    EXPECT_EQ(prv_command(context, 18, 0, 1).status, 0u);
    EXPECT_EQ(s_mode_hold, std::vector<bool>{true});
    // Without the switcher's private data the popup manager is not re-enabled.
    EXPECT_EQ(prv_command(nullptr, 13, 0, 1).status, 18u);
    // An empty queue: no descriptor for position 0; the answer's other fields are cleared.
    sSwitcherDebugResult entry = prv_command(context, 3, 0, 0);
    EXPECT_EQ(entry.pointer, 0u);
    EXPECT_EQ(entry.reserved, 0u);
}

TEST_F(SystemApp, TheWalletKeysDriveTheSimulatedWallet) {
    AppCommon *context = &host()->context;
    int answer = -1;
    EXPECT_TRUE(Switcher_HandleWalletKey(context, 'l', &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(Ov_Pay_IsWalletUnlocked());
    uint8_t before = 0, after = 0;
    Ov_Pay_GetPinTriesLeft(&before);
    EXPECT_TRUE(Switcher_HandleWalletKey(context, 'u', &answer));
    Ov_Pay_GetPinTriesLeft(&after);
    EXPECT_EQ(after + 1, before); // the second PIN is always a wrong one
    ovtest::Captured out = ovtest::run_captured([&] {
        Switcher_HandleWalletKey(context, 'c', &answer);
        Switcher_HandleWalletKey(context, 'i', &answer);
    });
    EXPECT_NE(out.out.find("Payments reports unlock attempts = " + std::to_string(after)),
              std::string::npos)
        << out.out;
    EXPECT_NE(out.out.find("Payments reports locked = "), std::string::npos) << out.out;
    EXPECT_TRUE(Switcher_HandleWalletKey(context, 'f', &answer));
    EXPECT_TRUE(Ov_Pay_IsWalletUnlocked());
    EXPECT_FALSE(Switcher_HandleWalletKey(context, 27, &answer)); // not the wallet's
}

} // namespace

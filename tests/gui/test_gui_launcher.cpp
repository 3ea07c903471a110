// The launcher's state machine on its own queue: launches, the pending slot, relaunches, exit
// requests, the watchdog, process exits and the rate rule of app-requested launches. The app
// processes are real "SIMAPP" threads that end when a test lets them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui_test_support.h"
#include "host/ovsys_process_mgr.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

using guitest::receive;

// App processes in start order; each runs until the test releases its number.
constexpr int kMaxProcesses = 64;
std::atomic<bool> s_release[kMaxProcesses];
std::atomic<int> s_started{0};

int prv_app_body(int, char **) {
    int n = s_started.fetch_add(1);
    while (n < kMaxProcesses && !s_release[n].load()) Ov_Vos_ThreadSleep(2);
    return 0;
}

std::vector<std::pair<uint32_t, uint32_t>> s_states; // (app, state) told to the control peer

const sOvGuiHooks kHooks = [] {
    sOvGuiHooks h = {};
    h.notify_app_state = [](uint32_t app, uint32_t state) { s_states.push_back({app, state}); };
    h.local_id_by_uuid = [](const char *text, uint32_t *out) {
        *out = (uint32_t)atoi(text);
        return (uint32_t)kov_ok;
    };
    return h;
}();

class GuiLauncher : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        Ovsys_ProcessMgr_SetAppRunner(prv_app_body);
        Ov_Gui_SetHooks(&kHooks);
    }
    void SetUp() override {
        for (auto &r : s_release) r = true;
        // Processes of earlier tests end before this one starts counting.
        Ov_Vos_ThreadSleep(20);
        for (auto &r : s_release) r = false;
        s_started = 0;
        s_states.clear();
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("appq70", 50, 48);
        app_queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("appq3", 20, 48);
        Ov_Gui_Launcher_Start(queue_);
    }
    void TearDown() override {
        for (auto &r : s_release) r = true;
        Ov_Gui_Launcher_Stop();
        Ov_Vos_MsgQueueDelete(queue_);
        Ov_Vos_MsgQueueDelete(app_queue_);
        Ov_Vos_ThreadSleep(20);
    }
    // Runs the launcher's messages until the queue stays empty for a moment.
    void pump(int32_t wait_ms = 30) {
        for (;;) {
            guitest::Received r = receive(queue_, wait_ms);
            if (r.status != kov_ok) return;
            Ov_Gui_Launcher_ProcessEvent(r.type, r.subtype, r.payload, r.length);
        }
    }
    void post(int16_t subtype, std::vector<uint32_t> words) {
        ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_launcher, subtype, Ov_Vos_TimeGetMs(),
                                      words.data(), (uint32_t)(words.size() * 4)),
                  kov_ok);
        pump();
    }
    uint32_t state(uint32_t app) {
        uint32_t s = 99;
        EXPECT_EQ(Ov_Gui_Launcher_GetAppState(app, &s), kov_ok);
        return s;
    }
    // The lifecycle requests the app received.
    std::vector<int16_t> requests() {
        std::vector<int16_t> out;
        for (;;) {
            guitest::Received r = receive(app_queue_, 0);
            if (r.status != kov_ok) return out;
            if (r.type == kov_msg_launcher && r.subtype != 101) out.push_back(r.subtype);
        }
    }
    // Launches app 3 in the foreground and plays its answers until it is in front.
    void bring_up(uint32_t app = 3) {
        ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(app, 0, 4, 0, nullptr), kov_ok);
        EXPECT_EQ(state(app), kLauncherCreated);
        post(103, {app, 0x55, app_queue_});
        EXPECT_EQ(state(app), kLauncherForegrounding);
        post(104, {app});
        EXPECT_EQ(state(app), kLauncherForeground);
    }
    uint32_t queue_ = 0, app_queue_ = 0;
};

TEST_F(GuiLauncher, ALaunchGoesThroughItsStatesToTheForeground) {
    bring_up();
    EXPECT_EQ(Ov_Gui_Launcher_GetForegroundAppId(), 3u);
    EXPECT_EQ(requests(), (std::vector<int16_t>{0}));
    uint32_t queue = 0;
    EXPECT_EQ(Ov_Gui_Launcher_GetAppQueue(3, &queue), kov_ok);
    EXPECT_EQ(queue, app_queue_);
    EXPECT_EQ(Ov_Gui_Launcher_GetAppWindow(3), 0x55u);
    // Every state change reaches the control peer: created, foregrounding, foreground.
    EXPECT_EQ(s_states, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}, {3, 4}, {3, 5}}));
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(0, 0, 4, 0, nullptr), kov_invalid_param);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 2, 4, 0, nullptr), kov_invalid_param);
}

TEST_F(GuiLauncher, TheEndOfTheProcessFreesTheSlotAndStartsThePendingApp) {
    bring_up();
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(4, 0, 4, 0, nullptr), (eOvStatus)11);
    // A second launch from the switcher keeps the pending one; from elsewhere it replaces it.
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(5, 0, 0, 0, nullptr), (eOvStatus)11);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(4, 0, 4, 0, nullptr), (eOvStatus)11);
    post(106, {3, 5});
    EXPECT_EQ(state(3), kLauncherExitRequested);
    EXPECT_EQ(requests(), (std::vector<int16_t>{0})) << "the switcher closes it";
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(3), kov_ok);
    EXPECT_EQ(requests(), (std::vector<int16_t>{2})) << "asked to close";
    s_release[0] = true;
    // The process exit arrives from the process manager.
    for (int i = 0; i < 200 && state(4) != kLauncherCreated; i++) pump(10);
    EXPECT_EQ(state(3), 0u);
    EXPECT_EQ(state(4), kLauncherCreated);
    uint32_t running = 0;
    EXPECT_EQ(Ov_Gui_Launcher_GetRunningAppId(0, &running), kov_ok);
    EXPECT_EQ(running, 4u);
}

TEST_F(GuiLauncher, RelaunchingTheForegroundAppEndsItAndBackgroundOnlyMovesIt) {
    bring_up();
    requests();
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 1, 4, 0, nullptr), kov_ok);
    EXPECT_EQ(state(3), kLauncherBackgrounding);
    post(105, {3});
    EXPECT_EQ(state(3), kLauncherBackground);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), kov_ok);
    EXPECT_EQ(state(3), kLauncherForegrounding);
    post(104, {3});
    EXPECT_EQ(requests(), (std::vector<int16_t>{1, 0}));
    // The same mode again: ended, and the new launch waits for the old process.
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), (eOvStatus)11);
    EXPECT_EQ(state(3), kLauncherExitRequested);
    s_release[0] = true;
    for (int i = 0; i < 200 && state(3) != kLauncherCreated; i++) pump(10);
    EXPECT_EQ(state(3), kLauncherCreated) << "started anew";
}

TEST_F(GuiLauncher, ALaunchInFrontAsksTheAppAheadToMakeWayButNeverItself) {
    bring_up();
    // Another app runs: it is asked to exit, and the new one follows it.
    EXPECT_EQ(Ov_Gui_Launcher_LaunchInFront(4, 4, 0, nullptr, 5, false), kov_ok);
    pump();
    EXPECT_EQ(state(3), kLauncherExitRequested);
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(3), kov_ok);
    s_release[0] = true;
    for (int i = 0; i < 200 && state(4) != kLauncherCreated; i++) pump(10);
    ASSERT_EQ(state(4), kLauncherCreated);
    post(103, {4, 0x56, app_queue_});
    post(104, {4});
    ASSERT_EQ(state(4), kLauncherForeground);
    // A relaunch of the app in front: the launcher ends it itself, and the new launch that
    // follows is left running.
    EXPECT_EQ(Ov_Gui_Launcher_LaunchInFront(4, 4, 0, nullptr, 5, false), kov_ok);
    EXPECT_EQ(state(4), kLauncherExitRequested);
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(4), kov_ok);
    s_release[1] = true;
    for (int i = 0; i < 200 && state(4) != kLauncherCreated; i++) pump(10);
    ASSERT_EQ(state(4), kLauncherCreated);
    post(103, {4, 0x57, app_queue_});
    EXPECT_EQ(state(4), kLauncherForegrounding) << "not asked to exit";
}

TEST_F(GuiLauncher, ALaunchInFrontOfTheForegroundOnlyLeavesABackgroundAppRunning) {
    ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(3, 1, 4, 0, nullptr), kov_ok);
    post(103, {3, 0x55, app_queue_});
    post(105, {3});
    ASSERT_EQ(state(3), kLauncherBackground);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchInFront(4, 0, 2, nullptr, 5, true), (eOvStatus)11);
    pump();
    EXPECT_EQ(state(3), kLauncherBackground);
    // Without the restriction the app in the running slot makes way.
    EXPECT_EQ(Ov_Gui_Launcher_LaunchInFront(4, 4, 0, nullptr, 5, false), kov_ok);
    pump();
    EXPECT_EQ(state(3), kLauncherExitRequested);
}

TEST_F(GuiLauncher, AnExitRequestBeforeCreationIsCarriedOutAfterIt) {
    ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), kov_ok);
    post(106, {3, 5});
    EXPECT_EQ(state(3), kLauncherCreated);
    post(103, {3, 0x55, app_queue_});
    EXPECT_EQ(state(3), kLauncherExitRequested);
    EXPECT_EQ(requests(), (std::vector<int16_t>{})) << "closed once its exit animation ran";
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(3), kov_ok);
    EXPECT_EQ(requests(), (std::vector<int16_t>{2}));
}

TEST_F(GuiLauncher, AnAppThatStopsAnsweringIsEndedAtTheTenthTickAndFreed) {
    bring_up();
    for (int tick = 1; tick < 10; tick++) {
        ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_timer, 1, Ov_Vos_TimeGetMs(), nullptr, 0),
                  kov_ok);
        pump(0);
    }
    EXPECT_EQ(state(3), kLauncherForeground);
    EXPECT_GE(requests().size(), 9u) << "the foreground request is repeated every tick";
    ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_timer, 1, Ov_Vos_TimeGetMs(), nullptr, 0),
              kov_ok);
    pump(0);
    EXPECT_EQ(state(3), 0u);
    EXPECT_EQ(s_states.back(), (std::pair<uint32_t, uint32_t>{3, kLauncherTerminated}));
    // The abandoned thread ends later without reporting an exit for the next launch.
    ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), kov_ok);
    s_release[0] = true;
    pump(100);
    EXPECT_EQ(state(3), kLauncherCreated) << "the new launch is untouched by the old thread";
}

// The process exit of a launch can come before messages the launcher posted to itself for that
// launch; once the app has been started anew under the same id, those find the new launch.
TEST_F(GuiLauncher, ACloseAimedAtAnEndedLaunchNeverReachesTheNextLaunchOfTheApp) {
    bring_up();
    post(106, {3, 5});
    ASSERT_EQ(state(3), kLauncherExitRequested);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), (eOvStatus)11) << "pending";
    requests();
    // The app closed at the launcher's own request and its process exit is queued already
    // when the close is asked for.
    uint32_t exited = 3;
    ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_process, 0, Ov_Vos_TimeGetMs(), &exited, 4),
              kov_ok);
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(3), kov_ok);
    EXPECT_EQ(requests(), (std::vector<int16_t>{2}));
    pump();
    EXPECT_EQ(state(3), kLauncherCreated) << "the new launch runs on";
    post(103, {3, 0x56, app_queue_});
    EXPECT_EQ(state(3), kLauncherForegrounding);
    EXPECT_EQ(Ov_Gui_Launcher_CloseApp(3), kov_invalid_handle) << "no exit was asked of it";
}

TEST_F(GuiLauncher, AnExitAskedOfALaunchThatEndsBeforeItIsReadSparesTheNextLaunch) {
    bring_up();
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), (eOvStatus)11) << "relaunch";
    ASSERT_EQ(state(3), kLauncherExitRequested);
    // The old launch ends, and another thread asks for its exit before the launcher has read
    // the end: the request comes after the end and finds the new launch.
    uint32_t exited = 3;
    ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_process, 0, Ov_Vos_TimeGetMs(), &exited, 4),
              kov_ok);
    ASSERT_EQ(Ov_Gui_Launcher_RequestAppExit(3, 5), kov_ok);
    pump();
    EXPECT_EQ(state(3), kLauncherCreated);
    post(103, {3, 0x56, app_queue_});
    EXPECT_EQ(state(3), kLauncherForegrounding) << "not asked to exit";
    // Asked while it runs, the exit applies to it.
    ASSERT_EQ(Ov_Gui_Launcher_RequestAppExit(3, 5), kov_ok);
    pump();
    EXPECT_EQ(state(3), kLauncherExitRequested);
}

TEST_F(GuiLauncher, AnExitForAnEndedLaunchsLostQueueNeverEndsTheNextLaunch) {
    uint32_t old_queue = (uint32_t)Ov_Vos_MsgQueueCreate("appq3old", 20, 48);
    ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), kov_ok);
    post(103, {3, 0x55, old_queue});
    post(104, {3});
    post(106, {3, 5});
    ASSERT_EQ(state(3), kLauncherExitRequested);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 4, 0, nullptr), (eOvStatus)11);
    // The app freed its queue on its way out; the watchdog's repeated close finds it gone
    // (and asks for an exit of its own) while the process exit waits behind the tick.
    Ov_Vos_MsgQueueDelete(old_queue);
    uint32_t exited = 3;
    ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_timer, 1, Ov_Vos_TimeGetMs(), nullptr, 0),
              kov_ok);
    ASSERT_EQ(Ov_Vos_MsgQueueSend(queue_, kov_msg_process, 0, Ov_Vos_TimeGetMs(), &exited, 4),
              kov_ok);
    pump();
    EXPECT_EQ(state(3), kLauncherCreated);
    post(103, {3, 0x56, app_queue_});
    EXPECT_EQ(state(3), kLauncherForegrounding) << "not asked to exit";
    // An exit request without a launch (from the app or the switcher) still applies.
    post(106, {3, 5});
    EXPECT_EQ(state(3), kLauncherExitRequested);
}

TEST_F(GuiLauncher, AppRequestedLaunchesAreLimitedToThreeIn30Seconds) {
    bring_up();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, false), kov_ok) << i;
    EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, false), kov_fail);
}

TEST_F(GuiLauncher, TheSystemsOwnRelaunchesAreNotCountedAgainstTheLimit) {
    bring_up();
    // A new locale relaunches the running app each time (forced); the app's own requests keep
    // their three.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, true), kov_ok) << i;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, false), kov_ok) << i;
    EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, false), kov_fail);
    EXPECT_EQ(Ov_Gui_Launcher_LaunchAppByUuid("4", nullptr, true), kov_ok);
}

TEST_F(GuiLauncher, TheStartUpAppsEndShutsTheSystemDown) {
    ASSERT_EQ(Ov_Gui_Launcher_LaunchApp(3, 0, 5, 0, nullptr), kov_ok);
    post(103, {3, 0x55, app_queue_});
    post(104, {3});
    s_release[0] = true;
    bool closed = false;
    for (int i = 0; i < 200 && !closed; i++) {
        guitest::Received r = receive(queue_, 10);
        if (r.status != kov_ok) continue;
        closed = r.type == kov_msg_launcher && r.subtype == 2;
        Ov_Gui_Launcher_ProcessEvent(r.type, r.subtype, r.payload, r.length);
    }
    EXPECT_TRUE(closed) << "the switcher is told to close the system app";
    EXPECT_EQ(Ov_Gui_Launcher_LaunchApp(4, 0, 4, 0, nullptr), kov_not_ready);
}

} // namespace

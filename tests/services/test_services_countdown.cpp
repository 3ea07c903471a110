// The countdown and stopwatch timers on the alarm manager's virtual-OS timers, with the test
// serving the service queue as the service thread does.
#include "appmgmt/ovsys_app_mgr.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "services/ov_countdown.h"
#include "svc_test_support.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

using svctest::Msg;
using svctest::Queue;

namespace {

// Registered with the alarm manager in SetUp and never deleted, so the handle the manager holds
// stays valid for the whole run. All tests share it, so a test that leaves notices undrained
// passes them on to the next.
Queue *s_listener;

struct CountdownEnvironment : ::testing::Environment {
    // Runs once before the first test, not before each one. Timer state therefore carries over
    // from test to test, which is why a test that leaves a timer running or paused stops it at its
    // end.
    void SetUp() override {
        Ovsys_Appmgr_Init();
        Ov_Alarms_Init();
        ASSERT_EQ(Ov_AlarmMgr_Init(0, svctest::service_queue()), kov_ok);
        s_listener = new Queue(48, 64);
        ASSERT_GT(Ovpub_AlarmMgr_Register(s_listener->handle()), 0);
    }
};
// Evaluated during static initialisation, before main runs the tests; GoogleTest then owns the
// environment. If install() returns false, the && skips the registration and SetUp never runs.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new CountdownEnvironment) != nullptr;

// Serves the service queue for a while (the manager's timers only).
void serve_for(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        Msg m;
        // Waiting in slices of 5 ms keeps the deadline checked even when the queue stays empty.
        if (!svctest::receive(svctest::service_queue(), 5, &m)) continue;
        // Any other message has already been taken off the queue and is dropped here.
        if (m.type == kov_msg_timer && m.subtype == kov_msg_alarm_timer)
            Ov_AlarmMgr_driver_service(m.type, m.subtype, m.value, m.payload.data());
    }
}

// Draining empties the listener, so notices of other subtypes are lost and a second call returns
// only what arrived since the first.
std::vector<sOvAlarmMgrNotice> expiries() {
    std::vector<sOvAlarmMgrNotice> found;
    for (const Msg &m : s_listener->drain()) {
        if (m.subtype == kOvAlarmNoticeTimerExpired) found.push_back(m.as<sOvAlarmMgrNotice>());
    }
    return found;
}

OvTimerInfo info(uint32_t index) {
    OvTimerInfo out = {};
    EXPECT_EQ(Ovpub_AlarmMgr_TimerGetInfo(index, &out), kov_ok);
    return out;
}

} // namespace

TEST(Countdown, AStoppingTimerStopsAtItsFirstExpiryWithOneNotice) {
    uint32_t before = Ov_Vos_TimeGetUtc(nullptr);
    ASSERT_EQ(Ovpub_AlarmMgr_TimerStart(kOvTimerCountdown, 0, 200, true, true), kov_ok);
    EXPECT_EQ(info(kOvTimerCountdown).state, kOvTimerRunning);
    EXPECT_EQ(info(kOvTimerCountdown).stop, 1);
    // An expiry takes effect only once its message is handled, and this thread is the one that
    // handles it, so the condition itself must serve the queue.
    ASSERT_TRUE(svctest::eventually([] {
        serve_for(10);
        return info(kOvTimerCountdown).state == kOvTimerStopped;
    }));
    // Longer than the 200 ms duration, so a timer that had wrongly started again would expire a
    // second time and add a notice.
    serve_for(300);
    std::vector<sOvAlarmMgrNotice> notices = expiries();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].alarm_id, (uint64_t)kOvTimerCountdown);
    EXPECT_GE(notices[0].time, before);
    EXPECT_EQ(info(kOvTimerCountdown).elapsed_ms, 0u);
    EXPECT_EQ(info(kOvTimerCountdown).notify, 0);
}

TEST(Countdown, ARollingTimerRunsOnAndNotifiesOnlyItsFirstExpiry) {
    ASSERT_EQ(Ovpub_AlarmMgr_TimerStart(kOvTimerStopwatch, 0, 100, false, true), kov_ok);
    // Time for expiries at about 100, 200, 300 and 400 ms, of which only the first may send a
    // notice.
    serve_for(450);
    EXPECT_EQ(expiries().size(), 1u);
    OvTimerInfo running = info(kOvTimerStopwatch);
    EXPECT_EQ(running.state, kOvTimerRunning);
    // Rolled over: without it 450 ms would have passed. The bound leaves room for a machine that
    // holds the service loop back for a while.
    EXPECT_LT(running.elapsed_ms, 400u);
    EXPECT_EQ(running.notify, 0);
    EXPECT_TRUE(Ov_Vos_TimerIsActive(Ov_AlarmMgr_GetState()->countdown_timers[1]));
    // A rolling timer never ends by itself and would keep posting to the service queue during
    // later tests.
    ASSERT_EQ(TimerStopInternal(kOvTimerStopwatch), kov_ok);
    EXPECT_EQ(info(kOvTimerStopwatch).state, kOvTimerStopped);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ov_AlarmMgr_GetState()->countdown_timers[1]));
}

TEST(Countdown, APausedTimerKeepsItsElapsedTimeAndResumesWithTheRest) {
    ASSERT_EQ(Ovpub_AlarmMgr_TimerStart(kOvTimerCountdown, 25000, 60000, true, false), kov_ok);
    ASSERT_EQ(Ovpub_AlarmMgr_TimerPause(kOvTimerCountdown), kov_ok);
    OvTimerInfo paused = info(kOvTimerCountdown);
    EXPECT_EQ(paused.state, kOvTimerPaused);
    // Nearly nothing passes between the start and the pause; a busy machine may still stall.
    EXPECT_NEAR((double)paused.elapsed_ms, 25000, 2000);
    EXPECT_FALSE(Ov_Vos_TimerIsActive(Ov_AlarmMgr_GetState()->countdown_timers[0]));
    EXPECT_EQ(Ovpub_AlarmMgr_TimerPause(kOvTimerCountdown), kov_invalid_handle);

    ASSERT_EQ(ReprogramTimerInternal(kOvTimerCountdown), kov_ok);
    uint32_t timer = Ov_AlarmMgr_GetState()->countdown_timers[0];
    ASSERT_TRUE(Ov_Vos_TimerIsActive(timer));
    // The cast makes an expiry that has already passed show as a negative number instead of a huge
    // one.
    int32_t left = (int32_t)(Ov_Vos_TimerGetExpiry(timer) - Ov_Vos_TimeGetMs());
    // 60000 ms less the 25000 ms already elapsed leaves 35000 ms.
    EXPECT_NEAR(left, 35000, 2000);
    // Only a paused timer can be resumed; this one is running again, so the call is refused just
    // as the second pause was.
    EXPECT_EQ(ReprogramTimerInternal(kOvTimerCountdown), kov_invalid_handle);
    ASSERT_EQ(TimerStopInternal(kOvTimerCountdown), kov_ok);
}

TEST(Countdown, BadArgumentsAndTheCurrentTimer) {
    // An elapsed time equal to the duration leaves nothing to run and is refused.
    EXPECT_EQ(Ovpub_AlarmMgr_TimerStart(kOvTimerCountdown, 60000, 60000, true, true),
              kov_invalid_param);
    EXPECT_EQ(Ovpub_AlarmMgr_TimerStart(2, 0, 60000, true, true), kov_invalid_param);
    // 0x80000000 is one more than the largest signed 32-bit value.
    EXPECT_EQ(Ovpub_AlarmMgr_TimerStart(kOvTimerCountdown, 0, 0x80000000u, true, true),
              kov_invalid_param);
    EXPECT_EQ(Ovpub_AlarmMgr_TimerPause(2), kov_invalid_param);
    EXPECT_EQ(TimerStopInternal(2), kov_invalid_param);
    EXPECT_EQ(Ovpub_AlarmMgr_TimerGetInfo(kOvTimerCountdown, nullptr), kov_invalid_param);
    EXPECT_EQ(Ovpub_AlarmMgr_TimerSetCurrent(2), kov_invalid_param);
    ASSERT_EQ(Ovpub_AlarmMgr_TimerSetCurrent(kOvTimerStopwatch), kov_ok);
    EXPECT_EQ(Ovpub_AlarmMgr_TimerGetCurrent(), kOvTimerStopwatch);
    OvTimerInfo current = {};
    ASSERT_EQ(Ovpub_AlarmMgr_TimerGetCurrentInfo(&current), kov_ok);
    EXPECT_EQ(current.index, kOvTimerStopwatch);
    EXPECT_STREQ(Ov_Countdown_TimerName(kOvTimerStopwatch), "Stopwatch");
    // Nothing in this test starts or stops the stopwatch, so the name relies on the rolling test
    // having left it stopped.
    EXPECT_STREQ(Ov_Countdown_StateName(current.state), "Stopped");
}

// Window manager display states: the messages of every transition, refused double requests,
// the repaint on wake-up, latency marks and the slide's easing.
#include "gui_test_support.h"

#include <atomic>
#include <string>

#include "gui/ov_gui_hooks.h"

using guitest::drain_wm;

namespace {

constexpr WM_Rect kFull = {0, 0, 300, 300};
enum Target { kOn, kOff, kAod };

// Makes the request that belongs to a target. An accepted request waits until
// Ov_WM_CompleteDisplayTransition has carried it out, so it must not be called from the thread
// that is to complete it.
eOvStatus prv_request(Target target) {
    switch (target) {
    case kOn:
        return Ov_WM_DisplayOn();
    case kOff:
        return Ov_WM_DisplayOff();
    default:
        return Ov_WM_EnterAod();
    }
}

// Fixture with one visible window on its own queue. The messages from creating and showing it are
// drained in SetUp, so a test sees those of its display transitions alone. The display starts out
// on.
class WmDisplay : public guitest::WmTest {
  protected:
    void SetUp() override {
        WmTest::SetUp();
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("WinQ", 20, 32);
        window_ = make_window("w", kFull, queue_);
        ASSERT_EQ(Ov_WM_SetWindowVisible(window_, true, false), kov_ok);
        drain_wm(queue_);
    }
    void TearDown() override {
        WmTest::TearDown();
        Ov_Vos_MsgQueueDelete(queue_);
    }
    // Asks for the transition on a service thread while this thread plays the GUI loop.
    eOvStatus transition(Target target) {
        // The job lives on this stack while the other thread writes to it. That works because this
        // method does not return before done is set.
        struct Job {
            Target target;
            std::atomic<bool> done{false};
            std::atomic<uint32_t> status{0};
        } job;
        job.target = target;
        static sOvVosThreadDesc desc = {0, "Requester", nullptr, 1024, 14, 112, 1};
        desc.entry = [](void *argument) {
            Job *j = (Job *)argument;
            j->status = prv_request(j->target);
            // Must be the last access to the job: as soon as done is seen, the waiting method may
            // return and the job is gone. The status is stored before it for the same reason.
            j->done = true;
        };
        EXPECT_EQ(Ov_Vos_ThreadCreate(&desc, &job, nullptr), kov_ok);
        // Completes whatever has been requested by now. The request may arrive after several
        // rounds, and the sleep gives the other thread time to make it.
        while (!job.done) {
            Ov_WM_CompleteDisplayTransition();
            Ov_Vos_ThreadSleep(1);
        }
        return (eOvStatus)job.status.load();
    }
    // Takes the types out of the queue in the order of arrival. Each call empties the queue, so
    // the next one returns the messages of the next transition.
    std::vector<int32_t> messages() {
        std::vector<int32_t> out;
        for (const WM_Message &m : drain_wm(queue_)) out.push_back(m.type);
        return out;
    }
    uint32_t queue_ = 0;
    int32_t window_ = 0;
};

TEST_F(WmDisplay, EachTransitionSendsItsMessages) {
    struct Step {
        Target target;
        std::vector<int32_t> expected;
        bool on, aod;
    };
    // The steps build on each other, each starting in the state the previous one left, so their
    // order matters. kAod appears from both sides: from on, the window is first hidden; from off,
    // it is hidden already and gets kWmMsgAodEnter alone.
    const Step steps[] = {
        {kOff, {kWmMsgHidden}, false, false},
        {kOn, {kWmMsgShown}, true, false},
        {kAod, {kWmMsgHidden, kWmMsgAodEnter}, false, true},
        {kOn, {kWmMsgAodLeave, kWmMsgShown}, true, false},
        {kAod, {kWmMsgHidden, kWmMsgAodEnter}, false, true},
        {kOff, {kWmMsgAodLeave, kWmMsgHidden}, false, false},
        {kAod, {kWmMsgAodEnter}, false, true},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(transition(s.target), kov_ok) << s.target;
        EXPECT_EQ(messages(), s.expected) << s.target;
        EXPECT_EQ(Ov_WM_IsDisplayOn(), s.on);
        EXPECT_EQ(Ov_WM_IsAodActive(), s.aod);
    }
    // A request for the current state is refused with 15 and sends nothing.
    EXPECT_EQ(transition(kAod), 15u) << "already there";
    EXPECT_TRUE(messages().empty());
}

TEST_F(WmDisplay, TurningTheDisplayOnRepaintsEverything) {
    ASSERT_EQ(transition(kOff), kov_ok);
    // Removes the marks left from before, so that those found after kOn come from the wake-up.
    for (WM_Window *w = g_wm.desktop; w; w = w->next) w->flags &= (uint8_t)~kWmFlagDirty;
    g_wm.dirtyCount = 0;
    ASSERT_EQ(transition(kOn), kov_ok);
    EXPECT_TRUE(g_wm.desktop->flags & kWmFlagDirty);
    EXPECT_TRUE(WM_Resolve(window_)->flags & kWmFlagDirty);
    // The dirty area spans the window's full width of 300, not a part of it.
    EXPECT_EQ(WM_Resolve(window_)->dirty.w, 300);
}

TEST_F(WmDisplay, ASecondRequestOfTheSameKindIsRefusedNotFatal) {
    // Nobody completes transitions: the first request waits, the second is refused at once.
    std::atomic<bool> first_done{false};
    // The thread's entry is a plain function pointer, so the lambda cannot capture first_done. A
    // static pointer can be used without a capture.
    static std::atomic<bool> *s_done;
    s_done = &first_done;
    static sOvVosThreadDesc desc = {0, "First", nullptr, 1024, 14, 112, 1};
    desc.entry = [](void *) {
        Ov_WM_DisplayOff();
        s_done->store(true);
    };
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, nullptr, nullptr), kov_ok);
    while (!g_wm.offRequested) Ov_Vos_ThreadSleep(1);
    eOvStatus second = kov_ok;
    // Runs on the thread that completes transitions further down. If this request waited like the
    // first one, the test would hang here, so reaching the next line shows that it was refused at
    // once.
    guitest::run_as(kOvAppIdSystem, [&] { second = Ov_WM_DisplayOff(); });
    EXPECT_EQ(second, kov_not_ready);
    // The refusal leaves the first request in place; it is completed now and its thread can end
    // before first_done goes away.
    while (!first_done) {
        Ov_WM_CompleteDisplayTransition();
        Ov_Vos_ThreadSleep(1);
    }
    EXPECT_FALSE(Ov_WM_IsDisplayOn());
}

TEST_F(WmDisplay, LatencyMarksStartASequenceAtAWakeSource) {
    uint32_t marks[14];
    // With true the marks are cleared after they are read, which starts the test from nothing;
    // with false they stay.
    Ov_WM_GetLatencyMarks(marks, true);
    Ov_WM_RecordLatencyMark(4);
    Ov_WM_RecordLatencyMark(6);
    Ov_WM_RecordLatencyMark(7);
    Ov_WM_GetLatencyMarks(marks, false);
    // Kept to compare with after mark 7 is recorded again: the first time counts until the marks
    // are cleared.
    uint32_t first7 = marks[7];
    EXPECT_NE(marks[4], 0u);
    EXPECT_NE(marks[6], 0u) << "a button after wrist-up keeps mark 4 and adds 6";
    Ov_WM_RecordLatencyMark(7);
    Ov_WM_GetLatencyMarks(marks, true);
    EXPECT_EQ(marks[7], first7) << "recorded once per sequence";
    Ov_WM_RecordLatencyMark(6);
    Ov_WM_GetLatencyMarks(marks, false);
    // Since the clearing read above, 6 alone has been recorded, so mark 4 stays 0.
    EXPECT_EQ(marks[4], 0u);
    EXPECT_NE(marks[6], 0u);
}

// The wake events the console simulates: each records its latency mark and tells the display
// or idle service through the GUI's hooks.
std::vector<std::string> s_told;

TEST_F(WmDisplay, SimulatedWakeEventsMarkTheirLatencyAndTellTheServices) {
    // The hooks are plain function pointers, so the lambdas capture nothing and report through
    // s_told. The table is static, so it outlives the time it is installed.
    static const sOvGuiHooks hooks = [] {
        sOvGuiHooks h = {};
        h.display_quickview_pre_flip = [] { s_told.push_back("quick view"); };
        h.idle_wrist_up = [] { s_told.push_back("wrist up"); };
        h.idle_wrist_down = [] { s_told.push_back("wrist down"); };
        h.idle_double_tap = [] { s_told.push_back("double tap"); };
        return h;
    }();
    // The hooks are global; the earlier table is put back at the end so that other tests do not
    // call these.
    const sOvGuiHooks *before = Ov_Gui_GetHooks();
    Ov_Gui_SetHooks(&hooks);
    s_told.clear();
    uint32_t marks[14];
    Ov_WM_GetLatencyMarks(marks, true);
    Ov_WM_SimulateWakeEvent(kWmWakeGeneric);
    Ov_WM_GetLatencyMarks(marks, false);
    EXPECT_NE(marks[0], 0u) << "a generic wake event records mark 0";
    EXPECT_TRUE(s_told.empty());
    uint32_t generic = marks[0];
    // A quick view after it keeps mark 0 and copies it into mark 1.
    Ov_WM_SimulateWakeEvent(kWmWakeQuickView);
    Ov_WM_GetLatencyMarks(marks, false);
    EXPECT_EQ(marks[0], generic);
    // Mark 3 is the quick view's own, while mark 1 holds the time of the generic event that came
    // before it.
    EXPECT_NE(marks[3], 0u);
    EXPECT_EQ(marks[1], generic);
    Ov_WM_SimulateWakeEvent(kWmWakeWristUp);
    Ov_WM_SimulateWakeEvent(kWmWakeWristDown);
    Ov_WM_GetLatencyMarks(marks, true);
    EXPECT_NE(marks[4], 0u);
    EXPECT_NE(marks[5], 0u);
    // The wrist events take the earlier time along too: mark 2 is a copy of mark 0. The read above
    // cleared all marks for the next check.
    EXPECT_EQ(marks[2], generic);
    // A double tap marks nothing; other kinds do nothing at all.
    Ov_WM_SimulateWakeEvent(kWmWakeDoubleTap);
    Ov_WM_SimulateWakeEvent(0);
    Ov_WM_SimulateWakeEvent(6);
    Ov_WM_GetLatencyMarks(marks, true);
    for (uint32_t mark : marks) EXPECT_EQ(mark, 0u);
    // The generic event and the kinds 0 and 6 leave no entry, and the other four appear once each
    // in the order of the calls.
    EXPECT_EQ(s_told,
              (std::vector<std::string>{"quick view", "wrist up", "wrist down", "double tap"}));
    Ov_Gui_SetHooks(before);
}

TEST(WmSlideEase, TheWindowSlidesDownOnTheCurve) {
    // Progress and the resulting offset over 300 pixels. The slide is slow at both ends and fast
    // in the middle: the quarters cover 44, 180, 63 and 13 pixels. The cast cuts off the fraction,
    // so 300 at 0.99995 needs a curve value that has reached 1; 0.9999 would give 299 and leave
    // the window one pixel short.
    const std::pair<float, int> cases[] = {{0.25f, 44}, {0.5f, 224}, {0.75f, 287}, {0.99995f, 300}};
    for (const auto &c : cases) EXPECT_EQ((int16_t)(300.0f * WM_SlideEase(c.first)), c.second);
    EXPECT_EQ(WM_SlideEase(0.0f), 0.0f);
}

} // namespace

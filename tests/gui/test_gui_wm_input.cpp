// Window manager input: the touch merge table, touch capture and monitoring, the button cycle,
// the press owner and the held mask.
#include "gui_test_support.h"

#include <atomic>
#include <thread>

#include "host/ov_service_sdl.h"

using guitest::Responder;

namespace {

// Default rectangle of shown(), large enough that the touch points used with it lie inside the
// window.
constexpr WM_Rect kFull = {0, 0, 300, 300};
// The phase fills the two bits of 0x6000 and kUp sets both, so a phase has to be masked out and
// compared whole: testing the 0x2000 bit alone would take an up for a down.
constexpr uint16_t kDown = 0x2000, kMove = 0x4000, kUp = 0x6000;

// Packs the finger from bit 8 upwards, below the phase: a down of finger 1 is 0x2000 | 0x100 =
// 0x2100. A finger of 0x20 or more would run into the phase bits. The tests tell samples apart by
// x, so y is fixed.
WM_TouchRecord rec(uint16_t phase, int16_t x, uint16_t finger = 1) {
    WM_TouchRecord r = {};
    r.flags = (uint16_t)(phase | (finger << 8));
    r.x = x;
    r.y = 10;
    return r;
}

struct MergeCase {
    const char *name;
    std::vector<WM_TouchRecord> samples;
    std::vector<std::pair<uint16_t, int16_t>> expected; // phase, x
};

// Feeds each case's samples into an empty group, as if no frame came between them, and compares
// what is left. With down 1, move 2, move 3 the second move overwrites the first, leaving down 1
// and move 3.
TEST(WmTouchMerge, SamplesBetweenFramesMergeIntoAtMostTwo) {
    const MergeCase cases[] = {
        {"moves collapse to the latest",
         {rec(kMove, 1), rec(kMove, 2), rec(kMove, 3)},
         {{kMove, 3}}},
        {"down then up are both kept", {rec(kDown, 1), rec(kUp, 2)}, {{kDown, 1}, {kUp, 2}}},
        {"a move then an up keep only the up", {rec(kMove, 1), rec(kUp, 2)}, {{kUp, 2}}},
        {"a lost up: the move becomes an up",
         {rec(kMove, 1), rec(kDown, 2)},
         {{kUp, 1}, {kDown, 2}}},
        {"a lost down: the move becomes a down",
         {rec(kUp, 1), rec(kMove, 2)},
         {{kUp, 1}, {kDown, 2}}},
        {"moves after a down collapse",
         {rec(kDown, 1), rec(kMove, 2), rec(kMove, 3)},
         {{kDown, 1}, {kMove, 3}}},
        {"an up after down and move replaces the move",
         {rec(kDown, 1), rec(kMove, 2), rec(kUp, 3)},
         {{kDown, 1}, {kUp, 3}}},
        {"a second finger is ignored",
         {rec(kDown, 1, 1), rec(kMove, 5, 2), rec(kMove, 2, 1)},
         {{kDown, 1}, {kMove, 2}}},
    };
    for (const MergeCase &c : cases) {
        // The tracked finger is global and outlives the group, so it is put back before each case;
        // otherwise the finger of the case before could decide which samples count.
        g_wm.trackedFinger = 128;
        WM_TouchGroup group = {};
        bool first = true;
        for (const WM_TouchRecord &r : c.samples) {
            bool started = WM_TouchRecordInsert(&group, &r, 0, 0, 0);
            // The insert returns true just for the sample that starts the group. Later ones return
            // false, whether they are added, merged or ignored as a second finger.
            EXPECT_EQ(started, first) << c.name;
            first = false;
        }
        // Asserted, not expected, because the loop below indexes the entries by the expected
        // count.
        ASSERT_EQ(group.count, c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); i++) {
            // The mask drops the finger bits, so 0x2100 compares as 0x2000.
            EXPECT_EQ(group.entries[i].flags & 0x6000, c.expected[i].first) << c.name << " " << i;
            EXPECT_EQ(group.entries[i].x, c.expected[i].second) << c.name << " " << i;
        }
    }
}

// The test thread plays the GUI thread: injected input stays gathered until the test calls
// frame(), so a test decides which samples fall between two frames.
class WmInput : public guitest::WmTest {
  protected:
    // A shown full-screen window owned by a responder.
    int32_t shown(Responder &r, WM_Rect rect = kFull) {
        int32_t w = make_window("w", rect, r.queue());
        EXPECT_EQ(Ov_WM_SetWindowVisible(w, true, false), kov_ok);
        return w;
    }
    // What the GUI thread does at frame time.
    void frame() {
        // Receives with a zero time-out, so the loop ends at the first empty read and the frame
        // never blocks.
        for (;;) {
            guitest::Received r = guitest::receive(gui_, 0);
            if (r.status != kov_ok) break;
            Ov_WM_ProcessMessage(r.type, r.subtype, r.value, r.payload);
        }
        // Gathered touches go out before pending buttons, and both after the queued messages have
        // been handled.
        WM_ProcessTouchGroup();
        WM_ProcessButtons();
    }
    static std::vector<int32_t> types(const std::vector<Responder::Got> &got) {
        std::vector<int32_t> out;
        for (const Responder::Got &g : got) out.push_back(g.type);
        return out;
    }
};

// Follows one finger through three frames. The down makes the window the capture window, the two
// moves merge into the later one, and the up is delivered before the capture is dropped.
TEST_F(WmInput, ADownCapturesAndTheRestFollowsTheCaptureWindow) {
    Responder app(kOvAppIdSystem, kWmInputTaken);
    shown(app);
    Ov_WM_InjectTouch(kOvWmTouchDown, 50, 60, 1);
    frame();
    Ov_WM_InjectTouch(kOvWmTouchMove, 51, 61, 2);
    Ov_WM_InjectTouch(kOvWmTouchMove, 52, 62, 3);
    frame();
    Ov_WM_InjectTouch(kOvWmTouchUp, 53, 63, 4);
    frame();
    std::vector<Responder::Got> got = app.got(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].word1, kOvWmTouchDown);
    // x travels in the low half and y in the high half: 50 and 60 make 0x003C0032.
    EXPECT_EQ(got[0].word0, (uint32_t)(50 | (60 << 16)));
    EXPECT_EQ(got[1].word1, kOvWmTouchMove);
    EXPECT_EQ(got[1].word0, (uint32_t)(52 | (62 << 16))) << "two moves, one message";
    EXPECT_EQ(got[2].word1, kOvWmTouchUp);
    EXPECT_EQ(g_wm.touchCaptureWin, nullptr);
}

struct RoomCase {
    const char *name;
    std::vector<uint32_t> before; // kinds injected, not yet taken
    uint32_t kind;
    bool room;
};

// An injector waits until its touch can join the samples being gathered without merging one
// away: every sample it hands in reaches the windows, however seldom the GUI thread takes them.
TEST_F(WmInput, AnInjectorWaitsUntilTheSamplesBeforeItAreTaken) {
    Responder app(kOvAppIdSystem, kWmInputTaken);
    shown(app);
    const RoomCase cases[] = {
        {"nothing gathered", {}, kOvWmTouchDown, true},
        {"a move after a press", {kOvWmTouchDown}, kOvWmTouchMove, true},
        {"a release after a press", {kOvWmTouchDown}, kOvWmTouchUp, true},
        {"a second press", {kOvWmTouchDown}, kOvWmTouchDown, false},
        {"a move after a move", {kOvWmTouchDown, kOvWmTouchMove}, kOvWmTouchMove, false},
        {"a release after a move", {kOvWmTouchDown, kOvWmTouchMove}, kOvWmTouchUp, false},
        {"a press after a release", {kOvWmTouchDown, kOvWmTouchUp}, kOvWmTouchDown, false},
    };
    for (const RoomCase &c : cases) {
        // No frame runs between these, so they are all still gathered when room is asked for.
        for (uint32_t kind : c.before) Ov_WM_InjectTouch(kind, 50, 60, 1);
        // A zero time-out turns the wait into a plain question. After a press and a move both
        // places are taken, so another move would merge into the first and the answer is
        // kov_timeout; after a press alone a move still fits.
        EXPECT_EQ(Ov_WM_WaitTouchRoom(c.kind, 0), c.room ? kov_ok : kov_timeout) << c.name;
        frame();
        EXPECT_EQ(Ov_WM_WaitTouchRoom(c.kind, 0), kov_ok) << c.name << ", once taken";
        // The kind asked about is never injected itself. This release ends a press the case left
        // open, so the next case starts with nothing held and nothing gathered.
        Ov_WM_InjectTouch(kOvWmTouchUp, 50, 60, 2);
        frame();
    }
    app.got(8);

    // A waiting injector goes on when the GUI thread takes the samples.
    Ov_WM_InjectTouch(kOvWmTouchDown, 50, 60, 1);
    // Press and move fill the group, so the move the injector thread asks about has no room until
    // the frame below.
    Ov_WM_InjectTouch(kOvWmTouchMove, 51, 61, 2);
    std::atomic<int> waited{-1};
    // Either order of the two threads passes: if the frame runs first, the injector finds room at
    // once; if not, the frame has to wake it. The long time-out keeps a slow machine from failing
    // the test.
    std::thread injector([&] { waited = (int)Ov_WM_WaitTouchRoom(kOvWmTouchMove, 60000); });
    frame();
    // Joined before the result is read, and before the release is injected, so the wait cannot see
    // that later sample.
    injector.join();
    EXPECT_EQ(waited.load(), (int)kov_ok);
    Ov_WM_InjectTouch(kOvWmTouchUp, 52, 62, 3);
    frame();
}

// The front window's monitor answer lets the touch go on to the window behind, which takes it.
// Both then get the move as well, though only one of them captures.
TEST_F(WmInput, AMonitorSeesTheTouchWhileTheWindowBehindCaptures) {
    Responder back(kOvAppIdSystem, kWmInputTaken);
    Responder front(kOvAppIdSystem, kWmInputMonitor);
    shown(back);
    shown(front);
    Ov_WM_InjectTouch(kOvWmTouchDown, 10, 10, 1);
    frame();
    Ov_WM_InjectTouch(kOvWmTouchMove, 20, 20, 2);
    frame();
    EXPECT_EQ(types(front.got(2)), (std::vector<int32_t>{kWmMsgTouch, kWmMsgTouch}));
    EXPECT_EQ(types(back.got(2)), (std::vector<int32_t>{kWmMsgTouch, kWmMsgTouch}));
}

// The touch at 200, 200 misses the 100 by 100 window, so the desktop captures it and no window is
// asked.
TEST_F(WmInput, AnUntakenTouchEndsAtTheDesktop) {
    Responder app(kOvAppIdSystem, kWmInputNotTaken);
    shown(app, {0, 0, 100, 100});
    Ov_WM_InjectTouch(kOvWmTouchDown, 200, 200, 1);
    frame();
    EXPECT_TRUE(app.got().empty()) << "the point lies outside the window";
    EXPECT_EQ(g_wm.touchCaptureWin, g_wm.desktop);
}

TEST_F(WmInput, AShortPressIsDeliveredInCycleOrderInOnePass) {
    Responder app(kOvAppIdSystem, kWmInputTaken);
    shown(app);
    // A button event carries the button in its low bits and the event above them: 0x08 | 1 is
    // event 0x08 of button 1. All three come before a frame, so they wait together in pending[1].
    WM_ButtonCallback(0x08 | 1);
    WM_ButtonCallback(0x20 | 1);
    WM_ButtonCallback(0x40 | 1);
    frame();
    std::vector<Responder::Got> got = app.got();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].word0, 0x09u);
    EXPECT_EQ(got[1].word0, 0x21u);
    EXPECT_EQ(got[2].word0, 0x41u);
    EXPECT_EQ(g_wm.pending[1], 0u);
    EXPECT_EQ(g_wm.pressOwner[1], nullptr) << "forgotten after the release";
}

// The front window declines the press, so the one behind takes it and becomes the press owner. The
// front one then takes the release, which would normally end its way there, yet the owner must get
// it too.
TEST_F(WmInput, TheReleaseReachesThePressOwnerThatAWindowInFrontHides) {
    Responder back(kOvAppIdSystem, kWmInputTaken);
    Responder front(kOvAppIdSystem, kWmInputNotTaken);
    shown(back);
    shown(front);
    WM_ButtonCallback(0x08);
    frame();
    // Reading also removes the press messages, so the counts further down cover the release alone.
    EXPECT_EQ(front.got().size(), 1u);
    EXPECT_EQ(back.got().size(), 1u);
    front.set_result(kWmInputTaken);
    WM_ButtonCallback(0x40);
    frame();
    EXPECT_EQ(front.got().size(), 1u);
    std::vector<Responder::Got> owner = back.got();
    ASSERT_EQ(owner.size(), 1u) << "the press owner still gets its release";
    EXPECT_EQ(owner[0].word0, 0x40u);
}

TEST_F(WmInput, AChordSetsTheChordBitAndReleasingClearsTheMask) {
    Responder app(kOvAppIdSystem, kWmInputTaken);
    shown(app);
    WM_ButtonCallback(0x08 | 0);
    WM_ButtonCallback(0x08 | 1);
    // Checked before any frame: the callback itself updates the mask. Button 0 gives 0x1, button 1
    // gives 0x2, and holding both adds 0x4.
    EXPECT_EQ(g_wm.heldMask, 0x1u | 0x2u | 0x4u);
    frame();
    std::vector<Responder::Got> got = app.got();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].word1 & 0xFFFFu, 0x7u) << "the held mask travels with the message";
    WM_ButtonCallback(0x40 | 0);
    WM_ButtonCallback(0x40 | 1);
    frame();
    EXPECT_EQ(g_wm.heldMask, 0u);
}

TEST_F(WmInput, AButtonEventIsClaimedThroughItsOverrideByteOfButtonZeroOrTwo) {
    Ov_WM_SetButtonEventOverride(1, 0, 0x20);
    Ov_WM_SetButtonEventOverride(1, 2, 0x08);
    struct Case {
        uint32_t button, event;
        bool claimed;
    } cases[] = {{0, 0x20, true},  {0, 0x08, false}, {2, 0x08, true},
                 {2, 0x40, false}, {1, 0x20, false}, {0, 0x10, false}};
    for (const Case &c : cases) {
        // Starts from the opposite of the expected answer, so a call that leaves the output
        // untouched fails.
        bool claimed = !c.claimed;
        EXPECT_EQ(Ov_WM_IsButtonClaimed(&claimed, c.button, c.event), kov_ok);
        EXPECT_EQ(claimed, c.claimed) << "button " << c.button << " event " << c.event;
    }
    Ov_WM_ClearButtonEventOverrides();
    bool claimed = true;
    Ov_WM_IsButtonClaimed(&claimed, 0, 0x20);
    EXPECT_FALSE(claimed) << "cleared when an app ends";
}

TEST_F(WmInput, ButtonEventOverridesKeepOneByteEach) {
    EXPECT_EQ(Ov_WM_SetButtonEventOverride(7, 2, 0x40), kov_ok);
    EXPECT_EQ(Ov_WM_SetButtonEventOverride(9, 2, 0x10), kov_ok);
    uint8_t v = 0;
    Ov_WM_GetButtonEventOverride(&v, 2, 0x40);
    EXPECT_EQ(v, 7);
    // v still holds 7 here, so reading 0 shows that the getter writes a zero for an event without
    // a byte, although setting it returned kov_ok.
    Ov_WM_GetButtonEventOverride(&v, 2, 0x10);
    EXPECT_EQ(v, 0) << "a long press has no byte";
    Ov_WM_ClearButtonEventOverrides();
    Ov_WM_GetButtonEventOverride(&v, 2, 0x40);
    EXPECT_EQ(v, 0);
}

} // namespace

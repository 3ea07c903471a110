// The pointer path end to end: taps, long presses and the move tolerance as the widget sees
// them, pointer grabs and press cancellation.
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;
using livetest::widget_events;

class EventPointer : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(open("dispatch.gui"), 0);
        widget_events().clear();
    }
    // Presses, moves, releases and long presses as "code/phase".
    std::vector<std::string> gestures() {
        std::vector<std::string> out;
        for (const livetest::Seen &s : widget_events()) {
            if (s.code == 5 || s.code == 6 || s.code == 7 || s.code == 10 || s.code == 11)
                out.push_back(std::to_string(s.code) + "/" + std::to_string(s.a3));
        }
        return out;
    }
};

struct Gesture {
    const char *name;
    int move_x;  // drag to (10 + move_x, 10) right after the press (0: no move)
    int hold_ms; // time between press and release
    std::vector<std::string> expected;
};

TEST_F(EventPointer, TapLongPressAndMoveTolerance) {
    const Gesture cases[] = {
        {"tap", 0, 100, {"6/1", "7/1", "10/1"}},
        {"released just before the deadline", 0, 490, {"6/1", "7/1", "10/1"}},
        {"held still", 0, 600, {"6/1", "7/1", "11/6", "11/7"}},
        {"moved 10 pixels and held", 10, 600, {"6/1", "5/1", "7/1", "11/6", "11/7"}},
        {"moved 11 pixels and held", 11, 600, {"6/1", "5/1", "7/1", "10/1"}},
    };
    for (const Gesture &g : cases) {
        widget_events().clear();
        down(10, 10);
        if (g.move_x) drag(10 + g.move_x, 10);
        advance(g.hold_ms);
        up(10 + g.move_x, 10);
        advance(20);
        EXPECT_EQ(gestures(), g.expected) << g.name;
    }
}

int s_grab_calls = 0;
std::vector<int32_t> s_grab_codes;
int prv_grab(svgml *, int32_t, void *, int64_t, int32_t code, intptr_t, intptr_t, intptr_t) {
    s_grab_calls++;
    s_grab_codes.push_back(code);
    return 0;
}

TEST_F(EventPointer, GrabsTakeThePointerUntilReleased) {
    int32_t outer = find("outer");
    s_grab_calls = 0;
    s_grab_codes.clear();
    for (int i = 0; i < 10; i++) ASSERT_EQ(push_event_grab(view, outer, nullptr, prv_grab), 0);
    EXPECT_EQ(push_event_grab(view, outer, nullptr, prv_grab), 22);
    down(10, 10);
    drag(12, 10);
    up(12, 10);
    // The first grab takes each event and does not pass it on.
    EXPECT_EQ(s_grab_codes, (std::vector<int32_t>{6, 5, 7}));
    EXPECT_TRUE(widget_events().empty());
    pop_view_grabs(view);
    EXPECT_EQ(pop_event_grab(view, outer), 22);
    tap(10, 10);
    EXPECT_FALSE(gestures().empty());
}

TEST_F(EventPointer, CancellingAPressEndsItWithoutAClick) {
    down(10, 10);
    cancel_pointer_press(view);
    up(10, 10);
    EXPECT_EQ(gestures(), (std::vector<std::string>{"6/1", "7/-2147483648"}));
    // After a fired long press the cancel sends the long-press release.
    widget_events().clear();
    down(10, 10);
    advance(600);
    cancel_pointer_press(view);
    up(10, 10);
    EXPECT_EQ(gestures(), (std::vector<std::string>{"6/1", "7/1", "11/6", "11/7"}));
}

TEST_F(EventPointer, PointerVelocityFromTheSamples) {
    int32_t vx = -1, vy = -1;
    down(0, 0);
    get_pointer_velocity(view, &vx, &vy);
    EXPECT_EQ(vx, 0); // all samples at one time
    EXPECT_EQ(vy, 0);
    for (int i = 1; i <= 4; i++) {
        advance(10);
        drag(i * 10, 0);
    }
    get_pointer_velocity(view, &vx, &vy);
    // 30 pixels in 30 ms between the oldest and the newest sample.
    EXPECT_EQ(vx, 1024);
    EXPECT_EQ(vy, 0);
    up(40, 0);

    // A busy app gets to samples late and all at once: their speed is the one they were taken
    // at, 10 ms apart, not the pace at which the app handled them.
    uint32_t taken = now();
    advance(500);
    Ov_Gui_Glue_PointerDownOrDrag(instance, taken, 0, 0);
    for (int i = 1; i <= 4; i++)
        Ov_Gui_Glue_PointerDownOrDrag(instance, taken + 10 * (uint32_t)i, 0, i * 20);
    get_pointer_velocity(view, &vx, &vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 2048);
    Ov_Gui_Glue_PointerUp(instance, taken + 40, 0, 80);
}

} // namespace

// Input translation and the frame-tick rule: real SDL events pushed into the running event loop,
// and the touches, button presses, keys, pointer positions and frame ticks that come out.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/ov_service_sdl.h"
#include "host/sdl_test_support.h"

namespace {

ovtest::Recorder s_recorder;

void prv_button(uint32_t index, uint8_t state) {
    s_recorder.add({'b', index, state});
}

using ovtest::Event;
using namespace std::chrono_literals;

void prv_touch(WM_TouchRecord *record, uint32_t cover, uint32_t value, uint32_t) {
    EXPECT_EQ(cover, 0u);
    EXPECT_EQ(value, 0u);
    // Nothing but the phase, x and y is ever written.
    EXPECT_EQ(record->flags & ~kOvTouchPhaseMask, 0);
    EXPECT_EQ(record->spare[0] | record->spare[1] | record->extra, 0);
    s_recorder.add(
        {'t', record->flags, (uint32_t)(int32_t)record->x, (uint32_t)(int32_t)record->y});
}

void prv_key(uint32_t kind, uint32_t code, uint32_t modifiers) {
    s_recorder.add({'k', kind, code, modifiers});
}

uint32_t prv_pointer(uint32_t, uint16_t x, uint16_t y) {
    s_recorder.add({'p', x, y});
    return 0;
}

void prv_tick(uint32_t flags) {
    s_recorder.add({'f', flags});
}

class LoopEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(ovtest::window_loop_start(), 0u);
        Ov_ServiceSdl_RegisterTouchCallback(prv_touch);
        Ov_ServiceSdl_RegisterKeyCallback(prv_key);
        Ov_ServiceSdl_RegisterPointerCallback(prv_pointer);
        ovtest::set_button_observer(prv_button);
    }
    void TearDown() override { ovtest::window_loop_stop(); }
};
::testing::Environment *const s_environment =
    ::testing::AddGlobalTestEnvironment(new LoopEnvironment);

Event touch(uint16_t phase, int32_t x, int32_t y) {
    return {'t', phase, (uint32_t)x, (uint32_t)y};
}
Event key(uint32_t kind, uint32_t code, uint32_t modifiers) {
    return {'k', kind, code, modifiers};
}
Event pointer(uint32_t x, uint32_t y) {
    return {'p', x, y};
}

bool same(const Event &a, const Event &b) {
    return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c;
}

// Every event that is not a frame tick.
std::vector<Event> input_events() {
    std::vector<Event> out;
    for (const Event &event : s_recorder.events()) {
        if (event.kind != 'f') out.push_back(event);
    }
    return out;
}

void expect_sequence(const std::vector<Event> &want) {
    std::vector<Event> got = input_events();
    std::string all;
    for (const Event &e : got)
        all += std::string(1, e.kind) + " " + std::to_string(e.a) + " " + std::to_string(e.b) +
               " " + std::to_string(e.c) + "\n";
    ASSERT_EQ(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_TRUE(same(got[i], want[i]))
            << "event " << i << ": got " << got[i].kind << " " << got[i].a << " " << got[i].b << " "
            << got[i].c << ", want " << want[i].kind << " " << want[i].a << " " << want[i].b << " "
            << want[i].c;
    }
}

// A key the loop hands out last, so that everything pushed before it has been handled.
constexpr SDL_Keycode kSentinel = SDLK_F12;
const Event kSentinelDown = {'k', kOvKeyKindDown, (uint32_t)kSentinel, 0};

void push_with_sentinel(std::vector<SDL_Event> events) {
    auto is_sentinel = [](const Event &e) { return same(e, kSentinelDown); };
    size_t seen = 0;
    for (const Event &e : s_recorder.events()) seen += is_sentinel(e) ? 1 : 0;
    events.push_back(ovtest::key_event(SDL_KEYDOWN, kSentinel));
    ovtest::push_events(events);
    ASSERT_TRUE(s_recorder.wait_for(is_sentinel, seen + 1));
}

class Input : public ::testing::Test {
  protected:
    void SetUp() override { s_recorder.clear(); }
};

TEST_F(Input, MouseButtonsOneToThreeDragInScreenPixels) {
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT}) {
        SCOPED_TRACE(button);
        s_recorder.clear();
        Uint32 held = SDL_BUTTON(button);
        push_with_sentinel({
            ovtest::button_event(SDL_MOUSEBUTTONDOWN, button, 401, 803),
            ovtest::motion_event(405, 810, held),
            ovtest::motion_event(-5, 7, held), // dragged out of the window: truncated to -1
            ovtest::button_event(SDL_MOUSEBUTTONUP, button, -9, 803),
        });
        expect_sequence({touch(kOvTouchPhaseDown, 100, 200), touch(kOvTouchPhaseMove, 101, 202),
                         touch(kOvTouchPhaseMove, -1, 1), touch(kOvTouchPhaseUp, -2, 200),
                         kSentinelDown});
    }
}

TEST_F(Input, OtherButtonsAndHoverGiveNoTouches) {
    push_with_sentinel({
        ovtest::button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 400, 400),
        ovtest::button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 400, 400),
        ovtest::button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 400, 400),
        ovtest::button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 400, 400),
        ovtest::motion_event(801, 402, 0),
        ovtest::motion_event(803, 407, SDL_BUTTON_X1MASK),
    });
    expect_sequence({pointer(200, 100), pointer(200, 101), kSentinelDown});
}

TEST_F(Input, WheelDragEndsAHundredMillisecondsAfterTheLastWheelEvent) {
    // The warp moves SDL's own mouse position to the middle of the window (and reports a hover).
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(1), 600, 600);
    ASSERT_TRUE(s_recorder.wait_for([](const Event &e) { return same(e, pointer(150, 150)); }));
    s_recorder.clear();

    // Three wheel events 50 ms apart make one drag. A busy machine may hold the loop back long
    // enough that 100 ms pass between two of them, which rightly ends the drag early: such a run
    // proves nothing, so it is tried again (the drag's end is still checked on every run).
    auto is_down = [](const Event &e) { return e.kind == 't' && e.a == kOvTouchPhaseDown; };
    auto is_move = [](const Event &e) { return e.kind == 't' && e.a == kOvTouchPhaseMove; };
    auto is_pointer = [](const Event &e) { return e.kind == 'p'; };
    constexpr int kAttempts = 5;
    bool undisturbed = false;
    std::vector<Event> events;
    for (int attempt = 0; attempt < kAttempts && !undisturbed; attempt++) {
        s_recorder.clear();
        for (int i = 0; i < 3; i++) {
            if (i > 0) std::this_thread::sleep_for(50ms);
            ovtest::push_events({ovtest::wheel_event(0, 1, SDL_MOUSEWHEEL_NORMAL)});
            ASSERT_TRUE(s_recorder.wait_for(is_move, i + 1));
        }
        events = input_events();
        size_t drags = (size_t)std::count_if(events.begin(), events.end(), is_down);
        // Every drag ends with a pointer report once its last wheel event is 100 ms old.
        ASSERT_TRUE(s_recorder.wait_for(is_pointer, drags));
        events = input_events();
        undisturbed = drags == 1;
        std::chrono::steady_clock::time_point last_move;
        for (const Event &e : events) {
            if (!is_move(e)) continue;
            if (last_move != std::chrono::steady_clock::time_point() && e.at - last_move >= 90ms)
                undisturbed = false;
            last_move = e.at;
        }
        // Whatever the machine did, no drag ends sooner than 100 ms after its last wheel event.
        // The recorder stamps each event when it sees it, which on a loaded machine can be a few
        // milliseconds after the event was made (and SDL's timers count whole milliseconds), so
        // the bound is 90 ms: far from any shorter end.
        for (size_t i = 1; i < events.size(); i++) {
            if (events[i].kind == 't' && events[i].a == kOvTouchPhaseUp) {
                EXPECT_GE(events[i].at - events[i - 1].at, 90ms);
            }
        }
    }
    ASSERT_TRUE(undisturbed) << "the machine held the loop back in all " << kAttempts << " runs";
    expect_sequence({touch(kOvTouchPhaseDown, 150, 150), touch(kOvTouchPhaseMove, 150, 144),
                     touch(kOvTouchPhaseMove, 150, 139), touch(kOvTouchPhaseMove, 150, 134),
                     touch(kOvTouchPhaseUp, 150, 134), pointer(150, 150)});

    // A flipped wheel scrolls the other way; the next drag starts again from the mouse.
    s_recorder.clear();
    ovtest::push_events({ovtest::wheel_event(1, 0, SDL_MOUSEWHEEL_FLIPPED)});
    ASSERT_TRUE(s_recorder.wait_for([](const Event &e) { return e.kind == 'p'; }));
    expect_sequence({touch(kOvTouchPhaseDown, 150, 150), touch(kOvTouchPhaseMove, 155, 150),
                     touch(kOvTouchPhaseUp, 155, 150), pointer(150, 150)});
}

TEST_F(Input, SingleFingerGivesNothing) {
    SDL_Event finger = {};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 7;
    finger.tfinger.fingerId = 3;
    SDL_Event lifted = finger;
    lifted.type = SDL_FINGERUP;
    SDL_Event moved = finger;
    moved.type = SDL_FINGERMOTION;
    moved.tfinger.dx = 0.1f;
    // The trackpad has fewer than two fingers down, so no drag starts and a click still works.
    push_with_sentinel(
        {finger, moved, lifted, ovtest::button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 8, 8)});
    expect_sequence({touch(kOvTouchPhaseDown, 2, 2), kSentinelDown});
    push_with_sentinel({ovtest::button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 8, 8)});
}

struct KeyCase {
    SDL_Keycode key;
    Uint16 mod;
    uint32_t code;
    uint32_t modifiers;
};

TEST_F(Input, KeysReachTheKeyCallbackTranslated) {
    const KeyCase cases[] = {
        {SDLK_F1, KMOD_NONE, 4030, 0},
        {SDLK_F3, KMOD_LSHIFT, 4032, 1},
        {SDLK_F8, KMOD_RSHIFT, 4037, 1},
        {SDLK_HOME, KMOD_NONE, 3920, 0},
        {SDLK_LEFT, KMOD_NONE, 3921, 0},
        {SDLK_UP, KMOD_NONE, 3922, 0},
        {SDLK_RIGHT, KMOD_NONE, 3923, 0},
        {SDLK_DOWN, KMOD_NONE, 3924, 0},
        {SDLK_PAGEUP, KMOD_NONE, 3925, 0},
        {SDLK_PAGEDOWN, KMOD_NONE, 3926, 0},
        {SDLK_END, KMOD_NONE, 3927, 0},
        {SDLK_DELETE, KMOD_NONE, 127, 0},
        {SDLK_a, KMOD_RCTRL, 'a', 2},
        {SDLK_F9, KMOD_LALT, (uint32_t)SDLK_F9, 4},
        {SDLK_INSERT, KMOD_LGUI, (uint32_t)SDLK_INSERT, 0}, // command keys are not reported
        {SDLK_z, KMOD_LSHIFT | KMOD_RCTRL | KMOD_RALT, 'z', 7},
    };
    std::vector<SDL_Event> events;
    std::vector<Event> want;
    for (const KeyCase &c : cases) {
        events.push_back(ovtest::key_event(SDL_KEYDOWN, c.key, c.mod));
        events.push_back(ovtest::key_event(SDL_KEYDOWN, c.key, c.mod, 1)); // auto-repeat
        events.push_back(ovtest::key_event(SDL_KEYUP, c.key, c.mod));
        want.push_back(key(kOvKeyKindDown, c.code, c.modifiers));
        want.push_back(key(kOvKeyKindDown, c.code, c.modifiers));
        want.push_back(key(kOvKeyKindUp, c.code, c.modifiers));
    }
    want.push_back(kSentinelDown);
    push_with_sentinel(events);
    expect_sequence(want);
}

TEST_F(Input, EscapeAndXPressTheBackButtonAndNothingElse) {
    push_with_sentinel({
        ovtest::key_event(SDL_KEYDOWN, SDLK_ESCAPE),
        ovtest::key_event(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 1), // auto-repeat presses again
        ovtest::key_event(SDL_KEYUP, SDLK_ESCAPE),
        ovtest::key_event(SDL_KEYDOWN, SDLK_x, KMOD_LSHIFT),
        ovtest::key_event(SDL_KEYUP, SDLK_x, KMOD_LSHIFT),
    });
    expect_sequence(
        {{'b', 1, 1}, {'b', 1, 1}, {'b', 1, 0}, {'b', 1, 1}, {'b', 1, 0}, kSentinelDown});
}

TEST_F(Input, CloseButtonBecomesTheCloseKeyAndTheLoopGoesOn) {
    push_with_sentinel({ovtest::window_event(SDL_WINDOWEVENT_CLOSE)});
    std::vector<Event> got = input_events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, 'k');
    EXPECT_EQ(got[0].a, kOvKeyKindClose);
    EXPECT_EQ(got[0].b, kOvKeyCodeClose);
    EXPECT_TRUE(ovtest::window_loop_running());
}

// The frame ticks between two keys of a burst that the loop finds queued all at once.
std::vector<size_t> ticks_between_keys() {
    std::vector<size_t> ticks;
    size_t count = 0;
    bool seen_key = false;
    for (const Event &event : s_recorder.events()) {
        if (event.kind == 'f') {
            count++;
        } else if (event.kind == 'k') {
            if (seen_key) ticks.push_back(count);
            seen_key = true;
            count = 0;
        }
    }
    return ticks;
}

TEST_F(Input, FrameTicksFollowEventsOnlyWhileEnabled) {
    Ov_ServiceSdl_RegisterFrameTickCallback(prv_tick);
    std::vector<SDL_Event> burst;
    for (int i = 0; i < 10; i++) burst.push_back(ovtest::key_event(SDL_KEYDOWN, SDLK_b));

    // Cleared (and 4 changes nothing): events bring no ticks.
    Ov_ServiceSdl_DisableFrameTick(1);
    Ov_ServiceSdl_EnableFrameTick(4);
    push_with_sentinel(burst);
    EXPECT_EQ(ticks_between_keys(), std::vector<size_t>(10, 0));
    // Quiet for 33 ms: a tick comes whatever the flag says.
    ASSERT_TRUE(s_recorder.wait_for([](const Event &e) { return e.kind == 'f'; }));

    // Set: one tick after every event.
    s_recorder.clear();
    Ov_ServiceSdl_EnableFrameTick(1);
    Ov_ServiceSdl_DisableFrameTick(4);
    push_with_sentinel(burst);
    EXPECT_EQ(ticks_between_keys(), std::vector<size_t>(10, 1));

    // An expose ticks once more than the flag does.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        s_recorder.clear();
        if (!enabled) Ov_ServiceSdl_DisableFrameTick(1);
        push_with_sentinel({ovtest::key_event(SDL_KEYDOWN, SDLK_b),
                            ovtest::window_event(SDL_WINDOWEVENT_EXPOSED)});
        EXPECT_EQ(ticks_between_keys(), std::vector<size_t>{enabled ? 3u : 1u});
    }
    Ov_ServiceSdl_RegisterFrameTickCallback(nullptr);
    Ov_ServiceSdl_EnableFrameTick(1);
    for (const Event &event : s_recorder.events()) {
        if (event.kind == 'f') {
            EXPECT_EQ(event.a, 1u);
        }
    }
}

// Last in this file: it ends the event loop.
TEST_F(Input, QuitEndsTheLoopAtTheFirstQuietPeriod) {
    // The quit and the events behind it are queued at once, so no quiet period lies between
    // them: the loop hands out every one of them after the quit, then ends by itself once the
    // queue stays empty. (Pushing them one by one from here would make the test depend on this
    // thread being scheduled within the quiet period.)
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    std::vector<SDL_Event> events = {quit};
    for (int i = 0; i < 10; i++) events.push_back(ovtest::key_event(SDL_KEYDOWN, SDLK_F11));
    push_with_sentinel(events);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ovtest::window_loop_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(ovtest::window_loop_running());
    ovtest::window_loop_stop();
}

} // namespace

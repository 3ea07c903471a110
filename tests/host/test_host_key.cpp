// Key service: keys and pointer movement from the running event loop arrive on the registered
// client queue as window-manager messages; the close button asks the launcher to leave the app.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "gui/ov_gui_app_launcher.h"
#include "host/ov_service_key.h"
#include "host/ov_service_sdl.h"
#include "host/sdl_test_support.h"
#include "support/capture.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

// Test hook of the launcher stand-in: the queue that receives its messages.
// The launcher's shut-down request as the start-up registers it, posted to the test's queue.
static uint32_t s_close_queue;
static eOvStatus prv_close_handler() {
    return Ov_Vos_MsgQueueSend(s_close_queue, 12, 102, 0, nullptr, 0);
}

namespace {

ovtest::Recorder s_recorder;

void prv_button(uint32_t index, uint8_t state) {
    s_recorder.add({'b', index, state});
}

using ovtest::Event;

// A click, seen through the touch callback, tells the test that the loop has handled
// everything pushed before it.
void prv_touch(WM_TouchRecord *record, uint32_t, uint32_t, uint32_t) {
    s_recorder.add({'t', record->flags, (uint32_t)record->x, (uint32_t)record->y});
}

void push_with_click(std::vector<SDL_Event> events) {
    s_recorder.clear();
    events.push_back(ovtest::button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 4));
    events.push_back(ovtest::button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 4, 4));
    ovtest::push_events(events);
    ASSERT_TRUE(s_recorder.wait_for(
        [](const Event &e) { return e.kind == 't' && e.a == kOvTouchPhaseUp; }));
}

class KeyEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        // As at start-up: the key service registers before the window opens.
        Ov_ServiceKey_Init();
        ASSERT_EQ(ovtest::window_loop_start(), 0u);
        Ov_ServiceSdl_RegisterTouchCallback(prv_touch);
        ovtest::set_button_observer(prv_button);
    }
    void TearDown() override { ovtest::window_loop_stop(); }
};
::testing::Environment *const s_environment =
    ::testing::AddGlobalTestEnvironment(new KeyEnvironment);

struct Received {
    eOvStatus status;
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[64] = {};
};

Received receive(uint32_t queue, int32_t timeout_ms) {
    Received r;
    r.status = Ov_Vos_MsgQueueReceive(queue, timeout_ms, &r.type, &r.subtype, &r.value, r.payload,
                                      sizeof r.payload, &r.length);
    return r;
}

class KeyService : public ::testing::Test {
  protected:
    void SetUp() override {
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("KeyTestQ", 20, 32);
        ASSERT_GT((int32_t)queue_, 0);
    }
    void TearDown() override { Ov_Vos_MsgQueueDelete(queue_); }

    uint32_t queue_ = 0;
};

TEST_F(KeyService, KeysReachTheClientTranslated) {
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    // Registering again updates the one registration: each key still arrives once.
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    push_with_click({
        ovtest::key_event(SDL_KEYDOWN, SDLK_F3, KMOD_LSHIFT),
        ovtest::key_event(SDL_KEYDOWN, SDLK_ESCAPE), // the back button, never a key
        ovtest::key_event(SDL_KEYUP, SDLK_ESCAPE),
        ovtest::key_event(SDL_KEYUP, SDLK_F3, KMOD_LSHIFT),
    });
    for (int32_t event : {9, 65}) {
        SCOPED_TRACE(event);
        Received r = receive(queue_, 0);
        ASSERT_EQ(r.status, kov_ok);
        EXPECT_EQ(r.type, 73);
        EXPECT_EQ(r.subtype, 0);
        ASSERT_EQ(r.length, 32u);
        sOvKeyMessage message;
        memcpy(&message, r.payload, sizeof message);
        EXPECT_EQ(message.kind, 15u);
        EXPECT_EQ(message.zero, 0u);
        EXPECT_EQ(message.event, event);
        EXPECT_EQ(message.key_code, 4032);
        EXPECT_EQ(message.modifiers, 1);
    }
    EXPECT_EQ(receive(queue_, 0).status, kov_queue_empty);
    std::vector<Event> buttons;
    for (const Event &e : s_recorder.events()) {
        if (e.kind == 'b') buttons.push_back(e);
    }
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].b, 1u);
    EXPECT_EQ(buttons[1].b, 0u);
    EXPECT_EQ(Ov_ServiceKey_UnregisterClient(queue_), kov_ok);
}

TEST_F(KeyService, HoverReachesTheClientAsAPointerMessage) {
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    push_with_click({ovtest::motion_event(801, 402, 0)});
    Received r = receive(queue_, 0);
    ASSERT_EQ(r.status, kov_ok);
    EXPECT_EQ(r.type, 73);
    EXPECT_EQ(r.subtype, 73);
    ASSERT_EQ(r.length, 32u);
    sOvPointerMessage message;
    memcpy(&message, r.payload, sizeof message);
    EXPECT_EQ(message.kind, 13u);
    EXPECT_EQ(message.zero, 0u);
    EXPECT_EQ(message.x, 200);
    EXPECT_EQ(message.y, 100);
    EXPECT_EQ(message.touch_kind, 0x200u);
    // The event's time, taken by the loop shortly before the message was posted.
    EXPECT_LE(r.value - message.time_ms, 5000u); // a loaded machine may stall in between
    EXPECT_EQ(Ov_ServiceKey_UnregisterClient(queue_), kov_ok);
}

TEST_F(KeyService, WithoutClientKeysGoNowhere) {
    push_with_click({ovtest::key_event(SDL_KEYDOWN, SDLK_a), ovtest::key_event(SDL_KEYUP, SDLK_a),
                     ovtest::motion_event(8, 8, 0)});
    EXPECT_EQ(receive(queue_, 0).status, kov_queue_empty);
}

TEST_F(KeyService, CloseButtonAsksTheLauncherAndPostsNoKey) {
    uint32_t launcher = (uint32_t)Ov_Vos_MsgQueueCreate("LauncherTestQ", 4, 8);
    ASSERT_GT((int32_t)launcher, 0);
    s_close_queue = launcher;
    Ov_ServiceKey_SetCloseHandler(prv_close_handler);
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    push_with_click({ovtest::window_event(SDL_WINDOWEVENT_CLOSE)});
    Received r = receive(launcher, 0);
    ASSERT_EQ(r.status, kov_ok);
    EXPECT_EQ(r.type, 12);
    EXPECT_EQ(r.subtype, 102);
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(receive(queue_, 0).status, kov_queue_empty);
    EXPECT_EQ(Ov_ServiceKey_UnregisterClient(queue_), kov_ok);
    s_close_queue = 0;
    Ov_Vos_MsgQueueDelete(launcher);
}

TEST_F(KeyService, SecondClientOrUnknownUnregistrationIsFatal) {
    uint32_t other = (uint32_t)Ov_Vos_MsgQueueCreate("OtherKeyQ", 4, 32);
    ASSERT_GT((int32_t)other, 0);
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    ovtest::Captured second = ovtest::run_captured([&] { Ov_ServiceKey_RegisterClient(other); });
    EXPECT_TRUE(second.aborted()) << second.out;
    ovtest::Captured unknown = ovtest::run_captured([&] { Ov_ServiceKey_UnregisterClient(other); });
    EXPECT_TRUE(unknown.aborted()) << unknown.out;
    EXPECT_EQ(Ov_ServiceKey_UnregisterClient(queue_), kov_ok);
    Ov_Vos_MsgQueueDelete(other);
}

TEST_F(KeyService, DeletedClientQueueFreesTheSlot) {
    // The app's queue goes away without unregistering (its app ended): its channel closes and
    // the next app can register.
    uint32_t ended = (uint32_t)Ov_Vos_MsgQueueCreate("EndedAppQ", 4, 32);
    ASSERT_GT((int32_t)ended, 0);
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(ended), kov_ok);
    Ov_Vos_MsgQueueDelete(ended);
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    push_with_click({ovtest::key_event(SDL_KEYDOWN, SDLK_a)});
    EXPECT_EQ(receive(queue_, 0).status, kov_ok);
    EXPECT_EQ(Ov_ServiceKey_UnregisterClient(queue_), kov_ok);
}

// Last in this file: the service does not come back after a stop.
TEST_F(KeyService, StopClosesTheClientAndDropsTheCallbacks) {
    ASSERT_EQ(Ov_ServiceKey_RegisterClient(queue_), kov_ok);
    Ov_ServiceKey_Stop();
    push_with_click({ovtest::key_event(SDL_KEYDOWN, SDLK_a), ovtest::motion_event(8, 8, 0)});
    EXPECT_EQ(receive(queue_, 0).status, kov_queue_empty);
}

} // namespace

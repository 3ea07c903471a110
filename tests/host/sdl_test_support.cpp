// Helpers for the window tests: the event loop on its own thread, a recorder and a control
// channel double.
#include "host/sdl_test_support.h"

#include <atomic>
#include <cstdlib>
#include <future>

#include "host/ov_service_sdl.h"
#include "host/sim/ov_drivers_button.h"

namespace {

// Atomic because a test sets it from its own thread while frame presentation may read it on
// another.
std::atomic<int32_t> s_state{0};
// Guards s_frames, which the presenting thread fills and the test thread empties.
std::mutex s_frames_mutex;
std::vector<std::vector<uint8_t>> s_frames;

std::atomic<void (*)(uint32_t, uint8_t)> s_button_observer{nullptr};

// The control channel as frame presentation sees it.
int32_t prv_sim_control_state() {
    return s_state.load();
}

void prv_sim_control_push_frame(const void *pixels, uint32_t length) {
    const uint8_t *bytes = static_cast<const uint8_t *>(pixels);
    std::lock_guard<std::mutex> lock(s_frames_mutex);
    // Keeps a copy, so a collected frame stays valid when the caller reuses its pixel buffer. The
    // length is in bytes.
    s_frames.emplace_back(bytes, bytes + length);
}

// An SDL thread, so that SDL frees what it keeps per thread when the loop ends.
SDL_Thread *s_loop_thread;
std::atomic<bool> s_loop_running{false};
// Points at a promise on the stack of window_loop_start, so it may be used only for the one status
// that function waits for.
std::promise<uint32_t> *s_opened;

// Opens the window and runs its events on the same thread, as SDL expects. The sink is connected
// before Init, so that no frame can be presented without it.
int prv_loop(void *) {
    Ov_ServiceSdl_SetFrameSink(prv_sim_control_state, prv_sim_control_push_frame);
    uint32_t status = Ov_ServiceSdl_Init("Orvek Simulator", 300, 300, 1);
    // Set before the status is handed over, so window_loop_running() is already true when a
    // successful window_loop_start returns.
    if (status == 0) s_loop_running = true;
    s_opened->set_value(status);
    if (status != 0) return 0;
    Ov_ServiceSdl_RunEventLoop();
    s_loop_running = false;
    return 0;
}

} // namespace

// The hardware-button driver.
void Ov_Drivers_Button_SetPressed(uint32_t index, uint8_t state) {
    // Loaded once, so the null check and the call use the same pointer even if a test swaps the
    // observer in between.
    void (*observer)(uint32_t, uint8_t) = s_button_observer.load();
    if (observer) observer(index, state);
}

namespace ovtest {

void set_button_observer(void (*observer)(uint32_t, uint8_t)) {
    s_button_observer.store(observer);
}

void connect_frame_sink() {
    Ov_ServiceSdl_SetFrameSink(prv_sim_control_state, prv_sim_control_push_frame);
}

void sim_control_set_state(int32_t state) {
    s_state.store(state);
}

std::vector<std::vector<uint8_t>> sim_control_take_frames() {
    std::lock_guard<std::mutex> lock(s_frames_mutex);
    std::vector<std::vector<uint8_t>> frames;
    // The swap under the lock empties the store, so each frame is returned by one call only.
    frames.swap(s_frames);
    return frames;
}

uint32_t window_loop_start() {
    // Has to be in the environment before SDL's video starts on the new thread; the 1 replaces a
    // driver already set there.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::promise<uint32_t> opened;
    std::future<uint32_t> result = opened.get_future();
    s_opened = &opened;
    s_loop_thread = SDL_CreateThread(prv_loop, "window loop", nullptr);
    // No thread exists here to report a status or to be joined, so waiting on the future would
    // block for ever.
    if (!s_loop_thread) return 3;
    uint32_t status = result.get();
    // After a failed Init the thread ends by itself, but it still has to be joined and its handle
    // cleared.
    if (status != 0) window_loop_stop();
    return status;
}

void window_loop_stop() {
    // Makes a second stop, or a stop without a start, do nothing.
    if (!s_loop_thread) return;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    Ov_ServiceSdl_PushEvent(&quit);
    SDL_WaitThread(s_loop_thread, nullptr);
    s_loop_thread = nullptr;
}

bool window_loop_running() {
    return s_loop_running.load();
}

void Recorder::add(Event event) {
    // Stamps the event on arrival, before waiting for the lock, and replaces whatever time the
    // caller had set.
    event.at = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
}

// Counts over the whole list at each wake-up, so events recorded before the call count too: with
// one match already there, a count of 2 needs one more. Call clear() first to wait for new events
// only. The match function runs under the lock and must not call the recorder.
bool Recorder::wait_for(const std::function<bool(const Event &)> &match, size_t count,
                        std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        size_t matched = 0;
        for (const Event &event : events_) matched += match(event) ? 1 : 0;
        return matched >= count;
    });
}

std::vector<Event> Recorder::events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void Recorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

void push_events(std::vector<SDL_Event> events) {
    // For SDL_ADDEVENT the two type limits are ignored. The loop is woken only once the whole
    // array is queued.
    SDL_PeepEvents(events.data(), (int)events.size(), SDL_ADDEVENT, 0, 0);
    Ov_ServiceSdl_WakeEventLoop();
}

// The pressed state is derived from the type so the two agree. Window ID 1 has to be the window
// under test, here and in the builders below.
SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat) {
    SDL_Event event = {};
    event.type = type;
    event.key.windowID = 1;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event button_event(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
    SDL_Event event = {};
    event.type = type;
    event.button.windowID = 1;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The state is SDL's mask of the buttons held during the motion, not a pressed or released value.
SDL_Event motion_event(Sint32 x, Sint32 y, Uint32 state) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = 1;
    event.motion.state = state;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event wheel_event(Sint32 x, Sint32 y, Uint32 direction) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = 1;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.direction = direction;
    return event;
}

// Leaves data1 and data2 at zero, so an event that carries a size or position reports 0, 0.
SDL_Event window_event(Uint8 window_event) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = 1;
    event.window.event = window_event;
    return event;
}

} // namespace ovtest

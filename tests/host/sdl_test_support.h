// Helpers for the window tests: a window whose event loop runs on its own thread under SDL's
// offscreen driver, a recorder of what the loop hands out, and a control channel whose state a
// test sets and whose frames it collects.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ovtest {

// The control channel seen by frame presentation: 0 none, 1 connected, 2 initialised.
// window_loop_start connects it; a test that opens the window itself calls connect_frame_sink.
void connect_frame_sink();
void sim_control_set_state(int32_t state);
// The frames pushed since the last call, each as its bytes.
std::vector<std::vector<uint8_t>> sim_control_take_frames();

// The hardware-button driver as the key handler sees it: presses go to this function.
void set_button_observer(void (*observer)(uint32_t index, uint8_t state));

// Opens the window (headless, offscreen driver) on a thread of its own and runs the event loop
// there, as the main thread does in the simulator. Returns Init's status.
uint32_t window_loop_start();
// Pushes a quit event and waits until the loop has returned.
void window_loop_stop();
bool window_loop_running();

// One thing the window service handed out, in the order the loop did.
struct Event {
    Event(char kind_, uint32_t a_ = 0, uint32_t b_ = 0, uint32_t c_ = 0)
        : kind(kind_), a(a_), b(b_), c(c_) {}
    char kind;        // 't' touch, 'k' key, 'p' pointer, 'b' back button, 'f' frame tick
    uint32_t a, b, c; // touch: flags, x, y; key: kind, code, modifiers; pointer: x, y;
                      // button: index, state
    std::chrono::steady_clock::time_point at;
};

class Recorder {
  public:
    void add(Event event);
    // Waits until `count` events match, for at most the time-out; true when they did.
    bool wait_for(const std::function<bool(const Event &)> &match, size_t count = 1,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::vector<Event> events();
    void clear();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// Pushes events in one call, so the loop finds them all queued at once.
void push_events(std::vector<SDL_Event> events);
SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0);
SDL_Event button_event(Uint32 type, Uint8 button, Sint32 x, Sint32 y);
SDL_Event motion_event(Sint32 x, Sint32 y, Uint32 state);
SDL_Event wheel_event(Sint32 x, Sint32 y, Uint32 direction);
SDL_Event window_event(Uint8 event);

} // namespace ovtest

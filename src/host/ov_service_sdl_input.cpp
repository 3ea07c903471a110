// Input translation: window events into touch samples, hardware-button presses, key codes and
// pointer positions. Runs on the main thread inside the window's event loop.
#include "host/ov_service_sdl_input_private.h"

#include <cstdio>

#include "host/sim/ov_drivers_button.h"

namespace {

// Escape and the X key are the watch's back button.
constexpr uint32_t kBackButton = 1;
// The same three buttons that HandleMouseEvent accepts, as a mask; extra side buttons neither
// start nor hold a drag.
constexpr Uint32 kHeldButtons = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK;
// A wheel drag ends when the wheel has been still this long.
constexpr Uint32 kWheelReleaseMs = 100;
// Window pixels one wheel step moves the drag.
constexpr int32_t kWheelStep = 21;
// Window pixels a full normalised finger movement moves the drag, across and down.
constexpr float kFingerScaleX = 1000.0f;
constexpr float kFingerScaleY = 700.0f;

// The watch's codes for the keys it has names for; every other key keeps its SDL code.
struct sOvKeyRow {
    SDL_Keycode sdl;
    uint32_t code;
};
constexpr sOvKeyRow kKeyTable[] = {
    {SDLK_F1, 4030},   {SDLK_F2, 4031},     {SDLK_F3, 4032},       {SDLK_F4, 4033},
    {SDLK_F5, 4034},   {SDLK_F6, 4035},     {SDLK_F7, 4036},       {SDLK_F8, 4037},
    {SDLK_HOME, 3920}, {SDLK_LEFT, 3921},   {SDLK_UP, 3922},       {SDLK_RIGHT, 3923},
    {SDLK_DOWN, 3924}, {SDLK_PAGEUP, 3925}, {SDLK_PAGEDOWN, 3926}, {SDLK_END, 3927},
};

// The one touch record handed out for every sample, and the drag state; main thread only.
WM_TouchRecord s_touch;
// Distance of the running drag from the mouse position, in window pixels. Wheel and finger drags
// share it.
int32_t s_wheel_offset_x;
int32_t s_wheel_offset_y;
// Nonzero while a wheel drag is running, which is how prv_wheel tells a further step from a first
// one.
SDL_TimerID s_wheel_timer;
// The finger whose motion drives the two-finger drag; 0 means no such drag.
SDL_FingerID s_tracked_finger;

// Coordinates are already in watch pixels here. The record is updated even with no callback
// registered, and the next sample overwrites it, so a receiver that needs the values later must
// copy them.
void prv_sample(uint16_t phase, int32_t x, int32_t y, uint32_t time_ms) {
    // Up is added to the flags of the preceding sample, while down and move first clear the old
    // phase bits.
    if (phase == kOvTouchPhaseUp)
        s_touch.flags |= kOvTouchPhaseUp;
    else
        s_touch.flags = (uint16_t)((s_touch.flags & ~kOvTouchPhaseMask) | phase);
    s_touch.x = (int16_t)x;
    s_touch.y = (int16_t)y;
    tOvServiceSdlTouchCallback callback = Ov_ServiceSdl_GetTouchCallback();
    if (callback)
        callback(&s_touch, 0, 0, time_ms);
    else
        printf("touch event cb not registered yet, ignore\n");
}

void prv_pointer(uint32_t time_ms, int32_t window_x, int32_t window_y) {
    tOvServiceSdlPointerCallback callback = Ov_ServiceSdl_GetPointerCallback();
    if (callback)
        callback(time_ms, (uint16_t)(window_x / kOvServiceSdlScale),
                 (uint16_t)(window_y / kOvServiceSdlScale));
}

// Plays wheel steps as a finger drag: the first sends a down at the mouse position, each one sends
// a move, and the release comes from the timer.
void prv_wheel(const SDL_MouseWheelEvent *wheel, uint32_t time_ms) {
    int mouse_x = 0, mouse_y = 0;
    SDL_GetMouseState(&mouse_x, &mouse_y);
    // A pending timer means the drag is still on, so its release is put off by a fresh full delay
    // instead of a second down being sent.
    if (s_wheel_timer != 0)
        SDL_RemoveTimer(s_wheel_timer);
    else
        prv_sample(kOvTouchPhaseDown, mouse_x / kOvServiceSdlScale, mouse_y / kOvServiceSdlScale,
                   time_ms);
    // With the normal direction, y = 2 adds -42 to the offset; a flipped wheel adds +42.
    int32_t step = wheel->direction == SDL_MOUSEWHEEL_NORMAL ? -kWheelStep : kWheelStep;
    s_wheel_offset_x += step * wheel->x;
    s_wheel_offset_y += step * wheel->y;
    // Offset and mouse position are summed before the division, so steps smaller than a watch
    // pixel still add up.
    prv_sample(kOvTouchPhaseMove, (s_wheel_offset_x + mouse_x) / kOvServiceSdlScale,
               (s_wheel_offset_y + mouse_y) / kOvServiceSdlScale, time_ms);
    s_wheel_timer = SDL_AddTimer(kWheelReleaseMs, WheelReleaseTimerCallback, nullptr);
}

// Left arrow becomes 3921, while the letter a is not in the table and stays 97.
uint32_t prv_translate_key(SDL_Keycode key) {
    for (const sOvKeyRow &row : kKeyTable) {
        if (row.sdl == key) return row.code;
    }
    return (uint32_t)key;
}

uint32_t prv_modifiers(Uint16 mod) {
    uint32_t modifiers = 0;
    // Each KMOD mask covers the left and right key, so either one sets the flag.
    if (mod & KMOD_SHIFT) modifiers |= kOvKeyModShift;
    if (mod & KMOD_CTRL) modifiers |= kOvKeyModCtrl;
    if (mod & KMOD_ALT) modifiers |= kOvKeyModAlt;
    return modifiers;
}

} // namespace

void HandleMouseEvent(const SDL_Event *event, uint32_t time_ms) {
    // A two-finger drag owns the touch stream until it ends.
    if (s_tracked_finger != 0) return;
    switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent &button = event->button;
        if (button.button < SDL_BUTTON_LEFT || button.button > SDL_BUTTON_RIGHT) return;
        bool press = event->type == SDL_MOUSEBUTTONDOWN;
        prv_sample(press ? kOvTouchPhaseDown : kOvTouchPhaseUp, button.x / kOvServiceSdlScale,
                   button.y / kOvServiceSdlScale, time_ms);
        // Capture keeps motion and the release coming when the pointer leaves the window in
        // mid-drag.
        SDL_CaptureMouse(press ? SDL_TRUE : SDL_FALSE);
        break;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent &motion = event->motion;
        // With a button held the motion is a touch move; otherwise it is only a hover position.
        if (motion.state & kHeldButtons)
            prv_sample(kOvTouchPhaseMove, motion.x / kOvServiceSdlScale,
                       motion.y / kOvServiceSdlScale, time_ms);
        else
            prv_pointer(time_ms, motion.x, motion.y);
        break;
    }
    case SDL_MOUSEWHEEL:
        prv_wheel(&event->wheel, time_ms);
        break;
    default:
        break;
    }
}

void HandleWheelRelease(uint32_t time_ms) {
    int mouse_x = 0, mouse_y = 0;
    SDL_GetMouseState(&mouse_x, &mouse_y);
    prv_sample(kOvTouchPhaseUp, (s_wheel_offset_x + mouse_x) / kOvServiceSdlScale,
               (s_wheel_offset_y + mouse_y) / kOvServiceSdlScale, time_ms);
    // The drag ended away from the mouse by the offset, so the pointer is put back where the mouse
    // really is.
    prv_pointer(time_ms, mouse_x, mouse_y);
    s_wheel_offset_x = 0;
    s_wheel_offset_y = 0;
    // Makes the next wheel event start a new drag with its own down sample.
    s_wheel_timer = 0;
}

Uint32 WheelReleaseTimerCallback(Uint32 interval, void *parameter) {
    SDL_Event event = {};
    event.type = SDL_USEREVENT;
    event.user.code = kOvUserEventWheelRelease;
    event.user.data1 = parameter;
    event.user.data2 = reinterpret_cast<void *>((uintptr_t)interval);
    Ov_ServiceSdl_PushEvent(&event);
    // Zero stops SDL from rearming the timer. The stored id is left alone on this thread;
    // HandleWheelRelease clears it.
    return 0;
}

void HandleFingerEvent(const SDL_Event *event, uint32_t time_ms) {
    int mouse_x = 0, mouse_y = 0;
    Uint32 buttons = SDL_GetMouseState(&mouse_x, &mouse_y);
    // A mouse drag in progress keeps the fingers out.
    if (s_tracked_finger == 0 && (buttons & kHeldButtons)) return;

    const SDL_TouchFingerEvent &finger = event->tfinger;
    uint16_t phase;
    switch (event->type) {
    case SDL_FINGERDOWN:
        // The drag starts when the finger that lands makes exactly two, and that finger is the one
        // followed.
        if (SDL_GetNumTouchFingers(finger.touchId) != 2) return;
        s_tracked_finger = finger.fingerId;
        s_wheel_offset_x = 0;
        s_wheel_offset_y = 0;
        phase = kOvTouchPhaseDown;
        break;
    case SDL_FINGERUP:
        if (s_tracked_finger == 0) return;
        // Lifting another finger ends the drag only if SDL counts at most one finger on the pad.
        if (finger.fingerId != s_tracked_finger && SDL_GetNumTouchFingers(finger.touchId) > 1)
            return;
        s_tracked_finger = 0;
        phase = kOvTouchPhaseUp;
        break;
    case SDL_FINGERMOTION:
        // Following one finger keeps the pair's movement from being counted twice.
        if (s_tracked_finger == 0 || finger.fingerId != s_tracked_finger) return;
        phase = kOvTouchPhaseMove;
        break;
    default:
        return;
    }
    // Finger deltas are fractions of the pad: dx = 0.05 adds 50 window pixels, dy = 0.1 adds 70.
    // The cast drops the fraction, so 10 plus 2.5 is kept as 12.
    s_wheel_offset_x = (int32_t)((float)s_wheel_offset_x + finger.dx * kFingerScaleX);
    s_wheel_offset_y = (int32_t)((float)s_wheel_offset_y + finger.dy * kFingerScaleY);
    prv_sample(phase, (s_wheel_offset_x + mouse_x) / kOvServiceSdlScale,
               (s_wheel_offset_y + mouse_y) / kOvServiceSdlScale, time_ms);
}

void HandleButtonEvent(const SDL_Event *event) {
    SDL_Keycode key = event->key.keysym.sym;
    uint32_t code = prv_translate_key(key);
    uint32_t modifiers = prv_modifiers(event->key.keysym.mod);

    // These keys go to the button driver and never reach the key callback, so they work even when
    // none is registered.
    if (key == SDLK_ESCAPE || key == SDLK_x) {
        if (event->type == SDL_KEYDOWN)
            Ov_Drivers_Button_SetPressed(kBackButton, 1);
        else if (event->type == SDL_KEYUP)
            Ov_Drivers_Button_SetPressed(kBackButton, 0);
        return;
    }
    tOvServiceSdlKeyCallback callback = Ov_ServiceSdl_GetKeyCallback();
    if (!callback) {
        printf("service key callback NULL, key press ignored\n");
        return;
    }
    // Tested before the event type, so a close is reported whatever type the event carries.
    if (code == kOvKeyCodeClose) {
        callback(kOvKeyKindClose, kOvKeyCodeClose, modifiers);
        return;
    }
    if (event->type == SDL_KEYDOWN)
        callback(kOvKeyKindDown, code, modifiers);
    else if (event->type == SDL_KEYUP)
        callback(kOvKeyKindUp, code, modifiers);
    else
        printf("unexpected event type in HandleButtonEvent: %d, ignored\n", (int)event->type);
}

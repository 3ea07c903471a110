// Stands in for the window manager until it is built: no window takes touches; the display
// transitions happen at once and only the resulting state (on, off, always-on) is kept.
#include "gui/ov_wm.h"

#include <mutex>

namespace {

constexpr eOvStatus kAlreadyThere = (eOvStatus)15;
constexpr eOvStatus kNotReached = kov_not_ready;

enum eOvWmDisplayState : uint8_t { kDisplayOff, kDisplayOn, kDisplayAod };

std::mutex s_lock;
eOvWmDisplayState s_display = kDisplayOn;

eOvStatus prv_move_to(eOvWmDisplayState target) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_display == target) return kAlreadyThere;
    s_display = target;
    return kov_ok;
}

} // namespace

eOvStatus Ov_WM_InjectTouch(uint32_t, int16_t, int16_t, uint32_t) {
    return kov_ok;
}

eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active) {
    if (!out_active) return kov_invalid_param;
    *out_active = Ov_WM_IsAodActive() ? 1 : 0;
    return kov_ok;
}

eOvStatus Ov_WM_DisplayOn() {
    return prv_move_to(kDisplayOn);
}

eOvStatus Ov_WM_DisplayOff() {
    return prv_move_to(kDisplayOff);
}

eOvStatus Ov_WM_EnterAod() {
    // The always-on display is entered from a lit display, not from a dark one.
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_display == kDisplayOff) return kNotReached;
    }
    return prv_move_to(kDisplayAod);
}

bool Ov_WM_IsAodActive() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_display == kDisplayAod;
}

void Ov_WM_RecordLatencyMark(uint32_t) {}

// No window takes buttons or touches yet: overrides and the cover reaction are accepted and
// change nothing.
eOvStatus Ov_WM_SetButtonEventOverride(uint8_t, uint32_t, uint32_t) {
    return kov_ok;
}

eOvStatus Ov_WM_SetTouchCoverHandling(bool) {
    return kov_ok;
}

uint32_t Ov_WM_GetWindowRect(int32_t, WM_Rect *) {
    return kov_invalid_handle;
}

uint32_t Ov_WM_InvalidateWindow(int32_t, const WM_Rect *, uint32_t) {
    return kov_ok;
}

// Window manager: windows, frames, touch input and the display states.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Kinds of an injected touch.
enum : uint32_t {
    kOvWmTouchDown = 1,
    kOvWmTouchUp = 2,
    kOvWmTouchMove = 4,
};

// A touch from outside the window (the control client, the console): x and y in screen pixels.
// 0.
eOvStatus Ov_WM_InjectTouch(uint32_t kind, int16_t x, int16_t y, uint32_t time_ms);
// Writes 1 while the always-on display is active, else 0; 1 for a null out, else 0.
eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active);

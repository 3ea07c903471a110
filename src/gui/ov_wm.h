// Window manager: windows, frames, touch input and the display states.
#pragma once

#include <cstdint>

#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_status.h"

// A window's rectangle relative to its parent.
typedef OvGuiGlueRect WM_Rect;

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

// Display transitions asked for by the display service and the idle state machine; each waits
// up to 30 s for the transition. 0 when done, 15 when already in that state, 18 when the
// transition did not complete. Turning the display on also leaves the always-on display.
eOvStatus Ov_WM_DisplayOn();
eOvStatus Ov_WM_DisplayOff();
eOvStatus Ov_WM_EnterAod();
// True while the always-on display is active.
bool Ov_WM_IsAodActive();
// Records the ms time of a display-path milestone (index 0..13) for latency reports.
void Ov_WM_RecordLatencyMark(uint32_t index);

// Button event overrides: event 0x08, 0x20 or 0x40 selects the byte, mode 0 or 2 the group;
// other events or modes write nothing. 0.
eOvStatus Ov_WM_SetButtonEventOverride(uint8_t value, uint32_t mode, uint32_t event);
// Turns the reaction to a covered screen on or off. 0.
eOvStatus Ov_WM_SetTouchCoverHandling(bool on);

// 0 and the window's rectangle relative to its parent; 7 for a bad handle or the desktop.
uint32_t Ov_WM_GetWindowRect(int32_t window, WM_Rect *out_rect);
// Marks the rectangle (the whole window for none) as needing a redraw, after the delay when it
// is not 0; the owner gets an update request at the next frame tick. 0.
uint32_t Ov_WM_InvalidateWindow(int32_t window, const WM_Rect *rect, uint32_t delay_ms);

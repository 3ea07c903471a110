// Input translation: window events into touch samples, hardware-button presses, key codes and
// pointer positions. Called by the window's event loop on the main thread.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "host/ov_service_sdl.h"

// The SDL user-event code that the wheel timer posts when a wheel drag has ended.
constexpr Sint32 kOvUserEventWheelRelease = 4;

// Mouse motion, button down and up, and wheel events.
void HandleMouseEvent(const SDL_Event *event, uint32_t time_ms);
// Key down and up events, and the window's close event with kOvKeyCodeClose in its key code.
void HandleButtonEvent(const SDL_Event *event);
// Finger down, up and motion events of the trackpad: the two-finger drag.
void HandleFingerEvent(const SDL_Event *event, uint32_t time_ms);
// The wheel timer's user event: the wheel drag ends where the scrolling left it.
void HandleWheelRelease(uint32_t time_ms);
// Runs on SDL's timer thread; only pushes the wheel-release user event, and does not repeat.
Uint32 WheelReleaseTimerCallback(Uint32 interval, void *parameter);

// The key and pointer callbacks as registered with the window service.
tOvServiceSdlKeyCallback Ov_ServiceSdl_GetKeyCallback();
tOvServiceSdlPointerCallback Ov_ServiceSdl_GetPointerCallback();

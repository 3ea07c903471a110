// Simulated button driver: three hardware buttons pressed by the window's keys and the control
// peer, reported to the button service's callback.
#pragma once

#include <cstdint>

constexpr uint32_t kOvButtonCount = 3;

// Called with the button index and its new state (1 pressed, 0 released).
typedef void (*tOvButtonCallback)(uint32_t index, uint8_t state);

// Clears the callback and the three states.
void Ov_Drivers_Button_Init();
// True for 0..2; a larger index is a programming error (fatal).
bool Ov_Drivers_Button_IsValid(uint32_t index);
// Registering a different callback while one is stored is fatal; the same one again is fine.
void Ov_Drivers_Button_RegisterCallback(uint32_t unused, tOvButtonCallback callback);
// The hardware re-arms its input after debouncing; nothing to do here.
void Ov_Drivers_Button_Rearm(uint32_t index);
// The line level, active low: 0 while pressed, 1 while released. Index above 2: fatal.
uint8_t Ov_Drivers_Button_GetLevel(uint32_t index);
// Stores the state and reports it to the callback. Index above 2: fatal.
void Ov_Drivers_Button_SetPressed(uint32_t index, uint8_t state);

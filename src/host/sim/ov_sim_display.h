// The display's brightness setting as the simulated panel keeps it.
#pragma once

#include <cstdint>

// 101 to 254 are stored as 100; every other value as it is (255 keeps its own meaning).
void Ov_Display_SetBrightnessSetting(uint8_t value);
uint8_t Ov_Display_GetBrightnessSetting();
// Applies a brightness given in nits; the desktop panel has no such control.
void Ov_Backlight_ApplyNits();

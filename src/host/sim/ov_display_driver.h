// The simulated display panel's driver: nothing to drive on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

eOvStatus Ov_DisplayDriver_Init();
void Ov_DisplayDriver_SetSleep(uint8_t sleep);
void Ov_DisplayDriver_SetPower(uint8_t on);
void Ov_DisplayDriver_Deinit();
// The panel's low-power (always-on) level and its hold; nothing to drive on the desktop.
void Ov_DisplayDriver_SetLowPowerLevel(uint32_t level);
void Ov_DisplayDriver_SetHold(uint8_t hold);
// The panel's brightness range: writes 200 and 25; 0.
eOvStatus Ov_DisplayDriver_GetBrightnessRange(uint32_t a, uint32_t b, uint32_t c,
                                              uint8_t *out_maximum, uint8_t *out_minimum);

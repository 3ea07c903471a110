// The touch panel's driver: touches come from the window on the desktop.
#pragma once

#include <cstdint>

void Ov_TouchDriver_SetEnabled(uint8_t on);
// Told when the display goes dark; nothing to do on the desktop.
void Ov_TouchDriver_NotifyDisplayOff(uint8_t off);

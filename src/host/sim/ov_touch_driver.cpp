// The touch panel's driver: touches come from the window on the desktop.
#include "host/sim/ov_touch_driver.h"

void Ov_TouchDriver_SetEnabled(uint8_t) {}

void Ov_TouchDriver_NotifyDisplayOff(uint8_t) {}

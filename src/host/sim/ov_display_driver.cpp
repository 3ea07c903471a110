// The simulated display panel's driver: nothing to drive on the desktop.
#include "host/sim/ov_display_driver.h"

namespace {

constexpr uint8_t kBrightnessMax = 200;
constexpr uint8_t kBrightnessMin = 25;

} // namespace

eOvStatus Ov_DisplayDriver_Init() {
    return kov_ok;
}

void Ov_DisplayDriver_SetSleep(uint8_t) {}

void Ov_DisplayDriver_SetPower(uint8_t) {}

void Ov_DisplayDriver_Deinit() {}

void Ov_DisplayDriver_SetLowPowerLevel(uint32_t) {}

void Ov_DisplayDriver_SetHold(uint8_t) {}

eOvStatus Ov_DisplayDriver_GetBrightnessRange(uint32_t, uint32_t, uint32_t, uint8_t *out_maximum,
                                              uint8_t *out_minimum) {
    // Either pointer may be null, so a caller can ask for one end of the range alone. The three
    // leading arguments do not change the answer, and the result is kov_ok even when nothing is
    // written.
    if (out_maximum) *out_maximum = kBrightnessMax;
    if (out_minimum) *out_minimum = kBrightnessMin;
    return kov_ok;
}

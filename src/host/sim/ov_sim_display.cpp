// The display's brightness setting as the simulated panel keeps it.
#include "host/sim/ov_sim_display.h"

namespace {

constexpr uint8_t kMaxPercent = 100;
constexpr uint8_t kSpecial = 255;

uint8_t s_brightness = 100;

} // namespace

void Ov_Display_SetBrightnessSetting(uint8_t value) {
    s_brightness = (value > kMaxPercent && value < kSpecial) ? kMaxPercent : value;
}

uint8_t Ov_Display_GetBrightnessSetting() {
    return s_brightness;
}

void Ov_Backlight_ApplyNits() {}

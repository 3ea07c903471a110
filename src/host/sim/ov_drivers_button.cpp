// Simulated button driver: three hardware buttons pressed by the window's keys and the control
// peer, reported to the button service's callback.
#include "host/sim/ov_drivers_button.h"

#include <atomic>

#include "vos/ov_assert.h"

namespace {

// Pressed from the main thread (keys) and the control server; read by the button service.
std::atomic<uint8_t> s_states[kOvButtonCount];
std::atomic<tOvButtonCallback> s_callback;

} // namespace

void Ov_Drivers_Button_Init() {
    s_callback.store(nullptr);
    for (auto &state : s_states) state.store(0);
}

bool Ov_Drivers_Button_IsValid(uint32_t index) {
    OV_ASSERT_FATAL(index < kOvButtonCount);
    return true;
}

void Ov_Drivers_Button_RegisterCallback(uint32_t, tOvButtonCallback callback) {
    tOvButtonCallback stored = s_callback.load();
    OV_ASSERT_FATAL(stored == nullptr || stored == callback);
    s_callback.store(callback);
}

void Ov_Drivers_Button_Rearm(uint32_t) {}

uint8_t Ov_Drivers_Button_GetLevel(uint32_t index) {
    OV_ASSERT_FATAL(index < kOvButtonCount);
    return (uint8_t)(s_states[index].load() ^ 1);
}

void Ov_Drivers_Button_SetPressed(uint32_t index, uint8_t state) {
    OV_ASSERT_FATAL(index < kOvButtonCount);
    s_states[index].store(state ? 1 : 0);
    tOvButtonCallback callback = s_callback.load();
    if (callback) callback(index, s_states[index].load());
}

// Window manager entry points of the control channel, the console and apps: touch injection and
// the always-on display state.
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "host/ov_service_sdl.h"

namespace {

constexpr uint16_t kInjectedFinger = 23;

} // namespace

eOvStatus Ov_WM_InjectTouch(uint32_t kind, int16_t x, int16_t y, uint32_t time_ms) {
    uint32_t phase = WM_TouchPhaseOfKind(kind);
    WM_TouchRecord record = {};
    record.flags = (uint16_t)((kInjectedFinger << 8) | (phase << 13));
    record.x = x;
    record.y = y;
    Ov_WM_TouchCallback(&record, 0, 0, time_ms);
    return kov_ok;
}

eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active) {
    if (!out_active) return kov_invalid_param;
    *out_active = Ov_WM_IsAodActive() ? 1 : 0;
    return kov_ok;
}

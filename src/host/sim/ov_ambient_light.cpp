// The ambient-light sensor beside the display: a fixed room brightness on the desktop.
#include "host/sim/ov_ambient_light.h"

namespace {

constexpr int32_t kRoomLux = 200;
constexpr uint32_t kRoomRawLevel = 25;
constexpr int32_t kNextPeriodMs = 0;

} // namespace

void Ov_AmbientLight_GetStatus(sOvAmbientLightStatus *out_status) {
    if (out_status) *out_status = sOvAmbientLightStatus{};
}

int32_t Ov_AmbientLight_Read(uint8_t, const sOvAmbientLightStatus *, uint32_t, int32_t *out_lux,
                             uint32_t *out_raw) {
    if (out_lux) *out_lux = kRoomLux;
    if (out_raw) *out_raw = kRoomRawLevel;
    return kNextPeriodMs;
}

void Ov_AmbientLight_Kick() {}

// Heart-rate zones and the simulated walk's heart rate.
#include "host/sim/ov_sim_heart_rate.h"

#include <mutex>

#include "host/sim/ov_sim_clock_private.h"

namespace {

constexpr sOvHeartRateZones kDefaultZones = {90, 120, 150, 0, 0};
constexpr uint8_t kMaximumRate = 220;

// Written by the control server, read by the apps' threads: the lock keeps a reader from
// seeing half of a new record.
std::mutex s_zones_lock;
sOvHeartRateZones s_zones = kDefaultZones;

} // namespace

eOvStatus Ov_HeartRate_GetZoneThresholds(sOvHeartRateZones *out) {
    if (!out) return kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_zones_lock);
    *out = s_zones;
    return kov_ok;
}

eOvStatus Ov_HeartRate_SetZoneThresholds(const sOvHeartRateZones *zones) {
    if (!zones) return kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_zones_lock);
    s_zones = *zones;
    return kov_ok;
}

void Ov_HeartRate_SetDefaultZones() {
    Ov_HeartRate_SetZoneThresholds(&kDefaultZones);
}

uint8_t Ov_HeartRate_GetZone(uint8_t bpm) {
    sOvHeartRateZones zones;
    Ov_HeartRate_GetZoneThresholds(&zones);
    if (bpm < zones.limit1) return 0;
    if (bpm < zones.limit2) return 1;
    if (bpm < zones.limit3 || (zones.flags & kOvHeartRateZoneNoZone3)) return 2;
    return 3;
}

uint8_t Ov_HeartRate_GetMaxHeartRate() {
    return kMaximumRate;
}

uint8_t Ov_HeartRate_GetWalkPatternRate() {
    uint8_t minute = 0, second = 0;
    Ov_SimClock_GetLocalTime(nullptr, &minute, &second);
    const uint8_t s = second;
    // Warm-up, climb, peak, cool-down and rest over ten minutes; all in 8-bit arithmetic.
    uint8_t rate = 0;
    int8_t adjustment = 0;
    switch (minute % 10) {
    case 0:
        rate = (uint8_t)(s + 60), adjustment = -2;
        break;
    case 1:
        rate = (uint8_t)(s / 2 + 120), adjustment = -1;
        break;
    case 2:
        rate = (uint8_t)(s / 4 + 150), adjustment = -2;
        break;
    case 3:
        rate = (uint8_t)(s / 4 + 165), adjustment = -1;
        break;
    case 4:
        rate = (uint8_t)(180 - s / 4), adjustment = 1;
        break;
    case 5:
        rate = (uint8_t)(165 - s / 4), adjustment = -2;
        break;
    case 6:
        rate = (uint8_t)(150 - s / 3), adjustment = 1;
        break;
    case 7:
        rate = (uint8_t)(135 - s / 3), adjustment = 2;
        break;
    case 8:
        rate = (uint8_t)(120 - s), adjustment = 2;
        break;
    default:
        rate = 60, adjustment = -1;
        break;
    }
    // A little jitter every third second.
    if (s % 3 == 0) rate = (uint8_t)(rate + adjustment);
    return rate;
}

void Ov_HeartRate_ApplySetting(uint8_t) {}

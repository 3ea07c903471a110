// Unit conversion of exercise quantities: Q7 fixed point (value x 128) distances and speeds.
#include "sysapps/lib/ov_apps_lib_units.h"

#include "vos/ov_assert.h"

namespace {

// The integer conversions use whole millimetres for a yard and a foot (914 and 305), as the
// watch's exercise records always have.
constexpr uint32_t kMmPerYard = 914;
constexpr int64_t kMmPerFootInteger = 305;
constexpr float kMetresPerFoot = 0.3048f;
// From this Q7 value on, x x 1000 / 128 no longer fits 32 bits.
constexpr uint32_t kQ7MilliLimit = 549755777;
constexpr uint32_t kAssertTypeOverflow = 2;

int32_t prv_q7_to_milli(int32_t q7, const void *caller) {
    if (static_cast<uint32_t>(q7) >= kQ7MilliLimit) ASSERT_Log_Brief(kAssertTypeOverflow, caller);
    return static_cast<int32_t>(static_cast<int64_t>(q7) * 1000 / 128);
}

// Pace over a distance of `distance_mm` at `mm_per_s`, in unsigned 32-bit divisions.
void prv_pace(tOvLibUnitsPace *pace, uint32_t mm_per_s, uint32_t distance_mm) {
    if (!pace) return;
    if (mm_per_s == 0) {
        *pace = {0, 0};
        return;
    }
    uint32_t per_minute = mm_per_s * 60u;
    pace->minutes = static_cast<uint16_t>(per_minute ? distance_mm / per_minute : 0);
    pace->seconds = static_cast<uint16_t>((distance_mm / mm_per_s) % 60u);
}

} // namespace

int32_t Ovapps_Lib_UnitsMilliToQ7(uint32_t thousandths) {
    return static_cast<int32_t>(static_cast<int64_t>(thousandths) * 16 / 125);
}

int32_t Ovapps_Lib_UnitsQ7ToMilli(int32_t q7) {
    return prv_q7_to_milli(q7, OV_HERE());
}

int32_t Ovapps_Lib_UnitsMetresToMiles(int32_t metres) {
    return static_cast<int32_t>(static_cast<int64_t>(metres) * 1000 / kOvLibUnitsMmPerMile);
}

int32_t Ovapps_Lib_UnitsMmToQ7Miles(uint32_t mm) {
    return static_cast<int32_t>(mm / static_cast<uint32_t>(kOvLibUnitsMmPerMile / 128));
}

int32_t Ovapps_Lib_UnitsMmToQ7Yards(uint32_t mm) {
    return static_cast<int32_t>(static_cast<int64_t>(mm) * 64 / (kMmPerYard / 2));
}

int32_t Ovapps_Lib_UnitsMmToQ7Feet(int32_t mm) {
    return static_cast<int32_t>(static_cast<int64_t>(mm) * 128 / kMmPerFootInteger);
}

int32_t Ovapps_Lib_UnitsFeetToMetres(uint32_t feet) {
    return static_cast<int32_t>(static_cast<float>(feet) * kMetresPerFoot + 0.5f);
}

int32_t Ovapps_Lib_UnitsMicroToQ7(uint32_t micro) {
    return static_cast<int32_t>(static_cast<int64_t>(micro) * 16 / 125 / 1000);
}

int32_t Ovapps_Lib_UnitsSpeedMmPerSec(int32_t distance_q7, uint32_t duration_ms) {
    if (duration_ms == 0) return 0;
    int32_t mm = prv_q7_to_milli(distance_q7, OV_HERE());
    return static_cast<int32_t>(static_cast<int64_t>(mm) * 1000 / duration_ms);
}

int32_t Ovapps_Lib_UnitsSpeedToKmh(int32_t speed_q7) {
    return static_cast<int32_t>(static_cast<int64_t>(speed_q7) * 3600 / 8 / 125);
}

int32_t Ovapps_Lib_UnitsSpeedToMph(int32_t speed_q7) {
    return static_cast<int32_t>(static_cast<int64_t>(speed_q7) * 3600000 / kOvLibUnitsMmPerMile);
}

int32_t Ovapps_Lib_UnitsMmPerSecToKmh(int32_t mm_per_s) {
    return static_cast<int32_t>(static_cast<int64_t>(mm_per_s) * 3600 / kOvLibUnitsMmPerKm);
}

int32_t Ovapps_Lib_UnitsMmPerSecToMph(int32_t mm_per_s) {
    return static_cast<int32_t>(static_cast<int64_t>(mm_per_s) * 3600 / kOvLibUnitsMmPerMile);
}

void Ovapps_Lib_UnitsPacePerKm(tOvLibUnitsPace *pace, uint32_t mm_per_s) {
    prv_pace(pace, mm_per_s, static_cast<uint32_t>(kOvLibUnitsMmPerKm));
}

void Ovapps_Lib_UnitsPacePerMile(tOvLibUnitsPace *pace, uint32_t mm_per_s) {
    prv_pace(pace, mm_per_s, static_cast<uint32_t>(kOvLibUnitsMmPerMile));
}

void Ovapps_Lib_UnitsPacePerYards(tOvLibUnitsPace *pace, uint32_t mm_per_s, uint32_t yards) {
    prv_pace(pace, mm_per_s, yards * kMmPerYard);
}

void Ovapps_Lib_UnitsPacePerMetres(tOvLibUnitsPace *pace, uint32_t mm_per_s, uint32_t metres) {
    prv_pace(pace, mm_per_s, metres * 1000u);
}

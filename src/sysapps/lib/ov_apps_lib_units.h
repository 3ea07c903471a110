// Unit conversion of exercise quantities: Q7 fixed point (value x 128) distances and speeds.
#pragma once

#include <cstdint>

// Millimetres in a kilometre and in a mile.
constexpr int64_t kOvLibUnitsMmPerKm = 1000000;
constexpr int64_t kOvLibUnitsMmPerMile = 1609344;

// Minutes then seconds of a pace, as the pace functions write it.
struct tOvLibUnitsPace {
    uint16_t minutes;
    uint16_t seconds;
};

int32_t Ovapps_Lib_UnitsMilliToQ7(uint32_t thousandths);
int32_t Ovapps_Lib_UnitsQ7ToMilli(int32_t q7);
int32_t Ovapps_Lib_UnitsMetresToMiles(int32_t metres);
int32_t Ovapps_Lib_UnitsMmToQ7Miles(uint32_t mm);
int32_t Ovapps_Lib_UnitsMmToQ7Yards(uint32_t mm);
int32_t Ovapps_Lib_UnitsMmToQ7Feet(int32_t mm);
int32_t Ovapps_Lib_UnitsFeetToMetres(uint32_t feet);
int32_t Ovapps_Lib_UnitsMicroToQ7(uint32_t micro);
// Average speed in mm/s of a Q7-metre distance over a duration in ms; 0 for a zero duration.
int32_t Ovapps_Lib_UnitsSpeedMmPerSec(int32_t distance_q7, uint32_t duration_ms);
int32_t Ovapps_Lib_UnitsSpeedToKmh(int32_t speed_q7);
int32_t Ovapps_Lib_UnitsSpeedToMph(int32_t speed_q7);
int32_t Ovapps_Lib_UnitsMmPerSecToKmh(int32_t mm_per_s);
int32_t Ovapps_Lib_UnitsMmPerSecToMph(int32_t mm_per_s);
// Paces at a speed in mm/s; nothing for a null pace, 0'00" at speed 0.
void Ovapps_Lib_UnitsPacePerKm(tOvLibUnitsPace *pace, uint32_t mm_per_s);
void Ovapps_Lib_UnitsPacePerMile(tOvLibUnitsPace *pace, uint32_t mm_per_s);
void Ovapps_Lib_UnitsPacePerYards(tOvLibUnitsPace *pace, uint32_t mm_per_s, uint32_t yards);
void Ovapps_Lib_UnitsPacePerMetres(tOvLibUnitsPace *pace, uint32_t mm_per_s, uint32_t metres);

// Heart-rate zones and the simulated walk's heart rate.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Zone limits in beats per minute; flag bit 0 says there is no zone 3. The trailing word is
// kept and copied with the record and read by nothing here.
struct sOvHeartRateZones {
    uint8_t limit1;
    uint8_t limit2;
    uint8_t limit3;
    uint8_t flags;
    uint16_t extra;
};

constexpr uint8_t kOvHeartRateZoneNoZone3 = 0x01;

// Copies the zone record; 1 for a missing pointer.
eOvStatus Ov_HeartRate_GetZoneThresholds(sOvHeartRateZones *out);
// Stores the record; 1 for a missing record.
eOvStatus Ov_HeartRate_SetZoneThresholds(const sOvHeartRateZones *zones);
// 0 below limit 1, 1 below limit 2, 2 below limit 3 or when there is no zone 3, else 3. The
// zones in force are used as they stand: the defaults hold from start-up until someone sets
// others (the control peer's "userprofile.update").
uint8_t Ov_HeartRate_GetZone(uint8_t bpm);
// Puts the default zones 90, 120, 150 back.
void Ov_HeartRate_SetDefaultZones();
// The highest heart rate the zones assume.
uint8_t Ov_HeartRate_GetMaxHeartRate();
// The simulated heart rate of the walk: a ten-minute cycle over the local time of day.
uint8_t Ov_HeartRate_GetWalkPatternRate();
// Applies the heart-rate setting (off, auto, on); the simulated sensor always runs.
void Ov_HeartRate_ApplySetting(uint8_t setting);

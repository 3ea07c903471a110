// Simulated heart-rate monitor: one reading in beats per minute, one client.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Readings go to the client as {8, subtype 128, value = UTC seconds, sOvHrmReading}: the
// reading word 0x90100 | rate below 50 bpm, 0x100FF for no reading at 255, else 0x110200 | rate.
constexpr int16_t kOvHrmReadingSubtype = 128;
// The reading word byte by byte: the rate, the flags (0 for no reading) and the quality byte,
// whose bits 3-4 are the quality.
struct sOvHrmReading {
    uint8_t bpm;
    uint8_t flags;
    uint8_t quality;
    uint8_t reserved;
};
static_assert(sizeof(sOvHrmReading) == 4, "a reading is one word");
constexpr uint8_t kOvHrmQualityShift = 3;
constexpr uint8_t kOvHrmQualityMask = 3;

// Stores the client queue (one client) and, for a valid queue, posts the current reading. 0.
eOvStatus Ov_Hrm_RegisterClient(int32_t queue);
eOvStatus Ov_Hrm_UnregisterClient();
// Stores the reading (low 8 bits) and posts it to the client: the post's status, 0 without one.
eOvStatus Ov_Hrm_SetHeartRate(uint32_t bpm);
uint8_t Ov_Hrm_GetHeartRate();
// Tell the control client to start or stop feeding readings ({8, 0} and {8, 1}). 0.
eOvStatus Ov_Hrm_Start();
eOvStatus Ov_Hrm_Stop();
eOvStatus Ov_Hrm_RegisterSimControlQueue(int32_t queue);

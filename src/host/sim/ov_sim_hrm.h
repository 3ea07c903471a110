// Simulated heart-rate monitor: one reading in beats per minute, one client.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Readings go to the client as {8, subtype 128, value = UTC seconds, u32 reading word}: the
// rate in the low byte and its quality flags above (0x90100 below 50 bpm, 0x100FF for no
// reading at 255, else 0x110200).
constexpr int16_t kOvHrmReadingSubtype = 128;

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

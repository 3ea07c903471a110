// Simulated off-wrist detector: body presence fed by the control peer, one client.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Messages of class 52: to the control client subtype 0 start and 1 stop; to the client
// subtype 3 absent and 4 present. None carries a payload.
constexpr int32_t kOvOffWristBusy = -17;

// -17 when a client is registered; else stores it and answers 1.
int32_t Ov_OffWrist_RegisterClient(int32_t queue);
// 7 without a client; else forgets it; 0.
eOvStatus Ov_OffWrist_UnregisterClient();
eOvStatus Ov_OffWrist_Start();
eOvStatus Ov_OffWrist_Stop();
// Writes 1 (calibrated) when out is given; 0.
eOvStatus Ov_OffWrist_IsCalibrated(uint8_t *out_calibrated);
// Writes the presence (1 present, 0 absent) when out is given; 0.
eOvStatus Ov_OffWrist_GetPresence(uint8_t *out_present);
// Stores the presence and tells the system queue and the client: the client post's result, 0
// without a client.
eOvStatus Ov_OffWrist_SetPresence(uint8_t present);
eOvStatus Ov_OffWrist_RegisterSimControlQueue(int32_t queue);
// The system app's queue, told of each presence change like the client (0 forgets it); 0.
eOvStatus Ov_OffWrist_RegisterSystemQueue(int32_t queue);

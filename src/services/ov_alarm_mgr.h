// Alarm manager: the minute timers and the alarm triggers on the service thread.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Registers the alarm callback and the queue for class 24 and creates the minute timers on it.
eOvStatus Ov_AlarmMgr_Init(uint32_t ignored, uint32_t queue);
// A timer expiry (13, 23) or an alarm trigger (22, 24) on the service thread.
void Ov_AlarmMgr_driver_service(int16_t type, int16_t subtype, uint32_t value, const uint8_t *payload);

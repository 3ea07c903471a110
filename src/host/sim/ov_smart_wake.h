// Smart wake-up for alarms: the desktop has no sleep tracking, so nothing is scheduled.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

typedef void (*tOvSmartWakeCallback)(uint32_t alarm_id);

// 0; the callback is never called.
eOvStatus Ov_SmartWake_Request(uint32_t alarm_id, uint32_t window_minutes,
                               tOvSmartWakeCallback callback);

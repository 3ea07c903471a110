// Smart wake-up for alarms: the desktop has no sleep tracking, so nothing is scheduled.
#include "host/sim/ov_smart_wake.h"

eOvStatus Ov_SmartWake_Request(uint32_t, uint32_t, tOvSmartWakeCallback) {
    return kov_ok;
}

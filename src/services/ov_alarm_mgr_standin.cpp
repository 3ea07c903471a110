// Stands in for the alarm manager until it is built: no timers, nothing to trigger.
#include "services/ov_alarm_mgr.h"

eOvStatus Ov_AlarmMgr_Init(uint32_t, uint32_t) { return kov_ok; }

void Ov_AlarmMgr_driver_service(int16_t, int16_t, uint32_t, const uint8_t *) {}

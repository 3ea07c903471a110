// Stands in for the switchboard until it is built: no records, nothing scheduled.
#include "services/ov_switchboard.h"

void Ov_SwitchboardRouter_Init() {}

eOvStatus Ov_Switchboard_Init() { return kov_ok; }

void Ov_SwitchboardScheduler_HandleTimer(int16_t, int16_t, uint32_t, const uint8_t *) {}

void Ov_SwitchboardRecordStore_HandleMessage(int16_t, int16_t, uint32_t, const uint8_t *) {}

void Ov_Switchboard_HandleEndpointMessage(int16_t, int16_t, uint32_t, const uint8_t *) {}

// Switchboard: the records that drive notifications, popups and app launches.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Creates the router lock and clears the route table.
void Ov_SwitchboardRouter_Init();
// Initialises the record store, scheduler and endpoints; the first failing step's status.
eOvStatus Ov_Switchboard_Init();
// The scheduler timer (13, 91) on the service thread.
void Ov_SwitchboardScheduler_HandleTimer(int16_t type, int16_t subtype, uint32_t value, const uint8_t *payload);
// A record-store scan (95) or its clean-up timer (13, 95).
void Ov_SwitchboardRecordStore_HandleMessage(int16_t type, int16_t subtype, uint32_t value, const uint8_t *payload);
// An endpoint message (94).
void Ov_Switchboard_HandleEndpointMessage(int16_t type, int16_t subtype, uint32_t value, const uint8_t *payload);

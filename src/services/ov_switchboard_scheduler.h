// Switchboard scheduler: configurations that send their events at once, after a delay or at a time.
#pragma once

#include <cstdint>

#include "ov_switchboard.pb.h"
#include "vos/ov_status.h"

// Last dispatch time = now; creates the timer {13, 91} on the service queue.
eOvStatus Ov_Switchboard_Scheduler_Init();
// Record-store changes: a stored record fires its mode-0 configurations and may arm the timer; a
// deletion re-arms an armed timer. 1 for a type above 3, type 3 with a record id, or type 0 or 1
// without one.
eOvStatus Ov_Switchboard_Scheduler_HandleRecordStoreChange(uint32_t change, uint32_t record_id);
// The timer expiry: fires every trigger that fell due since the last dispatch, then re-arms.
void Ov_Switchboard_Scheduler_HandleTimer(int16_t type, int16_t subtype);
// The entry point of the start-up's service-thread table.
void Ov_SwitchboardScheduler_HandleTimer(int16_t type, int16_t subtype, uint32_t value,
                                         const uint8_t *payload);
// Arms the timer for the nearest future trigger of all records.
eOvStatus Ov_Switchboard_Scheduler_Rearm();
eOvStatus Ov_Switchboard_Scheduler_Deinit();
uint32_t Ov_Switchboard_Scheduler_GetTimer();
// Decodes the configuration section. 1 for swbid 0 or a null out, 3 when it cannot be decoded,
// or the section's open status.
eOvStatus Ov_Switchboard_Scheduler_ReadConfiguration(uint32_t swbid, SchedulerConfiguration *out);
// Sends the configuration's events through the router.
eOvStatus Ov_Switchboard_Scheduler_DispatchConfiguration(uint32_t swbid);

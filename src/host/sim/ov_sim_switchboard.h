// The switchboard's simulated phone side: local record ids and the companion-link hooks.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvSwitchboardLocalIdBit = 0x40000000;

// Creates "SwbLocalID" and sets the counter to 0.
void Ov_Switchboard_InitLocalIds();
// The first of n consecutive ids, each with bit 30 set; 0 for n outside 1..2^30 or before
// initialisation. The counter restarts at 0 when the block would run past 2^30.
uint32_t Ov_Switchboard_AllocLocalIds(uint32_t n);
uint32_t Ov_Switchboard_NextLocalId();

// The companion link's side of the switchboard: there is no phone on the desktop.
// Start-up hooks; the first answers 0, the second does nothing.
eOvStatus Ov_SwitchboardComms_Init();
void Ov_SwitchboardComms_Start();
// A record's phone-side notification uid: always -1 (none).
int32_t Ov_Ancs_GetNotificationUid(uint32_t record_id);
// Drops a record's phone-side mapping: does nothing, answers 0.
eOvStatus Ov_Ancs_ForgetRecord(uint32_t record_id);
// Sends dismissals of phone notifications: does nothing.
void Ov_Ancs_SendDismiss(uint32_t count, const uint32_t *uids, uint32_t flag);

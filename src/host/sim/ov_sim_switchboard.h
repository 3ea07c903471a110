// The switchboard's local record ids: a counter handed out in blocks, tagged with bit 30.
#pragma once

#include <cstdint>

constexpr uint32_t kOvSwitchboardLocalIdBit = 0x40000000;

// Creates "SwbLocalID" and sets the counter to 0.
void Ov_Switchboard_InitLocalIds();
// The first of n consecutive ids, each with bit 30 set; 0 for n outside 1..2^30 or before
// initialisation. The counter restarts at 0 when the block would run past 2^30.
uint32_t Ov_Switchboard_AllocLocalIds(uint32_t n);
uint32_t Ov_Switchboard_NextLocalId();

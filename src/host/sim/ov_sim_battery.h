// Simulated battery gauge: a level in percent and the queues subscribed to it.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Level messages: {18, subtype 0, value = time in ms, u16 level}.
uint8_t Ov_Battery_GetLevel();
// 1 for a queue handle of 0 or less; adds the queue once and posts the level to it; 0.
eOvStatus Ov_Battery_RegisterClient(int32_t queue);
// 1 for a queue handle of 0 or less, 14 when it is not subscribed; else 0.
eOvStatus Ov_Battery_UnregisterClient(int32_t queue);
// 1 when the low 8 bits exceed 100 (nothing changes); else stores them and posts the level to
// every subscriber (a full queue misses that message); 0.
eOvStatus Ov_Battery_SetLevel(uint32_t level);

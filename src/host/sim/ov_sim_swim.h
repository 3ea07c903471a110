// Simulated swim laps for a swim session: one lap per console command.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// A lap as posted to the session queue ({72, subtype, value 0}): distances in pool lengths
// of the user setting, times in seconds.
struct __attribute__((packed)) sOvSwimLapMsg {
    uint32_t speed;          // distance / seconds since the last lap; 0 within the same second
    uint32_t distance;       // laps x pool length
    uint32_t last_lap_time;  // when the previous lap ended
    uint16_t since_last_lap; // seconds
    uint16_t laps;
    uint8_t stroke;    // 32
    uint8_t pool_flag; // 1
    uint8_t reserved[3];
};
static_assert(sizeof(sOvSwimLapMsg) == 21, "a swim lap carries 21 bytes");

// A session sends its laps to the queue; its clock starts now.
eOvStatus Ov_Swim_SessionStart(int32_t queue);
eOvStatus Ov_Swim_SessionStop();
// Without a session nothing happens; otherwise one more lap goes to the session queue with
// the given subtype. The post's status, 0 without a session.
eOvStatus Ov_Swim_Lap(int16_t subtype);

// Simulated barometric altimeter: readings fed by the control peer, one client.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct sOvAltReading {
    uint32_t timestamp; // ms
    int32_t pressure;
    uint32_t extra; // set by the producer (0), stored and copied only
};

// Messages of class 3: to the control client subtype 0 start and 1 stop; to the client
// subtype 0, a new reading. None carries a payload.
// The altimeter takes one client at a time.
constexpr eOvStatus kOvAltHasClient = kov_in_use;
// kOvAltHasClient when a client is registered; else stores it and asks the control client to
// start; 0.
eOvStatus Ov_ServiceAlt_RegisterClient(int32_t queue, uint32_t unused);
// 7 without a client; else forgets it and asks the control client to stop; 0.
eOvStatus Ov_ServiceAlt_UnregisterClient();
// Stores the reading and tells the client: the post's result, 0 without a client.
eOvStatus Ov_ServiceAlt_SetReading(const sOvAltReading *reading);
eOvStatus Ov_ServiceAlt_GetReading(uint32_t unused, sOvAltReading *out_reading);
eOvStatus Ov_ServiceAlt_RegisterSimControlQueue(int32_t queue);

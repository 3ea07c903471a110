// Switchboard start-up, event lists inside record sections, and the service thread's endpoints.
#pragma once

#include <cstdint>

#include <pb_decode.h>

#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_router.h"
#include "services/ov_switchboard_scheduler.h"
#include "vos/ov_status.h"

// Where an event list lies: the body that holds it (file offset and bytes) and the field number
// of its repeated SwitchboardEventRef.
struct OvSwbEventRef {
    uint64_t offset;
    uint16_t length;
    uint16_t field;
};

// The start-up sequence (after "srvThrQ" exists): companion hook, local ids, scheduler, record
// store, section cache, second companion hook, then the service queue's endpoints. The first
// failing step's status.
eOvStatus Ov_Switchboard_Init();
// The service thread's handler for class 94; only subtype 1 (an event) acts.
void Ov_Switchboard_HandleEndpointMessage(int16_t type, int16_t subtype, uint32_t value,
                                          const uint8_t *payload);
// Captures where the stream is in its file, its bytes left and the field number, so that the
// body's events can be dispatched later.
void Ov_Switchboard_EventRefFromStream(const pb_istream_t *stream, uint32_t field,
                                       OvSwbEventRef *out);
// Reads the captured body again and dispatches every event of the captured field for the
// record; events without an endpoint are skipped. 1 without capture, 14 when the record cannot be
// opened or positioned, 7 when the body cannot be decoded.
eOvStatus Ov_Switchboard_DispatchEvents(uint32_t record_id, const OvSwbEventRef *events);

// Posting from the simulated services: notices to the control client and events to clients.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Posts a notice ({class, subtype, value 0, payload}) to the control notification queue that
// the control server registered with a service. The control client is optional: without a
// queue (0 or less), or when the queue is full, the notice is dropped with a log line and the
// service goes on. Answers the post's status (0 when there was no queue).
eOvStatus Ov_SimNotify_ToControl(int32_t control_queue, int16_t message_class, int16_t subtype,
                                 const void *payload, uint32_t length);
// Posts an event to a client queue; 7 when there is no client (0 or less), else the post's
// status.
eOvStatus Ov_SimNotify_ToClient(int32_t client_queue, int16_t message_class, int16_t subtype,
                                uint32_t value, const void *payload, uint32_t length);

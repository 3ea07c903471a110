// Posting from the simulated services: notices to the control client and events to clients.
#include "host/sim/ov_sim_notify_private.h"

#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

// Both functions forward a message to a queue handle held by a simulated service; a missing
// control queue counts as success, while a missing client queue is reported as an error.
eOvStatus Ov_SimNotify_ToControl(int32_t control_queue, int16_t message_class, int16_t subtype,
                                 const void *payload, uint32_t length) {
    if (control_queue <= 0) {
        OV_LOGV("No control client for notice %d/%d", message_class, subtype);
        return kov_ok;
    }
    eOvStatus status =
        Ov_Vos_MsgQueueSend((uint32_t)control_queue, message_class, subtype, 0, payload, length);
    if (status != kov_ok)
        OV_LOGW("Control notice %d/%d dropped (%u)", message_class, subtype, (unsigned)status);
    return status;
}

eOvStatus Ov_SimNotify_ToClient(int32_t client_queue, int16_t message_class, int16_t subtype,
                                uint32_t value, const void *payload, uint32_t length) {
    // The check comes before the cast: a negative handle turned into uint32_t would become a large
    // positive number and look like a real queue.
    if (client_queue <= 0) return kov_invalid_handle;
    return Ov_Vos_MsgQueueSend((uint32_t)client_queue, message_class, subtype, value, payload,
                               length);
}

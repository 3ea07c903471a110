// Simulated barometric altimeter: readings fed by the control peer, one client.
#include "host/sim/ov_service_alt.h"

#include <mutex>

#include "host/sim/ov_sim_notify_private.h"

namespace {

int32_t s_client_queue;
int32_t s_control_queue;
// Written by the control server, read by the client's thread: a whole reading at a time.
std::mutex s_reading_lock;
sOvAltReading s_reading;

} // namespace

eOvStatus Ov_ServiceAlt_RegisterClient(int32_t queue, uint32_t) {
    if (s_client_queue > 0) return kOvAltHasClient;
    s_client_queue = queue;
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_altimeter, 0, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_ServiceAlt_UnregisterClient() {
    if (s_client_queue <= 0) return kov_invalid_handle;
    s_client_queue = 0;
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_altimeter, 1, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_ServiceAlt_SetReading(const sOvAltReading *reading) {
    if (!reading) return kov_invalid_param;
    {
        std::lock_guard<std::mutex> hold(s_reading_lock);
        s_reading = *reading;
    }
    if (s_client_queue <= 0) return kov_ok;
    return Ov_SimNotify_ToClient(s_client_queue, kov_msg_altimeter, 0, 0, nullptr, 0);
}

eOvStatus Ov_ServiceAlt_GetReading(uint32_t, sOvAltReading *out_reading) {
    if (!out_reading) return kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_reading_lock);
    *out_reading = s_reading;
    return kov_ok;
}

eOvStatus Ov_ServiceAlt_RegisterSimControlQueue(int32_t queue) {
    s_control_queue = queue;
    return kov_ok;
}

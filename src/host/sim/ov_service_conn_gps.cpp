// Simulated connected GPS: fixes come from the control peer; start and stop go to it.
#include "host/sim/ov_service_conn_gps.h"

#include "host/sim/ov_sim_hooks.h"
#include "host/sim/ov_sim_notify_private.h"
#include "vos/ov_assert.h"

namespace {

constexpr uint8_t kFixNone = 0;

int32_t s_control_queue;
// Holds 80 / 4 = 20 zeroed words. Callers get a pointer to this one static record, so they must
// neither free it nor write to it.
const uint32_t s_live_data[kOvGpsLiveDataSize / sizeof(uint32_t)] = {};

} // namespace

eOvStatus Ov_ServiceConnGps_Start() {
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_gps, 0, nullptr, 0);
    // Answers 0 whatever becomes of the notice.
    return kov_ok;
}

eOvStatus Ov_ServiceConnGps_Stop() {
    Ov_SimHooks_LocationSetFixStatus(kFixNone);
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_gps, 1, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_ServiceConnGps_RegisterSimControlQueue(int32_t queue) {
    // Zero means that no queue is registered yet, so registering queue 0 would leave the slot
    // open.
    OV_ASSERT_FATAL(s_control_queue == 0);
    s_control_queue = queue;
    return kov_ok;
}

const void *Ov_ServiceConnGps_GetLiveData() {
    return s_live_data;
}

void Ov_ServiceConnGps_FixHook(const void *) {}

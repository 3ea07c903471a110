// Simulated off-wrist detector: body presence fed by the control peer, one client.
#include "host/sim/ov_sim_off_wrist.h"

#include "host/sim/ov_sim_notify_private.h"

namespace {

constexpr int16_t kSubtypeAbsent = 3;

int32_t s_client_queue;
int32_t s_control_queue;
// The system app follows the wearer too (its popups wait for the watch to be worn).
int32_t s_system_queue;
// The simulated watch is worn until the control peer says otherwise: the popups that wait for
// the wearer (hourly reminders) come on a fresh start.
uint8_t s_present = 1;

} // namespace

int32_t Ov_OffWrist_RegisterClient(int32_t queue) {
    if (s_client_queue > 0) return kOvOffWristBusy;
    s_client_queue = queue;
    return 1;
}

eOvStatus Ov_OffWrist_UnregisterClient() {
    if (s_client_queue <= 0) return kov_invalid_handle;
    s_client_queue = 0;
    return kov_ok;
}

eOvStatus Ov_OffWrist_Start() {
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_offwrist, 0, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_OffWrist_Stop() {
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_offwrist, 1, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_OffWrist_IsCalibrated(uint8_t *out_calibrated) {
    if (out_calibrated) *out_calibrated = 1;
    return kov_ok;
}

eOvStatus Ov_OffWrist_GetPresence(uint8_t *out_present) {
    if (out_present) *out_present = s_present;
    return kov_ok;
}

eOvStatus Ov_OffWrist_SetPresence(uint8_t present) {
    s_present = present ? 1 : 0;
    if (s_system_queue > 0)
        Ov_SimNotify_ToClient(s_system_queue, kov_msg_offwrist,
                              (int16_t)(kSubtypeAbsent + s_present), 0, nullptr, 0);
    if (s_client_queue <= 0) return kov_ok;
    return Ov_SimNotify_ToClient(s_client_queue, kov_msg_offwrist,
                                 (int16_t)(kSubtypeAbsent + s_present), 0, nullptr, 0);
}

eOvStatus Ov_OffWrist_RegisterSimControlQueue(int32_t queue) {
    s_control_queue = queue;
    return kov_ok;
}

eOvStatus Ov_OffWrist_RegisterSystemQueue(int32_t queue) {
    s_system_queue = queue > 0 ? queue : 0;
    return kov_ok;
}

// Simulated heart-rate monitor: one reading in beats per minute, one client.
#include "host/sim/ov_sim_hrm.h"

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"

namespace {

constexpr uint8_t kNoReading = 255;
constexpr uint8_t kLowRate = 50;

uint8_t s_bpm = 65;
int32_t s_client_queue;
int32_t s_control_queue;

// The quality byte keeps bit 0 set, and its bits 3-4 grow with the rate: 0x01 gives 0 for 255,
// 0x09 gives 1 for 49, 0x11 gives 2 for 50.
sOvHrmReading prv_encode_reading(uint8_t bpm) {
    if (bpm == kNoReading) return {kNoReading, 0x00, 0x01, 0};
    if (bpm < kLowRate) return {bpm, 0x01, 0x09, 0};
    return {bpm, 0x02, 0x11, 0};
}

eOvStatus prv_post_reading(int32_t queue) {
    sOvHrmReading reading = prv_encode_reading(s_bpm);
    return Ov_SimNotify_ToClient(queue, kov_msg_hrm, kOvHrmReadingSubtype, Ov_SimClock_GetUtc(),
                                 &reading, sizeof reading);
}

} // namespace

eOvStatus Ov_Hrm_RegisterClient(int32_t queue) {
    // A later registration replaces the earlier client; a queue of 0 or below is stored too, and
    // then gets no readings.
    s_client_queue = queue;
    if (queue > 0) prv_post_reading(queue);
    return kov_ok;
}

eOvStatus Ov_Hrm_UnregisterClient() {
    s_client_queue = 0;
    return kov_ok;
}

eOvStatus Ov_Hrm_SetHeartRate(uint32_t bpm) {
    // The cast wraps: 300 is stored as 44, a low rate, and 511 as 255, no reading.
    s_bpm = (uint8_t)bpm;
    if (s_client_queue <= 0) return kov_ok;
    return prv_post_reading(s_client_queue);
}

uint8_t Ov_Hrm_GetHeartRate() {
    return s_bpm;
}

eOvStatus Ov_Hrm_Start() {
    // The stored rate stays as it is; the post's status is dropped.
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_hrm, 0, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_Hrm_Stop() {
    Ov_SimNotify_ToControl(s_control_queue, kov_msg_hrm, 1, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_Hrm_RegisterSimControlQueue(int32_t queue) {
    s_control_queue = queue;
    return kov_ok;
}

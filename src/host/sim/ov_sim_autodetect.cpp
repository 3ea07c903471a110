// Simulated exercise autodetection: events triggered from the console for the popups.
#include "host/sim/ov_sim_autodetect.h"

#include "host/sim/ov_sim_notify_private.h"

namespace {

int32_t s_client_queue;
uint32_t s_mask;
uint8_t s_pause_events;
uint8_t s_stop_events;

} // namespace

eOvStatus Ov_Autodetect_RegisterClient(int32_t queue, uint32_t mask) {
    s_client_queue = queue;
    s_mask = mask;
    return kov_ok;
}

eOvStatus Ov_Autodetect_UnregisterClient() {
    s_client_queue = 0;
    s_mask = 0;
    return kov_ok;
}

eOvStatus Ov_Autodetect_Trigger(uint32_t type) {
    bool enabled;
    switch (type) {
    case kOvAutodetectRun:
        enabled = true;
        break;
    case kOvAutodetectPause:
    case kOvAutodetectUnpause:
        enabled = s_pause_events != 0;
        break;
    case kOvAutodetectStop:
    case kOvAutodetectResume:
        enabled = s_stop_events != 0;
        break;
    default:
        enabled = false;
        break;
    }
    if (!enabled || !(s_mask & type) || s_client_queue <= 0) return kov_ok;
    return Ov_SimNotify_ToClient(s_client_queue, kov_msg_autodetect, (int16_t)type, 0, nullptr, 0);
}

void Ov_Autodetect_EnablePauseEvents(uint8_t on) {
    s_pause_events = on;
}

void Ov_Autodetect_EnableStopEvents(uint8_t on) {
    s_stop_events = on;
}

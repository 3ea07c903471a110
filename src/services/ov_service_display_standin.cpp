// Stands in for the display service until it is built: the display is on, follows the idle
// time-out, and its listeners are registered but never told of a change.
#include "services/ov_service_display.h"

#include <atomic>

#include "vos/ov_vos_queue.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr int32_t kListenerSlots = 2;
constexpr uint32_t kInitBitDisplay = 0;
constexpr int16_t kRequestQueueDepth = 8;
constexpr uint8_t kRequestPayload = 4;

std::atomic<int32_t> s_listeners{0};

} // namespace

void Ov_ServiceDisplay_Poke() {}

bool Ov_ServiceDisplay_IsDisplayOn() {
    return true;
}

bool Ov_ServiceDisplay_GetKeepOn() {
    return false;
}

int32_t Ov_ServiceDisplay_RegisterListener(uint32_t queue) {
    if (!Ov_Vos_MsgQueueIsValid(queue)) return -1;
    int32_t handle = s_listeners.fetch_add(1) + 1;
    return handle <= kListenerSlots ? handle : 0;
}

eOvStatus Ov_ServiceDisplay_EnableListener(int32_t handle) {
    return handle >= 1 && handle <= s_listeners.load() && handle <= kListenerSlots
               ? kov_ok
               : kov_invalid_handle;
}

void Ov_ServiceDisplay_Init() {}

// Serves "dispsvQ" so that senders find it; the requests have no effect yet.
void Ov_ServiceDisplay_Thread(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("dispsvQ", kRequestQueueDepth, kRequestPayload);
    Ovsys_InitTracking_MarkDone(kInitBitDisplay);
    Ovsys_InitTracking_WaitAll();
    for (;;) {
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[kRequestPayload];
        Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value, payload,
                               sizeof payload, &length);
    }
}

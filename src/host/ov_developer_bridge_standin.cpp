// Stands in for the developer bridge client until it is built: the bridge stays disconnected,
// keeps the URL it is given and takes one state subscriber, which never hears a change.
#include "host/ov_developer_bridge.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_queue.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr size_t kUrlLimit = 129; // the URL and its terminator stay below 130 bytes
constexpr eOvStatus kBridgeNotInitialised = kov_devbridge_not_initialised;
constexpr eOvStatus kBridgeHasClient = (eOvStatus)18;

constexpr uint32_t kInitBitBridge = 3;
constexpr int16_t kBridgeQueueDepth = 64;
constexpr uint8_t kBridgePayload = 48;

std::mutex s_lock;
sOvHandleTable s_snapshot_table;
sOvHandleSlot s_snapshot_slots[1];
char *s_url;
uint32_t s_subscriber;

} // namespace

eOvStatus Ovpub_DeveloperBridge_Connect() {
    return kBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SetUrl(const char *url) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!url) {
        free(s_url);
        s_url = nullptr;
        return kov_ok;
    }
    if (strncmp(url, "ws://", 5) != 0 && strncmp(url, "wss://", 6) != 0) return kov_invalid_param;
    size_t length = strlen(url) + 1;
    if (length >= kUrlLimit + 1) {
        OV_LOGE("Dev bridge URL too long, got %u characters, expected max of %u.", (unsigned)length,
                (unsigned)kUrlLimit);
        return kov_invalid_param;
    }
    char *copy = (char *)malloc(length);
    if (!copy) return kov_no_mem;
    memcpy(copy, url, length);
    free(s_url);
    s_url = copy;
    return kov_ok;
}

eOvStatus Ovpub_DeveloperBridge_GetState(OvDevBridgeState *out_state) {
    if (out_state) *out_state = kOvDevBridgeDisconnected;
    return kov_ok;
}

eOvStatus Ovpub_DeveloperBridge_GetLastCloseCode(uint16_t *out_code) {
    if (out_code) *out_code = 0;
    return kov_ok;
}

eOvStatus Ovpub_DeveloperBridge_Register(uint32_t queue) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_subscriber && s_subscriber != queue) {
        OV_LOGE("%s : Already have client so rejecting registration.", __func__);
        return kBridgeHasClient;
    }
    s_subscriber = queue;
    return kov_ok;
}

void Ov_DeveloperBridge_InitHeapSnapshot() {
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_snapshot_table, s_snapshot_slots, 1, 1, 1, 0, "JsHpSnp") ==
                    kov_ok);
}

// Serves "DBridge" so that the system's posts find it; nothing connects yet.
void Ov_DeveloperBridge_Thread(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("DBridge", kBridgeQueueDepth, kBridgePayload);
    OV_ASSERT_FATAL(queue > 0);
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kInitBitBridge) == kov_ok);
    for (;;) {
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[kBridgePayload];
        eOvStatus status = Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value,
                                                  payload, sizeof payload, &length);
        if (status != kov_ok) Ov_DebugLog_Log(kov_log_error, "Developer Bridge thread error: %d", (int)status);
    }
}

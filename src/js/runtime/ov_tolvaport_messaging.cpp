// The companion-messaging port of the JavaScript runtime: the app's one session with the
// companion-messaging service, its state, sends, and the data-sent notice to the app itself.
#include "js/runtime/ov_tolvaport_messaging_private.h"

#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_app_comm.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

namespace {

// The session state that means open.
constexpr uint32_t kSessionOpen = 2;
// The service answers 7 when no peer takes the message.
constexpr int32_t kStatusNoPeer = 7;

// The session handle of the running app (only one JavaScript app runs at a time); 0 for none.
int32_t s_session;

} // namespace

bool Ov_Tolvaport_Messaging_Open() {
    int32_t queue = Ov_Tolvaport_GetAppQueue();
    // The service takes one app side at a time; a second registration would end the system.
    int32_t handle = queue > 0 && s_session == 0 ? (int32_t)Ov_AppComm_RegisterAppQueue(queue) : 0;
    if (handle <= 0) {
        OV_LOGE("Failed to create icomm session");
        return false;
    }
    s_session = handle;
    sOvAppCommTransportState state = {};
    eOvStatus status = Ov_AppComm_GetTransportState((uint32_t)handle, &state);
    if (status != kov_ok) OV_LOGE("Failed to get session state, status=%d", (int)status);
    return true;
}

void Ov_Tolvaport_Messaging_Close() {
    if (s_session == 0) return;
    eOvStatus status = Ov_AppComm_UnregisterAppQueue((uint32_t)s_session);
    s_session = 0;
    if (status != kov_ok) OV_LOGE("Failed to end icomm session, status=%d", (int)status);
}

bool Ov_Tolvaport_Messaging_IsClosed() {
    if (s_session == 0) {
        OV_LOGD("No handle, assume session closed");
        return true;
    }
    sOvAppCommTransportState state = {};
    if (Ov_AppComm_GetTransportState((uint32_t)s_session, &state) != kov_ok) return true;
    return state.status != kSessionOpen;
}

uint32_t Ov_Tolvaport_Messaging_GetMaxMessageSize() {
    return kOvJsMessagingMaxSize;
}

uint32_t Ov_Tolvaport_Messaging_Send(const uint8_t *bytes, uint32_t size) {
    int32_t status = (int32_t)Ov_AppComm_SendToPeer(nullptr, size, bytes);
    switch (status) {
    case kov_ok:
        return kOvJsSendDone;
    case kOvAppCommBusy:
        return kOvJsSendBusy;
    case kOvAppCommWrongState:
        return kOvJsSendStatus15;
    case kStatusNoPeer:
        return kOvJsSendNoService;
    default:
        return kOvJsSendFailed;
    }
}

uint32_t Ov_Tolvaport_Messaging_NotifyDataSent() {
    int32_t queue = Ov_Tolvaport_GetAppQueue();
    eOvStatus status = queue > 0 ? Ov_Vos_MsgQueueSend((uint32_t)queue, kOvJsMsgPortNotice,
                                                       kOvJsPortNoticeDataSent, 0, nullptr, 0)
                                 : kov_invalid_handle;
    if (status != kov_ok) {
        OV_LOGE("Failed to notify data sent: status=%d", (int)status);
        return 1;
    }
    return 0;
}

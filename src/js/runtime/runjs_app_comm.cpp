// Companion messages of the JavaScript app host: session changes and packets of the
// companion-messaging service turned into the messaging module's notices.
#include "js/runtime/runjs_app_comm_private.h"

#include <cstring>

#include "appmgmt/appdata/ov_app_data.h"
#include "host/sim/ov_sim_app_comm.h"
#include "js/runtime/ov_jsapi_messaging_private.h"
#include "js/runtime/ov_tolvaport_messaging_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"

namespace {

// Session states of the service: open, and closed because the connection was lost; any other
// state is a close by the peer.
constexpr uint32_t kStateOpen = 2;
constexpr uint32_t kStateConnectionLost = 3;

// The first two values are close codes passed to Ov_JsAPI_Messaging_OnClose. kErrorBufferFull goes
// to Ov_JsAPI_Messaging_OnError instead, so sharing the value 1 with kCodePeerInitiated causes no
// clash.
constexpr uint32_t kCodePeerInitiated = 1;
constexpr uint32_t kCodeConnectionLost = 2;
constexpr uint32_t kErrorBufferFull = 1;

// Both values also index kReasons: 1 selects the "No transport mechanism" text and 6 the failed
// session text. Reordering that table would give these cases the wrong text.
constexpr int32_t kReasonNoTransport = 1;
constexpr int32_t kReasonNoSession = 6;

const char *const kReasons[] = {
    "Packet sending explicitly cancelled",
    "No transport mechanism to remote platform",
    "Connection exists, but no response",
    "Error communicating with Orvek Site",
    "Companion app not found or not started",
    "Companion app error",
    "Failed to establish a session with Companion app",
};

// The reason comes from a message, so both ends of the range are checked before indexing. The
// table has seven entries: 0 to 6 select a text, while -1 or 7 gives the fallback. The result
// points to a string literal and must not be freed.
const char *prv_reason_text(int32_t reason) {
    if (reason < 0 || reason >= (int32_t)(sizeof kReasons / sizeof kReasons[0]))
        return "Unknown session error";
    return kReasons[reason];
}

// The state is tested before the reason, so a lost connection with reason 6 takes the
// connection-lost branch. The reason picks a branch only when the state is neither open nor lost.
void prv_state_change(const sOvAppCommStateMsg *message) {
    uint32_t state = message->state.status;
    int32_t reason = (int32_t)message->state.error;
    OV_LOG(kov_log_debug, "%s: state change to %u", "Ovapp_RunJs_HandleAppCommMsg",
           (unsigned)state);
    const char *text = prv_reason_text(reason);
    if (state == kStateOpen) {
        Ov_JsAPI_Messaging_OnOpen();
    } else if (state == kStateConnectionLost) {
        OV_LOG(kov_log_error, "Sending close due to error: %s", text);
        // The script hears of the close before the port is closed and opened again, so an open
        // notice sent below follows the close it belongs to.
        Ov_JsAPI_Messaging_OnClose(kCodeConnectionLost, text, false);
        Ov_Tolvaport_Messaging_Close();
        // The service tells only a registered app side of a change: a session opened again
        // while this side was away gives no notice of its own.
        if (Ov_Tolvaport_Messaging_Open() && !Ov_Tolvaport_Messaging_IsClosed())
            Ov_JsAPI_Messaging_OnOpen();
    } else if (reason == kReasonNoTransport) {
        OV_LOG(kov_log_debug, "Connection closed due to: %s, wait for app comms to re-establish",
               text);
        Ov_JsAPI_Messaging_OnClose(kCodePeerInitiated, text, false);
    } else if (reason == kReasonNoSession) {
        Ov_JsAPI_Messaging_OnClose(kCodeConnectionLost, text, false);
        Ov_JsAPI_Messaging_OnError(kErrorBufferFull,
                                   "Cannot establish icomm session for this app.  Try restarting.");
        OV_LOG(kov_log_error, "Interactive Comm session no longer available for this app: %s",
               text);
    } else {
        // This is the one branch that passes true as the last argument, and it reports a fixed
        // text instead of the one looked up from the reason.
        Ov_JsAPI_Messaging_OnClose(kCodePeerInitiated, "Session Closed", true);
    }
}

void prv_process_app_comm_packet(const sOvAppCommDataMsg *message) {
    int32_t handle = message->data_handle;
    // A message zeroed for want of a payload has handle 0 and ends here. Returning early also
    // keeps an invalid handle away from Ov_AppData_Delete.
    if (handle < 1) {
        OV_LOGE("%s: invalid packet handle", "prv_process_app_comm_packet");
        return;
    }
    // With no listener the packet is not read, but it is still deleted below, so unheard packets
    // do not pile up.
    if (Ov_JsAPI_Messaging_HasMessageListeners()) {
        sOvAppDataSize size = {};
        eOvStatus status = Ov_AppData_GetSize(handle, &size);
        // The cast comes before the multiplication, so the product is formed in 64 bits and cannot
        // wrap to a small value that would pass the length check. If the size query failed, the
        // status test below is taken first.
        uint64_t total = (uint64_t)size.count * size.element_size;
        if (status != kov_ok) {
            OV_LOGE("unable to get info for handle %08x, status=%d", (unsigned)handle, (int)status);
        } else if (total > kOvJsMessagingMaxSize) {
            // Messages are at most that long; a longer packet is not read into memory at all.
            OV_LOGE("packet of %llu bytes for handle %08x is longer than %u bytes, dropped",
                    (unsigned long long)total, (unsigned)handle, (unsigned)kOvJsMessagingMaxSize);
        } else if (total > 0) {
            OV_LOG(kov_log_debug, "handle %08x has %d bytes", (unsigned)handle, (int)total);
            uint8_t *bytes = (uint8_t *)Ov_Tolvaport_Malloc((size_t)total);
            uint32_t read = 0;
            if (bytes == nullptr) {
                OV_LOGE("Failed to allocate %d bytes for packet handle %08x.", (int)total,
                        (unsigned)handle);
            } else if ((status = Ov_AppData_Read(handle, 0, bytes, (uint32_t)total, &read)) !=
                           kov_ok ||
                       read != total) {
                OV_LOGE("read %d bytes, expected %d bytes for handle %08x. status = %d", (int)read,
                        (int)total, (unsigned)handle, (int)status);
            } else {
                OV_LOG(kov_log_debug, "runjs_app got %d bytes for handle %08x: ", (int)total,
                       (unsigned)handle);
                // The buffer is released right after this call, so the receiver cannot keep the
                // pointer for later use.
                Ov_JsAPI_Messaging_OnMessage(bytes, (size_t)total);
            }
            Ov_Tolvaport_Free(bytes);
        }
    }
    // Every packet with a valid handle is deleted here, whether it was delivered, too long, empty,
    // unreadable or had no listener.
    Ov_AppData_Delete(handle);
}

} // namespace

// Payloads are copied into zeroed locals, so their alignment does not matter and a missing one
// reads as zeros. A transport change without a payload thus has state 0 and reason 0, and is
// reported as "Session Closed".
uint32_t Ovapp_RunJs_HandleAppCommMsg(int16_t subtype, const void *payload) {
    switch (subtype) {
    case kOvAppCommTransportChanged: {
        sOvAppCommStateMsg message = {};
        if (payload) memcpy(&message, payload, sizeof message);
        prv_state_change(&message);
        // Flushing comes after the state change, so the messaging module already knows the new
        // session state when it looks at what is waiting to be sent.
        Ov_JsAPI_Messaging_Flush();
        break;
    }
    case kOvAppCommMessage: {
        sOvAppCommDataMsg message = {};
        if (payload) memcpy(&message, payload, sizeof message);
        prv_process_app_comm_packet(&message);
        break;
    }
    case kOvAppCommMaySendAgain:
        Ov_JsAPI_Messaging_Flush();
        break;
    default:
        OV_LOGE("submsg: %d, not supported by runjs app.", (int)subtype);
        break;
    }
    return 0;
}

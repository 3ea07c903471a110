// Simulator-control server: one local control program drives the simulator over JSON-RPC 2.0 on
// a WebSocket and receives its frames and notifications.
#include "frontdoor/ov_simcontrol_server_private.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <vector>

#include "appmgmt/ovsys_app_mgr.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_simcontrol_private.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/ov_service_sdl.h"
#include "host/ov_websocket.h"
#include "host/sim/ov_service_alt.h"
#include "host/sim/ov_service_conn_gps.h"
#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_hrm.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "services/ov_service_display.h"
#include "util/ovutil_json.h"
#include "util/ovutil_list.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr int16_t kSimCtlQueueDepth = 64;
constexpr uint8_t kSimCtlQueuePayload = 32;
// Both endpoints and the receive buffer hold the largest message of the protocol.
constexpr uint32_t kSimCtlBufferSize = kOvWebSocketMaxMessage;
constexpr uint32_t kForegroundState = 5; // the launcher's state of an app running in front

struct sOvSimCtlPending {
    sOvUtilListNode node;
    int32_t id;
    tOvSimCtlResponseCallback callback;
    int32_t user;
};

struct sOvSimCtlServer {
    std::atomic<uint32_t> control_queue;      // "SimControl": WebSocket events
    std::atomic<uint32_t> notification_queue; // "SimControlNotif": the services' messages
    sOvVosMutex client_mutex;                 // "SimCtlSrvCl": client, connection count, state
    sOvVosMutex response_mutex;               // "SimCtlRespHdl": the pending responses
    std::atomic<bool> mutexes_made;
    sOvWebSocket *client;
    int32_t connections;
    std::atomic<int32_t> state;
    OvJsonRpcContext *request_endpoint;
    OvJsonRpcContext *notification_endpoint;
    std::atomic<bool> started; // the endpoints exist and the server listens
    char *receive_buffer;
    uint32_t received_ms; // when the request being handled arrived
    sOvUtilList pending;
};

sOvSimCtlServer g_simctl;
// The last frame sent to the client (under "SimCtlSrvCl"): a frame the same as it is not sent
// again, since the client already shows it. Empty until a frame goes to the client that was
// initialised last.
std::vector<uint8_t> g_simctl_last_frame;
pthread_once_t g_simctl_once = PTHREAD_ONCE_INIT;
OvValueGetter g_simctl_getter = OvUtil_Json_GetRawValue;

// -- the endpoints' callbacks

void prv_simctl_send_text(OvJsonRpcContext *endpoint, const char *text, uint32_t length,
                          void *user) {
    (void)endpoint;
    (void)user;
    Ov_Vos_MutexLock(&g_simctl.client_mutex, kOvVosWaitForever);
    if (g_simctl.client) {
        Ov_WebSocket_SendText(g_simctl.client, text, length);
    } else {
        OV_LOGE("Sending while the simulator control channel is disconnected");
    }
    Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
}

int32_t prv_simctl_handle_notification(OvJsonRpcContext *endpoint, const char *method,
                                       const char *params, uint32_t params_length, void *user) {
    (void)endpoint;
    (void)params_length;
    (void)user;
    OV_LOGD("Unknown notification method: %s %s", method, params ? params : "");
    return kov_jsonrpc_method_not_found;
}

int32_t prv_simctl_handle_response(OvJsonRpcContext *endpoint, int32_t id, const char *result,
                                   uint32_t result_length, void *user) {
    (void)user;
    Ov_Vos_MutexLock(&g_simctl.response_mutex, kOvVosWaitForever);
    sOvUtilListNode *node = nullptr;
    for (OvUtil_List_First(&g_simctl.pending, &node); node;
         OvUtil_List_Next(&g_simctl.pending, &node)) {
        sOvSimCtlPending *pending = (sOvSimCtlPending *)node;
        if (pending->id != id) continue;
        pending->callback(endpoint, id, result, result_length, pending->user);
        OvUtil_List_Remove(node);
        free(pending);
        break;
    }
    Ov_Vos_MutexUnlock(&g_simctl.response_mutex);
    return 0;
}

// Error responses are not acted on: a request they answer stays pending.
int32_t prv_simctl_handle_error(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                                const char *message, const char *data, uint32_t data_length,
                                void *user) {
    (void)endpoint;
    (void)id;
    (void)code;
    (void)message;
    (void)data;
    (void)data_length;
    (void)user;
    return 0;
}

const OvJsonRpcOps kSimCtlOps = {
    prv_simctl_handle_request, prv_simctl_handle_notification, prv_simctl_handle_response,
    prv_simctl_handle_error,   prv_simctl_send_text,           nullptr,
};

OvJsonRpcContext *prv_simctl_make_endpoint() {
    char *output = (char *)malloc(kSimCtlBufferSize);
    char *params = (char *)malloc(kSimCtlBufferSize);
    OvJsonRpcContext *endpoint = nullptr;
    if (output && params) {
        endpoint = Ov_JsonRpc_CreateContext(&kSimCtlOps, &g_simctl_getter, output, params,
                                            (int32_t)kSimCtlBufferSize);
    }
    if (!endpoint) {
        free(output);
        free(params);
    }
    return endpoint;
}

void prv_simctl_make_mutexes() {
    pthread_once(&g_simctl_once, [] {
        Ov_Vos_MutexCreate(&g_simctl.client_mutex, "SimCtlSrvCl");
        Ov_Vos_MutexCreate(&g_simctl.response_mutex, "SimCtlRespHdl");
        OvUtil_List_Init(&g_simctl.pending, nullptr);
        g_simctl.mutexes_made = true;
    });
}

// Forgets every request still waiting for its answer (a later start).
void prv_simctl_clear_pending() {
    Ov_Vos_MutexLock(&g_simctl.response_mutex, kOvVosWaitForever);
    sOvUtilListNode *node = nullptr;
    while (OvUtil_List_First(&g_simctl.pending, &node) == kov_ok && node) {
        OvUtil_List_Remove(node);
        free(node);
    }
    OvUtil_List_Init(&g_simctl.pending, nullptr);
    Ov_Vos_MutexUnlock(&g_simctl.response_mutex);
}

eOvStatus prv_simctl_fail(const char *what, uint32_t status) {
    OV_LOGE("Simulator control server not started: %s (%u)", what, status);
    return kov_fail;
}

// -- the server thread's events

void prv_simctl_client_accepted(sOvWebSocket *ws) {
    Ov_Vos_MutexLock(&g_simctl.client_mutex, kOvVosWaitForever);
    if (g_simctl.client) {
        // One client at a time: the newcomer replaces the old one, which is closed and reports
        // nothing more, so it no longer counts.
        Ov_WebSocket_Close(g_simctl.client);
        g_simctl.connections--;
    }
    OV_LOGD("Simulator control websocket client connected");
    g_simctl.client = ws;
    g_simctl.state = kov_simctl_connected;
    g_simctl.connections++;
    Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
}

void prv_simctl_client_closed() {
    Ov_Vos_MutexLock(&g_simctl.client_mutex, kOvVosWaitForever);
    // A close that was on its way when its connection was replaced belongs to no client now:
    // the current client is still open.
    if (!g_simctl.client || Ov_WebSocket_GetState(g_simctl.client) == kov_ws_open) {
        OV_LOGD("Simulator control close event of a replaced connection ignored");
        Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
        return;
    }
    g_simctl.connections--;
    Ov_WebSocket_Close(g_simctl.client);
    g_simctl.client = nullptr;
    g_simctl.state = kov_simctl_no_client;
    Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
}

void prv_simctl_message_arrived() {
    // Only this thread replaces the client, so it may read the pointer without the lock.
    sOvWebSocket *client = g_simctl.client;
    if (!client || !g_simctl.request_endpoint) return;
    uint32_t length = Ov_WebSocket_ReceiveTimed(client, g_simctl.receive_buffer, kSimCtlBufferSize,
                                                &g_simctl.received_ms);
    if (length == 0) return;
    g_simctl.receive_buffer[length] = '\0';
    Ov_JsonRpc_HandleMessage(g_simctl.request_endpoint, g_simctl.receive_buffer, length);
}

} // namespace

// -- shared with the notification builders

uint32_t prv_simctl_request_arrived_ms() {
    return g_simctl.received_ms;
}

void prv_simctl_send_request_expecting(OvJsonRpcContext *endpoint, const char *method,
                                       const char *params, tOvSimCtlResponseCallback callback,
                                       int32_t user) {
    // The record is in the list before the server thread can see the answer: both happen under
    // the lock.
    Ov_Vos_MutexLock(&g_simctl.response_mutex, kOvVosWaitForever);
    int32_t id = 0;
    if (Ov_JsonRpc_SendRequest(endpoint, method, params, &id) <= 0) {
        Ov_Vos_MutexUnlock(&g_simctl.response_mutex);
        OV_LOGE("%s: the request could not be written", method);
        return;
    }
    sOvSimCtlPending *pending = (sOvSimCtlPending *)calloc(1, sizeof(sOvSimCtlPending));
    OV_ASSERT_FATAL(pending != nullptr);
    OvUtil_List_NodeInit(&pending->node);
    pending->id = id;
    pending->callback = callback;
    pending->user = user;
    OvUtil_List_InsertTail(&g_simctl.pending, &pending->node);
    Ov_Vos_MutexUnlock(&g_simctl.response_mutex);
}

// -- interface

eOvStatus Ov_SimControlServer_Start(const char *host, uint16_t port) {
    if (!host) host = kOvSimControlDefaultHost;
    if (g_simctl.started) return prv_simctl_fail("already started", 0);
    prv_simctl_make_mutexes();
    prv_simctl_clear_pending();

    uint32_t control_queue = g_simctl.control_queue;
    uint32_t notification_queue = g_simctl.notification_queue;
    if (!control_queue) return prv_simctl_fail("no \"SimControl\" queue", 0);
    if (!notification_queue) return prv_simctl_fail("no \"SimControlNotif\" queue", 0);

    // The endpoints exist before anyone can connect, so the first message finds them.
    if (!g_simctl.receive_buffer) {
        g_simctl.receive_buffer = (char *)malloc(kSimCtlBufferSize + 1);
        g_simctl.request_endpoint = prv_simctl_make_endpoint();
        g_simctl.notification_endpoint = prv_simctl_make_endpoint();
    }
    if (!g_simctl.receive_buffer || !g_simctl.request_endpoint || !g_simctl.notification_endpoint) {
        OV_LOGE("Simulator control server not started: out of memory");
        return kov_no_mem;
    }

    sOvWebSocketListenRequest listen = {host, port, (int32_t)control_queue};
    eOvStatus status = Ov_WebSocket_Listen(&listen);
    if (status != kov_ok) {
        OV_LOGE("Simulator control server cannot listen on %s:%u", host, (unsigned)port);
        return status == kov_no_mem ? kov_no_mem : kov_fail;
    }

    // From here on the notification thread sends what the services post.
    g_simctl.started = true;

    int32_t queue = (int32_t)notification_queue;
    status = Ovpub_DeveloperBridge_Register(notification_queue);
    if (status != kov_ok) return prv_simctl_fail("developer bridge registration", status);
    int32_t display = Ov_ServiceDisplay_RegisterListener(notification_queue);
    if (display <= 0) return prv_simctl_fail("display listener", (uint32_t)display);
    status = (eOvStatus)Ov_ServiceDisplay_EnableListener(display);
    if (status != kov_ok) return prv_simctl_fail("display listener", status);

    // A client that connects later still learns which app runs.
    uint32_t foreground = Ov_Gui_Launcher_GetForegroundAppId();
    if (foreground >= 1 && foreground <= kOvAppIdSystemLast) {
        sOvSimCtlAppStateMsg message = {foreground, kForegroundState, {}};
        Ov_Vos_MsgQueueSend(notification_queue, kov_msg_launcher, kOvSimCtlAppStateSubtype,
                            Ov_Vos_TimeGetMs(), &message, sizeof(message));
    }

    status = Ovsys_Appmgr_RegisterListener(notification_queue);
    if (status != kov_ok) return prv_simctl_fail("app manager listener", status);
    Ov_AppComm_RegisterSimControlQueue(queue);
    Ov_ServiceConnGps_RegisterSimControlQueue(queue);
    Ov_Hrm_RegisterSimControlQueue(queue);
    Ov_ServiceSensorhub_RegisterSimControlQueue(queue);
    Ov_ServiceAlt_RegisterSimControlQueue(queue);
    Ov_OffWrist_RegisterSimControlQueue(queue);
    return kov_ok;
}

void Ov_SimControlServer_Thread(void *argument) {
    (void)argument;
    prv_simctl_make_mutexes();
    int32_t queue = Ov_Vos_MsgQueueCreate("SimControl", kSimCtlQueueDepth, kSimCtlQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    g_simctl.control_queue = (uint32_t)queue;
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kOvSimControlServerInitBit) == kov_ok);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kSimCtlQueuePayload];
        eOvStatus status = Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value,
                                                  payload, sizeof(payload), &length);
        if (status != kov_ok) {
            OV_LOGE("Simulator control thread error: %d", (int)status);
            continue;
        }
        if (type != kov_msg_websocket) continue;
        switch (subtype) {
        case kov_ws_event_open: {
            uint64_t pointer = 0;
            if (length < sizeof(pointer)) break;
            memcpy(&pointer, payload, sizeof(pointer));
            prv_simctl_client_accepted((sOvWebSocket *)(uintptr_t)pointer);
            break;
        }
        case kov_ws_event_closed:
            prv_simctl_client_closed();
            break;
        case kov_ws_event_message:
            prv_simctl_message_arrived();
            break;
        default:
            break;
        }
    }
}

void Ov_SimControlServer_NotificationThread(void *argument) {
    (void)argument;
    int32_t queue =
        Ov_Vos_MsgQueueCreate("SimControlNotif", kSimCtlQueueDepth, kSimCtlQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    g_simctl.notification_queue = (uint32_t)queue;
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kOvSimControlNotificationInitBit) == kov_ok);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kSimCtlQueuePayload];
        eOvStatus status = Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value,
                                                  payload, sizeof(payload), &length);
        if (status != kov_ok) {
            OV_LOGE("Simulator control event proxy thread error: %d", (int)status);
            continue;
        }
        if (!g_simctl.started) {
            // Nothing to send to yet.
            prv_simctl_drop_notification(type, subtype, payload, length);
            continue;
        }
        prv_simctl_dispatch_notification(g_simctl.notification_endpoint, type, subtype, payload,
                                         length);
    }
}

int32_t Ov_SimControl_GetState() {
    return g_simctl.state;
}

void Ov_SimControl_SetInitialized() {
    // A client initialised anew is sent the screen, whatever the last one was sent.
    if (g_simctl.mutexes_made) {
        Ov_Vos_MutexLock(&g_simctl.client_mutex, kOvVosWaitForever);
        g_simctl_last_frame.clear();
        Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
    }
    g_simctl.state = kov_simctl_initialised;
    // The window's loop sends the new client the screen as soon as it sees the state.
    Ov_ServiceSdl_WakeEventLoop();
}

void Ov_SimControl_PushFrame(const void *pixels, uint32_t length) {
    if (!g_simctl.mutexes_made) return;
    Ov_Vos_MutexLock(&g_simctl.client_mutex, kOvVosWaitForever);
    const uint8_t *bytes = (const uint8_t *)pixels;
    bool same = g_simctl_last_frame.size() == length &&
                memcmp(g_simctl_last_frame.data(), bytes, length) == 0;
    // The state is looked at again under the lock: a client that has just replaced the
    // initialised one gets no frames before its own "initialize". A frame the connection could
    // not take (its queue full) does not count as sent.
    if (g_simctl.client && g_simctl.state == kov_simctl_initialised && !same &&
        Ov_WebSocket_SendBinary(g_simctl.client, pixels, length) == length)
        g_simctl_last_frame.assign(bytes, bytes + length);
    Ov_Vos_MutexUnlock(&g_simctl.client_mutex);
}

eOvStatus Ov_SimControl_NotifyAppState(uint32_t app_id, uint32_t launcher_state) {
    if (!g_simctl.started) return kov_ok;
    sOvSimCtlAppStateMsg message = {app_id, launcher_state, {}};
    return Ov_Vos_MsgQueueSend(g_simctl.notification_queue, kov_msg_launcher,
                               kOvSimCtlAppStateSubtype, Ov_Vos_TimeGetMs(), &message,
                               sizeof(message));
}

eOvStatus Ov_SimControl_NotifyDisplayEvent(int16_t subtype) {
    if (!g_simctl.started) return kov_ok;
    return Ov_Vos_MsgQueueSend(g_simctl.notification_queue, kov_msg_wm, subtype, Ov_Vos_TimeGetMs(),
                               nullptr, 0);
}

eOvStatus Ov_SimControl_RequestAppCommFile(int32_t file_id, int32_t app_id, const char *device_path,
                                           const char *file_name) {
    if (!g_simctl.started) return kov_fail;
    sOvSimCtlAppCommFile *record = (sOvSimCtlAppCommFile *)calloc(1, sizeof(*record));
    OV_ASSERT_FATAL(record != nullptr);
    record->file_id = file_id;
    record->app_id = app_id;
    char host_path[kOvVfsPathSize] = "";
    uint16_t access_class = 0;
    if (device_path) Ov_Vfs_MapPathWithOverlay(device_path, host_path, &access_class);
    strncpy(record->host_path, host_path, sizeof(record->host_path) - 1);
    if (file_name) strncpy(record->file_name, file_name, sizeof(record->file_name) - 1);
    uint64_t pointer = (uint64_t)(uintptr_t)record;
    eOvStatus status = Ov_Vos_MsgQueueSend(g_simctl.notification_queue, kov_msg_companion,
                                           kOvSimCtlAppCommFileSubtype, Ov_Vos_TimeGetMs(),
                                           &pointer, sizeof(pointer));
    if (status != kov_ok) {
        free(record);
        return kov_fail;
    }
    return kov_ok;
}

// Developer bridge client: the "DeveloperBridge" thread, its connection state machine, timers,
// reconnect back-off and the calls through which the rest of the system uses the bridge.
//
// All connection state is changed on the bridge thread only. Other threads read the state (an
// atomic) and post messages to "DBridge"; what they hand over is copied into heap blocks that the
// bridge thread frees once it has used them.
#include "frontdoor/ov_developer_bridge_private.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "appmgmt/ovsys_pkg_mgr.h"
#include "frontdoor/ov_developer_bridge_protocol_private.h"
#include "host/ov_jsonrpc.h"
#include "host/ov_websocket.h"
#include "util/ovutil_json.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr uint32_t kInitBitBridge = 3;
constexpr int16_t kBridgeQueueDepth = 64;
constexpr uint8_t kBridgePayload = 48;

// The URL and its terminator stay below 130 bytes.
constexpr uint32_t kUrlSize = 129;
// Used when nothing else names a server. The watch build connects to its vendor's service; the
// simulator has none, so the fallback is a name that can never resolve: the authorization is
// never handed to a server that nobody chose.
constexpr const char *kDefaultUrl = "wss://devbridge.orvek.invalid:443/dbridge/";

constexpr uint32_t kInactivityMs = 60000;
constexpr uint32_t kBackoffMaxSeconds = 15;
// A Retry-After far in the future is kept within what a timer can be armed for.
constexpr uint32_t kBackoffLimitSeconds = UINT32_MAX / 1000;
constexpr uint32_t kAssertTypeBridge = 57;

// A message offered while the connection's send list is full is offered again, for at most
// this long, until the WebSocket layer has written enough of the list: a stream of chunks
// outruns the socket easily.
constexpr uint32_t kSendRetryMs = 10000;

// Messages of class 85 (kov_msg_devbridge).
enum : int16_t {
    kMsgConnect = 0,
    kMsgInitialized = 1,
    kMsgDisconnect = 2,
    kMsgConsole = 3,
    kMsgTrace = 4,
    kMsgEvalResult = 5,
    kMsgLifecycle = 6,
    kMsgInstallDone = 7,
    kMsgHeapSnapshot = 8,
};
// The subscriber hears every change of state as {85, 0}.
constexpr int16_t kSubscriberStateChanged = 0;

// Timer purposes, the subtypes of their expiry messages {13, purpose}.
enum : int16_t {
    kTimerInitialize = 0,
    kTimerInactivity = 1,
    kTimerKeepAlive = 2,
    kTimerReconnect = 3,
    kTimerCount = 4,
};

// The app a console line or trace comes from is the one whose thread posted it: by the time the
// bridge thread takes the message (it may be busy with an install that ended the app) the app
// may no longer run. Other threads' lines come from the app that runs when they are sent.
uint32_t prv_posting_app() {
    uint32_t id = Ov_Vos_ProcessGetCurrentId();
    return id >= 1 && id <= kOvAppIdSystemLast ? id : kOvAppIdNone;
}

// Payload of {85, 3}.
struct sConsoleMsg {
    OvDevBridgeConsoleMessage message;
    uint32_t emitter; // prv_posting_app
};
static_assert(sizeof(sConsoleMsg) <= kBridgePayload, "a console line fits one message");

// Console lines that found the bridge's queue full wait here in order, and go out once the lines
// queued before them are out: an install runs on the bridge thread, and an app that an upgrade
// ends prints on until it has ended. Only beyond the backlog's limit is a line lost.
constexpr size_t kConsoleBacklogMax = 4096;
std::mutex g_console_lock;
std::deque<sConsoleMsg> g_console_backlog;
uint32_t g_console_queued = 0; // console lines in the queue; under g_console_lock

// Payload of {85, 4}: the trace's fields, with the emitter where the record leaves room.
struct sTraceMsg {
    uint32_t kind;
    uint32_t emitter; // prv_posting_app
    char *message;
    uint64_t frame_count;
    char **frame_sources;
    uint32_t *frame_lines;
    uint32_t *frame_columns;
};
static_assert(sizeof(sTraceMsg) <= kBridgePayload, "a trace fits one message");

// Payload of {85, 6}.
struct sLifecycleMsg {
    int32_t app_id;
    uint32_t event;
};
// Payload of {85, 8}.
struct sSnapshotMsg {
    int32_t handle;
    uint8_t success;
};
// Payload of {85, 5} when the result record could not be allocated: the request is answered
// with an error by the bridge thread, which alone writes to the endpoint.
struct sEvalOutOfMemoryMsg {
    OvDevBridgeEvalResult *none; // always null
    char *request_id;
};

struct sTimer {
    uint32_t id;
    bool exists;
};

struct sBridge {
    std::atomic<int32_t> state{kOvDevBridgeDisconnected};
    std::atomic<uint16_t> last_close_code{0};
    std::atomic<uint32_t> initialized_at{0}; // Ov_Vos_TimeGetMs; 0 when not initialised
    std::atomic<uint32_t> queue{0};          // "DBridge"; 0 until the thread has made it
    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> send_failures{0};

    std::mutex subscriber_lock;
    int32_t subscriber_channel = 0;
    uint32_t subscriber_queue = 0;

    std::mutex url_lock;
    char *url_override = nullptr;

    // Owned by the bridge thread.
    OvDevBridgeLink link = {};
    sTimer timers[kTimerCount] = {};
    sOvWebSocket *ws = nullptr;
    OvJsonRpcContext *endpoint = nullptr;
    uint32_t backoff_start = 0;   // ms; 0 while no series runs
    uint32_t backoff_step = 0;    // seconds
    char last_url[kUrlSize] = ""; // the URL of the last attempt
    // One byte more than a message may have shows a message that is too long; one more holds
    // the terminator.
    char receive[kOvDevBridgeMessageMax + 2];
    char output[kOvDevBridgeMessageMax];
    char params[kOvDevBridgeMessageMax];
};

sBridge g_bridge;
// Work whose answer is still to be written: filled by the worker, emptied by the bridge thread
// after each message it takes, oldest first.
struct sFinishedWork {
    tOvDevBridgeReply reply;
    void *argument;
};
std::mutex g_finished_lock;
std::deque<sFinishedWork> g_finished;

// The bridge's worker "DBridgeWork" runs what may wait long (an install waits for the app it
// replaces to end) or takes the package manager's lock, which an install holds throughout: the
// bridge thread goes on answering the host meanwhile. Its queue "DBWork" is made by the bridge
// thread before the worker starts.
constexpr int16_t kWorkQueueDepth = 16;
struct sWorkMsg {
    tOvDevBridgeWork work;
    void *argument;
};
static_assert(sizeof(sWorkMsg) == 16, "a piece of work is a function and its argument");
std::atomic<uint32_t> g_work_queue{0};

sOvHandleTable g_snapshot_table;
sOvHandleSlot g_snapshot_slots[1];

eOvStatus prv_post(int16_t subtype, const void *payload, uint32_t length) {
    uint32_t queue = g_bridge.queue.load();
    if (queue == 0) return kOvDevBridgeNotInitialised;
    return Ov_Vos_MsgQueueSend(queue, kov_msg_devbridge, subtype, Ov_Vos_TimeGetMs(), payload,
                               length);
}

bool prv_is_initialized() {
    return g_bridge.state.load() == kOvDevBridgeInitialized;
}

char *prv_copy_string(const char *text) {
    if (!text) return nullptr;
    size_t length = strnlen(text, kOvDevBridgeStringMax);
    char *copy = (char *)malloc(length + 1);
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// -- subscriber

uint32_t prv_subscriber_closed(void *) {
    std::lock_guard<std::mutex> guard(g_bridge.subscriber_lock);
    g_bridge.subscriber_channel = 0;
    g_bridge.subscriber_queue = 0;
    return kov_ok;
}

void prv_notify_subscriber() {
    int32_t channel;
    {
        std::lock_guard<std::mutex> guard(g_bridge.subscriber_lock);
        channel = g_bridge.subscriber_channel;
    }
    if (channel > 0) {
        Ov_Vos_MsgChannelSend(channel, kov_msg_devbridge, kSubscriberStateChanged,
                              Ov_Vos_TimeGetMs(), nullptr, 0);
    }
}

void prv_set_state(int32_t state) {
    g_bridge.state.store(state);
    prv_notify_subscriber();
}

// -- timers

void prv_timer_delete(int16_t purpose) {
    sTimer &timer = g_bridge.timers[purpose];
    if (!timer.exists) return;
    Ov_Vos_TimerDelete(timer.id);
    timer.exists = false;
}

// A timer left from an earlier connection is a broken invariant: it is reported and made anew.
void prv_timer_create(int16_t purpose) {
    sTimer &timer = g_bridge.timers[purpose];
    if (timer.exists) {
        OV_ASSERT_REPORT(kAssertTypeBridge, "!timer.exists");
        prv_timer_delete(purpose);
    }
    eOvStatus status = Ov_Vos_TimerCreate(&timer.id, (int32_t)g_bridge.queue.load(), purpose);
    if (status != kov_ok) {
        OV_LOGE("Developer bridge: no timer for purpose %d (%u)", (int)purpose, (unsigned)status);
        return;
    }
    timer.exists = true;
}

// An expiry still queued when its timer was deleted belongs to no timer any more.
bool prv_timer_is_current(int16_t purpose, uint32_t id) {
    return purpose >= 0 && purpose < kTimerCount && g_bridge.timers[purpose].exists &&
           g_bridge.timers[purpose].id == id;
}

// -- connection

void prv_send(OvJsonRpcContext *, const char *message, uint32_t length, void *) {
    int32_t state = g_bridge.state.load();
    sOvWebSocket *ws = g_bridge.ws;
    if ((state != kOvDevBridgeConnected && state != kOvDevBridgeInitialized) || !ws) {
        OV_LOGE("Sending while the bridge is disconnected");
        g_bridge.send_failures.fetch_add(1);
        return;
    }
    uint32_t started = Ov_Vos_TimeGetMs();
    while (Ov_WebSocket_SendText(ws, message, length) == 0) {
        // Only a full send list is worth waiting for; a closed connection drops the message.
        if (Ov_WebSocket_GetState(ws) != kov_ws_open ||
            Ov_Vos_TimeDiff(Ov_Vos_TimeGetMs(), started) >= kSendRetryMs) {
            OV_LOGE("Developer bridge: a message of %u bytes could not be sent", (unsigned)length);
            g_bridge.send_failures.fetch_add(1);
            return;
        }
        Ov_Vos_ThreadSleep(1);
    }
}

void prv_teardown(int32_t state) {
    Ov_DevBridgeProtocol_ConnectionEnded();
    if (g_bridge.ws) {
        Ov_WebSocket_Close(g_bridge.ws);
        g_bridge.ws = nullptr;
    }
    if (g_bridge.endpoint) {
        Ov_JsonRpc_FreeContext(g_bridge.endpoint);
        g_bridge.endpoint = nullptr;
    }
    prv_timer_delete(kTimerInitialize);
    prv_timer_delete(kTimerKeepAlive);
    prv_timer_delete(kTimerInactivity);
    g_bridge.initialized_at.store(0);
    g_bridge.state.store(state);
    if (state != kOvDevBridgeWebsocketFailed) g_bridge.last_close_code.store(0);
    prv_notify_subscriber();
}

void prv_end_backoff_series() {
    g_bridge.backoff_start = 0;
}

// Tears the connection down and arms the next try of the series. What ended the connection
// (why, or null when nothing is worth an error line) and when the next try comes are said in one
// line: a host that has gone away is tried again and again, and each try is one line.
void prv_schedule_reconnect(int32_t reason, uint32_t retry_after, const char *why) {
    if (reason == kov_ws_reason_unauthorized) {
        // The server refused our authorization: trying again would only be refused again.
        OV_LOGE("%s; the host refused the authorization: no retry",
                why ? why : "Developer bridge connection refused");
        prv_teardown(kOvDevBridgeUnauthorized);
        return;
    }
    if (g_bridge.backoff_start == 0) {
        uint32_t now = Ov_Vos_TimeGetMs();
        g_bridge.backoff_start = now ? now : 1;
        g_bridge.backoff_step = 0;
    }
    uint32_t now_utc = Ov_Vos_TimeGetUtc(nullptr);
    uint32_t delay = g_bridge.backoff_step;
    if (retry_after != 0 && retry_after >= now_utc) delay = retry_after - now_utc;
    if (delay > kBackoffLimitSeconds) delay = kBackoffLimitSeconds;

    if (why) {
        OV_LOGE("%s; retrying in %d sec...", why, (int)delay);
    } else {
        OV_LOGD("Retrying developer bridge connection in %d sec...", (int)delay);
    }
    prv_teardown(kOvDevBridgeReconnectBackoff);
    if (!g_bridge.timers[kTimerReconnect].exists) prv_timer_create(kTimerReconnect);
    if (g_bridge.timers[kTimerReconnect].exists) {
        Ov_Vos_TimerEnableRelNow(g_bridge.timers[kTimerReconnect].id, delay * 1000);
    }

    uint32_t step = g_bridge.backoff_step;
    g_bridge.backoff_step =
        step == 0 ? 1 : (step * 2 > kBackoffMaxSeconds ? kBackoffMaxSeconds : step * 2);
}

// A connect request's attempt names its URL; the retries of a series name it only when it has
// changed since (the line of the failed try before says that the next one comes).
void prv_connect(bool requested) {
    if (g_bridge.state.load() >= kOvDevBridgeWifiConnecting) return;
    prv_timer_delete(kTimerReconnect);
    prv_set_state(kOvDevBridgeWifiConnecting);
    prv_timer_create(kTimerInitialize);
    prv_timer_create(kTimerKeepAlive);
    prv_timer_create(kTimerInactivity);
    prv_set_state(kOvDevBridgeWebsocketConnecting);

    g_bridge.link.generation = g_bridge.generation.fetch_add(1) + 1;
    g_bridge.link.getter = OvUtil_Json_GetRawValue;
    char url[kUrlSize];
    Ovpub_DeveloperBridge_GetUrl(url, sizeof url);
    if (requested || strcmp(url, g_bridge.last_url) != 0) OV_LOGA("Connecting to \"%s\"", url);
    memcpy(g_bridge.last_url, url, sizeof url);

    static const OvJsonRpcOps kOps = {
        Ov_DevBridgeProtocol_HandleRequest,
        Ov_DevBridgeProtocol_HandleNotification,
        // The host's responses to our requests ("ping", "io.write", stream ends) carry nothing
        // we act on.
        [](OvJsonRpcContext *, int32_t, const char *, uint32_t, void *) -> int32_t { return 0; },
        [](OvJsonRpcContext *, const char *, int32_t, const char *, const char *, uint32_t,
           void *) -> int32_t { return 0; },
        prv_send,
        nullptr,
    };
    OvJsonRpcOps ops = kOps;
    ops.user = &g_bridge.link;
    g_bridge.endpoint = Ov_JsonRpc_CreateContext(&ops, &g_bridge.link.getter, g_bridge.output,
                                                 g_bridge.params, (int32_t)kOvDevBridgeMessageMax);
    const char *failed = nullptr;
    if (!g_bridge.endpoint) {
        failed = "JsonRpc create error";
    } else {
        sOvWebSocketConnectRequest request = {url, nullptr, nullptr, (int32_t)g_bridge.queue.load(),
                                              g_bridge.link.generation};
        g_bridge.ws = Ov_WebSocket_Connect(&request);
        if (!g_bridge.ws) failed = "Websocket create / connect error";
    }
    if (failed) {
        prv_teardown(kOvDevBridgeWebsocketFailed);
        prv_schedule_reconnect(3, 0, failed);
    }
}

void prv_on_message_available() {
    memset(g_bridge.receive, 0, sizeof g_bridge.receive);
    // The whole message is taken, whatever its length (the WebSocket layer bounds it), so that
    // one over the bridge's bound can still be answered by its id.
    static char whole[kOvWebSocketMaxMessage + 1];
    uint32_t length = Ov_WebSocket_Receive(g_bridge.ws, whole, kOvWebSocketMaxMessage);
    whole[length] = '\0';
    if (length > kOvDevBridgeMessageMax) {
        // Handling it as it stands would pass what its buffers cannot hold; it is refused.
        Ov_DevBridgeProtocol_RefuseOversized(g_bridge.endpoint, &g_bridge.link, whole, length);
    } else if (length > 0) {
        memcpy(g_bridge.receive, whole, length);
        g_bridge.receive[length] = '\0';
        Ov_JsonRpc_HandleMessage(g_bridge.endpoint, g_bridge.receive, length);
    }
    if (g_bridge.timers[kTimerInactivity].exists) {
        Ov_Vos_TimerEnableRelNow(g_bridge.timers[kTimerInactivity].id, kInactivityMs);
    }
}

void prv_on_websocket(int16_t subtype, const uint8_t *payload, uint32_t length) {
    if (!g_bridge.ws) {
        OV_LOGE("Got a websocket message but we don't have a websocket");
        return;
    }
    switch (subtype) {
    case kov_ws_event_open:
        OV_LOGD("Developer bridge websocket connected");
        prv_set_state(kOvDevBridgeConnected);
        if (g_bridge.timers[kTimerKeepAlive].exists) {
            Ov_Vos_TimerEnableRelClock(g_bridge.timers[kTimerKeepAlive].id, kov_30Sec);
        }
        // A server that never speaks is given up like one that falls silent.
        if (g_bridge.timers[kTimerInactivity].exists) {
            Ov_Vos_TimerEnableRelNow(g_bridge.timers[kTimerInactivity].id, kInactivityMs);
        }
        break;
    case kov_ws_event_message:
        prv_on_message_available();
        break;
    case kov_ws_event_closed: {
        sOvWebSocketClosedEvent closed = {};
        memcpy(&closed, payload, length < sizeof closed ? length : sizeof closed);
        // With the library's reason when the connection could not be made.
        char error[kOvWebSocketErrorTextSize];
        char why[kOvWebSocketErrorTextSize + 64];
        int written =
            snprintf(why, sizeof why, "Developer bridge websocket closed (reason %d code %d)",
                     (int)closed.reason, (int)closed.close_code);
        if (Ov_WebSocket_GetError(g_bridge.ws, error, sizeof error) > 0 && written > 0 &&
            (size_t)written < sizeof why) {
            snprintf(why + written, sizeof why - (size_t)written, ": %s", error);
        }
        Ov_DevBridgeProtocol_AbortInstallStreams();
        g_bridge.last_close_code.store(closed.close_code);
        prv_schedule_reconnect(closed.reason, closed.retry_after, why);
        break;
    }
    default:
        break;
    }
}

void prv_on_timer(int16_t purpose, const uint8_t *payload, uint32_t length) {
    uint32_t id = 0;
    if (length >= sizeof id) memcpy(&id, payload, sizeof id);
    if (!prv_timer_is_current(purpose, id)) return;
    switch (purpose) {
    case kTimerInitialize:
        prv_schedule_reconnect(0, 0, nullptr);
        break;
    case kTimerInactivity:
        prv_schedule_reconnect(0, 0,
                               "Developer bridge disconnecting due to server inactivity timeout");
        break;
    case kTimerKeepAlive:
        if (g_bridge.endpoint && prv_is_initialized()) {
            Ov_JsonRpc_SendRequest(g_bridge.endpoint, "ping", nullptr, nullptr);
        }
        break;
    case kTimerReconnect:
        prv_connect(false);
        break;
    default:
        break;
    }
}

// The endpoint to answer on, or null when the bridge is not in state 4.
OvJsonRpcContext *prv_live_endpoint() {
    return prv_is_initialized() ? g_bridge.endpoint : nullptr;
}

void prv_free_console(sConsoleMsg *line) {
    free(line->message.source);
    free(line->message.message);
}

void prv_send_console(sConsoleMsg *line) {
    Ov_DevBridgeProtocol_SendConsole(prv_live_endpoint(), &line->message, line->emitter);
    prv_free_console(line);
}

// The backlog's lines go out once no console line is queued ahead of them.
void prv_send_console_backlog() {
    for (;;) {
        sConsoleMsg line;
        {
            std::lock_guard<std::mutex> guard(g_console_lock);
            if (g_console_queued > 0 || g_console_backlog.empty()) return;
            line = g_console_backlog.front();
            g_console_backlog.pop_front();
        }
        prv_send_console(&line);
    }
}

void prv_on_bridge_message(int16_t subtype, const uint8_t *payload, uint32_t length) {
    switch (subtype) {
    case kMsgConnect:
        prv_end_backoff_series();
        prv_timer_delete(kTimerReconnect);
        prv_connect(true);
        break;
    case kMsgInitialized:
        prv_timer_delete(kTimerInitialize);
        if (g_bridge.state.load() == kOvDevBridgeConnected) {
            uint32_t now = Ov_Vos_TimeGetMs();
            g_bridge.initialized_at.store(now ? now : 1);
            prv_set_state(kOvDevBridgeInitialized);
            prv_end_backoff_series();
        } else {
            OV_LOGE("Initialize request while in wrong state");
        }
        break;
    case kMsgDisconnect:
        prv_end_backoff_series();
        prv_timer_delete(kTimerReconnect);
        prv_teardown(kOvDevBridgeDisconnected);
        break;
    case kMsgConsole: {
        sConsoleMsg posted;
        memcpy(&posted, payload, sizeof posted);
        {
            std::lock_guard<std::mutex> guard(g_console_lock);
            g_console_queued--;
        }
        prv_send_console(&posted);
        break;
    }
    case kMsgTrace: {
        sTraceMsg posted;
        memcpy(&posted, payload, sizeof posted);
        OvDevBridgeTraceMessage trace = {posted.kind,        posted.message,
                                         posted.frame_count, posted.frame_sources,
                                         posted.frame_lines, posted.frame_columns};
        Ov_DevBridgeProtocol_SendTrace(prv_live_endpoint(), &trace, posted.emitter);
        free(trace.message);
        for (uint64_t i = 0; i < trace.frame_count; i++) free(trace.frame_sources[i]);
        free(trace.frame_sources);
        free(trace.frame_lines);
        free(trace.frame_columns);
        break;
    }
    case kMsgEvalResult: {
        if (length == sizeof(sEvalOutOfMemoryMsg)) {
            sEvalOutOfMemoryMsg failed;
            memcpy(&failed, payload, sizeof failed);
            Ov_DevBridgeProtocol_SendEvalOutOfMemory(prv_live_endpoint(), failed.request_id);
            break;
        }
        OvDevBridgeEvalResult *result = nullptr;
        memcpy(&result, payload, sizeof result);
        Ov_DevBridgeProtocol_SendEvalResult(prv_live_endpoint(), result);
        free(result);
        break;
    }
    case kMsgLifecycle: {
        sLifecycleMsg message;
        memcpy(&message, payload, sizeof message);
        if (message.event == kOvDevBridgeAppClosed)
            Ov_DevBridgeProtocol_AppEnded(prv_live_endpoint(), (uint32_t)message.app_id);
        Ov_DevBridgeProtocol_SendLifecycle(prv_live_endpoint(), message.app_id, message.event);
        break;
    }
    case kMsgInstallDone:
        // The finished work waits in its own list: the message only wakes the thread.
        break;
    case kMsgHeapSnapshot: {
        sSnapshotMsg message;
        memcpy(&message, payload, sizeof message);
        Ov_DevBridgeProtocol_HeapSnapshotReply(prv_live_endpoint(), message.handle,
                                               message.success != 0);
        break;
    }
    default:
        OV_LOGE("Unhandled Developer Bridge msg_type: %d", (int)subtype);
        break;
    }
}

} // namespace

// -- client calls of the protocol

eOvStatus Ov_DeveloperBridge_NotifyInitialized() {
    return prv_post(kMsgInitialized, nullptr, 0);
}

eOvStatus Ov_DeveloperBridge_RunInWorker(tOvDevBridgeWork work, void *argument) {
    if (!work) return kov_invalid_param;
    uint32_t queue = g_work_queue.load();
    if (queue == 0) {
        // A program that serves the handlers on a thread of its own, without the bridge thread.
        work(argument);
        return kov_ok;
    }
    sWorkMsg message = {work, argument};
    return Ov_Vos_MsgQueueSend(queue, kov_msg_devbridge, 0, Ov_Vos_TimeGetMs(), &message,
                               sizeof message);
}

eOvStatus Ov_DeveloperBridge_PostWorkDone(tOvDevBridgeReply reply, void *argument) {
    if (!reply) return kov_invalid_param;
    {
        std::lock_guard<std::mutex> guard(g_finished_lock);
        g_finished.push_back({reply, argument});
    }
    // The queue may be full of console output meanwhile: a failed wake-up only delays the
    // answer to the next message the bridge thread takes, and a full queue has one.
    prv_post(kMsgInstallDone, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_DeveloperBridge_PostInstallResult(OvDevBridgeInstallJob *job) {
    if (!job) return kov_invalid_param;
    return Ov_DeveloperBridge_PostWorkDone(
        [](OvJsonRpcContext *endpoint, void *argument) {
            Ov_DevBridgeProtocol_InstallReply(endpoint,
                                              static_cast<OvDevBridgeInstallJob *>(argument));
        },
        job);
}

uint32_t Ov_DeveloperBridge_CurrentGeneration() {
    return g_bridge.generation.load();
}

uint32_t Ov_DeveloperBridge_SendFailures() {
    return g_bridge.send_failures.load();
}

sOvHandleTable *Ov_DeveloperBridge_SnapshotTable() {
    return &g_snapshot_table;
}

// -- the public calls, served through the hooks of host/ovpub_developer_bridge.h

namespace {

eOvStatus prv_pub_connect() {
    return prv_post(kMsgConnect, nullptr, 0);
}

eOvStatus prv_pub_disconnect() {
    return prv_post(kMsgDisconnect, nullptr, 0);
}

eOvStatus prv_pub_set_url(const char *url) {
    if (!url) {
        std::lock_guard<std::mutex> guard(g_bridge.url_lock);
        free(g_bridge.url_override);
        g_bridge.url_override = nullptr;
        return kov_ok;
    }
    if (strncmp(url, "ws://", 5) != 0 && strncmp(url, "wss://", 6) != 0) return kov_invalid_param;
    size_t length = strlen(url) + 1;
    if (length >= kUrlSize + 1) {
        OV_LOGE("Dev bridge URL too long, got %u characters, expected max of %u.", (unsigned)length,
                (unsigned)kUrlSize);
        return kov_invalid_param;
    }
    // The URL may come from the control client and goes into the request line and the Host
    // header of the handshake: a space or a line break there would let it write headers of its
    // own.
    for (const char *c = url; *c; c++) {
        if ((unsigned char)*c <= ' ' || *c == 0x7f) return kov_invalid_param;
    }
    char *copy = (char *)malloc(length);
    if (!copy) return kov_no_mem;
    memcpy(copy, url, length);
    std::lock_guard<std::mutex> guard(g_bridge.url_lock);
    free(g_bridge.url_override);
    g_bridge.url_override = copy;
    return kov_ok;
}

uint32_t prv_pub_get_url(char *buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    std::lock_guard<std::mutex> guard(g_bridge.url_lock);
    const char *url = g_bridge.url_override;
    if (!url) {
        // The desktop has no site record naming a server.
        OV_LOGA("No devbridge URL found, falling back to prod!");
        url = kDefaultUrl;
    }
    size_t length = strlen(url);
    if (length + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, url, length + 1);
    return (uint32_t)length;
}

eOvStatus prv_pub_get_state(OvDevBridgeState *out_state) {
    if (out_state) *out_state = g_bridge.state.load();
    return kov_ok;
}

eOvStatus prv_pub_get_last_close_code(uint16_t *out_code) {
    if (out_code) *out_code = g_bridge.last_close_code.load();
    return kov_ok;
}

eOvStatus prv_pub_get_timestamp(uint32_t *out_seconds, uint32_t *out_ms) {
    uint32_t at = g_bridge.initialized_at.load();
    if (!prv_is_initialized() || at == 0) return kOvDevBridgeNotInitialised;
    uint32_t elapsed = Ov_Vos_TimeDiff(Ov_Vos_TimeGetMs(), at);
    if (out_seconds) *out_seconds = elapsed / 1000;
    if (out_ms) *out_ms = elapsed % 1000;
    return kov_ok;
}

eOvStatus prv_pub_send_console_message(const OvDevBridgeConsoleMessage *message) {
    if (!prv_is_initialized()) return kOvDevBridgeNotInitialised;
    if (!message) return kov_invalid_param;
    sConsoleMsg posted = {*message, prv_posting_app()};
    OvDevBridgeConsoleMessage &copy = posted.message;
    copy.source = prv_copy_string(message->source);
    copy.message = prv_copy_string(message->message);
    if ((message->source && !copy.source) || (message->message && !copy.message)) {
        prv_free_console(&posted);
        return kov_fail;
    }
    std::lock_guard<std::mutex> guard(g_console_lock);
    // Behind a backlog a line joins it, so that the lines keep their order.
    if (g_console_backlog.empty() && prv_post(kMsgConsole, &posted, sizeof posted) == kov_ok) {
        g_console_queued++;
        return kov_ok;
    }
    if (g_console_backlog.size() >= kConsoleBacklogMax) {
        prv_free_console(&posted);
        return kov_fail;
    }
    g_console_backlog.push_back(posted);
    return kov_ok;
}

eOvStatus prv_pub_send_trace_message(const OvDevBridgeTraceMessage *trace) {
    if (!prv_is_initialized()) return kOvDevBridgeNotInitialised;
    if (!trace) return kov_invalid_param;
    OvDevBridgeTraceMessage copy = *trace;
    copy.message = prv_copy_string(trace->message);
    bool ok = !trace->message || copy.message;
    uint64_t count = trace->frame_count;
    copy.frame_sources = nullptr;
    copy.frame_lines = nullptr;
    copy.frame_columns = nullptr;
    copy.frame_count = 0;
    if (ok && count > 0 &&
        (!trace->frame_sources || !trace->frame_lines || !trace->frame_columns)) {
        ok = false;
    }
    if (ok && count > 0) {
        copy.frame_sources = (char **)calloc(count, sizeof(char *));
        copy.frame_lines = (uint32_t *)malloc(count * sizeof(uint32_t));
        copy.frame_columns = (uint32_t *)malloc(count * sizeof(uint32_t));
        ok = copy.frame_sources && copy.frame_lines && copy.frame_columns;
        if (ok) {
            copy.frame_count = count;
            memcpy(copy.frame_lines, trace->frame_lines, count * sizeof(uint32_t));
            memcpy(copy.frame_columns, trace->frame_columns, count * sizeof(uint32_t));
            for (uint64_t i = 0; i < count && ok; i++) {
                copy.frame_sources[i] = prv_copy_string(trace->frame_sources[i]);
                ok = !trace->frame_sources[i] || copy.frame_sources[i];
            }
        }
    }
    sTraceMsg posted = {copy.kind,          prv_posting_app(), copy.message,      copy.frame_count,
                        copy.frame_sources, copy.frame_lines,  copy.frame_columns};
    if (!ok || prv_post(kMsgTrace, &posted, sizeof posted) != kov_ok) {
        free(copy.message);
        if (copy.frame_sources) {
            for (uint64_t i = 0; i < count; i++) free(copy.frame_sources[i]);
        }
        free(copy.frame_sources);
        free(copy.frame_lines);
        free(copy.frame_columns);
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus prv_pub_send_eval_result(bool success, const char *text, const char *request_id) {
    if (!prv_is_initialized()) return kOvDevBridgeNotInitialised;
    if (success != (text != nullptr)) return kov_invalid_param;
    OvDevBridgeEvalResult *result = (OvDevBridgeEvalResult *)calloc(1, sizeof *result);
    if (!result) {
        OV_LOGE("Not enough memory to send a eval response");
        sEvalOutOfMemoryMsg failed = {nullptr, (char *)request_id};
        prv_post(kMsgEvalResult, &failed, sizeof failed);
        return kov_fail;
    }
    result->request_id = (char *)request_id;
    result->success = success ? 1 : 0;
    if (text) {
        size_t length = strnlen(text, kOvDevBridgeEvalTextMax);
        memcpy(result->text, text, length);
        result->text[length] = '\0';
    }
    if (prv_post(kMsgEvalResult, &result, sizeof result) != kov_ok) {
        free(result);
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus prv_pub_send_app_lifecycle(int32_t app_id, uint32_t event) {
    if (event != kOvDevBridgeAppRunning && event != kOvDevBridgeAppClosed) return kov_fail;
    sLifecycleMsg message = {app_id, event};
    return prv_post(kMsgLifecycle, &message, sizeof message);
}

eOvStatus prv_pub_send_heap_snapshot_result(bool success, int32_t handle) {
    if (!prv_is_initialized()) return kOvDevBridgeNotInitialised;
    sSnapshotMsg message = {handle, (uint8_t)(success ? 1 : 0)};
    return prv_post(kMsgHeapSnapshot, &message, sizeof message);
}

eOvStatus prv_pub_register(uint32_t queue) {
    std::lock_guard<std::mutex> guard(g_bridge.subscriber_lock);
    if (g_bridge.subscriber_channel > 0) {
        OV_LOGE("%s : Already have client so rejecting registration.", __func__);
        return kov_not_ready;
    }
    int32_t channel =
        Ov_Vos_MsgChannelOpen(queue, kov_msg_devbridge, prv_subscriber_closed, nullptr);
    if (channel <= 0) return kov_fail;
    g_bridge.subscriber_channel = channel;
    g_bridge.subscriber_queue = queue;
    return kov_ok;
}

eOvStatus prv_pub_unregister(uint32_t queue) {
    int32_t channel;
    {
        std::lock_guard<std::mutex> guard(g_bridge.subscriber_lock);
        if (g_bridge.subscriber_channel <= 0 || g_bridge.subscriber_queue != queue) {
            return kov_invalid_param;
        }
        channel = g_bridge.subscriber_channel;
    }
    // The channel's on-close callback forgets the subscriber.
    return Ov_Vos_MsgChannelClose(channel);
}

const sOvDevBridgeHooks kHooks = {
    prv_pub_connect,
    prv_pub_disconnect,
    prv_pub_set_url,
    prv_pub_get_url,
    prv_pub_get_state,
    prv_pub_get_last_close_code,
    prv_is_initialized,
    prv_pub_get_timestamp,
    prv_pub_send_console_message,
    prv_pub_send_trace_message,
    prv_pub_send_eval_result,
    prv_pub_send_app_lifecycle,
    prv_pub_send_heap_snapshot_result,
    prv_pub_register,
    prv_pub_unregister,
};

} // namespace

void Ov_DeveloperBridge_RegisterHooks() {
    Ovpub_DeveloperBridge_SetHooks(&kHooks);
}

void Ov_DeveloperBridge_InitHeapSnapshot() {
    OV_ASSERT_FATAL(Ov_Handle_Init(&g_snapshot_table, g_snapshot_slots, 1, 1, 1, 0, "JsHpSnp") ==
                    kov_ok);
}

// Answers every finished piece of work, oldest first. On the bridge thread.
void Ov_DeveloperBridge_ReplyFinishedWork() {
    for (;;) {
        sFinishedWork done;
        {
            std::lock_guard<std::mutex> guard(g_finished_lock);
            if (g_finished.empty()) break;
            done = g_finished.front();
            g_finished.pop_front();
        }
        done.reply(prv_live_endpoint(), done.argument);
    }
}

namespace {

void prv_worker_thread(void *argument) {
    uint32_t queue = (uint32_t)(uintptr_t)argument;
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        alignas(8) uint8_t payload[sizeof(sWorkMsg) + 8];
        eOvStatus status = Ov_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &value, payload,
                                                  sizeof payload, &length);
        if (status != kov_ok || length != sizeof(sWorkMsg)) {
            OV_LOGE("Developer bridge worker error: %d", (int)status);
            continue;
        }
        sWorkMsg message;
        memcpy(&message, payload, sizeof message);
        message.work(message.argument);
    }
}

const sOvVosThreadDesc kWorkerThread = {
    0, "DBridgeWork", prv_worker_thread, 4000, 14, (uint8_t)kOvAppIdSystem, 1};

} // namespace

void Ov_DeveloperBridge_Thread(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("DBridge", kBridgeQueueDepth, kBridgePayload);
    OV_ASSERT_FATAL(queue > 0);
    g_bridge.queue.store((uint32_t)queue);
    int32_t work_queue = Ov_Vos_MsgQueueCreate("DBWork", kWorkQueueDepth, sizeof(sWorkMsg));
    OV_ASSERT_FATAL(work_queue > 0);
    OV_ASSERT_FATAL(Ov_Vos_ThreadCreate(&kWorkerThread, (void *)(uintptr_t)work_queue, nullptr) ==
                    kov_ok);
    g_work_queue.store((uint32_t)work_queue);
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kInitBitBridge) == kov_ok);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        alignas(8) uint8_t payload[kBridgePayload + 8];
        eOvStatus status = Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value,
                                                  payload, sizeof payload, &length);
        if (status != kov_ok) {
            OV_LOGE("Developer Bridge thread error: %d", (int)status);
            continue;
        }
        switch (type) {
        case kov_msg_devbridge:
            prv_on_bridge_message(subtype, payload, length);
            break;
        case kov_msg_websocket:
            prv_on_websocket(subtype, payload, length);
            break;
        case kov_msg_timer:
            prv_on_timer(subtype, payload, length);
            break;
        default:
            break;
        }
        prv_send_console_backlog();
        Ov_DeveloperBridge_ReplyFinishedWork();
    }
}

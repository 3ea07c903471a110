// WebSocket layer: message-oriented client and server connections over libwebsockets, with
// events delivered as messages on the owner's queue.
//
// libwebsockets is single-threaded: only lws_cancel_service() may be called from a thread that
// is not servicing the context. So every other thread only edits records under their locks and
// wakes the service thread, which makes every library call itself: opening client connections,
// creating listeners, asking for writeable callbacks, closing connections.
#include "host/ov_websocket.h"

#include <libwebsockets.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "appmgmt/net/ov_http.h"
#include "appmgmt/net/ovpub_system.h"
#include "host/ov_ws_gate_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

void prv_ws_log_emit(int level, const char *line);

// The levels a release build of the library prints; the debugging levels (info, debug, parser,
// headers, extensions, client, latency) of a debugging build of the library would write
// thousands of lines a second to standard error while frames flow. They are also the only
// levels the library is asked to format at all: formatting the others only to drop them cost the
// service thread a few per cent of its time while frames flow.
constexpr int kWsPrintedLevels = LLL_ERR | LLL_WARN | LLL_NOTICE | LLL_USER;
constexpr int kWsRxBufferSize = 16384;
constexpr unsigned int kWsServiceBufferSize = 65536;
constexpr const char *kWsCaFile = "Resources/cacert.pem";
constexpr uint32_t kWsHeaderCopySize = 129; // 128 characters and the terminator
constexpr uint32_t kWsUserAgentSize = 128;  // 127 characters and the terminator
constexpr unsigned short kWsHeaderDataSize = 2 * kOvWsGateHeadLimit;
// When an owner queue is full, announcements wait and are offered again after this delay;
// meanwhile the connection's input is paused so that the peer cannot run ahead of its owner.
constexpr lws_usec_t kWsRetryDelayUs = 10 * LWS_US_PER_MS;
// How long a listen call waits for the service thread to create the listener.
constexpr uint32_t kWsListenWaitMs = 10000;

struct sOvWsSendNode {
    sOvWsSendNode *next;
    int32_t type; // 0 text, 1 binary
    uint64_t length;
    uint64_t written;
    uint8_t headroom[LWS_PRE]; // the library writes the frame header in front of the payload
    // the payload follows
};
static_assert(offsetof(sOvWsSendNode, headroom) + LWS_PRE == sizeof(sOvWsSendNode),
              "the payload must follow the headroom directly");

// A client the listening gate has accepted, waiting for the service thread to adopt it.
struct sOvWsAdoptNode {
    sOvWsAdoptNode *next;
    sOvWebSocket *listener;
    int fd;
    uint32_t length;
    // the bytes already read from the client follow
};

struct sOvWsReceiveNode {
    sOvWsReceiveNode *next;
    uint64_t length;
    uint32_t arrived_ms; // when its last fragment came in
    // the bytes follow
};

} // namespace

struct sOvWebSocket {
    sOvWebSocket *next; // live list or free list
    int32_t state;      // eOvWebSocketState
    char *url;
    char *extra1;
    char *extra2;
    int32_t owner_queue;
    uintptr_t user;
    struct lws *wsi;   // null for a listener and once the library has let go of the connection
    sOvVosMutex mutex; // "WSMtx": state, lists, flags
    sOvWsReceiveNode *assembly; // the message being received, grown with each fragment
    uint8_t assembly_cut;       // the message being received has passed kOvWebSocketMaxMessage
    sOvWsReceiveNode *received_head;
    sOvWsReceiveNode *received_tail;
    sOvWsSendNode *send_head;
    sOvWsSendNode *send_tail;
    uint32_t send_count;
    uint8_t close_requested;

    // How the record is driven by the service thread.
    uint8_t is_client;
    uint8_t is_listener;
    uint8_t connect_pending; // a client whose library connection is still to be made
    uint8_t owner_closed;    // the owner has let go: no more events, no more traffic
    uint8_t input_paused;    // input is paused while announcements wait
    struct lws_vhost *vhost; // a listener's virtual host
    char host[kWsHeaderCopySize];
    char path[kWsHeaderCopySize];
    uint16_t port;
    uint8_t tls;

    // Events the owner queue could not take yet, offered again in order: open, messages, closed.
    uint8_t open_unannounced;
    uint32_t messages_unannounced;
    uint8_t closed_unannounced;
    sOvWebSocketClosedEvent closed_event;
    char error[kOvWebSocketErrorTextSize]; // the library's text of a failed connect
};

namespace {

// A listener waiting to be created by the service thread.
struct sOvWsListenJob {
    sOvWebSocket *listener;
    const char *host;
    int32_t port;
    eOvStatus result;
    uint8_t pending;
};

pthread_once_t g_ws_once = PTHREAD_ONCE_INIT;
sOvVosMutex g_ws_sys_mutex;        // "WSSysMtx": the lists, the context, the jobs
sOvVosSemaphore g_ws_context_made; // wakes the service thread once the context exists
sOvVosSemaphore g_ws_listen_done;
sOvVosMutex g_ws_listen_mutex; // one listen call at a time
std::atomic<struct lws_context *> g_ws_context{nullptr};
struct lws_vhost *g_ws_default_vhost;
// The virtual host of "wss" clients, made by the first one (service thread only): loading the
// certificate authorities takes long, and most runs never connect to a TLS server.
struct lws_vhost *g_ws_tls_vhost;
bool g_ws_servicing; // the service thread runs the library (guarded by WSSysMtx)
sOvWebSocket *g_ws_live;
sOvWebSocket *g_ws_free;
char *g_ws_authorization;
sOvWsListenJob g_ws_listen_job;
sOvWsAdoptNode *g_ws_adopt_head; // accepted clients in arrival order (guarded by WSSysMtx)
sOvWsAdoptNode *g_ws_adopt_tail;
// The listener whose client is being adopted right now (service thread only). The library may
// move an adopted connection to another virtual host when it reads the Host header, so the new
// connection keeps its listener as its opaque user data.
sOvWebSocket *g_ws_adopting;
lws_sorted_usec_list_t g_ws_retry_timer;

int prv_ws_protocol_callback(struct lws *wsi, enum lws_callback_reasons reason, void *user,
                             void *in, size_t len);

const struct lws_protocols g_ws_protocols[] = {
    {"generic", prv_ws_protocol_callback, 0, kWsRxBufferSize, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void prv_ws_once() {
    Ov_Vos_MutexCreate(&g_ws_sys_mutex, "WSSysMtx");
    Ov_Vos_MutexCreate(&g_ws_listen_mutex, "WSListen");
    Ov_Vos_SemaphoreCreate(&g_ws_context_made, "WSCtx", 0);
    Ov_Vos_SemaphoreCreate(&g_ws_listen_done, "WSListenDone", 0);
}

void prv_ws_lock_sys() {
    Ov_Vos_MutexLock(&g_ws_sys_mutex, kOvVosWaitForever);
}
void prv_ws_unlock_sys() {
    Ov_Vos_MutexUnlock(&g_ws_sys_mutex);
}
void prv_ws_lock(sOvWebSocket *ws) {
    Ov_Vos_MutexLock(&ws->mutex, kOvVosWaitForever);
}
void prv_ws_unlock(sOvWebSocket *ws) {
    Ov_Vos_MutexUnlock(&ws->mutex);
}

void prv_ws_wake_service() {
    struct lws_context *context = g_ws_context.load();
    if (context) lws_cancel_service(context);
}
// The library's own output, with its usual time stamp and level letter, for the levels a release
// build prints. The library reports every adopted client (each control client) with a notice and
// an error line that tell of nothing wrong; those are dropped.
void prv_ws_log_emit(int level, const char *line) {
    if (!(level & kWsPrintedLevels)) return;
    if (strstr(line, "adopt_socket_readbuf: calling service")) return;
    lwsl_emit_stderr(level, line);
}

// What the context and every virtual host are made with: no port of their own (the listener's
// gate accepts the server's clients), the one protocol, no change of user or group.
void prv_ws_creation_info(struct lws_context_creation_info *info, const char *vhost_name,
                          uint64_t options) {
    memset(info, 0, sizeof(*info));
    info->port = CONTEXT_PORT_NO_LISTEN;
    info->protocols = g_ws_protocols;
    info->gid = (gid_t)-1;
    info->uid = (uid_t)-1;
    info->vhost_name = vhost_name;
    info->options = options;
}

// Creates the library context and its default virtual host once per process.
eOvStatus prv_ws_ensure_context() {
    pthread_once(&g_ws_once, prv_ws_once);
    prv_ws_lock_sys();
    if (g_ws_context.load()) {
        prv_ws_unlock_sys();
        return kov_ok;
    }
    lws_set_log_level(kWsPrintedLevels, prv_ws_log_emit);
    struct lws_context_creation_info info;
    prv_ws_creation_info(&info, nullptr,
                         LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS);
    // One read takes in several whole messages of a host streaming a bundle (each about 8 KB)
    // instead of half of one.
    info.pt_serv_buf_size = kWsServiceBufferSize;
    // The library keeps the values of every header the gate let through (a head of up to
    // kOvWsGateHeadLimit bytes); the names of headers it does not know are kept with them.
    info.max_http_header_data = kWsHeaderDataSize;
    struct lws_context *context = lws_create_context(&info);
    if (!context) {
        prv_ws_unlock_sys();
        OV_LOGE("Websocket library context could not be created");
        return kov_fail;
    }
    // The default virtual host serves plain clients: without the TLS option it sets up no client
    // TLS and reads no certificate authorities.
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    g_ws_default_vhost = lws_create_vhost(context, &info);
    if (!g_ws_default_vhost) {
        lws_context_destroy(context);
        prv_ws_unlock_sys();
        OV_LOGE("Websocket default virtual host could not be created");
        return kov_fail;
    }
    g_ws_context.store(context);
    prv_ws_unlock_sys();
    Ov_Vos_SemaphoreGive(&g_ws_context_made);
    return kov_ok;
}

char *prv_ws_strdup(const char *text) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    char *copy = (char *)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

sOvWebSocket *prv_ws_new_record(int32_t state, int32_t owner_queue) {
    sOvWebSocket *ws = (sOvWebSocket *)calloc(1, sizeof(sOvWebSocket));
    if (!ws) return nullptr;
    ws->state = state;
    ws->owner_queue = owner_queue;
    Ov_Vos_MutexCreate(&ws->mutex, "WSMtx");
    return ws;
}

void prv_ws_release(sOvWebSocket *ws) {
    free(ws->url);
    free(ws->extra1);
    free(ws->extra2);
    free(ws->assembly);
    for (sOvWsReceiveNode *node = ws->received_head; node;) {
        sOvWsReceiveNode *next = node->next;
        free(node);
        node = next;
    }
    for (sOvWsSendNode *node = ws->send_head; node;) {
        sOvWsSendNode *next = node->next;
        free(node);
        node = next;
    }
    Ov_Vos_MutexDelete(&ws->mutex);
    free(ws);
}

// Under WSSysMtx.
void prv_ws_unlink(sOvWebSocket **list, sOvWebSocket *ws) {
    for (sOvWebSocket **link = list; *link; link = &(*link)->next) {
        if (*link == ws) {
            *link = ws->next;
            ws->next = nullptr;
            return;
        }
    }
}

void prv_ws_schedule_retry() {
    struct lws_context *context = g_ws_context.load();
    lws_sul_schedule(
        context, 0, &g_ws_retry_timer, [](lws_sorted_usec_list_t *) {}, kWsRetryDelayUs);
}

bool prv_ws_post(sOvWebSocket *ws, int16_t subtype, const void *payload, uint8_t length) {
    return Ov_Vos_MsgQueueSend(ws->owner_queue, kov_msg_websocket, subtype, 0, payload, length) ==
           kov_ok;
}

// Offers the events that the owner queue could not take, in their order. Under the record's
// WSMtx, on the service thread. Answers true when nothing is left waiting.
bool prv_ws_announce_pending(sOvWebSocket *ws) {
    if (ws->owner_closed) {
        ws->open_unannounced = 0;
        ws->messages_unannounced = 0;
        ws->closed_unannounced = 0;
    }
    if (ws->open_unannounced) {
        if (!prv_ws_post(ws, kov_ws_event_open, nullptr, 0)) return false;
        ws->open_unannounced = 0;
    }
    while (ws->messages_unannounced) {
        if (!prv_ws_post(ws, kov_ws_event_message, nullptr, 0)) return false;
        ws->messages_unannounced--;
    }
    if (ws->input_paused && ws->wsi) {
        lws_rx_flow_control(ws->wsi, 1);
        ws->input_paused = 0;
    }
    if (ws->closed_unannounced) {
        if (!prv_ws_post(ws, kov_ws_event_closed, &ws->closed_event, sizeof(ws->closed_event)))
            return false;
        ws->closed_unannounced = 0;
    }
    return true;
}

// Marks the record closed and tells the owner once. Under the record's WSMtx.
void prv_ws_report_closed(sOvWebSocket *ws, int32_t reason, uint16_t close_code,
                          uint32_t retry_after) {
    if (ws->state == kov_ws_closed) return;
    ws->state = kov_ws_closed;
    if (ws->owner_closed) return;
    memset(&ws->closed_event, 0, sizeof(ws->closed_event));
    ws->closed_event.reason = reason;
    ws->closed_event.close_code = close_code;
    ws->closed_event.retry_after = retry_after;
    ws->closed_unannounced = 1;
    if (!prv_ws_announce_pending(ws)) prv_ws_schedule_retry();
}

// The virtual host of TLS clients, with the certificate authorities that verify their servers;
// made once, by the first "wss" client. On the service thread.
struct lws_vhost *prv_ws_tls_vhost() {
    if (g_ws_tls_vhost) return g_ws_tls_vhost;
    struct lws_context_creation_info info;
    prv_ws_creation_info(&info, "tls-client",
                         LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS);
    // A missing certificate file would make the library refuse the virtual host; without it
    // TLS servers simply cannot be verified.
    info.client_ssl_ca_filepath = access(kWsCaFile, R_OK) == 0 ? kWsCaFile : nullptr;
    g_ws_tls_vhost = lws_create_vhost(g_ws_context.load(), &info);
    if (!g_ws_tls_vhost) OV_LOGE("Websocket TLS client virtual host could not be created");
    return g_ws_tls_vhost;
}

// Opens the library connection of a client record. On the service thread, under WSSysMtx.
void prv_ws_start_client(sOvWebSocket *ws) {
    struct lws_client_connect_info info;
    memset(&info, 0, sizeof(info));
    info.context = g_ws_context.load();
    info.vhost = ws->tls ? prv_ws_tls_vhost() : g_ws_default_vhost;
    if (!info.vhost) {
        prv_ws_lock(ws);
        prv_ws_report_closed(ws, kov_ws_reason_closed, 0, 0);
        prv_ws_unlock(ws);
        return;
    }
    info.address = ws->host;
    info.host = ws->host;
    info.port = ws->port;
    info.path = ws->path;
    info.origin = nullptr;
    info.protocol = nullptr; // the context's only protocol is used
    info.ssl_connection = ws->tls ? LCCSCF_USE_SSL : 0;
    info.userdata = ws;
    struct lws *wsi = lws_client_connect_via_info(&info);
    prv_ws_lock(ws);
    if (wsi) {
        // The library may already have failed the connection from inside the call.
        if (ws->state != kov_ws_closed) ws->wsi = wsi;
    } else {
        prv_ws_report_closed(ws, kov_ws_reason_closed, 0, 0);
    }
    prv_ws_unlock(ws);
}

// On the gate's thread: queues an accepted client for the service thread, which alone may give
// it to the library.
void prv_ws_gate_hand_off(void *context, int fd, const char *head, uint32_t length) {
    sOvWsAdoptNode *node = (sOvWsAdoptNode *)malloc(sizeof(sOvWsAdoptNode) + length);
    if (!node) {
        close(fd);
        return;
    }
    node->next = nullptr;
    node->listener = (sOvWebSocket *)context;
    node->fd = fd;
    node->length = length;
    memcpy(node + 1, head, length);
    prv_ws_lock_sys();
    if (g_ws_adopt_tail) {
        g_ws_adopt_tail->next = node;
    } else {
        g_ws_adopt_head = node;
    }
    g_ws_adopt_tail = node;
    prv_ws_unlock_sys();
    prv_ws_wake_service();
}

// Gives the library the clients the gate has accepted. On the service thread, not under
// WSSysMtx: the library may run the whole handshake and the accept callback at once.
void prv_ws_adopt_pending() {
    prv_ws_lock_sys();
    sOvWsAdoptNode *list = g_ws_adopt_head;
    g_ws_adopt_head = g_ws_adopt_tail = nullptr;
    prv_ws_unlock_sys();
    while (sOvWsAdoptNode *node = list) {
        list = node->next;
        // On failure the library has closed the socket itself.
        g_ws_adopting = node->listener;
        struct lws *wsi = lws_adopt_socket_vhost_readbuf(node->listener->vhost, node->fd,
                                                         (const char *)(node + 1), node->length);
        g_ws_adopting = nullptr;
        if (!wsi) OV_LOGE("Websocket client could not be adopted");
        free(node);
    }
}

// Creates a queued listener. On the service thread (or before it runs), under WSSysMtx. The
// listener's virtual host does not listen itself: its gate accepts the clients.
eOvStatus prv_ws_create_listener(sOvWebSocket *listener, const char *host, int32_t port) {
    struct lws_context_creation_info info;
    prv_ws_creation_info(&info, "listener", 0);
    struct lws_vhost *vhost = lws_create_vhost(g_ws_context.load(), &info);
    if (!vhost) return kov_fail;
    if (Ov_WsGate_Start(host, port, prv_ws_gate_hand_off, listener) != kov_ok) {
        lws_vhost_destroy(vhost);
        return kov_fail;
    }
    listener->vhost = vhost;
    listener->next = g_ws_live;
    g_ws_live = listener;
    return kov_ok;
}

// The work other threads leave for the service thread: client connections to open, writeable
// callbacks to ask for, closes, a listener to create, announcements to offer again.
void prv_ws_service_pending() {
    bool retry = false;
    prv_ws_lock_sys();
    if (g_ws_listen_job.pending) {
        g_ws_listen_job.result = prv_ws_create_listener(g_ws_listen_job.listener,
                                                        g_ws_listen_job.host, g_ws_listen_job.port);
        g_ws_listen_job.pending = 0;
        Ov_Vos_SemaphoreGive(&g_ws_listen_done);
    }
    for (sOvWebSocket *ws = g_ws_live; ws; ws = ws->next) {
        if (ws->is_listener) continue;
        if (ws->connect_pending) {
            ws->connect_pending = 0;
            prv_ws_start_client(ws);
            continue;
        }
        prv_ws_lock(ws);
        if (!prv_ws_announce_pending(ws)) retry = true;
        if (ws->wsi && (ws->send_head || ws->close_requested)) lws_callback_on_writable(ws->wsi);
        prv_ws_unlock(ws);
    }
    for (sOvWebSocket *ws = g_ws_free; ws; ws = ws->next) {
        prv_ws_lock(ws);
        if (ws->vhost) {
            lws_vhost_destroy(ws->vhost);
            ws->vhost = nullptr;
        }
        if (ws->wsi && ws->close_requested) lws_callback_on_writable(ws->wsi);
        prv_ws_unlock(ws);
    }
    prv_ws_unlock_sys();
    if (retry) prv_ws_schedule_retry();
}

// Releases the records their owners have closed once the library no longer refers to them.
void prv_ws_release_free() {
    prv_ws_lock_sys();
    for (sOvWebSocket **link = &g_ws_free; *link;) {
        sOvWebSocket *ws = *link;
        if (ws->wsi || ws->vhost) {
            link = &ws->next;
            continue;
        }
        *link = ws->next;
        prv_ws_release(ws);
    }
    prv_ws_unlock_sys();
}

// The record of a library connection: its user data, else the record that still holds it.
sOvWebSocket *prv_ws_find(struct lws *wsi) {
    sOvWebSocket *ws = (sOvWebSocket *)lws_wsi_user(wsi);
    if (ws) return ws;
    prv_ws_lock_sys();
    for (sOvWebSocket *it = g_ws_live; it && !ws; it = it->next) {
        if (it->wsi == wsi) ws = it;
    }
    for (sOvWebSocket *it = g_ws_free; it && !ws; it = it->next) {
        if (it->wsi == wsi) ws = it;
    }
    prv_ws_unlock_sys();
    return ws;
}

sOvWebSocket *prv_ws_find_listener(struct lws *wsi) {
    return (sOvWebSocket *)lws_get_opaque_user_data(wsi);
}

// A server accepted a client: a new record for it, announced to the listener's owner.
int prv_ws_accept(struct lws *wsi) {
    sOvWebSocket *listener = prv_ws_find_listener(wsi);
    if (!listener) {
        OV_LOGE("Websocket client accepted without a listener");
        return -1;
    }
    sOvWebSocket *ws = prv_ws_new_record(kov_ws_open, listener->owner_queue);
    if (!ws) {
        OV_LOGE("Could not allocate sOvWebSocket for new client");
        return -1;
    }
    ws->wsi = wsi;
    lws_set_wsi_user(wsi, ws);
    prv_ws_lock_sys();
    ws->next = g_ws_live;
    g_ws_live = ws;
    prv_ws_unlock_sys();
    uint64_t pointer = (uint64_t)(uintptr_t)ws;
    if (Ov_Vos_MsgQueueSend(ws->owner_queue, kov_msg_websocket, kov_ws_event_open, 0, &pointer,
                            sizeof(pointer)) != kov_ok) {
        // The owner is not keeping up: refuse this client rather than lose track of it.
        OV_LOGE("Websocket client refused: its owner's queue is full");
        lws_set_wsi_user(wsi, nullptr);
        prv_ws_lock_sys();
        prv_ws_unlink(&g_ws_live, ws);
        prv_ws_unlock_sys();
        prv_ws_release(ws);
        return -1;
    }
    return 0;
}

// Retry-After of a refused handshake: seconds from now, or an HTTP date; 0 when absent.
uint32_t prv_ws_retry_after(struct lws *wsi) {
    char text[kWsHeaderCopySize];
    if (lws_hdr_copy(wsi, text, sizeof(text), WSI_TOKEN_HTTP_RETRY_AFTER) <= 0) return 0;
    if (text[0] < '0' || text[0] > '9') return Ov_Http_ParseDate(text);
    uint64_t seconds = strtoull(text, nullptr, 10);
    uint64_t at = (uint64_t)Ov_Vos_TimeGetUtc(nullptr) + seconds;
    return at > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)at;
}

int prv_ws_connection_error(sOvWebSocket *ws, struct lws *wsi, const char *error) {
    snprintf(ws->error, sizeof ws->error, "%s", error && error[0] ? error : "no reason given");
    uint32_t retry_after = prv_ws_retry_after(wsi);
    char status[kWsHeaderCopySize];
    int32_t reason = kov_ws_reason_closed;
    if (lws_hdr_copy(wsi, status, sizeof(status), WSI_TOKEN_HTTP) > 0 && atoi(status) == 401)
        reason = kov_ws_reason_unauthorized;
    prv_ws_report_closed(ws, reason, 0, retry_after);
    return 0;
}

// One received fragment; the whole message joins the received list and is announced. A message
// longer than kOvWebSocketMaxMessage keeps its first kOvWebSocketMaxMessage bytes and the rest is
// dropped: the owner reads it cut, as it would from a buffer too small, and answers it (a cut
// JSON text is a parse error), while the connection stays open for the peer's next message.
int prv_ws_receive(sOvWebSocket *ws, struct lws *wsi, const void *in, size_t len) {
    if (ws->owner_closed) return 0;
    uint64_t have = ws->assembly ? ws->assembly->length : 0;
    if (have + len > kOvWebSocketMaxMessage) {
        if (!ws->assembly_cut) {
            OV_LOGE("Websocket message longer than %u bytes: the rest of it is dropped",
                    kOvWebSocketMaxMessage);
        }
        ws->assembly_cut = 1;
        len = (size_t)(kOvWebSocketMaxMessage - have);
    }
    // The assembly block has the layout of a received-list node, so a complete message joins
    // the list without a copy.
    sOvWsReceiveNode *grown =
        (sOvWsReceiveNode *)realloc(ws->assembly, sizeof(sOvWsReceiveNode) + (size_t)(have + len));
    OV_ASSERT_FATAL(grown != nullptr);
    if (len) memcpy((uint8_t *)(grown + 1) + have, in, len);
    grown->next = nullptr;
    grown->length = have + len;
    ws->assembly = grown;
    if (!lws_is_final_fragment(wsi)) return 0;

    ws->assembly = nullptr;
    ws->assembly_cut = 0;
    grown->arrived_ms = Ov_Vos_TimeGetMs();
    if (ws->received_tail) {
        ws->received_tail->next = grown;
    } else {
        ws->received_head = grown;
    }
    ws->received_tail = grown;

    ws->messages_unannounced++;
    if (!prv_ws_announce_pending(ws)) {
        // Stop reading from this peer until its owner has caught up.
        if (!ws->input_paused) {
            lws_rx_flow_control(wsi, 0);
            ws->input_paused = 1;
        }
        prv_ws_schedule_retry();
    }
    return 0;
}

// Holds back (on) or lets out (off) partial segments of the connection's socket.
void prv_ws_cork(int fd, int on) {
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

int prv_ws_write_queued(sOvWebSocket *ws, struct lws *wsi) {
    while (ws->send_head) {
        if (lws_send_pipe_choked(wsi)) {
            lws_callback_on_writable(wsi);
            break;
        }
        sOvWsSendNode *node = ws->send_head;
        uint8_t *payload = (uint8_t *)(node + 1);
        uint64_t remaining = node->length - node->written;
        uint64_t piece = remaining;
        if (ws->is_client && piece > kOvWebSocketClientFragment) piece = kOvWebSocketClientFragment;
        int flags;
        if (node->written == 0) {
            flags = node->type == 0 ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
        } else {
            flags = LWS_WRITE_CONTINUATION;
        }
        if (piece < remaining) flags |= LWS_WRITE_NO_FIN;
        if (lws_write(wsi, payload + node->written, (size_t)piece, (enum lws_write_protocol)flags) <
            0) {
            return -1;
        }
        node->written += piece;
        if (node->written == node->length) {
            ws->send_head = node->next;
            if (!ws->send_head) ws->send_tail = nullptr;
            ws->send_count--;
            free(node);
        }
    }
    return 0;
}

int prv_ws_writeable(sOvWebSocket *ws, struct lws *wsi) {
    if (ws->close_requested) {
        lws_set_wsi_user(wsi, nullptr);
        ws->wsi = nullptr;
        ws->close_requested = 0;
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        return -1;
    }
    // Several waiting messages (the answers to a host's requests in flight) leave as one
    // segment: the peer is woken once for all of them, and the stack's work is done once.
    int corked = ws->send_head && ws->send_head->next ? lws_get_socket_fd(wsi) : -1;
    prv_ws_cork(corked, 1);
    int result = prv_ws_write_queued(ws, wsi);
    prv_ws_cork(corked, 0);
    return result;
}

// The request URI must be the configured path as a whole: the same path with a query is another
// URI. (The library has already decoded the path and folded doubled slashes and dot segments.)
int prv_ws_filter(struct lws *wsi) {
    const char *expected = getenv("OV_SIMCONTROL_URI");
    if (!expected) return 0;
    char uri[kWsHeaderCopySize];
    if (lws_hdr_copy(wsi, uri, sizeof(uri), WSI_TOKEN_GET_URI) < 0) uri[0] = '\0';
    bool whole =
        strcmp(uri, expected) == 0 && lws_hdr_total_length(wsi, WSI_TOKEN_HTTP_URI_ARGS) == 0;
    if (!whole) {
        OV_LOGW("WS connection with incorrect URI: %s (expected %s)", uri, expected);
        return 1;
    }
    return 0;
}

int prv_ws_add_header(struct lws *wsi, const char *name, const char *value, unsigned char **p,
                      unsigned char *end) {
    return lws_add_http_header_by_name(wsi, (const unsigned char *)name,
                                       (const unsigned char *)value, (int)strlen(value), p, end);
}

int prv_ws_append_headers(struct lws *wsi, void *in, size_t len) {
    unsigned char **p = (unsigned char **)in;
    unsigned char *end = *p + len;
    uint8_t major = 0;
    uint16_t minor = 0, patch = 0, build = 0;
    Ovpub_System_GetFirmwareVersion(&major, &minor, &patch, &build);
    char agent[kWsUserAgentSize];
    snprintf(agent, sizeof(agent), "Orvek Tessen/%d.%d.%d.%d-sim-d2b0f0bc9f", major, minor, patch,
             build);
    if (prv_ws_add_header(wsi, "X-Relay-Host-Roles:", "APP_HOST", p, end) ||
        prv_ws_add_header(wsi, "X-Relay-Host-ID:", "Arlet 2 Simulator", p, end) ||
        prv_ws_add_header(wsi, "X-Relay-Host-Display-Name:", "Arlet 2 Simulator", p, end) ||
        prv_ws_add_header(wsi, "User-Agent:", agent, p, end)) {
        return -1;
    }
    int result = 0;
    prv_ws_lock_sys();
    // An empty authorization from a connect request is none: the environment's stands in.
    const char *authorization = g_ws_authorization;
    if (!authorization || !authorization[0]) authorization = getenv("OV_DEVBRIDGE_AUTHORIZATION");
    if (authorization && authorization[0]) {
        result = prv_ws_add_header(wsi, "Authorization:", authorization, p, end) ? -1 : 0;
    } else {
        OV_LOGE("OV_DEVBRIDGE_AUTHORIZATION not set - developer bridge connection will fail!");
    }
    prv_ws_unlock_sys();
    return result;
}

int prv_ws_peer_close(sOvWebSocket *ws, const void *in, size_t len) {
    if (len < 2) {
        OV_LOGE("Websocket peer initiated close - no close code given!");
        return 0;
    }
    const uint8_t *bytes = (const uint8_t *)in;
    if (ws->is_client) {
        // The owner says it with the close, in one line: a host that closes every connection
        // is tried again and again.
        snprintf(ws->error, sizeof ws->error, "the peer closed it (%.*s)", (int)(len - 2),
                 (const char *)bytes + 2);
    } else {
        OV_LOGE("Websocket peer initiated close - reason: %.*s\n", (int)(len - 2),
                (const char *)bytes + 2);
    }
    prv_ws_report_closed(ws, kov_ws_reason_closed, (uint16_t)((bytes[0] << 8) | bytes[1]), 0);
    return 0;
}

int prv_ws_protocol_callback(struct lws *wsi, enum lws_callback_reasons reason, void *user,
                             void *in, size_t len) {
    (void)user;
    switch (reason) {
    case LWS_CALLBACK_GET_THREAD_ID:
        return (int)Ov_Vos_ThreadGetCurrent();
    case LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED:
        if (g_ws_adopting) lws_set_opaque_user_data(wsi, g_ws_adopting);
        return 0;
    case LWS_CALLBACK_ESTABLISHED:
        return prv_ws_accept(wsi);
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        return prv_ws_filter(wsi);
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE:
    case LWS_CALLBACK_CLIENT_WRITEABLE:
    case LWS_CALLBACK_SERVER_WRITEABLE:
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
    case LWS_CALLBACK_WSI_DESTROY:
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        break;
    default:
        return 0;
    }

    sOvWebSocket *ws = prv_ws_find(wsi);
    if (!ws) return 0;
    int result = 0;
    prv_ws_lock(ws);
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        result = prv_ws_connection_error(ws, wsi, (const char *)in);
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        if (ws->owner_closed) {
            // Closed by its owner while it was connecting.
            lws_set_wsi_user(wsi, nullptr);
            ws->wsi = nullptr;
            ws->close_requested = 0;
            result = -1;
            break;
        }
        ws->wsi = wsi;
        ws->state = kov_ws_open;
        ws->open_unannounced = 1;
        if (!prv_ws_announce_pending(ws)) prv_ws_schedule_retry();
        break;
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE:
        result = prv_ws_receive(ws, wsi, in, len);
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
    case LWS_CALLBACK_SERVER_WRITEABLE:
        result = prv_ws_writeable(ws, wsi);
        break;
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
        result = prv_ws_append_headers(wsi, in, len);
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        // After a failed connect or a close this tells nothing new.
        if (ws->state != kov_ws_closed) OV_LOGE("Websocket client destroyed");
        ws->wsi = nullptr;
        prv_ws_report_closed(ws, kov_ws_reason_closed, 0, 0);
        break;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        result = prv_ws_peer_close(ws, in, len);
        break;
    default:
        break;
    }
    prv_ws_unlock(ws);
    return result;
}

uint32_t prv_ws_send(sOvWebSocket *ws, int32_t type, const void *bytes, uint32_t length) {
    if (!ws || (!bytes && length)) return 0;
    prv_ws_lock(ws);
    if (ws->state != kov_ws_open || !ws->wsi || ws->owner_closed) {
        prv_ws_unlock(ws);
        return 0;
    }
    if (ws->send_count >= kOvWebSocketMaxQueued) {
        prv_ws_unlock(ws);
        return 0;
    }
    sOvWsSendNode *node = (sOvWsSendNode *)malloc(sizeof(sOvWsSendNode) + length);
    if (!node) {
        prv_ws_unlock(ws);
        return 0;
    }
    node->next = nullptr;
    node->type = type;
    node->length = length;
    node->written = 0;
    if (length) memcpy(node + 1, bytes, length);
    // The service thread writes until the queue is empty, so only a message that finds the
    // queue empty needs to wake it.
    bool first = ws->send_head == nullptr;
    if (ws->send_tail) {
        ws->send_tail->next = node;
    } else {
        ws->send_head = node;
    }
    ws->send_tail = node;
    ws->send_count++;
    prv_ws_unlock(ws);
    if (first) prv_ws_wake_service();
    return length;
}

} // namespace

sOvWebSocket *Ov_WebSocket_Connect(const sOvWebSocketConnectRequest *request) {
    if (!request || !request->url) return nullptr;
    if (prv_ws_ensure_context() != kov_ok) return nullptr;
    sOvWebSocket *ws = prv_ws_new_record(kov_ws_connecting, request->owner_queue);
    if (!ws) return nullptr;
    ws->is_client = 1;
    ws->user = request->user;
    ws->url = prv_ws_strdup(request->url);
    ws->extra1 = prv_ws_strdup(request->extra1);
    ws->extra2 = prv_ws_strdup(request->extra2);
    char scheme[kOvHttpSchemeSize];
    if (!ws->url || (request->extra1 && !ws->extra1) || (request->extra2 && !ws->extra2) ||
        Ov_Http_SplitUrl(ws->url, scheme, ws->host, &ws->port, ws->path, sizeof(ws->path)) !=
            kov_ok) {
        prv_ws_release(ws);
        return nullptr;
    }
    ws->tls = strcmp(scheme, "wss") == 0;
    ws->connect_pending = 1;
    prv_ws_lock_sys();
    ws->next = g_ws_live;
    g_ws_live = ws;
    prv_ws_unlock_sys();
    prv_ws_wake_service();
    return ws;
}

eOvStatus Ov_WebSocket_Listen(const sOvWebSocketListenRequest *request) {
    if (!request) return kov_invalid_param;
    eOvStatus status = prv_ws_ensure_context();
    if (status != kov_ok) return status;
    sOvWebSocket *listener = prv_ws_new_record(kov_ws_closed, request->owner_queue);
    if (!listener) return kov_no_mem;
    listener->is_listener = 1;

    Ov_Vos_MutexLock(&g_ws_listen_mutex, kOvVosWaitForever);
    prv_ws_lock_sys();
    if (!g_ws_servicing) {
        // Nothing runs the library yet, so this thread may create the listener itself.
        status = prv_ws_create_listener(listener, request->host, request->port);
        prv_ws_unlock_sys();
    } else {
        g_ws_listen_job.listener = listener;
        g_ws_listen_job.host = request->host;
        g_ws_listen_job.port = request->port;
        g_ws_listen_job.result = kov_fail;
        g_ws_listen_job.pending = 1;
        prv_ws_unlock_sys();
        prv_ws_wake_service();
        if (Ov_Vos_SemaphoreTake(&g_ws_listen_done, kWsListenWaitMs) == kov_ok) {
            status = g_ws_listen_job.result;
        } else {
            prv_ws_lock_sys();
            if (g_ws_listen_job.pending) {
                g_ws_listen_job.pending = 0;
                status = kov_fail;
            } else {
                status = g_ws_listen_job.result; // done just now
                Ov_Vos_SemaphoreTake(&g_ws_listen_done, 0);
            }
            prv_ws_unlock_sys();
        }
    }
    Ov_Vos_MutexUnlock(&g_ws_listen_mutex);
    if (status != kov_ok) {
        prv_ws_release(listener);
        return kov_fail;
    }
    return kov_ok;
}

uint32_t Ov_WebSocket_SendText(sOvWebSocket *connection, const void *bytes, uint32_t length) {
    return prv_ws_send(connection, 0, bytes, length);
}

uint32_t Ov_WebSocket_SendBinary(sOvWebSocket *connection, const void *bytes, uint32_t length) {
    return prv_ws_send(connection, 1, bytes, length);
}

uint32_t Ov_WebSocket_Receive(sOvWebSocket *connection, void *buffer, uint32_t size) {
    return Ov_WebSocket_ReceiveTimed(connection, buffer, size, nullptr);
}

uint32_t Ov_WebSocket_ReceiveTimed(sOvWebSocket *connection, void *buffer, uint32_t size,
                                   uint32_t *out_arrived_ms) {
    if (!connection || !buffer) return 0;
    prv_ws_lock(connection);
    sOvWsReceiveNode *node = connection->received_head;
    if (connection->state != kov_ws_open || !node) {
        prv_ws_unlock(connection);
        return 0;
    }
    connection->received_head = node->next;
    if (!connection->received_head) connection->received_tail = nullptr;
    prv_ws_unlock(connection);
    uint32_t copied = node->length < size ? (uint32_t)node->length : size;
    memcpy(buffer, node + 1, copied);
    if (out_arrived_ms) *out_arrived_ms = node->arrived_ms;
    free(node);
    return copied;
}

int32_t Ov_WebSocket_GetState(sOvWebSocket *connection) {
    if (!connection) return kov_ws_closed;
    prv_ws_lock(connection);
    int32_t state = connection->state;
    prv_ws_unlock(connection);
    return state;
}

uint32_t Ov_WebSocket_GetError(sOvWebSocket *connection, char *buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (!connection) return 0;
    prv_ws_lock(connection);
    snprintf(buffer, size, "%s", connection->error);
    prv_ws_unlock(connection);
    return (uint32_t)strlen(buffer);
}

void Ov_WebSocket_Close(sOvWebSocket *connection) {
    if (!connection) return;
    prv_ws_lock(connection);
    connection->owner_closed = 1;
    if (connection->wsi && !connection->close_requested) connection->close_requested = 1;
    connection->state = kov_ws_closed;
    prv_ws_unlock(connection);
    prv_ws_lock_sys();
    prv_ws_unlink(&g_ws_live, connection);
    connection->next = g_ws_free;
    g_ws_free = connection;
    prv_ws_unlock_sys();
    prv_ws_wake_service();
}

eOvStatus Ov_WebSocket_SetAuthorization(const char *text) {
    pthread_once(&g_ws_once, prv_ws_once);
    char *copy = prv_ws_strdup(text);
    prv_ws_lock_sys();
    free(g_ws_authorization);
    g_ws_authorization = copy;
    prv_ws_unlock_sys();
    return kov_ok;
}

void Ov_WebSocket_ServiceThread(void *argument) {
    (void)argument;
    pthread_once(&g_ws_once, prv_ws_once);
    // Wait for the first connect or listen to create the context.
    while (!g_ws_context.load()) Ov_Vos_SemaphoreTake(&g_ws_context_made, 1000);
    prv_ws_lock_sys();
    g_ws_servicing = true;
    prv_ws_unlock_sys();
    struct lws_context *context = g_ws_context.load();
    for (;;) {
        prv_ws_service_pending();
        prv_ws_adopt_pending();
        // The library sleeps until a socket, a timer or a wake-up from another thread needs it;
        // its time-out argument is no longer used.
        lws_service(context, 10);
        prv_ws_release_free();
        Ov_Vos_ThreadKeepAlive();
    }
}

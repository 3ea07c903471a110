// Fuzzes the WebSocket layer's receive and close path: raw frame bytes (any opcode, fragmentation,
// length, masking) reach the library over a loopback socket after a real handshake, on a server
// connection (the fuzzer is the client) or a client connection (the fuzzer is the server).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ov_websocket.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// How long the harness waits for the layer (its service thread runs every 10 ms): far more than
// a loaded machine needs, so that only a layer that never answers stops the run.
constexpr int64_t kWaitMs = 30000;
constexpr const char *kKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char *kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

uint32_t g_queue;
int g_server_port;   // the layer's listener: the fuzzer connects to it
int g_listen_socket; // the fuzzer's listener: the layer connects to it
int g_fuzz_port;

int prv_listen_socket(int *out_port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, (sockaddr *)&address, sizeof address) != 0 || listen(s, 4) != 0) abort();
    socklen_t length = sizeof address;
    getsockname(s, (sockaddr *)&address, &length);
    *out_port = ntohs(address.sin_port);
    return s;
}

int64_t prv_now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Waits until the socket is ready for the events, within kWaitMs. A wait cut short by a signal
// (libFuzzer's alarm) goes on for the time that is left.
bool prv_wait_socket(int s, short events) {
    int64_t deadline = prv_now_ms() + kWaitMs;
    for (;;) {
        pollfd p = {s, events, 0};
        int64_t left = deadline - prv_now_ms();
        int n = poll(&p, 1, left > 0 ? (int)left : 0);
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// The bytes up to the end of the HTTP head, or "" when the peer goes quiet or closes.
std::string prv_read_head(int s) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
        if (!prv_wait_socket(s, POLLIN) || read(s, &c, 1) != 1) return "";
        head.push_back(c);
    }
    return head;
}

void prv_write_all(int s, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t n = send(s, data, size, MSG_NOSIGNAL);
        if (n <= 0) return;
        data += n;
        size -= (size_t)n;
    }
}

// Takes the layer's events until the connection has closed, within kWaitMs; a layer that
// never tells ends the run. Every message that arrives is read, as an owner does.
void prv_drain(sOvWebSocket **connection) {
    static uint8_t message[kOvWebSocketMaxMessage];
    int64_t deadline = prv_now_ms() + kWaitMs;
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        alignas(8) uint8_t payload[32];
        int64_t left = deadline - prv_now_ms();
        if (left <= 0 || Ov_Vos_MsgQueueReceive(g_queue, (int32_t)left, &type, &subtype, &value,
                                                payload, sizeof payload, &length) != kov_ok) {
            fprintf(stderr, "fuzz_websocket: the connection did not close within %lld ms\n",
                    (long long)kWaitMs);
            abort();
        }
        if (subtype == kov_ws_event_open && length == 8) {
            memcpy(connection, payload, sizeof *connection);
        } else if (subtype == kov_ws_event_message) {
            Ov_WebSocket_Receive(*connection, message, sizeof message);
        } else if (subtype == kov_ws_event_closed) {
            return;
        }
    }
}

// Once the input's connection is closed (and so tells nothing more), nothing of it is left for
// the next input: the queue is empty and the harness's sockets are gone.
void prv_forget_events() {
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    alignas(8) uint8_t payload[32];
    while (Ov_Vos_MsgQueueReceive(g_queue, 0, &type, &subtype, &value, payload, sizeof payload,
                                  &length) == kov_ok) {
    }
}

// A connect interrupted by a signal (libFuzzer's time-out alarm) goes on in the background:
// wait for it to end rather than taking it as failed.
bool prv_connect(int s, const sockaddr_in *address) {
    if (connect(s, (const sockaddr *)address, sizeof *address) == 0) return true;
    if (errno != EINTR) return false;
    pollfd p = {s, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    errno = error;
    return error == 0;
}

// The fuzzer as a client of the layer's listener.
void prv_fuzz_server_connection(const uint8_t *data, size_t size) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)g_server_port);
    if (!prv_connect(s, &address)) {
        perror("fuzz_websocket: connect to the listener");
        abort();
    }
    char request[256];
    int n = snprintf(request, sizeof request,
                     "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n",
                     kKey);
    prv_write_all(s, (const uint8_t *)request, (size_t)n);
    bool head_accepted = prv_read_head(s).find(" 101 ") != std::string::npos;
    if (head_accepted) prv_write_all(s, data, size);
    shutdown(s, SHUT_WR);
    // The accept comes first; the close comes when the library sees the socket end. A
    // handshake the layer refused ends without either.
    sOvWebSocket *connection = nullptr;
    if (head_accepted) prv_drain(&connection);
    close(s);
    if (connection) Ov_WebSocket_Close(connection);
    prv_forget_events();
}

// The fuzzer as the server a client connection of the layer reaches.
void prv_fuzz_client_connection(const uint8_t *data, size_t size) {
    char url[64];
    snprintf(url, sizeof url, "ws://127.0.0.1:%d/", g_fuzz_port);
    sOvWebSocketConnectRequest request = {url, nullptr, nullptr, (int32_t)g_queue, 0};
    sOvWebSocket *connection = Ov_WebSocket_Connect(&request);
    if (!connection) abort();
    if (!prv_wait_socket(g_listen_socket, POLLIN)) {
        fprintf(stderr, "fuzz_websocket: the layer did not connect within %lld ms\n",
                (long long)kWaitMs);
        abort();
    }
    int s = accept(g_listen_socket, nullptr, nullptr);
    if (s < 0) abort();
    std::string head = prv_read_head(s);
    size_t at = head.find("Sec-WebSocket-Key: ");
    if (at != std::string::npos) {
        size_t end = head.find("\r\n", at);
        std::string key = head.substr(at + 19, end - at - 19) + kGuid;
        uint8_t digest[SHA_DIGEST_LENGTH];
        SHA1((const uint8_t *)key.data(), key.size(), digest);
        char accept_key[64];
        EVP_EncodeBlock((unsigned char *)accept_key, digest, (int)sizeof digest);
        char reply[256];
        int n = snprintf(reply, sizeof reply,
                         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                         "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n",
                         accept_key);
        prv_write_all(s, (const uint8_t *)reply, (size_t)n);
        prv_write_all(s, data, size);
    }
    shutdown(s, SHUT_WR);
    prv_drain(&connection);
    close(s);
    Ov_WebSocket_Close(connection);
    prv_forget_events();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Ov_DebugLog_SetLevel(kov_log_always);
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    int32_t queue = Ov_Vos_MsgQueueCreate("FuzzWs", 64, 32);
    if (queue <= 0) abort();
    g_queue = (uint32_t)queue;
    // The layer's listener on a port that was free a moment ago.
    int probe = prv_listen_socket(&g_server_port);
    close(probe);
    sOvWebSocketListenRequest listen_request = {"127.0.0.1", g_server_port, queue};
    if (Ov_WebSocket_Listen(&listen_request) != kov_ok) abort();
    g_listen_socket = prv_listen_socket(&g_fuzz_port);
    static const sOvVosThreadDesc kThread = {
        0, "SimWebSocket", Ov_WebSocket_ServiceThread, 4000, 14, kOvAppIdSystem, 1};
    if (Ov_Vos_ThreadCreate(&kThread, nullptr, nullptr) != kov_ok) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        prv_fuzz_client_connection(data + 1, size - 1);
    } else {
        prv_fuzz_server_connection(data + 1, size - 1);
    }
    return 0;
}

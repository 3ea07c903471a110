// WebSocket layer: message-oriented client and server connections over libwebsockets, with
// events delivered as messages on the owner's queue.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// One connection (client or accepted server client) or one listener. Owners only hold the
// pointer; every access goes through the calls below.
struct sOvWebSocket;

// Connection states.
enum eOvWebSocketState : int32_t {
    kov_ws_closed = 0, // closed or failed; also the state of a listener record
    kov_ws_connecting = 1,
    kov_ws_open = 2,
};

// Events posted to the owner queue: message type kov_msg_websocket (84), value 0.
enum eOvWebSocketEvent : int16_t {
    kov_ws_event_message = 0, // one whole message arrived; read it with Ov_WebSocket_Receive
    kov_ws_event_closed = 3,  // payload sOvWebSocketClosedEvent
    kov_ws_event_open = 4,    // client: no payload; listener owner: the new sOvWebSocket pointer
};

// Why a connection closed.
enum eOvWebSocketCloseReason : int32_t {
    kov_ws_reason_closed = 1,       // closed or failed
    kov_ws_reason_unauthorized = 5, // the server refused the handshake with HTTP 401
};

// Payload of kov_ws_event_closed (12 bytes).
struct sOvWebSocketClosedEvent {
    int32_t reason;       // eOvWebSocketCloseReason
    uint16_t close_code;  // the peer's close code, else 0
    uint8_t unused[2];    // not written
    uint32_t retry_after; // UTC seconds at which a retry is welcome (Retry-After), 0 for none
};
static_assert(sizeof(sOvWebSocketClosedEvent) == 12, "the closed event carries 12 bytes");

// What a client connection is opened with. The two optional strings are copied and kept with the
// connection for its owner's reference.
struct sOvWebSocketConnectRequest {
    const char *url; // "ws://host[:port]/path" or "wss://..." (TLS)
    const char *extra1;
    const char *extra2;
    int32_t owner_queue; // receives the connection's events
    uintptr_t user;      // the owner's value, kept with the connection
};

// What a listener is opened with.
struct sOvWebSocketListenRequest {
    const char *host; // interface or address to bind
    int32_t port;
    int32_t owner_queue; // receives {84, 4} with each accepted client and that client's events
};

// Limits.
constexpr uint32_t kOvWebSocketMaxQueued = 100;        // messages waiting in one send list
constexpr uint32_t kOvWebSocketClientFragment = 64000; // a client writes messages in such pieces
// The longest message a connection keeps; of a longer one the first this many bytes are
// delivered and the rest is dropped, the connection staying open. It is the maximum message size
// that the simulator-control protocol announces to its clients, which is also far above what the
// developer bridge ever receives.
constexpr uint32_t kOvWebSocketMaxMessage = 524288;

// Opens a client connection; the result arrives later as {84, 4} (open) or {84, 3} (failed).
// Null when memory runs out or the URL cannot be used.
sOvWebSocket *Ov_WebSocket_Connect(const sOvWebSocketConnectRequest *request);
// Listens on host:port. 0; 3 when the library refuses the server (port in use, bad interface);
// 2 without memory.
eOvStatus Ov_WebSocket_Listen(const sOvWebSocketListenRequest *request);
// Queue one message (the bytes are copied). Answer the length queued, or 0 when the message was
// dropped: the connection is not open, or kOvWebSocketMaxQueued messages are already waiting.
uint32_t Ov_WebSocket_SendText(sOvWebSocket *connection, const void *bytes, uint32_t length);
uint32_t Ov_WebSocket_SendBinary(sOvWebSocket *connection, const void *bytes, uint32_t length);
// Pops the oldest received message into the buffer and answers the bytes copied; a longer
// message is cut to the buffer's size. 0 when the connection is not open or nothing waits.
uint32_t Ov_WebSocket_Receive(sOvWebSocket *connection, void *buffer, uint32_t size);
// The same, with the time the message arrived (ms, Ov_Vos_TimeGetMs) in out_arrived_ms (optional):
// its owner may get round to it later.
uint32_t Ov_WebSocket_ReceiveTimed(sOvWebSocket *connection, void *buffer, uint32_t size,
                                   uint32_t *out_arrived_ms);
// The connection's state (eOvWebSocketState); kov_ws_closed for null.
int32_t Ov_WebSocket_GetState(sOvWebSocket *connection);
// Why a client connection could not be made, as the library said it ("Unable to connect"), or
// the reason its peer gave when it closed it, copied into the buffer (cut to its size); its
// length, 0 when there is none. The layer does not print it: its owner says in one line what
// failed and what it does next.
constexpr uint32_t kOvWebSocketErrorTextSize = 96;
uint32_t Ov_WebSocket_GetError(sOvWebSocket *connection, char *buffer, uint32_t size);
// Closes the connection and gives the record back; the caller must not use it afterwards and
// hears no further events from it.
void Ov_WebSocket_Close(sOvWebSocket *connection);
// Replaces the authorization sent with every client handshake (null clears it); 0.
eOvStatus Ov_WebSocket_SetAuthorization(const char *text);
// Body of the thread "SimWebSocket": runs the library for the whole process.
void Ov_WebSocket_ServiceThread(void *argument);

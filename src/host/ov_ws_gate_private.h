// Listening socket of a WebSocket server, with a thread that accepts its clients and reads each
// request head before the WebSocket library sees it: the request path is compared as the client
// sent it (the library folds "//" and dot segments before anything can check it), the page a
// browser names as the origin is checked, and a client that does not send its request in time
// gives its place up.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Receives, on the gate's thread, an accepted socket whose request head passed, with the bytes
// already read from it (the request head and whatever followed it in the same reads). The
// receiver owns the socket from then on; the bytes are only valid during the call.
typedef void (*OvWsGateHandOff)(void *context, int fd, const char *head, uint32_t length);

// The most bytes a client's request head may take: a browser's head with the cookies of its
// site runs to a few kilobytes.
constexpr uint32_t kOvWsGateHeadLimit = 8192;

// Binds host:port (a host name, an address or an interface name) and starts the gate's thread,
// which runs for the rest of the process. When OV_SIMCONTROL_URI is set at the time a request
// arrives, a client whose request target is not exactly that text gets 403 and is closed; so
// does a client whose request carries an Origin header not listed in OV_SIMCONTROL_ORIGINS
// (comma-separated). A client has a short time to start its request and to complete it; when
// every waiting place is taken, a new client takes the place of the one waiting longest.
// 0; 3 when the socket cannot be bound or the thread cannot start.
eOvStatus Ov_WsGate_Start(const char *host, int32_t port, OvWsGateHandOff hand_off, void *context);

// Whether a request line (up to its end of line) names exactly the required target: always true
// when no target is required.
bool Ov_WsGate_RequestLineAllowed(const char *line, uint32_t length, const char *required);

// Whether every Origin header of a request head names one of the comma-separated origins of the
// list (spaces around entries ignored): always true for a head without one, never true with one
// when there is no list.
bool Ov_WsGate_OriginAllowed(const char *head, uint32_t length, const char *allowed);

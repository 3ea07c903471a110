// Developer bridge client: the simulator's connection to a developer-bridge server, its state
// and the calls through which the rest of the system uses it.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The connection state, -7 to 4.
typedef int32_t OvDevBridgeState;
enum : int32_t {
    kOvDevBridgeUnauthorized = -7,
    kOvDevBridgeReconnectBackoff = -6,
    kOvDevBridgeWebsocketFailed = -1,
    kOvDevBridgeDisconnected = 0,
    kOvDevBridgeWifiConnecting = 1,
    kOvDevBridgeWebsocketConnecting = 2,
    kOvDevBridgeConnected = 3,
    kOvDevBridgeInitialized = 4,
};

// Asks the bridge to connect (message {85, 0} to its thread); 15 before the bridge is up.
eOvStatus Ovpub_DeveloperBridge_Connect();
// Sets (null clears) the URL to connect to: 1 unless it starts with "ws://" or "wss://" and
// has at most 128 characters; 2 without memory; 0.
eOvStatus Ovpub_DeveloperBridge_SetUrl(const char *url);
// The current state; 0.
eOvStatus Ovpub_DeveloperBridge_GetState(OvDevBridgeState *out_state);
// The close code of the last WebSocket connection; 0.
eOvStatus Ovpub_DeveloperBridge_GetLastCloseCode(uint16_t *out_code);
// Subscribes one queue to the state changes ({85, 0} on every change); 18 when another queue
// is subscribed, 3 when the channel cannot be opened.
eOvStatus Ovpub_DeveloperBridge_Register(uint32_t queue);

// At start-up: creates the one-slot handle table "JsHpSnp" of heap-snapshot requests; a
// failure is fatal.
void Ov_DeveloperBridge_InitHeapSnapshot();
// Thread "DeveloperBridge": creates "DBridge", sets init bit 3, then serves its queue forever.
void Ov_DeveloperBridge_Thread(void *argument);

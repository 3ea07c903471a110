// The developer bridge as the rest of the system sees it: its states, the console lines and
// traces it carries to the bridge host, and the calls that reach it from any floor. The bridge
// itself is part of the front door (frontdoor/ov_developer_bridge.h) and serves these calls
// through the hooks it registers at start-up.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The connection state, -7 to 4.
typedef int32_t OvDevBridgeState;
enum : int32_t {
    kOvDevBridgeUnauthorized = -7,
    kOvDevBridgeReconnectBackoff = -6,
    kOvDevBridgeWifiPreempted = -5,     // not entered on the desktop
    kOvDevBridgeWifiNotConfigured = -4, // not entered on the desktop
    kOvDevBridgeBatteryTooLow = -3,     // not entered on the desktop
    kOvDevBridgeWifiFailed = -2,        // not entered on the desktop
    kOvDevBridgeWebsocketFailed = -1,
    kOvDevBridgeDisconnected = 0,
    kOvDevBridgeWifiConnecting = 1,
    kOvDevBridgeWebsocketConnecting = 2,
    kOvDevBridgeConnected = 3,
    kOvDevBridgeInitialized = 4,
};

// The display name of a state ("Reconnect backoff", "Initialized", ...); "" outside -7..4.
const char *Ov_DeveloperBridge_StateName(OvDevBridgeState state);

// Kinds of console messages and of console trace messages.
enum : uint32_t {
    kOvDevBridgeConsoleLog = 0,
    kOvDevBridgeConsoleInfo = 1,
    kOvDevBridgeConsoleWarn = 2,
    kOvDevBridgeConsoleError = 3,
};
enum : uint32_t {
    kOvDevBridgeTraceTrace = 0,
    kOvDevBridgeTraceAssert = 1,
    kOvDevBridgeTraceException = 2,
};

// App lifecycle events.
enum : uint32_t {
    kOvDevBridgeAppRunning = 1,
    kOvDevBridgeAppClosed = 2,
};

// A console line for the bridge host. The posting call copies the strings.
struct OvDevBridgeConsoleMessage {
    uint8_t from_host; // 1: the system itself wrote it; 0: the running app
    char *source;      // source file name, or null
    uint32_t line;
    uint32_t column;
    uint32_t kind; // kOvDevBridgeConsole*
    char *message;
};
static_assert(sizeof(OvDevBridgeConsoleMessage) == 40, "console messages travel as 40 bytes");

// A console trace (trace, failed assertion, exception) with its stack. The posting call copies
// the message, the frame sources and both arrays.
struct OvDevBridgeTraceMessage {
    uint32_t kind; // kOvDevBridgeTrace*
    char *message; // or null
    uint64_t frame_count;
    char **frame_sources;
    uint32_t *frame_lines;
    uint32_t *frame_columns;
};
static_assert(sizeof(OvDevBridgeTraceMessage) == 48, "trace messages travel as 48 bytes");

// Strings handed to the posting calls are cut to this many characters.
constexpr uint32_t kOvDevBridgeStringMax = 255;

// Called from any thread. kOvDevBridgeNotInitialised means the bridge is not initialised:
// before its thread has started, or, where stated, outside state 4.
constexpr eOvStatus kOvDevBridgeNotInitialised = kov_wrong_state;

// Asks the bridge to connect (message {85, 0} to its thread); the post's status.
eOvStatus Ovpub_DeveloperBridge_Connect();
// Asks the bridge to disconnect ({85, 2}); the post's status.
eOvStatus Ovpub_DeveloperBridge_Disconnect();
// Sets (null clears) the URL to connect to: 1 unless it starts with "ws://" or "wss://", has at
// most 128 characters and no control characters or spaces; 2 without memory; 0.
eOvStatus Ovpub_DeveloperBridge_SetUrl(const char *url);
// Copies the URL the next connection uses (the override, else the built-in default endpoint)
// and answers its length; 0 when the buffer is too small.
uint32_t Ovpub_DeveloperBridge_GetUrl(char *buffer, uint32_t size);
// The current state; 0.
eOvStatus Ovpub_DeveloperBridge_GetState(OvDevBridgeState *out_state);
// The close code of the last WebSocket connection; 0.
eOvStatus Ovpub_DeveloperBridge_GetLastCloseCode(uint16_t *out_code);
// True in state 4.
bool Ovpub_DeveloperBridge_IsInitialized();
// The time since the connection was initialised, in whole seconds and the milliseconds left
// over; 15 unless in state 4.
eOvStatus Ovpub_DeveloperBridge_GetTimestamp(uint32_t *out_seconds, uint32_t *out_ms);
// Sends a console line to the host. 15 unless in state 4; 3 when a copy cannot be made or the
// post fails.
eOvStatus Ovpub_DeveloperBridge_SendConsoleMessage(const OvDevBridgeConsoleMessage *message);
// Sends a console trace to the host. 15 unless in state 4; 3 when a copy cannot be made or the
// post fails.
eOvStatus Ovpub_DeveloperBridge_SendTraceMessage(const OvDevBridgeTraceMessage *trace);
// Answers the pending evaluation whose request id text the app was handed: on success the text
// (cut to 127 characters), on failure no text. 15 unless in state 4; 1 when the success flag
// does not match the presence of a text; 3 when the result cannot be posted.
eOvStatus Ovpub_DeveloperBridge_SendEvalResult(bool success, const char *text,
                                               const char *request_id);
// Tells the host that an app runs (event 1) or has closed (event 2); queued in any state, sent
// only in state 4. 3 for another event.
eOvStatus Ovpub_DeveloperBridge_SendAppLifecycle(int32_t app_id, uint32_t event);
// Reports that the app has written the heap snapshot asked for with the handle. 15 unless in
// state 4.
eOvStatus Ovpub_DeveloperBridge_SendHeapSnapshotResult(bool success, int32_t handle);
// Subscribes one queue to the state changes ({85, 0} on every change); 18 when another queue
// is subscribed, 3 when the channel cannot be opened.
eOvStatus Ovpub_DeveloperBridge_Register(uint32_t queue);
// Ends the subscription of the queue; 1 when it is not the subscriber.
eOvStatus Ovpub_DeveloperBridge_Unregister(uint32_t queue);

// The bridge that serves the calls above registers these at start-up; until it does, every call
// answers as a bridge whose thread has not started: 15, no URL, state 0, not initialised.
struct sOvDevBridgeHooks {
    eOvStatus (*connect)();
    eOvStatus (*disconnect)();
    eOvStatus (*set_url)(const char *url);
    uint32_t (*get_url)(char *buffer, uint32_t size);
    eOvStatus (*get_state)(OvDevBridgeState *out_state);
    eOvStatus (*get_last_close_code)(uint16_t *out_code);
    bool (*is_initialized)();
    eOvStatus (*get_timestamp)(uint32_t *out_seconds, uint32_t *out_ms);
    eOvStatus (*send_console_message)(const OvDevBridgeConsoleMessage *message);
    eOvStatus (*send_trace_message)(const OvDevBridgeTraceMessage *trace);
    eOvStatus (*send_eval_result)(bool success, const char *text, const char *request_id);
    eOvStatus (*send_app_lifecycle)(int32_t app_id, uint32_t event);
    eOvStatus (*send_heap_snapshot_result)(bool success, int32_t handle);
    eOvStatus (*register_queue)(uint32_t queue);
    eOvStatus (*unregister_queue)(uint32_t queue);
};

// Registers (null removes) the bridge that serves the calls; the table must outlive its use.
void Ovpub_DeveloperBridge_SetHooks(const sOvDevBridgeHooks *hooks);

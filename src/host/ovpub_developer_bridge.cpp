// The developer bridge's public calls: they reach the bridge the front door registers at
// start-up, and answer as a bridge not yet started until it does.
#include "host/ovpub_developer_bridge.h"

#include <atomic>

namespace {

const char *const kStateNames[] = {
    "Unauthorized",
    "Reconnect backoff",
    "Wifi connection preempted",
    "Wifi not configured",
    "Battery too low for Wifi",
    "Wifi connection failed",
    "Websocket connection failed",
    "Disconnected",
    "WifiConnecting",
    "WebsocketConnecting",
    "Connected",
    "Initialized",
};

std::atomic<const sOvDevBridgeHooks *> g_hooks{nullptr};

const sOvDevBridgeHooks *prv_hooks() {
    return g_hooks.load(std::memory_order_acquire);
}

} // namespace

void Ovpub_DeveloperBridge_SetHooks(const sOvDevBridgeHooks *hooks) {
    g_hooks.store(hooks, std::memory_order_release);
}

const char *Ov_DeveloperBridge_StateName(OvDevBridgeState state) {
    if (state < kOvDevBridgeUnauthorized || state > kOvDevBridgeInitialized) return "";
    return kStateNames[state - kOvDevBridgeUnauthorized];
}

eOvStatus Ovpub_DeveloperBridge_Connect() {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->connect() : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_Disconnect() {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->disconnect() : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SetUrl(const char *url) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->set_url(url) : kOvDevBridgeNotInitialised;
}

uint32_t Ovpub_DeveloperBridge_GetUrl(char *buffer, uint32_t size) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    if (hooks) return hooks->get_url(buffer, size);
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

eOvStatus Ovpub_DeveloperBridge_GetState(OvDevBridgeState *out_state) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    if (hooks) return hooks->get_state(out_state);
    if (out_state) *out_state = kOvDevBridgeDisconnected;
    return kov_ok;
}

eOvStatus Ovpub_DeveloperBridge_GetLastCloseCode(uint16_t *out_code) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    if (hooks) return hooks->get_last_close_code(out_code);
    if (out_code) *out_code = 0;
    return kov_ok;
}

bool Ovpub_DeveloperBridge_IsInitialized() {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks && hooks->is_initialized();
}

eOvStatus Ovpub_DeveloperBridge_GetTimestamp(uint32_t *out_seconds, uint32_t *out_ms) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->get_timestamp(out_seconds, out_ms) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SendConsoleMessage(const OvDevBridgeConsoleMessage *message) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->send_console_message(message) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SendTraceMessage(const OvDevBridgeTraceMessage *trace) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->send_trace_message(trace) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SendEvalResult(bool success, const char *text,
                                               const char *request_id) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->send_eval_result(success, text, request_id) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SendAppLifecycle(int32_t app_id, uint32_t event) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->send_app_lifecycle(app_id, event) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_SendHeapSnapshotResult(bool success, int32_t handle) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->send_heap_snapshot_result(success, handle) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_Register(uint32_t queue) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->register_queue(queue) : kOvDevBridgeNotInitialised;
}

eOvStatus Ovpub_DeveloperBridge_Unregister(uint32_t queue) {
    const sOvDevBridgeHooks *hooks = prv_hooks();
    return hooks ? hooks->unregister_queue(queue) : kOvDevBridgeNotInitialised;
}

// Fuzzes the JSON-RPC endpoint with JSON or CBOR messages; every reply must be a whole message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/ov_jsonrpc.h"
#include "util/ovutil_cbor.h"
#include "util/ovutil_json.h"
#include "vos/ov_debug_log.h"

namespace {

// Small, so that long members meet the buffer's end.
constexpr int32_t kBufferLength = 160;

int32_t prv_request(OvJsonRpcContext *endpoint, const char *id, const char *method,
                    const char *params, uint32_t, void *) {
    // The handler replies itself for some methods and leaves the reply to the layer for others.
    if (method[0] == 'r') {
        Ov_JsonRpc_SendResult(endpoint, id, params ? "[1]" : nullptr);
        return 0;
    }
    if (method[0] == 'e') {
        Ov_JsonRpc_SendError(endpoint, id, -1, method, "{\"d\":1}");
        return 0;
    }
    return method[0] == 'p' ? -32602 : -7;
}

int32_t prv_notification(OvJsonRpcContext *, const char *method, const char *, uint32_t, void *) {
    return method[0] == 'n' ? 0 : -32601;
}

int32_t prv_result(OvJsonRpcContext *, int32_t id, const char *, uint32_t, void *) {
    return id % 2 ? -32603 : 0;
}

int32_t prv_error(OvJsonRpcContext *, const char *, int32_t code, const char *, const char *,
                  uint32_t, void *) {
    return code == 1 ? -1 : 0;
}

// Every message sent is one JSON-RPC object: it reads back with its version and a kind.
void prv_send(OvJsonRpcContext *, const char *message, uint32_t length, void *) {
    if (length == 0 || strlen(message) != length || message[0] != '{' || message[length - 1] != '}')
        abort();
    char value[kBufferLength];
    uint32_t n = 0;
    if (OvUtil_Json_GetRawValue(message, length, "jsonrpc", 0, value, sizeof value, &n) != 0 ||
        strcmp(value, "2.0") != 0)
        abort();
    bool kind =
        OvUtil_Json_GetRawValue(message, length, "result", -1, value, sizeof value, &n) == 0 ||
        OvUtil_Json_GetRawValue(message, length, "error", -1, value, sizeof value, &n) == 0 ||
        OvUtil_Json_GetRawValue(message, length, "method", 0, value, sizeof value, &n) == 0;
    if (!kind) abort();
    // The whole text is one object whose brackets match.
    std::vector<char> copy(length + 1);
    if (OvUtil_Json_GetValue(message, nullptr, -1, copy.data(), (uint32_t)copy.size()) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (Ov_DebugLog_SetLevel(kov_log_always), true);
    (void)quiet;
    if (size == 0) return 0;
    // The first byte chooses the getter, as the bridge switches it between messages.
    static OvValueGetter getter = OvUtil_Json_GetRawValue;
    getter = (data[0] & 1) ? OvUtil_Cbor_GetRawValue : OvUtil_Json_GetRawValue;
    static char output[kBufferLength], params[kBufferLength];
    OvJsonRpcOps ops = {prv_request, prv_notification, prv_result, prv_error, prv_send, nullptr};
    OvJsonRpcContext *endpoint =
        Ov_JsonRpc_CreateContext(&ops, &getter, output, params, kBufferLength);
    std::vector<char> message(data + 1, data + size);
    message.push_back('\0');
    Ov_JsonRpc_HandleMessage(endpoint, message.data(), (uint32_t)(size - 1));
    Ov_JsonRpc_SendRequest(endpoint, "fuzz", nullptr, nullptr);
    Ov_JsonRpc_FreeContext(endpoint);
    return 0;
}

// Fuzzes the developer bridge's request dispatcher: each input is a run of messages, one per
// line, handed to the bridge's handlers as the bridge thread does; every reply must be whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../support/scratch.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_developer_bridge_protocol_private.h"
#include "host/ov_jsonrpc.h"
#include "util/ovutil_cbor.h"
#include "util/ovutil_json.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_thread.h"
#include "vos/ovsys_init_tracking.h"

namespace {

void prv_send(OvJsonRpcContext *, const char *message, uint32_t length, void *) {
    if (length == 0 || strlen(message) != length || message[0] != '{' || message[length - 1] != '}')
        abort();
    std::vector<char> copy(length + 1);
    if (OvUtil_Json_GetValue(message, nullptr, -1, copy.data(), (uint32_t)copy.size()) != 0)
        abort();
}

int32_t prv_ignore_result(OvJsonRpcContext *, int32_t, const char *, uint32_t, void *) {
    return 0;
}

int32_t prv_ignore_error(OvJsonRpcContext *, const char *, int32_t, const char *, const char *,
                         uint32_t, void *) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The staging files of install streams land in a folder of the fuzzer's own, removed at exit.
    std::string folder = ovscratch::make_folder("ovfuzzbridge-");
    if (folder.empty() || chdir(folder.c_str()) != 0) abort();
    Ov_DebugLog_SetLevel(kov_log_always);
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    Ovsys_InitTracking_Init();
    Ov_DeveloperBridge_RegisterHooks();
    Ov_DeveloperBridge_InitHeapSnapshot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    static char output[kOvDevBridgeMessageMax], params[kOvDevBridgeMessageMax];
    // The first byte chooses the serialization, as "protocol.serialization.change" does.
    OvDevBridgeLink link = {1, (data[0] & 1) ? OvUtil_Cbor_GetRawValue : OvUtil_Json_GetRawValue,
                            0};
    OvJsonRpcOps ops = {Ov_DevBridgeProtocol_HandleRequest,
                        Ov_DevBridgeProtocol_HandleNotification,
                        prv_ignore_result,
                        prv_ignore_error,
                        prv_send,
                        &link};
    OvJsonRpcContext *endpoint = Ov_JsonRpc_CreateContext(&ops, &link.getter, output, params,
                                                          (int32_t)kOvDevBridgeMessageMax);
    if (!endpoint) return 0;
    const uint8_t *at = data + 1, *end = data + size;
    while (at < end) {
        const uint8_t *line = (const uint8_t *)memchr(at, '\n', (size_t)(end - at));
        size_t length = (size_t)((line ? line : end) - at);
        std::vector<char> message(at, at + length);
        message.push_back('\0');
        if (length > kOvDevBridgeMessageMax) {
            Ov_DevBridgeProtocol_RefuseOversized(endpoint, &link, message.data(), (uint32_t)length);
        } else if (length > 0) {
            Ov_JsonRpc_HandleMessage(endpoint, message.data(), (uint32_t)length);
        }
        Ov_DeveloperBridge_ReplyFinishedWork();
        at += length + 1;
    }
    // The connection ends with the input: its streams and pending requests go.
    Ov_DevBridgeProtocol_ConnectionEnded();
    Ov_JsonRpc_FreeContext(endpoint);
    return 0;
}

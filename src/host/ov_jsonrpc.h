// JSON-RPC 2.0 endpoints: received messages classified and handed to a peer's handlers, and
// requests, notifications, results and errors written for the peer's send callback.
#pragma once

#include <cstdint>

#include "util/ovutil_json.h"

// The errors the layer writes; a handler may also answer any other code (then "Internal Error").
enum OvJsonRpcErrorCode : int32_t {
    kov_jsonrpc_parse_error = -32700,
    kov_jsonrpc_invalid_request = -32600,
    kov_jsonrpc_method_not_found = -32601,
    kov_jsonrpc_invalid_params = -32602,
    kov_jsonrpc_internal_error = -32603,
};

struct OvJsonRpcContext;

// A peer's handlers; a null slot means "not handled". Handlers answer 0 when they have replied or
// will reply themselves, else the error code of the reply the layer then writes. Id texts are
// JSON: a string id arrives quoted and escaped, ready to be echoed.
struct OvJsonRpcOps {
    int32_t (*request)(OvJsonRpcContext *endpoint, const char *id, const char *method,
                       const char *params, uint32_t params_length, void *user);
    int32_t (*notification)(OvJsonRpcContext *endpoint, const char *method, const char *params,
                            uint32_t params_length, void *user);
    int32_t (*result)(OvJsonRpcContext *endpoint, int32_t id, const char *result,
                      uint32_t result_length, void *user);
    int32_t (*error)(OvJsonRpcContext *endpoint, const char *id, int32_t code, const char *message,
                     const char *data, uint32_t data_length, void *user);
    void (*send)(OvJsonRpcContext *endpoint, const char *message, uint32_t length, void *user);
    void *user;
};

// One endpoint, owned by its connection. Both buffers belong to the owner and hold
// buffer_length bytes each; the output buffer is also the getter's scratch buffer.
struct OvJsonRpcContext {
    OvJsonRpcOps ops;
    OvValueGetter *getter; // read at every use: the owner may switch it between messages
    int32_t next_id;
    char *output;
    char *params;
    int32_t buffer_length;
};

// A new endpoint with a copy of the ops and request ids from 0; null when memory runs out.
OvJsonRpcContext *Ov_JsonRpc_CreateContext(const OvJsonRpcOps *ops, OvValueGetter *getter,
                                           char *output, char *params, int32_t buffer_length);
// Frees the record, not the buffers.
void Ov_JsonRpc_FreeContext(OvJsonRpcContext *endpoint);
// Handles one received message: a text (or CBOR data) with a zero byte at message[length].
// Only the members of the message's top-level object decide what it is.
void Ov_JsonRpc_HandleMessage(OvJsonRpcContext *endpoint, const char *message, uint32_t length);

// Senders write into the output buffer and pass the text to the send slot; they answer its
// length. Params, result, data and id texts are inserted as they are and must be JSON.
// A request or notification that does not fit is not sent (0); the id is then not used.
int32_t Ov_JsonRpc_SendRequest(OvJsonRpcContext *endpoint, const char *method, const char *params,
                               int32_t *out_id);
int32_t Ov_JsonRpc_SendNotification(OvJsonRpcContext *endpoint, const char *method,
                                    const char *params);
// A null result is written as null. A result too large for the buffer becomes error -32603.
int32_t Ov_JsonRpc_SendResult(OvJsonRpcContext *endpoint, const char *id, const char *result);
// A null id leaves the id member out. When the reply does not fit, its data goes first, then it
// becomes error -32603 "Internal Error", last with id null.
int32_t Ov_JsonRpc_SendError(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                             const char *message, const char *data);

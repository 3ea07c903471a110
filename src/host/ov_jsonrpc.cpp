// JSON-RPC 2.0 endpoints: received messages classified and handed to a peer's handlers, and
// requests, notifications, results and errors written for the peer's send callback.
#include "host/ov_jsonrpc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/ovutil_cbor.h"
#include "util/ovutil_json_writer.h"
#include "vos/ov_debug_log.h"

// The texts of the errors this layer writes.
static const char kParseErrorText[] = "Parse Error";
static const char kInvalidRequestText[] = "Invalid Request";
static const char kMethodNotFoundText[] = "Method Not Found";
static const char kInvalidParamsText[] = "Invalid Params";
static const char kInternalErrorText[] = "Internal Error";
static const char kMissingIdText[] = "Response missing id";
// Inserted raw, so it becomes the JSON literal null and not a quoted string. It serves as an id
// and also as an empty result.
static const char kNullId[] = "null";

// The ops are copied, but only the getter's address is kept, so the owner's getter variable and
// both buffers must outlive the endpoint. A length of zero or less is refused here, which is why
// the later casts of buffer_length to unsigned types need no check.
OvJsonRpcContext *Ov_JsonRpc_CreateContext(const OvJsonRpcOps *ops, OvValueGetter *getter,
                                           char *output, char *params, int32_t buffer_length) {
    if (!ops || !getter || !output || !params || buffer_length <= 0) return nullptr;
    OvJsonRpcContext *endpoint = (OvJsonRpcContext *)malloc(sizeof(OvJsonRpcContext));
    if (!endpoint) return nullptr;
    endpoint->ops = *ops;
    endpoint->getter = getter;
    endpoint->next_id = 0;
    endpoint->output = output;
    endpoint->params = params;
    endpoint->buffer_length = buffer_length;
    return endpoint;
}

void Ov_JsonRpc_FreeContext(OvJsonRpcContext *endpoint) {
    free(endpoint);
}

// Without a send slot the message is dropped here, yet the callers still return its length: a
// non-zero answer means the message was written, not that a peer got it.
static void prv_jsonrpc_send(OvJsonRpcContext *endpoint, uint32_t length) {
    if (endpoint->ops.send)
        endpoint->ops.send(endpoint, endpoint->output, length, endpoint->ops.user);
}

// Every piece of a message must fit: a message with a member left out is not sent.
static void prv_jsonrpc_begin(sOvJsonWriter *w, OvJsonRpcContext *endpoint) {
    // Starting a message overwrites the output buffer. No id, params, result or data text given to
    // a sender may therefore point into that buffer, which is why the receiving side works from
    // copies.
    OvUtil_JsonWriter_Start(w, endpoint->output, (size_t)endpoint->buffer_length);
    OvUtil_JsonWriter_Object(w, nullptr, false);
    // The last argument is false for the first member of an object and true for those that follow
    // it, here and in the writers below.
    OvUtil_JsonWriter_String(w, "jsonrpc", "2.0", false);
}

// The message's length, or 0 (and an empty buffer) when a piece did not fit; the callers say
// which message it was.
static uint32_t prv_jsonrpc_end(sOvJsonWriter *w) {
    OvUtil_JsonWriter_ObjectEnd(w);
    // A complete message holds at least its braces, so 0 is free to mean that it did not fit.
    if (!OvUtil_JsonWriter_Finish(w, nullptr)) return 0;
    return (uint32_t)OvUtil_JsonWriter_Length(w);
}

// Shared by requests and notifications; the only difference is the id pointer, and null leaves the
// id member out. The method goes through the string writer, whereas params are inserted raw and
// must already be JSON.
static int32_t prv_jsonrpc_send_call(OvJsonRpcContext *endpoint, const char *method,
                                     const char *params, const int32_t *id) {
    if (!endpoint || !method) return 0;
    sOvJsonWriter w;
    prv_jsonrpc_begin(&w, endpoint);
    OvUtil_JsonWriter_String(&w, "method", method, true);
    if (params) OvUtil_JsonWriter_Raw(&w, "params", params, true);
    if (id) OvUtil_JsonWriter_Int(&w, "id", *id, true);
    uint32_t length = prv_jsonrpc_end(&w);
    if (length == 0) {
        OV_LOGE("JSON-RPC %s \"%.64s\" does not fit in %d bytes; not sent",
                id ? "request" : "notification", method, endpoint->buffer_length);
        return 0;
    }
    prv_jsonrpc_send(endpoint, length);
    return (int32_t)length;
}

int32_t Ov_JsonRpc_SendRequest(OvJsonRpcContext *endpoint, const char *method, const char *params,
                               int32_t *out_id) {
    if (!endpoint) return 0;
    int32_t id = endpoint->next_id;
    int32_t length = prv_jsonrpc_send_call(endpoint, method, params, &id);
    // Leaving here keeps next_id and *out_id untouched, so the next request that fits takes the
    // same number. If next_id is 5 and a request is too large, the following one still goes out as
    // 5.
    if (length == 0) return 0;
    if (out_id) *out_id = id;
    // Ids stay non-negative: after the largest one the count starts again at 0.
    endpoint->next_id = id == INT32_MAX ? 0 : id + 1;
    return length;
}

int32_t Ov_JsonRpc_SendNotification(OvJsonRpcContext *endpoint, const char *method,
                                    const char *params) {
    return prv_jsonrpc_send_call(endpoint, method, params, nullptr);
}

// Builds one complete error message from the start of the output buffer and does not send it.
// Ov_JsonRpc_SendError can thus call it again with less content, each attempt replacing the one
// before.
static uint32_t prv_jsonrpc_write_error(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                                        const char *message, const char *data) {
    sOvJsonWriter w;
    prv_jsonrpc_begin(&w, endpoint);
    OvUtil_JsonWriter_Object(&w, "error", true);
    OvUtil_JsonWriter_Int(&w, "code", code, false);
    OvUtil_JsonWriter_String(&w, "message", message, true);
    if (data) OvUtil_JsonWriter_Raw(&w, "data", data, true);
    OvUtil_JsonWriter_ObjectEnd(&w);
    if (id) OvUtil_JsonWriter_Raw(&w, "id", id, true);
    return prv_jsonrpc_end(&w);
}

int32_t Ov_JsonRpc_SendError(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                             const char *message, const char *data) {
    if (!endpoint) return 0;
    // The retries below reuse this text, so a null is replaced before the first attempt.
    if (!message) message = kInternalErrorText;
    uint32_t length = prv_jsonrpc_write_error(endpoint, id, code, message, data);
    // A reply that does not fit is made smaller, never sent with a member missing.
    if (length == 0 && data) {
        OV_LOGW("JSON-RPC error %d: its data does not fit in %d bytes; sent without it", code,
                endpoint->buffer_length);
        length = prv_jsonrpc_write_error(endpoint, id, code, message, nullptr);
    }
    if (length == 0) {
        OV_LOGE("JSON-RPC error %d does not fit in %d bytes; sent as an internal error", code,
                endpoint->buffer_length);
        length = prv_jsonrpc_write_error(endpoint, id, kov_jsonrpc_internal_error,
                                         kInternalErrorText, nullptr);
        // With data and message already reduced, the id is the remaining part that the caller
        // controls, so a very long id is what this last attempt gives up.
        if (length == 0)
            length = prv_jsonrpc_write_error(endpoint, kNullId, kov_jsonrpc_internal_error,
                                             kInternalErrorText, nullptr);
    }
    if (length == 0) return 0;
    prv_jsonrpc_send(endpoint, length);
    return (int32_t)length;
}

int32_t Ov_JsonRpc_SendResult(OvJsonRpcContext *endpoint, const char *id, const char *result) {
    if (!endpoint) return 0;
    if (!id) id = kNullId;
    sOvJsonWriter w;
    prv_jsonrpc_begin(&w, endpoint);
    OvUtil_JsonWriter_Raw(&w, "result", result ? result : kNullId, true);
    OvUtil_JsonWriter_Raw(&w, "id", id, true);
    uint32_t length = prv_jsonrpc_end(&w);
    if (length == 0) {
        OV_LOGE("JSON-RPC result for id %.32s does not fit in %d bytes", id,
                endpoint->buffer_length);
        // The failed attempt left nothing to send, so the buffer is free for the error. The length
        // returned is then that of the error reply: a non-zero answer does not prove that the
        // result itself went out.
        return Ov_JsonRpc_SendError(endpoint, id, kov_jsonrpc_internal_error, kInternalErrorText,
                                    nullptr);
    }
    prv_jsonrpc_send(endpoint, length);
    return (int32_t)length;
}

// The reply to a handler's non-zero status.
static void prv_jsonrpc_reply_status(OvJsonRpcContext *endpoint, const char *id, int32_t status) {
    const char *text = kInternalErrorText;
    // Only the text is chosen here; the status is sent unchanged as the code. A handler that
    // answers -32602 yields "Invalid Params", while one that answers 7 yields code 7 with
    // "Internal Error".
    switch (status) {
    case kov_jsonrpc_parse_error:
        text = kParseErrorText;
        break;
    case kov_jsonrpc_invalid_request:
        text = kInvalidRequestText;
        break;
    case kov_jsonrpc_method_not_found:
        text = kMethodNotFoundText;
        break;
    case kov_jsonrpc_invalid_params:
        text = kInvalidParamsText;
        break;
    default:
        break;
    }
    Ov_JsonRpc_SendError(endpoint, id ? id : kNullId, status, text, nullptr);
}

// Gives a zero-terminated heap copy that the caller frees. The receiving code needs it because
// each getter call and each sender reuses the output buffer that values are read into.
static char *prv_jsonrpc_copy(const char *text, uint32_t length) {
    char *copy = (char *)malloc((size_t)length + 1);
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// A number, true, false or null exactly as JSON writes them.
static bool prv_jsonrpc_is_json_scalar(const char *text) {
    if (!strcmp(text, "true") || !strcmp(text, "false") || !strcmp(text, "null")) return true;
    const char *p = text;
    if (*p == '-') p++;
    if (*p == '0')
        p++;
    else if (*p >= '1' && *p <= '9') {
        while (*p >= '0' && *p <= '9') p++;
    } else {
        return false;
    }
    if (*p == '.') {
        if (!(*++p >= '0' && *p <= '9')) return false;
        while (*p >= '0' && *p <= '9') p++;
    }
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-') p++;
        if (!(*p >= '0' && *p <= '9')) return false;
        while (*p >= '0' && *p <= '9') p++;
    }
    return *p == '\0';
}

// The received id as JSON to echo: numbers and null as they came, a string (or anything that
// is no JSON scalar) quoted and escaped. Null when memory runs out.
static char *prv_jsonrpc_id_text(OvJsonRpcContext *endpoint, const char *message, uint32_t length,
                                 const char *id, uint32_t id_length) {
    // The getter in use tells the encoding of the message. The type has to be asked of the message
    // itself, because the extracted text does not show it: the string "7" and the number 7 both
    // arrive as 7, and must be echoed as "7" and 7.
    bool cbor = *endpoint->getter == OvUtil_Cbor_GetRawValue;
    bool is_string = cbor ? OvUtil_Cbor_MemberIsString(message, length, "id")
                          : OvUtil_Json_MemberIsString(message, "id");
    if (!is_string && memchr(id, '\0', id_length) == nullptr && prv_jsonrpc_is_json_scalar(id))
        return prv_jsonrpc_copy(id, id_length);
    // An id with a zero byte inside is cut there, as every text of the layer.
    size_t needed = OvUtil_Json_EscapeString(nullptr, 0, id, true);
    // The first call only measures, with no buffer; the extra byte is for the terminating zero.
    char *quoted = (char *)malloc(needed + 1);
    if (!quoted) return nullptr;
    OvUtil_Json_EscapeString(quoted, needed + 1, id, true);
    return quoted;
}

// The values are indexes into kKindKeys in Ov_JsonRpc_HandleMessage, so both must keep the same
// order.
enum eJsonRpcKind { kKindCall, kKindResult, kKindError };

// Reads params, then the id, then picks the handler: a message without an id is a notification,
// one with an id is a request. The id and method texts are heap copies freed after the handler
// returns, and params sit in a buffer the next call reuses, so a handler that replies later must
// keep its own copies.
static void prv_jsonrpc_handle_call(OvJsonRpcContext *endpoint, const char *message,
                                    uint32_t length, const char *method) {
    OvValueGetter get = *endpoint->getter;
    char *scratch = endpoint->output;
    uint32_t size = (uint32_t)endpoint->buffer_length;
    uint32_t params_length = 0;
    const char *params = nullptr;
    int rc = get(message, length, "params", -1, scratch, size, &params_length);
    if (rc == kov_json_ok) {
        // Reading the id next would overwrite the output buffer, so params move to their own
        // buffer. The extra byte takes the terminating zero along. A handler can then send
        // messages while still reading its params.
        memcpy(endpoint->params, scratch, (size_t)params_length + 1);
        params = endpoint->params;
    } else if (rc == kov_json_malformed) {
        // The id has not been read at this point, so the reply carries a null id.
        prv_jsonrpc_reply_status(endpoint, kNullId, kov_jsonrpc_parse_error);
        return;
    } else if (rc != kov_json_key_missing) {
        prv_jsonrpc_reply_status(endpoint, kNullId, kov_jsonrpc_invalid_request);
        return;
    } else {
        params_length = 0;
    }

    uint32_t id_length = 0;
    rc = get(message, length, "id", 0, scratch, size, &id_length);
    if (rc == kov_json_key_missing) {
        int32_t status = endpoint->ops.notification
                             ? endpoint->ops.notification(endpoint, method, params, params_length,
                                                          endpoint->ops.user)
                             : kov_jsonrpc_method_not_found;
        if (status != 0) prv_jsonrpc_reply_status(endpoint, kNullId, status);
        return;
    }
    if (rc != kov_json_ok) {
        // An id that is there but unusable: the request cannot be answered by its id.
        prv_jsonrpc_reply_status(endpoint, kNullId,
                                 rc == kov_json_malformed ? kov_jsonrpc_parse_error
                                                          : kov_jsonrpc_invalid_request);
        return;
    }
    // The scratch text is turned into a heap copy before the handler runs, because any reply the
    // handler sends is written over it.
    char *id = prv_jsonrpc_id_text(endpoint, message, length, scratch, id_length);
    if (!id) {
        OV_LOGE("JSON-RPC request \"%s\": no memory for its id", method);
        return;
    }
    int32_t status =
        endpoint->ops.request
            ? endpoint->ops.request(endpoint, id, method, params, params_length, endpoint->ops.user)
            : kov_jsonrpc_method_not_found;
    // A status of 0 means the handler has replied or will do so, and a second reply here would
    // answer the same id twice.
    if (status != 0) prv_jsonrpc_reply_status(endpoint, id, status);
    free(id);
}

static void prv_jsonrpc_handle_result(OvJsonRpcContext *endpoint, const char *message,
                                      uint32_t length, const char *result, uint32_t result_length) {
    // Without a result handler the response is dropped before its id is looked at, so even a
    // missing id draws no reply.
    if (!endpoint->ops.result) return;
    uint32_t id_length = 0;
    int rc = (*endpoint->getter)(message, length, "id", 0, endpoint->output,
                                 (uint32_t)endpoint->buffer_length, &id_length);
    if (rc != kov_json_ok) {
        Ov_JsonRpc_SendError(endpoint, kNullId, kov_jsonrpc_internal_error, kMissingIdText,
                             nullptr);
        return;
    }
    // The handler gets the id as a number, to match what Ov_JsonRpc_SendRequest gave out; the JSON
    // form made next is only for an error reply.
    int32_t id_number = atoi(endpoint->output);
    char *id = prv_jsonrpc_id_text(endpoint, message, length, endpoint->output, id_length);
    if (!id) {
        OV_LOGE("JSON-RPC response %d: no memory for its id", id_number);
        return;
    }
    int32_t status =
        endpoint->ops.result(endpoint, id_number, result, result_length, endpoint->ops.user);
    if (status != 0) prv_jsonrpc_reply_status(endpoint, id, status);
    free(id);
}

// Takes the error object apart with the same getter, using the object's own text as the message.
// For {"code":-32601,"message":"Method Not Found"} the handler gets -32601, that text, and null
// data of length 0. Each value is converted or copied before the next read, since all of them land
// in the same scratch buffer.
static void prv_jsonrpc_handle_error(OvJsonRpcContext *endpoint, const char *message,
                                     uint32_t length, const char *error, uint32_t error_length) {
    if (!endpoint->ops.error) return;
    OvValueGetter get = *endpoint->getter;
    char *scratch = endpoint->output;
    uint32_t size = (uint32_t)endpoint->buffer_length;
    uint32_t n = 0;
    char *id = nullptr;
    // A response whose id cannot be read is still reported, with a null id; the handler has to
    // expect that. Only a failed allocation stops here.
    if (get(message, length, "id", 0, scratch, size, &n) == kov_json_ok) {
        id = prv_jsonrpc_id_text(endpoint, message, length, scratch, n);
        if (!id) {
            OV_LOGE("JSON-RPC error response: no memory for its id");
            return;
        }
    }
    // A code that cannot be read counts as 0; an unreadable message or data reaches the handler as
    // null.
    int32_t code =
        get(error, error_length, "code", 0, scratch, size, &n) == kov_json_ok ? atoi(scratch) : 0;
    char *text = get(error, error_length, "message", 0, scratch, size, &n) == kov_json_ok
                     ? prv_jsonrpc_copy(scratch, n)
                     : nullptr;
    uint32_t data_length = 0;
    char *data = get(error, error_length, "data", -1, scratch, size, &data_length) == kov_json_ok
                     ? prv_jsonrpc_copy(scratch, data_length)
                     : nullptr;
    // The getter may have set a length although the copy failed, so it is cleared to keep a null
    // pointer paired with length 0.
    if (!data) data_length = 0;
    int32_t status =
        endpoint->ops.error(endpoint, id, code, text, data, data_length, endpoint->ops.user);
    if (status != 0) prv_jsonrpc_reply_status(endpoint, id, status);
    // The id, text and data may each be null here, which free accepts. They are gone once the
    // handler returns.
    free(id);
    free(text);
    free(data);
}

void Ov_JsonRpc_HandleMessage(OvJsonRpcContext *endpoint, const char *message, uint32_t length) {
    if (!endpoint || !message) return;
    OvValueGetter get = *endpoint->getter;
    char *scratch = endpoint->output;
    uint32_t size = (uint32_t)endpoint->buffer_length;
    uint32_t n = 0;
    int rc = get(message, length, "jsonrpc", 0, scratch, size, &n);
    if (rc == kov_json_malformed) {
        prv_jsonrpc_reply_status(endpoint, kNullId, kov_jsonrpc_parse_error);
        return;
    }
    // Exactly the three bytes 2.0 are required. A readable message with another version, or none,
    // is dropped without a reply.
    if (rc != kov_json_ok || n != 3 || memcmp(scratch, "2.0", 3) != 0) return;

    static const char *const kKindKeys[] = {"method", "result", "error"};
    int kind = 0;
    // The first key that is present decides, so a message with both method and error is a call.
    // Any outcome other than a missing key ends the search, even a value that cannot be read. If
    // all three are missing, kind ends at 3 with rc still key-missing, and the check below returns
    // before kind is used as an index.
    for (; kind < 3; kind++) {
        rc = get(message, length, kKindKeys[kind], 0, scratch, size, &n);
        if (rc != kov_json_key_missing) break;
    }
    if (rc == kov_json_malformed) {
        prv_jsonrpc_reply_status(endpoint, kNullId, kov_jsonrpc_parse_error);
        return;
    }
    if (rc != kov_json_ok) return; // no kind member, or one that cannot be read
    // The handlers read further members into the same scratch buffer, so the method, result or
    // error text is copied out first.
    char *value = prv_jsonrpc_copy(scratch, n);
    if (!value) {
        OV_LOGE("JSON-RPC message of %u bytes dropped: no memory for its %s", length,
                kKindKeys[kind]);
        return;
    }
    switch (kind) {
    case kKindCall:
        prv_jsonrpc_handle_call(endpoint, message, length, value);
        break;
    case kKindResult:
        prv_jsonrpc_handle_result(endpoint, message, length, value, n);
        break;
    default:
        prv_jsonrpc_handle_error(endpoint, message, length, value, n);
        break;
    }
    // Freed here for all three kinds; the handlers only borrow it during their call.
    free(value);
}

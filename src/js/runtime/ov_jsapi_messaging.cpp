// Module "messaging": the app's peer socket to its companion, one CBOR-encoded value per
// message, with a send queue for messages the service cannot take yet.
#include "js/runtime/ov_jsapi_messaging_private.h"

#include <cstdio>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_util_cbor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_messaging_private.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

// The decode error text has 46 fixed characters, which leaves 17 for the length and the error
// number; snprintf cuts anything longer instead of overrunning the buffer.
constexpr size_t kDecodeErrorText = 64;
// Two ten-digit counts make the drop warning 74 characters long, so it fits with its terminator.
constexpr size_t kDroppedText = 96;

// Annotation of a session that could not be opened: type 4, subtype 1, the u16 9 and 16 zeros.
constexpr uint16_t kAnnotationType = 4;
constexpr uint16_t kAnnotationSubtype = 1;
constexpr uint16_t kAnnotationCode = 9;
constexpr uint32_t kAnnotationSize = 18;

// The two answers of readyState; they must stay equal to the OPEN and CLOSED values in the
// constant tables below, because scripts compare one with the other.
constexpr uint32_t kOpen = 0;
constexpr uint32_t kClosed = 1;

// A message waiting for the service. The packet owns its buffer, so whoever unlinks a packet frees
// the buffer first and then the packet.
struct tOvJsMessagingPacket {
    tOvJsMessagingPacket *next;
    uint8_t *buffer;
    uint32_t size;
};

struct tOvJsMessagingState {
    tOvJsMessagingPacket *head;
    // Bytes the service has accepted since the last bufferedamountdecrease event; they still count
    // in bufferedAmount until that event is raised.
    int32_t sent;
    // Sum of the sizes of the packets in the list, in bytes. It must change together with the
    // list, since prv_send takes a value above 0 to mean that messages are waiting.
    int32_t queued;
    // The value of queued at the last bufferedamountdecrease event, or -1 before the first one.
    int32_t last_queued;
    // Set while a data-sent notice is requested and has not arrived, so that several sends share
    // one notice.
    uint8_t notice_pending;
    // 1 while the app counts as disconnected, 0 once it counts as connected. It follows the
    // notices given to the app and can differ for a while from Ov_Tolvaport_Messaging_IsClosed,
    // which send and readyState ask directly.
    int32_t closed;
    // Undefined until the first Ov_JsAPI_Messaging_Get, which also opens the session.
    quoll_value_t module;
    quoll_value_t socket; // the prototype's peerSocket object
};

tOvJsMessagingState *prv_state() {
    return (tOvJsMessagingState *)Ov_JsAPI_StateGet(kOvJsStateMessaging);
}

void prv_define_number(quoll_value_t object, const char *name, double value) {
    quoll_value_t number = quoll_create_number(value);
    Ov_JsAPI_DefineReadOnly(object, name, number);
    quoll_release_value(number);
}

// A constants object: pairs of names and values, ended by a null name.
quoll_value_t prv_constants(const char *const *names, const double *values) {
    quoll_value_t object = quoll_create_object();
    // The loop is bounded by the names alone, so values needs an entry for each name before the
    // null.
    for (uint32_t i = 0; names[i]; i++) prv_define_number(object, names[i], values[i]);
    return object;
}

void prv_set_constants(quoll_value_t target, const char *name, const char *const *names,
                       const double *values) {
    quoll_value_t object = prv_constants(names, values);
    Ov_JsAPI_SetNamed(target, name, object);
    quoll_release_value(object);
}

// Frees every queued packet: the count of messages dropped.
uint32_t prv_drop_queue(tOvJsMessagingState *state, uint32_t *bytes) {
    uint32_t count = 0;
    *bytes = 0;
    while (state->head) {
        tOvJsMessagingPacket *packet = state->head;
        state->head = packet->next;
        *bytes += packet->size;
        Ov_Tolvaport_Free(packet->buffer);
        Ov_Tolvaport_Free(packet);
        count++;
    }
    // The list is empty here, so the byte count must go to 0 too; otherwise the next send would
    // queue behind packets that no longer exist.
    state->queued = 0;
    return count;
}

// The socket's on<type> handler, then its listeners (a fresh {type} without event data).
void prv_raise(tOvJsMessagingState *state, const char *type, const char *handler,
               quoll_value_t event) {
    // The event stays the caller's: it is neither kept nor released here, and callers that create
    // one release it afterwards.
    if (!quoll_value_is_object(state->socket)) return;
    Ov_JsAPI_Events_CallHandler(state->socket, handler, event);
    Ov_JsAPI_Events_DispatchByName(state->socket, event, type);
}

// Appends a packet that takes over the bytes; false (bytes freed, "error" raised) without
// memory.
bool prv_enqueue(tOvJsMessagingState *state, uint8_t *bytes, uint32_t size) {
    tOvJsMessagingPacket *packet =
        (tOvJsMessagingPacket *)Ov_Tolvaport_Malloc(sizeof(tOvJsMessagingPacket));
    // The caller has handed over the bytes already, so they are freed here and the caller must not
    // free them again. The error event reaches the app before send returns its own error.
    if (packet == nullptr) {
        Ov_Tolvaport_Free(bytes);
        Ov_JsAPI_Messaging_OnError(1, "out of memory");
        return false;
    }
    packet->next = nullptr;
    packet->buffer = bytes;
    packet->size = size;
    // Walking the links rather than the packets makes an empty list no special case: link then
    // still points at head, and the new packet becomes the head.
    tOvJsMessagingPacket **link = &state->head;
    while (*link) link = &(*link)->next;
    *link = packet;
    state->queued += (int32_t)size;
    return true;
}

// Encodes one value and either hands it to the service or queues it. A queued message also returns
// undefined, so the script sees no difference except in bufferedAmount.
quoll_value_t prv_send(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                       const uint32_t count) {
    tOvJsMessagingState *state = prv_state();
    if (Ov_Tolvaport_Messaging_IsClosed())
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "InvalidStateError");
    quoll_value_t data = 0;
    const tOvJsArgSpec arg_desc = {&data, kOvJsArgAny, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    uint8_t *bytes = nullptr;
    uint32_t size = 0;
    quoll_value_t error = 0;
    // On success the encoded bytes belong to this function, and every path below either frees them
    // or passes them to prv_enqueue.
    if (!Ov_JsAPI_Util_ValueToCbor(data, &bytes, &size, &error, nullptr, nullptr)) return error;
    // The limit applied is the one reported at the time of the call, not the MAX_MESSAGE_SIZE
    // constant that scripts read.
    if (size == 0 || size > Ov_Tolvaport_Messaging_GetMaxMessageSize()) {
        Ov_Tolvaport_Free(bytes);
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "RangeError");
    }
    // Messages keep their order: while any wait, a new one waits behind them.
    if (state->queued > 0) {
        if (!prv_enqueue(state, bytes, size))
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "out of memory");
        return quoll_create_undefined();
    }
    uint32_t result = Ov_Tolvaport_Messaging_Send(bytes, size);
    // Busy is the one result that keeps the message: the bytes move into the queue and
    // Ov_JsAPI_Messaging_Flush tries them again. Any other failure drops the message and is
    // reported to the script.
    if (result == kOvJsSendBusy) {
        if (!prv_enqueue(state, bytes, size))
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "out of memory");
        return quoll_create_undefined();
    }
    Ov_Tolvaport_Free(bytes);
    if (result != kOvJsSendDone)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Unexpected send error");
    state->sent += (int32_t)size;
    // The flag is set only if the request succeeded (0), so after a failed request the next direct
    // send asks again.
    if (!state->notice_pending && Ov_Tolvaport_Messaging_NotifyDataSent() == 0)
        state->notice_pending = 1;
    return quoll_create_undefined();
}

quoll_value_t prv_ready_state(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    return quoll_create_number(Ov_Tolvaport_Messaging_IsClosed() ? kClosed : kOpen);
}

quoll_value_t prv_buffered_amount(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                  const uint32_t) {
    tOvJsMessagingState *state = prv_state();
    // Adding as doubles keeps the sum from overflowing an int32_t. With 40 bytes accepted but not
    // yet reported and 60 queued, the script reads 100.
    return quoll_create_number((double)state->sent + state->queued);
}

const char *const kSocketNames[] = {"OPEN", "CLOSED", "MAX_MESSAGE_SIZE", nullptr};
const double kSocketValues[] = {0, 1, kOvJsMessagingMaxSize};
const char *const kReadyNames[] = {"OPEN", "CLOSED", nullptr};
const double kReadyValues[] = {0, 1};
const char *const kSizeNames[] = {"MAX_MESSAGE_SIZE", nullptr};
const double kSizeValues[] = {kOvJsMessagingMaxSize};
const char *const kErrorNames[] = {"BUFFER_FULL", nullptr};
const double kErrorValues[] = {1};
const char *const kCloseNames[] = {"PEER_INITIATED", "CONNECTION_LOST", "SOCKET_ERROR", nullptr};
const double kCloseValues[] = {1, 2, 3};

} // namespace

void Ov_JsAPI_Messaging_Init() {
    tOvJsMessagingState *state = (tOvJsMessagingState *)Ov_JsAPI_StateAlloc(
        kOvJsStateMessaging, sizeof(tOvJsMessagingState));
    state->head = nullptr;
    state->sent = 0;
    state->queued = 0;
    // No byte count equals -1, so the first Ov_JsAPI_Messaging_CheckBufferedAmount raises its
    // event even if nothing was sent.
    state->last_queued = -1;
    state->notice_pending = 0;
    // Starting as closed is what lets the first open notice through in Ov_JsAPI_Messaging_OnOpen.
    state->closed = 1;
    state->module = quoll_create_undefined();

    quoll_value_t prototype =
        Ov_JsAPI_DefineRegistryClass("MessagingModule", Ov_JsAPI_NoConstructor);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    quoll_value_t socket = Ov_JsAPI_CreateWithPrototype(events);
    quoll_release_value(events);
    for (uint32_t i = 0; kSocketNames[i]; i++)
        prv_define_number(socket, kSocketNames[i], kSocketValues[i]);
    Ov_JsAPI_DefineFunction(socket, "send", prv_send);
    Ov_JsAPI_DefineAccessor(socket, "readyState", prv_ready_state, nullptr);
    Ov_JsAPI_DefineAccessor(socket, "bufferedAmount", prv_buffered_amount, nullptr);
    Ov_JsAPI_SetNamed(prototype, "peerSocket", socket);
    // The state keeps the reference created above, which is why socket is not released here as
    // prototype is; Ov_JsAPI_Messaging_Deinit releases it.
    state->socket = socket;
    prv_set_constants(prototype, "MessageSocket", kSocketNames, kSocketValues);
    prv_set_constants(prototype, "ReadyState", kReadyNames, kReadyValues);
    prv_set_constants(prototype, "MessageConstants", kSizeNames, kSizeValues);
    prv_set_constants(prototype, "ErrorCode", kErrorNames, kErrorValues);
    prv_set_constants(prototype, "ErrorEvent", kErrorNames, kErrorValues);
    prv_set_constants(prototype, "CloseCode", kCloseNames, kCloseValues);
    prv_set_constants(prototype, "CloseEvent", kCloseNames, kCloseValues);
    quoll_release_value(prototype);
}

void Ov_JsAPI_Messaging_Deinit() {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr) return;
    state->sent = 0;
    uint32_t bytes = 0;
    // Packets left at the end of the app are freed without a warning or a close event; the count
    // is not used.
    prv_drop_queue(state, &bytes);
    quoll_release_value(state->module);
    quoll_release_value(state->socket);
    Ov_JsAPI_StateFree(kOvJsStateMessaging);
}

quoll_value_t Ov_JsAPI_Messaging_Get() {
    tOvJsMessagingState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        // A session that cannot be opened does not stop the import: the app still gets the module,
        // with a warning in its log.
        if (Ov_Tolvaport_Messaging_Open()) {
            // A session that is open already gives no open notice of its own: the socket starts
            // open, so that the close notice that ends it reaches the app.
            if (!Ov_Tolvaport_Messaging_IsClosed()) state->closed = 0;
        } else {
            uint8_t annotation[kAnnotationSize] = {};
            // The code is stored low byte first, so 9 becomes the bytes 9 and 0.
            annotation[0] = (uint8_t)(kAnnotationCode & 0xFF);
            annotation[1] = (uint8_t)(kAnnotationCode >> 8);
            Ov_Tolvaport_Annotate(kAnnotationType, kAnnotationSubtype, annotation,
                                  sizeof annotation);
            Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn, "Failed to create a messaging session");
        }
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("MessagingModule", nullptr, 0);
        // The module stays undefined after a failure, so the next call tries both the session and
        // the construction again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Messaging_OnOpen() {
    tOvJsMessagingState *state = prv_state();
    // A repeated open notice, or one for a session that Ov_JsAPI_Messaging_Get already found open,
    // raises no second event.
    if (state == nullptr || state->closed != 1) return;
    state->closed = 0;
    prv_raise(state, "open", "onopen", quoll_create_undefined());
}

bool Ov_JsAPI_Messaging_HasMessageListeners() {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr || !quoll_value_is_object(state->socket)) return false;
    if (Ov_JsAPI_Events_HasListeners(state->socket, "message")) return true;
    quoll_value_t handler = Ov_JsAPI_GetNamed(state->socket, "onmessage");
    bool is_function = quoll_value_is_function(handler);
    quoll_release_value(handler);
    return is_function;
}

void Ov_JsAPI_Messaging_OnMessage(const uint8_t *bytes, size_t size) {
    tOvJsMessagingState *state = prv_state();
    // Without a listener or an onmessage function the message is dropped before the cost of
    // decoding it.
    if (state == nullptr || !Ov_JsAPI_Messaging_HasMessageListeners()) return;
    quoll_value_t value = 0;
    int32_t rc = Ov_JsAPI_Util_CborToValue(nullptr, bytes, size, &value);
    // A message that cannot be decoded is logged and dropped; no error event is raised and the
    // socket stays open.
    if (rc != OV_SMO_SUCCESS) {
        char text[kDecodeErrorText];
        snprintf(text, sizeof text, "Failed to deserialize CBOR buf of len: %zu, err: %d", size,
                 (int)rc);
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, text);
        return;
    }
    quoll_value_t event = quoll_create_object();
    Ov_JsAPI_SetNamed(event, "data", value);
    quoll_release_value(value);
    prv_raise(state, "message", "onmessage", event);
    quoll_release_value(event);
}

void Ov_JsAPI_Messaging_OnClose(uint32_t code, const char *reason, bool was_clean) {
    tOvJsMessagingState *state = prv_state();
    // Only the first close notice after an open counts, so an app gets at most one close event for
    // each time it was open.
    if (state == nullptr || state->closed != 0) return;
    // The state is settled and the queue emptied before any handler runs, so a handler that reads
    // bufferedAmount sees no bytes of the ended session.
    state->closed = 1;
    state->sent = 0;
    uint32_t bytes = 0;
    uint32_t dropped = prv_drop_queue(state, &bytes);
    // Queued messages never reach the companion once the socket closes; the app is told so
    // rather than left to believe they were sent.
    if (dropped > 0) {
        char text[kDroppedText];
        snprintf(text, sizeof text, "Socket closed: %u queued messages (%u bytes) were not sent",
                 (unsigned)dropped, (unsigned)bytes);
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn, text);
    }
    quoll_value_t event = quoll_create_object();
    quoll_value_t number = quoll_create_number(code);
    quoll_value_t text = Ov_JsAPI_String(reason ? reason : "");
    quoll_value_t clean = quoll_create_boolean(was_clean);
    Ov_JsAPI_SetNamed(event, "code", number);
    Ov_JsAPI_SetNamed(event, "reason", text);
    Ov_JsAPI_SetNamed(event, "wasClean", clean);
    quoll_release_value(number);
    quoll_release_value(text);
    quoll_release_value(clean);
    // The event carries the close codes itself, so a handler can compare event.code with
    // event.CONNECTION_LOST.
    for (uint32_t i = 0; kCloseNames[i]; i++)
        prv_define_number(event, kCloseNames[i], kCloseValues[i]);
    prv_raise(state, "close", "onclose", event);
    quoll_release_value(event);
}

void Ov_JsAPI_Messaging_OnError(uint32_t code, const char *message) {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr) return;
    quoll_value_t event = quoll_create_object();
    quoll_value_t number = quoll_create_number(code);
    quoll_value_t text = Ov_JsAPI_String(message ? message : "");
    Ov_JsAPI_SetNamed(event, "code", number);
    Ov_JsAPI_SetNamed(event, "message", text);
    quoll_release_value(number);
    quoll_release_value(text);
    prv_define_number(event, "BUFFER_FULL", 1);
    prv_raise(state, "error", "onerror", event);
    quoll_release_value(event);
}

void Ov_JsAPI_Messaging_OnDataSent() {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr) return;
    // The flag is cleared before the event is raised: a handler that sends again can then request
    // a new notice. Cleared afterwards, that send would skip its request and its bytes would go
    // unreported.
    state->notice_pending = 0;
    Ov_JsAPI_Messaging_CheckBufferedAmount();
}

void Ov_JsAPI_Messaging_CheckBufferedAmount() {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr) return;
    // Raises the event if bytes were accepted since the last one or the queue's size has changed.
    // The queue may also have grown: from last_queued 0 to queued 60, the event is raised with
    // nothing sent.
    if (state->sent < 1 && state->queued == state->last_queued) return;
    // Both counters are updated before the handlers run, so bufferedAmount already shows the lower
    // value and bytes sent by a handler count toward the next event.
    state->sent = 0;
    state->last_queued = state->queued;
    prv_raise(state, "bufferedamountdecrease", "onbufferedamountdecrease",
              quoll_create_undefined());
}

void Ov_JsAPI_Messaging_Flush() {
    tOvJsMessagingState *state = prv_state();
    if (state == nullptr || Ov_Tolvaport_Messaging_IsClosed()) return;
    while (state->head) {
        tOvJsMessagingPacket *packet = state->head;
        // Any result but done ends the loop with the packet still at the head, which keeps the
        // order and leaves it for the next flush. With packets of 40 and 60 bytes and the second
        // refused, sent grows by 40 and queued falls from 100 to 60.
        if (Ov_Tolvaport_Messaging_Send(packet->buffer, packet->size) != kOvJsSendDone) break;
        state->head = packet->next;
        state->queued -= (int32_t)packet->size;
        state->sent += (int32_t)packet->size;
        Ov_Tolvaport_Free(packet->buffer);
        Ov_Tolvaport_Free(packet);
    }
    Ov_JsAPI_Messaging_CheckBufferedAmount();
}

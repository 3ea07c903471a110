// Simulator-control server: what its request, notification and sensor modules share.
#pragma once

#include <cstdint>

#include "host/ov_jsonrpc.h"
#include "util/ovutil_json_writer.h"

// The launcher's message to the notification queue about the app in its running slot.
constexpr int16_t kOvSimCtlAppStateSubtype = 101;
struct sOvSimCtlAppStateMsg {
    uint32_t app_id;
    uint32_t launcher_state;
    uint8_t reserved[8]; // 0 from this server; the launcher fills them with its own values
};
static_assert(sizeof(sOvSimCtlAppStateMsg) == 16, "the app-state message carries 16 bytes");

// Class 61, subtype -1: the record of a staged outgoing file, freed by the notification thread.
constexpr int16_t kOvSimCtlAppCommFileSubtype = -1;
constexpr uint32_t kOvSimCtlHostPathSize = 1024;
constexpr uint32_t kOvSimCtlFileNameSize = 65;
struct sOvSimCtlAppCommFile {
    int32_t file_id;
    int32_t app_id;
    char host_path[kOvSimCtlHostPathSize];
    char file_name[kOvSimCtlFileNameSize];
};

// Called when the client answers an outgoing request (with the endpoint, the request id, the
// result text and its length, and the value given when the request was sent).
typedef void (*tOvSimCtlResponseCallback)(OvJsonRpcContext *endpoint, int32_t id,
                                          const char *result, uint32_t length, int32_t user);

// -- server (ov_simcontrol_server.cpp)
// Sends a request whose result is awaited: the callback runs when the client's result for it
// arrives; an error response leaves it waiting.
void prv_simctl_send_request_expecting(OvJsonRpcContext *endpoint, const char *method,
                                       const char *params, tOvSimCtlResponseCallback callback,
                                       int32_t user);
// When the request being handled arrived (ms, Ov_Vos_TimeGetMs): the server thread may get round
// to a request well after it came. Only on the server thread.
uint32_t prv_simctl_request_arrived_ms();

// -- requests (ov_simcontrol_requests.cpp)
// The request endpoint's request handler: dispatches on the method. 0 when the handler has
// replied, else the status the JSON-RPC layer turns into a generic error reply.
int32_t prv_simctl_handle_request(OvJsonRpcContext *endpoint, const char *id, const char *method,
                                  const char *params, uint32_t params_length, void *user);
// Copies the value of the first member named key anywhere in the text into the buffer (an
// object or array as its text). False when the text is null, the member is absent, or its value
// does not fit (size - 1 characters at most).
bool prv_simctl_get_text(const char *text, const char *key, int32_t index, char *buffer,
                         uint32_t size);
// Reads a number member (at most 31 characters, all of it a number). On failure it has replied
// with the error and answers false.
bool prv_simctl_get_number(OvJsonRpcContext *endpoint, const char *id, const char *params,
                           const char *key, int32_t index, double *out_value);
// Replies with an error whose message is formatted.
void prv_simctl_reply_error(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                            const char *format, ...) __attribute__((format(printf, 4, 5)));
// The low 32 bits of the integer part of a finite number (what a C conversion of a value that
// fits would give, for every value).
uint32_t prv_simctl_low_bits(double value);

// -- sensor readings (ov_simcontrol_sensors.cpp)
int32_t prv_simctl_sensor_update(OvJsonRpcContext *endpoint, const char *id, const char *params);

// -- the simulated player's track (ov_simcontrol_music.cpp)
int32_t prv_simctl_music_update(OvJsonRpcContext *endpoint, const char *id, const char *params);

// -- notifications and outgoing requests (ov_simcontrol_notifications.cpp)
void prv_simctl_notify_devbridge_status(OvJsonRpcContext *endpoint);
void prv_simctl_notify_display_status(OvJsonRpcContext *endpoint);
// One message of the notification queue, turned into what the client is sent.
void prv_simctl_dispatch_notification(OvJsonRpcContext *endpoint, int16_t type, int16_t subtype,
                                      const uint8_t *payload, uint32_t length);
// Frees what a message of the notification queue owns when it cannot be handled.
void prv_simctl_drop_notification(int16_t type, int16_t subtype, const uint8_t *payload,
                                  uint32_t length);
// Writes the app object of an installed app ({"uuid", "buildID", "name"}) as the member name
// (or, with a null name, as an array element), with a leading comma when asked. False, with
// nothing written, when the app cannot be described; an object that does not fit fails the
// writer.
bool prv_simctl_write_app(sOvJsonWriter *out, const char *name, uint32_t app_id, bool comma);

// Module "geolocation": the W3C Geolocation API's shape over the location service. While at
// least one request is open the app's queue is a position client of the service, whose
// messages each make one pass over the requests; time-outs run on one virtual-OS timer.
#include "js/runtime/ov_jsapi_geolocation_private.h"

#include <cmath>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "services/ov_service_location.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

enum : uint32_t { kPermissionDenied = 1, kPositionUnavailable = 2, kTimeout = 3 };
// Indexed directly by the code, so the order must match the enum above and the empty entry fills
// index 0, which stands for no error.
const char *const kErrorMessages[] = {"", "Permission Denied", "Position Unavailable", "Timeout"};
// Units of the location service's fix: altitude in 1/16 m, speed in 1/128 knot.
constexpr double kAltitudePerMetre = 16.0;
constexpr double kSpeedPerKnot = 128.0;
constexpr double kMetresPerSecondPerKnot = 128611.0 / 250000.0;

// One open call of getCurrentPosition or watchPosition. It holds its own references to the three
// script values, taken in prv_request and given back in prv_free_request.
struct tOvJsGeoRequest {
    tOvJsGeoRequest *next;
    int32_t id;
    quoll_value_t this_value;
    quoll_value_t success;
    quoll_value_t error;
    // Milliseconds, kept beside the deadline so that a repeating request can compute its next
    // deadline; 0 means no time-out was asked for.
    int32_t timeout;
    // Absolute tick time in milliseconds, or 0 for a request that cannot time out.
    uint64_t deadline;
    uint8_t repeat;
};

// The requests form a singly linked list in order of registration, and both message handlers walk
// it in that order. The cached position outlives the requests, so a later call can be answered
// from it.
struct tOvJsGeolocationState {
    quoll_value_t module;
    tOvJsGeoRequest *requests;
    int32_t last_id;
    tOvJsPosition cached;
    uint64_t cached_at; // 0: no cached position
    uint32_t timer;     // 0: none
    uint8_t session;    // the location session is running
};

tOvJsGeolocationState *prv_state() {
    return (tOvJsGeolocationState *)Ov_JsAPI_StateGet(kOvJsStateGeolocation);
}

// Deadlines and the age of the cached position are all measured on this tick clock; the timestamp
// that scripts see comes from the location service instead and must not be compared with it.
uint64_t prv_now() {
    return Ov_Tolvaport_GetTickMs();
}

// ---- timer

void prv_timer_create(tOvJsGeolocationState *state) {
    // The constructor calls this each time it runs, so an existing timer is kept rather than
    // replaced.
    if (state->timer != 0) return;
    AppCommon *app = Ov_Tolvaport_GetApp();
    uint32_t id = 0;
    if (app == nullptr ||
        Ov_Vos_TimerCreate(&id, (int32_t)app->queue, kov_msg_js_geolocation_timeout) != kov_ok) {
        OV_LOGE("Geolocation timer create failed");
        return;
    }
    // Stored only on success: with the id still 0, arming, disarming and deleting do nothing, and
    // requests work without time-outs.
    state->timer = id;
}

void prv_timer_disarm(tOvJsGeolocationState *state) {
    if (state->timer == 0) return;
    OV_ASSERT_FATAL(Ov_Vos_TimerDisable(state->timer) == kov_ok);
}

void prv_timer_arm(tOvJsGeolocationState *state, uint64_t ms) {
    if (state->timer == 0) return;
    // The timer takes 32 bits, so a longer wait is cut to the maximum instead of wrapping round to
    // a short one.
    uint32_t delay = ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)ms;
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(state->timer, delay) == kov_ok);
}

void prv_timer_delete(tOvJsGeolocationState *state) {
    if (state->timer == 0) return;
    OV_ASSERT_FATAL(Ov_Vos_TimerDelete(state->timer) == kov_ok);
    state->timer = 0;
}

// Points the single timer at the earliest deadline in the list. Call it after each change to the
// list or to a deadline. With deadlines 5000 and 3000 and the clock at 2500 the delay is 500; at
// 3200 it is 0, because the unsigned subtraction would wrap. With no deadlines the timer stays
// disarmed.
void prv_rearm(tOvJsGeolocationState *state) {
    prv_timer_disarm(state);
    uint64_t earliest = 0;
    for (tOvJsGeoRequest *r = state->requests; r; r = r->next)
        if (r->deadline != 0 && (earliest == 0 || r->deadline < earliest)) earliest = r->deadline;
    if (earliest == 0) return;
    uint64_t now = prv_now();
    prv_timer_arm(state, earliest > now ? earliest - now : 0);
}

// ---- the session and the request list

void prv_session_start(tOvJsGeolocationState *state) {
    if (state->session) return;
    state->session = Ov_Tolvaport_Geolocation_Start() ? 1 : 0;
}

void prv_session_stop(tOvJsGeolocationState *state) {
    if (!state->session) return;
    Ov_Tolvaport_Geolocation_Stop();
    state->session = 0;
}

// Does not unlink: the caller must already have taken the request off the list.
void prv_free_request(tOvJsGeoRequest *request) {
    quoll_release_value(request->this_value);
    quoll_release_value(request->success);
    quoll_release_value(request->error);
    Ov_Tolvaport_Free(request);
}

// Unlinks and frees the request; the session stops with the last one.
void prv_end_request(tOvJsGeolocationState *state, tOvJsGeoRequest *request) {
    // Walks the links rather than the nodes, so removing the head needs no special case.
    for (tOvJsGeoRequest **link = &state->requests; *link; link = &(*link)->next) {
        if (*link != request) continue;
        *link = request->next;
        break;
    }
    prv_free_request(request);
    if (state->requests == nullptr) prv_session_stop(state);
}

// Returns null once the request has ended, which is how the passes learn that a callback cleared
// it.
tOvJsGeoRequest *prv_find(tOvJsGeolocationState *state, int32_t id) {
    for (tOvJsGeoRequest *r = state->requests; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

// ---- values

void prv_define(quoll_value_t object, const char *name, quoll_value_t value) {
    Ov_JsAPI_DefineReadOnly(object, name, value);
    quoll_release_value(value);
}

// A reading the fix lacks becomes null, so that a script can tell it from a real 0.
quoll_value_t prv_optional(uint8_t present, double value) {
    return present ? quoll_create_number(value) : quoll_create_null();
}

quoll_value_t prv_position_object(const tOvJsPosition *p) {
    quoll_value_t coords = quoll_create_object();
    prv_define(coords, "accuracy", quoll_create_number(p->accuracy));
    prv_define(coords, "latitude", quoll_create_number(p->latitude));
    prv_define(coords, "longitude", quoll_create_number(p->longitude));
    prv_define(coords, "altitude", prv_optional(p->has_altitude, p->altitude));
    prv_define(coords, "altitudeAccuracy",
               prv_optional(p->has_altitude_accuracy, p->altitude_accuracy));
    prv_define(coords, "heading", prv_optional(p->has_heading, p->heading));
    prv_define(coords, "speed", prv_optional(p->has_speed, p->speed));
    quoll_value_t position = quoll_create_object();
    prv_define(position, "coords", coords);
    prv_define(position, "timestamp", quoll_create_number((double)p->timestamp));
    return position;
}

// The code must be 1 to 3, as it also selects the message. The non-zero results of
// Ov_Tolvaport_Geolocation_ReadPosition are passed in unchanged.
quoll_value_t prv_error_object(uint32_t code) {
    quoll_value_t error = quoll_create_object();
    prv_define(error, "code", quoll_create_number(code));
    prv_define(error, "message", Ov_JsAPI_String(kErrorMessages[code]));
    return error;
}

// Calls a request's callback with one argument; a throw (or a value that cannot be called) is
// reported as unhandled and the pass goes on.
void prv_call(quoll_value_t callback, quoll_value_t this_value, quoll_value_t argument) {
    quoll_value_t result = quoll_call_function(callback, this_value, &argument, 1);
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
}

// An option as a 32-bit integer: a non-number counts as 0, halves round away from zero and a
// value that does not fit (NaN and the infinities too) is the smallest integer.
int32_t prv_int_option(quoll_value_t options, const char *name) {
    quoll_value_t value = Ov_JsAPI_GetNamed(options, name);
    double number = quoll_value_is_number(value) ? quoll_get_number_value(value) : 0;
    quoll_release_value(value);
    double rounded = std::round(number);
    // Written as a negated range test because comparisons with NaN are false; the cast below would
    // be undefined for such values. Thus 2.5 gives 3, while Infinity gives INT32_MIN.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
    return (int32_t)rounded;
}

// Shared body of both position functions. It may answer from the cache first, then appends a
// request whose callbacks run later from the message handlers. Only a watch returns an id.
quoll_value_t prv_request(const quoll_value_t this_value, const quoll_value_t args[],
                          uint32_t count, bool repeat) {
    if (count < 1) return Ov_JsAPI_Error_NotEnoughArguments();
    tOvJsGeolocationState *state = prv_state();
    quoll_value_t none = quoll_create_undefined();
    quoll_value_t success = args[0];
    quoll_value_t error = count > 1 ? args[1] : none;
    quoll_value_t options = count > 2 ? args[2] : none;
    // Lets the error callback be left out: in watchPosition(success, {timeout: 5000}) the second
    // argument is taken as the options.
    if (quoll_value_is_undefined(options) && !quoll_value_is_function(error)) {
        options = error;
        error = none;
    }
    bool have_options = quoll_value_is_object(options);

    if (have_options) {
        int32_t maximum_age = prv_int_option(options, "maximumAge");
        // Infinity arrives here as INT32_MIN, so both extremes mean that a cached position of any
        // age will do.
        bool any_age = maximum_age == INT32_MIN || maximum_age == INT32_MAX;
        uint64_t now = prv_now();
        // The age test is strict: with a position cached at 10000 and a maximumAge of 5000, it is
        // fresh at 14999 but not at 15000. The check for a positive age comes before the cast,
        // which would turn a negative age into a huge one.
        bool fresh =
            state->cached_at != 0 &&
            (any_age || (maximum_age > 0 && (state->cached_at + (uint64_t)maximum_age > now)));
        if ((any_age || maximum_age > 0) && fresh) {
            quoll_value_t position = prv_position_object(&state->cached);
            // Runs before the request is allocated or linked, so whatever the callback does to the
            // list cannot affect a half-built entry.
            prv_call(success, this_value, position);
            quoll_release_value(position);
            // A one-shot call is finished by the cached answer and opens no request; a watch goes
            // on to register for later positions.
            if (!repeat) return quoll_create_undefined();
        }
    }

    tOvJsGeoRequest *request = (tOvJsGeoRequest *)Ov_Tolvaport_Malloc(sizeof *request);
    if (request == nullptr)
        return Ov_JsAPI_Error_Create(
            QUOLL_ERROR_RANGE,
            "Out of memory: Couldn't register geolocation callback to get current position");
    // Zeroing ends the list at this entry and leaves it without a time-out unless the options set
    // one below.
    memset(request, 0, sizeof *request);
    request->id = ++state->last_id;
    request->this_value = quoll_acquire_value(this_value);
    request->success = quoll_acquire_value(success);
    request->error = quoll_acquire_value(error);
    request->repeat = repeat ? 1 : 0;
    if (have_options) {
        int32_t timeout = prv_int_option(options, "timeout");
        // Zero, negative and unrepresentable time-outs all leave the deadline at 0, so the request
        // waits without limit.
        if (timeout > 0) {
            request->timeout = timeout;
            request->deadline = prv_now() + (uint64_t)timeout;
        }
    }
    // Must be read before the request is linked, since it decides whether the session has to be
    // started.
    bool was_empty = state->requests == nullptr;
    tOvJsGeoRequest **tail = &state->requests;
    while (*tail) tail = &(*tail)->next;
    *tail = request;
    if (was_empty) prv_session_start(state);
    prv_rearm(state);
    return repeat ? quoll_create_number(request->id) : quoll_create_undefined();
}

quoll_value_t prv_get_current_position(const quoll_value_t, const quoll_value_t this_value,
                                       const quoll_value_t args[], const uint32_t count) {
    return prv_request(this_value, args, count, false);
}

quoll_value_t prv_watch_position(const quoll_value_t, const quoll_value_t this_value,
                                 const quoll_value_t args[], const uint32_t count) {
    return prv_request(this_value, args, count, true);
}

// An id that matches no open request is ignored, and the script gets undefined just the same.
quoll_value_t prv_clear_watch(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    int32_t id = 0;
    tOvJsArgSpec arg_desc = {&id, kOvJsArgI32, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    tOvJsGeolocationState *state = prv_state();
    for (tOvJsGeoRequest *r = state->requests; r; r = r->next) {
        if (r->id != id) continue;
        prv_end_request(state, r);
        // Needed for more than speed: the request has been freed, so the loop must not go on to
        // read its next pointer.
        break;
    }
    // The cleared request may have owned the earliest deadline, so the timer has to be set for
    // those that remain.
    prv_rearm(state);
    return quoll_create_undefined();
}

// Runs when Ov_JsAPI_Geolocation_Get first builds the module, so an app that never asks for the
// module creates no timer.
quoll_value_t prv_constructor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    prv_timer_create(prv_state());
    return quoll_create_undefined();
}

// The ids of the requests open when a pass starts: callbacks may add or clear requests, so the
// pass looks each one up again (ids are never reused) and skips those that went away.
struct Snapshot {
    int32_t *ids;
    uint32_t count;
};

// Requests added by callbacks are not in the copy and wait for the next pass. The caller frees the
// ids.
Snapshot prv_snapshot(tOvJsGeolocationState *state) {
    Snapshot s = {nullptr, 0};
    for (tOvJsGeoRequest *r = state->requests; r; r = r->next) s.count++;
    // Avoids a zero-byte allocation, which may return null and would then trip the assertion
    // below.
    if (s.count == 0) return s;
    s.ids = (int32_t *)Ov_Tolvaport_Malloc(s.count * sizeof *s.ids);
    OV_ASSERT_FATAL(s.ids != nullptr);
    uint32_t i = 0;
    for (tOvJsGeoRequest *r = state->requests; r; r = r->next) s.ids[i++] = r->id;
    return s;
}

} // namespace

void Ov_JsAPI_Geolocation_Init() {
    tOvJsGeolocationState *state = (tOvJsGeolocationState *)Ov_JsAPI_StateAlloc(
        kOvJsStateGeolocation, sizeof(tOvJsGeolocationState));
    memset(state, 0, sizeof *state);
    // Ov_JsAPI_Geolocation_Get takes undefined as the sign that the module has not been built, so
    // this is set explicitly after the zeroing.
    state->module = quoll_create_undefined();
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("GeolocationModule", prv_constructor);
    quoll_value_t geolocation = quoll_create_object();
    Ov_JsAPI_DefineFunction(geolocation, "getCurrentPosition", prv_get_current_position);
    Ov_JsAPI_DefineFunction(geolocation, "watchPosition", prv_watch_position);
    Ov_JsAPI_DefineFunction(geolocation, "clearWatch", prv_clear_watch);
    Ov_JsAPI_DefineReadOnly(proto, "geolocation", geolocation);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineReadOnly(proto, "default", geolocation);
    quoll_release_value(geolocation);
    quoll_value_t codes = quoll_create_object();
    prv_define(codes, "PERMISSION_DENIED", quoll_create_number(kPermissionDenied));
    prv_define(codes, "POSITION_UNAVAILABLE", quoll_create_number(kPositionUnavailable));
    prv_define(codes, "TIMEOUT", quoll_create_number(kTimeout));
    prv_define(proto, "PositionError", codes);
    quoll_release_value(proto);
}

// Drops the open requests without calling their callbacks. The timer and the session are ended
// while the state that records them still exists; freeing the state comes last.
void Ov_JsAPI_Geolocation_Deinit() {
    tOvJsGeolocationState *state = prv_state();
    if (state == nullptr) return;
    quoll_release_value(state->module);
    while (state->requests) {
        tOvJsGeoRequest *request = state->requests;
        // The head moves on before the free, because the next pointer lives inside the request.
        state->requests = request->next;
        prv_free_request(request);
    }
    prv_timer_delete(state);
    prv_session_stop(state);
    Ov_JsAPI_StateFree(kOvJsStateGeolocation);
}

quoll_value_t Ov_JsAPI_Geolocation_Get() {
    tOvJsGeolocationState *state = prv_state();
    // A missing permission is reported but does not stop the module from being handed out; each
    // position read checks again and yields the permission error.
    if (!Ov_Tolvaport_HasPermission(kOvJsPermLocation)) Ov_JsAPI_ReportNoPermission("location");
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("GeolocationModule", nullptr, 0);
        // Nothing is stored on failure, so the next call tries to construct the module again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    // The state keeps its own reference, and the caller receives a separate one to release.
    return quoll_acquire_value(state->module);
}

// Gives the current position, or the failure to get one, to each request open at the start.
// One-shot requests end here; repeating ones stay and have their deadline moved on only by a
// success.
void Ov_JsAPI_Geolocation_OnPosition() {
    tOvJsGeolocationState *state = prv_state();
    if (state == nullptr) return;
    uint64_t now = prv_now();
    Snapshot snapshot = prv_snapshot(state);
    for (uint32_t i = 0; i < snapshot.count; i++) {
        tOvJsGeoRequest *request = prv_find(state, snapshot.ids[i]);
        if (request == nullptr) continue;
        tOvJsPosition position = {};
        // Read afresh for each request, as a callback earlier in the pass may have taken time or
        // changed what is available.
        uint32_t status = Ov_Tolvaport_Geolocation_ReadPosition(&position);
        if (status != 0) {
            // A one-shot request hears of the failure at once and ends: left waiting for its
            // time-out it would be ended by this pass with neither callback called. A
            // repeating request with a time-out leaves the reporting to its time-out.
            bool report = !request->repeat || request->timeout == 0;
            if (report && quoll_value_is_function(request->error)) {
                quoll_value_t error = prv_error_object(status);
                prv_call(request->error, request->this_value, error);
                quoll_release_value(error);
            }
            // The callback may have cleared this very request and freed it, so the pointer is only
            // compared until the lookup confirms that it is still listed.
            if (prv_find(state, snapshot.ids[i]) != request) continue;
            if (!request->repeat) prv_end_request(state, request);
            continue;
        }
        state->cached = position;
        state->cached_at = prv_now();
        // Zero is reserved for an empty cache, so a position read at tick 0 is recorded as tick 1.
        if (state->cached_at == 0) state->cached_at = 1;
        quoll_value_t object = prv_position_object(&position);
        prv_call(request->success, request->this_value, object);
        quoll_release_value(object);
        if (prv_find(state, snapshot.ids[i]) != request) continue;
        if (request->repeat) {
            // Counts from the start of the pass: at tick 20000 a time-out of 5000 moves the
            // deadline to 25000, so a watch times out only after a full interval without a
            // position.
            if (request->timeout > 0) request->deadline = now + (uint64_t)request->timeout;
        } else {
            prv_end_request(state, request);
        }
    }
    Ov_Tolvaport_Free(snapshot.ids);
    // One call after the loop covers all the deadlines moved and requests ended by the pass or its
    // callbacks.
    prv_rearm(state);
}

// Ends expired one-shot requests and gives expired watches another full interval, so a watch
// without positions reports a time-out again and again until it is cleared.
void Ov_JsAPI_Geolocation_OnTimeout() {
    tOvJsGeolocationState *state = prv_state();
    if (state == nullptr) return;
    uint64_t now = prv_now();
    Snapshot snapshot = prv_snapshot(state);
    for (uint32_t i = 0; i < snapshot.count; i++) {
        tOvJsGeoRequest *request = prv_find(state, snapshot.ids[i]);
        if (request == nullptr) continue;
        // One timer serves all requests, so most may not be due. With deadlines 3000 and 3010 and
        // the clock at 3005, only the first is reported; the second is left to the re-arming
        // below.
        if (request->deadline == 0 || request->deadline > now) continue;
        quoll_value_t error = prv_error_object(kTimeout);
        prv_call(request->error, request->this_value, error);
        quoll_release_value(error);
        if (prv_find(state, snapshot.ids[i]) != request) continue;
        if (request->repeat)
            request->deadline = now + (uint64_t)request->timeout;
        else
            prv_end_request(state, request);
    }
    Ov_Tolvaport_Free(snapshot.ids);
    prv_rearm(state);
}

bool Ov_Tolvaport_Geolocation_Start() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return false;
    // Held from the search until the slot is filled, so that no other holder of the lock can claim
    // the same slot. There must be no return before the unlock.
    Ov_ServiceLocation_LockClients();
    OvLocationClient *clients = Ov_ServiceLocation_GetClients();
    OvLocationClient *client = nullptr;
    for (uint32_t i = 0; i < kOvLocationClientSlots; i++) {
        // A channel of 0 marks a free slot.
        if (clients[i].channel == 0) {
            client = &clients[i];
            break;
        }
    }
    bool started = false;
    if (client == nullptr) {
        Ov_DebugLog_PrintText("No available location queue.");
    } else {
        int32_t channel = Ov_Vos_MsgChannelOpen(app->queue, kov_msg_location,
                                                Ov_ServiceLocation_ClientClosed, client);
        // The slot is overwritten only once the channel is open, so a failed open leaves it free
        // and adds no GPS user.
        if (channel > 0) {
            *client = OvLocationClient{};
            client->channel = channel;
            client->kind = kOvLocationKindPosition;
            client->mode = kOvLocationModeGps;
            client->last_send_time = Ov_Vos_TimeGetUtc(nullptr);
            Ov_ServiceLocation_AddGpsUser();
            started = true;
        }
    }
    Ov_ServiceLocation_UnlockClients();
    return started;
}

void Ov_Tolvaport_Geolocation_Stop() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    // Found by the app's queue, so the slot chosen at the start need not be remembered.
    if (app != nullptr) Ov_ServiceLocation_UnregisterQueue(app->queue);
}

// Returns 0 or an error code from the enum at the top: 1 without permission, 2 without a position
// or its accuracy. On failure the output is left untouched; altitude, heading and speed are
// optional and only set their flags.
uint32_t Ov_Tolvaport_Geolocation_ReadPosition(tOvJsPosition *out) {
    if (!Ov_Tolvaport_HasPermission(kOvJsPermLocation)) return 1;
    uint32_t time = 0;
    double latitude = 0, longitude = 0, accuracy = 0;
    if (!Ov_ServiceLocation_GetPosition(&time, &latitude, &longitude) ||
        !Ov_ServiceLocation_GetAccuracy(&accuracy))
        return 2;
    *out = tOvJsPosition{};
    out->accuracy = accuracy;
    out->latitude = latitude;
    out->longitude = longitude;
    out->has_altitude = Ov_ServiceLocation_GetAltitude(&out->altitude) ? 1 : 0;
    out->has_heading = Ov_ServiceLocation_GetHeading(&out->heading) ? 1 : 0;
    out->has_speed = Ov_ServiceLocation_GetSpeed(&out->speed) ? 1 : 0;
    // The service's getters round for displays (altitude to 0.1 m, knots to 0.01); apps get
    // the fix's own units converted exactly.
    if (out->has_altitude) out->altitude = Ov_ServiceLocation_GetRawAltitude() / kAltitudePerMetre;
    if (out->has_speed)
        out->speed = Ov_ServiceLocation_GetRawSpeed() / kSpeedPerKnot * kMetresPerSecondPerKnot;
    // Seconds to milliseconds, widened before multiplying: 1700000000 becomes 1700000000000, which
    // would not fit in 32 bits.
    out->timestamp = (uint64_t)time * 1000;
    return 0;
}

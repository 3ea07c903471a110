// Module "device": the watch's model, firmware version, type, body colour, screen size and the
// time of its last synchronisation with the phone, each read on demand.
#include <cstdio>
#include <cstring>

#include "appmgmt/net/ovpub_system.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_device.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"

namespace {

constexpr size_t kFirmwareText = 13; // at most 12 characters
// Room for two characters and the NUL, so a major number such as 27 fits whole.
constexpr size_t kModelIdText = 3;
constexpr size_t kModelNameText = 12;

const char *const kBodyColors[] = {"black",    "rose-gold",   "silver",
                                   "graphite", "marina-blue", "mulberry",
                                   "carbon",   "mist-grey",   "copper-rose"};

// One block per script context, reached through prv_state(). It owns one reference to each value
// it holds, and Ov_JsAPI_Device_Deinit gives both back.
struct DeviceState {
    // Stays undefined until the first Ov_JsAPI_Device_Get, which builds the object and caches it
    // here.
    quoll_value_t module;
    quoll_value_t device_proto;
};

DeviceState *prv_state() {
    return (DeviceState *)Ov_JsAPI_StateGet(kOvJsStateDevice);
}

// The sync service of this watch does not support the query, so there is no time to give.
bool prv_last_sync_time(uint32_t *) {
    return false;
}

// This watch's device service knows no body colour (index 0), which has no name.
bool prv_body_color(char *, size_t) {
    uint32_t index = 0;
    return index >= 1 && index <= sizeof kBodyColors / sizeof kBodyColors[0];
}

bool prv_firmware(char *text, size_t size, bool major_only) {
    uint8_t major = 0;
    uint16_t minor = 0, patch = 0, build = 0;
    if (Ovpub_System_GetFirmwareVersion(&major, &minor, &patch, &build) != kov_ok) return false;
    if (major_only)
        snprintf(text, size, "%hu", (unsigned short)major);
    else
        snprintf(text, size, "%hu.%hu.%hu.%hu", (unsigned short)major, minor, patch, build);
    return true;
}

// Turns a filler's result into a script value, so a failed query reads as undefined instead of
// raising an error. Callers fill the buffer in the same argument list. That works in either
// evaluation order, because text is only a pointer here and is read after both arguments are done.
quoll_value_t prv_text_or_undefined(bool ok, const char *text) {
    return ok ? Ov_JsAPI_String(text) : quoll_create_undefined();
}

quoll_value_t prv_get_last_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                const uint32_t) {
    uint32_t seconds = 0;
    if (!prv_last_sync_time(&seconds)) return quoll_create_undefined();
    // The conversion to double comes before the multiplication: 1700000000 seconds times 1000
    // would not fit in 32 bits.
    return Ov_JsAPI_CreateDate((double)seconds * 1000.0);
}

quoll_value_t prv_get_firmware(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    char text[kFirmwareText] = {};
    return prv_text_or_undefined(prv_firmware(text, sizeof text, false), text);
}

// The model id is the major firmware number on its own, not a separate query.
quoll_value_t prv_get_model_id(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    char text[kModelIdText] = {};
    return prv_text_or_undefined(prv_firmware(text, sizeof text, true), text);
}

quoll_value_t prv_get_type(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    return Ov_JsAPI_String("WATCH");
}

quoll_value_t prv_get_model_name(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    char text[kModelNameText] = {};
    return prv_text_or_undefined(Ov_Device_GetModelName(text, sizeof text) == kov_ok, text);
}

quoll_value_t prv_get_body_color(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    char text[16] = {};
    return prv_text_or_undefined(prv_body_color(text, sizeof text), text);
}

} // namespace

// Builds the prototype with its accessors but not the module object. The getters run at each
// property read, while the screen object is fixed here once.
void Ov_JsAPI_Device_Init() {
    DeviceState *state = (DeviceState *)Ov_JsAPI_StateAlloc(kOvJsStateDevice, sizeof(DeviceState));
    // Must be set before anything reads the state: undefined is what tells Ov_JsAPI_Device_Get to
    // create the module, and it can be released like any other value.
    state->module = quoll_create_undefined();
    quoll_value_t proto = quoll_create_object();
    Ov_JsAPI_DefineAccessor(proto, "lastSyncTime", prv_get_last_sync, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "firmwareVersion", prv_get_firmware, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "modelId", prv_get_model_id, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "type", prv_get_type, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "modelName", prv_get_model_name, nullptr);
    // The check is made once, at init. Apps for an older API do not have the property at all,
    // while newer ones have it and read undefined.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0))
        Ov_JsAPI_DefineAccessor(proto, "bodyColor", prv_get_body_color, nullptr);
    quoll_value_t screen = quoll_create_object();
    quoll_value_t width = quoll_create_number(kWmScreenSize);
    quoll_value_t height = quoll_create_number(kWmScreenSize);
    Ov_JsAPI_DefineReadOnly(screen, "width", width);
    Ov_JsAPI_DefineReadOnly(screen, "height", height);
    Ov_JsAPI_DefineReadOnly(proto, "screen", screen);
    // Defining a property does not use up the local reference, so each value created here is
    // released after its last use.
    quoll_release_value(width);
    quoll_release_value(height);
    quoll_release_value(screen);
    // The reference to proto is not released here: it moves into the state.
    state->device_proto = proto;
}

// Does nothing if the module was never initialised. The values are released before the block that
// holds them is freed.
void Ov_JsAPI_Device_Deinit() {
    DeviceState *state = prv_state();
    if (state == nullptr) return;
    quoll_release_value(state->module);
    quoll_release_value(state->device_proto);
    Ov_JsAPI_StateFree(kOvJsStateDevice);
}

// Needs Ov_JsAPI_Device_Init to have run, since the state is used without a null check. Later
// calls give the same object.
quoll_value_t Ov_JsAPI_Device_Get() {
    DeviceState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        state->module =
            Ov_JsAPI_CreateModuleObject("me", Ov_JsAPI_CreateWithPrototype(state->device_proto));
    }
    // The caller gets a reference of its own to release, and the state keeps the cached one.
    return quoll_acquire_value(state->module);
}

// Module "appbit": the running app's identity, launch arguments, permissions, exit and
// inactivity time-out, and its "unload" event; the port's permission query.
#include <fcntl.h>

#include <cstring>

#include "appmgmt/ovpub_app.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "gui/ov_gui_app.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_app_timeout.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "js/runtime/runjs_app.h"
#include "util/ovutil_json.h"
#include "util/ovutil_uuid.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr size_t kBuildIdText = 20;
// Permission names longer than this count as the empty name.
constexpr size_t kPermissionNameText = 21;
constexpr size_t kManifestPathSize = 256;

// The position of a row is the port's permission index and the id is the system's, so rows must
// not be reordered. For example "access_heart_rate" sits at index 2 and stands for id 3.
struct PermissionRow {
    uint32_t id;
    const char *name; // null: not known to granted()
};

// Port indexes 0..9 and the app permission ids they stand for.
const PermissionRow kPermissions[] = {
    {2, "access_activity"}, {1, "access_user_profile"}, {3, "access_heart_rate"},
    {4, "access_location"}, {5, "access_internet"},     {6, "run_background"},
    {8, "access_exercise"}, {9, "access_raw_ppg"},      {10, nullptr},
    {11, "access_aod"},
};
constexpr uint32_t kPermissionCount = sizeof kPermissions / sizeof kPermissions[0];

// The three values are references held by this slot until Ov_JsAPI_Appbit_Deinit. The module stays
// undefined until the first Ov_JsAPI_Appbit_Get, and that is also how the unload code knows
// whether the app ever asked for it.
struct AppbitState {
    quoll_value_t module;
    quoll_value_t appbit_proto;
    quoll_value_t permissions_proto;
};

AppbitState *prv_state() {
    return (AppbitState *)Ov_JsAPI_StateGet(kOvJsStateAppbit);
}

quoll_value_t prv_get_uuid(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    char text[kOvUuidTextSize] = {};
    // A failed lookup reads as undefined in JavaScript and does not throw.
    if (Ovpub_App_GetCurrentAppUuidText(text) != kov_ok) return quoll_create_undefined();
    return Ov_JsAPI_String(text);
}

quoll_value_t prv_get_build_id(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    char text[kBuildIdText] = {};
    if (Ovpub_App_GetCurrentBuildIdText(text) != kov_ok) return quoll_create_undefined();
    return Ov_JsAPI_String(text);
}

// Looks the name up in kPermissions and passes the row's index, not its id, to
// Ov_Tolvaport_HasPermission. The argument goes through ToString, so a non-string is accepted and
// simply matches no row unless its text is a known name.
quoll_value_t prv_granted(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    char name[kPermissionNameText] = {};
    tOvJsArgSpec desc = {name, kOvJsArgStringBuffer, 0, {}};
    // The size includes the terminator: names of up to 20 bytes arrive whole, and a longer one is
    // bound as the empty string, which no row carries.
    desc.extra.size = sizeof name;
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    for (uint32_t i = 0; i < kPermissionCount; i++) {
        // The null test must come before strcmp. It also keeps index 8 out of reach of scripts,
        // though native callers can still query it by index.
        if (kPermissions[i].name && strcmp(kPermissions[i].name, name) == 0)
            return quoll_create_boolean(Ov_Tolvaport_HasPermission(i));
    }
    // An unknown name is answered with false, not with an error.
    return quoll_create_boolean(false);
}

// The first read makes the Permissions object an own property of the object read from, so
// later reads find the same object.
quoll_value_t prv_get_permissions(const quoll_value_t, const quoll_value_t self,
                                  const quoll_value_t[], const uint32_t) {
    quoll_value_t permissions = Ov_JsAPI_CreateWithPrototype(prv_state()->permissions_proto);
    // The new property is read-only and not configurable, and it hides the prototype's accessor
    // from then on. The engine keeps its own reference through the property, so the one held here
    // can go to the caller.
    Ov_JsAPI_DefineReadOnly(self, "permissions", permissions);
    return permissions;
}

quoll_value_t prv_exit(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                       const uint32_t) {
    AppCommon *app = Ov_Tolvaport_GetApp();
    // Without a running app the call is ignored, and the status of the exit request is not
    // reported to the script.
    if (app) (void)Ov_Gui_App_Exit(app);
    return quoll_create_undefined();
}

quoll_value_t prv_get_timeout(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    return quoll_create_boolean(Ov_AppTimeout_IsEnabled());
}

// The boolean binding takes any value by its truthiness, so assigning 0 or "" turns the time-out
// off. Only a missing argument gives an error.
quoll_value_t prv_set_timeout(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    uint8_t on = 0;
    tOvJsArgSpec desc = {&on, kOvJsArgBoolean, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &desc, 1, kOvJsBindSetter);
    if (quoll_value_is_error(bound)) return bound;
    eOvStatus status = Ov_AppTimeout_SetEnabled(on);
    // A refusal by the system is only logged; the assignment itself does not throw.
    if (status != kov_ok) OV_LOGE("Failed to set app timeout enabled [%d]", (int)status);
    return quoll_create_undefined();
}

// The launch arguments travel as one JSON string, so anything but exactly one non-null entry reads
// as undefined. The text is parsed again on each read, which gives the script a new object every
// time.
quoll_value_t prv_get_launch_args(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                  const uint32_t) {
    uint32_t count = 0;
    char **args = Ov_Tolvaport_GetLaunchArgs(&count);
    if (args == nullptr || count != 1 || args[0] == nullptr) return quoll_create_undefined();
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t json = Ov_JsAPI_GetNamed(global, "JSON");
    quoll_value_t parse = Ov_JsAPI_GetNamed(json, "parse");
    quoll_value_t text = Ov_JsAPI_String(args[0]);
    // Text that does not parse makes this an error value, which is returned as it is after the
    // references below are dropped.
    quoll_value_t result = quoll_call_function(parse, json, &text, 1);
    quoll_release_value(text);
    quoll_release_value(parse);
    quoll_release_value(json);
    quoll_release_value(global);
    return result;
}

// The app database is the system's own store, which an app's process cannot open, so the
// permissions are read from the installed manifest in the app's assets: the install built the
// stored set from this same file and refused the bundle when its requests were not allowed.
bool prv_manifest_requests(uint32_t id) {
    char path[kManifestPathSize];
    if (!Ov_JsAPI_Exec_ScriptPath("./manifest.json", path, sizeof path)) return false;
    int32_t fd = Ovpub_File_open(path, O_RDONLY);
    if (fd < 0) return false;
    // The extra byte has two uses: a read that fills it shows that the manifest is over the limit,
    // and for an accepted one it leaves room for the terminator.
    char *text = (char *)Ov_Tolvaport_Malloc(kRunJsManifestMax + 1);
    // A failed allocation is given the same -1 as a failed read, so both skip the parsing but
    // still close the file.
    int64_t got = text ? Ovpub_File_read(fd, text, kRunJsManifestMax + 1) : -1;
    Ovpub_File_close(fd);
    bool held = false;
    // A manifest longer than the app host accepts never launched the app.
    if (got > 0 && got <= (int64_t)kRunJsManifestMax) {
        // The JSON functions below work on terminated text. The index is in bounds because the
        // accepted length is at most kRunJsManifestMax.
        text[got] = '\0';
        const char *list = nullptr;
        // Index -1 fetches the value as a whole, to make sure it is an array before its elements
        // are read by index.
        if (OvUtil_Json_FindTopValue(text, "requestedPermissions", -1, &list) == kov_json_ok &&
            *list == '[') {
            // The scan ends at the first match, at the cap on requested permissions, or at the
            // first index that has no element or whose value cannot be copied into the name
            // buffer.
            for (int32_t i = 0; !held && i < (int32_t)kOvPermissionMaxRequested; i++) {
                const char *value = nullptr;
                char name[kPermissionNameText + 1];
                if (OvUtil_Json_FindTopValue(text, "requestedPermissions", i, &value) !=
                        kov_json_ok ||
                    OvUtil_Json_CopyValue(value, nullptr, name, sizeof name, nullptr) !=
                        kov_json_ok)
                    break;
                held = Ovsys_Permission_IdFromName(name) == id;
            }
        }
    }
    Ov_Tolvaport_Free(text);
    return held;
}

} // namespace

// Nothing is cached: each query opens and parses the manifest again, so avoid calling this in a
// tight loop. An index of 10 or more is simply not held.
bool Ov_Tolvaport_HasPermission(uint32_t index) {
    if (index >= kPermissionCount) return false;
    return prv_manifest_requests(kPermissions[index].id);
}

void Ov_JsAPI_Appbit_Init() {
    AppbitState *state = (AppbitState *)Ov_JsAPI_StateAlloc(kOvJsStateAppbit, sizeof(AppbitState));
    // Must be set before anything reads the slot, since Ov_JsAPI_Appbit_Get and the unload code
    // both test this value for undefined.
    state->module = quoll_create_undefined();
    quoll_value_t proto = quoll_create_object();
    Ov_JsAPI_DefineAccessor(proto, "applicationId", prv_get_uuid, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "buildId", prv_get_build_id, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "permissions", prv_get_permissions, nullptr);
    Ov_JsAPI_DefineFunction(proto, "exit", prv_exit);
    // An app that declares an older version does not get the property at all, so reading it gives
    // undefined.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineAccessor(proto, "appTimeoutEnabled", prv_get_timeout, prv_set_timeout);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0))
        Ov_JsAPI_DefineAccessor(proto, "launchArguments", prv_get_launch_args, nullptr);
    // The app object is an event target: "unload" reaches its listeners too.
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    Ov_JsAPI_SetPrototype(proto, events);
    // Drops only the local reference; the prototype link keeps the object alive.
    quoll_release_value(events);
    state->appbit_proto = proto;
    state->permissions_proto = quoll_create_object();
    Ov_JsAPI_DefineFunction(state->permissions_proto, "granted", prv_granted);
}

void Ov_JsAPI_Appbit_Deinit() {
    AppbitState *state = prv_state();
    // Nothing to undo when the module was never initialised in this context.
    if (state == nullptr) return;
    quoll_release_value(state->module);
    quoll_release_value(state->appbit_proto);
    quoll_release_value(state->permissions_proto);
    Ov_JsAPI_StateFree(kOvJsStateAppbit);
}

quoll_value_t Ov_JsAPI_Appbit_Get() {
    AppbitState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        // Built on first use and then kept, so every later request gets the same module and the
        // same app object. The object made here is handed over: Ov_JsAPI_CreateModuleObject
        // releases it after storing it.
        state->module =
            Ov_JsAPI_CreateModuleObject("me", Ov_JsAPI_CreateWithPrototype(state->appbit_proto));
    }
    // The slot keeps its own reference and the caller gets another, which it must release.
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Appbit_OnUnload() {
    AppbitState *state = prv_state();
    // An app that never asked for the module has no app object to put a handler on, so there is
    // nothing to call.
    if (state == nullptr || quoll_value_is_undefined(state->module)) return;
    quoll_value_t me = Ov_JsAPI_GetNamed(state->module, "me");
    if (quoll_value_is_object(me)) {
        quoll_value_t none = quoll_create_undefined();
        // The onunload property runs first, then the listeners. An error thrown by the handler is
        // printed inside Ov_JsAPI_CallOnHandler and does not keep the listeners from running.
        Ov_JsAPI_CallOnHandler(me, "onunload", none);
        Ov_JsAPI_Events_DispatchByName(me, none, "unload");
    }
    quoll_release_value(me);
}

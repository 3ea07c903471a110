// require(): the table of API modules gated by the app's API version, and relative script files
// run through the snapshot cache with their own exports object.
#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_cbor_private.h"
#include "js/runtime/ov_jsapi_crypto_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_exercise_private.h"
#include "js/runtime/ov_jsapi_filetransfer_private.h"
#include "js/runtime/ov_jsapi_fs_private.h"
#include "js/runtime/ov_jsapi_geolocation_private.h"
#include "js/runtime/ov_jsapi_i18n_private.h"
#include "js/runtime/ov_jsapi_jpeg_private.h"
#include "js/runtime/ov_jsapi_messaging_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_scientific_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_signal_private.h"
#include "js/runtime/ov_jsapi_system_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"

namespace {

struct ModuleDef {
    const char *name;
    quoll_value_t (*get)();
    void (*init)();
    void (*deinit)();
    const tOvJsApiVersion *minimum;
    const tOvJsApiVersion *removed_in;
};

// The module rows in table order. A row whose module this build does not have yet (no get) is
// not found, like a name the table does not list.
const ModuleDef kModules[] = {
    {"fs", Ov_JsAPI_Fs_Get, Ov_JsAPI_Fs_Init, Ov_JsAPI_Fs_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"accelerometer", Ov_JsAPI_Accelerometer_Get, Ov_JsAPI_Accelerometer_Init,
     Ov_JsAPI_Accelerometer_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"haptics", Ov_JsAPI_Haptics_Get, Ov_JsAPI_Haptics_Init, Ov_JsAPI_Haptics_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"heart-rate", Ov_JsAPI_HeartRate_Get, Ov_JsAPI_HeartRate_Init, Ov_JsAPI_HeartRate_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"barometer", Ov_JsAPI_Barometer_Get, Ov_JsAPI_Barometer_Init, Ov_JsAPI_Barometer_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"gyroscope", Ov_JsAPI_Gyroscope_Get, Ov_JsAPI_Gyroscope_Init, Ov_JsAPI_Gyroscope_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"orientation", Ov_JsAPI_Orientation_Get, Ov_JsAPI_Orientation_Init,
     Ov_JsAPI_Orientation_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"document", Ov_JsAPI_SvgDoc_Get, nullptr, nullptr, &kOvJsApiVersion_1_0_0, nullptr},
    {"file-transfer", Ov_JsAPI_FileTransfer_Get, Ov_JsAPI_FileTransfer_Init,
     Ov_JsAPI_FileTransfer_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"messaging", Ov_JsAPI_Messaging_Get, Ov_JsAPI_Messaging_Init, Ov_JsAPI_Messaging_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"geolocation", Ov_JsAPI_Geolocation_Get, Ov_JsAPI_Geolocation_Init,
     Ov_JsAPI_Geolocation_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"user-activity", Ov_JsAPI_UserActivity_Get, Ov_JsAPI_UserActivity_Init,
     Ov_JsAPI_UserActivity_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"user-profile", Ov_JsAPI_UserProfile_Get, Ov_JsAPI_UserProfile_Init,
     Ov_JsAPI_UserProfile_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"user-settings", Ov_JsAPI_UserSettings_Get, Ov_JsAPI_UserSettings_Init,
     Ov_JsAPI_UserSettings_Deinit, &kOvJsApiVersion_1_0_0, nullptr},
    {"appbit", Ov_JsAPI_Appbit_Get, Ov_JsAPI_Appbit_Init, Ov_JsAPI_Appbit_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"system", Ov_JsAPI_System_Get, Ov_JsAPI_System_Init, Ov_JsAPI_System_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"clock", Ov_JsAPI_Clock_Get, Ov_JsAPI_Clock_Init, Ov_JsAPI_Clock_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"display", Ov_JsAPI_Display_Get, Ov_JsAPI_Display_Init, Ov_JsAPI_Display_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"cbor", Ov_JsAPI_Cbor_Get, Ov_JsAPI_Cbor_Init, Ov_JsAPI_Cbor_Deinit, &kOvJsApiVersion_1_0_0,
     nullptr},
    {"power", Ov_JsAPI_Power_Get, Ov_JsAPI_Power_Init, Ov_JsAPI_Power_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"device", Ov_JsAPI_Device_Get, Ov_JsAPI_Device_Init, Ov_JsAPI_Device_Deinit,
     &kOvJsApiVersion_1_0_0, nullptr},
    {"resources", Ov_JsAPI_Resources_Get, Ov_JsAPI_Resources_Init, Ov_JsAPI_Resources_Deinit,
     &kOvJsApiVersion_1_0_0, &kOvJsApiVersion_6_0_0},
    {"jpeg", Ov_JsAPI_Jpeg_Get, Ov_JsAPI_Jpeg_Init, Ov_JsAPI_Jpeg_Deinit, &kOvJsApiVersion_1_0_0,
     nullptr},
    {"util", Ov_JsAPI_Util_Get, Ov_JsAPI_Util_Init, Ov_JsAPI_Util_Deinit, &kOvJsApiVersion_1_0_0,
     nullptr},
    {"body-presence", Ov_JsAPI_BodyPresence_Get, Ov_JsAPI_BodyPresence_Init,
     Ov_JsAPI_BodyPresence_Deinit, &kOvJsApiVersion_3_0_0, nullptr},
    {"exercise", Ov_JsAPI_Exercise_Get, Ov_JsAPI_Exercise_Init, Ov_JsAPI_Exercise_Deinit,
     &kOvJsApiVersion_4_0_0, nullptr},
    {"crypto", Ov_JsAPI_Crypto_Get, Ov_JsAPI_Crypto_Init, Ov_JsAPI_Crypto_Deinit,
     &kOvJsApiVersion_3_0_0, nullptr},
    {"scientific", Ov_JsAPI_Scientific_Get, Ov_JsAPI_Scientific_Init, Ov_JsAPI_Scientific_Deinit,
     &kOvJsApiVersion_4_0_0, nullptr},
    {"scientific/signal", Ov_JsAPI_Signal_Get, Ov_JsAPI_Signal_Init, Ov_JsAPI_Signal_Deinit,
     &kOvJsApiVersion_4_0_0, nullptr},
    {"internal/heart-rate-ppg", Ov_JsAPI_Ppg_Get, Ov_JsAPI_Ppg_Init, Ov_JsAPI_Ppg_Deinit,
     &kOvJsApiVersion_4_0_0, nullptr},
    {"i18n", Ov_JsAPI_I18n_Get, Ov_JsAPI_I18n_Init, Ov_JsAPI_I18n_Deinit, &kOvJsApiVersion_6_0_0,
     nullptr},
};
constexpr uint32_t kModuleCount = sizeof kModules / sizeof kModules[0];
static_assert(kModuleCount == 31, "the module table has 31 rows");

struct StackNode {
    StackNode *next;
    char *path;
};

struct RequireState {
    StackNode *stack;
    uint32_t loaded;
    quoll_value_t sensor_class;
};

RequireState *prv_state() {
    RequireState *state = (RequireState *)Ov_JsAPI_StateGet(kOvJsStateRequire);
    OV_ASSERT_FATAL(state != nullptr);
    return state;
}

bool prv_visible(const ModuleDef *row) {
    if (!Ov_JsAPI_Version_IsSupportedByApp(row->minimum)) return false;
    return row->removed_in == nullptr || !Ov_JsAPI_Version_IsSupportedByApp(row->removed_in);
}

quoll_value_t prv_not_found(const char *name) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Cannot find module '%s'", name);
}

quoll_value_t prv_require_file(const char *argument) {
    RequireState *state = prv_state();
    const char *base = state->stack ? state->stack->path : Ov_Tolvaport_GetMainPath();
    if (base == nullptr) base = "";
    const char *slash = strrchr(base, '/');
    size_t directory = slash ? (size_t)(slash - base) + 1 : 0;
    size_t length = directory + strlen(argument);
    char *path = (char *)Ov_Tolvaport_Malloc(length + 1);
    StackNode *node = (StackNode *)Ov_Tolvaport_Malloc(sizeof(StackNode));
    if (path == nullptr || node == nullptr) {
        // Without its own stack node the file must not run: every pop removes the top node.
        Ov_Tolvaport_Free(path);
        Ov_Tolvaport_Free(node);
        return Ov_JsAPI_Error_OutOfMemory("require");
    }
    memcpy(path, base, directory);
    memcpy(path + directory, argument, length - directory + 1);
    OvFileStat status = {};
    char device_path[256];
    if (!Ov_JsAPI_Exec_ScriptPath(path, device_path, sizeof device_path) ||
        Ovpub_File_stat(device_path, &status) != 0) {
        Ov_Tolvaport_Free(path);
        Ov_Tolvaport_Free(node);
        return prv_not_found(argument);
    }

    quoll_value_t global = quoll_get_global_object();
    quoll_value_t key = Ov_JsAPI_String("exports");
    quoll_value_t kept = quoll_get_property(global, key);
    bool had = !quoll_value_is_undefined(kept);
    quoll_value_t exports = quoll_create_object();
    quoll_release_value(quoll_set_property(global, key, exports));

    node->next = state->stack;
    node->path = path;
    state->stack = node;
    quoll_value_t result = Ov_JsAPI_Exec_RunModuleFile(path);
    state->stack = node->next;
    Ov_Tolvaport_Free(node);
    Ov_Tolvaport_Free(path);

    if (had) {
        quoll_release_value(quoll_set_property(global, key, kept));
    } else {
        quoll_value_t deleted = quoll_delete_property(global, key);
        quoll_release_value(deleted);
    }
    quoll_release_value(kept);
    quoll_release_value(key);
    quoll_release_value(global);
    if (quoll_value_is_error(result)) {
        quoll_release_value(exports);
        return result;
    }
    quoll_release_value(result);
    return exports;
}

quoll_value_t prv_require(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    if (count < 1) return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Not enough arguments");
    quoll_value_t text = quoll_value_to_string(args[0]);
    if (quoll_value_is_error(text)) return text;
    char *name = Ov_JsAPI_ToAllocatedString(text);
    quoll_release_value(text);
    if (name == nullptr) return Ov_JsAPI_Error_OutOfMemory("require");
    quoll_value_t result;
    if (name[0] == '\0')
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Empty path for require()");
    else if (strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0)
        result = prv_require_file(name);
    else
        result = Ov_JsAPI_Require_Module(name);
    Ov_Tolvaport_Free(name);
    return result;
}

} // namespace

quoll_value_t Ov_JsAPI_Require_Module(const char *name) {
    RequireState *state = prv_state();
    for (uint32_t i = 0; i < kModuleCount; i++) {
        const ModuleDef *row = &kModules[i];
        if (strcmp(row->name, name) != 0 || !prv_visible(row)) continue;
        if (row->get == nullptr) break;
        if (!(state->loaded & (1u << i))) {
            if (row->init) row->init();
            state->loaded |= 1u << i;
        }
        return row->get();
    }
    return prv_not_found(name);
}

void Ov_JsAPI_Require_Init() {
    RequireState *state =
        (RequireState *)Ov_JsAPI_StateAlloc(kOvJsStateRequire, sizeof(RequireState));
    state->sensor_class = quoll_create_undefined();
    quoll_value_t global = quoll_get_global_object();
    OV_ASSERT_FATAL(Ov_JsAPI_DefineFunction(global, "require", prv_require)); // "rv"
    quoll_release_value(global);
}

void Ov_JsAPI_Require_Deinit() {
    RequireState *state = (RequireState *)Ov_JsAPI_StateGet(kOvJsStateRequire);
    if (state == nullptr) return;
    for (uint32_t i = 0; i < kModuleCount; i++) {
        if (!(state->loaded & (1u << i))) continue;
        if (kModules[i].deinit) kModules[i].deinit();
        state->loaded &= ~(1u << i);
    }
    Ov_JsAPI_Sensor_Deinit();
    quoll_release_value(state->sensor_class);
    Ov_JsAPI_StateFree(kOvJsStateRequire);
}

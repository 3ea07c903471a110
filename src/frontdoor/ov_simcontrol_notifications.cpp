// Simulator-control notifications and outgoing requests: what the client is told on the
// simulator's own initiative (developer bridge, display and app status; sensor start and stop;
// files and companion messages from the app).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "frontdoor/ov_developer_bridge.h"
#include "frontdoor/ov_simcontrol_private.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_display.h"
#include "services/ov_service_display.h"
#include "util/ovutil_base64.h"
#include "util/ovutil_json.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"

namespace {

constexpr uint32_t kStatusParamsSize = 128;
// An app object holds a 36-character UUID, 16 hex digits and a name of at most 31 bytes, which
// escaping can make six times longer.
constexpr uint32_t kAppObjectSize = 320;
constexpr uint32_t kAppParamsSize = kAppObjectSize + 64;
constexpr uint32_t kSensorParamsSize = 256;
constexpr uint32_t kFileParamsSize = 2054;
constexpr uint32_t kLauncherRunning = 5; // running in the foreground
constexpr uint32_t kLauncherNotRunning = 0;
constexpr uint32_t kLauncherEnded = 7;
constexpr uint8_t kBrightnessAuto = 255;
constexpr uint32_t kAppmgrNotFound = 768;

// App-manager events announced to the client.
constexpr int16_t kAppmgrInstalled = 1;
constexpr int16_t kAppmgrRemoving = 3;
constexpr int16_t kAppmgrUpgraded = 7;

// The app object of the last app that started in front, kept so that its "stopped" names it
// as it was, even when its name has changed meanwhile (notification thread only).
char g_last_started_app[kAppObjectSize];
uint32_t g_last_started_id = kOvAppIdNone;

const char *prv_simctl_devbridge_name(int32_t state) {
    switch (state) {
    case -7:
        return "unauthorized";
    case -6:
        return "reconnectBackoff";
    case -1:
        return "websocketError";
    case 0:
        return "disconnected";
    case 1:
    case 2:
        return "connecting";
    case 3:
        return "connected";
    case 4:
        return "initialized";
    default:
        return nullptr;
    }
}

const char *prv_simctl_sensor_name(int16_t type) {
    switch (type) {
    case kov_msg_altimeter:
        return "barometer";
    case kov_msg_hrm:
        return "hrm";
    case kov_msg_gyroscope:
        return "gyroscope";
    case kov_msg_offwrist:
        return "bodypresence";
    case kov_msg_orientation:
        return "orientation";
    case kov_msg_accelerometer:
        return "accelerometer";
    case kov_msg_gps:
        return "gps";
    default:
        return nullptr;
    }
}

bool prv_simctl_is_motion(int16_t type) {
    return type == kov_msg_gyroscope || type == kov_msg_orientation ||
           type == kov_msg_accelerometer;
}

// "app.status" for the app in the launcher's running slot.
void prv_simctl_notify_app_state(OvJsonRpcContext *endpoint, int16_t subtype,
                                 const uint8_t *payload, uint32_t length) {
    if (subtype != kOvSimCtlAppStateSubtype || length < 8) return;
    sOvSimCtlAppStateMsg message = {};
    memcpy(&message, payload, length < sizeof(message) ? length : sizeof(message));
    uint32_t app_id = message.app_id;
    const char *status = nullptr;
    if (message.launcher_state == kLauncherRunning) {
        if (Ov_AppId_IsSystem(app_id)) return;
        uint8_t builtin = 1;
        if (Ovsys_Appmgr_IsBuiltin(app_id, &builtin) != kov_ok || builtin) return;
        char object[kAppObjectSize] = "";
        if (!prv_simctl_write_app(object, sizeof(object), nullptr, app_id, false)) {
            OV_LOGE("app.status: app %u cannot be described", app_id);
            return;
        }
        memcpy(g_last_started_app, object, sizeof(object));
        g_last_started_id = app_id;
        status = "started";
    } else if (message.launcher_state == kLauncherNotRunning ||
               message.launcher_state == kLauncherEnded) {
        // Only the app that was announced as started is announced as stopped, as it was then.
        if (g_last_started_id == kOvAppIdNone || app_id != g_last_started_id) return;
        status = "stopped";
    } else {
        return;
    }
    char params[kAppParamsSize] = "";
    OvUtil_Json_ObjectBegin(params, sizeof(params), nullptr, false);
    OvUtil_Json_AppendRaw(params, sizeof(params), "app", g_last_started_app, false);
    OvUtil_Json_AppendString(params, sizeof(params), "status", status, true);
    OvUtil_Json_ObjectEnd(params, sizeof(params));
    Ov_JsonRpc_SendNotification(endpoint, "app.status", params);
    // The launcher reports an ending app twice (ended, then not running): it stops once.
    if (message.launcher_state != kLauncherRunning) g_last_started_id = kOvAppIdNone;
}

// "app.status" for installations, upgrades and removals.
void prv_simctl_notify_app_event(OvJsonRpcContext *endpoint, int16_t event, const uint8_t *payload,
                                 uint32_t length) {
    const char *status = nullptr;
    switch (event) {
    case kAppmgrInstalled:
        status = "installed";
        break;
    case kAppmgrUpgraded:
        status = "upgraded";
        break;
    case kAppmgrRemoving:
        status = "uninstalled";
        break;
    default:
        return;
    }
    if (length < 16) return;
    uint32_t app_id = kOvAppIdNone;
    char params[kAppParamsSize] = "";
    OvUtil_Json_ObjectBegin(params, sizeof(params), nullptr, false);
    OvUtil_Json_AppendString(params, sizeof(params), "status", status, false);
    // The app may be gone already when a removal is reported late; it is then not announced
    // rather than described wrongly.
    OvUuid uuid;
    memcpy(uuid.bytes, payload, sizeof(uuid.bytes));
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok ||
        !prv_simctl_write_app(params, sizeof(params), "app", app_id, true)) {
        OV_LOGE("app.status %s: the app cannot be described", status);
        return;
    }
    OvUtil_Json_ObjectEnd(params, sizeof(params));
    Ov_JsonRpc_SendNotification(endpoint, "app.status", params);
}

void prv_simctl_send_sensor_request(OvJsonRpcContext *endpoint, const char *sensor,
                                    const char *options, bool start) {
    char params[kSensorParamsSize] = "";
    OvUtil_Json_ObjectBegin(params, sizeof(params), nullptr, false);
    OvUtil_Json_AppendString(params, sizeof(params), "sensor", sensor, false);
    OvUtil_Json_AppendRaw(params, sizeof(params), "options", options, true);
    OvUtil_Json_ObjectEnd(params, sizeof(params));
    Ov_JsonRpc_SendRequest(endpoint, start ? "sensor.start" : "sensor.stop", params, nullptr);
}

void prv_simctl_request_sensor(OvJsonRpcContext *endpoint, int16_t type, int16_t subtype,
                               const uint8_t *payload, uint32_t length) {
    if (subtype != 0 && subtype != 1) return;
    bool start = subtype == 0;
    char options[64] = "{}";
    if (start && prv_simctl_is_motion(type)) {
        int32_t frequency = 0;
        if (length >= sizeof(frequency)) memcpy(&frequency, payload, sizeof(frequency));
        options[0] = '\0';
        OvUtil_Json_ObjectBegin(options, sizeof(options), nullptr, false);
        OvUtil_Json_AppendInt(options, sizeof(options), "frequency", frequency, false);
        OvUtil_Json_ObjectEnd(options, sizeof(options));
    }
    prv_simctl_send_sensor_request(endpoint, prv_simctl_sensor_name(type), options, start);
}

// The client's result for an "appcomm.file" request: the file has reached the phone.
void prv_simctl_file_delivered(OvJsonRpcContext *endpoint, int32_t id, const char *result,
                               uint32_t length, int32_t file_id) {
    (void)endpoint;
    (void)id;
    (void)result;
    (void)length;
    Ov_AppFileTransferOutgoing_NotifyApplication(file_id, 2);
}

void prv_simctl_request_appcomm_file(OvJsonRpcContext *endpoint, sOvSimCtlAppCommFile *file) {
    char *params = (char *)calloc(1, kFileParamsSize);
    if (!params) {
        OV_LOGE("appcomm.file: out of memory");
        return;
    }
    OvUtil_Json_ObjectBegin(params, kFileParamsSize, nullptr, false);
    bool described =
        prv_simctl_write_app(params, kFileParamsSize, "app", (uint32_t)file->app_id, false);
    bool fits =
        OvUtil_Json_AppendString(params, kFileParamsSize, "path", file->host_path, true) &&
        OvUtil_Json_AppendString(params, kFileParamsSize, "filename", file->file_name, true) &&
        OvUtil_Json_ObjectEnd(params, kFileParamsSize);
    if (!described || !fits) {
        OV_LOGE("appcomm.file: file %d of app %d cannot be described", file->file_id, file->app_id);
        free(params);
        return;
    }
    Ov_AppFileTransferOutgoing_NotifyApplication(file->file_id, 1);
    prv_simctl_send_request_expecting(endpoint, "appcomm.file", params, prv_simctl_file_delivered,
                                      file->file_id);
    free(params);
}

// A message from the app to its companion: handed to the client as Base64.
void prv_simctl_request_appcomm_message(OvJsonRpcContext *endpoint, const uint8_t *payload,
                                        uint32_t length) {
    sOvAppCommDataMsg message = {};
    memcpy(&message, payload, length < sizeof(message) ? length : sizeof(message));
    int32_t handle = message.data_handle;
    sOvAppDataSize size = {};
    uint8_t *bytes = nullptr;
    char *params = nullptr;
    uint32_t total = 0;
    uint32_t count = 0;
    bool sent = false;
    if (Ov_AppData_GetSize(handle, &size) != kov_ok) {
        OV_LOGE("appcomm.messaging.message: no message object");
        goto done;
    }
    total = size.count * size.element_size;
    bytes = (uint8_t *)malloc(total ? total : 1);
    if (!bytes || Ov_AppData_Read(handle, 0, bytes, total, &count) != kov_ok || count != total) {
        OV_LOGE("appcomm.messaging.message: the message of %u bytes cannot be read", total);
        goto done;
    }
    {
        uint32_t encoded = 4 * ((total + 2) / 3);
        uint32_t params_size = encoded + 16;
        char *text = (char *)calloc(1, encoded + 1);
        params = (char *)calloc(1, params_size);
        size_t added = 0;
        if (!text || !params ||
            (total && OvUtil_Base64_Append(text, encoded + 1, text, &added, bytes, total) != 0)) {
            OV_LOGE("appcomm.messaging.message: the message of %u bytes cannot be encoded", total);
            free(text);
            goto done;
        }
        OvUtil_Json_ObjectBegin(params, params_size, nullptr, false);
        bool fits = OvUtil_Json_AppendString(params, params_size, "payload", text, false) &&
                    OvUtil_Json_ObjectEnd(params, params_size);
        free(text);
        if (!fits) goto done;
        Ov_JsonRpc_SendRequest(endpoint, "appcomm.messaging.message", params, nullptr);
        sent = true;
    }
done:
    Ov_AppData_Delete(handle);
    free(bytes);
    free(params);
    (void)sent;
    // The app may send its next message whether or not this one could be passed on.
    Ov_AppComm_MessageSent();
}

} // namespace

bool prv_simctl_write_app(char *buffer, uint32_t size, const char *name, uint32_t app_id,
                          bool comma) {
    OvUuid uuid;
    uint64_t build_id = 0;
    char app_name[kOvAppmgrNameSize] = "";
    if (Ovsys_Appmgr_GetAppUuid(app_id, &uuid) != kov_ok) return false;
    if (Ovsys_Appmgr_GetBuildId(app_id, &build_id) != kov_ok) return false;
    uint32_t name_status = Ovsys_Appmgr_GetName(app_id, app_name);
    if (name_status != kov_ok && name_status != kAppmgrNotFound) return false;
    char uuid_text[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&uuid, uuid_text);
    char build_text[17];
    snprintf(build_text, sizeof(build_text), "%016llX", (unsigned long long)build_id);

    size_t before = strlen(buffer);
    bool fits =
        OvUtil_Json_ObjectBegin(buffer, size, name, comma) &&
        OvUtil_Json_AppendString(buffer, size, "uuid", uuid_text, false) &&
        OvUtil_Json_AppendString(buffer, size, "buildID", build_text, true) &&
        (name_status != kov_ok || OvUtil_Json_AppendString(buffer, size, "name", app_name, true)) &&
        OvUtil_Json_ObjectEnd(buffer, size);
    if (!fits) buffer[before] = '\0';
    return fits;
}

void prv_simctl_notify_devbridge_status(OvJsonRpcContext *endpoint) {
    int32_t state = 0;
    Ovpub_DeveloperBridge_GetState(&state);
    const char *name = prv_simctl_devbridge_name(state);
    // The Wi-Fi states of the watch never occur on the desktop.
    OV_ASSERT_FATAL(name != nullptr);
    char params[kStatusParamsSize] = "";
    OvUtil_Json_ObjectBegin(params, sizeof(params), nullptr, false);
    OvUtil_Json_AppendString(params, sizeof(params), "status", name, false);
    if (state == -1) {
        uint16_t code = 0;
        Ovpub_DeveloperBridge_GetLastCloseCode(&code);
        OvUtil_Json_AppendInt(params, sizeof(params), "closeCode", code, true);
    }
    OvUtil_Json_ObjectEnd(params, sizeof(params));
    Ov_JsonRpc_SendNotification(endpoint, "devbridge.status", params);
}

void prv_simctl_notify_display_status(OvJsonRpcContext *endpoint) {
    uint8_t aod = 0;
    OV_ASSERT_FATAL(Ovpub_WM_GetAodState(&aod) == kov_ok);
    uint8_t brightness = Ov_Display_GetBrightnessSetting();
    char params[kStatusParamsSize] = "";
    OvUtil_Json_ObjectBegin(params, sizeof(params), nullptr, false);
    OvUtil_Json_AppendBool(params, sizeof(params), "on", Ov_ServiceDisplay_IsDisplayOn(), false);
    OvUtil_Json_AppendBool(params, sizeof(params), "aodActive", aod != 0, true);
    OvUtil_Json_AppendBool(params, sizeof(params), "stayOn", Ov_ServiceDisplay_GetKeepOn(), true);
    if (brightness == kBrightnessAuto) {
        OvUtil_Json_AppendString(params, sizeof(params), "brightness", "auto", true);
    } else {
        OvUtil_Json_AppendDouble(params, sizeof(params), "brightness", true, brightness / 100.0);
    }
    OvUtil_Json_ObjectEnd(params, sizeof(params));
    Ov_JsonRpc_SendNotification(endpoint, "display.status", params);
}

void prv_simctl_dispatch_notification(OvJsonRpcContext *endpoint, int16_t type, int16_t subtype,
                                      const uint8_t *payload, uint32_t length) {
    switch (type) {
    case kov_msg_altimeter:
    case kov_msg_hrm:
    case kov_msg_gyroscope:
    case kov_msg_offwrist:
    case kov_msg_orientation:
    case kov_msg_accelerometer:
    case kov_msg_gps:
        prv_simctl_request_sensor(endpoint, type, subtype, payload, length);
        break;
    case kov_msg_launcher:
        prv_simctl_notify_app_state(endpoint, subtype, payload, length);
        break;
    case kov_msg_appmgr:
        prv_simctl_notify_app_event(endpoint, subtype, payload, length);
        break;
    case kov_msg_display:
        prv_simctl_notify_display_status(endpoint);
        break;
    case kov_msg_wm:
        if (subtype == 20 || subtype == 21) prv_simctl_notify_display_status(endpoint);
        break;
    case kov_msg_devbridge:
        prv_simctl_notify_devbridge_status(endpoint);
        break;
    case kov_msg_companion:
        if (subtype == kOvSimCtlAppCommFileSubtype && length >= sizeof(uint64_t)) {
            uint64_t pointer = 0;
            memcpy(&pointer, payload, sizeof(pointer));
            sOvSimCtlAppCommFile *file = (sOvSimCtlAppCommFile *)(uintptr_t)pointer;
            prv_simctl_request_appcomm_file(endpoint, file);
            free(file);
        } else if (subtype == kOvAppCommMessage) {
            prv_simctl_request_appcomm_message(endpoint, payload, length);
        }
        break;
    default:
        break;
    }
}

void prv_simctl_drop_notification(int16_t type, int16_t subtype, const uint8_t *payload,
                                  uint32_t length) {
    if (type == kov_msg_companion && subtype == kOvSimCtlAppCommFileSubtype &&
        length >= sizeof(uint64_t)) {
        uint64_t pointer = 0;
        memcpy(&pointer, payload, sizeof(pointer));
        free((void *)(uintptr_t)pointer);
    }
}

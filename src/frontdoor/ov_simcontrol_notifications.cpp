// Simulator-control notifications and outgoing requests: what the client is told on the
// simulator's own initiative (developer bridge, display and app status; sensor start and stop;
// files and companion messages from the app).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_simcontrol_private.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_display.h"
#include "services/ov_service_display.h"
#include "util/ovutil_base64.h"
#include "util/ovutil_json_writer.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_queue.h"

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

// Sends the params the writer holds as a notification, or as a request when asked; params that
// did not fit are reported and not sent.
void prv_simctl_send_params(OvJsonRpcContext *endpoint, const char *method, sOvJsonWriter *params,
                            bool request) {
    const char *text = OvUtil_JsonWriter_Finish(params, method);
    if (!text) return;
    if (request) {
        Ov_JsonRpc_SendRequest(endpoint, method, text, nullptr);
    } else {
        Ov_JsonRpc_SendNotification(endpoint, method, text);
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
        char object[kAppObjectSize];
        sOvJsonWriter out;
        OvUtil_JsonWriter_Start(&out, object, sizeof(object));
        if (!prv_simctl_write_app(&out, nullptr, app_id, false) ||
            !OvUtil_JsonWriter_Finish(&out, "app.status")) {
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
    char params[kAppParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof(params));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Raw(&out, "app", g_last_started_app, false);
    OvUtil_JsonWriter_String(&out, "status", status, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_simctl_send_params(endpoint, "app.status", &out, false);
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
    char params[kAppParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof(params));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "status", status, false);
    // The app may be gone already when a removal is reported late; it is then not announced
    // rather than described wrongly.
    OvUuid uuid = Ov_Vos_MsgPayload<OvAppEvent>(payload, length).uuid;
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok ||
        !prv_simctl_write_app(&out, "app", app_id, true)) {
        OV_LOGE("app.status %s: the app cannot be described", status);
        return;
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_simctl_send_params(endpoint, "app.status", &out, false);
}

void prv_simctl_send_sensor_request(OvJsonRpcContext *endpoint, const char *sensor,
                                    const char *options, bool start) {
    char params[kSensorParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof(params));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "sensor", sensor, false);
    OvUtil_JsonWriter_Raw(&out, "options", options, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_simctl_send_params(endpoint, start ? "sensor.start" : "sensor.stop", &out, true);
}

void prv_simctl_request_sensor(OvJsonRpcContext *endpoint, int16_t type, int16_t subtype,
                               const uint8_t *payload, uint32_t length) {
    if (subtype != 0 && subtype != 1) return;
    bool start = subtype == 0;
    char options[64];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, options, sizeof(options));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    if (start && prv_simctl_is_motion(type)) {
        int32_t frequency = 0;
        if (length >= sizeof(frequency)) memcpy(&frequency, payload, sizeof(frequency));
        OvUtil_JsonWriter_Int(&out, "frequency", frequency, false);
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "sensor options");
    if (!text) return;
    prv_simctl_send_sensor_request(endpoint, prv_simctl_sensor_name(type), text, start);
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
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, kFileParamsSize);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    bool described = prv_simctl_write_app(&out, "app", (uint32_t)file->app_id, false);
    OvUtil_JsonWriter_String(&out, "path", file->host_path, true);
    OvUtil_JsonWriter_String(&out, "filename", file->file_name, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    if (!described || !OvUtil_JsonWriter_Finish(&out, "appcomm.file")) {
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
        sOvJsonWriter out;
        OvUtil_JsonWriter_Start(&out, params, params_size);
        OvUtil_JsonWriter_Object(&out, nullptr, false);
        OvUtil_JsonWriter_String(&out, "payload", text, false);
        OvUtil_JsonWriter_ObjectEnd(&out);
        free(text);
        if (!OvUtil_JsonWriter_Finish(&out, "appcomm.messaging.message")) goto done;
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

bool prv_simctl_write_app(sOvJsonWriter *out, const char *name, uint32_t app_id, bool comma) {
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

    OvUtil_JsonWriter_Object(out, name, comma);
    OvUtil_JsonWriter_String(out, "uuid", uuid_text, false);
    OvUtil_JsonWriter_String(out, "buildID", build_text, true);
    if (name_status == kov_ok) OvUtil_JsonWriter_String(out, "name", app_name, true);
    OvUtil_JsonWriter_ObjectEnd(out);
    return true;
}

void prv_simctl_notify_devbridge_status(OvJsonRpcContext *endpoint) {
    int32_t state = 0;
    Ovpub_DeveloperBridge_GetState(&state);
    const char *name = prv_simctl_devbridge_name(state);
    // The Wi-Fi states of the watch never occur on the desktop.
    OV_ASSERT_FATAL(name != nullptr);
    char params[kStatusParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof(params));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "status", name, false);
    if (state == -1) {
        uint16_t code = 0;
        Ovpub_DeveloperBridge_GetLastCloseCode(&code);
        OvUtil_JsonWriter_Int(&out, "closeCode", code, true);
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_simctl_send_params(endpoint, "devbridge.status", &out, false);
}

void prv_simctl_notify_display_status(OvJsonRpcContext *endpoint) {
    uint8_t aod = 0;
    OV_ASSERT_FATAL(Ovpub_WM_GetAodState(&aod) == kov_ok);
    uint8_t brightness = Ov_Display_GetBrightnessSetting();
    char params[kStatusParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof(params));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Bool(&out, "on", Ov_ServiceDisplay_IsDisplayOn(), false);
    OvUtil_JsonWriter_Bool(&out, "aodActive", aod != 0, true);
    OvUtil_JsonWriter_Bool(&out, "stayOn", Ov_ServiceDisplay_GetKeepOn(), true);
    if (brightness == kBrightnessAuto) {
        OvUtil_JsonWriter_String(&out, "brightness", "auto", true);
    } else {
        OvUtil_JsonWriter_Double(&out, "brightness", brightness / 100.0, true);
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_simctl_send_params(endpoint, "display.status", &out, false);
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

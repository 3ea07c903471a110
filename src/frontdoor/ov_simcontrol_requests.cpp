// Simulator-control requests: what the control client may ask, with the validation of its
// params and the reply.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_simcontrol_private.h"
#include "frontdoor/ov_simcontrol_server_private.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "host/ov_websocket.h"
#include "host/sim/ov_drivers_button.h"
#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_user_profile.h"
#include "host/sim/ov_sim_user_settings.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/ovsys_goals.h"
#include "services/settings/ov_system_settings.h"
#include "util/ovutil_base64.h"
#include "util/ovutil_json.h"
#include "util/ovutil_json_writer.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/ovutil_path.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int32_t kAppError = 1; // a request the simulator cannot carry out in its state
constexpr uint32_t kNumberSize = 32;
constexpr uint32_t kInitializeResultSize = 512;
// Room for the app object of every app the watch can hold (ids 1 to 126).
constexpr uint32_t kAppsStatusSize = 127 * 320 + 64;
constexpr uint32_t kDevBridgeUriSize = 256;
constexpr uint32_t kAuthorizationSize = 1024;
// How long a touch waits for the GUI thread to take the samples before it: far beyond a frame
// on a loaded machine, short of what a caller waits for an answer while an app does not answer
// the window manager.
constexpr uint32_t kTouchRoomWaitMs = 10000;

typedef int32_t (*tOvSimCtlHandler)(OvJsonRpcContext *endpoint, const char *id, const char *params);
typedef int32_t (*tOvSimCtlAppHandler)(OvJsonRpcContext *endpoint, const char *id,
                                       const char *params, uint32_t app_id);

struct sOvSimCtlMethod {
    const char *name;
    tOvSimCtlHandler handler;
};

int32_t prv_simctl_reply_null(OvJsonRpcContext *endpoint, const char *id) {
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}

int32_t prv_simctl_error(OvJsonRpcContext *endpoint, const char *id, const char *message) {
    Ov_JsonRpc_SendError(endpoint, id, kov_jsonrpc_invalid_params, message, nullptr);
    return 0;
}

// A field that must be "true" or "false": 1, 0, or -1 for any other text.
int prv_simctl_bool(const char *text) {
    if (strcmp(text, "true") == 0) return 1;
    if (strcmp(text, "false") == 0) return 0;
    return -1;
}

// -- "initialize"

int32_t prv_simctl_initialize(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    if (!params) return kov_jsonrpc_invalid_params;
    char result[kInitializeResultSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, sizeof(result));
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Object(&out, "displayDimensions", false);
    OvUtil_JsonWriter_Int(&out, "w", 300, false);
    OvUtil_JsonWriter_Int(&out, "h", 300, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    OvUtil_JsonWriter_Object(&out, "capabilities", true);
    OvUtil_JsonWriter_Object(&out, "protocol", false);
    OvUtil_JsonWriter_Int(&out, "maxMessageSize", (int32_t)kOvWebSocketMaxMessage, false);
    OvUtil_JsonWriter_ObjectEnd(&out);
    OvUtil_JsonWriter_Object(&out, "display", true);
    OvUtil_JsonWriter_String(&out, "imageFormat", "ARGB8888", false);
    OvUtil_JsonWriter_Bool(&out, "variableBrightness", true, true);
    OvUtil_JsonWriter_Bool(&out, "onOff", true, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    for (const char *sensor :
         {"gps", "barometer", "accelerometer", "gyroscope", "orientation", "hrm", "bodypresence"}) {
        OvUtil_JsonWriter_Bool(&out, sensor, true, true);
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "initialize");
    if (!text) return kov_jsonrpc_internal_error;
    // The answer goes out before the first frame, so a client sees its result first.
    Ov_JsonRpc_SendResult(endpoint, id, text);
    Ov_SimControl_SetInitialized();
    prv_simctl_notify_devbridge_status(endpoint);
    prv_simctl_notify_display_status(endpoint);
    return 0;
}

// -- "devbridge.connect"

int32_t prv_simctl_devbridge_connect(OvJsonRpcContext *endpoint, const char *id,
                                     const char *params) {
    char uri[kDevBridgeUriSize];
    char authorization[kAuthorizationSize];
    int uri_status = params ? OvUtil_Json_GetValue(params, "uri", -1, uri, sizeof(uri)) : -4;
    int auth_status = params ? OvUtil_Json_GetValue(params, "authorization", -1, authorization,
                                                    sizeof(authorization))
                             : -4;
    // A value given but too long is refused, not silently left out.
    if (uri_status == -1) return kov_jsonrpc_internal_error;
    if (auth_status == -1) return kov_jsonrpc_invalid_params;
    // A bridge that is connecting already keeps its URL and token: nothing changes.
    int32_t state = 0;
    Ovpub_DeveloperBridge_GetState(&state);
    if (state > 0) {
        Ov_JsonRpc_SendError(endpoint, id, kAppError,
                             "Developer bridge already connecting - can't connect again", nullptr);
        return 0;
    }
    if (uri_status == 0 && Ovpub_DeveloperBridge_SetUrl(uri) != kov_ok)
        return kov_jsonrpc_internal_error;
    if (auth_status == 0) Ov_WebSocket_SetAuthorization(authorization);
    uint32_t status = Ovpub_DeveloperBridge_Connect();
    if (status == kov_ok) return prv_simctl_reply_null(endpoint, id);
    return status == kov_invalid_param ? kov_jsonrpc_invalid_params : kov_jsonrpc_internal_error;
}

// -- "input.touch" and "input.button"

int32_t prv_simctl_input_touch(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char state[16], location[32], x[16], y[16];
    if (!prv_simctl_get_text(params, "state", -1, state, sizeof(state)))
        return prv_simctl_error(endpoint, id, "State field missing or too long");
    uint32_t kind;
    if (strcmp(state, "up") == 0) {
        kind = kOvWmTouchUp;
    } else if (strcmp(state, "down") == 0) {
        kind = kOvWmTouchDown;
    } else if (strcmp(state, "move") == 0) {
        kind = kOvWmTouchMove;
    } else {
        return kov_jsonrpc_internal_error;
    }
    if (!prv_simctl_get_text(params, "location", -1, location, sizeof(location)))
        return prv_simctl_error(endpoint, id, "Location field missing or too long");
    if (!prv_simctl_get_text(location, "x", -1, x, sizeof(x)))
        return prv_simctl_error(endpoint, id, "Location x field missing or too long");
    if (!prv_simctl_get_text(location, "y", -1, y, sizeof(y)))
        return prv_simctl_error(endpoint, id, "Location y field missing or too long");
    // The touch is timed as it arrived, and waits for the samples before it to be taken: a
    // gesture comes out the same however the GUI thread's pace on a loaded machine groups them,
    // and however long this thread took to get round to it.
    uint32_t arrived = prv_simctl_request_arrived_ms();
    if (Ov_WM_WaitTouchRoom(kind, kTouchRoomWaitMs) != kov_ok)
        OV_LOGW("Touch %s merged with the samples before it: none was taken in %u ms", state,
                (unsigned)kTouchRoomWaitMs);
    Ov_WM_InjectTouch(kind, (int16_t)(uint16_t)atoi(x), (int16_t)(uint16_t)atoi(y), arrived);
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_input_button(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char button[16], pressed[6];
    if (!prv_simctl_get_text(params, "button", -1, button, sizeof(button)))
        return prv_simctl_error(endpoint, id, "Button field missing or too long");
    if (!prv_simctl_get_text(params, "pressed", -1, pressed, sizeof(pressed)))
        return prv_simctl_error(endpoint, id, "Pressed field missing or too long");
    if (strcmp(button, "back") != 0)
        return prv_simctl_error(endpoint, id, "Invalid button identifier");
    int down = prv_simctl_bool(pressed);
    if (down < 0) return prv_simctl_error(endpoint, id, "Invalid pressed state");
    Ov_Drivers_Button_SetPressed(1, (uint8_t)down);
    return prv_simctl_reply_null(endpoint, id);
}

// -- apps

// The app named by "app" {"uuid", "buildID"} must be installed with that build.
int32_t prv_simctl_handle_app_request(OvJsonRpcContext *endpoint, const char *id,
                                      const char *params, tOvSimCtlAppHandler handler) {
    char app[128], uuid_text[64], build_text[32];
    if (!prv_simctl_get_text(params, "app", -1, app, sizeof(app)))
        return prv_simctl_error(endpoint, id, "App field missing or too long");
    if (!prv_simctl_get_text(app, "uuid", -1, uuid_text, sizeof(uuid_text)))
        return prv_simctl_error(endpoint, id, "App uuid field missing or too long");
    OvUuid uuid;
    if (!OvUtil_Uuid_FromString(uuid_text, &uuid))
        return prv_simctl_error(endpoint, id, "App uuid field invalid");
    uint32_t app_id = kOvAppIdNone;
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok)
        return prv_simctl_error(endpoint, id, "Request to control app not installed in simulator");
    if (!prv_simctl_get_text(app, "buildID", -1, build_text, sizeof(build_text)))
        return prv_simctl_error(endpoint, id, "App buildID missing or too long");
    // Hexadecimal digits only: no sign, blank or "0x" that strtoull would also take.
    bool hex = build_text[0] != '\0';
    for (const char *c = build_text; *c; c++) hex = hex && isxdigit((unsigned char)*c);
    errno = 0;
    unsigned long long build = hex ? strtoull(build_text, nullptr, 16) : 0;
    if (!hex || errno == ERANGE) return prv_simctl_error(endpoint, id, "App buildID invalid");
    uint64_t installed = 0;
    if (Ovsys_Appmgr_GetBuildId(app_id, &installed) != kov_ok) return kov_jsonrpc_internal_error;
    if (installed != (uint64_t)build)
        return prv_simctl_error(endpoint, id,
                                "Request to control app with build ID different than installed "
                                "version");
    return handler(endpoint, id, params, app_id);
}

int32_t prv_simctl_app_start_for(OvJsonRpcContext *endpoint, const char *id, const char *params,
                                 uint32_t app_id) {
    (void)params;
    Ov_ServiceDisplay_Poke();
    if (Ov_Gui_Launcher_LaunchInFront(app_id, kOvLaunchSourceSimControl, 0, nullptr,
                                      kOvExitReasonRequested, false) != kov_ok)
        return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_app_stop_for(OvJsonRpcContext *endpoint, const char *id, const char *params,
                                uint32_t app_id) {
    (void)params;
    if (Ov_Gui_Launcher_GetForegroundAppId() != app_id) {
        Ov_JsonRpc_SendError(endpoint, id, kAppError, "Request to stop app not currently running",
                             nullptr);
        return 0;
    }
    Ov_Gui_Launcher_RequestAppExit(app_id, kOvExitReasonRequested);
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_app_uninstall_for(OvJsonRpcContext *endpoint, const char *id, const char *params,
                                     uint32_t app_id) {
    (void)params;
    if (Ov_Gui_Launcher_GetForegroundAppId() == app_id)
        Ov_Gui_Launcher_RequestAppExit(app_id, kOvExitReasonRequested);
    // An install that runs holds "PkgMgr" for all of its steps: the removal waits for it rather
    // than taking the app from under it.
    Ovsys_PkgMgr_Lock();
    eOvStatus status = Ovsys_Appmgr_RemoveApp(app_id);
    Ovsys_PkgMgr_Unlock();
    if (status != kov_ok) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_internal_error,
                               "App %u cannot be removed (error %d)", (unsigned)app_id,
                               (int)status);
        return 0;
    }
    Ovsys_Appmgr_NotifyAppListChanged();
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_app_start(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    return prv_simctl_handle_app_request(endpoint, id, params, prv_simctl_app_start_for);
}

int32_t prv_simctl_app_stop(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    return prv_simctl_handle_app_request(endpoint, id, params, prv_simctl_app_stop_for);
}

int32_t prv_simctl_app_uninstall(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    return prv_simctl_handle_app_request(endpoint, id, params, prv_simctl_app_uninstall_for);
}

int32_t prv_simctl_apps_status(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    (void)params;
    char *result = (char *)malloc(kAppsStatusSize);
    if (!result) return kov_jsonrpc_internal_error;
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, kAppsStatusSize);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Array(&out, "apps", false);
    uint32_t app_id = 0;
    uint32_t status = Ovsys_Appmgr_GetFirstRegisteredApp(&app_id);
    bool described = true;
    bool first = true;
    while (described && OvUtil_JsonWriter_Ok(&out) && status == kov_ok) {
        uint8_t builtin = 1;
        if (Ovsys_Appmgr_IsBuiltin(app_id, &builtin) == kov_ok && !builtin) {
            described = prv_simctl_write_app(&out, nullptr, app_id, !first);
            first = false;
        }
        uint32_t next = 0;
        status = Ovsys_Appmgr_GetNextRegisteredApp(app_id, &next);
        app_id = next;
    }
    described = described && status == kOvAppmgrNotInstalled;
    OvUtil_JsonWriter_ArrayEnd(&out);
    uint32_t foreground = Ov_Gui_Launcher_GetForegroundAppId();
    if (described && foreground >= 1 && foreground <= kOvAppIdSystemLast)
        described = prv_simctl_write_app(&out, "foreground", foreground, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = described ? OvUtil_JsonWriter_Finish(&out, "apps.status") : nullptr;
    if (text) Ov_JsonRpc_SendResult(endpoint, id, text);
    free(result);
    return text ? 0 : kov_jsonrpc_internal_error;
}

// -- activity, goals, profile

struct sOvSimCtlActivity {
    double distance, calories, steps, elevation, active_minutes;
};

bool prv_simctl_read_activity(OvJsonRpcContext *endpoint, const char *id, const char *params,
                              const char *key, const char *missing, sOvSimCtlActivity *out) {
    char object[256];
    if (!prv_simctl_get_text(params, key, -1, object, sizeof(object))) {
        prv_simctl_error(endpoint, id, missing);
        return false;
    }
    return prv_simctl_get_number(endpoint, id, object, "distance", -1, &out->distance) &&
           prv_simctl_get_number(endpoint, id, object, "calories", -1, &out->calories) &&
           prv_simctl_get_number(endpoint, id, object, "steps", -1, &out->steps) &&
           prv_simctl_get_number(endpoint, id, object, "elevationGain", -1, &out->elevation) &&
           prv_simctl_get_number(endpoint, id, object, "activeMinutes", -1, &out->active_minutes);
}

int32_t prv_simctl_user_activity(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    // Every field is read before anything changes.
    sOvSimCtlActivity local, adjusted, goals;
    if (!prv_simctl_read_activity(endpoint, id, params, "local", "Local field missing or too long",
                                  &local) ||
        !prv_simctl_read_activity(endpoint, id, params, "adjusted",
                                  "Adjusted field missing or too long", &adjusted) ||
        !prv_simctl_read_activity(endpoint, id, params, "goals", "Goals field missing or too long",
                                  &goals)) {
        return 0;
    }
    Ov_Activity_SetLocalDistance((int32_t)prv_simctl_low_bits(local.distance * 1000));
    Ov_Activity_SetLocalCalories((int16_t)prv_simctl_low_bits(local.calories));
    Ov_Activity_SetLocalSteps((int32_t)prv_simctl_low_bits(local.steps));
    Ov_Activity_SetLocalElevationGain((uint16_t)prv_simctl_low_bits(local.elevation * 10));
    Ov_Activity_SetLocalActiveMinutes((uint16_t)prv_simctl_low_bits(local.active_minutes));
    Ov_Activity_SetAdjustedDistance((int32_t)prv_simctl_low_bits(adjusted.distance * 1000));
    Ov_Activity_SetAdjustedCalories((int16_t)prv_simctl_low_bits(adjusted.calories));
    Ov_Activity_SetAdjustedSteps((int32_t)prv_simctl_low_bits(adjusted.steps));
    Ov_Activity_SetAdjustedElevationGain((uint16_t)prv_simctl_low_bits(adjusted.elevation * 10));
    Ov_Activity_SetAdjustedActiveMinutes((uint16_t)prv_simctl_low_bits(adjusted.active_minutes));

    uint32_t bmr = Ov_UserProfile_GetBmr();
    if (bmr == 0) bmr = 1;
    OvGoalRecord record = {};
    record.goals[0].target = prv_simctl_low_bits(goals.steps);
    // Rounded up: apps read the target back as target × rate / 100000 cut to whole kilocalories,
    // which then gives the value sent for every 16-bit rate.
    record.goals[1].target = prv_simctl_low_bits(std::ceil(goals.calories * 100000.0 / bmr));
    record.goals[2].target = prv_simctl_low_bits(goals.distance * 1000);
    record.goals[3].target = prv_simctl_low_bits(goals.elevation * 10);
    record.goals[4].target = prv_simctl_low_bits(goals.active_minutes);
    for (OvGoal &goal : record.goals) goal.state = kOvGoalActive;
    Ovsys_Goals_SetGoals(&record, kOvGoalMaskAll);
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_primary_goal(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    static const char *const kGoals[] = {"steps", "calories", "distance", "elevationGain",
                                         "activeMinutes"};
    char goal[32];
    if (!prv_simctl_get_text(params, "primaryGoal", -1, goal, sizeof(goal)))
        return prv_simctl_error(endpoint, id, "primaryGoal field missing");
    for (uint32_t index = 0; index < 5; index++) {
        if (strcmp(goal, kGoals[index]) == 0) {
            Ovsys_Goals_SetPrimaryGoal(index);
            return prv_simctl_reply_null(endpoint, id);
        }
    }
    Ov_JsonRpc_SendError(endpoint, id, kov_jsonrpc_parse_error, "Primary Goal invalid value",
                         nullptr);
    return 0;
}

int32_t prv_simctl_user_profile(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    double age, height, weight, resting, bmr, walk, run;
    if (!prv_simctl_get_number(endpoint, id, params, "age", -1, &age) ||
        !prv_simctl_get_number(endpoint, id, params, "height", -1, &height) ||
        !prv_simctl_get_number(endpoint, id, params, "weight", -1, &weight) ||
        !prv_simctl_get_number(endpoint, id, params, "restingHeartRate", -1, &resting) ||
        !prv_simctl_get_number(endpoint, id, params, "bmr", -1, &bmr) ||
        !prv_simctl_get_number(endpoint, id, params, "walk", -1, &walk) ||
        !prv_simctl_get_number(endpoint, id, params, "run", -1, &run)) {
        return 0;
    }
    char gender_text[8];
    if (!prv_simctl_get_text(params, "gender", -1, gender_text, sizeof(gender_text)))
        return prv_simctl_error(endpoint, id, "Gender field missing or too long");
    uint32_t gender;
    if (strcmp(gender_text, "male") == 0) {
        gender = 0;
    } else if (strcmp(gender_text, "female") == 0) {
        gender = 1;
    } else {
        return prv_simctl_error(endpoint, id, "Gender field invalid");
    }
    sOvHeartRateZones zones = {};
    double a, b, c = 0;
    char probe[kNumberSize];
    if (prv_simctl_get_text(params, "fatBurn", -1, probe, sizeof(probe))) {
        if (!prv_simctl_get_number(endpoint, id, params, "fatBurn", -1, &a) ||
            !prv_simctl_get_number(endpoint, id, params, "cardio", -1, &b) ||
            !prv_simctl_get_number(endpoint, id, params, "peak", -1, &c))
            return 0;
        zones = {(uint8_t)prv_simctl_low_bits(a), (uint8_t)prv_simctl_low_bits(b),
                 (uint8_t)prv_simctl_low_bits(c), 0, 0};
    } else {
        if (!prv_simctl_get_number(endpoint, id, params, "custom", -1, &a) ||
            !prv_simctl_get_number(endpoint, id, params, "aboveCustom", -1, &b))
            return 0;
        zones = {(uint8_t)prv_simctl_low_bits(a), (uint8_t)prv_simctl_low_bits(b), 0,
                 kOvHeartRateZoneNoZone3, 0};
    }

    // Every field has been read: apply them in their order.
    uint32_t old_rate = Ov_UserProfile_GetBmr();
    Ov_UserProfile_SetAge(prv_simctl_low_bits(age) & 0xFF);
    Ov_UserProfile_SetHeight(prv_simctl_low_bits(height * 1000) & 0xFFFF);
    Ov_UserProfile_SetWeight(prv_simctl_low_bits(weight * 10) & 0xFFFF);
    Ov_UserProfile_SetRestingHeartRate(prv_simctl_low_bits(resting) & 0xFF);
    uint32_t new_rate = prv_simctl_low_bits(bmr * 10000 / 24 / 60) & 0xFFFF;
    Ov_UserProfile_SetBmr(new_rate);
    Ov_UserProfile_SetStrideWalk(prv_simctl_low_bits(walk * 1000) & 0xFFFF);
    Ov_UserProfile_SetStrideRun(prv_simctl_low_bits(run * 1000) & 0xFFFF);

    // The calories goal keeps its meaning in kilocalories under the new rate.
    uint64_t divisor = new_rate ? new_rate : 1;
    OvGoalRecord record = {};
    record.goals[1].target = (uint32_t)((uint64_t)Ovsys_Goals_GetTarget(1) * old_rate / divisor);
    record.goals[1].state = kOvGoalActive;
    Ovsys_Goals_SetGoals(&record, 1u << 1);

    Ov_UserProfile_SetGender(gender);
    Ov_HeartRate_SetZoneThresholds(&zones);
    return prv_simctl_reply_null(endpoint, id);
}

// -- user settings

struct sOvSimCtlSettingText {
    const char *text;
    int32_t value;
    int32_t also; // a pending value this text also agrees with, -1 for none
};

struct sOvSimCtlSettingKey {
    const char *key;
    uint16_t setting_id;
    sOvSimCtlSettingText texts[3];
};

const sOvSimCtlSettingKey kSettingKeys[] = {
    {"distance", 2, {{"us", 0, -1}, {"metric", 1, -1}, {nullptr, 0, -1}}},
    {"temperature", 2, {{"F", 0, -1}, {"C", 1, -1}, {nullptr, 0, -1}}},
    {"speed", 2, {{"us", 0, -1}, {"metric", 1, -1}, {nullptr, 0, -1}}},
    {"height", 2, {{"us", 0, -1}, {"metric", 1, -1}, {nullptr, 0, -1}}},
    {"weight", 3, {{"us", 0, -1}, {"metric", 1, -1}, {nullptr, 0, -1}}},
    {"bodyWeight", 3, {{"us", 0, 2}, {"metric", 1, -1}, {"stone", 2, 0}}},
    {"volume", 4, {{"us", 0, -1}, {"metric", 1, -1}, {nullptr, 0, -1}}},
    {"airplaneModeEnabled", 22, {{"true", 1, -1}, {"false", 0, -1}, {nullptr, 0, -1}}},
    {"vibrationEnabled", 11, {{"true", 1, -1}, {"false", 0, -1}, {nullptr, 0, -1}}},
    {"firstDayOfWeek", 10, {{"0", 0, -1}, {"1", 1, -1}, {nullptr, 0, -1}}},
    {"clockDisplay", 5, {{"12h", 0, -1}, {"24h", 1, -1}, {nullptr, 0, -1}}},
};
constexpr uint16_t kSettingLanguage = 1;
constexpr uint32_t kMaxPendingSettings = sizeof(kSettingKeys) / sizeof(kSettingKeys[0]) + 1;

struct sOvSimCtlPendingSetting {
    const char *key;
    uint16_t setting_id;
    uint32_t size;
    uint32_t value;
};

bool prv_simctl_get_setting(OvJsonRpcContext *endpoint, const char *id, const char *params,
                            sOvSimCtlPendingSetting *list, uint32_t bound, uint32_t *count,
                            const sOvSimCtlSettingKey *key) {
    char text[32];
    if (!prv_simctl_get_text(params, key->key, -1, text, sizeof(text))) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params,
                               "Setting %s value missing or too long", key->key);
        return false;
    }
    const sOvSimCtlSettingText *match = nullptr;
    for (const sOvSimCtlSettingText &candidate : key->texts) {
        if (candidate.text && strcmp(candidate.text, text) == 0) match = &candidate;
    }
    if (!match) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params, "Setting %s value invalid",
                               key->key);
        return false;
    }
    for (uint32_t i = 0; i < *count; i++) {
        if (list[i].setting_id != key->setting_id) continue;
        if ((int32_t)list[i].value != match->value && (int32_t)list[i].value != match->also) {
            prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params,
                                   "Setting %s conflicts with %s", key->key, list[i].key);
            return false;
        }
        list[i].value = (uint32_t)match->value;
        return true;
    }
    if (*count >= bound) return false;
    list[(*count)++] = {key->key, key->setting_id, 4, (uint32_t)match->value};
    return true;
}

int32_t prv_simctl_user_settings(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    sOvSimCtlPendingSetting pending[kMaxPendingSettings];
    uint32_t count = 0;
    for (const sOvSimCtlSettingKey &key : kSettingKeys) {
        if (!prv_simctl_get_setting(endpoint, id, params, pending, kMaxPendingSettings, &count,
                                    &key))
            return 0;
    }
    char language[6];
    if (!prv_simctl_get_text(params, "language", -1, language, sizeof(language)))
        return prv_simctl_error(endpoint, id, "Language missing or too long");
    if (strlen(language) != 5 || language[2] != '-')
        return prv_simctl_error(endpoint, id, "Language must be in form xx-yy");
    for (char &c : language) c = (char)tolower((unsigned char)c);
    language[2] = '_';
    uint32_t packed = ((uint32_t)(uint8_t)language[0] << 24) |
                      ((uint32_t)(uint8_t)language[1] << 16) |
                      ((uint32_t)(uint8_t)language[3] << 8) | (uint32_t)(uint8_t)language[4];
    pending[count++] = {"language", kSettingLanguage, 4, packed};

    char pool_text[16];
    if (!prv_simctl_get_text(params, "poolLength", -1, pool_text, sizeof(pool_text)))
        return prv_simctl_error(endpoint, id, "poolLength missing or too long");
    char *end = nullptr;
    double pool = strtod(pool_text, &end);
    if (end == pool_text || *end != '\0' || !(pool >= 0 && pool <= 255))
        return prv_simctl_error(endpoint, id, "poolLength field not a valid and in-range number");

    // Everything has been checked: now the settings change.
    Ov_UserSettings_SetPoolLength((uint8_t)pool, 1, 0);
    for (uint32_t i = 0; i < count; i++) {
        if (OvSystemSettings_Put(pending[i].setting_id, &pending[i].value, pending[i].size) !=
            kov_ok)
            return kov_jsonrpc_internal_error;
    }
    return prv_simctl_reply_null(endpoint, id);
}

// -- display and power

int32_t prv_simctl_display_update(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char on[6];
    if (!prv_simctl_get_text(params, "on", -1, on, sizeof(on)))
        return prv_simctl_error(endpoint, id, "on field missing or too long");
    int value = prv_simctl_bool(on);
    if (value < 0) return prv_simctl_error(endpoint, id, "on field must be true or false");
    if (Ovsys_AppIdle_EnableDisplay(value == 1) != kov_ok) return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_power_update(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char level_text[16], state_text[16];
    if (!prv_simctl_get_text(params, "chargeLevel", -1, level_text, sizeof(level_text)))
        return prv_simctl_error(endpoint, id, "chargeLevel field missing or too long");
    if (!prv_simctl_get_text(params, "chargerState", -1, state_text, sizeof(state_text)))
        return prv_simctl_error(endpoint, id, "chargerState field missing or too long");
    char *end = nullptr;
    double level = strtod(level_text, &end);
    if (end == level_text || *end != '\0' || !std::isfinite(level))
        return prv_simctl_error(endpoint, id, "chargeLevel field not a valid number");
    // A level is a fraction of a full battery; anything else is refused before anything
    // changes.
    if (!(level >= 0.0 && level <= 1.0))
        return prv_simctl_error(endpoint, id, "chargeLevel field must be between 0 and 1");
    uint32_t state;
    if (strcmp(state_text, "disconnected") == 0) {
        state = 0;
    } else if (strcmp(state_text, "connected") == 0) {
        state = 1;
    } else if (strcmp(state_text, "charging") == 0) {
        state = 2;
    } else {
        return prv_simctl_error(endpoint, id, "chargerState field not a valid state");
    }
    if (Ov_Charger_SetState(state, state != 0) != kov_ok) return kov_jsonrpc_internal_error;
    // The percentage is cut to a whole number; the small bias keeps levels such as 0.29, whose
    // binary value lies just below, from losing a whole percent.
    if (Ov_Battery_SetLevel((uint32_t)(level * 100 + 1e-9)) != kov_ok)
        return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

// -- companion messaging and files

int32_t prv_simctl_appcomm_file_for(OvJsonRpcContext *endpoint, const char *id, const char *params,
                                    uint32_t app_id) {
    char name[65], path[256];
    if (!prv_simctl_get_text(params, "filename", -1, name, sizeof(name)))
        return prv_simctl_error(endpoint, id, "Name field missing or too long");
    if (!prv_simctl_get_text(params, "path", -1, path, sizeof(path)))
        return prv_simctl_error(endpoint, id, "Path field missing or too long");
    if (!OvUtil_Path_IsPlainName(name)) return kov_jsonrpc_invalid_params;
    // Only a regular file that the simulator may read is copied; the error names no host path.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, R_OK) != 0)
        return prv_simctl_error(endpoint, id, "Could not access provided path");
    char device_path[kOvVfsPathSize];
    if (snprintf(device_path, sizeof(device_path), "%s%d/%s/%s", "/system/approot/", (int)app_id,
                 "transfer", name) >= (int)sizeof(device_path))
        return kov_jsonrpc_internal_error;
    char host_path[kOvVfsPathSize] = "";
    uint16_t access_class = 0;
    Ov_Vfs_MapPathWithOverlay(device_path, host_path, &access_class);
    if (host_path[0] == '\0') return kov_jsonrpc_internal_error;
    if (OvUtil_File_CopyHost(path, host_path) != kov_ok) return kov_jsonrpc_internal_error;
    if (Ov_AppFileTransfer_FileReceived(device_path, app_id) != kov_ok)
        return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_appcomm_file(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    return prv_simctl_handle_app_request(endpoint, id, params, prv_simctl_appcomm_file_for);
}

int32_t prv_simctl_appcomm_status(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char status[16], error[16];
    if (!prv_simctl_get_text(params, "status", -1, status, sizeof(status)))
        return prv_simctl_error(endpoint, id, "Status field missing or too long");
    sOvAppCommTransportState state;
    if (strcmp(status, "open") == 0) {
        state = {2, 0};
    } else if (strcmp(status, "closed") == 0) {
        if (!prv_simctl_get_text(params, "error", -1, error, sizeof(error)))
            return prv_simctl_error(endpoint, id, "Error field missing or too long");
        if (strcmp(error, "connectionLost") == 0) {
            state = {3, 1};
        } else if (strcmp(error, "peerInitiated") == 0) {
            state = {0, 1};
        } else {
            return prv_simctl_error(endpoint, id, "Error field not valid");
        }
    } else {
        return prv_simctl_error(endpoint, id, "Status field must be 'open' or 'closed'");
    }
    if (Ov_AppComm_SetTransportState(&state) != kov_ok) return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

int32_t prv_simctl_appcomm_message(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    sOvAppCommTransportState state = {};
    Ov_AppComm_GetTransportState(0, &state);
    if (state.status != 2) {
        Ov_JsonRpc_SendError(endpoint, id, kAppError,
                             "Request to send message when transport not open", nullptr);
        return 0;
    }
    uint32_t size = params ? (uint32_t)strlen(params) + 1 : 1;
    char *payload = (char *)malloc(size);
    if (!payload) return kov_jsonrpc_internal_error;
    if (!prv_simctl_get_text(params, "payload", -1, payload, size)) {
        free(payload);
        return prv_simctl_error(endpoint, id, "Payload field missing");
    }
    uint32_t text_length = (uint32_t)strlen(payload);
    uint32_t length = OvUtil_Base64_DecodeInPlace(payload, text_length);
    // Text that is not Base64 would otherwise arrive as an empty message.
    if (length == 0 && text_length != 0) {
        free(payload);
        return kov_jsonrpc_invalid_params;
    }
    // An app still coming to the front already runs its script and may have opened its socket.
    uint32_t app_id = Ov_Gui_Launcher_GetForegroundAppId();
    if (app_id == kOvAppIdNone && Ov_Gui_Launcher_GetRunningAppId(0, &app_id) != kov_ok)
        app_id = kOvAppIdNone;
    eOvStatus status = Ov_AppComm_DeliverToApp(app_id, length, payload);
    free(payload);
    if (status != kov_ok) return kov_jsonrpc_internal_error;
    return prv_simctl_reply_null(endpoint, id);
}

const sOvSimCtlMethod kMethods[] = {
    {"initialize", prv_simctl_initialize},
    {"devbridge.connect", prv_simctl_devbridge_connect},
    {"input.touch", prv_simctl_input_touch},
    {"input.button", prv_simctl_input_button},
    {"app.start", prv_simctl_app_start},
    {"app.stop", prv_simctl_app_stop},
    {"app.uninstall", prv_simctl_app_uninstall},
    {"apps.status", prv_simctl_apps_status},
    {"useractivity.update", prv_simctl_user_activity},
    {"primarygoal.update", prv_simctl_primary_goal},
    {"userprofile.update", prv_simctl_user_profile},
    {"usersettings.update", prv_simctl_user_settings},
    {"display.update", prv_simctl_display_update},
    {"power.update", prv_simctl_power_update},
    {"appcomm.file", prv_simctl_appcomm_file},
    {"appcomm.messaging.status", prv_simctl_appcomm_status},
    {"appcomm.messaging.message", prv_simctl_appcomm_message},
    {"sensor.update", prv_simctl_sensor_update},
    {"music.update", prv_simctl_music_update},
};

} // namespace

bool prv_simctl_get_text(const char *text, const char *key, int32_t index, char *buffer,
                         uint32_t size) {
    if (!text || size == 0) return false;
    buffer[0] = '\0';
    return OvUtil_Json_GetValue(text, key, index, buffer, size) == 0;
}

bool prv_simctl_get_number(OvJsonRpcContext *endpoint, const char *id, const char *params,
                           const char *key, int32_t index, double *out_value) {
    char text[kNumberSize];
    if (!prv_simctl_get_text(params, key, index, text, sizeof(text))) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params,
                               "%s field missing, too long, or too few members", key);
        return false;
    }
    char *end = nullptr;
    double value = strtod(text, &end);
    // Infinities and NaN are no JSON numbers, and no field can hold them.
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params,
                               "%s field not a valid number", key);
        return false;
    }
    *out_value = value;
    return true;
}

void prv_simctl_reply_error(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                            const char *format, ...) {
    char message[160];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Ov_JsonRpc_SendError(endpoint, id, code, message, nullptr);
}

uint32_t prv_simctl_low_bits(double value) {
    if (!std::isfinite(value)) return 0;
    double whole = std::fmod(std::trunc(value), 4294967296.0);
    if (whole < 0) whole += 4294967296.0;
    return (uint32_t)whole;
}

int32_t prv_simctl_handle_request(OvJsonRpcContext *endpoint, const char *id, const char *method,
                                  const char *params, uint32_t params_length, void *user) {
    (void)params_length;
    (void)user;
    for (const sOvSimCtlMethod &entry : kMethods) {
        if (strcmp(entry.name, method) == 0) return entry.handler(endpoint, id, params);
    }
    OV_LOGD("Unknown request method: %s %s", method, params ? params : "");
    return kov_jsonrpc_method_not_found;
}

// The JavaScript app host: runs one JavaScript app on the app framework. Every framework
// callback runs behind a guard, so that a fatal engine error unwinds into the host, which marks
// the app crashed and asks the launcher to end it, while the rest of the system runs on.
#include "js/runtime/runjs_app.h"

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovpub_app.h"
#include "gui/ov_gui_app.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "host/ovpub_developer_bridge.h"
#include "host/ovsys_process_mgr.h"
#include "host/sim/ov_app_timeout.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_exercise_private.h"
#include "js/runtime/ov_jsapi_filetransfer_private.h"
#include "js/runtime/ov_jsapi_geolocation_private.h"
#include "js/runtime/ov_jsapi_jpeg_private.h"
#include "js/runtime/ov_jsapi_messaging_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_promises_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_svgevents_private.h"
#include "js/runtime/ov_jsapi_system_private.h"
#include "js/runtime/ov_jsapi_timers_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsdebugger_private.h"
#include "js/runtime/ov_tolvaport_messaging_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "js/runtime/ovsys_js_repl.h"
#include "js/runtime/runjs_app_comm_private.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "sysapps/lib/ov_apps_lib_ppg.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/gravu_instance.h"
#include "util/ovutil_uuid.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

const char kHeapSnapshotPath[] = "/mnt/cache/heapsnapshot.cbor";

constexpr const char *kManifestPath = "/mnt/assets/manifest.json";
// These two are separate bits that prv_on_ready adds to the init flags; an app that qualifies for
// both gets 0x20 | 0x40 = 0x60. prv_start passes the first one again for apps of every version.
constexpr uint8_t kInitGcBeforeLimit = 0x20;
constexpr uint8_t kInitLineInfoPerLine = 0x40;
// These are option numbers for set_instance_flag, not bit masks, so they must not be combined with
// an or.
constexpr uint32_t kToolkitOptionCompat = 12;
constexpr uint32_t kToolkitOptionScript = 13;
constexpr size_t kReplCommandSize = 128;
// The accelerometer's notices also come as class 1; the PPG library's as class 103.
constexpr int16_t kMsgAccelerometerLegacy = 1;
constexpr int16_t kMsgPpg = 103;
constexpr int16_t kOffWristAbsent = 3;
constexpr int16_t kOffWristPresent = 4;
constexpr uint16_t kSettingAodEnabled = 36;
// Location notices of kinds 1 (location) and 4 (velocity) feed a running exercise.
constexpr int16_t kLocationUpdate = 1;
constexpr int16_t kLocationVelocity = 4;
// Run-detection notices: 1 pause, 2 unpause.
constexpr int16_t kAutodetectPause = 1;
constexpr int16_t kAutodetectUnpause = 2;
// Swim-lap notices come as subtype 1 or 2.
constexpr int16_t kSwimLapFirst = 1;
constexpr int16_t kSwimLapSecond = 2;

// The engine and the host's state below serve one app thread at a time. An app the launcher
// ended as unresponsive may still be inside a script; the next app waits until that thread has
// left (it is stopped at once), and gives up after a while rather than share the engine.
std::timed_mutex s_engine_lock;
// Holds the process id of the app that owns the engine, or 0 when none does. It is atomic because
// runjs_app_abandoned reads it without taking the engine lock.
std::atomic<uint32_t> s_engine_app{0};
constexpr auto kEngineWait = std::chrono::seconds(5);

// Guard state: one JavaScript app runs at a time.
jmp_buf s_jump;
// Nonzero while a guarded callback is running, which is the only time s_jump refers to a live
// frame. runjs_app_fatal_exit checks it before jumping.
volatile uint8_t s_in_callback;
// Set by runjs_app_fatal_exit. While it is set, prv_guard skips every callback, including destroy,
// so it is cleared only at the start of a run and after Ov_Gui_App_OnDestroy.
volatile uint8_t s_crashed;
// The framework is given s_working, whose callbacks are the guards. s_saved keeps the real
// callbacks that the guards call.
AppDescriptor s_working;
AppDescriptor s_saved;
// Set when the context cannot be created or the app's version is refused. prv_run_app then skips
// the event loop but still destroys the app.
bool s_launch_refused;
// Lets the accessors that take no app argument find the running app's data. It is null before the
// create callback and again after destroy or a crash.
RunJsPrivateData *s_private;

// malloc(0) may return null, so a request for 0 bytes asks for 1; a null result then means only
// that memory ran out.
void *prv_allocate(uint64_t size) {
    return malloc(size ? size : 1);
}

RunJsPrivateData *prv_private(AppCommon *app) {
    return (RunJsPrivateData *)Ov_Gui_App_GetPrivateData(app);
}

void prv_host_console(uint32_t kind, const char *text) {
    OvDevBridgeConsoleMessage message = {};
    message.from_host = 1;
    message.kind = kind;
    message.message = (char *)text;
    (void)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
}

// ---- descriptor callbacks

void prv_register_widgets(AppCommon *app);

// Given to Ov_JContext_Create as the ready callback. It reads the app's API version from the
// manifest, refuses the launch if that version cannot run, and otherwise adjusts the engine
// options to the version.
void prv_on_ready(tOvJContextOptions *options) {
    AppCommon *app = options->app;
    prv_register_widgets(app);
    RunJsPrivateData *data = prv_private(app);
    // This is scratch space for reading the manifest and is freed straight after. The main path
    // must therefore be an allocation of its own, which prv_on_destroy or the crash path in
    // prv_run_app releases with free.
    char *buffer = (char *)Ov_Tolvaport_Malloc(kRunJsLaunchInfoBuffer);
    OV_ASSERT_FATAL(buffer != nullptr);
    uint8_t clock_face = 0;
    uint32_t status = Ovapp_RunJs_ManifestReadLaunchInfo(
        &s_working, kManifestPath, &data->main_path, &options->api_version, &clock_face, buffer,
        kRunJsLaunchInfoBuffer);
    Ov_Tolvaport_Free(buffer);
    tOvJsApiVersion current = Ov_JsAPI_Version_GetCurrent();
    char version[32];
    Ov_JsAPI_Version_ToString(&options->api_version, version);
    // The status is tested first, so a version left over from a failed read cannot count as
    // supported.
    bool supported = status == 0 && Ov_JsAPI_Version_IsSupportedBy(&options->api_version, &current);
    if (status == 0) {
        Ov_Tolvaport_SetClockFace(clock_face != 0);
        OV_LOGI("JS Application %sVersion: %s", supported ? "Compatibility " : "", version);
    }
    if (!supported) {
        // An app written for a later API, or for a prerelease, cannot run on this framework:
        // the launch ends here, before the engine or any API starts.
        char text[96];
        if (status != 0)
            snprintf(text, sizeof text, "App cannot be launched: its manifest cannot be read");
        else
            snprintf(text, sizeof text, "App API version %s is not supported (current 6.0.0)",
                     version);
        OV_LOGE("%s", text);
        if (Ovpub_DeveloperBridge_IsInitialized()) prv_host_console(kOvDevBridgeConsoleError, text);
        s_launch_refused = true;
        Ov_JContext_Destroy();
        return;
    }
    const tOvJsApiVersion *v = &options->api_version;
    // The app's version is the first argument and a framework version the second. The test
    // therefore asks whether a 1.0.0 framework could run this app, which picks out the oldest
    // apps; the 2.0.0 test below works the same way.
    if (Ov_JsAPI_Version_IsSupportedBy(v, &kOvJsApiVersion_1_0_0)) {
        options->init_flags |= kInitGcBeforeLimit;
        Ov_AppTimeout_SetEnabled(0);
    }
    if (Ov_JsAPI_Version_IsSupportedBy(v, &kOvJsApiVersion_2_0_0)) {
        if (options->instance) set_instance_flag(options->instance, kToolkitOptionCompat, true);
        options->init_flags |= kInitLineInfoPerLine;
    }
}

void prv_on_create(AppCommon *app) {
    tOvJContextOptions options = {};
    options.app = app;
    options.instance = app->instance;
    options.ready = prv_on_ready;
    // Set before the context is created, so Ovapp_RunJs_GetLaunchArgs and Ovapp_RunJs_GetMainPath
    // can already find the data while the context starts up.
    s_private = prv_private(app);
    if (!Ov_JContext_Create(&options)) {
        s_launch_refused = true;
        return;
    }
    if (app->instance) set_instance_flag(app->instance, kToolkitOptionScript, true);
}

void prv_start(AppCommon *app) {
    RunJsPrivateData *data = prv_private(app);
    // A foreground notice can arrive both as a launcher message and as a window message, and again
    // on each return to the foreground. The flag makes the main script run once per launch.
    if (data->started) return;
    // Set before the script runs, so a foreground notice handled during the script cannot start it
    // a second time.
    data->started = 1;
    (void)Ovpub_DeveloperBridge_SendAppLifecycle((int32_t)app->processId, kOvDevBridgeAppRunning);
    if (Ovpub_DeveloperBridge_IsInitialized())
        prv_host_console(kOvDevBridgeConsoleInfo, "App Started");
    if (data->main_path) Ov_JsAPI_Exec_RunMainScript(data->main_path);
    // From now on garbage is collected before the heap reaches its limit (older apps had this
    // from the start), so the app's memory figures measure live data rather than garbage.
    Ov_JContext_SetEngineInitFlags(kInitGcBeforeLimit);
    Ov_JsAPI_Clock_Tick(Ov_Vos_TimeGetUtc(nullptr), true);
}

// Lifecycle notices of class 12, and the same subtypes of the window messages.
void prv_lifecycle(AppCommon *app, int16_t subtype) {
    // Foreground starts the app, while close is only reported to the console here; the teardown
    // itself happens in prv_on_destroy.
    if (subtype == kAppLifecycleForeground) prv_start(app);
    if (subtype == kAppLifecycleClose && Ovpub_DeveloperBridge_IsInitialized())
        prv_host_console(kOvDevBridgeConsoleInfo, "App Closed");
}

// A face that comes back shows the current time at once, display on or not.
void prv_on_resume(AppCommon *) {
    Ov_JsAPI_Clock_Tick(Ov_Vos_TimeGetUtc(nullptr), true);
}

// The app's texts, views and script state all follow the locale it started with, so a new
// locale starts the app again.
void prv_on_locale_changed(AppCommon *) {
    // A UUID in text form has 36 characters, and one more byte holds the terminator.
    char text[37] = {};
    eOvStatus status = Ovpub_App_GetCurrentAppUuidText(text);
    if (status != kov_ok) {
        OV_LOGE("Failed to get app UUID for running app: %d", (int)status);
        return;
    }
    OvUuid uuid;
    // The parsed value is not used further. The conversion serves as a check that the text is a
    // well-formed UUID before the launcher is given that text.
    if (!OvUtil_Uuid_FromString(text, &uuid)) {
        OV_LOGE("Failed to convert string to Uuid: %d", 0);
        return;
    }
    status = Ov_Gui_Launcher_LaunchAppByUuid(text, nullptr, true);
    if (status != kov_ok) OV_LOGE("Failed to launch app: %d", (int)status);
}

void prv_eval(const void *payload) {
    char command[kReplCommandSize];
    Ovsys_JsRepl_GetCommand(command);
    const char *request = nullptr;
    // The payload holds a pointer to the request text, not the text itself, so the pointer's own
    // bytes are copied out. Without a payload the request stays null.
    if (payload) memcpy(&request, payload, sizeof request);
    Ov_JsAPI_EvalCommand(command, request);
    Ovsys_JsRepl_CommandDone();
}

} // namespace

// Each case ends in a break rather than a return, so every message, even one of an unknown class,
// reaches the promise step at the end and is answered as consumed. A new case should keep to that.
uint32_t Ovapp_RunJs_HandleMessage(AppCommon *app, int16_t type, int16_t subtype,
                                   const void *payload) {
    switch (type) {
    case kov_msg_launcher:
        prv_lifecycle(app, subtype);
        break;
    case kov_msg_js_eval:
        prv_eval(payload);
        break;
    case kov_msg_js_run_jobs:
        Ov_JsAPI_Promises_RunJobs();
        break;
    case kov_msg_charger:
        // The charger class also carries battery changes: subtype 1 reports the charger, subtype 0
        // the battery, and other subtypes are ignored.
        if (subtype == 1)
            Ov_JsAPI_Power_OnChargerChanged();
        else if (subtype == 0)
            Ov_JsAPI_Power_OnBatteryChanged();
        break;
    case kov_msg_battery:
        Ov_JsAPI_Power_OnBatteryChanged();
        break;
    case kov_msg_companion:
        Ovapp_RunJs_HandleAppCommMsg(subtype, payload);
        break;
    case kov_msg_appfiletransfer:
        if (subtype == kOvAppFileTransferIncoming) {
            Ov_JsAPI_FileTransfer_OnNewFile();
        } else if (subtype == kOvAppFileTransferOutgoing && payload) {
            // Copied out because the untyped payload promises no alignment. Only the low 16 bits
            // of the file id are passed on, so an id of -1 arrives as 65535.
            AppFileTransferEvent event = {};
            memcpy(&event, payload, sizeof event);
            int32_t state = Ov_JsAPI_FileTransfer_StateOfEvent(event.event);
            // An event this host does not know changes nothing; the app goes on.
            if (state < 0)
                OV_LOGE("Ignoring unknown file transfer event %d", (int)event.event);
            else
                Ov_JsAPI_FileTransfer_OnOutgoingChange((uint32_t)event.file_id & 0xFFFF, state);
        }
        break;
    case kMsgAccelerometerLegacy:
    case kov_msg_accelerometer:
        Ov_JsAPI_Sensor_Dispatch(kOvJsSensorAccelerometer, nullptr);
        break;
    case kov_msg_altimeter:
        Ov_JsAPI_Sensor_Dispatch(kOvJsSensorBarometer, nullptr);
        break;
    case kov_msg_gyroscope:
        Ov_JsAPI_Sensor_Dispatch(kOvJsSensorGyroscope, nullptr);
        break;
    case kov_msg_orientation:
        Ov_JsAPI_Sensor_Dispatch(kOvJsSensorOrientation, nullptr);
        break;
    case kov_msg_offwrist:
        // Subtype 4 passes true for present and 3 passes false for absent. Anything else is logged
        // and leaves the presence state alone.
        if (subtype == kOffWristAbsent || subtype == kOffWristPresent)
            Ov_JsAPI_BodyPresence_OnChange(subtype == kOffWristPresent);
        else
            OV_LOGE("Invalid subtype for offwrist message! Subtype received: %d\n", (int)subtype);
        break;
    case kov_msg_hrm:
        (void)Ovapps_Lib_HeartRateHandleMessage(app, (uint16_t)subtype, payload);
        break;
    case kMsgPpg:
        (void)Ovapps_Lib_PpgHandleMessage(app, (uint16_t)subtype, payload);
        break;
    case kov_msg_wm: {
        // The display transitions of the always-on display.
        const int32_t kind = Ov_Vos_MsgPayload<WM_Message>(payload).type;
        if (kind == kWmMsgAodEnter || kind == kWmMsgAodLeave) Ov_JsAPI_Display_OnAodTransition();
        prv_lifecycle(app, subtype);
        break;
    }
    case kov_msg_autodetect:
        // The argument is true for unpause (2) and false for pause (1); other subtypes are
        // dropped.
        if (subtype == kAutodetectPause || subtype == kAutodetectUnpause)
            Ov_JsAPI_Exercise_OnAutodetect(subtype == kAutodetectUnpause);
        break;
    case kov_msg_swim_lap:
        if (subtype == kSwimLapFirst || subtype == kSwimLapSecond)
            Ov_JsAPI_Exercise_OnSwimLap(payload);
        break;
    case kov_msg_dictation:
        Ov_Tolvaport_OnDictationMessage(subtype, payload);
        break;
    case kov_msg_goal_met:
        Ov_JsAPI_UserActivity_OnGoalReached();
        break;
    case kov_msg_display:
        if (subtype == 0) Ov_JsAPI_Display_OnChange();
        break;
    case kov_msg_setting_changed: {
        // Unlike the other cases, a missing payload is fatal here. The setting's number is taken
        // from the payload's first two bytes.
        OV_ASSERT_FATAL(payload != nullptr);
        uint16_t setting = 0;
        memcpy(&setting, payload, sizeof setting);
        if (setting == kSettingAodEnabled) Ov_JsAPI_Display_OnAodSettingChanged();
        break;
    }
    case kov_msg_timer:
        // Several modules share the timer class and are told apart by subtype alone, so a new
        // timer needs a subtype of its own.
        if (subtype == kov_msg_js_clock_tick) Ov_JsAPI_Clock_OnTimer();
        if (subtype == kov_msg_js_timer) Ov_JsAPI_Timers_OnExpiry();
        if (subtype == kov_msg_js_geolocation_timeout) Ov_JsAPI_Geolocation_OnTimeout();
        if (subtype == kov_msg_altim_service) Ov_Tolvaport_Barometer_OnTimer();
        if (subtype == kov_msg_poll_memory_pressure) Ov_JsAPI_System_PollMemoryPressure();
        break;
    case kov_msg_location:
        // The geolocation and exercise tests are independent, so handling a notice for one does
        // not keep it from the other. An exercise is updated only while it has a context.
        if (subtype == kOvJsGeolocationPositionSubtype) Ov_JsAPI_Geolocation_OnPosition();
        if ((subtype == kLocationUpdate || subtype == kLocationVelocity) &&
            Ov_Tolvaport_Exercise_HasContext())
            Ov_Tolvaport_Exercise_Update();
        break;
    case kov_msg_js_jpeg:
        if (subtype == kOvJsJpegContinueSubtype) Ov_JsAPI_Jpeg_OnContinue(payload);
        // The port's other notices to its own app share the class.
        if (subtype == kOvJsPortNoticeDataSent) Ov_JsAPI_Messaging_OnDataSent();
        if (subtype == kOvJsPortNoticeNewFile) Ov_JsAPI_FileTransfer_OnNewFile();
        break;
    case kov_msg_js_heap_snapshot: {
        // The handle is sent back with the result whether or not the snapshot was written, so the
        // requester can match the answer to its request. Without a payload it is 0.
        int32_t handle = 0;
        if (payload) memcpy(&handle, payload, sizeof handle);
        bool written = Ov_JsDebugger_WriteHeapSnapshot(kHeapSnapshotPath);
        if (written)
            OV_LOGI("Heap snapshot written to %s", kHeapSnapshotPath);
        else
            OV_LOGE("Error capturing heap snapshot");
        (void)Ovpub_DeveloperBridge_SendHeapSnapshotResult(written, handle);
        break;
    }
    default:
        break;
    }
    // Runs after the message has been handled, so promise work that the handler made ready is
    // taken up before control returns to the framework.
    Ov_JsAPI_Promises_Resume();
    return kOvMsgConsumed;
}

namespace {

uint32_t prv_handle_message(AppCommon *app, int16_t type, int16_t subtype, const void *payload) {
    return Ovapp_RunJs_HandleMessage(app, type, subtype, payload);
}

// The context goes first, while the app's private data still exists, and s_private is cleared
// last. After a crash the guard skips this function, and prv_run_app frees the path itself.
void prv_on_destroy(AppCommon *app) {
    Ov_JContext_Destroy();
    (void)Ovapps_Lib_HeartRateStop(app);
    RunJsPrivateData *data = prv_private(app);
    if (data) {
        data->started = 0;
        free(data->main_path);
        // Cleared after the free so that a later release sees null, which free accepts.
        data->main_path = nullptr;
    }
    s_private = nullptr;
}

// ---- guards

template <typename F, typename... A> auto prv_guard(F fn, A... args) -> decltype(fn(args...)) {
    using R = decltype(fn(args...));
    // R() is 0 for the handlers that return a number and nothing for void ones, so a missing,
    // skipped or aborted callback looks to the framework like one that returned 0.
    if (fn == nullptr) return R();
    // After a fatal error the engine's state is unusable, so no further callback may enter it,
    // whatever the framework still sends before the app ends.
    if (s_crashed) {
        s_in_callback = 0;
        return R();
    }
    // setjmp returns 0 when it arms the jump and 1 when runjs_app_fatal_exit comes back through
    // it. longjmp runs no destructors in the frames it skips, so code under a guard must not rely
    // on them on a fatal path. All guards share one buffer and one flag, so the scheme covers one
    // guarded callback at a time.
    if (setjmp(s_jump) != 0) {
        s_in_callback = 0;
        return R();
    }
    // Set only once s_jump is armed, so a fatal exit cannot jump through a buffer left by an
    // earlier callback.
    s_in_callback = 1;
    if constexpr (std::is_void_v<R>) {
        fn(args...);
        s_in_callback = 0;
    } else {
        // The result is held in a local so that the flag can be cleared before returning; once
        // this frame is gone, s_jump must not be used.
        R result = fn(args...);
        s_in_callback = 0;
        return result;
    }
}

// The descriptor holds plain function pointers with no room for extra data, so each callback needs
// a wrapper of its own that looks up the real one in s_saved.
void prv_guard_create(AppCommon *app) {
    prv_guard(s_saved.onCreate, app);
}
void prv_guard_foreground(AppCommon *app) {
    prv_guard(s_saved.onForeground, app);
}
void prv_guard_background(AppCommon *app) {
    prv_guard(s_saved.onBackground, app);
}
void prv_guard_pause(AppCommon *app) {
    prv_guard(s_saved.onPause, app);
}
void prv_guard_resume(AppCommon *app) {
    prv_guard(s_saved.onResume, app);
}
void prv_guard_update(AppCommon *app) {
    prv_guard(s_saved.onUpdate, app);
}
void prv_guard_destroy(AppCommon *app) {
    prv_guard(s_saved.onDestroy, app);
}
void prv_guard_locale(AppCommon *app) {
    prv_guard(s_saved.onLocaleChanged, app);
}
// Once the app has crashed this returns 0 instead of the kOvMsgConsumed that
// Ovapp_RunJs_HandleMessage gives.
uint32_t prv_guard_message(AppCommon *app, int16_t type, int16_t subtype, const void *payload) {
    return prv_guard(s_saved.onMessage, app, type, subtype, payload);
}
uint32_t prv_guard_system_message(AppCommon *app, int16_t type, int16_t subtype,
                                  const void *payload) {
    return prv_guard(s_saved.onSystemMessage, app, type, subtype, payload);
}

// The markup classes of the system widget library that app views may use.
void prv_register_widgets(AppCommon *app) {
    static int (*const kRegister[])(GravuInstance *) = {MarqueeTextWidget_Register,
                                                        TileListWidget_Register,
                                                        CheckboxTileWidget_Register,
                                                        ComboButtonWidget_Register,
                                                        SquareButtonToggleWidget_Register,
                                                        TapButtonWidget_Register,
                                                        register_mixed_text,
                                                        CycleViewItemWidget_Register,
                                                        CycleViewWidget_Register,
                                                        ScrollIndicatorWidget_Register,
                                                        SpinnerWidget_Register,
                                                        TumblerViewWidget_Register};
    if (!app || !app->instance) return;
    // Results are ignored, so one widget class that fails to register does not stop the rest.
    for (auto registration : kRegister) (void)Ov_Gui_RegisterWidgetEventHandler(app, registration);
}

// Toolkit view events of the app's views: to the elements first, then the view-wide keys to
// the document, and the back key's navigation when no listener prevented it.
int prv_view_event(svgml *view, int32_t element, int32_t, int64_t, int32_t code, intptr_t a1,
                   intptr_t a2, intptr_t a3) {
    if (code == kEvLoad && a3 == 1) return 0;
    // Events can arrive while the script API is not running, for example after a refused launch;
    // they are dropped here.
    if (!Ov_JsAPI_IsInitialized()) return 0;
    Ov_JsAPI_SvgEvents_Dispatch(view, element, code, a1, a2, a3);
    if (element != kEvSystem || (code != kEvKeyDown && code != kEvKeyUp && code != kEvKeyPress))
        return 0;
    bool prevented = Ov_JsAPI_SvgDoc_DispatchKey((int32_t)a1, code);
    // The mask compares only the low 12 bits of the key value, so flags above them do not matter.
    // Evaluation stops at the first failed test: navigation back is tried only if no listener
    // prevented the key, and the app exits only if GoBack returns false.
    if (code == kEvKeyPress && ((int32_t)a1 & 0xfff) == kKeyCancel && !prevented &&
        !Ov_JsAPI_SvgDoc_GoBack()) {
        AppCommon *app = Ov_Tolvaport_GetApp();
        if (app) (void)Ov_Gui_App_Exit(app);
    }
    return 0;
}

void prv_on_frame(AppCommon *) {
    Ov_JsAPI_AnimationFrame_Run();
}

// Must run before the descriptor is copied to s_saved, since the guards find the host's callbacks
// only in that copy.
void prv_init(AppDescriptor *d) {
    d->viewEventHandler = (void *)prv_view_event;
    d->scriptEventHandler = (void *)Ov_JsAPI_SvgEvents_ElementCallback;
    d->onUpdate = prv_on_frame;
    d->onCreate = prv_on_create;
    d->onDestroy = prv_on_destroy;
    d->onMessage = prv_handle_message;
    d->onResume = prv_on_resume;
    d->onLocaleChanged = prv_on_locale_changed;
}

// The descriptor stores event handlers as void pointers, and the guard casts them back to
// GravuViewEventCallback. Any handler put there must have exactly that signature.
int prv_guard_view_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                         intptr_t a1, intptr_t a2, intptr_t a3) {
    return prv_guard((GravuViewEventCallback)s_saved.viewEventHandler, view, source, target, time,
                     code, a1, a2, a3);
}
int prv_guard_script_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                           intptr_t a1, intptr_t a2, intptr_t a3) {
    return prv_guard((GravuViewEventCallback)s_saved.scriptEventHandler, view, source, target, time,
                     code, a1, a2, a3);
}

// Fills the descriptor from s_saved, so the copy must have been made first; copying afterwards
// would make each guard call itself. A callback that is absent stays null, so the framework still
// sees it as absent.
void prv_install_guards(AppDescriptor *d) {
    d->viewEventHandler = s_saved.viewEventHandler ? (void *)prv_guard_view_event : nullptr;
    d->scriptEventHandler = s_saved.scriptEventHandler ? (void *)prv_guard_script_event : nullptr;
    d->onCreate = s_saved.onCreate ? prv_guard_create : nullptr;
    d->onForeground = s_saved.onForeground ? prv_guard_foreground : nullptr;
    d->onBackground = s_saved.onBackground ? prv_guard_background : nullptr;
    d->onPause = s_saved.onPause ? prv_guard_pause : nullptr;
    d->onResume = s_saved.onResume ? prv_guard_resume : nullptr;
    d->onUpdate = s_saved.onUpdate ? prv_guard_update : nullptr;
    d->onDestroy = s_saved.onDestroy ? prv_guard_destroy : nullptr;
    d->onMessage = s_saved.onMessage ? prv_guard_message : nullptr;
    d->onSystemMessage = s_saved.onSystemMessage ? prv_guard_system_message : nullptr;
    d->onLocaleChanged = s_saved.onLocaleChanged ? prv_guard_locale : nullptr;
}

} // namespace

// Gives 0 and null when no app is running. The strings belong to the caller of runjs_app_main and
// must not be freed.
char **Ovapp_RunJs_GetLaunchArgs(uint32_t *out_count) {
    if (out_count) *out_count = s_private ? s_private->argc : 0;
    return s_private ? s_private->argv : nullptr;
}

const char *Ovapp_RunJs_GetMainPath() {
    return s_private ? s_private->main_path : nullptr;
}

void Ovapp_RunJs_NotifyLauncherBusy() {
    (void)Ov_Gui_App_RequestKeepAlive();
}

void runjs_app_fatal_exit() {
    // Outside a guarded callback there is no live frame to jump to, so the failure becomes a fatal
    // assertion instead.
    if (!s_in_callback) OV_Assert_Fatal(__FILE__, __LINE__, "runjs_app_fatal_exit", "callback", 0);
    // Set before the jump, because longjmp does not return and the flag is what keeps later
    // callbacks out of the engine.
    s_crashed = 1;
    // An abandoned launch has ended already: a request now could only reach a later launch.
    if (!Ovsys_ProcessMgr_IsCurrentLaunchAbandoned())
        (void)Ov_Gui_Launcher_RequestAppExit(Ov_Vos_ProcessGetCurrentId(), kOvExitReasonRequested);
    longjmp(s_jump, 1);
}

void runjs_app_abandoned(uint32_t app_id) {
    // An app still waiting for the engine is not in s_engine_app, so giving up on it does not stop
    // the script of the app that holds the engine. Id 0 is excluded because 0 there means that no
    // app does.
    if (app_id != 0 && s_engine_app.load() == app_id) quoll_request_stop();
}

namespace {

int prv_run_app(int argc, char **argv) {
    // The descriptor is static and still holds the previous app's values, so it is cleared before
    // the manifest is read into it.
    memset(&s_working, 0, sizeof s_working);
    s_working.privateDataSize = sizeof(RunJsPrivateData);
    s_working.allocate = prv_allocate;
    if (Ovapp_RunJs_ManifestRead(&s_working, kManifestPath) != 0) {
        OV_LOGE("JS app %u cannot be launched: its manifest cannot be read",
                (unsigned)Ov_Vos_ProcessGetCurrentId());
        Ovpub_File_close_all();
        return 1;
    }
    prv_init(&s_working);
    // The order matters: the real callbacks are copied first, and only then does
    // prv_install_guards replace them in s_working.
    s_saved = s_working;
    s_in_callback = 0;
    s_crashed = 0;
    s_launch_refused = false;
    prv_install_guards(&s_working);
    // Installed before OnCreate, because the engine starts inside the create callback and can
    // already fail there.
    Ov_JContext_SetFatalExit(runjs_app_fatal_exit);

    AppCommon *app = OnCreate(&s_working, 0);
    RunJsPrivateData *data = prv_private(app);
    if (data && argc > 1) {
        // The first entry is left out: with argc 3 the app sees two arguments, starting at
        // argv[1].
        data->argc = (uint32_t)argc - 1;
        data->argv = argv + 1;
    }
    if (!s_launch_refused && !app->exiting) Ov_Gui_App_RunEventLoop(app);
    if (s_crashed) {
        // The engine failed inside a callback: its state is not to be trusted, so only the
        // memory of the context is given back.
        Ov_JContext_Abandon();
        if (data) {
            free(data->main_path);
            data->main_path = nullptr;
        }
        s_private = nullptr;
    }
    // The destroy callback is skipped for a crashed app (its guard sees the crash).
    Ov_Gui_App_OnDestroy(app);
    // Clearing this any earlier would let the destroy guard run prv_on_destroy on a context that
    // has already been abandoned.
    s_crashed = 0;
    // Closes files the app left open, after the destroy step has had its chance to use them. A
    // failure to close is fatal.
    OV_ASSERT_FATAL(Ovpub_File_close_all() == 0);
    return 0;
}

} // namespace

int runjs_app_main(int argc, char **argv) {
    // The lock is created without being taken, so that the wait can be limited. Its destructor
    // releases the engine on every return path once it has been acquired.
    std::unique_lock<std::timed_mutex> engine(s_engine_lock, std::defer_lock);
    if (!engine.try_lock_for(kEngineWait)) {
        OV_LOGE("JS app %u cannot be launched: an ended JS app still runs its script",
                (unsigned)Ov_Vos_ProcessGetCurrentId());
        return 1;
    }
    // Ended while it waited: nothing of it is left to run.
    if (Ovsys_ProcessMgr_IsCurrentLaunchAbandoned()) return 1;
    // Published only once the lock is held, so from here on runjs_app_abandoned can stop this
    // app's script.
    s_engine_app.store(Ov_Vos_ProcessGetCurrentId());
    int result = prv_run_app(argc, argv);
    // Cleared while the lock is still held; after its release, this store could wipe out the id of
    // the next app.
    s_engine_app.store(0);
    return result;
}

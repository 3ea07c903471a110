// Test doubles of what the simulator-control server calls in the GUI core, app management, the
// system services and the developer bridge. They replace the stand-ins of those subsystems in
// the control-server test, so each double file defines every function of the stand-in it
// replaces.
#include "simcontrol_fakes.h"

#include <cstring>

#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "host/ovpub_developer_bridge.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_system_settings.h"

// -- developer bridge: the fake serves the public calls through the hooks it registers

namespace {

// Gives the control server a scripted device to act on and records what it asks for. Calls arrive
// by two routes: the public bridge calls pass through the hook table once serve_bridge has
// registered it, and the app, launcher, display, goal and settings calls link straight to the
// functions defined here. Both routes end in the single simfake World, whose mutex the fakes hold
// while they use it. Tests set answers there before a request and read the recorded calls after
// it.
eOvStatus prv_bridge_connect() {
    std::lock_guard<std::mutex> guard(simfake::world().lock);
    // Counted before the configured result is returned, so failed attempts are included.
    simfake::world().bridge_connects++;
    return (eOvStatus)simfake::world().bridge_connect_result;
}

eOvStatus prv_bridge_set_url(const char *url) {
    std::lock_guard<std::mutex> guard(simfake::world().lock);
    if (!url || (strncmp(url, "ws://", 5) != 0 && strncmp(url, "wss://", 6) != 0))
        return kov_invalid_param;
    simfake::world().bridge_url = url;
    return kov_ok;
}

eOvStatus prv_bridge_get_state(OvDevBridgeState *out_state) {
    std::lock_guard<std::mutex> guard(simfake::world().lock);
    *out_state = simfake::world().bridge_state;
    return kov_ok;
}

eOvStatus prv_bridge_get_last_close_code(uint16_t *out_code) {
    std::lock_guard<std::mutex> guard(simfake::world().lock);
    *out_code = simfake::world().bridge_close_code;
    return kov_ok;
}

eOvStatus prv_bridge_register(uint32_t) {
    return kov_ok;
}

// The calls the control server does not make answer as a bridge not yet started.
const sOvDevBridgeHooks kBridgeHooks = {
    prv_bridge_connect,
    [] { return kOvDevBridgeNotInitialised; },
    prv_bridge_set_url,
    [](char *, uint32_t) { return 0u; },
    prv_bridge_get_state,
    prv_bridge_get_last_close_code,
    [] { return false; },
    [](uint32_t *, uint32_t *) { return kOvDevBridgeNotInitialised; },
    [](const OvDevBridgeConsoleMessage *) { return kOvDevBridgeNotInitialised; },
    [](const OvDevBridgeTraceMessage *) { return kOvDevBridgeNotInitialised; },
    [](bool, const char *, const char *) { return kOvDevBridgeNotInitialised; },
    [](int32_t, uint32_t) { return kOvDevBridgeNotInitialised; },
    [](bool, int32_t) { return kOvDevBridgeNotInitialised; },
    prv_bridge_register,
    [](uint32_t) { return kOvDevBridgeNotInitialised; },
};

} // namespace

namespace simfake {

// A function-local static is built on first use, so the hooks above and the fakes below share one
// instance whatever the order of initialisation.
World &world() {
    static World instance;
    return instance;
}

// Has to run before a test expects bridge answers from the world. The table is a static object, so
// the registered pointer stays valid for the whole run.
void serve_bridge() {
    Ovpub_DeveloperBridge_SetHooks(&kBridgeHooks);
}

// Restores each field separately, since the mutex in World rules out assigning a fresh one. It
// takes that mutex itself, so the caller must not hold it.
void reset() {
    World &w = world();
    std::lock_guard<std::mutex> guard(w.lock);
    w.apps.clear();
    w.removed.clear();
    w.list_changed = 0;
    // Foreground and running are separate fields behind two launcher queries, so a test that needs
    // both to agree must set both.
    w.foreground = 127;
    w.launch_result = 0;
    w.running = 127;
    w.launched.clear();
    w.exit_requests.clear();
    w.touches.clear();
    w.aod = 0;
    w.display_on = true;
    w.keep_on = false;
    w.pokes = 0;
    w.display_requests.clear();
    w.goals = {};
    w.goal_masks.clear();
    w.primary_goal = -1;
    w.settings.clear();
    // OvSystemSettings_Put fails for the id equal to this value; a test stores another id here to
    // make that setting fail.
    w.settings_fail_id = 0xFFFF;
    w.fixes.clear();
    w.received_files.clear();
    w.file_events.clear();
    w.bridge_state = 0;
    w.bridge_close_code = 0;
    w.bridge_url.clear();
    w.bridge_connects = 0;
    w.bridge_connect_result = 0;
}

App make_app(uint32_t id, const char *uuid_text, uint64_t build_id, const char *name,
             bool builtin) {
    // The UUID starts zeroed and is then filled from the text. The app is returned by value and is
    // not yet in the world.
    App app = {id, {}, build_id, name, builtin};
    OvUtil_Uuid_FromString(uuid_text, &app.uuid);
    return app;
}

namespace {

// Expects the caller to hold the world's mutex and does not lock it again. The pointer is valid
// until the app list changes.
const App *find(uint32_t id) {
    for (const App &app : world().apps) {
        if (app.id == id) return &app;
    }
    return nullptr;
}

} // namespace

} // namespace simfake

using simfake::world;

// -- app manager

eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid) {
    std::lock_guard<std::mutex> guard(world().lock);
    // There is no special case for system apps in these lookups: an id is known only if the test
    // put it into the list.
    const simfake::App *app = simfake::find(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    *out_uuid = app->uuid;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    for (const simfake::App &app : world().apps) {
        // The whole 16-byte UUID is compared, and the first match in list order wins.
        if (memcmp(app.uuid.bytes, uuid->bytes, 16) == 0) {
            *out_app_id = app.id;
            return kov_ok;
        }
    }
    *out_app_id = kOvAppIdNone;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    const simfake::App *app = simfake::find(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    *out_build_id = app->build_id;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetName(uint32_t app_id, char *out_name) {
    std::lock_guard<std::mutex> guard(world().lock);
    const simfake::App *app = simfake::find(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    // An empty name plays the part of an app without a name property, which callers can tell from
    // an app that is not installed.
    if (app->name.empty()) return kOvAppmgrPropertyMissing;
    // strncpy writes no terminator when the name fills the space, hence the explicit one in the
    // last byte. out_name must hold kOvAppmgrNameSize bytes.
    strncpy(out_name, app->name.c_str(), kOvAppmgrNameSize - 1);
    out_name[kOvAppmgrNameSize - 1] = '\0';
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_IsBuiltin(uint32_t app_id, uint8_t *out_builtin) {
    std::lock_guard<std::mutex> guard(world().lock);
    const simfake::App *app = simfake::find(app_id);
    // An unknown app answers with the missing-property status here, not with the not-installed
    // one.
    if (!app) return kOvAppmgrPropertyMissing;
    *out_builtin = app->builtin;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetFirstRegisteredApp(uint32_t *out_app_id) {
    // Starts the walk below the smallest id it can return, which is 1; an app with id 0 would not
    // be listed. The mutex is left to the called function, as locking it here too would deadlock.
    return Ovsys_Appmgr_GetNextRegisteredApp(0, out_app_id);
}

eOvStatus Ovsys_Appmgr_GetNextRegisteredApp(uint32_t app_id, uint32_t *out_next_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Looks for the smallest id above app_id, so the walk goes in id order whatever the list
    // order. With apps 5, 3 and 9, the ids come as 3, 5, 9. After 9 nothing replaces the none id,
    // and the walk ends with not installed.
    uint32_t best = kOvAppIdNone;
    for (const simfake::App &app : world().apps) {
        if (app.id > app_id && app.id < best) best = app.id;
    }
    *out_next_id = best;
    return best == kOvAppIdNone ? kOvAppmgrNotInstalled : kov_ok;
}

eOvStatus Ovsys_Appmgr_RemoveApp(uint32_t app_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Noted even for an unknown app, and the app stays in the list, so later lookups and walks
    // still find it.
    world().removed.push_back(app_id);
    return simfake::find(app_id) ? kov_ok : kOvAppmgrNotInstalled;
}

void Ovsys_Appmgr_NotifyAppListChanged() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().list_changed++;
}

// -- package manager: the removal holds its lock; nothing else runs beside it here.

void Ovsys_PkgMgr_Lock() {}
void Ovsys_PkgMgr_Unlock() {}

eOvStatus Ovsys_Appmgr_RegisterListener(uint32_t) {
    return kov_ok;
}

// -- app file transfer

eOvStatus Ov_AppFileTransfer_FileReceived(const char *device_path, uint32_t) {
    std::lock_guard<std::mutex> guard(world().lock);
    world().received_files.push_back(device_path);
    return kov_ok;
}

eOvStatus Ov_AppFileTransferOutgoing_NotifyApplication(int32_t file_id, uint32_t event) {
    std::lock_guard<std::mutex> guard(world().lock);
    // File id and event are kept as a pair in call order, so a test can check the sequence as well
    // as the content.
    world().file_events.push_back({file_id, event});
    return kov_ok;
}

// -- launcher and window manager

eOvStatus Ov_Gui_Launcher_ExitForegroundApp() {
    // Reports success without changing the foreground field.
    return kov_ok;
}
void Ov_Gui_Launcher_StandinSetQueue(uint32_t) {}

uint32_t Ov_Gui_Launcher_GetForegroundAppId() {
    std::lock_guard<std::mutex> guard(world().lock);
    return world().foreground;
}

eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t, uint32_t, uint32_t,
                                    const char *const *) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Only the app id is kept; the other launch arguments are ignored, so a test cannot check them
    // here.
    world().launched.push_back(app_id);
    return (eOvStatus)world().launch_result;
}

eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t, uint32_t *out_app_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    *out_app_id = world().running;
    // The id is written before the status is chosen, so status 8 comes with the none id filled in.
    return world().running == kOvAppIdNone ? (eOvStatus)8 : kov_ok;
}

eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t) {
    std::lock_guard<std::mutex> guard(world().lock);
    world().exit_requests.push_back(app_id);
    return kov_ok;
}

eOvStatus Ov_WM_InjectTouch(uint32_t kind, int16_t x, int16_t y, uint32_t) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Touches are kept in order of arrival, so a gesture can be checked step by step. The last
    // argument is dropped.
    world().touches.push_back({kind, x, y});
    return kov_ok;
}

eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active) {
    std::lock_guard<std::mutex> guard(world().lock);
    *out_active = world().aod;
    return kov_ok;
}

// -- display, idle, goals, settings, location

void Ov_ServiceDisplay_Poke() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().pokes++;
}

bool Ov_ServiceDisplay_IsDisplayOn() {
    std::lock_guard<std::mutex> guard(world().lock);
    return world().display_on;
}

bool Ov_ServiceDisplay_GetKeepOn() {
    std::lock_guard<std::mutex> guard(world().lock);
    return world().keep_on;
}

int32_t Ov_ServiceDisplay_RegisterListener(uint32_t) {
    // Each registration gets the same id, 1, and enabling accepts whatever id it is given.
    return 1;
}
eOvStatus Ov_ServiceDisplay_EnableListener(int32_t) {
    return kov_ok;
}

eOvStatus Ovsys_AppIdle_EnableDisplay(bool on) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Logs the request but leaves display_on alone, so Ov_ServiceDisplay_IsDisplayOn goes on
    // answering what the test set.
    world().display_requests.push_back(on);
    return kov_ok;
}

void Ovsys_Goals_UpdateProgress(uint32_t) {}

void Ovsys_Goals_SetGoals(const OvGoalRecord *record, uint32_t mask) {
    std::lock_guard<std::mutex> guard(world().lock);
    for (uint32_t i = 0; i < kOvGoalCount; i++) {
        // Bit i selects goal i: mask 5 copies goals 0 and 2 and leaves the others as they were.
        // Bits from kOvGoalCount upwards copy nothing but still appear in the recorded mask.
        if (mask & (1u << i)) world().goals.goals[i] = record->goals[i];
    }
    world().goal_masks.push_back(mask);
}

uint32_t Ovsys_Goals_SetPrimaryGoal(uint32_t goal_index) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Stored signed so that the -1 set by reset can mean that no primary goal was chosen. The
    // index is not checked against kOvGoalCount.
    world().primary_goal = (int32_t)goal_index;
    return 0;
}

uint32_t Ovsys_Goals_GetTarget(uint32_t goal_index) {
    std::lock_guard<std::mutex> guard(world().lock);
    // An index past the last goal reads as 0 instead of reaching beyond the array;
    // Ovsys_Goals_GetState does the same.
    return goal_index < kOvGoalCount ? world().goals.goals[goal_index].target : 0;
}

uint32_t Ovsys_Goals_GetState(uint32_t goal_index) {
    std::lock_guard<std::mutex> guard(world().lock);
    return goal_index < kOvGoalCount ? world().goals.goals[goal_index].state : 0;
}

eOvStatus OvSystemSettings_Put(OvSystemSettingId id, const void *value, uint32_t length) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Only four-byte values are accepted, since the record keeps each setting as one uint32_t. The
    // length check comes first, so a wrong length is reported even for the id chosen to fail.
    if (length != 4) return kov_invalid_param;
    if (id == world().settings_fail_id) return kov_fail;
    uint32_t v = 0;
    // Copied bytewise because value is an untyped pointer with no promise of alignment.
    memcpy(&v, value, 4);
    world().settings.push_back({id, v});
    return kov_ok;
}

eOvStatus OvSystemSettings_Get(OvSystemSettingId, void *, uint32_t) {
    // Nothing stored by OvSystemSettings_Put can be read back here; the buffer stays untouched and
    // the caller has to cope with a missing setting.
    return kov_not_found;
}

void Ov_ServiceLocation_SetFixStatus(uint8_t) {}

void Ov_ServiceLocation_UpdateFix(const OvLocationFix *fix) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Pushes a copy, so the caller may reuse its fix after the call.
    world().fixes.push_back(*fix);
}

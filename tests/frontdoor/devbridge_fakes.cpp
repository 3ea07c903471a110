// Test doubles of what the developer bridge calls in app management, the launcher, the display
// service and the JavaScript runtime. They take the place of those modules in the bridge test,
// so every function of theirs that the bridge reaches is defined here.
#include "devbridge_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_app_asset_manifest.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ovsys_js_repl.h"
#include "services/ov_service_display.h"
#include "vfs/ov_vfs_sim.h"

namespace bridgefake {

// Keeps one shared World that tests fill in and the fake functions answer from or record into. A
// bundle travels as text: Ov_AppBundle_Open reads the file and keeps its contents, the bundle
// getters parse the header line, and Ovsys_PkgMgr_InstallBundle turns that header into an entry of
// the app list, which the app manager fakes then look up. The fakes that use the world take its
// mutex, because a test and the bridge may run on different threads. Tests call reset to get back
// to the starting values.
World &world() {
    static World instance;
    return instance;
}

// Fields are reset one by one because a World holds a mutex and a condition variable and so cannot
// be assigned. A field added to World needs a line here too, or its value leaks into the next
// test.
void reset() {
    World &w = world();
    std::lock_guard<std::mutex> guard(w.lock);
    w.apps.clear();
    w.running = 127;
    w.app_queue = 0;
    w.launch_result = 0;
    w.launched.clear();
    w.exit_requests.clear();
    w.pokes = 0;
    w.install_result = 0;
    w.hold_installs = false;
    // Wakes an install still waiting from an earlier test. It can go on once reset gives up the
    // mutex.
    w.installs_released.notify_all();
    w.install_clients.clear();
    w.last_bundle.clear();
    w.open_bundles = 0;
    w.pkg_lock_depth = 0;
    w.list_changed = 0;
    w.sideloaded_query_fails = false;
    w.manifest.clear();
    w.manifest_missing = false;
    w.manifest_read_error = false;
    w.command.clear();
    w.repl_locks = 0;
    w.repl_unlocks = 0;
    w.console_prompt = false;
}

// The flag is cleared under the same mutex the waiting install tests it with, so the wake-up
// cannot fall between its test and its sleep.
void release_installs() {
    World &w = world();
    std::lock_guard<std::mutex> guard(w.lock);
    w.hold_installs = false;
    w.installs_released.notify_all();
}

// Builds the value only; the caller has to put it into the world's app list for the fakes to find
// it.
App make_app(uint32_t id, const char *uuid_text, uint64_t build_id, bool js, bool sideloaded) {
    App app = {id, {}, build_id, js, sideloaded};
    OvUtil_Uuid_FromString(uuid_text, &app.uuid);
    return app;
}

// Takes no lock: the fakes call it with the mutex already held, and a std::mutex must not be
// locked twice by one thread. The pointer refers into the vector, so it is good only until the app
// list changes.
const App *find(uint32_t id) {
    for (const App &app : world().apps) {
        if (app.id == id) return &app;
    }
    return nullptr;
}

namespace {

// Same rules as find, but the entry can be changed in place.
App *find_mutable(uint32_t id) {
    for (App &app : world().apps) {
        if (app.id == id) return &app;
    }
    return nullptr;
}

// The header line of a fake bundle.
bool parse_bundle(const char *text, OvUuid *uuid, uint64_t *build_id, int *partial) {
    char uuid_text[40];
    unsigned long long build = 0;
    int flag = 0;
    // The width 39 leaves room for the terminator in the 40-byte buffer. All three fields must
    // convert; a header ending in "1f 1" gives build id 31 and partial 1.
    if (!text || sscanf(text, "BUNDLE %39s %llx %d", uuid_text, &build, &flag) != 3) return false;
    // The build id and partial flag are written only after the UUID has parsed, so a bad header
    // leaves both as the caller had them.
    if (!OvUtil_Uuid_FromString(uuid_text, uuid)) return false;
    *build_id = build;
    *partial = flag;
    return true;
}

} // namespace

} // namespace bridgefake

using bridgefake::world;

// -- app manager

eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid) {
    // System apps are answered from their built-in id before the list is searched, so tests need
    // not add them.
    if (Ov_AppId_IsSystem(app_id)) return OvUtil_AppUuid_FromBuiltinId(1, out_uuid);
    std::lock_guard<std::mutex> guard(world().lock);
    const bridgefake::App *app = bridgefake::find(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    *out_uuid = app->uuid;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id) {
    std::lock_guard<std::mutex> guard(world().lock);
    for (const bridgefake::App &app : world().apps) {
        if (OvUtil_Uuid_IsEqual(&app.uuid, uuid)) {
            *out_app_id = app.id;
            return kov_ok;
        }
    }
    *out_app_id = kOvAppIdNone;
    return kOvAppmgrNotInstalled;
}

eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id) {
    // System apps share one fixed build id, 0x112 (274), whatever the app list holds.
    if (Ov_AppId_IsSystem(app_id)) {
        *out_build_id = 0x112;
        return kov_ok;
    }
    std::lock_guard<std::mutex> guard(world().lock);
    const bridgefake::App *app = bridgefake::find(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    *out_build_id = app->build_id;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_IsJsApp(uint32_t app_id, uint8_t *out_flag) {
    std::lock_guard<std::mutex> guard(world().lock);
    const bridgefake::App *app = bridgefake::find(app_id);
    // An unknown app is an invalid parameter here, whereas the UUID and build id lookups answer
    // that it is not installed.
    if (!app) return kov_invalid_param;
    *out_flag = app->js;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_IsSideloaded(uint32_t app_id, uint8_t *out_flag) {
    std::lock_guard<std::mutex> guard(world().lock);
    // The forced failure comes before the lookup and leaves out_flag unwritten.
    if (world().sideloaded_query_fails) return kOvAppmgrPropertyMissing;
    // An app that is not in the list counts as not sideloaded, with success as the status.
    const bridgefake::App *app = bridgefake::find(app_id);
    *out_flag = app && app->sideloaded;
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_SetSideloaded(uint32_t app_id, uint8_t flag) {
    std::lock_guard<std::mutex> guard(world().lock);
    bridgefake::App *app = bridgefake::find_mutable(app_id);
    if (!app) return kOvAppmgrNotInstalled;
    app->sideloaded = flag != 0;
    return kov_ok;
}

void Ovsys_Appmgr_NotifyAppListChanged() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().list_changed++;
}

// -- package manager

void Ovsys_PkgMgr_Lock() {
    std::lock_guard<std::mutex> guard(world().lock);
    // Only a depth is kept, so this excludes nobody. A test can read it to see that locks and
    // unlocks balance: it is back at 0 when they do.
    world().pkg_lock_depth++;
}

void Ovsys_PkgMgr_Unlock() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().pkg_lock_depth--;
}

// The fake installs discard nothing.
void Ovsys_PkgMgr_EmptyDiscarded() {}

const OvBundleTypeSteps *Ovsys_PkgMgr_AppBundleType() {
    // Only the address matters. It serves as a token that Ovsys_PkgMgr_InstallBundle compares, and
    // the int behind it must not be read as a real steps table.
    static const int kType = 0;
    return reinterpret_cast<const OvBundleTypeSteps *>(&kType);
}

// Installs the bundle as an app (a new one gets id 40) unless the world says otherwise.
eOvStatus Ovsys_PkgMgr_InstallBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                     uint32_t client) {
    OvUuid uuid;
    uint64_t build_id = 0;
    int partial = 0;
    // Type and header are checked before the mutex is taken, so an install refused here leaves no
    // trace in install_clients.
    if (type != Ovsys_PkgMgr_AppBundleType() ||
        !bridgefake::parse_bundle(bundle->manifest, &uuid, &build_id, &partial)) {
        return kov_fail;
    }
    std::unique_lock<std::mutex> guard(world().lock);
    // Recorded before the wait, so a test can see that a held install has begun.
    world().install_clients.push_back(client);
    // Waiting gives up the mutex, which lets other fakes and release_installs run meanwhile. The
    // predicate is tested again after each wake-up, so a spurious one does not let the install
    // through.
    world().installs_released.wait(guard, [] { return !world().hold_installs; });
    // Read after the wait, so a test may still choose the outcome while the install is held.
    if (world().install_result != 0) return (eOvStatus)world().install_result;
    for (bridgefake::App &app : world().apps) {
        if (OvUtil_Uuid_IsEqual(&app.uuid, &uuid)) {
            // Reinstalling changes the build id only; the app keeps its local id and its
            // sideloaded mark.
            app.build_id = build_id;
            return kov_ok;
        }
    }
    // A new app starts as a JavaScript app without the sideloaded mark, which
    // Ovsys_Appmgr_SetSideloaded can set afterwards.
    world().apps.push_back({40, uuid, build_id, true, false});
    return kov_ok;
}

// -- bundles

eOvStatus Ov_AppBundle_Open(const char *path, OvAppBundle *bundle) {
    FILE *file = Ov_Vfs_Fopen(path, "rb");
    if (!file) return kov_fail;
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    fclose(file);
    std::lock_guard<std::mutex> guard(world().lock);
    // Kept before the format check, so tests can compare the received bytes even for a bundle that
    // does not open.
    world().last_bundle = bytes;
    // Only the prefix is checked here. "BUNDLE junk" opens, and fails later when a getter or the
    // install parses the header.
    if (bytes.compare(0, 7, "BUNDLE ") != 0) return kov_invalid_handle;
    *bundle = OvAppBundle{};
    bundle->type = kOvAppBundleTypeZip;
    bundle->path = path;
    // The bundle owns this copy until Ov_AppBundle_Close frees it. The copy ends at the first zero
    // byte, which does not hurt the header in front; last_bundle keeps all the bytes.
    bundle->manifest = strdup(bytes.c_str());
    world().open_bundles++;
    return kov_ok;
}

eOvStatus Ov_AppBundle_Close(OvAppBundle *bundle) {
    // Returns before the free and the count, so closing a closed bundle does not push open_bundles
    // below the true number.
    if (bundle->type == kOvAppBundleTypeClosed) return kov_ok;
    free(bundle->manifest);
    *bundle = OvAppBundle{};
    std::lock_guard<std::mutex> guard(world().lock);
    world().open_bundles--;
    return kov_ok;
}

eOvStatus Ov_AppBundle_GetUuid(OvAppBundle *bundle, OvUuid *out_uuid) {
    uint64_t build_id;
    int partial;
    if (bundle->type == kOvAppBundleTypeClosed) return kov_fail;
    return bridgefake::parse_bundle(bundle->manifest, out_uuid, &build_id, &partial) ? kov_ok
                                                                                     : kov_fail;
}

eOvStatus Ov_AppBundle_GetBuildId(OvAppBundle *bundle, uint64_t *out_build_id) {
    OvUuid uuid;
    int partial;
    if (bundle->type == kOvAppBundleTypeClosed) return kov_fail;
    return bridgefake::parse_bundle(bundle->manifest, &uuid, out_build_id, &partial) ? kov_ok
                                                                                     : kov_fail;
}

// Reports only whether the bundle is partial, through the status: flag 1 gives ok, flag 0 gives
// not found. The callback is not called, so no path is delivered.
eOvStatus Ov_AppBundle_ForEachPartialDelete(OvAppBundle *bundle, tOvAppBundlePathCallback, void *) {
    OvUuid uuid;
    uint64_t build_id;
    int partial = 0;
    if (!bridgefake::parse_bundle(bundle->manifest, &uuid, &build_id, &partial)) return kov_fail;
    return partial ? kov_ok : kov_not_found;
}

// -- asset manifests

eOvStatus Ovsys_AppAssetManifest_Open(uint32_t app_id, OvAssetManifestHandle **out_handle) {
    std::lock_guard<std::mutex> guard(world().lock);
    if (world().manifest_missing) return kov_not_found;
    // Zeroed memory makes the entry counter start at 0. The caller owns the handle and gives it
    // back through Ovsys_AppAssetManifest_Close.
    OvAssetManifestHandle *handle = (OvAssetManifestHandle *)calloc(1, sizeof *handle);
    handle->app_id = app_id;
    *out_handle = handle;
    return kov_ok;
}

eOvStatus Ovsys_AppAssetManifest_ReadEntry(OvAssetManifestHandle *handle, char *out_name,
                                           uint8_t *out_digest) {
    std::lock_guard<std::mutex> guard(world().lock);
    // The handle's created field counts the entries read so far.
    uint32_t index = handle->created;
    // With two entries, the first two calls deliver them and the third gets the end status, or the
    // read error if the test asked for one. The error thus comes after all good entries.
    if (index >= world().manifest.size()) {
        return world().manifest_read_error ? kov_fail : kOvAssetManifestEnd;
    }
    const bridgefake::ManifestEntry &entry = world().manifest[index];
    // Longer names are cut to kOvAssetManifestNameMax characters, and out_name needs one byte more
    // for the terminator.
    snprintf(out_name, kOvAssetManifestNameMax + 1, "%s", entry.name.c_str());
    memcpy(out_digest, entry.digest, kOvAssetManifestDigestSize);
    handle->created++;
    return kov_ok;
}

eOvStatus Ovsys_AppAssetManifest_Close(OvAssetManifestHandle *handle) {
    free(handle);
    return kov_ok;
}

// -- launcher

eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t selector, uint32_t *out_app_id) {
    if (selector != 0) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(world().lock);
    *out_app_id = world().running;
    // The id is written in both cases; with nothing running, the caller gets the none id together
    // with status 8.
    return world().running == kOvAppIdNone ? (eOvStatus)8 : kov_ok;
}

uint32_t Ov_Gui_Launcher_GetForegroundAppId() {
    std::lock_guard<std::mutex> guard(world().lock);
    return world().running;
}

eOvStatus Ov_Gui_Launcher_GetAppQueue(uint32_t app_id, uint32_t *out_queue) {
    std::lock_guard<std::mutex> guard(world().lock);
    // A queue exists only for the running app, and only once the test has given it a non-zero one.
    if (app_id != world().running || world().app_queue == 0) return kov_invalid_handle;
    *out_queue = world().app_queue;
    return kov_ok;
}

eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t mode, uint32_t, uint32_t animation,
                                    const char *const *) {
    std::lock_guard<std::mutex> guard(world().lock);
    // Pins down how the bridge has to launch: other modes or animations are refused and not
    // recorded.
    if (mode != 0 || animation != 3) return kov_invalid_param;
    // Recorded before the configured result is returned, so launches that are made to fail show up
    // as well.
    world().launched.push_back(app_id);
    return (eOvStatus)world().launch_result;
}

eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t exit_reason) {
    std::lock_guard<std::mutex> guard(world().lock);
    // The request is only noted. The running app stays as it is until the test changes it.
    world().exit_requests.push_back({app_id, exit_reason});
    return kov_ok;
}

// -- display service

void Ov_ServiceDisplay_Poke() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().pokes++;
}

// -- JavaScript runtime

void Ovsys_JsRepl_Init() {}

void Ovsys_JsRepl_Lock() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().repl_locks++;
}

// Answers at once and ignores the wait argument. An open console prompt refuses the lock, while a
// success counts in the same repl_locks as Ovsys_JsRepl_Lock, which does not look at the prompt.
bool Ovsys_JsRepl_TryLock(uint32_t) {
    std::lock_guard<std::mutex> guard(world().lock);
    if (world().console_prompt) return false;
    world().repl_locks++;
    return true;
}

void Ovsys_JsRepl_SetConsolePrompt(bool open) {
    std::lock_guard<std::mutex> guard(world().lock);
    world().console_prompt = open;
}

bool Ovsys_JsRepl_IsConsolePromptOpen() {
    std::lock_guard<std::mutex> guard(world().lock);
    return world().console_prompt;
}

void Ovsys_JsRepl_Unlock() {
    std::lock_guard<std::mutex> guard(world().lock);
    world().repl_unlocks++;
}

void Ovsys_JsRepl_SetCommand(const char *text) {
    std::lock_guard<std::mutex> guard(world().lock);
    // The text is stored for the test to read; nothing evaluates it.
    world().command = text;
}

tOvJsApiVersion Ov_JsAPI_Version_GetCurrent() {
    return tOvJsApiVersion{6, 0, 0, ""};
}

void Ov_JsAPI_Version_ToString(const tOvJsApiVersion *version, char *buffer) {
    // The caller's buffer must hold 32 bytes. The fixed version above comes out as 6.0.0.
    snprintf(buffer, 32, "%hu.%hu.%hu", version->major, version->minor, version->patch);
}

// -- why installs fail: the fakes give no reasons, and the same build has the same files

const char *Ov_AppBundle_GetLastError() {
    return "";
}

const OvPkgMgrFailure *Ovsys_PkgMgr_GetLastFailure() {
    // Static, so the returned pointer stays valid after the call, and callers get an empty record,
    // not null.
    static const OvPkgMgrFailure kNone = {};
    return &kNone;
}

bool Ovsys_PkgMgr_BundleMatchesInstalled(OvAppBundle *, uint32_t) {
    return true;
}

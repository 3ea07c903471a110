// The JavaScript app host: one JavaScript app or clock face on the app framework, its manifest
// and the guards that end only the app when its engine fails.
#pragma once

#include <cstdint>

#include "js/runtime/ov_jsapi_version.h"

struct AppDescriptor;
struct AppCommon;

// The 32 bytes of private data the framework keeps for the app.
struct RunJsPrivateData {
    uint8_t started;
    char *main_path; // "./" + the manifest's "main"
    uint32_t argc;
    char **argv;
};
static_assert(sizeof(RunJsPrivateData) == 32, "the app's private data is 32 bytes");

constexpr uint32_t kRunJsManifestMax = 1536;
constexpr uint32_t kRunJsLaunchInfoBuffer = kRunJsManifestMax + 1;

// What the framework needs of the manifest (main view, widgets, the language table as an
// AppLangInfo in the descriptor): 0, or 3.
uint32_t Ovapp_RunJs_ManifestRead(AppDescriptor *descriptor, const char *path);
// What the runtime needs (main path, API version, clock-face flag): 0, or 3.
uint32_t Ovapp_RunJs_ManifestReadLaunchInfo(const AppDescriptor *descriptor, const char *path,
                                            char **out_main, tOvJsApiVersion *out_version,
                                            uint8_t *out_clock_face, char *buffer,
                                            uint32_t buffer_size);
// The manifest text: "path", then "/mnt/assets/" + path, then "/mnt/sysassets/" + path; none
// when no candidate can be read whole within the limits.
char *prv_prepend_path_and_open(const AppDescriptor *descriptor, const char *path, char *buffer,
                                uint32_t size);

// Every queue message the framework passes on: sensors, timers, lifecycle, services. Always 8
// (consumed); classes the host does not know are ignored.
uint32_t Ovapp_RunJs_HandleMessage(AppCommon *app, int16_t type, int16_t subtype,
                                   const void *payload);

// Entry of the app thread.
int runjs_app_main(int argc, char **argv);
// The process manager's abandon hook: a JavaScript app abandoned while it runs a script (one
// that never returns, say) stops at its next jump or call, so that its thread leaves the engine
// for the next app.
void runjs_app_abandoned(uint32_t app_id);
// Called by the engine's fatal hook: ends the app through its guard; never returns.
[[noreturn]] void runjs_app_fatal_exit();

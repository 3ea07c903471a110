// Test doubles of what the developer bridge calls in app management, the launcher, the display
// service and the JavaScript runtime: a small world the tests set up and read back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "util/ovutil_uuid.h"

namespace bridgefake {

struct App {
    uint32_t id;
    OvUuid uuid;
    uint64_t build_id;
    bool js;
    bool sideloaded;
};

struct ManifestEntry {
    std::string name;
    uint8_t digest[32];
};

// A bundle the fakes accept is a text file: "BUNDLE <uuid> <build id in hex> <partial 0|1>"
// followed by a newline and any bytes. Anything else does not open.
struct World {
    std::mutex lock;
    std::vector<App> apps;
    // Launcher
    uint32_t running = 127;     // the app in the running slot; 127: none
    uint32_t app_queue = 0;     // its queue; 0: none
    uint32_t launch_result = 0; // what launching answers
    std::vector<uint32_t> launched;
    std::vector<std::pair<uint32_t, uint32_t>> exit_requests; // app id, reason
    int pokes = 0;
    // Package manager and bundles
    uint32_t install_result = 0;
    bool hold_installs = false; // an install waits (as for an app slow to end) until cleared
    std::condition_variable installs_released;
    std::vector<uint32_t> install_clients;
    std::string last_bundle; // the bytes of the last bundle opened
    int open_bundles = 0;
    int pkg_lock_depth = 0;
    int list_changed = 0;
    bool sideloaded_query_fails = false;
    // Asset manifests
    std::vector<ManifestEntry> manifest;
    bool manifest_missing = false;
    bool manifest_read_error = false; // the walk ends with a read error instead of its end
    // Evaluation hand-off
    std::string command;
    int repl_locks = 0;
    int repl_unlocks = 0;
    // The console's JavaScript prompt is open: the hand-off refuses the bridge.
    bool console_prompt = false;
};

World &world();
void reset();
// Lets the installs held by hold_installs go on.
void release_installs();
App make_app(uint32_t id, const char *uuid_text, uint64_t build_id, bool js, bool sideloaded);
const App *find(uint32_t id);

} // namespace bridgefake

// Test doubles of what the simulator-control server calls in the GUI core, app management, the
// system services and the developer bridge: a small world the tests set up and read back.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "services/ov_service_location.h"
#include "services/ovsys_goals.h"
#include "util/ovutil_uuid.h"

namespace simfake {

struct App {
    uint32_t id;
    OvUuid uuid;
    uint64_t build_id;
    std::string name; // empty: the app has no name
    bool builtin;
};

struct Touch {
    uint32_t kind;
    int16_t x;
    int16_t y;
};

struct Setting {
    uint16_t id;
    uint32_t value;
};

struct World {
    std::mutex lock;
    // App manager
    std::vector<App> apps;
    std::vector<uint32_t> removed;
    int list_changed = 0;
    // Launcher
    uint32_t foreground = 127;
    uint32_t launch_result = 0;
    uint32_t running = 127;
    std::vector<uint32_t> launched;
    std::vector<uint32_t> exit_requests;
    // Window manager and display
    std::vector<Touch> touches;
    uint8_t aod = 0;
    bool display_on = true;
    bool keep_on = false;
    int pokes = 0;
    std::vector<bool> display_requests;
    // Goals, settings, location
    OvGoalRecord goals = {};
    std::vector<uint32_t> goal_masks;
    int32_t primary_goal = -1;
    std::vector<Setting> settings;
    uint32_t settings_fail_id = 0xFFFF; // Put fails for this id
    std::vector<OvLocationFix> fixes;
    // App file transfer
    std::vector<std::string> received_files;
    std::vector<std::pair<int32_t, uint32_t>> file_events;
    // Developer bridge
    int32_t bridge_state = 0;
    uint16_t bridge_close_code = 0;
    std::string bridge_url;
    int bridge_connects = 0;
    uint32_t bridge_connect_result = 0;
};

World &world();
// Clears everything but the apps' registrations with the server.
void reset();
// Makes the fake bridge serve the public bridge calls, as the real one does at start-up.
void serve_bridge();
App make_app(uint32_t id, const char *uuid_text, uint64_t build_id, const char *name, bool builtin);

} // namespace simfake

// Stand-in for the GUI core's launcher until the system app exists: the shut-down request goes
// to a queue that a test names, or nowhere.
#include "gui/ov_gui_app_launcher.h"

#include <atomic>

#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int16_t kLauncherShutDown = 102;

// The system app's queue; 0 while there is no system app.
std::atomic<uint32_t> s_launcher_queue;

} // namespace

// Test hook of the stand-in: the queue that receives the launcher's messages.
void Ov_Gui_Launcher_StandinSetQueue(uint32_t queue) {
    s_launcher_queue.store(queue);
}

eOvStatus Ov_Gui_Launcher_ExitForegroundApp() {
    uint32_t queue = s_launcher_queue.load();
    // Without a system app there is nothing in front to leave.
    if (queue == 0) return kov_ok;
    return Ov_Vos_MsgQueueSend(queue, kov_msg_launcher, kLauncherShutDown, Ov_Vos_TimeGetMs(),
                               nullptr, 0);
}

// Without the launcher nothing runs: no app is in front, launching is not possible yet, and an
// exit request reaches the system app's queue when a test names one.
namespace {

constexpr int16_t kLauncherRequestExit = 106;
constexpr eOvStatus kLauncherNotStarted = (eOvStatus)18;
constexpr eOvStatus kLauncherNoApp = (eOvStatus)8;

} // namespace

uint32_t Ov_Gui_Launcher_GetForegroundAppId() { return kOvAppIdNone; }

eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t mode, uint32_t, uint32_t,
                                    const char *const *) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast || mode > 1) return kov_invalid_param;
    return kLauncherNotStarted;
}

eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t selector, uint32_t *out_app_id) {
    if (selector != 0) return kov_invalid_param;
    if (!out_app_id) return kov_fail;
    return s_launcher_queue.load() ? kLauncherNoApp : kLauncherNotStarted;
}

eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t exit_reason) {
    uint32_t queue = s_launcher_queue.load();
    if (queue == 0) return kLauncherNotStarted;
    uint32_t payload[2] = {app_id, exit_reason};
    return Ov_Vos_MsgQueueSend(queue, kov_msg_launcher, kLauncherRequestExit, Ov_Vos_TimeGetMs(),
                               payload, sizeof(payload));
}

namespace {

// The app a test names as running, and its queue; none by default.
std::atomic<uint32_t> s_running_app{kOvAppIdNone};
std::atomic<uint32_t> s_running_queue{0};

} // namespace

// Test hook of the stand-in: the app that runs and its queue (app id 127: none).
void Ov_Gui_Launcher_StandinSetRunningApp(uint32_t app_id, uint32_t queue) {
    s_running_app.store(app_id);
    s_running_queue.store(queue);
}

eOvStatus Ov_Gui_Launcher_GetAppQueue(uint32_t app_id, uint32_t *out_queue) {
    if (!out_queue) return kov_invalid_param;
    if (s_running_app.load() != kOvAppIdNone && s_running_app.load() == app_id) {
        *out_queue = s_running_queue.load();
        return kov_ok;
    }
    return s_launcher_queue.load() ? kov_invalid_handle : kLauncherNotStarted;
}

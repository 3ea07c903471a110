// Launches in front of a running app: the launch, then the request that the app ahead make way.
// Built on the launcher's public calls alone, apart from its state.
#include "gui/ov_gui_app_launcher.h"

eOvStatus Ov_Gui_Launcher_LaunchInFront(uint32_t app_id, uint32_t launch_source, uint32_t animation,
                                        const char *const *argv, uint32_t exit_reason,
                                        bool front_only) {
    eOvStatus status = Ov_Gui_Launcher_LaunchApp(app_id, 0, launch_source, animation, argv);
    if (status != kOvLauncherPending) return status;
    uint32_t ahead = kOvAppIdNone;
    if (front_only) {
        ahead = Ov_Gui_Launcher_GetForegroundAppId();
        if (ahead == kOvAppIdNone) return kOvLauncherPending;
    } else if (Ov_Gui_Launcher_GetRunningAppId(0, &ahead) != kov_ok) {
        return kov_ok; // the running app ended meanwhile: the pending launch runs now
    }
    if (ahead == app_id) return kov_ok;
    return Ov_Gui_Launcher_RequestAppExit(ahead, exit_reason);
}

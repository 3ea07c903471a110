// The launcher: decides which app runs in front and ends it on request.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Posts the launcher's shut-down message {12, 102} (value = the time in ms, no payload) to the
// system app's queue, which ends the foreground app or, with none in front, shuts the system app
// down. Returns the post status.
eOvStatus Ov_Gui_Launcher_ExitForegroundApp();

// The app in the running slot when it runs in the foreground; 127 when none does.
uint32_t Ov_Gui_Launcher_GetForegroundAppId();
// Launches an installed app (id 1..126) in the foreground (mode 0) or background (mode 1):
// 0 started; 11 placed in the pending slot behind the running app, which it follows when that
// one has exited; 18 before the launcher has started; 1 for a bad id or mode.
eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t mode, uint32_t launch_source,
                                    uint32_t animation, const char *const *argv);
// With selector 0: the id of the app in the running slot; 8 when none runs, 1 for another
// selector, 3 for a null out, 18 before the launcher has started.
eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t selector, uint32_t *out_app_id);
// The message queue of the running app with that id: 0; 7 when that app is not the running
// one; 18 before the launcher has started.
eOvStatus Ov_Gui_Launcher_GetAppQueue(uint32_t app_id, uint32_t *out_queue);
// Asks the app to end: posts {12, 106} {app id, exit reason} to the system app's queue; the
// post's status (18 while there is no system app).
eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t exit_reason);

// The launcher: decides which app runs in front and ends it on request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/ov_status.h"

// The launch waits in the pending slot behind the running app, which it follows when that one has
// exited; the caller asks the running app to end.
constexpr eOvStatus kOvLauncherPending = (eOvStatus)11;
// No app runs in the running slot (or it is not yet up).
constexpr eOvStatus kOvLauncherNoApp = (eOvStatus)8;
// An app's launch by UUID that was not queued behind the running app.
constexpr eOvStatus kOvLauncherNotQueued = kov_wrong_state;

// Why an app was ended (the exit reason of an exit request and of the state notice in state 6).
enum eOvExitReason : uint32_t {
    kOvExitReasonUnresponsive = 1, // no answer for ten ticks
    kOvExitReasonNormal = 2,
    kOvExitReasonTerminated = 4, // Ov_Gui_Launcher_TerminateApp
    kOvExitReasonRequested = 5,  // relaunch, shutdown, full or missing queue, app request
    kOvExitReasonMemoryFault = 6,
    kOvExitReasonBadSyscall = 7,
    kOvExitReasonUnknown = 8,
};

// Who asked for a launch.
enum : uint32_t {
    kOvLaunchSourceSwitcher = 0,
    kOvLaunchSourceShortcut = 2, // the console and the switcher's shortcuts
    kOvLaunchSourceBridge = 3,
    kOvLaunchSourceSimControl = 4,
    kOvLaunchSourceStartup = 5, // the system app's start-up app
    kOvLaunchSourceApp = 6,     // an app's request by UUID
};

// Launcher messages (type 12) on the system app's queue; 101, the state notice, goes to the
// switcher and the apps (kAppLifecycleStateNotice).
enum : int16_t {
    kOvLauncherMsgClose = 100,
    kOvLauncherMsgShutDown = 102,
    kOvLauncherMsgCreated = 103,
    kOvLauncherMsgForegroundDone = 104,
    kOvLauncherMsgBackgroundDone = 105,
    kOvLauncherMsgRequestExit = 106,
    kOvLauncherMsgKeepAlive = 107,
    kOvLauncherMsgFirstFrame = 108,
};

// Launcher messages (type 12) an app receives: its lifecycle requests and the state notice, which
// the switcher receives too.
enum : int16_t {
    kAppLifecycleForeground = 0,
    kAppLifecycleBackground = 1,
    kAppLifecycleClose = 2,
    kAppLifecycleStateNotice = 101,
};

// Posts the launcher's shut-down message {12, 102} (value = the time in ms, no payload) to the
// system app's queue, which ends the foreground app or, with none in front, shuts the system app
// down. The message must not be lost to a burst of notices in front of it: while the queue is
// full it waits for room, up to kOvLauncherShutDownWaitMs. Returns the post status.
constexpr uint32_t kOvLauncherShutDownWaitMs = 10000;
eOvStatus Ov_Gui_Launcher_ExitForegroundApp();

// The app in the running slot when it runs in the foreground; 127 when none does.
uint32_t Ov_Gui_Launcher_GetForegroundAppId();
// Launches an installed app (id 1..126) in the foreground (mode 0) or background (mode 1):
// 0 started; 11 placed in the pending slot behind the running app, which it follows when that
// one has exited; 18 before the launcher has started; 1 for a bad id or mode.
eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t mode, uint32_t launch_source,
                                    uint32_t animation, const char *const *argv);
// Launches the app in the foreground (as Ov_Gui_Launcher_LaunchApp) and, when the launch waits in
// the pending slot behind another app, asks that app to exit with the reason, so that the pending
// one follows it: the app in the running slot, or with front_only the app in the foreground (with
// none in front the 11 stays). The app asked is never this one: when it is, the launcher ends it
// already (a relaunch) or this launch runs by now. The launch's status, or the exit request's.
eOvStatus Ov_Gui_Launcher_LaunchInFront(uint32_t app_id, uint32_t launch_source, uint32_t animation,
                                        const char *const *argv, uint32_t exit_reason,
                                        bool front_only);
// With selector 0: the id of the app in the running slot; 8 when none runs, 1 for another
// selector, 3 for a null out, 18 before the launcher has started.
eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t selector, uint32_t *out_app_id);
// The message queue of the running app with that id: 0; 7 when that app is not the running
// one; 18 before the launcher has started.
eOvStatus Ov_Gui_Launcher_GetAppQueue(uint32_t app_id, uint32_t *out_queue);
// Asks the app to end: posts {12, 106} {app id, exit reason, launch serial} to the system app's
// queue, aimed at the launch of the app running now (any launch when it is not running); the
// post's status (18 while there is no system app).
eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t exit_reason);
// The payload of the exit request {12, 106}. A payload of the first two words alone (serial 0)
// aims at any launch of the app.
struct sOvLauncherExitRequest {
    uint32_t app_id;
    uint32_t exit_reason;
    uint32_t launch_serial; // 0: any launch
};
static_assert(sizeof(sOvLauncherExitRequest) == 12, "an exit request is three words");
// An app's own exit request carries the first two words alone.
constexpr uint32_t kOvLauncherAppExitRequestSize = offsetof(sOvLauncherExitRequest, launch_serial);

// The payload of an app's notices {12, 104}, {12, 105}, {12, 107} and {12, 108}: its id.
struct sOvLauncherAppNotice {
    uint32_t app_id;
};
static_assert(sizeof(sOvLauncherAppNotice) == 4, "an app's notice is its id");
// The payload of an app's created notice {12, 103}: its id, its window and its queue.
struct sOvLauncherCreatedNotice {
    uint32_t app_id;
    uint32_t window;
    uint32_t queue;
};
static_assert(sizeof(sOvLauncherCreatedNotice) == 12, "a created notice is three words");
// The payload of the close {12, 100} the launcher posts itself: the app and the launch it ends.
struct sOvLauncherCloseNotice {
    uint32_t app_id;
    uint32_t launch_serial;
};
static_assert(sizeof(sOvLauncherCloseNotice) == 8, "a close is two words");
// The payload of the state notice {12, 101}. The switcher is sent the app, its new state, the
// launch animation and, in state 6, the exit reason, else the launch source; an app is sent its
// new state alone, the other words 0.
struct sOvLauncherStateNotice {
    uint32_t app_id;
    uint32_t state;
    uint32_t animation;
    uint32_t reason_or_source;
};
static_assert(sizeof(sOvLauncherStateNotice) == 16, "a state notice is four words");

// ---- the launcher's own operations
// Launcher states of the running slot.
enum : uint32_t {
    kLauncherCreating = 0,
    kLauncherCreated = 1,
    kLauncherBackgrounding = 2,
    kLauncherBackground = 3,
    kLauncherForegrounding = 4,
    kLauncherForeground = 5,
    kLauncherExitRequested = 6,
    kLauncherTerminated = 7,
    kLauncherCreationFailed = 8,
};

// Runs once in the system app's create hook: the state, "LAUNCHER", the 1-second timer and the
// process manager's exit client. Any failure is fatal.
void Ov_Gui_Launcher_Start(uint32_t queue);
void Ov_Gui_Launcher_Stop();
// The system app's handler, called first for every message of its queue: 8 consumed, 12 not,
// 5 for the shut-down (the system app's own handler sees it too).
uint32_t Ov_Gui_Launcher_ProcessEvent(int16_t type, int16_t subtype, const void *payload,
                                      uint32_t length);
// For apps that start other apps: 0, 3 when more than three such launches came within 30 s,
// 8 when the running app is not yet up, 15 when the launch was not queued, or a look-up error.
// The calling app itself only with force, which the system uses to start it again for a new
// locale; those launches are not counted against the three.
eOvStatus Ov_Gui_Launcher_LaunchAppByUuid(const char *uuid, const char *const *argv, bool force);
eOvStatus Ov_Gui_Launcher_CloseApp(uint32_t app_id);
eOvStatus Ov_Gui_Launcher_TerminateApp(uint32_t app_id);
eOvStatus Ov_Gui_Launcher_GetAppState(uint32_t app_id, uint32_t *out_state);
uint32_t Ov_Gui_Launcher_GetAppWindow(uint32_t app_id);
bool Ov_Gui_Launcher_HasDrawnFirstFrame(uint32_t app_id);
// For the running app: 0 when it is (being) brought there, 7 from a state that cannot, 1 for a
// bad id; another app is a broken invariant.
eOvStatus Ov_Gui_Launcher_ForegroundApp(uint32_t app_id);
eOvStatus Ov_Gui_Launcher_BackgroundApp(uint32_t app_id);
// The app-timeout value recorded for the switcher: 0, or 8 when no app runs.
eOvStatus Ov_Gui_Launcher_SetAppTimeout(uint32_t value);
eOvStatus Ov_Gui_Launcher_GetAppTimeout(uint32_t *out_value);
void Ov_Gui_Launcher_GetLaunchTimes(uint32_t *out_launch_ms, uint32_t *out_exit_ms);

// For the tests of the launcher's users: puts the app in the running slot, in the foreground,
// with that queue (127: none); a launcher that was not started serves only this slot.
void Ov_Gui_Launcher_SetRunningAppForTest(uint32_t app_id, uint32_t queue);

// The switcher's state record and the operations its modules share.
#pragma once

#include <cstdint>

#include "gui/ov_gui_app_common.h"
#include "sysapps/settings_scheduler_private.h"
#include "vos/ov_status.h"

struct AppCommon;
struct AppDescriptor;
struct svgml;
struct WM_Message;

constexpr uint32_t kSwitcherAppNone = 127;
constexpr uint32_t kSwitcherToView = 0;

// Built-in app numbers the switcher knows.
constexpr uint32_t kBuiltinClockPicker = 0x1411;
constexpr uint32_t kBuiltinSwipeUpApp = 0x1405;
constexpr uint32_t kBuiltinWalletApp = 0x1404;
constexpr uint32_t kBuiltinLowerRightApp = 0x13f2;
constexpr uint32_t kBuiltinSettingsApp = 0x13ee;
constexpr uint32_t kBuiltinFirstUseApp = 0x1409;

// Local ids of the popup apps: their tiles open a popup shortcut.
constexpr uint32_t kSwitcherPaymentsApp = 106;
constexpr uint32_t kSwitcherVoiceAssistantApp = 107;
// The popup shortcuts the switcher opens itself.
constexpr uint32_t kSwitcherShortcutNotifCenter = 7;
// The text id of the payments app's name in the switcher's views.
constexpr uint32_t kSwitcherPaymentsNameText = 868465214;

// Timer subtypes on the switcher's queue.
enum : int16_t {
    kSwitcherTimerDisplayOff = 112,
    kSwitcherTimerCalibrationStartup = 124,
    kSwitcherTimerCalibrationDaily = 125,
    kSwitcherTimerForceQuit = 127,
    kSwitcherTimerScheduler = 128,
    kSwitcherTimerReturnToClock = 129,
    kSwitcherTimerCover = 131,
};

// Transition events and state bits.
enum : uint32_t {
    kTransitionQuery = 0,
    kTransitionLaunch = 1,
    kTransitionExit = 2,
    kTransitionFrameReady = 4,
    kTransitionCoverDone = 8,
    kTransitionForeground = 16,
    kTransitionAppEnded = 32,
    kTransitionAbort = 64,
};

// Install view states.
enum : uint32_t {
    kInstallViewClockRunning = 0,
    kInstallViewNoClock = 1,
    kInstallViewInProgress = 2,
    kInstallViewSuccess = 3,
    kInstallViewFailure = 4,
    kInstallViewFinished = 5,
};

// The pre-paint state forces a new decision with this value.
constexpr uint32_t kPrePaintUndecided = 16;
constexpr uint32_t kPrePaintTransition = 1u << 5;
constexpr uint32_t kPrePaintPopup = 1u << 6;
constexpr uint32_t kPrePaintCovering = 1u << 7;

struct tOvSwitcherCalibration {
    uint8_t calibrated;
    uint8_t deferred;
    int32_t startup_timer; // -1 none
    uint32_t daily_timer;
};

struct tOvSwitcherAppData {
    uint32_t display_off_timer;
    uint32_t return_to_clock_timer;
    uint32_t force_quit_timer;
    uint32_t scheduler_timer;
    uint32_t saved_page;
    uint32_t touch_decision;
    uint8_t *system_table;
    uint64_t system_table_size;
    uint32_t prepaint_state;
    tOvSwitcherCalibration calibration;
    uint32_t picker_app_id;
    uint32_t running_clock_id;
    uint32_t next_clock_id;
    uint8_t clock_launch_attempts;
    uint8_t clock_killed;
    uint32_t install_view_state;
    uint8_t time_change_subscription[8];
    tSettingsScheduler scheduler;
    uint8_t view_loaded;
    svgml *view;
    int32_t switcher_element;
    int32_t grid_element;
    int32_t lock_element;
    int32_t clock_view_element;
    uint32_t launching_app;
    uint32_t launch_start_ms;
    uint32_t launch_foregrounded_ms;
    uint32_t launch_first_visible_ms;
    int32_t launch_element;
    uint32_t transition_state;
    uint32_t awaiting_termination;
    uint32_t pending_appmgr_subtype;
};

// ---- core (switcher_app)
const AppDescriptor *Switcher_GetAppDescriptor();
tOvSwitcherAppData *Switcher_GetData(AppCommon *context);
AppCommon *Switcher_GetContext();
void _resetAfterAppExit(AppCommon *context);
// The tick in ms, never 0 (0 means unset in the launch stamps).
uint32_t Switcher_TickNonZero();
// The local id of a built-in app number; 127 when the app manager does not know it.
uint32_t Switcher_BuiltinLocalId(uint32_t builtin_number);
// The launcher's running app, 127 when none runs.
uint32_t Switcher_RunningAppId();
// An app other than the clock face is in the foreground.
bool Switcher_AppRuns(const tOvSwitcherAppData *data);
// Hands a message the switcher does not consume to the popup manager.
uint32_t Switcher_PassOn(int16_t type, int16_t subtype, const void *payload);
void Switcher_RequestRedraw(tOvSwitcherAppData *data);

// ---- clock faces and the app manager (switcher_clock)
bool Switcher_IsAppClock(uint32_t app_id);
uint32_t UpdateClockID(AppCommon *context);
void Switcher_LaunchClock(AppCommon *context);
void Switcher_UpdateClock(AppCommon *context);
void Switcher_KillClock(AppCommon *context);
void Switcher_ClockLaunched(AppCommon *context, uint32_t clock_id);
void Switcher_ClockForegrounded(AppCommon *context);
bool Switcher_ClockTerminated(AppCommon *context);
void VerifyClockId(tOvSwitcherAppData *data);
uint32_t Switcher_GetClockState(AppCommon *context);
bool Switcher_IsClockShown(AppCommon *context);
void Switcher_UpdateClockInstallView(tOvSwitcherAppData *data, uint32_t state);
void Switcher_ShowNoClockView(tOvSwitcherAppData *data, bool show);
uint32_t Switcher_AppMgr(AppCommon *context, int16_t code, const void *body);
void Switcher_AppMgr_AppTerminated(AppCommon *context, uint32_t app_id);
bool Switcher_AppMgr_IsAppPending(AppCommon *context, uint32_t app_id);

// ---- transitions (switcher_transition)
bool Switcher_Transition(AppCommon *context, uint32_t event);
void Switcher_StartAppLaunch(svgml *calling_view, AppCommon *context, uint32_t app_id, uint32_t x,
                             uint32_t y);
void Switcher_StartAppExit(AppCommon *context, uint32_t app_id, uint32_t reason);
void Switcher_LaunchFromView(svgml *calling_view, AppCommon *context, uint32_t app_id, uint32_t x,
                             uint32_t y);
void SetVisible(AppCommon *context, bool visible);
// Widget state 26 (shown) or 27 (hidden) on the "switcher" container; hidden, it draws nothing,
// so an app's window beneath the switcher's is seen. 0 or the toolkit's error.
int Switcher_SetContainerShown(tOvSwitcherAppData *data, bool shown);
void Switcher_ShowLock(AppCommon *context);
void Switcher_HideLock(AppCommon *context);
void Switcher_ExitToClock(AppCommon *context);
void Switcher_ShowPinPad(AppCommon *context);
void Switcher_ReturnToClock(AppCommon *context);
void Switcher_GoToPage(AppCommon *context, uint32_t page);
uint32_t Switcher_GetCurrentPage(AppCommon *context);
void Switcher_GetAppIconPath(uint32_t app_id, char *out_path /* 256 bytes */);
// The fill colour of an app's launch and exit cover, 0x00BBGGRR.
uint32_t Switcher_GetAppColour(uint32_t app_id);
// A "#RRGGBB" or "#hex" wipe colour as 0x00BBGGRR; 0x00AA00 when it cannot be read.
uint32_t Switcher_ParseWipeColour(const char *text);

// ---- the container widget (switcher_widget)
int SwitcherWidget_Register(struct GravuInstance *instance);
int SkeletonTile_Register(struct GravuInstance *instance);
int Switcher_GetClockGeometry(svgml *view, int32_t switcher, int32_t *x, int32_t *y, int32_t *width,
                              int32_t *height);
int Switcher_ReorderNotice(svgml *view, int32_t source, int32_t code, intptr_t a3);

// ---- the main view (switcher_main)
int Switcher_MainCallback(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                          intptr_t a1, intptr_t a2, intptr_t a3);
// Opens the main view beneath the popups; 0 or the toolkit's error.
int Switcher_OpenMainView(AppCommon *context);
// Opens the main view again, so that its grid follows the installed apps.
int Switcher_ReloadMainView(AppCommon *context);

// ---- window and input (switcher_window)
void _onPrePaint(AppCommon *context);
uint32_t _handleWMMessage(AppCommon *context, const WM_Message *message);
void _startForceQuitTimer(tOvSwitcherAppData *data);
// 0 ms: the limit of a cover animation.
void Switcher_ArmCoverTimer(uint32_t ms);
void Switcher_CoverTimer(AppCommon *context);
// The switcher's end: the cover timer lives on its queue, and a later switcher has a queue of
// its own.
void Switcher_DeleteCoverTimer();
void _stopForceQuitTimer(tOvSwitcherAppData *data);

// ---- settings, calibration, debug commands and wallet keys (switcher_app)
// Applies setting 17 to the popup manager's notification states.
void _applyNotificationSettings();
// The same from a read's status and the two words read; a failed read is logged and the
// setting's default (on, suppressed in exercise and in sleep) applies.
void Switcher_ApplyNotificationWords(eOvStatus read_status, const uint32_t words[2]);
// The calibrated flag, read from the off-wrist detector while it is still 0.
uint8_t prv_IsCalibrated(uint8_t *calibrated);
// The calibration reminder: its timers live on the queue given.
void prv_CalibrationInit(AppCommon *context, tOvSwitcherAppData *data, uint32_t queue);
void prv_CalibrationHandleStartupTimer(tOvSwitcherAppData *data, uint32_t queue);
void prv_CalibrationHandleDailyTimer(tOvSwitcherAppData *data);
// When an app other than the clock face has ended.
void prv_CalibrationAppEnded(tOvSwitcherAppData *data);
void prv_CalibrationHandleSuccess(AppCommon *context, tOvSwitcherAppData *data);
// The switcher's end: the reminder's timers go with its queue.
void prv_CalibrationStop(tOvSwitcherAppData *data);

// A debug command (message 59 subtype 40): u32 command, u8 argument, u8 flag, then a u64 value.
struct sSwitcherDebugCommand {
    uint32_t command;
    uint8_t argument;
    uint8_t flag;
    uint8_t reserved[2];
    uint64_t value;
};
static_assert(sizeof(sSwitcherDebugCommand) == 16, "the debug command record");
// Its 24-byte answer: the status, a pointer (a queue entry's descriptor), a u16 (the entry's
// state flags, or the count of popup views) and a u8 (the entry's priority).
struct sSwitcherDebugResult {
    uint32_t status;
    uint32_t reserved;
    uint64_t pointer;
    uint16_t flags;
    uint8_t priority;
    uint8_t pad[5];
};
static_assert(sizeof(sSwitcherDebugResult) == 24, "the debug command answer");
// Runs one command (a context without private data refuses command 13 with 18); the status.
uint32_t Switcher_RunDebugCommand(AppCommon *context, const void *payload,
                                  sSwitcherDebugResult *out);
// The main view's simulator keys of the wallet ('c', 'f', 'i', 'l', 'u'), and any other key
// while the device is locked (it shows the lock and the PIN pad): true when the key was taken,
// with the view handler's answer (0, or the wallet's status for 'l' and 'u').
bool Switcher_HandleWalletKey(AppCommon *context, uint32_t key, int *out_answer);

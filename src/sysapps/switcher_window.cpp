// The switcher's window and input: before each frame it decides which windows are seen, and as
// the window asked first about every touch and button it captures, watches or passes them on;
// its own touches page between the clock and the grid, launch tapped tiles and reorder them.
#include <cstdio>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "host/ovpub_developer_bridge.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher.h"
#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

uint32_t Switcher_DisplayOffAppMs();

namespace {

constexpr uint32_t kDisplayOffIdleMs = 10000;
constexpr uint32_t kReturnToClockMs = 10;
// The cover and exit animations end with their markup's animation end notice; should that
// notice never come (a view that stopped animating), the transition is taken on after this long
// so that a launch or an exit never hangs. Well above the markup's durations, and a loaded
// machine's frame delays.
constexpr uint32_t kAnimationLimitMs = 1500;
// Bits of the pre-paint base value.
constexpr uint32_t kPrePaintContainer = 1u << 1;
constexpr uint32_t kPrePaintAppWindow = 1u << 2;
// The launch report waits for the app's first frame, looking this often and at most this long.
constexpr uint32_t kReportPollMs = 20;
constexpr uint32_t kReportLimitMs = 5000;

// Button events (bits 3-6 of the code) and the held-buttons word.
enum : uint32_t {
    kButtonPress = 0x08,
    kButtonHold = 0x10,
    kButtonClick = 0x20,
    kButtonRelease = 0x40,
    kButton1Click = 0x21,
    kHeldSecond = 1u << 0,
    kHeldButton1 = 1u << 2,
    kHeldButton2 = 1u << 3,
    kHeldWokeButton0 = 1u << 4,
    kHeldWokeButton1 = 1u << 5,
};

enum : uint32_t {
    kDecisionCapture = 1,
    kDecisionPass = 2,
    kDecisionView = 3,
    kDecisionMonitor = 4,
};

uint32_t s_cover_timer;
bool s_cover_timer_made;

uint32_t prv_foreground_app() {
    uint32_t app = Switcher_RunningAppId();
    return app >= 1 && app < kSwitcherAppNone ? app : kSwitcherAppNone;
}

void prv_reply(const WM_Message *m, uint32_t result) {
    Ov_WM_ReplyInputResult(m, result);
}

uint32_t prv_decide(AppCommon *context, tOvSwitcherAppData *data, uint32_t *kind) {
    if (Ovgui_Popupmgr_IsPopupViewShown()) {
        if (*kind == kOvWmTouchSwipeUp) *kind = kOvWmTouchUp;
        return kDecisionPass;
    }
    if (*kind == kOvWmTouchSwipeUp) {
        *kind = kOvWmTouchUp;
        return kDecisionPass;
    }
    if (Switcher_Transition(context, kTransitionQuery)) return kDecisionCapture;
    if (Switcher_AppRuns(data)) return kDecisionMonitor;
    if (Ovgui_Popupmgr_IsDeviceLocked()) return kDecisionCapture;
    return Switcher_IsClockShown(context) ? kDecisionView : kDecisionPass;
}

uint32_t prv_touch(AppCommon *context, tOvSwitcherAppData *data, const WM_Message *m) {
    const WM_TouchPayload touch = WM_GetPayload<WM_TouchPayload>(m);
    uint32_t kind = touch.kind, time = touch.time;
    if (kind == kOvWmTouchCancel) return kOvMsgNotConsumed;
    uint32_t decision = prv_decide(context, data, &kind);
    if (kind == kOvWmTouchDown) {
        data->touch_decision = decision;
        if (decision == kDecisionCapture && Ovgui_Popupmgr_IsDeviceLocked())
            Switcher_ShowPinPad(context);
    } else if (decision != data->touch_decision) {
        if (decision == kDecisionPass) {
            WM_TouchCancelCurrent(time, false);
            data->touch_decision = decision;
        } else if (decision == kDecisionView && data->touch_decision == kDecisionPass) {
            decision = kDecisionPass;
        } else if (data->touch_decision == kDecisionCapture) {
            data->touch_decision = decision;
        } else {
            WM_TouchCancelCurrent(time, true);
            data->touch_decision = decision = kDecisionCapture;
        }
    }
    switch (decision) {
    case kDecisionMonitor:
        prv_reply(m, kWmInputMonitor);
        return kOvMsgConsumed;
    case kDecisionCapture:
        prv_reply(m, kWmInputTaken);
        return kOvMsgConsumed;
    case kDecisionView:
        // The switcher's own view: the toolkit's hit test brings it to the container, the
        // base view that pages between the clock and the grid, and the grid.
        return kSwitcherToView;
    default:
        return kOvMsgNotConsumed;
    }
}

uint32_t prv_button(AppCommon *context, tOvSwitcherAppData *data, const WM_Message *m) {
    const WM_ButtonPayload message = WM_GetPayload<WM_ButtonPayload>(m);
    uint32_t code = message.code;
    uint16_t held = message.held;
    uint32_t button = code & 3u, event = code & 0x78u;
    if (held & kHeldSecond) {
        if ((held & (kHeldButton1 | kHeldButton2)) == (kHeldButton1 | kHeldButton2))
            _startForceQuitTimer(data);
        else
            _stopForceQuitTimer(data);
        prv_reply(m, kWmInputTaken);
        return kOvMsgConsumed;
    }
    _stopForceQuitTimer(data);
    if (data->view_loaded && SwitcherGrid_IsReordering(data->view, data->grid_element)) {
        prv_reply(m, kWmInputTaken);
        return kOvMsgConsumed;
    }
    if (event == kButtonHold) {
        if (button == 0) Ovgui_Popupmgr_ShowShortcut(kSwitcherShortcutNotifCenter, 0);
        prv_reply(m, kWmInputTaken);
        return kOvMsgConsumed;
    }
    if (button == 1 && (held & kHeldWokeButton1)) {
        prv_reply(m, kWmInputTaken);
        return kOvMsgConsumed;
    }
    bool app_runs = Switcher_AppRuns(data);
    bool popup = Ovgui_Popupmgr_IsPopupViewShown();
    bool pass_on = false;
    if (!app_runs && !popup) {
        bool woke = (held & (kHeldWokeButton0 << button)) != 0;
        if (woke || Switcher_Transition(context, kTransitionQuery)) {
            prv_reply(m, kWmInputTaken);
            return kOvMsgConsumed;
        }
        bool in_place =
            data->running_clock_id != kSwitcherAppNone && Switcher_GetClockState(context) == 1;
        if (code == kButton1Click && in_place) {
            Ovsys_AppIdle_ClockModePress();
            prv_reply(m, kWmInputTaken);
            return kOvMsgConsumed;
        }
        if (Ovgui_Popupmgr_IsDeviceLocked()) {
            if (event == kButtonClick) Switcher_ShowPinPad(context);
            prv_reply(m, kWmInputTaken);
            return kOvMsgConsumed;
        }
        // A clock face in place gets the presses, clicks and releases of buttons 0 and 2 that it
        // claimed; the others reach the switcher's view as keys.
        bool claimed = false;
        if (in_place) Ov_WM_IsButtonClaimed(&claimed, button, event);
        pass_on = claimed;
    }
    if (app_runs) {
        if (popup) return kOvMsgNotConsumed;
        // Not taken: the window manager offers the button to the app's window next.
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
    if (pass_on) {
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
    return kOvMsgNotConsumed;
}

void prv_report_launch(tOvSwitcherAppData *data) {
    if (!data->launch_first_visible_ms) return;
    uint32_t now = Switcher_TickNonZero();
    char text[100];
    snprintf(text, sizeof text,
             "Launch complete - durations: foregrounding(%ums), first paint(%ums), total(%ums).",
             data->launch_foregrounded_ms - data->launch_start_ms,
             now - data->launch_first_visible_ms, now - data->launch_start_ms);
    OV_LOGD("Switcher_Transition: App_id %u %s", Switcher_RunningAppId(), text);
    if (Ovpub_DeveloperBridge_IsInitialized()) {
        OvDevBridgeConsoleMessage message = {};
        message.from_host = 1;
        message.kind = kOvDevBridgeConsoleInfo;
        message.message = text;
        Ovpub_DeveloperBridge_SendConsoleMessage(&message);
    }
    data->launch_start_ms = data->launch_foregrounded_ms = data->launch_first_visible_ms = 0;
    if (!Ov_WM_IsAodActive()) Ov_ServiceDisplay_Poke();
}

// A launch being timed has its first visible frame once the screen shows the app alone (value 4
// or 6); a screen with anything more over the app (a popup) leaves the launch untimed.
void prv_time_launch(tOvSwitcherAppData *data, uint32_t value, uint32_t front) {
    if ((value & kPrePaintTransition) || !data->launch_start_ms) return;
    if ((value == 4 || value == 6) && !data->launch_first_visible_ms) {
        data->launch_first_visible_ms = Switcher_TickNonZero();
        // The app's window lies above the switcher's: its first frame ends the launch.
        Switcher_ArmCoverTimer(kReportPollMs);
    } else if (value != 4 && value != 6 && front != kSwitcherAppNone) {
        OV_LOGD("Switcher_Transition: launch of app %u not timed: screen state %u", front, value);
        data->launch_start_ms = 0;
    }
}

} // namespace

void _onPrePaint(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data) return;
    uint32_t front = prv_foreground_app();
    int32_t window = front != kSwitcherAppNone ? (int32_t)Ov_Gui_Launcher_GetAppWindow(front) : 0;
    if (front != kSwitcherAppNone && front == data->running_clock_id && data->view_loaded) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        OV_ASSERT_FATAL(
            Switcher_GetClockGeometry(data->view, data->switcher_element, &x, &y, &w, &h) == 0);
        WM_Rect rect = {(int16_t)x, (int16_t)y, (uint16_t)w, (uint16_t)h};
        if (window > 0) Ov_WM_SetWindowRect(window, &rect);
    }
    if (!data->view_loaded) {
        // Without its view the switcher draws nothing: its window hides none of the windows
        // beneath it.
        if (Ov_WM_SetWindowCovered(context->window, true) != kov_ok)
            OV_ASSERT_REPORT(kOvGuiAssertType, "kov_ok == status");
        return;
    }
    // While a cover or exit animation runs the view is drawn every frame, so that the animation
    // reaches its end notice.
    uint32_t ts = data->transition_state;
    bool covering = (ts & (kTransitionLaunch | kTransitionExit)) && (ts & kTransitionFrameReady) &&
                    !(ts & kTransitionCoverDone);
    if (covering) Switcher_RequestRedraw(data);
    uint32_t value = 10, focus = 2;
    if (front == kSwitcherAppNone) {
        value = 10;
    } else if (front == data->running_clock_id) {
        switch (Switcher_GetClockState(context)) {
        case 3:
            value = 22, focus = 1;
            break;
        case 4:
            value = 22;
            break;
        case 1:
            value = 6, focus = 0;
            break;
        case 2:
            value = 11;
            break;
        default:
            value = 22;
            break;
        }
    } else {
        value = 4, focus = 0;
    }
    if (Switcher_Transition(context, kTransitionQuery)) {
        uint32_t old = data->prepaint_state;
        value = (old == kPrePaintUndecided ? value : (old & 0x1f)) | kPrePaintTransition;
    }
    bool aod_app = Ov_WM_IsAodActive() &&
                   OvSystemSettings_Get_Primitive(kov_system_setting_aod_app_available) != 0;
    if (Ovgui_Popupmgr_IsPopupViewShown() && !aod_app) {
        if (Ovgui_Popupmgr_IsCoveringPopup()) {
            value |= kPrePaintCovering | kPrePaintPopup;
            focus = 2;
        } else {
            value |= kPrePaintPopup;
            bool clock_away = front != kSwitcherAppNone && front == data->running_clock_id &&
                              Switcher_GetClockState(context) == 2;
            focus = clock_away ? 2 : 1;
        }
    }
    if (value == data->prepaint_state) {
        // Nothing on the screen changes, but a launch stamped since the screen was decided (its
        // app was in front before the launch notice came) is visible from now on.
        prv_time_launch(data, value, front);
        return;
    }
    Switcher_Transition(context, kTransitionFrameReady);
    if (window > 0) {
        if (Ov_WM_SetWindowVisible(window, (value & kPrePaintAppWindow) != 0, true) != kov_ok)
            OV_ASSERT_REPORT(kOvGuiAssertType, "kov_ok == status");
    }
    if (!(value & kPrePaintTransition) &&
        Switcher_SetContainerShown(data, (value & kPrePaintContainer) != 0) != 0)
        OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
    // The switcher's window lies above every app window: while the app's window is to be seen
    // the switcher's counts as see-through, so the app's is not taken as hidden beneath it.
    if (Ov_WM_SetWindowCovered(context->window, (value & kPrePaintAppWindow) != 0) != kov_ok)
        OV_ASSERT_REPORT(kOvGuiAssertType, "kov_ok == status");
    prv_time_launch(data, value, front);
    if (window > 0) Ov_WM_SetWindowFocus(window, focus);
    data->prepaint_state = value;
}

uint32_t _handleWMMessage(AppCommon *context, const WM_Message *m) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    switch (m->type) {
    case kWmMsgPaint:
        prv_report_launch(data);
        return kOvMsgNotConsumed;
    case kWmMsgHidden:
        // The window manager also hides the switcher's window when an app covers it; only the
        // display going off counts here.
        if (Ov_WM_IsDisplayOn()) return kOvMsgNotConsumed;
        Ovgui_Popupmgr_SetDisplayOn(0);
        data->prepaint_state = kPrePaintUndecided;
        Switcher_Transition(context, kTransitionAbort);
        [[fallthrough]];
    case kWmMsgAodEnter: {
        if (m->type == kWmMsgAodEnter && !Switcher_AppRuns(data) &&
            OvSystemSettings_Get_Primitive(kov_system_setting_aod_app_available) == 1) {
            data->saved_page = Switcher_GetCurrentPage(context);
            if (data->saved_page)
                Ov_Vos_TimerEnableRelNow(data->return_to_clock_timer, kReturnToClockMs);
        }
        uint32_t ms = Switcher_AppRuns(data) ? Switcher_DisplayOffAppMs() : kDisplayOffIdleMs;
        if (Ov_Vos_TimerEnableRelNow(data->display_off_timer, ms) != kov_ok)
            OV_ASSERT_REPORT(kOvGuiAssertType, "status == kov_ok");
        return kOvMsgNotConsumed;
    }
    case kWmMsgShown:
        if (Ovgui_Popupmgr_IsDisplayOn()) return kOvMsgNotConsumed;
        Ovgui_Popupmgr_SetDisplayOn(1);
        [[fallthrough]];
    case kWmMsgAodLeave:
        Ov_Vos_TimerDisable(data->display_off_timer);
        Ov_Vos_TimerDisable(data->return_to_clock_timer);
        if (m->type == kWmMsgAodLeave && data->saved_page)
            Switcher_GoToPage(context, data->saved_page);
        return kOvMsgNotConsumed;
    case kWmMsgTouch:
        return prv_touch(context, data, m);
    case kWmMsgButton:
        return prv_button(context, data, m);
    case kWmMsgSnapshotDone:
        Switcher_Transition(context, kTransitionFrameReady);
        return kOvMsgNotConsumed;
    default:
        return kOvMsgNotConsumed;
    }
}

// A cover or exit animation whose end notice does not come is taken as ended after a while, so
// that a launch or an exit never hangs.
void Switcher_ArmCoverTimer(uint32_t ms) {
    if (!s_cover_timer_made) {
        uint32_t queue = 0;
        if (Switcher_GetQueueHandle(&queue) != kov_ok ||
            Ov_Vos_TimerCreate(&s_cover_timer, (int32_t)queue, kSwitcherTimerCover) != kov_ok)
            return;
        s_cover_timer_made = true;
    }
    Ov_Vos_TimerEnableRelNow(s_cover_timer, ms ? ms : kAnimationLimitMs);
}

void Switcher_DeleteCoverTimer() {
    if (!s_cover_timer_made) return;
    Ov_Vos_TimerDelete(s_cover_timer);
    s_cover_timer_made = false;
}

void Switcher_CoverTimer(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    uint32_t ts = data->transition_state;
    bool covering = (ts & (kTransitionLaunch | kTransitionExit)) && (ts & kTransitionFrameReady) &&
                    !(ts & kTransitionCoverDone);
    if (covering) {
        OV_LOGW("Switcher_Transition: no end of the %s animation after %u ms; taken as ended",
                (ts & kTransitionLaunch) ? "cover" : "exit", kAnimationLimitMs);
        Switcher_Transition(context, kTransitionCoverDone);
    }
    if (!data->launch_first_visible_ms) return;
    uint32_t front = prv_foreground_app();
    if (front != kSwitcherAppNone && Ov_Gui_Launcher_HasDrawnFirstFrame(front))
        prv_report_launch(data);
    else if (Switcher_TickNonZero() - data->launch_first_visible_ms < kReportLimitMs)
        Switcher_ArmCoverTimer(kReportPollMs);
    else
        OV_LOGD("Switcher_Transition: launch of app %u not reported: no first frame in %u ms",
                front, kReportLimitMs);
}

// The switcher's window and input: before each frame it decides which windows are seen, and as
// the window asked first about every touch and button it captures, watches or passes them on;
// its own touches page between the clock and the grid, launch tapped tiles and reorder them.
#include <cstdio>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "services/ov_service_display.h"
#include "services/ov_system_settings.h"
#include "sysapps/switcher.h"
#include "sysapps/switcher_grid.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

void Switcher_ContainerPointer(svgml *view, int32_t switcher, int32_t code, int32_t x, int32_t y);
void Switcher_TapGrid(AppCommon *context, int32_t x, int32_t y);
uint32_t Switcher_DisplayOffAppMs();

namespace {

constexpr uint32_t kAssertType = 14;
constexpr int32_t kScreen = 300;
constexpr uint32_t kDisplayOffIdleMs = 10000;
constexpr uint32_t kReturnToClockMs = 10;
// A touch that moves less than this is a tap (or a long press once held); a horizontal move of
// more than the page distance turns the page.
constexpr int32_t kTapSlop = 10;
constexpr int32_t kPageDistance = 40;
constexpr uint32_t kLongPressMs = 500;
// A cover or exit animation whose end notice does not come is taken as ended after this long.
constexpr uint32_t kAnimationLimitMs = 700;
constexpr uint32_t kNotifCenterShortcut = 7;
// The launch report waits for the app's first frame, looking this often and at most this long.
constexpr uint32_t kReportPollMs = 20;
constexpr uint32_t kReportLimitMs = 5000;

enum : uint32_t {
    kDecisionCapture = 1,
    kDecisionPass = 2,
    kDecisionView = 3,
    kDecisionMonitor = 4,
};

// The touch in progress on the switcher's own view.
struct OwnTouch {
    bool down;
    bool moved;
    bool reordering;
    int32_t x0, y0, x, y;
    uint32_t page;
};

OwnTouch s_touch;
uint32_t s_cover_timer;
bool s_cover_timer_made;
uint32_t s_long_press_timer;
bool s_long_press_timer_made;

uint32_t prv_foreground_app() {
    uint32_t app = Switcher_RunningAppId();
    return app >= 1 && app < kSwitcherAppNone ? app : kSwitcherAppNone;
}

void prv_reply(const WM_Message *m, uint32_t result) {
    Ov_WM_ReplyInputResult(m, result);
}

int32_t prv_grid_pages(tOvSwitcherAppData *data) {
    int32_t w = 0, h = 0;
    if (!data->grid_element) return 0;
    gravuGetSize(data->view, data->grid_element, &w, &h);
    return w / kScreen;
}

void prv_arm_long_press(tOvSwitcherAppData *data) {
    (void)data;
    if (!s_long_press_timer_made) {
        uint32_t queue = 0;
        if (Switcher_GetQueueHandle(&queue) != kov_ok) return;
        if (Ov_Vos_TimerCreate(&s_long_press_timer, (int32_t)queue, kSwitcherTimerLongPress) !=
            kov_ok)
            return;
        s_long_press_timer_made = true;
    }
    Ov_Vos_TimerEnableRelNow(s_long_press_timer, kLongPressMs);
}

void prv_disarm_long_press() {
    if (s_long_press_timer_made) Ov_Vos_TimerDisable(s_long_press_timer);
}

int32_t prv_grid_x(const OwnTouch &t, int32_t x) {
    return x + (int32_t)(t.page - 1) * kScreen;
}

// A touch on the switcher's own view (the clock page or the grid pages).
void prv_own_touch(AppCommon *context, tOvSwitcherAppData *data, uint32_t kind, int32_t x,
                   int32_t y) {
    if (!data->view_loaded) return;
    OwnTouch &t = s_touch;
    if (kind == kOvWmTouchDown) {
        t = OwnTouch{true, false, false, x, y, x, y, Switcher_GetCurrentPage(context)};
        Switcher_ContainerPointer(data->view, data->switcher_element, kEvMouseDown, x, y);
        if (t.page > 0) prv_arm_long_press(data);
        return;
    }
    if (!t.down) return;
    t.x = x;
    t.y = y;
    int32_t dx = x - t.x0, dy = y - t.y0;
    int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax > kTapSlop || ay > kTapSlop) t.moved = true;
    if (t.moved && !t.reordering) prv_disarm_long_press();
    if (kind == kOvWmTouchMove) {
        if (t.reordering)
            SwitcherGrid_LongPress(data->view, data->grid_element, 0, prv_grid_x(t, x), y,
                                   kPhaseLongMove);
        else
            Switcher_ContainerPointer(data->view, data->switcher_element, kEvMouseMove, x, y);
        return;
    }
    // Up or cancel.
    prv_disarm_long_press();
    t.down = false;
    if (t.reordering) {
        SwitcherGrid_LongPress(data->view, data->grid_element, 0, prv_grid_x(t, x), y,
                               kPhaseLongRelease);
        return;
    }
    Switcher_ContainerPointer(data->view, data->switcher_element, kEvMouseUp, x, y);
    if (kind != kOvWmTouchUp) return;
    if (ax > kPageDistance && ax > ay) {
        int32_t last = prv_grid_pages(data);
        int32_t page = (int32_t)t.page + (dx < 0 ? 1 : -1);
        if (page >= 0 && page <= last) Switcher_GoToPage(context, (uint32_t)page);
    } else if (!t.moved && t.page > 0) {
        Switcher_TapGrid(context, x, y);
    }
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
    uint32_t app = prv_foreground_app();
    if (app != kSwitcherAppNone && app != data->running_clock_id) return kDecisionMonitor;
    if (Ovgui_Popupmgr_IsDeviceLocked()) return kDecisionCapture;
    return Switcher_IsClockShown(context) ? kDecisionView : kDecisionPass;
}

uint32_t prv_touch(AppCommon *context, tOvSwitcherAppData *data, const WM_Message *m) {
    int16_t x = 0, y = 0;
    uint32_t kind = 0, time = 0;
    memcpy(&x, m->payload, 2);
    memcpy(&y, m->payload + 2, 2);
    memcpy(&kind, m->payload + 4, 4);
    memcpy(&time, m->payload + 8, 4);
    if (kind == kOvWmTouchCancel) {
        if (s_touch.down) prv_own_touch(context, data, kind, s_touch.x, s_touch.y);
        return kSwitcherNotHandled;
    }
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
        return kSwitcherConsumed;
    case kDecisionCapture:
        prv_reply(m, kWmInputTaken);
        return kSwitcherConsumed;
    case kDecisionView:
    default:
        // The switcher's own view: the clock page and the grid, paged and tapped here.
        if (!Ovgui_Popupmgr_IsPopupViewShown()) {
            prv_own_touch(context, data, kind, x, y);
            Switcher_RequestRedraw(data);
            prv_reply(m, kWmInputTaken);
            return kSwitcherConsumed;
        }
        return kSwitcherNotHandled;
    }
}

uint32_t prv_button(AppCommon *context, tOvSwitcherAppData *data, const WM_Message *m) {
    uint32_t code = 0;
    uint16_t held = 0;
    memcpy(&code, m->payload, 4);
    memcpy(&held, m->payload + 4, 2);
    uint32_t button = code & 3u, event = code & 0x78u;
    if (held & 1u) {
        if ((held & 0xCu) == 0xCu)
            _startForceQuitTimer(data);
        else
            _stopForceQuitTimer(data);
        prv_reply(m, kWmInputTaken);
        return kSwitcherConsumed;
    }
    _stopForceQuitTimer(data);
    if (data->view_loaded && SwitcherGrid_IsReordering(data->view, data->grid_element)) {
        prv_reply(m, kWmInputTaken);
        return kSwitcherConsumed;
    }
    if (event == 0x10) {
        if (button == 0) Ovgui_Popupmgr_ShowShortcut(kNotifCenterShortcut, 0);
        prv_reply(m, kWmInputTaken);
        return kSwitcherConsumed;
    }
    bool app_runs =
        prv_foreground_app() != kSwitcherAppNone && prv_foreground_app() != data->running_clock_id;
    bool popup = Ovgui_Popupmgr_IsPopupViewShown();
    if (app_runs) {
        if (popup) return kSwitcherNotHandled;
        Ov_WM_ReplyDefault(m);
        return kSwitcherConsumed;
    }
    if (!popup && Switcher_Transition(context, kTransitionQuery)) {
        prv_reply(m, kWmInputTaken);
        return kSwitcherConsumed;
    }
    if (data->running_clock_id != kSwitcherAppNone && Switcher_GetClockState(context) == 1) {
        // The clock face in place gets its buttons.
        Ov_WM_ReplyDefault(m);
        return kSwitcherConsumed;
    }
    return kSwitcherNotHandled;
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
    data->launch_start_ms = data->launch_foregrounded_ms = data->launch_first_visible_ms = 0;
    if (!Ov_WM_IsAodActive()) Ov_ServiceDisplay_Poke();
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
    if (!data->view_loaded) return;
    // A cover or exit animation whose end was not reported ends here, so a launch never hangs.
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
    if (Ovgui_Popupmgr_IsPopupViewShown()) {
        value |= kPrePaintPopup;
        focus = 1;
    }
    if (value == data->prepaint_state) return;
    Switcher_Transition(context, kTransitionFrameReady);
    if (window > 0) {
        if (Ov_WM_SetWindowVisible(window, (value & 4u) != 0, true) != kov_ok)
            OV_ASSERT_REPORT(kAssertType, "kov_ok == status");
    }
    if (!(value & kPrePaintTransition))
        gravuSetWidgetState(data->view, data->switcher_element, (value & 2u) ? 26 : 27, 0);
    if (!(value & kPrePaintTransition) && data->launch_start_ms) {
        if ((value == 4 || value == 6) && !data->launch_first_visible_ms) {
            data->launch_first_visible_ms = Switcher_TickNonZero();
            // The app's window lies above the switcher's: its first frame ends the launch.
            Switcher_ArmCoverTimer(kReportPollMs);
        } else if (value != 4 && value != 6 && front != kSwitcherAppNone)
            data->launch_start_ms = 0;
    }
    if (window > 0) Ov_WM_SetWindowFocus(window, focus);
    data->prepaint_state = value;
}

uint32_t _handleWMMessage(AppCommon *context, const WM_Message *m) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    switch (m->type) {
    case kWmMsgPaint:
        prv_report_launch(data);
        return kSwitcherNotHandled;
    case kWmMsgHidden:
        // The window manager also hides the switcher's window when an app covers it; only the
        // display going off counts here.
        if (Ov_WM_IsDisplayOn()) return kSwitcherNotHandled;
        Ovgui_Popupmgr_SetDisplayOn(0);
        data->prepaint_state = kPrePaintUndecided;
        Switcher_Transition(context, kTransitionAbort);
        [[fallthrough]];
    case kWmMsgAodEnter: {
        if (m->type == kWmMsgAodEnter && prv_foreground_app() == kSwitcherAppNone &&
            OvSystemSettings_Get_Primitive(kov_system_setting_aod_app_available) == 1) {
            data->saved_page = Switcher_GetCurrentPage(context);
            if (data->saved_page)
                Ov_Vos_TimerEnableRelNow(data->return_to_clock_timer, kReturnToClockMs);
        }
        uint32_t ms = prv_foreground_app() != kSwitcherAppNone ? Switcher_DisplayOffAppMs()
                                                               : kDisplayOffIdleMs;
        if (Ov_Vos_TimerEnableRelNow(data->display_off_timer, ms) != kov_ok)
            OV_ASSERT_REPORT(kAssertType, "status == kov_ok");
        return kSwitcherNotHandled;
    }
    case kWmMsgShown:
        if (Ovgui_Popupmgr_IsDisplayOn()) return kSwitcherNotHandled;
        Ovgui_Popupmgr_SetDisplayOn(1);
        [[fallthrough]];
    case kWmMsgAodLeave:
        Ov_Vos_TimerDisable(data->display_off_timer);
        Ov_Vos_TimerDisable(data->return_to_clock_timer);
        if (m->type == kWmMsgAodLeave && data->saved_page)
            Switcher_GoToPage(context, data->saved_page);
        return kSwitcherNotHandled;
    case kWmMsgTouch:
        return prv_touch(context, data, m);
    case kWmMsgButton:
        return prv_button(context, data, m);
    case kWmMsgSnapshotDone:
        Switcher_Transition(context, kTransitionFrameReady);
        return kSwitcherNotHandled;
    default:
        return kSwitcherNotHandled;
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

void Switcher_CoverTimer(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    uint32_t ts = data->transition_state;
    bool covering = (ts & (kTransitionLaunch | kTransitionExit)) && (ts & kTransitionFrameReady) &&
                    !(ts & kTransitionCoverDone);
    if (covering) Switcher_Transition(context, kTransitionCoverDone);
    if (!data->launch_first_visible_ms) return;
    uint32_t front = prv_foreground_app();
    if (front != kSwitcherAppNone && Ov_Gui_Launcher_HasDrawnFirstFrame(front))
        prv_report_launch(data);
    else if (Switcher_TickNonZero() - data->launch_first_visible_ms < kReportLimitMs)
        Switcher_ArmCoverTimer(kReportPollMs);
}

// While a transition runs the switcher's window lies above the app's, so that the cover is
// seen over it; afterwards it goes back beneath (unless popups hold it on top).
void Switcher_RaiseForTransition(AppCommon *context, bool raise) {
    if (Ovgui_Popupmgr_IsPopupViewShown()) return;
    int32_t window = context->window;
    if (raise) {
        Ov_WM_SetWindowOnTop(window, true);
    } else {
        Ov_WM_SetWindowOnTop(window, false);
        Ov_WM_LowerWindow(window);
    }
}

// The long press of a touch on a grid tile: the tile is picked up for a reorder.
void Switcher_LongPressTimer(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OwnTouch &t = s_touch;
    if (!t.down || t.moved || t.page == 0 || !data->view_loaded) return;
    SwitcherGrid_LongPress(data->view, data->grid_element, 0, prv_grid_x(t, t.x0), t.y0,
                           kPhaseLongFired);
    t.reordering = SwitcherGrid_IsReordering(data->view, data->grid_element);
}

// Window manager: display states, always-on display, window slides and latency marks.
#include <cmath>
#include <cstring>

#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// The longest a display request waits for the GUI thread; running past it is fatal, not an error
// return.
constexpr uint32_t kTransitionWaitMs = 30000;
constexpr uint8_t kPeriodKind25Ms = 9;

enum eTarget { kTargetOff, kTargetOn, kTargetAod };

// Polls the flags with no wait and ignores the status; if the call writes nothing, the 0 stands,
// which reads as display on.
uint32_t prv_flags() {
    WM_CreatePrimitives();
    uint32_t flags = 0;
    Ov_Vos_FlagsWait(&g_wm_flags, 0xFFFFFFFFu, &flags, 0, 0, 0);
    return flags;
}

void prv_set(uint32_t bits) {
    Ov_Vos_FlagsSet(&g_wm_flags, bits, kOvVosFlagsOr);
}
void prv_clear(uint32_t bits) {
    Ov_Vos_FlagsSet(&g_wm_flags, ~bits, kOvVosFlagsAnd);
}

// Never returns null: an empty table stands in, so callers test only the single hook they are
// about to call.
const sOvGuiHooks *prv_hooks() {
    static const sOvGuiHooks none = {};
    const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
    return hooks ? hooks : &none;
}

// Starts after the desktop, which therefore gets no message. The visible test looks at the
// window's own flag, not at its ancestors.
void prv_send_all(int32_t type, bool only_visible) {
    for (WM_Window *w = g_wm.desktop ? g_wm.desktop->next : nullptr; w; w = w->next) {
        if (only_visible && !(w->flags & kWmFlagVisible)) continue;
        WM_Message message = {};
        message.type = type;
        WM_SendMessage(w, nullptr, &message);
    }
}

// On has no bit of its own; it is the absence of both the off and the always-on bits.
bool prv_reached(eTarget target) {
    uint32_t flags = prv_flags();
    switch (target) {
    case kTargetOff:
        return (flags & kWmFlagsDisplayOff) != 0;
    case kTargetAod:
        return (flags & kWmFlagsAod) != 0;
    default:
        return !(flags & (kWmFlagsDisplayOff | kWmFlagsAod));
    }
}

// Posts one request, wakes the GUI thread and blocks until Ov_WM_CompleteDisplayTransition sets
// the done flag. The lock has to be released before the wait, because that function takes it too.
eOvStatus prv_request(eTarget target) {
    if (prv_reached(target)) return kWmAlreadyThere;
    if (!g_wm.initialised) {
        // No GUI thread carries transitions out yet: the state itself is all there is.
        prv_clear(kWmFlagsDisplayOff | kWmFlagsAod);
        if (target == kTargetOff) prv_set(kWmFlagsDisplayOff);
        if (target == kTargetAod) prv_set(kWmFlagsAod);
        return kov_ok;
    }
    // The GUI thread carries the transition out, so here it would wait for itself until the
    // time-out.
    OV_ASSERT_FATAL(Ov_Vos_ThreadGetCurrent() != g_wm.guiThread);
    WM_Lock();
    bool *slot = target == kTargetOff  ? &g_wm.offRequested
                 : target == kTargetOn ? &g_wm.onRequested
                                       : &g_wm.aodRequested;
    if (*slot) {
        // Services and the control channel may ask at the same moment: the second request of
        // the same kind is refused rather than ending the process.
        WM_Unlock();
        return kov_not_ready;
    }
    // The whole desktop is marked for redraw while the lock is held, before the GUI thread can see
    // the request.
    if (target == kTargetOn) {
        WM_InvalidateArea(g_wm.desktop, g_wm.desktop->rect);
        prv_clear(kWmFlagsTickBit2);
    }
    // At most one request may be pending, as the completing side asserts; a request of another
    // kind replaces the one before it.
    g_wm.offRequested = g_wm.onRequested = g_wm.aodRequested = false;
    *slot = true;
    WM_Unlock();
    WM_RequestRedraw(false);
    // The GUI thread may be blocked on its queue: wake it for the transition.
    Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiWake, Ov_Vos_TimeGetMs(), nullptr, 0);
    uint32_t flags = 0;
    if (Ov_Vos_FlagsWait(&g_wm_flags, kWmFlagsTransitionDone, &flags, 1, 1, kTransitionWaitMs) !=
        kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "Ov_WM_Display", "transition time-out", 0);
    // The result comes from the state flags, not from the wake-up alone, since a different request
    // may have been the one carried out.
    bool reached = prv_reached(target);
    if (target != kTargetOn) WM_ResetTouchState();
    return reached ? kov_ok : kov_not_ready;
}

} // namespace

bool WM_DisplayIsOnOrAod() {
    uint32_t flags = prv_flags();
    return !(flags & kWmFlagsDisplayOff) || (flags & kWmFlagsAod);
}

bool WM_TransitionPending() {
    return g_wm.offRequested || g_wm.onRequested || g_wm.aodRequested;
}

eOvStatus Ov_WM_DisplayOn() {
    return prv_request(kTargetOn);
}
eOvStatus Ov_WM_DisplayOff() {
    return prv_request(kTargetOff);
}
eOvStatus Ov_WM_EnterAod() {
    return prv_request(kTargetAod);
}

bool Ov_WM_IsDisplayOn() {
    return !(prv_flags() & (kWmFlagsDisplayOff | kWmFlagsAod));
}

bool Ov_WM_IsAodActive() {
    return (prv_flags() & kWmFlagsAod) != 0;
}

// Works in two steps under the lock: leave the current state, then enter the requested one. From
// always-on to on, for example, every window but the desktop gets the leave message, then the
// visible ones get the shown message.
void Ov_WM_CompleteDisplayTransition() {
    WM_Lock();
    if (!WM_TransitionPending()) {
        WM_Unlock();
        return;
    }
    OV_ASSERT_FATAL((int)g_wm.offRequested + (int)g_wm.onRequested + (int)g_wm.aodRequested == 1);
    uint32_t flags = prv_flags();
    bool was_off = false;
    if (flags & kWmFlagsAod) {
        g_wm.coverActive = false;
        prv_send_all(kWmMsgAodLeave, false);
        prv_clear(kWmFlagsAod);
        if (prv_hooks()->notify_display_event) prv_hooks()->notify_display_event(kWmMsgAodLeave);
    } else if (flags & kWmFlagsDisplayOff) {
        prv_clear(kWmFlagsDisplayOff);
        was_off = true;
    }
    if (g_wm.offRequested) {
        Ov_ServiceSdl_DisableFrameTick(1);
        prv_set(kWmFlagsDisplayOff);
        g_wm.offRequested = false;
        prv_send_all(kWmMsgHidden, true);
    } else if (g_wm.onRequested) {
        g_wm.onRequested = false;
        // Coming from always-on, the branch above has already cleared this.
        if (was_off) g_wm.coverActive = false;
        prv_send_all(kWmMsgShown, true);
    } else {
        prv_set(kWmFlagsAod);
        // From off, the frame tick is already disabled and the visible windows were already told
        // they are hidden, so both steps are needed only when coming from on.
        if (was_off) {
            g_wm.coverActive = false;
        } else {
            Ov_ServiceSdl_DisableFrameTick(1);
            prv_send_all(kWmMsgHidden, true);
        }
        g_wm.aodRequested = false;
        prv_send_all(kWmMsgAodEnter, false);
        if (prv_hooks()->notify_display_event) prv_hooks()->notify_display_event(kWmMsgAodEnter);
    }
    // Set last: the requester wakes on this bit and reads the state bits at once to decide its
    // result.
    prv_set(kWmFlagsTransitionDone);
    WM_Unlock();
}

// ---- latency marks

void Ov_WM_RecordLatencyMark(uint32_t index) {
    if (index >= (uint32_t)kWmLatencyMarks || !g_wm.initialised) return;
    WM_Lock();
    // A mark from 1 to 6 with nothing recorded at or below it starts a new measurement, so later
    // marks left from the previous one are wiped. With slots 0 to 3 empty and slot 7 filled, mark
    // 3 clears slot 7 as well.
    if (index >= 1 && index <= 6) {
        bool all_zero = true;
        for (uint32_t i = 0; i <= index; i++) all_zero = all_zero && g_wm.latency[i] == 0;
        if (all_zero) memset(g_wm.latency, 0, sizeof g_wm.latency);
    }
    // Zero means not recorded, and the first time stays until the table is cleared. Marks 3 and 5
    // also copy the start time: with slot 0 at 1000, mark 3 at 1800 leaves 1000 in slot 1 and 1800
    // in slot 3.
    if (g_wm.latency[index] == 0) {
        if (index == 3) g_wm.latency[1] = g_wm.latency[0];
        if (index == 5) g_wm.latency[2] = g_wm.latency[0];
        g_wm.latency[index] = Ov_Vos_TimeGetUs();
    }
    WM_Unlock();
}

// Copying and clearing under one lock means no mark can fall between the two. A null buffer
// returns before anything is cleared.
void Ov_WM_GetLatencyMarks(uint32_t out_marks[14], bool clear) {
    if (!out_marks) return;
    WM_Lock();
    memcpy(out_marks, g_wm.latency, sizeof g_wm.latency);
    if (clear) memset(g_wm.latency, 0, sizeof g_wm.latency);
    WM_Unlock();
}

// The mark is taken before the hook runs, so the hook's own time counts towards the latency. A
// double tap records no mark.
void Ov_WM_SimulateWakeEvent(uint32_t kind) {
    const sOvGuiHooks *hooks = prv_hooks();
    switch (kind) {
    case kWmWakeGeneric:
        Ov_WM_RecordLatencyMark(0);
        break;
    case kWmWakeQuickView:
        Ov_WM_RecordLatencyMark(3);
        if (hooks->display_quickview_pre_flip) hooks->display_quickview_pre_flip();
        break;
    case kWmWakeWristUp:
        Ov_WM_RecordLatencyMark(4);
        if (hooks->idle_wrist_up) hooks->idle_wrist_up();
        break;
    case kWmWakeWristDown:
        Ov_WM_RecordLatencyMark(5);
        if (hooks->idle_wrist_down) hooks->idle_wrist_down();
        break;
    case kWmWakeDoubleTap:
        if (hooks->idle_double_tap) hooks->idle_double_tap();
        break;
    default:
        break;
    }
}

// ---- window slides

namespace {

// A cubic Bezier from (0, 0) to (1, 1) with control points (0.5, 0) and (0.2, 1); s is the curve
// parameter, not time. At s = 0.5, x is 0.3875 and y is 0.5.
float prv_bezier_x(float s) {
    return 3 * (1 - s) * (1 - s) * s * 0.5f + 3 * (1 - s) * s * s * 0.2f + s * s * s;
}
float prv_bezier_y(float s) {
    return 3 * (1 - s) * s * s + s * s * s;
}

void prv_post_slide_ended(int32_t handle) {
    WM_Window *window = WM_Resolve(handle);
    if (window)
        Ov_Vos_MsgQueueSend(window->ownerQueue, kov_msg_wm, kWmSlideEndedSubtype,
                            Ov_Vos_TimeGetMs(), nullptr, 0);
}

} // namespace

// The eased slide position: 0..1 for the elapsed fraction t.
float WM_SlideEase(float t) {
    // The ends return exact values. WM_SlideStep relies on getting 1.0 to finish, and a late tick
    // can pass a fraction above 1.
    if (t < 0.0001f) return 0.0f;
    if (t > 0.9999f) return 1.0f;
    float s = 0.5f, x = prv_bezier_x(s);
    float lo = 0, hi = 1;
    // Bisection for the s whose x equals t, which works because x rises steadily with s. For t =
    // 0.5 it tries 0.5, 0.75, 0.625 and so on, ending near 0.67, where y is about 0.75.
    while (std::fabs(x - t) > 0.0001f) {
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
        x = prv_bezier_x(s);
    }
    return prv_bezier_y(s);
}

// Only one slide runs at a time: a call during another returns 0 and changes nothing. With the
// display off nothing moves, but the owner is told at once that the slide ended.
uint32_t Ov_WM_StartWindowSlide(int32_t window, uint32_t duration_ms) {
    if (window <= 0) return kov_invalid_param;
    WM_Lock();
    uint32_t status = kov_ok;
    if (!g_wm.slideRunning) {
        if (WM_DisplayIsOnOrAod()) {
            g_wm.slideStart = Ov_Vos_TimeGetMs();
            // WM_SlideStep divides by the duration, so 0 becomes 1 ms.
            g_wm.slideDuration = duration_ms ? duration_ms : 1;
            g_wm.slideWindow = window;
            if (Ov_Vos_TimerEnableRelClock(g_wm.slideTimer, kPeriodKind25Ms) != kov_ok) {
                status = kov_fail;
            } else {
                g_wm.slideRunning = true;
            }
        } else {
            prv_post_slide_ended(window);
        }
    }
    WM_Unlock();
    return status;
}

void WM_SlideStep() {
    WM_Lock();
    // If the window has gone, the timer stops here and no end message is posted.
    if (!g_wm.slideRunning || !WM_Resolve(g_wm.slideWindow)) {
        Ov_Vos_TimerDisable(g_wm.slideTimer);
        g_wm.slideRunning = false;
        WM_Unlock();
        return;
    }
    // Progress follows the clock rather than a count of ticks, so a delayed tick jumps ahead and
    // the slide still ends on time.
    float t = (float)(Ov_Vos_TimeGetMs() - g_wm.slideStart) / (float)g_wm.slideDuration;
    float f = WM_SlideEase(t);
    // x is held at 0 while y runs from 0 to 300, a full screen height down; an eased value of 0.5
    // gives y = 150.
    Ov_WM_SetWindowPosition(g_wm.slideWindow, 0, (int16_t)(kWmScreenSize * f));
    if (f >= 1.0f) {
        Ov_Vos_TimerDisable(g_wm.slideTimer);
        g_wm.slideRunning = false;
        prv_post_slide_ended(g_wm.slideWindow);
    }
    WM_Unlock();
}

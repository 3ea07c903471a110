// Platform glue of the toolkit: instance record, display parameters, host callbacks, timers,
// window invalidation, app events, vibration names and the system-locale calls.
#include <cstdlib>
#include <cstring>

#include "host/ov_service_sdl.h"
#include "host/sim/ov_vibe.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/svgml.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

// File name that the exit report and the report of an unknown vibration name pass to report_error
// together with the line.
constexpr const char *kSourcePath = "../../ov_gui/ov_gui_glue_vellor_common";

// Colour depth the toolkit gives its graphics context.
constexpr uint32_t kDisplayDepth = 16;
// A timer due now still waits for the next update request, which the window manager sends at
// the earliest 1 ms after the invalidation.
constexpr uint32_t kMinInvalidateDelayMs = 1;
constexpr uint32_t kNoValue = 0x80000000u;

// Settings of the system store that the glue reads.
constexpr uint32_t kSystemSettingsStore = 1;
constexpr uint16_t kSettingLocale = 1;
// Serves both as the buffer size offered to the settings store and as the exact length a read must
// report for its value to be accepted.
constexpr uint32_t kSettingSize = 4;

// Window message posted for an app event, laid out as the window manager's message record: the
// kind in the first word, then target, source and a spare word, then the 64-bit value at the
// start of the payload.
constexpr int16_t kWmMessageSubtype = 0;
// Length of the whole record sent, including the words that stay zero; the value takes up bytes 16
// to 23 and bytes 24 to 31 are unused.
constexpr uint8_t kWmMessageSize = 32;
// Four 32-bit words come before the payload: 4 * 4 = 16.
constexpr size_t kWmMessageValueOffset = 16;

// One row of the lookup table. The name is matched whole and case-sensitively, and the number goes
// unchanged to Ov_Vibe_PlayPattern. Numbers do not follow the position in the table, so a new name
// can be put in its sorted place without renumbering the others.
struct VibeName {
    const char *name;
    uint32_t pattern;
};

// Sorted by name for the binary search.
const VibeName kVibeNames[] = {
    {"vibe-alert", 3},
    {"vibe-breathe-in", 9},
    {"vibe-breathe-out", 10},
    {"vibe-bump", 11},
    {"vibe-celebration-long", 1},
    {"vibe-celebration-short", 0},
    {"vibe-confirmation", 7},
    {"vibe-confirmation-max", 8},
    {"vibe-nudge", 4},
    {"vibe-nudge-max", 5},
    {"vibe-ping", 6},
    {"vibe-ring", 2},
};

// One table for the whole process, shared by all instances. Only the pointer is kept, and it is
// null until the start-up registers a table, so the calls here test both the table and the entry
// they need.
const sOvGuiGlueHooks *s_hooks;

// The glue's fields of a valid instance, or null after reporting 22.
sOvGuiLattixCtx *prv_ctx(GravuInstance *instance, GravuCaller where = GravuCaller::here()) {
    // The instance check has to come first, because app_context may only be read from a valid
    // record. A valid instance without an app context, such as one fresh from
    // Ov_Gui_Glue_CreateContext, fails in the same way.
    if (!gravu_instance_valid(instance) || !instance->app_context) {
        glue_error(kGravuInvalid, kGravuNoCallerTag, where);
        return nullptr;
    }
    // The app context is used in place, so its memory must start with the glue's fields, and what
    // the setters and timers write lands directly in the app's own record.
    return (sOvGuiLattixCtx *)instance->app_context;
}

// A frozen clock of 0 means that the clock runs, so time cannot be frozen at 0. Timers are armed
// and checked against this same clock, which keeps their deadlines comparable.
uint32_t prv_instance_time(GravuInstance *instance) {
    return instance->frozen_clock ? (uint32_t)instance->frozen_clock : Ov_Vos_TickGetMs();
}

// Gives false for a context without a window, without the hook, or when the window manager answers
// non-zero; only after true may the caller use the rectangle.
bool prv_window_rect(sOvGuiLattixCtx *ctx, OvGuiGlueRect *rect) {
    if (ctx->window == 0 || !s_hooks || !s_hooks->get_window_rect) return false;
    return s_hooks->get_window_rect(ctx->window, rect) == 0;
}

// Asks for an update of the context's window without naming a rectangle, and answers the window
// manager's own status, or 22 when no such hook is registered.
uint32_t prv_invalidate(sOvGuiLattixCtx *ctx, uint32_t delay_ms) {
    if (!s_hooks || !s_hooks->invalidate_window) return kGravuInvalid;
    return s_hooks->invalidate_window(ctx->window, nullptr, delay_ms);
}

// Shared body of the callback setters. The member pointer selects the slot, and since both
// arguments must agree on the type Slot, a function with the wrong signature does not compile. A
// null function empties the slot again.
template <typename Slot>
void *prv_set_slot(GravuInstance *instance, Slot sOvGuiGlueCallbacks::*slot, Slot function) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return nullptr;
    ctx->callbacks.*slot = function;
    return ctx;
}

// Common path of key down and key up. The modifiers are stored before the slot is looked up, so
// the callback can already read them through Ov_Gui_Glue_GetKeyModifiers, and they are updated
// even when no callback is set. Code 97 goes to a character slot, code 300 to a special key slot.
int prv_key(GravuInstance *instance, uint16_t code, uint32_t modifiers, bool down) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    ctx->key_modifiers = modifiers;
    // Codes from 256 on name special keys and buttons; below they are characters.
    bool special = code >= 256;
    tOvGuiGlueKeyCb slot = special
                               ? (down ? ctx->callbacks.key_down : ctx->callbacks.key_up)
                               : (down ? ctx->callbacks.char_key_down : ctx->callbacks.char_key_up);
    if (!slot) return 0;
    return slot(instance, Ov_Vos_TickGetMs(), special ? code : (code & 0xFFu), 0, 0);
}

} // namespace

void Ov_Gui_Glue_SetHooks(const sOvGuiGlueHooks *hooks) {
    s_hooks = hooks;
}

// May answer null, and single entries may be null too, so callers have to test both before a call.
const sOvGuiGlueHooks *Ov_Gui_Glue_GetHooks() {
    return s_hooks;
}

sOvGuiLattixCtx *Ov_Gui_Glue_GetLattixCtx(GravuInstance *instance) {
    return prv_ctx(instance);
}

// ---- instance record and exit

GravuInstance *Ov_Gui_Glue_CreateContext() {
    // Zeroed memory is part of the contract: the clock is not frozen, the view list is empty and
    // the app context is missing. Until an app context is attached, the calls that go through
    // prv_ctx report 22.
    GravuInstance *instance = (GravuInstance *)calloc(1, sizeof(GravuInstance));
    if (!instance) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return nullptr;
    }
    instance->tag = kGravuInstanceTag;
    instance->display_param13 = kGravuDefaultHandleSlots;
    return instance;
}

// Frees the record and its glue block only. It does not run the teardown callback and does not
// touch the app context; null is accepted and answers 0.
int Ov_Gui_Glue_DestroyContext(GravuInstance *instance) {
    if (!instance) return 0;
    free(instance->glue_block);
    instance->glue_block = nullptr;
    instance->tag = 0;
    free(instance);
    return 0;
}

// Works in a fixed order: report, teardown, timers, callback slots. Since the teardown slot is
// emptied at the end, a second call does not run the teardown again.
void Ov_Gui_Glue_Exit(GravuInstance *instance, int code) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return;
    if (code != 0) report_error(kSourcePath, __LINE__, code, "Exit", nullptr, nullptr, code);
    // The teardown deletes the instance's shader programs, textures and buffers: without the
    // shared context current those calls do nothing and the driver keeps them for ever.
    if (ctx->callbacks.teardown) {
        Ov_ServiceSdl_AcquireGl();
        ctx->callbacks.teardown(instance, Ov_Vos_TickGetMs());
        Ov_ServiceSdl_ReleaseGl();
    }
    // Cleared after the teardown, so a timer that the teardown itself arms is dropped as well.
    memset(ctx->timers, 0, sizeof ctx->timers);
    // Saved across the clearing below, because gravuRunInEventLoop answers 22 once this slot is
    // empty.
    tOvGuiGlueRunCb run = ctx->callbacks.run;
    memset(&ctx->callbacks, 0, sizeof ctx->callbacks);
    ctx->callbacks.run = run;
    Ov_Gui_Glue_PlatformExit(instance);
}

// ---- display parameters

uint32_t Ov_Gui_Glue_GetDisplayParam(GravuInstance *instance, uint32_t code) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    // These codes need no window, so they are answered before the rectangle is asked for and work
    // even when the context has none.
    switch (code) {
    case 5:
        return 0;
    case 8:
        return kDisplayDepth;
    case 12:
        return instance->display_param12;
    case 13:
        return instance->display_param13;
    default:
        break;
    }
    OvGuiGlueRect rect{};
    // From here on each code depends on the window, so without a rectangle even an unknown code
    // ends in the report of 22.
    if (!prv_window_rect(ctx, &rect)) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    switch (code) {
    case 1:
        // The signed 16-bit position is widened with its sign: -10 becomes 0xFFFFFFF6, which reads
        // as -10 again when the caller converts it to int32_t.
        return (uint32_t)(int32_t)rect.x;
    case 2:
        return (uint32_t)(int32_t)rect.y;
    case 3:
    case 6:
    case 9:
        return rect.width;
    case 4:
    case 7:
    case 10:
        return rect.height;
    default:
        // An unknown code is reported with error 0 and answers 0.
        glue_error(0, kGravuNoCallerTag);
        return 0;
    }
}

// ---- host callbacks

void *Ov_Gui_Glue_SetTeardownCallback(GravuInstance *instance, tOvGuiGlueTeardownCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::teardown, function);
}
void *Ov_Gui_Glue_SetSystemCommandCallback(GravuInstance *instance,
                                           tOvGuiGlueSystemCommandCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::system_command, function);
}
void *Ov_Gui_Glue_SetDrawCallback(GravuInstance *instance, tOvGuiGlueDrawCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::draw, function);
}
void *Ov_Gui_Glue_SetCharKeyDownCallback(GravuInstance *instance, tOvGuiGlueKeyCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::char_key_down, function);
}
void *Ov_Gui_Glue_SetCharKeyUpCallback(GravuInstance *instance, tOvGuiGlueKeyCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::char_key_up, function);
}
void *Ov_Gui_Glue_SetKeyDownCallback(GravuInstance *instance, tOvGuiGlueKeyCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::key_down, function);
}
void *Ov_Gui_Glue_SetKeyUpCallback(GravuInstance *instance, tOvGuiGlueKeyCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::key_up, function);
}
void *Ov_Gui_Glue_SetPointerButtonCallback(GravuInstance *instance,
                                           tOvGuiGluePointerButtonCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::pointer_button, function);
}
void *Ov_Gui_Glue_SetPointerDragCallback(GravuInstance *instance, tOvGuiGluePointerCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::pointer_drag, function);
}
void *Ov_Gui_Glue_SetPointerMoveCallback(GravuInstance *instance, tOvGuiGluePointerCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::pointer_move, function);
}
void *Ov_Gui_Glue_SetScreenSizeCallback(GravuInstance *instance, tOvGuiGlueScreenSizeCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::screen_size, function);
}
// This is the one slot that survives Ov_Gui_Glue_Exit.
void *Ov_Gui_Glue_SetRunCallback(GravuInstance *instance, tOvGuiGlueRunCb function) {
    return prv_set_slot(instance, &sOvGuiGlueCallbacks::run, function);
}
// Nothing is stored, but the instance is still checked, so the toolkit start can test this answer
// for null like that of the other setters.
void *Ov_Gui_Glue_SetClientMessageCallback(GravuInstance *instance, void *) {
    return prv_ctx(instance);
}
void *Ov_Gui_Glue_SetOrientationCallback(GravuInstance *instance, void *) {
    return prv_ctx(instance);
}

int Ov_Gui_Glue_SendSystemCommand(GravuInstance *instance, uint64_t code) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (!ctx->callbacks.system_command) return 0;
    return ctx->callbacks.system_command(instance, Ov_Vos_TickGetMs(), code);
}

// Runs the function through the host's run callback, which receives the current tick. Unlike the
// other dispatchers it answers 22 when the slot is empty, so the caller learns that the function
// has not run.
int gravuRunInEventLoop(GravuInstance *instance, tOvGuiGlueRunFunction function, void *argument) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (!ctx->callbacks.run) return kGravuInvalid;
    return ctx->callbacks.run(instance, Ov_Vos_TickGetMs(), function, argument);
}

// Draws with the frozen clock when one is set and does not take the shared GL context itself.
// Ov_Gui_Glue_Paint differs in both: it passes the system tick and holds the context during the
// callback.
int Ov_Gui_Glue_DrawNow(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    int result = 0;
    if (ctx->callbacks.draw) result = ctx->callbacks.draw(instance, prv_instance_time(instance));
    // The first touch down after the start is a press.
    ctx->pointer_released = 1;
    return result;
}

int Ov_Gui_Glue_Paint(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (!ctx->callbacks.draw) return 0;
    Ov_ServiceSdl_AcquireGl();
    int result = ctx->callbacks.draw(instance, Ov_Vos_TickGetMs());
    Ov_ServiceSdl_ReleaseGl();
    return result;
}

// The host reports a touch down and its later movements through this one call; pointer_released
// tells them apart. The first call after a release is a press, sent as button 0 with state 0, and
// the following ones are drags.
int Ov_Gui_Glue_PointerDownOrDrag(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (ctx->pointer_released) {
        // Cleared before the slot is tested, so the touch counts as held even without a button
        // callback and the next call is a drag.
        ctx->pointer_released = 0;
        if (!ctx->callbacks.pointer_button) return 0;
        return ctx->callbacks.pointer_button(instance, time_ms, 0, 0, x, y);
    }
    if (!ctx->callbacks.pointer_drag) return 0;
    return ctx->callbacks.pointer_drag(instance, time_ms, x, y);
}

int Ov_Gui_Glue_PointerUp(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    // An up without a press before it, or after Ov_Gui_Glue_PointerCancel has already ended the
    // touch, is swallowed, so the button callback gets at most one release for each press.
    if (ctx->pointer_released) return 0;
    ctx->pointer_released = 1;
    if (!ctx->callbacks.pointer_button) return 0;
    return ctx->callbacks.pointer_button(instance, time_ms, 0, 1, x, y);
}

int Ov_Gui_Glue_PointerMove(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (!ctx->callbacks.pointer_move) return 0;
    return ctx->callbacks.pointer_move(instance, time_ms, x, y);
}

// Ends a held touch without sending a release: the flag is set, the pending long press dropped and
// the presses in the views cancelled. A later pointer up is then ignored and the next touch is a
// new press.
int Ov_Gui_Glue_PointerCancel(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (ctx->pointer_released) return 0;
    ctx->pointer_released = 1;
    cancel_longpress(instance);
    // Every view above the bottom-most one that is not being unloaded.
    svgml *view = instance->view_list;
    while (view && (view->state & kStateUnloading)) view = view->above;
    // Starts one above the view found, so that view keeps its press. When every view is being
    // unloaded, the search ends with null and nothing is cancelled.
    for (view = view ? view->above : nullptr; view; view = view->above) cancel_pointer_press(view);
    return 0;
}

int Ov_Gui_Glue_KeyDown(GravuInstance *instance, uint16_t code, uint32_t modifiers) {
    return prv_key(instance, code, modifiers, true);
}

int Ov_Gui_Glue_KeyUp(GravuInstance *instance, uint16_t code, uint32_t modifiers) {
    return prv_key(instance, code, modifiers, false);
}

// ---- timers

int Ov_Gui_Glue_SetTimer(GravuInstance *instance, uint32_t delay_ms,
                         tOvGuiGlueTimerCallback callback, uint64_t value) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    if (!callback) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    // A slot is free exactly when its callback is null, which is why a null callback is refused
    // above.
    for (sOvGuiGlueTimer &slot : ctx->timers) {
        if (slot.callback) continue;
        slot.callback = callback;
        slot.value = value;
        // The sum wraps with the 32-bit tick: at 0xFFFFFFF0 a delay of 32 gives the deadline 0x10.
        slot.deadline = (uint32_t)(prv_instance_time(instance) + delay_ms);
        // The timers run only when Ov_Gui_Glue_RunTimers is called, so the window is asked for an
        // update at the deadline. The result is ignored: the timer stays armed even when the
        // request is refused.
        prv_invalidate(ctx, delay_ms ? delay_ms : kMinInvalidateDelayMs);
        return 0;
    }
    glue_error(kGravuBusy, kGravuNoCallerTag);
    return kGravuBusy;
}

// Looks through all slots without changing them. The result keeps three cases apart: -1 for
// nothing armed, 0 for a timer that is due, and a positive wait in milliseconds.
int32_t Ov_Gui_Glue_NextTimerDelay(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return 0;
    bool armed = false;
    uint32_t earliest = 0;
    for (const sOvGuiGlueTimer &slot : ctx->timers) {
        if (!slot.callback) continue;
        uint32_t deadline = (uint32_t)slot.deadline;
        // The first armed slot is taken without a comparison, since the starting 0 is no real
        // deadline and could otherwise win.
        if (!armed || Ov_Vos_TimeLt(deadline, earliest)) earliest = deadline;
        armed = true;
    }
    if (!armed) return -1;
    uint32_t now = prv_instance_time(instance);
    // Unsigned subtraction stays right across the tick's wrap: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    return Ov_Vos_TimeLt(now, earliest) ? (int32_t)(earliest - now) : 0;
}

int Ov_Gui_Glue_RunTimers(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    bool frozen = instance->frozen_clock != 0;
    // Read once, so one moment decides for the whole pass which timers are due, however long the
    // callbacks take.
    uint32_t now = prv_instance_time(instance);
    for (sOvGuiGlueTimer &slot : ctx->timers) {
        if (!slot.callback) continue;
        // With a frozen clock no deadline is compared and every armed timer fires in this pass.
        if (!frozen && !Ov_Vos_TimeGe(now, (uint32_t)slot.deadline)) continue;
        // Freed before the call, so the callback may arm the slot again.
        tOvGuiGlueTimerCallback callback = slot.callback;
        uint32_t value = (uint32_t)slot.value;
        // Since this slot is now free, the first timer the callback arms takes this slot or an
        // earlier one and waits for the next pass. A second one may land in a later slot, and this
        // loop still reaches it.
        slot = sOvGuiGlueTimer{};
        // Read anew for each callback, so a timer that runs after a slow one gets the actual time.
        uint32_t time = frozen ? (uint32_t)instance->frozen_clock : Ov_Vos_TickGetMs();
        callback(instance, time, value);
    }
    // The window manager merges a wake-up into one for the same window that comes up to 16 ms
    // earlier, so an update can come before a timer is due: the timers still waiting ask for
    // another, or they would wait until something else redraws the window.
    int32_t next = Ov_Gui_Glue_NextTimerDelay(instance);
    // With a frozen clock no further update is requested from here. A timer that is already due
    // gives 0, which is raised to the 1 ms minimum.
    if (!frozen && next >= 0)
        prv_invalidate(ctx, next > 0 ? (uint32_t)next : kMinInvalidateDelayMs);
    return 0;
}

// ---- window, app events, keys, locale, vibration

int Ov_Gui_Glue_InvalidateAppWindow(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    return (int)prv_invalidate(ctx, 0);
}

int Ov_Gui_Glue_InvalidateAppWindowLater(GravuInstance *instance, uint32_t delay_ms) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    return (int)prv_invalidate(ctx, delay_ms ? delay_ms : kMinInvalidateDelayMs);
}

// Builds the window manager's record by hand: kind in bytes 0 to 3, value in bytes 16 to 23, zero
// elsewhere. The copies through memcpy need no alignment of the byte array.
int Ov_Gui_Glue_PostAppEvent(GravuInstance *instance, uint64_t value) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    if (!ctx) return kGravuInvalid;
    uint8_t message[kWmMessageSize] = {};
    uint32_t kind = kOvGuiGlueAppEventKind;
    memcpy(message, &kind, sizeof kind);
    memcpy(message + kWmMessageValueOffset, &value, sizeof value);
    eOvStatus status = Ov_Vos_MsgQueueSend((uint32_t)ctx->app_queue, kov_msg_wm, kWmMessageSubtype,
                                           Ov_Vos_TickGetMs(), message, kWmMessageSize);
    // Whatever the queue's reason for refusing, the toolkit sees only 22.
    return status == kov_ok ? 0 : kGravuInvalid;
}

// The modifiers of the latest key event, down or up; 0 for a bad instance.
uint32_t Ov_Gui_Glue_GetKeyModifiers(GravuInstance *instance) {
    sOvGuiLattixCtx *ctx = prv_ctx(instance);
    return ctx ? ctx->key_modifiers : 0;
}

// Checks the instance itself instead of using prv_ctx, because a missing app context is a normal
// case here: it gives en_US without a report.
uint32_t Ov_Gui_Glue_GetLocale(GravuInstance *instance) {
    if (!gravu_instance_valid(instance)) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kUifwkLocaleEnUs;
    }
    if (!instance->app_context) return kUifwkLocaleEnUs;
    return ((sOvGuiLattixCtx *)instance->app_context)->locale;
}

// A null name means no vibration and answers 0 silently, while a name that is not in the table is
// reported and answers 22.
int Ov_Gui_Glue_Vibrate(GravuInstance *instance, const char *name) {
    if (!prv_ctx(instance)) return kGravuInvalid;
    if (!name) return 0;
    // The range is half-open, from lo up to but not including hi. For "vibe-nudge" the search
    // probes entry 6 (confirmation), then 9 (nudge-max), then 8, and plays pattern 4.
    size_t lo = 0, hi = sizeof kVibeNames / sizeof kVibeNames[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int order = strcmp(name, kVibeNames[mid].name);
        if (order == 0) return (int)Ov_Vibe_PlayPattern(kVibeNames[mid].pattern);
        if (order < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return report_error(kSourcePath, __LINE__, kGravuInvalid, "Missing vibra pattern ", name,
                        nullptr, kGravuInvalid);
}

int Ov_Gui_Glue_PushAutoreleasePool(void **out_pool) {
    void *pool = autorelease_pool_push();
    // Written before the check, so on failure the caller's variable holds null rather than an old
    // pool.
    if (out_pool) *out_pool = pool;
    if (!pool) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return kGravuInvalid;
    }
    return 0;
}

int Ov_Gui_Glue_DrainAutoreleasePool(void *pool) {
    autorelease_pool_pop(pool);
    return 0;
}

// ---- hooks without effect in this system

void Ov_Gui_Glue_WindowSetupOrigin(int32_t, int32_t) {}
void Ov_Gui_Glue_WindowSetupWidth(int32_t) {}
void Ov_Gui_Glue_WindowSetupName(const char *, int32_t) {}
void Ov_Gui_Glue_NoOp(GravuInstance *, int32_t) {}
void Ov_Gui_Glue_ScreenSizeChanged(GravuInstance *) {}
void Ov_Gui_Glue_FrameDone(GravuInstance *) {}
int Ov_Gui_Glue_ViewDestroyed(GravuInstance *, svgml *) {
    return 0;
}
int Ov_Gui_Glue_ReturnZero() {
    return 0;
}
void Ov_Gui_Glue_TimerArmed(GravuInstance *) {}
void Ov_Gui_Glue_PlatformExit(GravuInstance *) {}
int Ov_Gui_Glue_PlatformStart() {
    return 0;
}
int Ov_Gui_Glue_HookWithValue(int32_t) {
    return 0;
}

// Also demands an app context, so a record fresh from Ov_Gui_Glue_CreateContext still fails with
// 22.
int Ov_Gui_Glue_CheckInstance(GravuInstance *instance) {
    return prv_ctx(instance) ? 0 : kGravuInvalid;
}

int32_t Ov_Gui_Glue_NoValue(GravuInstance *) {
    return (int32_t)kNoValue;
}

// ---- system locale and texts

uint32_t Ov_Gui_Glue_SysLocaleGet() {
    // All three entries are required before anything is opened, so a handle is not opened that
    // could not be read or closed.
    if (!s_hooks || !s_hooks->settings_open || !s_hooks->settings_get || !s_hooks->settings_close) {
        return kUifwkLocaleEnUs;
    }
    int32_t handle = s_hooks->settings_open(kSystemSettingsStore, 0);
    if (handle <= 0) return kUifwkLocaleEnUs;
    uint32_t value = 0, length = 0;
    uint32_t got = s_hooks->settings_get(handle, kSettingLocale, &value, kSettingSize, &length);
    // Closed before the read is judged, so the handle is given back when the read fails too. A
    // failed close also discards the value.
    uint32_t closed = s_hooks->settings_close(handle);
    if (got != 0 || closed != 0 || length != kSettingSize) return kUifwkLocaleEnUs;
    return value;
}

// Answers -1 when no string table is registered.
int32_t Ov_Gui_Glue_SysTextKeyByName(const char *reference) {
    if (!s_hooks || !s_hooks->sys_text_key_by_name) return -1;
    return s_hooks->sys_text_key_by_name(reference);
}

uint32_t Ov_Gui_Glue_SysTextMaxLength(uint32_t id, uint32_t *out_length) {
    // Without the hook the output length is left untouched, so the caller must look at the status
    // first.
    if (!s_hooks || !s_hooks->sys_text_max_length) return 1;
    return s_hooks->sys_text_max_length(id, out_length);
}

uint32_t Ov_Gui_Glue_SysTextCopy(uint32_t id, uint64_t size, char *buffer) {
    if (!s_hooks || !s_hooks->sys_text_copy) return 7;
    return s_hooks->sys_text_copy(id, size, buffer);
}

uint32_t Ov_Gui_Glue_SysTextById(uint32_t id, char *buffer, uint64_t size) {
    uint32_t length = 0;
    // A null buffer skips the lookup and answers 0.
    if (s_hooks && s_hooks->sys_locale_get_text && buffer &&
        s_hooks->sys_locale_get_text(id, buffer, size, &length) == 0) {
        return length;
    }
    // Ends the text at its first byte, whatever a failed lookup may have written; with size 0
    // there is no byte to write.
    if (buffer && size != 0) buffer[0] = 0;
    return 0;
}

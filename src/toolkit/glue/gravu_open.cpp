// The toolkit's event loop inside its host app: the start of an instance, the host callbacks
// that enter the loop, the end-of-message processing, element timers, long press and key timing,
// and the system commands.
#include "toolkit/glue/gravu_open.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/monitor_assets_private.h"
#include "toolkit/event/post_event.h"
#include "toolkit/event/print_event_trace_private.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/graphics_links_private.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

constexpr uint32_t kCallerTag = 0x45564c50; // "EVLP"
constexpr const char *kSourcePath = "source/gravu/libgravu/event/process_event_loop";
// Frames are paced on this grid, anchored at the last animation pass.
constexpr int64_t kFrameGridMs = 10;
// A re-armed element timer keeps its host wake-up when it moves at most this much later.
constexpr int64_t kTimerSlackMs = 5;
constexpr uint32_t kDefinitionsFlags = 0x4b;
// gravuOpen adds this flag to the bottom view when it is given no definitions. Both places that
// read the list of views, the end of gravuOpen and prv_reset_views, pass over a view that has it.
constexpr uint32_t kNotRead = kOpenNoReset; // 0x10: a view not to be read

// Answers the instance's loop, or reports kGravuInvalid and answers null. The default argument is
// evaluated anew for each call, at the call itself, and is handed on with the report.
GravuEventLoop *prv_loop(GravuInstance *instance, GravuCaller where = GravuCaller::here()) {
    if (!gravu_instance_valid(instance) || !instance->event_loop) {
        Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag, where);
        return nullptr;
    }
    return instance->event_loop;
}

// Event callback of the definitions view, which gravuOpen opens below the app's own views: it
// answers 0 whatever the event.
int prv_view_event_zero(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

bool prv_animating(const svgml *v) {
    return (v->state & kStateAnimated) != 0;
}

// Enters the loop for one host callback: false when it was already inside.
bool prv_enter(GravuInstance *instance, GravuEventLoop *loop) {
    // A host call made from inside a handler comes back here with the flag already set. The false
    // result keeps that nested callback from running the end-of-message processing, and element
    // handles are released only by the outermost entry.
    if (loop->flags & kLoopInside) return false;
    loop->flags |= kLoopInside;
    release_element_handles(instance);
    return true;
}

// Only the callback that entered the loop leaves it. process_event_loop clears kLoopInside at its
// end, so nothing else has to; the time is read here, after the callback's work is done.
void prv_leave(GravuInstance *instance, GravuEventLoop *loop, bool entered) {
    if (entered) process_event_loop(instance, loop, event_time_now(instance));
}

// Runs the work of one host callback inside the loop (entering it when outside).
template <typename Work> int prv_in_loop(GravuInstance *instance, Work work) {
    // The result tells only whether the instance had a loop; what the work itself does is not
    // reflected in it.
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return kGravuInvalid;
    bool entered = prv_enter(instance, loop);
    work(loop);
    prv_leave(instance, loop, entered);
    return kGravuOk;
}

void prv_element_timer_expired(GravuInstance *instance, uint32_t time, uint32_t due);
void prv_frame_wakeup_expired(GravuInstance *instance, uint32_t time, uint32_t value);
void prv_long_press_expired(GravuInstance *instance, uint32_t time, uint32_t value);
void prv_key_repeat_expired(GravuInstance *instance, uint32_t time, uint32_t value);

// Keeps one host wake-up armed for the earliest timer. A slot without a view still counts while
// its wake-up is armed, because that wake-up will come here again and arm the next one. So with an
// abandoned slot due at 1000 and a live one due at 1200, nothing is armed until 1000 has passed.
void prv_arm_earliest_timer(GravuInstance *instance, GravuEventLoop *loop, int64_t now) {
    int best = -1;
    for (int i = 0; i < kGravuTimerSlots; i++) {
        const GravuElementTimer &t = loop->timers[i];
        if (!t.view && !t.wakeup_armed) continue;
        if (best < 0 || t.due < loop->timers[best].due) best = i;
    }
    if (best < 0) return;
    GravuElementTimer &t = loop->timers[best];
    if (t.wakeup_armed) return;
    int64_t delay = (int64_t)t.due - now;
    if (delay < 0) delay = 0;
    if (Ov_Gui_Glue_SetTimer(instance, (uint32_t)delay, prv_element_timer_expired, t.due) == 0)
        t.wakeup_armed = 1;
}

// Host wake-up for element timers. It delivers each timer that is due, not just the one it was
// armed for, then arms the next.
void prv_element_timer_expired(GravuInstance *instance, uint32_t time, uint32_t due) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return;
    bool entered = prv_enter(instance, loop);
    int64_t now = event_time_now(instance);
    // The instance clock may read less than the time this wake-up was armed for. Raising now to
    // both values makes the timer count as due: with due 1000 and a clock at 998, now becomes 1000
    // and the slot fires instead of being left without a wake-up.
    if (now < (int64_t)time) now = time;
    if (now < (int64_t)due) now = due;
    // Wake-ups that have passed are cleared before any event is sent, so a handler calling
    // set_element_timer sees the true state. This also frees the slots whose view was dropped
    // while their wake-up was still armed.
    for (GravuElementTimer &t : loop->timers) {
        if (t.wakeup_armed && t.due <= (uint64_t)now) t.wakeup_armed = 0;
    }
    for (int i = 0; i < kGravuTimerSlots; i++) {
        GravuElementTimer &t = loop->timers[i];
        if (!t.view || t.due > (uint64_t)now) continue;
        // The slot is copied and emptied before the event goes out, so the handler can set the
        // same timer again without its new entry being wiped here.
        svgml *view = t.view;
        int32_t element = t.element;
        int64_t argument = t.argument;
        t = GravuElementTimer{};
        // An earlier handler in this loop may have destroyed the view. The pointer is only
        // compared with the views in the list, and the event is dropped when it is not among them.
        bool listed = false;
        for (svgml *v = instance->view_list; v; v = v->above) listed |= v == view;
        if (listed)
            send_event(view, kEvSystem, element, now, kEvTimer, (intptr_t)kEvUnset,
                       (intptr_t)kEvUnset, (intptr_t)argument);
    }
    // The clock is read again because the handlers took time; the delay of the next wake-up is
    // counted from now.
    prv_arm_earliest_timer(instance, loop, event_time_now(instance));
    prv_leave(instance, loop, entered);
}

// Walks the views from top to bottom and steps each animation whose deadline has come. Besides
// closing views and those with open flag 0x200000, only drawn views with no opaque view above them
// are stepped. The first drawn, uncovered view that is not closing is taken as the input view.
void prv_animate_views(GravuInstance *instance, GravuEventLoop *loop, int64_t time) {
    bool covered = false;
    bool input_stepped = false;
    svgml *input = nullptr;
    for (svgml *v = top_view(instance->view_list); v;) {
        svgml *below = v->below;
        bool closing = (v->state & kStateUnloading) != 0;
        bool input_mark = (v->state & kStateDrawn) != 0;
        if (!input && input_mark && !covered && !closing) input = v;
        if (prv_animating(v) &&
            (closing || (input_mark && !covered) || (v->open_flags & 0x200000u))) {
            int64_t next = v->doc->animation_deadline;
            if (next != 0 && next <= time) {
                // The deadline is cleared before the step and written again only for a nonzero
                // answer, so a deadline set while the step runs is kept when the step answers 0.
                v->doc->animation_deadline = 0;
                int64_t again = animation_step(v, time, 0, 0);
                if (again) v->doc->animation_deadline = again;
                loop->flags |= kLoopRescan;
                if (v == input) input_stepped = true;
            }
            // A closing view may finish its animation, but no longer than its destroy deadline.
            // With animation steps left and a destroy deadline of 5000, it is finished in the pass
            // at 5000. process_event_loop uses the same condition to decide whether to keep
            // waiting.
            if (closing && (v->doc->animation_deadline == 0 || v->doc->destroy_deadline <= time))
                finish_view(v);
        }
        if (v->state & kStateOpaque) covered = true;
        v = below;
    }
    // The step may have moved elements under a resting pointer, so the last pointer position is
    // sent again as a move. This is left out before the first pointer message, when pointer_x is
    // still kSvgmlNone, and while hovering is suspended.
    if (input_stepped) {
        if ((input->state & kStateEvents) && loop->pointer_x != kSvgmlNone &&
            !input->doc->press.hover_suspended)
            dispatch_view_event(input, input->first, time, kEvMouseMove, loop->pointer_x,
                                loop->pointer_y, loop->pointer_down, 0);
        Ov_Gui_Glue_InvalidateAppWindow(instance);
    }
}

void prv_frame_wakeup_expired(GravuInstance *instance, uint32_t time, uint32_t value) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return;
    bool entered = prv_enter(instance, loop);
    // Value is the time the wake-up was planned for. It matches only the latest plan; a wake-up
    // replaced by an earlier one still animates but leaves the grid alone. last_pass takes the
    // planned time rather than the actual one, so late wake-ups do not make the grid drift.
    if (value == (uint32_t)loop->wakeup_time) {
        loop->last_pass = value;
        loop->wakeup_time = 0;
    }
    prv_animate_views(instance, loop, time);
    prv_leave(instance, loop, entered);
}

// Plans one host wake-up for the earliest animation or destroy deadline, called at the end of each
// process_event_loop. Views hidden under an opaque one do not count unless they are closing.
void prv_schedule_frame(GravuInstance *instance, GravuEventLoop *loop, int64_t now) {
    bool covered = false;
    int64_t wanted = 0;
    for (svgml *v = top_view(instance->view_list); v; v = v->below) {
        bool closing = (v->state & kStateUnloading) != 0;
        if (prv_animating(v) && (closing || ((v->state & kStateDrawn) && !covered))) {
            int64_t t = v->doc->animation_deadline;
            // A closing view must also be woken for its destroy deadline when that comes before
            // its next animation step, or when no step is left.
            if (closing && v->doc->destroy_deadline && (t == 0 || v->doc->destroy_deadline < t))
                t = v->doc->destroy_deadline;
            if (t && (wanted == 0 || t < wanted)) wanted = t;
        }
        if (v->state & kStateOpaque) covered = true;
    }
    if (!wanted) return;
    int64_t last = (int64_t)loop->last_pass;
    int64_t next = last + kFrameGridMs;
    // Moves the next frame up to the first grid point not before now. With the last pass at 1000
    // and now 1027, next is 1027 + (10 - 7) = 1030; at exactly 1030 the outer remainder turns the
    // full 10 into 0 and next stays 1030.
    if (next < now) next = now + ((kFrameGridMs - (now - last) % kFrameGridMs) % kFrameGridMs);
    // A deadline beyond the next grid point is used as it stands: with next at 1030, a deadline of
    // 1015 waits until 1030, and one of 1042 wakes at 1042.
    int64_t wake = wanted > next ? wanted : next;
    // An earlier or equal wake-up is already on its way, and its pass plans again. When the new
    // time is earlier, the old host timer is not withdrawn; the value test in
    // prv_frame_wakeup_expired tells the two apart.
    if (loop->wakeup_time && (int64_t)loop->wakeup_time <= wake) return;
    loop->wakeup_time = (uint64_t)wake;
    int64_t delay = wake - now;
    if (delay < 0) delay = 0;
    // If the host refuses the timer, wakeup_time must go back to 0. Otherwise the test above would
    // take it for a wake-up on its way and plan no new one for this time or later.
    if (Ov_Gui_Glue_SetTimer(instance, (uint32_t)delay, prv_frame_wakeup_expired, (uint64_t)wake) !=
        0)
        loop->wakeup_time = 0;
}

// Keys travel the same way as pointer events: the key takes the place of x, and y and the phase
// are none.
void prv_deliver_key(GravuInstance *instance, int32_t code, int32_t key) {
    dispatch_pointer_event(instance->view_list, event_time_now(instance), code, key, kSvgmlNone,
                           kSvgmlNone);
}

// Key release. A button key still waiting was held for less than the long time, so its press is
// delivered now, before the key-up. F1 tapped gives press F1, up F1; if prv_key_repeat_expired
// already sent the long press, only the key-up is left.
void prv_release_button_key(GravuInstance *instance, GravuEventLoop *loop) {
    if (loop->pending_key_state == 1) {
        int32_t key = loop->pending_key;
        loop->pending_key_state = 0;
        loop->pending_key = 0;
        prv_deliver_key(instance, kEvKeyPress, key);
    }
    if (loop->outstanding_keydown) {
        int32_t key = loop->outstanding_keydown;
        loop->outstanding_keydown = 0;
        prv_deliver_key(instance, kEvKeyUp, key);
    }
    loop->pending_key = 0;
    loop->pending_key_state = 0;
}

// Decides that a waiting button key has become a long press, delivered as the same key with
// kKeyAlt. Host timers are not cancelled on release, so a wake-up may belong to an earlier press,
// or find nothing waiting and do nothing.
void prv_key_repeat_expired(GravuInstance *instance, uint32_t time, uint32_t) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return;
    bool entered = prv_enter(instance, loop);
    if (loop->pending_key_state == 1) {
        int64_t due = (int64_t)loop->pending_key_time + kButtonLongMs;
        // A wake-up more than 10 ms early belongs to an earlier press and is armed again for the
        // rest. If the key was tapped at 0 and pressed again at 200, the first wake-up comes 200
        // ms too soon for the second press and waits those 200 ms more.
        if ((int64_t)time + 10 < due) {
            Ov_Gui_Glue_SetTimer(instance, (uint32_t)(due - time), prv_key_repeat_expired, 0);
        } else {
            int32_t key = loop->pending_key | kKeyAlt;
            loop->pending_key = 0;
            loop->pending_key_state = 0;
            prv_deliver_key(instance, kEvKeyPress, key);
        }
    }
    prv_leave(instance, loop, entered);
}

// Turns one host key into key-down and press events; gravu_on_key_down and the decoded text input
// both end here. The modifiers are asked of the host at this moment and joined to the key.
void prv_handle_key(GravuInstance *instance, GravuEventLoop *loop, uint32_t host_key) {
    uint32_t modifiers = Ov_Gui_Glue_GetKeyModifiers(instance);
    int32_t key = (int32_t)(host_key & 0xfff);
    if (modifiers & 1) key |= kKeyShift;
    if (modifiers & 2) key |= kKeyCtrl;
    if (modifiers & 4) key |= kKeyAlt;
    svgml *input = loop->input_view ? loop->input_view : top_input_view(instance->view_list);
    // Debug keys come first: a key taken there reaches no view and also drops a button key that
    // was waiting.
    if (input && debug_key_action(instance, input, key)) {
        loop->pending_key = 0;
        loop->pending_key_state = 0;
        return;
    }
    // A different key settles the waiting one as a short press, sent first so that presses arrive
    // in the order they were typed. The comparison includes modifiers, so the same button with
    // another modifier counts as different.
    if (loop->pending_key_state == 1 && loop->pending_key != key) {
        int32_t pending = loop->pending_key;
        loop->pending_key = 0;
        loop->pending_key_state = 0;
        prv_deliver_key(instance, kEvKeyPress, pending);
    }
    // One key-down is sent until the matching release. Host repeats of a held key come through
    // here again and give further presses, but no further key-down.
    if (!loop->outstanding_keydown) {
        loop->outstanding_keydown = key;
        prv_deliver_key(instance, kEvKeyDown, key);
    }
    // F1 to F8 and the cancel key have a short and a long meaning, so their press waits for the
    // release or the timer. Other keys are pressed at once. Modifiers are stripped for this test
    // only.
    int32_t plain = key & 0xfff;
    bool button = (plain >= kKeyF1 && plain <= kKeyF8) || plain == kKeyCancel;
    if (!button) {
        prv_deliver_key(instance, kEvKeyPress, key);
    } else if (loop->pending_key_state != 1) {
        // Repeats of a waiting button key do not get here, so the long time is measured from the
        // first key message.
        loop->pending_key = key;
        loop->pending_key_state = 1;
        loop->pending_key_time = (uint64_t)event_time_now(instance);
        Ov_Gui_Glue_SetTimer(instance, (uint32_t)kButtonLongMs, prv_key_repeat_expired, 0);
    }
}

// A pointer event of the sample the host took at sample_time (kEvNow: one the loop makes).
void prv_pointer(GravuInstance *instance, int32_t code, int32_t x, int32_t y, int32_t phase,
                 int64_t sample_time = kEvNow) {
    dispatch_pointer_sample(instance->view_list, event_time_now(instance), sample_time, code, x, y,
                            phase);
}

// longpress_deadline has three meanings: 0 is no long press in progress, 1 is one that has fired
// and is still held, and 2 or more is the time at which it will fire. The pointer callbacks test
// for the same values, so a real deadline must never be 0 or 1.
void prv_long_press_expired(GravuInstance *instance, uint32_t time, uint32_t) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return;
    bool entered = prv_enter(instance, loop);
    loop->longpress_timer_armed = 0;
    if (loop->longpress_deadline >= 2) {
        // The timer may have been armed for an earlier press. If that press began at 0 and the
        // current one at 100, the wake-up finds a deadline 100 ms away and is armed again for the
        // rest; within 10 ms of the deadline it fires.
        if ((int64_t)time + 10 < (int64_t)loop->longpress_deadline) {
            if (Ov_Gui_Glue_SetTimer(instance, (uint32_t)(loop->longpress_deadline - time),
                                     prv_long_press_expired, 0) == 0)
                loop->longpress_timer_armed = 1;
        } else {
            // The state becomes 1 before any event is sent. The mouse-up, in the hover phase, goes
            // out before the long press, both at the place of the original press rather than the
            // pointer's latest position.
            loop->longpress_deadline = 1;
            prv_pointer(instance, kEvMouseUp, loop->press_x, loop->press_y, kPhaseHover);
            prv_pointer(instance, kEvLongPress, loop->press_x, loop->press_y, kPhaseLongFired);
        }
    }
    prv_leave(instance, loop, entered);
}

// Each axis is tested by itself, and a distance of exactly kLongPressTolerance is still within it.
bool prv_beyond_tolerance(GravuEventLoop *loop, int32_t x, int32_t y) {
    return abs(x - loop->press_x) > kLongPressTolerance ||
           abs(y - loop->press_y) > kLongPressTolerance;
}

// Empties and rereads the views for system commands 1, 2 and 5. It works in three steps that must
// keep their order: the documents are unloaded, the shared fonts and cache are reset, and only
// then are the documents read again.
void prv_reset_views(GravuInstance *instance, GravuEventLoop *loop, uint64_t code) {
    // Only the views are cleared, not wakeup_armed: the host will still deliver those wake-ups,
    // and the slots become free when it does.
    for (GravuElementTimer &t : loop->timers) t.view = nullptr;
    loop->input_view = nullptr;
    int64_t now = event_time_now(instance);
    for (svgml *v = instance->view_list; v; v = v->above) {
        if (v->open_flags & kNotRead) continue;
        // Unload is sent only to a view that has elements; in an empty one there is no first
        // element to send it to.
        if (v->end > v->first)
            dispatch_view_event(v, v->first, now, kEvUnload, v->doc->pointer_x, v->doc->pointer_y);
        finish_view(v);
        reset_document(v);
    }
    // Fonts, glyphs and pictures come from their files again: the command follows a change of
    // locale or of the resources.
    if (GravuGraphics *graphics = get_graphics(instance)) {
        int status = graphics_reset_font_state(graphics);
        if (status != kGravuOk) Ov_Gui_Glue_Fail(status, kCallerTag);
    }
    if (GravuAssetCache *cache = get_cache(instance)) resize_cache(cache, 0);
    int32_t width = (int32_t)Ov_Gui_Glue_GetDisplayParam(instance, 9);
    int32_t height = (int32_t)Ov_Gui_Glue_GetDisplayParam(instance, 10);
    // Only codes 1, 2 and 5 are sent here, so the last choice, mode 7, stands for code 5.
    int mode = code == 1 ? 5 : code == 2 ? 6 : 7;
    for (svgml *v = instance->view_list; v; v = v->above) {
        if (v->open_flags & kNotRead) continue;
        // A size that is zero, negative or equal to kGravuInvalid is ignored, and the document
        // keeps the one it had.
        if (width > 0 && width != (int32_t)kGravuInvalid) v->doc->width = width;
        if (height > 0 && height != (int32_t)kGravuInvalid) v->doc->height = height;
        if (code == 5)
            v->open_flags |= kOpenTryCache;
        else
            v->open_flags &= ~kOpenTryCache;
        // Code 1 keeps only the views marked as app or main views, the marks gravuOpen gives.
        // Others are set to failed, and process_event_loop destroys them when this callback leaves
        // the loop.
        if (code == 1 && !(v->open_flags & (kOpenAppView | kOpenMainView))) {
            v->state |= kStateFailed;
            update_view_flags(v);
            continue;
        }
        // A view that had failed or was closing is read again like the rest; with either bit left
        // set, the next pass of process_event_loop could destroy it.
        v->state &= ~kStateFailed;
        v->state &= ~kStateUnloading;
        read_view_and_load(v, mode);
    }
}

} // namespace

// Like prv_loop, but starting from a view, which may be null. Callers that can run after the loop
// has been destroyed pass false for report to get null without an error.
GravuEventLoop *view_event_loop(svgml *view, bool report, GravuCaller where) {
    GravuInstance *instance = view ? view->instance : nullptr;
    if (!gravu_instance_valid(instance) || !instance->event_loop) {
        if (report) Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag, where);
        return nullptr;
    }
    return instance->event_loop;
}

// A second call keeps the existing loop with its timers and queued state. calloc makes each timer
// slot empty and each flag clear; only the pointer fields need another start value, since 0 is a
// real position.
int create_event_loop(GravuInstance *instance) {
    if (!gravu_instance_valid(instance)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (instance->event_loop) return kGravuOk;
    GravuEventLoop *loop = (GravuEventLoop *)calloc(1, sizeof(GravuEventLoop));
    if (!loop) return Ov_Gui_Glue_Fail(kGravuNoMemory, kCallerTag);
    loop->instance = instance;
    loop->pointer_x = loop->pointer_y = loop->pointer_down = kSvgmlNone;
    set_event_loop(instance, loop);
    set_name_lookup(instance, widget_type_name_lookup);
    set_text_lookup(instance, widget_type_ref_lookup);
    return kGravuOk;
}

// The widget name lookups were installed with the loop and are withdrawn with it. Without a loop
// the call does nothing and reports nothing.
void destroy_event_loop(GravuInstance *instance) {
    if (!gravu_instance_valid(instance) || !instance->event_loop) return;
    free(instance->event_loop);
    set_event_loop(instance, nullptr);
    set_name_lookup(instance, nullptr);
    set_text_lookup(instance, nullptr);
}

int64_t event_time_now(GravuInstance *instance) {
    return (int64_t)Ov_Gui_Glue_GetTimeMs(instance);
}

// Guards calls that may be made only while a host callback is being handled. Work done then is
// followed by process_event_loop, which delivers posted events and plans frames; outside the loop
// nothing would follow it up.
int check_event_loop_call(svgml *view, const char *call) {
    GravuEventLoop *loop = view ? view_event_loop(view) : nullptr;
    if (!loop) return kGravuInvalid;
    if (loop->flags & kLoopInside) return kGravuOk;
    report_error(kSourcePath, __LINE__, kGravuOutsideLoop,
                 "Invalid call from outside GRAVU event loop to", call, view->doc->path, 0);
    return Ov_Gui_Glue_Fail(kGravuOutsideLoop, kCallerTag);
}

// Starts or restarts the timer known by view, element and argument together; setting the same
// three again moves it instead of adding another. A negative delay counts as 0. The host wake-up
// is armed only when no other slot is due earlier or at the same time.
int set_element_timer(svgml *view, int32_t element, int64_t delay_ms, int64_t argument) {
    GravuEventLoop *loop = view ? view_event_loop(view) : nullptr;
    if (!loop) return kGravuInvalid;
    int64_t now = event_time_now(view->instance);
    int64_t due = now + (delay_ms < 0 ? 0 : delay_ms);
    int found = -1, free_slot = -1;
    uint64_t earliest = 0;
    // Counting down leaves free_slot at the lowest free index. The slot being reset is kept out of
    // earliest, as its old time must not hold back the new one.
    for (int i = kGravuTimerSlots - 1; i >= 0; i--) {
        GravuElementTimer &t = loop->timers[i];
        if (t.view == view && t.element == element && t.argument == argument) {
            found = i;
            continue;
        }
        // A slot without a view is free only once its wake-up has come. Until then its due time
        // still counts towards earliest, because that wake-up will look after the timers behind
        // it.
        if (!t.view && !t.wakeup_armed) {
            free_slot = i;
            continue;
        }
        if (earliest == 0 || t.due < earliest) earliest = t.due;
    }
    int slot = -1;
    if (found >= 0) {
        GravuElementTimer &t = loop->timers[found];
        // With the wake-up armed for 1000, a new time of 1004 keeps both the slot and its due time
        // of 1000, so the timer comes 4 ms early. A new time of 1006 is beyond the slack and moves
        // to a fresh slot.
        if (!t.wakeup_armed || (uint64_t)due <= t.due + kTimerSlackMs) {
            slot = found;
        } else {
            // Its wake-up stays armed and comes to nothing; a fresh slot takes the timer.
            t.view = nullptr;
            if (earliest == 0 || t.due < earliest) earliest = t.due;
            slot = free_slot;
        }
    } else {
        slot = free_slot;
    }
    // Slots that wait only for their wake-up are taken too, so kGravuBusy can come back with fewer
    // live timers than kGravuTimerSlots.
    if (slot < 0) return Ov_Gui_Glue_Fail(kGravuBusy, kCallerTag);
    GravuElementTimer &t = loop->timers[slot];
    bool keep_wakeup = slot == found && t.wakeup_armed;
    t.view = view;
    t.element = element;
    t.argument = argument;
    if (!keep_wakeup) {
        t.due = (uint64_t)due;
        t.wakeup_armed = 0;
        // If an earlier slot exists, its wake-up ends in prv_arm_earliest_timer, which arms this
        // one in its turn.
        if (earliest == 0 || (uint64_t)due < earliest) {
            int status = Ov_Gui_Glue_SetTimer(view->instance, (uint32_t)(due - now),
                                              prv_element_timer_expired, (uint64_t)due);
            if (status != 0) return Ov_Gui_Glue_Fail(status, kCallerTag);
            t.wakeup_armed = 1;
        }
    }
    return kGravuOk;
}

// Drops the view's timers but leaves their wake-ups marked as armed, since the host will still
// deliver them. It stays silent without a loop, which is the case during teardown, when the views
// outlive the loop.
void free_view_timers(svgml *view) {
    GravuEventLoop *loop = view ? view_event_loop(view, false) : nullptr;
    if (!loop) return;
    for (GravuElementTimer &t : loop->timers) {
        if (t.view == view) t.view = nullptr;
    }
}

// Codes 1 and 2 are the ones gravu_on_system_command answers with a full reset of the views;
// others are refused without a report.
int request_host_reload(GravuInstance *instance, int code) {
    if (code != 1 && code != 2) return kGravuInvalid;
    return Ov_Gui_Glue_PostAppEvent(instance, (uint64_t)code);
}

// Destroys closing views at once, without waiting for their closing animation or destroy deadline,
// and answers the view that now takes input.
svgml *finish_closing_views(GravuInstance *instance) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return nullptr;
    for (svgml *v = instance->view_list; v;) {
        // Read before destroy_view, after which v can no longer be followed. For the same reason
        // input_view is cleared first: process_event_loop would otherwise send the old input view
        // its last events.
        svgml *above = v->above;
        if (v->state & kStateUnloading) {
            finish_view(v);
            if (loop->input_view == v) loop->input_view = nullptr;
            destroy_view(v);
        }
        v = above;
    }
    Ov_Gui_Glue_InvalidateAppWindow(instance);
    return top_input_view(instance->view_list);
}

// End-of-message processing, run once per outermost callback. It repeats until no posted event
// waits and neither flag is set: deliver events, animate if asked, then scan the views to close,
// reset, read and cover them and to choose the input view. Handlers may change any of this, so a
// change sets a flag and causes another round.
void process_event_loop(GravuInstance *instance, GravuEventLoop *loop, int64_t time) {
    loop->flags &= ~kLoopAnimate;
    // Makes sure at least one scan takes place, even when the callback posted nothing.
    loop->flags |= kLoopRescan;
    for (;;) {
        if (posted_events_waiting(loop)) {
            drain_posted_events(loop);
            loop->flags |= kLoopRescan;
        } else if (!(loop->flags & (kLoopAnimate | kLoopRescan))) {
            break;
        }
        if (loop->flags & kLoopAnimate) {
            loop->flags &= ~kLoopAnimate;
            prv_animate_views(instance, loop, time);
            if (posted_events_waiting(loop)) drain_posted_events(loop);
        }
        if (!(loop->flags & kLoopRescan)) continue;
        // Cleared before the scan, so that a request made during it is kept for the next round.
        loop->flags &= ~kLoopRescan;
        int waiting = 0, deferred = 0;
        for (svgml *v = top_view(instance->view_list); v;) {
            svgml *below = v->below;
            if ((v->state & kStateUnloading) && !(v->state & kStateFailed)) {
                // A closing view is left alone while it still has animation steps and its destroy
                // deadline lies ahead; prv_schedule_frame sees to it that a wake-up comes for it.
                if (v->doc->animation_deadline != 0 && v->doc->destroy_deadline > time)
                    waiting++;
                else
                    finish_view(v);
            }
            // Tested after the closing case, so a view that finish_view marks as failed goes in
            // the same pass. The animation round asked for here serves views that this one may
            // have covered.
            if (v->state & kStateFailed) {
                if (loop->input_view == v) loop->input_view = nullptr;
                destroy_view(v);
                loop->flags |= kLoopAnimate;
                v = below;
                continue;
            }
            // kStateCloseRequested is handled as a reset in place: unload, then load, with the
            // view staying open.
            if (v->state & kStateCloseRequested) {
                dispatch_view_event(v, v->first, time, kEvUnload, v->doc->pointer_x,
                                    v->doc->pointer_y);
                // Events posted by the unload handlers are delivered before the load, and the old
                // timers are dropped, so neither reaches the freshly loaded state.
                drain_posted_events(loop);
                free_view_timers(v);
                v->state &= ~kStateCloseRequested;
                dispatch_view_event(v, v->first, time, kEvLoad, v->doc->pointer_x,
                                    v->doc->pointer_y);
                // The bit was cleared before the load, so finding it set means the load itself
                // asked for another reset. That request is reported and dropped; followed, it
                // could repeat without end.
                if (v->state & kStateCloseRequested) {
                    report_error(kSourcePath, __LINE__, kGravuInvalid,
                                 "Erroneous request for nested view reset", v->doc->path, nullptr,
                                 0);
                    Ov_Gui_Glue_ReportError(kGravuInvalid, kCallerTag);
                    v->state &= ~kStateCloseRequested;
                }
                Ov_Gui_Glue_InvalidateAppWindow(instance);
                loop->flags |= kLoopAnimate | kLoopRescan;
            }
            if (v->open_flags & kOpenViewOnly) deferred++;
            v = below;
        }
        // Views marked kOpenViewOnly are read only when no closing view is still animating. The
        // mark is removed before the read, so each is read once per request.
        if (!waiting && deferred) {
            for (svgml *v = instance->view_list; v; v = v->above) {
                if (!(v->open_flags & kOpenViewOnly)) continue;
                v->open_flags &= ~kOpenViewOnly;
                read_view_and_load(v, 2);
            }
            Ov_Gui_Glue_InvalidateAppWindow(instance);
            loop->flags |= kLoopAnimate | kLoopRescan;
        }
        // Second walk, over what is left: views below an opaque one are marked covered, and the
        // topmost drawn view that is not closing becomes the input view.
        svgml *input = nullptr;
        bool covered = false;
        for (svgml *v = top_view(instance->view_list); v; v = v->below) {
            if (covered) {
                v->state |= kStateCovered;
                continue;
            }
            if (!input && (v->state & kStateDrawn) && !(v->state & kStateUnloading)) {
                input = v;
                // The view was covered and is now the input view. Its animation resumes, and if it
                // handles events it is told by kEvReload, whose handlers may change views, hence
                // the new scan.
                if (v->state & kStateCovered) {
                    v->state &= ~kStateCovered;
                    if (prv_animating(v)) loop->flags |= kLoopAnimate;
                    if (v->state & kStateEvents) {
                        dispatch_view_event(v, v->first, time, kEvReload, v->doc->pointer_x,
                                            v->doc->pointer_y);
                        loop->flags |= kLoopRescan;
                    }
                }
            }
            if (v->state & kStateOpaque) covered = true;
        }
        if (input == loop->input_view) continue;
        svgml *old = loop->input_view;
        // The old input view must be left in order: its pointer press is cancelled, a long press
        // in progress is forgotten, and the key-up for a key still held goes straight to it,
        // because it may no longer be the one the view list would choose.
        if (old) {
            cancel_pointer_press(old);
            loop->longpress_deadline = 0;
            if (loop->outstanding_keydown) {
                int32_t key = loop->outstanding_keydown;
                loop->outstanding_keydown = 0;
                dispatch_view_event(old, old->first, time, kEvKeyUp, key, kSvgmlNone,
                                    (intptr_t)kEvUnset, 0);
            }
            // A button key waiting for its short or long meaning stays waiting; its press is later
            // delivered through the view list.
            if (loop->pending_key_state != 1) {
                loop->pending_key = 0;
                loop->pending_key_state = 0;
            }
        }
        loop->flags |= kLoopRescan;
        loop->input_view = input;
        // The pointer has not moved, but another view lies under it now; the move lets that view
        // find its hovered element. Before the first pointer message there is no position to send.
        if (input && (input->state & kStateEvents) && loop->pointer_x != kSvgmlNone &&
            !input->doc->press.hover_suspended)
            dispatch_view_event(input, input->first, time, kEvMouseMove, loop->pointer_x,
                                loop->pointer_y, loop->pointer_down, 0);
        Ov_Gui_Glue_InvalidateAppWindow(instance);
    }
    // Planned once the views have settled, so the wake-up reflects the final deadlines and
    // covering.
    prv_schedule_frame(instance, loop, time);
    loop->flags &= ~kLoopInside;
}

// ---- host callbacks

int gravu_on_teardown(GravuInstance *instance, uint32_t) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return kGravuInvalid;
    // The monitor posts to this instance: it ends with it.
    stop_resource_monitor(instance);
    // The hook gets the view list while views, loop and graphics still exist, and the client data
    // is cleared only after it has run.
    GravuTeardownCallback hook = get_teardown_callback(instance);
    if (hook) hook(instance->view_list, get_client_data(instance));
    set_client_data(instance, nullptr);
    // The loop goes before the views, so nothing done while they are destroyed can queue events or
    // timers. The views in turn go before the renderer, graphics and cache.
    destroy_event_loop(instance);
    while (instance->view_list) destroy_view(top_view(instance->view_list));
    if (GravuRenderer *r = get_renderer(instance)) renderer_destroy(r);
    if (GravuGraphics *g = get_graphics(instance)) graphics_destroy(g);
    if (GravuAssetCache *c = get_cache(instance)) {
        destroy_cache(c);
        set_cache(instance, nullptr);
    }
    if (instance->handle_context) {
        free_handle_context((GravuHandleContext *)instance->handle_context);
        instance->handle_context = nullptr;
    }
    return kGravuOk;
}

int gravu_on_system_command(GravuInstance *instance, uint32_t, uint64_t code) {
    return prv_in_loop(instance, [&](GravuEventLoop *loop) {
        int64_t now = event_time_now(instance);
        switch (code) {
        case 1:
        case 2:
        case 5:
            prv_reset_views(instance, loop, code);
            break;
        case 3:
            reload_input_views(instance->view_list, now);
            break;
        case 4:
            Ov_Gui_Glue_InvalidateAppWindow(instance);
            break;
        default: {
            // Codes not handled above go to each view as a signal, from the top down, together
            // with the view's depth: 0 for the top view, 1 for the one below it.
            int n = 0;
            for (svgml *v = top_view(instance->view_list); v; v = v->below, n++)
                send_event(v, kEvSystem, kEvApplication, now, kEvSignal, (intptr_t)code,
                           (intptr_t)kEvUnset, n);
            break;
        }
        }
    });
}

int gravu_on_draw_frame(GravuInstance *instance, uint32_t) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return kGravuInvalid;
    // Drawing marks the loop as entered but does not use prv_enter, so element handles are not
    // released and no end-of-message processing follows. The flag is cleared only if it was set
    // here; when drawing happens inside another callback, that callback still needs it.
    bool set = !(loop->flags & kLoopInside);
    loop->flags |= kLoopInside;
    int status =
        instance->view_list && get_renderer(instance) ? draw_frame(instance->view_list) : 0;
    if (set) loop->flags &= ~kLoopInside;
    // Counts draw requests, including those where there was no view or renderer to draw with.
    loop->frame_counter++;
    return status;
}

// Text arrives as UTF-8, one byte per call, so the partly read character is kept in the loop
// between calls. Bytes below 0x80 are keys by themselves.
int gravu_on_text_input(GravuInstance *instance, uint32_t, uint32_t byte, uint32_t, uint32_t) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return kGravuInvalid;
    if (!instance->view_list) return kGravuOk;
    bool entered = prv_enter(instance, loop);
    byte &= 0xff;
    if (byte < 0x80) {
        prv_handle_key(instance, loop, byte);
    } else if ((byte & 0xe0) == 0xc0 || (byte & 0xf0) == 0xe0 || (byte & 0xf8) == 0xf0) {
        // A lead byte gives the number of bytes to follow and the top bits. For C3 A9, C3 leaves 3
        // with one byte expected; A9 then makes 3 << 6 | 0x29 = 0xE9, which is handled as the key.
        int expected = (byte & 0xe0) == 0xc0 ? 1 : (byte & 0xf0) == 0xe0 ? 2 : 3;
        loop->utf8_accumulator = (int32_t)(byte & (expected == 1 ? 0x1f : expected == 2 ? 0xf : 7));
        loop->utf8_expected = expected;
    } else {
        loop->utf8_accumulator = loop->utf8_accumulator << 6 | (int32_t)(byte & 0x3f);
        // A continuation byte without a lead finds utf8_expected at 0 and produces no key.
        if (loop->utf8_expected > 0 && --loop->utf8_expected == 0)
            prv_handle_key(instance, loop, (uint32_t)loop->utf8_accumulator);
    }
    prv_leave(instance, loop, entered);
    return kGravuOk;
}

int gravu_on_key_down(GravuInstance *instance, uint32_t, uint32_t key, uint32_t, uint32_t) {
    return prv_in_loop(instance,
                       [&](GravuEventLoop *loop) { prv_handle_key(instance, loop, key); });
}

int gravu_on_key_up(GravuInstance *instance, uint32_t, uint32_t, uint32_t, uint32_t) {
    return prv_in_loop(instance,
                       [&](GravuEventLoop *loop) { prv_release_button_key(instance, loop); });
}

int gravu_on_character_key_up(GravuInstance *instance, uint32_t, uint32_t byte, uint32_t x,
                              uint32_t y) {
    return prv_in_loop(instance, [&](GravuEventLoop *loop) {
        prv_release_button_key(instance, loop);
        // Byte 0 with both coordinates unset means a release only. Otherwise hovering ends: the
        // hovered element gets its mouse-out once, and hover_suspended keeps the loop from
        // replaying the pointer position until the next pointer button message clears it.
        if (!(byte == 0 && x == kSvgmlUnset32 && y == kSvgmlUnset32)) {
            Ov_Gui_Glue_NoOp(instance, kSvgmlNone);
            svgml *input = loop->input_view;
            if (input && !input->doc->press.hover_suspended) {
                input->doc->press.hover_suspended = 1;
                int32_t hover = input->doc->remembered[kRememberHover];
                ev_animate(input, hover, event_time_now(instance), kEvMouseOut, 0);
            }
        }
    });
}

int gravu_on_pointer_button(GravuInstance *instance, uint32_t time, uint32_t button, uint32_t state,
                            int32_t x, int32_t y) {
    return prv_in_loop(instance, [&](GravuEventLoop *loop) {
        loop->pointer_x = x;
        loop->pointer_y = y;
        svgml *input = loop->input_view;
        if (input) input->doc->press.hover_suspended = 0;
        // Primary button pressed. The deadline is set before the timer, since the wake-up judges
        // by the deadline.
        if (button == 0 && state == 0) {
            loop->pointer_down = 1;
            loop->longpress_deadline = (uint64_t)(event_time_now(instance) + kLongPressMs);
            loop->press_x = (int16_t)x;
            loop->press_y = (int16_t)y;
            // A wake-up from an earlier press may still be on its way. It is reused rather than
            // doubled: prv_long_press_expired finds the later deadline and arms itself for the
            // rest.
            if (!loop->longpress_timer_armed &&
                Ov_Gui_Glue_SetTimer(instance, (uint32_t)kLongPressMs, prv_long_press_expired, 0) ==
                    0)
                loop->longpress_timer_armed = 1;
            prv_pointer(instance, kEvMouseDown, x, y, kPhasePressed, time);
        } else if (button == 0 && state == 1) {
            loop->pointer_down = 0;
            // Must be read before the deadline is reset. After a fired long press the release is
            // reported as the end of that long press, because its mouse-up was already sent when
            // it fired.
            bool fired = loop->longpress_deadline == 1;
            loop->longpress_deadline = 0;
            if (fired)
                prv_pointer(instance, kEvLongPress, x, y, kPhaseLongRelease, time);
            else
                prv_pointer(instance, kEvMouseUp, x, y, kPhasePressed, time);
        } else if (button == 1 && state == 0) {
            prv_pointer(instance, kEvContextMenu, x, y, kPhaseSecondary);
        }
    });
}

int gravu_on_pointer_drag(GravuInstance *instance, uint32_t time, int32_t x, int32_t y) {
    return prv_in_loop(instance, [&](GravuEventLoop *loop) {
        loop->pointer_x = x;
        loop->pointer_y = y;
        loop->pointer_down = 1;
        // Moving too far turns the press into a drag and gives up the long press. The test for 2
        // or more spares the value 1: a long press that has fired continues, and its moves are
        // reported as long press moves.
        if (loop->longpress_deadline >= 2 && prv_beyond_tolerance(loop, x, y))
            loop->longpress_deadline = 0;
        if (loop->longpress_deadline == 1)
            prv_pointer(instance, kEvLongPress, x, y, kPhaseLongMove, time);
        else
            prv_pointer(instance, kEvMouseMove, x, y, kPhasePressed, time);
    });
}

// Movement with no button held. While a fired long press has not yet been released, it only
// records the position and sends nothing.
int gravu_on_pointer_move(GravuInstance *instance, uint32_t, int32_t x, int32_t y) {
    return prv_in_loop(instance, [&](GravuEventLoop *loop) {
        loop->pointer_x = x;
        loop->pointer_y = y;
        loop->pointer_down = 0;
        if (loop->longpress_deadline != 1) {
            if (loop->longpress_deadline >= 2 && prv_beyond_tolerance(loop, x, y))
                loop->longpress_deadline = 0;
            prv_pointer(instance, kEvMouseMove, x, y, kPhaseHover);
        }
    });
}

// Only the renderer learns the new size here; the documents keep their width and height.
int gravu_on_screen_size(GravuInstance *instance, int32_t width, int32_t height) {
    return prv_in_loop(instance, [&](GravuEventLoop *) {
        if (GravuRenderer *r = get_renderer(instance))
            renderer_set_screen(r, width, height, kSvgmlNone, kSvgmlNone, kSvgmlNone);
    });
}

int gravu_on_orientation(GravuInstance *instance, uint32_t) {
    return prv_in_loop(instance,
                       [&](GravuEventLoop *) { prv_pointer(instance, kEvOrientate, 0, 0, 0); });
}

// Runs a host function as if it were a callback of the loop. It does not use prv_in_loop because
// the caller needs the function's own result. A null function is refused before the loop is
// entered.
int gravu_on_run_in_loop(GravuInstance *instance, uint32_t, tOvGuiGlueRunFunction function,
                         void *argument) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) return kGravuInvalid;
    if (!function) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    bool entered = prv_enter(instance, loop);
    int result = function(instance, argument);
    prv_leave(instance, loop, entered);
    return result;
}

// Opens the app's views in an instance that already has its loop and cache. The variable arguments
// are the document paths, and the list must end with a null pointer. The placeholder view serves
// only to name the instance and is destroyed.
int gravuOpen(svgml *placeholder, const char *name, int32_t width, int32_t height, int32_t depth,
              int32_t option_a, int32_t option_b, void *client_data,
              GravuViewEventCallback view_event, GravuViewEventCallback view_filter,
              GravuTraceHook trace_hook, const char *definitions, ...) {
    // Taken from the placeholder before destroy_view, after which that view may not be read.
    GravuInstance *instance = placeholder ? placeholder->instance : nullptr;
    if (!gravu_instance_valid(instance) || !instance->event_loop || !get_cache(instance))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    GravuEventLoop *loop = instance->event_loop;
    destroy_view(placeholder);
    loop->flags &= ~kLoopInside;
    if (width == 0 || height == 0) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // kSvgmlNone asks for the host's own size and depth; a size of 0 has already been refused
    // above.
    if (width == kSvgmlNone) width = (int32_t)Ov_Gui_Glue_GetDisplayParam(instance, 6);
    if (height == kSvgmlNone) height = (int32_t)Ov_Gui_Glue_GetDisplayParam(instance, 7);
    if (depth == kSvgmlNone) depth = (int32_t)Ov_Gui_Glue_GetDisplayParam(instance, 8);
    if (option_a == kSvgmlNone) option_a = 0;
    if (option_b == kSvgmlNone) option_b = 0;
    loop->pointer_x = loop->pointer_y = loop->pointer_down = kSvgmlNone;
    Ov_Gui_Glue_WindowSetupOrigin(100, 100);
    Ov_Gui_Glue_WindowSetupWidth(width);
    Ov_Gui_Glue_WindowSetupName(name, height);
    Ov_Gui_Glue_SetTeardownCallback(instance, gravu_on_teardown);
    Ov_Gui_Glue_SetSystemCommandCallback(instance, gravu_on_system_command);
    Ov_Gui_Glue_SetDrawCallback(instance, gravu_on_draw_frame);
    Ov_Gui_Glue_SetCharKeyDownCallback(instance, gravu_on_text_input);
    Ov_Gui_Glue_SetCharKeyUpCallback(instance, gravu_on_character_key_up);
    Ov_Gui_Glue_SetKeyDownCallback(instance, gravu_on_key_down);
    Ov_Gui_Glue_SetKeyUpCallback(instance, gravu_on_key_up);
    Ov_Gui_Glue_SetPointerButtonCallback(instance, gravu_on_pointer_button);
    Ov_Gui_Glue_SetPointerDragCallback(instance, gravu_on_pointer_drag);
    Ov_Gui_Glue_SetPointerMoveCallback(instance, gravu_on_pointer_move);
    Ov_Gui_Glue_SetScreenSizeCallback(instance, gravu_on_screen_size);
    Ov_Gui_Glue_SetRunCallback(instance, gravu_on_run_in_loop);
    Ov_Gui_Glue_SetClientMessageCallback(instance, nullptr);
    Ov_Gui_Glue_SetOrientationCallback(instance, nullptr);
    set_name_lookup(instance, widget_type_name_lookup);
    set_text_lookup(instance, widget_type_ref_lookup);
    loop->pending_key = 0;
    loop->pending_key_state = 0;
    // Graphics and renderer left from an earlier open are kept. The renderer is created only when
    // the graphics exist.
    if (!get_graphics(instance)) graphics_create(instance, width, height, depth, 0, 0, 0);
    bool ready = get_renderer(instance) != nullptr;
    if (!ready && get_graphics(instance))
        ready = renderer_create(instance, width, height, depth, option_a, option_b) != nullptr;
    start_resource_monitor(instance);
    // Enters the loop by hand, as prv_enter would, since views are about to be opened. Each error
    // exit below has to clear the flag again; on the normal way process_event_loop does it.
    loop->flags |= kLoopInside;
    release_element_handles(instance);
    int first_error = 0;
    // Without definitions a bottom view is opened all the same, marked as not to be read, so the
    // app's views always have one to be placed above.
    uint32_t defs_flags =
        definitions && *definitions ? kDefinitionsFlags : kDefinitionsFlags | kNotRead;
    svgml *below = open_view(
        nullptr, instance, definitions && *definitions ? definitions : "no widget.defs", width,
        height, defs_flags, nullptr, prv_view_event_zero, nullptr, nullptr, trace_hook);
    if (!below) {
        loop->flags &= ~kLoopInside;
        return Ov_Gui_Glue_Fail(kGravuNotFound, kCallerTag);
    }
    va_list paths;
    va_start(paths, definitions);
    for (const char *path = va_arg(paths, const char *); path; path = va_arg(paths, const char *)) {
        uint32_t flags = kOpenAppView;
        const char *dot = strrchr(path, '.');
        // A path ending in .defs becomes an app view only; another, or one with no dot, is also a
        // main view. The comparison is exact, so .DEFS does not count.
        if (!(dot && strcmp(dot, ".defs") == 0)) flags |= kOpenMainView;
        svgml *view = open_view(below, instance, path, width, height, flags | kOpenPlaceAbove,
                                client_data, view_event, nullptr, post_event, trace_hook);
        if (!view) {
            first_error = Ov_Gui_Glue_Fail(kGravuNotFound, kCallerTag);
            break;
        }
        view->doc->view_filter = view_filter;
        // Each document is placed above the one before it, so the last path ends up on top.
        below = view;
    }
    va_end(paths);
    if (first_error) {
        loop->flags &= ~kLoopInside;
        return first_error;
    }
    // Reading starts only when all views are open, and goes from the bottom up, so the definitions
    // are read before the documents above them. A failed read does not stop the others; the first
    // error is the one returned.
    for (svgml *v = instance->view_list; v; v = v->above) {
        if (v->open_flags & kNotRead) continue;
        int status = read_view_and_load(v, 1);
        if (status && !first_error) first_error = status;
    }
    process_event_loop(instance, loop, event_time_now(instance));
    // An instance that holds only its widget definitions (the system app's before its first
    // popup) has nothing to show: a frame drawn now would only find no view to draw.
    if (ready && find_bottom_drawn_view(instance->view_list)) Ov_Gui_Glue_DrawNow(instance);
    return first_error;
}

// Pointer grabs, press cancellation and the small delivery routines beside them.
#include "toolkit/event/cancel_pointer_press.h"

#include "toolkit/event/event_elements.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/get_element_handle.h"

namespace {

constexpr uint32_t kCallerTag = 0x45564752; // "EVGR"

int prv_push(svgml *view, int32_t element, void *user_data, GravuGrabCallback callback,
             GravuGrabHandler handler) {
    if (!view || !view->doc || element == kSvgmlNone || !ev_in_view(view, element) ||
        (!callback && !handler))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    GravuEventLoop *loop = view_event_loop(view);
    if (!loop) return kGravuInvalid;
    for (GravuGrab &g : loop->grabs) {
        if (g.callback || g.handler) continue;
        GravuHandle handle = get_grab_handle(view, element);
        if (!handle) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        g = GravuGrab{view, handle, user_data, callback, handler};
        return kGravuOk;
    }
    return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
}

void prv_remove(GravuEventLoop *loop, int index) {
    GravuGrab &g = loop->grabs[index];
    if (g.view && g.element) release_element_handle(g.view, g.element);
    if (index < loop->grab_level && loop->grab_level > 0) loop->grab_level--;
    for (int i = index; i + 1 < kGravuGrabSlots; i++) loop->grabs[i] = loop->grabs[i + 1];
    loop->grabs[kGravuGrabSlots - 1] = GravuGrab{};
}

} // namespace

void cancel_longpress(GravuInstance *instance) {
    if (!gravu_instance_valid(instance) || !instance->event_loop) {
        Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        return;
    }
    instance->event_loop->longpress_deadline = 0;
}

int push_event_grab(svgml *view, int32_t element, void *user_data, GravuGrabHandler handler) {
    return prv_push(view, element, user_data, nullptr, handler);
}

int push_event_grab_callback(svgml *view, int32_t element, void *user_data,
                             GravuGrabCallback callback) {
    return prv_push(view, element, user_data, callback, nullptr);
}

int pop_event_grab(svgml *view, int32_t element) {
    GravuEventLoop *loop = view ? view_event_loop(view) : nullptr;
    if (!loop || !ev_in_view(view, element)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    for (int i = 0; i < kGravuGrabSlots; i++) {
        GravuGrab &g = loop->grabs[i];
        if (g.view == view && (g.callback || g.handler) &&
            get_handle_element_offset(view, g.element) == element) {
            prv_remove(loop, i);
            return kGravuOk;
        }
    }
    return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
}

void pop_view_grabs(svgml *view) {
    GravuEventLoop *loop = view ? view_event_loop(view, false) : nullptr;
    if (!loop) return;
    for (int i = kGravuGrabSlots - 1; i >= 0; i--) {
        if (loop->grabs[i].view == view) prv_remove(loop, i);
    }
}

void cancel_pointer_press(svgml *view) {
    GravuEventLoop *loop = view ? view_event_loop(view) : nullptr;
    if (!loop) return;
    int64_t time = event_time_now(view->instance);
    for (svgml *v = view->instance->view_list; v; v = v->above) {
        if (!(v->state & kStateEvents) || !v->doc) continue;
        svgmlumem *doc = v->doc;
        SvgmlPressState &p = doc->press;
        Ov_Gui_Glue_NoOp(v->instance, 5);
        doc->remembered[kRememberClick] = kSvgmlNone;
        int32_t pressed = doc->remembered[kRememberPressed];
        bool long_press = p.pressed_code == kEvLongPress;
        for (int32_t e = pressed; ev_in_view(v, e); e = ev_parent(v, e)) {
            const uint8_t *rec = ev_record(v, e);
            if (!rec || !(element_code(rec) & kGroupBitInteraction) ||
                svgml_u8(rec, kPosPointerEvents) != kKwMonitor)
                continue;
            if (long_press)
                send_event(v, kEvSystem, e, time, kEvLongPress, p.x, p.y, kPhaseLongRelease);
            else
                send_event(v, kEvSystem, e, time, kEvMouseUp, p.x, p.y, (intptr_t)kEvUnset);
        }
        int32_t target = doc->remembered[kRememberPressTarget];
        if (ev_in_view(v, target)) {
            doc->remembered[kRememberPressTarget] = kSvgmlNone;
            const uint8_t *rec = ev_record(v, target);
            bool monitor = rec && (element_code(rec) & kGroupBitInteraction) &&
                           svgml_u8(rec, kPosPointerEvents) == kKwMonitor;
            if (!monitor) {
                if (p.target_code == kEvLongPress) {
                    send_event(v, kEvSystem, target, time, kEvLongPress, p.x, p.y,
                               kPhaseLongRelease);
                } else {
                    send_event(v, kEvSystem, target, time, kEvMouseUp, p.x, p.y,
                               (intptr_t)kEvUnset);
                    ev_animate(v, target, time, kEvMouseUp, 0);
                }
            }
        }
        int level = loop->grab_level;
        if (level >= 0 && level < kGravuGrabSlots) {
            GravuGrab &g = loop->grabs[level];
            if (g.view == v && g.callback) {
                loop->grab_level++;
                int32_t element = get_handle_element_offset(v, g.element);
                g.callback(v, kEvSystem, element == kSvgmlNone ? 0 : element, g.user_data, time,
                           kEvMouseUp, p.x, p.y, (intptr_t)kEvUnset);
                if (loop->grab_level > 0) loop->grab_level--;
            }
        }
        doc->remembered[kRememberPressTarget] = kSvgmlNone;
        doc->remembered[kRememberPressed] = kSvgmlNone;
        p.ended = 1;
    }
}

int send_to_monitors(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
                     intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!view) return kGravuOk;
    send_event(view, source, element, time, code, a1, a2, a3);
    for (int32_t e = ev_parent(view, element); ev_in_view(view, e); e = ev_parent(view, e)) {
        const uint8_t *rec = ev_record(view, e);
        if (rec && (element_code(rec) & kGroupBitInteraction) &&
            svgml_u8(rec, kPosPointerEvents) == kKwMonitor)
            send_event(view, source, e, time, code, a1, a2, a3);
    }
    return kGravuOk;
}

int report_app_error_event(svgml *view, int32_t source, int64_t time, int32_t code, intptr_t a1,
                           intptr_t a2, intptr_t a3, int flag) {
    if (!view || source != kSvgmlNone || code != kEvError || flag != 0) return kGravuInvalid;
    if (time == kEvNow) time = event_time_now(view->instance);
    return send_event(view, kEvSystem, kEvApplication, time, kEvError, a1, a2, a3);
}

void get_pointer_velocity(svgml *view, int32_t *vx, int32_t *vy) {
    int32_t x = 0, y = 0;
    GravuEventLoop *loop = view ? view_event_loop(view) : nullptr;
    if (loop) {
        int newest = loop->sample_index;
        int oldest = (newest + 1) % kGravuPointerSamples;
        int64_t dt = (int64_t)(loop->sample_time[newest] - loop->sample_time[oldest]);
        if (dt > 0) {
            x = (int32_t)((((int64_t)loop->sample_x[newest] - loop->sample_x[oldest]) << 10) / dt);
            y = (int32_t)((((int64_t)loop->sample_y[newest] - loop->sample_y[oldest]) << 10) / dt);
            if (x > -100 && x < 100) x = 0;
            if (y > -100 && y < 100) y = 0;
        }
    }
    if (vx) *vx = x;
    if (vy) *vy = y;
}

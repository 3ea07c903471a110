// The button classes: push buttons and their kin, long-press buttons, command, check, radio,
// delay and panorama-view buttons, and the swipe-back button that drags its parent away.
#include <cstring>

#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

constexpr int32_t kCommandSelect = 6;
// A drag starts once the pointer moved this far along the drag's axis.
constexpr int32_t kDragThreshold = 20;
constexpr int16_t kSwipebackDataSize = 96;
constexpr int32_t kSwipebackFlingVelocity = 500;
constexpr int64_t kAnimationTickMs = 10;

bool prv_consume_key(intptr_t a3) {
    if (!a3 || a3 == (intptr_t)kEvUnset) return false;
    *(int32_t *)a3 = 0;
    return true;
}

int32_t prv_key(intptr_t a1) {
    return (int32_t)a1;
}

bool prv_is_activation_key(int32_t key) {
    return key == kKeyEnter || key == kKeySelect;
}

// Announces a changed button value to the default widget as setstate or select/unselect.
int prv_announce(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
                 intptr_t a2, int32_t value, bool check) {
    if (code == kEvSetValue && a2 != (intptr_t)kEvUnset && (a2 & 3))
        return default_widget_event(view, source, element, time, kEvSetState, (intptr_t)kEvUnset,
                                    (intptr_t)kEvUnset, value ? kEvSelect : kEvUnselect);
    intptr_t second = check && code == kEvSetValue && a2 != (intptr_t)kEvUnset ? a2 : 0;
    return default_widget_event(view, source, element, time, value ? kEvSelect : kEvUnselect, 0,
                                second, 0);
}

// ---- swipe-back

struct SwipebackState {
    uint32_t flags;
    int16_t saved_percent;
    int16_t saved_pixels;
    int64_t press_time;
    int32_t press_x, press_y;
    int64_t release_time;
    int32_t displacement, velocity;
    int64_t sample_time[4];
    int32_t sample_x[4];
    int32_t sample_index;
};
static_assert(sizeof(SwipebackState) <= (size_t)kSwipebackDataSize, "swipe-back state");

enum : uint32_t {
    kSwHandling = 1,
    kSwPressed = 2,
    kSwCandidate = 4,
    kSwDragging = 8,
    kSwAnimating = 16,
    kSwGoBack = 32,
};

SwipebackState *prv_swipeback(svgml *view, int32_t element) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || element_code(rec) != kElemUse || svgml_i16(rec, kPosDataSize) != kSwipebackDataSize)
        return nullptr;
    return (SwipebackState *)(void *)(rec + kPosDataBlock);
}

void prv_set_parent_x(svgml *view, int32_t element, int16_t percent, int32_t pixels) {
    uint8_t *rec = ev_record(view, ev_parent(view, element));
    if (!rec) return;
    GravuElementCode code = element_code(rec);
    if (code != kElemSvg && code != kElemUse) return;
    uint32_t length = (uint32_t)(uint16_t)pixels | ((uint32_t)(uint16_t)percent & 0xfff) << 16;
    svgml_set_u32(rec, kPosBoxX, length);
}

int prv_swipeback_pointer(svgml *view, int32_t element, void *, int64_t time, int32_t code,
                          intptr_t x, intptr_t y, intptr_t) {
    SwipebackState copy;
    SwipebackState *s = prv_swipeback(view, element);
    if (!s) return widget_fail(kGravuInvalid);
    memcpy(&copy, s, sizeof copy);
    if (copy.flags & kSwHandling) return kGravuOk;
    // Events that arrive while this one is handled (the release a press cancel sends) are
    // ignored.
    s->flags |= kSwHandling;
    int32_t parent = ev_parent(view, element);
    uint8_t *prec = ev_record(view, parent);
    auto store = [&] {
        SwipebackState *now = prv_swipeback(view, element);
        copy.flags &= ~kSwHandling;
        if (now) memcpy(now, &copy, sizeof copy);
    };
    if (code == kEvMouseDown) {
        if (copy.flags & kSwAnimating) {
            prv_set_parent_x(view, element, copy.saved_percent, copy.saved_pixels);
            if (copy.flags & kSwGoBack) {
                copy.flags = 0;
                store();
                default_widget_event(view, kEvSystem, element, time, kEvActivate, 0, 0, 0);
            }
        }
        copy.flags = kSwPressed | kSwCandidate;
        uint32_t px = prec ? svgml_u32(prec, kPosBoxX) : 0;
        if (px == kSvgmlUnset32) px = 0;
        copy.saved_pixels = (int16_t)(px & 0xffff);
        copy.saved_percent = (int16_t)((px >> 16) & 0xfff);
        copy.press_time = time;
        copy.press_x = (int32_t)x;
        copy.press_y = (int32_t)y;
        copy.displacement = 0;
        copy.release_time = 0;
        for (int i = 0; i < 4; i++) {
            copy.sample_time[i] = time;
            copy.sample_x[i] = (int32_t)x;
        }
        copy.sample_index = 0;
        store();
        return kGravuOk;
    }
    if (code == kEvMouseMove && (copy.flags & kSwCandidate)) {
        int32_t dx = (int32_t)x - copy.press_x, dy = (int32_t)y - copy.press_y;
        if (dx < 0) dx = -dx;
        if (dy < 0) dy = -dy;
        if (dx <= kDragThreshold) {
            if (dy > kDragThreshold) copy.flags &= ~kSwCandidate;
            store();
            return kGravuOk;
        }
        copy.flags = (copy.flags & ~kSwCandidate) | kSwDragging;
        copy.press_x = (int32_t)x;
        for (int i = 0; i < 4; i++) {
            copy.sample_time[i] = time;
            copy.sample_x[i] = (int32_t)x;
        }
        // Still marked as handling: the release this cancel sends is not taken for ours.
        cancel_pointer_press(view);
        cancel_longpress(view->instance);
        push_event_grab(view, element, nullptr, prv_swipeback_pointer);
        store();
        return kGravuOk;
    }
    if (code == kEvMouseMove && (copy.flags & kSwDragging)) {
        int32_t smoothed = ((int32_t)x + copy.sample_x[copy.sample_index]) / 2;
        if (smoothed < copy.press_x) copy.press_x = smoothed;
        copy.displacement = smoothed - copy.press_x;
        prv_set_parent_x(view, element, copy.saved_percent, copy.saved_pixels + copy.displacement);
        copy.sample_index = (copy.sample_index + 1) % 4;
        copy.sample_time[copy.sample_index] = time;
        copy.sample_x[copy.sample_index] = smoothed;
        store();
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
        return kGravuOk;
    }
    if ((code == kEvMouseUp || code == kEvContextMenu) && (copy.flags & kSwPressed)) {
        if (copy.flags & kSwDragging) pop_event_grab(view, element);
        copy.flags = kSwAnimating;
        copy.release_time = time;
        int newest = copy.sample_index, oldest = (newest + 1) % 4;
        int64_t dt = copy.sample_time[newest] - copy.sample_time[oldest];
        if (dt < 50) dt = 50;
        copy.velocity = (int32_t)((copy.sample_x[newest] - copy.sample_x[oldest]) * 1024 / dt);
        int32_t width = 0, height = 0;
        get_element_size(view, element, &width, &height);
        if (copy.displacement > width / 2 || copy.velocity > kSwipebackFlingVelocity) {
            copy.flags |= kSwGoBack;
            copy.displacement -= width;
            copy.saved_percent = 100;
            copy.saved_pixels = 0;
        }
        store();
        set_element_timer(view, element, kAnimationTickMs, 0);
        return kGravuOk;
    }
    store();
    return kGravuOk;
}

int prv_swipeback_tick(svgml *view, int32_t element, int64_t time) {
    SwipebackState *s = prv_swipeback(view, element);
    if (!s || !(s->flags & kSwAnimating)) return kGravuOk;
    // The spring runs from the values at the release.
    int32_t p, v;
    spring_step(&p, &v, s->displacement, s->velocity, time - s->release_time);
    if (p != 0) {
        prv_set_parent_x(view, element, s->saved_percent, s->saved_pixels + p);
        set_element_timer(view, element, kAnimationTickMs, 0);
    } else {
        bool go_back = (s->flags & kSwGoBack) != 0;
        s->flags &= ~(kSwAnimating | kSwGoBack);
        prv_set_parent_x(view, element, s->saved_percent, s->saved_pixels);
        if (go_back) default_widget_event(view, kEvSystem, element, time, kEvActivate, 0, 0, 0);
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    return kGravuOk;
}

} // namespace

GRAVU_WIDGET(push_button_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (code >= kEvKeyDown && code <= kEvKeyPress) {
        if (prv_is_activation_key(prv_key(a1)) && prv_consume_key(a3) && code == kEvKeyPress)
            return default_widget_event(view, source, element, time, kEvActivate,
                                        (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                                        command_id_by_name(view, element));
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    if (code == kEvClick || code == kEvActivate)
        return default_widget_event(view, source, element, time, kEvActivate, a1, a2,
                                    command_id_by_name(view, element));
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(longpress_button_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    if (code == kEvLongPress && a3 == kPhaseLongFired) {
        cancel_pointer_press(view);
        cancel_longpress(view->instance);
        return push_button_event(view, source, element, time, kEvActivate, 0, 0, a3);
    }
    if (code == kEvClick || code == kEvLongPress || code == kEvActivate)
        return push_button_event(view, source, element, time, kEvNull, a1, a2, a3);
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(command_button_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvLoad && a3 == 1) {
        int32_t value = ev_value(view, element);
        if (value == kSvgmlNone)
            ev_set_value(view, element, 0);
        else
            default_widget_event(view, source, element, time, kEvSetState, (intptr_t)kEvUnset,
                                 (intptr_t)kEvUnset, value ? kEvSelect : kEvUnselect);
        return default_widget_event(view, source, element, time, code, a1, a2, 1);
    }
    if (code == kEvMouseMove) return kGravuOk;
    int32_t before = ev_value(view, element);
    if (code == kEvKeyPress && prv_is_activation_key(prv_key(a1))) {
        prv_consume_key(a3);
        code = kEvActivate;
        a1 = a2 = (intptr_t)kEvUnset;
        a3 = command_id_by_name(view, element);
    } else if (code == kEvClick || code == kEvActivate) {
        code = kEvActivate;
        a3 = command_id_by_name(view, element);
    } else if (code == kEvSetValue) {
        ev_set_value(view, element, (int32_t)(a3 & 1));
    } else if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    }
    int32_t after = ev_value(view, element);
    if (after != before && code == kEvSetValue)
        prv_announce(view, source, element, time, code, a2, after, false);
    if (code == kEvActivate && a3 == kCommandSelect) {
        int32_t focus = view->doc->remembered[kRememberFocus];
        if (ev_in_view(view, focus))
            post_event(view, element, focus, time, kEvActivate, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(panoramaview_button_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvActivate && source_inside(view, source, element)) {
        int32_t parent = ev_parent(view, element);
        if (parent != kSvgmlNone)
            send_event(view, kEvSystem, parent, time, kEvSetValue, 0, 0, ev_value(view, element));
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(swipeback_button_event) {
    if (!prv_swipeback(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvLoad && a3 == 1) prv_swipeback(view, element)->flags = 0;
    if (code == kEvTimer) prv_swipeback_tick(view, element, time);
    if (code >= kEvMouseMove && code <= kEvLongPress)
        prv_swipeback_pointer(view, element, nullptr, time, code, a1, a2, a3);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(check_button_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    int32_t before = ev_value(view, element);
    if (code == kEvLoad && a3 == 1) {
        if (before == kSvgmlNone)
            ev_set_value(view, element, 0);
        else
            default_widget_event(view, source, element, time, kEvSetState, (intptr_t)kEvUnset,
                                 (intptr_t)kEvUnset, before ? kEvSelect : kEvUnselect);
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    }
    bool toggle = false;
    if (code == kEvKeyPress && prv_key(a1) == kKeySelect) {
        prv_consume_key(a3);
        toggle = true;
        a1 = a2 = (intptr_t)kEvUnset;
    } else if (code == kEvClick) {
        toggle = true;
    } else if (code == kEvSetValue) {
        ev_set_value(view, element, (int32_t)a3);
    } else if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = before;
        return kGravuOk;
    }
    if (toggle) ev_set_value(view, element, before ? 0 : 1);
    int32_t after = ev_value(view, element);
    if (after != before) prv_announce(view, source, element, time, code, a2, after, true);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(radio_button_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if ((code == kEvLoad || code == kEvUnload || code == kEvReload) && a3 == 1) {
        if (code == kEvLoad && ev_value(view, element) == kSvgmlNone)
            ev_set_value(view, element, 0);
        return default_widget_event(view, source, element, time, code, a1, a2, 1);
    }
    int32_t before = ev_value(view, element);
    if (code == kEvKeyPress && prv_key(a1) == kKeySelect) {
        prv_consume_key(a3);
        a1 = a2 = (intptr_t)kEvUnset;
        ev_set_value(view, element, 1);
    } else if (code == kEvClick) {
        ev_set_value(view, element, 1);
    } else if (code == kEvSetValue) {
        ev_set_value(view, element, (int32_t)(a3 & 1));
    } else if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = before;
        return kGravuOk;
    }
    int32_t after = ev_value(view, element);
    if (after != before) {
        if (after == 1) {
            int32_t parent = ev_parent(view, element);
            uint16_t type = ev_type_ref(view, element);
            intptr_t second = code == kEvSetValue && a2 != (intptr_t)kEvUnset ? (a2 & 3) : 0;
            if (parent != kSvgmlNone) {
                int32_t end = ev_subtree_end(view, parent);
                for (int32_t at = ev_next(view, parent, false); at < end && ev_in_view(view, at);) {
                    const uint8_t *rec = ev_record(view, at);
                    if (at != element && ev_is_container(view, at) &&
                        ev_type_ref(view, at) == type && ev_value(view, at) != 0 &&
                        ev_value(view, at) != kSvgmlNone)
                        send_event(view, element, at, time, kEvSetValue, (intptr_t)kEvUnset, second,
                                   0);
                    // Nested groups (system-events all) keep their own radio buttons; such an
                    // element is itself one of this group, as a button taking its own events is.
                    if (at != element && rec && (element_code(rec) & kGroupBitInteraction) &&
                        svgml_u8(rec, kPosSystemEvents) == kKwAll) {
                        at = ev_subtree_end(view, at);
                        continue;
                    }
                    at = ev_next(view, at, false);
                }
            }
        }
        prv_announce(view, source, element, time, code, a2, after, false);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(delay_button_event) {
    if (code == kEvLoad && a3 == 1 && ev_value(view, element) == kSvgmlNone)
        ev_set_value(view, element, 0);
    bool arm = false;
    if (code == kEvKeyPress && (prv_key(a1) == kKeySelect || prv_key(a1) == kKeyEnter)) {
        prv_consume_key(a3);
        arm = true;
    } else if ((code == kEvClick || code == kEvActivate) && source != element) {
        arm = true;
    }
    if (arm) {
        int32_t delay = ev_value(view, element);
        set_element_timer(view, element, delay == kSvgmlNone ? 0 : delay, 0);
        return kGravuOk;
    }
    if (code == kEvTimer)
        return push_button_event(view, element, element, time, kEvActivate, 0, 0, 0);
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

// The progress bar (a rectangle's width, an arc's sweep or an animation's target) and the two
// scroll indicators (a row of page dots and a scrollbar thumb).
#include <cstring>

#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

// A length of `percent` percent.
int32_t prv_percent(int32_t percent) {
    return (int32_t)((uint32_t)(percent & 0xfff) << 16);
}

bool prv_is_animation(GravuElementCode code) {
    return (code & kKindBitAnimation) != 0;
}

void prv_show(svgml *view, int32_t element, int64_t time) {
    int32_t v = ev_value(view, element);
    if (v == kSvgmlNone) return;
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    int32_t mode = ev_mode(view, element);
    bool remaining = mode != kSvgmlNone && mode % 10 == 2;
    int32_t sweep = remaining ? (v * 360 - 36000) / 100 : v * 360 / 100;
    int32_t anim = ev_find(view, element, "progress-anim", false, false);
    if (anim != kSvgmlNone && prv_is_animation(ev_code(view, anim))) {
        if (ev_code(view, anim) == kElemAnimateLength)
            set_attribute_length(view, anim, kAttrTo, prv_percent(v));
        else
            ev_set_number(view, anim, kAttrTo, sweep);
        ev_animate(view, element, time, kEvCustom, 0);
        return;
    }
    int32_t part = ev_find(view, element, "progress-rect", false, true);
    if (part == kSvgmlNone) part = ev_find(view, element, "progress-arc", false, true);
    if (part == kSvgmlNone) return;
    switch (ev_code(view, part)) {
    case kElemArc:
        ev_set_number(view, part, kAttrSweepAngle, sweep);
        break;
    case kElemGradientArc:
        ev_set_number(view, part, kAttrSweepAngle, v * 360 / 100);
        break;
    case kElemRect:
    case kElemSvg:
    case kElemUse:
    case kElemGradientRect:
        set_attribute_length(view, part, kAttrWidth, prv_percent(v));
        break;
    default:
        return;
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

// The scroll record of a setvalue. Only a setvalue that says it carries one (a1 = 1, as every
// scrolling widget sends it) is read through its pointer: a plain value in a3 is never taken
// for an address.
const GravuScrollValue *prv_record(intptr_t a1, intptr_t a3) {
    if (a1 != 1 || !a3 || a3 == (intptr_t)kEvUnset) return nullptr;
    const GravuScrollValue *r = (const GravuScrollValue *)a3;
    return r->tag == kGravuScrollTag ? r : nullptr;
}

} // namespace

GRAVU_WIDGET(progress_bar_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvMouseMove) return kGravuOk;
    if (code == kEvSetValue) {
        ev_set_value(view, element, (int32_t)a3);
        int32_t mode = ev_mode(view, element);
        if (mode >= 20 && mode <= 29 && (int32_t)a3 >= 100)
            ev_animate(view, element, time, kEvCollapse, 0);
        prv_show(view, element, time);
    } else if (code == kEvLoad && a3 == 2) {
        prv_show(view, element, time);
    } else if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(scroll_indicator_pages_event) {
    if (!ev_is_container(view, element)) return widget_fail(kGravuInvalid);
    if (code == kEvMouseMove) return kGravuOk;
    if (code != kEvSetValue)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    const GravuScrollValue *r = prv_record(a1, a3);
    if (!r) return kGravuInvalid;
    int32_t page = r->visible ? r->position / r->visible : 0;
    int position_class =
        r->position < r->visible ? 1 : (r->total - r->position < r->visible ? 3 : 2);
    int32_t dots[64];
    int n = 0;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (ev_is_container(view, at) &&
            strcmp(ev_type_name(view, at), "scroll-indicator-pages-item") == 0 &&
            ev_displayed(view, at) && n < 64) {
            dots[n++] = at;
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    if (n == 0) return kGravuOk;
    int32_t selected = n == 3 ? position_class - 1 : (page < n - 1 ? page : n - 1);
    if (selected < 0) selected = 0;
    int32_t previous = ev_value(view, element);
    uint32_t flags = a2 == (intptr_t)kEvUnset ? 0 : (uint32_t)a2;
    if (previous != selected) {
        ev_animate(view, dots[selected], time, kEvSelect, flags);
        if (previous != kSvgmlNone && previous >= 0 && previous < n)
            ev_animate(view, dots[previous], time, kEvUnselect, flags);
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    }
    ev_set_value(view, element, selected);
    return kGravuOk;
}

GRAVU_WIDGET(scroll_indicator_scrollbar_event) {
    if (ev_code(view, element) != kElemUse) return widget_fail(kGravuInvalid);
    if (code == kEvMouseMove) return kGravuOk;
    if (code == kEvLoad && a3 == 1) {
        if (ev_value(view, element) == kSvgmlNone) ev_set_value(view, element, 0);
        int32_t mode = ev_mode(view, element);
        if (mode == kSvgmlNone) mode = 1;
        if (mode % 10 == 0) mode += 1;
        if (mode % 10 > 2) return widget_fail(kGravuInvalid);
        ev_set_mode(view, element, mode);
    } else if (code == kEvGetMode || code == kEvGetValue) {
        if (a3)
            *(int32_t *)a3 = code == kEvGetMode ? ev_mode(view, element) : ev_value(view, element);
        return kGravuOk;
    } else if (code == kEvSetValue) {
        const GravuScrollValue *r = prv_record(a1, a3);
        if (!r) return kGravuInvalid;
        int32_t width = 0, height = 0;
        get_element_size(view, element, &width, &height);
        int32_t mode = ev_mode(view, element);
        int32_t track = (mode != kSvgmlNone && mode % 10 == 2) ? width : height;
        int32_t position, size;
        if (r->total <= 0) {
            position = track < 0 ? track : 0;
            size = 0;
        } else {
            size = (int32_t)((int64_t)track * r->visible / r->total);
            position = (int32_t)((int64_t)track * r->position / r->total);
            int32_t limit = track - size;
            if (limit < 0) limit = 0;
            if (position > limit) position = limit;
            if (position < 0) position = 0;
        }
        int32_t end = ev_subtree_end(view, element);
        for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
             at = ev_next(view, at, false)) {
            if (ev_code(view, at) != kElemAnimateLength) continue;
            const char *id = ev_id(view, at);
            if (strcmp(id, "position") == 0)
                set_attribute_length(view, at, kAttrTo, (int32_t)(uint16_t)(int16_t)position);
            else if (strcmp(id, "size") == 0)
                set_attribute_length(view, at, kAttrTo, (int32_t)(uint16_t)(int16_t)size);
        }
        ev_animate(view, element, time, kEvEnable, a2 == (intptr_t)kEvUnset ? 0 : (uint32_t)a2);
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// The cycle view: a vertical carousel whose items stand one view height apart and that moves
// forward one item per activation with a critically damped spring.
#include <cmath>
#include <cstring>
#include <vector>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

// Keeps the displayed items on an endless ring and turns it until the wanted one fills the view.
// cycleview_event receives the events, prv_go picks the target and either jumps or starts the
// spring, and timer events run prv_step, which evaluates the spring and has prv_layout write the
// items' y values. They share one data area per element, whose flags word stays unset until the
// first handled event sets it up. The stored index names the target even while the items still
// travel towards it, so it can exceed the item count until the spring rests.
constexpr int32_t kCycleDataSize = 48;
// Data area fields.
constexpr uint32_t kFlags = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kStart = 8;
constexpr uint32_t kDisplacement = 16;
constexpr uint32_t kVelocity = 20;
constexpr uint32_t kIndex = 24;
// A place in the prv_items list, not an element. After setup it changes only in a layout that
// reports.
constexpr uint32_t kSelected = 28;
// Has the same value as kJumpFlag but lives in the kFlags word, while kJumpFlag is read from an
// event argument.
constexpr uint32_t kAnimating = 1u << 1;
constexpr uint32_t kJumpFlag = 1u << 1; // setvalue argument 2: no animation
constexpr int64_t kTickMs = 10;
// The spring's rate per 1024 ms: critically damped, settling in about half a second.
constexpr double kSpringRate = 16.0;
// Velocities are therefore stored as displacement per 1024 ms, not per second.
constexpr double kSpringUnitMs = 1024.0;

// Hidden items are left out, so counts, indexes and positions refer to displayed items only. The
// list is built afresh on each call, so a change of display takes effect at the next layout.
std::vector<int32_t> prv_items(svgml *view, int32_t element) {
    std::vector<int32_t> items;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (sw_is_widget(view, at) && strcmp(ev_type_name(view, at), "cycleview-item") == 0) {
            if (ev_displayed(view, at)) items.push_back(at);
            at = ev_next(view, at, true);
        } else {
            at = ev_next(view, at, false);
        }
    }
    return items;
}

int32_t prv_height(svgml *view, int32_t element) {
    int32_t width = 0, height = 0;
    get_element_size(view, element, &width, &height);
    return height;
}

// An item's height against the cycle view's; an item that gives none is as high (100%).
int64_t prv_item_height(svgml *view, int32_t item, int32_t view_height) {
    int32_t length = get_attribute_length(view, item, kAttrHeight);
    return sw_resolve(length == kSvgmlNone ? kGravuLengthFull : length, view_height);
}

// Places the items for displacement x from the target's rest position. With report set it also
// posts the selection change; moving frames pass false, so a passing item is not announced.
void prv_layout(svgml *view, int32_t element, int64_t time, uint8_t *data, int32_t x, bool report) {
    std::vector<int32_t> items = prv_items(view, element);
    int64_t n = (int64_t)items.size();
    int64_t h = prv_height(view, element);
    int64_t index = svgml_i32(data, kIndex);
    // A lone item has no successor to bring in, so it moves up by half a height and returns: with
    // h = 100, x = 70 and x = 30 both put it at y = -30.
    int64_t l = (n == 1 && x < h / 2 ? h - x : x) - h * index;
    if (n * h > 0) l %= n * h;
    int64_t r = l > 0 ? l - n * h : l;
    int32_t selected = kSvgmlNone;
    int64_t k = 0;
    // The first round places all items from r, which lies above or at the top. If none reaches y
    // >= 0, the next round moves leading items below the last one. With 3 items, h = 100, index 3
    // and x = 50, r is -250 and the items get -250, -150 and -50; then the first moves to 50 and
    // follows the third into view.
    for (int round = 0; n > 0; round++) {
        bool reached = false;
        for (size_t i = 0; i < items.size(); i++) {
            int64_t y = r + k * h;
            k++;
            set_attribute_length(view, items[i], kAttrY, (int32_t)y);
            int64_t item_height = prv_item_height(view, items[i], (int32_t)h);
            // The selected item is the one that covers the view's middle line.
            if (y <= h / 2 && h / 2 < y + item_height) selected = (int32_t)i;
            if (y >= 0) {
                reached = true;
                if (round > 0) break;
            }
        }
        if (n <= 1 || reached) break;
    }
    // The stored place may date from a longer list, hence the range check before it is used to
    // index the items.
    int32_t previous = svgml_i32(data, kSelected);
    if (!report || selected == previous) return;
    if (previous >= 0 && previous < n)
        post_event(view, element, items[(size_t)previous], time, kEvSetState, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, kEvUnselect);
    if (selected != kSvgmlNone) {
        post_event(view, element, items[(size_t)selected], time, kEvSetState, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, kEvSelect);
        post_event(view, element, element, time, kEvSelect, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                   selected);
    }
    svgml_set_u32(data, kSelected, (uint32_t)selected);
}

// The spring's displacement and velocity `dt` ms after its start.
void prv_spring(const uint8_t *data, int64_t dt, int32_t *out_x, int32_t *out_v) {
    double x0 = svgml_i32(data, kDisplacement), v0 = svgml_i32(data, kVelocity);
    double e = std::exp(-kSpringRate * (double)dt / kSpringUnitMs);
    // m is the part that grows with time before the decay e is applied. From x0 = 100 and v0 = 0,
    // after 64 ms e is about 0.368 and m is 100, which gives x = 74 and v = -588.
    double m = (v0 + kSpringRate * x0) * (double)dt / kSpringUnitMs;
    *out_x = (int32_t)((x0 + m) * e + 0.5);
    *out_v = (int32_t)((v0 - kSpringRate * m) * e + 0.5);
    // prv_step stops only when both values are 0, so a leftover velocity is cleared once the
    // displacement has rounded away.
    if (*out_x == 0 && std::fabs(m * e) < 1) *out_v = 0;
}

int32_t prv_count(svgml *view, int32_t element) {
    return (int32_t)prv_items(view, element).size();
}

// Makes target the new index. A call during an animation takes over the spring's present position
// and speed, so quick activations add up without a jerk.
void prv_go(svgml *view, int32_t element, int64_t time, uint8_t *data, int32_t target,
            bool animate) {
    int32_t n = prv_count(view, element);
    int32_t index = svgml_i32(data, kIndex);
    bool animating = svgml_u32(data, kFlags) & kAnimating;
    if (target == kSvgmlNone || n == 0) target = 0;
    // A target behind the index is reached by going forward through the wrap: with 4 items, index
    // 3 and target 1 give 5, and 5 % 4 is 1.
    if (n > 1 && target < index) target = index + (((target - index) % n) + n) % n;
    if (n == 1 && target != index) target = index + 1;
    if (target == index && animate == animating) return;
    int32_t x = 0, v = 0;
    if (animating) {
        prv_spring(data, time - (int64_t)svgml_u32(data, kStart), &x, &v);
        prv_layout(view, element, time, data, 0, false);
    }
    int64_t h = prv_height(view, element);
    svgml_set_u32(data, kIndex, (uint32_t)target);
    if (animate) {
        // Raising the displacement by the same distance as the index leaves the items where they
        // are. With h = 100, 30 left to go and a step from 1 to 2, 130 - 200 equals 30 - 100.
        int32_t displacement = (int32_t)(x + h * (target - index));
        prv_layout(view, element, time, data, displacement, false);
        svgml_set_u32(data, kDisplacement, (uint32_t)(n > 1 ? displacement : (int32_t)h));
        svgml_set_u32(data, kVelocity, (uint32_t)(n > 1 ? v : 0));
        svgml_set_u32(data, kStart, (uint32_t)time);
        // No timer is needed when there is nothing to move, and a running animation already renews
        // its own in prv_step.
        if ((svgml_i32(data, kDisplacement) != 0 || svgml_i32(data, kVelocity) != 0) &&
            !animating) {
            svgml_set_u32(data, kFlags, svgml_u32(data, kFlags) | kAnimating);
            set_element_timer(view, element, kTickMs, 0);
        }
    } else {
        // A jump during an animation leaves the spring running: the items keep their remaining
        // displacement, now measured from the new index, and the next step redraws the window.
        prv_layout(view, element, time, data, x, true);
        if (!animating) Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    }
}

// Works from the time since the start, not from a count of ticks, so a late timer does not slow
// the movement.
void prv_step(svgml *view, int32_t element, int64_t time, uint8_t *data) {
    int32_t x = 0, v = 0;
    prv_spring(data, time - (int64_t)svgml_u32(data, kStart), &x, &v);
    if (x != 0 || v != 0) {
        prv_layout(view, element, time, data, x, false);
        set_element_timer(view, element, kTickMs, 0);
    } else {
        prv_layout(view, element, time, data, 0, true);
        int32_t n = prv_count(view, element);
        int32_t index = svgml_i32(data, kIndex);
        // Wraps the index only at rest: with 3 items, a step on from index 2 runs as 3 and ends as
        // 0.
        svgml_set_u32(data, kIndex, (uint32_t)(n < 2 ? 0 : index % n));
        svgml_set_u32(data, kFlags, svgml_u32(data, kFlags) & ~kAnimating);
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

} // namespace

GRAVU_WIDGET(cycleview_event) {
    if (code == kEvMouseMove) return kGravuOk;
    uint8_t *data = sw_data(view, element, kCycleDataSize);
    if (!sw_is_widget(view, element) || !data) return kGravuInvalid;
    // The unset flags word marks a data area not yet in use. kSelected is set back to unset after
    // the memset because 0 would mean the first item.
    if (svgml_u32(data, kFlags) == kSvgmlUnset32) {
        memset(data, 0, kCycleDataSize);
        svgml_set_u32(data, kCount, kSvgmlUnset32);
        svgml_set_u32(data, kSelected, kSvgmlUnset32);
        if (ev_value(view, element) == kSvgmlNone) ev_set_value(view, element, 0);
        // This layout is needed although prv_go follows: for a value of 0 prv_go finds nothing to
        // change and returns without placing the items.
        prv_layout(view, element, time, data, 0, false);
        prv_go(view, element, time, data, ev_value(view, element), false);
    }
    // Must come before the hand-over below, which returns at once for events from inside the
    // items.
    if ((code >= kEvAnimationStart && code <= kEvAnimationIteration) || code == kEvSetSize)
        prv_layout(view, element, time, data, 0, true);
    if (sw_from_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    // A consumed event still reaches the default handler, but as kEvNull, so that it does not act
    // on it a second time.
    bool consumed = true;
    if (code == kEvLoad && a3 == 1) {
        svgml_set_u32(data, kCount, (uint32_t)prv_count(view, element));
        consumed = false;
    } else if (code == kEvLoad && a3 == 2) {
        if (svgml_u32(data, kFlags) & kAnimating)
            set_element_timer(view, element, kTickMs, 0);
        else
            prv_layout(view, element, time, data, 0, true);
        consumed = false;
    } else if ((code == kEvKeyPress && sw_activation_key(a1)) || code == kEvClick ||
               code == kEvActivate) {
        prv_go(view, element, time, data, svgml_i32(data, kIndex) + 1, true);
    } else if (code == kEvTimer) {
        if (svgml_u32(data, kFlags) & kAnimating) prv_step(view, element, time, data);
    } else if (code == kEvSetValue) {
        // An unset argument is ruled out first so that its bits are not taken for the jump flag.
        bool jump = a2 != (intptr_t)kEvUnset && ((uint32_t)a2 & kJumpFlag);
        prv_go(view, element, time, data, (int32_t)a3, !jump);
    } else if (code == kEvGetValue) {
        // The index may be past the end during a movement, so the answer is wrapped; it is 0 for
        // an empty view.
        int32_t n = prv_count(view, element);
        if (a3) *(int32_t *)a3 = n > 0 ? svgml_i32(data, kIndex) % n : 0;
    } else {
        consumed = false;
    }
    return default_widget_event(view, source, element, time, consumed ? kEvNull : code, a1, a2, a3);
}

// At the first load pass an item without a displayed presentation child hides itself. prv_items
// then skips it, and it takes up no step of the cycle.
GRAVU_WIDGET(cycleview_item_event) {
    if (code == kEvLoad && a3 == 1) {
        bool shown = false;
        int32_t end = ev_subtree_end(view, element);
        for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
             at = ev_next(view, at, true)) {
            uint8_t *rec = ev_record(view, at);
            if (rec && (element_code(rec) & kGroupBitPresentation) && ev_displayed(view, at))
                shown = true;
        }
        if (!shown) sw_set_display(view, element, false);
    }
    return baseview_item_event(view, source, element, time, code, a1, a2, a3);
}

int CycleViewWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "cycleview", cycleview_event);
}

int CycleViewItemWidget_Register(GravuInstance *instance) {
    // prv_items looks for this type name, so the two strings must change together.
    return sw_register_by_view(instance, "cycleview-item", cycleview_item_event);
}

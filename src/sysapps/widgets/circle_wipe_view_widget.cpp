// The circle wipe view: a circle that setvalue moves and that each animation iteration of a
// child recolours to a percentage of the view's own fill.
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

constexpr int32_t kFullPercent = 100;

int32_t prv_circle(svgml *view, int32_t element) {
    return find_element_in_subtree(view, element, 0, kFindUnnamed, kElemCircle, "circle");
}

// Each of red, green and blue scaled by the percentage; the top byte cleared.
uint32_t prv_scaled(uint32_t colour, int32_t percent) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t channel = (colour >> shift) & 0xff;
        out |= (channel * (uint32_t)percent / kFullPercent & 0xff) << shift;
    }
    return out;
}

} // namespace

GRAVU_WIDGET(circle_wipe_view_event) {
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    bool inside = sw_from_inside(view, source, element);
    int32_t circle = prv_circle(view, element);
    if (code == kEvSetValue && !inside && circle != kSvgmlNone) {
        set_attribute_length(view, circle, kAttrCx, (int32_t)(((uint32_t)a3 >> 16) & 0xffff));
        set_attribute_length(view, circle, kAttrCy, (int32_t)((uint32_t)a3 & 0xffff));
    } else if (code == kEvAnimationEnd && inside) {
        post_event(view, source, widget_parent_or_app(view, element), time, code,
                   (intptr_t)ev_id(view, source), a2, a3);
    } else if (code == kEvAnimationIteration && inside && circle != kSvgmlNone) {
        int32_t percent = ev_value(view, element);
        if (percent == kSvgmlNone) percent = 0;
        uint32_t fill = svgml_u32(ev_record(view, element), kPosFill);
        svgml_set_u32(ev_record(view, circle), kPosFill, prv_scaled(fill, percent));
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int CircleWipeViewWidget_Register(GravuInstance *instance) {
    return sw_register_direct(instance, "circle-wipe-view", circle_wipe_view_event);
}

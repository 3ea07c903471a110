// The square button toggle: a radio-style button with a label; toggles inside a
// "square-button-group" share the label size of the one whose label needs the smallest.
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"

namespace {

constexpr const char *kGroupId = "square-button-group";
constexpr const char *kClass = "square-button-toggle";
constexpr int32_t kDefaultStep = 4; // font-size steps when the markup gives none

struct Label {
    int32_t text;  // the label element, kSvgmlNone when the toggle has none in a group
    int32_t group; // the group element
};

Label prv_label(svgml *view, int32_t element) {
    Label label{kSvgmlNone, ev_parent(view, element)};
    if (!ev_in_view(view, label.group) || strcmp(ev_id(view, label.group), kGroupId) != 0)
        return label;
    int32_t text = sw_child(view, element, "text", kElemText);
    if (text != kSvgmlNone) label.text = text;
    return label;
}

// The size the label is drawn at now: its applied size, else its font size.
int32_t prv_current_size(svgml *view, int32_t text) {
    int16_t applied = svgml_i16(ev_record(view, text), kPosFitSize);
    return applied == (int16_t)kSvgmlUnset16 ? get_font_size(view, text) : applied;
}

bool prv_fitted(svgml *view, int32_t text) {
    uint8_t *rec = ev_record(view, text);
    return svgml_i16(rec, kPosFitSize) != (int16_t)kSvgmlUnset16 &&
           svgml_i16(rec, kPosTextInkWidth) != (int16_t)kSvgmlUnset16;
}

void prv_apply(svgml *view, int32_t text, int32_t size) {
    int32_t advance = 0;
    int32_t width = sw_measure_text(view, text, size, &advance);
    uint8_t *rec = ev_record(view, text);
    svgml_set_u16(rec, kPosFitSize, (uint16_t)size);
    svgml_set_u16(rec, kPosTextInkWidth, (uint16_t)width);
    svgml_set_u16(rec, kPosTextAdvance, (uint16_t)advance);
}

// Shrinks the label to the room it has and tells the other toggles of the group the size.
int prv_fit_label(svgml *view, int32_t element, int64_t time, const Label &label) {
    int32_t room_length = get_attribute_length(view, label.text, kAttrWidth);
    if (room_length == kSvgmlNone) return kGravuInvalid;
    int32_t parent_width = 0, parent_height = 0;
    get_element_size(view, ev_parent(view, label.text), &parent_width, &parent_height);
    int32_t room = sw_resolve(room_length, parent_width);
    int32_t size = get_font_size(view, label.text);
    int32_t advance = 0;
    if (sw_measure_text(view, label.text, size, &advance) <= room) return kGravuOk;
    int32_t minimum = get_min_font_size(view, label.text);
    int32_t step = get_font_step_size(view, label.text);
    if (step <= 0) step = kDefaultStep;
    if (minimum <= 0 || minimum > size) minimum = size;
    while (size - step >= minimum && sw_measure_text(view, label.text, size, &advance) > room)
        size -= step;
    if (prv_fitted(view, label.text) && size >= prv_current_size(view, label.text)) return kGravuOk;
    prv_apply(view, label.text, size);
    int32_t end = ev_subtree_end(view, label.group);
    for (int32_t at = ev_next(view, label.group, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, true)) {
        if (at != element && sw_is_widget(view, at) && strcmp(ev_type_name(view, at), kClass) == 0)
            post_event(view, element, at, time, kEvChange, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                       size);
    }
    return kGravuOk;
}

void prv_take_size(svgml *view, const Label &label, int32_t size) {
    // A sibling's size is taken only when it is smaller than the one drawn now and not below
    // this label's own minimum: equal or larger sizes are ignored.
    int32_t minimum = get_min_font_size(view, label.text);
    if (size <= 0 || size >= prv_current_size(view, label.text)) return;
    if (minimum > 0 && size < minimum) return;
    prv_apply(view, label.text, size);
}

bool prv_is_on(svgml *view, int32_t element) {
    int32_t value = ev_value(view, element);
    return value != kSvgmlNone && value != 0;
}

} // namespace

GRAVU_WIDGET(square_button_toggle_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    bool on = prv_is_on(view, element);
    if (code == kEvLoad && a3 == 2) {
        Label label = prv_label(view, element);
        if (label.text != kSvgmlNone) {
            int status = prv_fit_label(view, element, time, label);
            if (status != kGravuOk) return sw_fail(status);
        }
    } else if (code == kEvChange && ev_in_view(view, source) && source != element &&
               sw_is_widget(view, source) && strcmp(ev_type_name(view, source), kClass) == 0) {
        Label label = prv_label(view, element);
        if (label.text != kSvgmlNone) prv_take_size(view, label, (int32_t)a3);
    } else if (code == kEvMouseDown && !on) {
        ev_animate(view, element, time, kEvHighlight, 0);
    } else if ((code == kEvMouseUp || code == kEvMouseOut) && !on) {
        ev_animate(view, element, time, kEvUnhighlight, 0);
    } else if (code == kEvSetState && (a3 == kEvEnable || a3 == kEvDisable)) {
        if (!on) {
            ev_animate(view, element, time, a3 == kEvEnable ? kEvExpand : kEvCollapse, 0);
        } else if (a3 == kEvDisable) {
            ev_animate(view, element, time, kEvCustom, 0);
        } else {
            ev_animate(view, element, time, kEvExpand, 0);
            ev_animate(view, element, time, kEvHighlight, 0);
        }
    }
    return radio_button_event(view, source, element, time, code, a1, a2, a3);
}

int SquareButtonToggleWidget_Register(GravuInstance *instance) {
    int status = sw_register_direct(instance, "square-button-toggle", square_button_toggle_event);
    if (status != kGravuOk) sw_fail(status);
    return status;
}

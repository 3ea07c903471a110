// Pagination dots: one dot per page of a scrolling container and a highlight dot that follows
// the scroll position.
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

// In this mode each dot is page / count wide. In mode 0 the dots keep their own width, and a
// single page shows none.
constexpr int32_t kModeSizedByPage = 1;
constexpr int32_t kHalf = 50; // percent of the widget: the row is centred on it

bool prv_is_class(svgml *view, int32_t at, const char *name) {
    return ev_has_type(view, at) && strcmp(ev_type_name(view, at), name) == 0;
}

// An absent width counts as 0 so that it can be summed; otherwise the low 16 bits are read as a
// signed number.
int32_t prv_width(svgml *view, int32_t element) {
    int32_t width = get_attribute_length(view, element, kAttrWidth);
    return width == kSvgmlNone ? 0 : (int16_t)(width & 0xffff);
}

// Shows the first count dots, hides the rest and centres the row by moving its first dot; the
// others keep the relative marker as their x. Three shown dots 10 wide give sum 30, so the first
// goes to 50% - 15. Its x is written after the loop, which also gives it the marker.
void prv_lay_dots(svgml *view, int32_t element, int32_t count, int32_t page, int32_t mode) {
    int32_t end = ev_subtree_end(view, element);
    int32_t first = kSvgmlNone, shown = 0, sum = 0;
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (!prv_is_class(view, at, "pagination-dot")) {
            at = ev_next(view, at, false);
            continue;
        }
        if (mode == kModeSizedByPage && count > 0)
            set_attribute_length(view, at, kAttrWidth, page / count);
        set_attribute_length(view, at, kAttrX, kSvgmlLengthRelative);
        bool show = shown < count;
        sw_set_display(view, at, show);
        if (show) {
            sum += prv_width(view, at);
            shown++;
        }
        if (first == kSvgmlNone) first = at;
        at = ev_next(view, at, true);
    }
    if (first != kSvgmlNone) set_attribute_length(view, first, kAttrX, sw_length(kHalf, -sum / 2));
}

int32_t prv_highlight(svgml *view, int32_t element) {
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false))
        if (sw_is_widget(view, at) && prv_is_class(view, at, "pagination-highlight-dot")) return at;
    return kSvgmlNone;
}

// Hides the highlight when there are no pages, otherwise turns position into whole dots plus a
// rounded part of one. With width 10, page 200, count 3 and position 250, rest is 10 * 50 = 500,
// rounded is (500 + 100) / 200 = 3 and x is 10 + 3 - 15 = -2.
void prv_place_highlight(svgml *view, int32_t element, int32_t count, int32_t position,
                         int32_t page, int32_t mode) {
    int32_t dot = prv_highlight(view, element);
    if (dot == kSvgmlNone) return;
    if (count == 0 || page == 0) {
        sw_set_display(view, dot, false);
        return;
    }
    int32_t width;
    if (mode == kModeSizedByPage) {
        width = page / count;
        set_attribute_length(view, dot, kAttrWidth, width);
    } else {
        width = prv_width(view, dot);
    }
    // The product is 64-bit to avoid overflow. Division truncates, so half a page is added away
    // from zero: positions 50 and -50 round to 3 and -3 with the numbers above.
    int64_t rest = (int64_t)width * (position % page);
    int32_t rounded = (int32_t)((rest + (rest >= 0 ? page / 2 : -page / 2)) / page);
    int32_t x = width * (position / page) + rounded - count * width / 2;
    set_attribute_length(view, dot, kAttrX, sw_length(kHalf, x));
    sw_set_display(view, dot, true);
}

} // namespace

GRAVU_WIDGET(scroll_indicator_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    int32_t mode = ev_mode(view, element);
    int32_t value = ev_value(view, element);
    if (code == kEvLoad && a3 == 1) {
        if (mode == kSvgmlNone) ev_set_mode(view, element, mode = 0);
        if (value == kSvgmlNone) ev_set_value(view, element, value = 0);
        // The value packs the page count in its upper 16 bits and the position in its lower 16.
        // Page is passed as 0 here, so the highlight stays hidden until a kEvSetValue brings the
        // page length.
        int32_t count = (int32_t)((uint32_t)value >> 16);
        prv_lay_dots(view, element, count, 0, 0);
        prv_place_highlight(view, element, count, (int16_t)(value & 0xffff), 0, mode);
    } else if (code == kEvSetValue) {
        const GravuScrollValue *record = (const GravuScrollValue *)a3;
        if (!record || record->tag != kGravuScrollTag) return sw_fail(kGravuInvalid);
        if (mode == kSvgmlNone) mode = 0;
        if (value == kSvgmlNone) value = 0;
        int32_t page = record->visible, position = record->position;
        // Rounds up so that a partly filled last page gets its dot: total 500 with visible 200
        // gives 699 / 200 = 3.
        int32_t count = page != 0 ? (record->total + page - 1) / page : 0;
        if (count <= 1 && mode == 0) count = position = 0;
        if (count != (int32_t)((uint32_t)value >> 16))
            prv_lay_dots(view, element, count, page, mode);
        prv_place_highlight(view, element, count, position, page, mode);
        ev_set_value(view, element,
                     (int32_t)(((uint32_t)count << 16) | ((uint32_t)position & 0xffff)));
        Ov_Gui_Glue_InvalidateAppWindow(view->instance);
        // a3 is a record pointer here, not a plain number, so the default handler is given kEvNull
        // instead of kEvSetValue.
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int ScrollIndicatorWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "scroll-indicator", scroll_indicator_event);
}

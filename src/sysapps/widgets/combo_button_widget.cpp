// The combo button of list screens and the cog tracker that turns and slides its cogs as the
// list bound to it scrolls.
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

// Kept as the button element's mode.
constexpr int32_t kEnabled = 1;
constexpr int32_t kDisabled = 2;
constexpr int32_t kTrackerDataSize = 4;
constexpr int32_t kOne = 65536; // 1.0 in 16.16
// Animation flags that apply the end state at once and leave sounds alone.
constexpr uint32_t kAtOnceSilent = 3;
// The cog turns half a turn for each cog width it travels.
constexpr int64_t kDegreesPerWidth = 180;

// An element without a data binding gives an empty string, which is why the tracker refuses to
// look up an empty id.
const char *prv_binding(svgml *view, int32_t element) {
    uint8_t *rec = ev_record(view, element);
    uint16_t name = svgml_u16(rec, kPosDataBinding);
    return name ? get_name_string(view, name) : "";
}

// Walks the view in document order and returns the first combo button whose data binding equals
// the id; later duplicates are ignored.
int32_t prv_find_button(svgml *view, const char *id) {
    for (int32_t at = view->first; ev_in_view(view, at); at = ev_next(view, at, false)) {
        if (sw_is_widget(view, at) && strcmp(ev_type_name(view, at), "combo-button") == 0) {
            const char *binding = prv_binding(view, at);
            if (binding && strcmp(binding, id) == 0) return at;
        }
    }
    return kSvgmlNone;
}

// Turns a 16.16 fraction into 8.8, so 65536 becomes 256. The two special values are mapped by
// hand, since division would lose them: 0xc0000000 / 256 cut to 16 bits is 0.
int16_t prv_opacity(int32_t fraction) {
    if (fraction == kSvgmlNone) return (int16_t)0x8000;
    if (fraction == (int32_t)0xc0000000) return (int16_t)0xc000;
    return (int16_t)(fraction / 256);
}

enum CogMode { kCogInner, kCogOuter };

// Places a cog at fraction t of its move-range, whose x and y are the start and whose width and
// height are the travel. All checks precede the first write, so a rejected cog is unchanged.
// Without a move-range only the opacity is set.
int prv_place_cog(svgml *view, int32_t cog, int32_t t, CogMode mode, int32_t opacity) {
    if (!sw_is_widget(view, cog)) return kGravuInvalid;
    int32_t width = 0, height = 0;
    if (get_element_size(view, cog, &width, &height) != 0 || width <= 0) return kGravuInvalid;
    int32_t range = sw_child(view, cog, "move-range");
    int32_t rotate = sw_child(view, cog, "cog-rotate");
    if (range != kSvgmlNone && ev_code(view, range) != kElemRect) return kGravuInvalid;
    if (rotate != kSvgmlNone && ev_code(view, rotate) != kElemG) return kGravuInvalid;
    if (range != kSvgmlNone) {
        int32_t v = sw_resolve(get_attribute_length(view, range, kAttrX), width);
        int32_t a = sw_resolve(get_attribute_length(view, range, kAttrWidth), width);
        int32_t c = sw_resolve(get_attribute_length(view, range, kAttrY), height);
        int32_t e = sw_resolve(get_attribute_length(view, range, kAttrHeight), height);
        int32_t x = v + (int32_t)(((int64_t)t * a) >> 16);
        int32_t y = c + (int32_t)(((int64_t)t * e) >> 16);
        set_attribute_length(view, cog, kAttrX, x);
        set_attribute_length(view, cog, kAttrY, y);
        if (rotate != kSvgmlNone) {
            // The inner cog has angle 0 at the start of its travel, the outer one at the end. With
            // a cog 40 wide, a travel of 60 and t at one half, they stand at +135 and -135
            // degrees.
            int64_t d = mode == kCogInner ? x - v : x - v - a;
            int64_t angle = d * kOne / width * kDegreesPerWidth;
            svgml_set_u32(ev_record(view, rotate), kPosTransform + 12, (uint32_t)angle);
        }
    }
    svgml_set_u16(ev_record(view, cog), kPosOpacity, (uint16_t)prv_opacity(opacity));
    return kGravuOk;
}

// Derives g, the part of the current page already scrolled, from the position. With 200 visible,
// position 50 gives 0.25, and both cogs are placed at 1 - g = 0.75 of their travel.
int prv_track(svgml *view, int32_t button, const GravuScrollValue *record) {
    int64_t p = record->position, e = record->visible, c = record->total;
    int32_t g = 0;
    if (e != 0) {
        // Positions past the total count as the total, and those more than a page above the top as
        // 1 - e, which leaves a remainder of 1.
        int64_t h = p < -e ? 1 - e : (p < c ? p : c);
        int64_t r = h % e;
        // C++ remainders take the sign of the dividend: -50 % 200 is -50, moved up to 150.
        if (r < 0) r += e < 0 ? -e : e;
        // An exact page boundary, position 0 included, counts as a full page, so the cogs rest at
        // the start of their travel.
        g = r != 0 ? (int32_t)(r * kOne / e) : kOne;
    }
    int32_t end = ev_subtree_end(view, button);
    for (int32_t at = ev_next(view, button, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        const char *id = ev_id(view, at);
        int status = kGravuOk;
        // The outer cog is hidden while the list is pulled above its top. The inner one fades in
        // with g and is hidden past the last page: with 600 in total and 200 visible, from
        // position 401 on.
        if (strcmp(id, "cog-outer") == 0)
            status = prv_place_cog(view, at, kOne - g, kCogOuter, p < 0 ? 0 : kOne);
        else if (strcmp(id, "cog-inner") == 0)
            status = prv_place_cog(view, at, kOne - g, kCogInner, p > c - e ? 0 : g);
        if (status != kGravuOk) return sw_fail(status);
    }
    return kGravuOk;
}

} // namespace

GRAVU_WIDGET(combo_button_event) {
    // Moves are swallowed before any other check and do not reach the push button handling.
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    // A mode already present at load is kept.
    if (code == kEvLoad && a3 == 1 && ev_mode(view, element) == kSvgmlNone)
        ev_set_mode(view, element, kEnabled);
    if (code == kEvEnable) ev_set_mode(view, element, kEnabled);
    if (code == kEvDisable) ev_set_mode(view, element, kDisabled);
    // A disabled button drops the select keys; a tap still reaches it.
    if (code == kEvKeyPress && ev_mode(view, element) == kDisabled) return kGravuOk;
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(cog_tracking_event) {
    (void)source, (void)time, (void)a1, (void)a2;
    uint8_t *data = sw_data(view, element, kTrackerDataSize);
    if (!sw_is_widget(view, element) || !data) return kGravuInvalid;
    if (code == kEvLoad && a3 == 1) {
        // Stored before the lookup, so that a tracker without an id holds no element instead of
        // whatever the area contained.
        svgml_set_u32(data, 0, (uint32_t)kSvgmlNone);
        const char *id = ev_id(view, element);
        if (!*id) return kGravuInvalid;
        // The button is looked up only here. If none matches, load still succeeds and later
        // setvalue events fail at the widget check.
        svgml_set_u32(data, 0, (uint32_t)prv_find_button(view, id));
        return kGravuOk;
    }
    if (code != kEvSetValue) return kGravuOk;
    // The sender must pass a pointer to a scroll record in a3, not a plain number; the tag tells
    // it from other records.
    const GravuScrollValue *record = (const GravuScrollValue *)a3;
    if (!record || record->tag != kGravuScrollTag) return sw_fail(kGravuInvalid);
    int32_t button = svgml_i32(data, 0);
    if (!sw_is_widget(view, button)) return sw_fail(kGravuInvalid);
    return prv_track(view, button, record);
}

// Only 1 counts as yes for either argument; other values collapse the button or skip the
// animation.
int ComboButtonWidget_SetVisible(svgml *view, int32_t element, int32_t show, int32_t animate) {
    return gravuAnimateWidget(view, element, show == 1 ? kEvExpand : kEvCollapse,
                              animate == 1 ? 0 : kAtOnceSilent);
}

int ComboButtonWidget_SetEnabled(svgml *view, int32_t element, int32_t enable) {
    return gravuAnimateWidget(view, element, enable == 1 ? kEvEnable : kEvDisable, 0);
}

int ComboButtonWidget_Register(GravuInstance *instance) {
    if (sw_register_by_view(instance, "combo-button", combo_button_event) != kGravuOk)
        return kGravuInvalid;
    if (sw_register_by_view(instance, "scroll-indicator-cog-tracking", cog_tracking_event) !=
        kGravuOk)
        return kGravuInvalid;
    return kGravuOk;
}

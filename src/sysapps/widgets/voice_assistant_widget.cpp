// The voice assistant figure: the assistant's state chooses a page of artwork, a background and
// a fill style, and drives the indicators, each by starting the animations of a named child.
#include <cstdio>
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_glue.h"

namespace {

// Three 16-bit fields at 0, 2 and 4, two bytes of padding, and the 32-bit previous state at 8 make
// 12 bytes.
constexpr int32_t kVoiceDataSize = 12;
// Data area fields.
constexpr uint32_t kPage = 0;
constexpr uint32_t kFill = 2;
constexpr uint32_t kBackground = 4;
constexpr uint32_t kPrevious = 8;

// The states the popup sets, with the page, background mode and fill mode each shows.
struct StateLook {
    int16_t page, background, fill;
};
// The state is the index, so the order of the rows matters: state 3 shows page 2 with background 2
// and fill 2. The rows cover the states 0 to 12.
constexpr StateLook kLooks[] = {
    {0, 2, 1}, {5, 2, 1}, {3, 2, 1}, {2, 2, 2}, {2, 1, 2}, {2, 1, 2}, {2, 1, 1},
    {2, 1, 1}, {4, 1, 1}, {1, 1, 1}, {1, 2, 1}, {4, 2, 1}, {3, 2, 3},
};
// Used for any state outside the table, such as -1 or 13.
constexpr StateLook kUnknownLook = {0, 1, 1};
constexpr int32_t kListening = 3; // the indicators come up
constexpr int32_t kHearing = 4;   // the indicators are highlighted

StateLook prv_look(int32_t state) {
    if (state < 0 || state >= (int32_t)(sizeof kLooks / sizeof kLooks[0])) return kUnknownLook;
    return kLooks[state];
}

// Compares the look of the new state with the one stored in the data area and starts animations
// only for the parts that differ. The indicators go by the two states instead, since neighbouring
// states can share a look.
void prv_apply(svgml *view, int32_t element, int64_t time, uint8_t *data, int32_t state,
               int32_t previous) {
    StateLook look = prv_look(state);
    int16_t page = svgml_i16(data, kPage), fill = svgml_i16(data, kFill);
    int16_t background = svgml_i16(data, kBackground);
    char prefix[16] = "";
    bool page_changed = look.page != page;
    // Page 5 gives "p-5", and every id that starts with it is animated. While the page stays the
    // same the prefix is empty and would match every id, which is why `page_changed` is tested
    // before the comparison.
    if (page_changed) snprintf(prefix, sizeof prefix, "%s%d", "p-", look.page);
    size_t prefix_length = strlen(prefix);
    bool fill_changed = look.fill != fill;
    bool background_changed = look.background != background;
    // Fill 3 has no element to animate, but it is stored like the others, so going back to 1 or 2
    // counts as a change.
    const char *fill_id = look.fill == 1 ? "d-fill" : look.fill == 2 ? "a-fill" : nullptr;
    int32_t anchor = sw_child(view, element, "anchor");
    if (anchor != kSvgmlNone) {
        // The walk starts behind the anchor but runs to the end of the whole widget, not just to
        // the end of the anchor.
        int32_t end = ev_subtree_end(view, element);
        for (int32_t at = ev_next(view, anchor, false); at < end && ev_in_view(view, at);
             at = ev_next(view, at, false)) {
            const char *id = ev_id(view, at);
            if (!*id) continue;
            if (strcmp(id, "bg") == 0 && background_changed) {
                ev_animate(view, at, time, look.background == 1 ? kEvEnable : kEvDisable, 0);
            } else if (fill_changed && fill_id && strcmp(id, fill_id) == 0) {
                ev_animate(view, at, time, kEvCustom, 0);
            } else if (page_changed && strncmp(id, prefix, prefix_length) == 0) {
                ev_animate(view, at, time, kEvCustom, 0);
            } else if (strcmp(id, "indicators") == 0) {
                // Going from 3 to 4 highlights the indicators without taking them down, going from
                // 4 back to 3 enables them, and leaving either state for another one, such as 3 to
                // 7, disables them.
                if (state == kListening)
                    ev_animate(view, at, time, kEvEnable, 0);
                else if ((state != kHearing && previous == kListening) ||
                         (state != kListening && previous == kHearing))
                    ev_animate(view, at, time, kEvDisable, 0);
                else if (state == kHearing)
                    ev_animate(view, at, time, kEvHighlight, 0);
                // Done in addition to the choice above: from 4 to 7 the indicators are both
                // disabled and unhighlighted.
                if (previous == kHearing) ev_animate(view, at, time, kEvUnhighlight, 0);
            }
        }
    }
    // Stored even if there is no anchor, so the next change is compared with this state.
    svgml_set_u16(data, kPage, (uint16_t)look.page);
    svgml_set_u16(data, kBackground, (uint16_t)look.background);
    svgml_set_u16(data, kFill, (uint16_t)look.fill);
}

} // namespace

GRAVU_WIDGET(voice_assistant_event) {
    if (code == kEvMouseMove || (code >= kEvAnimationStart && code <= kEvAnimationIteration))
        return kGravuOk;
    if (sw_from_inside(view, source, element))
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    uint8_t *data = sw_data(view, element, kVoiceDataSize);
    if (!data) return kGravuInvalid;
    // The stored look is cleared first. No row has background or fill 0, so both count as changed
    // on load, while page 0 is taken as already showing and isn't animated.
    if (code == kEvLoad && a3 == 2) {
        svgml_set_u16(data, kPage, 0);
        svgml_set_u16(data, kFill, 0);
        svgml_set_u16(data, kBackground, 0);
        int32_t value = ev_value(view, element);
        if (value == kSvgmlNone) {
            ev_set_value(view, element, 0);
            svgml_set_u32(data, kPrevious, 0);
        } else {
            prv_apply(view, element, time, data, value, (int32_t)svgml_u32(data, kPrevious));
            svgml_set_u32(data, kPrevious, (uint32_t)value);
        }
    } else if (code == kEvSetValue) {
        int32_t value = ev_value(view, element);
        if (value != kSvgmlNone && (int32_t)a3 != value) {
            // The old state is kept and passed along because the indicators depend on where the
            // change comes from. An unset or equal value changes nothing.
            svgml_set_u32(data, kPrevious, (uint32_t)value);
            prv_apply(view, element, time, data, (int32_t)a3, value);
            ev_set_value(view, element, (int32_t)a3);
        }
        // Consumed here: the default widget would store the value once more.
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int VoiceAssistantWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "voice-assistant", voice_assistant_event);
}

// The marquee text: one line that, when wider than the widget, scrolls endlessly to the left
// followed by a separator and a copy of itself.
#include <cstdlib>
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "vos/ov_assert.h"

namespace {

// Scrolls a line of text by shifting a "group" element from a timer. A second-pass load or a new
// text runs prv_set_text, which measures the line, places separator and copy behind it and stores
// the distance of one round. If the line is too wide and scrolling is on, it arms a tick; the
// timer event then runs prv_step, which works out the shift from the clock and arms the next tick.
// The round's start, its distance, the state and the armed mark live in the element's data area
// and link these events. The public functions at the end work through text and state changes.
constexpr int32_t kMarqueeDataSize = 16;
// Data area fields.
constexpr uint32_t kStart = 0;
// Negative for a line that moves left, 0 for one that fits; the handler also allows for the unset
// marker before the first layout.
constexpr uint32_t kDistance = 4;
constexpr uint32_t kState = 8;
constexpr uint32_t kTickFlags = 12;

constexpr int32_t kScrolling = kEvEnable;
constexpr int32_t kStopped = kEvDisable;
constexpr int32_t kModeStartStopped = 1;
constexpr int32_t kDefaultSpeed = 120; // pixels per second
constexpr int64_t kTickMs = 10;
// A new text stands still this long before it starts to move.
constexpr int64_t kFirstTickMs = 400;
constexpr uint32_t kTickArmed = 1;
constexpr uint8_t kOverflowClip = 0x52;
constexpr uint8_t kOverflowEllipsis = 0x53;
constexpr uint32_t kAssertType = 1;

// Arms the element's tick unless one is armed; load and timer clear the mark first.
void prv_tick(svgml *view, int32_t element, uint8_t *data, int32_t code, int64_t delay) {
    uint32_t flags = svgml_u32(data, kTickFlags);
    if (flags == kSvgmlUnset32) flags = 0;
    // A tick that has just fired is gone; if its mark stayed, the chain of ticks would stop after
    // one step.
    if (code == kEvLoad || code == kEvTimer) flags &= ~kTickArmed;
    if (flags & kTickArmed) return;
    if (set_element_timer(view, element, delay, 0) != kGravuOk) {
        ASSERT_Log_Brief(kAssertType, (const void *)marquee_text_event);
        return;
    }
    svgml_set_u32(data, kTickFlags, flags | kTickArmed);
}

// The x shift is the low half of the packed transform and has to fit a signed 16-bit value; the
// high half is kept. A shift of -6 stores 0xfffa there.
void prv_translate(svgml *view, int32_t group, int32_t pixels) {
    uint8_t *rec = ev_record(view, group);
    int32_t tx = svgml_i32(rec, kPosTransform);
    if (tx == kSvgmlNone) tx = 0;
    svgml_set_u32(rec, kPosTransform, ((uint32_t)tx & 0xffff0000u) | (uint16_t)(int16_t)pixels);
}

bool prv_same_text(svgml *view, int32_t text, const char *bytes, int32_t length) {
    uint8_t *rec = ev_record(view, text);
    return rec && !text_is_unset(rec) && text_length(rec) == length &&
           memcmp(text_buffer(rec), bytes, (size_t)length) == 0;
}

int prv_set_text(svgml *view, int32_t element, int32_t group, int64_t time, uint8_t *data,
                 int32_t code, intptr_t a1, intptr_t a3) {
    // Only a load takes the state from the mode; a new text keeps the line running or stopped as
    // it was.
    if (code == kEvLoad)
        svgml_set_u32(data, kState,
                      ev_mode(view, element) == kModeStartStopped ? kStopped : kScrolling);
    int32_t text = sw_child(view, element, "text");
    int32_t copy = sw_child(view, element, "copy");
    if (ev_code(view, text) != kElemText || ev_code(view, copy) != kElemText) return kGravuInvalid;
    if (code == kEvSetText) {
        const char *bytes = (const char *)a3;
        if (!bytes || a1 < 0) return kGravuInvalid;
        // The copy is written before the comparison, so it is brought in line even if the text
        // itself is unchanged.
        if (default_widget_event(view, element, copy, time, kEvSetText, a1, (intptr_t)kEvUnset,
                                 a3) != kGravuOk)
            ASSERT_Log_Brief(kAssertType, (const void *)marquee_text_event);
        // An unchanged text skips the layout below, which would throw a running scroll back to its
        // beginning.
        if (prv_same_text(view, text, bytes, (int32_t)a1)) return kGravuOk;
        if (default_widget_event(view, element, text, time, kEvSetText, a1, (intptr_t)kEvUnset,
                                 a3) != kGravuOk)
            ASSERT_Log_Brief(kAssertType, (const void *)marquee_text_event);
    }
    int32_t text_width = sw_measure_text(view, text, kSvgmlNone, nullptr);
    set_attribute_length(view, text, kAttrWidth, text_width);
    int32_t width = 0, height = 0;
    get_element_size(view, element, &width, &height);
    int32_t separator = sw_child(view, element, "separator");
    if (ev_code(view, separator) != kElemRect) return kGravuInvalid;
    prv_translate(view, group, 0);
    if (text_width > width) {
        sw_set_display(view, separator, true);
        sw_set_display(view, copy, true);
        // After a text change the copy already has the new text; on load it is still to be filled.
        if (code == kEvLoad) {
            uint8_t *rec = ev_record(view, text);
            default_widget_event(view, element, copy, time, kEvSetText, text_length(rec),
                                 (intptr_t)kEvUnset, (intptr_t)text_buffer(rec));
        }
        set_attribute_length(view, copy, kAttrWidth, text_width);
        int32_t gap = sw_resolve(get_attribute_length(view, separator, kAttrWidth), width);
        // The separator and the copy follow the text, so the loop joins without a jump.
        int32_t start = sw_resolve(get_attribute_length(view, text, kAttrX), width);
        // With text at 0, 300 wide, and a gap of 40, the separator starts at 300 and the copy at
        // 340. A shift of -340 puts the copy exactly where the text began.
        set_attribute_length(view, separator, kAttrX, start + text_width);
        set_attribute_length(view, copy, kAttrX, start + text_width + gap);
        svgml_set_u32(data, kDistance, (uint32_t) - (text_width + gap));
        if (svgml_i32(data, kState) == kScrolling) {
            svgml_set_u32(data, kStart, 0);
            // Clears the mark so that prv_tick sets the timer anew with the longer first delay,
            // even if a short tick is marked as pending.
            svgml_set_u32(data, kTickFlags, 0);
            prv_tick(view, element, data, code, kFirstTickMs);
        }
    } else {
        // Distance 0 makes the timer branch return without a step, which ends the chain of ticks.
        svgml_set_u32(data, kDistance, 0);
        sw_set_display(view, separator, false);
        sw_set_display(view, copy, false);
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    return kGravuOk;
}

void prv_step(svgml *view, int32_t element, int32_t group, int64_t time, uint8_t *data) {
    int32_t distance = svgml_i32(data, kDistance);
    uint32_t start = svgml_u32(data, kStart);
    int64_t speed = ev_value(view, element);
    if (speed == kSvgmlNone || speed <= 0) speed = kDefaultSpeed;
    int64_t offset = 0;
    // Start 0 means the round has not begun: the first tick only notes its time.
    if (start == 0) {
        svgml_set_u32(data, kStart, (uint32_t)time);
    } else {
        // The 32-bit difference survives a wrap of the clock: from 0xfffffff0 to 0x10 is 32 ms. At
        // speed 120, 250 ms give 30 pixels, however many ticks came late.
        int64_t elapsed_ms = (int64_t)(uint32_t)((uint32_t)time - start);
        offset = llabs(elapsed_ms * speed / 1000);
    }
    // After a full round the copy stands where the text was, so the next round can begin at 0 with
    // the same picture.
    if (offset > llabs(distance)) {
        svgml_set_u32(data, kStart, (uint32_t)time);
        offset = 0;
    }
    int32_t shift = (int32_t)offset;
    if (distance < 0) shift = -shift;
    // Even pixel steps keep the text from shimmering between half-covered pixels.
    shift &= ~1;
    prv_translate(view, group, shift);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    prv_tick(view, element, data, kEvTimer, kTickMs);
}

} // namespace

GRAVU_WIDGET(marquee_text_event) {
    if (code == kEvMouseMove || sw_from_inside(view, source, element)) return kGravuOk;
    if (!sw_is_widget(view, element)) return kGravuInvalid;
    uint8_t *data = sw_data(view, element, kMarqueeDataSize);
    if (!data) {
        ASSERT_Log_Brief(kAssertType, (const void *)marquee_text_event);
        return kGravuInvalid;
    }
    bool first_pass = sw_first_pass(code, a3);
    int32_t parent = widget_parent_or_app(view, element);
    int32_t group = sw_child(view, element, "group", kElemG);
    // Without the group there is nothing to scroll, so after the first pass the element merely
    // hands events to its parent under their original source.
    if (group == kSvgmlNone) {
        if (first_pass) return kGravuOk;
        return post_event(view, source, parent, time, code, a1, a2, a3);
    }
    int32_t state = svgml_i32(data, kState);
    int32_t distance = svgml_i32(data, kDistance);
    if (code == kEvReload && state == kScrolling) prv_tick(view, element, data, code, kTickMs);
    if (code == kEvTimer) {
        if (state == kScrolling && distance != 0 && distance != kSvgmlNone)
            prv_step(view, element, group, time, data);
        return kGravuOk;
    }
    if (code == kEvSetText || (code == kEvLoad && a3 == 2)) {
        int status = prv_set_text(view, element, group, time, data, code, a1, a3);
        if (code == kEvSetText || status != kGravuOk) return status;
    }
    if (code == kEvSetState) {
        widget_container_event(view, source, element, time, code, a1, a2, a3);
        if (a3 == kStopped) {
            svgml_set_u32(data, kState, kStopped);
        } else if (a3 == kScrolling) {
            svgml_set_u32(data, kState, kScrolling);
            // A tick that fired while stopped left its mark set, and prv_tick would refuse to arm
            // a new one.
            svgml_set_u32(data, kTickFlags, 0);
            if (distance != 0 && distance != kSvgmlNone) {
                svgml_set_u32(data, kStart, 0);
                prv_tick(view, element, data, code, kFirstTickMs);
            }
        }
        // Told as the marquee's own: with the sender's source the container would take the
        // state for itself and run its own enable or disable animations.
        return post_event(view, element, parent, time, code, a1, a2, a3);
    }
    if (code >= kEvActivate && code <= kEvResume && !first_pass)
        return post_event(view, element, parent, time, code, a1, a2, a3);
    return kGravuOk;
}

int MarqueeTextWidget_SetText(svgml *view, int32_t element, int32_t length, const char *text,
                              bool is_static) {
    int status = gravuSetWidgetText(view, element, length, text);
    int32_t child = sw_child(view, element, "text");
    if (ev_code(view, child) == kElemText) {
        // Comes after the text change, because prv_set_text writes the measured width, which a
        // static text replaces with the full width of the widget.
        if (is_static) {
            set_attribute_enum(view, child, kAttrTextOverflow, (int8_t)kOverflowEllipsis);
            set_attribute_length(view, child, kAttrWidth, sw_length(100, 0));
        } else {
            set_attribute_enum(view, child, kAttrTextOverflow, (int8_t)kOverflowClip);
        }
    }
    if (is_static) gravuSetWidgetState(view, element, kStopped, 0);
    return status;
}

// An ellipsis marks a text set as static; asking it to scroll succeeds without effect.
int MarqueeTextWidget_StartScroll(svgml *view, int32_t element) {
    int32_t child = sw_child(view, element, "text");
    uint8_t *rec = ev_record(view, child);
    if (rec && ev_code(view, child) == kElemText &&
        svgml_u8(rec, kPosTextOverflow) == kOverflowEllipsis)
        return kGravuOk;
    return gravuSetWidgetState(view, element, kScrolling, 0);
}

int MarqueeTextWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "marquee-text-widget", marquee_text_event);
}

// Small widget classes that each add one rule to a built-in class: the tap button, the
// application popup, the text toggle, the pairing screen digits, the spinner, the checkbox tile,
// the GPS state widget and the tumbler with leading zeroes.
#include <cstdio>
#include <cstring>

#include "services/ov_i18n.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "vos/ov_assert.h"

namespace {

// ---- tap button

constexpr int32_t kTapDataSize = 24;
// Byte offsets into the element's own data block: a one-byte flag, then the press point as a
// 64-bit x and a 32-bit y. They must stay within kTapDataSize and match the accessor widths used
// in tap_button_widget.
constexpr uint32_t kTapMoved = 0;
constexpr uint32_t kTapPressX = 8;
constexpr uint32_t kTapPressY = 16;
// A press that travelled further than this along either axis is a drag, not a tap.
constexpr int64_t kTapSlop = 20;

// ---- application popup

// The popup activates itself after this many ms unless its markup gives another delay.
constexpr int32_t kPopupDefaultDelayMs = 6000;
constexpr int64_t kPopupTimerArgument = 1;

// ---- text toggle

constexpr size_t kToggleTextSize = 64;

// ---- checkbox tile

// A tile is its content's height plus its margins, and never shorter than one row.
constexpr int32_t kTileMargins = 36;
constexpr int32_t kTileMinHeight = 88;
constexpr uint32_t kAtOnceNoSound = 3;

// ---- GPS widget

// The system's texts of the three GPS states.
constexpr uint32_t kGpsTextConnected = 553007414;
constexpr uint32_t kGpsTextSearching = 399456049;
constexpr uint32_t kGpsTextOffReady = 98971705;
constexpr uint32_t kGpsTextOff = 727854767;
// The location service's state query answers 2 in this system (no "ready" state 1).
constexpr int32_t kLocationServiceState = 2;
constexpr uint32_t kGpsTextSize = 40;

// ---- tumbler view

constexpr int32_t kTumblerMaxDigits = 4;
constexpr size_t kTumblerValueSize = 10;

// Gives the tile's children a state: the animations of the code start on every descendant that
// takes it (without searching further inside one that took it).
void prv_tile_children(svgml *view, int32_t element, int64_t time, int32_t code, uint32_t flags) {
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (element_accepts_event(view, at, code)) {
            ev_animate(view, at, time, code, flags);
            // Resumes at the first element after the subtree, which is itself tested next. A taker
            // at 10 whose subtree ends at 14 leads straight to 14.
            at = ev_subtree_end(view, at);
        } else {
            at = ev_next(view, at, false);
        }
    }
}

// Copies the text into buffer and returns the copied length. The buffer is terminated in every
// case, so size must be at least 1; a missing record or an unset text gives an empty string and 0.
// Longer text is cut: 12 bytes into a buffer of 10 leaves 9 and the terminator.
int32_t prv_text_of(svgml *view, int32_t text, char *buffer, size_t size) {
    int32_t length = 0;
    buffer[0] = 0;
    uint8_t *rec = ev_record(view, text);
    if (!rec || text_is_unset(rec)) return 0;
    length = text_length(rec) < (int32_t)size - 1 ? text_length(rec) : (int32_t)size - 1;
    memcpy(buffer, text_buffer(rec), (size_t)length);
    buffer[length] = 0;
    return length;
}

// Starts the animations of the code on every descendant that takes it, without searching
// further inside a descendant that took it.
void prv_animate_takers(svgml *view, int32_t element, int64_t time, int32_t code) {
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        // The test here does not depend on the code, unlike prv_tile_children, which asks each
        // element whether it accepts that code.
        if (ev_system_events_all(view, at)) {
            ev_animate(view, at, time, code, 0);
            at = ev_next(view, at, true);
        } else {
            at = ev_next(view, at, false);
        }
    }
}

} // namespace

// Turns a press that became a drag into no tap: mouse down stores the point and clears the flag, a
// far enough move sets it, and a later click or activation is dropped before push_button_event
// sees it. The flag stays set until the next mouse down, so moving back to the start does not make
// it a tap again.
GRAVU_WIDGET(tap_button_widget) {
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    uint8_t *data = sw_data(view, element, kTapDataSize);
    if (code == kEvLoad && a3 == 1 && !data) {
        log_printf("tap_button_widget: expected data size %d, have %d", kTapDataSize,
                   sw_data_size(view, element));
        return kGravuInvalid;
    }
    // Events from the button's own descendants skip the drag rule, as do all events when there is
    // no data block; both go straight to push_button_event.
    if (data && !sw_from_inside(view, source, element)) {
        if (code == kEvMouseDown) {
            svgml_set_u8(data, kTapMoved, 0);
            svgml_set_i64(data, kTapPressX, (int64_t)a1);
            svgml_set_u32(data, kTapPressY, (uint32_t)(int32_t)a2);
        } else if (code == kEvMouseMove) {
            int64_t dx = (int64_t)a1 - svgml_i64(data, kTapPressX);
            int64_t dy = (int64_t)a2 - svgml_i32(data, kTapPressY);
            // Exactly kTapSlop is still a tap: after a press at x 100, a move to 120 changes
            // nothing and 121 marks a drag.
            if (dx > kTapSlop || dx < -kTapSlop || dy > kTapSlop || dy < -kTapSlop)
                svgml_set_u8(data, kTapMoved, 1);
        } else if ((code == kEvClick || code == kEvActivate) && svgml_u8(data, kTapMoved)) {
            return kGravuOk;
        }
    }
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

// The element's value holds the delay in ms. Load stage 1 fills in the default if the value is
// absent, and stage 2 starts the timer from it, so the order of the stages matters. The timer, a
// click and an activation key all end as the same kEvActivate with zero arguments.
GRAVU_WIDGET(application_popup_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    if (code == kEvLoad && a3 == 1 && ev_value(view, element) == kSvgmlNone)
        ev_set_value(view, element, kPopupDefaultDelayMs);
    if (code == kEvLoad && a3 == 2) {
        int32_t delay = ev_value(view, element);
        int status = set_element_timer(view, element, delay, kPopupTimerArgument);
        // A timer that can't be started does not fail the load; the popup can still be activated
        // by hand.
        if (status != kGravuOk) sw_fail(status);
    }
    bool key = code == kEvKeyPress && sw_activation_key(a1);
    // The key's result has to be written here, since the call below passes 0 in place of a3. Both
    // null and kEvUnset mean that there is nowhere to write.
    if (key && a3 && a3 != (intptr_t)kEvUnset) *(int32_t *)a3 = 0;
    if (key || code == kEvClick || code == kEvActivate || code == kEvTimer)
        return push_button_event(view, source, element, time, kEvActivate, 0, 0, 0);
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

// Keeps two text elements: value-2 has the current text and value-1 the one before it, so a change
// can animate from one to the other. Reading takes value-2; setting moves its text to value-1
// first.
GRAVU_WIDGET(text_toggle_event) {
    if (code == kEvMouseMove) return kGravuOk;
    int32_t old_text = sw_child(view, element, "value-1", kElemText);
    int32_t new_text = sw_child(view, element, "value-2", kElemText);
    if (code == kEvGetText) {
        if (new_text == kSvgmlNone || a1 <= 0 || !a3) return kGravuInvalid;
        char shown[kToggleTextSize];
        int32_t length = prv_text_of(view, new_text, shown, sizeof shown);
        // a1 is the size of the caller's buffer with the terminator. For a1 = 8, "Connected" is
        // cut to "Connect" and the reported length is 7, not 9.
        if (length > (int32_t)a1 - 1) length = (int32_t)a1 - 1;
        memcpy((char *)a3, shown, (size_t)length);
        ((char *)a3)[length] = 0;
        if (a2 && a2 != (intptr_t)kEvUnset) *(int32_t *)a2 = length;
        return kGravuOk;
    }
    if (code != kEvSetText)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (old_text == kSvgmlNone || !a3 || a1 < 0) return kGravuInvalid;
    char text[kToggleTextSize];
    size_t length = (size_t)a1 < sizeof text - 1 ? (size_t)a1 : sizeof text - 1;
    memcpy(text, (const char *)a3, length);
    text[length] = 0;
    // Without a value-2 there is nothing to switch between: the text goes straight into value-1,
    // with no animation.
    if (new_text == kSvgmlNone) return sw_set_text(view, element, old_text, time, text);
    char shown[kToggleTextSize];
    // The first text has no predecessor to animate from, so it is just set. An unchanged text
    // starts no animation either; since both copies are cut to 63 bytes, texts that differ only
    // after that count as equal.
    if (prv_text_of(view, new_text, shown, sizeof shown) == 0) {
        sw_set_text(view, element, new_text, time, text);
    } else if (strcmp(shown, text) != 0) {
        uint32_t flags = a2 == (intptr_t)kEvUnset ? 0 : (uint32_t)a2;
        // Both elements are unselected before their texts are swapped and selected again after, so
        // the select animations start with the new contents. Going from "12" to "13" puts "12" in
        // value-1 and "13" in value-2.
        ev_animate(view, old_text, time, kEvUnselect, flags);
        ev_animate(view, new_text, time, kEvUnselect, flags);
        sw_set_text(view, element, old_text, time, shown);
        sw_set_text(view, element, new_text, time, text);
        ev_animate(view, old_text, time, kEvSelect, flags);
        ev_animate(view, new_text, time, kEvSelect, flags);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(pairing_screen_event) {
    if (code == kEvMouseMove) return kGravuOk;
    // Ordered from the units up, because the value is split by repeated division by 10. The value
    // 1234 gives digit3 "4", digit2 "3", digit1 "2" and digit0 "1"; 42 gives leading zeroes, and
    // anything above four digits is dropped.
    static const char *const kDigits[] = {"digit3", "digit2", "digit1", "digit0"};
    if (code == kEvSetValue && !sw_from_inside(view, source, element)) {
        int64_t v = (int64_t)a3;
        for (const char *name : kDigits) {
            int32_t digit = sw_child(view, element, name);
            char text[4];
            // The remainder is negated rather than the whole value, so the sign is dropped without
            // overflow even for the smallest 64-bit number.
            snprintf(text, sizeof text, "%d", (int)(v % 10 < 0 ? -(v % 10) : v % 10));
            if (digit != kSvgmlNone) sw_set_text(view, element, digit, time, text);
            // Runs even when the digit element is missing, so the other digits keep their places.
            v /= 10;
        }
    } else if (code == kEvSetState && a3 == kEvSelect) {
        // Walks the table backwards to start the animations from digit0, the most significant
        // digit.
        for (int i = 3; i >= 0; i--) {
            int32_t digit = sw_child(view, element, kDigits[i]);
            if (digit != kSvgmlNone) ev_animate(view, digit, time, kEvSelect, 0);
        }
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Handles its own events entirely here, without a default handler: enable and disable start
// animations and the rest is ignored. Events from inside are posted on to the parent widget or the
// application with their source unchanged.
GRAVU_WIDGET(spinner_event) {
    if (sw_from_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    int32_t animation = 0;
    if (code == kEvEnable || code == kEvDisable) animation = code;
    // Any state other than kEvEnable counts as disabled.
    if (code == kEvSetState) animation = a3 == kEvEnable ? kEvEnable : kEvDisable;
    if (animation) prv_animate_takers(view, element, time, animation);
    return kGravuOk;
}

GRAVU_WIDGET(checkbox_tile_event) {
    if (code == kEvMouseMove) return kGravuOk;
    if (!sw_is_widget(view, element)) return sw_fail(kGravuInvalid);
    if (sw_from_inside(view, source, element)) {
        if (code == kEvSetSize && ev_parent(view, element) != kSvgmlNone) {
            int32_t width = 0, height = 0;
            get_element_size(view, source, &width, &height);
            // A child 40 high gives 76, which is raised to 88; one 60 high gives 96.
            int32_t tile = height + kTileMargins;
            set_attribute_length(view, element, kAttrHeight,
                                 tile < kTileMinHeight ? kTileMinHeight : tile);
        }
        // Of the events from inside, only size, position and state changes and the range
        // kEvActivate to kEvResume reach the container handler. The rest end here with kGravuOk,
        // so they never act on the check button.
        bool passed = code == kEvSetSize || code == kEvSetPosition || code == kEvSetState ||
                      (code >= kEvActivate && code <= kEvResume);
        return passed ? widget_container_event(view, source, element, time, code, a1, a2, a3)
                      : kGravuOk;
    }
    // Read before check_button_event handles the event, so this is the state before a click. The
    // children are then sent to the opposite state.
    bool checked = ev_value(view, element) == 1;
    int32_t child_code = kEvNull;
    if (code == kEvClick) {
        child_code = checked ? kEvUnselect : kEvSelect;
    } else if (code == kEvSetState) {
        // The comparison reduces a3 to zero or non-zero, so setting 5 on a checked tile animates
        // nothing.
        child_code = a3 == kEvEnable ? kEvEnable : kEvDisable;
    } else if (code == kEvSetValue && (a3 != 0) != checked) {
        child_code = a3 != 0 ? kEvSelect : kEvUnselect;
    }
    if (child_code != kEvNull) prv_tile_children(view, element, time, child_code, 0);
    // Brings the children in line with a value already present at load. An absent value leaves
    // them as they are.
    if (code == kEvLoad && a3 == 1 && ev_value(view, element) != kSvgmlNone)
        prv_tile_children(view, element, time, checked ? kEvSelect : kEvUnselect, kAtOnceNoSound);
    return check_button_event(view, source, element, time, code, a1, a2, a3);
}

// Maps a state number to a text and an event code, which goes to both the sprite and the widget
// itself. Values other than 0, 1 and 2 are refused before anything changes.
GRAVU_WIDGET(gps_widget_event) {
    if (code != kEvSetValue || sw_from_inside(view, source, element))
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    uint32_t text_id = 0;
    int32_t state = 0;
    switch (a3) {
    case 2:
        text_id = kGpsTextConnected;
        state = kEvUnhighlight;
        break;
    case 1:
        text_id = kGpsTextSearching;
        state = kEvHighlight;
        break;
    case 0:
        text_id = kLocationServiceState == 1 ? kGpsTextOffReady : kGpsTextOff;
        state = kEvSelect;
        break;
    default:
        return kGravuInvalid;
    }
    // This lookup reports a missing element as 0, while sw_child reports kSvgmlNone, so the two
    // results need different tests.
    int32_t sprite = gravuFindElement(view, 0, kFindDescendants, "sprite");
    if (sprite) send_event(view, kEventSourceApplication, sprite, time, state, 0, 0, 0);
    default_widget_event(view, source, element, time, state, (intptr_t)kEvUnset, 0, 0);
    char text[kGpsTextSize] = {};
    int32_t length = 0;
    // If the lookup fails or gives an empty text, the previous text stays and the event still
    // succeeds.
    if (Ov_I18n_SysLocaleGetText(text_id, text, sizeof text, &length) == kov_ok && length > 0)
        sw_set_text(view, element, element, time, text);
    return kGravuOk;
}

// Lets baseview_event act first, then pads the item that reported a change. Both texts are looked
// up under source, the changed item, while the limit belongs to the whole tumbler.
GRAVU_WIDGET(tumblerview_event) {
    int status = baseview_event(view, source, element, time, code, a1, a2, a3);
    if (status != kGravuOk || code != kEvChange || !sw_from_inside(view, source, element))
        return status;
    const char *id = ev_id(view, source);
    // A change from the zeroes element itself is passed over, so writing the pad below can't start
    // another round of padding.
    if (id && strcmp(id, "leading-zeroes") == 0) return status;
    int32_t var = sw_child(view, element, "leading-zero-limit", kElemVar);
    uint8_t *rec = var != kSvgmlNone ? ev_record(view, var) : nullptr;
    int32_t limit = rec ? svgml_i32(rec, kPosVarValue) : kSvgmlNone;
    // Outside 1 to 4 no padding is done. The upper bound also keeps the pad within its array.
    if (limit < 1 || limit > kTumblerMaxDigits) return status;
    int32_t value = sw_child(view, source, "value", kElemText);
    int32_t zeroes = sw_child(view, source, "leading-zeroes", kElemText);
    if (value == kSvgmlNone || zeroes == kSvgmlNone) return status;
    char text[kTumblerValueSize];
    int32_t length = prv_text_of(view, value, text, sizeof text);
    if (length < 1 || length >= limit) return status;
    // The array starts zeroed and at most three bytes are filled, so it stays terminated. With
    // limit 3, the value "7" gets "00".
    char pad[kTumblerMaxDigits + 1] = {};
    memset(pad, '0', (size_t)(limit - length));
    sw_set_text(view, element, zeroes, time, pad);
    return status;
}

// Stores the limit in the var element that tumblerview_event reads, so it takes effect at the next
// change and does not redraw the zeroes shown now. The range is not checked here: a limit outside
// 1 to 4 is stored and turns padding off. A tumbler of 0 or a missing var element fails with
// kGravuInvalid.
int TumblerViewWidget_SetLeadingZeroLimit(svgml *view, int32_t tumbler, int32_t limit) {
    OV_ASSERT_FATAL(view != nullptr);
    int32_t var = tumbler ? sw_child(view, tumbler, "leading-zero-limit", kElemVar) : kSvgmlNone;
    uint8_t *rec = var != kSvgmlNone ? ev_record(view, var) : nullptr;
    if (!rec) return sw_fail(kGravuInvalid);
    svgml_set_u32(rec, kPosVarValue, (uint32_t)limit);
    return kGravuOk;
}

int CheckboxTileWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "checkbox-tile", checkbox_tile_event);
}

int GpsWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "gps-widget", gps_widget_event);
}

int TumblerViewWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "tumblerview", tumblerview_event);
}

int TapButtonWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "tap-button", tap_button_widget);
}

int ApplicationPopupWidget_Register(GravuInstance *instance) {
    return sw_register_direct(instance, "application-popup", application_popup_event);
}

int TextToggleWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "text-toggle", text_toggle_event);
}

int PairingScreenWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "pairing-screen-widget", pairing_screen_event);
}

int SpinnerWidget_Register(GravuInstance *instance) {
    int status = sw_register_direct(instance, "spinner", spinner_event);
    // The failure is passed to sw_fail, but the caller still gets the registration's own status.
    if (status != kGravuOk) sw_fail(status);
    return status;
}

// The keypad for four-digit codes: ten digit keys and a delete key, a highlight that follows
// the finger, and four dots that fill as digits are entered.
#include <cstdio>
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

// Pointer events from the keys become digits of a code kept in the element's own 16-byte data
// area. A key's handler first posts its down, up, over and out events to its parent, with itself
// as source, and then behaves as a push button. The keypad's handler remembers the key under a
// held finger and enters it on release. The fourth digit makes it post a change event without the
// code, which the receiver reads with kEvGetValue. Both load passes reset the data area, but the
// second is the one that also sets up the child elements.
constexpr int32_t kKeypadDataSize = 16;
// Data area fields.
constexpr uint32_t kPressed = 0;
constexpr uint32_t kInside = 1;
constexpr uint32_t kKey = 4;
constexpr uint32_t kCount = 8;
// One byte per digit at 9 to 12, first digit first; kCount tells how many of them are valid.
constexpr uint32_t kDigits = 9;
constexpr uint8_t kCodeLength = 4;
constexpr int32_t kNoCode = -1;

// A digit 0 to 9 for a digit key, 10 for the delete key, -1 for any other element.
constexpr int kDeleteKey = 10;
// The id has to be a single character: "7" gives 7 and "d" gives 10, while "12" gives -1.
int prv_key_of(svgml *view, int32_t element) {
    if (!ev_in_view(view, element)) return -1;
    const char *id = ev_id(view, element);
    if (id[0] == 0 || id[1] != 0) return -1;
    if (id[0] >= '0' && id[0] <= '9') return id[0] - '0';
    return id[0] == 'd' ? kDeleteKey : -1;
}

void prv_animate(svgml *view, int32_t keypad, int64_t time, const char *id, int32_t state) {
    int32_t child = sw_child(view, keypad, id);
    if (child == kSvgmlNone) {
        sw_fail(kGravuInvalid);
        return;
    }
    ev_animate(view, child, time, state, 0);
}

void prv_dot(svgml *view, int32_t keypad, int64_t time, int number, int32_t state) {
    char id[16];
    snprintf(id, sizeof id, "keypad-dot-%d", number);
    prv_animate(view, keypad, time, id, state);
}

void prv_move_highlight(svgml *view, int32_t keypad, int32_t key) {
    int32_t highlight = sw_child(view, keypad, "keypad-highlight");
    if (ev_code(view, highlight) != kElemUse || ev_code(view, key) != kElemUse) {
        sw_fail(kGravuInvalid);
        return;
    }
    // The lengths are copied unresolved, so highlight and key have to share one coordinate system
    // to line up.
    set_attribute_length(view, highlight, kAttrX, get_attribute_length(view, key, kAttrX));
    set_attribute_length(view, highlight, kAttrY, get_attribute_length(view, key, kAttrY));
}

// Shows and remembers the key without entering it, so the finger can slide on to another key
// before prv_release counts.
void prv_press(svgml *view, int32_t keypad, int64_t time, uint8_t *data, int32_t key) {
    svgml_set_u32(data, kKey, (uint32_t)key);
    ev_animate(view, key, time, kEvHighlight, 0);
    prv_animate(view, keypad, time, "keypad-highlight", kEvHighlight);
    prv_move_highlight(view, keypad, key);
}

// Uses the remembered key and not the event's source. With two digits entered, key 7 goes to byte
// 11, the count becomes 3 and dot 3 lights.
void prv_release(svgml *view, int32_t keypad, int64_t time, uint8_t *data) {
    int32_t key = svgml_i32(data, kKey);
    ev_animate(view, key, time, kEvUnhighlight, 0);
    prv_animate(view, keypad, time, "keypad-highlight", kEvUnhighlight);
    int which = prv_key_of(view, key);
    uint8_t count = svgml_u8(data, kCount);
    // The count test keeps writes within the four digit bytes; a fifth digit is dropped.
    if (which >= 0 && which <= 9 && count < kCodeLength) {
        svgml_set_u8(data, kDigits + count, (uint8_t)which);
        svgml_set_u8(data, kCount, ++count);
        prv_dot(view, keypad, time, count, kEvHighlight);
        prv_animate(view, keypad, time, "d", kEvEnable);
        if (count == kCodeLength) {
            // The count is stored by now, so a receiver that asks at once gets the whole code.
            if (ev_code(view, keypad) == kElemUse)
                post_event(view, keypad, widget_parent_or_app(view, keypad), time, kEvChange,
                           (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
            prv_animate(view, keypad, time, "d", kEvDisable);
        }
    } else if (which == kDeleteKey) {
        // From 3 the count drops to 2 and dot 3 goes dark; at 0 it stays, as the unsigned byte
        // would wrap to 255.
        if (count > 0) svgml_set_u8(data, kCount, --count);
        prv_dot(view, keypad, time, count + 1, kEvUnhighlight);
        if (count == 0) prv_animate(view, keypad, time, "d", kEvDisable);
    }
}

// Packs the first digit into the lowest byte: 1, 2, 3, 4 gives 0x04030201, not 1234.
int32_t prv_code(const uint8_t *data) {
    if (svgml_u8(data, kCount) != kCodeLength) return kNoCode;
    uint32_t code = 0;
    for (uint32_t i = 0; i < kCodeLength; i++)
        code |= (uint32_t)svgml_u8(data, kDigits + i) << (8 * i);
    return (int32_t)code;
}

// Old digit bytes may stay, because a count of 0 puts them out of use.
void prv_reset(uint8_t *data) {
    svgml_set_u8(data, kPressed, 0);
    svgml_set_u32(data, kKey, (uint32_t)kSvgmlNone);
    svgml_set_u8(data, kCount, 0);
}

} // namespace

GRAVU_WIDGET(keypad_button_event) {
    if (code == kEvMouseDown) cancel_longpress(view->instance);
    if (code == kEvMouseDown || code == kEvMouseUp || code == kEvMouseOver || code == kEvMouseOut) {
        // prv_move_highlight accepts only use elements as keys, so others are refused here.
        if (ev_code(view, element) != kElemUse) return kGravuInvalid;
        post_event(view, element, ev_parent(view, element), time, code, a1, a2, a3);
    }
    return push_button_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(keypad_event) {
    if (code == kEvMouseMove) return kGravuOk;
    uint8_t *data = sw_data(view, element, kKeypadDataSize);
    if (!sw_is_widget(view, element) || !data) return kGravuInvalid;
    if (code == kEvLoad && a3 == 1) {
        svgml_set_u8(data, kInside, 0);
        prv_reset(data);
    } else if ((code == kEvLoad || code == kEvReload) && a3 == 2) {
        prv_reset(data);
        prv_animate(view, element, time, "d", kEvDisable);
        prv_animate(view, element, time, "keypad-highlight", kEvUnhighlight);
        for (int dot = 1; dot <= kCodeLength; dot++)
            prv_dot(view, element, time, dot, kEvUnhighlight);
    }
    // Runs before the source is examined, so the mouse up need not come from a key; one with a3
    // unset enters nothing.
    if (code == kEvMouseUp && a3 != (intptr_t)kEvUnset) {
        if (svgml_u8(data, kPressed) && svgml_u8(data, kInside))
            prv_release(view, element, time, data);
        svgml_set_u8(data, kPressed, 0);
    }
    if (prv_key_of(view, source) < 0 || !sw_from_inside(view, source, element)) {
        if (code == kEvGetValue) {
            if (a3) *(int32_t *)a3 = prv_code(data);
            return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
        }
        if (code == kEvSetValue) {
            // Only clearing is possible from outside: a value other than kSvgmlNone is refused.
            if ((int32_t)a3 != (int32_t)kSvgmlNone) return kGravuInvalid;
            svgml_set_u8(data, kCount, 0);
            for (int dot = 1; dot <= kCodeLength; dot++)
                prv_dot(view, element, time, dot, kEvUnhighlight);
            prv_animate(view, element, time, "d", kEvDisable);
            return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
        }
    } else if (code == kEvMouseOut) {
        // kPressed stays set, so sliding on to the next key picks it up.
        svgml_set_u8(data, kInside, 0);
        if (svgml_u8(data, kPressed)) {
            ev_animate(view, source, time, kEvUnhighlight, 0);
            prv_animate(view, element, time, "keypad-highlight", kEvUnhighlight);
        }
    } else if (code == kEvMouseOver) {
        svgml_set_u8(data, kInside, 1);
        if (svgml_u8(data, kPressed)) prv_press(view, element, time, data, source);
    } else if (code == kEvMouseDown) {
        svgml_set_u8(data, kPressed, 1);
        svgml_set_u8(data, kInside, 1);
        prv_press(view, element, time, data, source);
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int KeypadWidget_Register(GravuInstance *instance) {
    int status = sw_register_direct(instance, "keypad", keypad_event);
    if (status == kGravuOk)
        status = sw_register_direct(instance, "keypad-button", keypad_button_event);
    if (status != kGravuOk) sw_fail(status);
    return status;
}

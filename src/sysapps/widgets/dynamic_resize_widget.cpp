// The dynamic resize container, which sizes itself to its content whenever the content changes
// size and tells its parent, and the swipe-right row built on it, which the wearer drags to the
// right to dismiss and which springs back otherwise.
#include <cstdlib>

#include "gui/ov_wm.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "vos/ov_assert.h"

namespace {

// `mode` bits shared by both classes.
constexpr int32_t kPassClicks = 1 << 0;
constexpr int32_t kFrozen = 1 << 1;

constexpr int32_t kSwipeDataSize = 16;
// Data area fields of the swipe row.
constexpr uint32_t kPressX = 0;
constexpr uint32_t kPressY = 4;
constexpr uint32_t kPressOffset = 8;
constexpr uint32_t kFlags = 12;
// Flag bits (the whole word is unset until the view has loaded).
constexpr uint32_t kInPointer = 1u << 0;
constexpr uint32_t kPressed = 1u << 1;
constexpr uint32_t kDragging = 1u << 2;

// A move must go this far to the right before the row follows it, and a mostly vertical move
// of this much leaves the row to the list that scrolls it.
constexpr int32_t kDragSlop = 20;
// The row is dismissed when its projected rest reaches half of the screen's width.
// Below this offset the row snaps back at once instead of animating.
constexpr int32_t kSnapBackLimit = 9;

int32_t prv_mode(svgml *view, int32_t element) {
    int32_t mode = ev_mode(view, element);
    return mode == kSvgmlNone ? 0 : mode;
}

void prv_set_mode_bit(svgml *view, int32_t element, int32_t bit, bool on) {
    int32_t mode = prv_mode(view, element);
    ev_set_mode(view, element, on ? mode | bit : mode & ~bit);
}

int prv_resize(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
               intptr_t a1, intptr_t a2, intptr_t a3) {
    int32_t width = 0, height = 0;
    if (get_subtree_size(view, element, &width, &height) == kGravuOk) {
        set_attribute_length(view, element, kAttrWidth, width);
        set_attribute_length(view, element, kAttrHeight, height);
    }
    post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
               (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Events the container does not act on: its own and its children's go up to its parent.
int prv_go_on(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code, intptr_t a1,
              intptr_t a2, intptr_t a3) {
    if (source == element || sw_from_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int32_t prv_x(svgml *view, int32_t element) {
    int32_t x = get_attribute_length(view, element, kAttrX);
    return x == kSvgmlNone ? 0 : (int16_t)(x & 0xffff);
}

void prv_set_x(svgml *view, int32_t element, int32_t x) {
    set_attribute_length(view, element, kAttrX, x);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

int prv_swipe_right_pointer(svgml *view, int32_t element, void *user, int64_t time, int32_t code,
                            intptr_t x, intptr_t y, intptr_t a3);

void prv_take_pointer(svgml *view, int32_t element, uint8_t *data) {
    cancel_pointer_press(view);
    cancel_longpress(view->instance);
    if (push_event_grab(view, element, nullptr, prv_swipe_right_pointer) == kGravuOk)
        svgml_set_u32(data, kFlags, svgml_u32(data, kFlags) | kDragging);
}

void prv_release(svgml *view, int32_t element, uint8_t *data) {
    uint32_t flags = svgml_u32(data, kFlags);
    if (flags & kDragging) pop_event_grab(view, element);
    svgml_set_u32(data, kFlags, flags & ~(kPressed | kDragging));
}

void prv_pointer(svgml *view, int32_t element, int64_t time, int32_t code, intptr_t x, intptr_t y,
                 intptr_t a3, uint8_t *data) {
    int32_t parent = widget_parent_or_app(view, element);
    if (code == kEvMouseDown) {
        svgml_set_u32(data, kPressX, (uint32_t)(int32_t)x);
        svgml_set_u32(data, kPressY, (uint32_t)(int32_t)y);
        int32_t offset = prv_x(view, element);
        svgml_set_u32(data, kPressOffset, (uint32_t)offset);
        svgml_set_u32(data, kFlags, svgml_u32(data, kFlags) | kPressed);
        // A row still on its way back is caught at once.
        if (offset != 0) prv_take_pointer(view, element, data);
        return;
    }
    if (code != kEvMouseMove && code != kEvMouseUp) return;
    uint32_t flags = svgml_u32(data, kFlags);
    if (!(flags & kPressed)) return;
    int32_t dx = (int32_t)x - svgml_i32(data, kPressX);
    int32_t dy = (int32_t)y - svgml_i32(data, kPressY);
    int32_t offset = dx + svgml_i32(data, kPressOffset);
    if (!(flags & kDragging)) {
        bool horizontal = abs(dy) <= kDragSlop || abs(dx) >= abs(dy);
        if (a3 != (intptr_t)kEvUnset && horizontal) {
            if (dx > kDragSlop) {
                prv_take_pointer(view, element, data);
                // The press point moves with the slop so the row does not jump.
                svgml_set_u32(data, kPressX, (uint32_t)(svgml_i32(data, kPressX) + kDragSlop));
                offset -= kDragSlop;
            }
        } else if (!horizontal) {
            svgml_set_u32(data, kFlags, flags & ~(kPressed | kDragging));
            return;
        }
    }
    flags = svgml_u32(data, kFlags);
    if (flags & kDragging) {
        if (offset < 1) {
            // The row never moves left of its place.
            svgml_set_u32(data, kPressX, (uint32_t)(int32_t)x);
            svgml_set_u32(data, kPressOffset, 0);
            offset = 0;
        }
        if (offset != prv_x(view, element)) prv_set_x(view, element, offset);
    }
    if (code != kEvMouseUp) return;
    if (flags & kDragging) {
        int32_t vx = 0, vy = 0;
        get_pointer_velocity(view, &vx, &vy);
        int32_t projected = offset + scale_by_0217(vx);
        if (abs(projected) >= abs(kWmScreenSize - projected))
            post_event(view, element, parent, time, kEvCollapse, (intptr_t)kEvUnset,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        else if (offset > kSnapBackLimit)
            ev_animate(view, element, time, kEvExpand, 0);
        else
            prv_set_x(view, element, 0);
    } else if (a3 == 1) {
        cancel_pointer_press(view);
        cancel_longpress(view->instance);
        post_event(view, element, parent, time, kEvClick, x, y, 1);
    }
    prv_release(view, element, data);
}

int prv_swipe_right_pointer(svgml *view, int32_t element, void *, int64_t time, int32_t code,
                            intptr_t x, intptr_t y, intptr_t a3) {
    uint8_t *data = sw_data(view, element, kSwipeDataSize);
    if (!data) return kGravuInvalid;
    uint32_t flags = svgml_u32(data, kFlags);
    if (flags == kSvgmlUnset32 || (flags & kInPointer)) return kGravuOk;
    svgml_set_u32(data, kFlags, flags | kInPointer);
    prv_pointer(view, element, time, code, x, y, a3, data);
    // The routine may have released the grab; the data area stays where it was.
    svgml_set_u32(data, kFlags, svgml_u32(data, kFlags) & ~kInPointer);
    return kGravuOk;
}

// A press, move or release the row does not follow goes on to its parent, so that a list
// holding the row can scroll; a press ended by someone taking the pointer (no phase) does not.
void prv_pass_gesture(svgml *view, int32_t element, int64_t time, int32_t code, intptr_t x,
                      intptr_t y, intptr_t a3, bool dragging) {
    if (dragging || a3 == (intptr_t)kEvUnset) return;
    if (code != kEvMouseDown && code != kEvMouseMove && code != kEvMouseUp) return;
    post_event(view, element, widget_parent_or_app(view, element), time, code, x, y, a3);
}

} // namespace

GRAVU_WIDGET(dynamic_resize_event) {
    if (code == kEvNull || code == kEvMouseMove) return kGravuOk;
    if (!ev_in_view(view, element)) return sw_fail(kGravuInvalid);
    if ((code == kEvAnimationEnd || code == kEvAnimationIteration) &&
        ev_code(view, source) == kElemAnimateLength) {
        // A length animation inside moved or sized something: the parent lays out again.
        return prv_go_on(view, source, element, time, kEvSetSize, (intptr_t)kEvUnset,
                         (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    }
    if (!sw_is_widget(view, element)) {
        if (code == kEvSetSize) return prv_resize(view, source, element, time, code, a1, a2, a3);
        return prv_go_on(view, source, element, time, code, a1, a2, a3);
    }
    int32_t mode = prv_mode(view, element);
    if (code == kEvSetSize) {
        if (mode & kFrozen) return kGravuOk;
        return prv_resize(view, source, element, time, code, a1, a2, a3);
    }
    bool outside = source != element && !sw_from_inside(view, source, element);
    if (code == kEvSetState && outside) {
        if (a3 == kEvDisable) {
            prv_set_mode_bit(view, element, kFrozen, true);
        } else if (a3 == kEvEnable) {
            prv_set_mode_bit(view, element, kFrozen, false);
            return prv_resize(view, source, element, time, code, a1, a2, a3);
        }
    }
    if ((code == kEvClick || code == kEvLongPress) && (mode & kPassClicks))
        post_event(view, element, widget_parent_or_app(view, element), time, code, a1, a2, a3);
    return prv_go_on(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(swipe_right_event) {
    if (!sw_is_widget(view, element)) {
        OV_ASSERT_REPORT(kOvGuiGlueAssertType, "false");
        return kGravuInvalid;
    }
    uint8_t *data = sw_data(view, element, kSwipeDataSize);
    if (!data) {
        int32_t expected = kSwipeDataSize;
        ASSERT_Log_Data(kOvGuiGlueAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "data size",
                        &expected, sizeof expected);
        return kGravuInvalid;
    }
    if (code == kEvLoad && a3 == 2) {
        set_attribute_length(view, element, kAttrX, 0);
        svgml_set_u32(data, kFlags, 0);
    }
    if (!(prv_mode(view, element) & kFrozen)) {
        if (code == kEvAnimationEnd)
            post_event(view, element, kEvApplication, time, kEvActivate, (intptr_t)kEvUnset,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        if (code >= kEvMouseMove && code <= kEvLongPress &&
            !sw_from_inside(view, source, element)) {
            bool dragging = svgml_u32(data, kFlags) & kDragging;
            prv_swipe_right_pointer(view, element, nullptr, time, code, a1, a2, a3);
            data = sw_data(view, element, kSwipeDataSize);
            dragging = dragging || (svgml_u32(data, kFlags) & kDragging);
            prv_pass_gesture(view, element, time, code, a1, a2, a3, dragging);
        }
    }
    return dynamic_resize_event(view, source, element, time, code, a1, a2, a3);
}

int DynamicResizeWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "dynamic-resize", dynamic_resize_event);
}

int SwipeRightWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "swipe-right", swipe_right_event);
}

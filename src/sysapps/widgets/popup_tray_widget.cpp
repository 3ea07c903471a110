// The popup tray: a "content" group pulled out from the top (or the bottom) of the screen that
// snaps open, closed or fully expanded on release, can be flung, and hands taps to its content.
#include <cstdlib>
#include <cstring>

#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "vos/ov_assert.h"

namespace {

// Moves a content element along the y axis between a closed, an open and an expanded offset.
// tray_mouse receives the pointer, directly or through a grab, and hands it to press, move and
// release steps that choose between dragging the tray and passing the gesture to the content. A
// release, a drag that reaches an end and a state request meet in prv_settle, which picks the
// target; prv_animate and prv_step travel there by timer, and prv_arrive reports the state of a
// released tray to the application. TrayData in the element's data area is the shared state, and
// its flags say which phase the tray is in.
constexpr int32_t kTrayDataSize = 100;

// The widget's data area. The record fields hold element offsets (0 for none): records move
// when the view's buffer grows, offsets do not.
struct __attribute__((packed)) TrayData {
    uint32_t flags;
    // Start time, duration and start_offset describe the travel that prv_step interpolates towards
    // position.
    uint64_t start_time;
    int32_t duration;
    // The target offset while the tray travels, the content's present offset while it is dragged.
    int32_t position;
    // The content's y when closed, against 0 for open: minus the tray's height from the top, plus
    // the height from the bottom, until prv_fit adapts it for a top tray.
    int32_t closed;
    int32_t start_offset;
    int32_t press_x, press_y;
    // Kept for events the tray makes up itself, such as the mouse up that ends a content press.
    int32_t last_x, last_y;
    // 0 until prv_start has set the tray up; till then popup_tray_event leaves most events to the
    // default handler.
    uint64_t self;
    int32_t content;
    uint64_t content_record;
    // Set by PopupTrayWidget_SetContent and cleared again by prv_start, so a mode change needs the
    // group attached anew.
    uint64_t group;
    uint64_t background;
    int16_t easing[4];
    uint64_t page_background;
    // The exception to the 0 rule above: kSvgmlNone stands for no enclosing tray.
    int32_t ancestor;
};
// Holds because of the packing; natural alignment would add padding before 64-bit fields.
// prv_check tests the element against the same size.
static_assert(sizeof(TrayData) == kTrayDataSize, "the tray's data area");

enum : uint32_t {
    kFromBottom = 0x1,
    // Set while tray_mouse runs, so pointer events caused by its own handling are dropped.
    kInPointer = 0x2,
    kPressed = 0x4,
    // Pressed, but not yet decided whether tray or content gets the gesture.
    kTracking = 0x8,
    kGrabbed = 0x10,
    kDragging = 0x20,
    // The content has had a mouse down and is still owed a mouse up.
    kContentPressed = 0x40,
    kForwarding = 0x80,
    kAnimating = 0x100,
    kExpandAllowed = 0x200,
    kTargetExpanded = 0x400,
    kTargetClosed = 0x800,
    kTargetOpen = 0x1000,
    kFlung = 0x2000,
    // Set by kEvSetPosition: a finger may meet the tray during its travel and take it over.
    kDraggableMoving = 0x4000,
    kReporting = 0x8000,
    // A press during such a travel is thrown away, unless kDraggableMoving is set as well.
    kForcedSettle = 0x10000,
    kNoStateAnimations = 0x20000,
    kIgnoreUntilUp = 0x40000,
    kTargetMask = kTargetExpanded | kTargetClosed | kTargetOpen,
    kGestureMask = kInPointer | kPressed | kTracking | kGrabbed | kDragging | kDraggableMoving,
};
// Settle flags (argument 2 of setstate).
enum : uint32_t {
    kSettleAnimationFlags = 0x3,
    kSettleJump = 0x2, // the animations jump to their end: so does the tray
    // Ends a gesture in progress and settles even under the finger.
    kSettleForce = 0x8,
    kSettleAllowExpanded = 0x10,
    kSettleDisallowExpanded = 0x20,
    kSettleNoStateAnimations = 0x40,
    kSettleWhilePressed = 0x100,
};
// A move wider than this and wider than tall is a horizontal swipe; a taller one takes the
// pointer from the content.
constexpr int32_t kTouchSlop = 20;
// Full-height travel time; shorter travels take their share of it.
constexpr int64_t kFullTravelMs = 500;
constexpr int64_t kStepMs = 10;
// Where a released fling would carry the tray: 0.217 s of the release velocity.
constexpr int64_t kFlingProjection = 217;
// The coordinate an inner tray sends its ancestor so that it leaves the gesture alone.
constexpr int32_t kSentinel = -0x3fff0001;
// The scroll values the content gets when the tray closes: to its top when pulled from the
// top, to its end when from the bottom.
constexpr int32_t kContentTop = 9999;
constexpr uint32_t kOpaque = 256;

// The pointer is good only until the view's buffer grows, so callers fetch it again after sending
// events or starting animations.
TrayData *prv_d(svgml *view, int32_t element) {
    return (TrayData *)sw_data(view, element, kTrayDataSize);
}

int32_t prv_i(uint64_t offset) {
    return (int32_t)offset;
}

// Travel is worked out from clock times, so kEvNow or a negative time becomes the present one.
int64_t prv_now(svgml *view, int64_t time) {
    return time == kEvNow || time < 0 ? gravuGetTime(view) : time;
}

int32_t prv_y(svgml *view, int32_t element, int32_t extent) {
    return sw_resolve(get_attribute_length(view, element, kAttrY), extent);
}

void prv_set_y(svgml *view, int32_t element, int32_t y) {
    set_attribute_length(view, element, kAttrY, sw_length(0, y));
}

int32_t prv_tray_height(svgml *view, int32_t element) {
    return sw_resolve(get_attribute_length(view, element, kAttrHeight), 0);
}

bool prv_from_bottom(const TrayData *d) {
    return d->flags & kFromBottom;
}

// The content's offset when fully expanded.
int32_t prv_expanded_offset(svgml *view, int32_t element, TrayData *d) {
    int32_t group = prv_i(d->group);
    int32_t h = prv_tray_height(view, element);
    // From the top, the group is brought down by the amount it starts above the tray: a y of -200
    // gives 200.
    if (!prv_from_bottom(d)) return group ? -prv_y(view, group, h) : 0;
    if (!group) return 0;
    int32_t separator = 0;
    int32_t var = find_element_in_subtree(view, d->content, 0, kFindDescendants, kElemVar,
                                          "separator-height-bottom");
    uint8_t *rec = var != kSvgmlNone ? ev_record(view, var) : nullptr;
    if (rec && svgml_i32(rec, kPosVarValue) != kSvgmlNone) separator = svgml_i32(rec, kPosVarValue);
    int32_t gw = 0, gh = 0;
    get_element_size(view, group, &gw, &gh);
    // With h 800, a group 600 high and a separator of 20 the offset is 220; a group of 1000 would
    // give -180 and is held at 0.
    int32_t offset = separator + h - gh;
    return offset > 0 ? offset : 0;
}

int32_t prv_open_end(svgml *view, int32_t element, TrayData *d) {
    return (d->flags & kExpandAllowed) ? prv_expanded_offset(view, element, d) : 0;
}

// The background follows the tray's openness: the animation's own curve from its from value to
// its to value (and, unless expanding is allowed, back to opaque over the second half).
void prv_background(svgml *view, int32_t element, int32_t p) {
    TrayData *d = prv_d(view, element);
    int32_t bg = prv_i(d->background);
    if (!bg) return;
    int32_t closed = d->closed;
    // Openness in 16.16 fixed point: closed -800 and p -200 give 0.75, or 0xc000. A closed offset
    // of 0 counts as fully open, which avoids the division.
    int64_t t = closed ? ((int64_t)(closed - p) << 16) / closed : 0x10000;
    if (t < 0) t = 0;
    // A top tray expanded beyond offset 0 would otherwise give more than 1.
    if (t > 0x10000) t = 0x10000;
    uint8_t *r = ev_record(view, bg);
    int32_t parent = ev_parent(view, bg);
    uint8_t *target = ev_in_view(view, parent) ? ev_record(view, parent) : nullptr;
    // The animation element names the two bytes of its parent that it drives; they are written
    // directly here, because progress comes from the tray's offset and not from a clock.
    uint32_t at = r ? svgml_u32(r, kPosTarget) : kSvgmlUnset32;
    if (!r || !target || at == kSvgmlUnset32) return;
    int16_t from = svgml_i16(r, 84), to = svgml_i16(r, 86);
    int16_t easing[4];
    for (int i = 0; i < 4; i++) easing[i] = svgml_i16(r, kPosEasing + (uint32_t)i * 2);
    int16_t value;
    // Unless expanding is allowed, t 0x4000 is the middle of the first leg and 0xc000 the middle
    // of the way back to opaque.
    if (d->flags & kExpandAllowed)
        value = interpolate_short(t, 0, 0x10000, from, to, easing);
    else if (t <= 0x8000)
        value = interpolate_short(t * 2, 0, 0x10000, from, to, easing);
    else
        value = interpolate_short((t - 0x8000) * 2, 0, 0x10000, to, (int16_t)kOpaque, easing);
    memcpy(target + at, &value, 2);
    int32_t root = view->first;
    uint16_t raw = (uint16_t)value;
    bool marker = raw == 0x8000 || raw == 0xc000;
    gravuSetViewportFill(view, root,
                         !marker && value > (int16_t)(kOpaque - 1) ? 0xff000000u : kGravuColorNone);
}

void prv_place(svgml *view, int32_t element, int32_t y) {
    TrayData *d = prv_d(view, element);
    prv_set_y(view, d->content, y);
    prv_background(view, element, y);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

void prv_to_app(svgml *view, int32_t element, int64_t time, int32_t code, intptr_t a1, intptr_t a2,
                intptr_t a3) {
    post_event(view, element, kEvApplication, time, code, a1, a2, a3);
}

// Sends a pointer event on to the content group, guarded against its coming back.
void prv_forward(svgml *view, int32_t element, int64_t time, int32_t code, intptr_t x, intptr_t y,
                 intptr_t a3) {
    TrayData *d = prv_d(view, element);
    int32_t content = d->content;
    d->flags |= kForwarding;
    send_event(view, element, content, time, code, x, y, a3);
    // Fetched again, since the content's handlers may have made the buffer grow.
    prv_d(view, element)->flags &= ~kForwarding;
}

// Sends a mouse up with a3 unset, which marks a cancelled press. The flag goes first, so the
// content gets it once.
void prv_cancel_content_press(svgml *view, int32_t element, int64_t time) {
    TrayData *d = prv_d(view, element);
    if (!(d->flags & kContentPressed)) return;
    d->flags &= ~kContentPressed;
    prv_forward(view, element, time, kEvMouseUp, d->last_x, d->last_y, (intptr_t)kEvUnset);
}

int tray_mouse(svgml *view, int32_t element, void *user, int64_t time, int32_t code, intptr_t x,
               intptr_t y, intptr_t a3);

void prv_take_pointer(svgml *view, int32_t element) {
    TrayData *d = prv_d(view, element);
    if (d->flags & kGrabbed) return;
    cancel_pointer_press(view);
    cancel_longpress(view->instance);
    // The flag is set only for a grab that succeeded, so prv_release_pointer pops no grab that was
    // never pushed.
    if (push_event_grab(view, element, nullptr, tray_mouse) == 0)
        prv_d(view, element)->flags |= kGrabbed;
}

void prv_release_pointer(svgml *view, int32_t element) {
    TrayData *d = prv_d(view, element);
    if (d->flags & kGrabbed) pop_event_grab(view, element);
    prv_d(view, element)->flags &= ~kGrabbed;
}

void prv_start_drag(svgml *view, int32_t element, int64_t time) {
    prv_take_pointer(view, element);
    TrayData *d = prv_d(view, element);
    d->flags |= kDragging;
    d->flags &= ~(kAnimating | kTracking);
    // Offset and press point are taken anew, so the next move counts from here. A timer still
    // pending finds kAnimating clear and is ignored.
    d->start_offset = prv_y(view, d->content, prv_tray_height(view, element));
    d->position = d->start_offset;
    d->press_y = d->last_y;
    prv_cancel_content_press(view, element, time);
}

int prv_settle(svgml *view, int32_t element, int64_t time, int32_t state, uint32_t f);

// The state the target flags name.
int32_t prv_target_state(const TrayData *d) {
    if (d->flags & kTargetOpen) return kEvSelect;
    if (d->flags & kTargetClosed) return kEvUnselect;
    if (d->flags & kTargetExpanded) return kEvCustom;
    OV_ASSERT_FATAL(false);
    return 0;
}

bool prv_inside_tray(svgml *view, int32_t element) {
    return prv_d(view, element)->ancestor != kSvgmlNone;
}

// Ends a travel in one of three ways: a finger held on a draggable tray starts a drag, a free tray
// reports its state, and another tray under a held finger starts to track a new gesture.
void prv_arrive(svgml *view, int32_t element, int64_t time) {
    TrayData *d = prv_d(view, element);
    bool pressed = d->flags & kPressed;
    if (pressed && (d->flags & kDraggableMoving)) {
        prv_start_drag(view, element, time);
        prv_d(view, element)->flags &= ~kAnimating;
        return;
    }
    int32_t state = prv_target_state(d);
    if (!pressed) {
        // popup_tray_event drops events while this is set, so what the report sets off cannot
        // start another settle before the flags are cleared.
        d->flags |= kReporting;
        if (!(d->flags & kNoStateAnimations)) {
            ev_animate(view, element, time, state, 0);
            if (!prv_inside_tray(view, element)) ev_animate(view, view->first, time, state, 0);
        }
        prv_to_app(view, element, time, state, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset);
        prv_d(view, element)->flags &=
            ~(kAnimating | kDraggableMoving | kReporting | kForcedSettle | kNoStateAnimations);
        return;
    }
    d->flags &= ~(kAnimating | kDraggableMoving);
    d->flags |= kTracking;
    d->flags &= ~kDragging;
    // The finger is still down, so tracking starts from its present place and an open tray with a
    // group gives the content a fresh mouse down. The state is not reported on this path.
    d->press_x = d->last_x;
    d->press_y = d->last_y;
    if ((d->flags & kTargetOpen) && d->group) {
        prv_forward(view, element, time, kEvMouseDown, d->last_x, d->last_y, 1);
        prv_d(view, element)->flags |= kContentPressed;
    }
}

// The finger's place along the tray's axis as a content offset.
int32_t prv_finger(const TrayData *d) {
    // For a top tray with closed -800, a finger at 300 means an offset of -500, which puts the
    // lower edge of an 800 high content under the finger.
    return d->press_y + (prv_from_bottom(d) ? 0 : d->closed);
}

void prv_step(svgml *view, int32_t element, int64_t time, bool jump) {
    TrayData *d = prv_d(view, element);
    int32_t target = d->position;
    int16_t easing[4];
    memcpy(easing, d->easing, sizeof easing);
    int32_t p = jump ? target
                     : interpolate_int(time, (int64_t)d->start_time, d->duration, d->start_offset,
                                       target, easing);
    if (time >= (int64_t)d->start_time + d->duration) p = target;
    if ((d->flags & kPressed) && (d->flags & kDraggableMoving)) {
        // A travel from -800 whose step has come to -450 has passed a finger at -500: the tray
        // stops there and prv_arrive turns it into a drag.
        int32_t finger = prv_finger(d);
        bool passed = (d->start_offset <= finger && p >= finger) ||
                      (d->start_offset >= finger && p <= finger);
        if (passed) {
            p = finger;
            d->position = finger;
            target = finger;
        }
    }
    prv_place(view, element, p);
    d = prv_d(view, element);
    if (p == target) {
        prv_arrive(view, element, time);
        return;
    }
    d->flags |= kAnimating;
    // Counts from the step's nominal time, so the time spent in the step is not added; a late step
    // waits 1 ms.
    int64_t delay = time + kStepMs - gravuGetTime(view);
    set_element_timer(view, element, delay > 0 ? delay : 1, 0);
}

int prv_animate(svgml *view, int32_t element, int64_t time, bool jump) {
    TrayData *d = prv_d(view, element);
    int32_t h = prv_tray_height(view, element);
    int32_t start = prv_y(view, d->content, h);
    int32_t x1, y1, x2, y2;
    const char *curve = (d->flags & kDragging) ? "ov-ease-in" : "ov-ease-in-out";
    if (parse_easing(curve, &x1, &y1, &x2, &y2) != 0) return kGravuInvalid;
    d->easing[0] = (int16_t)(x1 / 256);
    d->easing[1] = (int16_t)(y1 / 256);
    d->easing[2] = (int16_t)(x2 / 256);
    d->easing[3] = (int16_t)(y2 / 256);
    d->start_offset = start;
    d->start_time = (uint64_t)time;
    // The average speed is the same for long and short travels: 400 of a height of 800 takes 250
    // ms. A height of 0 gives no duration and arrives at once.
    d->duration = h > 0 ? (int32_t)((int64_t)std::abs(d->position - start) * kFullTravelMs / h) : 0;
    prv_step(view, element, time, jump);
    return kGravuOk;
}

int prv_settle(svgml *view, int32_t element, int64_t time, int32_t state, uint32_t f) {
    TrayData *d = prv_d(view, element);
    // The expand permission is kept in the flags for later calls, where it turns a request to open
    // into expanded. A state of 0 changes only the permission and returns.
    if (f & kSettleAllowExpanded) d->flags |= kExpandAllowed;
    if (f & kSettleDisallowExpanded) d->flags &= ~kExpandAllowed;
    if (state == kEvSelect && (d->flags & kExpandAllowed)) state = kEvCustom;
    if (state == 0) return kGravuOk;
    uint32_t target_flag;
    int32_t target;
    if (state == kEvSelect) {
        target = 0;
        target_flag = kTargetOpen;
    } else if (state == kEvUnselect) {
        target = d->closed;
        target_flag = kTargetClosed;
        if (d->group) {
            int32_t content = d->content;
            send_event(view, element, content, time, kEvSetValue, 0,
                       (intptr_t)(f & kSettleAnimationFlags), prv_from_bottom(d) ? 0 : kContentTop);
            d = prv_d(view, element);
        }
    } else if (state == kEvCustom) {
        target = prv_expanded_offset(view, element, d);
        target_flag = kTargetExpanded;
    } else {
        return kGravuInvalid;
    }
    int status = kGravuOk;
    // While the finger is down a plain request is dropped, and the call still returns kGravuOk.
    if ((f & (kSettleWhilePressed | kSettleForce)) || !(d->flags & kPressed)) {
        d->flags = (d->flags & ~kTargetMask) | target_flag;
        d->position = target;
        if (f & kSettleNoStateAnimations) {
            // Remembered until arrival, where prv_arrive skips its animations as well.
            d->flags |= kNoStateAnimations;
        } else {
            ev_animate(view, element, time, state, f & kSettleAnimationFlags);
            ev_animate(view, prv_d(view, element)->content, time, state, f & kSettleAnimationFlags);
            prv_d(view, element)->flags &= ~kNoStateAnimations;
        }
        d = prv_d(view, element);
        // A forced settle takes the gesture away first: grab or press is ended, a pressed content
        // gets its mouse up, and the gesture bits are cleared so that the arrival counts as
        // released.
        if (f & kSettleForce) {
            if (d->flags & kGrabbed)
                prv_release_pointer(view, element);
            else if (d->flags & kPressed)
                cancel_pointer_press(view);
            prv_cancel_content_press(view, element, time);
            d = prv_d(view, element);
            d->flags &=
                ~(kInPointer | kPressed | kTracking | kGrabbed | kDragging | kDraggableMoving);
            d->flags |= kForcedSettle;
        } else {
            d->flags &= ~kForcedSettle;
        }
        int32_t h = prv_tray_height(view, element);
        if (prv_y(view, d->content, h) != target) {
            status = prv_animate(view, element, time, f & kSettleJump);
        } else {
            // Without a travel the background and the arrival report are still due.
            prv_background(view, element, target);
            prv_arrive(view, element, time);
        }
    }
    prv_d(view, element)->flags &= ~kFlung;
    return status;
}

// The release: back to where the content press leaves it, or where the fling would carry it.
void prv_release(svgml *view, int32_t element, int64_t time, intptr_t x, intptr_t y, intptr_t a3) {
    TrayData *d = prv_d(view, element);
    bool draggable = d->flags & kDraggableMoving;
    // A cancelled press leaves a tray that is travelling to meet the finger as it is.
    if (a3 == (intptr_t)kEvUnset && draggable) return;
    bool content_pressed = d->flags & kContentPressed;
    prv_cancel_content_press(view, element, time);
    d = prv_d(view, element);
    bool grabbed = d->flags & kGrabbed;
    d->flags &= ~(kPressed | kTracking | kDragging | kDraggableMoving);
    // The tray does not hold the pointer, so it only tells the application and does not settle.
    if (!grabbed) {
        prv_to_app(view, element, time, kEvMouseUp, x, y, a3);
        return;
    }
    prv_release_pointer(view, element);
    if (draggable) return;
    // The content had the gesture, so the tray goes back to open.
    if (content_pressed) {
        prv_settle(view, element, time, kEvSelect, 0);
        return;
    }
    int32_t vx = 0, vy = 0;
    get_pointer_velocity(view, &vx, &vy);
    d = prv_d(view, element);
    if (vy != 0) d->flags |= kFlung;
    // At -500 between closed -800 and open 0, a velocity of 1000 adds 211 and gives -289, so the
    // tray opens; released at rest it would close. A tie closes.
    int64_t p = d->position + (int64_t)vy * kFlingProjection / 1024;
    int32_t open = prv_open_end(view, element, d);
    bool nearer_open = std::llabs(p - open) < std::llabs(p - d->closed);
    prv_settle(view, element, time, nearer_open ? kEvSelect : kEvUnselect, 0);
}

// Whether a drag of dy may move the tray; false lets the content have it.
bool prv_may_move(svgml *view, int32_t element, int64_t time, int32_t dy) {
    TrayData *d = prv_d(view, element);
    bool toward_open = prv_from_bottom(d) ? dy < 0 : dy > 0;
    bool open = d->flags & (kTargetOpen | kTargetExpanded);
    int32_t group = prv_i(d->group);
    int32_t h = prv_tray_height(view, element);
    if (toward_open && (d->flags & kTargetOpen)) return false;
    // A group that still reaches past the tray's edge can scroll, so the content keeps the drag:
    // at height 800, a group 1000 high at y -100 ends at 900.
    if (!toward_open && open && group) {
        int32_t gy = prv_y(view, group, h);
        int32_t gw = 0, gh = 0;
        get_element_size(view, group, &gw, &gh);
        if (prv_from_bottom(d) ? gy < 0 : gy + gh > h) return false;
    }
    if (!toward_open && (d->flags & kTargetClosed)) return false;
    if (toward_open && (d->flags & kExpandAllowed) && !(d->flags & kTargetClosed)) return false;
    if (toward_open && (d->flags & kTargetExpanded)) {
        // The application answers during the send by writing to the local; a value other than 0
        // keeps the tray where it is and ends the tracking.
        int32_t result = 0;
        send_event(view, element, kEvApplication, time, kEvActivate, d->last_x, d->last_y,
                   (intptr_t)&result);
        if (result != 0) {
            prv_d(view, element)->flags &= ~kTracking;
            return false;
        }
    }
    return true;
}

void prv_move(svgml *view, int32_t element, int64_t time, intptr_t x, intptr_t y, intptr_t a3) {
    TrayData *d = prv_d(view, element);
    int32_t dy = (int32_t)y - d->press_y;
    if (d->flags & kTracking) {
        if (!(d->flags & kGrabbed)) {
            int32_t dx = (int32_t)x - d->press_x;
            if (std::abs(dx) > kTouchSlop && std::abs(dx) > std::abs(dy)) {
                // The swipe is treated as a release; as no grab is held, the application gets a
                // mouse up and the tray stays.
                prv_release(view, element, time, x, y, a3);
                return;
            }
            // Here the pointer is only taken; whether the tray moves is decided on the next move
            // event.
            if (std::abs(dy) > kTouchSlop) prv_take_pointer(view, element);
            return;
        }
        if (dy == 0) return;
        // On refusal the tray stays, and tray_mouse goes on sending the moves to a pressed
        // content.
        if (!prv_may_move(view, element, time, dy)) return;
        prv_start_drag(view, element, time);
        // The drag starts where the finger is now, so the content does not jump.
        d = prv_d(view, element);
        d->press_y = (int32_t)y;
        prv_to_app(view, element, time, kEvMouseMove, x, y, a3);
        return;
    }
    if (d->flags & kDragging) {
        int32_t h = prv_tray_height(view, element);
        int64_t p = (int64_t)d->start_offset + dy;
        if (p > h) p = h;
        if (p < -h) p = -h;
        int32_t open = prv_open_end(view, element, d);
        int32_t state = 0;
        bool toward_open_passed = prv_from_bottom(d) ? p <= open : p >= open;
        bool closed_passed = prv_from_bottom(d) ? p >= d->closed : p <= d->closed;
        if (toward_open_passed) {
            p = open;
            state = (d->flags & kExpandAllowed) ? kEvCustom : kEvSelect;
        } else if (closed_passed) {
            p = d->closed;
            state = kEvUnselect;
        }
        d->position = (int32_t)p;
        prv_place(view, element, (int32_t)p);
        // Reaching an end finishes the gesture without waiting for the finger to lift. kPressed
        // has to go before prv_settle, which would otherwise drop the request.
        if (state) {
            d = prv_d(view, element);
            d->flags &= ~kDragging;
            prv_release_pointer(view, element);
            prv_d(view, element)->flags &= ~(kPressed | kTracking);
            prv_settle(view, element, time, state, 0);
        }
        return;
    }
    // prv_finger uses press_y, so the meeting point of a travelling tray follows the finger.
    if (d->flags & kGrabbed) d->press_y = (int32_t)y;
}

void prv_press(svgml *view, int32_t element, int64_t time, intptr_t x, intptr_t y) {
    TrayData *d = prv_d(view, element);
    // The sentinel makes an enclosing tray ignore the pointer until the next mouse up.
    if (d->ancestor != kSvgmlNone)
        send_event(view, element, d->ancestor, time, kEvMouseDown, kSentinel, kSentinel, kSentinel);
    prv_to_app(view, element, time, kEvMouseDown, x, y, 1);
    d = prv_d(view, element);
    d->flags |= kPressed;
    d->press_x = (int32_t)x;
    d->press_y = (int32_t)y;
    if (d->flags & kDraggableMoving) {
        int32_t h = prv_tray_height(view, element);
        int32_t at = (int32_t)y + (prv_from_bottom(d) ? 0 : d->closed);
        int32_t present = prv_y(view, d->content, h);
        // A finger on the stretch already covered catches the tray at once; otherwise the pointer
        // is taken and prv_step watches for the tray to reach it.
        bool between =
            (present <= at && at <= d->start_offset) || (d->start_offset <= at && at <= present);
        if (between)
            prv_start_drag(view, element, time);
        else
            prv_take_pointer(view, element);
    } else if (!(d->flags & kAnimating)) {
        d->flags |= kPressed | kTracking;
        d->flags &= ~kDragging;
        // An open tray passes the press straight to its content, so taps work while the gesture is
        // still undecided.
        if ((d->flags & kTargetOpen) && d->group) {
            prv_forward(view, element, time, kEvMouseDown, x, y, 1);
            prv_d(view, element)->flags |= kContentPressed;
        }
    } else if (d->flags & kForcedSettle) {
        cancel_pointer_press(view);
        cancel_longpress(view->instance);
        prv_d(view, element)->flags &= ~kPressed;
    } else {
        prv_start_drag(view, element, time);
    }
}

// Serves both as the grab's handler and as the pointer branch of popup_tray_event, so the state
// tests are here and not in the callers.
int tray_mouse(svgml *view, int32_t element, void *, int64_t time, int32_t code, intptr_t x,
               intptr_t y, intptr_t a3) {
    TrayData *d = prv_d(view, element);
    if (!d || !d->self) return kGravuOk;
    if (d->flags & (kInPointer | kForwarding)) return kGravuOk;
    bool handled = code == kEvMouseDown || code == kEvMouseUp || (code == kEvMouseMove && a3 == 1);
    if (!handled) return kGravuOk;
    if (d->flags & kIgnoreUntilUp) {
        if (code == kEvMouseUp) d->flags &= ~kIgnoreUntilUp;
        return kGravuOk;
    }
    if (x == kSentinel && y == kSentinel) {
        // An inner tray has the gesture.
        d->flags |= kIgnoreUntilUp;
        return kGravuOk;
    }
    time = prv_now(view, time);
    d->flags |= kInPointer;
    d->last_x = (int32_t)x;
    d->last_y = (int32_t)y;
    // During a draggable travel a move can count as the press, so the finger need not go down
    // anew.
    if (code == kEvMouseDown ||
        ((d->flags & kDraggableMoving) && (d->flags & kAnimating) && !(d->flags & kPressed)))
        prv_press(view, element, time, x, y);
    else if (code == kEvMouseMove && (d->flags & kPressed))
        prv_move(view, element, time, x, y, a3);
    else if (code == kEvMouseUp && (d->flags & kPressed))
        prv_release(view, element, time, x, y, a3);
    d = prv_d(view, element);
    // prv_press has sent the content its mouse down already. If prv_release has cancelled the
    // content's press, the flag is clear and no second mouse up goes out.
    if (code != kEvMouseDown && (d->flags & kContentPressed)) {
        prv_forward(view, element, time, code, x, y, a3);
        if (code == kEvMouseUp) prv_d(view, element)->flags &= ~kContentPressed;
    }
    prv_d(view, element)->flags &= ~kInPointer;
    return kGravuOk;
}

// The nearest ancestor of the same class.
int32_t prv_ancestor(svgml *view, int32_t element) {
    const char *type = ev_type_name(view, element);
    for (int32_t e = ev_parent(view, element); ev_in_view(view, e); e = ev_parent(view, e))
        if (sw_is_widget(view, e) && strcmp(ev_type_name(view, e), type) == 0) return e;
    return kSvgmlNone;
}

// Fits the closed offset and the page background to the attached group (trays from the top).
void prv_fit(svgml *view, int32_t element) {
    TrayData *d = prv_d(view, element);
    int32_t group = prv_i(d->group);
    if (!group || prv_from_bottom(d)) return;
    int32_t h = prv_tray_height(view, element);
    int32_t length = get_attribute_length(view, group, kAttrHeight);
    int32_t c = sw_resolve(length, h);
    // The closed tray moves only by what the group fills: height 800 with a group 300 high at y 0
    // closes at -300. The tray's height is the upper limit.
    int32_t e = prv_y(view, group, h) + c;
    if (h < e) e = h;
    d->closed = -e;
    int32_t page = prv_i(d->page_background);
    if (page) set_attribute_length(view, page, kAttrHeight, sw_length(0, e));
    d = prv_d(view, element);
    if (d->flags & kTargetClosed) {
        if (!(d->flags & kAnimating)) prv_place(view, element, -e);
    } else {
        // Openness depends on the closed offset, so the background is due even if the content
        // stays.
        prv_background(view, element, prv_y(view, d->content, h));
    }
}

int prv_start(svgml *view, int32_t element) {
    TrayData *d = prv_d(view, element);
    // Drops gesture, travel and expand permission; a restarted tray is closed.
    d->flags = kTargetClosed;
    int32_t mode = ev_mode(view, element);
    if (mode == kSvgmlNone) mode = 0;
    // Mode 1 pulls from the top, 2 from the bottom, 0 switches the tray off, and other values are
    // stored as 0.
    if (mode < 0 || mode > 2) {
        mode = 0;
        ev_set_mode(view, element, 0);
    }
    d = prv_d(view, element);
    if (mode == 0) {
        d->group = 0;
        d->self = 0;
        return kGravuOk;
    }
    int32_t width = 0, height = 0;
    get_element_size(view, element, &width, &height);
    // prv_tray_height resolves the height against 0, so it has to be stored in pixels.
    set_attribute_length(view, element, kAttrWidth, sw_length(0, width));
    set_attribute_length(view, element, kAttrHeight, sw_length(0, height));
    int32_t content = ev_find(view, element, "content", false, true);
    if (content == kSvgmlNone || !sw_is_widget(view, content)) {
        ASSERT_Log(kOvGuiGlueAssertType, (const void *)PopupTrayWidget_Register, __FILE__, __LINE__,
                   __func__, "content");
        return kGravuInvalid;
    }
    int32_t bg = ev_find(view, element, "background-animate", false, true);
    // The background is optional: one of another element type is treated as absent, whereas
    // missing content fails the start.
    if (bg != kSvgmlNone && ev_code(view, bg) != kElemAnimateShortFixed &&
        ev_code(view, bg) != kElemAnimateShort)
        bg = kSvgmlNone;
    int32_t page = ev_find(view, element, "page-background", false, true);
    OV_ASSERT_FATAL(ev_has_type(view, element));
    int32_t ancestor = prv_ancestor(view, element);
    d = prv_d(view, element);
    d->content = content;
    d->content_record = (uint64_t)content;
    d->background = bg == kSvgmlNone ? 0 : (uint64_t)bg;
    d->page_background = page == kSvgmlNone ? 0 : (uint64_t)page;
    d->ancestor = ancestor;
    d->group = 0;
    d->self = (uint64_t)element;
    d->closed = mode == 1 ? -height : height;
    if (mode == 2) d->flags |= kFromBottom;
    d->position = d->closed;
    prv_set_y(view, content, d->closed);
    return kGravuOk;
}

bool prv_check(svgml *view, int32_t element) {
    if (!sw_is_widget(view, element)) {
        ASSERT_Log(kOvGuiGlueAssertType, (const void *)PopupTrayWidget_Register, __FILE__, __LINE__,
                   __func__, "use or svg");
        return false;
    }
    // TrayData is laid straight over the data area, so the size has to match exactly.
    if (sw_data_size(view, element) != kTrayDataSize) {
        uint8_t expected[4];
        uint32_t size = kTrayDataSize;
        memcpy(expected, &size, 4);
        ASSERT_Log_Data(kOvGuiGlueAssertType, (const void *)PopupTrayWidget_Register, __FILE__,
                        __LINE__, __func__, "data-size", expected, 4);
        return false;
    }
    return true;
}

} // namespace

GRAVU_WIDGET(popup_tray_event) {
    if (!prv_check(view, element)) return kGravuInvalid;
    TrayData *d = prv_d(view, element);
    if (sw_first_pass(code, a3) && code != kEvUnload) {
        memset(d, 0, sizeof *d);
        d->ancestor = kSvgmlNone;
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    }
    bool pointer = code >= kEvMouseMove && code <= kEvLongPress;
    // Presses and moves from inside are gestures the tray follows (an inner tray's among them);
    // a click or long press that the content reports goes up to the application like its other
    // events.
    bool gesture = pointer && code != kEvClick && code != kEvLongPress;
    if (!gesture && sw_from_inside(view, source, element)) {
        // A size change inside the tray may come from the group, so the closed offset is fitted
        // again before the event goes up.
        if (code == kEvSetSize && d->self && d->group) prv_fit(view, element);
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    }
    if ((code == kEvLoad || code == kEvReload) && a3 == 2) {
        int status = prv_start(view, element);
        if (status != kGravuOk) return status;
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    }
    if (code == kEvSetMode) {
        ev_set_mode(view, element, (int32_t)a3);
        return prv_start(view, element);
    }
    if (!d->self) return default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (d->flags & kReporting) return kGravuOk;
    if (!d->content) return kGravuInvalid;
    switch (code) {
    case kEvTimer:
        // A timer left over from a travel that a drag ended does nothing.
        if (d->flags & kAnimating) prv_step(view, element, prv_now(view, time), false);
        return kGravuOk;
    case kEvSetPosition:
        // Accepted only between gestures; during a press the request is logged and still answered
        // with kGravuOk.
        if (d->flags & kPressed)
            ASSERT_Log(kOvGuiGlueAssertType, (const void *)PopupTrayWidget_Register, __FILE__,
                       __LINE__, __func__, "!pressed");
        else
            d->flags |= kDraggableMoving;
        return kGravuOk;
    case kEvSetState:
        return prv_settle(view, element, prv_now(view, time), (int32_t)a3,
                          a2 == (intptr_t)kEvUnset ? 0u : (uint32_t)a2);
    case kEvGetMode:
        if (a3) *(int32_t *)a3 = ev_mode(view, element);
        return kGravuOk;
    default:
        break;
    }
    if (pointer) {
        tray_mouse(view, element, nullptr, time, code, a1, a2, a3);
        return kGravuOk;
    }
    // Codes of this range that the switch has not taken belong to the content.
    if (code >= kEvSetSize && code <= kEvGetImage && code != kEvSetState)
        return send_event(view, element, d->content, time, code, a1, a2, a3);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int PopupTrayWidget_Register(GravuInstance *instance) {
    return sw_register_by_view(instance, "popup-tray", popup_tray_event);
}

int PopupTrayWidget_SetContent(svgml *view, int32_t tray, int32_t group) {
    if (!view || !prv_check(view, tray) || !sw_is_widget(view, group)) {
        ASSERT_Log(kOvGuiGlueAssertType, (const void *)PopupTrayWidget_Register, __FILE__, __LINE__,
                   __func__, "tray and group");
        return sw_fail(kGravuInvalid);
    }
    TrayData *d = prv_d(view, tray);
    // The tray has to be started first, since prv_start clears the group.
    if (!d->self) return sw_fail(kGravuInvalid);
    d->group = (uint64_t)group;
    prv_fit(view, tray);
    return kGravuOk;
}

int32_t PopupTrayWidget_GetVarValue(svgml *view, int32_t tray, const char *name) {
    OV_ASSERT_FATAL(view);
    if (!tray || !name) return kSvgmlNone;
    // A variable that is not found and one whose value is unset both give kSvgmlNone.
    int32_t var = find_element_in_subtree(view, tray, 0, kFindDescendants, kElemVar, name);
    uint8_t *rec = var != kSvgmlNone ? ev_record(view, var) : nullptr;
    return rec ? svgml_i32(rec, kPosVarValue) : kSvgmlNone;
}

// The baseview family: the scrolling list or pager with its items, headers, animated header,
// commands and background, moved by drags, flings and setvalue with spring motion and snapping.
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

constexpr int16_t kBaseviewDataSize = 128;
constexpr int16_t kItemDataSize = 4;

uint8_t *prv_checked_block(svgml *view, int32_t element, bool report) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element)) {
        if (report) widget_fail(kGravuInvalid);
        return nullptr;
    }
    int16_t size = svgml_i16(rec, kPosDataSize);
    if (size != kBaseviewDataSize) {
        if (report) {
            log_printf("baseview: expected data size %d, have %d", kBaseviewDataSize, size);
            widget_fail(kGravuInvalid);
        }
        return nullptr;
    }
    return rec + kPosDataBlock;
}

} // namespace

namespace {

// The baseview's state block (data-size 128), in this order.
struct BaseviewState {
    int32_t reserved[2];
    uint32_t flags;
    int32_t offset;
    int64_t animation_start;
    int32_t displacement;
    int32_t velocity;
    int32_t cached_count;
    int32_t cached_length;
    int16_t lower_bound;
    int16_t centring;
    int32_t range_min;
    int32_t range_start;
    int32_t press_x, press_y;
    int32_t pointer_x, pointer_y;
    int32_t anchor;
    int32_t anchor_fraction;
    int32_t anchor_position;
    int32_t value;
    int32_t selected;
    int32_t highlight_index;
    int32_t highlighted;
    int32_t armed_command;
    uint32_t types[5];
    uint8_t digits[8];
};
static_assert(sizeof(BaseviewState) == 128, "baseview state block");

enum : uint32_t {
    kBvHandling = 1u << 0,
    kBvPressed = 1u << 1,
    kBvCandidate = 1u << 2,
    kBvDragging = 1u << 3,
    kBvAnimating = 1u << 4,
    kBvSetvalueAnimation = 1u << 5,
    kBvDragArmed = 1u << 6,
    kBvLoading = 1u << 7,
    kBvPaused = 1u << 8,
    kBvIndicators = 1u << 12,
    kBvMoving = 1u << 13,
    kBvInitialPending = 1u << 20,
};

// Item data bits.
enum : uint32_t {
    kItemSelected = 1,
    kItemHighlighted = 2,
    kItemHorizontal = 8,
    kItemVertical = 16
};

// Slots of the mode digits kept in the block: digits 1 to 6, 8 and 9 from the right.
enum {
    kSlotCyclic = 0,
    kSlotAxis = 1,
    kSlotUnit = 2,
    kSlotSnap = 3,
    kSlotLower = 4,
    kSlotFocus = 5,
    kSlotFling = 6,
    kSlotEnds = 7,
};

constexpr int32_t kDragStart = 20;
constexpr int64_t kTickMs = 10;

bool prv_load(svgml *view, int32_t element, BaseviewState *s) {
    uint8_t *block = prv_checked_block(view, element, false);
    if (!block) return false;
    memcpy(s, block, sizeof *s);
    return true;
}

void prv_store(svgml *view, int32_t element, const BaseviewState &s) {
    uint8_t *block = prv_checked_block(view, element, false);
    if (block) memcpy(block, &s, sizeof s);
}

bool prv_vertical(const BaseviewState &s) {
    return s.digits[kSlotAxis] != 2;
}

bool prv_child_type(svgml *view, int32_t at, const char **out) {
    static const char *const kTypes[] = {"baseview-item", "baseview-header", "baseview-command",
                                         "baseview-background", "baseview-animated-header"};
    const char *type = ev_type_name(view, at);
    for (const char *t : kTypes) {
        if (strcmp(type, t) == 0) {
            if (out) *out = t;
            return true;
        }
    }
    return false;
}

// The items and headers of the baseview in document order (hidden ones too when asked).
std::vector<int32_t> prv_units(svgml *view, int32_t element, bool hidden) {
    std::vector<int32_t> out;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        const char *type = nullptr;
        if ((code == kElemSvg || code == kElemUse) && prv_child_type(view, at, &type)) {
            if ((hidden || ev_displayed(view, at)) &&
                (strcmp(type, "baseview-item") == 0 || strcmp(type, "baseview-header") == 0))
                out.push_back(at);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    return out;
}

int32_t prv_length(svgml *view, int32_t unit, bool vertical, int32_t viewport) {
    const uint8_t *rec = ev_record(view, unit);
    int32_t length = svgml_i32(rec, vertical ? kPosBoxHeight : kPosBoxWidth);
    if (length == kSvgmlNone) return 0;
    return (int16_t)(length & 0xffff) + ((length >> 16) & 0xfff) * viewport / 100;
}

int32_t prv_viewport(svgml *view, int32_t element, const BaseviewState &s) {
    int32_t w = 0, h = 0;
    get_element_size(view, element, &w, &h);
    return prv_vertical(s) ? h : w;
}

void prv_measure(svgml *view, int32_t element, BaseviewState &s, int32_t viewport,
                 std::vector<int32_t> &starts, std::vector<int32_t> &lengths) {
    std::vector<int32_t> units = prv_units(view, element, false);
    int32_t position = 0;
    for (int32_t u : units) {
        int32_t l = prv_length(view, u, prv_vertical(s), viewport);
        starts.push_back(position);
        lengths.push_back(l);
        position += l;
    }
    s.cached_count = (int32_t)units.size();
    s.cached_length = position;
    bool centred = s.digits[kSlotFocus] == 2;
    if (s.digits[kSlotLower] == 2 && !units.empty()) {
        int32_t lower = -starts.back();
        if (centred) lower += viewport / 2 - lengths.back() / 2;
        s.lower_bound = (int16_t)lower;
    } else {
        s.lower_bound = (int16_t)(viewport - position < 0 ? viewport - position : 0);
    }
    s.centring = (int16_t)(s.digits[kSlotLower] == 2 && centred && !units.empty()
                               ? viewport / 2 - lengths.front() / 2
                               : 0);
}

int32_t prv_limit(const BaseviewState &s, int32_t offset, int32_t viewport) {
    int ends = s.digits[kSlotEnds];
    if (s.digits[kSlotCyclic] == 2 || ends == 1) return offset;
    int32_t lower = s.lower_bound, upper = s.centring;
    if (ends == 2) return offset < lower ? lower : offset > upper ? upper : offset;
    if (ends == 3) return offset < lower ? lower : offset;
    if (ends == 4) return offset > upper ? upper : offset;
    // 5: elastic beyond either end.
    auto elastic = [&](int32_t x) {
        if (viewport <= 0) return 0;
        if (x > viewport) return viewport / 2;
        return x - x * x / (2 * viewport);
    };
    if (offset > upper) return upper + elastic(offset - upper);
    if (offset < lower) return lower - elastic(lower - offset);
    return offset;
}

// The index of the unit at the focus line for a content offset (and the target offset that puts
// it there), with a fling distance.
int32_t prv_snap(const BaseviewState &s, const std::vector<int32_t> &starts,
                 const std::vector<int32_t> &lengths, int32_t offset, int32_t fling,
                 int32_t viewport, int32_t *out_target) {
    if (starts.empty()) {
        *out_target = 0;
        return kSvgmlNone;
    }
    bool centred = s.digits[kSlotFocus] == 2;
    int32_t x = -offset;
    if (s.digits[kSlotFling] != 2) x -= fling;
    if (x < -s.centring) x = -s.centring;
    if (x > -s.lower_bound) x = -s.lower_bound;
    int32_t focus = centred ? x + viewport / 2 : x;
    size_t n = 0;
    while (n + 1 < starts.size() && starts[n] + lengths[n] <= focus) n++;
    if (s.digits[kSlotFling] == 2 && fling != 0) {
        if (fling < 0 && n + 1 < starts.size())
            n++;
        else if (fling > 0 && n > 0)
            n--;
    } else if (!centred && n + 1 < starts.size() && starts[n] + lengths[n] - x < x - starts[n]) {
        n++;
    }
    int32_t target = centred ? starts[n] + lengths[n] / 2 - viewport / 2 : starts[n];
    if (s.digits[kSlotSnap] != 2) target = x;
    if (target < -s.centring) target = -s.centring;
    if (target > -s.lower_bound) target = -s.lower_bound;
    *out_target = -target;
    return (int32_t)n;
}

void prv_indicators(svgml *view, int32_t element, const BaseviewState &s, int64_t time,
                    int32_t visual, int32_t viewport, intptr_t argument) {
    if (!(s.flags & kBvIndicators)) return;
    int32_t total = s.cached_length;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (is_scroll_indicator(view, at)) {
            send_setvalue_record(view, element, at, time, -visual,
                                 viewport < total ? viewport : total, total, argument);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
}

void prv_select(svgml *view, int32_t element, BaseviewState &s, int64_t time, int32_t index,
                const std::vector<int32_t> &units) {
    if (index == kSvgmlNone || index >= (int32_t)units.size()) return;
    int32_t item = units[(size_t)index];
    if (item == s.selected && index == s.value) return;
    if (ev_in_view(view, s.selected) && s.selected != item) {
        uint8_t *rec = ev_record(view, s.selected);
        svgml_set_u32(rec, kPosDataBlock, svgml_u32(rec, kPosDataBlock) & ~kItemSelected);
        send_event(view, element, s.selected, time, kEvUnselect, 0, 0, 0);
    }
    uint8_t *rec = ev_record(view, item);
    uint32_t bits = svgml_u32(rec, kPosDataBlock);
    if (bits == kSvgmlUnset32) bits = 0;
    svgml_set_u32(rec, kPosDataBlock, bits | kItemSelected);
    if (s.selected != item) send_event(view, element, item, time, kEvSelect, 0, 0, 0);
    s.selected = item;
    if (index != s.value) {
        s.value = index;
        ev_set_value(view, element, index);
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSelect, 0, 0,
                   index);
    }
}

// Places the units and tells the indicators; with `select`, the unit at the focus line becomes
// the selected one.
void prv_layout(svgml *view, int32_t element, BaseviewState &s, int64_t time, bool select,
                bool advance_spring, intptr_t argument) {
    int32_t viewport = prv_viewport(view, element, s);
    std::vector<int32_t> starts, lengths;
    prv_measure(view, element, s, viewport, starts, lengths);
    // The spring runs from its start values; its displacement now is added when drawing.
    int32_t current = s.displacement;
    if ((s.flags & kBvAnimating) && !(s.flags & kBvPaused)) {
        int32_t p = 0, v = 0;
        spring_step(&p, &v, s.displacement, s.velocity, time - s.animation_start);
        if (s.digits[kSlotFling] == 2 && s.displacement && ((p < 0) != (s.displacement < 0)))
            p = v = 0;
        current = p;
        if (advance_spring && p == 0 && v == 0) {
            s.displacement = s.velocity = 0;
            s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
        }
    }
    int32_t visual = s.offset + current;
    if (s.flags & kBvPressed) {
        int32_t drag = prv_vertical(s) ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
        if (s.flags & kBvDragging) visual += drag;
    }
    visual = prv_limit(s, visual, viewport);
    std::vector<int32_t> units = prv_units(view, element, false);
    bool vertical = prv_vertical(s);
    int32_t position = visual;
    for (size_t i = 0; i < units.size(); i++) {
        uint8_t *rec = ev_record(view, units[i]);
        int32_t clamped = position < -32767 ? -32767 : position > 32767 ? 32767 : position;
        svgml_set_u32(rec, vertical ? kPosBoxY : kPosBoxX, (uint32_t)(uint16_t)(int16_t)clamped);
        position += lengths[i];
    }
    if (select && !(s.flags & (kBvAnimating | kBvDragging))) {
        int32_t target = 0;
        int32_t index = prv_snap(s, starts, lengths, visual, 0, viewport, &target);
        prv_select(view, element, s, time, index, units);
    }
    prv_indicators(view, element, s, time, visual, viewport, argument);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

void prv_start_spring(svgml *view, int32_t element, BaseviewState &s, int64_t time) {
    if (s.displacement == 0 && s.velocity == 0) return;
    s.animation_start = time;
    s.flags |= kBvAnimating;
    set_element_timer(view, element, kTickMs, 0);
}

int prv_pointer(svgml *view, int32_t element, void *, int64_t time, int32_t code, intptr_t x,
                intptr_t y, intptr_t a3);

// The spring's displacement at the time (its start value while paused or at rest).
int32_t prv_current(const BaseviewState &s, int64_t time) {
    if (!(s.flags & kBvAnimating) || (s.flags & kBvPaused)) return s.displacement;
    int32_t p = 0, v = 0;
    spring_step(&p, &v, s.displacement, s.velocity, time - s.animation_start);
    return p;
}

void prv_release(svgml *view, int32_t element, BaseviewState &s, int64_t time) {
    bool dragging = (s.flags & kBvDragging) != 0;
    s.flags &= ~(kBvPressed | kBvCandidate | kBvDragging);
    int32_t drag = prv_vertical(s) ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
    int32_t velocity = 0;
    if (dragging) {
        int32_t vx = 0, vy = 0;
        get_pointer_velocity(view, &vx, &vy);
        velocity = prv_vertical(s) ? vy : vx;
        pop_event_grab(view, element);
    }
    int32_t distance = drag < 0 ? -drag : drag;
    if (!dragging || distance < kDragStart) {
        // A tap: a moving list caught and released stops.
        velocity = 0;
        if (dragging) drag = 0;
        if (!dragging) drag = 0;
        s.displacement = s.velocity = 0;
        s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
    }
    int32_t viewport = prv_viewport(view, element, s);
    std::vector<int32_t> starts, lengths;
    prv_measure(view, element, s, viewport, starts, lengths);
    int32_t old = s.offset + drag;
    int32_t shown = old + prv_current(s, time);
    int32_t target = old;
    int32_t index = prv_snap(s, starts, lengths, old, scale_by_0217(velocity), viewport, &target);
    if (drag != 0 || velocity != 0) {
        s.offset = target;
        // The content stays where it is drawn and the spring carries it to the target.
        s.displacement = shown - target;
        s.velocity = velocity;
        prv_start_spring(view, element, s, time);
    } else {
        s.offset = prv_limit(s, s.offset, viewport);
    }
    std::vector<int32_t> units = prv_units(view, element, false);
    prv_select(view, element, s, time, index, units);
    prv_layout(view, element, s, time, false, false, 0);
}

int prv_pointer(svgml *view, int32_t element, void *, int64_t time, int32_t code, intptr_t x,
                intptr_t y, intptr_t a3) {
    BaseviewState s;
    if (!prv_load(view, element, &s)) return kGravuInvalid;
    if ((s.flags & (kBvPaused | kBvHandling))) return kGravuOk;
    s.flags |= kBvHandling;
    prv_store(view, element, s);
    bool vertical = prv_vertical(s);
    if (code == kEvMouseDown || code == kEvContextMenu) {
        s.flags |= kBvPressed;
        s.flags &= ~kBvDragArmed;
        s.press_x = s.pointer_x = (int32_t)x;
        s.press_y = s.pointer_y = (int32_t)y;
        if (!(s.flags & kBvAnimating)) {
            s.flags |= kBvCandidate;
        } else if (!(s.flags & kBvDragging)) {
            // Catching a moving list: it stops under the finger.
            s.offset += prv_current(s, time);
            s.displacement = s.velocity = 0;
            s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
            s.flags |= kBvDragging;
            cancel_pointer_press(view);
            cancel_longpress(view->instance);
            push_event_grab(view, element, nullptr, prv_pointer);
        }
        prv_layout(view, element, s, time, false, false, 0);
    } else if (code == kEvMouseMove && (s.flags & kBvPressed)) {
        s.pointer_x = (int32_t)x;
        s.pointer_y = (int32_t)y;
        int32_t along = vertical ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
        int32_t across = vertical ? s.pointer_x - s.press_x : s.pointer_y - s.press_y;
        int32_t a = along < 0 ? -along : along, c = across < 0 ? -across : across;
        if (s.flags & kBvCandidate) {
            if (c > kDragStart && c > a) {
                s.flags &= ~(kBvCandidate | kBvPressed);
            } else if (a > kDragStart) {
                s.flags = (s.flags & ~kBvCandidate) | kBvDragging;
                // The origin moves toward the pointer so that the content does not jump.
                int32_t shift = along > 0 ? kDragStart : -kDragStart;
                if (vertical)
                    s.press_y += shift;
                else
                    s.press_x += shift;
                cancel_pointer_press(view);
                cancel_longpress(view->instance);
                push_event_grab(view, element, nullptr, prv_pointer);
            }
        }
        if (s.flags & kBvDragging) prv_layout(view, element, s, time, false, false, 0);
    } else if ((code == kEvMouseUp || code == kEvLongPress) && (s.flags & kBvPressed)) {
        if (a3 != (intptr_t)kEvUnset) {
            s.pointer_x = (int32_t)x;
            s.pointer_y = (int32_t)y;
        } else {
            s.pointer_x = s.press_x;
            s.pointer_y = s.press_y;
        }
        if (code == kEvMouseUp || a3 == kPhaseLongRelease) prv_release(view, element, s, time);
    }
    s.flags &= ~kBvHandling;
    prv_store(view, element, s);
    return kGravuOk;
}

int prv_scroll_to(svgml *view, int32_t element, BaseviewState &s, int64_t time, intptr_t index,
                  intptr_t flags) {
    if (s.flags & kBvPaused) return kGravuOk;
    int32_t viewport = prv_viewport(view, element, s);
    std::vector<int32_t> starts, lengths;
    prv_measure(view, element, s, viewport, starts, lengths);
    std::vector<int32_t> units = prv_units(view, element, false);
    if (index == (intptr_t)kEvUnset || index == kSvgmlNone) {
        if (ev_in_view(view, s.selected))
            send_event(view, element, s.selected, time, kEvUnselect, 0, flags, 0);
        s.value = s.selected = kSvgmlNone;
        ev_set_value(view, element, kSvgmlNone);
        return kGravuOk;
    }
    if (units.empty()) return kGravuOk;
    int32_t n = (int32_t)index;
    if (s.digits[kSlotCyclic] == 2)
        n = ((n % (int32_t)units.size()) + (int32_t)units.size()) % (int32_t)units.size();
    if (n < 0) n = 0;
    if (n >= (int32_t)units.size()) n = (int32_t)units.size() - 1;
    bool centred = s.digits[kSlotFocus] == 2;
    int32_t target = centred ? starts[n] + lengths[n] / 2 - viewport / 2 : starts[n];
    if (target < -s.centring) target = -s.centring;
    if (target > -s.lower_bound) target = -s.lower_bound;
    prv_select(view, element, s, time, n, units);
    if (s.flags & kBvPressed) return kGravuOk;
    int32_t previous = s.offset + prv_current(s, time);
    s.offset = -target;
    if (flags != (intptr_t)kEvUnset && (flags & 2)) {
        s.displacement = s.velocity = 0;
        s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
    } else {
        s.displacement = previous - s.offset;
        if (s.displacement || s.velocity) {
            s.flags |= kBvSetvalueAnimation;
            prv_start_spring(view, element, s, time);
        }
    }
    prv_layout(view, element, s, time, false, false, flags);
    return kGravuOk;
}

int prv_first_load(svgml *view, int32_t element, BaseviewState &s) {
    s.flags |= kBvLoading;
    int32_t mode = ev_mode(view, element);
    if (mode == kSvgmlNone) mode = 0;
    for (int d = 1; d <= 9; d++) {
        int digit = (mode / (int32_t[]){1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                        100000000}[d - 1]) %
                    10;
        if (d == 7) {
            if (digit != 0)
                log_printf("baseview: highlight mode (digit 7 from the right) is deprecated, "
                           "consider setting to '0' in 'mode' attribute");
            continue;
        }
        if (digit == 0) digit = 1;
        int slot = d < 7 ? d - 1 : d - 2;
        int limit = d == 9 ? 5 : 2;
        if (digit > limit) return widget_fail(kGravuInvalid);
        s.digits[slot] = (uint8_t)digit;
    }
    std::vector<int32_t> units = prv_units(view, element, true);
    for (int32_t u : units) {
        uint8_t *rec = ev_record(view, u);
        if (svgml_i16(rec, kPosDataSize) != kItemDataSize) {
            log_printf("baseview: expected item/header data size %d, have %d", kItemDataSize,
                       svgml_i16(rec, kPosDataSize));
            return widget_fail(kGravuInvalid);
        }
        uint32_t bits = svgml_u32(rec, kPosDataBlock);
        if (bits == kSvgmlUnset32) bits = 0;
        bits &= ~(kItemHorizontal | kItemVertical);
        bits |= prv_vertical(s) ? kItemVertical : kItemHorizontal;
        svgml_set_u32(rec, kPosDataBlock, bits);
    }
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        if (is_scroll_indicator(view, at)) s.flags |= kBvIndicators;
    }
    return kGravuOk;
}

} // namespace

GRAVU_WIDGET(baseview_event) {
    if (!prv_checked_block(view, element, true)) return kGravuInvalid;
    BaseviewState s;
    prv_load(view, element, &s);
    if (s.flags == kSvgmlUnset32) {
        memset(&s, 0, sizeof s);
        s.flags = kBvDragArmed | kBvInitialPending;
        s.reserved[0] = s.anchor = s.value = s.selected = s.highlighted = s.armed_command =
            kSvgmlNone;
        s.cached_count = kSvgmlNone;
        for (uint8_t &d : s.digits) d = 1;
        if (ev_value(view, element) == kSvgmlNone) ev_set_value(view, element, 0);
        prv_store(view, element, s);
    }
    if (code == kEvSetSize || (code >= kEvAnimationStart && code <= kEvAnimationIteration)) {
        if (!(s.flags & kBvLoading)) {
            prv_layout(view, element, s, time, false, false, 3);
            prv_store(view, element, s);
        }
    }
    if (source_inside(view, source, element) || source == element)
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    int status = kGravuOk;
    switch (code) {
    case kEvLoad:
        if (a3 == 1) {
            status = prv_first_load(view, element, s);
            prv_store(view, element, s);
            if (status != 0) return status;
            return default_widget_event(view, source, element, time, code, a1, a2, a3);
        }
        if (a3 == 2) {
            s.flags &= ~kBvLoading;
            std::vector<int32_t> units = prv_units(view, element, true);
            for (int32_t u : units) {
                uint32_t bits = svgml_u32(ev_record(view, u), kPosDataBlock);
                if ((bits & kItemSelected) && !ev_in_view(view, s.selected)) s.selected = u;
            }
            if (s.flags & kBvInitialPending) {
                s.flags &= ~kBvInitialPending;
                int32_t value = ev_value(view, element);
                prv_scroll_to(view, element, s, time, value == kSvgmlNone ? 0 : value, 3);
            }
            prv_layout(view, element, s, time, false, false, 3);
            prv_store(view, element, s);
        }
        break;
    case kEvUnload:
        s.anchor = s.selected = s.highlighted = s.armed_command = kSvgmlNone;
        prv_store(view, element, s);
        break;
    case kEvMouseMove:
    case kEvMouseDown:
    case kEvMouseUp:
    case kEvMouseOver:
    case kEvMouseOut:
    case kEvClick:
    case kEvLongPress:
    case kEvContextMenu:
        prv_pointer(view, element, nullptr, time, code, a1, a2, a3);
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    case kEvEnable:
        if (s.flags & kBvPaused) {
            s.flags &= ~kBvPaused;
            s.animation_start = time - s.animation_start;
            prv_store(view, element, s);
            if (s.flags & kBvPressed)
                prv_pointer(view, element, nullptr, time, kEvMouseUp, s.pointer_x, s.pointer_y,
                            kPhasePressed);
        }
        break;
    case kEvDisable:
        if (!(s.flags & kBvPaused)) {
            s.flags |= kBvPaused;
            s.animation_start = time - s.animation_start;
            prv_store(view, element, s);
        }
        break;
    case kEvTimer:
        if (s.flags & kBvAnimating) {
            prv_layout(view, element, s, time, false, true, 0);
            if (s.flags & kBvAnimating) {
                int64_t delay = time + kTickMs - event_time_now(view->instance);
                set_element_timer(view, element, delay < 0 ? 0 : delay, 0);
            } else {
                prv_layout(view, element, s, time, true, false, 0);
            }
            prv_store(view, element, s);
        }
        return kGravuOk;
    case kEvSetValue:
        status = prv_scroll_to(view, element, s, time, a3, a2);
        prv_store(view, element, s);
        return status;
    case kEvGetValue:
        if (a3) *(int32_t *)a3 = s.value;
        return kGravuOk;
    default:
        break;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(baseview_item_event) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element) || svgml_i16(rec, kPosDataSize) != kItemDataSize) {
        log_printf("baseview: expected item/header data size %d, have %d", kItemDataSize,
                   rec ? svgml_i16(rec, kPosDataSize) : 0);
        return widget_fail(kGravuInvalid);
    }
    if (source_inside(view, source, element) || source == element)
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    }
    if (code == kEvSetValue) ev_set_value(view, element, (int32_t)a3);
    int status = default_widget_event(view, source, element, time, code, a1, a2, a3);
    if (code == kEvSetState)
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    return status;
}

GRAVU_WIDGET(baseview_animated_header_event) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element) || svgml_i16(rec, kPosDataSize) != kItemDataSize) {
        log_printf("baseview-animated-header: expected data size %d, have %d", kItemDataSize,
                   rec ? svgml_i16(rec, kPosDataSize) : 0);
        return widget_fail(kGravuInvalid);
    }
    if (code == kEvLoad && a3 == 1) {
        svgml_set_u32(rec, kPosDataBlock, 2);
        return kGravuOk;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int gravuIsBaseviewIdle(svgml *view, int32_t element) {
    uint8_t *block = prv_checked_block(view, element, true);
    if (!block || strcmp(ev_type_name(view, element), "baseview") != 0) return kGravuInvalid;
    uint32_t flags = svgml_u32(block, 8);
    if (flags == kSvgmlUnset32) return 1;
    return (flags & (kBvDragging | kBvAnimating | kBvSetvalueAnimation)) == 0 ? 1 : 0;
}

int gravuBaseviewStartDrag(svgml *view, int32_t element, int32_t x, int32_t y) {
    BaseviewState s;
    if (!prv_checked_block(view, element, true) || !prv_load(view, element, &s))
        return kGravuInvalid;
    cancel_pointer_press(view);
    cancel_longpress(view->instance);
    if (push_event_grab(view, element, nullptr, prv_pointer) != 0) return kGravuInvalid;
    s.flags = (s.flags | kBvPressed | kBvDragging) & ~(kBvCandidate | kBvDragArmed);
    s.press_x = s.pointer_x = x;
    s.press_y = s.pointer_y = y;
    prv_store(view, element, s);
    return kGravuOk;
}

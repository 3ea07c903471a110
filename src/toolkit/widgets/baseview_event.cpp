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

// Finds the baseview's state inside the element's record. It gives null when there is no record,
// when the element is not a container, or when its data size is not 128. With `report` the failure
// is also raised through widget_fail; prv_load and prv_store pass false and just do nothing.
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
    // These eight bytes place `flags` at byte 8 of the block, where gravuIsBaseviewIdle reads it
    // without copying the struct.
    int32_t reserved[2];
    uint32_t flags;
    // The resting place of the content along the axis. Scrolling forward makes it more negative,
    // so the content position at the viewport start is -offset. A running drag or spring is added
    // when drawing and is not included here.
    int32_t offset;
    // The time the spring started. While kBvPaused is set it holds the time already elapsed
    // instead, see kEvDisable and kEvEnable.
    int64_t animation_start;
    // The spring's start values, not its present ones: prv_layout and prv_current work out the
    // present displacement from these and the elapsed time.
    int32_t displacement;
    int32_t velocity;
    // Number of units found by the last prv_measure; with paging on it counts pages, not items.
    int32_t cached_count;
    int32_t cached_length;
    // The smallest and the largest resting offset, both set by prv_measure. They bound the offset
    // only where the list is not cyclic.
    int16_t lower_bound;
    int16_t centring;
    // Index of the unit the indicators count from, or kSvgmlNone; `range_start` is that unit's
    // content position, refreshed on each layout.
    int32_t range_min;
    int32_t range_start;
    // The drag distance is pointer minus press. The press point is moved when a drag begins, so it
    // need not be where the finger went down.
    int32_t press_x, press_y;
    int32_t pointer_x, pointer_y;
    int32_t anchor;
    int32_t anchor_fraction;
    int32_t anchor_position;
    // `value` is a unit index and `selected` the element there. With paging on the unit has no
    // element, so `selected` is kSvgmlNone while `value` still holds the page number. The
    // highlight pair below works the same way.
    int32_t value;
    int32_t selected;
    int32_t highlight_index;
    int32_t highlighted;
    int32_t armed_command;
    uint32_t types[5];
    // Each slot holds 1 or 2, the last one 1 to 5. A missing or zero digit is stored as 1, so the
    // code can test for the special choices alone.
    uint8_t digits[8];
};
// prv_load and prv_store copy the whole struct to and from the block, so its size must equal
// kBaseviewDataSize. Adding a field means taking the room from another one.
static_assert(sizeof(BaseviewState) == 128, "baseview state block");

constexpr char kRangeMinName[] = "scroll-indicator-range-min";

enum : uint32_t {
    // Set in the stored block while prv_pointer works, so that a nested call for the same element
    // returns at once.
    kBvHandling = 1u << 0,
    kBvPressed = 1u << 1,
    // A press that may still turn into a drag. It ends as a drag, as a movement across the axis,
    // or at the release.
    kBvCandidate = 1u << 2,
    kBvDragging = 1u << 3,
    kBvAnimating = 1u << 4,
    kBvSetvalueAnimation = 1u << 5,
    kBvDragArmed = 1u << 6,
    // Set between the two load phases. Size and animation events cause no layout during that time.
    kBvLoading = 1u << 7,
    kBvPaused = 1u << 8,
    kBvIndicators = 1u << 12,
    kBvMoving = 1u << 13,
    kBvIndicatorsShown = 1u << 14,
    kBvInIndicatorRange = 1u << 15,
    // Set by prv_place when an animated header has news to tell, and cleared by
    // prv_animated_headers, which sends it.
    kBvHeaderChanged = 1u << 16,
    kBvInitialPending = 1u << 20,
};

// Item data bits.
enum : uint32_t {
    kItemSelected = 1,
    kItemHighlighted = 2,
    kItemAnchor = 4,
    kItemHorizontal = 8,
    kItemVertical = 16,
    kItemSetvalueAnchor = 32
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

// Movement must exceed this distance, so 20 is still a press and 21 a drag. prv_release uses the
// same number: a drag that ends less than 20 from its origin counts as a tap.
constexpr int32_t kDragStart = 20;
constexpr int64_t kTickMs = 10;

// Copies the block out. Changes to the copy are lost unless the caller ends with prv_store, and a
// second copy loaded meanwhile does not see them.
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

// Vertical is the default: digit 1 and a slot that is still 0 both count as vertical.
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

// The baseview's children of the five child types in document order (hidden ones too when
// asked); with `kinds_mask` only those whose kind bit is set.
enum ChildKind {
    kKindItem = 1,
    kKindHeader = 2,
    kKindAnimatedHeader = 4,
    kKindOther = 8,
    kKindBackground = 16
};

// Gives 0 for an element that is not one of the five child types; a command falls under
// kKindOther.
int prv_kind(svgml *view, int32_t at) {
    const char *type = nullptr;
    if (!prv_child_type(view, at, &type)) return 0;
    if (strcmp(type, "baseview-item") == 0) return kKindItem;
    if (strcmp(type, "baseview-header") == 0) return kKindHeader;
    if (strcmp(type, "baseview-animated-header") == 0) return kKindAnimatedHeader;
    if (strcmp(type, "baseview-background") == 0) return kKindBackground;
    return kKindOther;
}

// Walks the subtree in document order. Elements that are not child types are entered, so items
// inside a plain group are found. A child type is skipped over as a whole, even when filtered out,
// so an item's own content does not add units.
std::vector<int32_t> prv_children(svgml *view, int32_t element, bool hidden, int kinds_mask) {
    std::vector<int32_t> out;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        GravuElementCode code = ev_code(view, at);
        int kind = (code == kElemSvg || code == kElemUse) ? prv_kind(view, at) : 0;
        if (kind) {
            if ((hidden || ev_displayed(view, at)) && (kind & kinds_mask)) out.push_back(at);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
    return out;
}

// The items and headers of the baseview in document order (hidden ones too when asked).
std::vector<int32_t> prv_units(svgml *view, int32_t element, bool hidden) {
    return prv_children(view, element, hidden, kKindItem | kKindHeader);
}

int32_t prv_length(svgml *view, int32_t unit, bool vertical, int32_t viewport) {
    const uint8_t *rec = ev_record(view, unit);
    int32_t length = svgml_i32(rec, vertical ? kPosBoxHeight : kPosBoxWidth);
    if (length == kSvgmlNone) return 0;
    // The low 16 bits are a signed fixed length and bits 16 to 27 a percentage of the viewport.
    // For example 0x0032000A in a viewport of 400 gives 10 + 50 * 400 / 100 = 210.
    return (int16_t)(length & 0xffff) + ((length >> 16) & 0xfff) * viewport / 100;
}

int32_t prv_viewport(svgml *view, int32_t element, const BaseviewState &s) {
    int32_t w = 0, h = 0;
    get_element_size(view, element, &w, &h);
    return prv_vertical(s) ? h : w;
}

// An item's own mode: ones digit 1 normal, 2 zero length, 3 zero length ending at its place,
// 4 never the anchor; a ones digit above 4 counts as 1.
int32_t prv_item_mode(svgml *view, int32_t item) {
    int32_t mode = ev_mode(view, item);
    if (mode == kSvgmlNone || mode < 0) return 1;
    // The ones digit alone decides here; the tens digit is read by prv_snap. Mode 23 is therefore
    // a zero-length item ending at its place, with free scrolling.
    int32_t ones = mode % 10;
    return ones == 0 || ones > 4 ? 1 : ones;
}

// The measured units: items and headers with their content positions, lengths and the length
// of the last header before each item (so that snapping leaves room for a sticky header).
struct Units {
    // Parallel lists: one index describes one unit in all of them, so every push must go to each
    // list. For pages the element is kSvgmlNone and the lead 0.
    std::vector<int32_t> elements, starts, lengths, lead;
    std::vector<bool> header;
    size_t size() const { return elements.size(); }
};

// One unit of the snap walk: its index, start (less the header room) and length.
struct Unit {
    int32_t index, start, length, element;
};

// Pages of one viewport length built over the units: a header that starts and ends inside a
// page shortens it, and a unit that would cross a page's end ends the page where it starts.
void prv_pages(const Units &items, int32_t viewport, int32_t total, Units &pages) {
    int32_t start = 0;
    size_t next = 0;
    // Runs at least once, so empty content still gives one page and later code finds a unit 0.
    while (start < total || pages.size() == 0) {
        int32_t end = start + (viewport > 0 ? viewport : total);
        for (size_t i = next; i < items.size(); i++) {
            int32_t us = items.starts[i], ue = us + items.lengths[i];
            // This unit began on an earlier page and runs on into this one, so it must not end the
            // page.
            if (us < start) continue;
            if (us >= end) break;
            // A header takes its length from the page's room. With a viewport of 400, a header of
            // 40 at 0 and items of 120 at 40, 160 and 280, the end drops to 360; the last item
            // would reach 400, so the page ends at 280.
            if (items.header[i] && ue <= end) {
                end -= items.lengths[i];
                if (end <= us) {
                    end = us;
                    break;
                }
            } else if (ue > end && us > start) {
                end = us;
                break;
            }
        }
        // Each page must move forward or the outer loop would not end. This also catches a
        // viewport of zero.
        if (end <= start) end = start + (viewport > 0 ? viewport : 1);
        pages.elements.push_back(kSvgmlNone);
        pages.starts.push_back(start);
        pages.lengths.push_back(end - start);
        pages.lead.push_back(0);
        pages.header.push_back(false);
        while (next < items.size() && items.starts[next] < end) next++;
        start = end;
        if (total <= 0) break;
    }
}

// Lays the displayed units end to end and refreshes cached_length, cached_count, lower_bound and
// centring. It has to run before prv_cyclic, prv_wrap, prv_limit and prv_snap, which read those
// fields, whenever the children or the viewport may have changed.
void prv_measure(svgml *view, int32_t element, BaseviewState &s, int32_t viewport, Units &u) {
    std::vector<int32_t> units = prv_units(view, element, false);
    bool vertical = prv_vertical(s);
    int32_t position = 0, header_length = 0;
    Units items;
    for (int32_t e : units) {
        bool header = prv_kind(view, e) == kKindHeader;
        int32_t mode = header ? 1 : prv_item_mode(view, e);
        // Items of mode 2 and 3 are drawn but take no room, so the next unit starts at the same
        // content position.
        int32_t l = (mode == 2 || mode == 3) ? 0 : prv_length(view, e, vertical, viewport);
        if (header) header_length = l;
        items.elements.push_back(e);
        items.starts.push_back(position);
        items.lengths.push_back(l);
        items.lead.push_back(header ? 0 : header_length);
        items.header.push_back(header);
        position += l;
    }
    // Taken from the items even when pages are built, so wrapping and bounds go by the real
    // content length.
    s.cached_length = position;
    if (s.digits[kSlotUnit] == 2)
        prv_pages(items, viewport, position, u);
    else
        u = items;
    s.cached_count = (int32_t)u.size();
    bool centred = s.digits[kSlotFocus] == 2;
    // With this digit the last unit may travel to the focus line instead of stopping at the
    // viewport end. Five units of 100 in a viewport of 300 give -200 normally, -400 here, and -400
    // + 150 - 50 = -300 when centred.
    if (s.digits[kSlotLower] == 2 && u.size()) {
        int32_t lower = -u.starts.back();
        if (centred) lower += viewport / 2 - u.lengths.back() / 2;
        s.lower_bound = (int16_t)lower;
    } else {
        s.lower_bound = (int16_t)(viewport - position < 0 ? viewport - position : 0);
    }
    // The offset that puts the middle of the first unit on the middle of the viewport. In the
    // example of five units of 100 in 300 it is 150 - 50 = 100, and it is 0 without centring.
    s.centring = (int16_t)(s.digits[kSlotLower] == 2 && centred && u.size()
                               ? viewport / 2 - u.lengths.front() / 2
                               : 0);
}

// The length test matters: prv_wrap and prv_snap divide by the length, so an empty list must not
// count as cyclic.
bool prv_cyclic(const BaseviewState &s) {
    return s.digits[kSlotCyclic] == 2 && s.cached_length > 0;
}

// A cyclic offset brought into (-content length, 0].
int32_t prv_wrap(const BaseviewState &s, int32_t offset) {
    if (!prv_cyclic(s)) return offset;
    int32_t length = s.cached_length;
    // The remainder keeps the sign of the offset. With a length of 500, an offset of 120 becomes
    // -380, -620 becomes -120, and -500 becomes 0.
    int32_t r = offset % length;
    if (r > 0) r -= length;
    return r;
}

// Limits the offset used for drawing, not the stored one. Digit 1 leaves it free, 2 stops at both
// ends, 3 at the content end alone and 4 at the content start alone.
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
        // The pull weakens with distance. In a viewport of 400, pulling 100 past the end shows 100
        // - 12 = 88, and pulling 400 shows 200, which meets the fixed half viewport used beyond
        // that.
        return x - x * x / (2 * viewport);
    };
    if (offset > upper) return upper + elastic(offset - upper);
    if (offset < lower) return lower - elastic(lower - offset);
    return offset;
}

// The unit at a content position: the first item whose end less the room of its header lies
// beyond it, or a header starting exactly there that is the current value; past the end the
// last one.
size_t prv_locate(const Units &u, int32_t position, int32_t value) {
    size_t n = 0;
    // The loop stops before the last unit, which is the answer when nothing else fits. An item
    // hidden behind its sticky header counts as passed: with a header of 40 and an item from 40 to
    // 140, position 100 already belongs to the next unit.
    for (; n + 1 < u.size(); n++) {
        if (u.header[n]) {
            if (u.starts[n] == position && (int32_t)n == value) break;
        } else if (u.starts[n] + u.lengths[n] - u.lead[n] > position) {
            break;
        }
    }
    return n;
}

// The index of the unit at the focus line for a content offset (and the target offset that puts
// it there), with a fling distance.
int32_t prv_snap(svgml *view, const BaseviewState &s, const Units &u, int32_t offset, int32_t fling,
                 int32_t viewport, int32_t *out_target) {
    // The unit lists are indexed below without further tests, so an empty list has to leave here.
    if (!u.size()) {
        *out_target = 0;
        return kSvgmlNone;
    }
    bool centred = s.digits[kSlotFocus] == 2;
    bool cyclic = prv_cyclic(s);
    int32_t length = s.cached_length;
    int32_t x = -offset;
    // A fling is positive when the content moves back toward its start, hence the minus. With
    // fling digit 2 it is left out here and decides about a step to a neighbour further down.
    if (s.digits[kSlotFling] != 2) x -= fling;
    int32_t base = 0;
    if (cyclic) {
        int32_t low = -s.centring;
        // Division that rounds down, so that x lands in the turn beginning at `low`. With a length
        // of 500 and x at -120, the quotient 0 is lowered to -1, the base is -500 and x becomes
        // 380.
        int32_t turns = (x - low) / length - ((x - low) % length < 0 ? 1 : 0);
        base = turns * length;
        x -= base;
    } else {
        if (x < -s.centring) x = -s.centring;
        if (x > -s.lower_bound) x = -s.lower_bound;
    }
    bool snapping = s.digits[kSlotSnap] == 2;
    int32_t focus = centred ? x + viewport / 2 : x;
    if (cyclic && focus >= length) {
        // The focus lies in the next turn of the content.
        focus -= length;
        x -= length;
        base += length;
    }
    size_t n = prv_locate(u, focus, s.value);
    // A page has no element, so this test passes over pages and the list's own snap digit holds
    // for them.
    if (ev_in_view(view, u.elements[n])) {
        // The unit's own mode may force free scrolling (tens digit 2) or snapping (3).
        int32_t tens = (ev_mode(view, u.elements[n]) / 10) % 10;
        if (tens == 2) snapping = false;
        if (tens == 3) snapping = true;
    }
    // Aiming at the start less the header room lets an item come to rest just below its sticky
    // header instead of behind it.
    auto start = [&](size_t i) { return u.starts[i] - u.lead[i]; };
    size_t last = u.size() - 1;
    bool can_next = n < last || cyclic;
    bool can_prev = n > 0 || cyclic;
    // Moves one unit on. Going past either end of a cyclic list changes the base by a whole turn,
    // so the target continues in the same direction instead of running back through the content.
    auto step = [&](int direction) {
        if (direction > 0) {
            if (n < last) {
                n++;
            } else {
                n = 0;
                base += length;
            }
        } else if (n > 0) {
            n--;
        } else {
            n = last;
            base -= length;
        }
    };
    if (!centred) {
        // The fling counts toward the next unit only where it was not already taken into x.
        // A backward fling needs no step of its own: a unit dragged back past its start
        // already has the previous unit at the focus line, and stepping again would skip it.
        int32_t g = s.digits[kSlotFling] == 2 ? fling : 0;
        // Steps on when less of the unit remains than has been passed. For a unit from 0 to 100, x
        // = 60 leaves 40 and goes to the next unit, while x = 50 stays. A forward fling of -30
        // already moves on at x = 30, since 70 - 30 is less than 30 + 30.
        if (can_next && start(n) + u.lengths[n] - x + g < x - g - start(n)) step(1);
    } else if (s.digits[kSlotFling] == 2 && fling != 0) {
        // In this mode a fling moves one unit, however strong it was.
        if (fling < 0 && can_next)
            step(1);
        else if (fling > 0 && can_prev)
            step(-1);
    }
    int32_t target = base + x;
    if (snapping)
        target = centred ? base + start(n) + u.lengths[n] / 2 - viewport / 2 : base + start(n);
    if (!cyclic) {
        // Snapping may have chosen a unit near the end that cannot reach the focus line, so the
        // bounds are applied again after it.
        if (target < -s.centring) target = -s.centring;
        if (target > -s.lower_bound) target = -s.lower_bound;
    }
    *out_target = -target;
    // The index lies within the unit list even for a cyclic list; the turns are carried by the
    // target alone.
    return (int32_t)n;
}

// Calls the function with every scroll indicator among the baseview's children.
template <typename Each> void prv_each_indicator(svgml *view, int32_t element, Each each) {
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (is_scroll_indicator(view, at)) {
            each(at);
            at = ev_subtree_end(view, at);
            continue;
        }
        at = ev_next(view, at, false);
    }
}

// The indicators are shown while the list moves and hidden once it stops, and only past the
// range start (the item named by "scroll-indicator-range-min"); each hears where the list is,
// counted from the range start.
void prv_indicators(svgml *view, int32_t element, BaseviewState &s, int64_t time, int32_t visual,
                    int32_t viewport, intptr_t argument) {
    if (!(s.flags & kBvIndicators)) return;
    int32_t scrolled = -visual;
    bool in_range = s.range_min == kSvgmlNone || scrolled >= s.range_start;
    bool shown = (s.flags & kBvIndicatorsShown) != 0;
    bool show = in_range && (s.flags & kBvMoving) != 0;
    if (show != shown && (in_range || shown)) {
        // On the pass where the list leaves the range, the indicators get 3 in place of the
        // caller's argument. kBvInIndicatorRange still holds the previous pass's answer here, so
        // it must be updated after this block.
        intptr_t how = !in_range && (s.flags & kBvInIndicatorRange) ? 3 : argument;
        prv_each_indicator(view, element, [&](int32_t at) {
            send_event(view, element, at, time, kEvSetState, (intptr_t)kEvUnset, how,
                       show ? kEvEnable : kEvDisable);
        });
        s.flags = show ? s.flags | kBvIndicatorsShown : s.flags & ~kBvIndicatorsShown;
    }
    s.flags = in_range ? s.flags | kBvInIndicatorRange : s.flags & ~kBvInIndicatorRange;
    int32_t start = s.range_min == kSvgmlNone ? 0 : s.range_start;
    // The range is reported as if the content began at the range start. With a length of 1000, a
    // start of 200 and 350 scrolled, the indicators hear 150 of a total of 800.
    int32_t total = s.cached_length - start;
    prv_each_indicator(view, element, [&](int32_t at) {
        send_setvalue_record(view, element, at, time, scrolled - start,
                             viewport < total ? viewport : total, total, argument);
    });
}

// The content position of the range-minimum unit.
void prv_range_start(BaseviewState &s, const Units &u) {
    if (s.range_min == kSvgmlNone) return;
    size_t index = s.range_min < 0 ? 0 : (size_t)s.range_min;
    // An index past the last unit puts the range start at the end of the content; a negative one
    // counts as the first unit.
    s.range_start = index < u.size() ? u.starts[index] : s.cached_length;
}

// Moves a mark (selection bit 0 or highlight bit 1) to the unit at `index`: the old item loses
// the bit and gets `off`, the new one gains it and gets `on`; a changed index is kept and told
// to the baseview's parent with `on`.
struct Mark {
    uint32_t bit;
    int32_t on, off;
    // These point into the caller's BaseviewState, so prv_mark changes the state directly and the
    // caller must store it afterwards.
    int32_t *item, *index;
    bool value; // the index is the baseview's value
};

void prv_mark(svgml *view, int32_t element, int64_t time, const Mark &m, int32_t index,
              const Units &u, intptr_t argument) {
    int32_t item =
        index == kSvgmlNone || index >= (int32_t)u.size() ? kSvgmlNone : u.elements[(size_t)index];
    // A missing unit does not clear the selection; prv_scroll_to does that itself when asked for
    // an unset value. The highlight, in contrast, may become empty.
    if (index == kSvgmlNone && m.value) return;
    // Each layout pass calls this for the highlight, so an unchanged mark has to end here or the
    // item and the parent would get events on every tick.
    if (item == *m.item && index == *m.index) return;
    // The old item loses its bit and hears `off` before the new one hears `on`, so at most one
    // item is marked at a time.
    if (ev_in_view(view, *m.item) && *m.item != item) {
        uint8_t *rec = ev_record(view, *m.item);
        svgml_set_u32(rec, kPosDataBlock, svgml_u32(rec, kPosDataBlock) & ~m.bit);
        send_event(view, element, *m.item, time, m.off, 0, argument, 0);
    }
    if (ev_in_view(view, item)) {
        uint8_t *rec = ev_record(view, item);
        uint32_t bits = svgml_u32(rec, kPosDataBlock);
        // A data block that was never written counts as having no bits; otherwise the item would
        // seem to carry all of them.
        if (bits == kSvgmlUnset32) bits = 0;
        svgml_set_u32(rec, kPosDataBlock, bits | m.bit);
        if (*m.item != item) send_event(view, element, item, time, m.on, 0, argument, 0);
    }
    *m.item = item;
    // The item can change while its index stays, for example when a unit is shown before it and
    // another hidden. The items then hear of it, but the parent does not.
    if (index != *m.index) {
        *m.index = index;
        if (m.value) ev_set_value(view, element, index);
        if (index != kSvgmlNone)
            post_event(view, element, widget_parent_or_app(view, element), time, m.on, 0, argument,
                       index);
    }
}

void prv_select(svgml *view, int32_t element, BaseviewState &s, int64_t time, int32_t index,
                const Units &u) {
    prv_mark(view, element, time,
             {kItemSelected, kEvSelect, kEvUnselect, &s.selected, &s.value, true}, index, u, 0);
}

void prv_highlight(svgml *view, int32_t element, BaseviewState &s, int64_t time, int32_t index,
                   const Units &u, intptr_t argument) {
    prv_mark(
        view, element, time,
        {kItemHighlighted, kEvHighlight, kEvUnhighlight, &s.highlighted, &s.highlight_index, false},
        index, u, argument);
}

// Places the units and tells the indicators; with `select`, the unit at the focus line becomes
// the selected one.
// Command steps of a layout pass.
enum : uint32_t {
    // Arming and disarming are asked for while dragging, activation at the release, and disarming
    // again once the spring has come to rest.
    kStepArm = 4,
    kStepDisarm = 8,
    kStepActivate = 0x10,
    kStepMarkMoving = 0x40,
    kStepMarkStopped = 0x80
};

// The pull commands of the baseview: a command whose mode is 2 sits after the content end,
// any other before its start. With the steps, one showing more than 5/8 of its length is
// armed (enable), an armed one showing less than 3/8 disarmed (disable), and the armed one
// activated.
void prv_commands(svgml *view, int32_t element, BaseviewState &s, int64_t time, int32_t visual,
                  int32_t viewport, uint32_t steps) {
    bool vertical = prv_vertical(s);
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);) {
        if (strcmp(ev_type_name(view, at), "baseview-command") != 0) {
            at = ev_next(view, at, false);
            continue;
        }
        int32_t f = prv_length(view, at, vertical, viewport);
        bool at_end = ev_mode(view, at) == 2;
        int32_t position, shown;
        if (at_end) {
            // In a list longer than the viewport this is the content end. With a viewport of 400,
            // a length of 1000 and a lower bound of -600, a visual offset of -650 puts the command
            // at 350, so 50 of it shows.
            position = visual + viewport - s.lower_bound;
            if (position < viewport - f) position = viewport - f;
            shown = viewport - position;
        } else {
            position = visual - f;
            if (position > s.centring) position = s.centring;
            shown = f + position;
        }
        uint8_t *rec = ev_record(view, at);
        // Positions fill the low 16 bits of the box field. Going through uint16_t keeps the sign
        // of a negative position out of the upper half.
        svgml_set_u32(rec, vertical ? kPosBoxY : kPosBoxX, (uint32_t)(uint16_t)(int16_t)position);
        // For a command of 80, arming needs more than 50 shown and disarming less than 30. The gap
        // keeps a finger resting near one limit from switching it back and forth. One command is
        // armed at a time, so another armed one is disabled first.
        if ((steps & kStepArm) && s.armed_command != at && shown * 8 > f * 5) {
            if (ev_in_view(view, s.armed_command))
                send_event(view, element, s.armed_command, time, kEvDisable, 0, 0, 0);
            s.armed_command = at;
            send_event(view, element, at, time, kEvEnable, 0, 0, 0);
        } else if ((steps & kStepDisarm) && s.armed_command == at && shown * 8 < f * 3) {
            s.armed_command = kSvgmlNone;
            send_event(view, element, at, time, kEvDisable, 0, 0, 0);
        }
        at = ev_subtree_end(view, at);
    }
    // The command stays in armed_command after it was activated; a later pass with kStepDisarm
    // releases it once little enough of it shows.
    if ((steps & kStepActivate) && ev_in_view(view, s.armed_command))
        send_event(view, element, s.armed_command, time, kEvActivate, 0, 0, 0);
}

// Backgrounds scroll slower than the content (parallax): a background longer than the viewport
// moves its extra length over the content's, so that both ends meet together; with a value it
// moves that percentage of the content's movement instead.
void prv_place_backgrounds(svgml *view, int32_t element, const BaseviewState &s, int32_t start,
                           int32_t viewport) {
    bool vertical = prv_vertical(s);
    int32_t content = s.cached_length;
    for (int32_t at : prv_children(view, element, false, kKindBackground)) {
        int32_t length = prv_length(view, at, vertical, viewport);
        int32_t value = ev_value(view, at);
        int32_t position = 0;
        if (value != kSvgmlNone) {
            position = (int32_t)(((int64_t)start * value + 50) / 100);
        } else if (content > viewport && length - viewport < content - viewport) {
            // With a content of 1000, a viewport of 400 and a background of 520, the full scroll
            // of -600 moves the background by -600 * 120 / 600 = -120, so its end meets the
            // viewport end at 400.
            position = (int32_t)((int64_t)start * (length - viewport) / (content - viewport));
            if (position + length < viewport) position = viewport - length;
        }
        if (position < -32767) position = -32767;
        if (position > 32767) position = 32767;
        svgml_set_u32(ev_record(view, at), vertical ? kPosBoxY : kPosBoxX,
                      (uint32_t)(uint16_t)(int16_t)position);
    }
}

// Places the children along the axis from the visual offset: items and headers follow each
// other, a header scrolled past the start sticks there until the next header pushes it out,
// and an animated header learns whether its place lies before the viewport start.
void prv_place(svgml *view, int32_t element, BaseviewState &s, int32_t visual, int32_t viewport) {
    bool vertical = prv_vertical(s);
    bool cyclic = prv_cyclic(s);
    int32_t length = s.cached_length;
    int32_t start = cyclic ? prv_wrap(s, visual) : visual;
    std::vector<int32_t> children =
        prv_children(view, element, false, kKindItem | kKindHeader | kKindAnimatedHeader);
    auto put = [&](int32_t at, int32_t position) {
        // A far unit is held at the edge of the 16-bit range. Cutting off the upper bits instead
        // could bring it back into view.
        int32_t clamped = position < -32767 ? -32767 : position > 32767 ? 32767 : position;
        svgml_set_u32(ev_record(view, at), vertical ? kPosBoxY : kPosBoxX,
                      (uint32_t)(uint16_t)(int16_t)clamped);
    };
    int32_t position = start;
    int32_t sticky = kSvgmlNone, sticky_length = 0, pusher = kSvgmlNone, pusher_position = 0;
    // Cyclic lists go round once more while the viewport is not covered.
    size_t rounds = cyclic ? 2 : 1;
    for (size_t round = 0; round < rounds; round++) {
        for (int32_t at : children) {
            // A cyclic start lies in (-length, 0], so the first round may end inside the viewport.
            // With a length of 500, a viewport of 400 and a start of -300 it ends at 200, and the
            // units at the front are placed again from there. An element has one position, so the
            // second place replaces the first.
            if (round > 0 && position >= viewport) break;
            int kind = prv_kind(view, at);
            uint8_t *rec = ev_record(view, at);
            if (kind == kKindAnimatedHeader) {
                uint32_t bits = svgml_u32(rec, kPosDataBlock);
                if (bits == kSvgmlUnset32) bits = 0;
                // An animated header takes no room; it just watches the spot where it stands in
                // the flow. Bit 0 records whether that spot lies before the viewport start, and
                // bit 1 that this still has to be told.
                uint32_t before = position < 0 ? 1u : 0u;
                if ((bits & 1u) != before) bits = (bits & ~1u) | before | 2u;
                if (bits & 2u) s.flags |= kBvHeaderChanged;
                svgml_set_u32(rec, kPosDataBlock, bits);
                continue;
            }
            int32_t mode = kind == kKindHeader ? 1 : prv_item_mode(view, at);
            int32_t l = prv_length(view, at, vertical, viewport);
            put(at, mode == 3 ? position - l : position);
            // The length is dropped after placing, because a mode 3 item needs its real length to
            // end at this position.
            if (mode == 2 || mode == 3) l = 0;
            if (kind == kKindHeader) {
                // The last header before the viewport start is the one that sticks, and the next
                // header after it pushes. A header exactly at 0 is not yet sticky but already
                // pushes its predecessor fully out.
                if (position < 0) {
                    sticky = at;
                    sticky_length = l;
                    pusher = kSvgmlNone;
                } else if (ev_in_view(view, sticky) && pusher == kSvgmlNone) {
                    pusher = at;
                    pusher_position = position;
                }
            }
            position += l;
        }
        if (!cyclic || length <= 0 || position >= viewport) break;
    }
    prv_place_backgrounds(view, element, s, start, viewport);
    if (ev_in_view(view, sticky)) {
        int32_t pinned = 0;
        if (ev_in_view(view, pusher)) {
            // With a sticky header of 40 and the next header at 25, the sticky one is drawn at
            // -15. Once the next header is at 40 or beyond, it rests at 0.
            int32_t d = pusher_position - sticky_length;
            if (d < 0) pinned = d;
        }
        // Has to come after the loop, which wrote the header's unpinned place.
        put(sticky, pinned);
    }
}

// Tells the animated headers whose place changed sides: setstate with enable when it lies
// before the viewport start, else disable.
void prv_animated_headers(svgml *view, int32_t element, BaseviewState &s, int64_t time,
                          intptr_t argument) {
    if (!(s.flags & kBvHeaderChanged)) return;
    s.flags &= ~kBvHeaderChanged;
    for (int32_t at : prv_children(view, element, false, kKindAnimatedHeader)) {
        uint8_t *rec = ev_record(view, at);
        uint32_t bits = svgml_u32(rec, kPosDataBlock);
        if (bits == kSvgmlUnset32 || !(bits & 2u)) continue;
        // The pending bit is cleared before the event is sent, so each change of sides is told
        // once.
        svgml_set_u32(rec, kPosDataBlock, bits & ~2u);
        send_event(view, element, at, time, kEvSetState, kSvgmlNone, argument,
                   (bits & 1u) ? kEvEnable : kEvDisable);
    }
}

// The anchor keeps the point of an item where it is drawn when units before it change their
// length: its fraction is the place inside the item (16.16) and its position the content
// position of that point.
void prv_anchor_at(svgml *view, int32_t element, BaseviewState &s, int32_t coordinate,
                   int32_t visual, bool setvalue) {
    bool vertical = prv_vertical(s);
    // The previous anchor gives up its bits first, so that one item at most carries them, and none
    // does when no item is found below.
    if (ev_in_view(view, s.anchor)) {
        uint8_t *rec = ev_record(view, s.anchor);
        svgml_set_u32(rec, kPosDataBlock,
                      svgml_u32(rec, kPosDataBlock) & ~(kItemAnchor | kItemSetvalueAnchor));
    }
    s.anchor = kSvgmlNone;
    int32_t viewport = prv_viewport(view, element, s);
    for (int32_t at : prv_children(view, element, false, kKindItem)) {
        if (prv_item_mode(view, at) != 1) continue;
        uint8_t *rec = ev_record(view, at);
        // Reads the places written by prv_place, so a layout with the same `visual` must have run
        // before.
        int32_t start = (int16_t)(svgml_u32(rec, vertical ? kPosBoxY : kPosBoxX) & 0xffff);
        int32_t l = prv_length(view, at, vertical, viewport);
        if (l <= 0 || coordinate < start || coordinate >= start + l) continue;
        s.anchor = at;
        // A point 50 into an item of 200 gives 16384, a quarter in 16.16. If the item later grows
        // to 300, the same fraction stands for 75.
        s.anchor_fraction = (int32_t)(((int64_t)(coordinate - start) << 16) / l);
        // Uses the same rounded formula as prv_follow_anchor, so an item that did not change gives
        // a difference of exactly 0 there.
        s.anchor_position = start - visual + (int32_t)(((int64_t)s.anchor_fraction * l) >> 16);
        uint32_t bits = svgml_u32(rec, kPosDataBlock);
        if (bits == kSvgmlUnset32) bits = 0;
        svgml_set_u32(rec, kPosDataBlock,
                      bits | kItemAnchor | (setvalue ? (uint32_t)kItemSetvalueAnchor : 0u));
        return;
    }
}

// After the units were placed: when the anchor point moved inside the content (units before it
// changed length), the offset follows it. Answers whether it moved.
bool prv_follow_anchor(svgml *view, BaseviewState &s, int32_t visual, int32_t viewport) {
    if (!ev_in_view(view, s.anchor) || !ev_displayed(view, s.anchor)) return false;
    bool vertical = prv_vertical(s);
    uint8_t *rec = ev_record(view, s.anchor);
    int32_t start = (int16_t)(svgml_u32(rec, vertical ? kPosBoxY : kPosBoxX) & 0xffff);
    int32_t l = prv_length(view, s.anchor, vertical, viewport);
    int32_t point = start - visual + (int32_t)(((int64_t)s.anchor_fraction * l) >> 16);
    // If a unit before the anchor grew by 30, this is 30. The offset then drops by 30, and the
    // anchor point stays where it was on the screen.
    int32_t d = point - s.anchor_position;
    if (prv_cyclic(s)) {
        // The content repeats: the anchor may be drawn a whole content length away, which is
        // the same place.
        int32_t length = s.cached_length;
        // Picks the shortest equal difference. With a length of 500, a difference of -480 becomes
        // 20.
        d %= length;
        if (d > length / 2) d -= length;
        if (d <= -length / 2 - length % 2) d += length;
    }
    if (d == 0) return false;
    // The new position becomes the reference, so the same change is not applied again on the next
    // pass.
    s.anchor_position += d;
    s.offset -= d;
    if (prv_cyclic(s)) {
        s.offset = prv_wrap(s, s.offset);
        return true;
    }
    uint32_t bits = svgml_u32(rec, kPosDataBlock);
    // The bounds are not enforced while the finger holds the list, nor for an anchor set by a
    // value change, so the kept point does not jump.
    if (!(s.flags & kBvPressed) && !(bits & kItemSetvalueAnchor)) {
        if (s.offset < s.lower_bound) s.offset = s.lower_bound;
        if (s.offset > s.centring) s.offset = s.centring;
    }
    return true;
}

// One full pass: measure, work out the drawn offset from the resting offset, spring and drag,
// place the children, then tell items, commands, indicators and headers. It returns the drawn
// offset. The state is changed but not stored, which is left to the caller, and `select` takes
// effect only with no spring or drag under way.
int32_t prv_layout(svgml *view, int32_t element, BaseviewState &s, int64_t time, bool select,
                   bool advance_spring, intptr_t argument, uint32_t steps = 0) {
    int32_t viewport = prv_viewport(view, element, s);
    Units u;
    prv_measure(view, element, s, viewport, u);
    // The spring runs from its start values; its displacement now is added when drawing.
    int32_t current = s.displacement;
    if ((s.flags & kBvAnimating) && !(s.flags & kBvPaused)) {
        int32_t p = 0, v = 0;
        // Computed from the start values and the total elapsed time rather than step by step, so
        // late or missed ticks do not alter the path.
        spring_step(&p, &v, s.displacement, s.velocity, time - s.animation_start);
        // With fling digit 2 the spring ends as soon as it reaches or crosses its goal, so the
        // list does not swing past the unit.
        if (s.digits[kSlotFling] == 2 && s.displacement && ((p < 0) != (s.displacement < 0)))
            p = v = 0;
        current = p;
        // The timer pass alone asks for this. Other passes draw the finished spring but leave the
        // flag, so that the timer can still do the closing work.
        if (advance_spring && p == 0 && v == 0) {
            s.displacement = s.velocity = 0;
            s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
        }
    }
    int32_t moved = current;
    if (s.flags & kBvPressed) {
        int32_t drag = prv_vertical(s) ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
        if (s.flags & kBvDragging) moved += drag;
    }
    int32_t visual = prv_limit(s, s.offset + moved, viewport);
    prv_place(view, element, s, visual, viewport);
    if (prv_follow_anchor(view, s, visual, viewport)) {
        // The anchor changed the offset after the children had been placed, so they are placed a
        // second time.
        visual = prv_limit(s, s.offset + moved, viewport);
        prv_place(view, element, s, visual, viewport);
    }
    int32_t target = 0;
    // Used here just for the unit at the focus line; the target is dropped, since a layout pass
    // does not move the list toward it.
    int32_t index = prv_snap(view, s, u, visual, 0, viewport, &target);
    if (select && !(s.flags & (kBvAnimating | kBvDragging)))
        prv_select(view, element, s, time, index, u);
    prv_highlight(view, element, s, time, index, u, argument);
    prv_commands(view, element, s, time, visual, viewport, steps);
    if (steps & kStepMarkMoving) s.flags |= kBvMoving;
    if (steps & kStepMarkStopped) s.flags &= ~kBvMoving;
    prv_range_start(s, u);
    prv_indicators(view, element, s, time, prv_wrap(s, visual), viewport, argument);
    prv_animated_headers(view, element, s, time, argument);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    return visual;
}

void prv_start_spring(svgml *view, int32_t element, BaseviewState &s, int64_t time) {
    // Already at the goal and without speed, so no timer is needed and kBvAnimating is left as it
    // was.
    if (s.displacement == 0 && s.velocity == 0) return;
    s.animation_start = time;
    s.flags |= kBvAnimating;
    // The timer is asked for once here; the kEvTimer case sets it again for as long as the spring
    // runs.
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

// Ends a press. It activates an armed command, takes the drag into the offset, lets prv_snap
// choose the resting place, and starts a spring from where the content is drawn to there. Without
// a real drag it stops any motion and just brings the offset within its limits.
void prv_release(svgml *view, int32_t element, BaseviewState &s, int64_t time) {
    // The pass at the release activates an armed command.
    prv_layout(view, element, s, time, false, false, 0, kStepActivate);
    // Read before the flags are cleared, while the layout above still needs kBvDragging to draw
    // the commands at the dragged place.
    bool dragging = (s.flags & kBvDragging) != 0;
    s.flags &= ~(kBvPressed | kBvCandidate | kBvDragging);
    int32_t drag = prv_vertical(s) ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
    int32_t velocity = 0;
    if (dragging) {
        int32_t vx = 0, vy = 0;
        get_pointer_velocity(view, &vx, &vy);
        velocity = prv_vertical(s) ? vy : vx;
        // Matches the grab that was pushed when the drag began; a press that never became a drag
        // has none.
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
    Units u;
    prv_measure(view, element, s, viewport, u);
    int32_t old = prv_wrap(s, s.offset + drag);
    int32_t shown = old + prv_current(s, time);
    int32_t target = old;
    int32_t index = prv_snap(view, s, u, old, scale_by_0217(velocity), viewport, &target);
    if (drag != 0 || velocity != 0) {
        // With snapping units of 100, an offset of -300 and a drag of -70, the content is drawn at
        // -370 and the target is -400. The displacement becomes 30, so nothing jumps and the
        // spring brings it down to 0.
        s.offset = target;
        // The content stays where it is drawn and the spring carries it to the target.
        s.displacement = shown - target;
        s.velocity = velocity;
        prv_start_spring(view, element, s, time);
    } else {
        s.offset = prv_limit(s, prv_wrap(s, s.offset), viewport);
    }
    // The new unit is selected at the release already, not when the spring has finished.
    prv_select(view, element, s, time, index, u);
    // With a spring running, the list still counts as moving, and the timer marks it stopped at
    // the end.
    prv_layout(view, element, s, time, false, false, 0,
               (s.flags & kBvAnimating) ? 0u : (uint32_t)kStepMarkStopped);
}

// Serves both as the pointer part of baseview_event and as the handler of the event grab during a
// drag. It works on its own copy of the state and stores it at the end, so a caller holding an
// older copy must not store that afterwards.
int prv_pointer(svgml *view, int32_t element, void *, int64_t time, int32_t code, intptr_t x,
                intptr_t y, intptr_t a3) {
    BaseviewState s;
    if (!prv_load(view, element, &s)) return kGravuInvalid;
    if ((s.flags & (kBvPaused | kBvHandling))) return kGravuOk;
    s.flags |= kBvHandling;
    // Stored before any work, because nested calls read the guard from the block and not from this
    // copy.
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
        int32_t visual = prv_layout(view, element, s, time, false, false, 0, kStepMarkMoving);
        // The item under the press point keeps its place while the list changes.
        const uint8_t *rec = ev_record(view, element);
        // The pointer is compared with item places, which count from the baseview's own start, so
        // the baseview's place is taken off first.
        int32_t place = (int16_t)(svgml_u32(rec, vertical ? kPosBoxY : kPosBoxX) & 0xffff);
        prv_anchor_at(view, element, s, (vertical ? s.pointer_y : s.pointer_x) - place, visual,
                      false);
    } else if (code == kEvMouseMove && (s.flags & kBvPressed)) {
        s.pointer_x = (int32_t)x;
        s.pointer_y = (int32_t)y;
        int32_t along = vertical ? s.pointer_y - s.press_y : s.pointer_x - s.press_x;
        int32_t across = vertical ? s.pointer_x - s.press_x : s.pointer_y - s.press_y;
        int32_t a = along < 0 ? -along : along, c = across < 0 ? -across : across;
        if (s.flags & kBvCandidate) {
            // Movement mainly across the axis gives up the press. With kBvPressed gone, later
            // moves and the release do nothing here.
            if (c > kDragStart && c > a) {
                s.flags &= ~(kBvCandidate | kBvPressed);
            } else if (a > kDragStart) {
                s.flags = (s.flags & ~kBvCandidate) | kBvDragging;
                // The origin moves toward the pointer so that the content does not jump.
                int32_t shift = along > 0 ? kDragStart : -kDragStart;
                // For a press at 100 and a pointer at 125, the origin becomes 120 and the content
                // moves by 5 instead of 25.
                if (vertical)
                    s.press_y += shift;
                else
                    s.press_x += shift;
                cancel_pointer_press(view);
                cancel_longpress(view->instance);
                push_event_grab(view, element, nullptr, prv_pointer);
            }
        }
        if (s.flags & kBvDragging)
            prv_layout(view, element, s, time, false, false, 0, kStepArm | kStepDisarm);
    } else if ((code == kEvMouseUp || code == kEvLongPress) && (s.flags & kBvPressed)) {
        // A release without a position is treated as one at the press point, which makes the drag
        // 0 and thus a tap.
        if (a3 != (intptr_t)kEvUnset) {
            s.pointer_x = (int32_t)x;
            s.pointer_y = (int32_t)y;
        } else {
            s.pointer_x = s.press_x;
            s.pointer_y = s.press_y;
        }
        // A long press ends the hold just in its release phase; in other phases it merely updates
        // the pointer.
        if (code == kEvMouseUp || a3 == kPhaseLongRelease) prv_release(view, element, s, time);
    }
    s.flags &= ~kBvHandling;
    prv_store(view, element, s);
    return kGravuOk;
}

// Selects the unit at `index` and moves it to the focus line: at once when bit 2 of `flags` is
// set, otherwise with the spring. With paging on the index is a page number. The caller stores the
// state.
int prv_scroll_to(svgml *view, int32_t element, BaseviewState &s, int64_t time, intptr_t index,
                  intptr_t flags) {
    if (s.flags & kBvPaused) return kGravuOk;
    int32_t viewport = prv_viewport(view, element, s);
    Units u;
    prv_measure(view, element, s, viewport, u);
    // An unset value removes the selection but leaves the content where it is.
    if (index == (intptr_t)kEvUnset || index == kSvgmlNone) {
        if (ev_in_view(view, s.selected))
            send_event(view, element, s.selected, time, kEvUnselect, 0, flags, 0);
        s.value = s.selected = kSvgmlNone;
        ev_set_value(view, element, kSvgmlNone);
        return kGravuOk;
    }
    int32_t count = (int32_t)u.size();
    if (count == 0) return kGravuOk;
    int32_t n = (int32_t)index;
    // A cyclic index wraps both ways: with 5 units, -1 means unit 4 and 5 means unit 0. Otherwise
    // the index is held to the first or last unit.
    if (s.digits[kSlotCyclic] == 2) n = ((n % count) + count) % count;
    if (n < 0) n = 0;
    if (n >= count) n = count - 1;
    bool centred = s.digits[kSlotFocus] == 2;
    int32_t start = u.starts[n] - u.lead[n];
    int32_t target = centred ? start + u.lengths[n] / 2 - viewport / 2 : start;
    if (!prv_cyclic(s)) {
        if (target < -s.centring) target = -s.centring;
        if (target > -s.lower_bound) target = -s.lower_bound;
    }
    prv_select(view, element, s, time, n, u);
    // While the finger holds the list, the value changes but the content stays with the finger.
    if (s.flags & kBvPressed) return kGravuOk;
    // The drawn place has to be taken before the offset changes, since the spring starts from it.
    int32_t previous = s.offset + prv_current(s, time);
    bool at_once = flags != (intptr_t)kEvUnset && (flags & 2);
    int32_t move = -target - s.offset;
    if (prv_cyclic(s) && !at_once) {
        // The shorter way round.
        int32_t length = s.cached_length;
        while (move > length / 2) move -= length;
        while (move < -length / 2) move += length;
    }
    // Kept unwrapped for the displacement below. With a length of 500, an offset of -450 and a
    // target of 0, the shorter move is -50 and not 450; `moved` is -500, the stored offset 0, and
    // the displacement 50, which draws at the same place as -450.
    int32_t moved = s.offset + move;
    s.offset = prv_wrap(s, moved);
    if (at_once) {
        s.displacement = s.velocity = 0;
        s.flags &= ~(kBvAnimating | kBvSetvalueAnimation);
    } else {
        // Drawn where it was: the wrap of the offset is a whole turn of the content.
        s.displacement = previous - moved;
        if (s.displacement || s.velocity) {
            s.flags |= kBvSetvalueAnimation;
            prv_start_spring(view, element, s, time);
        }
    }
    // A coordinate of kSvgmlNone is used to match no item, which clears the anchor. An old anchor
    // could otherwise shift the new target during the layout that follows.
    prv_anchor_at(view, element, s, kSvgmlNone, 0, false);
    int32_t visual = prv_layout(view, element, s, time, false, false, flags,
                                (s.flags & kBvAnimating) ? kStepMarkMoving : kStepMarkStopped);
    // The item at the viewport start keeps its place while the list changes.
    prv_anchor_at(view, element, s, 0, visual, true);
    return kGravuOk;
}

int prv_first_load(svgml *view, int32_t element, BaseviewState &s) {
    s.flags |= kBvLoading;
    int32_t mode = ev_mode(view, element);
    // No mode means that every digit is 0, and each of those is then taken as 1.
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
        // Digit 7 has no slot, so digits 8 and 9 move down by one. Mode 212, for example, gives
        // cyclic 2, axis 1 and unit 2, with 1 in the other slots.
        int slot = d < 7 ? d - 1 : d - 2;
        int limit = d == 9 ? 5 : 2;
        if (digit > limit) return widget_fail(kGravuInvalid);
        s.digits[slot] = (uint8_t)digit;
    }
    // Hidden units are checked too, because they can be shown later and prv_mark writes to their
    // data block without testing its size.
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
        // The axis bits are rewritten on each load, while the selected and highlighted bits are
        // kept.
        bits &= ~(kItemHorizontal | kItemVertical);
        bits |= prv_vertical(s) ? kItemVertical : kItemHorizontal;
        svgml_set_u32(rec, kPosDataBlock, bits);
    }
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_next(view, at, false)) {
        if (is_scroll_indicator(view, at)) s.flags |= kBvIndicators;
    }
    // The indicators count from this item on (a list's heading items scroll by without them).
    s.range_min = kSvgmlNone;
    // Steps from sibling to sibling, so a variable inside an item is not taken for the list's own.
    for (int32_t at = ev_next(view, element, false); at < end && ev_in_view(view, at);
         at = ev_subtree_end(view, at)) {
        if (ev_code(view, at) == kElemVar && strcmp(ev_id(view, at), kRangeMinName) == 0) {
            const uint8_t *rec = ev_record(view, at);
            s.range_min = rec ? svgml_i32(rec, kPosVarValue) : kSvgmlNone;
            break;
        }
    }
    return kGravuOk;
}

} // namespace

GRAVU_WIDGET(baseview_event) {
    if (!prv_checked_block(view, element, true)) return kGravuInvalid;
    BaseviewState s;
    prv_load(view, element, &s);
    // A block that was never written has all flag bits unset in this sense, so the set-up runs on
    // the first event of any kind, whichever it is.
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
    // A size change or an animation inside the list may alter unit lengths, so the list is laid
    // out again before the event is passed on.
    if (code == kEvSetSize || (code >= kEvAnimationStart && code <= kEvAnimationIteration)) {
        if (!(s.flags & kBvLoading)) {
            prv_layout(view, element, s, time, false, false, 3);
            prv_store(view, element, s);
        }
    }
    // Events that come from the list's own content, or from the list itself, go on to the parent.
    // The cases below therefore handle events addressed to the list from elsewhere.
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
                // Unloading forgets the selected element but the item keeps its bit, so a reload
                // finds it again here. The first marked item wins.
                if ((bits & kItemSelected) && !ev_in_view(view, s.selected)) s.selected = u;
            }
            // Done for the first load alone, so a reloaded list keeps its offset. The flags value
            // 3 contains bit 2, which places the list without a spring.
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
        // Drops the references to elements while the offset and the value stay in the block.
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
        // prv_pointer loads and stores the block itself, so `s` is out of date from here on and
        // must not be stored.
        prv_pointer(view, element, nullptr, time, code, a1, a2, a3);
        // The default handler gets kEvNull in place of the pointer code, since the list has
        // already dealt with it.
        return default_widget_event(view, source, element, time, kEvNull, a1, a2, a3);
    case kEvEnable:
        if (s.flags & kBvPaused) {
            s.flags &= ~kBvPaused;
            // Turns the elapsed time back into a start time. A spring started at 1000 and paused
            // at 1300 holds 300; resumed at 5000 it gets 4700 and goes on from the same point.
            s.animation_start = time - s.animation_start;
            // Must come before the call below, which loads its own copy and would return at once
            // if it still saw kBvPaused.
            prv_store(view, element, s);
            // Pointer events are ignored while paused, so the finger may have gone unnoticed. A
            // press left over from before is ended at its last known position.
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
            // A paused spring keeps kBvAnimating, so the timer goes on being set and the motion
            // continues after kEvEnable without a new start.
            if (s.flags & kBvAnimating) {
                // Makes up for a late tick: for an event time of 1000 and a present time of 1004
                // the wait is 6, and from 1010 on it is 0.
                int64_t delay = time + kTickMs - event_time_now(view->instance);
                set_element_timer(view, element, delay < 0 ? 0 : delay, 0);
            } else {
                // A cyclic target may lie whole turns away while the spring runs; it is brought
                // back once the motion has ended.
                s.offset = prv_wrap(s, s.offset);
                prv_layout(view, element, s, time, true, false, 0, kStepDisarm | kStepMarkStopped);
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

// Checks the item's block on each event, passes events from its content to the parent, and answers
// value requests from the element's own value. Setting a value still goes through the default
// handling too.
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
    // A new state can change the item's size, so after the default handling has applied it the
    // parent is sent a size event, on which the baseview lays itself out again.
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
        // Starts with the side bit clear and the pending bit set, so the first layout sends a
        // setstate even if the header has not changed sides.
        svgml_set_u32(rec, kPosDataBlock, 2);
        return kGravuOk;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

int gravuIsBaseviewIdle(svgml *view, int32_t element) {
    uint8_t *block = prv_checked_block(view, element, true);
    if (!block || strcmp(ev_type_name(view, element), "baseview") != 0) return kGravuInvalid;
    uint32_t flags = svgml_u32(block, 8);
    // A block that was never set up has no motion, so it counts as idle. A press that has not
    // become a drag is idle as well.
    if (flags == kSvgmlUnset32) return 1;
    return (flags & (kBvDragging | kBvAnimating | kBvSetvalueAnimation)) == 0 ? 1 : 0;
}

// Starts a drag at the given point without the kDragStart distance, as if the pointer had gone
// down there. The grab is taken before the state changes, so if it fails the stored state stays as
// it was.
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

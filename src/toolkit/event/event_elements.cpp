// What the event core reads of elements: effective interaction and presentation values with
// their inherit markers, widget types, names, pointer targets and element animations.
#include "toolkit/event/event_elements.h"

#include <cstring>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

constexpr uint32_t kCallerTag = 0x45564c4d; // "EVLM"

bool prv_interaction_position(uint32_t position) {
    return position >= kPosFocusable && position <= kPosCursor;
}

} // namespace

// The bounds check comes first, so get_element is not called with an offset outside the view. Most
// readers below rely on the null result to end their walks.
uint8_t *ev_record(svgml *view, int32_t element) {
    if (!ev_in_view(view, element)) return nullptr;
    return get_element(view, element, 0);
}

GravuElementCode ev_code(svgml *view, int32_t element) {
    const uint8_t *rec = ev_record(view, element);
    return rec ? element_code(rec) : 0;
}

int32_t ev_parent(svgml *view, int32_t element) {
    const uint8_t *rec = ev_record(view, element);
    if (!rec) return kSvgmlNone;
    int32_t parent = element_parent(rec);
    // A parent outside the view, or one equal to the element itself, becomes kSvgmlNone. The
    // upward loops in this code depend on that to stop at the root.
    return ev_in_view(view, parent) && parent != element ? parent : kSvgmlNone;
}

int32_t ev_subtree_end(svgml *view, int32_t element) {
    const uint8_t *rec = ev_record(view, element);
    if (!rec) return element;
    uint32_t size = element_subtree(rec);
    // The subtree is taken as at least the element's own record, and the end is held to the view's
    // end. With a record of 40 bytes and a stored subtree of 0, an element at 100 ends at 140, or
    // earlier if the view does.
    if (size < element_record_size(rec)) size = element_record_size(rec);
    int32_t end = element + (int32_t)size;
    return end > view->end ? view->end : end;
}

const char *ev_id(svgml *view, int32_t element) {
    const uint8_t *rec = ev_record(view, element);
    if (!rec) return "";
    const char *name = element_lookup_name(view, rec);
    return name ? name : "";
}

uint16_t ev_type_ref(svgml *view, int32_t element) {
    const uint8_t *rec = ev_record(view, element);
    // The type reference is read only when the interaction group is present in the record; 0
    // otherwise, which callers treat as no type.
    if (!rec || !(element_code(rec) & kGroupBitInteraction)) return 0;
    return svgml_u16(rec, kPosType);
}

bool ev_has_type(svgml *view, int32_t element) {
    uint16_t ref = ev_type_ref(view, element);
    return ref != 0 && ref != 0xffff;
}

const char *ev_type_name(svgml *view, int32_t element) {
    uint16_t ref = ev_type_ref(view, element);
    if (ref == 0 || ref == 0xffff) return "";
    // References from kWidgetRefBuiltin up are looked up in the instance, lower ones among the
    // view's own names. A failed lookup gives "" rather than null.
    if (ref >= kWidgetRefBuiltin) {
        const char *name = widget_type_ref_lookup(view->instance, ref);
        return name ? name : "";
    }
    const char *name = get_name_string(view, ref);
    return name ? name : "";
}

// Only an inherit marker moves the walk to the parent. If the element and its parent hold inherit
// and the root holds all (0x2d), the result is 0x2d; if the parent holds unset, the result is
// unset and the root is not consulted.
uint8_t ev_effective_u8(svgml *view, int32_t element, uint32_t position) {
    uint32_t group =
        prv_interaction_position(position) ? kGroupBitInteraction : kGroupBitPresentation;
    for (int32_t e = element; ev_in_view(view, e); e = ev_parent(view, e)) {
        const uint8_t *rec = ev_record(view, e);
        if (!rec) break;
        // An ancestor without the group ends the chain as unset, even if an element further up
        // sets the value.
        if (!(element_code(rec) & group)) return kKwUnset;
        uint8_t value = svgml_u8(rec, position);
        if (value != kKwInherit) return value;
    }
    return kKwUnset;
}

bool ev_focusable(svgml *view, int32_t element) {
    return ev_effective_u8(view, element, kPosFocusable) == kKwTrue;
}

bool ev_system_events_all(svgml *view, int32_t element) {
    return ev_effective_u8(view, element, kPosSystemEvents) == kKwAll;
}

uint8_t ev_script_events(svgml *view, int32_t element) {
    uint8_t v = ev_effective_u8(view, element, kPosScriptEvents);
    // Unset, an inherit chain that finds nothing, and other keywords all collapse to none.
    return (v == kKwBubbling || v == kKwCapturing || v == kKwAll) ? v : kKwNone;
}

bool ev_displayed(svgml *view, int32_t element) {
    // An ancestor's display none counts here only when inherit markers lead up to it; an element
    // with its own or an unset value is displayed.
    return ev_effective_u8(view, element, kPosDisplay) != kKwNone;
}

uint8_t ev_cursor(svgml *view, int32_t element) {
    for (int32_t e = element; ev_in_view(view, e); e = ev_parent(view, e)) {
        const uint8_t *rec = ev_record(view, e);
        if (!rec) break;
        // The link test precedes the link's own cursor value, so a clickable link shows the
        // pointer whatever cursor it sets. A cursor set on an element inside the link is met
        // earlier in the walk and wins.
        if (element_code(rec) == kElemA) {
            int32_t actuate = get_attribute_event(view, e, kAttrActuate);
            if (actuate == kSvgmlNone || actuate == kEventClick) return kKwPointer;
        }
        // Unlike ev_effective_u8, elements without the group, and unset values, are passed over
        // and the search goes on upwards.
        if (!(element_code(rec) & kGroupBitInteraction)) continue;
        uint8_t v = svgml_u8(rec, kPosCursor);
        if (v != kKwInherit && v != kKwUnset) return v;
    }
    return kKwDefault;
}

uint8_t ev_pointer_events(svgml *view, int32_t element) {
    uint8_t v = ev_effective_u8(view, element, kPosPointerEvents);
    return v == kKwUnset ? kKwVisiblePainted : v;
}

// Works in three steps: choose the candidate that would receive the event, resolve its
// pointer-events keyword, then test that keyword against the hit. Display, visibility and fill are
// read from the hit, while the element returned is the candidate, which may be an ancestor.
int32_t ev_pointer_target(svgml *view, int32_t hit) {
    const uint8_t *rec = ev_record(view, hit);
    if (!rec || !(element_code(rec) & kGroupBitPresentation)) return kSvgmlNone;
    // The candidate: the hit when it sets pointer-events, else the nearest ancestor that sets
    // it or the nearest clickable link around it.
    int32_t candidate = kSvgmlNone;
    uint8_t value = kKwUnset;
    for (int32_t e = hit; ev_in_view(view, e); e = ev_parent(view, e)) {
        const uint8_t *r = ev_record(view, e);
        if (!r) break;
        GravuElementCode code = element_code(r);
        if (code & kGroupBitInteraction) {
            uint8_t v = svgml_u8(r, kPosPointerEvents);
            // An inherit marker counts as set here, so its element becomes the candidate and the
            // keyword is resolved afterwards.
            if (v != kKwUnset) {
                candidate = e;
                value = v;
                break;
            }
        }
        // The hit itself is excluded, so a link is taken by this rule only when something inside
        // it was hit. An actuate other than click does not make the link a candidate.
        if (code == kElemA && e != hit) {
            int32_t actuate = get_attribute_event(view, e, kAttrActuate);
            if (actuate == kSvgmlNone || actuate == kEventClick) {
                candidate = e;
                value = kKwVisiblePainted;
                break;
            }
        }
    }
    // Nothing up to the root sets it: the hit itself counts as visiblePainted.
    if (candidate == kSvgmlNone) {
        candidate = hit;
        value = kKwVisiblePainted;
    }
    // Inherit markers are followed upwards for the value only.
    for (int32_t e = ev_parent(view, candidate); value == kKwInherit;) {
        if (!ev_in_view(view, e)) {
            value = kKwVisiblePainted;
            break;
        }
        const uint8_t *r = ev_record(view, e);
        value = (r && (element_code(r) & kGroupBitInteraction)) ? svgml_u8(r, kPosPointerEvents)
                                                                : kKwInherit;
        // Unset continues the climb like inherit, so the loop ends only at a real keyword or past
        // the root, where visiblePainted applies.
        if (value == kKwUnset) value = kKwInherit;
        e = ev_parent(view, e);
    }
    if (value == kKwNone || !ev_displayed(view, hit)) return kSvgmlNone;
    // Only a visibility of 0 hides the hit; unset counts as visible.
    bool visible = ev_effective_u8(view, hit, kPosVisibility) != 0;
    uint32_t fill = svgml_u32(rec, kPosFill);
    // Climbs while the fill is inherit. An ancestor without presentation values, or the step past
    // the root, yields unset, which ends the loop and counts as not painted.
    for (int32_t e = hit; fill == kSvgmlInherit32 && ev_in_view(view, e);) {
        e = ev_parent(view, e);
        const uint8_t *r = ev_record(view, e);
        fill = (r && (element_code(r) & kGroupBitPresentation)) ? svgml_u32(r, kPosFill)
                                                                : kSvgmlUnset32;
    }
    bool painted = fill != kSvgmlUnset32 && fill != kSvgmlNone32 && fill != kSvgmlInherit32;
    switch (value) {
    // These keywords accept the hit without looking at visibility or fill.
    case kKwFill:
    case kKwAll:
    case kKwInterior:
    case kKwMonitor:
    case kKwPassthrough:
        return candidate;
    case kKwVisible:
        return visible ? candidate : kSvgmlNone;
    case kKwPainted:
        return painted ? candidate : kSvgmlNone;
    case kKwVisiblePainted:
        return visible && painted ? candidate : kSvgmlNone;
    default:
        return kSvgmlNone;
    }
}

bool element_accepts_event(svgml *view, int32_t element, int32_t code) {
    if (code == 4) return ev_focusable(view, element);
    // Pointer events are accepted only by an element that is its own target. A shape with
    // pointer-events unset inside a group that sets it to all answers false, because
    // ev_pointer_target gives the group.
    if (code >= 5 && code <= 11) return ev_pointer_target(view, element) == element;
    if (code >= 17 && code <= 41) return ev_system_events_all(view, element);
    return false;
}

bool ev_is_definition(GravuElementCode code) {
    return code == kElemDefs || code == kElemMask || code == kElemSymbol;
}

int32_t ev_next(svgml *view, int32_t at, bool skip_subtree) {
    const uint8_t *rec = ev_record(view, at);
    // An offset without a record ends the walk by returning the view's end.
    if (!rec) return view->end;
    if (skip_subtree || ev_is_definition(element_code(rec))) return ev_subtree_end(view, at);
    uint16_t size = element_record_size(rec);
    // Records follow one another in document order, so adding the record size reaches the first
    // child or the next element. A size of 0 still advances by 1, which keeps a walk from looping
    // forever.
    return at + (size ? size : 1);
}

int ev_animate(svgml *view, int32_t element, int64_t time, int32_t code, uint32_t flags) {
    // An element outside the view is not an error: nothing runs and the result is 0.
    if (!ev_in_view(view, element)) return kGravuOk;
    int status = trigger_animations(view, element, time, code, flags);
    if (status != 0) Ov_Gui_Glue_ReportError(status, kCallerTag);
    return status;
}

int32_t ev_find(svgml *view, int32_t element, const char *name, bool self, bool unnamed_only) {
    if (!ev_in_view(view, element) || !name) return kSvgmlNone;
    // self takes precedence; unnamed_only has no effect when both are set.
    uint32_t flags = self ? kFindWithStart : (unnamed_only ? kFindUnnamed : kFindDescendants);
    int32_t found = find_element_in_subtree(view, element, 0, flags, 0, name);
    return ev_in_view(view, found) ? found : kSvgmlNone;
}

int32_t command_id_by_name(svgml *view, int32_t element) {
    static const char *const kNames[] = {"exit-command", "home-command",   "back-command",
                                         "ok-command",   "cancel-command", "select-command"};
    const char *id = ev_id(view, element);
    for (int i = 0; i < 6; i++) {
        // The id must match exactly. The number is the index plus one, so "back-command" at index
        // 2 gives 3, and 0 is left to mean no command.
        if (strcmp(id, kNames[i]) == 0) return i + 1;
    }
    return 0;
}

bool ev_is_container(svgml *view, int32_t element) {
    GravuElementCode code = ev_code(view, element);
    return code == kElemSvg || code == kElemUse;
}

namespace {

// The record position of a container's "value" or "mode" (g elements keep theirs elsewhere),
// 0 for other kinds.
uint32_t prv_number_position(svgml *view, int32_t element, bool mode) {
    GravuElementCode code = ev_code(view, element);
    if (code == kElemG) return mode ? kPosGroupMode : kPosGroupValue;
    if (code == kElemSvg || code == kElemUse || code == kElemCanvas)
        return mode ? kPosMode : kPosValue;
    return 0;
}

int32_t prv_get_number(svgml *view, int32_t element, bool mode) {
    uint32_t position = prv_number_position(view, element, mode);
    // Position 0 means the element kind has no such number: reading gives kSvgmlNone, and
    // prv_set_number leaves the record untouched.
    return position ? svgml_i32(ev_record(view, element), position) : kSvgmlNone;
}

void prv_set_number(svgml *view, int32_t element, bool mode, int32_t value) {
    uint32_t position = prv_number_position(view, element, mode);
    if (position) svgml_set_u32(ev_record(view, element), position, (uint32_t)value);
}

} // namespace

int32_t ev_value(svgml *view, int32_t element) {
    return prv_get_number(view, element, false);
}

void ev_set_value(svgml *view, int32_t element, int32_t value) {
    prv_set_number(view, element, false, value);
}

int32_t ev_mode(svgml *view, int32_t element) {
    return prv_get_number(view, element, true);
}

void ev_set_mode(svgml *view, int32_t element, int32_t mode) {
    prv_set_number(view, element, true, mode);
}

int ev_set_number(svgml *view, int32_t element, uint32_t attribute, int32_t value) {
    uint32_t type = 0;
    // The lookup also delivers the stored type, which selects the setter below. An absent
    // attribute and a type not listed both give 22.
    if (!attribute_position(view, element, attribute, &type)) return kGravuInvalid;
    switch (type) {
    case kGravuTypeInt:
        return set_attribute_int(view, element, attribute, value);
    case kGravuTypeShort:
        return set_attribute_short(view, element, attribute, (int16_t)value);
    case kGravuTypeFixed:
        // 16.16 fixed keeps the whole part in the upper half, so 3 is stored as 0x30000.
        return set_attribute_fixed(view, element, attribute, value * 65536);
    case kGravuTypeShortFixed:
        return set_attribute_shortfixed(view, element, attribute, (int16_t)value);
    case kGravuTypeLength:
        // Only the low 16 bits are kept and the upper half is cleared without sign extension: -1
        // is passed as 0x0000ffff.
        return set_attribute_length(view, element, attribute, (int32_t)(uint16_t)(int16_t)value);
    default:
        return kGravuInvalid;
    }
}

// What the event core reads of elements: effective interaction and presentation values with
// their inherit markers, widget types, names, pointer targets and element animations.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// The remembered element offsets of a document, by purpose.
enum : int {
    kRememberFocus = 0,
    kRememberHover = 1,
    kRememberClick = 2,
    kRememberPressTarget = 3,
    kRememberPressed = 4,
};

// Keywords the event core compares with.
constexpr uint8_t kKwVisible = 0x01;
constexpr uint8_t kKwInline = 0x02;
constexpr uint8_t kKwDefault = 0x05;
constexpr uint8_t kKwPointer = 0x06;
constexpr uint8_t kKwTrue = 0x1f;
constexpr uint8_t kKwFalse = 0x20;
constexpr uint8_t kKwBubbling = 0x23;
constexpr uint8_t kKwCapturing = 0x24;
constexpr uint8_t kKwVisiblePainted = 0x29;
constexpr uint8_t kKwPainted = 0x2b;
constexpr uint8_t kKwFill = 0x2c;
constexpr uint8_t kKwAll = 0x2d;
constexpr uint8_t kKwInterior = 0x2e;
constexpr uint8_t kKwMonitor = 0x2f;
constexpr uint8_t kKwPassthrough = 0x30;
constexpr uint8_t kKwReplace = 0x33;
constexpr uint8_t kKwSelf = 0x34;
constexpr uint8_t kKwParent = 0x35;
constexpr uint8_t kKwGrandparent = 0x36;
constexpr uint8_t kKwTop = 0x37;
constexpr uint8_t kKwBlank = 0x38;
constexpr uint8_t kKwReuse = 0x39;
constexpr uint8_t kKwOverlay = 0x3a;
constexpr uint8_t kKwUnset = 0x80;
constexpr uint8_t kKwInherit = 0xc0;
constexpr uint8_t kKwNone = 0xe0;

inline bool ev_in_view(const svgml *view, int32_t offset) {
    return view && offset >= view->first && offset < view->end;
}
// The record of an element of the view, null outside it.
uint8_t *ev_record(svgml *view, int32_t element);
GravuElementCode ev_code(svgml *view, int32_t element);
int32_t ev_parent(svgml *view, int32_t element);
// The end offset of an element's subtree.
int32_t ev_subtree_end(svgml *view, int32_t element);
// The element's id ("" without one).
const char *ev_id(svgml *view, int32_t element);
uint16_t ev_type_ref(svgml *view, int32_t element);
bool ev_has_type(svgml *view, int32_t element);
// The widget type name ("" without one).
const char *ev_type_name(svgml *view, int32_t element);
// An interaction (position 24-28) or presentation value following inherit markers upwards;
// kKwUnset when no element up to the root sets it.
uint8_t ev_effective_u8(svgml *view, int32_t element, uint32_t position);
bool ev_focusable(svgml *view, int32_t element);
bool ev_system_events_all(svgml *view, int32_t element);
// bubbling, capturing, all, or kKwNone.
uint8_t ev_script_events(svgml *view, int32_t element);
bool ev_displayed(svgml *view, int32_t element);
uint8_t ev_cursor(svgml *view, int32_t element);
// The element a hit on `hit` makes the pointer target (kSvgmlNone for none).
int32_t ev_pointer_target(svgml *view, int32_t hit);
// The effective pointer-events keyword of an element (visiblePainted when nothing sets it).
uint8_t ev_pointer_events(svgml *view, int32_t element);
bool element_accepts_event(svgml *view, int32_t element, int32_t code);
// Skips defs, mask and symbol subtrees in walks.
bool ev_is_definition(GravuElementCode code);
// The next element in document order after `at` inside [.., end), skipping the subtree of `at`
// when asked and always the insides of definition elements.
int32_t ev_next(svgml *view, int32_t at, bool skip_subtree);
// Runs the element's animations for the event code (errors reported).
int ev_animate(svgml *view, int32_t element, int64_t time, int32_t code, uint32_t flags);
// The first descendant (or the element itself when `self`) with the id, kSvgmlNone when absent;
// named subtrees are not entered when `unnamed_only`.
int32_t ev_find(svgml *view, int32_t element, const char *name, bool self, bool unnamed_only);
// The command number of a button by its id: exit 1, home 2, back 3, ok 4, cancel 5, select 6.
int32_t command_id_by_name(svgml *view, int32_t element);
// The i32 "value" and "mode" of a container (unset 0x80000000) and their setters.
int32_t ev_value(svgml *view, int32_t element);
void ev_set_value(svgml *view, int32_t element, int32_t value);
int32_t ev_mode(svgml *view, int32_t element);
void ev_set_mode(svgml *view, int32_t element, int32_t mode);
bool ev_is_container(svgml *view, int32_t element); // svg or use
// Sets a numeric attribute whatever its stored type (int, short, 16.16 fixed, short fixed,
// length in pixels); 22 when the element has no such attribute.
int ev_set_number(svgml *view, int32_t element, uint32_t attribute, int32_t value);

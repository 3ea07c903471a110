// What the system widget classes share: the element checks, the data area, child lookup,
// registration in both forms, and the length form written into children.
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"

// The caller tag of the reports the system widget classes make through the glue.
constexpr uint32_t kSysWidgetCallerTag = 0x53574744; // "SWGD"

// True for a `use` or `svg` element of the view.
bool sw_is_widget(svgml *view, int32_t element);
// The widget's data area when the markup declared exactly `size` bytes, else null.
uint8_t *sw_data(svgml *view, int32_t element, int32_t size);
// The declared `data-size` of the element (0 without one).
int32_t sw_data_size(svgml *view, int32_t element);
// The first descendant with the id (and, unless 0, of the element kind); kSvgmlNone if absent.
int32_t sw_child(svgml *view, int32_t element, const char *id, GravuElementCode code = 0);
// Reports the error through the glue and answers it.
int sw_fail(int error, GravuCaller where = GravuCaller::here());
// Registers with the instance itself.
int sw_register_direct(GravuInstance *instance, const char *name, GravuWidgetHandler handler);
// Registers through the instance's head view (22 when the instance has no view).
int sw_register_by_view(GravuInstance *instance, const char *name, GravuWidgetHandler handler);
// A length of the toolkit's form: a percentage of the parent plus pixels.
int32_t sw_length(int32_t percent, int32_t pixels);
// The element's mode; 0 when it has none.
uint32_t sw_mode(svgml *view, int32_t element);
// The keys that activate a widget: enter and select.
bool sw_activation_key(intptr_t key);
// Pixels of a length resolved against the parent's extent (unset reads as 0).
int32_t sw_resolve(int32_t length, int32_t extent);
// Shows (`display` inline) or hides (`display` none) an element.
int sw_set_display(svgml *view, int32_t element, bool shown);
// True when the event arrived from inside the widget's subtree.
bool sw_from_inside(svgml *view, int32_t source, int32_t element);
// True for the first pass of load, unload or reload.
bool sw_first_pass(int32_t code, intptr_t a3);
// Sets the text of a `text` element (or of the "text" descendant of a container) from the widget.
int sw_set_text(svgml *view, int32_t widget, int32_t target, int64_t time, const char *text);
// The width of a text element's text in its font at `size` (its `font-size` when size is
// kSvgmlNone); the pen advance goes to `out_advance` when given. 0 for an empty text.
int32_t sw_measure_text(svgml *view, int32_t text, int32_t size, int32_t *out_advance);

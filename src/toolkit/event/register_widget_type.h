// The widget registry of the event core: widget type names bound to event handlers per
// instance, and the name lookup the markup reader resolves `type` references with.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// A widget event handler (view, source, element, time, event, argument 1 to 3) -> status.
typedef int (*GravuWidgetHandler)(svgml *view, int32_t source, int32_t element, int64_t time,
                                  int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);

// 0 (also when the name is bound to the same handler), 17 bound to another handler, 12 no room,
// 22 for an empty name, a null handler or a bad instance.
int register_widget_type(GravuInstance *instance, const char *name, GravuWidgetHandler handler);
// A reference above 0xff00 for a registered widget type, 0 when the name is none.
uint16_t lookup_widget_type_ref(GravuInstance *instance, const char *name, void *out_record);

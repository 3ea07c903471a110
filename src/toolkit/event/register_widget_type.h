// The widget registry of the event core: widget type names bound to event handlers per
// instance, and the name lookup the markup reader resolves `type` references with.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// A widget event handler (view, source, element, time, event, argument 1 to 3) -> status.
typedef int (*GravuWidgetHandler)(svgml *view, int32_t source, int32_t element, int64_t time,
                                  int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);

struct GravuEventLoop;

// References of widget types inside a view's name space.
constexpr uint16_t kWidgetRefBuiltin = 0xff01;
constexpr uint16_t kWidgetRefExtension = 0xff2a;
constexpr uint16_t kWidgetRefCustom = 0xff2b;
constexpr int kWidgetBuiltinRows = 41;

// 0 (also when the name is bound to the same handler), 17 bound to another handler, 12 no room,
// 22 for an empty name, a null handler or an instance without an event loop.
int register_widget_type(GravuInstance *instance, const char *name, GravuWidgetHandler handler);
// 0 after freeing the slot of the name (its pool bytes stay used), 22 when none matches.
int unregister_widget_type(GravuInstance *instance, const char *name);
// The instance's name-lookup callback: the widget reference of a type name (0 for none); the
// handler goes to `out_handler` (a GravuWidgetHandler *) when given.
uint16_t lookup_widget_type_ref(GravuInstance *instance, const char *name, void *out_handler);
uint16_t widget_type_name_lookup(GravuInstance *instance, const char *name, void *out_handler);
// The name of a widget reference (null for none): the instance's reference-lookup callback.
const char *widget_type_ref_lookup(GravuInstance *instance, uint16_t reference);
// Searches built-in rows, the extension row and the custom slots in that order.
uint16_t lookup_widget_type(GravuEventLoop *loop, const char *name, GravuWidgetHandler *out);
// The handler of an element's type reference now (null: none); `typed` tells whether the
// reference names a type at all (a name unknown when the view was read counts as typed).
GravuWidgetHandler widget_handler_for(svgml *view, uint16_t reference);
// A built-in handler by type name (null when there is none).
GravuWidgetHandler builtin_widget_handler(const char *name);

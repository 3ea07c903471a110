// The public view and widget interface: what apps, popups and the app framework call on a
// loaded view (widget events, element lookup, geometry, animations, timers and views).
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/svgml/svgml.h"

// Widget events: element 0 reaches the view's event handler. 22 for a null view.
int gravuSendWidgetEvent(svgml *view, int32_t element, int32_t code, intptr_t a1, intptr_t a2,
                         intptr_t a3);
int gravuSetWidgetState(svgml *view, int32_t element, int32_t state, int32_t flags);
int gravuSetWidgetValue(svgml *view, int32_t element, int32_t value, int32_t second);
int gravuGetWidgetValue(svgml *view, int32_t element, int32_t *out_value);
// Length 0x80000000 sends the text's strlen.
int gravuSetWidgetText(svgml *view, int32_t element, int32_t length, const char *text);
int gravuGetWidgetText(svgml *view, int32_t element, int32_t size, int32_t *out_length,
                       char *buffer);
int gravuSetWidgetImage(svgml *view, int32_t element, const char *path);
// 7 when the path does not fit the buffer with its terminator.
int gravuGetWidgetImage(svgml *view, int32_t element, int32_t size, char *buffer);
int gravuSetWidgetMode(svgml *view, int32_t element, int32_t mode, int32_t second);
int gravuGetWidgetMode(svgml *view, int32_t element, int32_t *out_mode);
int gravuSetElementText(svgml *view, int32_t element, int32_t length, const char *text);
int gravuSetElementImage(svgml *view, int32_t element, int32_t length, const char *path);

// Finding elements: 0 when not found.
int32_t gravuFindElement(svgml *view, int32_t start, uint32_t flags, const char *name);
int32_t gravuFindGroupElement(svgml *view, int32_t start, uint32_t flags, const char *name);
int32_t gravuFindImageElement(svgml *view, int32_t start, uint32_t flags, const char *name);
int32_t gravuFindTextElement(svgml *view, int32_t start, uint32_t flags, const char *name);
int32_t gravuGetNextElement(svgml *view, int32_t subtree, int32_t after, uint32_t code,
                            uint32_t flags);
int32_t gravuGetNextElementInView(svgml *view, int32_t after, uint32_t code, uint32_t flags);
int32_t gravuGetParentElement(svgml *view, int32_t element);
const char *gravuGetElementName(svgml *view, int32_t element);
const char *gravuGetViewName(svgml *view);
int32_t gravuGetTextCapacity(svgml *view, int32_t element);

// Geometry of svg, canvas and use elements.
int gravuGetPosition(svgml *view, int32_t element, int32_t *x, int32_t *y);
int gravuSetPosition(svgml *view, int32_t element, int32_t x, int32_t y);
int gravuGetSize(svgml *view, int32_t element, int32_t *width, int32_t *height);
int gravuSetSize(svgml *view, int32_t element, int32_t width, int32_t height);
int gravuSetViewportFill(svgml *view, int32_t element, uint32_t colour);
int gravuSetGroupTransform(svgml *view, int32_t element, int32_t tx, int32_t ty, int32_t tz,
                           int32_t sx, int32_t sy, int32_t sz, int32_t angle, int32_t ax,
                           int32_t ay, int32_t az);

// Animation, time and timers.
int gravuAnimateWidget(svgml *view, int32_t element, int32_t code, uint32_t flags);
int64_t gravuGetTime(svgml *view);
int gravuSetTimer(svgml *view, int64_t delay_ms, int64_t argument);

// Views.
int gravuLoadView(svgml *view, void *client_data, GravuViewEventCallback view_event,
                  const char *path, uint32_t open_flags);
int gravuUnloadView(svgml *view, uint32_t flags);
int gravuResetView(svgml *view);
int gravuReloadView(svgml *view);
int gravuMoveViewTop(svgml *view);
// Copies the source view's element (a symbol becomes a use) under the parent, right after the
// element named `after`, with the new id; only while the view loads (22 otherwise).
int gravuCopyElement(svgml *view, const char *after, const char *parent, const char *new_id,
                     svgml *source_view, const char *source, uint32_t search_flags,
                     bool symbol_only);
int gravuRemoveElement(svgml *view, const char *name);
// Sets the end value ("to", a length: pixels in the low 16 bits, a percentage above them) of
// every length animation named `name` inside the element (0: the whole view); 22 when none is
// found.
int gravuSetAnimationValue(svgml *view, int32_t element, const char *name, int32_t value);
// Gives every length animation inside the element its start and end values (lengths as above)
// and its duration in ms, for the run the next trigger starts; 22 when there is none.
int gravuSetAnimationRun(svgml *view, int32_t element, int32_t from, int32_t to,
                         int32_t duration_ms);
int gravuRegisterWidgetType(svgml *view, const char *name, GravuWidgetHandler handler);

// Host and instance.
int gravuRequestRedraw(svgml *view);
int gravuSendHostCommand(svgml *view, int32_t code);
int gravuExitApplication(svgml *view, int32_t code);
int gravuRefreshAsset(svgml *view, const char *path);

// The baseview's state for its wrappers: 1 at rest, 0 moving; 22 for another element.
int gravuIsBaseviewIdle(svgml *view, int32_t element);
int gravuBaseviewStartDrag(svgml *view, int32_t element, int32_t x, int32_t y);

// Delivery of toolkit events: to the widget handler of an element and to the view's event
// callback, at once or after the running handler returns.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

struct GravuEventLoop;

// Sources and targets besides element offsets.
constexpr int32_t kEventSourceSystem = -1;
constexpr int32_t kEventSourceApplication = -2;

// Delivers an event later (or at once outside a handler): 0, 22 for a source or target that is
// no element of the view, -1, -2 (or, as target, none); nothing while the view loads. A full
// ring drops the event and answers 35 (reported).
int post_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3);
// Delivers an event now; answers the handler's status. Target -1 is the whole view.
int send_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3);
// Delivers the posted events in order, with those posted meanwhile.
void drain_posted_events(GravuEventLoop *loop);
// True while posted events wait.
bool posted_events_waiting(const GravuEventLoop *loop);
// Delivery to one element: the first typed element from the target up gets it through its
// widget handler; without one the view's event callback gets it as (view, element, -2, time,
// event, a1, a2, a3). Answers 14 without delivering when nested sends exhaust the stack.
int call_event_handler(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
                       intptr_t arg1, intptr_t arg2, intptr_t arg3);
// Hands the event to the view's event filter (element handles with instance flag 2), or,
// without one, sends it from the target to the application.
int deliver_to_view_callback(svgml *view, int32_t source, int32_t target, int64_t time,
                             int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3);
// Bytes of native stack nested deliveries may take beyond the outermost one.
int32_t delivery_stack_limit();

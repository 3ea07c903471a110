// Delivery of toolkit events: to the widget handler of an element and to the view's event
// callback, at once or after the running handler returns.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Sources and targets besides element offsets.
constexpr int32_t kEventSourceSystem = -1;
constexpr int32_t kEventSourceApplication = -2;

// Delivers an event later (or at once outside a handler): 0, 22 for a source or target that is
// no element of the view, -1, -2 (or, as target, none); nothing while the view loads or unloads.
int post_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3);
// Delivers an event now; answers the handler's status.
int send_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3);

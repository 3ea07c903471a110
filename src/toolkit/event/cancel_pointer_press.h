// The event loop's ending of a pointer interaction: the pending long press of an instance and
// the pressed state of a view; pointer grabs, and small delivery routines beside them.
#pragma once

#include <cstdint>

#include "toolkit/event/gravu_event_loop.h"

struct GravuInstance;
struct svgml;

// Clears the pending long-press deadline of the instance's event loop.
void cancel_longpress(GravuInstance *instance);
// Delivers the pending release to the pressed element and those monitoring it, and drops the
// press state of every active view of the view's instance.
void cancel_pointer_press(svgml *view);

// Pointer grabs: while pushed, the view's pointer events go to the handler. 0, or 22 for a
// missing element, view or handler, no event loop, or all ten slots taken.
int push_event_grab(svgml *view, int32_t element, void *user_data, GravuGrabHandler handler);
int push_event_grab_callback(svgml *view, int32_t element, void *user_data,
                             GravuGrabCallback callback);
// Releases the grab of the view's element (22 when there is none) and closes the gap.
int pop_event_grab(svgml *view, int32_t element);
void pop_view_grabs(svgml *view);

// Sends the event to the element and then to each ancestor whose pointer-events is monitor.
int send_to_monitors(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
                     intptr_t a1, intptr_t a2, intptr_t a3);
// Error (48) from SYSTEM to APPLICATION: only for source none, code 48 and flag 0 (else 22).
int report_app_error_event(svgml *view, int32_t source, int64_t time, int32_t code, intptr_t a1,
                           intptr_t a2, intptr_t a3, int flag);
// Pointer velocity from the four samples, pixels per 1024 ms (magnitudes below 100 are 0).
void get_pointer_velocity(svgml *view, int32_t *vx, int32_t *vy);

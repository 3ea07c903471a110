// The view-wide event dispatch of the event core: keys, load, unload and reload, orientation,
// pause and resume, the pointer path with hit test, hover, press, click and focus, links, and
// the routines that load, unload, reset and finish views.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Load (35) to the root runs the load pass with the view made editable; unload (36) and reload
// (37) go to the elements. 0, or 22 when the load pass fails. Element 0 is the root.
int dispatch_view_event(svgml *view, int32_t element, int64_t time, int32_t event, int32_t x,
                        int32_t y);
// The full form: a3 travels with the event (unset for load, unload and reload); reserved must
// be 0. Time INT64_MIN means now.
int dispatch_view_event(svgml *view, int32_t start, int64_t time, int32_t event, intptr_t a1,
                        intptr_t a2, intptr_t a3, intptr_t reserved);
// Marks a view for a deferred close unless it is already unloading.
int close_view(svgml *view);
// Unloads a view now (flags 0 or 0x80000, no unload animations): 0, 9 for a view opened not
// unloadable, 22 for other flags.
int unload_view_now(svgml *view, uint32_t flags);

// Pointer input of the host: offered to the grabs first, then to the topmost input view.
// -22 without a view list.
int dispatch_pointer_event(svgml *view_list, int64_t time, int32_t code, int32_t x, int32_t y,
                           int32_t phase);
// The same for a pointer sample taken at sample_time: the pointer samples that velocities are
// read from keep that time, so a gesture's speed is the finger's, not the pace at which a busy
// app gets round to its samples; the event itself carries the time it is handled.
int dispatch_pointer_sample(svgml *view_list, int64_t time, int64_t sample_time, int32_t code,
                            int32_t x, int32_t y, int32_t phase);
int dispatch_view_pointer_event(svgml *view, int64_t time, int32_t code, int32_t x, int32_t y,
                                int32_t phase);
// Moves or clears the focus (focusout to the old one, focusin to a focusable new one).
void set_focus(svgml *view, int32_t element, bool focus, bool animate, intptr_t a1, intptr_t a2,
               intptr_t a3);
// Follows the first `a` from the element up whose actuate is the code (unset: click).
int activate_links(svgml *view, int32_t element, int32_t code, int32_t x, int32_t y,
                   void *client_data, GravuViewEventCallback view_event, bool notify);
int overlay_close_on_opposite(svgml *view, int32_t a_element, int32_t code);

// Views.
// An open flag of load_view_above only: the view is read without its load event (links post it).
constexpr uint32_t kOpenWithoutLoad = 0x10000000u;
// The open flags open_view_above takes.
constexpr uint32_t kOpenAboveAllowed = 0x00120068u;
int read_view_and_load(svgml *view, int read_mode);
svgml *load_view_above(svgml *view, void *client_data, GravuViewEventCallback view_event,
                       GravuViewEventCallback view_filter, const char *path, uint32_t open_flags,
                       int *out_status);
// Reads a view above another with the given client data and view event handler (null: those of
// the view below), without a load event; it is opened not unloadable. Open flags among
// 0x00120068 only. Null with 22 in the status for an empty path or other flags.
svgml *open_view_above(svgml *view, void *client_data, GravuViewEventCallback view_event,
                       const char *path, uint32_t open_flags, int *out_status);
int request_view_reset(svgml *view);
int reload_input_views(svgml *view_list, int64_t time);
// Ends a view: finish (34) to the application, destroy pending when closing, timers and grabs
// freed.
int finish_view(svgml *view);
int finish_view_now(svgml *view);
// The topmost view of the list that carries the input mark and is not closing.
svgml *top_input_view(svgml *view_list);

// The view-wide event dispatch of the event core: load, unload and reload of a view, and the
// close and unload requests of views.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Load (35) to the root runs the load pass with the view made editable; unload (36) and reload
// (37) go to the elements. 0, or 22 when the load pass fails.
int dispatch_view_event(svgml *view, int32_t element, int64_t time, int32_t event, int32_t x,
                        int32_t y);
// Marks a view for a deferred close unless it is already unloading.
int close_view(svgml *view);
// Unloads a view now (only flag 0x80000, no unload animations, is accepted): 0, 9 for a data
// only view, 22 for other flags.
int unload_view_now(svgml *view, uint32_t flags);

// The event loop's ending of a pointer interaction: the pending long press of an instance and
// the pressed state of a view.
#pragma once

struct GravuInstance;
struct svgml;

// Clears the pending long-press deadline of the instance's event loop.
void cancel_longpress(GravuInstance *instance);
// Delivers the pending release to the pressed element and those monitoring it, and drops the
// press state of the view.
void cancel_pointer_press(svgml *view);

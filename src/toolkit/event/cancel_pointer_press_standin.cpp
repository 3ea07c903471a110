// Stand-in for the toolkit event loop's pointer cancelling until the event loop is built: no
// long press is ever pending, and a view keeps no press state to drop.
#include "toolkit/event/cancel_pointer_press.h"

void cancel_longpress(GravuInstance *) {}

void cancel_pointer_press(svgml *) {}

// What the view pass reads of a document beyond its element records: the canvas paint callback
// and the element under the pointer.
#include "toolkit/graphics/render_view_links_private.h"

#include "toolkit/event/event_elements.h"
#include "toolkit/svgml/svgml.h"

// A canvas is painted by the widget behind it: the paint event goes through the document's
// post-event function, which delivers paint at once.
GravuCanvasCallback view_canvas_callback(svgml *view) {
    if (!view || !view->doc) return nullptr;
    return view->doc->post_event;
}

// The event core keeps the element under the pointer among the document's remembered offsets.
int32_t view_hovered_element(svgml *view) {
    if (!view || !view->doc) return kSvgmlNone;
    return view->doc->remembered[kRememberHover];
}

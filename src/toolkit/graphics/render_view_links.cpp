// What the view pass reads of a document beyond its element records: the canvas paint callback
// and the element under the pointer.
#include "toolkit/graphics/render_view_links.h"

#include "toolkit/svgml/svgml.h"

// The document record keeps neither yet: canvases are then drawn without a callback (nothing is
// painted into them) and the debug outline has no element to go round.
GravuCanvasCallback view_canvas_callback(svgml *view) {
    (void)view;
    return nullptr;
}

int32_t view_hovered_element(svgml *view) {
    (void)view;
    return kSvgmlNone;
}

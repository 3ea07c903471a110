// What the view pass reads of a document beyond its element records: the canvas paint callback
// and the element under the pointer (kept by the event core for the debug outline).
#pragma once

#include <cstdint>

#include "toolkit/graphics/gravu_renderer.h"

struct svgml;

// The document's canvas paint callback, null when it has none.
GravuCanvasCallback view_canvas_callback(svgml *view);
// The offset of the element under the pointer, 0x80000000 when none.
int32_t view_hovered_element(svgml *view);

// Memory statistics of a view: element offsets, top-level fragments, record and name bytes by
// kind, and the allocations of its name and content buffers.
#pragma once

#include "toolkit/svgml/svgml.h"

int print_view_memory(svgml *view);
void print_buffer_memory(svgml *view);

// Views: the view and document records in an instance's view list (bottom to top), creation and
// destruction, list order, the derived display flags and the flag listings.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// A new view with an empty document; the instance's list head when it has no view yet. Null
// after reporting 12 (memory) or 22 (no handle slots).
svgml *create_view(GravuInstance *instance, const char *path, int32_t width, int32_t height,
                   uint32_t open_flags, void *client_data, GravuViewEventCallback view_event,
                   GravuHostEventFunction host_event, GravuPostEventFunction post_event,
                   GravuTraceHook trace_hook);
void destroy_view(svgml *view);
// Clears a document for a fresh read: no parse error, no style list, the event layer's
// remembered offsets and pointer position none, all content and names freed.
void reset_document(svgml *view);
// Places the view directly above the other one.
int move_view_above(svgml *view, svgml *other);
// Links a view that is in no list directly above another one.
void link_view_above(svgml *view, svgml *other);
// The top-most view of the list a view belongs to.
svgml *top_view(svgml *view);
svgml *bottom_view(svgml *view);

// From the top down, the first drawn and opaque view, else the bottom-most drawn one.
svgml *find_bottom_drawn_view(svgml *list);
bool is_view_visible(svgml *view);
uint64_t get_view_serial(svgml *view);
svgml *find_view_by_serial(GravuInstance *instance, uint64_t serial);
// The first view from the top whose path is the resolved name and which is not unloading.
svgml *find_open_view(svgml *view, const char *name);

// Recomputes the derived state flags (bits 16-24).
int update_view_flags(svgml *view);
// The 64-byte flag text of the listings.
void view_flag_text(svgml *view, char *out, size_t size);
void print_view_flags(svgml *view);
void print_view_table(svgml *view);

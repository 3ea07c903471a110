// Element completion: what happens when the parser reaches the end of a start tag (names,
// symbols and masks copied into their users, animations tied to their targets, `set` and `link`
// carried out), path resolution, and the style passes after reading and at load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Completes the parser's pending element; an element that fails is removed. 0 or a status.
int complete_start_tag(svgml *view);
// Finds a `symbol` or `mask` by '#name' or 'file#name': 0 with the view and a handle, else 22.
int find_symbol(svgml *view, GravuElementCode code, const char *reference, svgml **out_view,
                GravuHandle *out_element);
// Copies the source's attributes and content into the destination; 22 on failure, else a
// status whose bit 0x10000000 says that styling was deferred.
// The fields a container takes from its symbol when it has none of its own.
extern const uint32_t kSymbolFields[];
extern const size_t kSymbolFieldCount;
int instantiate_symbol(svgml *destination_view, GravuHandle destination, svgml *source_view,
                       GravuHandle source, bool outside_definitions);
constexpr int kStylingDeferred = 0x10000000;
// Resolves a markup path against a document path: 14 missing argument, 22 size 0, else 0.
int resolve_path(svgml *view, const char *path, char *out, int size);
// The pass over all elements: mode 1 at-use styles, 2 at-load styles, 4 restore values.
enum : uint32_t { kPassAtUse = 1, kPassAtLoad = 2, kPassRestore = 4 };
int apply_style_pass(svgml *view, uint32_t modes);
// The load pass the event core runs while a view receives its load event.
int prepare_loaded_view(svgml *view);
// Re-interns the name references of records copied from another view, in [from, to).
int copy_name_refs(svgml *view, int32_t from, int32_t to, svgml *source_view);

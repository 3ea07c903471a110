// Element lookup by name and path in four search modes, walks over a view's elements, and the
// edits of the tree (create, copy, move, remove) with the bookkeeping that keeps documents,
// handles and the remembered element offsets right.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Search modes (the lowest of 1, 2 and 8 decides; none means 4).
enum : uint32_t {
    kFindSiblings = 1, // the start and its following siblings, one level per step
    kFindUnnamed = 2,  // descendants, without entering named elements
    kFindDescendants = 4,
    kFindWithStart = 8, // the start and all its descendants
};
int32_t find_element_in_subtree(svgml *view, int32_t start, int32_t end, uint32_t flags,
                                GravuElementCode code, const char *path);
// The same search with the walk's first position and its end given directly (end 0: the
// view's end); used to search a whole document's top level or a parent that is still open.
int32_t find_element_from(svgml *view, int32_t begin, int32_t end, uint32_t flags,
                          GravuElementCode code, const char *path);
// Walk flags.
enum : uint32_t { kNextSkipSubtree = 1, kNextNamed = 2, kNextWidget = 4 };
int32_t find_next_element(svgml *view, int32_t bound, int32_t current, GravuElementCode code,
                          uint32_t flags);
const char *get_element_debug_name(svgml *view, int32_t offset);
const char *get_handle_element_name(svgml *view, GravuHandle handle);
// The name an element is looked up by: its `id`, "" without one.
const char *element_lookup_name(svgml *view, const uint8_t *record);
int32_t opposite_event(int32_t event);

GravuHandle create_element(svgml *view, int32_t position, GravuHandle parent,
                           GravuElementCode code);
int copy_elements(svgml *target, int32_t position, int32_t parent, svgml *source,
                  int32_t source_offset, uint32_t count);
int remove_element_by_handle(svgml *view, GravuHandle handle);
GravuHandle insert_copy_at(svgml *view, int32_t position, GravuHandle parent, const char *name,
                           svgml *source_view, GravuHandle source);
GravuHandle insert_copy_before(svgml *view, GravuHandle sibling, GravuHandle parent,
                               const char *name, svgml *source_view, GravuHandle source);
GravuHandle insert_copy_after(svgml *view, GravuHandle sibling, GravuHandle parent,
                              const char *name, svgml *source_view, GravuHandle source);
int remove_element(svgml *view, GravuHandle handle);
GravuHandle move_element_before(svgml *view, GravuHandle sibling, GravuHandle parent,
                                GravuHandle source);
GravuHandle move_element_after(svgml *view, GravuHandle sibling, GravuHandle parent,
                               GravuHandle source);

// The document model: element records addressed by offset in a chain of content buffers,
// content insertion, removal, resizing and compaction that keep offsets, parents, subtree sizes,
// handles and registered pointers right.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Element access; failures report 22 through the glue's error hook.
// The record at an offset inside [first, end), checked against the code's low 18 bits unless 0.
uint8_t *get_element(svgml *view, int32_t offset, GravuElementCode code);
uint8_t *get_element_address(svgml *view, int32_t offset);
// The offset of an address inside a buffer of the chain, else kSvgmlNone.
int32_t get_element_offset(svgml *view, const uint8_t *address);
int32_t get_parent_offset(svgml *view, int32_t offset);
// True when b lies inside a's subtree after a's own record.
bool is_descendant(svgml *view, int32_t a, int32_t b);
// The first buffer of the view's chain, null when it has none.
svgmlbuffer *first_buffer(svgml *view);

// Opens a gap at the offset, filled with the source bytes when a source is given (whole
// records), else zeroed (at most 20000 bytes). 0, 12 or 22.
int insert_content(svgml *view, int32_t offset, int32_t parent, uint32_t count, svgml *source_view,
                   int32_t source_offset);
int delete_content(svgml *view, int32_t offset, int32_t parent, uint32_t count);
void adjust_after_insert(svgml *view, int32_t offset, int32_t start, int32_t parent, int32_t delta);
// Grows or shrinks one record (a multiple of 8) of a modifiable view.
int resize_element(svgml *view, GravuHandle handle, uint32_t new_size);
// The same for a record given by offset; used by the layers that build documents.
int resize_element_at(svgml *view, int32_t offset, uint32_t new_size);
int compact_content(svgml *view);
void clear_content(svgml *view);
// Makes one buffer that holds the given bytes as the view's whole content (borrowed when
// `owned` is false); the view must be empty. 0 or 12.
int set_single_buffer(svgml *view, uint8_t *data, uint32_t used, uint32_t capacity, bool owned);
// Appends a fresh empty buffer of the given capacity at the end of the chain; null without
// memory.
svgmlbuffer *append_buffer(svgml *view, uint32_t capacity);

// Registry of pointer variables into content that must follow content moves (at most 5).
int push_content_pointer(svgml *view, uint8_t **pointer);
int pop_content_pointer(svgml *view);

// Releases the cached surfaces of an element, its ancestors and its descendants.
int release_subtree_textures(svgml *view, int32_t offset);

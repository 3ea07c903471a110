// The name buffers of a document: every name and string reference of its records, interned
// once, addressed by 16-bit references.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// The answer of find_name for a name that is not there (never a valid reference).
constexpr uint16_t kNameNotFound = 2;
// References above this are widget types and text ids of the instance, not positions.
constexpr uint16_t kNameRefInstance = 0xff00;

// The characters of a name; "" for 0, an invalid reference or one past the buffers.
const char *get_name_string(svgml *view, uint32_t reference);
// The reference of an existing name, kNameNotFound when absent, 0 for an empty text.
uint16_t find_name(svgml *view, const char *text);
// The reference of the name, added when absent; 0 for an empty text, 0 with 22 (bad argument,
// 256 bytes or more, read-only view outside a parse) or 12 (buffers full).
uint16_t add_name(svgml *view, const char *text);
inline bool name_found(uint16_t reference) {
    return reference != kNameNotFound;
}
// True when the reference names an entry of the view's buffers.
bool name_ref_valid(svgml *view, uint32_t reference);

struct SvgmlNameCounts {
    uint32_t rom_entries, rom_bytes;
    uint32_t ram_entries, ram_bytes;
};
void count_names(svgml *view, SvgmlNameCounts *out);
// Reallocates the RAM buffer to its used size (8 bytes when it is empty).
void trim_ram_names(svgml *view);

// Attribute access: resolving an attribute to the descriptor of one record kind, typed get and
// set with the rules an attribute write implies, setting from text, listing, new records with
// every attribute unset, and the marks of styled attributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Resolution. "element" is an element offset of the view.
GravuAttributeCode lookup_element_attribute(const uint8_t *record, GravuAttributeCode id_or_code);
uint32_t get_attribute_offset(const uint8_t *record, GravuAttributeCode code, uint32_t *out_type);
uint32_t attribute_position(svgml *view, int32_t element, GravuAttributeCode code,
                            uint32_t *out_type);
int attribute_applies(svgml *view, int32_t element, GravuAttributeCode code);
const char *attribute_name(svgml *view, int32_t element, GravuAttributeCode code);
GravuAttributeCode lookup_attribute_for_element(svgml *view, int32_t element, const char *name);
// The value synonym descriptor of a container with a `type`, else 0.
GravuAttributeCode value_synonym_code(const uint8_t *record);
uint32_t attribute_value_size(GravuAttributeCode code);
inline uint32_t attribute_id(GravuAttributeCode code) {
    return code & 0xff;
}

// Typed access.
int set_attribute(svgml *view, int32_t element, GravuAttributeCode code, const void *value);
int set_attribute_enum(svgml *view, int32_t element, GravuAttributeCode code, int8_t value);
int set_attribute_short(svgml *view, int32_t element, GravuAttributeCode code, int16_t value);
int set_attribute_int(svgml *view, int32_t element, GravuAttributeCode code, int32_t value);
int set_attribute_event(svgml *view, int32_t element, GravuAttributeCode code, int32_t value);
int set_attribute_color(svgml *view, int32_t element, GravuAttributeCode code, uint32_t value);
int set_attribute_fixed(svgml *view, int32_t element, GravuAttributeCode code, int32_t value);
int set_attribute_length(svgml *view, int32_t element, GravuAttributeCode code, int32_t value);
int set_attribute_name(svgml *view, int32_t element, GravuAttributeCode code, uint16_t value);
int set_attribute_value(svgml *view, int32_t element, GravuAttributeCode code, const char *value);
int set_attribute_duration(svgml *view, int32_t element, GravuAttributeCode code, int32_t value);
int set_attribute_keycode(svgml *view, int32_t element, GravuAttributeCode code, uint16_t value);
int set_attribute_shortfixed(svgml *view, int32_t element, GravuAttributeCode code, int16_t value);
int reset_attribute(svgml *view, int32_t element, GravuAttributeCode code);
int get_attribute(svgml *view, int32_t element, GravuAttributeCode code, uint32_t expected_type,
                  void *buffer, size_t size, uint32_t *out_type);
int8_t get_attribute_enum(svgml *view, int32_t element, GravuAttributeCode code);
int16_t get_attribute_short(svgml *view, int32_t element, GravuAttributeCode code);
int32_t get_attribute_int(svgml *view, int32_t element, GravuAttributeCode code);
int32_t get_attribute_event(svgml *view, int32_t element, GravuAttributeCode code);
uint32_t get_attribute_color(svgml *view, int32_t element, GravuAttributeCode code);
int32_t get_attribute_fixed(svgml *view, int32_t element, GravuAttributeCode code);
int32_t get_attribute_length(svgml *view, int32_t element, GravuAttributeCode code);
int32_t get_attribute_duration(svgml *view, int32_t element, GravuAttributeCode code);
uint16_t get_attribute_name(svgml *view, int32_t element, GravuAttributeCode code);
const char *get_attribute_value(svgml *view, int32_t element, GravuAttributeCode code);
uint16_t get_attribute_keycode(svgml *view, int32_t element, GravuAttributeCode code);
int16_t get_attribute_shortfixed(svgml *view, int32_t element, GravuAttributeCode code);
int attribute_is_unset(svgml *view, int32_t element, GravuAttributeCode code);
int set_attribute_text(svgml *view, int32_t element, GravuAttributeCode code, const char *text,
                       int length);
int get_attribute_text(svgml *view, int32_t element, GravuAttributeCode code, char *buffer,
                       size_t size);
// The element's descriptors, 64 bits each: 0, 84 when the buffer is too small (with the count
// written), 2 for a kind outside the table.
int list_attributes(svgml *view, int32_t element, uint64_t *buffer, uint32_t capacity,
                    uint32_t *out_count);

// Records.
void init_element_record(svgml *view, uint8_t *record);
// True when every field a record kind has lies inside the record and its texts are terminated
// within their capacity; compiled views are checked with it before use.
bool record_fields_sane(const uint8_t *record);
int mark_attribute_styled(svgml *view, int32_t element, GravuAttributeCode descriptor);
bool attribute_styled(const uint8_t *record, GravuAttributeCode descriptor);
int reset_styled_attributes(svgml *view, int32_t element);
int check_font_name(svgml *view, const char *name, uint16_t element_name);
uint16_t get_name_ref(svgml *view, const char *name);
svgml *next_marked_view(svgml *list_member);
svgml *next_marked_view_below(svgml *view);

// True while the view is being built (read or loaded), when records may change kind and size.
inline bool view_building(const svgml *view) {
    return (view->state & (kStateParsing | kStateLoading)) != 0;
}

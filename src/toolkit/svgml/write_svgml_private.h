// The markup writer: prints a view's document, or a range of it, back as markup text, one
// element per line, for the view dump and the print-view debug key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolkit/svgml/svgml.h"

constexpr size_t kWriterLineSize = 256;
constexpr size_t kWriterFlushAt = 192;
constexpr size_t kWriterScratchSize = 64;

struct SvgmlWriter {
    GravuInstance *instance;
    FILE *file;
    char *target;
    size_t target_size;
    size_t target_fill;
    char line[kWriterLineSize];
    size_t line_fill;
    char scratch[kWriterScratchSize];
    int on_line; // attributes written on the current line
};

// Prints [from, to) (0: the view's first element; to 0: the end of from's subtree, or the
// view's end when from is 0 too): 0, or 22 after reporting it.
int write_svgml(FILE *file, svgml *view, int32_t from, int32_t to, int depth);
int write_svgml_to_string(char *buffer, size_t size, svgml *view, int32_t from, int32_t to,
                          int depth);
int write_svgml_range(SvgmlWriter *writer, svgml *view, int32_t from, int32_t to, int depth);
int write_element(SvgmlWriter *writer, svgml *view, int32_t from, int32_t to, int depth);
// " name='value'" when the element has the attribute and the value has a text: 1, else 0.
int write_attribute(SvgmlWriter *writer, svgml *view, int32_t element, GravuAttributeCode code);
// The special forms, each " name='...'" and 1 when written, else 0: a keyword only when set
// (`attributeType`); an event set only when not empty (`begin`, `end`); a bit set by the names
// of its bits ("none" for the none value), only when one of bits 0-14 is set; a text attribute
// (`href`, `text-buffer`) only when not empty, with entities for what the markup cannot hold.
int write_keyword_attribute(SvgmlWriter *writer, svgml *view, int32_t element,
                            GravuAttributeCode code);
int write_event_set(SvgmlWriter *writer, svgml *view, int32_t element, GravuAttributeCode code);
int write_flag_set(SvgmlWriter *writer, const char *name, uint16_t bits);
int write_text_attribute(SvgmlWriter *writer, svgml *view, int32_t element, uint32_t id);
// The value's text in the document's writer scratch buffer (set while the writer runs), null
// for an unset value or a type without a text form.
const char *format_attribute_value(svgml *view, GravuAttributeCode code, const uint8_t *value);

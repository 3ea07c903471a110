// The markup text parser: a character-at-a-time state machine with a small state stack that
// turns ".gui" and ".defs" text and linked style sheets into element records, in pieces of any
// size, reporting every error with the document's path and line.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

constexpr int kParserStackSize = 16;
constexpr int kParserTokenSize = 512;
constexpr int kParserHrefSize = 96;

// The current attribute of a style declaration.
constexpr uint64_t kParserStyleDeclaration = 254;

// Failed elements with content whose end tags are remembered; deeper ones are closed as usual.
constexpr int kParserFailedOpen = 16;

struct SvgmlParser {
    int32_t line;
    int32_t top;
    uint8_t stack[kParserStackSize];
    uint32_t entity_mode; // bit 0: the entity belongs to an attribute value
    uint32_t entity_value;
    uint32_t entity_radix;
    int32_t entity_name_length;
    char entity_name[8];
    uint32_t pending_kind;
    uint64_t current_attribute;
    GravuHandle current_parent; // grab handles: they outlive the handle scope of each piece
    GravuHandle pending;
    int32_t open_depth;
    int32_t definitions_depth;
    int32_t token_length;
    char token[kParserTokenSize];
    char href[kParserHrefSize];
    // Start tags of elements that failed and were removed while their content is read into
    // the parent: their end tags close nothing (element code and the open depth at the tag).
    int32_t failed_count;
    uint32_t failed_codes[kParserFailedOpen];
    int32_t failed_depths[kParserFailedOpen];
};

// Base states a nested file is read in.
enum : uint8_t {
    kParserContent = 0,
    kParserSheet = 11,
};

int create_parser_state(svgml *view);
void free_parser_state(svgml *view);
// Feeds text (length -1: zero-terminated): 0, or 22 without a parser state.
int parse_svgml(svgml *view, int32_t length, const char *text);
int finish_parse(svgml *view);
int32_t current_parse_line(svgml *view);
// Pushes a base state for a nested file (false when the stack has no room) and pops it again.
bool parser_push_state(svgml *view, uint8_t state);
void parser_pop_state(svgml *view);

// The parser's element handles as offsets (kSvgmlNone when none).
int32_t parser_pending_offset(svgml *view);
int32_t parser_parent_offset(svgml *view);
// Makes an element the current parent (kSvgmlNone: top level).
void parser_set_parent(svgml *view, int32_t offset);

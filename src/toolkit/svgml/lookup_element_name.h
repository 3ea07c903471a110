// The markup vocabulary: elements with their attribute descriptors, attribute names, keywords,
// events, keys, colours, filters, easing curves and character entities, and the signature that
// stamps the record layout into compiled view files.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Attribute ids: the row of the attribute name table (names in ASCII order), and the special
// slots of `set` texts, style declarations and the container value synonym.
enum : uint32_t {
    kAttrActuate = 1,
    kAttrApplyStyle = 2,
    kAttrArcWidth = 3,
    kAttrAttributeName = 4,
    kAttrAttributeType = 5,
    kAttrBaseline = 6,
    kAttrBegin = 7,
    kAttrBrightness = 8,
    kAttrBy = 9,
    kAttrCachedRows = 10,
    kAttrClass = 11,
    kAttrCode = 12,
    kAttrCursor = 13,
    kAttrCx = 14,
    kAttrCy = 15,
    kAttrDataBinding = 16,
    kAttrDataSize = 17,
    kAttrDisplay = 18,
    kAttrDisplayAlign = 19,
    kAttrDur = 20,
    kAttrEasing = 21,
    kAttrEnd = 22,
    kAttrFill = 23,
    kAttrFillOpacity = 24,
    kAttrFilter = 25,
    kAttrFinal = 26,
    kAttrFocusable = 27,
    kAttrFontFamily = 28,
    kAttrFontSize = 29,
    kAttrFontStepSize = 30,
    kAttrFontWeight = 31,
    kAttrFrom = 32,
    kAttrGradientColor1 = 33,
    kAttrGradientColor2 = 34,
    kAttrGradientColor3 = 35,
    kAttrGradientColor4 = 36,
    kAttrGradientOpacity1 = 37,
    kAttrGradientOpacity2 = 38,
    kAttrGradientOpacity3 = 39,
    kAttrGradientOpacity4 = 40,
    kAttrGradientType = 41,
    kAttrGradientX1 = 42,
    kAttrGradientX2 = 43,
    kAttrGradientY1 = 44,
    kAttrGradientY2 = 45,
    kAttrHeight = 46,
    kAttrHref = 47,
    kAttrId = 48,
    kAttrKey = 49,
    kAttrLayer = 50,
    kAttrLetterSpacing = 51,
    kAttrLineIncrement = 52,
    kAttrLoad = 53,
    kAttrMask = 54,
    kAttrMinFontSize = 55,
    kAttrMode = 56,
    kAttrNs = 57,
    kAttrOpacity = 58,
    kAttrOverflow = 59,
    kAttrPointerEvents = 60,
    kAttrR = 61,
    kAttrRel = 62,
    kAttrRenderingHint = 63,
    kAttrRepeatCount = 64,
    kAttrRepeatDur = 65,
    kAttrRows = 66,
    kAttrRx = 67,
    kAttrRy = 68,
    kAttrScriptEvents = 69,
    kAttrSelector = 70,
    kAttrShortcut = 71,
    kAttrStartAngle = 72,
    kAttrStrokeLinecap = 73,
    kAttrStrokeWidth = 74,
    kAttrSweepAngle = 75,
    kAttrSystemEvents = 76,
    kAttrTarget = 77,
    kAttrTextAnchor = 78,
    kAttrTextBuffer = 79,
    kAttrTextDecoration = 80,
    kAttrTextLength = 81,
    kAttrTextOverflow = 82,
    kAttrTo = 83,
    kAttrTransform = 84,
    kAttrType = 85,
    kAttrValue = 86,
    kAttrViewportFill = 87,
    kAttrViewportOrientation = 88,
    kAttrVisibility = 89,
    kAttrWidth = 90,
    kAttrWritingMode = 91,
    kAttrX = 92,
    kAttrX1 = 93,
    kAttrX2 = 94,
    kAttrXmlns = 95,
    kAttrXmlnsXlink = 96,
    kAttrY = 97,
    kAttrY1 = 98,
    kAttrY2 = 99,
    kAttrSetAttributeName = 252,
    kAttrSetTo = 253,
    kAttrStyleDeclaration = 254,
    kAttrValueSynonym = 255,
};
constexpr uint32_t kAttrCount = 99;

// Fields of an attribute code.
constexpr uint32_t kCodeDescriptorBit = 0x80000000u;
inline uint32_t code_id(GravuAttributeCode code) {
    return code & 0xff;
}
inline uint32_t code_type(GravuAttributeCode code) {
    return (code >> 8) & 0x1f;
}
inline uint32_t code_group(GravuAttributeCode code) {
    return (code >> 13) & 7;
}
inline uint32_t code_position(GravuAttributeCode code) {
    return (code >> 16) & 0x1ff;
}
inline uint32_t code_flag_byte(GravuAttributeCode code) {
    return (code >> 28) & 7;
}
inline uint32_t code_flag_bit(GravuAttributeCode code) {
    return (code >> 25) & 7;
}
inline bool code_is_descriptor(GravuAttributeCode code) {
    return (code & kCodeDescriptorBit) != 0;
}
constexpr GravuAttributeCode make_descriptor(uint32_t id, uint32_t type, uint32_t group,
                                             uint32_t position, uint32_t flag_byte,
                                             uint32_t flag_bit) {
    return kCodeDescriptorBit | flag_byte << 28 | flag_bit << 25 | position << 16 | group << 13 |
           type << 8 | id;
}
constexpr uint32_t kGroupOwn = 7; // the group field of an element-specific descriptor
constexpr uint32_t kCommonGroupCount = 7;

// One common attribute group: the code bit that carries it, its descriptors and private fields.
struct SvgmlGroupRow {
    uint32_t bit;
    const GravuAttributeCode *descriptors;
    uint8_t count;
    const uint16_t *private_fields;
    uint8_t private_count;
};

// One row of the element table.
struct SvgmlElementRow {
    const char *name;
    const GravuAttributeCode *own;
    const uint16_t *private_fields;
    GravuElementCode code;
    uint16_t size;
    uint8_t own_count;
    uint8_t private_count;
    uint8_t styled[5]; // positions of the styled-flag bytes; 0 past the row's count
    uint8_t styled_count;
};

// A name and a value, the row of most lookup tables.
struct SvgmlNameValue {
    const char *name;
    int64_t value;
};

// An easing curve: control points x1, y1, x2, y2 of a cubic bezier from (0, 0) to (1, 1).
struct SvgmlEasingRow {
    const char *name;
    float x1, y1, x2, y2;
};

// Table access.
const SvgmlGroupRow *group_row(uint32_t group);
// The element table row of a code's low six bits; null outside 1 to 39.
const SvgmlElementRow *element_row(GravuElementCode code);
// The own descriptors a record kind resolves against (the keycode list of a keycode
// `animateShort`); the count goes to the out argument.
const GravuAttributeCode *element_own_list(const uint8_t *record, uint32_t *count);
// The attribute table's code for an id 1 to 99, else 0.
GravuAttributeCode attribute_code_by_id(uint32_t id);

// Lookups; a miss gives the table's "not found" value and reports nothing.
GravuElementCode lookup_element_name(const char *text, int length);
const char *element_name(GravuElementCode code);
uint32_t lookup_attribute_name(const char *text, int length);
// The full attribute table code of a name (a common attribute's descriptor), 0 for a miss.
GravuAttributeCode lookup_attribute_code(const char *text, int length);
const char *attribute_name_by_index(uint32_t index, const char *fallback);
// Keyword codes are the values enum fields store; a miss gives kKeywordMissing.
constexpr int64_t kKeywordMissing = INT64_MIN;
int64_t lookup_keyword(const char *text);
int64_t lookup_keyword_n(const char *text, int length);
const char *keyword_name(int64_t code, const char *fallback);
// DOM-like names first, then widget events; 0x80000000 for a miss.
int32_t lookup_event_name(const char *text);
int32_t lookup_event_name_n(const char *text, int length);
// DOM-like names only: the names that markup event values take.
int32_t lookup_dom_event_n(const char *text, int length);
const char *event_name(int32_t code, const char *fallback);
int32_t lookup_widget_state(const char *text);
// The key code of a key name, 0x8000 for a miss.
uint32_t lookup_key_name(const char *text);
uint32_t lookup_key_name_n(const char *text, int length);
const char *key_name(uint32_t code, const char *fallback);
// Colour names, run 1 then run 2; the value or kSvgmlUnset32 for a miss.
uint32_t lookup_colour_name_n(const char *text, int length);
const char *colour_name(uint32_t value, const char *fallback);
// Filter names give their bit, 0 for a miss.
uint32_t lookup_filter_name_n(const char *text, int length);
const char *filter_name(uint32_t bit, const char *fallback);
// Easing curves, run 1 then run 2; null for a miss.
const SvgmlEasingRow *lookup_easing_n(const char *text, int length);
// Character entities: the code, -1 for a miss.
int32_t lookup_entity_n(const char *text, int length);
const char *entity_name(uint32_t code, const char *fallback);

// The base record size of a code's row; 24 for a code outside the table.
uint32_t element_base_size(GravuElementCode code);

// The layout signature that compiled view files carry.
uint32_t vocabulary_signature();
// Consistency check of the tables: every name table in byte order, ids in row order, the row
// counts the markup relies on.
bool vocabulary_tables_sorted();

// Table search helpers: binary searches over rows in ascending byte order.
int64_t lookup_name_table(const SvgmlNameValue *rows, int count, const char *name,
                          int64_t fallback);
int64_t lookup_name_table_n(const SvgmlNameValue *rows, int count, const char *text, int length,
                            int64_t fallback);
const void *lookup_table_row_n(const void *rows, int count, int row_size, const char *text,
                               int length);
// Rows of three pointers whose third is the name; exact match.
const void *lookup_row_by_name(const void *rows, int count, const char *name);

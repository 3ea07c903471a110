// The markup text parser: a static table of states, each a list of (character test, action,
// next state) rows, driven one byte at a time; a stack of states handles tags, comments and
// character entities, so text can be fed in pieces of any size.
#include "toolkit/svgml/parse_svgml.h"

#include <cstring>
#include <string>

#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Turns markup and style sheet bytes into element records appended to a view. For each byte,
// prv_step takes the first matching row of the state on top of the stack, stores that row's next
// state and then runs its action. Names and values gather in one shared token, which the action at
// their end uses and clears; the element being built is held in pending and the open one around it
// in current_parent. Callers run create_parser_state first, then parse_svgml for the pieces, then
// finish_parse to close what is still open, and last free_parser_state.
enum State : uint8_t {
    kContent = kParserContent,
    kTagStart,
    kElementName,
    kAttributes,
    kAttributeName,
    kBeforeEquals,
    kBeforeValue,
    kSingleValue,
    kDoubleValue,
    kEndTag,
    kSelfClose,
    // Has to equal its position counted from kContent, because parser_push_state stores
    // kParserSheet straight into the stack. Ten states stand between the two, which gives 11; a
    // state inserted among them needs the header constant changed as well.
    kSheet = kParserSheet,
    kSelector,
    kDeclarations,
    kProperty,
    kAfterProperty,
    kPropertyValue,
    kSingleProperty,
    kDoubleProperty,
    kBareProperty,
    kAfterDeclaration,
    kCommentStart,
    kDashCommentOpen,
    kDashComment,
    kDashSeen,
    kDashesSeen,
    kStarComment,
    kStarSeen,
    kEntityStart,
    kEntityName,
    kNumberSign,
    kDecimalEntity,
    kHexEntity,
    // A marker for prv_step, which strips it from the top of the stack. A row can store it and
    // push another state above it, and both are gone when the pushed state ends.
    kPop,
    // Swallows the rest of a malformed construct, keeping its bytes as the detail of the report,
    // until '>' runs kBadSvgml.
    kError,
    kStateCount,
};

enum Test : uint8_t {
    kAny,
    kChar, // the row's character
    kSpace,
    kLetter,
    kNameChar,
    kNameOrColon,
    kHexDigit,
    kDigit,
    kLetterX,
    kSelectorChar,
};

// A row holds a single action, so steps that fall on the same byte are combined into one: '>'
// right after an element name has to create the element and complete it.
enum Action : uint8_t {
    kNone,
    kOpenTag,
    kTextEntity,
    kValueEntity,
    kAppendText,
    kKeep,
    kPushComment,
    kBadSvgml,
    kBeginElement,
    kBeginSelfClosed,
    kBeginAndComplete,
    kMarkSelfClosed,
    kComplete,
    kEndAttributeName,
    kEndAttributeValue,
    kEndValueAndComplete,
    kEndElement,
    kBeginStyleRule,
    kCollect,
    kRadix10,
    kRadix16,
    kEmitAmpersand,
    kEmitAmpersandAndByte,
    kEmitEntity,
};

// Rows are tried in order and the first match wins, so kAny stands last; placed earlier it would
// hide the rows below it. The character is read for kChar alone, and the other tests carry 0.
struct Row {
    Test test;
    char c;
    Action action;
    State next;
};

struct StateRows {
    const Row *rows;
    int count;
};

#define R(test, c, action, next)                                                                   \
    { test, c, action, next }
// '<' and '&' name kContent as the next state because their actions push a new state on top;
// content resumes here once that state pops.
const Row s_content[] = {R(kChar, '<', kOpenTag, kContent), R(kChar, '&', kTextEntity, kContent),
                         R(kAny, 0, kAppendText, kContent)};
// '!' stores kPop before the comment state is pushed, so the '>' of "<!-- x -->" removes both
// entries and content goes on. The first letter is kept here because a byte is stepped only once.
const Row s_tag_start[] = {R(kSpace, 0, kNone, kTagStart),     R(kChar, '/', kNone, kEndTag),
                           R(kLetter, 0, kKeep, kElementName), R(kChar, '!', kPushComment, kPop),
                           R(kChar, '>', kBadSvgml, kPop),     R(kAny, 0, kKeep, kError)};
// The element is created as soon as its name ends, at whitespace, '/' or '>', since the attributes
// that follow are written into its record.
const Row s_element_name[] = {R(kNameChar, 0, kKeep, kElementName),
                              R(kSpace, 0, kBeginElement, kAttributes),
                              R(kChar, '/', kBeginSelfClosed, kSelfClose),
                              R(kChar, '>', kBeginAndComplete, kPop), R(kAny, 0, kKeep, kError)};
// No whitespace is required after a closing quote: a="1"b="2" reads as two attributes.
const Row s_attributes[] = {R(kSpace, 0, kNone, kAttributes),
                            R(kChar, '/', kMarkSelfClosed, kSelfClose),
                            R(kLetter, 0, kKeep, kAttributeName), R(kChar, '>', kComplete, kPop),
                            R(kAny, 0, kKeep, kError)};
const Row s_attribute_name[] = {
    R(kNameOrColon, 0, kKeep, kAttributeName), R(kSpace, 0, kEndAttributeName, kBeforeEquals),
    R(kChar, '=', kEndAttributeName, kBeforeValue), R(kAny, 0, kKeep, kError)};
const Row s_before_equals[] = {R(kSpace, 0, kNone, kBeforeEquals),
                               R(kChar, '=', kNone, kBeforeValue), R(kAny, 0, kKeep, kError)};
const Row s_before_value[] = {R(kSpace, 0, kNone, kBeforeValue),
                              R(kChar, '\'', kNone, kSingleValue),
                              R(kChar, '"', kNone, kDoubleValue), R(kAny, 0, kKeep, kError)};
// Only the matching quote ends a value, so '<', '>' and the other quote are plain bytes. An entity
// pushes its own states, and its result comes back into the same token through prv_emit_byte.
const Row s_single_value[] = {R(kChar, '\'', kEndAttributeValue, kAttributes),
                              R(kChar, '&', kValueEntity, kSingleValue),
                              R(kAny, 0, kKeep, kSingleValue)};
const Row s_double_value[] = {R(kChar, '"', kEndAttributeValue, kAttributes),
                              R(kChar, '&', kValueEntity, kDoubleValue),
                              R(kAny, 0, kKeep, kDoubleValue)};
const Row s_end_tag[] = {R(kNameChar, 0, kKeep, kEndTag), R(kChar, '>', kEndElement, kPop),
                         R(kAny, 0, kKeep, kError)};
const Row s_self_close[] = {R(kChar, '>', kComplete, kPop), R(kAny, 0, kKeep, kError)};
const Row s_sheet[] = {R(kSpace, 0, kNone, kSheet), R(kChar, '/', kPushComment, kSheet),
                       R(kAny, 0, kKeep, kSelector)};
const Row s_selector[] = {R(kChar, '/', kPushComment, kSelector),
                          R(kSelectorChar, 0, kKeep, kSelector),
                          R(kChar, '{', kBeginStyleRule, kDeclarations), R(kAny, 0, kKeep, kError)};
// A rule reuses the actions of a start tag: property names end like attribute names, values like
// attribute values, and '}' completes the rule as '>' completes a tag.
const Row s_declarations[] = {
    R(kSpace, 0, kNone, kDeclarations), R(kChar, '/', kPushComment, kDeclarations),
    R(kNameChar, 0, kKeep, kProperty), R(kChar, '}', kComplete, kSheet), R(kAny, 0, kKeep, kError)};
const Row s_property[] = {
    R(kNameChar, 0, kKeep, kProperty), R(kSpace, 0, kEndAttributeName, kAfterProperty),
    R(kChar, ':', kEndAttributeName, kPropertyValue), R(kAny, 0, kKeep, kError)};
const Row s_after_property[] = {R(kSpace, 0, kNone, kAfterProperty),
                                R(kChar, '/', kPushComment, kAfterProperty),
                                R(kChar, ':', kNone, kPropertyValue), R(kAny, 0, kKeep, kError)};
const Row s_property_value[] = {
    R(kSpace, 0, kNone, kPropertyValue), R(kChar, '/', kPushComment, kPropertyValue),
    R(kChar, '\'', kNone, kSingleProperty), R(kChar, '"', kNone, kDoubleProperty),
    R(kAny, 0, kKeep, kBareProperty)};
const Row s_single_property[] = {R(kChar, '\'', kEndAttributeValue, kAfterDeclaration),
                                 R(kChar, '&', kValueEntity, kSingleProperty),
                                 R(kAny, 0, kKeep, kSingleProperty)};
const Row s_double_property[] = {R(kChar, '"', kEndAttributeValue, kAfterDeclaration),
                                 R(kChar, '&', kValueEntity, kDoubleProperty),
                                 R(kAny, 0, kKeep, kDoubleProperty)};
// An unquoted value ends at the first whitespace, ';' or '}', and '&' has no special meaning in
// it. A value with a space needs quotes: in "1 2" the 2 arrives in kAfterDeclaration and leads to
// kError.
const Row s_bare_property[] = {R(kSpace, 0, kEndAttributeValue, kAfterDeclaration),
                               R(kChar, ';', kEndAttributeValue, kDeclarations),
                               R(kChar, '}', kEndValueAndComplete, kSheet),
                               R(kAny, 0, kKeep, kBareProperty)};
const Row s_after_declaration[] = {R(kSpace, 0, kNone, kAfterDeclaration),
                                   R(kChar, '/', kPushComment, kAfterDeclaration),
                                   R(kChar, ';', kNone, kDeclarations),
                                   R(kChar, '}', kComplete, kSheet), R(kAny, 0, kKeep, kError)};
// Shared by markup and sheets; the '!' or '/' is already consumed and this byte picks the comment
// form. "<!DOCTYPE>" fits neither, so it is reported at '>' with DOCTYPE as the detail.
const Row s_comment_start[] = {R(kChar, '-', kNone, kDashCommentOpen),
                               R(kChar, '*', kNone, kStarComment), R(kAny, 0, kKeep, kError)};
const Row s_dash_comment_open[] = {R(kChar, '-', kNone, kDashComment), R(kAny, 0, kKeep, kError)};
const Row s_dash_comment[] = {R(kChar, '-', kNone, kDashSeen), R(kAny, 0, kNone, kDashComment)};
const Row s_dash_seen[] = {R(kChar, '-', kNone, kDashesSeen), R(kAny, 0, kNone, kDashComment)};
const Row s_dashes_seen[] = {R(kChar, '>', kNone, kPop), R(kChar, '-', kNone, kDashesSeen),
                             R(kAny, 0, kNone, kDashComment)};
const Row s_star_comment[] = {R(kChar, '*', kNone, kStarSeen), R(kAny, 0, kNone, kStarComment)};
const Row s_star_seen[] = {R(kChar, '/', kNone, kPop), R(kChar, '*', kNone, kStarSeen),
                           R(kAny, 0, kNone, kStarComment)};
// In "&&" the first ampersand is emitted and the second starts a new entity. Another byte that
// cannot start one is emitted along with the ampersand and not stepped again, so "&<" gives two
// text bytes and opens no tag.
const Row s_entity_start[] = {
    R(kLetter, 0, kCollect, kEntityName), R(kChar, '#', kRadix10, kNumberSign),
    R(kChar, '&', kEmitAmpersand, kEntityStart), R(kAny, 0, kEmitAmpersandAndByte, kPop)};
// The byte that ends a reference is consumed whether or not it is ';'.
const Row s_entity_name[] = {R(kLetter, 0, kCollect, kEntityName),
                             R(kDigit, 0, kCollect, kEntityName), R(kAny, 0, kEmitEntity, kPop)};
const Row s_number_sign[] = {R(kDigit, 0, kCollect, kDecimalEntity),
                             R(kLetterX, 0, kRadix16, kHexEntity), R(kAny, 0, kEmitEntity, kPop)};
const Row s_decimal_entity[] = {R(kDigit, 0, kCollect, kDecimalEntity),
                                R(kAny, 0, kEmitEntity, kPop)};
const Row s_hex_entity[] = {R(kHexDigit, 0, kCollect, kHexEntity), R(kAny, 0, kEmitEntity, kPop)};
const Row s_pop[] = {R(kAny, 0, kNone, kPop)};
const Row s_error[] = {R(kChar, '>', kBadSvgml, kPop), R(kAny, 0, kKeep, kError)};
#undef R

#define ST(rows)                                                                                   \
    { rows, (int)(sizeof rows / sizeof rows[0]) }
// Indexed by State, so the order must mirror the enum. A forgotten entry would be zero-filled at
// the end of the array, and prv_step would then look for a fallback row at index -1.
const StateRows s_states[kStateCount] = {
    ST(s_content),
    ST(s_tag_start),
    ST(s_element_name),
    ST(s_attributes),
    ST(s_attribute_name),
    ST(s_before_equals),
    ST(s_before_value),
    ST(s_single_value),
    ST(s_double_value),
    ST(s_end_tag),
    ST(s_self_close),
    ST(s_sheet),
    ST(s_selector),
    ST(s_declarations),
    ST(s_property),
    ST(s_after_property),
    ST(s_property_value),
    ST(s_single_property),
    ST(s_double_property),
    ST(s_bare_property),
    ST(s_after_declaration),
    ST(s_comment_start),
    ST(s_dash_comment_open),
    ST(s_dash_comment),
    ST(s_dash_seen),
    ST(s_dashes_seen),
    ST(s_star_comment),
    ST(s_star_seen),
    ST(s_entity_start),
    ST(s_entity_name),
    ST(s_number_sign),
    ST(s_decimal_entity),
    ST(s_hex_entity),
    ST(s_pop),
    ST(s_error),
};
#undef ST

bool prv_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool prv_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool prv_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool prv_name_char(uint8_t c) {
    return prv_letter(c) || prv_digit(c) || c == '-' || c == '_';
}
bool prv_hex(uint8_t c) {
    return prv_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The letter and name tests accept ASCII only. Bytes of multi-byte UTF-8 characters pass through
// kAny, so they are kept in text and quoted values but send an element or attribute name to
// kError.
bool prv_accepts(const Row &row, uint8_t c) {
    switch (row.test) {
    case kAny:
        return true;
    case kChar:
        return c == (uint8_t)row.c;
    case kSpace:
        return prv_space(c);
    case kLetter:
        return prv_letter(c);
    case kNameChar:
        return prv_name_char(c);
    case kNameOrColon:
        return prv_name_char(c) || c == ':';
    case kHexDigit:
        return prv_hex(c);
    case kDigit:
        return prv_digit(c);
    case kLetterX:
        return c == 'x' || c == 'X';
    case kSelectorChar:
        return prv_letter(c) || prv_digit(c) || prv_space(c) || c == '#' || c == '*' || c == '+' ||
               c == '-' || c == '.' || c == '>' || c == '_';
    }
    return false;
}

// Indexes run from 0 to 15, so a push at top 15 is refused and the stack stays as it was.
// kPushComment ignores the result: on a full stack the opening byte is just skipped.
bool prv_push(SvgmlParser *p, State state) {
    if (p->top >= kParserStackSize - 1) return false;
    p->stack[++p->top] = state;
    return true;
}

void prv_clear_token(SvgmlParser *p) {
    p->token_length = 0;
    p->token[0] = 0;
}

// Holds at most 511 bytes plus the zero. Later bytes are dropped without a report, and the token
// is terminated after each byte, so it can be read as a C string at once.
void prv_keep(SvgmlParser *p, uint8_t c) {
    if (p->token_length >= kParserTokenSize - 1) return;
    p->token[p->token_length++] = (char)c;
    p->token[p->token_length] = 0;
}

int32_t prv_offset(svgml *view, GravuHandle handle) {
    return handle ? get_handle_element_offset(view, handle) : kSvgmlNone;
}

uint8_t *prv_record(svgml *view, GravuHandle handle) {
    return handle ? get_handle_element(view, handle, nullptr) : nullptr;
}

// Returns 0 for a missing record or one without the named bit; the id field is read only when that
// bit is set.
uint16_t prv_id_of(const uint8_t *record) {
    return record && (element_code(record) & kGroupBitNamed) ? svgml_u16(record, kPosId) : 0;
}

// The slot owns one grab, so the old handle is released before it is overwritten. kSvgmlNone
// leaves the slot empty.
void prv_set_handle(svgml *view, GravuHandle *slot, int32_t offset) {
    if (*slot) release_element_handle(view, *slot);
    *slot = offset != kSvgmlNone ? get_grab_handle(view, offset) : 0;
}

int prv_report(svgml *view, int status, const char *message, const char *detail,
               uint16_t element_name) {
    return report_attribute_error(view, element_name, status, message, detail, -1);
}

// Removes the pending element from the document.
void prv_drop_pending(svgml *view, SvgmlParser *p) {
    uint8_t *record = prv_record(view, p->pending);
    if (record) {
        int32_t offset = prv_offset(view, p->pending);
        // The pending element was created at the end of the document, so its subtree is stretched
        // to that end before removal: offset 400 with the end at 460 gives 60. Whatever was added
        // after it goes too.
        svgml_set_u32(record, kPosSubtree, (uint32_t)(view->end - offset));
        GravuHandle handle = get_element_handle(view, offset);
        remove_element_by_handle(view, handle);
    }
    prv_set_handle(view, &p->pending, kSvgmlNone);
}

// Appends one byte of element text to the current parent when it is a text element.
void prv_append_text(svgml *view, SvgmlParser *p, uint8_t c) {
    uint8_t *record = prv_record(view, p->current_parent);
    if (!record || !is_text_kind(element_code(record))) return;
    int32_t element = prv_offset(view, p->current_parent);
    uint8_t flags = svgml_u8(record, kPosTextFlags);
    // The first byte that is not whitespace wipes what the buffer held and sets the flag, so later
    // bytes and later pieces append. Blank content returns before the wipe and leaves an existing
    // text alone.
    if (!(flags & kTextFlagCollected)) {
        if (prv_space(c)) return;
        text_buffer(record)[0] = 0;
        svgml_set_u16(record, kPosStoredLength, 0);
        svgml_set_u8(record, kPosTextFlags, flags | kTextFlagCollected);
    }
    int32_t length = text_length(record);
    int32_t capacity = text_capacity(record);
    // The byte and its zero both need room: length 15 in capacity 16 already has to grow.
    if (length + 1 >= capacity) {
        if (capacity >= 32767) return;
        // Doubles, but to no less than length + 16: capacity 16 with length 15 gives 32, while
        // capacity 4 with length 3 gives 19. At the limit of 32767 further bytes are dropped,
        // which leaves 32766 bytes of text and the zero.
        int32_t grown = capacity * 2 < length + 16 ? length + 16 : capacity * 2;
        if (grown > 32767) grown = 32767;
        if (resize_text_buffer(view, element, grown) != kGravuOk) return;
        // The record is fetched again by offset; the pointer taken before the resize is not used
        // past it.
        record = get_element(view, element, 0);
    }
    char *buffer = text_buffer(record);
    buffer[length] = (char)c;
    buffer[length + 1] = 0;
    svgml_set_u16(record, kPosStoredLength, (uint16_t)(length + 1));
}

// The parser's collected text is trimmed and handed to the text setter.
void prv_finish_text(svgml *view, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    if (!record || !is_text_kind(element_code(record))) return;
    if (!(svgml_u8(record, kPosTextFlags) & kTextFlagCollected)) return;
    // Works on a copy, because the setter receives this text for the same element whose buffer it
    // is read from.
    std::string text(text_buffer(record), (size_t)text_length(record));
    size_t from = 0, to = text.size();
    while (from < to && (uint8_t)text[from] <= 32) from++;
    while (to > from && (uint8_t)text[to - 1] <= 32) to--;
    std::string trimmed = text.substr(from, to - from);
    set_element_text(view, element, trimmed.c_str(), (int32_t)trimmed.size(), prv_id_of(record));
}

// Closes an element: its subtree reaches the end, its parent becomes the current parent.
void prv_close(svgml *view, SvgmlParser *p, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return;
    // The text is settled before the subtree is measured, so a size change made there is counted,
    // and the record is fetched again. An element at 200 with the end at 560 then gets a subtree
    // of 360.
    prv_finish_text(view, element);
    record = get_element(view, element, 0);
    svgml_set_u32(record, kPosSubtree, (uint32_t)(view->end - element));
    svgml_set_u32(record, kPosKind, element_kind(record) | kKindClosed);
    // Moving up to the parent here is what lets the loop in prv_end_element advance outward.
    prv_set_handle(view, &p->current_parent, element_parent(record));
    p->open_depth--;
    // Leaving the definitions element that set the depth (a definition file stays inside).
    if (p->definitions_depth != kSvgmlNone && p->open_depth < p->definitions_depth)
        p->definitions_depth = kSvgmlNone;
}

// Two different codes still match when their names are equal, so an end tag, which supplies only a
// name, can close either variant. A code without a name matches by code alone.
bool prv_same_element(GravuElementCode a, GravuElementCode b) {
    if ((a & kElemCodeMask) == (b & kElemCodeMask)) return true;
    const char *na = element_name(a), *nb = element_name(b);
    return na && nb && strcmp(na, nb) == 0;
}

void prv_begin_element(svgml *view, SvgmlParser *p) {
    GravuElementCode code = lookup_element_name(p->token, p->token_length);
    if (code == kSvgmlUnset32) {
        prv_report(view, kGravuInvalid, "Unknown element", p->token, 0);
        // An unknown name still gets an element, with code 0, so that its attributes and content
        // have a record to belong to and reading goes on.
        code = 0;
    }
    // kOpenTag has already put kKindStartTag here; the code and the "not given" apply-style value
    // are added so that the kind is written to the record in one piece.
    p->pending_kind |= code | (kApplyNotGiven << kKindApplyStyleShift);
    GravuHandle handle = create_element(view, view->end, p->current_parent, code);
    if (!handle) {
        svgml_error(kGravuNoMemory);
        prv_clear_token(p);
        return;
    }
    uint8_t *record = get_handle_element(view, handle, nullptr);
    svgml_set_u32(record, kPosKind, p->pending_kind);
    // The parser takes a grab of its own before the creating handle is released, since a tag may
    // be split between two calls of parse_svgml and pending has to last until its '>'.
    prv_set_handle(view, &p->pending, get_handle_element_offset(view, handle));
    release_element_handle(view, handle);
    prv_clear_token(p);
}

// By the time '/' is seen the record exists, so the mark goes into it and not into pending_kind.
// The bits under the mask are cleared first and the rest of the kind is kept.
void prv_mark_self_closed(svgml *view, SvgmlParser *p) {
    uint8_t *record = prv_record(view, p->pending);
    if (record)
        svgml_set_u32(record, kPosKind, (element_kind(record) & ~0x7000000u) | kKindSelfClosed);
}

void prv_end_attribute_name(svgml *view, SvgmlParser *p) {
    uint8_t *record = prv_record(view, p->pending);
    GravuAttributeCode code = lookup_attribute_code(p->token, p->token_length);
    p->current_attribute = code;
    // On a style element a name is normally a property to declare. The refused names set the
    // current attribute to 0, which makes prv_end_attribute_value discard the value that follows;
    // the selector keeps its code and is parsed there.
    if (record && element_code(record) == kElemStyle) {
        switch (code ? code_id(code) : 0) {
        case kAttrApplyStyle:
        case kAttrAttributeName:
        case kAttrAttributeType:
        case kAttrClass:
        case kAttrId:
        case kAttrNs:
        case kAttrType:
            prv_report(view, kGravuInvalid, "Cannot style attribute", p->token, prv_id_of(record));
            p->current_attribute = 0;
            break;
        case kAttrSelector:
            break;
        default:
            // Every other name, in the table or not, becomes a declaration of the rule.
            add_style_declaration(view, prv_offset(view, p->pending), p->token);
            p->current_attribute = kParserStyleDeclaration;
            break;
        }
        prv_clear_token(p);
        return;
    }
    // What the synonym stands for depends on the element, so it is resolved against the record,
    // and only after the plain lookup has found nothing.
    if (code == 0 && record && strcmp(p->token, "value-synonym") == 0)
        code = value_synonym_code(record);
    p->current_attribute = code;
    // An unknown name with a colon, such as "foo:bar", is passed over without a report; its code
    // is 0, so its value is ignored.
    if (code == 0 && !strchr(p->token, ':'))
        prv_report(view, kGravuInvalid, "Unknown attribute", p->token, prv_id_of(record));
    prv_clear_token(p);
}

// For these elements the link is set aside in the parser's href buffer; elsewhere href is set like
// an ordinary attribute.
bool prv_href_kind(GravuElementCode code) {
    switch (code) {
    case kElemLink:
    case kElemMask:
    case kElemSymbol:
    case kElemTref:
    case kElemCanvas:
    case kElemSvg:
    case kElemUse:
        return true;
    default:
        return false;
    }
}

void prv_end_attribute_value(svgml *view, SvgmlParser *p) {
    uint8_t *record = prv_record(view, p->pending);
    // Without a pending element the value has nowhere to go. The token is still cleared, or the
    // next name would be appended to it.
    if (!record) {
        prv_clear_token(p);
        return;
    }
    int32_t element = prv_offset(view, p->pending);
    GravuElementCode code = element_code(record);
    uint16_t name = prv_id_of(record);
    uint64_t attribute = p->current_attribute;
    uint32_t id = code_id((uint32_t)attribute);
    // On a set element these two names are redirected to slots looked up in this record, and the
    // raw text is stored there instead of going through set_attribute_text.
    if (code == kElemSet && (id == kAttrTo || id == kAttrAttributeName) &&
        attribute != kParserStyleDeclaration) {
        GravuAttributeCode slot =
            lookup_element_attribute(record, id == kAttrTo ? kAttrSetTo : kAttrSetAttributeName);
        const char *text = p->token;
        set_attribute(view, element, slot, &text);
    } else if (attribute == 0 || id == kAttrXmlns || id == kAttrXmlnsXlink) {
        // Ignored: namespaces and names that are not attributes.
    } else if (attribute == kParserStyleDeclaration) {
        set_style_declaration_value(view, element, p->token, p->token_length);
    } else if (id == kAttrApplyStyle) {
        // The keywords 0x5b to 0x5d become 0 to 2: 0x5c stores 1 under the apply-style mask in
        // place of the "not given" value. A different keyword is reported and leaves the field as
        // it was.
        int64_t keyword = lookup_keyword_n(p->token, p->token_length);
        if (keyword == kKeywordMissing)
            prv_report(view, kGravuInvalid, "Invalid enum value", p->token, name);
        else if (keyword < 0x5b || keyword > 0x5d)
            prv_report(view, kGravuInvalid, "Invalid value", p->token, name);
        else
            svgml_set_u32(record, kPosKind,
                          (element_kind(record) & ~kKindApplyStyleMask) |
                              (uint32_t)(keyword - 0x5b) << kKindApplyStyleShift);
    } else if (id == kAttrHref && prv_href_kind(code)) {
        // 95 bytes and the zero fill the 96 of the buffer, so length 96 is the first one refused;
        // a link is never cut short to fit. kOpenTag empties the buffer, so one tag's link does
        // not reach the next.
        if (p->token_length >= kParserHrefSize)
            prv_report(view, kGravuInvalid, "Too big string", p->token, name);
        else
            memcpy(p->href, p->token, (size_t)p->token_length + 1);
    } else if (id == kAttrSelector) {
        if (code == kElemStyle) parse_selector(view, element, p->token, p->token_length);
    } else {
        set_attribute_text(view, element, (GravuAttributeCode)attribute, p->token, p->token_length);
    }
    prv_clear_token(p);
}

// Closes elements from the innermost outward until the name matches, reporting those it passes: in
// "<svg><g><text></g>" text is reported and closed, then g is closed quietly.
void prv_end_element(svgml *view, SvgmlParser *p) {
    if (!p->current_parent) {
        prv_report(view, kGravuInvalid, "Illegal element", p->token, 0);
        prv_clear_token(p);
        return;
    }
    GravuElementCode code = lookup_element_name(p->token, p->token_length);
    // Unknown names are turned away before the loop, which would find no match for them and close
    // all the open elements.
    if (code == kSvgmlUnset32) {
        prv_report(view, kGravuInvalid, "Unknown element", p->token, 0);
        prv_clear_token(p);
        return;
    }
    // The end tag of a removed element ends its content, which went to the parent; closing
    // the parent instead would move every later sibling out of it.
    while (p->failed_count > 0 && p->failed_depths[p->failed_count - 1] > p->open_depth)
        p->failed_count--;
    // Depth has to agree as well as the name. A working element of the same name opened since then
    // makes open_depth larger, so its end tag falls through to the loop.
    if (p->failed_count > 0 && p->failed_depths[p->failed_count - 1] == p->open_depth &&
        prv_same_element(p->failed_codes[p->failed_count - 1], code)) {
        p->failed_count--;
        prv_clear_token(p);
        return;
    }
    while (p->current_parent) {
        int32_t element = prv_offset(view, p->current_parent);
        uint8_t *record = prv_record(view, p->current_parent);
        if (!record) break;
        if (prv_same_element(element_code(record), code)) {
            prv_close(view, p, element);
            prv_clear_token(p);
            return;
        }
        prv_report(view, kGravuInvalid, "Unclosed element", element_name(element_code(record)),
                   prv_id_of(record));
        prv_close(view, p, element);
    }
    // No open element of that name was left.
    svgml_error(kGravuInvalid);
    // Only the first error is remembered. parse_svgml reads on after this status, so the rest of
    // the text is still parsed.
    if (view->doc->read_error == 0) view->doc->read_error = kGravuInvalid;
    prv_clear_token(p);
}

// Gives a sheet rule the form of a style element: with pending set to one, the property names that
// follow take the style branch of prv_end_attribute_name, and '}' completes it.
void prv_begin_style_rule(svgml *view, SvgmlParser *p) {
    GravuHandle handle = create_element(view, view->end, p->current_parent, kElemStyle);
    if (!handle) {
        svgml_error(kGravuNoMemory);
        prv_clear_token(p);
        return;
    }
    uint8_t *record = get_handle_element(view, handle, nullptr);
    svgml_set_u32(record, kPosKind, 0x37000000u | kElemStyle);
    int32_t offset = get_handle_element_offset(view, handle);
    release_element_handle(view, handle);
    prv_set_handle(view, &p->pending, offset);
    p->current_attribute = 0;
    // The token holds the selector text up to '{', so it is parsed before the token is cleared for
    // the first property name.
    parse_selector(view, offset, p->token, p->token_length);
    prv_clear_token(p);
}

// Bit 0 was set at the '&' and decides where the result goes, which lets one group of entity
// states serve both values and text.
void prv_emit_byte(svgml *view, SvgmlParser *p, uint8_t c) {
    if (p->entity_mode & 1)
        prv_keep(p, c);
    else
        prv_append_text(view, p, c);
}

void prv_emit_entity(svgml *view, SvgmlParser *p) {
    uint32_t value;
    // A radix of 0 means a named entity; a name the lookup does not know becomes '?'.
    if (p->entity_radix) {
        value = p->entity_value;
    } else {
        int32_t code = lookup_entity_n(p->entity_name, p->entity_name_length);
        value = code < 0 ? '?' : (uint32_t)code;
    }
    // A zero would end the text it lands in; nothing is emitted for it.
    if (value == 0) return;
    // Six bytes of the original UTF-8 scheme reach 0x7fffffff, which is what the buffer can hold.
    // "&#x80000000;" and values capped by prv_collect come out as '?'.
    if (value > 0x7fffffff) value = '?';
    char bytes[6];
    int count = encode_utf8(value, bytes);
    for (int i = 0; i < count; i++) prv_emit_byte(view, p, (uint8_t)bytes[i]);
}

// This state lives in the parser, so "&am" in one piece and "p;" in the next still form one
// entity.
void prv_begin_entity(SvgmlParser *p, bool value_mode) {
    p->entity_value = 0;
    p->entity_radix = 0;
    p->entity_name_length = 0;
    memset(p->entity_name, 0, sizeof p->entity_name);
    p->entity_mode = value_mode ? 1 : 0;
}

void prv_collect(SvgmlParser *p, uint8_t c) {
    if (p->entity_radix) {
        // Setting bit 0x20 folds upper case into lower: 'F' becomes 'f', and both give 15.
        uint32_t digit = prv_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        // Multiplying in 64 bits keeps a long number from wrapping round to a valid character;
        // once at 0xffffffff the value stays there.
        uint64_t value = (uint64_t)p->entity_value * p->entity_radix + digit;
        p->entity_value = value > 0xffffffffu ? 0xffffffffu : (uint32_t)value;
    } else if (p->entity_name_length < (int32_t)sizeof p->entity_name) {
        p->entity_name[p->entity_name_length++] = (char)c;
    }
}

void prv_run(svgml *view, SvgmlParser *p, Action action, uint8_t c) {
    switch (action) {
    case kNone:
        break;
    case kOpenTag:
        // Room is checked before the fields are reset, so on a full stack the '<' is dropped and
        // the token and href stay untouched.
        if (p->top >= kParserStackSize - 1) break;
        p->pending_kind = kKindStartTag;
        p->current_attribute = 0;
        prv_clear_token(p);
        p->href[0] = 0;
        prv_push(p, kTagStart);
        break;
    case kTextEntity:
    case kValueEntity:
        if (p->top >= kParserStackSize - 1) break;
        prv_begin_entity(p, action == kValueEntity);
        prv_push(p, kEntityStart);
        break;
    case kAppendText:
        prv_append_text(view, p, c);
        break;
    case kKeep:
        prv_keep(p, c);
        break;
    case kPushComment:
        prv_push(p, kCommentStart);
        break;
    case kBadSvgml:
        // The token is reported before it is cleared, then the half-built element is removed so
        // that a malformed tag leaves none behind.
        prv_report(view, kGravuInvalid, "Bad SVGML", p->token, 0);
        prv_clear_token(p);
        prv_drop_pending(view, p);
        break;
    case kBeginElement:
        prv_begin_element(view, p);
        break;
    case kBeginSelfClosed:
        prv_begin_element(view, p);
        prv_mark_self_closed(view, p);
        break;
    case kBeginAndComplete:
        prv_begin_element(view, p);
        complete_start_tag(view);
        break;
    case kMarkSelfClosed:
        prv_mark_self_closed(view, p);
        break;
    case kComplete:
        complete_start_tag(view);
        break;
    case kEndAttributeName:
        prv_end_attribute_name(view, p);
        break;
    case kEndAttributeValue:
        prv_end_attribute_value(view, p);
        break;
    case kEndValueAndComplete:
        // The last value has to be stored before the rule is completed, as in "a{b:c}", where '}'
        // ends both.
        prv_end_attribute_value(view, p);
        complete_start_tag(view);
        break;
    case kEndElement:
        prv_end_element(view, p);
        break;
    case kBeginStyleRule:
        prv_begin_style_rule(view, p);
        break;
    case kCollect:
        prv_collect(p, c);
        break;
    case kRadix10:
        p->entity_radix = 10;
        break;
    case kRadix16:
        p->entity_radix = 16;
        break;
    case kEmitAmpersand:
        prv_emit_byte(view, p, '&');
        break;
    case kEmitAmpersandAndByte:
        prv_emit_byte(view, p, '&');
        prv_emit_byte(view, p, c);
        break;
    case kEmitEntity:
        prv_emit_entity(view, p);
        break;
    }
}

// Leaves the parse: the view stays modifiable only while it is being loaded.
void prv_leave_parsing(svgml *view) {
    view->state &= ~kStateParsing;
    if (!((view->state & kStateLoading) && !(view->open_flags & kOpenReadOnly)))
        view->state &= ~kStateModifiable;
}

void prv_step(svgml *view, SvgmlParser *p, uint8_t c) {
    const StateRows &state = s_states[p->stack[p->top]];
    // The last row is the fallback when no test matches, so a table must never be empty.
    const Row *row = &state.rows[state.count - 1];
    for (int i = 0; i < state.count; i++) {
        if (prv_accepts(state.rows[i], c)) {
            row = &state.rows[i];
            break;
        }
    }
    // Counted before the action runs, so a report raised by the newline itself already sees the
    // next line number.
    if (c == '\n') p->line++;
    // The next state is stored before the action because actions push: the new state has to land
    // above the updated entry, or this write would overwrite it. Afterwards finished entries are
    // popped in a row, but never the bottom one.
    p->stack[p->top] = row->next;
    prv_run(view, p, row->action, c);
    while (p->top > 0 && p->stack[p->top] == kPop) p->top--;
}

} // namespace

int create_parser_state(svgml *view) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    if (view->doc->parser) return svgml_fail(kGravuBusy);
    // Zeroed memory supplies the rest of the starting state: stack index 0, empty token and link,
    // no handles, depth 0. A document has one parser at a time, and a second request fails until
    // free_parser_state has run.
    SvgmlParser *p = (SvgmlParser *)svgml_calloc(view->instance, 1, sizeof(SvgmlParser));
    if (!p) return kGravuNoMemory;
    p->line = 1;
    p->stack[0] = kContent;
    p->definitions_depth = (view->open_flags & kOpenDefinitions) ? 0 : kSvgmlNone;
    view->doc->parser = p;
    view->doc->style_head = kSvgmlNone;
    return kGravuOk;
}

void free_parser_state(svgml *view) {
    if (!view || !view->doc || !view->doc->parser) return;
    SvgmlParser *p = view->doc->parser;
    // The grabs are held only by this structure, so they are released before its memory goes.
    // Calling this without a parser does nothing.
    if (p->current_parent) release_element_handle(view, p->current_parent);
    if (p->pending) release_element_handle(view, p->pending);
    svgml_free(view->instance, p);
    view->doc->parser = nullptr;
}

int parse_svgml(svgml *view, int32_t length, const char *text) {
    if (!view || !view->doc || !view->doc->parser) return svgml_fail(kGravuInvalid);
    if (!text) return svgml_fail(kGravuBadState);
    SvgmlParser *p = view->doc->parser;
    // A nested call finds the parsing flag already set and leaves it for the outer call to clear;
    // otherwise the outer parse would lose its modifiable view halfway.
    bool was_parsing = (view->state & kStateParsing) != 0;
    view->state |= kStateParsing | kStateModifiable;
    GravuHandle scope = open_handle_scope(view->instance);
    size_t count = length < 0 ? strlen(text) : (size_t)length;
    for (size_t i = 0; i < count; i++) {
        int error = view->doc->read_error;
        // kGravuInvalid marks bad markup and reading continues; another error stops it before the
        // next byte. Neither changes the return value, so callers have to look at read_error.
        if (error != 0 && error != kGravuInvalid) break;
        prv_step(view, p, (uint8_t)text[i]);
    }
    if (!was_parsing) prv_leave_parsing(view);
    if (scope != (GravuHandle)kSvgmlNone && close_handle_scope(view->instance, scope) != kGravuOk)
        return kGravuInvalid;
    return kGravuOk;
}

int finish_parse(svgml *view) {
    if (!view || !view->doc || !view->doc->parser) return svgml_fail(kGravuInvalid);
    SvgmlParser *p = view->doc->parser;
    view->state |= kStateParsing | kStateModifiable;
    // A name or value cut off by the end of the input is discarded.
    prv_clear_token(p);
    int status = kGravuOk;
    // Walks the records in document order and closes those still open. The end is compared afresh
    // on each turn because closing an element can change its text and so its size.
    for (int32_t at = view->first; at < view->end;) {
        uint8_t *record = get_element_address(view, at);
        // A record size of 0 would keep the walk on the same spot forever, so it ends with an
        // error.
        if (!record || element_record_size(record) == 0) {
            status = kGravuInvalid;
            break;
        }
        if (!element_is_closed(record)) {
            prv_report(view, kGravuInvalid, "Unclosed element", element_name(element_code(record)),
                       prv_id_of(record));
            prv_close(view, p, at);
            // Fetched again so that the step uses the size the record has after closing.
            record = get_element_address(view, at);
        }
        at += element_record_size(record);
    }
    prv_set_handle(view, &p->current_parent, kSvgmlNone);
    prv_set_handle(view, &p->pending, kSvgmlNone);
    // Styles are applied only when the walk reached the end and the depth is back to 0; an
    // unbalanced depth is returned as kGravuBadState.
    if (status == kGravuOk && p->open_depth == 0) apply_style_pass(view, kPassAtUse | kPassRestore);
    prv_leave_parsing(view);
    if (status != kGravuOk) return status;
    return p->open_depth != 0 ? kGravuBadState : kGravuOk;
}

// Gives 0 outside a parse, so a stale line number is not handed out once the text has been read.
int32_t current_parse_line(svgml *view) {
    if (!view || !view->doc || !view->doc->parser || !(view->state & kStateParsing)) return 0;
    return view->doc->parser->line;
}

// Returns false both without a parser and on a full stack. Pop only after a successful push, since
// parser_pop_state would otherwise remove the state of the surrounding text.
bool parser_push_state(svgml *view, uint8_t state) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    return p && prv_push(p, (State)state);
}

void parser_pop_state(svgml *view) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    if (p && p->top > 0) p->top--;
}

// The offset is worked out from the handle at each call, so it reflects where the element is at
// that moment.
int32_t parser_pending_offset(svgml *view) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    return p ? prv_offset(view, p->pending) : kSvgmlNone;
}

int32_t parser_parent_offset(svgml *view) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    return p ? prv_offset(view, p->current_parent) : kSvgmlNone;
}

void parser_set_parent(svgml *view, int32_t offset) {
    SvgmlParser *p = view && view->doc ? view->doc->parser : nullptr;
    if (p) prv_set_handle(view, &p->current_parent, offset);
}

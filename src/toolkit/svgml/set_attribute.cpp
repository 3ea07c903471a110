// Attribute access: descriptors resolved per record kind, the setter with the rules an attribute
// write implies (animation kinds, texts, fonts, restyling, layout caches, view flags), setting
// from text, typed getters, listing, fresh records and styled marks.
#include "toolkit/svgml/set_attribute.h"

#include <cstring>
#include <string>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Sizes of the fixed text fields inside records, terminator included, so an href holds at most 95
// characters. prv_set_inline_text writes by these sizes and record_fields_sane checks by them; a
// change has to match the record layouts as well.
constexpr uint32_t kHrefCapacity = 96;
constexpr uint32_t kSetNameCapacity = 40;
constexpr uint32_t kSetToCapacity = 512;
// check_font_name refuses names of this length or more, so 31 characters is the longest that
// passes.
constexpr size_t kFontNameLimit = 32;
// The number 100 (0x64) above 16 zero bits. set_attribute stores it in place of an `inherit`
// length that the attribute does not take.
constexpr int32_t kFullPercent = 0x640000; // 100%

// The mask drops the bits above the element code, so a raw kind field may be passed as well as a
// plain code.
bool prv_container(GravuElementCode code) {
    switch (code & kElemCodeMask) {
    case kElemSvg:
    case kElemCanvas:
    case kElemUse:
    case kElemMask:
    case kElemSymbol:
    case kElemUseMask:
        return true;
    default:
        return false;
    }
}

bool prv_animation(GravuElementCode code) {
    return (code & kKindBitAnimation) != 0;
}

bool prv_transform_animation(GravuElementCode code) {
    code &= kElemCodeMask;
    return code == kElemAnimateTransform || code == kElemAnimateRotate ||
           code == kElemAnimateScale || code == kElemAnimateTranslate;
}

// The id field is read only where the named group is part of the kind. Other records give 0, which
// the error reports here take as the element name.
uint16_t prv_name_of(const uint8_t *record) {
    return (element_code(record) & kGroupBitNamed) ? svgml_u16(record, kPosId) : 0;
}

// Attributes whose change invalidates a `textArea`'s line table.
bool prv_text_area_layout(GravuAttributeCode code) {
    // Groups 4 and 5 count as a whole, while the attributes below count by id. A bare id carries
    // no group, so the group test needs a full descriptor; a bare id can match only through the
    // switch.
    uint32_t group = code_group(code);
    if (code_is_descriptor(code) && (group == 4 || group == 5)) return true;
    switch (code_id(code)) {
    case kAttrWidth:
    case kAttrHeight:
    case kAttrDisplayAlign:
    case kAttrBaseline:
    case kAttrRows:
        return true;
    default:
        return false;
    }
}

// Used for two decisions: whether a write to the root element calls for update_view_flags, and
// whether an animation below a container gets flag 0x10.
bool prv_root_geometry(GravuAttributeCode code) {
    switch (code_id(code)) {
    case kAttrX:
    case kAttrY:
    case kAttrWidth:
    case kAttrHeight:
    case kAttrViewportFill:
        return true;
    default:
        return false;
    }
}

// Writes the unset value of every own from/to/by field of an animation record.
void prv_unset_animation_values(uint8_t *record) {
    // Goes by the own list of the record's present kind, so it has to run after prv_change_kind:
    // the new kind may give from, to and by other types, and with them other unset values.
    uint32_t count;
    const GravuAttributeCode *list = element_own_list(record, &count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t id = code_id(list[i]);
        if (id != kAttrFrom && id != kAttrTo && id != kAttrBy) continue;
        value_set_unset(code_type(list[i]), record + code_position(list[i]));
    }
}

// The new kind of an `animate` for the type of the attribute it animates (0: stays, -1: no).
int64_t prv_animate_kind(uint32_t type, uint32_t *size) {
    *size = 0;
    // A size of 0 tells prv_change_kind to leave the record's size alone. Animating a short gives
    // kElemAnimateShort and 96 bytes, animating a color changes the code and keeps the size, and
    // animating an int changes neither.
    switch (type) {
    case kGravuTypeEnum:
        *size = 88;
        return kElemAnimateEnum;
    case kGravuTypeShort:
    case kGravuTypeKeycode:
        *size = 96;
        return kElemAnimateShort;
    case kGravuTypeInt:
        return 0;
    case kGravuTypeColor:
        return kElemAnimateColor;
    case kGravuTypeFixed:
        return kElemAnimateFixed;
    case kGravuTypeLength:
        return kElemAnimateLength;
    case kGravuTypeShortFixed:
        *size = 96;
        return kElemAnimateShortFixed;
    default:
        return -1;
    }
}

// Changes a record's element code (keeping the bits above it) and, when given, its size.
int prv_change_kind(svgml *view, int32_t element, GravuElementCode code, uint32_t size) {
    // A resize can move records, so pointers a caller fetched before this call are stale
    // afterwards and must be fetched again.
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    svgml_set_u32(record, kPosKind, (element_kind(record) & ~kElemCodeMask) | code);
    if (size && size != element_record_size(record)) {
        int status = resize_element_at(view, element, size);
        if (status != kGravuOk) return kGravuInvalid;
    }
    return kGravuOk;
}

// On a record that is no animation the name is simply stored. On an animation it can be set once,
// its type must suit the animation, and a plain `animate` is turned into the kind for that type.
// The name itself is stored last, so a refused write leaves the field at 0.
int prv_set_attribute_name(svgml *view, int32_t element, GravuAttributeCode descriptor,
                           uint32_t named) {
    uint8_t *record = get_element(view, element, 0);
    uint32_t position = code_position(descriptor);
    GravuElementCode code = element_code(record);
    if (!prv_animation(code)) {
        svgml_set_u32(record, position, named);
        return kGravuOk;
    }
    uint16_t name = prv_name_of(record);
    // Zero means not set yet. To choose another attribute, the old one must first be taken back
    // with reset_attribute, which stores 0 directly.
    if (svgml_u32(record, position) != 0)
        return report_attribute_error(view, name, kGravuInvalid, "Duplicate set for attribute",
                                      "attributeName", -1);
    uint32_t type = code_type(named);
    // Stays 0 unless a plain `animate` has to change kind. The other animation kinds have a fixed
    // value type and are just checked against it.
    int64_t kind = 0;
    uint32_t size = 0;
    bool allowed;
    switch (code) {
    case kElemAnimate:
        kind = prv_animate_kind(type, &size);
        allowed = kind >= 0;
        break;
    case kElemAnimateColor:
        allowed = type == kGravuTypeColor;
        break;
    case kElemAnimateMove:
        allowed = type == kGravuTypeLength;
        break;
    case kElemAnimateTransform:
    case kElemAnimateRotate:
    case kElemAnimateScale:
    case kElemAnimateTranslate:
        allowed = type == kGravuTypeTransform;
        break;
    // Kinds that came out of an earlier change, such as kElemAnimateFixed, end up here too, so
    // their attribute cannot be chosen anew through this setter.
    default:
        allowed = false;
        break;
    }
    // Attribute ids start at 1 and the name table at 0, hence the subtraction.
    if (!allowed)
        return report_attribute_error(view, name, kGravuInvalid, "Cannot animate datatype",
                                      attribute_name_by_index(code_id(named) - 1, ""), -1);
    if (kind > 0) {
        // Records change kind and size only while the view is being built.
        if (!view_building(view)) return kGravuBusy;
        // Must come before the name is stored and before any from, to or by is written, because
        // those fields are laid out and typed by the new kind.
        if (prv_change_kind(view, element, (GravuElementCode)kind, size) != kGravuOk)
            return kGravuInvalid;
        record = get_element(view, element, 0);
        prv_unset_animation_values(record);
    }
    // The flags on the animation note that its target affects more than the animated value: 0x10
    // for geometry of a container parent, 0x08 for the line layout of a `textArea` parent. Bits
    // are only added here, so flags set earlier stay.
    int32_t parent = element_parent(record);
    uint8_t *parent_record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
    if (parent_record) {
        GravuElementCode parent_code = element_code(parent_record);
        uint8_t flags = svgml_u8(record, kPosAnimFlags);
        if (prv_container(parent_code) && prv_root_geometry(named)) flags |= 0x10;
        if (parent_code == kElemTextArea && prv_text_area_layout(named)) flags |= 0x08;
        svgml_set_u8(record, kPosAnimFlags, flags);
    }
    // The position was worked out under the old kind, so attributeName has to lie at the same
    // offset in the kinds an `animate` can change into.
    svgml_set_u32(record, position, named);
    return kGravuOk;
}

// Picks the concrete transform animation by keyword. Only the generic kElemAnimateTransform is
// accepted, and a successful call replaces that kind, so a second call on the same element fails
// as a duplicate.
int prv_set_attribute_type(svgml *view, int32_t element, GravuAttributeCode descriptor,
                           int8_t keyword) {
    uint8_t *record = get_element(view, element, 0);
    uint16_t name = prv_name_of(record);
    // Tested before the kind, so outside building the answer is kGravuBusy even for an element
    // whose type is already chosen.
    if (!view_building(view)) return kGravuBusy;
    if (element_code(record) != kElemAnimateTransform)
        return report_attribute_error(view, name, kGravuInvalid, "Duplicate set for attribute",
                                      "attributeType", -1);
    GravuElementCode kind;
    uint32_t size = 0;
    switch ((uint8_t)keyword) {
    case 0x68:
        kind = kElemAnimateRotate;
        // Rotation is the one kind here that needs its own record size; scale and translate pass 0
        // and keep the record as it is.
        size = 104;
        break;
    case 0x69:
        kind = kElemAnimateScale;
        break;
    case 0x67:
        kind = kElemAnimateTranslate;
        break;
    default:
        return report_attribute_error(view, name, kGravuInvalid, "Invalid transform type",
                                      keyword_name(keyword, ""), -1);
    }
    if (prv_change_kind(view, element, kind, size) != kGravuOk) return kGravuInvalid;
    // The record may have moved during the resize. The from, to and by fields are then unset for
    // the new kind before the keyword is stored.
    record = get_element(view, element, 0);
    prv_unset_animation_values(record);
    svgml_set_u8(record, code_position(descriptor), (uint8_t)keyword);
    return kGravuOk;
}

// The line table lives inside the `textArea` record, so a higher row count can mean a larger
// record. Growing is possible only while the view is being built.
int prv_set_cached_rows(svgml *view, int32_t element, int16_t rows) {
    uint8_t *record = get_element(view, element, 0);
    if (element_code(record) != kElemTextArea) return kGravuInvalid;
    // The unset marker is negative as a signed number and is the one negative value let through.
    if (rows < 0 && (uint16_t)rows != kSvgmlUnset16) return kGravuInvalid;
    int16_t old = svgml_i16(record, kPosAreaCachedRows);
    // Stored before the size is computed, because text_record_size takes the record as its input.
    // Both failure paths below therefore put the old count back.
    svgml_set_u16(record, kPosAreaCachedRows, (uint16_t)rows);
    uint32_t needed = text_record_size(record, text_capacity(record));
    if (needed > element_record_size(record)) {
        if (!view_building(view)) {
            svgml_set_u16(record, kPosAreaCachedRows, (uint16_t)old);
            return kGravuBufferTooSmall;
        }
        if (resize_element_at(view, element, needed) != kGravuOk) {
            // Fetched again even though the resize failed, so that the old count is not written
            // through a stale pointer.
            record = get_element(view, element, 0);
            svgml_set_u16(record, kPosAreaCachedRows, (uint16_t)old);
            return kGravuInvalid;
        }
        record = get_element(view, element, 0);
    }
    // The table was laid out for the previous row count, so it starts over even when the record
    // did not have to grow.
    reset_text_line_table(record);
    return kGravuOk;
}

// Stores the length and, for text kinds, makes sure the buffer can hold it plus a terminator. With
// a capacity of 8, length 7 fits. Length 8 asks for a buffer of 9 while the view is being built
// and gives kGravuBufferTooSmall afterwards.
int prv_set_text_length(svgml *view, int32_t element, GravuAttributeCode descriptor,
                        int16_t length) {
    uint8_t *record = get_element(view, element, 0);
    if (length < 0 && (uint16_t)length != kSvgmlUnset16) return kGravuInvalid;
    if (length >= 0 && is_text_kind(element_code(record))) {
        if (!view_building(view)) {
            if (length >= text_capacity(record)) return kGravuBufferTooSmall;
        } else if (length + 1 > text_capacity(record)) {
            int status = resize_text_buffer(view, element, length + 1);
            if (status != kGravuOk) return status;
            // resize_text_buffer may move the record, so the length below must go through a fresh
            // pointer.
            record = get_element(view, element, 0);
        }
    }
    svgml_set_u16(record, code_position(descriptor), (uint16_t)length);
    return kGravuOk;
}

// Handles the texts stored in place in fixed-size fields. The element's text buffer does not come
// this way; set_attribute sends it to set_element_text.
int prv_set_inline_text(svgml *view, int32_t element, GravuAttributeCode descriptor,
                        const char *text) {
    uint8_t *record = get_element(view, element, 0);
    uint32_t position = code_position(descriptor);
    uint32_t capacity;
    switch (code_id(descriptor)) {
    case kAttrHref:
        capacity = kHrefCapacity;
        break;
    case kAttrSetAttributeName:
        capacity = kSetNameCapacity;
        break;
    case kAttrSetTo:
        capacity = kSetToCapacity;
        break;
    default:
        return kGravuBadState;
    }
    // The whole field is cleared on each write, not just the bytes of the text, so all of its
    // capacity must lie within the record.
    if (position + capacity > element_record_size(record)) return kGravuInvalid;
    uint8_t *field = record + position;
    // Null is stored as the bytes 0, 1 and an empty string as 0, 0. Both read as empty text, but
    // get_attribute and attribute_is_unset look at the second byte to tell them apart.
    if (!text) {
        memset(field, 0, capacity);
        field[1] = 1;
        return kGravuOk;
    }
    size_t length = strlen(text);
    // The terminator needs a byte of its own: in the 96-byte href field 95 characters fit and 96
    // are refused. The old text stays in place on refusal.
    if (length >= capacity) {
        report_attribute_error(view, prv_name_of(record), kGravuInvalid, "Too long string", text,
                               -1);
        return kGravuBufferTooSmall;
    }
    // Clearing first supplies the terminator and leaves no rest of a longer earlier text behind
    // the new one.
    memset(field, 0, capacity);
    memcpy(field, text, length);
    // Storing a text in an image's href puts the image reference back to unset, the same state
    // init_element_record gives it.
    if (code_id(descriptor) == kAttrHref && element_code(record) == kElemImage)
        svgml_set_u32(record, kPosImageRef, kSvgmlUnset32);
    return kGravuOk;
}

// Takes the styled attributes of an element and its descendants back and styles them again.
int prv_restyle_subtree(svgml *view, int32_t element) {
    // Elements are byte offsets and the subtree size is in bytes, so adding a record's size to its
    // offset leads to the next record in document order, descendants included.
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    int32_t end = element + (int32_t)element_subtree(record);
    for (int32_t at = element; at < end && at < view->end;) {
        // Old styled values go first, so that a rule which no longer matches leaves nothing behind
        // when the styles are applied again.
        if (reset_styled_attributes(view, at) != kGravuOk) return kGravuInvalid;
        // Applying styles can resize or move records. The handle follows the element, and
        // get_handle_element writes its present offset back into `at`, from which the walk goes
        // on.
        GravuHandle handle = get_element_handle(view, at);
        int status = apply_styles(view, handle);
        uint8_t *r = get_handle_element(view, handle, &at);
        // Released before the status is tested, so the failure path does not leak the handle.
        release_element_handle(view, handle);
        if (status != kGravuOk || !r) return kGravuInvalid;
        // The subtree may have grown or shrunk, so the end is computed again on each round; a
        // stale end would skip descendants or run into the next sibling.
        end = element + (int32_t)element_subtree(get_element(view, element, 0));
        at += element_record_size(r);
    }
    return kGravuOk;
}

// Work that follows a plain store. The value is already in the record when this runs, so a failed
// restyle is reported through the status but does not undo the write.
void prv_after_copy(svgml *view, int32_t element, GravuAttributeCode descriptor, bool class_changed,
                    int *status) {
    // A class change restyles the subtree only outside parsing. The caller compares old and new
    // class, so writing the same class again costs no restyle.
    if (!(view->state & kStateParsing) && class_changed) {
        if (prv_restyle_subtree(view, element) != kGravuOk) *status = kGravuInvalid;
    }
    if (view->state & kStateLoading) return;
    // Restyling may have moved the record, so it is fetched here and not taken from the caller.
    uint8_t *record = get_element(view, element, 0);
    if (!record) return;
    // Without a line table there is nothing to invalidate. With one, a change of layout attributes
    // makes the stored lines wrong and the table is reset.
    if (element_code(record) == kElemTextArea && line_table_address(record)) {
        if (prv_text_area_layout(descriptor)) reset_text_line_table(record);
    } else if (element_parent(record) == kSvgmlNone && prv_root_geometry(descriptor)) {
        update_view_flags(view);
    }
}

uint8_t *prv_record(svgml *view, int32_t element) {
    return get_element(view, element, 0);
}

// Resolves a code for an element; out the descriptor or 0.
GravuAttributeCode prv_resolve(svgml *view, int32_t element, GravuAttributeCode code,
                               uint8_t **out_record) {
    // The record is handed out even when the result is 0. Callers can thus tell a missing element
    // (null record, kGravuInvalid) from an attribute the element lacks (kGravuNotFound).
    uint8_t *record = prv_record(view, element);
    *out_record = record;
    if (!record) return 0;
    // The synonym depends on the element's current type field, so it is worked out from the record
    // and not looked up in the attribute tables.
    if (code_id(code) == kAttrValueSynonym) {
        GravuAttributeCode synonym = value_synonym_code(record);
        return synonym;
    }
    return lookup_element_attribute(record, code);
}

} // namespace

// Turns a bare id, a typed id or a full descriptor into the descriptor valid for one record, or 0.
// A common-group attribute counts when the element code has the group's bit; the others must be in
// the element's own list.
GravuAttributeCode lookup_element_attribute(const uint8_t *record, GravuAttributeCode id_or_code) {
    GravuAttributeCode code = id_or_code;
    uint32_t id = code_id(code);
    if (!code_is_descriptor(code) && id >= 1 && id <= kAttrCount) {
        GravuAttributeCode table = attribute_code_by_id(id);
        // A bare id always takes the table's code. A code that carries more bits is replaced only
        // when the table has a full descriptor, so its type is not lost to a table entry that says
        // less.
        if (code == id || code_is_descriptor(table)) code = table;
    }
    if (code_is_descriptor(code)) {
        uint32_t group = code_group(code);
        // With no element to check against, a descriptor is returned as it came.
        if (!record) return code;
        if (group < kCommonGroupCount) {
            GravuElementCode element = element_code(record);
            if (!element_row(element)) return 0;
            return (element & group_row(group)->bit) ? code : 0;
        }
    } else if (!record) {
        // Without a record there is no own list to search, so the code is of use only if it at
        // least names a type.
        return code_type(code) ? code : 0;
    }
    uint32_t count;
    const GravuAttributeCode *list = element_own_list(record, &count);
    // Own attributes are matched by id alone and the list's entry is returned, because position
    // and type may differ between element kinds. A descriptor taken from another kind is thereby
    // replaced by the right one.
    for (uint32_t i = 0; i < count; i++) {
        if (code_id(list[i]) == code_id(code)) return list[i];
    }
    return 0;
}

// Works on a bare record, without a view, and so does not resolve the value synonym;
// attribute_position does both.
uint32_t get_attribute_offset(const uint8_t *record, GravuAttributeCode code, uint32_t *out_type) {
    GravuAttributeCode descriptor = lookup_element_attribute(record, code);
    if (out_type) *out_type = code_type(descriptor);
    return descriptor ? code_position(descriptor) : kSvgmlUnset32;
}

uint32_t attribute_position(svgml *view, int32_t element, GravuAttributeCode code,
                            uint32_t *out_type) {
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (out_type) *out_type = code_type(descriptor);
    return descriptor ? code_position(descriptor) : kSvgmlUnset32;
}

// For own attributes the lookup matches just the id, so the styled-flag place is compared too. A
// descriptor of another element kind that shares the id but keeps its flag elsewhere does not
// apply.
int attribute_applies(svgml *view, int32_t element, GravuAttributeCode code) {
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!descriptor) return 0;
    if (code_is_descriptor(code) && code_group(code) == kGroupOwn &&
        code_id(code) != kAttrValueSynonym)
        return code_flag_byte(code) == code_flag_byte(descriptor) &&
               code_flag_bit(code) == code_flag_bit(descriptor);
    return 1;
}

const char *attribute_name(svgml *view, int32_t element, GravuAttributeCode code) {
    uint32_t id = code_id(code);
    if (id >= 1 && id <= kAttrCount) return attribute_name_by_index(id - 1, nullptr);
    if (id == kAttrValueSynonym) {
        uint8_t *record = prv_record(view, element);
        // The synonym has a name only if the code is exactly the one this element yields; any
        // other code with that id is reported as not supported.
        if (record && value_synonym_code(record) == code) return "value-synonym";
        svgml_error(kGravuNotSupported);
        return nullptr;
    }
    svgml_error(kGravuInvalid);
    return nullptr;
}

// Gives a container with a non-zero type field a second way to reach its `value` attribute. The id
// in the low byte is swapped for the synonym's, while type, position and flag place stay, so reads
// and writes go to the same field.
GravuAttributeCode value_synonym_code(const uint8_t *record) {
    if (!record || !prv_container(element_code(record)) || svgml_u16(record, kPosType) == 0)
        return 0;
    uint32_t count;
    const GravuAttributeCode *list = element_own_list(record, &count);
    for (uint32_t i = 0; i < count; i++) {
        if (code_id(list[i]) == kAttrValue) return (list[i] & ~0xffu) | kAttrValueSynonym;
    }
    return 0;
}

GravuAttributeCode lookup_attribute_for_element(svgml *view, int32_t element, const char *name) {
    if (!name) return 0;
    uint8_t *record = nullptr;
    // Element 0 asks for the attribute in general, with no check that some element has it. The
    // value synonym then gives 0, since it needs a record.
    if (element) {
        record = prv_record(view, element);
        if (!record) return 0;
    }
    if (strcmp(name, "value-synonym") == 0) return value_synonym_code(record);
    GravuAttributeCode code = lookup_attribute_code(name, -1);
    if (code == 0) return 0;
    return lookup_element_attribute(record, code);
}

uint32_t attribute_value_size(GravuAttributeCode code) {
    uint32_t type = code_type(code);
    // The error code comes back in the place of a size, so callers must not use the result for a
    // code whose type may be out of range.
    if (type >= kGravuTypeCount) return (uint32_t)svgml_fail(kGravuInvalid);
    return type == kGravuTypeUntyped ? 0 : value_type_size(type);
}

// The central setter: the typed setters, the text setter and reset_attribute end here. Attributes
// with side conditions branch off to their own functions; the rest are copied into the record as
// raw bytes and followed by prv_after_copy.
int set_attribute(svgml *view, int32_t element, GravuAttributeCode code, const void *value) {
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record) return kGravuInvalid;
    if (!descriptor) return kGravuNotFound;
    uint32_t type = code_type(descriptor);
    // A code that names a type is a claim about the value's layout. If it disagrees with the
    // element's descriptor, the bytes would be read wrongly, so the write fails.
    if (code_type(code) != 0 && code_type(code) != type) return svgml_fail(kGravuInvalid);
    if (!value || type >= kGravuTypeCount) return svgml_fail(kGravuInvalid);
    uint32_t id = code_id(descriptor);
    uint32_t position = code_position(descriptor);
    uint16_t name = prv_name_of(record);
    int32_t length_value = 0;
    if (type == kGravuTypeLength) {
        memcpy(&length_value, value, 4);
        // Only arc width and stroke width take an inherited length. Elsewhere it is reported with
        // kGravuOk, so the write goes on with a substitute: unset for the height of a `text`
        // element, 100% for the others.
        if (length_value == kSvgmlLengthInherit && id != kAttrArcWidth && id != kAttrStrokeWidth) {
            report_attribute_error(view, name, kGravuOk, "Invalid value", "inherit", -1);
            bool text_height = id == kAttrHeight && element_code(record) == kElemText;
            length_value = text_height ? (int32_t)kSvgmlUnset32 : kFullPercent;
            value = &length_value;
        }
    }
    switch (id) {
    case kAttrAttributeName: {
        uint32_t named;
        memcpy(&named, value, 4);
        return prv_set_attribute_name(view, element, descriptor, named);
    }
    case kAttrAttributeType:
        return prv_set_attribute_type(view, element, descriptor, *(const int8_t *)value);
    case kAttrCachedRows: {
        int16_t rows;
        memcpy(&rows, value, 2);
        return prv_set_cached_rows(view, element, rows);
    }
    // This size can be written only during parsing; the value then goes through the ordinary copy
    // below.
    case kAttrDataSize:
        if (!(view->state & kStateParsing)) return kGravuBusy;
        break;
    // The value is a name reference, so the font is checked by its string before the reference is
    // stored. A refused font leaves the old one in the record.
    case kAttrFontFamily: {
        uint16_t reference;
        memcpy(&reference, value, 2);
        int status = check_font_name(view, get_name_string(view, reference), name);
        if (status != kGravuOk) return status;
        break;
    }
    case kAttrTextLength: {
        int16_t length;
        memcpy(&length, value, 2);
        return prv_set_text_length(view, element, descriptor, length);
    }
    // For texts `value` points to a char pointer, not to the characters. A null pointer is passed
    // on with length 0.
    case kAttrTextBuffer: {
        const char *text;
        memcpy(&text, value, sizeof text);
        return set_element_text(view, element, text, text ? (int32_t)strlen(text) : 0, name);
    }
    default:
        break;
    }
    if (type == kGravuTypeValue) {
        const char *text;
        memcpy(&text, value, sizeof text);
        return prv_set_inline_text(view, element, descriptor, text);
    }
    uint32_t size = value_type_size(type);
    // The descriptor comes from a table and the record's size from the document, so the field is
    // checked to lie inside the record before it is compared or written.
    if (type == kGravuTypeUntyped || position + size > element_record_size(record))
        return svgml_fail(kGravuInvalid);
    // Has to be compared before the copy overwrites the old class.
    bool class_changed = id == kAttrClass && memcmp(record + position, value, size) != 0;
    memcpy(record + position, value, size);
    int status = kGravuOk;
    prv_after_copy(view, element, descriptor, class_changed, &status);
    return status;
}

#define TYPED_SETTER(name, type_number, c_type)                                                    \
    int name(svgml *view, int32_t element, GravuAttributeCode code, c_type value) {                \
        uint8_t *record;                                                                           \
        GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);                 \
        if (!record) return kGravuInvalid;                                                         \
        uint32_t type = descriptor ? code_type(descriptor) : code_type(code);                      \
        if (type != (type_number) || (code_type(code) && code_type(code) != (type_number)))        \
            return svgml_fail(kGravuInvalid);                                                      \
        return set_attribute(view, element, descriptor ? descriptor : code, &value);               \
    }
// Each setter passes its value on only if its type equals the descriptor's and any type the code
// names. A short setter given the bare id of an int attribute fails with kGravuInvalid. If the
// element lacks the attribute but the code has the right type, set_attribute answers
// kGravuNotFound.
TYPED_SETTER(set_attribute_enum, kGravuTypeEnum, int8_t)
TYPED_SETTER(set_attribute_short, kGravuTypeShort, int16_t)
TYPED_SETTER(set_attribute_int, kGravuTypeInt, int32_t)
TYPED_SETTER(set_attribute_event, kGravuTypeEvent, int32_t)
TYPED_SETTER(set_attribute_color, kGravuTypeColor, uint32_t)
TYPED_SETTER(set_attribute_fixed, kGravuTypeFixed, int32_t)
TYPED_SETTER(set_attribute_length, kGravuTypeLength, int32_t)
TYPED_SETTER(set_attribute_name, kGravuTypeName, uint16_t)
TYPED_SETTER(set_attribute_value, kGravuTypeValue, const char *)
TYPED_SETTER(set_attribute_duration, kGravuTypeDuration, int32_t)
TYPED_SETTER(set_attribute_keycode, kGravuTypeKeycode, uint16_t)
TYPED_SETTER(set_attribute_shortfixed, kGravuTypeShortFixed, int16_t)
#undef TYPED_SETTER

int reset_attribute(svgml *view, int32_t element, GravuAttributeCode code) {
    // Writes the type's unset value through set_attribute, so the rules of an ordinary write, such
    // as layout resets and restyling on a class change, hold for a reset too.
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record) return kGravuInvalid;
    if (!descriptor) return kGravuNotFound;
    uint8_t value[kSvgmlValueBufferSize];
    value_set_unset(code_type(descriptor), value);
    // The normal route would refuse this as a duplicate, since the field is not 0. An animation
    // that changed kind for the old attribute keeps that kind.
    if (code_id(descriptor) == kAttrAttributeName) {
        // Taking the animated attribute back is a plain store.
        svgml_set_u32(record, code_position(descriptor), 0);
        return kGravuOk;
    }
    if (code_type(descriptor) == kGravuTypeUntyped) return kGravuOk;
    return set_attribute(view, element, descriptor, value);
}

// Copies the raw value out of the record. An expected type of 0 accepts any type; otherwise a
// mismatch fails, though out_type is filled by then and tells the caller the real type.
int get_attribute(svgml *view, int32_t element, GravuAttributeCode code, uint32_t expected_type,
                  void *buffer, size_t size, uint32_t *out_type) {
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record) return kGravuInvalid;
    if (!descriptor) return kGravuNotFound;
    uint32_t type = code_type(descriptor);
    if (out_type) *out_type = type;
    if (expected_type && expected_type != type) return kGravuInvalid;
    uint32_t position = code_position(descriptor);
    if (code_id(descriptor) == kAttrAttributeName) {
        // attributeName is handed out widened to 8 bytes although the record holds 4, so a 4-byte
        // buffer is refused.
        if (size < 8) return kGravuBufferTooSmall;
        uint64_t wide = svgml_u32(record, position);
        memcpy(buffer, &wide, 8);
        return kGravuOk;
    }
    if (type == kGravuTypeValue || type == kGravuTypeUntyped) {
        if (size < sizeof(char *)) return kGravuBufferTooSmall;
        // The result points into the record itself and is no copy. It goes stale as soon as the
        // record moves or the text is rewritten.
        const char *text = (const char *)record + position;
        if (text[0] == 0 && text[1] == 1) text = nullptr;
        memcpy(buffer, &text, sizeof text);
        return kGravuOk;
    }
    uint32_t value_size = value_type_size(type);
    if (size < value_size) return kGravuBufferTooSmall;
    memcpy(buffer, record + position, value_size);
    return kGravuOk;
}

#define TYPED_GETTER(name, type_number, c_type, unset)                                             \
    c_type name(svgml *view, int32_t element, GravuAttributeCode code) {                           \
        uint8_t buffer[kSvgmlValueBufferSize];                                                     \
        if (get_attribute(view, element, code, type_number, buffer, sizeof buffer, nullptr) !=     \
            kGravuOk)                                                                              \
            return (c_type)(unset);                                                                \
        c_type value;                                                                              \
        memcpy(&value, buffer, sizeof value);                                                      \
        return value;                                                                              \
    }
// Each getter returns the listed unset value when the read fails, so a missing element, an absent
// attribute and an unset one look alike. Callers that need the difference use get_attribute. The
// string getter returns a pointer into the record.
TYPED_GETTER(get_attribute_enum, kGravuTypeEnum, int8_t, -128)
TYPED_GETTER(get_attribute_short, kGravuTypeShort, int16_t, -32768)
TYPED_GETTER(get_attribute_int, kGravuTypeInt, int32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_event, kGravuTypeEvent, int32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_color, kGravuTypeColor, uint32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_fixed, kGravuTypeFixed, int32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_length, kGravuTypeLength, int32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_duration, kGravuTypeDuration, int32_t, kSvgmlUnset32)
TYPED_GETTER(get_attribute_name, kGravuTypeName, uint16_t, 0)
TYPED_GETTER(get_attribute_value, kGravuTypeValue, const char *, nullptr)
TYPED_GETTER(get_attribute_keycode, kGravuTypeKeycode, uint16_t, kSvgmlUnset16)
TYPED_GETTER(get_attribute_shortfixed, kGravuTypeShortFixed, int16_t, kSvgmlUnset16)
#undef TYPED_GETTER

int attribute_is_unset(svgml *view, int32_t element, GravuAttributeCode code) {
    // A zero code, a missing element and an attribute the element lacks all count as unset.
    if (code == 0) return 1;
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record || !descriptor) return 1;
    uint32_t type = code_type(descriptor);
    if (type >= kGravuTypeCount) return kGravuInvalid;
    const uint8_t *field = record + code_position(descriptor);
    if (code_id(descriptor) == kAttrAttributeName) return svgml_u32(field, 0) == 0;
    // Just the 0, 1 marker means unset here; an empty string stored as 0, 0 counts as set.
    if (type == kGravuTypeValue || type == kGravuTypeUntyped) return field[0] == 0 && field[1] == 1;
    return value_is_unset(type, field) ? 1 : 0;
}

int set_attribute_text(svgml *view, int32_t element, GravuAttributeCode code, const char *text,
                       int length) {
    // Element 0, which lookup_attribute_for_element takes as no element, is refused here.
    if (!element || !code || !text) return svgml_fail(kGravuInvalid);
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record) return kGravuInvalid;
    uint16_t name = prv_name_of(record);
    if (!descriptor) {
        // The synonym's id lies outside the name table, so its name is given directly.
        const char *what = code_id(code) == kAttrValueSynonym
                               ? "value-synonym"
                               : attribute_name_by_index(code_id(code) - 1, "");
        return report_attribute_error(view, name, kGravuInvalid, "Unknown attribute", what, -1);
    }
    // A negative length means the text is zero-terminated.
    if (length < 0) length = (int)strlen(text);
    uint32_t id = code_id(descriptor);
    // These values are parsed by the type of the animated attribute, so attributeName must be set
    // before them. In markup it therefore has to come first.
    if (id == kAttrBy || id == kAttrFrom || id == kAttrTo) {
        if (svgml_u32(record, kPosAttributeName) == 0) {
            // Transform animations may leave attributeName out: the parent's `transform` is meant,
            // provided the parent has that attribute. Other animations have nothing to infer it
            // from.
            if (!prv_transform_animation(element_code(record)))
                return report_attribute_error(view, name, kGravuInvalid, "Undefined attribute",
                                              "attributeName", -1);
            int32_t parent = element_parent(record);
            uint8_t *parent_record = parent != kSvgmlNone ? get_element(view, parent, 0) : nullptr;
            GravuAttributeCode transform =
                parent_record ? lookup_element_attribute(parent_record, kAttrTransform) : 0;
            if (!transform)
                return report_attribute_error(view, name, kGravuInvalid, "Cannot animate attribute",
                                              "transform", -1);
            // Goes through set_attribute, so the type check and the parent flags are the same as
            // for a written attributeName.
            int status =
                set_attribute(view, element, attribute_code_by_id(kAttrAttributeName), &transform);
            if (status != kGravuOk) return status;
            // set_attribute can change a record's kind and size, so both the record and the
            // descriptor from before the call are looked up again.
            record = get_element(view, element, 0);
            descriptor = lookup_element_attribute(record, code_id(descriptor));
            if (!descriptor) return kGravuInvalid;
        }
    }
    // Texts are handed on as zero-terminated strings.
    std::string copy(text, (size_t)length);
    // The caller's text is used directly if it already ends at `length`, otherwise the copy. The
    // byte at text[length] is read for this, so it must be readable.
    const char *terminated = text[length] == 0 ? text : copy.c_str();
    uint8_t value[kSvgmlValueBufferSize] = {};
    // Parsed into a local value first, so a text that does not parse leaves the record untouched,
    // and the store then obeys the setter's rules.
    int status =
        parse_attribute_value(view, element, descriptor, terminated, length, value, sizeof value);
    if (status != kGravuOk) return status;
    return set_attribute(view, element, descriptor, value);
}

int get_attribute_text(svgml *view, int32_t element, GravuAttributeCode code, char *buffer,
                       size_t size) {
    uint8_t value[kSvgmlValueBufferSize];
    uint8_t *record;
    GravuAttributeCode descriptor = prv_resolve(view, element, code, &record);
    if (!record) return kGravuInvalid;
    if (!descriptor) return kGravuNotFound;
    // Expected type 0 lets any type through; attribute_value_to_text picks the format from the
    // descriptor.
    int status = get_attribute(view, element, descriptor, 0, value, sizeof value, nullptr);
    if (status != kGravuOk) return status;
    return attribute_value_to_text(view, element, descriptor, value, buffer, size);
}

int list_attributes(svgml *view, int32_t element, uint64_t *buffer, uint32_t capacity,
                    uint32_t *out_count) {
    // Lists the common groups the element has, in group order, then its own attributes. Into a
    // buffer too small it writes as many as fit and returns kGravuBufferTooSmall; the count is
    // then the number written, not the number needed.
    uint8_t *record = prv_record(view, element);
    if (out_count) *out_count = 0;
    if (!record) return kGravuInvalid;
    GravuElementCode code = element_code(record);
    if (!element_row(code)) return kGravuNotFound;
    uint32_t count = 0;
    bool full = false;
    auto add = [&](GravuAttributeCode descriptor) {
        if (count >= capacity) {
            full = true;
            return;
        }
        buffer[count++] = descriptor;
    };
    static const uint32_t kOrder[kCommonGroupCount] = {0, 1, 2, 3, 4, 5, 6};
    for (uint32_t g : kOrder) {
        const SvgmlGroupRow *group = group_row(g);
        if (!(code & group->bit)) continue;
        for (int i = 0; i < group->count; i++) add(group->descriptors[i]);
    }
    uint32_t own_count;
    const GravuAttributeCode *own = element_own_list(record, &own_count);
    for (uint32_t i = 0; i < own_count; i++) add(own[i]);
    if (out_count) *out_count = count;
    return full ? kGravuBufferTooSmall : kGravuOk;
}

void init_element_record(svgml *, uint8_t *record) {
    // Kind, parent and record size must already be in the record. They are kept aside because the
    // fill below wipes them.
    uint32_t kind = element_kind(record);
    int32_t parent = element_parent(record);
    uint16_t size = element_record_size(record);
    // The fill gives bytes that no descriptor covers a defined value. What must not be 0x80 is
    // written one by one afterwards.
    memset(record, 0x80, size);
    svgml_set_u32(record, kPosKind, kind);
    svgml_set_u32(record, kPosParent, (uint32_t)parent);
    // A fresh record has no children, so its subtree is just itself.
    svgml_set_u32(record, kPosSubtree, size);
    svgml_set_u16(record, kPosRecordSize, size);
    GravuElementCode code = kind & kElemCodeMask;
    const SvgmlElementRow *row = element_row(code);
    if (!row) return;
    // The styled flags must be cleared by hand: left at 0x80, bit 7 of each byte would mark an
    // attribute as styled that no style has set.
    for (int i = 0; i < row->styled_count; i++) {
        if (row->styled[i] < size) record[row->styled[i]] = 0;
    }
    auto unset = [&](GravuAttributeCode descriptor) {
        uint32_t position = code_position(descriptor);
        uint32_t type = code_type(descriptor);
        // Zero, not the type's unset value, is what prv_set_attribute_name and attribute_is_unset
        // take as not set.
        if (code_id(descriptor) == kAttrAttributeName) {
            svgml_set_u32(record, position, 0);
            return;
        }
        if (type == kGravuTypeUntyped) return;
        // Fields that would reach past this record's size are skipped, so a short record is not
        // written beyond its end.
        if (position + value_type_size(type) > size) return;
        // The same 0, 1 marker for a null text that prv_set_inline_text writes.
        if (type == kGravuTypeValue) {
            record[position] = 0;
            record[position + 1] = 1;
        } else {
            value_set_unset(type, record + position);
        }
    };
    for (uint32_t g = 0; g < kCommonGroupCount; g++) {
        const SvgmlGroupRow *group = group_row(g);
        if (!(code & group->bit)) continue;
        for (int i = 0; i < group->count; i++) unset(group->descriptors[i]);
    }
    for (int i = 0; i < row->own_count; i++) unset(row->own[i]);
    if (code & kGroupBitInteraction) {
        // A type of 0 also means the element has no value synonym yet, see value_synonym_code.
        svgml_set_u16(record, kPosType, 0);
        svgml_set_u16(record, kPosShortcut, kSvgmlUnset16);
    }
    if (code & kGroupBitTextLayout) {
        svgml_set_u16(record, kPosFitSize, kSvgmlUnset16);
        svgml_set_u16(record, kPosStoredLength, 0);
        svgml_set_u8(record, kPosTextFlags, 0);
    }
    if (is_text_kind(code)) {
        // A capacity of 1 holds the terminator alone, that is an empty text. Longer texts need the
        // buffer to grow first.
        svgml_set_u16(record, kPosTextCapacity, 1);
        svgml_set_u16(record, kPosStoredLength, 0);
        svgml_set_u8(record, kPosTextFlags, 0);
        if (code == kElemText) {
            svgml_set_u16(record, kPosTextInkWidth, kSvgmlUnset16);
            svgml_set_u16(record, kPosTextAdvance, kSvgmlUnset16);
        } else {
            svgml_set_u16(record, kPosAreaCachedValue, kSvgmlUnset16);
        }
    }
    if (code & kGroupBitTiming) {
        svgml_set_u32(record, kPosTarget, kSvgmlUnset32);
        svgml_set_i64(record, kPosBeginTime, kSvgmlNoTime);
        svgml_set_i64(record, kPosEndTime, kSvgmlNoTime);
        svgml_set_u16(record, kPosRepeatsDone, 0);
        svgml_set_u8(record, kPosRunState, 1);
        svgml_set_u8(record, kPosAnimFlags, 0);
    }
    if (prv_container(code)) {
        svgml_set_u16(record, kPosDataBinding, 0);
        svgml_set_u16(record, kPosDataSize, 0);
        svgml_set_u8(record, kPosCacheMarks, 0);
        svgml_set_u32(record, kPosSurface, kSvgmlUnset32);
    }
    switch (code) {
    case kElemImage:
        svgml_set_u32(record, kPosImageRef, kSvgmlUnset32);
        break;
    case kElemTref:
        svgml_set_u32(record, kPosTrefTarget, kSvgmlUnset32);
        break;
    case kElemStyle:
        // Style records have their own layout from byte 14 on. Zeroing replaces the 0x80 fill, so
        // the sizes at 16 and 18 and the slot count at 22, which record_fields_sane adds up, start
        // at 0.
        memset(record + 14, 0, (size_t)size - 14);
        svgml_set_u32(record, 24, kSvgmlUnset32);
        break;
    default:
        break;
    }
}

namespace {

// The styled-flag byte and bit of a descriptor in a record, or null.
uint8_t *prv_styled_byte(uint8_t *record, GravuAttributeCode descriptor, uint8_t *out_bit) {
    // A descriptor holds an index into the row's list of flag bytes and a bit number. Index 1 and
    // bit 3 give the byte at offset styled[1] and the mask 0x08. An index past the list gives
    // null: that attribute has no styled flag in this kind.
    const SvgmlElementRow *row = element_row(element_code(record));
    uint32_t index = code_flag_byte(descriptor);
    if (!row || index >= row->styled_count) return nullptr;
    *out_bit = (uint8_t)(1u << code_flag_bit(descriptor));
    return record + row->styled[index];
}

} // namespace

// The descriptor is used as it is, so it must already be resolved for this element; one from
// another kind could mark the wrong bit.
int mark_attribute_styled(svgml *view, int32_t element, GravuAttributeCode descriptor) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    uint8_t bit;
    uint8_t *byte = prv_styled_byte(record, descriptor, &bit);
    if (!byte) return kGravuInvalid;
    *byte |= bit;
    return kGravuOk;
}

// The cast only serves to share prv_styled_byte; the record is read and not changed. Attributes
// without a flag count as not styled.
bool attribute_styled(const uint8_t *record, GravuAttributeCode descriptor) {
    uint8_t bit;
    uint8_t *byte = prv_styled_byte((uint8_t *)record, descriptor, &bit);
    return byte && (*byte & bit);
}

int reset_styled_attributes(svgml *view, int32_t element) {
    uint8_t *record = get_element(view, element, 0);
    if (!record) return kGravuInvalid;
    // Room for 64 attributes. The list is filled in table order, so an element kind with more
    // would have just its first 64 looked at.
    uint64_t descriptors[64];
    uint32_t count = 0;
    if (list_attributes(view, element, descriptors, 64, &count) == kGravuNotFound) return kGravuOk;
    for (uint32_t i = 0; i < count; i++) {
        // Fetched on each round because reset_attribute can end in a write that resizes or moves
        // the record.
        record = get_element(view, element, 0);
        GravuAttributeCode descriptor = (GravuAttributeCode)descriptors[i];
        if (!attribute_styled(record, descriptor)) continue;
        uint8_t bit;
        uint8_t *byte = prv_styled_byte(record, descriptor, &bit);
        *byte &= (uint8_t)~bit;
        // The flag is already cleared at this point. A failing reset ends the loop and leaves the
        // remaining styled attributes as they were.
        if (reset_attribute(view, element, descriptor) != kGravuOk)
            return svgml_fail(kGravuInvalid);
    }
    return kGravuOk;
}

int check_font_name(svgml *view, const char *name, uint16_t element_name) {
    // No name means no font of its own, which is how the attribute is taken back, so it passes
    // without a lookup.
    if (!name || !*name) return kGravuOk;
    if (strlen(name) >= kFontNameLimit)
        return report_attribute_error(view, element_name, kGravuInvalid, "Too long string", name,
                                      -1);
    // A null view is allowed; the font is then looked up without an instance.
    if (!svgml_font_known(view ? view->instance : nullptr, name))
        return report_attribute_error(view, element_name, kGravuInvalid, "Invalid font", name, -1);
    return kGravuOk;
}

// Returns 0 both for a null name and for one that does not parse, so callers cannot tell the two
// apart.
uint16_t get_name_ref(svgml *view, const char *name) {
    uint16_t reference = 0;
    if (!name) return 0;
    if (parse_type_value(view, name, (int)strlen(name), &reference) != kGravuOk) return 0;
    return reference;
}

svgml *next_marked_view(svgml *list_member) {
    // Starts from the top of the list whichever member is passed, and returns the topmost view
    // that is marked as drawn.
    for (svgml *v = top_view(list_member); v; v = v->below) {
        if (v->state & kStateDrawn) return v;
    }
    return nullptr;
}

svgml *next_marked_view_below(svgml *view) {
    // An opaque view ends the walk at once, as nothing below it is wanted. Otherwise the search
    // starts below the view, so the view itself is never returned.
    if (!view || (view->state & kStateOpaque)) return nullptr;
    for (svgml *v = view->below; v; v = v->below) {
        if (v->state & kStateDrawn) return v;
    }
    return nullptr;
}

// Checks that the fields a record's kind promises lie within its stated size and that its texts
// end inside their fields. It changes nothing. The caller must already know that the stated number
// of bytes can be read.
bool record_fields_sane(const uint8_t *record) {
    GravuElementCode code = element_code(record);
    const SvgmlElementRow *row = element_row(code);
    uint32_t size = element_record_size(record);
    // Unknown kinds have no row to check against, and the record must at least reach past its own
    // size field.
    if (!row || size < kPosRecordSize + 2) return false;
    auto fits = [&](GravuAttributeCode d) {
        uint32_t type = code_type(d), position = code_position(d);
        if (type == kGravuTypeValue) {
            if (code_id(d) == kAttrTextBuffer) return true; // checked with the text below
            uint32_t capacity = code_id(d) == kAttrSetAttributeName ? kSetNameCapacity
                                : code_id(d) == kAttrSetTo          ? kSetToCapacity
                                                                    : kHrefCapacity;
            // The size test comes first, so the search for the terminator stays inside the record.
            return position + capacity <= size && memchr(record + position, 0, capacity) != nullptr;
        }
        // An untyped field has no value size and is counted as 4 bytes.
        return position + (type == kGravuTypeUntyped ? 4 : value_type_size(type)) <= size;
    };
    for (uint32_t g = 0; g < kCommonGroupCount; g++) {
        const SvgmlGroupRow *group = group_row(g);
        if (!(code & group->bit)) continue;
        for (int i = 0; i < group->count; i++) {
            if (!fits(group->descriptors[i])) return false;
        }
    }
    for (int i = 0; i < row->own_count; i++) {
        if (!fits(row->own[i])) return false;
    }
    if (is_text_kind(code)) {
        int32_t capacity = text_capacity(record);
        uint32_t position = text_buffer_position(code);
        // Example: a buffer at position 100 with capacity 20 needs a record of at least 120 bytes.
        // A capacity below 1 would leave no room for the terminator.
        if (capacity < 1 || position + (uint32_t)capacity > size) return false;
        if (!memchr(record + position, 0, (size_t)capacity)) return false;
        // The length must be below the capacity, which leaves the byte for the terminator.
        if (text_length(record) < 0 || text_length(record) >= capacity) return false;
        uint32_t table = line_table_address(record);
        int16_t rows = svgml_i16(record, kPosAreaCachedRows);
        // A table address of 0 means the record has no line table and nothing more to check.
        if (table && table + svgml_line_table_size(rows) > size) return false;
    }
    if (code == kElemStyle) {
        uint32_t words = svgml_u16(record, 16), strings = svgml_u16(record, 18);
        uint32_t slots = svgml_u8(record, 22);
        // A style record is 28 bytes, then the word area, the strings and 8 bytes per slot. With 6
        // bytes of words, 10 of strings and 2 slots that makes 28 + 6 + 10 + 16 = 60. The word
        // area is counted in bytes and must be even.
        if (28 + words + strings + 8 * slots > size || words % 2) return false;
        // A zero in the last byte of the string area ensures that a string starting anywhere in it
        // ends inside it. In the example above that is byte 43.
        if (strings && record[28 + words + strings - 1] != 0) return false;
    }
    return true;
}

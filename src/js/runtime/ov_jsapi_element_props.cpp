// Element properties that read and write one attribute field of the toolkit's element record:
// the generic typed read and write, keyword, duration and repeat-count properties, the class
// and image-path texts, clipChildren, and the property lists of the element classes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "vos/ov_debug_log.h"

namespace {

// A script's property access enters through small handlers built per attribute code, which first
// turn `this` into a live record and then ask get_attribute_offset where the attribute sits in
// that kind of record and what type it has. Reads go through prv_read_raw into a RawValue and then
// prv_raw_to_value; most writes go through prv_write, which converts and range-checks, into
// prv_store. Keyword, class, href and clipChildren handlers write their field themselves. Every
// successful write ends with NotifyChanged on the association. DefineFor connects the handlers to
// class prototypes by matching the codes in kClassLists with the rows of kProperties.
constexpr size_t kValueText = 64;
// The image path buffer of an image record: 95 bytes of text and the terminator.
constexpr uint32_t kImagePathSize = 96;
// Not an error to the caller by itself: it is plain text, with no format specifiers in it.
constexpr const char *kOutOfBounds = "Value out of bounds for native type";

// Attribute codes: id in bits 0-7, value type in bits 8-12.
enum : uint32_t {
    // The code 0x75c splits into id 0x5c and type 7, while 0x248 splits into id 0x48 and type 2.
    kCodeX = 0x75c,
    kCodeY = 0x761,
    kCodeWidth = 0x75a,
    kCodeHeight = 0x72e,
    kCodeCx = 0x70e,
    kCodeCy = 0x70f,
    kCodeX1 = 0x75d,
    kCodeY1 = 0x762,
    kCodeX2 = 0x75e,
    kCodeY2 = 0x763,
    kCodeArcWidth = 0x703,
    kCodeR = 0x73d,
    kCodeStartAngle = 0x248,
    kCodeSweepAngle = 0x24b,
    kCodeLayer = 0x232,
    kCodeBaseline = 0x206,
    kCodeLetterSpacing = 0x233,
    kCodeRows = 0x242,
    kCodeLineIncrement = 0x234,
    kCodeRepeatCount = 0x240,
    kCodeDur = 0xa14,
    kCodeRepeatDur = 0xa41,
    // The codes of from, to and by carry type 0, because their value type depends on the animation
    // they sit on. prv_animation_code fills in the type bits when a handler runs.
    kCodeFrom = 0x020,
    kCodeTo = 0x053,
    kCodeBy = 0x009,
    kCodeTextAnchor = 0x14e,
    kCodeTextOverflow = 0x152,
    kCodeWritingMode = 0x15b,
    kCodeDisplayAlign = 0x113,
    kCodeId = 0x830,
    kCodeClass = 0x80b,
    kCodeType = 0x1455,
    kCodeHref = 0x92f,
};

// The type decides which member counts: the name and type kinds fill text and leave number
// unwritten, the other kinds fill number. The text is borrowed from the lookup that returned it
// and is not freed here.
struct RawValue {
    uint32_t type;
    int64_t number;
    const char *text;
};

// The record is needed only to report the element kind. The same message goes to the log and to
// the script, as a TypeError value that the caller returns.
quoll_value_t prv_invalid_attribute(GravuAttributeCode code, const uint8_t *record) {
    OV_LOGE("Invalid attribute: 0x%x for SVGELEM type: 0x%x", (unsigned)code,
            (unsigned)element_kind(record));
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Invalid attribute: 0x%x for SVGELEM type: 0x%x",
                                 (unsigned)code, (unsigned)element_kind(record));
}

quoll_value_t prv_type_not_handled(uint32_t type) {
    OV_LOGW("Attribute type not handled: 0x%x", (unsigned)type);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Attribute type not handled: 0x%x",
                                 (unsigned)type);
}

// The generic field read: true with a result, false with no result (or the error set).
bool prv_read_raw(const OvJsSvgThis &e, GravuAttributeCode code, RawValue *out,
                  quoll_value_t *error) {
    *error = quoll_create_undefined();
    uint32_t type = 0;
    uint32_t position = get_attribute_offset(e.record, code, &type);
    // An attribute this element kind does not have is an error, whereas a field holding an unset
    // or inherit marker is only "no result": the latter returns false with the error left
    // undefined, so the script reads undefined.
    if (position == kSvgmlUnset32) {
        *error = prv_invalid_attribute(code, e.record);
        return false;
    }
    out->type = type;
    out->text = nullptr;
    const uint8_t *r = e.record;
    switch (type) {
    case kGravuTypeEnum:
        out->number = svgml_i8(r, position);
        return true;
    case kGravuTypeShort: {
        uint16_t v = svgml_u16(r, position);
        // The markers are compared while the value is still unsigned. Only then is the sign
        // restored, so a stored 0xfffb reads as -5.
        if (v == kSvgmlUnset16 || v == kSvgmlInherit16) return false;
        out->number = (int16_t)v;
        return true;
    }
    case kGravuTypeInt:
    case kGravuTypeFixed:
    case kGravuTypeColor: {
        uint32_t v = svgml_u32(r, position);
        if (v == kSvgmlUnset32 || v == kSvgmlInherit32) return false;
        // Colours stay unsigned: 0xff0000ff reads as 4278190335, where the signed path used for
        // the other two types would give -16776961.
        out->number = type == kGravuTypeColor ? (int64_t)v : (int64_t)(int32_t)v;
        return true;
    }
    case kGravuTypeLength: {
        uint32_t v = svgml_u32(r, position);
        if (v == kSvgmlUnset32 || v == (uint32_t)kSvgmlLengthInherit) return false;
        // Only the low half of a length field is the number, taken as signed: 0x0000fffb reads as
        // -5. The markers have to be compared on all 32 bits before the upper half is dropped.
        out->number = (int16_t)(v & 0xffff);
        return true;
    }
    case kGravuTypeName:
        out->text = get_name_string(e.view, svgml_u16(r, position));
        return true;
    case kGravuTypeDuration: {
        uint32_t v = svgml_u32(r, position);
        if (v == kSvgmlUnset32) return false;
        out->number = (int32_t)v;
        return true;
    }
    case kGravuTypeShortFixed: {
        uint16_t v = svgml_u16(r, position);
        if (v == kSvgmlUnset16 || v == kSvgmlInherit16) return false;
        // The field has 8 fraction bits and is scaled up to 16, so that prv_raw_to_value can
        // divide both fixed types by 65536. A stored 0x0180 is 384, becomes 98304 and reads as
        // 1.5.
        out->number = (int64_t)(int16_t)v * 256;
        return true;
    }
    case kGravuTypeType:
        out->text = resolve_text_ref(e.view, svgml_u16(r, position));
        return true;
    default:
        OV_LOGW("Attribute type not handled: 0x%x", (unsigned)type);
        return false;
    }
}

// Must only be given a RawValue for which prv_read_raw returned true. A name or text reference
// that resolves to null becomes an empty string; integers, lengths, durations in milliseconds and
// colours pass as plain numbers.
quoll_value_t prv_raw_to_value(const RawValue &raw) {
    switch (raw.type) {
    case kGravuTypeFixed:
    case kGravuTypeShortFixed:
        return quoll_create_number((double)raw.number / 65536.0);
    case kGravuTypeName:
    case kGravuTypeType:
        return Ov_JsAPI_String(raw.text ? raw.text : "");
    default:
        return quoll_create_number((double)raw.number);
    }
}

// The generic field write (set false stores the type's unset marker).
quoll_value_t prv_store(const OvJsSvgThis &e, int64_t value, bool set, GravuAttributeCode code) {
    uint32_t type = 0;
    uint32_t position = get_attribute_offset(e.record, code, &type);
    if (position == kSvgmlUnset32) return prv_invalid_attribute(code, e.record);
    uint8_t *r = e.record;
    switch (type) {
    case kGravuTypeEnum:
        svgml_set_u8(r, position, set ? (uint8_t)value : kSvgmlInherit8);
        break;
    case kGravuTypeShort:
        svgml_set_u16(r, position, set ? (uint16_t)value : kSvgmlInherit16);
        break;
    case kGravuTypeInt:
    case kGravuTypeFixed:
        svgml_set_u32(r, position, set ? (uint32_t)value : kSvgmlInherit32);
        break;
    case kGravuTypeColor: {
        uint32_t v = (uint32_t)value;
        // prv_read_raw takes these two bit patterns as "no colour", so a real colour equal to
        // either is lowered by one before it is stored.
        if (v == kSvgmlInherit32 || v == kSvgmlUnset32) v -= 1;
        svgml_set_u32(r, position, set ? v : kSvgmlInherit32);
        break;
    }
    case kGravuTypeLength:
        // The cast through uint16_t keeps the upper half zero: -5 is stored as 0x0000fffb. A
        // direct 32-bit cast would give 0xfffffffb and fill the upper half as well. Clearing
        // writes the unset marker here, where most types get the inherit marker.
        svgml_set_u32(r, position, set ? (uint32_t)(uint16_t)value : kSvgmlUnset32);
        break;
    case kGravuTypeDuration:
        // Clearing uses the unset marker because it is the only marker prv_read_raw recognises for
        // durations.
        svgml_set_u32(r, position, set ? (uint32_t)value : kSvgmlUnset32);
        break;
    case kGravuTypeShortFixed: {
        uint16_t v = kSvgmlInherit16;
        if (set) {
            uint32_t u = (uint32_t)value;
            // A 32-bit marker passed in as a value is translated to its 16-bit counterpart, since
            // dividing it would turn it into an ordinary number. Other values drop 8 fraction
            // bits: 1.5 arrives as 98304 and is stored as 384.
            v = u == kSvgmlUnset32     ? kSvgmlUnset16
                : u == kSvgmlInherit32 ? kSvgmlInherit16
                                       : (uint16_t)((int32_t)value / 256);
        }
        svgml_set_u16(r, position, v);
        break;
    }
    default:
        return prv_type_not_handled(type);
    }
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// The 16-bit fields of lengths and shorts refuse what they cannot hold instead of keeping its
// low bits.
bool prv_fits_16(const uint8_t *record, GravuAttributeCode code, int64_t value, uint32_t binding) {
    uint32_t type = 0;
    if (get_attribute_offset(record, code, &type) == kSvgmlUnset32) return true;
    if (type != kGravuTypeLength && type != kGravuTypeShort) return true;
    // The binding picks the range: 40000 passes for an unsigned 16-bit property, but is refused
    // for one bound as a signed 32-bit integer, where the limit is 32767.
    if (binding == kOvJsArgU16) return value >= 0 && value <= 0xffff;
    return value >= INT16_MIN && value <= INT16_MAX;
}

// The offending value is quoted as text in a 64-byte buffer, so a long value appears shortened in
// the message.
quoll_value_t prv_range_error(quoll_value_t value) {
    char text[kValueText];
    Ov_JsAPI_ToStringEllipsis(value, text, sizeof text, true);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                 "Cannot set property to '%s'. Invalid value: %s", text,
                                 "Value out of range for the attribute");
}

// Converts a script value to field units and stores it; the binding names the script-side
// conversion, while the record decides the storage type. A failed conversion or range check
// returns its error before the record is touched.
quoll_value_t prv_write(quoll_value_t self, quoll_value_t value, GravuAttributeCode code,
                        uint32_t binding) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    // Undefined clears the attribute, and this has to be decided before the binding, which would
    // treat it as a value to convert.
    if (quoll_value_is_undefined(value)) return prv_store(e, 0, false, code);
    int64_t stored = 0;
    if (binding == kOvJsArgDouble) {
        double d = 0;
        const tOvJsArgSpec arg = {&d, kOvJsArgDouble, 0, {}};
        quoll_value_t bound = Ov_JsAPI_BindArgs(1, &value, &arg, 1, kOvJsBindSetter);
        if (quoll_value_is_error(bound)) return bound;
        // Fractions become 16.16 fixed point, with the rest cut toward zero: 0.5 is stored as
        // 32768.
        stored = (int64_t)(d * 65536.0);
    } else {
        // The binding converts into a field of its own width; the value is then widened.
        union {
            int8_t i8;
            int16_t i16;
            uint16_t u16;
            int32_t i32;
            uint32_t u32;
        } field = {};
        const tOvJsArgSpec arg = {&field, binding, 0, {}};
        quoll_value_t bound = Ov_JsAPI_BindArgs(1, &value, &arg, 1, kOvJsBindSetter);
        if (quoll_value_is_error(bound)) return bound;
        // The member read must be the one the binding wrote, which is why the choice repeats the
        // binding. Unsigned 32-bit values widen without a sign, so large ones stay positive in the
        // 64-bit result.
        int64_t v = binding == kOvJsArgI8    ? field.i8
                    : binding == kOvJsArgI16 ? field.i16
                    : binding == kOvJsArgU16 ? field.u16
                    : binding == kOvJsArgU32 ? (int64_t)field.u32
                                             : field.i32;
        if (!prv_fits_16(e.record, code, v, binding)) return prv_range_error(value);
        stored = v;
    }
    return prv_store(e, stored, true, code);
}

// The code is a template argument, so each property gets a plain function of its own that a table
// row can point to.
template <uint32_t Code>
quoll_value_t prv_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                      const uint32_t) {
    return Ov_JsAPI_SvgProps_Read(self, Code);
}

// The argument count is checked before args[0] is touched, as the array may hold nothing when
// count is 0.
template <uint32_t Code, uint32_t Binding>
quoll_value_t prv_set(const quoll_value_t, const quoll_value_t self, const quoll_value_t args[],
                      const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    return prv_write(self, args[0], Code, Binding);
}

// ---- keyword properties

struct Keyword {
    // The word is the script's spelling and the value is the byte kept in the record for it. Both
    // directions search the same list, so what was set reads back as the same word.
    const char *word;
    uint8_t value;
};

// The unexpected text is a format with a single unsigned hex argument, the byte found in the
// record. The count has to match the length of the word list, because the searches rely on it
// alone.
struct KeywordProperty {
    uint32_t code;
    const Keyword *words;
    uint32_t count;
    const char *unexpected;
};

constexpr Keyword kAnchorWords[] = {{"start", 0x46}, {"middle", 0x47}, {"end", 0x48}};
constexpr Keyword kOverflowWords[] = {{"clip", 0x52}, {"ellipsis", 0x53}};
constexpr Keyword kWritingWords[] = {{"lr", 0x50}, {"rl", 0x51}};
constexpr Keyword kAlignWords[] = {{"top", 0x49}, {"center", 0x4a}, {"bottom", 0x4b}};

constexpr KeywordProperty kAnchor = {kCodeTextAnchor, kAnchorWords, 3,
                                     "Unexpected value for textAnchor:0x%x"};
constexpr KeywordProperty kOverflow = {kCodeTextOverflow, kOverflowWords, 2,
                                       "Unexpected value for text overflow:0x%x"};
constexpr KeywordProperty kWriting = {kCodeWritingMode, kWritingWords, 2,
                                      "Unexpected value for writing mode:0x%x"};
constexpr KeywordProperty kAlign = {kCodeDisplayAlign, kAlignWords, 3,
                                    "Unexpected value for displayAlign:0x%x"};

// Looks the stored byte up in the property's word list. A byte outside the list, such as 0x49 for
// textAnchor, gives an error with the byte in it and not undefined, unlike the generic read.
template <const KeywordProperty &P>
quoll_value_t prv_get_keyword(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, P.code, nullptr);
    if (position == kSvgmlUnset32) return prv_invalid_attribute(P.code, e.record);
    uint8_t value = svgml_u8(e.record, position);
    for (uint32_t i = 0; i < P.count; i++)
        if (P.words[i].value == value) return Ov_JsAPI_String(P.words[i].word);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, P.unexpected, (unsigned)value);
}

// The word is checked before the element is resolved, so a bad word on an element that is gone
// reports the invalid argument. Undefined is not a string and is refused too, so these properties
// cannot be cleared this way.
template <const KeywordProperty &P>
quoll_value_t prv_set_keyword(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    const Keyword *found = nullptr;
    if (quoll_value_is_string(args[0])) {
        // Sixteen bytes hold every keyword: the longest, "ellipsis", needs nine with its
        // terminator.
        char text[16];
        Ov_JsAPI_ToStringEllipsis(args[0], text, sizeof text, false);
        for (uint32_t i = 0; i < P.count; i++)
            if (strcmp(P.words[i].word, text) == 0) found = &P.words[i];
    }
    if (!found) return Ov_JsAPI_Error_SetInvalidValue(args[0], "Invalid arg");
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, P.code, nullptr);
    if (position == kSvgmlUnset32) return prv_invalid_attribute(P.code, e.record);
    svgml_set_u8(e.record, position, found->value);
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// ---- repeatCount, durations, from/to/by

constexpr int64_t kIndefinite = 0x7fff;

// The stored count 32767 stands for endless repetition and is shown as a word, so a script that
// writes the number 32767 also reads back "indefinite". Undefined and error values are passed on
// unchanged.
quoll_value_t prv_get_repeat_count(const quoll_value_t, const quoll_value_t self,
                                   const quoll_value_t[], const uint32_t) {
    quoll_value_t value = Ov_JsAPI_SvgProps_Read(self, kCodeRepeatCount);
    if (quoll_value_is_number(value) && std::round(quoll_get_number_value(value)) == kIndefinite) {
        // The number is replaced by a string, so the reference that came from the read has to be
        // given up here.
        quoll_release_value(value);
        return Ov_JsAPI_String("indefinite");
    }
    return value;
}

// The word is written as the number 32767, the largest value a signed 16-bit binding can carry, so
// it takes the same path and checks as a numeric count. Anything but a number or string is
// refused, undefined included.
quoll_value_t prv_set_repeat_count(const quoll_value_t, const quoll_value_t self,
                                   const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (quoll_value_is_number(args[0]))
        return prv_write(self, args[0], kCodeRepeatCount, kOvJsArgI16);
    if (quoll_value_is_string(args[0])) {
        char text[16];
        Ov_JsAPI_ToStringEllipsis(args[0], text, sizeof text, false);
        if (strcmp(text, "indefinite") != 0)
            return Ov_JsAPI_Error_SetInvalidValue(args[0], "Expected 'indefinite'.");
        quoll_value_t number = quoll_create_number((double)kIndefinite);
        quoll_value_t result = prv_write(self, number, kCodeRepeatCount, kOvJsArgI16);
        // prv_write does not take over the temporary number, so it is released here whether or not
        // the write succeeded.
        quoll_release_value(number);
        return result;
    }
    return Ov_JsAPI_Error_SetUnexpectedType(args[0], "Number or string");
}

// The record keeps milliseconds and scripts see seconds: a stored 1500 reads as 1.5. A missing
// duration stays undefined and an error stays an error, because only numbers are divided.
template <uint32_t Code>
quoll_value_t prv_get_seconds(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    quoll_value_t value = Ov_JsAPI_SvgProps_Read(self, Code);
    if (!quoll_value_is_number(value)) return value;
    double ms = quoll_get_number_value(value);
    quoll_release_value(value);
    return quoll_create_number(ms / 1000.0);
}

template <uint32_t Code>
quoll_value_t prv_set_seconds(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_number(args[0])) return Ov_JsAPI_Error_SetUnexpectedType(args[0], "Number");
    quoll_value_t ms = quoll_create_number(quoll_get_number_value(args[0]) * 1000.0);
    quoll_value_t result = prv_write(self, ms, Code, kOvJsArgI32);
    quoll_release_value(ms);
    return result;
}

// The range tests depend on the numeric order of the toolkit's element codes, so a kind whose code
// falls inside one of them counts as an animation.
bool prv_is_animation(GravuElementCode code) {
    return (code >= kElemAnimate && code <= kElemAnimateTransform) ||
           (code >= kElemAnimateFixed && code <= kElemAnimateShort) || code == kElemAnimateEnum ||
           (code >= kElemAnimateRotate && code <= kElemAnimateTranslate);
}

// The code of from, to or by: an animation's own descriptor for the id, whose value type picks
// the conversion; other kinds keep the plain id, which no kind resolves.
GravuAttributeCode prv_animation_code(const uint8_t *record, uint32_t id) {
    if (!prv_is_animation(element_code(record))) return id;
    GravuAttributeCode descriptor = lookup_element_attribute(record, id);
    // A descriptor of 0 means that the animation has no such attribute. Otherwise its type is
    // placed above the id: id 0x20 with a type 7 descriptor gives 0x720.
    return descriptor ? (id | code_type(descriptor) << 8) : id;
}

template <uint32_t Id>
quoll_value_t prv_get_animated(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    // The record is needed here only to work out the code; the read then resolves the element
    // again from the same value.
    return Ov_JsAPI_SvgProps_Read(self, prv_animation_code(e.record, Id));
}

// The animation's own value type decides how the argument is converted, so the same property takes
// a fraction on one animation and a colour on another. Shorts are bound as unsigned, which allows
// 0 to 65535.
template <uint32_t Id>
quoll_value_t prv_set_animated(const quoll_value_t, const quoll_value_t self,
                               const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    GravuAttributeCode code = prv_animation_code(e.record, Id);
    switch (code_type(code)) {
    case kGravuTypeEnum:
        return prv_write(self, args[0], code, kOvJsArgI8);
    case kGravuTypeShort:
        return prv_write(self, args[0], code, kOvJsArgU16);
    case kGravuTypeFixed:
    case kGravuTypeShortFixed:
        return prv_write(self, args[0], code, kOvJsArgDouble);
    case kGravuTypeColor: {
        // Undefined goes to prv_write, which clears the field, because the colour parser would be
        // asked to read it as a colour.
        if (quoll_value_is_undefined(args[0])) return prv_write(self, args[0], code, kOvJsArgI32);
        uint32_t colour = 0;
        quoll_value_t error = Ov_JsAPI_SvgColor_FromValue(e.view, args[0], &colour);
        if (quoll_value_is_error(error)) return error;
        // The parser already delivers the raw 32-bit colour, so it skips the number binding and is
        // stored directly.
        return prv_store(e, (int64_t)colour, true, code);
    }
    default:
        return prv_write(self, args[0], code, kOvJsArgI32);
    }
}

// ---- names and texts

quoll_value_t prv_get_id(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                         const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, kCodeId, nullptr);
    // An element without an id field answers an empty string here, where the generic read would
    // return an error.
    if (position == kSvgmlUnset32) return Ov_JsAPI_String("");
    const char *name = get_name_string(e.view, svgml_u16(e.record, position));
    return Ov_JsAPI_String(name ? name : "");
}

// The record holds only a 16-bit reference, so the text is first entered in the view's names and
// the reference is then set through the toolkit, not by writing the field as prv_store does, which
// refuses name types.
quoll_value_t prv_set_class(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_string(args[0])) return Ov_JsAPI_Error_SetUnexpectedType(args[0], "String");
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    char *text = Ov_JsAPI_ToAllocatedString(args[0]);
    if (!text) return Ov_JsAPI_Error_OutOfMemory("class");
    uint16_t reference = add_name(e.view, text);
    // From here on only the reference is used, so the allocated copy is released before the status
    // is looked at and no exit path can leak it.
    Ov_Tolvaport_Free(text);
    int status = set_attribute_name(e.view, e.offset, kCodeClass, reference);
    if (status != 0)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Cannot set class attribute error %d",
                                     status);
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// The path lies in the record itself, not behind a reference. The length is limited to 95 bytes,
// so the read stays inside the 96-byte buffer even if no terminator is found.
quoll_value_t prv_get_href(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, kCodeHref, nullptr);
    if (position == kSvgmlUnset32) return prv_invalid_attribute(kCodeHref, e.record);
    const char *path = (const char *)e.record + position;
    return quoll_create_string_sz_from_utf8((const uint8_t *)path,
                                            strnlen(path, kImagePathSize - 1));
}

quoll_value_t prv_set_href(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_string(args[0])) return Ov_JsAPI_Error_SetUnexpectedType(args[0], "String");
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, kCodeHref, nullptr);
    if (position == kSvgmlUnset32) return prv_invalid_attribute(kCodeHref, e.record);
    // The size counts UTF-8 bytes, not characters, so a path with accented letters reaches the
    // limit sooner. With 95 bytes the terminator lands on the last byte of the buffer; 96 is
    // refused.
    uint32_t size = quoll_get_utf8_string_size(args[0]);
    // A path that does not fit is refused rather than silently keeping the old one.
    if (size > kImagePathSize - 1) return Ov_JsAPI_Error_SetInvalidValue(args[0], "Path too long");
    char *path = (char *)e.record + position;
    uint32_t n = quoll_string_to_utf8_char_buffer(args[0], (uint8_t *)path, size);
    // The copy adds no terminator that this code relies on, so one is written after the bytes
    // copied. An empty string leaves just the terminator, which reads back as an empty path.
    path[n] = '\0';
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// ---- clipChildren

bool prv_clips(GravuElementCode code) {
    return code == kElemMask || code == kElemSymbol || code == kElemUseMask ||
           code == kElemCanvas || code == kElemSvg || code == kElemUse;
}

quoll_value_t prv_get_clip(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    if (!prv_clips(element_code(e.record))) return quoll_create_undefined();
    uint8_t overflow = svgml_u8(e.record, kPosOverflow);
    // The field describes overflow, so its sense is reversed: 0 means children are clipped and 1
    // means they are not. Other bytes read as undefined.
    if (overflow == 0) return quoll_create_boolean(true);
    if (overflow == 1) return quoll_create_boolean(false);
    return quoll_create_undefined();
}

// On a kind that does not clip, the write is ignored without an error, even for a bad argument.
// Otherwise a real boolean is required, and a missing argument is handled like undefined, which is
// refused.
quoll_value_t prv_set_clip(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    if (!prv_clips(element_code(e.record))) return quoll_create_undefined();
    quoll_value_t value = count ? args[0] : quoll_create_undefined();
    if (quoll_value_is_undefined(value))
        return Ov_JsAPI_Error_SetUnexpectedType(value,
                                                "inherited clipChildren not yet implemented");
    if (!quoll_value_is_boolean(value))
        return Ov_JsAPI_Error_SetUnexpectedType(value, "boolean expected");
    svgml_set_u8(e.record, kPosOverflow, quoll_get_boolean_value(value) ? 0 : 1);
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// ---- property table

struct PropertyRow {
    uint32_t code;
    const char *name;
    quoll_external_handler_t get;
    quoll_external_handler_t set;
};

// Binds as a 32-bit integer and leaves the narrower limit to prv_fits_16, so a width of 40000
// gives a range error. Despite its name the macro also serves startAngle, sweepAngle and layer,
// whose codes carry type 2 instead of 7.
#define LENGTH(code, name)                                                                         \
    { code, name, prv_get<code>, prv_set<code, kOvJsArgI32> }

// Each attribute has one row, shared by all classes that list its code. A code listed for a class
// but without a row here is skipped silently by DefineFor.
const PropertyRow kProperties[] = {
    LENGTH(kCodeX, "x"),
    LENGTH(kCodeY, "y"),
    LENGTH(kCodeWidth, "width"),
    LENGTH(kCodeHeight, "height"),
    LENGTH(kCodeCx, "cx"),
    LENGTH(kCodeCy, "cy"),
    LENGTH(kCodeX1, "x1"),
    LENGTH(kCodeY1, "y1"),
    LENGTH(kCodeX2, "x2"),
    LENGTH(kCodeY2, "y2"),
    LENGTH(kCodeArcWidth, "arcWidth"),
    {kCodeR, "r", prv_get<kCodeR>, prv_set<kCodeR, kOvJsArgU32>},
    LENGTH(kCodeStartAngle, "startAngle"),
    LENGTH(kCodeSweepAngle, "sweepAngle"),
    LENGTH(kCodeLayer, "layer"),
    {kCodeBaseline, "baseline", prv_get<kCodeBaseline>, prv_set<kCodeBaseline, kOvJsArgI16>},
    {kCodeLetterSpacing, "letterSpacing", prv_get<kCodeLetterSpacing>,
     prv_set<kCodeLetterSpacing, kOvJsArgI16>},
    {kCodeRows, "rows", prv_get<kCodeRows>, prv_set<kCodeRows, kOvJsArgU16>},
    {kCodeLineIncrement, "lineIncrement", prv_get<kCodeLineIncrement>,
     prv_set<kCodeLineIncrement, kOvJsArgU16>},
    {kCodeRepeatCount, "repeatCount", prv_get_repeat_count, prv_set_repeat_count},
    {kCodeDur, "dur", prv_get_seconds<kCodeDur>, prv_set_seconds<kCodeDur>},
    {kCodeRepeatDur, "repeatDur", prv_get_seconds<kCodeRepeatDur>, prv_set_seconds<kCodeRepeatDur>},
    {kCodeFrom, "from", prv_get_animated<kCodeFrom>, prv_set_animated<kCodeFrom>},
    {kCodeTo, "to", prv_get_animated<kCodeTo>, prv_set_animated<kCodeTo>},
    {kCodeBy, "by", prv_get_animated<kCodeBy>, prv_set_animated<kCodeBy>},
    {kCodeTextAnchor, "textAnchor", prv_get_keyword<kAnchor>, prv_set_keyword<kAnchor>},
    {kCodeTextOverflow, "textOverflow", prv_get_keyword<kOverflow>, prv_set_keyword<kOverflow>},
    {kCodeWritingMode, "writingMode", prv_get_keyword<kWriting>, prv_set_keyword<kWriting>},
    {kCodeDisplayAlign, "displayAlign", prv_get_keyword<kAlign>, prv_set_keyword<kAlign>},
    {kCodeId, "id", prv_get_id, nullptr},
    {kCodeClass, "class", prv_get<kCodeClass>, prv_set_class},
    {kCodeType, "type", prv_get<kCodeType>, nullptr},
    {kCodeHref, "href", prv_get_href, prv_set_href},
};

struct ClassList {
    const char *name;
    // Unused places are zero and end the list early, which works because no attribute code is 0.
    // The text list fills all twelve places, so a longer list needs a larger array.
    uint32_t codes[12];
};

#define RECT_LIST                                                                                  \
    { kCodeX, kCodeY, kCodeWidth, kCodeHeight }
#define TEXT_LIST                                                                                  \
    {                                                                                              \
        kCodeX, kCodeY, kCodeWidth, kCodeHeight, kCodeTextAnchor, kCodeLetterSpacing,              \
            kCodeTextOverflow, kCodeWritingMode, kCodeBaseline, kCodeDisplayAlign, kCodeRows,      \
            kCodeLineIncrement                                                                     \
    }

// Names are compared exactly with the class name given to DefineFor. The codes for id, class, type
// and layer stand only under "Element", so the other classes get them through prototype
// inheritance alone.
const ClassList kClassLists[] = {
    {"Element", {kCodeId, kCodeClass, kCodeType, kCodeLayer}},
    {"AnimateElement", {kCodeFrom, kCodeTo, kCodeBy, kCodeDur, kCodeRepeatCount, kCodeRepeatDur}},
    {"ArcElement",
     {kCodeX, kCodeY, kCodeWidth, kCodeHeight, kCodeArcWidth, kCodeStartAngle, kCodeSweepAngle}},
    {"CircleElement", {kCodeCx, kCodeCy, kCodeR}},
    {"ImageElement", {kCodeX, kCodeY, kCodeWidth, kCodeHeight, kCodeHref}},
    {"LineElement", {kCodeX1, kCodeY1, kCodeX2, kCodeY2}},
    {"RectElement", RECT_LIST},
    {"GradientRectElement", RECT_LIST},
    {"SVGElement", RECT_LIST},
    {"UseElement", RECT_LIST},
    {"SymbolElement", RECT_LIST},
    {"ContainerElement", RECT_LIST},
    {"TextElement", TEXT_LIST},
    {"TextAreaElement", TEXT_LIST},
};

} // namespace

quoll_value_t Ov_JsAPI_SvgProps_Read(quoll_value_t element, GravuAttributeCode code) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(element, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    RawValue raw;
    quoll_value_t error;
    // An unset or inherited field also ends here, with the error still undefined, so callers see
    // undefined and have to check the result's type before using it as a number.
    if (!prv_read_raw(e, code, &raw, &error)) return error;
    return prv_raw_to_value(raw);
}

quoll_value_t Ov_JsAPI_SvgProps_Write(quoll_value_t element, quoll_value_t value,
                                      GravuAttributeCode code, uint32_t binding) {
    return prv_write(element, value, code, binding);
}

// For values from 0 to 1: 0.25 is stored as 16384 and 1 as 65536 in a 16.16 field. The association
// must not be null and the value has to be a number already. An element that is gone is skipped
// silently, and an error from the store is dropped.
void Ov_JsAPI_SvgProps_WriteFraction(tOvJsSvgAssoc *assoc, quoll_value_t value,
                                     GravuAttributeCode code) {
    OvJsSvgThis e = {};
    e.assoc = assoc;
    e.view = assoc->view;
    e.record = Ov_JsAPI_SvgAssoc_Resolve(assoc, &e.offset);
    if (!e.record) return;
    double d = quoll_get_number_value(value);
    // Written as a negated comparison so that NaN becomes 0 as well as negative numbers; a plain d
    // < 0 would let NaN through to the integer cast.
    if (!(d >= 0)) d = 0;
    if (d > 1) d = 1;
    quoll_release_value(prv_store(e, (int64_t)(d * 65536.0), true, code));
}

// For callers that already hold the value in field units: no conversion or range check takes
// place. With set false the value is ignored and the type's cleared marker is written.
quoll_value_t Ov_JsAPI_SvgProps_StoreRaw(tOvJsSvgAssoc *assoc, int64_t value, bool set,
                                         GravuAttributeCode code) {
    OvJsSvgThis e = {};
    e.assoc = assoc;
    e.view = assoc->view;
    e.record = Ov_JsAPI_SvgAssoc_Resolve(assoc, &e.offset);
    if (!e.record) return Ov_JsAPI_SvgElement_Nonexistent();
    return prv_store(e, value, set, code);
}

// Defines only the properties listed for this exact class, not those of its parents. A class name
// that is not in the lists leaves the prototype as it is.
void Ov_JsAPI_SvgProps_DefineFor(quoll_value_t prototype, const char *class_name) {
    for (const ClassList &list : kClassLists) {
        if (strcmp(list.name, class_name) != 0) continue;
        for (uint32_t code : list.codes) {
            if (code == 0) break;
            for (const PropertyRow &row : kProperties) {
                if (row.code != code) continue;
                quoll_external_handler_t set = row.set;
                // Apps below this API level get class as a property without a setter; the shared
                // table row stays unchanged.
                if (code == kCodeClass &&
                    !Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0))
                    set = nullptr;
                Ov_JsAPI_DefineAccessor(prototype, row.name, row.get, set);
                // The path is reachable under two names with the same handlers, so a write to
                // image is seen through href and the other way round.
                if (code == kCodeHref) Ov_JsAPI_DefineAccessor(prototype, "image", row.get, set);
            }
        }
    }
}

// Defined apart from the class lists because clipChildren has no attribute code for them to refer
// to; its handlers use the fixed overflow position.
void Ov_JsAPI_SvgProps_DefineClipChildren(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "clipChildren", prv_get_clip, prv_set_clip);
}

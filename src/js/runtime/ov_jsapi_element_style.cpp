// Companion objects of elements: style objects over the presentation and text-style fields,
// gradient objects with their colour and opacity stops, a group's transform parts, the DOMRect
// of getBBox() and textOverflowing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_color_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/apply_styles.h"
#include "toolkit/svgml/parse_attribute_value.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"

namespace {

// Companion objects keep their element object under this hidden own property.
constexpr const char *kElementKey = "_element";
// The mark their native tag carries (the element itself lives in the hidden property).
const uint8_t kCompanionMark = 0;

constexpr const char *kColorType = "String ('color name' or '#hex') or Number";
constexpr const char *kColorText = "Expecting String ('color name' or '#hex') or Number";
constexpr const char *kImproperTransform = "Improper backing SVG element for transform";
// Upper bound that the strokeWidth setter clamps to; the lower bound is 0.
constexpr uint32_t kStrokeWidthMax = 32;

// Gradient attribute codes.
enum : uint32_t {
    // The coordinate codes run x1, x2, y1, y2 and not in the order of declaration, so they have to
    // be named one by one and cannot be derived by adding to the first.
    kCodeGradientType = 0x129,
    kCodeGradientX1 = 0x72a,
    kCodeGradientY1 = 0x72c,
    kCodeGradientX2 = 0x72b,
    kCodeGradientY2 = 0x72d,
    // Base codes of two runs of four. Ov_JsAPI_SvgStyle_InitClasses adds 1 to 3 to reach the later
    // stops, so c4 is 0x521 + 3 = 0x524 and o4 is 0x1225 + 3 = 0x1228.
    kCodeColor1 = 0x521,
    kCodeOpacity1 = 0x1225,
};

// The companion's element behind `this` when `this` carries the tag: the association's element,
// or false (nonexistent) when the element is gone. `tagged` tells whether the tag was there.
bool prv_companion(quoll_value_t self, const quoll_object_native_info_t *tag, OvJsSvgThis *out,
                   bool *tagged) {
    // The tag check comes first because `this` may be any value a script chose to call the
    // accessor on. Only a tagged object is asked for its hidden element.
    void *native = nullptr;
    *tagged =
        quoll_value_is_object(self) && quoll_get_object_native_pointer_checked(self, &native, tag);
    if (!*tagged) return false;
    quoll_value_t element = Ov_JsAPI_GetNamed(self, kElementKey);
    bool ok = Ov_JsAPI_Svg_ResolveValue(element, out);
    // The reference from the lookup can go here, because the companion's hidden property still
    // holds the element object.
    quoll_release_value(element);
    return ok;
}

// Builds a companion in three steps: construct the registered class without arguments, attach the
// element as the hidden property, then set the tag. The class must already be registered by
// Ov_JsAPI_SvgStyle_InitClasses. A construction error is handed back as it is, and the caller owns
// the returned value.
quoll_value_t prv_make_companion(const char *class_name, const quoll_object_native_info_t *tag,
                                 quoll_value_t element) {
    quoll_value_t object = Ov_JsAPI_ConstructRegistryClass(class_name, nullptr, 0);
    if (quoll_value_is_error(object)) return object;
    Ov_JsAPI_Svg_DefineHidden(object, kElementKey, element);
    quoll_set_object_native_pointer(object, (void *)&kCompanionMark, tag);
    return object;
}

// Constructor body for the style and gradient classes. It has nothing to do because
// prv_make_companion attaches the element and the tag afterwards. An object built without that
// step carries no tag, so for instance its style accessors answer undefined.
quoll_value_t prv_noop(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                       const uint32_t) {
    return quoll_create_undefined();
}

// Exchanges the lowest byte with the third one and leaves alpha and green in place, so 0x11223344
// becomes 0x11443322. Applying it twice gives the input back, which is why the same function
// serves for reading and for storing colours.
uint32_t prv_swap_rb(uint32_t colour) {
    return (colour & 0xff00ff00u) | (colour & 0xff) << 16 | (colour >> 16 & 0xff);
}

// ---- style

enum StyleProp : uint32_t {
    // These values select the template instance of the style accessors and the rule in
    // prv_group_ok. They are not positions in the record.
    kDisplay,
    kOpacity,
    kFillOpacity,
    kFill,
    kVisibility,
    kFontFamily,
    kFontSize,
    kFontWeight,
    kTextDecoration,
    kStrokeWidth,
};

// One pairing of a script word with the byte kept in the record. The tables are searched from the
// front in both directions, so where two words share a byte their order matters.
struct Keyword {
    const char *word;
    uint8_t value;
};

// In these tables "inherit" and the empty word share 0x80: a script may write either, and reading
// gives "inherit". The accessors pass the table lengths as literal numbers, so adding or removing
// an entry means changing the count in both the getter and the setter.
constexpr Keyword kDisplayWords[] = {{"none", 0xe0}, {"inherit", 0x80}, {"", 0x80}, {"inline", 2}};
constexpr Keyword kVisibilityWords[] = {
    {"hidden", 0}, {"visible", 1}, {"inherit", 0x80}, {"", 0x80}};
constexpr Keyword kWeightWords[] = {
    {"bold", 0x4d}, {"light", 0x4e}, {"regular", 0x4c}, {"inherit", 0x80}, {"", 0x80}};
constexpr Keyword kDecorationWords[] = {
    {"none", 0xe0}, {"inherit", 0x80}, {"", 0x80}, {"underline", 0x4f}};

// Tells whether the element kind has the property at all. Font properties need the text-style
// group, strokeWidth exists for line elements alone, and the rest need the presentation group.
// Both style accessors ask this before they touch the record, since the fields they use belong to
// those groups.
bool prv_group_ok(StyleProp prop, const uint8_t *record) {
    GravuElementCode code = element_code(record);
    switch (prop) {
    case kFontFamily:
    case kFontSize:
    case kFontWeight:
    case kTextDecoration:
        return code_has(code, kGroupBitTextStyle);
    case kStrokeWidth:
        return code == kElemLine;
    default:
        return code_has(code, kGroupBitPresentation);
    }
}

// Turns a stored byte back into its word. Empty words are skipped so that 0x80 cannot come out as
// "", and a byte the table does not know gives the empty string and no error.
quoll_value_t prv_word_of(const Keyword *words, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; i++)
        if (words[i].value == value && *words[i].word) return Ov_JsAPI_String(words[i].word);
    return Ov_JsAPI_String("");
}

// Looks up the exact, case-sensitive word. On a miss it returns false and leaves *out alone, and
// the style setter then drops the assignment without an error and without a change notice.
bool prv_value_of(const Keyword *words, uint32_t count, quoll_value_t value, uint8_t *out) {
    char text[16];
    // Sixteen bytes are enough for the longest keyword, "underline"; longer input need not be kept
    // whole, as it cannot match anyway.
    Ov_JsAPI_ToStringEllipsis(value, text, sizeof text, false);
    for (uint32_t i = 0; i < count; i++) {
        if (strcmp(words[i].word, text) == 0) {
            *out = words[i].value;
            return true;
        }
    }
    return false;
}

// Opacities are stored in 1/256 steps, so a raw 128 reads as 0.5 and 256 as 1. The unset mark is
// tested before the conversion, since otherwise it would come out as an ordinary number.
quoll_value_t prv_fraction(uint16_t raw) {
    if (raw == kSvgmlUnset16) return quoll_create_undefined();
    return quoll_create_number((double)(int16_t)raw / 256.0);
}

// Limits a number to the range 0 to high. An out-of-range value is logged at the script's current
// location and replaced by the nearest bound, so the script goes on: an opacity of 1.5 is stored
// as 1.
double prv_clamp(double value, double high) {
    if (value < 0) {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelLog, "Value too small, clamping");
        return 0;
    }
    if (value > high) {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelLog, "Value too large, clamping");
        return high;
    }
    return value;
}

// Getter behind all the style properties, with P fixed at compile time so that an instance runs a
// single case. A `this` that is no style object gives undefined, a style object whose element is
// gone gives the nonexistent-element result, and a property the element kind lacks gives
// undefined.
template <StyleProp P>
quoll_value_t prv_style_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgStyleTag, &e, &tagged))
        return tagged ? Ov_JsAPI_SvgElement_Nonexistent() : quoll_create_undefined();
    if (!prv_group_ok(P, e.record)) return quoll_create_undefined();
    const uint8_t *r = e.record;
    switch (P) {
    case kDisplay:
        return prv_word_of(kDisplayWords, 4, svgml_u8(r, kPosDisplay));
    case kOpacity:
        return prv_fraction(svgml_u16(r, kPosOpacity));
    case kFillOpacity:
        return prv_fraction(svgml_u16(r, kPosFillOpacity));
    case kFill: {
        uint32_t colour = svgml_u32(r, kPosFill);
        // Both marks must be sorted out before the bytes are swapped, because afterwards they
        // could no longer be told from a colour by these comparisons.
        if (colour == kSvgmlInherit32) return Ov_JsAPI_String("inherit");
        if (colour == kSvgmlUnset32) return quoll_create_undefined();
        // A stored 0x000000ff becomes 0x00ff0000 here. An app below API version 6.0.0 gets that as
        // the plain number 16711680, while a later one gets the colour value made from 0xffff0000.
        uint32_t argb = prv_swap_rb(colour);
        if (!Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_6_0_0))
            return quoll_create_number((double)argb);
        // Colours from markup carry 0 in the alpha byte: they are opaque as well. A script's
        // colour with alpha 0 is 0 as a whole, so only 0 itself stays transparent.
        if (argb >> 24 == 0 && argb != 0) argb |= 0xff000000u;
        return Ov_JsAPI_Color_ToValue(argb);
    }
    case kVisibility:
        return prv_word_of(kVisibilityWords, 4, svgml_u8(r, kPosVisibility));
    case kFontFamily:
        // The record holds a 16-bit name reference, not the text, so the family has to be looked
        // up through the view that owns the element.
        return Ov_JsAPI_String(get_name_string(e.view, svgml_u16(r, kPosFontFamily)));
    case kFontSize: {
        uint16_t v = svgml_u16(r, kPosFontSize);
        if (v == kSvgmlUnset16 || v == kSvgmlInherit16) return quoll_create_undefined();
        return quoll_create_number((int16_t)v);
    }
    case kFontWeight:
        return prv_word_of(kWeightWords, 5, svgml_u8(r, kPosFontWeight));
    case kTextDecoration:
        return prv_word_of(kDecorationWords, 4, svgml_u8(r, kPosTextDecoration));
    case kStrokeWidth: {
        // The stroke width has no fixed position, unlike the fields above: it is found by its
        // attribute code, and a line without the attribute reads as undefined. The setter uses the
        // same code.
        uint32_t position = get_attribute_offset(r, 0x700 | 74, nullptr);
        if (position == kSvgmlUnset32) return quoll_create_undefined();
        return quoll_create_number((int16_t)(svgml_u32(r, position) & 0xffff));
    }
    }
    return quoll_create_undefined();
}

// Setter behind all the style properties. Cases that store something leave the switch by break and
// reach the change notice at the end; rejected input returns earlier, so nothing is announced for
// it. Unknown keywords are ignored silently, whereas wrong types for numbers and colours produce
// an error.
template <StyleProp P>
quoll_value_t prv_style_set(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgStyleTag, &e, &tagged))
        return tagged ? Ov_JsAPI_SvgElement_Nonexistent() : quoll_create_undefined();
    if (!prv_group_ok(P, e.record)) return quoll_create_undefined();
    // A call without arguments is treated like an assignment of undefined, so the cases below can
    // use the value without checking the count again.
    quoll_value_t value = count ? args[0] : quoll_create_undefined();
    uint8_t *r = e.record;
    uint8_t keyword = 0;
    switch (P) {
    case kDisplay:
        if (!prv_value_of(kDisplayWords, 4, value, &keyword)) return quoll_create_undefined();
        svgml_set_u8(r, kPosDisplay, keyword);
        break;
    case kVisibility:
        if (!prv_value_of(kVisibilityWords, 4, value, &keyword)) return quoll_create_undefined();
        svgml_set_u8(r, kPosVisibility, keyword);
        break;
    case kFontWeight:
        if (!prv_value_of(kWeightWords, 5, value, &keyword)) return quoll_create_undefined();
        svgml_set_u8(r, kPosFontWeight, keyword);
        break;
    case kTextDecoration:
        if (!prv_value_of(kDecorationWords, 4, value, &keyword)) return quoll_create_undefined();
        svgml_set_u8(r, kPosTextDecoration, keyword);
        break;
    case kOpacity:
    case kFillOpacity: {
        if (!quoll_value_is_number(value)) return Ov_JsAPI_Error_SetUnexpectedType(value, "Number");
        double d = prv_clamp(quoll_get_number_value(value), 1.0);
        // The product is cut, not rounded: 0.3 gives 76.8, is stored as 76 and reads back as
        // 0.296875. The clamp before it keeps the result within 0 to 256.
        svgml_set_u16(r, P == kOpacity ? kPosOpacity : kPosFillOpacity, (uint16_t)(int)(d * 256));
        break;
    }
    case kFill: {
        uint32_t colour = 0;
        // The conversion already yields the toolkit's byte order, so the result is stored without
        // another swap. On an error the record keeps its old colour.
        quoll_value_t error = Ov_JsAPI_SvgColor_FromValue(e.view, value, &colour);
        if (quoll_value_is_error(error)) return error;
        svgml_set_u32(e.record, kPosFill, colour);
        break;
    }
    case kFontFamily: {
        // Any value is accepted as a family by way of its string form; an error raised by that
        // conversion is passed on to the script.
        quoll_value_t text = quoll_value_to_string(value);
        if (quoll_value_is_error(text)) return text;
        char *family = Ov_JsAPI_ToAllocatedString(text);
        quoll_release_value(text);
        if (!family) return Ov_JsAPI_Error_OutOfMemory("fontFamily");
        // The text is registered with the view first and freed afterwards; what goes into the
        // record is the reference that the getter later resolves with get_name_string.
        uint16_t reference = add_name(e.view, family);
        Ov_Tolvaport_Free(family);
        // Adding a name may move nothing in the records, but read the record afresh anyway.
        uint8_t *record = Ov_JsAPI_SvgAssoc_Resolve(e.assoc, nullptr);
        if (record) svgml_set_u16(record, kPosFontFamily, reference);
        break;
    }
    case kFontSize: {
        // The binder checks the type and converts to a 16-bit integer, so the store below sees a
        // value in that range. Negative sizes become 0 and are not refused.
        int16_t size = 0;
        const tOvJsArgSpec arg = {&size, kOvJsArgI16, 0, {}};
        quoll_value_t bound = Ov_JsAPI_BindArgs(1, &value, &arg, 1, kOvJsBindSetter);
        if (quoll_value_is_error(bound)) return bound;
        svgml_set_u16(r, kPosFontSize, (uint16_t)(size < 0 ? 0 : size));
        break;
    }
    case kStrokeWidth: {
        if (!quoll_value_is_number(value)) return Ov_JsAPI_Error_SetUnexpectedType(value, "Number");
        uint32_t position = get_attribute_offset(r, 0x700 | 74, nullptr);
        // A line without a stroke width attribute has no place to write to, so the assignment ends
        // here with no error and no notice.
        if (position == kSvgmlUnset32) return quoll_create_undefined();
        // Widths are whole numbers from 0 to 32: 40 is clamped to 32, and 2.9 loses its fraction
        // in the cast below and is stored as 2.
        double d = prv_clamp(quoll_get_number_value(value), kStrokeWidthMax);
        svgml_set_u32(r, position, (uint32_t)(int32_t)d);
        break;
    }
    }
    // The record has been written directly, so the change has to be reported here; a new case must
    // end in break to get this far.
    Ov_JsAPI_SvgAssoc_NotifyChanged(e.assoc);
    return quoll_create_undefined();
}

// Makes a new style object at each call of the getter. Two of them for one element are different
// objects but agree on their values, because they keep no state and go to the element's record
// each time.
quoll_value_t prv_get_style(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    return prv_make_companion("StyleConstructor", &kOvJsSvgStyleTag, self);
}

// ---- gradients

enum GradientProp : uint32_t { kGradX1, kGradY1, kGradX2, kGradY2 };

// Reads the type byte through its attribute code. A missing attribute counts as 0, which like any
// other unknown byte gives the empty string.
quoll_value_t prv_gradient_type_get(const quoll_value_t, const quoll_value_t self,
                                    const quoll_value_t[], const uint32_t) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgGradientTag, &e, &tagged))
        return Ov_JsAPI_SvgElement_Nonexistent();
    uint32_t position = get_attribute_offset(e.record, kCodeGradientType, nullptr);
    uint8_t value = position == kSvgmlUnset32 ? 0 : svgml_u8(e.record, position);
    return Ov_JsAPI_String(value == 0x41   ? "radial"
                           : value == 0x42 ? "linear"
                           : value == 0x43 ? "bilinear"
                                           : "");
}

quoll_value_t prv_gradient_type_set(const quoll_value_t, const quoll_value_t self,
                                    const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgGradientTag, &e, &tagged))
        return Ov_JsAPI_SvgElement_Nonexistent();
    // The buffer starts empty so that a call without arguments falls through the comparisons to 0.
    // Words other than the three known ones end at 0 too and are stored, not refused; the getter
    // shows 0 as the empty string.
    char text[16] = "";
    if (count) Ov_JsAPI_ToStringEllipsis(args[0], text, sizeof text, false);
    uint8_t value = strcmp(text, "radial") == 0     ? 0x41
                    : strcmp(text, "linear") == 0   ? 0x42
                    : strcmp(text, "bilinear") == 0 ? 0x43
                                                    : 0;
    return Ov_JsAPI_SvgProps_StoreRaw(e.assoc, value, true, kCodeGradientType);
}

// Getter for coordinates, colour stops and opacity stops alike; the attribute code alone tells
// them apart, and the shared property reader does the conversion.
template <uint32_t Code, const quoll_object_native_info_t *Tag>
quoll_value_t prv_gradient_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, Tag, &e, &tagged))
        return tagged ? Ov_JsAPI_SvgElement_Nonexistent() : quoll_create_undefined();
    // An own reference keeps the element object alive while the property reader works on it, and
    // is released once the result is there.
    quoll_value_t element = quoll_acquire_value(e.assoc->object);
    quoll_value_t result = Ov_JsAPI_SvgProps_Read(element, Code);
    quoll_release_value(element);
    return result;
}

// Setter for coordinates and colour stops. With Colour set, the value is parsed here and stored
// raw; otherwise the shared property writer takes it as a 32-bit integer.
template <uint32_t Code, const quoll_object_native_info_t *Tag, bool Colour>
quoll_value_t prv_gradient_set(const quoll_value_t, const quoll_value_t self,
                               const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, Tag, &e, &tagged))
        return tagged ? Ov_JsAPI_SvgElement_Nonexistent() : quoll_create_undefined();
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (Colour) {
        // An undefined colour is passed on as 0 with the flag false, while a parsed colour goes
        // with true. The flag is what separates "no value" from a genuine colour 0.
        if (quoll_value_is_undefined(args[0]))
            return Ov_JsAPI_SvgProps_StoreRaw(e.assoc, 0, false, Code);
        uint32_t colour = 0;
        quoll_value_t error = Ov_JsAPI_SvgColor_FromValue(e.view, args[0], &colour);
        if (quoll_value_is_error(error)) return error;
        return Ov_JsAPI_SvgProps_StoreRaw(e.assoc, colour, true, Code);
    }
    quoll_value_t element = quoll_acquire_value(e.assoc->object);
    quoll_value_t result = Ov_JsAPI_SvgProps_Write(element, args[0], Code, kOvJsArgI32);
    quoll_release_value(element);
    return result;
}

// Setter for an opacity stop. As with the colour stops, undefined is passed on with the flag
// false; other values must first pass as a double.
template <uint32_t Code>
quoll_value_t prv_opacity_set(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgGradientTag, &e, &tagged))
        return Ov_JsAPI_SvgElement_Nonexistent();
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (quoll_value_is_undefined(args[0]))
        return Ov_JsAPI_SvgProps_StoreRaw(e.assoc, 0, false, Code);
    double d = 0;
    const tOvJsArgSpec arg = {&d, kOvJsArgDouble, 0, {}};
    // The binding serves as a check only: a value that does not convert ends here with its error.
    // The fraction itself is then taken from the original argument, not from d.
    quoll_value_t bound = Ov_JsAPI_BindArgs(1, args, &arg, 1, kOvJsBindSetter);
    if (quoll_value_is_error(bound)) return bound;
    Ov_JsAPI_SvgProps_WriteFraction(e.assoc, args[0], Code);
    return quoll_create_undefined();
}

// Getter for the colours and opacity objects of a gradient. They receive the element itself and
// the same tag as the gradient object, so the accessors above resolve them in one step without
// going through the gradient.
template <const char *Class>
quoll_value_t prv_gradient_part(const quoll_value_t, const quoll_value_t self,
                                const quoll_value_t[], const uint32_t) {
    OvJsSvgThis e;
    bool tagged;
    if (!prv_companion(self, &kOvJsSvgGradientTag, &e, &tagged))
        return tagged ? Ov_JsAPI_SvgElement_Nonexistent() : quoll_create_undefined();
    return prv_make_companion(Class, &kOvJsSvgGradientTag, e.assoc->object);
}

// Class names used as template arguments have to be named arrays, as C++ does not allow a string
// literal there.
constexpr char kColorsClass[] = "GradientColorsConstructor";
constexpr char kOpacityClass[] = "GradientOpacityConstructor";

quoll_value_t prv_get_gradient(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    return prv_make_companion("GradientConstructor", &kOvJsSvgGradientTag, self);
}

// ---- transform parts

enum TransformPart : uint32_t { kTranslateX, kTranslateY, kScaleX, kScaleY, kRotateAngle };

// Constructor shared by the three transform parts. Unlike the companions above, a part carries the
// element's association directly as its native pointer. The element kind is not checked here: one
// that is not a group is refused when an accessor calls prv_group.
quoll_value_t prv_part_ctor(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    tOvJsSvgAssoc *assoc = Ov_JsAPI_SvgAssoc_FromValue(args[0]);
    if (!assoc) return Ov_JsAPI_SvgElement_Nonexistent();
    quoll_set_object_native_pointer(self, assoc, &kOvJsSvgTransformTag);
    return quoll_create_undefined();
}

quoll_value_t prv_transform_ctor(const quoll_value_t, const quoll_value_t self,
                                 const quoll_value_t args[], const uint32_t count) {
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    // The element given to the transform is passed on to each part's constructor. If one of them
    // fails, its error is returned and the loop stops.
    for (const char *part : {"Translate", "Scale", "Rotate"}) {
        quoll_value_t object = Ov_JsAPI_ConstructRegistryClass(part, args, 1);
        if (quoll_value_is_error(object)) return object;
        char name[16];
        snprintf(name, sizeof name, "%s", part);
        // Lowers the first letter to turn the class name into the property name, so "Translate" is
        // stored as `translate`.
        name[0] = (char)(name[0] - 'A' + 'a');
        Ov_JsAPI_SetNamed(self, name, object);
        quoll_release_value(object);
    }
    return quoll_create_undefined();
}

// The group record behind a transform part, or null (the accessors then throw).
uint8_t *prv_group(quoll_value_t self, tOvJsSvgAssoc **out) {
    void *native = nullptr;
    if (!quoll_value_is_object(self) ||
        !quoll_get_object_native_pointer_checked(self, &native, &kOvJsSvgTransformTag) || !native)
        return nullptr;
    tOvJsSvgAssoc *assoc = (tOvJsSvgAssoc *)native;
    // The record is looked up anew on each access, because a part may be kept by a script longer
    // than its element exists. *out is set only when the result is not null.
    uint8_t *record = Ov_JsAPI_SvgAssoc_Resolve(assoc, nullptr);
    if (!record || element_code(record) != kElemG) return nullptr;
    *out = assoc;
    return record;
}

template <TransformPart P>
quoll_value_t prv_part_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    tOvJsSvgAssoc *assoc = nullptr;
    uint8_t *r = prv_group(self, &assoc);
    if (!r) return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "%s", kImproperTransform);
    // The four-byte fields lie at fixed places from here: translation at 0 and 4, rotation at 12,
    // scale at 28 and 32. prv_part_set uses the same places, so the two must change together.
    const uint8_t *t = r + kPosTransform;
    switch (P) {
    case kTranslateX:
    case kTranslateY: {
        uint32_t v = svgml_u32(t, P == kTranslateX ? 0 : 4);
        // A plain pixel length has bits 16 to 27 clear; a value with any of them set is reported
        // as 0, as are the unset and inherit marks. The low half is signed: 0x0000fffb reads as
        // -5.
        if (v == kSvgmlUnset32 || v == kSvgmlInherit32 || (v & 0x0fff0000u))
            return quoll_create_number(0);
        return quoll_create_number((int16_t)(v & 0xffff));
    }
    case kScaleX:
    case kScaleY: {
        uint32_t v = svgml_u32(t, P == kScaleX ? 28 : 32);
        // Without a stored scale the answer is 1, which changes nothing; for translation and
        // rotation the neutral value is 0. A stored 0x00018000 is 98304 / 65536 = 1.5.
        if (v == kSvgmlUnset32 || v == kSvgmlInherit32) return quoll_create_number(1);
        return quoll_create_number((int32_t)v / 65536.0);
    }
    case kRotateAngle: {
        uint32_t v = svgml_u32(t, 12);
        if (v == kSvgmlUnset32 || v == kSvgmlInherit32) return quoll_create_number(0);
        return quoll_create_number((int32_t)v / 65536.0);
    }
    }
    return quoll_create_undefined();
}

// Builds the error for a number that the transform fields cannot hold, quoting the offending value
// in at most 63 bytes.
quoll_value_t prv_transform_range_error(quoll_value_t value) {
    char text[64];
    Ov_JsAPI_ToStringEllipsis(value, text, sizeof text, true);
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                 "Cannot set property to '%s'. Invalid value: %s", text,
                                 "Value out of range for the attribute");
}

// Setter for all the transform parts. It checks the group first, then the argument count and type,
// then the range, and writes only when all of them hold, so a refused value leaves the record as
// it was.
template <TransformPart P>
quoll_value_t prv_part_set(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    tOvJsSvgAssoc *assoc = nullptr;
    uint8_t *r = prv_group(self, &assoc);
    if (!r) return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "%s", kImproperTransform);
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_number(args[0])) return Ov_JsAPI_Error_ArgNotType("Number");
    double d = quoll_get_number_value(args[0]);
    // NaN is a number by type but has no place in these fields, so it gets the type error before
    // any range comparison is made.
    if (std::isnan(d)) return Ov_JsAPI_Error_ArgNotType("Number");
    // Translations are 16-bit pixel lengths and scales 16.16 numbers: a value they cannot hold
    // is refused rather than stored as its low bits.
    bool translate = P == kTranslateX || P == kTranslateY;
    bool scale = P == kScaleX || P == kScaleY;
    // Translations are compared after dropping the fraction, so 32767.9 passes and is stored as
    // 32767 while 32768 is refused. Scales must lie strictly between -32768 and just under 32768.
    // The last test catches an infinite angle, which no range above covers.
    if ((translate && !(std::trunc(d) >= INT16_MIN && std::trunc(d) <= INT16_MAX)) ||
        (scale && !(d * 65536.0 > (double)INT32_MIN && d * 65536.0 < (double)INT32_MAX)) ||
        !std::isfinite(d))
        return prv_transform_range_error(args[0]);
    uint8_t *t = r + kPosTransform;
    switch (P) {
    case kTranslateX:
    case kTranslateY:
        // The step through uint16_t keeps the upper half zero for negative lengths: -5 is stored
        // as 0x0000fffb. A sign-extended value would have bits 16 to 27 set, and the getter would
        // report it as 0.
        svgml_set_u32(t, P == kTranslateX ? 0 : 4, (uint32_t)(uint16_t)(int16_t)d);
        break;
    case kScaleX:
    case kScaleY:
        svgml_set_u32(t, P == kScaleX ? 28 : 32, (uint32_t)(int32_t)(d * 65536.0));
        break;
    case kRotateAngle: {
        // fmod keeps the sign of its first operand, so negative results are moved up by a full
        // turn: -90 is stored as 270 and 450 as 90. The reduction also keeps the 16.16 product far
        // inside 32 bits, since 360 * 65536 is 23592960.
        double angle = std::fmod(d, 360.0);
        if (angle < 0) angle += 360.0;
        svgml_set_u32(t, 12, (uint32_t)(int32_t)(angle * 65536.0));
        break;
    }
    }
    Ov_JsAPI_SvgAssoc_NotifyChanged(assoc);
    return quoll_create_undefined();
}

// Builds the transform with its three parts on first use, with the element as the constructor's
// single argument.
quoll_value_t prv_get_group_transform(const quoll_value_t, const quoll_value_t self,
                                      const quoll_value_t[], const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    quoll_value_t transform = Ov_JsAPI_ConstructRegistryClass("Transform", &self, 1);
    if (quoll_value_is_error(transform)) return transform;
    // Later reads find this own property and never come back to the getter.
    Ov_JsAPI_DefineReadOnly(self, "groupTransform", transform);
    return transform;
}

// ---- DOMRect, getBBox, textOverflowing

struct RectRecord {
    // Native data of a DOMRect. It is a snapshot taken by prv_get_bbox, so later changes to the
    // element do not show in a rectangle already handed out.
    int32_t x, y, width, height;
};

quoll_value_t prv_rect_ctor(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    // The numbers live in a heap record attached to the object under the rectangle tag. It is
    // zeroed so that a rectangle prv_get_bbox cannot fill still has defined contents.
    RectRecord *rect = (RectRecord *)Ov_Tolvaport_Malloc(sizeof(RectRecord));
    if (!rect) return Ov_JsAPI_Error_OutOfMemory("DOMRect");
    *rect = {};
    quoll_set_object_native_pointer(self, rect, &kOvJsSvgRectTag);
    return quoll_create_undefined();
}

enum RectField : uint32_t { kRx, kRy, kRw, kRh, kLeft, kTop, kRight, kBottom };

// Getter for the stored fields and the four derived edges. Objects without the tag or without a
// record give undefined.
template <RectField F>
quoll_value_t prv_rect_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    void *native = nullptr;
    if (!quoll_value_is_object(self) ||
        !quoll_get_object_native_pointer_checked(self, &native, &kOvJsSvgRectTag) || !native)
        return quoll_create_undefined();
    const RectRecord *r = (const RectRecord *)native;
    int64_t v = 0;
    switch (F) {
    case kRx:
        v = r->x;
        break;
    case kRy:
        v = r->y;
        break;
    case kRw:
        v = r->width;
        break;
    case kRh:
        v = r->height;
        break;
    case kLeft:
        // A negative extent moves the left or top edge instead of the right or bottom one: x = 10
        // with width = -4 gives left 6 and right 10. The sums are made in 64 bits so that adding
        // two large 32-bit values does not overflow.
        v = (int64_t)r->x + (r->width < 0 ? r->width : 0);
        break;
    case kTop:
        v = (int64_t)r->y + (r->height < 0 ? r->height : 0);
        break;
    case kRight:
        v = (int64_t)r->x + (r->width > 0 ? r->width : 0);
        break;
    case kBottom:
        v = (int64_t)r->y + (r->height > 0 ? r->height : 0);
        break;
    }
    // The test is made on the final 32-bit result, so it covers the derived edges as well as the
    // stored fields; the mark for "none" becomes undefined for the script.
    if ((int32_t)v == kSvgmlNone) return quoll_create_undefined();
    return quoll_create_number((double)(int32_t)v);
}

// Returns a new DOMRect with the element's bounds. The record is written in one go at the very
// end, so a failed calculation is logged and the script gets the rectangle with its fields still
// zero.
quoll_value_t prv_get_bbox(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    quoll_value_t holder = Ov_JsAPI_SvgDoc_ClassHolder();
    quoll_value_t constructor = Ov_JsAPI_GetNamed(holder, "DOMRect");
    quoll_release_value(holder);
    quoll_value_t rect = quoll_construct_object(constructor, nullptr, 0);
    quoll_release_value(constructor);
    if (quoll_value_is_error(rect)) return rect;
    void *native = nullptr;
    // The class comes from a property lookup, so the constructed object is checked for the tag
    // before its native data is treated as a RectRecord.
    if (!quoll_get_object_native_pointer_checked(rect, &native, &kOvJsSvgRectTag) || !native)
        return rect;
    RectRecord *r = (RectRecord *)native;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (compute_element_bounds(e.view, e.offset, &x, &y, &w, &h) != 0) {
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, "Failed to calculate element bounding box");
        return rect;
    }
    // For text elements, apps at API version 2.0.0 or above get a y corrected by the font metrics;
    // below that, and when no font family is found, the computed bounds are used unchanged.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0) &&
        element_code(e.record) == kElemText) {
        const char *family = get_font_family(e.view, e.offset);
        int32_t size = get_font_size(e.view, e.offset);
        int32_t flags = get_text_style_flags(e.view, e.offset);
        int32_t ascender = 0, descender = 0, line_height = 0;
        GravuInstance *instance = e.view->instance;
        if (family) {
            Ov_Gui_LattixFont_GetMetrics(get_graphics(instance), family, size, flags, &line_height,
                                         &ascender, &descender);
            // The line height may come with either sign, so its absolute value is added. With y =
            // 50, ascender = 20 and a line height of -24 the result is 50 - 20 + 24 = 54.
            y = y - ascender + (line_height < 0 ? -line_height : line_height);
        }
    }
    *r = {x, y, w, h};
    return rect;
}

// Lays the text out and compares how much of it fitted with its full length: 9 fitted out of 12
// means true. Text areas use the multi-line layout, other elements the single-line metrics.
quoll_value_t prv_text_overflowing(const quoll_value_t, const quoll_value_t self,
                                   const quoll_value_t[], const uint32_t) {
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) return Ov_JsAPI_SvgElement_Nonexistent();
    int32_t fitted = 0;
    if (element_code(e.record) == kElemTextArea) {
        // Laid out in the element's own box: the unset wrap width stands for its own width.
        int32_t line = 0, width = 0, height = 0;
        fitted =
            get_text_layout(e.view, e.offset, &line, &width, &height, (int32_t)kSvgmlUnset32, 0);
    } else {
        int32_t width = 0, advance = 0, offset = 0, size = 0;
        (void)get_text_metrics(e.view, e.offset, &width, &advance, &offset, &size, &fitted);
    }
    // The record is resolved again after the layout calls and not taken from e. If it is no longer
    // there, the answer is false.
    uint8_t *record = Ov_JsAPI_SvgAssoc_Resolve(e.assoc, nullptr);
    bool overflowing = record && fitted < text_length(record);
    e.assoc->scratch = overflowing ? 1 : 0;
    return quoll_create_boolean(overflowing);
}

} // namespace

// Turns a script value into the toolkit's colour form. It returns undefined on success, so callers
// need only test for an error, and *out is written on success alone. The view argument is not
// used.
quoll_value_t Ov_JsAPI_SvgColor_FromValue(svgml *, quoll_value_t value, uint32_t *out) {
    if (quoll_value_is_number(value)) {
        double d = quoll_get_number_value(value);
        // Numbers must fit 32 bits without a sign, from 0 to 4294967295 (0xffffffff); the parser
        // below is not reached with others.
        if (std::isnan(d) || d < 0 || d > 4294967295.0)
            return Ov_JsAPI_Error_SetInvalidValue(value, kColorText);
    } else if (!quoll_value_is_string(value)) {
        return Ov_JsAPI_Error_SetUnexpectedType(value, kColorType);
    }
    uint32_t argb = 0;
    if (!Ov_JsAPI_Color_FromValue(value, &argb))
        return Ov_JsAPI_Error_SetInvalidValue(value, kColorText);
    // The toolkit keeps colours as 0xAABBGGRR.
    *out = prv_swap_rb(argb);
    return quoll_create_undefined();
}

// Registers the classes that the style, gradient and groupTransform getters construct by name, so
// it has to run before a script reads one of those properties. The local reference to each class
// is released once its accessors are in place.
void Ov_JsAPI_SvgStyle_InitClasses() {
    quoll_value_t style = Ov_JsAPI_DefineRegistryClass("StyleConstructor", prv_noop);
    Ov_JsAPI_DefineAccessor(style, "display", prv_style_get<kDisplay>, prv_style_set<kDisplay>);
    Ov_JsAPI_DefineAccessor(style, "opacity", prv_style_get<kOpacity>, prv_style_set<kOpacity>);
    Ov_JsAPI_DefineAccessor(style, "fillOpacity", prv_style_get<kFillOpacity>,
                            prv_style_set<kFillOpacity>);
    Ov_JsAPI_DefineAccessor(style, "fill", prv_style_get<kFill>, prv_style_set<kFill>);
    Ov_JsAPI_DefineAccessor(style, "visibility", prv_style_get<kVisibility>,
                            prv_style_set<kVisibility>);
    Ov_JsAPI_DefineAccessor(style, "fontFamily", prv_style_get<kFontFamily>,
                            prv_style_set<kFontFamily>);
    Ov_JsAPI_DefineAccessor(style, "fontSize", prv_style_get<kFontSize>, prv_style_set<kFontSize>);
    Ov_JsAPI_DefineAccessor(style, "fontWeight", prv_style_get<kFontWeight>,
                            prv_style_set<kFontWeight>);
    Ov_JsAPI_DefineAccessor(style, "textDecoration", prv_style_get<kTextDecoration>,
                            prv_style_set<kTextDecoration>);
    // Below API version 5.1.0 the property is not defined at all, so scripts can detect its
    // absence.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0))
        Ov_JsAPI_DefineAccessor(style, "strokeWidth", prv_style_get<kStrokeWidth>,
                                prv_style_set<kStrokeWidth>);
    quoll_release_value(style);

    // The tag's address is a template argument of the accessors and therefore has to be a constant
    // expression.
    constexpr const quoll_object_native_info_t *kGrad = &kOvJsSvgGradientTag;
    quoll_value_t colors = Ov_JsAPI_DefineRegistryClass(kColorsClass, prv_noop);
    Ov_JsAPI_DefineAccessor(colors, "c1", prv_gradient_get<kCodeColor1, kGrad>,
                            prv_gradient_set<kCodeColor1, kGrad, true>);
    Ov_JsAPI_DefineAccessor(colors, "c2", prv_gradient_get<kCodeColor1 + 1, kGrad>,
                            prv_gradient_set<kCodeColor1 + 1, kGrad, true>);
    Ov_JsAPI_DefineAccessor(colors, "c3", prv_gradient_get<kCodeColor1 + 2, kGrad>,
                            prv_gradient_set<kCodeColor1 + 2, kGrad, true>);
    Ov_JsAPI_DefineAccessor(colors, "c4", prv_gradient_get<kCodeColor1 + 3, kGrad>,
                            prv_gradient_set<kCodeColor1 + 3, kGrad, true>);
    quoll_release_value(colors);
    quoll_value_t opacity = Ov_JsAPI_DefineRegistryClass(kOpacityClass, prv_noop);
    Ov_JsAPI_DefineAccessor(opacity, "o1", prv_gradient_get<kCodeOpacity1, kGrad>,
                            prv_opacity_set<kCodeOpacity1>);
    Ov_JsAPI_DefineAccessor(opacity, "o2", prv_gradient_get<kCodeOpacity1 + 1, kGrad>,
                            prv_opacity_set<kCodeOpacity1 + 1>);
    Ov_JsAPI_DefineAccessor(opacity, "o3", prv_gradient_get<kCodeOpacity1 + 2, kGrad>,
                            prv_opacity_set<kCodeOpacity1 + 2>);
    Ov_JsAPI_DefineAccessor(opacity, "o4", prv_gradient_get<kCodeOpacity1 + 3, kGrad>,
                            prv_opacity_set<kCodeOpacity1 + 3>);
    quoll_release_value(opacity);
    quoll_value_t gradient = Ov_JsAPI_DefineRegistryClass("GradientConstructor", prv_noop);
    Ov_JsAPI_DefineAccessor(gradient, "type", prv_gradient_type_get, prv_gradient_type_set);
    Ov_JsAPI_DefineAccessor(gradient, "x1", prv_gradient_get<kCodeGradientX1, kGrad>,
                            prv_gradient_set<kCodeGradientX1, kGrad, false>);
    Ov_JsAPI_DefineAccessor(gradient, "y1", prv_gradient_get<kCodeGradientY1, kGrad>,
                            prv_gradient_set<kCodeGradientY1, kGrad, false>);
    Ov_JsAPI_DefineAccessor(gradient, "x2", prv_gradient_get<kCodeGradientX2, kGrad>,
                            prv_gradient_set<kCodeGradientX2, kGrad, false>);
    Ov_JsAPI_DefineAccessor(gradient, "y2", prv_gradient_get<kCodeGradientY2, kGrad>,
                            prv_gradient_set<kCodeGradientY2, kGrad, false>);
    // A null setter makes these two read-only as properties; the stops are changed through the
    // objects they return.
    Ov_JsAPI_DefineAccessor(gradient, "colors", prv_gradient_part<kColorsClass>, nullptr);
    Ov_JsAPI_DefineAccessor(gradient, "opacity", prv_gradient_part<kOpacityClass>, nullptr);
    quoll_release_value(gradient);

    quoll_release_value(Ov_JsAPI_DefineRegistryClass("Transform", prv_transform_ctor));
    quoll_value_t translate = Ov_JsAPI_DefineRegistryClass("Translate", prv_part_ctor);
    Ov_JsAPI_DefineAccessor(translate, "x", prv_part_get<kTranslateX>, prv_part_set<kTranslateX>);
    Ov_JsAPI_DefineAccessor(translate, "y", prv_part_get<kTranslateY>, prv_part_set<kTranslateY>);
    quoll_release_value(translate);
    quoll_value_t scale = Ov_JsAPI_DefineRegistryClass("Scale", prv_part_ctor);
    Ov_JsAPI_DefineAccessor(scale, "x", prv_part_get<kScaleX>, prv_part_set<kScaleX>);
    Ov_JsAPI_DefineAccessor(scale, "y", prv_part_get<kScaleY>, prv_part_set<kScaleY>);
    quoll_release_value(scale);
    quoll_value_t rotate = Ov_JsAPI_DefineRegistryClass("Rotate", prv_part_ctor);
    Ov_JsAPI_DefineAccessor(rotate, "angle", prv_part_get<kRotateAngle>,
                            prv_part_set<kRotateAngle>);
    quoll_release_value(rotate);
}

// Defines the class on the holder it is given and returns it without releasing it, so the
// reference passes to the caller. prv_get_bbox looks the name "DOMRect" up on the holder from
// Ov_JsAPI_SvgDoc_ClassHolder, so the class must be found there.
quoll_value_t Ov_JsAPI_SvgStyle_InitDomRect(quoll_value_t class_holder) {
    quoll_value_t rect = Ov_JsAPI_DefineClass(class_holder, "DOMRect", prv_rect_ctor);
    Ov_JsAPI_DefineAccessor(rect, "x", prv_rect_get<kRx>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "y", prv_rect_get<kRy>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "width", prv_rect_get<kRw>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "height", prv_rect_get<kRh>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "left", prv_rect_get<kLeft>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "top", prv_rect_get<kTop>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "right", prv_rect_get<kRight>, nullptr);
    Ov_JsAPI_DefineAccessor(rect, "bottom", prv_rect_get<kBottom>, nullptr);
    return rect;
}

void Ov_JsAPI_SvgStyle_DefineStyle(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "style", prv_get_style, nullptr);
}

void Ov_JsAPI_SvgStyle_DefineGradient(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "gradient", prv_get_gradient, nullptr);
}

void Ov_JsAPI_SvgStyle_DefineBBox(quoll_value_t prototype) {
    Ov_JsAPI_Svg_DefineMethod(prototype, "getBBox", prv_get_bbox);
}

// The accessor on the prototype serves only the first read for an element: prv_get_group_transform
// then puts an own property of the same name in front of it.
void Ov_JsAPI_SvgStyle_DefineGroupTransform(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "groupTransform", prv_get_group_transform, nullptr);
}

void Ov_JsAPI_SvgStyle_DefineTextOverflowing(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "textOverflowing", prv_text_overflowing, nullptr);
}

// Button widget classes: ComboButton with show, hide, enable and disable, SquareButton and
// ToggleButton, driven otherwise through the widget properties they inherit.
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "sysapps/widgets/system_widgets.h"

namespace {

// Defines three button classes, each built on a given prototype and put on the holder the caller
// passes. ComboButton adds four methods, all instances of the template prv_combo, which resolves
// `this` to a view and an element, calls the native widget and then asks for a redraw. The other
// two classes add no methods here. SquareButton has to be set up before ToggleButton, which looks
// up its prototype by class name.
constexpr const char *kShowHideWarning = "ComboButtonShowHideOptions NYI";
constexpr const char *kEnableWarning = "ComboButtonEnableDisableOptions NYI";

enum ComboCall : uint32_t { kShow, kHide, kEnable, kDisable };

template <ComboCall C>
quoll_value_t prv_combo(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                        const uint32_t count) {
    // Arguments are never read: passing one logs a warning and the call still takes effect. C is a
    // compile-time constant, so show and hide share one text, enable and disable the other.
    if (count > 0)
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn,
                                      C == kShow || C == kHide ? kShowHideWarning : kEnableWarning);
    OvJsSvgThis e;
    // Both checks come before any widget call, so a method borrowed for another object, as in
    // show.call({}), ends in a TypeError and changes nothing.
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e) || !Ov_JsAPI_SvgWidget_IsInstance(self, "ComboButton"))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Illegal invocation");
    // An offset of kSvgmlNone is passed to the widget as element 0.
    int32_t element = e.offset == kSvgmlNone ? 0 : e.offset;
    switch (C) {
    case kShow:
        (void)ComboButtonWidget_SetVisible(e.view, element, 1, 0);
        break;
    case kHide:
        (void)ComboButtonWidget_SetVisible(e.view, element, 0, 0);
        break;
    case kEnable:
        (void)ComboButtonWidget_SetEnabled(e.view, element, 1);
        break;
    case kDisable:
        (void)ComboButtonWidget_SetEnabled(e.view, element, 0);
        break;
    }
    // Reached by all four methods whatever the widget call returned, as its result is dropped.
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

} // namespace

void Ov_JsAPI_SvgButtons_InitComboButton(quoll_value_t container_prototype, quoll_value_t holder) {
    quoll_value_t prototype =
        Ov_JsAPI_Svg_DefineClass(holder, "ComboButton", container_prototype, nullptr);
    Ov_JsAPI_Svg_DefineMethod(prototype, "show", prv_combo<kShow>);
    Ov_JsAPI_Svg_DefineMethod(prototype, "hide", prv_combo<kHide>);
    Ov_JsAPI_Svg_DefineMethod(prototype, "enable", prv_combo<kEnable>);
    Ov_JsAPI_Svg_DefineMethod(prototype, "disable", prv_combo<kDisable>);
    quoll_release_value(prototype);
}

void Ov_JsAPI_SvgButtons_InitSquareButton(quoll_value_t container_prototype, quoll_value_t holder) {
    quoll_release_value(
        Ov_JsAPI_Svg_DefineClass(holder, "SquareButton", container_prototype, nullptr));
}

void Ov_JsAPI_SvgButtons_InitToggleButton(quoll_value_t, quoll_value_t holder) {
    // The toggle inherits from the square button's prototype as the holder has it.
    quoll_value_t square = Ov_JsAPI_Svg_ClassPrototype("SquareButton");
    quoll_release_value(Ov_JsAPI_Svg_DefineClass(holder, "ToggleButton", square, nullptr));
    quoll_release_value(square);
}

// Widget properties of use elements: text, image, value, mode and state through the widget
// events of the element's widget handler, and the deprecated highlight.
#include <cstring>

#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"

namespace {

constexpr int32_t kWidgetTextSize = 96;

struct StateName {
    const char *name;
    int32_t code;
};

constexpr StateName kStates[] = {
    {"selected", kEvSelect},       {"unselected", kEvUnselect},
    {"highlighted", kEvHighlight}, {"unhighlighted", kEvUnhighlight},
    {"expanded", kEvExpand},       {"collapsed", kEvCollapse},
    {"enabled", kEvEnable},        {"disabled", kEvDisable},
};

int32_t prv_element(const OvJsSvgThis &e) {
    return e.offset == kSvgmlNone ? 0 : e.offset;
}

#define USE_THIS(name)                                                                             \
    OvJsSvgThis name;                                                                              \
    if (!Ov_JsAPI_Svg_ResolveValue(self, &name)) return Ov_JsAPI_SvgElement_Nonexistent()

quoll_value_t prv_get_text(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    USE_THIS(e);
    char buffer[kWidgetTextSize] = "";
    int32_t length = 0;
    (void)gravuGetWidgetText(e.view, prv_element(e), kWidgetTextSize, &length, buffer);
    buffer[kWidgetTextSize - 1] = '\0';
    return Ov_JsAPI_String(buffer);
}

quoll_value_t prv_get_image(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    USE_THIS(e);
    char buffer[kWidgetTextSize] = "";
    (void)gravuGetWidgetImage(e.view, prv_element(e), kWidgetTextSize, buffer);
    buffer[kWidgetTextSize - 1] = '\0';
    return Ov_JsAPI_String(buffer);
}

quoll_value_t prv_get_value(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    USE_THIS(e);
    int32_t value = kSvgmlNone;
    (void)gravuGetWidgetValue(e.view, prv_element(e), &value);
    if (value == kSvgmlNone) return quoll_create_undefined();
    return quoll_create_number(value);
}

quoll_value_t prv_get_mode(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                           const uint32_t) {
    USE_THIS(e);
    int32_t mode = kSvgmlNone;
    (void)gravuGetWidgetMode(e.view, prv_element(e), &mode);
    return quoll_create_number(mode);
}

// Converts, resolves `this`, applies and asks for a redraw; the widget handler keeps its own
// drawing state, so no textures are released here.
quoll_value_t prv_set(quoll_value_t self, const quoll_value_t args[], uint32_t count, bool text,
                      int (*apply)(svgml *, int32_t, const char *, int32_t)) {
    char *string = nullptr;
    int32_t number = 0;
    const tOvJsArgSpec arg = text ? tOvJsArgSpec{&string, kOvJsArgStringAlloc, 0, {}}
                                  : tOvJsArgSpec{&number, kOvJsArgI32, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, kOvJsBindSetter);
    if (quoll_value_is_error(bound)) return bound;
    OvJsSvgThis e;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &e)) {
        Ov_Tolvaport_Free(string);
        return Ov_JsAPI_SvgElement_Nonexistent();
    }
    (void)apply(e.view, prv_element(e), string, number);
    Ov_Tolvaport_Free(string);
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

int prv_apply_text(svgml *view, int32_t element, const char *text, int32_t) {
    return gravuSetWidgetText(view, element, kSvgmlNone, text);
}
int prv_apply_image(svgml *view, int32_t element, const char *text, int32_t) {
    return gravuSetWidgetImage(view, element, text);
}
int prv_apply_value(svgml *view, int32_t element, const char *, int32_t value) {
    return gravuSetWidgetValue(view, element, value, 0);
}
int prv_apply_mode(svgml *view, int32_t element, const char *, int32_t value) {
    return gravuSetWidgetMode(view, element, value, 0);
}

quoll_value_t prv_set_text(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    return prv_set(self, args, count, true, prv_apply_text);
}
quoll_value_t prv_set_image(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    return prv_set(self, args, count, true, prv_apply_image);
}
quoll_value_t prv_set_value(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    return prv_set(self, args, count, false, prv_apply_value);
}
quoll_value_t prv_set_mode(const quoll_value_t, const quoll_value_t self,
                           const quoll_value_t args[], const uint32_t count) {
    return prv_set(self, args, count, false, prv_apply_mode);
}

quoll_value_t prv_get_state(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    USE_THIS(e);
    for (const StateName &state : kStates)
        if (state.code == e.assoc->scratch) return Ov_JsAPI_String(state.name);
    return quoll_create_undefined();
}

quoll_value_t prv_set_state(const quoll_value_t, const quoll_value_t self,
                            const quoll_value_t args[], const uint32_t count) {
    USE_THIS(e);
    if (count == 0 || !quoll_value_is_string(args[0])) return quoll_create_undefined();
    char text[16];
    Ov_JsAPI_ToStringEllipsis(args[0], text, sizeof text, false);
    for (const StateName &state : kStates) {
        if (strcmp(state.name, text) == 0) {
            (void)gravuSetWidgetState(e.view, prv_element(e), state.code, 0);
            Ov_JsAPI_Svg_Invalidate();
        }
    }
    return quoll_create_undefined();
}

quoll_value_t prv_get_highlight(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                const uint32_t) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Not implemented");
}

quoll_value_t prv_set_highlight(const quoll_value_t, const quoll_value_t self,
                                const quoll_value_t args[], const uint32_t count) {
    USE_THIS(e);
    Ov_JsAPI_Deprecated(".highlight = true", ".state('highlight')", "1.1 BETA3");
    bool on = count > 0 && quoll_value_to_boolean(args[0]);
    (void)gravuSetWidgetState(e.view, prv_element(e), on ? kEvHighlight : kEvUnhighlight, 0);
    Ov_JsAPI_Svg_Invalidate();
    return quoll_create_undefined();
}

} // namespace

void Ov_JsAPI_SvgUseWidget_Define(quoll_value_t prototype) {
    Ov_JsAPI_DefineAccessor(prototype, "text", prv_get_text, prv_set_text);
    Ov_JsAPI_DefineAccessor(prototype, "image", prv_get_image, prv_set_image);
    Ov_JsAPI_DefineAccessor(prototype, "value", prv_get_value, prv_set_value);
    Ov_JsAPI_DefineAccessor(prototype, "mode", prv_get_mode, prv_set_mode);
    Ov_JsAPI_DefineAccessor(prototype, "state", prv_get_state, prv_set_state);
    Ov_JsAPI_DefineAccessor(prototype, "highlight", prv_get_highlight, prv_set_highlight);
}

// Toolkit events to JavaScript: event objects by category, delivery to an element's listeners
// and on<type> handler, the element event callback of the toolkit, and Element.sendEvent.
#include "js/runtime/ov_jsapi_svgevents_private.h"

#include <cmath>
#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_document_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

struct EventRow {
    int32_t code;
    const char *type;
    const char *handler;
    uint32_t category;
};

constexpr EventRow kEvents[] = {
    {kEvKeyDown, "keydown", "onkeydown", kOvJsSvgEventKey},
    {kEvKeyUp, "keyup", "onkeyup", kOvJsSvgEventKey},
    {kEvKeyPress, "keypress", "onkeypress", kOvJsSvgEventKey},
    {kEvMouseMove, "mousemove", "onmousemove", kOvJsSvgEventPointer},
    {kEvMouseDown, "mousedown", "onmousedown", kOvJsSvgEventPointer},
    {kEvMouseUp, "mouseup", "onmouseup", kOvJsSvgEventPointer},
    {kEvMouseOver, "mouseover", "onmouseover", kOvJsSvgEventPointer},
    {kEvMouseOut, "mouseout", "onmouseout", kOvJsSvgEventPointer},
    {kEvClick, "click", "onclick", kOvJsSvgEventPointer},
    {kEvActivate, "activate", "onactivate", kOvJsSvgEventPointer},
    {kEvSelect, "select", "onselect", kOvJsSvgEventState},
    {kEvUnselect, "unselect", "onunselect", kOvJsSvgEventState},
    {kEvHighlight, "highlight", "onhighlight", kOvJsSvgEventState},
    {kEvUnhighlight, "unhighlight", "onunhighlight", kOvJsSvgEventState},
    {kEvExpand, "expand", "onexpand", kOvJsSvgEventState},
    {kEvCollapse, "collapse", "oncollapse", kOvJsSvgEventState},
    {kEvEnable, "enable", "onenable", kOvJsSvgEventState},
    {kEvDisable, "disable", "ondisable", kOvJsSvgEventState},
    {kEvForward, "listforward", "onlistforward", kOvJsSvgEventList},
    {kEvBackward, "listbackward", "onlistbackward", kOvJsSvgEventList},
    {kEvPreload, "beforeload", "onbeforeload", kOvJsSvgEventPlain},
    {kEvLoad, "load", "onload", kOvJsSvgEventPlain},
    {kEvUnload, "unload", "onunload", kOvJsSvgEventPlain},
    {kEvReload, "reload", "onreload", kOvJsSvgEventPlain},
    {kEvAnimationStart, "animationstart", "onanimationstart", kOvJsSvgEventPlain},
    {kEvAnimationEnd, "animationend", "onanimationend", kOvJsSvgEventPlain},
    {kEvAnimationIteration, "animationiteration", "onanimationiteration", kOvJsSvgEventPlain},
};

// The types replaceSync drops from the document, in the order it drops them.
constexpr int32_t kClearedCodes[kOvJsSvgClearedEventCount] = {kEvClick,
                                                              kEvActivate,
                                                              kEvMouseUp,
                                                              kEvMouseDown,
                                                              kEvMouseMove,
                                                              kEvMouseOver,
                                                              kEvMouseOut,
                                                              kEvKeyDown,
                                                              kEvKeyUp,
                                                              kEvKeyPress,
                                                              kEvPreload,
                                                              kEvLoad,
                                                              kEvReload,
                                                              kEvUnload,
                                                              kEvAnimationStart,
                                                              kEvAnimationEnd,
                                                              kEvAnimationIteration,
                                                              kEvForward,
                                                              kEvBackward};

// Key names of the watch's buttons; the modifier bits are not part of the key.
constexpr int32_t kKeyModifiers = 0x7000;
// The toolkit reports a key that matched an element's shortcut with this key code.
constexpr int32_t kShortcutMarker = 32;
// Custom handler names: "on" and a type of at most 14 bytes.
constexpr size_t kHandlerName = 17;
constexpr size_t kCustomTypeMax = 14;
constexpr size_t kTypeText = 64;

const EventRow *prv_row(int32_t code) {
    for (const EventRow &row : kEvents)
        if (row.code == code) return &row;
    return nullptr;
}

// The code whose names an event carries: the state of a set-state event.
int32_t prv_named_code(int32_t code, int64_t state) {
    return code == kEvSetState ? (int32_t)state : code;
}

const char *prv_key_name(int64_t key) {
    switch ((int32_t)key & ~kKeyModifiers) {
    case kKeyCancel:
        return "back";
    case kOvGuiGlueKeyDown:
        return "down";
    case kOvGuiGlueKeyUp:
        return "up";
    default:
        return nullptr;
    }
}

int32_t prv_key_code(const char *name) {
    if (strcmp(name, "up") == 0) return kOvGuiGlueKeyUp;
    if (strcmp(name, "down") == 0) return kOvGuiGlueKeyDown;
    if (strcmp(name, "back") == 0) return kKeyCancel;
    return 0;
}

void prv_set_number(quoll_value_t object, const char *name, double value) {
    quoll_value_t number = quoll_create_number(value);
    Ov_JsAPI_SetNamed(object, name, number);
    quoll_release_value(number);
}

void prv_set_type(quoll_value_t object, const char *type) {
    quoll_value_t text = Ov_JsAPI_String(type);
    Ov_JsAPI_SetNamed(object, "type", text);
    quoll_release_value(text);
}

// The offset of an element argument of a toolkit callback (a handle when the instance passes
// handles).
int32_t prv_offset(svgml *view, int32_t element) {
    if (element < 0 || !view) return element;
    if (test_instance_flag(view->instance, kGravuFlagEventHandles))
        return get_handle_element_offset(view, (GravuHandle)element);
    return element == 0 ? kSvgmlNone : element;
}

// Delivers an event that the app made itself to the target's listeners and its on<type>.
void prv_deliver_custom(quoll_value_t target, quoll_value_t event, const char *type) {
    char handler[kHandlerName] = "on";
    memcpy(handler + 2, type, strlen(type) + 1);
    quoll_value_t listeners = Ov_JsAPI_Events_GetListeners(target, type);
    quoll_value_t handler_value = Ov_JsAPI_GetNamed(target, handler);
    Ov_JsAPI_SvgEvents_Deliver(target, 0, 0, event, 0, handler_value, listeners);
    quoll_release_value(handler_value);
    quoll_release_value(listeners);
}

} // namespace

uint32_t Ov_JsAPI_SvgEvents_Category(int32_t code) {
    if (code == kEvSetState) return kOvJsSvgEventState;
    const EventRow *row = prv_row(code);
    return row ? row->category : kOvJsSvgEventNone;
}

const char *Ov_JsAPI_SvgEvents_Name(int32_t code, int64_t state, bool handler) {
    int32_t named = prv_named_code(code, state);
    if (code == kEvSetState && (named < kEvSelect || named > kEvDisable)) return nullptr;
    const EventRow *row = prv_row(named);
    if (!row) return nullptr;
    return handler ? row->handler : row->type;
}

int32_t Ov_JsAPI_SvgEvents_CodeOf(const char *type) {
    for (const EventRow &row : kEvents)
        if (strcmp(row.type, type) == 0) return row.code;
    return 0;
}

quoll_value_t Ov_JsAPI_SvgEvents_Create(quoll_value_t target, int32_t code, int64_t a1, int64_t a2,
                                        int64_t a3, uint32_t *out_type, quoll_value_t *out_handler,
                                        quoll_value_t *out_listeners) {
    *out_type = 0;
    *out_handler = quoll_create_undefined();
    *out_listeners = quoll_create_undefined();
    uint32_t category = Ov_JsAPI_SvgEvents_Category(code);
    const char *type = Ov_JsAPI_SvgEvents_Name(code, a3, false);
    const char *handler = Ov_JsAPI_SvgEvents_Name(code, a3, true);
    if (category == kOvJsSvgEventNone || !type) return quoll_create_undefined();
    *out_handler = Ov_JsAPI_GetNamed(target, handler);
    *out_listeners = Ov_JsAPI_Events_GetListeners(target, type);
    bool has_listeners =
        quoll_value_is_array(*out_listeners) && quoll_get_array_length(*out_listeners) > 0;
    if (!has_listeners && !quoll_value_is_function(*out_handler)) return quoll_create_undefined();
    quoll_value_t event;
    if (category == kOvJsSvgEventKey) {
        event = Ov_JsAPI_SvgDoc_CreateKeyboardEvent();
        if (quoll_value_is_error(event)) {
            quoll_release_value(event);
            event = quoll_create_object();
        }
        const char *key = prv_key_name(a1);
        if (key) {
            quoll_value_t text = Ov_JsAPI_String(key);
            Ov_JsAPI_SetNamed(event, "key", text);
            quoll_release_value(text);
        }
    } else {
        event = quoll_create_object();
        if (category == kOvJsSvgEventPointer) {
            prv_set_number(event, "screenX", (double)(int32_t)a1);
            prv_set_number(event, "screenY", (double)(int32_t)a2);
        }
    }
    prv_set_type(event, type);
    *out_type = (uint32_t)prv_named_code(code, a3);
    return event;
}

void Ov_JsAPI_SvgEvents_Deliver(quoll_value_t target, int32_t, int64_t, quoll_value_t event,
                                uint32_t, quoll_value_t handler, quoll_value_t listeners) {
    Ov_JsAPI_Events_CallListeners(target, listeners, event);
    if (quoll_value_is_function(handler)) Ov_JsAPI_Call(handler, target, &event, 1);
}

void Ov_JsAPI_SvgEvents_Dispatch(svgml *view, int32_t element, int32_t code, int64_t a1, int64_t a2,
                                 int64_t a3) {
    uint32_t category = Ov_JsAPI_SvgEvents_Category(code);
    // Views load before the app's context exists (and stay when its launch was refused).
    if (!Ov_JsAPI_IsInitialized()) return;
    if (category == kOvJsSvgEventNone || element == kEvSystem) return;
    if (category == kOvJsSvgEventList && !Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        return;
    if (!ev_record(view, element)) return;
    tOvJsSvgAssoc *assoc = Ov_JsAPI_SvgAssoc_Find(view, element);
    if (!assoc &&
        !(code == kEvPreload && Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_2_0)))
        return;
    // The state a widget reports is kept for its `state` property (widgets are use elements,
    // or svg containers with a widget type).
    if (code == kEvSetState && assoc &&
        (ev_code(view, element) == kElemUse || ev_code(view, element) == kElemSvg))
        assoc->scratch = a3;
    if (category == kOvJsSvgEventList) {
        quoll_value_t event = Ov_JsAPI_SvgWidget_ListEvent(assoc, code, a1, a2, a3);
        if (quoll_value_is_object(event)) {
            quoll_value_t object = quoll_acquire_value(assoc->object);
            quoll_value_t type = Ov_JsAPI_GetNamed(event, "type");
            char text[kTypeText];
            Ov_JsAPI_ToStringEllipsis(type, text, sizeof text, false);
            quoll_release_value(type);
            quoll_value_t listeners = Ov_JsAPI_Events_GetListeners(object, text);
            const char *handler_name = Ov_JsAPI_SvgEvents_Name(code, a3, true);
            quoll_value_t handler =
                handler_name ? Ov_JsAPI_GetNamed(object, handler_name) : quoll_create_undefined();
            Ov_JsAPI_SvgEvents_Deliver(object, code, a3, event, (uint32_t)code, handler, listeners);
            quoll_release_value(handler);
            quoll_release_value(listeners);
            quoll_release_value(object);
        }
        quoll_release_value(event);
        return;
    }
    quoll_value_t target =
        code == kEvPreload ? Ov_JsAPI_SvgDoc_Object() : quoll_acquire_value(assoc->object);
    if (quoll_value_is_object(target)) {
        uint32_t type = 0;
        quoll_value_t handler = 0, listeners = 0;
        quoll_value_t event =
            Ov_JsAPI_SvgEvents_Create(target, code, a1, a2, a3, &type, &handler, &listeners);
        if (!quoll_value_is_undefined(event))
            Ov_JsAPI_SvgEvents_Deliver(target, code, a3, event, type, handler, listeners);
        quoll_release_value(event);
        quoll_release_value(handler);
        quoll_release_value(listeners);
    }
    quoll_release_value(target);
}

int Ov_JsAPI_SvgEvents_ElementCallback(svgml *view, int32_t source, int32_t element, int64_t,
                                       int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!Ov_JsAPI_IsInitialized()) return 0;
    code = (int16_t)code;
    source = prv_offset(view, source);
    element = prv_offset(view, element);
    int32_t target = element == kEvApplication ? source : element;
    bool shortcut =
        (code == kEvKeyUp || code == kEvKeyPress || code == kEvKeyDown) && a1 == kShortcutMarker;
    if (shortcut) {
        int32_t at = target == 0 ? kSvgmlNone : target;
        if (!ev_in_view(view, at)) {
            Ov_Gui_Glue_ReportError(kGravuInvalid, 0);
            return 0;
        }
        const uint8_t *record = ev_record(view, at);
        int32_t key = record && code_has(element_code(record), kGroupBitInteraction)
                          ? svgml_u16(record, kPosShortcut)
                          : 0x8000;
        (void)Ov_JsAPI_SvgDoc_DispatchKey(key, code);
        return 0;
    }
    if (code == kEvActivate && Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0)) {
        Ov_JsAPI_SvgEvents_Dispatch(view, source, code, a1, a2, a3);
        return 0;
    }
    if (code == kEvMouseUp) return 0;
    if (code == kEvClick || (code == kEvLongPress && a3 == kPhaseLongRelease))
        Ov_JsAPI_SvgEvents_Dispatch(view, target, kEvMouseUp, a1, a2, a3);
    Ov_JsAPI_SvgEvents_Dispatch(view, target, code, a1, a2, a3);
    return 0;
}

void Ov_JsAPI_SvgEvents_ClearDocument(quoll_value_t document, quoll_value_t *saved_listeners,
                                      quoll_value_t *saved_handlers) {
    quoll_value_t null_value = quoll_create_null();
    for (uint32_t i = 0; i < kOvJsSvgClearedEventCount; i++) {
        const EventRow *row = prv_row(kClearedCodes[i]);
        saved_listeners[i] = quoll_create_undefined();
        saved_handlers[i] = quoll_create_undefined();
        if (!row || !quoll_value_is_object(document)) continue;
        quoll_value_t listeners = Ov_JsAPI_Events_GetListeners(document, row->type);
        if (quoll_value_is_array(listeners)) {
            // A copy of the list is kept before the list itself is emptied.
            quoll_value_t slice = Ov_JsAPI_GetNamed(listeners, "slice");
            quoll_value_t copy = quoll_call_function(slice, listeners, nullptr, 0);
            quoll_release_value(slice);
            if (quoll_value_is_array(copy))
                saved_listeners[i] = copy;
            else
                quoll_release_value(copy);
            Ov_JsAPI_ArraySplice(listeners, 0, quoll_get_array_length(listeners));
        }
        quoll_release_value(listeners);
        saved_handlers[i] = Ov_JsAPI_GetNamed(document, row->handler);
        Ov_JsAPI_SetNamed(document, row->handler, null_value);
    }
}

void Ov_JsAPI_SvgEvents_RestoreDocument(quoll_value_t document, quoll_value_t *saved_listeners,
                                        quoll_value_t *saved_handlers) {
    for (uint32_t i = 0; i < kOvJsSvgClearedEventCount; i++) {
        const EventRow *row = prv_row(kClearedCodes[i]);
        if (row && quoll_value_is_object(document)) {
            quoll_value_t listeners = Ov_JsAPI_Events_GetListeners(document, row->type);
            if (quoll_value_is_array(listeners) && quoll_value_is_array(saved_listeners[i])) {
                uint32_t length = quoll_get_array_length(saved_listeners[i]);
                uint32_t at = quoll_get_array_length(listeners);
                for (uint32_t n = 0; n < length; n++) {
                    quoll_value_t entry = quoll_get_property_by_index(saved_listeners[i], n);
                    quoll_release_value(quoll_set_property_by_index(listeners, at + n, entry));
                    quoll_release_value(entry);
                }
            }
            quoll_release_value(listeners);
            Ov_JsAPI_SetNamed(document, row->handler, saved_handlers[i]);
        }
    }
    Ov_JsAPI_SvgEvents_ReleaseSaved(saved_listeners, saved_handlers);
}

void Ov_JsAPI_SvgEvents_ReleaseSaved(quoll_value_t *saved_listeners,
                                     quoll_value_t *saved_handlers) {
    for (uint32_t i = 0; i < kOvJsSvgClearedEventCount; i++) {
        quoll_release_value(saved_listeners[i]);
        quoll_release_value(saved_handlers[i]);
        saved_listeners[i] = saved_handlers[i] = quoll_create_undefined();
    }
}

quoll_value_t Ov_JsAPI_SvgEvents_SendEvent(const quoll_value_t, const quoll_value_t self,
                                           const quoll_value_t args[], const uint32_t count) {
    OvJsSvgThis element;
    if (!Ov_JsAPI_Svg_ResolveValue(self, &element)) return Ov_JsAPI_SvgElement_Nonexistent();
    if (count == 0) return Ov_JsAPI_Error_NotEnoughArguments();
    quoll_value_t event = args[0];
    quoll_value_t type =
        quoll_value_is_object(event) ? Ov_JsAPI_GetNamed(event, "type") : quoll_create_undefined();
    if (!quoll_value_is_string(type)) {
        quoll_release_value(type);
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Event type field is not a string");
    }
    char text[kTypeText];
    Ov_JsAPI_ToStringEllipsis(type, text, sizeof text, false);
    quoll_release_value(type);
    int32_t code = Ov_JsAPI_SvgEvents_CodeOf(text);
    int64_t a1 = 0, a2 = 0, a3 = 0;
    switch (Ov_JsAPI_SvgEvents_Category(code)) {
    case kOvJsSvgEventKey: {
        quoll_value_t key = Ov_JsAPI_GetNamed(event, "key");
        bool ok = quoll_value_is_string(key);
        char name[16] = "";
        if (ok) Ov_JsAPI_ToStringEllipsis(key, name, sizeof name, false);
        quoll_release_value(key);
        if (!ok) return Ov_JsAPI_Error_ArgInvalidAt(0, "Event key is not a string");
        a1 = prv_key_code(name);
        break;
    }
    case kOvJsSvgEventState:
        a3 = code;
        code = kEvSetState;
        break;
    case kOvJsSvgEventPointer: {
        quoll_value_t x = Ov_JsAPI_GetNamed(event, "screenX");
        quoll_value_t y = Ov_JsAPI_GetNamed(event, "screenY");
        bool x_ok = quoll_value_is_number(x), y_ok = quoll_value_is_number(y);
        if (x_ok) a1 = (int64_t)std::round(quoll_get_number_value(x));
        if (y_ok) a2 = (int64_t)std::round(quoll_get_number_value(y));
        quoll_release_value(x);
        quoll_release_value(y);
        if (!x_ok) return Ov_JsAPI_Error_ArgInvalidAt(0, "Event screenX field is not a number");
        if (!y_ok) return Ov_JsAPI_Error_ArgInvalidAt(0, "Event screenY field is not a number");
        a3 = (int64_t)(int32_t)0x80000000;
        break;
    }
    default:
        break;
    }
    if (code != 0) {
        // The toolkit hands it to the app's view callback for this element (only when the
        // element has an id and its view is active), which delivers it to the listeners.
        (void)send_event(element.view, element.offset, kEvApplication,
                         svgml_time_ms(element.view->instance), code, (intptr_t)a1, (intptr_t)a2,
                         (intptr_t)a3);
        return quoll_create_undefined();
    }
    if (!quoll_value_is_object(event)) return Ov_JsAPI_Error_ArgNotTypeAt(0, "object");
    // A type whose handler name does not fit is refused, rather than calling a plain "on".
    if (strlen(text) > kCustomTypeMax)
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Event type field is too long");
    quoll_value_t object = quoll_acquire_value(element.assoc->object);
    prv_deliver_custom(object, event, text);
    quoll_release_value(object);
    return quoll_create_undefined();
}

// The document object of a JavaScript app: element queries over its views, view replacement,
// the view path, the view-wide key, load and unload events and the back navigation.
#include "js/runtime/ov_jsapi_document_private.h"

#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_element_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_svgevents_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "vos/ov_assert.h"

namespace {

// The three values are references this module owns and Ov_JsAPI_SvgDoc_Deinit releases. The two
// flags exist because event handlers run script that can call back into this module while
// Ov_JsAPI_SvgDoc_GoBack or Ov_JsAPI_SvgDoc_DispatchPlain is still at work.
struct DocState {
    quoll_value_t document;  // undefined until first asked for
    quoll_value_t prototype; // also the class holder of the element classes
    quoll_value_t location;  // owned cache, undefined until first read
    // Cleared by Ov_JsAPI_SvgDoc_GoBack just before the unload event and set by prv_replace_sync,
    // so a 1 seen after the event means a handler called replaceSync.
    uint8_t replaced;
    // 1 while the unload event is being dispatched; an unload asked for from inside its own
    // handler then returns at once instead of recursing.
    uint8_t unloading;
};

// The event tag's native value: whether preventDefault() was called.
const uint8_t kNotPrevented = 0;
// The address is the state, not the byte: Ov_JsAPI_SvgDoc_KeyEventPrevented compares pointers, so
// the two constants must stay separate objects.
const uint8_t kPrevented = 1;
// The location tag carries no record of its own.
const uint8_t kLocationMark = 0;

// The message with preventDefault filled in is 107 characters, which fits with its terminator. A
// method name more than 20 characters longer would be cut by snprintf, not written past the end.
constexpr size_t kIllegalText = 128;
// Room for the first 79 characters of a path in the load error; the rest is cut.
constexpr size_t kErrorPathText = 80;

// Can answer null, which the direct callers test for. Paths that cannot go on without the module
// use prv_checked instead.
DocState *prv_state() {
    return (DocState *)Ov_JsAPI_StateGet(kOvJsStateDocument);
}

DocState *prv_checked() {
    DocState *state = prv_state();
    OV_ASSERT_FATAL(state != nullptr);
    return state;
}

// Element offsets run from first up to but not including end, so a view with both at 40 holds no
// element.
bool prv_has_content(const svgml *view) {
    return view->end > view->first;
}

// Tags the new event with the address of kNotPrevented, so that each event starts unprevented and
// passes the tag check in prv_prevent_default. A receiver that is no object is left alone.
quoll_value_t prv_keyboard_ctor(const quoll_value_t, const quoll_value_t this_value,
                                const quoll_value_t[], const uint32_t) {
    if (quoll_value_is_object(this_value))
        quoll_set_object_native_pointer(this_value, (void *)&kNotPrevented, &kOvJsSvgEventTag);
    return quoll_create_undefined();
}

// Moves the event's native pointer from kNotPrevented to kPrevented, which is read back after the
// delivery. A second call sets the same pointer again. A receiver without the event tag gets a
// printed message and undefined, not a thrown error.
quoll_value_t prv_prevent_default(const quoll_value_t, const quoll_value_t this_value,
                                  const quoll_value_t[], const uint32_t) {
    void *native = nullptr;
    if (quoll_value_is_object(this_value) &&
        quoll_get_object_native_pointer_checked(this_value, &native, &kOvJsSvgEventTag)) {
        quoll_set_object_native_pointer(this_value, (void *)&kPrevented, &kOvJsSvgEventTag);
        return quoll_create_undefined();
    }
    char text[kIllegalText];
    snprintf(text, sizeof text,
             "TypeError: Illegal invocation. '%s' called on an object that does not implement "
             "interface Event",
             "preventDefault");
    Ov_JsAPI_PrintStack(kOvJsLevelError, text);
    return quoll_create_undefined();
}

// The mark only lets prv_pathname recognise a real Location object; no path is stored in it.
quoll_value_t prv_location_ctor(const quoll_value_t, const quoll_value_t this_value,
                                const quoll_value_t[], const uint32_t) {
    if (quoll_value_is_object(this_value))
        quoll_set_object_native_pointer(this_value, (void *)&kLocationMark, &kOvJsSvgLocationTag);
    return quoll_create_undefined();
}

quoll_value_t prv_pathname(const quoll_value_t, const quoll_value_t this_value,
                           const quoll_value_t[], const uint32_t) {
    void *native = nullptr;
    if (!quoll_value_is_object(this_value) ||
        !quoll_get_object_native_pointer_checked(this_value, &native, &kOvJsSvgLocationTag))
        return quoll_create_undefined();
    // The path is taken from the current view at each read, so the one cached Location object
    // stays right after replaceSync has changed the view.
    svgml *view = Ov_JsAPI_SvgDoc_CurrentView();
    if (!view || !view->doc) return quoll_create_undefined();
    return Ov_JsAPI_String(view->doc->path);
}

quoll_value_t prv_document_ctor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                const uint32_t) {
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_2_0)) {
        // A view that has not had its load event yet is closed on the document's request.
        svgml *view = Ov_JsAPI_SvgDoc_CurrentView();
        // The result of the close is dropped on purpose of the call: whether or not the view could
        // be closed, the constructor still yields its document.
        if (view && (view->state & kStateLoading)) (void)close_view(view);
    }
    return quoll_create_undefined();
}

// This query and the three below pass no view and no offset, because the document has no element
// of its own to start from; the arguments go on unchecked to the shared query code.
quoll_value_t prv_get_by_id(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                            const uint32_t count) {
    return Ov_JsAPI_SvgQuery_GetElementById(nullptr, kSvgmlNone, args, count);
}
quoll_value_t prv_by_class(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                           const uint32_t count) {
    return Ov_JsAPI_SvgQuery_ByClassName(nullptr, kSvgmlNone, args, count);
}
quoll_value_t prv_by_type(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    return Ov_JsAPI_SvgQuery_ByTypeName(nullptr, kSvgmlNone, args, count);
}
quoll_value_t prv_by_tag(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    return Ov_JsAPI_SvgQuery_ByTagName(nullptr, kSvgmlNone, args, count);
}

// The listener lists and handler values that replaceSync takes from the document, kept so that a
// view that fails to load leaves them in place.
struct SavedHandlers {
    // Filled by Ov_JsAPI_SvgEvents_ClearDocument and then handed to exactly one of
    // Ov_JsAPI_SvgEvents_RestoreDocument, when the load failed, or
    // Ov_JsAPI_SvgEvents_ReleaseSaved, when it succeeded.
    quoll_value_t listeners[kOvJsSvgClearedEventCount];
    quoll_value_t handlers[kOvJsSvgClearedEventCount];
};

// Loads the new view while the old one is still there and unloads the old one only after that
// succeeded. With a path that cannot be loaded, the app keeps its present view and handlers and
// the script gets an error.
quoll_value_t prv_replace_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    char *path = nullptr;
    // Binding leaves an allocated copy of the string in path, which is freed at the end of this
    // function on both the good and the failed load.
    const tOvJsArgSpec arg = {&path, kOvJsArgStringAlloc, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    DocState *state = prv_checked();
    // Tells an Ov_JsAPI_SvgDoc_GoBack that is waiting for its unload handlers that the view has
    // been dealt with here, so that it does not unload a view itself.
    state->replaced = 1;
    // Must be read before the load: afterwards the new view may be the topmost one, and the wrong
    // view would be unloaded.
    svgml *view = Ov_JsAPI_SvgDoc_CurrentView();
    OV_ASSERT_FATAL(view != nullptr);
    quoll_value_t document = Ov_JsAPI_SvgDoc_Object();
    SavedHandlers saved;
    // Emptying the document before the load keeps whatever gets registered during the load apart
    // from the old view's handlers.
    Ov_JsAPI_SvgEvents_ClearDocument(document, saved.listeners, saved.handlers);
    int status = gravuLoadView(view, nullptr, nullptr, path, 0);
    quoll_value_t result;
    if (status != 0) {
        Ov_JsAPI_SvgEvents_RestoreDocument(document, saved.listeners, saved.handlers);
        char shown[kErrorPathText];
        snprintf(shown, sizeof shown, "%s", path);
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Cannot load svgml '%s': error %d",
                                       shown, status);
    } else {
        Ov_JsAPI_SvgEvents_ReleaseSaved(saved.listeners, saved.handlers);
        // The element records go while the view is still alive, because Ov_JsAPI_SvgAssoc_Destroy
        // gives back a grab handle only on a living view.
        Ov_JsAPI_SvgAssoc_DestroyView(view);
        int unloaded = gravuUnloadView(view, 0);
        OV_ASSERT_FATAL(unloaded == 0);
        result = quoll_create_undefined();
    }
    quoll_release_value(document);
    Ov_Tolvaport_Free(path);
    return result;
}

quoll_value_t prv_location(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    DocState *state = prv_checked();
    // Built at the first read and kept, so that repeated reads give the same object. An error is
    // returned without being cached, and the next read tries again.
    if (quoll_value_is_undefined(state->location)) {
        quoll_value_t location = Ov_JsAPI_ConstructRegistryClass("Location", nullptr, 0);
        if (quoll_value_is_error(location)) return location;
        state->location = location;
    }
    return quoll_acquire_value(state->location);
}

quoll_value_t prv_append_child(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    if (count != 1)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Method expects only one argument.");
    OvJsSvgThis child;
    // This also fails for an element whose view has gone away, since resolving needs a living view
    // and a valid handle.
    if (!Ov_JsAPI_Svg_ResolveValue(args[0], &child))
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Could not find child element to append.");
    svgml *view = Ov_JsAPI_SvgDoc_CurrentView();
    // kSvgmlNone as the parent means that no element of the view is named to take the copy.
    // Without a current view the copy is null and the script gets the error below.
    tOvJsSvgAssoc *copy =
        view ? Ov_JsAPI_SvgTree_AppendCopy(view, kSvgmlNone, child.view, child.offset) : nullptr;
    if (!copy) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to append child element.");
    // The script gets the object of the copy, not of the child it passed in. The association keeps
    // its own reference, so a further one is taken for the caller.
    return quoll_acquire_value(copy->object);
}

// Dispatches a plain event to the document's listeners, then to its handler property.
void prv_dispatch_plain(quoll_value_t document, const char *type, const char *handler) {
    // Only answers whether a handler is set. Ov_JsAPI_Events_CallHandler is given the property's
    // name later, not this value, so the reference can go at once.
    quoll_value_t handler_value = Ov_JsAPI_GetNamed(document, handler);
    bool has_handler = quoll_value_is_function(handler_value);
    quoll_release_value(handler_value);
    // No event object is built when neither a handler nor a listener would receive it.
    if (!has_handler && !Ov_JsAPI_Events_HasListeners(document, type)) return;
    quoll_value_t event = Ov_JsAPI_Events_CreateEvent(type, quoll_create_undefined());
    quoll_value_t result = Ov_JsAPI_Events_Dispatch(document, event);
    // A listener's error is printed here and goes no further; the handler property is still
    // called.
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
    Ov_JsAPI_Events_CallHandler(document, handler, event);
    quoll_release_value(event);
}

} // namespace

// Goes to the top of the view stack and then down to the first view that has elements and is not
// being unloaded. With views A, B and C from the bottom up and C unloading, the answer is B; when
// none qualifies it is null.
svgml *Ov_JsAPI_SvgDoc_CurrentView() {
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    svgml *view = instance ? get_view_list(instance) : nullptr;
    if (!view) return nullptr;
    while (view->above) view = view->above;
    for (; view; view = view->below)
        if (!(view->state & kStateUnloading) && prv_has_content(view)) return view;
    return nullptr;
}

quoll_value_t Ov_JsAPI_SvgDoc_Init() {
    DocState *state = (DocState *)Ov_JsAPI_StateAlloc(kOvJsStateDocument, sizeof(DocState));
    OV_ASSERT_FATAL(state != nullptr);
    // Undefined is the mark for not built yet, which Ov_JsAPI_SvgDoc_Get and prv_location test
    // before they construct anything.
    state->document = quoll_create_undefined();
    state->location = quoll_create_undefined();
    state->replaced = 0;
    state->unloading = 0;

    quoll_value_t keyboard = Ov_JsAPI_DefineRegistryClass("KeyboardEvent", prv_keyboard_ctor);
    Ov_JsAPI_Svg_DefineMethod(keyboard, "preventDefault", prv_prevent_default);
    quoll_release_value(keyboard);
    // Asked once and used twice: the Location class and the location accessor that constructs it
    // must be defined under the same condition.
    bool v5 = Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0);
    if (v5) {
        quoll_value_t location = Ov_JsAPI_DefineRegistryClass("Location", prv_location_ctor);
        Ov_JsAPI_DefineAccessor(location, "pathname", prv_pathname, nullptr);
        quoll_release_value(location);
    }
    quoll_value_t prototype = Ov_JsAPI_DefineRegistryClass("Document", prv_document_ctor);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    // Puts the events prototype behind the Document prototype, so that the document finds the
    // shared event methods through its chain.
    Ov_JsAPI_SetPrototype(prototype, events);
    quoll_release_value(events);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementById", prv_get_by_id);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByClassName", prv_by_class);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByTypeName", prv_by_type);
    Ov_JsAPI_Svg_DefineMethod(prototype, "getElementsByTagName", prv_by_tag);
    quoll_value_t null_value = quoll_create_null();
    // With this default an unset onkeypress reads as null instead of undefined.
    Ov_JsAPI_SetNamed(prototype, "onkeypress", null_value);
    if (v5) {
        Ov_JsAPI_Svg_DefineMethod(prototype, "replaceSync", prv_replace_sync);
        Ov_JsAPI_DefineAccessor(prototype, "location", prv_location, nullptr);
    }
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_2_0))
        Ov_JsAPI_Svg_DefineMethod(prototype, "appendChild", prv_append_child);
    // The state keeps this reference, and Ov_JsAPI_Svg_Init releases the second one when the
    // classes are set up.
    state->prototype = prototype;
    return quoll_acquire_value(prototype);
}

void Ov_JsAPI_SvgDoc_Deinit() {
    DocState *state = prv_state();
    if (!state) return;
    quoll_release_value(state->location);
    quoll_release_value(state->document);
    quoll_release_value(state->prototype);
    Ov_JsAPI_StateFree(kOvJsStateDocument);
    // Runs after the references are dropped, so that the document, its classes and the element
    // objects let go earlier by Ov_JsAPI_SvgAssoc_Deinit can be freed now.
    quoll_gc(0);
}

quoll_value_t Ov_JsAPI_SvgDoc_Get() {
    DocState *state = prv_checked();
    if (quoll_value_is_undefined(state->document)) {
        // While the constructor runs, the state still holds undefined, so an event dispatched by
        // its close_view would find no document and be dropped.
        quoll_value_t document = Ov_JsAPI_ConstructRegistryClass("Document", nullptr, 0);
        if (quoll_value_is_error(document)) return document;
        state->document = document;
    }
    return quoll_acquire_value(state->document);
}

quoll_value_t Ov_JsAPI_SvgDoc_ClassHolder() {
    DocState *state = prv_state();
    return state ? quoll_acquire_value(state->prototype) : quoll_create_undefined();
}

// Unlike Ov_JsAPI_SvgDoc_Get this does not build the document. Until a script has asked for it the
// answer is undefined, and the dispatch functions below then do nothing.
quoll_value_t Ov_JsAPI_SvgDoc_Object() {
    DocState *state = prv_state();
    return state ? quoll_acquire_value(state->document) : quoll_create_undefined();
}

quoll_value_t Ov_JsAPI_SvgDoc_CreateKeyboardEvent() {
    return Ov_JsAPI_ConstructRegistryClass("KeyboardEvent", nullptr, 0);
}

bool Ov_JsAPI_SvgDoc_KeyEventPrevented(quoll_value_t event) {
    void *native = nullptr;
    return quoll_value_is_object(event) &&
           quoll_get_object_native_pointer_checked(event, &native, &kOvJsSvgEventTag) &&
           native == &kPrevented;
}

bool Ov_JsAPI_SvgDoc_DispatchKey(int32_t key, int32_t code) {
    // The select key gets no event from here and is reported as not prevented.
    if (key == kKeySelect) return false;
    quoll_value_t document = Ov_JsAPI_SvgDoc_Object();
    if (!quoll_value_is_object(document)) {
        quoll_release_value(document);
        return false;
    }
    bool prevented = false;
    uint32_t type = 0;
    quoll_value_t handler = 0, listeners = 0;
    quoll_value_t event =
        Ov_JsAPI_SvgEvents_Create(document, code, key, 0, 0, &type, &handler, &listeners);
    if (!quoll_value_is_undefined(event)) {
        Ov_JsAPI_SvgEvents_Deliver(document, code, 0, event, type, handler, listeners);
        // Must be read after the delivery, since preventDefault leaves its mark on the event
        // object itself.
        prevented = Ov_JsAPI_SvgDoc_KeyEventPrevented(event);
    }
    quoll_release_value(handler);
    quoll_release_value(listeners);
    quoll_release_value(event);
    quoll_release_value(document);
    return prevented;
}

void Ov_JsAPI_SvgDoc_DispatchPlain(int32_t code) {
    DocState *state = prv_checked();
    quoll_value_t document = Ov_JsAPI_SvgDoc_Object();
    if (!quoll_value_is_object(document)) {
        quoll_release_value(document);
        return;
    }
    if (code == kEvUnload) {
        if (state->unloading) {
            quoll_release_value(document);
            return;
        }
        state->unloading = 1;
        prv_dispatch_plain(document, "unload", "onunload");
        // The handlers ran script in between, so the state is fetched again and the flag is
        // cleared only if it still exists.
        state = prv_state();
        if (state) state->unloading = 0;
    } else if (code == kEvLoad) {
        prv_dispatch_plain(document, "load", "onload");
    }
    quoll_release_value(document);
}

// Without document state nothing is dispatched or unloaded, and only the count of remaining views
// at the end decides the answer.
bool Ov_JsAPI_SvgDoc_GoBack() {
    DocState *state = prv_state();
    if (state) {
        svgml *view = Ov_JsAPI_SvgDoc_CurrentView();
        if (!view) return false;
        state->replaced = 0;
        Ov_JsAPI_SvgDoc_DispatchPlain(kEvUnload);
        state = prv_state();
        // The view is unloaded here only if the state survived the handlers, none of them called
        // replaceSync and the view was not closed meanwhile. Ov_JsAPI_Svg_ViewAlive looks the
        // pointer up in the view list without following it, so it can be asked about a view that
        // is gone.
        if (state && !state->replaced && Ov_JsAPI_Svg_ViewAlive(view)) {
            Ov_JsAPI_SvgAssoc_DestroyView(view);
            int unloaded = gravuUnloadView(view, 0);
            OV_ASSERT_FATAL(unloaded == 0);
        }
    }
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    // Views opened for definitions do not count: an app left with only such a view, an empty one
    // or one being unloaded gets false.
    for (svgml *v = instance ? get_view_list(instance) : nullptr; v; v = v->above) {
        if (!(v->state & kStateUnloading) && !(v->open_flags & kOpenDefinitions) &&
            prv_has_content(v))
            return true;
    }
    return false;
}

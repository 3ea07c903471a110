// Event targets of the API modules: the global EventTarget class with addEventListener,
// removeEventListener and dispatchEvent, and the native helpers modules dispatch with.
#include "js/runtime/ov_jsapi_events_private.h"

#include <cstdio>
#include <vector>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

struct EventsState {
    quoll_value_t prototype;
};

constexpr size_t kFieldNameText = 64;

// The target's listener store, made on first use.
quoll_value_t prv_store(quoll_value_t target) {
    quoll_value_t store = Ov_JsAPI_GetNamed(target, "listeners");
    if (quoll_value_is_object(store)) return store;
    quoll_release_value(store);
    store = quoll_create_object();
    Ov_JsAPI_SetNamed(target, "listeners", store);
    return store;
}

// The store's array for the type (made when absent), as a new reference.
quoll_value_t prv_array_of(quoll_value_t store, quoll_value_t type) {
    quoll_value_t array = quoll_get_property(store, type);
    if (quoll_value_is_array(array)) return array;
    quoll_release_value(array);
    array = quoll_create_array(0);
    quoll_release_value(quoll_set_property(store, type, array));
    return array;
}

// The index of the listener in the array, or -1.
int64_t prv_find(quoll_value_t array, quoll_value_t listener) {
    uint32_t length = quoll_get_array_length(array);
    for (uint32_t i = 0; i < length; i++) {
        quoll_value_t entry = quoll_get_property_by_index(array, i);
        // Functions are objects: the same value word is the same function.
        bool same = entry == listener;
        quoll_release_value(entry);
        if (same) return i;
    }
    return -1;
}

quoll_value_t prv_add_or_remove(quoll_value_t this_value, const quoll_value_t args[],
                                uint32_t count, bool add) {
    quoll_value_t type = 0, listener = 0;
    const tOvJsArgSpec arg_descs[] = {{&type, kOvJsArgStringValue, 0, {}},
                                      {&listener, kOvJsArgFunction, 0, {}}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    if (quoll_value_is_error(bound)) return bound;
    quoll_value_t store = prv_store(this_value);
    quoll_value_t array = prv_array_of(store, type);
    int64_t found = prv_find(array, listener);
    if (add && found < 0) {
        quoll_release_value(
            quoll_set_property_by_index(array, quoll_get_array_length(array), listener));
    } else if (!add && found >= 0) {
        Ov_JsAPI_ArraySplice(array, (uint32_t)found, 1);
    }
    quoll_release_value(array);
    quoll_release_value(store);
    return quoll_create_undefined();
}

quoll_value_t prv_add(const quoll_value_t, const quoll_value_t this_value,
                      const quoll_value_t args[], const uint32_t count) {
    return prv_add_or_remove(this_value, args, count, true);
}

quoll_value_t prv_remove(const quoll_value_t, const quoll_value_t this_value,
                         const quoll_value_t args[], const uint32_t count) {
    return prv_add_or_remove(this_value, args, count, false);
}

quoll_value_t prv_dispatch(const quoll_value_t, const quoll_value_t this_value,
                           const quoll_value_t args[], const uint32_t count) {
    return Ov_JsAPI_Events_Dispatch(this_value, count > 0 ? args[0] : quoll_create_undefined());
}

void prv_call_listeners(quoll_value_t target, quoll_value_t type, quoll_value_t event) {
    quoll_value_t store = prv_store(target);
    quoll_value_t array = quoll_get_property(store, type);
    quoll_release_value(store);
    Ov_JsAPI_Events_CallListeners(target, array, event);
    quoll_release_value(array);
}

} // namespace

void Ov_JsAPI_Events_Init() {
    EventsState *state = (EventsState *)Ov_JsAPI_StateAlloc(kOvJsStateEvents, sizeof(EventsState));
    state->prototype = Ov_JsAPI_DefineGlobalClass("EventTarget", Ov_JsAPI_NoConstructor);
    Ov_JsAPI_DefineFunction(state->prototype, "addEventListener", prv_add);
    Ov_JsAPI_DefineFunction(state->prototype, "removeEventListener", prv_remove);
    Ov_JsAPI_DefineFunction(state->prototype, "dispatchEvent", prv_dispatch);
}

void Ov_JsAPI_Events_Deinit() {
    EventsState *state = (EventsState *)Ov_JsAPI_StateGet(kOvJsStateEvents);
    OV_ASSERT_FATAL(state != nullptr && "state");
    quoll_release_value(state->prototype);
    Ov_JsAPI_StateFree(kOvJsStateEvents);
}

quoll_value_t Ov_JsAPI_Events_GetPrototype() {
    EventsState *state = (EventsState *)Ov_JsAPI_StateGet(kOvJsStateEvents);
    OV_ASSERT_FATAL(state != nullptr && "state");
    return quoll_acquire_value(state->prototype);
}

quoll_value_t Ov_JsAPI_Events_Dispatch(quoll_value_t target, quoll_value_t event) {
    quoll_value_t type =
        quoll_value_is_object(event) ? Ov_JsAPI_GetNamed(event, "type") : quoll_create_undefined();
    if (!quoll_value_is_string(type)) {
        quoll_release_value(type);
        return Ov_JsAPI_Error_ArgInvalid("Event does not have a string type field");
    }
    prv_call_listeners(target, type, event);
    quoll_release_value(type);
    return quoll_create_undefined();
}

quoll_value_t Ov_JsAPI_Events_CreateEvent(const char *type, quoll_value_t base) {
    quoll_value_t event =
        quoll_value_is_object(base) ? quoll_acquire_value(base) : quoll_create_object();
    quoll_value_t text = Ov_JsAPI_String(type);
    Ov_JsAPI_SetNamed(event, "type", text);
    quoll_release_value(text);
    return event;
}

void Ov_JsAPI_Events_DispatchByName(quoll_value_t target, quoll_value_t event, const char *type) {
    quoll_value_t made = Ov_JsAPI_Events_CreateEvent(type, event);
    quoll_value_t result = Ov_JsAPI_Events_Dispatch(target, made);
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
    quoll_release_value(made);
}

void Ov_JsAPI_Events_CallHandler(quoll_value_t target, const char *property, quoll_value_t event) {
    quoll_value_t handler = Ov_JsAPI_GetNamed(target, property);
    if (quoll_value_is_function(handler)) {
        Ov_JsAPI_Call(handler, target, &event, 1);
    } else if (!quoll_value_is_undefined(handler) && !quoll_value_is_null(handler)) {
        char text[kFieldNameText + 40];
        snprintf(text, sizeof text, "Found a non-function type in field: %s", property);
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, text);
    }
    quoll_release_value(handler);
}

quoll_value_t Ov_JsAPI_Events_GetListeners(quoll_value_t target, const char *type) {
    quoll_value_t store = prv_store(target);
    quoll_value_t array = Ov_JsAPI_GetNamed(store, type);
    quoll_release_value(store);
    return array;
}

void Ov_JsAPI_Events_CallListeners(quoll_value_t target, quoll_value_t listeners,
                                   quoll_value_t event) {
    if (!quoll_value_is_array(listeners)) return;
    // The list is copied first so that a listener removing itself or an earlier one cannot make
    // a later one be skipped; one added meanwhile waits for the next event, and one removed by
    // an earlier listener during the dispatch is not called.
    std::vector<quoll_value_t> copy;
    uint32_t length = quoll_get_array_length(listeners);
    copy.reserve(length);
    for (uint32_t i = 0; i < length; i++) copy.push_back(quoll_get_property_by_index(listeners, i));
    for (quoll_value_t listener : copy) {
        if (prv_find(listeners, listener) >= 0) Ov_JsAPI_Call(listener, target, &event, 1);
        quoll_release_value(listener);
    }
}

bool Ov_JsAPI_Events_HasListeners(quoll_value_t target, const char *type) {
    quoll_value_t array = Ov_JsAPI_Events_GetListeners(target, type);
    bool has = quoll_value_is_array(array) && quoll_get_array_length(array) > 0;
    quoll_release_value(array);
    return has;
}

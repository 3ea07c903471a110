// Event targets of the API modules: the global EventTarget class with addEventListener,
// removeEventListener and dispatchEvent, and the native helpers modules dispatch with.
#pragma once

#include "js/engine/quoll.h"

// Events state slot: the EventTarget prototype.
enum : uint32_t { kOvJsStateEvents = 9 };

void Ov_JsAPI_Events_Init();
void Ov_JsAPI_Events_Deinit();

// The EventTarget prototype (new reference); module objects that emit events inherit from it.
quoll_value_t Ov_JsAPI_Events_GetPrototype();
// As dispatchEvent: undefined, or the TypeError of an event without a string type.
quoll_value_t Ov_JsAPI_Events_Dispatch(quoll_value_t target, quoll_value_t event);
// Dispatches the event (or, with undefined, a fresh plain object) with `type` set to the name.
void Ov_JsAPI_Events_DispatchByName(quoll_value_t target, quoll_value_t event, const char *type);
// The base (new reference) or a fresh plain object, with `type` set to the name.
quoll_value_t Ov_JsAPI_Events_CreateEvent(const char *type, quoll_value_t base);
// Calls the target's on-event property with the event when it is a function; a property that
// is neither undefined, null nor a function logs "Found a non-function type in field: %s".
void Ov_JsAPI_Events_CallHandler(quoll_value_t target, const char *property, quoll_value_t event);
// Calls each function of the listener array, as it stood at the call, that is still in it when
// its turn comes, with this = target and the event; nothing for a value that is not an array.
void Ov_JsAPI_Events_CallListeners(quoll_value_t target, quoll_value_t listeners,
                                   quoll_value_t event);
// Whether the target has at least one listener for the type.
bool Ov_JsAPI_Events_HasListeners(quoll_value_t target, const char *type);
// The target's listener array for the type (new reference), or undefined.
quoll_value_t Ov_JsAPI_Events_GetListeners(quoll_value_t target, const char *type);

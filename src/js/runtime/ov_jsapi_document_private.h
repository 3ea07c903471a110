// The document object of a JavaScript app: element queries over its views, view replacement,
// the view path, the view-wide key, load and unload events and the back navigation.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// Sets up the Document, KeyboardEvent and Location classes; answers the Document prototype,
// which holds the element class constructors (new reference).
quoll_value_t Ov_JsAPI_SvgDoc_Init();
void Ov_JsAPI_SvgDoc_Deinit();
// The module value of "document": the one Document object (new reference).
quoll_value_t Ov_JsAPI_SvgDoc_Get();
quoll_value_t Ov_JsAPI_SvgDoc_ClassHolder();
quoll_value_t Ov_JsAPI_SvgDoc_Object();
// A view-wide key event: true when a listener or the handler prevented its default action.
bool Ov_JsAPI_SvgDoc_DispatchKey(int32_t key, int32_t code);
// Back navigation: "unload" to the document and the current view unloaded unless a handler
// replaced it; true while an app view remains.
bool Ov_JsAPI_SvgDoc_GoBack();
// A plain load (35) or unload (36) event to the document.
void Ov_JsAPI_SvgDoc_DispatchPlain(int32_t code);

// A new KeyboardEvent (its default not prevented) and whether it was prevented since.
quoll_value_t Ov_JsAPI_SvgDoc_CreateKeyboardEvent();
bool Ov_JsAPI_SvgDoc_KeyEventPrevented(quoll_value_t event);

// Toolkit events to JavaScript: event objects by category, delivery to an element's listeners
// and on<type> handler, the element event callback of the toolkit, and Element.sendEvent.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"
#include "toolkit/svgml/svgml.h"

// Categories of toolkit event codes.
enum : uint32_t {
    kOvJsSvgEventNone = 0,
    kOvJsSvgEventPlain = 1,
    kOvJsSvgEventPointer = 2,
    kOvJsSvgEventState = 3,
    kOvJsSvgEventKey = 4,
    kOvJsSvgEventList = 5,
};

// The event types whose listeners and handlers the document drops when its view is replaced.
constexpr uint32_t kOvJsSvgClearedEventCount = 19;

uint32_t Ov_JsAPI_SvgEvents_Category(int32_t code);
// Type ("click") or handler property ("onclick") of a code; for set state (55) the state in
// argument 3 picks the name. Null when the code has none.
const char *Ov_JsAPI_SvgEvents_Name(int32_t code, int64_t state, bool handler);
// The toolkit event code of a type name (codes 2 to 44), 0 for any other text.
int32_t Ov_JsAPI_SvgEvents_CodeOf(const char *type);

// The event object of the code for the target when it has listeners or a function handler
// (undefined otherwise); the handler value, the listener list (new references) and the code
// whose names the delivery uses come back for Deliver.
quoll_value_t Ov_JsAPI_SvgEvents_Create(quoll_value_t target, int32_t code, int64_t a1, int64_t a2,
                                        int64_t a3, uint32_t *out_type, quoll_value_t *out_handler,
                                        quoll_value_t *out_listeners);
// Listeners first (over the list as it stood when delivery began; a listener removed meanwhile
// is not called), then the handler when it is a function.
void Ov_JsAPI_SvgEvents_Deliver(quoll_value_t target, int32_t code, int64_t state,
                                quoll_value_t event, uint32_t type, quoll_value_t handler,
                                quoll_value_t listeners);
void Ov_JsAPI_SvgEvents_Dispatch(svgml *view, int32_t element, int32_t code, int64_t a1, int64_t a2,
                                 int64_t a3);
// The toolkit's event filter of the app's views (elements with script events).
int Ov_JsAPI_SvgEvents_ElementCallback(svgml *view, int32_t source, int32_t element, int64_t time,
                                       int32_t code, intptr_t a1, intptr_t a2, intptr_t a3);

// The listener and handler reset of view replacement: the old values are handed back (owned) so
// that a failed replacement can put them back.
void Ov_JsAPI_SvgEvents_ClearDocument(quoll_value_t document, quoll_value_t *saved_listeners,
                                      quoll_value_t *saved_handlers);
void Ov_JsAPI_SvgEvents_RestoreDocument(quoll_value_t document, quoll_value_t *saved_listeners,
                                        quoll_value_t *saved_handlers);
void Ov_JsAPI_SvgEvents_ReleaseSaved(quoll_value_t *saved_listeners, quoll_value_t *saved_handlers);

// Element.prototype.sendEvent.
quoll_value_t Ov_JsAPI_SvgEvents_SendEvent(const quoll_value_t function, const quoll_value_t self,
                                           const quoll_value_t args[], const uint32_t count);

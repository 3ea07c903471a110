// The set-up of a popup view's named elements when the view loads or reloads: the view's root
// hears of the load, and each element the popup knows is found and handled in turn.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// True once per load or reload of the view: the root's second pass (which may arrive twice).
bool Popup_IsRootSetup(svgml *view, int32_t element, int32_t event, intptr_t a3, int64_t time);

// The element's name (none for a nameless element) is that id.
bool Popup_NameIs(const char *name, const char *id);

typedef int (*tPopupElementHandler)(svgml *view, int32_t element, int32_t target, int64_t time,
                                    int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
// Hands the load (or reload) of each listed element present in the view to the handler, as its
// second pass.
void Popup_FillElements(svgml *view, const char *const *names, uint32_t count,
                        tPopupElementHandler handler, int32_t target, int64_t time, int32_t event);

// The set-up of a popup view's named elements when the view loads or reloads.
#include "popups/popup_view_fill_private.h"

#include <cstring>

#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"

namespace {

// Lets a popup set up its view one time per load or reload: Popup_IsRootSetup picks the root's
// second pass out of the event stream and remembers it in s_last, and Popup_FillElements then
// passes each listed name found in the view to the popup's handler.
struct sLastSetup {
    svgml *view;
    int64_t time;
    int32_t event;
};
sLastSetup s_last;

} // namespace

bool Popup_IsRootSetup(svgml *view, int32_t element, int32_t event, intptr_t a3, int64_t time) {
    if ((event != kEvLoad && event != kEvReload) || a3 != 2 || !view) return false;
    if (element != view->first) return false;
    // View, time and event together mark a repeat; a later reload carries another time and passes.
    if (s_last.view == view && s_last.time == time && s_last.event == event) return false;
    s_last = {view, time, event};
    return true;
}

bool Popup_NameIs(const char *name, const char *id) {
    return name && strcmp(name, id) == 0;
}

void Popup_FillElements(svgml *view, const char *const *names, uint32_t count,
                        tPopupElementHandler handler, int32_t target, int64_t time, int32_t event) {
    for (uint32_t i = 0; i < count; i++) {
        int32_t element = gravuFindElement(view, 0, 8, names[i]);
        if (element) handler(view, element, target, time, event, (intptr_t)kEvUnset, 0, 2);
    }
}

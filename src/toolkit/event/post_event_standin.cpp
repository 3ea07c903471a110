// Stand-in for the toolkit event core's event delivery until it is built: there are no widget
// handlers and no posted-event ring, so every event goes at once to the view's event callback.
#include "toolkit/event/post_event.h"

#include "toolkit/svgml/svgml_glue.h"

namespace {

bool prv_endpoint(svgml *view, int32_t offset, bool target) {
    if (offset == kEventSourceSystem || offset == kEventSourceApplication) return true;
    if (target && offset == kSvgmlNone) return true;
    return offset >= view->first && offset < view->end;
}

} // namespace

int send_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    GravuViewEventCallback callback = view->doc->view_event;
    return callback ? callback(view, source, target, time, event, arg1, arg2, arg3) : kGravuOk;
}

int post_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (!view || !view->doc || !prv_endpoint(view, source, false) ||
        !prv_endpoint(view, target, true))
        return svgml_fail(kGravuInvalid);
    if (view->state & (kStateLoading | kStateUnloading)) return kGravuOk;
    return send_event(view, source, target, time, event, arg1, arg2, arg3);
}

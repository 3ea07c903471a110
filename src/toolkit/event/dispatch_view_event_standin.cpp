// Stand-in for the toolkit event core's view dispatch until it is built: load runs the view's
// load pass around the preload event, unload sends the unload event and schedules the removal;
// there are no widget handlers to reach.
#include "toolkit/event/dispatch_view_event.h"

#include "toolkit/event/post_event.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/complete_start_tag.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/svgml_glue.h"

int dispatch_view_event(svgml *view, int32_t element, int64_t time, int32_t event, int32_t x,
                        int32_t y) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    // The root can be named by 0 or by its own offset. A load aimed at another element falls
    // through to send_event as an ordinary event.
    if (event == kEventLoad && (element == 0 || element == view->first)) {
        view->state |= kStateLoading;
        update_view_flags(view);
        // The application gets preload while the view is marked loading and before
        // prepare_loaded_view runs; its result does not stop the load.
        send_event(view, view->first, kEventSourceApplication, time, kEventPreload, 0, 0, 0);
        int status = prepare_loaded_view(view);
        // Cleared on failure too, so a failed load does not leave the view marked as loading.
        view->state &= ~kStateLoading;
        update_view_flags(view);
        return status == kGravuOk ? kGravuOk : kGravuInvalid;
    }
    return send_event(view, kEventSourceSystem, element == 0 ? view->first : element, time, event,
                      x, y, 0);
}

int close_view(svgml *view) {
    if (!view) return svgml_fail(kGravuInvalid);
    if (!(view->state & kStateUnloading)) view->state |= kStateCloseRequested;
    return kGravuOk;
}

int unload_view_now(svgml *view, uint32_t flags) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    if (view->state & kStateUnloading) return kGravuOk;
    // Tested before the flags, so such a view answers 9 even when the flags are invalid.
    if (view->open_flags & kOpenDataOnly) return kGravuCannotUnload;
    if (flags != 0 && flags != kOpenNoUnloadAnimations) return svgml_fail(kGravuInvalid);
    // This branch sends no unload event and schedules no close. It marks the view failed and drops
    // the bit, so a later call no longer stops here.
    if (view->open_flags & kOpenViewOnly) {
        view->state |= kStateFailed;
        view->open_flags &= ~kOpenViewOnly;
        update_view_flags(view);
        return kGravuOk;
    }
    // An empty view has no root to receive unload and goes straight to the close.
    if (view->end > view->first)
        send_event(view, kEventSourceSystem, view->first, svgml_time_ms(view->instance),
                   kEventUnload, view->doc->pointer_x, view->doc->pointer_y, 0);
    return close_view_later(view, flags);
}

// Delivery of toolkit events: send at once, post into the ring of the event loop, drain the
// ring, and hand an event to the widget handler of its element or to the view's callbacks.
#include "toolkit/event/post_event.h"

#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/print_event_trace_private.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/get_element_handle.h"

namespace {

constexpr uint32_t kCallerTag = 0x45565054; // "EVPT"
constexpr const char *kSourcePath = "source/gravu/libgravu/event/call_event_handler";
constexpr int kStackCheckLine = 572;

// Nested deliveries may take this much native stack beyond the outermost one; instrumented
// builds have several times larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kStackLimit = 10240 * 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int32_t kStackLimit = 10240 * 6;
#else
constexpr int32_t kStackLimit = 10240;
#endif
#else
constexpr int32_t kStackLimit = 10240;
#endif

// The stack position of the outermost delivery of this thread.
thread_local uintptr_t t_stack_base = 0;
thread_local int t_stack_users = 0;

__attribute__((noinline)) uintptr_t prv_stack_position() {
    return (uintptr_t)__builtin_frame_address(0);
}

// Marks the outermost delivery's stack position for as long as one runs.
struct StackScope {
    StackScope() {
        if (t_stack_users++ == 0) t_stack_base = prv_stack_position();
    }
    ~StackScope() { --t_stack_users; }
};

bool prv_endpoint(const svgml *view, int32_t offset, bool target) {
    if (offset == kEvSystem || offset == kEvApplication) return true;
    if (target && offset == kSvgmlNone) return true;
    return ev_in_view(view, offset);
}

bool prv_active(const svgml *view) {
    return (view->state & kStateEvents) != 0;
}

// The checks of send and post: the event loop, or null with the status to answer.
GravuEventLoop *prv_checked(svgml *view, int32_t source, int32_t target, int *status,
                            GravuCaller where = GravuCaller::here()) {
    *status = kGravuInvalid;
    if (!view || !view->doc) {
        Ov_Gui_Glue_ReportError(kGravuInvalid, kCallerTag, where);
        return nullptr;
    }
    if (!prv_endpoint(view, source, false) || !prv_endpoint(view, target, true)) return nullptr;
    return view_event_loop(view, true, where);
}

void prv_deliver(const GravuEvent &e) {
    if (!e.view || !e.view->doc) return;
    if (e.target == kEvSystem) {
        dispatch_view_event(e.view, e.view->first, e.time, e.code, (intptr_t)e.a1, (intptr_t)e.a2,
                            (intptr_t)e.a3, 0);
        return;
    }
    call_event_handler(e.view, e.source, e.target, e.time, e.code, (intptr_t)e.a1, (intptr_t)e.a2,
                       (intptr_t)e.a3);
}

} // namespace

int32_t delivery_stack_limit() {
    return kStackLimit;
}

bool posted_events_waiting(const GravuEventLoop *loop) {
    return loop && loop->ring_read != loop->ring_write;
}

void drain_posted_events(GravuEventLoop *loop) {
    if (!loop) return;
    while (loop->ring_read != loop->ring_write) {
        loop->ring_read = (loop->ring_read + 1) % kGravuRingSize;
        GravuEvent e = loop->ring[loop->ring_read];
        prv_deliver(e);
    }
}

int send_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    int status;
    GravuEventLoop *loop = prv_checked(view, source, target, &status);
    if (!loop) return status;
    StackScope scope;
    loop->nesting++;
    drain_posted_events(loop);
    int result = kGravuOk;
    if (target == kEvSystem)
        dispatch_view_event(view, view->first, time, event, arg1, arg2, arg3, 0);
    else
        result = call_event_handler(view, source, target, time, event, arg1, arg2, arg3);
    if (loop->nesting == 1) drain_posted_events(loop);
    loop->nesting--;
    return result;
}

int post_event(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
               intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    int status;
    GravuEventLoop *loop = prv_checked(view, source, target, &status);
    if (!loop) return status;
    if (view->state & kStateLoading) return kGravuOk;
    if (event == kEvPaint || (event >= kEvSetValue && event <= kEvGetMode) || loop->nesting == 0) {
        send_event(view, source, target, time, event, arg1, arg2, arg3);
        return kGravuOk;
    }
    int next = (loop->ring_write + 1) % kGravuRingSize;
    if (next == loop->ring_read) {
        // The ring keeps one entry free to tell full from empty: the newest event is dropped,
        // and the caller learns of it.
        Ov_Gui_Glue_ReportError(kGravuRingFull, kCallerTag);
        return kGravuRingFull;
    }
    loop->ring[next] = GravuEvent{view, source, target, time, event, arg1, arg2, arg3};
    loop->ring_write = next;
    return kGravuOk;
}

int call_event_handler(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
                       intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (!view || !view->doc)
        return Ov_Gui_Glue_ReportError(kGravuInvalid, kCallerTag), kGravuInvalid;
    StackScope scope;
    int32_t depth = (int32_t)(t_stack_base - prv_stack_position());
    if (depth > kStackLimit) {
        // Going deeper would overrun the app thread's stack: the event is not delivered.
        report_error(kSourcePath, kStackCheckLine, kGravuBadState, "Stack overflow", nullptr,
                     nullptr, 0);
        Ov_Gui_Glue_ReportError(kGravuBadState, kCallerTag);
        return kGravuBadState;
    }
    if (!prv_active(view) && !((event == kEvError || event == kEvSignal) && source == kEvSystem &&
                               target == kEvApplication))
        return kGravuOk;
    GravuEventLoop *loop = view_event_loop(view);
    if (!loop) return kGravuInvalid;
    for (int32_t e = target; ev_in_view(view, e); e = ev_parent(view, e)) {
        bool scripted = e == target && ev_script_events(view, e) != kKwNone;
        if (!scripted && !ev_has_type(view, e)) continue;
        if (view->doc->trace_hook == print_event_trace)
            print_event_trace(view, source, e, time, event, arg1, arg2, arg3);
        if (ev_script_events(view, e) != kKwNone)
            deliver_to_view_callback(view, source, e, time, event, arg1, arg2, arg3);
        GravuWidgetHandler handler = widget_handler_for(view, ev_type_ref(view, e));
        if (!handler) return kGravuOk;
        return handler(view, source, e, time, event, arg1, arg2, arg3);
    }
    int32_t element = source;
    if (source == kEvSystem && ev_in_view(view, target)) element = target;
    if (ev_in_view(view, element) && !*ev_id(view, element)) return kGravuOk;
    if (view->doc->trace_hook)
        view->doc->trace_hook(view, element, kEvApplication, time, event, arg1, arg2, arg3);
    GravuViewEventCallback callback = view->doc->view_event;
    if (!callback) return kGravuOk;
    bool handles = test_instance_flag(view->instance, kGravuFlagEventHandles) != 0;
    int32_t passed = element == kSvgmlNone ? 0 : element;
    GravuHandle handle = 0;
    if (handles && ev_in_view(view, element)) {
        handle = get_element_handle(view, element);
        passed = (int32_t)handle;
    }
    int result = callback(view, passed, kEvApplication, time, event, arg1, arg2, arg3);
    if (handle) release_element_handle(view, handle);
    return result;
}

int deliver_to_view_callback(svgml *view, int32_t source, int32_t target, int64_t time,
                             int32_t event, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
    if (!view || !view->doc) return kGravuInvalid;
    GravuViewEventCallback filter = view->doc->view_filter;
    if (!filter) return send_event(view, target, kEvApplication, time, event, arg1, arg2, arg3);
    GravuEventLoop *loop = view_event_loop(view);
    if (!loop) return kGravuInvalid;
    loop->nesting++;
    drain_posted_events(loop);
    bool handles = test_instance_flag(view->instance, kGravuFlagEventHandles) != 0;
    GravuHandle hs = 0, ht = 0;
    int32_t s = source == kSvgmlNone ? 0 : source, t = target == kSvgmlNone ? 0 : target;
    if (handles) {
        if (ev_in_view(view, source)) s = (int32_t)(hs = get_element_handle(view, source));
        if (ev_in_view(view, target)) t = (int32_t)(ht = get_element_handle(view, target));
        event = (int16_t)event;
    }
    int result = filter(view, s, t, time, event, arg1, arg2, arg3);
    if (hs) release_element_handle(view, hs);
    if (ht) release_element_handle(view, ht);
    if (loop->nesting == 1) drain_posted_events(loop);
    loop->nesting--;
    return result;
}

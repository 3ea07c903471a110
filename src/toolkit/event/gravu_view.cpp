// The public view and widget interface: what apps, popups and the app framework call on a
// loaded view (widget events, element lookup, geometry, animations, timers and views).
#include "toolkit/event/gravu_view.h"

#include <cstring>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

// Checks a view and element, then hands the work to the event, tree, cache and instance code. A
// view counts as loaded when it has a document, which prv_view tests before the view is used.
// Widget setters and getters share one road: prv_send turns them into a kEvApplication event with
// a code and three arguments, and a getter passes the address for its answer as one of them. The
// tree code says kSvgmlNone for no element where callers use 0, so values are translated on the
// way in and out. Geometry setters skip events and write into the element's record. Copying and
// removing elements is accepted only in the loading state.
constexpr uint32_t kCallerTag = 0x47505542; // "GPUB"
// Open flags that gravuLoadView accepts. One bit outside this mask refuses the whole call: 0x20
// passes, 0x10 and 0x00200000 do not.
constexpr uint32_t kLoadViewAllowed = 0x01df006f;

// Reports the failure itself, so callers just return their own error value. The report carries
// `where`; prv_send hands on the one it was given instead of its own position.
bool prv_view(svgml *view, GravuCaller where = GravuCaller::here()) {
    if (view && view->doc) return true;
    Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag, where);
    return false;
}

// Index 0 can therefore not be addressed as a tree element through prv_send; it selects the view's
// handler.
int32_t prv_target(int32_t element) {
    return element == 0 ? kSvgmlNone : element;
}

// The status of send_event is reported when it is not zero, but returned unchanged, so callers see
// the handler's own code. What a1 to a3 hold depends on the code: the setters below put the value
// in a3, and a length or buffer size in a1.
int prv_send(svgml *view, int32_t element, int32_t code, intptr_t a1, intptr_t a2, intptr_t a3,
             GravuCaller where = GravuCaller::here()) {
    if (!prv_view(view, where)) return kGravuInvalid;
    int status = send_event(view, kEvApplication, prv_target(element),
                            event_time_now(view->instance), code, a1, a2, a3);
    if (status != 0) Ov_Gui_Glue_ReportError(status, kCallerTag, where);
    return status;
}

// Code 0 accepts an element of any kind. A null name gives 0 without an error report, while an
// unloaded view is reported by prv_view.
int32_t prv_find(svgml *view, int32_t start, uint32_t flags, const char *name,
                 GravuElementCode code) {
    if (!prv_view(view) || !name) return 0;
    // Start 0 widens the search to the whole tree below the view's first element.
    if (start == 0) start = view->first;
    int32_t found = find_element_in_subtree(view, start, 0, flags, code, name);
    // The search can answer with an index that is not an element of this view; it becomes 0 here,
    // so callers have one value to test for.
    return ev_in_view(view, found) ? found : 0;
}

// Gate for the direct writes: prv_pair and gravuSetViewportFill use fixed field positions in the
// record, so the element must be one of these three kinds, and 0 is refused.
bool prv_geometry_kind(svgml *view, int32_t element) {
    GravuElementCode code = ev_code(view, element);
    return element != 0 && (code == kElemSvg || code == kElemUse || code == kElemCanvas);
}

// Reads (into a, b) or writes (from `values`) two length fields of an svg, canvas or use.
int prv_pair(svgml *view, int32_t element, uint32_t first, uint32_t second, int32_t *a, int32_t *b,
             const int32_t *values) {
    if (!prv_view(view)) return kGravuInvalid;
    if (!prv_geometry_kind(view, element)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    uint8_t *rec = ev_record(view, element);
    // A non-null `values` selects writing, and a and b are then ignored. The getters pass null
    // here.
    if (values) {
        // The cast keeps the bits of a negative length: -5 is stored as 0xfffffffb and svgml_i32
        // reads it back as -5.
        svgml_set_u32(rec, first, (uint32_t)values[0]);
        svgml_set_u32(rec, second, (uint32_t)values[1]);
        return kGravuOk;
    }
    // Either output may be null when the caller wants just one of the two lengths.
    if (a) *a = svgml_i32(rec, first);
    if (b) *b = svgml_i32(rec, second);
    return kGravuOk;
}

} // namespace

int gravuSendWidgetEvent(svgml *view, int32_t element, int32_t code, intptr_t a1, intptr_t a2,
                         intptr_t a3) {
    return prv_send(view, element, code, a1, a2, a3);
}

int gravuSetWidgetState(svgml *view, int32_t element, int32_t state, int32_t flags) {
    // The state travels in the third argument and the flags in the second, the reverse of the
    // parameter order. The first slot has no use here and is filled with kEvUnset.
    return prv_send(view, element, kEvSetState, (intptr_t)kEvUnset, flags, state);
}

int gravuSetWidgetValue(svgml *view, int32_t element, int32_t value, int32_t second) {
    return prv_send(view, element, kEvSetValue, (intptr_t)kEvUnset, second, value);
}

int gravuGetWidgetValue(svgml *view, int32_t element, int32_t *out_value) {
    // Whatever handles the event writes through this pointer; the function itself neither clears
    // nor checks it.
    return prv_send(view, element, kEvGetValue, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                    (intptr_t)out_value);
}

int gravuSetWidgetText(svgml *view, int32_t element, int32_t length, const char *text) {
    // A null text gives length 0, so strlen is not reached with null. Other lengths, zero
    // included, are sent as given.
    if (length == kSvgmlNone) length = text ? (int32_t)strlen(text) : 0;
    return prv_send(view, element, kEvSetText, length, (intptr_t)kEvUnset, (intptr_t)text);
}

int gravuGetWidgetText(svgml *view, int32_t element, int32_t size, int32_t *out_length,
                       char *buffer) {
    if (!prv_view(view)) return kGravuInvalid;
    // The size must be at least 1 because the terminator is written to buffer[0] before the event
    // is sent.
    if (size <= 0 || !out_length || !buffer) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    *out_length = 0;
    // Both outputs are emptied first, so a widget that does not answer leaves an empty text of
    // length 0.
    buffer[0] = 0;
    return prv_send(view, element, kEvGetText, size, (intptr_t)out_length, (intptr_t)buffer);
}

int gravuSetWidgetImage(svgml *view, int32_t element, const char *path) {
    // A null path is sent on as length 0 with a null pointer, without an error here.
    return prv_send(view, element, kEvSetImage, path ? (intptr_t)strlen(path) : 0,
                    (intptr_t)kEvUnset, (intptr_t)path);
}

int gravuGetWidgetImage(svgml *view, int32_t element, int32_t size, char *buffer) {
    if (!prv_view(view)) return kGravuInvalid;
    if (size <= 0 || !buffer) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // The handler gets the address of this local, so it must fill it in before prv_send returns
    // and must not keep the pointer.
    int32_t length = 0;
    buffer[0] = 0;
    int status = prv_send(view, element, kEvGetImage, size, (intptr_t)&length, (intptr_t)buffer);
    if (status != 0) return status;
    // The length does not count the terminator. With size 16, a path of 15 characters fits and one
    // of 16 gives kGravuTooBig.
    if (length >= size) return Ov_Gui_Glue_Fail(kGravuTooBig, kCallerTag);
    return kGravuOk;
}

int gravuSetWidgetMode(svgml *view, int32_t element, int32_t mode, int32_t second) {
    return prv_send(view, element, kEvSetMode, (intptr_t)kEvUnset, second, mode);
}

int gravuGetWidgetMode(svgml *view, int32_t element, int32_t *out_mode) {
    return prv_send(view, element, kEvGetMode, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                    (intptr_t)out_mode);
}

int gravuSetElementText(svgml *view, int32_t element, int32_t length, const char *text) {
    if (!prv_view(view)) return kGravuInvalid;
    GravuElementCode code = ev_code(view, element);
    // Negative lengths are refused except kSvgmlNone, which asks for strlen below.
    if (element == 0 || (code != kElemText && code != kElemTextArea) || !text ||
        (length < 0 && length != kSvgmlNone))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (length == kSvgmlNone) length = (int32_t)strlen(text);
    // The queue of posted events is drained before the change, so nothing posted earlier is still
    // waiting when the text is set.
    drain_posted_events(view_event_loop(view));
    // Calls the default handling directly instead of going through send_event as
    // gravuSetWidgetText does.
    return default_widget_event(view, kEvApplication, element, event_time_now(view->instance),
                                kEvSetText, length, (intptr_t)kEvUnset, (intptr_t)text);
}

int gravuSetElementImage(svgml *view, int32_t element, int32_t length, const char *path) {
    if (!prv_view(view)) return kGravuInvalid;
    if (!path) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (length == kSvgmlNone) length = (int32_t)strlen(path);
    // The element's kind is not tested here, unlike in gravuSetElementText; that is left to the
    // default handling.
    return default_widget_event(view, kEvApplication, element, event_time_now(view->instance),
                                kEvSetImage, length, (intptr_t)kEvUnset, (intptr_t)path);
}

int32_t gravuFindElement(svgml *view, int32_t start, uint32_t flags, const char *name) {
    return prv_find(view, start, flags, name, 0);
}

int32_t gravuFindGroupElement(svgml *view, int32_t start, uint32_t flags, const char *name) {
    return prv_find(view, start, flags, name, kElemG);
}

int32_t gravuFindImageElement(svgml *view, int32_t start, uint32_t flags, const char *name) {
    return prv_find(view, start, flags, name, kElemImage);
}

int32_t gravuFindTextElement(svgml *view, int32_t start, uint32_t flags, const char *name) {
    // The search takes one element code but there are two text kinds, so it accepts any kind and
    // tests the result. Just the first match is tested: when a group named "title" is found before
    // a text of that name, the answer is 0.
    int32_t found = prv_find(view, start, flags, name, 0);
    GravuElementCode code = found ? ev_code(view, found) : 0;
    return (code == kElemText || code == kElemTextArea) ? found : 0;
}

int32_t gravuGetNextElement(svgml *view, int32_t subtree, int32_t after, uint32_t code,
                            uint32_t flags) {
    if (!prv_view(view)) return 0;
    if (subtree == 0) subtree = view->first;
    // For a walk, pass 0 as `after` first and then each result in turn, until 0 comes back. Zero
    // becomes kSvgmlNone, which means that there is no previous element.
    int32_t next = find_next_element(view, subtree, after == 0 ? kSvgmlNone : after, code, flags);
    return ev_in_view(view, next) ? next : 0;
}

int32_t gravuGetNextElementInView(svgml *view, int32_t after, uint32_t code, uint32_t flags) {
    if (!prv_view(view)) return 0;
    // Passes 0 as the subtree, where gravuGetNextElement puts the view's first element in its
    // place.
    int32_t next = find_next_element(view, 0, after == 0 ? kSvgmlNone : after, code, flags);
    return ev_in_view(view, next) ? next : 0;
}

int32_t gravuGetParentElement(svgml *view, int32_t element) {
    if (!prv_view(view)) return 0;
    // The view's first element is the top as far as callers can see, so it has no parent.
    // kEvSystem and kEvApplication are event markers and not tree indices, so they must be
    // answered before ev_parent looks them up.
    if (element == 0 || element == kEvSystem || element == kEvApplication || element == view->first)
        return 0;
    int32_t parent = ev_parent(view, element);
    return parent == kSvgmlNone ? 0 : parent;
}

const char *gravuGetElementName(svgml *view, int32_t element) {
    if (!prv_view(view)) return nullptr;
    // Element 0 gives a printable word and not null; null is the answer for an unloaded view.
    if (element == 0) return "UNDEFINED";
    return get_element_debug_name(view, element);
}

const char *gravuGetViewName(svgml *view) {
    if (!prv_view(view)) return nullptr;
    // A view has no name of its own here: the id of its first element serves as one.
    return ev_id(view, view->first);
}

// Has three special answers: 0 for an unloaded view, -1 for an element that is not text, and
// kSvgmlNone for a text whose stored capacity is negative.
int32_t gravuGetTextCapacity(svgml *view, int32_t element) {
    if (!prv_view(view)) return 0;
    const uint8_t *rec = ev_record(view, element);
    if (!rec || !is_text_kind(element_code(rec))) {
        Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        return -1;
    }
    int16_t capacity = text_capacity(rec);
    // A stored -1 must not reach the caller as it is, because -1 already means that the element is
    // not text.
    return capacity < 0 ? kSvgmlNone : capacity;
}

int gravuGetPosition(svgml *view, int32_t element, int32_t *x, int32_t *y) {
    return prv_pair(view, element, kPosBoxX, kPosBoxY, x, y, nullptr);
}

int gravuSetPosition(svgml *view, int32_t element, int32_t x, int32_t y) {
    // The order must match the two fields named in the call below: values[0] goes to the first,
    // values[1] to the second.
    const int32_t values[2] = {x, y};
    return prv_pair(view, element, kPosBoxX, kPosBoxY, nullptr, nullptr, values);
}

int gravuGetSize(svgml *view, int32_t element, int32_t *width, int32_t *height) {
    return prv_pair(view, element, kPosBoxWidth, kPosBoxHeight, width, height, nullptr);
}

int gravuSetSize(svgml *view, int32_t element, int32_t width, int32_t height) {
    const int32_t values[2] = {width, height};
    return prv_pair(view, element, kPosBoxWidth, kPosBoxHeight, nullptr, nullptr, values);
}

int gravuSetViewportFill(svgml *view, int32_t element, uint32_t colour) {
    if (!prv_view(view)) return kGravuInvalid;
    if (!prv_geometry_kind(view, element)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // Changes the record only. No event is sent and no redraw is requested here;
    // gravuRequestRedraw is the call that invalidates the window.
    svgml_set_u32(ev_record(view, element), kPosViewportFill, colour);
    return kGravuOk;
}

int gravuSetGroupTransform(svgml *view, int32_t element, int32_t tx, int32_t ty, int32_t tz,
                           int32_t sx, int32_t sy, int32_t sz, int32_t angle, int32_t ax,
                           int32_t ay, int32_t az) {
    if (!prv_view(view)) return kGravuInvalid;
    uint8_t *rec = ev_record(view, element);
    if (!rec || element_code(rec) != kElemG) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // These six are stored exactly as given, so the caller must pass them in the record's own
    // format. An argument of kSvgmlNone leaves its field alone, which lets a caller change the
    // angle without knowing the rest.
    const int32_t plain[6] = {tx, ty, tz, sx, sy, sz};
    // Byte offsets inside the transform, which is ten fields of four bytes. The gap from 12 to 27
    // belongs to the angle and its three companions, written by the second loop.
    const uint32_t plain_at[6] = {0, 4, 8, 28, 32, 36};
    for (int i = 0; i < 6; i++) {
        if (plain[i] != kSvgmlNone)
            svgml_set_u32(rec, kPosTransform + plain_at[i], (uint32_t)plain[i]);
    }
    // These four come as whole numbers and are stored with 16 fraction bits: 90 becomes 0x005a0000
    // at offset 12. Shifting as unsigned keeps negatives right, so -1 becomes 0xffff0000. Values
    // outside -32768 to 32767 lose their upper bits.
    const int32_t fixed[4] = {angle, ax, ay, az};
    for (int i = 0; i < 4; i++) {
        if (fixed[i] != kSvgmlNone)
            svgml_set_u32(rec, kPosTransform + 12 + 4 * (uint32_t)i, (uint32_t)fixed[i] << 16);
    }
    return kGravuOk;
}

int gravuAnimateWidget(svgml *view, int32_t element, int32_t code, uint32_t flags) {
    if (!prv_view(view)) return kGravuInvalid;
    check_event_loop_call(view, "animate_widget");
    // Element 0 means the view's first element here, not the view's event handler as in prv_send.
    return ev_animate(view, element == 0 ? view->first : element, event_time_now(view->instance),
                      code, flags);
}

int64_t gravuGetTime(svgml *view) {
    if (!prv_view(view)) return 0;
    // The same clock that stamps the events sent from here, so the two can be compared.
    return event_time_now(view->instance);
}

int gravuSetTimer(svgml *view, int64_t delay_ms, int64_t argument) {
    if (!prv_view(view)) return kGravuInvalid;
    // The timer is set for kEvApplication and not for an element of the tree.
    return set_element_timer(view, kEvApplication, delay_ms, argument);
}

int gravuLoadView(svgml *view, void *client_data, GravuViewEventCallback view_event,
                  const char *path, uint32_t open_flags) {
    if (!prv_view(view)) return kGravuInvalid;
    check_event_loop_call(view, "load_view");
    if (!path || !*path || (open_flags & ~kLoadViewAllowed))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    int status = 0;
    // The new view goes above this one and takes over its view filter; the callback and client
    // data are the caller's.
    svgml *opened = load_view_above(view, client_data, view_event, view->doc->view_filter, path,
                                    open_flags, &status);
    // A failed load that left the status at 0 must not look like success, so kGravuInvalid stands
    // in for it.
    if (!opened) return status ? status : kGravuInvalid;
    return kGravuOk;
}

int gravuUnloadView(svgml *view, uint32_t flags) {
    if (!prv_view(view)) return kGravuInvalid;
    check_event_loop_call(view, "unload_view");
    int status = unload_view_now(view, flags);
    // A refused unload returns before the app event is posted.
    if (status != 0) return Ov_Gui_Glue_Fail(status, kCallerTag);
    Ov_Gui_Glue_PostAppEvent(view->instance, 4);
    return kGravuOk;
}

int gravuResetView(svgml *view) {
    if (!prv_view(view)) return kGravuInvalid;
    // A view that is already unloading is not reset, but the app event is still posted and the
    // call still succeeds.
    if (!(view->state & kStateUnloading)) request_view_reset(view);
    Ov_Gui_Glue_PostAppEvent(view->instance, 4);
    return kGravuOk;
}

int gravuReloadView(svgml *view) {
    // The reload is an event to the view's first element, with the document's pointer position as
    // arguments; the result is whatever the dispatch returns.
    if (!prv_view(view)) return kGravuInvalid;
    return dispatch_view_event(view, view->first, event_time_now(view->instance), kEvReload,
                               view->doc->pointer_x, view->doc->pointer_y);
}

int gravuMoveViewTop(svgml *view) {
    if (!prv_view(view)) return kGravuInvalid;
    check_event_loop_call(view, "move_view_top");
    svgml *top = top_view(view);
    // Nothing to do when the view is already on top; this also avoids moving it above itself.
    return top == view ? kGravuOk : move_view_above(view, top);
}

int gravuCopyElement(svgml *view, const char *after, const char *parent, const char *new_id,
                     svgml *source_view, const char *source, uint32_t search_flags,
                     bool symbol_only) {
    if (!prv_view(view) || !source_view || !source_view->doc)
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // All four names must be non-empty. The loading state is asked of the receiving view alone;
    // the source view just needs a document.
    if (!(view->state & kStateLoading) || !after || !*after || !parent || !*parent || !new_id ||
        !*new_id || !source || !*source)
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // kFindWithStart lets the view's own first element match too, so it can serve as the parent.
    int32_t sibling = find_element_in_subtree(view, view->first, 0, kFindWithStart, 0, after);
    int32_t holder = find_element_in_subtree(view, view->first, 0, kFindWithStart, 0, parent);
    // The source is searched with the caller's flags. With symbol_only another kind of the same
    // name does not match; otherwise code 0 accepts any kind.
    int32_t from =
        find_element_in_subtree(source_view, source_view->first, 0, search_flags,
                                symbol_only ? (GravuElementCode)kElemSymbol : 0u, source);
    if (!ev_in_view(view, sibling) || !ev_in_view(view, holder) || !ev_in_view(source_view, from))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // The copy goes right after the first element's subtree, which must end inside the parent.
    if (ev_parent(view, sibling) != holder) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // From here on handles stand for the elements, because inserting changes the tree that the
    // indices count through.
    GravuHandle after_handle = get_element_handle(view, sibling);
    GravuHandle parent_handle = get_element_handle(view, holder);
    GravuHandle source_handle = get_element_handle(source_view, from);
    GravuHandle copy =
        insert_copy_after(view, after_handle, parent_handle, new_id, source_view, source_handle);
    // The three handles are released before the result is tested, so a failed copy leaves none
    // behind.
    release_element_handle(view, after_handle);
    release_element_handle(view, parent_handle);
    release_element_handle(source_view, source_handle);
    if (!copy) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // The caller gets no handle; it finds the new element by its new id.
    release_element_handle(view, copy);
    return kGravuOk;
}

int gravuRemoveElement(svgml *view, const char *name) {
    if (!prv_view(view)) return kGravuInvalid;
    if (!(view->state & kStateLoading) || !name || !*name)
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    int32_t element = find_element_in_subtree(view, view->first, 0, kFindWithStart, 0, name);
    if (!ev_in_view(view, element)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // The handle is held across the removal and must be released afterwards whether or not the
    // removal worked.
    GravuHandle handle = get_element_handle(view, element);
    int status = remove_element(view, handle);
    release_element_handle(view, handle);
    return status;
}

int gravuRegisterWidgetType(svgml *view, const char *name, GravuWidgetHandler handler) {
    // Only the pointer is tested, not the document: the type is registered with the instance and
    // not with this view.
    if (!view || !name || !handler) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    return register_widget_type(view->instance, name, handler);
}

int gravuRequestRedraw(svgml *view) {
    if (!prv_view(view)) return kGravuInvalid;
    return Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

int gravuSendHostCommand(svgml *view, int32_t code) {
    if (!prv_view(view)) return kGravuInvalid;
    // The cast through uint32_t stops sign extension: -1 is posted as 0x00000000ffffffff.
    return Ov_Gui_Glue_PostAppEvent(view->instance, (uint64_t)(uint32_t)code);
}

int gravuExitApplication(svgml *view, int32_t code) {
    if (!prv_view(view)) return kGravuInvalid;
    Ov_Gui_Glue_Exit(view->instance, code);
    return kGravuOk;
}

int gravuRefreshAsset(svgml *view, const char *path) {
    if (!prv_view(view) || !path) return kGravuInvalid;
    GravuAssetCache *cache = get_cache(view->instance);
    // An instance without a cache has nothing to drop, and that counts as success.
    if (cache) invalidate_cache_path(cache, path);
    return kGravuOk;
}

int gravuSetAnimationValue(svgml *view, int32_t element, const char *name, int32_t value) {
    if (!prv_view(view) || !name) return kGravuInvalid;
    if (element != 0 && !ev_in_view(view, element))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    int32_t start = element ? element : view->first;
    if (!ev_in_view(view, start)) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // Every length animation of that name in the subtree: its end value is the one given, so the
    // next run of the animation goes there from wherever it starts.
    bool found = false;
    // The end index is read once, so the loop relies on set_attribute_length leaving the order of
    // elements alone.
    int32_t end = ev_subtree_end(view, start);
    for (int32_t at = start; at < end && ev_in_view(view, at); at = ev_next(view, at, false)) {
        // The walk goes on after a match, since several animations may share the name.
        if (ev_code(view, at) != kElemAnimateLength || strcmp(ev_id(view, at), name) != 0) continue;
        // A failure stops the walk, and animations set before it keep the new value. As an example
        // of the packing, 0x0032000a is 50 percent and 10 pixels.
        if (set_attribute_length(view, at, kAttrTo, value) != kGravuOk) return kGravuInvalid;
        found = true;
    }
    return found ? kGravuOk : kGravuInvalid;
}

int gravuSetAnimationRun(svgml *view, int32_t element, int32_t from, int32_t to,
                         int32_t duration_ms) {
    // Unlike in gravuSetAnimationValue, element 0 is not widened to the whole view.
    if (!prv_view(view) || !ev_in_view(view, element))
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // A bar that follows a position is run from code: where it starts, where it ends and how
    // long it takes all come from the caller.
    bool found = false;
    int32_t end = ev_subtree_end(view, element);
    for (int32_t at = element; at < end && ev_in_view(view, at); at = ev_next(view, at, false)) {
        // No name is compared, so two length animations under the element both get the same run.
        if (ev_code(view, at) != kElemAnimateLength) continue;
        // The attributes are set in order and the first failure ends the call, so an element may
        // keep a new start with its old end or duration.
        if (set_attribute_length(view, at, kAttrFrom, from) != kGravuOk ||
            set_attribute_length(view, at, kAttrTo, to) != kGravuOk ||
            set_attribute_duration(view, at, kAttrDur, duration_ms) != kGravuOk)
            return kGravuInvalid;
        found = true;
    }
    return found ? kGravuOk : kGravuInvalid;
}

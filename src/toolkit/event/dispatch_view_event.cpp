// The view-wide event dispatch of the event core: keys, load, unload and reload, orientation,
// pause and resume, the pointer path with hit test, hover, press, click and focus, links, and
// the routines that load, unload, reset and finish views.
#include "toolkit/event/dispatch_view_event.h"

#include <cstring>
#include <vector>

#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/read_svgml.h"
#include "toolkit/svgml/set_attribute.h"

namespace {

constexpr uint32_t kCallerTag = 0x45564456; // "EVDV"
// Both read_view_and_load and load_view_above hand this to report_error as the place of a failed
// read.
constexpr const char *kLoaderPath = "source/gravu/libgravu/event/read_view_and_load";

// Accepts null, which prv_closing does not, so where both are tested this one has to come first.
bool prv_active(const svgml *view) {
    return view && (view->state & kStateEvents);
}
bool prv_closing(const svgml *view) {
    return (view->state & kStateUnloading) != 0;
}

// Gives a reference into the view's document, so callers can read and write the slot; view->doc
// must not be null. A slot holds a plain element offset that can outlive its element, so pass it
// through prv_valid before using it as an element.
int32_t &prv_mem(svgml *view, int which) {
    return view->doc->remembered[which];
}

// The views that overlay links opened, by link.
struct OverlayLink {
    // The overlay is kept by serial and not by pointer: if it has been closed by another route,
    // find_view_by_serial finds nothing and no dead pointer is followed.
    svgml *view;
    int32_t element;
    uint64_t serial;
};
std::vector<OverlayLink> s_overlays;

// Serial 0 stands for no overlay, whether the link has no entry or its entry was cleared.
uint64_t link_overlay_serial(svgml *view, int32_t element) {
    for (const OverlayLink &o : s_overlays) {
        if (o.view == view && o.element == element) return o.serial;
    }
    return 0;
}

// A link has at most one entry. Serial 0 clears an existing entry in place and never adds a new
// one.
void set_link_overlay_serial(svgml *view, int32_t element, uint64_t serial) {
    for (OverlayLink &o : s_overlays) {
        if (o.view == view && o.element == element) {
            o.serial = serial;
            return;
        }
    }
    if (serial) s_overlays.push_back({view, element, serial});
}

// Turns an offset that no longer lies in the view into kSvgmlNone, so callers need only one test
// for both nothing remembered and element gone.
int32_t prv_valid(svgml *view, int32_t element) {
    return ev_in_view(view, element) ? element : kSvgmlNone;
}

// ---- keys

void prv_keymap(svgml *view, int32_t start, int32_t *key) {
    // Remapping starts at the focused element, or at start without a focus, and climbs to the
    // root. A replaced key is what later keymaps see: if an inner keymap turns 5 into 7 and an
    // outer one turns 7 into 9, the result is 9. A result of 0 swallows the key and ends the
    // climb.
    int32_t t = prv_valid(view, prv_mem(view, kRememberFocus));
    if (t == kSvgmlNone) t = start;
    while (*key != 0 && ev_in_view(view, t)) {
        int32_t end = ev_subtree_end(view, t);
        const uint8_t *rec = ev_record(view, t);
        // The first child lies right behind the element's own record, and stepping by subtree end
        // visits direct children only. Keymaps nested deeper count only when the climb passes
        // through their own parent.
        for (int32_t c = t + element_record_size(rec); c < end && ev_in_view(view, c);
             c = ev_subtree_end(view, c)) {
            if (ev_code(view, c) != kElemKeymap) continue;
            uint16_t k = get_attribute_keycode(view, c, kAttrKey);
            uint16_t code = get_attribute_keycode(view, c, kAttrCode);
            if (code == kSvgmlUnset16 || k != (uint16_t)*key) continue;
            *key = code;
        }
        t = ev_parent(view, t);
    }
}

// Searches in document order and narrows the range as it goes. The first element with the shortcut
// becomes the match and the search goes on inside it, where an element with the same or an
// inherited shortcut takes over. With a match spanning 100 to 200 and an inheriting child spanning
// 120 to 150, the match becomes 120 and the search ends at 150.
int32_t prv_shortcut_match(svgml *view, int32_t start, int32_t key) {
    int32_t match = kSvgmlNone;
    int32_t end = ev_subtree_end(view, start);
    for (int32_t at = start; at < end && ev_in_view(view, at);) {
        const uint8_t *rec = ev_record(view, at);
        if (!rec) break;
        GravuElementCode code = element_code(rec);
        // Definitions are skipped with everything in them, so a shortcut inside one cannot match.
        if (ev_is_definition(code)) {
            at = ev_subtree_end(view, at);
            continue;
        }
        if ((code & kGroupBitInteraction) && ev_displayed(view, at)) {
            uint16_t shortcut = svgml_u16(rec, kPosShortcut);
            bool inside = match != kSvgmlNone;
            if (shortcut == (uint16_t)key || (inside && shortcut == kSvgmlInherit16)) {
                match = at;
                end = ev_subtree_end(view, at);
            } else if (inside && shortcut == kSvgmlUnset16) {
                // An unset shortcut inside a match keeps the match found so far but limits the
                // rest of the search to this element's subtree.
                end = ev_subtree_end(view, at);
            }
        }
        at = ev_next(view, at, false);
    }
    return match;
}

int32_t prv_next_focusable(svgml *view, int32_t after, bool backwards) {
    // Cyclic document order after `after`, ending with the element just before it.
    std::vector<int32_t> order;
    for (int32_t at = view->first; ev_in_view(view, at); at = ev_next(view, at, false)) {
        order.push_back(at);
    }
    if (order.empty()) return kSvgmlNone;
    // If after is not in the list, from stays 0 and the forward search begins with the second
    // element.
    size_t from = 0;
    for (size_t i = 0; i < order.size(); i++) {
        if (order[i] == after) from = i;
    }
    if (backwards) {
        // The size is added before 1 is taken away because size_t cannot go below zero: with three
        // elements and from 0, this gives index 2.
        size_t before = (from + order.size() - 1) % order.size();
        return ev_focusable(view, order[before]) ? order[before] : kSvgmlNone;
    }
    // The last round, n equal to the size, comes back to the starting element. For the order 10,
    // 20, 30 and after 20, the search tries 30, 10 and then 20, so a lone focusable element is
    // found again.
    for (size_t n = 1; n <= order.size(); n++) {
        int32_t e = order[(from + n) % order.size()];
        if (ev_focusable(view, e)) return e;
    }
    return kSvgmlNone;
}

// A key passes through the keymaps, the focused element, the element with a matching shortcut and
// the application, and what is left of a key press gets a built-in action. Each receiver gets the
// address of a key word: writing 0 consumes the key, and the focused element or the application
// can write another value to change it for the stages after it.
int prv_key_path(svgml *view, int32_t start, int64_t time, int32_t code, int32_t key) {
    prv_keymap(view, start, &key);
    if (key == 0) return kGravuOk;
    int32_t focus = prv_valid(view, prv_mem(view, kRememberFocus));
    if (focus != kSvgmlNone && ev_focusable(view, focus) && ev_displayed(view, focus)) {
        int32_t word = key;
        int r = send_event(view, kEvSystem, focus, time, code, key, (intptr_t)kEvUnset,
                           (intptr_t)&word);
        if (r == 0 && word == 0) {
            ev_animate(view, focus, time, code, 0);
            return kGravuOk;
        }
        // A changed word is carried on even if send_event failed. Only result 0 together with word
        // 0 ends the path here.
        key = word;
    }
    int32_t match = kSvgmlNone;
    if (key != 0) {
        match = prv_shortcut_match(view, start, key);
        if (match != kSvgmlNone) {
            // The match takes the focus before it gets the key, so its focus events arrive ahead
            // of the select key.
            if (ev_focusable(view, match))
                set_focus(view, match, true, true, (intptr_t)kEvUnset, (intptr_t)kEvUnset, key);
            int32_t k2 = kKeySelect;
            // The match receives kKeySelect and not the shortcut key, so its handler needs no
            // knowledge of the shortcut. The answer goes into k2, which leaves the original key
            // intact for the later stages when the match does not consume it.
            int r = send_event(view, kEvSystem, match, time, code, kKeySelect, (intptr_t)kEvUnset,
                               (intptr_t)&k2);
            if (r == 0 && k2 == 0) {
                ev_animate(view, match, time, code, 0);
                key = 0;
            }
        }
    }
    if (key != 0) {
        int32_t word = key;
        send_event(view, kEvSystem, kEvApplication, time, code, key, (intptr_t)kEvUnset,
                   (intptr_t)&word);
        key = word;
    }
    // Built-in actions run on the press only; without this test, down and up would each trigger
    // them as well.
    if (code != kEvKeyPress || key == 0) return kGravuOk;
    // The handlers called above and the shortcut can have moved the focus or changed the document,
    // so the value read at the start no longer serves.
    focus = prv_valid(view, prv_mem(view, kRememberFocus));
    switch (key) {
    case kKeyBack:
        // App views and main views are not closed by the back key, nor is a view that is already
        // unloading.
        if (!prv_closing(view) && !(view->open_flags & (kOpenAppView | kOpenMainView)))
            unload_view_now(view, 0);
        break;
    case kKeyMenu: {
        int32_t from = focus;
        // Without a focus, the menu key falls back to the first link among the direct children of
        // start.
        if (from == kSvgmlNone) {
            const uint8_t *rec = ev_record(view, start);
            int32_t end = ev_subtree_end(view, start);
            for (int32_t c = start + (rec ? element_record_size(rec) : 1); c < end;
                 c = ev_subtree_end(view, c)) {
                if (ev_code(view, c) == kElemA) {
                    from = c;
                    break;
                }
            }
        }
        if (from != kSvgmlNone)
            activate_links(view, from, kEvContextMenu, kSvgmlNone, kSvgmlNone, nullptr, nullptr,
                           true);
        break;
    }
    case kKeySelect: {
        // A shortcut match that left the key alone goes before the focus as the place to activate
        // links from.
        int32_t from = match != kSvgmlNone ? match : focus;
        if (from != kSvgmlNone)
            activate_links(view, from, kEvActivate, kSvgmlNone, kSvgmlNone, nullptr, nullptr, true);
        break;
    }
    case kKeyTab:
    case kKeyBacktab: {
        int32_t next =
            prv_next_focusable(view, focus != kSvgmlNone ? focus : start, key == kKeyBacktab);
        if (next == kSvgmlNone)
            set_focus(view, kSvgmlNone, false, false, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                      (intptr_t)kEvUnset);
        else
            set_focus(view, next, true, true, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                      (intptr_t)kEvUnset);
        break;
    }
    default:
        break;
    }
    return kGravuOk;
}

// ---- load, unload, reload, pause, resume

void prv_pass(svgml *view, int32_t e, int64_t time, int32_t code, intptr_t a1, intptr_t a2,
              int pass, bool children_first) {
    // Runs one pass over the subtree by recursion. A definition ends the recursion, so neither it
    // nor its content gets the event.
    const uint8_t *rec = ev_record(view, e);
    if (!rec || ev_is_definition(element_code(rec))) return;
    auto deliver = [&](int32_t at) {
        // An accepting element gets the event from the system, and in pass 2 it also reports to
        // the application. The view's first element is left out of that report because it reports
        // below in both passes, whether it accepts the event or not; otherwise the application
        // would hear from it twice in pass 2.
        if (element_accepts_event(view, at, code)) {
            send_event(view, kEvSystem, at, time, code, a1, a2, pass);
            if (pass == 2 && at != view->first)
                send_event(view, at, kEvApplication, time, code, a1, a2, pass);
        }
        if (at == view->first) send_event(view, at, kEvApplication, time, code, a1, a2, pass);
    };
    if (!children_first) deliver(e);
    int32_t end = ev_subtree_end(view, e);
    // The handlers run by deliver can change the document, so the record is fetched again before
    // its size is used.
    rec = ev_record(view, e);
    if (!rec) return;
    for (int32_t c = e + element_record_size(rec); c < end && ev_in_view(view, c);) {
        int32_t next = ev_subtree_end(view, c);
        prv_pass(view, c, time, code, a1, a2, pass, children_first);
        c = next;
    }
    if (children_first) deliver(e);
}

int prv_load_path(svgml *view, int32_t start, int64_t time, int32_t code, intptr_t a1, intptr_t a2,
                  intptr_t a3) {
    // The a3 slot has to be unset because prv_pass uses it to tell receivers the pass number, 1 or
    // 2.
    if (a3 != (intptr_t)kEvUnset) return kGravuInvalid;
    if (!ev_in_view(view, start)) return Ov_Gui_Glue_Fail(kGravuBadState, kCallerTag);
    // Loading from the first element starts with kEvPreload to the application, then prepares the
    // view, and only then sends the load passes. kStateLoading covers the first two steps and is
    // taken back on each way out. A nonzero preload result stops the load and is returned
    // unchanged; a failed preparation is returned as kGravuInvalid.
    if (code == kEvLoad && start == view->first) {
        view->state |= kStateLoading;
        update_view_flags(view);
        int r = send_event(view, view->first, kEvApplication, time, kEvPreload, (intptr_t)kEvUnset,
                           (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        if (r != 0) {
            view->state &= ~kStateLoading;
            update_view_flags(view);
            return r;
        }
        int status = prepare_loaded_view(view);
        view->state &= ~kStateLoading;
        update_view_flags(view);
        if (status != 0) return kGravuInvalid;
    }
    if (code == kEvReload) ev_animate(view, start, time, kEvReload, 0);
    // Pass 1 covers the whole subtree before pass 2 begins. Load and reload reach children before
    // their parents, so a parent can rely on its children having been told; unload goes from the
    // parent down.
    for (int pass = 1; pass <= 2; pass++)
        prv_pass(view, start, time, code, a1, a2, pass, code != kEvUnload);
    return kGravuOk;
}

void prv_pause_resume(svgml *view, int32_t start, int64_t time, int32_t code, intptr_t a1,
                      intptr_t a2, intptr_t a3) {
    ev_animate(view, start, time, code, 0);
    // The elements are listed before anything is sent, so events sent during delivery do not alter
    // the walk. Pause uses this order as it stands, parents before children.
    std::vector<int32_t> order;
    int32_t end = ev_subtree_end(view, start);
    for (int32_t at = start; at < end && ev_in_view(view, at); at = ev_next(view, at, false))
        order.push_back(at);
    if (code == kEvResume) {
        // Children first: a parent comes after the last element of its subtree.
        std::vector<int32_t> post;
        std::vector<int32_t> stack;
        for (int32_t at : order) {
            // An element leaves the stack once the walk has passed the end of its subtree. For A
            // holding B and D, with C inside B, the walk is A, B, C, D; reaching D pops C and B,
            // and the end pops D and A, which gives C, B, D, A.
            while (!stack.empty() && at >= ev_subtree_end(view, stack.back())) {
                post.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(at);
        }
        while (!stack.empty()) {
            post.push_back(stack.back());
            stack.pop_back();
        }
        order.swap(post);
    }
    for (int32_t at : order) {
        if (element_accepts_event(view, at, code))
            send_event(view, kEvSystem, at, time, code, a1, a2, a3);
        if (at == view->first) send_event(view, at, kEvApplication, time, code, a1, a2, a3);
    }
}

// ---- pointer

int32_t prv_hit(svgml *view, int32_t x, int32_t y) {
    // The hit test draws the view in the renderer's pick mode at the point and then asks for the
    // hits one by one. Every call therefore costs a drawing of the view. With no renderer, or when
    // picking cannot begin, the point counts as hitting nothing.
    GravuRenderer *r = get_renderer(view->instance);
    if (!r) return kSvgmlNone;
    if (renderer_begin_pick(r, x, y) != 0) return kSvgmlNone;
    render_view(view);
    renderer_end_pick(r);
    for (int n = 0;; n++) {
        int64_t hit = renderer_get_hit(r, n, (int64_t)kSvgmlNone);
        if (hit == (int64_t)kSvgmlNone) break;
        // A hit may have no element that takes pointer events; the search then goes on with the
        // next hit.
        int32_t d = ev_pointer_target(view, (int32_t)hit);
        if (d != kSvgmlNone) return d;
    }
    return kSvgmlNone;
}

void prv_send_anim_links(svgml *view, int32_t e, int64_t time, int32_t code, intptr_t a1,
                         intptr_t a2, intptr_t a3) {
    // The order is fixed: the element's handler first, then its animations, then links, because a
    // link can unload this view.
    if (!ev_in_view(view, e)) return;
    send_event(view, kEvSystem, e, time, code, a1, a2, a3);
    ev_animate(view, e, time, code, 0);
    activate_links(view, e, code, (int32_t)a1, (int32_t)a2, nullptr, nullptr, true);
}

void prv_release_target(svgml *view, int64_t time) {
    int32_t target = prv_valid(view, prv_mem(view, kRememberPressTarget));
    if (target == kSvgmlNone) return;
    SvgmlPressState &p = view->doc->press;
    // The target is forgotten before the release is sent, so a handler that causes another release
    // cannot make the element receive it twice.
    prv_mem(view, kRememberPressTarget) = kSvgmlNone;
    // The release must fit the press: a target pressed by a long press gets the long-press release
    // phase without animations or links, any other gets a mouse up with both.
    if (p.target_code == kEvLongPress)
        send_event(view, kEvSystem, target, time, kEvLongPress, view->doc->pointer_x,
                   view->doc->pointer_y, kPhaseLongRelease);
    else
        prv_send_anim_links(view, target, time, kEvMouseUp, view->doc->pointer_x,
                            view->doc->pointer_y, kPhasePressed);
}

void prv_hover(svgml *view, int64_t time, int32_t d) {
    SvgmlPressState &p = view->doc->press;
    int32_t hover = prv_valid(view, prv_mem(view, kRememberHover));
    // A pending hover means the mouse-over animation of the hovered element has not been started
    // yet; the next pointer event that gets here starts it, even when the pointer is still on the
    // same element.
    if (p.hover_pending && hover != kSvgmlNone) {
        p.hover_pending = 0;
        ev_animate(view, hover, time, kEvMouseOver, 0);
    }
    if (d == hover) return;
    if (hover != kSvgmlNone) {
        // The old element is forgotten before its mouse out and the new one stored before its
        // mouse over, so handlers find the hover state already up to date.
        prv_mem(view, kRememberHover) = kSvgmlNone;
        prv_send_anim_links(view, hover, time, kEvMouseOut, p.x, p.y, p.phase);
    }
    if (d != kSvgmlNone) {
        prv_mem(view, kRememberHover) = d;
        prv_send_anim_links(view, d, time, kEvMouseOver, view->doc->pointer_x, view->doc->pointer_y,
                            p.phase);
    }
}

int32_t prv_focusable_ancestor(svgml *view, int32_t e) {
    // The element itself is tried first, so a focusable element is its own result.
    for (; ev_in_view(view, e); e = ev_parent(view, e)) {
        if (ev_focusable(view, e)) return e;
    }
    return kSvgmlNone;
}

} // namespace

// Each pointer event stores the position and hit-tests the view. A press first tells the
// monitoring elements and may go on to the view below. Unless the press was marked as handled,
// hover is updated, the step for the event code runs, and the event's animations and links follow.
int dispatch_view_pointer_event(svgml *view, int64_t time, int32_t code, int32_t x, int32_t y,
                                int32_t phase) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    svgmlumem *doc = view->doc;
    SvgmlPressState &p = doc->press;
    // Only a mouse down sets the press origin; a long press that fires later leaves it where the
    // pointer went down.
    if (code == kEvMouseDown) {
        p.time = time;
        p.x = x;
        p.y = y;
    }
    doc->pointer_x = x;
    doc->pointer_y = y;
    p.phase = phase;
    int32_t d = prv_hit(view, x, y);
    // A long press is three events in one code, told apart by phase: fired counts as a press,
    // release as a release, and the move phase as neither.
    bool press = code == kEvMouseDown || (code == kEvLongPress && phase == kPhaseLongFired);
    bool release = code == kEvMouseUp || (code == kEvLongPress && phase == kPhaseLongRelease);
    if (press) {
        p.pressed_code = code;
        prv_mem(view, kRememberPressed) = d;
        // The flag is reset by a press alone. Once set, it also stops the moves and the release
        // that follow, until the next press.
        p.handled = 0;
        // Monitors hear of the press from the hit element outwards, itself included, before the
        // normal delivery. The interaction bit is tested first because the pointer-events field is
        // read only from records of that group.
        for (int32_t e = d; ev_in_view(view, e); e = ev_parent(view, e)) {
            const uint8_t *rec = ev_record(view, e);
            if (rec && (element_code(rec) & kGroupBitInteraction) &&
                svgml_u8(rec, kPosPointerEvents) == kKwMonitor)
                send_event(view, kEvSystem, e, time, code, x, y, phase);
        }
        uint8_t pe = ev_in_view(view, d) ? ev_pointer_events(view, d) : kKwUnset;
        // A passthrough element lets the press through only where this view is not opaque. The
        // view below runs its own hit test and keeps its own press state.
        if (pe == kKwPassthrough && !(view->state & kStateOpaque)) {
            svgml *below = next_marked_view_below(view);
            if (below && prv_active(below))
                dispatch_view_pointer_event(below, time, code, x, y, phase);
        }
        if (pe == kKwMonitor || pe == kKwPassthrough) p.handled = 1;
    } else if (release) {
        prv_mem(view, kRememberPressed) = kSvgmlNone;
    }
    if (p.handled) return kGravuOk;
    Ov_Gui_Glue_NoOp(view->instance, d == kSvgmlNone ? kKwDefault : ev_cursor(view, d));
    prv_hover(view, time, d);
    if (release) {
        prv_release_target(view, time);
        int32_t click = prv_valid(view, prv_mem(view, kRememberClick));
        // A click needs the release on the element that was pressed: down on one element and up on
        // another gives none. Phases 0 and unset also give none. The focus moves before the click
        // is sent, to the nearest focusable element or to nothing.
        if (code == kEvMouseUp && phase != 0 && phase != (int32_t)kEvUnset && d != kSvgmlNone &&
            d == click) {
            int32_t f = prv_focusable_ancestor(view, d);
            if (f != kSvgmlNone)
                set_focus(view, f, true, true, x, y, phase);
            else
                set_focus(view, kSvgmlNone, false, false, x, y, phase);
            prv_send_anim_links(view, d, time, kEvClick, x, y, phase);
        }
        // Cleared after every release, click or not, so one press gives at most one click.
        prv_mem(view, kRememberClick) = kSvgmlNone;
    } else if (code == kEvMouseMove || (code == kEvLongPress && phase == kPhaseLongMove)) {
        if (d != kSvgmlNone) send_event(view, kEvSystem, d, time, code, x, y, phase);
    } else if (press && d != kSvgmlNone) {
        // Two notes are kept for one press: the element still owed a release, and the element that
        // may get a click. They are separate because a context menu cancels the click but must
        // still deliver the release.
        prv_mem(view, kRememberPressTarget) = d;
        prv_mem(view, kRememberClick) = d;
        p.target_code = code;
        send_event(view, kEvSystem, d, time, code, x, y, phase);
    } else if (code == kEvContextMenu) {
        prv_mem(view, kRememberClick) = kSvgmlNone;
        // A press still open on another element is ended first, before the context menu starts its
        // own press and release.
        if (prv_valid(view, prv_mem(view, kRememberPressTarget)) != d)
            prv_release_target(view, time);
        if (d != kSvgmlNone) {
            int32_t f = prv_focusable_ancestor(view, d);
            // set_focus does nothing for an element that already has the focus. Dropping the focus
            // here makes the later call send a fresh focus in.
            if (f != kSvgmlNone && prv_mem(view, kRememberFocus) == f)
                set_focus(view, kSvgmlNone, false, false, x, y, phase);
            prv_send_anim_links(view, d, time, kEvMouseDown, x, y, phase);
            if (f != kSvgmlNone) set_focus(view, f, true, true, x, y, phase);
            // The mouse down above is paired at once with a mouse up: the element is entered as
            // press target and released. The context-menu event itself comes last.
            prv_mem(view, kRememberPressTarget) = d;
            p.target_code = kEvMouseDown;
            prv_release_target(view, time);
            send_event(view, kEvSystem, d, time, kEvContextMenu, (intptr_t)kEvUnset,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        } else {
            set_focus(view, kSvgmlNone, false, false, x, y, phase);
        }
        return kGravuOk;
    }
    // The handlers run so far may have changed the document, so the element is checked again
    // before its animations and links are used.
    if (d != kSvgmlNone && ev_in_view(view, d)) {
        ev_animate(view, d, time, code, 0);
        return activate_links(view, d, code, x, y, nullptr, nullptr, true);
    }
    return kGravuOk;
}

svgml *top_input_view(svgml *view_list) {
    if (!view_list) return nullptr;
    // Views that are not drawn or have failed are passed over, so input can reach a view beneath
    // them.
    for (svgml *v = top_view(view_list); v; v = v->below) {
        if ((v->state & kStateDrawn) && !(v->state & kStateFailed)) return v;
    }
    return nullptr;
}

int dispatch_pointer_event(svgml *view_list, int64_t time, int32_t code, int32_t x, int32_t y,
                           int32_t phase) {
    // With no separate sampling time, the event time serves for both.
    return dispatch_pointer_sample(view_list, time, time, code, x, y, phase);
}

int dispatch_pointer_sample(svgml *view_list, int64_t time, int64_t sample_time, int32_t code,
                            int32_t x, int32_t y, int32_t phase) {
    if (!view_list) return -kGravuInvalid;
    svgml *view = top_input_view(view_list);
    GravuEventLoop *loop = view ? view_event_loop(view, false) : nullptr;
    if (!view || !loop) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (time == kEvNow) time = event_time_now(view->instance);
    if (sample_time == kEvNow) sample_time = time;
    // The samples form a ring and sample_index is the newest. A new position takes the next slot,
    // with slot 0 following the last one; an unchanged position only renews the time of the newest
    // slot.
    int newest = loop->sample_index;
    bool moved = x != loop->sample_x[newest] || y != loop->sample_y[newest];
    int next = moved ? (newest + 1) % kGravuPointerSamples : newest;
    if (code == kEvMouseDown) {
        // A press fills the whole ring with its own point, so movement from before the press has
        // no part in the pointer velocity.
        loop->sample_index = 0;
        for (int i = 0; i < kGravuPointerSamples; i++) {
            loop->sample_time[i] = (uint64_t)sample_time;
            loop->sample_x[i] = (int16_t)x;
            loop->sample_y[i] = (int16_t)y;
        }
    } else if (code == kEvMouseUp || (code == kEvMouseMove && phase == kPhasePressed)) {
        // Only movement with the pointer down, and the final release, are recorded; plain hovering
        // leaves the samples alone.
        loop->sample_index = next;
        loop->sample_time[next] = (uint64_t)sample_time;
        loop->sample_x[next] = (int16_t)x;
        loop->sample_y[next] = (int16_t)y;
    }
    if ((code >= kEvMouseMove && code <= kEvLongPress) || code == kEvContextMenu) {
        int level = loop->grab_level;
        // Any level outside the slots means no grab is tried and the event goes to the view.
        if (level >= 0 && level < kGravuGrabSlots) {
            GravuGrab &g = loop->grabs[level];
            if ((g.callback || g.handler) && g.view && prv_active(g.view) && !prv_closing(g.view)) {
                // The level is raised while the grab runs, so a pointer event sent from inside it
                // goes to the next slot and does not enter the same grab again.
                loop->grab_level++;
                // The grab holds a handle, which is turned into an offset for each event. If the
                // element is gone, a callback is given 0 while a handler is given kSvgmlNone.
                int32_t element = get_handle_element_offset(g.view, g.element);
                if (g.callback)
                    g.callback(g.view, kEvSystem, element == kSvgmlNone ? 0 : element, g.user_data,
                               time, (int16_t)code, x, y, phase);
                else
                    g.handler(g.view, element, g.user_data, time, code, x, y, phase);
                // The grab may have popped grabs itself, so the level is tested before it is
                // lowered and cannot fall below 0 here.
                if (loop->grab_level > 0) loop->grab_level--;
                return kGravuOk;
            }
        }
    }
    if (prv_active(view) && !prv_closing(view))
        dispatch_view_event(view, view->first, time, code, x, y, phase, 0);
    return kGravuOk;
}

int dispatch_view_event(svgml *view, int32_t start, int64_t time, int32_t event, intptr_t a1,
                        intptr_t a2, intptr_t a3, intptr_t reserved) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // A view that does not take events answers kGravuOk, so the caller cannot tell this from a
    // delivered event.
    if (!prv_active(view)) return kGravuOk;
    if (reserved != 0) return kGravuInvalid;
    if (time == kEvNow) time = event_time_now(view->instance);
    // Start 0 means the whole view.
    if (start == 0) start = view->first;
    switch (event) {
    case kEvKeyDown:
    case kEvKeyUp:
    case kEvKeyPress:
        return prv_key_path(view, start, time, event, (int32_t)a1);
    case kEvLoad:
    case kEvUnload:
    case kEvReload:
        return prv_load_path(view, start, time, event, a1, a2, a3);
    case kEvOrientate: {
        const uint8_t *rec = ev_record(view, start);
        int32_t end = ev_subtree_end(view, start);
        // Only the direct children of start are searched, and the first link set to act on
        // orientation is the one activated.
        for (int32_t c = start + (rec ? element_record_size(rec) : 1);
             c < end && ev_in_view(view, c); c = ev_subtree_end(view, c)) {
            if (ev_code(view, c) == kElemA &&
                get_attribute_event(view, c, kAttrActuate) == kEvOrientate)
                return activate_links(view, c, kEvOrientate, (int32_t)a1, (int32_t)a2, nullptr,
                                      nullptr, true);
        }
        return kGravuOk;
    }
    case kEvPause:
    case kEvResume:
        prv_pause_resume(view, start, time, event, a1, a2, a3);
        return kGravuOk;
    default:
        // Every other code is treated as a pointer event. Its start element is not used, because
        // the hit test decides who receives it.
        return dispatch_view_pointer_event(view, time, event, (int32_t)a1, (int32_t)a2,
                                           (int32_t)a3);
    }
}

int dispatch_view_event(svgml *view, int32_t element, int64_t time, int32_t event, int32_t x,
                        int32_t y) {
    // The third argument is passed as unset, which the load path requires.
    return dispatch_view_event(view, element, time, event, (intptr_t)x, (intptr_t)y,
                               (intptr_t)kEvUnset, 0);
}

void set_focus(svgml *view, int32_t element, bool focus, bool animate, intptr_t a1, intptr_t a2,
               intptr_t a3) {
    if (!view || !view->doc) return;
    int32_t current = prv_valid(view, prv_mem(view, kRememberFocus));
    // Giving focus to its present holder does nothing. Taking it away works for kSvgmlNone, which
    // means whoever has it, or for the present holder; naming another element changes nothing.
    bool acts = focus ? element != current : (element == kSvgmlNone || element == current);
    if (!acts) return;
    int64_t time = event_time_now(view->instance);
    if (current != kSvgmlNone) {
        // Forgotten before the focus out is sent, so a handler that asks for the focus finds it
        // free.
        prv_mem(view, kRememberFocus) = kSvgmlNone;
        send_event(view, kEvSystem, current, time, kEvFocusOut, a1, a2, a3);
        ev_animate(view, current, time, kEvFocusOut, 0);
    }
    // Tested after the focus out, whose handler may have changed the document. An element that
    // cannot take the focus leaves the view without any, since the old holder has already lost it.
    if (focus && ev_in_view(view, element) && ev_focusable(view, element)) {
        prv_mem(view, kRememberFocus) = element;
        send_event(view, kEvSystem, element, time, kEvFocusIn, a1, a2, a3);
        if (animate) ev_animate(view, element, time, kEvFocusIn, 0);
    }
}

int overlay_close_on_opposite(svgml *view, int32_t a_element, int32_t code) {
    if (!prv_active(view) || ev_code(view, a_element) != kElemA) return kGravuOk;
    if ((uint8_t)get_attribute_enum(view, a_element, kAttrTarget) != kKwOverlay) return kGravuOk;
    int32_t actuate = get_attribute_event(view, a_element, kAttrActuate);
    // An overlay closes on the event opposite to the one that opened it. A link with no actuate
    // event is never closed this way.
    if (actuate == kSvgmlNone || opposite_event(actuate) != code) return kGravuOk;
    uint64_t serial = link_overlay_serial(view, a_element);
    if (!serial) return kGravuOk;
    svgml *overlay = find_view_by_serial(view->instance, serial);
    if (overlay) unload_view_now(overlay, 0);
    // Cleared even if the overlay was already gone, so the link does not look for it again.
    set_link_overlay_serial(view, a_element, 0);
    return kGravuOk;
}

// Finds the nearest link from the element upwards that acts on this event, tells its parent,
// raises a view already open for the target or unloads the views to be replaced, and then opens
// the new one with its load event posted.
int activate_links(svgml *view, int32_t element, int32_t code, int32_t x, int32_t y,
                   void *client_data, GravuViewEventCallback view_event, bool notify) {
    if (!prv_active(view)) return kGravuOk;
    // Activation by key brings no position, so the middle of the element is used: left 10 and
    // width 100 give x 60. It is also stored as the pointer position, which load_view_above copies
    // to the view it opens.
    if (x == kSvgmlNone && y == kSvgmlNone && ev_in_view(view, element)) {
        int32_t bx, by, bw, bh;
        if (get_element_bounds(view, element, &bx, &by, &bw, &bh) == 0) {
            x = bx + bw / 2;
            y = by + bh / 2;
            view->doc->pointer_x = x;
            view->doc->pointer_y = y;
        }
    }
    int32_t a = kSvgmlNone;
    for (int32_t e = element; ev_in_view(view, e); e = ev_parent(view, e)) {
        if (ev_code(view, e) != kElemA) continue;
        int32_t actuate = get_attribute_event(view, e, kAttrActuate);
        // A link with no actuate event acts on a click.
        if (actuate == code || (actuate == kSvgmlNone && code == kEvClick)) {
            a = e;
            break;
        }
    }
    if (a == kSvgmlNone) return kGravuOk;
    int64_t time = event_time_now(view->instance);
    // Only a link with an id announces its activation, to its parent element or, at the top, to
    // the application.
    if (notify && *ev_id(view, a)) {
        int32_t parent = ev_parent(view, a);
        send_event(view, a, parent == kSvgmlNone ? kEvApplication : parent, time, kEvActivate, x, y,
                   (intptr_t)kEvUnset);
    }
    char href[256] = {0};
    get_attribute_text(view, a, kAttrHref, href, sizeof href);
    uint8_t target = (uint8_t)get_attribute_enum(view, a, kAttrTarget);
    GravuEventLoop *loop = view_event_loop(view);
    // For reuse and overlay, a document that is already open is brought to the top and not opened
    // a second time. Posted events are drained first, since they may open or close views and so
    // change the answer.
    if (target == kKwReuse || target == kKwOverlay) {
        drain_posted_events(loop);
        char resolved[256];
        if (*href && resolve_path(view, href, resolved, sizeof resolved) == 0) {
            svgml *open = find_open_view(view, resolved);
            if (open) {
                svgml *top = top_view(view);
                if (open != top) move_view_above(open, top);
                return kGravuOk;
            }
        }
    }
    // Counts the views to unload, this one included: replace takes 1, parent 2, grandparent 3. For
    // top the number is merely large enough that one of the stops in the loop ends it.
    int count = 0;
    switch (target) {
    case kKwReplace:
        count = 1;
        break;
    case kKwParent:
        count = 2;
        break;
    case kKwGrandparent:
        count = 3;
        break;
    case kKwTop:
        count = 32767;
        break;
    default:
        break;
    }
    svgml *bottom = view->instance->view_list;
    for (svgml *v = view; v && count > 0; v = v->below) {
        // Views already unloading are stepped over without being counted.
        if (prv_closing(v)) continue;
        // The view that heads the instance's list is never unloaded here. Without an href nothing
        // would take the place of the closed views, so the view directly above it stays as well.
        if (v == bottom || (!*href && v->below == bottom)) break;
        bool main_view = (v->open_flags & kOpenMainView) != 0;
        unload_view_now(v, 0);
        count--;
        // A main view is unloaded but ends the run, so the views beneath it are not touched.
        if (main_view) break;
    }
    if (!*href) return kGravuOk;
    svgml *nearest = view;
    while (nearest && prv_closing(nearest) && nearest != view) nearest = nearest->below;
    if (!client_data) client_data = nearest->doc->client_data;
    if (!view_event) view_event = nearest->doc->view_event;
    drain_posted_events(loop);
    uint32_t flags = kOpenAppView;
    if (target == kKwTop || target == kKwBlank) flags |= kOpenMainView;
    int status = 0;
    svgml *opened = load_view_above(view, client_data, view_event, view->doc->view_filter, href,
                                    flags | kOpenWithoutLoad, &status);
    if (!opened) return status;
    if (target == kKwOverlay) set_link_overlay_serial(view, a, get_view_serial(opened));
    // The load is posted and not run here, so it happens after the present event, once the caller
    // has finished with its own view.
    post_event(opened, kEvSystem, kEvSystem, time, kEvLoad, x, y, (intptr_t)kEvUnset);
    return kGravuOk;
}

// ---- views

int close_view(svgml *view) {
    if (!view) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // Only a request is recorded; nothing is unloaded in this call. A view already unloading needs
    // no request.
    if (!(view->state & kStateUnloading)) view->state |= kStateCloseRequested;
    return kGravuOk;
}

int request_view_reset(svgml *view) {
    return close_view(view);
}

// Sends the unload event, delivers what is posted, then hands the view to close_view_later. A
// second call during unloading returns kGravuOk without sending anything again.
int unload_view_now(svgml *view, uint32_t flags) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (flags != 0 && flags != kOpenNoUnloadAnimations)
        return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    if (view->state & kStateUnloading) return kGravuOk;
    if (view->open_flags & kOpenDataOnly) return kGravuCannotUnload;
    // load_view_above returns a view-only view without reading a document, so there is nothing to
    // send unload to; it is marked as failed at once.
    if (view->open_flags & kOpenViewOnly) {
        view->state |= kStateFailed;
        view->open_flags &= ~kOpenViewOnly;
        update_view_flags(view);
        return kGravuOk;
    }
    // An empty document has no first element to receive the event.
    if (view->end > view->first)
        send_event(view, kEvSystem, view->first, event_time_now(view->instance), kEvUnload,
                   view->doc->pointer_x, view->doc->pointer_y, (intptr_t)kEvUnset);
    // Events posted by the unload handlers are delivered now, before the closing begins.
    drain_posted_events(view_event_loop(view, false));
    return close_view_later(view, flags);
}

int read_view_and_load(svgml *view, int read_mode) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    int status = read_svgml(view, view->open_flags & (kOpenTryCache | kOpenAnimationsAtEnd));
    // Tells the error event which step failed: 1 for reading, 2 for loading.
    int kind = 1;
    if (status != 0) {
        report_error(kLoaderPath, __LINE__, status, "Failed to read SVGML", view->doc->path,
                     view->below ? view->below->doc->path : "(null)", 0);
    } else {
        update_view_flags(view);
        kind = 2;
        status = dispatch_view_event(view, view->first, event_time_now(view->instance), kEvLoad,
                                     view->doc->pointer_x, view->doc->pointer_y);
    }
    // With read mode 0 the failure is only returned and the application gets no error event.
    if (read_mode != 0 && status != 0)
        send_event(view, kEvSystem, kEvApplication, event_time_now(view->instance), kEvError,
                   status, read_mode, kind);
    return status;
}

svgml *load_view_above(svgml *view, void *client_data, GravuViewEventCallback view_event,
                       GravuViewEventCallback view_filter, const char *path, uint32_t open_flags,
                       int *out_status) {
    int status_value = 0;
    // A caller that passes no status still gives the body something to write to, so no later line
    // has to test for null.
    int &status = out_status ? *out_status : status_value;
    status = 0;
    // This flag is meant for this routine alone and is removed before the flags go to open_view.
    bool no_load = (open_flags & kOpenWithoutLoad) != 0;
    open_flags &= ~kOpenWithoutLoad;
    if (!view || !view->doc || !path || !*path) {
        status = Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        return nullptr;
    }
    if (!client_data) client_data = view->doc->client_data;
    if (!view_event) view_event = view->doc->view_event;
    drain_posted_events(view_event_loop(view, false));
    svgml *opened = open_view(view, view->instance, path, view->doc->width, view->doc->height,
                              open_flags | kOpenPlaceAbove, client_data, view_event,
                              view->doc->host_event, view->doc->post_event, view->doc->trace_hook);
    if (!opened) {
        status = kGravuInvalid;
        return nullptr;
    }
    opened->doc->view_filter = view_filter;
    // The new view starts with the pointer where the old one had it, so its load event carries a
    // real position.
    opened->doc->pointer_x = view->doc->pointer_x;
    opened->doc->pointer_y = view->doc->pointer_y;
    if (open_flags & kOpenViewOnly) return opened;
    status = read_svgml(opened, open_flags & (kOpenTryCache | kOpenAnimationsAtEnd));
    if (status != 0) {
        report_error(kLoaderPath, __LINE__, status, "Failed to read SVGML", path, nullptr, 0);
        // On failure the view is marked as failed and null is returned, so the caller learns the
        // reason from the status only.
        opened->state |= kStateFailed;
        update_view_flags(opened);
        return nullptr;
    }
    update_view_flags(opened);
    // The caller now owes the view its kEvLoad; activate_links posts it.
    if (no_load) return opened;
    status = dispatch_view_event(opened, opened->first, event_time_now(view->instance), kEvLoad,
                                 opened->doc->pointer_x, opened->doc->pointer_y);
    if (status != 0) {
        opened->state |= kStateFailed;
        update_view_flags(opened);
        return nullptr;
    }
    return opened;
}

svgml *open_view_above(svgml *view, void *client_data, GravuViewEventCallback view_event,
                       const char *path, uint32_t open_flags, int *out_status) {
    int status_value = 0;
    int &status = out_status ? *out_status : status_value;
    if (!view || !view->doc || !path || !*path || (open_flags & ~kOpenAboveAllowed)) {
        status = Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        return nullptr;
    }
    return load_view_above(view, client_data, view_event, view->doc->view_filter, path,
                           open_flags | kOpenDataOnly | kOpenWithoutLoad, &status);
}

int reload_input_views(svgml *view_list, int64_t time) {
    if (!view_list) return kGravuOk;
    for (svgml *v = top_view(view_list); v; v = v->below) {
        if ((v->state & kStateDrawn) && prv_active(v))
            dispatch_view_event(v, v->first, time, kEvReload, v->doc->pointer_x, v->doc->pointer_y);
        // The opaque view itself is still reloaded; the views it covers are not.
        if (v->state & kStateOpaque) break;
    }
    return kGravuOk;
}

int finish_view(svgml *view) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    GravuEventLoop *loop = view_event_loop(view);
    if (!loop) return kGravuInvalid;
    // A failed view gets no finish event. An unloading view is marked as failed after its event,
    // so a second call sends none, while timers and grabs are released on either path.
    if (!(view->state & kStateFailed)) {
        if (ev_in_view(view, view->first))
            send_event(view, view->first, kEvApplication, event_time_now(view->instance), kEvFinish,
                       (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        if (view->state & kStateUnloading) {
            view->state |= kStateFailed;
            update_view_flags(view);
        }
    }
    free_view_timers(view);
    pop_view_grabs(view);
    return kGravuOk;
}

int finish_view_now(svgml *view) {
    if (!view || !view->doc) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    // No finish event is sent on this path. The view is marked as failed first, so top_input_view
    // already passes over it while the document is reset and the posted events are drained.
    view->state |= kStateFailed;
    reset_document(view);
    update_view_flags(view);
    drain_posted_events(view_event_loop(view, false));
    free_view_timers(view);
    pop_view_grabs(view);
    return kGravuOk;
}

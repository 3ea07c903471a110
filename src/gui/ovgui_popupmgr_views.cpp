// The popup manager's views: loading, replacing, unloading and preloading popup views above the
// host's base view, their signals and arrangement, and the focus rules between popups.
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_private.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/read_svgml.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_thread.h"

namespace {

// An unloaded view stays on screen this long at most to play its exit animation.
constexpr uint32_t kExitAnimationMs = 500;
// The active popup is shown at least this long before its auto-dismiss removes it.
constexpr uint32_t kMinimumShowMs = 2000;
constexpr uint32_t kRedrawCommand = 4;
// The arrangement starts over after each view change; this bounds a popup kind that keeps
// failing in a way that would make it start over for ever.
constexpr int kArrangeRounds = 32;

PopupmgrManager &M = g_popupmgr;

struct Area {
    int32_t x, y, w, h;
};

const char *prv_path(const svgml *view) {
    return view && view->doc ? view->doc->path : "none";
}

// Gives nothing for a view without elements or with another kind of first element. Callers then
// treat the view as having no area and as not visible.
uint8_t *prv_root(svgml *view) {
    if (!view || !view->doc || view->end <= view->first) return nullptr;
    uint8_t *root = get_element(view, view->first, 0);
    if (!root) return nullptr;
    uint32_t code = element_code(root);
    return code == kElemSvg || code == kElemUse ? root : nullptr;
}

// The root's rectangle resolved against the view's document and clipped to the screen, which is
// the base view's document (a view's own document takes the size of its root when it is read).
Area prv_root_area(svgml *view, const uint8_t *root) {
    svgml *screen = M.baseView && M.baseView->doc ? M.baseView : view;
    int32_t width = screen->doc->width, height = screen->doc->height;
    int32_t x = length_resolve(svgml_i32(root, kPosBoxX), width);
    int32_t y = length_resolve(svgml_i32(root, kPosBoxY), height);
    int32_t w_raw = svgml_i32(root, kPosBoxWidth), h_raw = svgml_i32(root, kPosBoxHeight);
    int32_t w = length_is_unset(w_raw) ? width : length_resolve(w_raw, width);
    int32_t h = length_is_unset(h_raw) ? height : length_resolve(h_raw, height);
    // Clipping moves the edges, not just the origin: on a screen 400 wide, x -10 with width 100
    // becomes x 0 with width 90. A root wholly outside, such as x 410, ends up with width 0
    // instead of a negative one.
    int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int32_t x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
    return Area{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

// Shared edges count as contained, so a view of exactly the same size covers the other.
bool prv_contains(const Area &outer, const Area &inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Only the view a popup is currently using counts; a view that is merely kept preloaded does not.
bool prv_is_popup_view(const svgml *view) {
    for (const PopupContext &c : M.contexts)
        if (c.descriptor && c.view == view) return true;
    return false;
}

// Places the view directly beneath another one.
void prv_place_below(svgml *view, svgml *other) {
    // Views can only be moved above another one. When the other is at the bottom, the view goes
    // above it first and the other is then lifted over the view.
    if (other->below) {
        move_view_above(view, other->below);
    } else {
        move_view_above(view, other);
        move_view_above(other, view);
    }
}

bool prv_lies_below(svgml *view, svgml *other) {
    for (svgml *v = other ? other->below : nullptr; v; v = v->below)
        if (v == view) return true;
    return false;
}

int prv_dispatch(svgml *view, int32_t event, intptr_t a1, intptr_t a2) {
    return dispatch_view_event(view, view->first, kEvNow, event, a1, a2, (intptr_t)kEvUnset, 0);
}

// The event loop may still hold this view as its input view. That pointer is dropped while the
// view's instance can still be read; after the destruction it would dangle.
void prv_destroy(svgml *view) {
    finish_view_now(view);
    GravuEventLoop *loop = view->instance ? view->instance->event_loop : nullptr;
    if (loop && loop->input_view == view) loop->input_view = nullptr;
    destroy_view(view);
}

void prv_invalidate_later() {
    Ov_WM_InvalidateWindow(M.window, nullptr, 1);
}

// The view waiting for deletion is drawn again at once while an exit animation of its own runs
// on it. With nothing moving it stands as it is, and the window is drawn again only when the
// wait ends and the view goes: a redraw before that would show the same screen.
void prv_invalidate_while_deleting() {
    const svgml *view = M.deletingView;
    if (view && view->doc && view->doc->animation_deadline != 0) {
        prv_invalidate_later();
        return;
    }
    // The extra millisecond matches the test in the view update, which wants more than 500 ms to
    // have passed. After 120 ms of waiting 380 are left, the redraw is asked for in 381, and by
    // then 501 ms have gone by.
    uint32_t waited = Pm_Now() - M.deletingSince;
    uint32_t left = waited < kExitAnimationMs ? kExitAnimationMs - waited : 0;
    Ov_WM_InvalidateWindow(M.window, nullptr, left + 1);
}

// Loads the popup's view: on top (below none) or directly beneath `below`.
bool prv_load_view(PopupContext *c, svgml *below) {
    // Sets the context's view only on success. On failure the caller decides what becomes of the
    // popup. The base view must exist, because new views take their size and hooks from the top of
    // its stack.
    OV_ASSERT_FATAL(M.baseView != nullptr);
    svgml *top = top_view(M.baseView);
    const char *path = c->descriptor->viewPath(c, below);
    if (!path) {
        OV_LOGE("Ovgui_popupmgr %s: popup \"%s\" returned NULL as the gui_path so discarding.",
                "LoadView", Pm_Name(c));
        return false;
    }
    // Popup kinds name their views from the device's root ("./Resources/popups/..."); the
    // device file system takes that as the absolute path.
    if (path[0] == '.' && path[1] == '/') path++;
    svgml *view = nullptr;
    // Only a popup with a preloaded view can take over a view that is already open; for others a
    // new one is opened even if the same path is in use.
    if (c->preloadedView) {
        view = find_open_view(top, path);
        if (!view && strcmp(prv_path(c->preloadedView), path) == 0) view = c->preloadedView;
    }
    if (view) {
        if (view != top) move_view_above(view, top);
        // The callback ignores views without client data, and preloading leaves it empty. It must
        // point to the context again before the signals further down are sent.
        view->doc->client_data = c;
        // The view was playing its exit. Taking it out of the waiting place keeps the next view
        // update from deleting it while the popup uses it again.
        if (view == M.deletingView) {
            if (!(c->flags & kPopupFlagLoadedBefore)) Pm_SignalView(view, kPopupSignalPreloaded);
            cancel_pointer_press(view);
            M.deletingView = nullptr;
        }
        if (!below) {
            view->state &= ~(uint32_t)kStateCovered;
            update_view_flags(view);
            c->view = view;
            return true;
        }
    } else {
        view =
            open_view(top, M.host, path, top->doc->width, top->doc->height, kOpenPlaceAbove, c,
                      PopupViewEventCallback, nullptr, top->doc->post_event, top->doc->trace_hook);
        // A view that could not be opened is treated like one that could not be read; in the
        // second case the half-made view is destroyed here, so the context never points to it.
        int status = view ? read_svgml(view, 0) : kGravuInvalid;
        if (status != 0) {
            ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "LoadView", "false");
            if (view) prv_destroy(view);
            return false;
        }
        update_view_flags(view);
        if (!below) {
            prv_dispatch(view, kEvLoad, top->doc->pointer_x, top->doc->pointer_y);
            c->view = view;
            return true;
        }
        prv_dispatch(view, kEvLoad, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    }
    // Reused and newly opened views both arrive here while lying at the top, and are now brought
    // down beneath the given view.
    prv_place_below(view, below);
    c->view = view;
    return true;
}

// Type 0 loads a popup without a view; 3 and 4 replace its view from below and from above.
// True when the load failed (the popup was discarded).
bool prv_load_popup_view(PopupContext *c, uint32_t type, svgml *below) {
    // The new view is loaded while the old one still exists, and only then is the old one
    // unloaded, so a visible popup leaves no gap on the screen.
    OV_ASSERT_FATAL(type == 0 ? c->view == nullptr
                              : (c->view != nullptr && (type == kPmUnloadReplacedUnder ||
                                                        type == kPmUnloadReplacedOver)));
    svgml *old = c->view;
    if (old) {
        // A view nobody can see needs no exit animation and goes before the load. For a
        // replacement from below, a visible old view becomes the one the new view is placed
        // beneath.
        if (!Pm_IsViewVisible(old, true, true)) {
            Pm_UnloadView(old, kPmUnloadNow);
            old = nullptr;
        } else if (type == kPmUnloadReplacedUnder) {
            below = old;
        }
        c->view = nullptr;
    }
    bool ok = prv_load_view(c, below);
    if (ok) {
        c->flags |= kPopupFlagHasView;
        // The first-load signal goes to a popup's first visible view, and again to a visible view
        // that replaces the old one from above. A replacement from below, or a reload after the
        // view was taken away, gets the plain signal.
        bool quiet = (type != kPmUnloadReplacedOver && (c->flags & kPopupFlagLoadedBefore)) ||
                     !Pm_IsViewVisible(c->view, true, false);
        Pm_SignalView(c->view, quiet ? kPopupSignalLoaded : kPopupSignalLoadedFirst);
        c->flags |= kPopupFlagLoadedBefore;
        // A new view knows nothing of what its popup went through, so the activation is repeated
        // for it. Unless the popup is the active one with the display on, a deactivation follows
        // directly.
        if (c->flags & kPopupFlagActivatedBefore) {
            Pm_SignalView(c->view, kPopupSignalActivated);
            if (!(c == M.active && (M.state & kPmDisplayOn)))
                Pm_SignalView(c->view, kPopupSignalDeactivated);
        }
        // The signals just sent run the popup's handler, which may have asked to be discarded. The
        // new view is then removed at once and the load counts as failed.
        if (c->flags & kPopupActionDiscard) {
            svgml *view = c->view;
            c->view = nullptr;
            c->flags &= ~(uint32_t)kPopupFlagHasView;
            Pm_UnloadView(view, kPmUnloadNow);
            ok = false;
        }
    } else {
        c->flags |= kPopupFlagLoadFailed;
    }
    // After a failure there is no successor, so the old view leaves by the normal way instead of
    // as a replaced one.
    if (old) Pm_UnloadView(old, ok ? type : kPmUnloadNormal);
    if (!ok) {
        // A context being prepared, or one already removed by its handler, has no queue position
        // and must not be discarded here.
        if (Pm_PositionOf(c) >= 0) Pm_DiscardPopup(c);
        return true;
    }
    Ov_Gui_Glue_SendSystemCommand(M.host, kRedrawCommand);
    return false;
}

// True when the arrangement must start over.
bool prv_update_popup_view(PopupContext *c, svgml *below) {
    const char *action = nullptr;
    uint32_t type = 0;
    // A missing view outranks any requested action, and replacing from above outranks replacing
    // from below.
    if (!c->view) {
        action = "load";
    } else if (c->flags & kPopupActionReplaceOver) {
        action = "replace_over";
        type = kPmUnloadReplacedOver;
    } else if (c->flags & kPopupActionReplaceUnder) {
        action = "replace_under";
        type = kPmUnloadReplacedUnder;
    }
    if (action) {
        // The name is fetched before the load because a failed load discards the popup, and the
        // log line still needs it.
        const char *name = Pm_Name(c);
        c->flags &= ~kPopupViewActions;
        if (prv_load_popup_view(c, type, below)) {
            OV_LOGI("Popupmgr views: \"%s\" had a load error while doing a %s action.", name,
                    action);
            return true;
        }
        OV_LOGI("Popupmgr views: \"%s\" did a %s action of view %s.", name, action,
                prv_path(c->view));
    } else {
        if (c->flags & kPopupActionRefresh) {
            // With the display off the refresh flag stays set and the arrangement is asked for
            // again, so a later view update makes up for it.
            if (!(M.state & kPmDisplayOn)) {
                M.state |= kPmArrange;
                return false;
            }
            if (prv_dispatch(c->view, kEvReload, (intptr_t)kEvUnset, (intptr_t)kEvUnset) != 0)
                ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "RefreshPopup",
                           "0 == rc");
        }
        if (c->flags & kPopupActionSignal) {
            Pm_SignalView(c->view, kPopupSignalTimer);
            OV_LOGI("Popupmgr views: \"%s\" did a %s action of view %s.", Pm_Name(c), "signal",
                    prv_path(c->view));
        }
        c->flags &= ~kPopupViewActions;
    }
    return Pm_FlushPending();
}

// One round of the arrangement: true when it must start over.
bool prv_arrange_round() {
    // At most two popups keep a view: the first in line and the next, placed beneath it. With A
    // held in front of B, C and D, B becomes first, C second, and A and D lose their views.
    // Nothing is in line while the manager is not enabled.
    PopupContext *first = nullptr, *second = nullptr;
    for (int i = 0; i < kPopupQueueLength;) {
        PopupContext *c = M.queue[i];
        if (!c) break;
        bool in_line = M.enableCount > 0 && !(c->flags & kPopupHeldOrSuppressed);
        if (in_line && !first) {
            first = c;
        } else if (in_line && !second) {
            second = c;
        } else {
            if (c->view) {
                // The popup hears that it is out of line while its view still exists. The context
                // lets go of the view before the unloading begins.
                Pm_DeliverNotice(c, nullptr, kPopupNoticeOutOfLine, 0, 0, 0, 0);
                svgml *view = c->view;
                c->view = nullptr;
                c->flags &= ~(uint32_t)kPopupFlagHasView;
                Pm_UnloadView(view, Pm_IsViewVisible(view, true, true) ? kPmUnloadReplacedOver
                                                                       : kPmUnloadNow);
            }
            c->flags &= ~kPopupViewActions;
        }
        i++;
    }
    // Notices and unloading can bring in a new popup, which makes the choice of first and second
    // outdated, so the round starts over.
    if (Pm_FlushPending()) return true;
    if (!first) {
        if (M.active) {
            Pm_DeactivatePopup();
            M.active->flags &= ~(uint32_t)kPopupFlagActive;
            M.active = nullptr;
        }
        return false;
    }
    if (prv_update_popup_view(first, nullptr)) return true;
    // Deactivation works on the manager's active popup, so it has to come before the change;
    // activation needs the new one in place. With the display off activation is left out here and
    // happens when the display comes on.
    if (first != M.active) {
        PopupContext *old = M.active;
        if (old) {
            Pm_DeactivatePopup();
            old->flags &= ~(uint32_t)kPopupFlagActive;
            // The new first popup may have been lying as second directly beneath the old one. The
            // two views change places so that the first is in front.
            if (old->view && first->view && first->view->above == old->view)
                prv_place_below(old->view, first->view);
        }
        M.active = first;
        first->flags |= kPopupFlagActive;
        if (M.state & kPmDisplayOn) {
            const sOvguiPopupsHooks *h = Ovgui_Popupmgr_GetPopupsHooks();
            if (h && h->enable_display) h->enable_display(true);
            Pm_ActivatePopup();
        }
    }
    if (second && prv_update_popup_view(second, first->view)) return true;
    return false;
}

} // namespace

bool Pm_ViewArea(svgml *view, int32_t *x, int32_t *y, int32_t *w, int32_t *h) {
    uint8_t *root = prv_root(view);
    if (!root) return false;
    Area a = prv_root_area(view, root);
    *x = a.x, *y = a.y, *w = a.w, *h = a.h;
    return true;
}

// Without the rectangle the question is whether anything of the whole screen is left free by the
// views above; with it, only the view's own area counts, and an area of no size is never visible.
// The display check also accepts the always-on display.
bool Pm_IsViewVisible(svgml *view, bool check_display, bool use_rect) {
    uint8_t *root = prv_root(view);
    if (!root) return false;
    if (check_display && !(M.state & kPmDisplayOn) && !Ov_WM_IsAodActive()) return false;
    svgml *screen = M.baseView && M.baseView->doc ? M.baseView : view;
    Area area = {0, 0, screen->doc->width, screen->doc->height};
    if (use_rect) {
        area = prv_root_area(view, root);
        if (!ev_displayed(view, view->first) || area.w <= 0 || area.h <= 0) return false;
    }
    if (!view->above) return true;
    // Only a displayed, filled view that covers the whole area by itself hides it; partial covers
    // are not added up. Two filled views over the left and right half still leave the view counted
    // as visible. A failed view met on the way down ends the search with visible.
    for (svgml *v = top_view(view); v && v != view; v = v->below) {
        if (v->state & kStateFailed) return true;
        uint8_t *r = prv_root(v);
        if (!r) continue;
        uint32_t fill = svgml_u32(r, kPosViewportFill);
        if (fill == kSvgmlUnset32 || fill == kSvgmlNone32) continue;
        if (!ev_displayed(v, v->first)) continue;
        if (prv_contains(prv_root_area(v, r), area)) return false;
    }
    return true;
}

void Pm_SignalView(svgml *view, int32_t signal) {
    OV_ASSERT_FATAL(view != nullptr);
    int rc = send_event(view, kEvSystem, kEvApplication, (int64_t)Ov_Gui_Glue_GetTimeMs(M.host),
                        kEvSignal, signal, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    // A failing handler is only reported; the caller is not told and goes on.
    if (rc != 0)
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "SignalView", "0 == rc");
}

// Signals the popup, detaches the view from it, and then deletes the view at once or lets it wait
// for its exit animation. Just one view can wait at a time.
void Pm_UnloadView(svgml *view, uint32_t type) {
    OV_ASSERT_FATAL(view != nullptr && type >= kPmUnloadNormal && type <= kPmUnloadReplacedOver);
    svgml *beneath = view->below;
    if (beneath && beneath != M.baseView && !prv_is_popup_view(beneath)) {
        beneath->state &= ~(uint32_t)kStateCovered;
        update_view_flags(beneath);
    }
    static const int32_t kSignals[5] = {0, kPopupSignalUnload, kPopupSignalUnloadNow,
                                        kPopupSignalUnload, kPopupSignalReplacedOver};
    Pm_SignalView(view, kSignals[type]);
    // The context is found through the view, since callers may have cleared their own pointer to
    // the view already. The view must therefore still be attached when it is passed in.
    PopupContext *c = (PopupContext *)view->doc->client_data;
    OV_ASSERT_FATAL(Ovgui_Popupmgr_IsPopupContext(c));
    // The preloaded view gets no unload event because it is kept for later use. Detaching comes
    // after the event; earlier, the popup would not receive it, and from here on events of the
    // leaving view no longer reach the popup.
    if (view != c->preloadedView)
        prv_dispatch(view, kEvUnload, view->doc->pointer_x, view->doc->pointer_y);
    view->doc->client_data = nullptr;
    if (type == kPmUnloadNow) {
        Pm_DeleteView(view);
        return;
    }
    if (M.deletingView) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "UnloadView", "false");
        // If the new view lies beneath the one already waiting, it is the new one that goes at
        // once. Otherwise the older one gives up its place.
        if (prv_lies_below(view, M.deletingView)) {
            Pm_DeleteView(view);
            return;
        }
        svgml *waiting = M.deletingView;
        M.deletingView = nullptr;
        Pm_DeleteView(waiting);
    }
    static const char *const kNames[5] = {"", "normal", "", "replaced_under", "replaced_over"};
    OV_LOGI("Popupmgr views: Unload view %s type: %s.", prv_path(view), kNames[type]);
    M.deletingView = view;
    M.deletingSince = Pm_Now() ? Pm_Now() : 1;
    prv_invalidate_later();
}

void Pm_DeleteView(svgml *view) {
    OV_ASSERT_FATAL(view != nullptr);
    OV_LOGI("Popupmgr views: Deleting view %s.", prv_path(view));
    if (M.deletingView == view) M.deletingView = nullptr;
    PopupContext *p = M.preloaded;
    // A preloaded view is not simply destroyed. If its popup is not queued it is prepared afresh;
    // if it is, the view is parked beneath the base view, where the next load can pick it up. It
    // is destroyed here only when there is no base view.
    if (p && view == p->preloadedView) {
        if (!(p->flags & kPopupFlagQueued)) {
            Pm_SetupPreloadedPopup(p);
        } else if (M.baseView) {
            cancel_pointer_press(view);
            prv_place_below(view, M.baseView);
        } else {
            p->preloadedView = nullptr;
            prv_destroy(view);
        }
        return;
    }
    prv_destroy(view);
}

// Runs the popup's prepare notice and loads its view hidden beneath the base view. The context
// must not have a view in use, because its view field serves as the place where the load leaves
// its result.
void Pm_SetupPreloadedPopup(PopupContext *c) {
    OV_ASSERT_FATAL(c->view == nullptr);
    M.preparing = c;
    Pm_CallNotice(c->descriptor, kPopupNoticePrepare, c, 0, 0, c->flags);
    // The preloaded view is still playing its exit. It is left alone, and its later deletion
    // brings a popup that is not queued back to this method.
    if (c->preloadedView && M.deletingView == c->preloadedView && M.baseView) {
        M.preparing = nullptr;
        return;
    }
    if (M.baseView) {
        if (!prv_load_view(c, M.baseView))
            ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "SetupPreloadedPopup",
                       "LoadView(priv_ctx, ctx.base_svgml)");
        svgml *loaded = c->view;
        // When the load took over the same view, it is kept. A different view, or a failed load,
        // means the previous one is no longer needed and goes.
        if (c->preloadedView && c->preloadedView != loaded) {
            svgml *previous = c->preloadedView;
            c->preloadedView = nullptr;
            prv_dispatch(previous, kEvUnload, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
            prv_destroy(previous);
        }
        c->view = nullptr;
        if (loaded) {
            c->preloadedView = loaded;
            // The signal must be sent while the view is still attached; afterwards the detached
            // view's events are ignored until a load attaches it again.
            Pm_SignalView(loaded, kPopupSignalPreloaded);
            cancel_pointer_press(loaded);
            loaded->doc->client_data = nullptr;
        }
    } else if (c->preloadedView) {
        svgml *previous = c->preloadedView;
        c->preloadedView = nullptr;
        prv_dispatch(previous, kEvUnload, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        prv_destroy(previous);
    }
    M.preparing = nullptr;
    // Preparing may have changed the context. A popup that is not queued is put back to its bare
    // preloaded state, so a later show does not inherit private data or a deadline.
    if (!(c->flags & kPopupFlagQueued)) {
        c->dismissAt = 0;
        c->flags = kPopupFlagPreloaded;
        memset(c->privateData, 0, kPopupmgrPrivateSize);
        OV_LOGI("Popupmgr: precached popup \"%s\" context cleared.", Pm_Name(c));
    }
}

void Pm_ArrangeViews() {
    // Cleared before the rounds begin, so that a request made during them, such as a refresh with
    // the display off, remains for the next update.
    M.state &= ~kPmArrange;
    for (int round = 0; round < kArrangeRounds; round++)
        if (!prv_arrange_round()) return;
    ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "ArrangeViews", "false");
}

void Pm_ActivatePopup() {
    PopupContext *c = M.active;
    if (!c || !c->view) return;
    if (c->flags & kPopupFlagActivatedBefore) {
        Pm_SignalView(c->view, kPopupSignalReactivated);
    } else {
        c->flags |= kPopupFlagActivatedBefore;
        Pm_SignalView(c->view, kPopupSignalActivated);
    }
    // Zero stands for no popup being shown, so a clock reading of 0 is stored as 1.
    M.activeSince = Pm_Now() ? Pm_Now() : 1;
    // A popup due at 10500 but activated at 10000 has its end moved to 12000. The signed
    // difference also catches a deadline already passed and holds when the clock wraps round. Zero
    // means no auto-dismiss, which is why a result of 0 becomes 1.
    if (c->dismissAt && (int32_t)(c->dismissAt - M.activeSince) < (int32_t)kMinimumShowMs) {
        c->dismissAt = M.activeSince + kMinimumShowMs;
        if (c->dismissAt == 0) c->dismissAt = 1;
        Pm_Rearm(c->dismissAt);
    }
}

void Pm_DeactivatePopup() {
    PopupContext *c = M.active;
    // Resetting the start time below makes a second call do nothing, so a showing is reported and
    // signalled once even if the display goes off before the popup loses its place.
    if (c && M.activeSince) {
        Pm_ReportEvent(1, c, nullptr, Pm_Now() - M.activeSince, 0);
        if (c->view) Pm_SignalView(c->view, kPopupSignalDeactivated);
    }
    M.activeSince = 0;
}

// Moves forward only: taking D to position 1 in A, B, C, D gives A, D, B, C. If a popup that was
// passed has a view, the moved one must load its view again above it.
void Pm_MoveQueuePopup(PopupContext *c, int position) {
    int current = Pm_PositionOf(c);
    OV_ASSERT_FATAL(position >= 0 && position < current);
    bool jumped_view = false;
    for (int i = current; i > position; i--) {
        M.queue[i] = M.queue[i - 1];
        if (M.queue[i]->flags & kPopupFlagHasView) jumped_view = true;
    }
    M.queue[position] = c;
    // Suppression comes from a popup with focus further in front. It is lifted only if the move
    // has left no such popup ahead.
    if (c->flags & kPopupFlagSuppressed) {
        bool focus_in_front = false;
        for (int i = 0; i < position; i++)
            if (M.queue[i]->flags & kPopupFlagFocus) focus_in_front = true;
        if (!focus_in_front) Pm_ClearPopupFlags(c, kPopupFlagSuppressed);
    }
    if (jumped_view) c->flags |= kPopupActionReplaceOver;
}

void Pm_ClearPopupFlags(PopupContext *c, uint32_t mask) {
    bool was = (c->flags & kPopupHeldOrSuppressed) != 0;
    c->flags &= ~mask;
    // Only a popup that becomes wholly free goes on from here. One that was both held and
    // suppressed keeps its frozen time until the second reason is gone as well.
    if (!was || (c->flags & kPopupHeldOrSuppressed)) return;
    if (c->dismissAt) {
        // While frozen the field holds the time left, and it now becomes a deadline again: 3000
        // left at time 50000 gives 53000.
        c->dismissAt = Pm_Deadline(c->dismissAt);
        Pm_Rearm(c->dismissAt);
    }
    M.state |= kPmArrange;
    if (mask == kPopupFlagSuppressed)
        Pm_DeliverNotice(c, nullptr, kPopupNoticeState, 0, 0, kPopupChangeFocusReleased,
                         kPopupActionResort);
}

// Suppresses the popups behind the one taking focus, up to the next one with focus, since those
// further back are already under that one.
void Pm_SetPopupFocusStep(PopupContext *c) {
    if (c->flags & kPopupFlagFocus) return;
    c->flags |= kPopupFlagFocus;
    for (int i = Pm_PositionOf(c) + 1; i < kPopupQueueLength && M.queue[i];) {
        PopupContext *q = M.queue[i];
        if (q->flags & kPopupFlagFocus) break;
        // Taken before the flag is set, because only a popup that was running has a deadline to
        // freeze; freezing one twice would misread the time left as a deadline.
        bool shown = !(q->flags & kPopupHeldOrSuppressed);
        q->flags |= kPopupFlagSuppressed;
        if (shown) {
            if (q->flags & kPopupFlagHasView) M.state |= kPmArrange;
            if (!Pm_FreezeDismiss(q)) {
                Pm_DiscardPopup(q);
                // The discard has moved the next popup into this position, so the index must stay.
                continue;
            }
        }
        i++;
    }
    if (!(M.state & kPmFocusSuppression)) {
        OV_LOGI("%s: Setting Popup suppression as %s is taking focus.", "SetPopupFocus",
                Pm_Name(c));
        M.state |= kPmFocusSuppression;
    }
}

// With A and C holding focus in A, B, C, D, releasing A frees B and stops at C, so D stays
// suppressed. Releasing C instead frees nothing, as A is still in front. The overall suppression
// bit goes only when no queued popup has focus.
void Pm_ClearPopupFocusStep(PopupContext *c) {
    if (!(c->flags & kPopupFlagFocus)) return;
    c->flags &= ~(uint32_t)kPopupFlagFocus;
    int position = Pm_PositionOf(c);
    for (int i = 0; i < position; i++) {
        if (M.queue[i]->flags & kPopupFlagFocus) {
            OV_LOGI("%s: NOT Clearing Popup suppression as on %s release of focus as it is focus "
                    "suppressed.",
                    "ClearPopupFocus", Pm_Name(c));
            return;
        }
    }
    for (int i = position + 1; i < kPopupQueueLength && M.queue[i]; i++) {
        PopupContext *q = M.queue[i];
        if (q->flags & kPopupFlagFocus) {
            OV_LOGI("%s: NOT Clearing Popup suppression as on %s release of focus as another "
                    "popup still has focus.",
                    "ClearPopupFocus", Pm_Name(c));
            return;
        }
        Pm_ClearPopupFlags(q, kPopupFlagSuppressed);
    }
    OV_LOGI("%s: Clearing Popup suppression as %s released focus.", "ClearPopupFocus", Pm_Name(c));
    M.state &= ~kPmFocusSuppression;
}

void Pm_UpdateViewsBody() {
    if (M.enableCount <= 0 || !M.baseView) return;
    if (M.deletingView) {
        // The wait ends after the time limit, or sooner if the leaving view can no longer be seen.
        // The place is emptied before the deletion, which may prepare the popup again and looks at
        // it.
        bool expired = Pm_Now() - M.deletingSince > kExitAnimationMs;
        if (expired || !Pm_IsViewVisible(M.deletingView, true, true)) {
            svgml *view = M.deletingView;
            M.deletingView = nullptr;
            Pm_DeleteView(view);
        } else {
            prv_invalidate_while_deleting();
        }
    }
    if (M.state & kPmArrange) Pm_ArrangeViews();
    M.state &= ~(kPmViewsShown | kPmViewsCover);
    // A view still playing its exit also counts as shown. The host window is told last, when both
    // bits are up to date.
    if (M.baseView->above) {
        M.state |= kPmViewsShown;
        if (!Pm_IsViewVisible(M.baseView, false, false)) M.state |= kPmViewsCover;
    }
    Pm_HostViewsChanged();
}

// ---- public operations of the views

void Ovgui_Popupmgr_UpdateViews() {
    if (!M.started || M.enableCount <= 0) return;
    OV_ASSERT_FATAL(Ov_Vos_ProcessGetCurrentId() == M.processId);
    OV_ASSERT_FATAL(M.baseView != nullptr);
    // A call from within a running operation updates the views only; the operation that holds the
    // busy bit runs the queue's pass itself.
    if (M.state & kPmBusy) {
        Pm_UpdateViewsBody();
        return;
    }
    Pm_Enter();
    Pm_ProcessQueueActions();
    // The pass has just cleared the busy bit, so it is set by hand around the view update.
    M.state |= kPmBusy;
    Pm_UpdateViewsBody();
    M.state &= ~kPmBusy;
    // Notices of the arrangement may have given actions: their pass follows at once.
    if (M.state & kPmActionsPending) {
        Pm_Enter();
        Pm_ProcessQueueActions();
    }
}

uint32_t Ovgui_Popupmgr_Enable(AppCommon *app, svgml *base_view) {
    if (!M.started) return kPopupmgrNotStarted;
    if (!base_view) return kov_ok;
    // Calls are counted and only the first one acts. The count must be up before the arrangement,
    // which treats every popup as out of line while it is 0. A call without a base view is not
    // counted.
    if (M.enableCount++ > 0) return kov_ok;
    Pm_Enter();
    M.host = app ? app->instance : M.host;
    M.state &= ~(kPmViewsShown | kPmViewsCover);
    M.baseView = base_view;
    // The preloaded view is loaded now because that needs the base view. Whatever the arrangement
    // leaves waiting for deletion goes at once, without its exit time.
    if (M.preloaded) Pm_SetupPreloadedPopup(M.preloaded);
    Pm_ArrangeViews();
    if (M.deletingView) {
        svgml *view = M.deletingView;
        M.deletingView = nullptr;
        Pm_DeleteView(view);
    }
    Pm_ProcessQueueActions();
    return kov_ok;
}

uint32_t Ovgui_Popupmgr_DumpViews() {
    OV_LOGI("Views loaded in Popup Manager context from the top:");
    svgml *top =
        M.baseView ? top_view(M.baseView) : (M.host ? top_view(M.host->view_list) : nullptr);
    for (svgml *v = top; v; v = v->below) {
        const char *type = "unknown";
        const char *name = "none";
        if (v == M.baseView) {
            type = "base_svgml";
        } else if (v == M.deletingView) {
            type = "pending_deletion";
        } else {
            for (PopupContext &c : M.contexts) {
                if (!c.descriptor) continue;
                // Tested first, so a preloaded view that its queued popup is using is listed as
                // active.
                if (c.view == v && (c.flags & kPopupFlagQueued)) {
                    type = "active_view";
                    name = Pm_Name(&c);
                } else if (&c == M.preloaded && c.preloadedView == v) {
                    type = "pre_loaded_view";
                    name = Pm_Name(&c);
                }
            }
        }
        OV_LOGI("  Popup: \"%s\", Type: %s, Path: %s", name, type, prv_path(v));
    }
    return M.state;
}

int PopupViewEventCallback(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
                           intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *c = view && view->doc ? (PopupContext *)view->doc->client_data : nullptr;
    if (!c) return 0;
    OV_ASSERT_FATAL(Ovgui_Popupmgr_IsPopupContext(c));
    // An event caused by the popup's own handler is not passed to it a second time; it returns 0
    // as if handled without error. This also holds for signals sent to the view meanwhile.
    if (c->flags & kPopupFlagInHandler) return 0;
    c->flags |= kPopupFlagInHandler;
    int result = c->descriptor->viewEvent(view, source, target, time, event, a1, a2, a3);
    c->flags &= ~(uint32_t)kPopupFlagInHandler;
    return result;
}

// Focus does not change hands here directly; the wish is handed on as an action. The latest call
// wins, as it removes an opposite wish still pending. A priority is added only when one is given
// and it differs from the present one, and a time of 0 sets no timer.
uint32_t Ovgui_Popupmgr_SetPopupFocus(PopupContext *c, uint32_t notice_ms, uint32_t priority,
                                      bool take) {
    if (!c) return kPopupmgrNoContext;
    Pm_AssertContext(c);
    uint32_t mask = 0;
    if (take) {
        c->flags &= ~(uint32_t)kPopupActionReleaseFocus;
        mask = kPopupActionTakeFocus;
    } else {
        c->flags &= ~(uint32_t)kPopupActionTakeFocus;
        mask = kPopupActionReleaseFocus;
    }
    if (priority != kPopupNoPosition && priority != c->priority)
        mask = Ovgui_Popupmgr_ActionWithPriority(mask, priority);
    Ovgui_Popupmgr_ApplyActions(c, mask);
    if (notice_ms) Ovgui_Popupmgr_SetTimerNotice(c, notice_ms);
    return kov_ok;
}

// Window manager: frame drawing, the per-frame copy, coverage, redraw requests and the GUI
// queue's handler.
#include <algorithm>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "gui/ovutil_gfx.h"
#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kDesktopFill = 255; // opaque black in the engine's 0xRRGGBBAA colours
constexpr uint32_t kDesktopImageAlphaMode = 1;
constexpr uint32_t kWindowAlphaMode = 2;
// Longest time a caller without a requester blocks in Ov_WM_RequestSnapshot before the fatal
// time-out assert.
constexpr int32_t kSnapshotWaitMs = 30000;

// Reads the frame copy, not the live window, so the answer is only as fresh as the last
// WM_UpdateFrameCopy. A window with alpha 0 or an empty visible area counts as not drawable, and
// the tree walk then skips its children too.
bool prv_drawable(const WM_Window *w) {
    const WM_FrameCopy &f = w->frame;
    return (f.flags & kWmFlagActive) && (f.flags & kWmFlagVisible) && f.alpha != 0 &&
           !WM_RectEmpty(f.visible);
}

// The copy's bit can differ from the live one: WM_UpdateFrameCopy drops it when nothing visible is
// left to paint, and Ov_WM_DrawFrame clears the live bits before painting while the copies keep
// theirs.
bool prv_copy_dirty(const WM_Window *w) {
    return (w->frame.flags & kWmFlagDirty) != 0;
}

bool prv_covered(const WM_Window *w) {
    return (w->frame.flags & kWmFlagCovered) != 0;
}

// The payload starts with the area to repaint. The surface comes from g_wm.paintTarget, which the
// caller must set beforehand.
void prv_paint_desktop(const WM_Message *message) {
    int32_t queue = Ov_GfxAccel_CmdQueueCreate(1, 0);
    OV_ASSERT_FATAL(queue > 0);
    WM_Rect area;
    memcpy(&area, message->payload, sizeof area);
    OvGfxRect rect = {area.x, area.y, (int16_t)area.w, (int16_t)area.h};
    if (g_wm.desktopImage) {
        // The image blended over the whole screen with its own alpha.
        uint8_t blend[kOvGfxBlitSize] = {};
        const uint32_t kind = 1, mode = kDesktopImageAlphaMode, constant = 5;
        const WM_Rect screen = {0, 0, kWmScreenSize, kWmScreenSize};
        memcpy(blend, &kind, 4);
        memcpy(blend + 4, &screen, sizeof screen);
        memcpy(blend + 12, &screen, sizeof screen);
        memcpy(blend + 20, &g_wm.desktopImage, 4);
        memcpy(blend + 32, &mode, 4);
        blend[36] = g_wm.desktopImageAlpha;
        memcpy(blend + 40, &constant, 4);
        OV_ASSERT_FATAL(Ov_GfxAccel_CmdQueueAppend(queue, blend, 1, sizeof blend) >= 0);
    } else {
        Ov_GFX_FillRectCommand(queue, kDesktopFill, &rect, &rect, 0);
    }
    // The image record spans the whole screen, but execution is given the dirty rectangle as its
    // clip, so only that part of the target is repainted.
    Ov_GfxAccel_Execute(queue, (int32_t)g_wm.paintTarget, &rect, nullptr);
    Ov_GfxAccel_CmdQueueDelete(queue);
}

// The desktop has no thread of its own to answer, so the GUI queue's handler replies for it.
// Taking every touch down and button event makes it the last stop of the top-down input walks,
// which would otherwise end without a taker.
void prv_desktop_message(const WM_Message *message) {
    uint32_t status = kov_ok;
    uint32_t taken = kWmInputTaken;
    switch (message->type) {
    case kWmMsgPaint:
        prv_paint_desktop(message);
        status = Ov_WM_ReplyDefault(message);
        break;
    case kWmMsgTouch:
        // Only a down is sent with a wait for a reply; moves and releases arrive through a plain
        // send, so they are left unanswered.
        status = WM_GetPayload<WM_TouchPayload>(message).kind == kOvWmTouchDown
                     ? Ov_WM_ReplyInputResult(message, taken)
                     : kov_ok;
        break;
    case kWmMsgButton:
        status = Ov_WM_ReplyInputResult(message, taken);
        break;
    default:
        status = Ov_WM_ReplyDefault(message);
        break;
    }
    OV_ASSERT_FATAL(status == kov_ok);
}

// One blend record of the engine: rectangle A = B, the source surface, per-pixel alpha, the
// alpha mode with its global value.
void prv_build_blend(uint8_t blend[kOvGfxBlitSize], const WM_Rect &rect, uint32_t source,
                     bool pixel_alpha, uint32_t alpha_mode, uint8_t alpha) {
    const uint32_t kind = 1, per_pixel = pixel_alpha ? 1 : 0, constant = 5;
    // Bytes that no field below covers must be zero, and the caller's buffer is uninitialised. The
    // two rectangles take 8 bytes each, at 4 and 12, so the source surface follows at 20.
    memset(blend, 0, kOvGfxBlitSize);
    memcpy(blend, &kind, 4);
    memcpy(blend + 4, &rect, sizeof rect);
    memcpy(blend + 12, &rect, sizeof rect);
    memcpy(blend + 20, &source, 4);
    memcpy(blend + 28, &per_pixel, 4);
    memcpy(blend + 32, &alpha_mode, 4);
    blend[36] = alpha;
    memcpy(blend + 40, &constant, 4);
}

// Runs one blend record on the target, clipped to its rectangle: 3 when it does not run.
uint32_t prv_run_blend(uint32_t target, const uint8_t blend[kOvGfxBlitSize], const WM_Rect &clip) {
    int32_t queue = Ov_GfxAccel_CmdQueueCreate(1, 0);
    OV_ASSERT_FATAL(queue > 0);
    // Stays 0 when the append is refused, so a rejected record and one that executes nothing both
    // end as kov_fail. The queue is deleted in either case.
    int32_t ran = 0;
    if (Ov_GfxAccel_CmdQueueAppend(queue, blend, 1, kOvGfxBlitSize) >= 0)
        ran = Ov_GfxAccel_Execute(queue, (int32_t)target, &clip, nullptr);
    Ov_GfxAccel_CmdQueueDelete(queue);
    return ran < 1 ? kov_fail : kov_ok;
}

// A window drawn into its own surface is blended onto the target where this frame repaints it.
uint32_t prv_blend_surface(uint32_t target, WM_Window *window) {
    // The lock covers only the reading of the frame copy; the engine runs after it is released.
    WM_Lock();
    const WM_FrameCopy &f = window->frame;
    // Intersects the dirty extent, measured from the window's corner, with the visible area. With
    // rect at (10,20), dirty 100x50 and visible (30,20) 60x100, x is 30 and y is 20, w is
    // min(110,90)-30 = 60 and h is min(70,120)-20 = 50.
    int x = std::max(f.rect.x, f.visible.x), y = std::max(f.rect.y, f.visible.y);
    int w = std::min(f.rect.x + f.dirty.w, f.visible.x + f.visible.w) - x;
    int h = std::min(f.rect.y + f.dirty.h, f.visible.y + f.visible.h) - y;
    // Without overlap w or h is negative, and the cast to uint16_t would turn -5 into 65531, hence
    // the clamp to 0.
    WM_Rect rect = {(int16_t)x, (int16_t)y, (uint16_t)std::max(w, 0), (uint16_t)std::max(h, 0)};
    uint8_t blend[kOvGfxBlitSize];
    // An opaque window uses mode 0; any other alpha value switches on the global alpha as well as
    // whatever the pixels carry.
    prv_build_blend(blend, rect, f.surface, (f.flags & kWmFlagPixelAlpha) != 0,
                    f.alpha != 255 ? kWindowAlphaMode : 0, f.alpha);
    WM_Unlock();
    return prv_run_blend(target, blend, rect);
}

// Asks one window to paint itself and waits for its answer. A window whose copy is not dirty gets
// no message and counts as success.
uint32_t prv_paint(uint32_t target, WM_Window *window) {
    WM_Lock();
    // Published for the duration of the paint, so code running on behalf of the window can find
    // out which window is painting and into which surface.
    g_wm.paintWin = window;
    g_wm.paintTarget = target;
    bool dirty = prv_copy_dirty(window);
    WM_Message message = {};
    message.type = kWmMsgPaint;
    message.target = window->handle;
    message.source = g_wm.desktop->handle;
    memcpy(message.payload, &window->frame.dirty, sizeof(WM_Rect));
    // Released before the wait, because other threads may need the lock while the window paints.
    // The message was filled from the copy while it was still held.
    WM_Unlock();
    uint32_t status = kov_ok;
    if (dirty) {
        status = Ov_WM_SendMessageWaitReply(&message, kWmMsgPaintDone, nullptr, kWmReplyTimeoutMs,
                                            Ov_WM_ProcessMessage);
        // The blend has to follow the reply: only then has the window finished drawing into its
        // own surface.
        if (status == kov_ok && window->frame.surface != 0)
            status = prv_blend_surface(target, window);
    }
    WM_Lock();
    // Reset on failure as well, so no window stays marked as painting after its turn.
    g_wm.paintWin = nullptr;
    g_wm.paintTarget = 0;
    WM_Unlock();
    return status;
}

} // namespace

// Pre-order step through the frame copies: parent first, then children, then later siblings. For a
// root A with children B and C, where B has child D, the order is A, B, D, C. Later windows are
// painted over earlier ones. A null start lets the walk run on to everything that follows the
// window in the tree.
WM_Window *WM_NextInFrameTree(WM_Window *window, WM_Window *start) {
    // Children that are not drawable are skipped with their subtrees, so a hidden first child
    // never hides the drawable siblings behind it.
    if (prv_drawable(window)) {
        for (WM_Window *c = window->frame.firstChild; c; c = c->frame.nextSibling)
            if (prv_drawable(c)) return c;
    }
    WM_Window *w = window;
    for (;;) {
        // Tested before the siblings, so a walk bounded by start stays inside its subtree and
        // never reaches the windows beside it.
        if (w == start) return nullptr;
        WM_Window *s = w->frame.nextSibling;
        while (s && !prv_drawable(s)) s = s->frame.nextSibling;
        if (s) return s;
        w = w->frame.parent;
        if (!w) return nullptr;
    }
}

// Sweeps the rectangle in horizontal strips. Along the line y, each opaque window containing the
// point moves x to its right edge, and bottom keeps the nearest lower edge met. For a 100x100
// rectangle with windows (0,0) 60x100 and (60,0) 40x50, the first strip ends at 50; at y 50
// nothing contains x 60, so the result is false.
bool WM_IsRectCovered(const WM_Rect &rect, WM_Window *first, bool use_dirty) {
    if (rect.h == 0) return true;
    if (!first) return false;
    int y = rect.y, x = rect.x;
    // Larger than any edge a window can have, so the first hit in a strip replaces it.
    int bottom = 1 << 30;
    for (;;) {
        bool hit = false, progress = true;
        while (progress) {
            progress = false;
            // The search restarts from the first window after every hit, since the next piece of
            // the strip may belong to any of them. It ends because a window containing x has a
            // right edge beyond x, so x grows with each hit.
            for (WM_Window *w = first; w; w = WM_NextInFrameTree(w, nullptr)) {
                // A window that lets something through cannot hide what lies below it, so only
                // fully opaque ones count.
                if (w->frame.alpha != 255 || (w->frame.flags & kWmFlagPixelAlpha)) continue;
                // In dirty mode a window counts only with the area it repaints in this frame;
                // otherwise its whole visible area counts.
                if (use_dirty && !prv_copy_dirty(w)) continue;
                const WM_Rect &r = use_dirty ? w->frame.dirty : w->frame.visible;
                if (WM_RectEmpty(r) || !WM_RectContains(r, x, y)) continue;
                x = r.x + r.w;
                bottom = std::min(bottom, r.y + r.h);
                hit = progress = true;
                break;
            }
        }
        // Either the strip has a gap before the right edge or no window was found in it at all.
        if (x <= rect.x + rect.w - 1 || !hit) return false;
        // Edges are exclusive: a bottom of 100 covers a rectangle whose last row is 99. Otherwise
        // the next strip starts at the lower edge just found.
        if (bottom > rect.y + rect.h - 1) return true;
        y = bottom;
        x = rect.x;
        bottom = 1 << 30;
    }
}

// Takes the state that painting and input walks read, so that they can work while the live windows
// change. Run it with the WM lock held and before any walk over the frame links.
void WM_UpdateFrameCopy() {
    for (WM_Window *w = g_wm.desktop; w; w = w->next) {
        WM_FrameCopy &f = w->frame;
        f.rect = w->rect;
        f.visible = w->visible;
        f.dirty = w->dirty;
        f.focus = w->focus;
        f.flags = w->flags;
        f.alpha = w->alpha;
        f.surface = w->surface;
        f.firstChild = w->firstChild;
        f.lastChild = w->lastChild;
        f.nextSibling = w->nextSibling;
        f.prevSibling = w->prevSibling;
        f.parent = w->parent;
        // A window without a surface paints straight to the target, so its dirty area is cut to
        // what is visible. With its own surface only the size is kept, measured from the corner,
        // and prv_blend_surface does the cutting later.
        if (f.flags & kWmFlagDirty) {
            if (f.surface == 0) {
                f.dirty = WM_Intersect(f.dirty, f.visible);
            } else {
                f.dirty.x = 0;
                f.dirty.y = 0;
            }
            // Only the copy loses the bit; the live window stays dirty until Ov_WM_DrawFrame
            // clears it.
            if (WM_RectEmpty(f.dirty)) f.flags &= (uint8_t)~kWmFlagDirty;
        }
    }
    // Coverage is costly, so it is recomputed only after a change of the tree. It needs every copy
    // refreshed first, which is why it is a second loop.
    if (!g_wm.treeChanged) return;
    for (WM_Window *w = g_wm.desktop; w; w = WM_NextInFrameTree(w, nullptr)) {
        // The windows after this one in the walk are those drawn over it, its own children
        // included.
        bool covered = WM_IsRectCovered(w->frame.visible, WM_NextInFrameTree(w, nullptr), false);
        if (covered) {
            // Stored in the live flags too, because the next refresh copies those over the frame
            // flags; without it the result would be lost while the tree stays unchanged.
            w->frame.flags |= kWmFlagCovered;
            w->flags |= kWmFlagCovered;
        } else {
            w->frame.flags &= (uint8_t)~kWmFlagCovered;
            w->flags &= (uint8_t)~kWmFlagCovered;
        }
    }
    g_wm.treeChanged = false;
}

namespace {

// A window (or the desktop) drawn on its own into the surface, at the surface's origin, in a
// full frame; the window's place and visibility are restored afterwards.
bool prv_snapshot_window(WM_Window *window, uint32_t surface) {
    WM_Rect placed = window->rect;
    bool visible = (window->flags & kWmFlagVisible) != 0;
    if (window != g_wm.desktop) {
        WM_Rect relative = {0, 0, window->rect.w, window->rect.h};
        // Fails before anything has been changed, so there is nothing to restore.
        if (Ov_WM_GetWindowRect(window->handle, &relative) != kov_ok) return false;
        placed = relative;
        WM_Rect origin = {0, 0, window->rect.w, window->rect.h};
        Ov_WM_SetWindowRect(window->handle, &origin);
    }
    // A hidden window would be skipped by prv_drawable and leave the surface empty, so it is shown
    // for the length of the draw.
    Ov_WM_SetWindowVisible(window->handle, true, false);
    // Full without clear is not a normal frame: this nested call takes no snapshot, handles no
    // input, waits for no tick and leaves the dirty flags to the next regular frame.
    Ov_WM_DrawFrame(window->handle, surface, true, false);
    if (window != g_wm.desktop) Ov_WM_SetWindowRect(window->handle, &placed);
    Ov_WM_SetWindowVisible(window->handle, visible, false);
    return true;
}

// The screen as the last frame left it, blended into the surface.
bool prv_snapshot_screen(uint32_t surface, uint32_t width, uint32_t height) {
    WM_Rect all = {0, 0, (uint16_t)width, (uint16_t)height};
    uint8_t blend[kOvGfxBlitSize];
    // Blended without pixel alpha and at full strength, so the result is a plain copy of the frame
    // buffer.
    prv_build_blend(blend, all, Ov_ServiceSdl_GetFrameBufferId(), false, 0, 255);
    return prv_run_blend(surface, blend, all) == kov_ok;
}

// At the start and the end of every normal frame, under the WM lock: the pending snapshot is
// taken into its surface, and the requester hears whether it was.
void prv_take_snapshot_if_requested() {
    if (!g_wm.snapshotPending) return;
    // Cleared before the work, so a request is tried once whether it succeeds or not.
    g_wm.snapshotPending = false;
    uint32_t width = 0, height = 0;
    // Doubles as the check of the surface: if its size cannot be read, neither kind of snapshot is
    // attempted.
    bool success = Ov_GfxAccel_SurfaceInfo((int32_t)g_wm.snapshotSurface, &width, &height, nullptr);
    if (success && g_wm.snapshotWindow) {
        // The request holds a handle, which is resolved only now because the window may have been
        // removed since.
        WM_Window *window = WM_Resolve(g_wm.snapshotWindow);
        success = window && prv_snapshot_window(window, g_wm.snapshotSurface);
    } else if (success) {
        success = prv_snapshot_screen(g_wm.snapshotSurface, width, height);
    }
    if (!success)
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "TakeSnapshotIfRequested",
                   "success");
    if (g_wm.snapshotRequester) {
        WM_Message done = {};
        done.type = kWmMsgSnapshotDone;
        done.target = g_wm.snapshotRequester;
        done.source = g_wm.desktop->handle;
        WM_SetPayload(&done,
                      WM_SnapshotDonePayload{(uint32_t)g_wm.snapshotWindow, g_wm.snapshotSurface,
                                             (uint8_t)(success ? 1 : 0)});
        if (Ov_WM_SendMessage(&done) != kov_ok)
            ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "TakeSnapshotIfRequested",
                       "status == kov_ok");
    } else {
        // No requester means a thread is blocked in Ov_WM_RequestSnapshot. The flag is set after a
        // failure too, or that thread would run into its time-out assert.
        Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsSnapshotDone, kOvVosFlagsOr);
    }
    g_wm.snapshotWindow = 0;
    g_wm.snapshotSurface = 0;
    g_wm.snapshotRequester = 0;
}

// A window about to be updated this frame needs no second update for an earlier invalidation.
void prv_forget_late_dirty(const WM_Window *window) {
    for (int i = 0; i < g_wm.lateDirtyCount; i++) {
        if (g_wm.lateDirty[i] != window->handle) continue;
        // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
        g_wm.lateDirty[i] = g_wm.lateDirty[--g_wm.lateDirtyCount];
        return;
    }
}

// A window above the desktop waits to be drawn.
bool prv_window_dirty(const WM_Window *root) {
    // Follows the flat list from root and reads live flags, as it is called before the frame
    // copies are refreshed.
    for (const WM_Window *w = root; w; w = w->next) {
        bool live = (w->flags & kWmFlagActive) && !(w->flags & kWmFlagDeleted);
        if (live && w != g_wm.desktop && (w->flags & kWmFlagDirty)) return true;
    }
    return false;
}

} // namespace

// Draws the tree under a root (handle 0 is the desktop) into target and returns the union of the
// repainted areas, empty if nothing was painted. Under the WM lock it handles input, has dirty
// windows update and settles what to paint; the painting then runs from the frame copies with only
// the frame lock. Not full is a regular frame paced by the tick; full without clear is a private
// draw that leaves dirty state alone.
WM_Rect Ov_WM_DrawFrame(int32_t root_handle, uint32_t target, bool full, bool clear) {
    OV_ASSERT_FATAL(g_wm.desktop != nullptr);
    WM_Rect empty = {0, 0, 0, 0};
    bool normal = !full || clear;
    // The frame lock comes before the WM lock, the order WM_RemoveDeletedWindows uses too; mixing
    // the orders could deadlock.
    WM_LockOther(&g_wm_frame_lock);
    WM_Lock();
    WM_Window *root = root_handle ? WM_Resolve(root_handle) : g_wm.desktop;
    if (!root) {
        WM_Unlock();
        Ov_Vos_MutexUnlock(&g_wm_frame_lock);
        return empty;
    }
    if (normal) {
        // Goes first, so a screen snapshot shows the previous frame before anything below changes
        // the windows.
        prv_take_snapshot_if_requested();
        OV_ASSERT_LOG(kOvGuiAssertType, WM_ProcessDelayedOps() == kov_ok);
        WM_ProcessTouchGroup();
        WM_ProcessButtons();
        if (!full) {
            // Gate 1 means the one frame allowed while gating has been drawn, so dirty windows
            // wait until the gate changes.
            bool nothing = g_wm.dirtyCount == 0 || g_wm.gate == 1;
            if (!nothing && !g_wm.tick) {
                Ov_ServiceSdl_EnableFrameTick(1);
                // Until a window is shown the screen is the black desktop: the first frame
                // that shows one is drawn at once, not at the next tick.
                if (!g_wm.windowShown && prv_window_dirty(root)) Ov_ServiceSdl_TickSoon();
            }
            // Without a tick the pass ends here. The tick enabled above arrives as a queue message
            // that sets g_wm.tick, and a later call then draws.
            if (nothing || !g_wm.tick) {
                WM_Unlock();
                Ov_Vos_MutexUnlock(&g_wm_frame_lock);
                return empty;
            }
            // One tick pays for one frame.
            g_wm.tick = false;
            if (prv_window_dirty(root)) g_wm.windowShown = true;
        }
        // Waiting for replies below runs Ov_WM_ProcessMessage, whose timer branch must not apply
        // delayed operations in the middle of a frame. They are caught up once the flag is off
        // again.
        g_wm.drawing = true;
    }
    // Update: every active window that needs drawing brings its content up to date.
    g_wm.updating = true;
    for (WM_Window *w = root; w; w = w->next) {
        if (!(w->flags & kWmFlagActive) || w == g_wm.desktop) continue;
        if (!(w->flags & kWmFlagDirty) && !full) continue;
        if (w->flags & kWmFlagDeleted) continue;
        // Done before the message goes out, so only an invalidation that comes in during or after
        // this window's update stays on the list.
        prv_forget_late_dirty(w);
        WM_Message message = {};
        message.type = kWmMsgUpdate;
        message.target = w->handle;
        g_wm.updatingWin = w;
        uint32_t status = Ov_WM_SendMessageWaitReply(&message, kWmMsgUpdateDone, nullptr,
                                                     kWmReplyTimeoutMs, Ov_WM_ProcessMessage);
        g_wm.updatingWin = nullptr;
        // A window that does not answer is logged and the frame goes on with the others.
        OV_ASSERT_LOG(kOvGuiAssertType, status == kov_ok);
    }
    g_wm.updating = false;
    // Has to follow the updates, since they can change the dirty areas.
    WM_UpdateFrameCopy();
    WM_Rect u = empty;
    for (WM_Window *w = root; w; w = WM_NextInFrameTree(w, root)) {
        if (!prv_drawable(w)) continue;
        // A full frame repaints the whole visible area of each uncovered window, whatever was
        // dirty. Only the copies are marked.
        if (full) {
            if (!prv_covered(w)) {
                w->frame.dirty = w->frame.visible;
                w->frame.flags |= kWmFlagDirty;
            }
        } else if (!prv_copy_dirty(w) || prv_covered(w)) {
            continue;
        }
        if (prv_copy_dirty(w)) u = WM_Union(u, w->frame.dirty);
    }
    // Asks whether the opaque windows being repainted fill the whole root. If they do not, the
    // cleared frame buffer would show between them, so the root is repainted entirely.
    if (!WM_RectEmpty(u) && !WM_IsRectCovered(root->rect, root, true)) {
        if (full) {
            root->frame.dirty = root->frame.visible;
            root->frame.flags |= kWmFlagDirty;
        } else {
            // Everything under the root is repainted: the frame buffer starts black each frame.
            WM_InvalidateArea(root, root->rect);
            WM_UpdateFrameCopy();
            u = WM_Union(u, root->rect);
        }
    }
    // The copies keep their dirty bits for the paint loop, so the live ones can go now. Late
    // invalidations are restored after the reset, or it would wipe them.
    if (clear) {
        for (WM_Window *w = root; w; w = w->next) w->flags &= (uint8_t)~kWmFlagDirty;
        g_wm.dirtyCount = 0;
        WM_RestoreLateDirty();
    }
    if (normal) {
        g_wm.drawing = false;
        OV_ASSERT_LOG(kOvGuiAssertType, WM_ProcessDelayedOps() == kov_ok);
    }
    // The first partial frame that paints after gating was switched on uses up the allowance: 2
    // becomes 1 and later frames stop early.
    if (!full && !WM_RectEmpty(u) && g_wm.gate == 2) g_wm.gate = 1;
    // Painting waits on the windows' replies, so the WM lock is released; the frame lock keeps
    // other frames and window removal out meanwhile.
    WM_Unlock();
    if (!WM_RectEmpty(u)) {
        // The frame buffer is cleared only for a frame that paints: an idle pass costs nothing.
        Ov_ServiceSdl_ClearFrame();
        for (WM_Window *w = root; w; w = WM_NextInFrameTree(w, root)) {
            if (!prv_drawable(w) || (!full && prv_covered(w))) continue;
            uint32_t status = kov_ok;
            if (w == g_wm.desktop) {
                // Without an image the desktop is the clear colour the frame was just given: the
                // accelerator's fill would read the whole frame back and write it unchanged.
                bool cleared = target == Ov_ServiceSdl_GetFrameBufferId() && !g_wm.desktopImage;
                if (prv_copy_dirty(w) && !cleared) {
                    WM_Message m = {};
                    memcpy(m.payload, &w->frame.dirty, sizeof(WM_Rect));
                    g_wm.paintTarget = target;
                    prv_paint_desktop(&m);
                }
            } else {
                status = prv_paint(target, w);
            }
            OV_ASSERT_LOG(kOvGuiAssertType, status == kov_ok);
        }
    }
    // Given up before the second round of input, which may wait on windows.
    Ov_Vos_MutexUnlock(&g_wm_frame_lock);
    if (normal) {
        WM_Lock();
        // Input that arrived while the frame was drawn is handled now rather than at the next one,
        // and a snapshot requested meanwhile gets the finished frame.
        WM_ProcessTouchGroup();
        WM_ProcessButtons();
        prv_take_snapshot_if_requested();
        WM_Unlock();
        Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsFrameDone, kOvVosFlagsOr);
    }
    return u;
}

// Gets the GUI thread to draw if there is a reason to: with wake by a queue message, without it by
// the next frame tick. Before the desktop exists it does nothing and succeeds.
uint32_t WM_RequestRedraw(bool wake) {
    WM_Lock();
    uint32_t status = kov_ok;
    if (!g_wm.desktop) {
        WM_Unlock();
        return kov_ok;
    }
    // These count as work even with the display off or nothing dirty; dirty windows count only
    // while the display is on or in AOD and the gate permits a frame.
    bool work = g_wm.removalPending || WM_TransitionPending() || g_wm.snapshotPending;
    bool drawable = g_wm.dirtyCount > 0 && g_wm.gate != 1;
    if (!work) work = WM_DisplayIsOnOrAod() && drawable;
    int32_t free_entries = 0, unused = 0;
    Ov_Vos_MsgQueueGetSpace(g_wm.guiQueue, &free_entries, &unused);
    // With fewer than 20 free entries no wake message is added; a request without wake still turns
    // on the tick.
    bool queue_busy = free_entries < 20;
    if (work && !queue_busy) {
        if (wake) {
            status = Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiWake, Ov_Vos_TimeGetMs(),
                                         nullptr, 0);
        } else {
            Ov_ServiceSdl_EnableFrameTick(1);
        }
    } else if (work && !wake) {
        Ov_ServiceSdl_EnableFrameTick(1);
    }
    WM_Unlock();
    return status;
}

// Posts the tick as a message instead of setting g_wm.tick here, so it takes its turn in the GUI
// queue.
void WM_FrameTickCallback(uint32_t bits) {
    if (bits & 1u) {
        Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiFrameTick, Ov_Vos_TimeGetMs(), nullptr,
                            0);
    }
    if (bits & 4u) Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsTickBit2, kOvVosFlagsOr);
}

// Also runs nested, as the handler given to every wait for a reply, so it may be entered in the
// middle of a frame or an input walk. GUI subtypes not named here, such as kGuiWake, have no
// effect in it beyond their arrival.
void Ov_WM_ProcessMessage(int16_t type, int16_t subtype, uint32_t, const void *payload) {
    if (type == kov_msg_gui) {
        if (subtype == kGuiFrameTick) {
            g_wm.tick = true;
            // The tick is one-shot: it stays off until someone asks for the next frame.
            Ov_ServiceSdl_DisableFrameTick(1);
        } else if (subtype == kGuiTouchReady) {
            // Only marks the touch and asks for a tick; WM_ProcessTouchGroup takes the samples in
            // the next pass.
            g_wm.touchPending = true;
            Ov_ServiceSdl_EnableFrameTick(1);
        }
        return;
    }
    if (type == kov_msg_timer) {
        if (subtype == kWmTimerDelayed) {
            WM_Lock();
            if (!g_wm.drawing) OV_ASSERT_LOG(kOvGuiAssertType, WM_ProcessDelayedOps() == kov_ok);
            WM_Unlock();
        } else if (subtype == kWmTimerSlide) {
            WM_SlideStep();
        }
        return;
    }
    if (type == kov_msg_wm && subtype == 0 && payload) {
        WM_Message message;
        memcpy(&message, payload, sizeof message);
        if (g_wm.desktop && message.target == g_wm.desktop->handle) prv_desktop_message(&message);
    }
}

void WM_RemoveDeletedWindows() {
    // Painting follows window pointers without the WM lock, so windows may be removed only while
    // no frame is being drawn.
    WM_LockOther(&g_wm_frame_lock);
    WM_Lock();
    if (g_wm.removalPending) {
        bool again = true;
        // Removal changes the list being walked, so the search starts again at the desktop after
        // each one and stops when a whole pass finds nothing.
        while (again) {
            again = false;
            for (WM_Window *w = g_wm.desktop; w; w = w->next) {
                if (w != g_wm.desktop && (w->flags & kWmFlagDeleted)) {
                    WM_RemoveWindow(w);
                    again = true;
                    break;
                }
            }
        }
        g_wm.removalPending = false;
    }
    WM_Unlock();
    Ov_Vos_MutexUnlock(&g_wm_frame_lock);
}

// Gate states: 0 draws freely, 2 lets one more painting frame through, 1 holds everything back.
// Switching on sets 2 even if the gate already stood at 1, so each call allows one further frame.
uint32_t Ov_WM_GateSystemDraws(bool on) {
    WM_Lock();
    uint8_t before = g_wm.gate;
    if (on) {
        if (before == 0) OV_LOGD("%s: Enabling gating of system draws.", "Ov_WM_GateSystemDraws");
        g_wm.gate = 2;
    } else {
        if (before != 0) OV_LOGD("%s: Disabling gating of system draws.", "Ov_WM_GateSystemDraws");
        g_wm.gate = 0;
    }
    WM_Unlock();
    // At 1, changes may have been held back, so a redraw is requested once the lock is free.
    if (before == 1) WM_RequestRedraw(false);
    return kov_ok;
}

uint32_t Ov_WM_RunBetweenFrames(void (*function)(void *user), void *user) {
    if (!function) return kov_invalid_param;
    // Holding the frame lock keeps frames out while the function runs on the caller's thread. The
    // WM lock is not taken, and a slow function delays the next frame.
    WM_LockOther(&g_wm_frame_lock);
    function(user);
    Ov_Vos_MutexUnlock(&g_wm_frame_lock);
    return kov_ok;
}

uint32_t Ov_WM_RequestSnapshot(int32_t window, uint32_t surface, int32_t requester) {
    // The snapshot is taken by the GUI thread's frame pass, so that thread would wait for itself.
    OV_ASSERT_FATAL(Ov_Vos_ThreadGetCurrent() != g_wm.guiThread);
    uint32_t flags = 0;
    // With a wait time of 0 this only reads the current flags.
    Ov_Vos_FlagsWait(&g_wm_flags, 0xFFFFFFFFu, &flags, 0, 0, 0);
    WM_Lock();
    // There is one slot for a request, so a second one is refused until the first has been taken.
    if ((flags & kWmFlagsDisplayOff) || g_wm.offRequested || g_wm.snapshotPending) {
        WM_Unlock();
        return kov_not_ready;
    }
    if (surface == 0) {
        WM_Unlock();
        return kov_invalid_param;
    }
    g_wm.snapshotWindow = window;
    g_wm.snapshotSurface = surface;
    g_wm.snapshotRequester = requester;
    g_wm.snapshotPending = true;
    WM_Unlock();
    // A pending snapshot counts as work in WM_RequestRedraw, so a pass comes even if no window is
    // dirty.
    WM_RequestRedraw(false);
    // A requester hears the outcome through kWmMsgSnapshotDone and is not blocked.
    if (requester) return kov_ok;
    if (Ov_Vos_FlagsWait(&g_wm_flags, kWmFlagsSnapshotDone, &flags, 1, 1, kSnapshotWaitMs) !=
        kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "Ov_WM_RequestSnapshot", "time-out", 0);
    return kov_ok;
}

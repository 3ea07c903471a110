// Window manager: windows, their tree and z-order, properties, messages and invalidation.
#include "gui/ov_wm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gui/ov_gui.h"
#include "gui/ov_wm_private.h"
#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

// Keeps the windows in two linked orders: a list in creation order, desktop first, and a tree
// whose child lists run from back to front. Public calls take the WM lock, resolve a handle, edit
// the window and mark areas dirty, which requests a redraw. Destroying only flags a window;
// WM_RemoveWindow later unlinks and frees it. Messages go to the owner's queue and answers come
// back on the GUI queue. Rectangles are stored in screen coordinates, while callers set positions
// relative to the parent.
WM_Context g_wm;
// Guards g_wm and the windows. It nests: public calls that hold it call other public calls that
// take it again.
sOvVosMutex g_wm_lock;
sOvVosMutex g_wm_frame_lock;
sOvVosMutex g_wm_button_lock;
sOvVosMutex g_wm_touch_lock;
sOvVosFlags g_wm_flags;
sOvHandleTable g_wm_handles;

namespace {

// Coalescing window of delayed invalidations of the same window and rectangle.
constexpr uint32_t kDelayedCoalesceMs = 16;

// One slot per window, so the handle table also limits how many windows exist at once.
sOvHandleSlot s_slots[kWmMaxWindows];
// Lets WM_ResetForTest return before it locks a mutex that was not created yet.
bool s_primitives_created;

bool prv_is_system(uint32_t process) {
    return Ov_AppId_IsSystem(process);
}

uint32_t prv_caller() {
    return Ov_Vos_ProcessGetCurrentId();
}

// A window the caller may change: its own, or any window for a system process. An app that
// names the system's shared windows or another app's window is refused.
uint32_t prv_resolve_mutable(int32_t handle, WM_Window **out) {
    // The look-up is made for the calling process, so a window it cannot see is an invalid handle,
    // while one it can see but does not own is not permitted.
    WM_Window *window = WM_Resolve(handle);
    if (!window) return kov_invalid_handle;
    uint32_t caller = prv_caller();
    if (!prv_is_system(caller) && window->ownerProcess != caller) return kov_not_permitted;
    *out = window;
    return kov_ok;
}

// Rectangles are absolute already, so no walk up the parents is needed.
void prv_absolute_origin(WM_Window *window, int *x, int *y) {
    *x = window->rect.x;
    *y = window->rect.y;
}

// The parent's visible rectangle must be current before this runs, since the children are cut to
// it in turn. With a parent visible at {0, 0, 100, 100}, a child at {80, 0, 40, 40} gets {80, 0,
// 20, 40}.
void prv_update_visible(WM_Window *window) {
    // Pre-order from the window: each visible rectangle is the own one within the parent's.
    window->visible =
        window->parent ? WM_Intersect(window->rect, window->parent->visible) : window->rect;
    for (WM_Window *child = window->firstChild; child; child = child->nextSibling)
        prv_update_visible(child);
}

// Children hold absolute positions too, so moving a window must shift its whole subtree by the
// same distance. The visible rectangles are stale afterwards until prv_update_visible runs.
void prv_move_subtree(WM_Window *window, int dx, int dy) {
    window->rect.x = (int16_t)(window->rect.x + dx);
    window->rect.y = (int16_t)(window->rect.y + dy);
    for (WM_Window *child = window->firstChild; child; child = child->nextSibling)
        prv_move_subtree(child, dx, dy);
}

// Leaves window->parent set, so that raising and lowering can link the window back under the same
// parent. A window without a parent has no siblings and is left alone.
void prv_unlink_sibling(WM_Window *window) {
    WM_Window *parent = window->parent;
    if (!parent) return;
    if (window->prevSibling)
        window->prevSibling->nextSibling = window->nextSibling;
    else
        parent->firstChild = window->nextSibling;
    if (window->nextSibling)
        window->nextSibling->prevSibling = window->prevSibling;
    else
        parent->lastChild = window->prevSibling;
    window->nextSibling = window->prevSibling = nullptr;
}

// Links the window into its parent's child list just before `before` (at the end for none).
void prv_link_before(WM_Window *window, WM_Window *before) {
    // The window must be unlinked and have its parent set already, and the given sibling must
    // belong to that same parent.
    WM_Window *parent = window->parent;
    if (!before) {
        window->prevSibling = parent->lastChild;
        window->nextSibling = nullptr;
        if (parent->lastChild)
            parent->lastChild->nextSibling = window;
        else
            parent->firstChild = window;
        parent->lastChild = window;
        return;
    }
    window->nextSibling = before;
    window->prevSibling = before->prevSibling;
    if (before->prevSibling)
        before->prevSibling->nextSibling = window;
    else
        parent->firstChild = window;
    before->prevSibling = window;
}

// Normal children come before on-top ones in the list, so the first on-top child marks the border
// between the groups. A null result means there is none, and prv_link_before then appends at the
// end.
WM_Window *prv_first_on_top_child(WM_Window *parent, WM_Window *skip) {
    for (WM_Window *c = parent->firstChild; c; c = c->nextSibling)
        if (c != skip && (c->flags & kWmFlagOnTop)) return c;
    return nullptr;
}

uint32_t prv_on_handle_deleted(void *resource);

uint32_t prv_set_rect(WM_Window *window, const WM_Rect &rect) {
    // The desktop takes its size once: at creation its width is still 0 and the call passes, later
    // ones fail.
    if (window == g_wm.desktop && window->parent == nullptr && g_wm.desktop->handle != 0 &&
        window->rect.w != 0)
        return kov_fail;
    if (!window->parent) {
        window->rect = rect;
        window->visible = rect;
        g_wm.treeChanged = true;
        return kov_ok;
    }
    // The old place is marked before the move and the new one after it; without the first, the
    // picture left behind would not be repainted.
    WM_InvalidateArea(window->parent, window->rect);
    int px = 0, py = 0;
    prv_absolute_origin(window->parent, &px, &py);
    // The given position is relative to the parent and the stored one absolute. With the parent at
    // x 100, a requested x of 10 and the window now at 60, dx is 100 + 10 - 60 = 50.
    int dx = px + rect.x - window->rect.x;
    int dy = py + rect.y - window->rect.y;
    prv_move_subtree(window, dx, dy);
    window->rect.w = rect.w;
    window->rect.h = rect.h;
    // Must follow both the move and the new size, as the visible rectangles are cut from them.
    prv_update_visible(window);
    WM_InvalidateArea(window->parent, window->rect);
    // Marking the parent's area records only the parent as late work during a frame's update; this
    // call names the window itself.
    WM_InvalidateArea(window, window->rect);
    g_wm.treeChanged = true;
    return kov_ok;
}

// Must run before a window is freed, since the entries hold bare pointers to it. The timer follows
// only the first entry, so it is touched only when that one belonged to the window.
void prv_remove_delayed_for(WM_Window *window) {
    bool head_changed = false;
    for (int i = 0; i < kWmDelayedOps; i++) {
        if (g_wm.delayed[i].window != window) continue;
        if (i == 0) head_changed = true;
        g_wm.delayed[i].window = nullptr;
        g_wm.delayed[i].key = -1;
    }
    // Keep the list sorted: live entries by deadline, free ones last.
    std::stable_sort(g_wm.delayed, g_wm.delayed + kWmDelayedOps,
                     [](const WM_DelayedOp &a, const WM_DelayedOp &b) {
                         if (!a.window || !b.window) return a.window && !b.window;
                         // The signed difference keeps the order across the wrap of the
                         // millisecond clock: 0xFFFFFFF0 minus 0x10 is -32, so the earlier
                         // deadline still comes first.
                         return (int32_t)(a.deadline - b.deadline) < 0;
                     });
    if (!head_changed) return;
    if (g_wm.delayed[0].window) {
        // An overdue deadline gives a negative wait, which is raised to 0 before it is passed on
        // as unsigned.
        int32_t wait = (int32_t)(g_wm.delayed[0].deadline - Ov_Vos_TimeGetMs());
        Ov_Vos_TimerEnableRelNow(g_wm.delayedTimer, (uint32_t)std::max(0, wait));
    } else {
        Ov_Vos_TimerDisable(g_wm.delayedTimer);
    }
}

void prv_walk_preorder(WM_Window *window, void (*function)(int32_t, const char *)) {
    function(window->handle, window->name);
    for (WM_Window *c = window->firstChild; c; c = c->nextSibling) prv_walk_preorder(c, function);
}

// Runs when a handle is deleted. A window still in the list was not taken out by WM_RemoveWindow,
// so it is flagged here and left for the removal pass to free. WM_RemoveWindow and WM_ResetForTest
// unlink first, so for them the search finds nothing.
uint32_t prv_on_handle_deleted(void *resource) {
    WM_Lock();
    WM_Window *window = (WM_Window *)resource;
    bool live = false;
    for (WM_Window *w = g_wm.desktop; w; w = w->next) live = live || w == window;
    if (live) {
        WM_Message message = {};
        message.type = kWmMsgDeleted;
        message.target = g_wm.desktop->handle;
        // The source must be read before the handle is cleared below: Ov_WM_SendMessageWaitReply
        // compares it with the window it waits for and gives up at once.
        message.source = window->handle;
        Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_wm, 0, Ov_Vos_TimeGetMs(), &message,
                            sizeof message);
        window->handle = 0;
        window->flags |= kWmFlagDeleted;
        g_wm.removalPending = true;
        WM_RequestRedraw(true);
    }
    WM_Unlock();
    return kov_ok;
}

} // namespace

// ---- locks and geometry

void WM_Lock() {
    // A lock not obtained in time is fatal, so no thread may hold it while it waits for another
    // one that needs it.
    if (Ov_Vos_MutexLock(&g_wm_lock, kWmLockTimeoutMs) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "WM_Lock", "WM lock time-out", 0);
}

void WM_Unlock() {
    if (Ov_Vos_MutexUnlock(&g_wm_lock) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "WM_Unlock", "WM unlock", 0);
}

void WM_LockOther(sOvVosMutex *mutex) {
    if (Ov_Vos_MutexLock(mutex, kWmLockTimeoutMs) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "WM_LockOther", mutex->name, 0);
}

WM_Window *WM_Resolve(int32_t handle) {
    // Call with the WM lock held, as the pointer is good only until the window is freed. A window
    // that Ov_WM_DestroyWindow has flagged still resolves until its removal, so code that must not
    // use one tests kWmFlagDeleted as well.
    if (handle <= 0 || !g_wm.initialised) return nullptr;
    return (WM_Window *)Ov_Handle_GetResource(&g_wm_handles, handle, prv_caller(), kWmHandleType);
}

bool WM_RectEmpty(const WM_Rect &r) {
    return r.w == 0 || r.h == 0;
}

WM_Rect WM_Intersect(const WM_Rect &a, const WM_Rect &b) {
    // Edges are computed as int, so a position plus a size does not overflow 16 bits. {0, 0, 10,
    // 10} and {6, 4, 10, 10} give {6, 4, 4, 6}; rectangles that only touch or lie apart give size
    // 0.
    int x0 = std::max<int>(a.x, b.x), y0 = std::max<int>(a.y, b.y);
    int x1 = std::min<int>(a.x + a.w, b.x + b.w), y1 = std::min<int>(a.y + a.h, b.y + b.h);
    WM_Rect r = {(int16_t)x0, (int16_t)y0, 0, 0};
    if (x1 > x0 && y1 > y0) {
        r.w = (uint16_t)(x1 - x0);
        r.h = (uint16_t)(y1 - y0);
    }
    return r;
}

WM_Rect WM_Union(const WM_Rect &a, const WM_Rect &b) {
    // An empty rectangle must not count, or its position alone would stretch the result. The union
    // is the bounding box: {0, 0, 10, 10} and {20, 20, 10, 10} give {0, 0, 30, 30}, including area
    // that neither covers.
    if (WM_RectEmpty(a)) return b;
    if (WM_RectEmpty(b)) return a;
    int x0 = std::min<int>(a.x, b.x), y0 = std::min<int>(a.y, b.y);
    int x1 = std::max<int>(a.x + a.w, b.x + b.w), y1 = std::max<int>(a.y + a.h, b.y + b.h);
    return WM_Rect{(int16_t)x0, (int16_t)y0, (uint16_t)(x1 - x0), (uint16_t)(y1 - y0)};
}

bool WM_RectContains(const WM_Rect &r, int x, int y) {
    // The right and bottom edges are outside: {0, 0, 10, 10} holds (9, 9) but not (10, 10).
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// ---- start-up

void WM_CreatePrimitives() {
    static std::once_flag once;
    // Runs once per process. WM_ResetForTest leaves these objects in place, so a second Ov_WM_Init
    // goes on with the same locks and handle table.
    std::call_once(once, [] {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&g_wm_lock, "WM") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&g_wm_frame_lock, "WM Frame") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&g_wm_button_lock, "WM Button") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_FlagsCreate(&g_wm_flags, "WM Flags") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&g_wm_touch_lock, "WM Touch") == kov_ok);
        OV_ASSERT_FATAL(Ov_Handle_Init(&g_wm_handles, s_slots, kWmMaxWindows, 1, kWmMaxWindows, 0,
                                       "Wm") == kov_ok);
        s_primitives_created = true;
    });
}

void Ov_WM_Init(uint32_t gui_queue) {
    OV_ASSERT_FATAL(Ov_Vos_MsgQueueIsValid(gui_queue));
    WM_CreatePrimitives();
    // The AND with the complement clears just these two bits and keeps the others.
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&g_wm_flags, ~(kWmFlagsDisplayOff | kWmFlagsAod),
                                    kOvVosFlagsAnd) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsTouchEnabled, kOvVosFlagsOr) == kov_ok);

    WM_Lock();
    g_wm.guiQueue = gui_queue;
    // The calling thread is recorded as the GUI thread, so this must run on the thread that serves
    // gui_queue.
    g_wm.guiThread = Ov_Vos_ThreadGetCurrent();
    g_wm.nextSerial = 1;
    g_wm.trackedFinger = 128;
    // A free entry has a null window and key -1.
    for (WM_DelayedOp &op : g_wm.delayed) op = WM_DelayedOp{-1, nullptr, {}, 0};
    // Must be set before the desktop is shown below, because WM_Resolve finds nothing while it is
    // false.
    g_wm.initialised = true;
    WM_Rect screen = {0, 0, kWmScreenSize, kWmScreenSize};
    int32_t desktop = Ov_WM_CreateWindow("Desktop", &screen, 0, gui_queue, true);
    OV_ASSERT_FATAL(desktop > 0);
    // New windows start hidden, the desktop too; it is shown without a notice.
    Ov_WM_SetWindowVisible(desktop, true, false);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&g_wm.slideTimer, (int32_t)gui_queue, kWmTimerSlide) ==
                    kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&g_wm.delayedTimer, (int32_t)gui_queue, kWmTimerDelayed) ==
                    kov_ok);
    WM_Unlock();

    if (!Ov_ServiceSdl_IsDisplayPresent()) g_wm.offRequested = true;
    // Registered after the context is filled and the lock released, so the first callback finds
    // the desktop and the timers in place.
    Ov_ServiceSdl_RegisterFrameTickCallback(WM_FrameTickCallback);
    Ov_ServiceSdl_RegisterTouchCallback(Ov_WM_TouchCallback);
    WM_InputInit();
}

void WM_ResetForTest() {
    if (!s_primitives_created) return;
    WM_Lock();
    while (g_wm.desktop) {
        WM_Window *w = g_wm.desktop;
        // The head is taken off the list before its handle is deleted, so the delete callback does
        // not find it and posts nothing.
        g_wm.desktop = w->next;
        if (w->handle > 0) {
            Ov_Handle_Delete(&g_wm_handles, w->handle, kOvAppIdSystem);
        }
        free(w);
    }
    if (g_wm.delayedTimer) Ov_Vos_TimerDelete(g_wm.delayedTimer);
    if (g_wm.slideTimer) Ov_Vos_TimerDelete(g_wm.slideTimer);
    g_wm = WM_Context{};
    WM_Unlock();
}

// ---- creation and removal

int32_t Ov_WM_CreateWindow(const char *name, const WM_Rect *rect, int32_t parent_handle,
                           uint32_t queue, bool system) {
    // Window messages are posted whole to this queue, so one with a smaller payload is fatal here
    // instead of failing at the first send.
    OV_ASSERT_FATAL(Ov_Vos_MsgQueueIsValid(queue) && Ov_Vos_MsgQueueGetMaxPayload(queue) >= 32);
    if (!rect) return -1;
    WM_Lock();
    WM_Window *parent = nullptr;
    // The first window created becomes the desktop and needs no parent. Every later one needs a
    // parent that resolves and is not flagged for removal. A bad rectangle pointer or parent
    // returns -1, a lack of memory or of a handle -2.
    if (g_wm.desktop) {
        parent = WM_Resolve(parent_handle);
        if (!parent || (parent->flags & kWmFlagDeleted)) {
            WM_Unlock();
            return -1;
        }
    }
    WM_Window *window = (WM_Window *)calloc(1, sizeof(WM_Window));
    if (!window) {
        WM_Unlock();
        return -2;
    }
    uint32_t caller = prv_caller();
    // An app that asks for a system window gets an ordinary one of its own.
    bool shared = system && prv_is_system(caller);
    tOvHandle handle = Ov_Handle_Create(&g_wm_handles, window, caller, kWmHandleType, shared,
                                        prv_on_handle_deleted);
    if (handle <= 0) {
        free(window);
        WM_Unlock();
        return -2;
    }
    window->serial = g_wm.nextSerial++;
    window->handle = handle;
    // The block comes zeroed from calloc, so a name cut to the field's size minus one still ends
    // in a zero byte.
    strncpy(window->name, name ? name : "", sizeof window->name - 1);
    window->ownerQueue = queue;
    window->ownerThread = Ov_Vos_ThreadGetCurrent();
    window->ownerProcess = caller;
    // The visible flag is not set: the window stays hidden until Ov_WM_SetWindowVisible.
    window->flags = kWmFlagActive | (shared ? kWmFlagSystem : 0);
    window->alpha = 255;
    // Window list: creation order, the desktop first.
    if (!g_wm.desktop) {
        g_wm.desktop = window;
    } else {
        WM_Window *last = g_wm.desktop;
        while (last->next) last = last->next;
        last->next = window;
        window->prev = last;
    }
    window->parent = parent;
    // Places the window in front of its normal siblings and behind the on-top ones.
    if (parent) prv_link_before(window, prv_first_on_top_child(parent, window));
    g_wm.windowCount++;
    g_wm.treeChanged = true;
    // Comes after the parent is linked, because the position is converted with the parent's
    // origin.
    prv_set_rect(window, *rect);
    WM_Unlock();
    return handle;
}

int32_t Ov_WM_CreateAppWindow(const char *name, const WM_Rect *rect, int32_t parent,
                              uint32_t queue) {
    return Ov_WM_CreateWindow(name, rect, parent, queue, false);
}

uint32_t Ov_WM_DestroyWindow(int32_t handle) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    // The desktop cannot be destroyed, not even by the system.
    if (status == kov_ok && window == g_wm.desktop) status = kov_invalid_handle;
    if (status == kov_ok) {
        // Only flags the window. It keeps its memory, handle and place in the tree until
        // WM_RemoveWindow runs, so a frame under way does not lose it.
        window->flags |= kWmFlagDeleted;
        g_wm.removalPending = true;
        WM_RequestRedraw(true);
    }
    WM_Unlock();
    return status;
}

void WM_RemoveWindow(WM_Window *window) {
    // The caller is the GUI thread (system) acting for whoever destroyed the window; a removal
    // from an app process of a system window is a broken invariant.
    if ((window->flags & kWmFlagSystem) && !prv_is_system(prv_caller()))
        OV_Assert_Fatal(__FILE__, __LINE__, "WM_RemoveWindow", "system window", 0);
    // Order matters from here on: references in g_wm are cleared first, then the children are
    // removed, each unlinking itself so that the loop reaches an empty list, and only then is the
    // window itself unlinked and freed.
    window->flags |= kWmFlagDeleted;
    if (g_wm.touchCaptureWin == window) g_wm.touchCaptureWin = nullptr;
    if (g_wm.touchMonitorWin == window) g_wm.touchMonitorWin = nullptr;
    for (WM_Window *&owner : g_wm.pressOwner)
        if (owner == window) owner = nullptr;
    while (window->firstChild) WM_RemoveWindow(window->firstChild);
    WM_Rect former = window->rect;
    WM_Window *parent = window->parent;
    prv_unlink_sibling(window);
    if (window->prev) window->prev->next = window->next;
    if (window->next) window->next->prev = window->prev;
    prv_remove_delayed_for(window);
    g_wm.windowCount--;
    g_wm.treeChanged = true;
    // Marked after the unlinking, so that the walk over the parent's children cannot reach the
    // window about to be freed.
    if (parent) WM_InvalidateArea(parent, former);
    // A handle of 0 means it was deleted already and the delete callback has reported it; the
    // owner then gets no removed message.
    if (window->handle > 0) {
        WM_Message message = {};
        message.type = kWmMsgRemoved;
        message.target = window->handle;
        uint32_t status = Ov_Vos_MsgQueueSend(window->ownerQueue, kov_msg_wm, 0, Ov_Vos_TimeGetMs(),
                                              &message, sizeof message);
        // A full or missing owner queue is only logged; the removal goes on.
        OV_ASSERT_LOG(kOvGuiAssertType, status == kov_ok);
        tOvHandle handle = window->handle;
        window->handle = 0;
        // The delete callback finds the window unlinked and does nothing more.
        Ov_Handle_Delete(&g_wm_handles, handle, kOvAppIdSystem);
    }
    free(window);
}

bool Ov_WM_IsWindow(int32_t handle) {
    WM_Lock();
    WM_Window *win = WM_Resolve(handle);
    // A window flagged for removal still counts as a window here, but the question is logged as an
    // assertion.
    OV_ASSERT_LOG(kOvGuiAssertType, !win || (win && !(win->flags & kWmFlagDeleted)));
    WM_Unlock();
    return win != nullptr;
}

int32_t Ov_WM_GetDesktopWindow() {
    WM_Lock();
    int32_t handle = g_wm.desktop ? g_wm.desktop->handle : 0;
    WM_Unlock();
    return handle;
}

bool Ov_WM_IsAvailable() {
    return true;
}

uint32_t Ov_WM_ForEachWindow(void (*function)(int32_t, const char *), uint32_t order) {
    if (!function || order > 1) return kov_invalid_param;
    WM_Lock();
    // Order 0 follows the creation list; order 1 walks the tree, each parent before its children
    // and siblings from back to front. The function runs with the WM lock held.
    if (order == 0) {
        for (WM_Window *w = g_wm.desktop; w; w = w->next) function(w->handle, w->name);
    } else if (g_wm.desktop) {
        prv_walk_preorder(g_wm.desktop, function);
    }
    WM_Unlock();
    return kov_ok;
}

namespace {

// Reads one flag of a window the caller can see.
uint32_t prv_get_flag(int32_t handle, uint8_t flag, bool *out) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    // A null out pointer gives the same status as an unknown window. Reading asks only that the
    // caller can resolve the handle, not that it owns the window.
    uint32_t status = (window && out) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out = (window->flags & flag) != 0;
    WM_Unlock();
    return status;
}

// Runs the change on a window the caller may change, under "WM"; its status, or the look-up's.
template <typename Change> uint32_t prv_change(int32_t handle, Change change) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    if (status == kov_ok) status = change(window);
    WM_Unlock();
    return status;
}

} // namespace

// ---- properties

uint32_t Ov_WM_SetWindowRect(int32_t handle, const WM_Rect *rect) {
    if (!rect) return kov_invalid_param;
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    // The position is relative to the parent. The desktop is refused with kov_fail.
    if (status == kov_ok) status = window == g_wm.desktop ? kov_fail : prv_set_rect(window, *rect);
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_GetWindowRect(int32_t handle, WM_Rect *out_rect) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = kov_invalid_handle;
    // The desktop has no parent to be relative to, so it is reported as an invalid handle;
    // Ov_WM_GetWindowScreenRect does serve it.
    if (window && window != g_wm.desktop && out_rect && window->parent) {
        *out_rect = window->rect;
        // Undoes the conversion in prv_set_rect: a window at x 110 in a parent at x 100 reads as
        // 10.
        out_rect->x = (int16_t)(window->rect.x - window->parent->rect.x);
        out_rect->y = (int16_t)(window->rect.y - window->parent->rect.y);
        status = kov_ok;
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_GetWindowScreenRect(int32_t handle, WM_Rect *out_rect) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = kov_invalid_handle;
    if (window && out_rect) {
        *out_rect = window->rect;
        status = kov_ok;
    }
    WM_Unlock();
    return status;
}

namespace {

// Changes the rectangle relative to the parent in one step under "WM".
template <typename Edit> uint32_t prv_edit_rect(int32_t handle, Edit edit) {
    // Both calls below take the lock again. Without this outer hold, another thread's change
    // between the read and the write would be overwritten with old values.
    WM_Lock();
    WM_Rect rect;
    uint32_t status = Ov_WM_GetWindowRect(handle, &rect);
    if (status == kov_ok) {
        edit(rect);
        status = Ov_WM_SetWindowRect(handle, &rect);
    }
    WM_Unlock();
    return status;
}

} // namespace

uint32_t Ov_WM_SetWindowPosition(int32_t handle, int16_t x, int16_t y) {
    return prv_edit_rect(handle, [x, y](WM_Rect &rect) {
        rect.x = x;
        rect.y = y;
    });
}

uint32_t Ov_WM_SetWindowSize(int32_t handle, uint16_t w, uint16_t h) {
    return prv_edit_rect(handle, [w, h](WM_Rect &rect) {
        rect.w = w;
        rect.h = h;
    });
}

uint32_t Ov_WM_MoveWindowBy(int32_t handle, int16_t dx, int16_t dy) {
    return prv_edit_rect(handle, [dx, dy](WM_Rect &rect) {
        rect.x = (int16_t)(rect.x + dx);
        rect.y = (int16_t)(rect.y + dy);
    });
}

uint32_t Ov_WM_SetWindowVisible(int32_t handle, bool visible, bool notify) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    // Setting the state the window already has does nothing: no repaint and no message.
    if (status == kov_ok && ((window->flags & kWmFlagVisible) != 0) != visible) {
        if (visible)
            window->flags |= kWmFlagVisible;
        else
            window->flags &= (uint8_t)~kWmFlagVisible;
        // Goes through the parent because WM_AddDirtyRect ignores a hidden window, and what lies
        // beneath a window just hidden must be painted. The flag is changed first, so a window
        // just shown is marked along with it.
        if (window->parent)
            WM_InvalidateArea(window->parent, window->rect);
        else
            WM_InvalidateArea(window, window->rect);
        g_wm.treeChanged = true;
        // The notice goes out only while the display is on or in AOD, and a failed send does not
        // change the status.
        if (notify && WM_DisplayIsOnOrAod()) {
            WM_Message message = {};
            message.type = visible ? kWmMsgShown : kWmMsgHidden;
            message.target = window->handle;
            WM_SendMessage(window, nullptr, &message);
        }
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_ShowWindow(int32_t handle, bool visible) {
    return Ov_WM_SetWindowVisible(handle, visible, true);
}

uint32_t Ov_WM_IsWindowShown(int32_t handle, bool with_ancestors, bool *out_shown) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_shown) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) {
        bool shown = (window->flags & kWmFlagVisible) != 0;
        // The walk ends at the first hidden ancestor, so a visible window in a hidden parent is
        // not shown when ancestors count.
        for (WM_Window *a = window->parent; with_ancestors && a && shown; a = a->parent)
            shown = (a->flags & kWmFlagVisible) != 0;
        *out_shown = shown;
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_SetWindowActive(int32_t handle, bool active) {
    return prv_change(handle, [active](WM_Window *window) {
        // An inactive window is refused all messages but the removed one by WM_SendMessage, and
        // Ov_WM_IsWindowOnScreen treats it as off the screen.
        if (active)
            window->flags |= kWmFlagActive;
        else
            window->flags &= (uint8_t)~kWmFlagActive;
        WM_InvalidateArea(window, window->rect);
        return (uint32_t)kov_ok;
    });
}

uint32_t Ov_WM_IsWindowActive(int32_t handle, bool *out_active) {
    return prv_get_flag(handle, kWmFlagActive, out_active);
}

uint32_t Ov_WM_IsWindowDirty(int32_t handle, bool *out_dirty) {
    return prv_get_flag(handle, kWmFlagDirty, out_dirty);
}

uint32_t Ov_WM_SetWindowFocus(int32_t handle, uint32_t state) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    if (status == kov_ok && state > 2) status = kov_invalid_param;
    if (status == kov_ok && window->focus != state) {
        WM_Message message = {};
        message.type = kWmMsgFocus;
        message.target = window->handle;
        memcpy(message.payload, &state, sizeof state);
        status = WM_SendMessage(window, nullptr, &message);
        // Recorded only once the message is posted. If the send fails or the window is inactive,
        // the old state stays and a repeated call tries again.
        if (status == kov_ok) window->focus = state;
    }
    WM_Unlock();
    return status;
}

namespace {

// Stays within the window's group. With normal windows 1 2 and on-top 3 4, from back to front,
// raising 1 gives 2 1 3 4 and raising 3 gives 1 2 4 3.
void prv_raise(WM_Window *window) {
    prv_unlink_sibling(window);
    if (window->flags & kWmFlagOnTop)
        prv_link_before(window, nullptr);
    else
        prv_link_before(window, prv_first_on_top_child(window->parent, window));
}

// The counterpart of prv_raise: from 1 2 3 4, with 3 and 4 on top, lowering 2 gives 2 1 3 4 and
// lowering 4 gives 1 2 4 3.
void prv_lower(WM_Window *window) {
    WM_Window *parent = window->parent;
    prv_unlink_sibling(window);
    if (!(window->flags & kWmFlagOnTop)) {
        // The first child is read after the unlinking, so it cannot be the window itself.
        prv_link_before(window, parent->firstChild);
    } else {
        prv_link_before(window, prv_first_on_top_child(parent, window));
    }
}

uint32_t prv_zorder(int32_t handle, void (*move)(WM_Window *)) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    // The desktop has no siblings to be ordered among, and the move functions read the parent
    // without a test.
    if (status == kov_ok && !window->parent) status = kov_invalid_handle;
    if (status == kov_ok) {
        move(window);
        g_wm.treeChanged = true;
        // The parent's area is marked, not just the window's, so that siblings uncovered by the
        // move are painted too.
        WM_InvalidateArea(window->parent, window->rect);
    }
    WM_Unlock();
    return status;
}

} // namespace

uint32_t Ov_WM_RaiseWindow(int32_t handle) {
    return prv_zorder(handle, prv_raise);
}

uint32_t Ov_WM_LowerWindow(int32_t handle) {
    return prv_zorder(handle, prv_lower);
}

uint32_t Ov_WM_SetWindowOnTop(int32_t handle, bool on_top) {
    WM_Lock();
    WM_Window *window = nullptr;
    uint32_t status = prv_resolve_mutable(handle, &window);
    if (status == kov_ok && !window->parent) status = kov_invalid_handle;
    // With normal 1 2 3 and on-top 4 5, setting 1 gives 2 3 1 4 5 with 1 now on top; clearing 5
    // instead gives 1 2 3 5 4 with 5 now normal. Changing the flag before the move would put the
    // window at the far end of its new group.
    if (status == kov_ok && ((window->flags & kWmFlagOnTop) != 0) != on_top) {
        // Raised while still normal, then flagged: the back-most on-top window; lowered while
        // still on top, then cleared: the front-most normal window.
        if (on_top) {
            prv_raise(window);
            window->flags |= kWmFlagOnTop;
        } else {
            prv_lower(window);
            window->flags &= (uint8_t)~kWmFlagOnTop;
        }
        g_wm.treeChanged = true;
        WM_InvalidateArea(window->parent, window->rect);
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_IsWindowOnTop(int32_t handle, bool *out_on_top) {
    return prv_get_flag(handle, kWmFlagOnTop, out_on_top);
}

uint32_t Ov_WM_SetWindowUserData(int32_t handle, uint64_t value) {
    return prv_change(handle, [value](WM_Window *window) {
        window->userData = value;
        return (uint32_t)kov_ok;
    });
}

uint32_t Ov_WM_GetWindowUserData(int32_t handle, uint64_t *out_value) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_value) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out_value = window->userData;
    WM_Unlock();
    return status;
}

namespace {

// Surfaces a window can be drawn from: formats with bit 0x10 or 0x40; all but 16 carry alpha.
constexpr uint32_t kSurfaceFormatBits = 0x10 | 0x40;
constexpr uint32_t kSurfaceFormatOpaque = 16;

} // namespace

uint32_t Ov_WM_SetWindowSurface(int32_t handle, uint32_t surface) {
    // The surface is looked up before the WM lock is taken; the change below uses the result.
    uint32_t width = 0, height = 0, format = 0;
    bool found =
        surface != 0 && Ov_GfxAccel_SurfaceInfo((int32_t)surface, &width, &height, &format);
    return prv_change(handle, [&](WM_Window *window) {
        // Detaching also resets the alpha to 255, because Ov_WM_SetWindowAlpha allows other values
        // only with a surface.
        if (surface == 0) {
            window->surface = 0;
            window->alpha = 255;
            window->flags &= (uint8_t)~kWmFlagPixelAlpha;
        } else {
            // The surface must be at least as large as the window in both directions: a 200 by 200
            // window refuses one of 200 by 100. The test comes before any assignment, so a refusal
            // leaves the old surface in place.
            if (!found || width < window->rect.w || height < window->rect.h ||
                !(format & kSurfaceFormatBits))
                return (uint32_t)kov_invalid_param;
            window->surface = surface;
            if (format != kSurfaceFormatOpaque)
                window->flags |= kWmFlagPixelAlpha;
            else
                window->flags &= (uint8_t)~kWmFlagPixelAlpha;
        }
        g_wm.treeChanged = true;
        WM_InvalidateArea(window, window->rect);
        return (uint32_t)kov_ok;
    });
}

int32_t Ov_WM_GetWindowSurface(int32_t handle) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    // Errors come back as the negated status, while 0 means a window without a surface.
    int32_t surface = window ? (int32_t)window->surface : -(int32_t)kov_invalid_handle;
    WM_Unlock();
    return surface;
}

// A covered window (the switcher above an app) counts as see-through: the windows beneath it
// are not taken as hidden and keep being painted. A window with a surface keeps its own
// per-pixel alpha, so the mark cannot be taken off it (1).
uint32_t Ov_WM_SetWindowPixelAlpha(int32_t handle, bool on) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = window ? (uint32_t)kov_ok : (uint32_t)kov_invalid_handle;
    if (window && ((window->flags & kWmFlagPixelAlpha) != 0) != on) {
        if (on) {
            window->flags |= kWmFlagPixelAlpha;
        } else if (window->surface != 0) {
            status = kov_invalid_param;
        } else {
            window->flags &= (uint8_t)~kWmFlagPixelAlpha;
        }
        if (status == kov_ok) {
            g_wm.treeChanged = true;
            // Marks the parent's area so that the windows beneath, which now may show through or
            // be hidden, are painted as well.
            WM_InvalidateArea(window->parent ? window->parent : window, window->rect);
        }
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_GetWindowPixelAlpha(int32_t handle, bool *out_on) {
    return prv_get_flag(handle, kWmFlagPixelAlpha, out_on);
}

uint32_t Ov_WM_SetWindowCovered(int32_t handle, bool covered) {
    return Ov_WM_SetWindowPixelAlpha(handle, covered);
}

uint32_t Ov_WM_SetWindowAlpha(int32_t handle, uint8_t alpha) {
    return prv_change(handle, [alpha](WM_Window *window) {
        if (alpha != 255 && window->surface == 0) return (uint32_t)kov_invalid_param;
        // The tree counts as changed only when the window turns from opaque to translucent or
        // back: 255 to 200 does, 200 to 100 only repaints.
        if ((window->alpha == 255) != (alpha == 255)) g_wm.treeChanged = true;
        if (window->alpha != alpha) {
            window->alpha = alpha;
            WM_InvalidateArea(window->parent ? window->parent : window, window->rect);
        }
        return (uint32_t)kov_ok;
    });
}

uint32_t Ov_WM_GetWindowAlpha(int32_t handle, uint8_t *out_alpha) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_alpha) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out_alpha = window->alpha;
    WM_Unlock();
    return status;
}

// Points move by the window's absolute origin (window rectangles are kept absolute).
uint32_t Ov_WM_WindowToScreen(int32_t handle, int16_t x, int16_t y, WM_Point *out) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out = {(int16_t)(x + window->rect.x), (int16_t)(y + window->rect.y)};
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_ScreenToWindow(int32_t handle, int16_t x, int16_t y, WM_Point *out) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out = {(int16_t)(x - window->rect.x), (int16_t)(y - window->rect.y)};
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_GetWindowParent(int32_t handle, int32_t *out_parent) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_parent) ? kov_ok : kov_invalid_handle;
    // The desktop yields parent 0 with a good status.
    if (status == kov_ok) *out_parent = window->parent ? window->parent->handle : 0;
    WM_Unlock();
    return status;
}

// ---- messages

uint32_t WM_SendMessage(WM_Window *window, WM_Window *source, WM_Message *message) {
    // An app may send to its own windows and to those of system processes; a system process may
    // send to any window.
    uint32_t caller = prv_caller();
    if (!prv_is_system(caller) && !prv_is_system(window->ownerProcess) &&
        caller != window->ownerProcess)
        return kov_not_permitted;
    if (!(window->flags & kWmFlagActive) && message->type != kWmMsgRemoved)
        return kWmWindowInactive;
    // The caller's message is overwritten with the real target and source, which is why public
    // senders pass a copy.
    message->target = window->handle;
    if (source) message->source = source->handle;
    uint32_t status = Ov_Vos_MsgQueueSend(window->ownerQueue, kov_msg_wm, 0, Ov_Vos_TimeGetMs(),
                                          message, sizeof *message);
    OV_ASSERT_LOG(kOvGuiAssertType, (status == kov_ok));
    return status;
}

uint32_t Ov_WM_SendMessage(const WM_Message *message) {
    if (!message) return kov_invalid_param;
    WM_Lock();
    WM_Window *target = WM_Resolve(message->target);
    WM_Window *source = message->source ? WM_Resolve(message->source) : nullptr;
    uint32_t status = kov_invalid_handle;
    if (target) {
        WM_Message copy = *message;
        status = WM_SendMessage(target, source, &copy);
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_SendMessageWaitReply(const WM_Message *message, int32_t reply_type,
                                    WM_Message *reply, int32_t timeout_ms,
                                    tOvWmMessageHandler handler) {
    // Runs on the thread that serves the GUI queue, since it takes messages off that queue itself
    // until the answer arrives.
    uint32_t status = Ov_WM_SendMessage(message);
    if (status != kov_ok) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return status;
    }
    uint32_t start = Ov_Vos_TimeGetMs();
    // Every nested level of the lock is let go, because the app may need it to call the window
    // manager before it can answer. Holding it here would block both sides.
    int32_t depth = Ov_Vos_MutexReleaseAll(&g_wm_lock);
    uint8_t buffer[32];
    for (;;) {
        int32_t wait = -1;
        if (timeout_ms >= 0) {
            // With a time-out of 500 and 120 ms gone, the next wait is 380. Once the time is used
            // up the wait is 0, which still takes a message already queued. A negative time-out
            // waits without limit.
            uint32_t elapsed = Ov_Vos_TimeGetMs() - start;
            wait = elapsed >= (uint32_t)timeout_ms ? 0 : timeout_ms - (int32_t)elapsed;
        }
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint32_t received = Ov_Vos_MsgQueueReceive(g_wm.guiQueue, wait, &type, &subtype, &value,
                                                   buffer, sizeof buffer, &length);
        // An empty queue after a wait is reported as a time-out.
        if (received == kov_queue_empty) received = kov_timeout;
        if (received != kov_ok) {
            status = received;
            break;
        }
        const WM_Message *m = (const WM_Message *)buffer;
        if (type == kov_msg_wm && length >= sizeof(WM_Message) && m->source == message->target) {
            if (m->type == reply_type) {
                if (reply) *reply = *m;
                status = kov_ok;
                break;
            }
            // Posted by prv_on_handle_deleted when the window's handle goes away; no answer will
            // come, so the wait ends.
            if (m->type == kWmMsgDeleted) {
                status = kov_invalid_handle;
                break;
            }
        }
        // Messages other than the awaited ones have left the queue by now; without a handler they
        // are dropped.
        if (handler) handler(type, subtype, value, buffer);
    }
    // Brings the lock back to the depth it had on entry, so the caller's own unlocks still match.
    // A caller that did not hold it gets none.
    if (depth > 0 && Ov_Vos_MutexRelock(&g_wm_lock, kWmLockTimeoutMs, depth) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "Ov_WM_SendMessageWaitReply", "relock", 0);
    if (status != kov_ok) {
        // The owner process names the app that did not answer.
        WM_Lock();
        WM_Window *target = WM_Resolve(message->target);
        OV_LOGW("Ov_WM_SendMessageWaitReply: window message %d to process %u: status %u",
                (int)message->type, target ? (unsigned)target->ownerProcess : 127u,
                (unsigned)status);
        WM_Unlock();
    }
    return status;
}

namespace {

uint32_t prv_reply(const WM_Message *received, int32_t type, const uint32_t *result) {
    WM_Message reply = {};
    reply.type = type;
    reply.target = g_wm.desktop ? g_wm.desktop->handle : 0;
    // The answering window becomes the source, which is what Ov_WM_SendMessageWaitReply matches
    // on.
    reply.source = received->target;
    if (result) memcpy(reply.payload, result, sizeof *result);
    return Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_wm, 0, Ov_Vos_TimeGetMs(), &reply,
                               sizeof reply);
}

// From the answer on, an invalidation of the window is new work for the next frame.
void prv_update_answered(int32_t handle) {
    WM_Lock();
    // While a window is the updating one, prv_note_late_dirty ignores its invalidations as part of
    // that update; after this they are noted as late.
    if (g_wm.updatingWin && g_wm.updatingWin->handle == handle) g_wm.updatingWin = nullptr;
    WM_Unlock();
}

} // namespace

uint32_t Ov_WM_ReplyDefault(const WM_Message *received) {
    if (!received) return kov_invalid_param;
    uint32_t zero = 0;
    switch (received->type) {
    case kWmMsgPaint:
        return prv_reply(received, kWmMsgPaintDone, nullptr);
    case kWmMsgUpdate:
        // Done before the answer is posted, as the GUI thread may carry on as soon as it arrives.
        prv_update_answered(received->target);
        return prv_reply(received, kWmMsgUpdateDone, nullptr);
    case kWmMsgButton:
        return prv_reply(received, kWmMsgInputReply, &zero);
    case kWmMsgTouch:
        // Only a touch-down is answered, here and in Ov_WM_ReplyInputResult; other touch kinds
        // return without posting.
        if (WM_GetPayload<WM_TouchPayload>(received).kind == kOvWmTouchDown)
            return prv_reply(received, kWmMsgInputReply, &zero);
        return kov_ok;
    default:
        return kov_ok;
    }
}

uint32_t Ov_WM_ReplyInputResult(const WM_Message *received, uint32_t result) {
    if (!received) return kov_invalid_param;
    if (received->type == kWmMsgTouch &&
        WM_GetPayload<WM_TouchPayload>(received).kind != kOvWmTouchDown)
        return kov_ok;
    return prv_reply(received, kWmMsgInputReply, &result);
}

uint32_t Ov_WM_BroadcastMessage(const WM_Message *message, bool only_visible) {
    if (!message) return kov_invalid_param;
    WM_Lock();
    // The desktop heads the list and is left out. Each window gets a fresh copy, since
    // WM_SendMessage rewrites the target. A failed send to one window does not stop the rest or
    // change the status.
    for (WM_Window *w = g_wm.desktop ? g_wm.desktop->next : nullptr; w; w = w->next) {
        if (only_visible && !(w->flags & kWmFlagVisible)) continue;
        WM_Message copy = *message;
        WM_SendMessage(w, nullptr, &copy);
    }
    WM_Unlock();
    return kov_ok;
}

// ---- invalidation

namespace {

void prv_note_late_dirty(WM_Window *window) {
    // Outside a frame's update the dirty mark alone is enough. During it, windows other than the
    // one being updated are noted once each, by handle, so that one removed before
    // WM_RestoreLateDirty simply no longer resolves.
    if (!g_wm.updating || window == g_wm.updatingWin) return;
    for (int i = 0; i < g_wm.lateDirtyCount; i++)
        if (g_wm.lateDirty[i] == window->handle) return;
    if (g_wm.lateDirtyCount < (int)(sizeof g_wm.lateDirty / sizeof g_wm.lateDirty[0]))
        g_wm.lateDirty[g_wm.lateDirtyCount++] = window->handle;
}

} // namespace

WM_Rect WM_AddDirtyRect(WM_Window *window, const WM_Rect &rect) {
    // Takes screen coordinates and returns the part that falls in the window, empty when nothing
    // was marked.
    WM_Rect r = WM_Intersect(rect, window->rect);
    if (WM_RectEmpty(r)) return r;
    if (!(window->flags & kWmFlagVisible)) {
        // A zero width makes the result empty, which tells the caller that this window took
        // nothing.
        r.w = 0;
        return r;
    }
    if (window->flags & kWmFlagDirty) {
        // One bounding box is kept per window, and dirtyCount counts windows, so a second area
        // leaves the count alone. {0, 0, 10, 10} joined with {20, 0, 10, 10} becomes {0, 0, 30,
        // 10}.
        window->dirty = WM_Union(window->dirty, r);
    } else {
        window->dirty = r;
        window->flags |= kWmFlagDirty;
        g_wm.dirtyCount++;
    }
    return r;
}

void WM_RestoreLateDirty() {
    int count = g_wm.lateDirtyCount;
    // Emptied before the loop, which works from its own count.
    g_wm.lateDirtyCount = 0;
    for (int i = 0; i < count; i++) {
        WM_Window *w = WM_Resolve(g_wm.lateDirty[i]);
        if (!w || (w->flags & kWmFlagDeleted)) continue;
        // Invalidated as any area is, so that the windows in front of it and inside it are
        // painted again with it: the next frame starts from a cleared frame buffer, and an
        // opaque window dirty on its own would seem to cover them.
        WM_InvalidateArea(w, w->rect);
    }
}

namespace {

void prv_dirty_descendants(WM_Window *window, const WM_Rect &r) {
    for (WM_Window *c = window->firstChild; c; c = c->nextSibling) {
        // The area is passed down uncut; each window is cut to its own rectangle by
        // WM_AddDirtyRect.
        WM_AddDirtyRect(c, r);
        prv_dirty_descendants(c, r);
    }
}

} // namespace

void WM_InvalidateArea(WM_Window *window, const WM_Rect &rect) {
    WM_Rect r = WM_AddDirtyRect(window, rect);
    if (!WM_RectEmpty(r)) {
        prv_note_late_dirty(window);
        prv_dirty_descendants(window, r);
        // Later siblings lie in front, so where they overlap the area they must be painted again
        // over this window, together with their children. Siblings behind it are not marked here.
        for (WM_Window *s = window->nextSibling; s; s = s->nextSibling) {
            WM_Rect r2 = WM_AddDirtyRect(s, r);
            if (!WM_RectEmpty(r2)) prv_dirty_descendants(s, r2);
        }
    }
    // Asked for even when the area came out empty, for example for a hidden window.
    WM_RequestRedraw(true);
}

namespace {

uint32_t prv_invalidate(WM_Window *window, const WM_Rect *rect, uint32_t delay_ms) {
    // The area is relative to the window, and no rectangle means all of it. For a window at (100,
    // 40), {5, 5, 20, 20} becomes {105, 45, 20, 20} on the screen.
    WM_Rect local = rect ? *rect : WM_Rect{0, 0, window->rect.w, window->rect.h};
    if (delay_ms == 0) {
        WM_Rect screen = local;
        screen.x = (int16_t)(screen.x + window->rect.x);
        screen.y = (int16_t)(screen.y + window->rect.y);
        WM_InvalidateArea(window, screen);
        return kov_ok;
    }
    uint32_t deadline = Ov_Vos_TimeGetMs() + delay_ms;
    for (const WM_DelayedOp &op : g_wm.delayed) {
        if (op.window != window || memcmp(&op.rect, &local, sizeof local) != 0) continue;
        uint32_t gap = (uint32_t)std::abs((int32_t)(op.deadline - deadline));
        // With an entry due at 1000, the same request for 1010 is dropped as covered by it, while
        // one for 1016 gets its own entry.
        if (gap < kDelayedCoalesceMs) return kov_ok;
    }
    WM_DelayedOp &last = g_wm.delayed[kWmDelayedOps - 1];
    // Free entries are sorted last, so a used last entry means the list is full.
    if (last.window) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return kov_no_mem;
    }
    // The area is stored relative to the window, so a window moved in the meantime is marked where
    // it then stands. A deadline equal to -1 gets key 0, because -1 marks a free entry.
    last = WM_DelayedOp{deadline == 0xFFFFFFFFu ? 0 : (int32_t)deadline, window, local, deadline};
    std::stable_sort(g_wm.delayed, g_wm.delayed + kWmDelayedOps,
                     [](const WM_DelayedOp &a, const WM_DelayedOp &b) {
                         if (!a.window || !b.window) return a.window && !b.window;
                         return (int32_t)(a.deadline - b.deadline) < 0;
                     });
    // The new entry may have become the first, so the timer is set again for the earliest
    // deadline.
    int32_t wait = (int32_t)(g_wm.delayed[0].deadline - Ov_Vos_TimeGetMs());
    Ov_Vos_TimerEnableRelNow(g_wm.delayedTimer, (uint32_t)std::max(0, wait));
    return kov_ok;
}

} // namespace

uint32_t Ov_WM_InvalidateWindow(int32_t handle, const WM_Rect *rect, uint32_t delay_ms) {
    // Tested before locking, since the lock itself may not exist before Ov_WM_Init.
    if (!g_wm.initialised) return kov_invalid_handle;
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = window ? prv_invalidate(window, rect, delay_ms) : kov_invalid_handle;
    WM_Unlock();
    return status;
}

// Runs the due entries in order of deadline and sets the timer for the first that is not due. It
// takes no lock itself, so the caller must hold the WM lock.
uint32_t WM_ProcessDelayedOps() {
    for (;;) {
        WM_DelayedOp &head = g_wm.delayed[0];
        if (!head.window) return kov_ok;
        int32_t wait = (int32_t)(head.deadline - Ov_Vos_TimeGetMs());
        if (wait > 0) {
            Ov_Vos_TimerEnableRelNow(g_wm.delayedTimer, (uint32_t)wait);
            return kov_ok;
        }
        WM_Rect screen = head.rect;
        screen.x = (int16_t)(screen.x + head.window->rect.x);
        screen.y = (int16_t)(screen.y + head.window->rect.y);
        WM_InvalidateArea(head.window, screen);
        WM_DelayedOp done = {-1, nullptr, {}, 0};
        // Shifting down keeps the rest sorted and puts the free entry at the end, where
        // prv_invalidate looks for room.
        memmove(&g_wm.delayed[0], &g_wm.delayed[1], sizeof(WM_DelayedOp) * (kWmDelayedOps - 1));
        g_wm.delayed[kWmDelayedOps - 1] = done;
    }
}

// ---- clip, desktop image, on-screen test, input readiness, command execution

uint32_t Ov_WM_SetWindowClip(int32_t handle, const WM_Rect *clip) {
    return prv_change(handle, [clip](WM_Window *window) {
        // The clip is relative to the window and null removes it. Nothing is marked dirty, so it
        // takes effect when Ovpub_WM_Execute next runs for the window.
        window->clipEnabled = clip ? 1 : 0;
        window->clip = clip ? *clip : WM_Rect{0, 0, 0, 0};
        return (uint32_t)kov_ok;
    });
}

uint32_t Ov_WM_GetWindowClip(int32_t handle, WM_Rect *out_clip) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_clip) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out_clip = window->clip;
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_IsWindowClipped(int32_t handle, bool *out_clipped) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_clipped) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) *out_clipped = (window->clipEnabled & 1u) != 0;
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_IsWindowOnScreen(int32_t handle, bool *out_on_screen) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    uint32_t status = (window && out_on_screen) ? kov_ok : kov_invalid_handle;
    if (status == kov_ok) {
        // Reads the frame copies, not the live fields, so a change made since the copy was taken
        // does not show yet. The window and each ancestor must be active, visible, not fully
        // transparent and have a visible area left.
        bool on = !(window->frame.flags & kWmFlagCovered);
        for (WM_Window *w = window; w && on; w = w->frame.parent) {
            const WM_FrameCopy &f = w->frame;
            on = (f.flags & kWmFlagActive) && (f.flags & kWmFlagVisible) && f.alpha != 0 &&
                 !WM_RectEmpty(f.visible);
        }
        *out_on_screen = on;
    }
    WM_Unlock();
    return status;
}

uint32_t Ov_WM_SetDesktopImage(uint32_t surface, uint8_t alpha) {
    WM_Lock();
    // Only recorded; no redraw is requested here.
    g_wm.desktopImage = surface;
    g_wm.desktopImageAlpha = alpha;
    WM_Unlock();
    return kov_ok;
}

uint32_t Ov_WM_ClearDesktopImage() {
    return Ov_WM_SetDesktopImage(0, 0);
}

uint32_t Ov_WM_SetInputReady(bool on) {
    g_wm.inputReady = on;
    return kov_ok;
}

uint32_t Ovpub_WM_Execute(int32_t handle, int32_t command_queue) {
    WM_Lock();
    WM_Window *window = WM_Resolve(handle);
    // Commands are accepted only for the window being painted now; any other handle is refused.
    if (!window || window != g_wm.paintWin) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "win == ctx.paintWin");
        WM_Unlock();
        return kov_invalid_handle;
    }
    // Without a surface the commands land in the frame at the window's origin, clipped to what
    // this frame repaints of it (and to the window's own clip when it has one).
    WM_Rect clip = window->frame.dirty;
    WM_Rect origin = {0, 0, 0, 0};
    if (window->surface == 0) {
        origin.x = window->frame.rect.x;
        origin.y = window->frame.rect.y;
    }
    // The window's own clip is relative to it, so the origin is added first: at (100, 40), {5, 5,
    // 20, 20} becomes {105, 45, 20, 20}, then is cut to the area being repainted.
    if (window->clipEnabled & 1u) {
        WM_Rect own = window->clip;
        own.x = (int16_t)(own.x + origin.x);
        own.y = (int16_t)(own.y + origin.y);
        clip = WM_Intersect(clip, own);
    }
    // A window with a surface draws into it; the frame blends it in after the paint.
    uint32_t target = window->surface != 0 ? window->surface : g_wm.paintTarget;
    bool offset = window->surface == 0;
    // All that the drawing needs is in local variables by now, so the commands run without holding
    // up other users of the lock.
    WM_Unlock();
    int32_t ran =
        Ov_GfxAccel_Execute(command_queue, (int32_t)target, &clip, offset ? &origin : nullptr);
    return ran < 0 ? kov_fail : kov_ok;
}

// Window manager: the window tree and z-order, limits, dirty areas, delayed invalidation,
// removal, the access rights of app processes and screen snapshots.
#include <algorithm>
#include <atomic>

#include "gui_test_support.h"

#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_handle.h"

using guitest::drain_wm;
using guitest::run_as;

namespace {

// Position and size of a window at the origin. The tests share it so that windows overlap
// completely and the z-order alone decides which one is in front.
constexpr WM_Rect kFull = {0, 0, 300, 300};

// Fixture that adds one message queue to the shared window manager set-up. Windows made with
// queue_ all post to it, so drain_wm(queue_) shows what their owners were told, without telling
// the windows apart by queue.
class Wm : public guitest::WmTest {
  protected:
    void SetUp() override {
        WmTest::SetUp();
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("WinQ", 20, 32);
        // The handle is kept unsigned but checked as signed, so that a negative error code fails
        // here as well as zero.
        ASSERT_GT((int32_t)queue_, 0);
    }
    void TearDown() override {
        // The queue is deleted last, because windows left over from a test were created with it as
        // their destination.
        WmTest::TearDown();
        Ov_Vos_MsgQueueDelete(queue_);
    }
    // The desktop's children from back to front.
    std::vector<int32_t> order() {
        std::vector<int32_t> out;
        // Follows the sibling links of the desktop's direct children; a window nested inside
        // another one does not appear in the result.
        for (WM_Window *c = g_wm.desktop->firstChild; c; c = c->nextSibling)
            out.push_back(c->handle);
        return out;
    }
    // Gives a test a clean start before the invalidations it wants to observe. The flags and the
    // counter must be reset together, since the counter tells how many windows are marked. The old
    // rectangles stay in the windows but no longer matter: once the flag is clear, the next
    // invalidation starts a new area instead of merging.
    void clear_dirty() {
        // Follows next, which links the windows of the whole tree, and not nextSibling, which
        // stays on one level.
        for (WM_Window *w = g_wm.desktop; w; w = w->next) w->flags &= (uint8_t)~kWmFlagDirty;
        g_wm.dirtyCount = 0;
    }
    uint32_t queue_ = 0;
};

// Siblings form two groups in one list, ordinary windows at the back and on-top windows at the
// front. Creating, raising and lowering move a window within its own group and do not carry it
// across the boundary.
TEST_F(Wm, NewWindowsGoBehindOnTopSiblingsAndOnTopReturnsToTheBoundary) {
    int32_t a = make_window("a", kFull, queue_);
    int32_t top = make_window("top", kFull, queue_);
    ASSERT_EQ(Ov_WM_SetWindowOnTop(top, true), kov_ok);
    int32_t b = make_window("b", kFull, queue_);
    // b was created last and yet lands between a and top: the newest ordinary window goes to the
    // front of its group, not of the list.
    EXPECT_EQ(order(), (std::vector<int32_t>{a, b, top}));

    ASSERT_EQ(Ov_WM_LowerWindow(b), kov_ok);
    EXPECT_EQ(order(), (std::vector<int32_t>{b, a, top}));
    ASSERT_EQ(Ov_WM_RaiseWindow(b), kov_ok);
    EXPECT_EQ(order(), (std::vector<int32_t>{a, b, top}));

    // a was at the back: on top and off again it stands at the group boundary, in front of b.
    ASSERT_EQ(Ov_WM_SetWindowOnTop(a, true), kov_ok);
    // Joining the on-top group puts a at the back of that group, so it passes b but stays behind
    // top.
    EXPECT_EQ(order(), (std::vector<int32_t>{b, a, top}));
    ASSERT_EQ(Ov_WM_SetWindowOnTop(a, false), kov_ok);
    // The order does not change, because the back of the on-top group and the front of the
    // ordinary group are the same place in the list.
    EXPECT_EQ(order(), (std::vector<int32_t>{b, a, top}));
    ASSERT_EQ(Ov_WM_LowerWindow(top), kov_ok);
    EXPECT_EQ(order(), (std::vector<int32_t>{b, a, top})) << "the back of the on-top group";
}

TEST_F(Wm, OneWindowPerAppAndSixInAll) {
    run_as(5, [&] {
        EXPECT_GT(make_window("app5", kFull, queue_), 0);
        // An app's second window is refused with -2, the same code as for a full window table.
        EXPECT_EQ(make_window("again", kFull, queue_), -2);
    });
    // The desktop and app 5's window exist: four more system windows fit, a fifth does not.
    for (int i = 0; i < 4; i++) EXPECT_GT(make_window("sys", kFull, queue_), 0) << i;
    // The desktop counts towards the limit: 1 desktop + 1 app window + 4 system windows = 6.
    EXPECT_EQ(make_window("seventh", kFull, queue_), -2);
    // The table is still full here, yet the result is -1 and not -2, so an unknown parent is
    // noticed before the limit is.
    EXPECT_EQ(Ov_WM_CreateWindow("orphan", &kFull, 12345, queue_, false), -1);
}

// An invalidation is merged into the window's own dirty area and passed on to visible windows in
// front that it overlaps. Each rectangle is passed on by itself, not as the merged area.
TEST_F(Wm, DirtyAreasMergeAndReachWindowsInFrontButNotInvisibleOnes) {
    int32_t back = make_window("back", kFull, queue_);
    int32_t front = make_window("front", {100, 100, 100, 100}, queue_);
    int32_t hidden = make_window("hidden", kFull, queue_);
    ASSERT_EQ(Ov_WM_SetWindowVisible(back, true, false), kov_ok);
    ASSERT_EQ(Ov_WM_SetWindowVisible(front, true, false), kov_ok);
    // Starts from no marks, so that the areas and the count below come from the two invalidations
    // alone.
    clear_dirty();

    WM_Rect r1 = {10, 10, 20, 20}, r2 = {150, 120, 10, 10};
    ASSERT_EQ(Ov_WM_InvalidateWindow(back, &r1, 0), kov_ok);
    ASSERT_EQ(Ov_WM_InvalidateWindow(back, &r2, 0), kov_ok);
    WM_Window *b = win(back), *f = win(front), *h = win(hidden);
    ASSERT_TRUE(b->flags & kWmFlagDirty);
    EXPECT_EQ(b->dirty.x, 10);
    EXPECT_EQ(b->dirty.y, 10);
    // The merged area is the bounding box of both rectangles: x runs from 10 to 150 + 10 = 160 and
    // y from 10 to 120 + 10 = 130, which gives 150 by 120.
    EXPECT_EQ(b->dirty.w, 150);
    EXPECT_EQ(b->dirty.h, 120);
    // Only the second rectangle overlaps the window in front, and only there.
    ASSERT_TRUE(f->flags & kWmFlagDirty);
    // Dirty areas are in screen coordinates: front starts at x 100, and the area is stored as 150,
    // not 50. Had the merged box been passed on, the overlap would start at 100 and be 60 wide
    // instead of 10.
    EXPECT_EQ(f->dirty.x, 150);
    EXPECT_EQ(f->dirty.w, 10);
    // The hidden window is in front of both and overlaps both rectangles, but it was not made
    // visible.
    EXPECT_FALSE(h->flags & kWmFlagDirty);
    EXPECT_EQ(g_wm.dirtyCount, 2);

    clear_dirty();
    ASSERT_EQ(Ov_WM_SetWindowVisible(back, false, false), kov_ok);
    // Clears any marks that hiding the window left, so that the checks below see the effect of the
    // next call alone.
    clear_dirty();
    // A null rectangle means the whole window. The call still returns kov_ok for an invisible
    // window; it just marks nothing.
    ASSERT_EQ(Ov_WM_InvalidateWindow(back, nullptr, 0), kov_ok);
    EXPECT_FALSE(b->flags & kWmFlagDirty);
    EXPECT_FALSE(f->flags & kWmFlagDirty) << "an invisible window passes nothing on";
}

// The switcher lies on top of every app window; marked covered it no longer hides them.
TEST_F(Wm, AWindowMarkedCoveredStopsHidingTheWindowsBeneathIt) {
    int32_t app = make_window("app", kFull, queue_);
    int32_t top = make_window("top", kFull, queue_);
    ASSERT_EQ(Ov_WM_SetWindowOnTop(top, true), kov_ok);
    ASSERT_EQ(Ov_WM_SetWindowVisible(app, true, false), kov_ok);
    ASSERT_EQ(Ov_WM_SetWindowVisible(top, true, false), kov_ok);
    // Tells whether app is hidden by what lies in front. WM_UpdateFrameCopy works out
    // kWmFlagCovered anew, so it has to run before the flag is read; otherwise the answer would
    // belong to an earlier state of the tree.
    auto hidden = [&] {
        WM_UpdateFrameCopy();
        return (win(app)->flags & kWmFlagCovered) != 0;
    };
    EXPECT_TRUE(hidden()) << "an opaque full-screen window in front";
    clear_dirty();
    ASSERT_EQ(Ov_WM_SetWindowCovered(top, true), kov_ok);
    // The mark on top is kept as pixel alpha, which makes the window count as not opaque.
    // kWmFlagCovered is something else: it is the computed result on the windows beneath.
    EXPECT_TRUE(win(top)->flags & kWmFlagPixelAlpha);
    EXPECT_GT(g_wm.dirtyCount, 0) << "what lies beneath is drawn again";
    EXPECT_FALSE(hidden());
    ASSERT_EQ(Ov_WM_SetWindowCovered(top, true), kov_ok) << "marking it twice changes nothing";
    EXPECT_FALSE(hidden());
    ASSERT_EQ(Ov_WM_SetWindowCovered(top, false), kov_ok);
    // Taking the mark away makes top opaque again, so it hides app once more.
    EXPECT_TRUE(hidden());
    EXPECT_EQ(Ov_WM_SetWindowCovered(0x7777, true), kov_invalid_handle);
}

// A window's rectangle is relative to its parent, while its screen rectangle and visible part are
// derived from the whole chain of parents. Moving a parent must therefore update its children too.
TEST_F(Wm, MovingAWindowMovesItsChildrenAndClipsThem) {
    int32_t parent = make_window("parent", {0, 0, 100, 100}, queue_);
    int32_t child = make_window("child", {10, 10, 20, 20}, queue_, parent);
    ASSERT_GT(child, 0);
    ASSERT_EQ(Ov_WM_SetWindowPosition(parent, 50, 60), kov_ok);
    WM_Rect screen;
    ASSERT_EQ(Ov_WM_GetWindowScreenRect(child, &screen), kov_ok);
    // The parent's new position plus the child's offset: 50 + 10 = 60 across and 60 + 10 = 70
    // down.
    EXPECT_EQ(screen.x, 60);
    EXPECT_EQ(screen.y, 70);
    WM_Rect relative;
    ASSERT_EQ(Ov_WM_GetWindowRect(child, &relative), kov_ok);
    // The move of the parent leaves the child's own relative position as it was.
    EXPECT_EQ(relative.x, 10);
    ASSERT_EQ(Ov_WM_SetWindowPosition(child, 200, 10), kov_ok);
    // The child starts at x 200 in a parent 100 wide, so nothing of it is left after clipping. The
    // call itself succeeds: a position outside the parent is allowed.
    EXPECT_EQ(win(child)->visible.w, 0) << "outside its parent";
    // The desktop is refused by both calls but with different codes, kov_invalid_handle for
    // reading its relative rectangle and kov_fail for setting it.
    EXPECT_EQ(Ov_WM_GetWindowRect(Ov_WM_GetDesktopWindow(), &relative), kov_invalid_handle);
    EXPECT_EQ(Ov_WM_SetWindowRect(Ov_WM_GetDesktopWindow(), &kFull), kov_fail);
}

TEST_F(Wm, AppsMayNotChangeSystemWindowsOrOtherAppsWindows) {
    int32_t system = Ov_WM_CreateWindow("sys", &kFull, Ov_WM_GetDesktopWindow(), queue_, true);
    int32_t other = 0;
    // Created while running as app 6, so that the window belongs to that app and not to the system
    // process.
    run_as(6, [&] { other = make_window("app6", kFull, queue_); });
    ASSERT_GT(system, 0);
    ASSERT_GT(other, 0);
    run_as(5, [&] {
        int32_t own = make_window("app5", kFull, queue_);
        ASSERT_GT(own, 0);
        // The system's windows are shared and resolve for every app, but only for reading.
        EXPECT_TRUE(Ov_WM_IsWindow(system));
        // The handle resolves, so the refusal is about rights: kov_not_permitted. A handle that
        // does not resolve for the caller gives kov_invalid_handle instead, as with app 6's window
        // below.
        EXPECT_EQ(Ov_WM_DestroyWindow(system), kov_not_permitted);
        EXPECT_EQ(Ov_WM_SetWindowPosition(system, 5, 5), kov_not_permitted);
        EXPECT_EQ(Ov_WM_SetWindowVisible(system, false, false), kov_not_permitted);
        EXPECT_EQ(Ov_WM_RaiseWindow(system), kov_not_permitted);
        // Another app's window does not even resolve.
        EXPECT_EQ(Ov_WM_DestroyWindow(other), kov_invalid_handle);
        EXPECT_EQ(Ov_WM_RaiseWindow(other), kov_invalid_handle);
        // The same call works on the app's own window, so the refusals above depend on the owner
        // and not on merely running as an app.
        EXPECT_EQ(Ov_WM_RaiseWindow(own), kov_ok);
    });
    // The system process may change any window.
    EXPECT_EQ(Ov_WM_SetWindowPosition(other, 1, 1), kov_ok);
}

// An invalidation with a delay waits in the fixed table g_wm.delayed. An identical one with nearly
// the same deadline shares its entry, and a full table refuses new ones with kov_no_mem.
TEST_F(Wm, DelayedInvalidationsCoalesceAndAreBounded) {
    int32_t w = make_window("w", kFull, queue_);
    WM_Rect r = {0, 0, 10, 10};
    ASSERT_EQ(Ov_WM_InvalidateWindow(w, &r, 1000), kov_ok);
    // Same window and same rectangle, due about 5 ms after the first one, so no second entry is
    // taken.
    ASSERT_EQ(Ov_WM_InvalidateWindow(w, &r, 1005), kov_ok);
    int used = 0;
    // An entry without a window is free.
    for (const WM_DelayedOp &op : g_wm.delayed) used += op.window != nullptr;
    EXPECT_EQ(used, 1) << "within 16 ms of an identical one";
    // Starts at 1 because one entry is already taken, so the loop fills exactly the rest. The
    // changing x makes every rectangle different; equal ones would be merged and leave room in the
    // table.
    for (int i = 1; i < kWmDelayedOps; i++) {
        WM_Rect other = {(int16_t)i, 0, 10, 10};
        ASSERT_EQ(Ov_WM_InvalidateWindow(w, &other, 1000), kov_ok) << i;
    }
    WM_Rect last = {50, 50, 1, 1};
    // The rectangle matches none of the waiting ones, so it needs an entry of its own and finds
    // none.
    EXPECT_EQ(Ov_WM_InvalidateWindow(w, &last, 1000), kov_no_mem);
    // Entries stay sorted by deadline; a removed window takes its entries with it.
    WM_RemoveWindow(win(w));
    // All entries belonged to w, so even the first one must be free after the removal.
    EXPECT_EQ(g_wm.delayed[0].window, nullptr);
}

// Destroying happens in two steps: Ov_WM_DestroyWindow requests it, and WM_RemoveDeletedWindows
// later takes the window out of the tree and posts kWmMsgRemoved to its queue. Until then the
// handle still resolves.
TEST_F(Wm, ADestroyedWindowIsRemovedAtTheIdlePassAndItsOwnerTold) {
    int32_t w = make_window("w", kFull, queue_);
    // Throws away the messages from creating the window, so that the count below covers the
    // removal alone.
    drain_wm(queue_);
    ASSERT_EQ(Ov_WM_DestroyWindow(w), kov_ok);
    EXPECT_TRUE(Ov_WM_IsWindow(w)) << "until the next idle pass";
    EXPECT_EQ(Ov_WM_DestroyWindow(Ov_WM_GetDesktopWindow()), kov_invalid_handle);
    WM_RemoveDeletedWindows();
    EXPECT_FALSE(Ov_WM_IsWindow(w));
    std::vector<WM_Message> got = drain_wm(queue_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, kWmMsgRemoved);
    // The desktop is the one window left, and it is part of the count.
    EXPECT_EQ(g_wm.windowCount, 1);
}

TEST_F(Wm, AnEndedAppsHandlesRemoveItsWindowWithoutAMessage) {
    int32_t w = 0;
    run_as(9, [&] { w = make_window("app9", kFull, queue_); });
    ASSERT_GT(w, 0);
    drain_wm(queue_);
    // Closes app 9's handles in the window manager's table, as when the app ends. The window
    // itself stays until the next removal pass.
    ASSERT_EQ(Ov_Handle_CleanupHandlesForApp(9, &g_wm_handles), kov_ok);
    // gui_ is the GUI's own queue. It is told with kWmMsgDeleted and the window as source that a
    // removal is due.
    std::vector<WM_Message> desktop = drain_wm(gui_);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop[0].type, kWmMsgDeleted);
    EXPECT_EQ(desktop[0].source, w);
    WM_RemoveDeletedWindows();
    // Unlike after Ov_WM_DestroyWindow, the window's own queue gets no kWmMsgRemoved.
    EXPECT_TRUE(drain_wm(queue_).empty());
    EXPECT_EQ(g_wm.windowCount, 1);
    // The app's quota is free again: a relaunch gets a window.
    run_as(9, [&] { EXPECT_GT(make_window("app9", kFull, queue_), 0); });
}

// Sending resolves the target with the rights of the sender, then looks at whether the window is
// active. The removal message passes an inactive window, so that its owner still learns that the
// window is gone.
TEST_F(Wm, MessagesBetweenAppsAreRefusedAndInactiveWindowsOnlyGetRemoval) {
    int32_t w = make_window("w", kFull, queue_);
    WM_Message m = {};
    m.type = kWmMsgFocus;
    m.target = w;
    ASSERT_EQ(Ov_WM_SetWindowActive(w, false), kov_ok);
    EXPECT_EQ(Ov_WM_SendMessage(&m), 15u);
    m.type = kWmMsgRemoved;
    EXPECT_EQ(Ov_WM_SendMessage(&m), kov_ok);
    int32_t app7 = 0;
    run_as(7, [&] { app7 = make_window("app7", kFull, queue_); });
    run_as(8, [&] {
        WM_Message to7 = {};
        to7.type = kWmMsgFocus;
        to7.target = app7;
        // The same answer as for other calls on another app's window: the handle does not resolve
        // for app 8.
        EXPECT_EQ(Ov_WM_SendMessage(&to7), kov_invalid_handle);
    });
}

// Two apps' windows, off the screen so that the frames paint nothing: the app updated first
// answers its update and then, busy with other work (a notice asking its popup for a new
// arrangement), invalidates its window while the frame still waits for the second app.
struct LateInvalidation {
    // first is the window that the frame updates first, and first_queue has to be the queue of
    // that window; the test swaps the queues if needed.
    uint32_t first_queue = 0, second_queue = 0;
    int32_t first = 0;
    // invalidated is given by the first thread after its late invalidation and holds back the
    // second thread's answer. stopped is given once by each thread when its loop ends.
    sOvVosSemaphore invalidated, stopped;
    std::atomic<int> first_updates{0};

    // The first app answers and then invalidates; the second answers once that is done.
    static void loop(LateInvalidation *t, uint32_t queue, bool first) {
        for (;;) {
            guitest::Received r = guitest::receive(queue, -1);
            // Type 1 is the test's own stop message, sent at the end. A failed receive ends the
            // loop as well.
            if (r.status != kov_ok || r.type == 1) break;
            if (r.type != kov_msg_wm || r.wm().type != kWmMsgUpdate) continue;
            WM_Message m = r.wm();
            // While this answer is held back the frame cannot finish, which guarantees that the
            // late invalidation falls inside it. The wait is limited, so a failure does not block
            // the thread for good.
            if (!first) Ov_Vos_SemaphoreTake(&t->invalidated, 5000);
            // Counted before the answer: the frame may end as soon as it has the answer.
            if (first) t->first_updates++;
            Ov_WM_ReplyDefault(&m);
            if (!first) continue;
            // Comes after the answer on purpose: the update of this window is complete, but the
            // frame that asked for it is still open.
            Ov_WM_InvalidateWindow(t->first, nullptr, 0);
            Ov_Vos_SemaphoreGive(&t->invalidated);
        }
        Ov_Vos_SemaphoreGive(&t->stopped);
    }
    static void first_loop(void *argument) {
        auto *t = (LateInvalidation *)argument;
        loop(t, t->first_queue, true);
    }
    static void second_loop(void *argument) {
        auto *t = (LateInvalidation *)argument;
        loop(t, t->second_queue, false);
    }
};

TEST_F(Wm, AWindowInvalidatedAfterAnsweringItsUpdateIsUpdatedAtTheNextFrame) {
    LateInvalidation t;
    t.first_queue = queue_;
    t.second_queue = (uint32_t)Ov_Vos_MsgQueueCreate("LateQ", 20, 32);
    ASSERT_EQ(Ov_Vos_SemaphoreCreate(&t.invalidated, "Late", 0), kov_ok);
    ASSERT_EQ(Ov_Vos_SemaphoreCreate(&t.stopped, "LateEnd", 0), kov_ok);
    // The two windows lie apart, at y 0 to 50 and 100 to 150, so invalidating one does not mark
    // the other.
    int32_t a = make_window("a", {400, 0, 50, 50}, t.first_queue);
    int32_t b = make_window("b", {400, 100, 50, 50}, t.second_queue);
    // The first app is the one whose window the frame updates first.
    WM_Window *w = g_wm.desktop;
    while (w && w->handle != a && w->handle != b) w = w->next;
    ASSERT_NE(w, nullptr);
    // Both threads and the stop messages go by these fields, so the queues must follow the order
    // found in the tree. If b comes first, its queue becomes first_queue.
    if (w->handle == b) std::swap(t.first_queue, t.second_queue);
    t.first = w->handle;
    int32_t second = w->handle == a ? b : a;
    ASSERT_EQ(Ov_WM_SetWindowVisible(t.first, true, false), kov_ok);
    ASSERT_EQ(Ov_WM_SetWindowVisible(second, true, false), kov_ok);
    drain_wm(t.first_queue);
    drain_wm(t.second_queue);
    static sOvVosThreadDesc first_desc = {0, "LateFirst", nullptr, 1024, 14, 0, 1};
    static sOvVosThreadDesc second_desc = {0, "LateSecond", nullptr, 1024, 14, 0, 1};
    first_desc.entry = LateInvalidation::first_loop;
    second_desc.entry = LateInvalidation::second_loop;
    // The system process may change any window, so the threads' invalidations and answers are not
    // refused for lack of rights.
    first_desc.process_id = second_desc.process_id = kOvAppIdSystem;
    ASSERT_EQ(Ov_Vos_ThreadCreate(&first_desc, &t, nullptr), kov_ok);
    ASSERT_EQ(Ov_Vos_ThreadCreate(&second_desc, &t, nullptr), kov_ok);

    clear_dirty();
    ASSERT_EQ(Ov_WM_InvalidateWindow(t.first, nullptr, 0), kov_ok);
    ASSERT_EQ(Ov_WM_InvalidateWindow(second, nullptr, 0), kov_ok);
    g_wm.tick = true;
    Ov_WM_DrawFrame(0, 0, false, true);
    // Exactly one update: the late invalidation does not make the running frame ask the same
    // window again.
    EXPECT_EQ(t.first_updates.load(), 1);
    // The mark the first app set is not lost with those of the frame it came during.
    EXPECT_TRUE(win(t.first)->flags & kWmFlagDirty);
    g_wm.tick = true;
    Ov_WM_DrawFrame(0, 0, false, true);
    // The kept mark leads to the second update, without a further invalidation from the test.
    EXPECT_EQ(t.first_updates.load(), 2);

    Ov_Vos_MsgQueueSend(t.first_queue, 1, 0, 0, nullptr, 0);
    Ov_Vos_MsgQueueSend(t.second_queue, 1, 0, 0, nullptr, 0);
    // Frees the second thread in case it is still waiting to answer an update; otherwise it would
    // reach its stop message only after the time limit.
    Ov_Vos_SemaphoreGive(&t.invalidated);
    // One take for each thread. Both must have left their loops before the semaphores and t, which
    // lives on this stack, go away.
    Ov_Vos_SemaphoreTake(&t.stopped, 5000);
    Ov_Vos_SemaphoreTake(&t.stopped, 5000);
    Ov_Vos_SemaphoreDelete(&t.invalidated);
    Ov_Vos_SemaphoreDelete(&t.stopped);
    Ov_Vos_MsgQueueDelete(t.second_queue);
}

// A request is just noted; the copy is made while a frame is drawn, and the requester's window
// then gets kWmMsgSnapshotDone. One request can wait at a time, and the message tells whether the
// copy worked.
TEST_F(Wm, ASnapshotIsTakenAtTheNextNormalFrameAndItsRequesterHearsTheOutcome) {
    int32_t requester = make_window("snapper", kFull, queue_);
    drain_wm(queue_);
    // 99 is none of the expected results, so a call that did not run would show.
    uint32_t no_surface = 99, first = 99, second = 99;
    run_as(kOvAppIdSystem, [&] {
        no_surface = Ov_WM_RequestSnapshot(0, 0, requester);
        // Surface 7 does not exist, but the request is accepted all the same: the surface is
        // looked up when the frame is drawn, and the failure is reported in the message.
        first = Ov_WM_RequestSnapshot(0, 7, requester);
        second = Ov_WM_RequestSnapshot(0, 7, requester);
    });
    EXPECT_EQ(no_surface, 1u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 18u) << "one snapshot at a time";
    clear_dirty();
    Ov_WM_DrawFrame(0, 0, false, true);
    std::vector<WM_Message> got = drain_wm(queue_);
    auto done = std::find_if(got.begin(), got.end(),
                             [](const WM_Message &m) { return m.type == kWmMsgSnapshotDone; });
    ASSERT_NE(done, got.end());
    uint32_t words[2];
    // The payload starts with two 32-bit words, the source and the surface, followed at byte 8 by
    // one byte that is 1 for success. memcpy reads the words without relying on the alignment of
    // the payload.
    memcpy(words, done->payload, sizeof words);
    EXPECT_EQ(words[0], 0u) << "the screen";
    EXPECT_EQ(words[1], 7u);
    EXPECT_EQ(done->payload[8], 0) << "no surface resolves here";
    // Taken: the next request is accepted.
    run_as(kOvAppIdSystem, [&] { first = Ov_WM_RequestSnapshot(0, 7, requester); });
    EXPECT_EQ(first, 0u);
}

TEST_F(Wm, PointsSurfacesAndAlphaOfAWindow) {
    int32_t parent = make_window("parent", {50, 40, 200, 200}, queue_);
    int32_t child = make_window("child", {10, 20, 60, 60}, queue_, parent);
    WM_Point p = {0, 0};
    ASSERT_EQ(Ov_WM_WindowToScreen(child, 5, 6, &p), kov_ok);
    // The child's origin on the screen is 50 + 10 = 60 across and 40 + 20 = 60 down; adding the
    // point (5, 6) gives (65, 66). The opposite conversion below subtracts the same origin.
    EXPECT_EQ(p.x, 65);
    EXPECT_EQ(p.y, 66);
    ASSERT_EQ(Ov_WM_ScreenToWindow(child, 65, 66, &p), kov_ok);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(Ov_WM_WindowToScreen(0x7777, 0, 0, &p), kov_invalid_handle);

    // A surface must be the window's size or more and of a drawable format.
    int32_t small = Ov_GfxAccel_SurfaceCreate(nullptr, 30, 60, 30, 60, 64, 0x40);
    int32_t opaque = Ov_GfxAccel_SurfaceCreate(nullptr, 60, 60, 60, 60, 64, 16);
    int32_t rgba = Ov_GfxAccel_SurfaceCreate(nullptr, 60, 60, 60, 60, 64, kOvGfxAccelFormatRgba);
    // The surface is 30 wide for a window 60 wide. The next one is large enough and is refused for
    // its format.
    EXPECT_EQ(Ov_WM_SetWindowSurface(child, (uint32_t)small), kov_invalid_param);
    EXPECT_EQ(Ov_WM_SetWindowSurface(child, (uint32_t)rgba), kov_invalid_param);
    EXPECT_EQ(Ov_WM_SetWindowAlpha(child, 128), kov_invalid_param) << "alpha needs a surface";
    ASSERT_EQ(Ov_WM_SetWindowSurface(child, (uint32_t)opaque), kov_ok);
    EXPECT_EQ(Ov_WM_GetWindowSurface(child), opaque);
    // The result is either a surface id or a negated status, so an error cannot be taken for an
    // id.
    EXPECT_EQ(Ov_WM_GetWindowSurface(0x7777), -(int32_t)kov_invalid_handle);
    bool pixel_alpha = true;
    ASSERT_EQ(Ov_WM_GetWindowPixelAlpha(child, &pixel_alpha), kov_ok);
    EXPECT_FALSE(pixel_alpha) << "format 16 has no alpha";
    // Reset first, to show that the alpha change below sets it. Alpha affects what a window hides,
    // so the tree has to be looked at again.
    g_wm.treeChanged = false;
    ASSERT_EQ(Ov_WM_SetWindowAlpha(child, 128), kov_ok);
    EXPECT_TRUE(g_wm.treeChanged) << "no longer opaque";
    uint8_t alpha = 0;
    ASSERT_EQ(Ov_WM_GetWindowAlpha(child, &alpha), kov_ok);
    EXPECT_EQ(alpha, 128);
    ASSERT_EQ(Ov_WM_SetWindowPixelAlpha(child, true), kov_ok);
    EXPECT_EQ(Ov_WM_SetWindowPixelAlpha(child, false), kov_invalid_param)
        << "kept while a surface is attached";
    // Surface 0 detaches the current one and resets both alphas: 128 goes back to 255, and pixel
    // alpha, which could not be turned off before, is off.
    ASSERT_EQ(Ov_WM_SetWindowSurface(child, 0), kov_ok);
    ASSERT_EQ(Ov_WM_GetWindowAlpha(child, &alpha), kov_ok);
    EXPECT_EQ(alpha, 255);
    ASSERT_EQ(Ov_WM_GetWindowPixelAlpha(child, &pixel_alpha), kov_ok);
    EXPECT_FALSE(pixel_alpha);
    int32_t up = -1;
    ASSERT_EQ(Ov_WM_GetWindowParent(child, &up), kov_ok);
    EXPECT_EQ(up, parent);
    ASSERT_EQ(Ov_WM_GetWindowParent(Ov_WM_GetDesktopWindow(), &up), kov_ok);
    // The desktop has no parent; the call succeeds and reports 0.
    EXPECT_EQ(up, 0);
    // The opaque surface was detached above, so the window no longer refers to it when it is
    // deleted.
    for (int32_t id : {small, opaque, rgba}) Ov_GfxAccel_SurfaceDelete(id);
}

// The counterpart to the request for surface 7: the same path through request, frame and message,
// but with a surface that exists, so byte 8 becomes 1.
TEST_F(Wm, AScreenSnapshotIntoARealSurfaceSucceeds) {
    int32_t requester = make_window("snapper", kFull, queue_);
    drain_wm(queue_);
    int32_t surface = Ov_GfxAccel_SurfaceCreate(nullptr, 300, 300, 300, 300, 64, 0x40);
    ASSERT_GT(surface, 0);
    uint32_t status = 99;
    run_as(kOvAppIdSystem,
           [&] { status = Ov_WM_RequestSnapshot(0, (uint32_t)surface, requester); });
    ASSERT_EQ(status, 0u);
    Ov_WM_DrawFrame(0, 0, false, true);
    std::vector<WM_Message> got = drain_wm(queue_);
    auto done = std::find_if(got.begin(), got.end(),
                             [](const WM_Message &m) { return m.type == kWmMsgSnapshotDone; });
    ASSERT_NE(done, got.end());
    EXPECT_EQ(done->payload[8], 1) << "the surface resolves";
    Ov_GfxAccel_SurfaceDelete(surface);
}

} // namespace

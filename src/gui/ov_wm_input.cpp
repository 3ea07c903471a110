// Window manager: touch intake and merging, touch capture and delivery, and the button cycle.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kAssertType = 5;
// prv_finger returns at most 31, so this can never equal a real finger.
constexpr uint8_t kNoFinger = 128;
// Edge swipe: a down in the top band between these columns that moves far enough downwards.
constexpr int kSwipeMinX = 45;
constexpr int kSwipeMaxX = 256;
constexpr int kSwipeMaxY = 30;
// Until the finger has moved more than this on one axis, the touch is left undecided.
constexpr int kSwipeSlop = 20;
constexpr int kSwipeDistance = 30;
constexpr int16_t kSwipeMsgType = 109;
constexpr int16_t kInputNotifyType = 76;
constexpr int16_t kNotifyTouchReleased = 15;
constexpr int16_t kNotifyButtonHandled = 16;

// The touch kind of each phase.
constexpr uint32_t kKindOfPhase[4] = {0, kOvWmTouchDown, kOvWmTouchMove, kOvWmTouchUp};
// One bit per event, above the button index in the low two bits of a code: 0x0A is the press of
// button 2.
enum : uint32_t {
    kButtonPress = 0x08,
    kButtonLong = 0x10,
    kButtonShort = 0x20,
    kButtonRelease = 0x40
};

// Bits 13 and 14 hold the phase and bits 8 to 12 the finger: 0x4300 is phase 2 of finger 3.
uint32_t prv_phase(uint16_t flags) {
    return (flags >> 13) & 3u;
}
uint8_t prv_finger(uint16_t flags) {
    return (uint8_t)((flags >> 8) & 0x1Fu);
}
uint16_t prv_with_phase(uint16_t flags, uint32_t phase) {
    return (uint16_t)((flags & ~0x6000u) | (phase << 13));
}

// Without a record only time, value and cover are set; the rest keeps the defaults of an empty
// entry.
void prv_fill(WM_TouchEntry *entry, const WM_TouchRecord *record, uint32_t cover, uint32_t value,
              uint32_t time) {
    *entry = WM_TouchEntry{};
    entry->time = time;
    entry->value = (int16_t)value;
    entry->cover = (uint8_t)cover;
    if (record) {
        entry->flags = record->flags;
        entry->x = record->x;
        entry->y = record->y;
        memcpy(entry->spare, record->spare, sizeof entry->spare);
        entry->extra = record->extra;
    }
}

// Falls back to a table of null hooks, so callers test only the hook they want, never the table.
const sOvGuiHooks *prv_hooks() {
    static const sOvGuiHooks none = {};
    const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
    return hooks ? hooks : &none;
}

void prv_notify_input(int16_t subtype) {
    if (g_wm.inputNotifyQueue)
        Ov_Vos_MsgQueueSend(g_wm.inputNotifyQueue, kInputNotifyType, subtype, Ov_Vos_TimeGetMs(),
                            nullptr, 0);
}

// For samples after the down: the receiver is known already, so no reply is awaited.
uint32_t prv_send_touch(WM_Window *window, int16_t x, int16_t y, uint32_t kind, uint32_t time) {
    WM_Message message = {};
    message.type = kWmMsgTouch;
    WM_SetPayload(&message, WM_TouchPayload{x, y, kind, time});
    return WM_SendMessage(window, nullptr, &message);
}

// Offers the message to the window asked first: true when it took the input (or the window
// went while the GUI thread waited); a window that monitors is recorded.
bool prv_ask_first(WM_Message *message, WM_Window **out_first) {
    *out_first = g_wm.inputFirstWin ? WM_Resolve(g_wm.inputFirstWin) : nullptr;
    // No window to ask first, so the caller's own walk offers the message to all windows.
    if (!*out_first) return false;
    // A touch is offered only inside the window (it may be shrunk around popups).
    if (message->type == kWmMsgTouch) {
        WM_TouchPayload touch = WM_GetPayload<WM_TouchPayload>(message);
        // Tests the copied rectangle, so both callers refresh the frame copies before they get
        // here.
        if (!WM_RectContains((*out_first)->frame.rect, touch.x, touch.y)) {
            *out_first = nullptr;
            return false;
        }
    }
    message->target = (*out_first)->handle;
    WM_Message reply = {};
    uint32_t status = Ov_WM_SendMessageWaitReply(message, kWmMsgInputReply, &reply,
                                                 kWmReplyTimeoutMs, Ov_WM_ProcessMessage);
    // The wait handles other messages, so the pointer from before may be stale; the handle is
    // looked up again.
    WM_Window *still = WM_Resolve(message->target);
    // After a failed wait or a vanished window the result is false with no first window, so the
    // caller's walk treats nobody as already asked.
    if (status != kov_ok || !still) {
        *out_first = nullptr;
        return false;
    }
    uint32_t result = 0;
    memcpy(&result, reply.payload, sizeof result);
    if (result == kWmInputTaken) {
        // Only touches are captured; for a button the caller records the owner itself.
        if (message->type == kWmMsgTouch) g_wm.touchCaptureWin = still;
        return true;
    }
    if (result == kWmInputMonitor && message->type == kWmMsgTouch) g_wm.touchMonitorWin = still;
    return false;
}

// Decides at a touch down who receives the rest of the touch. Windows under the point are asked
// from the top down: one that takes it becomes the capture window and ends the walk, one that
// monitors is noted and the walk goes on.
uint32_t prv_update_capture(WM_Message *message, int x, int y) {
    WM_UpdateFrameCopy();
    WM_Window *first = nullptr;
    if (prv_ask_first(message, &first)) return kov_ok;
    for (WM_Window *w = WM_FindWindowAt(nullptr, x, y); w; w = WM_FindWindowAt(w, x, y)) {
        if (w == first) {
            // Asked already: its answer stands; a window that only watched lets the touch go
            // on to the windows below it, and at the bottom it takes it.
            if (!WM_FindWindowAt(w, x, y)) {
                g_wm.touchCaptureWin = w;
                if (g_wm.touchMonitorWin == w) g_wm.touchMonitorWin = nullptr;
                return kov_ok;
            }
            continue;
        }
        message->target = w->handle;
        WM_Message reply = {};
        uint32_t status = Ov_WM_SendMessageWaitReply(message, kWmMsgInputReply, &reply,
                                                     kWmReplyTimeoutMs, Ov_WM_ProcessMessage);
        if (status != kov_ok) {
            OV_ASSERT_REPORT(kAssertType, "false");
            // Without a capture window, the following moves and the release reach a monitor at
            // most.
            g_wm.touchCaptureWin = nullptr;
            return kov_timeout;
        }
        // The window may have gone while the GUI thread waited.
        WM_Window *still = WM_Resolve(message->target);
        uint32_t result = 0;
        memcpy(&result, reply.payload, sizeof result);
        // The window that vanished was the walk's position, so there is nothing to continue from
        // and the touch stays without a capture.
        if (!still) return kov_ok;
        if (result == kWmInputTaken) {
            g_wm.touchCaptureWin = still;
            return kov_ok;
        }
        if (result == kWmInputMonitor) {
            OV_ASSERT_LOG(kAssertType, NULL == g_wm.touchMonitorWin);
            g_wm.touchMonitorWin = still;
        }
        w = still;
    }
    // Reached only if every window under the point declined. The desktop lies under every clamped
    // point and takes each down, which normally ends the walk earlier.
    OV_Assert_Fatal(__FILE__, __LINE__, "WM_UpdateTouchCaptureWindow", "no window", 0);
}

// Follows one touch from down to up. A down at (100,5) is a candidate; a move to (104,40) gives dy
// 35 and dx 4, so the swipe is sent with subtype 2. If the up is the first sample to go that far,
// the subtype is 3.
void prv_edge_swipe(uint32_t phase, int16_t x, int16_t y) {
    if (phase == kPhaseDown) {
        g_wm.swipeActive = false;
        // The cast also rejects a negative y: -1 becomes 65535, far beyond the band.
        g_wm.swipeCandidate = x >= kSwipeMinX && x < kSwipeMaxX && (uint16_t)y <= kSwipeMaxY;
        g_wm.swipeX = x;
        g_wm.swipeY = y;
        return;
    }
    if (!g_wm.swipeCandidate) return;
    int dy = y - g_wm.swipeY;
    int dx = std::abs(x - g_wm.swipeX);
    // A mostly vertical move of 21 to 30 settles nothing, so the candidate lives on until the
    // finger goes further or turns sideways.
    if (std::abs(dy) > kSwipeSlop || dx > kSwipeSlop) {
        if (std::abs(dy) >= dx && dy > kSwipeDistance) {
            uint32_t queue = Ov_Gui_SystemApp_GetQueue();
            if (queue) {
                sOvWmEdgeSwipe swipe = {x, y};
                Ov_Vos_MsgQueueSend(queue, kSwipeMsgType, phase == kPhaseUp ? 3 : 2,
                                    Ov_Vos_TimeGetMs(), &swipe, sizeof swipe);
                // Stays set until the next down, so WM_ProcessTouchGroup still sees it when the
                // release arrives.
                g_wm.swipeActive = true;
            }
            // Cleared even without a queue to send to, so one touch yields at most one swipe.
            g_wm.swipeCandidate = false;
        } else if (std::abs(dy) < dx) {
            g_wm.swipeCandidate = false;
        }
    }
    if (phase == kPhaseUp) g_wm.swipeCandidate = false;
}

} // namespace

// Merges one sample into the group being filled; true when it started an empty group.
bool WM_TouchRecordInsert(WM_TouchGroup *group, const WM_TouchRecord *record, uint32_t cover,
                          uint32_t value, uint32_t time) {
    // Neither a sample nor a cover report: nothing to store.
    if (!record && !cover) return false;
    if (record) {
        uint8_t finger = prv_finger(record->flags);
        // One finger is followed at a time. From its down to its up, samples of any other finger
        // are dropped.
        if (g_wm.trackedFinger != kNoFinger && finger != g_wm.trackedFinger) return false;
        uint32_t phase = prv_phase(record->flags);
        if (phase == kPhaseUp) g_wm.trackedFinger = kNoFinger;
        if (phase == kPhaseDown) g_wm.trackedFinger = finger;
    }
    uint32_t p = record ? prv_phase(record->flags) : kPhaseNone;
    WM_TouchEntry entry;
    prv_fill(&entry, record, cover, value, time);
    // A cover report alone carries no phase, so it cannot be mistaken for a down or an up.
    if (!record) entry.flags = prv_with_phase(entry.flags, kPhaseNone);
    if (group->count == 0) {
        group->entries[0] = entry;
        group->count = 1;
        // The caller posts kGuiTouchReady only for this result, so a group causes one message
        // however many samples it merges.
        return true;
    }
    if (group->count == 1) {
        if (!record) {
            group->entries[1] = entry;
            group->count = 2;
            return false;
        }
        uint32_t q = prv_phase(group->entries[0].flags);
        // The newer sample replaces the older: of several moves the last position counts, and an
        // up makes a waiting move needless. A down followed by a move is not merged, so the press
        // keeps its own position.
        if (p == q || (p == kPhaseUp && q == kPhaseMove)) {
            group->entries[0] = entry;
            return false;
        }
        if (p == kPhaseDown && q == kPhaseMove) {
            // A lost up: the pending move ends the earlier touch.
            group->entries[0].flags = prv_with_phase(group->entries[0].flags, kPhaseUp);
            OV_ASSERT_REPORT(kAssertType, "false");
        } else if (p == kPhaseMove && q == kPhaseUp) {
            // A lost down: the move starts the next touch.
            entry.flags = prv_with_phase(entry.flags, kPhaseDown);
            OV_ASSERT_REPORT(kAssertType, "false");
        }
        group->entries[1] = entry;
        group->count = 2;
        return false;
    }
    if (!record) {
        group->entries[1] = entry;
        return false;
    }
    // The group is full, so the sample has to merge with the second entry or displace something.
    // Down, move, up ends as down, up.
    uint32_t q = prv_phase(group->entries[1].flags);
    if (p == q) {
        group->entries[1] = entry;
    } else if (p == kPhaseDown && prv_phase(group->entries[0].flags) == kPhaseDown) {
        // A new press starts the group over, and the earlier press goes together with what
        // followed it.
        group->count = 1;
        group->entries[0] = entry;
    } else if (p == kPhaseUp && q == kPhaseMove) {
        group->entries[1] = entry;
    } else if (p == kPhaseUp && q == kPhaseDown) {
        // With up and down held, another up drops the second press along with its release; neither
        // is delivered, and the earlier up remains.
        group->count = 1;
    }
    return false;
}

namespace {

// Whether a sample of the phase joins the group being filled without losing a sample before it:
// the group is empty, or holds a lone press that a move or the release follows.
bool prv_room_for(uint32_t phase) {
    // Looks at the group now being filled, so the caller must hold the touch lock.
    const WM_TouchGroup &group = g_wm.groups[g_wm.ring];
    if (group.count == 0) return true;
    return group.count == 1 && prv_phase(group.entries[0].flags) == kPhaseDown &&
           (phase == kPhaseMove || phase == kPhaseUp);
}

} // namespace

// Lets a feeder of samples pace itself: returns once a sample of this kind can be added without
// merging away an earlier one, or kov_timeout when wait_ms has passed.
eOvStatus Ov_WM_WaitTouchRoom(uint32_t kind, uint32_t wait_ms) {
    WM_CreatePrimitives();
    uint32_t phase = WM_TouchPhaseOfKind(kind);
    uint32_t deadline = Ov_Vos_TimeGetMs() + wait_ms;
    for (;;) {
        // Samples go into a group only while touches are on and the display is on: otherwise
        // there is nothing to wait for.
        uint32_t flags = 0;
        if (Ov_Vos_FlagsWait(&g_wm_flags, kWmFlagsTouchEnabled, &flags, 0, 0, 0) != kov_ok ||
            !Ov_WM_IsDisplayOn())
            return kov_ok;
        WM_LockOther(&g_wm_touch_lock);
        // The lock is released again before returning, so the answer holds only until another
        // sample comes in.
        bool room = prv_room_for(phase);
        Ov_Vos_MutexUnlock(&g_wm_touch_lock);
        if (room) return kov_ok;
        // The signed difference survives the clock's wrap: with a deadline of 5 and the time at
        // 0xFFFFFFFB, 10 ms are left.
        int32_t left = (int32_t)(deadline - Ov_Vos_TimeGetMs());
        if (left <= 0) return kov_timeout;
        // A take that came between the look and this wait left its bit set: the wait returns
        // at once and the group is looked at again.
        Ov_Vos_FlagsWait(&g_wm_flags, kWmFlagsTouchTaken, &flags, 0, 1, (uint32_t)left);
    }
}

// Intake side of the touch path: it merges the sample into the current group under the touch lock
// and wakes the GUI thread for the first one. The windows are asked later, by
// WM_ProcessTouchGroup.
void Ov_WM_TouchCallback(WM_TouchRecord *record, uint32_t cover, uint32_t value, uint32_t time_ms) {
    WM_CreatePrimitives();
    if (prv_hooks()->display_user_touched) prv_hooks()->display_user_touched();
    uint32_t flags = 0;
    // With touch input off the sample is dropped, though the user-touched hook above has already
    // run.
    if (Ov_Vos_FlagsWait(&g_wm_flags, kWmFlagsTouchEnabled, &flags, 0, 0, 0) != kov_ok) return;
    if (Ov_WM_IsDisplayOn()) {
        WM_LockOther(&g_wm_touch_lock);
        bool first = WM_TouchRecordInsert(&g_wm.groups[g_wm.ring], record, cover, value, time_ms);
        Ov_Vos_MutexUnlock(&g_wm_touch_lock);
        if (first)
            Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiTouchReady, Ov_Vos_TimeGetMs(),
                                nullptr, 0);
    } else if (g_wm.inputReady && !g_wm.coverActive) {
        // While the display is off the sample is not stored; only the hook hears of it.
        if (prv_hooks()->idle_touch_event) prv_hooks()->idle_touch_event();
    }
}

// From a window the step goes to the nearest earlier shown sibling, or to that sibling's last
// shown child if it has one, and to the parent when no sibling is left. The desktop comes last,
// then null.
WM_Window *WM_NextTopDown(WM_Window *window) {
    // Alpha is not tested, unlike in prv_drawable, so a fully transparent window still receives
    // input.
    auto shown = [](WM_Window *w) {
        return (w->frame.flags & kWmFlagActive) && (w->frame.flags & kWmFlagVisible) &&
               !WM_RectEmpty(w->frame.visible);
    };
    auto last_shown_child = [&](WM_Window *w) -> WM_Window * {
        for (WM_Window *c = w->frame.lastChild; c; c = c->frame.prevSibling)
            if (shown(c)) return c;
        return nullptr;
    };
    if (!window) {
        WM_Window *c = last_shown_child(g_wm.desktop);
        return c ? c : g_wm.desktop;
    }
    if (window == g_wm.desktop) return nullptr;
    for (WM_Window *s = window->frame.prevSibling; s; s = s->frame.prevSibling) {
        if (!shown(s)) continue;
        WM_Window *c = last_shown_child(s);
        return c ? c : s;
    }
    return window->frame.parent;
}

// Passing the last result as previous continues the search below it; null starts at the top.
WM_Window *WM_FindWindowAt(WM_Window *previous, int x, int y) {
    const WM_Rect &d = g_wm.desktop->frame.rect;
    // A point outside is moved to the nearest desktop pixel, for example x -3 to 0 when the
    // desktop starts at 0, so the desktop itself matches at the latest.
    x = std::clamp(x, (int)d.x, d.x + d.w - 1);
    y = std::clamp(y, (int)d.y, d.y + d.h - 1);
    for (WM_Window *w = WM_NextTopDown(previous); w; w = WM_NextTopDown(w)) {
        if (WM_RectContains(w->frame.rect, x, y)) return w;
    }
    return nullptr;
}

uint32_t WM_TouchKindOfPhase(uint32_t phase) {
    // The mask keeps the index within the table's four entries.
    return kKindOfPhase[phase & 3u];
}

// The reverse lookup in the same table; a kind without an entry there gives kPhaseNone.
uint32_t WM_TouchPhaseOfKind(uint32_t kind) {
    for (uint32_t phase = kPhaseDown; phase <= kPhaseUp; phase++)
        if (kKindOfPhase[phase] == kind) return phase;
    return kPhaseNone;
}

void WM_ProcessTouchGroup() {
    if (!g_wm.touchPending) return;
    g_wm.touchPending = false;
    WM_LockOther(&g_wm_touch_lock);
    WM_TouchGroup *group = &g_wm.groups[g_wm.ring];
    // From here on samples go into the other group, so this one can be read without the lock
    // during the long waits below. It is emptied at the end, before the ring comes back to it.
    g_wm.ring ^= 1u;
    Ov_Vos_MutexUnlock(&g_wm_touch_lock);
    // Wakes a feeder waiting in Ov_WM_WaitTouchRoom, since the group now being filled has changed.
    Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsTouchTaken, kOvVosFlagsOr);
    for (uint8_t i = 0; i < group->count && i < 2; i++) {
        const WM_TouchEntry &e = group->entries[i];
        if (e.cover && g_wm.coverHandling) {
            if (prv_hooks()->idle_large_object) prv_hooks()->idle_large_object();
            g_wm.coverActive = true;
            continue;
        }
        // While the cover state is active, samples are skipped and reach no window.
        if (g_wm.coverActive) continue;
        uint32_t phase = prv_phase(e.flags);
        uint32_t kind = WM_TouchKindOfPhase(phase);
        prv_edge_swipe(phase, e.x, e.y);
        // The release that ends an edge swipe gets its own kind, so windows can tell it from an
        // ordinary release.
        if (phase == kPhaseUp && g_wm.swipeActive) kind = kOvWmTouchSwipeUp;
        const sOvGuiTouchRecord debug_record = {(uint8_t)kind, {}, e.x, e.y};
        if (prv_hooks()->record_event)
            prv_hooks()->record_event(1, 1, &debug_record, sizeof debug_record);
        WM_Message message = {};
        message.type = kWmMsgTouch;
        message.target = g_wm.desktop->handle;
        WM_SetPayload(&message, WM_TouchPayload{e.x, e.y, kind, e.time});
        // Only a down chooses the receivers; everything after it goes to the windows chosen then,
        // wherever the finger is.
        if (kind == kOvWmTouchDown) {
            prv_update_capture(&message, e.x, e.y);
        } else {
            if (g_wm.touchMonitorWin) prv_send_touch(g_wm.touchMonitorWin, e.x, e.y, kind, e.time);
            if (g_wm.touchCaptureWin) prv_send_touch(g_wm.touchCaptureWin, e.x, e.y, kind, e.time);
            if (kind == kOvWmTouchUp) {
                // The release ends the touch, so both receivers are forgotten after they have been
                // sent it.
                g_wm.touchMonitorWin = nullptr;
                g_wm.touchCaptureWin = nullptr;
                prv_notify_input(kNotifyTouchReleased);
            }
        }
        if (prv_hooks()->idle_touch_event) prv_hooks()->idle_touch_event();
    }
    // A ready message handled during the waits above set the flag again. The message is posted
    // anew so that the thread comes back for the other group.
    if (g_wm.touchPending)
        Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiTouchReady, Ov_Vos_TimeGetMs(), nullptr,
                            0);
    *group = WM_TouchGroup{};
}

// Ends the touch early for its receivers. Once forgotten, they get none of the remaining moves nor
// the release; a monitor is kept unless with_monitor is set.
void WM_TouchCancelCurrent(uint32_t time_ms, bool with_monitor) {
    WM_Lock();
    if (g_wm.touchCaptureWin) {
        uint32_t status = prv_send_touch(g_wm.touchCaptureWin, 0, 0, kOvWmTouchCancel, time_ms);
        OV_ASSERT_LOG(kAssertType, kov_ok == status);
        g_wm.touchCaptureWin = nullptr;
    }
    if (with_monitor && g_wm.touchMonitorWin) {
        uint32_t status = prv_send_touch(g_wm.touchMonitorWin, 0, 0, kOvWmTouchCancel, time_ms);
        OV_ASSERT_LOG(kAssertType, kov_ok == status);
        g_wm.touchMonitorWin = nullptr;
    }
    WM_Unlock();
}

void WM_ResetTouchState() {
    WM_LockOther(&g_wm_touch_lock);
    g_wm.groups[0] = WM_TouchGroup{};
    g_wm.groups[1] = WM_TouchGroup{};
    g_wm.ring = 0;
    // Without a tracked finger, the next sample of any finger is accepted.
    g_wm.trackedFinger = kNoFinger;
    Ov_Vos_MutexUnlock(&g_wm_touch_lock);
    // Called after the touch lock is released, since it takes the WM lock and sends messages.
    WM_TouchCancelCurrent(Ov_Vos_TimeGetMs(), true);
}

uint32_t Ov_WM_EnableTouchInput(bool on) {
    if (on) return Ov_Vos_FlagsSet(&g_wm_flags, kWmFlagsTouchEnabled, kOvVosFlagsOr);
    // ANDing with the complement clears this one bit and leaves the other flags as they are.
    return Ov_Vos_FlagsSet(&g_wm_flags, ~kWmFlagsTouchEnabled, kOvVosFlagsAnd);
}

eOvStatus Ov_WM_SetTouchCoverHandling(bool on) {
    // While off, an entry with a cover value is treated like any other sample.
    g_wm.coverHandling = on;
    return kov_ok;
}

uint32_t Ov_WM_SetInputFirstWindow(int32_t window) {
    // Only the handle is kept and it is resolved at each use, so the window may go away without
    // notice. 0 means no window is asked first.
    g_wm.inputFirstWin = window;
    return kov_ok;
}

uint32_t Ov_WM_SetInputNotifyQueue(uint32_t queue) {
    // 0 turns the notifications off.
    g_wm.inputNotifyQueue = queue;
    return kov_ok;
}

// ---- buttons

void WM_InputInit() {
    // Pending and recorded events and the held mask belong together, so they are cleared under one
    // hold of the lock.
    WM_LockOther(&g_wm_button_lock);
    memset(g_wm.pending, 0, sizeof g_wm.pending);
    memset(g_wm.recorded, 0, sizeof g_wm.recorded);
    g_wm.heldMask = 0;
    Ov_Vos_MutexUnlock(&g_wm_button_lock);
    g_wm.inputReady = true;
}

// Records an event for WM_ProcessButtons. pending holds the event to deliver next for each button,
// recorded the set of all events not yet delivered.
uint32_t WM_ButtonCallback(uint32_t code) {
    // The button service may report before the GUI thread has started the window manager.
    WM_CreatePrimitives();
    if (prv_hooks()->display_user_touched) prv_hooks()->display_user_touched();
    Ov_WM_RecordLatencyMark(6);
    if (prv_hooks()->idle_button_press) prv_hooks()->idle_button_press();
    // Splits the code: 0x42 is button 2 with kButtonRelease.
    uint32_t i = code & 3u, e = code & 0x78u;
    // Index 3 and events without a bit can only be injected: they are dropped.
    if (i >= (uint32_t)kWmButtons || e == 0) return kov_ok;
    WM_LockOther(&g_wm_button_lock);
    bool all_idle = false;
    // The same event came again before it was delivered. A press or release starts the record over
    // with itself alone; a long or short event stays recorded once.
    if (g_wm.pending[i] != 0 && (g_wm.recorded[i] & e)) {
        OV_ASSERT_REPORT(kAssertType, "false");
        if (e == kButtonPress || e == kButtonRelease) {
            g_wm.recorded[i] = e;
            g_wm.pending[i] = e;
        }
    } else if (g_wm.pending[i] == 0) {
        // Evaluated before the event is stored, so only the first event after an idle state posts
        // a message; later ones are found by the loop in WM_ProcessButtons.
        all_idle = g_wm.pending[0] == 0 && g_wm.pending[1] == 0 && g_wm.pending[2] == 0;
        g_wm.pending[i] = e;
    }
    g_wm.recorded[i] |= e;
    // Held mask: bit 0 is set when a press finds the mask not empty, bits 1 to 3 are the buttons
    // down, bits 4 to 6 those pressed while the display was off. For button 1 these are 4 and 32.
    uint16_t b = (uint16_t)(1u << (i + 1));
    if (e == kButtonRelease) {
        // The display-off bit stays until the release has been delivered, so windows still see it
        // in that message.
        g_wm.heldMask &= (uint16_t)~b;
    } else if (e == kButtonPress) {
        if (g_wm.heldMask != 0) g_wm.heldMask |= 1u;
        if (!Ov_WM_IsDisplayOn()) g_wm.heldMask |= (uint16_t)(1u << (i + 4));
        g_wm.heldMask |= b;
    }
    Ov_Vos_MutexUnlock(&g_wm_button_lock);
    if (all_idle && g_wm.guiQueue)
        Ov_Vos_MsgQueueSend(g_wm.guiQueue, kov_msg_gui, kGuiButtonReady, Ov_Vos_TimeGetMs(),
                            nullptr, 0);
    return kov_ok;
}

uint32_t Ov_WM_InjectButton(uint32_t code) {
    WM_ButtonCallback(code);
    return kov_ok;
}

namespace {

// Offers one event to the windows from the top down; called with "WM Button" held.
void prv_dispatch_button(uint32_t code) {
    uint32_t index = code & 3u;
    uint32_t event = code & 0x78u;
    WM_Message message = {};
    message.type = kWmMsgButton;
    // The mask is copied while the lock is held; it may change during the waits.
    WM_SetPayload(&message, WM_ButtonPayload{code, g_wm.heldMask});
    // Released because windows are asked and awaited below, and the button service must be able to
    // record meanwhile.
    Ov_Vos_MutexUnlock(&g_wm_button_lock);
    // The window that took the press. It is to hear of the button's later events even if a window
    // above it takes them.
    WM_Window *owner = g_wm.pressOwner[index];
    bool owner_got_it = false;
    WM_Window *first = nullptr;
    bool taken_first = prv_ask_first(&message, &first);
    if (taken_first && first) {
        if (first == owner) owner_got_it = true;
        if (event == kButtonPress) {
            g_wm.pressOwner[index] = first;
            prv_notify_input(kNotifyButtonHandled);
            // A new press has its owner already, so the extra delivery to the previous one below
            // is skipped.
            owner = nullptr;
        }
    }
    for (WM_Window *w = taken_first ? nullptr : WM_NextTopDown(nullptr); w; w = WM_NextTopDown(w)) {
        if (w == first) {
            if (w == owner) owner_got_it = true;
            continue;
        }
        message.target = w->handle;
        if (w == owner) owner_got_it = true;
        WM_Message reply = {};
        uint32_t status = Ov_WM_SendMessageWaitReply(&message, kWmMsgInputReply, &reply,
                                                     kWmReplyTimeoutMs, Ov_WM_ProcessMessage);
        WM_Window *still = WM_Resolve(message.target);
        if (status != kov_ok || !still) {
            OV_ASSERT_REPORT(kAssertType, "false");
            // Without the window there is no place to continue the walk from; one that merely
            // failed to answer is passed over.
            if (!still) break;
            continue;
        }
        uint32_t result = 0;
        memcpy(&result, reply.payload, sizeof result);
        if (result == kWmInputTaken) {
            if (event == kButtonPress) {
                g_wm.pressOwner[index] = still;
                prv_notify_input(kNotifyButtonHandled);
                owner = nullptr;
            }
            break;
        }
        w = still;
    }
    owner = owner ? WM_Resolve(owner->handle) : nullptr;
    // The walk ended above the owner, so the event is sent to it separately; for a release it
    // thereby learns that its press is over. The last test makes sure the ownership did not change
    // during the waits.
    if (owner && !owner_got_it && g_wm.pressOwner[index] == owner) {
        message.target = owner->handle;
        uint32_t status = Ov_WM_SendMessageWaitReply(&message, kWmMsgInputReply, nullptr,
                                                     kWmReplyTimeoutMs, Ov_WM_ProcessMessage);
        OV_ASSERT_LOG(kAssertType, (kov_ok == status));
    }
    if (event == kButtonRelease) g_wm.pressOwner[index] = nullptr;
    // The caller's loop expects the lock to be held when this returns.
    WM_LockOther(&g_wm_button_lock);
}

} // namespace

// Delivers all recorded button events, button by button, until nothing is pending. The button lock
// is held except while prv_dispatch_button talks to windows.
void WM_ProcessButtons() {
    WM_LockOther(&g_wm_button_lock);
    bool refreshed = false;
    static const uint32_t kCycle[4] = {kButtonPress, kButtonLong, kButtonShort, kButtonRelease};
    for (uint32_t i = 0; i < (uint32_t)kWmButtons; i++) {
        while (g_wm.pending[i] != 0) {
            // The window walks read the frame copies; one refresh serves the whole pass and is
            // skipped when there is no event.
            if (!refreshed) {
                WM_UpdateFrameCopy();
                refreshed = true;
            }
            prv_dispatch_button(g_wm.pending[i] | i);
            // Read again after the dispatch, since the button service may have replaced it while
            // the lock was free.
            uint32_t e = g_wm.pending[i];
            if (e == kButtonRelease) g_wm.heldMask &= (uint16_t) ~(1u << (i + 4));
            g_wm.recorded[i] &= ~e;
            if (g_wm.recorded[i] == 0) {
                g_wm.pending[i] = 0;
                break;
            }
            int at = 0;
            while (kCycle[at] != e) at++;
            // Picks the next recorded event in cycle order. After a press with long and release
            // recorded, long comes next and short is passed over. The wrap lets a press recorded
            // after a release follow it.
            do {
                at = (at + 1) % 4;
            } while (!(g_wm.recorded[i] & kCycle[at]));
            g_wm.pending[i] = kCycle[at];
        }
    }
    // Only the mark for several buttons is left, so none is held any more and the next press
    // starts from an empty mask.
    if (g_wm.heldMask == 1u) g_wm.heldMask = 0;
    Ov_Vos_MutexUnlock(&g_wm_button_lock);
}

namespace {

// Maps modes 0 and 2 to rows 0 and 1, and press, short and release to columns 0 to 2. Any other
// pair, a long press for instance, has no slot and gives null.
uint8_t *prv_override(uint32_t mode, uint32_t event) {
    int m = mode == 0 ? 0 : mode == 2 ? 1 : -1;
    int e = event == kButtonPress     ? 0
            : event == kButtonShort   ? 1
            : event == kButtonRelease ? 2
                                      : -1;
    return (m < 0 || e < 0) ? nullptr : &g_wm.overrides[m][e];
}

} // namespace

eOvStatus Ov_WM_SetButtonEventOverride(uint8_t value, uint32_t mode, uint32_t event) {
    uint8_t *slot = prv_override(mode, event);
    // A pair without a slot is ignored and still reported as kov_ok.
    if (slot) *slot = value;
    return kov_ok;
}

eOvStatus Ov_WM_GetButtonEventOverride(uint8_t *out_value, uint32_t mode, uint32_t event) {
    uint8_t *slot = prv_override(mode, event);
    // A pair without a slot reads as 0, the same as an override that was never set.
    if (out_value) *out_value = slot ? *slot : 0;
    return kov_ok;
}

eOvStatus Ov_WM_IsButtonClaimed(bool *out_claimed, uint32_t button, uint32_t event) {
    // The button number serves as the mode here, so only buttons 0 and 2 can be claimed.
    uint8_t *slot = button == 0 || button == 2 ? prv_override(button, event) : nullptr;
    if (out_claimed) *out_claimed = slot && *slot != 0;
    return kov_ok;
}

eOvStatus Ov_WM_ClearButtonEventOverrides() {
    memset(g_wm.overrides, 0, sizeof g_wm.overrides);
    return kov_ok;
}

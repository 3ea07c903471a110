// The popup manager's queue: contexts, priorities, notices and actions, the pass that applies
// them, deadlines, the entry protocol and the start and end of the manager.
#include "gui/ovgui_popupmgr.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr_private.h"
#include "host/ov_event_log.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

// Keeps popups in a fixed-length array without gaps and runs them through notices, actions and
// deadlines, with its state in this one record. A notice for a popup that is not queued may insert
// it at once or park it in the single pending slot; for a queued popup it sets action bits in the
// context's flags. Those bits take effect in a later pass, which Pm_Enter opens by setting kPmBusy
// and Pm_ProcessQueueActions walks and closes. Code that can change the queue while it is walked
// flushes the pending slot and starts again from index 0. One timer serves the dismiss and notice
// deadlines of the queue.
PopupmgrManager g_popupmgr;

namespace {

constexpr uint32_t kEventCategory = 84;
// The notice default while no notice is being delivered. As an unsigned number it is 0xfffe0000,
// the same as kActionFatal, so it lies outside the range Pm_DeliverNotice accepts as an action.
constexpr int32_t kNoNotice = -0x20000;
constexpr uint32_t kActionFatal = 0xfffe0000;
// Actions that insert a popup that is not queued: show, refresh, re-sort, reload, show on top,
// replace, signal 20 and hold.
constexpr uint32_t kInsertingActions = 0x2ff0000;
// A pass repeats its walk this often for actions that arrive during the walk, then asks for
// another pass through the host queue rather than keep the host thread.
constexpr int kPassRounds = 4;

// Kept outside the manager record, so the memset in Ovgui_Popupmgr_Uninit leaves it in place. It
// may be null, which is why its users test it first.
const sOvguiPopupsHooks *s_hooks;

PopupmgrManager &M = g_popupmgr;

// Compares process ids, against the one stored by Ovgui_Popupmgr_Init.
void prv_check_host_thread() {
    OV_ASSERT_FATAL(Ov_Vos_ProcessGetCurrentId() == M.processId);
}

// Besides the queue, the popup being prepared and the pending one count, because a handler may
// already hold such a context before it has a queue index.
bool prv_is_context(const void *pointer) {
    if (!pointer) return false;
    if (pointer == M.preparing) return true;
    if (pointer == M.pending) return true;
    for (PopupContext *c : M.queue)
        if (c && c == pointer) return true;
    return false;
}

// Posts the app event 32 that runs the pass later, unless one is on its way or a manager
// operation runs (its pass picks the work up).
void prv_request_pass() {
    if (M.state & (kPmBusy | kPmPassRequested)) return;
    // The flag is set only after a successful post, so after a failed one the next request tries
    // again. Pm_Enter clears it.
    if (M.host && Ov_Gui_Glue_PostAppEvent(M.host, kPopupmgrPassEvent) == 0)
        M.state |= kPmPassRequested;
    else
        OV_ASSERT_REPORT(kOvGuiAssertType, "0 == Ov_Gui_Glue_PostAppEvent");
}

// Closes the gap by overwriting the entry: A, B, C with position 1 becomes A, C, null. The removed
// context itself is left as it is, for the caller to clear.
void prv_shift_forward(int position) {
    for (int i = position; i < kPopupQueueLength - 1; i++) M.queue[i] = M.queue[i + 1];
    M.queue[kPopupQueueLength - 1] = nullptr;
}

// Makes room at a position: true when it cannot (the last popup's handler runs).
bool prv_shift_back_queue(int position) {
    PopupContext *last = M.queue[kPopupQueueLength - 1];
    // Tested before anything changes, so a refusal leaves the queue as it was.
    if (last && (last->flags & kPopupFlagInHandler)) return true;
    // A full queue gives up its last popup. The discard takes it out of the array, so the shift
    // below does not overwrite a live entry.
    if (last) {
        ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, "ShiftBackQueue", "false");
        Pm_ReportEvent(2, last, nullptr, 0, 0);
        Pm_DiscardPopup(last);
    }
    // Runs from the end down so that an entry is copied before its slot is overwritten.
    for (int i = kPopupQueueLength - 1; i > position; i--) M.queue[i] = M.queue[i - 1];
    M.queue[position] = nullptr;
    return false;
}

// Moves the context in front of the first popup before it whose descriptor's default priority
// is at least `limit`; true when it moved.
bool prv_move_in_front(PopupContext *c, uint8_t limit) {
    // Compares the descriptors' default priorities, not the current priority that Pm_AddQueuePopup
    // sorts by. With defaults 1, 3, 3 and the last popup moved with limit 3, it lands at index 1,
    // ahead of its equal.
    int position = Pm_PositionOf(c);
    for (int i = 0; i < position; i++) {
        if (M.queue[i]->descriptor->defaultPriority >= limit) {
            Pm_MoveQueuePopup(c, i);
            return true;
        }
    }
    return false;
}

// The walk of the pass over the queue's pending actions.
void prv_walk() {
    // The index advances only past a popup that is finished with. Action bits are cleared before
    // their handling, so returning to index 0 after a change of order does not repeat them.
    for (int position = 0; position < kPopupQueueLength;) {
        PopupContext *c = M.queue[position];
        if (!c) break;
        if (!(c->flags & kPopupActionMask)) {
            position++;
            continue;
        }
        if (c->flags & kPopupActionDiscard) {
            // A discard comes before the popup's other actions, which are lost with it. The index
            // stays, because the shift has put the next popup in this place.
            c->flags &= ~kPopupActionDiscard;
            Pm_DiscardPopup(c);
            if (Pm_FlushPending()) position = 0;
            continue;
        }
        if (c->flags & kPopupActionTakeFocus) {
            c->flags &= ~(uint32_t)kPopupActionTakeFocus;
            Pm_SetPopupFocusStep(c);
        } else if (c->flags & kPopupActionReleaseFocus) {
            c->flags &= ~(uint32_t)kPopupActionReleaseFocus;
            Pm_ClearPopupFocusStep(c);
        }
        bool sorted = false, moved = false;
        // Reload drops bits 16 to 23, becomes a replace-over and then sorts like a re-sort. Using
        // the popup's own default priority as the limit puts it ahead of its equals.
        if (c->flags & kPopupActionReload) {
            c->flags &= ~0x00ff0000u;
            c->flags |= kPopupActionReplaceOver;
            sorted = true;
            moved = prv_move_in_front(c, c->descriptor->defaultPriority);
        } else if (c->flags & kPopupActionShowOnTop) {
            c->flags &= ~(uint32_t)kPopupActionShowOnTop;
            sorted = true;
            PopupContext *t = Pm_FirstUnheld();
            // Limit 2 keeps it behind leading popups whose default priority is 0 or 1. With
            // defaults 1, 2, 4 and the first one held, the third moves to index 1. If the first
            // popup that is not held has priority 0 or 1, nothing moves.
            if (position != 0 && !(t && t->priority <= 1)) moved = prv_move_in_front(c, 2);
        } else if (c->flags & kPopupActionResort) {
            c->flags &= ~(uint32_t)kPopupActionResort;
            sorted = true;
            moved = prv_move_in_front(c, c->descriptor->defaultPriority);
        }
        if (sorted) {
            // The active popup's view is told even when its place did not change.
            if ((M.state & kPmDisplayOn) && c == M.active && c->view)
                Pm_SignalView(c->view, kPopupSignalReactivated);
            // Indexes have changed, so the walk starts over and meets this popup again for the
            // bits it still carries.
            if (moved) {
                Pm_FlushPending();
                position = 0;
                continue;
            }
        }
        // kPopupActionEndHold contains the bit of kPopupActionHold, so the two are told apart by
        // equality; a plain bit test for hold would also match the end of a hold.
        uint32_t hold = c->flags & kPopupActionEndHold;
        c->flags &= ~(uint32_t)kPopupActionEndHold;
        if (hold == kPopupActionEndHold) {
            Pm_ClearPopupFlags(c, kPopupFlagHeld);
        } else if (hold == kPopupActionHold) {
            // Taken before the held flag is set. A popup already held or suppressed has its
            // dismiss time stored as a remainder, and freezing that again would subtract the clock
            // from it.
            bool shown = !(c->flags & kPopupHeldOrSuppressed);
            c->flags |= kPopupFlagHeld;
            if (shown) {
                if (c->flags & kPopupFlagHasView) M.state |= kPmArrange;
                // The dismiss time has already passed, so the popup is discarded instead of being
                // held.
                if (!Pm_FreezeDismiss(c)) {
                    Pm_DiscardPopup(c);
                    if (Pm_FlushPending()) position = 0;
                    continue;
                }
            }
        }
        // A popup that is not shown keeps bits 0 to 11 and 30 to 31 and loses the actions between
        // them, while a shown one keeps its view actions and asks for an arrangement.
        if (c->flags & kPopupHeldOrSuppressed)
            c->flags &= 0xc0000fffu;
        else if (c->flags & kPopupViewActions)
            M.state |= kPmArrange;
        if (Pm_FlushPending()) {
            position = 0;
            continue;
        }
        position++;
    }
}

// The deadline step of the timer expiry; inside the entry protocol.
void prv_deadline_step() {
    // The timer has just expired, so nothing is armed. A value left here would make Pm_Rearm
    // ignore later deadlines.
    M.armedDeadline = 0;
    uint32_t earliest = 0;
    for (int position = 0; position < kPopupQueueLength;) {
        PopupContext *c = M.queue[position];
        if (!c) break;
        uint32_t now = Pm_Now();
        // For a held or suppressed popup dismissAt is a remaining time, not a clock value, and
        // must not be compared with now. The timed-out flag is set before the discard because the
        // discard notice passes the flags on.
        if (!(c->flags & kPopupHeldOrSuppressed) && c->dismissAt &&
            Pm_TimeReached(c->dismissAt, now)) {
            c->dismissAt = 0;
            c->flags |= kPopupFlagTimedOut;
            Pm_DiscardPopup(c);
            if (Pm_FlushPending()) {
                position = 0;
                earliest = 0;
            }
            continue;
        }
        // Unlike the dismiss time, this one also runs while the popup is held. It is cleared
        // before the call, so a new time set by the handler survives and is counted just below.
        if (c->noticeAt && Pm_TimeReached(c->noticeAt, now)) {
            c->noticeAt = 0;
            Pm_DeliverNotice(c, nullptr, kPopupNoticeTimer, 0, 0, 0, kPopupActionSignal);
        }
        // Finds the nearest deadline by signed difference, which holds across the wrap of the
        // clock: 0x10 is later than 0xfffffff0, since the difference is +32. Zero means no
        // deadline and is skipped.
        for (uint32_t d : {(c->flags & kPopupHeldOrSuppressed) ? 0u : c->dismissAt, c->noticeAt})
            if (d && (earliest == 0 || (int32_t)(d - earliest) < 0)) earliest = d;
        if (Pm_FlushPending()) {
            // The inserted popup may sit before this index, so the search for the nearest deadline
            // begins again too.
            position = 0;
            earliest = 0;
            continue;
        }
        position++;
    }
    if (earliest) Pm_Rearm(earliest);
}

void prv_log_inserted(const PopupContext *c, int position, bool from_pending) {
    if (from_pending)
        OV_LOGI("Popupmgr: Popup \"%s\" inserted into queue index %u from pending.", Pm_Name(c),
                (unsigned)position);
    else
        OV_LOGI("Popupmgr: Popup \"%s\" inserted into queue index %u.", Pm_Name(c),
                (unsigned)position);
}

} // namespace

// ---- helpers shared by the manager's modules

void Ovgui_Popupmgr_SetPopupsHooks(const sOvguiPopupsHooks *hooks) {
    s_hooks = hooks;
}

const sOvguiPopupsHooks *Ovgui_Popupmgr_GetPopupsHooks() {
    return s_hooks;
}

// Null both for an unknown id and when no hook is installed; Ovgui_Popupmgr_Init takes null as the
// end of the list.
const PopupDescriptor *Pm_PopupById(uint32_t id) {
    return s_hooks && s_hooks->get_popup_by_id ? s_hooks->get_popup_by_id(id) : nullptr;
}

uint32_t Pm_PopupId(const PopupDescriptor *descriptor) {
    return s_hooks && s_hooks->get_popup_id && descriptor ? s_hooks->get_popup_id(descriptor) : 0;
}

uint32_t Pm_Now() {
    return Ov_Vos_TickGetMs();
}

// Zero stands for "no deadline" in the contexts and in armedDeadline, so a sum that wraps to
// exactly 0 becomes 1: a clock of 0xffffff9c plus 100 ms gives 1.
uint32_t Pm_Deadline(uint32_t ms) {
    uint32_t d = Pm_Now() + ms;
    return d == 0 ? 1 : d;
}

// The signed difference survives the wrap of the 32-bit clock: deadline 0xfffffff0 and now 0x10
// differ by 32, so it is reached. This works for spans below 2^31 ms, about 24 days.
bool Pm_TimeReached(uint32_t deadline, uint32_t now) {
    return (int32_t)(now - deadline) >= 0;
}

// Turns the absolute time into what is left of it: dismissAt 5000 at clock 3000 becomes 2000. No
// timeout counts as success; false means the time is already up. It must not run on a popup whose
// time is frozen already.
bool Pm_FreezeDismiss(PopupContext *c) {
    if (c->dismissAt == 0) return true;
    uint32_t now = Pm_Now();
    if (Pm_TimeReached(c->dismissAt, now)) return false;
    c->dismissAt = c->dismissAt - now;
    return true;
}

// Moves the timer only to an earlier time. With 5000 armed, 7000 is ignored and 3000 re-arms;
// prv_deadline_step finds the later one when the timer expires. A deadline already past waits 0
// ms.
void Pm_Rearm(uint32_t deadline) {
    if (M.armedDeadline != 0 && (int32_t)(deadline - M.armedDeadline) >= 0) return;
    M.armedDeadline = deadline;
    int32_t wait = (int32_t)(deadline - Pm_Now());
    OV_ASSERT_LOG(kOvGuiAssertType,
                  Ov_Vos_TimerEnableRelNow(M.timer, wait > 0 ? (uint32_t)wait : 0) == kov_ok);
}

const char *Pm_Name(const PopupContext *c) {
    return c && c->descriptor && c->descriptor->name ? c->descriptor->name : "none";
}

// The test of c keeps a null argument from matching an empty slot; it gives -1.
int Pm_PositionOf(const PopupContext *c) {
    for (int i = 0; i < kPopupQueueLength; i++)
        if (c && M.queue[i] == c) return i;
    return -1;
}

// The popup being prepared is considered last, after the whole queue.
PopupContext *Pm_FirstUnheld() {
    for (PopupContext *c : M.queue)
        if (c && !(c->flags & kPopupHeldOrSuppressed)) return c;
    if (M.preparing && !(M.preparing->flags & kPopupHeldOrSuppressed)) return M.preparing;
    return nullptr;
}

void Pm_AssertContext(const PopupContext *c) {
    OV_ASSERT_FATAL(prv_is_context(c));
}

// The context wins over the descriptor when both are given. sub_kind is stored for types 8 and 9
// alone and is dropped without notice for the others.
void Pm_ReportEvent(uint32_t type, const PopupContext *c, const PopupDescriptor *descriptor,
                    uint32_t value, uint16_t sub_kind) {
    sPmEventRecord record = {};
    record.popup_id = Pm_PopupId(c ? c->descriptor : descriptor);
    record.priority = c ? c->priority : (descriptor ? descriptor->defaultPriority : 0);
    record.value = value;
    if (type == 8 || type == 9) record.sub_kind = sub_kind;
    Ov_EventLog_Record(nullptr, kEventCategory, type, &record, sizeof record);
}

// Also frees the slot: Pm_AddQueuePopup takes a context with a null descriptor as unused.
void Pm_ClearContext(PopupContext *c) {
    memset(c, 0, sizeof *c);
}

// For notices that merely inform: the handler's answer is ignored, whereas Pm_DeliverNotice turns
// it into actions.
void Pm_CallNotice(const PopupDescriptor *descriptor, uint32_t kind, PopupContext *c, uint32_t type,
                   uint16_t sub_kind, uintptr_t data) {
    if (descriptor && descriptor->noticeAction)
        descriptor->noticeAction(kind, c, type, sub_kind, data);
}

// Asks the popup's handler what to do and records the answer. A queued popup gets action bits for
// the next pass; one that is not queued is inserted if the answer calls for it.
uint32_t Pm_DeliverNotice(PopupContext *c, const PopupDescriptor *descriptor, uint32_t kind,
                          uint32_t type, uint16_t sub_kind, uintptr_t data,
                          uint32_t default_action) {
    if (!c) {
        OV_ASSERT_FATAL(descriptor != nullptr);
        for (PopupContext *q : M.queue)
            if (q && q->descriptor == descriptor) c = q;
    }
    if (c) {
        descriptor = c->descriptor;
        kind |= kPopupNoticeQueued;
    }
    // Saved and put back because a handler may send another notice from inside this one.
    // Ovgui_Popupmgr_GetNoticeArgument reads the value during the call.
    int32_t saved = M.noticeDefault;
    M.noticeDefault = (int32_t)default_action;
    uint32_t action = default_action;
    if (descriptor->noticeAction) {
        uint32_t result = descriptor->noticeAction(kind, c, type, sub_kind, data);
        // A result from kPopupActionDefault upwards means the default action plus the low 16 bits
        // of the result, so a handler can accept the default and still give a priority: low bits
        // 0x3000 add priority 3.
        action = result >= kPopupActionDefault ? (default_action | (result & 0xffff)) : result;
    }
    M.noticeDefault = saved;
    OV_ASSERT_FATAL(action < kActionFatal);
    if (action == 0) return kov_ok;
    if (c) {
        // Toggle is resolved now, against the popup active at this moment: the active one is
        // discarded, another one is brought to the top.
        if ((action & kPopupActionToggle) == kPopupActionToggle) {
            action &= ~(uint32_t)kPopupActionToggle;
            action |= c == M.active ? kPopupActionDiscard : kPopupActionShowOnTop;
        }
        // A priority field of 0 means "leave it", so an action cannot set priority 0.
        if (action & kPopupActionPriorityMask)
            c->priority = (uint8_t)((action & kPopupActionPriorityMask) >> 12);
        uint32_t before = c->flags;
        c->flags |= action & ~(uint32_t)kPopupActionPriorityMask;
        // Bits already waiting cause no second report and no new pending mark.
        if (c->flags != before) {
            M.state |= kPmActionsPending;
            Pm_ReportEvent(7, c, nullptr, c->flags & ~before, 0);
        }
        return kov_ok;
    }
    if (!(action & kInsertingActions)) return kov_ok;
    uint8_t priority = (action & kPopupActionPriorityMask)
                           ? (uint8_t)((action & kPopupActionPriorityMask) >> 12)
                           : descriptor->defaultPriority;
    Pm_ReportEvent(6, nullptr, descriptor, 0, 0);
    return Pm_AddQueuePopup(descriptor, kind | kPopupNoticeInserted, type, sub_kind, data, priority,
                            (action & kPopupActionShowOnTop) != 0,
                            (action & kPopupActionEndHold) == kPopupActionHold);
}

// Chooses the index, takes a context and then inserts it, parks it as pending or gives up. The
// descriptor's handler is told of the outcome, except when the pending slot is full.
uint32_t Pm_AddQueuePopup(const PopupDescriptor *descriptor, uint32_t kind, uint32_t type,
                          uint16_t sub_kind, uintptr_t data, uint8_t priority, bool on_top,
                          bool hold) {
    int position = 0;
    if (M.queue[0] && on_top) {
        // A first popup with priority 0 cannot be covered. The refusal still returns kov_ok,
        // unlike a full queue.
        if (M.queue[0]->priority == 0) {
            Pm_ReportEvent(4, nullptr, descriptor, 0, 0);
            Pm_CallNotice(descriptor, kPopupNoticeRefused, nullptr, type, sub_kind, data);
            return kov_ok;
        }
    } else if (M.queue[0]) {
        position = -1;
        for (int i = 0; i < kPopupQueueLength; i++) {
            // A lower number is more urgent, and a newcomer goes ahead of its equals: priority 3
            // against 1, 3, 3 takes index 1. The index stays -1 when the queue is full of lower
            // numbers.
            if (!M.queue[i] || M.queue[i]->priority >= priority) {
                position = i;
                break;
            }
        }
        if (position < 0) {
            Pm_ReportEvent(5, nullptr, descriptor, 0, 0);
            OV_LOGI("Ovgui_popupmgr AddQueuePopup: Popup \"%s\" is being ignored as the queue is "
                    "full.\r\n",
                    descriptor->name);
            Pm_CallNotice(descriptor, kPopupNoticeRefused, nullptr, type, sub_kind, data);
            return kPopupmgrNotInserted;
        }
    }
    PopupContext *c = nullptr;
    // The preloaded context is used again so that its view is kept. If that view is the one
    // waiting for deletion, the deletion is carried out first.
    if (M.preloaded && M.preloaded->descriptor == descriptor &&
        !(M.preloaded->flags & kPopupFlagQueued)) {
        c = M.preloaded;
        if (c->preloadedView && c->preloadedView == M.deletingView) {
            svgml *view = M.deletingView;
            M.deletingView = nullptr;
            Pm_DeleteView(view);
        }
    } else {
        // The slot is taken before a full queue gives up its last popup, so one must be free even
        // then; otherwise the assert fires.
        for (PopupContext &slot : M.contexts) {
            if (!slot.descriptor) {
                c = &slot;
                break;
            }
        }
        OV_ASSERT_FATAL(c != nullptr);
        c->descriptor = descriptor;
    }
    c->priority = priority;
    if (hold) c->flags |= kPopupFlagHeld;
    // A popup with focus suppresses those behind it, so only the entries ahead of the new index
    // matter.
    for (int i = 0; i < position; i++) {
        if (M.queue[i] && (M.queue[i]->flags & kPopupFlagFocus)) {
            c->flags |= kPopupFlagSuppressed;
            break;
        }
    }
    if (!(c->flags & kPopupHeldOrSuppressed)) M.state |= kPmArrange;
    c->flags |= kPopupFlagQueued;
    // True for a notice sent while a manager operation runs. A walk may be holding an index then,
    // so existing entries must not shift.
    bool inside_notice = (M.state & (kPmBusy | kPmInNotice)) == (kPmBusy | kPmInNotice);
    // An empty slot is at the end of the queue, so filling it moves no other popup and is allowed
    // even inside a notice.
    if (!M.queue[position] || (!inside_notice && !prv_shift_back_queue(position))) {
        M.queue[position] = c;
        prv_log_inserted(c, position, false);
        // Called after the insertion, so that the handler can pass its context to functions that
        // check it.
        Pm_CallNotice(descriptor, kind, c, type, sub_kind, data);
        return kov_ok;
    }
    if (M.pending) {
        OV_LOGI("Popupmgr: Popup \"%s\" not inserted into queue as pending slot is full.",
                descriptor->name);
        Pm_ReportEvent(10, nullptr, descriptor, 0, 0);
        // A preloaded context returns to its idle state instead of being wiped, which would lose
        // its view.
        if (c == M.preloaded)
            c->flags = kPopupFlagPreloaded;
        else
            Pm_ClearContext(c);
        return kPopupmgrNotInserted;
    }
    M.pending = c;
    M.pendingIndex = (uint8_t)position;
    OV_LOGI("Popupmgr: Popup \"%s\" pending insertion into queue.", descriptor->name);
    Pm_CallNotice(descriptor, kind, c, type, sub_kind, data);
    return kov_ok;
}

// True tells a walking caller that indexes may have changed and that it must start again.
bool Pm_FlushPending() {
    if (!M.pending) return false;
    PopupContext *c = M.pending;
    int position = M.pendingIndex;
    // The queue may have shrunk meanwhile: the position is the first free one at most.
    while (position > 0 && !M.queue[position - 1]) position--;
    // The pending slot stays occupied while room is made, so a request arriving from the displaced
    // popup's handler cannot take it over. A last popup whose handler is running is fatal here.
    OV_ASSERT_FATAL(!M.queue[position] || !prv_shift_back_queue(position));
    M.pending = nullptr;
    M.queue[position] = c;
    prv_log_inserted(c, position, true);
    return true;
}

// Removes a queued popup, for good or back to the preloaded state. A caller must not go on using
// an ordinary context afterwards, as it is zeroed.
void Pm_DiscardPopup(PopupContext *c) {
    int position = Pm_PositionOf(c);
    OV_ASSERT_FATAL(position >= 0);
    OV_LOGI("Popupmgr: Discarding popup \"%s\".", Pm_Name(c));
    // Sent while the context is still complete and queued. The flags go along as data, so a
    // handler can tell a timeout from another discard.
    Pm_CallNotice(c->descriptor, kPopupNoticeDiscard, c, 0, 0, c->flags);
    if (c->view) {
        svgml *view = c->view;
        // Detached before the unload, so that the context no longer refers to a view that is going
        // away.
        c->view = nullptr;
        c->flags &= ~(uint32_t)kPopupFlagHasView;
        Pm_UnloadView(view, Pm_IsViewVisible(view, true, true) ? kPmUnloadNormal : kPmUnloadNow);
        M.state |= kPmArrange;
    }
    if (M.active == c) M.active = nullptr;
    // Pm_DiscardFocus does the shift itself, because it must look at the queue both before and
    // after it.
    if (c->flags & kPopupFlagFocus)
        Pm_DiscardFocus(position, c);
    else
        prv_shift_forward(position);
    if (c == M.preloaded) {
        c->flags = kPopupFlagPreloaded;
        c->dismissAt = 0;
        c->noticeAt = 0;
        Pm_SetupPreloadedPopup(c);
    } else {
        Pm_ClearContext(c);
    }
    // With no popup left there is no deadline to wait for. Clearing armedDeadline lets Pm_Rearm
    // accept the next one, whatever its time.
    if (!M.queue[0]) {
        OV_ASSERT_FATAL(Ov_Vos_TimerDisable(M.timer) == kov_ok);
        M.armedDeadline = 0;
    }
}

// Lifts the suppression this popup caused, unless a popup ahead of it has focus too. For focus F,
// then B, then focus G, then C, discarding F frees B and stops at G, so C stays suppressed.
void Pm_DiscardFocus(int position, PopupContext *c) {
    for (int i = 0; i < position; i++) {
        if (M.queue[i]->flags & kPopupFlagFocus) {
            OV_LOGI("%s: NOT Clearing Popup suppression as %s is focus suppressed.", "DiscardPopup",
                    Pm_Name(c));
            prv_shift_forward(position);
            return;
        }
    }
    prv_shift_forward(position);
    for (int i = position; i < kPopupQueueLength && M.queue[i]; i++) {
        PopupContext *q = M.queue[i];
        if (q->flags & kPopupFlagFocus) {
            OV_LOGI("%s: NOT Clearing Popup suppression as on %s discard as %s still active.",
                    "DiscardPopup", Pm_Name(c), Pm_Name(q));
            return;
        }
        if (q->flags & kPopupFlagSuppressed) Pm_ClearPopupFlags(q, kPopupFlagSuppressed);
    }
    OV_LOGI("%s: Clearing Popup suppression as %s is discarding.", "DiscardPopup", Pm_Name(c));
    // Reached only when no popup with focus remains in the queue.
    M.state &= ~kPmFocusSuppression;
}

// Opens a manager operation. It does not nest, and a caller must end with Pm_ProcessQueueActions,
// which clears kPmBusy. The pass request is dropped because this operation does its work; the
// posted event then finds nothing to do.
bool Pm_Enter() {
    if (!M.started) return false;
    prv_check_host_thread();
    OV_ASSERT_FATAL(!(M.state & kPmBusy));
    M.state |= kPmBusy;
    M.state &= ~kPmPassRequested;
    Pm_FlushPending();
    return true;
}

void Pm_ProcessQueueActions() {
    for (int round = 0;; round++) {
        if (M.state & kPmActionsPending) {
            // Cleared before the walk, so that a bit set by a handler during the walk raises it
            // again.
            M.state &= ~kPmActionsPending;
            prv_walk();
        }
        if (M.state & kPmArrange) {
            // With the display on, the window is merely invalidated and kPmArrange stays set;
            // otherwise the views are updated here.
            if (M.state & kPmDisplayOn)
                Ov_WM_InvalidateWindow(M.window, nullptr, 0);
            else
                Pm_UpdateViewsBody();
        }
        Pm_FlushPending();
        // Actions given during the walk to popups it had passed: walked again now, so that
        // none waits for an unrelated later entry of the manager.
        if (!(M.state & kPmActionsPending) || round + 1 >= kPassRounds) break;
    }
    // The busy flag has to go first: prv_request_pass does nothing while it is set.
    M.state &= ~kPmBusy;
    if (M.state & kPmActionsPending) prv_request_pass();
}

// ---- start and host

uint32_t Ovgui_Popupmgr_Init(AppCommon *app) {
    OV_ASSERT_FATAL(!M.started && app != nullptr);
    M.host = app->instance;
    M.app = app;
    M.processId = Ov_Vos_ProcessGetCurrentId();
    M.state = kPmDisplayOn;
    M.noticeDefault = kNoNotice;
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&M.timer, (int32_t)app->queue, kPopupmgrTimerSubtype) ==
                    kov_ok);
    M.window = app->window;
    OV_ASSERT_FATAL(M.window > 0);
    // Ids run upwards from 0 without gaps, so the first null ends the check. The hooks must be
    // installed before Init for the descriptors to be checked at all.
    for (uint32_t id = 0;; id++) {
        const PopupDescriptor *d = Pm_PopupById(id);
        if (!d) break;
        OV_ASSERT_FATAL(d->privateSize <= kPopupmgrPrivateSize && d->viewPath && d->viewEvent);
    }
    // Set before the product hook, so that the hook can already use the functions that test it.
    M.started = true;
    const sOvguiPopupsHooks *h = Ovgui_Popupmgr_GetPopupsHooks();
    return h && h->product_init ? h->product_init(app) : kov_ok;
}

uint32_t Ovgui_Popupmgr_Uninit(AppCommon *app) {
    OV_ASSERT_FATAL(M.started);
    // Sets kPmBusy, which keeps the discards below from posting a pass event. No pass follows; the
    // memset clears the flag.
    Pm_Enter();
    M.enableCount = 0;
    // Goes from the last popup to the first, so removing one does not shift another that is still
    // to be visited.
    for (int i = kPopupQueueLength - 1; i >= 0; i--) {
        if (!M.queue[i]) continue;
        M.queue[i]->flags |= kPopupFlagTimedOut;
        Pm_DiscardPopup(M.queue[i]);
    }
    if (M.preloaded && M.preloaded->preloadedView) {
        svgml *view = M.preloaded->preloadedView;
        M.preloaded->preloadedView = nullptr;
        unload_view_now(view, 0);
    }
    const sOvguiPopupsHooks *h = Ovgui_Popupmgr_GetPopupsHooks();
    if (h && h->product_uninit) h->product_uninit(app);
    Ov_Vos_TimerDelete(M.timer);
    memset(&M, 0, sizeof M);
    return kov_ok;
}

uint32_t Ovgui_Popupmgr_HandleMessage(int16_t type, int16_t subtype, const void *message) {
    if (!M.started) return kPopupmgrNotStarted;
    // The expiry is handled here as a complete operation, so discards and notices it causes are
    // applied before it returns. Other messages go to the product hook.
    if (type == kov_msg_timer && subtype == kPopupmgrTimerSubtype) {
        Pm_Enter();
        prv_deadline_step();
        Pm_ProcessQueueActions();
        return kPopupmgrConsumed;
    }
    const sOvguiPopupsHooks *h = Ovgui_Popupmgr_GetPopupsHooks();
    if (!h || !h->route_system_message) return kPopupmgrNoPopup;
    return h->route_system_message(type, subtype, message);
}

void Ovgui_Popupmgr_RunRequestedPass() {
    // The request may have been served by another operation since the event was posted; the event
    // then does nothing.
    if (!M.started || !(M.state & kPmPassRequested)) return;
    Pm_Enter();
    Pm_ProcessQueueActions();
}

GravuInstance *Ovgui_Popupmgr_GetHostContext() {
    return M.host;
}

int32_t Ovgui_Popupmgr_GetHostWindow(PopupContext *c) {
    return c ? M.window : 0;
}

// ---- notices

uint32_t Ovgui_Popupmgr_SendNotice(const PopupDescriptor *descriptor, uint32_t type,
                                   uint16_t sub_kind, uintptr_t data) {
    if (!M.started) return kPopupmgrNotStarted;
    prv_check_host_thread();
    if (!descriptor) return kPopupmgrNoContext;
    // The old bit is put back afterwards, so a nested notice does not end the outer one's
    // in-notice state.
    uint32_t before = M.state & kPmInNotice;
    M.state |= kPmInNotice;
    Pm_ReportEvent(8, nullptr, descriptor, type, sub_kind);
    // In the kPmRelax state a popup is held by default instead of being shown.
    uint32_t default_action = (M.state & kPmRelax) ? kPopupActionHold : kPopupActionRefresh;
    uint32_t result = Pm_DeliverNotice(nullptr, descriptor, kPopupNoticeSend, type, sub_kind, data,
                                       default_action);
    M.state = (M.state & ~kPmInNotice) | before;
    // Sent from inside an operation, the request is skipped, since that operation's own pass does
    // the work.
    if (M.state & (kPmArrange | kPmActionsPending)) prv_request_pass();
    return result;
}

uint32_t Ovgui_Popupmgr_SendNoticeToPosition(uint32_t position, uint32_t type, uint16_t sub_kind,
                                             uintptr_t data) {
    if (!M.started) return kPopupmgrNotStarted;
    if (position >= kPopupQueueLength || !M.queue[position]) return kPopupmgrNoContext;
    return Ovgui_Popupmgr_SendNotice(M.queue[position]->descriptor, type, sub_kind, data);
}

// ---- context operations

uint32_t Ovgui_Popupmgr_ApplyActions(PopupContext *c, uint32_t mask) {
    // Records the bits and leaves their execution to the pass. A change of priority alone takes
    // effect in the field but asks for no pass and does not move the popup.
    if (!c) return kPopupmgrNoContext;
    Pm_AssertContext(c);
    if (mask & kPopupActionPriorityMask)
        c->priority = (uint8_t)((mask & kPopupActionPriorityMask) >> 12);
    uint32_t before = c->flags;
    c->flags |= mask & ~(uint32_t)kPopupActionPriorityMask;
    if (c->flags != before) {
        M.state |= kPmActionsPending;
        Pm_ReportEvent(7, c, nullptr, c->flags & ~before, 0);
        prv_request_pass();
    }
    return kov_ok;
}

uint32_t Ovgui_Popupmgr_SetActionFlags(PopupContext *c, uint32_t mask) {
    OV_ASSERT_FATAL((mask & ~kPopupActionMask) == 0);
    if (mask == 0) return kov_ok;
    return Ovgui_Popupmgr_ApplyActions(c, mask);
}

uint32_t Ovgui_Popupmgr_RequestDiscard(PopupContext *c) {
    return Ovgui_Popupmgr_ApplyActions(c, kPopupActionDiscard);
}

// Priority 3 becomes 0x3000 in bits 12 to 15. Priority 0 leaves the field empty, which the
// receivers read as "no change".
uint32_t Ovgui_Popupmgr_ActionWithPriority(uint32_t mask, uint32_t priority) {
    OV_ASSERT_FATAL(priority <= 15);
    return (mask & ~(uint32_t)kPopupActionPriorityMask) | (priority << 12);
}

// Zero cancels the timeout. A held or suppressed popup stores the time as a remainder, and a shown
// one as a clock time. The timer is not stopped on a cancel: an expiry with nothing due is
// harmless and re-arms for what remains.
uint32_t Ovgui_Popupmgr_SetDismissTimeout(PopupContext *c, uint32_t ms) {
    if (!c) return kPopupmgrNoContext;
    Pm_AssertContext(c);
    if (ms == 0) {
        c->dismissAt = 0;
    } else if (c->flags & kPopupHeldOrSuppressed) {
        c->dismissAt = ms;
    } else {
        c->dismissAt = Pm_Deadline(ms);
        Pm_Rearm(c->dismissAt);
    }
    return kov_ok;
}

// Stored as a clock time even for a held popup, because this notice is not frozen by a hold.
uint32_t Ovgui_Popupmgr_SetTimerNotice(PopupContext *c, uint32_t ms) {
    if (!c) return kPopupmgrNoContext;
    Pm_AssertContext(c);
    if (ms == 0) {
        c->noticeAt = 0;
    } else {
        c->noticeAt = Pm_Deadline(ms);
        Pm_Rearm(c->noticeAt);
    }
    return kov_ok;
}

uint32_t Ovgui_Popupmgr_GetDismissTimeRemaining(PopupContext *c) {
    if (!c) return 0;
    // Already a remaining time here, so the clock is not involved.
    if (c->flags & kPopupHeldOrSuppressed) return c->dismissAt;
    if (c->dismissAt == 0) return 0;
    uint32_t now = Pm_Now();
    if (Pm_TimeReached(c->dismissAt, now)) return 0;
    uint32_t left = c->dismissAt - now;
    return left ? left : 1;
}

// ---- queries

void *Ovgui_Popupmgr_GetUserData(PopupContext *c) {
    // The user data is the context itself, so the pointer can be checked as a context later.
    return c;
}

void *Ovgui_Popupmgr_GetUserDataChecked(void *pointer) {
    Pm_AssertContext((PopupContext *)pointer);
    return pointer;
}

bool Ovgui_Popupmgr_IsPopupContext(const void *pointer) {
    return prv_is_context(pointer);
}

const PopupDescriptor *Ovgui_Popupmgr_GetPopupDescriptor(PopupContext *c) {
    return c ? c->descriptor : nullptr;
}

uint8_t Ovgui_Popupmgr_GetPopupPriority(PopupContext *c) {
    return c ? c->priority : kPopupNoPosition;
}

bool Ovgui_Popupmgr_TestPopupFlags(PopupContext *c, uint32_t mask) {
    return c && (c->flags & mask) != 0;
}

// Searches the context slots rather than the queue, so a pending popup is found as well, which
// Ovgui_Popupmgr_GetQueuePosition does not do.
uint32_t Ovgui_Popupmgr_GetFlagsByDescriptor(const PopupDescriptor *descriptor) {
    if (!descriptor) return 0;
    for (PopupContext &c : M.contexts)
        if (c.descriptor == descriptor) return c.flags;
    return 0;
}

uint8_t Ovgui_Popupmgr_GetQueuePosition(const PopupDescriptor *descriptor) {
    if (!descriptor) return kPopupNoPosition;
    for (int i = 0; i < kPopupQueueLength; i++)
        if (M.queue[i] && M.queue[i]->descriptor == descriptor) return (uint8_t)i;
    return kPopupNoPosition;
}

uint32_t Ovgui_Popupmgr_GetQueueEntryFlags(uint32_t position) {
    if (position >= kPopupQueueLength || !M.queue[position]) return 0;
    return M.queue[position]->flags;
}

// Each output is optional. Of the flags only the low 16 bits are returned, so action bits from 16
// up do not appear.
uint32_t Ovgui_Popupmgr_GetQueueEntry(uint32_t position, const PopupDescriptor **out_descriptor,
                                      uint16_t *out_flags, uint8_t *out_priority) {
    if (!M.started) return kPopupmgrNotStarted;
    if (position >= kPopupQueueLength || !M.queue[position]) return kPopupmgrNothingToDo;
    PopupContext *c = M.queue[position];
    if (out_descriptor) *out_descriptor = c->descriptor;
    if (out_flags) *out_flags = (uint16_t)c->flags;
    if (out_priority) *out_priority = c->priority;
    return kov_ok;
}

int32_t Ovgui_Popupmgr_GetNoticeArgument() {
    return M.noticeDefault;
}

// The queue has no gaps, so the first slot decides.
bool Ovgui_Popupmgr_IsQueueNotEmpty() {
    return M.queue[0] != nullptr;
}

// Held and suppressed popups are passed over; prv_walk makes the same test before it brings a
// popup to the top.
bool Ovgui_Popupmgr_IsTopPopupUrgent() {
    PopupContext *t = Pm_FirstUnheld();
    return t && t->priority <= 1;
}

svgml *Ovgui_Popupmgr_GetPopupView(PopupContext *c) {
    return c ? c->view : nullptr;
}

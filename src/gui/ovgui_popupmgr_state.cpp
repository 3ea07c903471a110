// The popup manager's system state (display, lock, charger, exercise, sleep, do-not-disturb and
// the derived suppression of notifications) and its direct requests: the mode-button shortcut,
// show, hide and preload by id, and clearing the queue.
#include <cstring>

#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_private.h"
#include "host/sim/ov_vibe.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_thread.h"

namespace {

// Neither of these two bits is ever stored in the state word. The first asks for the named bits to
// be cleared instead of set, the second for the notification suppression to be worked out again
// afterwards.
constexpr uint32_t kClearBit = 0x1;
constexpr uint32_t kDeriveBit = 0x80000;
// Flags above this name only bits the popups are not told about one by one.
constexpr uint32_t kRawNoticeLimit = 0x80fff;
// The display bit 0x2 together with the clear bit 0x1, the exact word by which the display is
// switched off.
constexpr uint32_t kDisplayOffFlags = 3;
constexpr uint32_t kShortcutVibe = 2;
constexpr uint32_t kShortcutVibePattern = 7;
constexpr uint32_t kTutorialShortcutState = 3;
constexpr uint32_t kVoiceAssistantId = 24;
constexpr uint32_t kAppCloseConfirmId = 32;
constexpr uint32_t kEndHoldAndShowOnTop = 0x6100000;

PopupmgrManager &M = g_popupmgr;

// Looks through the queue positions only, so a popup that is merely preloaded, or still waits in
// the pending slot, counts as not queued.
PopupContext *prv_queued(const PopupDescriptor *d) {
    for (PopupContext *c : M.queue)
        if (c && c->descriptor == d) return c;
    return nullptr;
}

// Works from the state word alone. Disabled notifications, do-not-disturb and sleep mode each
// suffice by themselves; the other settings need their condition as well. With 0x2020 (exercise
// and its suppress setting) the answer is true, with 0x2000 alone it is false.
bool prv_suppression_wanted(uint32_t s) {
    bool exercise = (s & kPmExercise) != 0;
    if ((s & kPmNotifDisabled) || (exercise && (s & kPmSuppressExercise)) ||
        (exercise && (s & kPmSetting44)) || ((s & kPmSleepDetected) && (s & kPmSuppressSleep)) ||
        (s & kPmDnd))
        return true;
    return (s & kPmSleepMode) != 0;
}

uint32_t prv_set(uint32_t flags, uint32_t default_action = 0) {
    return Ovgui_Popupmgr_UpdateSystemState(flags, default_action);
}

bool prv_bit(uint32_t bit) {
    return (M.state & bit) != 0;
}

} // namespace

// The setters below all come through here, each naming one state bit. The state word changes
// first, then the queued popups are told, then the active popup follows a display change, and the
// pass at the end carries out what the notices asked for. It has to be called in the process
// recorded in the manager.
uint32_t Ovgui_Popupmgr_UpdateSystemState(uint32_t flags, uint32_t default_action) {
    if (!M.started) return kPopupmgrNotStarted;
    OV_ASSERT_FATAL(Ov_Vos_ProcessGetCurrentId() == M.processId);
    uint32_t bits = flags & ~(kClearBit | kDeriveBit);
    bool clearing = (flags & kClearBit) != 0;
    // A repeated setting ends here, before any popup is told, so notices go out on changes only.
    if (clearing ? (M.state & bits) != bits : (M.state & bits) == bits) return kPopupmgrNothingToDo;
    if (clearing)
        M.state &= ~bits;
    else
        M.state |= bits;
    uint32_t changed = 0;
    // This runs after the bits are stored, so it sees the new state. With the exercise suppress
    // setting on, flags 0x80020 make the state hold 0x2020 and the change is reported as
    // suppressed. If do-not-disturb was already on, before and after are equal and no derived
    // notice follows.
    if (flags & kDeriveBit) {
        bool before = prv_bit(kPmNotifSuppressed);
        bool after = prv_suppression_wanted(M.state);
        if (after)
            M.state |= kPmNotifSuppressed;
        else
            M.state &= ~kPmNotifSuppressed;
        if (before != after) changed = after ? kPopupChangeSuppressed : kPopupChangeUnsuppressed;
    }
    Pm_Enter();
    PopupContext *queued[kPopupQueueLength];
    // Notices can make popups move or leave, so the walk uses a copy of the queue, and a context
    // that has lost its position in the meantime is skipped.
    memcpy(queued, M.queue, sizeof queued);
    for (PopupContext *c : queued) {
        if (!c || Pm_PositionOf(c) < 0) continue;
        // Exercise (0x80021) lies under the limit and is passed on as it is. Do-not-disturb
        // (0x90001) lies above it, so popups learn of it only through the derived change. The
        // default action goes with the raw notice alone.
        if (flags <= kRawNoticeLimit)
            Pm_DeliverNotice(c, nullptr, kPopupNoticeState, 0, 0, flags, default_action);
        if (changed) Pm_DeliverNotice(c, nullptr, kPopupNoticeState, 0, 0, changed, 0);
    }
    if (bits & kPmDisplayOn) {
        if (flags == kDisplayOffFlags) {
            Pm_DeactivatePopup();
            if (M.deletingView) M.state |= kPmArrange;
        } else {
            Pm_ActivatePopup();
        }
    }
    Pm_ProcessQueueActions();
    return kov_ok;
}

// Switching on first clears the touch timeout bit 0x400. That step mostly finds nothing to do,
// which is no reason to stop; only a manager that has not started ends it early. The status
// returned is that of the display bit.
uint32_t Ovgui_Popupmgr_SetDisplayOn(uint32_t v) {
    if (!v) return prv_set(0x3);
    uint32_t status = prv_set(0x401);
    if (status == kPopupmgrNotStarted) return status;
    return prv_set(0x2);
}

// The subtraction picks the clear bit: 1 gives 4, which sets the lock bit, and 0 gives 5, which
// clears it. The argument must be exactly 0 or 1, here and in the other setters that subtract,
// because another value would name different bits.
uint32_t Ovgui_Popupmgr_SetDeviceLocked(uint32_t v) {
    return prv_set(5 - v);
}

uint32_t Ovgui_Popupmgr_SetOffWrist(uint32_t v) {
    return prv_set(9 - v);
}

uint32_t Ovgui_Popupmgr_SetPowerGood(uint32_t v) {
    return prv_set(17 - v);
}

uint32_t Ovgui_Popupmgr_SetExerciseInProgress(uint32_t v) {
    return prv_set(0x80021 - v);
}

// Unlike the other setters this one passes a default action, so popups are held when relaxing
// starts and their hold ends with it.
uint32_t Ovgui_Popupmgr_SetRelaxInProgress(uint32_t v) {
    return v ? prv_set(0x80040, kPopupActionHold) : prv_set(0x80041, kPopupActionEndHold);
}

uint32_t Ovgui_Popupmgr_SetAppRunning(uint32_t v) {
    return prv_set(129 - v);
}

uint32_t Ovgui_Popupmgr_SetSleepDetected(uint32_t v) {
    return prv_set(0x80101 - v);
}

uint32_t Ovgui_Popupmgr_SetTouchTimeout() {
    return prv_set(0x400);
}

uint32_t Ovgui_Popupmgr_SetVoltageLow(uint32_t v) {
    return prv_set(0x801 - v);
}

uint32_t Ovgui_Popupmgr_SetNotifDisabled(uint32_t v) {
    return prv_set(0x81001 - v);
}

uint32_t Ovgui_Popupmgr_SetNotifSuppressedExercise(uint32_t v) {
    return prv_set(0x82001 - v);
}

uint32_t Ovgui_Popupmgr_SetNotifSuppressedSleep(uint32_t v) {
    return prv_set(0x84001 - v);
}

uint32_t Ovgui_Popupmgr_SetDndMode(uint32_t v) {
    return prv_set(0x90001 - v);
}

uint32_t Ovgui_Popupmgr_SetSetting44Mode(uint32_t v) {
    return prv_set(0xa0001 - v);
}

uint32_t Ovgui_Popupmgr_SetSleepMode(uint32_t v) {
    return prv_set(0xc0001 - v);
}

bool Ovgui_Popupmgr_IsDisplayOn() {
    return prv_bit(kPmDisplayOn);
}
bool Ovgui_Popupmgr_IsDeviceLocked() {
    return prv_bit(kPmDeviceLocked);
}
bool Ovgui_Popupmgr_IsOffWrist() {
    return prv_bit(kPmOffWrist);
}
bool Ovgui_Popupmgr_IsPowerGood() {
    return prv_bit(kPmPowerGood);
}
bool Ovgui_Popupmgr_IsExerciseInProgress() {
    return prv_bit(kPmExercise);
}
bool Ovgui_Popupmgr_IsRelaxInProgress() {
    return prv_bit(kPmRelax);
}
bool Ovgui_Popupmgr_IsAppRunning() {
    return prv_bit(kPmAppRunning);
}
bool Ovgui_Popupmgr_IsSleepDetected() {
    return prv_bit(kPmSleepDetected);
}
bool Ovgui_Popupmgr_IsNotifSuppressed() {
    return prv_bit(kPmNotifSuppressed);
}
bool Ovgui_Popupmgr_IsVoltageLow() {
    return prv_bit(kPmVoltageLow);
}
bool Ovgui_Popupmgr_IsPopupSuppressionActive() {
    return prv_bit(kPmFocusSuppression);
}
bool Ovgui_Popupmgr_IsSleepMode() {
    return prv_bit(kPmSleepMode);
}
// This bit and the next are renewed by the view update, so between two updates they describe the
// last one.
bool Ovgui_Popupmgr_IsPopupViewShown() {
    return prv_bit(kPmViewsShown);
}
bool Ovgui_Popupmgr_IsBaseViewCovered() {
    return prv_bit(kPmViewsCover);
}
// A popup whose view hides the base view: what lies beneath it is not seen.
bool Ovgui_Popupmgr_IsCoveringPopup() {
    return Ovgui_Popupmgr_IsBaseViewCovered();
}
// Narrower than the suppression bit: disabled notifications, sleep mode and detected sleep do not
// count here, so this can be false while notifications are suppressed.
bool Ovgui_Popupmgr_IsModeSuppressingNotifs() {
    return prv_bit(kPmDnd) || (prv_bit(kPmSetting44) && prv_bit(kPmExercise));
}
uint32_t Ovgui_Popupmgr_GetState() {
    return M.state;
}

// The action chosen here is only the default handed over with the shortcut notice. Once the
// manager is entered, each path must reach the pass at the end, since that clears the busy bit;
// hence the result variable in place of early returns.
uint32_t Ovgui_Popupmgr_ShowShortcut(uint32_t index, uintptr_t value) {
    if (!Pm_Enter()) return kPopupmgrNotStarted;
    if (index == kShortcutVibe) Ov_Vibe_PlayPattern(kShortcutVibePattern);
    const sOvguiPopupsHooks *h = Ovgui_Popupmgr_GetPopupsHooks();
    const PopupDescriptor *d = h && h->get_shortcut ? h->get_shortcut(index) : nullptr;
    PopupContext *t = Pm_FirstUnheld();
    bool urgent = t && t->priority <= 1;
    uint32_t result = kov_ok;
    if (d) {
        Pm_ReportEvent(9, nullptr, d, 0, (uint16_t)index);
        PopupContext *r = prv_queued(d);
        bool voice = Pm_PopupId(d) == kVoiceAssistantId;
        bool deliver = true;
        uint32_t action = 0;
        // A front popup of priority 0 or 1 is not displaced. Otherwise a popup not yet queued goes
        // on top, the active one is discarded by a second press, and a held one is released and
        // raised. The voice assistant is the exception: it stays when active, and gets no notice
        // when it is queued but neither active nor held.
        if (!M.queue[0]) {
            action = kPopupActionShowOnTop;
        } else if (!r) {
            action = !t || t->priority >= 2 ? (uint32_t)kPopupActionShowOnTop : 0u;
        } else if (urgent) {
            action = 0;
        } else if (r == M.active) {
            action = voice ? 0u : (uint32_t)kPopupActionDiscard;
        } else if (r->flags & kPopupFlagHeld) {
            action = kEndHoldAndShowOnTop;
        } else if (voice) {
            deliver = false;
        } else {
            action = kPopupActionShowOnTop;
        }
        if (deliver)
            Pm_DeliverNotice(r, d, kPopupNoticeShortcut, 0, (uint16_t)index, value, action);
        if (index == kShortcutVibe && h->tutorial_state) h->tutorial_state(kTutorialShortcutState);
    } else {
        result = kPopupmgrNoPopup;
        // A shortcut without a popup dismisses what is queued, except the app close confirmation.
        // The loop runs from the back because popups behind a discarded one move forward, which
        // leaves the positions still to be visited as they were.
        if (!prv_bit(kPmDeviceLocked) && !urgent) {
            for (int i = kPopupQueueLength - 1; i >= 0; i--)
                if (M.queue[i] && Pm_PopupId(M.queue[i]->descriptor) != kAppCloseConfirmId)
                    Pm_DiscardPopup(M.queue[i]);
        }
    }
    Pm_ProcessQueueActions();
    return result;
}

uint32_t Ovgui_Popupmgr_ShowById(uint32_t id, bool show) {
    if (!Pm_Enter()) return kPopupmgrNotStarted;
    const PopupDescriptor *d = Pm_PopupById(id);
    uint32_t result = kov_ok;
    if (!d) {
        result = kPopupmgrNoPopup;
    } else if (PopupContext *c = prv_queued(d)) {
        if (show)
            result = kPopupmgrNothingToDo;
        else
            Pm_DiscardPopup(c);
    } else if (!show) {
        result = kPopupmgrNothingToDo;
    } else {
        // The popup is queued by its default priority, not on top, and starts out held while
        // relaxing is in progress.
        result = Pm_AddQueuePopup(d, kPopupNoticeShowById, 0, (uint16_t)id, 0, d->defaultPriority,
                                  false, prv_bit(kPmRelax));
    }
    Pm_ProcessQueueActions();
    return result;
}

uint32_t Ovgui_Popupmgr_PreloadById(uint32_t id) {
    if (!Pm_Enter()) return kPopupmgrNotStarted;
    const PopupDescriptor *d = Pm_PopupById(id);
    uint32_t result = kov_ok;
    if (!d) {
        result = kPopupmgrNoPopup;
    } else if (M.preloaded) {
        // There is one preload place, so a second request changes nothing, even for a different
        // id.
        result = kPopupmgrNothingToDo;
    } else {
        PopupContext *slot = nullptr;
        for (PopupContext &c : M.contexts) {
            if (!c.descriptor) {
                slot = &c;
                break;
            }
        }
        OV_ASSERT_FATAL(slot != nullptr);
        // The descriptor marks the slot as taken and the setup reads it, so it must be in place
        // before the setup is called.
        slot->descriptor = d;
        slot->flags = kPopupFlagPreloaded;
        M.preloaded = slot;
        Pm_SetupPreloadedPopup(slot);
    }
    Pm_ProcessQueueActions();
    return result;
}

uint32_t Ovgui_Popupmgr_ClearQueue() {
    if (!Pm_Enter()) return kPopupmgrNotStarted;
    uint32_t result = M.queue[0] ? (uint32_t)kov_ok : (uint32_t)kPopupmgrNothingToDo;
    // Discarding the front popup may leave another in the pending slot. Flushing it into the queue
    // on each turn lets the loop remove that one too.
    while (M.queue[0]) {
        Pm_DiscardPopup(M.queue[0]);
        Pm_FlushPending();
    }
    Pm_ProcessQueueActions();
    return result;
}

// The notification centre popup: a toast that comes up by itself with the newest notification,
// and the list of every notification that the user opens, with its quick controls and status
// bar; while the device is locked the list, an item or a dismissal waits for the PIN pad.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common_private.h"

struct sOvNotifCenterData {
    int32_t listElement;
    int32_t trayElement; // the view's "popup"
    uint32_t ncFlags;
    sOvPopupSwitchboardCommon tie; // the toast's record
    uint32_t pendingEvent[3];      // record id, event id, section id of a waiting show event
    uint32_t sectionInAction;
};
static_assert(sizeof(sOvNotifCenterData) <= 104, "fits the popup's private data");

// ncFlags, the centre's state word.
enum : uint32_t {
    // open mode: 3 toast, 4 list taken from a toast, 5 list opened by the user, 0xD with data
    kNcOpened = 0x1,
    kNcToast = 0x2,
    kNcListMode = 0x4,
    kNcWithData = 0x8,
    kNcModeMask = 0x3F,
    kNcSingleAbove = 0x10, // a single notification stands above and may come back
    kNcEmpty = 0x20,
    // lock state
    kNcLockPrivate = 0x40, // locked, notifications kept private
    kNcLockOther = 0x80,   // locked otherwise
    kNcLockRelax = 0x100,  // a relax session runs
    kNcLockMask = 0x1C0,
    kNcDeviceLocked = 0xC0,
    // the action that waits for the PIN
    kNcWaitDismiss = 0x200,
    kNcWaitOpen = 0x400,
    kNcWaitList = 0x800,
    kNcWaitMask = 0xE00,
    kNcTimerArmed = 0x1000, // the 3000 ms timer notice holds further events back
    kNcEventWaiting = 0x2000,
    kNcListChanged = 0x4000,
    kNcToastShown = 0x8000,
    // released by the unlock, run by the view
    kNcUndoDismiss = 0x10000,
    kNcDoDismiss = 0x20000,
    kNcDoOpen = 0x40000,
    kNcDoList = 0x80000,
    kNcDoMask = 0xF0000,
    kNcUnloadedList = 0x100000,
    kNcDiscarding = 0x200000,
    kNcTrayFollows = 0x400000,
    kNcActiveShown = 0x800000, // active with the display on
    // the view's own marks
    kNcToastFilled = 0x1000000,   // the toast shows the tie's record
    kNcHintShown = 0x2000000,     // the quick-controls hint came this time
    kNcCollapseArmed = 0x4000000, // the quick controls collapse when the timer comes
    kNcListFaceDue = 0x8000000,   // the list face comes up once the view is active again
};

// The popup's data in its context; none without a context.
sOvNotifCenterData *NotifCenter_Data(PopupContext *context);
uint32_t NotifCenter_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data);
const char *NotifCenter_GetGuiPath(PopupContext *context, svgml *below);
int NotifCenter_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3);
// Shows the waiting show event as the toast; the actions for the popup manager.
uint32_t NotifCenter_ShowPending(PopupContext *context, sOvNotifCenterData *data);
// The lock state (kNcLock*) the device is in now.
uint32_t NotifCenter_LockState();
// The status bar's value: 9 in sleep mode, 5 with do-not-disturb, else 1.
int32_t NotifCenter_StatusBarValue();
// Highlights the quick-control buttons when the wallet is there.
void NotifCenter_UpdateQuickControls(svgml *view);
// Arms the 1200 ms timer that collapses the quick controls.
void QuickControls_SetDelayedDismissTimer(svgml *view, sOvNotifCenterData *data);
// Runs the action the unlock released.
void NC_DoPendingActions(svgml *view, PopupContext *context, sOvNotifCenterData *data);
void NCSM_Event_SignalCallback(svgml *view, PopupContext *context, sOvNotifCenterData *data);

inline constexpr PopupDescriptor kNotifCenterDescriptor = {"Notif-Center",
                                                           NotifCenter_NoticeAction,
                                                           NotifCenter_GetGuiPath,
                                                           NotifCenter_ViewEvent,
                                                           11,
                                                           104};

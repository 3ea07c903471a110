// The single notification and alert popups: one record's notification or alert full screen with
// its actions.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common.h"

// Declares two popups, notification and alert, that share a notice handler, a view handler and one
// private data struct, and differ in their name and in the function that gives their gui path.
constexpr uint32_t kNotifMaxActions = 6;

// Both action arrays have kNotifMaxActions slots, so raising that constant grows the struct
// towards the 688 byte cap asserted below.
struct sOvNotifSingleData {
    sOvPopupSwitchboardCommon tie;
    uint32_t commonSectionId;
    uint32_t alertSectionId;
    uint8_t actionCount;
    OvSwbEventRef actionEvents[kNotifMaxActions];
    uint8_t actionHasOptions[kNotifMaxActions];
    int32_t popupElement;
    uint32_t viewState;
    uint32_t templateKind; // 1 notification, 2 alert
    uint8_t actionDispatched;
    uint8_t contentShown;
};
// The same 688 is the last value of both descriptors. Change all three together, or the assert
// checks a size that the descriptors no longer give.
static_assert(sizeof(sOvNotifSingleData) <= 688, "fits the popup's private data");

uint32_t NotifSingle_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data);
const char *NotifSingle_GetGuiPath(PopupContext *context, svgml *below);
const char *AlertSingle_GetGuiPath(PopupContext *context, svgml *below);
int NotifSingle_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kNotifSingleDescriptor = {
    "NotifSingle", NotifSingle_NoticeAction, NotifSingle_GetGuiPath, NotifSingle_ViewEvent, 4, 688};
inline constexpr PopupDescriptor kAlertSingleDescriptor = {
    "AlertSingle", NotifSingle_NoticeAction, AlertSingle_GetGuiPath, NotifSingle_ViewEvent, 4, 688};

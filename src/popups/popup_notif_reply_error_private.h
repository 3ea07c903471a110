// The reply error toast: a reply the user sent from the watch could not be delivered; the
// error, the title of the notification it answered and a clear button, over the current screen.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common_private.h"

struct sOvNotifReplyErrorData {
    sOvPopupSwitchboardCommon tie;
    uint32_t commonSectionId; // the notification the reply belonged to, 0 when none
};
static_assert(sizeof(sOvNotifReplyErrorData) <= 64, "fits the popup's private data");

uint32_t NotifReplyError_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data);
const char *NotifReplyError_GetGuiPath(PopupContext *context, svgml *below);
int NotifReplyError_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
// Fills "common" of the view from the tie's record; false after printing why it could not.
bool populateNotificationReplyError(svgml *view, PopupContext *context);

inline constexpr PopupDescriptor kNotifReplyErrorDescriptor = {"NotifReplyError",
                                                               NotifReplyError_NoticeAction,
                                                               NotifReplyError_GetGuiPath,
                                                               NotifReplyError_ViewEvent,
                                                               5,
                                                               64};

// The notification centre popup in its toast face: a new notification comes up by itself over
// whatever is shown, with the newest record's content, and goes after a while.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common.h"

struct sOvNotifCenterData {
    int32_t listElement;
    int32_t trayElement; // the view's "popup"
    uint32_t ncFlags;
    sOvPopupSwitchboardCommon tie; // the toast's record
    uint32_t pendingEvent[3];
    uint32_t sectionInAction;
};
static_assert(sizeof(sOvNotifCenterData) <= 104, "fits the popup's private data");

uint32_t NotifCenter_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data);
const char *NotifCenter_GetGuiPath(PopupContext *context, svgml *below);
int NotifCenter_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kNotifCenterDescriptor = {"Notif-Center",
                                                           NotifCenter_NoticeAction,
                                                           NotifCenter_GetGuiPath,
                                                           NotifCenter_ViewEvent,
                                                           11,
                                                           104};

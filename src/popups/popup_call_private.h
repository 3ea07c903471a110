// The incoming call popup: the caller, with accept and reject buttons that answer the phone.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common_private.h"

// Everything the popup needs between its notices and view events: the tie to the record, the two
// places in it from which a button dispatches, and whether the view was filled. It must fit the
// private area, which the assertion below checks.
struct sOvCallData {
    sOvPopupSwitchboardCommon tie;
    OvSwbEventRef acceptEvents;
    OvSwbEventRef rejectEvents;
    // Set at the start of the first load, so that the view is filled once.
    uint8_t loaded;
};
static_assert(sizeof(sOvCallData) <= 88, "fits the popup's private data");

uint32_t Call_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                           uintptr_t data);
const char *Call_GetGuiPath(PopupContext *context, svgml *below);
int Call_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                   intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kCallDescriptor = {
    "Call", Call_NoticeAction, Call_GetGuiPath, Call_ViewEvent, 2, 88};

// The firmware-update popup: follows the update's progress, cannot be dismissed during the
// transfer, closes at once on success and shows the failure view for a while otherwise.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvFwupData {
    uint32_t fwupState; // the update state of the progress messages
    uint32_t percent;
};
static_assert(sizeof(sOvFwupData) == 8, "the popup's private data");

const char *Fwup_GetGuiPath(PopupContext *context, svgml *below);
uint32_t Fwup_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                           uintptr_t data);
int Fwup_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                   intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kFwupDescriptor = {
    "FWUP", Fwup_NoticeAction, Fwup_GetGuiPath, Fwup_ViewEvent, 0, 8};

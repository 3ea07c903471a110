// The mode-button choice popup: what a long press of the mode button opens, and the exercise
// type of the exercise shortcut.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvModeHoldData {
    char selection[25]; // the key of the chosen radio button
    uint32_t exerciseType;
    uint8_t saved;        // 1 after saving
    uint8_t exerciseMode; // 1 while the exercise-type list shows
};
static_assert(sizeof(sOvModeHoldData) <= 36, "the popup's private data");

// The setting-38 value of a key, -1 for an unknown key.
int32_t ModeHold_ValueOfKey(const char *key);
// The text id of the exercise-shortcut value.
uint32_t ModeHold_ExerciseText(uint32_t value);

uint32_t ModeHold_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                               uint16_t sub_kind, uintptr_t data);
const char *ModeHold_GetGuiPath(PopupContext *context, svgml *below);
int ModeHold_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kModeHoldDescriptor = {
    "ModeHoldSelect", ModeHold_NoticeAction, ModeHold_GetGuiPath, ModeHold_ViewEvent, 3, 36};

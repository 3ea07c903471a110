// The run-detection popup: the watch has detected a run and offers to record it, with the time
// since the run began and the GPS fix state.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvRunDetectData {
    uint8_t timing; // 1 once the run's start time is known
    uint32_t runStartMs;
};
static_assert(sizeof(sOvRunDetectData) == 8, "the popup's private data");

// The exercise app the popup starts, and how: 0 from the timer, 2 from the button. The run is
// told recorded only when the launcher started it; true when the popup is to go.
bool RunDetect_StartExercise(uint32_t mode);

uint32_t RunDetect_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t data);
int RunDetect_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3);

extern const PopupDescriptor kRunDetectDescriptor;

// The hourly activity popup (a reminder of the steps left this hour, a goal-met screen and a
// perfect-day screen) and the nudge popup with its dial.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvRtmData {
    const char *viewPath; // the view the notices chose
};
static_assert(sizeof(sOvRtmData) == 8, "the popup's private data");

// The perfect-day arc: the first n of the fourteen hour markers turned across half a circle.
void setupPerfectDayArc(svgml *view, uint32_t hours);
// The angle of marker i of n hours, in whole degrees.
int32_t Rtm_MarkerAngle(uint32_t index, uint32_t hours);
// The progress dial of the reminder: steps in percent of the goal, 0 for no goal.
int32_t Rtm_DialPercent(uint32_t steps, uint32_t goal);
// The nudge's band of a value 0 to 100.
uint32_t KelNudge_Band(uint32_t value);

const char *Rtm_GetGuiPath(PopupContext *context, svgml *below);
int Rtm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                  intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t KelNudge_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                               uint16_t sub_kind, uintptr_t data);
int KelNudge_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3);

extern const PopupDescriptor kRtmDescriptor;
extern const PopupDescriptor kKelNudgeDescriptor;

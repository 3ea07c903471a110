// The goal celebration popup: the goal met, inside a fireworks show or a rainbow of sliding
// bars, each ending the popup by itself.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvGoalsCelebrationData {
    uint32_t goal; // 0 steps, 1 calories, 2 distance, 3 elevation, 4 active minutes
    uint64_t startMs;
    uint32_t elapsedMs;
    int32_t runState; // 0 not started, 1 running, kGoalsStopped
    uint32_t doneModules;
    uint32_t popupElement;
    void *popupRecord;
};
static_assert(sizeof(sOvGoalsCelebrationData) <= 40, "the popup's private data");

constexpr int32_t kGoalsStopped = (int32_t)0x80000000;
constexpr uint32_t kFireworksLengthMs = 8000;
constexpr uint32_t kRainbowLengthMs = 5867;

// The calories shown for a target and the profile's BMR rate, rounded, without overflow.
uint32_t Goals_CaloriesShown(uint32_t target, uint16_t bmr_rate);
void SetGoalDisplay(svgml *view, const sOvGoalsCelebrationData *data);

uint32_t Goals_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                            uintptr_t data);
const char *Goals_GetGuiPath(PopupContext *context, svgml *below);
int Goals_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                    intptr_t a1, intptr_t a2, intptr_t a3);
void Fireworks_HandleEvent(svgml *view, PopupContext *context, sOvGoalsCelebrationData *data,
                           int64_t time, int32_t event, intptr_t a1);
void Rainbow_HandleEvent(svgml *view, PopupContext *context, sOvGoalsCelebrationData *data,
                         int64_t time, int32_t event, intptr_t a1);

// The fireworks' keyframe easing: 0 linear, 1 ease-out, 2 ease-in-out, at t ms since the burst
// started, for a track starting at s and lasting d.
float Fireworks_Ease(uint32_t easing, float from, float delta, float t, float s, float d);

inline constexpr PopupDescriptor kGoalsDescriptor = {
    "Goals", Goals_NoticeAction, Goals_GetGuiPath, Goals_ViewEvent, 8, 40};

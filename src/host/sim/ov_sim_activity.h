// Simulated activity tracker: a walk that follows the time of day, until the control peer or
// the console sets the counters.
#pragma once

#include <cstdint>

// Every counter is a pair; selector 0 reads the local value, any other the adjusted one.
// Until the first override (any distance, steps, calories or active-minutes setter) the
// getters answer the simulated walk; from then on the stored pairs.
int32_t Ov_Activity_GetDistance(uint32_t selector); // millimetres
int32_t Ov_Activity_GetSteps(uint32_t selector);
int32_t Ov_Activity_GetCalories(uint32_t selector);       // a signed 16-bit value, kilocalories
uint16_t Ov_Activity_GetElevationGain(uint32_t selector); // tenths of a metre
uint16_t Ov_Activity_GetActiveMinutes(uint32_t selector);
// The calories that the calories goal's progress reads. Simulated from the walk's heart rate
// until the override; then the stored pair, which the calories setters keep in step with the
// calories they set, so the calories goal goes on progressing.
uint16_t Ov_Activity_GetGoalCalories(uint32_t selector);
// The simulated pace in millimetres per second.
uint32_t Ov_Activity_GetPace();

// Setters: store the value and ask the goals service to recompute the matching goal.
void Ov_Activity_SetLocalDistance(int32_t millimetres);
void Ov_Activity_SetAdjustedDistance(int32_t millimetres);
void Ov_Activity_SetLocalSteps(int32_t steps); // sets the adjusted steps too
void Ov_Activity_SetAdjustedSteps(int32_t steps);
void Ov_Activity_SetLocalCalories(int16_t calories);
void Ov_Activity_SetAdjustedCalories(int16_t calories);
void Ov_Activity_SetLocalGoalCalories(uint16_t calories);
void Ov_Activity_SetAdjustedGoalCalories(uint16_t calories);
void Ov_Activity_SetLocalElevationGain(uint16_t tenths_m); // no override: the walk goes on
void Ov_Activity_SetAdjustedElevationGain(uint16_t tenths_m);
void Ov_Activity_SetLocalActiveMinutes(uint16_t minutes);
void Ov_Activity_SetAdjustedActiveMinutes(uint16_t minutes);

// Back to the start-up state: no override, the walk starts again from the time of day.
void Ov_Activity_Reset();

// The tracker is always ready and tracking on the desktop.
bool Ov_Activity_IsReady();
bool Ov_Activity_IsTracking();
// Around a change of the goals; the desktop tracker keeps no goal state of its own.
void Ov_Activity_GoalsChangeBegin();
void Ov_Activity_GoalsChangeEnd();

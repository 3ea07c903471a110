// Simulated hourly-activity reminders: three scripted scenarios of the 14 tracked hours.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvRtmHours = 14;
// The answer of Ov_Rtm_GetHourStatus for an hour outside the table.
constexpr int32_t kOvRtmNoHour = -1;

// Nothing is posted on the desktop; 0.
eOvStatus Ov_Rtm_RegisterClient(int32_t queue);
eOvStatus Ov_Rtm_UnregisterClient(int32_t queue);
// Moves to the next of the three scenarios; true when that is scenario 2.
bool Ov_Rtm_NextScenario();
uint32_t Ov_Rtm_GetGoalHoursMet();
// The status of hour 0..13 in the current scenario; kOvRtmNoHour for any other hour.
int32_t Ov_Rtm_GetHourStatus(uint32_t hour);
uint32_t Ov_Rtm_GetStepsThisHour();
uint32_t Ov_Rtm_GetHourlyStepGoal();

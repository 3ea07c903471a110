// Simulated hourly-activity reminders: three scripted scenarios of the 14 tracked hours.
#include "host/sim/ov_sim_rtm.h"

namespace {

// Serves fixed activity data for the popups from one scenario index, which starts at 0 and moves
// only through Ov_Rtm_NextScenario; the hour status, goal hours and step count all follow it.
constexpr int kScenarios = 3;
constexpr uint8_t kHourStatus[kScenarios][kOvRtmHours] = {
    {0, 1, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr uint32_t kHourlyStepGoal = 250;
constexpr uint32_t kStepsBase = 123;

int32_t s_scenario;

} // namespace

eOvStatus Ov_Rtm_RegisterClient(int32_t) {
    return kov_ok;
}

eOvStatus Ov_Rtm_UnregisterClient(int32_t) {
    return kov_ok;
}

bool Ov_Rtm_NextScenario() {
    // The modulo keeps the index valid for kHourStatus: 0, 1, 2, then 0 again.
    s_scenario = (s_scenario + 1) % kScenarios;
    return s_scenario == 2;
}

uint32_t Ov_Rtm_GetGoalHoursMet() {
    return s_scenario == 0 ? 5 : kOvRtmHours;
}

int32_t Ov_Rtm_GetHourStatus(uint32_t hour) {
    if (hour >= kOvRtmHours) return kOvRtmNoHour;
    return kHourStatus[s_scenario][hour];
}

uint32_t Ov_Rtm_GetStepsThisHour() {
    return kStepsBase + (uint32_t)s_scenario;
}

uint32_t Ov_Rtm_GetHourlyStepGoal() {
    return kHourlyStepGoal;
}

// Stands in for the goals service until it is built: progress updates are accepted and dropped.
#include "services/ovsys_goals.h"

void Ovsys_Goals_UpdateProgress(uint32_t) {}

// Targets and states are kept in memory; progress is not tracked.
#include <mutex>

namespace {

std::mutex s_goals_lock;
OvGoalRecord s_goals;

} // namespace

void Ovsys_Goals_SetGoals(const OvGoalRecord *record, uint32_t mask) {
    if (!record) return;
    std::lock_guard<std::mutex> guard(s_goals_lock);
    for (uint32_t i = 0; i < kOvGoalCount; i++) {
        if (mask & (1u << i)) s_goals.goals[i] = record->goals[i];
    }
}

uint32_t Ovsys_Goals_SetPrimaryGoal(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 1;
    std::lock_guard<std::mutex> guard(s_goals_lock);
    for (uint32_t i = 0; i < kOvGoalCount; i++)
        s_goals.goals[i].state = i == goal_index ? kOvGoalActive : kOvGoalOff;
    return 0;
}

uint32_t Ovsys_Goals_GetTarget(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 0;
    std::lock_guard<std::mutex> guard(s_goals_lock);
    return s_goals.goals[goal_index].target;
}

uint32_t Ovsys_Goals_GetState(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 0;
    std::lock_guard<std::mutex> guard(s_goals_lock);
    return s_goals.goals[goal_index].state;
}

void Ovsys_Goals_Init() {}

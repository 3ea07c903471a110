// Activity goals: targets, states and progress of the five daily goals.
#pragma once

#include <cstdint>

// Goal indexes: 0 steps, 1 calories, 2 distance, 3 elevation, 4 active minutes.
// Re-reads the activity counter of that goal, recomputes its progress and tells the clients
// when an active goal is met.
void Ovsys_Goals_UpdateProgress(uint32_t goal_index);

// One goal: its target and its state (0 off, 1 active; met and celebrated come later).
struct OvGoal {
    uint32_t target;
    uint32_t state;
};
// The five goals in goal order, 40 bytes.
struct OvGoalRecord {
    OvGoal goals[5];
};
static_assert(sizeof(OvGoalRecord) == 40, "the goals record is stored as 40 bytes");

constexpr uint32_t kOvGoalCount = 5;
constexpr uint32_t kOvGoalOff = 0;
constexpr uint32_t kOvGoalActive = 1;
constexpr uint32_t kOvGoalMaskAll = 0x1F;

// Takes target and state of every goal whose bit is in the mask (bit 0 = goal 0).
void Ovsys_Goals_SetGoals(const OvGoalRecord *record, uint32_t mask);
// Every goal off and the given one active; 0, or 1 for an index above 4.
uint32_t Ovsys_Goals_SetPrimaryGoal(uint32_t goal_index);
// The goal's target; 0 for an index above 4.
uint32_t Ovsys_Goals_GetTarget(uint32_t goal_index);
// The goal's state; 0 for an index above 4.
uint32_t Ovsys_Goals_GetState(uint32_t goal_index);

// Creates the goals' handle table and reads (or stores default) goals.
void Ovsys_Goals_Init();

// Activity goals: targets, states and progress of the five daily goals, and the queues told
// when a goal is met.
#pragma once

#include <cstdint>

#include "vos/ov_handle.h"
#include "vos/ov_status.h"

// Goal indexes (OvGoalType): 0 steps, 1 calories, 2 distance, 3 elevation, 4 active minutes.
enum : uint32_t {
    kOvGoalSteps = 0,
    kOvGoalCalories = 1,
    kOvGoalDistance = 2,
    kOvGoalElevation = 3,
    kOvGoalActiveMinutes = 4,
};
constexpr uint32_t kOvGoalCount = 5;
constexpr uint32_t kOvGoalMaskAll = 0x1F;

// Goal states.
constexpr uint32_t kOvGoalOff = 0;
constexpr uint32_t kOvGoalActive = 1;
constexpr uint32_t kOvGoalMet = 2;
constexpr uint32_t kOvGoalCelebrated = 3; // met and announced

// One goal of the stored record: its target and its state.
struct OvGoal {
    uint32_t target;
    uint32_t state;
};
// The five goals in goal order, 40 bytes: store 112, key 257 (stored states are 0 or 1).
struct OvGoalRecord {
    OvGoal goals[5];
};
static_assert(sizeof(OvGoalRecord) == 40, "the goals record is stored as 40 bytes");
constexpr uint16_t kOvGoalsKey = 257;

// Goal-met messages: class 17, subtype 0, value = ms time, u32 payload = the client's mask AND
// the goals just met.
constexpr uint8_t kOvGoalsHandleType = 21;
constexpr uint32_t kOvGoalsClientCount = 8;
constexpr uint32_t kOvGoalsRegisterRefused = 0xFFFFFFFF;

// Creates the "Goals" handle table, opens store 112 and reads the goals (failures are fatal);
// a missing or damaged record is replaced by the default goals, which are stored.
void Ovsys_Goals_Init();
// Takes target and state of every goal whose bit is in the mask (bit 0 = goal 0), recomputes
// progress (met goals become celebrated without a message) and stores the goals.
void Ovsys_Goals_SetGoals(const OvGoalRecord *record, uint32_t mask);
// Writes the goals to key 257 when they differ from the stored record.
void Ovsys_Goals_SaveToFlash();
// Re-reads the activity counter of that goal and recomputes its progress; an active goal that
// reaches its target is met, celebrated and announced to the clients. 5 and above: nothing.
void Ovsys_Goals_UpdateProgress(uint32_t goal_index);
// Recomputes all five goals without messages (only while the tracker is ready).
void Ovsys_Goals_UpdateAll();
// Turns every met goal into celebrated and tells each client that listens to one of them.
void Ovsys_Goals_CelebrateMet();
// Every goal that is not off becomes active with progress 0.
void Ovsys_Goals_ResetProgress();
// The field of a goal; 0 for an index above 4.
uint32_t Ovsys_Goals_GetState(uint32_t goal_index);
uint32_t Ovsys_Goals_GetTarget(uint32_t goal_index);
uint32_t Ovsys_Goals_GetProgress(uint32_t goal_index);
// The lowest goal that is not off; 0 when all are off.
uint32_t Ovsys_Goals_GetPrimaryGoal();
// Every goal off and the given one active (progress and targets stay), stored; 0, or 1 for an
// index above 4.
uint32_t Ovsys_Goals_SetPrimaryGoal(uint32_t goal_index);
// A client handle (> 0); 0xFFFFFFFF for a mask outside 1-31 or a queue that is not valid; 0
// when no record is free or the channel or handle cannot be made.
uint32_t Ovsys_Goals_RegisterClient(uint32_t queue, uint32_t mask);
// 1 for a mask outside 1-31, 7 for a bad handle.
eOvStatus Ovsys_Goals_SetClientMask(int32_t handle, uint32_t mask);
// Closes the client's channel; 7 for a bad handle.
eOvStatus Ovsys_Goals_UnregisterClient(int32_t handle);
// True when check is false or the handle resolves.
bool Ovsys_Goals_IsValidClient(int32_t handle, bool check);

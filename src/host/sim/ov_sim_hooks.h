// The ways up from the simulated device services to the system services above them: the
// start-up registers the services' entry points here, so this library does not link them.
#pragma once

#include <cstdint>

// The goals service's progress update for one goal index (0 steps .. 4 active minutes).
typedef void (*tOvSimGoalsProgressHook)(uint32_t goal_index);
// The location service's republishing of the last fix with a new fix status.
typedef void (*tOvSimFixStatusHook)(uint8_t status);

// Null clears a hook; until one is registered the calls below do nothing.
void Ov_SimHooks_SetGoals(tOvSimGoalsProgressHook progress);
void Ov_SimHooks_SetLocation(tOvSimFixStatusHook set_fix_status);

// Called by the simulated services: forward to the registered hook, if any.
void Ov_SimHooks_GoalsUpdateProgress(uint32_t goal_index);
void Ov_SimHooks_LocationSetFixStatus(uint8_t status);

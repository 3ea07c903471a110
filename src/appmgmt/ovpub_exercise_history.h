// Exercise history offered to apps: the last three exercise summaries.
#pragma once

#include <cstdint>

#include "services/exhist/ovsys_exercise_history.h"
#include "vos/ov_status.h"

eOvStatus Ovpub_ExerciseHistory_Add(const OvExerciseHistoryEntry *entry);
uint8_t Ovpub_ExerciseHistory_Count();
// Index 0 to 2; 14 for an empty slot, 1 for a bad index.
eOvStatus Ovpub_ExerciseHistory_Get(uint32_t index, OvExerciseHistoryEntry *out_entry);

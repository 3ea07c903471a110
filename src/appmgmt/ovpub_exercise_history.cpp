// Exercise history offered to apps: the last three exercise summaries.
#include "appmgmt/ovpub_exercise_history.h"

eOvStatus Ovpub_ExerciseHistory_Add(const OvExerciseHistoryEntry *entry) {
    return Ovsys_ExerciseHistory_Add(entry);
}

uint8_t Ovpub_ExerciseHistory_Count() {
    return Ovsys_ExerciseHistory_CountRecent();
}

eOvStatus Ovpub_ExerciseHistory_Get(uint32_t index, OvExerciseHistoryEntry *out_entry) {
    return Ovsys_ExerciseHistory_Get(index, out_entry);
}

// Stands in for the exercise history until it is built: no history.
#include "services/ovsys_exercise_history.h"

void Ovsys_ExerciseHistory_Init() {}

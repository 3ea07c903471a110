// Exercise history: the stored summaries of past exercises.
#pragma once

// Creates the history lock and loads the stored history when present.
void Ovsys_ExerciseHistory_Init();

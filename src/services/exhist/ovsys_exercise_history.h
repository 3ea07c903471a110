// Exercise history: the last three exercise summaries, kept in one CBOR file.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr const char *kOvExHistDir = "/system/service/exhist";
constexpr const char *kOvExHistFile = "/system/service/exhist/exhist.cbor";
constexpr uint32_t kOvExHistSlots = 3;

// One exercise summary as the exercise library hands it over (little-endian, 104 bytes). Bytes
// 22-23 and 40-103 travel with the entry but are not stored.
struct OvExerciseHistoryEntry {
    uint32_t start_time;        // "t", POSIX seconds
    uint32_t active_duration;   // "e"
    uint16_t exercise_type;     // "x"
    uint8_t average_heart_rate; // "ah"
    uint8_t peak_heart_rate;    // "ph"
    uint32_t distance_mm;       // "d"
    uint16_t elevation_gain;    // "eg"
    uint16_t calories;          // "cb"
    uint16_t steps;             // "s"
    uint8_t unstored1[2];
    uint32_t unit_system;  // "u", 0 or 1
    uint16_t pace_minutes; // "pm"
    uint16_t pace_seconds; // "ps"
    int32_t peak_speed;    // the second "ps"
    int32_t average_speed; // "as"
    uint8_t unstored2[64];
};
static_assert(sizeof(OvExerciseHistoryEntry) == 104, "an exercise history entry is 104 bytes");

// Clears the history, creates the lock "ExHist" (failure fatal) and loads the file when present.
void Ovsys_ExerciseHistory_Init();
// Keeps a copy in the ring of three (the oldest goes once three exist) and saves the file; 1 for
// a null entry, else the save's status (a failed save keeps the entry, and a later save retries).
eOvStatus Ovsys_ExerciseHistory_Add(const OvExerciseHistoryEntry *entry);
// The entries that started at or after the local midnight six days before today.
uint8_t Ovsys_ExerciseHistory_CountRecent();
// Age 0 is the latest entry, 2 the oldest; 1 for an age above 2 or a null out, 14 for an empty
// slot.
eOvStatus Ovsys_ExerciseHistory_Get(uint32_t age, OvExerciseHistoryEntry *out);
// Writes the file when something was added since the last good save: 0 when written or nothing
// was to write; 2 when memory ran out, 3 when the file could not be replaced (the old file
// stays, and the history stays to be saved). Start-up calls it at shutdown.
eOvStatus Ovsys_ExerciseHistory_Save();

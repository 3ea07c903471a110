// Exercise annotation: the running statistics of one exercise and its ring-log records.
#pragma once

#include <cstdint>

#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "vos/ov_status.h"

constexpr uint32_t kOvLibExerciseSpecificBytes = 36;
constexpr uint32_t kOvLibExerciseLaps = 11; // lap n is kept at index min(n, 10)
constexpr uint32_t kOvLibExerciseRecordBytes = 37;
constexpr uint32_t kOvLibExerciseTemplateExtraBytes = 25;
constexpr uint16_t kOvLibExerciseTypeSwimming = 38;
constexpr uint32_t kOvLibExerciseMaxSpeedQ7 = 2620;

// The current totals; copied whole as the snapshot of where the current lap began.
struct tOvLibExerciseTotals {
    uint32_t elapsed_ms;
    uint32_t steps;
    uint16_t calories;
    uint16_t gps_metres;
    tOvLibHeartRateSample heart_rate;
    uint8_t max_heart_rate;
    uint8_t heart_rate_seen;
    uint32_t heart_rate_sum;
    uint32_t heart_rate_count;
    uint32_t distance_q7;
    uint32_t speed_q7;
    uint32_t max_speed_q7;
    uint16_t swim_lengths;
    uint32_t elapsed_at_distance_ms;
    uint8_t specific[kOvLibExerciseSpecificBytes];
    uint8_t reserved[16];
};
static_assert(sizeof(tOvLibExerciseTotals) == 112, "the totals group is 112 bytes");

struct tOvLibExerciseLap {
    uint32_t duration_ms;
    uint32_t steps;
    uint16_t calories;
    uint16_t gps_metres;
    uint8_t average_heart_rate;
    uint8_t average_valid;
    uint8_t max_heart_rate;
    uint32_t heart_rate_sum;
    uint32_t heart_rate_count;
    uint32_t distance_q7;
    uint32_t average_speed_q7;
    uint32_t max_speed_q7;
    uint16_t swim_lengths;
    uint32_t moving_ms;
    uint8_t specific[kOvLibExerciseSpecificBytes];
};

// The statistics record, owned by its caller; all zero after a reset.
struct tOvLibExerciseStats {
    uint8_t active;
    tOvLibExerciseTotals totals;
    uint8_t divisor;      // used by record type 8
    uint32_t lap_kind;    // written into lap records
    uint8_t extra_record; // asks for record type 11 at the end
    tOvLibExerciseTotals lap_start;
    uint32_t lap_count;
    tOvLibExerciseLap laps[kOvLibExerciseLaps];
    uint32_t exercise_value; // written into start and end records
    uint32_t last_tick_ms;
    uint32_t last_steps;
    uint16_t last_calories;
    uint16_t last_gps_metres;
    uint32_t last_odometer;
    uint16_t last_swim_lengths;
    uint32_t unit; // 1 metric, otherwise imperial
    int32_t ring_log_id;
    uint8_t record_template[kOvLibExerciseRecordBytes];
    uint8_t template_extra[kOvLibExerciseTemplateExtraBytes]; // start records of exercise type 113
};

// A swim sample: speed in Q7 m/s first, the pool lengths at byte 14.
struct tOvLibExerciseSwimSample {
    uint32_t speed_q7;
    uint8_t unused[10];
    uint16_t swim_lengths;
};
static_assert(sizeof(tOvLibExerciseSwimSample) == 16, "the swim lengths are at byte 14");

void Ovapps_Lib_ExerciseAnnotReset(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateTotals(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateSteps(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateCalories(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateGpsDistance(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateTime(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotUpdateOdometer(tOvLibExerciseStats *stats);
void Ovapps_Lib_ExerciseAnnotAddHeartRate(tOvLibExerciseStats *stats,
                                          const tOvLibHeartRateSample *sample);
void Ovapps_Lib_ExerciseAnnotAddSpeed(tOvLibExerciseStats *stats, int32_t speed_q7,
                                      bool only_while_active);
void Ovapps_Lib_ExerciseAnnotAddSwimSample(tOvLibExerciseStats *stats,
                                           const tOvLibExerciseSwimSample *sample);
void Ovapps_Lib_ExerciseAnnotCloseLapStats(tOvLibExerciseStats *stats, bool start_new_lap);
eOvStatus Ovapps_Lib_ExerciseAnnotCloseLap(tOvLibExerciseStats *stats, bool start_new_lap);
// Builds and appends the ring-log record(s) of a request code 0 to 8; the last append's status.
eOvStatus Ovapps_Lib_ExerciseAnnotWrite(tOvLibExerciseStats *stats, uint32_t request);
uint8_t Ovapps_Lib_ExerciseAnnotGetLapIndex(const tOvLibExerciseStats *stats);
uint32_t Ovapps_Lib_ExerciseAnnotGetLapCount(const tOvLibExerciseStats *stats);
uint32_t Ovapps_Lib_ExerciseAnnotCurrentPace(const tOvLibExerciseStats *stats);
uint32_t Ovapps_Lib_ExerciseAnnotAveragePace(const tOvLibExerciseStats *stats);
// The plural category of a shown Q7 value: 0 zero, 1 one, 2 more or any shown fraction.
uint8_t Ovapps_Lib_ExerciseAnnotPluralForm(int32_t value_q7, uint8_t decimals);

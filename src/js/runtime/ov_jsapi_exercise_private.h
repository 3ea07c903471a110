// Module "exercise" and its port: one recorded exercise per app with its state changes and live
// statistics computed from the heart rate (or a substitute pulse) and the active time.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateExercise = 10 };

void Ov_JsAPI_Exercise_Init();
void Ov_JsAPI_Exercise_Deinit();
quoll_value_t Ov_JsAPI_Exercise_Get();
// Run detection paused (false) or unpaused (true) the user: an automatic pause of a started
// exercise that asked for it, an automatic resume of one that was paused automatically.
void Ov_JsAPI_Exercise_OnAutodetect(bool unpause);
// A completed pool length of a swim: "swimlength" with the port's length figures.
void Ov_JsAPI_Exercise_OnSwimLap(const void *payload);

// Exercise types 0 to 18 as the module names them; 19 is a custom name.
enum : uint32_t {
    kOvExerciseRun = 0,
    kOvExerciseTreadmill = 1,
    kOvExerciseHiking = 2,
    kOvExerciseCycling = 4,
    kOvExerciseGolf = 15,
    kOvExerciseWalk = 16,
    kOvExerciseSwim = 18,
    kOvExerciseCustom = 19,
};

// What the port answers for a statistic; `known` is false where there is none.
struct tOvExerciseValue {
    bool known;
    double value;
};

// The exercise port. Permissions are copied at init (activity, heart rate, location).
void Ov_Tolvaport_Exercise_Init(bool activity, bool heart_rate, bool location);
void Ov_Tolvaport_Exercise_Deinit();
bool Ov_Tolvaport_Exercise_HasContext();
// The wall clock in ms that the port integrates over (none: the port's own clock).
typedef uint64_t (*tOvExerciseClock)();
void Ov_Tolvaport_Exercise_SetClock(tOvExerciseClock clock);
// Starts a new exercise record of the type (fresh totals); the pool length matters for a swim.
void Ov_Tolvaport_Exercise_Configure(uint32_t type, uint32_t pool_length);
void Ov_Tolvaport_Exercise_Start();
void Ov_Tolvaport_Exercise_Pause(bool automatic);
void Ov_Tolvaport_Exercise_Resume(bool automatic);
void Ov_Tolvaport_Exercise_Stop();
void Ov_Tolvaport_Exercise_Update();
void Ov_Tolvaport_Exercise_StartLap();
void Ov_Tolvaport_Exercise_SetAutopause(bool on);
void Ov_Tolvaport_Exercise_SetTouchDisabled(bool on);

enum eOvExerciseStat : uint32_t {
    kOvExerciseStatActiveTime,
    kOvExerciseStatCalories,
    kOvExerciseStatSteps,
    kOvExerciseStatDistance,
    kOvExerciseStatElevationGain,
    kOvExerciseStatSpeedCurrent,
    kOvExerciseStatSpeedMax,
    kOvExerciseStatSpeedAverage,
    kOvExerciseStatPaceCurrent,
    kOvExerciseStatPaceAverage,
    kOvExerciseStatHeartRateCurrent,
    kOvExerciseStatHeartRateMax,
    kOvExerciseStatHeartRateAverage,
    kOvExerciseStatSwimLengths,
};
// Brings the record up to date, then answers the statistic.
tOvExerciseValue Ov_Tolvaport_Exercise_Get(eOvExerciseStat stat);

// Simulated activity tracker: a walk that follows the time of day, until the control peer or
// the console sets the counters.
#include "host/sim/ov_sim_activity.h"

#include <cstdint>
#include <mutex>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_hooks.h"

namespace {

// Goal indexes of the goals service.
enum : uint32_t {
    kGoalSteps = 0,
    kGoalCalories = 1,
    kGoalDistance = 2,
    kGoalElevation = 3,
    kGoalActiveMinutes = 4,
};

// The walk: 100 mm per second of the day so far (in steps of 8 s) and one active minute per
// 40 minutes of the day at first use; later the pace of the walk's heart rate.
constexpr uint64_t kWalkMmPer8s = 800;
constexpr uint64_t kMinutesPerActiveMinute = 40;
constexpr uint64_t kMsPerMinute = 60000;
constexpr uint64_t kMmPerStep = 800;

struct sPair32 {
    int32_t local;
    int32_t adjusted;
};
struct sPair16 {
    uint16_t local;
    uint16_t adjusted;
};

// Stored counters: plain words written by the control server or the console.
sPair32 s_distance, s_steps, s_calories;
sPair16 s_goal_calories, s_elevation, s_active_minutes;
uint8_t s_overridden;

// The walk is advanced by whichever thread reads first; its lock keeps two readers from
// counting the same elapsed time twice. Distance and active time are kept in 64 bits so that
// a run of days neither wraps them nor the products that feed them.
std::mutex s_walk_lock;
bool s_walk_started;
uint32_t s_walk_last_ms;
uint64_t s_walk_distance_mm;
uint64_t s_walk_active_ms;

template <typename T> auto prv_pick(const T &pair, uint32_t selector) {
    return selector == 0 ? pair.local : pair.adjusted;
}

uint64_t prv_clamp(uint64_t value, uint64_t maximum) {
    return value < maximum ? value : maximum;
}

// Advances the walk to now; answers the distance and, when asked, the active time.
uint64_t prv_activity_walk_distance(uint64_t *active_ms = nullptr) {
    std::lock_guard<std::mutex> hold(s_walk_lock);
    uint32_t now = Ov_SimClock_GetMs();
    if (!s_walk_started) {
        uint8_t h = 0, m = 0, s = 0;
        Ov_SimClock_GetLocalTime(&h, &m, &s);
        uint64_t seconds = (uint64_t)h * 3600 + (uint64_t)m * 60 + s;
        s_walk_distance_mm = seconds / 8 * kWalkMmPer8s;
        s_walk_active_ms = ((uint64_t)h * 60 + m) / kMinutesPerActiveMinute * kMsPerMinute;
        s_walk_started = true;
    } else {
        uint32_t elapsed = now - s_walk_last_ms;
        uint32_t pace = Ov_Activity_GetPace();
        s_walk_distance_mm += (uint64_t)elapsed * pace / 1000;
        if (pace) s_walk_active_ms += elapsed;
    }
    s_walk_last_ms = now;
    if (active_ms) *active_ms = s_walk_active_ms;
    return s_walk_distance_mm;
}

void prv_override() {
    s_overridden = 1;
}

} // namespace

uint32_t Ov_Activity_GetPace() {
    uint32_t rate = Ov_HeartRate_GetWalkPatternRate();
    if (rate < 66) return 0;
    // 47 mm/s at 66 bpm up to 5500 mm/s at 180 bpm.
    return (rate * 5500 - 357500) / 115;
}

int32_t Ov_Activity_GetDistance(uint32_t selector) {
    if (s_overridden) return prv_pick(s_distance, selector);
    return (int32_t)prv_clamp(prv_activity_walk_distance(), INT32_MAX);
}

int32_t Ov_Activity_GetSteps(uint32_t selector) {
    if (s_overridden) return prv_pick(s_steps, selector);
    return (int32_t)prv_clamp(prv_activity_walk_distance() / kMmPerStep, INT32_MAX);
}

int32_t Ov_Activity_GetCalories(uint32_t selector) {
    if (s_overridden) return prv_pick(s_calories, selector);
    // 0.28 kcal per metre, held in a signed 16-bit value that stops at its top.
    return (int32_t)prv_clamp(prv_activity_walk_distance() / 1000 * 7 / 25, INT16_MAX);
}

uint16_t Ov_Activity_GetElevationGain(uint32_t selector) {
    if (s_overridden) return prv_pick(s_elevation, selector);
    return (uint16_t)prv_clamp(prv_activity_walk_distance() / 1000 * 3 / 100, UINT16_MAX);
}

uint16_t Ov_Activity_GetActiveMinutes(uint32_t selector) {
    if (s_overridden) return prv_pick(s_active_minutes, selector);
    uint64_t active_ms = 0;
    prv_activity_walk_distance(&active_ms);
    return (uint16_t)prv_clamp(active_ms / kMsPerMinute, UINT16_MAX);
}

uint16_t Ov_Activity_GetGoalCalories(uint32_t selector) {
    if (s_overridden) return prv_pick(s_goal_calories, selector);
    uint32_t rate = Ov_HeartRate_GetWalkPatternRate();
    return (uint16_t)(rate > 65 ? (rate * 70 - 4550) / 115 + 10 : 10);
}

void Ov_Activity_SetLocalDistance(int32_t millimetres) {
    s_distance.local = millimetres;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalDistance);
}

void Ov_Activity_SetAdjustedDistance(int32_t millimetres) {
    s_distance.adjusted = millimetres;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalDistance);
}

void Ov_Activity_SetLocalSteps(int32_t steps) {
    s_steps.local = steps;
    s_steps.adjusted = steps;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalSteps);
}

void Ov_Activity_SetAdjustedSteps(int32_t steps) {
    s_steps.adjusted = steps;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalSteps);
}

namespace {

// The calories goal reads the unsigned goal pair; negative calories count as none.
uint16_t prv_goal_calories_of(int16_t calories) {
    return calories > 0 ? (uint16_t)calories : 0;
}

} // namespace

void Ov_Activity_SetLocalCalories(int16_t calories) {
    s_calories.local = calories;
    s_goal_calories.local = prv_goal_calories_of(calories);
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalCalories);
}

void Ov_Activity_SetAdjustedCalories(int16_t calories) {
    s_calories.adjusted = calories;
    s_goal_calories.adjusted = prv_goal_calories_of(calories);
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalCalories);
}

void Ov_Activity_SetLocalGoalCalories(uint16_t calories) {
    s_goal_calories.local = calories;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalCalories);
}

void Ov_Activity_SetAdjustedGoalCalories(uint16_t calories) {
    s_goal_calories.adjusted = calories;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalCalories);
}

void Ov_Activity_SetLocalElevationGain(uint16_t tenths_m) {
    s_elevation.local = tenths_m;
    Ov_SimHooks_GoalsUpdateProgress(kGoalElevation);
}

void Ov_Activity_SetAdjustedElevationGain(uint16_t tenths_m) {
    s_elevation.adjusted = tenths_m;
    Ov_SimHooks_GoalsUpdateProgress(kGoalElevation);
}

void Ov_Activity_SetLocalActiveMinutes(uint16_t minutes) {
    s_active_minutes.local = minutes;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalActiveMinutes);
}

void Ov_Activity_SetAdjustedActiveMinutes(uint16_t minutes) {
    s_active_minutes.adjusted = minutes;
    prv_override();
    Ov_SimHooks_GoalsUpdateProgress(kGoalActiveMinutes);
}

void Ov_Activity_Reset() {
    s_distance = s_steps = s_calories = {};
    s_goal_calories = s_elevation = s_active_minutes = {};
    s_overridden = 0;
    std::lock_guard<std::mutex> hold(s_walk_lock);
    s_walk_started = false;
    s_walk_last_ms = 0;
    s_walk_distance_mm = 0;
    s_walk_active_ms = 0;
}

bool Ov_Activity_IsReady() {
    return true;
}

bool Ov_Activity_IsTracking() {
    return true;
}

void Ov_Activity_GoalsChangeBegin() {}

void Ov_Activity_GoalsChangeEnd() {}

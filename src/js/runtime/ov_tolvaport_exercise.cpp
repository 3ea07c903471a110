// The exercise port: one exercise record per app whose statistics the port computes itself. The
// pulse (the heart rate when the app may read it and a reading is known, otherwise a substitute
// that follows the clock) gives a speed through a factor of the exercise type, and the speed is
// integrated over the active time into distance, steps, elevation gain and calories.
//
// The integration is exact over every millisecond of active time, and the whole-number figures
// are derived from the running totals, so the statistics do not depend on how often they are
// read: the record is brought up to date before each read and before each heart-rate reading.
#include <cmath>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_exercise_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "sysapps/lib/ov_apps_lib_exercise_annot.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "sysapps/lib/ov_apps_lib_units.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_time.h"

namespace {

// The substitute pulse runs through 50 to 199 beats per minute once every 150 ms.
constexpr uint64_t kPulsePeriodMs = 150;
constexpr double kPulseBase = 50.0;
// The speed of a pulse: 1 m/s below 50, then rising by 11 m/s over 150 beats.
constexpr double kSpeedRise = 11.0 / 150.0;
constexpr double kMetresPerStep = 0.8;
constexpr double kElevationPerMetre = 0.00125;
constexpr double kCaloriesPerBeatSecond = 0.0005;
constexpr double kDefaultHeartRate = 100.0;

// Speed factors by algorithm index: 0 gym and custom types, 1 walking, 2 running, 3 cycling,
// 4 swimming.
const double kSpeedFactors[] = {0.1, 0.5, 1.0, 2.0, 0.33};

struct ExerciseRecord {
    uint8_t running;
    uint64_t last_update_ms;
    uint32_t active_ms;
    double distance_m; // exact, not rounded per update
    uint32_t steps;
    uint16_t calories;
    uint16_t elevation_gain;
    int32_t current_speed_q7;
    int32_t peak_speed_q7;
    uint32_t start_time;
    uint16_t swim_lengths;
    // The heart-rate readings: the current sample, the peak, the sum and count for the average.
    tOvLibExerciseStats heart;
};

struct ExercisePort {
    uint8_t activity;
    uint8_t heart_rate;
    uint8_t location;
    uint8_t hr_registered;
    ExerciseRecord *record;
};

ExercisePort s_port;
// The wall clock the port reads (replaceable, so the integration can be checked over set times).
tOvExerciseClock s_clock = Ov_Tolvaport_GetTimeMs;
// Shared by every app, as the exercise service keeps one configuration.
uint32_t s_algorithm;
uint16_t s_pool_length = 1;

uint32_t prv_algorithm_of(uint32_t type) {
    switch (type) {
    case kOvExerciseHiking:
    case kOvExerciseGolf:
    case kOvExerciseWalk:
        return 1;
    case kOvExerciseRun:
    case kOvExerciseTreadmill:
        return 2;
    case kOvExerciseCycling:
        return 3;
    case kOvExerciseSwim:
        return 4;
    default:
        return type >= 20 ? 2 : 0;
    }
}

double prv_factor() {
    return s_algorithm < sizeof kSpeedFactors / sizeof kSpeedFactors[0] ? kSpeedFactors[s_algorithm]
                                                                        : 1.0;
}

double prv_base(double pulse) {
    return pulse < kPulseBase ? 1.0 : (pulse - kPulseBase) * kSpeedRise + 1.0;
}

bool prv_known_pulse(const ExerciseRecord *r, double *pulse) {
    const tOvLibHeartRateSample &sample = r->heart.totals.heart_rate;
    if (!s_port.heart_rate || !sample.has_reading) return false;
    *pulse = sample.heart_rate;
    return true;
}

// Sum of (t mod 150) over t in [0, x).
double prv_sawtooth_sum(uint64_t x) {
    uint64_t periods = x / kPulsePeriodMs, rest = x % kPulsePeriodMs;
    uint64_t per_period = kPulsePeriodMs * (kPulsePeriodMs - 1) / 2;
    return (double)(periods * per_period) + (double)(rest * (rest == 0 ? 0 : rest - 1) / 2);
}

// The metres covered over the active milliseconds [from, to) and the highest speed in them.
void prv_integrate(const ExerciseRecord *r, uint64_t from, uint64_t to, double *metres,
                   double *peak_speed) {
    double factor = prv_factor(), pulse = 0;
    uint64_t n = to - from;
    if (prv_known_pulse(r, &pulse)) {
        *metres = prv_base(pulse) * factor * (double)n / 1000.0;
        *peak_speed = prv_base(pulse) * factor;
        return;
    }
    // The substitute pulse is 50 + (t mod 150) at each millisecond t.
    double offsets = prv_sawtooth_sum(to) - prv_sawtooth_sum(from);
    *metres = ((double)n + kSpeedRise * offsets) * factor / 1000.0;
    uint64_t highest = kPulsePeriodMs - 1;
    if (n < kPulsePeriodMs) {
        uint64_t first = from % kPulsePeriodMs, last = (to - 1) % kPulsePeriodMs;
        highest = last >= first ? last : kPulsePeriodMs - 1;
    }
    *peak_speed = prv_base(kPulseBase + (double)highest) * factor;
}

double prv_current_speed(const ExerciseRecord *r, uint64_t now) {
    double pulse = 0;
    if (!prv_known_pulse(r, &pulse)) pulse = kPulseBase + (double)(now % kPulsePeriodMs);
    return prv_base(pulse) * prv_factor();
}

uint8_t prv_average_heart_rate(const ExerciseRecord *r) {
    return r->heart.totals.heart_rate_count
               ? (uint8_t)(r->heart.totals.heart_rate_sum / r->heart.totals.heart_rate_count)
               : 0;
}

void prv_update(ExerciseRecord *r) {
    if (!r->running) return;
    uint64_t now = s_clock();
    if (now <= r->last_update_ms) return;
    double metres = 0, peak = 0;
    prv_integrate(r, r->last_update_ms, now, &metres, &peak);
    r->active_ms += (uint32_t)(now - r->last_update_ms);
    r->last_update_ms = now;
    r->distance_m += metres;
    double h =
        r->heart.totals.heart_rate_count ? (double)prv_average_heart_rate(r) : kDefaultHeartRate;
    r->calories = (uint16_t)std::trunc((double)(r->active_ms / 1000) * h * kCaloriesPerBeatSecond);
    r->steps = (uint32_t)(r->distance_m / kMetresPerStep);
    r->elevation_gain = (uint16_t)(r->distance_m * kElevationPerMetre);
    r->current_speed_q7 = (int32_t)(prv_current_speed(r, now) * 128);
    int32_t peak_q7 = (int32_t)(peak * 128);
    if (peak_q7 > r->peak_speed_q7) r->peak_speed_q7 = peak_q7;
    r->swim_lengths = (uint16_t)((uint32_t)r->distance_m / (s_pool_length ? s_pool_length : 1));
}

uint32_t prv_distance_q7(const ExerciseRecord *r) {
    double q7 = r->distance_m * 128.0;
    return q7 >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)q7;
}

void prv_heart_rate_callback(const tOvLibHeartRateSample *sample, void *) {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr || sample == nullptr) return;
    // Up to now at the old pulse, then the new reading.
    prv_update(r);
    r->heart.active = r->running;
    Ovapps_Lib_ExerciseAnnotAddHeartRate(&r->heart, sample);
}

tOvExerciseValue prv_value(double value) {
    return tOvExerciseValue{true, value};
}

tOvExerciseValue prv_none() {
    return tOvExerciseValue{false, 0};
}

double prv_pace(double speed) {
    return speed > 0 ? std::trunc(1000.0 / speed) : 0;
}

} // namespace

void Ov_Tolvaport_Exercise_Init(bool activity, bool heart_rate, bool location) {
    s_port.activity = activity;
    s_port.heart_rate = heart_rate;
    s_port.location = location;
    if (s_port.record == nullptr) {
        s_port.record = (ExerciseRecord *)Ov_Tolvaport_Malloc(sizeof(ExerciseRecord));
        OV_ASSERT_FATAL(s_port.record != nullptr);
        memset(s_port.record, 0, sizeof(ExerciseRecord));
    }
    if (heart_rate) {
        AppCommon *app = Ov_Tolvaport_GetApp();
        eOvStatus status = Ovapps_Lib_HeartRateInit(app);
        OV_ASSERT_FATAL(status == kov_ok && "status == kov_ok");
    }
}

void Ov_Tolvaport_Exercise_Deinit() {
    if (s_port.hr_registered) {
        Ovapps_Lib_HeartRateUnregisterWithCallback(Ov_Tolvaport_GetApp(), prv_heart_rate_callback,
                                                   nullptr);
        s_port.hr_registered = 0;
    }
    Ov_Tolvaport_Free(s_port.record);
    s_port = ExercisePort{};
}

void Ov_Tolvaport_Exercise_SetClock(tOvExerciseClock clock) {
    s_clock = clock ? clock : Ov_Tolvaport_GetTimeMs;
}

bool Ov_Tolvaport_Exercise_HasContext() {
    return s_port.record != nullptr;
}

void Ov_Tolvaport_Exercise_Configure(uint32_t type, uint32_t pool_length) {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return;
    if (s_port.heart_rate && !s_port.hr_registered) {
        eOvStatus status = Ovapps_Lib_HeartRateRegisterWithCallback(
            Ov_Tolvaport_GetApp(), prv_heart_rate_callback, nullptr, false);
        OV_ASSERT_FATAL(status == kov_ok && "status == kov_ok");
        s_port.hr_registered = 1;
    }
    // Every exercise starts from fresh totals, not from those of the one before.
    memset(r, 0, sizeof *r);
    s_algorithm = prv_algorithm_of(type);
    if (type == kOvExerciseSwim) s_pool_length = (uint16_t)pool_length;
}

void Ov_Tolvaport_Exercise_Start() {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return;
    r->start_time = Ov_Vos_TimeGetUtc(nullptr);
    r->last_update_ms = s_clock();
    r->running = 1;
    r->heart.active = 1;
}

void Ov_Tolvaport_Exercise_Pause(bool) {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return;
    prv_update(r);
    r->running = 0;
    r->heart.active = 0;
}

void Ov_Tolvaport_Exercise_Resume(bool) {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return;
    r->running = 1;
    r->heart.active = 1;
    r->last_update_ms = s_clock();
}

void Ov_Tolvaport_Exercise_Stop() {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return;
    prv_update(r);
    if (s_port.hr_registered) {
        eOvStatus status = Ovapps_Lib_HeartRateUnregisterWithCallback(
            Ov_Tolvaport_GetApp(), prv_heart_rate_callback, nullptr);
        OV_ASSERT_FATAL(status == kov_ok && "status == kov_ok");
        s_port.hr_registered = 0;
    }
    r->running = 0;
    r->heart.active = 0;
}

void Ov_Tolvaport_Exercise_Update() {
    if (s_port.record) prv_update(s_port.record);
}

// Laps, automatic pause and touch locking have no source in this system.
void Ov_Tolvaport_Exercise_StartLap() {}
void Ov_Tolvaport_Exercise_SetAutopause(bool) {}
void Ov_Tolvaport_Exercise_SetTouchDisabled(bool) {}

tOvExerciseValue Ov_Tolvaport_Exercise_Get(eOvExerciseStat stat) {
    ExerciseRecord *r = s_port.record;
    if (r == nullptr) return prv_none();
    prv_update(r);
    const tOvLibExerciseTotals &heart = r->heart.totals;
    switch (stat) {
    case kOvExerciseStatActiveTime:
        return prv_value(r->active_ms);
    case kOvExerciseStatCalories:
        return prv_value(r->calories);
    case kOvExerciseStatSteps:
        return prv_value(r->steps);
    case kOvExerciseStatDistance:
        return prv_value((double)((prv_distance_q7(r) + 64) / 128));
    case kOvExerciseStatElevationGain:
        return prv_value(r->elevation_gain);
    case kOvExerciseStatSpeedCurrent:
        return prv_value(Ovapps_Lib_UnitsQ7ToMilli(r->current_speed_q7) / 1000.0);
    case kOvExerciseStatSpeedMax:
        return prv_value(Ovapps_Lib_UnitsQ7ToMilli(r->peak_speed_q7) / 1000.0);
    case kOvExerciseStatSpeedAverage:
        return prv_value(Ovapps_Lib_UnitsSpeedMmPerSec((int32_t)prv_distance_q7(r), r->active_ms) /
                         1000.0);
    case kOvExerciseStatPaceCurrent:
        return prv_value(prv_pace(Ovapps_Lib_UnitsQ7ToMilli(r->current_speed_q7) / 1000.0));
    case kOvExerciseStatPaceAverage:
        return prv_value(prv_pace(
            Ovapps_Lib_UnitsSpeedMmPerSec((int32_t)prv_distance_q7(r), r->active_ms) / 1000.0));
    case kOvExerciseStatHeartRateCurrent:
        return heart.heart_rate.has_reading ? prv_value(heart.heart_rate.heart_rate) : prv_none();
    case kOvExerciseStatHeartRateMax:
        return heart.heart_rate_seen ? prv_value(heart.max_heart_rate) : prv_none();
    case kOvExerciseStatHeartRateAverage:
        return heart.heart_rate_count ? prv_value(prv_average_heart_rate(r)) : prv_none();
    case kOvExerciseStatSwimLengths:
        return prv_value(s_algorithm == 4 ? r->swim_lengths : 0);
    }
    return prv_none();
}

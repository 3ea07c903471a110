// Exercise annotation: the running statistics of one exercise and its ring-log records.
#include "sysapps/lib/ov_apps_lib_exercise_annot.h"

#include <algorithm>
#include <cstring>

#include "appmgmt/ovpub_activity.h"
#include "appmgmt/ovpub_exercise_history.h"
#include "host/ov_ring_log.h"
#include "host/sim/ov_sim_user_profile.h"
#include "host/sim/ov_sim_user_settings.h"
#include "services/ov_service_location.h"
#include "sysapps/lib/ov_apps_lib_units.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// Once the lap table is full, further laps share this last entry and overwrite it, while lap_count
// goes on counting.
constexpr uint32_t kLastLapIndex = kOvLibExerciseLaps - 1;
constexpr uint32_t kMaxRequest = 8;
constexpr uint16_t kExerciseTypeWithStartExtra = 113;
constexpr uint32_t kAssertTypeAppend = 1;
constexpr uint32_t kUnitMetric = 1;
// Pace units in mm: per km or mile, and per 100 m or 100 yards (914 mm a yard) when swimming.
constexpr uint32_t kPaceKm = 1000000, kPaceMile = 1609344, kPace100m = 100000, kPace100yd = 91400;

// The type goes into byte 4 of a record. Types 3 to 6 have no name here;
// Ovapps_Lib_ExerciseAnnotWrite passes them as plain numbers for requests 1 to 4.
enum eRecordType : uint8_t {
    kRecordStart = 1,
    kRecordEnd = 2,
    kRecordLap = 7,
    kRecordInterval = 8,
    kRecordSummary = 9,
    kRecordSwim = 10,
    kRecordProfile = 11,
};

// Builds a ring-log record byte by byte in little-endian order, so the layout depends neither on
// struct padding nor on the processor. Bits that don't fit a field are dropped, and offsets aren't
// checked: u16(8, 0x1234) puts 0x34 in byte 8 and 0x12 in byte 9.
struct sRecord {
    uint8_t bytes[kOvLibExerciseRecordBytes];
    void u8(uint32_t at, uint32_t v) { bytes[at] = static_cast<uint8_t>(v); }
    void u16(uint32_t at, uint32_t v) {
        u8(at, v);
        u8(at + 1, v >> 8);
    }
    void u32(uint32_t at, uint32_t v) {
        u16(at, v);
        u16(at + 2, v >> 16);
    }
    void clear(uint32_t from, uint32_t to) { memset(bytes + from, 0, to - from + 1); }
};

// The type lies little-endian in bytes 5 and 6 of the template, so bytes 44 and 1 mean 300. The
// template must be filled before any function that depends on the type.
uint16_t prv_exercise_type(const tOvLibExerciseStats *s) {
    return static_cast<uint16_t>(s->record_template[5] | s->record_template[6] << 8);
}

bool prv_swimming(const tOvLibExerciseStats *s) {
    return prv_exercise_type(s) == kOvLibExerciseTypeSwimming;
}

// Adds a counter's increase to its total while active; a counter that went down (a new day)
// adds nothing. The reading always becomes the last one.
template <typename T> void prv_count(const tOvLibExerciseStats *s, T reading, T *last, T *total) {
    // With last 100 and reading 130, an active exercise gains 30. A reading taken during a pause
    // moves last on, so the increase up to it isn't credited later. The cast keeps the sum in the
    // counter's own width, so a 16-bit total wraps at 65536.
    if (s->active && reading > *last) *total = static_cast<T>(*total + (reading - *last));
    *last = reading;
}

void prv_update_steps(tOvLibExerciseStats *s) {
    // A negative step count becomes 0 first; cast directly, -1 would turn into an increase of over
    // four billion.
    int32_t steps = Ovpub_Activity_GetSteps(0);
    prv_count<uint32_t>(s, static_cast<uint32_t>(std::max(steps, 0)), &s->last_steps,
                        &s->totals.steps);
}

void prv_update_calories(tOvLibExerciseStats *s) {
    uint16_t calories = static_cast<uint16_t>(Ovpub_Activity_GetCalories(0));
    prv_count<uint16_t>(s, calories, &s->last_calories, &s->totals.calories);
}

void prv_update_gps(tOvLibExerciseStats *s) {
    int32_t metres = 0;
    Ov_ServiceLocation_GetGpsDistance(&metres);
    // Limited to what the 16-bit fields hold, so 70000 m reads as 65535 instead of wrapping to
    // 4464.
    uint16_t clamped = static_cast<uint16_t>(std::clamp(metres, 0, 65535));
    prv_count<uint16_t>(s, clamped, &s->last_gps_metres, &s->totals.gps_metres);
}

void prv_update_time(tOvLibExerciseStats *s) {
    uint32_t tick = Ov_Vos_TickGetMs();
    // The whole time since the last call is credited or dropped by the value of active now. A
    // caller that starts or pauses the exercise must therefore update once before it flips active.
    if (s->active) s->totals.elapsed_ms += Ov_Vos_TimeDiff(tick, s->last_tick_ms);
    s->last_tick_ms = tick;
}

void prv_update_counters(tOvLibExerciseStats *s) {
    prv_update_steps(s);
    prv_update_calories(s);
    prv_update_gps(s);
    prv_update_time(s);
}

void prv_raise_speed(tOvLibExerciseStats *s, uint32_t speed_q7) {
    // The speed is capped before it reaches the maxima, so a single wild reading can't push them
    // past kOvLibExerciseMaxSpeedQ7.
    s->totals.speed_q7 = std::min(speed_q7, kOvLibExerciseMaxSpeedQ7);
    s->totals.max_speed_q7 = std::max(s->totals.max_speed_q7, s->totals.speed_q7);
    s->lap_start.max_speed_q7 = std::max(s->lap_start.max_speed_q7, s->totals.speed_q7);
}

const tOvLibExerciseLap &prv_last_closed_lap(const tOvLibExerciseStats *s) {
    // lap_count is one ahead of the last closed entry: count 3 gives laps[2]. With no closed lap
    // the result is laps[0], the entry still being filled.
    uint32_t index = s->lap_count == 0 ? 0 : std::min(s->lap_count - 1, kLastLapIndex);
    return s->laps[index];
}

// Pace at a speed in mm/s, in the exercise's unit (per 100 m or 100 yards when swimming).
tOvLibUnitsPace prv_pace(const tOvLibExerciseStats *s, uint32_t mm_per_s, bool metric) {
    tOvLibUnitsPace pace{0, 0};
    if (prv_swimming(s)) {
        if (metric)
            Ovapps_Lib_UnitsPacePerMetres(&pace, mm_per_s, 100);
        else
            Ovapps_Lib_UnitsPacePerYards(&pace, mm_per_s, 100);
    } else if (metric) {
        Ovapps_Lib_UnitsPacePerKm(&pace, mm_per_s);
    } else {
        Ovapps_Lib_UnitsPacePerMile(&pace, mm_per_s);
    }
    return pace;
}

uint32_t prv_mm(uint32_t distance_q7) {
    return static_cast<uint32_t>(Ovapps_Lib_UnitsQ7ToMilli(static_cast<int32_t>(distance_q7)));
}

uint32_t prv_speed_mm_s(uint32_t distance_q7, uint32_t ms) {
    return static_cast<uint32_t>(
        Ovapps_Lib_UnitsSpeedMmPerSec(static_cast<int32_t>(distance_q7), ms));
}

uint32_t prv_average_heart_rate(uint32_t sum, uint32_t count) {
    return count ? sum / count : 0;
}

uint32_t prv_append(const tOvLibExerciseStats *s, const sRecord &r) {
    return Ov_RingLog_Append(static_cast<uint32_t>(s->ring_log_id), r.bytes,
                             kOvLibExerciseRecordBytes);
}

sRecord prv_from_template(const tOvLibExerciseStats *s, uint8_t type) {
    sRecord r;
    memcpy(r.bytes, s->record_template, sizeof r.bytes);
    r.u8(4, type);
    return r;
}

void prv_lap_record(const tOvLibExerciseStats *s, sRecord *r) {
    const tOvLibExerciseLap &lap = prv_last_closed_lap(s);
    // Zeroed first because the template's bytes were copied in; bytes 35 and 36 aren't written
    // below and stay 0.
    r->clear(8, 36);
    uint32_t unit_flag;
    // Lap kinds 1 and 3 force the non-metric flag and 2 and 4 the metric one, whatever the
    // exercise's own unit; other kinds follow that unit. The flag also selects the pace's unit, so
    // the two agree within the record.
    if (s->lap_kind == 1 || s->lap_kind == 3)
        unit_flag = 0;
    else if (s->lap_kind == 2 || s->lap_kind == 4)
        unit_flag = 1;
    else
        unit_flag = s->unit;
    // Divided by moving_ms, which ends at the last distance reading, so time after it doesn't
    // lower the speed. The interval record divides by the full duration instead.
    uint32_t speed = prv_speed_mm_s(lap.distance_q7, lap.moving_ms);
    tOvLibUnitsPace pace = prv_pace(s, speed, unit_flag == kUnitMetric);
    r->u8(8, s->lap_kind);
    r->u32(9, lap.duration_ms);
    r->u32(13, prv_mm(lap.distance_q7));
    r->u8(17, unit_flag);
    r->u8(18, lap.average_heart_rate);
    r->u16(19, lap.calories);
    r->u16(21, lap.steps);
    r->u16(23, pace.minutes);
    r->u16(25, pace.seconds);
    r->u32(27, speed);
    r->u16(31, lap.gps_metres);
    r->u16(33, lap.swim_lengths);
}

void prv_interval_record(const tOvLibExerciseStats *s, sRecord *r) {
    const tOvLibExerciseLap &lap = prv_last_closed_lap(s);
    r->clear(18, 26);
    bool metric = s->unit == kUnitMetric;
    tOvLibUnitsPace pace{0, 0};
    uint32_t speed = prv_speed_mm_s(lap.distance_q7, lap.duration_ms);
    if (metric)
        Ovapps_Lib_UnitsPacePerKm(&pace, speed);
    else
        Ovapps_Lib_UnitsPacePerMile(&pace, speed);
    // A divisor of 0 would divide by zero; it counts as 1.
    int divisor = s->divisor ? s->divisor : 1;
    r->u8(8, lap.specific[0]);
    r->u32(9, lap.duration_ms);
    r->u32(13, prv_mm(lap.distance_q7));
    r->u8(17, s->unit);
    r->u8(18, lap.average_heart_rate);
    r->u16(19, lap.calories);
    r->u16(21, lap.steps);
    r->u16(23, pace.minutes);
    r->u16(25, pace.seconds);
    r->u32(27, speed);
    r->u16(31, lap.gps_metres);
    r->u16(33, lap.swim_lengths);
    // Puts a number counted from 1 into groups of divisor, rounding up: with divisor 2, the values
    // 1 and 2 give 1, and 3 and 4 give 2.
    r->u16(35, static_cast<uint32_t>((lap.specific[1] - 1) / divisor + 1));
}

uint32_t prv_max_speed_display(const tOvLibExerciseStats *s) {
    int32_t speed = static_cast<int32_t>(s->totals.max_speed_q7);
    return static_cast<uint32_t>(s->unit == kUnitMetric ? Ovapps_Lib_UnitsSpeedToKmh(speed)
                                                        : Ovapps_Lib_UnitsSpeedToMph(speed));
}

void prv_hand_to_history(const tOvLibExerciseStats *s, const tOvLibUnitsPace &pace,
                         uint32_t average_speed) {
    OvExerciseHistoryEntry entry{};
    entry.start_time = s->exercise_value;
    entry.active_duration = s->totals.elapsed_ms;
    entry.exercise_type = prv_exercise_type(s);
    entry.average_heart_rate = static_cast<uint8_t>(
        prv_average_heart_rate(s->totals.heart_rate_sum, s->totals.heart_rate_count));
    entry.peak_heart_rate = s->totals.max_heart_rate;
    entry.distance_mm = prv_mm(s->totals.distance_q7);
    entry.elevation_gain = s->totals.gps_metres;
    entry.calories = s->totals.calories;
    entry.steps = static_cast<uint16_t>(s->totals.steps);
    entry.unit_system = s->unit;
    entry.pace_minutes = pace.minutes;
    entry.pace_seconds = pace.seconds;
    entry.peak_speed = static_cast<int32_t>(prv_max_speed_display(s));
    entry.average_speed = static_cast<int32_t>(average_speed);
    Ovpub_ExerciseHistory_Add(&entry);
}

// Each step runs whatever the one before returned, so a failed append doesn't keep the exercise
// out of the history. The totals aren't refreshed here; the caller must update them first if the
// last stretch is to count.
uint32_t prv_write_end(const tOvLibExerciseStats *s) {
    uint32_t distance_mm = prv_mm(s->totals.distance_q7);
    sRecord end = prv_from_template(s, kRecordEnd);
    end.u32(8, s->totals.elapsed_ms);
    end.u32(12, distance_mm);
    prv_append(s, end); // only the last record's status is the result

    uint32_t average_speed = prv_speed_mm_s(s->totals.distance_q7, s->totals.elapsed_ms);
    tOvLibUnitsPace pace = prv_pace(s, average_speed, s->unit == kUnitMetric);
    prv_hand_to_history(s, pace, average_speed);

    sRecord summary = prv_from_template(s, kRecordSummary);
    summary.clear(8, 36);
    summary.u8(8, s->unit);
    summary.u32(9, distance_mm);
    summary.u8(13, prv_average_heart_rate(s->totals.heart_rate_sum, s->totals.heart_rate_count));
    summary.u8(14, s->totals.max_heart_rate);
    summary.u16(15, s->totals.gps_metres);
    summary.u16(17, s->totals.calories);
    summary.u16(19, s->totals.steps);
    summary.u16(21, pace.minutes);
    summary.u16(23, pace.seconds);
    summary.u32(25, average_speed);
    summary.u32(29, prv_max_speed_display(s));
    uint32_t status = prv_append(s, summary);

    if (prv_swimming(s)) {
        uint8_t pool_length = 0, pool_unit = 0;
        Ov_UserSettings_GetPoolLength(&pool_length, &pool_unit);
        sRecord swim = prv_from_template(s, kRecordSwim);
        swim.clear(8, 36);
        swim.u16(8, s->totals.swim_lengths);
        swim.u16(10, pool_length);
        swim.u8(12, pool_unit);
        status = prv_append(s, swim);
    }
    uint16_t type = prv_exercise_type(s);
    if (s->extra_record && (type == 2 || type == 4 || type == 21 || type == 37)) {
        sRecord profile = prv_from_template(s, kRecordProfile);
        profile.clear(8, 36);
        profile.u16(8, Ov_UserProfile_GetAux1());
        profile.u16(10, Ov_UserProfile_GetAux2());
        status = prv_append(s, profile);
    }
    return status;
}

uint32_t prv_pace_unit(const tOvLibExerciseStats *s) {
    bool metric = s->unit == kUnitMetric;
    if (prv_swimming(s)) return metric ? kPace100m : kPace100yd;
    return metric ? kPaceKm : kPaceMile;
}

} // namespace

// Zeroes the last readings along with the totals. The first update should run while active is
// still 0, since it then only sets the baselines; with active set and 4000 steps already counted
// today, all 4000 would go to the exercise.
void Ovapps_Lib_ExerciseAnnotReset(tOvLibExerciseStats *stats) {
    if (stats) memset(stats, 0, sizeof *stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateTotals(tOvLibExerciseStats *stats) {
    if (stats) prv_update_counters(stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateSteps(tOvLibExerciseStats *stats) {
    if (stats) prv_update_steps(stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateCalories(tOvLibExerciseStats *stats) {
    if (stats) prv_update_calories(stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateGpsDistance(tOvLibExerciseStats *stats) {
    if (stats) prv_update_gps(stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateTime(tOvLibExerciseStats *stats) {
    if (stats) prv_update_time(stats);
}

void Ovapps_Lib_ExerciseAnnotUpdateOdometer(tOvLibExerciseStats *stats) {
    if (!stats) return;
    int32_t reading = 0;
    // Without a reading nothing moves, not even elapsed_at_distance_ms, so the time and distance
    // behind the average pace stay in step.
    if (!Ov_ServiceLocation_GetDistanceCounter(&reading)) return;
    uint32_t odometer = static_cast<uint32_t>(reading);
    if (stats->active && odometer > stats->last_odometer)
        stats->totals.distance_q7 += odometer - stats->last_odometer;
    // Time is brought up to date before it is copied, as elapsed_at_distance_ms marks the moment
    // of this distance reading.
    prv_update_time(stats);
    stats->totals.elapsed_at_distance_ms = stats->totals.elapsed_ms;
    stats->last_odometer = odometer;
}

void Ovapps_Lib_ExerciseAnnotAddHeartRate(tOvLibExerciseStats *stats,
                                          const tOvLibHeartRateSample *sample) {
    if (!stats || !sample) return;
    stats->totals.heart_rate = *sample;
    if (!stats->active || !sample->has_reading) return;
    uint8_t bpm = sample->heart_rate;
    stats->totals.max_heart_rate = std::max(stats->totals.max_heart_rate, bpm);
    stats->totals.heart_rate_seen = 1;
    // lap_start mixes two things: the counters as they stood when the lap began, and the peaks
    // gathered since. The peaks are copied at the lap's end, not subtracted.
    stats->lap_start.max_heart_rate = std::max(stats->lap_start.max_heart_rate, bpm);
    stats->lap_start.heart_rate_seen = 1;
    stats->totals.heart_rate_sum += bpm;
    stats->totals.heart_rate_count += 1;
}

void Ovapps_Lib_ExerciseAnnotAddSpeed(tOvLibExerciseStats *stats, int32_t speed_q7,
                                      bool only_while_active) {
    if (!stats || (only_while_active && !stats->active)) return;
    prv_raise_speed(stats, static_cast<uint32_t>(std::max(speed_q7, 0)));
}

void Ovapps_Lib_ExerciseAnnotAddSwimSample(tOvLibExerciseStats *stats,
                                           const tOvLibExerciseSwimSample *sample) {
    if (!stats || !sample) return;
    uint8_t pool_length = 0, pool_unit = 0;
    Ov_UserSettings_GetPoolLength(&pool_length, &pool_unit);
    // Q7 metres per length, times 1000: 128 per metre, or 116.992 per yard (0.914 m) when the
    // unit flag is 0.
    uint64_t per_length_x1000 =
        static_cast<uint64_t>(pool_length) * (pool_unit ? 128000u : 116992u);
    // A reading that didn't rise adds no lengths, but it still becomes the baseline below, so a
    // counter that restarts at 0 goes on counting from there.
    if (sample->swim_lengths > stats->last_swim_lengths) {
        stats->totals.swim_lengths = static_cast<uint16_t>(
            stats->totals.swim_lengths + (sample->swim_lengths - stats->last_swim_lengths));
        // Computed anew from all lengths instead of added up, so rounding doesn't build up: in a
        // 25 yard pool 2 lengths give 2924800 * 2 / 1000 = 5849, where adding 2924 twice would
        // give 5848. The product needs 64 bits, as in a 25 m pool it passes 32 bits at 1343
        // lengths.
        stats->totals.distance_q7 =
            static_cast<uint32_t>(stats->totals.swim_lengths * per_length_x1000 / 1000u);
        tOvLibExerciseLap &lap = stats->laps[std::min(stats->lap_count, kLastLapIndex)];
        lap.distance_q7 = stats->totals.distance_q7 - stats->lap_start.distance_q7;
    }
    prv_update_counters(stats);
    stats->totals.elapsed_at_distance_ms = stats->totals.elapsed_ms;
    stats->last_swim_lengths = sample->swim_lengths;
    // Moves the odometer's baseline to the distance of this length count, so a later odometer
    // update adds only what goes beyond it.
    stats->last_odometer = static_cast<uint32_t>(per_length_x1000 * sample->swim_lengths / 1000u);
    prv_raise_speed(stats, sample->speed_q7);
}

// Fills the lap entry with the differences between the totals and their values at the lap's start,
// then counts the lap. Without start_new_lap the baselines stay, so a later close would span from
// the same start again.
void Ovapps_Lib_ExerciseAnnotCloseLapStats(tOvLibExerciseStats *stats, bool start_new_lap) {
    if (!stats) return;
    // The counters come first, so the lap includes everything up to this moment. The odometer
    // isn't read here, so distance counts up to its last update.
    prv_update_counters(stats);
    const tOvLibExerciseTotals &now = stats->totals;
    const tOvLibExerciseTotals &start = stats->lap_start;
    tOvLibExerciseLap &lap = stats->laps[std::min(stats->lap_count, kLastLapIndex)];
    lap.duration_ms = now.elapsed_ms - start.elapsed_ms;
    lap.steps = now.steps - start.steps;
    lap.calories = static_cast<uint16_t>(now.calories - start.calories);
    lap.gps_metres = static_cast<uint16_t>(now.gps_metres - start.gps_metres);
    lap.distance_q7 = now.distance_q7 - start.distance_q7;
    lap.moving_ms = now.elapsed_at_distance_ms - start.elapsed_at_distance_ms;
    lap.heart_rate_sum = now.heart_rate_sum - start.heart_rate_sum;
    lap.heart_rate_count = now.heart_rate_count - start.heart_rate_count;
    lap.max_heart_rate = start.max_heart_rate;
    lap.max_speed_q7 = start.max_speed_q7;
    lap.swim_lengths = static_cast<uint16_t>(now.swim_lengths - start.swim_lengths);
    // The product needs 64 bits from about 33.5 km on, where distance_q7 * 1000 passes 32 bits.
    // For 128000 (1 km) in 400000 ms the result is 320, or 2.5 m/s. A lap of no duration gets 0
    // instead of a division by zero.
    lap.average_speed_q7 =
        lap.duration_ms
            ? static_cast<uint32_t>(static_cast<uint64_t>(lap.distance_q7) * 1000 / lap.duration_ms)
            : 0;
    lap.average_valid = lap.heart_rate_count ? 1 : 0;
    lap.average_heart_rate =
        static_cast<uint8_t>(prv_average_heart_rate(lap.heart_rate_sum, lap.heart_rate_count));
    memcpy(lap.specific, now.specific, sizeof lap.specific);
    stats->lap_count += 1;
    if (!start_new_lap) return;
    stats->lap_start = stats->totals;
    // The copy brought along the peaks of the whole exercise; zeroing them lets the new lap find
    // its own.
    stats->lap_start.max_heart_rate = 0;
    stats->lap_start.heart_rate_seen = 0;
    stats->lap_start.max_speed_q7 = 0;
}

eOvStatus Ovapps_Lib_ExerciseAnnotCloseLap(tOvLibExerciseStats *stats, bool start_new_lap) {
    if (!stats) return kov_invalid_param;
    // The order matters: request 5 writes the last closed lap, which is this one only after
    // lap_count has gone up. If the append fails, the lap stays closed and counted.
    Ovapps_Lib_ExerciseAnnotCloseLapStats(stats, start_new_lap);
    return Ovapps_Lib_ExerciseAnnotWrite(stats, 5);
}

eOvStatus Ovapps_Lib_ExerciseAnnotWrite(tOvLibExerciseStats *stats, uint32_t request) {
    if (!stats) return kov_invalid_param;
    // An unknown request is the caller's mistake, not a reason to end the program.
    if (request > kMaxRequest) {
        OV_LOGE("Exercise annotation: request %u is not one of 0 to %u", request, kMaxRequest);
        return kov_invalid_param;
    }
    uint32_t status;
    switch (request) {
    case 0:
    case 8: {
        sRecord r = prv_from_template(stats, kRecordStart);
        if (prv_exercise_type(stats) == kExerciseTypeWithStartExtra)
            memcpy(r.bytes + 12, stats->template_extra, sizeof stats->template_extra);
        // Request 8 puts exercise_value in bytes 8 to 11, while request 0 leaves the template's
        // bytes there. The extra data starts at byte 12, so the two don't overlap.
        if (request == 8) r.u32(8, stats->exercise_value);
        status = prv_append(stats, r);
        break;
    }
    case 1:
    case 3: {
        sRecord r = prv_from_template(stats, request == 1 ? 3 : 5);
        r.u32(8, stats->totals.elapsed_ms);
        r.u32(12, prv_mm(stats->totals.distance_q7));
        status = prv_append(stats, r);
        break;
    }
    case 2:
    case 4:
        status = prv_append(stats, prv_from_template(stats, request == 2 ? 4 : 6));
        break;
    case 5: {
        sRecord r = prv_from_template(stats, kRecordLap);
        prv_lap_record(stats, &r);
        status = prv_append(stats, r);
        break;
    }
    case 7: {
        sRecord r = prv_from_template(stats, kRecordInterval);
        prv_interval_record(stats, &r);
        status = prv_append(stats, r);
        break;
    }
    default: // 6: the end of the exercise
        status = prv_write_end(stats);
        break;
    }
    if (status != 0) ASSERT_Log_Brief(kAssertTypeAppend, OV_HERE());
    return static_cast<eOvStatus>(status);
}

uint8_t Ovapps_Lib_ExerciseAnnotGetLapIndex(const tOvLibExerciseStats *stats) {
    return stats ? static_cast<uint8_t>(std::min(stats->lap_count, kLastLapIndex)) : 0;
}

uint32_t Ovapps_Lib_ExerciseAnnotGetLapCount(const tOvLibExerciseStats *stats) {
    return stats ? stats->lap_count : 0;
}

// The result is in seconds per km, mile, 100 m or 100 yards: at 2500 mm/s the metric pace is
// 1000000 / 2500 = 400, and for swimming 100000 / 2500 = 40. A speed of 0 gives 0, which stands
// for no pace.
uint32_t Ovapps_Lib_ExerciseAnnotCurrentPace(const tOvLibExerciseStats *stats) {
    if (!stats) return 0;
    uint32_t speed = prv_mm(stats->totals.speed_q7);
    return speed ? prv_pace_unit(stats) / speed : 0;
}

uint32_t Ovapps_Lib_ExerciseAnnotAveragePace(const tOvLibExerciseStats *stats) {
    if (!stats) return 0;
    uint32_t speed =
        prv_speed_mm_s(stats->totals.distance_q7, stats->totals.elapsed_at_distance_ms);
    return speed ? prv_pace_unit(stats) / speed : 0;
}

// Picks the form for a Q7 value as it reads after rounding: 0 for a shown zero, 1 for a shown one,
// 2 for everything else, including a value with a shown fraction such as 1.5.
uint8_t Ovapps_Lib_ExerciseAnnotPluralForm(int32_t value_q7, uint8_t decimals) {
    // This is value * 100 / 128, rounded by adding half of 256 before the shift: 192 gives 150 and
    // 127 gives 99. 64 bits keep large values from overflowing.
    int64_t hundredths = (static_cast<int64_t>(value_q7) * 200 + 128) >> 8;
    int64_t whole = hundredths / 100;
    int64_t fraction = hundredths % 100;
    int64_t shown_fraction = 0;
    if (decimals == 0) {
        whole += fraction >= 50 ? 1 : 0;
    } else if (decimals == 1) {
        shown_fraction = fraction / 10 + (fraction % 10 > 4 ? 1 : 0);
        // Rounding up nine tenths carries into the whole: 127 is 99 hundredths, shown as 1.0, so
        // it takes form 1 and not 2.
        if (shown_fraction == 10) {
            shown_fraction = 0;
            ++whole;
        }
    } else {
        shown_fraction = fraction;
    }
    if (shown_fraction != 0) return 2;
    return whole == 0 ? 0 : whole == 1 ? 1 : 2;
}

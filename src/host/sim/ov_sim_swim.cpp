// Simulated swim laps for a swim session: one lap per console command.
#include "host/sim/ov_sim_swim.h"

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"
#include "host/sim/ov_sim_user_settings.h"

namespace {

constexpr uint8_t kStroke = 32;

int32_t s_queue;
uint16_t s_laps;
uint32_t s_last_time;

} // namespace

eOvStatus Ov_Swim_SessionStart(int32_t queue) {
    s_queue = queue;
    s_laps = 0;
    s_last_time = Ov_SimClock_GetUtc();
    return kov_ok;
}

eOvStatus Ov_Swim_SessionStop() {
    s_queue = 0;
    return kov_ok;
}

eOvStatus Ov_Swim_Lap(int16_t subtype) {
    // Ov_Swim_SessionStop clears the queue to 0, so a handle of 0 or below means no session, and
    // the lap count and clock stay as they are.
    if (s_queue <= 0) return kov_ok;
    uint8_t pool = 0, unit = 0;
    Ov_UserSettings_GetPoolLength(&pool, &unit);
    uint32_t now = Ov_SimClock_GetUtc();
    uint32_t since = now - s_last_time;
    // Counted before the distance is taken: in a 25-unit pool the first lap reports 25 and the
    // third 75.
    s_laps++;
    sOvSwimLapMsg lap{};
    lap.distance = (uint32_t)s_laps * pool;
    lap.speed = since ? lap.distance / since : 0;
    lap.last_lap_time = s_last_time;
    lap.since_last_lap = (uint16_t)since;
    lap.laps = s_laps;
    lap.stroke = kStroke;
    lap.pool_flag = 1;
    // Moved on only after the message has taken the old value as last_lap_time, and whatever the
    // post then returns.
    s_last_time = now;
    return Ov_SimNotify_ToClient(s_queue, kov_msg_swim_lap, subtype, 0, &lap, sizeof lap);
}

// Activity of the day and activity history offered to apps.
#include "appmgmt/ovpub_activity.h"

#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_activity_history.h"

namespace {

// Forwards the activity calls of apps to the simulated activity and history services, and keeps no
// state of its own. Values of the day pass through unchanged, with the flag handed on as it came.
// The history calls fix the metric number in their names, so an app picks a metric by picking a
// function; minute queries share one helper that caps the count, while day queries go straight to
// the service.
constexpr uint32_t kMinutesMax = 60;
constexpr uint32_t kActivityQueryAnswer = 70;

// Caps the count without an error: a request for 100 records asks the service for 60, one for 20
// asks for 20. The buffer size is passed on unchanged, so checking it against the records is left
// to the service.
eOvStatus prv_minutes(uint32_t metric, uint32_t count, void *buffer, uint32_t size) {
    return Ov_ActivityHistory_GetMinutes(count < kMinutesMax ? count : kMinutesMax, metric, buffer,
                                         size);
}

} // namespace

int32_t Ovpub_Activity_GetDistance(uint32_t flag) {
    return Ov_Activity_GetDistance(flag);
}
int32_t Ovpub_Activity_GetCalories(uint32_t flag) {
    return Ov_Activity_GetCalories(flag);
}
int32_t Ovpub_Activity_GetSteps(uint32_t flag) {
    return Ov_Activity_GetSteps(flag);
}
uint16_t Ovpub_Activity_GetElevationGain(uint32_t flag) {
    return Ov_Activity_GetElevationGain(flag);
}
uint16_t Ovpub_Activity_GetActiveMinutes(uint32_t flag) {
    return Ov_Activity_GetActiveMinutes(flag);
}
uint32_t Ovpub_Activity_QueryHook() {
    return kActivityQueryAnswer;
}
// Drops the remainder instead of rounding: 57 tenths give 5 units, and 9 tenths give 0.
uint16_t Ovpub_Activity_TenthsToUnits(uint16_t tenths) {
    return (uint16_t)(tenths / 10);
}

eOvStatus Ovpub_ActivityHistory_GetMinutes0(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(0, count, buffer, size);
}
eOvStatus Ovpub_ActivityHistory_GetMinutes1(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(1, count, buffer, size);
}
eOvStatus Ovpub_ActivityHistory_GetMinutes2(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(2, count, buffer, size);
}
eOvStatus Ovpub_ActivityHistory_GetMinutes3(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(3, count, buffer, size);
}
eOvStatus Ovpub_ActivityHistory_GetMinutes4(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(4, count, buffer, size);
}
eOvStatus Ovpub_ActivityHistory_GetMinutes5(uint32_t count, void *buffer, uint32_t size) {
    return prv_minutes(5, count, buffer, size);
}
// Unlike the minute calls, the day calls pass the count on without a cap, so out_values must have
// room for the count given.
eOvStatus Ovpub_ActivityHistory_GetDays0(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(0, out_values, count);
}
eOvStatus Ovpub_ActivityHistory_GetDays1(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(1, out_values, count);
}
eOvStatus Ovpub_ActivityHistory_GetDays2(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(2, out_values, count);
}
eOvStatus Ovpub_ActivityHistory_GetDays3(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(3, out_values, count);
}
eOvStatus Ovpub_ActivityHistory_GetDays4(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(4, out_values, count);
}
eOvStatus Ovpub_ActivityHistory_GetDays5(uint32_t *out_values, uint32_t count) {
    return Ov_ActivityHistory_GetDays(5, out_values, count);
}

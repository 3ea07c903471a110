// Simulated daily activity history: six days of made-up values per metric.
#include "host/sim/ov_sim_activity_history.h"

namespace {

struct sSeries {
    uint32_t base;
    uint32_t step;
};

constexpr sSeries kSeries[kOvActivityHistoryMetrics] = {
    {1000, 500}, {1500, 150}, {100000, 50000}, {0, 1000}, {10, 20}, {50, 5},
};

} // namespace

eOvStatus Ov_ActivityHistory_GetDays(uint32_t metric, uint32_t *out_values, uint32_t count) {
    if (!out_values || metric >= kOvActivityHistoryMetrics || count == 0) return kov_invalid_param;
    uint32_t days = count < kOvActivityHistoryDays ? count : kOvActivityHistoryDays;
    for (uint32_t i = 0; i < days; i++)
        out_values[i] = kSeries[metric].base + kSeries[metric].step * i;
    return kov_ok;
}

eOvStatus Ov_ActivityHistory_GetMinutes(uint32_t, uint32_t, void *, uint32_t) {
    return kov_ok;
}

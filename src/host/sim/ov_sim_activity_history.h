// Simulated daily activity history: six days of made-up values per metric.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvActivityHistoryDays = 6;
constexpr uint32_t kOvActivityHistoryMetrics = 6;

// Fills min(count, 6) days with base + step x day for metric 0..5; 1 for a missing array, a
// metric above 5 or a count of 0.
eOvStatus Ov_ActivityHistory_GetDays(uint32_t metric, uint32_t *out_values, uint32_t count);
// There are no minute records on the desktop: 0 and nothing written.
eOvStatus Ov_ActivityHistory_GetMinutes(uint32_t count, uint32_t metric, void *buffer,
                                        uint32_t size);

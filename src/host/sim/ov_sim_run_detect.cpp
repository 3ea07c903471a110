// Simulated run detection: the popup's notices are counted and logged, so that a test can tell
// a recorded run from one that was only offered.
#include "host/sim/ov_sim_run_detect.h"

#include <atomic>

#include "vos/ov_debug_log.h"

namespace {

std::atomic<uint32_t> s_counts[3];

} // namespace

eOvStatus Ov_RunDetect_GetElapsed(uint32_t *) {
    return kov_not_found;
}

eOvStatus Ov_RunDetect_NotifyShown() {
    s_counts[0]++;
    OV_LOGI("RunDetect: the offer to record the run is shown");
    return kov_ok;
}

eOvStatus Ov_RunDetect_NotifyBack() {
    s_counts[1]++;
    OV_LOGI("RunDetect: the offer to record the run was dismissed");
    return kov_ok;
}

eOvStatus Ov_RunDetect_NotifyStart() {
    s_counts[2]++;
    OV_LOGI("RunDetect: the run is recorded");
    return kov_ok;
}

void Ov_RunDetect_GetCounts(uint32_t out[3]) {
    for (int i = 0; i < 3; i++) out[i] = s_counts[i].load();
}

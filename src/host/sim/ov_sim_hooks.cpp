// The ways up from the simulated device services to the system services above them.
#include "host/sim/ov_sim_hooks.h"

#include <atomic>

namespace {

// Registered once at start-up, read from the control server's and the console's threads.
std::atomic<tOvSimGoalsProgressHook> s_goals_progress{nullptr};
std::atomic<tOvSimFixStatusHook> s_fix_status{nullptr};

} // namespace

void Ov_SimHooks_SetGoals(tOvSimGoalsProgressHook progress) {
    s_goals_progress.store(progress);
}

void Ov_SimHooks_SetLocation(tOvSimFixStatusHook set_fix_status) {
    s_fix_status.store(set_fix_status);
}

void Ov_SimHooks_GoalsUpdateProgress(uint32_t goal_index) {
    tOvSimGoalsProgressHook hook = s_goals_progress.load();
    if (hook) hook(goal_index);
}

void Ov_SimHooks_LocationSetFixStatus(uint8_t status) {
    tOvSimFixStatusHook hook = s_fix_status.load();
    if (hook) hook(status);
}

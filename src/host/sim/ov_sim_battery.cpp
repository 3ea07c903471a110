// Simulated battery gauge: a level in percent and the queues subscribed to it.
#include "host/sim/ov_sim_battery.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"

namespace {

constexpr uint8_t kMaxLevel = 100;

uint8_t s_level = 50;
// Subscribers come and go on the apps' threads while the control server posts levels: the
// lock keeps the list whole; posts go out after it is released.
std::mutex s_lock;
std::vector<int32_t> s_subscribers;

void prv_post_level(int32_t queue, uint8_t level) {
    uint16_t payload = level;
    Ov_SimNotify_ToClient(queue, kov_msg_battery, 0, Ov_SimClock_GetMs(), &payload, sizeof payload);
}

} // namespace

uint8_t Ov_Battery_GetLevel() {
    return s_level;
}

eOvStatus Ov_Battery_RegisterClient(int32_t queue) {
    if (queue <= 0) return kov_invalid_param;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (std::find(s_subscribers.begin(), s_subscribers.end(), queue) == s_subscribers.end())
            s_subscribers.push_back(queue);
    }
    prv_post_level(queue, s_level);
    return kov_ok;
}

eOvStatus Ov_Battery_UnregisterClient(int32_t queue) {
    if (queue <= 0) return kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = std::find(s_subscribers.begin(), s_subscribers.end(), queue);
    if (it == s_subscribers.end()) return kov_not_found;
    s_subscribers.erase(it);
    return kov_ok;
}

eOvStatus Ov_Battery_SetLevel(uint32_t level) {
    uint8_t low = (uint8_t)level;
    if (low > kMaxLevel) return kov_invalid_param;
    std::vector<int32_t> subscribers;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_level = low;
        subscribers = s_subscribers;
    }
    for (int32_t queue : subscribers) prv_post_level(queue, low);
    return kov_ok;
}

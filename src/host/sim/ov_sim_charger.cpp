// Simulated charger: connection state, power-good flag and subscribers by event flags.
#include "host/sim/ov_sim_charger.h"

#include <mutex>
#include <vector>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"

namespace {

// Keeps the charger state and tells subscribed queues when it is set. The messages carry no state,
// so a receiver has to ask for it. Registering and setting the state both copy what they need
// under s_lock and send through prv_tell once it is released.
struct sSubscriber {
    int32_t queue;
    int32_t id;
    uint32_t flags;
};

uint32_t s_state = kov_charger_disconnected;
uint8_t s_power_good;
// Subscribers change on the apps' threads while the control server announces changes.
std::mutex s_lock;
std::vector<sSubscriber> s_subscribers;
int32_t s_next_id = 1;

// Flags of 3 send subtype 1 and then subtype 0; flags of 4, 8 or 12 pass registration but send
// nothing here.
void prv_tell(const sSubscriber &subscriber) {
    if (subscriber.flags & kOvChargerEventSubtype1)
        Ov_SimNotify_ToClient(subscriber.queue, kov_msg_charger, 1, Ov_SimClock_GetMs(), nullptr,
                              0);
    if (subscriber.flags & kOvChargerEventSubtype0)
        Ov_SimNotify_ToClient(subscriber.queue, kov_msg_charger, 0, Ov_SimClock_GetMs(), nullptr,
                              0);
}

} // namespace

eOvStatus Ov_Charger_GetState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    *out_state = s_state;
    return kov_ok;
}

bool Ov_Charger_IsCharging() {
    return s_state == kov_charger_charging || s_state == kov_charger_charging_too;
}

uint8_t Ov_Charger_IsPowerGood() {
    return s_power_good;
}

int32_t Ov_Charger_RegisterClient(int32_t queue, uint32_t event_flags) {
    if (queue <= 0 || event_flags > kOvChargerEventMax) return kOvChargerBadClient;
    sSubscriber subscriber{};
    {
        std::lock_guard<std::mutex> hold(s_lock);
        bool known = false;
        for (const auto &s : s_subscribers) {
            if (s.queue == queue) {
                subscriber = s;
                known = true;
                break;
            }
        }
        if (!known) {
            subscriber = {queue, s_next_id++, event_flags};
            s_subscribers.push_back(subscriber);
        }
    }
    // Works on the copy, so s_lock is not held during delivery. For a known queue the copy has the
    // stored flags, not the ones passed in.
    prv_tell(subscriber);
    return subscriber.id;
}

eOvStatus Ov_Charger_UnregisterClient(int32_t id) {
    if (id <= 0) return kov_invalid_param;
    std::lock_guard<std::mutex> hold(s_lock);
    for (auto it = s_subscribers.begin(); it != s_subscribers.end(); ++it) {
        if (it->id == id) {
            // Erasing invalidates the iterator, so the loop has to end here.
            s_subscribers.erase(it);
            return kov_ok;
        }
    }
    return kov_not_found;
}

eOvStatus Ov_Charger_SetState(uint32_t state, uint8_t power_good) {
    std::vector<sSubscriber> subscribers;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_state = state;
        s_power_good = power_good;
        // Copied after the state is stored and before anything is sent. A subscriber removed after
        // this point can still get this one round of messages.
        subscribers = s_subscribers;
    }
    for (const auto &subscriber : subscribers) prv_tell(subscriber);
    return kov_ok;
}

// Activity goals: the five daily goals with their progress from the activity counters, kept in
// store 112, and the goal-met messages to the subscribed queues.
#include "services/ovsys_goals.h"

#include <cstring>

#include "host/ov_kv.h"
#include "host/sim/ov_sim_activity.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

// Turns activity counters into percentages and moves each goal through off, active, met and
// celebrated, all under one recursive lock. Ovsys_Goals_Init has to come first, because it creates
// the lock, opens the store and fills in the goals. Counter updates then run through prv_counter
// and prv_apply, and only Ovsys_Goals_UpdateProgress and Ovsys_Goals_CelebrateMet send messages;
// the other routes change state silently. Clients sit in a fixed array whose records are tied to a
// message channel and a handle, and closing the channel is what frees a record.
constexpr uint32_t kSaveAssertType = 34;
constexpr uint32_t kAdjusted = 1;
constexpr uint8_t kFullProgress = 100;
constexpr uint16_t kQuotaApp = 1;
constexpr uint16_t kQuotaSystem = 8;
constexpr int16_t kGoalMetSubtype = 0;

// Default targets: steps, calories, distance (mm, by the measurement setting), elevation
// (tenths of floors as the counter counts them) and active minutes.
constexpr uint32_t kDefaultSteps = 10000;
constexpr uint32_t kDefaultCalories = 20000;
constexpr uint32_t kDefaultDistanceUs = 8045000;     // 5 miles
constexpr uint32_t kDefaultDistanceMetric = 5000000; // 5 km
constexpr uint32_t kDefaultElevation = 100;
constexpr uint32_t kDefaultActiveMinutes = 60;

// Only target and an on/off form of state are stored. Progress lives in memory and is worked out
// again from the counters after a start.
struct sOvGoalState {
    uint32_t state;
    uint32_t target;
    uint8_t progress;
};

// A record is free when both channel and handle are 0. Its address serves as the channel's
// callback data and as the handle's resource, so records must stay in place.
struct sOvGoalsClient {
    uint32_t mask;
    int32_t channel;
    int32_t handle;
};

sOvGoalState s_goals[kOvGoalCount];
sOvGoalsClient s_clients[kOvGoalsClientCount];
sOvHandleTable s_table; // its recursive lock guards the goals and the clients
sOvHandleSlot s_slots[kOvGoalsClientCount];
// 0 until the store is first opened, which lets a repeated init close the old handle before
// opening again.
int32_t s_store;

void prv_lock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&s_table.mutex, kOvVosWaitForever) == kov_ok);
}

void prv_unlock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(&s_table.mutex) == kov_ok);
}

// The activity counter of a goal, read outside the lock. Calories, elevation and active
// minutes count in 16 bits.
uint32_t prv_counter(uint32_t goal) {
    switch (goal) {
    case kOvGoalSteps:
        return (uint32_t)Ov_Activity_GetSteps(kAdjusted);
    case kOvGoalCalories:
        // The cast keeps the value within 0 to 65535, so a larger target for one of the 16-bit
        // goals is never reached.
        return (uint16_t)Ov_Activity_GetGoalCalories(kAdjusted);
    case kOvGoalDistance:
        return (uint32_t)Ov_Activity_GetDistance(kAdjusted);
    case kOvGoalElevation:
        return (uint16_t)Ov_Activity_GetElevationGain(kAdjusted);
    case kOvGoalActiveMinutes:
        return (uint16_t)Ov_Activity_GetActiveMinutes(kAdjusted);
    default:
        return 0;
    }
}

// A met or celebrated goal keeps its progress until it is reset. The product is taken in 64
// bits so that a large target cannot wrap it into a wrong percentage.
void prv_apply(uint32_t goal, uint32_t value) {
    sOvGoalState &g = s_goals[goal];
    // Goals that are off pass too: their progress follows the counter, but they never become met.
    if (g.state != kOvGoalOff && g.state != kOvGoalActive) return;
    // The division rounds down, so 7500 of 10000 steps gives 75 and 9999 gives 99; 100 appears
    // only once the target is reached. A target of 0 takes the other branch, which avoids dividing
    // by zero and gives 100. In 32 bits the product would wrap from a value of 42949673 on.
    if (value < g.target) {
        g.progress = (uint8_t)((uint64_t)value * kFullProgress / g.target);
    } else {
        g.progress = kFullProgress;
        if (g.state == kOvGoalActive) g.state = kOvGoalMet;
    }
}

// Both callers hold the lock, which keeps the client records from changing during the loop. A
// client with mask 0x03 gets payload 0x02 when the met bits are 0x06, and a client sharing no bit
// gets no message.
void prv_send_met(uint32_t met_bits) {
    for (const sOvGoalsClient &client : s_clients) {
        if (client.channel == 0 || client.handle == 0 || !(client.mask & met_bits)) continue;
        uint32_t payload = client.mask & met_bits;
        Ov_Vos_MsgChannelSend(client.channel, kov_msg_goal_met, kGoalMetSubtype, Ov_Vos_TimeGetMs(),
                              &payload, sizeof payload);
    }
}

void prv_update_all() {
    // While the tracker is not ready or not tracking, states and progress stay as they were
    // instead of being computed from unusable counters.
    if (!Ov_Activity_IsReady() || !Ov_Activity_IsTracking()) return;
    for (uint32_t goal = 0; goal < kOvGoalCount; goal++) {
        uint32_t value = prv_counter(goal);
        // The lock is taken per goal, after its counter is read, so other callers can get in
        // between goals unless the caller already holds it.
        prv_lock();
        prv_apply(goal, value);
        prv_unlock();
    }
}

// Leaves progress alone and takes no lock, so the caller must hold it. Mask 0x05 copies goals 0
// and 2 only.
void prv_assign(const OvGoalRecord *record, uint32_t mask) {
    for (uint32_t goal = 0; goal < kOvGoalCount; goal++) {
        if (!(mask & (1u << goal))) continue;
        s_goals[goal].target = record->goals[goal].target;
        s_goals[goal].state = record->goals[goal].state;
    }
}

void prv_set_goals(const OvGoalRecord *record, uint32_t mask) {
    Ov_Activity_GoalsChangeBegin();
    // Held across the assignment, the update and the sweep, so no other thread can find a goal in
    // the met state halfway and announce it. prv_update_all locks again inside, which works only
    // because the lock is recursive.
    prv_lock();
    prv_assign(record, mask);
    prv_update_all();
    // Goals met by setting them are not celebrated again.
    for (sOvGoalState &g : s_goals) {
        if (g.state == kOvGoalMet) g.state = kOvGoalCelebrated;
    }
    prv_unlock();
    Ov_Activity_GoalsChangeEnd();
}

// Runs when a client's channel closes. The handle is deleted before the record is cleared because
// its number is read from the record. It is still 0 when registration closes the channel after
// failing to create a handle, hence the test.
uint32_t prv_client_closed(void *user_data) {
    sOvGoalsClient *client = (sOvGoalsClient *)user_data;
    prv_lock();
    if (client->handle > 0)
        Ov_Handle_Delete(&s_table, client->handle, Ov_Handle_GetOwner(&s_table, client->handle));
    *client = sOvGoalsClient{};
    prv_unlock();
    return kov_ok;
}

// Nothing to release: the resource is a static record, and prv_client_closed clears it.
uint32_t prv_handle_deleted(void *) {
    return kov_ok;
}

// Callers hold the lock while they use the result, so the record cannot be cleared and given to
// another client meanwhile.
sOvGoalsClient *prv_resolve(int32_t handle) {
    return (sOvGoalsClient *)Ov_Handle_GetResource(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                                   kOvGoalsHandleType);
}

bool prv_mask_valid(uint32_t mask) {
    return mask >= 1 && mask <= kOvGoalMaskAll;
}

uint32_t prv_default_distance() {
    uint32_t measurement = 0;
    if (OvSystemSettings_Get(kov_system_setting_measurementType, &measurement,
                             sizeof measurement) != kov_ok)
        return 0;
    return measurement == 0 ? kDefaultDistanceUs : kDefaultDistanceMetric;
}

// The stored form keeps only whether each goal is on: 0 or 1.
bool prv_states_stored(const OvGoalRecord *record) {
    for (const auto &goal : record->goals) {
        if (goal.state > kOvGoalActive) return false;
    }
    return true;
}

} // namespace

void Ovsys_Goals_Init() {
    // The table is created once even if init runs again, and it must exist before the first
    // prv_lock because it contains the mutex.
    if (!s_table.initialised)
        OV_ASSERT_FATAL(Ov_Handle_Init(&s_table, s_slots, kOvGoalsClientCount, kQuotaApp,
                                       kQuotaSystem, 0, "Goals") == kov_ok);
    if (s_store != 0) Ov_Kv_Close(s_store);
    OV_ASSERT_FATAL(Ov_Kv_Open(kOvKvSystemStore, &s_store) == kov_ok);
    OvGoalRecord record = {};
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvGoalsKey, sizeof record, &length, &record);
    // All three tests are needed: a short read can still report success, and a full-length record
    // can hold a state that saving never produces.
    bool whole = status == kov_ok && length == sizeof record && prv_states_stored(&record);
    if (!whole) {
        // A record that cannot be used (over-long, cut short, unreadable, or holding a state
        // that is never stored) would stop every start if it were fatal: the goals start again
        // from their defaults, which replace it, and the log says what was lost.
        if (status != kov_kv_key_not_found) {
            OV_LOGW("System store %d: the activity goals' record (key %u) is damaged (status %u, "
                    "%u bytes); the five goals are reset to their default targets",
                    (int)kOvKvSystemStore, (unsigned)kOvGoalsKey, (unsigned)status,
                    (unsigned)length);
        }
        record = {{{kDefaultSteps, kOvGoalOff},
                   {kDefaultCalories, kOvGoalOff},
                   {prv_default_distance(), kOvGoalOff},
                   {kDefaultElevation, kOvGoalOff},
                   {kDefaultActiveMinutes, kOvGoalOff}}};
    }
    prv_lock();
    prv_assign(&record, kOvGoalMaskAll);
    prv_unlock();
    if (!whole) Ovsys_Goals_SaveToFlash();
    // A stored active goal whose counter is already there is met again, silently: the next
    // counter change announces it.
    Ovsys_Goals_UpdateAll();
}

void Ovsys_Goals_SetGoals(const OvGoalRecord *record, uint32_t mask) {
    if (!record) return;
    prv_set_goals(record, mask);
    Ovsys_Goals_SaveToFlash();
}

void Ovsys_Goals_SaveToFlash() {
    OvGoalRecord record;
    // The goals are copied under the lock and the store is accessed after its release, so slow
    // storage does not hold up other callers.
    prv_lock();
    for (uint32_t goal = 0; goal < kOvGoalCount; goal++) {
        record.goals[goal].target = s_goals[goal].target;
        // Met and celebrated are both stored as 1, so such a goal comes back as active after a
        // restart.
        record.goals[goal].state = s_goals[goal].state == kOvGoalOff ? 0 : 1;
    }
    prv_unlock();
    OvGoalRecord stored = {};
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(s_store, kOvGoalsKey, sizeof stored, &length, &stored);
    // Skipping an identical record spares the flash a write. Comparing raw bytes is sound because
    // the record is ten 32-bit words without padding.
    if (status == kov_ok && length == sizeof stored && memcmp(&stored, &record, sizeof record) == 0)
        return;
    uint32_t res = Ov_Kv_Write(s_store, kOvGoalsKey, sizeof record, &record);
    if (res != kov_ok)
        ASSERT_Log(kSaveAssertType, OV_HERE(), __FILE__, __LINE__, "Ovsys_Goals_SaveToFlash",
                   "res == kov_ok");
}

void Ovsys_Goals_UpdateProgress(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return;
    uint32_t value = prv_counter(goal_index);
    prv_lock();
    prv_apply(goal_index, value);
    // Also a goal that an earlier silent update made met is announced now.
    if (s_goals[goal_index].state == kOvGoalMet) {
        // The state changes before the lock is released, so a second caller finds the goal
        // celebrated and does not announce it again.
        s_goals[goal_index].state = kOvGoalCelebrated;
        prv_send_met(1u << goal_index);
    }
    prv_unlock();
}

void Ovsys_Goals_UpdateAll() {
    prv_update_all();
}

void Ovsys_Goals_CelebrateMet() {
    prv_update_all();
    prv_lock();
    // Collects the goals so that each client gets one message for them all: goals 0 and 3 give
    // 0x09.
    uint32_t turned = 0;
    for (uint32_t goal = 0; goal < kOvGoalCount; goal++) {
        if (s_goals[goal].state != kOvGoalMet) continue;
        s_goals[goal].state = kOvGoalCelebrated;
        turned |= 1u << goal;
    }
    if (turned) prv_send_met(turned);
    prv_unlock();
}

void Ovsys_Goals_ResetProgress() {
    prv_lock();
    // Celebrated goals return to active and can be announced again. Nothing is saved, since the
    // stored form is 1 before and after.
    for (sOvGoalState &g : s_goals) {
        if (g.state == kOvGoalOff) continue;
        g.state = kOvGoalActive;
        g.progress = 0;
    }
    prv_unlock();
}

uint32_t Ovsys_Goals_GetState(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 0;
    // Each getter locks separately, so state, target and progress from three calls may belong to
    // different moments.
    prv_lock();
    uint32_t value = s_goals[goal_index].state;
    prv_unlock();
    return value;
}

uint32_t Ovsys_Goals_GetTarget(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 0;
    prv_lock();
    uint32_t value = s_goals[goal_index].target;
    prv_unlock();
    return value;
}

uint32_t Ovsys_Goals_GetProgress(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return 0;
    prv_lock();
    uint32_t value = s_goals[goal_index].progress;
    prv_unlock();
    return value;
}

uint32_t Ovsys_Goals_GetPrimaryGoal() {
    prv_lock();
    uint32_t primary = 0;
    // Counts down from 4 to 0, so the last assignment wins: with goals 1 and 3 on, primary is 3
    // and then 1. Decrementing inside the test keeps the unsigned index from wrapping in the body.
    for (uint32_t goal = kOvGoalCount; goal-- > 0;) {
        if (s_goals[goal].state != kOvGoalOff) primary = goal;
    }
    prv_unlock();
    return primary;
}

// A chosen goal that was already celebrated becomes active again, so the next update at or above
// its target announces it once more.
uint32_t Ovsys_Goals_SetPrimaryGoal(uint32_t goal_index) {
    if (goal_index >= kOvGoalCount) return kov_invalid_param;
    prv_lock();
    for (uint32_t goal = 0; goal < kOvGoalCount; goal++)
        s_goals[goal].state = goal == goal_index ? kOvGoalActive : kOvGoalOff;
    prv_unlock();
    Ovsys_Goals_SaveToFlash();
    return kov_ok;
}

uint32_t Ovsys_Goals_RegisterClient(uint32_t queue, uint32_t mask) {
    if (!prv_mask_valid(mask) || !Ov_Vos_MsgQueueIsValid(queue)) return kOvGoalsRegisterRefused;
    prv_lock();
    sOvGoalsClient *client = nullptr;
    // The search and the filling of the record share one lock, so two registrations cannot take
    // the same record.
    for (sOvGoalsClient &candidate : s_clients) {
        if (candidate.handle == 0 && candidate.channel == 0) {
            client = &candidate;
            break;
        }
    }
    uint32_t result = 0;
    if (client) {
        int32_t channel = Ov_Vos_MsgChannelOpen(queue, kov_msg_goal_met, prv_client_closed, client);
        if (channel > 0) {
            tOvHandle handle = Ov_Handle_Create(&s_table, client, Ov_Vos_ProcessGetCurrentId(),
                                                kOvGoalsHandleType, 0, prv_handle_deleted);
            if (handle > 0) {
                // The record is filled only once both channel and handle exist, so a failure
                // leaves it free and the result 0.
                client->mask = mask;
                client->channel = channel;
                client->handle = handle;
                result = (uint32_t)handle;
            } else {
                OV_ASSERT_FATAL(Ov_Vos_MsgChannelClose(channel) == kov_ok);
            }
        }
    }
    prv_unlock();
    return result;
}

eOvStatus Ovsys_Goals_SetClientMask(int32_t handle, uint32_t mask) {
    if (!prv_mask_valid(mask)) return kov_invalid_param;
    prv_lock();
    sOvGoalsClient *client = prv_resolve(handle);
    if (client) client->mask = mask;
    prv_unlock();
    // After the unlock the pointer is only tested for null and no longer followed, as the record
    // may already belong to someone else.
    return client ? kov_ok : kov_invalid_handle;
}

eOvStatus Ovsys_Goals_UnregisterClient(int32_t handle) {
    prv_lock();
    sOvGoalsClient *client = prv_resolve(handle);
    int32_t channel = client ? client->channel : 0;
    // Only the channel is closed here; deleting the handle and clearing the record are left to
    // prv_client_closed.
    if (channel > 0) Ov_Vos_MsgChannelClose(channel);
    prv_unlock();
    return client ? kov_ok : kov_invalid_handle;
}

bool Ovsys_Goals_IsValidClient(int32_t handle, bool check) {
    return !check || Ov_Handle_Validate(&s_table, handle, Ov_Vos_ProcessGetCurrentId(),
                                        kOvGoalsHandleType) == kov_ok;
}

// Activity goals on a real store 112 and the simulated activity counters, which reach the goals
// through the hook the start-up registers: defaults, progress, met and celebrated goals, and the
// goal-met messages to the clients.
#include <cstring>
#include <vector>

#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_hooks.h"
#include "services/ovsys_goals.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "svc_test_support.h"

using svctest::Msg;
using svctest::Queue;

namespace {

struct GoalsEnvironment : ::testing::Environment {
    // The settings come up before the goals because the default distance target depends on the
    // measurement setting. The hook is connected last, so counter changes reach goals that are
    // already initialised.
    void SetUp() override {
        Ov_SettingsMgr_Init();
        Ovsys_Goals_Init();
        Ov_SimHooks_SetGoals(Ovsys_Goals_UpdateProgress);
    }
};
// The environment has to be registered before main runs the tests, hence a static initialiser.
// GoogleTest deletes the object itself.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new GoalsEnvironment) != nullptr;

OvGoalRecord stored_goals(uint16_t *out_length) {
    int32_t store = 0;
    EXPECT_EQ(Ov_Kv_Open(112, &store), 0u);
    OvGoalRecord record = {};
    *out_length = 0;
    // The result of the read is not checked here. The record starts zeroed and the length at 0, so
    // callers compare the length with 40 before they rely on the contents.
    Ov_Kv_Read(store, kOvGoalsKey, sizeof record, out_length, &record);
    Ov_Kv_Close(store);
    return record;
}

// Only the steps goal, active, with that target; every counter at 0 first.
void steps_goal(uint32_t target) {
    // With the hook detached, clearing the counters does not run the goals left over from an
    // earlier test. It is connected again before the new goals are set, so later counter changes
    // count.
    Ov_SimHooks_SetGoals(nullptr);
    Ov_Activity_SetLocalSteps(0);
    Ov_Activity_SetLocalDistance(0);
    Ov_Activity_SetAdjustedDistance(0);
    Ov_SimHooks_SetGoals(Ovsys_Goals_UpdateProgress);
    // The four {1, 0} entries are goals that are off. The full mask below makes them replace
    // whatever an earlier test had set, so only steps can be met.
    OvGoalRecord record = {{{target, kOvGoalActive}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}};
    Ovsys_Goals_SetGoals(&record, kOvGoalMaskAll);
}

// Each message carries a bit mask of goals, with bit n standing for goal n. Draining means a later
// call sees only newer messages.
std::vector<uint32_t> met_payloads(Queue &queue) {
    std::vector<uint32_t> payloads;
    for (const Msg &m : queue.drain()) {
        EXPECT_EQ(m.type, kov_msg_goal_met);
        EXPECT_EQ(m.subtype, 0);
        payloads.push_back(m.word());
    }
    return payloads;
}

} // namespace

TEST(Goals, AFreshStoreGetsTheDefaultsWithTheDistanceOfTheMeasurementUnits) {
    struct Case {
        uint32_t measurement;
        uint32_t distance;
    };
    for (const Case &c : {Case{1, 5000000}, Case{0, 8045000}}) {
        SCOPED_TRACE(c.measurement);
        ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_measurementType, &c.measurement, 4),
                  kov_ok);
        int32_t store = 0;
        ASSERT_EQ(Ov_Kv_Open(112, &store), 0u);
        // Ovsys_Goals_Init writes defaults only when it finds no record. Without the delete, the
        // second case would find the 5000000 stored by the first instead of getting 8045000.
        Ov_Kv_Delete(store, kOvGoalsKey);
        Ov_Kv_Close(store);

        Ovsys_Goals_Init();
        // Listed in goal index order, with the distance at index 2.
        const uint32_t targets[] = {10000, 20000, c.distance, 100, 60};
        for (uint32_t goal = 0; goal < kOvGoalCount; goal++) {
            EXPECT_EQ(Ovsys_Goals_GetTarget(goal), targets[goal]);
            EXPECT_EQ(Ovsys_Goals_GetState(goal), kOvGoalOff);
        }
        uint16_t length = 0;
        OvGoalRecord stored = stored_goals(&length);
        // Five goals, each a 32-bit target and a 32-bit state: 5 * 8 = 40 bytes.
        EXPECT_EQ(length, 40);
        EXPECT_EQ(stored.goals[2].target, c.distance);
        EXPECT_EQ(stored.goals[0].state, 0u);
    }
    // The getters answer 0 for an index past the last goal, here 5 and 9, rather than failing.
    EXPECT_EQ(Ovsys_Goals_GetTarget(5), 0u);
    EXPECT_EQ(Ovsys_Goals_GetState(5), 0u);
    EXPECT_EQ(Ovsys_Goals_GetProgress(9), 0u);
}

TEST(Goals, ProgressFollowsTheCounterAndAGoalIsAnnouncedOnceWhenMet) {
    Queue steps_client, distance_client;
    uint32_t steps = Ovsys_Goals_RegisterClient(steps_client.handle(), 1u << kOvGoalSteps);
    // This client asks for distance only, so it must stay silent while the steps goal is met.
    uint32_t distance = Ovsys_Goals_RegisterClient(distance_client.handle(), 1u << kOvGoalDistance);
    // The handle is compared as signed so that neither 0, the answer when there is no room, nor a
    // negative value passes for a handle.
    ASSERT_GT((int32_t)steps, 0);
    ASSERT_GT((int32_t)distance, 0);
    steps_goal(1000);
    struct Step {
        int32_t steps;
        uint32_t progress;
        uint32_t state;
        size_t messages;
    };
    // Percentages are cut, not rounded: 999 of 1000 gives 99, so 100 appears only when the target
    // is reached. 2500 steps would be 250 percent but are capped at 100. The last row drops the
    // counter to 10, and the celebrated goal keeps its 100 and sends nothing more.
    const Step walk[] = {
        {0, 0, kOvGoalActive, 0},          {250, 25, kOvGoalActive, 0},
        {999, 99, kOvGoalActive, 0},       {1000, 100, kOvGoalCelebrated, 1},
        {2500, 100, kOvGoalCelebrated, 0}, {10, 100, kOvGoalCelebrated, 0},
    };
    for (const Step &step : walk) {
        SCOPED_TRACE(step.steps);
        // Setting the counter calls the goals through the hook, so progress, state and message can
        // be checked straight away without serving a queue.
        Ov_Activity_SetLocalSteps(step.steps);
        EXPECT_EQ(Ovsys_Goals_GetProgress(kOvGoalSteps), step.progress);
        EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), step.state);
        std::vector<uint32_t> payloads = met_payloads(steps_client);
        ASSERT_EQ(payloads.size(), step.messages);
        if (step.messages) {
            EXPECT_EQ(payloads[0], 1u << kOvGoalSteps);
        }
    }
    EXPECT_TRUE(distance_client.drain().empty());
    EXPECT_EQ(Ovsys_Goals_UnregisterClient((int32_t)steps), kov_ok);
    EXPECT_EQ(Ovsys_Goals_UnregisterClient((int32_t)distance), kov_ok);
    // The handle died with the first call, so using it again is refused.
    EXPECT_EQ(Ovsys_Goals_UnregisterClient((int32_t)steps), kov_invalid_handle);
}

TEST(Goals, OffGoalsShowProgressButAreNeverMetAndLargeTargetsStayExact) {
    Queue client;
    uint32_t handle = Ovsys_Goals_RegisterClient(client.handle(), kOvGoalMaskAll);
    ASSERT_GT((int32_t)handle, 0);
    steps_goal(1000);
    // The distance goal is off; a target far above 2^32 / 100 still gives the right percentage.
    OvGoalRecord record = {};
    record.goals[kOvGoalDistance] = {100000000, kOvGoalOff};
    // The mask limits the change to distance; the zeroed entries for the other goals in the record
    // are ignored and the steps goal stays as set.
    Ovsys_Goals_SetGoals(&record, 1u << kOvGoalDistance);
    // 60000000 * 100 is 6000000000, more than 32 bits can hold, so a 32-bit product would wrap and
    // not give 60.
    Ov_Activity_SetAdjustedDistance(60000000);
    EXPECT_EQ(Ovsys_Goals_GetProgress(kOvGoalDistance), 60u);
    Ov_Activity_SetAdjustedDistance(150000000);
    EXPECT_EQ(Ovsys_Goals_GetProgress(kOvGoalDistance), 100u);
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalDistance), kOvGoalOff);
    EXPECT_TRUE(client.drain().empty());

    // A target of 0 is reached at once; setting it celebrates it without a message.
    record.goals[kOvGoalElevation] = {0, kOvGoalActive};
    Ovsys_Goals_SetGoals(&record, 1u << kOvGoalElevation);
    EXPECT_EQ(Ovsys_Goals_GetProgress(kOvGoalElevation), 100u);
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalElevation), kOvGoalCelebrated);
    EXPECT_TRUE(client.drain().empty());
    Ovsys_Goals_UnregisterClient((int32_t)handle);
}

TEST(Goals, SilentlyMetGoalsAreCelebratedOnRequest) {
    Queue all_client, calories_client;
    uint32_t all = Ovsys_Goals_RegisterClient(all_client.handle(), kOvGoalMaskAll);
    uint32_t calories = Ovsys_Goals_RegisterClient(calories_client.handle(), 1u << kOvGoalCalories);
    steps_goal(500);
    // Detached, the hook cannot report the move past 500, so the goal is still active when
    // UpdateAll reads the counter. UpdateAll marks it met but sends no message, which leaves a
    // goal for CelebrateMet to announce.
    Ov_SimHooks_SetGoals(nullptr);
    Ov_Activity_SetLocalSteps(800);
    Ov_SimHooks_SetGoals(Ovsys_Goals_UpdateProgress);
    Ovsys_Goals_UpdateAll();
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), kOvGoalMet);
    EXPECT_TRUE(all_client.drain().empty());

    Ovsys_Goals_CelebrateMet();
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), kOvGoalCelebrated);
    EXPECT_EQ(met_payloads(all_client), (std::vector<uint32_t>{1u << kOvGoalSteps}));
    EXPECT_TRUE(calories_client.drain().empty());
    // The goal has moved from met to celebrated, so a second call finds nothing to announce.
    Ovsys_Goals_CelebrateMet();
    EXPECT_TRUE(all_client.drain().empty());

    // Reset makes every goal that is not off active again from 0.
    Ovsys_Goals_ResetProgress();
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), kOvGoalActive);
    // The step counter still stands at 800; progress reads 0 because no update has run since the
    // reset.
    EXPECT_EQ(Ovsys_Goals_GetProgress(kOvGoalSteps), 0u);
    EXPECT_EQ(Ovsys_Goals_GetState(kOvGoalCalories), kOvGoalOff);
    Ovsys_Goals_UnregisterClient((int32_t)all);
    Ovsys_Goals_UnregisterClient((int32_t)calories);
}

TEST(Goals, ClientRegistrationChecksMaskQueueAndRoom) {
    Queue queue;
    EXPECT_EQ(Ovsys_Goals_RegisterClient(queue.handle(), 0), kOvGoalsRegisterRefused);
    // The five goals use bits 0 to 4, so the largest valid mask is 31 and 32 names no goal.
    EXPECT_EQ(Ovsys_Goals_RegisterClient(queue.handle(), 32), kOvGoalsRegisterRefused);
    EXPECT_EQ(Ovsys_Goals_RegisterClient(0, 1), kOvGoalsRegisterRefused);
    std::vector<uint32_t> handles;
    // The same queue may register repeatedly, each time with its own handle. Eight registrations
    // fill the table only because the earlier tests removed their clients.
    for (int i = 0; i < 8; i++) {
        uint32_t handle = Ovsys_Goals_RegisterClient(queue.handle(), 1);
        ASSERT_GT((int32_t)handle, 0);
        handles.push_back(handle);
    }
    // A full table answers 0, while bad arguments answer kOvGoalsRegisterRefused.
    EXPECT_EQ(Ovsys_Goals_RegisterClient(queue.handle(), 1), 0u);
    // 40 is 32 + 8: one bit outside the valid range refuses the whole mask, even with a valid bit
    // beside it.
    EXPECT_EQ(Ovsys_Goals_SetClientMask((int32_t)handles[0], 40), kov_invalid_param);
    EXPECT_EQ(Ovsys_Goals_SetClientMask((int32_t)handles[0], 4), kov_ok);
    EXPECT_EQ(Ovsys_Goals_SetClientMask(12345, 4), kov_invalid_handle);
    EXPECT_TRUE(Ovsys_Goals_IsValidClient((int32_t)handles[0], true));
    // With false as the second argument even an unknown handle is accepted, while with true a
    // removed one is not.
    EXPECT_TRUE(Ovsys_Goals_IsValidClient(12345, false));
    for (uint32_t handle : handles)
        EXPECT_EQ(Ovsys_Goals_UnregisterClient((int32_t)handle), kov_ok);
    EXPECT_FALSE(Ovsys_Goals_IsValidClient((int32_t)handles[0], true));

    // A client whose queue goes away frees its record.
    for (int i = 0; i < 8; i++) {
        // Destroyed at the end of each pass without being unregistered. If the records stayed
        // taken, these eight would fill the table and the registration after the loop would get 0.
        Queue gone;
        ASSERT_GT((int32_t)Ovsys_Goals_RegisterClient(gone.handle(), 1), 0);
    }
    uint32_t handle = Ovsys_Goals_RegisterClient(queue.handle(), 1);
    EXPECT_GT((int32_t)handle, 0);
    Ovsys_Goals_UnregisterClient((int32_t)handle);
}

TEST(Goals, PrimaryGoalAndTheStoredStates) {
    steps_goal(100000);
    EXPECT_EQ(Ovsys_Goals_SetPrimaryGoal(5), kov_invalid_param);
    // Choosing a primary goal switches it on and turns the goals before it off.
    EXPECT_EQ(Ovsys_Goals_SetPrimaryGoal(kOvGoalActiveMinutes), kov_ok);
    EXPECT_EQ(Ovsys_Goals_GetPrimaryGoal(), kOvGoalActiveMinutes);
    for (uint32_t goal = 0; goal < kOvGoalActiveMinutes; goal++)
        EXPECT_EQ(Ovsys_Goals_GetState(goal), kOvGoalOff);
    EXPECT_EQ(Ovsys_Goals_GetTarget(kOvGoalSteps), 100000u); // targets stay

    // A celebrated goal is stored as 1, an off goal as 0.
    OvGoalRecord record = {};
    record.goals[kOvGoalSteps] = {0, kOvGoalActive};
    Ovsys_Goals_SetGoals(&record, 1u << kOvGoalSteps);
    ASSERT_EQ(Ovsys_Goals_GetState(kOvGoalSteps), kOvGoalCelebrated);
    // Active minutes is still on, as its stored state below shows, yet steps is now primary: the
    // answer follows the goals' states, not the last SetPrimaryGoal call.
    EXPECT_EQ(Ovsys_Goals_GetPrimaryGoal(), kOvGoalSteps);
    uint16_t length = 0;
    OvGoalRecord stored = stored_goals(&length);
    ASSERT_EQ(length, 40);
    EXPECT_EQ(stored.goals[kOvGoalSteps].state, 1u);
    EXPECT_EQ(stored.goals[kOvGoalCalories].state, 0u);
    EXPECT_EQ(stored.goals[kOvGoalActiveMinutes].state, 1u);
    EXPECT_EQ(stored.goals[kOvGoalSteps].target, 0u);
}

// The service stubs that keep state: switchboard local ids, the activity history, exercise
// autodetection and swim laps.
#include <gtest/gtest.h>

#include "host/sim/ov_sim_activity_history.h"
#include "host/sim/ov_sim_autodetect.h"
#include "host/sim/ov_sim_swim.h"
#include "host/sim/ov_sim_switchboard.h"
#include "host/sim/ov_sim_user_settings.h"
#include "sim_test_support.h"

using simtest::FakeClock;
using simtest::Msg;
using simtest::Queue;

// A block is a counter value with bit 30 set, and the counter moves on by the size of the block.
// Valid ids are therefore never 0, which leaves 0 free to report a refusal.
TEST(SwitchboardIds, BlocksCarryBit30AndRestartBeforeTheTop) {
    Ov_Switchboard_InitLocalIds();
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(5), 0x40000000u);
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(5), 0x40000005u);
    // A single id is a block of one: the two blocks of five used 0 to 9, so the counter stands at
    // 10.
    EXPECT_EQ(Ov_Switchboard_NextLocalId(), 0x4000000Au);
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(0), 0u);
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(0x40000001), 0u);
    // A block that would run past 2^30 starts again at 0.
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(0x3FFFFFF0), 0x4000000Bu);
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(0x10), 0x40000000u);
    Ov_Switchboard_InitLocalIds();
    // From 0 the largest block fits exactly and leaves the counter at the top.
    EXPECT_EQ(Ov_Switchboard_AllocLocalIds(0x40000000), 0x40000000u);
    EXPECT_EQ(Ov_Switchboard_NextLocalId(), 0x40000000u); // past the top: from 0
}

TEST(ActivityHistory, SixDaysOfBasePlusStep) {
    uint32_t values[10] = {};
    ASSERT_EQ(Ov_ActivityHistory_GetDays(2, values, 10), kov_ok);
    // Six days are written, 100000 rising by 50000, even though there is room for ten; the seventh
    // entry keeps its 0.
    EXPECT_EQ(std::vector<uint32_t>(values, values + 7),
              (std::vector<uint32_t>{100000, 150000, 200000, 250000, 300000, 350000, 0}));
    uint32_t two[2] = {};
    // With less room than six days, only as many as fit are written.
    ASSERT_EQ(Ov_ActivityHistory_GetDays(5, two, 2), kov_ok);
    EXPECT_EQ(two[1], 55u);
    EXPECT_EQ(Ov_ActivityHistory_GetDays(6, values, 10), kov_invalid_param);
    EXPECT_EQ(Ov_ActivityHistory_GetDays(0, values, 0), kov_invalid_param);
    EXPECT_EQ(Ov_ActivityHistory_GetDays(0, nullptr, 3), kov_invalid_param);
}

TEST(Autodetect, EventsNeedTheMaskAndTheirEnableSwitch) {
    Queue client;
    auto sent = [&] {
        std::vector<int16_t> subtypes;
        for (const Msg &m : client.drain()) {
            EXPECT_EQ(m.type, kov_msg_autodetect);
            subtypes.push_back(m.subtype);
        }
        return subtypes;
    };
    // Nobody registered: a run event goes nowhere.
    EXPECT_EQ(Ov_Autodetect_Trigger(kOvAutodetectRun), kov_ok);

    // The mask and the enable switch are separate conditions, and each of the next two triggers
    // fails one of them.
    Ov_Autodetect_RegisterClient(client.handle(), kOvAutodetectStop | kOvAutodetectPause);
    Ov_Autodetect_Trigger(kOvAutodetectRun);  // not in the mask
    Ov_Autodetect_Trigger(kOvAutodetectStop); // switched off
    EXPECT_TRUE(sent().empty());

    // Registering again replaces the mask; 0x1F covers the five event bits 1 to 16.
    Ov_Autodetect_RegisterClient(client.handle(), 0x1F);
    Ov_Autodetect_EnableStopEvents(1);
    for (uint32_t type : {1u, 2u, 4u, 8u, 16u, 3u, 32u}) Ov_Autodetect_Trigger(type);
    // The subtype is the event bit itself. 1 and 2 are in the mask but wait for the pause switch,
    // and the values 3 and 32 bring nothing.
    EXPECT_EQ(sent(), (std::vector<int16_t>{4, 8, 16}));
    Ov_Autodetect_EnablePauseEvents(1);
    Ov_Autodetect_Trigger(kOvAutodetectUnpause);
    EXPECT_EQ(sent(), (std::vector<int16_t>{2}));

    Ov_Autodetect_UnregisterClient();
    Ov_Autodetect_Trigger(kOvAutodetectRun);
    EXPECT_TRUE(sent().empty());
    // The switches are not tied to the client and outlive it, so they are turned off for later
    // tests.
    Ov_Autodetect_EnablePauseEvents(0);
    Ov_Autodetect_EnableStopEvents(0);
}

TEST(SwimLap, LapsGoToTheSessionWithDistanceAndSpeed) {
    FakeClock clock;
    Queue session;
    EXPECT_EQ(Ov_Swim_Lap(1), kov_ok); // no session: nothing happens
    Ov_UserSettings_SetPoolLength(25, 1, 0);
    ASSERT_EQ(Ov_Swim_SessionStart(session.handle()), kov_ok);
    // The first lap has no lap before it, so its time is measured from the start of the session.
    uint32_t start = FakeClock::utc;

    FakeClock::advance_ms(20000);
    ASSERT_EQ(Ov_Swim_Lap(1), kov_ok);
    FakeClock::advance_ms(30000);
    ASSERT_EQ(Ov_Swim_Lap(2), kov_ok);
    // No time passes before this lap, so the speed would be a division by zero seconds; it is
    // reported as 0.
    ASSERT_EQ(Ov_Swim_Lap(1), kov_ok); // within the same second
    auto laps = session.drain();
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(laps[0].type, kov_msg_swim_lap);
    // An odd size, so the record is sent without padding at its end.
    EXPECT_EQ(laps[0].payload.size(), 21u);
    auto first = laps[0].as<sOvSwimLapMsg>();
    EXPECT_EQ(first.laps, 1);
    EXPECT_EQ(first.distance, 25u);
    // Whole-number division: 25 / 20 gives 1 and the rest is dropped.
    EXPECT_EQ(first.speed, 1u); // 25 / 20 s
    EXPECT_EQ(first.last_lap_time, start);
    EXPECT_EQ(first.since_last_lap, 20);
    EXPECT_EQ(first.stroke, 32);
    EXPECT_EQ(first.pool_flag, 1);
    auto second = laps[1].as<sOvSwimLapMsg>();
    EXPECT_EQ(laps[1].subtype, 2);
    // Distance adds up over the session, 2 * 25, while the time counts from the previous lap only.
    EXPECT_EQ(second.distance, 50u);
    EXPECT_EQ(second.last_lap_time, start + 20);
    EXPECT_EQ(second.since_last_lap, 30);
    auto third = laps[2].as<sOvSwimLapMsg>();
    EXPECT_EQ(third.speed, 0u);
    EXPECT_EQ(third.laps, 3);

    Ov_Swim_SessionStop();
    Ov_Swim_Lap(1);
    EXPECT_TRUE(session.drain().empty());
}

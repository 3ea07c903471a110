// The simulated walk at fixed times of day, its overrides, the user profile and heart-rate zones.
#include <gtest/gtest.h>

#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_user_profile.h"
#include "sim_test_support.h"

using simtest::FakeClock;

namespace {

class Walk : public ::testing::Test {
  protected:
    void SetUp() override {
        Ov_Activity_Reset();
        FakeClock::set_time_of_day(12, 0, 0);
    }
    FakeClock clock_;
};

} // namespace

TEST_F(Walk, FirstReadingFollowsTheTimeOfDay) {
    struct Case {
        uint8_t h, m, s;
        int32_t distance, steps, calories;
        uint16_t elevation, active_minutes;
    } cases[] = {
        {12, 0, 0, 4320000, 5400, 1209, 129, 18},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 7, 0, 0, 0, 0, 0}, // the walk moves in steps of 8 s
        {0, 0, 8, 800, 1, 0, 0, 0},
        {0, 39, 59, 239200, 299, 66, 7, 0}, // an active minute every 40 minutes
        {0, 40, 0, 240000, 300, 67, 7, 1},
        {23, 59, 59, 8639200, 10799, 2418, 259, 35},
    };
    for (const auto &c : cases) {
        Ov_Activity_Reset();
        FakeClock::set_time_of_day(c.h, c.m, c.s);
        SCOPED_TRACE(testing::Message() << int(c.h) << ":" << int(c.m) << ":" << int(c.s));
        // The clock stands still, so every getter reads the same moment.
        EXPECT_EQ(Ov_Activity_GetDistance(0), c.distance);
        EXPECT_EQ(Ov_Activity_GetSteps(1), c.steps);
        EXPECT_EQ(Ov_Activity_GetCalories(0), c.calories);
        EXPECT_EQ(Ov_Activity_GetElevationGain(1), c.elevation);
        EXPECT_EQ(Ov_Activity_GetActiveMinutes(0), c.active_minutes);
    }
}

TEST(WalkPattern, HeartRateAndPaceFollowTheTenMinuteCycle) {
    FakeClock clock;
    struct Case {
        uint8_t m, s, rate;
        uint32_t pace;
    } cases[] = {
        {0, 0, 58, 0},      // s + 60, minus 2 on every third second
        {0, 1, 61, 0},      //
        {1, 30, 134, 3300}, // s / 2 + 120 - 1
        {2, 59, 164, 4734}, // s / 4 + 150
        {3, 0, 164, 4734},  // s / 4 + 165 - 1
        {4, 1, 180, 5500},  // the peak: 5500 mm/s
        {4, 0, 181, 5547},  // 180 + 1
        {5, 20, 160, 4543}, // 165 - s / 4
        {6, 30, 141, 3634}, // 150 - s / 3 + 1
        {7, 59, 116, 2439}, // 135 - s / 3
        {8, 55, 65, 0},     // 120 - s: below 66 the walker stands still
        {8, 53, 67, 95},    // the slowest pace
        {9, 0, 59, 0},      // rest, minus 1
        {19, 2, 60, 0},     // the cycle repeats every ten minutes
    };
    for (const auto &c : cases) {
        FakeClock::set_time_of_day(10, c.m, c.s);
        SCOPED_TRACE(testing::Message() << int(c.m) << ":" << int(c.s));
        EXPECT_EQ(Ov_HeartRate_GetWalkPatternRate(), c.rate);
        EXPECT_EQ(Ov_Activity_GetPace(), c.pace);
    }
}

TEST_F(Walk, DistanceGrowsWithThePaceAndSurvivesHoursBetweenReads) {
    ASSERT_EQ(Ov_Activity_GetDistance(0), 4320000); // first use at 12:00:00
    uint16_t active = Ov_Activity_GetActiveMinutes(0);

    // Near the peak (181 bpm, 5547 mm/s) two hours pass without a read: 7200000 ms x 5547
    // does not fit 32 bits.
    FakeClock::set_time_of_day(12, 4, 0);
    FakeClock::advance_ms(7200000);
    int32_t expected = 4320000 + (int32_t)(7200000ull * 5547 / 1000);
    EXPECT_EQ(Ov_Activity_GetDistance(0), expected);
    EXPECT_EQ(Ov_Activity_GetActiveMinutes(0), active + 120);

    // Resting: no distance and no active time.
    FakeClock::set_time_of_day(12, 9, 1);
    FakeClock::advance_ms(60000);
    EXPECT_EQ(Ov_Activity_GetDistance(1), expected);
    EXPECT_EQ(Ov_Activity_GetActiveMinutes(0), active + 120);
    EXPECT_EQ(Ov_Activity_GetSteps(0), expected / 800);
}

TEST_F(Walk, CountersStayAtTheirTopOverDaysOfWalking) {
    Ov_Activity_GetDistance(0);
    FakeClock::set_time_of_day(12, 4, 1); // 5500 mm/s
    for (int day = 0; day < 6; day++) {
        FakeClock::advance_ms(86400000);
        Ov_Activity_GetDistance(0);
    }
    // 2851 km in the walk: the i32 millimetres and the i16 calories stop at their tops
    // instead of wrapping negative.
    EXPECT_EQ(Ov_Activity_GetDistance(0), INT32_MAX);
    EXPECT_EQ(Ov_Activity_GetCalories(0), INT16_MAX);
    EXPECT_EQ(Ov_Activity_GetSteps(0),
              (int32_t)((4320000ull + 6ull * 86400 * 5500 * 1000 / 1000) / 800));
    EXPECT_GT(Ov_Activity_GetElevationGain(0), 0);
}

TEST_F(Walk, OverridesReplaceTheWalkForGood) {
    // The elevation setters store without ending the simulation.
    Ov_Activity_SetLocalElevationGain(55);
    EXPECT_EQ(Ov_Activity_GetDistance(0), 4320000);

    Ov_Activity_SetLocalSteps(100);
    EXPECT_EQ(Ov_Activity_GetSteps(0), 100);
    EXPECT_EQ(Ov_Activity_GetSteps(1), 100); // the adjusted steps follow until set
    Ov_Activity_SetAdjustedSteps(150);
    EXPECT_EQ(Ov_Activity_GetSteps(0), 100);
    EXPECT_EQ(Ov_Activity_GetSteps(1), 150);

    EXPECT_EQ(Ov_Activity_GetDistance(0), 0); // nothing set: the stored pair, not the walk
    EXPECT_EQ(Ov_Activity_GetElevationGain(0), 55);
    Ov_Activity_SetLocalDistance(2500000);
    Ov_Activity_SetAdjustedDistance(2600000);
    Ov_Activity_SetAdjustedActiveMinutes(33);
    EXPECT_EQ(Ov_Activity_GetDistance(0), 2500000);
    EXPECT_EQ(Ov_Activity_GetDistance(1), 2600000);
    EXPECT_EQ(Ov_Activity_GetActiveMinutes(1), 33);

    FakeClock::advance_ms(3600000);
    EXPECT_EQ(Ov_Activity_GetDistance(0), 2500000);
}

TEST_F(Walk, CaloriesGoalFollowsTheHeartRateThenTheSetCalories) {
    FakeClock::set_time_of_day(12, 4, 1); // 180 bpm
    EXPECT_EQ(Ov_Activity_GetGoalCalories(1), 80);
    FakeClock::set_time_of_day(12, 9, 1); // 60 bpm
    EXPECT_EQ(Ov_Activity_GetGoalCalories(1), 10);

    // The control peer's calories keep the calories goal moving after the override.
    Ov_Activity_SetLocalCalories(250);
    Ov_Activity_SetAdjustedCalories(300);
    EXPECT_EQ(Ov_Activity_GetCalories(0), 250);
    EXPECT_EQ(Ov_Activity_GetCalories(1), 300);
    EXPECT_EQ(Ov_Activity_GetGoalCalories(0), 250);
    EXPECT_EQ(Ov_Activity_GetGoalCalories(1), 300);
    Ov_Activity_SetAdjustedCalories(-5);
    EXPECT_EQ(Ov_Activity_GetCalories(1), -5);
    EXPECT_EQ(Ov_Activity_GetGoalCalories(1), 0);
    Ov_Activity_SetAdjustedGoalCalories(42);
    EXPECT_EQ(Ov_Activity_GetGoalCalories(1), 42);
}

TEST(UserProfile, DefaultsTruncationAndBmrScaling) {
    EXPECT_EQ(Ov_UserProfile_GetBmr(), 1800);
    EXPECT_EQ(Ov_UserProfile_GetAge(), 30);
    EXPECT_EQ(Ov_UserProfile_GetHeight(), 1800);
    EXPECT_EQ(Ov_UserProfile_GetGender(), 0u);
    EXPECT_EQ(Ov_UserProfile_GetWeight(), 800);
    EXPECT_EQ(Ov_UserProfile_GetRestingHeartRate(), 56);
    EXPECT_EQ(Ov_UserProfile_GetStrideWalk(), 762);
    EXPECT_EQ(Ov_UserProfile_GetStrideRun(), 1350);

    EXPECT_EQ(Ov_UserProfile_ScaleByBmr(100000), 1800u);
    Ov_UserProfile_SetAge(300);      // 8 bits
    Ov_UserProfile_SetHeight(70000); // 16 bits
    EXPECT_EQ(Ov_UserProfile_GetAge(), 300 % 256);
    EXPECT_EQ(Ov_UserProfile_GetHeight(), 70000 % 65536);
    Ov_UserProfile_SetBmr(0); // counts as 1
    EXPECT_EQ(Ov_UserProfile_ScaleByBmr(250000), 2u);
    Ov_UserProfile_SetBmr(0xFFFF); // the product needs more than 32 bits
    EXPECT_EQ(Ov_UserProfile_ScaleByBmr(0xFFFFFFFF), (uint32_t)(0xFFFFFFFFull * 0xFFFF / 100000));
    Ov_UserProfile_SetBmr(1800);
    Ov_UserProfile_SetAge(30);
    Ov_UserProfile_SetHeight(1800);
}

TEST(HeartRateZones, DefaultsAndSetZonesBothDecideTheLookup) {
    Ov_HeartRate_SetDefaultZones();
    struct Case {
        uint8_t bpm, zone;
    } defaults[] = {{0, 0}, {89, 0}, {90, 1}, {119, 1}, {120, 2}, {149, 2}, {150, 3}, {255, 3}};
    for (const auto &c : defaults) EXPECT_EQ(Ov_HeartRate_GetZone(c.bpm), c.zone) << int(c.bpm);

    // Zones that the control peer sets hold for the next lookups.
    sOvHeartRateZones custom = {100, 130, 160, 0, 0x1234};
    ASSERT_EQ(Ov_HeartRate_SetZoneThresholds(&custom), kov_ok);
    EXPECT_EQ(Ov_HeartRate_GetZone(99), 0);
    EXPECT_EQ(Ov_HeartRate_GetZone(100), 1);
    EXPECT_EQ(Ov_HeartRate_GetZone(160), 3);
    sOvHeartRateZones read{};
    ASSERT_EQ(Ov_HeartRate_GetZoneThresholds(&read), kov_ok);
    EXPECT_EQ(read.limit3, 160);
    EXPECT_EQ(read.extra, 0x1234);

    // A custom zone without zone 3.
    sOvHeartRateZones two_zones = {100, 130, 0, kOvHeartRateZoneNoZone3, 0};
    Ov_HeartRate_SetZoneThresholds(&two_zones);
    EXPECT_EQ(Ov_HeartRate_GetZone(200), 2);

    EXPECT_EQ(Ov_HeartRate_SetZoneThresholds(nullptr), kov_invalid_param);
    Ov_HeartRate_SetDefaultZones();
    EXPECT_EQ(Ov_HeartRate_GetZone(150), 3);
    EXPECT_EQ(Ov_HeartRate_GetMaxHeartRate(), 220);
}

// Heart-rate library: one client per (callback, user data), readings decoded from the monitor's
// words, every client called once per reading even when callbacks change the list, zones.
#include <gtest/gtest.h>

#include <vector>

#include "host/sim/ov_sim_heart_rate.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "sysapps_lib_support.h"

namespace {

// Feeds monitor messages straight into the heart-rate library and watches which clients get called
// and what the stored sample then holds. The callbacks append the number behind their user pointer
// to s_called, so one vector shows both who was called and in what order. The remover callback
// also unregisters a client named by two shared variables, which a test sets before it sends the
// reading. The PPG test at the end reuses the same fixture and call list.
const bool s_ready = libtest::install();

// A callback receives only the sample and its user pointer, so remover reaches the library through
// this; SetUp renews it for each test.
AppCommon *s_context;
std::vector<int> s_called;
int s_a = 1, s_b = 2, s_c = 3;
tHeartRateCallback s_remove_on_call_target = nullptr;
void *s_remove_user = nullptr;

void plain(const tOvLibHeartRateSample *, void *user) {
    s_called.push_back(*(int *)user);
}
// Changes the client list while the library is still walking it. The result is ignored, so a
// target that is already gone does no harm here.
void remover(const tOvLibHeartRateSample *, void *user) {
    s_called.push_back(*(int *)user);
    Ovapps_Lib_HeartRateUnregisterCallback(s_context, s_remove_on_call_target, s_remove_user);
}

void reading(uint32_t word) {
    // 8 is the result for a message the library handled. The word is passed by address, not by
    // value.
    ASSERT_EQ(Ovapps_Lib_HeartRateHandleMessage(s_context, 128, &word), 8u);
}

class HeartRate : public ::testing::Test {
  protected:
    void SetUp() override {
        gluetest::reset();
        s_context = &app.context;
        s_called.clear();
        ASSERT_EQ(Ovapps_Lib_HeartRateInit(&app.context), kov_ok);
        ASSERT_EQ(Ovapps_Lib_HeartRateInit(&app.context), kov_ok); // again: still fine
    }
    libtest::App app;
};

TEST_F(HeartRate, ReadingsAreDecodedAndResetClearsThem) {
    // The low byte 0x48 is the rate, 72, and the next byte, 0x02, holds the flags.
    reading(0x110248);
    tOvLibHeartRateSample s{};
    ASSERT_EQ(Ovapps_Lib_HeartRateGetSample(&app.context, &s), kov_ok);
    EXPECT_EQ(s.heart_rate, 72);
    EXPECT_EQ(s.has_reading, 1);
    EXPECT_EQ(s.flags, 0x02);
    EXPECT_EQ(s.quality, 2u);
    uint32_t word = 0;
    EXPECT_EQ(Ovapps_Lib_HeartRateHandleMessage(&app.context, 129, &word), 8u);
    ASSERT_EQ(Ovapps_Lib_HeartRateGetSample(&app.context, &s), kov_ok);
    // The fields are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(s.heart_rate + s.has_reading + s.flags + s.quality, 0u);
    // An unknown message type gives 12, and a reading without its word gives 1, so the caller can
    // tell the two apart.
    EXPECT_EQ(Ovapps_Lib_HeartRateHandleMessage(&app.context, 7, &word), 12u);
    EXPECT_EQ(Ovapps_Lib_HeartRateHandleMessage(&app.context, 128, nullptr), 1u);
}

TEST_F(HeartRate, EveryRemainingClientIsCalledOncePerReading) {
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, remover, &s_a, false), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, plain, &s_b, false), kov_ok);
    // The same pair a second time must not add a second client, or 2 would appear twice in
    // s_called below.
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, plain, &s_b, false), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, plain, &s_c, false), kov_ok);
    // A removes itself: B and C are still called once.
    s_remove_on_call_target = remover;
    s_remove_user = &s_a;
    reading(0x110248);
    EXPECT_EQ(s_called, (std::vector<int>{1, 2, 3}));
    // A callback that removes B before B is reached: B is not called.
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, remover, &s_a, false), kov_ok);
    // A was just registered again and now stands behind B and C. The list is emptied and rebuilt
    // so that A comes before B; otherwise B would be called before A could remove it.
    ASSERT_EQ(Ovapps_Lib_HeartRateUnregisterCallback(&app.context, plain, &s_b), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateUnregisterCallback(&app.context, plain, &s_c), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateUnregisterCallback(&app.context, remover, &s_a), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, remover, &s_a, false), kov_ok);
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterCallback(&app.context, plain, &s_b, false), kov_ok);
    s_remove_on_call_target = plain;
    s_remove_user = &s_b;
    s_called.clear();
    reading(0x110248);
    EXPECT_EQ(s_called, (std::vector<int>{1}));
    // B was removed from inside the callback, so a second removal finds nothing, while A is still
    // registered.
    EXPECT_EQ(Ovapps_Lib_HeartRateUnregisterCallback(&app.context, plain, &s_b), kov_not_found);
    EXPECT_EQ(Ovapps_Lib_HeartRateUnregisterCallback(&app.context, remover, &s_a), kov_ok);
}

TEST_F(HeartRate, ZoneProgressWithTheDefaultZones) {
    sOvHeartRateZones zones{80, 120, 150, 0, 0};
    ASSERT_EQ(Ov_HeartRate_SetZoneThresholds(&zones), kov_ok);
    tOvLibHeartRateZoneProgress p{};
    // 100 lies halfway between the thresholds 80 and 120, hence zone 1 at 50 percent. The lowest
    // bit of the zone field is shifted out and not checked.
    reading(0x110200 | 100);
    ASSERT_EQ(Ovapps_Lib_HeartRateGetZoneProgress(&app.context, &p), kov_ok);
    EXPECT_EQ(p.zone >> 1, 1);
    EXPECT_EQ(p.percent, 50u);
    // A rate equal to a threshold already belongs to the zone that starts there, so 150 is zone 3
    // at 0 percent.
    reading(0x110200 | 150);
    ASSERT_EQ(Ovapps_Lib_HeartRateGetZoneProgress(&app.context, &p), kov_ok);
    EXPECT_EQ(p.zone >> 1, 3);
    EXPECT_EQ(p.percent, 0u);
}

TEST_F(HeartRate, StopWithClientsLeftChangesNothing) {
    ASSERT_EQ(Ovapps_Lib_HeartRateRegisterWithCallback(&app.context, plain, &s_a, false), kov_ok);
    tOvLibHeartRateSample s{};
    Ovapps_Lib_HeartRateGetSample(&app.context, &s);
    EXPECT_NE(s.monitor_handle, 0);
    // Stop reports success but keeps the monitor handle while a client remains. Removing the last
    // client below is what brings the handle to 0.
    EXPECT_EQ(Ovapps_Lib_HeartRateStop(&app.context), kov_ok);
    Ovapps_Lib_HeartRateGetSample(&app.context, &s);
    EXPECT_NE(s.monitor_handle, 0);
    ASSERT_EQ(Ovapps_Lib_HeartRateUnregisterWithCallback(&app.context, plain, &s_a), kov_ok);
    Ovapps_Lib_HeartRateGetSample(&app.context, &s);
    EXPECT_EQ(s.monitor_handle, 0);
}

} // namespace

// The PPG library over the simulator's optical sensor, which has no channels.
#include "sysapps/lib/ov_apps_lib_ppg.h"

namespace {

void ppg_callback(const void *, void *user) {
    s_called.push_back(*(int *)user);
}

TEST_F(HeartRate, PpgClientsAndTheSimulatorsMissingSensor) {
    ASSERT_EQ(Ovapps_Lib_PpgInit(&app.context, Ovapps_Lib_PpgGetChannelCount()), kov_ok);
    EXPECT_EQ(Ovapps_Lib_PpgInit(&app.context, 0), kOvLibPpgInitialisedAlready);
    ASSERT_EQ(Ovapps_Lib_PpgRegisterCallback(&app.context, ppg_callback, &s_a, true), kov_ok);
    // The first call, with true, runs the callback at once. The second names the same pair with
    // false, so it neither calls nor adds a client, and a single removal below is enough.
    ASSERT_EQ(Ovapps_Lib_PpgRegisterCallback(&app.context, ppg_callback, &s_a, false), kov_ok);
    EXPECT_EQ(s_called, (std::vector<int>{1}));
    EXPECT_NE(Ovapps_Lib_PpgRegister(&app.context), kov_ok); // no sensor to subscribe to
    EXPECT_EQ(Ovapps_Lib_PpgHandleMessage(&app.context, 128, nullptr), 12u);
    EXPECT_EQ(Ovapps_Lib_PpgHandleMessage(&app.context, 3, nullptr), 8u);
    uint8_t destination[16] = {0};
    EXPECT_EQ(Ovapps_Lib_PpgGetSamples(&app.context, destination), kov_ok); // zero channels fit
    ASSERT_EQ(Ovapps_Lib_PpgUnregisterCallback(&app.context, ppg_callback, &s_a), kov_ok);
    EXPECT_EQ(Ovapps_Lib_PpgUnregisterCallback(&app.context, ppg_callback, &s_a), kov_not_found);
}

} // namespace

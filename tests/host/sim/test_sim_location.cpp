// The simulated altimeter, GPS and off-wrist detector with their notices, and the device,
// display and pool-length answers.
#include <gtest/gtest.h>

#include "host/sim/ov_display_driver.h"
#include "host/sim/ov_service_alt.h"
#include "host/sim/ov_service_conn_gps.h"
#include "host/sim/ov_sim_device.h"
#include "host/sim/ov_sim_display.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "host/sim/ov_sim_user_settings.h"
#include "sim_test_support.h"
#include "support/capture.h"

using simtest::Msg;
using simtest::Queue;

namespace {

// Draining empties the queue, so each call returns only the messages that came since the previous
// one. The notices carry no payload, and a non-empty one fails the test without cutting the list
// short.
std::vector<std::pair<int16_t, int16_t>> kinds(Queue &q) {
    std::vector<std::pair<int16_t, int16_t>> seen;
    for (const Msg &m : q.drain()) {
        EXPECT_TRUE(m.payload.empty());
        seen.emplace_back(m.type, m.subtype);
    }
    return seen;
}

using Kinds = std::vector<std::pair<int16_t, int16_t>>;

} // namespace

TEST(Altimeter, ClientStartsAndStopsTheFeedAndHearsOfReadings) {
    Queue control, client;
    Ov_ServiceAlt_RegisterSimControlQueue(control.handle());
    ASSERT_EQ(Ov_ServiceAlt_RegisterClient(client.handle(), 0), kov_ok);
    // The one client slot is taken even for the same queue. The refused call sends nothing to the
    // control queue, which is why the next check finds a single start message, subtype 0.
    EXPECT_EQ(Ov_ServiceAlt_RegisterClient(client.handle(), 0), 17);
    EXPECT_EQ(kinds(control), (Kinds{{kov_msg_altimeter, 0}}));

    sOvAltReading reading = {123456, 101325, 0};
    ASSERT_EQ(Ov_ServiceAlt_SetReading(&reading), kov_ok);
    // The notice only says that a reading exists. The client has to fetch the values with
    // Ov_ServiceAlt_GetReading.
    EXPECT_EQ(kinds(client), (Kinds{{kov_msg_altimeter, 0}}));
    sOvAltReading read{};
    ASSERT_EQ(Ov_ServiceAlt_GetReading(0, &read), kov_ok);
    EXPECT_EQ(read.timestamp, 123456u);
    EXPECT_EQ(read.pressure, 101325);

    ASSERT_EQ(Ov_ServiceAlt_UnregisterClient(), kov_ok);
    EXPECT_EQ(Ov_ServiceAlt_UnregisterClient(), kov_invalid_handle);
    // Two unregister calls give one stop message, subtype 1, because the second call had no client
    // to remove.
    EXPECT_EQ(kinds(control), (Kinds{{kov_msg_altimeter, 1}}));
    // Without a client a reading is only stored; without a control client nothing fails.
    Ov_ServiceAlt_RegisterSimControlQueue(0);
    // A new value makes it visible that this reading was stored with no client present: 99000 is
    // read back after the next registration.
    reading.pressure = 99000;
    EXPECT_EQ(Ov_ServiceAlt_SetReading(&reading), kov_ok);
    EXPECT_TRUE(client.drain().empty());
    EXPECT_EQ(Ov_ServiceAlt_RegisterClient(client.handle(), 0), kov_ok);
    Ov_ServiceAlt_GetReading(0, &read);
    EXPECT_EQ(read.pressure, 99000);
    // The service keeps its client between calls, so the slot is given back before the local queue
    // goes away.
    Ov_ServiceAlt_UnregisterClient();
}

TEST(OffWrist, PresenceReachesTheClientAsSubtypeThreeOrFour) {
    Queue control, client;
    Ov_OffWrist_RegisterSimControlQueue(control.handle());
    // Success is answered with 1 here, not with kov_ok as for the altimeter.
    EXPECT_EQ(Ov_OffWrist_RegisterClient(client.handle()), 1);
    EXPECT_EQ(Ov_OffWrist_RegisterClient(client.handle()), kOvOffWristBusy);
    Ov_OffWrist_Start();
    Ov_OffWrist_Stop();
    EXPECT_EQ(kinds(control), (Kinds{{kov_msg_offwrist, 0}, {kov_msg_offwrist, 1}}));

    ASSERT_EQ(Ov_OffWrist_SetPresence(1), kov_ok);
    ASSERT_EQ(Ov_OffWrist_SetPresence(0), kov_ok);
    // Presence 1 arrives as subtype 4 and presence 0 as subtype 3, in the order in which they were
    // set.
    EXPECT_EQ(kinds(client), (Kinds{{kov_msg_offwrist, 4}, {kov_msg_offwrist, 3}}));
    // Both start at values that differ from the expected 1, so a call that writes nothing is
    // noticed.
    uint8_t present = 9, calibrated = 0;
    Ov_OffWrist_SetPresence(1);
    Ov_OffWrist_GetPresence(&present);
    Ov_OffWrist_IsCalibrated(&calibrated);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(calibrated, 1);
    EXPECT_EQ(Ov_OffWrist_GetPresence(nullptr), kov_ok);

    EXPECT_EQ(Ov_OffWrist_UnregisterClient(), kov_ok);
    EXPECT_EQ(Ov_OffWrist_UnregisterClient(), kov_invalid_handle);
    // The third presence change above left a notice in the queue. It must go first, or the
    // emptiness check below would fail.
    client.drain();
    EXPECT_EQ(Ov_OffWrist_SetPresence(0), kov_ok);
    EXPECT_TRUE(client.drain().empty());
    Ov_OffWrist_RegisterSimControlQueue(0);
}

TEST(OffWrist, TheSystemQueueHearsEveryChangeBesideTheClient) {
    Queue system, client;
    Ov_OffWrist_RegisterSystemQueue(system.handle());
    EXPECT_EQ(Ov_OffWrist_SetPresence(0), kov_ok); // no client: the system queue still hears it
    EXPECT_EQ(Ov_OffWrist_RegisterClient(client.handle()), 1);
    EXPECT_EQ(Ov_OffWrist_SetPresence(1), kov_ok);
    EXPECT_EQ(kinds(system), (Kinds{{kov_msg_offwrist, 3}, {kov_msg_offwrist, 4}}));
    // The client registered after the first change, so it hears only the second one, while the
    // system queue heard both.
    EXPECT_EQ(kinds(client), (Kinds{{kov_msg_offwrist, 4}}));
    // Handle 0 detaches the system queue, and later changes no longer reach it.
    Ov_OffWrist_RegisterSystemQueue(0);
    EXPECT_EQ(Ov_OffWrist_SetPresence(1), kov_ok);
    EXPECT_TRUE(system.drain().empty());
    Ov_OffWrist_UnregisterClient();
}

TEST(ConnectedGps, StartAndStopReachTheControlClientOnce) {
    // The registration lasts as long as the process, so a repeated run in the same process, as
    // with --gtest_repeat, has to skip.
    static bool ran = false;
    if (ran) GTEST_SKIP() << "the control queue registers once per process";
    ran = true;
    // Without a control client the requests are dropped.
    EXPECT_EQ(Ov_ServiceConnGps_Start(), kov_ok);
    // Room for one message only: the start request fills the queue, and the stop that follows
    // finds it full.
    Queue control(1);
    ASSERT_EQ(Ov_ServiceConnGps_RegisterSimControlQueue(control.handle()), kov_ok);
    EXPECT_EQ(Ov_ServiceConnGps_Start(), kov_ok);
    EXPECT_EQ(Ov_ServiceConnGps_Stop(), kov_ok); // the queue is full: dropped, no end
    EXPECT_EQ(kinds(control), (Kinds{{kov_msg_gps, 0}}));
    // The drain above made room again, so the same request now gets through.
    EXPECT_EQ(Ov_ServiceConnGps_Stop(), kov_ok);
    EXPECT_EQ(kinds(control), (Kinds{{kov_msg_gps, 1}}));
    // The control server registers once; a second registration is a programming error.
    EXPECT_TRUE(
        ovtest::run_captured([] { Ov_ServiceConnGps_RegisterSimControlQueue(99); }).aborted());
}

TEST(DeviceAnswers, ModelNameBrightnessAndPanelRange) {
    // The start value can only be seen before a test sets the brightness, so it is checked on the
    // first run in a process.
    static bool first_run = true;
    if (first_run) {
        EXPECT_EQ(Ov_Display_GetBrightnessSetting(), 100); // the start value
    }
    first_run = false;
    char name[16];
    ASSERT_EQ(Ov_Device_GetModelName(name, sizeof name), kov_ok);
    EXPECT_STREQ(name, "Arlet 2");
    // A size of 5 leaves room for four characters and the terminator, so the name is cut rather
    // than refused.
    ASSERT_EQ(Ov_Device_GetModelName(name, 5), kov_ok);
    EXPECT_STREQ(name, "Arle");
    EXPECT_EQ(Ov_Device_GetModelName(nullptr, 5), kov_invalid_param);

    // Settings above 100 are held at 100, as 101, 180 and 254 show, but 255 is kept as it is.
    struct Case {
        uint8_t set, read;
    } cases[] = {{180, 100}, {255, 255}, {50, 50}, {101, 100}, {254, 100}, {0, 0}, {100, 100}};
    for (const auto &c : cases) {
        Ov_Display_SetBrightnessSetting(c.set);
        EXPECT_EQ(Ov_Display_GetBrightnessSetting(), c.read) << int(c.set);
    }
    uint8_t maximum = 0, minimum = 0;
    EXPECT_EQ(Ov_DisplayDriver_GetBrightnessRange(0, 0, 0, &maximum, &minimum), kov_ok);
    EXPECT_EQ(maximum, 200);
    EXPECT_EQ(minimum, 25);
}

TEST(PoolLength, RoundTripsInBothUnits) {
    uint8_t length = 0, unit = 0;
    ASSERT_EQ(Ov_UserSettings_GetPoolLength(&length, &unit), kov_ok);
    EXPECT_EQ(length, 25);
    EXPECT_EQ(unit, 1);
    // With flag 0 the length goes through a conversion by 914 / 1000 and must survive the
    // rounding. By the steps given for 25, a 50 would be kept as 5849, round to 46 and read back
    // as 46 x 1000 / 914 = 50.
    struct Case {
        uint8_t stored, flag, read;
    } cases[] = {
        {25, 1, 25}, // kept as 3200
        {25, 0, 25}, // kept as 2924, rounds to 23, 23 x 1000 / 914 = 25
        {50, 0, 50}, {33, 1, 33}, {255, 1, 255}, {0, 0, 0}, {1, 0, 1},
    };
    for (const auto &c : cases) {
        Ov_UserSettings_SetPoolLength(c.stored, c.flag, 0);
        ASSERT_EQ(Ov_UserSettings_GetPoolLength(&length, &unit), kov_ok);
        EXPECT_EQ(length, c.read) << int(c.stored) << "/" << int(c.flag);
        EXPECT_EQ(unit, c.flag);
    }
    // A value that none of the cases left behind, so that a write would show.
    length = 77;
    EXPECT_EQ(Ov_UserSettings_GetPoolLength(&length, nullptr), kov_ok);
    EXPECT_EQ(length, 77); // nothing written without both pointers
    // The first checks of this test expect 25 and unit 1, so the setting is put back for another
    // run in the same process.
    Ov_UserSettings_SetPoolLength(25, 1, 0);
}

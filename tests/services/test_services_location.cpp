// The location service with the simulated GPS connection: queries before and after fixes, the
// client slots and their messages, and the GPS switched on and off by its users.
#include <cmath>
#include <cstring>

#include "host/sim/ov_service_conn_gps.h"
#include "host/sim/ov_sim_hooks.h"
#include "services/ov_service_location.h"
#include "svc_test_support.h"

using svctest::Msg;
using svctest::Queue;

namespace {

// Created in SetUp and not deleted, so the handle registered with the GPS connection stays valid
// across the tests.
Queue *s_gps_control; // "sensor.start" / "sensor.stop" notices of the GPS connection

// Runs once before the first test, so the last fix, the client slots and the GPS state are shared
// by all tests here. That is why the tests using clients begin with no_clients().
struct LocationEnvironment : ::testing::Environment {
    void SetUp() override {
        Ov_ServiceLocation_Init();
        // A fix status set through the simulator hook lands in the same service function that the
        // first test calls directly.
        Ov_SimHooks_SetLocation(Ov_ServiceLocation_SetFixStatus);
        s_gps_control = new Queue;
        Ov_ServiceConnGps_RegisterSimControlQueue((int32_t)s_gps_control->handle());
    }
};
// The initialiser runs before main, early enough for the environment to be set up ahead of the
// tests. The framework takes ownership of the new object.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new LocationEnvironment) != nullptr;

// Raw values in the units of the receiver; the tests compare them with the converted results. Only
// the status varies, so a difference between two queries comes from the status and not from the
// data.
OvLocationFix fix(uint8_t status) {
    OvLocationFix f = {};
    f.time = 1700000000;
    // Sixteenths of a metre: -200 / 16 = -12.5.
    f.altitude = -200; // -12.5 m
    f.fix_status = status;
    f.latitude_south = 1;
    f.latitude_degrees = 33;
    // Minutes carry 14 fraction bits: 852000 / 16384 = 52.00195.
    f.latitude_minutes = 852000; // 52.00195 minutes, read to four places
    f.longitude_west = 0;
    f.longitude_degrees = 151;
    f.longitude_minutes = 204800; // 12.5 minutes
    // Heading, speed and accuracy carry 7 fraction bits: 11584 / 128 = 90.5.
    f.heading = 11584;            // 90.5 degrees
    f.speed = 128;                // 1 knot
    f.hour = 10;
    f.minute = 20;
    // Holds the seconds of the minute as well: 30250 is 30 s and 250 ms.
    f.milliseconds = 30250;
    f.accuracy = 672; // 5.25 m
    return f;
}

// Draining empties the queue, so each call answers just the notices since the previous one, in
// order. A start shows as 0 and a stop as 1.
std::vector<int16_t> gps_notices() {
    std::vector<int16_t> subtypes;
    for (const Msg &m : s_gps_control->drain()) {
        EXPECT_EQ(m.type, kov_msg_gps);
        subtypes.push_back(m.subtype);
    }
    return subtypes;
}

// Every client slot freed and the GPS off again.
void no_clients() {
    Ov_ServiceLocation_LockClients();
    OvLocationClient *clients = Ov_ServiceLocation_GetClients();
    for (uint32_t i = 0; i < kOvLocationClientSlots; i++) {
        // A channel of zero marks a free slot. Closing the channel, instead of zeroing the slot,
        // lets the service do its own clean-up for a departing client.
        if (clients[i].channel) Ov_Vos_MsgChannelClose(clients[i].channel);
    }
    Ov_ServiceLocation_UnlockClients();
    // Drops the stop notices the closing may have caused, so the next expectation counts from an
    // empty queue.
    gps_notices();
}

} // namespace

// Goes through three states in order: no fix, a fix with status 0, and a valid fix. The first
// block needs a service that holds no fix yet.
TEST(Location, QueriesNeedAFixAndMostNeedAValidOne) {
    double value = 0;
    // Differs from the 0 expected below, so that check proves the query wrote the status.
    uint8_t status = 9;
    uint32_t time = 0;
    EXPECT_FALSE(Ov_ServiceLocation_GetFixStatus(&status));
    EXPECT_FALSE(Ov_ServiceLocation_GetPosition(&time, &value, &value));
    EXPECT_FALSE(Ov_ServiceLocation_GetAltitude(&value));
    EXPECT_EQ(Ov_ServiceLocation_GetSummary(nullptr), 7u);

    OvLocationFix invalid = fix(0);
    Ov_ServiceLocation_UpdateFix(&invalid);
    EXPECT_TRUE(Ov_ServiceLocation_GetFixStatus(&status));
    EXPECT_EQ(status, 0);
    double latitude = 0, longitude = 0;
    // Time and position are answered even for an invalid fix, while altitude, heading, speed and
    // accuracy are refused.
    EXPECT_TRUE(Ov_ServiceLocation_GetPosition(&time, &latitude, &longitude));
    EXPECT_EQ(time, 1700000000u);
    EXPECT_FALSE(Ov_ServiceLocation_GetAltitude(&value));
    EXPECT_FALSE(Ov_ServiceLocation_GetHeading(&value));
    EXPECT_FALSE(Ov_ServiceLocation_GetSpeed(&value));
    EXPECT_FALSE(Ov_ServiceLocation_GetAccuracy(&value));

    OvLocationFix valid = fix(1);
    Ov_ServiceLocation_UpdateFix(&valid);
    ASSERT_TRUE(Ov_ServiceLocation_GetPosition(&time, &latitude, &longitude));
    // The minutes are rounded to 52.0020 before the division, giving -33.8667; south makes it
    // negative. Unrounded minutes would be off by about 8e-7 degrees, which the tolerance of 1e-9
    // catches.
    EXPECT_NEAR(latitude, -(33 + 52.0020 / 60), 1e-9);
    EXPECT_NEAR(longitude, 151 + 12.5 / 60, 1e-9);
    ASSERT_TRUE(Ov_ServiceLocation_GetAltitude(&value));
    EXPECT_DOUBLE_EQ(value, -12.5);
    ASSERT_TRUE(Ov_ServiceLocation_GetHeading(&value));
    EXPECT_DOUBLE_EQ(value, 90.5);
    ASSERT_TRUE(Ov_ServiceLocation_GetSpeed(&value));
    // One knot is 1852 m in 3600 s, or 0.514444 m/s.
    EXPECT_NEAR(value, 0.514444, 1e-6);
    ASSERT_TRUE(Ov_ServiceLocation_GetAccuracy(&value));
    EXPECT_DOUBLE_EQ(value, 5.25);

    OvLocationSummary summary = {};
    ASSERT_EQ(Ov_ServiceLocation_GetSummary(&summary), 0u);
    EXPECT_EQ(summary.seconds_of_day, 10u * 3600 + 20 * 60 + 30);
    EXPECT_EQ(summary.milliseconds, 250);
    // 0.514444 x 128 = 65.85, rounded up to 66; truncation would give 65.
    EXPECT_EQ(summary.speed, 66); // m/s x 128
    EXPECT_EQ(summary.latitude.degrees, 33);
    EXPECT_EQ(Ov_ServiceLocation_GetRawHeading(), 11584);

    // A new status republishes the fix with it.
    Ov_ServiceLocation_SetFixStatus(0);
    EXPECT_TRUE(Ov_ServiceLocation_GetFixStatus(&status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Ov_ServiceLocation_GetSpeed(&value));
    EXPECT_EQ(Ov_ServiceLocation_GetConnectionState(), 2u);
    char pair[32];
    // The second number is in 1/16384 units: 24576 / 16384 = 1.5, printed with four places.
    Ov_ServiceLocation_FormatPair(12, 24576, pair, sizeof pair);
    EXPECT_STREQ(pair, "12 1.5000");
}

// Each registration sends its own start notice, but the stop comes once, when the last GPS user
// has gone.
TEST(Location, FixStatusClientsHearEachChangeOnceAndTheirDepartureStopsTheGps) {
    no_clients();
    Queue first, second;
    uint8_t first_status = 9, second_status = 9;
    ASSERT_TRUE(Ov_ServiceLocation_RegisterFixStatus(first.handle(), &first_status));
    ASSERT_TRUE(Ov_ServiceLocation_RegisterFixStatus(second.handle(), &second_status));
    EXPECT_EQ(gps_notices(), (std::vector<int16_t>{0, 0})); // started for each GPS user
    EXPECT_TRUE(Ov_ServiceLocation_IsGpsNeeded());

    OvLocationFix valid = fix(3);
    Ov_ServiceLocation_UpdateFix(&valid);
    for (Queue *queue : {&first, &second}) {
        std::vector<Msg> messages = queue->drain();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, kov_msg_location);
        EXPECT_EQ(messages[0].subtype, (int16_t)kOvLocationKindFixStatus);
        // The message carries the address of the status byte, not the status, so the client's
        // variable has to live as long as its registration.
        uint64_t pointer = messages[0].as<uint64_t>();
        EXPECT_EQ(*(uint8_t *)(uintptr_t)pointer, 3);
    }
    EXPECT_EQ(first_status, 3);
    // The same status again is no change, so no message follows.
    Ov_ServiceLocation_UpdateFix(&valid);
    EXPECT_TRUE(first.drain().empty());

    EXPECT_TRUE(Ov_ServiceLocation_Unregister(first.handle(), kOvLocationKindFixStatus));
    // The second client still needs the GPS, so no stop is sent.
    EXPECT_TRUE(gps_notices().empty());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Ov_ServiceLocation_Unregister(first.handle(), kOvLocationKindFixStatus));
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Attempt to unregister queue not registered."),
        std::string::npos);
    // The last GPS user leaves: the GPS stops and what it saw is forgotten.
    Ov_ServiceLocation_UnregisterQueue(second.handle());
    EXPECT_EQ(gps_notices(), (std::vector<int16_t>{1}));
    EXPECT_FALSE(Ov_ServiceLocation_IsGpsNeeded());
    uint8_t status = 0;
    EXPECT_FALSE(Ov_ServiceLocation_GetFixStatus(&status));
    EXPECT_EQ(Ov_ServiceLocation_GetSummary(nullptr), 7u);
}

TEST(Location, FiveSlotsServeEveryKindAndASixthIsRefused) {
    no_clients();
    Queue queue;
    int32_t velocity = -1;
    uint64_t pace[10];
    // Filled with ones so that the zero checked after registering shows the service cleared the
    // buffer.
    memset(pace, 0xFF, sizeof pace);
    uint8_t status = 0;
    ASSERT_TRUE(
        Ov_ServiceLocation_RegisterVelocity(kOvLocationModeNoGps, 0, queue.handle(), &velocity));
    EXPECT_EQ(velocity, 0);
    EXPECT_TRUE(gps_notices().empty()); // mode 3 needs no GPS
    // The first client in a GPS mode, and so the first start notice, although a velocity client is
    // already registered.
    ASSERT_TRUE(Ov_ServiceLocation_RegisterLivePace(kOvLocationModeGps, 0, queue.handle(), pace));
    EXPECT_EQ(pace[0], 0u);
    EXPECT_EQ(gps_notices(), (std::vector<int16_t>{0}));
    ASSERT_TRUE(Ov_ServiceLocation_RegisterLocation(0, 5, queue.handle()));
    ASSERT_TRUE(Ov_ServiceLocation_RegisterFixStatus(queue.handle(), &status));
    ASSERT_TRUE(Ov_ServiceLocation_RegisterLocation(60, 0, queue.handle()));
    // The slots are now full, so each kind is refused below and prints its own line; one capture
    // collects all four.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        Ov_ServiceLocation_RegisterVelocity(kOvLocationModeGps, 0, queue.handle(), nullptr));
    EXPECT_FALSE(Ov_ServiceLocation_RegisterLivePace(kOvLocationModeGps, 0, queue.handle(), pace));
    EXPECT_FALSE(Ov_ServiceLocation_RegisterLocation(0, 0, queue.handle()));
    EXPECT_FALSE(Ov_ServiceLocation_RegisterFixStatus(queue.handle(), &status));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("No available velocity queue slot.\r\n"), std::string::npos);
    EXPECT_NE(printed.find("No available livepace queue slot.\r\n"), std::string::npos);
    EXPECT_NE(printed.find("No available queue for location updates.\r\n"), std::string::npos);
    EXPECT_NE(printed.find("No available queue for GPS system fix updates.\r\n"),
              std::string::npos);

    // Live data reaches the velocity, live-pace and location clients; the location client with
    // a minimum interval of 60 s hears it once.
    queue.drain();
    Ov_ServiceLocation_UpdateLiveData();
    std::vector<int16_t> kinds;
    for (const Msg &m : queue.drain()) kinds.push_back(m.subtype);
    // The messages come in slot order: velocity 4, live pace 5, then the two location clients. The
    // fix status client in between hears nothing of live data.
    EXPECT_EQ(kinds, (std::vector<int16_t>{4, 5, 1, 1}));
    Ov_ServiceLocation_UpdateLiveData();
    kinds.clear();
    for (const Msg &m : queue.drain()) kinds.push_back(m.subtype);
    // The second update follows at once, so the client with the 60 s interval is skipped and one
    // location message is left.
    EXPECT_EQ(kinds, (std::vector<int16_t>{4, 5, 1}));
    int32_t counter = -1;
    EXPECT_TRUE(Ov_ServiceLocation_GetDistanceCounter(&counter));
    EXPECT_EQ(counter, 0);

    // A queue that goes away takes its slots with it.
    no_clients();
    {
        Queue gone;
        ASSERT_TRUE(Ov_ServiceLocation_RegisterFixStatus(gone.handle(), &status));
    }
    // One start from registering and one stop from the queue's destruction at the end of the
    // block, without any unregister call.
    EXPECT_EQ(gps_notices(), (std::vector<int16_t>{0, 1}));
    Ov_ServiceLocation_LockClients();
    for (uint32_t i = 0; i < kOvLocationClientSlots; i++)
        EXPECT_EQ(Ov_ServiceLocation_GetClients()[i].channel, 0);
    Ov_ServiceLocation_UnlockClients();
}

// One message announces latitude and longitude together, and a second fix inside the interval is
// held back.
TEST(Location, PositionClientsGetBothHalvesAtTheirRate) {
    no_clients();
    Queue queue;
    OvLocationCoordinate position[2] = {};
    // The geolocation port fills its slot itself.
    Ov_ServiceLocation_LockClients();
    OvLocationClient &slot = Ov_ServiceLocation_GetClients()[0];
    slot = OvLocationClient{};
    // The slot's address goes along with the close callback, which tells the service which slot to
    // release when the channel closes.
    slot.channel = Ov_Vos_MsgChannelOpen(queue.handle(), kov_msg_location,
                                         Ov_ServiceLocation_ClientClosed, &slot);
    slot.kind = kOvLocationKindPosition;
    slot.mode = kOvLocationModeNoGps - 1;
    // An hour, far longer than the test runs, so the repeated fix below surely falls within the
    // interval.
    slot.min_interval = 3600;
    slot.buffer = position;
    Ov_ServiceLocation_UnlockClients();
    ASSERT_GT(slot.channel, 0);

    OvLocationFix invalid = fix(0);
    Ov_ServiceLocation_UpdateFix(&invalid);
    EXPECT_TRUE(queue.drain().empty()); // no valid fix: no position
    OvLocationFix valid = fix(1);
    // Delivered right after the invalid fix, which shows that a fix that was not sent does not
    // start the interval.
    Ov_ServiceLocation_UpdateFix(&valid);
    std::vector<Msg> messages = queue.drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].subtype, (int16_t)kOvLocationKindPosition);
    // The message points at the registered array itself: index 0 holds the latitude, index 1 the
    // longitude, with minutes still in raw units.
    EXPECT_EQ(messages[0].as<uint64_t>(), (uint64_t)(uintptr_t)position);
    EXPECT_EQ(position[0].negative, 1);
    EXPECT_EQ(position[0].degrees, 33);
    EXPECT_EQ(position[1].minutes, 204800);
    Ov_ServiceLocation_UpdateFix(&valid);
    EXPECT_TRUE(queue.drain().empty()); // within the minimum interval
    // Frees the slot while position still exists, because the slot holds a pointer to that local
    // array.
    no_clients();
}

// The simulated sensor hub's batches, its notices and handle ownership; the button lines; the
// graphics buffer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sim/ov_drivers_button.h"
#include "host/sim/ov_gfx_mem_private.h"
#include "host/sim/ov_service_sensorhub.h"
#include "sim_test_support.h"
#include "support/capture.h"
#include "vos/ov_vos_queue.h"
#include "vos/ovsys_resource_mgr.h"

using simtest::Msg;
using simtest::Queue;
using simtest::run_as;

namespace {

// Builds a batch of one, with the batch's newest time equal to the time of its sample. The axes
// share their storage with the quaternion only as far as the value type says, so this helper is
// for tests that look at axes or times.
OvSensorSampleBatch one_sample(uint32_t time, int16_t x, int16_t y, int16_t z) {
    OvSensorSampleBatch batch{};
    batch.newest = time;
    batch.count = 1;
    batch.samples[0].timestamp = time;
    batch.samples[0].value.axis[0] = x;
    batch.samples[0].value.axis[1] = y;
    batch.samples[0].value.axis[2] = z;
    return batch;
}

// The hub's state is shared by the whole program, so each test starts from a fresh init with empty
// batches. Start does not close a client's handle, so the tests close what they open.
class Sensorhub : public ::testing::Test {
  protected:
    void SetUp() override {
        simtest::vos_up();
        Ov_ServiceSensorhub_Init();
        // Comes before the loop of starts, so that their notices are not sent to a control queue
        // an earlier test had registered.
        Ov_ServiceSensorhub_RegisterSimControlQueue(0);
        // Start empties a sensor's batch of whatever an earlier test left in it.
        for (uint32_t sensor = 0; sensor < kOvSensorCount; sensor++)
            Ov_ServiceSensorhub_Start(sensor);
    }
};

} // namespace

TEST_F(Sensorhub, BatchesHoldFourteenSamplesUntilTheClientReads) {
    // Room for all 14 notices at once; with a smaller queue some would be held back and the count
    // below would not match the pushes.
    Queue client(32);
    int32_t handle = 0;
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorAccelerometer, client.handle(), 50, &handle),
              kov_ok);
    int32_t second = 0;
    // A sensor has one client at a time, and even the same queue cannot open it twice. The result
    // 17 is also what a push into a full batch gives.
    EXPECT_EQ(Ov_ServiceSensorhub_Open(kOvSensorAccelerometer, client.handle(), 50, &second), 17);

    for (uint32_t i = 0; i < kOvSensorBatchMax; i++) {
        // Each sample differs in time, x and y, so a lost or swapped one shows. The z value is the
        // largest an int16_t can hold.
        auto batch = one_sample(1000 + i, (int16_t)i, (int16_t)-i, 32767);
        ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &batch), kov_ok) << i;
    }
    auto overflow = one_sample(2000, 1, 1, 1);
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &overflow), 17);

    // One new-samples notice per push, without payload.
    auto notices = client.drain();
    // The refused fifteenth push adds no notice, because none was owed from earlier.
    ASSERT_EQ(notices.size(), kOvSensorBatchMax);
    EXPECT_EQ(notices[0].type, kov_msg_accelerometer);
    EXPECT_EQ(notices[0].subtype, kOvSensorNoticeSamples);
    EXPECT_TRUE(notices[0].payload.empty());

    OvSensorSampleBatch read{};
    ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle), kov_ok);
    EXPECT_EQ(read.count, kOvSensorBatchMax);
    // 1013 is the last accepted time, 1000 + 13. The refused sample's 2000 must not have moved it.
    EXPECT_EQ(read.newest, 1013u);
    EXPECT_EQ(read.samples[13].timestamp, 1013u);
    EXPECT_EQ(read.samples[13].value.axis[1], -13);
    EXPECT_EQ(read.samples[13].value.axis[2], 32767);
    EXPECT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle),
              kov_invalid_handle); // empty now

    // Room again; an older sample does not move the newest time back; a batch of several
    // samples must fit whole.
    auto newer = one_sample(900, 0, 0, 0), older = one_sample(300, 0, 0, 0);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &newer), kov_ok);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &older), kov_ok);
    OvSensorSampleBatch twelve{};
    // Two samples are waiting, so twelve more fill the batch to exactly 14. The next push, of a
    // single sample, is then refused.
    twelve.count = 12;
    twelve.newest = 100;
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &twelve), kov_ok);
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &newer), 17);
    ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle), kov_ok);
    EXPECT_EQ(read.count, 14);
    // The largest of 900, 300 and 100, whatever the order of arrival.
    EXPECT_EQ(read.newest, 900u);
    // Samples stay in the order they were pushed and are not sorted by time.
    EXPECT_EQ(read.samples[1].timestamp, 300u);
    // Notices count pushes, not samples: three accepted pushes carried 14 samples.
    EXPECT_EQ(client.drain().size(), 3u);

    EXPECT_EQ(Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, handle), kov_ok);
    EXPECT_EQ(Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, handle), kov_invalid_handle);
    // Without a client the samples wait and nobody is told.
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &newer), kov_ok);
    EXPECT_TRUE(client.drain().empty());
}

// The client's queue may be full of other work when a sample comes: the sample is stored all
// the same, so the push succeeds (a producer told of a failure would push it again), and the
// notice it could not post goes with the next push, a refused one too.
TEST_F(Sensorhub, ASampleBesideAFullClientQueueIsStoredOnceAndAnnouncedWithTheNextPush) {
    // A queue with a single slot, so one foreign message is enough to keep a notice out.
    Queue client(1);
    int32_t handle = 0;
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorOrientation, client.handle(), 100, &handle),
              kov_ok);
    auto other_work = [&] {
        ASSERT_EQ(Ov_Vos_MsgQueueSend((uint32_t)client.handle(), 1, 2, 3, nullptr, 0), kov_ok);
    };
    other_work();
    auto first = one_sample(10, 0, 0, 0);
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &first), kov_ok);
    ASSERT_EQ(client.drain().size(), 1u); // the other work only
    auto second = one_sample(20, 0, 0, 0);
    // The slot is free again, so this push posts one notice, which stands for both stored samples.
    // The client must therefore read the whole batch and not one sample per notice.
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &second), kov_ok);
    auto notices = client.drain();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, kov_msg_orientation);
    EXPECT_EQ(notices[0].subtype, kOvSensorNoticeSamples);
    OvSensorSampleBatch read{};
    ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorOrientation, &read, handle), kov_ok);
    ASSERT_EQ(read.count, 2);
    EXPECT_EQ(read.samples[0].timestamp, 10u);
    EXPECT_EQ(read.samples[1].timestamp, 20u);

    // The batch fills while nobody is told; the refused push brings the owed notice.
    other_work();
    // All 14 pushes succeed while each of their notices finds the queue full. What is owed is a
    // single notice, not 14.
    for (uint32_t i = 0; i < kOvSensorBatchMax; i++) {
        auto batch = one_sample(100 + i, 0, 0, 0);
        ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &batch), kov_ok) << i;
    }
    ASSERT_EQ(client.drain().size(), 1u);
    auto overflow = one_sample(200, 0, 0, 0);
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &overflow),
              kOvSensorhubBatchFull);
    // This notice matters most: the full batch takes no more samples, so without it a client that
    // waits for notices would not learn that it has to read.
    EXPECT_EQ(client.drain().size(), 1u);
    EXPECT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &overflow),
              kOvSensorhubBatchFull);
    EXPECT_TRUE(client.drain().empty()); // told already
    ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorOrientation, &read, handle), kov_ok);
    EXPECT_EQ(read.count, kOvSensorBatchMax);
    // 100 + 13, the last sample that was stored; the refused ones at 200 changed nothing.
    EXPECT_EQ(read.newest, 113u);
    Ov_ServiceSensorhub_Close(kOvSensorOrientation, handle);
}

TEST_F(Sensorhub, OrientationKeepsTheQuaternionWords) {
    Queue client;
    int32_t handle = 0;
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorOrientation, client.handle(), 25, &handle), kov_ok);
    OvSensorSampleBatch batch{};
    batch.count = 1;
    batch.newest = 7;
    batch.samples[0].timestamp = 7;
    // Large, negative and odd values show that all 32 bits of each word survive, sign included.
    // Stored as 16-bit axes they would not.
    const int32_t q[4] = {1 << 30, -(1 << 29), 123456789, -1};
    memcpy(batch.samples[0].value.quaternion, q, sizeof q);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &batch), kov_ok);
    EXPECT_EQ(client.drain()[0].type, kov_msg_orientation);
    OvSensorSampleBatch read{};
    ASSERT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorOrientation, &read, handle), kov_ok);
    EXPECT_EQ(memcmp(read.samples[0].value.quaternion, q, sizeof q), 0);
    // Fourteen samples of 20 bytes, a time and four words each, make 280; the newest time and the
    // count take the other 8. A change of layout would break the readers of this record.
    EXPECT_EQ(sizeof(OvSensorSampleBatch), 288u); // the record the app interfaces read
    Ov_ServiceSensorhub_Close(kOvSensorOrientation, handle);
}

TEST_F(Sensorhub, StartAndStopGoToTheControlClientOrAreDropped) {
    Queue client;
    int32_t handle = 0;
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorGyroscope, client.handle(), 50, &handle), kov_ok);
    uint32_t remainder = 9;
    // The period is a million divided by the rate given at opening: 1000000 / 50 = 20000 with
    // nothing left over.
    EXPECT_EQ(Ov_ServiceSensorhub_GetSamplePeriod(kOvSensorGyroscope, &remainder), 20000u);
    EXPECT_EQ(remainder, 0u);

    // No control client: nothing to tell, nothing fails.
    EXPECT_EQ(Ov_ServiceSensorhub_Start(kOvSensorGyroscope), kov_ok);

    // One slot only, so that the start notice fills it and the stop notice after it finds no room.
    Queue control(1);
    Ov_ServiceSensorhub_RegisterSimControlQueue(control.handle());
    auto pending = one_sample(5, 1, 2, 3);
    // Gives the start something to clear; without this sample the empty read below would prove
    // nothing.
    Ov_ServiceSensorhub_PushSamples(kOvSensorGyroscope, &pending);
    EXPECT_EQ(Ov_ServiceSensorhub_Start(kOvSensorGyroscope), kov_ok); // clears the batch
    OvSensorSampleBatch read{};
    EXPECT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorGyroscope, &read, handle),
              kov_invalid_handle);
    // The control queue is full now: the stop notice is dropped and the hub goes on.
    EXPECT_EQ(Ov_ServiceSensorhub_Stop(kOvSensorGyroscope), kov_ok);
    auto got = control.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, kov_msg_gyroscope);
    EXPECT_EQ(got[0].subtype, kOvSensorNoticeStart);
    EXPECT_EQ(got[0].value, 0u);
    ASSERT_EQ(got[0].payload.size(), 4u);
    // The start notice carries the rate the client asked for when it opened the sensor.
    EXPECT_EQ(got[0].as<uint32_t>(), 50u);
    EXPECT_EQ(Ov_ServiceSensorhub_Stop(kOvSensorGyroscope), kov_ok);
    got = control.drain();
    // One message, from the second stop. The stop dropped earlier is not made up for, unlike a
    // sample notice that found a full queue.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].subtype, kOvSensorNoticeStop);
    EXPECT_TRUE(got[0].payload.empty());

    Ov_ServiceSensorhub_Close(kOvSensorGyroscope, handle);
    // Detached before the sensor is opened again, as the control queue ends with this test.
    Ov_ServiceSensorhub_RegisterSimControlQueue(0);
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorGyroscope, client.handle(), 7, &handle), kov_ok);
    // 1000000 / 7 is 142857 with 1 left over, since 7 * 142857 = 999999. The remainder lets a
    // caller correct for the rounding.
    EXPECT_EQ(Ov_ServiceSensorhub_GetSamplePeriod(kOvSensorGyroscope, &remainder), 142857u);
    EXPECT_EQ(remainder, 1u);
    Ov_ServiceSensorhub_Close(kOvSensorGyroscope, handle);
}

TEST_F(Sensorhub, OnlyTheOwnerReadsOrClosesAndAnEndedAppFreesTheSensor) {
    Queue client;
    int32_t handle = 0;
    run_as(5, [&] {
        ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorAccelerometer, client.handle(), 50, &handle),
                  kov_ok);
    });
    // Pushed from outside app 5: ownership limits reading and closing, not the delivery of
    // samples.
    auto batch = one_sample(1, 1, 1, 1);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &batch), kov_ok);

    OvSensorSampleBatch read{};
    // Another app, and the system itself, may neither read nor close app 5's sensor.
    run_as(6, [&] {
        EXPECT_FALSE(Ov_ServiceSensorhub_IsOwnHandle(kOvSensorAccelerometer, handle));
        EXPECT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle),
                  kov_invalid_handle);
        EXPECT_EQ(Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, handle), kov_invalid_handle);
    });
    EXPECT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle),
              kov_invalid_handle);
    EXPECT_EQ(Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, handle), kov_invalid_handle);
    run_as(5, [&] {
        EXPECT_TRUE(Ov_ServiceSensorhub_IsOwnHandle(kOvSensorAccelerometer, handle));
        // A handle is good only for the sensor it was opened on, even for its owner.
        EXPECT_FALSE(Ov_ServiceSensorhub_IsOwnHandle(kOvSensorGyroscope, handle));
        EXPECT_EQ(Ov_ServiceSensorhub_ReadSamples(kOvSensorAccelerometer, &read, handle), kov_ok);
        // The sample is still there, so the refused reads above did not empty the batch.
        EXPECT_EQ(read.count, 1);
    });

    // App 5 ends without closing: its handle is cleaned up and the sensor is free again.
    ASSERT_EQ(Ovsys_ResourceMgr_AppExited(5), kov_ok);
    int32_t next = 0;
    // Opening would fail with 17 if the sensor still belonged to app 5.
    EXPECT_EQ(Ov_ServiceSensorhub_Open(kOvSensorAccelerometer, client.handle(), 50, &next), kov_ok);
    Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, next);
}

TEST(Buttons, LevelsAreActiveLowAndPressesReachTheCallback) {
    // Static, so that the callback below can reach it without a capture; only a lambda without
    // captures converts to a plain function pointer. It survives a repeated run of the test, hence
    // the clear.
    static std::vector<std::pair<uint32_t, uint8_t>> calls;
    calls.clear();
    Ov_Drivers_Button_Init();
    for (uint32_t i = 0; i < kOvButtonCount; i++) {
        EXPECT_TRUE(Ov_Drivers_Button_IsValid(i));
        EXPECT_EQ(Ov_Drivers_Button_GetLevel(i), 1);
    }
    Ov_Drivers_Button_SetPressed(1, 1); // no callback yet
    // The line reads 0 while pressed and 1 when released, the reverse of the state handed to the
    // callback.
    EXPECT_EQ(Ov_Drivers_Button_GetLevel(1), 0);

    auto callback = [](uint32_t index, uint8_t state) { calls.emplace_back(index, state); };
    Ov_Drivers_Button_RegisterCallback(0, callback);
    Ov_Drivers_Button_RegisterCallback(0, callback); // the same one again is fine
    Ov_Drivers_Button_SetPressed(1, 0);
    Ov_Drivers_Button_SetPressed(2, 1);
    EXPECT_EQ(Ov_Drivers_Button_GetLevel(1), 1);
    EXPECT_EQ(Ov_Drivers_Button_GetLevel(2), 0);
    // One entry per change: registering the same callback twice does not double the calls, and the
    // press made before it was registered is not reported later.
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 0}, {2, 1}}));

    // Programming errors end the program.
    EXPECT_TRUE(ovtest::run_captured([] { Ov_Drivers_Button_GetLevel(3); }).aborted());
    EXPECT_TRUE(ovtest::run_captured([] { Ov_Drivers_Button_SetPressed(3, 1); }).aborted());
    // Even the validity check aborts for an unknown button; it does not return false.
    EXPECT_TRUE(ovtest::run_captured([] { Ov_Drivers_Button_IsValid(3); }).aborted());
    EXPECT_TRUE(ovtest::run_captured([] {
                    // A second lambda is a different function, and button 0 already has a
                    // callback.
                    Ov_Drivers_Button_RegisterCallback(0, [](uint32_t, uint8_t) {});
                }).aborted());
    // Button 2 is still pressed at this point; the init releases it.
    Ov_Drivers_Button_Init();
}

TEST(GfxMem, TheDefaultSizeIsOneMebibyte) {
    void *buffer = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Ov_GfxMem_Alloc(kOvGfxMemDefault, &buffer, &size), kov_ok);
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(size, 0x100000u);
    // The caller owns the buffer and frees it, here before the next call overwrites the pointer.
    free(buffer);
    ASSERT_EQ(Ov_GfxMem_Alloc(4096, &buffer, &size), kov_ok);
    EXPECT_EQ(size, 4096u);
    free(buffer);
}

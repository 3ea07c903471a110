// The interface layer for apps (settings, sensors, apps) and the app debug-command channel with
// its event recording.
#include <gtest/gtest.h>

#include <string>

#include "appmgmt/ovpub_activity.h"
#include "appmgmt/ovpub_app.h"
#include "appmgmt/ovpub_sensors.h"
#include "appmgmt/ovpub_settings.h"
#include "appmgmt/ovpubdnt_app.h"
#include "appmgmt_test_support.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/sim/ov_service_sensorhub.h"
#include "services/settings/ov_system_settings.h"

namespace {

class SensorEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { Ov_ServiceSensorhub_Init(); }
};
const bool s_ready =
    (apptest::install_system(), ::testing::AddGlobalTestEnvironment(new SensorEnvironment), true);

TEST(PublicSettings, ReadableIdsAndSeparators) {
    uint32_t value = 0, length = 99;
    EXPECT_EQ(Ovpub_Settings_Get(6, &value, sizeof value, &length), kov_not_permitted);
    EXPECT_EQ(length, 0u);
    const struct {
        uint32_t stored;
        char shown;
    } separators[] = {{0, '\0'}, {1, ' '}, {2, '\''}, {3, ','}, {4, '.'}, {7, ' '}};
    int shown_count = 0;
    for (const auto &c : separators) {
        // The settings keep only the values their definition allows.
        if (OvSystemSettings_Put(7, &c.stored, sizeof c.stored) != kov_ok) continue;
        shown_count++;
        char shown = 'x';
        ASSERT_EQ(Ovpub_Settings_GetGroupSeparatorChar(&shown, 1, &length), kov_ok);
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(length, 1u);
    }
    EXPECT_GE(shown_count, 4);
    EXPECT_EQ(Ovpub_Settings_GetDecimalSeparatorChar(nullptr, 1, &length), kov_invalid_param);
    uint32_t clock_type = 1;
    ASSERT_EQ(OvSystemSettings_Put(5, &clock_type, sizeof clock_type), kov_ok);
    clock_type = 0;
    ASSERT_EQ(Ovpub_Settings_GetClockType(&clock_type, sizeof clock_type, &length), kov_ok);
    EXPECT_EQ(clock_type, 1u);
    EXPECT_EQ(length, 4u);
    EXPECT_NE(Ovpub_Settings_GetClockType(&clock_type, 2, &length), kov_ok);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Ovpub_Settings_Unsupported(), kov_not_supported);
    EXPECT_EQ(Ovpub_Activity_TenthsToUnits(129), 12);
    EXPECT_EQ(Ovpub_Activity_QueryHook(), 70u);
}

TEST(PublicSensors, BatchesAreConvertedToTheAppsUnits) {
    int32_t queue = Ov_Vos_MsgQueueCreate("SensLsnr", 8, 8);
    ASSERT_GT(queue, 0);
    int32_t accel = Ovpub_Accelerometer_Register(queue, 50);
    int32_t gyro = Ovpub_Gyroscope_Register(queue, 50);
    int32_t orientation = Ovpub_Orientation_Register(queue, 25);
    ASSERT_GT(accel, 0);
    ASSERT_GT(gyro, 0);
    ASSERT_GT(orientation, 0);
    EXPECT_EQ(Ovpub_Accelerometer_Register(queue, 50), -17) << "the sensor has its client";
    EXPECT_TRUE(Ovpub_Accelerometer_IsOwnHandle(accel, 0));
    EXPECT_EQ(Ovpub_Accelerometer_GetSamplePeriod(), 20000u);

    OvSensorSampleBatch batch = {};
    batch.count = 2;
    batch.samples[0].timestamp = 100;
    batch.samples[0].value.axis[0] = 32767;
    batch.samples[0].value.axis[1] = -32768;
    batch.samples[0].value.axis[2] = 1;
    batch.samples[1].timestamp = 110;
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &batch), kov_ok);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorGyroscope, &batch), kov_ok);
    OvSensorReading3 readings[14];
    uint32_t count = 99;
    EXPECT_EQ(Ovpub_Accelerometer_ReadBatch(accel, 15, &count, readings), kov_invalid_param);
    ASSERT_EQ(Ovpub_Accelerometer_ReadBatch(accel, 1, &count, readings), kov_ok);
    ASSERT_EQ(count, 1u) << "no more than asked for";
    EXPECT_EQ(readings[0].time_ms, 100u);
    EXPECT_EQ(readings[0].x, 41132071);
    EXPECT_EQ(readings[0].y, -41133326);
    EXPECT_EQ(readings[0].z, 1255) << "truncated toward zero";
    EXPECT_EQ(Ovpub_Accelerometer_ReadBatch(accel, 14, &count, readings), kov_invalid_handle);
    EXPECT_EQ(count, 0u) << "the batch was taken";
    ASSERT_EQ(Ovpub_Gyroscope_ReadBatch(gyro, 14, &count, readings), kov_ok);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(readings[0].x, 36602207);

    OvSensorSampleBatch quaternions = {};
    quaternions.count = 1;
    quaternions.samples[0].timestamp = 7;
    int32_t q[4] = {4096, 1024, -2047, 3000}; // w, x, y, z in Q10
    memcpy(quaternions.samples[0].value.quaternion, q, sizeof q);
    ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorOrientation, &quaternions), kov_ok);
    OvSensorReading4 orientations[14];
    EXPECT_EQ(Ovpub_Orientation_ReadBatch(orientation, 15, &count, orientations),
              kov_invalid_param);
    ASSERT_EQ(Ovpub_Orientation_ReadBatch(orientation, 14, &count, orientations), kov_ok);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(orientations[0].value[0], 1);
    EXPECT_EQ(orientations[0].value[1], -1);
    EXPECT_EQ(orientations[0].value[2], 2);
    EXPECT_EQ(orientations[0].value[3], 4) << "w comes last";

    EXPECT_EQ(Ovpub_Accelerometer_Unregister(accel), kov_ok);
    EXPECT_EQ(Ovpub_Gyroscope_Unregister(gyro), kov_ok);
    EXPECT_EQ(Ovpub_Orientation_Unregister(orientation), kov_ok);
    Ov_Vos_MsgQueueDelete((uint32_t)queue);
    EXPECT_EQ(Ovpub_Ppg_Register(0), -3);
    EXPECT_EQ(Ovpub_Ppg_GetChannelCount(), 0u);
}

TEST(PublicApps, IdentityAndTheClockFaceList) {
    char text[kOvUuidTextSize];
    ASSERT_EQ(Ovpub_App_GetCurrentAppUuidText(text), kov_ok);
    EXPECT_STREQ(text, "00000001-0000-4000-8000-0000002e5d94") << "the test runs as the system";
    OvUuid system;
    OvUtil_AppUuid_FromBuiltinId(1, &system);
    bool installed = false;
    EXPECT_EQ(Ovpub_App_IsUuidInstalled(&system, &installed), kov_ok);
    EXPECT_TRUE(installed);
    OvUuid unknown = apptest::uuid_of("12345678-1234-1234-1234-123456789abc");
    EXPECT_EQ(Ovpub_App_IsUuidInstalled(&unknown, &installed), kov_ok);
    EXPECT_FALSE(installed);

    apptest::fresh_database();
    for (uint32_t id : {3u, 4u, 5u}) {
        OvUuid uuid = {};
        uuid.bytes[0] = (uint8_t)id;
        ASSERT_EQ(Ovsys_Appmgr_SetUuid(id, &uuid), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetName(id, ("Face" + std::to_string(id)).c_str()), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(id, id == 4), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(id, 0), kov_ok);
        // The switcher, which the start-up brings up, tells clock faces by their type.
        ASSERT_EQ(Ovsys_Appmgr_SetAppType(id, id == 5 ? kOvAppTypeApp : kOvAppTypeClockFace),
                  kov_ok);
    }
    uint32_t ids[] = {3, 4, 5};
    ASSERT_EQ(Ovsys_Appmgr_RegisterIds(ids, 3), kov_ok);
    OvUuid active = {};
    active.bytes[0] = 3;
    ASSERT_EQ(OvSystemSettings_Put(35, active.bytes, sizeof active.bytes), kov_ok);
    OvClockFaceRow rows[4];
    uint64_t count = 0;
    ASSERT_EQ(Ovpub_App_ListClockFaces(rows, &count), kov_ok);
    // The sideloaded face is left out; the built-in JavaScript runtime (type 17) counts.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(rows[0].app_id, 3u);
    EXPECT_EQ(rows[0].active, 1);
    EXPECT_STREQ(rows[0].display_name, "Face3");
    EXPECT_EQ(rows[1].app_id, 111u);
    EXPECT_EQ(rows[1].active, 0);
}

// -- the debug-command channel

// A running app on a thread of its own: it takes one command from its queue and answers it
// with the given bytes, as a thread of the given process. A busy app first spends busy_ms
// elsewhere, then passes over the other messages in front of the command.
class AnsweringApp {
  public:
    AnsweringApp(uint8_t process_id, std::string answer, int16_t *seen_subtype = nullptr,
                 uint32_t busy_ms = 0)
        : answer_(std::move(answer)), seen_(seen_subtype), busy_ms_(busy_ms) {
        desc_ = {0, "DbgApp", prv_run, 0, 0, process_id, 1};
        EXPECT_EQ(Ov_Vos_ThreadCreate(&desc_, this, nullptr), kov_ok);
        // The app makes its own queue, as an app thread does.
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return ready_; });
    }
    ~AnsweringApp() {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return finished_; });
        Ov_Vos_MsgQueueDelete(queue_);
    }
    uint32_t queue() const { return queue_; }
    eOvStatus answer_status() {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return finished_; });
        return status_;
    }

  private:
    static void prv_run(void *argument) {
        AnsweringApp *self = (AnsweringApp *)argument;
        {
            std::lock_guard<std::mutex> hold(self->lock_);
            int32_t queue = Ov_Vos_MsgQueueCreate("DbgApp", 4, 16);
            self->queue_ = queue > 0 ? (uint32_t)queue : 0;
            self->ready_ = true;
            self->done_.notify_all();
        }
        if (self->busy_ms_) Ov_Vos_ThreadSleep(self->busy_ms_);
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[16];
        eOvStatus status;
        do {
            status = Ov_Vos_MsgQueueReceive(self->queue_, 5000, &type, &subtype, &value, payload,
                                            sizeof payload, &length);
        } while (status == kov_ok && type != kCommandType);
        if (self->seen_) *self->seen_ = subtype;
        eOvStatus answered = status;
        if (status == kov_ok)
            answered = Ovpubdnt_App_DebugCommandResult(self->answer_.data(), self->answer_.size());
        std::lock_guard<std::mutex> hold(self->lock_);
        self->status_ = answered;
        self->finished_ = true;
        self->done_.notify_all();
    }

    static constexpr int16_t kCommandType = 99;
    std::string answer_;
    int16_t *seen_;
    uint32_t busy_ms_;
    uint32_t queue_ = 0;
    sOvVosThreadDesc desc_;
    std::mutex lock_;
    std::condition_variable done_;
    bool ready_ = false;
    bool finished_ = false;
    eOvStatus status_ = kov_fail;
};

TEST(DebugCommand, AResultComesBackCutOrPadded) {
    uint8_t result[16];
    EXPECT_EQ(Ovpubdnt_App_SendDebugCommand(5, 99, 1, "p", 0, result, sizeof result),
              kov_invalid_param);
    EXPECT_EQ(Ovpubdnt_App_SendDebugCommand(5, 99, 1, nullptr, 0, result, sizeof result),
              kov_not_found)
        << "no app runs";
    const struct {
        std::string answer;
        eOvStatus app_status;
        std::string expected;
    } cases[] = {
        {"0123456789", kov_ok, std::string("0123456789") + std::string(6, '\0')},
        {std::string(20, 'z'), kov_no_mem, std::string(16, '\0')},
    };
    for (const auto &c : cases) {
        int16_t seen = 0;
        AnsweringApp app(5, c.answer, &seen);
        Ov_Gui_Launcher_SetRunningAppForTest(5, app.queue());
        memset(result, 0xEE, sizeof result);
        EXPECT_EQ(Ovpubdnt_App_SendDebugCommand(5, 99, 7, "ab", 2, result, sizeof result), kov_ok);
        EXPECT_EQ(app.answer_status(), c.app_status);
        EXPECT_EQ(seen, 7);
        EXPECT_EQ(std::string((char *)result, sizeof result), c.expected);
    }
    Ov_Gui_Launcher_SetRunningAppForTest(kOvAppIdNone, 0);
}

TEST(DebugCommand, OnlyTheTargetAnswers) {
    uint8_t result[8];
    // The system's own ids answer as the system: an answer from process 112 ends the wait.
    {
        AnsweringApp system(112, "sys");
        Ov_Gui_Launcher_SetRunningAppForTest(120, system.queue());
        ASSERT_EQ(Ovpubdnt_App_SendDebugCommand(120, 99, 1, nullptr, 0, result, sizeof result),
                  kov_ok);
        EXPECT_EQ(std::string((char *)result, 3), "sys");
    }
    // An answer from another app is refused, and the sender ends as after a time-out.
    {
        AnsweringApp stranger(6, "lie");
        Ov_Gui_Launcher_SetRunningAppForTest(5, stranger.queue());
        memset(result, 0xEE, sizeof result);
        EXPECT_EQ(Ovpubdnt_App_SendDebugCommand(5, 99, 1, nullptr, 0, result, sizeof result),
                  kov_timeout);
        EXPECT_EQ(stranger.answer_status(), kov_invalid_handle);
        EXPECT_EQ(std::string((char *)result, sizeof result), std::string(8, '\0'));
    }
    Ov_Gui_Launcher_SetRunningAppForTest(kOvAppIdNone, 0);
    EXPECT_EQ(Ovpubdnt_App_DebugCommandResult("late", 4), kov_invalid_handle);
    EXPECT_EQ(Ovpubdnt_App_DebugCommandResult(nullptr, 4), kov_invalid_param);
}

TEST(DebugCommand, ABurstInFrontOfTheCommandDoesNotCostIt) {
    int16_t seen = 0;
    AnsweringApp app(5, "late", &seen, 200);
    Ov_Gui_Launcher_SetRunningAppForTest(5, app.queue());
    // Change notices fill the busy app's four places before the command is sent.
    for (int16_t notice = 0; notice < 4; notice++)
        ASSERT_EQ(Ov_Vos_MsgQueueSend(app.queue(), 1, notice, 0, nullptr, 0), kov_ok);
    uint8_t result[4];
    EXPECT_EQ(Ovpubdnt_App_SendDebugCommand(5, 99, 3, nullptr, 0, result, sizeof result), kov_ok);
    EXPECT_EQ(app.answer_status(), kov_ok);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(std::string((char *)result, sizeof result), "late");
    Ov_Gui_Launcher_SetRunningAppForTest(kOvAppIdNone, 0);
}

TEST(DebugCommand, EventsAreRecordedIntoAFile) {
    EXPECT_EQ(Ovpubdnt_App_RecordEvent(1, 0, "x", 1), kov_fail) << "no recording started";
    ASSERT_EQ(Ovpubdnt_App_StartRecording("/system/staging/record.bin"), kov_ok);
    ASSERT_EQ(Ovpubdnt_App_RecordEvent(1, 2, "abc", 3), kov_ok);
    ASSERT_EQ(Ovpubdnt_App_RecordEvent(2, 3, nullptr, 0), kov_ok);
    EXPECT_EQ(Ovpubdnt_App_RecordEvent(3, 0, "x", 1), kov_invalid_param);
    EXPECT_EQ(Ovpubdnt_App_RecordEvent(1, 4, "x", 1), kov_invalid_param);
    ASSERT_EQ(Ovpubdnt_App_StopRecording(), kov_ok);
    std::string file = ovtest::read_file(ovtest::host("staging/record.bin"));
    ASSERT_EQ(file.size(), 20u + 8 + 3 + 8);
    EXPECT_EQ(file.substr(0, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(file.substr(2, 18), std::string("02:34:56:78:9A:BC\0", 18));
    EXPECT_EQ(file.substr(20, 4), std::string("\x03\x01\x02\x00", 4));
    EXPECT_EQ(file.substr(28, 3), "abc");
    EXPECT_EQ(file.substr(31, 4), std::string("\x00\x02\x03\x00", 4));
}

} // namespace

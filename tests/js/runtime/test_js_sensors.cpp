// The sensor base class over the real motion port and sensor hub: batch boundaries inside one
// notice, the samples shared by every active sensor of a kind, and the port's thinning of the
// 100 Hz source to the asked frequency. Samples are pushed into the hub and the notice is
// handed to the dispatcher as the app host does.
#include <string>
#include <vector>

#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/sim_test_support.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js_script_fixture.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// The motion port drops this many raw samples after a start at 100 Hz.
constexpr uint32_t kSettle = 14;

class JsSensors : public JsScriptTest {
  protected:
    void SetUp() override {
        simtest::vos_up();
        Ov_ServiceSensorhub_Init();
        Ov_ServiceSensorhub_RegisterSimControlQueue(0);
        // Batches came with API 3.0.0; from 4.1.0 this watch reports no motion sensors.
        Open(kOvJsApiVersion_3_0_0);
    }
    // Raw accelerometer samples with the given time stamps (x = the time stamp / 100), at most
    // 14 a notice, each notice dispatched once they are in the hub.
    void Feed(const std::vector<uint32_t> &times) {
        for (size_t at = 0; at < times.size(); at += kOvSensorBatchMax) {
            OvSensorSampleBatch batch = {};
            for (size_t i = at; i < times.size() && batch.count < kOvSensorBatchMax; i++) {
                OvSensorSample &sample = batch.samples[batch.count++];
                sample.timestamp = times[i];
                sample.value.axis[0] = (int16_t)(times[i] * 8);
                batch.newest = times[i];
            }
            ASSERT_EQ(Ov_ServiceSensorhub_PushSamples(kOvSensorAccelerometer, &batch), kov_ok);
            Ov_JsAPI_Sensor_Dispatch(kOvJsSensorAccelerometer, nullptr);
        }
    }
    // A queue standing for the control client's notices of the sensor hub.
    static uint32_t Control() {
        static int n = 0;
        int32_t queue = Ov_Vos_MsgQueueCreate(("sensctl" + std::to_string(n++)).c_str(), 16, 8);
        EXPECT_GT(queue, 0);
        Ov_ServiceSensorhub_RegisterSimControlQueue(queue);
        return (uint32_t)queue;
    }
    static void EndControl(uint32_t queue) {
        Ov_ServiceSensorhub_RegisterSimControlQueue(0);
        Ov_Vos_MsgQueueDelete(queue);
    }
    // The accelerometer stop requests that reached the control queue since the last look.
    static int Stops(uint32_t queue) {
        int stops = 0;
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[8];
        while (Ov_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &value, payload, sizeof payload,
                                      &length) == kov_ok) {
            if (type == kov_msg_accelerometer && subtype == kOvSensorNoticeStop) stops++;
        }
        return stops;
    }
    static std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
        std::vector<uint32_t> times;
        for (uint32_t t = first; t < first + count; t++) times.push_back(t);
        return times;
    }
};

} // namespace

TEST_F(JsSensors, BatchesCompleteInsideOneNoticeAndEveryActiveSensorGetsTheSamples) {
    Run(R"(var A = require("accelerometer").Accelerometer;
var log = [];
var batched = new A({ frequency: 100, batch: 3 });
var single = new A({ frequency: 100 });
var first;
batched.onreading = function () {
  if (!first) first = batched.readings;
  log.push("batch " + Array.prototype.join.call(batched.readings.timestamp, ","));
};
single.addEventListener("reading", function () { log.push("single " + single.timestamp); });
batched.start();
single.start();)");
    Feed(Range(1, kSettle));
    EXPECT_EQ(Run("console.log(log.length + ' ' + single.x + ' ' + batched.readings.x[0])"),
              "0 null NaN");

    Feed(Range(100, 7));
    // The single sensor is newer: it is offered each notice first.
    EXPECT_EQ(Run("console.log(log.join('|'))"),
              "single 100|single 101|single 102|single 103|single 104|single 105|single 106|"
              "batch 100,101,102|batch 103,104,105");
    // The seventh sample starts a new readings object; the one the script kept is unchanged,
    // and the latest values are those of the seventh (848 of 32767 full scale: 1.015 m/s^2).
    EXPECT_EQ(Run(R"(console.log(Array.prototype.join.call(batched.readings.timestamp, ",") + " " +
  Array.prototype.join.call(first.timestamp, ",") + " " + batched.timestamp + " " +
  (first === batched.readings) + " " + batched.x.toFixed(3));)"),
              "106,NaN,NaN 100,101,102 106 false 1.015");
}

TEST_F(JsSensors, ThePortKeepsOneRawSampleInEveryStepAfterTheSettlingOnes) {
    struct Case {
        int frequency;
        uint32_t raw;
        const char *kept;
    };
    // 100 / f raw samples a step; 100 / f + 13 dropped after the start.
    const Case cases[] = {
        {250, 20, "14,15,16,17,18,19"},
        {25, 40, "17,21,25,29,33,37"},
        {3, 130, "46,79,112"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequency);
        Reopen(kOvJsApiVersion_3_0_0);
        Run("var log = []; var a = new (require('accelerometer').Accelerometer)({ frequency: " +
            std::to_string(c.frequency) +
            " });\na.onreading = function () { log.push(a.timestamp); };\na.start();");
        Feed(Range(0, c.raw));
        EXPECT_EQ(Run("console.log(log.join(','))"), c.kept);
    }
}

TEST_F(JsSensors, AStoppedSensorTakesNoneOfTheSamplesOthersStillGet) {
    Run(R"(var A = require("accelerometer").Accelerometer;
var log = [];
var a = new A({ frequency: 100 }), b = new A({ frequency: 100 }), idle = new A();
a.onreading = function () { log.push("a" + a.timestamp); };
b.onreading = function () { log.push("b" + b.timestamp); };
a.start();
b.start();)");
    Feed(Range(0, kSettle));
    Feed({20});
    uint32_t control = Control();
    Run("b.stop();");
    Feed({21});
    // The newer inactive sensor kept nothing from the others; the port still feeds a.
    EXPECT_EQ(Run("console.log(log.join(' ') + ' ' + b.activated + ' ' + b.timestamp)"),
              "b20 a20 a21 false 20");
    EXPECT_EQ(Stops(control), 0);
    EndControl(control);
}

TEST_F(JsSensors, ACollectedActiveSensorStopsThePort) {
    uint32_t control = Control();
    Run(R"(var a = new (require("accelerometer").Accelerometer)({ frequency: 100 });
a.start();
a = null;)");
    EXPECT_EQ(Stops(control), 0);
    quoll_gc(0);
    EXPECT_EQ(Stops(control), 1);
    EndControl(control);
}

TEST_F(JsSensors, AStartTheHubRefusesSaysSoAndRaisesNoActivate) {
    // Another client holds the accelerometer: the hub answers busy.
    simtest::Queue queue(16, 8);
    int32_t holder = 0;
    ASSERT_EQ(Ov_ServiceSensorhub_Open(kOvSensorAccelerometer, queue.handle(), 100, &holder),
              kov_ok);
    std::string out = RunRaw(R"(var log = [];
var a = new (require("accelerometer").Accelerometer)({ frequency: 100 });
a.onactivate = function () { log.push("on"); };
a.addEventListener("activate", function () { log.push("listener"); });
a.start();
console.log("after " + a.activated + " " + log.length);)");
    EXPECT_NE(out.find("> Sensor start failed\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("> after false 0\r\n"), std::string::npos) << out;
    // One hub read's worth: nobody takes them, and the refused sensor is given none.
    Feed(Range(0, kSettle));
    EXPECT_EQ(Run("console.log(a.x)"), "null");

    // Once the hub is free the same sensor starts, and only then raises "activate".
    ASSERT_EQ(Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, holder), kov_ok);
    EXPECT_EQ(Run("a.start(); console.log(a.activated + ' ' + log.join(','))"), "true on,listener");
    Feed(Range(0, kSettle + 1));
    EXPECT_EQ(Run("console.log(a.timestamp)"), "14");
}

TEST_F(JsSensors, SetOptionsChecksItsValuesAndDropsTheReadingsOfBatchZero) {
    // From 5.0.0 this watch has no motion sensors; its barometer takes the options.
    Reopen(kOvJsApiVersion_5_0_0);
    const struct {
        const char *options;
        const char *expected;
    } cases[] = {
        {"{}", "4 3 3"},
        {"{ frequency: 4, batch: 3 }", "4 3 3"},
        {"'fast'", "4 3 3"},
        {"{ frequency: 0 }", "Error: Invalid sensor frequency option 4 3 3"},
        {"{ batch: -1 }", "Error: Invalid sensor batch option 4 3 3"},
        {"{ frequency: 2.5 }", "3 3 3"},
        {"{ batch: 0 }", "4 0 undefined"},
        {"{ batch: 5 }", "4 5 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        std::string options = c.options;
        EXPECT_EQ(Run("var b = new (require('barometer').Barometer)({ frequency: 4, batch: 3 });\n"
                      "var kept = b.readings, error = '';\n"
                      "try { b.setOptions(" +
                      options +
                      "); } catch (e) { error = e.name + ': ' + e.message + ' '; }\n"
                      "console.log(error + b.frequency + ' ' + b.batch + ' ' +\n"
                      "  (b.readings === undefined ? 'undefined' : b.readings.pressure.length) +\n"
                      "  (b.readings === undefined || b.readings === kept ? '' : ' new'));"),
                  c.expected);
    }
}

TEST_F(JsSensors, ASensorCollectedWhileAListenerRunsIsLeftOutOfTheWalkAndFreedAfterIt) {
    // The script may ask for a collection in the middle of a delivery.
    quoll_value_t global = quoll_get_global_object();
    Ov_JsAPI_DefineFunction(global, "collect",
                            [](const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) -> quoll_value_t {
                                quoll_gc(0);
                                return quoll_create_undefined();
                            });
    quoll_release_value(global);
    uint32_t control = Control();
    Run(R"(var A = require("accelerometer").Accelerometer, log = [];
var older = new A({ frequency: 100 }), newer = new A({ frequency: 100 });
older.onreading = function () { log.push("older " + older.timestamp); };
// The newer sensor is offered each notice first; its listener drops the older one.
newer.onreading = function () {
  log.push("newer " + newer.timestamp);
  if (newer.timestamp === 31) { older = null; collect(); }
};
older.start();
newer.start();)");
    Feed(Range(0, kSettle));
    Feed({30, 31});
    // The older sensor was active when it went: the port stays for the newer one.
    EXPECT_EQ(Stops(control), 0);
    Feed({32});
    // Both samples of the notice went to the newer sensor before the older one was dropped, and
    // the walk passed over the collected record.
    EXPECT_EQ(Run("console.log(log.join(','))"), "newer 30,newer 31,newer 32");
    Run("newer.stop();");
    EXPECT_EQ(Stops(control), 1);
    EndControl(control);
}

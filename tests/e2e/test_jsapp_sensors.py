"""The sensor, display, user-profile and user-activity modules of JavaScript apps on the real
binary: real ZIP bundles over the bridge, readings and device changes sent over the
simulator-control channel, and what the app prints."""
import asyncio
import time
import unittest

import test_jsapp
from control_client import request
from test_jsapp import app_bundle

# Two accelerometers at the source rate (every raw sample kept once the first 14 settle): one
# in batches of 3, and one reading by reading made after it, so that each notice reaches the
# single one first; a newer inactive one must not keep samples from them, and stopping the
# single one from the batch's handler must leave the batched one running.
MOTION = b"""var Accelerometer = require("accelerometer").Accelerometer;
var batched = new Accelerometer({ frequency: 100, batch: 3 });
var single = new Accelerometer({ frequency: 100 });
var idle = new Accelerometer({ frequency: 100 });
console.log("before " + single.x + " " + single.activated + " " + batched.readings.x.length);
single.onactivate = function () { console.log("activate single"); };
single.addEventListener("reading", function () {
  console.log("single " + single.x.toFixed(2) + " " + single.y.toFixed(2) + " " +
              single.z.toFixed(2) + " " + single.timestamp);
});
var batches = 0;
batched.onreading = function () {
  var r = batched.readings;
  batches++;
  console.log("batch " + batches + " " + Array.prototype.map.call(r.x, function (v) {
    return v.toFixed(1); }).join(",") + " " + Array.prototype.join.call(r.timestamp, ","));
  if (batches === 1) { single.stop(); console.log("stopped " + single.activated); }
};
single.start();
single.start();
batched.start();
console.log("ready " + single.activated + " " + idle.activated);
"""

# Rates arrive in radians per second, orientations as (scalar, i, j, k).
ROTATION = b"""var gyro = new (require("gyroscope").Gyroscope)({ frequency: 100 });
gyro.onreading = function () {
  console.log("gyro " + gyro.x.toFixed(2) + " " + gyro.y.toFixed(2) + " " + gyro.z.toFixed(2) +
              " " + gyro.timestamp);
};
var orientation = new (require("orientation").OrientationSensor)({ frequency: 100 });
orientation.onreading = function () {
  console.log("orientation " + orientation.quaternion.map(function (v) {
    return v.toFixed(3); }).join(",") + " " + orientation.timestamp);
};
gyro.start();
orientation.start();
console.log("ready " + gyro.activated + " " + orientation.activated);
"""

# The app's thread is kept busy, so that the sensors' notices pile up in its queue, until the
# control channel sets the user's age (or for 8 s at most: the launcher ends an app that does not
# answer for 10 s).
BLOCKED = ROTATION + b"""var user = require("user-profile").user;
setTimeout(function () {
  console.log("busy");
  var until = Date.now() + 8000;
  while (user.age !== 41 && Date.now() < until) {}
  console.log("free " + user.age);
}, 0);
"""

OTHERS = b"""var Barometer = require("barometer").Barometer;
var baro = new Barometer({ frequency: 2 });
baro.onreading = function () { console.log("baro " + baro.pressure + " " + baro.timestamp); };
baro.start();
var HeartRateSensor = require("heart-rate").HeartRateSensor;
var hrm = new HeartRateSensor();
hrm.onreading = function () { if (hrm.heartRate === 72) console.log("hr " + hrm.heartRate); };
hrm.start();
var BodyPresenceSensor = require("body-presence").BodyPresenceSensor;
var body = new BodyPresenceSensor();
body.onreading = function () { console.log("body " + body.present); };
body.onactivate = function () { console.log("body activate"); };
body.start();
console.log("ready " + hrm.activated + " " + baro.activated);
"""

DENIED = b"""var hr = require("heart-rate");
var hrm = new hr.HeartRateSensor();
hrm.onactivate = function () { console.log("activate"); };
hrm.start();
console.log("hrm " + hrm.activated + " " + ("confidence" in hrm));
var body = new (require("body-presence").BodyPresenceSensor)();
body.onactivate = function () { console.log("activate body"); };
body.start();
console.log("body " + body.activated + " " + body.present);
var ppg = new (require("internal/heart-rate-ppg").HeartRatePPGSensor)();
ppg.onactivate = function () { console.log("activate ppg"); };
ppg.start();
console.log("ppg " + ppg.activated + " " + ppg.readings.green.tx.length);
var user = require("user-profile").user;
console.log("user " + user.age + " " + user.weight + " " + user.heartRateZone(100));
var today = require("user-activity").today;
console.log("steps " + today.local.steps);
"""

# With its permission the raw optical signal is still refused: this watch has no optical
# sensor, so the start fails and the sensor stays inactive.
UNAVAILABLE = b"""var ppg = new (require("internal/heart-rate-ppg").HeartRatePPGSensor)({ batch: 5 });
ppg.onactivate = function () { console.log("activate ppg"); };
ppg.addEventListener("activate", function () { console.log("activate listener"); });
ppg.start();
console.log("ppg " + ppg.activated + " " + ppg.readings.red.rx.length + " " +
            ppg.readings.ir.invalid);
ppg.stop();
console.log("stopped " + ppg.activated);
"""

PROFILE = b"""var user = require("user-profile").user;
var activity = require("user-activity");
var settings = require("user-settings");
function show() {
  console.log("user " + user.age + " " + user.height + " " + user.weight + " " + user.gender +
              " " + user.restingHeartRate + " " + user.stride.walk + " " +
              user.heartRateZone(100) + " " + user.heartRateZone(200));
  console.log("today " + activity.today.local.steps + " " + activity.today.adjusted.adjusted +
              " " + activity.today.adjusted.steps + " " + activity.goals.steps);
  console.log("settings " + settings.units.distance + " " + settings.locale.language + " " +
              settings.preferences.clockDisplay + " " + (require("user-settings") === settings));
  try { user.heartRateZone(300); } catch (e) { console.log(e.name); }
}
show();
// Values are read on every access: the app looks again until the control channel's arrive.
var poll = setInterval(function () {
  if (user.age === 41 && activity.today.local.steps === 4321) { clearInterval(poll); show(); }
}, 50);
"""

DISPLAY = b"""var display = require("display").display;
display.onchange = function () { console.log("onchange " + display.on); };
display.addEventListener("change", function (e) { console.log("listener " + e.type); });
display.brightnessOverride = 0.5;
console.log("brightness " + display.brightnessOverride + " " + ("aodAllowed" in display));
try { display.brightnessOverride = "max"; } catch (e) { console.log(e.name + ": " + e.message); }
display.brightnessOverride = undefined;
console.log("reset " + display.brightnessOverride + " " + (require("display").default === display));
"""

DISPLAY_EVENTS = b"""var display = require("display").display;
display.onchange = function (e) { console.log("onchange " + display.on + " " + e); };
display.addEventListener("change", function (e) { console.log("listener " + e.type + " " +
                                                              display.on); });
console.log("watching " + display.autoOff);
"""

# Newer apps: activity history queries, named brightness levels and the always-on display's
# permission. Without the heart-rate permission no record carries a heart rate.
NEWER = b"""var activity = require("user-activity");
var m = activity.minuteHistory, d = activity.dayHistory;
var all = m.query(), none = m.query({ limit: 0 }), capped = m.query({ limit: 100 });
console.log("history " + m.maxRecordCount + " " + all.length + " " + none.length + " " +
            capped.length + " " + d.query().length + " " + d.query({ limit: 2 }).length + " " +
            all.some(function (r) { return r.averageHeartRate !== undefined; }) + " " +
            d.query().some(function (r) { return r.restingHeartRate !== undefined; }) + " " +
            typeof activity.primaryGoal);
try { m.query({ limit: -1 }); } catch (e) { console.log("limit " + e.name); }
var display = require("display").display;
display.brightnessOverride = "normal";
console.log("level " + display.brightnessOverride);
try { display.brightnessOverride = "bright"; } catch (e) {
  console.log(e.message + " " + display.brightnessOverride); }
display.aodAllowed = true;
console.log("aod " + display.aodAllowed + " " + display.aodAvailable + " " + display.aodActive);
"""

GATED_OLD = b"""["body-presence", "internal/heart-rate-ppg"].forEach(function (name) {
  try { require(name); } catch (e) { console.log(e.message); }
});
var acc = require("accelerometer");
console.log("old " + ("default" in acc) + " " + typeof acc.Accelerometer);
"""

GATED_NEW = b"""var acc = require("accelerometer");
console.log("new " + JSON.stringify(acc) + " " + typeof acc.Accelerometer + " " +
            typeof require("barometer").Barometer + " " + ("setOptions" in new
            (require("barometer").Barometer)()));
"""


class JsAppSensors(test_jsapp.JsAppHarness):
    def wait_after(self, s, mark, text, timeout=60.0):
        """Waits until the output after the first mark bytes holds the text."""
        deadline = time.monotonic() + timeout
        with s.sim._lock:
            while text not in s.sim._out[mark:]:
                left = deadline - time.monotonic()
                if left <= 0 or s.sim.process.poll() is not None:
                    break
                s.sim._lock.wait(min(left, 0.1))
        out = s.sim.stdout()[mark:]
        self.assertIn(text, out, out.decode(errors="replace")[-4000:])
        return out

    async def settle_then_read_motion(self, s, settled):
        """The settling samples of the gyroscope and orientation sensors from sample `settled`
        to the fourteenth, then one real reading of each, which the script prints."""
        for n in range(settled, 14):
            await self.send_reading(s, "gyroscope", {"timestamp": n, "x": 0, "y": 0, "z": 0})
            await self.send_reading(s, "orientation",
                                    {"timestamp": n, "quaternion": [1, 0, 0, 0]})
        await self.send_reading(s, "gyroscope",
                                {"timestamp": 8000, "x": 1.5, "y": -3, "z": 0.25})
        await self.send_reading(s, "orientation",
                                {"timestamp": 8001, "quaternion": [0.5, 0.1, -0.2, 0.8]})
        self.wait(s, b"> gyro 1.50 -3.00 0.25 8000\r\n")
        self.wait(s, b"> orientation 0.500,0.100,-0.200,0.800 8001\r\n")

    async def send_reading(self, s, sensor, reading, timeout=60.0):
        """One reading; the hub holds 14 unread samples, so a full hub is asked again once the
        app has read."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            answer = await s.control.call(request(
                "sensor.update", {"sensor": sensor, "readings": [reading]}))
            if "result" in answer:
                return
            self.assertLess(loop.time(), deadline, answer)
            await asyncio.sleep(0.05)

    def test_motion_readings_arrive_with_units_timestamps_and_batches(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": MOTION}, extra={"apiVersion": "3.0.0"}))
            self.wait(s, b"> before null false 3\r\n")
            self.wait(s, b"> activate single\r\n")
            self.wait(s, b"> ready true false\r\n")
            # The samples right after a start settle the sensor and are dropped.
            for n in range(14):
                await self.send_reading(s, "accelerometer",
                                        {"timestamp": 100 + n, "x": 0, "y": 0, "z": 0})
            readings = [(9.81, -4.9, 0.5, 5000), (1.0, 2.0, 3.0, 5010), (-1.5, 0, 0, 5020)]
            for x, y, z, t in readings:
                await self.send_reading(s, "accelerometer", {"timestamp": t, "x": x, "y": y,
                                                             "z": z})
            self.wait(s, b"> single 9.81 -4.90 0.50 5000\r\n")
            self.wait(s, b"> single -1.50 0.00 0.00 5020\r\n")
            self.wait(s, b"> batch 1 9.8,1.0,-1.5 5000,5010,5020\r\n")
            self.wait(s, b"> stopped false\r\n")
            for n in range(3):
                await self.send_reading(s, "accelerometer",
                                        {"timestamp": 6000 + n, "x": n, "y": 0, "z": 0})
            self.wait(s, b"> batch 2 0.0,1.0,2.0 6000,6001,6002\r\n")
            # The stopped sensor took none of them.
            self.assertNotIn(b"> single 0.00", s.sim.stdout())
            self.assertEqual(s.sim.stdout().count(b"activate single"), 1)
        self.run_async(scenario())

    def test_gyroscope_and_orientation_readings_arrive_in_the_apps_units(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": ROTATION}, extra={"apiVersion": "3.0.0"}))
            self.wait(s, b"> ready true true\r\n")
            await self.settle_then_read_motion(s, 0)
            # Only the reading after the settling ones reached the script.
            out = s.sim.stdout()
            self.assertEqual((out.count(b"> gyro "), out.count(b"> orientation ")), (1, 1))
        self.run_async(scenario())

    def test_readings_stored_while_the_apps_queue_is_full_are_answered_as_stored(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": BLOCKED},
                extra={"apiVersion": "3.0.0", "requestedPermissions": ["access_user_profile"]}))
            self.wait(s, b"> ready true true\r\n")
            self.wait(s, b"> busy\r\n")
            # Sixteen notices for a queue of fifteen: the last samples find it full. Each is
            # stored, and so answered; a client that took an error would send it again.
            answers = []
            for n in range(8):
                for sensor, reading in (("gyroscope", {"x": 0, "y": 0, "z": 0}),
                                        ("orientation", {"quaternion": [1, 0, 0, 0]})):
                    answers.append(await s.control.call(request("sensor.update", {
                        "sensor": sensor, "readings": [dict(reading, timestamp=n)]})))
            self.assertEqual([a for a in answers if "result" not in a], [],
                             s.sim.stdout().decode(errors="replace")[-2000:])
            answer = await s.control.call(request("userprofile.update", {
                "age": 41, "height": 1.75, "weight": 70.5, "gender": "female",
                "restingHeartRate": 61, "bmr": 1500, "walk": 0.7, "run": 1.1,
                "fatBurn": 90, "cardio": 120, "peak": 150}))
            self.assertIn("result", answer, answer)
            self.wait(s, b"> free 41\r\n")
            # Fourteen samples of each settle the sensors: the next reading is the first the
            # script sees, none was lost and none stored twice.
            await self.settle_then_read_motion(s, 8)
            out = s.sim.stdout()
            self.assertEqual((out.count(b"> gyro "), out.count(b"> orientation ")), (1, 1),
                             out.decode(errors="replace")[-2000:])
        self.run_async(scenario())

    def test_barometer_heart_rate_and_body_presence_readings(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": OTHERS},
                extra={"apiVersion": "3.0.0",
                       "requestedPermissions": ["access_heart_rate", "access_activity"]}))
            # Starting body presence hands over the current presence before "activate".
            self.wait(s, b"> body true\r\n")
            self.wait(s, b"> body activate\r\n")
            out = s.sim.stdout()
            self.assertLess(out.index(b"> body true\r\n"), out.index(b"> body activate\r\n"))
            self.wait(s, b"> ready true true\r\n")
            await self.send_reading(s, "barometer", {"timestamp": 7000, "pressure": 101325})
            self.wait(s, b"> baro 101325 7000\r\n")
            await self.send_reading(s, "hrm", {"timestamp": 7100, "heartRate": 72})
            self.wait(s, b"> hr 72\r\n")
            await self.send_reading(s, "bodypresence", {"timestamp": 7200, "present": False})
            self.wait(s, b"> body false\r\n")
        self.run_async(scenario())

    def test_data_modules_give_nothing_without_their_permission(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": DENIED}, extra={"apiVersion": "4.0.0"}))
            self.wait(s, b"No permission to access the heart rate API\r\n")
            # A refused start says so and raises no "activate".
            self.wait(s, b"Sensor start failed\r\n")
            self.wait(s, b"> hrm false false\r\n")
            self.wait(s, b"No permission to access the body presence API\r\n")
            self.wait(s, b"> body false null\r\n")
            self.wait(s, b"No permission to access the heart rate ppg API\r\n")
            self.wait(s, b"> ppg false 25\r\n")
            self.wait(s, b"No permission to access the user profile API\r\n")
            self.wait(s, b"> user undefined undefined undefined\r\n")
            self.wait(s, b"No permission to access the user activity API\r\n")
            self.wait(s, b"> steps undefined\r\n")
            self.assertNotIn(b"> activate", s.sim.stdout())
        self.run_async(scenario())

    def test_a_sensor_the_watch_lacks_refuses_its_start_with_the_permission(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": UNAVAILABLE},
                extra={"apiVersion": "4.0.0", "requestedPermissions": ["access_raw_ppg"]}))
            self.wait(s, b"Sensor start failed\r\n")
            self.wait(s, b"> ppg false 5 false\r\n")
            self.wait(s, b"> stopped false\r\n")
            out = s.sim.stdout()
            self.assertNotIn(b"No permission", out)
            self.assertNotIn(b"> activate", out)
        self.run_async(scenario())

    def test_profile_activity_and_settings_follow_the_control_channel(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": PROFILE},
                extra={"apiVersion": "4.0.0",
                       "requestedPermissions": ["access_user_profile", "access_activity"]}))
            self.wait(s, b"> TypeError\r\n")
            mark = len(s.sim.stdout())
            answer = await s.control.call(request("userprofile.update", {
                "age": 41, "height": 1.75, "weight": 70.5, "gender": "female",
                "restingHeartRate": 61, "bmr": 1500, "walk": 0.7, "run": 1.1,
                "fatBurn": 90, "cardio": 120, "peak": 150}))
            self.assertIn("result", answer, answer)
            activity = {"distance": 3, "calories": 200, "steps": 4321, "elevationGain": 2,
                        "activeMinutes": 10}
            answer = await s.control.call(request("useractivity.update", {
                "local": activity, "adjusted": dict(activity, steps=4400),
                "goals": dict(activity, steps=9000)}))
            self.assertIn("result", answer, answer)
            self.wait_after(s, mark, b"> user 41 1.75 70.5 female 61 0.7 fat-burn peak\r\n")
            self.wait_after(s, mark, b"> today 4321 true 4400 9000\r\n")
            # The second look printed its settings and refused the zone of 300 again.
            self.wait_after(s, mark, b"> settings us en-us ")
            self.wait_after(s, mark, b"> TypeError\r\n")
        self.run_async(scenario())

    def test_display_brightness_override_reads_back_by_api_version(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": DISPLAY}, extra={"apiVersion": "4.1.0"}))
            self.wait(s, b"> brightness 0.5 false\r\n")
            self.wait(s, b"> TypeError: Cannot set property to 'max': Unexpected type. "
                         b"Expected a Number or undefined\r\n")
            self.wait(s, b"> reset undefined true\r\n")
        self.run_async(scenario())

    def test_display_off_and_on_raise_change_events(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": DISPLAY_EVENTS}, extra={"apiVersion": "4.1.0"}))
            self.wait(s, b"> watching true\r\n")
            # Each transition is seen by the on-handler first, then by the listener, with the
            # new state already readable.
            for on, text in ((False, b"false"), (True, b"true"), (False, b"false")):
                mark = len(s.sim.stdout())
                answer = await s.control.call(request("display.update", {"on": on}))
                self.assertIn("result", answer, answer)
                self.wait_after(s, mark, b"> onchange " + text + b" undefined\r\n")
                out = self.wait_after(s, mark, b"> listener change " + text + b"\r\n")
                self.assertLess(out.index(b"> onchange " + text),
                                out.index(b"> listener change " + text))
            answer = await s.control.call(request("display.update", {"on": "dim"}))
            self.assertIn("error", answer, answer)
        self.run_async(scenario())

    def test_newer_apps_query_history_name_brightness_levels_and_need_the_aod_permission(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": NEWER},
                extra={"apiVersion": "5.1.0", "requestedPermissions": ["access_activity"]}))
            self.wait(s, b"> history 60 60 0 60 6 2 false false string\r\n")
            self.wait(s, b"> limit TypeError\r\n")
            self.wait(s, b"> level normal\r\n")
            self.wait(s, b"> display brightness value is invalid normal\r\n")
            self.wait(s, b"> Cannot enable app AOD mode since permission was not granted\r\n")
            self.wait(s, b"> aod false true false\r\n")
            # With the heart-rate permission the day records carry the resting heart rate.
            mark = len(s.sim.stdout())
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": NEWER}, build_id=2,
                extra={"apiVersion": "5.1.0",
                       "requestedPermissions": ["access_activity", "access_heart_rate"]}))
            self.wait_after(s, mark, b"> history 60 60 0 60 6 2 false true string\r\n")
        self.run_async(scenario())

    def test_version_gated_modules_are_absent_below_their_version(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": GATED_OLD}))
            self.wait(s, b"> Cannot find module 'body-presence'\r\n")
            self.wait(s, b"> Cannot find module 'internal/heart-rate-ppg'\r\n")
            self.wait(s, b"> old false function\r\n")
            # From 4.1.0 the motion sensors this watch reports missing give an empty module.
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": GATED_NEW}, build_id=2, extra={"apiVersion": "5.0.0"}))
            self.wait(s, b"> new {} undefined function true\r\n")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

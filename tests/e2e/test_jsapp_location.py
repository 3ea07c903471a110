"""Geolocation and exercise modules of JavaScript apps on the real binary: GPS fixes sent as
"sensor.update" over the simulator-control channel reach getCurrentPosition and watchPosition,
the GPS is asked to start and stop with the requests, and an exercise records a walk."""
import json
import re
import time
import unittest

import test_jsapp
from control_client import request
from test_jsapp import app_bundle

GEOLOCATION = b"""var geo = require("geolocation"), g = geo.geolocation;
var codes = geo.PositionError;
console.log("codes " + [codes.PERMISSION_DENIED, codes.POSITION_UNAVAILABLE, codes.TIMEOUT]);
function show(tag, p) {
  var c = p.coords;
  console.log(tag + " " + c.latitude.toFixed(4) + " " + c.longitude.toFixed(4) + " " +
              c.accuracy + " " + c.altitude + " " + c.altitudeAccuracy + " " + c.heading + " " +
              c.speed.toFixed(1) + " " + p.timestamp);
}
var seen = 0, timeouts = 0;
try { g.clearWatch(); } catch (e) { console.log(e.name + " " + e.message); }
g.clearWatch(7);
// No fix yet: a watch with a time-out hears "Timeout" again and again until it is cleared.
var repeating = g.watchPosition(function () { console.log("early watch"); }, function (e) {
  if (++timeouts === 3) { g.clearWatch(repeating); console.log("watch timeouts " + e.message); }
}, {timeout: 100});
// The second argument is the options when it is not a function and no third one is given.
g.getCurrentPosition(function () { console.log("early position"); }, {timeout: 100});
g.getCurrentPosition(function () { console.log("early position"); },
  function (e) {
    console.log("timeout " + e.code + " " + e.message);
    var id = g.watchPosition(function (p) {
      show("watch", p);
      if (++seen === 2) { g.clearWatch(id); console.log("cleared"); }
    });
    g.getCurrentPosition(function (p) {
      show("once", p);
      g.getCurrentPosition(function (q) { console.log("cached " + (q.timestamp === p.timestamp)); },
                           {maximumAge: Infinity});
    }, {timeout: 60000});
    console.log("watch id " + id);
  }, {timeout: 300});
"""

NO_PERMISSION = b"""var g = require("geolocation").geolocation;
g.getCurrentPosition(function () { console.log("position without permission"); },
  function (e) { console.log("refused " + e.code + " " + e.message); }, {timeout: 60000});
console.log("asked");
"""

WALK = b"""var ex = require("exercise").exercise;
ex.onstatechange = function () { console.log("state " + ex.state); };
try { ex.splitLap(); } catch (e) { console.log(e.message); }
try { ex.start("swim", {poolLength: 0}); } catch (e) { console.log(e.name + " " + e.message); }
try { ex.start("run", {gps: true}); } catch (e) { console.log(e.message + " " + ex.state); }
ex.start("walk");
console.log("type " + ex.type + " " + (require("exercise").exercise === ex));
setTimeout(function () {
  ex.pause();
  try { ex.pause(); } catch (e) { console.log(e.message); }
  var s = ex.stats;
  var first = [s.activeTime, s.distance, s.steps, s.calories, s.elevationGain];
  setTimeout(function () {
    var again = [s.activeTime, s.distance, s.steps, s.calories, s.elevationGain];
    console.log("paused " + (first.join() === again.join()));
    console.log("walk " + JSON.stringify({active: s.activeTime, distance: s.distance,
      steps: s.steps, calories: s.calories, elevation: s.elevationGain,
      average: s.speed.average, hr: s.heartRate.current}));
    ex.stop();
    ex.start("yoga", {gps: true});
    console.log("fresh " + ex.stats.distance + " " + ex.stats.steps + " " + ex.type);
    ex.stop();
  }, 300);
}, 2000);
"""


class JsAppLocation(test_jsapp.JsAppHarness):
    async def control(self, s, method, params, requests):
        """The answer of one control request; requests from the simulator seen meanwhile are
        collected."""
        await s.control.client.socket.send(request(method, params))
        while True:
            message = await s.control.next(15.0)
            if "method" in message:
                requests.append(message)
            elif message.get("id") == 7:
                return message

    async def until_request(self, s, requests, method, sensor, timeout=60.0):
        """Collects the simulator's requests until one with this method and sensor is among
        them; the bound says what came."""
        deadline = time.monotonic() + timeout
        while not any(m.get("method") == method and m.get("params", {}).get("sensor") == sensor
                      for m in requests):
            remaining = deadline - time.monotonic()
            self.assertGreater(remaining, 0, "no %s of %s in %r" % (method, sensor, requests))
            message = await s.control.next(remaining)
            if "method" in message:
                requests.append(message)

    async def gps(self, s, requests, latitude, longitude, timestamp):
        answer = await self.control(s, "sensor.update", {"sensor": "gps", "readings": [{
            "timestamp": timestamp, "latitude": latitude, "longitude": longitude,
            "altitude": 35, "accuracy": 5, "heading": 90, "speed": 2}]}, requests)
        self.assertIn("result", answer, answer)

    def test_fixes_reach_one_shot_and_watch_requests(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": GEOLOCATION},
                extra={"apiVersion": "6.0.0", "requestedPermissions": ["access_location"]}))
            self.wait(s, b"> codes 1,2,3\r\n")
            self.wait(s, b"> TypeError Not enough arguments\r\n")
            self.wait(s, b"> watch timeouts Timeout\r\n")
            self.wait(s, b"> timeout 3 Timeout\r\n")
            self.wait(s, b"> watch id 4\r\n")
            requests = []
            await self.gps(s, requests, 51.5, -0.1275, 1700000000000)
            self.wait(s, b"> watch 51.5000 -0.1275 5 35 null 90 2.0 1700000000000\r\n")
            self.wait(s, b"> once 51.5000 -0.1275 5 35 null 90 2.0 1700000000000\r\n")
            self.wait(s, b"> cached true\r\n")
            await self.gps(s, requests, -33.8568, 151.2153, 1700000005000)
            self.wait(s, b"> watch -33.8568 151.2153 5 35 null 90 2.0 1700000005000\r\n")
            self.wait(s, b"> cleared\r\n")
            # With its last request gone the app lets the GPS go.
            answer = await self.control(s, "sensor.update", {"sensor": "gps", "readings": [{
                "timestamp": 1, "latitude": 0, "longitude": 0, "altitude": 0, "accuracy": 1,
                "heading": 0, "speed": 0}]}, requests)
            self.assertIn("result", answer)
            # The stop may come after that answer on a loaded machine: wait for it.
            await self.until_request(s, requests, "sensor.stop", "gps")
            out = s.sim.stdout()
            self.assertNotIn(b"early position", out)
            self.assertNotIn(b"early watch", out)
            # The time-out of the request whose error callback is no function is reported.
            self.assertIn(b"Unhandled", out)
            self.assertEqual(len(re.findall(rb"> watch -?\d", out)), 2)  # one line per fix
            gps = [(m["method"], m["params"]["sensor"]) for m in requests
                   if m["method"].startswith("sensor.")]
            self.assertIn(("sensor.start", "gps"), gps, requests)
            self.assertIn(("sensor.stop", "gps"), gps, requests)
        self.run_async(scenario())

    def test_a_one_shot_request_hears_at_once_that_it_may_not_read(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": NO_PERMISSION},
                                                        extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"No permission to access the location API")
            self.wait(s, b"> asked\r\n")
            await self.gps(s, [], 48.8584, 2.2945, 1700000000000)
            self.wait(s, b"> refused 1 Permission Denied\r\n")
            self.assertNotIn(b"position without permission", s.sim.stdout())
        self.run_async(scenario())

    def test_exercise_needs_its_permission(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": b'console.log("exercise " + require("exercise"));'},
                extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"No permission to access the exercise API")
            self.wait(s, b"> exercise undefined\r\n")
        self.run_async(scenario())

    def test_an_exercise_records_a_walk(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": WALK},
                extra={"apiVersion": "6.0.0",
                       "requestedPermissions": ["access_exercise", "access_activity"]}))
            self.wait(s, b"No permission to access heart rate. Heart rate stats will not be "
                         b"available.")
            self.wait(s, b"> Exercise is stopped\r\n")
            self.wait(s, b"> RangeError Invalid pool length\r\n")
            self.wait(s, b"> No permission to access location stopped\r\n")
            self.wait(s, b"> state started\r\n")
            self.wait(s, b"> type walk true\r\n")
            self.wait(s, b"> state paused\r\n")
            self.wait(s, b"> Invalid exercise state transition\r\n")
            self.wait(s, b"> paused true\r\n")
            self.wait(s, b"> walk ")
            line = re.search(rb"> walk (\{.*\})\r\n", s.sim.stdout()).group(1)
            walk = json.loads(line)
            # Two seconds at the walk's substitute pulse: about 3.2 m/s.
            self.assertGreaterEqual(walk["active"], 1900)
            self.assertLess(walk["active"], 10000)
            speed = 0.5 * (1 + 11 / 150 * 74.5)
            self.assertAlmostEqual(walk["distance"], walk["active"] / 1000 * speed, delta=1.0)
            self.assertLessEqual(abs(walk["steps"] * 0.8 - walk["distance"]), 1.3)
            self.assertEqual(walk["calories"], int(walk["active"] // 1000 * 100 * 0.0005))
            self.assertEqual(walk.get("elevation", 0), 0)  # 1.25 m per km
            self.assertNotIn("hr", walk)
            self.assertAlmostEqual(walk["average"], speed, delta=0.5)
            self.wait(s, b"> state stopped\r\n")
            self.wait(s, b"Exercise type does not support GPS")
            self.wait(s, b"> fresh 0 0 yoga\r\n")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

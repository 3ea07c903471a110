"""Values JavaScript apps read from their device modules on the real binary: real ZIP bundles over
a bridge host of our own, device data sent over the simulator-control channel, and what the app
reads back through the bridge's evaluation request."""
import asyncio
import unittest

import test_jsapp
from control_client import request
from test_jsapp import app_bundle

SETTINGS = {"distance": "metric", "temperature": "C", "speed": "metric", "height": "metric",
            "weight": "metric", "bodyWeight": "metric", "volume": "metric",
            "vibrationEnabled": "true", "firstDayOfWeek": "1", "clockDisplay": "24h",
            "language": "en-US", "poolLength": "25"}
IDLE = b"console.log('values ready');\n"
READY = b"> values ready\r\n"


class JsAppValues(test_jsapp.JsAppHarness):
    async def start(self, script=IDLE, **extra):
        s = await self.session()
        answer = await self.install_and_launch(s, app_bundle({"app/index.js": script},
                                                             extra=extra))
        self.assertIn("result", answer, answer)
        self.wait(s, READY)
        return s

    async def eval(self, s, cmd):
        answer = await s.bridge.call("app.debug.evalToString", {"cmd": cmd})
        self.assertTrue(answer.get("result", {}).get("success"), (cmd, answer))
        return answer["result"]["value"]

    async def control(self, s, method, params):
        answer = await s.control.call(request(method, params))
        self.assertIn("result", answer, answer)

    def test_airplane_mode_reads_back_what_the_control_channel_set(self):
        async def scenario():
            s = await self.start()
            read = "require('user-settings').device.airplaneModeEnabled"
            self.assertEqual(await self.eval(s, read), "false")
            for value in ("true", "false", "true"):
                await self.control(s, "usersettings.update",
                                   dict(SETTINGS, airplaneModeEnabled=value))
                self.assertEqual(await self.eval(s, read), value)
        self.run_async(scenario())

    def test_calories_goal_reads_back_the_value_sent(self):
        async def scenario():
            s = await self.start(apiVersion="6.0.0", requestedPermissions=["access_activity"])
            counts = {"distance": 3, "calories": 200, "steps": 4321, "elevationGain": 2,
                      "activeMinutes": 10}
            # 2500 under the default rate once came back as 2499; a changed rate too.
            for bmr, calories in ((None, 2500), (None, 2501), (1500, 2500), (2345, 1999)):
                if bmr:
                    await self.control(s, "userprofile.update", {
                        "age": 41, "height": 1.75, "weight": 70.5, "gender": "female",
                        "restingHeartRate": 61, "bmr": bmr, "walk": 0.7, "run": 1.1,
                        "fatBurn": 90, "cardio": 120, "peak": 150})
                await self.control(s, "useractivity.update", {
                    "local": counts, "adjusted": counts,
                    "goals": dict(counts, calories=calories)})
                self.assertEqual(await self.eval(s, "require('user-activity').goals.calories"),
                                 str(calories), bmr)
        self.run_async(scenario())

    def test_geolocation_keeps_the_fixs_units(self):
        script = IDLE + b"""var last;
require("geolocation").geolocation.watchPosition(function (p) { last = p; });
function shown() {
  var c = last.coords;
  return c.altitude + " " + c.speed.toFixed(5) + " " + last.timestamp;
}
"""

        async def scenario():
            s = await self.start(script, apiVersion="6.0.0",
                                 requestedPermissions=["access_location"])
            fix = {"sensor": "gps", "readings": [{
                "timestamp": 1700000000789, "latitude": 51.5, "longitude": -0.1275,
                "altitude": 58.25, "accuracy": 5, "heading": 90, "speed": 3}]}
            loop = asyncio.get_running_loop()
            deadline = loop.time() + 60
            # A receiver sends a fix every second; on a loaded machine the first one can come
            # before the watch's location service has started to listen for the app.
            sent = 0
            while await self.eval(s, "String(last !== undefined)") != "true":
                self.assertLess(loop.time(), deadline, "no position reached the watch")
                if loop.time() - sent >= 1:
                    await self.control(s, "sensor.update", fix)
                    sent = loop.time()
                await asyncio.sleep(0.05)
            # Altitude in sixteenths of a metre; 3 m/s is 746/128 knot, converted back at
            # 0.514444 m/s per knot; the fix record holds whole seconds, so the milliseconds go.
            self.assertEqual(await self.eval(s, "shown()"), "58.25 2.99824 1700000000000")
        self.run_async(scenario())

    def test_enqueue_file_with_an_undefined_name_keeps_the_files_own(self):
        script = IDLE + b"""var fs = require("fs"), ft = require("file-transfer");
fs.writeFileSync("report.txt", "for the phone", "utf-8");
function send(name) {
  ft.outbox.enqueueFile("/private/data/report.txt", name).then(function (t) {
    console.log("enqueued " + t.name);
  }, function (e) { console.log("rejected " + e); });
  return 1;
}
"""

        async def scenario():
            s = await self.start(script, apiVersion="6.0.0")
            await self.eval(s, "send(undefined)")
            asked = await self.control_request(s, "appcomm.file")
            self.assertEqual(asked["params"]["filename"], "report.txt", asked)
            self.wait(s, b"> enqueued report.txt\r\n")
        self.run_async(scenario())

    def test_eval_runs_commands_up_to_127_characters_and_refuses_longer_ones(self):
        async def scenario():
            s = await self.start()
            # A cut command would run code the developer never sent: the bridge refuses it
            # whole, as its parameter's bound says, and the app goes on answering.
            fits = "1+" * 63 + "1"
            self.assertEqual(len(fits), 127)
            self.assertEqual(await self.eval(s, fits), "64")
            for cmd in ("1+" * 63 + "10", "'" + "x" * 140 + "'"):
                answer = await s.bridge.call("app.debug.evalToString", {"cmd": cmd})
                self.assertEqual(answer.get("error", {}).get("code"), -32602, (len(cmd), answer))
            self.assertEqual(await self.eval(s, "6 * 7"), "42")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The device modules of JavaScript apps on the real binary: real ZIP bundles over the bridge,
device changes sent over the simulator-control channel, and what the app prints."""
import unittest

import test_jsapp
from control_client import request
from test_install import UUID
from test_jsapp import app_bundle

POWER = b"""var power = require("power");
power.battery.onchange = function (e) {
  console.log("battery " + power.battery.chargeLevel + " " + power.battery.charging + " " + e);
};
power.charger.onchange = function () {
  console.log("charger " + power.charger.connected + " " + power.charger.powerIsGood);
};
console.log("same " + (require("power") === power));
"""

CLOCK_SECONDS = b"""var clock = require("clock");
try { clock.granularity = "Seconds"; } catch (e) { console.log(e.message); }
clock.granularity = "seconds";
var n = 0, last = 0;
clock.ontick = function (e) {
  n++;
  var t = e.date.getTime();
  if (n <= 3) console.log("tick " + n + " " + e.type + " " + (t > last) + " " + (t % 1000));
  last = t;
};
console.log("granularity " + clock.granularity);
"""

CLOCK_MINUTES = b"""var clock = require("clock").clock;
clock.granularity = "minutes";
clock.ontick = function (e) {
  console.log("minute " + e.date.getSeconds() + " " + (e.date instanceof Date));
};
"""

# The display stays on (the app pokes it) so that the timer's tick at the minute change is
# raised; the forced tick at start comes first.
CLOCK_MINUTE_CHANGE = b"""var clock = require("clock").clock, display = require("display").display;
setInterval(function () { display.poke(); }, 1000);
var n = 0, first = 0;
clock.granularity = "minutes";
clock.addEventListener("tick", function (e) {
  n++;
  if (n === 1) first = e.date.getTime();
  console.log("minute tick " + n + " " + e.type + " " + e.date.getSeconds() + " " +
              (e.date.getTime() - first));
});
"""

APPBIT = b"""var me = require("appbit").me;
var p = me.permissions;
console.log("granted " + p.granted("access_heart_rate") + " " + p.granted("access_mic") + " " +
            p.granted("access_heart_rate_access_heart") + " " + (me.permissions === p));
console.log("id " + me.applicationId + " " + me.buildId);
console.log("timeout " + ("appTimeoutEnabled" in me) + " " + me.appTimeoutEnabled);
var device = require("device");
console.log("device " + device.me.modelId + " " + device.me.type + " " + device.me.modelName +
            " " + device.me.screen.width + " " + ("bodyColor" in device.me) + " " +
            device.me.lastSyncTime + " " + ("default" in device));
var v = require("haptics").vibration;
console.log("bump " + v.start("bump") + " " + v.stop());
try { v.start("buzz"); } catch (e) { console.log(e.name + ": " + e.message); }
"""

OTHER_UUID = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"

SYSTEM = b"""var system = require("system");
var js = system.memory.js;
console.log("memory " + (js.total > 200000 && js.total <= 262144) + " " + (js.used > 0) + " " + (js.peak >= js.used) +
            " " + system.memory.native.total + " " + system.memory.monitor.pressure);
console.log("launch " + (typeof system.launchApp));
var big = []; for (var i = 0; i < 200; i++) big.push("x");
try { system.launchApp("%s", big); } catch (e) { console.log(e.message); }
try { system.launchApp("not-a-uuid"); } catch (e) { console.log(e.message); }
system.memory.monitor.addEventListener("memorypressurechange", function () {
  console.log("pressure " + system.memory.monitor.pressure);
});
system.launchApp("%s", {from: "system"});
""" % (OTHER_UUID.encode(), OTHER_UUID.encode())

PRESSURE = b"""var system = require("system"), js = system.memory.js, keep = [];
var monitor = system.memory.monitor;
monitor.onmemorypressurechange = function () { console.log("on " + monitor.pressure); };
monitor.addEventListener("memorypressurechange", function () {
  console.log("listener " + monitor.pressure);
});
while (js.used * 100 / js.total < 88) keep.push(new Array(64).join("x") + keep.length);
console.log("filled " + monitor.pressure);
"""

OTHER = b"""console.log("other app runs");
"""


class JsAppModules(test_jsapp.JsAppHarness):
    # The app tests' session helpers, without inheriting their tests.

    def test_power_update_changes_the_battery_and_raises_its_events(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": POWER}))
            self.wait(s, b"> same true\r\n")
            # The services' first notices after the subscription.
            self.wait(s, b"> charger ")
            self.wait(s, b"> battery ")
            answer = await s.control.call(request(
                "power.update", {"chargeLevel": 0.42, "chargerState": "charging"}))
            self.assertIn("result", answer, answer)
            self.wait(s, b"> charger true true\r\n")
            self.wait(s, b"> battery 42 true undefined\r\n")
            await s.control.call(request(
                "power.update", {"chargeLevel": 0.07, "chargerState": "disconnected"}))
            self.wait(s, b"> charger false false\r\n")
            self.wait(s, b"> battery 7 false undefined\r\n")
        self.run_async(scenario())

    def test_clock_ticks_at_its_granularity(self):
        async def scenario():
            s = await self.session()
            # An app of API 1.0.0 gets the clock object itself.
            await self.install_and_launch(s, app_bundle({"app/index.js": CLOCK_SECONDS}))
            self.wait(s, b"> Cannot set property to 'Seconds'. Invalid value: "
                         b"Unknown tick granularity\r\n")
            self.wait(s, b"> granularity seconds\r\n")
            for n in (1, 2, 3):
                self.wait(s, b"> tick %d tick true 0\r\n" % n)
            # Minutes: the forced tick at start carries the minute, its seconds cut to 0.
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": CLOCK_MINUTES}, build_id=2, extra={"apiVersion": "2.0.0"}))
            self.wait(s, b"> minute 0 true\r\n")
        self.run_async(scenario())

    def test_clock_minutes_tick_when_the_minute_changes(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": CLOCK_MINUTE_CHANGE}, extra={"apiVersion": "2.0.0"}))
            self.wait(s, b"> minute tick 1 tick 0 0\r\n")
            # The next one waits for the wall clock's next minute: at most a minute away.
            self.wait(s, b"> minute tick 2 tick 0 60000\r\n", timeout=90.0)
            self.assertNotIn(b"> minute tick 3 ", s.sim.stdout())
        self.run_async(scenario())

    def test_permissions_and_version_gated_members(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": APPBIT}, extra={"requestedPermissions": ["access_heart_rate"],
                                                 "apiVersion": "4.0.0"}))
            self.wait(s, b"> granted true false false true\r\n")
            self.wait(s, ("> id %s 0000000000000001\r\n" % UUID).encode())
            self.wait(s, b"> timeout true true\r\n")
            self.wait(s, b"> device 35 WATCH Arlet 2 300 true undefined true\r\n")
            self.wait(s, b"> bump true true\r\n")
            self.wait(s, b"> TypeError: Invalid argument: Unknown vibration pattern\r\n")
            # Without the manifest entry the permission is refused; below 2.0.0 there is no
            # time-out member and no default export, below 4.0.0 no body colour.
            await self.install_and_launch(s, app_bundle({"app/index.js": APPBIT}, build_id=2))
            self.wait(s, b"> granted false false false true\r\n")
            self.wait(s, b"> timeout false undefined\r\n")
            self.wait(s, b"> device 35 WATCH Arlet 2 300 false undefined false\r\n")
        self.run_async(scenario())


    def test_system_memory_and_launch_app(self):
        async def scenario():
            s = await self.session()
            other = app_bundle({"app/index.js": OTHER}, extra={"uuid": OTHER_UUID})
            self.assertIn("result", await s.install(other))
            await self.install_and_launch(
                s, app_bundle({"app/index.js": SYSTEM}, extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"> memory true true true 1 normal\r\n")
            self.wait(s, b"> launch function\r\n")
            self.wait(s, b"> Arguments are too large\r\n")
            self.wait(s, b'> Unable to launch app with uuid: "not-a-uuid"\r\n')
            self.wait(s, b"> other app runs\r\n")
        self.run_async(scenario())

    def test_memory_pressure_rises_after_the_polls_and_tells_handler_and_listeners(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": PRESSURE}))
            self.wait(s, b"> filled normal\r\n")
            self.wait(s, b"> on high\r\n")
            self.wait(s, b"> listener high\r\n")
        self.run_async(scenario())

    def test_system_has_no_launch_app_before_api_4(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(
                s, app_bundle({"app/index.js": b'console.log("launch " + '
                                               b'(typeof require("system").launchApp));'},
                              extra={"apiVersion": "3.0.0"}))
            self.wait(s, b"> launch undefined\r\n")
        self.run_async(scenario())

if __name__ == "__main__":
    unittest.main()

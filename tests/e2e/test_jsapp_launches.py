"""Launching JavaScript apps again and again on the real binary: real ZIP bundles installed over a
bridge host of our own, launched with "app.launchComponent", ended with the back button, and
what the process's memory, its output and the bridge show about each launch."""
import asyncio
import re
import time
import unittest

import test_jsapp
from control_client import request
import switcher_support
from switcher_support import SwitcherCase, near, pixel
from test_install import UUID, Session, bundle
from test_jsapp import app_bundle

TINY = b"console.log('tiny app ran');\n"
RAN = b"> tiny app ran\r\n"
APP = {"uuid": UUID, "buildID": "0000000000000001"}
CLOSED = b"Sending notification of type: experimental.lifecycle.appClosed"


FACE_UUID = "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d"
OTHER_UUID = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"


def face_bundle():
    return app_bundle({"app/index.js": b"console.log('face runs');\n"},
                      extra={"uuid": FACE_UUID, "appType": "clockface", "name": "Face"})


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise AssertionError("no VmRSS for process %d" % pid)


class JsAppLaunches(test_jsapp.JsAppHarness):
    def run_async(self, coroutine):
        # Sixty launches on a loaded machine take longer than one app's scenario.
        return super().run_async(coroutine, 280)

    async def wait_count(self, s, text, count, timeout=60.0):
        """Waits until stdout holds the text at least count times."""
        deadline = time.monotonic() + timeout
        while s.sim.stdout().count(text) < count:
            if time.monotonic() > deadline or s.sim.process.poll() is not None:
                self.fail("%r seen %d times, wanted %d: %s" % (
                    text, s.sim.stdout().count(text), count,
                    s.sim.stdout().decode(errors="replace")[-3000:]))
            await asyncio.sleep(0.02)

    async def launch_and_end(self, s, uuid=UUID, ran=RAN):
        """One launch over the bridge up to the app's line, then the control channel ends it."""
        runs, closes = s.sim.stdout().count(ran), s.sim.stdout().count(CLOSED)
        answer = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": uuid})
        self.assertIn("result", answer, answer)
        await self.wait_count(s, ran, runs + 1)
        # The launcher takes the app for the foreground one once its launch transition ends.
        deadline = time.monotonic() + 30
        while True:
            stopped = await s.control.call(request("app.stop", {"app": APP}, 21))
            if "result" in stopped:
                break
            self.assertLess(time.monotonic(), deadline, stopped)
            await asyncio.sleep(0.05)
        await self.wait_count(s, CLOSED, closes + 1)

    def test_memory_stays_flat_over_many_launches(self):
        async def scenario():
            s = await self.session()
            self.assertIn("result", await s.install(app_bundle({"app/index.js": TINY})))
            sizes = {}
            for n in range(1, 61):
                await self.launch_and_end(s)
                if n in (20, 60):
                    sizes[n] = resident_mb(s.sim.process.pid)
            # Each launch once kept its toolkit's GL programs and textures, about 7 MB; what a
            # launch may keep now is allocator slack, far below a megabyte a launch.
            self.assertLess(sizes[60] - sizes[20], 40.0, sizes)
        self.run_async(scenario())

    async def install(self, s, data):
        answer = await s.install(data)
        self.assertIn("result", answer, answer)

    async def launch(self, s, uuid):
        answer = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": uuid})
        self.assertEqual(answer.get("result", answer)["uuid"], uuid)

    def test_bridge_launch_while_an_app_runs_brings_up_the_requested_app(self):
        async def scenario():
            s = await self.session()
            await self.install(s, face_bundle())
            self.wait(s, b"> face runs\r\n")
            await self.install(s, app_bundle({"app/index.js": b"console.log('first runs');"}))
            await self.install(s, app_bundle({"app/index.js": b"console.log('other runs');"},
                                             extra={"uuid": OTHER_UUID, "name": "Other"}))
            await self.launch(s, UUID)
            self.wait(s, b"> first runs\r\n")
            faces = s.sim.stdout().count(b"> face runs")
            # The switcher relaunches its clock face into the pending slot when an app comes
            # up; the bridge's launch takes that slot over.
            await self.launch(s, OTHER_UUID)
            self.wait(s, b"> other runs\r\n")
            self.assertEqual(s.sim.stdout().count(b"> face runs"), faces)
        self.run_async(scenario())

    def test_a_launch_while_the_clock_face_starts_is_kept(self):
        async def scenario():
            s = await self.session()
            await self.install(s, app_bundle({"app/index.js": b"console.log('first runs');"}))
            # The clock face's install starts it; the launch arrives while it comes up.
            await self.install(s, face_bundle())
            await self.launch(s, UUID)
            self.wait(s, b"> first runs\r\n")
        self.run_async(scenario())


class BridgeInstaller:
    """Sideloads bundles over a watch's bridge connection with the install session's steps."""
    begin = Session.begin
    write = Session.write
    install = Session.install

    def __init__(self, test, bridge):
        self.test = test
        self.bridge = bridge


FWUP_VIEW = b"/Resources/popups/popup_fwup.gui"


def update_popup_gone(out):
    """The face's install shows the update popup: it is gone once discarded and, when its view
    had loaded (a loaded machine), once the view is deleted too."""
    if b'Discarding popup "FWUP"' not in out:
        return False
    return b"load action of view " + FWUP_VIEW not in out or b"Deleting view " + FWUP_VIEW in out


REPORT = re.compile(rb"Launch complete - durations: foregrounding\((\d+)ms\), "
                    rb"first paint\((\d+)ms\), total\((\d+)ms\)\.")


class LaunchReports(SwitcherCase):
    """Launches on a watch with the build's Resources, where the switcher's view is loaded and
    its launch transitions run."""

    def test_launch_reports_hold_sound_durations_and_no_annotation_error(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            installer = BridgeInstaller(self, watch.bridge)
            # Everything the bridge host hears, answers and notifications alike.
            heard, receive = [], watch.bridge.receive

            async def keep(timeout=60.0):
                heard.append(await receive(timeout))
                return heard[-1]
            watch.bridge.receive = keep
            apps = {UUID: b"first runs", OTHER_UUID: b"other runs"}
            for data in (face_bundle(),
                         app_bundle({"app/index.js": b"console.log('first runs');"}),
                         app_bundle({"app/index.js": b"console.log('other runs');"},
                                    extra={"uuid": OTHER_UUID, "name": "Other"})):
                answer = await installer.install(data)
                self.assertIn("result", answer, answer)
            await watch.until(lambda: b"> face runs" in watch.sim.stdout(), what="the face")
            # A launch while the update popup goes away is covered for a moment, and a covered
            # launch is not reported.
            await watch.until(lambda: update_popup_gone(watch.sim.stdout()),
                              what="the update popup gone")
            # Each launch replaces the app before it: its exit transition runs first.
            for uuid in [UUID, OTHER_UUID] * 3:
                runs = watch.sim.stdout().count(apps[uuid])
                answer = await watch.bridge.call("app.launchComponent",
                                                 {"component": "app", "uuid": uuid})
                self.assertIn("result", answer, answer)
                await watch.until(lambda: watch.sim.stdout().count(apps[uuid]) > runs,
                                  what=apps[uuid].decode())
                # The first launch, from the clock face, runs its transition to the end.
                await watch.until(lambda: REPORT.search(watch.sim.stdout()),
                                  what="the first launch's report")
            out = watch.sim.stdout()
            # The whole scenario takes far less than a minute: a longer duration has wrapped.
            reports = list(REPORT.finditer(out))
            self.assertTrue(reports, "no launch was reported")
            for report in reports:
                durations = [int(value) for value in report.groups()]
                self.assertTrue(all(d < 60000 for d in durations), report.group(0))
            # The bridge host hears each report as the system's own console line.
            texts = [report.group(0).decode() for report in reports]
            console = []
            while len(console) < len(texts):
                # What came before is taken from the record; what comes later straight from the
                # bridge (keep() would also record it, and it would be taken twice).
                message = heard.pop(0) if heard else await receive(15.0)
                if message.get("method") == "console.message" and \
                        "Launch complete" in message["params"]["message"][0]:
                    console.append(message["params"])
            self.assertEqual([c["message"][0] for c in console], texts)
            self.assertTrue(all(c["fromHost"] for c in console), console)
            self.assertNotIn(b"Error opening annotation log", out)
        self.run_async(scenario())


TEXT_UUID = "7e570000-0000-4000-8000-00000000000a"
PLAIN_UUID = "91a10000-0000-4000-8000-00000000000b"
# Each app fills its view with its own colour; the text app also cuts a long text to its box and
# tells, at once and once it has been drawn, whether it overflows and how wide its box is.
TEXT_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='#00A000'>"
             "<text id='title' x='150' y='60' text-anchor='middle' font-size='30' fill='white'>"
             "Launched</text>"
             "<text id='cut' x='20' y='200' width='150' font-size='30' fill='white' "
             "text-length='80'>x</text></svg>")
TEXT_SCRIPT = b"""var cut = require("document").getElementById("cut");
cut.text = "a text far wider than the box it has to fit in";
function fit(when) {
  console.log("fit " + when + " " + cut.textOverflowing + " " + (cut.getBBox().width <= 150));
}
fit("now");
setTimeout(function () { fit("drawn"); }, 500);
"""
PLAIN_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='#0000A0'>"
              "<rect x='100' y='100' width='100' height='100' fill='#FFFFFF'/></svg>")
LAUNCHED = {TEXT_UUID: (0, 160, 0), PLAIN_UUID: (0, 0, 160)}
ICON = {TEXT_UUID: (230, 140, 40), PLAIN_UUID: (150, 60, 230)}
GRID_SLOTS = [(84, 74), (216, 74)]


def launch_bundle(uuid, name, view, script):
    data = switcher_support.app_bundle(uuid, name, icon_rgb=ICON[uuid], script=script)
    return bundle([(member, view.encode() if member == "resources/index.gui" else content)
                   for member, content in test_jsapp.zipfile_members(data)])


class LaunchesAfterTheHome(SwitcherCase):
    """Apps that draw text and apps that draw none, launched one after the other from the
    built-in home (no clock face is installed) over the bridge, the control channel and a tap in
    the app grid: every launch draws its view."""
    scenario_timeout = 280

    async def tap_in_grid(self, watch, uuid, label):
        """Swipes from the home to the grid and taps the app's tile. The home takes no touch
        while a transition of its own still runs (the app's exit has just ended): a swipe or a
        tap it let pass is made again."""
        def tile(frame):
            return next((at for at in GRID_SLOTS if near(pixel(frame, *at), ICON[uuid])), None)

        def launched():
            return watch.sim.stdout().count(b"Sending app launch notification") > launches
        launches = watch.sim.stdout().count(b"Sending app launch notification")
        for _ in range(20):
            # Only a screen that changes sends a frame: once the grid shows the tile, a tap that
            # was let pass is made again without swiping the grid on.
            if not tile(watch.frames[-1][1]):
                seen = len(watch.frames)
                await watch.swipe(250, 150, 110, 150, steps=4, pause=0.02)
                deadline = time.monotonic() + 1.5
                while time.monotonic() < deadline and not any(
                        tile(f) for _, f in watch.frames[seen:]):
                    await asyncio.sleep(0.05)
                if not any(tile(f) for _, f in watch.frames[seen:]):
                    continue
            # A tap while the page still moves is part of the swipe.
            x, y = tile(await watch.settled_frame(quiet=0.1)) or (0, 0)
            await watch.touches(("down", x, y), ("up", x, y))
            deadline = time.monotonic() + 1.5
            while time.monotonic() < deadline and not launched():
                await asyncio.sleep(0.05)
            if launched():
                return
        self.fail("no launch by a tap in the grid (%s)" % label)

    def test_every_launch_from_the_home_draws_its_app(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            for uuid, name, view, script in (
                    (TEXT_UUID, "Texty", TEXT_VIEW, TEXT_SCRIPT),
                    (PLAIN_UUID, "Plain", PLAIN_VIEW, b"console.log('plain runs');")):
                await watch.install(launch_bundle(uuid, name, view, script))
            home = await watch.settled_frame()
            self.assertFalse(any(near(pixel(home, 5, 5), c, 12) for c in LAUNCHED.values()))
            paths = ["bridge", "control", "tap"]
            for n in range(90):
                uuid = (TEXT_UUID, PLAIN_UUID)[n % 2]
                path = paths[n % 3]
                label = "launch %d of the %s app by %s" % (
                    n + 1, "text" if uuid == TEXT_UUID else "plain", path)
                seen = len(watch.frames)
                if path == "bridge":
                    answer = await watch.bridge.call("app.launchComponent",
                                                     {"component": "app", "uuid": uuid})
                    self.assertIn("result", answer, (label, answer))
                elif path == "control":
                    answer = await watch.call("app.start", {"app": {"uuid": uuid, "buildID": "1"}})
                    self.assertIn("result", answer, (label, answer))
                else:
                    await self.tap_in_grid(watch, uuid, label)
                await watch.until(
                    lambda: any(near(pixel(f, 5, 5), LAUNCHED[uuid], 12)
                                for _, f in watch.frames[seen:]), what="the frame of " + label)
                if n == 0:
                    await watch.log(r"fit now true true")
                    await watch.log(r"fit drawn true true")
                # Back to the home before the next launch: the app has closed once the exit
                # transition has ended, and the home then takes touches again.
                closes = watch.sim.stdout().count(CLOSED)
                while True:
                    stopped = await watch.call("app.stop", {"app": {"uuid": uuid, "buildID": "1"}})
                    if "result" in stopped:
                        break
                    await asyncio.sleep(0.02)
                await watch.until(lambda: watch.sim.stdout().count(CLOSED) > closes,
                                  what="the home after " + label)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The switcher on the real binary: what a fresh watch shows, a clock face sideloaded over a
bridge host of our own and removed again, the app grid in the order of its order file, the
reorder by long press and drag, the launch from a tap with its transition, the swipes from the
clock's edges, and the force-quit of two buttons held together."""
import asyncio
import os
import re
import time
import unittest

from switcher_support import (ORDER_FILE, Watch, app_bundle, compare_with_reference, near,
                              pixel)

CLOCK_UUID = "c10c0000-1111-4222-8333-444455556666"
APPS = [  # (uuid, name, icon colour)
    ("a1000000-0000-4000-8000-000000000001", "Red", (230, 40, 40)),
    ("a2000000-0000-4000-8000-000000000002", "Green", (40, 210, 60)),
    ("a3000000-0000-4000-8000-000000000003", "Blue", (40, 80, 235)),
]
# Centres of the tile icons on a grid page, in slot order.
ICON_CENTRES = [(84, 62), (216, 62), (84, 200), (216, 200)]
# The built-in clock's time and date change from minute to minute: left out of the comparison.
TIME_AREA = (0, 96, 300, 104)


class SwitcherCase(unittest.TestCase):
    scenario_timeout = 150

    def setUp(self):
        self.watches = []

    def tearDown(self):
        for watch in reversed(self.watches):
            watch.stop()
            self.assertNotIn(b"runtime error", watch.sim.stderr())

    def start(self, folder=None, keep=False):
        watch = Watch(folder)
        if not keep:
            self.watches.append(watch)
        return watch

    def run_async(self, coroutine):
        async def scenario():
            try:
                await coroutine
            finally:
                for watch in self.watches:
                    await watch.close()
        return asyncio.run(asyncio.wait_for(scenario(), self.scenario_timeout))


class FreshWatch(SwitcherCase):
    def test_first_start_migrates_and_shows_the_built_in_clock_and_a_restart_does_not(self):
        async def scenario():
            first = self.start(keep=True)
            await first.open()
            await first.log(r"SwitcherStore_OnCreate: KV version 0 but 2 expected\. Migrating\.")
            await first.log(r"Switcher_UpdateClockInstallView: No launchable clock!")
            frame = await first.settled_frame()
            self.assertEqual(compare_with_reference(frame, "switcher/first_frame",
                                                    masks=[TIME_AREA]), "")
            # The built-in clock draws the time in white in the middle of the dial.
            self.assertTrue(any(near(pixel(frame, x, 130), (255, 255, 255), 40)
                                for x in range(60, 240)))
            await first.close()
            first.stop(remove=False)
            second = self.start(first.folder)
            await second.open()
            await second.log(r"No launchable clock!")
            self.assertNotIn("Migrating", second.output())
        self.run_async(scenario())


class ClockFace(SwitcherCase):
    def test_a_sideloaded_clock_face_runs_and_its_removal_brings_the_no_clock_view_back(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            await watch.log(r"No launchable clock!")
            await watch.install(app_bundle(CLOCK_UUID, "Dial", app_type="clockface",
                                           view_fill="#C000C0"))
            match = await watch.log(r"Switcher_Clock: Launch of clock_id (\d+) succeeded\. "
                                    r"attempt 1")
            clock = match.group(1)
            for line in [r"Switcher_AppMgr: Received AppMgr message: subtype\(2\)",
                         r"Switcher_Clock: Next clock changed from 127 to %s" % clock,
                         r"Switcher_Clock: Clock_id %s launched" % clock,
                         r"Switcher_Clock: Clock_id %s foregrounded" % clock,
                         r"Switcher_UpdateClockInstallView: Clock now running!"]:
                await watch.log(line)
            out = watch.output()
            self.assertLess(out.index("Clock_id %s launched" % clock),
                            out.index("Clock_id %s foregrounded" % clock))
            await watch.frame_where(lambda f: near(pixel(f, 20, 20), (192, 0, 192)) and
                                    near(pixel(f, 150, 150), (255, 255, 255)),
                                    what="the clock face's frame")
            answer = await watch.call("app.uninstall", {"app": {"uuid": CLOCK_UUID,
                                                                "buildID": "1"}})
            self.assertIn("result", answer, answer)
            for line in [r"Switcher_AppMgr: Received AppMgr message: subtype\(3\)",
                         r"Switcher_AppMgr: Waiting for app_id %s to terminate\." % clock,
                         r"Switcher_Clock: Clock_id %s terminated, was_killed:1\." % clock,
                         r"Switcher_AppMgr: app_id %s has terminated" % clock]:
                await watch.log(line)
            await watch.until(lambda: watch.output().count("No launchable clock!") >= 2,
                              what="the no-clock view again")
            frame = await watch.frame_where(lambda f: not near(pixel(f, 20, 20), (192, 0, 192)),
                                            what="a frame without the clock face")
            frame = await watch.settled_frame()
            self.assertEqual(compare_with_reference(frame, "switcher/first_frame",
                                                    masks=[TIME_AREA]), "")
        self.run_async(scenario())


class AppGrid(SwitcherCase):
    async def three_apps(self, watch, order):
        """Installs the three apps; the order file lists them in the given order first."""
        path = os.path.join(watch.folder, ORDER_FILE)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            for index in order:
                out.write(APPS[index][0].encode() + b"\r\n")
            out.write(APPS[order[0]][0].encode() + b"\r\n")  # listed twice: one tile
        for uuid, name, colour in APPS:
            await watch.install(app_bundle(uuid, name, icon_rgb=colour))

    def tile_colours(self, frame):
        return [pixel(frame, x, y) for x, y in ICON_CENTRES]

    async def to_grid(self, watch):
        await watch.swipe(250, 150, 110, 150)
        return await watch.frame_where(
            lambda f: any(near(c, APPS[0][2]) for c in self.tile_colours(f)), what="the grid")

    def test_tiles_follow_the_order_file_and_a_drag_reorders_and_rewrites_it(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            await self.three_apps(watch, [2, 0, 1])
            await self.to_grid(watch)
            frame = await watch.settled_frame()
            colours = self.tile_colours(frame)
            for slot, index in enumerate([2, 0, 1]):
                self.assertTrue(near(colours[slot], APPS[index][2]), (slot, colours))
            # The fourth slot is empty: the twice-listed app has one tile.
            self.assertFalse(any(near(colours[3], app[2]) for app in APPS), colours)
            # Long press on the first tile, drag it onto the third one's place and let go.
            await watch.touch("down", 84, 62)
            await asyncio.sleep(0.9)
            for x, y in [(84, 90), (84, 140), (84, 190), (84, 200)]:
                await watch.touch("move", x, y)
                await asyncio.sleep(0.05)
            await watch.touch("up", 84, 200)
            path = os.path.join(watch.folder, ORDER_FILE)
            wanted = b"".join(APPS[i][0].encode() + b"\r\n" for i in [1, 0, 2])

            def contents():
                with open(path, "rb") as source:
                    return source.read()
            await watch.until(lambda: contents() == wanted, what="the rewritten order file")
            await watch.frame_where(lambda f: all(
                near(c, APPS[i][2]) for c, i in zip(self.tile_colours(f), [1, 0, 2])),
                what="the tiles in their new order")
        self.run_async(scenario())

    def test_a_tap_launches_the_app_with_its_transition(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            await self.three_apps(watch, [0, 1, 2])
            await self.to_grid(watch)
            await watch.settled_frame()
            await watch.touch("down", 216, 62)
            await asyncio.sleep(0.05)
            await watch.touch("up", 216, 62)
            for line in [r"Animation 'app-launch' cover triggered for app launch\. App is popup: "
                         r"'0'",
                         r"Animation 'app-launch' uncover triggered for app launch\.",
                         r"Switcher_Transition: App launch transition ended\.",
                         r"Switcher_Transition: App_id \d+ Launch complete - durations: "
                         r"foregrounding\(\d+ms\), first paint\(\d+ms\), total\(\d+ms\)\."]:
                await watch.log(line)
            await watch.frame_where(lambda f: near(pixel(f, 150, 150), (255, 255, 255)) and
                                    near(pixel(f, 20, 20), (0, 0, 0)), what="the app's frame")
        self.run_async(scenario())


    def test_a_launch_from_outside_during_a_tap_launch_takes_it_over(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            await self.three_apps(watch, [0, 1, 2])
            await self.to_grid(watch)
            await watch.settled_frame()
            await watch.touch("down", 216, 62)
            await watch.touch("up", 216, 62)
            await watch.log(r"Animation 'app-launch' cover triggered")
            answer = await watch.call("app.start", {"app": {"uuid": APPS[2][0], "buildID": "1"}})
            self.assertIn("result", answer, answer)
            await watch.log(r"Switcher_Transition: Launch of app_id \d+ replaces that of app_id "
                            r"\d+")
            await watch.log(r"Switcher_Transition: App launch transition ended\.")
            await watch.frame_where(lambda f: near(pixel(f, 150, 150), (255, 255, 255)) and
                                    near(pixel(f, 20, 20), (0, 0, 0)), what="an app's frame")
            self.assertIsNone(watch.sim.process.poll())
        self.run_async(scenario())


class Swipes(SwitcherCase):
    def test_the_top_edge_swipe_opens_the_notification_centre_and_near_misses_do_nothing(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.log(r"No launchable clock!")
            await watch.settled_frame()
            # Outside the top band's middle, or too short: nothing opens.
            for x0, y0, x1, y1 in [(30, 10, 30, 120), (150, 10, 150, 35), (150, 60, 150, 200)]:
                await watch.swipe(x0, y0, x1, y1)
                await asyncio.sleep(0.5)
                self.assertNotIn('Popup "Notif-Center"', watch.output())
            # A horizontal move of less than the page distance leaves the clock in place.
            before = await watch.settled_frame()
            await watch.swipe(200, 150, 170, 150)
            after = await watch.settled_frame()
            self.assertEqual(pixel(after, 150, 40), pixel(before, 150, 40))
            await watch.swipe(150, 10, 150, 120)
            await watch.log(r"Switcher: edge swipe down shows the notification centre")
            await watch.log(r'Popupmgr: Popup "Notif-Center" inserted into queue')
        self.run_async(scenario())


def log_ms(output, text):
    """The time of day in ms of the first log line holding the text."""
    match = re.search(r"\[\w\]\[(\d+):(\d+):(\d+)\.(\d+)\]\[\][^\n]*" + re.escape(text), output)
    assert match, text
    h, m, sec, ms = (int(g) for g in match.groups())
    return ((h * 60 + m) * 60 + sec) * 1000 + ms


class ForceQuit(SwitcherCase):
    def test_two_buttons_held_for_2000_ms_end_the_app_and_1900_ms_does_not(self):
        async def console(line):
            self.assertIn("PASS", await asyncio.to_thread(watch.console, line))

        async def scenario():
            nonlocal watch
            watch = self.start()
            await watch.open(bridge=True)
            uuid = APPS[0][0]
            await watch.install(app_bundle(uuid, "Red", icon_rgb=APPS[0][2]))
            answer = await watch.call("app.start", {"app": {"uuid": uuid, "buildID": "1"}})
            self.assertIn("result", answer, answer)
            await watch.log(r"> started")
            # Held for 1900 ms: the app keeps running. On a loaded machine the release may come
            # later than meant; the switcher's own log tells how long the hold really was.
            # Button 2 first: the app in front may take a lone press of button 1 (back) as its
            # own; with a second button held the switcher keeps both.
            await console("tact bpb")
            await console("tact bpm")
            await watch.log(r"Switcher: force-quit hold started")
            await asyncio.sleep(1.9)
            await console("tact brm")
            await console("tact brb")
            await watch.log(r"Switcher: force-quit hold ended")
            await asyncio.sleep(0.5)
            out = watch.output()
            held = log_ms(out, "force-quit hold ended") - log_ms(out, "force-quit hold started")
            if held < 2000:
                self.assertNotIn("Force quitting", out)
            # Held past 2000 ms: the app is ended and the clock side comes back.
            self.assertNotIn("App exit transition ended", out)
            before = out.count("Force quitting")
            await console("tact bpb")
            await console("tact bpm")
            await asyncio.sleep(2.2)
            await watch.until(lambda: watch.output().count("Force quitting") > before,
                              what="the force-quit")
            await watch.log(r"Switcher: Force quitting app_id \d+")
            await console("tact brm")
            await console("tact brb")
            # The switcher's dial is seen again where the app was.
            await watch.frame_where(lambda f: near(pixel(f, 22, 150), (36, 36, 44), 12),
                                    what="the switcher's dial again")
        watch = None
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

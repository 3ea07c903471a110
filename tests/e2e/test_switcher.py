"""The switcher on the real binary: what a fresh watch shows, a clock face sideloaded over a
bridge host of our own and removed again, the app grid in the order of its order file, the
reorder by long press and drag, the launch from a tap with its transition, the swipes from the
clock's edges, and the force-quit of two buttons held together."""
import asyncio
import io
import json
import os
import re
import time
import unittest
import zipfile

from switcher_support import (ORDER_FILE, SwitcherCase, app_bundle, compare_with_reference,
                              near, pixel)

CLOCK_UUID = "c10c0000-1111-4222-8333-444455556666"
APPS = [  # (uuid, name, icon colour)
    ("a1000000-0000-4000-8000-000000000001", "Red", (230, 40, 40)),
    ("a2000000-0000-4000-8000-000000000002", "Green", (40, 210, 60)),
    ("a3000000-0000-4000-8000-000000000003", "Blue", (40, 80, 235)),
]
# Centres of the tile icons on a grid page, in slot order.
ICON_CENTRES = [(84, 74), (216, 74), (84, 204), (216, 204)]
# Twenty apps of distinct icon colours: more than four pages of tiles.
MANY = [("b%07x-0000-4000-8000-%012x" % (i, i), "App %d" % i,
         (40 + 70 * (i % 4), 40 + 70 * ((i // 4) % 4), 60 + 150 * (i // 16)))
        for i in range(20)]
# The built-in clock's time and date change from minute to minute: left out of the comparison.
TIME_AREA = (0, 96, 300, 104)


async def until_lifted(watch, seen, tiles):
    """Waits until a long press has started a reorder: the other tiles, (slot, colour), dim in
    a frame after the press."""
    def dimmed(frame):
        return all(not near(pixel(frame, *ICON_CENTRES[slot]), colour) for slot, colour in tiles)
    await watch.until(lambda: any(dimmed(f) for _, f in watch.frames[seen:]),
                      what="the other tiles dimmed by the long press")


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
            seen = len(watch.frames)
            await watch.touch("down", 84, 62)
            await until_lifted(watch, seen, [(1, APPS[0][2]), (2, APPS[1][2])])
            for x, y in [(84, 90), (84, 140), (84, 190), (84, 200)]:
                await watch.touch("move", x, y)
                await asyncio.sleep(0.05)
            await watch.touch("up", 84, 200)
            # The tile that made room moved up through the places between its old and new slot.
            # The tiles are dimmed while a reorder runs: the green one is told by its hue.
            await watch.settled_frame()

            def green(colour):
                r, g, b = colour
                return g > r + 40 and g > b + 40
            self.assertTrue(any(any(green(pixel(f, 84, y)) for y in range(112, 168, 4))
                                for _, f in watch.frames[seen:]),
                            "no frame with the tile on its way")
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

    def test_a_grid_rebuilt_for_each_install_and_removal_keeps_nothing_of_the_last_one(self):
        def resident_kb(pid):
            with open("/proc/%d/status" % pid) as status:
                return next(int(line.split()[1]) for line in status
                            if line.startswith("VmRSS:"))

        async def scenario():
            # A sanitizer build keeps what is freed aside for a while (its quarantine), which
            # would count as kept here: this simulator gives it back at once.
            options = os.environ.get("ASAN_OPTIONS")
            os.environ["ASAN_OPTIONS"] = (options + ":" if options else "") + \
                "quarantine_size_mb=0"
            try:
                watch = self.start()
            finally:
                if options is None:
                    del os.environ["ASAN_OPTIONS"]
                else:
                    os.environ["ASAN_OPTIONS"] = options
            await watch.open(bridge=True)
            uuid, name, colour = APPS[0]
            data = app_bundle(uuid, name, icon_rgb=colour)
            lowest = {}
            for n in range(1, 161):
                await watch.install(data)
                answer = await watch.call("app.uninstall",
                                          {"app": {"uuid": uuid, "buildID": "%016X" % 1}})
                self.assertIn("result", answer, answer)
                watch.frames.clear()
                # Frames waiting for the control client add to a sample for a moment: the
                # lowest of a few samples is what the process keeps.
                if 20 < n <= 40 or 140 < n:
                    window = n <= 40
                    kb = resident_kb(watch.sim.process.pid)
                    lowest[window] = min(lowest.get(window, kb), kb)
            # Each rebuild once kept the view it replaced, 60 kB a cycle; what a cycle may
            # keep now is allocator slack, far below that.
            self.assertLess(lowest[False] - lowest[True], 2500, lowest)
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
            # The cover's own end notice ended it: the bounded wait was not needed.
            self.assertNotIn("taken as ended", watch.output())
        self.run_async(scenario())

    def test_a_failed_upgrade_leaves_the_tile_lit_and_the_old_build_launches_from_it(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            uuid, name, colour = APPS[0]
            await watch.install(app_bundle(uuid, name, icon_rgb=colour))
            await watch.settled_frame()
            await self.to_grid(watch)
            before = await watch.settled_frame()
            # Build 2 deletes a file build 1 does not have: the upgrade starts (the tile is
            # dimmed while it runs) and fails, and build 1 is put back.
            source = zipfile.ZipFile(io.BytesIO(app_bundle(uuid, name, icon_rgb=colour)))
            manifest = json.loads(source.read("manifest.json"))
            manifest["buildId"] = "2"
            data = io.BytesIO()
            with zipfile.ZipFile(data, "w") as archive:
                archive.writestr("manifest.json", json.dumps(manifest))
                archive.writestr(".partial.json", b'{"delete":["img/none.png"]}')
            answer = await watch.bridge.install(data.getvalue())
            self.assertIn("the installed version is kept", answer["error"]["message"], answer)
            await watch.log(r"Received AppMgr message: subtype\(2\)(.|\n)*"
                            r"Received AppMgr message: subtype\(8\)")
            # The grid as it was once the screen has settled, the tile lit (the small clock's
            # band left out).
            after = await watch.settled_frame(quiet=1.0)
            changed = [(x, y) for y in range(30, 300) for x in range(300)
                       if pixel(before, x, y) != pixel(after, x, y)]
            self.assertEqual(changed[:10], [], "%d pixels differ" % len(changed))
            # The tile launches the build that is installed.
            await watch.touch("down", *ICON_CENTRES[0])
            await asyncio.sleep(0.05)
            await watch.touch("up", *ICON_CENTRES[0])
            await watch.log(r"> started")
            status = await watch.call("apps.status", {})
            self.assertIn("0000000000000001", json.dumps(status), status)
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


def icon_xs(frame, colour, y):
    """The x positions on row y whose pixel has the icon colour."""
    return [x for x in range(300) if near(pixel(frame, x, y), colour, 16)]


class GridPages(SwitcherCase):
    scenario_timeout = 300

    def test_twenty_apps_fill_five_pages_in_file_order_and_the_page_moves_are_animated(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            path = os.path.join(watch.folder, ORDER_FILE)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                for uuid, _, _ in reversed(MANY):
                    out.write(uuid.encode() + b"\r\n")
            for uuid, name, colour in MANY:
                await watch.install(app_bundle(uuid, name, icon_rgb=colour))
            await watch.settled_frame()
            first = MANY[19][2]
            seen = len(watch.frames)
            await watch.swipe(250, 150, 110, 150)
            frame = await watch.frame_where(
                lambda f: near(pixel(f, *ICON_CENTRES[0]), first), what="the first grid page")
            # On its way the page passed the places between the finger's release and its rest.
            between = [f for _, f in watch.frames[seen:]
                       if any(110 < x < 250 for x in icon_xs(f, first, ICON_CENTRES[0][1]))]
            self.assertTrue(between, "no frame with the page on its way")
            for page in range(5):
                frame = await watch.settled_frame()
                for slot, (x, y) in enumerate(ICON_CENTRES):
                    app = 19 - (page * 4 + slot)
                    self.assertTrue(near(pixel(frame, x, y), MANY[app][2]), (page, slot))
                if page < 4:
                    await watch.swipe(250, 150, 110, 150)
                    await watch.frame_where(
                        lambda f: near(pixel(f, *ICON_CENTRES[0]), MANY[15 - page * 4][2]),
                        what="grid page %d" % (page + 2))
        self.run_async(scenario())


    async def five_apps_on_the_grid(self):
        watch = self.start()
        await watch.open(bridge=True)
        five = MANY[:5]
        for uuid, name, colour in five:
            await watch.install(app_bundle(uuid, name, icon_rgb=colour))
        # A swipe while the grid is rebuilt for the last install may be lost with the old view.
        await watch.settled_frame()
        await watch.swipe(250, 150, 110, 150)
        await watch.frame_where(lambda f: near(pixel(f, *ICON_CENTRES[0]), five[0][2]),
                                what="the first grid page")
        await watch.settled_frame()
        return watch, five

    async def hold_at_right_edge(self, watch, seconds):
        """Keeps the pointer at the right edge; true once the second grid page shows, empty
        but for the dragged tile (which lies over its top right slot)."""
        def second_page(frame):
            return all(sum(pixel(frame, *ICON_CENTRES[slot])) < 30 for slot in (0, 2, 3))
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            await watch.touch("move", 285, 76)
            await asyncio.sleep(0.2)
            if second_page(watch.frames[-1][1]):
                return True
        return False

    def test_a_tile_held_at_the_right_edge_turns_the_page_and_lands_on_the_next_one(self):
        async def scenario():
            watch, five = await self.five_apps_on_the_grid()
            seen = len(watch.frames)
            await watch.touch("down", *ICON_CENTRES[0])
            await until_lifted(watch, seen, [(slot, five[slot][2]) for slot in (1, 2, 3)])
            for x in (120, 180, 240, 285):
                await watch.touch("move", x, 74)
                await asyncio.sleep(0.05)
            self.assertTrue(await self.hold_at_right_edge(watch, 20), "the page did not turn")
            await watch.touch("up", 285, 76)
            path = os.path.join(watch.folder, ORDER_FILE)
            wanted = b"".join(five[i][0].encode() + b"\r\n" for i in [1, 2, 3, 4, 0])

            def contents():
                with open(path, "rb") as source:
                    return source.read()
            await watch.until(lambda: os.path.exists(path) and contents() == wanted,
                              what="the dragged app last in the order file")
        self.run_async(scenario())

    def test_a_tile_picked_up_inside_the_edge_zone_turns_no_page_until_it_left_the_zone(self):
        async def scenario():
            watch, five = await self.five_apps_on_the_grid()
            # The second tile picked up at its right end, which lies in the edge zone.
            await watch.touch("down", 266, 74)
            await asyncio.sleep(0.9)
            self.assertFalse(await self.hold_at_right_edge(watch, 2.5), "turned from the zone")
            await watch.touch("move", 200, 76)
            await asyncio.sleep(0.1)
            self.assertTrue(await self.hold_at_right_edge(watch, 20), "the page did not turn")
            await watch.touch("up", 285, 76)
        self.run_async(scenario())

    def test_a_grid_page_shows_the_tiny_clock_and_the_status_bar_follows_do_not_disturb(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            await watch.install(app_bundle(APPS[0][0], "Red", icon_rgb=APPS[0][2]))
            await watch.swipe(250, 150, 110, 150)
            frame = await watch.frame_where(lambda f: near(pixel(f, *ICON_CENTRES[0]), APPS[0][2]),
                                            what="the grid page")
            frame = await watch.settled_frame()
            # The small clock's text is drawn in the middle of the page's top band.
            self.assertTrue(any(sum(pixel(frame, x, y)) > 500
                                for x in range(100, 200) for y in range(8, 26)))
            dnd_icon = (213, 10)
            self.assertLess(sum(pixel(frame, *dnd_icon)), 150)
            await asyncio.to_thread(watch.console, "settings dnd 1")
            await watch.frame_where(lambda f: near(pixel(f, *dnd_icon), (230, 230, 236), 40),
                                    what="the do-not-disturb icon")
            await asyncio.to_thread(watch.console, "settings dnd 0")
            await watch.frame_where(lambda f: sum(pixel(f, *dnd_icon)) < 150,
                                    what="the icon gone again")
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

"""The GUI core on the real program with its native test app: launches and app.status, frames,
touches and buttons, display states, the unresponsive-app kill and shutdown."""
import asyncio
import os
import re
import time
import unittest

from gui_support import APP_REF, FRAME_BYTES, GuiSimulator, SimulatorCase, ViewAppSimulator


def colour(frame):
    """The ARGB pixel in the middle of a frame."""
    at = (150 * 300 + 150) * 4
    return tuple(frame[at:at + 4])


def rgb(frame, x, y):
    """The red, green and blue of a pixel (frames are 300 x 300 in R, G, B, A byte order)."""
    at = (y * 300 + x) * 4
    return tuple(frame[at:at + 3])


class GuiCase(SimulatorCase):
    """The set-up of the scenarios: one simulator, its control client and its output."""

    async def started(self, control):
        answer = await control.call("app.start", {"app": APP_REF})
        self.assertEqual(answer.get("result", "missing"), None, answer)
        await control.until(lambda: control.app_statuses().count("started") >= 1)


class GuiCore(GuiCase):
    def setUp(self):
        self.gui = GuiSimulator()

    def test_a_launch_relaunch_and_first_frame(self):
        async def scenario():
            control = await self.gui.start()
            await control.idle_for(0.5)
            control.frames.clear()
            await self.started(control)
            # "started" can go out before the app's first paint: a desktop frame may come first.
            await control.until(lambda: control.frames
                                and colour(control.frames[-1][1])[:3] != (0, 0, 0))
            frame = control.frames[-1][1]
            self.assertEqual(len(frame), FRAME_BYTES)
            self.assertIn(b"Sending app launch notification for app_id 1", self.output())
            self.assertIn(b"testapp: foreground", self.output())
            # The same app again: it is ended and started anew.
            await control.call("app.start", {"app": APP_REF})
            await control.until(lambda: control.app_statuses()[-2:] == ["stopped", "started"])
            await control.until(lambda: self.output().count(b"testapp: created app 1") == 2)
            self.assertIn(b"testapp: ended", self.output())
        self.run_async(scenario())

    def test_nothing_is_sent_while_nothing_changes_and_display_states_stop_frames(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            # The app's first paint, which can come after "started" on a loaded machine.
            await control.until(lambda: control.frames
                                and colour(control.frames[-1][1])[:3] != (0, 0, 0))
            # Once drawn, frames stop: none goes out while nothing is dirty.
            await control.quiet(1.5)
            # Off: the app's animation draws nothing; on: a full frame of the app.
            await control.call("input.touch", {"state": "down", "location": {"x": 295, "y": 5}})
            await control.until(lambda: len(control.frames) > 3)
            self.assertIn("result", await control.call("display.update", {"on": False}))
            await control.quiet(1.0)
            self.assertIn("result", await control.call("display.update", {"on": True}))
            await control.until(lambda: control.frames)
            self.assertNotEqual(colour(control.frames[-1][1])[:3], (0, 0, 0))
        self.run_async(scenario())

    def test_touches_and_buttons_reach_the_app(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            await control.until(lambda: control.frames)
            await control.quiet(0.3)
            before = colour(control.frames[-1][1])
            await control.call("input.touch", {"state": "down", "location": {"x": 120, "y": 80}})
            await control.call("input.touch", {"state": "up", "location": {"x": 121, "y": 81}})
            await control.until(lambda: b"testapp: release 121 81" in self.output())
            self.assertIn(b"testapp: touch 120 80", self.output())
            # The touch changes the app's colour.
            await control.until(lambda: colour(control.frames[-1][1]) != before)
            # A press held past the button service's debounce.
            await control.call("input.button", {"button": "back", "pressed": True})
            await control.idle_for(0.2)
            await control.call("input.button", {"button": "back", "pressed": False})
            await control.until(lambda: b"testapp: key 27" in self.output())
        self.run_async(scenario())

    def test_touches_sent_back_to_back_each_reach_the_app(self):
        """Two taps whose touches reach the program within moments of each other, as a loaded
        machine's client may deliver them: both taps come through, in order."""
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            await control.until(lambda: control.frames)
            since = self.log_mark()
            taps = [(120, 80), (160, 200), (90, 150)]
            answers = await control.call_at_once("input.touch", [
                {"state": state, "location": {"x": x, "y": y}}
                for x, y in taps for state in ("down", "up")])
            self.assertEqual([a for a in answers if "result" not in a], [])
            wanted = b"".join(b"testapp: touch %d %d\ntestapp: release %d %d\n" % (x, y, x, y)
                              for x, y in taps)
            try:
                await control.until(lambda: wanted in self.output()[since:].replace(b"\r", b""))
            except AssertionError:
                seen = re.findall(rb"testapp: (?:touch|release) \d+ \d+", self.output()[since:])
                self.fail("the app saw %s of %d taps" % (seen, len(taps)))
        self.run_async(scenario())

    def test_an_app_that_stops_answering_is_ended_and_can_be_relaunched(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            await control.call("input.touch", {"state": "down", "location": {"x": 1, "y": 299}})
            await control.until(lambda: b"testapp: hanging" in self.output())
            hung = time.monotonic()
            await control.until(lambda: "stopped" in control.app_statuses(), timeout=60)
            self.assertGreater(time.monotonic() - hung, 8.0)
            # The status goes out as the launcher marks the app; its log line follows it.
            await control.until(lambda: b"Terminating app_id 1: Unresponsive" in self.output())
            await control.call("app.start", {"app": APP_REF})
            await control.until(lambda: control.app_statuses()[-1:] == ["started"], timeout=60)
            # The app's own line may follow the status that the launcher sends.
            await control.until(lambda: self.output().count(b"testapp: created app 1") == 2)
            self.assertIsNone(self.gui.sim.process.poll())
        self.run_async(scenario())

    def test_an_ended_apps_thread_that_comes_back_leaves_the_new_launch_alone(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            # Stalled past the launcher's ten seconds, the app is ended and launched anew; then
            # its old thread returns from its handler, into a loop whose queue is gone.
            await control.call("input.touch", {"state": "down", "location": {"x": 295, "y": 295}})
            await control.until(lambda: b"testapp: stalling" in self.output())
            await control.until(lambda: b"Terminating app_id 1: Unresponsive" in self.output(),
                                timeout=60)
            await control.call("app.start", {"app": APP_REF})
            await control.until(lambda: self.output().count(b"testapp: created app 1") == 2,
                                timeout=60)
            await control.until(lambda: b"testapp: ended" in self.output(), timeout=60)
            self.assertIn(b"testapp: resumed", self.output())
            self.assertIsNone(self.gui.sim.process.poll())
            await control.until(lambda: control.app_statuses()[-1:] == ["started"])
            # The new launch still answers: a touch reaches it and changes its frame.
            await control.quiet(0.3)
            before = colour(control.frames[-1][1]) if control.frames else None
            await control.call("input.touch", {"state": "up", "location": {"x": 295, "y": 295}})
            await control.call("input.touch", {"state": "down", "location": {"x": 150, "y": 150}})
            await control.until(lambda: b"testapp: touch 150 150" in self.output())
            await control.until(lambda: control.frames and colour(control.frames[-1][1]) != before)
            statuses = control.app_statuses()
            self.assertEqual(statuses[statuses.index("stopped"):].count("stopped"), 1, statuses)
        self.run_async(scenario())

    def test_the_end_of_input_ends_the_app_and_then_the_program_with_0(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            self.gui.sim.close_stdin()
        self.run_async(scenario())
        self.assertEqual(self.gui.sim.process.wait(60), 0)
        self.assertIn(b"testapp: ended", self.output())

    def test_a_fresh_start_maps_the_system_apps_folders(self):
        async def scenario():
            await self.gui.start()
        self.run_async(scenario())
        root = os.path.join(self.gui.sim.folder, "apps", "112")
        for folder in ["assets", "assets/cache", "private/data", "transfer", "stage", "pending",
                       "outgoing/stage", "outgoing/pending"]:
            self.assertTrue(os.path.isdir(os.path.join(root, folder)), folder)


class ViewApp(GuiCase):
    """An app whose main view is markup: the framework loads it at creation, the toolkit draws
    it into the app's window and the window manager's touches reach its widgets."""

    def setUp(self):
        self.gui = ViewAppSimulator()

    def test_the_view_is_drawn_and_a_tap_on_its_button_changes_the_frame(self):
        async def scenario():
            control = await self.gui.start()
            await self.started(control)
            # The green panel at the top, the black view below it and the button's mark.
            # The text draws light pixels on the black band where it lies.
            def drawn(frame):
                return (rgb(frame, 150, 50) == (0, 255, 0) and rgb(frame, 150, 170) == (0, 0, 0)
                        and rgb(frame, 150, 240) == (0, 0, 255)
                        and any(rgb(frame, x, y)[0] > 128
                                for y in range(110, 145) for x in range(20, 280)))
            # A loaded machine draws the view's parts over several frames.
            await control.until(lambda: control.frames and drawn(control.frames[-1][1]))
            self.assertEqual(len(control.frames[-1][1]), FRAME_BYTES)
            # A tap on the check button selects it: its mark turns white.
            control.frames.clear()
            await control.call("input.touch", {"state": "down", "location": {"x": 150, "y": 240}})
            await control.call("input.touch", {"state": "up", "location": {"x": 150, "y": 240}})
            await control.until(lambda: control.frames and
                                rgb(control.frames[-1][1], 150, 240) == (255, 255, 255))
            self.assertEqual(rgb(control.frames[-1][1], 150, 50), (0, 255, 0))
            self.assertIn(b"testapp: view event 20 on check", self.output(), "select")
            # The back button reaches the view as key down (2) and key up (3).
            await control.call("input.button", {"button": "back", "pressed": True})
            await control.idle_for(0.2)
            await control.call("input.button", {"button": "back", "pressed": False})
            await control.until(lambda: b"testapp: view event 3 on SYSTEM" in self.output())
            self.assertIn(b"testapp: view event 2 on SYSTEM", self.output())
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The popup manager on the real program (built with one test popup kind and a native test app):
a popup asked for from inside the running app shows above it in the frames, takes the tap that
lands on it while the app keeps the touches around it, and goes when tapped."""
import asyncio
import os
import shutil
import tempfile
import unittest

from gui_support import APP_REF, FRAME_BYTES, GuiSimulator, SimulatorCase
from simulator_process import Simulator

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui", "fixtures",
                       "popups", "test.gui")
# The test popup's root lies at (40, 90) to (260, 210), its red face at (50, 100) to (250, 200).
FACE = (150, 150)
BORDER = (45, 95)
OUTSIDE = (20, 20)
TRIGGER = (295, 295)


def pixel(frame, x, y):
    at = (y * 300 + x) * 4
    return tuple(frame[at:at + 4])


class PopupSimulator(GuiSimulator):
    """The simulator in a folder whose Resources tree holds the test popup's view."""

    def __init__(self):
        folder = tempfile.mkdtemp(prefix="ovsim-popup-")
        popups = os.path.join(folder, "Resources", "popups")
        os.makedirs(popups)
        shutil.copy(FIXTURE, os.path.join(popups, "test.gui"))
        self.sim = Simulator.with_control_port(folder=folder)
        self.port = self.sim.port


class Popups(SimulatorCase):
    scenario_timeout = 120

    def setUp(self):
        self.gui = PopupSimulator()

    async def touch(self, control, x, y):
        for state in ("down", "up"):
            answer = await control.call("input.touch",
                                        {"state": state, "location": {"x": x, "y": y}})
            self.assertIn("result", answer, answer)

    def test_a_popup_shows_above_the_app_takes_a_tap_and_goes(self):
        async def scenario():
            control = await self.gui.start()
            answer = await control.call("app.start", {"app": APP_REF})
            self.assertEqual(answer.get("result", "missing"), None, answer)
            await control.until(lambda: b"testapp: created app" in self.output())
            before = await control.settled(0.5)
            self.assertEqual(len(before), FRAME_BYTES)
            app = pixel(before, *FACE)
            self.assertEqual(pixel(before, *OUTSIDE), app, "the app fills the screen")

            # The app asks for the popup; it shows over the app, which stays visible around it.
            control.frames.clear()
            await self.touch(control, *TRIGGER)
            await control.until(lambda: b"popuptest: signal 13" in self.output())

            # Drawn in whole: a loaded machine may draw its face before its border.
            def shown():
                if not control.frames:
                    return False
                frame = control.frames[-1][1]
                return (pixel(frame, *FACE) != app and pixel(frame, *BORDER) != app
                        and pixel(frame, *BORDER) != pixel(frame, *FACE))
            await control.until(shown)
            during = control.frames[-1][1]
            self.assertNotEqual(pixel(during, *FACE), app)
            self.assertNotEqual(pixel(during, *BORDER), app)
            self.assertNotEqual(pixel(during, *BORDER), pixel(during, *FACE))
            self.assertEqual(pixel(during, *OUTSIDE), app, "the app is still drawn around it")
            self.assertIn(b"Popupmgr: Popup \"test\" inserted into queue index 0.", self.output())

            # A touch beside the popup is the app's; one on the popup is the popup's.
            await self.touch(control, *OUTSIDE)
            await control.until(lambda: b"testapp: touch 20 20" in self.output())
            # The app's colour changes with each touch it takes.
            await control.until(lambda: pixel(control.frames[-1][1], *OUTSIDE) != app)
            app = pixel(control.frames[-1][1], *OUTSIDE)
            await self.touch(control, *FACE)
            await control.until(lambda: b"popuptest: tapped" in self.output())
            self.assertNotIn(b"testapp: touch 150 150", self.output())

            # Dismissed: after its exit the frame is the app's again where the popup was.
            await control.until(lambda: b"Popupmgr views: Deleting view" in self.output())

            def gone():
                return control.frames and all(pixel(control.frames[-1][1], *point) == app
                                              for point in (FACE, BORDER))
            await control.until(gone)
            after = control.frames[-1][1]
            self.assertEqual(pixel(after, *FACE), app)
            self.assertEqual(pixel(after, *BORDER), app)
            self.assertNotEqual(pixel(after, *FACE), pixel(during, *FACE))
            self.assertIn(b"Popupmgr: Discarding popup \"test\".", self.output())
            # The app has its whole screen back, touches included.
            await self.touch(control, *FACE)
            await control.until(lambda: b"testapp: touch 150 150" in self.output())
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

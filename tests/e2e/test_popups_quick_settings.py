"""The quick settings popup on the real program: it opens with its first-use explanation, a tap
on its do-not-disturb toggle turns the setting on (and explains it once), and the setting and the
explanations already seen survive a restart of the program in the same folder. Frames are
compared with reference images."""
import asyncio
import os
import shutil
import tempfile
import time
import unittest

import websockets

from gui_support import Control, GuiSimulator, SimulatorCase, copy_run_resources
from popup_frames import (compare_with_reference, matches_reference, reference_path,
                          write_png)
from simulator_process import Simulator

PROMPT = b"\r\nmfgtst $ "
QUICK_SETTINGS = 31
GOT_IT = (150, 244)
DND_TOGGLE = (68, 172)


class SystemPopupsSimulator(GuiSimulator):
    """The real simulator in a folder of its own with the build's Resources tree and fonts. The
    folder outlives the process, so that a second start finds what the first one stored."""

    def __init__(self, folder=None, env=None):
        self.folder = folder or tempfile.mkdtemp(prefix="ovsim-system-popups-")
        resources = os.path.join(self.folder, "Resources")
        if not os.path.isdir(resources):
            copy_run_resources(resources)
        self.sim = Simulator.with_control_port(folder=self.folder, env=env)
        self.port = self.sim.port

    async def start(self):
        """The control channel only: these popups need no installed app."""
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                          open_timeout=10, close_timeout=1)
        self.control = Control(socket)
        answer = await self.control.call("initialize", {})
        assert "result" in answer, answer
        return self.control

    def console(self, line, timeout=30):
        start = len(self.sim.stdout())
        self.sim.process.stdin.write(line.encode() + b"\n")
        self.sim.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while PROMPT not in self.sim.stdout()[start:]:
            if time.monotonic() > deadline or self.sim.process.poll() is not None:
                raise AssertionError("no prompt after %r" % line)
            time.sleep(0.05)
        return self.sim.stdout()[start:].decode(errors="replace")

    def kill(self):
        """Ends the process at once and keeps the folder."""
        if self.sim.process.poll() is None:
            self.sim.process.kill()
        self.sim.process.wait(10)

    def stop(self):
        self.kill()
        self.sim.stop()


class PopupScenario(SimulatorCase):
    scenario_timeout = 240

    def output(self):
        return self.gui.sim.stdout() + self.gui.sim.stderr()

    async def settled_frame(self, control, seconds=0.6):
        await control.until(lambda: control.frames)
        await control.idle_for(seconds)
        return control.frames[-1][1]

    async def expect_frame(self, control, name, ignore=(), timeout=15.0):
        """Waits for a frame that matches the reference image: a loaded machine draws late, and
        a popup that lives a few seconds must be caught while it shows."""
        if not os.path.exists(reference_path(name)):
            compare_with_reference(self, await self.settled_frame(control), name, ignore=ignore)
            return
        deadline = time.monotonic() + timeout
        # From the newest frame on: an unchanged screen sends no further frame.
        await control.until(lambda: control.frames, timeout)
        seen = len(control.frames) - 1
        while True:
            frames = control.frames[seen:]
            seen = len(control.frames)
            for _, frame in frames:
                if matches_reference(frame, name, ignore=ignore)[0]:
                    return
            if time.monotonic() > deadline:
                break
            await control.idle_for(0.1)
        frame = control.frames[-1][1] if control.frames else b""
        failed = os.path.join(tempfile.gettempdir(), "ovsim-%s-actual.png" % name)
        if frame:
            write_png(failed, frame)
        self.fail("%s: no frame matched the reference (last one %d pixels off, in %s)" %
                  (name, matches_reference(frame, name, ignore=ignore)[1] if frame else -1,
                   failed))

    async def tap(self, control, point):
        for state in ("down", "up"):
            await control.call("input.touch", {"state": state,
                                               "location": {"x": point[0], "y": point[1]}})

    async def console(self, line):
        return await asyncio.to_thread(self.gui.console, line)

    async def until_output(self, control, text, timeout=15.0, after=0):
        await control.until(lambda: text in self.output()[after:], timeout)

    def count(self, text):
        return self.output().count(text)


class QuickSettings(PopupScenario):
    def setUp(self):
        self.gui = SystemPopupsSimulator()

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.gui.folder, ignore_errors=True)

    async def show(self, control):
        mark = len(self.output())
        self.assertIn("PASS", await self.console("popup show %d" % QUICK_SETTINGS))
        await self.until_output(control, b'"Quick Settings" did a load action', after=mark)
        return await self.settled_frame(control)

    def test_dnd_toggled_in_the_popup_persists_across_a_restart(self):
        async def first_boot():
            control = await self.gui.start()
            self.assertIn("DnD Mode: OFF", await self.console("settings dnd"))
            # First opening: the general explanation covers the controls until it is dismissed.
            await self.show(control)
            await self.expect_frame(control, "quick_settings_first_use")
            await self.tap(control, GOT_IT)
            await self.expect_frame(control, "quick_settings")
            # The toggle writes the setting at once and explains do-not-disturb this once.
            await self.tap(control, DND_TOGGLE)
            await control.idle_for(0.3)
            self.assertIn("DnD Mode: ON", await self.console("settings dnd"))
            await self.expect_frame(control, "quick_settings_dnd_help")
            await self.tap(control, GOT_IT)
            await self.expect_frame(control, "quick_settings_dnd_on")
            self.assertNotIn(b"ASSERT_Log", self.output())
            await self.gui.close()

        asyncio.run(asyncio.wait_for(first_boot(), self.scenario_timeout))
        self.gui.kill()

        # The same folder again: the setting and the explanations seen are still there.
        self.gui = SystemPopupsSimulator(folder=self.gui.folder)

        async def second_boot():
            control = await self.gui.start()
            self.assertIn("DnD Mode: ON", await self.console("settings dnd"))
            await self.show(control)
            await self.expect_frame(control, "quick_settings_dnd_on_again")
            # Off again: no explanation this time, and the helper says what happened.
            await self.tap(control, DND_TOGGLE)
            await control.idle_for(0.3)
            self.assertIn("DnD Mode: OFF", await self.console("settings dnd"))
            await self.expect_frame(control, "quick_settings_dnd_off")
        self.run_async(second_boot())

    def test_closes_a_minute_after_the_last_control_event(self):
        async def scenario():
            control = await self.gui.start()
            await self.show(control)
            await self.tap(control, GOT_IT)
            shown = time.monotonic()
            await self.until_output(control, b'Discarding popup "Quick Settings"', timeout=90)
            # The auto-dismiss runs 60 s from the last event; a loaded machine only adds to it.
            self.assertGreater(time.monotonic() - shown, 55)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

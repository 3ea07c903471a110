"""The quick settings popup on the real program: it opens with its first-use explanation, a tap
on its do-not-disturb toggle turns the setting on (and explains it once), and the setting and the
explanations already seen survive a restart of the program in the same folder. Frames are
compared with reference images."""
import asyncio
import os
import re
import shutil
import tempfile
import time
import unittest

import websockets

from gui_support import (Control, GuiSimulator, SimulatorCase, copy_run_resources,
                         keep_the_screen_on)
from simulator_process import Simulator

PROMPT = b"\r\nmfgtst $ "
QUICK_SETTINGS = 31
GOT_IT = (150, 244)
DND_TOGGLE = (68, 172)
SCREEN_WAKE_TOGGLE = (232, 172)
BRIGHTNESS_NORMAL = (119, 100)


def setting_bytes(listing, name):
    """The decimal bytes of a setting in the console's "settings list 1"."""
    match = re.search(r"%s @[0-9a-f]+:((?:\d+ )+)" % name, listing)
    assert match, "%s not in the listing" % name
    return [int(b) for b in match.group(1).split()]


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
                                          open_timeout=60, close_timeout=1)
        self.control = Control(socket)
        answer = await self.control.call("initialize", {})
        assert "result" in answer, answer
        keep_the_screen_on(self.console)
        return self.control

    def console(self, line, timeout=60):
        self.sim.wait_for_console()
        start = len(self.sim.stdout())
        self.sim.process.stdin.write(line.encode() + b"\n")
        self.sim.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while PROMPT not in self.sim.stdout()[start:]:
            if time.monotonic() > deadline or self.sim.process.poll() is not None:
                raise AssertionError("no prompt after %r in %.0f s\n%s" % (
                    line, timeout, self.sim.last_lines()))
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

    async def settled_frame(self, control, seconds=0.6):
        return await control.settled(seconds)

    async def tap(self, control, point):
        for state in ("down", "up"):
            await control.call("input.touch", {"state": state,
                                               "location": {"x": point[0], "y": point[1]}})

    async def back(self, control):
        """A short press of the back button: held past the button service's debounce, and let
        go before 400 ms, after which it would be the button's long form."""
        for pressed in ("true", "false"):
            answer = await control.call("input.button", {"button": "back", "pressed": pressed})
            self.assertIn("result", answer)
            await control.idle_for(0.2)

    async def console(self, line):
        return await asyncio.to_thread(self.gui.console, line)

    async def until_output(self, control, text, timeout=60.0, after=0):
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
        mark = self.log_mark()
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
            await self.gui_until(control, lambda text: "DnD Mode: ON" in text, "settings dnd")
            await self.expect_frame(control, "quick_settings_dnd_help")
            await self.tap(control, GOT_IT)
            await self.expect_frame(control, "quick_settings_dnd_on")
            self.assertNoAssertionReports()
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
            await self.gui_until(control, lambda text: "DnD Mode: OFF" in text, "settings dnd")
            await self.expect_frame(control, "quick_settings_dnd_off")
        self.run_async(second_boot())

    def test_screen_wake_toggle_writes_the_switchers_setting(self):
        async def scenario():
            control = await self.gui.start()
            settings = await self.console("settings list 1")
            self.assertEqual(setting_bytes(settings, "wrist_flip")[0], 1)
            await self.show(control)
            await self.tap(control, GOT_IT)
            # The controls take touches once the explanation has gone.
            await self.expect_frame(control, "quick_settings")
            # Off: the first use of turning it off explains screen wake.
            await self.tap(control, SCREEN_WAKE_TOGGLE)
            await self.gui_until(control, lambda listing: setting_bytes(
                listing, "wrist_flip")[0] == 0)
            await self.expect_frame(control, "quick_settings_screen_wake_help")
            await self.tap(control, GOT_IT)
            await self.expect_frame(control, "quick_settings_screen_wake_off")
            # On again: no explanation for turning it on.
            await self.tap(control, SCREEN_WAKE_TOGGLE)
            await self.gui_until(control, lambda listing: setting_bytes(
                listing, "wrist_flip")[0] == 1)
            self.assertNoAssertionReports()
        self.run_async(scenario())

    def test_brightness_is_locked_at_seven_percent_of_battery(self):
        async def power(control, level):
            answer = await control.call("power.update", {"chargeLevel": str(level),
                                                         "chargerState": "disconnected"})
            self.assertIn("result", answer)

        async def close(control):
            gone = self.count(b'Discarding popup "Quick Settings"') + 1
            await self.back(control)
            await control.until(
                lambda: self.count(b'Discarding popup "Quick Settings"') >= gone)

        async def backlight():
            return setting_bytes(await self.console("settings list 1"), "backlight")[0]

        async def scenario():
            control = await self.gui.start()
            # The general explanation is dismissed once, on a battery well charged.
            await power(control, 0.5)
            await self.show(control)
            await self.tap(control, GOT_IT)
            await self.expect_frame(control, "quick_settings")
            await close(control)
            # At 7 % the critical battery reminder comes first; it is acknowledged.
            await power(control, 0.07)
            await self.until_output(control, b'Popup "SysCriticalBattery" inserted')
            await self.expect_frame(control, "critical_battery")
            await self.tap(control, (150, 258))
            await self.until_output(control, b'Discarding popup "SysCriticalBattery"')
            before = await backlight()
            await self.show(control)
            await self.tap(control, BRIGHTNESS_NORMAL)
            await self.expect_frame(control, "quick_settings_battery_low")
            self.assertEqual(await backlight(), before, "the level stays while the battery is low")
            await close(control)
            # At 8 % the brightness choice works again: the next level is stored.
            await power(control, 0.08)
            await self.show(control)
            await self.tap(control, BRIGHTNESS_NORMAL)
            # The next level is chosen.
            await self.gui_until(control, lambda listing: setting_bytes(
                listing, "backlight")[0] != before)
            self.assertNoAssertionReports()
        self.run_async(scenario())

    async def gui_until(self, control, check, line="settings list 1", timeout=Control.WAIT):
        """Polls the console's answer to the line (the settings listing) until the check holds."""
        deadline = time.monotonic() + timeout
        while True:
            text = await self.console(line)
            if check(text):
                return
            if time.monotonic() > deadline:
                self.fail("the settings never reached the expected value; last answer:\n" + text)
            await control.idle_for(0.2)

    def test_closes_a_minute_after_the_last_control_event(self):
        async def scenario():
            control = await self.gui.start()
            # The screen goes dark at its default delay (10 s), long before the popup's minute
            # ends: the popup goes by its own clock, not with the screen.
            self.assertIn("PASS", await self.console("settings set backlight_delay 16 39"))
            await self.show(control)
            await self.tap(control, GOT_IT)
            shown = time.monotonic()
            await self.until_output(control, b'Discarding popup "Quick Settings"', timeout=90)
            # The auto-dismiss runs 60 s from the last event; a loaded machine only adds to it.
            self.assertGreater(time.monotonic() - shown, 55)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

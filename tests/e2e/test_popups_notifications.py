"""The notification popups on the real program: switchboard records made from outside (a local
notification from the console's "swb" commands, an alert record written into the record store
and saved through the console) reach the popup registry as show events; an alert shows its popup
over the running app, with the popups' log lines, and goes when its action is tapped."""
import asyncio
import os
import struct
import tempfile
import time
import unittest

from gui_support import (APP_REF, FRAME_BYTES, GuiSimulator, SimulatorCase, copy_run_resources,
                         keep_the_screen_on)
from popup_frames import compare_with_reference
from simulator_process import Simulator

PROMPT = b"\r\nmfgtst $ "
# Record ids in the phone's namespace (bits 30-31 = 2); parts follow the record id.
RECORD = 0x80000010
POPUP_SECTION, ALERT_SECTION, SCHEDULER = RECORD + 1, RECORD + 2, RECORD + 3
DISMISS_EVENT = 50  # deletes the record


# ---- protobuf wire format, enough for a switchboard record

def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def field_varint(number, value):
    return varint(number << 3) + varint(value)


def field_fixed32(number, value):
    return varint(number << 3 | 5) + struct.pack("<I", value)


def field_bytes(number, data):
    if isinstance(data, str):
        data = data.encode()
    return varint(number << 3 | 2) + varint(len(data)) + data


def event(event_id, context):
    return field_varint(1, event_id) + field_fixed32(2, context)


def alert_record(title, body, timestamp):
    """A record with an alert template and no notification-centre section: it opens as a single
    alert. Its one action deletes the record."""
    action = field_bytes(1, field_bytes(1, "Dismiss") + field_bytes(2, event(DISMISS_EVENT, RECORD)))
    trigger = (field_varint(3, timestamp) +
               field_bytes(4, field_bytes(1, "title") + field_bytes(2, title)) +
               field_bytes(4, field_bytes(1, "content") + field_bytes(2, body)) +
               field_fixed32(5, 0x1F6FEB) + field_bytes(6, action))
    popup = field_bytes(8, field_fixed32(1, ALERT_SECTION))
    scheduler = field_varint(1, 0) + field_bytes(2, event(48, POPUP_SECTION))
    return (field_fixed32(1, RECORD) + field_bytes(2, "0.4.5") +
            field_bytes(3, field_fixed32(1, SCHEDULER) + field_bytes(32, scheduler)) +
            field_bytes(4, field_fixed32(1, POPUP_SECTION) + field_bytes(34, popup)) +
            field_bytes(4, field_fixed32(1, ALERT_SECTION) + field_bytes(39, trigger)))


def pixel(frame, x, y):
    at = (y * 300 + x) * 4
    return tuple(frame[at:at + 4])


# The built-in clock face's time and date: they change while a scenario runs (a minute can
# turn between two frames), so frames compared for "the same screen again" leave them out.
CLOCK_TEXTS = (56, 100, 244, 196)


def differing(before, after, box, ignore=()):
    """Sampled pixels (every fourth row and column) of the box that differ, outside the ignored
    boxes (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    def ignored(x, y):
        return any(a <= x < c and b <= y < d for a, b, c, d in ignore)
    return sum(1 for y in range(y0, y1, 4) for x in range(x0, x1, 4)
               if not ignored(x, y) and pixel(before, x, y) != pixel(after, x, y))


class PopupsSimulator(GuiSimulator):
    """The real simulator in a folder with the build's Resources tree and the watch's fonts."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="ovsim-popups-")
        resources = os.path.join(self.folder, "Resources")
        copy_run_resources(resources)
        self.sim = Simulator.with_control_port(folder=self.folder)
        self.port = self.sim.port
        self.seen = 0

    async def start(self):
        control = await super().start()
        keep_the_screen_on(self.console)
        return control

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

    def write_record(self, record_id, data):
        store = os.path.join(self.folder, "Resources", "switchboard", "recordstore")
        os.makedirs(store, exist_ok=True)
        with open(os.path.join(store, str(record_id)), "wb") as out:
            out.write(data)


class PopupCase(SimulatorCase):
    """A popup scenario on the real program: the console, touches, the back button and the
    screen once its animations have run."""
    scenario_timeout = 150

    def setUp(self):
        self.gui = PopupsSimulator()

    async def run_console(self, line, expect="PASS"):
        answer = await asyncio.to_thread(self.gui.console, line)
        if expect:
            self.assertIn(expect, answer, line)
        return answer

    async def settled(self, control):
        """The screen once its animations have run: frames come only when it changes."""
        await control.idle_for(1.2)
        await control.until(lambda: control.frames)
        return control.frames[-1][1]

    async def touch(self, control, x, y):
        for state in ("down", "up"):
            answer = await control.call("input.touch",
                                        {"state": state, "location": {"x": x, "y": y}})
            self.assertIn("result", answer, answer)

    async def back(self, control):
        """A press of the back button held past the button service's debounce."""
        for pressed in (True, False):
            answer = await control.call("input.button", {"button": "back", "pressed": pressed})
            self.assertIn("result", answer, answer)
            await control.idle_for(0.25)

class NotificationPopups(SimulatorCase):
    scenario_timeout = 150

    def setUp(self):
        self.gui = PopupsSimulator()

    async def settled_frame(self, control):
        await control.until(lambda: control.frames)
        await control.idle_for(0.5)
        return control.frames[-1][1]

    async def notification_toast(self, control, before, title, reference=None):
        """A local notification from the console comes up as the centre's toast over the screen;
        the frames differ where the toast is."""
        control.frames.clear()
        answer = await asyncio.to_thread(
            self.gui.console,
            'swb ancs install_notif app1 "%s" Messages "See you at six" Ada OK 7 130' % title)
        self.assertIn("PASS", answer)
        await control.until(lambda: b"Popupmgr: Popup \"Notif-Center\" inserted into queue" in
                            self.output())
        await control.until(lambda: b"Dispatching Popup Show events for record" in self.output())
        during = await self.settled_frame(control)
        self.assertGreater(differing(before, during, (0, 0, 300, 300)), 1000)
        self.assertNotIn(b"Error populating", self.output())
        self.assertNotIn(b"No popup found that handles event", self.output())
        self.assertIn(b"Initializing popup for Switchboard PopupExpression section", self.output())
        if reference:
            compare_with_reference(self, during, reference)
        return during

    def test_local_notification_toast_over_the_clock_and_over_an_app(self):
        async def scenario():
            control = await self.gui.start()
            clock = await self.settled_frame(control)
            await self.notification_toast(control, clock, "Lunch?", "centre_toast_over_clock")
            self.assertIn("PASS", await asyncio.to_thread(self.gui.console, "popup clear"))
            await control.until(lambda: b"Popupmgr: Discarding popup \"Notif-Center\"." in
                                self.output())

            answer = await control.call("app.start", {"app": APP_REF})
            self.assertEqual(answer.get("result", "missing"), None, answer)
            await control.until(lambda: b"Popupmgr views: Deleting view" in self.output())
            app = await self.settled_frame(control)
            await self.notification_toast(control, app, "Call me", "centre_toast_over_app")
        self.run_async(scenario())

    def test_alert_shows_over_the_running_app_and_its_action_dismisses_it(self):
        async def scenario():
            control = await self.gui.start()
            answer = await control.call("app.start", {"app": APP_REF})
            self.assertEqual(answer.get("result", "missing"), None, answer)
            before = await self.settled_frame(control)
            self.assertEqual(len(before), FRAME_BYTES)

            control.frames.clear()
            self.gui.write_record(RECORD, alert_record("Stand up", "Time to move a little", 1))
            answer = await asyncio.to_thread(self.gui.console, "swb rs save %d" % RECORD)
            self.assertIn("PASS", answer)
            await control.until(
                lambda: b"Popupmgr: Popup \"AlertSingle\" inserted into queue index 0." in
                self.output())
            await control.until(
                lambda: b"Dispatching Popup Show events for record %d:%d" % (RECORD, POPUP_SECTION)
                in self.output())
            during = await self.settled_frame(control)
            self.assertGreater(differing(before, during, (0, 0, 300, 300)), 1000,
                               "the alert covers the app")
            compare_with_reference(self, during, "alert_over_app")
            self.assertNotIn(b"Error populating", self.output())

            # Its action is the first button; a tap dispatches the action's events (the record is
            # deleted) and the popup goes.
            for state in ("down", "up"):
                await control.call("input.touch", {"state": state,
                                                   "location": {"x": 150, "y": 218}})
            await control.until(lambda: b"Popupmgr: Discarding popup \"AlertSingle\"." in
                                self.output())
            await control.until(
                lambda: b"Dismissed popup for Switchboard PopupExpression section" in
                self.output())
            # Once its view is gone the frames are the app's again where the alert was.
            await control.until(lambda: b"Popupmgr views: Deleting view" in self.output())
            await control.until(lambda: control.frames and
                                differing(before, control.frames[-1][1], (0, 0, 300, 300),
                                          [CLOCK_TEXTS]) < 50)
        self.run_async(scenario())


    def test_alert_over_the_clock_is_listed_and_cleared_by_the_console(self):
        async def scenario():
            control = await self.gui.start()
            before = await self.settled_frame(control)
            control.frames.clear()
            self.gui.write_record(RECORD, alert_record("Timer done", "Tea is ready", 1))
            self.assertIn("PASS", await asyncio.to_thread(self.gui.console,
                                                          "swb rs save %d" % RECORD))
            await control.until(lambda: b"Dispatching Popup Show events for record" in
                                self.output())
            during = await self.settled_frame(control)
            self.assertGreater(differing(before, during, (0, 0, 300, 300)), 1000)

            listing = await asyncio.to_thread(self.gui.console, "popup queue")
            # The alert stands first in the queue.
            self.assertIn("|*dat,0,AlertSingle,", listing)
            self.assertIn("PASS", listing)
            self.assertIn("PASS", await asyncio.to_thread(self.gui.console, "popup clear"))
            await control.until(lambda: b"Popupmgr: Discarding popup \"AlertSingle\"." in
                                self.output())
            # Cleared: no hide events are lost, the record stays for the centre.
            await control.until(lambda: b"Dispatching Popup Hide events for record" in
                                self.output())
            listing = await asyncio.to_thread(self.gui.console, "popup queue")
            self.assertNotIn("AlertSingle", listing)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The notification popups on the real program: switchboard records made from outside (a local
notification from the console's "swb" commands, an alert record written into the record store
and saved through the console) reach the popup registry as show events; an alert shows its popup
over the running app, with the popups' log lines, and goes when its action is tapped. A toast
shows the sending app's icon and the notification's age, long names end with an ellipsis, the
centre opened again and again comes back clean, and every popup speaks the watch's language.
Records saved through the console reach the reply error, which shows over the screen with the
replied notification's title and goes on its clear button or after a minute."""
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
from test_popups_quick_settings import QUICK_SETTINGS, PopupScenario, SystemPopupsSimulator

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


TOAST = (0, 0, 300, 206)
CLEAR_BUTTON = (150, 172)
# The time of day in the centre's status bar changes from minute to minute.
TIME_TEXT = (110, 0, 190, 24)
HINT = b"NotifCenter_Hint: the quick controls hint is shown"
COLLAPSE = b"QuickControls_DelayedDismiss: the quick controls collapse"


async def wait_for_hint_to_go(case, control, since):
    """The first list of the day shows the quick controls for a moment; they go by themselves."""
    await control.until(lambda: HINT in case.gui.sim.stdout()[since:], 60)
    after = case.gui.sim.stdout().index(HINT, since)
    await control.until(lambda: COLLAPSE in case.gui.sim.stdout()[after:], 60)


async def drag(control, start, end, steps=12, hold=0.0):
    """A finger pressed at `start`, moved in steps to `end`, held still there for `hold` seconds
    and lifted."""
    async def touch(x, y, state):
        await control.call("input.touch", {"state": state, "location": {"x": x, "y": y}})

    (x0, y0), (x1, y1) = start, end
    await touch(x0, y0, "down")
    for n in range(1, steps + 1):
        await touch(x0 + (x1 - x0) * n // steps, y0 + (y1 - y0) * n // steps, "move")
        await asyncio.sleep(0.03)
    if hold:
        await control.idle_for(hold)
    await touch(x1, y1, "up")


def reply_error_record(record, title=None, text=None):
    """A record whose PopupExpression holds a reply error template: with `title` it names the
    replied notification (a common section of its own) and keeps the default error text, with
    `text` it carries the error text itself."""
    popup_section, scheduler_section, common_section = record + 1, record + 3, record + 4
    template = field_varint(2, 1 if text else 0)
    if title:
        template = field_varint(1, common_section) + template
    if text:
        template += field_bytes(3, text) + field_bytes(4, "Reply failed")
    popup = field_bytes(6, template)
    scheduler = field_varint(1, 0) + field_bytes(2, event(48, popup_section))
    data = (field_fixed32(1, record) + field_bytes(2, "0.4.5") +
            field_bytes(3, field_fixed32(1, scheduler_section) + field_bytes(32, scheduler)) +
            field_bytes(4, field_fixed32(1, popup_section) + field_bytes(34, popup)))
    if title:
        common = field_bytes(4, "Messages") + field_bytes(5, title) + field_bytes(6, "Hi")
        data += field_bytes(4, field_fixed32(1, common_section) + field_bytes(36, common))
    return data


def pixel(frame, x, y):
    at = (y * 300 + x) * 4
    return tuple(frame[at:at + 4])


# The built-in clock face's time and date: they change while a scenario runs (a minute can
# turn between two frames), so frames compared for "the same screen again" leave them out.
CLOCK_TEXTS = (56, 100, 244, 196)


# The rows of a full-screen notification's title and where its line ends; the gap between the
# end of its app name's line and its timestamp.
TOAST_TITLE_ROWS = (66, 96)
TOAST_TEXT_END = 282
TOAST_APP_GAP = (178, 28, 184, 46)


def lit(frame, x, y):
    return sum(pixel(frame, x, y)[:3]) > 300


def rightmost_lit(frame, rows):
    """The rightmost column in the rows (y0, y1) that light text covers, -1 when none does."""
    y0, y1 = rows
    return max((x for y in range(y0, y1) for x in range(300) if lit(frame, x, y)), default=-1)


def lit_in(frame, box):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if lit(frame, x, y))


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

    async def settled(self, control, box=None):
        """The screen once its animations have run: frames come only when it changes. With a
        box (x0, y0, x1, y1), the screen once that part of it has stopped changing, for a
        screen whose other parts animate on their own (the dictation's dots) and so never stop
        sending frames."""
        if box is None:
            return await control.settled(1.2)
        x0, y0, x1, y1 = box

        def part(frame):
            return b"".join(frame[(y * 300 + x0) * 4:(y * 300 + x1) * 4] for y in range(y0, y1))
        await control.until(lambda: control.frames)
        deadline = time.monotonic() + control.WAIT
        seen, still_since = part(control.frames[-1][1]), time.monotonic()
        while time.monotonic() - still_since < 1.2:
            self.assertLess(time.monotonic(), deadline, "the screen's part %s never settled" %
                            (box,))
            await control.idle_for(0.1)
            now = part(control.frames[-1][1])
            if now != seen:
                seen, still_since = now, time.monotonic()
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

class NotificationCase(SimulatorCase):
    """A scenario on the simulator with the test app installed."""
    scenario_timeout = 200

    def setUp(self):
        self.gui = PopupsSimulator()

    async def settled_frame(self, control):
        return await control.settled(0.5)


class NotificationPopups(NotificationCase):

    async def notification_toast(self, control, before, title, reference=None,
                                 sender="Ada", app="Messages"):
        """A local notification from the console comes up as the centre's toast over the screen;
        the frames differ where the toast is."""
        control.frames.clear()
        answer = await asyncio.to_thread(
            self.gui.console, 'swb ancs install_notif app1 "%s" "%s" "See you at six" "%s" OK 7 130'
            % (title, app, sender))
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
            # A sender and an app name too long for their lines end with an ellipsis inside them.
            toast = await self.notification_toast(
                control, app, "Call me", "centre_toast_over_app",
                sender="Augusta Ada King, Countess of Lovelace",
                app="Messages from the Analytical Engine")
            self.assertLess(rightmost_lit(toast, TOAST_TITLE_ROWS), TOAST_TEXT_END)
            self.assertEqual(lit_in(toast, TOAST_APP_GAP), 0)
        self.run_async(scenario())

    def test_alert_shows_over_the_running_app_and_its_action_dismisses_it(self):
        async def scenario():
            control = await self.gui.start()
            answer = await control.call("app.start", {"app": APP_REF})
            self.assertEqual(answer.get("result", "missing"), None, answer)
            before = await self.settled_frame(control)
            self.assertEqual(len(before), FRAME_BYTES)

            control.frames.clear()
            self.gui.write_record(RECORD, alert_record(
                "Stand up and walk about for a while", "Time to move a little", 1))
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
            # A title too long for its line ends with an ellipsis before the screen's edge.
            self.assertLess(rightmost_lit(during, TOAST_TITLE_ROWS), TOAST_TEXT_END)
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


class CentreAgain(PopupScenario):
    """The centre's view is kept from one opening to the next: what one opening leaves on it
    must not show in the next."""
    CENTRE = 3
    INSERTED = b'Popupmgr: Popup "Notif-Center" inserted into queue'
    DISCARDED = b'Popupmgr: Discarding popup "Notif-Center".'

    def setUp(self):
        self.gui = SystemPopupsSimulator()

    async def toast(self, control, title):
        shown = self.count(b"Dispatching Popup Show events for record")
        self.assertIn("PASS", await self.console(
            'swb ancs install_notif app1 "%s" Messages "See you at six" Ada OK 7 130' % title))
        await control.until(lambda: self.count(b"Dispatching Popup Show events for record") >
                            shown)

    def test_the_empty_centre_opened_six_times_leaves_the_toast_and_its_tile_clean(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            for opening in range(1, 7):
                since = self.log_mark()
                self.assertIn("PASS", await self.console("popup show %d" % self.CENTRE))
                await control.until(lambda: self.count(self.INSERTED) >= opening)
                if opening == 1:
                    await wait_for_hint_to_go(self, control, since)
                self.assertIn("PASS", await self.console("popup clear"))
                await control.until(lambda: self.count(self.DISCARDED) >= opening)
            # A new notification comes as the toast's card, not as the list the openings showed,
            # and neither card nor tile carries the empty list's words.
            await self.toast(control, "Lunch?")
            await self.expect_frame(control, "centre_toast_over_clock")
            await self.tap(control, (150, 150))
            await self.expect_frame(control, "centre_list_one", ignore=[TIME_TEXT])
        self.run_async(scenario())

    def test_popups_speak_the_language_the_watch_is_set_to(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            self.assertIn("LOCALE: 'de_de'", await self.console("apps locale de_DE"))
            await self.toast(control, "Mittag?")
            # The notification's age and the list's words in German.
            await self.expect_frame(control, "centre_toast_de_DE")
            since = self.log_mark()
            await self.tap(control, (150, 150))
            await wait_for_hint_to_go(self, control, since)
            await self.expect_frame(control, "centre_list_de_DE", ignore=[TIME_TEXT])
            self.assertIn("PASS", await self.console("popup clear"))
            await control.until(lambda: self.count(self.DISCARDED) >= 1)
            # Another popup in another language.
            self.assertIn("LOCALE: 'ja_jp'", await self.console("apps locale ja_JP"))
            self.assertIn("PASS", await self.console("popup show %d" % QUICK_SETTINGS))
            await self.expect_frame(control, "quick_settings_first_use_ja_JP")
        self.run_async(scenario())


class ReplyErrorToast(NotificationCase):

    async def show(self, control, record_id, data, reference):
        before = await self.settled_frame(control)
        control.frames.clear()
        self.gui.write_record(record_id, data)
        self.assertIn("PASS", await asyncio.to_thread(self.gui.console,
                                                      "swb rs save %d" % record_id))
        await control.until(lambda: b'Popupmgr: Popup "NotifReplyError" inserted into queue' in
                            self.output())
        await control.until(lambda: b"Dispatching Popup Show events for record" in self.output())
        during = await self.settled_frame(control)
        self.assertNotIn(b"Error populating notification reply error", self.output())
        self.assertNotIn(b"Error parsing", self.output())
        # The toast covers the top of the screen.
        self.assertGreater(differing(before, during, TOAST), 300)
        compare_with_reference(self, during, reference)
        return before, during

    def test_shows_the_replied_title_and_goes_on_its_clear_button(self):
        async def scenario():
            control = await self.gui.start()
            before, during = await self.show(control, RECORD, reply_error_record(RECORD, "Ada"),
                                              "reply_error_title")
            # A second error while this one shows is dropped.
            second = RECORD + 0x10
            self.gui.write_record(second, reply_error_record(second, text="No signal"))
            self.assertIn("PASS", await asyncio.to_thread(self.gui.console,
                                                          "swb rs save %d" % second))
            # The record reaches the popup through the switchboard's own thread: on a loaded
            # machine it must be given time to arrive while the first error still shows, or it
            # would rightly show once the first is cleared.
            await control.idle_for(3.0)
            self.assertEqual(self.output().count(b'Popup "NotifReplyError" inserted into queue'), 1)
            listing = await asyncio.to_thread(self.gui.console, "popup queue")
            self.assertEqual(listing.count("NotifReplyError"), 1, listing)

            for state in ("down", "up"):
                await control.call("input.touch", {"state": state, "location": {
                    "x": CLEAR_BUTTON[0], "y": CLEAR_BUTTON[1]}})
            await control.until(lambda: b'Popupmgr: Discarding popup "NotifReplyError".' in
                                self.output())
            await control.until(lambda: b"Dispatching Popup Hide events for record" in
                                self.output())
            await control.until(lambda: b"Popupmgr views: Deleting view" in self.output())
            try:
                await control.until(lambda: control.frames and differing(
                    before, control.frames[-1][1], TOAST, [CLOCK_TEXTS]) < 50)
            except AssertionError:
                inserted = self.output().count(b'Popup "NotifReplyError" inserted into queue')
                self.fail("the toast area never came back (errors inserted: %d, %d pixels "
                          "differ)" % (inserted, differing(before, control.frames[-1][1], TOAST,
                                                           [CLOCK_TEXTS])))
        self.run_async(scenario())

    def test_a_given_error_text_goes_after_a_minute(self):
        async def scenario():
            control = await self.gui.start()
            # A text longer than any element holds is cut to fit, never copied past its buffer.
            text = "No signal " + "x" * 1900
            await self.show(control, RECORD, reply_error_record(RECORD, text=text),
                            "reply_error_text")
            shown = time.monotonic()
            await control.until(lambda: b'Popupmgr: Discarding popup "NotifReplyError".' in
                                self.output(), timeout=120)
            # The auto-dismiss runs 60 s from the insertion; a loaded machine only adds to it.
            self.assertGreater(time.monotonic() - shown, 55)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The watch's own screens on the real program, as a user meets them: the empty notification
centre opened again and again, the screen left alone until it times out, a notification's
open-app action, the quick settings toggles, long app names in the grid, the 12-hour setting on
every time text, the music popup's play and pause, and the console's answers to numbers out of
range. Frames are compared with reference images under tests/ref_images/popups/."""
import asyncio
import os
import time
import unittest

from switcher_support import SwitcherCase, app_bundle, compare_with_reference, near
from test_popups_centre import wait_for_hint_to_go
from test_popups_notifications import RECORD, event, field_bytes, field_fixed32, field_varint
from test_popups_quick_settings import PopupScenario, SystemPopupsSimulator

CENTRE = 3
# The time of day in the centre's status bar changes from minute to minute.
TIME_TEXT = (110, 0, 190, 24)
CENTRE_INSERTED = b'Popupmgr: Popup "Notif-Center" inserted into queue'
CENTRE_DISCARDED = b'Popupmgr: Discarding popup "Notif-Center".'


EMPTY_CARD = (20, 30, 280, 110)
CARD = (0x23, 0x23, 0x2B)
# "No notifications" on the centre's card lights about 500 pixels; an empty card none.
EMPTY_TEXT_PIXELS = 400


def pixel(frame, x, y):
    i = (y * 300 + x) * 4
    return tuple(frame[i:i + 3])


def empty_card_words(frame):
    """The lit pixels of the words on the centre's first card, or 0 when no card shows."""
    if pixel(frame, 15, 50) != CARD or pixel(frame, 285, 100) != CARD:
        return 0
    return text_pixels(frame, EMPTY_CARD)


def text_pixels(frame, box):
    """The bright pixels of light text on the dark cards in the box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if frame[(y * 300 + x) * 4] > 100)


class WatchScreens(PopupScenario):
    def setUp(self):
        self.gui = SystemPopupsSimulator()

    async def until_frame(self, control, predicate, failure, describe, seen=None, timeout=60.0):
        """Waits for a frame for which the predicate holds, from frame `seen` on (by default the
        newest one), and answers its index; when the bound is hit, fails saying what the last
        frame showed."""
        await control.until(lambda: len(control.frames) > (seen or 0), timeout)
        if seen is None:
            seen = len(control.frames) - 1
        deadline = time.monotonic() + timeout
        while True:
            frames = control.frames[seen:]
            for n, (_, frame) in enumerate(frames):
                if predicate(frame):
                    return seen + n
            seen += len(frames)
            if time.monotonic() > deadline:
                self.fail("%s (last frame: %s)" % (failure, describe(control.frames[-1][1])))
            await control.idle_for(0.1)


class EmptyCentre(WatchScreens):
    def test_no_notifications_shows_on_every_opening(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            shown = 0
            for opening in range(1, 21):
                since = self.log_mark()
                self.assertIn("PASS", await self.console("popup show %d" % CENTRE))
                await control.until(lambda: self.count(CENTRE_INSERTED) >= opening)
                if opening == 1:
                    await wait_for_hint_to_go(self, control, since)
                    await self.expect_frame(control, "centre_empty", ignore=[TIME_TEXT])
                # The reference's tolerance would pass a card without its words: count them.
                shown = await self.until_frame(
                    control, lambda frame: empty_card_words(frame) >= EMPTY_TEXT_PIXELS,
                    "opening %d: no \"No notifications\" on the card" % opening,
                    lambda frame: "%d text pixels" % empty_card_words(frame), seen=shown)
                self.assertIn("PASS", await self.console("popup clear"))
                await control.until(lambda: self.count(CENTRE_DISCARDED) >= opening)
                # Frames still in flight show the centre just closed: wait for the clock.
                shown = await self.until_frame(
                    control, lambda frame: empty_card_words(frame) == 0,
                    "the centre stayed after it closed",
                    lambda frame: "%d text pixels" % empty_card_words(frame), seen=shown)
        self.run_async(scenario())


class DisplayTimeout(WatchScreens):
    def display_statuses(self, control):
        return [n["params"] for n in control.notifications if n["method"] == "display.status"]

    async def until_display(self, control, on, since, timeout):
        def seen():
            return [status["on"] for status in self.display_statuses(control)[since:]]
        try:
            await control.until(lambda: on in seen(), timeout)
        except AssertionError:
            self.fail("the display never turned %s (statuses since: %s)" %
                      ("on" if on else "off", seen()))

    def test_the_screen_turns_off_by_itself_after_the_delay(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            # The shortest delay the setting takes: 5000 ms, two bytes little-endian.
            self.assertIn("PASS", await self.console("settings set backlight_delay 136 19"))
            since = len(self.display_statuses(control))
            await self.tap(control, (150, 150))
            touched = time.monotonic()
            await self.until_display(control, False, since, 60)
            self.assertGreater(time.monotonic() - touched, 4.0, "off before the delay")
            # A touch wakes it, and it goes dark again after the same delay.
            since = len(self.display_statuses(control))
            await self.tap(control, (150, 150))
            await self.until_display(control, True, since, 60)
            since = len(self.display_statuses(control))
            await self.until_display(control, False, since, 60)
        self.run_async(scenario())


def open_app_record(uuid):
    """An alert whose one action, "Open", launches the app of the record's launch section."""
    popup_section, alert_section, scheduler_section = RECORD + 1, RECORD + 2, RECORD + 3
    launch_section = RECORD + 4
    action = field_bytes(1, field_bytes(1, "Open") + field_bytes(2, event(56, launch_section)))
    trigger = (field_varint(3, 1) +
               field_bytes(4, field_bytes(1, "title") + field_bytes(2, "Ride booked")) +
               field_bytes(4, field_bytes(1, "content") + field_bytes(2, "Open the app")) +
               field_fixed32(5, 0x1F6FEB) + field_bytes(6, action))
    launch = field_bytes(1, field_bytes(1, bytes.fromhex(uuid.replace("-", ""))))
    popup = field_bytes(8, field_fixed32(1, alert_section))
    scheduler = field_varint(1, 0) + field_bytes(2, event(48, popup_section))
    return (field_fixed32(1, RECORD) + field_bytes(2, "0.4.5") +
            field_bytes(3, field_fixed32(1, scheduler_section) + field_bytes(32, scheduler)) +
            field_bytes(4, field_fixed32(1, popup_section) + field_bytes(34, popup)) +
            field_bytes(4, field_fixed32(1, alert_section) + field_bytes(39, trigger)) +
            field_bytes(4, field_fixed32(1, launch_section) + field_bytes(38, launch)))


class OpenAppAction(SwitcherCase):
    RIDES = "a2000000-0000-4000-8000-0000000000a2"
    MAPS = "a3000000-0000-4000-8000-0000000000a3"

    def open_from_notification(self, in_front):
        async def scenario(in_front):
            watch = self.start()
            await watch.open(bridge=True)
            await watch.install(app_bundle(self.RIDES, "Rides",
                                           script=b"console.log('rides up');\n"))
            await watch.install(app_bundle(self.MAPS, "Maps",
                                           script=b"console.log('maps up');\n"))
            if in_front:
                # Another app in front makes way for the notification's app.
                answer = await watch.call("app.start", {"app": {"uuid": self.MAPS,
                                                                "buildID": "1"}})
                self.assertIn("result", answer, answer)
                await watch.log(r"> maps up")
            await watch.settled_frame()
            store = os.path.join(watch.folder, "Resources", "switchboard", "recordstore")
            os.makedirs(store, exist_ok=True)
            with open(os.path.join(store, str(RECORD)), "wb") as out:
                out.write(open_app_record(self.RIDES))
            self.assertIn("PASS", await asyncio.to_thread(watch.console,
                                                          "swb rs save %d" % RECORD))
            await watch.log(r'Popupmgr: Popup "AlertSingle" inserted into queue')
            await watch.settled_frame()
            await watch.touch("down", 150, 218)
            await watch.touch("up", 150, 218)
            await watch.log(r"> rides up")
            self.assertNotIn("was refused", watch.output())
            self.assertNotIn("Failed to dispatch message send failure event", watch.output())

        self.run_async(scenario(in_front))

    def test_the_open_action_of_a_notification_launches_its_app(self):
        self.open_from_notification(in_front=False)

    def test_the_app_in_front_makes_way_for_the_notifications_app(self):
        self.open_from_notification(in_front=True)


# The no-clock view's time (the watch has no clock face), and the centre's status bar time.
NO_CLOCK_TIME = (20, 100, 280, 166)
CENTRE_TIME = (60, 0, 240, 24)


def lit_span(frame, box):
    """The width of the light text in the box: from its leftmost lit column to its rightmost."""
    x0, y0, x1, y1 = box
    columns = [x for x in range(x0, x1)
               if any(sum(pixel(frame, x, y)) > 450 for y in range(y0, y1))]
    return columns[-1] - columns[0] if columns else 0


class TwelveHourClock(WatchScreens):
    async def centre_time_width(self, control, opening):
        since = self.log_mark()
        self.assertIn("PASS", await self.console("popup show %d" % CENTRE))
        await control.until(lambda: self.count(CENTRE_INSERTED) >= opening)
        if opening == 1:
            await wait_for_hint_to_go(self, control, since)
        frame = await self.settled_frame(control, 1.0)
        self.assertIn("PASS", await self.console("popup clear"))
        await control.until(lambda: self.count(CENTRE_DISCARDED) >= opening)
        return lit_span(frame, CENTRE_TIME)

    def test_the_no_clock_view_and_the_centre_follow_the_12_hour_setting(self):
        async def scenario():
            control = await self.gui.start()
            # A 24-hour clock first: "HH:MM".
            self.assertIn("PASS", await self.console("settings set clockType 1 0 0 0"))
            await control.idle_for(1.0)
            clock_24 = lit_span(await self.settled_frame(control), NO_CLOCK_TIME)
            centre_24 = await self.centre_time_width(control, 1)
            self.assertGreater(clock_24, 0)
            self.assertGreater(centre_24, 0)
            # The 12-hour clock adds the AM or PM after the time, in both places (the no-clock
            # view's big digits shrink to keep it inside the dial).
            self.assertIn("PASS", await self.console("settings set clockType 0 0 0 0"))
            await self.until_frame(
                control, lambda f: lit_span(f, NO_CLOCK_TIME) > clock_24 + 12,
                "the no-clock view kept its 24-hour time (%d wide)" % clock_24,
                lambda f: "%d wide" % lit_span(f, NO_CLOCK_TIME))
            centre_12 = await self.centre_time_width(control, 2)
            self.assertGreater(centre_12, centre_24 + 12,
                               "the centre's time kept its 24-hour form")
        self.run_async(scenario())


MUSIC = 29
PLAY_FACE = (150, 210)  # inside the play button's pink disc, off its arrow
PAUSE_BAR = (143, 281)  # one of the pause button's two white bars


def play_shown(frame):
    r, g, b = pixel(frame, *PLAY_FACE)
    return r > 200 and g < 100


def pause_shown(frame):
    return min(pixel(frame, *PAUSE_BAR)) > 200


class MusicPlayPause(WatchScreens):
    def test_play_or_pause_shows_never_both(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            self.assertIn("PASS", await self.console("popup show %d" % MUSIC))
            await self.until_output(control, b'Popup "Music" inserted into queue')
            # The first opening explains the remote until its button is used.
            await self.settled_frame(control)
            await self.tap(control, (150, 245))
            def describe(frame):
                return "play %s, pause %s" % (play_shown(frame), pause_shown(frame))
            # Nothing plays (the desktop's library has no tracks): the play button alone, and
            # it stays so once the popup has settled.
            await self.until_frame(control, lambda f: play_shown(f) and not pause_shown(f),
                                   "stopped: play without pause", describe)
            await control.idle_for(0.5)
            frame = control.frames[-1][1]
            self.assertEqual((play_shown(frame), pause_shown(frame)), (True, False))
        self.run_async(scenario())


def fail(code):
    return "*hdr,result,error_code|*dat,FAIL,%d" % code


class ConsoleNumbers(WatchScreens):
    def test_numbers_out_of_range_are_refused_with_the_usage(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            inserted = self.count(b"inserted into queue")
            # (line, what the answer holds, a reading that must not show the wrapped value)
            cases = [
                ("hrm s.hrm 300", ["*hdr,USAGE|*dat,s.hrm <hrm>", fail(1)],
                 ("hrm g.hrm", "*dat,44")),
                ("hrm s.hrm -1", ["*hdr,USAGE|*dat,s.hrm <hrm>", fail(1)],
                 ("hrm g.hrm", "*dat,255")),
                ("track s.dist -1", ["*hdr,USAGE|*dat,s.dist <dist>", fail(1)],
                 ("track g.dist", "*dat,4294967295")),
                ("track s.step 4294967296", ["*hdr,USAGE|*dat,s.step <steps>", fail(1)], None),
                ("popup show 9999", ["*hdr,USAGE|*dat,show idx", fail(1)], None),
                ("popup hide 256", ["*hdr,USAGE|*dat,hide idx", fail(1)], None),
                # Id 0 is no app.
                ("app control stop 0", [fail(1)], None),
                ("outft set-file-id /private/data/no-such-file 1a", [fail(3)], None),
                # The alarm alone is a whole line: it is answered, not refused without a word.
                ("alarms set_unix_time 0", [fail(1)], None),
                ("alarms set_creation_time 0", [fail(1)], None),
                # The switcher is in front, and it is no JavaScript app.
                ("js repl", ["Currently running app is not a JS app", fail(3)], None),
                ("js heapsnapshot", ["Currently running app is not a JS app", fail(3)], None),
            ]
            for line, expected, reading in cases:
                answer = await self.console(line)
                for text in expected:
                    self.assertIn(text, answer, "%s: %r" % (line, answer))
                self.assertNotIn("*dat,PASS", answer, line)
                if reading:
                    self.assertNotIn(reading[1], await self.console(reading[0]), line)
            # The refused show brought no popup up.
            await control.idle_for(0.5)
            self.assertEqual(self.count(b"inserted into queue"), inserted)
        self.run_async(scenario())


class LongAppNames(SwitcherCase):
    # Two tiles side by side on the first grid page; their icons' centres, and the names' band.
    ICONS = [(84, 74), (216, 74)]
    NAMES = (0, 96, 300, 130)

    def test_a_long_name_ends_with_an_ellipsis_inside_its_tile(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            apps = [("a4000000-0000-4000-8000-0000000000a4",
                     "Interval Training Companion Pro", (230, 40, 40)),
                    ("a5000000-0000-4000-8000-0000000000a5", "Tide", (40, 80, 235))]
            for uuid, name, colour in apps:
                await watch.install(app_bundle(uuid, name, icon_rgb=colour))
            await watch.swipe(250, 150, 110, 150)
            await watch.frame_where(lambda f: near(pixel(f, *self.ICONS[0]), apps[0][2]),
                                    what="the grid")
            frame = await watch.settled_frame()
            # Lit text of the first name stays left of the gap between the tiles, and off the
            # screen's edge.
            x0, y0, x1, y1 = self.NAMES
            lit = [x for x in range(x0, x1) for y in range(y0, y1)
                   if sum(pixel(frame, x, y)) > 450]
            first = [x for x in lit if x < 150]
            self.assertTrue(first, "no name under the first tile")
            self.assertGreater(min(first), 24, "the name runs off the screen's edge")
            self.assertLess(max(first), 144, "the name runs into the next tile")
            # The tiny clock's time changes from minute to minute.
            problem = compare_with_reference(frame, "switcher/grid_long_name",
                                             masks=[(60, 0, 180, 30)])
            self.assertEqual(problem, "", problem)
        self.run_async(scenario())


class AppTimeout(SwitcherCase):
    # The display's delay, then the app's two minutes with the screen dark.
    scenario_timeout = 400

    def test_an_app_left_alone_past_its_time_out_is_closed(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            uuid = "a1000000-0000-4000-8000-0000000000a1"
            await watch.install(app_bundle(uuid, "Idle"))
            self.assertIn("PASS", await asyncio.to_thread(
                watch.console, "settings set backlight_delay 136 19"))
            answer = await watch.call("app.start", {"app": {"uuid": uuid, "buildID": "1"}})
            self.assertIn("result", answer, answer)
            await watch.log(r"> started")
            started = time.monotonic()
            await watch.until(lambda: any(
                n["method"] == "display.status" and not n["params"]["on"]
                for n in watch.notifications), 60, "the display going off")
            # Two minutes after the screen went dark the app is closed and the clock side is
            # back.
            await watch.log(r"Switcher_Transition: App exit transition ended\.", timeout=240)
            self.assertGreater(time.monotonic() - started, 120)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

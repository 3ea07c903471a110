"""The notification centre on the real program: notifications made through the console's "swb"
commands are listed oldest first with a clear-all tile in front, below the status bar; a drag, a
slow drag and a flick scroll the list (ten notifications up to the clear-all tile, whatever the
pace of the flick, and from a drag that starts on the clear-all button); a tap opens
one, a deleted record leaves the open list, clear-all empties it (the empty list shows its
note alone, with no icon or time a recycled tile held); a second notification
waits for the first toast's three seconds, then comes down over it and slides it out. While the
device is locked (the console's "popup set_lock") the list waits for the wallet's PIN pad: a
wrong PIN keeps the pad, the right one opens the list, a refused pad keeps the toast or closes the
list. The quick controls peek out once a
day (a restart with the clock a day later shows them again) and open their popups."""
import asyncio
import glob
import os
import re
import tempfile
import time
import unittest

from gui_support import SimulatorCase, copy_run_resources
from popup_frames import compare_with_reference, differing_pixels, matches_reference
from test_popups_notifications import (HINT, TIME_TEXT, TOAST, differing, drag, pixel,
                                       wait_for_hint_to_go)
from test_popups_quick_settings import PopupScenario, SystemPopupsSimulator
import test_popups_quick_settings as quick_settings
import test_popups_system as system_popups

QUICK_OPEN = b"QuickControls: the quick controls are open"
COLLAPSED = b"QuickControls_DelayedDismiss: the quick controls collapse"
QUICK_TOGGLES = (222, 258)
QUICK_MUSIC = (78, 258)
# The left edges of the status bar's do-not-disturb and sleep icons.
DND_ICON, SLEEP_ICON = 60, 80
PIN = "2580"
SHOW_EVENTS = re.compile(rb"Dispatching Popup Show events for record (\d+):")
INSERTED = b'Popup "Notif-Center" inserted into queue'
DISCARDED = b'Discarding popup "Notif-Center".'


ACCENT = (60, 140, 255)


def accent_row(frame):
    """The first row whose middle pixel has the single notification's accent colour, or None."""
    for y in range(0, 300, 2):
        at = (y * 300 + 150) * 4
        if all(abs(frame[at + k] - ACCENT[k]) <= 24 for k in range(3)):
            return y
    return None


# The fill of the list's tiles.
TILE_COLOUR = (35, 35, 43)
# The green line across the top of a toast's card.
TOAST_ACCENT = (52, 199, 89)


def toast_top(frame):
    """The first row whose middle pixel has a toast card's accent colour, or None."""
    for y in range(300):
        at = (y * 300 + 150) * 4
        if all(abs(frame[at + k] - TOAST_ACCENT[k]) <= 24 for k in range(3)):
            return y
    return None


def rows(frame, top, bottom):
    return frame[top * 1200:bottom * 1200]


def inserted(name):
    return b'Popupmgr: Popup "%s" inserted into queue' % name.encode()


def discarded(name):
    return b'Popupmgr: Discarding popup "%s".' % name.encode()


def faketime_library():
    """libfaketime (Debian's package), which gives the restarted simulator a later wall clock."""
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not found:
        raise AssertionError("libfaketime is not installed (scripts/install-deps)")
    return found[0]


# Where the clear-all button lies once the list is at its top, and its fill.
CLEAR_ALL = (150, 54)
BUTTON_FILL = (46, 46, 54)
# The status bar across the top of the list.
STATUS_BAR_BOTTOM = 24


def button_top(frame):
    """The first row below the status bar of the clear-all button's fill in the screen's middle
    column, or None."""
    for y in range(STATUS_BAR_BOTTOM, 300):
        if all(abs(a - b) <= 6 for a, b in zip(pixel(frame, 150, y)[:3], BUTTON_FILL)):
            return y
    return None


# The button's top row while the list rests at its top.
CLEAR_ALL_REST = 32


def button_bottom(frame):
    """The last row of the clear-all button's fill in a column left of its label, or None."""
    rows = [y for y in range(STATUS_BAR_BOTTOM, 300)
            if all(abs(a - b) <= 6 for a, b in zip(pixel(frame, 90, y)[:3], BUTTON_FILL))]
    return rows[-1] if rows else None


class CentreList(SimulatorCase):
    scenario_timeout = 200

    def setUp(self):
        # The list needs no installed app: the control channel alone.
        self.gui = SystemPopupsSimulator()

    async def settled_frame(self, control):
        return await control.settled(0.8)

    def count(self, text):
        return self.output().count(text)

    async def console(self, line):
        return await asyncio.to_thread(self.gui.console, line)

    def centre_records(self, listing):
        return [int(n) for n in re.findall(r"record_id\|\*dat,(\d+)", listing)]

    async def until_listed(self, count, failure):
        """Polls the records with a centre section until there are `count` of them."""
        deadline = time.monotonic() + 60
        while len(self.centre_records(await self.console("swb da enum_records 37"))) != count:
            self.assertLess(time.monotonic(), deadline, failure)
            await asyncio.sleep(0.3)

    async def notifications(self, control, titles, clear=True, apart=True):
        """One notification per title, a little apart so that each has its own toast (or all at
        once); then the toasts are cleared away unless asked not to."""
        for n, title in enumerate(titles):
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "%s" Messages "Body %d" Ada OK %d 130' %
                (title, n, 20 + n)))
            if apart:
                await control.until(lambda: self.output().count(
                    b"Dispatching Popup Show events for record") > n)
                await control.idle_for(1.2)
        if not apart:
            await self.until_listed(len(titles), "the notifications were not all listed")
        if not clear:
            return
        self.assertIn("PASS", await self.console("popup clear"))
        await control.until(lambda: b'Discarding popup "Notif-Center".' in self.output())
        await control.idle_for(0.5)

    async def open_list(self, control):
        start = self.output().count(b'Popup "Notif-Center" inserted into queue')
        since = self.log_mark()
        control.frames.clear()
        self.assertIn("PASS", await self.console("popup show 3"))
        await control.until(lambda: self.output().count(
            b'Popup "Notif-Center" inserted into queue') > start)
        await wait_for_hint_to_go(self, control, since)
        return await self.settled_frame(control)

    async def touch(self, control, x, y, state):
        await control.call("input.touch", {"state": state, "location": {"x": x, "y": y}})

    async def drag_to_top(self, control):
        await self.touch(control, 150, 60, "down")
        for y in range(70, 300, 15):
            await self.touch(control, 150, y, "move")
            await asyncio.sleep(0.03)
        await self.touch(control, 150, 295, "up")
        return await self.settled_frame(control)

    def test_lists_oldest_first_scrolls_follows_a_deletion_and_opens_a_tile(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["First", "Second", "Third"])
            records = self.centre_records(await self.console("swb da enum_records 37"))
            self.assertEqual(len(records), 3, records)
            # At its newest end: the newest notification at the bottom, older ones above.
            listed = await self.open_list(control)
            compare_with_reference(self, listed, "centre_list_end", ignore=[TIME_TEXT])
            self.assertNoAssertionReports()

            # A drag down a tile scrolls the list to its top: the clear-all tile leads, below
            # the status bar.
            top = await self.drag_to_top(control)
            compare_with_reference(self, top, "centre_list_top", ignore=[TIME_TEXT])
            # Its button stands clear of the status bar.
            self.assertGreater(button_top(top), STATUS_BAR_BOTTOM + 4)
            # A slow drag up, a second long, brings the newest end back (from above the quick
            # controls' grip along the bottom edge).
            await drag(control, (150, 240), (150, 20), steps=30)
            compare_with_reference(self, await self.settled_frame(control), "centre_list_end",
                                   ignore=[TIME_TEXT])

            # The middle record goes while the list is open: the list is rebuilt without it.
            self.assertIn("PASS", await self.console("swb rs delete %d" % records[1]))
            await control.until(lambda: b'"Notif-Center" did a signal action' in self.output())
            compare_with_reference(self, await self.settled_frame(control),
                                   "centre_list_after_delete", ignore=[TIME_TEXT])

            # At the top again, a tap on the oldest tile opens it: its open events show the
            # single notification of its record.
            await self.drag_to_top(control)
            await self.touch(control, 150, 150, "down")
            await self.touch(control, 150, 150, "up")
            await control.until(lambda: b'Popup "NotifSingle" inserted into queue' in
                                self.output())
            await control.until(lambda: b"Dispatching Popup Show events for record %d" %
                                records[0] in self.output())
        self.run_async(scenario())

    def test_an_opened_notification_goes_back_to_its_tile(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["First", "Second"])
            await self.open_list(control)
            await self.drag_to_top(control)
            await self.touch(control, 150, 130, "down")
            await self.touch(control, 150, 130, "up")
            await control.until(lambda: b'Popup "NotifSingle" inserted into queue' in
                                self.output())
            # The single notification, its accent line across the top.
            await control.until(lambda: b'"NotifSingle" did a load action' in self.output())
            await control.until(lambda: accent_row(control.frames[-1][1]) == 0)
            start = len(control.frames)
            for pressed in (True, False):
                await control.call("input.button", {"button": "back", "pressed": pressed})
                await control.idle_for(0.1)
            await control.until(lambda: discarded("NotifSingle") in self.output())

            # On its way out the notification moves down toward the tile it came from.
            def rows():
                return [accent_row(frame) for _, frame in control.frames[start:]]
            try:
                await control.until(lambda: any(row is not None and row > 4 for row in rows()))
            except AssertionError:
                self.fail("the accent line stayed at %s in %d frames" % (rows(), len(rows())))
        self.run_async(scenario())

    async def drag(self, control, start, end, steps=12, hold=0.0):
        await drag(control, start, end, steps, hold)

    def test_swiped_tiles_go_one_let_go_early_springs_back_and_the_last_closes_the_centre(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["First", "Second"])
            listed = await self.open_list(control)
            discarded = self.count(DISCARDED)
            # Let go at a third of the way, still: the row springs back and nothing goes.
            await self.drag(control, (40, 230), (120, 230), hold=0.5)
            self.assertLess(differing(listed, await self.settled_frame(control),
                                      (0, 24, 300, 300)), 20)
            self.assertEqual(len(self.centre_records(
                await self.console("swb da enum_records 37"))), 2)

            # Carried past half the screen: the newest tile goes with its record; the centre
            # stays with the other one.
            records = self.centre_records(await self.console("swb da enum_records 37"))
            await self.drag(control, (40, 230), (260, 230))
            await self.until_listed(1, "the swiped record stayed")
            self.assertEqual(self.centre_records(
                await self.console("swb da enum_records 37")), records[:1])
            await self.expect_frame(control, "centre_list_swiped", ignore=[TIME_TEXT])
            self.assertEqual(self.count(DISCARDED), discarded)

            # A new notification while the list is open fills a tile from the pool, the swiped
            # one among them, in its place.
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "Third" Messages "Body 2" Ada OK 22 130'))
            await self.until_listed(2, "no new record")
            await self.expect_frame(control, "centre_list_swiped_then_new", ignore=[TIME_TEXT])

            # The newest goes again; the last one left takes the centre with it.
            await self.drag(control, (40, 230), (260, 230))
            await self.until_listed(1, "the newest record stayed")
            await control.idle_for(0.5)
            self.assertEqual(self.count(DISCARDED), discarded)
            await self.drag(control, (40, 120), (260, 120))
            await self.until_listed(0, "the last record stayed")
            await control.until(lambda: self.count(DISCARDED) > discarded)
        self.run_async(scenario())

    def test_the_quick_controls_come_up_when_dragged_from_the_bottom_edge(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Tea?", "Lunch?"])
            await self.open_list(control)
            since = self.log_mark()
            start = len(control.frames)
            # Up from the bottom edge over most of the controls' height.
            await self.drag(control, (150, 295), (150, 185), steps=11)
            await control.until(lambda: QUICK_OPEN in self.output()[since:])
            # Untouched, the controls collapse 1.2 s after they open: the tap goes at once, and
            # the frame of the open controls is looked for afterwards among those that came.
            pressed = len(control.frames)
            await self.touch(control, *QUICK_TOGGLES, "down")
            await self.touch(control, *QUICK_TOGGLES, "up")
            try:
                await control.until(lambda: inserted("Quick Settings") in self.output()[since:])
            except AssertionError:
                if COLLAPSED in self.output()[since:]:
                    self.fail("the quick controls collapsed before the tap reached them")
                raise
            # Newest first among the frames since the drag began (the popup over the controls
            # and the pressed button come last): a loaded machine may send the frame of the open
            # controls after the press went out.
            frames = [frame for _, frame in control.frames[start:]][::-1]
            open_frame = next((frame for frame in frames if matches_reference(
                frame, "centre_quick_controls_dragged", ignore=[TIME_TEXT])[0]),
                control.frames[pressed - 1][1])
            compare_with_reference(self, open_frame, "centre_quick_controls_dragged",
                                   ignore=[TIME_TEXT])
        self.run_async(scenario())

    def test_the_quick_controls_come_up_however_the_drags_moves_are_paced(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Tea?"])
            await self.open_list(control)
            await control.until(lambda: COLLAPSED in self.output())
            # The same drag, its moves coming at a finger's pace and all at once, as a loaded
            # machine may deliver them.
            touches = ([("down", 150, 295)] + [("move", 150, 295 - 10 * n) for n in range(1, 12)]
                       + [("up", 150, 185)])
            for pace in ("paced", "at once"):
                since = self.log_mark()
                if pace == "paced":
                    await self.drag(control, (150, 295), (150, 185), steps=11)
                else:
                    answers = await control.call_at_once("input.touch", [
                        {"state": state, "location": {"x": x, "y": y}} for state, x, y in touches])
                    self.assertEqual([a for a in answers if "result" not in a], [])
                try:
                    await control.until(lambda: QUICK_OPEN in self.output()[since:])
                except AssertionError:
                    self.fail("a drag with its moves %s left the quick controls closed" % pace)
                await control.until(lambda: COLLAPSED in self.output()[since:])
        self.run_async(scenario())

    def test_the_status_bar_follows_do_not_disturb_and_sleep_mode(self):
        def lit(frame, x0):
            return sum(1 for x in range(x0, x0 + 16) for y in range(4, 20)
                       if sum(pixel(frame, x, y)[:3]) > 200)

        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Tea?"])
            await self.open_list(control)
            # (command, do-not-disturb icon shown, sleep icon shown): sleep mode outranks
            # do-not-disturb, which shows again when sleep mode ends.
            steps = [("dnd 1", True, False), ("dnd 0", False, False), ("dnd 1", True, False),
                     ("sleep 1", False, True), ("sleep 0", True, False), ("dnd 0", False, False),
                     ("sleep 1", False, True), ("sleep 0", False, False)]
            def shown():
                frame = control.frames[-1][1]
                return lit(frame, DND_ICON) > 20, lit(frame, SLEEP_ICON) > 20

            for n, (command, dnd, sleep) in enumerate(steps):
                self.assertIn("PASS", await self.console("settings " + command))
                await self.settled_frame(control)
                try:
                    await control.until(lambda: shown() == (dnd, sleep))
                except AssertionError:
                    self.fail("step %d, %s: the icons shown are %s" % (n, command, shown()))
        self.run_async(scenario())

    def test_a_tap_on_the_toast_opens_the_list(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Tea?", "On my way"], clear=False)
            toast = await self.settled_frame(control)
            since = self.log_mark()
            await self.touch(control, 150, 150, "down")
            await self.touch(control, 150, 150, "up")
            await control.until(lambda: control.frames and
                                differing(toast, control.frames[-1][1], (0, 0, 300, 300)) > 1000)
            await wait_for_hint_to_go(self, control, since)
            compare_with_reference(self, await self.settled_frame(control),
                                   "centre_list_from_toast", ignore=[TIME_TEXT])
            # Taken into the list, it stays while looked at: no discard within the toast's time.
            self.assertNotIn(b'Discarding popup "Notif-Center".', self.output())
        self.run_async(scenario())

    def test_a_toast_swiped_right_dismisses_its_notification(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Earlier", "Tea?"], clear=False)
            records = self.centre_records(await self.console("swb da enum_records 37"))
            discarded = self.count(DISCARDED)
            await self.drag(control, (40, 150), (260, 150))
            await self.until_listed(1, "the toast's record stayed")
            self.assertEqual(self.centre_records(
                await self.console("swb da enum_records 37")), records[:1])
            await control.until(lambda: self.count(DISCARDED) > discarded)
        self.run_async(scenario())

    def test_ten_notifications_flicked_to_the_top_and_cleared_all(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Note %d" % n for n in range(10)], apart=False)
            await self.open_list(control)
            # A flick carries the list on after the finger: from the newest of ten tiles (over
            # a thousand pixels below the clear-all tile), flicks of 90 pixels bring the
            # clear-all tile; then on until the list rests at its top, where a flick moves it no
            # more. How far each carries depends on the pace of its moves: the finger goes down,
            # and 30 ms later its moves and its lift go out together, whatever the pace of the
            # answers on a loaded machine (the program times each touch by when it arrived).
            async def flick():
                await control.call_at_once("input.touch", [
                    {"state": state, "location": {"x": 150, "y": y}} for state, y in
                    [("down", 100), ("move", 130), ("move", 160), ("move", 190), ("up", 190)]],
                    pauses=[0.03])
                return await self.settled_frame(control)
            for flicks in range(14):
                frame = await flick()
                if button_top(frame) is not None:
                    break
            self.assertIsNotNone(button_top(frame), "no clear-all tile after fourteen flicks")
            for flicks in range(4):
                top = button_top(frame)
                frame = await flick()
                if button_top(frame) == top:
                    break
            compare_with_reference(self, frame, "centre_list_ten_top", ignore=[TIME_TEXT])
            discarded = self.output().count(b'Discarding popup "Notif-Center".')
            await self.touch(control, *CLEAR_ALL, "down")
            await self.touch(control, *CLEAR_ALL, "up")
            await control.until(lambda: self.output().count(
                b'Discarding popup "Notif-Center".') > discarded)
            await self.until_listed(0, "records left after clear-all")
            # Opened again, the empty list's card shows its note alone: none of the tiles that
            # held the ten notifications (every one of the pool's) brings an icon or a time.
            self.assertIn("PASS", await self.console("popup show 3"))
            await control.until(lambda: self.output().count(INSERTED) >= 2)
            compare_with_reference(self, await self.settled_frame(control), "centre_empty",
                                   ignore=[TIME_TEXT])
        self.run_async(scenario())

    async def flick_to_the_clear_all_tile(self, control, start, end, steps):
        """Flicks from the newest of ten tiles until the list rests at its top (the flicks of
        the other test, a little longer, need fourteen at the most). Answers the frame there."""
        tops = []
        for flick in range(14):
            await drag(control, start, end, steps=steps)
            frame = await self.settled_frame(control)
            tops.append(button_top(frame))
            if tops[-1] == CLEAR_ALL_REST:
                return frame
        self.fail("the list never came to rest at its top; the button's top after each flick: "
                  "%s" % tops)

    def test_ten_notifications_follow_any_flick_and_a_drag_that_starts_on_clear_all(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Note %d" % n for n in range(10)], apart=False)
            await self.open_list(control)
            # A flick so quick that its one move lands on the quick controls' grip along the
            # bottom edge, where the list never sees it: the release still carries the list.
            top = await self.flick_to_the_clear_all_tile(control, (150, 60), (150, 290), 1)
            compare_with_reference(self, top, "centre_list_ten_top", ignore=[TIME_TEXT])
            # Pushed up a little, slowly: the clear-all button is cut by the status bar.
            await drag(control, (150, 200), (150, 160), steps=10, hold=0.5)
            pushed = await self.settled_frame(control)
            bottom = button_bottom(pushed)
            self.assertIsNotNone(bottom, "the clear-all button went out of sight")
            self.assertLess(bottom, CLEAR_ALL_REST + 40, "the list did not move up")
            # A drag down that starts on what shows of the button brings the list to its top.
            await drag(control, (150, (STATUS_BAR_BOTTOM + bottom) // 2), (150, 220), steps=12,
                       hold=0.5)
            compare_with_reference(self, await self.settled_frame(control),
                                   "centre_list_ten_top", ignore=[TIME_TEXT])
            # It scrolled: the button was not pressed.
            self.assertNotIn(b"Dismiss All endpoint received", self.output())
        self.run_async(scenario())


class CentreScenario(PopupScenario):
    """The centre on the real program with the simulated wallet's PIN known to the test."""

    def setUp(self):
        self.gui = SystemPopupsSimulator(env={"OV_SIM_WALLET_PIN": PIN})

    async def notify(self, control, title):
        """A local notification from the console; answers the record its toast shows."""
        shown = len(SHOW_EVENTS.findall(self.output()))
        self.assertIn("PASS", await self.console(
            'swb ancs install_notif app1 "%s" Messages "See you" Ada OK 7 130' % title))
        await control.until(lambda: len(SHOW_EVENTS.findall(self.output())) > shown)
        # Its toast comes down to the top of the screen, which a loaded machine draws late.
        await control.until(lambda: control.frames and toast_top(control.frames[-1][1]) == 0)
        return int(SHOW_EVENTS.findall(self.output())[shown])

    async def enter(self, control, digits):
        for digit in digits:
            await self.tap(control, system_popups.WalletPopups.KEYS[digit])
            await control.idle_for(0.3)

    async def back(self, control):
        for pressed in (True, False):
            await control.call("input.button", {"button": "back", "pressed": pressed})
            await control.idle_for(0.25)


class CentreLock(CentreScenario):
    async def tap_locked_toast(self, control, title):
        """A toast over the locked device, tapped: the PIN pad comes first. Answers the toast's
        frame."""
        self.assertIn("PASS", await self.console("popup set_lock 1"))
        await self.notify(control, title)
        toast = await self.settled_frame(control)
        await self.tap(control, (150, 150))
        await self.until_output(control, inserted("PinPad"))
        return toast

    def test_a_locked_toast_opens_the_list_only_after_the_right_pin(self):
        async def scenario():
            control = await self.gui.start()
            toast = await self.tap_locked_toast(control, "Tea?")
            await self.expect_frame(control, "pin_keypad")
            # A wrong PIN: the wallet refuses it and the pad stays for another try.
            await self.enter(control, "1234")
            await control.idle_for(1.5)
            self.assertNotIn(discarded("PinPad"), self.output())
            self.assertNotIn(HINT, self.output())
            since = self.log_mark()
            await self.enter(control, PIN)
            await self.until_output(control, discarded("PinPad"))
            self.assertIn(b"NotifCenter_PinResult: the PIN pad left, unlocked 1", self.output())
            # Unlocked, the toast has become the list.
            await wait_for_hint_to_go(self, control, since)
            listed = await self.settled_frame(control)
            self.assertGreater(differing(toast, listed, (0, 0, 300, 300)), 1000)
            compare_with_reference(self, listed, "centre_list_unlocked", ignore=[TIME_TEXT])
            self.assertNotIn(DISCARDED, self.output())
        self.run_async(scenario())

    def test_a_locked_toast_swiped_away_is_dismissed_after_the_right_pin(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("popup set_lock 1"))
            record = await self.notify(control, "Tea?")
            await self.settled_frame(control)
            await drag(control, (40, 150), (260, 150))
            await self.until_output(control, inserted("PinPad"))
            await self.expect_frame(control, "pin_keypad")
            # Nothing goes before the PIN.
            self.assertIn("record_id|*dat,%d" % record,
                          await self.console("swb da enum_records 37"))
            await self.enter(control, PIN)
            await self.until_output(control, discarded("PinPad"))
            await control.until(lambda: self.count(DISCARDED) >= 1)
            deadline = time.monotonic() + 60
            while "record_id|*dat,%d" % record in await self.console("swb da enum_records 37"):
                self.assertLess(time.monotonic(), deadline, "the swiped record stayed")
                await asyncio.sleep(0.3)
        self.run_async(scenario())

    def test_a_locked_toast_held_aside_uncovers_no_other_notification(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("popup set_lock 1"))
            await self.notify(control, "Tea?")
            await self.notify(control, "Lunch?")
            await self.settled_frame(control, 1.0)
            # Dragged to the right and held there: the list beneath, which names both
            # notifications, stays covered.
            await self.touch(control, 30, 150, "down")
            for x in range(40, 150, 10):
                await self.touch(control, x, 150, "move")
                await asyncio.sleep(0.03)
            held = await self.settled_frame(control)
            await self.touch(control, 140, 150, "up")
            tiles = sum(1 for y in range(300) for x in range(0, 100)
                        if pixel(held, x, y)[:3] == TILE_COLOUR)
            self.assertLess(tiles, 20, "%d pixels of list tiles beside the toast" % tiles)
        self.run_async(scenario())

    async def touch(self, control, x, y, state):
        await control.call("input.touch", {"state": state, "location": {"x": x, "y": y}})

    def test_a_refused_pin_keeps_the_toast_and_closes_a_list_opened_behind_the_lock(self):
        async def scenario():
            control = await self.gui.start()
            toast = await self.tap_locked_toast(control, "Lunch?")
            await self.back(control)
            await self.until_output(control, discarded("PinPad"))
            # The toast stays as it was, and the list did not open.
            await control.idle_for(1.0)
            self.assertNotIn(DISCARDED, self.output())
            self.assertLess(differing(toast, await self.settled_frame(control), TOAST), 50)
            self.assertNotIn(HINT, self.output())

            # The list asked for from the console while locked goes with the refused pad.
            self.assertIn("PASS", await self.console("popup clear"))
            await self.until_output(control, DISCARDED)
            pads = self.count(inserted("PinPad"))
            self.assertIn("PASS", await self.console("popup show 3"))
            await control.until(lambda: self.count(inserted("PinPad")) > pads)
            await self.expect_frame(control, "pin_keypad")
            await self.back(control)
            await control.until(lambda: self.count(DISCARDED) >= 2)
            self.assertNotIn(HINT, self.output())
        self.run_async(scenario())


class CentreToast(CentreScenario):
    def test_a_second_notification_waits_for_the_first_toasts_three_seconds(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            sent = time.monotonic()
            first = await self.notify(control, "First")
            shown = len(SHOW_EVENTS.findall(self.output()))
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "Second" Messages "Later" Ada OK 8 130'))
            await control.until(lambda: len(SHOW_EVENTS.findall(self.output())) > shown,
                                timeout=60)
            # The toast held the first one for its three seconds (a loaded machine only makes
            # that longer), then took the second in its place: the first one's hide events.
            self.assertGreater(time.monotonic() - sent, 3.0)
            second = int(SHOW_EVENTS.findall(self.output())[shown])
            self.assertNotEqual(first, second)
            self.assertIn(b"Dispatching Popup Hide events for record %d:" % first, self.output())
            self.assertEqual(self.count(INSERTED), 1)
            await self.expect_frame(control, "centre_toast_second", ignore=[TIME_TEXT])
        self.run_async(scenario())

    def test_a_newer_toast_slides_the_previous_one_out(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notify(control, "First")
            first = await self.settled_frame(control)
            self.assertEqual(toast_top(first), 0)
            start = len(control.frames)
            shown = len(SHOW_EVENTS.findall(self.output()))
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "Second" Messages "Later" Ada OK 8 130'))
            await control.until(lambda: len(SHOW_EVENTS.findall(self.output())) > shown,
                                timeout=60)
            await self.expect_frame(control, "centre_toast_second", ignore=[TIME_TEXT])
            second = await self.settled_frame(control)
            # While the slide runs the first card's top edge is on its way down the screen:
            # below it the first card, moved down whole, above it the bottom of the second one
            # coming down after it.
            sliding = [(top, frame) for _, frame in control.frames[start:]
                       if (top := toast_top(frame)) is not None and 10 < top < 290]
            tops = [top for top, _ in sliding]
            self.assertTrue(sliding, "no frame showed a card on its way (card tops %s)" %
                            [toast_top(frame) for _, frame in control.frames[start:]])
            self.assertEqual(tops, sorted(tops), "the cards went back up: %s" % tops)
            for top, frame in sliding:
                self.assertLess(differing_pixels(rows(frame, top, 300), rows(first, 0, 300 - top)),
                                200, "the first card at %d is not the first toast" % top)
                self.assertLess(differing_pixels(rows(frame, 0, top), rows(second, 300 - top, 300)),
                                200, "above %d is not the second toast" % top)
            self.assertNotIn(b"NCSM_Event_SignalCallback: NULL", self.output())
        self.run_async(scenario())


class CentreToastWithoutDummy(CentreScenario):
    """A centre view without the card the previous toast slides out on."""

    def setUp(self):
        folder = tempfile.mkdtemp(prefix="ovsim-system-popups-")
        copy_run_resources(os.path.join(folder, "Resources"))
        path = os.path.join(folder, "Resources", "popups", "popup_notif_center.gui")
        with open(path) as f:
            view = f.read()
        view = re.sub(r"  <svg id='notif-dummy'.*?\n  </svg>\n", "", view, flags=re.S)
        self.assertNotIn("notif-dummy", view)
        with open(path, "w") as f:
            f.write(view)
        self.gui = SystemPopupsSimulator(folder=folder, env={"OV_SIM_WALLET_PIN": PIN})

    def test_the_missing_card_is_reported_and_the_newer_toast_still_shows(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notify(control, "First")
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "Second" Messages "Later" Ada OK 8 130'))
            await self.until_output(control, b"NCSM_Event_SignalCallback: NULL != dummy_elem")
            await self.expect_frame(control, "centre_toast_second", ignore=[TIME_TEXT])
            self.assertEqual(self.count(INSERTED), 1)
        self.run_async(scenario())


class CentreQueue(CentreScenario):
    # Popups more important than a toast, which come up by id and stay: pairing, firmware
    # update, reset failure, blocked wallet, microphone set-up.
    IMPORTANT = (7, 8, 13, 22, 26)

    def refcounts(self, listing):
        return {int(r): int(c) for r, c in
                re.findall(r"Record_id: (\d+), refcount: (-?\d+)", listing)}

    def test_a_full_queue_refuses_the_toast_and_its_record_keeps_no_reference(self):
        async def scenario():
            control = await self.gui.start()
            # A notification whose toast came and went: what a record holds at rest.
            earlier = await self.notify(control, "Earlier")
            self.assertIn("PASS", await self.console("popup clear"))
            await self.until_output(control, DISCARDED)
            for popup in self.IMPORTANT:
                await self.console("popup show %d" % popup)
            queue = await self.console("popup queue")
            self.assertEqual(len(re.findall(r"\*dat,\d+,", queue)), 5, queue)
            shown = len(SHOW_EVENTS.findall(self.output()))
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "Refused" Messages "No room" Ada OK 9 130'))
            await self.until_output(
                control, b'Popup "Notif-Center" is being ignored as the queue is full.')
            await control.idle_for(0.5)
            self.assertEqual(len(SHOW_EVENTS.findall(self.output())), shown)
            self.assertNotIn("Notif-Center", await self.console("popup queue"))
            # The refused show event gave its record reference back.
            counts = self.refcounts(await self.console("swb rs refcount list"))
            refused = [r for r in counts if r != earlier]
            self.assertEqual(len(refused), 1, counts)
            self.assertEqual(counts[refused[0]], counts[earlier], counts)
        self.run_async(scenario())


class CentreQuickControls(CentreScenario):
    async def open_list(self, control):
        opened = self.count(INSERTED)
        self.assertIn("PASS", await self.console("popup show 3"))
        await control.until(lambda: self.count(INSERTED) > opened)

    def test_the_hint_comes_once_a_day_and_the_buttons_open_their_popups(self):
        async def first_day():
            control = await self.gui.start()
            await self.notify(control, "Tea?")
            self.assertIn("PASS", await self.console("popup clear"))
            await self.until_output(control, DISCARDED)
            # The first list of the day: the quick controls peek out; a tap on one while it
            # shows opens its popup.
            await self.open_list(control)
            await self.until_output(control, HINT)
            await self.until_output(control, QUICK_OPEN)
            await self.tap(control, QUICK_TOGGLES)
            await self.until_output(control, inserted("Quick Settings"))
            # The toggles it opened act on the settings: do-not-disturb goes on.
            await self.expect_frame(control, "quick_settings_first_use")
            await self.tap(control, quick_settings.GOT_IT)
            await self.expect_frame(control, "quick_settings")
            await self.tap(control, quick_settings.DND_TOGGLE)
            deadline = time.monotonic() + control.WAIT
            while "DnD Mode: ON" not in (answer := await self.console("settings dnd")):
                self.assertLess(time.monotonic(), deadline, "DnD never went on: " + answer)
                await control.idle_for(0.2)
            self.assertIn("PASS", await self.console("settings dnd 0"))
            self.assertIn("PASS", await self.console("popup clear"))
            await control.until(lambda: self.count(DISCARDED) >= 2)
            # Opened again the same day: no hint.
            await self.open_list(control)
            await control.idle_for(2.0)
            self.assertEqual(self.count(HINT), 1)
        self.run_async(first_day())
        self.gui.kill()

        # The next day (the same watch started with its clock 25 hours on): the hint again.
        self.gui = SystemPopupsSimulator(folder=self.gui.folder, env={
            "LD_PRELOAD": faketime_library(), "FAKETIME": "+25h", "OV_SIM_WALLET_PIN": PIN,
            # a sanitizer build's runtime then does not come first: that is expected here
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")})

        async def next_day():
            control = await self.gui.start()
            await self.open_list(control)
            await self.until_output(control, HINT)
        self.run_async(next_day())

if __name__ == "__main__":
    unittest.main()

"""The notification centre's list and the reply error toast on the real program: notifications
made through the console's "swb" commands are listed oldest first with a clear-all tile in
front; a tap opens one, a deleted record leaves the open list, clear-all empties it; records saved
through the console reach the reply error, which shows over the screen with the replied
notification's title and goes on its clear button or after a minute."""
import asyncio
import os
import re
import time
import unittest

from gui_support import SimulatorCase
from popup_frames import compare_with_reference
from test_popups_notifications import (POPUP_SECTION, RECORD, SCHEDULER, PopupsSimulator,
                                       differing, event, field_bytes, field_fixed32,
                                       field_varint)

COMMON_SECTION = RECORD + 4
TOAST = (0, 0, 300, 206)
CLEAR_BUTTON = (150, 172)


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


class CentreList(SimulatorCase):
    scenario_timeout = 200

    def setUp(self):
        self.gui = PopupsSimulator()

    async def settled_frame(self, control):
        await control.until(lambda: control.frames)
        await control.idle_for(0.8)
        return control.frames[-1][1]

    async def console(self, line):
        return await asyncio.to_thread(self.gui.console, line)

    def centre_records(self, listing):
        return [int(n) for n in re.findall(r"record_id\|\*dat,(\d+)", listing)]

    async def notifications(self, control, titles, clear=True):
        """One notification per title, a little apart so that each has its own toast; then
        the toasts are cleared away unless asked not to."""
        for n, title in enumerate(titles):
            self.assertIn("PASS", await self.console(
                'swb ancs install_notif app1 "%s" Messages "Body %d" Ada OK %d 130' %
                (title, n, 20 + n)))
            await control.until(lambda: self.output().count(
                b"Dispatching Popup Show events for record") > n)
            await control.idle_for(1.2)
        if not clear:
            return
        self.assertIn("PASS", await self.console("popup clear"))
        await control.until(lambda: b'Discarding popup "Notif-Center".' in self.output())
        await control.idle_for(0.5)

    async def open_list(self, control):
        start = self.output().count(b'Popup "Notif-Center" inserted into queue')
        control.frames.clear()
        self.assertIn("PASS", await self.console("popup show 3"))
        await control.until(lambda: self.output().count(
            b'Popup "Notif-Center" inserted into queue') > start)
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

    def test_lists_oldest_first_follows_a_deletion_and_opens_a_tile(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["First", "Second", "Third"])
            records = self.centre_records(await self.console("swb da enum_records 37"))
            self.assertEqual(len(records), 3, records)
            # At its newest end: the newest notification at the bottom, older ones above.
            listed = await self.open_list(control)
            compare_with_reference(self, listed, "centre_list_end")
            self.assertNotIn(b"ASSERT_Log", self.output())

            # The middle record goes while the list is open: the list is rebuilt without it.
            self.assertIn("PASS", await self.console("swb rs delete %d" % records[1]))
            await control.until(lambda: b'"Notif-Center" did a signal action' in self.output())
            compare_with_reference(self, await self.settled_frame(control),
                                   "centre_list_after_delete")

            # Scrolled to the top the clear-all tile leads; a tap on the oldest tile opens it:
            # its open events show the single notification of its record.
            top = await self.drag_to_top(control)
            compare_with_reference(self, top, "centre_list_top")
            await self.touch(control, 150, 130, "down")
            await self.touch(control, 150, 130, "up")
            await control.until(lambda: b'Popup "NotifSingle" inserted into queue' in
                                self.output())
            await control.until(lambda: b"Dispatching Popup Show events for record %d" %
                                records[0] in self.output())
        self.run_async(scenario())

    def test_a_tap_on_the_toast_opens_the_list(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Tea?", "On my way"], clear=False)
            toast = await self.settled_frame(control)
            await self.touch(control, 150, 150, "down")
            await self.touch(control, 150, 150, "up")
            await control.until(lambda: control.frames and
                                differing(toast, control.frames[-1][1], (0, 0, 300, 300)) > 1000)
            compare_with_reference(self, await self.settled_frame(control),
                                   "centre_list_from_toast")
            # Taken into the list, it stays while looked at: no discard within the toast's time.
            self.assertNotIn(b'Discarding popup "Notif-Center".', self.output())
        self.run_async(scenario())

    def test_clear_all_dismisses_every_notification(self):
        async def scenario():
            control = await self.gui.start()
            await control.until(lambda: control.frames)
            await self.notifications(control, ["Lunch?", "Call me"])
            self.assertEqual(len(self.centre_records(
                await self.console("swb da enum_records 37"))), 2)
            await self.open_list(control)
            await self.drag_to_top(control)
            discarded = self.output().count(b'Discarding popup "Notif-Center".')
            await self.touch(control, 150, 34, "down")
            await self.touch(control, 150, 34, "up")
            await control.until(lambda: self.output().count(
                b'Discarding popup "Notif-Center".') > discarded)
            deadline = time.monotonic() + 15
            while self.centre_records(await self.console("swb da enum_records 37")):
                self.assertLess(time.monotonic(), deadline, "records left after clear-all")
                await asyncio.sleep(0.3)
        self.run_async(scenario())


class ReplyErrorToast(SimulatorCase):
    scenario_timeout = 200

    def setUp(self):
        self.gui = PopupsSimulator()

    async def settled_frame(self, control):
        await control.until(lambda: control.frames)
        await control.idle_for(0.5)
        return control.frames[-1][1]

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
            await control.idle_for(1.0)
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
            await control.until(lambda: control.frames and
                                differing(before, control.frames[-1][1], TOAST) < 50)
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

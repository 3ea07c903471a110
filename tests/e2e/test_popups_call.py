"""The incoming call popup on the real program: a call record saved through the console rings
over the screen with the caller and the buttons its events allow; declining dispatches the
record's decline events (here: delete the record) and the popup goes."""
import asyncio
import os
import unittest

from popup_frames import compare_with_reference
from test_popups_notifications import (DISMISS_EVENT, POPUP_SECTION, RECORD, SCHEDULER,
                                       PopupCase, differing, event, field_bytes, field_fixed32,
                                       field_varint)


def call_record(caller, accept=True, decline=True):
    call = field_bytes(1, caller)
    if accept:
        call += field_bytes(3, event(52, RECORD))
    if decline:
        call += field_bytes(4, event(DISMISS_EVENT, RECORD))
    popup = field_bytes(5, call)
    scheduler = field_varint(1, 0) + field_bytes(2, event(48, POPUP_SECTION))
    return (field_fixed32(1, RECORD) + field_bytes(2, "0.4.5") +
            field_bytes(3, field_fixed32(1, SCHEDULER) + field_bytes(32, scheduler)) +
            field_bytes(4, field_fixed32(1, POPUP_SECTION) + field_bytes(34, popup)))


class CallPopup(PopupCase):
    async def ring(self, control, record):
        before = await self.settled(control)
        control.frames.clear()
        self.gui.write_record(RECORD, record)
        self.assertIn("PASS", await asyncio.to_thread(self.gui.console, "swb rs save %d" % RECORD))
        await control.until(lambda: b'Popupmgr: Popup "Call" inserted into queue' in self.output())
        await control.until(lambda: b"Dispatching Popup Show events for record" in self.output())
        during = await self.settled(control)
        self.assertNotIn(b"Error populating", self.output())
        return before, during

    def test_a_call_rings_with_its_caller_and_declining_deletes_the_record(self):
        async def scenario():
            control = await self.gui.start()
            before, during = await self.ring(control, call_record("Ada Lovelace"))
            self.assertGreater(differing(before, during, (0, 0, 300, 300)), 1000)
            compare_with_reference(self, during, "call_ringing")
            # Both buttons are shown: the accept side and the decline side both differ from the
            # popup's plain background.
            self.assertGreater(differing(before, during, (44, 174, 116, 246)), 20)
            self.assertGreater(differing(before, during, (184, 174, 256, 246)), 20)
            for state in ("down", "up"):
                await control.call("input.touch", {"state": state, "location": {"x": 80, "y": 210}})
            await control.until(lambda: b'Popupmgr: Discarding popup "Call".' in self.output())
            path = os.path.join(self.gui.folder, "Resources", "switchboard", "recordstore",
                                str(RECORD))
            await control.until(lambda: not os.path.exists(path))
        self.run_async(scenario())

    def test_a_call_without_decline_events_shows_only_the_accept_side(self):
        async def scenario():
            control = await self.gui.start()
            before, during = await self.ring(control, call_record("Grace", decline=False))
            self.assertGreater(differing(before, during, (184, 174, 256, 246)), 20)
            # The decline button stays hidden: the popup's background there is uniform.
            corner = during[(200 * 300 + 60) * 4:(200 * 300 + 60) * 4 + 4]
            far = during[(20 * 300 + 10) * 4:(20 * 300 + 10) * 4 + 4]
            self.assertEqual(corner, far)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""Every popup id shown from the console on the real program: each show answers with a result,
the popups that can come up without a record or a service event load their view, a clear takes
them away, and the program lives through all of them."""
import asyncio
import re
import unittest

from gui_support import SimulatorCase
from test_popups_notifications import PopupsSimulator

POPUP_COUNT = 35


class ShowEveryPopup(SimulatorCase):
    scenario_timeout = 280

    def setUp(self):
        self.gui = PopupsSimulator()

    def test_every_popup_id_answers_and_the_program_lives(self):
        async def scenario():
            control = await self.gui.start()
            await control.idle_for(0.5)
            loaded = set()
            for popup in range(POPUP_COUNT):
                before = self.log_mark()
                answer = await asyncio.to_thread(self.gui.console, "popup show %d" % popup)
                self.assertRegex(answer, r"\*hdr,result(,error_code)?\|\*dat,(PASS|FAIL)",
                                 "popup show %d: %r" % (popup, answer))
                await control.idle_for(0.3)
                seen = self.output()[before:]
                for view in re.findall(rb'did a load action of view (\S+)', seen):
                    loaded.add(view)
                    self.assertNotIn(b"Error populating", seen, popup)
                # A clear answers 18 when nothing was queued: the popup did not stay up.
                cleared = await asyncio.to_thread(self.gui.console, "popup clear")
                self.assertRegex(cleared, r"\|\*dat,(PASS|FAIL,18)", "clear after %d" % popup)
                listing = await asyncio.to_thread(self.gui.console, "popup queue")
                self.assertNotIn("*hdr,q_idx,name", listing, "queue after %d" % popup)
                self.assertIsNone(self.gui.sim.process.poll(), "ended at popup %d" % popup)
            # Most kinds come up from the console alone; the record-driven ones need a record.
            self.assertGreaterEqual(len(loaded), 15, sorted(loaded))
            self.assertIn("PASS", await asyncio.to_thread(self.gui.console, "popup queue"))
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

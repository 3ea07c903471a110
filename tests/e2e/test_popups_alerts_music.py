"""Expired alarms, dictation and the music remote on the real program: an alarm created and
rung from the console shows its time and goes with its primary button; dictation driven by the
console's simulated service goes from connecting through listening to a delivered text; the
music popup's buttons reach the simulated music library."""
import asyncio
import unittest

from png_images import check_reference
from test_popups_notifications import PopupCase


class AlertAndMusicPopups(PopupCase):
    scenario_timeout = 150

    def seen(self, text):
        return text in self.output()

    async def open_music(self, control):
        """The music remote from the console, past the explanation its first opening shows."""
        await self.run_console("popup show 29")
        await control.until(lambda: self.seen(b"Popup \"Music\" inserted into queue"))
        await self.settled(control)
        await self.touch(control, 150, 245)

    async def alarm_due_in(self, seconds, hhmm):
        """A classic one-time alarm made due a few seconds from the program's own clock."""
        answer = await self.run_console("alarms create %s 540 1 norep" % hhmm, expect="*dat")
        header, values = answer.split("*hdr,", 1)[1].split("|*dat,", 1)
        record = dict(zip(header.split(","), values.split("\r")[0].split(",")))
        due = int(record["creation_ts"]) + seconds
        await self.run_console("alarms set_unix_time 0 %d" % due, expect="*dat")
        await self.run_console("alarms enable 0", expect="*dat")

    def test_an_alarm_rings_with_its_time_and_the_primary_button_dismisses_it(self):
        async def scenario():
            control = await self.gui.start()
            await self.alarm_due_in(4, "07:30")
            await control.until(lambda: self.seen(b"Popup \"Expired\" inserted into queue"))
            await control.until(lambda: self.seen(b"populating alarm with alarm_id"))
            # The time shown is the alarm's own: left out of the comparison.
            frame = await self.settled(control)
            check_reference(self, frame, "expired_alarm", (0, 0, 300, 76))
            check_reference(self, frame, "expired_alarm", (0, 184, 300, 300))
            await self.touch(control, 150, 212)
            await control.until(lambda: self.seen(b"Dismissing item with alarm_id"))
            await control.until(lambda: self.seen(b"Discarding popup \"Expired\""))
            self.assertNotIn(b"dismissing alarm alarm_id", self.output())
        self.run_async(scenario())

    def test_an_ignored_alarm_snoozes_itself_on_back(self):
        async def scenario():
            control = await self.gui.start()
            await self.alarm_due_in(4, "06:45")
            await control.until(lambda: self.seen(b"Popup \"Expired\" inserted into queue"))
            await self.settled(control)
            await self.back(control)
            await control.until(lambda: self.seen(b"AutoSnoozing item with alarm_id"))
            await control.until(lambda: self.seen(b"Discarding popup \"Expired\""))
        self.run_async(scenario())

    def test_dictation_goes_from_connecting_to_a_delivered_text(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("dict set_override 1")
            await self.run_console("popup show 23")
            await control.until(lambda: self.seen(b"Popup \"Dictation\" inserted into queue"))
            await control.until(lambda: self.seen(b"popup_dictation_main.gui"))
            top = (0, 0, 300, 110)
            check_reference(self, await self.settled(control, top), "dictation_listening", top)
            await self.run_console("dict set_state 3")
            await self.run_console("dict set_state 4")
            await self.run_console('dict set_response "Buy milk on the way home"')
            await self.run_console("dict set_state 5")
            await control.until(lambda: self.seen(b"Discarding popup \"Dictation\""))
            # The text came back whole; the popup was shown by id, so no requester takes it.
            await control.until(lambda: self.seen(b"Dictation: result of 24 bytes, status 0"))
        self.run_async(scenario())

    def test_a_dictation_error_shows_retry_and_cancel(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("dict set_override 1")
            await self.run_console("popup show 23")
            await control.until(lambda: self.seen(b"popup_dictation_main.gui"))
            await self.run_console("dict set_error 3")
            await control.until(lambda: self.seen(b"popup_dictation_error.gui"))
            check_reference(self, await self.settled(control), "dictation_error")
            await self.touch(control, 150, 264)
            await control.until(lambda: self.seen(b"Discarding popup \"Dictation\""))
            await control.until(lambda: self.seen(b"Dictation: result of 0 bytes, status 1"))
        self.run_async(scenario())

    def test_the_music_buttons_reach_the_music_library(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_music(control)
            # No headset is connected for the user, and the message says to connect one.
            check_reference(self, await self.settled(control), "music_no_headset")
            for (x, y), line in (((150, 225), b"Music: play"), ((245, 226), b"Music: next track"),
                                 ((55, 226), b"Music: previous track"),
                                 ((150, 281), b"Music: pause"), ((270, 281), b"Music: volume up")):
                await self.touch(control, x, y)
                await control.until(lambda: self.seen(line))
            # The output view comes with the more button; back returns to the remote, and back
            # again closes it.
            await self.touch(control, 272, 25)
            await control.until(lambda: self.seen(b"popup_music_select_output.gui"))
            check_reference(self, await self.settled(control), "music_select_output")
            await self.back(control)
            await control.until(lambda: self.output().count(b"popup_music.gui") >= 2)
            await self.settled(control)
            await self.back(control)
            await control.until(lambda: self.seen(b"Discarding popup \"Music\""))
        self.run_async(scenario())

    def test_provider_two_replays_instead_of_going_back(self):
        async def scenario():
            control = await self.gui.start()
            # The watch plays its own music from provider 2: replay takes the previous button's
            # place, and it restarts the track.
            await self.run_console("music s.source 1 2")
            await self.open_music(control)
            check_reference(self, await self.settled(control), "music_replay", (0, 190, 300, 262))
            await self.touch(control, 55, 226)
            await control.until(lambda: self.seen(b"Music: previous track"))
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

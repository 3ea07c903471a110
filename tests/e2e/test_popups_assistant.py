"""The voice assistant, its alert popups and the microphone popup on the real program, driven
through the console's simulated voice assistant: a session through its states with canned
answers (each view compared with its reference image), the views that the service's later
states and answers bring after a first answer (thinking, errors, idle, the set-up view), long
answers that end in an ellipsis and scroll up over the assistant, the alert lists whose tabs
slide away while they scroll, an answer that sets a timer which then rings as an expired alert,
a group of assistant alarms ringing together, and the microphone switch."""
import asyncio
import re
import time
import unittest

from png_images import check_reference, differing_share
from test_popups_centre import drag
from test_popups_notifications import PopupCase, PopupsSimulator, pixel

# The listening prompt is one of two texts picked at random: its row is left out.
ABOVE_PROMPT = (0, 0, 300, 108)
VA_STATUS_SET_UP = "settings set va_status 1 0 0 0 1 0 0 0"
# The alert list's tabs, and the switch of its first alarm row.
ALERT_TABS = {"alarms": (52, 26), "reminders": (150, 26), "timers": (248, 26)}
ALARM_SWITCH = (248, 80)
# The assistant's figure above an answer, and the alert lists' footer (where a drag scrolls).
FIGURE, LIST_FOOTER = (150, 26), (150, 250)
# Below an answer's list: the mic button and the room around it.
BELOW_ANSWER = (0, 222, 300, 300)
ACCENT = (123, 97, 255)


def accent_at(frame, x, y):
    r, g, b, _ = pixel(frame, x, y)
    return abs(r - ACCENT[0]) < 40 and abs(g - ACCENT[1]) < 40 and abs(b - ACCENT[2]) < 40


class AssistantPopups(PopupCase):
    scenario_timeout = 200

    def console(self, line):
        return self.gui.console(line)

    async def state(self, control, before, after):
        line = b"prv_popup_va_set_state: state %d -> %d" % (before, after)
        await control.until(lambda: line in self.output())

    async def changed(self, control, line, before, after):
        """Runs the console line and waits for the state change it brings (which an earlier
        line may have brought already)."""
        change = b"prv_popup_va_set_state: state %d -> %d" % (before, after)
        seen = self.output().count(change)
        await self.run_console(line)
        await control.until(lambda: self.output().count(change) > seen)

    async def open_assistant(self, control):
        await self.run_console(VA_STATUS_SET_UP)
        await self.run_console("va open")
        await control.until(lambda: b"Popup \"VoiceAssistant\" inserted into queue" in
                            self.output())
        await self.state(control, 0, 1)
        # Ready to listen: listening starts once the welcome has run its second.
        await self.run_console("va state 1")
        await self.state(control, 1, 4)

    def test_a_session_goes_through_its_states_with_canned_answers(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            check_reference(self, await self.settled(control), "va_listening", ABOVE_PROMPT)

            await self.run_console("va state 3")
            await self.state(control, 4, 6)
            check_reference(self, await self.settled(control), "va_speech")

            await self.run_console("va state 4")
            await self.state(control, 6, 7)
            check_reference(self, await self.settled(control), "va_thinking")

            await self.run_console("va respond 0")
            await self.state(control, 7, 9)
            # The caption was shown, and the assistant was told so.
            await control.until(lambda: b"SendCaptionDisplayed called with dialog_id" in
                                self.output())
            frame = await self.settled(control)
            check_reference(self, frame, "va_caption")
            # The answer ends above the mic button: nothing of it under the button.
            check_reference(self, frame, "va_caption", BELOW_ANSWER)

            # Back from the answer to idle, and back again closes the session.
            await self.back(control)
            await self.state(control, 9, 2)
            await self.settled(control)
            await self.back(control)
            await control.until(lambda: b"Discarding popup \"VoiceAssistant\"" in self.output())
            await control.until(lambda: b"Ov_Voice_AssistantOverride_EndSession called" in
                                self.output())
            self.assertNotIn(b"Discarding unseen caption", self.output())
        self.run_async(scenario())

    def test_a_card_and_a_service_error_show_their_views(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 2")
            await self.state(control, 7, 9)
            # The card's caption shows above it (with the mark that more follows), and the
            # assistant is told it was shown.
            await control.until(lambda: b"SendCaptionDisplayed called with dialog_id" in
                                self.output())
            frame = await self.settled(control)
            check_reference(self, frame, "va_default_card")
            check_reference(self, frame, "va_default_card", BELOW_ANSWER)
            self.assertNotIn(b"Lookup of widget", self.output())

            # A new question from the card, then the phone reports a communication error.
            await self.touch(control, 150, 268)
            await self.state(control, 9, 4)
            await self.run_console("va error 2")
            await self.state(control, 4, 3)
            check_reference(self, await self.settled(control), "va_error_comms")
            # Back from this error returns to idle; the session stays open.
            await self.back(control)
            await self.state(control, 3, 2)
            self.assertNotIn(b"Discarding popup \"VoiceAssistant\"", self.output())
        self.run_async(scenario())

    def test_after_an_answer_the_assistant_follows_the_service_to_other_views(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 7")
            await self.state(control, 7, 9)
            await self.settled(control)
            # From the answer's view the service thinks again, and each of its next answers
            # shows as it does in a fresh session: two errors and the idle screen.
            steps = ((9, "8", 3, "va_after_answer_cant_do_that"),
                     (3, "9", 3, "va_after_answer_didnt_catch"),
                     (3, "10", 2, "va_after_answer_idle"))
            for before, answer, after, reference in steps:
                await self.changed(control, "va state 4", before, 7)
                check_reference(self, await self.settled(control), "va_thinking")
                await self.changed(control, "va respond " + answer, 7, after)
                check_reference(self, await self.settled(control), reference)
            # Listening again, the service reports voice disabled: the set-up view.
            await self.run_console("va state 2")
            await self.state(control, 2, 4)
            await self.run_console("va error 1")
            await self.state(control, 4, 3)
            await control.until(lambda: self.output().count(
                b"popup_voice_assistant_setup.gui") >= 1)
            check_reference(self, await self.settled(control), "va_setup_voice_disabled")
        self.run_async(scenario())

    def test_an_answer_that_sets_a_timer_creates_it_and_it_rings(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 5")
            await control.until(lambda: b"SetAlert directive success, token: 1556874000." in
                                self.output())
            await control.until(
                lambda: b"SendSetAlertResponse called with success:1, token:\"1556874000\"" in
                self.output())
            listing = await self.run_console("alarms list")
            self.assertIn("alert_timer", listing)
            await self.state(control, 7, 9)
            await self.run_console("popup clear")
            await control.until(lambda: b"Discarding popup \"VoiceAssistant\"" in self.output())

            # Ten seconds later the timer rings as an expired alert, and the assistant hears
            # that it started.
            await control.until(lambda: b"Popup \"Expired\" inserted into queue" in self.output(),
                                timeout=60)
            await control.until(lambda: b"SendAlertStarted called with token:\"1556874000\"" in
                                self.output())
            check_reference(self, await self.settled(control), "expired_va_timer",
                            (0, 180, 300, 300))
            await self.touch(control, 150, 212)
            await control.until(lambda: b"Dismissing item with alarm_id" in self.output())
            await control.until(lambda: b"Discarding popup \"Expired\"" in self.output())
            await control.until(lambda: b"SendAlertStopped called with token:\"1556874000\"" in
                                self.output())
            listing = await self.run_console("alarms list")
            self.assertNotIn("alert_timer", listing)
        self.run_async(scenario())

    def test_the_alerts_list_shows_a_set_timer_that_a_later_answer_deletes(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 5")
            await self.state(control, 7, 9)
            await self.settled(control)
            await self.back(control)
            await self.state(control, 9, 2)
            await self.settled(control)
            await self.touch(control, 242, 266)
            await self.state(control, 2, 10)
            await control.until(lambda: b"popup_voice_assistant_alert_list.gui" in self.output())
            check_reference(self, await self.settled(control), "va_alert_list", (0, 0, 300, 36))
            # The answer that deletes the timer finds it by its token.
            await self.run_console("va respond 6")
            await control.until(lambda: b"DeleteAlert directive success, token: 1556874000." in
                                self.output())
            self.assertNotIn("alert_timer", await self.run_console("alarms list"))
            self.assertNotIn(b"Could not get alert token", self.output())
        self.run_async(scenario())

    async def open_alert_list(self, control):
        await self.open_assistant(control)
        await self.back(control)
        await self.state(control, 4, 2)
        await self.settled(control)
        await self.touch(control, 242, 266)
        await self.state(control, 2, 10)
        await control.until(lambda: b"popup_voice_assistant_alert_list.gui" in self.output())
        return await self.settled(control)

    async def create_alerts(self, kinds):
        """One alert per (type, token) in `kinds`, each switched on; alarm ids count from 0."""
        for index, (kind, token) in enumerate(kinds):
            await self.run_console("alarms create 07:3%d 540 1 norep" % index, expect="*dat")
            await self.run_console("alarms set_type %d %d %s %s" % (index, kind, token,
                                                                  token.title()), expect="*dat")
            await self.run_console("alarms enable %d" % index, expect="*dat")

    def test_the_alerts_list_switches_an_alarm_off(self):
        async def scenario():
            control = await self.gui.start()
            await self.create_alerts(((1, "wake"),))
            # The alarm row with its switch on and the alarm footer, on the alarms tab.
            check_reference(self, await self.open_alert_list(control), "va_alert_list_alarm")
            await self.touch(control, *ALARM_SWITCH)
            for attempt in range(50):
                answer = await self.run_console("alarms list")
                if re.search(r"id=\w+ disable @07:30", answer):
                    break
                await control.idle_for(0.2)
            self.assertRegex(answer, r"id=\w+ disable @07:30", "the alarm stayed on")
            check_reference(self, await self.settled(control), "va_alert_list_alarm_off")
        self.run_async(scenario())

    def test_the_alert_tabs_show_alarms_reminders_and_timers(self):
        async def scenario():
            control = await self.gui.start()
            await self.create_alerts(((1, "wake"), (2, "milk"), (3, "tea")))
            # The list opens on the alarms; each tab slides its own kind in (the timer's row
            # stays lit while its remaining time is refreshed every second).
            check_reference(self, await self.open_alert_list(control), "va_alert_tab_alarms")
            for tab, reference in (("reminders", "va_alert_tab_reminders"),
                                   ("timers", "va_alert_tab_timers"),
                                   ("alarms", "va_alert_tab_alarms")):
                await self.touch(control, *ALERT_TABS[tab])
                check_reference(self, await self.settled(control), reference)
            # A swipe to the left turns to the next tab, one to the right back to the one before;
            # the first starts where an empty row keeps its hidden switch.
            for start, end, reference in (((248, 160), (40, 160), "va_alert_tab_reminders"),
                                          ((220, 120), (20, 120), "va_alert_tab_timers"),
                                          ((20, 120), (220, 120), "va_alert_tab_reminders")):
                await drag(control, start, end)
                check_reference(self, await self.settled(control), reference)
        self.run_async(scenario())

    async def idle_in_locale(self, locale):
        control = await self.gui.start()
        await self.run_console("apps locale " + locale)
        await self.open_assistant(control)
        await self.back(control)
        await self.state(control, 4, 2)
        self.idle_frame = await self.settled(control)

    async def scroll(self, control, start, end):
        await drag(control, start, end)
        return await self.settled(control)

    def test_long_answers_end_in_an_ellipsis_and_scroll_up_over_the_assistant(self):
        async def scenario():
            control = await self.gui.start()
            await self.open_assistant(control)
            # The continuation's two captions: each keeps to its two lines, the one cut ends
            # in "…", the question is whole.
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 1")
            await control.until(lambda: b"SendCaptionDisplayed called with dialog_id" in
                                self.output())
            check_reference(self, await self.settled(control), "va_continuation",
                            (0, 80, 300, 236))
            # A card: the answer is longer than the screen; scrolled up it covers the assistant,
            # which steps aside, and comes back with the answer's top.
            await self.touch(control, 150, 268)
            await self.run_console("va state 4")
            await self.run_console("va respond 2")
            await control.until(lambda: b"popup_voice_assistant_response_default_card.gui" in
                                self.output())
            frame = await self.settled(control)
            self.assertTrue(accent_at(frame, *FIGURE), "no assistant above the answer")
            frame = await self.scroll(control, (150, 200), (150, 60))
            self.assertFalse(accent_at(frame, *FIGURE), "the assistant stayed over the answer")
            check_reference(self, frame, "va_default_card_scrolled")
            frame = await self.scroll(control, (150, 100), (150, 260))
            self.assertTrue(accent_at(frame, *FIGURE), "the assistant did not come back")
        self.run_async(scenario())

    def test_an_alert_lists_tabs_slide_away_while_it_scrolls(self):
        async def scenario():
            control = await self.gui.start()
            await self.create_alerts(((1, "wake"), (1, "run"), (1, "swim")))
            top = await self.open_alert_list(control)
            self.assertTrue(accent_at(top, *ALERT_TABS["alarms"]))
            # Scrolled from its footer, the list slides under the tabs, which leave with it.
            frame = await self.scroll(control, LIST_FOOTER, (150, 100))
            check_reference(self, frame, "va_alert_list_scrolled")
            # Back at its top, the tabs are there again and the screen is as it was.
            frame = await self.scroll(control, (150, 200), (150, 290))
            self.assertLessEqual(differing_share(frame, top), 0.01)
        self.run_async(scenario())

    def test_assistant_alarms_due_together_ring_as_one_group(self):
        async def scenario():
            control = await self.gui.start()
            await self.create_alerts(((1, "wake"), (1, "run")))
            due = int(time.time()) + 5
            for index in (0, 1):
                await self.run_console("alarms set_unix_time %d %d" % (index, due),
                                       expect="*dat")
            await control.until(lambda: b"Popup \"Expired\" inserted into queue" in
                                self.output(), timeout=60)
            # The first of the two, numbered, with the way to the second below it (its time,
            # the watch's own clock, is left out).
            frame = await self.settled(control)
            check_reference(self, frame, "expired_va_alarms", (0, 0, 300, 40))
            check_reference(self, frame, "expired_va_alarms", (0, 140, 300, 300))
            # Scrolled to the second, the snooze button keeps only its symbol.
            frame = await self.scroll(control, (150, 150), (150, 30))
            check_reference(self, frame, "expired_va_alarms_second", (0, 186, 300, 300))
            # One dismiss acts on both.
            await self.touch(control, 150, 212)
            await control.until(lambda: b"Discarding popup \"Expired\"" in self.output())
            self.assertEqual(self.output().count(b"Dismissing item with alarm_id"), 2)
        self.run_async(scenario())

    def test_the_idle_screen_suggests_skills_in_english_and_german_only(self):
        cases = (("en_US", "va_idle_skills"), ("fr_FR", "va_idle_no_skills"))
        for index, (locale, reference) in enumerate(cases):
            with self.subTest(locale=locale):
                if index:
                    self.gui.stop()
                    self.gui = PopupsSimulator()
                self.run_async(self.idle_in_locale(locale))
                check_reference(self, self.idle_frame, reference, (0, 90, 300, 236))

    def test_a_timer_that_cannot_be_stored_opens_the_alert_error(self):
        async def scenario():
            control = await self.gui.start()
            # Three timers already: there is no room for the one the answer sets.
            for index in range(3):
                await self.run_console("alarms create 07:3%d 540 1 norep" % index, expect="*dat")
                await self.run_console("alarms set_type %d 3 timer%d" % (index, index),
                                       expect="*dat")
            await self.open_assistant(control)
            await self.run_console("va state 4")
            await self.state(control, 4, 7)
            await self.run_console("va respond 5")
            await control.until(lambda: b"SetAlert directive failure, token: 1556874000." in
                                self.output())
            await control.until(
                lambda: b"SendSetAlertResponse called with success:0, token:\"1556874000\"" in
                self.output())
            await control.until(lambda: b"Popup \"VAAlertError\" inserted into queue" in
                                self.output())
            # A timer shows its remaining time (left out: it counts down), no repeat line, its
            # label and the timer footer.
            check_reference(self, await self.settled(control), "va_alert_error_timer",
                            (0, 110, 300, 300))
            await self.touch(control, 150, 262)
            await control.until(lambda: b"Discarding popup \"VAAlertError\"" in self.output())
        self.run_async(scenario())

    def test_a_do_not_disturb_change_on_the_watch_is_told_to_the_assistant(self):
        async def scenario():
            control = await self.gui.start()
            # Shown or not, the assistant passes the watch's own change on to the phone.
            await self.run_console("settings set voice_assistant_dnd_enabled 1 0 0 0")
            await control.until(
                lambda: b"SendDoNotDisturbChanged called with enabled:\"1\"" in self.output())
            await self.open_assistant(control)
            await self.run_console("settings set voice_assistant_dnd_enabled 0 0 0 0")
            await control.until(
                lambda: b"SendDoNotDisturbChanged called with enabled:\"0\"" in self.output())
        self.run_async(scenario())

    def test_the_assistant_with_the_microphone_off_asks_to_switch_it_on(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console(VA_STATUS_SET_UP)
            await self.run_console("settings set microphone_enabled 0 0 0 0")
            await self.run_console("va open")
            await control.until(lambda: b"Popup \"MicConfig\" inserted into queue" in
                                self.output())
            await control.until(lambda: b"Discarding popup \"VoiceAssistant\"" in self.output())
            check_reference(self, await self.settled(control), "mic_disabled")
            await self.touch(control, 150, 212)
            # The setting is written on the popup's thread once the tap has gone through.
            deadline = time.monotonic() + control.WAIT
            while time.monotonic() < deadline:
                answer = await self.run_console("settings list 1")
                if re.search(r"microphone_enabled @\w+:1 0 0 0", answer):
                    break
                await control.idle_for(0.2)
            self.assertRegex(answer, r"microphone_enabled @\w+:1 0 0 0")
            await self.touch(control, 150, 150)
            await control.until(lambda: b"Discarding popup \"MicConfig\"" in self.output())
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The activity, wallet, power, always-on display, dialog and firmware-update popups on the real
program, each brought up the way a user or a service does it: the goals service reaching a goal,
the simulated hourly-activity and run detectors, the wallet with its keypad, the charger and the
battery level from the control channel, the display going into always-on mode, the Bluetooth
pairing results and the firmware update driven from the console. Frames are compared with
reference images under tests/ref_images/popups/."""
import asyncio
import re
import time
import unittest

from test_popups_quick_settings import PopupScenario, SystemPopupsSimulator

# The device date under the charge level changes from day to day.
DATE_LINE = (0, 250, 300, 300)


def settings_with_language(language):
    """The control channel's user settings, metric, in the language given."""
    return {"distance": "metric", "temperature": "C", "speed": "metric", "height": "metric",
            "weight": "metric", "bodyWeight": "metric", "volume": "metric",
            "airplaneModeEnabled": "false", "vibrationEnabled": "true", "firstDayOfWeek": "1",
            "clockDisplay": "24h", "language": language, "poolLength": "25"}


def inserted(name):
    return b'Popupmgr: Popup "%s" inserted into queue' % name.encode()


def discarded(name):
    return b'Popupmgr: Discarding popup "%s".' % name.encode()


class SystemPopups(PopupScenario):
    env = None

    def setUp(self):
        self.gui = SystemPopupsSimulator(env=self.env)

    async def power(self, control, level, state):
        answer = await control.call("power.update", {"chargeLevel": str(level),
                                                     "chargerState": state})
        self.assertIn("result", answer)

    async def until_count(self, control, text, count, timeout=60.0):
        await control.until(lambda: self.count(text) >= count, timeout)


class PowerPopups(SystemPopups):
    def test_charger_popups_come_and_go_with_the_charger(self):
        async def scenario():
            control = await self.gui.start()
            await self.power(control, 0.5, "charging")
            await self.until_output(control, inserted("Battery"))
            shown = time.monotonic()
            await self.expect_frame(control, "battery_charging", ignore=[DATE_LINE])
            # It lives three seconds from its last notice.
            await self.until_output(control, discarded("Battery"))
            self.assertGreater(time.monotonic() - shown, 2.0)
            # Unplugging brings no popup up; a plug-in again does.
            await self.power(control, 0.5, "disconnected")
            await control.idle_for(1)
            self.assertEqual(self.count(inserted("Battery")), 1)
            await self.power(control, 0.5, "connected")
            await self.until_count(control, inserted("Battery"), 2)
            # Unplugged while it shows: it goes at once.
            await self.power(control, 0.5, "disconnected")
            await self.until_count(control, discarded("Battery"), 2)
            # A charger fault shows its own popup, which goes when the fault clears.
            self.assertIn("PASS", await self.console("charger set_charger_state 3"))
            await self.until_output(control, inserted("Charger fault"))
            await self.expect_frame(control, "charger_fault")
            self.assertIn("PASS", await self.console("charger set_charger_state 0"))
            await self.until_output(control, discarded("Charger fault"))
        self.run_async(scenario())

    def test_critical_battery_at_seven_percent_at_most_three_times(self):
        async def scenario():
            control = await self.gui.start()
            await self.power(control, 0.08, "disconnected")
            await control.idle_for(1)
            self.assertEqual(self.count(inserted("SysCriticalBattery")), 0)
            for reminder in (1, 2, 3):
                await self.power(control, 0.07, "disconnected")
                await self.until_count(control, inserted("SysCriticalBattery"), reminder)
                if reminder == 1:
                    await self.expect_frame(control, "critical_battery")
                # Connecting the charger takes it away; a rise to 8 % re-arms the reminder.
                await self.power(control, 0.07, "charging")
                await self.until_count(control, discarded("SysCriticalBattery"), reminder)
                await self.power(control, 0.5, "disconnected")
                await control.idle_for(0.5)
            # A fourth drop shows nothing: three reminders is all there is.
            await self.power(control, 0.07, "disconnected")
            await control.idle_for(2)
            self.assertEqual(self.count(inserted("SysCriticalBattery")), 3)
        self.run_async(scenario())


class ActivityPopups(SystemPopups):
    def test_goal_reached_plays_its_celebration_and_ends_by_itself(self):
        async def scenario():
            control = await self.gui.start()
            before = await self.settled_frame(control)
            # Steps is the active goal; the tracker's steps pass its target of 10,000. The
            # simulated walk follows the time of day and has passed it by 22:13, and a goal met
            # when it is set is not celebrated: the steps start from none.
            self.assertIn("PASS", await self.console("track s.step 0"))
            self.assertIn("PASS", await self.console("goals act 0"))
            self.assertIn("PASS", await self.console("track s.step 20000"))
            await self.until_output(control, inserted("Goals"))
            shown = time.monotonic()
            # The celebration is drawn over the screen as it was.
            await control.until(lambda: control.frames[-1][1] != before)
            self.assertTrue(b"popup_celebrate_rainbow.gui" in self.output() or
                            b"popup_celebrate_fireworks.gui" in self.output())
            # The celebration ends the popup itself (6 or 8 s), well before its 30 s dismiss.
            await self.until_output(control, discarded("Goals"), timeout=28)
            self.assertGreater(time.monotonic() - shown, 4.0)
        self.run_async(scenario())

    async def wear(self, control, worn):
        """Puts the watch on the wrist or takes it off, as the control peer's body-presence
        reading says; the reminders are not given off the wrist."""
        # The third field of the popup manager's state record is off_wrist.
        state = r"\*dat,\d+,\d+,%d," % (0 if worn else 1)
        answer = await control.call("sensor.update", {
            "sensor": "bodypresence", "readings": [{"timestamp": 1, "present": worn}]})
        self.assertIn("result", answer)
        deadline = time.monotonic() + 60
        while not re.search(state, await self.console("popup state")):
            self.assertLess(time.monotonic(), deadline, "the wrist state never changed")
            await control.idle_for(0.2)

    def test_hourly_reminder_and_goal_met(self):
        async def scenario():
            control = await self.gui.start()
            # Off the wrist the reminder is declined; worn, it shows.
            await self.wear(control, False)
            self.assertIn("PASS", await self.console("popup msg 14"))  # RTM-Alert
            await control.idle_for(1)
            self.assertEqual(self.count(inserted("RTM")), 0)
            await self.wear(control, True)
            self.assertIn("PASS", await self.console("popup msg 14"))
            await self.until_output(control, inserted("RTM"))
            await self.expect_frame(control, "rtm_alert")
            self.assertIn("PASS", await self.console("popup msg 15"))  # RTM-Goal Met
            await self.until_output(control, b"popup_rtm_goal_met.gui")
            shown = time.monotonic()
            await self.expect_frame(control, "rtm_goal_met")
            # Once on screen it goes 10 s later, long before its 60 s dismiss.
            await self.until_output(control, discarded("RTM"), timeout=40)
            self.assertGreater(time.monotonic() - shown, 8.0)
        self.run_async(scenario())

    def test_nudge_shows_a_dial_and_the_texts_of_its_band(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("popup show 34"))
            await self.until_output(control, inserted("KelNudge"))
            await self.until_output(control, b'"KelNudge" did a load action')

            def lit(frame, x0, y0, x1, y1):
                return sum(1 for y in range(y0, y1) for x in range(x0, x1)
                           if max(frame[(y * 300 + x) * 4:(y * 300 + x) * 4 + 3]) > 96)

            def ring(frame, x0, y0, x1, y1):
                # Pixels in the dial's colours: its dark track (#26262E) or its orange part.
                def near(at, colour):
                    return all(abs(frame[at + c] - colour[c]) <= 12 for c in range(3))
                return sum(1 for y in range(y0, y1) for x in range(x0, x1)
                           if near((y * 300 + x) * 4, (38, 38, 46))
                           or near((y * 300 + x) * 4, (255, 159, 28)))

            def drawn(frame):
                # The dial's track and the band's explanation (the view has none of its own);
                # the texts come from the language table. The dial shows what is left of a
                # random value, so its orange part may be a sliver or nothing at all.
                return (ring(frame, 90, 30, 210, 150) > 3000
                        and lit(frame, 20, 204, 280, 264) > 50)
            # The dial grows in over several frames, which a loaded machine delivers late.
            await control.until(lambda: control.frames and drawn(control.frames[-1][1]))
        self.run_async(scenario())

    def test_run_detection_offers_a_run_and_records_only_a_started_one(self):
        async def scenario():
            control = await self.gui.start()
            self.assertNotIn("FAIL", await self.console("track s.autodetect 4"))
            await self.until_output(control, inserted("Run Detect"))
            await self.until_output(control, b"RunDetect: the offer to record the run is shown")
            await self.settled_frame(control)
            # Declined: the offer goes.
            await self.tap(control, (150, 277))
            await self.until_output(control, discarded("Run Detect"))
            # Offered again: the exercise app is not on this watch, its launch is refused, so no
            # run is recorded and the offer stays until it is declined.
            self.assertNotIn("FAIL", await self.console("track s.autodetect 4"))
            await self.until_count(control, inserted("Run Detect"), 2)
            await self.until_count(control, b"RunDetect: the offer to record the run is shown", 2)
            await self.settled_frame(control)
            await self.tap(control, (150, 232))
            await self.until_output(control, b"Popups: the launch of")
            await control.idle_for(0.5)
            self.assertNotIn(b"RunDetect: the run is recorded", self.output())
            self.assertEqual(self.count(discarded("Run Detect")), 1)
            await self.tap(control, (150, 277))
            await self.until_count(control, discarded("Run Detect"), 2)
        self.run_async(scenario())


class WalletPopups(SystemPopups):
    env = {"OV_SIM_WALLET_PIN": "2580"}
    KEYS = {"1": (90, 100), "2": (150, 100), "3": (210, 100), "4": (90, 156), "5": (150, 156),
            "6": (210, 156), "7": (90, 212), "8": (150, 212), "9": (210, 212), "0": (150, 268)}

    async def enter(self, control, digits):
        # A finger's pace: one key after the other has let go.
        for digit in digits:
            await self.tap(control, self.KEYS[digit])
            await control.idle_for(0.3)

    def test_pin_keypad_unlocks_the_wallet(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("pay add"))
            self.assertIn("PASS", await self.console("popup show 30"))
            await self.until_output(control, inserted("Payment"))
            await self.expect_frame(control, "wallet_locked")
            # The lock overlay asks for the keypad, which comes on top.
            await self.tap(control, (150, 150))
            await self.until_output(control, inserted("PinPad"))
            await self.expect_frame(control, "pin_keypad")
            # A wrong PIN comes back from the wallet and clears the keypad for another try.
            await self.enter(control, "1234")
            await control.idle_for(1.5)
            self.assertEqual(self.count(discarded("PinPad")), 0)
            await self.expect_frame(control, "pin_keypad")
            await self.enter(control, "2580")
            await self.until_output(control, discarded("PinPad"))
            # The wallet stays, unlocked: the lock overlay is gone.
            self.assertEqual(self.count(discarded("Payment")), 0)
            await self.expect_frame(control, "wallet_unlocked")
        self.run_async(scenario())


class DisplayPopups(SystemPopups):
    def test_always_on_clock_enters_and_leaves_with_the_display(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("settings aod 1"))
            await control.call("display.update", {"on": "false"})
            await self.until_output(control, inserted("AodClock"))
            await self.until_output(control, b"popup_aod_clock_")
            frame = await self.settled_frame(control)
            lit = sum(1 for i in range(0, len(frame), 4) if max(frame[i:i + 3]) > 96)
            self.assertGreater(lit, 500, "the clock is drawn")
            # The window manager's always-on display messages reach the control peer.
            def aod_statuses():
                return [n["params"]["aodActive"] for n in control.notifications
                        if n["method"] == "display.status"]
            await control.until(lambda: True in aod_statuses())
            entered = len(aod_statuses())
            await control.call("display.update", {"on": "true"})
            await self.until_output(control, discarded("AodClock"))
            await control.until(lambda: False in aod_statuses()[entered:])
        self.run_async(scenario())


class DialogPopups(SystemPopups):
    def test_pairing_results_confirmed_both_ways(self):
        async def scenario():
            control = await self.gui.start()
            # The pairing code shows until the phone is done with it.
            self.assertIn("PASS", await self.console("popup msg 10"))  # BT-Show Pairing code
            await self.until_output(control, inserted("Pairing"))
            await self.expect_frame(control, "pairing_code")
            self.assertIn("PASS", await self.console("popup msg 11"))  # BT-Hide Pairing code
            await self.until_output(control, discarded("Pairing"))
            # Paired: success, closed with its button.
            self.assertIn("PASS", await self.console("popup msg 13"))  # BT-Status Paired
            await self.until_output(control, inserted("confirm"))
            await self.expect_frame(control, "confirm_success")
            await self.tap(control, (150, 258))
            await self.until_output(control, discarded("confirm"))
            # An unpaired result: the failure view, closed with the back button.
            self.assertIn("PASS", await self.console("popup msg 10"))
            self.assertIn("PASS", await self.console("popup msg 11"))
            await self.until_count(control, discarded("Pairing"), 2)
            self.assertIn("PASS", await self.console("popup msg 12"))  # BT-Status Unpaired
            await self.until_count(control, inserted("confirm"), 2)
            await self.expect_frame(control, "confirm_failure")
            shown = time.monotonic()
            await self.back(control)
            await self.until_count(control, discarded("confirm"), 2)
            self.assertLess(time.monotonic() - shown, 8.0, "closed by the key, not by its time")
            # A result without a pairing code before it is not shown.
            self.assertIn("PASS", await self.console("popup msg 13"))
            await control.idle_for(1)
            self.assertEqual(self.count(inserted("confirm")), 2)
        self.run_async(scenario())

    def test_replayed_headset_and_transfer_results_are_confirmed_in_the_watchs_language(self):
        async def scenario():
            control = await self.gui.start()
            shown = 0
            for language, suffix in (("en-US", ""), ("de-DE", "_de_DE")):
                if suffix:
                    mark = self.log_mark()
                    answer = await control.call("usersettings.update",
                                                settings_with_language(language))
                    self.assertIn("result", answer, answer)
                    await self.until_output(
                        control, b"Switcher: text table of the system app for de_DE loaded",
                        after=mark)
                # A headset paired before comes back without a confirmation; one newly paired
                # is confirmed (were the first shown, the second would only reload it).
                self.assertIn("PASS", await self.console("popup msg 7"))  # Connected-Paired
                self.assertIn("PASS", await self.console("popup msg 6"))  # Connected-New Pair
                shown += 1
                await self.until_count(control, inserted("confirm"), shown)
                await self.expect_frame(control, "confirm_headset_connected" + suffix)
                await self.back(control)
                await self.until_count(control, discarded("confirm"), shown)
                # A music transfer that ended done.
                self.assertIn("PASS", await self.console("popup msg 22"))  # Transfer Ended
                shown += 1
                await self.until_count(control, inserted("confirm"), shown)
                await self.expect_frame(control, "confirm_transfer_done" + suffix)
                await self.back(control)
                await self.until_count(control, discarded("confirm"), shown)
            self.assertEqual(self.count(inserted("confirm")), shown)
        self.run_async(scenario())

    def test_app_close_question_answered_both_ways(self):
        async def scenario():
            control = await self.gui.start()
            for answer, name in (((88, 250), "open"), ((212, 250), "cancel")):
                self.assertIn("PASS", await self.console("popup show 32"))
                await self.until_count(control, inserted("AppCloseConfirm"),
                                       1 if name == "open" else 2)
                await self.expect_frame(control, "app_close_confirm")
                await self.tap(control, answer)
                await self.until_count(control, discarded("AppCloseConfirm"),
                                       1 if name == "open" else 2)
            # Opening asked the launcher for the app (not on this watch, so it is refused);
            # cancelling asked for nothing.
            self.assertEqual(self.count(b"Popups: the launch of"), 1)
        self.run_async(scenario())


class ProcedurePopups(SystemPopups):
    def test_mode_button_choice_saved_after_a_new_card(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("popup msg 39"))  # Payment-New-Card-Added
            await self.until_output(control, inserted("ModeHoldSelect"))
            await self.expect_frame(control, "mode_hold_select")
            await self.tap(control, (60, 158))  # Music
            await control.idle_for(0.5)
            await self.expect_frame(control, "mode_hold_music")
            await self.tap(control, (150, 284))  # Save
            await self.until_output(control, b"popup_mode_hold_select_confirmation.gui")
            await self.expect_frame(control, "mode_hold_saved")
            listing = await self.console("settings list 1")
            self.assertRegex(listing, r"mode_btn_long_press @[0-9a-f]+:4 ")
        self.run_async(scenario())

    def test_calibration_of_a_calibrated_sensor_succeeds_at_once(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("popup show 15"))
            await self.until_output(control, b"popup_calibration_start.gui")
            await self.expect_frame(control, "calibration_start")
            # The simulated sensor is calibrated: start goes straight to the success view.
            await self.tap(control, (150, 192))
            await self.until_output(control, b"popup_success.gui")
            self.assertNotIn(b"popup_calibration_instructions.gui", self.output())
            await self.tap(control, (150, 258))
            await self.until_output(control, discarded("Calibrate"))
        self.run_async(scenario())


class FirmwareUpdatePopup(SystemPopups):
    def test_progress_from_the_console_success_closes_and_invalid_fails(self):
        async def scenario():
            control = await self.gui.start()
            self.assertIn("PASS", await self.console("fwup start"))
            await self.until_output(control, inserted("FWUP"))
            # The progress module tells its clients at most every few hundred ms.
            await control.idle_for(1.0)
            self.assertIn("PASS", await self.console("fwup progress 50"))
            # The bar moves towards 45 % (the transfer fills 90 % of it) in steps.
            await self.until_output(control, b"informing clients state: 2")
            await self.expect_frame(control, "fwup_progress")
            # The update cannot be dismissed while it runs.
            await self.back(control)
            await control.idle_for(0.5)
            self.assertEqual(self.count(discarded("FWUP")), 0)
            # Success (3) closes the popup at once.
            self.assertIn("PASS", await self.console("fwup end 3"))
            await self.until_output(control, discarded("FWUP"))
            self.assertNotIn(b"popup_failure.gui", self.output())
            # An invalid image (4) is a failed update: the failure view, for three seconds.
            self.assertIn("PASS", await self.console("fwup start"))
            await self.until_count(control, inserted("FWUP"), 2)
            self.assertIn("PASS", await self.console("fwup end 4"))
            await self.until_output(control, b"popup_failure.gui")
            shown = time.monotonic()
            await self.expect_frame(control, "fwup_failure")
            await self.until_count(control, discarded("FWUP"), 2)
            self.assertGreater(time.monotonic() - shown, 1.5)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

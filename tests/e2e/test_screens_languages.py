"""The system screens a user meets, walked on the real program in en_US and again in German with
metric units (set through the control channel's "usersettings.update"): the home screen without
a clock face (its note and a date in the locale's own order), the quick settings tiles, a long
notification as a toast, in the list and opened (its body cut with an ellipsis, its built-in
"dismiss" action in the language), an incoming call's buttons, the perfect-day text, the
distance goal's unit, the finished timer, the mode button's choice and the always-on clock's
dials. Each screen is compared with its reference image for the locale; the watch's clock is
started at a fixed date (libfaketime), so that the date reads the same in every run."""
import asyncio
import glob
import os
import unittest

from test_popups_notifications import TIME_TEXT, wait_for_hint_to_go
from test_popups_quick_settings import GOT_IT, PopupScenario, SystemPopupsSimulator

# The watch starts at this local time (libfaketime); the date reads 03/04/2027 in en_US and
# 04.03.2027 in German.
START = "@2027-03-04 09:15:00"
# What changes while a walk runs: the home screen's time, the age of a notification in a toast
# or an opened notification, and in a tile of the list.
HOME_TIME = (40, 100, 260, 160)
CARD_AGE = (176, 24, 292, 50)
TILE_AGE = (176, 90, 292, 116)
# The body of a notification's card (a toast or opened) and of its tile in the list, and how
# many of their pixels may differ from the reference.
CARD_BODY = (20, 124, 290, 190)
TILE_BODY = (14, 170, 290, 200)
BODY_DIFFERING = 12
# The distance goal's unit under its number, and the always-on clock's two dial icons (inside
# the dials' rings, clear of the minute arc around the screen).
GOAL_UNIT = (40, 200, 260, 232)
DIAL_ICONS = ((60, 218, 78, 240), (222, 218, 240, 240))

LONG_BODY = {
    "en_US": "This message is long enough to need more lines than a notification has room for, "
             "so that it is cut at the end of what shows",
    "de_DE": "Diese Nachricht ist so lang, dass sie mehr Zeilen braucht, als eine Mitteilung "
             "Platz hat, und am Ende dessen, was sich zeigt, abgeschnitten wird",
}


def german_settings():
    """The control channel's user settings for German with metric units."""
    return {"distance": "metric", "temperature": "C", "speed": "metric", "height": "metric",
            "weight": "metric", "bodyWeight": "metric", "volume": "metric",
            "airplaneModeEnabled": "false", "vibrationEnabled": "true", "firstDayOfWeek": "1",
            "clockDisplay": "24h", "language": "de-de", "poolLength": "25"}


def all_but(box):
    """Ignore boxes that leave only the given box (x0, y0, x1, y1) to compare."""
    x0, y0, x1, y1 = box
    return [(0, 0, 300, y0), (0, y1, 300, 300), (0, y0, x0, y1), (x1, y0, 300, y1)]


def faketime_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not found:
        raise AssertionError("libfaketime is not installed (scripts/install-deps)")
    return found[0]


class ScreensInLanguages(PopupScenario):
    scenario_timeout = 420

    def setUp(self):
        self.gui = SystemPopupsSimulator(env={
            "LD_PRELOAD": faketime_library(), "FAKETIME": START,
            # a sanitizer build's runtime then does not come first: that is expected here
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")})

    async def expect(self, control, screen, locale, ignore=()):
        await self.expect_frame(control, "%s_%s" % (screen, locale), ignore=ignore)

    async def expect_box(self, control, screen, locale, box, max_differing=300):
        await self.expect_frame(control, "%s_%s" % (screen, locale), ignore=all_but(box),
                                max_differing=max_differing)

    async def expect_body(self, control, screen, locale, box):
        """The screen, and its notification body to the pixel: a cut without an ellipsis differs
        from the reference by the few pixels of the three dots alone."""
        await self.expect(control, screen, locale, ignore=[CARD_AGE, TILE_AGE, TIME_TEXT])
        await self.expect_box(control, screen, locale, box, max_differing=BODY_DIFFERING)

    async def clear(self, control):
        """Hides every popup; one that has gone by itself leaves the queue empty (18)."""
        answer = await self.console("popup clear")
        self.assertTrue("PASS" in answer or "FAIL,18" in answer, answer)
        await control.idle_for(0.5)

    async def show(self, control, line, popup):
        shown = self.count(b'Popupmgr: Popup "%s" inserted into queue' % popup.encode())
        self.assertIn("PASS", await self.console(line))
        await control.until(lambda: self.count(
            b'Popupmgr: Popup "%s" inserted into queue' % popup.encode()) > shown)

    async def walk(self, locale):
        control = await self.gui.start()
        await control.until(lambda: control.frames)
        if locale == "de_DE":
            answer = await control.call("usersettings.update", german_settings())
            self.assertIn("result", answer, answer)
            await self.until_output(control, b"Switcher: text table of the system app for de_DE "
                                             b"loaded")
        # The home screen: no clock app is installed.
        await self.expect(control, "home_no_clock", locale, ignore=[HOME_TIME])

        # The quick settings' tiles, past their first-use explanation.
        await self.show(control, "popup show 31", "Quick Settings")
        await control.idle_for(0.5)
        await self.tap(control, GOT_IT)
        await self.expect(control, "quick_settings_tiles", locale)
        await self.clear(control)

        # A long notification: its toast, its tile in the list and the notification opened.
        await self.show(control, 'swb ancs install_notif app1 "Tea" Messages "%s" Ada OK 7 130'
                        % LONG_BODY[locale], "Notif-Center")
        await self.expect_body(control, "toast_long", locale, CARD_BODY)
        await self.clear(control)
        since = self.log_mark()
        await self.show(control, "popup show 3", "Notif-Center")
        await wait_for_hint_to_go(self, control, since)
        await self.expect_body(control, "centre_list_long", locale, TILE_BODY)
        await self.tap(control, (150, 140))
        await control.until(lambda: b'Popup "NotifSingle" inserted into queue' in self.output())
        await self.expect_body(control, "notif_single_long", locale, CARD_BODY)
        await self.clear(control)

        # An incoming call.
        await self.show(control, "swb ancs install_call Ada 8", "Call")
        await self.expect(control, "call", locale)
        await self.clear(control)

        # The hourly activity's perfect day, the distance goal met, the timer done.
        await self.show(control, "popup msg 16", "RTM")
        await self.expect(control, "rtm_perfect_day", locale)
        await self.clear(control)
        await self.show(control, "popup msg 19", "Goals")
        await self.expect_box(control, "goal_distance", locale, GOAL_UNIT)
        await self.clear(control)
        await self.show(control, "popup msg 1", "Expired")
        await self.expect(control, "timer_done", locale)
        await self.clear(control)

        # What a long press of the mode button opens, chosen after a new card.
        await self.show(control, "popup msg 39", "ModeHoldSelect")
        await self.expect(control, "mode_hold_choice", locale)
        await self.clear(control)

        # The always-on clock: its dials show their statistics' icons.
        self.assertIn("PASS", await self.console("settings aod 1"))
        await self.show(control, "popup show 27", "AodClock")
        for n, box in enumerate(DIAL_ICONS):
            await self.expect_box(control, "aod_dial_%d" % (n + 1), locale, box)

    def test_the_screens_in_en_US(self):
        self.run_async(self.walk("en_US"))

    def test_the_screens_in_german_with_metric_units(self):
        self.run_async(self.walk("de_DE"))


if __name__ == "__main__":
    unittest.main()

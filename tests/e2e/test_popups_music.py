"""The music remote playing a track on the real program: the control channel gives the
simulated player a track and connects the simulated headset; the popup's progress bar stands on
the played share of the track and runs while it plays (drawing a frame only when it moves), the
first-use explanation shows only until it is acknowledged, provider 4's "previous" follows what
the track's position allows, long texts end in an ellipsis or scroll, the provider colours the
popup, and the output view chooses between the watch's headphones and the phone."""
import asyncio
import os
import unittest

import websockets

from gui_support import Control
from png_images import check_reference, matches_reference, updating_references
from simulator_process import Simulator
from test_popups_notifications import PopupCase, pixel

MUSIC = 29
INSERTED = b'Popup "Music" inserted into queue'
DISCARDED = b'Discarding popup "Music"'
HEADSET_CONFIRM = b'Popup "confirm" inserted into queue'
SPLASH_BUTTON = (150, 245)
PLAY, PAUSE, PREVIOUS, MORE = (150, 225), (150, 281), (55, 226), (272, 25)
# The progress bar: 260 pixels wide from x 20, rows 110 to 113.
BAR_X, BAR_WIDTH, BAR_ROW = 20, 260, 111
# The title's and the artist's rows, which keep to x 20 to 280.
TITLE_ROWS, ARTIST_ROWS = (34, 62), (70, 94)
# The top strip in the provider's colour.
STRIP = (150, 2)
WATCH, PHONE, FIRST_ROW = (83, 74), (217, 74), (150, 126)
OUTPUT_VIEW = b"popup_music_select_output.gui"
PLAY_FACE = (150, 210)  # inside the play button's disc, off its arrow
PAUSE_BAR = (143, 281)  # one of the pause button's two white bars
PREVIOUS_MARK = (45, 228)  # a white pixel of the previous button's "<<"
# The popups keep their files in the system app's own folder.
FIRST_USE_FILE = os.path.join("apps", "112", "private", "data", "music_first_use_data.bin")
TRACK = {"title": "Blue Hour", "artist": "The Quiet Coast", "duration": 100}
LONG_TITLE = "The Long and Winding Road to the Sea"
LONG_ARTIST = "The Extraordinarily Long-Named Orchestra"
PINK, GREEN, ORANGE = (255, 45, 85), (30, 215, 96), (255, 159, 10)


def played_width(frame):
    """How much of the bar is filled: its pixels in the popup's accent colour."""
    def accent(x):
        r, g, b, _ = pixel(frame, x, BAR_ROW)
        return r > 200 and g < 110 and b < 150
    return sum(1 for x in range(BAR_X, BAR_X + BAR_WIDTH) if accent(x))


def lit_outside(frame, rows, left=20, right=280):
    """Lit pixels of the rows left of or right of the margins: a text that runs to the edge."""
    return sum(1 for y in range(*rows) for x in list(range(0, left)) + list(range(right, 300))
               if max(pixel(frame, x, y)[:3]) > 80)


def near(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour[:3], expected))


def play_shown(frame):
    r, g, _, _ = pixel(frame, *PLAY_FACE)
    return r > 200 and g < 110


def pause_shown(frame):
    return min(pixel(frame, *PAUSE_BAR)[:3]) > 200


class MusicPopup(PopupCase):
    scenario_timeout = 200

    def seen(self, text):
        return text in self.output()

    async def reconnect(self):
        """The control channel of a restarted program, whose app is already installed."""
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.gui.port, max_size=None,
                                          open_timeout=60, close_timeout=1)
        self.gui.control = Control(socket)
        answer = await self.gui.control.call("initialize", {})
        self.assertIn("result", answer, answer)
        await self.run_console("settings set backlight_delay 96 234")
        return self.gui.control

    async def shows(self, control, name, box=(0, 0, 300, 300)):
        """Waits for the screen to come to the reference (on a loaded machine a popup can take
        longer than any quiet time to draw), then checks the settled screen against it."""
        if not updating_references():
            checked = [0]

            def matched():
                # Each new frame is compared once.
                if len(control.frames) == checked[0]:
                    return False
                checked[0] = len(control.frames)
                return matches_reference(control.frames[-1][1], name, box)
            try:
                await control.until(matched, timeout=60)
            except AssertionError:
                pass  # the check below says how far the screen is from the reference
        frame = await self.settled(control)
        check_reference(self, frame, name, box)
        return frame

    async def update(self, control, **fields):
        params = dict(TRACK)
        params.update(fields)
        answer = await control.call("music.update", params)
        self.assertEqual(answer.get("result", "missing"), None, answer)

    async def connect_headset(self, control, **fields):
        """A track and the headset; the watch confirms the headset with its own popup, which is
        closed with its button."""
        await self.update(control, headset=True, **fields)
        await control.until(lambda: self.seen(HEADSET_CONFIRM))
        await self.settled(control)
        await self.touch(control, 150, 258)
        await control.until(lambda: self.seen(b'Discarding popup "confirm"'))

    async def open_music(self, control, splash=True):
        await self.run_console("popup show %d" % MUSIC)
        await control.until(lambda: self.output().count(INSERTED) >= 1)
        frame = await self.settled(control)
        if splash:
            await self.touch(control, *SPLASH_BUTTON)
            frame = await self.settled(control)
        return frame

    async def bar_until(self, control, predicate, what):
        """The first frame from now on whose filled bar satisfies the predicate."""
        start = len(control.frames)
        def found():
            return any(predicate(played_width(f)) for _, f in control.frames[start:])
        try:
            await control.until(found, timeout=60)
        except AssertionError:
            widths = [played_width(f) for _, f in control.frames[start:]]
            self.fail("%s: the bar's filled widths were %s" % (what, widths[-20:]))
        return next(played_width(f) for _, f in control.frames[start:]
                    if predicate(played_width(f)))

    def test_the_first_use_explanation_shows_until_it_is_acknowledged(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("popup show %d" % MUSIC)
            await control.until(lambda: self.seen(INSERTED))
            await self.shows(control, "music_first_use")
            await self.touch(control, *SPLASH_BUTTON)
            # Acknowledged: the remote shows, and the device keeps the choice.
            await self.shows(control, "music_no_headset")
            with open(os.path.join(self.gui.folder, FIRST_USE_FILE), "rb") as stored:
                self.assertEqual(stored.read(), b"\x01")
            await self.back(control)
            await control.until(lambda: self.seen(DISCARDED))
            # Opened again, it goes straight to the remote.
            await self.run_console("popup show %d" % MUSIC)
            await control.until(lambda: self.output().count(INSERTED) >= 2)
            await self.shows(control, "music_no_headset")
            # And so it does after a restart on the same storage.
            await self.gui.close()
            first = self.gui.sim
            first.close_stdin()  # the program ends; its folder stays
            self.assertEqual(await asyncio.to_thread(first.process.wait, 60), 0)
            first.stop(remove=False)
            self.gui.sim = Simulator.with_control_port(folder=self.gui.folder)
            self.gui.port = self.gui.sim.port
            control = await self.reconnect()
            await self.run_console("popup show %d" % MUSIC)
            await control.until(lambda: self.seen(INSERTED))
            await self.shows(control, "music_no_headset")
        self.run_async(scenario())

    def test_the_progress_bar_stands_on_the_position_and_runs_while_playing(self):
        async def scenario():
            control = await self.gui.start()
            await self.connect_headset(control, position=25000, playing=False)
            await self.open_music(control)
            frame = await self.shows(control, "music_track_paused")
            self.assertAlmostEqual(played_width(frame), 65, delta=2)
            # The play button is the disc alone, with no tile around it.
            self.assertLess(max(pixel(frame, 118, 193)[:3]), 16)
            # A new position of the paused track moves the bar there and no further.
            await self.update(control, position=75000, playing=False)
            width = await self.bar_until(control, lambda w: abs(w - 195) <= 2, "paused at 75 s")
            frame = await self.settled(control)
            self.assertEqual(played_width(frame), width)
            # Playing, it runs on from there (2.6 pixels a second for this track).
            await self.update(control, position=75000, playing=True)
            await self.bar_until(control, lambda w: w >= 199, "playing from 75 s")
            # Paused with the button, it stops where the track stopped.
            await self.touch(control, *PAUSE)
            await control.until(lambda: self.seen(b"Music: pause"))
            stopped = played_width(await self.settled(control))
            self.assertGreaterEqual(stopped, 199)
            await control.idle_for(1.5)
            self.assertEqual(played_width(control.frames[-1][1]), stopped)
            # And the play button starts it again.
            await self.touch(control, *PLAY)
            await self.bar_until(control, lambda w: w >= stopped + 3, "played again")
        self.run_async(scenario())

    def test_a_track_played_to_its_end_stops_there(self):
        async def scenario():
            control = await self.gui.start()
            await self.connect_headset(control, duration=3, position=1000, playing=False)
            await self.open_music(control)
            await self.update(control, duration=3, position=1000, playing=True)
            await self.bar_until(control, lambda w: w >= BAR_WIDTH - 1, "played to the end")
            # The remote hears that it stopped: play shows again in place of pause.
            def stopped():
                frame = control.frames[-1][1]
                return play_shown(frame) and not pause_shown(frame)
            try:
                await control.until(stopped, timeout=60)
            except AssertionError:
                frame = control.frames[-1][1]
                self.fail("after the end: play %s, pause %s" % (play_shown(frame),
                                                                pause_shown(frame)))
            self.assertGreaterEqual(played_width(await self.settled(control)), BAR_WIDTH - 1)
        self.run_async(scenario())

    def test_the_remote_draws_a_frame_only_when_its_screen_changes(self):
        async def scenario():
            control = await self.gui.start()
            # Playing without headphones (the remote comes up by itself for a track that starts):
            # the message shows and nothing moves, so nothing is drawn (the bar, which is not
            # shown, does not run behind it).
            await self.update(control, position=25000, playing=True)
            await control.until(lambda: self.seen(INSERTED))
            await self.settled(control)
            await self.touch(control, *SPLASH_BUTTON)
            await self.settled(control)
            start = len(control.frames)
            await control.idle_for(2)
            self.assertLessEqual(len(control.frames) - start, 1, "frames of a still screen")
            # With the headset the bar runs: about 2.6 pixels a second for this track, one frame
            # each time it grows (it once sent 30 frames a second, nearly all alike).
            # (the remote takes the headset's notice itself: no confirmation comes up over it)
            await self.update(control, position=25000, playing=True, headset=True)
            await self.bar_until(control, lambda w: w >= 67, "playing")
            start = len(control.frames)
            await control.idle_for(4)
            frames = [f for _, f in control.frames[start:]]
            self.assertTrue(frames, "no frame while the bar runs")
            widths = [played_width(f) for f in frames]
            alike = sum(1 for a, b in zip(frames, frames[1:]) if a == b)
            self.assertGreaterEqual(widths[-1] - widths[0], 5, widths)
            self.assertLessEqual(len(frames), 40, widths)
            self.assertLessEqual(alike, max(2, len(frames) // 4), widths)
        self.run_async(scenario())

    def test_long_texts_end_in_an_ellipsis_and_an_artist_alone_scrolls(self):
        async def scenario():
            control = await self.gui.start()
            await self.connect_headset(control, title=LONG_TITLE, artist=LONG_ARTIST,
                                       position=0, playing=False)
            await self.open_music(control)
            # Under a title both keep to one line within the margins and end in "…".
            frame = await self.shows(control, "music_long_texts", (0, 0, 300, 100))
            self.assertEqual(lit_outside(frame, TITLE_ROWS), 0)
            self.assertEqual(lit_outside(frame, ARTIST_ROWS), 0)
            # Without a title the artist has its line to itself and scrolls along it.
            await self.update(control, title="", artist=LONG_ARTIST, position=0, playing=False)
            start = len(control.frames)
            await control.idle_for(3)
            frames = [f for _, f in control.frames[start:]]
            rows = [bytes(f[ARTIST_ROWS[0] * 1200:ARTIST_ROWS[1] * 1200]) for f in frames]
            self.assertGreaterEqual(len(set(rows[-20:])), 5, "the artist does not scroll")
            self.assertEqual(max(lit_outside(f, ARTIST_ROWS) for f in frames[-20:]), 0)
        self.run_async(scenario())

    def test_the_provider_colours_the_remote_and_the_output_view_chooses_the_source(self):
        async def scenario():
            control = await self.gui.start()
            await self.connect_headset(control, position=0, playing=False)
            await self.open_music(control)
            for source, colour in (("1 2", GREEN), ("1 4", ORANGE), ("1 1", PINK)):
                await self.run_console("music s.source " + source)
                try:
                    await control.until(lambda: near(pixel(control.frames[-1][1], *STRIP),
                                                     colour), timeout=60)
                except AssertionError:
                    self.fail("source %s: the strip is %s" % (
                        source, pixel(control.frames[-1][1], *STRIP)))
            # The output view: the watch chosen, its headphones listed, lit and marked.
            await self.settled(control)
            await self.touch(control, *MORE)
            await control.until(lambda: self.seen(OUTPUT_VIEW))
            await self.shows(control, "music_output_watch")
            # A tap chooses the phone, which tells nothing of its media link here.
            await self.touch(control, *PHONE)
            await self.shows(control, "music_output_phone")
            await self.touch(control, *WATCH)
            await self.shows(control, "music_output_watch")
            # The headphones it already plays through stay as they are.
            await self.touch(control, *FIRST_ROW)
            await self.shows(control, "music_output_watch")
            self.assertNotIn(b"Music: connecting", self.output())
            # Back on the remote, the phone's choice shows there too.
            await self.touch(control, *PHONE)
            await self.shows(control, "music_output_phone")
            await self.back(control)
            await control.until(lambda: self.output().count(b"popup_music.gui") >= 2)
            await self.shows(control, "music_phone_unlinked")
        self.run_async(scenario())

    def test_the_output_view_shows_a_headset_connecting_until_it_is_connected(self):
        async def scenario():
            control = await self.gui.start()
            for language, suffix in (("en-US", ""), ("de-DE", "_de_DE")):
                if suffix:
                    mark = self.log_mark()
                    answer = await control.call("usersettings.update", {
                        "distance": "metric", "temperature": "C", "speed": "metric",
                        "height": "metric", "weight": "metric", "bodyWeight": "metric",
                        "volume": "metric", "airplaneModeEnabled": "false",
                        "vibrationEnabled": "true", "firstDayOfWeek": "1", "clockDisplay": "24h",
                        "language": language, "poolLength": "25"})
                    self.assertIn("result", answer, answer)
                    await control.until(lambda: b"text table of the system app for de_DE loaded"
                                        in self.gui.sim.stdout()[mark:])
                # The headset is listed with its connection under way, not yet connected.
                await self.update(control, headset="connecting", position=0, playing=False)
                opened = self.output().count(INSERTED) + 1
                await self.run_console("popup show %d" % MUSIC)
                await control.until(lambda: self.output().count(INSERTED) >= opened)
                if not suffix:
                    await self.settled(control)
                    await self.touch(control, *SPLASH_BUTTON)
                await self.settled(control)
                loads = self.output().count(OUTPUT_VIEW)
                await self.touch(control, *MORE)
                await control.until(lambda: self.output().count(OUTPUT_VIEW) > loads)
                await self.shows(control, "music_output_connecting" + suffix)
                # While it connects, a tap on its row starts nothing more.
                await self.touch(control, *FIRST_ROW)
                await self.settled(control)
                self.assertNotIn(b"Music: connecting", self.output())
                # Connected: the remote takes the notice (no confirmation over it) and the row
                # is marked as the headset it plays through.
                confirmations = self.output().count(HEADSET_CONFIRM)
                await self.update(control, headset=True, position=0, playing=False)
                await self.shows(control, "music_output_watch" + suffix)
                self.assertEqual(self.output().count(HEADSET_CONFIRM), confirmations)
                mark = self.log_mark()
                await self.back(control)
                await control.until(lambda: b"popup_music.gui" in self.gui.sim.stdout()[mark:])
                await self.settled(control)
                await self.back(control)
                await control.until(lambda: self.output().count(DISCARDED) >= opened)
        self.run_async(scenario())

    def test_previous_on_provider_four_follows_the_tracks_position(self):
        async def scenario():
            control = await self.gui.start()
            await self.run_console("music s.source 1 4")
            await self.connect_headset(control, position=5000, playing=False, previous=False)
            await self.open_music(control)
            # Its position forbids going back: the button is dimmed and a press does nothing.
            frame = await self.shows(control, "music_previous_forbidden", (0, 190, 300, 262))
            self.assertLess(pixel(frame, *PREVIOUS_MARK)[0], 160)
            await self.touch(control, *PREVIOUS)
            # The popup reads the track's position when it takes the press, which comes after
            # the touch's answer: the update that allows it again waits until the screen has
            # settled, so that the press is taken first.
            await self.settled(control)
            self.assertNotIn(b"Music: previous track", self.output())
            # Allowed again, the button lights up and the press restarts the track.
            await self.update(control, position=5000, playing=False, previous=True)
            await control.until(lambda: control.frames and
                                pixel(control.frames[-1][1], *PREVIOUS_MARK)[0] > 200)
            await self.settled(control)
            await self.touch(control, *PREVIOUS)
            await control.until(lambda: self.seen(b"Music: previous track"))
            # Another provider does not ask the track: previous goes back whatever it says.
            await self.update(control, position=5000, playing=False, previous=False)
            await self.run_console("music s.source 1 1")
            # The popup hears of the new source after the console has answered.
            try:
                await control.until(lambda: control.frames and
                                    pixel(control.frames[-1][1], *PREVIOUS_MARK)[0] > 200,
                                    timeout=60)
            except AssertionError:
                self.fail("previous stayed dimmed after the source change: %s"
                          % (pixel(control.frames[-1][1], *PREVIOUS_MARK),))
            await self.settled(control)
            await self.touch(control, *PREVIOUS)
            await control.until(lambda: self.output().count(b"Music: previous track") >= 2)
            self.assertEqual(self.output().count(b"Music: previous track"), 2)
        self.run_async(scenario())

    def test_replayed_music_errors_bring_the_remote_up_with_their_message(self):
        async def scenario():
            control = await self.gui.start()
            # With headphones: without them the remote asks for headphones first.
            await self.connect_headset(control, position=0, playing=False)
            cases = (("popup msg 27", "music_unplayable"),  # Music-Unplayable File
                     ("popup msg 28", "music_needs_wifi"))  # Music-Failed Due Wifi
            for opened, (line, name) in enumerate(cases, 1):
                await self.run_console(line)
                await control.until(lambda: self.output().count(INSERTED) >= opened)
                if opened == 1:
                    await self.settled(control)
                    await self.touch(control, *SPLASH_BUTTON)
                await self.shows(control, name)
                await self.back(control)
                await control.until(lambda: self.output().count(DISCARDED) >= opened)
        self.run_async(scenario())

    def test_music_updates_that_cannot_be_used_are_refused_and_change_nothing(self):
        async def scenario():
            control = await self.gui.start()
            good = dict(TRACK, position=0, playing=False)
            cases = [
                ({"artist": "A", "duration": 10, "position": 0, "playing": False},
                 "title field missing or too long"),
                (dict(good, title="x" * 300), "title field missing or too long"),
                (dict(good, duration=0), "duration field must be whole seconds from 1 to 86400"),
                (dict(good, duration=1.5), "duration field must be whole seconds"),
                (dict(good, duration=86401), "duration field must be whole seconds"),
                (dict(good, position=-1), "position field must be whole milliseconds"),
                (dict(good, position=100001), "position field must be whole milliseconds"),
                (dict(good, duration="ten"), "duration field not a valid number"),
                (dict(good, playing="yes"), "playing field must be true or false"),
                (dict(good, previous=1, headset=True), "previous field must be true or false"),
                (dict(good, headset="maybe"), "headset field must be true or false"),
            ]
            for params, message in cases:
                answer = await control.call("music.update", params)
                self.assertEqual(answer.get("error", {}).get("code"), -32602, (params, answer))
                self.assertIn(message, answer["error"]["message"], params)
            # None of them connected the headset or gave the player a track.
            await self.run_console("popup show %d" % MUSIC)
            await control.until(lambda: self.seen(INSERTED))
            # A touch before the explanation is drawn would find no button.
            await self.shows(control, "music_first_use")
            await self.touch(control, *SPLASH_BUTTON)
            await self.shows(control, "music_no_headset")
            self.assertNotIn(HEADSET_CONFIRM, self.output())
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

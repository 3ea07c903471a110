"""Frames of screens that stand still or animate, on the real program: a frame reaches the
control client only when the screen changed. The run-detection offer, the battery popup to its
end, the music popup's first-use explanation over a playing track (and the popup waiting beneath
another one), and the goal celebrations, fireworks and rainbow, from start to end."""
import asyncio
import re
import time
import unittest

from switcher_support import SwitcherCase, near, pixel

RECORD_GREEN = (31, 184, 107)  # the run offer's button and the battery's charge
RECORD_BUTTON = (150, 220)
BATTERY_CHARGE = (140, 53)
TRACK = {"title": "Blue Hour", "artist": "The Quiet Coast", "duration": 100, "position": 1000,
         "playing": True, "headset": True}
CONFIRM_BUTTON = (150, 258)
SPLASH_BUTTON = (150, 245)
MUSIC_PINK = (255, 45, 85)
# How long a screen that stands still is watched for frames.
STILL_SECONDS = 3.0


def repeats(frames, before=None):
    """The times of the frames that are the same as the frame before them."""
    out = []
    previous = before
    for at, frame in frames:
        if previous is not None and frame == previous:
            out.append(round(at, 3))
        previous = frame
    return out


class ScreenFrames(SwitcherCase):
    scenario_timeout = 280

    async def first_frame(self, watch, start, predicate, what, timeout=60.0):
        """The index of the first frame from the start-th on that satisfies the predicate."""
        deadline = time.monotonic() + timeout
        seen = start
        while time.monotonic() < deadline:
            while seen < len(watch.frames):
                if predicate(watch.frames[seen][1]):
                    return seen
                seen += 1
            await asyncio.sleep(0.05)
        last = watch.frames[-1][1] if watch.frames else None
        self.fail("no frame with %s among %d; the last has %s at the centre; the program's last "
                  "output: %s" % (what, len(watch.frames) - start, last and pixel(last, 150, 150),
                                  watch.output()[-1500:]))

    def assert_no_repeats(self, watch, first, last, what):
        frames = watch.frames[first:last]
        again = repeats(frames)
        self.assertEqual(len(again), 0, "%s: %d of %d frames were the same as the one before "
                         "them (at %s s)" % (what, len(again), len(frames),
                                             [round(t - frames[0][0], 3) for t in again[:20]]))

    async def still(self, watch, first, what):
        """Watches the screen for a while from the first-th frame on: no frame may repeat the
        one before it."""
        await asyncio.sleep(STILL_SECONDS)
        self.assert_no_repeats(watch, first, len(watch.frames), what)

    def test_the_run_detection_offer_sends_no_frame_while_it_stands_still(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            start = len(watch.frames)
            self.assertIn("PASS", watch.console("popup show 14"))
            first = await self.first_frame(
                watch, start, lambda f: near(pixel(f, *RECORD_BUTTON), RECORD_GREEN), "the offer")
            await self.still(watch, first, "the run-detection offer")
        self.run_async(scenario())

    def test_the_battery_popup_sends_no_frame_twice_until_it_has_gone(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            start = len(watch.frames)
            self.assertIn("PASS", watch.console("popup show 11"))
            first = await self.first_frame(
                watch, start, lambda f: near(pixel(f, *BATTERY_CHARGE), RECORD_GREEN),
                "the battery popup")
            # It goes by itself after 3 s, and the view it leaves waits a moment for an exit
            # animation it does not have.
            await watch.log(r"Deleting view /Resources/popups/popup_battery\.gui")
            self.assert_no_repeats(watch, first, len(watch.frames), "the battery popup")
        self.run_async(scenario())

    def test_the_music_popup_under_its_first_use_explanation_sends_no_frame_for_its_bar(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            # A playing track and a headset: the watch confirms the headset with a popup of its
            # own, and the music popup that the track brings up waits beneath it.
            answer = await watch.call("music.update", TRACK)
            self.assertIn("result", answer, answer)
            start = len(watch.frames)
            await watch.log(r'Popup "confirm" inserted')
            await watch.log(r'"Music" did a load action')
            await self.still(watch, start, "the music popup beneath the headset's confirmation")
            await watch.touch("down", *CONFIRM_BUTTON)
            await watch.touch("up", *CONFIRM_BUTTON)
            await watch.log(r'Deleting view /Resources/popups/popup_success\.gui')
            first = await self.first_frame(
                watch, start, lambda f: near(pixel(f, *SPLASH_BUTTON), MUSIC_PINK),
                "the first-use explanation")
            await self.still(watch, first, "the first-use explanation over the playing track")
        self.run_async(scenario())

    def test_the_goal_celebrations_send_no_frame_twice_from_start_to_end(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            # The view is picked at random each time: goals are celebrated until both were seen.
            checked = set()
            for attempt in range(14):
                output = len(watch.sim.stdout())
                start = len(watch.frames)
                self.assertIn("PASS", watch.console("popup msg 19"))
                # From its start to the end of the wait its view is given for an exit animation.
                ended = rb"Deleting view /Resources/popups/popup_celebrate_(\w+)\.gui"
                await watch.until(lambda: re.search(ended, watch.sim.stdout()[output:]),
                                  timeout=60, what="the celebration's end")
                kind = re.search(ended, watch.sim.stdout()[output:]).group(1).decode()
                self.assert_no_repeats(watch, start, len(watch.frames), "the %s" % kind)
                checked.add(kind)
                if len(checked) == 2:
                    break
            self.assertEqual(checked, {"fireworks", "rainbow"})
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""The switcher on the real binary: the time from a tap on a grid tile to the first frame that
shows the launched app, and the frame time of a sideloaded clock face that moves a box every 16 ms.

    bench/e2e/bench_switcher.py build/run/simulator [launches] [seconds]
"""
import asyncio
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from switcher_support import Watch, app_bundle, near, pixel  # noqa: E402

launches = int(sys.argv[2]) if len(sys.argv) > 2 else 5
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0

APP_UUID = "b1000000-0000-4000-8000-0000000000b1"
CLOCK_UUID = "b2000000-0000-4000-8000-0000000000b2"
# A clock face that moves its box every 16 ms.
CLOCK_SCRIPT = b"""var document = require('document');
var box = document.getElementById('box');
var x = 0;
setInterval(function() { x = (x + 7) % 200; box.x = x; }, 16);
"""
CLOCK_VIEW = (b"<svg id='main' width='300' height='300' viewport-fill='#102030'>"
              b"<rect id='box' x='0' y='100' width='100' height='100' fill='#FFFFFF'/></svg>")


def app_frame(frame):
    # The launched app: a black screen with a white square in the middle.
    return near(pixel(frame, 150, 150), (255, 255, 255)) and near(pixel(frame, 20, 20), (0, 0, 0))


async def tap_to_first_frame(watch):
    await watch.swipe(250, 150, 110, 150)
    await watch.frame_where(lambda f: near(pixel(f, 84, 62), (230, 40, 40)), what="the grid")
    await watch.settled_frame(quiet=0.3)
    seen = len(watch.frames)
    await watch.touch("down", 84, 62)
    await watch.touch("up", 84, 62)
    tapped = time.monotonic()
    deadline = tapped + 20
    while time.monotonic() < deadline:
        for at, frame in watch.frames[seen:]:
            if app_frame(frame):
                return (at - tapped) * 1000
        await asyncio.sleep(0.005)
    raise AssertionError("the app's first frame did not come")


async def main():
    watch = Watch()
    try:
        await watch.open(bridge=True)
        await watch.log(r"No launchable clock!")
        await watch.install(app_bundle(APP_UUID, "Bench", icon_rgb=(230, 40, 40)))
        durations = []
        for _ in range(launches):
            durations.append(await tap_to_first_frame(watch))
            answer = await watch.call("app.stop", {"app": {"uuid": APP_UUID, "buildID": "1"}})
            assert "result" in answer, answer
            await watch.frame_where(lambda f: not app_frame(f), what="the switcher again")
            await watch.settled_frame(quiet=0.3)
        print("grid tap to the app's first frame: median %.1f ms, min %.1f ms, max %.1f ms "
              "(%d launches)" % (statistics.median(durations), min(durations), max(durations),
                                 len(durations)))
        # Back to the clock page, where the clock face is seen.
        await watch.swipe(110, 150, 250, 150)
        await watch.install(app_bundle(CLOCK_UUID, "Mover", app_type="clockface",
                                       script=CLOCK_SCRIPT, view_fill="#102030"))
        await watch.frame_where(lambda f: near(pixel(f, 250, 20), (16, 32, 48)),
                                what="the clock face")
        start = len(watch.frames)
        await asyncio.sleep(seconds)
        times = [at for at, _ in watch.frames[start:]]
        gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
        if gaps:
            gaps.sort()
            print("clock face frame time: median %.1f ms, 95th percentile %.1f ms, %.1f frames/s "
                  "(%d frames in %.0f s)" % (statistics.median(gaps),
                                             gaps[int(len(gaps) * 0.95) - 1 if len(gaps) > 1
                                                  else 0],
                                             len(times) / seconds, len(times), seconds))
        else:
            print("clock face frame time: no frames")
        await watch.close()
    finally:
        watch.stop()


asyncio.run(main())

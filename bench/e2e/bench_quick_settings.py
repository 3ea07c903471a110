#!/usr/bin/python3
"""The quick settings popup on the simulator program: release of a touch to the first frame that
shows a toggle's new state, median and worst over 30 taps of one toggle (do-not-disturb unless named).

    bench/e2e/bench_quick_settings.py build/run/simulator [dnd|screenwake|theater|aod]
"""
import asyncio
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from test_popups_quick_settings import (DND_TOGGLE, GOT_IT, QUICK_SETTINGS,  # noqa: E402
                                        SystemPopupsSimulator)

TAPS = 30
TOGGLES = {"dnd": DND_TOGGLE, "screenwake": (232, 172), "theater": (109, 244),
           "aod": (191, 244)}
TOGGLE = TOGGLES[sys.argv[2] if len(sys.argv) > 2 else "dnd"]


def toggle_pixels(frame):
    """The toggle's face: its pixels change when its state does."""
    x0, y0, x1, y1 = TOGGLE[0] - 24, TOGGLE[1] - 24, TOGGLE[0] + 24, TOGGLE[1] + 24
    return b"".join(frame[(y * 300 + x0) * 4:(y * 300 + x1) * 4] for y in range(y0, y1))


async def tap(control, point):
    for state in ("down", "up"):
        await control.call("input.touch", {"state": state,
                                           "location": {"x": point[0], "y": point[1]}})


async def settled(control, quiet=0.5):
    """The newest frame once none has come for a while."""
    while True:
        count = len(control.frames)
        await control.idle_for(quiet)
        if len(control.frames) == count and control.frames:
            return control.frames[-1][1]


async def measure(gui):
    control = await gui.start()
    await control.until(lambda: control.frames, 20)
    # The screen stays on through the taps: the longest display delay.
    gui.console("settings set backlight_delay 96 234")
    gui.console("popup show %d" % QUICK_SETTINGS)
    await settled(control, 1.0)
    await tap(control, GOT_IT)
    await settled(control)
    # The first turn-on explains do-not-disturb once; that explanation is dismissed first.
    await tap(control, DND_TOGGLE)
    await settled(control, 1.0)
    await tap(control, GOT_IT)
    latencies = []
    for _ in range(TAPS):
        before = toggle_pixels(await settled(control))
        seen = len(control.frames)
        # The toggle acts on the finger's release: the time runs from the release on.
        await control.call("input.touch", {"state": "down",
                                           "location": {"x": TOGGLE[0], "y": TOGGLE[1]}})
        sent = time.monotonic()
        await control.call("input.touch", {"state": "up",
                                           "location": {"x": TOGGLE[0], "y": TOGGLE[1]}})
        # The new state is what the toggle shows once the screen has settled; its time is that
        # of the first frame that already showed it (a press highlight alone does not count).
        after = toggle_pixels(await settled(control))
        if after == before:
            raise AssertionError("the toggle did not change")
        shown = [at for at, frame in control.frames[seen:] if toggle_pixels(frame) == after]
        latencies.append((shown[0] - sent) * 1000)
    await gui.close()
    return latencies


def main():
    gui = SystemPopupsSimulator()
    try:
        latencies = asyncio.run(measure(gui))
    finally:
        gui.stop()
        shutil.rmtree(gui.folder, ignore_errors=True)
    print("quick settings toggle, touch to frame over %d taps: median %.1f ms, worst %.1f ms" %
          (len(latencies), statistics.median(latencies), max(latencies)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A seconds clock face over a while (120 s by default): the median interval between its ticks
as the face sees them (Date.now() in each tick), how late the ticks come after their second,
and how many seconds got no tick at all.

    bench/e2e/bench_clockface.py build/run/simulator [seconds]
"""
import asyncio
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from switcher_support import Watch, app_bundle  # noqa: E402

seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 120
UUID = "c10c0000-1111-4222-8333-444455556677"
FACE = b"""
var clock = require("clock");
console.log("bench: face ready");
clock.granularity = "seconds";
clock.ontick = function (e) { console.log("bench: tick " + e.date.getTime() + " " + Date.now()); };
"""
TICK = re.compile(rb"bench: tick (\d+) (\d+)\r\n")


async def main():
    watch = Watch()
    try:
        await watch.open(bridge=True)
        await watch.install(app_bundle(UUID, "BenchFace", app_type="clockface", script=FACE))
        await watch.log(r"bench: face ready", 60)
        # The screen goes dark after its delay and a dark face stops ticking: the longest delay,
        # and a press of the screen's corner well inside each delay, keep it on.
        watch.console("settings set backlight_delay 96 234")
        start = len(watch.sim.stdout())
        end = time.monotonic() + seconds
        woken = time.monotonic()
        while time.monotonic() < end:
            if time.monotonic() - woken > 20:
                await watch.touch("down", 5, 5)
                await watch.touch("up", 5, 5)
                woken = time.monotonic()
            await asyncio.sleep(1)
        ticks = [(int(a), int(b)) for a, b in TICK.findall(watch.sim.stdout()[start:])]
    finally:
        await watch.close()
        watch.stop()
    # The first tick may be the one forced at start; the timer's own follow.
    ticks = ticks[1:]
    named = [a // 1000 for a, _ in ticks]
    arrived = [b for _, b in ticks]
    intervals = [b - a for a, b in zip(arrived, arrived[1:])]
    skipped = sum(b - a - 1 for a, b in zip(named, named[1:]) if b - a > 1)
    repeated = sum(1 for a, b in zip(named, named[1:]) if b <= a)
    lags = [b - a for a, b in ticks]
    print("ticks: %d over %d s (seconds %d to %d)" % (len(ticks), seconds, named[0], named[-1]))
    print("median interval between ticks: %.1f ms (min %d, max %d)" %
          (statistics.median(intervals), min(intervals), max(intervals)))
    print("skipped seconds: %d; repeated seconds: %d" % (skipped, repeated))
    print("tick after its second: median %.1f ms, max %d ms" % (statistics.median(lags), max(lags)))


asyncio.run(main())

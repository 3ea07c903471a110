#!/usr/bin/python3
"""Frames the control client is sent while screens stand still or animate: for the idle clock
face, the run-detection offer, the battery popup, the music popup's first-use explanation over a
playing track and the goal celebrations (fireworks and rainbow), the frames sent in the seconds
after the screen was asked for (10 s by default), how many of them were the same as the frame
before them, and the share of a core the simulator used meanwhile. Each screen runs on a fresh
simulator.

    bench/e2e/bench_frames.py build/run/simulator [seconds]
"""
import asyncio
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from switcher_support import Watch  # noqa: E402

seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
TRACK = {"title": "Blue Hour", "artist": "The Quiet Coast", "duration": 100, "position": 1000,
         "playing": True, "headset": True}
CONFIRM_BUTTON = (150, 258)
CELEBRATION = re.compile(rb"popup_celebrate_(\w+)\.gui")
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def identical(frames, before):
    count = 0
    previous = before
    for _, frame in frames:
        if previous is not None and frame == previous:
            count += 1
        previous = frame
    return count


async def idle(watch):
    pass


async def run_detection(watch):
    watch.console("popup show 14")


async def battery(watch):
    watch.console("popup show 11")


async def music_first_use(watch):
    # The track brings the music popup up; the headset's confirmation goes first.
    await watch.call("music.update", TRACK)
    await watch.log(r'"Music" did a load action')
    await watch.touch("down", *CONFIRM_BUTTON)
    await watch.touch("up", *CONFIRM_BUTTON)


async def celebration(watch):
    watch.console("popup msg 19")


async def measure(name, action):
    """Runs the screen on a fresh simulator: (frames, identical, CPU share, what it showed)."""
    watch = Watch()
    try:
        await watch.open()
        await watch.settled_frame()
        output = len(watch.sim.stdout())
        start = len(watch.frames)
        before = watch.frames[-1][1] if watch.frames else None
        cpu = cpu_seconds(watch.sim.process.pid)
        began = time.monotonic()
        await action(watch)
        await asyncio.sleep(max(0.0, seconds - (time.monotonic() - began)))
        used = cpu_seconds(watch.sim.process.pid) - cpu
        frames = watch.frames[start:]
        shown = CELEBRATION.search(watch.sim.stdout()[output:])
        kind = shown.group(1).decode() if shown else ""
        return len(frames), identical(frames, before), used / seconds, kind
    finally:
        await watch.close()
        watch.stop()


async def main():
    rows = []
    for name, action in (("idle clock face", idle), ("run-detection offer (popup show 14)",
                                                     run_detection),
                         ("battery popup (popup show 11)", battery),
                         ("music first use over a playing track", music_first_use)):
        rows.append((name,) + (await measure(name, action))[:3])
    # The celebration's view is picked at random: goals are celebrated until both were measured.
    kinds = {}
    for attempt in range(12):
        frames, same, cpu, kind = await measure("goal celebration", celebration)
        kinds.setdefault(kind, (frames, same, cpu))
        if {"fireworks", "rainbow"} <= set(kinds):
            break
    for kind in sorted(kinds):
        rows.append(("goal celebration, %s (popup msg 19)" % kind,) + kinds[kind])
    print("%-42s %16s %12s %14s" % ("screen", "frames in %g s" % seconds, "identical",
                                     "CPU (a core)"))
    for name, frames, same, cpu in rows:
        print("%-42s %16d %12d %13.1f%%" % (name, frames, same, 100 * cpu))


asyncio.run(main())

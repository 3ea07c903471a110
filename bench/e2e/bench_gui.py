#!/usr/bin/python3
"""The GUI core on the simulator program with its native test app (tests/gui): launch to first
frame, touch to frame (median and worst of 50), and the program's CPU use with nothing changing
on screen and while the app animates.

    bench/e2e/bench_gui.py build/tests/gui/gui_test_simulator [seconds]
"""
import asyncio
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from gui_support import APP_REF, GuiSimulator  # noqa: E402

seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


async def cores_over(gui, control, span):
    pid = gui.sim.process.pid
    before, started = cpu_seconds(pid), time.monotonic()
    control.frames.clear()
    await control.idle_for(span)
    elapsed = time.monotonic() - started
    return (cpu_seconds(pid) - before) / elapsed, len(control.frames) / elapsed


async def measure(gui):
    control = await gui.start()
    await control.idle_for(0.5)
    control.frames.clear()
    sent = time.monotonic()
    await control.call("app.start", {"app": APP_REF})
    await control.until(lambda: control.frames)
    launch_ms = (control.frames[0][0] - sent) * 1000
    await control.idle_for(1.0)

    idle_cores, idle_fps = await cores_over(gui, control, seconds)

    # Each sample is a fresh down (the app changes colour on every down); the release before it
    # draws nothing.
    latencies = []
    for _ in range(50):
        await control.call("input.touch", {"state": "up", "location": {"x": 150, "y": 150}})
        await control.idle_for(0.05)
        control.frames.clear()
        sent = time.monotonic()
        await control.call("input.touch", {"state": "down", "location": {"x": 150, "y": 150}})
        await control.until(lambda: control.frames)
        latencies.append((control.frames[0][0] - sent) * 1000)

    # A touch in the top-right corner starts the app's animation of a frame per 16 ms.
    await control.call("input.touch", {"state": "up", "location": {"x": 150, "y": 150}})
    await control.call("input.touch", {"state": "down", "location": {"x": 295, "y": 5}})
    await control.idle_for(0.5)
    busy_cores, busy_fps = await cores_over(gui, control, seconds)
    await gui.close()
    return launch_ms, idle_cores, idle_fps, latencies, busy_cores, busy_fps


def main():
    gui = GuiSimulator()
    try:
        launch_ms, idle_cores, idle_fps, latencies, busy_cores, busy_fps = asyncio.run(
            measure(gui))
    finally:
        gui.stop()
    print("launch to first frame: %.1f ms" % launch_ms)
    print("idle: %.3f cores, %.2f frames/s" % (idle_cores, idle_fps))
    print("touch to frame over %d touches: median %.1f ms, worst %.1f ms" % (
        len(latencies), statistics.median(latencies), max(latencies)))
    print("animating: %.3f cores, %.1f frames/s" % (busy_cores, busy_fps))


if __name__ == "__main__":
    main()

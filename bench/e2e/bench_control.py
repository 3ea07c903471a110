#!/usr/bin/python3
"""Frames per second that a control client receives over 10 s with nothing animating, and the
latency from an "input.touch" request to the next frame.

    bench/e2e/bench_control.py build/run/simulator [seconds]
"""
import asyncio
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from control_client import Client, request  # noqa: E402
from simulator_process import Simulator, free_port  # noqa: E402

seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0


async def measure(port):
    client = await Client.connect(port)
    await client.call(request("initialize", {}, 1))
    await client.next_frame()
    frames, started = 0, time.perf_counter()
    while time.perf_counter() - started < seconds:
        await client.next_frame()
        frames += 1
    fps = frames / (time.perf_counter() - started)
    latencies = []
    for i in range(50):
        sent = time.perf_counter()
        await client.socket.send(request("input.touch", {"state": "down" if i % 2 == 0 else "up",
                                                         "location": {"x": 150, "y": 150}}))
        await client.next_frame()
        latencies.append((time.perf_counter() - sent) * 1000)
    await client.close()
    return fps, latencies


port = free_port()
sim = Simulator("--simulator-control-port", str(port))
try:
    if not sim.wait_for_output(b"Simulator control server starting"):
        sys.exit("start-up did not finish")
    fps, latencies = asyncio.run(measure(port))
    print("frames: %.1f per second over %.0f s" % (fps, seconds))
    print("input.touch to next frame: median %.1f ms, max %.1f ms over %d touches"
          % (statistics.median(latencies), max(latencies), len(latencies)))
finally:
    sim.stop()

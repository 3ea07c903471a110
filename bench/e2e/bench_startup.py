#!/usr/bin/python3
"""Time from exec to the end of the simulator's start-up (every init bit set: the control server's
line follows the init wait at once), over several runs in fresh folders.

    bench/e2e/bench_startup.py build/run/simulator [runs]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from simulator_process import Simulator, free_port  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
times = []
for _ in range(runs):
    started = time.perf_counter()
    sim = Simulator("--simulator-control-port", str(free_port()))
    if not sim.wait_for_output(b"Simulator control server starting"):
        sys.exit("start-up did not finish: " + sim.stderr().decode(errors="replace")[-500:])
    times.append((time.perf_counter() - started) * 1000)
    sim.stop()
print("start-up: median %.1f ms, min %.1f ms, max %.1f ms over %d runs"
      % (statistics.median(times), min(times), max(times), runs))

#!/usr/bin/python3
"""Accelerometer batches at the highest rate an app may ask for (100 Hz, batches of 14, the
most the sensor hub hands out at once): the readings per second that reach the script and the
simulator's CPU time per batch delivered.

    bench/e2e/bench_sensors.py build/run/simulator [batches]
"""
import asyncio
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import unittest  # noqa: E402
from control_client import request  # noqa: E402
from test_install import UUID, Session  # noqa: E402
from test_jsapp import app_bundle  # noqa: E402

batches = int(sys.argv[2]) if len(sys.argv) > 2 else 200
BATCH = 14
# The first samples after a start settle the sensor and are dropped by the port.
SETTLE = 14

SCRIPT = b"""var a = new (require("accelerometer").Accelerometer)({ frequency: 100, batch: %d });
var samples = 0, batches = 0;
a.onreading = function () {
  samples += a.readings.x.length; batches++;
  if (batches %% 50 === 0) console.log("bench: batches " + batches + " samples " + samples);
};
a.start();
console.log("bench: started");
""" % BATCH


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


async def push(session, readings):
    """All readings, one a call (a call answers one status for all of its readings); a full hub
    is asked again once the app has read."""
    sent = 0
    while sent < len(readings):
        chunk = readings[sent:sent + 1]
        answer = await session.control.call(request(
            "sensor.update", {"sensor": "accelerometer", "readings": chunk}))
        if "result" in answer:
            sent += len(chunk)
        else:
            await asyncio.sleep(0.001)


async def main():
    case = unittest.TestCase()
    session = Session(case)
    try:
        await session.open()
        answer = await session.install(app_bundle({"app/index.js": SCRIPT},
                                                  extra={"apiVersion": "3.0.0"}))
        assert "result" in answer, answer
        await session.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        assert session.sim.wait_for_output(b"bench: started", 20)
        await push(session, [{"timestamp": t, "x": 1, "y": 2, "z": 3} for t in range(SETTLE)])
        readings = [{"timestamp": 1000 + t, "x": (t % 50) / 10.0, "y": 0.5, "z": -9.81}
                    for t in range(batches * BATCH)]
        pid = session.sim.process.pid
        cpu_before = cpu_seconds(pid)
        started = time.perf_counter()
        await push(session, readings)
        want = b"bench: batches %d " % (batches - batches % 50)
        assert session.sim.wait_for_output(want, 120), session.sim.stdout()[-2000:]
        elapsed = time.perf_counter() - started
        cpu = cpu_seconds(pid) - cpu_before
        counts = re.findall(rb"bench: batches (\d+) samples (\d+)", session.sim.stdout())
        delivered = int(counts[-1][1])
        print("accelerometer at 100 Hz, batches of %d: %d batches, %d readings in %.2f s" %
              (BATCH, int(counts[-1][0]), delivered, elapsed))
        print("readings per second delivered to the script: %.0f" % (delivered / elapsed))
        print("simulator CPU time per batch (control, hub, app host and script): %.3f ms" %
              (cpu * 1000 / int(counts[-1][0])))
    finally:
        session.sim.stop()


asyncio.run(main())

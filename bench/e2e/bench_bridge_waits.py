#!/usr/bin/python3
"""What the developer bridge host waits for while the simulator is busy: the longest wait for a
"ping" answer, and the longest silence of the bridge (no message at all while pings go out every
10 ms), during the upgrade of a running app that takes 10 s to end; and the time to the answer
of a screenshot while the display is off. Each as the worst (pings) or the median (screenshots)
of the runs.

    bench/e2e/bench_bridge_waits.py build/run/simulator [runs]
"""
import asyncio
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from control_client import request  # noqa: E402
from test_install import UUID, Session  # noqa: E402
from test_jsapp import app_bundle  # noqa: E402
from test_jsapp_files import SLOW_TO_END  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
PING_EVERY = 0.01


class Checks:
    """What the install session's checks report to."""

    def assertEqual(self, first, second, message=None):
        if first != second:
            raise RuntimeError(message or (first, second))

    def assertIn(self, member, container, message=None):
        if member not in container:
            raise RuntimeError(message or (member, container))


async def upgrade_waits(s, build_id):
    """The longest ping wait and the longest silence, in seconds, while the upgrade runs."""
    stream = await s.begin()
    await s.write(stream, app_bundle({"app/index.js": SLOW_TO_END}, build_id=build_id))
    ws = s.bridge.ws
    await ws.send(json.dumps({"jsonrpc": "2.0", "id": 99, "method": "app.install.stream.finalize",
                              "params": {"stream": stream}}))
    sent, done = {}, asyncio.Event()

    async def pings():
        number = 1000
        while not done.is_set():
            sent[number] = time.monotonic()
            await ws.send(json.dumps({"jsonrpc": "2.0", "id": number, "method": "ping"}))
            number += 1
            await asyncio.sleep(PING_EVERY)
    pinger = asyncio.ensure_future(pings())
    longest_ping, longest_silence, last = 0.0, 0.0, time.monotonic()
    started = last
    while True:
        message = json.loads(await asyncio.wait_for(ws.recv(), 120))
        now = time.monotonic()
        longest_silence = max(longest_silence, now - last)
        last = now
        if message.get("id") == 99:
            break
        if message.get("id") in sent:
            longest_ping = max(longest_ping, now - sent.pop(message["id"]))
    done.set()
    await pinger
    if "result" not in message:
        raise RuntimeError(message)
    return longest_ping, longest_silence, now - started


async def measure(s):
    await s.open()
    if "result" not in await s.install(app_bundle({"app/index.js": SLOW_TO_END})):
        raise RuntimeError("the app did not install")
    upgrades = []
    for run in range(runs):
        launched = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        if "result" not in launched:
            raise RuntimeError(launched)
        runs_before = s.sim.stdout().count(b"> slow ready")
        while s.sim.stdout().count(b"> slow ready") <= runs_before:
            await asyncio.sleep(0.05)
        upgrades.append(await upgrade_waits(s, run + 2))

    await s.control.call(request("display.update", {"on": False}, 3))
    while True:
        message = json.loads(await s.control.client.next_text(60))
        if message.get("method") == "display.status" and not message["params"]["on"]:
            break
    shots = []
    for stream in range(runs * 3):
        started = time.monotonic()
        answer = await s.bridge.call("app.screenshot.stream.capture",
                                     {"stream": stream, "imageFormat": "P6.sRGB"}, timeout=300)
        shots.append(time.monotonic() - started)
        if "error" not in answer:
            raise RuntimeError(answer)
    await s.control.client.close()
    await s.close()
    return upgrades, shots


session = Session(Checks())
try:
    upgrades, shots = asyncio.run(measure(session))
    for longest_ping, longest_silence, took in upgrades:
        print("upgrade of an app that takes 10 s to end: answered after %.2f s; longest ping "
              "wait %.1f ms, longest bridge silence %.1f ms (pings every %.0f ms)"
              % (took, longest_ping * 1000, longest_silence * 1000, PING_EVERY * 1000))
    print("screenshot while the display is off: median %.2f ms, max %.2f ms over %d requests"
          % (statistics.median(shots) * 1000, max(shots) * 1000, len(shots)))
finally:
    session.sim.stop()

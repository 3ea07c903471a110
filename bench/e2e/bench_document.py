#!/usr/bin/python3
"""The document API under load: an app that moves 100 rects on every animation frame, its
frames per second as the control channel receives them, and the time from "input.touch" to the
first frame that shows what the touch handler changed (median and worst of 50 touches, with the
animation stopped so that each frame is one the touch caused).

    bench/e2e/bench_document.py build/run/simulator [seconds]
"""
import asyncio
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import unittest  # noqa: E402
from control_client import request  # noqa: E402
from test_install import UUID, Session  # noqa: E402
from test_jsapp_document import app_bundle, pixel  # noqa: E402

seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
TOUCHES = 50
FLAG = (285, 285)

CELLS = "".join("<rect class='c' x='%d' y='%d' width='20' height='20' fill='#FFFFFF'/>"
                % ((i % 10) * 28, (i // 10) * 26) for i in range(100))
VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>" + CELLS +
        "<rect id='pad' x='0' y='262' width='200' height='38' fill='#0000FF'/>"
        "<rect id='stop' x='200' y='262' width='70' height='38' fill='#404040'/>"
        "<rect id='flag' x='275' y='275' width='25' height='25' fill='#FF0000'/></svg>")

SCRIPT = """
var document = require('document');
var cells = document.getElementsByClassName('c');
var flag = document.getElementById('flag');
var n = 0, running = true, on = false;
function step() {
    n++;
    for (var i = 0; i < cells.length; i++) cells[i].x = (i % 10) * 28 + (n % 8);
    if (running) requestAnimationFrame(step);
}
requestAnimationFrame(step);
document.getElementById('pad').onmousedown = function() {
    on = !on;
    flag.style.fill = on ? '#00FF00' : '#FF0000';
};
document.getElementById('stop').onclick = function() {
    running = false;
    console.log('bench: stopped after ' + n + ' frames');
};
console.log('bench: ready ' + cells.length);
"""


def green(frame):
    r, g, b = pixel(frame, *FLAG)
    return g > 200 and r < 50 and b < 50


async def touch(session, state, x, y):
    await session.control.client.socket.send(request("input.touch", {
        "state": state, "location": {"x": x, "y": y}}))


async def frames_for(session, duration):
    """Frames that arrive in the duration (answers and notifications are skipped)."""
    loop = asyncio.get_running_loop()
    deadline = loop.time() + duration
    count = 0
    while True:
        left = deadline - loop.time()
        if left <= 0:
            return count
        try:
            message = await asyncio.wait_for(session.control.client.socket.recv(), left)
        except asyncio.TimeoutError:
            return count
        if isinstance(message, bytes):
            count += 1


async def until_frame(session, predicate, timeout=5.0):
    loop = asyncio.get_running_loop()
    deadline = loop.time() + timeout
    while True:
        message = await asyncio.wait_for(session.control.client.socket.recv(),
                                         max(0.01, deadline - loop.time()))
        if isinstance(message, bytes) and predicate(message):
            return


async def main():
    case = unittest.TestCase()
    session = Session(case)
    try:
        await session.open()
        answer = await session.install(app_bundle(SCRIPT, {"index.gui": VIEW}))
        assert "result" in answer, answer
        await session.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        assert session.sim.wait_for_output(b"bench: ready 100", 30)
        await frames_for(session, 1.0)  # the launch's own frames settle
        count = await frames_for(session, seconds)
        print("animation: 100 rects moved per frame, %.1f frames/s over %.1f s"
              % (count / seconds, seconds))
        await touch(session, "down", 235, 280)
        await touch(session, "up", 235, 280)
        assert session.sim.wait_for_output(b"bench: stopped after", 10)
        stopped = re.search(rb"bench: stopped after (\d+) frames", session.sim.stdout())
        print("animation frames the app ran: %s" % stopped.group(1).decode())
        await frames_for(session, 0.5)
        latencies = []
        state = False
        for _ in range(TOUCHES):
            state = not state
            started = time.perf_counter()
            await touch(session, "down", 100, 280)
            await until_frame(session, (lambda f: green(f)) if state else
                              (lambda f: not green(f)))
            latencies.append((time.perf_counter() - started) * 1000)
            await touch(session, "up", 100, 280)
            await frames_for(session, 0.05)
        print("input.touch to the frame showing the handler's change: median %.1f ms, worst "
              "%.1f ms (%d touches)" % (statistics.median(latencies), max(latencies), TOUCHES))
    except Exception:
        sys.stderr.write(session.sim.stdout().decode(errors="replace")[-1500:])
        raise
    finally:
        await session.close()


asyncio.run(main())

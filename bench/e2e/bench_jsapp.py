#!/usr/bin/python3
"""Launching a 50 KB JavaScript app: the time from "app.launchComponent" to the first frame that
shows its view and to the end of its main script, cold (no script cache: the snapshot is made)
and warm (the cache is loaded), and the host's own "total time" of the script load in both
cases. After each launch the back button ends the app, so each launch starts from the clock.

    bench/e2e/bench_jsapp.py build/run/simulator [runs]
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
from test_install import UUID, Session, bundle  # noqa: E402
from test_jsapp import app_bundle, zipfile_members  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
DONE = b"bench: main done"
# The app's view: a green band at the top, which nothing else on the watch shows.
VIEW = (b"<svg id='main' width='300' height='300' viewport-fill='black'>"
        b"<rect x='0' y='0' width='300' height='100' fill='#00FF00'/></svg>")


def shows_app(frame):
    at = (50 * 300 + 150) * 4
    return sorted(frame[at:at + 4]) == [0, 0, 255, 255]


async def frame_until(session, predicate, timeout=30.0):
    """Reads frames until one meets the predicate; the time it arrived."""
    loop = asyncio.get_running_loop()
    deadline = loop.time() + timeout
    while True:
        frame = await session.control.client.next_frame(max(0.1, deadline - loop.time()))
        if predicate(frame):
            return time.perf_counter()


async def end_app(session):
    """Holds and releases back: with one view the app exits and the clock shows again."""
    for pressed in (True, False):
        await session.control.call(request("input.button", {"button": "back", "pressed": pressed}))
        await asyncio.sleep(0.2)
    await frame_until(session, lambda frame: not shows_app(frame))


def source():
    """About 50 KB of functions, objects and strings, ending with one console line."""
    parts = []
    index = 0
    while sum(map(len, parts)) < 50 * 1024:
        parts.append("function f%d(a, b) { var s = 'text %d'; if (a > b) { return a - b + s.length; }"
                     " return { x: a, y: b, label: s + %d }; }\n" % (index, index, index))
        index += 1
    parts.append("var total = 0; for (var i = 0; i < 50; i++) total += f%d(i, 3).x || 0;\n"
                 % (index - 1))
    parts.append("console.log('bench: main done');\n")
    return "".join(parts).encode()


async def launch(session, cold):
    cache = os.path.join(session.sim.folder, "apps", "1", "assets", "cache", "index.js.snapshot")
    if cold and os.path.exists(cache):
        os.remove(cache)
    before = len(session.sim.stdout())
    started = time.perf_counter()
    await session.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})

    async def script_done():
        # Watched beside the frames, so that neither wait delays the other's time.
        while session.sim.stdout().count(DONE, before) == 0:
            await asyncio.sleep(0.001)
        return time.perf_counter()

    frame_at, done_at = await asyncio.gather(frame_until(session, shows_app), script_done())
    first_frame = (frame_at - started) * 1000
    elapsed = (done_at - started) * 1000
    tail = b""
    while b"Snapshot loaded and executed" not in tail:
        await asyncio.sleep(0.005)
        tail = session.sim.stdout()[before:]
    total = int(re.search(rb"Snapshot loaded and executed \(total time: (\d+) ms\)", tail).group(1))
    await end_app(session)
    return first_frame, elapsed, total


async def main():
    case = unittest.TestCase()
    session = Session(case)
    try:
        await session.open()
        data = source()
        app = bundle([(name, VIEW if name == "resources/index.gui" else content)
                      for name, content in zipfile_members(app_bundle({"app/index.js": data}))])
        answer = await session.install(app)
        assert "result" in answer, answer
        results = {"cold": [], "warm": []}
        for _ in range(runs):
            for kind in ("cold", "warm"):
                results[kind].append(await launch(session, kind == "cold"))
        print("script %d bytes, %d runs" % (len(data), runs))
        for kind, values in results.items():
            print("%s: launch to first frame %.1f ms, to main script done %.1f ms, script load"
                  " %d ms (medians)" % (kind, statistics.median(v[0] for v in values),
                                        statistics.median(v[1] for v in values),
                                        statistics.median(v[2] for v in values)))
    except Exception:
        sys.stderr.write(session.sim.stdout().decode(errors="replace")[-1500:])
        sys.stderr.write(session.sim.stderr().decode(errors="replace")[-1500:])
        raise
    finally:
        await session.close()


asyncio.run(main())

#!/usr/bin/python3
"""The simulator's resident memory after 10, 50 and 100 launches of a one-line JavaScript app,
each launched over the developer bridge and ended with the control channel's "app.stop" before
the next one.

    bench/e2e/bench_launch_memory.py build/run/simulator [launches]
"""
import asyncio
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from test_install import Session  # noqa: E402
from test_jsapp import app_bundle  # noqa: E402
from test_jsapp_launches import TINY, JsAppLaunches, resident_mb  # noqa: E402

launches = int(sys.argv[2]) if len(sys.argv) > 2 else 100
MARKS = (1, 10, 50, 100)


async def main():
    case = JsAppLaunches()
    session = Session(case)
    try:
        await session.open()
        answer = await session.install(app_bundle({"app/index.js": TINY}))
        assert "result" in answer, answer
        sizes = {}
        for n in range(1, launches + 1):
            await case.launch_and_end(session)
            if n in MARKS or n == launches:
                sizes[n] = resident_mb(session.sim.process.pid)
                print("after %3d launches: RSS %.1f MB" % (n, sizes[n]), flush=True)
        if 10 in sizes and launches in sizes and launches > 10:
            print("growth from launch 10 to %d: %.1f MB (%.3f MB per launch)" % (
                launches, sizes[launches] - sizes[10],
                (sizes[launches] - sizes[10]) / (launches - 10)))
    except Exception:
        sys.stderr.write(session.sim.stdout().decode(errors="replace")[-1500:])
        raise
    finally:
        await session.close()


asyncio.run(main())

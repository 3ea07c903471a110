#!/usr/bin/python3
"""SHA-256 of 1 MB from a JavaScript app, measured by the app's own clock: an app's engine heap
is 256 KB, so the megabyte goes through subtle.digest as 16 buffers of 64 KB, each digest
awaited before the next; one run is the time for all 16.

    bench/e2e/bench_crypto.py build/run/simulator [runs]
"""
import asyncio
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import unittest  # noqa: E402
from test_install import UUID, Session  # noqa: E402
from test_jsapp import app_bundle  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10

APP = b"""var s = require("crypto").subtle, runs = %d, n = 0, chunk = new Uint8Array(65536);
for (var i = 0; i < chunk.length; i++) chunk[i] = i & 255;
function run() {
  var t0 = Date.now(), left = 16;
  function next() {
    chunk[0] = left;
    s.digest("SHA-256", chunk.buffer).then(function (d) {
      if (--left > 0) return next();
      console.log("bench: megabyte " + (Date.now() - t0) + " bytes " + d.byteLength);
      if (++n < runs) run(); else console.log("bench: done");
    });
  }
  next();
}
run();
""" % runs


async def main():
    case = unittest.TestCase()
    session = Session(case)
    try:
        await session.open()
        answer = await session.install(app_bundle({"app/index.js": APP},
                                                  extra={"apiVersion": "6.0.0"}))
        assert "result" in answer, answer
        await session.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        loop = asyncio.get_running_loop()
        deadline = loop.time() + 120
        while b"bench: done" not in session.sim.stdout():
            assert loop.time() < deadline, "the app did not finish"
            await asyncio.sleep(0.01)
        found = [int(t) for t in re.findall(rb"bench: megabyte (\d+) bytes 32",
                                            session.sim.stdout())]
        print("SHA-256 of 1 MB (16 x 64 KB) from a script, %d runs: %.1f ms (median, min %d, "
              "max %d)" % (len(found), statistics.median(found), min(found), max(found)))
    except Exception:
        sys.stderr.write(session.sim.stdout().decode(errors="replace")[-1500:])
        raise
    finally:
        await session.close()


asyncio.run(main())

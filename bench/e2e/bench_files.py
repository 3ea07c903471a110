#!/usr/bin/python3
"""Writing and reading a 64 KB file from an app's script with the "fs" module: writeFileSync of
an ArrayBuffer and readFileSync back, each repeated, timed around the bridge's evaluation of
the script call (wall clock) and inside the script (Date.now).

    bench/e2e/bench_files.py build/run/simulator [rounds]
"""
import asyncio
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import unittest  # noqa: E402
from test_install import UUID, Session  # noqa: E402
from test_jsapp import app_bundle  # noqa: E402

rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
SIZE = 64 * 1024
REPEAT = 20

SCRIPT = b"""var fs = require("fs");
var data = new Uint8Array(%d);
for (var i = 0; i < data.length; i++) data[i] = i & 255;
function writes(n) {
  var t = Date.now();
  for (var i = 0; i < n; i++) fs.writeFileSync("bench.bin", data.buffer);
  return Date.now() - t;
}
function reads(n) {
  var t = Date.now(), total = 0;
  for (var i = 0; i < n; i++) total += fs.readFileSync("bench.bin").byteLength;
  if (total !== n * data.length) throw new Error("short read " + total);
  return Date.now() - t;
}
console.log("bench: files ready");
""" % SIZE


async def timed(session, cmd):
    started = time.perf_counter()
    answer = await session.bridge.call("app.debug.evalToString", {"cmd": cmd})
    elapsed = (time.perf_counter() - started) * 1000
    assert answer.get("result", {}).get("success"), answer
    return elapsed, float(answer["result"]["value"])


async def main():
    case = unittest.TestCase()
    session = Session(case)
    try:
        await session.open()
        answer = await session.install(app_bundle({"app/index.js": SCRIPT}))
        assert "result" in answer, answer
        await session.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        assert session.sim.wait_for_output(b"bench: files ready", 30)
        results = {"write": [], "read": []}
        for _ in range(rounds):
            results["write"].append(await timed(session, "writes(%d)" % REPEAT))
            results["read"].append(await timed(session, "reads(%d)" % REPEAT))
        print("%d KB file, %d rounds of %d operations" % (SIZE // 1024, rounds, REPEAT))
        for kind, values in results.items():
            wall = statistics.median(v[0] for v in values) / REPEAT
            script = statistics.median(v[1] for v in values) / REPEAT
            print("%s: %.3f ms per 64 KB (wall, median), %.3f ms in the script, %.1f MB/s"
                  % (kind, wall, script, SIZE / 1e6 / (wall / 1000)))
    except Exception:
        sys.stderr.write(session.sim.stdout().decode(errors="replace")[-1500:])
        sys.stderr.write(session.sim.stderr().decode(errors="replace")[-1500:])
        raise
    finally:
        await session.close()


asyncio.run(main())

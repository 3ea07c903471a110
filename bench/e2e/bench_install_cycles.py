#!/usr/bin/python3
"""The simulator's resident memory over many sideloads, on a watch with the build's Resources (the
switcher's views loaded, as a developer runs it): install + uninstall cycles of a small bundle
(over the developer bridge, then the control channel's "app.uninstall"), then upgrades of one
installed app, each a new build. For each series it prints the resident memory after the first
50 and at its end, and the growth per cycle in between (from samples taken every ten cycles):
what a cycle keeps.

    bench/e2e/bench_install_cycles.py build/run/simulator [cycles] [upgrades] [bundle bytes]

Defaults: 1000 cycles, 500 upgrades, a bundle of about 1 KB.
"""
import asyncio
import io
import json
import os
import statistics
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from switcher_support import Watch  # noqa: E402
from test_jsapp_launches import resident_mb  # noqa: E402

cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
upgrades = int(sys.argv[3]) if len(sys.argv) > 3 else 500
size = int(sys.argv[4]) if len(sys.argv) > 4 else 1024
UUID = "5f0e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"
# The series' first cycles fill caches and pools the process keeps: they are not counted.
WARM_UP = 50
SAMPLE_EVERY = 10


def make_bundle(build_id):
    """A manifest and incompressible assets of about the given size, stored."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("manifest.json", json.dumps({"name": "Bench", "uuid": UUID,
                                                      "buildId": str(build_id)}))
        archive.writestr("assets/blob.bin", os.urandom(max(1, size - 256)))
    return data.getvalue()


def installed(answer):
    if "result" not in answer:
        raise RuntimeError(answer)


async def series(watch, count, one):
    """Runs count cycles, sampling the RSS (kB) every few cycles after the warm-up: the samples,
    as (cycle, kB), and the seconds taken."""
    started = time.monotonic()
    samples = []
    for n in range(1, count + 1):
        await one(n)
        if n >= WARM_UP and (n - WARM_UP) % SAMPLE_EVERY == 0 or n == count:
            samples.append((n, resident_mb(watch.sim.process.pid) * 1024))
    return samples, time.monotonic() - started


def report(name, figures):
    """The growth per cycle compares the lowest samples of the first and the last tenth: the
    frames waiting to go to the control client (each a block of 360 kB mapped while it waits)
    only ever add to a sample, which a difference of two single samples would count as
    growth."""
    samples, seconds = figures
    tenth = max(1, len(samples) // 10)
    first, last = samples[:tenth], samples[-tenth:]
    start, end = min(first, key=lambda s: s[1]), min(last, key=lambda s: s[1])
    print("%s: RSS %.0f kB after %d, %.0f kB after %d (the lowest of %d samples each; highest "
          "sample %.0f kB): %+.3f kB per cycle (%.0f s)"
          % (name, start[1], start[0], end[1], end[0], tenth, max(kb for _, kb in samples),
             (end[1] - start[1]) / (end[0] - start[0]), seconds), flush=True)


async def main():
    watch = Watch()
    try:
        await watch.open(bridge=True)
        data = make_bundle(1)

        async def install_and_uninstall(_):
            await watch.install(data)
            answer = await watch.call("app.uninstall",
                                      {"app": {"uuid": UUID, "buildID": "%016X" % 1}})
            if "result" not in answer:
                raise RuntimeError(answer)
            # The frames of the grid's changes are not kept.
            watch.frames.clear()
            watch.notifications.clear()
        report("install + uninstall", await series(watch, cycles, install_and_uninstall))

        await watch.install(make_bundle(1))

        async def upgrade(n):
            await watch.install(make_bundle(n + 1))
            watch.frames.clear()
            watch.notifications.clear()
        report("upgrade", await series(watch, upgrades, upgrade))
    except Exception:
        sys.stderr.write(watch.output()[-1500:])
        raise
    finally:
        await watch.close()
        watch.stop()


assert cycles > WARM_UP and upgrades > WARM_UP
asyncio.run(main())

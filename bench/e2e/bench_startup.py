#!/usr/bin/python3
"""Start-up and idle, side by side in one run: exec to the control server listening and to the
first frame that shows the clock face (a control client connects as soon as the server listens;
the black frames of a screen not drawn yet do not count), with the GL driver's shader disk cache
warm and cold (a fresh cache folder per run: a first start on a new machine); then the CPU share
of the idle clock face with the display on and off, and how often the program's threads wake
meanwhile.

    bench/e2e/bench_startup.py build/run/simulator [runs] [idle seconds]
"""
import asyncio
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import websockets  # noqa: E402

from control_client import request  # noqa: E402
from gui_support import copy_run_resources, keep_the_screen_on  # noqa: E402
from simulator_process import Simulator, free_port  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
idle_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
LISTENING = b"Simulator control server starting"
# A frame is 300 x 300 pixels of red, green, blue and an alpha of 255: an all-black one has a zero
# in every colour byte.
BLACK_FRAME_ZEROS = 300 * 300 * 3


def console(sim, line, timeout=30):
    start = len(sim.stdout())
    sim.process.stdin.write(line.encode() + b"\n")
    sim.process.stdin.flush()
    deadline = time.monotonic() + timeout
    while b"mfgtst $ " not in sim.stdout()[start:]:
        if time.monotonic() > deadline:
            raise AssertionError("no prompt after %r" % line)
        time.sleep(0.02)
    return sim.stdout()[start:].decode(errors="replace")


class Watch:
    """A simulator in a fresh folder holding the run folder's Resources, and a control client
    that connects as soon as the server listens."""

    def __init__(self, template, shader_cache):
        self.folder = tempfile.mkdtemp(prefix="ovsim-start-")
        shutil.copytree(template, os.path.join(self.folder, "Resources"))
        self.port = free_port()
        self.started = time.monotonic()
        self.sim = Simulator("--simulator-control-port", str(self.port), folder=self.folder,
                             env={"MESA_SHADER_CACHE_DIR": shader_cache})

    async def first_frame(self):
        """(exec to listening, exec to the first frame that shows something) in ms."""
        while LISTENING not in self.sim.stdout():
            if self.sim.process.poll() is not None or time.monotonic() - self.started > 60:
                raise AssertionError("no control server: %r" % self.sim.stderr()[-500:])
            await asyncio.sleep(0.001)
        listening = time.monotonic()
        self.socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None)
        await self.socket.send(request("initialize", {}, 1))
        while True:
            message = await asyncio.wait_for(self.socket.recv(), 60)
            if isinstance(message, bytes) and message.count(0) < BLACK_FRAME_ZEROS:
                break
        framed = time.monotonic()
        return (listening - self.started) * 1000, (framed - self.started) * 1000

    async def drain(self, seconds):
        """Reads (and drops) what the simulator sends for a while."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                await asyncio.wait_for(self.socket.recv(), end - time.monotonic())
            except asyncio.TimeoutError:
                break

    async def call(self, method, params):
        await self.socket.send(request(method, params, 2))
        while True:
            message = await asyncio.wait_for(self.socket.recv(), 60)
            if isinstance(message, str) and '"id":2' in message:
                return message

    async def close(self):
        await self.socket.close()
        self.sim.stop()


def cpu_and_wakes(pid):
    """CPU seconds of the program's threads and their context switches. The scheduler's
    per-thread nanoseconds, as the process's clock ticks are too coarse for a share this small."""
    seconds, switches = 0.0, 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as schedstat:
                seconds += int(schedstat.read().split()[0]) / 1e9
            with open("/proc/%d/task/%s/status" % (pid, tid)) as status:
                switches += sum(int(line.split()[1]) for line in status
                                if "ctxt_switches" in line)
        except OSError:
            pass  # a thread that ended meanwhile
    return seconds, switches


def main_thread_wakes(pid):
    with open("/proc/%d/task/%d/status" % (pid, pid)) as status:
        return sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)


async def idle_share(watch, seconds):
    """(share of a core, program wakes per second, main-thread wakes per second)."""
    pid = watch.sim.process.pid
    cpu, wakes = cpu_and_wakes(pid)
    main = main_thread_wakes(pid)
    started = time.monotonic()
    await watch.drain(seconds)
    elapsed = time.monotonic() - started
    cpu_after, wakes_after = cpu_and_wakes(pid)
    return ((cpu_after - cpu) / elapsed * 100, (wakes_after - wakes) / elapsed,
            (main_thread_wakes(pid) - main) / elapsed)


async def start_times(template, cache_for_run):
    times = []
    for run in range(runs):
        watch = Watch(template, cache_for_run(run))
        try:
            times.append(await watch.first_frame())
        finally:
            await watch.close()
            shutil.rmtree(watch.folder, ignore_errors=True)
    return times


async def idle(template, shader_cache):
    watch = Watch(template, shader_cache)
    try:
        await watch.first_frame()
        # The longest screen delay (60 s) covers the measure with the display on.
        keep_the_screen_on(lambda line: console(watch.sim, line))
        await watch.drain(2)
        on = await idle_share(watch, idle_seconds)
        assert "result" in await watch.call("display.update", {"on": False})
        await watch.drain(2)
        off = await idle_share(watch, idle_seconds)
        return on, off
    finally:
        await watch.close()
        shutil.rmtree(watch.folder, ignore_errors=True)


def summary(values):
    return "%6.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


async def main():
    scratch = tempfile.mkdtemp(prefix="ovsim-bench-start-")
    try:
        template = os.path.join(scratch, "Resources")
        copy_run_resources(template)
        warm_cache = os.path.join(scratch, "warm-cache")
        await start_times(template, lambda run: warm_cache)  # fills the warm cache
        warm = await start_times(template, lambda run: warm_cache)
        cold = await start_times(template, lambda run: os.path.join(scratch, "cold-%d" % run))
        on, off = await idle(template, warm_cache)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("start-up over %d runs, median (min-max) ms   warm cache           cold cache" % runs)
    print("  exec to listening                         %-20s %s" % (
        summary([t[0] for t in warm]), summary([t[0] for t in cold])))
    print("  exec to first frame                       %-20s %s" % (
        summary([t[1] for t in warm]), summary([t[1] for t in cold])))
    print("idle clock face over %.0f s   share of a core   wakes/s (all threads, main thread)"
          % idle_seconds)
    print("  display on                  %6.2f%%          %7.0f %7.0f" % on)
    print("  display off                 %6.2f%%          %7.0f %7.0f" % off)


asyncio.run(main())

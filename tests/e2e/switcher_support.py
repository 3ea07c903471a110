"""The switcher's end-to-end set-up: the real simulator in a folder with the build's Resources
tree and fonts, a control client that keeps every frame and notification, a bridge host of our
own for installs, the console on standard input, real ZIP bundles with real PNG icons, and the
PNG reading and writing of the reference images."""
import asyncio
import collections
import io
import sys
import json
import os
import re
import shutil
import tempfile
import time
import unittest
import zipfile

import websockets

from control_client import request
from gui_support import copy_run_resources, keep_the_screen_on
from png_images import png_bytes, read_png
from popup_frames import describe_frame
from simulator_process import Simulator
from test_devbridge import Bridge, BridgeServer

PROMPT = b"\r\nmfgtst $ "
FRAME_BYTES = 300 * 300 * 4
REF_IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ref_images")
# Where the device's "/private/data/switcher/grid_order.cfg" of the system app lies.
ORDER_FILE = os.path.join("apps", "112", "private", "data", "switcher", "grid_order.cfg")


# ---- PNG files

def frame_rgba(frame):
    """A control frame as RGBA rows (frames come in R, G, B, A byte order)."""
    return bytes(frame)


def pixel(frame, x, y):
    """(R, G, B) of a control frame at a point."""
    at = (y * 300 + x) * 4
    return frame[at], frame[at + 1], frame[at + 2]


def near(colour, wanted, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def compare_with_reference(frame, name, masks=(), tolerance=8, max_bad=0.002):
    """"" when the frame matches tests/ref_images/<name>.png outside the mask rectangles
    (x, y, w, h) within the tolerance per channel; else what differs. A missing reference is
    written (for review) and reported."""
    path = os.path.join(REF_IMAGES, name + ".png")
    rgba = frame_rgba(frame)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png_bytes(300, 300, rgba))
        return "no reference image; written to %s" % path
    width, height, ref = read_png(path)
    if (width, height) != (300, 300):
        return "reference is %dx%d" % (width, height)
    bad = 0
    for y in range(300):
        for x in range(300):
            if any(mx <= x < mx + mw and my <= y < my + mh for mx, my, mw, mh in masks):
                continue
            at = (y * 300 + x) * 4
            if any(abs(rgba[at + c] - ref[at + c]) > tolerance for c in range(3)):
                bad += 1
    if bad > max_bad * 300 * 300:
        with open(os.path.join(tempfile.gettempdir(), name.replace("/", "_") + "_actual.png"),
                  "wb") as out:
            out.write(png_bytes(300, 300, rgba))
        return "%d pixels differ" % bad
    return ""


def solid_icon(rgb):
    """A 64 x 64 PNG icon: a disc of one colour on a transparent ground."""
    rows = bytearray()
    for y in range(64):
        for x in range(64):
            inside = (x - 31.5) ** 2 + (y - 31.5) ** 2 <= 30 ** 2
            rows += bytes(rgb) + b"\xff" if inside else b"\x00\x00\x00\x00"
    return png_bytes(64, 64, bytes(rows))


# ---- bundles

def app_bundle(uuid, name, app_type="app", icon_rgb=None, wipe="#3060C0", view_fill="#000000",
               script=b"console.log('started');\n"):
    """A real ZIP app bundle: manifest, main script, main view and, when given, a PNG icon."""
    fields = {"name": name, "uuid": uuid, "buildId": "1", "appType": app_type,
              "main": "app/index.js", "svgMain": "resources/index.gui",
              "svgWidgets": "resources/widget.defs", "wipeColor": wipe}
    members = [("manifest.json", json.dumps(fields).encode()), ("app/index.js", script),
               ("resources/index.gui",
                ("<svg id='main' width='300' height='300' viewport-fill='%s'>"
                 "<rect id='box' x='100' y='100' width='100' height='100' fill='#FFFFFF'/></svg>"
                 % view_fill).encode()),
               ("resources/widget.defs", b"<svg></svg>")]
    if icon_rgb:
        fields["iconFile"] = "icon.png"
        members[0] = ("manifest.json", json.dumps(fields).encode())
        members.append(("icon.png", solid_icon(icon_rgb)))
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for member, content in members:
            archive.writestr(member, content)
    return data.getvalue()


# ---- the simulator

class Watch:
    """One simulator with the build's Resources and fonts in its folder (kept over restarts)."""

    def __init__(self, folder=None):
        self.folder = folder or tempfile.mkdtemp(prefix="ovsim-switcher-")
        resources = os.path.join(self.folder, "Resources")
        if not os.path.isdir(resources):
            copy_run_resources(resources)
        self.sim = Simulator.with_control_port(folder=self.folder)
        self.port = self.sim.port
        self.frames = []  # (monotonic time, bytes)
        self.notifications = []
        self.waiting = {}
        self.answers = collections.deque(maxlen=5)  # the last answers, for a failure's report
        self.next_id = 100
        self.bridge = None
        self.server = None
        self.reader = None

    async def open(self, bridge=False):
        self.socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                               open_timeout=60, close_timeout=1)
        self.reader = asyncio.ensure_future(self._read())
        answer = await self.call("initialize", {})
        assert "result" in answer, answer
        keep_the_screen_on(self.console)
        if bridge:
            self.server = BridgeServer()
            bridge_port = await self.server.start()
            await self.call("devbridge.connect", {
                "uri": "ws://127.0.0.1:%d/bridge" % bridge_port, "authorization": "Bearer sw"})
            self.bridge = Bridge(await asyncio.wait_for(self.server.connections.get(), 60))
            assert "result" in await self.bridge.call("initialize", {})
        return self

    async def _read(self):
        try:
            async for message in self.socket:
                if isinstance(message, bytes):
                    self.frames.append((time.monotonic(), message))
                    continue
                message = json.loads(message)
                if "method" in message:
                    self.notifications.append(message)
                else:
                    self.answers.append(message)
                    if message.get("id") in self.waiting:
                        self.waiting.pop(message["id"]).set_result(message)
        except websockets.ConnectionClosed:
            pass

    async def call(self, method, params=None, timeout=60.0):
        self.next_id += 1
        future = asyncio.get_running_loop().create_future()
        self.waiting[self.next_id] = future
        await self.socket.send(request(method, params, self.next_id))
        try:
            return await asyncio.wait_for(future, timeout)
        except asyncio.TimeoutError:
            raise AssertionError("no answer to %s in %.0f s\n%s" % (method, timeout,
                                                                   self.report())) from None

    async def close(self):
        if self.reader:
            await self.socket.close()
            await self.reader
        if self.server:
            self.server.server.close()
            await self.server.server.wait_closed()

    def stop(self, remove=True):
        self.sim.stop(remove=remove)

    def output(self):
        return (self.sim.stdout() + self.sim.stderr()).decode(errors="replace")

    def report(self, frame_predicate=None):
        """What the watch showed and said, for a failure: the frame count and the last frame's
        pixels where the predicate looks, the last answers and notices, the program's last
        lines."""
        def texts(messages):
            return [json.dumps(m, separators=(",", ":"))[:200] for m in messages] or "none"
        last = self.frames[-1][1] if self.frames else None
        return "%d frames, %s; the last answers: %s; the last notifications: %s\n%s" % (
            len(self.frames), describe_frame(frame_predicate or (lambda f: None), last),
            texts(self.answers), texts(self.notifications[-5:]), self.sim.last_lines())

    async def until(self, predicate, timeout=60.0, what="condition"):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %.0f s waiting for %s; %s" % (
                    timeout, what, self.report()))
            await asyncio.sleep(0.05)

    async def log(self, text, timeout=60.0):
        """Waits until the program's output holds the text (a regular expression)."""
        await self.until(lambda: re.search(text, self.output()), timeout, repr(text))
        return re.search(text, self.output())

    async def settled_frame(self, quiet=0.6, timeout=60.0):
        """The last frame once no new one has come for a while."""
        await self.until(lambda: self.frames, timeout, "a frame")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            count = len(self.frames)
            await asyncio.sleep(quiet)
            if len(self.frames) == count:
                return self.frames[-1][1]
        return self.frames[-1][1]

    async def frame_where(self, predicate, timeout=60.0, what="frame"):
        seen = 0
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while seen < len(self.frames):
                if predicate(self.frames[seen][1]):
                    return self.frames[seen][1]
                seen += 1
            await asyncio.sleep(0.05)
        raise AssertionError("no %s in %.0f s; %s" % (what, timeout, self.report(predicate)))

    async def install(self, data):
        answer = await self.bridge.install(data)
        assert "result" in answer, answer
        return answer

    async def touch(self, state, x, y):
        answer = await self.call("input.touch", {"state": state, "location": {"x": x, "y": y}})
        assert "result" in answer, answer

    async def touches(self, *events, timeout=60.0):
        """Touch events (state, x, y) sent back to back, their answers awaited afterwards: the
        program takes them within moments of each other, however slowly the answers come."""
        futures = []
        for state, x, y in events:
            self.next_id += 1
            future = asyncio.get_running_loop().create_future()
            self.waiting[self.next_id] = future
            futures.append(future)
            await self.socket.send(request("input.touch", {
                "state": state, "location": {"x": x, "y": y}}, self.next_id))
        for future in futures:
            try:
                answer = await asyncio.wait_for(future, timeout)
            except asyncio.TimeoutError:
                raise AssertionError("no answer to a touch in %.0f s\n%s" % (
                    timeout, self.report())) from None
            assert "result" in answer, answer

    async def swipe(self, x0, y0, x1, y1, steps=6, pause=0.03):
        await self.touch("down", x0, y0)
        for i in range(1, steps + 1):
            await asyncio.sleep(pause)
            await self.touch("move", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        await asyncio.sleep(pause)
        await self.touch("up", x1, y1)

    def console(self, line, timeout=60):
        """Sends a console line and waits for the next prompt (nested tables have their own)."""
        self.sim.wait_for_console()
        start = len(self.sim.stdout())
        self.sim.process.stdin.write(line.encode() + b"\n")
        self.sim.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while not re.search(rb"\r\nmfgtst[^\r\n]*\$ ", self.sim.stdout()[start:]):
            if time.monotonic() > deadline or self.sim.process.poll() is not None:
                raise AssertionError("no prompt after %r in %.0f s\n%s" % (
                    line, timeout, self.sim.last_lines()))
            time.sleep(0.02)
        return self.sim.stdout()[start:].decode(errors="replace")


class SwitcherCase(unittest.TestCase):
    """Scenarios on one or more watches. A watch started with keep=True is stopped by the
    scenario itself, whose later start runs in its folder; tear-down ends what a failed
    scenario left and removes the kept folders."""
    scenario_timeout = 150

    def setUp(self):
        self.watches = []
        self.kept = []

    def tearDown(self):
        for watch in self.kept:
            watch.stop(remove=False)
            self.assertNotIn(b"runtime error", watch.sim.stderr())
        for watch in reversed(self.watches):
            watch.stop()
            self.assertNotIn(b"runtime error", watch.sim.stderr())
        for watch in self.kept:
            shutil.rmtree(watch.folder, ignore_errors=True)

    def start(self, folder=None, keep=False):
        watch = Watch(folder)
        (self.kept if keep else self.watches).append(watch)
        return watch

    def run_async(self, coroutine):
        async def scenario():
            try:
                await coroutine
            finally:
                for watch in self.watches:
                    await watch.close()
        try:
            return asyncio.run(asyncio.wait_for(scenario(), self.scenario_timeout))
        except BaseException:
            # What the watches showed and printed last tells why a scenario failed on a CI
            # machine.
            for watch in self.kept + self.watches:
                sys.stderr.write("%s\n" % watch.report())
            raise

"""The GUI core's end-to-end set-up: the simulator program with its native test app, a real ZIP
bundle installed over the developer bridge, and a control client that keeps notifications."""
import asyncio
import base64
import collections
import io
import json
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import zipfile

import websockets

from control_client import Client, request
from popup_frames import (PixelProbe, compare_with_reference, matches_reference, reference_path,
                          write_png)
from simulator_process import Simulator
from test_devbridge import Bridge, BridgeServer

APP_UUID = "6b1f2a4c-0d3e-4f5a-8b9c-1d2e3f4a5b6c"
APP_BUILD = "1A"
APP_REF = {"uuid": APP_UUID, "buildID": APP_BUILD}
FRAME_BYTES = 300 * 300 * 4


def bundle_bytes():
    """A real app bundle written by Python's zipfile: manifest and a main script."""
    manifest = {"name": "GuiTest", "uuid": APP_UUID, "buildId": "0x" + APP_BUILD,
                "appType": "app", "main": "app/index.js", "apiVersion": "6.0.0"}
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("manifest.json", json.dumps(manifest))
        archive.writestr("app/index.js", "console.log('gui test');\n")
    return data.getvalue()


class Control:
    """The control channel: answers by id; notifications and frames are kept in arrival order."""

    def __init__(self, socket):
        self.client = Client(socket)
        self.notifications = []
        self.frames = []  # (monotonic time, bytes)
        self.answers = collections.deque(maxlen=5)  # the last answers, for a failure's report

    async def pump(self, timeout):
        message = await asyncio.wait_for(self.client.socket.recv(), timeout)
        if isinstance(message, bytes):
            self.frames.append((time.monotonic(), message))
            return None
        message = json.loads(message)
        if "method" in message:
            self.notifications.append(message)
        else:
            self.answers.append(message)
        return message

    # How long a wait on the running system lasts before it is taken as lost: long enough for a
    # machine where every test runs at once beside other builds, since a wait ends on its event.
    WAIT = 60.0
    # How long a screen that keeps changing is waited for before its last frame is taken.
    SETTLE_MOST = 10.0

    async def call(self, method, params=None, timeout=WAIT):
        text = request(method, params)
        await self.client.socket.send(text)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no answer to %s in %.0f s; %s" % (method, timeout,
                                                                       self.seen()))
            try:
                message = await self.pump(max(0.1, left))
            except asyncio.TimeoutError:
                continue
            if message and message.get("id") == 7 and "method" not in message:
                return message

    async def call_at_once(self, method, params_list, pauses=(), timeout=WAIT):
        """Sends one request per params, back to back but for the pauses (seconds) given after
        the first ones, then reads their answers: the requests go out at the pace given, which
        no answer slowed by a loaded machine stretches (the program times a touch by when it
        arrived). Answers the answers."""
        for n, params in enumerate(params_list):
            if 0 < n <= len(pauses) and pauses[n - 1]:
                await asyncio.sleep(pauses[n - 1])
            await self.client.socket.send(request(method, params))
        answers = []
        deadline = time.monotonic() + timeout
        while len(answers) < len(params_list):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%d of %d answers to %s in %.0f s; %s" % (
                    len(answers), len(params_list), method, timeout, self.seen()))
            try:
                message = await self.pump(max(0.1, left))
            except asyncio.TimeoutError:
                continue
            if message and message.get("id") == 7 and "method" not in message:
                answers.append(message)
        return answers

    def seen(self, predicate=None):
        """What arrived so far, for a wait that ran out: the frame count, the last frame's pixels
        where the predicate looks (the centre when it looks at none), the last answers and
        notices."""
        def texts(messages):
            return [json.dumps(m, separators=(",", ":"))[:200] for m in messages] or "none"
        pixels = ""
        if self.frames:
            at, last = self.frames[-1]
            probe = PixelProbe(last)
            if predicate:
                self.frames[-1] = (at, probe)
                try:
                    predicate()
                except Exception:  # noqa: BLE001 (a condition that wants the bytes themselves)
                    pass
                finally:
                    self.frames[-1] = (at, last)
            pixels = ", the last one with %s" % probe.describe()
        return "%d frames%s; the last answers: %s; the last notifications: %s" % (
            len(self.frames), pixels, texts(self.answers), texts(self.notifications[-5:]))

    async def until(self, predicate, timeout=WAIT):
        """Reads until the predicate holds over what arrived (it is checked first)."""
        deadline = time.monotonic() + timeout
        while not predicate():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out after %.0f s waiting; %s" % (
                    timeout, self.seen(predicate)))
            try:
                # Short reads, so that conditions on the program's output are checked often.
                await self.pump(min(left, 0.1))
            except asyncio.TimeoutError:
                pass
        return True

    async def quiet(self, seconds, timeout=WAIT):
        """Reads until no frame has come for that long: frames that keep coming past the
        time-out fail the wait."""
        deadline = time.monotonic() + timeout
        while True:
            count = len(self.frames)
            await self.idle_for(seconds)
            if len(self.frames) == count:
                return
            if time.monotonic() > deadline:
                raise AssertionError("frames still came after %.0f s (%d in all), never %.1f s "
                                     "apart; %s" % (timeout, len(self.frames), seconds,
                                                    self.seen()))

    async def settled(self, seconds, most=SETTLE_MOST):
        """The last frame once none has come for that long, or once `most` seconds have gone
        (a screen that animates on its own never settles): a loaded machine may draw one
        change over a longer time than an idle one."""
        await self.until(lambda: self.frames)
        deadline = time.monotonic() + most
        while True:
            count = len(self.frames)
            await self.idle_for(seconds)
            if len(self.frames) == count or time.monotonic() > deadline:
                return self.frames[-1][1]

    async def idle_for(self, seconds):
        """Reads everything that arrives for that long."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            try:
                await self.pump(left)
            except asyncio.TimeoutError:
                return

    def app_statuses(self):
        return [n["params"]["status"] for n in self.notifications if n["method"] == "app.status"
                and n["params"].get("app", {}).get("uuid") == APP_UUID]


class GuiSimulator:
    """One simulator with the test app installed and an initialised control client."""

    def __init__(self, folder=None, env=None):
        # OV_SIMULATOR names the simulator program built with the native test app.
        self.sim = Simulator.with_control_port(folder=folder, env=env)
        self.port = self.sim.port

    async def start(self):
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                          open_timeout=60, close_timeout=1)
        self.control = Control(socket)
        answer = await self.control.call("initialize", {})
        assert "result" in answer, answer
        await self.install()
        return self.control

    async def install(self):
        server = BridgeServer()
        bridge_port = await server.start()
        await self.control.call("devbridge.connect", {
            "uri": "ws://127.0.0.1:%d/bridge" % bridge_port, "authorization": "Bearer gui"})
        bridge = Bridge(await asyncio.wait_for(server.connections.get(), 60))
        await bridge.call("initialize", {"additionalEncodings": ["none"]})
        begin = await bridge.call("app.install.stream.begin", {"componentBundle": "app"})
        stream = begin["result"]["stream"]
        data = base64.b64encode(bundle_bytes()).decode()
        await bridge.call("io.write", {"stream": stream, "encoding": "base64", "data": data})
        finalize = await bridge.call("app.install.stream.finalize", {"stream": stream})
        assert "result" in finalize, finalize
        await self.control.until(lambda: "installed" in self.control.app_statuses())
        # The bridge stays connected until the scenario ends: closed now, the simulator would
        # keep reconnecting to its port, which another test's simulator may take for its own
        # control server, whose client the reconnection would then replace. What the simulator
        # sends on it meanwhile (console lines) is read and dropped.
        self.bridge_server = server
        self.bridge_drain = asyncio.ensure_future(self.drain(bridge.ws))

    @staticmethod
    async def drain(ws):
        try:
            async for _ in ws:
                pass
        except websockets.ConnectionClosed:
            pass

    async def close(self):
        await self.control.client.socket.close()
        # The bridge goes before the test's event loop ends; the simulator is stopped soon after.
        server = getattr(self, "bridge_server", None)
        if server:
            server.server.close()
            await server.server.wait_closed()
            await self.bridge_drain
            self.bridge_server = None

    def stop(self):
        self.sim.stop()


APP_VIEW_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui",
                                 "fixtures", "app")


# Reports that only say the machine was busy: a timer message the system app took more than
# 100 ms after it was due. A loaded machine makes them whatever the scenario.
LOAD_REPORTS = (rb"expr: Ov_Vos_TimeLe\(latency, SYSAPP_MSG_LATENCY_THRESHOLD\)",)

# Assertion reports that scenarios meet today (standard error is a terminal, so the tests see
# them): findings of their own parts to look into, kept apart so that any other report fails a
# test: a public view call refused with 22 (caller "GPUB"), a key missing from a locale table,
# a switchboard response that does not decode.
STANDING_REPORTS = (rb"func_addr: 0x47505542 .*expr: Critical glue error",
                    rb"func: prv_get_locale_table_entry,",
                    rb"func: prv_decode_response_msg_data,")


def run_fonts():
    """The fonts of the run folder of the build that made the simulator program."""
    here = os.path.dirname(os.path.abspath(os.environ.get("OV_SIMULATOR", "")))
    while True:
        fonts = os.path.join(here, "run", "Resources", "fonts")
        if os.path.isdir(fonts):
            return fonts
        parent = os.path.dirname(here)
        assert parent != here, "no run folder with fonts above the simulator program"
        here = parent


def copy_run_resources(resources):
    """Copies the run folder's Resources (views, images, tables) and its fonts into a device
    folder. A watch run there (scripts/run-simulator) keeps its state beside them: its key-value
    stores and switchboard records are left out, as a fresh watch has none, and so is what such
    a simulator removes while it is copied."""
    source = os.path.dirname(run_fonts())
    try:
        shutil.copytree(source, resources, ignore=shutil.ignore_patterns(
            "fonts", "lattix_em_kv_*", "switchboard"))
    except shutil.Error as error:
        lasting = [entry for entry in error.args[0]
                   if os.path.exists(entry[0]) and "[Errno 2]" not in str(entry[2])]
        if lasting:
            raise shutil.Error(lasting)
    shutil.copytree(run_fonts(), os.path.join(resources, "fonts"))


def keep_the_screen_on(console):
    """Sets the longest backlight delay (60 s) through a console function that answers with the
    command's output. The screen goes dark by itself after 10 s untouched, and a touch on a dark
    screen wakes it instead of pressing what it aims at; a scenario on a loaded machine easily
    spends that long between two touches. Tests of the time-out set their own delay."""
    answer = console("settings set backlight_delay 96 234")
    assert "PASS" in answer, answer


class ViewAppSimulator(GuiSimulator):
    """The simulator whose test app is a toolkit app: its main view and widget definitions are
    the fixture files, copied into the device's Resources tree."""

    def __init__(self):
        folder = tempfile.mkdtemp(prefix="ovsim-view-")
        views = os.path.join(folder, "Resources", "testapp")
        os.makedirs(views)
        for name in ["main.gui", "app.defs"]:
            shutil.copy(os.path.join(APP_VIEW_FIXTURES, name), os.path.join(views, name))
        # The view's text is drawn in the watch's fonts, which the build prepares in its run
        # folder beside the program.
        shutil.copytree(run_fonts(), os.path.join(folder, "Resources", "fonts"))
        super().__init__(folder=folder, env={
            "GUI_TEST_APP_VIEW": "/Resources/testapp/main.gui",
            "GUI_TEST_APP_DEFS": "/Resources/testapp/app.defs"})


class SimulatorCase(unittest.TestCase):
    """The set-up of a scenario on one simulator (`self.gui`, made by the test's setUp): the
    scenario runs with its control client closed at the end, and the output is checked for
    undefined behaviour, which a sanitizer build reports and goes on."""

    scenario_timeout = 90

    def tearDown(self):
        self.gui.stop()
        self.assertNotIn(b"runtime error", self.gui.sim.stderr())

    def run_async(self, coroutine):
        async def scenario():
            try:
                await coroutine
            finally:
                if hasattr(self.gui, "control"):
                    await self.gui.close()
        try:
            return asyncio.run(asyncio.wait_for(scenario(), self.scenario_timeout))
        except BaseException:
            # What the simulator printed last tells why a scenario failed on a CI machine.
            control = getattr(self.gui, "control", None)
            sys.stderr.write("%s\n%s\n" % (self.gui.sim.last_lines(),
                                             control.seen() if control else "no control client"))
            raise

    def output(self):
        return self.gui.sim.stdout() + self.gui.sim.stderr()

    async def expect_frame(self, control, name, ignore=(), timeout=Control.WAIT,
                           max_differing=300):
        """Waits for a frame that matches the popup reference image and answers it: a loaded
        machine draws late, and a popup that lives a few seconds must be caught while it
        shows."""
        if not os.path.exists(reference_path(name)):
            frame = await control.settled(0.6)
            compare_with_reference(self, frame, name, max_differing, ignore=ignore)
            return frame
        deadline = time.monotonic() + timeout
        # From the newest frame on: an unchanged screen sends no further frame.
        await control.until(lambda: control.frames, timeout)
        seen = len(control.frames) - 1
        while True:
            frames = control.frames[seen:]
            seen = len(control.frames)
            for _, frame in frames:
                if matches_reference(frame, name, max_differing, ignore=ignore)[0]:
                    return frame
            if time.monotonic() > deadline:
                break
            await control.idle_for(0.1)
        frame = control.frames[-1][1] if control.frames else b""
        failed = os.path.join(tempfile.gettempdir(), "ovsim-%s-actual.png" % name)
        if frame:
            write_png(failed, frame)
        off = matches_reference(frame, name, max_differing, ignore=ignore)[1] if frame else -1
        self.fail("%s: no frame matched the reference in %.0f s (the last one %d pixels off, in "
                  "%s)" % (name, timeout, off, failed))

    def assertNoAssertionReports(self):
        """No assertion report since the system came up, but those standing today and those of
        a busy machine."""
        reports = [report for report in self.gui.sim.assertion_reports()
                   if not any(re.search(known, report)
                              for known in STANDING_REPORTS + LOAD_REPORTS)]
        self.assertEqual(reports, [])

    def log_mark(self):
        """Where the program's standard output stands now: output() from there holds everything
        printed since (a length of output() would also count standard error, and overshoot)."""
        return len(self.gui.sim.stdout())

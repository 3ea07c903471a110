"""Sideloading apps on the real binary as a developer does: real ZIP bundles (Python's zipfile)
streamed by a bridge host of our own (a websockets server the simulator connects to), the
uninstall over the control channel, restarts over the same folder, and a kill in the middle of
an install."""
import asyncio
import base64
import hashlib
import io
import json
import os
import signal
import struct
import sys
import time
import unittest
import warnings
import zipfile

import websockets

from control_client import NULL_RESULT, Client, request
from simulator_process import Simulator
from sim_links import INSTALL_CHUNK
from test_devbridge import TOKEN, Bridge, BridgeServer, Control

UUID = "5f0e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"
SYSTEM_UUID = "00000001-0000-4000-8000-0000002e5d94"


def manifest(build_id, uuid=UUID, name="Demo", extra=None):
    fields = {"name": name, "uuid": uuid, "buildId": str(build_id)}
    fields.update(extra or {})
    return json.dumps(fields, indent=2)


def bundle(files, stored=()):
    """A ZIP archive of the (name, bytes) pairs; names in stored are stored, the rest deflated."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        for name, content in files:
            method = zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED
            archive.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), content, method)
    return data.getvalue()


def app_files(build_id, files=None):
    """The files of a version of the demo app, manifest first."""
    return [("manifest.json", manifest(build_id).encode())] + list((files or {}).items())


def patch_central(data, name, field, value, width=4):
    """Sets a field of the central-directory header of the named member."""
    data = bytearray(data)
    at = 0
    while True:
        at = data.index(b"PK\x01\x02", at)
        length = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + length] == name.encode():
            struct.pack_into("<I" if width == 4 else "<H", data, at + field, value)
            return bytes(data)
        at += 4


def duplicated(files, again):
    """A bundle of the files with one more member of a name already used."""
    data = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the duplicate name
        with zipfile.ZipFile(data, "w") as archive:
            for name, content in list(files) + [again]:
                archive.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), content,
                                 zipfile.ZIP_DEFLATED)
    return data.getvalue()


def renamed(data, old, new):
    """The bundle with a member name's bytes replaced (same length) in both of its headers."""
    assert len(old) == len(new) and data.count(old) == 2
    return data.replace(old, new)


def digests(files):
    return {name: hashlib.sha256(content).hexdigest() for name, content in files
            if name != ".partial.json"}


class Session:
    """A simulator with its control channel and one initialized bridge connection."""

    def __init__(self, test, folder=None):
        self.test = test
        self.halted = False
        self.sim = Simulator.with_control_port(folder=folder)
        self.port = self.sim.port

    async def open(self):
        self.server = BridgeServer()
        bridge_port = await self.server.start()
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                          open_timeout=60, close_timeout=1)
        self.control = Control(Client(socket))
        await self.control.call(request("initialize", {}, 1))
        answer = await self.control.call(request("devbridge.connect", {
            "uri": "ws://127.0.0.1:%d/bridge" % bridge_port, "authorization": TOKEN}))
        self.test.assertEqual(json.dumps(answer, separators=(",", ":")), NULL_RESULT)
        self.bridge = Bridge(await asyncio.wait_for(self.server.connections.get(), 60))
        initialized = await self.bridge.call("initialize", {})
        self.test.assertIn("result", initialized)
        await self.control.status("initialized")
        return self

    async def begin(self):
        answer = await self.bridge.call("app.install.stream.begin", {"componentBundle": "app"})
        return answer["result"]["stream"]

    async def write(self, stream, data):
        for at in range(0, len(data), INSTALL_CHUNK):
            answer = await self.bridge.call("io.write", {
                "stream": stream,
                "data": base64.b64encode(data[at:at + INSTALL_CHUNK]).decode()})
            self.test.assertEqual(answer.get("result", "error"), None, answer)

    async def install(self, data):
        return await self.bridge.install(data)

    async def contents(self, uuid=UUID, stream=40):
        answer = await self.bridge.call("app.contents.stream.list", {"uuid": uuid, "stream": stream})
        if "error" in answer:
            return answer["error"]
        # Without the host's "none" encoding the chunks' data join to one Base64 text.
        text = ""
        while True:
            message = await self.bridge.receive()
            method = message.get("method", "")
            if method == "io.write" and message["params"]["stream"] == stream:
                self.test.assertNotIn("encoding", message["params"])
                text += message["params"]["data"]
            elif method.startswith("app.contents.stream."):
                self.test.assertEqual(method, "app.contents.stream.finalize")
                break
        listing = json.loads(base64.b64decode(text, validate=True))
        return {name: value["sha256"] for name, value in listing["files"].items()}

    async def apps(self):
        answer = await self.control.call(request("apps.status", {}, 9))
        return answer["result"]["apps"]

    async def answering(self):
        """Both channels still answer."""
        ping = await self.bridge.call("ping")
        self.test.assertEqual(ping["result"], None)
        await self.apps()

    async def uninstall(self, uuid, build_id):
        return await self.control.call(request("app.uninstall", {
            "app": {"uuid": uuid, "buildID": "%016X" % build_id}}, 11))

    def halt(self):
        """Ends the process at once (SIGKILL) and keeps its folder for the next start."""
        self.sim.process.send_signal(signal.SIGKILL)
        self.sim.process.wait(10)
        self.server.server.close()
        self.halted = True
        return self.sim.folder

    async def close(self):
        await self.server.stop(self.sim)
        await self.control.client.close()

    async def disconnect(self):
        """Closes the control client and the bridge host in the event loop that opened them, so
        that nothing of theirs is left for a closed loop: the process goes first, taking its
        connections with it; its folder stays for the tear-down."""
        if self.sim.process.poll() is None:
            self.sim.process.kill()
            self.sim.process.wait(10)
        control = getattr(self, "control", None)
        if control:
            await control.client.close()
        server = getattr(self, "server", None)
        if server and server.server:
            server.server.close()
            await server.server.wait_closed()


def run_sessions(case, coroutine, timeout):
    """Runs a scenario on an event loop of its own; however it ends, the sessions the case opened
    (case.sessions) are disconnected in that loop before it closes."""
    async def scenario():
        try:
            return await asyncio.wait_for(coroutine, timeout)
        finally:
            for session in reversed(case.sessions):
                await session.disconnect()
    try:
        return asyncio.run(scenario())
    except BaseException:
        # What each simulator printed last, and what its links brought, tell why a scenario
        # failed on a CI machine.
        for session in case.sessions:
            control = getattr(session, "control", None)
            bridge = getattr(session, "bridge", None)
            sys.stderr.write("%s\nthe control channel's last messages: %s\nthe bridge's: %s\n" % (
                session.sim.last_lines(), list(control.client.received) if control else "none",
                list(bridge.received) if bridge else "none"))
        raise


class Install(unittest.TestCase):
    def setUp(self):
        self.sessions = []

    def tearDown(self):
        # The last session owns the folder that the halted ones shared with it.
        for session in reversed(self.sessions):
            session.sim.stop(remove=not session.halted)

    def run_async(self, coroutine):
        return run_sessions(self, coroutine, 400)

    async def session(self, folder=None):
        session = Session(self, folder)
        self.sessions.append(session)
        return await session.open()

    def host(self, session, *parts):
        return os.path.join(session.sim.folder, *parts)

    def app_folders(self, session):
        """The folders of installed apps (ids 1 to 111; the system's own ids hold other files)."""
        return sorted(name for name in os.listdir(self.host(session, "apps")) if int(name) < 112)

    def assertNothingLeftAside(self, session):
        left = []
        for root, _, files in os.walk(self.host(session, "staging")):
            left += [os.path.join(root, name) for name in files
                     if not name.startswith("app_install.tmp")]
        self.assertEqual(left, [], "what installs replaced is still on the disk")

    def assertInstalled(self, answer, build_id, kind="full", uuid=UUID):
        self.assertEqual(answer.get("result"), {
            "app": {"uuid": uuid, "buildID": "%016X" % build_id}, "components": ["app"],
            "installType": kind}, answer)

    def assertRefused(self, answer, code, *texts):
        self.assertIn("error", answer, answer)
        self.assertEqual(answer["error"]["code"], code, answer)
        for text in texts:
            self.assertIn(text, answer["error"]["message"])

    def test_the_developers_main_path(self):
        async def scenario():
            s = await self.session()
            v1 = app_files(1, {"app/main.js": b"old main" * 500, "img/a.png": b"\x89PNG-a",
                               "img/b.png": b"\x89PNG-b"})
            self.assertInstalled(await s.install(bundle(v1, stored={"img/a.png"})), 1)
            await s.answering()
            self.assertEqual(await s.contents(), digests(v1))
            apps = await s.apps()
            self.assertEqual([app["uuid"] for app in apps], [UUID], apps)
            app_id = self.app_folders(s)[0]
            assets = self.host(s, "apps", app_id, "assets")
            with open(os.path.join(assets, "app", "main.js"), "rb") as main:
                self.assertEqual(main.read(), b"old main" * 500)

            # A launch request names the installed build.
            launch = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
            self.assertEqual(launch.get("result"),
                             {"component": "app", "uuid": UUID, "buildID": "%016X" % 1}, launch)
            await s.answering()

            # An upgrade replaces every file.
            v2 = app_files(2, {"app/main.js": b"new main", "img/a.png": b"\x89PNG-a2"})
            self.assertInstalled(await s.install(bundle(v2)), 2)
            self.assertEqual(await s.contents(), digests(v2))
            self.assertFalse(os.path.exists(os.path.join(assets, "img", "b.png")))
            # The replaced files are off the disk by the time the next request is answered.
            self.assertNothingLeftAside(s)

            # A partial upgrade deletes only what it lists and keeps the rest.
            v3 = [("manifest.json", manifest(3).encode()), ("app/extra.js", b"extra"),
                  (".partial.json", json.dumps({"delete": ["img/a.png"]}).encode())]
            self.assertInstalled(await s.install(bundle(v3)), 3, "partial")
            listing = await s.contents()
            expected = dict(digests(v2), **digests(v3))
            del expected["img/a.png"]
            self.assertEqual(listing, expected)
            self.assertFalse(os.path.exists(os.path.join(assets, "img")))

            # The same build again: with the same files it is installed; with other files the
            # answer says that nothing was replaced.
            same = [("manifest.json", manifest(3).encode()), ("app/extra.js", b"extra"),
                    ("app/main.js", b"new main")]
            self.assertInstalled(await s.install(bundle(same)), 3)
            changed = [("manifest.json", manifest(3).encode()), ("app/main.js", b"edited")]
            self.assertRefused(await s.install(bundle(changed)), -1, "Nothing was replaced",
                               "bump buildId")
            self.assertEqual(await s.contents(), expected)
            self.assertNothingLeftAside(s)
            await s.answering()

            # Uninstalled over the control channel: gone, and both channels go on answering.
            self.assertEqual(await s.uninstall(UUID, 3), {"jsonrpc": "2.0", "result": None, "id": 11})
            await s.answering()
            self.assertEqual(await s.apps(), [])
            self.assertFalse(os.path.exists(self.host(s, "apps", app_id)))
            self.assertEqual((await s.contents())["code"], -32602)

            # Installed again into the freed id, and still there after a restart.
            self.assertInstalled(await s.install(bundle(v1)), 1)
            self.assertEqual(self.app_folders(s), [app_id])
            folder = s.halt()
            s = await self.session(folder)
            self.assertEqual([app["uuid"] for app in await s.apps()], [UUID])
            self.assertEqual(await s.contents(), digests(v1))
            launch = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
            self.assertIn("result", launch)
            await s.close()
        self.run_async(scenario())

    def test_failed_upgrades_leave_the_installed_app_working(self):
        v1 = app_files(1, {"app/main.js": b"main one", "img/a.png": b"\x89PNG-a"})
        long_name = "img/" + "n" * 70 + ".png"
        deflated = bundle(app_files(2, {"app/main.js": b"x" * 6000}))
        cases = [
            ("a partial update deleting a file the app lacks",
             bundle([("manifest.json", manifest(2).encode()),
                     (".partial.json", b'{"delete":["img/none.png"]}')]),
             -1, [".partial.json deletes img/none.png", "the installed version is kept"]),
            ("a manifest without a name",
             bundle([("manifest.json", json.dumps({"uuid": UUID, "buildId": "2"}).encode())]),
             -1, ['manifest.json: "name" is missing', "kept"]),
            ("a build id that is no number", bundle([("manifest.json", manifest("2x").encode())]),
             -1, ['manifest.json: "buildId" is missing or is not a number', "kept"]),
            ("a manifest without a build id",
             bundle([("manifest.json", json.dumps({"name": "Demo", "uuid": UUID}).encode())]),
             -1, ['manifest.json: "buildId" is missing or is not a number', "kept"]),
            ("an entry path leaving the app's folder",
             bundle(app_files(2) + [("../evil.txt", b"x")]),
             -1, ["the entry path ../evil.txt would leave", "kept"]),
            ("a deflated member whose CRC-32 differs",
             patch_central(deflated, "app/main.js", 16, 0x12345678),
             -32603, ["Failed to read bundle", "app/main.js", "CRC-32"]),
            ("a deflated member that inflates past its declared size",
             patch_central(deflated, "app/main.js", 24, 100),
             -32603, ["inflates past its declared size of 100 bytes"]),
            ("a member name longer than 63 characters",
             bundle(app_files(2) + [(long_name, b"x")]),
             -32603, ["is longer than 63 characters"]),
        ]

        async def scenario():
            s = await self.session()
            self.assertInstalled(await s.install(bundle(v1)), 1)
            app_id = self.app_folders(s)[0]
            assets = self.host(s, "apps", app_id, "assets")
            for label, data, code, texts in cases:
                with self.subTest(label):
                    self.assertRefused(await s.install(data), code, *texts)
                    await s.answering()
                    self.assertEqual(await s.contents(), digests(v1))
                    with open(os.path.join(assets, "app", "main.js"), "rb") as main:
                        self.assertEqual(main.read(), b"main one")
                    self.assertEqual([a["uuid"] for a in await s.apps()], [UUID])
                    self.assertFalse(os.path.exists(self.host(s, "evil.txt")))
            launch = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
            self.assertEqual(launch["result"]["buildID"], "%016X" % 1)
            await s.close()
        self.run_async(scenario())

    def test_refusals_carry_their_reason(self):
        async def scenario():
            s = await self.session()
            cases = [
                ("the system UUID", bundle([("manifest.json", manifest(1, SYSTEM_UUID).encode())]),
                 -1, ["reserved for the system", SYSTEM_UUID]),
                ("no manifest", bundle([("main.js", b"x")]), -1, ["the bundle has no manifest.json"]),
                ("no app type this watch installs",
                 bundle([("manifest.json", manifest(1, extra={"appType": "widget"}).encode())]),
                 -1, ['"appType"']),
                ("a build id that is no number",
                 bundle([("manifest.json", manifest("12abc").encode())]), -1, ['"buildId"']),
                ("two manifests, the second naming another main script",
                 duplicated(app_files(1, {"app/main.js": b"1", "app/other.js": b"2"}),
                            ("manifest.json", manifest(1, extra={"main": "app/other.js"}).encode())),
                 -32603, ["Failed to read bundle", "two entries named manifest.json"]),
                ("two members of one name",
                 duplicated(app_files(1, {"app/main.js": b"1"}), ("app/main.js", b"2")),
                 -32603, ["two entries named app/main.js"]),
                ("a member name with a NUL byte",
                 renamed(bundle(app_files(1, {"resources/aX../../x.txt": b"x"})),
                         b"resources/aX../", b"resources/a\x00../"),
                 -32603, ["holds a NUL byte"]),
                ("a member name that is not UTF-8",
                 renamed(bundle(app_files(1, {"img/Q.png": b"x"})), b"img/Q.png", b"img/\xff.png"),
                 -32603, ["is not valid UTF-8"]),
                ("a member name with an overlong slash",
                 renamed(bundle(app_files(1, {"aQQb.txt": b"x"})), b"aQQb", b"a\xc0\xafb"),
                 -32603, ["is not valid UTF-8"]),
                ("not a ZIP archive", b"plain text, no archive", -32603,
                 ["Failed to read bundle: the bundle is not a ZIP archive"]),
                # Over 10 MiB once inflated (zeros: a few kilobytes on the wire).
                ("too large", bundle(app_files(1, {"fill.bin": bytes(0xA00001)})), -1,
                 ["Application bundle too large; reduce size and try again."]),
            ]
            for label, data, code, texts in cases:
                with self.subTest(label):
                    self.assertRefused(await s.install(data), code, *texts)
                    await s.answering()
            self.assertEqual(await s.apps(), [])
            self.assertEqual(os.listdir(self.host(s, "staging")), [])

            # An "io.write" over the bridge's message bound is answered, not dropped.
            stream = await s.begin()
            big = base64.b64encode(os.urandom(7000)).decode()
            answer = await s.bridge.call("io.write", {"stream": stream, "data": big})
            self.assertRefused(answer, -32602, "maxMessageSize 8192")
            await s.answering()
            await s.write(stream, bundle(app_files(1)))
            self.assertInstalled(
                await s.bridge.call("app.install.stream.finalize", {"stream": stream}), 1)

            # The control channel says why an uninstall cannot be done.
            answer = await s.uninstall("11111111-2222-4333-8444-555555555555", 1)
            self.assertIn("not installed", answer["error"]["message"])
            await s.answering()
            await s.close()
        self.run_async(scenario())

    def test_a_kill_during_an_install_leaves_a_consistent_state(self):
        v1 = app_files(1, {"app/main.js": b"one" * 3000})
        v2 = app_files(2, {"app/main.js": os.urandom(300000), "img/b.png": b"b" * 5000})

        async def scenario():
            s = await self.session()
            self.assertInstalled(await s.install(bundle(v1)), 1)
            # Killed while a bundle streams in, and again right after its finalize.
            stream = await s.begin()
            await s.write(stream, bundle(v2)[:20000])
            folder = s.halt()
            # What a kill in the middle of an upgrade leaves beside it: the copy of the app.
            os.makedirs(self.host(s, "staging", "upgrade", "1", "assets"))
            with open(self.host(s, "staging", "upgrade", "1", "assets", "x.js"), "wb") as left:
                left.write(b"left over")
            s = await self.session(folder)
            self.assertEqual(os.listdir(self.host(s, "staging")), [])
            self.assertEqual(await s.contents(), digests(v1))

            stream = await s.begin()
            await s.write(stream, bundle(v2))
            await s.bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": 99,
                                               "method": "app.install.stream.finalize",
                                               "params": {"stream": stream}}))
            await asyncio.sleep(0.05)
            folder = s.halt()
            s = await self.session(folder)
            # Whatever the kill cut short: no leftovers, and the app is there whole (the old or
            # the new version, files as its listing says) or not at all.
            self.assertEqual(os.listdir(self.host(s, "staging")), [])
            apps = await s.apps()
            if apps:
                listing = await s.contents()
                self.assertIn(listing, [digests(v1), digests(v2)])
                app_id = self.app_folders(s)[0]
                for name, digest in listing.items():
                    with open(self.host(s, "apps", app_id, "assets", name), "rb") as asset:
                        self.assertEqual(hashlib.sha256(asset.read()).hexdigest(), digest)
            else:
                self.assertEqual(self.app_folders(s), [])
            # And the next install goes through.
            self.assertInstalled(await s.install(bundle(v2)), 2)
            self.assertEqual(await s.contents(), digests(v2))
            await s.close()
        self.run_async(scenario())


    def test_a_kill_during_an_upgrade_keeps_the_app_and_its_data(self):
        def version(build_id):
            # Many files, so that the finalize takes long enough to be cut at many points.
            files = {"app/main.js": b"main %d" % build_id}
            for n in range(24):
                files["res/f%02d.bin" % n] = os.urandom(6000)
            return app_files(build_id, files)

        async def finalize_sent(s, data):
            stream = await s.begin()
            await s.write(stream, data)
            await s.bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": 99,
                                               "method": "app.install.stream.finalize",
                                               "params": {"stream": stream}}))
            return time.monotonic()

        async def scenario():
            s = await self.session()
            builds = {1: version(1)}
            self.assertInstalled(await s.install(bundle(builds[1])), 1)
            app_id = self.app_folders(s)[0]
            private = self.host(s, "approot", app_id)
            os.makedirs(private, exist_ok=True)
            with open(os.path.join(private, "notes.txt"), "wb") as notes:
                notes.write(b"the app's own data")
            # How long an upgrade's finalize takes here, from the request to its answer, on a
            # simulator just started as each one below is.
            s = await self.session(s.halt())
            await s.apps()
            await s.contents()
            builds[2] = version(2)
            sent = await finalize_sent(s, bundle(builds[2]))
            self.assertInstalled(await s.bridge.reply(99), 2)
            span = time.monotonic() - sent
            current = 2
            s = await self.session(s.halt())
            for point in range(20):
                new = current + 1
                builds[new] = version(new)
                sent = await finalize_sent(s, bundle(builds[new]))
                await asyncio.sleep(max(0.0, sent + span * 1.3 * point / 19 - time.monotonic()))
                folder = s.halt()
                s = await self.session(folder)
                label = "kill %d at %.1f ms" % (point, span * 1300 * point / 19)
                self.assertEqual([a["uuid"] for a in await s.apps()], [UUID], label)
                listing = await s.contents()
                self.assertIn(listing, [digests(builds[current]), digests(builds[new])], label)
                current = new if listing == digests(builds[new]) else current
                for name, digest in listing.items():
                    with open(self.host(s, "apps", app_id, "assets", name), "rb") as asset:
                        self.assertEqual(hashlib.sha256(asset.read()).hexdigest(), digest, label)
                with open(os.path.join(private, "notes.txt"), "rb") as notes:
                    self.assertEqual(notes.read(), b"the app's own data", label)
                self.assertEqual(os.listdir(self.host(s, "staging")), [], label)
            # The app still launches as the build its listing names.
            launch = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
            self.assertEqual(launch["result"]["buildID"], "%016X" % current)
            await s.close()
        self.run_async(scenario())


    def test_every_one_of_35_installs_is_answered(self):
        # An app that keeps the bridge's queue busy with its console output while the installs
        # run.
        chatty = bundle([
            ("manifest.json", manifest(1, extra={
                "appType": "app", "main": "app/index.js", "svgMain": "resources/index.gui",
                "svgWidgets": "resources/widget.defs"}).encode()),
            ("resources/index.gui", b"<svg></svg>"), ("resources/widget.defs", b"<svg></svg>"),
            ("app/index.js", b"setInterval(function () {\n"
                             b"  for (var i = 0; i < 40; i++) console.log('tick ' + i);\n"
                             b"}, 5);\n")])
        filler = os.urandom(1000000)

        async def scenario():
            s = await self.session()
            self.assertInstalled(await s.install(chatty), 1)
            launch = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
            self.assertIn("result", launch)
            uuids = ["5f0e2d3c-4b5a-4978-8796-a5b4c3d2%04x" % n for n in range(35)]
            for n, uuid in enumerate(uuids):
                files = [("manifest.json", manifest(1, uuid, "App %d" % n).encode()),
                         ("app/main.js", b"// app %d" % n), ("res/fill.bin", filler)]
                try:
                    answer = await asyncio.wait_for(s.install(bundle(files)), 60)
                except (asyncio.TimeoutError, websockets.ConnectionClosed) as error:
                    self.fail("install %d was not answered (%r); the simulator said %r" % (
                        n + 1, error, s.sim.stdout()[-1500:]))
                self.assertInstalled(answer, 1, uuid=uuid)
            self.assertEqual(sorted(a["uuid"] for a in await s.apps()), sorted(uuids + [UUID]))
            await s.answering()
            await s.close()
        self.run_async(scenario())

if __name__ == "__main__":
    unittest.main()

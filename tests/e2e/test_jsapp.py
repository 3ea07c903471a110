"""JavaScript apps on the real binary: real ZIP bundles installed over a bridge host of our own
(a websockets server the simulator connects to), launched with "app.launchComponent", and what
the app host prints on standard output and sends over the bridge."""
import asyncio
import json
import os
import struct
import unittest

from test_install import UUID, Session, bundle, run_sessions

INDEX = b"""var x = 1;
var y = 2;
console.log("a");
console.warn("b", 42);
"""


def zipfile_members(data):
    """The (name, bytes) members of a ZIP bundle, in order."""
    import io
    import zipfile
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return [(info.filename, archive.read(info)) for info in archive.infolist()]


def app_bundle(files, build_id=1, extra=None, drop=()):
    fields = {"name": "JsDemo", "uuid": UUID, "buildId": str(build_id), "appType": "app",
              "main": "app/index.js", "svgMain": "resources/index.gui",
              "svgWidgets": "resources/widget.defs"}
    fields.update(extra or {})
    for key in drop:
        fields.pop(key, None)
    members = [("manifest.json", json.dumps(fields, indent=2).encode()),
               ("resources/index.gui", b"<svg></svg>"), ("resources/widget.defs", b"<svg></svg>")]
    return bundle(members + list(files.items()))


class JsAppHarness(unittest.TestCase):
    """Sessions of a simulator with a bridge host, shared by every JavaScript app suite; it holds
    no tests of its own."""

    def setUp(self):
        self.sessions = []

    def tearDown(self):
        for session in reversed(self.sessions):
            session.sim.stop()

    def run_async(self, coroutine, timeout=150):
        return run_sessions(self, coroutine, timeout)

    async def session(self):
        session = Session(self)
        self.sessions.append(session)
        return await session.open()

    async def install_and_launch(self, s, data):
        answer = await s.install(data)
        self.assertIn("result", answer, answer)
        return await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})

    def wait(self, s, text, timeout=60.0):
        self.assertTrue(s.sim.wait_for_output(text, timeout),
                        s.sim.stdout().decode(errors="replace")[-4000:])

    async def bridge_until(self, s, predicate, timeout=60.0):
        """Bridge notifications up to the first that the predicate accepts."""
        seen = []
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            try:
                message = await s.bridge.receive(max(0.1, deadline - loop.time()))
            except asyncio.TimeoutError:
                raise AssertionError("no such bridge notification in %.0f s; seen: %s" %
                                     (timeout, [m.get("method") for m in seen])) from None
            seen.append(message)
            if predicate(message):
                return seen

    async def control_request(self, s, method, timeout=60.0):
        """The simulator's next request of that method on the control channel."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            message = await s.control.next(max(0.1, deadline - loop.time()))
            if message.get("method") == method:
                return message


class JsApp(JsAppHarness):
    def test_the_apps_view_is_drawn(self):
        """The bundle's main view is loaded from its assets and reaches the control client."""
        view = (b"<svg id='main' width='300' height='300' viewport-fill='black'>"
                b"<rect id='panel' x='0' y='0' width='300' height='100' fill='#00FF00'/></svg>")
        data = app_bundle({"app/index.js": b"console.log('drawn');"})
        data = bundle([(name, view if name == "resources/index.gui" else content)
                       for name, content in zipfile_members(data)])

        def green(frame, x, y):
            at = (y * 300 + x) * 4
            px = frame[at:at + 4]
            return sorted(px) == [0, 0, 255, 255]

        async def scenario():
            s = await self.session()
            answer = await self.install_and_launch(s, data)
            self.assertIn("result", answer, answer)
            self.wait(s, b"drawn")
            loop = asyncio.get_running_loop()
            deadline = loop.time() + 60
            while True:
                frame = await s.control.client.next_frame(max(0.1, deadline - loop.time()))
                if green(frame, 150, 50) and not green(frame, 150, 250):
                    break
        self.run_async(scenario())

    def test_launch_prints_version_and_console_lines_on_stdout_and_bridge(self):
        async def scenario():
            s = await self.session()
            i18n = {"en-US": {"resources": "resources/en.po"},
                    "fr-FR": {"resources": "resources/fr.po"}}
            launched = await self.install_and_launch(s, app_bundle(
                {"app/index.js": INDEX, "resources/en.po": b'msgid "a"\nmsgstr "A"\n'},
                extra={"i18n": i18n}))
            self.assertIn("result", launched, launched)
            self.wait(s, b"JS Application Compatibility Version: 1.0.0")
            self.wait(s, b"Locale file '/mnt/assets/resources/fr.po' not found for fr-FR")
            self.assertNotIn(b"not found for en-US", s.sim.stdout())
            self.wait(s, b"./app/index.js:3:1> a\r\n")
            # One line each, in the script's order; the bridge's log lines may fall between.
            self.wait(s, b"./app/index.js:4:1> 42\r\n")
            out = s.sim.stdout()
            self.assertLess(out.index(b"./app/index.js:4:1> b\r\n"),
                            out.index(b"./app/index.js:4:1> 42\r\n"))
            seen = await self.bridge_until(
                s, lambda m: m.get("method") == "console.message"
                and m["params"].get("message") == ["42"])
            console = [m["params"] for m in seen if m.get("method") == "console.message"]
            started = next(c for c in console if c["message"] == ["App Started"])
            self.assertTrue(started["fromHost"])
            line_a = next(c for c in console if c["message"] == ["a"])
            self.assertEqual((line_a["kind"], line_a["fromHost"]), ("log", False))
            # The bridge carries the 0-based position of the printed 1-based one.
            self.assertEqual(line_a["position"],
                             {"source": "app:///./app/index.js", "line": 2, "column": 0})
            warn = next(c for c in console if c["message"] == ["b"])
            self.assertEqual((warn["kind"], warn["position"]["line"]), ("warn", 3))
            await s.answering()
        self.run_async(scenario())

    def test_unhandled_error_prints_its_backtrace_and_the_app_keeps_running(self):
        source = b"""function inner() {
  throw new TypeError("boom");
}
function outer() { inner(); }
outer();
"""
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": source}))
            self.wait(s, b"./app/index.js:2:3> Unhandled TypeError: boom\r\n"
                         b"  at ./app/index.js:2:3\r\n  at ./app/index.js:4:")
            self.wait(s, b"  at ./app/index.js:5:1\r\n")
            await s.answering()
            answer = await s.bridge.call("app.debug.evalToString", {"cmd": "1 + 2"})
            self.assertEqual(answer.get("result"), {"success": True, "value": "3"}, answer)
        self.run_async(scenario())

    def test_eval_results_and_errors(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(
                s, app_bundle({"app/index.js": b"var counter = 41;\nconsole.log('ready');\n"}))
            self.wait(s, b"./app/index.js:2:1> ready")
            for cmd, value in (("counter + 1", "42"), ("'x' + 'y'", "xy"), ("[1, 2]", "1,2")):
                answer = await s.bridge.call("app.debug.evalToString", {"cmd": cmd})
                self.assertEqual(answer.get("result"), {"success": True, "value": value}, answer)
            failed = await s.bridge.call("app.debug.evalToString", {"cmd": "nosuchname"})
            self.assertEqual(failed.get("result"), {"success": False}, failed)
            self.wait(s, b"Unhandled ReferenceError")
            # Two requests at once: the second is refused while the first runs.
            slow = "var n = 0; for (var i = 0; i < 2000000; i++) n += i; n"
            for id_, cmd in ((500, slow), (501, "1")):
                await s.bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": id_,
                                                   "method": "app.debug.evalToString",
                                                   "params": {"cmd": cmd}}))
            refused = await s.bridge.reply(501)
            self.assertEqual(refused["error"]["message"],
                             "Concurrent eval requests are not supported.", refused)
            first = await s.bridge.reply(500)
            self.assertEqual(first.get("result"), {"success": True, "value": "1999999000000"})
            # A command longer than the hand-off's 127 bytes is refused, not cut or emptied.
            long = await s.bridge.call("app.debug.evalToString", {"cmd": "1+" * 100 + "1"})
            self.assertIn("error", long, long)
            answer = await s.bridge.call("app.debug.evalToString", {"cmd": "counter"})
            self.assertEqual(answer.get("result"), {"success": True, "value": "41"}, answer)
            # An eval that runs the heap out ends the app: it is answered then, and the next
            # one goes to the app launched again.
            exhaust = "var k = []; while (true) k.push('x' + k.length);"
            ended = await s.bridge.call("app.debug.evalToString", {"cmd": exhaust})
            self.assertEqual(ended.get("error", {}).get("message"),
                             "The application ended before the eval completed.", ended)
            launched = await s.bridge.call("app.launchComponent",
                                           {"component": "app", "uuid": UUID})
            self.assertIn("result", launched, launched)
            while s.sim.stdout().count(b"./app/index.js:2:1> ready") < 2:
                await asyncio.sleep(0.02)
            answer = await s.bridge.call("app.debug.evalToString", {"cmd": "counter"})
            self.assertEqual(answer.get("result"), {"success": True, "value": "41"}, answer)
        self.run_async(scenario())

    def test_require_files_and_api_version_gating(self):
        files = {
            "app/index.js": b"var lib = require('./lib/a.js');\nconsole.log(lib.name + lib.b);\n"
                            b"try { require('crypto'); } catch (e) { console.log(e.message); }\n"
                            b"try { require('./nope.js'); } catch (e) { console.log(e.message); }\n",
            "app/lib/a.js": b"exports.name = 'A'; exports.b = require('./b.js').value;\n",
            "app/lib/b.js": b"exports.value = 7;\n",
        }

        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(files, extra={"apiVersion": "2.0.0"}))
            self.wait(s, b"JS Application Compatibility Version: 2.0.0")
            self.wait(s, b"./app/index.js:2:1> A7\r\n")
            self.wait(s, b"> Cannot find module 'crypto'\r\n")
            self.wait(s, b"> Cannot find module './nope.js'\r\n")
        self.run_async(scenario())

    def test_unsupported_api_versions_are_refused_and_the_system_goes_on(self):
        async def scenario():
            s = await self.session()
            for build, version in ((1, "7.0.0"), (2, "6.0.0-beta")):
                await self.install_and_launch(
                    s, app_bundle({"app/index.js": b"console.log('must not run');\n"},
                                  build_id=build, extra={"apiVersion": version}))
                self.wait(s, ("JS Application Version: %s" % version).encode())
                self.wait(s, ("App API version %s is not supported" % version).encode())
                await s.answering()
            self.assertNotIn(b"must not run", s.sim.stdout())
            # A good version of the app launches afterwards.
            await self.install_and_launch(
                s, app_bundle({"app/index.js": b"console.log('runs');\n"}, build_id=3))
            self.wait(s, b"./app/index.js:1:1> runs")
        self.run_async(scenario())

    def test_snapshot_cache_is_made_reused_and_rebuilt(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": INDEX}))
            # Other threads' log lines may fall between these, and inside the first: the reason
            # and what follows from it are printed apart.
            self.wait(s, b"No snapshot found")
            self.wait(s, b", creating new snapshot...\n")
            self.wait(s, b"Snapshot saved: /mnt/cache/index.js.snapshot\n")
            self.wait(s, b"Snapshot loaded and executed (total time: ")
            cache = os.path.join(s.sim.folder, "apps", "1", "assets", "cache",
                                 "index.js.snapshot")
            with open(cache, "rb") as f:
                data = f.read()
            # The cache word 3, then the engine's header: "QOLL", version 19.
            self.assertEqual(struct.unpack_from("<I4sI", data), (3, b"QOLL", 19))
            self.assertEqual(struct.unpack_from("<I", data, 4 + 16)[0], 1)

            source = os.path.join(s.sim.folder, "apps", "1", "assets", "app", "index.js")
            damaged = bytearray(data)
            damaged[len(damaged) // 2] ^= 0xFF
            for name, content, expected in (
                    ("reused", None, b"Snapshot found: /mnt/cache/index.js.snapshot\n"),
                    # The engine refuses the damaged file; it is rebuilt quietly and runs once.
                    ("damaged", bytes(damaged), b"Snapshot found: /mnt/cache/index.js.snapshot\n"),
                    ("old format", b"\x02\x00\x00\x00" + data[4:],
                     b"Snapshot format outdated/corrupt"),
                    ("short", b"\x03\x00", b"Snapshot format outdated/corrupt"),
                    # A source edited after the cache was made.
                    ("outdated", "older", b"Snapshot outdated")):
                with self.subTest(name):
                    if content == "older":
                        edited = os.stat(source).st_mtime
                        os.utime(cache, (edited - 60, edited - 60))
                    elif content is not None:
                        with open(cache, "wb") as f:
                            f.write(content)
                    before = len(s.sim.stdout())
                    launched = await s.bridge.call("app.launchComponent",
                                                   {"component": "app", "uuid": UUID})
                    self.assertIn("result", launched, launched)
                    deadline = asyncio.get_running_loop().time() + 20
                    while asyncio.get_running_loop().time() < deadline:
                        tail = s.sim.stdout()[before:]
                        if expected in tail and tail.count(b"./app/index.js:4:1> 42") >= 1:
                            break
                        await asyncio.sleep(0.1)
                    tail = s.sim.stdout()[before:]
                    self.assertIn(expected, tail, tail.decode(errors="replace")[-2000:])
                    rebuilt = not expected.startswith(b"Snapshot found")
                    self.assertEqual(b", creating new snapshot...\n" in tail, rebuilt)
                    self.assertEqual(tail.count(b"./app/index.js:3:1> a"), 1)
                    with open(cache, "rb") as f:
                        self.assertEqual(f.read(), data)  # rebuilt as it was first made
        self.run_async(scenario())

    def test_a_script_cache_brought_by_the_bundle_is_never_run(self):
        async def scenario():
            s = await self.session()
            # A well-formed cache word and a claimed engine header, but byte code of the bundle's
            # own making: the install drops it and the host compiles the source.
            forged = struct.pack("<I4sI", 3, b"QOLL", 19) + b"\xff" * 256
            await self.install_and_launch(s, app_bundle({"app/index.js": INDEX,
                                                         "cache/index.js.snapshot": forged}))
            self.wait(s, b"No snapshot found")
            self.wait(s, b", creating new snapshot...\n")
            self.wait(s, b"./app/index.js:4:1> 42")
            cache = os.path.join(s.sim.folder, "apps", "1", "assets", "cache",
                                 "index.js.snapshot")
            with open(cache, "rb") as f:
                self.assertNotEqual(f.read(), forged)
        self.run_async(scenario())

    def test_a_script_throwing_the_engines_refusal_text_runs_once(self):
        source = b"console.log('once');\nthrow new TypeError('Invalid snapshot format');\n"

        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": source}))
            self.wait(s, b"./app/index.js:2:1> Unhandled TypeError: Invalid snapshot format")
            self.wait(s, b"Snapshot loaded and executed")
            self.assertEqual(s.sim.stdout().count(b"./app/index.js:1:1> once"), 1)
        self.run_async(scenario())

    def test_engine_faults_end_only_the_app(self):
        # The engine turns deep recursion into a RangeError; running out of its heap is fatal; a
        # script that never returns leaves the app unanswering, and the launcher ends it (its
        # thread is stopped, so the next app has the engine to itself).
        cases = [
            ("recursion", b"function f(n) { return f(n + 1) + 1; }\nf(0);\n",
             b"Unhandled RangeError"),
            ("memory", b"var keep = [];\nwhile (true) { keep.push('x' + keep.length); }\n",
             b":1:1> Fatal Quoll Error: ERR_OUT_OF_MEMORY"),
            ("endless", b"var n = 0;\nwhile (true) { n++; }\n", b": Unresponsive\r\n"),
        ]
        async def scenario():
            s = await self.session()
            for build, (name, source, printed) in enumerate(cases, 1):
                with self.subTest(name):
                    before = len(s.sim.stdout())
                    await self.install_and_launch(
                        s, app_bundle({"app/index.js": source}, build_id=build))
                    self.wait(s, printed, 60)
                    await s.answering()
                    self.assertIn(printed, s.sim.stdout()[before:])
            await self.install_and_launch(
                s, app_bundle({"app/index.js": b"console.log('after faults');\n"}, build_id=9))
            self.wait(s, b"./app/index.js:1:1> after faults")
            self.assertNotIn(b"Execution stopped", s.sim.stdout())
            await s.answering()
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""An app developer's first hour on the real binary: the README's sample sideloaded with
scripts/sideload, a variant whose script does not parse reported with its file and line, the
console's JavaScript prompt showing each line's value, a console on a terminal that shows each
typed line once, and the developer bridge answering an evaluation while the console's prompt
holds the engine."""
import asyncio
import json
import os
import pty
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from gui_support import copy_run_resources
from simulator_process import SIMULATOR, Simulator
from test_install import Session
from test_jsapp import UUID, app_bundle

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SIDELOAD = os.path.join(ROOT, "scripts", "sideload")
SAMPLE_DIR = os.path.join(ROOT, "samples", "hello")
JS_PROMPT = b"JS >> "
CONSOLE_PROMPT = b"mfgtst $ "
# Where the broken variant's script stops: line 5, column 13 ("var count = ;").
BROKEN_AT = b"./app/index.js:5:13> Unhandled SyntaxError: "


def broken_variant(folder):
    """samples/hello as another app whose script does not parse."""
    shutil.copytree(SAMPLE_DIR, folder)
    with open(os.path.join(folder, "manifest.json")) as source:
        manifest = json.load(source)
    manifest.update({"name": "Broken", "uuid": "5f0e4e2c-3a0b-4c55-9d0e-7a1c2b3d4e5f"})
    with open(os.path.join(folder, "manifest.json"), "w") as out:
        json.dump(manifest, out)
    script = os.path.join(folder, "app", "index.js")
    with open(script) as source:
        text = source.read()
    assert "var count = 0;" in text.splitlines()[4], "the sample's fifth line moved"
    with open(script, "w") as out:
        out.write(text.replace("var count = 0;", "var count = ;"))


class Newcomer(unittest.TestCase):
    def test_sideload_a_sample_and_a_broken_variant_then_evaluate_in_the_prompt(self):
        folder = tempfile.mkdtemp(prefix="ovsim-first-hour-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        copy_run_resources(os.path.join(folder, "Resources"))
        sim = Simulator.with_control_port(folder=folder)
        self.addCleanup(sim.stop)

        def sideload(app):
            return subprocess.run([SIDELOAD, "--port", str(sim.port), app], cwd=ROOT,
                                  capture_output=True, text=True, timeout=180)

        first = sideload(SAMPLE_DIR)
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertIn("and it runs", first.stdout)
        self.assertTrue(sim.wait_for_output(b"hello: started"), sim.stdout()[-3000:])

        broken = os.path.join(folder, "broken")
        broken_variant(broken)
        before = len(sim.stdout())
        result = sideload(broken)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertNotIn("and it runs", result.stdout)
        self.assertIn("stopped at load", result.stderr)
        self.assertIn(BROKEN_AT.decode(), result.stderr)
        # The simulator names the file, line and column once, and nothing else of it.
        self.assertTrue(sim.wait_for_output(BROKEN_AT), sim.stdout()[-3000:])
        out = sim.stdout()[before:]
        self.assertEqual(out.count(b"SyntaxError"), 1, out.decode(errors="replace")[-3000:])
        for never in (b"(null):1:1>", b"failed to pre-parse snapshot", b"[line: "):
            self.assertNotIn(never, out)

        again = sideload(SAMPLE_DIR)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)

        # The prompt shows each line's value, an object as its JSON text, and an error as an
        # unhandled one; a console line of the app is a line of its own with its level.
        sim.wait_for_console()

        def type_line(line, wanted, value=False, timeout=60):
            """Types the line and waits for the wanted text after it; a value is a line of its
            own (right after the prompt, as typed characters are not echoed here, or after a
            log line of another thread)."""
            out = sim.stdout()
            start = max(out.rfind(JS_PROMPT), 0) if line != "js repl" else len(out)
            pattern = re.compile(rb"(?:\n|" + re.escape(JS_PROMPT) + rb")" + re.escape(wanted))
            sim.process.stdin.write(line.encode() + b"\n")
            sim.process.stdin.flush()
            deadline = time.monotonic() + timeout
            while True:
                seen = sim.stdout()[start:]
                if pattern.search(seen) if value else wanted in seen:
                    return seen
                if time.monotonic() > deadline or sim.process.poll() is not None:
                    raise AssertionError("no %r after %r; seen %r" % (wanted, line, seen[-2000:]))
                time.sleep(0.05)

        type_line("js repl", JS_PROMPT)
        # Typed characters are not echoed here: each value follows the prompt.
        type_line("1+2*3", b"7\r\n", value=True)
        type_line("'n=' + count", b"n=0\r\n", value=True)
        type_line("({a: 1, b: [2, 'c']})", b'{"a":1,"b":[2,"c"]}\r\n', value=True)
        # An app's console prints one line per argument, each as its text.
        logged = type_line("console.log('a', {b: 1}); console.warn('w')", b"> w\r\n")
        self.assertIn(b"> a\r\n", logged)
        self.assertIn(b"> [object Object]\r\n", logged)
        type_line("nosuchname", b"is not defined")
        self.assertNotIn(b"Failed to send eval result", sim.stdout())
        type_line("!", b"Exiting Quoll REPL")


class Terminal(unittest.TestCase):
    """The console on a terminal of its own, which echoes what is typed as terminals do."""

    def test_a_typed_line_is_shown_once(self):
        folder = tempfile.mkdtemp(prefix="ovsim-terminal-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        os.makedirs(os.path.join(folder, "Resources"))
        master, slave = pty.openpty()
        environment = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        process = subprocess.Popen([SIMULATOR, "--headless"], cwd=folder, env=environment,
                                   stdin=slave, stdout=slave, stderr=slave)
        os.close(slave)
        self.addCleanup(os.close, master)
        self.addCleanup(process.wait, 10)
        self.addCleanup(process.kill)
        seen = bytearray()
        lock = threading.Condition()

        def pump():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    chunk = b""
                with lock:
                    if not chunk:
                        lock.notify_all()
                        return
                    seen.extend(chunk)
                    lock.notify_all()

        threading.Thread(target=pump, daemon=True).start()

        def wait_for(text, after=0, timeout=60):
            deadline = time.monotonic() + timeout
            with lock:
                while text not in seen[after:]:
                    left = deadline - time.monotonic()
                    if left <= 0 or process.poll() is not None:
                        raise AssertionError("no %r on the terminal; it shows %r" %
                                             (text, bytes(seen[-2000:])))
                    lock.wait(min(left, 0.1))
                return bytes(seen[after:])

        wait_for(CONSOLE_PROMPT)
        with lock:
            start = len(seen)
        os.write(master, b"gfx tsize\n")
        shown = wait_for(b"[width,height]=[300,300]", start)
        shown = shown[:shown.index(b"[width,height]")]
        self.assertEqual(shown.count(b"gfx tsize"), 1, shown)


class EvalBesideThePrompt(unittest.TestCase):
    """The developer bridge is not held by the console's JavaScript prompt."""

    def setUp(self):
        self.sessions = []

    def tearDown(self):
        for session in reversed(self.sessions):
            session.sim.stop()

    def test_an_eval_while_the_prompt_waits_is_refused_at_once_and_the_bridge_answers(self):
        async def scenario():
            s = Session(self)
            self.sessions.append(s)
            await s.open()
            installed = await s.install(app_bundle(
                {"app/index.js": b"var answer = 41;\nconsole.log('ready');\n"}))
            self.assertIn("result", installed, installed)
            launched = await s.bridge.call("app.launchComponent", {"component": "app",
                                                                   "uuid": UUID})
            self.assertIn("result", launched, launched)
            self.assertTrue(s.sim.wait_for_output(b"./app/index.js:2:1> ready"))
            s.sim.wait_for_console()
            before = len(s.sim.stdout())
            s.sim.process.stdin.write(b"js repl\n")
            s.sim.process.stdin.flush()
            self.assertTrue(await asyncio.to_thread(
                lambda: s.sim.wait_for_output(JS_PROMPT) and
                JS_PROMPT in s.sim.stdout()[before:]))
            # The prompt waits for a line: the evaluation is answered at once with why, and
            # the bridge goes on answering.
            try:
                refused = await s.bridge.call("app.debug.evalToString", {"cmd": "answer + 1"},
                                              timeout=20)
            except asyncio.TimeoutError:
                raise AssertionError("the bridge did not answer the evaluation in 20 s while "
                                     "the console's prompt waited for a line") from None
            self.assertIn("error", refused, refused)
            self.assertIn("console's JS prompt holds the engine", refused["error"]["message"])
            listed = await s.contents(UUID)
            self.assertIn("app/index.js", listed)
            await s.answering()
            # Left, the prompt gives the engine back.
            s.sim.process.stdin.write(b"!\n")
            s.sim.process.stdin.flush()
            self.assertTrue(await asyncio.to_thread(
                s.sim.wait_for_output, b"Exiting Quoll REPL"))
            answer = await s.bridge.call("app.debug.evalToString", {"cmd": "answer + 1"})
            self.assertEqual(answer.get("result"), {"success": True, "value": "42"}, answer)
            await s.close()
        asyncio.run(asyncio.wait_for(scenario(), 150))


if __name__ == "__main__":
    unittest.main()

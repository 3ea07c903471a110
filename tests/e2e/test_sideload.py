"""The README's way onto the watch, on the real binary: its sideload command run as written (the
sample app of samples/hello sent by scripts/sideload through the simulator's own links), and its
requests sent as they stand there and answered as it says. The sample app runs, draws its view
and counts a tap; the tool's refusals say why."""
import asyncio
import base64
import json
import os
import re
import secrets
import shlex
import shutil
import subprocess
import tempfile
import unittest

from control_client import Client
from gui_support import copy_run_resources
from sim_links import INSTALL_CHUNK, BridgeServer, bundle_of, request
from simulator_process import Simulator, free_port

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SAMPLE_DIR = os.path.join(ROOT, "samples", "hello")
SAMPLE_UUID = "60363b43-0d4b-49b5-9c51-0a153b03fa3f"
# The port the README's commands use: a machine running tests side by side may hold it, so the
# commands run with a free one in its place.
README_PORT = "63981"
SECTION = "## Sideloading an app"
EXCHANGE = re.compile(r"^    (control|bridge) (→|←) (.*)$")
BACKGROUND = (0x10, 0x20, 0x40)


def readme_lines():
    """The lines of the README's section on sideloading."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = text[text.index(SECTION):]
    return section[:section.find("\n## ", len(SECTION))].splitlines()


def readme_command(program):
    """The README's command line that runs the program, as written."""
    lines = [line.strip() for line in readme_lines() if line.startswith("    " + program + " ")]
    assert len(lines) == 1, "the README gives %r %d times" % (program, len(lines))
    return lines[0]


def readme_exchange():
    """The README's requests and answers: (link, direction, message) in order."""
    return [(m.group(1), m.group(2), json.loads(m.group(3)))
            for m in map(EXCHANGE.match, readme_lines()) if m]


def fill(template, values):
    """The request with every "<name>" string replaced by its value."""
    if isinstance(template, dict):
        return {key: fill(value, values) for key, value in template.items()}
    if isinstance(template, list):
        return [fill(value, values) for value in template]
    if isinstance(template, str) and template in values:
        return values[template]
    return template


def matches(template, value, values):
    """Whether the answer is what the README shows: "…" stands for anything, a "<name>" takes
    the value it stands for, and objects have the members shown, no more."""
    if template == "…":
        return True
    if isinstance(template, str) and re.fullmatch(r"<[^>]+>", template):
        values[template] = value
        return True
    if isinstance(template, dict):
        return isinstance(value, dict) and template.keys() == value.keys() and all(
            matches(template[key], value[key], values) for key in template)
    if isinstance(template, list):
        return isinstance(value, list) and len(template) == len(value) and all(
            matches(t, v, values) for t, v in zip(template, value))
    return template == value


def pixel(frame, x, y):
    at = (y * 300 + x) * 4
    return tuple(frame[at:at + 3])


def near(colour, wanted):
    return all(abs(a - b) <= 8 for a, b in zip(colour, wanted))


class Sideload(unittest.TestCase):
    def start(self):
        folder = tempfile.mkdtemp(prefix="ovsim-sideload-")
        copy_run_resources(os.path.join(folder, "Resources"))
        sim = Simulator.with_control_port(folder=folder)
        self.addCleanup(sim.stop)
        return sim

    def sideload(self, sim_port, *args):
        """The README's sideload command with other arguments in place of its own."""
        words = shlex.split(readme_command("scripts/sideload"))
        line = " ".join(shlex.quote(w) for w in words[:1] + list(args))
        return subprocess.run(["/bin/sh", "-c", line.replace(README_PORT, str(sim_port))],
                              cwd=ROOT, capture_output=True, text=True, timeout=180)

    def test_the_readme_command_sideloads_the_sample_app_which_runs(self):
        self.assertEqual(shlex.split(readme_command("scripts/run-simulator"))[1:],
                         ["--simulator-control-port", README_PORT])
        sim = self.start()
        line = readme_command("scripts/sideload").replace(README_PORT, str(sim.port))
        result = subprocess.run(["/bin/sh", "-c", line], cwd=ROOT, capture_output=True,
                                text=True, timeout=180)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("installed %s build 0000000000000001 (full), and it runs" % SAMPLE_UUID,
                      result.stdout)
        self.assertTrue(sim.wait_for_output(b"hello: started"), sim.stdout()[-3000:])
        # The switcher takes the touches of the launch's transition: the tap comes after it.
        self.assertTrue(sim.wait_for_output(b"Launch complete"), sim.stdout()[-3000:])
        # The screen stays on for the tap: left alone for 10 s it goes dark, and a touch on a
        # dark screen wakes it instead of pressing what it aims at.
        sim.process.stdin.write(b"settings set backlight_delay 96 234\n")
        sim.process.stdin.flush()
        self.assertTrue(sim.wait_for_output(b"*dat,PASS"), sim.stdout()[-3000:])

        async def screen():
            client = await Client.connect(sim.port)
            await client.call(request("initialize", {}, 1))
            # The view: its background, and its white title in the upper half.
            while True:
                frame = await client.next_frame()
                title = [pixel(frame, x, y) for x in range(100, 200) for y in range(95, 140)]
                if near(pixel(frame, 10, 250), BACKGROUND) and \
                        any(min(colour) > 200 for colour in title):
                    break
            for state in ("down", "up"):
                answer = json.loads(await client.call(request(
                    "input.touch", {"state": state, "location": {"x": 150, "y": 250}}, 2)))
                self.assertIn("result", answer, answer)
            await client.close()
        asyncio.run(asyncio.wait_for(screen(), 90))
        self.assertTrue(sim.wait_for_output(b"hello: 1 tap"), sim.stdout()[-3000:])

        # What it cannot do, it says: an app the watch would not run, one it refuses, no
        # simulator to talk to.
        folder = tempfile.mkdtemp(prefix="ovsim-sideload-app-")
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(SAMPLE_DIR, "manifest.json")) as sample:
            fields = json.load(sample)
        for changed, port, code, text in [
                ({"appType": None}, sim.port, 1,
                 'manifest.json has no "appType": the watch would install the app but never run'),
                ({"buildId": "2x"}, sim.port, 1,
                 'install refused: Install failed: manifest.json: "buildId" is missing or is not '
                 'a number'),
                ({}, free_port(), 1, "no simulator-control server on 127.0.0.1:")]:
            manifest = {k: v for k, v in dict(fields, **changed).items() if v is not None}
            with open(os.path.join(folder, "manifest.json"), "w") as out:
                json.dump(manifest, out)
            with self.subTest(changed=changed):
                result = self.sideload(port, "--port", README_PORT, folder)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(text, result.stderr)

    def test_the_readme_requests_are_answered_as_it_says(self):
        sim = self.start()
        exchange = readme_exchange()
        self.assertGreater(len(exchange), 10)
        data = bundle_of(SAMPLE_DIR)

        async def scenario():
            authorization = "Bearer " + secrets.token_urlsafe(16)
            server = BridgeServer(authorization=authorization)
            bridge_port = await server.start()
            values = {"<bridge url>": "ws://127.0.0.1:%d/" % bridge_port,
                      "<authorization>": authorization}
            control = await Client.connect(sim.port)
            links = {"control": control.socket}
            for link, direction, message in exchange:
                if link == "bridge" and link not in links:
                    links[link] = await asyncio.wait_for(server.connections.get(), 60)
                if direction == "←":
                    await self.answer(links[link], message, values, link)
                    continue
                # "io.write" goes once for each piece of the bundle; the README's answer line
                # stands for the last one's.
                pieces = [None]
                if message["params"].get("data") == "<base64>":
                    pieces = [data[at:at + INSTALL_CHUNK]
                              for at in range(0, len(data), INSTALL_CHUNK)]
                for number, piece in enumerate(pieces, 1):
                    if piece is not None:
                        values["<base64>"] = base64.b64encode(piece).decode()
                    await links[link].send(json.dumps(fill(message, values)))
                    if number < len(pieces):
                        await self.answer(links[link], {"id": message["id"]}, values, link)
            await control.close()
            await server.close()
        asyncio.run(asyncio.wait_for(scenario(), 120))
        self.assertTrue(sim.wait_for_output(b"hello: started"), sim.stdout()[-3000:])

    async def answer(self, socket, template, values, link):
        """Waits for the answer of the template's id (or the notification of its method) and
        checks it against the template; frames and other messages in between are passed."""
        while True:
            text = await asyncio.wait_for(socket.recv(), 60)
            if isinstance(text, bytes):
                continue
            message = json.loads(text)
            if "id" in template and message.get("id") == template["id"] and \
                    "method" not in message:
                break
            if "id" not in template and message.get("method") == template["method"]:
                break
        if set(template) == {"id"}:
            self.assertIn("result", message, message)
            return
        self.assertTrue(matches(template, message, values),
                        "%s answered %s, the README shows %s" % (link, message, template))


if __name__ == "__main__":
    unittest.main()

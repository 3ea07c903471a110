"""Launching JavaScript apps again and again on the real binary: real ZIP bundles installed over a
bridge host of our own, launched with "app.launchComponent", ended with the back button, and
what the process's memory, its output and the bridge show about each launch."""
import asyncio
import time
import unittest

import test_jsapp
from control_client import request
from test_install import UUID
from test_jsapp import app_bundle

TINY = b"console.log('tiny app ran');\n"
RAN = b"> tiny app ran\r\n"
APP = {"uuid": UUID, "buildID": "0000000000000001"}
CLOSED = b"Sending notification of type: experimental.lifecycle.appClosed"


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise AssertionError("no VmRSS for process %d" % pid)


class JsAppLaunches(unittest.TestCase):
    setUp = test_jsapp.JsApp.setUp
    tearDown = test_jsapp.JsApp.tearDown
    run_async = test_jsapp.JsApp.run_async
    session = test_jsapp.JsApp.session
    wait = test_jsapp.JsApp.wait

    async def wait_count(self, s, text, count, timeout=30.0):
        """Waits until stdout holds the text at least count times."""
        deadline = time.monotonic() + timeout
        while s.sim.stdout().count(text) < count:
            if time.monotonic() > deadline or s.sim.process.poll() is not None:
                self.fail("%r seen %d times, wanted %d: %s" % (
                    text, s.sim.stdout().count(text), count,
                    s.sim.stdout().decode(errors="replace")[-3000:]))
            await asyncio.sleep(0.02)

    async def launch_and_end(self, s, uuid=UUID, ran=RAN):
        """One launch over the bridge up to the app's line, then the control channel ends it."""
        runs, closes = s.sim.stdout().count(ran), s.sim.stdout().count(CLOSED)
        answer = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": uuid})
        self.assertIn("result", answer, answer)
        await self.wait_count(s, ran, runs + 1)
        # The launcher takes the app for the foreground one once its launch transition ends.
        deadline = time.monotonic() + 30
        while True:
            stopped = await s.control.call(request("app.stop", {"app": APP}, 21))
            if "result" in stopped:
                break
            self.assertLess(time.monotonic(), deadline, stopped)
            await asyncio.sleep(0.05)
        await self.wait_count(s, CLOSED, closes + 1)

    def test_memory_stays_flat_over_many_launches(self):
        async def scenario():
            s = await self.session()
            self.assertIn("result", await s.install(app_bundle({"app/index.js": TINY})))
            sizes = {}
            for n in range(1, 61):
                await self.launch_and_end(s)
                if n in (20, 60):
                    sizes[n] = resident_mb(s.sim.process.pid)
            # Each launch once kept its toolkit's GL programs and textures, about 7 MB; what a
            # launch may keep now is allocator slack, far below a megabyte a launch.
            self.assertLess(sizes[60] - sizes[20], 40.0, sizes)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

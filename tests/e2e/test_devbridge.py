"""The developer bridge of the real binary, connected through the control channel to a bridge
server on Python's websockets library (the bridge host of the repository's own tools)."""
import asyncio
import glob
import http
import json
import os
import re
import struct
import time
import unittest

import websockets

from control_client import NULL_RESULT, Client, request
from sim_links import Bridge, BridgeServer, Control  # noqa: F401 (the other suites take them here)
from simulator_process import Simulator, free_port

TOKEN = "Bearer e2e-s3cret"
# The authorization the environment gives, for connect requests that give none.
ENV_TOKEN = "Bearer e2e-env-s3cret"
SCREEN = 300
PPM_HEADER = b"P6\n300 300\n255\n"


class DeveloperBridge(unittest.TestCase):
    def setUp(self):
        self.sim = Simulator.with_control_port(env={"OV_DEVBRIDGE_AUTHORIZATION": ENV_TOKEN})
        self.port = self.sim.port

    def tearDown(self):
        self.sim.stop()

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 90))

    async def control(self):
        # Frames pile up unread between the requests: a short close time-out lets the
        # connection go at once when the simulator ends.
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                          open_timeout=60, close_timeout=1)
        control = Control(Client(socket))
        await control.call(request("initialize", {}, 1))
        await control.status("disconnected")
        return control

    async def connect(self, control, bridge_port, path="/bridge", authorization=TOKEN):
        answer = await control.call(request("devbridge.connect", {
            "uri": "ws://127.0.0.1:%d%s" % (bridge_port, path), "authorization": authorization}))
        self.assertEqual(json.dumps(answer, separators=(",", ":")), NULL_RESULT)

    async def settled_connect(self, control, params, timeout=60.0):
        """A connect request's answer once the bridge has ended the attempt before it. A status
        notice carries the state as it is when it is sent, so the notices of an attempt sent
        late read the state the next attempt left: an "unauthorized" seen may come before the
        attempt in flight has ended, and a connect then is refused as "already connecting"."""
        deadline = time.monotonic() + timeout
        while True:
            answer = await control.call(request("devbridge.connect", params))
            if answer.get("error", {}).get("code") != 1:
                return answer
            self.assertLess(time.monotonic(), deadline, "the bridge stayed connecting: %s" % answer)
            await asyncio.sleep(0.05)

    def test_handshake_initialize_ping_screenshot_and_errors(self):
        async def scenario():
            server = BridgeServer()
            bridge_port = await server.start()
            control = await self.control()
            await self.connect(control, bridge_port)
            _, headers = await asyncio.wait_for(server.attempts.get(), 60)
            self.assertEqual(headers["X-Relay-Host-Roles"], "APP_HOST")
            self.assertEqual(headers["X-Relay-Host-ID"], "Arlet 2 Simulator")
            self.assertEqual(headers["X-Relay-Host-Display-Name"], "Arlet 2 Simulator")
            agent = re.fullmatch(r"Orvek Tessen/35\.(\d+\.\d+\.\d+)-sim-d2b0f0bc9f",
                                 headers["User-Agent"])
            self.assertIsNotNone(agent, headers["User-Agent"])
            self.assertEqual(headers["Authorization"], TOKEN)
            bridge = Bridge(await asyncio.wait_for(server.connections.get(), 60))
            await control.status("connected")

            version = agent.group(1) + "-sim-d2b0f0bc9f"
            initialized = await bridge.call("initialize", {"additionalEncodings": ["none"]})
            result = initialized["result"]
            self.assertEqual(result["device"], "Tessen 35." + version)
            self.assertEqual(result["hostKind"], "device")
            capabilities = result["capabilities"]
            self.assertEqual(capabilities["protocol"], {
                "batchRequest": False, "maxMessageSize": 8192,
                "additionalSerializations": ["cbor-definite"]})
            self.assertEqual(capabilities["appHost"]["install"]["appCompatibility"][0]["version"],
                             version)
            self.assertEqual(capabilities["appHost"]["screenshot"],
                             {"stream": True, "imageFormats": ["P6.sRGB"]})
            await control.status("initialized")

            await bridge.ws.send('{"jsonrpc":"2.0","method":"ping","id":77}')
            self.assertEqual(await bridge.ws.recv(), '{"jsonrpc":"2.0","result":null,"id":77}')

            # A screenshot: its length, the PPM header as the first chunk, the pixels in chunks
            # of at most 5952 bytes, then the finalize request; the raw file holds the same.
            answer = await bridge.call("app.screenshot.stream.capture",
                                       {"stream": 5, "imageFormat": "P6.sRGB"})
            self.assertEqual(answer["result"], {"length": 270015})
            chunks, end = await bridge.stream(5)
            self.assertEqual(end, "app.screenshot.stream.finalize")
            self.assertEqual(chunks[0], PPM_HEADER)
            self.assertTrue(all(0 < len(chunk) <= 5952 for chunk in chunks[1:]))
            pixels = b"".join(chunks[1:])
            self.assertEqual(len(pixels), SCREEN * SCREEN * 3)
            # A relative device path: the device file system decides the folder it lands in.
            raw_files = glob.glob(os.path.join(self.sim.folder, "**", "bridge_screenshot.dat"),
                                  recursive=True)
            self.assertEqual(len(raw_files), 1, raw_files)
            with open(raw_files[0], "rb") as raw:
                data = raw.read()
            self.assertEqual(data[:4], b"\xed\xfe\xce\xfa")
            self.assertEqual(struct.unpack("<HHH", data[4:10]), (SCREEN, SCREEN, 24))
            self.assertEqual(data[10:], pixels)

            cases = [
                ("app.screenshot.stream.capture", {"stream": 6, "imageFormat": "P6"}, -32602),
                ("app.screenshot.stream.capture", {"stream": "6\"", "imageFormat": "P6.sRGB"},
                 -32602),
                ("no.such.method", {}, -32601),
                ("io.write", {"stream": 3, "data": "AAAA"}, -32602),
                ("app.launchComponent", {"component": "clockface", "uuid": "x"}, -32602),
                ("app.debug.evalToString", {"cmd": "1"}, -1),
                ("app.debug.heapSnapshot.capture", {"format": "quoll-1", "stream": 1}, -1),
                ("initialize", None, -32602),
            ]
            for method, params, code in cases:
                answer = await bridge.call(method, params)
                self.assertEqual(answer["error"]["code"], code, (method, params))
            await bridge.ws.send('{"jsonrpc":"2.0","method":"in')
            self.assertEqual(await bridge.receive(), {
                "jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse Error"}, "id": None})

            # A stream that is no bundle: refused, and its staging file is gone.
            begin = await bridge.call("app.install.stream.begin", {"componentBundle": "app"})
            stream = begin["result"]["stream"]
            staging = os.path.join(self.sim.folder, "staging", "app_install.tmp%d" % stream)
            self.assertTrue(os.path.exists(staging))
            self.assertEqual((await bridge.call("io.write", {
                "stream": stream, "encoding": "none", "data": "not a zip"}))["result"], None)
            finalize = await bridge.call("app.install.stream.finalize", {"stream": stream})
            self.assertEqual(finalize["error"], {
                "code": -32603, "message": "Failed to read bundle: the bundle is not a ZIP archive"})
            # The answer goes out first; the install job then removes its staging file.
            deadline = time.monotonic() + 60
            while os.path.exists(staging) and time.monotonic() < deadline:
                await asyncio.sleep(0.05)
            self.assertFalse(os.path.exists(staging))

            await server.stop(self.sim)
        self.run_async(scenario())
        output = self.sim.stdout() + self.sim.stderr()
        self.assertIn(b'Connecting to "ws://127.0.0.1:', output)
        self.assertNotIn(b"s3cret", output)

    def test_a_screenshot_while_the_display_is_off_is_refused_at_once(self):
        async def display(control, on):
            self.assertIn("result", await control.call(request("display.update", {"on": on}, 3)))
            # The display service tells the control client once it has switched.
            while True:
                message = await control.next(60)
                if message.get("method") == "display.status" and message["params"]["on"] == on:
                    return

        async def scenario():
            server = BridgeServer()
            bridge_port = await server.start()
            control = await self.control()
            await self.connect(control, bridge_port)
            bridge = Bridge(await asyncio.wait_for(server.connections.get(), 60))
            self.assertIn("result", await bridge.call("initialize", {}))
            await display(control, False)
            answer = await bridge.call("app.screenshot.stream.capture",
                                       {"stream": 5, "imageFormat": "P6.sRGB"}, timeout=30)
            self.assertEqual(answer.get("error"), {
                "code": -1, "message": "Cannot capture a screenshot: the display is off."}, answer)
            # The bridge is free for what comes next: an install, and a ping.
            begin = await bridge.call("app.install.stream.begin", {"componentBundle": "app"},
                                      timeout=30)
            self.assertIn("result", begin, begin)
            self.assertEqual((await bridge.call("ping", timeout=30))["result"], None)
            # With the display on again the screen is captured.
            await display(control, True)
            answer = await bridge.call("app.screenshot.stream.capture",
                                       {"stream": 6, "imageFormat": "P6.sRGB"})
            self.assertEqual(answer["result"], {"length": 270015})
            chunks, end = await bridge.stream(6)
            self.assertEqual(end, "app.screenshot.stream.finalize")
            self.assertEqual(len(b"".join(chunks[1:])), SCREEN * SCREEN * 3)
            await server.stop(self.sim)
        self.run_async(scenario())

    def test_reconnect_backoff(self):
        async def scenario():
            server = BridgeServer(close_at_once=True)
            bridge_port = await server.start()
            control = await self.control()
            await self.connect(control, bridge_port)
            times = []
            for _ in range(4):
                when, _ = await asyncio.wait_for(server.attempts.get(), 60)
                times.append(when)
            await control.status("reconnectBackoff")
            for gap, delay in zip([b - a for a, b in zip(times, times[1:])], [0, 1, 2]):
                self.assertGreater(gap, delay - 0.05)
                # Generous above: a loaded machine may take a while to make the next attempt.
                self.assertLess(gap, delay + 3.0)
            await server.stop(self.sim)
        self.run_async(scenario())
        # Each close is one line, with the host's reason.
        output = self.sim.stdout()
        self.assertGreaterEqual(output.count(b"Developer bridge websocket closed (reason 1 code "
                                             b"1000): the peer closed it (bye); retrying in "), 3)
        self.assertNotIn(b"Websocket peer initiated close", output)

    def test_a_host_that_has_gone_away_is_tried_again_with_one_line_a_try(self):
        dead_port = free_port()  # nothing listens there any more
        async def scenario():
            control = await self.control()
            answer = await control.call(request("devbridge.connect", {
                "uri": "ws://127.0.0.1:%d/bridge" % dead_port, "authorization": TOKEN}))
            self.assertEqual(json.dumps(answer, separators=(",", ":")), NULL_RESULT)
            # The tries of a series come after 0, 1 and 2 seconds.
            seen = await asyncio.get_running_loop().run_in_executor(
                None, self.sim.wait_for_output, b"retrying in 4 sec", 60)
            self.assertTrue(seen, self.sim.stdout()[-3000:])
        self.run_async(scenario())
        lines = [line for line in self.sim.stdout().decode(errors="replace").splitlines()
                 if re.search(r"(?i)websocket|developer bridge|connecting to|retrying", line)
                 and "Simulator control" not in line]
        start = next(n for n, line in enumerate(lines) if "Connecting to" in line)
        tries = lines[start + 1:start + 5]
        self.assertEqual(len(tries), 4, lines[start:])
        for line, delay in zip(tries, (0, 1, 2, 4)):
            # One error line a try, with what went wrong and when the next try comes.
            self.assertRegex(line, r"^\[E\].*Developer bridge websocket closed \(reason 1 code 0\)"
                                   r": .+; retrying in %d sec" % delay, lines[start:])

    def test_unauthorized_stops_reconnecting(self):
        async def scenario():
            server = BridgeServer(refuse_status=http.HTTPStatus.UNAUTHORIZED)
            bridge_port = await server.start()
            control = await self.control()
            await self.connect(control, bridge_port)
            await asyncio.wait_for(server.attempts.get(), 60)
            await control.status("unauthorized")
            with self.assertRaises(asyncio.TimeoutError):
                await asyncio.wait_for(server.attempts.get(), 2.5)
            # A new connect request starts over, and is refused once more.
            uri = "ws://127.0.0.1:%d/bridge" % bridge_port
            control.statuses = []
            answer = await self.settled_connect(control, {"uri": uri, "authorization": TOKEN})
            self.assertEqual(json.dumps(answer, separators=(",", ":")), NULL_RESULT)
            await asyncio.wait_for(server.attempts.get(), 60)
            await control.status("unauthorized")

            # An empty authorization is none: the environment's goes in its place.
            control.statuses = []
            answer = await self.settled_connect(control, {"uri": uri, "authorization": ""})
            self.assertEqual(json.dumps(answer, separators=(",", ":")), NULL_RESULT)
            _, headers = await asyncio.wait_for(server.attempts.get(), 60)
            self.assertEqual(headers.get("Authorization"), ENV_TOKEN)
            await control.status("unauthorized")

            # URLs of the control client that are no WebSocket URL, or would add lines to the
            # handshake, are refused.
            for bad in ["http://127.0.0.1:%d/" % bridge_port,
                        "ws://127.0.0.1:%d/x\r\nX-Evil: 1" % bridge_port]:
                answer = await self.settled_connect(control, {"uri": bad})
                self.assertEqual(answer["error"]["code"], -32603, bad)
            # A host that refused the authorization is never tried again by itself: every
            # attempt it saw was asked for.
            self.assertTrue(server.attempts.empty())
            await server.stop(self.sim)
        self.run_async(scenario())
        self.assertNotIn(b"OV_DEVBRIDGE_AUTHORIZATION not set", self.sim.stdout())


if __name__ == "__main__":
    unittest.main()

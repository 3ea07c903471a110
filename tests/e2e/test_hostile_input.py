"""Hostile input from the network on the real binary: oversize and malformed messages from a
bridge host of our own and from a control client, control URIs that only look like the
configured one, web pages of other origins and sockets that hold the door without a request."""
import asyncio
import json
import socket
import time
import unittest

import websockets

from control_client import Client, request
from simulator_process import Simulator
from test_devbridge import TOKEN, Bridge, BridgeServer, Control

# Past the largest message the WebSocket layer keeps.
OVERSIZE = 600000
# The most bytes a request head may take at the control server's door.
HEAD_LIMIT = 8192


def oversize_request(id_, size=OVERSIZE):
    """An "io.write" whose id comes before a data member that makes it size bytes long."""
    head = '{"jsonrpc":"2.0","id":%d,"method":"io.write","params":{"stream":0,"data":"' % id_
    return head + "A" * (size - len(head) - 3) + '"}}'


class HostileInput(unittest.TestCase):
    env = {}

    def setUp(self):
        self.sim = Simulator.with_control_port(env=self.env)
        self.port = self.sim.port

    def tearDown(self):
        self.sim.stop()

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 120))

    def output(self):
        return (self.sim.stdout() + self.sim.stderr())[-3000:]

    async def bridge(self):
        """A control channel and one bridge connection that has not yet been initialized."""
        self.server = BridgeServer()
        bridge_port = await self.server.start()
        socket = await websockets.connect("ws://127.0.0.1:%d/" % self.port, max_size=None,
                                          open_timeout=60, close_timeout=1)
        control = Control(Client(socket))
        await control.call(request("initialize", {}, 1))
        await control.call(request("devbridge.connect", {
            "uri": "ws://127.0.0.1:%d/bridge" % bridge_port, "authorization": TOKEN}))
        bridge = Bridge(await asyncio.wait_for(self.server.connections.get(), 60))
        return control, bridge

    async def answered(self, bridge, id_, timeout=60.0):
        """The answer to id_, or a failure naming what the simulator printed last."""
        try:
            return await bridge.reply(id_) if timeout is None else await asyncio.wait_for(
                bridge.reply(id_), timeout)
        except (asyncio.TimeoutError, websockets.ConnectionClosed) as error:
            self.fail("no answer to %r (%r); alive %s; output %r" % (
                id_, error, self.sim.process.poll() is None, self.output()))

    async def alive_ping(self, bridge, id_):
        await bridge.ws.send(json.dumps({"jsonrpc": "2.0", "method": "ping", "id": id_}))
        self.assertEqual((await self.answered(bridge, id_))["result"], None)

    def test_oversize_bridge_messages_are_refused_and_the_connection_goes_on(self):
        async def fragments(text, size):
            for at in range(0, len(text), size):
                yield text[at:at + size]

        async def scenario():
            control, bridge = await self.bridge()
            self.assertIn("result", await bridge.call("initialize", {}))
            cases = [
                ("text", lambda text: bridge.ws.send(text)),
                ("binary", lambda text: bridge.ws.send(text.encode())),
                ("text in 64 KB fragments", lambda text: bridge.ws.send(fragments(text, 65536))),
            ]
            for number, (label, send) in enumerate(cases):
                with self.subTest(label):
                    id_ = 500 + number
                    await send(oversize_request(id_))
                    answer = await self.answered(bridge, id_)
                    self.assertIn(answer["error"]["code"], (-32602, -32700), answer)
                    await self.alive_ping(bridge, 600 + number)
            await self.server.stop(self.sim)
        self.run_async(scenario())
        self.assertNotIn(b"double free", self.output())
        self.assertNotIn(b"AddressSanitizer", self.output())

    def test_a_malformed_initialize_is_refused_and_the_bridge_goes_on(self):
        async def scenario():
            control, bridge = await self.bridge()
            for before_good in (True, False):
                for params in ({"additionalEncodings": 7}, {"additionalEncodings": "none"},
                               {"additionalEncodings": {}}, {"additionalEncodings": None}):
                    with self.subTest(params=params, before_good=before_good):
                        answer = await asyncio.wait_for(bridge.call("initialize", params), 60)
                        self.assertEqual(answer["error"]["code"], -32602, answer)
                        await self.alive_ping(bridge, bridge.next_id + 1000)
                if before_good:
                    good = await bridge.call("initialize", {"additionalEncodings": ["none"]})
                    self.assertIn("result", good)
                    await control.status("initialized")
            # The host goes away: the bridge connects again.
            await bridge.ws.close()
            again = Bridge(await asyncio.wait_for(self.server.connections.get(), 60))
            self.assertIn("result", await again.call("initialize", {}))
            await self.server.stop(self.sim)
        self.run_async(scenario())

    def test_an_oversize_control_message_is_cut_and_answered_as_a_parse_error(self):
        async def scenario():
            client = await Client.connect(self.port)
            await client.socket.send(request("apps.status", {"pad": "x" * OVERSIZE}, 3))
            answer = json.loads(await client.next_answer(20))
            self.assertEqual(answer["error"]["code"], -32700, answer)
            self.assertEqual(answer["id"], None)
            self.assertEqual(json.loads(await client.call(request("apps.status", {}, 4))),
                             {"jsonrpc": "2.0", "result": {"apps": []}, "id": 4})
            await client.close()
        self.run_async(scenario())


class ControlDoor(unittest.TestCase):
    """The control server's door: the configured path only, web pages only from listed origins,
    and clients that hold a place without sending their request give it up."""
    ORIGINS = " http://tools.example ,http://localhost:8080"

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator.with_control_port(env={"OV_SIMCONTROL_URI": "/secret-path",
                                                   "OV_SIMCONTROL_ORIGINS": cls.ORIGINS})

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    async def served(self, **options):
        """Connects to the configured path and answers whether a request is answered."""
        client = Client(await websockets.connect("ws://127.0.0.1:%d/secret-path" % self.sim.port,
                                                 open_timeout=30, **options))
        answered = json.loads(await client.call(request("apps.status", {}, 4)))["id"] == 4
        await client.close()
        return answered

    def test_only_the_whole_configured_path_is_accepted(self):
        async def scenario():
            for path in ("/secret-path?x=1", "/secret-path/", "/secret-pat",
                         "/secret-path%3F", "/secret-path/.", "//secret-path",
                         "/./secret-path", "/x/../secret-path", "/secret%2Dpath"):
                with self.subTest(path=path):
                    with self.assertRaises(websockets.InvalidHandshake):
                        client = await Client.connect(self.sim.port, path)
                        await client.close()
            self.assertTrue(await self.served())
        asyncio.run(asyncio.wait_for(scenario(), 60))

    def raw_handshake(self, pieces):
        """Sends a WebSocket handshake in the given pieces, each in its own write, and answers
        the status line the server sent back."""
        with socket.create_connection(("127.0.0.1", self.sim.port), timeout=30) as connection:
            for piece in pieces:
                connection.sendall(piece)
                time.sleep(0.05)  # each piece in its own segment; the gate must not mind
            answer = b""
            while b"\r\n" not in answer:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                answer += chunk
            return answer.split(b"\r\n")[0]

    HEAD = (b"Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n")

    def test_a_request_in_pieces_or_too_long(self):
        self.assertEqual(self.raw_handshake([b"GET /secr", b"et-path HTTP/1.1\r\n", self.HEAD,
                                             b"\r", b"\n"]),
                         b"HTTP/1.1 101 Switching Protocols")
        self.assertEqual(self.raw_handshake([b"GET //secret-path HTTP/1.1\r\n" + self.HEAD +
                                             b"\r\n"]),
                         b"HTTP/1.1 403 Forbidden")
        self.assertEqual(self.raw_handshake([b"GET /secret-path" + b"x" * HEAD_LIMIT]),
                         b"HTTP/1.1 414 URI Too Long")
        self.assertEqual(self.raw_handshake([b"GET /secret-path HTTP/1.1\r\n" + self.HEAD +
                                             b"X-Filler: " + b"x" * HEAD_LIMIT]),
                         b"HTTP/1.1 431 Request Header Fields Too Large")

    def test_a_browser_head_with_its_cookies_is_taken_up_to_the_limit(self):
        request_line = b"GET /secret-path HTTP/1.1\r\n"
        origin = b"Origin: http://tools.example\r\n"

        def head_of(length):
            """A browser's handshake of exactly length bytes, its cookies filling it up."""
            fixed = len(request_line + self.HEAD + origin + b"Cookie: \r\n\r\n")
            return (request_line + self.HEAD + origin + b"Cookie: " +
                    b"c" * (length - fixed) + b"\r\n\r\n")

        for length, status in ((HEAD_LIMIT, b"HTTP/1.1 101 Switching Protocols"),
                               (HEAD_LIMIT + 1, b"HTTP/1.1 431 Request Header Fields Too Large")):
            with self.subTest(length=length):
                head = head_of(length)
                self.assertEqual(len(head), length)
                # In one write, and in pieces whose joins fall anywhere.
                self.assertEqual(self.raw_handshake([head]), status)
                self.assertEqual(self.raw_handshake([head[:1000], head[1000:5001], head[5001:]]),
                                 status)

        async def scenario():
            # A page of a listed origin with ordinary cookies, through a client we did not
            # write: its requests are answered.
            cookies = "; ".join("session%02d=%s" % (n, "v" * 90) for n in range(30))
            self.assertGreater(len(cookies), 3000)
            self.assertTrue(await self.served(origin="http://tools.example",
                                              extra_headers={"Cookie": cookies}))
        asyncio.run(asyncio.wait_for(scenario(), 60))

    def test_a_web_page_is_refused_unless_its_origin_is_listed(self):
        async def scenario():
            # What browsers send for pages, files, sandboxed frames and extensions.
            for origin in ("http://evil.example", "null", "file://", "chrome-extension://x",
                           "http://tools.example.evil", "http://localhost:8081",
                           "HTTP://TOOLS.EXAMPLE"):
                with self.subTest(origin=origin):
                    with self.assertRaises(websockets.InvalidStatusCode) as refused:
                        await self.served(origin=origin)
                    self.assertEqual(refused.exception.status_code, 403)
            for origin in ("http://tools.example", "http://localhost:8080"):
                with self.subTest(origin=origin):
                    self.assertTrue(await self.served(origin=origin))
            # Command-line tools send no origin.
            self.assertTrue(await self.served())
        asyncio.run(asyncio.wait_for(scenario(), 60))
        # The header's name in any case, and a second Origin behind a listed one.
        request_line = b"GET /secret-path HTTP/1.1\r\n"
        for extra in (b"ORIGIN: http://evil.example\r\n",
                      b"Origin: http://tools.example\r\norigin:http://evil.example\r\n"):
            with self.subTest(extra=extra):
                self.assertEqual(self.raw_handshake([request_line + self.HEAD + extra + b"\r\n"]),
                                 b"HTTP/1.1 403 Forbidden")
        self.assertEqual(self.raw_handshake([request_line + self.HEAD +
                                             b"origin:\thttp://tools.example \r\n\r\n"]),
                         b"HTTP/1.1 101 Switching Protocols")

    def test_idle_sockets_neither_lock_a_client_out_nor_stay(self):
        # More sockets that never send a byte than the door has places for.
        idle = [socket.create_connection(("127.0.0.1", self.sim.port), timeout=30)
                for _ in range(300)]
        try:
            async def scenario():
                client = await Client.connect(self.sim.port, "/secret-path")
                reply = json.loads(await client.call(request("initialize", {}, 1)))
                await client.close()
                return reply
            # Normally a matter of milliseconds; before, the client waited for the idle sockets
            # to time out, near ten seconds.
            self.assertIn("capabilities", asyncio.run(asyncio.wait_for(scenario(), 5))["result"])
            # Each idle socket is dropped once it has had its time to start a request: the
            # door is closed for none of them after a few seconds.
            deadline = time.monotonic() + 8
            for connection in idle:
                connection.settimeout(max(0.1, deadline - time.monotonic()))
                try:
                    self.assertEqual(connection.recv(1), b"")
                except socket.timeout:
                    self.fail("an idle socket was still open after 8 s")
                except ConnectionResetError:
                    pass
        finally:
            for connection in idle:
                connection.close()


if __name__ == "__main__":
    unittest.main()

"""Companion messaging of JavaScript apps on the real binary: the control client plays the
phone over "appcomm.messaging.*", with messages encoded and decoded by Debian's cbor2."""
import asyncio
import base64
import json
import unittest

import cbor2

import test_jsapp
from control_client import request
from test_jsapp import app_bundle

SOCKET = b"""var messaging = require("messaging"), socket = messaging.peerSocket;
socket.onopen = function () { console.log("open " + socket.readyState); };
socket.onclose = function (e) {
  console.log("close " + e.code + " " + e.reason + " " + e.wasClean + " " + socket.readyState);
};
socket.onerror = function (e) { console.log("error " + e.code + " " + e.message); };
var decreases = 0;
socket.onbufferedamountdecrease = function () { decreases++; };
socket.addEventListener("message", function (e) {
  var data = e.data;
  if (data === "burst") {
    for (var i = 0; i < 3; i++) socket.send({seq: i, pad: new Uint8Array(100)});
    console.log("buffered " + socket.bufferedAmount);
    return;
  }
  if (data === "big") {
    var text = "";
    while (text.length < 1100) text += "0123456789";
    try { socket.send(text); } catch (e) { console.log("big " + e.message); }
    try { socket.send(text.substring(0, 1024)); console.log("fits"); }
    catch (e) { console.log("fits " + e.message); }
    return;
  }
  console.log("got " + JSON.stringify(data) + " " + (data.bytes instanceof ArrayBuffer));
  socket.send({echo: data.list, n: 1.5, t: true, u: undefined, bytes: new Uint8Array([1, 2])});
});
try { socket.send(1); } catch (e) { console.log("closed " + e.message + " " + socket.readyState); }
console.log("socket ready");
"""

LATE_SOCKET = b"""var socket = require("messaging").peerSocket;
socket.onclose = function (e) { console.log("late close " + e.code + " " + e.wasClean); };
console.log("late socket " + socket.readyState);
"""


class JsAppMessaging(test_jsapp.JsAppHarness):
    @staticmethod
    def app_messages(s):
        """The app's messages to the phone that came while a call waited for its answer."""
        if not hasattr(s, "app_messages"):
            s.app_messages = []
        return s.app_messages

    async def call(self, s, text):
        """A control call. The app can answer a message before the call's own answer comes:
        its messages are kept for from_app."""
        id_ = json.loads(text)["id"]
        await s.control.client.socket.send(text)
        while True:
            message = await s.control.next(10.0)
            if message.get("method") == "appcomm.messaging.message":
                self.app_messages(s).append(message)
            elif message.get("id") == id_ and "method" not in message:
                return message

    async def status(self, s, params):
        answer = await self.call(s, request("appcomm.messaging.status", params))
        self.assertIn("result", answer, answer)

    async def to_app(self, s, value):
        payload = base64.b64encode(cbor2.dumps(value)).decode()
        return await self.call(s, request("appcomm.messaging.message", {"payload": payload}))

    async def from_app(self, s, timeout=60.0):
        """The value of the app's next message to the phone."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        kept = self.app_messages(s)
        while True:
            message = kept.pop(0) if kept else await s.control.next(
                max(0.1, deadline - loop.time()))
            if message.get("method") == "appcomm.messaging.message":
                return cbor2.loads(base64.b64decode(message["params"]["payload"]))

    async def wait_count(self, s, text, count, timeout=60.0):
        """Waits until the program's output holds the text count times."""
        deadline = asyncio.get_running_loop().time() + timeout
        while (s.sim.stdout().count(text) < count
               and asyncio.get_running_loop().time() < deadline):
            await asyncio.sleep(0.05)
        self.assertEqual(s.sim.stdout().count(text), count,
                         s.sim.stdout().decode(errors="replace")[-3000:])

    async def eval(self, s, cmd):
        answer = await s.bridge.call("app.debug.evalToString", {"cmd": cmd})
        self.assertTrue(answer.get("result", {}).get("success"), (cmd, answer))
        return answer["result"]["value"]

    def test_messages_both_ways_in_order_with_sizes_and_close(self):
        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle({"app/index.js": SOCKET}))
            self.wait(s, b"> closed InvalidStateError 1\r\n")
            self.wait(s, b"> socket ready\r\n")
            refused = await self.to_app(s, "early")
            self.assertIn("error", refused, refused)
            await self.status(s, {"status": "open"})
            self.wait(s, b"> open 0\r\n")

            answer = await self.to_app(s, {"list": [1, "x", None], "bytes": b"\x01\x02"})
            self.assertIn("result", answer, answer)
            self.wait(s, b'> got {"list":[1,"x",null],"bytes":{}} true\r\n')
            self.assertEqual(await self.from_app(s), {"echo": [1, "x", None], "n": 1.5, "t": True,
                                                     "u": cbor2.undefined, "bytes": b"\x01\x02"})

            # The service carries one message at a time: the other two wait in the app and
            # follow in order.
            await self.to_app(s, "burst")
            self.wait(s, b"> buffered ")
            got = [await self.from_app(s) for _ in range(3)]
            self.assertEqual([m["seq"] for m in got], [0, 1, 2])
            self.assertEqual(got[2]["pad"], bytes(100))
            self.assertNotEqual(await self.eval(s, "decreases"), "0")

            await self.to_app(s, "big")
            self.wait(s, b"> big RangeError\r\n")
            self.wait(s, b"> fits\r\n")
            fitting = await self.from_app(s)
            self.assertEqual(len(fitting), 1024)

            await self.status(s, {"status": "closed", "error": "peerInitiated"})
            self.wait(s, b"> close 1 No transport mechanism to remote platform false 1\r\n")
            self.assertEqual(await self.eval(s, "String(socket.readyState)"), "1")
            await self.status(s, {"status": "open"})
            await self.wait_count(s, b"> open 0\r\n", 2)
            await self.status(s, {"status": "closed", "error": "connectionLost"})
            self.wait(s, b"> close 2 No transport mechanism to remote platform false 1\r\n")
            # The session was opened again: a new open reaches the app.
            await self.status(s, {"status": "open"})
            await s.answering()
            await self.wait_count(s, b"> open 0\r\n", 3)
            # An app that opens its socket while the phone is connected starts open, and its
            # close reaches it.
            await self.install_and_launch(s, app_bundle({"app/index.js": LATE_SOCKET},
                                                        build_id=2))
            self.wait(s, b"> late socket 0\r\n")
            await self.status(s, {"status": "closed", "error": "peerInitiated"})
            self.wait(s, b"> late close 1 false\r\n")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

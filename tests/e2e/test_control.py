"""The simulator-control channel of the real binary, driven by Python's websockets client."""
import asyncio
import os
import unittest

import websockets

from control_client import NULL_RESULT, Client, error_text, request
from simulator_process import Simulator

INITIALIZE_RESULT = (
    '{"jsonrpc":"2.0","result":{"displayDimensions":{"w":300,"h":300},"capabilities":'
    '{"protocol":{"maxMessageSize":524288},"display":{"imageFormat":"ARGB8888",'
    '"variableBrightness":true,"onOff":true},"gps":true,"barometer":true,"accelerometer":true,'
    '"gyroscope":true,"orientation":true,"hrm":true,"bodypresence":true}},"id":1}')
DEVBRIDGE_STATUS = '{"jsonrpc":"2.0","method":"devbridge.status","params":{"status":"disconnected"}}'
DISPLAY_STATUS = ('{"jsonrpc":"2.0","method":"display.status","params":{"on":true,'
                  '"aodActive":false,"stayOn":false,"brightness":0.4}}')
FRAME_BYTES = 300 * 300 * 4


class ControlChannel(unittest.TestCase):
    env = {}

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator.with_control_port(env=cls.env)
        cls.port = cls.sim.port

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 60))

    async def initialised_client(self):
        client = await Client.connect(self.port)
        await self.initialise(client)
        return client

    async def initialise(self, client):
        """The answer to "initialize" and the two statuses it sends. A system that has just
        started may send its display status on its own as well, also between them."""
        self.assertEqual(await client.call(request("initialize", {}, 1)), INITIALIZE_RESULT)
        text = await client.next_text()
        while text == DISPLAY_STATUS:
            text = await client.next_text()
        self.assertEqual(text, DEVBRIDGE_STATUS)
        self.assertEqual(await client.next_text(), DISPLAY_STATUS)

    def test_frames_flow_only_after_initialize(self):
        async def scenario():
            client = await Client.connect(self.port)
            # No frame reaches a client that has not initialised.
            self.assertEqual(await client.call(request("initialize")), error_text(-32602, "Invalid Params"))
            with self.assertRaises(asyncio.TimeoutError):
                await asyncio.wait_for(client.socket.recv(), 0.5)
            await self.initialise(client)
            # Frames go out when the screen changes; an initialised client first gets the screen
            # as it is.
            for _ in range(1):
                frame = await client.next_frame()
                self.assertEqual(len(frame), FRAME_BYTES)
                self.assertTrue(all(alpha == 255 for alpha in frame[3::4]))
            await client.close()
        self.run_async(scenario())

    def test_a_second_client_replaces_the_first(self):
        async def scenario():
            first = await self.initialised_client()
            second = await Client.connect(self.port)
            with self.assertRaises(websockets.ConnectionClosed):
                while True:
                    await asyncio.wait_for(first.socket.recv(), 60)
            self.assertEqual(await second.call(request("apps.status", {})),
                             '{"jsonrpc":"2.0","result":{"apps":[]},"id":7}')
            await second.close()
        self.run_async(scenario())

    def test_json_rpc_errors_and_refused_requests(self):
        cases = [
            ('{"jsonrpc":"2.0","method":"in', error_text(-32700, "Parse Error", "null")),
            ('{"jsonrpc":"2.0","method":"no.such.method","id":7}', error_text(-32601, "Method Not Found")),
            (request("power.update", {"chargeLevel": 1.5, "chargerState": "charging"}),
             error_text(-32602, "chargeLevel field must be between 0 and 1")),
            (request("power.update", {"chargeLevel": 0.5, "chargerState": "full"}),
             error_text(-32602, "chargerState field not a valid state")),
            (request("power.update", {"chargeLevel": 0.5, "chargerState": "charging"}), NULL_RESULT),
            (request("primarygoal.update", {"primaryGoal": "sleep"}),
             error_text(-32700, "Primary Goal invalid value")),
            (request("input.button", {"button": "home", "pressed": "true"}),
             error_text(-32602, "Invalid button identifier")),
            (request("devbridge.connect", {"uri": "http://example"}), error_text(-32603, "Internal Error")),
            (request("sensor.update", {"sensor": "hrm", "readings": {"timestamp": 1, "heartRate": 60}}),
             error_text(-32602, "Sensor readings field must be an array")),
            (request("sensor.update", {"sensor": "accelerometer",
                                       "readings": [{"timestamp": 1, "x": 40, "y": 0, "z": 0}]}),
             error_text(-32602, "|x|, |y|, and |z| must be <= 39.2266")),
            (request("sensor.update", {"sensor": "hrm", "readings": [{"timestamp": 1, "heartRate": 61}]}),
             NULL_RESULT),
        ]

        async def scenario():
            client = await self.initialised_client()
            for text, expected in cases:
                self.assertEqual(await client.call(text), expected, text)
            await client.close()
        self.run_async(scenario())


    def test_an_oversize_message_is_cut_and_its_connection_goes_on(self):
        async def scenario():
            client = await Client.connect(self.port)
            # Cut to the announced maximum, the text no longer parses.
            self.assertEqual(await client.call("{" + " " * 600000 + "}", 60),
                             error_text(-32700, "Parse Error", "null"))
            self.assertEqual(await client.call(request("initialize", {}, 1)), INITIALIZE_RESULT)
            await client.close()
        self.run_async(scenario())
        self.assertIsNone(self.sim.process.poll())


class ControlUri(unittest.TestCase):
    def test_the_control_uri_refuses_other_uris(self):
        sim = Simulator.with_control_port(env={"OV_SIMCONTROL_URI": "/simctl"})
        port = sim.port
        try:
            async def scenario():
                with self.assertRaises(Exception):
                    await Client.connect(port, "/")
                client = await Client.connect(port, "/simctl")
                self.assertEqual(await client.call(request("initialize", {}, 1)), INITIALIZE_RESULT)
                await client.close()
            asyncio.run(asyncio.wait_for(scenario(), 60))
        finally:
            sim.stop()


if __name__ == "__main__":
    unittest.main()

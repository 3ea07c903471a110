"""A simulator killed while it writes settings restarts with every setting whole.

The control channel's "usersettings.update" rewrites the settings again and again while the
process is killed (SIGKILL) at a random moment; the next start must come up, finish or drop the
interrupted write, and hold in each setting record either the value before or the value after
one of the updates, never a torn record or a default that replaced a damaged one.
"""
import asyncio
import json
import os
import random
import shutil
import struct
import tempfile
import time
import unittest

import websockets

from control_client import NULL_RESULT, Client, request
from simulator_process import Simulator

SLOT_SIZE = 2930
SETTINGS_FIRST_KEY = 704
LANGUAGE_SETTING = 1
CLOCK_SETTING = 5


def settings(language, clock):
    return {"distance": "metric", "temperature": "C", "speed": "metric", "height": "metric",
            "weight": "metric", "bodyWeight": "metric", "volume": "metric",
            "airplaneModeEnabled": "false", "vibrationEnabled": "true", "firstDayOfWeek": "1",
            "clockDisplay": clock, "language": language, "poolLength": "25"}


def packed_language(text):
    return (ord(text[0]) << 24) | (ord(text[1]) << 16) | (ord(text[3]) << 8) | ord(text[4])


# Two updates that differ from each other and, in the language, from the default "en_US".
UPDATES = [settings("fr-FR", "24h"), settings("de-DE", "12h")]
LANGUAGES = {packed_language("fr_fr"), packed_language("de_de")}


async def answer(client, text, timeout=60.0):
    """Sends a request and returns its answer; notifications that arrive meanwhile are skipped."""
    await client.socket.send(text)
    while True:
        message = await client.next_text(timeout)
        if "id" in json.loads(message):
            return message


def setting_record(store, setting):
    """The record of a setting in the system store's file: (length word, value), or None."""
    offset = (SETTINGS_FIRST_KEY + setting) * SLOT_SIZE
    if len(store) < offset + 4:
        return None
    (length,) = struct.unpack_from("<H", store, offset)
    record = store[offset + 4:offset + 4 + length]
    if length != 8 or len(record) != 8:
        return (length, None)
    (value,) = struct.unpack_from("<I", record, 4)
    return (length, value)


class RestartAfterKilledSettingsWrite(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ovsim-restart-")
        self.sim = None

    def tearDown(self):
        if self.sim and self.sim.process.poll() is None:
            self.sim.process.kill()
            self.sim.process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self):
        self.sim = Simulator.with_control_port(folder=self.folder)
        self.port = self.sim.port

    def kill(self):
        self.sim.stop(remove=False)

    def store(self):
        with open(os.path.join(self.folder, "Resources", "lattix_em_kv_112.bin"), "rb") as f:
            return f.read()

    async def update(self, client, values):
        self.assertEqual(await answer(client, request("usersettings.update", values)), NULL_RESULT)

    async def update_until_killed(self, delay):
        client = await Client.connect(self.port)
        self.assertIn('"result"', await answer(client, request("initialize", {}, 1)))
        # The kill's delay runs from the first answered update, so that on a loaded machine it
        # still falls among the writes rather than before the first one.
        await self.update(client, UPDATES[0])
        loop = asyncio.get_running_loop()
        killer = loop.run_in_executor(None, lambda: (time.sleep(delay), self.kill()))
        updates = 1
        try:
            while True:
                await answer(client, request("usersettings.update", UPDATES[updates % 2]), 5)
                updates += 1
        except (websockets.ConnectionClosed, ConnectionError, asyncio.TimeoutError):
            pass
        await killer
        return updates

    def expect_whole_settings(self, context):
        store = self.store()
        language = setting_record(store, LANGUAGE_SETTING)
        clock = setting_record(store, CLOCK_SETTING)
        self.assertEqual(language[0] if language else None, 8, context)
        self.assertIn(language[1], LANGUAGES, context)
        self.assertIn(clock, [(8, 0), (8, 1)], context)

    def test_a_kill_during_settings_writes_leaves_whole_settings(self):
        self.start()
        asyncio.run(asyncio.wait_for(self.first_update(), 60))
        rounds = 4
        chooser = random.Random(20261227)
        for round_ in range(rounds):
            delay = chooser.uniform(0.05, 0.6)
            updates = asyncio.run(asyncio.wait_for(self.update_until_killed(delay), 60))
            context = "round %d: killed after %.2f s and %d updates" % (round_, delay, updates)
            self.assertGreater(updates, 0, context)  # the kill came while settings were written
            self.start()  # a restart on the files the killed process left
            self.expect_whole_settings(context)
        # The restarted simulator still takes updates and stores them.
        asyncio.run(asyncio.wait_for(self.last_update(), 60))
        language = setting_record(self.store(), LANGUAGE_SETTING)
        self.assertEqual(language, (8, packed_language("it_it")))

    async def first_update(self):
        client = await Client.connect(self.port)
        await answer(client, request("initialize", {}, 1))
        await self.update(client, UPDATES[0])
        await client.close()

    async def last_update(self):
        client = await Client.connect(self.port)
        await answer(client, request("initialize", {}, 1))
        await self.update(client, settings("it-IT", "24h"))
        await client.close()


if __name__ == "__main__":
    unittest.main()

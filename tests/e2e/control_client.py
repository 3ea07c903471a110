"""A simulator-control client on Python's websockets library (Debian's python3-websockets)."""
import asyncio
import json

import websockets


def request(method, params=None, id_=7):
    message = {"jsonrpc": "2.0", "method": method}
    if params is not None:
        message["params"] = params
    message["id"] = id_
    return json.dumps(message, separators=(",", ":"))


def error_text(code, message, id_="7"):
    return '{"jsonrpc":"2.0","error":{"code":%d,"message":"%s"},"id":%s}' % (code, message, id_)


NULL_RESULT = '{"jsonrpc":"2.0","result":null,"id":7}'


class Client:
    def __init__(self, socket):
        self.socket = socket

    @classmethod
    async def connect(cls, port, path="/"):
        socket = await websockets.connect("ws://127.0.0.1:%d%s" % (port, path), max_size=None,
                                          open_timeout=60)
        return cls(socket)

    async def next_text(self, timeout=60.0):
        """The next text message; frames that arrive meanwhile are skipped."""
        while True:
            message = await asyncio.wait_for(self.socket.recv(), timeout)
            if isinstance(message, str):
                return message

    async def call(self, text, timeout=60.0):
        """Sends the text and answers the reply."""
        await self.socket.send(text)
        return await self.next_answer(timeout)

    async def next_answer(self, timeout=60.0):
        """The next reply. The system's notifications come whenever its state changes, while it
        starts too, so one may come before the reply: it is skipped."""
        while True:
            message = await self.next_text(timeout)
            try:
                notification = "method" in json.loads(message)
            except ValueError:
                notification = False
            if not notification:
                return message

    async def next_frame(self, timeout=60.0):
        while True:
            message = await asyncio.wait_for(self.socket.recv(), timeout)
            if isinstance(message, bytes):
                return message

    async def close(self):
        await self.socket.close()

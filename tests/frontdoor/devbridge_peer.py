#!/usr/bin/python3
"""A developer-bridge host for the bridge client tests, built on Python's websockets library.

It serves ws://127.0.0.1:<port>/<path> and reports one JSON object per line on its standard
output; commands on its standard input act on the newest connection.

Paths:
  /deny401            refuses the handshake with HTTP 401
  /deny503?after=N    refuses it with HTTP 503 and "Retry-After: N"
  /close              accepts, then closes at once with code 1000
  anything else       accepts and serves the commands

Events:
  listening {port}
  connected {path, headers, t}      t: a monotonic time in seconds
  refused {path, t}                 a handshake refused by its path
  message {m.<path>..., raw}        a message from the simulator, its members flattened into
                                    "m.result.length" style keys (lists by index)
  keepalive {id, params}            a "ping" request from the simulator (not reported as message)
  chunk {stream, bytes}             an "io.write" from the simulator (not reported as message)
  stream {stream, end, bytes, chunks, files, max_chunk, first_chunk, joined, sha256, text,
          head}                     a stream the simulator ended with a finalize or abort
                                    request (not reported as message): its data decoded chunk
                                    by chunk; joined tells
                                    whether the chunks' data also decode as one text; files
                                    counts the members of "files" when the data is a listing
  closed {code, t}

Commands:
  send <text>         sends the text as one text message
  send-cbor <json>    sends the JSON value encoded as definite-length CBOR (binary message)
  close <code>        closes the connection with the code
"""

import asyncio
import base64
import binascii
import hashlib
import http
import json
import struct
import sys
import threading
import time
import urllib.parse

import websockets
import websockets.exceptions


def emit(**fields):
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


def flatten(value, prefix, into):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(item, prefix + "." + key, into)
    elif isinstance(value, list):
        into[prefix + ".count"] = len(value)
        for index, item in enumerate(value):
            flatten(item, "%s.%d" % (prefix, index), into)
    else:
        into[prefix] = value


def cbor(value):
    """Definite-length CBOR of a JSON value."""
    def head(major, number):
        if number < 24:
            return bytes([major << 5 | number])
        if number < 0x100:
            return bytes([major << 5 | 24, number])
        if number < 0x10000:
            return bytes([major << 5 | 25]) + struct.pack(">H", number)
        if number < 0x100000000:
            return bytes([major << 5 | 26]) + struct.pack(">I", number)
        return bytes([major << 5 | 27]) + struct.pack(">Q", number)

    if value is None:
        return b"\xf6"
    if value is True:
        return b"\xf5"
    if value is False:
        return b"\xf4"
    if isinstance(value, int):
        return head(0, value) if value >= 0 else head(1, -1 - value)
    if isinstance(value, float):
        return b"\xfb" + struct.pack(">d", value)
    if isinstance(value, str):
        data = value.encode()
        return head(3, len(data)) + data
    if isinstance(value, list):
        return head(4, len(value)) + b"".join(cbor(item) for item in value)
    if isinstance(value, dict):
        return head(5, len(value)) + b"".join(cbor(k) + cbor(v) for k, v in value.items())
    raise TypeError(value)


class StdinLines:
    def __init__(self, loop):
        self.queue = asyncio.Queue()
        self.loop = loop
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        for line in sys.stdin:
            self.loop.call_soon_threadsafe(self.queue.put_nowait, line.rstrip("\n"))
        self.loop.call_soon_threadsafe(self.queue.put_nowait, "quit")

    async def get(self):
        return await self.queue.get()


class Streams:
    """The simulator's outgoing streams, assembled from its "io.write" requests."""

    def __init__(self):
        self.streams = {}

    def write(self, params):
        stream = params.get("stream")
        entry = self.streams.setdefault(stream, {"chunks": [], "texts": [], "encoding": None})
        data = params.get("data", "")
        encoding = params.get("encoding", "base64")
        entry["encoding"] = encoding
        entry["texts"].append(data)
        if encoding == "none":
            entry["chunks"].append(data.encode())
        else:
            entry["chunks"].append(base64.b64decode(data, validate=True))
        emit(event="chunk", stream=stream, bytes=len(entry["chunks"][-1]))

    def end(self, stream, how):
        entry = self.streams.pop(stream, {"chunks": [], "texts": [], "encoding": None})
        data = b"".join(entry["chunks"])
        if entry["encoding"] == "none":
            joined = True
        else:
            try:
                joined = base64.b64decode("".join(entry["texts"]), validate=True) == data
            except binascii.Error:
                joined = False
        try:
            text = data.decode() if len(data) <= 4096 else None
        except UnicodeDecodeError:
            text = None
        try:
            files = len(json.loads(data)["files"])
        except (ValueError, KeyError, TypeError):
            files = -1
        emit(event="stream", stream=stream, end=how, bytes=len(data), chunks=len(entry["chunks"]),
             files=files,
             max_chunk=max([len(c) for c in entry["chunks"]] or [0]),
             first_chunk=len(entry["chunks"][0]) if entry["chunks"] else 0,
             encoding=entry["encoding"], joined=joined, sha256=hashlib.sha256(data).hexdigest(),
             text=text, head=data[:16].decode("latin-1"))


def report(text):
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    fields = {}
    try:
        flatten(json.loads(text), "m", fields)
    except ValueError:
        fields["m.invalid"] = True
    emit(event="message", **fields, raw=text)


class Host:
    def __init__(self):
        self.current = None
        self.streams = Streams()

    async def serve(self, ws, path):
        url = urllib.parse.urlparse(path)
        emit(event="connected", path=url.path, t=time.monotonic(),
             headers={k: v for k, v in ws.request_headers.raw_items()})
        if url.path == "/close":
            await ws.close(1000, "bye")
            emit(event="closed", code=ws.close_code, t=time.monotonic())
            return
        self.current = ws
        try:
            async for message in ws:
                self.received(message)
        except websockets.exceptions.ConnectionClosed:
            pass
        emit(event="closed", code=ws.close_code, t=time.monotonic())

    def received(self, message):
        try:
            decoded = json.loads(message)
        except ValueError:
            decoded = None
        if isinstance(decoded, dict) and decoded.get("method") == "ping":
            # The keep-alive comes on the wall clock's own beat, not in step with a test.
            emit(event="keepalive", id=decoded.get("id"), params="params" in decoded)
            return
        if isinstance(decoded, dict) and decoded.get("method") == "io.write":
            self.streams.write(decoded.get("params", {}))
            return
        if isinstance(decoded, dict) and str(decoded.get("method", "")).endswith(
                (".finalize", ".abort")) and "id" in decoded:
            how = decoded["method"].rsplit(".", 1)[1]
            self.streams.end(decoded.get("params", {}).get("stream"), how)
            return
        report(message)

    async def commands(self, lines):
        while True:
            command = await lines.get()
            word, _, argument = command.partition(" ")
            if word == "quit":
                return
            ws = self.current
            if ws is None:
                emit(event="error", text="no connection")
                continue
            try:
                if word == "send":
                    await ws.send(argument)
                elif word == "send-cbor":
                    await ws.send(cbor(json.loads(argument)))
                elif word == "close":
                    await ws.close(int(argument), "test")
            except websockets.exceptions.ConnectionClosed:
                emit(event="error", text="closed")


def process_request(path, headers):
    url = urllib.parse.urlparse(path)
    if url.path.startswith("/deny"):
        emit(event="refused", path=url.path, t=time.monotonic())
    if url.path == "/deny401":
        return http.HTTPStatus.UNAUTHORIZED, [], b"no\n"
    if url.path == "/deny503":
        after = urllib.parse.parse_qs(url.query).get("after", ["30"])[0]
        return http.HTTPStatus.SERVICE_UNAVAILABLE, [("Retry-After", after)], b"later\n"
    return None


async def main():
    host = Host()
    lines = StdinLines(asyncio.get_running_loop())
    async with websockets.serve(host.serve, "127.0.0.1", 0, process_request=process_request,
                                max_size=None, compression=None, ping_interval=None) as server:
        emit(event="listening", port=server.sockets[0].getsockname()[1])
        await host.commands(lines)


if __name__ == "__main__":
    asyncio.run(main())

#!/usr/bin/python3
"""WebSocket peer for the host tests, built on Python's websockets library.

The test program starts it with a mode, reads one JSON object per line from its standard
output and, where a mode takes commands, writes one command per line to its standard input.

Modes:
  server              serves ws://127.0.0.1:<port>/<path>; the path chooses the behaviour
  frames-server       accepts one connection and reports every frame the client sends
  client <url>        connects and runs commands
  frames-client <url> connects, reads nothing until told to, then reports every frame
  control <url>       a simulator-control client: sends and receives raw JSON-RPC texts

The control mode writes plain lines instead of JSON objects, so that the texts it received can
be compared byte for byte: "TEXT <message>", "BINARY <length> <alpha>" (alpha: 1 when every
fourth byte is 255), "CLOSED <code>", "REFUSED <status>", "OPEN", "TIMEOUT".
"""

import asyncio
import hashlib
import http
import json
import socket
import sys
import threading
import urllib.parse

import websockets
import websockets.client
import websockets.exceptions
import websockets.frames
import websockets.http11
import websockets.server


def emit(**fields):
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


def pattern(n, seed=0):
    return bytes((i + seed) % 251 for i in range(n))


def describe(message):
    if isinstance(message, str):
        data = message.encode()
        return dict(type="text", length=len(data), text=message if len(data) <= 256 else None,
                    sha256=hashlib.sha256(data).hexdigest())
    return dict(type="binary", length=len(message), sha256=hashlib.sha256(message).hexdigest())


class StdinLines:
    """Lines of standard input, readable from asyncio code."""

    def __init__(self, loop):
        self.queue = asyncio.Queue()
        self.loop = loop
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        for line in sys.stdin:
            self.loop.call_soon_threadsafe(self.queue.put_nowait, line.strip())
        self.loop.call_soon_threadsafe(self.queue.put_nowait, "quit")

    async def get(self):
        return await self.queue.get()


# -- server mode ----------------------------------------------------------------------------

async def echo(ws):
    try:
        async for message in ws:
            emit(event="message", **describe(message))
            await ws.send(message)
    except websockets.exceptions.ConnectionClosed:
        pass
    emit(event="closed", code=ws.close_code)


async def server_handler(ws, path, commands):
    url = urllib.parse.urlparse(path)
    query = urllib.parse.parse_qs(url.query)
    emit(event="connected", path=url.path, headers={k: v for k, v in ws.request_headers.raw_items()})
    if url.path == "/echo":
        await echo(ws)
    elif url.path == "/fragments":
        # One binary message in three fragments: 1000 x 'a', 2000 x 'b', 3000 x 'c'.
        await ws.send([b"a" * 1000, b"b" * 2000, b"c" * 3000])
        await echo(ws)
    elif url.path == "/close":
        await ws.close(1000, "bye")
        emit(event="closed", code=ws.close_code)
    elif url.path == "/big":
        await ws.send(pattern(int(query["n"][0])))
        try:
            await ws.recv()
        except websockets.exceptions.ConnectionClosed:
            pass
        emit(event="closed", code=ws.close_code)
    elif url.path == "/stall":
        # Read nothing until told how many messages to expect.
        command = await commands.get()
        count = int(command.split()[1])
        ok = True
        for i in range(count):
            message = await ws.recv()
            data = message.encode() if isinstance(message, str) else message
            ok = ok and data.startswith(b"msg-%d;" % i)
        emit(event="read", count=count, ok=ok)
        await echo(ws)


def process_request(path, headers):
    if path.startswith("/deny401"):
        return http.HTTPStatus.UNAUTHORIZED, [], b"no\n"
    if path.startswith("/deny503"):
        return http.HTTPStatus.SERVICE_UNAVAILABLE, [("Retry-After", "30")], b"later\n"
    return None


async def run_server():
    commands = StdinLines(asyncio.get_running_loop())
    # A tiny read limit and queue make a connection that is not read from stop reading its socket
    # soon, so that the sender's queue fills up.
    async with websockets.serve(lambda ws, path: server_handler(ws, path, commands), "127.0.0.1", 0,
                                process_request=process_request, max_size=None, max_queue=1,
                                read_limit=1024, compression=None) as server:
        port = server.sockets[0].getsockname()[1]
        emit(event="listening", port=port)
        # Commands belong to the connection handlers; the test ends this process.
        await asyncio.Future()


# -- frames-server mode ---------------------------------------------------------------------

def run_frames_server():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    emit(event="listening", port=listener.getsockname()[1])
    sock, _ = listener.accept()
    conn = websockets.server.ServerConnection(max_size=None)
    while True:
        data = sock.recv(65536)
        if not data:
            conn.receive_eof()
        else:
            conn.receive_data(data)
        for event in conn.events_received():
            if isinstance(event, websockets.http11.Request):
                conn.send_response(conn.accept(event))
                emit(event="connected", path=event.path)
            elif isinstance(event, websockets.frames.Frame):
                emit(event="frame", opcode=event.opcode.name, fin=event.fin, length=len(event.data))
                if event.opcode == websockets.frames.Opcode.CLOSE:
                    emit(event="closed")
        for chunk in conn.data_to_send():
            if chunk:
                sock.sendall(chunk)
        if not data:
            return


# -- client mode ----------------------------------------------------------------------------

async def run_client(url):
    commands = StdinLines(asyncio.get_running_loop())
    try:
        ws = await websockets.connect(url, max_size=None, compression=None, open_timeout=10)
    except websockets.exceptions.InvalidStatusCode as error:
        emit(event="refused", status=error.status_code)
        return
    except (websockets.exceptions.InvalidHandshake, OSError) as error:
        emit(event="refused", status=0, error=str(error))
        return
    emit(event="open")
    while True:
        command = await commands.get()
        word, _, argument = command.partition(" ")
        try:
            if word == "text":
                await ws.send(argument)
            elif word == "binary":
                await ws.send(pattern(int(argument)))
            elif word == "fragments":
                await ws.send(["a" * 1000, "b" * 2000, "c" * 3000])
            elif word == "recv":
                message = await asyncio.wait_for(ws.recv(), 10)
                emit(event="message", **describe(message))
            elif word == "expect-close":
                try:
                    while True:
                        await asyncio.wait_for(ws.recv(), 10)
                except websockets.exceptions.ConnectionClosed:
                    pass
                emit(event="closed", code=ws.close_code)
            elif word == "close":
                await ws.close(1000, "done")
                emit(event="closed", code=ws.close_code)
            elif word == "quit":
                return
        except websockets.exceptions.ConnectionClosed:
            emit(event="closed", code=ws.close_code)
        except asyncio.TimeoutError:
            emit(event="timeout")


# -- frames-client mode ---------------------------------------------------------------------

def run_frames_client(url):
    uri = urllib.parse.urlparse(url)
    sock = socket.socket()
    # A small receive buffer, so that a peer whose messages are not read is held back soon.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.connect((uri.hostname, uri.port))
    conn = websockets.client.ClientConnection(websockets.uri.parse_uri(url), max_size=None)
    conn.send_request(conn.connect())
    for chunk in conn.data_to_send():
        sock.sendall(chunk)
    opened = False
    while not opened:
        conn.receive_data(sock.recv(65536))
        for event in conn.events_received():
            if isinstance(event, websockets.http11.Response):
                if event.status_code != 101:
                    emit(event="refused", status=event.status_code)
                    return
                opened = True
                emit(event="open")
    for line in sys.stdin:
        if line.strip() == "read":
            break
        if line.strip() == "quit":
            return
    while True:
        data = sock.recv(1 << 20)
        if not data:
            conn.receive_eof()
        else:
            conn.receive_data(data)
        for event in conn.events_received():
            if isinstance(event, websockets.frames.Frame):
                if event.opcode == websockets.frames.Opcode.CLOSE:
                    emit(event="closed")
                    return
                emit(event="frame", opcode=event.opcode.name, fin=event.fin, length=len(event.data),
                     head=event.data[:16].decode("latin-1"))
        for chunk in conn.data_to_send():
            if chunk:
                sock.sendall(chunk)
        if not data:
            emit(event="closed")
            return


# -- control mode ---------------------------------------------------------------------------

def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def describe_raw(message):
    if isinstance(message, str):
        return "TEXT " + message
    alpha = int(len(message) % 4 == 0 and all(b == 255 for b in message[3::4]))
    return "BINARY %d %d" % (len(message), alpha)


async def run_control(url):
    commands = StdinLines(asyncio.get_running_loop())
    try:
        ws = await websockets.connect(url, max_size=None, compression=None, open_timeout=10)
    except websockets.exceptions.InvalidStatusCode as error:
        say("REFUSED %d" % error.status_code)
        return
    except (websockets.exceptions.InvalidHandshake, OSError):
        say("REFUSED 0")
        return
    say("OPEN")
    while True:
        command = await commands.get()
        word, _, argument = command.partition(" ")
        try:
            if word == "send":
                await ws.send(argument)
            elif word == "recv":
                say(describe_raw(await asyncio.wait_for(ws.recv(), 10)))
            elif word == "recv-text":
                # Frames that come in between are counted, not shown.
                frames = 0
                while True:
                    message = await asyncio.wait_for(ws.recv(), 10)
                    if isinstance(message, str):
                        break
                    frames += 1
                say("TEXT " + message)
                say("FRAMES %d" % frames)
            elif word == "expect-close":
                try:
                    while True:
                        await asyncio.wait_for(ws.recv(), 10)
                except websockets.exceptions.ConnectionClosed:
                    pass
                say("CLOSED %s" % ws.close_code)
            elif word == "quit":
                return
        except websockets.exceptions.ConnectionClosed:
            say("CLOSED %s" % ws.close_code)
        except asyncio.TimeoutError:
            say("TIMEOUT")


def main():
    mode = sys.argv[1]
    if mode == "server":
        asyncio.run(run_server())
    elif mode == "frames-server":
        run_frames_server()
    elif mode == "client":
        asyncio.run(run_client(sys.argv[2]))
    elif mode == "frames-client":
        run_frames_client(sys.argv[2])
    elif mode == "control":
        asyncio.run(run_control(sys.argv[2]))


if __name__ == "__main__":
    main()

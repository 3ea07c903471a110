"""The simulator's two developer links as a developer's tools meet them: the control channel,
which the simulator serves, and the developer bridge, whose host the simulator connects to.
Used by scripts/sideload and by the end-to-end tests (Debian's python3-websockets)."""
import asyncio
import base64
import collections
import io
import json
import os
import secrets
import time
import zipfile

import websockets
import websockets.exceptions

# Raw bytes per "io.write": their Base64 text stays well inside the bridge's 8192-byte messages.
INSTALL_CHUNK = 4096
# The manifest keys the watch needs to install an app, and those it needs to run one.
INSTALL_KEYS = ("name", "uuid", "buildId")
RUN_KEYS = ("appType", "main", "svgMain", "svgWidgets")


class LinkTimeout(asyncio.TimeoutError):
    """A wait on a link that ran out; its text says what the link brought meanwhile. Those who
    wait for silence catch it as the time-out it is."""


def summary(message):
    """A short text of a message that arrived: a text's first characters, a frame's size and
    middle pixel."""
    if isinstance(message, bytes):
        middle = (150 * 300 + 150) * 4
        return "frame of %d bytes, (150,150)=%s" % (len(message),
                                                    tuple(message[middle:middle + 3]))
    return message[:200]


def request(method, params=None, id_=7):
    message = {"jsonrpc": "2.0", "method": method}
    if params is not None:
        message["params"] = params
    message["id"] = id_
    return json.dumps(message, separators=(",", ":"))


class Client:
    """A control-channel connection: text answers and binary frames."""

    def __init__(self, socket):
        self.socket = socket
        # The last messages that arrived, for a wait that runs out.
        self.received = collections.deque(maxlen=6)

    @classmethod
    async def connect(cls, port, path="/", host="127.0.0.1", timeout=60):
        socket = await websockets.connect("ws://%s:%d%s" % (host, port, path), max_size=None,
                                          open_timeout=timeout)
        return cls(socket)

    async def receive(self, timeout, what):
        """The next message of any kind; a wait that runs out says what came before it."""
        try:
            message = await asyncio.wait_for(self.socket.recv(), timeout)
        except asyncio.TimeoutError:
            raise LinkTimeout("no %s on the control channel in %.1f s; the last messages: %s" %
                              (what, timeout, list(self.received) or "none")) from None
        self.received.append(summary(message))
        return message

    async def next_text(self, timeout=60.0):
        """The next text message; frames that arrive meanwhile are skipped."""
        while True:
            message = await self.receive(timeout, "text message")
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
            message = await self.receive(timeout, "frame")
            if isinstance(message, bytes):
                return message

    async def close(self):
        try:
            await self.socket.close()
        except websockets.exceptions.ConnectionClosed:
            pass  # the program at the other end went first: the link is closed all the same


class Control:
    """The control channel: answers by id, and the "devbridge.status" notifications kept in
    order of arrival."""

    def __init__(self, client):
        self.client = client
        self.statuses = []

    async def next(self, timeout):
        message = json.loads(await self.client.next_text(timeout))
        if message.get("method") == "devbridge.status":
            self.statuses.append(message["params"]["status"])
        return message

    async def call(self, text, timeout=60.0):
        sent = json.loads(text)
        await self.client.socket.send(text)
        while True:
            try:
                message = await self.next(timeout)
            except LinkTimeout as error:
                raise LinkTimeout("no answer to %s: %s" % (sent["method"], error)) from None
            if message.get("id") == sent["id"] and "method" not in message:
                return message

    async def status(self, wanted, timeout=60.0):
        """Waits until the bridge has reported the status (now or earlier)."""
        deadline = time.monotonic() + timeout
        while wanted not in self.statuses:
            try:
                await self.next(max(0.1, deadline - time.monotonic()))
            except asyncio.TimeoutError:
                raise AssertionError("no %r status in %.0f s; the statuses seen: %s" %
                                     (wanted, timeout, self.statuses)) from None
        self.statuses = self.statuses[self.statuses.index(wanted) + 1:]


class BridgeServer:
    """Accepts the simulator's bridge connections and keeps them in arrival order. With an
    authorization, a connection that does not present it is refused with HTTP 401."""

    def __init__(self, refuse_status=None, close_at_once=False, authorization=None):
        self.refuse_status = refuse_status
        self.close_at_once = close_at_once
        self.authorization = authorization
        self.attempts = asyncio.Queue()  # (monotonic time, request headers)
        self.connections = asyncio.Queue()
        self.server = None

    async def start(self):
        self.server = await websockets.serve(self.handler, "127.0.0.1", 0, max_size=None,
                                             compression=None, ping_interval=None,
                                             process_request=self.process_request)
        return self.server.sockets[0].getsockname()[1]

    async def process_request(self, path, headers):
        self.attempts.put_nowait((time.monotonic(), headers))
        if self.refuse_status:
            return self.refuse_status, [], b"no\n"
        if self.authorization is not None and not secrets.compare_digest(
                headers.get("Authorization", ""), self.authorization):
            return 401, [], b"unauthorized\n"
        return None

    async def handler(self, ws, path):
        if self.close_at_once:
            await ws.close(1000, "bye")
            return
        await self.connections.put(ws)
        await ws.wait_closed()

    async def close(self):
        self.server.close()
        await self.server.wait_closed()

    async def stop(self, simulator):
        # The simulator goes first, taking its connections with it: a control client that
        # closes while frames flow waits out its close time-outs, and a bridge that keeps
        # reconnecting would hold the server open.
        simulator.stop()
        await self.close()


class Bridge:
    """One open bridge connection, seen from the host: requests out, the simulator's messages
    in."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 1
        # The last messages that arrived, for a wait that runs out.
        self.received = collections.deque(maxlen=6)

    async def receive(self, timeout=60.0):
        try:
            message = await asyncio.wait_for(self.ws.recv(), timeout)
        except asyncio.TimeoutError:
            raise LinkTimeout("no message on the bridge in %.1f s; the last ones: %s" % (
                timeout, list(self.received) or "none")) from None
        self.received.append(summary(message))
        return json.loads(message)

    async def call(self, method, params=None, timeout=60.0):
        message = {"jsonrpc": "2.0", "method": method, "id": self.next_id}
        if params is not None:
            message["params"] = params
        self.next_id += 1
        await self.ws.send(json.dumps(message))
        try:
            return await self.reply(message["id"], timeout)
        except LinkTimeout as error:
            raise LinkTimeout("no answer to %s: %s" % (method, error)) from None

    async def reply(self, id_, timeout=60.0):
        while True:
            message = await self.receive(timeout)
            if message.get("id") == id_ and "method" not in message:
                return message

    async def install(self, data, timeout=60.0):
        """Streams a bundle in and answers the finalize request's answer; a refused begin or
        write is answered instead."""
        begin = await self.call("app.install.stream.begin", {"componentBundle": "app"}, timeout)
        if "error" in begin:
            return begin
        stream = begin["result"]["stream"]
        for at in range(0, len(data), INSTALL_CHUNK):
            answer = await self.call("io.write", {
                "stream": stream, "data": base64.b64encode(data[at:at + INSTALL_CHUNK]).decode()},
                timeout)
            if "error" in answer:
                return answer
        return await self.call("app.install.stream.finalize", {"stream": stream}, timeout)

    async def notification(self, method, timeout=60.0, params=None):
        """The next notification of that method (whose params hold those given)."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            message = await self.receive(max(0.1, deadline - loop.time()))
            if message.get("method") != method or "id" in message:
                continue
            if all(message.get("params", {}).get(k) == v for k, v in (params or {}).items()):
                return message

    async def stream(self, stream):
        """The data of an outgoing stream: its chunks and how it ended."""
        chunks = []
        while True:
            message = await self.receive()
            method = message.get("method", "")
            if method == "io.write" and message["params"]["stream"] == stream:
                self.assert_chunk(message["params"])
                chunks.append(base64.b64decode(message["params"]["data"], validate=True))
            elif method.endswith((".finalize", ".abort")) and message["params"] == {"stream": stream}:
                return chunks, method

    @staticmethod
    def assert_chunk(params):
        assert list(params) == ["stream", "encoding", "data"], params
        assert params["encoding"] == "base64", params


def console_line(params):
    """A bridge console or trace message as the simulator prints it: source:line:column> text."""
    position = params.get("position") or (params.get("stack") or [{}])[0]
    text = " ".join(str(part) for part in params.get("message", []))
    if not position:
        return text
    return "%s:%d:%d> %s" % (position.get("source", "").replace("app:///", "", 1),
                              position.get("line", 0) + 1, position.get("column", 0) + 1, text)


def load_failure(message, uuid):
    """The line of a bridge message that tells of a failed start or load: an error line, an
    uncaught exception, or the app's end; None for any other message."""
    method = message.get("method")
    params = message.get("params") or {}
    if method == "console.message" and params.get("kind") == "error":
        return console_line(params)
    if method == "console.traceMessage" and params.get("kind") == "exception":
        return console_line(params)
    if method == "experimental.lifecycle.appClosed" and params.get("uuid") == uuid:
        return "the app ended"
    return None


async def watch_start(bridge, uuid, timeout):
    """Follows a launched app until it has started and loaded its script: (the parameters of
    its "experimental.lifecycle.appRunning", or None when it ended first, and the lines of what
    went wrong). The app runs its script before it takes its next request, and what it prints
    reaches the bridge before that request's answer: an evaluation sent once the app runs marks
    the end of its load."""
    failures = []
    running = None
    mark = None
    loop = asyncio.get_running_loop()
    deadline = loop.time() + timeout
    while True:
        try:
            message = await bridge.receive(max(0.1, deadline - loop.time()))
        except asyncio.TimeoutError:
            raise SideloadError("the app was launched but did not %s in %.0f s" % (
                "start" if running is None else "finish its load", timeout)) from None
        if mark is not None and message.get("id") == mark and "method" not in message:
            return running, failures
        failure = load_failure(message, uuid)
        if failure == "the app ended":
            # Before it runs, the end is the one of the build that ran before (a launch ends the
            # app in front first), unless the launch was refused with an error.
            if running is not None or failures:
                failures.append(failure)
                return running, failures
        elif failure:
            failures.append(failure)
        if running is None and message.get("method") == "experimental.lifecycle.appRunning" \
                and (message.get("params") or {}).get("uuid") == uuid:
            running = message["params"]
            mark = bridge.next_id
            bridge.next_id += 1
            await bridge.ws.send(json.dumps({"jsonrpc": "2.0", "id": mark,
                                             "method": "app.debug.evalToString",
                                             "params": {"cmd": "0"}}))


class SideloadError(Exception):
    """A step of a sideload that the simulator refused, or that did not happen in time."""


def bundle_of(path):
    """The bytes of an app bundle: a ZIP file as it is, or a folder zipped with its files at the
    archive's root (manifest.json among them)."""
    if not os.path.isdir(path):
        with open(path, "rb") as archive:
            return archive.read()
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for root, folders, files in os.walk(path):
            folders.sort()
            for name in sorted(files):
                full = os.path.join(root, name)
                archive.write(full, os.path.relpath(full, path).replace(os.sep, "/"))
    return data.getvalue()


def manifest_of(data):
    """The bundle's manifest.json as an object."""
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            return json.loads(archive.read("manifest.json"))
    except (zipfile.BadZipFile, KeyError, ValueError) as error:
        raise SideloadError("the bundle has no readable manifest.json (%s)" % error) from None


async def sideload(data, port, timeout=60.0, busy_for=10.0):
    """Installs the bundle on the simulator whose control server listens on 127.0.0.1:port and
    launches it: the control channel asks the simulator to connect to a bridge host of our own,
    which streams the bundle in and launches the app. Answers the install's result and the
    "experimental.lifecycle.appRunning" parameters once the app runs."""
    manifest = manifest_of(data)
    missing = [key for key in RUN_KEYS if not manifest.get(key)]
    if missing:
        raise SideloadError("manifest.json has no %s: the watch would install the app but never "
                            "run it" % ", ".join('"%s"' % key for key in missing))
    uuid = manifest.get("uuid", "")
    # Only the simulator we asked may connect to our bridge host.
    authorization = "Bearer " + secrets.token_urlsafe(24)
    server = BridgeServer(authorization=authorization)
    bridge_port = await server.start()
    client = None
    try:
        try:
            client = await Client.connect(port, timeout=timeout)
        except OSError as error:
            raise SideloadError("no simulator-control server on 127.0.0.1:%d (%s); start the "
                                "simulator with --simulator-control-port %d" % (port, error, port))
        control = Control(client)
        await control.call(request("initialize", {}, 1), timeout)
        # A bridge the simulator is still connecting to (another host) refuses a new connect
        # for a moment: try again for a while before giving up.
        deadline = time.monotonic() + busy_for
        while True:
            answer = await control.call(request("devbridge.connect", {
                "uri": "ws://127.0.0.1:%d/" % bridge_port, "authorization": authorization}, 2),
                timeout)
            if "error" not in answer:
                break
            if answer["error"]["code"] != 1 or time.monotonic() > deadline:
                raise SideloadError("devbridge.connect: " + answer["error"]["message"])
            await asyncio.sleep(0.5)
        try:
            bridge = Bridge(await asyncio.wait_for(server.connections.get(), timeout))
        except asyncio.TimeoutError:
            raise SideloadError("the simulator did not connect to the bridge host") from None
        # Until the host has initialized the connection, install results are not answered.
        initialized = await bridge.call("initialize", {}, timeout)
        if "error" in initialized:
            raise SideloadError("initialize: " + initialized["error"]["message"])
        installed = await bridge.install(data, timeout)
        if "error" in installed:
            raise SideloadError("install refused: " + installed["error"]["message"])
        launched = await bridge.call("app.launchComponent", {"component": "app", "uuid": uuid},
                                     timeout)
        if "error" in launched:
            raise SideloadError("launch refused: " + launched["error"]["message"])
        app = installed["result"]["app"]
        running, failures = await watch_start(bridge, app["uuid"], timeout)
        if failures:
            raise SideloadError("installed %s build %s, but the app stopped at load:\n%s" % (
                app["uuid"], app["buildID"], "\n".join("  " + line for line in failures)))
        return installed["result"], running
    finally:
        if client:
            await client.close()
        await server.close()

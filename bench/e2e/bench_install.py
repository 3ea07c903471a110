#!/usr/bin/python3
"""Sideloading a 1 MB bundle over the developer bridge: the time from the first "io.write" to the
answer of "app.install.stream.finalize" (the install's end), with one write in flight at a time
and with eight in flight, as the median of seven installs, each an upgrade of the one before.
The first install of the fresh simulator comes before them and is reported on its own: it also
waits for the work the simulator's start-up still has in hand. Every request is encoded and
framed before the clock starts, so the figure is the simulator's time rather than this
client's.

    bench/e2e/bench_install.py build/run/simulator [runs]
"""
import asyncio
import base64
import io
import json
import os
import statistics
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
import websockets  # noqa: E402
from websockets.frames import Frame, Opcode  # noqa: E402
from control_client import Client, request  # noqa: E402
from simulator_process import Simulator, free_port  # noqa: E402
from test_devbridge import TOKEN, Bridge, BridgeServer, Control  # noqa: E402

runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
UUID = "5f0e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"
# Raw bytes per write: the request with their Base64 text stays within the bridge's 8192 bytes.
CHUNK = 6000
BUNDLE_SIZE = 1 << 20


def make_bundle(build_id):
    """About 1 MB: a manifest and incompressible assets, stored."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("manifest.json", json.dumps({"name": "Bench", "uuid": UUID,
                                                      "buildId": str(build_id)}))
        for index in range(16):
            archive.writestr("assets/blob%02d.bin" % index, os.urandom(BUNDLE_SIZE // 16 - 128))
    return data.getvalue()


def frame(message):
    """The WebSocket frame of a request, as websockets' own send would write it (a server's frames
    are not masked)."""
    return Frame(Opcode.TEXT, json.dumps(message).encode()).serialize(mask=False)


def prepare_writes(bridge, stream, bundle):
    """The "io.write" requests of the bundle, framed, with their ids: built before the clock
    starts, so the figure is the simulator's time and not the Base64, JSON and framing work of
    this client."""
    writes = []
    for at in range(0, len(bundle), CHUNK):
        writes.append((bridge.next_id, frame({
            "jsonrpc": "2.0", "id": bridge.next_id, "method": "io.write",
            "params": {"stream": stream, "data": base64.b64encode(bundle[at:at + CHUNK]).decode()}})))
        bridge.next_id += 1
    return writes


async def install(bridge, bundle, in_flight):
    stream = (await bridge.call("app.install.stream.begin", {"componentBundle": "app"}))["result"]
    stream = stream["stream"]
    writes = prepare_writes(bridge, stream, bundle)
    finalize_id = bridge.next_id
    bridge.next_id += 1
    finalize = frame({"jsonrpc": "2.0", "id": finalize_id, "method": "app.install.stream.finalize",
                      "params": {"stream": stream}})
    waiting = set()

    async def answer():
        message = json.loads(await bridge.ws.recv())
        if "error" in message:
            raise RuntimeError(message)
        # The simulator's own requests and notifications answer nothing of ours.
        if "method" not in message:
            waiting.discard(message.get("id"))

    started = time.perf_counter()
    # The frames go straight to the connection's transport; the answers are read through
    # websockets as usual.
    transport = bridge.ws.transport
    for write_id, data in writes:
        # A new write goes out as soon as an answer makes room: never more than in_flight wait.
        while len(waiting) >= in_flight:
            await answer()
        waiting.add(write_id)
        transport.write(data)
    while waiting:
        await answer()
    transferred = time.perf_counter()
    transport.write(finalize)
    answer = await bridge.reply(finalize_id)
    elapsed = time.perf_counter() - started
    if "result" not in answer:
        raise RuntimeError(answer)
    return elapsed, elapsed - (transferred - started)


async def measure(port):
    server = BridgeServer()
    bridge_port = await server.start()
    socket = await websockets.connect("ws://127.0.0.1:%d/" % port, max_size=None,
                                      open_timeout=10, close_timeout=1)
    control = Control(Client(socket))
    await control.call(request("initialize", {}, 1))
    await control.call(request("devbridge.connect", {
        "uri": "ws://127.0.0.1:%d/bridge" % bridge_port, "authorization": TOKEN}))
    bridge = Bridge(await asyncio.wait_for(server.connections.get(), 15))
    await bridge.call("initialize", {})
    await control.status("initialized")
    first = await install(bridge, make_bundle(0), 8)
    results = {}
    build_id = 1
    for in_flight in (1, 8):
        times, finalizes = [], []
        for _ in range(runs):
            bundle = make_bundle(build_id)
            build_id += 1
            elapsed, finalize = await install(bridge, bundle, in_flight)
            times.append(elapsed * 1000)
            finalizes.append(finalize * 1000)
        results[in_flight] = (len(bundle), times, finalizes)
    await socket.close()
    server.server.close()
    await server.server.wait_closed()
    return first, results


port = free_port()
sim = Simulator("--simulator-control-port", str(port))
try:
    if not sim.wait_for_output(b"Simulator control server starting"):
        sys.exit("start-up did not finish")
    (first, first_finalize), results = asyncio.run(measure(port))
    print("first install of the fresh simulator, 8 writes in flight: %.0f ms (the finalize alone "
          "%.0f ms)" % (first * 1000, first_finalize * 1000))
    for in_flight, (size, times, finalizes) in results.items():
        print("%d-byte bundle, %d write%s in flight: median %.0f ms, min %.0f ms, max %.0f ms "
              "over %d installs (first io.write to the finalize answer; the finalize alone "
              "median %.0f ms)"
              % (size, in_flight, "" if in_flight == 1 else "s", statistics.median(times),
                 min(times), max(times), len(times), statistics.median(finalizes)))
finally:
    sim.stop()

#!/usr/bin/python3
"""How long a new control client takes to connect and have its "initialize" answered while 300
idle half-open sockets (connected, never sending a byte) are held open against the control
server; each one the server drops is opened again at once.

    bench/e2e/bench_control_door.py build/run/simulator [clients] [idle sockets]
"""
import asyncio
import os
import selectors
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ["OV_SIMULATOR"] = os.path.abspath(sys.argv[1])
from control_client import Client, request  # noqa: E402
from simulator_process import Simulator  # noqa: E402

clients = int(sys.argv[2]) if len(sys.argv) > 2 else 200
idle_count = int(sys.argv[3]) if len(sys.argv) > 3 else 300


class IdleSockets:
    """Keeps idle_count connected sockets open, opening a new one for each the server closes."""

    def __init__(self, port):
        self.port = port
        self.selector = selectors.DefaultSelector()
        self.stopping = False
        self.reopened = 0
        for _ in range(idle_count):
            self._open()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _open(self):
        connection = socket.create_connection(("127.0.0.1", self.port))
        connection.setblocking(False)
        self.selector.register(connection, selectors.EVENT_READ)

    def _run(self):
        while not self.stopping:
            for key, _ in self.selector.select(0.05):
                try:
                    data = key.fileobj.recv(1)
                except OSError:
                    data = b""
                if not data:
                    self.selector.unregister(key.fileobj)
                    key.fileobj.close()
                    self._open()
                    self.reopened += 1

    def open_count(self):
        return len(self.selector.get_map())

    def stop(self):
        self.stopping = True
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()


async def measure(port, idle):
    times = []
    for i in range(clients):
        started = time.perf_counter()
        client = await Client.connect(port)
        await client.call(request("initialize", {}, 1))
        times.append((time.perf_counter() - started) * 1000)
        await client.close()
        # The idle sockets come and go while the clients connect.
        await asyncio.sleep(0.02)
    return times


sim = Simulator.with_control_port()
try:
    idle = IdleSockets(sim.port)
    time.sleep(0.5)
    try:
        times = asyncio.run(measure(sim.port, idle))
        held = idle.open_count()
        reopened = idle.reopened
    finally:
        idle.stop()
    times.sort()
    p99 = times[min(len(times) - 1, int(round(0.99 * (len(times) - 1))))]
    print("connect + initialize with %d idle sockets held open (%d reopened after the server "
          "dropped them): median %.1f ms, p99 %.1f ms, max %.1f ms over %d clients"
          % (held, reopened, statistics.median(times), p99, times[-1], len(times)))
finally:
    sim.stop()

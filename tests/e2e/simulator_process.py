"""Starts the simulator binary headless in a temporary folder of its own and reads its output."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

SIMULATOR = os.environ.get("OV_SIMULATOR", "")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Exit status of a simulator whose control server could not listen on its port.
CANNOT_LISTEN = 4


class Simulator:
    """One simulator process. stdin is a pipe unless stdin_devnull is set; with headless unset
    the simulator opens its window on the display the environment names."""

    def __init__(self, *args, stdin_devnull=False, env=None, folder=None, headless=True):
        self.folder = folder or tempfile.mkdtemp(prefix="ovsim-")
        # A run folder holds the watch's Resources tree; an empty one is a watch without views.
        os.makedirs(os.path.join(self.folder, "Resources"), exist_ok=True)
        environment = dict(os.environ)
        environment.setdefault("SDL_VIDEODRIVER", "offscreen")
        environment.update(env or {})
        self.process = subprocess.Popen(
            [SIMULATOR, *(["--headless"] if headless else []), *args], cwd=self.folder,
            env=environment,
            stdin=subprocess.DEVNULL if stdin_devnull else subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Condition()
        threading.Thread(target=self._pump, args=(self.process.stdout, self._out), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.process.stderr, self._err), daemon=True).start()

    @classmethod
    def with_control_port(cls, *args, attempts=5, **kwargs):
        """Starts a simulator whose control server listens on a free port, kept in .port. A port
        found free can be taken by another process before the simulator binds it (tests run in
        parallel), so a start that cannot listen is tried again on another port."""
        for _ in range(attempts):
            port = free_port()
            sim = cls("--simulator-control-port", str(port), *args, **kwargs)
            sim.port = port
            if sim.wait_for_output(b"Simulator control server starting", 60):
                return sim
            if sim.process.poll() != CANNOT_LISTEN:
                output = (sim.stdout(), sim.stderr())
                sim.stop()
                raise AssertionError("the simulator did not start its control server: %r %r"
                                     % output)
            # The folder may be the caller's: keep it for the next try.
            kwargs["folder"] = sim.folder
        raise AssertionError("no free port for the control server after %d tries" % attempts)

    def _pump(self, stream, into):
        for chunk in iter(lambda: stream.read1(65536), b""):
            with self._lock:
                into.extend(chunk)
                self._lock.notify_all()

    def stdout(self):
        with self._lock:
            return bytes(self._out)

    def stderr(self):
        with self._lock:
            return bytes(self._err)

    def wait_for_output(self, text, timeout=60.0):
        """Waits until stdout holds the bytes; False when the time runs out or the process ends."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while text not in self._out:
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return text in self._out
                self._lock.wait(min(left, 0.1))
            return True

    def close_stdin(self):
        self.process.stdin.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream:
                stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)

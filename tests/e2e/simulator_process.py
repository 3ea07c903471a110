"""Starts the simulator binary headless in a temporary folder of its own and reads its output."""
import os
import pty
import re
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import tty

SIMULATOR = os.environ.get("OV_SIMULATOR", "")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Exit status of a simulator whose control server could not listen on its port.
CANNOT_LISTEN = 4

# The console's prompt, at its start and after every command's answer.
CONSOLE_PROMPT = b"mfgtst $ "

# Logged by the popup manager once the system is up and its first screen shown.
STARTED = b'Popupmgr: precached popup "Notif-Center" context cleared.'

# A markup error in one of the watch's own views, as the toolkit writes it on a terminal (the
# device path is printed without its first folder, so /mnt/sysassets/x shows as sysassets/x).
VIEW_ERROR = re.compile(rb"GRAVU: (?:sys)?(?:assets/)?Resources/[^:\r\n]+\.(?:gui|defs):\d+: "
                        rb"Error[^\r\n]*")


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
        # Standard error is a terminal, where the toolkit writes its errors (elsewhere they go
        # to the system log); raw, so the bytes arrive as written.
        self._terminal, terminal = pty.openpty()
        tty.setraw(terminal)
        self.process = subprocess.Popen(
            [SIMULATOR, *(["--headless"] if headless else []), *args], cwd=self.folder,
            env=environment,
            stdin=subprocess.DEVNULL if stdin_devnull else subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Condition()
        self._checked = False
        self._boot_err = None  # where standard error stood when the system came up
        self._pump_thread = threading.Thread(target=self._pump, daemon=True)
        self._pump_thread.start()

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
            sim.stop(remove=False)
            # The folder may be the caller's: keep it for the next try.
            kwargs["folder"] = sim.folder
        raise AssertionError("no free port for the control server after %d tries" % attempts)

    def _pump(self):
        """Reads both streams on one thread: what a read of standard output brings is kept
        together with all that standard error held by then, so a mark taken on a line of
        standard output covers every report the program wrote before that line."""
        out = self.process.stdout.fileno()
        os.set_blocking(self._terminal, False)
        streams = {out, self._terminal}
        while streams:
            ready, _, _ = select.select(list(streams), [], [])
            chunk = b""
            if out in ready:
                chunk = os.read(out, 65536)
                if not chunk:
                    streams.discard(out)
            reports = self._drain_terminal(streams)
            with self._lock:
                self._err.extend(reports)
                self._out.extend(chunk)
                if self._boot_err is None and STARTED in self._out[-len(chunk) - len(STARTED):]:
                    self._boot_err = len(self._err)
                self._lock.notify_all()

    def _drain_terminal(self, streams):
        data = b""
        while self._terminal in streams:
            try:
                piece = os.read(self._terminal, 65536)
            except BlockingIOError:
                break
            except OSError:  # every writer has closed the terminal
                piece = b""
            if not piece:
                streams.discard(self._terminal)
            data += piece
        return data

    def stdout(self):
        with self._lock:
            return bytes(self._out)

    def stderr(self):
        with self._lock:
            return bytes(self._err)

    def last_lines(self, count=40):
        """The last lines of standard output and of standard error, for a test that failed: what
        the program did last, and the reports it wrote meanwhile."""
        def tail(data):
            lines = data.replace(b"\r\n", b"\n").split(b"\n")
            return "\n".join(line.decode(errors="replace") for line in lines[-count:])
        with self._lock:
            out, err = bytes(self._out), bytes(self._err)
        status = self.process.poll()
        return ("--- the simulator's last %d lines of standard output%s:\n%s\n"
                "--- and of standard error:\n%s\n---" % (
                    count, "" if status is None else " (it ended with status %d)" % status,
                    tail(out), tail(err)))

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

    def wait_for_console(self, timeout=60.0):
        """Waits for the console's first prompt: a helper that takes a line's answer as what
        comes before the next prompt must not take the first one for it."""
        if not self.wait_for_output(CONSOLE_PROMPT, timeout):
            raise AssertionError("the console never showed its prompt\n%s" % self.last_lines())

    def assertion_reports(self):
        """The assertion reports written since the system came up (the popup manager has shown
        its first screen): those of the start itself (a fresh watch's app database rebuilt, the
        first frame of a screen with nothing on it yet) come before."""
        with self._lock:
            since = self._boot_err if self._boot_err is not None else 0
            return re.findall(rb"ASSERT_Log[^\r\n]*", bytes(self._err[since:]))

    def close_stdin(self):
        self.process.stdin.close()

    def stop(self, remove=True):
        """Ends the process, closes its streams and removes its folder unless told to keep it.
        Fails when one of the watch's own views logged an error while it ran."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        self._pump_thread.join(10)
        for stream in (self.process.stdin, self.process.stdout):
            if stream:
                stream.close()
        if self._terminal is not None:
            os.close(self._terminal)
            self._terminal = None
        if remove:
            shutil.rmtree(self.folder, ignore_errors=True)
        errors = VIEW_ERROR.findall(self.stderr())
        if errors and not self._checked:
            self._checked = True
            raise AssertionError("the watch's views logged errors: %s" % b"; ".join(errors[:10]))

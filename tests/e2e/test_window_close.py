"""The simulator's window on a real X server (Xvfb): the close button, sent as the window
manager's delete request, shuts the system down and the program ends with 0."""
import os
import subprocess
import time
import unittest

from Xlib import X, display, error, protocol

from simulator_process import Simulator

BANNER = b"mfgtst $ "


class XServer:
    """An Xvfb of its own on the first free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as stream:
            self.name = ":" + stream.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def find_window(x, pid, timeout=60.0):
    """The top-level window whose _NET_WM_PID is the process's."""
    pid_atom = x.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in x.screen().root.query_tree().children:
            try:
                prop = window.get_full_property(pid_atom, X.AnyPropertyType)
            except error.BadWindow:
                # Gone since the tree was listed: the program makes and drops windows of its
                # own while it starts.
                continue
            if prop and prop.value and prop.value[0] == pid:
                return window
        time.sleep(0.1)
    return None


class WindowClose(unittest.TestCase):
    def setUp(self):
        self.xserver = XServer()
        # A session bus that is not there: without any, SDL's X11 start has D-Bus launch one,
        # a fork of the threaded program whose child can hang before it runs the launcher
        # (under the sanitizers, on their allocator's lock), leaving the window unmade.
        self.sim = Simulator(headless=False,
                             env={"DISPLAY": self.xserver.name, "SDL_VIDEODRIVER": "x11",
                                  "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"})

    def tearDown(self):
        self.sim.stop()
        self.xserver.stop()

    def close_window(self, x, window):
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        x.flush()

    def test_a_close_as_soon_as_the_window_shows_ends_the_program_with_0(self):
        # The system is still starting: the close waits until it can be carried out (it
        # aborted the program before).
        x = display.Display(self.xserver.name)
        window = find_window(x, self.sim.process.pid)
        self.assertIsNotNone(window, "the simulator's window did not appear")
        self.close_window(x, window)
        self.assertEqual(self.sim.process.wait(timeout=60), 0,
                         (self.sim.stdout() + self.sim.stderr())[-3000:].decode(errors="replace"))
        x.close()

    def test_the_close_button_ends_the_program_with_0(self):
        self.assertTrue(self.sim.wait_for_output(BANNER, timeout=60), self.sim.stderr()[-2000:])
        x = display.Display(self.xserver.name)
        window = find_window(x, self.sim.process.pid)
        self.assertIsNotNone(window, "the simulator's window did not appear")
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        x.flush()
        # Input stays open: the close request alone ends the program.
        self.assertEqual(self.sim.process.wait(timeout=60), 0,
                         (self.sim.stdout() + self.sim.stderr())[-3000:].decode(errors="replace"))
        x.close()


if __name__ == "__main__":
    unittest.main()

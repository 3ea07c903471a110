"""The simulator starts from nothing in an empty folder, logs in its line format, starts the
control server only when asked, and ends with its standard input."""
import os
import re
import socket
import subprocess
import time
import unittest

from simulator_process import SIMULATOR, Simulator

LOG_LINE = re.compile(rb"\[[VDIWEA?]\]\[\d\d:\d\d:\d\d\.\d\d\d\]\[\] [^\r\n]*\r\n")
# Logged by the popup manager once the system is up and its first screen shown.
STARTED = b'Popupmgr: precached popup "Notif-Center" context cleared.'


def voluntary_switches(pid, tid):
    """How often the thread has gone to sleep: each wake-up of a sleeping thread is one."""
    with open("/proc/%d/task/%d/status" % (pid, tid)) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no context switch count for thread %d" % tid)


class StartUp(unittest.TestCase):
    def setUp(self):
        self.assertTrue(SIMULATOR and os.access(SIMULATOR, os.X_OK), "OV_SIMULATOR names the binary")
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            sim.stop()

    def start(self, *args, **kwargs):
        sim = Simulator(*args, **kwargs)
        self.sims.append(sim)
        return sim

    def test_fresh_folder_gets_its_host_folders_and_the_control_line_names_host_and_port(self):
        sim = Simulator.with_control_port()
        self.sims.append(sim)
        port = sim.port
        line = b"Simulator control server starting on 127.0.0.1:%d\r\n" % port
        self.assertTrue(sim.wait_for_output(line), sim.stdout())
        for folder in ("cache", "staging", "apps", "Resources", "Resources/fonts",
                       "Resources/switcher", "service/exhist"):
            self.assertTrue(os.path.isdir(os.path.join(sim.folder, folder)), folder)
        # The system store, with the install-result record of the package manager at its key.
        store = os.path.join(sim.folder, "Resources", "lattix_em_kv_112.bin")
        self.assertGreaterEqual(os.path.getsize(store), 289 * 2930 + 4 + 2632)
        for raw in sim.stdout().split(b"\r\n")[:-1]:
            if raw.startswith(b"["):
                self.assertRegex(raw + b"\r\n", LOG_LINE)
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            pass

    def test_control_host_option_alone_uses_the_default_port(self):
        port = 63981
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                self.skipTest("the default port is in use on this machine")
        sim = self.start("--simulator-control-host", "127.0.0.1")
        self.assertTrue(sim.wait_for_output(b"starting on 127.0.0.1:63981\r\n"), sim.stdout())

    def test_without_control_options_no_server_line_and_closing_stdin_ends_with_0(self):
        sim = self.start()
        self.assertTrue(sim.wait_for_output(STARTED, 60), sim.stdout()[-2000:])
        self.assertIsNone(sim.process.poll())
        self.assertNotIn(b"Simulator control server", sim.stdout())
        sim.close_stdin()
        self.assertEqual(sim.process.wait(60), 0)

    def test_idle_main_thread_wakes_only_for_its_frame_ticks(self):
        # Nothing happens on the screen: the window's loop sleeps until its next frame tick
        # (33 ms), about 30 wake-ups a second; bounded at three times that for a loaded machine.
        sim = self.start()
        self.assertTrue(sim.wait_for_output(STARTED, 60), sim.stdout()[-2000:])
        pid = sim.process.pid
        before, started = voluntary_switches(pid, pid), time.monotonic()
        time.sleep(2)
        rate = (voluntary_switches(pid, pid) - before) / (time.monotonic() - started)
        self.assertLess(rate, 100, "the main thread woke %.0f times a second" % rate)

    def test_stdin_at_its_end_at_start_keeps_it_running(self):
        sim = self.start(stdin_devnull=True)
        self.assertTrue(sim.wait_for_output(STARTED, 60), sim.stderr()[-2000:])
        # The console met the end of its input long before; the program is still running.
        time.sleep(1.5)
        self.assertIsNone(sim.process.poll(), sim.stderr()[-2000:])

    def test_no_usable_video_driver_exits_3(self):
        sim = self.start(env={"SDL_VIDEODRIVER": "no-such-driver"})
        self.assertEqual(sim.process.wait(60), 3)

    def test_port_in_use_is_reported_and_ends_non_zero(self):
        with socket.socket() as busy:
            busy.bind(("127.0.0.1", 0))
            busy.listen(1)
            port = busy.getsockname()[1]
            sim = self.start("--simulator-control-port", str(port))
            self.assertNotEqual(sim.process.wait(60), 0)
        self.assertIn(b"cannot listen on 127.0.0.1:%d" % port, sim.stderr())
        self.assertNotIn(b"Simulator control server starting", sim.stdout())

    def test_an_invalid_port_value_is_a_clear_error(self):
        for value in ("70000", "abc", "0", ""):
            result = subprocess.run([SIMULATOR, "--headless", "--simulator-control-port", value],
                                    capture_output=True, timeout=20, stdin=subprocess.DEVNULL)
            self.assertEqual(result.returncode, 2, value)
            self.assertIn(b"needs a port number from 1 to 65535", result.stderr)


if __name__ == "__main__":
    unittest.main()

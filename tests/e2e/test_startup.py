"""The simulator starts from nothing in a run folder whose Resources tree is empty, logs in its
line format, starts the control server only when asked, ends with its standard input, and
refuses a command line or a working folder it cannot use."""
import asyncio
import datetime
import ipaddress
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

import websockets
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

from control_client import Client, request
from gui_support import copy_run_resources
from simulator_process import SIMULATOR, STARTED, Simulator
from test_devbridge import TOKEN, Bridge, BridgeServer, Control

LOG_LINE = re.compile(rb"\[[VDIWEA?]\]\[\d\d:\d\d:\d\d\.\d\d\d\]\[\] [^\r\n]*\r\n")


def voluntary_switches(pid, tid):
    """How often the thread has gone to sleep: each wake-up of a sleeping thread is one."""
    with open("/proc/%d/task/%d/status" % (pid, tid)) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no context switch count for thread %d" % tid)


def thread_names(pid):
    names = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as comm:
                names.append(comm.read().strip())
        except OSError:
            pass  # a thread that ended meanwhile
    return names


def tls_server_context(folder, name):
    """A server context with a fresh self-signed certificate for 127.0.0.1; answers the context
    and the certificate in PEM."""
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    certificate = (
        x509.CertificateBuilder().subject_name(subject).issuer_name(subject)
        .public_key(key.public_key()).serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=2))
        .add_extension(x509.SubjectAlternativeName([
            x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("127.0.0.1")]),
            critical=False)
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .sign(key, hashes.SHA256()))
    pem = certificate.public_bytes(serialization.Encoding.PEM)
    cert_path, key_path = (os.path.join(folder, name + suffix) for suffix in (".crt", ".key"))
    with open(cert_path, "wb") as out:
        out.write(pem)
    with open(key_path, "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    return context, pem


class TlsBridgeServer(BridgeServer):
    def __init__(self, context):
        super().__init__()
        self.context = context

    async def start(self):
        self.server = await websockets.serve(self.handler, "127.0.0.1", 0, ssl=self.context,
                                             max_size=None, compression=None,
                                             ping_interval=None,
                                             process_request=self.process_request)
        return self.server.sockets[0].getsockname()[1]


class FifoWriter:
    """Serves a file once through a named pipe and tells whether it has been read."""

    def __init__(self, path, data):
        self.path, self.data, self.served = path, data, False
        os.mkfifo(path)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        # Another writer's open would succeed at once while this reader holds the pipe open,
        # and the reader would read the data again: one writer, one reader.
        with open(self.path, "wb") as pipe:
            if self.served is None:
                return
            pipe.write(self.data)
        self.served = True

    def stop(self):
        if not self.served:
            self.served = None
            # An open for reading that does not wait releases the writer's blocked open.
            os.close(os.open(self.path, os.O_RDONLY | os.O_NONBLOCK))
        self.thread.join(10)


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
        # The app database's header sits at its last key, 8191; clearing the keys of apps that
        # were never there writes nothing, so the file's holes stay holes.
        apps = os.stat(os.path.join(sim.folder, "Resources", "lattix_em_kv_114.bin"))
        self.assertGreaterEqual(apps.st_size, 8191 * 2930)
        self.assertLess(apps.st_blocks * 512, 1024 * 1024)
        for raw in sim.stdout().split(b"\r\n")[:-1]:
            if raw.startswith(b"["):
                self.assertRegex(raw + b"\r\n", LOG_LINE)
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            pass

    def test_a_fresh_run_folder_starts_without_a_report_and_so_does_the_next_start(self):
        folder = tempfile.mkdtemp(prefix="ovsim-clean-")
        self.addCleanup(shutil.rmtree, folder, True)
        copy_run_resources(os.path.join(folder, "Resources"))
        for start in ("first", "second"):
            sim = Simulator(folder=folder)
            try:
                self.assertTrue(sim.wait_for_output(STARTED, 120),
                                "%s start: %r" % (start, sim.stdout()[-2000:]))
                # A console answer after the start: what the start reported came before it.
                sim.wait_for_console()
                sim.process.stdin.write(b"hrm g.hrm\n")
                sim.process.stdin.flush()
                self.assertTrue(sim.wait_for_output(b"*hdr,hrm|", 60),
                                "%s start: %r" % (start, sim.stdout()[-2000:]))
                reports = re.findall(rb"(?:ASSERT_Log|OV_Assert_Fatal|GRAVU:)[^\r\n]*",
                                     sim.stderr())
                self.assertEqual(reports, [], "%s start" % start)
                if start == "first":
                    self.assertIn(b"_Appmgr_RemoveAllApps() is complete.", sim.stdout())
            finally:
                sim.stop(remove=False)

    def test_control_host_option_alone_uses_the_default_port(self):
        port = 63981
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                self.skipTest("the default port is in use on this machine")
        sim = self.start("--simulator-control-host", "127.0.0.1")
        self.assertTrue(sim.wait_for_output(b"starting on 127.0.0.1:63981\r\n"), sim.stdout())

    def test_without_control_options_no_server_line_and_closing_stdin_ends_with_0(self):
        # An argument that is no option is ignored.
        sim = self.start("ignored")
        self.assertTrue(sim.wait_for_output(STARTED, 60), sim.stdout()[-2000:])
        self.assertIsNone(sim.process.poll())
        self.assertNotIn(b"Simulator control server", sim.stdout())
        sim.close_stdin()
        self.assertEqual(sim.process.wait(60), 0)

    def test_warm_up_threads_end_and_the_idle_main_thread_wakes_only_for_its_frame_ticks(self):
        # Nothing happens on the screen: the window's loop sleeps until its next frame tick
        # (33 ms), about 30 wake-ups a second; bounded at three times that for a loaded machine.
        sim = self.start()
        self.assertTrue(sim.wait_for_output(STARTED, 60), sim.stdout()[-2000:])
        pid = sim.process.pid
        # The threads that warmed the GL driver's cache while the system started have ended.
        deadline = time.monotonic() + 60
        while "ov_sdl_warm" in thread_names(pid):
            self.assertLess(time.monotonic(), deadline, thread_names(pid))
            time.sleep(0.05)
        before, started = voluntary_switches(pid, pid), time.monotonic()
        time.sleep(2)
        rate = (voluntary_switches(pid, pid) - before) / (time.monotonic() - started)
        self.assertLess(rate, 100, "the main thread woke %.0f times a second" % rate)

    def tls_bridge(self, folder, server_context, check=None):
        """A simulator in the folder whose bridge connects to a TLS server with the context; the
        check runs once the control server listens. Answers the simulator and the server."""
        sim = Simulator.with_control_port(folder=folder)
        self.sims.append(sim)
        if check:
            check()
        server = TlsBridgeServer(server_context)

        async def connect():
            socket_ = await websockets.connect("ws://127.0.0.1:%d/" % sim.port, max_size=None,
                                               open_timeout=60, close_timeout=1)
            control = Control(Client(socket_))
            await control.call(request("initialize", {}, 1))
            answer = await control.call(request("devbridge.connect", {
                "uri": "wss://127.0.0.1:%d/bridge" % await server.start(),
                "authorization": TOKEN}))
            self.assertEqual(answer.get("result", "error"), None, answer)
            return socket_
        return sim, server, connect

    def test_certificates_are_read_at_the_first_tls_connect_and_verify_the_bridge(self):
        # The certificate file is a pipe that tells when it is read: not before the control
        # server listens, only once a "wss" bridge address is connected.
        folder = tempfile.mkdtemp(prefix="ovsim-tls-")
        os.makedirs(os.path.join(folder, "Resources"))
        trusted, pem = tls_server_context(folder, "trusted")
        writer = FifoWriter(os.path.join(folder, "Resources", "cacert.pem"), pem)
        self.addCleanup(writer.stop)
        sim, server, connect = self.tls_bridge(folder, trusted,
                                               lambda: self.assertFalse(writer.served))

        async def scenario():
            control = await connect()
            bridge = Bridge(await asyncio.wait_for(server.connections.get(), 60))
            self.assertIn("result", await bridge.call("initialize", {}))
            self.assertTrue(writer.served)
            await control.close()
            server.server.close()

        asyncio.run(asyncio.wait_for(scenario(), 90))

    def test_a_bridge_whose_certificate_no_authority_in_the_file_signed_is_refused(self):
        folder = tempfile.mkdtemp(prefix="ovsim-tls-")
        os.makedirs(os.path.join(folder, "Resources"))
        _, pem = tls_server_context(folder, "trusted")
        stranger, _ = tls_server_context(folder, "stranger")
        with open(os.path.join(folder, "Resources", "cacert.pem"), "wb") as out:
            out.write(pem)
        sim, server, connect = self.tls_bridge(folder, stranger)

        async def scenario():
            control = await connect()
            refused = await asyncio.get_running_loop().run_in_executor(
                None, sim.wait_for_output, b"Developer bridge websocket closed (reason 1 code 0): ")
            self.assertTrue(refused, sim.stdout()[-2000:])
            self.assertTrue(server.connections.empty())
            await control.close()
            server.server.close()

        asyncio.run(asyncio.wait_for(scenario(), 90))

    def test_console_lines_waiting_at_start_are_run(self):
        # The line is in the pipe before the program looks at its input, and no more comes.
        sim = self.start()
        sim.process.stdin.write(b"swb\n")
        sim.process.stdin.flush()
        self.assertTrue(sim.wait_for_output(b"\r\nswb $ ", 60), sim.stdout()[-2000:])

    def test_a_notification_sent_once_the_control_server_listens_shows_its_popup(self):
        # Without a shader cache the window's GL programs are compiled afresh at every start, and
        # the system app, whose popups take the notification's show event, comes up late: what a
        # tool sends once the server listens must find the system up.
        for _ in range(8):
            folder = tempfile.mkdtemp(prefix="ovsim-early-notification-")
            copy_run_resources(os.path.join(folder, "Resources"))
            sim = Simulator.with_control_port(folder=folder,
                                              env={"MESA_SHADER_CACHE_DISABLE": "true"})
            self.sims.append(sim)
            sim.process.stdin.write(
                b'swb ancs install_notif app1 "Early" Messages "Body" Ada OK 5 130\n')
            sim.process.stdin.flush()
            self.assertTrue(sim.wait_for_output(b"Dispatching Popup Show events for record", 60),
                            sim.stdout()[-3000:])
            self.assertNotIn(b"No handler for event", sim.stdout())
            sim.stop()
            self.sims.remove(sim)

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

    def test_a_command_line_it_cannot_use_ends_before_anything_starts(self):
        """--help prints the usage and ends with 0; an unknown option, a port that is missing or
        no port, and a working folder that is no run folder end with 2 and say why, before the
        simulator makes anything."""
        folder = tempfile.mkdtemp(prefix="ovsim-norun-")
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "notes.txt"), "w") as notes:
            notes.write("not a watch\n")
        program_folder = os.path.dirname(os.path.realpath(SIMULATOR)).encode()
        cases = [
            (["--help"], 0, "out", [b"Usage: simulator [options]", b"--simulator-control-port"]),
            (["--headles"], 2, "err", [b"unknown option --headles", b"Usage: simulator"]),
            (["-h", "--headless"], 2, "err", [b"unknown option -h"]),
            (["--simulator-control-port"], 2, "err",
             [b"needs a port number from 1 to 65535, and none was given"]),
            (["--headless", "--simulator-control-port", "--headless"], 2, "err",
             [b'needs a port number from 1 to 65535, not "--headless"']),
            (["--headless"], 2, "err",
             [b"holds no Resources folder, so it is not a run folder; start the simulator in "
              b"its run folder " + program_folder]),
        ] + [(["--headless", "--simulator-control-port", value], 2, "err",
              [b"needs a port number from 1 to 65535"]) for value in ("70000", "abc", "0", "")]
        for args, status, stream, texts in cases:
            with self.subTest(args=args):
                result = subprocess.run([SIMULATOR, *args], capture_output=True, timeout=60,
                                        stdin=subprocess.DEVNULL, cwd=folder)
                self.assertEqual(result.returncode, status, result.stderr)
                output = result.stdout if stream == "out" else result.stderr
                for text in texts:
                    self.assertIn(text, output)
        self.assertEqual(os.listdir(folder), ["notes.txt"])

if __name__ == "__main__":
    unittest.main()

"""The watch's storage on the real binary: store files damaged, cut short or missing (each start
goes on, takes the defaults where it must and says in a warning what it reset), a full disk (an
install is refused saying so and the simulator runs on; the disk is made full by a preloaded
library that fails writes with ENOSPC while the test wants it), and a second simulator started
in a run folder that one already uses (refused)."""
import asyncio
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from simulator_process import SIMULATOR, STARTED, Simulator
from test_install import UUID, Session, app_files, bundle

SLOT = 2930
APP_HEADER_KEY = 0x1FFF
GOALS_KEY = 257
SETTINGS_KEY = 704  # + the setting's id
CLOCK_TYPE = 5
BACKLIGHT_DELAY = 13
INSTALL_RESULTS_KEY = 289
SWITCHER_KEY = 416

# The lines in which a start says what it reset in a store.
STORE_LINE = re.compile(rb"\[([WE])\]\[[^\]]*\]\[\] ((?:KV store|System store|App database)"
                        rb"[^\r\n]*)")

NO_SPACE = "no space left on the device"


def store_path(folder, store):
    return os.path.join(folder, "Resources", "lattix_em_kv_%d.bin" % store)


def patch(folder, store, key, at, data):
    with open(store_path(folder, store), "r+b") as out:
        out.seek(key * SLOT + at)
        out.write(data)


def slot(folder, store, key):
    """The length word and the record of a slot, as the file holds them."""
    with open(store_path(folder, store), "rb") as data:
        data.seek(key * SLOT)
        raw = data.read(SLOT)
    if len(raw) < 2:
        return 0, b""
    length = struct.unpack_from("<H", raw)[0]
    return length, raw[4:4 + min(length, SLOT - 4)]


def goal_targets(folder):
    length, record = slot(folder, 112, GOALS_KEY)
    if length != 40:
        return None
    return [struct.unpack_from("<I", record, 8 * goal)[0] for goal in range(5)]


class Storage(unittest.TestCase):
    def setUp(self):
        self.assertTrue(SIMULATOR and os.access(SIMULATOR, os.X_OK), "OV_SIMULATOR names the binary")
        self.sims = []
        self.sessions = []
        self.folders = []

    def tearDown(self):
        for session in self.sessions:
            session.sim.stop(remove=False)
            if session.server.server:
                session.server.server.close()
        for sim in self.sims:
            sim.stop(remove=False)
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 280))

    def used_watch(self):
        """A run folder whose watch has one sideloaded app with its files, and has been ended
        by a kill (every store write is on the disk by then)."""
        async def install():
            session = Session(self)
            self.sessions.append(session)
            await session.open()
            answer = await session.install(bundle(app_files(1, {"app/index.js": b"// kept?"})))
            self.assertIn("result", answer, answer)
            return session.halt()
        folder = self.run_async(install())
        self.folders.append(folder)
        self.assertTrue(os.path.isdir(os.path.join(folder, "apps", "1")))
        return folder

    def start(self, folder, *expected):
        """Starts the watch of the folder and waits until it is up and has said the expected
        texts: answers the lines in which it said what it reset."""
        sim = Simulator(folder=folder)
        self.sims.append(sim)
        up = sim.wait_for_output(STARTED, 60)
        for text in expected:
            up = up and sim.wait_for_output(text.encode(), 60)
        self.assertTrue(up and sim.process.poll() is None,
                        "the start stopped (status %r) or did not say %r: %r %r" % (
                            sim.process.poll(), expected, sim.stdout()[-3000:],
                            sim.stderr()[-2000:]))
        lines = [(level.decode(), text.decode()) for level, text in
                 STORE_LINE.findall(sim.stdout())]
        sim.stop(remove=False)
        return lines

    def assertStartSays(self, folder, *texts):
        """A start of the folder's watch says each text, in one line each, and nothing else of
        its stores; answers the lines."""
        lines = self.start(folder, *texts)
        said = "\n".join(text for _, text in lines)
        for text in texts:
            self.assertIn(text, said)
        self.assertEqual(len(lines), len(texts), "one line for each: %s" % said)
        self.assertTrue(all(level == "W" for level, _ in lines), lines)
        return lines

    def test_length_words_beyond_their_slots_are_reset_with_a_warning(self):
        # As found on damaged watches: 28192 at the app database's header, 34317 and 55311 at
        # the goals record; and a setting's.
        for goals_word in (34317, 55311):
            folder = self.used_watch()
            locale_before = slot(folder, 112, SETTINGS_KEY + 1)
            patch(folder, 114, APP_HEADER_KEY, 0, struct.pack("<H", 28192))
            patch(folder, 112, GOALS_KEY, 0, struct.pack("<H", goals_word))
            patch(folder, 112, SETTINGS_KEY + CLOCK_TYPE, 0, struct.pack("<H", 55311))
            self.assertStartSays(
                folder,
                "App database (store 114): its header (key 0x1FFF) is damaged (longer than its "
                "52 bytes); it is rebuilt empty, and every app is removed with its data: 1 app "
                "(Demo (id 1))",
                "System store 112: the activity goals' record (key 257) is damaged (status 770, "
                "40 bytes); the five goals are reset to their default targets",
                "System store 112: setting clockType (id 5, key 709) is damaged (too long, "
                "status 770, 8 of 8 bytes); it is reset to its default")
            # The app went with its files, as a rebuilt database has it; the rest stays.
            self.assertFalse(os.path.exists(os.path.join(folder, "apps", "1")))
            self.assertEqual(goal_targets(folder), [10000, 20000, 8045000, 100, 60])
            self.assertEqual(slot(folder, 112, SETTINGS_KEY + 1), locale_before)
            self.assertEqual(slot(folder, 112, SETTINGS_KEY + CLOCK_TYPE)[0], 8)
            # Mended: the next start has nothing to say.
            self.assertEqual(self.start(folder), [])

    def test_records_of_the_wrong_length_or_layout_are_reset_with_a_warning(self):
        folder = self.used_watch()
        patch(folder, 114, APP_HEADER_KEY, 4, struct.pack("<H", 4))  # an older layout
        patch(folder, 112, GOALS_KEY, 0, struct.pack("<H", 20))
        patch(folder, 112, SETTINGS_KEY + CLOCK_TYPE, 8, struct.pack("<I", 7))
        patch(folder, 112, SETTINGS_KEY + BACKLIGHT_DELAY, 0, struct.pack("<H", 2))
        patch(folder, 112, INSTALL_RESULTS_KEY, 0, struct.pack("<H", 100))
        patch(folder, 112, SWITCHER_KEY, 4, struct.pack("<I", 99))
        self.assertStartSays(
            folder,
            "App database (store 114): its header (key 0x1FFF) is of version 4, not 5; it is "
            "rebuilt empty, and every app is removed with its data: 1 app (Demo (id 1))",
            "System store 112: the activity goals' record (key 257) is damaged (status 0, 20 "
            "bytes)",
            "setting clockType (id 5, key 709) is damaged (a value it never takes, status 0, 8 "
            "of 8 bytes); it is reset to its default",
            "setting backlight_delay (id 13, key 717) is damaged (too short, status 0, 2 of 6 "
            "bytes); it is reset to its default",
            "System store 112: the install results' record (key 289) is damaged (status 769); "
            "the lists of staged and failed installs start empty",
            "System store 112: the switcher's record (key 416) is damaged or of another layout "
            "(status 0, version 99); its counters and marks start again")
        self.assertEqual(slot(folder, 112, SETTINGS_KEY + BACKLIGHT_DELAY)[0], 6)
        self.assertEqual(self.start(folder), [])

    def test_store_files_cut_short_lose_what_lay_past_the_cut_and_say_so(self):
        folder = self.used_watch()
        goals_before = goal_targets(folder)
        # The app database ends in the zeros before the first app's records; the system store
        # inside the clock-type setting's record.
        cut_114 = 34 * SLOT + 380
        cut_112 = (SETTINGS_KEY + CLOCK_TYPE) * SLOT + 6
        os.truncate(store_path(folder, 114), cut_114)
        os.truncate(store_path(folder, 112), cut_112)
        self.assertStartSays(
            folder,
            "KV store 114: its file ends at byte %d, inside the slot of key 34: it was cut "
            "short, and the records of key 34 and above are lost" % cut_114,
            "App database (store 114): its header (key 0x1FFF) is missing; it is rebuilt empty, "
            "and every app is removed with its data: 1 app (id 1)",
            "KV store 112: its file ends at byte %d, inside the slot of key 709: it was cut "
            "short, and the records of key 709 and above are lost" % cut_112)
        # What lay before the cut is as it was.
        self.assertEqual(goal_targets(folder), goals_before)
        self.assertFalse(os.path.exists(os.path.join(folder, "apps", "1")))
        self.assertEqual(self.start(folder), [])

    def test_missing_store_files_start_afresh_and_say_what_was_lost(self):
        folder = self.used_watch()

        def remove(store):
            for name in ("lattix_em_kv_%d.bin" % store, "lattix_em_kv_%d.bin.journal" % store):
                path = os.path.join(folder, "Resources", name)
                if os.path.exists(path):
                    os.remove(path)
        remove(112)
        self.assertStartSays(
            folder,
            "KV store 112: its file is missing, though the watch's other stores are there: it "
            "is made anew, and all it held (settings, goals, alarms, install results) is lost")
        self.assertEqual(goal_targets(folder), [10000, 20000, 8045000, 100, 60])
        self.assertTrue(os.path.isdir(os.path.join(folder, "apps", "1")))
        remove(114)
        self.assertStartSays(
            folder,
            "App database (store 114): its header (key 0x1FFF) is missing; it is rebuilt empty, "
            "and every app is removed with its data: 1 app (id 1)")
        self.assertFalse(os.path.exists(os.path.join(folder, "apps", "1")))
        self.assertEqual(self.start(folder), [])


class FullDiskSession(Session):
    """A session whose simulator has the full-disk library preloaded: writes to the files whose
    paths hold a line of the control file fail with ENOSPC while that file exists."""

    def __init__(self, test, control):
        self.test = test
        self.halted = False
        shim = os.environ.get("OV_NOSPACE_SHIM", "")
        test.assertTrue(shim and os.path.isfile(shim), "OV_NOSPACE_SHIM names the library")
        self.sim = Simulator.with_control_port(env={
            "LD_PRELOAD": shim, "OV_NOSPACE_CONTROL": control,
            # a sanitizer build's runtime then does not come first: that is expected here
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")})
        self.port = self.sim.port


class FullDisk(unittest.TestCase):
    def setUp(self):
        self.assertTrue(SIMULATOR and os.access(SIMULATOR, os.X_OK), "OV_SIMULATOR names the binary")
        self.scratch = tempfile.mkdtemp(prefix="ovfull-")
        self.control = os.path.join(self.scratch, "full")
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.sim.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def fill(self, *paths):
        """Makes the disk full for the files whose paths hold one of the parts (all of them for
        none): their writes fail from now on."""
        with open(self.control, "w") as out:
            out.write("\n".join(paths or ("/",)) + "\n")

    def free(self):
        os.remove(self.control)

    def assertNoSpace(self, answer, code):
        self.assertIn("error", answer, answer)
        self.assertEqual(answer["error"]["code"], code, answer)
        self.assertIn(NO_SPACE, answer["error"]["message"])

    def test_installs_on_a_full_disk_are_refused_saying_so_and_the_simulator_runs_on(self):
        async def scenario():
            self.session = s = FullDiskSession(self, self.control)
            await s.open()
            try:
                await installs(s)
            finally:
                await s.close()

        async def installs(s):
            folder = s.sim.folder
            data = bundle(app_files(1, {"app/index.js": b"// on a full disk"}))

            # The first install writes the sideload policy's default into the app database.
            self.fill("lattix_em_kv_114.bin")
            answer = await s.install(data)
            self.assertNoSpace(answer, -1)
            self.assertEqual(answer["error"]["message"], "Cannot install application: no space "
                             "left on the device; free some space and try again.")
            await s.answering()
            self.assertEqual(await s.apps(), [])

            # The bundle's bytes cannot be staged: every write says why, and so does the
            # finalize of what could not be staged.
            self.fill("/staging/")
            stream = await s.begin()
            answer = await s.bridge.call("io.write", {"stream": stream, "data": "UEsDBA=="})
            self.assertNoSpace(answer, -32603)
            answer = await s.bridge.call("app.install.stream.finalize", {"stream": stream})
            self.assertNoSpace(answer, -32603)
            self.assertIn("not staged whole", answer["error"]["message"])
            await s.answering()

            # The app's files cannot be written: the install is rolled back.
            self.fill("/apps/")
            answer = await s.install(data)
            self.assertNoSpace(answer, -1)
            self.assertEqual(await s.apps(), [])
            self.assertEqual([name for name in os.listdir(os.path.join(folder, "apps"))
                              if int(name) < 112], [])

            # With room again the same bundle installs.
            self.free()
            answer = await s.install(data)
            self.assertEqual(answer.get("result", {}).get("app", {}).get("uuid"), UUID, answer)
            self.assertIsNone(s.sim.process.poll())
        self.run_async(scenario())
        output = self.session.sim.stdout()
        self.assertNotIn(b"OV_Assert_Fatal", self.session.sim.stderr())
        self.assertIn(b"Failed writing data to file: no space left on the device", output)

    def run_async(self, coroutine):
        return asyncio.run(asyncio.wait_for(coroutine, 280))


class SecondSimulator(unittest.TestCase):
    def test_a_second_simulator_in_a_run_folder_in_use_is_refused(self):
        self.assertTrue(SIMULATOR and os.access(SIMULATOR, os.X_OK), "OV_SIMULATOR names the binary")
        first = Simulator()
        try:
            self.assertTrue(first.wait_for_output(STARTED, 60), first.stdout()[-2000:])
            folder = os.path.realpath(first.folder)
            second = subprocess.Popen([SIMULATOR, "--headless"], cwd=first.folder,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE,
                                      env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
            try:
                out, err = second.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                second.kill()
                out, err = second.communicate()
                raise AssertionError("the second simulator ran on in the folder: %r %r"
                                     % (out[-2000:], err[-2000:])) from None
            self.assertEqual(second.returncode, 2, (out[-2000:], err))
            self.assertEqual(
                err.decode(),
                "simulator: the run folder %s is in use by another simulator (process %d); end "
                "it, or start this one in another run folder\n" % (folder, first.process.pid))
            self.assertEqual(out, b"")
            self.assertIsNone(first.process.poll(), "the first simulator ended")
            # A kill releases the folder: the next start takes it.
            first.process.kill()
            first.process.wait(10)
            again = Simulator(folder=first.folder)
            try:
                self.assertTrue(again.wait_for_output(STARTED, 60), again.stdout()[-2000:])
            finally:
                again.stop(remove=False)
        finally:
            first.stop()


if __name__ == "__main__":
    unittest.main()

"""The switcher's system-app duties on the real binary: the first-use app started once with its
argument on a first start and the clock path on the next, the text tables of the system app
loaded and loaded again for another language (and a missing or damaged table logged and lived
through), do-not-disturb stored before a start in force from the start, and the console's popup
commands carried as debug commands through the switcher."""
import asyncio
import io
import json
import os
import re
import shutil
import tempfile
import unittest
import zipfile

from gui_support import copy_run_resources
from switcher_support import SwitcherCase, app_bundle

# The first-use app: built-in number 0x1409 with the built-in UUID tail.
FIRST_USE_UUID = "00001409-0000-4000-8000-0000002e5d94"
# The app reports whether it was given a launch argument: "FTU" is no JSON, so reading it
# throws; without one it reads as undefined.
FIRST_USE_SCRIPT = (b"var a = require('appbit').me, t;\n"
                    b"try { t = JSON.stringify(a.launchArguments); }\n"
                    b"catch (e) { t = 'an argument that is not JSON: ' + e.name; }\n"
                    b"console.log('first-use app started with ' + t);\n")
FIRST_USE_STARTED = r"first-use app started with (.*)"
# The system store (settings, the switcher's record); the installed apps live in another.
SYSTEM_STORE = os.path.join("Resources", "lattix_em_kv_112.bin")
MIGRATING = r"SwitcherStore_OnCreate: KV version 0 but 2 expected\. Migrating\."
NO_TABLE = r"Switcher: no usable text table of the system app for en_US"
NO_SYSTEM_TABLE = r"Switcher: no usable system text table for en_US"
QUICK_SETTINGS = 31


def settings_with_language(language):
    """The control channel's user settings, the language as given."""
    return {"distance": "metric", "temperature": "C", "speed": "metric", "height": "metric",
            "weight": "metric", "bodyWeight": "metric", "volume": "metric",
            "airplaneModeEnabled": "false", "vibrationEnabled": "true", "firstDayOfWeek": "1",
            "clockDisplay": "24h", "language": language, "poolLength": "25"}


def first_use_bundle():
    """The first-use app as a real bundle, of an API version that gives launch arguments."""
    source = zipfile.ZipFile(io.BytesIO(app_bundle(FIRST_USE_UUID, "Welcome",
                                                   script=FIRST_USE_SCRIPT)))
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for member in source.namelist():
            content = source.read(member)
            if member == "manifest.json":
                manifest = json.loads(content)
                manifest["apiVersion"] = "6.0.0"
                content = json.dumps(manifest).encode()
            archive.writestr(member, content)
    return data.getvalue()


class SwitcherSystemCase(SwitcherCase):
    scenario_timeout = 200


class FirstUse(SwitcherSystemCase):
    def test_a_first_start_runs_the_first_use_app_with_its_argument_and_a_later_one_does_not(self):
        async def scenario():
            setup = self.start(keep=True)
            await setup.open(bridge=True)
            await setup.log(MIGRATING)
            await setup.install(first_use_bundle())
            await setup.close()
            setup.stop(remove=False)
            # A first start again: no switcher record, no stored version; the app stays.
            for name in (SYSTEM_STORE, SYSTEM_STORE + ".journal"):
                path = os.path.join(setup.folder, name)
                if os.path.exists(path):
                    os.remove(path)
            first = self.start(setup.folder, keep=True)
            await first.open()
            await first.log(MIGRATING)
            match = await first.log(FIRST_USE_STARTED)
            self.assertEqual(match.group(1).strip(), "an argument that is not JSON: SyntaxError")
            await first.close()
            first.stop(remove=False)
            # The same version is stored now: the clock's path, and no first-use app.
            later = self.start(first.folder)
            await later.open()
            await later.log(r"Switcher_UpdateClockInstallView: No launchable clock!")
            await asyncio.sleep(1.5)
            self.assertNotIn("Migrating", later.output())
            self.assertIsNone(re.search(FIRST_USE_STARTED, later.output()), later.output()[-2000:])
        self.run_async(scenario())


class Texts(SwitcherSystemCase):
    def test_the_tables_load_and_a_missing_or_damaged_one_is_logged_and_lived_through(self):
        async def scenario():
            fine = self.start()
            await fine.open()
            await fine.log(r"No launchable clock!")
            for table in ("system text table", "text table of the system app"):
                await fine.log(r"Switcher: %s for en_US loaded" % table)
            # Another language: both tables are loaded again for it.
            answer = await fine.call("usersettings.update", settings_with_language("de-DE"))
            self.assertIn("result", answer, answer)
            for table in ("system text table", "text table of the system app"):
                await fine.log(r"Switcher: %s for de_DE loaded" % table)
            self.assertIsNone(re.search(r"Switcher: no usable", fine.output()))
            await fine.close()
            # No table files of the system app at all, and a system table for en_US whose
            # header promises more entries than the file holds.
            folder = tempfile.mkdtemp(prefix="ovsim-texts-")
            resources = os.path.join(folder, "Resources")
            copy_run_resources(resources)
            shutil.rmtree(os.path.join(resources, "switcher", "lang"))
            system = os.path.join(resources, "system", "lang", "en_US.bin")
            size = os.path.getsize(system)
            with open(system, "wb") as out:
                out.write(b"\xff\xff" + b"\x00" * (size - 2))
            broken = self.start(folder)
            await broken.open()
            await broken.log(NO_TABLE)
            await broken.log(NO_SYSTEM_TABLE)
            await broken.log(r"No launchable clock!")
            await broken.settled_frame()
            # The popups fall back to their own table and still come up.
            answer = await asyncio.to_thread(broken.console, "popup show %d" % QUICK_SETTINGS)
            self.assertIn("PASS", answer)
            await broken.log(r"did a load action of view \S*popup_quick_settings")
            self.assertIsNone(broken.sim.process.poll())
        self.run_async(scenario())


class StartUpStates(SwitcherSystemCase):
    NOTIFY = 'swb ancs install_notif app1 "%s" Messages "See you at six" Ada OK 7 130'
    TOAST = 'Popupmgr: Popup "Notif-Center" inserted into queue'

    def test_do_not_disturb_stored_before_a_start_holds_from_the_start(self):
        async def scenario():
            setup = self.start(keep=True)
            await setup.open()
            await setup.log(r"No launchable clock!")
            self.assertIn("*dat,ON", await asyncio.to_thread(setup.console, "settings dnd 1"))
            await setup.close()
            setup.stop(remove=False)
            watch = self.start(setup.folder)
            await watch.open()
            await watch.log(r"No launchable clock!")
            answer = await asyncio.to_thread(watch.console, self.NOTIFY % "Lunch?")
            self.assertIn("PASS", answer)
            await watch.log(r"Dispatching event 48 ")
            await asyncio.sleep(1.5)
            self.assertNotIn(self.TOAST, watch.output())
            # Off again: the next notification comes up.
            self.assertIn("*dat,OFF", await asyncio.to_thread(watch.console, "settings dnd 0"))
            answer = await asyncio.to_thread(watch.console, self.NOTIFY % "Dinner?")
            self.assertIn("PASS", answer)
            await watch.log(re.escape(self.TOAST))
        self.run_async(scenario())


class DebugCommands(SwitcherSystemCase):
    def test_the_consoles_popup_commands_go_through_the_switcher(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.log(r"No launchable clock!")
            answer = await asyncio.to_thread(watch.console, "popup show %d" % QUICK_SETTINGS)
            self.assertIn("PASS", answer)
            await watch.log(r"Switcher: debug command 1 \(argument %d, flag 0\) answered 0"
                            % QUICK_SETTINGS)
            listing = await asyncio.to_thread(watch.console, "popup queue")
            self.assertRegex(listing, r"\*dat,0,Quick Settings,")
            await watch.log(r"Switcher: debug command 3 \(argument 0, flag 0\) answered 0")
            answer = await asyncio.to_thread(watch.console, "popup hide %d" % QUICK_SETTINGS)
            self.assertIn("PASS", answer)
            await watch.log(r"Switcher: debug command 0 \(argument %d, flag 0\)" % QUICK_SETTINGS)
            # With nothing queued any more the clear has nothing to do, and says so.
            await watch.until(lambda: "*hdr,q_idx,name" not in watch.console("popup queue"),
                              what="an empty popup queue")
            cleared = await asyncio.to_thread(watch.console, "popup clear")
            self.assertRegex(cleared, r"\|\*dat,(PASS|FAIL,18)")
            await watch.log(r"Switcher: debug command 4 \(argument 0, flag 0\) answered")
            # The state overrides: each its operation, a flag or the charger state.
            for line, command, answer in (
                    ("popup set_exercise_in_prog 1", r"9 \(argument 0, flag 1\)", "PASS"),
                    ("popup set_exercise_in_prog 0", r"9 \(argument 0, flag 0\)", "PASS"),
                    ("popup set_charger_state 2", r"8 \(argument 2, flag 0\)", "PASS"),
                    ("popup set_charger_state 4", r"8 \(argument 4, flag 0\)", "FAIL,1"),
                    ("popup set_touch_timeout", r"17 \(argument 0, flag 0\)", "PASS"),
                    # The display is on already: the popup manager answers that nothing changed.
                    ("popup set_display 1", r"5 \(argument 0, flag 1\)", "FAIL,18")):
                out = await asyncio.to_thread(watch.console, line)
                self.assertIn("|*dat,%s" % answer, out, line)
                await watch.log(r"Switcher: debug command %s answered" % command)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

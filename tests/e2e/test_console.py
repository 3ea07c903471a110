"""The console on the real binary, typed into its standard input: the banner, help listings,
result records, sub-menus, usage errors and the commands over the simulated devices and the
system services, with the state they change checked through the console itself, after a
restart or through the control channel."""
import asyncio
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from control_client import NULL_RESULT, Client, request
from gui_support import copy_run_resources
from simulator_process import SIMULATOR, Simulator

PROMPT = b"\r\nmfgtst $ "
PASS = "*hdr,result|*dat,PASS"
UNKNOWN = "*hdr,result|*dat,UNKNOWN COMMAND"
LOG = re.compile(r"^\[[VDIWEA?]\]\[\d\d:\d\d:\d\d\.\d\d\d\]\[[^\]]*\] ")


def fail(code):
    return "*hdr,result,error_code|*dat,FAIL,%d" % code


def usage(text, code=1):
    return ["*hdr,USAGE|*dat,%s" % text, fail(code)]


class ConsoleSimulator(Simulator):
    def wait_for_output_after(self, text, start, timeout=60.0):
        """Waits until stdout holds the bytes at or after start."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while self._out.find(text, start) < 0:
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return self._out.find(text, start) >= 0
                self._lock.wait(min(left, 0.1))
            return True


class Console:
    """One simulator whose standard input is the console; stops without removing its folder,
    so that a second start runs over the same stores."""

    def __init__(self, folder):
        self.sim = ConsoleSimulator.with_control_port(folder=folder)
        self.seen = 0
        if not self.sim.wait_for_output(PROMPT, 60):
            raise AssertionError("no prompt: %r %r" % (self.sim.stdout(), self.sim.stderr()))
        self.seen = self.sim.stdout().index(PROMPT) + len(PROMPT)

    def run(self, line, prompt=PROMPT, timeout=60):
        """Types the line and answers the output up to the next prompt, echo included."""
        self.sim.process.stdin.write(line.encode() + b"\n")
        self.sim.process.stdin.flush()
        if not self.sim.wait_for_output_after(prompt, self.seen, timeout):
            raise AssertionError("no prompt after %r: %r" % (line, self.sim.stdout()[self.seen:]))
        out = self.sim.stdout()
        end = out.index(prompt, self.seen)
        text = out[self.seen:end].decode(errors="replace")
        self.seen = end + len(prompt)
        return text

    def end_input(self, timeout=60.0):
        self.sim.close_stdin()
        return self.sim.process.wait(timeout)

    def kill(self):
        if self.sim.process.poll() is None:
            self.sim.process.kill()
        self.sim.process.wait(10)


def lines(text):
    return [line for line in re.split(r"\r\n|\r|\n", text) if line]


def records(text):
    return [line for line in lines(text) if line.startswith("*hdr,")]


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(SIMULATOR and os.access(SIMULATOR, os.X_OK), "OV_SIMULATOR names the binary")
        self.folder = tempfile.mkdtemp(prefix="ovsim-console-")
        self.consoles = []

    def tearDown(self):
        for console in self.consoles:
            console.kill()
            console.sim.stop(remove=False)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, resources=False):
        """A console over the test's folder; with resources, the build's views, images and fonts
        are copied there first (the popups load their views from them)."""
        if resources and not os.path.isdir(os.path.join(self.folder, "Resources")):
            copy_run_resources(os.path.join(self.folder, "Resources"))
        console = Console(self.folder)
        self.consoles.append(console)
        return console

    def wait_for_system_app(self, console):
        deadline = time.monotonic() + 60
        while "*hdr,app_id,state|*dat,116,5" not in records(console.run("app control astate 116")):
            self.assertLess(time.monotonic(), deadline, "the system app did not start")
            time.sleep(0.1)

    def check_table(self, console, table):
        """Each row: the line typed, the lines that must appear in order (records and plain
        lines), and lines that must not appear."""
        for row in table:
            line, expected = row[0], row[1]
            absent = row[2] if len(row) > 2 else []
            with self.subTest(line=line):
                out = console.run(line)
                got = lines(out)
                position = 0
                for want in expected:
                    found = [i for i in range(position, len(got)) if want in got[i]]
                    self.assertTrue(found, "%r not after line %d in %r" % (want, position, got))
                    position = found[0] + 1
                for never in absent:
                    self.assertNotIn(never, out)
                # Every command ends with one result: the last record is PASS, FAIL or
                # UNKNOWN COMMAND unless the row says otherwise.
                if expected and expected[-1].startswith("*hdr,result"):
                    self.assertEqual(records(out)[-1], expected[-1], out)


class BannerAndInterpreter(ConsoleTest):
    def test_banner_then_prompt(self):
        console = self.start()
        out = console.sim.stdout()
        head = out[:out.index(PROMPT)].decode()
        expected = ["Houston, this is Arlet 2!!", "Press ? anytime for help",
                    "Version: 255.1.1207 (", "GNU_BUILD_ID: "]
        positions = [head.find(text) for text in expected]
        self.assertTrue(all(p >= 0 for p in positions), head)
        self.assertEqual(positions, sorted(positions))
        self.assertRegex(head, r"Version: 255\.1\.1207 \(\w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d\): "
                               r"d2b0f0bc9f")

    def test_help_listings_unknown_words_and_sub_menus(self):
        console = self.start()
        top = ["?", "alarms", "app", "appcomms", "apps", "charger", "va", "dict", "fwup",
               "goals", "gfx", "hrm", "js", "pay", "popup", "settings", "swb", "tact", "track",
               "wifi", "music", "outft", "quit"]
        out = console.run("?")
        listing = [line for line in lines(out) if not LOG.match(line)]
        names = [line.split("\t")[0] for line in listing if "\t" in line]
        self.assertEqual(names, top)
        # A listing ends with its result record, as every command does.
        self.assertEqual(records(out)[-1:], [PASS], out)
        self.assertIn("charger\t\tCharger & battery Commands", listing)
        self.assertIn("appcomms\tApp Comms Simulations", listing)
        self.assertNotIn("<Enter>\treturn to previous menu", listing)
        # Log lines of other threads may land between the listing's lines.
        help_listing = [line for line in lines(console.run("HELP")) if not LOG.match(line)]
        start = help_listing.index("<Enter>\treturn to previous menu")
        self.assertEqual(help_listing[-1], PASS)
        self.assertEqual([line.split("\t")[0] for line in help_listing[start + 1:-1]], top)
        for line in ("js ?", "app ?", "apps ?", "hrm ?", "apps help"):
            out = console.run(line)
            self.assertIn("<Enter>\treturn to previous menu", out, line)
            self.assertEqual(records(out)[-1:], [PASS], "%s: %r" % (line, out))

        self.check_table(console, [
            ("foo", [UNKNOWN]),
            ("charger bogus", [UNKNOWN]),
            # Case does not matter; the words after a sub-menu run inside it.
            ("ALARMS TIMERS LIST", ["*hdr,timer,name,state,value,rollover,stop,notify,lastused|"
                                    "*dat,0,Countdown,Stopped,0,0,0,0", PASS]),
            ("hrm ?", ["<Enter>\treturn to previous menu", "s.hrm\tSet now hrm",
                       "g.hrm\tGet now hrm", "?\tPrints this table"]),
            ("wifi ?", ["s.state\tSet wifi state", "\t0:Uninitialized", "\t3:Connected"]),
        ])
        # An unknown word changes no result; a line of spaces prints nothing at all.
        self.assertEqual(records(console.run("   ")), [])

        # A sub-menu alone opens its prompt; an empty line goes back.
        sub_prompt = b"\r\nALARMS $ "
        console.run("ALARMS", prompt=sub_prompt)
        self.assertIn(PASS, records(console.run("timers list", prompt=sub_prompt)))
        console.run("")
        refcount = b"\r\nrefcount $ "
        console.run("swb", prompt=b"\r\nswb $ ")
        console.run("rs", prompt=b"\r\nrs $ ")
        console.run("refcount", prompt=refcount)
        self.assertEqual(records(console.run("list", prompt=refcount)), [PASS])
        console.run("", prompt=b"\r\nrs $ ")
        console.run("", prompt=b"\r\nswb $ ")
        console.run("")
        # A line end pair is a line and then an empty line: back out of a sub-menu at once.
        console.run("ALARMS", prompt=sub_prompt)
        console.sim.process.stdin.write(b"timers list\r\n")
        console.sim.process.stdin.flush()
        self.assertTrue(console.sim.wait_for_output_after(PROMPT, console.seen))
        out = console.sim.stdout()[console.seen:]
        # The sub-menu prompt comes back once for the command and is left at once for the empty
        # line; log lines of the running system may come in between.
        between = out[out.index(sub_prompt) + len(sub_prompt):out.index(PROMPT)].decode()
        self.assertEqual([line for line in lines(between) if not LOG.match(line)], [], out)

    def test_line_editor_backspace_and_history_recall(self):
        console = self.start()
        self.check_table(console, [
            # Backspace and DEL take back the character before the cursor.
            ("hrm g.hrmXY\x08\x7f", ["*hdr,hrm|*dat,", PASS]),
            ("\x08\x08", []),
            ("charger set_bat_soc 33", [PASS]),
            ("charger set_bat_soc 44", [PASS]),
            # ESC [ A brings the last line back, ready to be run again; ESC [ B is swallowed.
            ("\x1b[B\x1b[A", ["charger set_bat_soc 44", "Battery state of charge set to 44",
                               PASS]),
        ])
        out = console.run("hrm g.hrmXY\x08\x7f")
        self.assertEqual(out.count("\x08 \x08"), 2, out)

    def test_word_counts_are_checked_before_the_handler_runs(self):
        console = self.start()
        self.check_table(console, [
            ("app msg 1 2", ["Help: Send Message to application. <app_id> <type> <subtype> "
                             "<payload>",
                             "msg: missing required argument(s), got 3, need between 5 and 5 args",
                             fail(1)], ["*hdr,id,"]),
            ("goals set 1 2 3", ["set: too many arguments, got 4, need between 3 and 3 args",
                                 fail(1)]),
            ("settings set", ["set: missing required argument(s), got 1, need between 2 and 224 "
                              "args", fail(1)]),
            ("quit now", usage("quit")),
            ("swb da enum_sections 1 2",
             ["Usage: enum_sections <record_id> [section_class_filter section_type_filter]",
              fail(1)]),
            # A double-quoted text is one word, without its quotes. The phone's link answers for
            # itself: the command only hands the text on.
            ('swb send_ancs "a b, c"', ["Sending data of length: 6", PASS]),
            ("swb send_reply hello", ["Ensure Pallox is subscribed first.", PASS]),
        ])


class DeviceCommands(ConsoleTest):
    def test_simulated_device_commands_and_their_state(self):
        console = self.start()
        self.check_table(console, [
            ("charger get_charger_state", ["Charger state is 0", "*hdr,value|*dat,0", PASS]),
            ("charger set_charger_state 2", ["Charger state set to 2", PASS]),
            ("charger get_charger_state", ["Charger state is 2", "*hdr,value|*dat,2", PASS]),
            ("charger set_charger_state 3 0", ["Charger state set to 3", PASS]),
            ("charger get_charger_state", ["*hdr,value|*dat,3", PASS]),
            ("charger set_charger_state 4", ["USAGE: set_charger_state <state> [<power_good>]",
                                             fail(1)]),
            ("charger get_charger_state", ["*hdr,value|*dat,3", PASS]),
            ("charger set_bat_soc 0x2A", ["Battery state of charge set to 42", PASS]),
            ("charger set_bat_soc 101", ["USAGE: set_bat_soc <0..100>", fail(1)]),
            ("charger get_bat_soc", ["Battery state of charge is 42", "*hdr,value|*dat,42", PASS]),
            ("hrm s.hrm 72", [PASS]),
            ("hrm g.hrm", ["*hdr,hrm|*dat,72", PASS]),
            ("hrm s.hrm", usage("s.hrm <hrm>")),
            ("music s.dl_progress 150", usage("s.dl_progress <0..100>")),
            ("music s.source 3 0", usage("<source> <localsource> See sOvMusicSource", 2)),
            ("music s.track 0", [fail(1)]),
            # Playback commands hand the request on; the music service answers for itself.
            ("music play", [PASS]),
            ("music pause", [PASS]),
            ("music stop", [PASS]),
            ("track s.step 1234", [PASS]),
            ("track g.step", ["*hdr,steps|*dat,1234", PASS]),
            ("track s.dist 5000", [PASS]),
            ("track g.dist", ["*hdr,dist|*dat,5000", PASS]),
            ("track s.autodetect 7", ["*hdr,ERROR|*dat,INVALID ARG", fail(1)]),
            ("track s.autodetect", usage("s.autodetect <type> 0=pause 1=unpause 2=stop "
                                         "3=resume 4=run")),
            ("wifi s.state 4", usage("s.state <0/1/2/3>")),
            ("wifi s.state 3", [PASS]),
            ("pay del", [PASS]),
        ])
        # A valid autodetect type sends its event to the run detection and prints nothing.
        for kind in range(5):
            out = console.run("track s.autodetect %d" % kind)
            self.assertEqual(records(out), [], out)
        for _ in range(10):
            self.assertEqual(records(console.run("pay add")), [PASS])
        self.check_table(console, [
            ("pay add", ["*hdr,FULL|*dat,No empty card slots", fail(2)]),
            ("pay payment", [PASS]),
        ])


class ConsoleNumbers(ConsoleTest):
    def test_numbers_delays_and_counts_that_do_not_fit_are_refused_and_change_nothing(self):
        console = self.start()
        self.check_table(console, [
            ("goals set 0 5000", [PASS]),
            ("hrm s.hrm 72", [PASS]),
            ("charger set_charger_state 1", [PASS]),
            ("settings brightness 2", [PASS]),
            ("alarms create 07:30 norep", [PASS]),
        ])

        def readings():
            return [records(console.run(line)) for line in (
                "goals get 0", "hrm g.hrm", "charger get_charger_state", "settings brightness",
                "alarms list", "popup queue", "popup state", "swb rs refcount list")]

        before = readings()
        self.assertIn("*hdr,Threshold|*dat,5000", before[0])
        # Each number is refused as its table refuses a wrong word, before anything is done:
        # none of them is cut to its low bits (4294967296 + n would be read as n).
        self.check_table(console, [
            ("goals get 4294967296", ["*hdr,INVALID GOAL|*dat,Check ovpub_goals.h", fail(2)]),
            ("goals act 4294967296", ["*hdr,INVALID GOAL|*dat,Check ovpub_goals.h", fail(2)]),
            ("goals set 0 -1", [fail(2)]),
            ("goals set 0 4294967296", [fail(2)]),
            ("popup msg 4294967296", ["*hdr,USAGE|*dat,msg idx", fail(1)]),
            ("popup shortcut 258", ["*hdr,USAGE|*dat,shortcut idx (optional value)", fail(1)]),
            ("popup shortcut 2 4294967296", ["*hdr,USAGE|*dat,shortcut idx (optional value)",
                                             fail(1)]),
            ("popup set_charger_state 258", [fail(1)]),
            ("popup set_display 4294967296", [fail(1)]),
            ("track s.autodetect 4294967296", ["*hdr,ERROR|*dat,INVALID ARG", fail(1)]),
            ("music s.dl_progress 4294967346", usage("s.dl_progress <0..100>")),
            ("wifi s.state 4294967297", usage("s.state <0/1/2/3>")),
            ("pay tries_left 300", usage("tries_left <x>")),
            ("pay activate 4294967296", [fail(1)]),
            ("hrm s.hrm 4294967368", usage("s.hrm <hrm>")),
            ("charger set_charger_state 2 4294967296", ["USAGE: set_charger_state", fail(1)]),
            ("charger set_bat_soc -18446744073709551574", ["USAGE: set_bat_soc", fail(1)]),
            # A one-time alarm moved to a wrapped time in the past would ring and be gone.
            ("alarms set_unix_time 0 99999999999", [fail(1)], ["*hdr,index,"]),
            ("alarms set_creation_time 0 -1", [fail(1)], ["*hdr,index,"]),
            ("alarms enable 100000000000000000000", [fail(1)], ["*hdr,index,"]),
            ("alarms create 07:30 70000", ["Unparsed parameter: 70000", fail(1)],
             ["*hdr,index,"]),
            ("alarms timers setlast 4294967296", [fail(1)]),
            ("alarms timers start 4294967296 1 2", [fail(1)]),
            ("app msg 4294967412 34 1 0", [fail(1)], ["*hdr,id,"]),
            ("app msg 116 34 1 4294967296", [fail(1)], ["*hdr,id,"]),
            ("app control uiloaded 4294967412", [fail(1)]),
            ("apps delete 257", ["App must be a valid local app id", fail(1)]),
            ("apps launch 4294967297", ["Failed to lookup local id, error=1", fail(1)]),
            ("settings set backlight 258 0 0 0", [fail(1)]),
            ("settings brightness 4294967298", ["Valid arguments are 0..3", fail(1)]),
            ("settings sleep_s 1 -18446744073709551615 6", ["Hour must be 0..23", fail(1)]),
            ("swb rs create 4294967297", [fail(1)], ["*hdr,status,"]),
            ("swb rs refcount inc 4294967297", [fail(1)], ["*hdr,status,"]),
            ("va respond 256", ["*hdr,USAGE|*dat,respond <response_idx>", fail(1)]),
            ("dict set_state 4294967296", ["Usage: override set_state <state>", fail(3)]),
            ("gfx td 70000 5", [fail(1)]),
            ("gfx wmnew 0 0 10 10 0x1000000", [fail(1)]),
            ("outft unstage 65537", [fail(1)]),
            ("fwup end 4294967299", ["*hdr,Success|*dat,3", fail(1)]),
            # Delays and counts are bounded, so that the console answers the next line soon:
            # an end delay of 49.7 days, thousands of end moves, a swipe over many screens.
            ("gfx suc f 0 299 0 0 4294967295",
             ['Sleep time "4294967295" is not valid and had no effect', fail(1)]),
            ("gfx suc 2001", ['unknown option "2001"', fail(1)]),
            ("gfx ccs 3000", [fail(1)]),
            ("gfx csu 150 700 0", [fail(1)]),
            ("swb ancs rand_notif 101", [fail(1)]),
        ])
        self.assertEqual(readings(), before)
        # What the bounds allow still runs.
        self.check_table(console, [
            ("gfx ccs 1000", [PASS]),
            ("gfx csu 150 10 10", [PASS]),
            ("gfx ccs 20", [PASS]),
            ("gfx suc f 0 299 0 0 100", [PASS]),
            ("gfx csd 150 5000 10", [PASS]),
            ("gfx csu 150 600 0", [PASS]),
            ("hrm g.hrm", ["*hdr,hrm|*dat,72", PASS]),
        ])


class SettingsAndGoals(ConsoleTest):
    def test_settings_and_goals_persist_across_a_restart(self):
        console = self.start()
        self.check_table(console, [
            ("settings brightness 1", ["*hdr,brightness|*dat,1", PASS]),
            ("settings brightness 4", ["Valid arguments are 0..3", fail(1)]),
            ("settings dnd 1", ["*hdr,dnd_mode|*dat,ON", PASS]),
            ("settings aod_oh 1 22 6", ["*hdr,status,aod_start,aod_end|*dat,ON,79200,21600", PASS]),
            ("settings aod_oh 1 24 6", ["Hour must be 0..23", fail(1)]),
            ("settings aod_oh 1 22", ["Both start and end hours are needed", fail(1)]),
            ("settings aod_clock 2", [fail(1)]),
            ("settings aod_clock 4", ["*hdr,digital_min,digital_max,analog_min,analog_max|"
                                      "*dat,0,0,4,4", PASS]),
            ("settings set locale 1", ["Not enough data.", fail(1)]),
            ("settings set nosuch 1", ["Unknown setting.", fail(1)]),
            ("settings set vibe 0 0 0 0", ["vibe @", PASS]),
            ("settings set active_clockface 00112233-4455-6677-8899-aabbccddeeff",
             ["active_clockface @", PASS]),
            ("goals set 0 12345", [PASS]),
            ("goals get 0", ["*hdr,Threshold|*dat,12345", PASS]),
            ("goals get 5", ["*hdr,INVALID GOAL|*dat,Check ovpub_goals.h", fail(2)]),
            ("goals act 1", [PASS]),
            ("goals update", [PASS]),
        ])
        listing = lines(console.run("settings list 1"))
        self.assertTrue(any(re.match(r"^ +active_clockface @[0-9a-f]+:0 17 34 51 68 85 102 119 "
                                     r"136 153 170 187 204 221 238 255 $", line)
                            for line in listing), listing)
        self.assertEqual(sum(1 for line in listing if " @" in line), 48)
        self.assertIn("<unknown>", "\n".join(listing))
        self.assertEqual(console.end_input(), 0)

        again = self.start()
        self.check_table(again, [
            ("settings brightness", ["Brightness: dim", "*hdr,brightness|*dat,1", PASS]),
            ("settings dnd", ["DnD Mode: ON", "*hdr,dnd_mode|*dat,ON", PASS]),
            ("settings aod_oh", ["Enabled:\tYES", "Time:\t\t22:00 - 06:00", PASS]),
            ("goals get 0", ["*hdr,Threshold|*dat,12345", PASS]),
            ("settings reset", [PASS]),
            ("settings dnd", ["DnD Mode: OFF", PASS]),
        ])


class ButtonsAlarmsAndApps(ConsoleTest):
    def test_button_counter_sees_only_the_presses_the_button_service_reports(self):
        console = self.start()
        self.check_table(console, [
            ("tact count print", ["Tact Counter uninitalized!", PASS]),
            ("tact count", ["Error: Invalid subcommand. Usage: count <start|stop|print>",
                            fail(0)]),
            ("tact count start", ["Tact Counter started.", PASS]),
            ("tact count start", ["Tact Counts reset.", PASS]),
            # The console's own presses go straight to the window manager.
            ("tact bpm", [PASS]),
            ("tact brm", [PASS]),
            ("tact count print", ["*hdr,A_count,B_count,Mode_count|*dat,0,0,0", PASS]),
        ])

        async def press():
            # The control server comes up beside the console: wait until it takes connections.
            deadline = time.monotonic() + 60
            while True:
                try:
                    client = await Client.connect(console.sim.port)
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise
                    await asyncio.sleep(0.1)
            for pressed in ("true", "false"):
                answer = await client.call(request("input.button",
                                                   {"button": "back", "pressed": pressed}))
                self.assertEqual(answer, NULL_RESULT)
                # A press shorter than the debounce time is no press at all.
                await asyncio.sleep(0.3)
            await client.close()

        asyncio.run(press())
        self.assertTrue(console.sim.wait_for_output_after(b"  Mode button pressed\r\n",
                                                          console.seen, 60))
        self.check_table(console, [
            ("tact count stop", ["Tact Counter stopped. Results:",
                                 "*hdr,A_count,B_count,Mode_count|*dat,0,0,1", PASS]),
            ("tact count stop", ["Tact Counter was not running!", PASS]),
        ])

    def test_alarms_and_timers(self):
        console = self.start()
        out = console.run("alarms create 07:30 600 3 rep mon fri")
        alarm = [r for r in records(out) if r.startswith("*hdr,index,")]
        self.assertEqual(len(alarm), 1, out)
        names, values = alarm[0][len("*hdr,"):].split("|*dat,")
        fields = dict(zip(names.split(","), values.split(",")))
        self.assertEqual((fields["enabled"], fields["time"], fields["repeat"], fields["day_flags"],
                          fields["snooze_sec"], fields["snooze_num"], fields["alert_type"]),
                         ("0", "27000", "128", str(128 | 1 | 16), "600", "3", "classic_alarm"))
        self.assertEqual(records(out)[-1], PASS)
        self.check_table(console, [
            ("alarms enable 0", ["*hdr,index,enabled,time", PASS]),
            ("alarms update 0 -fri 08:15", ["*hdr,index,enabled,time", PASS]),
            ("alarms enable", ["Invalid format. Specify alarm-id.", fail(1)]),
            ("alarms create bogus", ["Unparsed parameter: bogus", fail(1)], ["*hdr,index,"]),
            # A type above 3 is refused with a reason instead of ending the program.
            ("alarms set_type 0 7", ["Alarm type must be 0..3", fail(1)]),
            ("alarms set_type 0 1 wake-token Morning", ["alert_alarm,", PASS]),
            ("alarms trigger", ["Trigger Alarm Manager not yet supported. Can't trigger", fail(9)]),
            ("alarms settime 2013-04-25 13:45", [fail(9)]),
            ("alarms settime 2013-04-25", [fail(1)]),
            ("alarms events", [PASS]),
            ("alarms register", [PASS]),
            ("alarms unregister", [PASS]),
            ("alarms timers start 0 100 50", [fail(1)]),
            ("alarms timers start 0 50 100000 notify", [
                "*hdr,timer,name,state,value,rollover,stop,notify,lastused|*dat,0,Countdown,Running",
                PASS]),
            ("alarms timers pause 0", ["*dat,0,Countdown,Paused", PASS]),
            ("alarms timers resume 0", ["*dat,0,Countdown,Running", PASS]),
            ("alarms timers stop 0", ["*dat,0,Countdown,Stopped", PASS]),
            ("alarms timers pause", ["Invalid format. Specify timer-id.", fail(1)]),
        ])
        updated = [r for r in records(console.run("alarms list")) if r.startswith("*hdr,index,")]
        self.assertEqual(len(updated), 1)
        self.assertIn(",1,29700,", updated[0])  # enabled, 08:15
        self.assertIn(",129,", updated[0])  # repeat and Monday only
        self.assertIn("wake-token,Morning", updated[0])
        # Without a colon at the third character the first number is the snooze time and the
        # time of day stays 0.
        out = console.run("alarms create 7:30")
        fresh = [r for r in records(out) if ",0,0,0xFFFFFFFF," not in r and ",0,0," in r]
        self.assertTrue(any(",7,OFF," in r for r in fresh), out)
        self.check_table(console, [("alarms delete 0", [PASS]),
                                   ("alarms clear", [PASS], ["*hdr,index,"])])

    def test_a_one_time_alarm_is_given_no_expiry_that_is_not_in_the_future(self):
        console = self.start()

        def alarm():
            rows = [r for r in records(console.run("alarms list")) if r.startswith("*hdr,index,")]
            self.assertEqual(len(rows), 1, rows)
            head, data = rows[0].split("|*dat,")
            return dict(zip(head.split(",")[1:], data.split(",")))

        self.check_table(console, [("alarms create 07:30 norep", [PASS])])
        before = alarm()
        # A time in the past would ring the alarm at once and end it; a word that is not a
        # number ("1e9" reads as 1) is refused as well.
        self.check_table(console, [
            ("alarms set_unix_time 0 1000", ["must be in the future", fail(1)], ["*hdr,index,"]),
            ("alarms set_unix_time 0 0", ["must be in the future", fail(1)], ["*hdr,index,"]),
            ("alarms set_unix_time 0 1e9", ["Not a unix time: 1e9", fail(1)], ["*hdr,index,"]),
            ("alarms set_creation_time 0 12abc", ["Not a unix time: 12abc", fail(1)],
             ["*hdr,index,"]),
        ])
        self.assertEqual(alarm(), before)
        # A time to come is taken, and the alarm waits for it.
        later = int(time.time()) + 86400
        self.check_table(console, [("alarms set_unix_time 0 %d" % later, [PASS])])
        after = alarm()
        self.assertEqual((after["unix_time"], after["alert_state"], after["snooze_active"]),
                         (str(later), "0", "OFF"), after)

    def test_js_repl_without_a_js_app_and_app_commands(self):
        console = self.start()
        out = console.run("js repl")
        self.assertNotIn("Quoll -- Type '!' to exit REPL", out)
        self.assertTrue("No currently running app" in out and records(out)[-1] == fail(2) or
                        "Currently running app is not a JS app" in out and
                        records(out)[-1] == fail(3), out)
        self.check_table(console, [
            ("js version", ["JS SDK Version Version: ", PASS]),
            ("app msg 5 1 2 3", ["*hdr,id,msg,submsg,payload|*dat,5,1,2,3",
                                 "Could not get application q(5) - is it running?", fail(2)]),
            ("app dump 5", ["*hdr,id,ancestor|*dat,,", fail(2)]),
            # Handlers that have nothing to do still print their own result.
            ("app clocktheme 5 1", [fail(9)]),
            ("app clearcache 5", [fail(9)]),
            # The walk's end is a PASS alone, never a FAIL before it.
            ("app control list", ["*hdr,Id,Name|*dat,", PASS], ["FAIL"]),
            # The switchboard's status beside PASS: the status tells the outcome.
            ("swb rs create 77", ["*hdr,status,result|*dat,0,PASS"]),
            ("swb rs create 77", ["*hdr,status,result|*dat,17,PASS"]),
            ("apps delete 112", ["App must be a valid local app id", fail(1)]),
            ("apps locale EN_us", ["New locale out of range or not found!", fail(2)]),
            ("apps locale 18", ["New locale out of range or not found!", fail(2)]),
            ("apps locale en_US", ["LOCALE: 'en_us'", PASS]),
            ("apps get_locale", ["*hdr,locale|*dat,en_us", PASS]),
            ("apps launch 5 g", ["Failed to lookup local id", fail(1)]),
            ("apps install /private/data/none.zip", ["Failed to read bundle", fail(3)]),
            ("apps get_sideload_aod", ["Sideloading AOD apps/clocks is", PASS]),
            ("dict set_error 6", ["*hdr,override,state,error|*dat,0", PASS]),
            ("dict set_error 7", ["Usage: override set_state <state>", fail(3)]),
            ("va state 6", ["*hdr,USAGE|*dat,state <state_idx>", "*hdr,state_idx,name|*dat,0,Idle",
                            "*hdr,state_idx,name|*dat,5,Response received.", fail(1)]),
            ("va respond 4", ["*hdr,USAGE|*dat,For weather card set the condition index also: "
                              "va respond 4 <index 0-11>", fail(1)]),
            ("va build ddc/title First", [PASS]),
            ("va build ddc/title Second", [fail(1)]),
            ("va build reinit", [PASS]),
        ])

    def test_view_debug_commands_reach_the_system_apps_views(self):
        console = self.start()
        deadline = time.monotonic() + 60
        while "*hdr,app_id,state|*dat,116,5" not in records(console.run("app control astate 116")):
            self.assertLess(time.monotonic(), deadline, "the system app did not start")
            time.sleep(0.1)
        self.check_table(console, [
            ("app dump 116", ["*hdr,id,ancestor|*dat,,", PASS]),
            ("app xywh 116 popup-base", ["*hdr,id,ancestor|*dat,popup-base,",
                                         "*hdr,x,y,w,h|*dat,0,0,300,300", PASS]),
            ("app xywh 116 no-such-element", [fail(4)]),
            # The mouse threshold is not kept by this system: its command answers not ready.
            ("app mthresh 116", [fail(4)]),
            # The desktop window is no app's (FAIL 0); the system app's runs the file test.
            ("gfx filex", [fail(0), "FTELL: 16", "FTELL: 8", "READ 16 BYTES: ", PASS]),
        ])
        data = os.path.join(console.sim.folder, "apps", "112", "private", "data")
        with open(os.path.join(data, "dump.svgml")) as f:
            self.assertIn("<svg id='popup-base'", f.read())
        with open(os.path.join(data, "test.txt"), "rb") as f:
            self.assertEqual(f.read(), bytes(range(16)))

    def test_firmware_update_touch_window_and_popup_commands(self):
        console = self.start()
        self.check_table(console, [
            ("fwup progress 10", ["No firmware update in progress", fail(2)]),
            ("fwup start", [PASS]),
            ("fwup progress 50", [PASS]),
            # The bar fills 90 % over the transfer.
            ("fwup stat", ["*hdr,Current percent,State|*dat,45,In progress", PASS]),
            ("fwup end 2", ["*hdr,In progress|*dat,2", "*hdr,Success|*dat,3",
                            "*hdr,Invalid|*dat,4", "*hdr,Failure|*dat,5", fail(1)]),
            ("fwup end 3", [PASS]),
            ("fwup stat", [",Success", PASS]),
            ("gfx tsize", ["[width,height]=[300,300]", PASS]),
            ("gfx tc", [PASS]),
            ("gfx csd 150 10 5", [PASS]),
            ("gfx csu 150 12 10", [PASS]),
            ("gfx suc 100 0 150 200", ["last coordindate must be above first one (last > first)",
                                       fail(1)]),
            ("gfx suc 100 0 299 0 300", ["too many MOVEs", fail(1)]),
            ("gfx sdc x", ['unknown option "x"', fail(1)]),
            ("gfx suc f 1", ["DOWN: [x=150, y=299, step=300, last=0, duration=25, end delay=0]",
                             "UP: 0", PASS]),
            ("gfx sdc f 1 0 299 2", ["DOWN: [x=150, y=0, step=100, limit=299, duration=24",
                                     "MOVE: 100", "MOVE: 200", "UP: 299", PASS]),
            ("gfx wmnew 20 30 100 50 0xFF0000", [PASS]),
            ("gfx wmstate", ["*hdr,running|*dat,1", "*hdr,in aod|*dat,0", PASS]),
            ("gfx mde 1 2", ["MUST build with OV_GUI_DEBUG_MEMORY for this functionality.",
                             fail(2)]),
            ("popup msg 46", ["*hdr,USAGE|*dat,msg idx", "*hdr,idx,name|*dat,0,AlarmMgr-Alarm "
                              "Expired", "*hdr,idx,name|*dat,45,Run-Detect-Stop", fail(1)]),
            ("popup queue", [PASS]),
        ])
        listing = records(console.run("gfx wmls 1"))
        self.assertEqual(listing[0], "*hdr,iteration_order|*dat,visual")
        windows = [r.split("|*dat,")[1].split(",") for r in listing if r.startswith("*hdr,handle")]
        # The window manager keeps the first characters of a name.
        test = [w for w in windows if "Test Window".startswith(w[1]) and len(w[1]) >= 4]
        self.assertEqual(len(test), 1, listing)
        self.assertEqual(test[0][2:6], ["20", "30", "100", "50"])
        handle = int(test[0][0], 16)
        self.check_table(console, [
            ("gfx wmmv %d 40 60" % handle, [PASS]),
            ("gfx wmshow %d 0" % handle, [PASS]),
            ("gfx wmmvup %d" % handle, [PASS]),
            ("gfx wmmv 99999 1 1", [fail(7)]),
            ("gfx wmls 01", ["*hdr,iteration_order|*dat,creation", ",40,60,100,50,",
                             PASS]),
        ])

    def queue_records(self, console):
        out = console.run("popup queue")
        self.assertEqual(records(out)[-1], PASS, out)
        return [r for r in records(out) if r.startswith("*hdr,q_idx,")]

    def wait_for_queue(self, console, done, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            queued = self.queue_records(console)
            if done(queued):
                return queued
            self.assertLess(time.monotonic(), deadline, queued)
            time.sleep(0.05)

    def wait_for_loaded(self, console, name):
        """The popup's queue record once its view_loaded field is 1."""
        def loaded(queued):
            return [r for r in queued if r.split("|*dat,")[1].split(",")[1:3] == [name, "1"]]
        return loaded(self.wait_for_queue(console, loaded))[0]

    def test_every_popup_shows_with_its_view_and_the_queue_clears(self):
        console = self.start(resources=True)
        self.wait_for_system_app(console)
        out = console.run("popup show")
        listing = [r.split("|*dat,")[1].split(",", 1) for r in records(out)
                   if r.startswith("*hdr,idx,name|")]
        self.assertEqual(records(out)[0], "*hdr,USAGE|*dat,show idx")
        self.assertEqual(records(out)[-1], fail(1))
        self.assertEqual([int(i) for i, _ in listing], list(range(35)))
        self.assertEqual(self.queue_records(console), [])
        # These kinds show the switchboard record or the expired alarm they were raised for:
        # shown by id alone they find none and are discarded at once.
        need_a_record = {"Expired", "Call", "NotifSingle", "NotifReplyError", "AlertSingle"}
        for popup_id, name in listing:
            with self.subTest(popup=name):
                self.assertEqual(records(console.run("popup show %s" % popup_id))[-1], PASS)
                if name in need_a_record:
                    self.wait_for_queue(console, lambda queued: not queued)
                    continue
                # The view loads on the system app's thread: poll the queue until it has.
                mine = self.wait_for_loaded(console, name)
                header = mine.split("|*dat,")[0]
                self.assertEqual(header, "*hdr,q_idx,name,view_loaded,priority,displayed,"
                                         "suppressed,focus_suppressed")
                self.assertEqual(records(console.run("popup clear"))[-1], PASS)
                self.wait_for_queue(console, lambda queued: not queued)
        # With its record the call popup loads its view.
        self.check_table(console, [("swb ancs install_call Alice 7", [PASS])])
        self.wait_for_loaded(console, "Call")
        self.assertEqual(records(console.run("popup clear"))[-1], PASS)
        self.wait_for_queue(console, lambda queued: not queued)
        # A shortcut opens the popup of its entry.
        out = console.run("popup shortcut")
        shortcuts = [r.split("|*dat,")[1].split(",", 1) for r in records(out)
                     if r.startswith("*hdr,idx,name|")]
        self.assertEqual(records(out)[0], "*hdr,USAGE|*dat,shortcut idx (optional value)")
        self.assertEqual(records(out)[-1], fail(1))
        self.assertTrue(shortcuts, out)
        index, name = shortcuts[0]
        self.assertEqual(records(console.run("popup shortcut %s" % index))[-1], PASS)
        self.wait_for_loaded(console, name)
        self.assertEqual(records(console.run("popup clear"))[-1], PASS)
        self.wait_for_queue(console, lambda queued: not queued)
        # The hammer ends with PASS; each refused show clears the queue and prints that result.
        out = console.run("popup hammer", timeout=120)
        self.assertEqual(records(out)[-1], PASS, out)
        self.assertTrue(all(r == PASS or r.startswith("*hdr,result,error_code|*dat,FAIL,")
                            for r in records(out)), out)
        console.run("popup clear")
        self.wait_for_queue(console, lambda queued: not queued)
        self.check_table(console, [
            ("popup hide 0", [fail(18)]),
            ("popup show 200", [fail(12)]),
            ("popup set_charger_state 4", [fail(1)]),
        ])

    def test_popup_state_word_follows_the_overrides(self):
        console = self.start()
        self.wait_for_system_app(console)
        header = ("*hdr,display_on,device_locked,off_wrist,power_good,voltage_low,"
                  "exercise_in_prog,relax_in_prog,app_running,sleep_detected,notif_suppressed,"
                  "touch_timeout|*dat,")

        def state():
            out = console.run("popup state")
            self.assertEqual(records(out)[-1], PASS, out)
            row = [r for r in records(out) if r.startswith(header)]
            self.assertEqual(len(row), 1, out)
            names = header[len("*hdr,"):-len("|*dat,")].split(",")
            return dict(zip(names, map(int, row[0][len(header):].split(","))))

        before = state()
        self.assertEqual(before["display_on"], 1)
        # Each override turns its bit on; one that is already on answers "nothing to do" (18).
        overrides = [("off_wrist", "set_off_wrist"), ("exercise_in_prog", "set_exercise_in_prog"),
                     ("sleep_detected", "set_sleep_detected"), ("app_running", "set_app_running")]
        self.check_table(console, [("popup %s 1" % command, [fail(18) if before[bit] else PASS])
                                   for bit, command in overrides])
        after = state()
        self.assertEqual([after[bit] for bit, _ in overrides], [1, 1, 1, 1])
        self.check_table(console, [("popup set_off_wrist 0", [PASS]),
                                   ("popup set_off_wrist 0", [fail(18)])])
        self.assertEqual(state()["off_wrist"], 0)

        # Wrist gestures reach the idle state machine: down turns the display off, up on again.
        def wait_for_display(on):
            deadline = time.monotonic() + 60
            while state()["display_on"] != on:
                self.assertLess(time.monotonic(), deadline, "display_on never became %d" % on)
                time.sleep(0.1)

        self.check_table(console, [("gfx wd", [PASS])])
        wait_for_display(0)
        self.check_table(console, [("gfx wu", [PASS]), ("gfx pwu", [PASS]), ("gfx dt", [PASS])])
        wait_for_display(1)

    def test_test_window_fill_shows_in_the_frame(self):
        console = self.start()

        def red(frame, x, y):
            at = (y * 300 + x) * 4
            return tuple(frame[at:at + 4]) == (255, 0, 0, 255)

        def boxed(frame):
            # Inside the window's box red, just outside it not.
            return (red(frame, 21, 31) and red(frame, 119, 79) and not red(frame, 19, 55) and
                    not red(frame, 70, 81))

        async def wait_for(client, test):
            loop = asyncio.get_running_loop()
            deadline = loop.time() + 60
            while not test(await client.next_frame(max(0.1, deadline - loop.time()))):
                pass

        async def watch():
            client = await Client.connect(console.sim.port)
            answer = await client.call(request("initialize", {}, 1))
            self.assertIn('"result"', answer)
            self.check_table(console, [("gfx wmnew 20 30 100 50 0xFF0000", [PASS])])
            listing = records(console.run("gfx wmls 1"))
            handles = [int(r.split("|*dat,")[1].split(",")[0], 16) for r in listing
                       if ",Test Wind" in r]
            self.assertEqual(len(handles), 1, listing)
            # The system app's window stays above normal windows: the test window goes on top.
            self.check_table(console, [("gfx wmontop %d 1" % handles[0], [PASS]),
                                       ("gfx wmmvup %d" % handles[0], [PASS])])
            await wait_for(client, boxed)
            # A clip keeps the fill to its box (window coordinates); a width of 0 clears it.
            self.check_table(console, [("gfx wmclip %d 0 0 50 20" % handles[0], [PASS])])
            await wait_for(client, lambda frame: red(frame, 21, 31) and red(frame, 69, 49) and
                           not red(frame, 71, 31) and not red(frame, 21, 51))
            self.check_table(console, [("gfx wmclip %d 5 5 0 20" % handles[0], [PASS])])
            await wait_for(client, boxed)
            self.check_table(console, [("gfx wmshow %d 0" % handles[0], [PASS])])
            await wait_for(client, lambda frame: not red(frame, 21, 31))
            await client.close()

        asyncio.run(watch())

    def test_the_system_app_stops_and_starts_again_and_no_burst_costs_a_command(self):
        console = self.start()
        self.wait_for_system_app(console)
        # Two resets put 96 change notices in front of the system app's 50 places: the next
        # command waits for room instead of being lost.
        burst = [("settings reset", [PASS])] * 2
        # A longer burst leaves the queue full when the debug request that follows is sent.
        long_burst = burst * 3
        self.check_table(console, burst + [
            ("popup msg 23", [PASS]),
        ] + burst + [
            ("app msg 116 34 1 0", ["*hdr,id,msg,submsg,payload|*dat,116,34,1,0", PASS]),
        ] + long_burst + [
            ("popup queue", [PASS]),
        ] + burst + [
            # The system app stops; the program and its console go on.
            ("gfx shutdown", [PASS]),
            ("hrm g.hrm", ["*hdr,hrm|*dat,", PASS]),
            ("popup queue", [fail(14)]),
            ("gfx launchsys", [PASS]),
        ])
        self.wait_for_system_app(console)
        self.check_table(console, [
            ("gfx launchsys", [fail(2)]),
        ] + long_burst + [
            ("popup queue", [PASS]),
        ] + burst + [
            ("gfx shutdown", [PASS]),
        ])
        # Without a system app to end it, quit ends the program itself.
        console.sim.process.stdin.write(b"quit\n")
        console.sim.process.stdin.flush()
        self.assertTrue(console.sim.wait_for_output_after(PASS.encode() + b"\r\n", console.seen,
                                                          30), console.sim.stdout()[console.seen:])
        self.assertEqual(console.sim.process.wait(timeout=60), 0)

    def test_a_hundred_stops_and_starts_of_the_system_app_leave_it_whole_and_quit_ends_it(self):
        console = self.start(resources=True)
        self.wait_for_system_app(console)

        def expect_pass(line, cycle):
            out = console.run(line, timeout=60)
            self.assertEqual(records(out)[-1] if records(out) else "", PASS,
                             "cycle %d: %r answered %r; reports %r" % (
                                 cycle, line, out[-2000:], console.sim.assertion_reports()[-5:]))

        # Each stop is typed as soon as the start before it has answered: the system app has
        # given back what it took (its timers among them) and comes up again each time.
        for cycle in range(100):
            expect_pass("gfx shutdown", cycle)
            expect_pass("gfx launchsys", cycle)
        self.wait_for_system_app(console)
        self.check_table(console, [("popup queue", [PASS])])
        self.assertEqual(console.sim.assertion_reports(), [])
        # A quit typed together with the start it follows ends the program.
        expect_pass("gfx shutdown", 100)
        console.sim.process.stdin.write(b"gfx launchsys\nquit\n")
        console.sim.process.stdin.flush()
        try:
            status = console.sim.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("quit did not end the program: %r" % console.sim.stdout()[console.seen:])
        self.assertEqual(status, 0, console.sim.stdout()[console.seen:])
        self.assertEqual(console.sim.assertion_reports(), [])

    def test_install_list_and_delete_a_real_bundle(self):
        staging = os.path.join(self.folder, "staging")
        os.makedirs(staging, exist_ok=True)
        uuid = "5f0e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"
        for name, files in (("demo.zip", {"manifest.json": json.dumps(
                                {"name": "Demo", "uuid": uuid, "buildId": "7"}),
                                "main.js": "1"}),
                            ("nomanifest.zip", {"main.js": "1"})):
            with zipfile.ZipFile(os.path.join(staging, name), "w") as archive:
                for member, content in files.items():
                    archive.writestr(member, content)
        console = self.start()
        self.check_table(console, [
            # A failed install says so in its record.
            ("apps install /system/staging/nomanifest.zip", ["Failed to install bundle.",
                                                             fail(3)]),
            ("apps install /system/staging/demo.zip", [PASS]),
        ])
        demo = [r for r in records(console.run("apps plist")) if ",Demo,Demo," in r]
        self.assertEqual(len(demo), 1)
        self.assertIn(",7,0,%s,18" % uuid, demo[0])
        local_id = demo[0].split("|*dat,")[1].split(",")[2]
        self.check_table(console, [
            ("apps list", ["App: Demo Display Name: Demo Local ID: %s" % local_id,
                           "No partially installed apps found.", PASS]),
            ("apps delete %s" % local_id, ["Application %s deleted." % local_id, PASS]),
            ("apps plist", [PASS], [",Demo,Demo,"]),
            ("apps delete %s" % local_id, ["Cannot remove app id %s" % local_id, fail(2)]),
            ("apps deleteall", ["No apps are installed.", fail(1280)]),
        ])

    def test_file_transfer_names_stay_inside_the_transfer_folder(self):
        console = self.start()
        source = os.path.join(self.folder, "payload.txt")
        with open(source, "w") as f:
            f.write("payload")
        before = {os.path.join(d, n) for d, _, files in os.walk(self.folder) for n in files}
        self.check_table(console, [
            ("appcomms stage %s ../../escaped.txt" % source, ["Refused file name", fail(2)]),
            ("appcomms stage %s .." % source, [fail(2)]),
            ("appcomms stage nosep", [fail(2)]),
            ("appcomms stage", ["USAGE: stage <path> [<name>]", fail(1)]),
            ("outft mgmt 5 done", ["Second parameter should be 'complete' or 'expire'", fail(1)]),
            ("outft check-evt", ["The queue was not registered", fail(3)]),
            ("outft register", [PASS]),
            ("outft register", ["Queue is already registered", fail(3)]),
            ("outft check-evt", [PASS]),
            ("outft unregister", [PASS]),
        ])
        after = {os.path.join(d, n) for d, _, files in os.walk(self.folder) for n in files}
        self.assertFalse([p for p in after - before if "escaped" in p], after - before)

    def test_every_command_answers_odd_words_and_the_program_lives(self):
        console = self.start()
        # Commands that end the system app, wait on purpose or wipe state are left out.
        skip = {"quit", "shutdown", "launchsys", "repl", "hammer", "xbpm", "xbpa", "xbpb", "su",
                "sd", "sl", "sr", "suc", "sdc", "rand_notif"}
        tables = ["alarms", "alarms timers", "app", "app control", "appcomms", "apps", "charger",
                  "va", "va build", "dict", "fwup", "goals", "gfx", "hrm", "js", "js bridge",
                  "pay", "popup", "settings", "swb", "swb rs", "swb rs refcount", "swb sch",
                  "swb da", "swb da cache", "swb ancs", "tact", "track", "wifi", "music", "outft"]
        odd = ["", "-1", "99999 abc", "../x 0x10 300 -5 \"a b\" 2147483648 mon"]
        for table in tables:
            listing = [line for line in lines(console.run(table + " ?")) if not LOG.match(line)]
            names = [line.split("\t")[0] for line in listing[2:] if "\t" in line]
            self.assertTrue(names, table)
            for name in names:
                if not name or name in skip or name == "?" or (table + " " + name) in tables:
                    continue
                for words in odd:
                    line = " ".join(part for part in (table, name, words) if part)
                    with self.subTest(line=line):
                        out = console.run(line)
                        self.assertRegex(records(out)[-1] if records(out) else "",
                                         r"^\*hdr,(.*,)?(result|status)\b", out)
        self.assertIsNone(console.sim.process.poll())
        self.assertEqual(records(console.run("hrm g.hrm"))[-1], PASS)

    def test_quit_answers_pass_and_ends_the_program_with_zero(self):
        console = self.start()
        # The shut-down message goes to the system app, which starts beside the console; it
        # waits for room behind the notices of two resets.
        self.wait_for_system_app(console)
        self.check_table(console, [("settings reset", [PASS])] * 2)
        console.sim.process.stdin.write(b"quit\n")
        console.sim.process.stdin.flush()
        # The result comes first; then the system app ends the program while input stays open.
        self.assertTrue(console.sim.wait_for_output_after(PASS.encode() + b"\r\n", console.seen))
        self.assertEqual(console.sim.process.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()

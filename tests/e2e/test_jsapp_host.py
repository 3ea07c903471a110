"""The JavaScript app host on the real binary with real bundles: a clock face ticks for every
second and on the display's wake, a locale change starts the running app again, and garbage made
after the main script is collected before the heap fills."""
import asyncio
import io
import re
import time
import unittest
import zipfile

from switcher_support import Watch, app_bundle

import test_jsapp
from test_jsapp import app_bundle as js_bundle

FACE_UUID = "c10c0000-1111-4222-8333-444455556666"

# A seconds face: each tick names its second and how long after it the tick came, and writes the
# time into its view, which a reload under the old script would no longer hold.
SECONDS_FACE = b"""
var clock = require("clock");
var box = require("document").getElementById("box");
console.log("face ready");
clock.granularity = "seconds";
clock.ontick = function (e) {
  box.style.fill = "red";
  console.log("tick " + e.date.getTime() / 1000 + " " + (Date.now() - e.date.getTime()));
};
"""

MINUTES_FACE = b"""
var clock = require("clock");
console.log("face ready");
clock.granularity = "minutes";
clock.ontick = function (e) { console.log("tick " + e.date.getSeconds() + " " + Date.now()); };
"""

# Garbage made after the main script: short-lived objects, only the collector frees them, many
# times the 256 KB heap.
GARBAGE = b"""
var system = require("system");
setTimeout(function () {
  for (var i = 0; i < 20000; i++) { var o = {n: i, list: [i, i + 1]}; }
  console.log("peak " + system.memory.js.peak + " of " + system.memory.js.total);
}, 0);
"""

# Colour texts set as a fill and read back; refused ones name their error.
COLOURS = b"""
var box = require("document").getElementById("box");
["#F00", "#F008", "#FF000080", "transparent", "clear", "rebeccapurple", "red", "ov-red",
 "#0f0", "rgb(255,0,0)", "Red", "#FF000", "#GG0000", 4278190335].forEach(function (c) {
  try { box.style.fill = c; console.log("fill " + c + " " + box.style.fill); }
  catch (e) { console.log("fill " + c + " " + e.name + ": " + e.message); }
});
"""

TICK = re.compile(rb"> tick (\d+) (-?\d+)\r\n")

APP_UUID = "a5000000-0000-4000-8000-000000000005"
# An app whose script writes the locale's language into its view's text, over the markup's.
LANGUAGE_APP = b"""
var language = require("user-settings").locale.language;
require("document").getElementById("label").text = "Hello " + language;
console.log("script set " + language);
"""
LANGUAGE_VIEW = (b"<svg id='main' width='300' height='300' viewport-fill='#000000'>"
                 b"<text id='label' x='150' y='160' text-anchor='middle' font-size='30' "
                 b"fill='white' text-length='30'>markup</text></svg>")
# The rows of the text.
LABEL_ROWS = (120, 175)


def language_app():
    """A real bundle of the app, its view replaced by one with the text."""
    source = zipfile.ZipFile(io.BytesIO(app_bundle(APP_UUID, "Lang", script=LANGUAGE_APP)))
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for member in source.namelist():
            content = source.read(member)
            archive.writestr(member, LANGUAGE_VIEW if member == "resources/index.gui" else content)
    return data.getvalue()


class ClockFaceHost(unittest.TestCase):
    def setUp(self):
        self.watch = Watch()

    def tearDown(self):
        self.watch.stop()

    def run_face(self, script, body):
        async def scenario():
            watch = self.watch
            try:
                await watch.open(bridge=True)
                await watch.install(app_bundle(FACE_UUID, "Face", app_type="clockface",
                                               script=script))
                await watch.log(r"> face ready")
                await body(watch)
            finally:
                await watch.close()
        asyncio.run(asyncio.wait_for(scenario(), 150))

    def test_a_seconds_face_ticks_every_second(self):
        async def body(watch):
            # Twenty ticks: the timer's expiry may come a moment before its second, which must
            # neither name the second before nor leave a second without a tick.
            await watch.until(lambda: len(TICK.findall(watch.sim.stdout())) >= 20, 60,
                              "twenty ticks")
            ticks = [(int(s), int(lag)) for s, lag in TICK.findall(watch.sim.stdout())][1:]
            early = [s for s, lag in ticks if lag >= 990 or lag < -10]
            missed = [s + 1 for (s, _), (after, _) in zip(ticks, ticks[1:]) if after - s != 1]
            # Only a machine so loaded that it held the app up for a second may miss one: the
            # ticks then come well after their seconds.
            held_up = any(300 < lag < 990 for _, lag in ticks)
            self.assertTrue(held_up or not (missed or early),
                            "seconds %s missed, %s named early: %s" % (missed, early, ticks))
        self.run_face(SECONDS_FACE, body)

    def test_a_locale_change_starts_the_running_face_again(self):
        async def body(watch):
            await watch.until(lambda: TICK.search(watch.sim.stdout()), 30, "a tick")
            # The locale changes under the running face: it is started again with its script,
            # and its ticks go on reaching elements of its own view.
            mark = len(watch.sim.stdout())
            watch.console("apps locale fr_FR")
            await watch.until(lambda: b"> face ready" in watch.sim.stdout()[mark:], 30,
                              "the face started again")
            again = len(watch.sim.stdout())
            await watch.until(lambda: len(TICK.findall(watch.sim.stdout()[again:])) >= 2, 30,
                              "ticks after the new start")
            self.assertNotIn(b"nonexistent element", watch.sim.stdout()[again:])
        self.run_face(SECONDS_FACE, body)

    def test_a_minutes_face_ticks_when_the_display_wakes(self):
        async def body(watch):
            first = int((await watch.log(r"> tick 0 (\d+)")).group(1))
            answer = await watch.call("display.update", {"on": False})
            self.assertIn("result", answer, answer)
            await watch.log(r"App informed of window pause")
            # A tick within the second of the last one would not be raised again.
            await watch.until(lambda: time.time() * 1000 > first + 1500, 30, "the next second")
            # The wake keeps clear of a minute's start, where the minute's own tick comes.
            await watch.until(lambda: 2000 < time.time() * 1000 % 60000 < 55000, 30,
                              "a time clear of the minute's start")
            mark = len(watch.sim.stdout())
            answer = await watch.call("display.update", {"on": True})
            self.assertIn("result", answer, answer)
            await watch.until(lambda: TICK.search(watch.sim.stdout()[mark:]), 30,
                              "a tick after the wake")
            # The tick came with the wake, not with the next minute.
            _, now = TICK.search(watch.sim.stdout()[mark:]).groups()
            self.assertGreater(int(now) % 60000, 1000, watch.output()[-6000:])
        self.run_face(MINUTES_FACE, body)


class LocaleRelaunch(unittest.TestCase):
    def setUp(self):
        self.watch = Watch()

    def tearDown(self):
        self.watch.stop()

    def test_every_one_of_five_quick_language_changes_starts_the_app_again(self):
        async def scenario():
            watch = self.watch
            try:
                await watch.open(bridge=True)
                await watch.install(language_app())
                answer = await watch.call("app.start", {"app": {"uuid": APP_UUID,
                                                                "buildID": "1"}})
                self.assertIn("result", answer, answer)
                await watch.log(r"> script set en-us", 30)

                def label(frame):
                    return frame[LABEL_ROWS[0] * 1200:LABEL_ROWS[1] * 1200]
                shown = [label(await watch.settled_frame())]
                # Five changes in well under 30 s: after each the script has run again in the
                # new language, and its text (not the markup's) is on the screen.
                for locale in ("fr_FR", "de_DE", "ja_JP", "es_ES", "it_IT"):
                    mark = len(watch.sim.stdout())
                    watch.console("apps locale %s" % locale)
                    language = locale.lower().replace("_", "-").encode()
                    await watch.until(lambda: b"> script set " + language in
                                      watch.sim.stdout()[mark:], 30,
                                      "the script run again for %s" % locale)
                    await watch.until(lambda: label(watch.frames[-1][1]) not in shown, 30,
                                      "the text for %s on the screen" % locale)
                    final = label(await watch.settled_frame())
                    self.assertNotIn(final, shown, "%s shows an earlier text" % locale)
                    shown.append(final)
                self.assertNotIn("Failed to launch app", watch.output())
            finally:
                await watch.close()
        asyncio.run(asyncio.wait_for(scenario(), 200))


class JsAppGarbage(test_jsapp.JsAppHarness):
    def test_garbage_after_the_main_script_is_collected_before_the_heap_fills(self):
        for version in ("1.0.0", "3.0.0", "6.0.0"):
            with self.subTest(version=version):
                async def scenario():
                    s = await self.session()
                    await self.install_and_launch(s, js_bundle(
                        {"app/index.js": GARBAGE}, extra={"apiVersion": version}))
                    self.wait(s, b"> peak ")
                    peak = int(re.search(rb"> peak (\d+) of", s.sim.stdout()).group(1))
                    self.assertLess(peak, 128 * 1024, version)
                self.run_async(scenario())
                self.tearDown()
                self.setUp()

    def test_colour_names_and_hex_texts_set_a_fill_that_reads_back_by_api_version(self):
        # The error's text is cut at 99 characters.
        refused = b"TypeError: Cannot set property to '%s'. Invalid value: Expecting String"
        # Read back as 0xAARRGGBB numbers before API 6.0.0, as "#hex" texts from it on.
        expected = {
            "5.2.0": [("#F00", b"4294901760"), ("#F008", b"2298413056"),
                      ("#FF000080", b"2164195328"), ("transparent", b"0"), ("clear", b"0"),
                      ("rebeccapurple", b"4284887961"), ("red", b"4294901760"),
                      ("ov-red", b"4294458432"), ("#0f0", b"4278255360"),
                      ("4278190335", b"4278190335")],
            "6.0.0": [("#F00", b"#FF0000"), ("#F008", b"#FF000088"),
                      ("#FF000080", b"#FF000080"), ("transparent", b"#00000000"),
                      ("rebeccapurple", b"#663399"), ("red", b"#FF0000"),
                      ("ov-red", b"#F83C40"), ("#0f0", b"#00FF00"), ("4278190335", b"#0000FF")],
        }
        view = (b"<svg id='main' width='300' height='300'>"
                b"<rect id='box' x='0' y='0' width='10' height='10' fill='#404040'/></svg>")
        for version, rows in expected.items():
            with self.subTest(version=version):
                async def scenario():
                    s = await self.session()
                    data = js_bundle({"app/index.js": COLOURS}, extra={"apiVersion": version})
                    data = test_jsapp.bundle([
                        (name, view if name == "resources/index.gui" else content)
                        for name, content in test_jsapp.zipfile_members(data)])
                    await self.install_and_launch(s, data)
                    self.wait(s, b"> fill 4278190335 ")
                    for text, value in rows:
                        self.wait(s, b"> fill %s %s\r\n" % (text.encode(), value))
                    for text in ("rgb(255,0,0)", "Red", "#FF000", "#GG0000"):
                        self.wait(s, b"> fill %s %s" % (text.encode(), refused % text.encode()))
                self.run_async(scenario())
                self.tearDown()
                self.setUp()


if __name__ == "__main__":
    unittest.main()

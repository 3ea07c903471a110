"""The document API of JavaScript apps on the real binary: real ZIP bundles installed over the
bridge, touches and buttons over the control channel, frames read back from it, and what the
app prints on standard output."""
import asyncio
import json
import re
import unittest

from control_client import request
from test_install import UUID, Session, bundle, run_sessions

FRAME = 300


def app_bundle(script, views, api="6.0.0", build_id=1):
    """A bundle with the script, the named views (index.gui is the main view) and a manifest."""
    fields = {"name": "DocDemo", "uuid": UUID, "buildId": str(build_id), "appType": "app",
              "main": "app/index.js", "svgMain": "resources/index.gui",
              "svgWidgets": "resources/widget.defs", "apiVersion": api}
    members = [("manifest.json", json.dumps(fields).encode()),
               ("resources/widget.defs", b"<svg></svg>"), ("app/index.js", script.encode())]
    members += [("resources/" + name, text.encode()) for name, text in views.items()]
    return bundle(members)


def pixel(frame, x, y):
    """(r, g, b) whatever the channel order: red and blue are told apart by the tests' colours
    being pure, so only the green channel and 'the other two' are compared."""
    at = (y * FRAME + x) * 4
    return tuple(frame[at:at + 3])


def is_green(frame, x, y):
    r, g, b = pixel(frame, x, y)
    return g > 200 and r < 50 and b < 50


def is_black(frame, x, y):
    return max(pixel(frame, x, y)) < 30


MAIN = """<svg id='main' width='300' height='300' viewport-fill='black'>
  <rect id='box' x='0' y='0' width='60' height='60' fill='#FF0000'/>
  <rect id='pad' x='0' y='200' width='300' height='100' fill='#0000FF'/>
  <rect id='quiet' x='200' y='0' width='100' height='100' fill='#404040'/>
  <text id='label' x='10' y='150' font-size='20' fill='white' text-length='8'>hello</text>
</svg>"""


class JsAppDocument(unittest.TestCase):
    def setUp(self):
        self.sessions = []

    def tearDown(self):
        for session in reversed(self.sessions):
            session.sim.stop()

    def run_async(self, coroutine):
        return run_sessions(self, coroutine, 150)

    async def launch(self, script, views=None, api="6.0.0"):
        s = Session(self)
        self.sessions.append(s)
        await s.open()
        answer = await s.install(app_bundle(script, views or {"index.gui": MAIN}, api))
        self.assertIn("result", answer, answer)
        launched = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        self.assertIn("result", launched, launched)
        return s

    def wait(self, s, text, timeout=60.0):
        self.assertTrue(s.sim.wait_for_output(text.encode() if isinstance(text, str) else text,
                                              timeout),
                        s.sim.stdout().decode(errors="replace")[-3000:])

    def lines(self, s):
        """The texts of the app's console lines, without their script locations."""
        text = s.sim.stdout().decode(errors="replace")
        return re.findall(r"\./app/index\.js:\d+:\d+> (.*?)\r\n", text)

    async def bridge_until(self, s, predicate, timeout=60.0):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            message = await s.bridge.receive(max(0.1, deadline - loop.time()))
            if predicate(message):
                return message

    async def frame_where(self, s, predicate, timeout=60.0):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while True:
            frame = await s.control.client.next_frame(max(0.1, deadline - loop.time()))
            if predicate(frame):
                return frame

    async def touch(self, s, state, x, y):
        answer = await s.control.call(request("input.touch", {
            "state": state, "location": {"x": x, "y": y}}))
        self.assertIn("result", answer, answer)

    async def tap(self, s, x, y):
        await self.touch(s, "down", x, y)
        await self.touch(s, "up", x, y)

    async def until_touches_reach_the_app(self, s, x, y, text, timeout=60.0):
        """Taps until the app prints the text once more: touches reach the app only once its
        window has the input, after the launch transition. A tap whose down and up both come
        while the window manager still holds the previous tap's up is merged away, so a tap
        that prints nothing is confirmed by one that does."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        seen = s.sim.stdout().count(text.encode())
        def printed():
            return s.sim.stdout().count(text.encode()) > seen
        while not printed():
            self.assertLess(loop.time(), deadline, "touches never reached the app")
            await self.tap(s, x, y)
            # A tap still on its way when the next comes could merge the next one away.
            settle = loop.time() + 1.0
            while not printed() and loop.time() < settle:
                await asyncio.sleep(0.05)

    async def button(self, s, pressed):
        answer = await s.control.call(request("input.button", {"button": "back",
                                                                "pressed": pressed}))
        self.assertIn("result", answer, answer)

    async def press_back(self, s):
        await self.button(s, True)
        # Held past the button service's debounce.
        await asyncio.sleep(0.3)
        await self.button(s, False)

    def test_a_moved_and_recoloured_rect_shows_in_the_next_frame(self):
        script = """
var document = require('document');
var box = document.getElementById('box');
box.x = 120; box.y = 100;
box.style.fill = '#00FF00';
console.log('same ' + (box === document.getElementById('box')) + ' ' + box.x + ' ' + box.style.fill);
"""
        async def scenario():
            s = await self.launch(script)
            self.wait(s, "same true 120 #00FF00")
            await self.frame_where(s, lambda f: is_green(f, 150, 130) and is_black(f, 30, 30)
                                   and is_black(f, 125, 170))
        self.run_async(scenario())

    def test_properties_convert_refuse_and_report_like_the_api(self):
        script = r"""
var document = require('document');
function t(f) { try { return String(f()); } catch (e) { return e.name + ': ' + e.message; } }
var box = document.getElementById('box');
var label = document.getElementById('label');
console.log('x ' + t(function(){ box.x = -5; return box.x; }));
console.log('unset ' + t(function(){ box.width = undefined; return box.width; }));
console.log('wide ' + t(function(){ box.x = 40000; }));
console.log('layer ' + t(function(){ box.layer = 70000; }));
console.log('anchor ' + t(function(){ label.textAnchor = 'left'; }));
console.log('anchor2 ' + t(function(){ label.textAnchor = 'middle'; return label.textAnchor; }));
console.log('text ' + t(function(){ label.text = 'a much longer text';
    return label.text.length < 18 && 'a much longer text'.indexOf(label.text) == 0; }));
console.log('recttext ' + t(function(){ return box.text; }));
console.log('class ' + (box.constructor === document.RectElement) + ' ' + (box instanceof document.RectElement) + ' '
    + (box instanceof document.GraphicsElement) + ' ' + (label instanceof document.TextElement));
console.log('nav ' + (box.parent.id) + ' ' + (box.nextSibling.id) + ' ' + box.parent.parent);
console.log('tags ' + document.getElementsByTagName('rect').length + ' '
    + document.getElementsByTagName('Rect').length);
console.log('missing ' + document.getElementById('nope'));
var fake = new document.RectElement();
console.log('fake ' + t(function(){ return fake.x; }));
console.log('opacity ' + t(function(){ box.style.opacity = 2; return box.style.opacity; }));
console.log('custom ' + t(function(){
    var got = []; box.addEventListener('ping', function(e){ got.push(e.type); });
    box.onping = function(){ got.push('onping'); };
    box.sendEvent({type: 'ping'}); return got.join(',');
}));
console.log('long ' + t(function(){ box.sendEvent({type: 'averyveryverylongtype'}); }));
console.log('xnum ' + t(function(){ box.sendEvent({type: 'click', screenX: 'a', screenY: 1}); }));
console.log('rect ' + t(function(){ var r = box.getBBox(); return [r.x, r.y, r.width, r.height]; }));
console.log('done');
"""
        expected = [
            "x -5", "unset undefined",
            "wide RangeError: Cannot set property to '40000'. Invalid value: Value out of range "
            "for the attribute",
            "layer RangeError: Cannot set property to '70000'. Invalid value: Value out of range "
            "for the attribute",
            "anchor TypeError: Cannot set property to 'left'. Invalid value: Invalid arg",
            "anchor2 middle",
            "New element text larger than buffer! Consider increasing text-length to avoid "
            "truncation.",
            "text true", "recttext Error: text is only available for text(area) elements!",
            "class true true true true", "nav main pad undefined", "tags 3 0",
            "missing null", "fake Error: Tried to operate on a nonexistent element.",
            "Value too large, clamping", "opacity 1", "custom ping,onping",
            "long TypeError: Argument at index 0 is invalid: Event type field is too long",
            "xnum TypeError: Argument at index 0 is invalid: Event screenX field is not a number",
            "rect -5,0,0,60", "done"]

        async def scenario():
            s = await self.launch(script)
            self.wait(s, "> done")
            got = self.lines(s)
            self.maxDiff = None
            self.assertEqual(got, expected)
        self.run_async(scenario())

    def test_a_tap_gives_mouseup_then_click_and_an_element_never_queried_gets_nothing(self):
        script = """
var document = require('document');
var pad = document.getElementById('pad');
var main = document.getElementById('main');
pad.addEventListener('mouseup', function(e) { console.log(e.type + ' ' + e.screenX + ' ' + e.screenY); });
pad.onclick = function(e) { console.log(e.type + ' ' + e.screenX + ' ' + e.screenY); };
main.onclick = function(e) { console.log('main ' + e.type); };
document.getElementById('box').onclick = function() { console.log('probe'); };
// A listener that removes itself must not make the next one be skipped.
function once() { pad.removeEventListener('click', once); console.log('once'); }
pad.addEventListener('click', once);
pad.addEventListener('click', function() { console.log('second'); });
console.log('ready');
"""
        async def scenario():
            s = await self.launch(script)
            self.wait(s, "> ready")
            await self.until_touches_reach_the_app(s, 30, 30, "> probe")
            await self.tap(s, 250, 50)   # the element nobody asked for
            await self.until_touches_reach_the_app(s, 30, 30, "> probe")
            await self.tap(s, 150, 250)
            self.wait(s, "> click 150 250")
            await self.tap(s, 151, 251)
            self.wait(s, "> click 151 251")
            got = [line for line in self.lines(s) if line not in ("ready", "probe")]
            self.assertEqual(got, ["mouseup 150 250", "once", "second", "click 150 250",
                                   "mouseup 151 251", "second", "click 151 251"], got)
            self.assertNotIn(b"Unhandled", s.sim.stdout())
        self.run_async(scenario())

    def test_the_back_button_is_prevented_then_unloads_the_view_and_ends_the_app(self):
        script = """
var document = require('document');
var presses = 0;
document.onkeypress = function(e) {
    presses++;
    console.log('key ' + e.key + ' ' + presses);
    if (presses == 1) e.preventDefault();
};
document.addEventListener('unload', function(e) { console.log('unload ' + e.type); });
console.log('ready');
"""
        async def scenario():
            s = await self.launch(script)
            self.wait(s, "> ready")
            # Presses reach the app once its window has the input, after the launch.
            loop = asyncio.get_running_loop()
            deadline = loop.time() + 60
            while b"> key back 1" not in s.sim.stdout():
                self.assertLess(loop.time(), deadline, "the button never reached the app")
                await self.press_back(s)
                await asyncio.sleep(0.2)
            await asyncio.sleep(0.5)
            self.assertNotIn("unload unload", self.lines(s))
            await self.press_back(s)
            self.wait(s, "> key back 2")
            self.wait(s, "> unload unload")
            # No view is left: the app ends, and the bridge hears of it.
            await self.bridge_until(s, lambda m: m.get("method") == "console.message"
                                    and m["params"].get("message") == ["App Closed"])
        self.run_async(scenario())

    def test_replace_sync_loads_a_view_and_a_missing_one_keeps_the_listeners(self):
        second = """<svg id='second' width='300' height='300' viewport-fill='black'>
  <rect id='big' x='0' y='0' width='300' height='300' fill='#00FF00'/></svg>"""
        script = """
var document = require('document');
var box = document.getElementById('box');
document.addEventListener('keypress', function() {});
console.log('path ' + document.location.pathname);
try { document.replaceSync('./nope.gui'); } catch (e) { console.log(e.message); }
console.log('kept ' + document.listeners.keypress.length);
document.replaceSync('./resources/second.gui');
console.log('path ' + document.location.pathname);
console.log('big ' + document.getElementById('big').id + ' box ' + document.getElementById('box'));
try { box.x = 1; } catch (e) { console.log('old ' + e.message); }
console.log('cleared ' + document.listeners.keypress.length);
"""
        async def scenario():
            s = await self.launch(script, {"index.gui": MAIN, "second.gui": second}, api="5.0.0")
            self.wait(s, "> cleared 0")
            got = self.lines(s)
            self.assertEqual(got[1], "Cannot load svgml './nope.gui': error 22", got)
            self.assertEqual(got[2:], ["kept 1", got[3], "big big box null",
                                       "old Tried to operate on a nonexistent element.",
                                       "cleared 0"], got)
            self.assertTrue(got[3].startswith("path ") and got[3].endswith("second.gui"), got)
            await self.frame_where(s, lambda f: is_green(f, 30, 30) and is_green(f, 250, 250))
        self.run_async(scenario())

    def test_timers_and_promise_reactions_run_in_order(self):
        script = """
var t = setTimeout(function(a) { console.log('t ' + a); }, 100, 'arg');
var i = setInterval(function() { console.log('i'); clearInterval(i); }, 150);
Promise.resolve().then(function() { console.log('p1'); }).then(function() { console.log('p2'); });
console.log('ids ' + t + ' ' + i);
var n = 0;
requestAnimationFrame(function(time) { console.log('frame ' + (time > 1.5e12)); });
"""
        async def scenario():
            s = await self.launch(script)
            self.wait(s, "> i\r\n")
            self.wait(s, "> frame true")
            got = [line for line in self.lines(s) if not line.startswith("frame")]
            self.assertEqual(got[:5], ["ids 1 2", "p1", "p2", "t arg", "i"], got)
            await asyncio.sleep(0.5)
            self.assertEqual(self.lines(s).count("i"), 1)
        self.run_async(scenario())

    def test_a_tile_list_scrolled_by_a_drag_emits_its_list_events(self):
        rows = "".join(
            "<svg id='t%d' type='tile-list-item' data-size='128' width='300' height='100'>"
            "<rect width='300' height='99' fill='#%02X%02X00'/></svg>" % (i, 40 * i, 255 - 20 * i)
            for i in range(10))
        view = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
                "<svg id='list' type='tile-list' data-size='344' system-events='all' "
                "pointer-events='fill' width='300' height='300'>" + rows + "</svg></svg>")
        script = """
var document = require('document');
var list = document.getElementById('list');
console.log('list ' + (list instanceof document.TileList) + ' ' + list.length + ' '
    + (document.getElementById('t3') instanceof document.TileListItem));
list.addEventListener('listforward', function(e) {
    console.log('forward ' + e.type + ' ' + (e.first >= 0) + ' ' + (e.middle >= e.first));
});
list.onlistbackward = function(e) { console.log('backward ' + e.type); };
"""
        async def scenario():
            s = await self.launch(script, {"index.gui": view})
            self.wait(s, "> list true 10 true")
            # Drags until the list moves: touches reach the app once the launch is over.
            loop = asyncio.get_running_loop()
            deadline = loop.time() + 60
            while b"> forward listforward true true" not in s.sim.stdout():
                self.assertLess(loop.time(), deadline, s.sim.stdout()[-2000:])
                await self.touch(s, "down", 150, 250)
                for y in range(240, 20, -20):
                    await self.touch(s, "move", 150, y)
                await self.touch(s, "up", 150, 20)
                await asyncio.sleep(0.5)
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

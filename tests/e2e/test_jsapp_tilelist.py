"""A JavaScript app's tile list reordered by the wearer on the real binary: a real ZIP bundle
installed over the bridge, a long press and a drag over the control channel, the order file read
from the device folder on disk, and the list reopened in that order after a relaunch and after a
restart of the simulator over the same folder (positions from the app's console lines, colours
from the frames)."""
import asyncio
import glob
import os
import re
import unittest

from control_client import request
import test_install
from test_install import UUID
from test_jsapp_document import app_bundle, pixel

# Three 100-pixel tiles fill the 300-pixel list; each has the "transform" group that the list
# slides and fades while a tile is lifted. The colours keep red and blue equal, so the frame's
# channel order does not matter.
COLOURS = {"a": "#00FF00", "b": "#FFFFFF", "c": "#FF00FF"}
TILES = "".join(
    "<svg id='%s' type='tile-list-item' data-size='128' width='300' height='100'>"
    "<g id='transform'><rect width='300' height='100' fill='%s'/></g></svg>" % (name, colour)
    for name, colour in COLOURS.items())
VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
        "<svg id='list' type='tile-list' data-size='344' system-events='all' "
        "pointer-events='fill' width='300' height='300'>" + TILES + "</svg></svg>")

# Prints where the layout put each tile once the first frame is due.
SCRIPT = """
var document = require('document');
var list = document.getElementById('list');
function where() {
    return ['a', 'b', 'c'].map(function(id) {
        return id + '@' + document.getElementById(id).y;
    }).join(' ');
}
requestAnimationFrame(function() {
    console.log('start ' + (list instanceof document.TileList) + ' ' + list.length + ' ' + where());
});
"""


def colour_at(frame, y):
    """The tile drawn at the left of row y: 'a' green, 'b' white, 'c' magenta (each also when
    faded, as the tiles under a lifted one are), 'black', or None for anything else."""
    r, g, b = pixel(frame, 10, y)
    if max(r, g, b) < 30:
        return "black"
    if g > 120 and max(r, b) < 40:
        return "a"
    if min(r, g, b) > 120 and max(r, g, b) - min(r, g, b) < 40:
        return "b"
    if min(r, b) > 120 and g < 40:
        return "c"
    return None


def rows(frame):
    return [colour_at(frame, y) for y in (50, 150, 250)]


class JsAppTileList(unittest.TestCase):
    # Sessions as the install tests keep them: the last one owns the folder that a halted one
    # shared with it.
    setUp = test_install.Install.setUp
    tearDown = test_install.Install.tearDown
    run_async = test_install.Install.run_async
    session = test_install.Install.session

    async def launch(self, s):
        launched = await s.bridge.call("app.launchComponent", {"component": "app", "uuid": UUID})
        self.assertIn("result", launched, launched)

    def starts(self, s, after=0):
        """The 'start' lines the app printed after the output offset."""
        text = s.sim.stdout()[after:].decode(errors="replace")
        return re.findall(r"\./app/index\.js:\d+:\d+> start (.*?)\r\n", text)

    async def until_started(self, s, after=0, timeout=90.0):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while not self.starts(s, after):
            self.assertLess(loop.time(), deadline, s.sim.stdout()[-3000:])
            await asyncio.sleep(0.1)
        return self.starts(s, after)[0]

    async def frame_where(self, s, predicate, what, timeout=60.0):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        last = None
        while loop.time() < deadline:
            try:
                frame = await s.control.client.next_frame(max(0.1, deadline - loop.time()))
            except asyncio.TimeoutError:
                break  # the screen stopped changing
            last = frame
            if predicate(frame):
                return frame
        self.fail("no frame with %s; the last showed %r" % (what, last and rows(last)))

    async def touch(self, s, state, x, y):
        answer = await s.control.call(request("input.touch", {
            "state": state, "location": {"x": x, "y": y}}))
        self.assertIn("result", answer, answer)

    def order_file(self, s):
        found = glob.glob(os.path.join(s.sim.folder, "apps", "*", "private", "data",
                                       "list-order.csv"))
        self.assertLessEqual(len(found), 1, found)
        if not found:
            return None
        with open(found[0], "rb") as f:
            return f.read()

    async def until_order_file(self, s, timeout=60.0):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        while self.order_file(s) is None and loop.time() < deadline:
            await asyncio.sleep(0.1)
        return self.order_file(s)

    async def lift_c(self, s):
        """Holds a press on c until the list has lifted it: c slides right, leaving its left
        edge black. A press that reached the app before its window had the input, or that the
        simulator took as a tap, is let go and tried again."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + 120
        while True:
            self.assertLess(loop.time(), deadline, "c was never lifted")
            await self.touch(s, "down", 150, 250)
            try:
                await self.frame_where(s, lambda f: colour_at(f, 250) == "black"
                                       and colour_at(f, 50) == "a", "c lifted", timeout=30)
                return
            except AssertionError:
                await self.touch(s, "up", 150, 250)
                await asyncio.sleep(0.5)

    def test_a_tile_dragged_to_the_top_is_saved_and_reopens_first(self):
        async def scenario():
            s = await self.session()
            answer = await s.install(app_bundle(SCRIPT, {"index.gui": VIEW}))
            self.assertIn("result", answer, answer)
            await self.launch(s)
            self.assertEqual(await self.until_started(s), "true 3 a@0 b@100 c@200")
            await self.frame_where(s, lambda f: rows(f) == ["a", "b", "c"], "a, b, c")
            self.assertIsNone(self.order_file(s))

            await self.lift_c(s)
            # Up the screen, in steps a finger makes, to well inside the first tile.
            for y in range(240, 20, -20):
                await self.touch(s, "move", 150, y)
                await asyncio.sleep(0.03)
            # a and b make room under the lifted tile before it is let go.
            await self.frame_where(s, lambda f: colour_at(f, 150) == "a"
                                   and colour_at(f, 250) == "b", "a and b moved down")
            await self.touch(s, "up", 150, 40)

            self.assertEqual(await self.until_order_file(s), b"c,a,b")
            await self.frame_where(s, lambda f: rows(f) == ["c", "a", "b"], "c, a, b settled")
            # The order file is all the app's private data holds of the list.
            folder = os.path.dirname(glob.glob(os.path.join(
                s.sim.folder, "apps", "*", "private", "data", "list-order.csv"))[0])
            self.assertEqual(sorted(os.listdir(folder)), ["list-order.csv"])

            # Launched again, the view opens in the saved order.
            before = len(s.sim.stdout())
            await self.launch(s)
            self.assertEqual(await self.until_started(s, before), "true 3 a@100 b@200 c@0")
            await self.frame_where(s, lambda f: rows(f) == ["c", "a", "b"], "c, a, b relaunched")

            # And so it does after the simulator was killed and started over the same folder.
            folder = s.halt()
            s2 = await self.session(folder)
            await self.launch(s2)
            self.assertEqual(await self.until_started(s2), "true 3 a@100 b@200 c@0")
            await self.frame_where(s2, lambda f: rows(f) == ["c", "a", "b"], "c, a, b restarted")
            self.assertEqual(self.order_file(s2), b"c,a,b")
            await s2.close()
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""Tile lists and texts of a JavaScript app on the real binary, with the build's Resources and
fonts: real ZIP bundles installed over a bridge host of our own, touches and frames over the
control channel. Tappable tiles still let the list scroll, a virtual list shows the rows its
delegate configured, and a text without a font family draws in the default face."""
import asyncio
import io
import json
import re
import unittest
import zipfile

from switcher_support import SwitcherCase, compare_with_reference, pixel

UUID = "5a1e7f20-0000-4000-8000-0000000077a1"


def bundle(script, view):
    """A real ZIP bundle of an API 6.0.0 app with the script and its main view."""
    fields = {"name": "Tiles", "uuid": UUID, "buildId": "1", "appType": "app",
              "main": "app/index.js", "svgMain": "resources/index.gui",
              "svgWidgets": "resources/widget.defs", "apiVersion": "6.0.0"}
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in (("manifest.json", json.dumps(fields)), ("app/index.js", script),
                              ("resources/index.gui", view),
                              ("resources/widget.defs", "<svg></svg>")):
            archive.writestr(name, content)
    return data.getvalue()


def colour(frame, x, y):
    """'green', 'blue', 'grey', 'black' or None at the point."""
    r, g, b = pixel(frame, x, y)
    for name, wanted in (("green", (0, 255, 0)), ("blue", (0, 0, 255)),
                         ("grey", (128, 128, 128)), ("black", (0, 0, 0))):
        if all(abs(a - w) < 40 for a, w in zip((r, g, b), wanted)):
            return name
    return None


# Ten tappable tiles (each takes pointer events for its onclick), 100 pixels high, shaded so
# that each row's colour tells which tile is there.
STATIC_TILES = "".join(
    "<svg id='t%d' type='tile-list-item' data-size='128' width='300' height='100' "
    "pointer-events='visible'><rect width='300' height='98' fill='#%02X%02X00'/></svg>"
    % (i, 25 * i, 255 - 25 * i) for i in range(10))
STATIC_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
               "<svg id='list' type='tile-list' data-size='344' system-events='all' "
               "pointer-events='fill' width='300' height='300'>" + STATIC_TILES + "</svg></svg>")
STATIC_SCRIPT = """
var document = require('document');
for (var i = 0; i < 10; i++) (function(i) {
    document.getElementById('t' + i).onclick = function() {
        console.log('clicked t' + i + ' top ' + document.getElementById('t0').y);
    };
})(i);
console.log('ready');
"""

# A virtual list of 20 rows over a pool of seven tiles: six are realized (the view and a margin
# of one more view), the seventh stays spare. The markup's tiles are grey placeholders.
POOL = "".join(
    "<svg id='pool%d' type='tile-list-item' data-size='128' width='300' height='100' "
    "pointer-events='visible'><rect id='bg' width='300' height='98' fill='#808080'/>"
    "<text id='label' x='20' y='62' font-size='32' fill='white'>Placeholder</text></svg>" % i
    for i in range(7))
VIRTUAL_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
                "<svg id='list' type='tile-list' data-size='344' system-events='all' "
                "pointer-events='fill' width='300' height='300'><var id='virtual' value='1'/>"
                "<svg id='pool' type='tile-list-pool' data-size='16' width='300' height='300'>"
                + POOL + "</svg></svg></svg>")
VIRTUAL_SCRIPT = """
var document = require('document');
var list = document.getElementById('list');
list.delegate = {
    getTileInfo: function(i) { return {type: 'pool', value: 'Row ' + i, index: i}; },
    configureTile: function(tile, info) {
        tile.getElementById('label').text = info.value;
        tile.getElementById('bg').style.fill = info.index % 2 ? '#0000FF' : '#00FF00';
    }
};
list.length = 20;
requestAnimationFrame(function() {
    var first = document.getElementById('pool0');
    console.log('row ' + first.y + ' ' + first.getElementById('label').text);
});
"""

# The same words with no family and with the family the default face stands for in en_US.
TEXT_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
             "<text x='20' y='100' font-size='36' fill='white'>Hello 123</text>"
             "<text x='20' y='200' font-size='36' fill='white' "
             "font-family='Marivo-Regular'>Hello 123</text></svg>")
TEXT_SCRIPT = "console.log('ready');\n"


# A cycle view whose items give no height: each is as high as the view. The app moves it on to
# the next item through its value.
CYCLE_VIEW = ("<svg id='main' width='300' height='300' viewport-fill='black'>"
              "<defs><symbol id='cycle'>"
              "<svg id='red' type='cycleview-item' system-events='all'>"
              "<rect width='300' height='300' fill='#FF0000'/></svg>"
              "<svg id='green' type='cycleview-item' system-events='all'>"
              "<rect width='300' height='300' fill='#00FF00'/></svg></symbol></defs>"
              "<use id='cv' href='#cycle' type='cycleview' data-size='48' system-events='all' "
              "width='300' height='300'/></svg>")
CYCLE_SCRIPT = """
var document = require('document');
var cv = document.getElementById('cv');
cv.onselect = function() { console.log('selected ' + cv.value); };
setTimeout(function() { cv.value = 1; }, 100);
console.log('ready');
"""


class JsAppTiles(SwitcherCase):
    async def launched(self, script, view):
        watch = self.start()
        await watch.open(bridge=True)
        await watch.install(bundle(script, view))
        answer = await watch.bridge.call("app.launchComponent", {"component": "app",
                                                                 "uuid": UUID})
        self.assertIn("result", answer, answer)
        return watch

    def clicks(self, watch):
        return re.findall(r"> clicked (t\d+) top (-?\d+)", watch.output())

    async def tap_until_clicked(self, watch, x, y, timeout=60.0):
        """Taps until one more click is printed (touches reach the app once its window has the
        input) and gives that click."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + timeout
        seen = len(self.clicks(watch))
        while len(self.clicks(watch)) == seen:
            self.assertLess(loop.time(), deadline, "no click: " + watch.output()[-2000:])
            await watch.touches(("down", x, y), ("up", x, y))
            settle = loop.time() + 1.0
            while len(self.clicks(watch)) == seen and loop.time() < settle:
                await asyncio.sleep(0.05)
        return self.clicks(watch)[-1]

    def test_tappable_tiles_are_clicked_by_a_tap_and_scrolled_by_a_drag(self):
        async def scenario():
            watch = await self.launched(STATIC_SCRIPT, STATIC_VIEW)
            await watch.log("> ready")
            self.assertEqual(await self.tap_until_clicked(watch, 150, 150), ("t1", "0"))
            clicks = len(self.clicks(watch))
            before = len(watch.frames)
            # A drag up over two tiles, in a finger's steps: the list takes it over from the
            # pressed tile, which gets no click.
            await watch.swipe(150, 250, 150, 50, steps=10)
            # At the middle, a tile further down than t1 (whose red is 25).
            await watch.until(lambda: any(pixel(f, 5, 150)[0] >= 45
                                          for _, f in watch.frames[before:]),
                              what="a frame of the list scrolled")
            await asyncio.sleep(1.0)
            self.assertEqual(len(self.clicks(watch)), clicks, self.clicks(watch))
            tile, top = await self.tap_until_clicked(watch, 150, 150)
            self.assertLess(int(top), -100, (tile, top))
            self.assertGreater(int(tile[1:]), 1, (tile, top))
        self.run_async(scenario())

    def test_a_virtual_list_shows_the_rows_its_delegate_configured(self):
        async def scenario():
            watch = await self.launched(VIRTUAL_SCRIPT, VIRTUAL_VIEW)
            await watch.log(r"> row 0 Row 0")
            frame = await watch.frame_where(
                lambda f: [colour(f, 5, y) for y in (50, 150, 250)] == ["green", "blue",
                                                                        "green"],
                what="rows 0 to 2 in their colours")
            frame = await watch.settled_frame()
            self.assertEqual(compare_with_reference(frame, "toolkit/app_virtual_list_rows"), "")
        self.run_async(scenario())

    def test_a_cycle_view_of_items_without_a_height_moves_to_and_selects_the_next(self):
        async def scenario():
            watch = await self.launched(CYCLE_SCRIPT, CYCLE_VIEW)
            await watch.log("> ready")
            await watch.log(r"> selected 1\r\n")
            await watch.frame_where(lambda f: colour(f, 150, 150) == "green",
                                    what="the second item in place")
        self.run_async(scenario())

    def test_a_text_without_font_family_draws_in_the_default_face(self):
        async def scenario():
            watch = await self.launched(TEXT_SCRIPT, TEXT_VIEW)
            await watch.log("> ready")
            frame = await watch.frame_where(
                lambda f: any(pixel(f, x, 90)[0] > 200 for x in range(20, 200)),
                what="the text with the default face")
            frame = await watch.settled_frame()
            # Both lines are the same pixels, 100 rows apart.
            def row_pixels(top):
                return [pixel(frame, x, y) for y in range(top, top + 40) for x in range(300)]
            self.assertEqual(row_pixels(65), row_pixels(165))
            self.assertEqual(compare_with_reference(frame, "toolkit/app_default_face"), "")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""The "jpeg" module of a JavaScript app on the real binary: real JPEG files made by libjpeg's
cjpeg, decoded by the app into the toolkit's RGB565 texture files, and the pixels checked
against libjpeg's own decoding (djpeg)."""
import glob
import os
import struct
import subprocess
import tempfile
import unittest

import test_jsapp
from test_jsapp import app_bundle

WIDTH, HEIGHT = 48, 32
# The chunked decode's image: hundreds of steps, so other messages of the app come between them.
BIG_WIDTH, BIG_HEIGHT = 256, 192
# Four flat quadrants, so both decoders agree closely away from the edges.
QUADRANTS = [(220, 40, 40), (40, 200, 60), (30, 60, 210), (240, 240, 240)]

APP = b"""var jpeg = require("jpeg"), fs = require("fs");
function attempt(label, f) { try { f(); console.log(label + " ok"); }
  catch (e) { console.log(label + " " + e.name + ": " + e.message); } }
attempt("sync", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "photo.txi"); });
attempt("again", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "photo.txi"); });
attempt("badoption", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "x.txi", {delete: 1}); });
attempt("progressive", function () {
  jpeg.decodeSync("/mnt/assets/prog.jpg", "photo.txi", {overwrite: true}); });
attempt("escape", function () { jpeg.decodeSync("../../../apps/x.jpg", "y.txi"); });
attempt("escapeout", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "../../../y.txi"); });
attempt("system", function () {
  jpeg.decodeSync("/mnt/assets/photo.jpg", "/system/approot/y.txi", {overwrite: true}); });
attempt("assets", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "/mnt/assets/y.txi"); });
attempt("numbers", function () { jpeg.decodeSync("/mnt/assets/photo.jpg", "n.txi", 5); });
console.log("kept " + fs.statSync("photo.txi").size);
fs.writeFileSync("in.jpg", fs.readFileSync("/mnt/assets/big.jpg"));
var between = false;
jpeg.decode("in.jpg", "async.txi", {delete: true, overwrite: true}).then(function () {
  console.log("async done " + fs.existsSync("in.jpg") + " " + between);
}, function (e) { console.log("async failed " + e.message); });
// A promise job queued after the decode began runs while the decode is still in its steps.
Promise.resolve().then(function () { between = true; });
jpeg.decode("/mnt/assets/prog.jpg", "p.txi").then(function () { console.log("prog decoded"); },
  function (e) { console.log("prog " + e.message); });
jpeg.decode("/mnt/assets/photo.jpg", "photo.txi").then(function () { console.log("no"); },
  function (e) { console.log("exists " + e.message); });
"""

OLD_APP = b"""var jpeg = require("jpeg");
console.log("decode " + typeof jpeg.decode);
console.log("old " + jpeg.decodeSync("/mnt/assets/prog.jpg", "p.txi"));
"""


def write_ppm(path, width, height):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for y in range(height):
            for x in range(width):
                f.write(bytes(QUADRANTS[(y >= height // 2) * 2 + (x >= width // 2)]))


def make_jpegs(folder):
    """The JPEG files by name, and djpeg's RGB decoding of each baseline one."""
    files, references = {}, {}
    for name, size, options in (("photo.jpg", (WIDTH, HEIGHT), ["-baseline"]),
                                ("prog.jpg", (WIDTH, HEIGHT), ["-progressive"]),
                                ("big.jpg", (BIG_WIDTH, BIG_HEIGHT), ["-baseline"])):
        ppm = os.path.join(folder, name + ".ppm")
        write_ppm(ppm, *size)
        path = os.path.join(folder, name)
        subprocess.run(["cjpeg", "-quality", "95", *options, "-outfile", path, ppm], check=True)
        with open(path, "rb") as f:
            files[name] = f.read()
        if "-baseline" in options:
            decoded = subprocess.run(["djpeg", "-pnm", path], check=True,
                                     stdout=subprocess.PIPE).stdout
            references[name] = decoded[-size[0] * size[1] * 3:]
    return files, references


def read_txi(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size_version, size = struct.unpack_from("<III", data, 0)
    fmt, width, height = struct.unpack_from("<I", data, 16)[0], *struct.unpack_from("<II", data, 24)
    header = size_version & 0xFFFF
    return magic, fmt, width, height, data[header:header + size], size // height


class JsAppJpeg(test_jsapp.JsAppHarness):
    def data_file(self, s, name):
        found = glob.glob(os.path.join(s.sim.folder, "**", "private", "data", name),
                          recursive=True)
        self.assertEqual(len(found), 1, found)
        return found[0]

    def test_a_real_jpeg_becomes_a_texture_and_failures_keep_the_old_file(self):
        with tempfile.TemporaryDirectory() as folder:
            jpegs, references = make_jpegs(folder)
        files = {"app/index.js": APP, **jpegs}

        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(files, extra={"apiVersion": "6.0.0"}))
            self.wait(s, b"> sync ok\r\n")
            self.wait(s, b"> again Error: Failed to decode: photo.txi, overwrite option false "
                         b"and file exists\r\n")
            self.wait(s, b"> badoption Error: delete option needs to be true or false\r\n")
            self.wait(s, b"> progressive Error: Couldn't decode /mnt/assets/prog.jpg\r\n")
            self.wait(s, b"> escape Error: Couldn't decode ../../../apps/x.jpg\r\n")
            for label, path in ((b"escapeout", b"../../../y.txi"),
                                (b"system", b"/system/approot/y.txi")):
                self.wait(s, b"> %s Error: Failed to decode: %s, destination is not a file of "
                             b"the app\r\n" % (label, path))
            self.assertFalse(glob.glob(os.path.join(s.sim.folder, "**", "y.txi*"),
                                       recursive=True))
            self.wait(s, b"> assets Error: Failed to decode: /mnt/assets/y.txi, destination is "
                         b"not a file of the app\r\n")
            self.wait(s, b"> numbers ok\r\n")
            expected_size = 40 + WIDTH * HEIGHT * 2
            self.wait(s, b"> kept %d\r\n" % expected_size)
            self.wait(s, b"> exists Failed to decode: photo.txi, overwrite option false and "
                         b"file exists\r\n")
            self.wait(s, b"> prog Internal Error: Couldn't decode /mnt/assets/prog.jpg. pjpeg "
                         b"bad status.\r\n")
            self.wait(s, b"> async done false true\r\n")

            for name, source, size in (("photo.txi", "photo.jpg", (WIDTH, HEIGHT)),
                                       ("async.txi", "big.jpg", (BIG_WIDTH, BIG_HEIGHT))):
                magic, fmt, width, height, pixels, stride = read_txi(self.data_file(s, name))
                self.assertEqual((magic, fmt, width, height), (0x0A697874, 0x01100565, *size))
                reference, worst = references[source], 0
                for y in range(height):
                    for x in range(width):
                        value = struct.unpack_from("<H", pixels, y * stride + x * 2)[0]
                        got = ((value >> 11) * 255 // 31, ((value >> 5) & 63) * 255 // 63,
                               (value & 31) * 255 // 31)
                        at = (y * width + x) * 3
                        want = reference[at:at + 3]
                        edge = abs(x - width // 2) < 3 or abs(y - height // 2) < 3
                        if not edge:
                            worst = max(worst, *(abs(a - b) for a, b in zip(got, want)))
                self.assertLessEqual(worst, 24, name)
            # No temporary file is left beside the results, and a failed decode left nothing.
            data = os.path.dirname(self.data_file(s, "photo.txi"))
            self.assertEqual(sorted(n for n in os.listdir(data) if n.endswith(".txi")),
                             ["async.txi", "n.txi", "photo.txi"])
            self.assertFalse([n for n in os.listdir(data) if "decoding" in n])
        self.run_async(scenario())

    def test_older_apps_decode_only_at_once_and_fail_silently(self):
        with tempfile.TemporaryDirectory() as folder:
            jpegs, _ = make_jpegs(folder)

        async def scenario():
            s = await self.session()
            await self.install_and_launch(s, app_bundle(
                {"app/index.js": OLD_APP, "prog.jpg": jpegs["prog.jpg"]},
                extra={"apiVersion": "2.0.0"}))
            self.wait(s, b"> decode undefined\r\n")
            self.wait(s, b"> old undefined\r\n")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

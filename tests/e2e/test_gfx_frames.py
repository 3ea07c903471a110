"""What the 2-D engine draws, on the real program's frames: a texture image shown from the
console, the console's test windows stacked, reordered and moved, and the particles of the goal
celebration's fireworks. Frames are compared with reference images under tests/ref_images/gfx/."""
import asyncio
import os
import re
import struct
import unittest

from switcher_support import SwitcherCase, compare_with_reference, near, pixel

PASS = "*hdr,result|*dat,PASS"
RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)
# The goal's icon, value and unit in the middle of the celebration (x0, y0, x1, y1).
GOAL_DISPLAY = (80, 55, 220, 235)


def fail(code):
    return "*hdr,result,error_code|*dat,FAIL,%d" % code


def texture(width, height, code, pixels):
    """A texture image file: the 40-byte header (data offset, format code, size, data size) and
    the rows."""
    header = bytearray(40)
    struct.pack_into("<iI", header, 12, 40, code)
    struct.pack_into("<III", header, 24, width, height, len(pixels))
    return bytes(header) + pixels


def test_picture():
    """Red rising to the right, green rising downwards, blue at half, and a white square, as
    RGBA bytes (format code 0x01208888)."""
    rows = bytearray()
    for y in range(300):
        for x in range(300):
            if 100 <= x < 160 and 200 <= y < 260:
                rows += b"\xff\xff\xff\xff"
            else:
                rows += bytes((x * 255 // 299, y * 255 // 299, 128, 255))
    return texture(300, 300, 0x01208888, bytes(rows))


def saturated_outside_goal(frame):
    """How many strongly coloured pixels lie outside the goal display."""
    count = 0
    x0, y0, x1, y1 = GOAL_DISPLAY
    for y in range(0, 300, 2):
        for x in range(0, 300, 2):
            if x0 <= x < x1 and y0 <= y < y1:
                continue
            at = (y * 300 + x) * 4
            r, g, b = frame[at], frame[at + 1], frame[at + 2]
            if max(r, g, b) > 90 and max(r, g, b) - min(r, g, b) > 60:
                count += 1
    return count


def window_rows(listing):
    """The window records of a wmls listing: [handle, name, x, y, w, h, parent]."""
    return [line.split("|*dat,")[1].split(",") for line in listing.splitlines()
            if line.startswith("*hdr,handle,")]


class EngineFrames(SwitcherCase):
    async def frame_after(self, watch, start, predicate, what, timeout=60.0):
        """The first frame from the start-th on that satisfies the predicate."""
        seen = start
        deadline = asyncio.get_running_loop().time() + timeout
        while asyncio.get_running_loop().time() < deadline:
            while seen < len(watch.frames):
                if predicate(watch.frames[seen][1]):
                    return watch.frames[seen][1]
                seen += 1
            await asyncio.sleep(0.05)
        self.fail("no frame with %s in %d frames in %.0f s; %s" % (
            what, len(watch.frames) - start, timeout, watch.report(predicate)))

    def expect(self, watch, line, *wanted):
        out = watch.console(line)
        for text in wanted:
            self.assertIn(text, out, "%s answered: %s" % (line, out))
        return out

    def test_show_reads_its_texture_file_and_answers_each_failure(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            cache = os.path.join(watch.folder, "cache")
            os.makedirs(cache, exist_ok=True)
            files = {"short.txi": b"\x00" * 39,
                     "odd.txi": texture(4, 4, 0x00123456, b"\x00" * 64),
                     "picture.txi": test_picture()}
            for name, data in files.items():
                with open(os.path.join(cache, name), "wb") as out:
                    out.write(data)
            self.expect(watch, "gfx show /system/cache/none.txi", "Failed to open file", fail(2))
            self.expect(watch, "gfx show /system/cache/short.txi", "Failed to read file", fail(3))
            self.expect(watch, "gfx show /system/cache/odd.txi",
                        "  Unsupported source format %d" % 0x00123456, fail(4))
            # The system app is stopped so that nothing draws over the image; the program and
            # its console go on, and the console starts the system app again.
            start = len(watch.frames)
            self.expect(watch, "gfx show /system/cache/picture.txi", PASS)
            await self.frame_after(
                watch, start, lambda frame: near(pixel(frame, 130, 230), (255, 255, 255)) and
                near(pixel(frame, 290, 10), (247, 8, 128)), "the picture")
            self.assertIsNone(watch.sim.process.poll())
            self.expect(watch, "gfx launchsys", PASS)
            self.expect(watch, "hrm g.hrm", PASS)
        self.run_async(scenario())

    def test_test_windows_stack_reorder_and_move_on_the_frames(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            # A black window over the whole screen, then a red and a green one; each is put on
            # top (the back of the on-top windows, behind the system app's) and raised to the
            # front of them.
            for line in ("gfx wmnew 0 0 300 300 0x000000", "gfx wmnew 20 30 100 50 0xFF0000",
                         "gfx wmnew 60 50 100 50 0x00FF00"):
                self.expect(watch, line, PASS)
            rows = window_rows(self.expect(watch, "gfx wmls 1", "iteration_order|*dat,visual"))
            desktop = [r for r in rows if r[1] == "Desktop"]
            self.assertEqual(desktop[0][2:], ["0", "0", "300", "300", "0x0"], rows)
            tests = [r for r in rows if "Test Window".startswith(r[1])]
            self.assertEqual([r[2:] for r in tests],
                             [["0", "0", "300", "300", desktop[0][0]],
                              ["20", "30", "100", "50", desktop[0][0]],
                              ["60", "50", "100", "50", desktop[0][0]]], rows)
            back, red, green = (int(r[0], 16) for r in tests)
            system = [int(r[0], 16) for r in rows if r not in tests and r not in desktop]

            def visual_order():
                listed = window_rows(watch.console("gfx wmls 1"))
                return [int(r[0], 16) for r in listed if r[1] != "Desktop"]

            for window in (back, red, green):
                self.expect(watch, "gfx wmontop %d 1" % window, PASS)
                self.expect(watch, "gfx wmmvup %d" % window, PASS)
            self.assertEqual(visual_order(), system + [back, red, green])
            await self.frame_after(watch, 0, lambda f: near(pixel(f, 30, 40), RED) and
                                   near(pixel(f, 100, 70), GREEN) and
                                   near(pixel(f, 250, 250), BLACK), "green over red over black")
            # To the back of the on-top windows: behind the system app's window.
            start = len(watch.frames)
            self.expect(watch, "gfx wmmvdn %d" % green, PASS)
            self.assertEqual(visual_order()[0], green)
            await self.frame_after(watch, start, lambda f: near(pixel(f, 100, 70), RED) and
                                   near(pixel(f, 140, 90), BLACK), "the green window gone")
            start = len(watch.frames)
            self.expect(watch, "gfx wmmvup %d" % green, PASS)
            self.assertEqual(visual_order()[-1], green)
            await self.frame_after(watch, start, lambda f: near(pixel(f, 100, 70), GREEN),
                                   "the green window back in front")
            # Moved: its old place shows the black window, its new one the red window.
            start = len(watch.frames)
            self.expect(watch, "gfx wmmv %d 150 200" % red, PASS)
            frame = await self.frame_after(
                watch, start, lambda f: near(pixel(f, 30, 40), BLACK) and
                near(pixel(f, 200, 220), RED), "the moved window")
            self.assertEqual(compare_with_reference(frame, "gfx/moved_window"), "")
        self.run_async(scenario())

    def test_the_goal_celebrations_fireworks_draw_their_particles(self):
        async def scenario():
            watch = self.start()
            await watch.open()
            await watch.settled_frame()
            # The celebration view is picked at random: goals are met until the fireworks come.
            def views(kind="\\w+"):
                return len(re.findall(r"popup_celebrate_%s\.gui" % kind, watch.output()))
            for attempt in range(12):
                loaded, fireworks = views(), views("fireworks")
                gone = watch.output().count('Discarding popup "Goals"')
                for line in ("track s.step 0", "goals act 0", "track s.step 20000"):
                    self.expect(watch, line, PASS)
                await watch.until(lambda: views() > loaded, timeout=60, what="a celebration")
                if views("fireworks") > fireworks:
                    break
                await watch.until(lambda: watch.output().count('Discarding popup "Goals"') > gone,
                                  timeout=60, what="the rainbow's end")
            else:
                self.fail("twelve celebrations without fireworks")
            # Frames from the fireworks view on: before it the rainbow's bars are coloured too.
            start = len(watch.frames)
            best = 0

            def lit(frame):
                nonlocal best
                best = max(best, saturated_outside_goal(frame))
                return best >= 150
            await self.frame_after(watch, start, lit, "fireworks particles")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

"""Windows that move on the real program: the clock face's window follows its page while a
sideways drag over the switcher holds it, and the clock face's views are drawn where the window
is."""
import asyncio
import unittest

from switcher_support import Watch, app_bundle, near, pixel

CLOCK_UUID = "c10c0000-1111-4222-8333-444455556666"
MAGENTA = (192, 0, 192)
WHITE = (255, 255, 255)


def install_popup_gone(output):
    """Whether every update popup shown has gone, and the face in front has the focus again."""
    if output.count('Popup "FWUP" inserted') > output.count('Discarding popup "FWUP"'):
        return False
    inactive = output.rfind("App focus changed to inactive")
    return inactive < 0 or output.rfind("App focus changed to active") > inactive


class ClockFaceWindow(unittest.TestCase):
    def setUp(self):
        self.watch = Watch()

    def tearDown(self):
        self.watch.stop()
        self.assertNotIn(b"runtime error", self.watch.sim.stderr())

    def test_a_held_sideways_drag_moves_the_clock_faces_drawing_with_its_window(self):
        async def scenario():
            watch = self.watch
            try:
                await watch.open(bridge=True)
                await watch.log(r"No launchable clock!")
                # The sideloaded face: a magenta dial with a white square from 100 to 200.
                await watch.install(app_bundle(CLOCK_UUID, "Dial", app_type="clockface",
                                               view_fill="#C000C0"))
                await watch.frame_where(lambda f: near(pixel(f, 20, 20), MAGENTA) and
                                        near(pixel(f, 60, 150), MAGENTA) and
                                        near(pixel(f, 150, 150), WHITE), what="the clock face")
                # A clock face's install brings the update popup up; on a loaded machine it may
                # still show over the face, and take the touches, for a few seconds.
                await watch.until(lambda: install_popup_gone(watch.output()),
                                  what="the install's popup gone")
                await watch.settled_frame()
                # The finger goes 100 pixels to the left and stays down: the clock's page, and
                # the clock's window with it, follow it to the left. The press and its first move
                # go together: half a second between them, as a loaded machine can make it, is a
                # long press and no drag.
                await watch.touches(("down", 250, 150), ("move", 250 - 100 // 6, 150))
                for step in range(2, 7):
                    await asyncio.sleep(0.03)
                    await watch.touch("move", 250 - 100 * step // 6, 150)
                await watch.frame_where(lambda f: near(pixel(f, 60, 150), WHITE) and
                                        not near(pixel(f, 195, 150), WHITE),
                                        what="the square moved left with the window")
                await watch.touch("up", 150, 150)
                # Let go short of the next page, the page and the square go back in place.
                await watch.frame_where(lambda f: near(pixel(f, 150, 150), WHITE) and
                                        near(pixel(f, 60, 150), MAGENTA),
                                        what="the square back in the middle")
            finally:
                await watch.close()
        asyncio.run(asyncio.wait_for(scenario(), 120))


if __name__ == "__main__":
    unittest.main()

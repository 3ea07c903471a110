"""App names in the switcher's grid in the scripts wearers install them in, on the real binary
with the build's fonts: real bundles installed over a bridge host of our own, the grid's frame
from the control channel compared with a reference image."""
import unittest

from switcher_support import SwitcherCase, app_bundle, compare_with_reference, near, pixel

APPS = [  # (uuid, name, icon colour), in grid order
    ("a1000000-0000-4000-8000-0000000000c1", "天気", (230, 40, 40)),
    ("a2000000-0000-4000-8000-0000000000c2", "날씨", (40, 210, 60)),
    ("a3000000-0000-4000-8000-0000000000c3", "Погода", (40, 80, 235)),
    ("a4000000-0000-4000-8000-0000000000c4", "Météo", (230, 200, 40)),
]
ICON_CENTRES = [(84, 74), (216, 74), (84, 204), (216, 204)]
# The small clock's time changes from minute to minute: left out of the comparison.
CLOCK_AREA = (0, 0, 300, 30)


class AppNames(SwitcherCase):
    def test_names_in_cjk_hangul_cyrillic_and_latin_are_drawn_under_their_icons(self):
        async def scenario():
            watch = self.start()
            await watch.open(bridge=True)
            for uuid, name, colour in APPS:
                await watch.install(app_bundle(uuid, name, icon_rgb=colour))
            await watch.swipe(250, 150, 110, 150)
            await watch.frame_where(
                lambda f: all(near(pixel(f, *at), app[2]) for at, app in zip(ICON_CENTRES, APPS)),
                what="the grid page with the four apps")
            frame = await watch.settled_frame()
            self.assertEqual(compare_with_reference(frame, "switcher/grid_names_in_scripts",
                                                    masks=[CLOCK_AREA]), "")
        self.run_async(scenario())


if __name__ == "__main__":
    unittest.main()

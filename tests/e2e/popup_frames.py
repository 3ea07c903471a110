"""Frames of the simulator's screen compared with a popup reference image within a tolerance."""
import os

from png_images import read_png, write_png

WIDTH = HEIGHT = 300
REF_IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ref_images", "popups")


class PixelProbe:
    """A frame that notes the pixels read from it. A wait on frames that ran out runs its
    condition once more over the last frame through a probe, to say what the frame held at the
    points the test looked at."""

    def __init__(self, frame):
        self.frame = frame
        self.read = []

    def __len__(self):
        return len(self.frame)

    def __iter__(self):
        return iter(self.frame)

    def __bytes__(self):
        return bytes(self.frame)

    def __getitem__(self, key):
        if isinstance(key, int) and self.frame:
            at = (key % len(self.frame)) // 4
            point = (at % WIDTH, at // WIDTH)
            if point not in self.read:
                self.read.append(point)
        return self.frame[key]

    def describe(self, limit=12):
        """The pixels read, as "(x,y)=(r,g,b)"; the centre when the condition read none."""
        points = self.read or [(WIDTH // 2, HEIGHT // 2)]
        texts = ["(%d,%d)=%s" % (x, y, tuple(self.frame[(y * WIDTH + x) * 4:
                                                         (y * WIDTH + x) * 4 + 3]))
                 for x, y in points[:limit]]
        if len(points) > limit:
            texts.append("... %d pixels read in all" % len(points))
        return ", ".join(texts)


def describe_frame(predicate, frame):
    """What the frame holds where the predicate (of one frame) looks."""
    if frame is None:
        return "no frame came"
    probe = PixelProbe(frame)
    try:
        predicate(probe)
    except Exception:  # noqa: BLE001 (a condition that wants the bytes themselves)
        pass
    return "the last frame has " + probe.describe()


def differing_pixels(frame, reference, tolerance=24, ignore=()):
    """Pixels whose colour differs by more than the tolerance in any channel, outside the
    ignored boxes (x0, y0, x1, y1)."""
    count = 0
    for i in range(0, min(len(frame), len(reference)), 4):
        x, y = (i // 4) % WIDTH, (i // 4) // WIDTH
        if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in ignore):
            continue
        if any(abs(frame[i + c] - reference[i + c]) > tolerance for c in range(3)):
            count += 1
    return count


def reference_path(name):
    return os.path.join(REF_IMAGES, name + ".png")


def matches_reference(frame, name, max_differing=300, ignore=()):
    """(whether the frame matches tests/ref_images/popups/<name>.png, the differing count)."""
    _, _, reference = read_png(reference_path(name))
    count = differing_pixels(frame, reference, ignore=ignore)
    return count <= max_differing, count


def compare_with_reference(case, frame, name, max_differing=300, ignore=()):
    """Compares the frame with tests/ref_images/popups/<name>.png. Without the reference the frame
    is written there (OV_UPDATE_REF_IMAGES=1) or the test fails; a failing frame is kept beside the
    test's temporary files for review."""
    path = os.path.join(REF_IMAGES, name + ".png")
    if not os.path.exists(path):
        if os.environ.get("OV_UPDATE_REF_IMAGES") == "1":
            os.makedirs(REF_IMAGES, exist_ok=True)
            write_png(path, frame)
            return
        case.fail("no reference image %s" % path)
    width, height, reference = read_png(path)
    case.assertEqual((width, height), (WIDTH, HEIGHT))
    count = differing_pixels(frame, reference, ignore=ignore)
    if count > max_differing:
        failed = os.path.join(os.environ.get("TMPDIR", "/tmp"), "ovsim-" + name + "-actual.png")
        write_png(failed, frame)
        case.fail("%s: %d pixels differ from the reference (actual frame in %s)" %
                  (name, count, failed))

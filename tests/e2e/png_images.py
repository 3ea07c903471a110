"""Frames of the simulator as PNG files: written and read with zlib alone, and compared with a
stated tolerance."""
import os
import struct
import tempfile
import zlib

WIDTH = HEIGHT = 300


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def frame_to_rgba(frame):
    """The control channel's frames are RGBA rows, top first, as PNG stores them."""
    return bytes(frame)


def png_bytes(width, height, rgba):
    """A PNG file of the RGBA rows (width * 4 bytes per row, top first)."""
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            _chunk(b"IDAT", zlib.compress(rows, 9)) + _chunk(b"IEND", b""))


def write_png(path, rgba, width=WIDTH, height=HEIGHT):
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, rgba))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """(width, height, RGBA bytes) of an 8-bit RGBA or RGB PNG, any row filter."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width, height, channels = 8, b"", 0, 0, 4
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "only 8-bit RGB or RGBA images"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride, out, prev = width * channels, bytearray(), bytearray(width * channels)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 0xFF
        out += line
        prev = line
    if channels == 3:
        out = b"".join(out[i:i + 3] + b"\xff" for i in range(0, len(out), 3))
    return width, height, bytes(out)


def differing_share(rgba, reference, box=(0, 0, WIDTH, HEIGHT), level=48):
    """The share of pixels in the box whose channels differ by more than the level."""
    x0, y0, x1, y1 = box
    count = total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            at = (y * WIDTH + x) * 4
            total += 1
            if any(abs(rgba[at + k] - reference[at + k]) > level for k in range(3)):
                count += 1
    return count / total


def reference_path(name):
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "ref_images", "popups", name + ".png")


def updating_references():
    return os.environ.get("OV_UPDATE_REFERENCES") == "1"


_references = {}


def matches_reference(frame, name, box=(0, 0, WIDTH, HEIGHT), tolerance=0.01):
    """Whether the frame is within the tolerance of the reference (for waiting on a screen)."""
    if name not in _references:
        _references[name] = read_png(reference_path(name))
    width, height, reference = _references[name]
    return (width, height) == (WIDTH, HEIGHT) and \
        differing_share(frame_to_rgba(frame), reference, box) <= tolerance


def check_reference(case, frame, name, box=(0, 0, WIDTH, HEIGHT), tolerance=0.01):
    """Compares the frame with tests/ref_images/popups/<name>.png. With OV_UPDATE_REFERENCES=1 the
    reference is written instead (a changed reference image is a reviewed change)."""
    path = reference_path(name)
    rgba = frame_to_rgba(frame)
    if updating_references():
        write_png(path, rgba)
        return
    width, height, reference = read_png(path)
    case.assertEqual((width, height), (WIDTH, HEIGHT))
    share = differing_share(rgba, reference, box)
    if share > tolerance:
        write_png(os.path.join(tempfile.gettempdir(), "ovsim-" + name + "-actual.png"), rgba)
    case.assertLessEqual(share, tolerance, "%s differs from its reference in %.1f%% of pixels"
                         % (name, share * 100))

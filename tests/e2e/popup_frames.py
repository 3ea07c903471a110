"""Frames of the simulator's screen as PNG files: written with zlib, read back with every PNG row
filter, and compared with a reference image within a tolerance."""
import os
import struct
import zlib

WIDTH = HEIGHT = 300
REF_IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ref_images", "popups")


def write_png(path, frame, width=WIDTH, height=HEIGHT):
    stride = width * 4
    raw = b"".join(b"\0" + frame[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    """(width, height, RGBA bytes) of an 8-bit RGBA or RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB or RGBA only"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(row))
        previous = row
    pixels = b"".join(rows)
    if channels == 3:
        pixels = b"".join(pixels[i:i + 3] + b"\xff" for i in range(0, len(pixels), 3))
    return width, height, pixels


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

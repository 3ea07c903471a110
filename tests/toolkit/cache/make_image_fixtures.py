#!/usr/bin/env python3
"""Writes the image files the asset-cache tests read: PNG files of each colour type (written
here with zlib), JPEG files made by libjpeg's cjpeg with several samplings, a restart interval
and the progressive mode, and djpeg's decoding of each JPEG as a reference.

python3 make_image_fixtures.py <output folder> <cjpeg> <djpeg>
"""
import os
import struct
import subprocess
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(path, width, height, colour, depth, rows, palette=None, trns=None, interlace=0):
    """rows: the raw scan lines (bytes, without filter bytes)."""
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    if interlace:
        raw = adam7(width, height, colour, depth, rows)
    else:
        raw = b"".join(b"\x00" + r for r in rows)
    data = zlib.compress(raw)
    # Two data chunks, so a reader must join them.
    out += chunk(b"IDAT", data[: len(data) // 2]) + chunk(b"IDAT", data[len(data) // 2:]) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def adam7(width, height, colour, depth, rows):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    size = channels * depth // 8
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            line = b"".join(rows[y][x * size:(x + 1) * size] for x in range(x0, width, dx))
            if line:
                raw += b"\x00" + line
    return raw


def ppm(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(bytes(c for y in range(height) for x in range(width) for c in pixel(x, y)))


def pgm(path, width, height, value):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height))
        f.write(bytes(value(x, y) for y in range(height) for x in range(width)))


def main():
    out, cjpeg, djpeg = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    j = lambda name: os.path.join(out, name)

    # PNG: a 5 x 3 RGB image with known pixels.
    rows = [b"".join(bytes([x * 50, y * 100, 200]) for x in range(5)) for y in range(3)]
    png(j("rgb.png"), 5, 3, 2, 8, rows)
    png(j("rgb16.png"), 2, 1, 2, 16, [bytes([0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0x01])])
    png(j("palette.png"), 3, 1, 3, 8, [bytes([0, 1, 2])], palette=[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
        trns=bytes([255, 128]))
    png(j("grey.png"), 4, 2, 0, 8, [bytes([0, 64, 128, 255]), bytes([1, 2, 3, 4])])
    png(j("grey1.png"), 8, 1, 0, 1, [bytes([0b10100000])])
    png(j("grey_alpha.png"), 2, 1, 4, 8, [bytes([200, 255, 200, 0])])
    irows = [b"".join(bytes([x * 20, y * 20, (x + y) * 10, 255]) for x in range(9)) for y in range(9)]
    png(j("interlaced.png"), 9, 9, 6, 8, irows, interlace=1)
    # 9-patch: marks at columns 2..3 of the first row and rows 2..3 of the first column.
    def nine(marks):
        rows = []
        for y in range(6):
            line = b""
            for x in range(6):
                mark = marks and ((y == 0 and 2 <= x <= 3) or (x == 0 and 2 <= y <= 3))
                line += bytes([0, 0, 0, 255]) if mark else bytes([255, 255, 255, 0])
            rows.append(line)
        return rows
    png(j("button.9.png"), 6, 6, 6, 8, nine(True))
    png(j("plain.9.png"), 6, 6, 6, 8, nine(False))
    # A PNG whose texture file beside it is taken instead.
    png(j("textured.png"), 2, 2, 2, 8, [bytes(6), bytes(6)])
    header = struct.pack("<IHHIIIIIIII", 0x0A697874, 40, 0x2000, 16, 0, 0x01100565, 0, 3, 2, 16, 0xDEADBEEF)
    with open(j("textured.png.txi"), "wb") as f:
        f.write(header + bytes(range(16)))
    with open(j("skipped.txi"), "wb") as f:
        f.write(struct.pack("<IHHIIIIIIII", 0x0A697874, 40, 0x2000, 8, 64, 0x00080008, 0, 5, 1, 8, 0xDEADBEEF)
                + b"\xEE" * 24 + bytes(range(1, 9)))
    with open(j("badversion.txi"), "wb") as f:
        f.write(struct.pack("<IHHIIIIIIII", 0x0A697874, 40, 0x2001, 8, 0, 0x00080008, 0, 5, 1, 8, 0xDEADBEEF)
                + bytes(8))
    with open(j("picture.bmp"), "wb") as f:
        f.write(b"BM" + bytes(60))
    with open(j("notes.txt"), "wb") as f:
        f.write("Texte en fran\u00e7ais\n".encode())
    with open(j("blob.ttf"), "wb") as f:
        f.write(bytes((i * 7) & 0xFF for i in range(45000)))

    # JPEG sources and their encodings.
    ppm(j("white.ppm"), 16, 16, lambda x, y: (255, 255, 255))
    pgm(j("grey.pgm"), 8, 8, lambda x, y: 128)
    ppm(j("gradient.ppm"), 17, 9, lambda x, y: (x * 15, y * 28, 255 - x * 10))
    ppm(j("photo.ppm"), 40, 24, lambda x, y: ((x * 37 + y * 11) % 256, (x * x + y * 5) % 256, (y * 23 + 90) % 256))
    runs = [
        ("white.jpg", "white.ppm", ["-quality", "90", "-sample", "1x1"]),
        ("grey.jpg", "grey.pgm", ["-grayscale", "-quality", "90"]),
        ("gradient_420.jpg", "gradient.ppm", ["-quality", "95", "-sample", "2x2"]),
        ("photo_444.jpg", "photo.ppm", ["-quality", "95", "-sample", "1x1"]),
        ("photo_422.jpg", "photo.ppm", ["-quality", "95", "-sample", "2x1"]),
        ("photo_440.jpg", "photo.ppm", ["-quality", "95", "-sample", "1x2"]),
        ("photo_420.jpg", "photo.ppm", ["-quality", "95", "-sample", "2x2"]),
        ("photo_restart.jpg", "photo.ppm", ["-quality", "90", "-sample", "2x2", "-restart", "1B"]),
        ("photo_optimized.jpg", "photo.ppm", ["-quality", "75", "-optimize"]),
        ("photo_progressive.jpg", "photo.ppm", ["-quality", "90", "-progressive"]),
    ]
    for target, source, options in runs:
        subprocess.run([cjpeg] + options + ["-outfile", j(target), j(source)], check=True)
        if "progressive" not in target:
            subprocess.run([djpeg, "-nosmooth", "-ppm", "-outfile", j(target + ".ppm"), j(target)], check=True)
    data = open(j("photo_420.jpg"), "rb").read()
    with open(j("photo_truncated.jpg"), "wb") as f:
        f.write(data[: len(data) * 2 // 3])
    with open(j("stamp"), "w") as f:
        f.write("done\n")


if __name__ == "__main__":
    main()

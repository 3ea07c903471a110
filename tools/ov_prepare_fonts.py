#!/usr/bin/env python3
"""Prepares the watch's font files from Debian's free fonts.

The font table of the system names 41 files under Resources/fonts/ and looks faces up by their
PostScript name and family name, their OS/2 weight and width class and their italic bit. This
tool takes the Debian fonts below, cuts each to the characters the watch shows (keeping the
TrueType kerning table, which is the only kerning the font engine reads), gives it the names and
classes its row asks for, and writes it under the output folder.

The CJK faces stand for every alias of the Chinese, Japanese and Korean locales and are the
fall-back face of all the others, so they carry Latin, Greek and Cyrillic too, and the common
characters of the three scripts (app names come in any of them), besides the texts of every
locale. The commonest sets of the national encodings choose them: GB 2312 level 1, JIS X 0208
level 1 and the Hangul syllables of KS X 1001. That keeps a face's index and character map,
which the font engine holds in its 271 KiB pool, near 100 KiB.

python3 tools/ov_prepare_fonts.py <language source folder> <output folder>
"""
import io
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
OPEN_SANS = "/usr/share/fonts/truetype/open-sans/"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"

# Latin, Greek and Cyrillic with their punctuation, currency, arrows and common symbols.
LATIN = [(0x20, 0x24F), (0x2B0, 0x36F), (0x370, 0x3FF), (0x400, 0x52F), (0x1E00, 0x1EFF),
         (0x2000, 0x206F), (0x2070, 0x209F), (0x20A0, 0x20CF), (0x2100, 0x218F),
         (0x2190, 0x21FF), (0x2200, 0x22FF), (0x2500, 0x25FF), (0x2600, 0x26FF),
         (0xFB00, 0xFB06), (0xFFFD, 0xFFFD)]
# Latin, Greek and Cyrillic, kana, CJK punctuation and full-width forms; the common ideographs
# and syllables and the texts of every locale are added below.
CJK_RANGES = [(0x20, 0x7E), (0xA0, 0x24F), (0x370, 0x3FF), (0x400, 0x4FF), (0x2010, 0x2027),
              (0x2030, 0x203A), (0x20AC, 0x20AC), (0x2122, 0x2122), (0x3000, 0x30FF),
              (0x3130, 0x318F), (0x31F0, 0x31FF), (0xFE30, 0xFE6F), (0xFF00, 0xFFEF)]
# (codec, lead byte range, trail byte range) of the common sets of the national encodings.
CJK_COMMON = [("gb2312", (0xB0, 0xD7), (0xA1, 0xFE)), ("euc_jp", (0xB0, 0xCF), (0xA1, 0xFE)),
              ("euc_kr", (0xB0, 0xC8), (0xA1, 0xFE))]
# A sentence per script, so layout can be shown and tested without the full character sets.
CJK_SAMPLES = "今日は良い天気です。明日も晴れるでしょう。" \
              "我们今天去公园散步，天气很好。" \
              "我們今天去公園散步，天氣很好。" \
              "오늘은날씨가좋습니다내일도맑겠습니다"
EMOJI_RANGES = [(0x1F600, 0x1F60F), (0x2764, 0x2764), (0x1F44D, 0x1F44D), (0x2B50, 0x2B50)]

# file name: (source, family, PostScript name, weight class, width class, italic)
FONTS = {
    "AkzidenzGroteskBE-Ex": (DEJAVU + "DejaVuSans-Bold.ttf", "AkzidenzGroteskBE", 700, 7, False),
    "Barlow-Bold": (DEJAVU + "DejaVuSansCondensed-Bold.ttf", "Barlow", 700, 5, False),
    "Barlow-Medium": (DEJAVU + "DejaVuSansCondensed.ttf", "Barlow", 500, 5, False),
    "Barlow-Regular": (DEJAVU + "DejaVuSansCondensed.ttf", "Barlow", 400, 5, False),
    "Barlow-Thin": (DEJAVU + "DejaVuSans-ExtraLight.ttf", "Barlow", 100, 5, False),
    "BebasNeue-Book": (OPEN_SANS + "OpenSans-CondBold.ttf", "BebasNeue", 400, 3, False),
    "BebasNeue-Light": (OPEN_SANS + "OpenSans-CondLight.ttf", "BebasNeue", 300, 3, False),
    "Colfax-Black": (OPEN_SANS + "OpenSans-ExtraBold.ttf", "Colfax", 900, 5, False),
    "Colfax-Bold": (OPEN_SANS + "OpenSans-Bold.ttf", "Colfax", 700, 5, False),
    "Colfax-Light": (OPEN_SANS + "OpenSans-Light.ttf", "Colfax", 300, 5, False),
    "Colfax-Medium": (OPEN_SANS + "OpenSans-Semibold.ttf", "Colfax", 500, 5, False),
    "Colfax-Regular": (OPEN_SANS + "OpenSans-Regular.ttf", "Colfax", 400, 5, False),
    "Colfax-Thin": (DEJAVU + "DejaVuSans-ExtraLight.ttf", "Colfax", 100, 5, False),
    "Fabrikat-Black": (DEJAVU + "DejaVuSans-Bold.ttf", "Fabrikat", 900, 5, False),
    "Fabrikat-Bold": (DEJAVU + "DejaVuSans-Bold.ttf", "Fabrikat", 700, 5, False),
    "Fabrikat-Regular": (DEJAVU + "DejaVuSans.ttf", "Fabrikat", 400, 5, False),
    "OrvekGothicAK-Regular": (DEJAVU + "DejaVuSans.ttf", "OrvekGothicAK", 400, 5, False),
    "Pictaro": (EMOJI, "Pictaro", 400, 5, False),
    "NotoSansCJK-Light": (CJK, "NotoSansCJK", 300, 5, False),
    "NotoSansCJKjp-Light": (CJK, "NotoSansCJKjp", 300, 5, False),
    "NotoSansCJKkr-Light": (CJK, "NotoSansCJKkr", 300, 5, False),
    "NotoSansCJKsc-Light": (CJK, "NotoSansCJKsc", 300, 5, False),
    "NotoSansCJKtc-Light": (CJK, "NotoSansCJKtc", 300, 5, False),
    "OpenSans-Bold": (OPEN_SANS + "OpenSans-Bold.ttf", "OpenSans", 700, 5, False),
    "OpenSans-Light": (OPEN_SANS + "OpenSans-Light.ttf", "OpenSans", 300, 5, False),
    "OpenSans-Regular": (OPEN_SANS + "OpenSans-Regular.ttf", "OpenSans", 400, 5, False),
    "Marivo-Bold": (OPEN_SANS + "OpenSans-Bold.ttf", "Marivo", 700, 5, False),
    "Marivo-Bold-Condensed": (OPEN_SANS + "OpenSans-CondBold.ttf", "Marivo", 700, 3, False),
    "Marivo-Bold-Italic": (OPEN_SANS + "OpenSans-BoldItalic.ttf", "Marivo", 700, 5, True),
    "Marivo-Book": (OPEN_SANS + "OpenSans-Light.ttf", "Marivo", 300, 5, False),
    "Marivo-Book-Condensed": (OPEN_SANS + "OpenSans-CondLight.ttf", "Marivo", 300, 3, False),
    "Marivo-Book-Italic": (OPEN_SANS + "OpenSans-LightItalic.ttf", "Marivo", 300, 5, True),
    "Marivo-Condensed": (DEJAVU + "DejaVuSansCondensed.ttf", "Marivo", 400, 3, False),
    "Marivo-Italic": (OPEN_SANS + "OpenSans-Italic.ttf", "Marivo", 400, 5, True),
    "Marivo-Regular": (OPEN_SANS + "OpenSans-Regular.ttf", "Marivo", 400, 5, False),
    "MarivoSharp-Bold": (DEJAVU + "DejaVuSans-Bold.ttf", "MarivoSharp", 700, 5, False),
    "MarivoSharp-Book": (DEJAVU + "DejaVuSans-ExtraLight.ttf", "MarivoSharp", 300, 5, False),
    "MarivoSharp-Regular": (DEJAVU + "DejaVuSans.ttf", "MarivoSharp", 400, 5, False),
    "Tungsten-Medium": (DEJAVU + "DejaVuSansCondensed-Bold.ttf", "Tungsten", 500, 2, False),
    "VinylOT-Regular": (DEJAVU + "DejaVuSerif.ttf", "VinylOT", 400, 5, False),
    "Welcome-Light": (DEJAVU + "DejaVuSans-ExtraLight.ttf", "Welcome", 300, 5, False),
}

# Kerning pairs are kept among Latin letters only: the font engine loads the whole kerning table
# into its 271 KiB memory pool, and the full tables of these fonts take up to 110 KiB each.
KERNING_LIMIT = 0x250

NAME_FAMILY, NAME_STYLE, NAME_UNIQUE, NAME_FULL, NAME_POSTSCRIPT = 1, 2, 3, 4, 6


def codepoints(ranges):
    points = set()
    for first, last in ranges:
        points.update(range(first, last + 1))
    return points


def common_cjk():
    points = set()
    for codec, (lead_first, lead_last), (trail_first, trail_last) in CJK_COMMON:
        for lead in range(lead_first, lead_last + 1):
            for trail in range(trail_first, trail_last + 1):
                try:
                    points.update(ord(c) for c in bytes([lead, trail]).decode(codec))
                except UnicodeDecodeError:
                    pass
    return points


def cjk_texts(language_sources):
    points = set(ord(c) for c in CJK_SAMPLES) | common_cjk()
    for root, _, files in os.walk(language_sources):
        for name in files:
            # Every locale's tables: a Latin locale's list of languages names some in CJK.
            if name.endswith(".txt"):
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    points.update(ord(c) for c in f.read() if ord(c) >= 0x80)
    return points


def prune_kerning(font):
    if "kern" not in font:
        return
    latin = set(glyph for point, glyph in font.getBestCmap().items() if point < KERNING_LIMIT)
    for table in font["kern"].kernTables:
        if hasattr(table, "kernTable"):
            table.kernTable = {pair: value for pair, value in table.kernTable.items()
                               if pair[0] in latin and pair[1] in latin}


def rename(font, family, postscript, weight, width, italic):
    style = "Italic" if italic else "Regular"
    names = font["name"]
    names.names = []
    for name_id, text in ((NAME_FAMILY, family), (NAME_STYLE, style), (NAME_UNIQUE, postscript),
                          (NAME_FULL, postscript), (NAME_POSTSCRIPT, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.usWidthClass = width
    selection = os2.fsSelection & ~(1 | (1 << 5) | (1 << 6) | (1 << 9))
    selection |= 1 if italic else (1 << 6)
    os2.fsSelection = selection
    font["head"].macStyle = (font["head"].macStyle & ~2) | (2 if italic else 0)


def cut(source, points):
    """The source font cut to the points, as the bytes of a font file. The CJK source is a
    collection: its first font is taken, without layout features (the font engine applies none)
    and without vertical metrics."""
    collection = source.endswith(".ttc")
    font = TTFont(source, fontNumber=0) if collection else TTFont(source)
    options = subset.Options()
    options.legacy_kern = True
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.layout_features = [] if collection else ["*"]
    if collection:
        options.drop_tables += ["vhea", "vmtx", "FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=points)
    subsetter.subset(font)
    prune_kerning(font)
    data = io.BytesIO()
    font.save(data)
    return data.getvalue()


def prepare(file_name, row, cut_font, output):
    _, family, weight, width, italic = row
    font = TTFont(io.BytesIO(cut_font))
    rename(font, family, file_name, weight, width, italic)
    target = os.path.join(output, file_name + ".ttf")
    font.save(target + ".tmp")
    os.replace(target + ".tmp", target)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    language_sources, output = sys.argv[1], sys.argv[2]
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    os.makedirs(output, exist_ok=True)
    latin, cjk, emoji = codepoints(LATIN), codepoints(CJK_RANGES) | cjk_texts(language_sources), \
        codepoints(EMOJI_RANGES)
    # Several files share a source: each source is cut once.
    cut_fonts = {}
    for file_name, row in FONTS.items():
        points = emoji if row[0] == EMOJI else cjk if row[0] == CJK else latin
        if row[0] not in cut_fonts:
            cut_fonts[row[0]] = cut(row[0], points)
        prepare(file_name, row, cut_fonts[row[0]], output)


if __name__ == "__main__":
    main()

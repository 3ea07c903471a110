#!/usr/bin/env python3
"""Builds the language string tables of the watch from their text sources.

Sources: <source>/<set>/<ll>_<CC>.txt, one per locale, UTF-8, one entry a line:
    name = text        a named text; its key is the 30-bit name checksum of the name
    0x0117FC04 = text  a text with a fixed key (the system's date and time texts)
    @include other     every entry of the set "other" in the same locale (one table then holds
                       the texts of several sets, as the system app's table holds the popups')
Blank lines and lines starting with '#' are skipped; in a text, \\n, \\t and \\\\ stand for a
newline, a tab and a backslash.

Output: <output>/<set>/lang/<ll>_<CC>.bin, the table image the toolkit reads: u16 entry count,
two spare bytes, entries {u32 key, u16 text offset, u16 maximum length} sorted by key, two spare
bytes, then the zero-terminated texts. The maximum length of a key is the longest of its texts
over all locales of the set, so that a layout sized from it fits every language.

python3 tools/ov_lang_tables.py <source folder> <output folder>
"""
import os
import struct
import sys

LOCALES = ["ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN", "fi_FI", "id_ID", "da_DK",
           "zh_TW", "it_IT", "sv_SE", "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"]
KEY_MASK = 0x3FFFFFFF


def s8(b):
    return b - 256 if b > 127 else b


def name_key_checksum(data):
    """The toolkit's Fletcher-style checksum; bytes are taken as signed values."""
    m = 0xFFFFFFFF
    sum1, sum2, i = 0xFFFF, 0xFFFF, 0
    if len(data) & 1:
        sum1 = (sum1 + s8(data[0])) & m
        i = 1
    words = len(data) // 2
    while words > 0:
        block = min(words, 358)
        words -= block
        for _ in range(block):
            word = ((s8(data[i]) << 8) | s8(data[i + 1])) & m
            i += 2
            sum1 = (sum1 + word) & m
            sum2 = (sum2 + sum1) & m
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16)
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16)
    high = (((sum2 << 16) + sum2) & m) & 0xFFFF0000
    low = (sum1 & 0xFFFF) + (sum1 >> 16)
    return high | low


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse(path, seen=()):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line.startswith("@include "):
                other = os.path.join(os.path.dirname(os.path.dirname(path)),
                                     line[len("@include "):].strip(), os.path.basename(path))
                if other in seen or not os.path.exists(other):
                    sys.exit("%s:%d: cannot include %s" % (path, number, other))
                for key, text in parse(other, seen + (path,)).items():
                    if key in entries:
                        sys.exit("%s:%d: key 0x%08X given twice" % (path, number, key))
                    entries[key] = text
                continue
            if " = " not in line:
                sys.exit("%s:%d: expected 'name = text'" % (path, number))
            name, text = line.split(" = ", 1)
            name = name.strip()
            if name.lower().startswith("0x"):
                key = int(name, 16)
                if key > KEY_MASK:
                    sys.exit("%s:%d: key above 30 bits" % (path, number))
            else:
                key = name_key_checksum(name.encode("ascii")) & KEY_MASK
            if key in entries:
                sys.exit("%s:%d: key 0x%08X given twice" % (path, number, key))
            entries[key] = unescape(text).encode("utf-8")
    return entries


def table_image(entries, maxima):
    keys = sorted(entries)
    header = struct.pack("<HH", len(keys), 0)
    rows, area = [], b""
    for key in keys:
        if len(area) > 0xFFFF:
            sys.exit("string area above 64 KiB")
        rows.append(struct.pack("<IHH", key, len(area), min(maxima[key], 0xFFFF)))
        area += entries[key] + b"\0"
    return header + b"".join(rows) + b"\0\0" + area


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, output = sys.argv[1], sys.argv[2]
    for table_set in sorted(os.listdir(source)):
        folder = os.path.join(source, table_set)
        if not os.path.isdir(folder):
            continue
        tables = {}
        for locale in LOCALES:
            path = os.path.join(folder, locale + ".txt")
            if not os.path.exists(path):
                sys.exit("%s: missing" % path)
            tables[locale] = parse(path)
        maxima = {}
        for entries in tables.values():
            for key, text in entries.items():
                maxima[key] = max(maxima.get(key, 0), len(text))
        target = os.path.join(output, table_set, "lang")
        os.makedirs(target, exist_ok=True)
        for locale, entries in tables.items():
            image = table_image(entries, maxima)
            path = os.path.join(target, locale + ".bin")
            old = open(path, "rb").read() if os.path.exists(path) else None
            if old != image:
                with open(path, "wb") as f:
                    f.write(image)


if __name__ == "__main__":
    main()

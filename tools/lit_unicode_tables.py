#!/usr/bin/env python3
# Writes lit_unicode_tables.inc: the identifier classes and case mappings of the BMP, taken from
# the Unicode database of the Python that runs it (python3 tools/lit_unicode_tables.py).
import unicodedata, sys
def runs(points):
    points = sorted(points); out = []; i = 0
    while i < len(points):
        j = i
        while j + 1 < len(points) and points[j+1] == points[j] + 1: j += 1
        out.append((points[i], points[j] - points[i] + 1)); i = j + 1
    return out
start_cats = {"Lu","Ll","Lt","Lm","Lo","Nl"}
part_cats = {"Mn","Mc","Nd","Pc"}
start = [c for c in range(0x80, 0x10000) if unicodedata.category(chr(c)) in start_cats]
part = [c for c in range(0x80, 0x10000) if unicodedata.category(chr(c)) in part_cats] + [0x200c, 0x200d]
def split(points):
    r = runs(points)
    ranges = [x for x in r if x[1] > 1]; singles = [x[0] for x in r if x[1] == 1]
    return ranges, singles
out = ["// Identifier classes and case mappings of the BMP, written by tools/lit_unicode_tables.py.", ""]
for name, pts in (("letter", start), ("id_part", part)):
    ranges, singles = split(pts)
    out.append("static const uint16_t lit_unicode_%s_ranges[][2] = {" % name)
    for s, l in ranges: out.append("    {0x%04x, %d}," % (s, l))
    out.append("};")
    out.append("static const uint16_t lit_unicode_%s_chars[] = {" % name)
    for i in range(0, len(singles), 8): out.append("    " + ", ".join("0x%04x" % c for c in singles[i:i+8]) + ",")
    out.append("};")
    print(name, len(ranges), len(singles), file=sys.stderr)
for fn in ("upper", "lower"):
    single = []; multi = []
    for c in range(0x80, 0x10000):
        if 0xd800 <= c <= 0xdfff: continue
        m = getattr(chr(c), fn)()
        if m == chr(c): continue
        cps = [ord(x) for x in m]
        assert all(x <= 0xffff for x in cps)
        if len(cps) == 1: single.append((c, cps[0]))
        else: multi.append((c, cps))
    out.append("static const uint16_t lit_unicode_to_%s_singles[][2] = {" % fn)
    for c, r in single: out.append("    {0x%04x, 0x%04x}," % (c, r))
    out.append("};")
    out.append("static const lit_case_multi_t lit_unicode_to_%s_multi[] = {" % fn)
    for c, cps in multi: out.append("    {0x%04x, %d, {%s}}," % (c, len(cps), ", ".join("0x%04x" % x for x in cps + [0]*(3-len(cps)))))
    out.append("};")
    print(fn, len(single), len(multi), file=sys.stderr)
open(__import__("os").path.join(__import__("os").path.dirname(__file__) or ".", "..", "src", "js", "engine", "lit_unicode_tables.inc"), "w").write("\n".join(out) + "\n")

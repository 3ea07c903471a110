"""scripts/check-layering on a small house of its own: a clean house passes, and each way of
breaking the floors (an upward include however it is written, an include it cannot place, an
upward link, a circle of links, a hook that the code no longer matches, a folder with no floor,
a source in a folder of another floor, a carve-out that shares or leaves its folder, an include
of a header internal to another folder) fails and
says where; its figures count the upward includes of every form; and this checkout
passes."""
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-layering")

DOC = """# A small house

## Floors

| floor | folders | libraries | owns |
|---|---|---|---|
| 1 | `src/low/` `src/high/piece/` | `lib_low` `lib_piece` | the ground |
| 2 | `src/high/` | `lib_high` | the roof |

## Carve-out libraries

| library | folder | floor | why |
|---|---|---|---|
| `lib_piece` | `src/high/piece/` | 1 | the ground calls it |

## Public and internal headers

| folder | public headers |
|---|---|
| `src/high/piece/` | `piece.h` |

## Hooks

| hook | declared in | registered by |
|---|---|---|
| `Low_SetHook`: the ground calls the roof | `low/low.h` | `high/high.cpp` |
"""

FILES = {
    "src/low/CMakeLists.txt": "ov_library(lib_low low.cpp)\n",
    "src/low/low.h": "// The ground.\nvoid Low_SetHook(void (*hook)());\n",
    "src/low/low.cpp": '#include "low/low.h"\n#include "high/piece/piece.h"\n',
    # A system header, a header beside the file and one generated from the folder's .proto.
    "src/low/near.cpp": ('#include <cstdio>\n#include "near.h"\n#include "rec.pb.h"\n'
                         '#include "low/low_private.h"\n'),
    "src/low/near.h": "// Beside its unit.\n",
    "src/low/low_private.h": "// The ground's own.\n",
    "src/low/rec.proto": 'syntax = "proto2";\n',
    "src/high/msg.proto": 'syntax = "proto2";\n',
    "src/high/CMakeLists.txt": ("ov_library(lib_high high.cpp high_more.cpp)\n"
                                "target_link_libraries(lib_high PUBLIC lib_low lib_piece)\n"),
    "src/high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n',
    "src/high/high.h": "// The roof.\n",
    "src/high/high_more.cpp": '#include "high/high.h"\n',
    "src/high/piece/CMakeLists.txt": "ov_library(lib_piece piece.cpp)\n",
    "src/high/piece/piece.h": "// A piece the ground calls.\n",
    "src/high/piece/piece.cpp": '#include "high/piece/piece.h"\n',
}


def build_house(folder, changes):
    files = dict(FILES, **{"docs/architecture.md": DOC})
    for path, change in changes.items():
        files[path] = change(files.get(path, ""))
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
            out.write(text)


def check(folder):
    return subprocess.run(["python3", CHECK, folder], capture_output=True, text=True, timeout=60)


class CheckLayering(unittest.TestCase):
    def test_each_break_of_the_floors_fails_and_says_where(self):
        cases = [
            ("an upward include", {"src/low/low.cpp": lambda t: t + '#include "high/high.h"\n'},
             "src/low/low.cpp:3 includes high/high.h, a higher floor"),
            ("an upward include written relative to the file",
             {"src/low/low.cpp": lambda t: t + '#include "../high/high.h"\n'},
             "src/low/low.cpp:3 includes high/high.h, a higher floor"),
            ("an upward include in angle brackets",
             {"src/low/low.cpp": lambda t: t + "#include <high/high.h>\n"},
             "src/low/low.cpp:3 includes high/high.h, a higher floor"),
            ("an upward include of a generated header",
             {"src/low/low.cpp": lambda t: t + '#include "msg.pb.h"\n'},
             "src/low/low.cpp:3 includes high/msg.pb.h, a higher floor"),
            ("an include of a header internal to another folder",
             {"src/high/high.cpp": lambda t: t + '#include "low/low_private.h"\n'},
             "src/high/high.cpp:3 includes low/low_private.h, a header internal to src/low/"),
            ("an include of a header its folder does not list as public",
             {"src/high/piece/inner.h": lambda t: "// The piece's own.\n",
              "src/high/high.cpp": lambda t: t + '#include "high/piece/inner.h"\n'},
             "src/high/high.cpp:3 includes high/piece/inner.h, a header internal to "
             "src/high/piece/"),
            ("a project include that names no header",
             {"src/low/low.cpp": lambda t: t + '#include "high/gone.h"\n'},
             'src/low/low.cpp:3 includes "high/gone.h", which it cannot place'),
            ("a project include that leaves src/",
             {"src/low/low.cpp": lambda t: t + '#include "../../docs/architecture.md"\n'},
             'src/low/low.cpp:3 includes "../../docs/architecture.md", which it cannot place'),
            ("an upward link", {"src/low/CMakeLists.txt":
                                lambda t: t + "target_link_libraries(lib_low PUBLIC lib_high)\n"},
             "library lib_low (floor 1) links lib_high (floor 2)"),
            ("a source in a folder of another floor", {"src/high/CMakeLists.txt":
                lambda t: t.replace("high_more.cpp)", "high_more.cpp ../low/near.cpp)")},
             "library lib_high (floor 2) has src/low/near.cpp in src/low/, a folder of floor 1"),
            ("a carve-out back in the folder of its module",
             {"src/high/piece/CMakeLists.txt": lambda t: "",
              "src/high/CMakeLists.txt": lambda t: t + "ov_library(lib_piece piece/piece.cpp)\n",
              "docs/architecture.md": lambda t: t.replace("| `src/high/piece/` | 1 |",
                                                          "| `src/high/` | 1 |")},
             "carve-out lib_piece is not in a folder of its own: the floor table does not list "
             "src/high/ at floor 1"),
            ("a carve-out that shares its folder",
             {"src/high/piece/CMakeLists.txt": lambda t: t + "ov_library(lib_low2 piece.cpp)\n",
              "docs/architecture.md": lambda t: t.replace("`lib_low` `lib_piece`",
                                                          "`lib_low` `lib_piece` `lib_low2`")},
             "carve-out lib_piece is not in a folder of its own: src/high/piece/ also holds "
             "lib_low2"),
            ("a carve-out with a source outside its folder", {"src/high/piece/CMakeLists.txt":
                lambda t: t.replace("piece.cpp)", "piece.cpp ../../low/near.cpp)")},
             "carve-out lib_piece is not in a folder of its own: src/low/near.cpp lies outside "
             "src/high/piece/"),
            ("a circle", {"src/high/piece/CMakeLists.txt":
                          lambda t: t + "target_link_libraries(lib_piece PUBLIC lib_high)\n"},
             "round a circle: lib_high -> lib_piece -> lib_high"),
            ("a hook its registrar no longer includes",
             {"src/high/high.cpp": lambda t: t.replace('#include "low/low.h"\n', "")},
             "hook Low_SetHook: high/high.cpp does not include low/low.h"),
            ("a hook no longer declared",
             {"src/low/low.h": lambda t: t.replace("Low_SetHook", "Low_SetHooks")},
             "hook Low_SetHook is not declared in low/low.h"),
            ("a folder with no floor", {"src/side/side.cpp": lambda t: "// Aside.\n"},
             "src/side/side.cpp lies in no folder"),
            ("a library with no floor", {"src/high/CMakeLists.txt":
                                         lambda t: t + "ov_library(lib_extra high.cpp)\n"},
             "library lib_extra has no floor"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            build_house(folder, {})
            clean = check(folder)
            self.assertEqual(clean.returncode, 0, clean.stdout + clean.stderr)
        for name, changes, said in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                build_house(folder, changes)
                broken = check(folder)
                self.assertEqual(broken.returncode, 1, broken.stdout + broken.stderr)
                self.assertIn(said, broken.stdout)

    def test_the_figures_count_the_upward_includes_of_every_form(self):
        with tempfile.TemporaryDirectory() as folder:
            build_house(folder, {"src/low/low.cpp": lambda t: t + '#include "../high/high.h"\n'
                                 '#include <high/high.h>\n#include "high/high.h"\n'})
            result = subprocess.run(["python3", CHECK, "--figures", folder], capture_output=True,
                                    text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("upward includes: 3 across 1 folder pairs (relative and angle-bracket "
                      "names placed: 1 written relative, 1 in angle brackets)", result.stdout)
        self.assertIn("   3 low -> high", result.stdout)
        self.assertIn("carve-outs in a folder of their own: 1 of 1", result.stdout)

    def test_this_checkout_holds_to_its_floors(self):
        result = check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()

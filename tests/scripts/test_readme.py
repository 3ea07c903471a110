"""The README names what a user can set and type: every environment variable the simulator and
the scripts read, every option the simulator's usage lists, and the console's quit."""
import glob
import os
import re
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The desktop's own variables, read to tell whether a display is there and where home is.
DESKTOP = {"DISPLAY", "WAYLAND_DISPLAY", "HOME"}


def readme():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as text:
        return text.read()


def read(pattern):
    for path in glob.glob(os.path.join(ROOT, pattern), recursive=True):
        with open(path, encoding="utf-8", errors="replace") as text:
            yield text.read()


class Readme(unittest.TestCase):
    def test_every_variable_read_is_named(self):
        names = set()
        for text in list(read("src/**/*.cpp")) + list(read("src/**/*.h")):
            names.update(re.findall(r'getenv\("([A-Z_0-9]+)"\)', text))
            names.update(re.findall(r'"(OV_[A-Z_0-9]+)"', text))
        for text in read("scripts/*"):
            names.update(re.findall(r"\$\{?(OV_[A-Z_0-9]+)", text))
        self.assertIn("RESOURCES_TARGET", names)
        missing = sorted(name for name in names - DESKTOP if "`%s`" % name not in readme())
        self.assertEqual(missing, [])

    def test_every_option_of_the_usage_and_quit_are_named(self):
        usage = subprocess.run([os.path.join(os.environ["OV_BUILD_DIR"], "run", "simulator"),
                                "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        options = set(re.findall(r"^  (--[a-z-]+)", usage.stdout, re.M))
        self.assertIn("--simulator-control-port", options)
        missing = sorted(option for option in options if "`%s" % option not in readme())
        self.assertEqual(missing, [])
        self.assertIn("`quit`", readme())


if __name__ == "__main__":
    unittest.main()

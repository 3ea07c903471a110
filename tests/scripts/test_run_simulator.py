"""scripts/run-simulator builds the simulator and what its run folder needs to start (the
Resources tree, the fonts and the language tables made into it), and nothing of the tests or the
benchmarks: the build steps of the targets it names, read from this build's Ninja graph."""
import os
import re
import shlex
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def build_targets():
    """The targets of the script's `cmake --build` line; [] for a build of everything."""
    with open(os.path.join(ROOT, "scripts", "run-simulator"), encoding="utf-8") as script:
        lines = [line for line in script if re.match(r"\s*cmake --build ", line)]
    assert len(lines) == 1, "run-simulator builds %d times" % len(lines)
    words = shlex.split(lines[0])
    return [words[i + 1] for i, word in enumerate(words) if word == "--target"]


class RunSimulator(unittest.TestCase):
    def test_it_builds_what_the_simulator_needs_and_no_test_or_benchmark(self):
        targets = build_targets()
        self.assertTrue(targets, "run-simulator builds every target")
        commands = subprocess.run(["ninja", "-C", os.environ["OV_BUILD_DIR"], "-t", "commands",
                                   *targets], capture_output=True, text=True, timeout=60)
        self.assertEqual(commands.returncode, 0, commands.stderr)
        steps = commands.stdout.splitlines()
        for needed in ("ov_prepare_fonts.py", "ov_lang_tables.py", "copy_directory",
                       "-o run/simulator"):
            self.assertTrue(any(needed in step for step in steps), needed)
        extra = [step for step in steps if re.search(r"-c \S*/(tests|bench)/", step)]
        self.assertEqual(extra, [], "%d test or benchmark steps" % len(extra))


if __name__ == "__main__":
    unittest.main()

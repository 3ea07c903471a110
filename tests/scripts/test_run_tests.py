"""scripts/run-tests in a checkout of its own whose phase scripts are stand-ins: every phase
runs although an earlier one failed (only the tests of a build that failed are skipped, with
the reason), the summary names each phase's end and every failing test, also those inside a
Python suite and the failing fuzz targets, and the run ends non-zero unless all passed."""
import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

# Each stand-in notes that it ran (with its arguments) and fails when FAIL names its phase. A
# build names its folder; run-ctest writes the folder's CTest report from REPORT_<folder>.
STAND_IN = """#!/usr/bin/env bash
echo "$(basename "$0") $*" >>"$RAN"
phase="$(basename "$0")${1:+:$1}"
case " $FAIL " in *" $phase "*) exit 1 ;; esac
"""

RUN_CTEST = STAND_IN.replace('case "', '''report="REPORT_${1//-/_}"
if [ -n "${!report:-}" ]; then printf '%s' "${!report}" >"$1/ctest-report.xml"; fi
case "''')

RUN_FUZZERS = STAND_IN.replace('case "', '''if [ -n "${FUZZ_FAILED:-}" ]; then
  echo "$FUZZ_FAILED" >"$2"
  exit 1
fi
case "''')

FAILING_REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="3" failures="2">
  <testcase name="Glue.Passes" classname="Glue.Passes" status="run"><system-out/></testcase>
  <testcase name="Glue.Breaks" classname="Glue.Breaks" status="fail">
    <failure message=""/><system-out>Expected equality</system-out></testcase>
  <testcase name="e2e_console" classname="e2e_console" status="fail">
    <failure message=""/><system-out>test_a (test_console.C.test_a) ... ok
FAIL: test_quit (test_console.C.test_quit)
ERROR: test_alarm (test_console.C.test_alarm)
</system-out></testcase>
</testsuite>
"""


class RunTests(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="run-tests-")
        self.addCleanup(shutil.rmtree, self.root)
        scripts = os.path.join(self.root, "scripts")
        os.makedirs(scripts)
        shutil.copy(os.path.join(SCRIPTS, "run-tests"), scripts)
        stand_ins = {name: STAND_IN for name in ("install-deps", "check-layering",
                                                 "check-format", "build")}
        stand_ins.update({"run-ctest": RUN_CTEST, "run-fuzzers": RUN_FUZZERS})
        for name, text in stand_ins.items():
            path = os.path.join(scripts, name)
            with open(path, "w") as out:
                out.write(text)
            os.chmod(path, 0o755)
        for folder in ("build", "build-san"):
            os.makedirs(os.path.join(self.root, folder))
        self.ran = os.path.join(self.root, "ran")

    def run_tests(self, fail=(), **variables):
        env = dict(os.environ, RAN=self.ran, FAIL=" ".join(fail), **variables)
        result = subprocess.run([os.path.join(self.root, "scripts", "run-tests")], env=env,
                                capture_output=True, text=True, timeout=60)
        with open(self.ran) as ran:
            phases = [line.split()[0] for line in ran]
        return result, phases

    def phase_lines(self, output):
        """The summary's rows: phase name and how it ended."""
        rows = output.split("run-tests: phases\n", 1)[1].split("run-tests: ")[0]
        return [line.split()[:2] for line in rows.splitlines()]

    def test_failing_plain_tests_hide_no_later_phase_and_are_named(self):
        result, ran = self.run_tests(fail=["run-ctest:build"],
                                     REPORT_build=FAILING_REPORT)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(ran, ["install-deps", "check-layering", "check-format", "build",
                               "run-ctest", "build", "run-ctest", "run-fuzzers"])
        self.assertEqual(self.phase_lines(result.stdout), [
            ["deps", "passed"], ["layering", "passed"], ["format", "passed"],
            ["build", "passed"], ["tests", "failed"], ["sanitizer-build", "passed"],
            ["sanitizer-tests", "passed"], ["fuzz", "passed"]])
        failing = result.stdout.split("run-tests: failing tests\n", 1)[1]
        self.assertIn("  tests: Glue.Breaks\n", failing)
        self.assertIn("  tests: e2e_console: test_alarm, test_quit\n", failing)
        self.assertNotIn("Glue.Passes", failing)
        self.assertTrue(result.stdout.rstrip().endswith("run-tests: FAILED"), result.stdout)

    def test_a_failed_build_skips_its_tests_with_the_reason_and_the_rest_runs(self):
        result, ran = self.run_tests(fail=["check-layering", "build:build-san"],
                                     FUZZ_FAILED="fuzz_png")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(ran, ["install-deps", "check-layering", "check-format", "build",
                               "run-ctest", "build", "run-fuzzers"])
        rows = self.phase_lines(result.stdout)
        self.assertIn(["layering", "failed"], rows)
        self.assertIn(["sanitizer-tests", "skipped"], rows)
        self.assertIn("sanitizer-tests  skipped  the sanitizer build failed", result.stdout)
        self.assertIn(["fuzz", "failed"], rows)
        self.assertIn("  fuzz: fuzz_png\n", result.stdout)

    def test_a_run_where_everything_passes_ends_with_zero(self):
        result, _ = self.run_tests()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(all(row[1] == "passed" for row in self.phase_lines(result.stdout)))
        self.assertTrue(result.stdout.rstrip().endswith("run-tests: all passed"))


if __name__ == "__main__":
    unittest.main()

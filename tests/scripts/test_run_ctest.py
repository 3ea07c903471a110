"""scripts/run-ctest on a small CTest project of real Python suites: a skip fails the run unless
the allowed list names it, wherever the suite's output puts it (after a printed line, after a
warning, past the first kilobyte), and so does what a run leaves in the temporary folder or in
the build's run folder."""
import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

SUITE = '''
import os, sys, tempfile, unittest, warnings

class Cases(unittest.TestCase):
    def test_a_long_story(self):
        print("x" * 3000, flush=True)

    def test_allowed(self):
        self.skipTest("it may be")

    def test_after_a_line(self):
        print("a line first", flush=True)
        self.skipTest("after a line")

    def test_after_a_warning(self):
        warnings.warn("careful")
        self.skipTest("after a warning")

    def test_documented(self):
        """A first line of documentation."""
        self.skipTest("documented")

    def test_in_sub_tests(self):
        for i in range(2):
            with self.subTest(i=i):
                self.skipTest("in a sub-test")

    def test_litter(self):
        if os.environ.get("LITTER") == "1":
            tempfile.mkdtemp(prefix="litter-")
            open(os.path.join(os.environ["RUN_FOLDER"], "litter.txt"), "w").close()
'''

PROJECT = '''
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME suite COMMAND /usr/bin/python3 -m unittest -v cases
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(suite PROPERTIES ENVIRONMENT "RUN_FOLDER=${CMAKE_BINARY_DIR}/run")
add_test(NAME ctest_skipper COMMAND sh -c "exit 77")
set_tests_properties(ctest_skipper PROPERTIES SKIP_RETURN_CODE 77)
'''

SKIPPED = ["test_after_a_line", "test_after_a_warning", "test_documented", "test_in_sub_tests",
           "ctest_skipper"]


class RunCtest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="run-ctest-")
        self.addCleanup(shutil.rmtree, self.folder)
        source = os.path.join(self.folder, "source")
        self.build = os.path.join(self.folder, "build")
        os.makedirs(source)
        with open(os.path.join(source, "cases.py"), "w") as suite:
            suite.write(SUITE)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as project:
            project.write(PROJECT)
        subprocess.run(["cmake", "-S", source, "-B", self.build, "-G", "Ninja"], check=True,
                       capture_output=True, timeout=60)
        os.makedirs(os.path.join(self.build, "run"))

    def run_ctest(self, allowed, *variables):
        listed = os.path.join(self.folder, "allowed")
        with open(listed, "w") as names:
            names.write("# the test's own list\n")
            names.writelines("%s | allowed here\n" % name for name in allowed)
        return subprocess.run([os.path.join(SCRIPTS, "run-ctest"), "--allowed", listed,
                               self.build, *variables], capture_output=True, text=True,
                              timeout=120)

    def test_unlisted_skips_and_litter_fail_the_run_and_are_named(self):
        result = self.run_ctest(["test_allowed"], "LITTER=1")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        for name in SKIPPED:
            self.assertIn("check-skips: %s was skipped" % name, result.stderr)
        self.assertNotIn("test_allowed was skipped", result.stderr)
        self.assertRegex(result.stderr, r"left in the temporary folder: \./litter-")
        self.assertIn("> ./litter.txt", result.stderr)

    def test_a_run_whose_skips_are_all_listed_and_that_leaves_nothing_passes(self):
        result = self.run_ctest(["test_allowed"] + SKIPPED)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()

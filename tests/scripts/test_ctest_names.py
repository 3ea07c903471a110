"""Every test of the build is named by its case: no CTest name carries what GoogleTest prints
for a parameter it cannot show (the parameter's bytes, heap addresses among them, which differ
from one build to the next), and no two tests share a name."""
import collections
import json
import os
import re
import subprocess
import unittest

# GoogleTest's print of a value without a printer: "16-byte object <22-4A 1E-F8 ...>".
RAW_BYTES = re.compile(r"\d+-byte object <")


class CtestNames(unittest.TestCase):
    def test_every_name_says_its_case_once(self):
        listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=os.environ["OV_BUILD_DIR"],
                                 capture_output=True, text=True, timeout=120, check=True)
        names = [test["name"] for test in json.loads(listing.stdout)["tests"]]
        self.assertEqual([name for name in names if RAW_BYTES.search(name)], [])
        counts = collections.Counter(names)
        self.assertEqual([name for name, count in counts.items() if count > 1], [])


if __name__ == "__main__":
    unittest.main()

"""scripts/make_empty_workbook.py still makes resources/empty_workbook.xls,
byte for byte: the committed template and its generator cannot drift apart."""

import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("WR_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")


class EmptyWorkbookScriptTest(unittest.TestCase):
    def test_the_script_writes_the_template_bytes(self):
        template = os.path.join(SOURCE, "resources", "empty_workbook.xls")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "empty_workbook.xls")
            subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make_empty_workbook.py"), out],
                           check=True, timeout=60)
            self.assertEqual(os.path.getsize(out), os.path.getsize(template))
            self.assertTrue(filecmp.cmp(out, template, shallow=False), "the script and the template differ")


if __name__ == "__main__":
    unittest.main()

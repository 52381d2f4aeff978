"""scripts/check_includes.py: the source tree passes, and a planted include
that runs the wrong way fails it, named by file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("WR_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(SOURCE, "scripts", "check_includes.py")


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=120)


class IncludeDirectionsTest(unittest.TestCase):
    def test_the_source_tree_passes(self):
        result = run(SOURCE)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("pages -> app", result.stdout)

    def test_a_planted_wrong_include_fails(self):
        cases = [
            ("app/settings.cpp", '#include "pages/login_page.h"', "app must not include pages/"),
            ("db/database.cpp", '#include "app/settings.h"', "db must not include app/"),
            ("web/server.cpp", '#include "db/database.h"', "web must not include db/"),
            ("xls/model/sst.cpp", '#include "web/page.h"', "xls must not include web/"),
            ("tests/app/x_test.cpp", '#include "pages/nav_bar.h"', "tests/app must not include pages/"),
            ("pages/nav_bar.cpp", '#include "main/main.cpp"', "pages must not include main/"),
            ("app/accounts.cpp", "#include <soci/soci.h>", "app must not include soci/"),
            ("web/server.cpp", "#include <sqlite3.h>", "web must not include sqlite3/"),
        ]
        for path, line, message in cases:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "pages"))
                with open(os.path.join(root, "pages", "ok.cpp"), "w") as handle:
                    handle.write('#include "app/settings.h"\n#include "web/page.h"\n')
                planted = os.path.join(root, path)
                os.makedirs(os.path.dirname(planted), exist_ok=True)
                with open(planted, "a") as handle:
                    handle.write("// a comment\n" + line + "\n")
                result = run(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{path}:2: {message}", result.stdout)
                self.assertIn("WRONG WAY", result.stdout)

    def test_a_copy_of_the_tree_with_one_wrong_include_fails(self):
        with tempfile.TemporaryDirectory() as root:
            for folder in ("app", "db", "web", "pages", "main"):
                shutil.copytree(os.path.join(SOURCE, folder), os.path.join(root, folder))
            self.assertEqual(run(root).returncode, 0)
            with open(os.path.join(root, "app", "settings.h"), "a") as handle:
                handle.write('#include "pages/server_controller.h"\n')
            result = run(root)
            self.assertEqual(result.returncode, 1)
            self.assertIn("app/settings.h:", result.stdout)


if __name__ == "__main__":
    unittest.main()

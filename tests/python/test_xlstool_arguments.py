"""`xlstool`'s command line: a wrong one is refused with a message that says
what is wrong, the verb's usage line and exit code 2, and writes nothing; an
engine error names the file; each verb has its own --help; the manual page
lists every verb and its options."""

import os
import subprocess
import tempfile
import unittest

XLSTOOL = os.environ.get("XLSTOOL", "")
VERBS = ("cells", "copy", "dump", "edit", "from-tsv", "new", "roundtrip", "template")


def run_tool(*args):
    return subprocess.run([XLSTOOL, *args], capture_output=True, text=True, timeout=60)


class XlstoolArgumentsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="xlstool-args-")
        self.book = os.path.join(self.dir, "book.xls")
        result = run_tool("new", self.book)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.tsv = os.path.join(self.dir, "table.tsv")
        with open(self.tsv, "w") as f:
            f.write("a\tb\n1\t2\n")

    def test_wrong_command_lines_are_usage_errors(self):
        out = os.path.join(self.dir, "out.xls")
        # (arguments, what the message says)
        cases = [
            (["cells", self.book, "--bogus"], "not expected: --bogus"),
            (["new", out, "--sheets"], "--sheets"),
            (["new", out, "--sheets", "0"], "not in range"),
            (["new", out, "--sheets", "two"], "--sheets"),
            (["new", out, "--sheets=1.5"], "--sheets"),
            (["new"], "OUT.xls is required"),
            (["new", out, "extra.xls"], "not expected: extra.xls"),
            (["roundtrip", self.book], "OUT.xls is required"),
            (["roundtrip", self.book, out, "--password"], "--password"),
            (["copy", self.book, ""], "an empty file name"),
            (["dump"], "FILE.xls is required"),
            (["template", out, "-x"], "not expected: -x"),
            (["from-tsv", self.tsv], "OUT.xls is required"),
            (["from-tsv", self.tsv, out, "--header=maybe"], "--header"),
            (["edit", self.book], "OUT.xls is required"),
            (["cells", "--manual", self.book], "not expected: --manual"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                result = run_tool(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertTrue(result.stderr.startswith(f"xlstool {args[0]}: "), result.stderr)
                self.assertIn(says, result.stderr)
                self.assertIn(f"usage: xlstool {args[0]} [--password TEXT] ", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(out))

    def test_edit_without_files_lists_its_ops(self):
        result = run_tool("edit")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage: xlstool edit [--password TEXT] IN.xls OUT.xls OP...", result.stderr)
        self.assertIn("ops:\n", result.stderr)
        self.assertIn("set:A1=TEXT", result.stderr)

    def test_unknown_verbs_list_the_verbs(self):
        for name in ("bogus", "--bogus", "Cells"):
            with self.subTest(name=name):
                result = run_tool(name, self.book)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith(f"xlstool: unknown verb '{name}'\n"), result.stderr)
                for verb in VERBS:
                    self.assertIn(f"  xlstool {verb} ", result.stderr)

    def test_the_tool_alone_or_with_help_shows_every_verb(self):
        for args, code in (([], 2), (["--help"], 0), (["-h"], 0)):
            with self.subTest(args=args):
                result = run_tool(*args)
                self.assertEqual(result.returncode, code)
                self.assertTrue(result.stderr.startswith("usage: xlstool VERB [--password TEXT] ARGS..."))
                for verb in VERBS:
                    self.assertIn(f"  xlstool {verb} ", result.stderr)

    def test_each_verb_has_its_own_help(self):
        options = {"new": "--sheets N", "from-tsv": "--header", "edit": "ops:"}
        for verb in VERBS:
            for flag in ("--help", "-h"):
                with self.subTest(verb=verb, flag=flag):
                    result = run_tool(verb, flag)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(f"Usage: xlstool {verb} [OPTIONS]", result.stdout)
                    self.assertIn("--password TEXT", result.stdout)
                    self.assertIn(options.get(verb, "REQUIRED"), result.stdout)

    def test_engine_errors_name_the_file_and_exit_1(self):
        missing = os.path.join(self.dir, "missing.xls")
        garbage = os.path.join(self.dir, "garbage.xls")
        with open(garbage, "wb") as f:
            f.write(b"not a workbook" * 100)
        out = os.path.join(self.dir, "out.xls")
        cases = [
            (["cells", missing], f'{missing}: Can\'t find the file "{missing}"'),
            (["roundtrip", garbage, out], f"{garbage}: "),
            (["edit", garbage, out, "set:A1=x"], f"{garbage}: "),
            (["from-tsv", "--header", missing, out], f"{missing}: Can't open the file"),
            (["edit", self.book, out, "nonsense"], f"{self.book}: op 'nonsense'"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                result = run_tool(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith(f"xlstool {args[0]}: {says}"), result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_options_may_come_anywhere_after_the_verb(self):
        for name, args in (("a.xls", ["new", "--sheets", "2", "{}"]), ("b.xls", ["new", "{}", "--sheets=2"]),
                           ("c.xls", ["from-tsv", "--header", self.tsv, "{}"])):
            with self.subTest(args=args):
                out = os.path.join(self.dir, name)
                result = run_tool(*[out if a == "{}" else a for a in args])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(os.path.exists(out))

    def test_manual_lists_every_verb_and_its_options(self):
        result = run_tool("--manual")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(".TH XLSTOOL 1 "))
        for verb in VERBS:
            self.assertIn("\\fB" + verb.replace("-", "\\-") + "\\fR", result.stdout)
        for option in ("\\fB\\-\\-sheets\\fR \\fIN\\fR", "\\fB\\-\\-header\\fR\n", "\\fB\\-\\-password\\fR"):
            self.assertIn(option, result.stdout)


if __name__ == "__main__":
    unittest.main()

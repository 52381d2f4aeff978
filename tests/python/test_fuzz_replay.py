"""The fuzz replay drivers (fuzz/replay_main.cpp): every kept input of a
folder reaches the target's entry function; an empty or missing folder is no
error; an input the driver cannot take fails the run."""

import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("WR_BUILD_DIR", "")
REPLAY = os.path.join(BUILD, "cell_text_fuzz_replay")


def replay(*paths):
    return subprocess.run([REPLAY, *paths], capture_output=True, text=True, timeout=120)


# A libFuzzer build (-DWR_FUZZ=ON) makes the fuzzers in place of the drivers.
@unittest.skipIf(os.environ.get("WR_FUZZ") == "1", "a libFuzzer build has no replay drivers")
class FuzzReplayTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(REPLAY):
            self.fail("no replay driver at %r (run through ctest, which sets WR_BUILD_DIR)" % REPLAY)

    def test_empty_and_missing_folders_replay_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in (folder, os.path.join(folder, "missing")):
                result = replay(path)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("0 input(s) replayed", result.stdout)

    def test_every_planted_input_is_replayed(self):
        with tempfile.TemporaryDirectory() as folder:
            samples = {"a": b"\x01" + "14.12.2026 09:05".encode(), "b": b"\x02" + "¥-1,234.5".encode(),
                       "c": b"", ".hidden": b"x"}
            for name, data in samples.items():
                with open(os.path.join(folder, name), "wb") as handle:
                    handle.write(data)
            os.mkdir(os.path.join(folder, "sub"))
            result = replay(folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("3 input(s) replayed", result.stdout)
            for name in ("a", "b", "c"):
                self.assertIn(os.path.join(folder, name), result.stderr)
            self.assertNotIn(".hidden", result.stderr)

    def test_an_input_over_the_bound_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "big"), "wb") as handle:
                handle.write(bytes((1 << 20) + 1))
            result = replay(folder)
            self.assertEqual(result.returncode, 1)
            self.assertIn("larger than", result.stderr)


if __name__ == "__main__":
    unittest.main()

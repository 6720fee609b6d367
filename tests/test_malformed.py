"""Malformed input: the answers before the fault, one whole diagnostic line, status 1."""

import unittest

from cases import MALFORMED, ON_WINDOWS
from harness import WINDOWS, ProgramTest, run


class Malformed(ProgramTest):
    def test_table(self):
        for source in ("pipe", "file"):
            for what, stdin, answers, diagnostic in MALFORMED:
                if WINDOWS and what in ON_WINDOWS:
                    answers, diagnostic = ON_WINDOWS[what]
                with self.subTest(what, source=source):
                    self.assertRun(run(stdin, source=source), answers, diagnostic)


if __name__ == "__main__":
    unittest.main()

"""Malformed input: the answers before the fault, one diagnostic line, status 1."""

import unittest

from harness import ProgramTest, run

# (what it shows, input, answers written before the fault, text in the diagnostic)
CASES = [
    # The input ends too early.
    ("empty input", "", [], "min-removals: test count: unexpected end of input"),
    ("blank input", " \n\t\r\n", [], "min-removals: test count: unexpected end of input"),
    ("no value count", "2\n1 4\n", [0], "test case 2: value count: unexpected end of input"),
    ("too few values", "2\n1 4\n3 1 2\n", [0], "min-removals: test case 2: value 3: unexpected end of input"),
    # Tokens that are not optionally signed decimal integers.
    ("letters", "x\n", [], "line 1: test count: not a decimal integer"),
    ("digits then letters", "1\n2 12abc 4\n", [], "line 2: test case 1: value 1: not a decimal integer"),
    ("a decimal point", "2\n1 4\n1 1.5\n", [0], "line 3: test case 2: value 1: not a decimal integer"),
    ("hexadecimal", "1 1 0x10", [], "test case 1: value 1: not a decimal integer"),
    ("a trailing sign", "1 2 5- 5", [], "value 1: not a decimal integer"),
    ("a lone plus", "1 1 +", [], "value 1: not a decimal integer"),
    ("a lone minus before a blank", "1 1 - 3", [], "value 1: not a decimal integer"),
    ("two signs", "1 1 +-3", [], "value 1: not a decimal integer"),
    ("a value count with a fraction", "1 2.0 1 1", [], "test case 1: value count: not a decimal integer"),
    ("a NUL byte ends no token", "1 1 7\0", [], "value 1: not a decimal integer"),
    ("a non-ASCII byte", "1 1 \xa07", [], "value 1: not a decimal integer"),
    # Numbers outside the 32-bit signed range.
    ("just above the range", "1 1 2147483648\n", [], "value 1: number out of the 32-bit signed range"),
    ("just below the range", "1 1 -2147483649\n", [], "value 1: number out of the 32-bit signed range"),
    ("far outside, last in the input", "1 1 99999999999999999999999", [], "out of the 32-bit signed range"),
    ("a test count out of range", "4294967296\n", [], "test count: number out of the 32-bit signed range"),
    # Negative counts.
    ("a negative test count", "-1\n", [], "line 1: test count: must not be negative"),
    ("a negative value count", "2\n0\n-3 1 2 3\n", [0], "line 3: test case 2: value count: must not be negative"),
]


class Malformed(ProgramTest):
    def test_table(self):
        for what, stdin, answers, diagnostic in CASES:
            with self.subTest(what):
                self.assertRefused(run(stdin.encode("latin-1")), answers, diagnostic)

    def test_no_answer_from_a_half_read_token(self):
        # "1 2abc" would answer 0 if the token stopped at "2".
        self.assertRefused(run("2\n1 1\n1 2abc\n"), [0], "test case 2: value 1: not a decimal integer")


if __name__ == "__main__":
    unittest.main()

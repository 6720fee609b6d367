"""Malformed input: the answers before the fault, one whole diagnostic line, status 1."""

import unittest

from harness import WINDOWS, ProgramTest, run

P = "min-removals: "
LONG = "1" + "0" * 40  # longer than a message shows

# (what it shows, input, answers written before the fault, the whole line on standard error)
CASES = [
    # The input ends too early: no line number, no token.
    ("empty input", "", [], P + "test count: unexpected end of input"),
    ("blank input", " \n\t\r\n", [], P + "test count: unexpected end of input"),
    ("no value count", "2\n1 4\n", [0], P + "test case 2: value count: unexpected end of input"),
    ("too few values", "2\n1 4\n3 1 2\n", [0], P + "test case 2: value 3: unexpected end of input"),
    # Tokens that are not optionally signed decimal integers, shown as read.
    ("letters", "x\n", [], P + "line 1: test count: not a decimal integer: 'x'"),
    ("digits then letters", "1\n2 12abc 4\n", [], P + "line 2: test case 1: value 1: not a decimal integer: '12abc'"),
    ("no answer from a half-read token", "2\n1 1\n1 2abc\n", [0],
     P + "line 3: test case 2: value 1: not a decimal integer: '2abc'"),
    ("a fault at the end of a line", "1\n3\n5 x\n6 7\n", [], P + "line 3: test case 1: value 2: not a decimal integer: 'x'"),
    ("a decimal point", "2\n1 4\n1 1.5\n", [0], P + "line 3: test case 2: value 1: not a decimal integer: '1.5'"),
    ("hexadecimal", "1 1 0x10", [], P + "line 1: test case 1: value 1: not a decimal integer: '0x10'"),
    ("a trailing sign", "1 2 5- 5", [], P + "line 1: test case 1: value 1: not a decimal integer: '5-'"),
    ("a lone plus", "1 1 +", [], P + "line 1: test case 1: value 1: not a decimal integer: '+'"),
    ("a lone minus before a blank", "1 1 - 3", [], P + "line 1: test case 1: value 1: not a decimal integer: '-'"),
    ("two signs", "1 1 +-3", [], P + "line 1: test case 1: value 1: not a decimal integer: '+-3'"),
    ("a value count with a fraction", "1 2.0 1 1", [], P + "line 1: test case 1: value count: not a decimal integer: '2.0'"),
    # Bytes a terminal would not show are escaped.
    ("a NUL byte ends no token", "1 1 7\0", [], P + "line 1: test case 1: value 1: not a decimal integer: '7\\x00'"),
    ("a UTF-8 byte-order mark", "\xef\xbb\xbf3\n", [], P + "line 1: test count: not a decimal integer: '\\xef\\xbb\\xbf3'"),
    ("a no-break space", "1 1 \xa07", [], P + "line 1: test case 1: value 1: not a decimal integer: '\\xa07'"),
    ("an escape sequence", "1\n1\n\x1b[2J\n", [], P + "line 3: test case 1: value 1: not a decimal integer: '\\x1b[2J'"),
    ("quote and backslash", "1 1 a'b\\c", [], P + "line 1: test case 1: value 1: not a decimal integer: 'a\\'b\\\\c'"),
    ("a long token is cut", "1 1 " + LONG + "x\n", [],
     P + "line 1: test case 1: value 1: not a decimal integer: '" + LONG[:32] + "'..."),
    # Numbers outside the 32-bit signed range.
    ("just above the range", "1 1 2147483648\n", [],
     P + "line 1: test case 1: value 1: number out of the 32-bit signed range: '2147483648'"),
    ("just below the range", "1 1 -2147483649\n", [],
     P + "line 1: test case 1: value 1: number out of the 32-bit signed range: '-2147483649'"),
    ("far outside, last in the input", "1 1 99999999999999999999999", [],
     P + "line 1: test case 1: value 1: number out of the 32-bit signed range: '99999999999999999999999'"),
    ("a test count out of range", "4294967296\n", [], P + "line 1: test count: number out of the 32-bit signed range: '4294967296'"),
    ("a long number out of range is cut", "1 1 -" + LONG + "\n", [],
     P + "line 1: test case 1: value 1: number out of the 32-bit signed range: '-" + LONG[:31] + "'..."),
    # Junk glued to an out-of-range number makes it no number at all.
    ("out of range with junk", "1 1 2147483648x", [], P + "line 1: test case 1: value 1: not a decimal integer: '2147483648x'"),
    ("far out of range with junk", "1 1 99999999999abc", [],
     P + "line 1: test case 1: value 1: not a decimal integer: '99999999999abc'"),
    # Negative counts.
    ("a negative test count", "-1\n", [], P + "line 1: test count: must not be negative: '-1'"),
    ("a negative value count", "2\n0\n-3 1 2 3\n", [0], P + "line 3: test case 2: value count: must not be negative: '-3'"),
    # Lines are counted by LF alone, so CRLF input gets the same line numbers.
    ("CRLF line ends before the fault", "2\r\n1 4\r\n\r\n2 7 x\r\n", [0],
     P + "line 4: test case 2: value 2: not a decimal integer: 'x'"),
    ("lone CRs are no line breaks", "2\r1 4\r2 7 x\r\n", [0], P + "line 1: test case 2: value 2: not a decimal integer: 'x'"),
    # A Ctrl-Z byte ends text-mode input on Windows; elsewhere it is a byte like any other.
    ("a Ctrl-Z byte", "2\n1 5\n\x1a1 7\n", [0],
     P + "test case 2: value count: unexpected end of input" if WINDOWS
     else P + "line 3: test case 2: value count: not a decimal integer: '\\x1a1'"),
    ("other whitespace is no line break", "2\n\v\f1 4\t\n2 7 1.0", [0],
     P + "line 3: test case 2: value 2: not a decimal integer: '1.0'"),
]


class Malformed(ProgramTest):
    def test_table(self):
        for what, stdin, answers, diagnostic in CASES:
            with self.subTest(what):
                self.assertRefused(run(stdin.encode("latin-1")), answers, diagnostic)


if __name__ == "__main__":
    unittest.main()

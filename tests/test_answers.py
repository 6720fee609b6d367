"""Well-formed input: one answer line per test case, in input order."""

import tempfile
import unittest

from harness import SANITIZED, ProgramTest, run, run_on_fd, unix_only

# (what it shows, input, expected answers)
CASES = [
    ("no test cases", "0\n", []),
    ("no test cases, and nothing after the count", "0", []),
    ("a test case without values", "1\n0\n", [0]),
    ("empty test cases between others", "3\n0\n2 5 5\n0\n", [0, 0, 0]),
    ("one value", "1\n1\n42\n", [0]),
    ("all equal", "1\n4\n9 9 9 9\n", [0]),
    ("all different", "1\n5\n1 2 3 4 5\n", [4]),
    ("sample batch", "4\n5\n1 2 2 3 2\n3\n7 -7 7\n4\n10 20 30 40\n0\n", [2, 1, 3, 0]),
    ("a value and its negation differ", "1 5 7 -7 7 0 7", [2]),
    ("zero is an ordinary value", "1\n4\n0 0 -0 +0\n", [0]),
    ("signed tokens", "+1\n+3\n-1 +1 1\n", [1]),
    ("leading zeros are decimal", "1\n3\n010 10 0010\n", [0]),
    ("ties: the top count wins whichever value comes first", "2\n6\n3 3 1 1 2 2\n5\n-5 9 -5 9 0\n", [4, 3]),
    ("the 32-bit limits are ordinary, separate keys",
     "1\n5\n-2147483648 2147483647 -2147483648 -2147483647 2147483646\n", [3]),
    ("one token per line", "2\n3\n1\n1\n2\n0\n", [1, 0]),
    ("all tokens on one line", "2 3 1 1 2 0", [1, 0]),
    ("tabs, blank lines and odd breaks", "\n\n2\t3\n\n1\t\t1   2\n\n\n0\n\n", [1, 0]),
    ("CRLF line ends", "2\r\n3\r\n1 1 2\r\n0\r\n", [1, 0]),
    ("vertical tab and form feed separate tokens", "1\v2\f7\v7", [0]),
    ("no newline after the last value", "1\n2\n1 2", [1]),
    ("input after the last test case is ignored", "1\n2\n3 3\n99 junk 1.5 -", [0]),
    ("even an unfinished test case after the last", "1\n1\n5\n4 1 2", [0]),
]


class WellFormed(ProgramTest):
    def test_table(self):
        for what, stdin, answers in CASES:
            with self.subTest(what):
                self.assertAnswers(run(stdin), answers)

    @unix_only("a C library that gives back what it read ahead when the program exits")
    def test_a_file_is_left_just_after_the_last_test_case(self):
        # What follows is left for the next reader of the same file.
        with tempfile.TemporaryFile() as f:
            f.write(b"2\n1 4\n2 3 3\nnext reader's\n")
            f.seek(0)
            self.assertAnswers(run_on_fd(f.fileno()), [0, 0])
            self.assertEqual(f.read(), b"\nnext reader's\n")

    def test_arguments_are_ignored(self):
        self.assertAnswers(run("1\n3\n4 4 5\n", args=["--help", "-x", "file.txt"]), [1])

    def test_large_test_case(self):
        # 200,000 values: 1000 distinct values, the value 7 occurring most.
        values = [v % 1000 for v in range(199_000)] + [7] * 1000
        stdin = f"2\n{len(values)}\n{' '.join(map(str, values))}\n3\n1 2 3\n"
        self.assertAnswers(run(stdin), [len(values) - 1199, 2])

    def test_a_value_occurring_more_than_65536_times(self):
        # Counts that wrapped at 16 bits would make 5 (70,000 times) lose to 6 (9,000 times).
        stdin = "1\n79000\n" + "5 " * 70_000 + "6 " * 9_000 + "\n"
        self.assertAnswers(run(stdin), [9_000])

    @unittest.skipIf(SANITIZED, "34 MB of input is slow under the sanitizers; the release suite runs it")
    def test_a_test_case_of_more_than_2_pow_24_values(self):
        # 1000 twos first, then 2^24 ones: an answer of 1000 needs every one counted.
        n = 2**24 + 1000
        stdin = b"1\n%d\n" % n + b"2 " * 1000 + b"1 " * 2**24 + b"\n"
        self.assertAnswers(run(stdin, timeout=240), [1000])

    def test_many_test_cases(self):
        cases = [[c % 7, c % 7, c] for c in range(20_000)]
        stdin = f"{len(cases)}\n" + "".join(f"3 {a} {b} {c}\n" for a, b, c in cases)
        expected = [0 if a == c else 1 for a, _, c in cases]
        self.assertAnswers(run(stdin), expected)


if __name__ == "__main__":
    unittest.main()

"""Well-formed input: one answer line per test case, in input order."""

import unittest

from cases import ANSWERS
from harness import SANITIZED, ProgramTest, run, skip_if, unix_only


class WellFormed(ProgramTest):
    def test_table(self):
        for source in ("pipe", "file"):
            for what, stdin, answers in ANSWERS:
                with self.subTest(what, source=source):
                    self.assertRun(run(stdin, source=source), answers)

    @unix_only("a C library that gives back what it read ahead when the program exits")
    def test_a_file_is_left_just_after_the_last_test_case(self):
        # What follows is left for the next reader of the same file, glued or not.
        cases = [
            ("after whitespace", b"2\n1 4\n2 3 3\nnext reader's\n", [0, 0], b"\nnext reader's\n"),
            ("glued", b"1 2 5 6-7 x", [1], b"-7 x"),
            ("after a last value count of 0", b"2 1 1 0+4", [0, 0], b"+4"),
            ("after a test count of 0", b"0.5", [], b".5"),
        ]
        for what, data, answers, rest in cases:
            with self.subTest(what):
                result = run(data, source="file")
                self.assertRun(result, answers)
                self.assertEqual(result.left, rest)

    def test_arguments_are_ignored(self):
        self.assertRun(run("1\n3\n4 4 5\n", args=["--help", "-x", "file.txt"]), [1])

    def test_large_test_case(self):
        # 200,000 values: 1000 distinct values, the value 7 occurring most.
        values = [v % 1000 for v in range(199_000)] + [7] * 1000
        stdin = f"2\n{len(values)}\n{' '.join(map(str, values))}\n3\n1 2 3\n"
        self.assertRun(run(stdin), [len(values) - 1199, 2])

    def test_a_value_occurring_more_than_65536_times(self):
        # Counts that wrapped at 16 bits would make 5 (70,000 times) lose to 6 (9,000 times).
        stdin = "1\n79000\n" + "5 " * 70_000 + "6 " * 9_000 + "\n"
        self.assertRun(run(stdin), [9_000])

    @skip_if(
        SANITIZED, "34 MB of input is slow under the sanitizers; the release suite runs it", expected_on=("sanitized",)
    )
    def test_a_test_case_of_more_than_2_pow_24_values(self):
        # 1000 twos first, then 2^24 + 1 ones: an answer of 1000 needs every one counted, one past
        # where a count kept in a float stops growing.
        n = 2**24 + 1001
        stdin = b"1\n%d\n" % n + b"2 " * 1000 + b"1 " * (2**24 + 1) + b"\n"
        self.assertRun(run(stdin, bound=20), [1000])

    def test_many_test_cases(self):
        cases = [[c % 7, c % 7, c] for c in range(20_000)]
        stdin = f"{len(cases)}\n" + "".join(f"3 {a} {b} {c}\n" for a, b, c in cases)
        expected = [0 if a == c else 1 for a, _, c in cases]
        self.assertRun(run(stdin), expected)


if __name__ == "__main__":
    unittest.main()

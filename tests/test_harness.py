"""The harness itself: its comparison rejects what differs from the expected
run in any one respect; it stops a program that does not end within the
bound; and under strict skips only a declared skip is a skip. These start
no min-removals: they hold the oracle of every other suite."""

import os
import platform
import time
import unittest
from unittest import mock

from cases import NOT_DECIMAL, P
from harness import KIND, NEWLINE, ProgramTest, Result, run, skip_if

DIAGNOSTIC = P + f"line 1: test count: {NOT_DECIMAL}: 'x'"
# This machine's glibc version, as a tuple; empty for another C library.
GLIBC = tuple(int(part) for part in platform.libc_ver()[1].split(".") if part.isdigit())
OTHER_NEWLINE = "\n" if NEWLINE == "\r\n" else "\r\n"


class AssertRun(ProgramTest):
    def test_the_expected_run_passes(self):
        self.assertRun(Result(f"1{NEWLINE}2{NEWLINE}".encode(), b"", 0), [1, 2])
        self.assertRun(Result(f"1{NEWLINE}".encode(), f"{DIAGNOSTIC}{NEWLINE}".encode(), 1), [1], DIAGNOSTIC)

    def test_a_run_differing_in_one_respect_fails(self):
        # (what differs, the run, the answers and the diagnostic expected of it)
        cases = [
            ("an answer", Result(f"1{NEWLINE}3{NEWLINE}".encode(), b"", 0), [1, 2], ""),
            ("an answer too many", Result(f"1{NEWLINE}2{NEWLINE}".encode(), b"", 0), [1], ""),
            ("the line ending of an answer", Result(f"1{OTHER_NEWLINE}".encode(), b"", 0), [1], ""),
            ("no line ending after the last answer", Result(b"1", b"", 0), [1], ""),
            ("a status of 1 without a diagnostic", Result(f"1{NEWLINE}".encode(), b"", 1), [1], ""),
            ("a diagnostic with status 0", Result(b"", f"{DIAGNOSTIC}{NEWLINE}".encode(), 0), [], DIAGNOSTIC),
            ("a status of 2", Result(b"", f"{DIAGNOSTIC}{NEWLINE}".encode(), 2), [], DIAGNOSTIC),
            ("another message", Result(b"", f"{DIAGNOSTIC}!{NEWLINE}".encode(), 1), [], DIAGNOSTIC),
            ("the diagnostic's line ending", Result(b"", f"{DIAGNOSTIC}{OTHER_NEWLINE}".encode(), 1), [], DIAGNOSTIC),
            ("stderr written on success", Result(f"1{NEWLINE}".encode(), b"warning\n", 0), [1], ""),
            ("no diagnostic where one is due", Result(b"", b"", 1), [], DIAGNOSTIC),
        ]
        for what, result, answers, diagnostic in cases:
            with self.subTest(what):
                with self.assertRaises(self.failureException):
                    self.assertRun(result, answers, diagnostic)

    def test_a_failure_names_the_first_differing_answer(self):
        # (what differs, the answers written, those wanted, how the failure begins): the first line that
        # differs, as each side has it, where one side may have none.
        cases = [
            ("the second of three", ["1", "3", "3"], [1, 2, 3], "answer 2: got '3', want '2'; lines written: 3,"),
            ("one missing", ["1"], [1, 2], "answer 2: got nothing, want '2'; lines written: 1, wanted: 2"),
            ("one too many", ["1", "2"], [1], "answer 2: got '2', want nothing; lines written: 2, wanted: 1"),
        ]
        for what, written, answers, message in cases:
            with self.subTest(what):
                result = Result("".join(a + NEWLINE for a in written).encode(), b"", 0)
                with self.assertRaises(self.failureException) as failure:
                    self.assertRun(result, answers)
                self.assertTrue(str(failure.exception).startswith(message), failure.exception)


class StrictSkips(ProgramTest):
    def test_under_strict_skips_only_a_declared_skip_is_a_skip(self):
        # Two tests skipped on this kind of build, one declared expected here and one declared nowhere,
        # run with strict skips in force: the first is a skip, the second a failure.
        class Skipped(ProgramTest):
            @skip_if(True, "the declared skip", expected_on=(KIND,))
            def test_declared(self):
                pass

            @skip_if(True, "the undeclared skip")
            def test_undeclared(self):
                pass

        result = unittest.TestResult()
        with mock.patch("harness.STRICT_SKIPS", True):
            unittest.defaultTestLoader.loadTestsFromTestCase(Skipped).run(result)
        skipped = [test.id().rsplit(".", 1)[1] for test, _ in result.skipped]
        failed = [test.id().rsplit(".", 1)[1] for test, _ in result.failures]
        self.assertEqual((skipped, failed), (["test_declared"], ["test_undeclared"]))


class HeapCheck(ProgramTest):
    @skip_if(GLIBC < (2, 34), "the C library has no debugging malloc to load (glibc 2.34 and later)")
    @skip_if(
        KIND != "native",
        "glibc's debugging malloc is loaded into the runs of a native build alone",
        expected_on=("sanitized", "windows", "qemu"),
    )
    def test_a_native_run_has_its_heap_checked(self):
        # A shell stands in for the program: the process the harness starts has glibc's debugging
        # malloc loaded, set to abort on a damaged block (glibc.malloc.check=3).
        # So too where the caller gives the run an environment of its own (a document's example, say).
        script = 'grep -o "libc_malloc_debug\\.so[^ ]*" /proc/$$/maps | uniq; echo "$GLIBC_TUNABLES"'
        for what, popen in (
            ("in the harness's environment", {}),
            ("given its own environment", {"env": dict(os.environ, LC_ALL="C")}),
        ):
            with self.subTest(what):
                result = run(wrapper=["sh", "-c", script], **popen)
                self.assertEqual(
                    (result.stdout, result.stderr, result.status),
                    ("libc_malloc_debug.so.0\nglibc.malloc.check=3\n", "", 0),
                )


class Bound(ProgramTest):
    @skip_if(
        KIND != "native",
        "the bound is the harness's, tested once, on a native build",
        expected_on=("sanitized", "windows", "qemu"),
    )
    def test_a_program_that_does_not_end_is_stopped_within_the_bound(self):
        # A shell that sleeps stands in for the program (which it is handed as arguments, unused).
        # Every run of a native build ends in well under a second, so a run still going after
        # BOUND seconds is a hang, and fails within that many seconds: not a minute later.
        started = time.monotonic()
        with self.assertRaises(TimeoutError):
            run(b"1 1 5\n", wrapper=["sh", "-c", "sleep 60"])
        self.assertLess(time.monotonic() - started, 6)


if __name__ == "__main__":
    unittest.main()

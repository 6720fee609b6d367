"""The harness itself: its comparison rejects what differs from the expected
run in any one respect; it stops a program that does not end within the
bound; and under strict skips only a declared skip is a skip. These start
no min-removals: they hold the oracle of every other suite."""

import os
import platform
import signal
import time
import unittest
from unittest import mock

from cases import NOT_DECIMAL, P
from harness import KIND, NEWLINE, ProgramTest, Result, Session, converse, run, skip_if, unix_only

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
            ("killed by a signal after its answers", Result(f"1{NEWLINE}".encode(), b"", -signal.SIGSEGV), [1], ""),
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


@unix_only("a shell to stand in for the program")
class Outcomes(ProgramTest):
    def test_each_way_a_process_ends_is_seen_as_it_was(self):
        # A shell stands in for the program (which it is handed as arguments, unused). What the harness
        # reports is what the process did: its output, its status, or the signal that ended it (negated).
        big = b"1 1 5\n" * 200_000  # more than a pipe holds: the rest is fed to a process that stopped reading
        # (what, the shell's script, the input and where it comes from, what the run must be seen to do)
        cases = [
            ("an exit with a status of its own", "echo 1; exit 3", b"", "pipe", ("1\n", "", 3)),
            ("one ended by a signal", "echo 1; kill -SEGV $$", b"", "pipe", ("1\n", "", -signal.SIGSEGV)),
            # The signal the harness stops a hung run with, sent by no bound: a kill, not a hang.
            ("one killed, not by the bound", "echo 1; kill -KILL $$", b"", "pipe", ("1\n", "", -signal.SIGKILL)),
            (
                "one that reads to the end of its input",
                "cat; echo end >&2",
                b"1 1 5\n",
                "pipe",
                ("1 1 5\n", "end\n", 0),
            ),
            ("one that reads a file to its end", "cat; echo end >&2", b"1 1 5\n", "file", ("1 1 5\n", "end\n", 0)),
            ("one that stops reading early", "head -c 1 >/dev/null; echo 1", big, "pipe", ("1\n", "", 0)),
        ]
        for what, script, stdin, source, seen in cases:
            with self.subTest(what):
                result = run(stdin, source=source, wrapper=["sh", "-c", script])
                self.assertEqual((result.stdout, result.stderr, result.status), seen)

    def test_a_conversation_fails_on_a_program_that_waits_for_the_end_of_its_input(self):
        # The program behind a pipe held open must answer each line as it comes and exit by itself after
        # the last test case; one that waits for more input, or for the pipe to close, is stopped and fails.
        def scenario(session):
            session.send("1\n")
            self.assertEqual(session.next_line(), "1\n")

        # (what, the shell's script, the failure's message, or None where the conversation passes)
        cases = [
            ("one that answers and exits", "read count; echo 1", None),
            ("one that answers, then waits for the end of its input", "read count; echo 1; cat >/dev/null", "exit"),
            ("one that answers only at the end of its input", "cat >/dev/null; echo 1", "no complete answer"),
        ]
        for what, script, failure in cases:
            with self.subTest(what), mock.patch("harness.COMMAND", ["sh", "-c", script]):
                with mock.patch.object(Session, "WAIT", 0.5):
                    if failure is None:
                        result = converse(scenario)
                        self.assertEqual((result.stdout, result.stderr, result.status), ("", "", 0))
                        continue
                    started = time.monotonic()
                    with self.assertRaisesRegex(AssertionError, failure):
                        converse(scenario)
                    self.assertLess(time.monotonic() - started, 2)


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

    @skip_if(
        KIND != "native",
        "the bound is the harness's, tested once, on a native build",
        expected_on=("sanitized", "windows", "qemu"),
    )
    def test_a_program_that_leaves_its_output_held_open_is_stopped_within_the_bound(self):
        # It exits at once, but a process it started keeps its standard output open: the run is not over
        # until that closes, so it is a hang too, stopped (that process with it) within the bound given.
        started = time.monotonic()
        with self.assertRaisesRegex(TimeoutError, "left a process holding its output open"):
            run(b"1 1 5\n", wrapper=["sh", "-c", "sleep 10 & echo 1"], bound=0.5)
        self.assertLess(time.monotonic() - started, 1.5)


if __name__ == "__main__":
    unittest.main()

"""Standard input that cannot be read and standard output that cannot be written."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from cases import P, READ_ERROR, WRITE_ERROR
from harness import WINDOWS, ProgramTest, run, skip_if, unix_only


class ReadErrors(ProgramTest):
    """A failed read is neither the end of the input nor the end of a token."""

    def test_unreadable_input(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        # The reason is the C runtime's: under Wine, Windows' runtime calls both an invalid argument.
        cases = [
            ("a directory", directory, {}, "Invalid argument" if WINDOWS else "Is a directory"),
            (
                "a closed standard input",
                subprocess.DEVNULL,
                {"preexec_fn": lambda: os.close(0)},
                "Invalid argument" if WINDOWS else "Bad file descriptor",
            ),
        ]
        for what, stdin, popen, reason in cases:
            with self.subTest(what):
                self.assertRun(run(stdin, **popen), [], P + f"{READ_ERROR}: {reason}")

    @unix_only("a non-blocking pipe")
    def test_token_split_by_a_pause_on_a_non_blocking_pipe(self):
        # The last value arrives in part, then the read would block: the value is not 12, nor is "-" malformed.
        for what, data in [("inside the number", b"2\n1 5\n2\n12 12"), ("after a sign", b"2\n1 5\n1 -")]:
            with self.subTest(what):
                reader, writer = os.pipe()
                self.addCleanup(os.close, writer)
                self.addCleanup(os.close, reader)
                os.set_blocking(reader, False)
                os.write(writer, data)
                self.assertRun(run(reader), [0], P + f"{READ_ERROR}: Resource temporarily unavailable")

    @unix_only("strace and a FIFO")
    @skip_if(shutil.which("strace") is None, "needs strace to inject the error (Debian: strace)")
    def test_io_error_inside_a_token(self):
        # The first read of the FIFO gets "...12", the start of the last value; strace fails the second with EIO.
        with tempfile.TemporaryDirectory() as tmp:
            fifo = os.path.join(tmp, "input")
            os.mkfifo(fifo)
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, reader)
            os.set_blocking(reader, True)
            writer = os.open(fifo, os.O_WRONLY)
            self.addCleanup(os.close, writer)
            os.write(writer, b"2\n1 5\n1\n12")
            strace = [
                "strace",
                "-qq",
                "-o",
                "/dev/null",
                "-P",
                fifo,
                "-e",
                "trace=read",
                "-e",
                "inject=read:error=EIO:when=2",
            ]
            # LeakSanitizer cannot run under a tracer.
            env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
            self.assertRun(run(reader, wrapper=strace, env=env), [0], P + f"{READ_ERROR}: Input/output error")


def a_pipe_without_reader() -> int:
    """The writing end of a pipe whose reader has gone away."""
    reader, writer = os.pipe()
    os.close(reader)
    return writer


class WriteErrors(ProgramTest):
    def test_unwritable_output(self):
        gone = a_pipe_without_reader()
        self.addCleanup(os.close, gone)
        # Windows has no SIGPIPE: there a reader gone is a write error whatever is ignored, and under Wine,
        # Windows' runtime calls it an invalid argument.
        with open("/dev/full", "wb") as full:
            cases = [
                ("full disk", {"stdout": full}, "No space left on device"),
                (
                    "closed output",
                    {"stdout": subprocess.DEVNULL, "preexec_fn": lambda: os.close(1)},
                    "Bad file descriptor",
                ),
                (
                    "a reader gone, SIGPIPE ignored",
                    {"stdout": gone, "preexec_fn": lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)},
                    "Invalid argument" if WINDOWS else "Broken pipe",
                ),
            ]
            for what, streams, reason in cases:
                with self.subTest(what):
                    self.assertRun(run(b"2\n1 5\n1 6\n", **streams), [], P + f"{WRITE_ERROR}: {reason}")

    @unix_only("SIGPIPE")
    def test_a_reader_gone_ends_it_on_sigpipe(self):
        # As any filter: killed by the signal at the first answer, with no message.
        gone = a_pipe_without_reader()
        self.addCleanup(os.close, gone)
        result = run(b"2\n1 5\n1 6\n", stdout=gone)
        self.assertEqual((result.status, result.stderr), (-signal.SIGPIPE, ""), result)


if __name__ == "__main__":
    unittest.main()

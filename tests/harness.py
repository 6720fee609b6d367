"""Runs the built min-removals executable the way a user meets it."""

import os
import shlex
import subprocess
import unittest

EXE = os.environ["MIN_REMOVALS"]
SANITIZED = os.environ.get("MIN_REMOVALS_SANITIZED") == "1"
# How to start the program: itself, or through an emulator (Wine for the Windows build).
EMULATOR = shlex.split(os.environ.get("MIN_REMOVALS_EMULATOR", ""))
COMMAND = [*EMULATOR, EXE]
WINDOWS = EXE.lower().endswith(".exe")
# qemu-user (the arm64 build) runs the program inside its own process, its own mappings beside the program's.
EMULATED_BY_QEMU = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("qemu-")
# The program writes in text mode: on Windows every line, answer or diagnostic, ends in CR LF.
NEWLINE = "\r\n" if WINDOWS else "\n"


def unix_only(reason: str):
    """Skips a test that needs a Unix facility on Windows, saying which."""
    return unittest.skipIf(WINDOWS, f"needs {reason}, which Windows lacks")


def not_under_qemu(reason: str):
    """Skips a test that cannot run under qemu-user, saying why."""
    return unittest.skipIf(EMULATED_BY_QEMU, f"cannot run under qemu-user: {reason}")


class Result:
    def __init__(self, stdout: bytes, stderr: bytes, status: int):
        self.stdout = stdout.decode("latin-1")
        self.stderr = stderr.decode("latin-1")
        self.status = status

    def __repr__(self):
        return f"status={self.status} stdout={self.stdout!r} stderr={self.stderr!r}"


# Under Wine, glibc's dynamic loader now and then fails an assertion as
# Wine's process exits ("_dl_fini: Assertion ... failed", status 127), after
# the program has written everything (once in 30,000 runs here). Such a run
# says nothing about the program and is repeated; a fault of the program's
# own shows on every attempt.
EMULATOR_BREAKDOWN = b"Inconsistency detected by ld.so: "
ATTEMPTS = 3 if EMULATOR else 1


def run(stdin: bytes | str, args=(), timeout=60, **popen) -> Result:
    if isinstance(stdin, str):
        stdin = stdin.encode()
    for _ in range(ATTEMPTS):
        done = subprocess.run([*COMMAND, *args], input=stdin, capture_output=True, timeout=timeout, **popen)
        if EMULATOR_BREAKDOWN not in done.stderr:
            break
    return Result(done.stdout, done.stderr, done.returncode)


def run_on_fd(stdin_fd: int, argv=tuple(COMMAND), **popen) -> Result:
    """Runs the program (or `argv`) with standard input on an open file descriptor."""
    done = subprocess.run(list(argv), stdin=stdin_fd, capture_output=True, timeout=60, **popen)
    return Result(done.stdout, done.stderr, done.returncode)


class ProgramTest(unittest.TestCase):
    def assertAnswers(self, result: Result, answers: list[int]):
        """A clean run: exactly these answer lines, nothing on stderr, status 0."""
        self.assertEqual(result.stdout, "".join(f"{a}{NEWLINE}" for a in answers), result)
        self.assertEqual(result.stderr, "", result)
        self.assertEqual(result.status, 0, result)

    def assertRefused(self, result: Result, answers: list[int], diagnostic: str):
        """A refused run: the answers before the fault, exactly this diagnostic line, status 1."""
        self.assertEqual(result.stdout, "".join(f"{a}{NEWLINE}" for a in answers), result)
        self.assertEqual(result.stderr, diagnostic + NEWLINE, result)
        self.assertEqual(result.status, 1, result)

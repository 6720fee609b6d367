"""Runs the built min-removals executable the way a user meets it."""

import ctypes.util
import filecmp
import os
import selectors
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

EXE = os.environ["MIN_REMOVALS"]
# The reference (what it is: tests/reference.cpp), to hold the program to on well-formed input.
REFERENCE = os.environ.get("MIN_REMOVALS_REFERENCE", "")
# A program compared with itself would hold every figure it is measured by against its own.
if REFERENCE and filecmp.cmp(REFERENCE, EXE, shallow=False):
    raise RuntimeError(f"the reference {REFERENCE} is the program under test {EXE}, or a copy of it")
SANITIZED = os.environ.get("MIN_REMOVALS_SANITIZED") == "1"
# How to start the program: itself, or through an emulator (Wine for Windows, qemu-user for arm64).
EMULATOR = shlex.split(os.environ.get("MIN_REMOVALS_EMULATOR", ""))
COMMAND = [*EMULATOR, EXE]
WINDOWS = EXE.lower().endswith(".exe")
# qemu-user (the arm64 build) runs the program inside its own process, its own mappings beside the program's.
EMULATED_BY_QEMU = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("qemu-")
# The program writes in text mode: on Windows every line, answer or diagnostic, ends in CR LF.
NEWLINE = "\r\n" if WINDOWS else "\n"
# How long a run may take before it counts as hung, in a native build's seconds: a
# native build answers every input here in under a second (measured on the release
# build through this harness, on a machine of two cores: at most 0.52 s on this bound,
# and 0.43 to 0.68 s for the largest input, 2^24 values, which has a bound of its own),
# so an answer that has not come in BOUND seconds is not coming. Under the sanitizers
# or an emulator (Wine starts its services, qemu translates every instruction) a run
# takes many times as long, and every bound is PATIENCE times as long.
BOUND = 5
PATIENCE = 12 if EMULATOR else 4 if SANITIZED else 1


# The kind of build under test: where a test may be skipped is said in these terms.
KINDS = ("native", "sanitized", "windows", "qemu")
KIND = "windows" if WINDOWS else "qemu" if EMULATED_BY_QEMU else "sanitized" if SANITIZED else "native"
# Set by CI: there a test skipped on a kind of build where its skip is not declared
# expected fails instead, so that a missing tool or a lost build setting cannot
# quietly stop a test from guarding anything.
STRICT_SKIPS = os.environ.get("MIN_REMOVALS_STRICT_SKIPS") == "1"
_expected_skips = set()
# Said once a suite, on standard error, where CI looks for it in each suite's output: whatever environment
# the suite was started with, strict skips are in force in it.
if STRICT_SKIPS:
    print("harness: strict skips in force", file=sys.stderr)

# On a native build, where glibc has its debugging malloc (2.34 and later), every
# run checks its heap: a write past the end of a block aborts the run when the
# block is freed, where the plain malloc lets it land unseen in the block's
# slack. The sanitizers check the heap their own way.
_MALLOC_DEBUG = ctypes.util.find_library("c_malloc_debug") if KIND == "native" else None
HEAP_CHECK = {"LD_PRELOAD": _MALLOC_DEBUG, "GLIBC_TUNABLES": "glibc.malloc.check=3"} if _MALLOC_DEBUG else {}


def skip_if(condition: bool, reason: str, *, expected_on: tuple[str, ...] = ()):
    """Skips the test where `condition` holds, saying `reason`. `expected_on`
    names the kinds of build (KINDS) on which the skip is expected; a skip
    anywhere else fails the test under STRICT_SKIPS."""
    if not set(expected_on) <= set(KINDS):
        raise ValueError(f"unknown kinds of build in {expected_on}; the kinds are {KINDS}")
    if condition and KIND in expected_on:
        _expected_skips.add(reason)
    return unittest.skipIf(condition, reason)


def unix_only(reason: str):
    """Skips a test that needs a Unix facility on Windows, saying which."""
    return skip_if(WINDOWS, f"needs {reason}, which Windows lacks", expected_on=("windows",))


def not_under_qemu(reason: str):
    """Skips a test that cannot run under qemu-user, saying why."""
    return skip_if(EMULATED_BY_QEMU, f"cannot run under qemu-user: {reason}", expected_on=("qemu",))


class Result:
    def __init__(self, stdout: bytes, stderr: bytes, status: int):
        self.stdout = stdout.decode("latin-1")
        self.stderr = stderr.decode("latin-1")
        self.status = status
        self.left = None  # with input from a regular file: what the run left unread of it

    def __repr__(self):
        def cut(text: str) -> str:
            return repr(text) if len(text) <= 300 else f"{text[:300]!r}... ({len(text)} characters)"

        return f"status={self.status} stdout={cut(self.stdout)} stderr={cut(self.stderr)}"


# Under Wine, glibc's dynamic loader now and then fails an assertion as
# Wine's process exits ("_dl_fini: Assertion ... failed", status 127), after
# the program has written everything (once in 30,000 runs here). Such a run
# says nothing about the program and is repeated; a fault of the program's
# own shows on every attempt.
EMULATOR_BREAKDOWN = "Inconsistency detected by ld.so: "
ATTEMPTS = 3 if EMULATOR else 1


def start(argv: list[str], stdin, **popen) -> subprocess.Popen:
    """Starts argv with its standard output and error piped to us (unless `popen` says otherwise)."""
    # A session of its own, so that stopping it stops an emulator's or a wrapper's children too.
    popen = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **popen}
    popen["env"] = {**popen.get("env", os.environ), **HEAP_CHECK}
    return subprocess.Popen(argv, stdin=stdin, start_new_session=True, **popen)


def _repeated(attempt) -> Result:
    """Runs attempt() until the emulator has not broken the run, at most ATTEMPTS times; returns the last result."""
    for _ in range(ATTEMPTS):
        result = attempt()
        if EMULATOR_BREAKDOWN not in result.stderr:
            break
    return result


def _run_once(argv: list[str], stdin, data: bytes | None, timeout: float, popen: dict) -> Result:
    """Starts argv once, feeds it `data` (if any) and waits; returns what it did."""
    proc = start(argv, subprocess.PIPE if data is not None else stdin, **popen)
    written = {}

    def drain(name: str):
        with getattr(proc, name) as stream:
            written[name] = stream.read()

    def feed():
        try:
            proc.stdin.write(data)
        except BrokenPipeError:
            pass  # the program stopped reading, as it may
        finally:
            try:
                proc.stdin.close()
            except BrokenPipeError:
                pass

    threads = [threading.Thread(target=drain, args=(n,)) for n in ("stdout", "stderr") if getattr(proc, n)]
    if data is not None:
        threads.append(threading.Thread(target=feed))
    deadline = time.monotonic() + timeout
    for thread in threads:
        thread.start()
    timed_out = _wait(proc, timeout)
    for thread in threads:
        thread.join(max(0, deadline - time.monotonic()))
    if any(thread.is_alive() for thread in threads):
        # It exited, but what it started holds its output open (or its input unread): a hang all the same.
        stop(proc)
        for thread in threads:
            thread.join()
        raise TimeoutError(f"{argv} left a process holding its output open past {timeout} s")
    if timed_out:
        raise TimeoutError(f"{argv} did not finish within {timeout} s")
    return Result(written.get("stdout", b""), written.get("stderr", b""), proc.returncode)


def stop(proc: subprocess.Popen):
    """Kills the process and everything it started (it leads a session of its own)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _wait(proc: subprocess.Popen, timeout: float) -> bool:
    """Waits for the process, killing it after `timeout` seconds; returns whether the timeout killed it."""
    killed = threading.Event()

    def kill():
        killed.set()
        stop(proc)

    timer = threading.Timer(timeout, kill)
    timer.start()
    proc.wait()
    timer.cancel()
    return killed.is_set() and proc.returncode == -signal.SIGKILL


def run(
    stdin: bytes | str | int = b"",
    *,
    source="pipe",
    args=(),
    wrapper=(),
    program=None,
    command=None,
    bound=BOUND,
    **popen,
) -> Result:
    """Runs the program as a user would and returns what it did.

    `stdin` is the input: bytes or text, which come through a pipe, or with
    source="file" from a regular file, whose unread rest the result keeps
    (`left`); or an open file descriptor, handed over as it is. `wrapper` is a command that starts the program (strace, say);
    `program` runs another executable in its place (the reference); `command`
    is a whole command line run in place of all that, which starts the
    program its own way (a shell running a document's example, a chroot),
    with the same bound and heap check; `bound` is how long a native build
    may take (see BOUND); `popen` goes to subprocess.Popen (stdout=, stderr=,
    cwd=, env=). A run that the emulator itself broke is repeated."""
    timeout = bound * PATIENCE
    if isinstance(stdin, str):
        stdin = stdin.encode("latin-1")
    argv = list(command) if command else [*wrapper, *EMULATOR, program or EXE, *args]

    def attempt() -> Result:
        if isinstance(stdin, int):
            return _run_once(argv, stdin, None, timeout, popen)
        if source == "file":
            with tempfile.TemporaryFile() as f:
                f.write(stdin)
                f.seek(0)
                result = _run_once(argv, f, None, timeout, popen)
                result.left = f.read()
                return result
        return _run_once(argv, None, stdin, timeout, popen)

    return _repeated(attempt)


class Session:
    """The program behind a pipe held open: input sent piece by piece, answers read as they come."""

    WAIT = BOUND * PATIENCE  # seconds; a bound on waiting, never the thing tested

    def __init__(self):
        self.proc = start(COMMAND, subprocess.PIPE)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)

    def send(self, text: str):
        self.proc.stdin.write(text.encode("latin-1"))
        self.proc.stdin.flush()

    def next_line(self) -> str:
        """The next line of standard output, waiting at most WAIT seconds for it."""
        line = b""
        deadline = time.monotonic() + self.WAIT
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                raise AssertionError(f"no complete answer line within {self.WAIT} s; got {line!r}")
            byte = os.read(self.proc.stdout.fileno(), 1)
            if not byte:
                raise AssertionError(f"standard output closed; got {line!r}")
            line += byte
        return line.decode("latin-1")

    def finish(self) -> Result:
        """Waits for the program to exit by itself, standard input still open; returns what else it did."""
        if _wait(self.proc, self.WAIT):
            raise AssertionError(f"the program did not exit within {self.WAIT} s")
        return Result(self.proc.stdout.read(), self.proc.stderr.read(), self.proc.returncode)

    def close(self):
        if self.proc.returncode is None:
            stop(self.proc)
            self.proc.wait()
        self.selector.close()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass


def converse(scenario) -> Result:
    """Runs scenario(session) against the program behind a pipe held open, then
    waits for the program to exit by itself; returns what it did after the
    scenario. A conversation that the emulator itself broke is repeated."""

    def attempt() -> Result:
        session = Session()
        try:
            scenario(session)
            return session.finish()
        finally:
            session.close()

    return _repeated(attempt)


def first_difference(got: list[str], want: list[str], what: str = "line") -> str:
    """Where two lists of lines (answers, say) first differ, for a failure's message: that line as each
    has it, numbered from 1 and called `what`, and how many each has; not a diff of the whole, which
    for a long output would bury the fault. Lists that do not differ are said to differ after their end."""
    first = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))

    def shown(lines: list[str]) -> str:
        return repr(lines[first][:200]) if first < len(lines) else "nothing"

    return f"{what} {first + 1}: got {shown(got)}, want {shown(want)}; lines written: {len(got)}, wanted: {len(want)}"


class ProgramTest(unittest.TestCase):
    def run(self, result=None):
        # Under STRICT_SKIPS, every skip passes through here: one declared
        # expected on this kind of build is a skip, any other a failure.
        if STRICT_SKIPS and result is not None and not getattr(result, "skips_checked", False):
            skip = result.addSkip

            def check_skip(test, reason):
                if reason in _expected_skips:
                    skip(test, reason)
                else:
                    error = AssertionError(f"skipped on a {KIND} build, where CI expects it to run: {reason}")
                    result.addFailure(test, (AssertionError, error, None))

            result.addSkip = check_skip
            result.skips_checked = True
        return super().run(result)

    def assertRun(self, result: Result, answers: list[int], diagnostic: str = ""):
        """Exactly these answer lines; then either nothing on stderr and status 0, or
        exactly this diagnostic line and status 1. A long output that differs is
        reported by its first differing answer, not diffed whole."""
        want = [str(a) for a in answers]
        if result.stdout != "".join(a + NEWLINE for a in want):
            got = result.stdout.split(NEWLINE)
            got, tail = got[:-1], got[-1]  # the text after the last newline, if any
            self.fail(f"{first_difference(got, want, 'answer')}; then {tail!r}; {result!r}")
        self.assertEqual(result.stderr, diagnostic + NEWLINE if diagnostic else "", result)
        self.assertEqual(result.status, 1 if diagnostic else 0, result)

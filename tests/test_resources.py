"""Running out of memory, a huge claimed count with few values behind it, and address-space limits."""

import os
import random
import resource
import subprocess
import time
import unittest

from cases import END_OF_INPUT, OUT_OF_MEMORY, P
from harness import (
    BOUND,
    COMMAND,
    PATIENCE,
    REFERENCE,
    SANITIZED,
    WINDOWS,
    ProgramTest,
    not_under_qemu,
    run,
    start,
    stop,
    skip_if,
    unix_only,
)

MIB = 1024 * 1024


def limit_address_space(limit=64 * MIB):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return apply


def peaks(command: list[str], stdin: bytes) -> tuple[int, int]:
    """The most address space and the most resident memory, in bytes, that the
    process started by `command` has held once it has read all of `stdin`.

    The figures are the process's own (VmPeak and VmHWM in /proc), whatever
    the process that starts it holds: the peak that getrusage() gives for a
    child counts the memory of the parent it was forked from as well. The
    input is sent whole and the pipe kept open; it must leave the process
    wanting more (ending in a digit does). Once the process has read every
    byte of it (its read count in /proc) and sleeps waiting for more, its
    peaks are what it needed to get there: one run, where a search for the
    smallest limit would take a dozen."""
    proc = start(command, subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settled(read_at_least: int) -> tuple[int, int, int]:
        """Waits until the process has read this many bytes and sleeps; returns its read count and peaks."""
        deadline = time.monotonic() + BOUND * PATIENCE
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise AssertionError(f"{command} ended (status {proc.returncode}) instead of waiting for input")
            with open(f"/proc/{proc.pid}/io") as io, open(f"/proc/{proc.pid}/status") as status:
                fields = {key: value.strip() for key, _, value in (line.partition(":") for line in io)}
                fields.update((key, value.strip()) for key, _, value in (line.partition(":") for line in status))
            if int(fields["rchar"]) >= read_at_least and fields["State"].startswith("S"):
                kib = (int(fields[key].removesuffix(" kB")) for key in ("VmPeak", "VmHWM"))
                return int(fields["rchar"]), *(k * 1024 for k in kib)
            time.sleep(0.01)
        raise TimeoutError(f"{command} did not come to wait for input")

    try:
        before, _, _ = settled(0)  # what it read at start-up (its libraries) is not input
        proc.stdin.write(stdin)
        proc.stdin.flush()
        return settled(before + len(stdin))[1:]
    finally:
        stop(proc)
        proc.wait()
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass  # what the reference left unread; an error before this one says more


# An address-space limit counts the sanitizers' and qemu's own reservations too.
def under_a_limit(test):
    test = unix_only("an address-space limit (setrlimit)")(test)
    reason = "the sanitizers reserve far more address space than any limit here"
    test = skip_if(SANITIZED, reason, expected_on=("sanitized",))(test)
    return not_under_qemu("the limit holds qemu's own mappings too, and its 128 MiB code buffer alone exceeds it")(test)


class Resources(ProgramTest):
    @under_a_limit
    def test_out_of_memory_ends_cleanly(self):
        # Either store can run out: the tally, of distinct values, or the values themselves, of a
        # test case whose tally holds one node. Each limit is one that the input exceeds.
        distinct = 2_500_000
        repeated = 4_000_000  # 16 MiB of values alone
        cases = [
            ("in the tally", b"%d\n" % distinct + " ".join(map(str, range(distinct))).encode(), 64 * MIB),
            ("in the values", b"%d\n" % repeated + b"7 " * repeated, 16 * MIB),
        ]
        for what, test_case, limit in cases:
            with self.subTest(what):
                result = run(b"2\n3 1 2 2\n" + test_case + b"\n", preexec_fn=limit_address_space(limit))
                self.assertRun(result, [1], P + f"test case 2: {OUT_OF_MEMORY}")

    @under_a_limit
    def test_claimed_count_sets_no_address_space_aside(self):
        result = run(b"2\n1 9\n2000000000 1 2 3", preexec_fn=limit_address_space())
        self.assertRun(result, [0], P + f"test case 2: value 4: {END_OF_INPUT}")

    @under_a_limit
    @skip_if(not REFERENCE, "needs the reference build (MIN_REMOVALS_REFERENCE)")
    @skip_if(not os.path.exists("/proc/self/io"), "needs Linux's /proc to measure the reference")
    def test_needs_at_most_twice_the_address_space_of_the_reference(self):
        # 300,000 distinct values: most of the memory either program takes
        # is its tree. The reference's need is its peak address space, taken
        # once it has read everything; the program must finish under twice
        # that. A fixed reservation of any size near 1 GiB cannot.
        values = random.Random(3).sample(range(-(2**31), 2**31), 300_000)
        stdin = f"1\n{len(values)}\n{' '.join(map(str, values))}".encode()
        limit = 2 * peaks([REFERENCE], stdin)[0]
        result = run(stdin, preexec_fn=limit_address_space(limit))
        self.assertRun(result, [len(values) - 1])

    @skip_if(not os.path.exists("/proc/self/io"), "needs Linux's /proc to measure the program")
    @skip_if(WINDOWS, "under Wine, /proc cannot tell when the program has read its input", expected_on=("windows",))
    def test_claimed_count_costs_nothing_until_values_arrive(self):
        # Its resident memory once it has read these values, waiting for the
        # next (what it does when the input ends there is in the table of
        # malformed input, "a claimed count far beyond the values"): room for
        # the sanitizers' or an emulator's own, and still a hundredth of the
        # 8 GB that a buffer sized by the claim and filled (a vector of that
        # many values, say) would touch. A buffer reserved but never touched
        # shows under an address-space limit instead (above).
        self.assertLess(peaks(COMMAND, b"1 2000000000 1 2")[1], 80 * MIB)


if __name__ == "__main__":
    unittest.main()

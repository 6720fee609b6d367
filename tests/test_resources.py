"""Running out of memory, a huge claimed count with few values behind it, and address-space limits."""

import os
import random
import resource
import subprocess
import time
import unittest

from harness import BOUND, PATIENCE, REFERENCE, SANITIZED, ProgramTest, not_under_qemu, run, start, unix_only

MIB = 1024 * 1024


def limit_address_space(limit=64 * MIB):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return apply


def peak_address_space(program: str, stdin: bytes) -> int:
    """The most address space `program` has held, in bytes, once it has read all of `stdin`.

    The input is sent whole and the pipe kept open; it must leave the process
    wanting more (ending in a digit does). Once the process has read every
    byte of it (its read count in /proc) and sleeps waiting for more,
    its peak (VmPeak) is what it needed to get there: one run, where a
    search for the smallest limit would take a dozen."""
    proc = start([program], subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settled(read_at_least: int) -> tuple[int, int]:
        """Waits until the process has read this many bytes and sleeps; returns its read count and VmPeak."""
        deadline = time.monotonic() + BOUND * PATIENCE
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise AssertionError(f"{program} ended (status {proc.returncode}) instead of waiting for input")
            with open(f"/proc/{proc.pid}/io") as io, open(f"/proc/{proc.pid}/status") as status:
                fields = {key: value.strip() for key, _, value in (line.partition(":") for line in io)}
                fields.update((key, value.strip()) for key, _, value in (line.partition(":") for line in status))
            if int(fields["rchar"]) >= read_at_least and fields["State"].startswith("S"):
                return int(fields["rchar"]), int(fields["VmPeak"].removesuffix(" kB")) * 1024
            time.sleep(0.01)
        raise TimeoutError(f"{program} did not come to wait for input")

    try:
        before, _ = settled(0)  # what it read at start-up (its libraries) is not input
        proc.stdin.write(stdin)
        proc.stdin.flush()
        return settled(before + len(stdin))[1]
    finally:
        proc.kill()
        proc.wait()
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass  # what the reference left unread; an error before this one says more


# An address-space limit counts the sanitizers' and qemu's own reservations too.
def under_a_limit(test):
    test = unix_only("an address-space limit (setrlimit)")(test)
    test = unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than any limit here")(test)
    return not_under_qemu("the limit holds qemu's own mappings too, and its 128 MiB code buffer alone exceeds it")(test)


class Resources(ProgramTest):
    @under_a_limit
    def test_out_of_memory_ends_cleanly(self):
        distinct = 2_500_000  # more tree nodes than fit under the limit
        stdin = f"2\n3 1 2 2\n{distinct}\n".encode() + " ".join(map(str, range(distinct))).encode() + b"\n"
        result = run(stdin, preexec_fn=limit_address_space())
        self.assertRun(result, [1], "min-removals: test case 2: out of memory")

    @under_a_limit
    def test_claimed_count_sets_no_address_space_aside(self):
        result = run(b"2\n1 9\n2000000000 1 2 3", preexec_fn=limit_address_space())
        self.assertRun(result, [0], "min-removals: test case 2: value 4: unexpected end of input")

    @under_a_limit
    @unittest.skipUnless(REFERENCE, "needs the reference build (MIN_REMOVALS_REFERENCE)")
    @unittest.skipUnless(os.path.exists("/proc/self/io"), "needs Linux's /proc to measure the reference")
    def test_needs_at_most_twice_the_address_space_of_the_reference(self):
        # 300,000 distinct values: most of the memory either program takes
        # is its tree. The reference's need is its peak address space, taken
        # once it has read everything; the program must finish under twice
        # that. A fixed reservation of any size near 1 GiB cannot.
        values = random.Random(3).sample(range(-(2**31), 2**31), 300_000)
        stdin = f"1\n{len(values)}\n{' '.join(map(str, values))}".encode()
        limit = 2 * peak_address_space(REFERENCE, stdin)
        result = run(stdin, preexec_fn=limit_address_space(limit))
        self.assertRun(result, [len(values) - 1])

    def test_claimed_count_costs_nothing_until_values_arrive(self):
        result = run(b"1 2000000000 1 2")
        self.assertRun(result, [], "min-removals: test case 1: value 3: unexpected end of input")
        # Room for the sanitizers' own bookkeeping, and still a hundredth of
        # the 8 GB that a buffer sized by the claim and filled (a vector of
        # that many values, say) would touch. A buffer reserved but never
        # touched shows under an address-space limit instead (above).
        self.assertLess(result.peak, 80 * MIB)


if __name__ == "__main__":
    unittest.main()

"""Running out of memory, and a huge claimed count with few values behind it."""

import os
import resource
import subprocess
import unittest

from harness import COMMAND, NEWLINE, SANITIZED, ProgramTest, not_under_qemu, run, unix_only

MIB = 1024 * 1024


def run_measured(stdin: bytes):
    """Runs the program on a small input; returns (stdout, stderr, status, peak resident bytes)."""
    proc = subprocess.Popen(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(stdin)  # small enough for the pipe's buffer
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    stdout, stderr = proc.stdout.read(), proc.stderr.read()
    proc.stdout.close()
    proc.stderr.close()
    return stdout, stderr, proc.returncode, usage.ru_maxrss * 1024


def limit_address_space(limit=64 * MIB):
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


class Resources(ProgramTest):
    @unix_only("an address-space limit (setrlimit)")
    @unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than the limit")
    @not_under_qemu("the limit holds qemu's own mappings too, and its 128 MiB code buffer alone exceeds it")
    def test_out_of_memory_ends_cleanly(self):
        distinct = 3_000_000  # far more tree nodes than fit under the limit
        stdin = f"2\n3 1 2 2\n{distinct}\n".encode() + " ".join(map(str, range(distinct))).encode() + b"\n"
        result = run(stdin, preexec_fn=limit_address_space)
        self.assertRefused(result, [1], "min-removals: test case 2: out of memory")

    @unix_only("an address-space limit (setrlimit)")
    @unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than the limit")
    @not_under_qemu("the limit holds qemu's own mappings too, and its 128 MiB code buffer alone exceeds it")
    def test_claimed_count_sets_no_address_space_aside(self):
        result = run(b"2\n1 9\n2000000000 1 2 3", preexec_fn=limit_address_space)
        self.assertRefused(result, [0], "min-removals: test case 2: value 4: unexpected end of input")

    def test_claimed_count_costs_nothing_until_values_arrive(self):
        stdout, stderr, status, peak = run_measured(b"1 2000000000 1 2")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, b"")
        self.assertEqual(stderr.decode(), "min-removals: test case 1: value 3: unexpected end of input" + NEWLINE)
        # Room for the sanitizers' own bookkeeping, and still a hundredth of
        # the 8 GB that a buffer sized by the claim would take.
        self.assertLess(peak, 80 * MIB)


if __name__ == "__main__":
    unittest.main()

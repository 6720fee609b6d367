"""Running out of memory, a huge claimed count, and output that cannot be written."""

import os
import resource
import subprocess
import unittest

from harness import EXE, SANITIZED, ProgramTest, run

MIB = 1024 * 1024


def run_measured(stdin: bytes):
    """Runs the program on a small input; returns (stdout, stderr, status, peak resident bytes)."""
    proc = subprocess.Popen([EXE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    proc.stdin.write(stdin)  # small enough for the pipe's buffer
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    stdout, stderr = proc.stdout.read(), proc.stderr.read()
    proc.stdout.close()
    proc.stderr.close()
    return stdout, stderr, proc.returncode, usage.ru_maxrss * 1024


class Resources(ProgramTest):
    @unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than the limit")
    def test_out_of_memory_ends_cleanly(self):
        limit = 64 * MIB
        distinct = 3_000_000  # far more tree nodes than fit under the limit
        stdin = f"2\n3 1 2 2\n{distinct}\n".encode() + " ".join(map(str, range(distinct))).encode() + b"\n"

        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        result = run(stdin, preexec_fn=limit_address_space)
        self.assertRefused(result, [1])
        self.assertEqual(result.stderr, "min-removals: test case 2: out of memory\n")

    def test_claimed_count_costs_nothing_until_values_arrive(self):
        stdout, stderr, status, peak = run_measured(b"1 2000000000 1 2")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, b"")
        self.assertEqual(stderr, b"min-removals: test case 1: value 3: unexpected end of input\n")
        # Room for the sanitizers' own bookkeeping, and still a hundredth of
        # the 8 GB that a buffer sized by the claim would take.
        self.assertLess(peak, 80 * MIB)

    def test_unwritable_output_is_an_error(self):
        with open("/dev/full", "wb") as full:
            cases = [
                ("full disk", {"stdout": full}, "No space left on device"),
                ("closed output", {"stdout": subprocess.DEVNULL, "preexec_fn": lambda: os.close(1)},
                 "Bad file descriptor"),
            ]
            for what, streams, reason in cases:
                with self.subTest(what):
                    done = subprocess.run([EXE], input=b"2\n1 5\n1 6\n", stderr=subprocess.PIPE, timeout=60,
                                          **streams)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr.decode(), f"min-removals: write error: {reason}\n")


if __name__ == "__main__":
    unittest.main()

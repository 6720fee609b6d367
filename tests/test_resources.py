"""Running out of memory, a huge claimed count with few values behind it, and address-space limits."""

import random
import resource
import unittest

from harness import REFERENCE, SANITIZED, ProgramTest, not_under_qemu, run, unix_only

MIB = 1024 * 1024


def limit_address_space(limit=64 * MIB):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return apply


# An address-space limit counts the sanitizers' and qemu's own reservations too.
def under_a_limit(test):
    test = unix_only("an address-space limit (setrlimit)")(test)
    test = unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than any limit here")(test)
    return not_under_qemu("the limit holds qemu's own mappings too, and its 128 MiB code buffer alone exceeds it")(test)


class Resources(ProgramTest):
    @under_a_limit
    def test_out_of_memory_ends_cleanly(self):
        distinct = 3_000_000  # far more tree nodes than fit under the limit
        stdin = f"2\n3 1 2 2\n{distinct}\n".encode() + " ".join(map(str, range(distinct))).encode() + b"\n"
        result = run(stdin, preexec_fn=limit_address_space())
        self.assertRun(result, [1], "min-removals: test case 2: out of memory")

    @under_a_limit
    def test_claimed_count_sets_no_address_space_aside(self):
        result = run(b"2\n1 9\n2000000000 1 2 3", preexec_fn=limit_address_space())
        self.assertRun(result, [0], "min-removals: test case 2: value 4: unexpected end of input")

    @under_a_limit
    @unittest.skipUnless(REFERENCE, "needs the reference build (MIN_REMOVALS_REFERENCE)")
    def test_finishes_wherever_the_reference_finishes(self):
        # 1,800,000 distinct values, for which the reference needs about
        # 95 MiB of address space. The program must finish at the smallest
        # limit, to the MiB, under which the reference finishes (a tree whose
        # arena grows geometrically needs about 101 MiB here), and at 1040 MiB,
        # just above the 1 GiB that a fixed reservation would take.
        values = random.Random(3).sample(range(-(2**31), 2**31), 1_800_000)
        stdin = f"1\n{len(values)}\n{' '.join(map(str, values))}\n".encode()
        answer = len(values) - 1

        def run_under(mib, program=None):
            return run(stdin, program=program, preexec_fn=limit_address_space(mib * MIB), timeout=120)

        # The reference finishing is the premise; the program finishing is the test.
        self.assertRun(run_under(1040, REFERENCE), [answer])
        fails, finishes = 16, 1040
        while finishes - fails > 1:
            mid = (fails + finishes) // 2
            if run_under(mid, REFERENCE).status == 0:
                finishes = mid
            else:
                fails = mid
        for mib in (finishes, 1040):
            with self.subTest(limit=f"{mib} MiB"):
                self.assertRun(run_under(mib), [answer])

    def test_claimed_count_costs_nothing_until_values_arrive(self):
        result = run(b"1 2000000000 1 2")
        self.assertRun(result, [], "min-removals: test case 1: value 3: unexpected end of input")
        # Room for the sanitizers' own bookkeeping, and still a hundredth of
        # the 8 GB that a buffer sized by the claim would take.
        self.assertLess(result.peak, 80 * MIB)


if __name__ == "__main__":
    unittest.main()

"""Input of gigabytes, for counts that only that much input takes past 32 bits.
Slow (tens of seconds): labelled expensive, left out of the presets' test
step and run by CI on the release build alone (release-shipped)."""

import os
import threading
import unittest

from cases import NOT_DECIMAL, P
from harness import ProgramTest, run


class Huge(ProgramTest):
    def test_a_fault_on_line_2_pow_31(self):
        # 2^31 - 1 line feeds, then a token that is no number: its line number no longer fits in
        # 32 signed bits. Fed from a pipe, a mebibyte at a time, rather than held in memory.
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)

        def feed():
            with open(writer, "wb") as pipe:
                try:
                    block = b"\n" * 2**20
                    for _ in range(2**11 - 1):
                        pipe.write(block)
                    pipe.write(block[1:] + b"x")
                except BrokenPipeError:
                    pass  # the program stopped reading: what it wrote says why

        feeder = threading.Thread(target=feed)
        feeder.start()
        try:
            result = run(reader, bound=120)
        finally:
            feeder.join()
        self.assertRun(result, [], P + f"line 2147483648: test count: {NOT_DECIMAL}: 'x'")


if __name__ == "__main__":
    unittest.main()

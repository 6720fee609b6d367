"""Behind a pipe held open, each answer arrives before the next test case is sent."""

import os
import selectors
import subprocess
import time
import unittest

from harness import COMMAND, NEWLINE, ProgramTest

WAIT = 20.0  # seconds; a bound on waiting, never the thing tested


class Streaming(ProgramTest):
    def setUp(self):
        self.proc = subprocess.Popen(
            COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0
        )
        self.addCleanup(self.stop)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if not stream.closed:
                stream.close()

    def send(self, text: str):
        self.proc.stdin.write(text.encode())

    def next_line(self) -> str:
        """The next line of standard output, waiting at most WAIT seconds for it."""
        line = b""
        deadline = time.monotonic() + WAIT
        with selectors.DefaultSelector() as selector:
            selector.register(self.proc.stdout, selectors.EVENT_READ)
            while not line.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not selector.select(left):
                    self.fail(f"no complete answer line within {WAIT} s; got {line!r}")
                byte = os.read(self.proc.stdout.fileno(), 1)
                if not byte:
                    self.fail(f"standard output closed; got {line!r}")
                line += byte
        return line.decode()

    def test_each_answer_arrives_before_the_next_test_case_is_sent(self):
        self.send("3\n4\n1 1 2 ")
        self.send("1\n")
        self.assertEqual(self.next_line(), "1" + NEWLINE)
        self.send("0\n")
        self.assertEqual(self.next_line(), "0" + NEWLINE)
        self.send("3 5 6 7\n")
        self.assertEqual(self.next_line(), "2" + NEWLINE)

    def test_exits_after_the_last_test_case_without_end_of_input(self):
        self.send("2\n1 5\n2 -4 -4\n")
        self.assertEqual(self.next_line(), "0" + NEWLINE)
        self.assertEqual(self.next_line(), "0" + NEWLINE)
        # Standard input stays open: the program must not wait for more.
        self.assertEqual(self.proc.wait(timeout=WAIT), 0)
        self.assertEqual(self.proc.stdout.read(), b"")
        self.assertEqual(self.proc.stderr.read(), b"")

    def test_answers_before_a_fault_arrive_as_they_are_ready(self):
        self.send("2\n1 8\n")
        self.assertEqual(self.next_line(), "0" + NEWLINE)
        self.send("1 oops\n")
        self.assertEqual(self.proc.wait(timeout=WAIT), 1)
        self.assertEqual(self.proc.stdout.read(), b"")
        self.assertEqual(
            self.proc.stderr.read().decode(),
            "min-removals: line 3: test case 2: value 1: not a decimal integer: 'oops'" + NEWLINE,
        )


if __name__ == "__main__":
    unittest.main()

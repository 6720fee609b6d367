"""Behind a pipe held open, each answer arrives before the next test case is sent,
and the program exits after the last test case without waiting for the input to end."""

import unittest

from cases import NOT_DECIMAL, P
from harness import NEWLINE, ProgramTest, converse

# (what it shows, [(text sent, the answer lines due before anything more is sent)], the line on standard error)
CONVERSATIONS = [
    (
        "each answer arrives before the next test case is sent",
        [("3\n4\n1 1 2 ", []), ("1\n", ["1"]), ("0\n", ["0"]), ("3 5 6 7\n", ["2"])],
        "",
    ),
    # The sign ends the value: the answer is due at once, with no whitespace after it.
    ("a sign right after the last value of a test case", [("2\n1\n5+", ["0"]), ("1 3\n", ["0"])], ""),
    ("whitespace after the last test case", [("2\n1 5\n2 -4 -4\n", ["0", "0"])], ""),
    ("junk glued to the last value", [("2\n1 5\n2 -4 -4x", ["0", "0"])], ""),
    (
        "answers before a fault arrive as they are ready",
        [("2\n1 8\n", ["0"]), ("1 oops\n", [])],
        P + f"line 3: test case 2: value 1: {NOT_DECIMAL}: 'oops'",
    ),
]


class Streaming(ProgramTest):
    def test_conversations(self):
        for what, steps, diagnostic in CONVERSATIONS:
            with self.subTest(what):

                def scenario(session):
                    for text, answers in steps:
                        session.send(text)
                        for answer in answers:
                            self.assertEqual(session.next_line(), answer + NEWLINE)

                # Then the program exits by itself, its standard input still open.
                self.assertRun(converse(scenario), [], diagnostic)


if __name__ == "__main__":
    unittest.main()

"""Behind a pipe held open, each answer arrives before the next test case is sent."""

import unittest

from harness import NEWLINE, ProgramTest, converse


class Streaming(ProgramTest):
    def test_each_answer_arrives_before_the_next_test_case_is_sent(self):
        def scenario(session):
            session.send("3\n4\n1 1 2 ")
            session.send("1\n")
            self.assertEqual(session.next_line(), "1" + NEWLINE)
            session.send("0\n")
            self.assertEqual(session.next_line(), "0" + NEWLINE)
            session.send("3 5 6 7\n")
            self.assertEqual(session.next_line(), "2" + NEWLINE)

        self.assertRun(converse(scenario), [])

    def test_a_sign_after_the_last_value_of_a_test_case(self):
        # The sign ends the value: the answer is due at once, without whitespace after it.
        def scenario(session):
            session.send("2\n1\n5+")
            self.assertEqual(session.next_line(), "0" + NEWLINE)
            session.send("1 3\n")  # the count is +1
            self.assertEqual(session.next_line(), "0" + NEWLINE)

        self.assertRun(converse(scenario), [])

    def test_exits_after_the_last_test_case_without_end_of_input(self):
        # Standard input stays open: the program must not wait for more, glued to the last value or not.
        for what, last in [("whitespace after it", "-4\n"), ("junk glued to it", "-4x")]:
            with self.subTest(what):

                def scenario(session):
                    session.send("2\n1 5\n2 -4 " + last)
                    self.assertEqual(session.next_line(), "0" + NEWLINE)
                    self.assertEqual(session.next_line(), "0" + NEWLINE)

                self.assertRun(converse(scenario), [])

    def test_answers_before_a_fault_arrive_as_they_are_ready(self):
        def scenario(session):
            session.send("2\n1 8\n")
            self.assertEqual(session.next_line(), "0" + NEWLINE)
            session.send("1 oops\n")

        self.assertRun(converse(scenario), [], "min-removals: line 3: test case 2: value 1: not a decimal integer: 'oops'")


if __name__ == "__main__":
    unittest.main()

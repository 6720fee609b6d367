"""How a row of the planted faults finds the text it plants on, and what it plants there: in a change's
text, `...` stands for whatever its line holds, and in what it becomes, for what it matched, in order.
These start no min-removals: they hold the table's machinery to what its rows count on."""

import unittest

from changes import occurrences, replaced
from harness import ProgramTest

CODE = "    constexpr std::size_t chunk_values = 16 * 1024; // all a false count can cost\n    char place[64] = {};\n"

# (what it shows, a file's content, the text, what it becomes, how often the text occurs, the content planted where
# it occurs once)
CASES = [
    ("a text without ...", CODE, "char place[64]", "char place[28]", 1, CODE.replace("[64]", "[28]")),
    (
        "a name, whatever its figure",
        CODE,
        "chunk_values = ...;",
        "chunk_values = 64 * 1024;",
        1,
        CODE.replace("16 * 1024", "64 * 1024"),
    ),
    (
        "what it matched, given back in order",
        CODE,
        "char ...[...]",
        "char ...[2 * ...]",
        1,
        CODE.replace("[64]", "[2 * 64]"),
    ),
    ("as much of the line as lets the rest match", "x = f(1) + f(2);\n", "x = ...)", "x = 0)", 1, "x = 0);\n"),
    ("a literal ... matched by itself", 's = "\'...";\n', '"\'..."', '"\'...!"', 1, 's = "\'...!";\n'),
    ("... within its line alone", CODE, "1024; ...char", "1024;", 0, None),
    ("a text found twice", "a;\na;\n", "a;", "b;", 2, None),
]


class Changes(ProgramTest):
    def test_table(self):
        for what, content, text, becomes, times, planted in CASES:
            with self.subTest(what):
                found = occurrences(content, text)
                self.assertEqual(len(found), times)
                if times == 1:
                    self.assertEqual(replaced(content, found[0], becomes), planted)

    def test_what_it_becomes_gives_back_what_the_text_matched_or_nothing(self):
        (found,) = occurrences(CODE, "char ...[...]")
        self.assertEqual(replaced(CODE, found, "int x"), CODE.replace("char place[64]", "int x"))
        with self.assertRaisesRegex(RuntimeError, r"'char \.\.\.\[\]' has 1 '\.\.\.', where its text has 2"):
            replaced(CODE, found, "char ...[]")


if __name__ == "__main__":
    unittest.main()

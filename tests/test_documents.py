"""The documents held by rule: every number, path, command and quoted message in what a user reads.

For each document (tests/documents.py says which, and how it is split into tokens), its checks pass on
it as it is, and each change the rule makes to one of its tokens (a number by one, a path's last part
changed, a command's or a quoted message's last word dropped) fails one of them or leaves an example
that is run still showing what it shows. A token that nothing holds is listed with why, and an entry
that names no token is stale. The checks run the native program and read the build folder (the
install tree, its cache), so the suite runs on a native build, after the build."""

import os
import sys
import time
import unittest

import documents
from harness import KIND, ProgramTest, skip_if

native_only = skip_if(
    KIND != "native",
    "the documents show what a native build does on Unix",
    expected_on=("sanitized", "windows", "qemu"),
)


def read(path: str) -> str:
    with open(os.path.join(documents.TOP, path)) as f:
        return f.read()


@native_only
class Documents(ProgramTest):
    def test_the_rendering_is_the_manuals(self):
        from test_docs import manual

        self.assertEqual(documents.render(read("doc/min-removals.1")), manual())

    def test_each_document_passes_its_checks(self):
        for path, (_, problems, _, _) in documents.DOCUMENTS.items():
            with self.subTest(path):
                self.assertEqual(problems(read(path)), [])

    def test_each_listed_token_is_there(self):
        for path, (spans_of, _, _, not_held) in documents.DOCUMENTS.items():
            with self.subTest(path):
                text = read(path)
                self.assertEqual(documents.stale(text, documents.spans(text, spans_of), not_held), [])

    def test_every_change_the_rule_makes_fails_a_check(self):
        for path, (spans_of, problems, runs, not_held) in documents.DOCUMENTS.items():
            with self.subTest(path):
                text = read(path)
                self.assertEqual(problems(text), [], "the checks fail on the document as it is")
                started = time.monotonic()
                tokens = documents.spans(text, spans_of)
                unheld, rejected, true, listed = documents.held(text, tokens, problems, runs, not_held)
                # The rule's counts, for CI's log.
                print(
                    f"{path}: {len(tokens)} tokens; of the changes, {rejected} fail a check and {true} leave an"
                    f" example still true; {listed} tokens listed as not held"
                    f" ({time.monotonic() - started:.1f} s)",
                    file=sys.stderr,
                )
                if unheld:
                    # Each a line to act on: hold the token to its source in documents.py, or list it with why.
                    self.fail(f"{path}: " + f"\n{path}: ".join(unheld))


if __name__ == "__main__":
    unittest.main()

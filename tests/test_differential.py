"""Random batches, whole and damaged, checked against an independent model."""

import random
import re
import unittest
from collections import Counter

from harness import ProgramTest, run

WHITESPACE = b" \t\n\v\f\r"
TOKEN = re.compile(rb"[^ \t\n\v\f\r]+")
INTEGER = re.compile(rb"[+-]?[0-9]+")
JUNK = [b"-1", b"-7", b"x", b"12abc", b"1.5", b"0x10", b"5-", b"+", b"-", b"--1", b"2147483648", b"-2147483649",
        b"99999999999999999999", b"\x00", b"\xc3\xa9", b"1e3", b"1,2"]


class Malformed(Exception):
    pass


def model(data: bytes) -> tuple[list[int], int]:
    """The answers written and the exit status the program must give for `data`."""
    tokens = TOKEN.finditer(data)

    def number() -> int:
        match = next(tokens, None)
        if match is None or not INTEGER.fullmatch(match.group()):
            raise Malformed
        value = int(match.group())
        if not -(2**31) <= value < 2**31:
            raise Malformed
        return value

    def count() -> int:
        value = number()
        if value < 0:
            raise Malformed
        return value

    answers = []
    try:
        for _ in range(count()):
            n = count()
            tally = Counter(number() for _ in range(n))
            answers.append(n - max(tally.values(), default=0))
    except Malformed:
        return answers, 1
    return answers, 0


def batch(rng: random.Random) -> bytes:
    """A well-formed batch, laid out with random whitespace."""
    def gap() -> bytes:
        return bytes(rng.choice(WHITESPACE) for _ in range(rng.choice([1, 1, 1, 2, 3])))

    pools = [range(-3, 4), range(-(2**31), -(2**31) + 3), range(2**31 - 3, 2**31), range(-1000, 1000)]
    tokens = []
    tests = rng.randrange(0, 8)
    tokens.append(str(tests))
    for _ in range(tests):
        n = rng.choice([0, 1, 2, rng.randrange(0, 40)])
        pool = rng.choice(pools)
        tokens.append(rng.choice(["", "+"]) + str(n))
        tokens.extend(str(rng.choice(pool)) for _ in range(n))
    if rng.random() < 0.3:  # text after the last test case
        tokens.extend(rng.choice([b"junk", b"7", b"1.5"]).decode("latin-1") for _ in range(3))
    out = gap() if rng.random() < 0.2 else b""
    for token in tokens:
        out += token.encode("latin-1") + gap()
    return out


def damage(rng: random.Random, data: bytes) -> bytes:
    spans = [m.span() for m in TOKEN.finditer(data)]
    if spans and rng.random() < 0.5:
        start, end = rng.choice(spans)
        return data[:start] + rng.choice(JUNK) + data[end:]
    return data[: rng.randrange(0, len(data) + 1)]


class Differential(ProgramTest):
    def check(self, data: bytes):
        answers, status = model(data)
        result = run(data)
        with self.subTest(input=data):
            if status == 0:
                self.assertAnswers(result, answers)
            else:
                self.assertRefused(result, answers)

    def test_well_formed_batches(self):
        rng = random.Random(20261213)
        for _ in range(150):
            self.check(batch(rng))

    def test_damaged_batches(self):
        rng = random.Random(1213)
        refused = 0
        for _ in range(250):
            data = damage(rng, batch(rng))
            refused += model(data)[1]
            self.check(data)
        # Make sure the damage exercised the refusal path, not only clean runs.
        self.assertGreater(refused, 50)


if __name__ == "__main__":
    unittest.main()

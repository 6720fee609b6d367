"""Random batches, whole and damaged, checked against an independent model."""

import random
import unittest

from harness import ProgramTest, run
from model import TOKEN, model

WHITESPACE = b" \t\n\v\f\r"
JUNK = [b"-1", b"-7", b"x", b"12abc", b"1.5", b"0x10", b"5-", b"+", b"-", b"--1", b"2147483648", b"-2147483649",
        b"99999999999999999999", b"\x00", b"\xc3\xa9", b"1e3", b"1,2", b"2147483648x", b"99999999999abc",
        b"\xef\xbb\xbf3", b"\xa07", b"\x1b[0m", b"a'b\\c", b"7" * 40, b"-" + b"0" * 35 + b"1", b"1" * 33 + b"z"]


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
        answers, status, diagnostic = model(data)
        result = run(data)
        with self.subTest(input=data):
            if status == 0:
                self.assertAnswers(result, answers)
            else:
                self.assertRefused(result, answers, diagnostic)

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

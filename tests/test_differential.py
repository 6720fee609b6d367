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
        b"99999999999999999999", b"\x00", b"\xc3\xa9", b"1e3", b"1,2", b"2147483648x", b"99999999999abc",
        b"\xef\xbb\xbf3", b"\xa07", b"\x1b[0m", b"a'b\\c", b"7" * 40, b"-" + b"0" * 35 + b"1", b"1" * 33 + b"z"]
SHOWN = 32  # bytes of a token that a diagnostic shows


class Malformed(Exception):
    pass


def quoted(token: bytes) -> str:
    """The token as a diagnostic shows it: quoted, escaped, and cut when long."""
    def show(byte: int) -> str:
        if byte in b"'\\":
            return "\\" + chr(byte)
        return chr(byte) if 0x20 <= byte < 0x7F else f"\\x{byte:02x}"

    return "'" + "".join(map(show, token[:SHOWN])) + "'" + ("..." if len(token) > SHOWN else "")


def model(data: bytes) -> tuple[list[int], int, str]:
    """The answers, the exit status and the standard error the program must give for `data`."""
    tokens = TOKEN.finditer(data)
    place = "test count"

    def fail(problem: str, token: re.Match | None = None):
        if token is None:
            raise Malformed(f"min-removals: {place}: {problem}")
        line = data.count(b"\n", 0, token.start()) + 1
        raise Malformed(f"min-removals: line {line}: {place}: {problem}: {quoted(token.group())}")

    def number() -> tuple[int, re.Match]:
        token = next(tokens, None)
        if token is None:
            fail("unexpected end of input")
        if not INTEGER.fullmatch(token.group()):
            fail("not a decimal integer", token)
        value = int(token.group())
        if not -(2**31) <= value < 2**31:
            fail("number out of the 32-bit signed range", token)
        return value, token

    def count() -> int:
        value, token = number()
        if value < 0:
            fail("must not be negative", token)
        return value

    answers = []
    try:
        for case in range(1, count() + 1):
            place = f"test case {case}: value count"
            n = count()
            tally = Counter()
            for i in range(1, n + 1):
                place = f"test case {case}: value {i}"
                tally[number()[0]] += 1
            answers.append(n - max(tally.values(), default=0))
    except Malformed as refusal:
        return answers, 1, str(refusal)
    return answers, 0, ""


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

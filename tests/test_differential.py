"""Random batches, whole and damaged, checked against an independent model and,
when well-formed, against a reference build that reads with `std::cin >>`."""

import random
import unittest
from concurrent.futures import ThreadPoolExecutor

from cases import ANSWERS, MALFORMED, SHOWN
from harness import KIND, REFERENCE, WINDOWS, ProgramTest, run, skip_if
from model import WHITESPACE, model

JUNK = [
    b"-1",
    b"-7",
    b"x",
    b"12abc",
    b"1.5",
    b"0x10",
    b"5-",
    b"+",
    b"-",
    b"--1",
    b"2147483648",
    b"-2147483649",
    b"99999999999999999999",
    b"\x00",
    b"\xc3\xa9",
    b"1e3",
    b"1,2",
    b"2147483648x",
    b"99999999999abc",
    b"\xef\xbb\xbf3",
    b"\xa07",
    b"\x1b[0m",
    b"\x7f",
    b"a'b\\c",
    # Longer than a message shows, each by a few bytes more.
    b"7" * (SHOWN + 8),
    b"-" + b"0" * (SHOWN + 3) + b"1",
    b"1" * (SHOWN + 1) + b"z",
]
# What may follow the last test case, glued to it or not.
AFTER = [b"junk", b"7", b"1.5", b"-3", b"+", b"x1", b"\x00", b"0x1f", b" 4 5 6", b"\n2 1 1"]


def batch(rng: random.Random) -> bytes:
    """A well-formed batch, laid out with random whitespace; a signed number is now and then glued to the one before."""

    def gap(token: str) -> bytes:
        if token[0] in "+-" and rng.random() < 0.3:
            return b""
        return bytes(rng.choice(WHITESPACE) for _ in range(rng.choice([1, 1, 1, 2, 3])))

    def signed(number: int) -> str:
        return f"{number:+}" if rng.random() < 0.3 else str(number)

    pools = [range(-3, 4), range(-(2**31), -(2**31) + 3), range(2**31 - 3, 2**31), range(-1000, 1000)]
    tests = rng.randrange(0, 8)
    tokens = [str(tests)]
    for _ in range(tests):
        n = rng.choice([0, 1, 2, rng.randrange(0, 40)])
        pool = rng.choice(pools)
        tokens.append(signed(n))
        tokens.extend(signed(rng.choice(pool)) for _ in range(n))
    out = bytes(rng.choice(WHITESPACE) for _ in range(rng.choice([0, 0, 0, 1, 2])))
    out += tokens[0].encode()
    for token in tokens[1:]:
        out += gap(token) + token.encode()
    if rng.random() < 0.5:  # text after the last test case; digits glued to it would extend its last number
        after = rng.choice(AFTER)
        out += rng.choice([b" ", b"\n"] + [b"", b""] * (not after[:1].isdigit())) + after
    return out


# The random batches run on the native builds alone. Under an emulator each run costs many times as much, and
# what an emulated build alone can get wrong (its C library's reading, its byte classes) the tables and every byte
# show; the sanitized program meets random input in the fuzzing campaign, which judges it by the same model.
random_batches = skip_if(
    KIND != "native", "random batches run on the native builds", expected_on=("sanitized", "windows", "qemu")
)


def damage(rng: random.Random, data: bytes) -> bytes:
    if rng.random() < 0.5:
        start = rng.randrange(0, len(data) + 1)
        return data[:start] + rng.choice(JUNK) + data[start + rng.randrange(0, 4) :]
    return data[: rng.randrange(0, len(data) + 1)]


def each(function, items):
    """function(item) for each item, several at a time: the runs are independent, and most of each is spent waiting
    on a process (an emulator's or a sanitizer's start-up above all)."""
    with ThreadPoolExecutor(4) as pool:
        return list(pool.map(function, items))


class Differential(ProgramTest):
    def check(self, inputs: list[bytes]):
        for data, result in zip(inputs, each(run, inputs)):
            answers, status, diagnostic = model(data)
            with self.subTest(input=data):
                self.assertRun(result, answers, diagnostic)

    def test_the_model_gives_what_the_tables_say(self):
        # The oracle of every test below, and of the fuzzing campaign, held to the tables.
        for what, stdin, answers in ANSWERS:
            with self.subTest(what):
                self.assertEqual(model(stdin.encode("latin-1")), (answers, 0, ""))
        for what, stdin, answers, diagnostic in MALFORMED:
            with self.subTest(what):
                self.assertEqual(model(stdin.encode("latin-1")), (answers, 1, diagnostic))

    @random_batches
    def test_well_formed_batches(self):
        rng = random.Random(20261213)
        self.check([batch(rng) for _ in range(150)])

    @random_batches
    def test_damaged_batches(self):
        rng = random.Random(1213)
        inputs = [damage(rng, batch(rng)) for _ in range(250)]
        self.check(inputs)
        # Make sure the damage exercised the refusal path, not only clean runs.
        self.assertGreater(sum(model(data)[1] for data in inputs), 50)

    def test_every_byte_beside_a_number(self):
        # Each byte value just before a number and just after one: whitespace, a digit, a sign or
        # a fault, as the model says. A byte class off by one (backspace or 0x0e taken for
        # whitespace, '/' or ':' for a digit) answers where it must refuse, or the reverse.
        # 0x1a ends text-mode input on Windows: a case of its own in the tables.
        bytes_ = [bytes([b]) for b in range(256) if not (WINDOWS and b == 0x1A)]
        self.check([text for byte in bytes_ for text in (b"1 1 " + byte + b"7", b"1 2 7" + byte + b"7")])

    @skip_if(not REFERENCE, "needs the reference build (MIN_REMOVALS_REFERENCE)")
    def test_as_the_reference_reads_it(self):
        # The same output, error output and status as `std::cin >>` gives, from a pipe and from
        # a regular file, for the well-formed table; from a file, the same bytes are left after
        # the run (on Windows the C runtime does not give back what it read ahead, so not there).
        # The control: on a malformed test count the reference, which checks nothing, answers nothing and exits
        # with 0, where the program refuses; so the comparisons below run both.
        self.assertNotEqual(self.outcome(None, b"x", "pipe"), self.outcome(REFERENCE, b"x", "pipe"))
        self.same_as_the_reference([(what, stdin.encode("latin-1")) for what, stdin, _ in ANSWERS])

    @random_batches
    @skip_if(not REFERENCE, "needs the reference build (MIN_REMOVALS_REFERENCE)")
    def test_random_batches_as_the_reference_reads_them(self):
        rng = random.Random(12)
        self.same_as_the_reference([(None, batch(rng)) for _ in range(100)])

    def same_as_the_reference(self, inputs):
        # For each input: the program and the reference from a pipe, then both from a file.
        jobs = [(exe, data, source) for _, data in inputs for source in ("pipe", "file") for exe in (None, REFERENCE)]
        outcomes = each(lambda job: self.outcome(*job), jobs)
        for number, (what, data) in enumerate(inputs):
            pipe, reference_pipe, file, reference_file = outcomes[4 * number : 4 * number + 4]
            with self.subTest(what or data):
                self.assertEqual(pipe, reference_pipe)
                self.assertEqual(file, reference_file)

    def outcome(self, exe: str | None, data: bytes, source: str):
        """What the program (or the reference, `exe`) writes on each stream and exits with, and what it left of a
        file."""
        result = run(data, source=source, program=exe)
        return result.stdout, result.stderr, result.status, None if WINDOWS else result.left


if __name__ == "__main__":
    unittest.main()

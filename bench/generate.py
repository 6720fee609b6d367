"""Writes the benchmark's inputs, each from a fixed seed, so that every run
measures the same bytes.

    python3 bench/generate.py DIR [--scale S]

--scale divides every size (the smoke run uses a large S for tiny inputs).
Every shape says what the benchmark does with it (its kind) and how many
values it holds (every token but the counts), so that nobody needs to read
the written input again to learn either."""

import argparse
import os
import random
from typing import Callable, NamedTuple

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INT32 = (-(2**31), 2**31 - 1)
# The kinds of shape: "main", the shapes a user meets; "scaling", one test case of n distinct
# values; "memory", long test cases of few distinct values. What is measured on each is in run.py.
KINDS = ("main", "scaling", "memory")


class Shape(NamedTuple):
    name: str
    what: str
    kind: str
    values: int
    seed: int
    build: Callable[[random.Random], str]


class Input(NamedTuple):
    what: str
    kind: str
    values: int
    path: str


def one_case(values):
    return f"1\n{len(values)}\n" + " ".join(map(str, values)) + "\n"


def distinct(rng, n):
    return rng.sample(range(INT32[0], INT32[1] + 1), n)


def shapes(scale: int):
    """Every input of the benchmark, as a Shape."""

    def size(n):
        return max(1, n // scale)

    def spread(rng):  # (a) nearly all distinct
        return one_case([rng.randint(*INT32) for _ in range(size(500_000))])

    def few_distinct(rng):  # (b) heavy repetition
        pool = distinct(rng, 100)
        return one_case([rng.choice(pool) for _ in range(size(2_000_000))])

    cases = size(100_000)

    def many_cases(rng):  # (c) many small test cases
        lines = [f"{cases}\n"]
        for _ in range(cases):
            lines.append("10\n" + " ".join(str(rng.randint(-1000, 1000)) for _ in range(10)) + "\n")
        return "".join(lines)

    def few_values(n):  # (m) one long test case, where memory is the value buffer's
        def build(rng):
            pool = [str(v) for v in distinct(rng, 5)]
            chunk = min(n, 1_000_000)  # repeated: the values are random, the whole need not be
            line = " ".join(rng.choice(pool) for _ in range(chunk)) + "\n"
            return f"1\n{n}\n" + line * (n // chunk) + " ".join(line.split()[: n % chunk]) + "\n"

        return build

    with open(os.path.join(ROOT, "examples", "sample.txt")) as f:
        example = f.read()  # the same at every scale
    tokens = example.split()
    example_values = len(tokens) - 1 - int(tokens[0])

    yield Shape(
        "a", f"one test case, {size(500_000):,} values over the whole 32-bit range", "main", size(500_000), 1, spread
    )
    yield Shape(
        "b",
        f"one test case, {size(2_000_000):,} values from 100 distinct values",
        "main",
        size(2_000_000),
        2,
        few_distinct,
    )
    yield Shape("c", f"{cases:,} test cases of 10 values", "main", cases * 10, 3, many_cases)
    for k, n in enumerate([125_000, 250_000, 500_000, 1_000_000, 2_000_000, 4_000_000]):
        yield Shape(
            f"d{n // 1000}k",
            f"one test case, {size(n):,} distinct values",
            "scaling",
            size(n),
            10 + k,
            lambda rng, n=n: one_case(distinct(rng, size(n))),
        )
    yield Shape(
        "example", "the bundled example (examples/sample.txt)", "memory", example_values, 0, lambda rng: example
    )
    for n in (20_000_000, 40_000_000):
        yield Shape(
            f"m{n // 1_000_000}M",
            f"one test case, {size(n):,} values from 5 distinct values",
            "memory",
            size(n),
            20,
            few_values(size(n)),
        )


def write_inputs(directory: str, scale: int = 1) -> dict[str, Input]:
    """Writes every input into `directory`; returns {name: Input}."""
    os.makedirs(directory, exist_ok=True)
    written = {}
    for shape in shapes(scale):
        path = os.path.join(directory, f"{shape.name}.txt")
        with open(path, "w") as out:
            out.write(shape.build(random.Random(shape.seed)))
        written[shape.name] = Input(shape.what, shape.kind, shape.values, path)
    return written


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args()
    write_inputs(args.dir, args.scale)


if __name__ == "__main__":
    main()

"""An independent model of min-removals: what it must write and exit with for any input.

Tokens are taken as `std::cin >> int` takes them: whitespace skipped, then an
optional sign and decimal digits, as many leading zeros as there are; the first
byte that is not a digit ends the number and stays in the input. A number of
any length is judged in time linear in its length. Used by the randomized
differential test and to replay what the fuzzer finds. Its words are its own,
not the tables'; of the manual it takes only the shown length of a token."""

import re
from collections import Counter

from contract import shown_bytes

WHITESPACE = b" \t\n\v\f\r"
SKIP = re.compile(rb"[ \t\n\v\f\r]*")
# A sign, leading zeros, and the digits that give the value (one 0 for zero).
NUMBER = re.compile(rb"([+-]?)0*([0-9]+)")
# Most digits a number in the 32-bit signed range has once its leading zeros are gone.
RANGE_DIGITS = len(str(2**31))
UP_TO_WHITESPACE = re.compile(rb"[^ \t\n\v\f\r]*")
SHOWN = shown_bytes()  # bytes of a token that a diagnostic shows, as the manual states it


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
    position = 0
    place = "test count"

    def fail(problem: str, start: int | None = None, token: bytes = b""):
        if start is None:
            raise Malformed(f"min-removals: {place}: {problem}")
        line = data.count(b"\n", 0, start) + 1
        raise Malformed(f"min-removals: line {line}: {place}: {problem}: {quoted(token)}")

    def number() -> int:
        nonlocal position
        start = SKIP.match(data, position).end()
        if start == len(data):
            fail("unexpected end of input")
        found = NUMBER.match(data, start)
        if found is None:
            fail("not a decimal integer", start, UP_TO_WHITESPACE.match(data, start).group())
        position = found.end()
        sign, digits = found.groups()
        # With more digits a number is out of range by its length alone. int() is kept to
        # short strings: past 4300 digits it raises (Python 3.11 and later), and its time
        # grows with the square of the length (before 3.12).
        value = int(sign + digits) if len(digits) <= RANGE_DIGITS else 2**31
        if not -(2**31) <= value < 2**31:
            fail("number out of the 32-bit signed range", start, found.group())
        return value

    def count() -> int:
        start = SKIP.match(data, position).end()
        value = number()
        if value < 0:
            fail("must not be negative", start, data[start:position])
        return value

    answers = []
    try:
        for case in range(1, count() + 1):
            place = f"test case {case}: value count"
            n = count()
            tally = Counter()
            for i in range(1, n + 1):
                place = f"test case {case}: value {i}"
                tally[number()] += 1
            answers.append(n - max(tally.values(), default=0))
    except Malformed as refusal:
        return answers, 1, str(refusal)
    return answers, 0, ""


def expected_output(data: bytes) -> tuple[bytes, bytes, int]:
    """Standard output, standard error and exit status, as bytes and a number."""
    answers, status, diagnostic = model(data)
    stderr = (diagnostic + "\n").encode("latin-1") if diagnostic else b""
    return "".join(f"{a}\n" for a in answers).encode(), stderr, status
